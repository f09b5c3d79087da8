// The control panel started at a page, end to end: the headless Xorg with the driver on the emulated
// touchpad, the private bus, a notification area (trayer) and the real daemon, which starts the real
// RavlinCpl found on PATH as an installation has it. The tray's "TouchPad Properties..." (chosen as
// a user does, a click on the icon and the keyboard in its menu) has the daemon leave the page that
// the command names and the touchpad for the panel, which opens the touchpad's settings dialog at
// that page by itself; the daemon's own start at a page, run as a program, does so for the shipped
// pages and for targets without a page or a device. The dialog's title comes from the X server, its
// selected tree item from a screenshot: the item in the selection colour, counted from the tree's
// top. The panels write to the output of what started them, which must hold no sanitizer report.
#include "EnhDaemonFixture.h"

#include "ControlPanelWindows.h"
#include "CplProxy.h"

#include <semaphore.h>

#include <cctype>
#include <csignal>

namespace
{
// The items of the tray's menu (the shipped standard style with the touchpad's properties shown):
// "TouchPad Properties..." (the page "1Multifinger Gestures"), "Mouse Properties..." (the panel).
const int kTouchPadPropertiesItem = 0;
const int kMousePropertiesItem = 1;
const char* const kShowTouchPadProperties =
    "HKLM,Software\\Qelvaro\\RavlinEnh\\PopupConfig,ShowTouchPadProperties,0x00010001,1";
// The page that "TouchPad Properties..." names, which the shipped data lacks.
const char* const kTrayPage = "1Multifinger Gestures";
// The settings tree's pages in the shipped data, on the one-finger touchpad.
const int kShippedPages = 14;
// The tray icon's picture is the only orange on the screen.
const SScreenColour kTrayOrange = {240, 128, 16};
// A tip of one line is less tall than this; the tray's menu of two items or more is taller.
const int kTipHeight = 50;

class CCplClient : public com::qelvaro::Cpl::API_proxy, public DBus::IntrospectableProxy, public DBus::ObjectProxy
{
public:
    CCplClient(DBus::Connection& connection, const std::string& name)
        : DBus::ObjectProxy(connection, "/com/qelvaro/Cpl/API", name.c_str())
    {
    }
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

class ControlPanelLaunchTest : public EnhDaemonTest
{
protected:
    void SetUp() override
    {
        EnhDaemonTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string why;
        if (FindProgram("xdotool").empty() || FindProgram("trayer").empty() || !CScreenshot::CanTake(&why))
            GTEST_SKIP() << "xdotool, trayer or ImageMagick missing " << why;
        ASSERT_TRUE(StageControlPanelFiles(&why)) << why;
        AddMachineLines({kShowTouchPadProperties});
        ASSERT_TRUE(StartTrayer()) << ReadFile(Root() + "/trayer.txt");
        Launch(m_Daemon, "daemon", {}, "", {PanelOnPath()});
        ASSERT_TRUE(WaitUntilStarted(m_Daemon)) << ReadFile(Output("daemon"));
    }

    void TearDown() override
    {
        StopPanel();
        m_Daemon.Stop();
        std::vector<std::string> outputs = {Output("daemon")};
        for (int launch = 1; launch <= m_iLaunches; ++launch)
            outputs.push_back(LaunchOutput(launch));
        for (const std::string& output : outputs)
        {
            const std::string text = ReadFile(output);
            EXPECT_EQ(std::string::npos, text.find("Sanitizer")) << output << ":\n" << text;
            EXPECT_EQ(std::string::npos, text.find("runtime error:")) << output << ":\n" << text;
        }
        EnhDaemonTest::TearDown();
    }

    // The panel's folder first on PATH, as an installation puts its programs there.
    static std::string PanelOnPath()
    {
        const std::string program = RAVLINCPL_PROGRAM;
        const char* path = std::getenv("PATH");
        return "PATH=" + program.substr(0, program.rfind('/')) + (path ? std::string(":") + path : std::string());
    }

    void AddMachineLines(const std::vector<std::string>& lines)
    {
        std::ofstream hive(Root() + "/opt/Qelvaro/HKLM_User", std::ios::app);
        for (const std::string& line : lines)
            hive << line << "\n";
    }

    // A page of the settings tree named name, after the shipped ones: the pointer-speed page again.
    void AddPage(const std::string& name)
    {
        const std::string shipped = "\\Controls\\PointerSpeed";
        std::stringstream in(ReadFile(Root() + "/opt/Qelvaro/HKLM_User"));
        std::vector<std::string> page;
        for (std::string line; std::getline(in, line);)
        {
            const size_t at = line.find(shipped);
            if (at == std::string::npos || (line[at + shipped.size()] != ',' && line[at + shipped.size()] != '\\'))
                continue;
            line.replace(at + std::strlen("\\Controls\\"), std::strlen("PointerSpeed"), name);
            if (line.find(",TreeOrder,") != std::string::npos)
                line = line.substr(0, line.rfind(',') + 1) + "99";
            page.push_back(line);
        }
        ASSERT_FALSE(page.empty());
        AddMachineLines(page);
    }

    // ---- The panel that the daemon starts, which is no child of the test ----

    std::string PanelLockPath() const { return Root() + "/tmp/RavlinCplLock." + std::to_string(m_Xorg.DisplayNumber()); }
    pid_t PanelPid() const
    {
        int32_t pid = 0;
        std::ifstream in(PanelLockPath(), std::ios::binary);
        in.read(reinterpret_cast<char*>(&pid), sizeof pid);
        return in ? pid : 0;
    }
    // The lock file goes as the panel ends (it may be gone or stay behind when the panel died).
    bool PanelRunning() const
    {
        const pid_t pid = PanelPid();
        if (pid <= 0 || kill(pid, 0) != 0)
            return false;
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
    }

    // Ends the panel as the user does: Cancel (Escape) on its settings dialog, then on its sheet.
    void ClosePanel()
    {
        const std::string dialog = FindShownWindow(XDisplay(), kSettingsTitle);
        if (!dialog.empty())
        {
            Keys(dialog, {"Escape"});
            EXPECT_TRUE(WaitUntilGone(m_Daemon, kSettingsTitle));
        }
        const std::string sheet = WaitForWindow(m_Daemon, kSheetTitle);
        ASSERT_FALSE(sheet.empty());
        Keys(sheet, {"Escape"});
        EXPECT_TRUE(WaitWhileRunning(m_Daemon, [this] { return !PanelRunning(); })) << PanelPid();
    }
    // A panel left running is stopped by its id, with the semaphore its lock made.
    void StopPanel()
    {
        const pid_t pid = PanelPid();
        if (!PanelRunning())
            return;
        kill(pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (PanelRunning() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (PanelRunning())
            kill(pid, SIGKILL);
        sem_unlink(("RavlinCplLock." + std::to_string(m_Xorg.DisplayNumber())).c_str());
    }

    // ---- Starting it ----

    // Chooses the item of the tray icon's menu at position (0 the first), as a user does: a click
    // on the icon opens the menu, the keyboard moves to the item and chooses it.
    bool ChooseFromTray(int position)
    {
        CScreenshot shot;
        SScreenBox icon;
        if (!WaitWhileRunning(m_Daemon, [&] {
                if (!shot.Take(XDisplay(), Root() + "/tray.png"))
                    return false;
                icon = shot.BoxOf(kTrayOrange, SScreenBox{0, 0, shot.Width(), shot.Height()});
                return !icon.IsEmpty();
            }))
            return ADD_FAILURE() << "no tray icon", false;
        // From elsewhere onto the icon: a move that has to go nowhere is not waited for.
        std::string output;
        if (RunXdotool(XDisplay(), {"mousemove", std::to_string(shot.Width() / 2), std::to_string(shot.Height() - 1)},
                       &output) != 0 ||
            RunXdotool(XDisplay(), {"mousemove", "--sync", std::to_string((icon.left + icon.right) / 2),
                                    std::to_string((icon.top + icon.bottom) / 2), "click", "1"},
                       &output) != 0)
            return ADD_FAILURE() << output, false;
        if (!WaitWhileRunning(m_Daemon, [&] { return MenuShown(); }))
            return ADD_FAILURE() << "no menu", false;
        std::vector<std::string> words = {"key"};
        words.insert(words.end(), static_cast<size_t>(position) + 1, "Down");
        words.push_back("Return");
        if (RunXdotool(XDisplay(), words, &output) != 0)
            return ADD_FAILURE() << output, false;
        return WaitWhileRunning(m_Daemon, [&] { return !MenuShown(); });
    }
    // The menu is a window that no window manager would frame (as a tip is), taller than a tip's
    // line.
    bool MenuShown()
    {
        Display* display = m_pDisplay.get();
        return AnyTopLevelWindow(display, [&](Window window) {
            XWindowAttributes attributes;
            return XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect &&
                   attributes.map_state == IsViewable && attributes.height > kTipHeight;
        });
    }

    // The daemon's start at a page, run as a program in the daemon's setting: its exit code. Its
    // output and that of the panel it starts go to a file of their own (LaunchOutput).
    int LaunchAt(int handle, const std::string& item)
    {
        SChildOptions options;
        options.arguments = {QEL_LAUNCH_PANEL_AT, std::to_string(handle), item};
        options.environment = {"DISPLAY=" + XDisplay(), "HOME=" + Home(), "NO_AT_BRIDGE=1",
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", PanelOnPath()};
        options.outputFile = LaunchOutput(++m_iLaunches);
        CChildProcess launcher;
        std::string error;
        if (!launcher.Start(options, &error))
            return ADD_FAILURE() << error, -1;
        if (!launcher.WaitForExit(kDaemonWaitMs))
            return ADD_FAILURE() << ReadFile(options.outputFile), -1;
        return ExitCode(launcher.ExitStatus());
    }

    std::string LaunchOutput(int launch) const { return Root() + "/launch-" + std::to_string(launch) + ".txt"; }

    // ---- What opened ----

    struct SSettings
    {
        std::string title;
        int selected = -1;  // the selected item's row, 0 the first; -1 none
        int rows = 0;
    };
    // The settings dialog once it shows with an item selected and at least the shipped pages in
    // its tree; its title empty when it did not show.
    SSettings WaitForSettings(const std::string& name)
    {
        SSettings settings;
        const std::string dialog = WaitForWindow(m_Daemon, kSettingsTitle);
        if (dialog.empty())
            return ADD_FAILURE() << "no settings dialog", settings;
        CScreenshot shot;
        EXPECT_TRUE(WaitWhileRunning(m_Daemon, [&] {
            SWindowPlace place;
            if (!WindowPlace(XDisplay(), dialog, &place) || !shot.Take(XDisplay(), Root() + "/" + name))
                return false;
            const SScreenBox tree = Inside(place, kTreeItems);
            const SScreenBox selected = shot.BoxOf(kSelectedRow, tree);
            if (selected.IsEmpty())
                return false;
            // The items above the selected one are the lines of text above it.
            const SScreenColour background = shot.MostCommonColour(tree);
            settings.selected = shot.CountRowBands(background, {selected.left, tree.top, tree.right, selected.top});
            settings.rows = settings.selected + 1 +
                            shot.CountRowBands(background, {selected.left, selected.bottom, tree.right, tree.bottom});
            return settings.rows >= kShippedPages;
        })) << "no item of the tree shows selected (" << name << ")";
        settings.title = WindowTitle(XDisplay(), dialog);
        return settings;
    }

    // The sheet shows and no settings dialog comes: the panel has answered twice on its bus after
    // the sheet showed, so its start (a dialog it opens by itself included) has run and what it
    // showed has reached the X server.
    void ExpectSheetAlone()
    {
        ASSERT_FALSE(WaitForWindow(m_Daemon, kSheetTitle).empty()) << "no sheet";
        const std::string name = "com.qelvaro.Cpl.Display" + std::to_string(m_Xorg.DisplayNumber());
        for (int i = 0; i < 2; ++i)
        {
            try
            {
                CCplClient panel(*m_pConnection, name);
                EXPECT_EQ(0, panel.SendMessage(0, 0, 0));
            }
            catch (const DBus::Error& e)
            {
                ADD_FAILURE() << e.what();
            }
        }
        EXPECT_EQ("", FindShownWindow(XDisplay(), kSettingsTitle)) << "a settings dialog opened unasked";
    }

    // Whether the user's enhancement hive file still holds a launch target.
    bool TargetStored()
    {
        return Lower(ReadFile(Root() + "/var/lib/Qelvaro/root.0/HKCU-Enhance-root.0")).find("launch") != std::string::npos;
    }

    CChildProcess m_Daemon;
    int m_iLaunches = 0;
};

TEST_F(ControlPanelLaunchTest, TheTraysTouchpadPropertiesOpensTheTouchpadsSettingsAtThePageItNamesAndAPlainStartOpensTheSheet)
{
    // The shipped data has no page of the command's name: the touchpad's settings open by
    // themselves on their first page, Pointer speed.
    ASSERT_TRUE(ChooseFromTray(kTouchPadPropertiesItem)) << ReadFile(Output("daemon"));
    SSettings settings = WaitForSettings("shipped-data.png");
    EXPECT_NE(std::string::npos, settings.title.find("TouchPad")) << settings.title;
    EXPECT_EQ(0, settings.selected);
    EXPECT_EQ(kShippedPages, settings.rows);
    EXPECT_FALSE(TargetStored()) << "taken by the panel";
    ClosePanel();

    // An installation whose data has that page, last in the tree: the dialog opens on it.
    AddPage(kTrayPage);
    ASSERT_TRUE(ChooseFromTray(kTouchPadPropertiesItem));
    settings = WaitForSettings("installed-page.png");
    EXPECT_NE(std::string::npos, settings.title.find("TouchPad")) << settings.title;
    EXPECT_EQ(kShippedPages + 1, settings.rows);
    EXPECT_EQ(kShippedPages, settings.selected);
    ClosePanel();

    // "Mouse Properties..." starts the panel without a target: the sheet alone.
    ASSERT_TRUE(ChooseFromTray(kMousePropertiesItem));
    ExpectSheetAlone();
    ClosePanel();

    // Its menu used, the daemon still ends when asked (the session's end), without a box.
    EXPECT_TRUE(m_Daemon.Stop(kDaemonWaitMs / 2)) << ReadFile(Output("daemon"));
}

TEST_F(ControlPanelLaunchTest, TheDaemonsStartAtAShippedPageOpensItForTheDeviceAndATargetWithoutPageOrDeviceOpensTheSheet)
{
    const int pad = TouchpadHandle();
    ASSERT_GE(pad, 0);
    struct SCase
    {
        const char* what;
        int handle;
        const char* item;
        int selected;  // -1: the sheet alone
    };
    const SCase cases[] = {
        {"the second page", pad, "Tapping", 1},
        {"the first page", pad, "PointerSpeed", 0},
        {"no device", -1, "PointerSpeed", -1},
        {"a device that is not there", pad + 7, "PointerSpeed", -1},
        {"no page", pad, "", -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, LaunchAt(c.handle, c.item)) << ReadFile(LaunchOutput(m_iLaunches));
        if (c.selected < 0)
        {
            ExpectSheetAlone();
        }
        else
        {
            const SSettings settings = WaitForSettings(std::string(c.item) + ".png");
            EXPECT_NE(std::string::npos, settings.title.find("TouchPad")) << settings.title;
            EXPECT_EQ(c.selected, settings.selected);
        }
        EXPECT_FALSE(TargetStored());
        ClosePanel();
        if (HasFatalFailure())
            return;
    }

    // A start at a page while the panel runs brings the running panel to the front, which opens
    // nothing; the target that start left goes with it and does not open a dialog at a later start
    // without one.
    ASSERT_EQ(0, LaunchAt(-1, ""));
    ExpectSheetAlone();
    ASSERT_EQ(0, LaunchAt(pad, "PointerSpeed"));
    EXPECT_TRUE(WaitWhileRunning(m_Daemon, [this] { return !TargetStored(); })) << "left for a later start";
    ExpectSheetAlone();
    ClosePanel();
    ASSERT_EQ(0, LaunchAt(-1, ""));
    ExpectSheetAlone();
    ClosePanel();
}
