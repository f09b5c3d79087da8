#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<uint64_t> g_Allocations{0};

void* CountedAllocation(std::size_t size) noexcept
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
}  // namespace

uint64_t AllocationCount() { return g_Allocations.load(std::memory_order_relaxed); }

void ReportAllocations(benchmark::State& state, uint64_t before, const char* name, uint64_t units)
{
    // Read before the counter map grows, so its own allocation is not counted.
    const uint64_t allocations = AllocationCount() - before;
    state.counters[name] = benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(units ? units : 1));
}

void ReportAllocations(benchmark::State& state, uint64_t before, const char* name)
{
    ReportAllocations(state, before, name, static_cast<uint64_t>(state.iterations()));
}

void* operator new(std::size_t size)
{
    if (void* block = CountedAllocation(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* block = CountedAllocation(size))
        return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
// The compiler takes these replacements for mismatched pairs; they are the matching ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop
