#include "DriverFeedHost.h"

#include "KernelServer.h"
#include "Paths.h"
#include "PacketPathFixture.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct SHostCommand
{
    uint32_t count;
    int32_t finger;
    int32_t x;
};

// The child: hive files in the test's root, the driver with its touchpad, the server, and its
// wake-ups until the parent closes the command pipe.
[[noreturn]] void Host(uint32_t fingers, const std::vector<int32_t>& moreDevices, int readyFd, int commandFd,
                       int answerFd)
{
    CFakeXBridge::SetDisplayNumber(0);
    for (const char* folder : {"/opt", "/opt/Qelvaro", "/var", "/var/lib", "/var/lib/Qelvaro", "/var/lib/Qelvaro/u.1",
                               "/tmp"})
        mkdir(QelvaroPath(folder).c_str(), 0755);
    const std::string machine = QelvaroPath("/opt/Qelvaro/HKLM_Kernel");
    const std::string user = QelvaroPath("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
    WriteWholeFile(machine, "");
    WriteWholeFile(user, "");
    CRegistryHive::InitHive(nullptr, eRegistryKernel, user.c_str());
    char answer = 'F';
    {
        CPacketPathDriver driver;
        CPacketPathDevice* device =
            static_cast<CPacketPathDevice*>(driver.CreatePointingDevice(nullptr, nullptr, nullptr));
        if (device)
        {
            device->SetType(edtTouchPad);
            device->SetFingerCount(fingers);
            device->SetDisableState(0);
            // As detection leaves a device it found: present, so that it is the default device.
            device->SetActive(1);
            device->MakeFilter();
            device->SetUpQueues(640);
        }
        // Further devices in the next slots, of the given types.
        bool more = true;
        for (int32_t type : moreDevices)
        {
            CPacketPathDevice* other =
                static_cast<CPacketPathDevice*>(driver.CreatePointingDevice(nullptr, nullptr, nullptr));
            if (!other)
            {
                more = false;
                break;
            }
            other->SetType(static_cast<EDeviceType>(type));
            other->SetDisableState(0);
            other->SetActive(1);
            other->MakeFilter();
            other->SetUpQueues(640);
        }
        CXDBusServer server;
        if (device && more && server.IsServing())
            answer = 'R';
        if (write(readyFd, &answer, 1) != 1 || answer != 'R')
            _exit(2);
        close(readyFd);
        for (;;)
        {
            CFakeXBridge::DispatchReadable(10);
            pollfd command = {commandFd, POLLIN, 0};
            if (poll(&command, 1, 0) == 0)
                continue;
            SHostCommand packets;
            if (read(commandFd, &packets, sizeof packets) != sizeof packets)
                break;
            for (uint32_t i = 0; i < packets.count; ++i)
            {
                SRawPacket raw = AbsolutePacket(packets.finger, packets.x + static_cast<int32_t>(i), 100);
                const int inputState = XBridgeBlockSIGIO();
                device->SendPacket(&raw, 1, nullptr, 0);
                XBridgeUnblockSIGIO(inputState);
            }
            const char done = 'D';
            if (write(answerFd, &done, 1) != 1)
                break;
        }
    }
    _exit(0);
}
}  // namespace

CDriverFeedHost::~CDriverFeedHost() { Stop(); }

bool CDriverFeedHost::Start(std::string* error, uint32_t fingers, const std::vector<int32_t>& moreDevices)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    if (m_pid > 0)
        return true;
    int ready[2];
    int command[2];
    int answer[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return fail("pipe");
    if (pipe2(command, O_CLOEXEC) != 0 || pipe2(answer, O_CLOEXEC) != 0)
        return fail("pipe");
    m_pid = fork();
    if (m_pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        close(command[1]);
        close(answer[0]);
        Host(fingers, moreDevices, ready[1], command[0], answer[1]);
    }
    close(ready[1]);
    close(command[0]);
    close(answer[1]);
    m_iCommandFd = command[1];
    m_iAnswerFd = answer[0];
    if (m_pid < 0)
    {
        close(ready[0]);
        return fail("fork");
    }
    pollfd wait = {ready[0], POLLIN, 0};
    char reply = 0;
    const bool serving = poll(&wait, 1, 30000) == 1 && read(ready[0], &reply, 1) == 1 && reply == 'R';
    close(ready[0]);
    if (!serving)
        return fail("the driver host did not start serving");
    return true;
}

bool CDriverFeedHost::SendPackets(uint32_t count, int32_t finger, int32_t x)
{
    if (m_iCommandFd < 0)
        return false;
    const SHostCommand packets = {count, finger, x};
    if (write(m_iCommandFd, &packets, sizeof packets) != sizeof packets)
        return false;
    pollfd wait = {m_iAnswerFd, POLLIN, 0};
    char done = 0;
    return poll(&wait, 1, 30000) == 1 && read(m_iAnswerFd, &done, 1) == 1 && done == 'D';
}

void CDriverFeedHost::Kill()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    Stop();
}

void CDriverFeedHost::Stop()
{
    if (m_iCommandFd >= 0)
    {
        close(m_iCommandFd);
        m_iCommandFd = -1;
    }
    if (m_iAnswerFd >= 0)
    {
        close(m_iAnswerFd);
        m_iAnswerFd = -1;
    }
    if (m_pid > 0)
    {
        // It leaves its loop within a wake-up's wait once the pipe is closed; a stuck host is killed.
        for (int i = 0; i < 250; ++i)
        {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return;
            }
            usleep(20000);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}
