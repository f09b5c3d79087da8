// Taps on the touchpad filter: the time base, the tap delay and click window of a one-finger tap,
// what keeps a touch from being a tap, a second touch during the delay, and the lift hold-off.
#include "TPPipelineFixture.h"

#include "PalmDetect.h"

#include <random>

namespace
{
// A palm detector whose answers the test sets.
class CScriptedPalmDetect : public CPalmDetect
{
public:
    int IsTapViolation() override { return m_bTap; }
    int IsHighWDelayViolation(int kind) override
    {
        m_iHighWKind = kind;
        return m_bHighW;
    }
    int IsEdgeTapViolation() override { return m_bEdge; }
    int IsNearAKeypressViolation(uint32_t time, int kind) override
    {
        m_NearKeyQueries.push_back({time, kind});
        return m_bNearKey;
    }

    std::vector<std::pair<uint32_t, int>> m_NearKeyQueries;
    int m_bNearKey = 0;
    int m_bTap = 0;
    int m_bHighW = 0;
    int m_bEdge = 0;
    int m_iHighWKind = -1;
};
}  // namespace

class TPTapTest : public TPPipelineTest
{
public:
    void SetUp() override
    {
        TPPipelineTest::SetUp();
        CPalmDetect::s_bAllowTapAfterTyping = 0;
    }

    // A touchpad at 80 packets per second whose motion guards are off; its palm detector scripted.
    CPipelineFilter& MakeTapPipeline(const std::function<void(CPipelineDevice&)>& words = nullptr)
    {
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulLowReportRate = 80;
            device.m_ulReportRateHigh = 0;
            if (words)
                words(device);
        });
        QuietMotionGuards(filter);
        m_pPalm = new CScriptedPalmDetect;
        m_pPalm->Init(m_pDriver, &filter);
        delete filter.m_pPalmDetect;
        filter.m_pPalmDetect = m_pPalm;
        return filter;
    }

    SProcessedPacket Touch(int32_t x, int32_t y, uint32_t status = 0, uint8_t z = 40)
    {
        Send(AbsoluteRaw(x, y, z, m_ulTime += 12, status));
        return Last();
    }
    SProcessedPacket Lift(uint8_t z = 0)
    {
        Send(AbsoluteRaw(0, 0, z, m_ulTime += 12));
        return Last();
    }
    // A still touch of the given packets at (x, y), then the lift packet.
    SProcessedPacket Tap(int32_t x, int32_t y, uint32_t packets = 8, uint32_t status = 0)
    {
        for (uint32_t i = 0; i < packets; ++i)
            Touch(x, y, status);
        return Lift();
    }
    // The packets that follow, as seen by the tests: for each whether it carries the click.
    std::vector<uint32_t> FollowingFingerStates(uint32_t count)
    {
        std::vector<uint32_t> states;
        for (uint32_t i = 0; i < count; ++i)
            states.push_back(Lift().FingerState);
        return states;
    }

    CScriptedPalmDetect* m_pPalm = nullptr;
    uint32_t m_ulTime = 1000;
};

TEST_F(TPTapTest, TheTimeBaseFollowsTheRateInUseAndSharedFingers)
{
    struct SCase
    {
        uint32_t low, high, runsHigh, fullRate, ms, packets;
    };
    const SCase cases[] = {
        {80, 160, 0, 1, 50, 4},   {80, 160, 0, 1, 125, 10}, {80, 160, 1, 1, 125, 20},
        {80, 160, 1, 0, 125, 10}, {40, 80, 0, 1, 250, 10},  {40, 80, 0, 1, 199, 7},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulLowReportRate = c.low;
            device.m_ulHighReportRate = c.high;
            device.m_ulReportRateHigh = c.runsHigh;
        });
        filter.m_bFullRate = c.fullRate;
        EXPECT_EQ(c.packets, filter.MsToPackets(c.ms)) << c.low << " " << c.runsHigh << " " << c.ms;
    }

    // Two fingers on a pad that reports several share its rate, unless it sends packet groups.
    struct SLength
    {
        uint32_t caps, groupMode, fingers, length;
    };
    const SLength lengths[] = {{0x20, 0, 2, 12}, {0x20, 0, 1, 6}, {0x20, 1, 2, 6}, {0, 0, 3, 6}};
    for (const SLength& l : lengths)
    {
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulCapabilities = l.caps;
            device.SetPacketGroupMode(l.groupMode);
        });
        filter.m_ulLastTouchPackets = 6;
        filter.m_ulMaxFingers = l.fingers;
        EXPECT_EQ(l.length, filter.LastTouchLength()) << l.caps << " " << l.groupMode << " " << l.fingers;
    }
}

TEST_F(TPTapTest, AOneFingerTapWaitsItsDelayThenClicksForItsWindow)
{
    struct SCase
    {
        uint32_t touchPackets, delay;
    };
    // 100 ms waits 50 ms; 125 ms or more waits 200 ms. The click lasts 125 ms.
    const SCase cases[] = {{8, 4}, {9, 4}, {10, 16}, {20, 16}};
    for (const SCase& c : cases)
    {
        MakeTapPipeline();
        CFakeXBridge::ClearPosts();
        // 1 mm to the right over the touch.
        for (uint32_t i = 0; i < c.touchPackets; ++i)
            Touch(3000 + static_cast<int32_t>(i * 85 / c.touchPackets), 3000);
        const SProcessedPacket lift = Lift();
        EXPECT_TRUE(lift.ExtendedState & eESTapDecoded) << c.touchPackets;
        EXPECT_FALSE(lift.FingerState & eFSTapClick);
        const std::vector<uint32_t> states = FollowingFingerStates(c.delay - 1 + 10 + 5);
        for (uint32_t i = 0; i < states.size(); ++i)
        {
            const bool click = i >= c.delay - 1 && i < c.delay - 1 + 10;
            EXPECT_EQ(click, (states[i] & eFSTapClick) != 0) << c.touchPackets << " packet " << i;
            EXPECT_EQ(click, (states[i] & eFSLeftDecoded) != 0) << c.touchPackets << " packet " << i;
        }
        // One press and one release of the left button reach the server.
        std::vector<int> presses;
        for (const SFakeButtonEvent& event : CFakeXBridge::ButtonEvents())
            if (event.device == m_pDevice->XDevice())
                presses.push_back(event.button * (event.pressed ? 1 : -1));
        EXPECT_EQ((std::vector<int>{1, -1}), presses) << c.touchPackets;
    }
}

TEST_F(TPTapTest, TouchesThatAreNoTaps)
{
    struct SCase
    {
        const char* name;
        std::function<void(CPipelineFilter&)> setUp;
        // The touch: the lift packet that ends it.
        std::function<SProcessedPacket(TPTapTest&)> touch;
        bool tap;
    };
    auto still = [](uint32_t packets) {
        return [packets](TPTapTest& t) { return t.Tap(3000, 3000, packets); };
    };
    // Settles at 3000, then moves by dx over three packets and holds there.
    auto moveBy = [](int32_t dx) {
        return [dx](TPTapTest& t) {
            for (int i = 0; i < 5; ++i)
                t.Touch(3000, 3000);
            for (int i = 1; i <= 3; ++i)
                t.Touch(3000 + dx * i / 3, 3000);
            for (int i = 0; i < 4; ++i)
                t.Touch(3000 + dx, 3000);
            return t.Lift();
        };
    };
    // Still, then a last fast step just before the lift.
    auto flick = [](int32_t step) {
        return [step](TPTapTest& t) {
            for (int i = 0; i < 5; ++i)
                t.Touch(3000, 3000);
            for (int i = 1; i <= 3; ++i)
                t.Touch(3000 + step * i, 3000);
            return t.Lift();
        };
    };
    auto fastLimit = [](CPipelineFilter& f) { f.m_ulTappingMotionMickeysLimit = 1000; };
    auto clickPadButtonArea = [](uint32_t mode) {
        return [mode](CPipelineFilter& f) {
            f.m_ulLeftButtonZoneL = 0xFFFFFFFF;
            f.m_ulLeftButtonZoneR = 3500;
            f.m_ulLeftButtonZoneT = 1500;
            f.m_ulLeftButtonZoneB = 0xFFFFFFFF;
            f.m_ulKnapdeckButtonMode = mode;
        };
    };
    const SCase cases[] = {
        {"20 packets, at the tap time", nullptr, still(20), true},
        {"21 packets, past the tap time", nullptr, still(21), false},
        {"moved 2.3 mm", fastLimit, moveBy(200), true},
        {"moved 4.7 mm", fastLimit, moveBy(400), false},
        {"slow at the lift", nullptr, flick(4), true},
        {"fast at the lift", nullptr, flick(30), false},
        {"tapping off", [](CPipelineFilter& f) { f.m_bGestureTapping = 0; }, still(8), false},
        {"no-position mark at touch-down", nullptr, [](TPTapTest& t) { return t.Tap(8176, 3000); }, false},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeTapPipeline();
        if (c.setUp)
            c.setUp(filter);
        const SProcessedPacket lift = c.touch(*this);
        EXPECT_EQ(c.tap, (lift.ExtendedState & eESTapDecoded) != 0) << c.name;
        bool clicked = false;
        for (uint32_t state : FollowingFingerStates(30))
            clicked = clicked || (state & eFSTapClick);
        EXPECT_EQ(c.tap && filter.m_bGestureTapping, clicked) << c.name;
    }

    // Moving too far allows taps after typing again.
    CPipelineFilter& filter = MakeTapPipeline();
    fastLimit(filter);
    moveBy(400)(*this);
    EXPECT_EQ(1, CPalmDetect::s_bAllowTapAfterTyping);

    // A touch-down in a button area of a clickable pad with mode 0x40 taps not; without the mode
    // it taps, marked as begun and ended inside the area.
    for (uint32_t mode : {0x1u, 0x41u})
    {
        CPipelineFilter& pad = MakeTapPipeline([](CPipelineDevice& device) { device.m_ulExtCapabilities4 = 0x100000; });
        clickPadButtonArea(mode)(pad);
        const SProcessedPacket lift = Tap(2000, 1200);
        EXPECT_EQ(mode == 0x1, (lift.ExtendedState & eESTapDecoded) != 0) << mode;
        EXPECT_TRUE(lift.ExtendedState & eESStayedInButtonArea) << mode;
    }
}

TEST_F(TPTapTest, ThePalmDetectorVetoesTaps)
{
    struct SCase
    {
        int tap, highW, edge, fingerFilter;
        bool decoded, edgeViolated;
    };
    const SCase cases[] = {
        {0, 0, 0, 0, true, false}, {1, 0, 0, 0, false, false}, {0, 1, 0, 0, false, false},
        {0, 0, 1, 0, false, false}, {0, 0, 1, 1, true, true},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeTapPipeline();
        m_pPalm->m_bTap = c.tap;
        m_pPalm->m_bHighW = c.highW;
        m_pPalm->m_bEdge = c.edge;
        filter.m_bFingerFilter = c.fingerFilter;
        const SProcessedPacket lift = Tap(3000, 3000);
        EXPECT_EQ(c.decoded, (lift.ExtendedState & eESTapDecoded) != 0) << c.tap << c.highW << c.edge << c.fingerFilter;
        EXPECT_EQ(c.edgeViolated, filter.m_bEdgeTapViolated != 0) << c.tap << c.highW << c.edge << c.fingerFilter;
        if (!c.tap)
        {
            EXPECT_EQ(1, m_pPalm->m_iHighWKind);
        }
    }
}

TEST_F(TPTapTest, ASecondTouchDuringTheDelayClicksAtOnceForOnePacket)
{
    MakeTapPipeline();
    ASSERT_TRUE(Tap(3000, 3000).ExtendedState & eESTapDecoded);
    Lift();
    const SProcessedPacket first = Touch(4000, 3000);
    EXPECT_TRUE(first.FingerState & eFSTapClick);
    EXPECT_TRUE(first.FingerState & eFSLeftDecoded);
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE(Touch(4000, 3000).FingerState & eFSTapClick) << i;
}

TEST_F(TPTapTest, TheHoldOffJudgesTheTapOnALaterLiftPacket)
{
    struct SCase
    {
        const char* name;
        std::vector<uint8_t> liftZ;
        // Index of the lift packet that decodes the tap, -1 for none.
        int decodedAt;
    };
    // Hold-off 3, threshold 20.
    const SCase cases[] = {
        {"low Z throughout", {0, 0, 0, 0, 0}, 3},
        {"light finger below the threshold", {10, 10, 12, 15, 0}, 3},
        {"Z at the threshold when judged", {10, 10, 12, 20, 0}, -1},
        {"Z rising by 4", {5, 9, 9, 0, 0}, -1},
        {"Z rising by 3", {5, 8, 8, 0, 0}, 3},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeTapPipeline();
        filter.m_ucFingerUpTapHoldoff = 3;
        filter.m_ucFingerUpThreshold = 20;
        for (int i = 0; i < 8; ++i)
            Touch(3000, 3000);
        int decodedAt = -1;
        for (size_t i = 0; i < c.liftZ.size(); ++i)
            if ((Lift(c.liftZ[i]).ExtendedState & eESTapDecoded) && decodedAt < 0)
                decodedAt = static_cast<int>(i);
        EXPECT_EQ(c.decodedAt, decodedAt) << c.name;
        EXPECT_EQ(0u, filter.m_bHoldoffPending) << c.name;
    }

    // A finger that comes back during the hold-off starts a new touch.
    CPipelineFilter& filter = MakeTapPipeline();
    filter.m_ucFingerUpTapHoldoff = 3;
    filter.m_ucFingerUpThreshold = 20;
    for (int i = 0; i < 8; ++i)
        Touch(3000, 3000);
    Lift();
    EXPECT_EQ(1u, filter.m_bHoldoffPending);
    const SProcessedPacket back = Touch(3100, 3000);
    EXPECT_EQ(back.SequenceNumber, filter.m_ulTouchDownSeq);
    EXPECT_EQ(0u, filter.m_bHoldoffPending);
    EXPECT_EQ(1u, filter.m_ulDownPackets);
}

TEST_F(TPTapTest, RandomTouchesNeverCrashAndEveryDelayEnds)
{
    std::mt19937 random(3803);
    auto any = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < 6; ++round)
    {
        CPipelineFilter& filter = MakeTapPipeline([&](CPipelineDevice& device) {
            device.m_ulCapabilities = any(0, 1) ? 0x20 : 0;
            device.m_ulExtCapabilities4 = any(0, 1) ? 0x100000 : 0;
        });
        filter.m_ucFingerUpTapHoldoff = static_cast<uint8_t>(any(0, 1) ? 255 : any(0, 6));
        filter.m_ucFingerUpThreshold = static_cast<uint8_t>(any(0, 255));
        filter.m_bSecGestures = any(0, 1);
        filter.m_ulTopLeftCornerAction = any(0, 1) ? 32 : 2;
        filter.m_ulTopRightCornerAction = any(0, 1) ? 64 : 3;
        filter.m_ulTopLeftCornerFlag = 1u << any(0, 2);
        filter.m_ulTopRightCornerFlag = 1u << any(0, 2);
        filter.m_ulDoubleTapOnOffDeviceWhenTapDisabled = any(0, 1);
        filter.m_bGestureTapping = any(0, 1);
        uint32_t time = any(0, 0xFFFFFFFF);
        for (int touch = 0; touch < 300; ++touch)
        {
            const uint32_t length = any(1, 30);
            const int32_t x = static_cast<int32_t>(any(0, 8200));
            const int32_t y = static_cast<int32_t>(any(0, 6000));
            const uint32_t status = any(0, 3) ? 0 : any(0, 0xC00);
            for (uint32_t i = 0; i < length; ++i)
            {
                time += static_cast<uint32_t>(static_cast<int32_t>(any(0, 30)) - 5);
                Send(AbsoluteRaw(x + static_cast<int32_t>(any(0, 60)) - 30, y, static_cast<uint8_t>(any(1, 255)),
                                 time, status));
            }
            const uint32_t lift = any(1, 40);
            for (uint32_t i = 0; i < lift; ++i)
                Send(AbsoluteRaw(0, 0, static_cast<uint8_t>(any(0, 3) ? 0 : any(0, 255)), time += 12));
        }
        // Left alone, every delay and click window runs out.
        for (int i = 0; i < 60; ++i)
            Send(AbsoluteRaw(0, 0, 0, time += 12));
        EXPECT_EQ(0u, filter.m_ulTapDelayPackets);
        EXPECT_EQ(0u, filter.m_ulTapClickPackets);
        EXPECT_EQ(0u, filter.m_bDeferredTap);
        EXPECT_EQ(0u, filter.m_bHoldoffPending);
        EXPECT_FALSE(Last().FingerState & eFSTapClick);
    }
}

namespace
{
// A finger filter of a multi-finger filter: as the device's top filter it also answers for the
// other fingers' filters, whose packets the test sets.
class CSiblingFilter : public CPipelineFilter
{
public:
    using CPipelineFilter::CPipelineFilter;
    using CTPFilter::AllowedTapDistance;
    using CTPFilter::m_ulFingerFilterIndex;

    uint32_t GetNumFilters() override { return 2; }
    SProcessedPacket* GetLastProcessedPacket(uint32_t finger) override
    {
        return finger == m_ulFingerFilterIndex ? &m_LastProcessedPacket : finger < 2 ? &m_OtherLast : nullptr;
    }
    SProcessedPacket* GetMaxFingerCountDownProcessedPacket(uint32_t finger) override
    {
        return finger == m_ulFingerFilterIndex ? &m_OwnDown : finger < 2 ? &m_OtherDown : nullptr;
    }

    SProcessedPacket m_OtherLast{};
    SProcessedPacket m_OwnDown{};
    SProcessedPacket m_OtherDown{};
};
}  // namespace

TEST_F(TPTapTest, TheClickAddsItsActionOnlyWhileTapsAreNotSuppressed)
{
    struct SCase
    {
        int suppression;  // -1 none
        uint32_t fingerFilter;
        bool action;
    };
    // Motion-only suppression leaves taps alone; motion and taps, or everything, take the action
    // from the click, except in a finger filter.
    const SCase cases[] = {{-1, 0, true}, {eSuppressMotion, 0, true}, {eSuppressMotionAndTaps, 0, false},
                           {eSuppressAll, 0, false}, {eSuppressMotionAndTaps, 1, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.suppression << " " << c.fingerFilter);
        CPipelineFilter& filter = MakeTapPipeline();
        filter.m_bFingerFilter = c.fingerFilter;
        CCursorSuppress& suppress = m_pDevice->GetCursorSuppress();
        if (c.suppression >= 0)
        {
            suppress.SetSuppressionType(static_cast<ESuppressionType>(c.suppression));
            suppress.SetSuppressingConnection(static_cast<uint32_t>(getpid()));
        }
        ASSERT_TRUE(Tap(3000, 3000).ExtendedState & eESTapDecoded);
        uint32_t clicks = 0, actions = 0;
        for (uint32_t state : FollowingFingerStates(20))
        {
            clicks += (state & eFSTapClick) ? 1 : 0;
            actions += (state & eFSLeftDecoded) ? 1 : 0;
        }
        EXPECT_EQ(10u, clicks);
        EXPECT_EQ(c.action ? 10u : 0u, actions);
        suppress.SetSuppressingConnection(0);
    }
}

TEST_F(TPTapTest, ASeveralFingerTapWaitsByTheOtherFingersPacketsInTheQueue)
{
    struct SCase
    {
        const char* name;
        // Other-finger packets (their ExtendedState) sent between this finger's packets, by the
        // index of this finger's packet they follow; the lift is packet 6.
        std::vector<std::pair<int, uint32_t>> others;
        uint32_t delay;
    };
    // 80 packets per second: 50 ms is 4 packets, 200 ms 16, 25 ms 2; the debounce 65 ms is 5.
    const SCase cases[] = {
        {"no packet of the other finger", {}, 16},
        {"the other finger on the pad", {{1, 0}, {3, 0}, {5, 0}}, 8},
        {"the other finger's last tap ended in a button area", {{1, 0}, {5, eESStayedInButtonArea}}, 16},
        {"the other finger tapped just before", {{2, 0}, {4, eESTapDecoded}}, 2},
        {"the other finger tapped too long before", {{0, eESTapDecoded}, {5, 0}}, 8},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakeTapPipeline([](CPipelineDevice& device) {
            device.m_ulCapabilities = 0x20;
            device.m_ulFingerCount = 2;
        });
        for (int i = 0; i <= 6; ++i)
        {
            if (i < 6)
                Touch(3000, 3000, eRawTwoFingers);
            else
                ASSERT_TRUE(Lift().ExtendedState & eESTapDecoded);
            for (const auto& other : c.others)
                if (other.first == i)
                {
                    SProcessedPacket packet{};
                    packet.FingerIndex = 1;
                    packet.ExtendedState = other.second;
                    packet.TimeStamp = m_ulTime;
                    m_pDevice->SendPacket(nullptr, 0, &packet, 1);
                }
        }
        // The lift's own packet counted the delay down once.
        EXPECT_EQ(c.delay - 1, filter.m_ulTapDelayPackets);
        EXPECT_EQ(0x40000000u, filter.m_ulTapActionBits);
    }

    // A packet not in the queue (number 0) searches from the newest on: the other finger's tap
    // just queued.
    {
        CPipelineFilter& filter = MakeTapPipeline([](CPipelineDevice& device) {
            device.m_ulCapabilities = 0x20;
            device.m_ulFingerCount = 2;
        });
        Lift();
        SProcessedPacket other{};
        other.FingerIndex = 1;
        other.ExtendedState = eESTapDecoded;
        m_pDevice->SendPacket(nullptr, 0, &other, 1);
        filter.m_ulMaxFingers = 2;
        filter.m_ulLastTouchPackets = 2;
        SProcessedPacket packet{};
        filter.DecodeTap(&packet);
        EXPECT_EQ(2u, filter.m_ulTapDelayPackets);
    }

    // In packet-group mode the delay is 50 ms per finger of the touch, without a search.
    CPipelineFilter& filter = MakeTapPipeline([](CPipelineDevice& device) {
        device.m_ulCapabilities = 0x20;
        device.SetPacketGroupMode(1);
    });
    filter.m_ulMaxFingers = 3;
    filter.m_ulLastTouchPackets = 4;
    SProcessedPacket packet{};
    filter.DecodeTap(&packet);
    EXPECT_EQ(12u, filter.m_ulTapDelayPackets);
    EXPECT_EQ(0x80000000u, filter.m_ulTapActionBits);
}

TEST_F(TPTapTest, TheAllowedTapDistanceFollowsTheFingersOfAMultiFingerPad)
{
    struct SCase
    {
        const char* name;
        uint32_t caps, perFinger, fingerFilter, maxFingers;
        // The other finger's last packet and where the two touches landed (X counts apart).
        uint32_t otherKind, otherGroup, otherExtended;
        int32_t downApart;
        uint32_t allowed;
    };
    // "TapAbsDelta" 3400; this packet's group is 10; 85 counts per mm in X.
    const SCase cases[] = {
        {"one finger", 0x20, 1, 1, 1, 1, 10, eESStayedInButtonArea, 0, 3400},
        {"not a multi-finger pad", 0, 1, 0, 2, 0, 0, 0, 0, 3400},
        {"two fingers in their own packets", 0x20, 1, 0, 2, 0, 0, 0, 0, 2266},
        {"three fingers in their own packets", 0x20, 1, 0, 3, 0, 0, 0, 0, 2550},
        {"two fingers on a shared stream", 0x20, 0, 0, 2, 0, 0, 0, 0, 3400},
        {"the other finger's tap ended in a button area", 0x20, 1, 1, 2, 1, 9, eESStayedInButtonArea, 0, 3400},
        {"... two groups before", 0x20, 1, 1, 2, 1, 8, eESStayedInButtonArea, 0, 2266},
        {"... not a finger's packet", 0x20, 1, 1, 2, 3, 10, eESStayedInButtonArea, 0, 2266},
        {"the other finger tapped 12 mm away", 0x20, 0, 1, 2, 1, 10, eESTapDecoded, 1020, 6375},
        {"... 9 mm away", 0x20, 0, 1, 2, 1, 10, eESTapDecoded, 765, 3400},
        {"... 12 mm away, not tapped", 0x20, 0, 1, 2, 1, 10, 0, 1020, 3400},
        {"... 12 mm away, fingers in their own packets", 0x20, 1, 1, 2, 1, 10, eESTapDecoded, 1020, 2266},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeTapPipeline([&](CPipelineDevice& device) {
            device.m_ulCapabilities = c.caps;
            device.m_ulPacketGroups = c.perFinger;
        });
        CSiblingFilter* filter = new CSiblingFilter(m_pDriver, m_pDevice);
        m_pDevice->InstallFilter(filter);
        m_pPipeline = filter;
        filter->m_ulTapAbsDelta = 3400;
        filter->m_bFingerFilter = c.fingerFilter;
        filter->m_ulMaxFingers = c.maxFingers;
        filter->m_OtherLast.PacketKind = c.otherKind;
        filter->m_OtherLast.GroupSequenceNumber = c.otherGroup;
        filter->m_OtherLast.ExtendedState = c.otherExtended;
        filter->m_OwnDown.X = 3000;
        filter->m_OtherDown.X = 3000 + c.downApart;
        SProcessedPacket packet{};
        packet.GroupSequenceNumber = 10;
        EXPECT_EQ(c.allowed, filter->AllowedTapDistance(&packet));
    }
}

TEST_F(TPTapTest, TheSecondPacketLetsHeldButtonsGoUnlessAKeyWasPressed)
{
    for (int nearKey : {0, 1})
    {
        MakeTapPipeline();
        m_pPalm->m_bNearKey = nearKey;
        m_pDevice->SetDoNotSendButtonBitToOS(1);
        Touch(3000, 3000);
        EXPECT_EQ(1, m_pDevice->GetDoNotSendButtonBitToOS());
        const SProcessedPacket second = Touch(3000, 3000);
        EXPECT_EQ(nearKey, m_pDevice->GetDoNotSendButtonBitToOS());
        ASSERT_EQ(1u, m_pPalm->m_NearKeyQueries.size());
        EXPECT_EQ(second.TimeStamp, m_pPalm->m_NearKeyQueries[0].first);
        EXPECT_EQ(2, m_pPalm->m_NearKeyQueries[0].second);
        m_pDevice->SetDoNotSendButtonBitToOS(0);
    }
}

TEST_F(TPTapTest, TheBezelWidensToStrokesBeyondTheActiveArea)
{
    struct SCase
    {
        const char* name;
        uint32_t autoAdjust;
        int32_t fromX, toX, fromY, toY;
        uint32_t left, right, bottom, top;
    };
    // Rims of 300 all round: the active area is 1324..5588 by 1324..4564.
    const SCase cases[] = {
        {"beyond the right edge", 1, 3000, 5788, 3000, 3000, 300, 100, 300, 300},
        {"beyond the left and bottom edges", 1, 3000, 1124, 3000, 1224, 100, 300, 200, 300},
        {"beyond the top edge", 1, 3000, 3000, 3000, 4764, 300, 300, 300, 100},
        {"inside", 1, 3000, 5500, 3000, 4500, 300, 300, 300, 300},
        {"from outside", 1, 1200, 5788, 3000, 3000, 300, 300, 300, 300},
        {"not adjusting", 0, 3000, 5788, 3000, 3000, 300, 300, 300, 300},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakeTapPipeline();
        filter.m_ulAutoAdjustingBezel = c.autoAdjust;
        filter.m_ulRimLeftOffset = filter.m_ulRimRightOffset = filter.m_ulRimBottomOffset = filter.m_ulRimTopOffset =
            300;
        filter.SetDerivedMembers();
        m_pPipelineDriver->Notifications().clear();
        // The touch settles where it lands, then strokes.
        for (int i = 0; i < 5; ++i)
            Touch(c.fromX, c.fromY);
        for (int i = 1; i <= 10; ++i)
            Touch(c.fromX + (c.toX - c.fromX) * i / 10, c.fromY + (c.toY - c.fromY) * i / 10);
        Lift();
        EXPECT_EQ(c.left, filter.m_ulRimLeftOffset);
        EXPECT_EQ(c.right, filter.m_ulRimRightOffset);
        EXPECT_EQ(c.bottom, filter.m_ulRimBottomOffset);
        EXPECT_EQ(c.top, filter.m_ulRimTopOffset);
        const bool changed = c.left + c.right + c.bottom + c.top != 1200;
        // The new edges lie at the farthest points reached, and the insets went to the store.
        EXPECT_EQ(5888 - c.right, filter.m_XAxis.UsableHigh);
        EXPECT_EQ(1024 + c.bottom, filter.m_YAxis.UsableLow);
        EXPECT_EQ(changed ? std::vector<uint32_t>{NOTIFY_DEVICE_STATE} : std::vector<uint32_t>{},
                  m_pPipelineDriver->Notifications());
    }
}
