// An SMBus register read of 70 bytes, the size of a large finger report, against the simulated
// sensor: with its three mappings already in the table (warm) and with an empty table, so that
// every piece writes its mapping first (cold). Counts the bus transfers per read.
#include "AllocationCounter.h"
#include "OsHardwareInfo.h"
#include "RMIPort.h"
#include "SimulatedRMIBus.h"

#include <benchmark/benchmark.h>

namespace
{
const uint16_t kAddress = 0x0100;
const uint32_t kCount = 70;

void ReadSMBus(benchmark::State& state, bool warm)
{
    CSimulatedRMIBus bus;
    bus.SetLogging(false);
    CosSMBPort port(0x2C, nullptr);
    port.SetTransfer(&bus);
    CosHardwareInfo info{};
    info.Fd = 3;
    port.StartDevice(&info);
    uint8_t buffer[kCount];
    port.ReadBlock(kAddress, buffer, kCount);

    const uint64_t transfers = bus.TransferCount();
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        if (!warm)
            port.ResetSMBMappingTable();
        benchmark::DoNotOptimize(port.ReadBlock(kAddress, buffer, kCount));
        benchmark::ClobberMemory();
    }
    state.counters["transfers_per_read"] =
        benchmark::Counter(static_cast<double>(bus.TransferCount() - transfers), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
    ReportAllocations(state, before);
}
}  // namespace

static void BM_SMBusRead70Warm(benchmark::State& state) { ReadSMBus(state, true); }
BENCHMARK(BM_SMBusRead70Warm);

static void BM_SMBusRead70Cold(benchmark::State& state) { ReadSMBus(state, false); }
BENCHMARK(BM_SMBusRead70Cold);
