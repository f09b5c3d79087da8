// The daemon RavlinEnh as a program of its own: started in the headless Xorg with the module on the
// emulated touchpad, on the private bus, in a temporary root with the machine data and its pictures
// and texts. Its start-up, its one instance per display, "-d", the diagnostics option, the ways it
// ends, the start-ups that fail, and the touchpad's zone-held items through the client library.
#include "EnhDaemonFixture.h"

#include <pwd.h>

namespace
{
// Answers the program's box of the title with Escape until the program ends; true once a key went
// to the box. The box may go (and another come) between a search and the focus, and a key that
// comes before the box takes keys is lost: each round looks for the box again, bounded.
bool AnswerBoxUntilExit(CChildProcess& program, const std::string& display, const std::string& title,
                        std::string* answer)
{
    bool answered = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
    while (program.IsRunning() && Clock::now() < deadline)
    {
        if (RunProgram({"env", "DISPLAY=" + display, "timeout", "10", "xdotool", "search",
                        "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync", "key", "Escape"},
                       answer) == 0)
            answered = true;
        program.WaitForExit(answered ? 1000 : 100);
    }
    return answered;
}
}  // namespace

TEST_F(EnhDaemonTest, StartsOnceServesAndEachEndingSignalLogsOutAndRemovesItsLock)
{
    StartMonitor();
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(nullptr, user);
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};
    for (size_t round = 0; round < sizeof signals / sizeof signals[0]; ++round)
    {
        const int signal = signals[round];
        SCOPED_TRACE(strsignal(signal));
        if (round == 0)
        {
            // A lock file that a daemon left behind when it died is taken over.
            std::filesystem::create_directories(Root() + "/tmp");
            std::ofstream(LockPath(), std::ios::binary) << std::string("\x01\x00\x40\x00", 4);
            chmod(LockPath().c_str(), 0600);
        }
        CChildProcess daemon;
        Launch(daemon, "signal" + std::to_string(signal));
        ASSERT_TRUE(WaitUntilStarted(daemon)) << ReadFile(Output("signal" + std::to_string(signal))) << Log();
        EXPECT_EQ(daemon.Pid(), LockPid());
        EXPECT_NE(0u, FindWindow());
        ASSERT_TRUE(WaitForMonitor("member=Login", round + 1)) << Monitored();

        if (round == 0)
        {
            // The driver was logged in with this user's name and made the user's folder.
            const std::string monitored = Monitored();
            EXPECT_NE(std::string::npos, monitored.find("string \"" + std::string(user->pw_name) + "\"")) << monitored;
            EXPECT_TRUE(std::filesystem::is_directory(Root() + "/var/lib/Qelvaro"));
            // The frame that is never shown.
            const auto deadline = Clock::now() + std::chrono::milliseconds(kEventWaitMs);
            while (DaemonFrameState() < 0 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(0, DaemonFrameState());

            // A second daemon on the display ends at the lock, after the report it was asked for:
            // with a path there, else under the default name in the home folder, told in a box
            // that is closed here.
            const std::string typed = Root() + "/tmp/Report.log";
            struct
            {
                std::vector<std::string> arguments;
                bool box;
                std::string report;
            } seconds[] = {
                {{}, false, ""},
                {{"/L"}, true, ""},
                {{"/Ls[" + typed + "]"}, false, typed},
            };
            for (size_t second = 0; second < 3; ++second)
            {
                const std::string tag = "second" + std::to_string(second);
                SCOPED_TRACE(tag);
                CChildProcess other;
                Launch(other, tag, seconds[second].arguments);
                if (seconds[second].box)
                {
                    std::string answer;
                    EXPECT_TRUE(AnswerBoxUntilExit(other, XDisplay(), "Diagnostics", &answer)) << answer;
                }
                EXPECT_TRUE(other.WaitForExit(kDaemonWaitMs));
                const std::string output = ReadFile(Output(tag));
                EXPECT_NE(0, other.IsRunning() ? -1000 : ExitCode(other.ExitStatus()));
                EXPECT_NE(std::string::npos, output.find("runs on this display already")) << output;

                std::vector<std::string> reports;
                for (const auto& entry : std::filesystem::directory_iterator(Home()))
                    if (entry.path().filename().string().rfind("QelDiag", 0) == 0)
                        reports.push_back(entry.path().string());
                if (Exists(typed))
                    reports.push_back(typed);
                if (!seconds[second].box && seconds[second].report.empty())
                {
                    EXPECT_TRUE(reports.empty());
                    continue;
                }
                ASSERT_EQ(1u, reports.size());
                if (!seconds[second].report.empty())
                {
                    EXPECT_EQ(seconds[second].report, reports[0]);
                }
                // Made with the driver: its section and the touchpad.
                const std::string report = ReadFile(reports[0]);
                EXPECT_NE(std::string::npos, report.find("\nDriver Info\n")) << report;
                EXPECT_NE(std::string::npos, report.find("\nDevice 0\n")) << report;
                std::filesystem::remove(reports[0]);
            }
            // A daemon for another host's display of the same number has a lock of its own but not
            // the bus name: it says so and ends, leaving its lock file behind neither.
            {
                const std::string otherHost = "unix:" + std::to_string(m_Xorg.DisplayNumber());
                CChildProcess other;
                Launch(other, "otherhost", {}, otherHost);
                EXPECT_TRUE(other.WaitForExit(kDaemonWaitMs));
                EXPECT_NE(0, ExitCode(other.ExitStatus()));
                EXPECT_NE(std::string::npos, ReadFile(Output("otherhost")).find("belongs to another connection"))
                    << ReadFile(Output("otherhost"));
                EXPECT_FALSE(Exists(Root() + "/tmp/RavlinEnhLock." + otherHost));
            }
            EXPECT_TRUE(daemon.IsRunning());
            EXPECT_EQ(daemon.Pid(), LockPid());
            EXPECT_EQ(1, Send(kNothingMessage));
        }

        ASSERT_EQ(0, kill(daemon.Pid(), signal));
        ASSERT_TRUE(daemon.WaitForExit(kDaemonWaitMs));
        EXPECT_EQ(0, ExitCode(daemon.ExitStatus())) << ReadFile(Output("signal" + std::to_string(signal)));
        EXPECT_TRUE(WaitForMonitor("member=Logout", round + 1)) << Monitored();
        if (round == 0)
        {
            // After the log-out the devices go, each closing its connection to the driver.
            const std::string monitored = Monitored();
            const size_t logout = monitored.rfind("member=Logout");
            EXPECT_NE(std::string::npos, monitored.find("member=CloseConnection", logout)) << monitored;
        }
        EXPECT_FALSE(Exists(LockPath()));
        EXPECT_EQ(0u, FindWindow());
    }
}

TEST_F(EnhDaemonTest, MessageTwoFromTheUserEndsTheDaemonWithCallsInFlight)
{
    StartMonitor();
    CChildProcess daemon;
    Launch(daemon, "message2");
    ASSERT_TRUE(WaitUntilStarted(daemon)) << ReadFile(Output("message2"));

    // Calls keep coming from another connection while the daemon ends; each is answered (0 once
    // it stops) or fails once the daemon has left the bus, and none hangs.
    std::atomic<bool> stop(false);
    std::atomic<int> calls(0);
    std::thread caller([&] {
        DBus::Connection connection(m_Bus.Address().c_str(), true);
        connection.register_bus();
        CEnhClient client(connection, EnhBusName());
        while (!stop)
        {
            try
            {
                client.SendMessage(kNothingMessage, 0, 0);
            }
            catch (const DBus::Error&)
            {
            }
            ++calls;
        }
        connection.disconnect();
    });
    bool ok = false;
    Send(kDestroyMessage, 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(daemon.WaitForExit(kDaemonWaitMs));
    stop = true;
    caller.join();
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(0, ExitCode(daemon.ExitStatus())) << ReadFile(Output("message2"));
    EXPECT_TRUE(WaitForMonitor("member=Logout")) << Monitored();
    EXPECT_FALSE(Exists(LockPath()));
}

TEST_F(EnhDaemonTest, DashDStopsOnlyTheDaemonOfThisUserOnTheDisplay)
{
    // No daemon: the process ends at once and leaves no lock file.
    std::string output;
    EXPECT_NE(0, RunToEnd("alone", {"-d"}, &output)) << output;
    EXPECT_NE(std::string::npos, output.find("no daemon to stop")) << output;
    EXPECT_FALSE(Exists(LockPath()));

    // A running daemon gets SIGTERM, logs out and ends; the arguments around "-d" do nothing.
    StartMonitor();
    CChildProcess daemon;
    Launch(daemon, "stopped");
    ASSERT_TRUE(WaitUntilStarted(daemon)) << ReadFile(Output("stopped"));
    StageProcess(daemon.Pid());
    CChildProcess stopper;
    Launch(stopper, "stopper", {"a", "-d", "b"});
    EXPECT_TRUE(daemon.WaitForExit(kDaemonWaitMs));
    EXPECT_EQ(0, ExitCode(daemon.ExitStatus()));
    EXPECT_TRUE(stopper.WaitForExit(kDaemonWaitMs));
    EXPECT_TRUE(WaitForMonitor("member=Logout")) << Monitored();
    EXPECT_FALSE(Exists(LockPath()));
    EXPECT_EQ(std::string::npos, ReadFile(Output("stopper")).find("diagnostics report"));

    // A daemon that ignores SIGTERM: three of them, then SIGKILL.
    {
        CChildProcess standIn;
        SChildOptions options;
        options.arguments = {RAVLINENH_STANDIN};
        options.outputFile = Root() + "/standin.txt";
        ASSERT_TRUE(standIn.Start(options));
        const auto ready = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (ReadFile(options.outputFile).find("ready") == std::string::npos && Clock::now() < ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        StageProcess(standIn.Pid());
        const int lock = HoldLockFor(standIn.Pid());
        CChildProcess killer;
        Launch(killer, "killer", {"-d"});
        // Reaped as soon as it dies, so that "-d" finds it gone.
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (standIn.IsRunning() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(standIn.IsRunning());
        EXPECT_TRUE(WIFSIGNALED(standIn.ExitStatus()) && WTERMSIG(standIn.ExitStatus()) == SIGKILL);
        EXPECT_EQ("ready\nSIGTERM\nSIGTERM\nSIGTERM\n", ReadFile(options.outputFile));
        EXPECT_TRUE(killer.WaitForExit(kDaemonWaitMs));
        close(lock);
    }

    // A lock file that names a process of another program: left alone.
    {
        CChildProcess sleeper;
        SChildOptions options;
        options.arguments = {"sleep", "600"};
        ASSERT_TRUE(sleeper.Start(options));
        StageProcess(sleeper.Pid());
        const int lock = HoldLockFor(sleeper.Pid());
        EXPECT_NE(0, RunToEnd("sleeper", {"-d"}, &output));
        EXPECT_NE(std::string::npos, output.find("left alone")) << output;
        EXPECT_TRUE(sleeper.IsRunning());
        close(lock);
    }
}

TEST_F(EnhDaemonTest, StartUpsWithoutCatalogueBusOrDriver)
{
    // An empty plug-in catalogue: the engine does not start and the daemon ends.
    {
        EditMachineHive("RavlinPlugIns");
        std::string output;
        EXPECT_NE(0, RunToEnd("nocatalogue", {}, &output));
        EXPECT_NE(std::string::npos, output.find("the engine could not start")) << output;
        EXPECT_FALSE(Exists(LockPath()));
    }
    // A lock file of another user is neither taken nor removed.
    {
        std::filesystem::create_directories(Root() + "/tmp");
        std::ofstream(LockPath()) << "";
        ASSERT_EQ(0, chown(LockPath().c_str(), kNobodyAccount, kNobodyAccount));
        std::string output;
        EXPECT_NE(0, RunToEnd("foreign", {}, &output));
        EXPECT_NE(std::string::npos, output.find("cannot be taken")) << output;
        EXPECT_TRUE(Exists(LockPath()));
        unlink(LockPath().c_str());
    }
    // No bus: the library's text and failure.
    {
        m_pConnection->disconnect();
        m_pConnection.reset();
        m_Bus.Stop();
        std::string output;
        EXPECT_NE(0, RunToEnd("nobus", {}, &output));
        EXPECT_NE(std::string::npos, output.find(m_Bus.SocketPath())) << output;
        EXPECT_FALSE(Exists(LockPath()));
    }
    // A bus without the driver (it does not reconnect to a new bus daemon): the daemon runs, its
    // engine not started. Without the warning box of a first start.
    ASSERT_TRUE(m_Bus.Start());
    m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
    m_pConnection->register_bus();
    EditMachineHive("", "HKLM,Software\\Qelvaro\\RavlinEnh,ShowDriverWarning,0x00010001,1",
                    "HKLM,Software\\Qelvaro\\RavlinEnh,ShowDriverWarning,0x00010001,0");
    {
        CChildProcess daemon;
        Launch(daemon, "nodriver");
        ASSERT_TRUE(WaitUntilServing(daemon)) << ReadFile(Output("nodriver"));
        bool ok = false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        int32_t answer = -1;
        while (Clock::now() < deadline && !ok)
            answer = Send(kGetItemMessage, 0, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(0, answer);
        EXPECT_EQ(0, Send(kNothingMessage));
        EXPECT_TRUE(daemon.IsRunning());
        // The bus goes away: the daemon says so and ends with failure, leaving no lock file.
        m_pConnection->disconnect();
        m_pConnection.reset();
        m_Bus.Stop();
        EXPECT_TRUE(daemon.WaitForExit(kDaemonWaitMs));
        EXPECT_EQ(1, ExitCode(daemon.ExitStatus()));
        EXPECT_NE(std::string::npos, ReadFile(Output("nodriver")).find("was lost")) << ReadFile(Output("nodriver"));
        EXPECT_FALSE(Exists(LockPath()));
    }
}

TEST_F(EnhDaemonTest, TheTouchpadsZoneItemsTravelThroughTheDaemonsServerToItsDeviceList)
{
    CChildProcess daemon;
    Launch(daemon, "items");
    ASSERT_TRUE(WaitUntilStarted(daemon)) << ReadFile(Output("items"));
    CDBusEnhClient::s_pInstance = new CDBusEnhClient(*m_pConnection, EnhBusName().c_str());
    // The emulated touchpad's vertical scrolling zone keeps its built-in scale of 128.
    constexpr uint32_t kScale = 0x20000;
    constexpr uint32_t kHorizontalFlags = 0x30000;
    int handle = -1;
    for (int candidate = 0; candidate < 8 && handle < 0; ++candidate)
        if (CDBusEnhClient::GetItem(candidate, kScale) == 128)
            handle = candidate;
    ASSERT_GE(handle, 0) << ReadFile(Output("items"));
    EXPECT_EQ(128, CDBusEnhClient::GetItemDefault(handle, kScale));
    EXPECT_EQ(1, CDBusEnhClient::SetItem(handle, kScale, 200));
    EXPECT_EQ(200, CDBusEnhClient::GetItem(handle, kScale));
    EXPECT_EQ(128, CDBusEnhClient::GetItemDefault(handle, kScale));
    // The low word 0xFFFF arrives as -1: every flag bit, not 65535.
    EXPECT_EQ(0x15, CDBusEnhClient::GetItem(handle, kHorizontalFlags));
    EXPECT_EQ(1, CDBusEnhClient::SetItem(handle, kHorizontalFlags, -1));
    EXPECT_EQ(-1, CDBusEnhClient::GetItem(handle, kHorizontalFlags));
    // A handle no device has, and an identifier outside the table.
    EXPECT_EQ(-1, CDBusEnhClient::GetItem(handle + 50, kScale));
    EXPECT_EQ(0, CDBusEnhClient::SetItem(handle + 50, kScale, 1));
    EXPECT_EQ(-1, CDBusEnhClient::GetItemDefault(handle, 0x5E0000));
    CDBusEnhClient::Unload();
    EXPECT_TRUE(daemon.Stop());
}
