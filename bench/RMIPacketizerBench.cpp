// One F11 report of a five-finger sensor, from its data block to the packets handed to SendPacket:
// three fingers present, extended data on, the report logged in the packet log. Nanoseconds per
// report and the allocations per report, which must be none once the packet log exists.
#include "AllocationCounter.h"
#include "PointingDevice.h"
#include "RMIPacketizer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A five-finger touchpad on SMBus with extended data.
class CBenchDevice : public CPointingDevice
{
public:
    CBenchDevice()
    {
        m_eDeviceType = edtTouchPad;
        m_ulFingerCount = 5;
        m_ulExtCapabilities4 = 0x8000;
        m_ulRMI4Capabilities = 0;
    }
    EPortType GetPortType() override { return ePortRMISMBus; }
};

// The device port's way out: each report's packets are only counted.
class CBenchPacketizer : public ChwRMIPacketizer
{
public:
    explicit CBenchPacketizer(CPointingDevice* device) : m_pDevice(device) {}
    CPointingDevice* GetPointingDevice() override { return m_pDevice; }
    int SendPacket(SRawPacket* packets, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            m_ulSum += static_cast<uint64_t>(packets[i].Absolute.X);
        m_ulPackets += count;
        return 1;
    }

    CPointingDevice* m_pDevice;
    uint64_t m_ulSum = 0;
    uint64_t m_ulPackets = 0;
};

// States of fingers 0 to 2 present, five finger blocks and five extended-data pairs: 37 bytes.
std::vector<uint8_t> Report()
{
    std::vector<uint8_t> block = {0x15, 0x00};
    for (uint8_t i = 0; i < 5; ++i)
    {
        const std::vector<uint8_t> finger = {static_cast<uint8_t>(0x20 + 0x10 * i), static_cast<uint8_t>(0x30 + i), 0x5A,
                                             0x46, static_cast<uint8_t>(i < 3 ? 0x40 : 0)};
        block.insert(block.end(), finger.begin(), finger.end());
    }
    for (uint8_t i = 0; i < 5; ++i)
        block.insert(block.end(), {static_cast<uint8_t>(i + 1), 0x20});
    return block;
}
}  // namespace

static void BM_RMIF11Report5Fingers(benchmark::State& state)
{
    CBenchDevice device;
    CBenchPacketizer packetizer(&device);
    const std::vector<uint8_t> block = Report();
    const uint32_t length = static_cast<uint32_t>(block.size());
    // The first report makes the packet log.
    packetizer.ProcessSensorData(0x11, block.data(), length);

    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(packetizer.ProcessSensorData(0x11, block.data(), length));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["packets_per_report"] =
        benchmark::Counter(static_cast<double>(packetizer.m_ulPackets), benchmark::Counter::kAvgIterations);
    ReportAllocations(state, before, "allocations_per_report");
    benchmark::DoNotOptimize(packetizer.m_ulSum);
}
BENCHMARK(BM_RMIF11Report5Fingers);
