#include "PacketWatcher.h"

#include "DBusKernelClient.h"
#include "ProcessedPacket.h"
#include "TouchPad.h"
#include "TouchPadPacketBuffers.h"

#include <dbus-c++/dbus.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

const char* const kWatchTableHeader = "  seq     X     Y   Z  dX  dY  finger";

namespace
{
// The device's port as one bit: 1 for PS/2.
const uint32_t kPortKindBitPS2 = 1;
const uint32_t kDefaultDevice = 0xFFFFFFFE;

const char* TypeName(uint32_t type)
{
    switch (type)
    {
    case 1: return "mouse";
    case 2: return "touchpad";
    case 3: return "pointing stick";
    default: return "other";
    }
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// The table lines go out whole, whichever thread writes them.
std::mutex g_Output;
void Print(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_Output);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The default device's touchpad object: every packet the feed delivers is printed, and checked
// against the same packet read by request.
class CWatchingTouchPad : public CTouchPad
{
public:
    CWatchingTouchPad() : CTouchPad(kDefaultDevice) {}
    ~CWatchingTouchPad() override { CleanupFeed(); }

    // The packets after the newest one there is now are the watcher's, from the first on.
    void MarkStart()
    {
        const int32_t newest = GetPacket(0);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ulNext = newest > 0 ? static_cast<uint32_t>(newest) + 1 : 1;
    }

    void OnPacketArrivalPending(uint32_t sequence, uint32_t /*pending*/) override
    {
        CTouchPadPacket packet;
        if (!Rings().GetPacket(sequence & kRingSlotMask, 0, &packet) || packet.m_Record.SequenceNumber != sequence)
            return;
        const TPpacketBuffer record = packet.m_Record;
        // The feed starts at the packet that woke it: the ones before it since the start are read
        // from the queue as the feed's own catch-up reads them.
        uint32_t next;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            next = m_ulNext;
        }
        for (uint32_t earlier = next; earlier < sequence; ++earlier)
        {
            CTouchPadPacket missed;
            if (GetPacket(earlier) == static_cast<int32_t>(earlier) &&
                Rings().GetPacket(earlier & kRingSlotMask, 0, &missed))
                Show(missed.m_Record);
        }
        Show(record);
    }

    // Waits until strokes strokes have ended; false when the deadline passes first.
    bool WaitForStrokes(int strokes, std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_until(lock, deadline, [&] { return m_iStrokes >= strokes; });
    }

    std::vector<uint32_t> Sequences()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Sequences;
    }
    bool Agree()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_bAgree;
    }

private:
    void Show(const TPpacketBuffer& record)
    {
        const bool agrees = SameByRequest(record);
        SWatchedPacket watched;
        watched.sequence = record.SequenceNumber;
        watched.x = record.X;
        watched.y = record.Y;
        watched.z = record.Z;
        watched.deltaX = record.DeltaX;
        watched.deltaY = record.DeltaY;
        watched.finger = (record.FingerState & eFSFingerDown) != 0;
        watched.motionSuppressed = (record.ExtendedState & eESMotionSuppressed) != 0;
        Print(FormatWatchedPacket(watched));
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Sequences.push_back(watched.sequence);
            m_ulNext = watched.sequence + 1;
            m_bAgree = m_bAgree && agrees;
            if (m_bTouching && !watched.finger)
                ++m_iStrokes;
            m_bTouching = watched.finger;
        }
        m_Changed.notify_all();
    }

    bool SameByRequest(const TPpacketBuffer& record)
    {
        const std::string differences = CompareWithRequest(*this, record);
        if (differences.empty())
            return true;
        Print(differences);
        return false;
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<uint32_t> m_Sequences;
    bool m_bAgree = true;
    bool m_bTouching = false;
    uint32_t m_ulNext = 1;
    int m_iStrokes = 0;
};

// " Name shared 0x... request 0x..." for every word in which the two records differ.
std::string DifferingWords(const TPpacketBuffer& shared, const TPpacketBuffer& requested)
{
    static const char* const kNames[TPpacketBuffer::kWords] = {
        "Device",        "Echo",          "FirstFinger",      "SequenceNumber", "TimeStamp",
        "FingerState",   "Width",         "X",                "Y",              "Z",
        "MotionX",       "MotionY",       "MotionZ",          "DeltaX",         "DeltaY",
        "RawX",          "RawY",          "RawZ",             "RawW",           "ExtraFingerState",
        "ExtendedState", "WheelDelta",    "FingerIndex",      "FilterIndex",    "GroupSequenceNumber",
        "PacketKind",    "SuppressFlags", "FingerForce",      "RawZCopy",       "FingerAttribute1",
        "FingerAttribute2", "NextFinger"};
    std::string differences;
    for (int k = 0; k < TPpacketBuffer::kWords; ++k)
        if (shared.Words()[k] != requested.Words()[k])
            differences += std::string(" ") + kNames[k] + " shared " + Hex(shared.Words()[k]) + " request " +
                           Hex(requested.Words()[k]);
    return differences;
}
}  // namespace

std::string CompareWithRequest(CTouchPad& pad, const TPpacketBuffer& record)
{
    CTouchPadPacketBuffers& rings = pad.Rings();
    const uint32_t words = rings.GetPacketRequestWords();
    const uint32_t packets = rings.GetPacketsPerSlot();
    const uint32_t* last = rings.GetPacketRequest();
    char line[64];
    std::snprintf(line, sizeof(line), "differ   seq %u:", record.SequenceNumber);
    if (!last || words < 3 || packets == 0)
        return line + std::string(" no packet read set up");
    std::vector<uint32_t> request(last, last + words);
    // Named by its number. The last read's request is only a template: when the feed read the
    // newest packet, its second item reads zero instead of selecting the sequence, and the driver
    // then answers with whatever is newest when the request reaches it. Under load the server has
    // taken the whole stroke by then, and packet 1 was compared with packet 40.
    request[1] = ITEM_CURSOR_SEQUENCE;
    request[2] = ITEM_PLACEHOLDER;
    request[words - 2] = record.SequenceNumber;
    request[words - 1] = 0;
    std::vector<TPpacketBuffer> answer(packets);
    std::memset(answer.data(), 0, packets * sizeof(TPpacketBuffer));
    if (!pad.TouchPadIoControl(API_REQUEST_GET, request.data(), words * 4, answer.data(),
                               static_cast<uint32_t>(packets * sizeof(TPpacketBuffer)), 0))
        return line + std::string(" the request failed");
    // The echo tells which read was made (the feed may have asked for the newest), not what the
    // packet holds.
    answer[0].Echo = record.Echo;
    const std::string differences = DifferingWords(record, answer[0]);
    if (differences.empty())
        return differences;
    // Whether the queue entry itself changed since the record was copied ("as the request") or
    // the two paths read the same entry differently.
    std::string again = "; shared again: gone";
    CTouchPadPacket reread;
    if (pad.GetPacket(record.SequenceNumber) == static_cast<int32_t>(record.SequenceNumber) &&
        rings.GetPacket(record.SequenceNumber & CTouchPadPacketBuffers::kSlotMask, 0, &reread))
    {
        reread.m_Record.Echo = record.Echo;
        const std::string still = DifferingWords(reread.m_Record, answer[0]);
        again = "; shared again:" + (still.empty() ? std::string(" as the request") : still);
    }
    return line + differences + again;
}

std::string FormatWatchedPacket(const SWatchedPacket& packet)
{
    char line[128];
    std::snprintf(line, sizeof(line), "%5u %5d %5d %3d %3d %3d  %s%s", packet.sequence, packet.x, packet.y, packet.z,
                  packet.deltaX, packet.deltaY, packet.finger ? "down" : "up", packet.motionSuppressed ? " s" : "");
    return line;
}

bool ParseWatchedPacket(const std::string& line, SWatchedPacket* packet)
{
    std::istringstream in(line);
    SWatchedPacket parsed;
    std::string finger;
    std::string mark;
    if (!(in >> parsed.sequence >> parsed.x >> parsed.y >> parsed.z >> parsed.deltaX >> parsed.deltaY >> finger))
        return false;
    if (finger != "down" && finger != "up")
        return false;
    parsed.finger = finger == "down";
    parsed.motionSuppressed = (in >> mark) && mark == "s";
    *packet = parsed;
    return true;
}

std::vector<SWatchedPacket> ParseWatchedPackets(const std::string& transcript)
{
    std::vector<SWatchedPacket> packets;
    std::istringstream in(transcript);
    for (std::string line; std::getline(in, line);)
    {
        SWatchedPacket packet;
        if (ParseWatchedPacket(line, &packet))
            packets.push_back(packet);
    }
    return packets;
}

int RunPacketWatcher(const std::string& address, const std::string& display, int limitMilliseconds, int strokes,
                     bool suppress)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    setenv("DISPLAY", display.c_str(), 1);
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    int status = 1;
    try
    {
        DBus::Connection connection(address.c_str(), true);
        connection.register_bus();
        std::string error;
        if (!CDBusKernelClient::Initialize(connection, error))
        {
            std::fprintf(stderr, "qelwatch: no driver on the bus: %s\n", error.c_str());
            return 1;
        }
        {
            CWatchingTouchPad pad;
            uint32_t version = 0;
            char* text = nullptr;
            if (!pad.GetDriverValue(ITEM_DRIVER_VERSION, version) || !pad.GetDriverValueStr(ITEM_DRIVER_VERSION_TEXT, text))
            {
                std::fprintf(stderr, "qelwatch: the driver does not answer its version\n");
                CDBusKernelClient::Unload();
                return 1;
            }
            Print("driver   " + std::string(text) + " (" + Hex(version) + ")");
            std::free(text);
            uint32_t type = 0;
            uint32_t port = 0;
            if (pad.GetDevice() == 0xFFFFFFFF || !pad.GetValue(ITEM_DEVICE_TYPE, type))
            {
                std::fprintf(stderr, "qelwatch: no default device\n");
                CDBusKernelClient::Unload();
                return 1;
            }
            pad.GetValue(ITEM_PORT_KIND_BIT, port);
            char line[128];
            std::snprintf(line, sizeof(line), "device   %u: type %u (%s) on a %s port", pad.GetDevice(), type,
                          TypeName(type), port == kPortKindBitPS2 ? "PS/2" : "other");
            Print(line);
            // Packets without a finger too: the lift is one.
            bool started = pad.SetupFeed(nullptr, 0, 0, TP_FEED_NO_NOTIFY | TP_FEED_NO_FINGER, nullptr);
            if (started)
            {
                pad.MarkStart();
                started = pad.StartFeed(0);
            }
            if (!started)
            {
                std::fprintf(stderr, "qelwatch: the feed does not start (errno %d)\n", errno);
                CDBusKernelClient::Unload();
                return 1;
            }
            if (suppress)
            {
                if (!pad.SuppressCursor(1, ITEM_SUPPRESS_ALL))
                    std::fprintf(stderr, "qelwatch: the cursor suppression was refused\n");
                else
                    Print("suppress on");
            }
            Print(kWatchTableHeader);
            const bool ended = pad.WaitForStrokes(strokes, deadline);
            pad.StopFeed();
            if (suppress && pad.SuppressCursor(0, ITEM_SUPPRESS_ALL))
                Print("suppress off");
            const std::vector<uint32_t> sequences = pad.Sequences();
            bool inOrder = true;
            for (size_t i = 1; i < sequences.size(); ++i)
                inOrder = inOrder && sequences[i] == sequences[i - 1] + 1;
            char summary[200];
            std::snprintf(summary, sizeof(summary), "watched  %zu packets, %u to %u %s; %s", sequences.size(),
                          sequences.empty() ? 0u : sequences.front(), sequences.empty() ? 0u : sequences.back(),
                          inOrder ? "in order" : "OUT OF ORDER",
                          !pad.PacketQueue().IsShared() ? "read by request"
                          : pad.Agree()                 ? "shared memory and requests agree"
                                                        : "shared memory and requests DIFFER");
            Print(summary);
            if (!ended)
                std::fprintf(stderr, "qelwatch: no end of a stroke within %d ms\n", limitMilliseconds);
            status = ended ? 0 : 1;
        }
        CDBusKernelClient::Unload();
        connection.disconnect();
    }
    catch (const DBus::Error& e)
    {
        std::fprintf(stderr, "qelwatch: %s\n", e.message() ? e.message() : "D-Bus error");
        CDBusKernelClient::Unload();
        status = 1;
    }
    DBus::default_dispatcher = nullptr;
    return status;
}
