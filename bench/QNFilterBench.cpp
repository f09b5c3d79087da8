// The Nublet stick filter runs once per stick packet: ballistics, press-to-select, the whole-count
// axes, palm checks and the buttons. A generated trace sweeps the force around a circle of
// changing strength with the stick top resting lightly, for both ballistics kinds.
#include "AllocationCounter.h"
#include "PointingDevice.h"
#include "QNFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// One lap of the trace: forces up to about 300 each way, Z between 0 and 3.
std::vector<SRawPacket> StickTrace()
{
    std::vector<SRawPacket> trace(512);
    for (size_t i = 0; i < trace.size(); ++i)
    {
        SRawPacket& raw = trace[i];
        std::memset(&raw, 0, sizeof raw);
        raw.PacketType = ePacketAbsolute;
        const double angle = 6.283185307179586 * static_cast<double>(i) / 64.0;
        const double strength = 300.0 * std::fabs(std::sin(6.283185307179586 * static_cast<double>(i) / 512.0));
        raw.Absolute.X = static_cast<int32_t>(strength * std::cos(angle));
        raw.Absolute.Y = static_cast<int32_t>(strength * std::sin(angle));
        raw.Absolute.Z = static_cast<uint8_t>(i % 4);
        raw.Absolute.Status = (i / 128) % 2 ? uint32_t(eRawLeftButton) : 0u;
    }
    return trace;
}

// A stick of type 5 without a driver object: every other setting keeps its default.
void RunStickTrace(benchmark::State& state, uint32_t ballisticsSetting)
{
    CPointingDevice device;
    device.m_eDeviceType = edtNublet;
    CQNFilter filter(nullptr, &device);
    filter.SetAttributes(ITEM_QN_BALLISTICS_ALGORITHM, ballisticsSetting);
    const std::vector<SRawPacket> trace = StickTrace();
    SProcessedPacket packet{};
    uint32_t time = 0;
    size_t next = 0;
    uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        SRawPacket raw = trace[next];
        raw.Absolute.TimeStamp = time += 12;
        benchmark::DoNotOptimize(filter.ProcessPacket(&raw, &packet));
        benchmark::DoNotOptimize(packet);
        next = (next + 1) % trace.size();
    }
    ReportAllocations(state, before);
    // Without the timer thread an unroll would drop every later packet and measure nothing.
    if (filter.GetUnrollCount() != 0)
        state.SkipWithError("the trace started an unroll");
}
}  // namespace

// Kind 0: the Orvane transfer function and press-to-select from the Z signal.
static void BM_StickPacketOrvane(benchmark::State& state) { RunStickTrace(state, CQNFilter::kOrvaneSetting); }
BENCHMARK(BM_StickPacketOrvane);

// Kind 2: the fixed gain, tap and drag and the smoothing step.
static void BM_StickPacketFixedGain(benchmark::State& state) { RunStickTrace(state, 3); }
BENCHMARK(BM_StickPacketFixedGain);
