// The touchpad filter's pipeline per packet over a clickable-pad press trace: a finger lands in
// the left button area, moves a little, presses the pad (the press decoded from the area, the
// motion before it rolled back, the next packets' motion suppressed), releases and lifts.
#include "AllocationCounter.h"
#include "TouchPadStroke.h"

#include <benchmark/benchmark.h>

namespace
{
// A one-button clickable pad's filter with the left and right areas along the bottom of the pad.
class CClickPadTPFilter : public CTPFilter
{
public:
    CClickPadTPFilter(CFilterDriver* driver, CFilterDevice* device) : CTPFilter(driver, device)
    {
        m_ulKnapdeckButtonMode = 1;
        m_ulLeftButtonZoneL = 0xFFFFFFFF;
        m_ulLeftButtonZoneR = 3000;
        m_ulLeftButtonZoneT = 2000;
        m_ulLeftButtonZoneB = 0xFFFFFFFF;
        m_ulLeftButtonZoneFlags = 1;
        m_ulRightButtonZoneL = 3001;
        m_ulRightButtonZoneR = 0xFFFFFFFF;
        m_ulRightButtonZoneT = 2000;
        m_ulRightButtonZoneB = 0xFFFFFFFF;
        m_ulRightButtonZoneFlags = 1;
        m_ulPhysButtonForRightClick = 1;
        m_ulPhysButtonForCornerClick = 0x80000;
        m_ulKnapdeckButtonUnrollMoveLimit = 1000;
        m_ulFingerDownPacketSuppressLimit = 0;
        m_ulInitialMotionDistanceThreshold = 0;
        m_ulInitialMotionDistanceInButtonZoneThreshold = 0;
    }
};

class CClickPad : public CPointingDevice
{
public:
    CClickPad()
    {
        m_eDeviceType = edtTouchPad;
        m_ulDisableState = 0;
        m_ulExtCapabilities4 = 0x100000;
        const uint32_t bounds[4] = {6000, 1000, 5000, 800};
        std::memcpy(m_ulRangeCopy, bounds, sizeof bounds);
        m_ulXResolution = 85000;
        m_ulYResolution = 94000;
        m_PacketQueue.Initialize(640, 0, 0, 0);
        m_pFilter = new CClickPadTPFilter(nullptr, this);
        m_ulDelayedPacketTypes = 0;
    }
};

// Packet i of a 40-packet cycle: 5 settling packets, 10 moving, 10 pressed, 10 released, 5 lifted.
SRawPacket PressPacket(uint32_t i)
{
    const uint32_t step = i % 40;
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketAbsolute;
    raw.Absolute.TimeStamp = 1000 + 12 * i;
    if (step >= 35)
        return raw;
    const uint32_t moved = step < 5 ? 0 : (step < 15 ? step - 5 : 10);
    raw.Absolute.X = static_cast<int32_t>(1500 + 60 * moved + (step >= 15 ? step % 3 : 0));
    raw.Absolute.Y = 1500;
    raw.Absolute.Z = 60;
    raw.Absolute.W = 4;
    raw.Absolute.Status = step >= 15 && step < 25 ? eRawMiddleButton : 0u;
    return raw;
}
}  // namespace

static void BM_SendPacket_ClickPadPressTrace(benchmark::State& state)
{
    CClickPad device;
    uint32_t i = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        SRawPacket raw = PressPacket(i++);
        benchmark::DoNotOptimize(device.SendPacket(&raw, 1, nullptr, 0));
    }
    ReportAllocations(state, before, "allocations_per_packet");
}
BENCHMARK(BM_SendPacket_ClickPadPressTrace);
