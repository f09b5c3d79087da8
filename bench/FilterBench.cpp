// The filter base runs once per relative packet of every mouse and stick: clearing and rotating
// the motion, the buttons with their actions and the buttons posted to the X server.
#include "PDFilter.h"
#include "PointingDevice.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
std::atomic<uint64_t> g_Allocations{0};

// Allocations per call over the timed loop; it should show 0.
void ReportAllocations(benchmark::State& state, uint64_t before)
{
    uint64_t allocations = g_Allocations.load() - before;
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1));
}

// The rotation as a set request or a state load would store it.
class CBenchFilter : public CPDFilter
{
public:
    using CPDFilter::CPDFilter;
    void SetMotionRotationAngle(uint32_t angle) { m_ulMotionRotationAngle = angle; }
};

// A standard mouse with no driver object: every other setting keeps its default.
void RunRelativePackets(benchmark::State& state, uint32_t rotation, uint32_t buttons)
{
    CPointingDevice device;
    device.m_eDeviceType = edtStandard;
    CBenchFilter filter(nullptr, &device);
    filter.SetMotionRotationAngle(rotation);
    SRawPacket raw;
    std::memset(&raw, 0, sizeof(raw));
    raw.PacketType = ePacketRelative;
    raw.Relative.Status = buttons;
    SProcessedPacket packet{};
    int32_t dx = -40;
    uint64_t before = g_Allocations.load();
    for (auto _ : state)
    {
        raw.Relative.DeltaX = dx;
        raw.Relative.DeltaY = 3 - dx;
        raw.Relative.TimeStamp += 8;
        benchmark::DoNotOptimize(filter.ProcessPacket(&raw, &packet));
        benchmark::DoNotOptimize(packet);
        dx = dx > 40 ? -40 : dx + 1;
    }
    ReportAllocations(state, before);
}
}  // namespace

// Counts every allocation of the program.
void* operator new(std::size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
// The compiler takes these replacements for mismatched pairs; they are the matching ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

static void BM_RelativePacket(benchmark::State& state) { RunRelativePackets(state, 0, 0); }
BENCHMARK(BM_RelativePacket);

static void BM_RelativePacketRotatedWithButtons(benchmark::State& state)
{
    RunRelativePackets(state, 270, eRawLeftButton | eRawMiddleButton | eRawButton4 | 0x30000);
}
BENCHMARK(BM_RelativePacketRotatedWithButtons);
