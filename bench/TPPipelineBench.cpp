// The touchpad filter's pipeline per absolute packet over a one-finger stroke: the filter alone,
// and the device's whole packet path around it (numbering into the queue, the feeds, posting),
// also along an edge with the motion guards on.
#include "AllocationCounter.h"
#include "TouchPadStroke.h"

#include <benchmark/benchmark.h>

// The device's whole packet path, one packet of the trace per iteration.
template <typename Trace>
static void SendTrace(benchmark::State& state, CStrokeTouchPad& device, Trace packetAt)
{
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        SRawPacket raw = packetAt(i++);
        benchmark::DoNotOptimize(device.SendPacket(&raw, 1, nullptr, 0));
    }
    ReportAllocations(state, before, "allocations_per_packet");
}

static void BM_ProcessPacket_OneFingerStroke(benchmark::State& state)
{
    CStrokeTouchPad device;
    SProcessedPacket packet{};
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        SRawPacket raw = StrokePacket(i++);
        benchmark::DoNotOptimize(device.Filter().ProcessPacket(&raw, &packet));
        benchmark::DoNotOptimize(packet);
    }
    ReportAllocations(state, before, "allocations_per_packet");
}
BENCHMARK(BM_ProcessPacket_OneFingerStroke);

static void BM_SendPacket_OneFingerStroke(benchmark::State& state)
{
    CStrokeTouchPad device;
    SendTrace(state, device, [](uint32_t i) { return StrokePacket(i); });
}
BENCHMARK(BM_SendPacket_OneFingerStroke);

// Along the bottom edge with the motion guards on: suppression, smoothing, gain and anti-jitter.
static void BM_SendPacket_GuardedStrokeAlongAnEdge(benchmark::State& state)
{
    CStrokeTouchPad device(true);
    SendTrace(state, device, [](uint32_t i) { return StrokePacket(i, true); });
}
BENCHMARK(BM_SendPacket_GuardedStrokeAlongAnEdge);

// A tap over and over: an 8-packet still touch, the lift, the tap delay and the click window.
static SRawPacket TapPacket(uint32_t i)
{
    const uint32_t step = i % 30;
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketAbsolute;
    raw.Absolute.TimeStamp = 1000 + 12 * i;
    if (step >= 8)
        return raw;
    raw.Absolute.X = 3000;
    raw.Absolute.Y = 3000;
    raw.Absolute.Z = 50;
    raw.Absolute.W = 4;
    return raw;
}

static void BM_SendPacket_TapTrace(benchmark::State& state)
{
    CStrokeTouchPad device;
    SendTrace(state, device, TapPacket);
}
BENCHMARK(BM_SendPacket_TapTrace);
