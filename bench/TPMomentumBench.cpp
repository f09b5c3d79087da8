// The touchpad filter's pipeline per packet on a stroke that slides into the left border and rests
// there (edge motion, the artifact checks, the momentum history), and one momentum step with the
// pipeline pass of its packet.
#include "AllocationCounter.h"
#include "TouchPadStroke.h"

#include <benchmark/benchmark.h>

namespace
{
// Edge motion also while moving, moisture checks and momentum on.
class CEdgeTPFilter : public CTPFilter
{
public:
    CEdgeTPFilter(CFilterDriver* driver, CFilterDevice* device) : CTPFilter(driver, device)
    {
        SetRimdriftFlags(0x3 | 0x4);
        m_ulRimdriftSpeed = 160;
        m_bMoistureSuppression = 1;
        device->m_bHasBounceBack = 1;
        m_ulMomentumMotion = 1;
        m_ulMomentumMotionFriction = 0;
    }
    // A coasting that never slows down, so that every step does the whole of its work.
    void Coast()
    {
        m_bMomentumTimerRunning = 1;
        m_XAxis.MomentumSpeed = 40000;
        m_YAxis.MomentumSpeed = -20000;
    }
};

class CEdgeTouchPad : public CStrokeTouchPad
{
public:
    CEdgeTouchPad()
    {
        delete m_pFilter;
        m_pFilter = new CEdgeTPFilter(nullptr, this);
    }
    CEdgeTPFilter& EdgeFilter() { return *static_cast<CEdgeTPFilter*>(m_pFilter); }
};

// Packet i of a 110-packet cycle: from the middle leftwards into the border, resting there, a lift.
SRawPacket BorderPacket(uint32_t i)
{
    return CyclePacket(i, [](uint32_t step, auto& absolute) {
        absolute.X = static_cast<int32_t>(step < 38 ? 3000 - 50 * step : 1100);
        absolute.Y = 3000;
        absolute.Z = static_cast<uint8_t>(60 + step % 5);
    });
}
}  // namespace

static void BM_SendPacket_StrokeIntoABorder(benchmark::State& state)
{
    CEdgeTouchPad device;
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        SRawPacket raw = BorderPacket(i++);
        benchmark::DoNotOptimize(device.SendPacket(&raw, 1, nullptr, 0));
    }
    ReportAllocations(state, before, "allocations_per_packet");
}
BENCHMARK(BM_SendPacket_StrokeIntoABorder);

static void BM_MomentumTick(benchmark::State& state)
{
    CEdgeTouchPad device;
    CEdgeTPFilter& filter = device.EdgeFilter();
    for (uint32_t i = 0; i < 20; ++i)
    {
        SRawPacket raw = BorderPacket(i);
        device.SendPacket(&raw, 1, nullptr, 0);
    }
    SRawPacket lift = BorderPacket(100);
    device.SendPacket(&lift, 1, nullptr, 0);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        filter.Coast();
        filter.OnMomentumMotionTimerTick();
    }
    ReportAllocations(state, before, "allocations_per_tick");
}
BENCHMARK(BM_MomentumTick);
