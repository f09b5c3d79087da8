// Coasting of the slider zone on the engine double's manual clock: slides played through the
// device's packet pipeline into a slider zone bound to the real scroll action (its calls recorded,
// its output to a recorder), the first tick's numbers, the decay by friction, the stops, the timers
// and the device's hold over a whole slide, coast and end; and the circular step's kinds.
#include "CoastingSlider.h"
#include "RecordingScrollOutput.h"
#include "ScrollAction.h"
#include "SliderZone.h"
#include "ZoneFixture.h"

#include <cmath>
#include <utility>

namespace
{
constexpr uint32_t kVertical = CSliderZone::kActionVertical;
constexpr uint32_t kUserCoasting = 0x4;
constexpr uint64_t kFocus = 0x400001;
constexpr uint32_t kSpecialWindowFlag = 0x100000;

// The real scroll action, each Execute and scroll end also kept as (kind, amount).
class CRecordedScrollAction : public CScrollAction
{
public:
    int Execute(CZone* zone, int kind, int32_t amount, IQelPacket* packet, int vertical, int32_t extra,
                int morePending) override
    {
        m_Calls.emplace_back(kind, amount);
        return CScrollAction::Execute(zone, kind, amount, packet, vertical, extra, morePending);
    }
    void OnScrollEnd() override
    {
        ++m_lScrollEnds;
        CScrollAction::OnScrollEnd();
    }
    int Count(int kind) const
    {
        int count = 0;
        for (const auto& call : m_Calls)
            count += call.first == kind;
        return count;
    }

    std::vector<std::pair<int, int32_t>> m_Calls;
    int m_lScrollEnds = 0;
};

class SliderCoastingTest : public ZoneTest
{
public:
    void SetUp() override
    {
        ZoneTest::SetUp();
        if (HasFatalFailure())
            return;
        // The standard resolutions: motion is not rescaled.
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, 2159);
        Property(CManagedPointingDevice::kUnitsPerInchYProperty, 2388);
        m_pScroll = m_Engine.PutAction(new CRecordedScrollAction);
        m_pScroll->SetOutput(&m_Output);
        ASSERT_TRUE(m_Enh.PushLevel(HKEY_CURRENT_USER, CRavlinEnh::kEnhKey, 1, 1, 0));
        ASSERT_EQ(1, m_pScroll->LoadSettings(m_Enh));
        m_Output.m_ullFocus = kFocus;
        CManagedPointingDevice::s_pCoastingZone = nullptr;
        CManagedPointingDevice::s_pfnStopCoasting = nullptr;
    }
    void TearDown() override
    {
        m_Zones.clear();
        ZoneTest::TearDown();
        CManagedPointingDevice::s_pCoastingZone = nullptr;
        CManagedPointingDevice::s_pfnStopCoasting = nullptr;
    }

    CCoastingSlider& Slider(uint32_t userFlags = kUserCoasting, uint32_t configFlags = 0, int32_t friction = 10)
    {
        SZoneFlags flags;
        flags.UserZoneFlags = userFlags;
        flags.ConfigFlagsEx = configFlags;
        CCoastingSlider* zone = CCoastingSlider::Make(m_pDevice.get(), CScrollAction::kType, flags, friction);
        // Zones made before stop listening; the device keeps them all.
        if (m_pListed)
            m_pListed->m_bListening = false;
        m_pListed = zone;
        Device().Add(zone);
        return *zone;
    }
    // A slide whose last step leaves the slide speed at motion / 6, then the lift.
    void Flick(int motion)
    {
        CStrokeScript(Device(), *m_pObject)
            .Run({Touch(0, 3000, 3000, 1, m_ulTime += 10), Moved(3000, 3100, motion), Lift(0, m_ulTime += 10)});
    }
    SStrokeRow Moved(int x, int y, int motion)
    {
        SStrokeRow row = Touch(0, x, y, 1, m_ulTime += 10);
        row.my = motion;
        return row;
    }
    void Play(const std::vector<SStrokeRow>& rows) { CStrokeScript(Device(), *m_pObject).Run(rows); }
    HWND EngineWindow() { return m_Engine.GetEngineWindow(); }
    bool CoastTimerRuns(CSliderZone& zone)
    {
        return m_Engine.Timers().IsRunning(EngineWindow(), reinterpret_cast<uint64_t>(&zone));
    }
    uint64_t DeviceTimerId() { return reinterpret_cast<uint64_t>(m_pDevice.get()) + 11; }
    // Ticks until the coast ends (at most limit); how many ran.
    int TicksUntilEnd(CSliderZone& zone, int limit)
    {
        int ticks = 0;
        while (zone.IsCoasting() && ticks < limit)
            m_Engine.Timers().Advance(12), ++ticks;
        return ticks;
    }

    CCoastingSlider* m_pListed = nullptr;
    CRecordedScrollAction* m_pScroll = nullptr;
    CRecordingScrollOutput m_Output;
    CMultiLevelRegistryKey m_Enh;
    uint32_t m_ulTime = 1000;
};
}  // namespace

TEST_F(SliderCoastingTest, AFastLiftCoastsOnTheEngineWindowsTimerAndTheFirstTickPaysTwo)
{
    CCoastingSlider& zone = Slider();
    Flick(900);
    ASSERT_TRUE(zone.IsCoasting());
    EXPECT_FLOAT_EQ(150.0f, zone.CoastStartSpeed());
    EXPECT_EQ(50, zone.CoastLength());
    EXPECT_TRUE(CoastTimerRuns(zone));
    EXPECT_EQ(12u, m_Engine.Timers().Period(EngineWindow(), reinterpret_cast<uint64_t>(&zone)));
    EXPECT_EQ(1, m_pObject->m_Values[CManagedPointingDevice::kGestureItem]);
    EXPECT_EQ(1, Device().m_bGestureItemActive);
    EXPECT_EQ(&zone, CManagedPointingDevice::s_pCoastingZone);
    EXPECT_NE(nullptr, CManagedPointingDevice::s_pfnStopCoasting);
    EXPECT_TRUE(zone.m_EndGestures.empty());

    m_pScroll->m_Calls.clear();
    m_Output.Take();
    m_Engine.Timers().Advance(11);
    EXPECT_TRUE(m_pScroll->m_Calls.empty());
    m_Engine.Timers().Advance(1);
    EXPECT_FLOAT_EQ(1.0f / 75.0f, zone.CoastProgress());
    EXPECT_NEAR(149.92, zone.SlideSpeed(), 0.005);
    ASSERT_EQ(1u, m_pScroll->m_Calls.size());
    EXPECT_EQ(std::make_pair(1, 2), m_pScroll->m_Calls[0]);

    // The speed falls tick by tick until the amount is 0, which ends the coast and the slide.
    const int ticks = TicksUntilEnd(zone, 100);
    EXPECT_LT(ticks, 75);
    EXPECT_FALSE(zone.IsCoasting());
    EXPECT_FALSE(CoastTimerRuns(zone));
    EXPECT_EQ(nullptr, CManagedPointingDevice::s_pCoastingZone);
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    EXPECT_EQ(1, m_pScroll->Count(CAction::kExecuteEnd));
    // The real action scrolled what the coast handed it.
    EXPECT_FALSE(m_Output.Take().empty());
}

TEST_F(SliderCoastingTest, FrictionAndTheConfigurationDecideWhetherTheSpeedDecays)
{
    struct
    {
        const char* what;
        uint32_t user, config;
        int32_t friction;
        bool decays, stopsAtOnce;
    } const rows[] = {
        {"friction 0", kUserCoasting, 0, 0, true, true},
        {"friction 20", kUserCoasting, 0, 20, false, false},
        {"0x1 with 0x2", kUserCoasting, 0x3, 10, false, false},
        {"0x1 at 20", 0, 0x1, 20, true, false},
        {"friction 1", kUserCoasting, 0, 1, true, false},
    };
    for (const auto& row : rows)
    {
        CCoastingSlider& zone = Slider(row.user, row.config, row.friction);
        Flick(900);
        ASSERT_TRUE(zone.IsCoasting()) << row.what;
        m_Engine.Timers().Advance(12);
        EXPECT_EQ(row.stopsAtOnce, !zone.IsCoasting()) << row.what;
        if (row.stopsAtOnce)
            EXPECT_EQ(0.0f, zone.SlideSpeed()) << row.what;
        else if (!row.decays)
        {
            m_Engine.Timers().Advance(12 * 200);
            EXPECT_TRUE(zone.IsCoasting()) << row.what;
            EXPECT_FLOAT_EQ(150.0f, zone.SlideSpeed()) << row.what;
        }
        else
            EXPECT_LT(zone.SlideSpeed(), 150.0f) << row.what;
        zone.EndGesture(1);
        EXPECT_FALSE(zone.IsCoasting()) << row.what;
    }
}

TEST_F(SliderCoastingTest, ASecondFlickStartsFromTheMeanSpeedOnlyInTheSameDirection)
{
    struct
    {
        uint32_t config;
        int second;
        float start;
    } const rows[] = {{0x10000001, 603, (100.5f + 150.0f) / 2}, {0x10000001, -603, -100.5f}, {0x1, 603, 100.5f}};
    for (const auto& row : rows)
    {
        CCoastingSlider& zone = Slider(0, row.config);
        Flick(900);
        ASSERT_TRUE(zone.IsCoasting());
        Flick(row.second);
        ASSERT_TRUE(zone.IsCoasting()) << row.second;
        EXPECT_FLOAT_EQ(row.start, zone.CoastStartSpeed()) << row.config << " " << row.second;
        zone.EndGesture(1);
    }
}

TEST_F(SliderCoastingTest, ANewTouchStopsTheCoastAndASpecialWindowThenCoastsLonger)
{
    m_Engine.m_ApplicationFlags[kFocus] = kSpecialWindowFlag;
    CCoastingSlider& zone = Slider();
    Flick(900);
    ASSERT_TRUE(zone.IsCoasting());
    EXPECT_EQ(50, zone.CoastLength());
    Play({Touch(0, 3000, 3000, 1, m_ulTime += 10)});
    EXPECT_FALSE(zone.IsCoasting());
    EXPECT_EQ(1, zone.StoppedByTouch());
    EXPECT_FALSE(CoastTimerRuns(zone));
    // The slide that touch starts coasts on the special window for 83 ticks' length.
    Play({Moved(3000, 3100, 900), Lift(0, m_ulTime += 10)});
    ASSERT_TRUE(zone.IsCoasting());
    EXPECT_EQ(83, zone.CoastLength());
}

TEST_F(SliderCoastingTest, ThePipelineStopsTheCoastForMotionAClickOrASuspend)
{
    struct
    {
        const char* what;
        int dx, buttons;
        bool stops;
    } const rows[] = {{"motion 5", 5, 0, false}, {"motion 6", 6, 0, true}, {"a click", 0, 1, true}};
    for (const auto& row : rows)
    {
        CCoastingSlider& zone = Slider();
        Flick(900);
        ASSERT_TRUE(zone.IsCoasting());
        // A packet without a finger: the zone itself ignores it while coasting.
        SStrokeRow packet = Lift(0, m_ulTime += 10);
        packet.dx = row.dx;
        packet.buttons = row.buttons;
        Play({packet});
        EXPECT_EQ(row.stops, !zone.IsCoasting()) << row.what;
        EXPECT_EQ(0, zone.StoppedByTouch()) << row.what;
        zone.EndGesture(1);
    }
    CCoastingSlider& zone = Slider();
    Flick(900);
    ASSERT_TRUE(zone.IsCoasting());
    Device().SuspendProcessing();
    EXPECT_FALSE(zone.IsCoasting());
}

TEST_F(SliderCoastingTest, TheEndOfACoastHandsTheGestureItemToTheDevicesTimerAndAStaleTickEndsTheScroll)
{
    CCoastingSlider& zone = Slider();
    Flick(900);
    ASSERT_TRUE(zone.IsCoasting());
    zone.StopCoasting(0);
    EXPECT_FALSE(CoastTimerRuns(zone));
    EXPECT_TRUE(m_Engine.Timers().IsRunning(EngineWindow(), DeviceTimerId()));
    EXPECT_EQ(250u, m_Engine.Timers().Period(EngineWindow(), DeviceTimerId()));
    EXPECT_EQ(1, m_pObject->m_Values[CManagedPointingDevice::kGestureItem]);
    m_Engine.Timers().Advance(250);
    EXPECT_EQ(0, m_pObject->m_Values[CManagedPointingDevice::kGestureItem]);
    EXPECT_EQ(0, Device().m_bGestureItemActive);
    EXPECT_FALSE(m_Engine.Timers().IsRunning(EngineWindow(), DeviceTimerId()));
    // Stopping again changes nothing.
    zone.StopCoasting(1);
    EXPECT_EQ(0, zone.StoppedByTouch());

    // A tick that finds the coast over stops its timer and ends the scroll.
    Flick(900);
    ASSERT_TRUE(zone.IsCoasting());
    zone.DropCoastingFlag();
    const int ends = m_pScroll->m_lScrollEnds;
    m_Engine.Timers().Advance(12);
    EXPECT_FALSE(CoastTimerRuns(zone));
    EXPECT_EQ(ends + 1, m_pScroll->m_lScrollEnds);
}

TEST_F(SliderCoastingTest, EveryEndOfACoastReleasesTheDeviceAndEndsTheSlideOnce)
{
    struct
    {
        const char* what;
        // Slides ended: a new touch arms a second slide, which its lift ends.
        int ends;
        void (*end)(SliderCoastingTest&, CCoastingSlider&);
    } const rows[] = {
        {"the gesture ends", 1, [](SliderCoastingTest&, CCoastingSlider& zone) { zone.EndGesture(1); }},
        {"the speed decays", 1, [](SliderCoastingTest& test, CCoastingSlider& zone) { test.TicksUntilEnd(zone, 200); }},
        {"a new touch", 2, [](SliderCoastingTest& test, CCoastingSlider&) {
             test.Play({Touch(0, 3000, 3000, 1, test.m_ulTime += 10), Lift(0, test.m_ulTime += 10)});
         }},
        {"the pipeline", 1, [](SliderCoastingTest& test, CCoastingSlider&) {
             SStrokeRow packet = Lift(0, test.m_ulTime += 10);
             packet.dx = 20;
             test.Play({packet});
         }},
    };
    for (const auto& row : rows)
    {
        // Another owner's hold on the device must survive the slide.
        Device().AcquireDevice(1, 1, 1);
        const int32_t held = Device().m_lAcquireCount;
        CCoastingSlider& zone = Slider();
        m_pScroll->m_Calls.clear();
        Flick(900);
        ASSERT_TRUE(zone.IsCoasting()) << row.what;
        EXPECT_EQ(held + 1, Device().m_lAcquireCount) << row.what;
        row.end(*this, zone);
        EXPECT_FALSE(zone.IsCoasting()) << row.what;
        EXPECT_EQ(held, Device().m_lAcquireCount) << row.what;
        EXPECT_EQ(row.ends, m_pScroll->Count(CAction::kExecuteEnd)) << row.what;
        EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState()) << row.what;
        Device().AcquireDevice(0, 1, 0);
    }
}

TEST_F(SliderCoastingTest, WithoutTheApplicationNoTimerRunsAndTheFlagsStillClear)
{
    CCoastingSlider& zone = Slider();
    CWindowTimers* timers = CWindowTimers::s_pOverride;
    CWindowTimers::s_pOverride = nullptr;
    Flick(900);
    EXPECT_TRUE(zone.IsCoasting());
    EXPECT_FALSE(CoastTimerRuns(zone));
    zone.EndGesture(1);
    CWindowTimers::s_pOverride = timers;
    EXPECT_FALSE(zone.IsCoasting());
    EXPECT_EQ(nullptr, CManagedPointingDevice::s_pCoastingZone);
    EXPECT_FALSE(m_Engine.Timers().IsRunning(EngineWindow(), DeviceTimerId()));
}

TEST_F(SliderCoastingTest, TheCircularStepSendsTheFirstOutputAsKind5AndAnUnactedOneStopsTheCircle)
{
    SZoneFlags flags;
    flags.UserZoneFlags = CSliderZone::kUserCircular | CSliderZone::kUserFree | CZone::kUserFlagEnabled;
    auto* zone = new CObservedZone<CSliderZone>(m_pDevice.get(), L"Vertical Scrolling", kActionType);
    m_Zones.emplace_back(zone);
    // Configured as the device's factory does it, through the region part only.
    ASSERT_TRUE(zone->Configure(1000, 1, 5000, 1, 1000, flags, 1, 5000, 1, kVertical, 0, 0, kActionType, nullptr,
                                CRegionZone::kRectangle, 0));
    zone->SetZoneType(1);
    zone->Validate();
    zone->SetEnabled(1);
    zone->m_bStandardResolution = 0;
    ASSERT_EQ(CVortanDispatcher::kFree, zone->CVortanDispatcher::m_ulShape);
    // The detector works on the shape and region the validation gave it.
    EXPECT_EQ(zone->GetLoX(), zone->m_lLoX);
    EXPECT_EQ(zone->GetHiY(), zone->m_lHiY);
    EXPECT_LT(zone->m_lLoX, zone->m_lHiX);
    // No palm was seen lately.
    CManagedPointingDevice::s_ulGuardTimeStamp = 0;
    // Straight down from above the centre: the free circle scrolls at once.
    IQelPacket* last = Packet(Touch(0, 3000, 4000));
    for (int i = 1; i <= 6; ++i)
    {
        SStrokeRow row = Touch(0, 3000, 4000 - 100 * i, 1, 10000 + 100 * i);
        row.mx = 0, row.my = -100;
        IQelPacket* packet = Packet(row);
        zone->ProcessPacket(packet, last, 0);
        last = packet;
    }
    std::vector<std::string> kinds;
    for (const std::string& name : m_pAction->Executes())
        kinds.push_back(name.substr(0, 9));
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ("Execute 5", kinds[0]);
    for (size_t i = 1; i < kinds.size(); ++i)
        EXPECT_EQ("Execute 6", kinds[i]) << i;
    EXPECT_EQ(CVortanDispatcher::kScrollingState, zone->GetDetectorState());
    EXPECT_EQ(1, zone->IsGestureClaimed());

    // The action refuses a step: the detector stops and the zone gives everything back.
    m_pAction->m_ExecuteAnswers[6] = CAction::kNotActed;
    SStrokeRow row = Touch(0, 3000, 3000, 1, 11000);
    row.my = -100;
    IQelPacket* packet = Packet(row);
    zone->ProcessPacket(packet, last, 0);
    EXPECT_EQ(CVortanDispatcher::kIdleState, zone->GetDetectorState());
    EXPECT_EQ(0, zone->IsGestureClaimed());
    EXPECT_EQ(0, Device().m_lCircularScrollState);
    EXPECT_EQ(0, Device().m_lAcquireCount);
}
