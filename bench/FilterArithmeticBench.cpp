// The filters' integer arithmetic runs per packet: the arc tangent for radial coordinates and
// momentum, the 64-bit square root and the 16.16 square root of the pointer ballistics.
#include "AllocationCounter.h"
#include "FixedPoint.h"
#include "Int64.h"

#include <benchmark/benchmark.h>

static void BM_iArcTan2(benchmark::State& state)
{
    int x = -1234, y = 567;
    uint64_t before = AllocationCount();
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
    uint64_t before = AllocationCount();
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
    uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(value.Sqrt().GetFixedLong());
        value = value + step;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_FixedPointSqrt);
