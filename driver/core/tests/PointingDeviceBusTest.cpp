// The pointing device's items over the private bus: the kernel D-Bus server in this process with
// the real driver object and device behind it (its wake-ups served by the fake X server on the
// test's thread), and clients in child processes running as root or as an ordinary account.
#include "PointingDeviceApiFixture.h"

#include "KernelServer.h"
#include "PDFilter.h"
#include "PDPort.h"
#include "KernelBusClientRun.h"
#include "PrivateBus.h"

#include <chrono>
#include <cstdio>
#include <grp.h>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

class PointingDeviceBusTest : public PointingDeviceApiTest
{
protected:
    void SetUp() override
    {
        PointingDeviceApiTest::SetUp();
        Device();
        CFakeXBridge::SetDisplayNumber(0);
        // Clients of an ordinary account reach the bus socket below the test's root.
        for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
        {
            Prepare(std::string("/var/run/dbus/x"));
            chmod((Root() + folder).c_str(), 0755);
        }
        m_pBus.reset(new CPrivateBus);
        std::string error;
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
        m_pServer.reset(new CXDBusServer);
        ASSERT_TRUE(m_pServer->IsServing());
    }
    void TearDown() override
    {
        m_pServer.reset();
        m_pBus.reset();
        PointingDeviceApiTest::TearDown();
    }

    // Runs the client with the commands, serving wake-ups until it has exited and its connections
    // are closed; one line per command.
    std::vector<std::string> RunClient(const std::vector<std::string>& commands, bool asNobody)
    {
        std::vector<std::string> lines;
        const std::string text = RunKernelBusClient(KERNEL_BUS_CLIENT, m_pBus->Address(), "com.qelvaro.XDriver.Display0",
                                                    commands, asNobody)
                                     .text;
        EXPECT_TRUE(ServeWakeupsUntil([&] { return m_pServer->GetServer()->CountOpenConnections() == 0; }));
        std::stringstream stream(text);
        std::string line;
        while (std::getline(stream, line))
            if (line.rfind("pid ", 0) != 0)
                lines.push_back(line);
        return lines;
    }

    static std::string Words(const std::vector<uint32_t>& words)
    {
        std::string text;
        for (uint32_t word : words)
        {
            char item[16];
            snprintf(item, sizeof item, "%s0x%x", text.empty() ? "" : ",", word);
            text += item;
        }
        return text.empty() ? "-" : text;
    }
    // An ioctl command on a connection handle (the first client's by default) for the default
    // device: the select item first.
    static std::string OnDevice(uint32_t code, std::vector<uint32_t> items, std::vector<uint32_t> values, uint32_t outSize,
                                uint32_t handle = 1)
    {
        items.insert(items.begin(), ITEM_SELECT_DEVICE);
        values.insert(values.begin(), static_cast<uint32_t>(CTPDriver::kDefaultDeviceHandle + 0));
        items.push_back(0);
        items.insert(items.end(), values.begin(), values.end());
        char head[64];
        snprintf(head, sizeof head, "ioctl:%u:0x%x:", handle, code);
        return head + Words(items) + ":" + std::to_string(outSize);
    }
    static std::string Hex(const std::vector<uint32_t>& words)
    {
        std::string text;
        char byte[4];
        for (uint32_t word : words)
            for (int shift = 0; shift < 32; shift += 8)
            {
                snprintf(byte, sizeof byte, "%02x", word >> shift & 0xFF);
                text += byte;
            }
        return text;
    }

    // What the device shows of itself: its state and settings that requests could change.
    std::vector<uint32_t> Snapshot()
    {
        CApiTestDevice& device = Device();
        CFeed* feed = device.Feeds().FindFeed(1);
        uint32_t flags = 0;
        if (feed)
            feed->GetFlags(flags);
        return {device.GetDisableState(), device.DisableGestures(), device.DisabledUntilSessionEnd() ? 1u : 0u,
                device.Suppression().GetSuppressingConnection(), flags, static_cast<uint32_t>(device.m_SentRaw.size()),
                static_cast<uint32_t>(m_Pad.Received().size()), device.m_ulClickSuppressionWord,
                static_cast<uint32_t>(device.GetDoNotSendButtonBitToOS())};
    }

    std::unique_ptr<CPrivateBus> m_pBus;
    std::unique_ptr<CXDBusServer> m_pServer;
};

TEST_F(PointingDeviceBusTest, AnOrdinaryClientReadsTheDefaultDeviceButMayNotChangeIt)
{
    m_Pad.ClearRecords();
    const std::vector<std::string> lines = RunClient(
        {"create:1", OnDevice(API_REQUEST_GET, {ITEM_DEVICE_TYPE}, {}, 8),
         OnDevice(API_REQUEST_SET, {ITEM_INJECT_RELATIVE}, {0x00010005}, 0),
         OnDevice(API_REQUEST_SET, {ITEM_QUICK_MODE_BYTES}, {0x800000C1}, 0),
         OnDevice(API_REQUEST_SET, {ITEM_DISABLE_GESTURES}, {2}, 0)},
        true);
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("ok 0x1 true", lines[0]);
    // Slot 0 answers the selection, 2 the device type.
    EXPECT_EQ("ok " + Hex({0, 2}) + " 0x20040000", lines[1]);
    EXPECT_EQ("ok - 0xe0040003", lines[2]);
    EXPECT_EQ("ok - 0xe0040003", lines[3]);
    EXPECT_EQ("ok - 0xe0040003", lines[4]);
    EXPECT_TRUE(Device().m_SentRaw.empty());
    EXPECT_TRUE(CFakeXBridge::ButtonEvents().empty());
    EXPECT_TRUE(m_Pad.Received().empty());
    EXPECT_EQ(0u, Device().DisableGestures());
}

TEST_F(PointingDeviceBusTest, RootAndTheUserLoggedInMayInject)
{
    CFakeXBridge::ClearPosts();
    std::vector<std::string> lines =
        RunClient({"create:1", OnDevice(API_REQUEST_SET, {ITEM_INJECT_RELATIVE}, {0x00010005}, 0)}, false);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("ok - 0x20040000", lines[1]);
    EXPECT_FALSE(CFakeXBridge::ButtonEvents().empty());

    // An ordinary account once it has logged in, and no longer after it logged out.
    CFakeXBridge::ClearPosts();
    const std::string inject = OnDevice(API_REQUEST_SET, {ITEM_INJECT_RELATIVE}, {0x00010005}, 0);
    lines = RunClient({"create:1", inject, "login:nobody", inject, "logout", inject}, true);
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ("ok 0x1 true", lines[0]);
    EXPECT_EQ("ok - 0xe0040003", lines[1]);
    EXPECT_EQ("ok", lines[2]);
    EXPECT_EQ("ok - 0x20040000", lines[3]);
    EXPECT_EQ("ok - 0xe0040003", lines[5]);
    EXPECT_EQ(1u, CFakeXBridge::MotionEvents().size());
}

TEST_F(PointingDeviceBusTest, AClientKilledHoldingAFeedAndTheCursorLeavesNothingBehind)
{
    CKernelBusClientProcess client;
    ASSERT_TRUE(client.Start(KERNEL_BUS_CLIENT, m_pBus->Address(), "com.qelvaro.XDriver.Display0",
                             {"create:1", OnDevice(API_REQUEST_SET, {ITEM_FEED_FLAGS}, {0x11}, 0),
                              OnDevice(API_REQUEST_SET, {ITEM_SUPPRESS_ALL}, {1}, 0),
                              "noreply:" + OnDevice(API_REQUEST_GET, {ITEM_DEVICE_TYPE}, {}, 8), "hold"},
                             false));
    ASSERT_TRUE(client.WaitForLine("holding")) << client.Text();
    EXPECT_EQ(1u, m_pServer->GetServer()->CountOpenConnections());
    EXPECT_NE(nullptr, Device().Feeds().FindFeed(1));
    EXPECT_EQ(static_cast<uint32_t>(client.Pid()), Device().Suppression().GetSuppressingConnection());
    EXPECT_EQ(1, Device().IsMotionSuppressed());

    // Killed with a request still unanswered: the bus tells the server the client is gone.
    client.Kill();
    client.Reap();
    ASSERT_TRUE(ServeWakeupsUntil([&] { return m_pServer->GetServer()->CountOpenConnections() == 0; }));
    EXPECT_EQ(nullptr, Device().Feeds().FindFeed(1));
    EXPECT_EQ(0u, Device().Suppression().GetSuppressingConnection());
    EXPECT_EQ(0, Device().IsMotionSuppressed());
    // The next client is served as the first was.
    EXPECT_EQ((std::vector<std::string>{"ok 0x1 true"}), RunClient({"create:1"}, false));
}

TEST_F(PointingDeviceBusTest, RandomWordsNeverCrashTheServerAndFailedRequestsChangeNothing)
{
    const uint32_t codes[] = {API_REQUEST_ATTRIBUTES, API_REQUEST_GET, API_REQUEST_GET_DEFAULTS, API_REQUEST_SET};
    const uint32_t known[] = {ITEM_FEED_FLAGS, ITEM_FEED_EVENT, ITEM_SUPPRESS_ALL, ITEM_SUPPRESS_TAPS, ITEM_DISABLE_BY_SETTING,
                              ITEM_DISABLE_BY_EXTERNAL_DEVICE, ITEM_DISABLE_GESTURES, ITEM_CURSOR_SEQUENCE, ITEM_CURSOR_FINGER,
                              ITEM_CURSOR_NEXT_FORCE, ITEM_PACKET_SEQUENCE, ITEM_INJECT_ABSOLUTE_BUTTONS, ITEM_SW_LED,
                              ITEM_STORE_DISABLE_STATE, ITEM_DEVICE_NAME, ITEM_CLICK_SUPPRESSION_WORD, ITEM_DO_NOT_SEND_BUTTONS,
                              ITEM_LEFT_BUTTON_ACTION, ITEM_PORT_KIND};
    std::mt19937 random(20261217);
    auto word = [&]() -> uint32_t {
        switch (random() % 4)
        {
        case 0:
            return known[random() % (sizeof known / sizeof known[0])];
        case 1:
            return random() % 4;
        case 2:
            return 0xFFFFFFFF;
        default:
            return static_cast<uint32_t>(random());
        }
    };
    auto request = [&](bool failing, uint32_t handle) {
        std::vector<uint32_t> items;
        std::vector<uint32_t> values;
        const size_t count = 1 + random() % 4;
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t item = word();
            items.push_back(item ? item : 1);
        }
        // An item nobody serves, last: validation refuses the whole request.
        if (failing)
            items.push_back(0x7FFFFFF1);
        const size_t valueCount = random() % 6;
        for (size_t i = 0; i < valueCount; ++i)
            values.push_back(word());
        // An attribute query always succeeds, and changes nothing either.
        const uint32_t code = codes[failing ? 1 + random() % 3 : random() % 4];
        return OnDevice(code, items, values, static_cast<uint32_t>(random() % 3 * 16), handle);
    };

    ASSERT_EQ(API_SUCCESS, Set({ITEM_FEED_FLAGS, ITEM_DISABLE_GESTURES}, {0x11, 5}));
    const std::vector<uint32_t> before = Snapshot();
    std::vector<std::string> commands = {"create:1"};
    for (int i = 0; i < 300; ++i)
        commands.push_back(request(true, 1));
    // Compared while the client is still there: its connection (and so its feed) goes with it.
    commands.push_back("hold");
    CKernelBusClientProcess client;
    ASSERT_TRUE(client.Start(KERNEL_BUS_CLIENT, m_pBus->Address(), "com.qelvaro.XDriver.Display0", commands, true));
    ASSERT_TRUE(client.WaitForLine("holding")) << client.Text();
    std::vector<std::string> lines;
    {
        std::stringstream stream(client.Text());
        std::string line;
        while (std::getline(stream, line))
            if (line.rfind("pid ", 0) != 0 && line != "holding")
                lines.push_back(line);
    }
    commands.pop_back();
    ASSERT_EQ(commands.size(), lines.size());
    ASSERT_EQ("ok 0x1 true", lines[0]);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::string::npos, lines[i].find(" 0x20040000")) << commands[i] << " -> " << lines[i];
    EXPECT_EQ(before, Snapshot());
    client.Kill();
    ASSERT_TRUE(ServeWakeupsUntil([&] { return m_pServer->GetServer()->CountOpenConnections() == 0; }));

    // Any words at all, then the server still answers. Each client gets handle 1 again: the one
    // before left the bus and its connection went with it.
    const uint32_t handle = 1;
    for (bool asNobody : {true, false})
    {
        commands = {"create:1"};
        for (int i = 0; i < 300; ++i)
            commands.push_back(request(false, handle));
        commands.push_back(OnDevice(API_REQUEST_GET, {ITEM_DEVICE_TYPE}, {}, 8, handle));
        lines = RunClient(commands, asNobody);
        ASSERT_EQ(commands.size(), lines.size());
        ASSERT_EQ("ok 0x" + std::to_string(handle) + " true", lines[0]);
        EXPECT_EQ("ok " + Hex({0, 2}) + " 0x20040000", lines.back());
    }
}
}  // namespace
