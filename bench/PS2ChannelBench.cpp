// A touchpad's whole input path on its PS/2 device port: a recorded stream of six-byte absolute
// reports, each byte logged by the byte port as the X path hands it over and cut by the port's
// packetizer; every packet goes through the port's forwarding to the pointing device, its filter
// and the shared packet queue. Packets per second, and the allocations per packet.
#include "AllocationCounter.h"
#include "BenchScratchRoot.h"
#include "FakeXBridge.h"
#include "OsPS2Port.h"
#include "PDFilter.h"
#include "PS2PDPort.h"
#include "PS2Stroke.h"
#include "PointingDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
class CPositionFilter : public CPDFilter
{
public:
    explicit CPositionFilter(CPointingDevice* device) : CPDFilter(nullptr, device) {}

    using CPDFilter::ProcessPacket;
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override
    {
        packet->TimeStamp = raw->Absolute.TimeStamp;
        packet->X = raw->Absolute.X;
        packet->Y = raw->Absolute.Y;
        packet->Z = raw->Absolute.Z;
        return 1;
    }
};

// A touchpad in W mode with its queue; its port is the real PS/2 device port.
class CBenchTouchPad : public CPointingDevice
{
public:
    CBenchTouchPad()
    {
        m_eDeviceType = edtTouchPad;
        m_ulPacketFormat = PS2_PACKET_FORMAT_NEW_ABSOLUTE;
        m_ulCapabilities = 0x2;
        m_ulF9 = 1;
        m_ulF11 = 1;
        m_ulFingerCount = 1;
        m_ulDisableState = 0;
        m_pFilter = new CPositionFilter(this);
        SetXDevice(&m_XDevice);
    }
    ~CBenchTouchPad() override { m_pPort = nullptr; }
    bool SetUpQueue(uint32_t capacity) { return m_PacketQueue.Initialize(capacity, 0, 1, 0, eQueuePackets) == 1; }
    void SetPort(CPDPort* port) { m_pPort = port; }

private:
    int m_XDevice = 0;
};

}  // namespace

// One iteration is one report: six bytes logged and packetized, one packet forwarded and queued.
static void BM_AbsoluteStreamIntoTheQueue(benchmark::State& state)
{
    CScratchRoot root;
    {
        CBenchTouchPad device;
        if (!device.SetUpQueue(640))
        {
            state.SkipWithError("the queue file could not be made");
            return;
        }
        ChwPS2PDPort port(nullptr, &device);
        device.SetPort(&port);
        CosPS2Port* ps2 = port.GetPS2Port();
        ps2->SetPS2PortState(CPS2Port::ePS2PortData);
        const std::vector<uint8_t> stroke = PS2StrokeBytes();
        size_t next = 0;
        uint64_t packets = 0;
        const uint64_t kWarmUp = 4096;
        uint64_t before = 0;
        CFakeXBridge::ClearPosts();
        for (auto _ : state)
        {
            for (int i = 0; i < 6; ++i)
            {
                ps2->LogData(stroke[next], 0x3D);
                port.ProcessData(stroke[next], 0);
                next = next + 1 == stroke.size() ? 0 : next + 1;
            }
            ++packets;
            if ((packets & 4095) == 0)
            {
                // The fake server keeps what it receives; emptied now and then, it reuses its storage.
                CFakeXBridge::ClearPosts();
                if (packets == kWarmUp)
                    before = AllocationCount();
            }
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
        if (packets > kWarmUp)
            ReportAllocations(state, before, "allocations_per_packet", packets - kWarmUp);
        benchmark::DoNotOptimize(device.GetPacketQueue().GetNewestSequence());
        CFakeXBridge::ClearPosts();
    }
}
BENCHMARK(BM_AbsoluteStreamIntoTheQueue);
