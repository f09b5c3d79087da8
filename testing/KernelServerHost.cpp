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

#include <algorithm>
#include <chrono>

namespace
{
struct SHostCommand
{
    uint32_t count;
    int32_t finger;
    int32_t x;
    // kSendPackets: count packets of finger from x; kRemoveDevice: the device in slot finger leaves;
    // kStroke: a finger down at (x, y) moving by dy for count reports, then lifted unless finger
    // is 1 (the finger stays; a stroke from where it rests goes on with it); kNotify: the
    // driver tells its clients the reason count; kScrollPresses: the answer is the number of
    // presses of wheel buttons and keys (a page-sized scroll step is a Page Up or Page Down key)
    // posted to the X server since the last ask.
    int32_t kind;
    int32_t y = 0;
    int32_t dy = 0;
};
constexpr int32_t kSendPackets = 0;
constexpr int32_t kRemoveDevice = 1;
constexpr int32_t kStroke = 2;
constexpr int32_t kNotify = 3;
constexpr int32_t kScrollPresses = 4;
// The X server's wheel buttons: up, down, left, right.
constexpr int kFirstWheelButton = 4;
constexpr int kLastWheelButton = 7;
// Between two reports of a stroke, as a pad reports (80 a second): the zones measure speeds.
constexpr auto kStrokeReportInterval = std::chrono::milliseconds(12);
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

// Serves the driver's clients for the span, as the X server goes on serving them between a pad's
// reports (the daemon asks the driver things while it handles a stroke).
void ServeFor(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        CFakeXBridge::DispatchReadable(static_cast<int>(std::max<int64_t>(1, left)));
    }
}

// One finger touching at (x, y) and moving by dy each report for count reports, then lifted unless
// it stays, with the finger state, finger count and motion a touchpad's filter gives a touch (the
// test filter's own filling knows no touch); the filter fills as before afterwards.
void SendStroke(CPacketPathDevice* device, int32_t x, int32_t y, int32_t dy, uint32_t count, bool lift)
{
    CTestFilter* filter = device->Filter();
    if (!filter)
        return;
    int32_t lastY = y;
    filter->Script().fill = [&lastY](SRawPacket* raw, SProcessedPacket* packet) {
        const SAbsolutePacket& touch = raw->Absolute;
        const bool down = touch.Z > 0;
        packet->X = packet->MappedX = touch.X;
        packet->Y = packet->MappedY = touch.Y;
        packet->RawX = static_cast<uint32_t>(touch.X);
        packet->RawY = static_cast<uint32_t>(touch.Y);
        packet->Z = packet->RawZ = touch.Z;
        packet->W = touch.W;
        packet->MotionY = down ? touch.Y - lastY : 0;
        packet->FingerState = down ? eFSFingerDown | eFSTouching : 0;
        packet->ExtraFingerState = down ? 1 : 0;
        packet->FingerIndex = 0;
        lastY = touch.Y;
        return 1;
    };
    for (uint32_t i = 0; i < count + (lift ? 1 : 0); ++i)
    {
        SRawPacket raw = AbsolutePacket(0, x, y + dy * static_cast<int32_t>(i), 0, 5);
        if (i == count)
            raw.Absolute.Z = 0;
        const int inputState = XBridgeBlockSIGIO();
        device->SendPacket(&raw, 1, nullptr, 0);
        XBridgeUnblockSIGIO(inputState);
        ServeFor(kStrokeReportInterval);
    }
    filter->Script().fill = nullptr;
}

// The child's loop: the server's wake-ups and the parent's packet commands, until the parent closes
// the command pipe. Each command is carried out and answered 'D' (a count query with its count).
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
        else if (packets.kind == kNotify)
        {
            const int inputState = XBridgeBlockSIGIO();
            if (driver)
                driver->Notify(packets.count);
            XBridgeUnblockSIGIO(inputState);
        }
        else if (packets.kind == kStroke && device)
            SendStroke(device, packets.x, packets.y, packets.dy, packets.count, packets.finger != 1);
        else if (packets.kind == kScrollPresses)
        {
            size_t presses = 0;
            for (const SFakeButtonEvent& event : CFakeXBridge::ButtonEvents())
                if (event.pressed && event.button >= kFirstWheelButton && event.button <= kLastWheelButton)
                    ++presses;
            for (const SFakeKeyEvent& event : CFakeXBridge::KeyEvents())
                if (event.pressed)
                    ++presses;
            CFakeXBridge::ClearPosts();
            // One byte answers: the count, up to 255.
            const char count = static_cast<char>(std::min<size_t>(presses, 255));
            if (write(ends.answer, &count, 1) != 1)
                break;
            continue;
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

bool CDriverFeedHost::SendStroke(int32_t x, int32_t y, int32_t dy, uint32_t count, bool lift)
{
    SHostCommand stroke = {count, lift ? 0 : 1, x, kStroke};
    stroke.y = y;
    stroke.dy = dy;
    return Command(&stroke, sizeof stroke) && Answer() == 'D';
}

bool CDriverFeedHost::Notify(uint32_t reason)
{
    const SHostCommand notify = {reason, 0, 0, kNotify};
    return Command(&notify, sizeof notify) && Answer() == 'D';
}

uint32_t CDriverFeedHost::ScrollPresses()
{
    const SHostCommand query = {0, 0, 0, kScrollPresses};
    if (!Command(&query, sizeof query))
        return 0;
    return static_cast<unsigned char>(Answer());
}

bool CDriverFeedHost::RemoveDevice(int32_t slot)
{
    const SHostCommand removal = {0, slot, 0, kRemoveDevice};
    return Command(&removal, sizeof removal) && Answer() == 'D';
}
