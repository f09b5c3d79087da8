// The RMI device port's interrupt chain against the simulated sensor, as the read-input callback
// runs it for every byte: the status read, one block read per pending function and the processing
// of each. Interrupts per second, bus transfers per interrupt (one status read plus one block per
// pending function) and allocations per interrupt, which must be none once the packet log exists.
#include "AllocationCounter.h"
#include "OsHardwareInfo.h"
#include "PointingDevice.h"
#include "RMIPDPort.h"
#include "RMIPort.h"
#include "SimulatedRMIBus.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const uint32_t kBitF11 = 0x02;
const uint32_t kBitF30 = 0x04;

// A five-finger touchpad on I2C whose packets are only counted.
class CBenchDevice : public CPointingDevice
{
public:
    CBenchDevice()
    {
        m_eDeviceType = edtTouchPad;
        m_ulFingerCount = 5;
    }
    EPortType GetPortType() override { return ePortRMII2C; }
    int SendPacket(SRawPacket* packets, uint32_t count, SProcessedPacket*, uint32_t) override
    {
        m_ulPackets += count;
        m_ulSum += static_cast<uint64_t>(packets[0].Absolute.X);
        return 1;
    }
    uint64_t m_ulPackets = 0;
    uint64_t m_ulSum = 0;
};

// The port on its bus without a driver object: the bus port is made here.
class CBenchPort : public ChwRMIPDPort
{
public:
    CBenchPort(CPointingDevice* device, CRMIBusTransfer* transfer) : ChwRMIPDPort(nullptr, device, ePortRMII2C)
    {
        m_pRMIPort = new CosI2CPort(0x2C, this);
        m_pRMIPort->SetTransfer(transfer);
    }
    void Prepare()
    {
        for (RMIFuncDesc& descriptor : m_FuncDesc)
            if (descriptor.Present && descriptor.Prepare)
                (this->*descriptor.Prepare)(&descriptor);
    }
};

void Interrupts(benchmark::State& state, uint32_t bits)
{
    CSimulatedRMIBus bus;
    bus.SetLogging(false);
    CRMIRegisterSpace& space = bus.Registers();
    space.AddFunction(0, RMIFunctionAt(0x01, 0x00, 0x40, 0x41, 0x48));
    space.AddFunction(0, RMIFunctionAt(0x11, 0x50, 0x6B, 0x70, 0x88));
    space.AddFunction(0, RMIFunctionAt(0x30, 0x60, 0x62, 0x68, 0x78));
    // Three fingers of five present.
    std::vector<uint8_t> block = {0x15, 0x00};
    for (uint8_t i = 0; i < 5; ++i)
        block.insert(block.end(), {static_cast<uint8_t>(0x20 + 0x10 * i), 0x30, 0x5A, 0x46, static_cast<uint8_t>(i < 3 ? 0x40 : 0)});
    space.Set(0x0088, block);

    CBenchDevice device;
    CBenchPort port(&device, &bus);
    CosHardwareInfo info{};
    info.PortType = ePortRMII2C;
    info.Fd = 3;
    if (!port.StartDevice(&info))
    {
        state.SkipWithError("the port did not start");
        return;
    }
    port.Prepare();
    port.OnConfigurePortForData(1);
    // The first interrupt makes the packet log.
    space.RaiseInterrupt(bits);
    port.OnInterrupt(ChwRMIPDPort::kReadInterruptStatus);

    const uint64_t transfers = bus.TransferCount();
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        space.RaiseInterrupt(bits);
        benchmark::DoNotOptimize(port.OnInterrupt(ChwRMIPDPort::kReadInterruptStatus));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["transfers_per_interrupt"] =
        benchmark::Counter(static_cast<double>(bus.TransferCount() - transfers), benchmark::Counter::kAvgIterations);
    ReportAllocations(state, before, "allocations_per_interrupt");
    benchmark::DoNotOptimize(device.m_ulSum);
}
}  // namespace

// One finger report: the status and F11.
static void BM_RMIInterruptF11(benchmark::State& state) { Interrupts(state, kBitF11); }
BENCHMARK(BM_RMIInterruptF11);

// A finger report with the buttons: the status, F30 and F11.
static void BM_RMIInterruptF11AndF30(benchmark::State& state) { Interrupts(state, kBitF11 | kBitF30); }
BENCHMARK(BM_RMIInterruptF11AndF30);
