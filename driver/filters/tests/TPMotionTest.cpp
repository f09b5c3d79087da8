// The touchpad filter's motion: the start of a stroke, the touch-down hold-back, the jump tests,
// finger-count changes, fingers resting in button areas, suppressing a packet, smoothing and gain,
// the anti-jitter rule near the edges, pointer counts and the axis constraint, and a stroke from
// raw packets to the X server.
#include "TPPipelineFixture.h"

#include <random>

namespace
{
// 1 mm in X counts at the standard geometry's 85000 counts per metre.
const int32_t kCountsPerMm = 85;
}  // namespace

class TPMotionTest : public TPPipelineTest
{
protected:
    // A touchpad whose motion nothing holds back but what a case turns on.
    CPipelineFilter& MakeMotionPipeline(const std::function<void(CPipelineDevice&)>& words = nullptr, int shared = 0)
    {
        CPipelineFilter& filter = MakePipeline(words, shared);
        QuietMotionGuards(filter);
        filter.m_ulPointerMotionSpeed = 256;
        return filter;
    }

    // A touch at (x, y) that has settled: its start follows the finger for four packets.
    void Land(int32_t x, int32_t y, uint32_t status = 0)
    {
        for (int i = 0; i < 5; ++i)
            Send(AbsoluteRaw(x, y, 40, m_ulTime += 12, status));
    }
    SProcessedPacket Touch(int32_t x, int32_t y, uint32_t status = 0, uint8_t z = 40)
    {
        Send(AbsoluteRaw(x, y, z, m_ulTime += 12, status));
        return Last();
    }
    void Lift() { Send(AbsoluteRaw(0, 0, 0, m_ulTime += 12)); }
    static bool Suppressed(const SProcessedPacket& packet) { return (packet.ExtendedState & eESMotionSuppressed) != 0; }

    uint32_t m_ulTime = 1000;
};

TEST_F(TPMotionTest, AStrokeMovesOnlyPastItsInitialDistance)
{
    struct SCase
    {
        const char* name;
        bool inButtonArea;
        int32_t stillMicrons;  // the longest move that stays suppressed
        int32_t movingMicrons;
    } cases[] = {
        {"in the open", false, 1000, 2100},
        {"landed in a button area", true, 2100, 4100},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakeMotionPipeline();
        filter.m_ulInitialMotionDistanceThreshold = 2000;
        filter.m_ulInitialMotionDistanceInButtonZoneThreshold = 4000;
        // The left button area holds the lower left of the pad.
        filter.m_ulLeftButtonZoneL = 0xFFFFFFFF;
        filter.m_ulLeftButtonZoneR = 3500;
        filter.m_ulLeftButtonZoneT = 2500;
        filter.m_ulLeftButtonZoneB = 0xFFFFFFFF;
        const int32_t y = c.inButtonArea ? 2000 : 3500;
        Land(2000, y);
        EXPECT_EQ(c.inButtonArea ? 1u : 0u, filter.m_bLandedInButtonZone);
        int32_t x = 2000;
        const int32_t still = 2000 + c.stillMicrons * kCountsPerMm / 1000;
        while (x < still)
        {
            x = std::min(x + 10, still);
            const SProcessedPacket packet = Touch(x, y);
            EXPECT_TRUE(Suppressed(packet)) << x;
            EXPECT_EQ(0, packet.DeltaX) << x;
        }
        // Past the distance the pointer moves, and the touch is not held again.
        const int32_t moving = 2000 + (c.movingMicrons * kCountsPerMm + 999) / 1000;
        const SProcessedPacket start = Touch(moving, y);
        EXPECT_FALSE(Suppressed(start));
        int32_t moved = 0;
        for (int i = 1; i <= 20; ++i)
        {
            // Steadily on, with a small step back now and then.
            const SProcessedPacket packet = Touch(moving + 20 * i - (i % 5 == 0 ? 30 : 0), y);
            EXPECT_FALSE(Suppressed(packet)) << i;
            moved += packet.DeltaX;
        }
        EXPECT_GT(moved, 0);
        EXPECT_EQ(1u, filter.m_bMotionStarted);
    }
}

TEST_F(TPMotionTest, TheTouchDownWindowHoldsPacketsBackByTheJumpBits)
{
    struct SCase
    {
        const char* name;
        uint32_t jumps;
        uint32_t tapping;
        uint32_t status;
        std::vector<uint32_t> flags;  // the touch-down marks of SuppressFlags of the packets after touch-down
    } cases[] = {
        {"nothing holds", 0, 0, 0, {0, 0, 0, 0}},
        {"the second packet near the touch-down", 0x40, 0, 0, {0x202, 0, 0, 0}},
        {"tap-like and still", 0, 1, 0, {0x202, 0x202, 0x202, 0}},
        {"every packet of the window", 0x100, 0, 0, {0x202, 0x202, 0x202, 0}},
        {"several fingers", 0x200, 0, eRawTwoFingers, {0x402, 0x402, 0x402, 0x402, 0x402, 0}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakeMotionPipeline();
        filter.m_ulFingerDownPacketSuppressLimit = 3;
        filter.m_ulSuppressPossibleJumps = c.jumps;
        filter.m_bGestureTapping = c.tapping;
        filter.m_ulTappingSpeed = 1000;
        filter.m_ulTapAbsDelta = 1000;
        filter.m_ulMaxMotionAllowedForStationaryFinger = 100;
        Touch(3000, 3000, c.status);
        for (size_t i = 0; i < c.flags.size(); ++i)
        {
            const SProcessedPacket packet = Touch(3000, 3000, c.status);
            EXPECT_EQ(c.flags[i], packet.SuppressFlags & (eSFMotion | eSFTouchDown | eSFFingersLanding))
                << "packet " << i + 1;
            EXPECT_EQ(c.flags[i] != 0, Suppressed(packet)) << "packet " << i + 1;
        }
    }
    // A packet marked as never going to the OS is not held for its fingers.
    CPipelineFilter& filter = MakeMotionPipeline();
    filter.m_ulFingerDownPacketSuppressLimit = 3;
    filter.m_ulSuppressPossibleJumps = 0x200;
    filter.m_bGestureTapping = 0;
    Touch(3000, 3000, eRawTwoFingers);
    SProcessedPacket packet{};
    packet.FingerState = eFSProximity | eFSFingerDown;
    packet.SuppressFlags = eSFNeverToOS;
    filter.ShouldSuppressMotion(&packet, 2);
    EXPECT_EQ(eSFNeverToOS, packet.SuppressFlags);
}

TEST_F(TPMotionTest, JumpTestsFollowTheirBits)
{
    // Three earlier packets of finger 0 in the queue, then the packet in hand; X steps and times.
    struct SCase
    {
        const char* name;
        uint32_t jumps;
        bool clickPad;
        uint32_t fingers;
        int32_t x[4];
        uint32_t dt[3];
        uint8_t z[4];
        bool jump;
        uint32_t suppressFlags;
    } cases[] = {
        {"no bits: a spike passes", 0, false, 1, {1000, 1016, 1641, 1657}, {16, 16, 16}, {40, 40, 40, 40}, false, 0},
        {"a spike between steps of 20", 0x1, false, 1, {1000, 1016, 1641, 1657}, {16, 16, 16}, {40, 40, 40, 40}, true, 0},
        {"time clamped to 16 ms", 0x1, false, 1, {1000, 1016, 1641, 1657}, {16, 16, 100}, {40, 40, 40, 40}, true, 0},
        {"a spike with two fingers", 0x1, false, 2, {1000, 1016, 1641, 1657}, {16, 16, 16}, {40, 40, 40, 40}, false, 0},
        {"a steady stroke", 0x1, false, 1, {1000, 1300, 1600, 1900}, {16, 16, 16}, {40, 40, 40, 40}, false, 0},
        {"two fingers jump on a clickable pad", 0x4, true, 2, {1000, 1010, 1020, 1220}, {16, 16, 16}, {40, 40, 40, 40}, true, 0},
        {"back and forth", 0x20, false, 1, {1000, 1010, 1210, 1010}, {16, 16, 16}, {40, 40, 40, 40}, true, 0},
        {"one way is no back and forth", 0x20, false, 1, {1000, 1010, 1210, 1410}, {16, 16, 16}, {40, 40, 40, 40}, false, 0},
        {"a dropping Z", 0x80, true, 1, {1000, 1010, 1020, 1220}, {16, 16, 16}, {80, 80, 80, 40}, true, 0x100},
        {"a steady Z", 0x80, true, 1, {1000, 1010, 1020, 1220}, {16, 16, 16}, {80, 80, 80, 80}, false, 0},
        {"other rules' bits: a spike passes", 0x348, false, 1, {1000, 1016, 1641, 1657}, {16, 16, 16}, {40, 40, 40, 40}, false, 0},
        {"and so does a dropping Z", 0x348, true, 1, {1000, 1010, 1020, 1220}, {16, 16, 16}, {80, 80, 80, 40}, false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakeMotionPipeline([&](CPipelineDevice& device) {
            device.m_ulExtCapabilities4 = c.clickPad ? 0x100000 : 0;
        });
        uint32_t time = 1000;
        for (int i = 0; i < 3; ++i)
        {
            Send(AbsoluteRaw(3000, 3000, 40, time));
            SProcessedPacket* entry = m_pDevice->FindQPacket(Newest());
            entry->RawX = static_cast<uint32_t>(c.x[i]);
            entry->RawY = 3000;
            entry->RawZ = c.z[i];
            entry->TimeStamp = time;
            entry->FingerState = eFSProximity | eFSFingerDown;
            entry->ExtraFingerState = c.fingers;
            time += c.dt[i];
        }
        filter.m_ulSuppressPossibleJumps = c.jumps;
        filter.m_ulPossibleJumpSpeed = 10;
        filter.m_ulPossibleJumpDistance = 450;
        filter.m_ulMaxNonJumpDistance = 100;
        filter.m_ulPrevFingerCount = c.fingers;
        filter.m_ulJumpAvgX = 30;
        SProcessedPacket delayed{};
        delayed.DeltaX = 7;
        filter.SetDelayedPacket(&delayed, 0);
        SProcessedPacket packet{};
        packet.SequenceNumber = Newest() + 1;
        packet.TimeStamp = time;
        packet.RawX = static_cast<uint32_t>(c.x[3]);
        packet.RawY = 3000;
        packet.RawZ = c.z[3];
        packet.FingerState = eFSProximity | eFSFingerDown;
        packet.ExtraFingerState = c.fingers;
        EXPECT_EQ(c.jump ? 1 : 0, filter.ShouldSuppressMotionByMultiplePacketsCheck(&packet, c.fingers, 0));
        EXPECT_EQ(c.suppressFlags, packet.SuppressFlags);
        // A jump clears the delayed packet's motion.
        EXPECT_EQ(c.jump ? 0 : 7, filter.GetDelayedPacket(0, 0)->DeltaX);
        EXPECT_EQ(c.jump, Suppressed(*filter.GetDelayedPacket(0, 0)));
        // Only the Z-drop test keeps the motions it saw.
        if (!(c.jumps & 0x80))
        {
            EXPECT_EQ(30u, filter.m_ulJumpAvgX);
        }
    }
}

TEST_F(TPMotionTest, AJumpNextToARestingFingerIsCaughtEarlyInTheTouch)
{
    CPipelineFilter& filter = MakeMotionPipeline([](CPipelineDevice& device) { device.m_ulExtCapabilities4 = 0x100000; });
    const int32_t x[] = {1000, 1010, 1210};
    uint32_t time = 1000;
    for (int32_t value : x)
    {
        Send(AbsoluteRaw(3000, 3000, 40, time));
        SProcessedPacket* entry = m_pDevice->FindQPacket(Newest());
        entry->RawX = static_cast<uint32_t>(value);
        entry->FingerState = eFSProximity | eFSFingerDown;
        time += 16;
    }
    filter.m_ulSuppressPossibleJumps = 0x10;
    filter.m_ulMaxNonJumpDistance = 100;
    filter.m_ulPrevFingerCount = 2;
    // The packet before is another filter's, resting on a button area.
    SProcessedPacket* previous = m_pDevice->FindQPacket(Newest());
    previous->FilterIndex = 1;
    previous->ExtendedState = eESInLeftButtonArea;
    SProcessedPacket packet{};
    packet.SequenceNumber = Newest() + 1;
    packet.TimeStamp = time;
    packet.RawX = 1220;
    packet.FingerState = eFSProximity | eFSFingerDown;
    filter.m_ulDownPackets = 2;
    EXPECT_EQ(1, filter.ShouldSuppressMotionByMultiplePacketsCheck(&packet, 2, 0));
    filter.m_ulDownPackets = 6;
    EXPECT_EQ(0, filter.ShouldSuppressMotionByMultiplePacketsCheck(&packet, 2, 0));
}

TEST_F(TPMotionTest, FingerCountChangesAndDistantOrOutOfRangePacketsAreSuppressed)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    filter.m_ulFingerCountChangeSuppressPackets = 2;
    Land(3000, 3000);
    EXPECT_FALSE(Suppressed(Touch(3010, 3000)));
    // A second finger: suppressed, and the touch starts again here.
    const SProcessedPacket two = Touch(3020, 3000, eRawTwoFingers);
    EXPECT_TRUE(Suppressed(two));
    EXPECT_EQ(two.SequenceNumber, filter.m_ulTouchDownSeq);
    EXPECT_FALSE(Suppressed(Touch(3030, 3000, eRawTwoFingers)));
    // Back to one: the drop and the countdown after it.
    EXPECT_TRUE(Suppressed(Touch(3040, 3000)));
    EXPECT_TRUE(Suppressed(Touch(3050, 3000)));
    EXPECT_TRUE(Suppressed(Touch(3060, 3000)));
    EXPECT_FALSE(Suppressed(Touch(3070, 3000)));

    // With 0x8, a step too long between two packets of finger 0.
    filter.m_ulSuppressPossibleJumps = 0x8;
    filter.m_ulMaxInterpacketDistance = 50;
    EXPECT_FALSE(Suppressed(Touch(3090, 3000)));
    EXPECT_TRUE(Suppressed(Touch(3190, 3000)));

    // A clipping device takes a position outside its reported range for no motion.
    CPipelineFilter& clipping = MakeMotionPipeline([](CPipelineDevice& device) {
        device.m_ulClipCoordinates = 1;
        device.m_ulExtCapabilities1 = CTPFilter::kExtCaps1NoUpperXClip;
    });
    Land(5800, 3000);
    EXPECT_FALSE(Suppressed(Touch(5850, 3000)));
    EXPECT_TRUE(Suppressed(Touch(5900, 3000)));
    (void)clipping;
}

TEST_F(TPMotionTest, FingersRestingInButtonAreasHoldStill)
{
    struct SCase
    {
        const char* name;
        bool clickPad;
        uint32_t resting;
        uint32_t highZ;
        uint32_t cursorMode;
        int32_t x;
        uint32_t fingers;
        int32_t step;  // counts since the previous packet, 12 ms ago
        uint8_t z;
        int expected;
        int32_t sinceStart = -1;  // counts since the stroke's start; -1: the step
        uint32_t speed = 0;       // each axis' speed
    } cases[] = {
        {"a resting finger holds still in the left area", false, 1, 0, 0, 1500, 1, 0, 40, 1},
        {"and near its start while slow", false, 1, 0, 0, 1500, 1, 30, 40, 1},
        {"a resting finger outside the areas", false, 1, 0, 0, 3000, 1, 0, 40, 0},
        {"not resting", false, 0, 0, 0, 1500, 1, 0, 40, 0},
        {"high Z in the right area", false, 0, 1, 0, 4500, 1, 5, 120, 1},
        {"low Z in the right area", false, 0, 1, 0, 4500, 1, 5, 60, 0},
        {"high Z moving on", false, 0, 1, 0, 4500, 1, 200, 120, 0},
        {"cursor held in the areas for one finger", true, 0, 0, 0x1, 1500, 1, 200, 40, 1},
        {"not for two", true, 0, 0, 0x1, 1500, 2, 200, 40, 0},
        {"two with bit 0x4", true, 0, 0, 0x4, 4500, 2, 200, 40, 1},
        {"any mode holds one finger", true, 0, 0, 0x8, 1500, 1, 200, 40, 1},
        {"mode 2 holds a slow finger", true, 0, 0, 2, 1500, 1, 20, 40, 1},
        {"mode 2 lets a fast one go", true, 0, 0, 2, 1500, 1, 45, 40, 0},
        {"the cursor setting needs a clickable pad", false, 0, 0, 0x1, 1500, 1, 200, 40, 0},
        // The distance from the start and the one from the previous packet are told apart.
        {"a resting finger still now, far from its start", false, 1, 0, 0, 1500, 1, 0, 40, 1, 2000},
        {"a resting finger moving, near its start and slow", false, 1, 0, 0, 1500, 1, 150, 40, 1, 30},
        {"and near its start but fast", false, 1, 0, 0, 1500, 1, 150, 40, 0, 30, 30},
        {"a resting finger moving, far from its start", false, 1, 0, 0, 1500, 1, 150, 40, 0, 1000},
        {"high Z still now, far from its start", false, 0, 1, 0, 4500, 1, 5, 120, 1, 2000},
        {"high Z moving on near its start", false, 0, 1, 0, 4500, 1, 200, 120, 0, 5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakeMotionPipeline([&](CPipelineDevice& device) {
            device.m_ulExtCapabilities4 = c.clickPad ? 0x100000 : 0;
        });
        filter.m_ulKnapdeckButtonMode = 0;
        filter.m_ulLeftButtonZoneL = 0xFFFFFFFF;
        filter.m_ulLeftButtonZoneR = 2000;
        filter.m_ulLeftButtonZoneT = 2000;
        filter.m_ulLeftButtonZoneB = 0xFFFFFFFF;
        filter.m_ulRightButtonZoneL = 4000;
        filter.m_ulRightButtonZoneR = 0xFFFFFFFF;
        filter.m_ulRightButtonZoneT = 2000;
        filter.m_ulRightButtonZoneB = 0xFFFFFFFF;
        filter.m_ulMaxMotionAllowedForStationaryFinger = 100;
        filter.m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ = c.highZ;
        filter.m_ulHighZThresholdAllowedForHighZButtonZoneFinger = 100;
        filter.m_ulMaxMotionAllowedForHighZButtonZoneFinger = 1000;
        filter.m_ulSuppressCursorInButtonZone = c.cursorMode;
        filter.m_ulPrevFingerCount = c.fingers;
        filter.m_bMotionStarted = 1;
        filter.m_bRestingFingerInArea = c.resting;
        filter.m_XAxis.Position = static_cast<uint32_t>(c.x);
        filter.m_XAxis.PreviousPosition = static_cast<uint32_t>(c.x - c.step);
        filter.m_XAxis.StrokeStartPosition = static_cast<uint32_t>(c.x - (c.sinceStart < 0 ? c.step : c.sinceStart));
        filter.m_YAxis.Position = filter.m_YAxis.PreviousPosition = filter.m_YAxis.StrokeStartPosition = 1500;
        filter.m_XAxis.AuxiliaryWords[CTPFilter::kAxisSpeed] = c.speed;
        filter.m_YAxis.AuxiliaryWords[CTPFilter::kAxisSpeed] = c.speed;
        SProcessedPacket previous{};
        previous.RawX = static_cast<uint32_t>(c.x - c.step);
        previous.RawY = 1500;
        previous.TimeStamp = 1000;
        filter.m_LastProcessedPacket = previous;
        SProcessedPacket packet{};
        packet.RawX = static_cast<uint32_t>(c.x);
        packet.RawY = 1500;
        packet.RawZ = c.z;
        packet.TimeStamp = 1012;
        packet.FingerState = eFSProximity | eFSFingerDown;
        EXPECT_EQ(c.expected, filter.ShouldSuppressMotion(&packet, c.fingers));
    }
}

TEST_F(TPMotionTest, SuppressingAPacketRestartsTheSpeedAndHoldsThePosition)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    Land(3000, 3000);
    filter.m_XAxis.Position = 3200;
    filter.m_YAxis.Position = 3100;
    filter.m_XAxis.Motion = 500;
    filter.m_ulSpeedAvg = 90;
    filter.m_ucGainIndex = 25;
    SProcessedPacket packet{};
    filter.SuppressMotionOnCurrentPacket(&packet);
    EXPECT_EQ(eESMotionSuppressed, packet.ExtendedState);
    EXPECT_EQ(eSFMotion, packet.SuppressFlags);
    EXPECT_EQ(32u, filter.m_ulSpeedAvg);
    EXPECT_EQ(16u, filter.m_ucGainIndex);
    EXPECT_EQ(3200u, filter.GetXAxis().PreviousPosition);
    EXPECT_EQ(3200u, filter.GetXAxis().FilteredPosition);
    EXPECT_EQ(3100u, filter.GetYAxis().FilteredPosition);
    EXPECT_EQ(0, filter.GetXAxis().Motion);

    // Another finger's packet is not this filter's to hold.
    filter.m_ulSpeedAvg = 90;
    SProcessedPacket other{};
    other.FingerIndex = 1;
    filter.SuppressMotionOnCurrentPacket(&other);
    EXPECT_EQ(0u, other.ExtendedState);
    EXPECT_EQ(90u, filter.m_ulSpeedAvg);
}

TEST_F(TPMotionTest, SpeedAverageAndGainFollowTheStroke)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    Land(1500, 3000);
    // Faster, then slower: the gain index only rises while the average rises and only falls
    // while it falls, always within 10..29.
    const int32_t steps[] = {10, 20, 40, 80, 160, 160, 80, 40, 20, 10, 5, 5, 5, 5};
    int32_t x = 1500;
    uint32_t average = filter.m_ulSpeedAvg;
    uint32_t gain = filter.m_ucGainIndex;
    for (int32_t step : steps)
    {
        SCOPED_TRACE(step);
        x += step;
        Touch(x, 3000);
        // The low report rate: a quarter of the new speed.
        const uint32_t expectedAverage = (static_cast<uint32_t>(step) + 3 * average + 2) / 4;
        EXPECT_EQ(expectedAverage, filter.m_ulSpeedAvg);
        if (expectedAverage > average)
        {
            EXPECT_GE(filter.m_ucGainIndex, gain);
        }
        else if (expectedAverage < average)
        {
            EXPECT_LE(filter.m_ucGainIndex, gain);
        }
        if (gain != filter.m_ucGainIndex)
        {
            EXPECT_GE(filter.m_ucGainIndex, 10u);
            EXPECT_LE(filter.m_ucGainIndex, 29u);
        }
        average = filter.m_ulSpeedAvg;
        gain = filter.m_ucGainIndex;
    }
    // The accumulators never pass 255 counts.
    filter.m_XAxis.Motion = 0;
    Touch(x + 3000, 3000);
    EXPECT_LE(filter.GetXAxis().Motion, 4080);
    EXPECT_EQ(255, Last().DeltaX);
}

TEST_F(TPMotionTest, AHugeSpeedAverageTakesTheNextSpeedWithoutWrapping)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    Land(1500, 3000);
    // Three times the average does not fit 32 bits: the new average still lies between the two.
    filter.m_ulSpeedAvg = 0x80000000u;
    Touch(1505, 3000);
    EXPECT_EQ((5 + 3 * 0x80000000ull + 2) / 4, filter.m_ulSpeedAvg);
}

TEST_F(TPMotionTest, TheGainOverrideScalesEachAxis)
{
    struct SCase
    {
        uint32_t override;
        uint32_t scale;
        uint32_t numerator, denominator;  // of the gain index applied
    } cases[] = {
        {0, 4096, 1, 1},
        {1, 8192, 1, 1},
        {1, 4096, 1, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.override << " " << c.scale);
        CPipelineFilter& filter = MakeMotionPipeline();
        // No pointer speed: the accumulator keeps what the step added.
        filter.m_ulPointerMotionSpeed = 0;
        Land(2000, 3000);
        filter.m_bGainOverride = c.override;
        filter.m_ulXGainScale = c.scale;
        filter.m_XAxis.Motion = 0;
        Touch(2000 + 320, 3000);
        const uint32_t applied = filter.m_ucGainIndex * c.numerator / c.denominator;
        EXPECT_EQ(static_cast<int32_t>((applied * 320 + 8) / 16), filter.GetXAxis().Motion);
    }
}

TEST_F(TPMotionTest, NearTheEdgesSmallStepsHoldUntilTheyKeepOneDirection)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    // The hive's defaults, not the fixed ones of the configurable defaults.
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
    ASSERT_EQ(2u, filter.m_ulJitterSuppressPixels);
    ASSERT_EQ(200u, filter.m_ulJitterEdgeBound);
    auto step = [&](uint32_t x, uint32_t y, int32_t dx) {
        filter.m_XAxis.FilteredPosition = x;
        filter.m_YAxis.FilteredPosition = y;
        SProcessedPacket packet{};
        packet.FingerState = eFSFingerDown;
        packet.DeltaX = dx;
        filter.ApplyAntiJitterAlgorithm(&packet);
        return packet.DeltaX;
    };
    const CAxisInformation& xAxis = filter.GetXAxis();
    const CAxisInformation& yAxis = filter.GetYAxis();
    const uint32_t middleY = yAxis.Center;
    struct SCase
    {
        const char* name;
        uint32_t x, y;
    } edges[] = {
        {"the left edge", xAxis.UsableLow + 449, middleY},
        {"the right edge", xAxis.UsableHigh - 449, middleY},
        {"the bottom edge", xAxis.Center, yAxis.UsableLow + 449},
        {"the top edge", xAxis.Center, yAxis.UsableHigh - 499},
    };
    for (const SCase& edge : edges)
    {
        SCOPED_TRACE(edge.name);
        step(edge.x, edge.y, 0);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(0, step(edge.x, edge.y, i % 2 ? -1 : 1)) << i;
        step(edge.x, edge.y, 0);
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(i >= 5 ? 1 : 0, step(edge.x, edge.y, 1)) << i;
        // A longer step passes at once.
        step(edge.x, edge.y, 0);
        EXPECT_EQ(3, step(edge.x, edge.y, 3));
    }
    // Elsewhere the motion passes and the sums wait at 1000.
    EXPECT_EQ(1, step(xAxis.Center, middleY, 1));
    EXPECT_EQ(-1, step(xAxis.UsableLow + 451, middleY, -1));
    EXPECT_EQ(-1, step(xAxis.Center, yAxis.UsableHigh - 501, -1));
    // Coming from there, a step in the same direction near the edge passes.
    step(xAxis.Center, middleY, 1);
    EXPECT_EQ(1, step(xAxis.UsableLow + 449, middleY, 1));
}

TEST_F(TPMotionTest, PointerCountsFollowTheSpeedsKeysAndRotation)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    struct SCase
    {
        const char* name;
        uint32_t pointerSpeed;
        uint32_t cursorSpeed;
        uint32_t cursorAlways;
        uint32_t modKeySpeed;
        uint32_t keys;
        uint32_t rotation;
        int32_t motionX, motionY;
        int32_t deltaX, deltaY;
        int32_t keptX;
    } cases[] = {
        {"speed 128", 128, 256, 0, 0, 0, 0, 40, 0, 1, 0, 8},
        {"speed 256", 256, 512, 0, 0, 0, 0, 40, -40, 2, -2, 8},
        {"cursor speed always", 256, 512, 1, 0, 0, 0, 40, 0, 5, 0, 0},
        {"cursor speed by a held key", 256, 512, 0, 0x20000004, 0x4, 0, 40, 0, 5, 0, 0},
        {"not by another key", 256, 512, 0, 0x20000004, 0x1, 0, 40, 0, 2, 0, 8},
        {"not without the enable bit", 256, 512, 0, 0x4, 0x4, 0, 40, 0, 2, 0, 8},
        {"bit 0x40 needs no key", 256, 512, 0, 0x20000040, 0, 0, 40, 0, 5, 0, 0},
        // The remainder is taken before the clamp: what lies beyond 255 counts is lost.
        {"clamped", 256, 256, 0, 0, 0, 0, 16 * 300, 0, 255, 0, 0},
        {"rotation 180", 256, 256, 0, 0, 0, 180, 32, 48, -2, -3, 0},
        {"rotation 270", 256, 256, 0, 0, 0, 270, 32, 48, 3, -2, 0},
        {"rotation 90", 256, 256, 0, 0, 0, 90, 32, 48, -3, 2, 0},
        {"toward zero", 256, 256, 0, 0, 0, 0, -40, 0, -2, 0, -8},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        filter.m_ulPointerMotionSpeed = c.pointerSpeed;
        filter.m_ulCursorSpeed = c.cursorSpeed;
        filter.m_bCursorSpeedAlways = c.cursorAlways;
        filter.m_ulModKeyCursorSpeed = c.modKeySpeed;
        CTPFilter::s_bmkState = c.keys;
        filter.m_ulRotationAngle = c.rotation;
        filter.m_XAxis.Motion = c.motionX;
        filter.m_YAxis.Motion = c.motionY;
        SProcessedPacket packet{};
        filter.CalculatePointerMotion(&packet);
        EXPECT_EQ(c.deltaX, packet.DeltaX);
        EXPECT_EQ(c.deltaY, packet.DeltaY);
        EXPECT_EQ(c.keptX, filter.GetXAxis().Motion);
    }
}

TEST_F(TPMotionTest, TheAxisConstraintWaitsForAWinnerAndClearsAtLift)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    filter.m_bLockToFirstAxis = 1;
    // A diagonal of 100 in X and 170 in Y, in ten steps.
    for (int i = 0; i < 10; ++i)
    {
        filter.m_XAxis.Motion = 10;
        filter.m_YAxis.Motion = 17;
        filter.ProcessConstrainMotion();
        EXPECT_EQ(0, filter.GetXAxis().Motion);
        EXPECT_EQ(0, filter.GetYAxis().Motion);
        EXPECT_EQ(i < 9 ? 0u : 2u, filter.m_ulConstrainAxis) << i;
    }
    filter.m_XAxis.Motion = 50;
    filter.m_YAxis.Motion = 17;
    filter.ProcessConstrainMotion();
    EXPECT_EQ(0, filter.GetXAxis().Motion);
    EXPECT_EQ(17, filter.GetYAxis().Motion);
    // A held key of the constraint setting does the same.
    filter.m_bLockToFirstAxis = 0;
    filter.m_ulModKeyCursorConstrainXY = 0x40000001;
    CTPFilter::s_bmkState = 0x1;
    filter.m_XAxis.Motion = 50;
    filter.ProcessConstrainMotion();
    EXPECT_EQ(0, filter.GetXAxis().Motion);

    // The lift forgets the choice and the sums.
    Land(3000, 3000);
    Lift();
    EXPECT_EQ(0u, filter.m_ulConstrainAxis);
    EXPECT_EQ(0, filter.m_lConstrainSumX);
    EXPECT_EQ(0, filter.m_lConstrainSumY);

    // The dominant axis keeps the larger accumulator every packet; a tie keeps the last choice.
    CTPFilter::s_bmkState = 0;
    filter.m_bDominantAxisMotion = 1;
    const struct
    {
        int32_t x, y, keptX, keptY;
    } steps[] = {{30, -10, 30, 0}, {5, -20, 0, -20}, {7, 7, 0, 7}, {-9, 3, -9, 0}};
    for (const auto& s : steps)
    {
        filter.m_XAxis.Motion = s.x;
        filter.m_YAxis.Motion = s.y;
        filter.ProcessConstrainMotion();
        EXPECT_EQ(s.keptX, filter.GetXAxis().Motion);
        EXPECT_EQ(s.keptY, filter.GetYAxis().Motion);
    }
}

TEST_F(TPMotionTest, AStrokeFromRawPacketsReachesTheQueueAndTheXServer)
{
    CPipelineFilter& filter = MakeMotionPipeline(nullptr, 1);
    filter.m_ulInitialMotionDistanceThreshold = 1000;
    CFakeXBridge::ClearPosts();
    Land(1500, 3000);
    const uint32_t first = Newest();
    // 3 mm to the right at a steady pace.
    for (int32_t x = 1500; x <= 1755; x += 15)
        Touch(x, 3000);
    Lift();
    int32_t queued = 0;
    uint32_t moving = 0;
    for (uint32_t n = first + 1; n <= Newest(); ++n)
    {
        const SProcessedPacket* packet = m_pDevice->FindQPacket(n);
        EXPECT_GE(packet->DeltaX, 0);
        EXPECT_EQ(0, packet->DeltaY);
        queued += packet->DeltaX;
        moving += packet->DeltaX != 0 ? 1 : 0;
    }
    // The stroke from the last position held back (1575, just under 1 mm from the start) at a
    // gain of 10 to 29 sixteenths, in sixteenths of a pointer count, less the remainder kept.
    const int32_t stroke = 1755 - 1575;
    EXPECT_GE(queued, stroke * 10 / 256 - 1);
    EXPECT_LE(queued, stroke * 29 / 256 + 1);
    EXPECT_GE(filter.GetXAxis().Motion, 0);
    EXPECT_LT(filter.GetXAxis().Motion, 16);
    // The server gets the moving packets after the ballistics, to the right.
    int32_t posted = 0;
    uint32_t events = 0;
    for (const SFakeMotionEvent& event : CFakeXBridge::MotionEvents())
    {
        if (event.device != m_pDevice->XDevice())
            continue;
        EXPECT_GE(event.x, 0);
        posted += event.x;
        ++events;
    }
    EXPECT_GT(moving, 0u);
    EXPECT_GE(events, moving / 2);
    EXPECT_GT(posted, 0);
}

TEST_F(TPMotionTest, RandomStrokesNeverPostAStepBeyondTheLimit)
{
    std::mt19937 random(1217);
    auto any = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < 6; ++round)
    {
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulExtCapabilities4 = any(0, 1) ? 0x100000 : 0;
            device.m_ulClipCoordinates = any(0, 1);
            device.m_ulReportRateHigh = any(0, 1);
        });
        filter.m_ulSuppressPossibleJumps = any(0, 0x3FF);
        filter.m_ulPossibleJumpSpeed = any(0, 20);
        filter.m_ulPointerMotionSpeed = any(0, 512);
        filter.m_ulCursorSpeed = any(0, 512);
        filter.m_bCursorSpeedAlways = any(0, 1);
        filter.m_bDominantAxisMotion = any(0, 1);
        filter.m_ulRotationAngle = any(0, 3) * 90;
        filter.m_ulSuppressCursorInButtonZone = any(0, 7);
        uint32_t time = any(0, 0xFFFFFFFF);
        for (int i = 0; i < 3000; ++i)
        {
            // Equal, decreasing and increasing time stamps; lifts now and then.
            time += static_cast<uint32_t>(static_cast<int32_t>(any(0, 40)) - 10);
            const uint8_t z = any(0, 9) == 0 ? 0 : static_cast<uint8_t>(any(0, 255));
            Send(AbsoluteRaw(static_cast<int32_t>(any(0, 7000)), static_cast<int32_t>(any(0, 6000)), z, time,
                             any(0, 1) ? 0 : any(0, 0xFFF)));
            const SProcessedPacket packet = Last();
            ASSERT_LE(packet.DeltaX, 255);
            ASSERT_GE(packet.DeltaX, -255);
            ASSERT_LE(packet.DeltaY, 255);
            ASSERT_GE(packet.DeltaY, -255);
            ASSERT_LE(filter.GetXAxis().Motion, 4080 + 16 * 512);
        }
    }
    for (const SFakeMotionEvent& event : CFakeXBridge::MotionEvents())
    {
        ASSERT_LE(std::abs(event.x), 32767);
        ASSERT_LE(std::abs(event.y), 32767);
    }
}

TEST_F(TPMotionTest, ATouchStartsItsStateAtTouchDownAndTheLiftClearsIt)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    filter.m_ulFingerDownPacketSuppressLimit = 3;
    Land(2000, 3000);
    for (int32_t x = 2000; x < 2400; x += 40)
        Touch(x, 3000);
    EXPECT_NE(32u, filter.m_ulSpeedAvg);
    filter.m_ulConstrainAxis = 2;
    Lift();
    EXPECT_EQ(0u, filter.m_ulTouchDownSeq);
    EXPECT_EQ(0u, filter.m_ulDownPackets);
    EXPECT_EQ(0u, filter.m_ulConstrainAxis);
    EXPECT_EQ(0u, filter.m_ulFingerDownSuppressCount);
    EXPECT_EQ(0u, filter.m_bTapCandidate);

    // The next touch: its sequence number, the speed and gain restarted, the window armed and
    // both axes starting where the finger landed.
    filter.m_ucGainIndex = 25;
    filter.m_ulSpeedAvg = 70;
    const SProcessedPacket down = Touch(3000, 2500, eRawTwoFingers);
    EXPECT_EQ(down.SequenceNumber, filter.m_ulTouchDownSeq);
    EXPECT_EQ(32u, filter.m_ulSpeedAvg);
    EXPECT_EQ(16u, filter.m_ucGainIndex);
    EXPECT_EQ(3u, filter.m_ulFingerDownSuppressCount);
    EXPECT_EQ(1u, filter.m_bTapCandidate);
    EXPECT_EQ(2u, filter.m_ulMaxFingers);
    EXPECT_EQ(0u, filter.m_bMotionStarted);
    EXPECT_EQ(1u, filter.m_ulDownPackets);
    for (const CAxisInformation* axis : {&filter.GetXAxis(), &filter.GetYAxis()})
    {
        EXPECT_EQ(axis->Position, axis->StrokeStartPosition);
        EXPECT_EQ(axis->Position, axis->TouchDownPosition);
        EXPECT_EQ(0, axis->Motion);
        EXPECT_EQ(0, axis->MotionSum);
    }
    EXPECT_EQ(0, down.DeltaX);
}

TEST_F(TPMotionTest, WorkCodeOneEndsADrag)
{
    CPipelineFilter& filter = MakeMotionPipeline();
    filter.m_bDragActive = 1;
    filter.ScheduleThread(0, eThreadFlagsNone, 1);
    EXPECT_EQ(0u, filter.m_bDragActive);
}
