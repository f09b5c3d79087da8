// The daemon's per-packet pipeline of a managed device: one stroke's packets (finger 0 moving,
// then lifting) through ProcessPacket with ten zones in the device's list, each offered every
// packet. Time per packet, and heap allocations per packet (the history is overwritten in place).
#include "AllocationCounter.h"
#include "ManagedPointingDevice.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "Zone.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kZones = 10;
const int kStrokePackets = 40;

// A zone that reads the packet as a typical zone's first look does.
class CReadingZone : public CZone
{
public:
    using CZone::CZone;
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& lastPacket, int more) override
    {
        int x = 0, last = 0;
        packet->GetProperty(QEL_PACKET_X, &x);
        lastPacket->GetProperty(QEL_PACKET_X, &last);
        benchmark::DoNotOptimize(x + last + more);
        return 1;
    }
};

std::vector<IQelPacket*> Stroke()
{
    std::vector<IQelPacket*> packets;
    for (int i = 0; i < kStrokePackets; ++i)
    {
        IQelPacket* packet = new CQelPacket;
        packet->AddRef();
        const bool lifted = i == kStrokePackets - 1;
        packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, i + 1);
        packet->SetProperty(QEL_PACKET_TIME_STAMP, 12 * i);
        packet->SetProperty(QEL_PACKET_X, 3000 + 10 * i);
        packet->SetProperty(QEL_PACKET_Y, 2400 - 5 * i);
        packet->SetProperty(QEL_PACKET_FINGER_STATE, lifted ? 0 : static_cast<int>(eFSFingerDown));
        packet->SetProperty(QEL_PACKET_FINGERS, lifted ? 0 : 1);
        packet->SetProperty(QEL_PACKET_DELTA_X, 10);
        packets.push_back(packet);
    }
    return packets;
}
}  // namespace

static void BM_ProcessPacketTenZones(benchmark::State& state)
{
    CManagedPointingDevice device;
    device.m_lMaxFingerCount = 2;
    for (int i = 0; i < kZones; ++i)
        device.Add(new CReadingZone(&device, L"Zone"));
    std::vector<IQelPacket*> packets = Stroke();
    // One stroke first, so that the history is warm.
    for (IQelPacket* packet : packets)
        device.ProcessPacket(packet);
    const uint64_t before = AllocationCount();
    uint64_t processed = 0;
    for (auto _ : state)
    {
        for (IQelPacket* packet : packets)
            benchmark::DoNotOptimize(device.ProcessPacket(packet));
        processed += packets.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    ReportAllocations(state, before, "allocations_per_packet", processed);
    for (IQelPacket* packet : packets)
        packet->Release();
}
BENCHMARK(BM_ProcessPacketTenZones);
