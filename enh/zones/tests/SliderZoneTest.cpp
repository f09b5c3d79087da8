// The slider zone's speed and gains, its settings in the user's zone configuration, its custom-zone
// attributes, its edge width and the direction bits under display rotation.
#include "SliderZone.h"
#include "ZoneFixture.h"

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
}  // namespace
