// The palm detector asks its zone filters about every packet, tap and stroke: the combined hit
// test over four zones, and each kind's state machine on a touch in progress. Each must be a few
// field tests without allocation.
#include "AllocationCounter.h"
#include "MillisecondClock.h"
#include "PDFilter.h"
#include "PointingDevice.h"
#include "VeltrapFilter.h"

#include <benchmark/benchmark.h>

namespace
{
// A touchpad whose queue holds the packets before the one in hand.
class CBenchDevice : public CPointingDevice
{
public:
    CBenchDevice()
    {
        m_eDeviceType = edtTouchPad;
        m_PacketQueue.Initialize(64, 0, 0, 0);
        m_pFilter = new CPDFilter(nullptr, this);
    }
    void SetNewest(uint32_t sequence) { m_ulNewestSequence = sequence; }
    CPDFilter* Owner() { return m_pFilter; }
};

SProcessedPacket Finger(uint32_t x, uint32_t y, bool down)
{
    SProcessedPacket packet{};
    packet.X = x;
    packet.Y = y;
    packet.FingerState = down ? eFSFingerDown : 0u;
    packet.ExtraFingerState = down ? 1 : 0;
    packet.PacketKind = ePacketKindFinger;
    return packet;
}

// Four rectangles joined (A OR B) AND C OR D; the point lies in none of them, so every zone is asked.
void AddFourZones(CVeltrapFilter& filter, CPDFilter* owner)
{
    const int32_t zones[4][4] = {{0, 400, 100, 400}, {200, 400, 100, 400}, {0, 100, 400, 100}, {500, 900, 100, 100}};
    const EZoneOperator operators[4] = {eZoneOperatorAnd, eZoneOperatorOr, eZoneOperatorAnd, eZoneOperatorOr};
    for (int i = 0; i < 4; ++i)
        filter.AddZone(eZoneShapeRect, operators[i], zones[i], sizeof zones[i], eZoneTypePlain);
    filter.Init(owner);
    filter.SetEnabled(1);
    filter.SetTimeOut(300);
}

// Times one question to the filter over and over and counts the allocations it makes.
template <class TQuestion>
void MeasureQuestion(benchmark::State& state, TQuestion ask)
{
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(ask());
    ReportAllocations(state, before);
}

// The tap question, set anew before each asking as the tap decoder does.
template <class TFilter>
void MeasureTapQuestion(benchmark::State& state, TFilter& filter)
{
    MeasureQuestion(state, [&] {
        filter.SetTapCheck(1);
        return filter.IsViolation();
    });
}

// A packet down outside every zone.
const uint32_t kX = 2000, kY = 2000;
}  // namespace

static void BM_HitTest_FourZones(benchmark::State& state)
{
    CBenchDevice device;
    COriginationFilter filter;
    AddFourZones(filter, device.Owner());
    SProcessedPacket packet = Finger(kX, kY, true);
    filter.SetCurrentPacket(&packet);
    MeasureQuestion(state, [&] { return filter.HitTest(kX, kY); });
}
BENCHMARK(BM_HitTest_FourZones);

// A finger held down outside the zones: the machine stays in its suppressing state.
static void BM_Origination_IsViolation(benchmark::State& state)
{
    CBenchDevice device;
    COriginationFilter filter;
    AddFourZones(filter, device.Owner());
    SProcessedPacket packet = Finger(kX, kY, true);
    filter.SetCurrentPacket(&packet);
    filter.SetCurrentPacket(&packet);
    MeasureQuestion(state, [&] { return filter.IsViolation(); });
}
BENCHMARK(BM_Origination_IsViolation);

// The lifted finger's packet looks for another finger in the queue on every question.
static void BM_Origination_IsViolation_QueueLookup(benchmark::State& state)
{
    CBenchDevice device;
    *device.FindQPacket(38) = Finger(kX, kY, false);
    *device.FindQPacket(39) = Finger(kX, kY, false);
    device.SetNewest(40);
    COriginationFilter filter;
    AddFourZones(filter, device.Owner());
    SProcessedPacket packet = Finger(kX, kY, false);
    packet.SequenceNumber = 40;
    filter.SetCurrentPacket(&packet);
    filter.SetCurrentPacket(&packet);
    MeasureQuestion(state, [&] { return filter.IsViolation(); });
}
BENCHMARK(BM_Origination_IsViolation_QueueLookup);

// A tap question in the edge region during a stroke.
static void BM_EdgeRegion_IsViolation(benchmark::State& state)
{
    CBenchDevice device;
    CEdgeRegionFilter filter;
    AddFourZones(filter, device.Owner());
    SProcessedPacket packet = Finger(kX, kY, true);
    filter.SetCurrentPacket(&packet);
    MeasureTapQuestion(state, filter);
}
BENCHMARK(BM_EdgeRegion_IsViolation);

// A tap question with the button held.
static void BM_ButtonTap_IsViolation(benchmark::State& state)
{
    CBenchDevice device;
    CButtonTapFilter filter;
    AddFourZones(filter, device.Owner());
    SProcessedPacket packet = Finger(kX, kY, true);
    packet.FingerState |= eFSLeftButton;
    filter.SetCurrentPacket(&packet);
    MeasureTapQuestion(state, filter);
}
BENCHMARK(BM_ButtonTap_IsViolation);

// A touch while the stick moves: marked on every question.
static void BM_ActiveStick_IsViolation(benchmark::State& state)
{
    CBenchDevice device;
    CActiveStickFilter filter;
    AddFourZones(filter, device.Owner());
    filter.SetTimeOut(0xFFFFFFF0);
    CActiveStickFilter::m_sulLastStickMotionX = 100;
    CActiveStickFilter::s_ulLastActiveTimeStamp = GetMillisecondTimeStamp();
    SProcessedPacket packet = Finger(kX, kY, true);
    filter.SetCurrentPacket(&packet);
    MeasureQuestion(state, [&] { return filter.IsViolation(); });
}
BENCHMARK(BM_ActiveStick_IsViolation);

// A touch outside the zones right after a key press: suppressed while it stays down.
static void BM_KeyboardStartingZone_IsViolation(benchmark::State& state)
{
    CBenchDevice device;
    CKeyboardStartingZone filter;
    AddFourZones(filter, device.Owner());
    SProcessedPacket packet = Finger(kX, kY, true);
    packet.TimeStamp = 1100;
    filter.SetCurrentPacket(&packet);
    int newKey = 1;
    MeasureQuestion(state, [&] { return filter.IsViolation(0, 1000, 100, newKey); });
}
BENCHMARK(BM_KeyboardStartingZone_IsViolation);
