// The Nublet stick's algorithms on packets handed in alone: the tables, the Orvane transfer
// function and press-to-select, the CQN acceleration and smoothing, and CQN tap and drag.
#include "QNAlgorithms.h"

#include "Packets.h"
#include "PointingDevice.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
SProcessedPacket Force(int32_t x, int32_t y, int32_t z = 0, uint32_t time = 1000)
{
    SProcessedPacket packet{};
    packet.X = x;
    packet.Y = y;
    packet.Z = z & 0xFF;
    packet.TimeStamp = time;
    return packet;
}
}  // namespace

TEST(QNTablesTest, ArcTanTransferFunctionAndCurveAnswerTheirRows)
{
    const std::pair<int, int> arcTan[] = {{10, 45}, {20, 63}, {-20, 63}, {127, 0}, {54, 80}, {55, 81}, {0, 0}, {27, 70}};
    for (const auto& row : arcTan)
        EXPECT_EQ(row.second, ArcTanValue(row.first)) << row.first;
    // Extreme slopes stay inside the table.
    EXPECT_GE(ArcTanValue(INT_MIN), 0);
    EXPECT_LE(ArcTanValue(INT_MAX), 90);

    struct Transfer
    {
        uint32_t a, plateau;
        int result;
    };
    const Transfer transfer[] = {{3, 0, 0}, {3, 4, 0}, {0, 2, 0}};
    for (const Transfer& t : transfer)
        EXPECT_EQ(0, COrvaneAlgorithms::OrvaneTransferFunction(t.a, t.plateau));
    const Transfer rows[] = {{20, 3, 626}, {30, 3, 1310}, {4, 0, 18},           {10, 0, 18},
                             {11, 0, 56},  {16, 0, 56},   {34, 0, 56 + 275 + 111}};
    for (const Transfer& t : rows)
        EXPECT_EQ(t.result, COrvaneAlgorithms::OrvaneTransferFunction(t.a, t.plateau)) << t.a;
    // A plateau index beyond the table reads its last row.
    EXPECT_EQ(56 + 11 * 158, COrvaneAlgorithms::OrvaneTransferFunction(30, 99));

    EXPECT_EQ(255, S16(300));
    EXPECT_EQ(0, S16(-5));
    const std::pair<int, int> curve[] = {{0, 0},    {6, 0},    {7, 1},    {9, 2},    {15, 8},   {20, 16},
                                         {21, 22},  {23, 32},  {35, 64},  {64, 107}, {83, 128}, {96, 140},
                                         {128, 167}, {160, 189}, {192, 210}, {224, 230}, {254, 247}, {255, 255}};
    for (const auto& row : curve)
        EXPECT_EQ(row.second, S16(row.first)) << row.first;
    for (int i = 1; i < 256; ++i)
        ASSERT_LE(S16(i - 1), S16(i)) << i;
}

// --- Orvane ---

class OrvaneTest : public ::testing::Test
{
protected:
    SProcessedPacket Ballistics(int32_t x, int32_t y, uint32_t sensitivity = 4, uint32_t plateau = 3)
    {
        SProcessedPacket packet = Force(x, y);
        m_Orvane.ApplyOrvaneBallistics(&packet, sensitivity, plateau, &m_Device);
        return packet;
    }
    // One press-to-select step with drag on unless told; the packet as it came out.
    SProcessedPacket Press(int32_t z, uint32_t time, int drag = 1, int32_t x = 0, int32_t y = 0, int palmNear = 0)
    {
        SProcessedPacket packet = Force(x, y, z, time);
        packet.DeltaX = 256;
        EXPECT_EQ(1, m_Orvane.HandleOrvane(&packet, 4, drag, 0, palmNear));
        return packet;
    }

    CPointingDevice m_Device;
    COrvaneAlgorithms m_Orvane;
};

TEST_F(OrvaneTest, AStickAtRestMovesNothingAndAPushMovesAlongTheForce)
{
    for (int i = 0; i < 2; ++i)
    {
        SProcessedPacket packet = Ballistics(8, -8);
        EXPECT_EQ(0, packet.DeltaX);
        EXPECT_EQ(0, packet.DeltaY);
    }
    EXPECT_EQ(0, m_Orvane.m_lPreviousMagnitude);

    // gx = 40, gy = 0, m = 40: d = 40 + 3 * 40, t = 56 + 11 * 114 + 111 * 127, f = t * 100 / 80.
    SProcessedPacket push = Ballistics(160, 0);
    const int64_t f = (56 + 11 * 114 + 111 * 127) * 100 / 80;
    EXPECT_EQ(40 * f / 160, push.DeltaX);
    EXPECT_EQ(0, push.DeltaY);
    // Held: d = m, so the motion is the force times the factor over the magnitude.
    push = Ballistics(160, 0);
    EXPECT_EQ(40 * ((56 + 11 * 114 + 111 * 7) * 100 / 80) / 40, push.DeltaX);
    // Let go sharply: d < 0 reverses the motion.
    push = Ballistics(40, 0);
    EXPECT_LT(push.DeltaX, 0);
}

TEST_F(OrvaneTest, SensitivityScalesByTheStickTableAndAZeroMiddleEntryLeavesTheForceAlone)
{
    // The default sensitivity 4 gives SI[4] / SI[4] = 1.
    const int32_t plain = Ballistics(160, 0).DeltaX;
    COrvaneAlgorithms fresh;
    m_Orvane = fresh;
    EXPECT_EQ(plain, Ballistics(160, 0, 4).DeltaX);
    m_Orvane = fresh;
    EXPECT_GT(Ballistics(160, 0, 0).DeltaX, plain);

    m_Device.m_ulPSTouchSensitivity[4] = 0;
    m_Orvane = fresh;
    EXPECT_EQ(plain, Ballistics(160, 0, 0).DeltaX);
    // Extreme forces and an index beyond the table stay inside it and do not trap.
    m_Orvane = fresh;
    Ballistics(INT_MIN, INT_MAX, 99, 99);
    Ballistics(INT_MAX, INT_MIN, 99, 99);
}

TEST_F(OrvaneTest, APressInAContinuousStreamWithDragAsksToUnrollTheLargestRecentTurn)
{
    // A quiet stick, then a sharp rise of Z: a click whose request is 7 + the age of the largest
    // of the last five turns.
    uint32_t time = 1000;
    for (int i = 0; i < 8; ++i)
        Press(0, time += 12);
    SProcessedPacket click = Press(40, time += 12);
    ASSERT_TRUE(click.FingerState & eFSLeftDecoded);
    uint32_t age = 0;
    int32_t largest = -1;
    for (uint32_t n = 0; n < 5; ++n)
    {
        const int32_t turn = m_Orvane.m_lTurnRing[(m_Orvane.m_ulRingPosition + 5 - n) % 5];
        if (turn > largest)
        {
            largest = turn;
            age = n;
        }
    }
    EXPECT_EQ(7 + age, GetUnrollRequest(&click));
    // The click's own packet is the first of the motion hold.
    EXPECT_EQ(2, m_Orvane.m_lPhase);
    EXPECT_EQ(0, click.DeltaX);
    // The click holds the motion for the next packets while the button stays down with drag.
    SProcessedPacket held = Press(40, time += 12);
    EXPECT_TRUE(held.FingerState & eFSLeftDecoded);
    EXPECT_EQ(0, held.DeltaX);
    EXPECT_EQ(0u, GetUnrollRequest(&held));

    // Let go: released, the button is up.
    SProcessedPacket release = Press(0, time += 12);
    EXPECT_FALSE(release.FingerState & eFSLeftDecoded);
    EXPECT_EQ(0, m_Orvane.m_bPressed);
}

TEST_F(OrvaneTest, APressAfterAPauseOrWithoutDragAsksForNoUnroll)
{
    Press(0, 1000);
    // 300 ms later the stream is not continuous.
    SProcessedPacket click = Press(40, 1300);
    EXPECT_TRUE(click.FingerState & eFSLeftDecoded);
    EXPECT_EQ(0u, GetUnrollRequest(&click));

    COrvaneAlgorithms fresh;
    m_Orvane = fresh;
    Press(0, 1000, 0);
    click = Press(40, 1012, 0);
    EXPECT_TRUE(click.FingerState & eFSLeftDecoded);
    EXPECT_EQ(0u, GetUnrollRequest(&click));
    EXPECT_EQ(255, m_Orvane.m_lCount);
    // Without drag the button does not stay down.
    SProcessedPacket next = Press(40, 1024, 0);
    EXPECT_FALSE(next.FingerState & eFSLeftDecoded);
}

TEST_F(OrvaneTest, APushSidewaysIsNoPress)
{
    Press(0, 1000);
    // The lateral force is large against the press: no click.
    SProcessedPacket sideways = Press(40, 1012, 1, 300, 0);
    EXPECT_FALSE(sideways.FingerState & eFSLeftDecoded);
    EXPECT_GT(m_Orvane.m_lLateralRatio, 15);
}

// --- CQN ballistics ---

TEST(QNBallisticsTest, TheFixedGainAndTheCurveAndTheSmoothing)
{
    CQNBallistics ballistics;
    SProcessedPacket packet = Force(10, -3);
    // v > 1: X times the gain at min(8 - s, 4).
    ballistics.Apply(&packet, 3, 4);
    EXPECT_EQ(10 * 30, packet.DeltaX);
    EXPECT_EQ(-3 * 30, packet.DeltaY);
    ballistics.Apply(&packet, 2, 8);
    EXPECT_EQ(10 * 16, packet.DeltaX);

    // v <= 1: a = S16(m / 4), b = 2 * a * gain(8 - s); motion (X * gain + b * X * gain / 256) / 16.
    packet = Force(400, 0);
    ballistics.Apply(&packet, 0, 4);
    const int64_t b = 2 * S16(100) * 30;
    EXPECT_EQ((400 * 30 + b * 400 * 30 / 256) / 16, packet.DeltaX);
    EXPECT_EQ(b, ballistics.m_lPreviousAcceleration);
    // A sharp drop of the acceleration gives no extra motion.
    packet = Force(40, 0);
    ballistics.Apply(&packet, 0, 4);
    EXPECT_EQ(40 * 30 / 16, packet.DeltaX);
    // Extreme forces do not trap.
    packet = Force(INT_MAX, INT_MIN);
    ballistics.Apply(&packet, 0, 0);
    ballistics.Apply(&packet, 5, 99);

    CQNBallistics smoothing;
    packet.DeltaX = 8;
    packet.DeltaY = -8;
    smoothing.WinXPAccelFix(&packet);
    EXPECT_EQ(6, packet.DeltaX);
    EXPECT_EQ(-6, packet.DeltaY);
    packet.DeltaX = 0;
    packet.DeltaY = 0;
    smoothing.WinXPAccelFix(&packet);
    EXPECT_EQ(2, packet.DeltaX);
    EXPECT_EQ(-2, packet.DeltaY);
}

// --- CQN tap and drag ---

class QNTapAndDragTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Tap.m_lCounterLimit = 14; }

    // One step at time constant 4 (minimum peak 8); whether it clicked.
    bool Step(int32_t z, int drag = 0, int palmNear = 0, int32_t deltaX = 0)
    {
        SProcessedPacket packet = Force(0, 0, z);
        packet.DeltaX = deltaX;
        EXPECT_EQ(0, m_Tap.Handle(&packet, 4, drag, palmNear));
        m_Last = packet;
        return (packet.FingerState & eFSLeftDecoded) != 0;
    }
    int Taps(const std::vector<int32_t>& zs, int drag = 0, int palmNear = 0)
    {
        int taps = 0;
        for (int32_t z : zs)
            taps += Step(z, drag, palmNear) ? 1 : 0;
        return taps;
    }

    CQNTapAndDrag m_Tap;
    SProcessedPacket m_Last{};
};

TEST_F(QNTapAndDragTest, ATapComesOncePerPressWithinTheLimitAfterTheMinimumPeakAndNeverWithAPalmNear)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> zs;
        int palmNear;
        int taps;
    };
    std::vector<int32_t> late{0, 0, 30};
    late.insert(late.end(), 16, 30);
    late.push_back(0);
    const Case cases[] = {
        {"a short pulse taps once", {0, 0, 30, 30, 0, 0, 0}, 0, 1},
        {"a pulse below the minimum peak does not tap", {0, 0, 6, 6, 0, 0}, 0, 0},
        {"a palm near forbids the tap", {0, 0, 30, 30, 0, 0, 0}, 1, 0},
        {"a press held past the limit does not tap", late, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Tap = CQNTapAndDrag();
        m_Tap.m_lCounterLimit = 14;
        EXPECT_EQ(c.taps, Taps(c.zs, 0, c.palmNear));
    }
}

TEST_F(QNTapAndDragTest, ZHeldHighWithDragOnDragsUntilItFallsBelowThreeQuartersOfTheAverage)
{
    Taps({0, 0});
    bool dragging = false;
    for (int i = 0; i < 20 && !dragging; ++i)
        dragging = Step(60, 1);
    ASSERT_TRUE(dragging);
    EXPECT_EQ(1, m_Tap.m_bDragging);
    // Motion goes on while dragging.
    Step(60, 1, 0, 512);
    EXPECT_EQ(512, m_Last.DeltaX);
    EXPECT_TRUE(m_Last.FingerState & eFSLeftDecoded);
    // Just above three quarters of the average the drag holds; below it it ends.
    const int32_t average = m_Tap.m_lAverageZ;
    EXPECT_TRUE(Step(3 * average / 4 + 2, 1));
    EXPECT_FALSE(Step(3 * m_Tap.m_lAverageZ / 4 - 3, 1));
    EXPECT_EQ(0, m_Tap.m_bDragging);
    // Without drag the same press never holds the button.
    m_Tap = CQNTapAndDrag();
    m_Tap.m_lCounterLimit = 14;
    Taps({0, 0});
    int held = 0;
    for (int i = 0; i < 20; ++i)
        held += Step(60, 0) ? 1 : 0;
    EXPECT_EQ(0, held);
}
