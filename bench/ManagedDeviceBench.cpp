// The daemon's per-packet pipeline of a managed device: one stroke's packets (finger 0 moving,
// then lifting) through ProcessPacket with ten zones in the device's list, each offered every
// packet. Time per packet, and heap allocations per packet (the history is overwritten in place).
// The same on the scrolling zones as the zone factory builds them from the shipped machine data:
// a stroke up the right edge, which the vertical zone's circular-scroll detector scrolls as a
// strip. Then the stroke state machine alone over one-, two- and three-finger strokes.
#include "AllocationCounter.h"
#include "FactorySliders.h"
#include "GroupPacketFilter.h"
#include "Zone.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace factory_sliders;

namespace
{
const int kZones = 10;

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
// The scroll output with nowhere to go: no window, application or key, the wheel clicks counted.
class CCountingOutput : public CCountingScrollOutput
{
public:
    uint64_t GetFocusWindow() override { return 0x400001; }
    uint32_t GetApplicationFlags(uint64_t) override { return 0; }
    int32_t GetKeyState(uint32_t) override { return 0; }
    int IsKeyDown(uint32_t) override { return 0; }
    int IsZoomKeyDown() override { return 0; }
};
}  // namespace

static void BM_ProcessPacketFactorySliders(benchmark::State& state)
{
    CCountingOutput output;
    CFactorySliders sliders;
    std::string error;
    if (!sliders.Build(&output, &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    CManagedPointingDevice& device = sliders.Device();
    std::vector<IQelPacket*> packets = RightEdgeStroke();
    for (IQelPacket* packet : packets)
        device.ProcessPacket(packet);
    output.m_ulClicks = 0;
    uint64_t processed = 0;
    for (auto _ : state)
    {
        for (IQelPacket* packet : packets)
            benchmark::DoNotOptimize(device.ProcessPacket(packet));
        processed += packets.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    ReportPerItem(state, processed, "time_per_packet");
    state.counters["wheel_clicks_per_stroke"] =
        processed ? static_cast<double>(output.m_ulClicks) * kStrokePackets / static_cast<double>(processed) : 0;
    ReleasePackets(packets);
}
BENCHMARK(BM_ProcessPacketFactorySliders);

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
    ReportPerItem(state, processed, "time_per_packet");
    for (IQelPacket* packet : packets)
        packet->Release();
}
BENCHMARK(BM_UpdateStrokeState);

// The two-finger decision on an undecided stroke: both fingers resting at their touch-down points
// apart from a slow drift, so that every packet runs the whole decision and stays undecided.
static void BM_DecideTwoFingerGesture(benchmark::State& state)
{
    CManagedPointingDevice device;
    device.m_MinStrokeQDistance = 0.3;
    device.m_lFingerMotionEpsilonX = device.m_lFingerMotionEpsilonY = 10;
    for (int finger = 0; finger < 2; ++finger)
    {
        IQelPacket* down = MakePacket(1 + finger, finger, 1000 + 1000 * finger, 1000, 2);
        device.TouchDownPacket(finger)->Copy(down);
        down->Release();
    }
    IQelPacket* other = MakePacket(5, 1, 2030, 1000, 2);
    device.LastPacket(1)->Copy(other);
    other->Release();
    std::vector<IQelPacket*> packets;
    for (int i = 0; i < kStrokePackets; ++i)
        packets.push_back(MakePacket(10 + i, 0, 1020 + i, 1000, 2));
    uint64_t processed = 0;
    for (auto _ : state)
    {
        for (IQelPacket* packet : packets)
            benchmark::DoNotOptimize(device.DecideTwoFingerGesture(packet, device.LastPacket(0), 4));
        processed += packets.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    ReportPerItem(state, processed, "time_per_packet");
    for (IQelPacket* packet : packets)
        packet->Release();
}
BENCHMARK(BM_DecideTwoFingerGesture);

// Fill plus Update of the group packet filter per 11-packet group, a thumb resting in the button
// area as finger 0 and ten fingers moving.
static void BM_GroupFilterFillUpdate(benchmark::State& state)
{
    CManagedPointingDevice device;
    CGroupPacketFilter filter(&device);
    filter.SetConfiguration(2);
    IQelPacket* group[CGroupPacketFilter::kGroupSlots] = {};
    for (int i = 0; i < CGroupPacketFilter::kGroupSlots; ++i)
    {
        group[i] = MakePacket(i + 1, i < 10 ? i : 9, 500 + 100 * i, i == 0 ? 2900 : 1000, 2);
        group[i]->SetProperty(QEL_PACKET_KIND, 1);
    }
    group[0]->SetProperty(QEL_PACKET_EXTENDED_STATE, 0x01000000);
    uint64_t groups = 0;
    for (auto _ : state)
    {
        filter.Fill(group, CGroupPacketFilter::kGroupSlots);
        benchmark::DoNotOptimize(filter.Update());
        ++groups;
    }
    ReportPerItem(state, groups, "time_per_group");
    for (IQelPacket* packet : group)
        packet->Release();
}
BENCHMARK(BM_GroupFilterFillUpdate);
