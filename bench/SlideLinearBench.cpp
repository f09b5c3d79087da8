// The slider zone's linear slide engine per packet: a one-finger slide in a vertical zone and a
// two-finger slide in a two-finger zone (fingers 0 and 1 alternating), each from the touch through
// the start decision and the steps to the lift, with an action that takes every amount. Each
// packet also passes the device's stroke state machine and history store, as it does before the
// zones see it; the "Baseline" runs measure those alone, to be subtracted. Time per packet, and
// heap allocations per packet; the steps the action received per stroke show that the slide ran.
// Then the circular-scroll detector's touchpad step per packet on a ring, circling without end,
// and one coasting tick of the slider zone (a coast that does not decay, so it never ends).
#include "Action.h"
#include "AllocationCounter.h"
#include "ManagedPointingDevice.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "RecordingDevice.h"
#include "SliderZone.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const int kStrokePackets = 40;

// Takes every start and every step.
class CTakingAction : public CAction
{
public:
    CTakingAction() : CAction(3) {}
    int Execute(CZone*, int kind, int32_t amount, IQelPacket*, int, int32_t, int) override
    {
        benchmark::DoNotOptimize(amount);
        m_ulSteps += kind == kExecuteStep;
        return kind == kExecuteStart ? 0 : 1;
    }
    uint64_t m_ulSteps = 0;
};

// A touchpad at the standard resolutions that grants every hold.
class CBenchDevice : public CRecordingDevice
{
public:
    CBenchDevice()
    {
        AddRef();
        m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_Values[CManagedPointingDevice::kUnitsPerInchXProperty] = 2159;
        m_Values[CManagedPointingDevice::kUnitsPerInchYProperty] = 2388;
    }
    HRESULT Acquire(int) override { return 0; }
    HRESULT Unacquire() override { return 0; }
};

// A ring detector that takes every circle.
class CBenchDetector : public CVortanDispatcher
{
public:
    CBenchDetector()
    {
        m_bStandardResolution = 0;
        SetMouseMode(0);
        SetCentreAndShape(kRing, 3456, 2944, 40);
        SetRegion(0, 4456, 6800, 0, 6000, 0, 0, 0);
    }
};

class CBenchSlider : public CSliderZone
{
public:
    CBenchSlider(CManagedPointingDevice* device, CAction* action, uint32_t systemFlags)
        : CSliderZone(device, L"Vertical Scrolling", 3)
    {
        Configure(0, 1, 6000, 1, 0, SZoneFlags(), 1, 6000, 1, kActionVertical, 0, 0, 3, nullptr, kRectangle, 0, 128);
        Validate();
        m_pAction = action;
        m_ulSystemZoneFlags = systemFlags;
        m_ulSpeedAdjustFlag = 0xC;
    }
    // A coast of a slide at speed 150 that keeps its speed.
    void Coast()
    {
        m_ulUserZoneFlags |= 0x4;
        m_lSliderFriction = 20;
        m_ulGestureState = 1;
        m_fSlideSpeed = m_fCoastStartSpeed = 150.0f;
        m_bCoasting = 1;
    }
};

IQelPacket* MakePacket(int sequence, int finger, int x, int y, int fingers, int motion)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, sequence);
    packet->SetProperty(QEL_PACKET_TIME_STAMP, 12 * sequence);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, finger);
    packet->SetProperty(QEL_PACKET_X, x);
    packet->SetProperty(QEL_PACKET_Y, y);
    packet->SetProperty(QEL_PACKET_RAW_X, x);
    packet->SetProperty(QEL_PACKET_RAW_Y, y);
    packet->SetProperty(QEL_PACKET_Z, 60);
    packet->SetProperty(QEL_PACKET_WIDTH, 4);
    packet->SetProperty(QEL_PACKET_FINGER_STATE, fingers ? static_cast<int>(eFSFingerDown) : 0);
    packet->SetProperty(QEL_PACKET_FINGERS, fingers);
    packet->SetProperty(QEL_PACKET_MOTION_Y, motion);
    return packet;
}

// One stroke of the fingers moving up together, then lifting.
std::vector<IQelPacket*> Stroke(int fingers)
{
    std::vector<IQelPacket*> packets;
    for (int i = 0; i < kStrokePackets; ++i)
    {
        const bool lifted = i == kStrokePackets - 1;
        const int finger = fingers > 1 ? i % 2 : 0;
        const int step = i / fingers;
        packets.push_back(MakePacket(i + 1, finger, 2500 + 1000 * finger, 2000 + 30 * step, lifted ? 0 : fingers,
                                     step ? 12 : 0));
    }
    return packets;
}


void RunSlides(benchmark::State& state, int fingers, bool slide)
{
    CManagedPointingDevice device(new CBenchDevice);
    device.m_lMaxFingerCount = 2;
    device.m_bMultiFingerGestures = fingers > 1;
    device.m_bMultiFingerReport = fingers > 1;
    // Two fingers start as soon as both have moved: the stroke state machine here leaves the
    // two-finger decision open.
    device.m_bRestrictTo2FVerticalScroll = fingers > 1;
    device.m_lKnapdeckButtonZoneGestureDecoding = 0;
    CTakingAction action;
    CBenchSlider zone(&device, &action, fingers > 1 ? CZone::kSystemFlagTwoFingers | CZone::kSystemFlagSecondFinger : 0);
    std::vector<IQelPacket*> packets = Stroke(fingers);
    auto run = [&](IQelPacket* packet) {
        int finger = 0;
        packet->GetProperty(QEL_PACKET_FINGER_INDEX, &finger);
        IQelPacket* last = device.LastPacket(finger);
        device.UpdateStrokeState(packet, last);
        if (slide)
            zone.SlideLinear(packet, last, 0);
        device.StoreLastPacket(packet);
    };
    // One stroke first, so that the history is warm.
    for (IQelPacket* packet : packets)
        run(packet);
    const uint64_t before = AllocationCount();
    const uint64_t stepsBefore = action.m_ulSteps;
    uint64_t processed = 0;
    for (auto _ : state)
    {
        for (IQelPacket* packet : packets)
            run(packet);
        benchmark::DoNotOptimize(zone.GetGestureState());
        processed += packets.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    ReportPerItem(state, processed, "time_per_packet");
    ReportAllocations(state, before, "allocations_per_packet", processed);
    // The steps handed to the action per stroke: the slide did run.
    state.counters["steps_per_stroke"] =
        static_cast<double>(action.m_ulSteps - stepsBefore) * kStrokePackets / static_cast<double>(processed ? processed : 1);
    for (IQelPacket* packet : packets)
        packet->Release();
}
}  // namespace

static void BM_SlideLinearOneFinger(benchmark::State& state) { RunSlides(state, 1, true); }
BENCHMARK(BM_SlideLinearOneFinger);

static void BM_SlideLinearTwoFingers(benchmark::State& state) { RunSlides(state, 2, true); }
BENCHMARK(BM_SlideLinearTwoFingers);

static void BM_SlideLinearBaselineOneFinger(benchmark::State& state) { RunSlides(state, 1, false); }
BENCHMARK(BM_SlideLinearBaselineOneFinger);

static void BM_SlideLinearBaselineTwoFingers(benchmark::State& state) { RunSlides(state, 2, false); }
BENCHMARK(BM_SlideLinearBaselineTwoFingers);

namespace
{
// One full circle of radius 1500 around the ring's centre, clockwise in 3-degree steps.
std::vector<IQelPacket*> Circle()
{
    std::vector<IQelPacket*> packets;
    const double kStep = 3.0 * 3.14159265358979323846 / 180.0;
    int x = 3456 + 1500, y = 2944;
    for (int i = 1; i <= 120; ++i)
    {
        const int nx = 3456 + static_cast<int>(std::lround(1500 * std::cos(-i * kStep)));
        const int ny = 2944 + static_cast<int>(std::lround(1500 * std::sin(-i * kStep)));
        IQelPacket* packet = MakePacket(i, 0, nx, ny, 1, ny - y);
        packet->SetProperty(QEL_PACKET_MOTION_X, nx - x);
        packets.push_back(packet);
        x = nx, y = ny;
    }
    return packets;
}
}  // namespace

static void BM_VortanStepMode0Ring(benchmark::State& state)
{
    CBenchDetector detector;
    std::vector<IQelPacket*> packets = Circle();
    int64_t total = 0;
    for (IQelPacket* packet : packets)
        total += detector.StepMode0(packet, 0, 0, 0);
    const uint64_t before = AllocationCount();
    uint64_t processed = 0;
    for (auto _ : state)
    {
        for (IQelPacket* packet : packets)
            total += detector.StepMode0(packet, 0, 0, 0);
        processed += packets.size();
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    ReportPerItem(state, processed, "time_per_packet");
    ReportAllocations(state, before, "allocations_per_packet", processed);
    // Still scrolling: the circle ran.
    state.counters["scrolling"] = detector.GetDetectorState() == CVortanDispatcher::kScrollingState;
    for (IQelPacket* packet : packets)
        packet->Release();
}
BENCHMARK(BM_VortanStepMode0Ring);

static void BM_SliderCoastStep(benchmark::State& state)
{
    CManagedPointingDevice device(new CBenchDevice);
    CTakingAction action;
    CBenchSlider zone(&device, &action, 0);
    zone.Coast();
    zone.CoastStep();
    const uint64_t before = AllocationCount();
    const uint64_t stepsBefore = action.m_ulSteps;
    uint64_t ticks = 0;
    for (auto _ : state)
    {
        zone.CoastStep();
        ++ticks;
    }
    state.SetItemsProcessed(static_cast<int64_t>(ticks));
    ReportPerItem(state, ticks, "time_per_tick");
    ReportAllocations(state, before, "allocations_per_tick", ticks);
    state.counters["steps_per_tick"] =
        static_cast<double>(action.m_ulSteps - stepsBefore) / static_cast<double>(ticks ? ticks : 1);
    zone.StopCoasting(0);
}
BENCHMARK(BM_SliderCoastStep);
