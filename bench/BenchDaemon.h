// What the benchmarks of the daemon's road share: the whole suite in one temporary root (the
// private bus, the headless Xorg with the module on the emulated one-finger touchpad, the machine
// hives from the shipped INF, the daemon RavlinEnh as a program of its own with its pictures and
// texts), the strokes up the pad's right edge that its vertical scrolling zone turns into wheel
// clicks, and the watchers that time them: the wheel buttons an X client receives, and the
// daemon's wheel requests to the driver on the bus with the sequence number of the packet behind
// each. Also the process figures read from /proc: CPU time, wake-ups and names of the threads,
// resident memory, and the graphics drivers mapped.
#pragma once

#include "ChildProcess.h"
#include "DBusEnhClient.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "MachineHives.h"
#include "PrivateBus.h"
#include "TempRoot.h"
#include "TopLevelWindows.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>
#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace daemon_road
{
using Clock = std::chrono::steady_clock;
using Touchpad = CEmulatedPS2Touchpad;

// ---- Process figures ----

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One thread of a process: its name, its time on a CPU and how often it gave the CPU up by itself
// (it waited: each such switch ends with a wake-up) or had it taken.
struct SThreadFigures
{
    std::string name;
    uint64_t cpuNs = 0;
    uint64_t voluntary = 0;
    uint64_t involuntary = 0;
};

inline uint64_t StatusValue(const std::string& status, const std::string& key)
{
    const size_t at = status.find("\n" + key + ":");
    return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + key.size() + 2, nullptr, 10);
}

// Every thread of the process by its id; empty once it has gone.
inline std::map<pid_t, SThreadFigures> ThreadFigures(pid_t pid)
{
    std::map<pid_t, SThreadFigures> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder)
        return threads;
    while (dirent* entry = readdir(folder))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        SThreadFigures figures;
        figures.name = ReadText(task + "/comm");
        while (!figures.name.empty() && figures.name.back() == '\n')
            figures.name.pop_back();
        figures.cpuNs = std::strtoull(ReadText(task + "/schedstat").c_str(), nullptr, 10);
        const std::string status = "\n" + ReadText(task + "/status");
        figures.voluntary = StatusValue(status, "voluntary_ctxt_switches");
        figures.involuntary = StatusValue(status, "nonvoluntary_ctxt_switches");
        threads[static_cast<pid_t>(std::atoi(entry->d_name))] = figures;
    }
    closedir(folder);
    return threads;
}

// The CPU time of every thread of the process, in nanoseconds.
inline uint64_t ProcessCpuNs(pid_t pid)
{
    uint64_t sum = 0;
    for (const auto& thread : ThreadFigures(pid))
        sum += thread.second.cpuNs;
    return sum;
}

// Resident memory in kB, of the whole and of its shared-memory part (the plug-in block).
inline uint64_t ResidentKb(pid_t pid, const char* key = "VmRSS")
{
    return StatusValue("\n" + ReadText("/proc/" + std::to_string(pid) + "/status"), key);
}

// The graphics drivers the process has mapped (Mesa's DRI drivers, its LLVM, the GL dispatch and
// vendor libraries), one name each; empty when it maps none.
inline std::vector<std::string> MappedGraphicsDrivers(pid_t pid)
{
    std::vector<std::string> found;
    std::istringstream maps(ReadText("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);)
    {
        const size_t slash = line.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string file = line.substr(slash + 1);
        const bool driver = line.find("/dri/") != std::string::npos || file.rfind("libLLVM", 0) == 0 ||
                            file.rfind("libGLX", 0) == 0 || file.rfind("libGL.", 0) == 0 ||
                            file.rfind("libEGL", 0) == 0 || file.rfind("libgallium", 0) == 0 ||
                            file.rfind("libglapi", 0) == 0;
        if (driver && std::find(found.begin(), found.end(), file) == found.end())
            found.push_back(file);
    }
    return found;
}

// The machine's load over the last minute: the figures of a shared machine are read beside it.
inline double LoadAverage() { return std::strtod(ReadText("/proc/loadavg").c_str(), nullptr); }

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The value below which the given share of the values lies (nearest rank).
inline double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(share * static_cast<double>(values.size()) + 0.999999);
    rank = std::max<size_t>(1, std::min(rank, values.size()));
    return values[rank - 1];
}

// ---- Who the threads are and what wakes the GUI thread (gdb, when installed) ----

// The role of each thread of the process, from one look at its stack: the daemon's threads carry
// the program's name, their work tells them apart. Empty without gdb.
inline std::map<pid_t, std::string> ThreadRoles(pid_t pid)
{
    std::map<pid_t, std::string> roles;
    const std::string gdb = FindProgram("gdb");
    if (gdb.empty())
        return roles;
    std::string output;
    RunProgram({gdb, "-p", std::to_string(pid), "-batch", "-nx", "-ex", "set pagination off", "-ex",
                "thread apply all bt 12"},
               &output);
    static const std::pair<const char*, const char*> kWork[] = {
        {"CDBusThread::Serve", "D-Bus thread (calls to the daemon)"},
        {"CTouchPadNotify::NotifyThreadFunc", "notify thread (driver notifications)"},
        {"CTouchPad::FeedThreadFunc", "feed thread (the pad's packets)"},
        {"LEDAnimationThread", "LED animation thread"},
        {"wxEntry", "GUI thread"},
    };
    std::istringstream lines(output);
    pid_t thread = 0;
    for (std::string line; std::getline(lines, line);)
    {
        const size_t lwp = line.find("(LWP ");
        if (line.rfind("Thread ", 0) == 0 && lwp != std::string::npos)
        {
            thread = static_cast<pid_t>(std::atoi(line.c_str() + lwp + 5));
            continue;
        }
        if (!thread || roles.count(thread))
            continue;
        for (const auto& work : kWork)
            if (line.find(work.first) != std::string::npos)
                roles[thread] = work.second;
    }
    return roles;
}

// What the GUI thread ran when it woke, counted by breakpoints that go on at once, over a while:
// each handler's name and its hits. The debugger's stops change the thread's own switch counts, so
// the counts to report come from a window of their own. Empty without gdb.
struct SHandlerCount
{
    std::string name;
    std::string function;
    uint64_t hits = 0;
};

inline std::vector<SHandlerCount> CountGuiHandlers(pid_t pid, std::chrono::seconds span, const std::string& folder)
{
    // The handlers a wake of the GUI thread runs: its timers (window timers by their procedure),
    // the window messages handed over from the bus, the X events and the loop's waits.
    std::vector<SHandlerCount> counts = {
        {"waits of the GUI loop (each poll of its main context)", "'(anonymous namespace)::PollWithoutShell'"},
        {"exit timer (250 ms)", "CRavlinEnhApp::OnExitTimer"},
        {"window timers, all", "CRavlinEnhApp::OnWinTimer"},
        {"  application tracking", "COSDManager::TrackingTimerProc"},
        {"  gesture item reset", "CManagedPointingDevice::OnGestureItemTimer"},
        {"  slider coasting", "'(anonymous namespace)::OnCoastingTimer'"},
        {"  stick scrolling timeout", "CStickScrollZone::OnScrollTimerProc"},
        {"  touch injection timeout", "CTouchInjectionZone::OnTimeout"},
        {"  plug-in scrolling", "CPluginAction::OnPluginScrollTimerProc"},
        {"  LED zone", "CManagedPointingDevice::OnLEDZoneTimer"},
        {"  LED no-operation", "CManagedPointingDevice::OnLEDNoOperationTimer"},
        {"  LED clock", "CManagedPointingDevice::OnClockTimer"},
        {"  illumination", "CManagedPointingDevice::OnIlluminationTimer"},
        {"  edge pull", "CManagedPointingDevice::OnEdgePullTimer"},
        {"  delayed external action", "CManagedPointingDevice::OnDelayedExtActionTimer"},
        {"tray icon retry", "CTrayAction::OnRetryTimer"},
        {"window messages (bus calls, posted messages)", "CRavlinEnhApp::OnWndProc"},
        {"X events through the toolkit", "gtk_main_do_event"},
    };
    const std::string gdb = FindProgram("gdb");
    if (gdb.empty())
        return {};
    std::string script = "set pagination off\nset confirm off\nset breakpoint pending on\n"
                         "handle SIGINT stop print nopass\n";
    for (const SHandlerCount& count : counts)
        script += "break " + count.function + "\ncommands\nsilent\ncontinue\nend\n";
    script += "continue\ninfo breakpoints\ndetach\nquit\n";
    const std::string scriptPath = folder + "/handlers.gdb";
    std::ofstream(scriptPath) << script;
    CChildProcess debugger;
    SChildOptions options;
    options.arguments = {gdb, "-p", std::to_string(pid), "-batch", "-nx", "-x", scriptPath};
    options.outputFile = folder + "/handlers.txt";
    if (!debugger.Start(options))
        return {};
    // Once attached (its breakpoints set), the count runs for the span; SIGINT then stops the
    // program, and the script goes on with the table and the detach.
    const auto attached = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < attached && ReadText(options.outputFile).find("Breakpoint " + std::to_string(counts.size())) ==
                                          std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(span);
    kill(debugger.Pid(), SIGINT);
    debugger.WaitForExit(30000);
    debugger.Stop();
    // "N       breakpoint     keep y   0x... <function>" then "\tbreakpoint already hit K times".
    std::istringstream lines(ReadText(options.outputFile));
    size_t current = 0;
    for (std::string line; std::getline(lines, line);)
    {
        const size_t number = static_cast<size_t>(std::atoi(line.c_str()));
        if (number >= 1 && number <= counts.size() && line.find("breakpoint") != std::string::npos)
            current = number;
        const size_t hit = line.find("already hit ");
        if (hit != std::string::npos && current)
            counts[current - 1].hits += std::strtoull(line.c_str() + hit + 12, nullptr, 10);
    }
    return counts;
}

// ---- The wheel buttons at an X client ----

// A client of its own display that notes when each wheel button press of the pad's X device came.
class CWheelWatch
{
public:
    struct SPress
    {
        int button = 0;
        Clock::time_point when;
    };

    ~CWheelWatch() { Stop(); }

    bool Start(const std::string& displayName, const char* deviceName, std::string* error)
    {
        m_pDisplay = XOpenDisplay(displayName.c_str());
        int event = 0;
        int failure = 0;
        if (!m_pDisplay || !XQueryExtension(m_pDisplay, "XInputExtension", &m_iOpcode, &event, &failure))
            return *error = "no XInput on " + displayName, false;
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_pDisplay, XIAllDevices, &count);
        for (int i = 0; i < count; ++i)
            if (std::strcmp(devices[i].name, deviceName) == 0)
                m_iDevice = devices[i].deviceid;
        XIFreeDeviceInfo(devices);
        if (m_iDevice < 0)
            return *error = std::string("the server has no device ") + deviceName, false;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof(bits)), bits};
        XISelectEvents(m_pDisplay, DefaultRootWindow(m_pDisplay), &mask, 1);
        XSync(m_pDisplay, False);
        m_bStop = false;
        m_Thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
        m_pDisplay = nullptr;
    }

    std::vector<SPress> Presses()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Presses;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Presses.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Presses.clear();
    }

private:
    void Run()
    {
        while (!m_bStop)
        {
            if (!XPending(m_pDisplay))
            {
                pollfd readable{ConnectionNumber(m_pDisplay), POLLIN, 0};
                poll(&readable, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            const auto when = Clock::now();
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != m_iOpcode || !XGetEventData(m_pDisplay, cookie))
                continue;
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (cookie->evtype == XI_RawButtonPress && raw->deviceid == m_iDevice && raw->detail >= 4 && raw->detail <= 7)
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Presses.push_back(SPress{raw->detail, when});
            }
            XFreeEventData(m_pDisplay, cookie);
        }
    }

    Display* m_pDisplay = nullptr;
    int m_iOpcode = 0;
    int m_iDevice = -1;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::vector<SPress> m_Presses;
};

// ---- The daemon's wheel requests on the bus ----

// A connection of its own that eavesdrops the daemon's ScrollWithButtonEvents calls to the driver:
// the button, the count and the sequence number of the packet that made each.
class CWheelRequestWatch
{
public:
    struct SRequest
    {
        int32_t button = 0;
        int32_t count = 0;
        uint32_t sequence = 0;
        Clock::time_point when;
    };

    ~CWheelRequestWatch() { Stop(); }

    bool Start(const std::string& address, std::string* error)
    {
        DBusError failure;
        dbus_error_init(&failure);
        m_pConnection = dbus_connection_open_private(address.c_str(), &failure);
        if (m_pConnection && dbus_bus_register(m_pConnection, &failure))
            dbus_bus_add_match(m_pConnection,
                               "eavesdrop='true',type='method_call',interface='com.qelvaro.XDriver.Kernel',"
                               "member='ScrollWithButtonEvents'",
                               &failure);
        if (dbus_error_is_set(&failure))
        {
            *error = std::string("cannot watch the bus: ") + failure.message;
            dbus_error_free(&failure);
            Close();
            return false;
        }
        m_bStop = false;
        m_Thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        Close();
    }

    std::vector<SRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requests.clear();
    }

private:
    void Run()
    {
        while (!m_bStop && dbus_connection_read_write(m_pConnection, 20))
            while (DBusMessage* message = dbus_connection_pop_message(m_pConnection))
            {
                const auto when = Clock::now();
                SRequest request;
                request.when = when;
                if (dbus_message_is_method_call(message, "com.qelvaro.XDriver.Kernel", "ScrollWithButtonEvents") &&
                    dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &request.button, DBUS_TYPE_INT32,
                                          &request.count, DBUS_TYPE_UINT32, &request.sequence, DBUS_TYPE_INVALID))
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Requests.push_back(request);
                }
                dbus_message_unref(message);
            }
    }
    void Close()
    {
        if (!m_pConnection)
            return;
        dbus_connection_close(m_pConnection);
        dbus_connection_unref(m_pConnection);
        m_pConnection = nullptr;
    }

    DBusConnection* m_pConnection = nullptr;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::vector<SRequest> m_Requests;
};

// ---- The suite with the daemon ----

// One report the pad sent and when its last byte was handed to the pty.
struct SSentReport
{
    Clock::time_point when;
    bool moving = false;
};

class CDaemonRoad
{
public:
    static constexpr const char* kDeviceName = "Touchpad";
    // Well inside the vertical scrolling zone along the pad's right edge.
    static constexpr uint32_t kRightEdgeX = 5600;
    static constexpr int kStrokeMoves = 40;
    // A real pad's 80 reports a second.
    static constexpr std::chrono::microseconds kReportPeriod{12500};
    // A process entry of the root's /proc that names no real process: the window manager twm,
    // which the daemon's detection takes at its first try.
    static constexpr const char* kWindowManagerEntry = "4194305";

    CDaemonRoad() = default;
    ~CDaemonRoad() { Stop(); }

    // The bus, the server with the pad and the machine data; false with the reason.
    bool StartSuite(std::string* error)
    {
        if (!CHeadlessXorg::CanRun(error))
            return false;
        m_Root.Prepare("/tmp/x");
        m_Pad.SetOneFingerTouchpad();
        SXorgOptions options;
        options.moduleFolder = QELVARO_XMODULE_DIR;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin(kDeviceName, m_Pad.SlavePath()));
        if (!m_Bus.Start(error) || !m_Xorg.Start(options, error) || !GenerateMachineHives(error))
            return false;
        std::error_code failed;
        const std::string resources = m_Root.Root() + "/opt/Qelvaro/Ravlin/Enh";
        std::filesystem::create_directories(resources, failed);
        std::filesystem::copy(QEL_ENH_STAGING_DIR, resources,
                              std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive,
                              failed);
        const std::string manager = m_Root.Root() + "/proc/" + kWindowManagerEntry;
        std::filesystem::create_directories(manager, failed);
        std::ofstream(manager + "/cmdline") << std::string("twm\0", 4);
        std::filesystem::create_directories(Home(), failed);
        if (failed)
            return *error = "cannot stage the daemon's files: " + failed.message(), false;
        return true;
    }

    // A notification area (trayer) at the top left of the screen, as a desktop has one for the
    // daemon's tray icon; false when there is no trayer or it does not take the display's tray.
    bool StartTrayHost()
    {
        if (FindProgram("trayer").empty())
            return false;
        SChildOptions options;
        options.arguments = {"trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                             "--heighttype", "pixel", "--height", "40", "--SetDockType", "false"};
        options.environment = {"DISPLAY=" + m_Xorg.DisplayName()};
        options.outputFile = m_Root.Root() + "/trayer.txt";
        if (!m_TrayHost.Start(options))
            return false;
        Display* display = XOpenDisplay(m_Xorg.DisplayName().c_str());
        if (!display)
            return false;
        const Atom tray = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display))).c_str(), False);
        const bool owned = WaitUntilTrue([&] { return m_TrayHost.IsRunning() && XGetSelectionOwner(display, tray) != None; },
                                         std::chrono::seconds(60));
        XCloseDisplay(display);
        return owned;
    }

    // Starts the daemon and waits until its engine runs; false with the reason and its output.
    bool StartDaemon(std::string* error)
    {
        SChildOptions options;
        options.arguments = {RAVLINENH_PROGRAM};
        // No session bus and no accessibility bus, as the end-to-end tests run it.
        options.environment = {"DISPLAY=" + m_Xorg.DisplayName(), "NO_AT_BRIDGE=1",
                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "HOME=" + Home()};
        options.outputFile = m_Root.Root() + "/daemon.txt";
        if (!m_Daemon.Start(options, error))
            return false;
        try
        {
            m_pDispatcher.reset(new DBus::BusDispatcher);
            DBus::default_dispatcher = m_pDispatcher.get();
            m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
            m_pConnection->register_bus();
            m_pEnh.reset(new CDBusEnhClient(*m_pConnection, EnhBusName().c_str()));
        }
        catch (const DBus::Error& e)
        {
            return *error = std::string("no bus connection: ") + e.what(), false;
        }
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline && m_Daemon.IsRunning())
        {
            if (Send(0x800B) == 1)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        *error = "the daemon did not start: " + ReadText(m_Root.Root() + "/daemon.txt");
        return false;
    }

    void Stop()
    {
        m_pEnh.reset();
        if (m_pConnection && m_pConnection->connected())
            m_pConnection->disconnect();
        m_pConnection.reset();
        if (DBus::default_dispatcher == m_pDispatcher.get())
            DBus::default_dispatcher = nullptr;
        m_pDispatcher.reset();
        m_Daemon.Stop();
        m_TrayHost.Stop();
        m_Xorg.Stop();
        m_Bus.Stop();
    }

    // A window message to the daemon; 0 when the call failed.
    int32_t Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0)
    {
        return m_pEnh ? m_pEnh->SendMessage(message, wParam, lParam) : 0;
    }

    // The touchpad's handle in the daemon: the device whose vertical scrolling zone answers its
    // built-in scale; -1 when none does.
    int TouchpadHandle()
    {
        for (int candidate = 0; candidate < 8; ++candidate)
            if (Send(ENH_MSG_GET_ITEM, static_cast<uint64_t>(candidate), CDBusEnhClient::ItemParameter(0x20000)) == 128)
                return candidate;
        return -1;
    }

    // One finger up the right edge, a report every period (none: as fast as the pty takes them),
    // resting at its end for a few reports so that it lifts slowly and nothing coasts, then the
    // lift; a flick lifts at once from its motion, and the zone coasts. Each report is noted in
    // sent.
    void Stroke(std::chrono::microseconds period, std::vector<SSentReport>* sent, bool flick = false)
    {
        auto next = Clock::now();
        const auto send = [&](uint32_t y, uint32_t z, bool moving) {
            if (period.count())
            {
                std::this_thread::sleep_until(next);
                next += period;
            }
            Touchpad::SAbsoluteReport report;
            report.x = kRightEdgeX;
            report.y = y;
            report.z = z;
            m_Pad.SendToHost(Touchpad::AbsoluteReport(report));
            if (sent)
                sent->push_back(SSentReport{Clock::now(), moving});
        };
        for (int i = 0; i <= kStrokeMoves; ++i)
            send(1800 + static_cast<uint32_t>(i * 2400 / kStrokeMoves), 62, i > 0);
        for (int i = 0; i < (flick ? 0 : kRestingReports); ++i)
            send(4200, 62, false);
        send(4200, 0, false);
    }
    static constexpr int kRestingReports = 4;
    static constexpr int kReportsPerStroke = kStrokeMoves + 1 + kRestingReports + 1;

    std::string EnhBusName() const { return "com.qelvaro.Enh.Display" + std::to_string(m_Xorg.DisplayNumber()); }
    std::string Home() const { return m_Root.Root() + "/home"; }
    std::string DaemonOutput() const { return ReadText(m_Root.Root() + "/daemon.txt"); }

    CScopedTempRoot m_Root;
    CPrivateBus m_Bus;
    Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    CChildProcess m_TrayHost;
    CChildProcess m_Daemon;
    std::unique_ptr<DBus::BusDispatcher> m_pDispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    std::unique_ptr<CDBusEnhClient> m_pEnh;
};
}  // namespace daemon_road
