// Finger motion, the two-finger measurements and the two-finger decision on a device with scripted
// resolutions and history packets.
#include "ManagedPointingDevice.h"
#include "QelPacket.h"
#include "ScriptedDevice.h"
#include "StrokeScript.h"

#include <gtest/gtest.h>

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
    // Two fingers down at (1000, 1000) and (2000, 1000); each then moved by (dx, dy) and (ox, oy).
    int32_t Decide(int dx, int dy, int ox, int oy)
    {
        Store(m_Device.TouchDownPacket(0), Packet(0, 1000, 1000, 1));
        Store(m_Device.TouchDownPacket(1), Packet(1, 2000, 1000, 2));
        Store(m_Device.LastPacket(0), Packet(0, 1000 + dx, 1000 + dy, 9));
        Store(m_Device.LastPacket(1), Packet(1, 2000 + ox, 1000 + oy, 10));
        IQelPacket* packet = Packet(0, 1000 + dx, 1000 + dy, 11);
        const int32_t state = m_Device.DecideTwoFingerGesture(packet, m_Device.LastPacket(0), 4);
        packet->Release();
        return state;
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

TEST_F(TwoFingerGestureTest, CentroidPacksMeanYOverMeanX)
{
    Store(m_Device.LastPacket(1), Packet(1, 300, 500, 5));
    IQelPacket* packet = Packet(0, 100, 100, 6);
    EXPECT_EQ(m_Device.GetFingersCentroid(packet, false, false), (uint64_t{300} << 32) | 200);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, 2);
    EXPECT_EQ(m_Device.GetFingersCentroid(packet, false, false), 0u);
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
