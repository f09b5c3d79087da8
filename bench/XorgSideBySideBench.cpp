// The X server's CPU time per packet with this driver beside the server's own floor: one headless
// Xorg with the driver on the emulated touchpad and the server's inputtest driver on its socket
// (twice, for the self-check), fed in interleaved slices A1 B1 A2 B2 ... with the same number of
// packets (relative motion events for inputtest). A slice's CPU time is that of every thread of the
// server (/proc/<pid>/task/*/schedstat) less the server's idle rate over the slice's wall time;
// it is counted per packet sent (what the device produces) and per event a client received.
//
// Two feeds: a flood as fast as the pty (or the socket) accepts, each packet a step of a slow
// to-and-fro one-finger motion, and the device's own 80 packets per second in strokes (a touch
// that sweeps to and fro, then a lift of a few packets). For the driver's slices the packets that
// brought no event are told apart by the driver's shared packet queue, which a reader thread of
// this process follows: lifted (no finger), filtered (taken into the queue, no motion posted),
// unnumbered (dropped before the queue) and lost (posted, no event at the client).
//
// Reported are the medians of the slices, the ratio A/B of each repetition (its median and range),
// the server's input thread's and main thread's shares and how often each thread was put on a CPU
// per packet (a thread the driver's packets wake for nothing shows there). The self-check feeds
// inputtest against inputtest and shows the method's noise. Root only; reported, never asserted.
// Settings: QELVARO_BENCH_EVENTS (packets of a flood slice, 20000), QELVARO_BENCH_ROUNDS
// (repetitions, 5, after one uncounted round of each device), QELVARO_BENCH_PACED_PACKETS (packets
// of an 80 packets/s slice, 400), QELVARO_BENCH_IDLE_MS (each of the two idle measurements, 1000),
// QELVARO_BENCH_VERBOSE (every slice on standard error). To see where a thread's time goes, sample
// it while the benchmark feeds it (perf comes with scripts/install-deps profile):
// perf record --call-graph dwarf -t <id of the server's InputThread, under /proc/<pid>/task>.
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "ProcessedItemQueue.h"
#include "TempRoot.h"

// After the project headers: Xlib defines words such as Status.
#include "BenchXorg.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>
#include <xorg/xf86-input-inputtest-protocol.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef QELVARO_BUILD_TYPE
#define QELVARO_BUILD_TYPE "unknown"
#endif

namespace
{
using Clock = std::chrono::steady_clock;
using Touchpad = CEmulatedPS2Touchpad;

const char* const kTouchpad = "Touchpad";
const char* const kInputThread = "InputThread";

uint64_t Setting(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    const uint64_t value = text ? std::strtoull(text, nullptr, 10) : 0;
    return value ? value : fallback;
}

bool Verbose() { return std::getenv("QELVARO_BENCH_VERBOSE") != nullptr; }

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The CPU time of each thread of a process by thread name (threads of one name summed), and in
// all, in nanoseconds; and how often each was put on a CPU (its wake-ups, near enough). The main
// thread is told apart from the helper threads that carry its name (the driver's among them).
struct SThreadsCpu
{
    std::map<std::string, double> byName;
    std::map<std::string, double> runsByName;
    double total = 0;

    double Of(const std::string& name) const
    {
        const auto found = byName.find(name);
        return found == byName.end() ? 0 : found->second;
    }
    double RunsOf(const std::string& name) const
    {
        const auto found = runsByName.find(name);
        return found == runsByName.end() ? 0 : found->second;
    }
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

const char* const kMainThread = "main";
// The server's other threads of its own name: the driver's threads among them.
const char* const kHelperThreads = "Xorg helper";

SThreadsCpu ThreadsCpu(pid_t pid)
{
    SThreadsCpu cpu;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(folder.c_str());
    if (!tasks)
        return cpu;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = folder + "/" + entry->d_name;
        // Nanoseconds spent on a CPU, nanoseconds waiting for one, times run on one.
        std::istringstream schedstat(ReadFile(task + "/schedstat"));
        double ns = 0, waited = 0, runs = 0;
        schedstat >> ns >> waited >> runs;
        std::string name = ReadFile(task + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (std::strtol(entry->d_name, nullptr, 10) == pid)
            name = kMainThread;
        else if (name == "Xorg")
            name = kHelperThreads;
        cpu.byName[name] += ns;
        cpu.runsByName[name] += runs;
        cpu.total += ns;
    }
    closedir(tasks);
    return cpu;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Smallest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double Largest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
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

// What the driver made of the packets it numbered, as its shared packet queue shows them.
struct SQueueCounts
{
    uint64_t numbered = 0;  // entries of packets sent
    uint64_t lifted = 0;    // of those, without a finger (Z 0)
    uint64_t posted = 0;    // of those, with motion for the X server
    uint64_t made = 0;      // entries the driver made itself (no raw packet behind them)
    uint64_t unread = 0;    // entries overwritten before the reader saw them
};

// Follows the driver's shared packet queue from a thread of its own, every 100 microseconds: the
// queue keeps 640 entries, which a flood fills in a few milliseconds.
class CPacketQueueReader
{
public:
    ~CPacketQueueReader() { Stop(); }

    bool Start(int device)
    {
        if (!m_Queue.Initialize(0, device, 1, 1) || !m_Queue.IsShared() || m_Queue.GetCapacity() == 0)
            return false;
        m_ulLast = m_Queue.GetNewestSequence();
        m_bRunning = true;
        m_Thread = std::thread([this] { Run(); });
        return true;
    }
    void Stop()
    {
        if (!m_bRunning)
            return;
        m_bRunning = false;
        m_Thread.join();
    }
    // The counts once every entry published by now has been read.
    SQueueCounts Counts()
    {
        const uint32_t newest = m_Queue.GetNewestSequence();
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (m_bRunning && static_cast<int32_t>(m_ulSeen.load() - newest) < 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        SQueueCounts counts;
        counts.numbered = m_ulNumbered;
        counts.lifted = m_ulLifted;
        counts.posted = m_ulPosted;
        counts.made = m_ulMade;
        counts.unread = m_ulUnread;
        return counts;
    }

private:
    void Run()
    {
        const uint32_t capacity = m_Queue.GetCapacity();
        while (m_bRunning)
        {
            const uint32_t newest = m_Queue.GetNewestSequence();
            for (uint32_t number = m_ulLast + 1; static_cast<int32_t>(newest - number) >= 0; ++number)
            {
                SProcessedPacket packet;
                if (newest - number >= capacity || !m_Queue.CopyQPacket(number, &packet))
                {
                    ++m_ulUnread;
                    continue;
                }
                if (packet.RawX == 0 && packet.RawY == 0 && packet.RawZ == 0)
                {
                    ++m_ulMade;
                    continue;
                }
                ++m_ulNumbered;
                const bool moves = (packet.DeltaX != 0 || packet.DeltaY != 0) &&
                                   !(packet.ExtendedState & eESMotionSuppressed) &&
                                   !(packet.SuppressFlags & eSFNeverToOS) && packet.FingerIndex == 0;
                if (moves)
                    ++m_ulPosted;
                else if (packet.RawZ == 0)
                    ++m_ulLifted;
            }
            m_ulLast = newest;
            m_ulSeen = newest;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    CProcessedPacketQueue m_Queue;
    std::thread m_Thread;
    std::atomic<bool> m_bRunning{false};
    uint32_t m_ulLast = 0;
    std::atomic<uint32_t> m_ulSeen{0};
    std::atomic<uint64_t> m_ulNumbered{0};
    std::atomic<uint64_t> m_ulLifted{0};
    std::atomic<uint64_t> m_ulPosted{0};
    std::atomic<uint64_t> m_ulMade{0};
    std::atomic<uint64_t> m_ulUnread{0};
};

// The packets of a slice that brought no event at the client, by why.
struct SNoEvent
{
    uint64_t lifted = 0;      // no finger on the pad
    uint64_t filtered = 0;    // in the driver's queue without motion for the server
    uint64_t unnumbered = 0;  // never reached the driver's queue
    uint64_t lost = 0;        // posted (or sent to inputtest) without an event at the client
    uint64_t unread = 0;      // queue entries the reader missed: the reasons above are short of them
    uint64_t made = 0;        // queue entries of the driver's own, not counted above

    SNoEvent& operator+=(const SNoEvent& other)
    {
        lifted += other.lifted;
        filtered += other.filtered;
        unnumbered += other.unnumbered;
        lost += other.lost;
        unread += other.unread;
        made += other.made;
        return *this;
    }
};

uint64_t Less(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// One slice of one device.
struct SSlice
{
    uint64_t sent = 0;
    uint64_t received = 0;
    double cpuNs = 0;          // every thread (the idle rate taken off at the end)
    double inputThreadNs = 0;  // the input thread
    double seconds = 0;
    SNoEvent noEvent;
    std::map<std::string, double> threadNs;    // by thread name, idle included
    std::map<std::string, double> threadRuns;  // times each was put on a CPU, idle included

    double PerPacket() const { return sent ? cpuNs / static_cast<double>(sent) : 0; }
    double PerEvent() const { return received ? cpuNs / static_cast<double>(received) : 0; }
    double InputThreadPerPacket() const { return sent ? inputThreadNs / static_cast<double>(sent) : 0; }
    // A thread's CPU per packet sent, idle included.
    double ThreadPerPacket(const std::string& thread) const
    {
        const auto found = threadNs.find(thread);
        return sent && found != threadNs.end() ? found->second / static_cast<double>(sent) : 0;
    }
    // How often a thread was put on a CPU per packet sent.
    double RunsPerPacket(const std::string& thread) const
    {
        const auto found = threadRuns.find(thread);
        return sent && found != threadRuns.end() ? found->second / static_cast<double>(sent) : 0;
    }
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
        options.inputDevices.push_back(SXorgInputDevice::Ravlin(kTouchpad, m_Pad.SlavePath()));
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
        if (!m_Ids.count(kTouchpad) || !m_Ids.count("Floor") || !m_Ids.count("Floor2"))
        {
            state.SkipWithError("a device of the side-by-side server is missing");
            return false;
        }
        // A finger that has landed: the first packets of a touch move nothing.
        for (int i = 0; i < 8; ++i)
            m_Pad.SendToHost(Report(true));
        Drain(kTouchpad, 8, std::chrono::milliseconds(500));
        // The touchpad is the driver's first device.
        m_bQueueRead = m_Queue.Start(0);
        if (!m_bQueueRead)
            std::fprintf(stderr, "the driver's packet queue cannot be read: no reasons for packets without events\n");
        return true;
    }
    ~CSideBySide()
    {
        m_Queue.Stop();
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }

    // The server's CPU nanoseconds per second while nothing is fed, over the given time: all of
    // its threads, and the input thread.
    void MeasureIdle(std::chrono::milliseconds duration)
    {
        const SThreadsCpu before = ThreadsCpu(m_Xorg.Pid());
        const auto start = Clock::now();
        std::this_thread::sleep_for(duration);
        const SThreadsCpu after = ThreadsCpu(m_Xorg.Pid());
        const double seconds = Seconds(Clock::now() - start);
        m_IdleRates.push_back((after.total - before.total) / seconds);
        m_InputIdleRates.push_back((after.Of(kInputThread) - before.Of(kInputThread)) / seconds);
    }
    double IdleRate() const { return Median(m_IdleRates); }

    // Takes the idle rates measured so far off the slices' CPU times.
    void TakeOffIdle(std::vector<SSlice>& slices) const
    {
        for (SSlice& slice : slices)
        {
            slice.cpuNs -= IdleRate() * slice.seconds;
            slice.inputThreadNs -= Median(m_InputIdleRates) * slice.seconds;
        }
    }

    // Floods the device with packets and waits until each brought its event or a quiet second
    // passed.
    SSlice Flood(const std::string& device, uint64_t packets)
    {
        SSlice slice;
        slice.sent = packets;
        std::vector<uint8_t> stream;
        if (device == kTouchpad)
        {
            stream.reserve(packets * 6);
            for (uint64_t i = 0; i < packets; ++i)
            {
                const std::vector<uint8_t> report = Report(true);
                stream.insert(stream.end(), report.begin(), report.end());
            }
        }
        const SQueueCounts queueBefore = QueueCounts(device);
        const SThreadsCpu before = ThreadsCpu(m_Xorg.Pid());
        const auto start = Clock::now();
        if (device == kTouchpad)
            m_Pad.SendToHost(stream);
        else
        {
            CInputTestClient& floor = Floor(device);
            for (uint64_t i = 0; i < packets; ++i)
                floor.Motion(Step(), 0);
        }
        const auto quiet = std::chrono::milliseconds(1000);
        slice.received = Drain(device, packets, quiet);
        Finish(device, before, start, queueBefore, 0, &slice);
        Note("flood", device, slice);
        return slice;
    }

    // Feeds the device at rate packets per second. The touchpad's packets are strokes: strokeLength
    // packets with the finger down, then liftLength without it.
    SSlice Paced(const std::string& device, uint64_t packets, double rate, uint64_t strokeLength, uint64_t liftLength)
    {
        SSlice slice;
        slice.sent = packets;
        const auto period = std::chrono::duration<double>(1.0 / rate);
        const SQueueCounts queueBefore = QueueCounts(device);
        const SThreadsCpu before = ThreadsCpu(m_Xorg.Pid());
        const auto start = Clock::now();
        uint64_t lifted = 0;
        for (uint64_t i = 0; i < packets; ++i)
        {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * i));
            if (device == kTouchpad)
            {
                const bool down = i % (strokeLength + liftLength) < strokeLength;
                lifted += down ? 0 : 1;
                m_Pad.SendToHost(Report(down));
            }
            else
                Floor(device).Motion(Step(), 0);
            slice.received += Drain(device, 0, std::chrono::milliseconds(0));
        }
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * packets));
        // What is still on its way arrives within a period.
        slice.received += Drain(device, 0, std::chrono::duration_cast<std::chrono::milliseconds>(period));
        Finish(device, before, start, queueBefore, lifted, &slice);
        Note("80/s", device, slice);
        return slice;
    }

    // Feeds the touchpad at rate packets per second for seconds; the server's share of a core.
    double ShareAt(double rate, double seconds)
    {
        const auto period = std::chrono::duration<double>(1.0 / rate);
        const auto start = Clock::now();
        const double before = ThreadsCpu(m_Xorg.Pid()).total;
        const uint64_t packets = static_cast<uint64_t>(rate * seconds);
        for (uint64_t i = 0; i < packets; ++i)
        {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * i));
            m_Pad.SendToHost(Report(true));
            Drain(kTouchpad, 0, std::chrono::milliseconds(0));
        }
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * packets));
        const double cpu = ThreadsCpu(m_Xorg.Pid()).total - before;
        return cpu / 1e9 / Seconds(Clock::now() - start);
    }

private:
    CInputTestClient& Floor(const std::string& device) { return m_Floor[device == "Floor" ? 0 : 1]; }

    SQueueCounts QueueCounts(const std::string& device)
    {
        return device == kTouchpad && m_bQueueRead ? m_Queue.Counts() : SQueueCounts();
    }

    // The slice's CPU time with the idle rate taken off, and the reasons of its packets without an
    // event.
    void Finish(const std::string& device, const SThreadsCpu& before, Clock::time_point start,
                const SQueueCounts& queueBefore, uint64_t lifted, SSlice* slice)
    {
        const SThreadsCpu after = ThreadsCpu(m_Xorg.Pid());
        slice->seconds = Seconds(Clock::now() - start);
        slice->cpuNs = after.total - before.total;
        slice->inputThreadNs = after.Of(kInputThread) - before.Of(kInputThread);
        for (const auto& thread : after.byName)
        {
            slice->threadNs[thread.first] = thread.second - before.Of(thread.first);
            slice->threadRuns[thread.first] = after.RunsOf(thread.first) - before.RunsOf(thread.first);
        }

        const uint64_t missing = Less(slice->sent, slice->received);
        SNoEvent& why = slice->noEvent;
        if (device != kTouchpad || !m_bQueueRead)
        {
            // inputtest posts every event it is sent; without the driver's queue only the lifted
            // packets are known.
            why.lifted = device == kTouchpad ? std::min(lifted, missing) : 0;
            why.lost = missing - why.lifted;
            return;
        }
        const SQueueCounts queue = m_Queue.Counts();
        const uint64_t numbered = queue.numbered - queueBefore.numbered;
        const uint64_t posted = queue.posted - queueBefore.posted;
        why.made = queue.made - queueBefore.made;
        why.unread = queue.unread - queueBefore.unread;
        why.lifted = queue.lifted - queueBefore.lifted;
        why.filtered = Less(Less(numbered, posted), why.lifted);
        why.unnumbered = Less(Less(slice->sent, numbered), why.unread);
        why.lost = Less(posted, slice->received);
    }

    void Note(const char* feed, const std::string& device, const SSlice& slice)
    {
        if (!Verbose())
            return;
        std::fprintf(stderr,
                     "%s %s: %llu of %llu events, %.3f s, %.0f ns per packet, %.0f per event (idle included); no event: lifted %llu, "
                     "filtered %llu, unnumbered %llu, lost %llu (unread %llu, made %llu)\n",
                     feed, device.c_str(), static_cast<unsigned long long>(slice.received),
                     static_cast<unsigned long long>(slice.sent), slice.seconds, slice.PerPacket(), slice.PerEvent(),
                     static_cast<unsigned long long>(slice.noEvent.lifted),
                     static_cast<unsigned long long>(slice.noEvent.filtered),
                     static_cast<unsigned long long>(slice.noEvent.unnumbered),
                     static_cast<unsigned long long>(slice.noEvent.lost),
                     static_cast<unsigned long long>(slice.noEvent.unread),
                     static_cast<unsigned long long>(slice.noEvent.made));
        for (const auto& thread : slice.threadNs)
            if (thread.second > 0)
                std::fprintf(stderr, "    thread %s: %.0f ns per packet, run %.0f times (%.3f per packet)\n",
                             thread.first.c_str(), thread.second / static_cast<double>(slice.sent),
                             slice.threadRuns.at(thread.first),
                             slice.threadRuns.at(thread.first) / static_cast<double>(slice.sent));
    }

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
    // The finger where the sweep has it; a lifted finger's report keeps the place with Z 0.
    std::vector<uint8_t> Report(bool down)
    {
        if (down)
            m_ulX += 6 * Step();
        Touchpad::SAbsoluteReport report;
        report.x = m_ulX;
        report.y = 2500;
        report.z = down ? 62 : 0;
        return Touchpad::AbsoluteReport(report);
    }
    // Counts the device's raw motion events until there are events of them, or none came for
    // quiet (events 0: until none came for quiet); the count.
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
    CPacketQueueReader m_Queue;
    bool m_bQueueRead = false;
    Display* m_pDisplay = nullptr;
    int m_iOpcode = 0;
    std::map<std::string, int> m_Ids;
    int m_iStep = 0;
    int m_iDirection = 1;
    uint32_t m_ulX = 2000;
    std::vector<double> m_IdleRates;
    std::vector<double> m_InputIdleRates;
};

// The medians, the per-repetition ratios and the reasons of the slices of A and B, as counters and
// as a few lines on standard output.
void Report(benchmark::State& state, const char* feed, const std::string& first, const std::string& second,
            const std::vector<SSlice>& a, const std::vector<SSlice>& b, double idleRate)
{
    std::vector<double> aPacket, bPacket, aEvent, bEvent, aInput, bInput, packetRatios, eventRatios;
    std::vector<double> aMain, bMain, aMainRuns, bMainRuns, aInputRuns, aHelperRuns, bHelperRuns;
    SNoEvent aWhy, bWhy;
    uint64_t aSent = 0, bSent = 0, aReceived = 0, bReceived = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    {
        aPacket.push_back(a[i].PerPacket());
        bPacket.push_back(b[i].PerPacket());
        aEvent.push_back(a[i].PerEvent());
        bEvent.push_back(b[i].PerEvent());
        aInput.push_back(a[i].InputThreadPerPacket());
        bInput.push_back(b[i].InputThreadPerPacket());
        aMain.push_back(a[i].ThreadPerPacket(kMainThread));
        bMain.push_back(b[i].ThreadPerPacket(kMainThread));
        aMainRuns.push_back(a[i].RunsPerPacket(kMainThread));
        bMainRuns.push_back(b[i].RunsPerPacket(kMainThread));
        aInputRuns.push_back(a[i].RunsPerPacket(kInputThread));
        aHelperRuns.push_back(a[i].RunsPerPacket(kHelperThreads));
        bHelperRuns.push_back(b[i].RunsPerPacket(kHelperThreads));
        // B's figure per event is its floor: inputtest posts one event per event sent.
        packetRatios.push_back(b[i].PerEvent() > 0 ? a[i].PerPacket() / b[i].PerEvent() : 0);
        eventRatios.push_back(b[i].PerEvent() > 0 ? a[i].PerEvent() / b[i].PerEvent() : 0);
        aWhy += a[i].noEvent;
        bWhy += b[i].noEvent;
        aSent += a[i].sent;
        bSent += b[i].sent;
        aReceived += a[i].received;
        bReceived += b[i].received;
    }
    state.counters["a_ns_per_packet"] = Median(aPacket);
    state.counters["b_ns_per_event"] = Median(bEvent);
    state.counters["ratio_per_packet"] = Median(packetRatios);
    state.counters["ratio_per_packet_min"] = Smallest(packetRatios);
    state.counters["ratio_per_packet_max"] = Largest(packetRatios);
    state.counters["a_ns_per_event"] = Median(aEvent);
    state.counters["ratio_per_event"] = Median(eventRatios);
    state.counters["a_input_thread_ns_per_packet"] = Median(aInput);
    state.counters["a_no_event"] = static_cast<double>(Less(aSent, aReceived));
    state.counters["a_lifted"] = static_cast<double>(aWhy.lifted);
    state.counters["a_filtered"] = static_cast<double>(aWhy.filtered);
    state.counters["a_unnumbered"] = static_cast<double>(aWhy.unnumbered);
    state.counters["a_lost"] = static_cast<double>(aWhy.lost);
    state.counters["repetitions"] = static_cast<double>(packetRatios.size());

    auto list = [](const std::vector<double>& values, const char* format) {
        std::string text;
        char item[32];
        for (double value : values)
        {
            std::snprintf(item, sizeof item, format, value);
            text += (text.empty() ? "" : " ") + std::string(item);
        }
        return text;
    };
    // What the reasons do not cover lies among the queue entries the reader missed.
    auto reasons = [](const SNoEvent& why, uint64_t missing) {
        const uint64_t told = why.lifted + why.filtered + why.unnumbered + why.lost;
        char text[320];
        std::snprintf(text, sizeof text, "lifted %llu, filtered %llu, unnumbered %llu, lost %llu, not told apart %llu "
                      "(queue entries unread %llu; made by the driver %llu)",
                      static_cast<unsigned long long>(why.lifted), static_cast<unsigned long long>(why.filtered),
                      static_cast<unsigned long long>(why.unnumbered), static_cast<unsigned long long>(why.lost),
                      static_cast<unsigned long long>(Less(missing, told)),
                      static_cast<unsigned long long>(why.unread), static_cast<unsigned long long>(why.made));
        return std::string(text);
    };
    std::printf("\n%s, A %s against B %s, %zu interleaved repetitions (driver module: %s build); server idle "
                "%.0f ns/s taken off\n",
                feed, first.c_str(), second.c_str(), packetRatios.size(), QELVARO_BUILD_TYPE, idleRate);
    std::printf("  A ns per packet sent     %s  median %.0f\n", list(aPacket, "%.0f").c_str(), Median(aPacket));
    std::printf("  B ns per packet sent     %s  median %.0f\n", list(bPacket, "%.0f").c_str(), Median(bPacket));
    std::printf("  A ns per event received  %s  median %.0f\n", list(aEvent, "%.0f").c_str(), Median(aEvent));
    std::printf("  B ns per event received  %s  median %.0f\n", list(bEvent, "%.0f").c_str(), Median(bEvent));
    std::printf("  A input thread ns/packet %s  median %.0f\n", list(aInput, "%.0f").c_str(), Median(aInput));
    std::printf("  B input thread ns/packet %s  median %.0f\n", list(bInput, "%.0f").c_str(), Median(bInput));
    std::printf("  A main thread ns/packet  %s  median %.0f (idle included)\n", list(aMain, "%.0f").c_str(),
                Median(aMain));
    std::printf("  B main thread ns/packet  %s  median %.0f (idle included)\n", list(bMain, "%.0f").c_str(),
                Median(bMain));
    std::printf("  A main thread runs/packet  %s  median %.3f\n", list(aMainRuns, "%.3f").c_str(), Median(aMainRuns));
    std::printf("  B main thread runs/packet  %s  median %.3f\n", list(bMainRuns, "%.3f").c_str(), Median(bMainRuns));
    std::printf("  A input thread runs/packet %s  median %.3f\n", list(aInputRuns, "%.3f").c_str(), Median(aInputRuns));
    std::printf("  A helper threads runs/packet %s  median %.3f\n", list(aHelperRuns, "%.3f").c_str(),
                Median(aHelperRuns));
    std::printf("  B helper threads runs/packet %s  median %.3f\n", list(bHelperRuns, "%.3f").c_str(),
                Median(bHelperRuns));
    std::printf("  ratio A per packet / B per event  %s  median %.3f, range %.3f-%.3f\n",
                list(packetRatios, "%.3f").c_str(), Median(packetRatios), Smallest(packetRatios),
                Largest(packetRatios));
    std::printf("  ratio A per event / B per event   %s  median %.3f\n", list(eventRatios, "%.3f").c_str(),
                Median(eventRatios));
    std::printf("  A: %llu packets sent, %llu events, %llu without an event: %s\n",
                static_cast<unsigned long long>(aSent), static_cast<unsigned long long>(aReceived),
                static_cast<unsigned long long>(Less(aSent, aReceived)), reasons(aWhy, Less(aSent, aReceived)).c_str());
    std::printf("  B: %llu packets sent, %llu events, %llu without an event: %s\n",
                static_cast<unsigned long long>(bSent), static_cast<unsigned long long>(bReceived),
                static_cast<unsigned long long>(Less(bSent, bReceived)), reasons(bWhy, Less(bSent, bReceived)).c_str());
    std::fflush(stdout);
}

const std::chrono::milliseconds IdleTime() { return std::chrono::milliseconds(Setting("QELVARO_BENCH_IDLE_MS", 1000)); }

// A and B flooded in turns.
void CompareFlood(benchmark::State& state, const std::string& first, const std::string& second)
{
    CSideBySide server;
    if (!server.Start(state))
        return;
    const uint64_t packets = Setting("QELVARO_BENCH_EVENTS", 20000);
    const uint64_t rounds = Setting("QELVARO_BENCH_ROUNDS", 5);
    std::vector<SSlice> a;
    std::vector<SSlice> b;
    // A round of each first, not counted: the first flood after the start finds the server cold.
    server.Flood(first, packets);
    server.Flood(second, packets);
    server.MeasureIdle(IdleTime());
    for (auto _ : state)
    {
        for (uint64_t round = 0; round < rounds; ++round)
        {
            a.push_back(server.Flood(first, packets));
            b.push_back(server.Flood(second, packets));
        }
    }
    server.MeasureIdle(IdleTime());
    server.TakeOffIdle(a);
    server.TakeOffIdle(b);
    Report(state, "flood", first, second, a, b, server.IdleRate());
}

// A and B in turns at the device's 80 packets per second; the touchpad's in strokes of 2.5 s with
// a lift of ten packets.
void ComparePaced(benchmark::State& state, const std::string& first, const std::string& second)
{
    CSideBySide server;
    if (!server.Start(state))
        return;
    const uint64_t packets = Setting("QELVARO_BENCH_PACED_PACKETS", 400);
    const uint64_t rounds = Setting("QELVARO_BENCH_ROUNDS", 5);
    const double rate = 80;
    const uint64_t stroke = 190;
    const uint64_t lift = 10;
    std::vector<SSlice> a;
    std::vector<SSlice> b;
    // A second of each first, not counted, as for the flood.
    server.Paced(first, 80, rate, stroke, lift);
    server.Paced(second, 80, rate, stroke, lift);
    server.MeasureIdle(IdleTime());
    for (auto _ : state)
    {
        for (uint64_t round = 0; round < rounds; ++round)
        {
            a.push_back(server.Paced(first, packets, rate, stroke, lift));
            b.push_back(server.Paced(second, packets, rate, stroke, lift));
        }
    }
    server.MeasureIdle(IdleTime());
    server.TakeOffIdle(a);
    server.TakeOffIdle(b);
    Report(state, "80 packets/s", first, second, a, b, server.IdleRate());
}
}  // namespace

// A: the driver on the touchpad; B: inputtest.
static void BM_ServerCpuPerPacket_DriverAgainstInputTest(benchmark::State& state)
{
    CompareFlood(state, kTouchpad, "Floor");
}
BENCHMARK(BM_ServerCpuPerPacket_DriverAgainstInputTest)->Iterations(1)->Unit(benchmark::kSecond);

// A and B both inputtest: how far apart the method puts two equal devices.
static void BM_ServerCpuPerPacket_SelfCheck(benchmark::State& state) { CompareFlood(state, "Floor", "Floor2"); }
BENCHMARK(BM_ServerCpuPerPacket_SelfCheck)->Iterations(1)->Unit(benchmark::kSecond);

// The same at 80 packets per second.
static void BM_ServerCpuPerPacketAt80_DriverAgainstInputTest(benchmark::State& state)
{
    ComparePaced(state, kTouchpad, "Floor");
}
BENCHMARK(BM_ServerCpuPerPacketAt80_DriverAgainstInputTest)->Iterations(1)->Unit(benchmark::kSecond);

static void BM_ServerCpuPerPacketAt80_SelfCheck(benchmark::State& state) { ComparePaced(state, "Floor", "Floor2"); }
BENCHMARK(BM_ServerCpuPerPacketAt80_SelfCheck)->Iterations(1)->Unit(benchmark::kSecond);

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
