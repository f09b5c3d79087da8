// Finger motion, the two-finger measurements and the two-finger decision on a device with scripted
// resolutions and history packets.
#include "ManagedPointingDevice.h"
#include "PinchZone.h"
#include "QelPacket.h"
#include "ScriptedDevice.h"
#include "StrokeScript.h"
#include "TwistZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
IQelPacket* Packet(int finger, int x, int y, int stamp, int fingers = 2, int sequence = 0)
{
    IQelPacket* packet = CStrokeScript::MakePacket(Touch(finger, x, y, fingers));
    packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, stamp);
    packet->SetProperty(QEL_PACKET_GROUP_SEQUENCE_NUMBER, sequence);
    return packet;
}
}  // namespace

class TwoFingerGestureTest : public ::testing::Test
{
protected:
    TwoFingerGestureTest() : m_pScripted(CScriptedDevice::Create()), m_Device(m_pScripted)
    {
        Resolution(1000);
        m_Device.m_MinStrokeQDistance = 0.3;
        m_Device.m_lFingerMotionEpsilonX = m_Device.m_lFingerMotionEpsilonY = 10;
    }
    void Resolution(int unitsPerInch)
    {
        m_pScripted->SetProperty(CManagedPointingDevice::kUnitsPerInchXProperty, unitsPerInch);
        m_pScripted->SetProperty(CManagedPointingDevice::kUnitsPerInchYProperty, unitsPerInch);
    }
    void Store(IQelPacket* target, IQelPacket* packet)
    {
        target->Copy(packet);
        packet->Release();
    }
    struct SPoint
    {
        int x, y;
    };
    // One decision of a new stroke: fingers down at t0 and t1, stored at l0 and l1, and finger 0's
    // packet at p (with its ExtendedState, and finger 0's touch-down in the button area or not).
    int32_t DecideOnce(SPoint t0, SPoint t1, SPoint l0, SPoint l1, SPoint p, uint32_t extended = 0,
                       uint32_t touchDownArea = 0)
    {
        NewStroke();
        StoreStroke(t0, t1, l0, l1, touchDownArea);
        return DecideAt(p, extended);
    }
    void StoreStroke(SPoint t0, SPoint t1, SPoint l0, SPoint l1, uint32_t touchDownArea = 0)
    {
        Store(m_Device.TouchDownPacket(0), Packet(0, t0.x, t0.y, 1));
        m_Device.TouchDownPacket(0)->SetProperty(QEL_PACKET_EXTENDED_STATE, static_cast<int>(touchDownArea));
        Store(m_Device.TouchDownPacket(1), Packet(1, t1.x, t1.y, 2));
        Store(m_Device.LastPacket(0), Packet(0, l0.x, l0.y, 9));
        Store(m_Device.LastPacket(1), Packet(1, l1.x, l1.y, 10));
    }
    // Finger 0's next packet against the stored ones.
    int32_t DecideAt(SPoint p, uint32_t extended = 0)
    {
        IQelPacket* packet = Packet(0, p.x, p.y, 11);
        packet->SetProperty(QEL_PACKET_EXTENDED_STATE, static_cast<int>(extended));
        const int32_t state = m_Device.DecideTwoFingerGesture(packet, m_Device.LastPacket(0), 4);
        packet->Release();
        return state;
    }
    // Two fingers down at (1000, 1000) and (2000, 1000); each then moved by (dx, dy) and (ox, oy).
    int32_t Decide(int dx, int dy, int ox, int oy)
    {
        const SPoint moved = {1000 + dx, 1000 + dy};
        return DecideOnce({1000, 1000}, {2000, 1000}, moved, {2000 + ox, 1000 + oy}, moved);
    }
    // A stroke as the pipeline plays it: the first row puts both fingers down, then each row moves
    // finger 0 and then finger 1; every packet is decided against the stored ones and then stored.
    // The decision of each packet after the touch-downs, up to the first that is not 4.
    std::vector<int32_t> Play(const std::vector<std::pair<SPoint, SPoint>>& rows)
    {
        NewStroke();
        int stamp = 0;
        std::vector<int32_t> states;
        for (size_t row = 0; row < rows.size(); ++row)
            for (int finger = 0; finger < 2; ++finger)
            {
                const SPoint at = finger == 0 ? rows[row].first : rows[row].second;
                IQelPacket* packet = Packet(finger, at.x, at.y, ++stamp);
                if (row == 0)
                    m_Device.TouchDownPacket(finger)->Copy(packet);
                else
                    states.push_back(m_Device.DecideTwoFingerGesture(packet, m_Device.LastPacket(finger), 4));
                Store(m_Device.LastPacket(finger), packet);
                // A decided stroke is not decided again.
                if (!states.empty() && states.back() != 4)
                    return states;
            }
        return states;
    }
    void NewStroke()
    {
        m_Device.m_FingerTravel[0] = m_Device.m_FingerTravel[1] = 0;
        m_Device.m_lTwoFingerDecision = 0;
        if (m_Device.m_pTwistZone)
            m_Device.m_pTwistZone->SetReferenceAngle(0);
    }
    // Usable pinch and twist zones over the whole pad (the twist's steps go to an action of plug-ins).
    CPinchZone* AddPinch()
    {
        auto* zone = new CPinchZone(&m_Device, L"Pinch", 3);
        Cover(zone);
        m_Device.Add(zone);
        return m_Device.m_pPinchZone = zone;
    }
    CTwistZone* AddTwist(uint32_t actionType = 2)
    {
        auto* zone = new CTwistZone(&m_Device, L"Twist", actionType);
        Cover(zone);
        m_Device.Add(zone);
        return m_Device.m_pTwistZone = zone;
    }
    static void Cover(CRegionZone* zone)
    {
        zone->SetHiX(100000);
        zone->SetHiY(100000);
        zone->SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    }

    CScriptedDevice* m_pScripted;
    CManagedPointingDevice m_Device;
};

TEST_F(TwoFingerGestureTest, MotionAccumulatesOnlyOnConsecutiveMultiFingerPackets)
{
    struct Case
    {
        const char* what;
        int lastSequence, sequence, lastFingers, fingers;
        int expected;
    } cases[] = {
        {"consecutive two fingers", 4, 5, 2, 2, -254},
        {"too close to the reference", 1, 2, 2, 2, 0},
        {"a packet skipped", 3, 5, 2, 2, 0},
        {"one finger", 4, 5, 1, 1, 0},
        {"fewer fingers than before", 4, 5, 3, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Device.m_AccumulatedX[0] = 0;
        Store(m_Device.MotionReferencePacket(0), Packet(0, 500, 500, 1, 2, 1));
        IQelPacket* last = Packet(0, 500, 500, 2, c.lastFingers, c.lastSequence);
        IQelPacket* packet = Packet(0, 246, 500, 3, c.fingers, c.sequence);
        m_Device.UpdateFingerMotion(packet, last);
        EXPECT_EQ(m_Device.GetAccumulatedX(0), c.expected);
        last->Release();
        packet->Release();
    }
    int32_t sign = 0;
    m_Device.m_AccumulatedX[0] = -254;
    EXPECT_EQ(m_Device.GetAccumulatedXMils(0, &sign), 254u);
    EXPECT_EQ(sign, -1);
    // An unknown resolution counts as 1 unit per inch.
    Resolution(0);
    EXPECT_EQ(m_Device.GetAccumulatedXMils(0, &sign), 254000u);
}

TEST_F(TwoFingerGestureTest, MotionSlotAndPositionsFollowTheSensorAndThePacketFlags)
{
    // Raw positions (here 100 units further right) count when exactly one packet has flag 0x2.
    const auto step = [this](uint32_t lastFlags, uint32_t flags, int slotWord) {
        m_Device.m_AccumulatedX[0] = m_Device.m_AccumulatedX[1] = 0;
        Store(m_Device.MotionReferencePacket(0), Packet(0, 500, 500, 1, 2, 1));
        Store(m_Device.MotionReferencePacket(1), Packet(1, 500, 500, 1, 2, 1));
        IQelPacket* last = Packet(0, 500, 500, 2, 2, 4);
        IQelPacket* packet = Packet(0, 540, 500, 3, 2, 5);
        packet->SetProperty(QEL_PACKET_RAW_X, 640);
        last->SetProperty(QEL_PACKET_SUPPRESS_FLAGS, static_cast<int>(lastFlags));
        packet->SetProperty(QEL_PACKET_SUPPRESS_FLAGS, static_cast<int>(flags));
        packet->SetProperty(QEL_PACKET_WORD_23, slotWord);
        m_Device.UpdateFingerMotion(packet, last);
        last->Release();
        packet->Release();
        return std::make_pair(m_Device.GetAccumulatedX(0), m_Device.GetAccumulatedX(1));
    };
    EXPECT_EQ(std::make_pair(40, 0), step(0, 0, 1));
    EXPECT_EQ(std::make_pair(140, 0), step(0, 0x2, 1));
    EXPECT_EQ(std::make_pair(140, 0), step(0x2, 0, 1));
    EXPECT_EQ(std::make_pair(40, 0), step(0x2, 0x2, 1));
    // On an imaging sensor the packet names its slot.
    m_pScripted->SetProperty(CManagedPointingDevice::kCapabilitiesProperty, CManagedPointingDevice::kImagingSensorCapability);
    EXPECT_EQ(std::make_pair(0, 40), step(0, 0, 1));
}

TEST_F(TwoFingerGestureTest, CentroidPacksMeanYOverMeanX)
{
    Store(m_Device.LastPacket(1), Packet(1, 300, 500, 5));
    IQelPacket* packet = Packet(0, 100, 100, 6);
    EXPECT_EQ(m_Device.GetFingersCentroid(packet, false, false), (uint64_t{300} << 32) | 200);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, 2);
    EXPECT_EQ(m_Device.GetFingersCentroid(packet, false, false), 0u);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, 0);
    // From the touch-downs: only the fingers that touched down count, the packet not at all.
    Store(m_Device.TouchDownPacket(0), Packet(0, 1000, 2000, 1));
    Store(m_Device.TouchDownPacket(1), Packet(1, 3000, 4000, 2));
    EXPECT_EQ(m_Device.GetFingersCentroid(packet, true, false), (uint64_t{3000} << 32) | 2000);
    CQelPacket empty;
    m_Device.TouchDownPacket(1)->Copy(&empty);
    EXPECT_EQ(m_Device.GetFingersCentroid(packet, true, false), (uint64_t{2000} << 32) | 1000);
    m_Device.TouchDownPacket(0)->Copy(&empty);
    EXPECT_EQ(m_Device.GetFingersCentroid(packet, true, false), 0u);
    packet->Release();
}

TEST_F(TwoFingerGestureTest, DecisionWaitsForMotionAndFindsFingersTogether)
{
    EXPECT_EQ(Decide(5, 5, 5, 5), 4) << "both fingers inside the epsilon box";
    EXPECT_EQ(Decide(200, 0, 200, 0), 5) << "parallel beyond Q/2";
    EXPECT_EQ(Decide(100, 0, 100, 0), 4) << "parallel within Q/2";
    EXPECT_EQ(Decide(200, 0, 0, 200), 4) << "at right angles";
    m_Device.m_bCancelScrollAfter1FLeaves = 1;
    EXPECT_EQ(Decide(200, 0, 200, 0), 4);
}

TEST_F(TwoFingerGestureTest, UnknownResolutionStillDecides)
{
    // Resolutions of 0 count as 1: no infinite or undefined length reaches the decision.
    Resolution(0);
    EXPECT_EQ(Decide(200, 0, 200, 0), 5);
    EXPECT_EQ(Decide(200, 0, 0, 200), 4);
}

TEST_F(TwoFingerGestureTest, HorizontalAndVerticalMotionAgainstTheTogetherAngle)
{
    struct Case
    {
        int dx, dy, ox, oy;
        bool horizontal, vertical;
    } cases[] = {
        {200, 0, 200, 0, true, false},
        {0, 200, 0, 200, false, true},
        {200, 20, 200, -20, true, false},
        {200, 0, 0, 200, false, false},
        {5, 0, 5, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy << " " << c.ox << "," << c.oy);
        Store(m_Device.TouchDownPacket(0), Packet(0, 1000, 1000, 1));
        Store(m_Device.TouchDownPacket(1), Packet(1, 2000, 1000, 2));
        Store(m_Device.LastPacket(1), Packet(1, 2000 + c.ox, 1000 + c.oy, 10));
        IQelPacket* packet = Packet(0, 1000 + c.dx, 1000 + c.dy, 11);
        EXPECT_EQ(m_Device.IsTwoFingerHorizontalMotion(packet), c.horizontal);
        EXPECT_EQ(m_Device.IsTwoFingerVerticalMotion(packet), c.vertical);
        packet->Release();
    }
}

TEST_F(TwoFingerGestureTest, FingersSpreadingInAPinchZoneArePinching)
{
    // Both fingers move 40 units a packet apart along the line through them.
    std::vector<std::pair<SPoint, SPoint>> rows;
    for (int k = 0; k <= 4; ++k)
        rows.push_back({{1000 - 40 * k, 1000}, {2000 + 40 * k, 1000}});
    const std::vector<int32_t> undecided(8, 4);

    // Without a usable pinch zone the stroke stays undecided.
    EXPECT_EQ(undecided, Play(rows));
    CPinchZone* pinch = AddPinch();
    pinch->SetUserZoneFlags(0, 1);
    EXPECT_EQ(undecided, Play(rows));

    // With one, the separation grows past Q/2 on finger 1's third packet; that packet decides.
    pinch->SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    EXPECT_EQ((std::vector<int32_t>{4, 4, 4, 4, 4, 6}), Play(rows));
    EXPECT_EQ(6, m_Device.m_lTwoFingerDecision);
    IQelPacket* decided = m_Device.m_pTwoFingerDecisionPacket;
    EXPECT_EQ(1, CManagedPointingDevice::GetPacketValue(decided, QEL_PACKET_FINGER_INDEX));
    EXPECT_EQ(2120, CManagedPointingDevice::GetPacketValue(decided, QEL_PACKET_X));
    EXPECT_EQ(8, CManagedPointingDevice::GetPacketValue(decided, QEL_PACKET_SEQUENCE_NUMBER));

    // Once the other finger has left, two fingers never leave state 4 here.
    m_Device.m_bCancelScrollAfter1FLeaves = 1;
    EXPECT_EQ(undecided, Play(rows));
}

TEST_F(TwoFingerGestureTest, APinchMustStayOnItsStripWhileATwistIsPossible)
{
    // Finger 1 drifts away from the line through the touch-downs while the fingers spread.
    std::vector<std::pair<SPoint, SPoint>> rows;
    for (int k = 0; k <= 3; ++k)
        rows.push_back({{1000 - 40 * k, 1000}, {2000 + 40 * k, 1000 + 60 * k}});
    CPinchZone* pinch = AddPinch();
    AddTwist();
    struct
    {
        uint32_t width;
        bool pinches;
    } const cases[] = {{200, false}, {300, true}};
    for (const auto& c : cases)
    {
        pinch->SetPinchStripWidth(c.width);
        const std::vector<int32_t> states = Play(rows);
        EXPECT_EQ(c.pinches, std::count(states.begin(), states.end(), 6) > 0) << c.width;
        EXPECT_EQ(0, std::count(states.begin(), states.end(), 7)) << c.width;
    }
}

TEST_F(TwoFingerGestureTest, TurningFingersAreTwistingAndSetTheTwistAngles)
{
    // Finger 1 stored above its touch-down, finger 0 moving down and right: the line through the
    // fingers turns from 41 to 58 degrees while their distance changes little.
    const SPoint t0 = {1000, 1000}, t1 = {2000, 1500}, l0 = {1000, 1000}, l1 = {2000, 1900};
    CTwistZone* twist = AddTwist();
    EXPECT_EQ(7, DecideOnce(t0, t1, l0, l1, {1200, 600}));
    EXPECT_EQ(41, twist->GetReferenceAngle());
    EXPECT_EQ(41, twist->GetLastAngle());
    EXPECT_EQ(7, m_Device.m_lTwoFingerDecision);
    EXPECT_EQ(600, CManagedPointingDevice::GetPacketValue(m_Device.m_pTwoFingerDecisionPacket, QEL_PACKET_Y));

    struct
    {
        const char* what;
        SPoint p;
        int32_t reference;  // before; after when it is kept
        uint32_t actionType, injectionMask;
        int32_t expected, referenceAfter;
    } const cases[] = {
        {"a turn of 13 from the reference", {1200, 600}, 45, 2, 0, 4, 45},
        {"an angle of 89 is not trusted", {1990, 600}, 0, 2, 0, 4, 0},
        {"touch injection takes twists for an action of type 0", {1200, 600}, 0, 0, 0x8, 7, 41},
        {"an action of type 0 without the twist gesture", {1200, 600}, 0, 0, 0, 4, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        twist->SetActionType(c.actionType);
        m_Device.m_lTouchInjectionGestureMask = c.injectionMask;
        NewStroke();
        twist->SetReferenceAngle(c.reference);
        StoreStroke(t0, t1, l0, l1);
        EXPECT_EQ(c.expected, DecideAt(c.p));
        EXPECT_EQ(c.referenceAfter, twist->GetReferenceAngle());
    }
}

TEST_F(TwoFingerGestureTest, FingersInTheButtonAreaPinchByTheirTouchDownTimes)
{
    // Both fingers spread 120 units (each less than Q/2, more than Q/4) or 200 units apart along
    // their line; the touch-downs lie one tick apart.
    CPinchZone* pinch = AddPinch();
    const auto spread = [this](int by, uint32_t extended, uint32_t touchDownArea) {
        return DecideOnce({1000, 1000}, {2000, 1000}, {1000 - by, 1000}, {2000 + by, 1000}, {1000 - by, 1000},
                          extended, touchDownArea);
    };
    struct
    {
        const char* what;
        int32_t mask, threshold;
        int by;
        uint32_t extended, touchDownArea, relax;
        int32_t expected;
    } const cases[] = {
        {"simultaneous touch-downs skip the area test", 0x100, 10, 120, 0, 0, 0, 6},
        {"a threshold of 100000 is never simultaneous", 0x100, 100000, 120, 0, 0, 0, 4},
        {"a relaxed check asks both beyond Q/4 only", 0x100, 100000, 120, 0, 0, 1, 6},
        {"the packet's bit keeps a pinch within the threshold", 0x100, 100000, 120, 0x40000000, 0, 0, 6},
        {"the bit does not help beyond the threshold", 0x100, 0, 120, 0x40000000, 0, 0, 4},
        {"without 0x100 the area test always runs", 0x8, 10, 120, 0, 0, 0, 4},
        {"both fingers beyond Q/2 pinch anyway", 0x8, 10, 200, 0, 0, 0, 6},
        {"a finger that left the area skips the test", 0x80, 100000, 120, 0, 0x01000000, 0, 6},
        {"no finger left the area", 0x80, 100000, 120, 0, 0, 0, 4},
        {"a mask of other bits leaves the pinch impossible", 0x10, 10, 120, 0, 0, 0, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Device.m_lButtonZoneGestureMask = c.mask;
        m_Device.m_lKnapdeckSimultaneousTouchThreshold = c.threshold;
        pinch->SetRelaxDistanceCheck(c.relax);
        EXPECT_EQ(c.expected, spread(c.by, c.extended, c.touchDownArea));
    }
}

TEST_F(TwoFingerGestureTest, FingersInTheButtonAreaScrollAfterTheirRetries)
{
    // Finger 0 moves down and left, finger 1 right: apart, yet at 117 degrees not reversed.
    CPinchZone* pinch = AddPinch();
    pinch->SetRetriesLeft(3);
    m_Device.m_lButtonZoneGestureMask = 0x8;
    std::vector<int32_t> states;
    for (int i = 0; i < 3; ++i)
        states.push_back(DecideOnce({1000, 1000}, {2000, 1000}, {900, 800}, {2200, 1000}, {900, 800}));
    EXPECT_EQ((std::vector<int32_t>{4, 4, 5}), states);
    EXPECT_EQ(1u, pinch->GetRetriesLeft());
}

TEST_F(TwoFingerGestureTest, PinchSettingsOfTheDecision)
{
    AddPinch();
    struct
    {
        const char* what;
        int32_t accumulated, differentDirections;
        double travel;
        SPoint l0, l1;
        int32_t expected;
    } const cases[] = {
        {"finger 1 alone moves away", 0, 0, 0, {1000, 1000}, {2250, 1000}, 6},
        {"not when the fingers must move in different directions", 0, 1, 0, {1000, 1000}, {2250, 1000}, 4},
        {"both moving apart satisfy that", 0, 1, 0, {880, 1000}, {2120, 1000}, 6},
        {"a finger that travelled far is not pinching", 0, 0, 1.0, {880, 1000}, {2120, 1000}, 4},
        {"unless the accumulated motion counts", 1, 0, 1.0, {880, 1000}, {2120, 1000}, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Device.m_bUseAccumulatedDistance = c.accumulated;
        m_Device.m_lPinch2FInDifferentDir = c.differentDirections;
        NewStroke();
        StoreStroke({1000, 1000}, {2000, 1000}, c.l0, c.l1);
        m_Device.m_FingerTravel[1] = c.travel;
        m_Device.m_AccumulatedX[0] = c.l0.x - 1000;
        m_Device.m_AccumulatedX[1] = c.l1.x - 2000;
        m_Device.m_AccumulatedY[0] = m_Device.m_AccumulatedY[1] = 0;
        EXPECT_EQ(c.expected, DecideAt(c.l0));
    }
}

