// Counts every heap allocation of a benchmark program, so a benchmark can show that its hot path
// makes none. A program gets the counting operator new by linking qelbenchalloc. Also the time per
// item that the per-packet benchmarks report beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// Allocations made by the program so far.
uint64_t AllocationCount();

// Sets the counter name to the allocations per iteration made since before (an AllocationCount()).
void ReportAllocations(benchmark::State& state, uint64_t before, const char* name = "allocations_per_call");
// The same per unit of work (packets, say) when counting did not start with the first iteration.
void ReportAllocations(benchmark::State& state, uint64_t before, const char* name, uint64_t units);

// Sets the counter name to the time of one of the items processed (items per second, inverted).
inline void ReportPerItem(benchmark::State& state, uint64_t items, const char* name)
{
    state.counters[name] =
        benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
