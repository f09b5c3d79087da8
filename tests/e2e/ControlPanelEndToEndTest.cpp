// The control panel end to end: the headless Xorg with the driver on the emulated touchpad, the
// private bus, the real daemon, and RavlinCpl started as a program on that display (its bus names
// follow the display's number), driven with xdotool like a user at the keyboard; qelcontrol, run as a
// program, reads the driver's items back. Texts drawn by the toolkit cannot be read from outside:
// window titles come from the X server (the settings dialog's holds the touchpad's name), the
// screenshots show the sheet, the one selected row of its list and the ink of its state column
// changing when the device goes off, and the driver shows the state that the row's text stands for.
#include "EnhDaemonFixture.h"

#include "ControlPanelProgram.h"
#include "Paths.h"
#include "Screenshot.h"

#include <glob.h>

namespace
{
const char* const kSheetTitle = "^Mouse Properties$";
// The settings dialog's title starts with text 1304.
const char* const kSettingsTitle = "^Properties for ";
// The question before the only active device goes off, captioned with text 1202.
const char* const kWarningTitle = "^Warning$";
const char* const kDisabledItem = "0x10000171";
// The touchpad's gesture word, bit 0 tap to click, which the Tapping page's "&Tap to click" sets; the
// driver keeps it in the user's kernel hive as "GESTURES".
const char* const kGesturesItem = "0x1000014D";
const char* const kGesturesValue = "\\TOUCHPADPS2,GESTURES,0x00010001,";
// Where the shipped descriptions place the settings dialog's tree (in the ordinary style) and the
// pages' touchpad pictures, in the dialog.
const SScreenBox kTreeItems = {55, 26, 24 + 173, 26 + 342};
const SScreenBox kPicture = {305, 30, 305 + 206, 30 + 166};
// The toolkit theme's colour of a selected list row, in the list that has the focus.
const SScreenColour kSelectedRow = {53, 132, 228};
const int kTabsHeight = 60;
// The width of the list's first column, the state, at its least.
const int kStateColumnWidth = 50;

SScreenBox Inside(const SWindowPlace& window, const SScreenBox& box)
{
    return SScreenBox{window.x + box.left, window.y + box.top, window.x + box.right, window.y + box.bottom};
}
}  // namespace

class ControlPanelEndToEndTest : public EnhDaemonTest
{
protected:
    void SetUp() override
    {
        EnhDaemonTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string why;
        if (FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
            GTEST_SKIP() << "xdotool or ImageMagick missing " << why;
        ASSERT_TRUE(StageControlPanelFiles(&why)) << why;
        Launch(m_Daemon, "daemon");
        ASSERT_TRUE(WaitUntilStarted(m_Daemon)) << ReadFile(Output("daemon"));
    }

    void TearDown() override
    {
        for (CChildProcess* panel : {&m_Second, &m_Panel})
            CloseControlPanel(*panel, XDisplay(), kDaemonWaitMs);
        m_Daemon.Stop();
        EnhDaemonTest::TearDown();
    }

    std::string CplBusName() const { return "com.qelvaro.Cpl.Display" + std::to_string(m_Xorg.DisplayNumber()); }
    std::string PanelOutput(const std::string& tag) const { return Root() + "/cpl-" + tag + ".txt"; }

    void StartPanel(CChildProcess& panel, const std::string& tag)
    {
        std::string error;
        ASSERT_TRUE(StartControlPanel(panel, XDisplay(), Home(), PanelOutput(tag), &error)) << error;
    }

    // The window with the title once it shows, while the panel runs; empty when it did not come.
    std::string WaitForWindow(CChildProcess& panel, const std::string& title)
    {
        std::string window;
        WaitWhileRunning(panel, [&] { return !(window = FindShownWindow(XDisplay(), title)).empty(); });
        return window;
    }
    bool WaitUntilGone(CChildProcess& panel, const std::string& title)
    {
        return WaitWhileRunning(panel, [&] { return FindShownWindow(XDisplay(), title).empty(); });
    }

    // Keys to a window, as the user types them with that window in front.
    void Keys(const std::string& window, const std::vector<std::string>& keys)
    {
        std::string output;
        ASSERT_EQ(0, RunXdotool(XDisplay(), {"windowfocus", "--sync", window}, &output)) << output;
        for (const std::string& key : keys)
            ASSERT_EQ(0, RunXdotool(XDisplay(), {"key", "--clearmodifiers", key}, &output)) << key << ": " << output;
    }

    // qelcontrol as a program on the test's display: what it printed.
    std::string QelControl(const std::vector<std::string>& words)
    {
        std::vector<std::string> arguments = {"/usr/bin/env", "DISPLAY=" + XDisplay(), "HOME=" + Home(),
                                              QELVARO_QELCONTROL_PROGRAM};
        arguments.insert(arguments.end(), words.begin(), words.end());
        std::string output;
        EXPECT_EQ(0, RunProgram(arguments, &output)) << output;
        return output;
    }

    // The gesture word as the user's kernel hive holds it, -1 when the hive has none.
    long HiveGestures(const std::string& hive)
    {
        const std::string text = ReadFile(hive);
        const size_t at = text.find(kGesturesValue);
        return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + std::strlen(kGesturesValue), nullptr, 16);
    }

    // The user's kernel hive, which the driver writes for the user logged in (the daemon's).
    std::string UserKernelHive()
    {
        glob_t found{};
        std::string path;
        if (glob((QelvaroPath(pszLINUX_FILE_USER_DIR) + "/*/HKCU-Kernel-*").c_str(), 0, nullptr, &found) == 0 &&
            found.gl_pathc > 0)
            path = found.gl_pathv[0];
        globfree(&found);
        return path;
    }

    // The selected row of the sheet's device list, inside its focus frame; empty when none shows.
    static SScreenBox SelectedRow(const CScreenshot& shot, const SWindowPlace& sheet)
    {
        // Below the tabs, whose selected one is underlined in the same colour.
        SScreenBox row = shot.BoxOf(kSelectedRow, Inside(sheet, {0, kTabsHeight, sheet.width, sheet.height}));
        if (row.Height() > 8)
            row = SScreenBox{row.left + 4, row.top + 4, row.right - 4, row.bottom - 4};
        return row;
    }
    // The ink of the state text in the row.
    static int StateInk(const CScreenshot& shot, const SScreenBox& row)
    {
        return shot.CountOtherThan(kSelectedRow, SScreenBox{row.left, row.top, row.left + kStateColumnWidth, row.bottom});
    }

    bool Shot(const std::string& name, CScreenshot* shot)
    {
        std::string error;
        if (!shot->Take(XDisplay(), Root() + "/" + name, &error))
            return ADD_FAILURE() << error, false;
        return true;
    }

    CChildProcess m_Daemon;
    CChildProcess m_Panel;
    CChildProcess m_Second;
};

TEST_F(ControlPanelEndToEndTest, TheSheetShowsTheTouchpadItsSettingsReachTheDriverDisableSwitchesItOffAndASecondStartRaisesIt)
{
    CScreenshot before;
    ASSERT_TRUE(Shot("before.png", &before));
    StartPanel(m_Panel, "first");
    const std::string sheet = WaitForWindow(m_Panel, kSheetTitle);
    ASSERT_FALSE(sheet.empty()) << ReadFile(PanelOutput("first"));
    EXPECT_TRUE(m_Bus.HasOwner(CplBusName()));
    EXPECT_EQ("Mouse Properties", WindowTitle(XDisplay(), sheet));

    // The sheet on the screen: a box of its own size.
    SWindowPlace place;
    ASSERT_TRUE(WindowPlace(XDisplay(), sheet, &place));
    // One device in the list, selected, its row one line of text: the touchpad, enabled, the state
    // its row shows as "Yes".
    CScreenshot shown;
    SScreenBox changed;
    SScreenBox row;
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        if (!Shot("sheet.png", &shown))
            return false;
        changed = shown.ChangedSince(before);
        row = SelectedRow(shown, place);
        return std::abs(place.width - changed.Width()) <= 4 && std::abs(place.height - changed.Height()) <= 4 &&
               !row.IsEmpty();
    })) << place.width << "x" << place.height << " drawn as " << changed.Width() << "x" << changed.Height();
    ASSERT_FALSE(row.IsEmpty());
    EXPECT_LT(row.Height(), 30);
    EXPECT_EQ(1, shown.CountRowBands(kSelectedRow, row));
    const int enabledInk = StateInk(shown, row);
    EXPECT_GT(enabledInk, 0);
    EXPECT_EQ("0\n", QelControl({"get", kDisabledItem}));
    // Neither program has loaded a GL driver: the daemon, first on the display, probed none (its
    // toolkit would have left its GL choice on the display for the panel's to take), and the panel,
    // its sheet drawn, none either.
    EXPECT_EQ("", MappedGlDrivers(m_Daemon.Pid()));
    EXPECT_EQ("", MappedGlDrivers(m_Panel.Pid()));

    // Settings (Alt+S) opens the touchpad's dialog, titled with its name, on the shipped descriptions:
    // a line per page in the tree, and the touchpad's picture on the origination zone's page.
    Keys(sheet, {"alt+s"});
    const std::string dialog = WaitForWindow(m_Panel, kSettingsTitle);
    ASSERT_FALSE(dialog.empty()) << ReadFile(PanelOutput("first"));
    EXPECT_NE(std::string::npos, WindowTitle(XDisplay(), dialog).find("TouchPad")) << WindowTitle(XDisplay(), dialog);
    SWindowPlace inDialog;
    ASSERT_TRUE(WindowPlace(XDisplay(), dialog, &inDialog));
    CScreenshot pages;
    const SScreenBox tree = Inside(inDialog, kTreeItems);
    // Tapping, Pointer speed, Corner taps, Buttons, Tap corners, Origination zone.
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        return Shot("settings.png", &pages) && pages.CountRowBands(pages.MostCommonColour(tree), tree) >= 6;
    })) << pages.CountRowBands(pages.MostCommonColour(tree), tree) << " pages";
    Keys(dialog, {"Home", "Down", "Down", "Down", "Down", "Down"});
    const SScreenBox picture = Inside(inDialog, kPicture);
    CScreenshot last;
    const SScreenColour background = pages.MostCommonColour(Inside(inDialog, {0, 0, inDialog.width, inDialog.height}));
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        return Shot("settings-picture.png", &last) && last.CountOtherThan(background, picture) > 206 * 166 / 2;
    })) << "the picture of the sixth page";

    // Back on the first page, Alt+T flips tap to click: the driver has it at once.
    const std::string tapBefore = QelControl({"get", kGesturesItem});
    ASSERT_TRUE(tapBefore == "0\n" || tapBefore == "1\n") << tapBefore;
    const std::string tapAfter = tapBefore == "0\n" ? "1\n" : "0\n";
    Keys(dialog, {"Home", "alt+t"});
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] { return QelControl({"get", kGesturesItem}) == tapAfter; }));
    // qelcontrol saved the driver's state as it ended: OK saves it again, into a hive made anew.
    const std::string hive = UserKernelHive();
    ASSERT_FALSE(hive.empty()) << "the daemon's user has a kernel hive";
    ASSERT_EQ(0, unlink(hive.c_str()));
    Keys(dialog, {"alt+o"});
    EXPECT_TRUE(WaitUntilGone(m_Panel, kSettingsTitle));
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] { return HiveGestures(hive) >= 0; })) << hive;
    EXPECT_EQ(tapAfter == "1\n", (HiveGestures(hive) & 1) == 1) << ReadFile(hive);

    // Disable (Alt+D) on the only device asks first; OK switches the touchpad off.
    Keys(sheet, {"alt+d"});
    const std::string question = WaitForWindow(m_Panel, kWarningTitle);
    ASSERT_FALSE(question.empty()) << ReadFile(PanelOutput("first"));
    EXPECT_EQ("0\n", QelControl({"get", kDisabledItem})) << "not before the answer";
    Keys(question, {"Return"});
    EXPECT_TRUE(WaitUntilGone(m_Panel, kWarningTitle));
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] { return QelControl({"get", kDisabledItem}) == "1\n"; }));
    // The row's state text changed ("No").
    CScreenshot disabled;
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        if (!Shot("disabled.png", &disabled))
            return false;
        const SScreenBox now = SelectedRow(disabled, place);
        return !now.IsEmpty() && StateInk(disabled, now) > 0 && StateInk(disabled, now) != enabledInk;
    })) << "the state text of the row";

    // A second start on the display ends without a window, and the first comes to the front again.
    std::string output;
    ASSERT_EQ(0, RunXdotool(XDisplay(), {"windowunmap", "--sync", sheet}, &output)) << output;
    EXPECT_TRUE(FindShownWindow(XDisplay(), kSheetTitle).empty());
    StartPanel(m_Second, "second");
    ASSERT_TRUE(m_Second.WaitForExit(kDaemonWaitMs));
    EXPECT_NE(0, m_Second.ExitStatus());
    EXPECT_EQ(sheet, WaitForWindow(m_Panel, kSheetTitle)) << "raised by the second start";

    // Escape is the sheet's Cancel: the program ends.
    Keys(sheet, {"Escape"});
    ASSERT_TRUE(m_Panel.WaitForExit(kDaemonWaitMs)) << ReadFile(PanelOutput("first"));
    EXPECT_EQ(0, ExitCode(m_Panel.ExitStatus())) << ReadFile(PanelOutput("first"));
}

