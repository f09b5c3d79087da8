// Every packet of a pointing device takes the packet path: numbered into the shared queue, filled
// by the device's filter and posted to the X server. Here a filter that passes the raw packet's
// motion and buttons on, a queue file in a temporary folder and the fake server.
#include "AllocationCounter.h"
#include "BenchScratchRoot.h"
#include "FakeXBridge.h"
#include "PDFilter.h"
#include "PointingDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
class CPassThroughFilter : public CPDFilter
{
public:
    explicit CPassThroughFilter(CPointingDevice* device) : CPDFilter(nullptr, device) {}

    using CPDFilter::ProcessPacket;
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override
    {
        packet->TimeStamp = raw->Absolute.TimeStamp;
        packet->X = raw->Absolute.X;
        packet->Y = raw->Absolute.Y;
        packet->Z = raw->Absolute.Z;
        packet->DeltaX = raw->Absolute.X;
        packet->DeltaY = raw->Absolute.Y;
        packet->FingerIndex = raw->Absolute.FingerIndex;
        packet->OSButtons = (raw->Absolute.Status & eRawLeftButton) ? static_cast<uint32_t>(eOSButton1) : 0u;
        return 1;
    }
};

class CBenchDevice : public CPointingDevice
{
public:
    CBenchDevice()
    {
        m_eDeviceType = edtTouchPad;
        m_ulFingerCount = 2;
        m_ulDisableState = 0;
        m_pFilter = new CPassThroughFilter(this);
        SetXDevice(&m_XDevice);
    }
    bool SetUpQueue(uint32_t capacity) { return m_PacketQueue.Initialize(capacity, 0, 1, 0, eQueuePackets) == 1; }

private:
    int m_XDevice = 0;
};

}  // namespace

// One absolute packet with motion, the left button changing every fourth packet.
static void BM_SendPacket(benchmark::State& state)
{
    CScratchRoot root;
    {
        CBenchDevice device;
        if (!device.SetUpQueue(640))
        {
            state.SkipWithError("the queue file could not be made");
            return;
        }
        SRawPacket raw;
        std::memset(&raw, 0, sizeof raw);
        raw.PacketType = ePacketAbsolute;
        int32_t dx = -60;
        uint32_t count = 0;
        const uint32_t kWarmUp = 4 * 4096;
        uint64_t before = 0;
        // The fake server keeps what it receives; emptied now and then, it reuses its storage.
        CFakeXBridge::ClearPosts();
        for (auto _ : state)
        {
            raw.Absolute.X = dx;
            raw.Absolute.Y = 7 - dx / 2;
            raw.Absolute.TimeStamp = ++count;
            raw.Absolute.Status = (count & 4) ? static_cast<uint32_t>(eRawLeftButton) : 0u;
            benchmark::DoNotOptimize(device.SendPacket(&raw, 1, nullptr, 0));
            dx = dx > 60 ? -60 : dx + 1;
            if ((count & 4095) == 0)
            {
                CFakeXBridge::ClearPosts();
                // Counting starts once the fake's storage has grown to its working size.
                if (count == kWarmUp)
                    before = AllocationCount();
            }
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
        if (count > kWarmUp)
            ReportAllocations(state, before, "allocations_per_packet", count - kWarmUp);
        CFakeXBridge::ClearPosts();
    }
}
BENCHMARK(BM_SendPacket);
