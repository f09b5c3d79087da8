// The fixture of the daemon's end-to-end tests: RavlinEnh as a program of its own in the headless
// Xorg with the module on the emulated touchpad, on the private bus, in a temporary root with the
// machine data and the daemon's pictures and texts; its launch, its messages over the bus, its lock
// file and a monitor of the driver's kernel calls.
#pragma once

#include "XorgModuleFixture.h"

#include "ChildProcess.h"
#include "ControlPanelProgram.h"
#include "DBusEnhClient.h"
#include "EnhProxy.h"
#include "MachineHives.h"
#include "TopLevelWindows.h"

#include <X11/Xutil.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>

namespace enh_e2e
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

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

// The GL drivers and libraries a process has mapped (Mesa's DRI drivers and their LLVM, the GL
// dispatch, GLX and EGL libraries), each once, space-separated; empty when it maps none.
inline std::string MappedGlDrivers(pid_t pid)
{
    std::istringstream maps(ReadFile("/proc/" + std::to_string(pid) + "/maps"));
    std::string found;
    for (std::string line; std::getline(maps, line);)
    {
        const size_t slash = line.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string file = line.substr(slash + 1);
        bool driver = line.find("/dri/") != std::string::npos;
        for (const char* prefix : {"libLLVM", "libGLX", "libGL.", "libEGL", "libglapi", "libgallium"})
            driver = driver || file.rfind(prefix, 0) == 0;
        if (driver && (" " + found + " ").find(" " + file + " ") == std::string::npos)
            found += (found.empty() ? "" : " ") + file;
    }
    return found;
}
}  // namespace enh_e2e
using namespace enh_e2e;

class EnhDaemonTest : public XorgModuleTest
{
protected:
    void SetUp() override
    {
        XorgModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PrepareRoot();
        if (HasFatalFailure())
            return;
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
        m_Trayer.Stop();
        if (m_pConnection && m_pConnection->connected())
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_pDispatcher.reset();
        XorgModuleTest::TearDown();
    }

    // The machine data and the daemon's files in the root, as an installation places them: here
    // from the shipped INF and the build's staging root.
    virtual void PrepareRoot()
    {
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        const std::string resources = Root() + "/opt/Qelvaro/Ravlin/Enh";
        std::filesystem::create_directories(resources);
        // The daemon's texts and pictures: without its tooltip text the daemon has no tray and does
        // not start.
        std::filesystem::copy(QEL_ENH_STAGING_DIR, resources,
                              std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    }

    std::string XDisplay() const { return m_Xorg.DisplayName(); }
    std::string LockPath() const { return Root() + "/tmp/RavlinEnhLock." + std::to_string(m_Xorg.DisplayNumber()); }
    std::string EnhBusName() const { return "com.qelvaro.Enh.Display" + std::to_string(m_Xorg.DisplayNumber()); }

    // Starts the daemon with the arguments; its output goes to a file of the root, named by tag.
    // environment: further "NAME=value" entries for it.
    void Launch(CChildProcess& daemon, const std::string& tag, const std::vector<std::string>& arguments = {},
                const std::string& display = "", const std::vector<std::string>& environment = {})
    {
        SChildOptions options;
        options.arguments.push_back(m_sDaemonProgram);
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // No session bus and no accessibility bus: the toolkit would look for them. The home folder
        // (where default-named diagnostics reports go) is the root's.
        std::filesystem::create_directories(Home());
        options.environment = {"DISPLAY=" + (display.empty() ? XDisplay() : display), "NO_AT_BRIDGE=1",
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "HOME=" + Home()};
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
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
    bool WaitWhileRunning(CChildProcess& daemon, Done done, int boundMs = kDaemonWaitMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
        while (Clock::now() < deadline && daemon.IsRunning())
        {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The window with the title once it shows, while the program runs; empty when it did not come.
    std::string WaitForWindow(CChildProcess& program, const std::string& title)
    {
        std::string window;
        WaitWhileRunning(program, [&] { return !(window = FindShownWindow(XDisplay(), title)).empty(); });
        return window;
    }
    bool WaitUntilGone(CChildProcess& program, const std::string& title)
    {
        return WaitWhileRunning(program, [&] { return FindShownWindow(XDisplay(), title).empty(); });
    }

    // Keys to a window, as the user types them with that window in front.
    void Keys(const std::string& window, const std::vector<std::string>& keys)
    {
        std::string output;
        ASSERT_EQ(0, RunXdotool(XDisplay(), {"windowfocus", "--sync", window}, &output)) << output;
        for (const std::string& key : keys)
            ASSERT_EQ(0, RunXdotool(XDisplay(), {"key", "--clearmodifiers", key}, &output)) << key << ": " << output;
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
        int state = -1;
        AnyTopLevelWindow(display, [&](Window window) {
            XWindowAttributes attributes;
            if (TopLevelTitle(display, window) == "RavlinEnh" && XGetWindowAttributes(display, window, &attributes))
                state = attributes.map_state == IsUnmapped ? 0 : 1;
            return state == 1;
        });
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

    // The touchpad's handle in the daemon: the device whose vertical scrolling zone answers its
    // built-in scale; -1 when none does.
    int TouchpadHandle()
    {
        CDBusEnhClient::s_pInstance = new CDBusEnhClient(*m_pConnection, EnhBusName().c_str());
        int handle = -1;
        for (int candidate = 0; candidate < 8 && handle < 0; ++candidate)
            if (CDBusEnhClient::GetItem(candidate, 0x20000) == 128)
                handle = candidate;
        CDBusEnhClient::Unload();
        return handle;
    }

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
    // The daemon that Launch starts.
    std::string m_sDaemonProgram = RAVLINENH_PROGRAM;
    std::unique_ptr<DBus::BusDispatcher> m_pDispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    CChildProcess m_Monitor;
    CChildProcess m_Trayer;
};
