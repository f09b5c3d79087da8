// Every byte from the device is logged on the input path: the cost of one transaction added to a
// full ring of the default size, of the status-and-data pair recorded per received byte, and of the
// PS/2 port's LogData that records that pair.
#include "AllocationCounter.h"
#include "OsPS2Port.h"
#include "TransactionLog.h"

#include <benchmark/benchmark.h>

namespace
{
const uint32_t kDefaultRingSize = 16000;

}

static void BM_AddTransaction(benchmark::State& state)
{
    CKbcTransactionLogger log(kDefaultRingSize);
    uint32_t i = 0;
    for (; i < kDefaultRingSize; ++i)
        log.AddTransaction(CKbcTransactionInfo(static_cast<uint8_t>(i), CKbcTransactionInfo::ePortData,
                                               CKbcTransactionInfo::eOperationRead, i));
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        log.AddTransaction(CKbcTransactionInfo(static_cast<uint8_t>(i), CKbcTransactionInfo::ePortData,
                                               CKbcTransactionInfo::eOperationRead, i));
        ++i;
    }
    benchmark::DoNotOptimize(log.GetTransactionCount());
    state.SetItemsProcessed(state.iterations());
    ReportAllocations(state, before);
}
BENCHMARK(BM_AddTransaction);

// What the port records for each byte it receives: the status byte as a command-port read (a run
// of equal ones collapses), then the data byte, both stamped with the clock.
static void BM_AddReceivedBytePair(benchmark::State& state)
{
    CKbcTransactionLogger log(kDefaultRingSize);
    uint8_t data = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        const uint32_t now = GetTransactionLogTime();
        log.AddTransaction(CKbcTransactionInfo(0x3D, CKbcTransactionInfo::ePortCommand, CKbcTransactionInfo::eOperationRead, now));
        log.AddTransaction(CKbcTransactionInfo(data++, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead, now));
    }
    benchmark::DoNotOptimize(log.GetTransactionCount());
    state.SetItemsProcessed(state.iterations());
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
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        port.LogData(data++, 0x3D);
    benchmark::DoNotOptimize(port.GetPacketLogger()->GetTransactionCount());
    state.SetItemsProcessed(state.iterations());
    ReportAllocations(state, before);
}
BENCHMARK(BM_LogData);
