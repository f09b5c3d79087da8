// The touchpad filter per packet over two fingers whose packets alternate on a clickable pad: the
// primary finger rests on the left button area while the secondary one moves above the areas, so
// every packet runs the swap test and the exchange, and every finger packet asks for an
// interpolated packet.
#include "AllocationCounter.h"
#include "TouchPadStroke.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// A one-button clickable pad's filter with the left and right areas along the bottom of the pad,
// exchanging fingers by area.
class CSwappingTPFilter : public CTPFilter
{
public:
    CSwappingTPFilter(CFilterDriver* driver, CFilterDevice* device) : CTPFilter(driver, device)
    {
        m_ulKnapdeckButtonMode = 1;
        m_ulLeftButtonZoneL = 0xFFFFFFFF;
        m_ulLeftButtonZoneR = 3000;
        m_ulLeftButtonZoneT = 2000;
        m_ulLeftButtonZoneB = 0xFFFFFFFF;
        m_ulRightButtonZoneL = 3001;
        m_ulRightButtonZoneR = 0xFFFFFFFF;
        m_ulRightButtonZoneT = 2000;
        m_ulRightButtonZoneB = 0xFFFFFFFF;
        m_ulFWFilterEnable = 0;
    }
};

class CTwoFingerClickPad : public CStrokeTouchPad
{
public:
    CTwoFingerClickPad()
    {
        // The filter reads the device's kind when it is made: the words come first.
        m_ulCapabilities = 0x22;
        m_ulExtCapabilities1 = 0x200;
        m_ulExtCapabilities4 = 0x100000;
        delete m_pFilter;
        m_pFilter = new CSwappingTPFilter(nullptr, this);
        m_InterpolatedQueue.Initialize(640, 0, 0, 0, eQueueInterpolatedPackets);
        m_ulDelayedPacketTypes = DELAYED_PACKET_INTERPOLATED;
    }
};

// Packet i of a 110-packet cycle, 12 ms apart: ten one-finger packets resting on the left area,
// then the two fingers' packets in turn while the second one moves, then ten lifts.
SRawPacket TwoFingerPacket(uint32_t i)
{
    const uint32_t step = i % 110;
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    const uint32_t time = 1000 + 12 * i;
    if (step >= 100)
    {
        raw.PacketType = ePacketAbsolute;
        raw.Absolute.TimeStamp = time;
        return raw;
    }
    if (step < 10 || step % 2 == 0)
    {
        raw.PacketType = ePacketAbsolute;
        raw.Absolute.X = 2000;
        raw.Absolute.Y = 1500;
        raw.Absolute.Z = 70;
        raw.Absolute.W = 4;
        raw.Absolute.TimeStamp = time;
        raw.Absolute.Status = step < 10 ? 0u : eRawTwoFingers;
        return raw;
    }
    raw.PacketType = ePacketExtendedWMode;
    raw.ExtendedW.SubType = eExtPacketSecondaryFinger;
    SSecondaryFingerPacket& finger = raw.ExtendedW.SecondaryFinger;
    finger.X = static_cast<int32_t>(2500 + 20 * step);
    finger.Y = static_cast<int32_t>(3000 + 10 * step);
    finger.Z = 70;
    finger.FingerIndex = 1;
    finger.TimeStamp = time;
    finger.Status = eRawTwoFingers;
    return raw;
}
}  // namespace

static void BM_SendPacket_TwoFingersSwappedOnClickPad(benchmark::State& state)
{
    CTwoFingerClickPad device;
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        SRawPacket raw = TwoFingerPacket(i++);
        benchmark::DoNotOptimize(device.SendPacket(&raw, 1, nullptr, 0));
    }
    ReportAllocations(state, before, "allocations_per_packet");
}
BENCHMARK(BM_SendPacket_TwoFingersSwappedOnClickPad);
