// The control panel RavlinCpl as a program of its own, started as real processes on an Xvfb of the
// test's own, with a private bus and the panel's texts in the test's root: one panel per display
// (the lock file, the raise of the first by a second start), the main window, the clean exit and
// the exit after a kill, and the start-ups that cannot serve.
#include "ChildProcess.h"
#include "DriverHostProgram.h"
#include "Paths.h"
#include "PanelTextRoot.h"
#include "PrivateBus.h"
#include "ScopedDisplay.h"
#include "Screenshot.h"
#include "MachineHives.h"
#include "Xvfb.h"

#include <dbus-c++/dbus.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{
const int kProgramWaitMs = 60000;

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}
}  // namespace

class RavlinCplProgramTest : public PanelTextRootTest
{
protected:
    void SetUp() override
    {
        PanelTextRootTest::SetUp();
        std::string why;
        if (!CXvfb::CanRun(&why) || FindProgram("xdotool").empty())
            GTEST_SKIP() << "no Xvfb or xdotool: " << why;
        Prepare(pszQELVARO_BUS_SOCKET);
        Prepare("/tmp/x");
        ASSERT_TRUE(m_Xvfb.Start(SXvfbOptions(), &why)) << why;
        CScopedDisplay::Set(m_Xvfb.DisplayName().c_str());
        ASSERT_TRUE(m_Bus.Start(&why)) << why;
    }

    void TearDown() override
    {
        m_Bus.Stop();
        m_Xvfb.Stop();
        m_Display.Restore();
        PanelTextRootTest::TearDown();
    }

    std::string Number() const { return std::to_string(m_Xvfb.DisplayNumber()); }
    std::string LockPath() const { return Root() + "/tmp/RavlinCplLock." + Number(); }
    std::string SemaphorePath() const { return "/dev/shm/sem.RavlinCplLock." + Number(); }
    std::string BusName() const { return "com.qelvaro.Cpl.Display" + Number(); }
    std::string Output(const std::string& tag) const { return Root() + "/cpl-" + tag + ".txt"; }

    void Launch(CChildProcess& panel, const std::string& tag)
    {
        SChildOptions options;
        options.arguments = {RAVLINCPL_PROGRAM};
        // No session bus and no accessibility bus: the toolkit would look for them.
        options.environment = {"DISPLAY=" + m_Xvfb.DisplayName(), "NO_AT_BRIDGE=1",
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "HOME=" + Root()};
        options.outputFile = Output(tag);
        std::string error;
        ASSERT_TRUE(panel.Start(options, &error)) << error;
    }

    // The pid the lock file names, 0 without one.
    int32_t LockPid() const
    {
        int32_t pid = 0;
        std::ifstream in(LockPath(), std::ios::binary);
        in.read(reinterpret_cast<char*>(&pid), sizeof pid);
        return in ? pid : 0;
    }

    // The shown window titled "Mouse Properties", empty when there is none.
    static std::string ShownMainWindow()
    {
        std::string output;
        if (RunProgram({FindProgram("xdotool"), "search", "--onlyvisible", "--name", "^Mouse Properties$"}, &output) != 0)
            return std::string();
        std::istringstream lines(output);
        std::string first;
        lines >> first;
        return first;
    }

    // Waits until the panel serves on the bus and shows its main window.
    bool WaitUntilShown(CChildProcess& panel)
    {
        return WaitUntilTrue(
            [&] { return !panel.IsRunning() || (m_Bus.HasOwner(BusName()) && !ShownMainWindow().empty()); },
            std::chrono::milliseconds(kProgramWaitMs)) &&
               panel.IsRunning();
    }

    CScopedDisplay m_Display;
    CXvfb m_Xvfb;
    CPrivateBus m_Bus;
};

TEST_F(RavlinCplProgramTest, OnePanelPerDisplayASecondStartRaisesTheFirstAndACleanExitTidiesUp)
{
    CScreenshot before;
    const bool shots = CScreenshot::CanTake();
    if (shots)
    {
        ASSERT_TRUE(before.Take(m_Xvfb.DisplayName(), Root() + "/before.png"));
    }

    CChildProcess first;
    Launch(first, "first");
    ASSERT_TRUE(WaitUntilShown(first)) << ReadWholeFile(Output("first"));
    EXPECT_EQ(first.Pid(), LockPid()) << "the holder's pid, 4 bytes";
    EXPECT_EQ(4u, std::filesystem::file_size(LockPath()));
    EXPECT_TRUE(Exists(SemaphorePath()));
    const std::string window = ShownMainWindow();

    if (shots)
    {
        // The main window is what appeared on the screen: a box of its own size, centred. It is
        // mapped before it is drawn: shots are taken until two in a row show the same box.
        CScreenshot shown;
        SScreenBox changed;
        SScreenBox previous;
        std::string error;
        EXPECT_TRUE(WaitUntilTrue(
            [&] {
                previous = changed;
                if (!shown.Take(m_Xvfb.DisplayName(), Root() + "/main-window.png", &error))
                    return false;
                changed = shown.ChangedSince(before);
                return !changed.IsEmpty() && changed.left == previous.left && changed.top == previous.top &&
                       changed.right == previous.right && changed.bottom == previous.bottom;
            },
            std::chrono::milliseconds(kProgramWaitMs)))
            << error;
        EXPECT_FALSE(changed.IsEmpty());
        EXPECT_GT(changed.Width(), 100);
        EXPECT_GT(changed.Height(), 50);
        EXPECT_NEAR(shown.Width() / 2, (changed.left + changed.right) / 2, 20);
    }

    // Hidden, then a second start on the same display: it ends without a window, with success, and
    // the first shows its sheet again.
    std::string output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "windowunmap", "--sync", window}, &output)) << output;
    EXPECT_TRUE(ShownMainWindow().empty());
    CChildProcess second;
    Launch(second, "second");
    ASSERT_TRUE(second.WaitForExit(kProgramWaitMs));
    EXPECT_TRUE(WIFEXITED(second.ExitStatus()) && WEXITSTATUS(second.ExitStatus()) == 0)
        << second.ExitStatus() << " " << ReadWholeFile(Output("second"));
    EXPECT_TRUE(WaitUntilTrue([&] { return !ShownMainWindow().empty(); })) << "raised by the second start";
    EXPECT_TRUE(first.IsRunning());
    EXPECT_EQ(first.Pid(), LockPid());

    // Escape is the sheet's Cancel: the program ends and takes its lock file and semaphore along.
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "windowfocus", "--sync", window}, &output)) << output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "key", "Escape"}, &output)) << output;
    ASSERT_TRUE(first.WaitForExit(kProgramWaitMs)) << ReadWholeFile(Output("first"));
    EXPECT_TRUE(WIFEXITED(first.ExitStatus()) && WEXITSTATUS(first.ExitStatus()) == 0)
        << first.ExitStatus() << "\n" << ReadWholeFile(Output("first"));
    EXPECT_FALSE(Exists(LockPath()));
    EXPECT_FALSE(Exists(SemaphorePath()));
    EXPECT_FALSE(m_Bus.HasOwner(BusName()));
}

TEST_F(RavlinCplProgramTest, AfterAKillTheNextStartStillWins)
{
    CChildProcess killed;
    Launch(killed, "killed");
    ASSERT_TRUE(WaitUntilShown(killed)) << ReadWholeFile(Output("killed"));
    kill(killed.Pid(), SIGKILL);
    ASSERT_TRUE(killed.WaitForExit(kProgramWaitMs));
    EXPECT_TRUE(Exists(LockPath())) << "a killed panel leaves its file";

    CChildProcess next;
    Launch(next, "next");
    ASSERT_TRUE(WaitUntilShown(next)) << ReadWholeFile(Output("next"));
    EXPECT_EQ(next.Pid(), LockPid());
    EXPECT_TRUE(next.Stop());
    unlink(SemaphorePath().c_str());
}

TEST_F(RavlinCplProgramTest, StartUpsThatCannotServeEndWithoutAWindowAndLeaveNoLock)
{
    struct SCase
    {
        const char* name;
        std::function<void()> prepare;
        const char* logged;  // a text of the log line; none: ends quietly
    };
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    std::unique_ptr<DBus::Connection> owner;
    const SCase cases[] = {
        {"no-bus", [&] { m_Bus.Stop(); }, "qelvaro_bus_socket"},
        {"name-taken",
         [&] {
             owner.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
             owner->register_bus();
             owner->request_name(BusName().c_str());
             ASSERT_TRUE(m_Bus.HasOwner(BusName()));
         },
         "belongs to another connection"},
        {"lock-unopenable", [&] { std::filesystem::create_directories(LockPath()); }, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        c.prepare();
        CChildProcess panel;
        Launch(panel, c.name);
        ASSERT_TRUE(panel.WaitForExit(kProgramWaitMs));
        EXPECT_NE(0, panel.ExitStatus());
        const std::string output = ReadWholeFile(Output(c.name));
        if (c.logged)
        {
            EXPECT_NE(std::string::npos, output.find(c.logged)) << output;
            EXPECT_FALSE(Exists(LockPath())) << "the lock is released";
            EXPECT_FALSE(Exists(SemaphorePath()));
        }
        else
        {
            EXPECT_EQ(std::string::npos, output.find("Error")) << output;
            std::filesystem::remove(LockPath());
        }
        EXPECT_TRUE(ShownMainWindow().empty());
        if (owner)
        {
            owner->disconnect();
            owner.reset();
        }
    }
    DBus::default_dispatcher = nullptr;
}

TEST_F(RavlinCplProgramTest, WithTheDriverServingTheDisplayThePanelRunsAndEndsCleanly)
{
    // The driver core hosted for this display, with a touchpad whose packets reach the panel's model.
    CDriverHostProgram driver;
    std::string error;
    ASSERT_TRUE(driver.Start(&error, 1, {}, m_Xvfb.DisplayNumber())) << error;
    CChildProcess panel;
    Launch(panel, "driver");
    ASSERT_TRUE(WaitUntilShown(panel)) << ReadWholeFile(Output("driver"));
    EXPECT_TRUE(driver.SendPackets(20, 1, 1000));
    EXPECT_TRUE(panel.IsRunning());

    // Cancel ends the program: the model's device feeds stop before the driver connection goes.
    std::string output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "windowfocus", "--sync", ShownMainWindow()}, &output)) << output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "key", "Escape"}, &output)) << output;
    ASSERT_TRUE(panel.WaitForExit(kProgramWaitMs)) << ReadWholeFile(Output("driver"));
    EXPECT_TRUE(WIFEXITED(panel.ExitStatus()) && WEXITSTATUS(panel.ExitStatus()) == 0)
        << panel.ExitStatus() << "\n" << ReadWholeFile(Output("driver"));
    EXPECT_FALSE(Exists(LockPath()));
}

// Start mode 1, set by the machine's "StartMode" under the panel's key: the first touchpad's settings
// dialog opens alone, without the sheet, and its Cancel ends the program; with no touchpad no
// window opens and the program ends at once. Both end with success.
TEST_F(RavlinCplProgramTest, StartModeOneOpensTheTouchpadsDialogAloneAndWithoutATouchpadNoWindow)
{
    // The shipped machine data (the dialog's descriptions) with the start mode.
    std::string error;
    ASSERT_TRUE(GenerateMachineHives(&error)) << error;
    std::ofstream(Root() + "/opt/Qelvaro/HKLM_User", std::ios::app)
        << "HKLM,Software\\Qelvaro\\RavlinCpl,StartMode,0x00010001,1\n";
    const auto shown = [](const std::string& title) {
        std::string output;
        RunProgram({FindProgram("xdotool"), "search", "--onlyvisible", "--name", title}, &output);
        std::istringstream lines(output);
        std::string first;
        lines >> first;
        return first;
    };

    {
        CDriverHostProgram driver;
        ASSERT_TRUE(driver.Start(&error, 1, {}, m_Xvfb.DisplayNumber())) << error;
        CChildProcess panel;
        Launch(panel, "touchpad");
        std::string dialog;
        ASSERT_TRUE(WaitUntilTrue([&] { return !panel.IsRunning() || !(dialog = shown("^Properties for ")).empty(); },
                                  std::chrono::milliseconds(kProgramWaitMs)))
            << ReadWholeFile(Output("touchpad"));
        ASSERT_FALSE(dialog.empty()) << ReadWholeFile(Output("touchpad"));
        EXPECT_TRUE(ShownMainWindow().empty()) << "no sheet";
        std::string output;
        ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "windowfocus", "--sync", dialog}, &output)) << output;
        ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "key", "Escape"}, &output)) << output;
        ASSERT_TRUE(panel.WaitForExit(kProgramWaitMs)) << ReadWholeFile(Output("touchpad"));
        EXPECT_TRUE(WIFEXITED(panel.ExitStatus()) && WEXITSTATUS(panel.ExitStatus()) == 0) << panel.ExitStatus();
        EXPECT_FALSE(Exists(LockPath()));
    }

    // No driver, so no touchpad.
    CChildProcess panel;
    Launch(panel, "none");
    ASSERT_TRUE(panel.WaitForExit(kProgramWaitMs)) << ReadWholeFile(Output("none"));
    EXPECT_TRUE(WIFEXITED(panel.ExitStatus()) && WEXITSTATUS(panel.ExitStatus()) == 0)
        << panel.ExitStatus() << " " << ReadWholeFile(Output("none"));
    EXPECT_TRUE(shown("^Properties for ").empty());
    EXPECT_TRUE(ShownMainWindow().empty());
    EXPECT_FALSE(Exists(LockPath()));
}
