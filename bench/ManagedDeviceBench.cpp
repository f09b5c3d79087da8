// The daemon's per-packet pipeline of a managed device: one stroke's packets (finger 0 moving,
// then lifting) through ProcessPacket with ten zones in the device's list, each offered every
// packet. Time per packet, and heap allocations per packet (the history is overwritten in place).
// Then the stroke state machine alone over one-, two- and three-finger strokes.
#include "AllocationCounter.h"
#include "ManagedPointingDevice.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "Zone.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kZones = 10;
const int kStrokePackets = 40;

// A zone that reads the packet as a typical zone's first look does.
class CReadingZone : public CZone
{
public:
    using CZone::CZone;
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& lastPacket, int more) override
    {
        int x = 0, last = 0;
        packet->GetProperty(QEL_PACKET_X, &x);
        lastPacket->GetProperty(QEL_PACKET_X, &last);
        benchmark::DoNotOptimize(x + last + more);
        return 1;
    }
};

// A packet of finger at (x, y) with fingers on the pad (none: lifted).
IQelPacket* MakePacket(int sequence, int finger, int x, int y, int fingers)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, sequence);
    packet->SetProperty(QEL_PACKET_TIME_STAMP, 12 * sequence);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, finger);
    packet->SetProperty(QEL_PACKET_X, x);
    packet->SetProperty(QEL_PACKET_Y, y);
    packet->SetProperty(QEL_PACKET_WIDTH, 4);
    packet->SetProperty(QEL_PACKET_FINGER_STATE, fingers ? static_cast<int>(eFSFingerDown) : 0);
    packet->SetProperty(QEL_PACKET_FINGERS, fingers);
    packet->SetProperty(QEL_PACKET_DELTA_X, 10);
    return packet;
}

std::vector<IQelPacket*> Stroke()
{
    std::vector<IQelPacket*> packets;
    for (int i = 0; i < kStrokePackets; ++i)
        packets.push_back(MakePacket(i + 1, 0, 3000 + 10 * i, 2400 - 5 * i, i == kStrokePackets - 1 ? 0 : 1));
    return packets;
}
}  // namespace

static void BM_ProcessPacketTenZones(benchmark::State& state)
{
    CManagedPointingDevice device;
    device.m_lMaxFingerCount = 2;
    for (int i = 0; i < kZones; ++i)
        device.Add(new CReadingZone(&device, L"Zone"));
    std::vector<IQelPacket*> packets = Stroke();
    // One stroke first, so that the history is warm.
    for (IQelPacket* packet : packets)
        device.ProcessPacket(packet);
    const uint64_t before = AllocationCount();
    uint64_t processed = 0;
    for (auto _ : state)
    {
        for (IQelPacket* packet : packets)
            benchmark::DoNotOptimize(device.ProcessPacket(packet));
        processed += packets.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    ReportAllocations(state, before, "allocations_per_packet", processed);
    for (IQelPacket* packet : packets)
        packet->Release();
}
BENCHMARK(BM_ProcessPacketTenZones);

namespace
{
// Strokes of one, two and three fingers (finger 0 and 1 alternating while several touch), each
// ending with a lift: the states 1, 3/4 and 8/9 and their touch-down stores.
std::vector<IQelPacket*> ScriptedStrokes()
{
    std::vector<IQelPacket*> packets;
    int sequence = 0;
    for (int fingers = 1; fingers <= 3; ++fingers)
        for (int i = 0; i <= 20; ++i)
        {
            const bool lifted = i == 20;
            const int finger = fingers > 1 && (i % 2) && !lifted ? 1 : 0;
            packets.push_back(MakePacket(++sequence, finger, 3000 + 10 * i + 900 * finger, 2400 - 5 * i, lifted ? 0 : fingers));
        }
    return packets;
}
}  // namespace

static void BM_UpdateStrokeState(benchmark::State& state)
{
    CManagedPointingDevice device;
    device.m_lMaxFingerCount = 3;
    std::vector<IQelPacket*> packets = ScriptedStrokes();
    auto run = [&device](IQelPacket* packet) {
        int finger = 0;
        packet->GetProperty(QEL_PACKET_FINGER_INDEX, &finger);
        device.UpdateStrokeState(packet, device.LastPacket(finger));
        device.StoreLastPacket(packet);
    };
    for (IQelPacket* packet : packets)
        run(packet);
    uint64_t processed = 0;
    for (auto _ : state)
    {
        for (IQelPacket* packet : packets)
            run(packet);
        benchmark::DoNotOptimize(device.GetStrokeState());
        processed += packets.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    state.counters["time_per_packet"] =
        benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (IQelPacket* packet : packets)
        packet->Release();
}
BENCHMARK(BM_UpdateStrokeState);
