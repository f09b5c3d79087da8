#include "FakeSysfs.h"
#include "ForeignPDMonitor.h"
#include "TempRoot.h"
#include "TestDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kUsbMouseEvent = "DRIVER=usbhid\nPRODUCT=46d/c077/7200\nINTERFACE=3/1/2\n";

// The monitor of a driver base over a fake sysfs tree, fed kernel events through one end of a
// datagram socket pair that stands in for the netlink socket.
class MonitorTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        CFakeXBridge::ClearRegistrations();
        m_pTree.reset(new CFakeSysfsTree);
        int ends[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends));
        m_iKernel = ends[0];
        m_iMonitorSocket = ends[1];
        CosForeignPDMonitor::SetEventSocketForTesting(m_iMonitorSocket);
    }
    void TearDown() override
    {
        DeleteDriver();
        CosForeignPDMonitor::SetEventSocketForTesting(-1);
        close(m_iKernel);
    }

    void CreateDriver() { m_pDriver.reset(new CTestDriver); }
    void DeleteDriver()
    {
        const int inputState = XBridgeBlockSIGIO();
        m_pDriver.reset();
        XBridgeUnblockSIGIO(inputState);
    }

    void AddMouse(const std::string& name) { m_pTree->AddUsbInputDevice(name, "02\n", kUsbMouseEvent); }

    // Sends one datagram as the kernel would and lets the server's main loop dispatch it.
    void Send(const std::string& datagram)
    {
        ASSERT_EQ(static_cast<ssize_t>(datagram.size()), send(m_iKernel, datagram.data(), datagram.size(), 0));
        ASSERT_EQ(1, CFakeXBridge::DispatchReadable(10000));
    }
    // A kernel object event: the header line, then NUL-separated KEY=value lines.
    static std::string Event(const std::string& action, const std::string& name)
    {
        const std::string path = "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:046D:C077.0003/input/" + name;
        std::string event = action + "@" + path;
        event.push_back('\0');
        for (const std::string& line : {"ACTION=" + action, "DEVPATH=" + path, std::string("SUBSYSTEM=input")})
        {
            event += line;
            event.push_back('\0');
        }
        return event;
    }

    size_t NotificationCount() { return m_pDriver->Notifications().size(); }

    std::unique_ptr<CFakeSysfsTree> m_pTree;
    std::unique_ptr<CTestDriver> m_pDriver;
    int m_iKernel = -1;
    int m_iMonitorSocket = -1;
};

TEST_F(MonitorTest, SocketIsWatchedThroughTheBridgeAndReleasedWithItsOwner)
{
    CreateDriver();
    EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount());
    const std::vector<SFakeWakeupRegistration> registrations = CFakeXBridge::Registrations();
    ASSERT_EQ(1u, registrations.size());
    EXPECT_EQ(m_iMonitorSocket, registrations[0].fd);
    EXPECT_EQ(&CosForeignPDMonitor::MonitorDeviceEvents, registrations[0].wakeup);
    EXPECT_EQ(&CosForeignPDMonitor::BlockHandler, registrations[0].block);
    EXPECT_EQ(nullptr, registrations[0].data);

    AddMouse("input7");
    Send(Event("add", "input7"));
    EXPECT_EQ(1u, CosForeignPDMonitor::GetDeviceCount());

    // Handlers, socket, names and count go together.
    DeleteDriver();
    EXPECT_TRUE(CFakeXBridge::Registrations().empty());
    EXPECT_EQ(-1, CosForeignPDMonitor::s_iSock);
    EXPECT_EQ(nullptr, CosForeignPDMonitor::s_sInputDevices);
    EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount());
    char byte = 0;
    EXPECT_EQ(-1, send(m_iKernel, &byte, 1, 0));  // the peer end is closed
}

// A USB mouse counts once, whether the start-up scan or an "add" event finds it.
class MonitorFindsMouseTest : public MonitorTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MonitorFindsMouseTest, CountsOnceAndNotifiesOnlyChanges)
{
    const bool foundByScan = GetParam();
    if (foundByScan)
        AddMouse("input7");
    CreateDriver();
    if (!foundByScan)
    {
        EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount());
        AddMouse("input7");
        Send(Event("add", "input7"));
    }
    EXPECT_EQ(1u, CosForeignPDMonitor::GetDeviceCount());
    EXPECT_EQ(foundByScan ? 0u : 1u, NotificationCount());  // nothing is announced for the scan

    const size_t before = NotificationCount();
    Send(Event("add", "input7"));
    EXPECT_EQ(1u, CosForeignPDMonitor::GetDeviceCount());
    EXPECT_EQ(before, NotificationCount());

    Send(Event("remove", "input12"));  // never counted
    EXPECT_EQ(1u, CosForeignPDMonitor::GetDeviceCount());
    EXPECT_EQ(before, NotificationCount());

    m_pTree->RemoveInputDevice("input7");
    Send(Event("remove", "input7"));
    EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount());
    const std::vector<SNotification> notifications = m_pDriver->Notifications();
    ASSERT_EQ(before + 1, notifications.size());
    EXPECT_EQ(256u, notifications.back().code);
    // Sent under the input lock, then the driver API lock.
    EXPECT_TRUE(notifications.back().inputLockHeld);
    EXPECT_TRUE(notifications.back().apiLockHeld);
}

INSTANTIATE_TEST_SUITE_P(FoundBy, MonitorFindsMouseTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Scan" : "AddEvent"; });

TEST_F(MonitorTest, DirectCallsAnswerWhetherTheSetChanged)
{
    AddMouse("input3");
    CreateDriver();
    EXPECT_EQ(0, CosForeignPDMonitor::RemoveDevice("input4"));
    EXPECT_EQ(0, CosForeignPDMonitor::AddDevice("input3"));  // already counted by the scan
    EXPECT_EQ(1, CosForeignPDMonitor::RemoveDevice("input3"));
    EXPECT_EQ(0, CosForeignPDMonitor::RemoveDevice("input3"));
    EXPECT_EQ(1, CosForeignPDMonitor::AddDevice("input3"));
    EXPECT_EQ(1u, CosForeignPDMonitor::GetDeviceCount());
    EXPECT_EQ(0, CosForeignPDMonitor::IsMouseDevice(nullptr));
}

struct SNotAMouse
{
    const char* what;
    const char* name;
    const char* protocol;  // null: no protocol file
    const char* uevent;    // null: no uevent file
};

TEST_F(MonitorTest, OtherDevicesCountNothing)
{
    const SNotAMouse cases[] = {
        {"a keyboard", "input20", "01\n", "DRIVER=usbhid\n"},
        {"another driver", "input21", "02\n", "DRIVER=hid-generic\n"},
        {"the driver not at a line start", "input22", "02\n", "XDRIVER=usbhid\n"},
        {"no protocol file", "input23", nullptr, "DRIVER=usbhid\n"},
        {"no uevent file", "input24", "02\n", nullptr},
        {"an event node", "event3", "02\n", "DRIVER=usbhid\n"},
        {"a mouse node without a USB interface", "mouse2", nullptr, nullptr},
    };
    CreateDriver();
    for (const SNotAMouse& c : cases)
    {
        const std::string interfaceDir = m_pTree->AddUsbInputDevice(c.name, c.protocol ? c.protocol : "", c.uevent ? c.uevent : "");
        if (!c.protocol)
            unlink((interfaceDir + "/bInterfaceProtocol").c_str());
        if (!c.uevent)
            unlink((interfaceDir + "/uevent").c_str());
        Send(Event("add", c.name));
        EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount()) << c.what;
    }
    EXPECT_EQ(0u, NotificationCount());
}

TEST_F(MonitorTest, UnreadableSysfsFilesCountAsNoMouse)
{
    CreateDriver();
    // A folder, and a FIFO that nobody writes, in place of the attribute files.
    const std::string folderCase = m_pTree->AddUsbInputDevice("input30", "02\n", kUsbMouseEvent);
    unlink((folderCase + "/bInterfaceProtocol").c_str());
    ASSERT_EQ(0, mkdir((folderCase + "/bInterfaceProtocol").c_str(), 0755));
    const std::string fifoCase = m_pTree->AddUsbInputDevice("input31", "02\n", kUsbMouseEvent);
    unlink((fifoCase + "/uevent").c_str());
    ASSERT_EQ(0, mkfifo((fifoCase + "/uevent").c_str(), 0600));
    Send(Event("add", "input30"));
    Send(Event("add", "input31"));
    EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount());
}

TEST_F(MonitorTest, MalformedDatagramsAreHandledSafely)
{
    AddMouse("input7");
    CreateDriver();
    ASSERT_EQ(1, CosForeignPDMonitor::RemoveDevice("input7"));  // counted by the scan; start from zero
    const struct
    {
        const char* what;
        std::string datagram;
    } cases[] = {
        {"empty", std::string()},
        {"no action", "@/devices/usb1/input7" + std::string(1, '\0')},
        {"another action", Event("change", "input7")},
        {"no slash", std::string("addinput7")},
        {"no slash, no NUL", std::string("remove")},
        {"the name cut by the last byte of a full buffer",
         "add@/devices/" + std::string(4096 - 13 - 7, 'a') + "/input7"},
        {"over-long, no NUL", "add@/" + std::string(6000, 'x')},
    };
    for (const auto& c : cases)
    {
        Send(c.datagram);
        EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount()) << c.what;
    }
    EXPECT_EQ(0u, NotificationCount());

    // Without NUL but ending before the buffer's last byte the header is whole.
    std::string whole = "add@/devices/" + std::string(4095 - 13 - 7, 'a') + "/input7";
    ASSERT_EQ(4095u, whole.size());
    Send(whole);
    EXPECT_EQ(1u, CosForeignPDMonitor::GetDeviceCount());
    // A full 4096-byte datagram whose header ends early is an ordinary event.
    std::string padded = Event("remove", "input7");
    padded.resize(4096, 'z');
    Send(padded);
    EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount());
}

TEST_F(MonitorTest, HandlerActsOnlyWhenItsSocketIsReadable)
{
    AddMouse("input7");
    CreateDriver();
    ASSERT_EQ(1, CosForeignPDMonitor::RemoveDevice("input7"));
    const std::string event = Event("add", "input7");
    ASSERT_EQ(static_cast<ssize_t>(event.size()), send(m_iKernel, event.data(), event.size(), 0));

    uint64_t mask[16] = {};
    CFakeXBridge::WakeAll(-1, mask);  // a failed wait
    CFakeXBridge::WakeAll(1, mask);   // another descriptor was ready
    CosForeignPDMonitor::MonitorDeviceEvents(nullptr, XBRIDGE_READY_WRITE, nullptr);
    EXPECT_EQ(0u, CosForeignPDMonitor::GetDeviceCount());

    // The select form with the socket's bit set takes the event.
    mask[m_iMonitorSocket / 64] |= uint64_t(1) << (m_iMonitorSocket % 64);
    CFakeXBridge::WakeAll(1, mask);
    EXPECT_EQ(1u, CosForeignPDMonitor::GetDeviceCount());

    // A wake-up with nothing to read neither blocks nor changes anything.
    CosForeignPDMonitor::MonitorDeviceEvents(nullptr, XBRIDGE_READY_READ, nullptr);
    EXPECT_EQ(1u, CosForeignPDMonitor::GetDeviceCount());
}

TEST(MonitorNetlinkTest, InitialisesOnTheKernelEventSocket)
{
    CScopedTempRoot root;
    CFakeXBridge::ClearRegistrations();
    {
        CTestDriver driver;
        if (CosForeignPDMonitor::s_iSock < 0)
            GTEST_SKIP() << "no netlink socket for kernel object events here";
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        ASSERT_EQ(0, getsockname(CosForeignPDMonitor::s_iSock, reinterpret_cast<sockaddr*>(&address), &length));
        EXPECT_EQ(AF_NETLINK, address.ss_family);
        if (CFakeXBridge::RegistrationCount(CosForeignPDMonitor::s_iSock) == 0)
            GTEST_SKIP() << "binding to the kernel's event groups is refused here";
    }
    EXPECT_EQ(-1, CosForeignPDMonitor::s_iSock);
}
}  // namespace
