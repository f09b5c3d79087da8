// Artifact suppression, recalibration and enabling by strokes on the touchpad filter: Z spikes,
// the pointer held while Z behaves like a lifting finger, the recalibration of a bounce-back pad
// whose touches never go away, and a disabled pad switched on by rubbing it.
#include "TPPipelineFixture.h"

#include <algorithm>
#include <random>

namespace
{
class CArtifactFilter : public CPipelineFilter
{
public:
    using CPipelineFilter::CPipelineFilter;
    using CTPFilter::m_bMiscalDetected;
    using CTPFilter::m_bMoistureSuppression;
    using CTPFilter::m_bRecalibration;
    using CTPFilter::m_bStrokeEnableGivenUp;
    using CTPFilter::m_ucArtifactState;
    using CTPFilter::m_ucHighZTouches;
    using CTPFilter::m_ulArtifactZFloor;
    using CTPFilter::m_ulDeviceEnableStrokeMotionDistanceThreshold;
    using CTPFilter::m_ulDeviceEnableStrokeSpeedThreshold;
    using CTPFilter::m_ulDeviceEnabledByStrokesFlag;
    using CTPFilter::m_ulRecalLimit;
};

bool Suppressed(const SProcessedPacket& packet) { return (packet.ExtendedState & eESMotionSuppressed) != 0; }
}  // namespace

class TPArtifactsTest : public TPPipelineTest
{
protected:
    CArtifactFilter& MakeArtifactPipeline(const std::function<void(CPipelineDevice&)>& words = nullptr)
    {
        CArtifactFilter& filter = MakeProbePipeline<CArtifactFilter>(words);
        filter.m_ulPointerMotionSpeed = 256;
        filter.m_ulTouchZoneTimeOut = 0;
        // The artifact checks start after the first 25 packets.
        for (int i = 0; i < 30; ++i)
            Lift();
        return filter;
    }

    SProcessedPacket Touch(int32_t x, int32_t y, uint8_t z = 40)
    {
        Send(AbsoluteRaw(x, y, z, m_ulTime += 12));
        return Last();
    }
    void Lift() { Send(AbsoluteRaw(0, 0, 0, m_ulTime += 12)); }
    size_t Work(uint32_t code) { return std::count(m_pDevice->m_Work.begin(), m_pDevice->m_Work.end(), code); }

    uint32_t m_ulTime = 1000;
};

TEST_F(TPArtifactsTest, TheNewestFourZChangesMakeTheSpike)
{
    struct SCase
    {
        const char* name;
        std::vector<int32_t> changes;  // oldest first
        uint8_t capacity;
        int spike;
    } cases[] = {
        {"rising", {0, 11, 3}, 25, 1},
        {"falling", {0, -21, 3}, 25, -1},
        {"the newest decides", {-30, 12}, 25, 1},
        {"within the bounds", {10, -20, 0, 0}, 25, 0},
        {"older than four", {-30, 0, 0, 0, 0}, 25, 0},
        {"a ring of two", {-30, 0, 0}, 2, 0},
        {"an empty ring", {}, 0, 0},
    };
    CArtifactFilter& filter = MakeArtifactPipeline();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        filter.m_ZChangeHistory.Clear(c.capacity);
        for (int32_t change : c.changes)
            filter.m_ZChangeHistory.AddSample(change);
        EXPECT_EQ(c.spike, filter.chLastZSpike());
    }
}

TEST_F(TPArtifactsTest, AFallingZHoldsThePointerUntilZSettlesAndRisesWithMotion)
{
    struct SCase
    {
        const char* name;
        bool risingSpike;  // return by a Z spike instead of a slow rise with motion
    } cases[] = {{"a slow rise with motion", false}, {"a rising spike", true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArtifactFilter& filter = MakeArtifactPipeline();
        filter.m_bMoistureSuppression = 1;
        int32_t x = 2000;
        for (int i = 0; i < 8; ++i)
            EXPECT_FALSE(Suppressed(Touch(x += 20, 3000, 60))) << i;
        // Z drops by 25 in one packet: the pointer holds still while the finger stays.
        for (int i = 0; i < 6; ++i)
        {
            const SProcessedPacket p = Touch(x, 3000, 35);
            EXPECT_TRUE(Suppressed(p)) << i;
            EXPECT_EQ(0, p.DeltaX) << i;
        }
        EXPECT_EQ(2u, filter.m_ucArtifactState);
        if (c.risingSpike)
        {
            // Normal at once; the pointer moves again once the new floor has been confirmed.
            Touch(x += 20, 3000, 60);
            EXPECT_EQ(0u, filter.m_ucArtifactState);
            bool released = false;
            for (int i = 0; i < 5 && !released; ++i)
                released = !Suppressed(Touch(x += 20, 3000, 60));
            EXPECT_TRUE(released);
            continue;
        }
        // Z rises without a spike; held while below 41 or while the finger hardly moves.
        for (uint8_t z = 38; z < 41; z += 1)
            EXPECT_TRUE(Suppressed(Touch(x += 40, 3000, z))) << int(z);
        EXPECT_TRUE(Suppressed(Touch(x, 3000, 44)));
        bool released = false;
        for (int i = 0; i < 10 && !released; ++i)
            released = !Suppressed(Touch(x += 40, 3000, 44));
        EXPECT_TRUE(released);
        EXPECT_EQ(0u, filter.m_ucArtifactState);
    }
}

TEST_F(TPArtifactsTest, HighZTouchesInARowAskOneRecalibrationAfterTheLift)
{
    struct SCase
    {
        const char* name;
        int32_t deviceBounceBack;  // as the device reports it
        uint32_t force;            // "ForceHasBounceBack"
        int lastTouchPackets;
        size_t duringTouch;  // recalibrations asked before the last touch's lift
        size_t total;
    } cases[] = {
        {"325 ms after the lift", 1, 2, 20, 0, 1},
        {"at the latest after 8 seconds", 1, 2, 700, 1, 1},
        {"a pad without bounce-back", 0, 2, 20, 0, 0},
        {"bounce-back forced off", 1, 0, 20, 0, 0},
        {"bounce-back forced on", 0, 1, 20, 0, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArtifactFilter& filter =
            MakeArtifactPipeline([&](CPipelineDevice& device) { device.m_bHasBounceBack = c.deviceBounceBack; });
        filter.m_ulForceHasBounceBack = c.force;
        filter.SetDerivedMembers();
        filter.m_bMoistureSuppression = 1;
        m_pDevice->m_Work.clear();
        for (int touch = 1; touch <= 5; ++touch)
        {
            const int packets = touch == 5 ? c.lastTouchPackets : 10;
            for (int i = 0; i < packets; ++i)
                Touch(2000 + 300 * touch + (i % 2) * 200, 3000, 120);
            EXPECT_EQ(touch == 5 ? c.duringTouch : 0u, Work(eWorkRecalibrate));
            // 325 ms at 80 packets per second are 26 packets.
            for (int i = 0; i < 27; ++i)
            {
                if (touch == 5 && i == 26 && !c.duringTouch)
                {
                    EXPECT_EQ(0u, Work(eWorkRecalibrate));
                }
                Lift();
            }
        }
        for (int i = 0; i < 100; ++i)
            Lift();
        EXPECT_EQ(c.total, Work(eWorkRecalibrate));
        EXPECT_EQ(0u, filter.m_bMiscalDetected);
    }
}

TEST_F(TPArtifactsTest, ALightWideTouchOfThreeSecondsAsksForRecalibrationAtTheRateItCountsIn)
{
    // At the high rate of 80 packets per second one finger counts 240 packets for three seconds;
    // two fingers share those packets and count at the low rate of 40.
    struct SCase
    {
        const char* name;
        uint32_t status;
        int packets;
        size_t recalibrations;
    } cases[] = {
        {"one finger, three seconds", 0, 240, 0},
        {"one finger, a packet more", 0, 241, 1},
        {"two fingers, three seconds", eRawTwoFingers, 120, 0},
        {"two fingers, a packet more", eRawTwoFingers, 121, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArtifactFilter& filter = MakeArtifactPipeline([](CPipelineDevice& device) {
            device.m_ulCapabilities |= 0x20;
            device.m_ulReportRateHigh = 1;
            device.m_ulHighReportRate = 80;
            device.m_ulLowReportRate = 40;
        });
        filter.m_bRecalibration = 1;
        m_pDevice->m_Work.clear();
        // The finger comes to rest as narrow as its pressure, then stays light for its width: W 8
        // with Z 40.
        for (int i = 0; i < 20; ++i)
            Send(AbsoluteRaw(3000, 3000, 40, m_ulTime += 12, c.status, 4));
        for (int i = 0; i < c.packets; ++i)
            Send(AbsoluteRaw(3000, 3000, 40, m_ulTime += 12, c.status, 8));
        EXPECT_EQ(c.recalibrations, Work(eWorkRecalibrate));
    }
}

TEST_F(TPArtifactsTest, FastLeftRightStrokesSwitchADisabledPadOn)
{
    struct SCase
    {
        const char* name;
        uint32_t disable;
        uint32_t flag;
        int32_t xSpan, ySpan;
        uint32_t msPerPacket;
        size_t enabled;
        int32_t turnWiggle = 0;  // the finger goes up and back by this much where each stroke turns
        int pseudoSuspended = 0;
    } cases[] = {
        {"five fast strokes", 0x1, 1, 1500, 0, 12, 1},
        {"without the setting", 0x1, 0, 1500, 0, 12, 0},
        {"an enabled pad", 0x0, 1, 1500, 0, 12, 0},
        // Only a pad switched off by its setting or a touch zone is one the strokes switch on.
        {"a pad off by its hot key", 0x2, 1, 1500, 0, 12, 0},
        {"a pseudo-suspended pad", 0x1, 1, 1500, 0, 12, 0, 0, 1},
        {"a mostly vertical rub", 0x1, 1, 600, 1200, 12, 0},
        // The Y spread is taken where the strokes reach further, not where the finger only turns.
        {"a vertical wiggle where the strokes turn", 0x1, 1, 1500, 0, 12, 1, 1200},
        {"slow strokes", 0x1, 1, 1500, 0, 200, 0},
        // Packets in the same millisecond give no speed; the distance alone counts then.
        {"packets without time between them", 0x1, 1, 1500, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArtifactFilter& filter = MakeArtifactPipeline();
        m_pDevice->SetDisableState(c.disable);
        m_pDevice->SetPseudoSuspend(c.pseudoSuspended);
        filter.m_ulDeviceEnabledByStrokesFlag = c.flag;
        m_pDevice->m_Work.clear();
        // Left and right across the pad: five strokes of xSpan in five packets each.
        const int32_t y = 2500;
        int32_t x = 3500;
        for (int i = 0; i < 5; ++i)
            Send(AbsoluteRaw(x, y, 40, m_ulTime));
        for (int stroke = 0; stroke < 6; ++stroke)
        {
            const int direction = stroke % 2 == 0 ? -1 : 1;
            for (int i = 1; i <= 5; ++i)
            {
                const int32_t px = x + direction * c.xSpan * i / 5;
                const int32_t py = y + (stroke % 2 == 0 ? c.ySpan * i / 5 : c.ySpan - c.ySpan * i / 5);
                Send(AbsoluteRaw(px, py, 40, m_ulTime += c.msPerPacket));
            }
            x += direction * c.xSpan;
            if (c.turnWiggle)
            {
                Send(AbsoluteRaw(x, y + c.turnWiggle, 40, m_ulTime += c.msPerPacket));
                Send(AbsoluteRaw(x, y, 40, m_ulTime += c.msPerPacket));
            }
        }
        Lift();
        EXPECT_EQ(c.enabled, Work(eWorkTouchZoneEnable));
        EXPECT_EQ(0u, Work(eWorkTouchZoneDisable));
    }
}

TEST_F(TPArtifactsTest, ASuppressedPacketGivesTheStrokesUpUntilTheLift)
{
    CArtifactFilter& filter = MakeArtifactPipeline();
    m_pDevice->SetDisableState(0x1);
    filter.m_ulDeviceEnabledByStrokesFlag = 1;
    m_pDevice->m_Work.clear();
    auto rub = [&](bool suppressOnce) {
        int32_t x = 3500;
        for (int i = 0; i < 5; ++i)
            Touch(x, 2500);
        for (int stroke = 0; stroke < 6; ++stroke)
        {
            const int direction = stroke % 2 == 0 ? -1 : 1;
            for (int i = 1; i <= 5; ++i)
            {
                Touch(x + direction * 300 * i, 2500);
                if (suppressOnce && stroke == 0 && i == 1)
                {
                    SProcessedPacket held = Last();
                    held.ExtendedState |= eESMotionSuppressed;
                    filter.EnableDevicebyStrokes(&held);
                }
            }
            x += direction * 1500;
        }
        Lift();
    };
    rub(true);
    EXPECT_EQ(0u, Work(eWorkTouchZoneEnable));
    EXPECT_EQ(0u, filter.m_bStrokeEnableGivenUp);
    rub(false);
    EXPECT_EQ(1u, Work(eWorkTouchZoneEnable));
}

TEST_F(TPArtifactsTest, RandomZPositionsAndTimesNeverCrashAndEverySuppressionEnds)
{
    std::mt19937 random(4124);
    auto any = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < 6; ++round)
    {
        CArtifactFilter& filter = MakeArtifactPipeline([&](CPipelineDevice& d) {
            d.m_ulLowReportRate = any(0, 3) ? 80 : any(0, 200);
            d.m_ulReportRateHigh = any(0, 1);
        });
        filter.m_bMoistureSuppression = 1;
        m_pDevice->m_bHasBounceBack = any(0, 1);
        filter.m_ulDeviceEnabledByStrokesFlag = 1;
        filter.m_ulDeviceEnableStrokeSpeedThreshold = any(0, 40);
        filter.m_ulDeviceEnableStrokeMotionDistanceThreshold = any(0, 4000);
        m_pDevice->SetDisableState(any(0, 1) ? 0x1 : 0);
        uint32_t time = any(0, 0xFFFFFFFF);
        for (int i = 0; i < 3000; ++i)
        {
            time += static_cast<uint32_t>(static_cast<int32_t>(any(0, 30)) - 10);
            const uint8_t z = any(0, 7) == 0 ? 0 : static_cast<uint8_t>(any(0, 255));
            Send(AbsoluteRaw(static_cast<int32_t>(any(0, 7000)), static_cast<int32_t>(any(0, 6000)), z, time));
            ASSERT_LE(filter.m_ucArtifactState, 2u);
            ASSERT_LE(filter.m_ulArtifactZFloor, 255u);
        }
        // A touch held still ends a suppression, and a new touch starts normal.
        m_pDevice->SetDisableState(0);
        for (int i = 0; i < 3; ++i)
            Lift();
        bool moving = false;
        for (int i = 0; i < 300 && !moving; ++i)
            moving = !Suppressed(Touch(1500 + (i < 20 ? 0 : 40 * (i % 100)), 3000, 80));
        EXPECT_TRUE(moving) << int(filter.m_ucArtifactState);
    }
}
