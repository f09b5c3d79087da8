// Every byte from the device is logged on the input path: the cost of one transaction added to a
// full ring of the default size, of the status-and-data pair recorded per received byte, and of the
// PS/2 port's LogData that records that pair.
#include "OsPS2Port.h"
#include "TransactionLog.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<uint64_t> g_Allocations{0};

const uint32_t kDefaultRingSize = 16000;

void ReportAllocations(benchmark::State& state, uint64_t before)
{
    const uint64_t allocations = g_Allocations.load() - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations_per_call"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1));
}
}

// Counts every allocation of the program, so the benchmark shows that logging makes none.
void* operator new(std::size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

static void BM_AddTransaction(benchmark::State& state)
{
    CKbcTransactionLogger log(kDefaultRingSize);
    uint32_t i = 0;
    for (; i < kDefaultRingSize; ++i)
        log.AddTransaction(CKbcTransactionInfo(static_cast<uint8_t>(i), CKbcTransactionInfo::ePortData,
                                               CKbcTransactionInfo::eOperationRead, i));
    const uint64_t before = g_Allocations.load();
    for (auto _ : state)
    {
        log.AddTransaction(CKbcTransactionInfo(static_cast<uint8_t>(i), CKbcTransactionInfo::ePortData,
                                               CKbcTransactionInfo::eOperationRead, i));
        ++i;
    }
    benchmark::DoNotOptimize(log.GetTransactionCount());
    ReportAllocations(state, before);
}
BENCHMARK(BM_AddTransaction);

// What the port records for each byte it receives: the status byte as a command-port read (a run
// of equal ones collapses), then the data byte, both stamped with the clock.
static void BM_AddReceivedBytePair(benchmark::State& state)
{
    CKbcTransactionLogger log(kDefaultRingSize);
    uint8_t data = 0;
    const uint64_t before = g_Allocations.load();
    for (auto _ : state)
    {
        const uint32_t now = GetTransactionLogTime();
        log.AddTransaction(CKbcTransactionInfo(0x3D, CKbcTransactionInfo::ePortCommand, CKbcTransactionInfo::eOperationRead, now));
        log.AddTransaction(CKbcTransactionInfo(data++, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead, now));
    }
    benchmark::DoNotOptimize(log.GetTransactionCount());
    ReportAllocations(state, before);
}
BENCHMARK(BM_AddReceivedBytePair);

// The PS/2 port in the data state logs each received byte with the status byte of the input path
// into its packet log, a ring of the default size that is full after the first 8000 bytes.
static void BM_LogData(benchmark::State& state)
{
    CosPS2Port port;
    port.SetPS2PortState(CPS2Port::ePS2PortData);
    uint8_t data = 0;
    for (uint32_t i = 0; i < kDefaultRingSize; ++i)
        port.LogData(data++, 0x3D);
    const uint64_t before = g_Allocations.load();
    for (auto _ : state)
        port.LogData(data++, 0x3D);
    benchmark::DoNotOptimize(port.GetPacketLogger()->GetTransactionCount());
    ReportAllocations(state, before);
}
BENCHMARK(BM_LogData);
