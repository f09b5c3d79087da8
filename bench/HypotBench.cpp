// The integer hypotenuse runs for every finger of every packet in the decoders and filters.
#include "IntegerHelpers.h"

#include <benchmark/benchmark.h>

static void BM_iHypot(benchmark::State& state)
{
    int32_t a = 1234, b = -5678;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(iHypot(a, b));
        a += 7;
        b -= 3;
    }
}
BENCHMARK(BM_iHypot);
