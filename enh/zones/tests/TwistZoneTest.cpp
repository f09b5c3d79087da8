// The twist zone as two-finger strokes: the angles of the line through the fingers with and without
// an imaging sensor, the steps of a turning line, reversals, angles near the axes, the batch end
// under touch injection, the start with the device held, and its settings.
#include "TwistZone.h"
#include "ZoneFixture.h"

#include <cmath>

namespace
{
constexpr int kTwistState = 7;

class TwistZoneTest : public ZoneTest
{
protected:
    using Lines = std::vector<std::string>;
    using ZoneTest::Store;

    void SetUp() override
    {
        ZoneTest::SetUp();
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, 1000);
        Property(CManagedPointingDevice::kUnitsPerInchYProperty, 1000);
        Device().SetStrokeState(kTwistState);
    }
    CObservedZone<CTwistZone>& Twist(uint32_t actionType = kActionType)
    {
        auto& zone = MakeZone<CTwistZone>(L"Twist", actionType);
        zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
        return zone;
    }
    // Finger 1 stored on the line at the angle (whole degrees) from finger 0 at the origin.
    void StoreAngle(int degrees)
    {
        const double radians = (degrees + 0.5) * M_PI / 180.0;
        SStrokeRow second = Touch(1, static_cast<int>(std::lround(10000 * std::cos(radians))),
                                  static_cast<int>(std::lround(10000 * std::sin(radians))), 2, 5);
        Device().StoreLastPacket(Packet(Touch(0, 0, 0, 2, 5)));
        Device().StoreLastPacket(Packet(second));
    }
    // Finger 0's packet at the origin against the stored angle.
    Lines Turn(CTwistZone& zone, int degrees, int more = 1)
    {
        StoreAngle(degrees);
        IQelPacket* packet = Packet(Touch(0, 0, 0, 2, 5));
        IQelPacket* last = Device().LastPacket(0);
        zone.ProcessPacket(packet, last, more);
        auto names = m_pAction->Names();
        m_pAction->m_Events.clear();
        return names;
    }
    // A twist already handed over by the two-finger decision at the angle, and started.
    void Started(CTwistZone& zone, int degrees)
    {
        zone.SetReferenceAngle(degrees);
        zone.SetLastAngle(degrees);
        EXPECT_EQ((Lines{"Execute 0 0"}), Turn(zone, degrees));
        EXPECT_EQ(1, Device().m_lAcquireCount);
    }
};

TEST_F(TwistZoneTest, AnglesAndDeltasFollowTheSensor)
{
    auto& zone = Twist();
    IQelPacket* origin = At(0, 0);
    EXPECT_EQ(45, zone.GetFingerAngle(origin, At(100, 100)));
    EXPECT_EQ(45, zone.GetFingerAngle(origin, At(100, -100)));
    EXPECT_EQ(160, zone.GetAngleDelta(170, 10));
    EXPECT_EQ(-160, zone.GetAngleDelta(10, 170));
    // A missing packet stands at the origin; a resolution of 0 divides by 1.
    Property(CManagedPointingDevice::kUnitsPerInchXProperty, 0);
    Property(CManagedPointingDevice::kUnitsPerInchYProperty, 0);
    EXPECT_EQ(45, zone.GetFingerAngle(At(100, 100), nullptr));

    Property(CManagedPointingDevice::kCapabilitiesProperty, CManagedPointingDevice::kImagingSensorCapability);
    EXPECT_EQ(135, zone.GetFingerAngle(At(100, -100), origin));
    EXPECT_EQ(-20, zone.GetAngleDelta(170, 10));
    EXPECT_EQ(20, zone.GetAngleDelta(10, 170));
}

TEST_F(TwistZoneTest, TurningStepsPerDegreeWithReversalsAndAxisAngles)
{
    auto& zone = Twist();
    Started(zone, 30);
    EXPECT_EQ((Lines{"Execute 1 1"}), Turn(zone, 31));
    EXPECT_EQ(0, zone.GetTwistRemainder());
    EXPECT_EQ((Lines{"Execute 1 2"}), Turn(zone, 33));
    // Back by 2: jitter; back by 6: a new direction, no step, counted from 33.
    EXPECT_TRUE(Turn(zone, 31).empty());
    EXPECT_EQ(CTwistZone::kIncreasing, zone.GetTwistDirection());
    EXPECT_TRUE(Turn(zone, 27).empty());
    EXPECT_EQ(CTwistZone::kDecreasing, zone.GetTwistDirection());
    EXPECT_EQ((Lines{"Execute 1 -7"}), Turn(zone, 26));
    // 5 degrees is too near the axis: the reference goes and the twist waits for a valid angle.
    EXPECT_EQ((Lines{"Execute 1 -21"}), Turn(zone, 5));
    EXPECT_EQ(0, zone.GetReferenceAngle());
    EXPECT_TRUE(Turn(zone, 85).empty());
    EXPECT_EQ(0, zone.GetReferenceAngle());
    EXPECT_TRUE(Turn(zone, 40).empty());
    EXPECT_EQ(40, zone.GetReferenceAngle());

    // Leaving the twist state ends it and lets the device go.
    Device().SetStrokeState(0);
    EXPECT_EQ((Lines{"Execute 4 0"}), Turn(zone, 40));
    EXPECT_EQ(0, Device().m_lAcquireCount);
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
}

TEST_F(TwistZoneTest, ReversedFlagAndBatchEndUnderTouchInjection)
{
    auto& zone = Twist();
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled | 0x40, 1);
    Started(zone, 30);
    EXPECT_EQ((Lines{"Execute 1 -2"}), Turn(zone, 32));
    Device().m_lTouchInjectionGestureMask = 0x8;
    EXPECT_TRUE(Turn(zone, 34, 0).empty());
    EXPECT_EQ(1u, zone.GetGestureState());
    EXPECT_EQ((Lines{"Execute 1 -2"}), Turn(zone, 36, 1));
}

TEST_F(TwistZoneTest, GatesEndTheTwistOrForgetTheReference)
{
    struct
    {
        const char* what;
        uint32_t extendedState, guard;
        int fingers;
        bool ends;
        int32_t reference;
        uint32_t suppressedGroups = 0;
    } const cases[] = {
        {"the driver ended the gesture", 0x400000, 0, 2, true, 30},
        {"the guard time still runs", 0, 1000, 2, true, 30},
        {"the device suppresses the zone's group", 0, 0, 2, true, 30, 0x4},
        {"a third finger", 0, 0, 3, false, 0},
        {"two fingers go on", 0, 0, 2, false, 30},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto& zone = Twist();
        zone.SetVeltrapFlags(0x4);
        Device().m_ulSuppressedZoneGroupMask = 0;
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
        Started(zone, 30);
        CManagedPointingDevice::s_ulGuardTimeStamp = c.guard;
        Device().m_ulSuppressedZoneGroupMask = c.suppressedGroups;
        StoreAngle(30);
        SStrokeRow row = Touch(0, 0, 0, c.fingers, 5);
        row.extendedState = c.extendedState;
        IQelPacket* packet = Packet(row);
        IQelPacket* last = Device().LastPacket(0);
        zone.ProcessPacket(packet, last, 1);
        EXPECT_EQ(c.ends ? Lines{"Execute 4 0"} : Lines{}, m_pAction->Names());
        EXPECT_EQ(c.ends ? 0 : 1, Device().m_lAcquireCount);
        EXPECT_EQ(c.reference, zone.GetReferenceAngle());
        m_pAction->m_Events.clear();
        zone.EndGesture(1);
        zone.SetUserZoneFlags(0, 1);
        m_pAction->m_Events.clear();
    }
}

TEST_F(TwistZoneTest, TheStartCatchesUpWithTheTurnSinceTheReference)
{
    for (uint32_t userFlags : {CZone::kUserFlagEnabled, CZone::kUserFlagEnabled | 0x40})
    {
        auto& zone = Twist();
        zone.SetUserZoneFlags(userFlags, 1);
        Store(L"Twist", L"SpeedAdjustFlag", 0x4);
        zone.LoadSettings(&m_Keys);
        zone.SetUserZoneFlags(userFlags, 1);
        zone.SetReferenceAngle(30);
        // 12 degrees since the reference at gain 128: a catch-up step of 6.
        zone.SetTwistScale(128);
        const std::string step = (userFlags & 0x40) ? "Execute 1 -6" : "Execute 1 6";
        EXPECT_EQ((Lines{"Execute 0 0", step}), Turn(zone, 42));
        zone.EndGesture(1);
        zone.SetUserZoneFlags(0, 1);
        m_pAction->m_Events.clear();
    }
}

TEST_F(TwistZoneTest, StartRefusedOrTakenWithoutAsking)
{
    auto& refused = Twist();
    m_pAction->m_lExecuteAnswer = 4;
    refused.SetReferenceAngle(30);
    EXPECT_EQ((Lines{"Execute 0 0"}), Turn(refused, 30));
    EXPECT_EQ(CZone::kIdleGestureState, refused.GetGestureState());
    EXPECT_EQ(0, Device().m_lAcquireCount);
    refused.SetUserZoneFlags(0, 1);

    // With the twist gesture enabled an action of type 0 is not asked to start.
    m_Engine.PutAction(new CRecordingAction(0));
    Device().m_lEnabledGestureMask = 0x4;
    auto& zone = Twist(0);
    zone.SetReferenceAngle(30);
    IQelPacket* packet = Packet(Touch(0, 0, 0, 2, 5));
    IQelPacket* last = Device().LastPacket(0);
    zone.ProcessPacket(packet, last, 1);
    EXPECT_EQ(1u, zone.GetGestureState());
    EXPECT_EQ(1, Device().m_lAcquireCount);
    zone.EndGesture(1);
    EXPECT_EQ(0, Device().m_lAcquireCount);
}

TEST_F(TwistZoneTest, SettingsAndProperties)
{
    auto& zone = Twist();
    zone.SetActionFlags(4);
    Store(L"Twist", L"ActionFlags", 0x10);
    Store(L"Twist", L"TwistScale", 512);
    Store(L"Twist", L"TwistRotation", 45);
    EXPECT_EQ(0, zone.LoadSettings(&m_Keys));
    EXPECT_EQ(4u, zone.GetActionFlags());
    EXPECT_EQ(512, zone.GetGain());
    EXPECT_EQ(45, zone.GetTwistRotation());

    zone.SetTwistScale(128);
    zone.SetCustomZoneProperty(6, 60);
    EXPECT_EQ(1, zone.SaveSettings(&m_Keys));
    EXPECT_EQ(128u, Stored(L"Twist", L"TwistScale"));
    EXPECT_EQ(60u, Stored(L"Twist", L"TwistRotation"));

    int32_t value = 0;
    EXPECT_EQ(1, zone.GetCustomZoneProperty(5, &value));
    EXPECT_EQ(7, value);
    EXPECT_EQ(1, zone.GetCustomZoneProperty(3, &value));
    EXPECT_EQ(30, value);
    EXPECT_EQ(0, zone.GetCustomZoneProperty(1, &value));
    EXPECT_EQ(0, zone.GetCustomZoneProperty(9, &value));
}

TEST_F(TwistZoneTest, AThirdFingerRebasesTheAngleWithoutAStep)
{
    auto& zone = Twist();
    Started(zone, 30);
    EXPECT_EQ((Lines{"Execute 1 1"}), Turn(zone, 31));
    // Finger 0 reports two fingers after three: back to two, no step.
    StoreAngle(35);
    Device().StoreLastPacket(Packet(Touch(0, 0, 0, 3, 5)));
    IQelPacket* packet = Packet(Touch(0, 0, 0, 2, 5));
    IQelPacket* last = Device().LastPacket(0);
    zone.ProcessPacket(packet, last, 1);
    EXPECT_TRUE(m_pAction->Names().empty());
    EXPECT_EQ(CTwistZone::kBackToTwo, zone.GetTwistDirection());
    // The next packet with two fingers rebases on the angle of that moment, still without a step.
    EXPECT_TRUE(Turn(zone, 40).empty());
    EXPECT_EQ(40, zone.GetLastAngle());
    EXPECT_EQ(CTwistZone::kUnknownDirection, zone.GetTwistDirection());
    EXPECT_EQ((Lines{"Execute 1 1"}), Turn(zone, 41));
}

TEST_F(TwistZoneTest, RearmingThePlugInStep)
{
    struct
    {
        uint32_t appFlags, systemFlags;
        int keepDisarmed;
        int32_t sum, armed;
    } const cases[] = {
        {0, 0, 0, 9, 0},                // the zone does not ask for it
        {0x100, 0, 0, 0, 1},            // re-armed
        {0x100, 0x1000000, 1, 0, 0},    // kept disarmed: the sum starts again only
        {0x100, 0x1000000, 0, 0, 1},
        {0x100, 0, 1, 0, 1},
    };
    auto& zone = Twist();
    for (const auto& c : cases)
    {
        zone.SetAppZoneFlags(c.appFlags);
        zone.SetSystemZoneFlags(c.systemFlags);
        zone.SetCustomZoneProperty(2, 9);
        zone.SetCustomZoneProperty(4, 0);
        zone.RearmCustomZoneStep(c.keepDisarmed);
        int32_t sum = -1, armed = -1;
        zone.GetCustomZoneProperty(2, &sum);
        zone.GetCustomZoneProperty(4, &armed);
        EXPECT_EQ(c.sum, sum) << std::hex << c.appFlags << " " << c.systemFlags << " " << c.keepDisarmed;
        EXPECT_EQ(c.armed, armed) << std::hex << c.appFlags << " " << c.systemFlags << " " << c.keepDisarmed;
    }
    // During a twist a step leaves it as it is and a reversal re-arms it.
    zone.SetSystemZoneFlags(0);
    Started(zone, 30);
    Device().m_lPreviousStrokeState = kTwistState;
    const auto armed = [&zone] {
        int32_t value = -1;
        zone.GetCustomZoneProperty(4, &value);
        return value;
    };
    zone.SetCustomZoneProperty(4, 0);
    EXPECT_EQ((Lines{"Execute 1 2"}), Turn(zone, 32));
    EXPECT_EQ(0, armed());
    EXPECT_TRUE(Turn(zone, 26).empty());
    EXPECT_EQ(1, armed());
    // A new twist stroke arms it on its first packet.
    zone.SetCustomZoneProperty(4, 0);
    Device().m_lPreviousStrokeState = 4;
    Turn(zone, 25);
    EXPECT_EQ(1, armed());
}

TEST_F(TwistZoneTest, SettingsAreSavedToTheDeviceLevelBehindAProfile)
{
    PushProfileLevel();
    auto& zone = Twist();
    zone.SetTwistScale(300);
    zone.SetCustomZoneProperty(6, 75);
    EXPECT_EQ(1, zone.SaveSettings(&m_Keys));
    m_Keys.PopLevel(0, 1);
    EXPECT_EQ(300u, Stored(L"Twist", L"TwistScale"));
    EXPECT_EQ(75u, Stored(L"Twist", L"TwistRotation"));
    EXPECT_EQ(0xDEADBEEFu, StoredInProfile(L"Twist", L"TwistScale"));
    // A failed save of the zone's flag words writes neither.
    zone.m_FailingWrites.insert(L"UserZoneFlags");
    zone.SetTwistScale(100);
    EXPECT_EQ(0, zone.SaveSettings(&m_Keys));
    EXPECT_EQ(300u, Stored(L"Twist", L"TwistScale"));
}
}  // namespace
