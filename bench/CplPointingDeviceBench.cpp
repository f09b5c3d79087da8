// The control panel's per-packet cost on the feed thread: a device entry loading the newest packet
// from its device object and handing it to the panel model, for a touching and a lifted touchpad;
// and the panel model counting a packet and passing it to the pages' handlers.
#include "AllocationCounter.h"
#include "PointingDevice.h"
#include "QelProps.h"

#include <benchmark/benchmark.h>

namespace
{
// A device object that answers the device type and loads one fixed packet, without a driver.
class CBenchDevice : public CLinuxQelDevice
{
public:
    explicit CBenchDevice(int fingerState)
    {
        m_Packet.SetProperty(QEL_PACKET_X, 3210);
        m_Packet.SetProperty(QEL_PACKET_FINGER_STATE, fingerState);
        AddRef();
    }
    HRESULT GetProperty(int id, int* value) override
    {
        if (id != 0x10000102 || !value)
            return QEL_E_FAIL;
        *value = 2;
        return 0;
    }
    HRESULT LoadPacket(IQelPacket* packet) override { return packet->Copy(&m_Packet); }

private:
    CQelPacket m_Packet;
};

class CCountingModel : public CQelProps
{
public:
    CCountingModel() : CQelProps(nullptr) {}
    void OnDevicePacket(uint32_t /*slot*/, IQelPacket* packet) override
    {
        int x = 0;
        packet->GetProperty(QEL_PACKET_X, &x);
        m_llSum += x;
    }
    long long m_llSum = 0;
};

void RunPackets(benchmark::State& state, int fingerState)
{
    CCountingModel model;
    CPointingDevice entry(new CBenchDevice(fingerState));
    entry.m_lHandle = 0;
    entry.m_lSlot = 0;
    entry.m_pOwner = &model;
    int sequence = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.OnQelDevicePacket(++sequence));
    benchmark::DoNotOptimize(model.m_llSum);
    // One packet object per packet, as the device API hands them out.
    ReportAllocations(state, before, "allocations_per_packet");
    ReportPerItem(state, state.iterations(), "ns_per_packet");
}
}  // namespace

class CCountingHandler : public CPacketHandler
{
public:
    void OnDevicePacket(IQelPacket* packet) override { benchmark::DoNotOptimize(packet); ++m_llPackets; }
    long long m_llPackets = 0;
};

// The panel model with two devices and four pages' handlers; the packets come from the device that
// is not current, so that the model counts them and switches every sixteenth.
static void BM_PanelModelPacketFourHandlers(benchmark::State& state)
{
    CQelProps model(nullptr);
    model.m_apDevices[0] = new CPointingDevice(new CBenchDevice(0x2000));
    model.m_apDevices[1] = new CPointingDevice(new CBenchDevice(0x2000));
    model.m_ulDeviceCount = 2;
    CCountingHandler handlers[4];
    for (CCountingHandler& handler : handlers)
        AddPacketHandler(model.GetPacketHandlerList(), &handler);
    CQelPacket packet;
    uint32_t slot = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        model.OnDevicePacket(slot, &packet);
        // The device that just became current goes quiet; the other one talks.
        if (model.m_ulCurrentSlot == slot)
            slot ^= 1;
    }
    benchmark::DoNotOptimize(handlers[3].m_llPackets);
    ReportAllocations(state, before, "allocations_per_packet");
    ReportPerItem(state, state.iterations(), "ns_per_packet");
}
BENCHMARK(BM_PanelModelPacketFourHandlers);

// A finger on the pad: every packet reaches the model.
static void BM_PanelEntryPacketTouching(benchmark::State& state) { RunPackets(state, 0x2000); }
BENCHMARK(BM_PanelEntryPacketTouching);

// No finger: the entry loads the packet and drops it.
static void BM_PanelEntryPacketLifted(benchmark::State& state) { RunPackets(state, 0); }
BENCHMARK(BM_PanelEntryPacketLifted);
