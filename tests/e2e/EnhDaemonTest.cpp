// The daemon RavlinEnh as a program of its own: started in the headless Xorg with the module on the
// emulated touchpad, on the private bus, in a temporary root with the machine data and its pictures
// and texts. Its start-up, its one instance per display, "-d", the diagnostics option, the ways it
// ends, the start-ups that fail, and the touchpad's zone-held items through the client library.
#include "XorgModuleFixture.h"

#include "ChildProcess.h"
#include "DBusEnhClient.h"
#include "EnhProxy.h"
#include "MachineHives.h"

#include <X11/Xutil.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>

namespace
{
const uint32_t kNothingMessage = 0x800B;  // answers 1 once the engine has started
const uint32_t kGetItemMessage = 0x8006;
const uint32_t kDestroyMessage = 2;
const int kDaemonWaitMs = 60000;
// A process entry of the test's /proc that names no real process: the window manager twm, which
// the daemon's detection takes for its default adapter at the first try.
const char* const kWindowManagerEntry = "4194305";

class CEnhClient : public com::qelvaro::Enh::API_proxy, public DBus::IntrospectableProxy, public DBus::ObjectProxy
{
public:
    CEnhClient(DBus::Connection& connection, const std::string& name)
        : DBus::ObjectProxy(connection, "/com/qelvaro/Enh/API", name.c_str())
    {
    }
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }
}  // namespace

class EnhDaemonTest : public XorgModuleTest
{
protected:
    void SetUp() override
    {
        XorgModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        const std::string resources = Root() + "/opt/Qelvaro/Ravlin/Enh";
        std::filesystem::create_directories(resources);
        // The daemon's texts and pictures: without its tooltip text the daemon has no tray and does
        // not start.
        std::filesystem::copy(QEL_ENH_STAGING_DIR, resources,
                              std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        const std::string manager = Root() + "/proc/" + kWindowManagerEntry;
        std::filesystem::create_directories(manager);
        std::ofstream(manager + "/cmdline") << std::string("twm\0", 4);
        MakeTouchpad();
        Start();
        ASSERT_GE(DeviceId(), 0) << Log();
        m_pDispatcher.reset(new DBus::BusDispatcher);
        DBus::default_dispatcher = m_pDispatcher.get();
        m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
        m_pConnection->register_bus();
    }

    void TearDown() override
    {
        if (m_pConnection && m_pConnection->connected())
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_pDispatcher.reset();
        XorgModuleTest::TearDown();
    }

    std::string XDisplay() const { return m_Xorg.DisplayName(); }
    std::string LockPath() const { return Root() + "/tmp/RavlinEnhLock." + std::to_string(m_Xorg.DisplayNumber()); }
    std::string EnhBusName() const { return "com.qelvaro.Enh.Display" + std::to_string(m_Xorg.DisplayNumber()); }

    // Starts the daemon with the arguments; its output goes to a file of the root, named by tag.
    void Launch(CChildProcess& daemon, const std::string& tag, const std::vector<std::string>& arguments = {},
                const std::string& display = "")
    {
        SChildOptions options;
        options.arguments.push_back(RAVLINENH_PROGRAM);
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // No session bus and no accessibility bus: the toolkit would look for them. The home folder
        // (where default-named diagnostics reports go) is the root's.
        std::filesystem::create_directories(Home());
        options.environment = {"DISPLAY=" + (display.empty() ? XDisplay() : display), "NO_AT_BRIDGE=1",
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "HOME=" + Home()};
        options.outputFile = Output(tag);
        std::string error;
        ASSERT_TRUE(daemon.Start(options, &error)) << error;
    }
    std::string Output(const std::string& tag) const { return Root() + "/daemon-" + tag + ".txt"; }
    std::string Home() const { return Root() + "/home"; }

    // Runs the daemon with the arguments to its end: its exit code and output.
    int RunToEnd(const std::string& tag, const std::vector<std::string>& arguments, std::string* output)
    {
        CChildProcess daemon;
        Launch(daemon, tag, arguments);
        EXPECT_TRUE(daemon.WaitForExit(kDaemonWaitMs));
        *output = ReadFile(Output(tag));
        return daemon.IsRunning() ? -1000 : ExitCode(daemon.ExitStatus());
    }

    // A window message to the daemon; ok false when the call failed.
    int32_t Send(uint32_t message, int64_t lParam = 0, bool* ok = nullptr)
    {
        try
        {
            CEnhClient client(*m_pConnection, EnhBusName());
            const int32_t result = client.SendMessage(message, 0, lParam);
            if (ok)
                *ok = true;
            return result;
        }
        catch (const DBus::Error&)
        {
            if (ok)
                *ok = false;
            return 0;
        }
    }
    uint64_t FindWindow()
    {
        try
        {
            CEnhClient client(*m_pConnection, EnhBusName());
            return client.FindWindow();
        }
        catch (const DBus::Error&)
        {
            return 0;
        }
    }

    // Waits while the daemon runs until done() holds, within a generous bound.
    template <class Done>
    bool WaitWhileRunning(CChildProcess& daemon, Done done)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (Clock::now() < deadline && daemon.IsRunning())
        {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Message 0x800B answers 1 once the start-up has returned (the main loop runs) with the engine
    // started.
    bool WaitUntilStarted(CChildProcess& daemon)
    {
        return WaitWhileRunning(daemon, [this] {
            bool ok = false;
            return Send(kNothingMessage, 0, &ok) == 1 && ok;
        });
    }
    // FindWindow answers once the server runs, whether or not the engine started.
    bool WaitUntilServing(CChildProcess& daemon)
    {
        return WaitWhileRunning(daemon, [this] { return FindWindow() != 0; });
    }

    // The pid the lock file names, 0 without one.
    int32_t LockPid() const
    {
        int32_t pid = 0;
        std::ifstream in(LockPath(), std::ios::binary);
        in.read(reinterpret_cast<char*>(&pid), sizeof pid);
        return in ? pid : 0;
    }

    // The process appears in the root's /proc as it is in the system's.
    void StageProcess(pid_t pid)
    {
        std::filesystem::create_directories(Root() + "/proc");
        std::filesystem::create_symlink("/proc/" + std::to_string(pid), Root() + "/proc/" + std::to_string(pid));
    }

    // Holds the display's lock as a running daemon would, naming pid; the descriptor to close.
    int HoldLockFor(pid_t pid)
    {
        std::filesystem::create_directories(Root() + "/tmp");
        const int fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(0, flock(fd, LOCK_EX | LOCK_NB));
        const int32_t value = pid;
        EXPECT_EQ(static_cast<ssize_t>(sizeof value), pwrite(fd, &value, sizeof value, 0));
        return fd;
    }

    // A top-level X window named "RavlinEnh": -1 none, 0 unmapped, 1 mapped.
    int DaemonFrameState()
    {
        Display* display = m_pDisplay.get();
        Window root;
        Window parent;
        Window* children = nullptr;
        unsigned int count = 0;
        int state = -1;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return state;
        for (unsigned int i = 0; i < count && state != 1; ++i)
        {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name)
            {
                if (std::string(name) == "RavlinEnh")
                {
                    XWindowAttributes attributes;
                    if (XGetWindowAttributes(display, children[i], &attributes))
                        state = attributes.map_state == IsUnmapped ? 0 : 1;
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return state;
    }

    // The driver's kernel-interface calls as a bus monitor sees them.
    void StartMonitor()
    {
        SChildOptions options;
        options.arguments = {"dbus-monitor", "--address", m_Bus.Address(),
                             "type='method_call',interface='com.qelvaro.XDriver.Kernel'"};
        options.outputFile = Root() + "/monitor.txt";
        std::string error;
        ASSERT_TRUE(m_Monitor.Start(options, &error)) << error;
        // It says so once it has become a monitor.
        ASSERT_TRUE(WaitForMonitor("NameLost")) << ReadFile(options.outputFile);
    }
    bool WaitForMonitor(const std::string& text, size_t count = 1)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (Clock::now() < deadline)
        {
            if (Occurrences(ReadFile(Root() + "/monitor.txt"), text) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static size_t Occurrences(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    std::string Monitored() { return ReadFile(Root() + "/monitor.txt"); }

    // Rewrites the machine hive of the daemon: lines with drop go, lines with from become to.
    void EditMachineHive(const std::string& drop, const std::string& from = "", const std::string& to = "")
    {
        const std::string path = Root() + "/opt/Qelvaro/HKLM_User";
        std::stringstream in(ReadFile(path));
        std::string text;
        std::string line;
        while (std::getline(in, line))
        {
            if (!drop.empty() && line.find(drop) != std::string::npos)
                continue;
            if (!from.empty() && line == from)
                line = to;
            text += line + "\n";
        }
        std::ofstream(path, std::ios::trunc) << text;
    }

    std::unique_ptr<DBus::BusDispatcher> m_pDispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    CChildProcess m_Monitor;
};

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
                    EXPECT_EQ(0, RunProgram({"env", "DISPLAY=" + XDisplay(), FindProgram("xdotool"), "search", "--sync",
                                             "--onlyvisible", "--name", "^Diagnostics$", "windowfocus", "--sync", "key",
                                             "Escape"},
                                            &answer))
                        << answer;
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
