#include "KernelServerHost.h"
#include "DriverFeedDevice.h"

#include "FakeXBridge.h"
#include "KernelServer.h"
#include "PacketPathFixture.h"
#include "Paths.h"
#include "RegistryHive.h"
#include "TPDriver.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct SHostCommand
{
    uint32_t count;
    int32_t finger;
    int32_t x;
    // kSendPackets: count packets of finger from x; kRemoveDevice: the device in slot finger leaves.
    int32_t kind;
};
constexpr int32_t kSendPackets = 0;
constexpr int32_t kRemoveDevice = 1;
// The notification that tells the driver's clients that the devices changed.
constexpr uint32_t kDevicesChanged = 2;

// How long the server waits for the bus socket, with room to spare.
const int kReadyMilliseconds = 30000;
// How long a host has to leave its loop once its command pipe is closed.
const int kGraceMilliseconds = 5000;

// As detection leaves a device it found: present, so that the first is the default device.
void SetUpDevice(CPacketPathDevice* device, EDeviceType type)
{
    device->SetType(type);
    device->SetDisableState(0);
    device->SetActive(1);
    device->MakeFilter();
    device->SetUpQueues(640);
}

// The child's loop: the server's wake-ups and the parent's packet commands, until the parent closes
// the command pipe. Each command sends its packets through device and answers 'D'.
void Serve(const SForkedServerEnds& ends, CPacketPathDevice* device, CTPDriver* driver = nullptr)
{
    for (;;)
    {
        CFakeXBridge::DispatchReadable(10);
        pollfd command = {ends.command, POLLIN, 0};
        if (poll(&command, 1, 0) == 0)
            continue;
        SHostCommand packets;
        if (read(ends.command, &packets, sizeof packets) != sizeof packets || !device)
            break;
        if (packets.kind == kRemoveDevice)
        {
            // As a device that is unplugged: gone from its slot, and the driver's clients told that
            // the devices changed.
            CPointingDevice* leaving = driver ? driver->GetPointingDevice(packets.finger) : nullptr;
            if (leaving == device)
                device = nullptr;
            const int inputState = XBridgeBlockSIGIO();
            if (leaving)
                driver->DeletePointingDevice(leaving);
            driver->Notify(kDevicesChanged);
            XBridgeUnblockSIGIO(inputState);
        }
        else if (device)
            SendAbsolutePackets(device, packets.count, packets.finger, packets.x);
        const char done = 'D';
        if (write(ends.answer, &done, 1) != 1)
            break;
    }
}

void SayReady(const SForkedServerEnds& ends, bool serving)
{
    const char answer = serving ? 'R' : 'F';
    if (write(ends.ready, &answer, 1) != 1 || !serving)
        _exit(2);
    close(ends.ready);
}
}  // namespace

void InitKernelHive()
{
    for (const char* folder :
         {"/opt", "/opt/Qelvaro", "/var", "/var/lib", "/var/lib/Qelvaro", "/var/lib/Qelvaro/u.1", "/tmp"})
        mkdir(QelvaroPath(folder).c_str(), 0755);
    const std::string machine = QelvaroPath("/opt/Qelvaro/HKLM_Kernel");
    const std::string user = QelvaroPath("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
    WriteWholeFile(machine, "");
    WriteWholeFile(user, "");
    CRegistryHive::InitHive(nullptr, eRegistryKernel, user.c_str());
}

CPacketPathDevice* CreateFeedTouchPad(CPacketPathDriver& driver, uint32_t fingers)
{
    CPacketPathDevice* device = static_cast<CPacketPathDevice*>(driver.CreatePointingDevice(nullptr, nullptr, nullptr));
    if (device)
    {
        SetUpDevice(device, edtTouchPad);
        device->SetFingerCount(fingers);
    }
    return device;
}

void SendAbsolutePackets(CPacketPathDevice* device, uint32_t count, int32_t finger, int32_t x)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        SRawPacket raw = AbsolutePacket(finger, x + static_cast<int32_t>(i), 100);
        const int inputState = XBridgeBlockSIGIO();
        device->SendPacket(&raw, 1, nullptr, 0);
        XBridgeUnblockSIGIO(inputState);
    }
}

bool CKernelServerHost::Start(std::string* error, int display)
{
    if (IsStarted())
        return true;
    return Fork(
        [display](const SForkedServerEnds& ends) {
            CFakeXBridge::SetDisplayNumber(display);
            CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr);
            CTPDriver driver;
            CXDBusServer server;
            SayReady(ends, server.IsServing());
            Serve(ends, nullptr);
        },
        "the kernel server host", error, kReadyMilliseconds, kGraceMilliseconds);
}

bool CDriverFeedHost::Start(std::string* error, uint32_t fingers, const std::vector<int32_t>& moreDevices, int display)
{
    if (IsStarted())
        return true;
    return Fork(
        [fingers, &moreDevices, display](const SForkedServerEnds& ends) {
            CFakeXBridge::SetDisplayNumber(display);
            InitKernelHive();
            CPacketPathDriver driver;
            CPacketPathDevice* device = CreateFeedTouchPad(driver, fingers);
            bool made = device != nullptr;
            // Further devices in the next slots, of the given types.
            for (int32_t type : moreDevices)
            {
                CPacketPathDevice* other =
                    static_cast<CPacketPathDevice*>(driver.CreatePointingDevice(nullptr, nullptr, nullptr));
                if (!other)
                {
                    made = false;
                    break;
                }
                SetUpDevice(other, static_cast<EDeviceType>(type));
            }
            CXDBusServer server;
            SayReady(ends, made && server.IsServing());
            Serve(ends, device, &driver);
        },
        "the driver host", error, kReadyMilliseconds, kGraceMilliseconds);
}

bool CDriverFeedHost::SendPackets(uint32_t count, int32_t finger, int32_t x)
{
    const SHostCommand packets = {count, finger, x, kSendPackets};
    return Command(&packets, sizeof packets) && Answer() == 'D';
}

bool CDriverFeedHost::RemoveDevice(int32_t slot)
{
    const SHostCommand removal = {0, slot, 0, kRemoveDevice};
    return Command(&removal, sizeof removal) && Answer() == 'D';
}
