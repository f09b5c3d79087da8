// The whole suite in one run: the headless Xorg with the driver on the emulated touchpad, the
// private bus, a notification area (trayer) on that display and the real daemon. A stroke along the
// right edge scrolls through the daemon's vertical scrolling zone, the tray icon follows the item a
// client sets, and the diagnostics reports of a second daemon and of a client of the driver gather
// the logs and registry keys of the driver and the daemon.
#include "EnhDaemonFixture.h"

#include "DiagReport.h"
#include "QelAPI.h"
#include "ScopedDisplay.h"
#include "Screenshot.h"
#include "SystemText.h"
#include "TextPieces.h"

#include "DBusKernelClient.h"
#include "KernelInterface.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// The tray icon's picture is the only orange on the screen.
const SScreenColour kTrayOrange = {240, 128, 16};
const uint32_t kTrayIconSavedAtOnce = 0x170000;
const uint32_t kWriteEnhancementLog = 0x8023;
// The driver's and the daemon's log sections as their writers head them.
const char* const kControlLogHeading = "[KTL, Control]";
const char* const kEnhancementLogHeading = "[KTL Enhancement Log v1.0]";

// The report's callback as the control panel and qelcontrol pass it: the driver appends its own
// dump of the key to the report's file.
void DumpThroughDriver(const wchar_t* outputPath, HKEY root, const wchar_t* keyPath)
{
    std::string path;
    std::string key;
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    if (kernel && WideToSystem(outputPath, path) && WideToSystem(keyPath, key))
        kernel->WriteKernelRegistryKey(path, static_cast<uint64_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(root))),
                                       key);
}

}  // namespace

class DaemonEndToEndTest : public EnhDaemonTest
{
protected:
    void TearDown() override
    {
        m_Daemon.Stop();
        EnhDaemonTest::TearDown();
    }

    bool TrayIconOnScreen(const std::string& name)
    {
        CScreenshot shot;
        std::string error;
        if (!shot.Take(XDisplay(), Root() + "/" + name, &error))
            return ADD_FAILURE() << error, false;
        return !shot.BoxOf(kTrayOrange, SScreenBox{0, 0, shot.Width(), shot.Height()}).IsEmpty();
    }

    // The tray's mode as the user's enhancement hive file holds it; -1 when it holds none.
    long StoredTrayIcon()
    {
        const std::string text = ReadFile(Root() + "/var/lib/Qelvaro/root.0/HKCU-Enhance-root.0");
        const std::string value = "\\RAVLINENH,TRAYICON,0x00010001,";
        const size_t at = text.find(value);
        return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + value.size(), nullptr, 0);
    }
    bool ShowsWithin(const std::string& name, bool shown)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (Clock::now() < deadline)
            if (TrayIconOnScreen(name) == shown)
                return true;
        return false;
    }

    CChildProcess m_Daemon;
};

TEST_F(DaemonEndToEndTest, TheDaemonScrollsShowsItsTrayIconAndTheReportsGatherTheLogsOfDriverAndDaemon)
{
    std::string why;
    if (FindProgram("trayer").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << "trayer or ImageMagick missing " << why;
    ASSERT_TRUE(StartTrayer()) << ReadFile(Root() + "/trayer.txt");
    ListenForRawEvents();

    // The driver alone moves the pointer along the edge: no wheel.
    RightEdgeStroke();
    Click();
    SRawEvents seen = Collect([](const SRawEvents& s) { return Released(s, 1); });
    ASSERT_TRUE(Released(seen, 1)) << Log();
    EXPECT_EQ(0, WheelPresses(seen));

    Launch(m_Daemon, "running");
    ASSERT_TRUE(WaitUntilStarted(m_Daemon)) << ReadFile(Output("running"));

    // With the daemon, the same stroke scrolls: wheel buttons posted by the driver on the device.
    RightEdgeStroke();
    Click();
    seen = Collect([](const SRawEvents& s) { return Released(s, 1); });
    EXPECT_GT(WheelPresses(seen), 0) << ReadFile(Output("running"));
    ASSERT_TRUE(m_Daemon.IsRunning()) << ReadFile(Output("running"));

    // The tray icon shows with the shipped mode, goes when a client sets the item to 0 and comes
    // back with 1.
    const auto showsWithin = [this](const std::string& name, bool shown) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (Clock::now() < deadline)
            if (TrayIconOnScreen(name) == shown)
                return true;
        return false;
    };
    EXPECT_TRUE(showsWithin("installed.png", true));
    // Its windows and its icon drawn, the daemon has loaded no GL driver: it draws with none.
    EXPECT_EQ("", MappedGlDrivers(m_Daemon.Pid()));
    CDBusEnhClient::s_pInstance = new CDBusEnhClient(*m_pConnection, EnhBusName().c_str());
    EXPECT_EQ(1, CDBusEnhClient::SetItem(0, kTrayIconSavedAtOnce, 0));
    EXPECT_TRUE(showsWithin("hidden.png", false));
    EXPECT_EQ(1, CDBusEnhClient::SetItem(0, kTrayIconSavedAtOnce, 1));
    EXPECT_TRUE(showsWithin("shown.png", true));
    CDBusEnhClient::Unload();

    // The running daemon writes its log when asked; a second daemon's report then holds it, with
    // the driver's fresh control log.
    bool ok = false;
    EXPECT_EQ(1, Send(kWriteEnhancementLog, 0, &ok));
    EXPECT_TRUE(ok);
    const std::string typed = Root() + "/second.log";
    {
        CChildProcess second;
        Launch(second, "second", {"/L[" + typed + "]"});
        EXPECT_TRUE(second.WaitForExit(kDaemonWaitMs));
    }
    const std::string report = ReadFile(typed);
    EXPECT_NE(std::string::npos, report.find("\nDevice 0\n")) << report;
    EXPECT_NE(std::string::npos, report.find(kControlLogHeading)) << report;
    EXPECT_NE(std::string::npos, report.find(kEnhancementLogHeading)) << report;

    // A client of the driver with the kernel client's call as callback, after the driver saved the
    // user's parameters: the driver's own dumps of the suite's machine and user keys (rows it has
    // and the client's store cannot open go to it as well) stand before the client store's copies.
    {
        CScopedDisplay display;
        CScopedDisplay::Set(XDisplay().c_str());
        std::shared_ptr<IQelAPI> api = QelComFactory::CreateQelAPI();
        ASSERT_NE(nullptr, dynamic_cast<CQelAPI*>(api.get()));
        EXPECT_EQ(0, api->PersistState(0));
        const std::string path = Root() + "/client.log";
        {
            CDiagReport client(api.get(), &DumpThroughDriver);
            EXPECT_EQ(1, client.Save(SystemToWide(path).c_str()));
        }
        // The client goes as a program ends: its objects, its attachment, its bus clients.
        api.reset();
        CQelAPI::ProcessDetach(nullptr);
        CDBusKernelClient::Unload();
        CDBusEnhClient::Unload();
        ForgetRegistryHives();
        const std::string text = ReadFile(path);
        const size_t registry = text.find("\nRegistry Info\n");
        ASSERT_NE(std::string::npos, registry) << text;
        const std::string section = text.substr(registry, text.find("KTL 2.1", registry) - registry);
        EXPECT_EQ(2u, Count(section, " HKLM\\SOFTWARE\\Qelvaro\n")) << section;
        EXPECT_EQ(2u, Count(section, " HKCU\\SOFTWARE\\Qelvaro\n")) << section;
        EXPECT_EQ("", FirstMissingInOrder(section, {
                              // The driver's service key, with the device the installation found.
                              " HKLM\\SYSTEM\\CurrentControlSet\\Services\\Ravlin\n", "0 = ACPI\\PNP0F13\n",
                              // The driver's machine key holds the shipped origination zone, and nothing
                              // else; the client's holds the daemon's.
                              " HKLM\\SOFTWARE\\Qelvaro\n",
                              "ZONESPEC = REG_BINARY 40 06 00 00 CC 10 00 00 74 0E 00 00 8C 0A 00 00\n\n HKLM\\SOFTWARE\\Qelvaro\n",
                              "HKLM\\SOFTWARE\\Qelvaro\\RAVLINENH\n",
                              // The user's parameters as the driver saved them, then the client's user key.
                              " HKCU\\SOFTWARE\\Qelvaro\n", "HKCU\\SOFTWARE\\Qelvaro\\RAVLIN\\TOUCHPADPS2\n",
                              "CURSORSPEED = REG_DWORD", " HKCU\\SOFTWARE\\Qelvaro\n", " HKCU\\Control Panel\\Mouse\n"}));
        EXPECT_NE(std::string::npos, text.find("\nDevice 0\n")) << text;
    }
}

TEST_F(DaemonEndToEndTest, TheRightEdgeScrollsWhileAConfigurationDialogOpenedOverTheBusStaysOpenAndAfterItCloses)
{
    ListenForRawEvents();
    Launch(m_Daemon, "dialog");
    ASSERT_TRUE(WaitUntilStarted(m_Daemon)) << ReadFile(Output("dialog"));
    const int handle = TouchpadHandle();
    ASSERT_GE(handle, 0) << ReadFile(Output("dialog"));

    // As the control panel asks for it: the configuration of action 5 (run a program) of the left
    // button; the call returns once the dialog has closed.
    std::atomic<bool> answered(false);
    std::thread panel([&] {
        DBus::BusDispatcher dispatcher;
        DBus::default_dispatcher = &dispatcher;
        DBus::Connection connection(m_Bus.Address().c_str(), true);
        connection.register_bus();
        CEnhClient client(connection, EnhBusName());
        try
        {
            client.SendMessage(0x9002, 1, (static_cast<int64_t>(handle) << 16) | 5);
        }
        catch (const DBus::Error&)
        {
        }
        connection.disconnect();
        answered = true;
    });
    const char* const title = "Select program to run";
    Display* display = m_pDisplay.get();
    ASSERT_TRUE(WaitWhileRunning(m_Daemon, [&] { return ShownWindow(display, title) != None; })) << ReadFile(Output("dialog"));

    RightEdgeStroke();
    Click();
    SRawEvents seen = Collect([](const SRawEvents& s) { return Released(s, 1); });
    EXPECT_GT(WheelPresses(seen), 0) << "scrolled with the dialog open";
    EXPECT_NE(None, ShownWindow(display, title)) << "the dialog stayed open";
    EXPECT_FALSE(answered);

    AskToClose(display, ShownWindow(display, title));
    EXPECT_TRUE(WaitWhileRunning(m_Daemon, [&] { return answered && ShownWindow(display, title) == None; }));
    panel.join();
    RightEdgeStroke();
    Click();
    seen = Collect([](const SRawEvents& s) { return Released(s, 1); });
    EXPECT_GT(WheelPresses(seen), 0) << "scrolled after the dialog closed";
    ASSERT_TRUE(m_Daemon.IsRunning()) << ReadFile(Output("dialog"));
}

TEST_F(DaemonEndToEndTest, TheTrayIconTheUserChoseShowsAgainAfterARestartAndAPersistKeepsIt)
{
    std::string why;
    if (FindProgram("trayer").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << "trayer or ImageMagick missing " << why;
    ASSERT_TRUE(StartTrayer()) << ReadFile(Root() + "/trayer.txt");
    constexpr uint32_t kPersisted = 0x8009;
    const auto run = [&](const std::string& tag) {
        Launch(m_Daemon, tag);
        return WaitUntilStarted(m_Daemon);
    };
    // The user's choices as the panel leaves them: the mode saved at once, then the persist that
    // follows the panel's OK, then the daemon started again.
    for (const uint32_t mode : {0x00u, 0x01u})
    {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(run("choose")) << ReadFile(Output("choose"));
        CDBusEnhClient::s_pInstance = new CDBusEnhClient(*m_pConnection, EnhBusName().c_str());
        EXPECT_EQ(1, CDBusEnhClient::SetItem(0, kTrayIconSavedAtOnce, static_cast<int>(mode)));
        CDBusEnhClient::Unload();
        EXPECT_EQ(1, Send(kPersisted));
        EXPECT_EQ(static_cast<long>(mode), StoredTrayIcon());
        ASSERT_TRUE(m_Daemon.Stop());
        EXPECT_TRUE(ShowsWithin("stopped.png", false));

        ASSERT_TRUE(run("again")) << ReadFile(Output("again"));
        EXPECT_TRUE(ShowsWithin(mode ? "static-again.png" : "none-again.png", mode != 0));
        // The next persist writes the mode back as it was.
        EXPECT_EQ(1, Send(kPersisted));
        EXPECT_EQ(static_cast<long>(mode), StoredTrayIcon());
        ASSERT_TRUE(m_Daemon.Stop());
    }
}
