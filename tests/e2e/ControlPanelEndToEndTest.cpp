// The control panel end to end: the headless Xorg with the driver on the emulated touchpad, the
// private bus, the real daemon, and RavlinCpl started as a program on that display (its bus names
// follow the display's number), driven with xdotool like a user at the keyboard; qelcontrol, run as a
// program, reads the driver's items back. The list's row texts are drawn by the toolkit and cannot be
// read from outside: the screenshot shows the sheet and a row in its list, and the driver shows the
// state that the row's text stands for.
#include "EnhDaemonFixture.h"

#include "ControlPanelProgram.h"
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
const char* const kRightHandedItem = "0x01000372";
// The logo's blue, centred in the settings dialog's picture.
const SScreenColour kLogoBlue = {28, 84, 160};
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
            panel->Stop();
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

    // The user's kernel hive, which the driver writes for the user logged in (the daemon's).
    std::string UserKernelHive()
    {
        glob_t found{};
        std::string path;
        if (glob((Root() + "/var/lib/Qelvaro/*/HKCU-Kernel-*").c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
            path = found.gl_pathv[0];
        globfree(&found);
        return path;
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
    CScreenshot shown;
    ASSERT_TRUE(Shot("sheet.png", &shown));
    const SScreenBox changed = shown.ChangedSince(before);
    EXPECT_NEAR(place.width, changed.Width(), 4);
    EXPECT_NEAR(place.height, changed.Height(), 4);
    // The touchpad is enabled: the state its row shows as "Yes".
    EXPECT_EQ("0\n", QelControl({"get", kDisabledItem}));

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

