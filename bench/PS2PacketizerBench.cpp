// The byte path of a touchpad: nanoseconds per byte of a stream of six-byte absolute reports cut by
// the PS/2 packetizer, which logs a packet mark per packet in its byte port's packet log, alone and
// together with the port's logging of every received byte. The allocations are counted per byte.
#include "AllocationCounter.h"
#include "OsPS2Port.h"
#include "PS2Packetizer.h"
#include "PS2Stroke.h"
#include "PointingDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A touchpad in W mode whose packet log is that of a real PS/2 byte port.
class CBenchDevice : public CPointingDevice
{
public:
    explicit CBenchDevice(CosPS2Port* port) : m_pPS2Port(port)
    {
        m_eDeviceType = edtTouchPad;
        m_ulPacketFormat = PS2_PACKET_FORMAT_NEW_ABSOLUTE;
        m_ulCapabilities = 0x2;
        m_ulF9 = 1;
        m_ulF11 = 1;
    }
    CosPS2Port* GetPS2Port() override { return m_pPS2Port; }

private:
    CosPS2Port* m_pPS2Port;
};

// The device port's hooks: each packet is only counted.
class CBenchPacketizer : public ChwPS2Packetizer
{
public:
    explicit CBenchPacketizer(CPointingDevice* device) : m_pDevice(device) {}
    CPointingDevice* GetPointingDevice() override { return m_pDevice; }
    void SynchronizeExecution() override {}
    void DeSynchronizeExecution() override {}
    int SendPacket(SRawPacket* packet, int) override
    {
        m_ulPackets += packet->PacketType;
        return 1;
    }
    void SendAlert(EAlert) override {}
    int DataByteError(uint8_t, uint8_t, int32_t&, int32_t&) override { return 0; }
    int PotentialHotPlug(uint8_t data, uint8_t, uint8_t previous) override { return data == 0x00 && previous == 0xAA; }

    CPointingDevice* m_pDevice;
    uint64_t m_ulPackets = 0;
};

void Report(benchmark::State& state, uint64_t before, const CBenchPacketizer& packetizer)
{
    state.SetItemsProcessed(state.iterations());
    ReportAllocations(state, before, "allocations_per_byte");
    benchmark::DoNotOptimize(packetizer.m_ulPackets);
}
}  // namespace

// ProcessData alone: one iteration is one byte.
static void BM_PacketizeAbsoluteStream(benchmark::State& state)
{
    CosPS2Port port;
    CBenchDevice device(&port);
    CBenchPacketizer packetizer(&device);
    const std::vector<uint8_t> stroke = PS2StrokeBytes();
    size_t next = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        packetizer.ProcessData(stroke[next], 0);
        if (++next == stroke.size())
            next = 0;
    }
    Report(state, before, packetizer);
}
BENCHMARK(BM_PacketizeAbsoluteStream);

// The input path of one byte: the port logs it with the status byte of the X path, then the
// packetizer takes it.
static void BM_LogAndPacketizeAbsoluteStream(benchmark::State& state)
{
    CosPS2Port port;
    port.SetPS2PortState(CPS2Port::ePS2PortData);
    CBenchDevice device(&port);
    CBenchPacketizer packetizer(&device);
    const std::vector<uint8_t> stroke = PS2StrokeBytes();
    size_t next = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        port.LogData(stroke[next], 0x3D);
        packetizer.ProcessData(stroke[next], 0);
        if (++next == stroke.size())
            next = 0;
    }
    Report(state, before, packetizer);
}
BENCHMARK(BM_LogAndPacketizeAbsoluteStream);
