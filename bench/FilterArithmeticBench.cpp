// The filters' integer arithmetic runs per packet: the arc tangent for radial coordinates and
// momentum, the 64-bit square root and the 16.16 square root of the pointer ballistics.
#include "FixedPoint.h"
#include "Int64.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<uint64_t> g_Allocations{0};

// Allocations per call over the timed loop; every one of these should show 0.
void ReportAllocations(benchmark::State& state, uint64_t before)
{
    uint64_t allocations = g_Allocations.load() - before;
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1));
}
}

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

static void BM_iArcTan2(benchmark::State& state)
{
    int x = -1234, y = 567;
    uint64_t before = g_Allocations.load();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(iArcTan2(x, y));
        x += 37;
        y -= 23;
        if (x > 4000)
            x = -4000;
        if (y < -4000)
            y = 4000;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_iArcTan2);

static void BM_isqrt64(benchmark::State& state)
{
    int64 value{0x12, 0x3456789A};
    const int64 step{0, 0x9E3779B9};
    uint64_t before = g_Allocations.load();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(isqrt(value));
        value += step;
        value.hi &= 0xFFFFF;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_isqrt64);

static void BM_FixedPointSqrt(benchmark::State& state)
{
    CFixedPoint value(1.25);
    const CFixedPoint step(3.0625);
    uint64_t before = g_Allocations.load();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(value.Sqrt().GetFixedLong());
        value = value + step;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_FixedPointSqrt);
