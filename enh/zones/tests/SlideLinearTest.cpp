// The slider zone's linear slide engine: strokes played through the device's packet pipeline into a
// slider zone whose packets go straight to the engine, with a recording action; the start decision,
// the arming, the amounts of the linear and time-based paths, force scrolling, Rimdrift, the lift,
// the multi-finger start, the action's answers, the LED zones of a control bar and the edge pull.
#include "ChildProcess.h"
#include "CoastingSlider.h"
#include "LEDZone.h"
#include "PinchZone.h"
#include "RavlinEnhXlib.h"
#include "ScopedDisplay.h"
#include "SliderZone.h"
#include "Xvfb.h"
#include "ZoneFixture.h"

#include <cstdlib>
#include <string>

namespace
{
constexpr int kUnitsX = CManagedPointingDevice::kUnitsPerInchXProperty;
constexpr int kUnitsY = CManagedPointingDevice::kUnitsPerInchYProperty;
constexpr uint32_t kVertical = CSliderZone::kActionVertical;
constexpr uint64_t kSpecialWindow = 0x5000;
constexpr uint32_t kSpecialWindowFlag = 0x100000;

// A slider zone whose packets all go to the linear engine, past the zone's own gates; the test
// reaches the engine's state through it.
class CLinearSlider : public CCoastingSlider
{
public:
    using CCoastingSlider::CCoastingSlider;

    void SetStart(int32_t x, int32_t y) { m_lStartX = x, m_lStartY = y; }
    void SetCoasting() { m_bCoasting = 1; }
    // What a step does after Rimdrift: the previous edge code follows the current one.
    void FollowEdgeCode() { m_lRimdriftEdgePrevious = m_lRimdriftEdgeCurrent; }
    void SetSpeedAdjust(uint32_t flags) { m_ulSpeedAdjustFlag = flags; }
    void SetCustomZoneIDs(int32_t negative, int32_t positive)
    {
        m_lNegativeCustomZoneID = negative;
        m_lPositiveCustomZoneID = positive;
    }
    int32_t EdgePullDirection() const { return m_lEdgePullDirection; }
    int32_t Accumulator() const { return m_lSlideAccumulator; }
    int32_t StartX() const { return m_lStartX; }
};

SStrokeRow Row(int finger, int x, int y, int fingers = 1, uint32_t time = 0, int my = 0)
{
    SStrokeRow row = Touch(finger, x, y, fingers, time);
    row.my = my;
    return row;
}

// The amount of an Execute event's name ("Execute 1 -3" gives -3).
int32_t AmountOf(const std::string& name) { return std::atoi(name.substr(name.rfind(' ') + 1).c_str()); }

class SlideLinearTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        // The standard resolutions: motion is not rescaled.
        Property(kUnitsX, 2159);
        Property(kUnitsY, 2388);
        // The action takes every start.
        m_pAction->m_ExecuteAnswers[CAction::kExecuteStart] = 0;
    }

    // A slider zone over the pad's middle, listed on the device unless asked otherwise; earlier
    // listed zones stop listening.
    CLinearSlider& Slider(uint32_t actionFlags = kVertical, SZoneFlags flags = SZoneFlags(), bool listed = true,
                          const wchar_t* name = L"Vertical Scrolling")
    {
        auto* zone = new CLinearSlider(m_pDevice.get(), name, kActionType);
        EXPECT_TRUE(zone->Configure(1000, 1, 5000, 1, 1000, flags, 1, 5000, 1, actionFlags, 0, 0, kActionType, nullptr,
                                    CRegionZone::kRectangle, 0, 128));
        zone->SetZoneType(1);
        zone->Validate();
        // Configuring a zone that is not switched on ends its (idle) gesture: not what a test watches.
        zone->m_EndGestures.clear();
        if (listed)
        {
            if (m_pListed)
                m_pListed->m_bListening = false;
            m_pListed = zone;
            Device().Add(zone);
        }
        else
            m_Zones.emplace_back(zone);
        return *zone;
    }
    void Play(const std::vector<SStrokeRow>& rows) { CStrokeScript(Device(), *m_pObject).Run(rows); }
    // The amount the engine made of the row: what the accumulator gained, counting what it handed on.
    int32_t StepAmount(CLinearSlider& zone, const SStrokeRow& row)
    {
        const int32_t before = zone.Accumulator();
        const size_t seen = m_pAction->m_Events.size();
        Play({row});
        int32_t handed = 0;
        for (size_t i = seen; i < m_pAction->m_Events.size(); ++i)
            if (m_pAction->m_Events[i].name.compare(0, 10, "Execute 1 ") == 0)
                handed += AmountOf(m_pAction->m_Events[i].name);
        return zone.Accumulator() - before + handed * 2048;
    }
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const std::string& name : m_pAction->Executes())
            if (name.compare(0, 10, "Execute 1 ") == 0)
                steps.push_back(name);
        return steps;
    }
    bool Logged(const std::string& call) const
    {
        for (const std::string& logged : m_pObject->m_Calls)
            if (logged == call)
                return true;
        return false;
    }

    CLinearSlider* m_pListed = nullptr;
};
}  // namespace

TEST_F(SlideLinearTest, OneFingerStartNeedsTravelAlongAndLittleAcross)
{
    // One unit is one mil; the finger lands at (3000, 3000) and moves once.
    Property(kUnitsX, 1000);
    Property(kUnitsY, 1000);
    struct
    {
        int dx, dy, angle;
        uint32_t state;  // after the move: 0 armed, 1 sliding, 4 cancelled
    } const rows[] = {
        {0, 21, 0, 0}, {0, 22, 0, 1}, {7, 22, 0, 1}, {8, 22, 0, 0}, {100, 10, 0, 4},
        {21, 22, 45, 1}, {22, 22, 45, 0}, {37, 22, 60, 1}, {39, 22, 60, 0},
    };
    uint32_t time = 0;
    for (const auto& row : rows)
    {
        CLinearSlider& zone = Slider();
        if (row.angle)
        {
            Store(L"Vertical Scrolling", L"SliderStartAngle", static_cast<uint32_t>(row.angle));
            zone.LoadSettings(&m_Keys);
            zone.m_EndGestures.clear();
        }
        Play({Row(0, 3000, 3000, 1, time += 10)});
        ASSERT_EQ(0u, zone.GetGestureState());
        Play({Row(0, 3000 + row.dx, 3000 + row.dy, 1, time += 10)});
        EXPECT_EQ(row.state, zone.GetGestureState()) << row.dx << " " << row.dy << " " << row.angle;
        EXPECT_EQ(row.state == 1, zone.IsGestureClaimed() != 0);
        EXPECT_EQ(row.state == 4 ? std::vector<int>{1} : std::vector<int>{}, zone.m_EndGestures);
        Play({Lift(0, time += 10)});
    }
}

TEST_F(SlideLinearTest, GatedZoneFollowsAFingerThatMovesAcross)
{
    Property(kUnitsX, 1000);
    Property(kUnitsY, 1000);
    SZoneFlags flags;
    flags.UserZoneFlags = CZone::kUserFlagEnabled;
    CLinearSlider& zone = Slider(kVertical, flags);
    zone.SetSystemZoneFlags(CZone::kSystemFlagGatedUserFlag);
    Play({Row(0, 3000, 3000, 1, 10), Row(0, 3100, 3010, 1, 20)});
    // 100 across, 10 along: the start point moves to the finger instead of cancelling.
    EXPECT_EQ(0u, zone.GetGestureState());
    EXPECT_EQ(3100, zone.StartX());
    EXPECT_TRUE(zone.m_EndGestures.empty());
    Play({Row(0, 3100, 3033, 1, 30)});
    EXPECT_EQ(1u, zone.GetGestureState());
}

TEST_F(SlideLinearTest, ArmingHoldsTheDeviceWidensAndTheStartClaimsTheStroke)
{
    SZoneFlags flags;
    flags.ConfigFlagsEx = 0x200;
    auto* zone = new CLinearSlider(m_pDevice.get(), L"Vertical Scrolling", kActionType);
    // A strip 300 units wide: armed, it is widened to 400.
    ASSERT_TRUE(zone->Configure(5000, 1, 5300, 1, 1000, flags, 1, 5000, 1, kVertical, 0, 0, kActionType, nullptr,
                                CRegionZone::kRectangle, 0, 128));
    zone->SetZoneType(1);
    zone->Validate();
    zone->m_EndGestures.clear();
    Device().Add(zone);

    Play({Row(0, 5100, 3000, 1, 10)});
    EXPECT_EQ(std::vector<std::string>{"Execute 0 0"}, m_pAction->Executes());
    EXPECT_EQ(0u, zone->GetGestureState());
    EXPECT_TRUE(Logged("Acquire 1"));
    EXPECT_EQ(4950, zone->GetLoX());
    EXPECT_EQ(5350, zone->GetHiX());
    EXPECT_FALSE(zone->IsGestureClaimed());

    Play({Row(0, 5100, 3100, 1, 20)});
    EXPECT_EQ(1u, zone->GetGestureState());
    EXPECT_TRUE(zone->IsGestureClaimed());
    EXPECT_EQ(0, zone->GetClaimFingerIndex());
    EXPECT_EQ(16, Device().GetStrokeState());
    EXPECT_TRUE(Logged("SetProperty 0x1000377 1"));
    EXPECT_EQ(1, Device().m_bGestureItemActive);
}

TEST_F(SlideLinearTest, ASecondStartInTheSameStrokeIsRefused)
{
    // A gated zone arms on any packet while idle: only the slide-started flag keeps it from arming
    // again once the finger has left the zone and come back.
    SZoneFlags flags;
    flags.UserZoneFlags = CZone::kUserFlagEnabled;
    CLinearSlider& zone = Slider(kVertical, flags);
    zone.SetSystemZoneFlags(CZone::kSystemFlagGatedUserFlag);
    Device().m_bFastFingerGestureSwitch = 0;
    Play({Row(0, 3000, 3000, 1, 10), Row(0, 5500, 3000, 1, 20)});
    EXPECT_EQ(std::vector<int>{1}, zone.m_EndGestures);
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    Play({Row(0, 3000, 3000, 1, 30), Row(0, 3000, 3100, 1, 40)});
    EXPECT_EQ(std::vector<std::string>({"Execute 0 0", "Execute 4 0"}), m_pAction->Executes());
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
}

TEST_F(SlideLinearTest, RefusedOrFailedStartsLeaveTheZoneIdle)
{
    // The action refuses: idle, and no second try in the stroke.
    m_pAction->m_ExecuteAnswers[CAction::kExecuteStart] = 1;
    CLinearSlider& refused = Slider();
    Play({Row(0, 3000, 3000, 1, 10), Row(0, 3000, 3100, 1, 20)});
    EXPECT_EQ(CZone::kIdleGestureState, refused.GetGestureState());
    EXPECT_EQ(std::vector<std::string>{"Execute 0 0"}, m_pAction->Executes());
    EXPECT_TRUE(refused.IsSlideStarted());
    Play({Lift(0, 30)});

    // The hold fails: the gesture ends without giving the device back.
    m_pAction->m_ExecuteAnswers[CAction::kExecuteStart] = 0;
    m_pObject->m_bFailAcquire = true;
    CLinearSlider& failed = Slider();
    Play({Row(0, 3000, 3000, 1, 40)});
    EXPECT_EQ(std::vector<int>{0}, failed.m_EndGestures);
    EXPECT_EQ(CZone::kIdleGestureState, failed.GetGestureState());
    EXPECT_FALSE(Logged("Unacquire"));
}

TEST_F(SlideLinearTest, LinearStepsHandOnWholeUnitsAndKeepTheRest)
{
    CLinearSlider& zone = Slider();
    Play({Row(0, 3000, 3000, 1, 10)});
    EXPECT_EQ(346, StepAmount(zone, Row(0, 3000, 3060, 1, 20, 10)));
    for (int i = 2; i <= 5; ++i)
        Play({Row(0, 3000, 3000 + 60 * i, 1, 10 + 10 * i, 10)});
    EXPECT_TRUE(Steps().empty());
    Play({Row(0, 3000, 3360, 1, 70, 10)});
    EXPECT_EQ(std::vector<std::string>{"Execute 1 1"}, Steps());
    EXPECT_EQ(28, zone.Accumulator());
    // The 28 kept count: 13 steps of 157 reach the next unit.
    for (int i = 1; i <= 12; ++i)
        Play({Row(0, 3000, 3360 + 10 * i, 1, 70 + 10 * i, 5)});
    EXPECT_EQ(1u, Steps().size());
    Play({Row(0, 3000, 3490, 1, 200, 5)});
    EXPECT_EQ(2u, Steps().size());
    EXPECT_EQ(1, m_pAction->m_Events.back().vertical);
    EXPECT_EQ(19, m_pAction->m_lScrollSteps);
}

TEST_F(SlideLinearTest, NegativeMotionGivesNegativeAmounts)
{
    CLinearSlider& zone = Slider();
    Play({Row(0, 3000, 3000, 1, 10)});
    EXPECT_EQ(-346, StepAmount(zone, Row(0, 3000, 2940, 1, 20, -10)));
}

TEST_F(SlideLinearTest, MotionIsScaledToTheStandardResolution)
{
    struct
    {
        uint32_t actionFlags;
        int units, standard, motion, packets;  // packets until the first whole unit
    } const rows[] = {
        {kVertical, 2388, 1, 10, 6}, {kVertical, 1194, 1, 5, 6}, {kVertical, 1194, 0, 5, 14}, {0, 4318, 1, 20, 6},
        // A resolution of 0 counts as 1: any motion is a large one.
        {kVertical, 0, 1, 1, 1},
    };
    uint32_t time = 0;
    for (const auto& row : rows)
    {
        m_pAction->m_Events.clear();
        const bool vertical = row.actionFlags & kVertical;
        Property(vertical ? kUnitsY : kUnitsX, row.units);
        CLinearSlider& zone = Slider(row.actionFlags);
        zone.m_bStandardResolution = row.standard;
        Play({Row(0, 3000, 3000, 1, time += 10)});
        int packets = 0;
        while (Steps().empty() && packets < 20)
        {
            ++packets;
            SStrokeRow move = Row(0, 3000 + (vertical ? 0 : 120 * packets), 3000 + (vertical ? 60 * packets : 0), 1, time += 10);
            (vertical ? move.my : move.mx) = row.motion;
            Play({move});
        }
        EXPECT_EQ(row.packets, packets) << row.units << " " << row.standard;
        Play({Lift(0, time += 10)});
        Property(kUnitsX, 2159);
        Property(kUnitsY, 2388);
    }
}

TEST_F(SlideLinearTest, SpecialWindowsTakeTheTimeBasedPath)
{
    // One unit is ten micrometres; the pad's edges give a length divisor of 1.
    Property(kUnitsY, 2540);
    m_pAction->m_ullTargetWindow = kSpecialWindow;
    m_Engine.m_ApplicationFlags[kSpecialWindow] = kSpecialWindowFlag;
    struct
    {
        uint32_t scale;
        int motion, elapsed, amount;
    } const rows[] = {
        {128, 10, 10, 5},    // speed 10: factor 0.5
        {128, 30, 5, 36},    // speed 60: 1.0 + 0.5 x 10 / 25 = 1.2
        {128, 30, 1, 60},    // speed 300: 2.0
        {256, 30, 5, 102},   // 1.2 times the time gain 2 x sqrt 2
        {128, -30, 5, -36},
    };
    uint32_t time = 0;
    for (const auto& row : rows)
    {
        m_pAction->m_Events.clear();
        CLinearSlider& zone = Slider();
        zone.SetSliderScale(row.scale);
        Play({Row(0, 3000, 3000, 1, time += 100)});
        Play({Row(0, 3000, 3100, 1, time += row.elapsed, row.motion)});
        EXPECT_EQ(std::vector<std::string>{"Execute 1 " + std::to_string(row.amount)}, Steps())
            << row.scale << " " << row.motion << " " << row.elapsed;
        Play({Lift(0, time += 10)});
    }
}

TEST_F(SlideLinearTest, ForcePadScrollsByGroupForceInTheLastDirection)
{
    Property(CManagedPointingDevice::kStrainslateProperty, 1);
    SZoneFlags flags;
    flags.UserZoneFlags = 0x100;
    CLinearSlider& zone = Slider(kVertical, flags);
    ASSERT_TRUE(zone.IsForcePad());
    SStrokeRow down = Row(0, 3000, 3000, 1, 10);
    down.force = 20;
    Play({down});
    // A move downwards sets the direction; the force then scrolls on without motion.
    SStrokeRow row = Row(0, 3000, 2900, 1, 20, -30);
    row.force = 20;
    Play({row});
    ASSERT_EQ(1u, zone.GetGestureState());
    row.my = 0;
    Device().m_lStrainslateGroupSum = 200;
    // 80 per packet: (80 + 6400 / 96) x 126 / 4.
    EXPECT_EQ(-4599, StepAmount(zone, row));
    Device().m_lStrainslateGroupSum = 400;
    // 320 capped at 250.
    EXPECT_EQ(-28381, StepAmount(zone, row));
    // Under the noise floor no step is made.
    const int scrollSteps = m_pAction->m_lScrollSteps;
    row.force = 5;
    EXPECT_EQ(0, StepAmount(zone, row));
    EXPECT_EQ(scrollSteps, m_pAction->m_lScrollSteps);
}

TEST_F(SlideLinearTest, RimdriftGrowsWithPressureAtTheBorder)
{
    constexpr int kHiYBorder = 0x10000120;
    constexpr int kPressureMode = 0x10000110;
    constexpr int kSideDisable = 0x10002DF;
    constexpr int kDriftSpeed = 0x10000111;
    Property(kHiYBorder, 4000);
    struct
    {
        int pressureMode, sides;
        std::vector<int> pressures;
        int32_t drift;  // of the last packet
    } const rows[] = {
        {4, 0, {40}, -1},              // the first packet at the border sets the base
        {4, 0, {40, 60}, -14},         // (300 - 200 + 15) / 8 upwards
        {4, 0, {40, 80}, -17},         // the base rises to 55: (400 - 275 + 15) / 8
        {4, 0x8, {40, 60}, 0},         // the high Y side is switched off
        {0, 0, {40, 60}, -10},         // without pressure mode: speed 400 / 40
    };
    for (const auto& row : rows)
    {
        Property(kPressureMode, row.pressureMode);
        Property(kSideDisable, row.sides);
        Property(kDriftSpeed, 400);
        CLinearSlider& zone = Slider(kVertical, SZoneFlags(), false);
        int32_t drift = 99;
        for (int pressure : row.pressures)
        {
            SStrokeRow at = Row(0, 3000, 4100);
            at.z = pressure;
            IQelPacket* packet = Packet(at);
            zone.RimdriftAmount(packet, packet, &drift);
            zone.FollowEdgeCode();
        }
        EXPECT_EQ(row.drift, drift) << row.pressureMode << " " << row.sides << " " << row.pressures.back();
    }
}

TEST_F(SlideLinearTest, RimdriftKeepsASlideGoingAtTheBorder)
{
    Property(0x10000120, 4000);
    Property(0x10000110, 4);
    SZoneFlags flags;
    flags.UserZoneFlags = 0x2;
    CLinearSlider& zone = Slider(kVertical, flags);
    SStrokeRow row = Row(0, 3000, 3800, 1, 10);
    row.z = 40;
    Play({row});
    // Upwards into the top border, then resting there, pressing harder.
    row.y = 4100, row.my = 10, row.time = 20;
    Play({row});
    ASSERT_EQ(1u, zone.GetGestureState());
    row.my = 0, row.z = 60;
    for (int i = 0; i < 3; ++i)
    {
        row.time += 10;
        Play({row});
    }
    // 126 x 14 x 8 per resting packet.
    ASSERT_FALSE(Steps().empty());
    int32_t total = 0;
    for (const std::string& step : Steps())
        total += AmountOf(step);
    EXPECT_EQ((346 + 126 * 8 + 3 * 126 * 14 * 8) / 2048, total);
}

TEST_F(SlideLinearTest, LiftCoastsOnlyAboveSpeed100)
{
    SZoneFlags flags;
    flags.UserZoneFlags = 0x4;
    struct
    {
        int motion;
        bool coasts;
    } const rows[] = {{600, false}, {603, true}};
    uint32_t time = 0;
    for (const auto& row : rows)
    {
        CLinearSlider& zone = Slider(kVertical, flags);
        Play({Row(0, 3000, 3000, 1, time += 10), Row(0, 3000, 3100, 1, time += 10, row.motion)});
        ASSERT_EQ(1u, zone.GetGestureState());
        EXPECT_FLOAT_EQ(row.motion / 6.0f, zone.SlideSpeed());
        Play({Lift(0, time += 10)});
        EXPECT_EQ(row.coasts ? std::vector<int>{} : std::vector<int>{1}, zone.m_EndGestures) << row.motion;
        EXPECT_EQ(row.coasts ? 1u : CZone::kIdleGestureState, zone.GetGestureState());
    }
}

TEST_F(SlideLinearTest, MissingPacketsReadAsALift)
{
    CLinearSlider& zone = Slider();
    IQelPacket* none = nullptr;
    zone.SlideLinear(none, none, 0);
    EXPECT_TRUE(zone.m_EndGestures.empty());
    Play({Row(0, 3000, 3000, 1, 10), Row(0, 3000, 3100, 1, 20, 10)});
    ASSERT_EQ(1u, zone.GetGestureState());
    zone.SlideLinear(none, Device().LastPacket(0), 0);
    EXPECT_EQ(std::vector<int>{1}, zone.m_EndGestures);
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
}

TEST_F(SlideLinearTest, MultiFingerStartWaitsForBothFingersAndComparesTheirSpeeds)
{
    Property(kUnitsX, 1000);
    Property(kUnitsY, 1000);
    Device().m_bMultiFingerGestures = 1;
    Device().m_bMultiFingerReport = 1;
    auto& pinch = MakeZone<CPinchZone>(L"Pinch Zone");
    struct
    {
        int d0, d1;
        bool restrict2F, pinchActive, secondMoved;
        int result;
    } const rows[] = {
        {90, 40, false, false, true, 0},   // speed ratio 2.25
        {89, 40, false, false, true, 1},
        {60, 40, false, true, true, 0},    // 1.5 with a pinch zone active
        {59, 40, false, true, true, 1},
        {90, 0, true, false, false, 0},    // finger 1 has no time since its touch-down
        {90, 0, true, false, true, 1},     // restricted to vertical scrolling: at once
    };
    uint32_t time = 0;
    for (const auto& row : rows)
    {
        Device().m_bRestrictTo2FVerticalScroll = row.restrict2F;
        Device().m_lKnapdeckButtonZoneGestureDecoding = row.restrict2F ? 0 : 14;
        Device().m_pPinchZone = row.pinchActive ? &pinch : nullptr;
        if (row.pinchActive)
            pinch.Activate(1);
        CLinearSlider& zone = Slider(kVertical, SZoneFlags(), false, L"2FVertical Scrolling");
        zone.SetSystemZoneFlags(CZone::kSystemFlagTwoFingers);
        zone.SetSpeedAdjust(row.pinchActive ? 0x1 : 0);
        ASSERT_EQ(2, zone.GetFingerClass());
        // Both fingers land and rest a packet (the touch-down is taken again then), then move.
        std::vector<SStrokeRow> stroke = {Row(0, 3000, 3000, 2, time += 10), Row(1, 3500, 3000, 2, time += 10),
                                          Row(0, 3000, 3000, 2, time += 10), Row(1, 3500, 3000, 2, time += 10),
                                          Row(0, 3000, 3000 + row.d0, 2, time += 10)};
        if (row.secondMoved)
            stroke.push_back(Row(1, 3500, 3000 + row.d1, 2, time += 10));
        Play(stroke);
        Device().m_lStrokeState = 5;
        EXPECT_EQ(row.result, zone.MultiFingerSlideStart(Device().LastPacket(0))) << row.d0 << " " << row.d1;
        Play({Lift(0, time += 10), Lift(1, time += 10)});
    }
}

TEST_F(SlideLinearTest, DistanceCalculationChoosesWhichFingerScrolls)
{
    Device().m_bMultiFingerGestures = 1;
    struct
    {
        int calculation;
        int steps;      // whole units after three pairs of packets of motion 10 and 2
        int scrolled;   // packets that made a step
    } const rows[] = {{0, 0, 3}, {1, 0, 6}, {2, 1, 6}};
    for (const auto& row : rows)
    {
        m_pAction->m_Events.clear();
        m_pAction->m_lScrollSteps = 0;
        Store(L"2FVertical Scrolling", L"ScrollingDistanceCalculation", static_cast<uint32_t>(row.calculation));
        CLinearSlider& zone = Slider(kVertical, SZoneFlags(), false, L"2FVertical Scrolling");
        zone.LoadSettings(&m_Keys);
        zone.SetSystemZoneFlags(CZone::kSystemFlagTwoFingers);
        zone.SetSpeedAdjust(0);
        zone.SetGestureState(1);
        for (int pair = 0; pair < 3; ++pair)
            for (int finger : {0, 1})
            {
                IQelPacket* packet = Packet(Row(finger, 3000, 3000, 2, 0, finger == 0 ? 10 : 2));
                zone.SlideStep(packet, packet, 0, 1);
            }
        EXPECT_EQ(static_cast<size_t>(row.steps), Steps().size()) << row.calculation;
        EXPECT_EQ(row.scrolled, m_pAction->m_lScrollSteps) << row.calculation;
    }
}

TEST_F(SlideLinearTest, ActionAnswersEndTheGestureOrStopCoasting)
{
    struct
    {
        int answer;
        bool coasting, ends, stillCoasting;
    } const rows[] = {
        {0, false, true, false}, {4, false, true, false}, {2, true, true, false},
        {3, true, true, false},  {2, false, false, false}, {1, true, false, true},
    };
    IQelPacket* packet = Packet(Row(0, 3000, 3000));
    for (const auto& row : rows)
    {
        m_pAction->m_ExecuteAnswers[CAction::kExecuteStep] = row.answer;
        CLinearSlider& zone = Slider(kVertical, SZoneFlags(), false);
        zone.SetGestureState(1);
        if (row.coasting)
            zone.SetCoasting();
        EXPECT_EQ(row.answer, zone.RunSlideAction(3, packet, 0, 0));
        // Stopping a coast ends the gesture with it.
        EXPECT_EQ(row.ends, !zone.m_EndGestures.empty()) << row.answer << " " << row.coasting;
        EXPECT_EQ(row.stillCoasting, zone.IsCoasting() != 0) << row.answer;
    }
    // A zero amount while coasting stops it without a step.
    m_pAction->m_Events.clear();
    CLinearSlider& zone = Slider(kVertical, SZoneFlags(), false);
    zone.SetGestureState(1);
    zone.SetCoasting();
    zone.RunSlideAction(0, nullptr, 0, 0);
    EXPECT_FALSE(zone.IsCoasting());
    EXPECT_TRUE(Steps().empty());
}

TEST_F(SlideLinearTest, ReverseAndExchangeBitsShapeTheAmount)
{
    struct
    {
        uint32_t user, config;
        std::string step;
        int vertical;
    } const rows[] = {
        {0, 0, "Execute 1 5", 1},
        {0x40, 0, "Execute 1 -5", 1},
        {0x40, 0x40000, "Execute 1 5", 1},
        {0x80, 0, "Execute 1 5", 0},
    };
    for (const auto& row : rows)
    {
        m_pAction->m_Events.clear();
        SZoneFlags flags;
        flags.UserZoneFlags = row.user;
        flags.ConfigFlagsEx = row.config;
        CLinearSlider& zone = Slider(kVertical, flags, false);
        zone.SetGestureState(1);
        zone.RunSlideAction(5, nullptr, 0, 0);
        ASSERT_EQ(std::vector<std::string>{row.step}, Steps()) << row.user;
        EXPECT_EQ(row.vertical, m_pAction->m_Events.back().vertical);
    }
}

TEST_F(SlideLinearTest, EdgePullFlicksCountRetriesAndDirectionChanges)
{
    SZoneFlags flags;
    flags.ConfigFlagsEx = 0x400 | 0x40000 | 0x4000000;
    // Retries while more packets wait: the 41st ends the pull.
    CLinearSlider& retried = Slider(kVertical, flags, false);
    retried.SetGestureState(1);
    for (int i = 0; i < 40; ++i)
        retried.RunSlideAction(1, nullptr, 1, 0);
    EXPECT_TRUE(retried.m_EndGestures.empty());
    retried.RunSlideAction(1, nullptr, 1, 0);
    EXPECT_EQ(std::vector<int>{1}, retried.m_EndGestures);

    // Two changes of direction end it and clear the direction.
    CLinearSlider& flicked = Slider(kVertical, flags, false);
    flicked.SetGestureState(1);
    flicked.SetCustomZoneIDs(0x1010, 0x2010);
    flicked.SetEdgePullDirection(1);
    flicked.SetCustomZoneProperty(9, 1);
    flicked.RunSlideAction(1, nullptr, 0, 0);
    EXPECT_EQ(-1, flicked.EdgePullDirection());
    EXPECT_EQ(1, flicked.GetEdgePullCount());
    EXPECT_TRUE(flicked.m_EndGestures.empty());
    flicked.SetCustomZoneProperty(9, -1);
    flicked.RunSlideAction(1, nullptr, 0, 0);
    EXPECT_EQ(std::vector<int>{1}, flicked.m_EndGestures);
    EXPECT_EQ(0, flicked.EdgePullDirection());
}

TEST_F(SlideLinearTest, EdgePullRightAfterAStrokeIsRejectedOnce)
{
    Property(kUnitsX, 1000);
    Property(kUnitsY, 1000);
    SZoneFlags flags;
    flags.ConfigFlagsEx = 0x400;
    CLinearSlider& zone = Slider(kVertical, flags, false);
    zone.SetGestureState(0);
    zone.SetEdgePullDirection(1);
    zone.SetStart(3000, 3000);
    Device().m_lLastStrokeFinalState = 1;
    Device().m_lStrokeEndTimeStamp = 1000;
    IQelPacket* early = Packet(Row(0, 3000, 3030, 1, 1399));
    EXPECT_EQ(4, zone.CheckSlideStart(early));
    EXPECT_EQ(std::vector<int>{1}, zone.m_EndGestures);
    // Rejected once, the next decision passes.
    EXPECT_EQ(1, zone.CheckSlideStart(early));
    int32_t startTime = 0;
    zone.GetCustomZoneProperty(18, &startTime);
    EXPECT_EQ(1399, startTime);

    CLinearSlider& later = Slider(kVertical, flags, false);
    later.SetEdgePullDirection(1);
    later.SetStart(3000, 3000);
    EXPECT_EQ(1, later.CheckSlideStart(Packet(Row(0, 3000, 3030, 1, 1400))));
    // Without a direction the pull waits.
    later.SetEdgePullDirection(0);
    EXPECT_EQ(4, later.CheckSlideStart(Packet(Row(0, 3000, 3030, 1, 1400))));
}

TEST_F(SlideLinearTest, FingerJumpsAndHolds)
{
    Property(kUnitsY, 1000);
    CLinearSlider& zone = Slider(kVertical, SZoneFlags(), false);
    Play({Row(0, 3000, 3000, 1, 10)});
    struct
    {
        int y, elapsed, kind;
    } const rows[] = {{3080, 0, 2}, {2920, 0, 2}, {3079, 400, 1}, {3079, 399, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(row.kind, zone.ClassifyFingerJump(Packet(Row(0, 3000, row.y)), row.elapsed)) << row.y << " " << row.elapsed;
}

TEST_F(SlideLinearTest, LedZonesOfTheControlBarStretchFromTheSlideStart)
{
    // A control bar with LED patterns in the engine's list, two vertical LED zones on it.
    CScriptedDevice* object = CScriptedDevice::Create();
    object->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kControlBarType;
    auto* bar = new CManagedPointingDevice(object);
    bar->m_lLEDPatternSupport = 1;
    m_Engine.GetDeviceList().Add(bar);
    CLEDZone* leds[2];
    for (int i = 0; i < 2; ++i)
    {
        leds[i] = new CLEDZone(bar, i ? L"LED Zone 1" : L"LED Zone 0", 9, CZone::kModeButton);
        ASSERT_TRUE(leds[i]->Configure(0, 1, 4095, 1, 1000, SZoneFlags(), 1, 2000, 1, 0, 0, 0, 0, 9, nullptr));
        leds[i]->SetActionFlags(0x8);
        leds[i]->m_bLit = 1;
        bar->Add(leds[i]);
    }
    auto* slider = new CLinearSlider(bar, L"Slider0 Zone", CSliderZone::kScrollActionType);
    slider->SetActionFlags(0x20000 | kVertical);
    bar->Add(slider);
    SStrokeRow touch = Row(0, 100, 500);
    touch.fingerState = 0x400;
    IQelPacket* packet = Packet(touch);

    struct
    {
        int startY;
        int32_t loY, hiY;
    } const rows[] = {{500, 1000, 4095}, {1500, 0, 4095}, {2500, 0, 2000}};
    for (const auto& row : rows)
    {
        for (CLEDZone* led : leds)
            led->SetRegion(0, 4095, 1000, 2000, 0);
        slider->SetStart(100, row.startY);
        EXPECT_EQ(1, slider->UpdateLedZones(packet, 0, 3)) << row.startY;
        for (CLEDZone* led : leds)
        {
            EXPECT_EQ(row.loY, led->GetRelative(CRegionZone::eLoY)) << row.startY;
            EXPECT_EQ(row.hiY, led->GetRelative(CRegionZone::eHiY)) << row.startY;
            EXPECT_EQ(0, led->m_bLit);
        }
    }
    // Only the first LED zone stretches: the last one did not change.
    leds[1]->SetActionFlags(0x4);
    leds[1]->SetRegion(0, 4095, 1000, 2000, 0);
    EXPECT_EQ(0, slider->UpdateLedZones(packet, 0, 3));
    EXPECT_EQ(2000, leds[1]->GetRelative(CRegionZone::eHiY));
    // Handing back with restore sets every LED zone's region and flags.
    leds[0]->SetRegion(0, 4095, 1000, 2000, 0x2);
    EXPECT_EQ(0, slider->UpdateLedZones(packet, 1, 1));
    EXPECT_EQ(1u, leds[0]->QueryUserZoneFlags());
}

TEST_F(SlideLinearTest, ControlShiftOrSpaceStopACoast)
{
    std::string why;
    if (!CXvfb::CanRun(&why))
        GTEST_SKIP() << why;
    CXvfb xvfb;
    ASSERT_TRUE(xvfb.Start(SXvfbOptions(), &why)) << why;
    CScopedDisplay display;
    setenv("DISPLAY", xvfb.DisplayName().c_str(), 1);
    // The layer's connections go before the server does, however the test ends.
    struct SCloseLayer
    {
        ~SCloseLayer() { delete CRavlinEnhXlib::s_pInstance; }
    } closeLayer;
    struct
    {
        const char* key;
        bool suppresses;
    } const rows[] = {{"Shift_L", false}, {"Control_R", false}, {"space", true}, {nullptr, false}};
    for (const auto& row : rows)
    {
        m_Engine.SetInputSuppressed(false);
        CLinearSlider& zone = Slider(kVertical, SZoneFlags(), false);
        zone.SetGestureState(1);
        zone.SetCoasting();
        std::string output;
        if (row.key)
        {
            ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "keydown", row.key}, &output)) << output;
        }
        zone.RunSlideAction(2, nullptr, 0, 0);
        if (row.key)
        {
            ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "keyup", row.key}, &output)) << output;
        }
        EXPECT_EQ(row.key == nullptr, zone.IsCoasting() != 0) << (row.key ? row.key : "none");
        EXPECT_EQ(row.suppresses, m_Engine.IsInputSuppressed()) << (row.key ? row.key : "none");
    }
}

TEST_F(SlideLinearTest, ASlideThroughTheZonesOwnGates)
{
    // The slider zone's own packet handling, gates and all, hands the packet to the engine.
    SZoneFlags flags;
    flags.UserZoneFlags = CZone::kUserFlagEnabled;
    auto* zone = new CObservedZone<CSliderZone>(m_pDevice.get(), L"Vertical Scrolling", kActionType);
    ASSERT_TRUE(zone->Configure(1000, 1, 5000, 1, 1000, flags, 1, 5000, 1, kVertical, 0, 0, kActionType, nullptr,
                                CRegionZone::kRectangle, 0, 128));
    zone->SetZoneType(1);
    zone->Validate();
    Device().Add(zone);
    Play({Row(0, 3000, 3000, 1, 10000)});
    for (int i = 1; i <= 6; ++i)
        Play({Row(0, 3000, 3000 + 60 * i, 1, 10000 + 10 * i, 10)});
    EXPECT_EQ(std::vector<std::string>({"Execute 0 0", "Execute 1 1"}), m_pAction->Executes());
    Play({Lift(0, 10100)});
    EXPECT_EQ(CZone::kIdleGestureState, zone->GetGestureState());
    EXPECT_EQ("Execute 4 0", m_pAction->Executes().back());
}
