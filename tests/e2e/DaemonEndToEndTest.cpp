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
        m_Trayer.Stop();
        EnhDaemonTest::TearDown();
    }

    // A notification area at the top left of the screen; true once it owns the display's tray.
    bool StartTrayer()
    {
        SChildOptions options;
        options.arguments = {"trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                             "--heighttype", "pixel", "--height", "40", "--SetDockType", "false"};
        options.environment = {"DISPLAY=" + XDisplay()};
        options.outputFile = Root() + "/trayer.txt";
        std::string error;
        if (!m_Trayer.Start(options, &error))
            return ADD_FAILURE() << error, false;
        Display* display = m_pDisplay.get();
        const Atom tray = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display))).c_str(), False);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (Clock::now() < deadline && m_Trayer.IsRunning())
        {
            if (XGetSelectionOwner(display, tray) != None)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool TrayIconOnScreen(const std::string& name)
    {
        CScreenshot shot;
        std::string error;
        if (!shot.Take(XDisplay(), Root() + "/" + name, &error))
            return ADD_FAILURE() << error, false;
        return !shot.BoxOf(kTrayOrange, SScreenBox{0, 0, shot.Width(), shot.Height()}).IsEmpty();
    }

    // One finger up the right edge of the pad (Y grows upward), a packet every 12 ms as a real pad
    // sends them, then the lift.
    void RightEdgeStroke()
    {
        const int moves = 40;
        for (int i = 0; i <= moves; ++i)
        {
            Touchpad::SAbsoluteReport report;
            report.x = kRightEdgeX;
            report.y = 1800 + static_cast<uint32_t>(i * 2400 / moves);
            report.z = 62;
            m_Pad.SendToHost(Touchpad::AbsoluteReport(report));
            std::this_thread::sleep_for(std::chrono::milliseconds(12));
        }
        Touchpad::SAbsoluteReport lift;
        lift.x = kRightEdgeX;
        lift.y = 4200;
        m_Pad.SendToHost(Touchpad::AbsoluteReport(lift));
    }

    // A click of the pad's left button, no finger on the pad: it marks where a stroke's events end.
    void Click()
    {
        Touchpad::SAbsoluteReport press;
        press.left = true;
        m_Pad.SendToHost(Touchpad::AbsoluteReport(press));
        m_Pad.SendToHost(Touchpad::AbsoluteReport(Touchpad::SAbsoluteReport()));
    }

    static bool Released(const SRawEvents& seen, int button)
    {
        return std::find(seen.buttons.begin(), seen.buttons.end(), std::make_pair(button, false)) != seen.buttons.end();
    }
    static int WheelPresses(const SRawEvents& seen)
    {
        return static_cast<int>(std::count_if(seen.buttons.begin(), seen.buttons.end(), [](const std::pair<int, bool>& b) {
            return b.second && (b.first == 4 || b.first == 5);
        }));
    }

    // Well inside the vertical scrolling zone along the pad's right edge.
    static const uint32_t kRightEdgeX = 5600;
    CChildProcess m_Daemon;
    CChildProcess m_Trayer;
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

    // The tray icon comes once a client sets the item.
    EXPECT_FALSE(TrayIconOnScreen("before.png"));
    CDBusEnhClient::s_pInstance = new CDBusEnhClient(*m_pConnection, EnhBusName().c_str());
    EXPECT_EQ(1, CDBusEnhClient::SetItem(0, kTrayIconSavedAtOnce, 1));
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
    bool shown = false;
    while (!shown && Clock::now() < deadline)
        shown = TrayIconOnScreen("shown.png");
    EXPECT_TRUE(shown);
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
                              // The driver's machine key holds nothing; the client's holds the daemon's.
                              " HKLM\\SOFTWARE\\Qelvaro\n\n HKLM\\SOFTWARE\\Qelvaro\n",
                              "HKLM\\SOFTWARE\\Qelvaro\\RAVLINENH\n",
                              // The user's parameters as the driver saved them, then the client's user key.
                              " HKCU\\SOFTWARE\\Qelvaro\n", "HKCU\\SOFTWARE\\Qelvaro\\RAVLIN\\TOUCHPADPS2\n",
                              "CURSORSPEED = REG_DWORD", " HKCU\\SOFTWARE\\Qelvaro\n", " HKCU\\Control Panel\\Mouse\n"}));
        EXPECT_NE(std::string::npos, text.find("\nDevice 0\n")) << text;
    }
}
