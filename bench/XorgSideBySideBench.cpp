// The X server's CPU time per motion event with this driver beside the server's own floor: one
// headless Xorg with the driver on the emulated touchpad and the server's inputtest driver on its
// socket (twice, for the self-check), flooded in turns (A B A B ...) with the same number of motion
// events. Per round the server's CPU time (utime + stime of /proc/<pid>/stat) over the events a
// client received from that device; reported are the median per event of each, their ratio and the
// spread of the rounds. The self-check floods inputtest against inputtest, which shows the method's
// noise. A third benchmark feeds the touchpad at 80 packets per second and reports the server's
// share of a core. Root only; reported, never asserted. QELVARO_BENCH_EVENTS sets the events of a
// round (20000), QELVARO_BENCH_ROUNDS the rounds of each device (7), after one uncounted round
// of each; QELVARO_BENCH_VERBOSE prints every round.
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "TempRoot.h"

// After the project headers: Xlib defines words such as Status.
#include "BenchXorg.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>
#include <xorg/xf86-input-inputtest-protocol.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using Touchpad = CEmulatedPS2Touchpad;

uint64_t Setting(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    const uint64_t value = text ? std::strtoull(text, nullptr, 10) : 0;
    return value ? value : fallback;
}

// utime + stime of the whole process, in seconds.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields are counted from its closing parenthesis.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        else if (index == 15)
        {
            stime = std::strtoull(field.c_str(), nullptr, 10);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The spread of the rounds: (largest - smallest) / median.
double Spread(const std::vector<double>& values)
{
    const double median = Median(values);
    if (values.empty() || median <= 0)
        return 0;
    const auto range = std::minmax_element(values.begin(), values.end());
    return (*range.second - *range.first) / median;
}

// A client of inputtest's socket: the version handshake, then relative motion events.
class CInputTestClient
{
public:
    ~CInputTestClient()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Connect(const std::string& path, std::string* error)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        while (Clock::now() < deadline)
        {
            m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            {
                xf86ITEventClientVersion version{};
                version.header.length = sizeof(version);
                version.header.type = XF86IT_EVENT_CLIENT_VERSION;
                version.major = XF86IT_PROTOCOL_VERSION_MAJOR;
                version.minor = XF86IT_PROTOCOL_VERSION_MINOR;
                xf86ITResponseServerVersion reply{};
                if (WriteAll(&version, sizeof(version)) && ReadAll(&reply, sizeof(reply)) &&
                    reply.header.type == XF86IT_RESPONSE_SERVER_VERSION)
                    return true;
                *error = "inputtest refused the protocol version";
                return false;
            }
            if (m_fd >= 0)
                close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        *error = "no inputtest socket at " + path;
        return false;
    }
    bool Motion(int dx, int dy)
    {
        xf86ITEventMotion motion{};
        motion.header.length = sizeof(motion);
        motion.header.type = XF86IT_EVENT_MOTION;
        motion.is_absolute = 0;
        motion.valuators.mask[0] = 0x3;
        motion.valuators.valuators[0] = dx;
        motion.valuators.valuators[1] = dy;
        return WriteAll(&motion, sizeof(motion));
    }

private:
    bool WriteAll(const void* data, size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        while (size)
        {
            const ssize_t written = write(m_fd, bytes, size);
            if (written <= 0)
                return false;
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }
    bool ReadAll(void* data, size_t size)
    {
        char* bytes = static_cast<char*>(data);
        while (size)
        {
            const ssize_t got = read(m_fd, bytes, size);
            if (got <= 0)
                return false;
            bytes += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }
    int m_fd = -1;
};

// One Xorg with the driver on the emulated touchpad ("Touchpad") and two inputtest pointers
// ("Floor", "Floor2"), and a client that counts each device's raw motion events.
class CSideBySide
{
public:
    bool Start(benchmark::State& state)
    {
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
        {
            state.SkipWithError(why.c_str());
            return false;
        }
        AnswerAsTheMakersTouchpad(m_Pad);
        SXorgOptions options;
        options.moduleFolder = QELVARO_XMODULE_DIR;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
        for (const char* name : {"Floor", "Floor2"})
        {
            SXorgInputDevice floor;
            floor.identifier = name;
            floor.driver = "inputtest";
            floor.options = {{"SocketPath", m_Root.Prepare(std::string("/tmp/") + name + ".socket")},
                             {"DeviceType", "Pointer"},
                             {"AccelerationProfile", "-1"}};
            floor.layoutRole = "SendCoreEvents";
            options.inputDevices.push_back(floor);
        }
        std::string error;
        if (!m_Bus.Start(&error) || !m_Xorg.Start(options, &error) ||
            !m_Floor[0].Connect(m_Root.Prepare("/tmp/Floor.socket"), &error) ||
            !m_Floor[1].Connect(m_Root.Prepare("/tmp/Floor2.socket"), &error))
        {
            state.SkipWithError(error.c_str());
            return false;
        }
        m_pDisplay = OpenRawEventDisplay(state, m_Xorg, &m_iOpcode, {XI_RawMotion});
        if (!m_pDisplay)
            return false;
        int count = 0;
        XIDeviceInfo* devices = XIQueryDevice(m_pDisplay, XIAllDevices, &count);
        for (int i = 0; i < count; ++i)
            m_Ids[devices[i].name] = devices[i].deviceid;
        XIFreeDeviceInfo(devices);
        if (!m_Ids.count("Touchpad") || !m_Ids.count("Floor") || !m_Ids.count("Floor2"))
        {
            state.SkipWithError("a device of the side-by-side server is missing");
            return false;
        }
        // A finger that has landed: the first packets of a touch move nothing.
        for (int i = 0; i < 8; ++i)
            m_Pad.SendToHost(Report());
        Drain("Touchpad", 8, std::chrono::milliseconds(500));
        return true;
    }
    ~CSideBySide()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }

    // Floods the device with events motion events and waits until they came or a quiet half
    // second passed; the server's CPU seconds per event received.
    double Round(const std::string& device, uint64_t events)
    {
        const double before = ProcessCpuSeconds(m_Xorg.Pid());
        if (device == "Touchpad")
        {
            std::vector<uint8_t> stream;
            stream.reserve(events * 6);
            for (uint64_t i = 0; i < events; ++i)
            {
                const std::vector<uint8_t> report = Report();
                stream.insert(stream.end(), report.begin(), report.end());
            }
            m_Pad.SendToHost(stream);
        }
        else
        {
            CInputTestClient& floor = m_Floor[device == "Floor" ? 0 : 1];
            for (uint64_t i = 0; i < events; ++i)
                floor.Motion(Step(), 0);
        }
        const uint64_t received = Drain(device, events, std::chrono::milliseconds(2000));
        const double after = ProcessCpuSeconds(m_Xorg.Pid());
        m_ulShortest = std::min(m_ulShortest, received);
        if (std::getenv("QELVARO_BENCH_VERBOSE"))
            std::fprintf(stderr, "%s: %llu of %llu events, %.3f s\n", device.c_str(),
                         static_cast<unsigned long long>(received), static_cast<unsigned long long>(events),
                         after - before);
        return received ? (after - before) / static_cast<double>(received) : 0;
    }

    // Feeds the touchpad at rate packets per second for seconds; the server's share of a core.
    double ShareAt(double rate, double seconds)
    {
        const auto period = std::chrono::duration<double>(1.0 / rate);
        const auto start = Clock::now();
        const double before = ProcessCpuSeconds(m_Xorg.Pid());
        const uint64_t packets = static_cast<uint64_t>(rate * seconds);
        for (uint64_t i = 0; i < packets; ++i)
        {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * i));
            m_Pad.SendToHost(Report());
            Drain("Touchpad", 0, std::chrono::milliseconds(0));
        }
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * packets));
        const double cpu = ProcessCpuSeconds(m_Xorg.Pid()) - before;
        return cpu / std::chrono::duration<double>(Clock::now() - start).count();
    }

    // The fewest events a round brought.
    uint64_t Shortest() const { return m_ulShortest; }
    void ResetShortest() { m_ulShortest = UINT64_MAX; }

private:
    // A sweep to and fro across the pad, one report after another; the same steps for inputtest.
    int Step()
    {
        if (++m_iStep == 100)
        {
            m_iStep = 0;
            m_iDirection = -m_iDirection;
        }
        return 4 * m_iDirection;
    }
    std::vector<uint8_t> Report()
    {
        m_ulX += 6 * Step();
        Touchpad::SAbsoluteReport report;
        report.x = m_ulX;
        report.y = 2500;
        report.z = 62;
        return Touchpad::AbsoluteReport(report);
    }
    // Counts the device's raw motion events until there are events of them, or none came for
    // quiet; the count.
    uint64_t Drain(const std::string& device, uint64_t events, std::chrono::milliseconds quiet)
    {
        const int id = m_Ids[device];
        uint64_t received = 0;
        auto last = Clock::now();
        while (received < events || events == 0)
        {
            if (!XPending(m_pDisplay))
            {
                if (Clock::now() - last >= quiet)
                    break;
                WaitForDisplayInput(m_pDisplay);
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if (event.xcookie.type != GenericEvent || event.xcookie.extension != m_iOpcode ||
                event.xcookie.evtype != XI_RawMotion || !XGetEventData(m_pDisplay, &event.xcookie))
                continue;
            const XIRawEvent* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            if (raw->sourceid == id)
            {
                ++received;
                last = Clock::now();
            }
            XFreeEventData(m_pDisplay, &event.xcookie);
        }
        return received;
    }

    CScopedTempRoot m_Root;
    CPrivateBus m_Bus;
    Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    CInputTestClient m_Floor[2];
    Display* m_pDisplay = nullptr;
    int m_iOpcode = 0;
    std::map<std::string, int> m_Ids;
    int m_iStep = 0;
    int m_iDirection = 1;
    uint32_t m_ulX = 2000;
    uint64_t m_ulShortest = UINT64_MAX;
};

// A and B in turns; the median nanoseconds per event of each, their ratio and the spreads.
void Compare(benchmark::State& state, const std::string& first, const std::string& second)
{
    CSideBySide server;
    if (!server.Start(state))
        return;
    const uint64_t events = Setting("QELVARO_BENCH_EVENTS", 20000);
    const uint64_t rounds = Setting("QELVARO_BENCH_ROUNDS", 7);
    std::vector<double> a;
    std::vector<double> b;
    // A round of each first, not counted: the first flood after the start finds the server cold.
    server.Round(first, events);
    server.Round(second, events);
    server.ResetShortest();
    for (auto _ : state)
    {
        for (uint64_t round = 0; round < rounds; ++round)
        {
            a.push_back(server.Round(first, events));
            b.push_back(server.Round(second, events));
        }
    }
    const double medianA = Median(a);
    const double medianB = Median(b);
    state.counters["a_ns_per_event"] = 1e9 * medianA;
    state.counters["b_ns_per_event"] = 1e9 * medianB;
    state.counters["ratio"] = medianB > 0 ? medianA / medianB : 0;
    state.counters["a_spread"] = Spread(a);
    state.counters["b_spread"] = Spread(b);
    state.counters["rounds"] = static_cast<double>(rounds);
    // Below 1 when a round lost events (the per-event figures count those that came).
    state.counters["fewest_events_share"] = static_cast<double>(server.Shortest()) / static_cast<double>(events);
}
}  // namespace

// A: the driver on the touchpad; B: inputtest.
static void BM_ServerCpuPerEvent_DriverAgainstInputTest(benchmark::State& state)
{
    Compare(state, "Touchpad", "Floor");
}
BENCHMARK(BM_ServerCpuPerEvent_DriverAgainstInputTest)->Iterations(1)->Unit(benchmark::kSecond);

// A and B both inputtest: how far apart the method puts two equal devices.
static void BM_ServerCpuPerEvent_SelfCheck(benchmark::State& state) { Compare(state, "Floor", "Floor2"); }
BENCHMARK(BM_ServerCpuPerEvent_SelfCheck)->Iterations(1)->Unit(benchmark::kSecond);

// The touchpad at 80 packets per second for five seconds: the server's share of a core.
static void BM_ServerShareOfACoreAt80Packets(benchmark::State& state)
{
    CSideBySide server;
    if (!server.Start(state))
        return;
    double share = 0;
    for (auto _ : state)
        share = server.ShareAt(80, 5);
    state.counters["core_share"] = share;
}
BENCHMARK(BM_ServerShareOfACoreAt80Packets)->Iterations(1)->Unit(benchmark::kSecond);
