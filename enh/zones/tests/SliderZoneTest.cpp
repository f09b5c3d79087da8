// The slider zone's speed and gains, its settings in the user's zone configuration, its custom-zone
// attributes, its edge width and the direction bits under display rotation, the gates its packets
// pass and the region changes of a slide.
#include "SliderZone.h"
#include "ZoneFixture.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kLoXEdge = 0x10000115;
constexpr int kLoYEdge = 0x10000116;
constexpr int kHiXEdge = 0x10000117;
constexpr int kHiYEdge = 0x10000118;
constexpr int kMotionY = 0x1000030D;

class SliderZoneTest : public ZoneTest
{
protected:
    CSliderZone& Slider(const wchar_t* name = L"Vertical Scrolling", uint32_t actionFlags = CSliderZone::kActionVertical)
    {
        auto& zone = MakeZone<CSliderZone>(name);
        zone.SetActionFlags(actionFlags);
        return zone;
    }
    void PadEdges(int loX, int hiX, int loY, int hiY)
    {
        Property(kLoXEdge, loX), Property(kHiXEdge, hiX), Property(kLoYEdge, loY), Property(kHiYEdge, hiY);
    }
    CObservedZone<CSliderZone>& Active(const wchar_t* name = L"Vertical Scrolling",
                                       uint32_t actionFlags = CSliderZone::kActionVertical, uint32_t systemFlags = 0)
    {
        auto& zone = MakeZone<CSliderZone>(name);
        zone.SetActionFlags(actionFlags);
        zone.SetSystemZoneFlags(systemFlags);
        zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
        return zone;
    }
    bool Saw(const std::string& name) const
    {
        const auto names = m_pAction->Names();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // What the zone's gates do with a packet: on the linear path an end is the gates' own (the
    // slide engine, its gesture idle, ends nothing of its own there); the circular path shows a
    // packet that passed as a scroll step.
    enum EVerdict
    {
        eEnded,
        ePassed,
        eIgnored,
    };
    EVerdict Verdict(CSliderZone& zone, IQelPacket* packet, IQelPacket* last = nullptr)
    {
        // Each pass starts from the same stroke: ending a claimed slide gives the stroke back.
        const uint32_t flags = zone.QueryUserZoneFlags();
        const int32_t state = Device().GetStrokeState();
        const int32_t claimed = zone.IsGestureClaimed();
        m_pAction->m_Events.clear();
        zone.SetUserZoneFlags(flags & ~CSliderZone::kUserCircular, 0);
        auto& observed = static_cast<CObservedZone<CSliderZone>&>(zone);
        const size_t ends = observed.m_EndGestures.size();
        zone.SetGestureState(CZone::kIdleGestureState);
        zone.ProcessPacket(packet, last, 0);
        const bool ended = observed.m_EndGestures.size() > ends;
        zone.SetGestureState(CZone::kIdleGestureState);
        Device().SetStrokeState(state);
        zone.SetCustomZoneProperty(4, claimed);
        m_pAction->m_Events.clear();
        zone.SetUserZoneFlags(flags | CSliderZone::kUserCircular, 0);
        zone.ProcessPacket(packet, last, 0);
        const bool passed = Saw("Scroll 1") || Saw("Scroll 0");
        zone.SetUserZoneFlags(flags, 0);
        Device().SetStrokeState(state);
        zone.SetCustomZoneProperty(4, claimed);
        m_pAction->m_Events.clear();
        return ended ? eEnded : passed ? ePassed : eIgnored;
    }
    IQelPacket* Fingers(int count, int finger = 0, int w = 0, uint32_t time = 0)
    {
        SStrokeRow row = Touch(finger, 3000, 3000, count, time);
        row.w = w;
        return Packet(row);
    }
    void SetUp() override
    {
        ZoneTest::SetUp();
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
    }
};

TEST_F(SliderZoneTest, ScaleIsCappedForTheDeviceAndGivesBothGains)
{
    struct
    {
        uint32_t scale, stored;
        int32_t linear;
        double time;
    } const rows[] = {{300, 256, 188, 2 * std::sqrt(2.0)}, {128, 128, 126, 1.0}, {0, 0, 85, 0.0}};
    CSliderZone& zone = Slider();
    for (const auto& row : rows)
    {
        zone.SetSliderScale(row.scale);
        EXPECT_EQ(row.stored, zone.GetSliderScale()) << row.scale;
        EXPECT_EQ(row.linear, zone.GetLinearGain()) << row.scale;
        EXPECT_DOUBLE_EQ(row.time, zone.GetTimeGain()) << row.scale;
        EXPECT_EQ(static_cast<int32_t>(row.stored), zone.m_lScale);
    }
}

TEST_F(SliderZoneTest, ControlBarKeepsLargerScalesUpTo1024)
{
    Property(CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kControlBarType);
    CSliderZone& zone = Slider(L"Volume Zone");
    ASSERT_TRUE(zone.Configure(0, 0, 100, 0, 0, SZoneFlags(), 0, 100, 0, CSliderZone::kActionVertical, 0, 0, kActionType,
                               nullptr, CRegionZone::kRectangle, 0, 1000));
    EXPECT_EQ(1000u, zone.GetSliderScale());
    Store(L"Volume Zone", L"SliderScale", 2000);
    zone.LoadSettings(&m_Keys);
    EXPECT_EQ(1024u, zone.GetSliderScale());
}

TEST_F(SliderZoneTest, CancellationThresholdDefaultsByFingerClass)
{
    Device().m_bMultiFingerGestures = 1;
    Property(CManagedPointingDevice::kCapabilitiesProperty, CManagedPointingDevice::kImagingSensorCapability);
    struct
    {
        uint32_t systemFlags;
        int32_t threshold;
        uint32_t speedAdjust;
    } const rows[] = {{0, 89, 12},
                      {CZone::kSystemFlagTwoFingers, 512, 12},
                      {CZone::kSystemFlagThreeFingers, 29, 4},
                      {CZone::kSystemFlagFourFingers, 22, 4}};
    int n = 0;
    for (const auto& row : rows)
    {
        // The zone's flag words come with its settings.
        const std::wstring name = L"Slider " + std::to_wstring(n++);
        Store(name.c_str(), L"SystemZoneFlags", row.systemFlags);
        CSliderZone& zone = Slider(name.c_str());
        zone.LoadSettings(&m_Keys);
        EXPECT_EQ(row.threshold, zone.GetCancellationThreshold()) << row.systemFlags;
        int32_t speedAdjust = 0;
        ASSERT_TRUE(zone.GetCustomZoneProperty(13, &speedAdjust));
        EXPECT_EQ(row.speedAdjust, static_cast<uint32_t>(speedAdjust)) << row.systemFlags;
    }
    Store(L"Stored Slider", L"SliderCancellationThresholdMils", 70);
    Store(L"Stored Slider", L"SpeedAdjustFlag", 2);
    Store(L"Stored Slider", L"SystemZoneFlags", CZone::kSystemFlagTwoFingers);
    CSliderZone& stored = Slider(L"Stored Slider");
    stored.LoadSettings(&m_Keys);
    EXPECT_EQ(70, stored.GetCancellationThreshold());
    int32_t speedAdjust = 0;
    stored.GetCustomZoneProperty(13, &speedAdjust);
    EXPECT_EQ(2, speedAdjust);
}

TEST_F(SliderZoneTest, SpeedAdjustHasBit1WithoutImagingSensor)
{
    CSliderZone& zone = Slider();
    zone.LoadSettings(&m_Keys);
    int32_t speedAdjust = 0;
    zone.GetCustomZoneProperty(13, &speedAdjust);
    EXPECT_EQ(13, speedAdjust);
}

TEST_F(SliderZoneTest, StartAngleFollowsTheZoneName)
{
    struct
    {
        const wchar_t* name;
        int32_t angle;
    } const rows[] = {{L"2FVertical Scrolling", 60}, {L"2FHorizontal Scrolling", 30}, {L"Vertical Scrolling", 0}};
    for (const auto& row : rows)
    {
        CSliderZone& zone = Slider(row.name);
        zone.LoadSettings(&m_Keys);
        EXPECT_EQ(row.angle, zone.GetStartAngle());
    }
    Store(L"2FVertical Scrolling", L"SliderStartAngle", 45);
    CSliderZone& stored = Slider(L"2FVertical Scrolling");
    stored.LoadSettings(&m_Keys);
    EXPECT_EQ(45, stored.GetStartAngle());
}

TEST_F(SliderZoneTest, StoredActionFlagsNeedBit4)
{
    Store(L"Without Bit", L"ActionFlags", 0x8);
    CSliderZone& without = Slider(L"Without Bit", 0x1);
    EXPECT_EQ(0, without.LoadSettings(&m_Keys));
    EXPECT_EQ(0x1u, without.GetActionFlags());

    Store(L"With Bit", L"ActionFlags", 0xC);
    CSliderZone& with = Slider(L"With Bit", 0x1);
    EXPECT_EQ(1, with.LoadSettings(&m_Keys));
    EXPECT_EQ(0xCu, with.GetActionFlags());
}

TEST_F(SliderZoneTest, ResetDistanceAndLengthDivisorComeFromThePadEdges)
{
    PadEdges(1472, 5600, 1408, 4448);
    Store(L"Horizontal Scrolling", L"PercentStraightMoveForVortanReset", 10);
    Store(L"Horizontal Scrolling", L"ActionFlags", 0x4);
    CSliderZone& zone = Slider(L"Horizontal Scrolling", 0);
    EXPECT_EQ(6, zone.GetLengthDivisor());
    EXPECT_EQ(1, zone.LoadSettings(&m_Keys));
    EXPECT_EQ(412u, zone.GetResetDistanceX());
    EXPECT_EQ(304u, zone.GetResetDistanceY());
    EXPECT_EQ(412u, zone.m_ulResetX);

    // A vertical zone's steps run along Y once its axis is known.
    CSliderZone& vertical = Slider(L"Vertical Scrolling", 0);
    ASSERT_TRUE(vertical.Configure(0, 0, 100, 0, 0, SZoneFlags(), 0, 100, 0, CSliderZone::kActionVertical, 0, 0,
                                   kActionType, nullptr, CRegionZone::kRectangle, 0, 128));
    EXPECT_EQ(5, vertical.GetLengthDivisor());
    Store(L"Stored Vertical", L"ActionFlags", 0xC);
    CSliderZone& stored = Slider(L"Stored Vertical", 0);
    ASSERT_EQ(1, stored.LoadSettings(&m_Keys));
    EXPECT_EQ(5, stored.GetLengthDivisor());
}

TEST_F(SliderZoneTest, FrictionIsCappedOnlyWhenSet)
{
    CSliderZone& zone = Slider();
    zone.SetSliderFriction(35);
    EXPECT_EQ(20, zone.GetSliderFriction());
    Store(L"Vertical Scrolling", L"SliderFriction", 35);
    zone.LoadSettings(&m_Keys);
    EXPECT_EQ(35, zone.GetSliderFriction());
    const uint32_t fallback = 7;
    EXPECT_EQ(35u, zone.QuerySliderFriction(&fallback, &m_Keys));
    EXPECT_EQ(7u, zone.QuerySliderScale(&fallback, &m_Keys));
}

TEST_F(SliderZoneTest, DetectorStepFollowsTheResolution)
{
    struct
    {
        int units;
        int32_t step;
    } const rows[] = {{1000, 6}, {2000, 3}, {4000, 2}};
    for (const auto& row : rows)
    {
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, row.units);
        CSliderZone& zone = Slider();
        ASSERT_TRUE(zone.Configure(0, 0, 100, 0, 0, SZoneFlags(), 0, 100, 0, CSliderZone::kActionVertical, 0, 0,
                                   kActionType, nullptr, CRegionZone::kRectangle, 0, 128));
        EXPECT_EQ(row.step, zone.m_lMinimumStep) << row.units;
    }
}

TEST_F(SliderZoneTest, WithoutDeviceEverythingReadsZero)
{
    CSliderZone zone(nullptr, L"Vertical Scrolling", kActionType);
    zone.SetSliderScale(1000);
    EXPECT_EQ(256u, zone.GetSliderScale());
    EXPECT_EQ(1, zone.GetLengthDivisor());
    EXPECT_FALSE(zone.IsForcePad());
    ASSERT_TRUE(zone.Configure(0, 0, 100, 0, 0, SZoneFlags(), 0, 100, 0, CSliderZone::kActionVertical, 0, 0, 0,
                               nullptr, CRegionZone::kRectangle, 0, 128));
    EXPECT_EQ(3, zone.m_lMinimumStep);
}

TEST_F(SliderZoneTest, SaveSettingsWritesByTheFlags)
{
    struct
    {
        uint32_t system, config;
        bool scale, thresholds;
    } const rows[] = {{0, 0, true, false},
                      {CSliderZone::kSystemNoScaleSave, 0, false, false},
                      {0, CSliderZone::kConfigEdgePull, true, true}};
    int n = 0;
    for (const auto& row : rows)
    {
        const std::wstring name = L"Saved " + std::to_wstring(n++);
        CSliderZone& zone = Slider(name.c_str());
        zone.SetSystemZoneFlags(row.system);
        zone.SetConfigFlagsEx(row.config);
        EXPECT_EQ(1, zone.SaveSettings(&m_Keys));
        EXPECT_EQ(10u, Stored(name.c_str(), L"SliderFriction"));
        EXPECT_EQ(row.scale ? 128u : 0xDEADBEEF, Stored(name.c_str(), L"SliderScale"));
        EXPECT_EQ(row.scale ? kActionType : 0xDEADBEEF, Stored(name.c_str(), L"ActionType"));
        EXPECT_EQ(row.thresholds ? 84u : 0xDEADBEEF, Stored(name.c_str(), L"SliderExitActivationThresholdMils"));
        EXPECT_EQ(row.thresholds ? 89u : 0xDEADBEEF, Stored(name.c_str(), L"SliderCancellationThresholdMils"));
        EXPECT_EQ(row.thresholds ? 21u : 0xDEADBEEF, Stored(name.c_str(), L"SliderActivationThresholdMils"));
        EXPECT_EQ(row.thresholds ? 0u : 0xDEADBEEF, Stored(name.c_str(), L"SliderStartAngle"));
    }
}

TEST_F(SliderZoneTest, CustomZoneProperties)
{
    CSliderZone& zone = Slider();
    zone.SetUserZoneFlags(0x8000000, 0);
    int32_t value = 0;
    EXPECT_FALSE(zone.GetCustomZoneProperty(0, &value));
    EXPECT_EQ(-1, value);
    EXPECT_FALSE(zone.GetCustomZoneProperty(6, &value));
    EXPECT_FALSE(zone.GetCustomZoneProperty(19, &value));
    EXPECT_EQ(-1, value);
    EXPECT_FALSE(zone.GetCustomZoneProperty(21, &value));
    for (uint32_t index : {2u, 4u, 9u, 16u, 20u})
    {
        zone.SetCustomZoneProperty(index, 77);
        value = 0;
        EXPECT_TRUE(zone.GetCustomZoneProperty(index, &value)) << index;
        EXPECT_EQ(77, value) << index;
    }
    zone.SetCustomZoneProperty(3, 5);
    zone.GetCustomZoneProperty(3, &value);
    EXPECT_EQ(32, value);
}

TEST_F(SliderZoneTest, CustomZoneIdentifiersAreReadWithFixedDefaults)
{
    Store(L"Vertical Scrolling", L"NegativeCustomZoneID", 5);
    CSliderZone& zone = Slider();
    zone.LoadCustomZoneConfig(&m_Keys);
    int32_t value = 0;
    EXPECT_TRUE(zone.GetCustomZoneProperty(0, &value));
    EXPECT_EQ(5, value);
    EXPECT_TRUE(zone.GetCustomZoneProperty(10, &value));
    EXPECT_EQ(950, value);
    EXPECT_TRUE(zone.GetCustomZoneProperty(5, &value));
    EXPECT_EQ(12, value);
}

TEST_F(SliderZoneTest, EdgeWidthRoundTripsOnEveryRow)
{
    struct
    {
        uint32_t config, action;
        CRegionZone::EBound bound;
        int sign;
    } const rows[] = {
        {0, CSliderZone::kActionVertical, CRegionZone::eLoX, -1},
        {0, 0, CRegionZone::eHiY, 1},
        {0, CSliderZone::kActionMirrored | CSliderZone::kActionVertical, CRegionZone::eHiX, 1},
        {0, CSliderZone::kActionMirrored, CRegionZone::eLoY, -1},
        {CSliderZone::kConfigCrossEdge, CSliderZone::kActionVertical, CRegionZone::eHiY, 1},
        {CSliderZone::kConfigCrossEdge, 0, CRegionZone::eLoX, -1},
        {CSliderZone::kConfigCrossEdge, CSliderZone::kActionMirrored | CSliderZone::kActionVertical, CRegionZone::eLoY,
         -1},
        {CSliderZone::kConfigCrossEdge, CSliderZone::kActionMirrored, CRegionZone::eHiX, 1},
    };
    for (const auto& row : rows)
    {
        CSliderZone& zone = Slider(L"Edge", row.action);
        zone.SetConfigFlagsEx(row.config);
        zone.SetEdgeWidth(300);
        EXPECT_EQ(row.sign * 300, zone.GetRelative(row.bound)) << row.config << " " << row.action;
        EXPECT_EQ(300, zone.QueryEdgeWidth()) << row.config << " " << row.action;
    }
}

TEST_F(SliderZoneTest, RotationRederivesDirectionBitsFromTheSavedCopy)
{
    CSliderZone& zone = Slider();
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    const uint32_t bits = CSliderZone::kUserReverse | CSliderZone::kUserExchange;
    struct
    {
        uint32_t angle, vertical, horizontal;
    } const rows[] = {{90, CSliderZone::kUserExchange, bits},
                      {180, CSliderZone::kUserReverse, CSliderZone::kUserReverse},
                      {270, bits, CSliderZone::kUserExchange},
                      {0, 0, 0}};
    CSliderZone& horizontal = Slider(L"Horizontal Scrolling", 0);
    horizontal.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    for (const auto& row : rows)
    {
        zone.ApplyRotation(row.angle);
        horizontal.ApplyRotation(row.angle);
        EXPECT_EQ(row.vertical, zone.QueryUserZoneFlags() & bits) << row.angle;
        EXPECT_EQ(row.horizontal, horizontal.QueryUserZoneFlags() & bits) << row.angle;
        EXPECT_EQ(CZone::kUserFlagEnabled, zone.GetSavedUserZoneFlags());
    }
    zone.ApplyRotation(180);
    zone.SetReverseBit();
    EXPECT_EQ(CSliderZone::kUserReverse, zone.GetReverseBit());
    EXPECT_EQ(0u, zone.QueryUserZoneFlags() & CSliderZone::kUserReverse);
    zone.ClearReverseBit();
    EXPECT_EQ(0u, zone.GetReverseBit());
    EXPECT_EQ(CSliderZone::kUserReverse, zone.QueryUserZoneFlags() & CSliderZone::kUserReverse);
}

TEST_F(SliderZoneTest, ControlBarRotatesOnlyWithItsFlag)
{
    Property(CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kControlBarType);
    CSliderZone& zone = Slider(L"Volume Zone");
    zone.ApplyRotation(180);
    EXPECT_EQ(0u, zone.QueryUserZoneFlags() & CSliderZone::kUserReverse);
    zone.SetUserZoneFlags(CSliderZone::kUserRotateOnControlBar, 1);
    zone.ApplyRotation(180);
    EXPECT_EQ(CSliderZone::kUserReverse, zone.QueryUserZoneFlags() & CSliderZone::kUserReverse);
}

TEST_F(SliderZoneTest, MotionDirectionNeedsMotionAlongTheAxis)
{
    Property(CManagedPointingDevice::kUnitsPerInchXProperty, 1000);
    Property(CManagedPointingDevice::kUnitsPerInchYProperty, 1000);
    CSliderZone& zone = Slider();
    zone.SetEdgePullDirection(1);
    auto moving = [this](int x, int y, int motion) {
        IQelPacket* packet = At(x, y);
        static_cast<CQelPacket*>(packet)->SetProperty(kMotionY, motion);
        return packet;
    };
    EXPECT_EQ(0, zone.GetMotionDirection(moving(500, 0, 5)));
    EXPECT_EQ(0, zone.GetMotionDirection(moving(500, 500, 5)));
    EXPECT_EQ(1, zone.GetMotionDirection(moving(10, 500, 5)));
    EXPECT_EQ(0, zone.GetMotionDirection(moving(10, 500, -5)));
    zone.SetEdgePullDirection(-1);
    EXPECT_EQ(1, zone.GetMotionDirection(moving(10, 500, -5)));
}
TEST_F(SliderZoneTest, EndGestureEndsTheSlideOnceAndReleasesTheClaim)
{
    CSliderZone& zone = Slider();
    zone.EndGesture(1);
    EXPECT_TRUE(m_pAction->Names().empty());

    zone.SetGestureState(1);
    zone.SetCustomZoneProperty(4, 1);
    zone.EndGesture(1);
    EXPECT_EQ(std::vector<std::string>({"Execute 4 0"}), m_pAction->Names());
    EXPECT_EQ(0, zone.IsGestureClaimed());
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    zone.EndGesture(1);
    EXPECT_EQ(1u, m_pAction->Names().size());

    CSliderZone& oem = Slider(L"Oem");
    oem.SetOemMode(1);
    oem.SetGestureState(1);
    oem.EndGesture(1);
    EXPECT_EQ(1u, m_pAction->Names().size());
}

TEST_F(SliderZoneTest, VortanStartClaimsOnlyTheFirstCircle)
{
    CSliderZone& first = Slider();
    CSliderZone& second = Slider(L"Horizontal Scrolling", 0);
    EXPECT_EQ(1, first.OnVortanStart(At(100, 100)));
    EXPECT_EQ(1, first.IsGestureClaimed());
    EXPECT_EQ(0, second.OnVortanStart(At(100, 100)));
    EXPECT_EQ(0, second.IsGestureClaimed());
    first.OnVortanEnd(At(100, 100));
    EXPECT_EQ(0, first.IsGestureClaimed());
    EXPECT_EQ(std::vector<std::string>({"Stop"}), m_pAction->Names());
    EXPECT_EQ(1, second.OnVortanStart(At(100, 100)));
}

TEST_F(SliderZoneTest, StrokeStatesGateThePacketsByFingerClass)
{
    Device().m_bMultiFingerGestures = 1;
    Property(CManagedPointingDevice::kCapabilitiesProperty, CManagedPointingDevice::kImagingSensorCapability);
    CSliderZone& one = Active();
    CSliderZone& two = Active(L"2FVertical Scrolling", CSliderZone::kActionVertical, CZone::kSystemFlagTwoFingers);
    CSliderZone& three = Active(L"3FVertical Scrolling", CSliderZone::kActionVertical, CZone::kSystemFlagThreeFingers);
    CSliderZone& four = Active(L"4FVertical Scrolling", CSliderZone::kActionVertical, CZone::kSystemFlagFourFingers);
    CSliderZone& gated = Active(L"Gated", CSliderZone::kActionVertical, CZone::kSystemFlagGatedUserFlag);
    gated.SetUserZoneFlags(CZone::kUserFlagEnabled | 0x1, 1);
    struct
    {
        int32_t state;
        EVerdict one, two, three, four, gated;
    } const rows[] = {
        {0, ePassed, ePassed, ePassed, ePassed, ePassed},     {1, ePassed, ePassed, ePassed, ePassed, ePassed},
        {2, ePassed, ePassed, ePassed, ePassed, ePassed},     {3, eEnded, ePassed, eEnded, eEnded, eEnded},
        {4, eEnded, ePassed, eEnded, eEnded, eEnded},         {5, eEnded, ePassed, eEnded, eEnded, eEnded},
        {21, eEnded, ePassed, eEnded, eEnded, eEnded},        {6, eEnded, eEnded, eEnded, eEnded, eEnded},
        {7, eEnded, eEnded, eEnded, eEnded, eEnded},          {15, eEnded, eEnded, eEnded, eEnded, eEnded},
        {17, eEnded, eEnded, eEnded, eEnded, eEnded},         {8, eEnded, eEnded, ePassed, eEnded, eEnded},
        {11, eEnded, eEnded, ePassed, eEnded, eEnded},        {10, eEnded, eEnded, eEnded, eEnded, eEnded},
        {12, eEnded, eEnded, eEnded, ePassed, eEnded},        {14, eEnded, eEnded, eEnded, ePassed, eEnded},
        {18, eEnded, eEnded, eEnded, eEnded, ePassed},        {22, eEnded, eEnded, eEnded, eEnded, eEnded},
    };
    for (const auto& row : rows)
    {
        Device().SetStrokeState(row.state);
        IQelPacket* packet = Fingers(1);
        EXPECT_EQ(row.one, Verdict(one, packet)) << row.state;
        EXPECT_EQ(row.two, Verdict(two, packet)) << row.state;
        EXPECT_EQ(row.three, Verdict(three, packet)) << row.state;
        EXPECT_EQ(row.four, Verdict(four, packet)) << row.state;
        EXPECT_EQ(row.gated, Verdict(gated, packet)) << row.state;
    }

    // Other fingers ignored: three-finger states let a two-finger scroll go on; state 10 only with
    // three fingers in the packet.
    Device().m_bIgnoreOtherFingersWhen2FScroll = 1;
    Device().SetStrokeState(8);
    EXPECT_EQ(ePassed, Verdict(one, Fingers(1)));
    Device().SetStrokeState(10);
    EXPECT_EQ(eEnded, Verdict(one, Fingers(2)));
    EXPECT_EQ(ePassed, Verdict(one, Fingers(3)));
    Device().m_bIgnoreOtherFingersWhen2FScroll = 0;

    // The button-zone gesture bits open state 22 by the zone's axis.
    Device().SetStrokeState(22);
    Device().m_lButtonZoneGestureMask = 0x20;
    CSliderZone& horizontal = Active(L"Horizontal Scrolling", 0);
    EXPECT_EQ(ePassed, Verdict(one, Fingers(1)));
    EXPECT_EQ(eEnded, Verdict(horizontal, Fingers(1)));
    // A two-finger zone whose bit the button-zone decoding lacks ends whatever the state.
    Device().SetStrokeState(0);
    EXPECT_EQ(eEnded, Verdict(two, Fingers(2)));
    Device().m_lButtonZoneGestureMask = 0x2;
    EXPECT_EQ(ePassed, Verdict(two, Fingers(2)));
}

TEST_F(SliderZoneTest, WideContactsPalmsAndSuppressionKeepPacketsAway)
{
    CSliderZone& zone = Active();
    Device().m_lMaxWwhile2FScroll = 10;
    Device().StoreLastPacket(Fingers(2, 1, 12));
    EXPECT_EQ(eIgnored, Verdict(zone, Fingers(1)));
    Device().StoreLastPacket(Fingers(2, 1, 10));
    EXPECT_EQ(ePassed, Verdict(zone, Fingers(1)));

    // An inactive zone or one outside the device's mode sees nothing.
    zone.SetUserZoneFlags(0, 1);
    EXPECT_EQ(eIgnored, Verdict(zone, Fingers(1)));
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    Device().m_bInButtonMode = (true) ? 1 : 0;
    CSliderZone& normalOnly = MakeZone<CSliderZone>(L"Normal Only", kActionType, CZone::kModeNormal);
    normalOnly.SetActionFlags(CSliderZone::kActionVertical);
    normalOnly.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    EXPECT_EQ(eIgnored, Verdict(normalOnly, Fingers(1)));
    Device().m_bInButtonMode = (false) ? 1 : 0;

    // A suppressed group ends the slide and marks it; the lift clears the mark.
    zone.SetVeltrapFlags(0x4);
    Device().SetSuppressedZoneGroups(0x4, 0);
    EXPECT_EQ(eEnded, Verdict(zone, Fingers(1)));
    auto& slider = static_cast<CSliderZone&>(zone);
    EXPECT_EQ(1, slider.IsSuppressed());
    Device().SetSuppressedZoneGroups(0x4, 1);
    IQelPacket* touching = Fingers(1);
    IQelPacket* lifted = Packet(Lift());
    slider.ProcessPacket(lifted, touching, 0);
    EXPECT_EQ(0, slider.IsSuppressed());
}

TEST_F(SliderZoneTest, APalmKeepsTheZoneQuietForItsSensitivitysWait)
{
    Property(CIncidentalContactFilter::kPalmSensitivityItem, 3);
    Store(L"Vertical Scrolling", L"PalmKWms3", 200);
    Store(L"Vertical Scrolling", L"PalmKWms0", 5000);
    CSliderZone& zone = Active();
    ASSERT_TRUE(zone.Configure(0, 0, 0, 0, 0, SZoneFlags(), 0, 0, 0, CSliderZone::kActionVertical, 0, 0, kActionType,
                               &m_Keys, CRegionZone::kRectangle, 0, 128));
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    CManagedPointingDevice::s_ulGuardTimeStamp = 1000;
    EXPECT_EQ(eEnded, Verdict(zone, Fingers(1, 0, 0, 1199)));
    EXPECT_EQ(ePassed, Verdict(zone, Fingers(1, 0, 0, 1200)));
    // Group filtering of palms takes the guard's place.
    Device().m_lGroupFilterConfig = 0x1;
    Device().m_bGroupMode = 1;
    EXPECT_EQ(ePassed, Verdict(zone, Fingers(1, 0, 0, 1100)));
    CManagedPointingDevice::s_ulGuardTimeStamp = 0;
}

TEST_F(SliderZoneTest, AZoneOwnsItsStrokeOnlyWhileItHoldsTheClaim)
{
    Device().m_bMultiFingerGestures = 1;
    Device().SetStrokeState(16);
    CSliderZone& one = Active();
    // Not claimed: the stroke belongs to another zone.
    EXPECT_EQ(eEnded, Verdict(one, Fingers(1)));
    one.SetCustomZoneProperty(4, 1);
    EXPECT_EQ(ePassed, Verdict(one, Fingers(1)));
    one.SetCustomZoneProperty(4, 1);
    // A second finger outside the button area takes the stroke away from a one-finger zone.
    EXPECT_EQ(eEnded, Verdict(one, Fingers(2)));

    struct
    {
        uint32_t configFlags, appFlags;
        int claimed, fingers;
        EVerdict verdict;
    } const rows[] = {
        {0, 0, 1, 2, ePassed},
        {0, 0, 1, 3, eEnded},
        {0x1000, 0, 1, 3, eIgnored},
        {0, 0x2000000, 0, 3, ePassed},
        {0x1000, 0x2000000, 0, 3, eIgnored},
        {0x1000, 0x2000000, 0, 2, ePassed},
    };
    int n = 0;
    for (const auto& row : rows)
    {
        const std::wstring name = L"Two " + std::to_wstring(n++);
        CSliderZone& two = Active(name.c_str(), CSliderZone::kActionVertical, CZone::kSystemFlagTwoFingers);
        two.SetConfigFlagsEx(row.configFlags);
        two.SetAppZoneFlags(row.appFlags);
        IQelPacket* packet = Fingers(row.fingers);
        two.SetCustomZoneProperty(4, row.claimed);
        const EVerdict linear = Verdict(two, packet);
        EXPECT_EQ(row.verdict, linear) << n;
    }
}

TEST_F(SliderZoneTest, TheOwnerTestOfTwoFingerOptions)
{
    Device().m_bMultiFingerGestures = 1;
    Device().SetStrokeState(16);
    CSliderZone& two = Active(L"2FVertical Scrolling", CSliderZone::kActionVertical, CZone::kSystemFlagTwoFingers);
    const auto claimed = [&](IQelPacket* packet, IQelPacket* last) {
        two.SetCustomZoneProperty(4, 1);
        const EVerdict first = Verdict(two, packet, last);
        return first;
    };
    // Two fingers reported as one: the width leaving the two-finger range ends the scroll.
    Device().m_bEnableScrollFor2FReportedAs1F = 1;
    EXPECT_EQ(eEnded, claimed(Fingers(1, 0, 4), Fingers(1, 0, 10)));
    EXPECT_EQ(ePassed, claimed(Fingers(1, 0, 10), Fingers(1, 0, 10)));
    EXPECT_EQ(eEnded, claimed(Fingers(1, 0, 10), Fingers(2, 0, 10)));
    Device().m_bEnableScrollFor2FReportedAs1F = 0;
    // One finger left of two: the scroll is cancelled outside the two-finger width.
    Device().m_bCancelScrollAfter1FLeaves = 1;
    EXPECT_EQ(eEnded, claimed(Fingers(1, 0, 4), Fingers(1, 0, 4)));
    EXPECT_EQ(ePassed, claimed(Fingers(1, 0, 9), Fingers(1, 0, 9)));
    Device().m_bCancelScrollAfter1FLeaves = 0;
    // Per-finger zones ignore packets whose finger count changed.
    two.SetSystemZoneFlags(CZone::kSystemFlagTwoFingers | 0x80000000);
    EXPECT_EQ(eIgnored, claimed(Fingers(2), Fingers(1)));
    EXPECT_EQ(ePassed, claimed(Fingers(2), Fingers(2)));
}

TEST_F(SliderZoneTest, IgnoringOtherFingersDropsTheSecondFingersJumps)
{
    Device().m_bMultiFingerGestures = 1;
    Device().m_bIgnoreOtherFingersWhen2FScroll = 1;
    Device().SetStrokeState(16);
    CSliderZone& two = Active(L"2FVertical Scrolling", CSliderZone::kActionVertical, CZone::kSystemFlagTwoFingers);
    const auto moving = [this](int finger, int dx, int dy) {
        IQelPacket* packet = Packet(Touch(finger, 3000, 3000, 2));
        packet->SetProperty(QEL_PACKET_MOTION_X, dx);
        packet->SetProperty(QEL_PACKET_MOTION_Y, dy);
        return packet;
    };
    Device().StoreLastPacket(moving(0, 3, 3));
    Device().StoreLastPacket(moving(1, 2, 2));
    // Not claimed, but no finger leaves with these options: two fingers go on.
    EXPECT_EQ(ePassed, Verdict(two, moving(1, 20, 0)));
    EXPECT_EQ(eIgnored, Verdict(two, moving(1, 40, 0)));
    EXPECT_EQ(eIgnored, Verdict(two, moving(1, 0, -40)));
    EXPECT_EQ(ePassed, Verdict(two, moving(0, 40, 0)));
    EXPECT_EQ(ePassed, Verdict(two, Packet(Lift())));
    EXPECT_EQ(eEnded, Verdict(two, Fingers(1)));
}

TEST_F(SliderZoneTest, TwoFingerModeFollowsTheScrollingDistance)
{
    Device().m_bMultiFingerGestures = 1;
    Device().m_bMultiFingerReport = 1;
    CSliderZone& one = Active();
    CSliderZone& two = Active(L"2FVertical Scrolling", CSliderZone::kActionVertical, CZone::kSystemFlagTwoFingers);
    EXPECT_EQ(0, one.GetTwoFingerMode(Fingers(2)));
    EXPECT_EQ(0, two.GetTwoFingerMode(Fingers(1)));
    EXPECT_EQ(1, two.GetTwoFingerMode(Fingers(2)));
    Store(L"2FVertical Scrolling", L"ScrollingDistanceCalculation", 2);
    Store(L"2FVertical Scrolling", L"SystemZoneFlags", CZone::kSystemFlagTwoFingers);
    two.LoadSettings(&m_Keys);
    EXPECT_EQ(2, two.GetTwoFingerMode(Fingers(2)));
    Device().m_bFingerPacketGroups = 1;
    EXPECT_EQ(3, two.GetTwoFingerMode(Fingers(2)));
    Device().m_bMultiFingerReport = 0;
    EXPECT_EQ(0, two.GetTwoFingerMode(Fingers(2)));
}

TEST_F(SliderZoneTest, WideningWhileSlidingAndTheFullPad)
{
    PadEdges(1472, 5600, 1408, 4448);
    const auto configured = [this](const wchar_t* name, int32_t loX, int32_t hiX) -> CSliderZone& {
        CSliderZone& zone = Slider(name);
        // A strip at the pad's right edge.
        EXPECT_TRUE(zone.Configure(loX, CRegionZone::kBoundOppositeSide, hiX, 0, 0, SZoneFlags(), 0, 0, 0,
                                   CSliderZone::kActionVertical, 0, 0, kActionType, nullptr, CRegionZone::kRectangle, 0,
                                   128));
        zone.Validate();
        return zone;
    };
    struct
    {
        int32_t loX, hiX, widenedLo, widenedHi;
    } const rows[] = {{-300, 0, -400, 0}, {-500, -200, -550, -150}, {-500, 0, -500, 0}};
    int n = 0;
    for (const auto& row : rows)
    {
        const std::wstring name = L"Strip " + std::to_wstring(n), wide = L"Wide " + std::to_wstring(n++);
        CSliderZone& zone = configured(name.c_str(), row.loX, row.hiX);
        CSliderZone& reference = configured(wide.c_str(), row.widenedLo, row.widenedHi);
        const int32_t lo = zone.GetLoX(), hi = zone.GetHiX();
        zone.SetGestureState(0);
        zone.WidenRegionForSlide();
        EXPECT_EQ(reference.GetLoX(), zone.GetLoX()) << row.loX;
        EXPECT_EQ(reference.GetHiX(), zone.GetHiX()) << row.loX;
        EXPECT_EQ(row.loX, zone.GetRelative(CRegionZone::eLoX));
        EXPECT_EQ(row.hiX, zone.GetRelative(CRegionZone::eHiX));
        zone.EndGesture(1);
        EXPECT_EQ(lo, zone.GetLoX());
        EXPECT_EQ(hi, zone.GetHiX());
    }

    // The whole pad: the wider of the sensor's edges and the pad's outer items.
    Property(0x1000203, 1000), Property(0x1000204, 1500), Property(0x1000205, 5000), Property(0x1000206, 5000);
    CSliderZone& zone = configured(L"Full", -300, 0);
    const int32_t lo = zone.GetLoX(), hi = zone.GetHiX();
    EXPECT_EQ(1, zone.ToggleFullPadRegion(0));
    EXPECT_EQ(1, zone.IsFullPadRegion());
    EXPECT_EQ(1000, zone.GetLoX());
    EXPECT_EQ(5600, zone.GetHiX());
    EXPECT_EQ(1408, zone.GetLoY());
    EXPECT_EQ(5000, zone.GetHiY());
    EXPECT_EQ(CVortanDispatcher::kFree, zone.CVortanDispatcher::m_ulShape);
    EXPECT_EQ(5600, zone.m_lHiX);
    // A slide on the whole pad is not widened, and its end keeps the whole pad.
    zone.SetGestureState(0);
    zone.WidenRegionForSlide();
    zone.EndGesture(1);
    EXPECT_EQ(1000, zone.GetLoX());
    EXPECT_EQ(1, zone.ToggleFullPadRegion(0));
    EXPECT_EQ(0, zone.IsFullPadRegion());
    EXPECT_EQ(lo, zone.GetLoX());
    EXPECT_EQ(hi, zone.GetHiX());
    EXPECT_EQ(CVortanDispatcher::kStrip, zone.CVortanDispatcher::m_ulShape);
    zone.ToggleFullPadRegion(1);
    EXPECT_EQ(0, zone.IsFullPadRegion());
}

// A slider whose slide lit a control bar's LED zones from a start position.
class CLitSlider : public CSliderZone
{
public:
    using CSliderZone::CSliderZone;
    void Light(int32_t x, int32_t y) { m_bLedZonesLit = 1, m_lStartX = x, m_lStartY = y; }
};

TEST_F(SliderZoneTest, EndGestureSendsTheReleasePatternOfTheSlidesDirection)
{
    Property(CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kControlBarType);
    Device().m_lLedPatternUpRelease = 0x21;
    Device().m_lLedPatternDownRelease = 0x22;
    Device().m_lLastX = 500, Device().m_lLastY = 500;
    struct
    {
        int32_t support, startX, startY, written;
    } const rows[] = {{1, 400, 900, 0x0B000021}, {1, 900, 400, 0x0B000021}, {1, 900, 900, 0x0B000022},
                      {2, 400, 400, -1}, {0, 400, 400, -1}};
    for (const auto& row : rows)
    {
        Device().m_lLEDPatternSupport = row.support;
        m_pObject->m_Values.erase(0x100029D);
        m_pObject->m_Values.erase(0x100029E);
        CLitSlider zone(m_pDevice.get(), L"Volume Zone", kActionType);
        zone.Light(row.startX, row.startY);
        zone.SetGestureState(1);
        zone.EndGesture(1);
        if (row.written < 0)
            EXPECT_EQ(0u, m_pObject->m_Values.count(0x100029D)) << row.support;
        else
        {
            EXPECT_EQ(row.written, m_pObject->m_Values[0x100029D]) << row.startX << " " << row.startY;
            EXPECT_EQ(1u, m_pObject->m_Values.count(0x100029E));
        }
    }
}

TEST_F(SliderZoneTest, EndGestureClearsTheStrokesClaimAndEdgePulls)
{
    CSliderZone& zone = Active();
    EXPECT_EQ(1, zone.OnVortanStart(Fingers(1, 1)));
    EXPECT_EQ(1, zone.GetClaimFingerIndex());
    zone.SetStepDivisor(3);
    zone.SetGestureState(1);
    zone.EndGesture(1);
    EXPECT_EQ(-1, zone.GetClaimFingerIndex());
    EXPECT_EQ(0, zone.IsGestureClaimed());
    EXPECT_EQ(0, zone.GetEdgePullCount());
    EXPECT_EQ(3, zone.GetDivisorInUse());
    // The scroll action reads the divisor through the zone base.
    CZone& base = zone;
    EXPECT_EQ(3, base.GetDivisorInUse());
}

TEST_F(SliderZoneTest, ImagingButtonZoneDecodingFollowsTheClaimingFinger)
{
    Property(CManagedPointingDevice::kCapabilitiesProperty, CManagedPointingDevice::kImagingSensorCapability);
    Property(CManagedPointingDevice::kItem2AE, 1);
    Device().m_lKnapdeckButtonZoneGestureDecoding = 0x20;
    CSliderZone& zone = Active(L"Vertical Scrolling", CSliderZone::kActionVertical, 0x80000000);
    EXPECT_EQ(ePassed, Verdict(zone, Fingers(2, 1)));
    // While claimed, only the claiming finger's packets count.
    zone.OnVortanStart(Fingers(1, 0));
    Device().SetStrokeState(1);
    EXPECT_EQ(eIgnored, Verdict(zone, Fingers(2, 1)));
    EXPECT_EQ(ePassed, Verdict(zone, Fingers(2, 0)));
    // The second finger gone: the scroll that two fingers drove ends.
    Device().StoreLastPacket(Fingers(2, 1));
    EXPECT_EQ(eEnded, Verdict(zone, Fingers(1, 0)));
}

TEST_F(SliderZoneTest, ReEnablingAPairedZoneClearsTheStrokesSlide)
{
    CSliderZone& zone = Active();
    zone.SetVeltrapFlags(0x4);
    Device().SetSuppressedZoneGroups(0x4, 0);
    Verdict(zone, Fingers(1));
    ASSERT_EQ(1, zone.IsSuppressed());
    zone.SetEnabled(1);
    EXPECT_EQ(1, zone.IsSuppressed());
    zone.SetConfigFlagsEx(0x40);
    zone.SetEnabled(1);
    EXPECT_EQ(0, zone.IsSuppressed());
    EXPECT_EQ(CZone::kUserFlagEnabled, zone.QueryUserZoneFlags() & CZone::kUserFlagEnabled);
}

TEST_F(SliderZoneTest, DestroyingASlidingZoneEndsItsSlide)
{
    {
        CSliderZone zone(m_pDevice.get(), L"Vertical Scrolling", kActionType);
        zone.Initialize(1);
        zone.SetGestureState(1);
    }
    EXPECT_TRUE(Saw("Execute 4 0"));
    m_pAction->m_Events.clear();
    {
        // A circle is the detector's to end.
        CSliderZone zone(m_pDevice.get(), L"Vertical Scrolling", kActionType);
        zone.Initialize(1);
        zone.SetUserZoneFlags(CSliderZone::kUserCircular, 1);
        zone.SetGestureState(1);
    }
    EXPECT_FALSE(Saw("Execute 4 0"));
}
}  // namespace
