// The main road through a real headless Xorg with the private bus (root only), reported, never
// asserted.
//
// From the last byte of a touchpad report written by the emulated device to the client's feed and
// to the server's motion event: the module's read-input, the packet path, the feed's semaphore and
// the client's read of the packet, and the server's delivery. Each iteration is one report of a
// finger moving on the pad; the time is the motion event's, the client's is a counter.
//
// Then the daemon's road: the real RavlinEnh on that server with the zones of the shipped INF,
// strokes up the pad's right edge that its vertical scrolling zone turns into wheel requests to
// the driver, which posts them as wheel buttons. The latency from each report to the wheel buttons
// an X client receives (and to the daemon's request on the bus), with and without a configuration
// dialog of the daemon open; the daemon's CPU per report at the pad's 80 reports a second and under
// a flood; its wake-ups over a minute left alone, by thread and by what the GUI thread ran; and the
// resident memory of the daemon and the control panel after their start and after 10,000 reports.
#include "DBusKernelClient.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "TempRoot.h"
#include "TouchPad.h"

// After the project headers: Xlib defines words such as Status.
#include "BenchDaemon.h"
#include "BenchXorg.h"
#include "ControlPanelProgram.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>
#include <dbus-c++/dbus.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/select.h>

namespace
{
using Clock = std::chrono::steady_clock;
using Touchpad = CEmulatedPS2Touchpad;

// The client's feed: the time each packet reached it.
class CTimedTouchPad : public CTouchPad
{
public:
    CTimedTouchPad() : CTouchPad(0xFFFFFFFE) {}
    ~CTimedTouchPad() override { CleanupFeed(); }
    void OnPacketArrivalPending(uint32_t sequence, uint32_t) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ulNewest = sequence;
            m_Arrived = Clock::now();
        }
        m_Changed.notify_all();
    }
    // The arrival of a packet newer than after, within a second; false when none came.
    bool WaitAfter(uint32_t after, Clock::time_point* when)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_ulNewest > after; }))
            return false;
        *when = m_Arrived;
        return true;
    }
    uint32_t Newest()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_ulNewest;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    uint32_t m_ulNewest = 0;
    Clock::time_point m_Arrived;
};

std::vector<uint8_t> Report(uint32_t x, uint32_t y)
{
    Touchpad::SAbsoluteReport report;
    report.x = x;
    report.y = y;
    report.z = 62;
    return Touchpad::AbsoluteReport(report);
}
}  // namespace

static void BM_TouchpadReportToClientAndXMotion(benchmark::State& state)
{
    std::string why;
    if (!CHeadlessXorg::CanRun(&why))
    {
        state.SkipWithError(why.c_str());
        return;
    }
    CScopedTempRoot root;
    root.Prepare("/tmp/x");
    CPrivateBus bus;
    Touchpad pad;
    AnswerAsTheMakersTouchpad(pad);
    CHeadlessXorg xorg;
    if (!StartBusAndXorg(state, bus, xorg, pad.SlavePath()))
        return;
    int opcode = 0;
    Display* display = OpenRawEventDisplay(state, xorg, &opcode, {XI_RawMotion});
    if (!display)
        return;

    setenv("DISPLAY", xorg.DisplayName().c_str(), 1);
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(bus.Address().c_str(), true);
        connection.register_bus();
        std::string error;
        if (!CDBusKernelClient::Initialize(connection, error))
        {
            state.SkipWithError(error.c_str());
            XCloseDisplay(display);
            return;
        }
        {
            CTimedTouchPad client;
            if (!client.SetupFeed(nullptr, 0, 0, TP_FEED_NO_NOTIFY, nullptr) || !client.StartFeed(0))
            {
                state.SkipWithError("the client's feed does not start");
            }
            else
            {
                // A finger down that has landed: the first packets of a touch move nothing.
                uint32_t x = 2000;
                for (int i = 0; i < 8; ++i)
                    pad.SendToHost(Report(x += 60, 2500));
                Clock::time_point when;
                while (client.WaitAfter(client.Newest(), &when))
                {
                }
                while (NextRawEvent(display, opcode, {XI_RawMotion}, &when))
                {
                }
                int step = 60;
                double clientSeconds = 0;
                int64_t count = 0;
                for (auto _ : state)
                {
                    if (x > 5000 || x < 1500)
                        step = -step;
                    x += step;
                    const uint32_t newest = client.Newest();
                    const auto start = Clock::now();
                    pad.SendToHost(Report(x, 2500));
                    Clock::time_point fed;
                    Clock::time_point moved;
                    if (!client.WaitAfter(newest, &fed) || !NextRawEvent(display, opcode, {XI_RawMotion}, &moved))
                    {
                        state.SkipWithError("a report reached the client or the server not");
                        break;
                    }
                    clientSeconds += std::chrono::duration<double>(fed - start).count();
                    ++count;
                    state.SetIterationTime(std::chrono::duration<double>(moved - start).count());
                }
                if (count)
                    state.counters["client_us"] = benchmark::Counter(1e6 * clientSeconds / static_cast<double>(count));
            }
        }
        CDBusKernelClient::Unload();
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
    XCloseDisplay(display);
}
BENCHMARK(BM_TouchpadReportToClientAndXMotion)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// ---- The daemon's road ----

namespace
{
using namespace daemon_road;

// The client's feed of the driver, beside the daemon's: when each packet reached it.
class CArrivalLog : public CTouchPad
{
public:
    struct SArrival
    {
        uint32_t sequence;
        Clock::time_point when;
    };
    CArrivalLog() : CTouchPad(0xFFFFFFFE) {}
    ~CArrivalLog() override { CleanupFeed(); }
    void OnPacketArrivalPending(uint32_t sequence, uint32_t) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Arrivals.push_back(SArrival{sequence, Clock::now()});
    }
    std::vector<SArrival> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<SArrival> arrivals;
        arrivals.swap(m_Arrivals);
        return arrivals;
    }

private:
    std::mutex m_Mutex;
    std::vector<SArrival> m_Arrivals;
};

// The suite with the daemon, the benchmark's own client of the driver and the wheel watchers.
class CDaemonBench
{
public:
    ~CDaemonBench()
    {
        m_Wheel.Stop();
        m_Requests.Stop();
        if (m_pFeed)
        {
            m_pFeed.reset();
            CDBusKernelClient::Unload();
        }
        m_Road.Stop();
    }

    // Everything but the feed and the watchers, with a notification area when asked and trayer is
    // there; false with the benchmark skipped.
    bool Start(benchmark::State& state, bool trayHost = false)
    {
        std::string error;
        if (!m_Road.StartSuite(&error))
            return state.SkipWithError(error.c_str()), false;
        if (trayHost)
            state.counters["tray_host"] = m_Road.StartTrayHost();
        if (!m_Road.StartDaemon(&error))
            return state.SkipWithError(error.c_str()), false;
        return true;
    }
    // The feed and the watchers that time the wheel.
    bool Watch(benchmark::State& state)
    {
        std::string error;
        setenv("DISPLAY", m_Road.m_Xorg.DisplayName().c_str(), 1);
        if (!CDBusKernelClient::Initialize(*m_Road.m_pConnection, error))
            return state.SkipWithError(error.c_str()), false;
        m_pFeed.reset(new CArrivalLog);
        if (!m_pFeed->SetupFeed(nullptr, 0, 0, TP_FEED_NO_NOTIFY, nullptr) || !m_pFeed->StartFeed(0))
            return state.SkipWithError("the benchmark's feed does not start"), false;
        if (!m_Wheel.Start(m_Road.m_Xorg.DisplayName(), CDaemonRoad::kDeviceName, &error) ||
            !m_Requests.Start(m_Road.m_Bus.Address(), &error))
            return state.SkipWithError(error.c_str()), false;
        return true;
    }

    pid_t Daemon() { return m_Road.m_Daemon.Pid(); }
    pid_t Xorg() { return m_Road.m_Xorg.Pid(); }

    // Strokes back to back at the pad's rate, or queued at once for the pty to take as fast as it
    // can; the reports sent.
    size_t Strokes(int count, bool flood, std::vector<SSentReport>* sent = nullptr)
    {
        return Strokes(count, flood ? std::chrono::microseconds(0) : CDaemonRoad::kReportPeriod, sent);
    }
    size_t Strokes(int count, std::chrono::microseconds period, std::vector<SSentReport>* sent = nullptr)
    {
        for (int i = 0; i < count; ++i)
            m_Road.Stroke(period, sent);
        if (period.count() == 0)
            m_Road.m_Pad.WaitUntilTaken(std::chrono::seconds(120));
        return static_cast<size_t>(count) * CDaemonRoad::kReportsPerStroke;
    }

    // Waits until the daemon's CPU time stops growing (it has handled what came), within a bound.
    void WaitUntilDaemonRests()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        uint64_t last = ProcessCpuNs(Daemon());
        for (int quiet = 0; quiet < 3 && Clock::now() < deadline;)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const uint64_t now = ProcessCpuNs(Daemon());
            quiet = now - last < 2000000 ? quiet + 1 : 0;
            last = now;
        }
    }

    CDaemonRoad m_Road;
    std::unique_ptr<CArrivalLog> m_pFeed;
    CWheelWatch m_Wheel;
    CWheelRequestWatch m_Requests;
};

// The time from each of the daemon's wheel requests' packets to the benchmark's own feed (the
// driver's share), to the request on the bus and to the first of its wheel buttons at the X client,
// in microseconds. The packet is the report sent last
// before the benchmark's feed received that sequence number (a report is handled in well under the
// 12.5 ms between two). Requests whose packet or buttons cannot be told are counted apart.
struct SWheelTimes
{
    std::vector<double> toFeed;
    std::vector<double> toRequest;
    std::vector<double> toClient;
    // The daemon's own share (from the packet at the benchmark's feed to the request on the bus),
    // of the stroke's first request and of the others.
    std::vector<double> daemonFirst;
    std::vector<double> daemonLater;
    uint64_t requests = 0;
    uint64_t presses = 0;
    uint64_t untold = 0;
};

void MatchWheelTimes(const std::vector<SSentReport>& sent, const std::vector<CArrivalLog::SArrival>& arrivals,
                     const std::vector<CWheelRequestWatch::SRequest>& requests,
                     const std::vector<CWheelWatch::SPress>& presses, SWheelTimes* times)
{
    size_t press = 0;
    bool first = true;
    times->presses += presses.size();
    for (const CWheelRequestWatch::SRequest& request : requests)
    {
        ++times->requests;
        const size_t at = press;
        press += static_cast<size_t>(std::max(1, request.count));
        const auto arrival = std::find_if(arrivals.begin(), arrivals.end(), [&](const CArrivalLog::SArrival& a) {
            return a.sequence == request.sequence;
        });
        if (arrival == arrivals.end() || at >= presses.size() || presses[at].button != request.button)
        {
            ++times->untold;
            continue;
        }
        // The report sent last before the packet reached the feed.
        const auto after = std::upper_bound(sent.begin(), sent.end(), arrival->when,
                                            [](Clock::time_point when, const SSentReport& r) { return when < r.when; });
        if (after == sent.begin() || !std::prev(after)->moving)
        {
            ++times->untold;
            continue;
        }
        const Clock::time_point start = std::prev(after)->when;
        times->toFeed.push_back(std::chrono::duration<double, std::micro>(arrival->when - start).count());
        times->toRequest.push_back(std::chrono::duration<double, std::micro>(request.when - start).count());
        times->toClient.push_back(std::chrono::duration<double, std::micro>(presses[at].when - start).count());
        (first ? times->daemonFirst : times->daemonLater)
            .push_back(std::chrono::duration<double, std::micro>(request.when - arrival->when).count());
        first = false;
    }
}

const int kLatencyStrokes = 200;
const std::chrono::microseconds kMemoryReportPeriod{2000};
const char* const kDialogTitle = "Select program to run";
}  // namespace

// 200 strokes at the pad's 80 reports a second, each followed by a pause; with the argument 1 the
// configuration dialog of an action (run a program, on the left button) is open meanwhile, opened
// over the bus as the control panel opens it.
static void BM_DaemonReportToWheel(benchmark::State& state)
{
    CDaemonBench bench;
    if (!bench.Start(state) || !bench.Watch(state))
        return;
    CDaemonRoad& road = bench.m_Road;
    std::thread panel;
    Display* display = XOpenDisplay(road.m_Xorg.DisplayName().c_str());
    if (state.range(0))
    {
        const int handle = road.TouchpadHandle();
        if (handle < 0 || !display)
        {
            state.SkipWithError("no touchpad in the daemon");
            XCloseDisplay(display);
            return;
        }
        // The call returns once the dialog has closed.
        panel = std::thread([&road, handle] {
            RunDBusSend(road.m_Bus.Address(),
                        {"--reply-timeout=2147483647", "--dest=" + road.EnhBusName(), "/com/qelvaro/Enh/API",
                         "com.qelvaro.Enh.API.SendMessage", "uint32:36866", "uint64:1",
                         "int64:" + std::to_string((static_cast<int64_t>(handle) << 16) | 5)});
        });
        if (!WaitUntilTrue([&] { return ShownWindow(display, kDialogTitle) != None; }, std::chrono::seconds(60)))
            state.SkipWithError("the dialog did not show");
    }
    // Strokes before the count: the zones and the caches warm.
    bench.Strokes(3, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SWheelTimes times;
    for (auto _ : state)
    {
        if (state.error_occurred())
            break;
        const auto begin = Clock::now();
        for (int stroke = 0; stroke < kLatencyStrokes; ++stroke)
        {
            bench.m_pFeed->Take();
            bench.m_Requests.Clear();
            bench.m_Wheel.Clear();
            std::vector<SSentReport> sent;
            bench.Strokes(1, false, &sent);
            // The stroke's last buttons come well within the pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            MatchWheelTimes(sent, bench.m_pFeed->Take(), bench.m_Requests.Requests(), bench.m_Wheel.Presses(), &times);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    if (state.range(0))
    {
        const Window dialog = ShownWindow(display, kDialogTitle);
        state.counters["dialog_open_at_end"] = dialog != None;
        if (dialog != None)
            AskToClose(display, dialog);
    }
    if (panel.joinable())
        panel.join();
    if (display)
        XCloseDisplay(display);
    state.counters["strokes"] = kLatencyStrokes;
    state.counters["wheel_requests"] = static_cast<double>(times.requests);
    state.counters["wheel_presses"] = static_cast<double>(times.presses);
    state.counters["untold_requests"] = static_cast<double>(times.untold);
    state.counters["to_client_median_us"] = Median(times.toClient);
    state.counters["to_client_p99_us"] = Percentile(times.toClient, 0.99);
    state.counters["to_client_max_us"] = Percentile(times.toClient, 1.0);
    state.counters["to_feed_median_us"] = Median(times.toFeed);
    state.counters["to_feed_p99_us"] = Percentile(times.toFeed, 0.99);
    state.counters["to_request_median_us"] = Median(times.toRequest);
    state.counters["to_request_p99_us"] = Percentile(times.toRequest, 0.99);
    state.counters["daemon_first_median_us"] = Median(times.daemonFirst);
    state.counters["daemon_first_p99_us"] = Percentile(times.daemonFirst, 0.99);
    state.counters["daemon_later_median_us"] = Median(times.daemonLater);
    state.counters["daemon_later_p99_us"] = Percentile(times.daemonLater, 0.99);
    state.counters["load_average"] = LoadAverage();
}
BENCHMARK(BM_DaemonReportToWheel)->ArgName("dialog")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The CPU time of the daemon's threads per report sent, its idle rate over the same time taken
// off: strokes back to back at 80 reports a second (argument 80), or queued at once for the pty to
// take as fast as it accepts them (argument 0). The server's CPU per report beside it.
static void BM_DaemonCpuPerReport(benchmark::State& state)
{
    CDaemonBench bench;
    if (!bench.Start(state))
        return;
    const bool flood = state.range(0) == 0;
    const int strokes = flood ? 200 : 60;
    std::string error;
    CWheelWatch wheel;
    if (!wheel.Start(bench.m_Road.m_Xorg.DisplayName(), CDaemonRoad::kDeviceName, &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    bench.Strokes(3, false);
    bench.WaitUntilDaemonRests();
    // The idle rate of both processes.
    const auto idleStart = Clock::now();
    const uint64_t idleDaemon = ProcessCpuNs(bench.Daemon());
    const uint64_t idleXorg = ProcessCpuNs(bench.Xorg());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const double daemonIdlePerSecond = static_cast<double>(ProcessCpuNs(bench.Daemon()) - idleDaemon) / idleSeconds;
    const double xorgIdlePerSecond = static_cast<double>(ProcessCpuNs(bench.Xorg()) - idleXorg) / idleSeconds;
    wheel.Clear();
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const uint64_t daemonBefore = ProcessCpuNs(bench.Daemon());
        const uint64_t xorgBefore = ProcessCpuNs(bench.Xorg());
        const auto threadsBefore = ThreadFigures(bench.Daemon());
        const size_t reports = bench.Strokes(strokes, flood);
        const double sending = std::chrono::duration<double>(Clock::now() - start).count();
        bench.WaitUntilDaemonRests();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The GUI thread's share and the other threads', in CPU and in wake-ups per report.
        const auto threadsAfter = ThreadFigures(bench.Daemon());
        double guiNs = 0, otherNs = 0, guiWakes = 0, otherWakes = 0;
        for (const auto& thread : threadsAfter)
        {
            const auto was = threadsBefore.find(thread.first);
            const double ns = static_cast<double>(thread.second.cpuNs - (was == threadsBefore.end() ? 0 : was->second.cpuNs));
            const double wakes =
                static_cast<double>(thread.second.voluntary - (was == threadsBefore.end() ? 0 : was->second.voluntary));
            (thread.first == bench.Daemon() ? guiNs : otherNs) += ns;
            (thread.first == bench.Daemon() ? guiWakes : otherWakes) += wakes;
        }
        const double count = static_cast<double>(reports);
        state.counters["gui_thread_ns_per_report"] = guiNs / count;
        state.counters["other_threads_ns_per_report"] = otherNs / count;
        state.counters["gui_thread_wakeups_per_report"] = guiWakes / count;
        state.counters["other_threads_wakeups_per_report"] = otherWakes / count;
        const double daemon = static_cast<double>(ProcessCpuNs(bench.Daemon()) - daemonBefore) - daemonIdlePerSecond * seconds;
        const double xorg = static_cast<double>(ProcessCpuNs(bench.Xorg()) - xorgBefore) - xorgIdlePerSecond * seconds;
        state.SetIterationTime(seconds);
        state.counters["reports"] = static_cast<double>(reports);
        state.counters["reports_per_s"] = static_cast<double>(reports) / sending;
        state.counters["daemon_ns_per_report"] = daemon / static_cast<double>(reports);
        state.counters["xorg_ns_per_report"] = xorg / static_cast<double>(reports);
        state.counters["daemon_idle_us_per_s"] = daemonIdlePerSecond / 1000;
        state.counters["load_average"] = LoadAverage();
    }
    state.counters["wheel_presses"] = static_cast<double>(wheel.Count());
    wheel.Stop();
}
BENCHMARK(BM_DaemonCpuPerReport)->ArgName("rate")->Arg(80)->Arg(0)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The daemon left alone for a minute after a few strokes and flicks: the wake-ups of each of its
// threads (switches it made by itself) by its role, then in a second minute what its GUI thread
// ran when it woke, by name. Printed as a table; the GUI thread's and the other threads' sums and
// the timers' runs as counters.
static void BM_DaemonIdleWakeUps(benchmark::State& state)
{
    CDaemonBench bench;
    if (!bench.Start(state, true))
        return;
    const pid_t pid = bench.Daemon();
    // Strokes that lift slowly and flicks that coast: what they start ends with them.
    bench.Strokes(3, false);
    for (int i = 0; i < 3; ++i)
        bench.m_Road.Stroke(CDaemonRoad::kReportPeriod, nullptr, true);
    bench.WaitUntilDaemonRests();
    const std::map<pid_t, std::string> roles = ThreadRoles(pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (auto _ : state)
    {
        const auto before = ThreadFigures(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(60));
        const auto after = ThreadFigures(pid);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        uint64_t gui = 0;
        uint64_t others = 0;
        std::fprintf(stderr, "the daemon's wake-ups over %.1f s left alone, by thread:\n", seconds);
        for (const auto& thread : after)
        {
            const auto was = before.find(thread.first);
            const uint64_t wakes = thread.second.voluntary - (was == before.end() ? 0 : was->second.voluntary);
            const auto role = roles.find(thread.first);
            std::string name = thread.first == pid ? "GUI thread" : role != roles.end() ? role->second : thread.second.name;
            if (was == before.end())
                name += " (started during the count)";
            std::fprintf(stderr, "  %-40s %6llu  (CPU %.2f ms)\n", name.c_str(), static_cast<unsigned long long>(wakes),
                         static_cast<double>(thread.second.cpuNs - (was == before.end() ? 0 : was->second.cpuNs)) / 1e6);
            (thread.first == pid ? gui : others) += wakes;
        }
        state.counters["gui_thread_wakeups"] = static_cast<double>(gui);
        state.counters["other_threads_wakeups"] = static_cast<double>(others);
        state.counters["load_average"] = LoadAverage();
    }
    const std::vector<SHandlerCount> handlers = CountGuiHandlers(pid, std::chrono::seconds(60), bench.m_Road.m_Root.Root());
    if (handlers.empty())
        std::fprintf(stderr, "no gdb: the GUI thread's handlers are not counted\n");
    else
        std::fprintf(stderr, "what the GUI thread ran over the next 60 s:\n");
    for (const SHandlerCount& handler : handlers)
    {
        std::fprintf(stderr, "  %-52s %6llu\n", handler.name.c_str(), static_cast<unsigned long long>(handler.hits));
        if (handler.name == "exit timer (250 ms)")
            state.counters["exit_timer_runs"] = static_cast<double>(handler.hits);
        else if (handler.name == "window timers, all")
            state.counters["window_timer_runs"] = static_cast<double>(handler.hits);
    }
    state.counters["daemon_alive"] = bench.m_Road.m_Daemon.IsRunning();
}
BENCHMARK(BM_DaemonIdleWakeUps)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// Resident memory of the daemon and of the control panel (its main sheet shown) after their start
// and after 10,000 reports of strokes that scroll, in kB, with the shared part (the plug-in block)
// and the graphics drivers each has mapped.
static void BM_ResidentMemory(benchmark::State& state)
{
    CDaemonBench bench;
    if (!bench.Start(state, true))
        return;
    CDaemonRoad& road = bench.m_Road;
    std::string error;
    CChildProcess panel;
    if (!StageControlPanelFiles(&error) ||
        !StartControlPanel(panel, road.m_Xorg.DisplayName(), road.Home(), road.m_Root.Root() + "/cpl.txt", &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!WaitUntilTrue([&] { return !FindShownWindow(road.m_Xorg.DisplayName(), "^Mouse Properties$").empty(); },
                       std::chrono::seconds(60)))
    {
        state.SkipWithError(("the control panel's sheet did not show: " + ReadText(road.m_Root.Root() + "/cpl.txt")).c_str());
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto note = [&state](const char* who, pid_t pid, const char* when) {
        state.counters[std::string(who) + "_rss_kb_" + when] = static_cast<double>(ResidentKb(pid));
        state.counters[std::string(who) + "_shmem_kb_" + when] = static_cast<double>(ResidentKb(pid, "RssShmem"));
        const std::vector<std::string> drivers = MappedGraphicsDrivers(pid);
        state.counters[std::string(who) + "_graphics_drivers_" + when] = static_cast<double>(drivers.size());
        std::string names;
        for (const std::string& driver : drivers)
            names += " " + driver;
        std::fprintf(stderr, "%s %s: %llu kB resident, graphics drivers mapped:%s\n", who, when,
                     static_cast<unsigned long long>(ResidentKb(pid)), names.empty() ? " none" : names.c_str());
    };
    for (auto _ : state)
    {
        note("daemon", bench.Daemon(), "start");
        note("panel", panel.Pid(), "start");
        const auto start = Clock::now();
        size_t reports = 0;
        CWheelWatch wheel;
        std::string watchError;
        const bool watching = wheel.Start(road.m_Xorg.DisplayName(), CDaemonRoad::kDeviceName, &watchError);
        // Strokes that scroll, at six times the pad's rate so that the 10,000 take half a minute.
        while (reports < 10000)
            reports += bench.Strokes(1, kMemoryReportPeriod);
        bench.WaitUntilDaemonRests();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["reports"] = static_cast<double>(reports);
        state.counters["wheel_presses"] = watching ? static_cast<double>(wheel.Count()) : -1;
        wheel.Stop();
        note("daemon", bench.Daemon(), "after");
        note("panel", panel.Pid(), "after");
    }
    CloseControlPanel(panel, road.m_Xorg.DisplayName(), 10000);
}
BENCHMARK(BM_ResidentMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
