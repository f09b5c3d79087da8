#include "FuzzDriverHost.h"

#include "FakeXBridge.h"
#include "MillisecondClock.h"
#include "OsDriver.h"
#include "QelvBridge.h"
#include "TPDriver.h"
#include "XBridge.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{
std::atomic<bool> g_bPassPauses{false};
pthread_t g_PausingThread;
// Pauses passed at once still count on the driver's clock, so that waits the driver measures by
// the clock (retry windows) end after as many tries as they would on a real device.
std::atomic<uint64_t> g_PassedMilliseconds{0};

uint32_t ClockWithPassedPauses()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000 +
                                 g_PassedMilliseconds.load());
}

// The server takes its input lock around every call into the driver.
class CServerLock
{
public:
    CServerLock() : m_iState(XBridgeBlockSIGIO()) {}
    ~CServerLock() { XBridgeUnblockSIGIO(m_iState); }

private:
    int m_iState;
};
}  // namespace

// Every pause of the driver ends in nanosleep: the fuzzing thread's pass at once.
extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    if (g_bPassPauses.load() && pthread_equal(pthread_self(), g_PausingThread))
    {
        if (request)
            g_PassedMilliseconds += static_cast<uint64_t>(request->tv_sec) * 1000 +
                                    static_cast<uint64_t>(request->tv_nsec + 999999) / 1000000;
        return 0;
    }
    return static_cast<int>(syscall(SYS_nanosleep, request, remaining));
}

void PassPausesAtOnce()
{
    g_PausingThread = pthread_self();
    g_bPassPauses = true;
    SetMillisecondClockForTesting(ClockWithPassedPauses);
}

CFuzzDriverHost::CFuzzDriverHost(const std::string& kernelHive)
{
    if (!kernelHive.empty())
        WriteWholeFile(m_root.Prepare("/opt/Qelvaro/HKLM_Kernel"), kernelHive);
    CFakeXBridge::ResetServer();
    CServerLock lock;
    QelvBridgeCreateDriver(0);
}

CFuzzDriverHost::~CFuzzDriverHost()
{
    CServerLock lock;
    QelvBridgeDeleteDriver();
}

CTPDriver* CFuzzDriverHost::Driver() const { return dynamic_cast<CTPDriver*>(CosDriver::GetInstance()); }

void* CFuzzDriverHost::MakeMaster(const char* path, int fd)
{
    CServerLock lock;
    void* device = QelvBridgeCreateMasterPointingDevice(&m_iRecord, path, fd);
    if (device)
        QelvBridgeClearRMIInterruptStatus(device);
    return device;
}

void CFuzzDriverHost::DeleteMaster(void* device)
{
    if (!device)
        return;
    CServerLock lock;
    QelvBridgeDeleteMasterPointingDevice(device);
}

void CFuzzDriverHost::Feed(void* device, const uint8_t* bytes, size_t count)
{
    CServerLock lock;
    for (size_t i = 0; i < count; ++i)
        QelvBridgeProcessData(device, bytes[i]);
}

void CFuzzDriverHost::ForgetPosts() { CFakeXBridge::ClearPosts(); }

CFuzzEmulatedTouchpad::CFuzzEmulatedTouchpad(CFuzzDriverHost& host) : m_Host(host)
{
    m_Pad.SetOneFingerTouchpad();
    m_iFd = open(m_Pad.SlavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_iFd >= 0)
        m_pDevice = m_Host.MakeMaster(m_Pad.SlavePath().c_str(), m_iFd);
}

CFuzzEmulatedTouchpad::~CFuzzEmulatedTouchpad()
{
    m_Host.DeleteMaster(m_pDevice);
    if (m_iFd >= 0)
        close(m_iFd);
}

void CFuzzEmulatedTouchpad::Feed(const uint8_t* bytes, size_t count)
{
    if (!m_pDevice)
        return;
    m_Host.Feed(m_pDevice, bytes, count);
    Drain();
}

void CFuzzEmulatedTouchpad::Drain()
{
    uint8_t buffer[256];
    pollfd readable = {m_iFd, POLLIN, 0};
    while (poll(&readable, 1, 0) > 0 && read(m_iFd, buffer, sizeof(buffer)) > 0)
    {
    }
}
