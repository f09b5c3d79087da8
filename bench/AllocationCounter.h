// Counts every heap allocation of a benchmark program, so a benchmark can show that its hot path
// makes none. A program gets the counting operator new by linking qelbenchalloc.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// Allocations made by the program so far.
uint64_t AllocationCount();

// Sets the counter name to the allocations per iteration made since before (an AllocationCount()).
void ReportAllocations(benchmark::State& state, uint64_t before, const char* name = "allocations_per_call");
// The same per unit of work (packets, say) when counting did not start with the first iteration.
void ReportAllocations(benchmark::State& state, uint64_t before, const char* name, uint64_t units);
