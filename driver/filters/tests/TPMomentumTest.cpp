// Momentum and edge motion on the touchpad filter: when a flick starts coasting, the timer's
// period, the steps that go back through the device and the closing packet, the stops, the bounce
// item, the scrolling-packet transition, edge-motion arming by border and the edge modes and
// speeds; one coasting on the driver's real timer thread.
#include "TPPipelineFixture.h"

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
constexpr uint32_t kBounce = 0x10002A6;

class CMomentumFilter : public CPipelineFilter
{
public:
    using CPipelineFilter::CPipelineFilter;
    using CPDFilter::m_ulLastPhyButtonState;
    using CTPFilter::EdgeMotionSpeedAndMode;
    using CTPFilter::m_bMomentumBlocked;
    using CTPFilter::m_bMomentumTimerRunning;
    using CTPFilter::m_bRestingMomentum;
    using CTPFilter::m_bRimdriftFollowButtons;
    using CTPFilter::m_MomentumMotionTimer;
    using CTPFilter::m_ulEdgeSpeed;
    using CTPFilter::m_ulEdgeState;
    using CTPFilter::m_ulEdgeZMin;
    using CTPFilter::m_ulMomentumMotion;
    using CTPFilter::m_ulMomentumMotionFriction;
    using CTPFilter::m_ulOrthDistance;
    using CTPFilter::m_ulRimdriftDisableFlags;
    using CTPFilter::m_ulRimdriftSpeed;
    using CTPFilter::m_XHistory;
};

// Momentum history deltas along a direction that turns evenly from `from` to `to` degrees,
// oldest first.
std::vector<std::pair<int32_t, int32_t>> Flick(int32_t length, double from, double to, int count = 10)
{
    std::vector<std::pair<int32_t, int32_t>> deltas;
    for (int i = 0; i < count; ++i)
    {
        const double angle = (from + (to - from) * i / (count - 1)) * M_PI / 180;
        deltas.emplace_back(static_cast<int32_t>(std::lround(length * std::cos(angle))),
                            static_cast<int32_t>(std::lround(length * std::sin(angle))));
    }
    return deltas;
}
}  // namespace

class TPMomentumTest : public TPPipelineTest
{
protected:
    void SetUp() override
    {
        TPPipelineTest::SetUp();
        CFakeXBridge::ClearPosts();
    }

    // An 80 packets-per-second pad with momentum on and its motion guards off.
    CMomentumFilter& MakeMomentumPipeline(const std::function<void(CPipelineDevice&)>& words = nullptr, int shared = 0)
    {
        CMomentumFilter& filter = MakeProbePipeline<CMomentumFilter>(words, shared);
        filter.m_ulPointerMotionSpeed = 256;
        filter.m_ulMomentumMotion = 1;
        return filter;
    }

    void History(CMomentumFilter& filter, const std::vector<std::pair<int32_t, int32_t>>& deltas)
    {
        for (const auto& d : deltas)
        {
            filter.m_XAxis.MomentumMotionAddDeltaToHistory(d.first);
            filter.m_YAxis.MomentumMotionAddDeltaToHistory(d.second);
        }
    }

    SProcessedPacket Touch(int32_t x, int32_t y, uint32_t status = 0, uint8_t z = 40)
    {
        Send(AbsoluteRaw(x, y, z, m_ulTime += 12, status));
        return Last();
    }
    void Lift(uint32_t status = 0) { Send(AbsoluteRaw(0, 0, 0, m_ulTime += 12, status)); }

    // A quick straight stroke to the right, lifted at speed.
    void FlickRight(int32_t step = 60)
    {
        for (int i = 0; i < 5; ++i)
            Touch(1500, 3000);
        for (int i = 1; i <= 12; ++i)
            Touch(1500 + step * i, 3000);
        Lift();
    }

    // Ticks until the momentum ends (at most limit); the queued packets they made.
    std::vector<SProcessedPacket> TickToEnd(CMomentumFilter& filter, int limit = 1000)
    {
        std::vector<SProcessedPacket> packets;
        for (int i = 0; i < limit && filter.m_MomentumMotionTimer.IsActive(); ++i)
        {
            const uint32_t before = Newest();
            filter.m_MomentumMotionTimer.OnTimerTick();
            for (uint32_t n = before + 1; n <= Newest(); ++n)
                packets.push_back(*m_pDevice->FindQPacket(n));
        }
        return packets;
    }

    uint32_t Request(uint32_t code, const std::vector<uint32_t>& items, const std::vector<uint32_t>& values)
    {
        std::vector<uint32_t> input{ITEM_SELECT_DEVICE};
        input.insert(input.end(), items.begin(), items.end());
        input.push_back(0);
        input.push_back(static_cast<uint32_t>(m_pDriver->GetDeviceHandle(m_pDevice)));
        input.insert(input.end(), values.begin(), values.end());
        return m_pDriver->OnApiRequest(1, code, input.data(), static_cast<uint32_t>(input.size() * 4), nullptr, 0);
    }

    uint32_t m_ulTime = 1000;
};

TEST_F(TPMomentumTest, AFlickStartsCoastingOnlyWhenFastStraightAndAllowed)
{
    struct SCase
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> history;
        uint32_t rate;
        std::function<void(CMomentumFilter&, CPipelineDevice&)> setUp;
        uint32_t period;  // 0: nothing starts
    };
    const auto none = [](CMomentumFilter&, CPipelineDevice&) {};
    const SCase cases[] = {
        {"a straight flick at 80 packets per second", Flick(100, 0, 0), 80, none, 10},
        {"at 40 packets per second", Flick(100, 0, 0), 40, none, 20},
        {"without a report rate", Flick(100, 0, 0), 0, none, 0},
        {"at the threshold", Flick(40, 0, 0), 80, none, 10},
        {"below the threshold", Flick(39, 0, 0), 80, none, 0},
        {"downwards on Y alone", Flick(60, -90, -90), 80, none, 10},
        {"curving by 60 degrees", Flick(100, 0, 60), 80, none, 10},
        {"curving by 120 degrees", Flick(100, 0, 120), 80, none, 0},
        {"curving back and forth", Flick(100, 0, 200), 80, none, 0},
        {"momentum off", Flick(100, 0, 0), 80, [](CMomentumFilter& f, CPipelineDevice&) { f.m_ulMomentumMotion = 0; }, 0},
        {"the device blocks it", Flick(100, 0, 0), 80,
         [](CMomentumFilter&, CPipelineDevice& d) { d.m_bBlockMomentum = 1; }, 0},
        {"the client stopped it", Flick(100, 0, 0), 80,
         [](CMomentumFilter& f, CPipelineDevice&) { f.m_bMomentumBlocked = 1; }, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMomentumFilter& filter = MakeMomentumPipeline([&](CPipelineDevice& d) { d.m_ulLowReportRate = c.rate; });
        History(filter, c.history);
        c.setUp(filter, *m_pDevice);
        filter.DoMomentum();
        EXPECT_EQ(c.period != 0, filter.m_MomentumMotionTimer.IsActive() != 0);
        if (c.period)
        {
            EXPECT_EQ(c.period, filter.m_MomentumMotionTimer.GetPeriod());
            EXPECT_EQ(1, filter.IsMomentumActive());
            // A filter that already coasts does not start again from its history.
            filter.m_XAxis.MomentumSpeed = 12345;
            filter.DoMomentum();
            EXPECT_EQ(12345, filter.m_XAxis.MomentumSpeed);
        }
        filter.MomentumMotionStop(0);
    }
}

TEST_F(TPMomentumTest, TicksCoastThroughThePipelineSlowDownAndEndWithOneClosingPacket)
{
    CMomentumFilter& filter = MakeMomentumPipeline();
    FlickRight();
    ASSERT_TRUE(filter.m_MomentumMotionTimer.IsActive());
    const int32_t start = filter.m_XAxis.MomentumSpeed;
    ASSERT_GT(start, 2048);

    // One step: a packet through the whole pipeline, marked as coasting, then 5 % less speed.
    filter_test::g_Milliseconds = 7777;
    const uint32_t before = Newest();
    filter.m_MomentumMotionTimer.OnTimerTick();
    ASSERT_EQ(before + 1, Newest());
    const SProcessedPacket step = Last();
    EXPECT_EQ(7777u, step.TimeStamp);
    EXPECT_NE(0u, step.ExtendedState & eESMomentum);
    EXPECT_EQ(0u, step.FingerState & eFSFingerDown);
    EXPECT_EQ(start * 95 / 100, filter.m_XAxis.MomentumSpeed);

    std::vector<SProcessedPacket> packets = TickToEnd(filter);
    ASSERT_FALSE(packets.empty());
    EXPECT_FALSE(filter.m_MomentumMotionTimer.IsActive());
    EXPECT_EQ(0, filter.IsMomentumActive());
    int32_t moved = step.DeltaX;
    int closing = 0;
    for (const SProcessedPacket& p : packets)
    {
        if (p.PacketKind == ePacketKindSynthetic)
        {
            ++closing;
            EXPECT_EQ(2u, p.PacketFlags);
            EXPECT_EQ(1024, p.X);
            EXPECT_EQ(1024, p.Y);
            EXPECT_EQ(0, p.DeltaX);
            EXPECT_EQ(0u, p.FingerState);
            continue;
        }
        EXPECT_GE(p.DeltaX, 0);
        EXPECT_EQ(0, p.DeltaY);
        moved += p.DeltaX;
    }
    EXPECT_EQ(1, closing);
    EXPECT_EQ(ePacketKindSynthetic, packets.back().PacketKind);
    EXPECT_GT(moved, 0);
    // Both speeds were below one count per tick at the end.
    EXPECT_EQ(0, filter.m_XAxis.MomentumSpeed);
}

TEST_F(TPMomentumTest, ATouchStopsWithoutAClosingPacketAButtonWithOne)
{
    struct SCase
    {
        const char* name;
        bool touch;
        uint32_t status;
        int closing;
    } cases[] = {
        {"a new touch", true, 0, 0},
        {"a button pressed after the lift", false, eRawLeftButton, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMomentumFilter& filter = MakeMomentumPipeline();
        FlickRight();
        filter.m_MomentumMotionTimer.OnTimerTick();
        ASSERT_TRUE(filter.m_MomentumMotionTimer.IsActive());
        const uint32_t before = Newest();
        if (c.touch)
            Touch(3000, 3000, c.status);
        else
            Lift(c.status);
        EXPECT_FALSE(filter.m_MomentumMotionTimer.IsActive());
        int closing = 0;
        for (uint32_t n = before + 1; n <= Newest(); ++n)
            closing += m_pDevice->FindQPacket(n)->PacketKind == ePacketKindSynthetic ? 1 : 0;
        EXPECT_EQ(c.closing, closing);
        // Nothing is left to coast: the history went with the stop.
        filter.DoMomentum();
        EXPECT_FALSE(filter.m_MomentumMotionTimer.IsActive());
    }
}

TEST_F(TPMomentumTest, OneFingerLeftOfTwoOnAButtonAreaCoastsOnceAndStopsOutsideTheAreas)
{
    struct SCase
    {
        const char* name;
        int32_t x, y;
        bool coasts;
    } cases[] = {
        // The right area of the defaults: x from 3456, y up to 2350.
        {"the right button area", 4500, 1500, true},
        {"the left button area", 2000, 1500, true},
        {"above the areas", 4500, 3500, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A clickable pad whose status word counts the fingers.
        CMomentumFilter& filter = MakeMomentumPipeline([](CPipelineDevice& device) {
            device.m_ulCapabilities |= 0x20;
            device.m_ulExtCapabilities4 = 0x100000;
        });
        // Without palm detection: its verdicts stop any momentum on a packet whose motion is held,
        // as that of a changing finger count is.
        filter.m_pPalmDetect->SetDetectionFlags(0);
        Touch(c.x, c.y, eRawTwoFingers);
        Touch(c.x, c.y, eRawTwoFingers);
        // The two fingers had flicked; one lifts and the other rests.
        History(filter, Flick(100, 0, 0));
        const SProcessedPacket one = Touch(c.x, c.y);
        EXPECT_EQ(c.coasts, filter.m_MomentumMotionTimer.IsActive() != 0);
        EXPECT_EQ(c.coasts, (one.ExtendedState & eESMomentum) != 0);
        EXPECT_EQ(c.coasts ? 1u : 0u, filter.m_bRestingMomentum);
        if (!c.coasts)
            continue;
        // It coasts on while the finger rests, without starting again.
        filter.m_XAxis.MomentumSpeed = 12345;
        Touch(c.x, c.y);
        EXPECT_TRUE(filter.m_MomentumMotionTimer.IsActive());
        EXPECT_EQ(12345, filter.m_XAxis.MomentumSpeed);
        // The finger leaving the areas stops it.
        Touch(c.x, 3500);
        EXPECT_FALSE(filter.m_MomentumMotionTimer.IsActive());
        EXPECT_EQ(0u, filter.m_bRestingMomentum);
    }
}

TEST_F(TPMomentumTest, AStopAskedForAClosingPacketSendsItWhetherOrNotMomentumRan)
{
    struct SCase
    {
        const char* name;
        bool coasting;
        int send;
        int closing;
    } cases[] = {
        {"coasting, with the packet", true, 1, 1},
        {"coasting, without", true, 0, 0},
        {"nothing running, with the packet", false, 1, 1},
        {"nothing running, without", false, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMomentumFilter& filter = MakeMomentumPipeline();
        if (c.coasting)
        {
            History(filter, Flick(100, 0, 0));
            filter.DoMomentum();
            ASSERT_TRUE(filter.IsMomentumActive());
        }
        const uint32_t before = Newest();
        EXPECT_EQ(1, filter.MomentumMotionStop(c.send));
        EXPECT_FALSE(filter.IsMomentumActive());
        ASSERT_EQ(before + static_cast<uint32_t>(c.closing), Newest());
        if (c.closing)
        {
            const SProcessedPacket closing = Last();
            EXPECT_EQ(ePacketKindSynthetic, closing.PacketKind);
            EXPECT_EQ(2u, closing.PacketFlags);
            EXPECT_EQ(1024u, closing.X);
            EXPECT_EQ(1024u, closing.Y);
        }
    }
}

TEST_F(TPMomentumTest, TheOrthogonalDistanceTakesTheRoundFlagFirstThenTheOffset)
{
    CMomentumFilter& filter = MakeMomentumPipeline();
    const uint32_t radius = filter.m_YAxis.Center - filter.m_YAxis.UsableLow;
    ASSERT_GT(radius, 50u);
    // A round pad: the rim is the radius less the offset's length (30, 40 makes 50).
    filter.SetOrthDistance(1, 30, 40);
    EXPECT_EQ(radius - 50, filter.m_ulOrthDistance);
    // A rectangular pad ignores the offset: the nearer edge of those the finger moves toward.
    filter.m_XAxis.PreviousFilteredPosition = 3000;
    filter.m_XAxis.FilteredPosition = 3100;
    filter.m_YAxis.PreviousFilteredPosition = 3000;
    filter.m_YAxis.FilteredPosition = 2900;
    filter.SetOrthDistance(0, 30, 40);
    const uint32_t toRight = filter.m_XAxis.UsableHigh - 3100;
    const uint32_t toBottom = 2900 - filter.m_YAxis.UsableLow;
    EXPECT_EQ(toRight < toBottom ? toRight : toBottom, filter.m_ulOrthDistance);
}

TEST_F(TPMomentumTest, TheBounceItemTurnsTheCoastingAtTheScreenEdges)
{
    struct SCase
    {
        const char* name;
        uint32_t flags;
        uint32_t status;
        int32_t x, y;  // speeds after the bounce
    } cases[] = {
        {"right edge keeps the direction of the motion", 0x4, API_SUCCESS, -5888, 2944},
        {"left edge", 0x2, API_SUCCESS, -5888, 2944},
        {"bottom edge", 0x10, API_SUCCESS, 8192, -4096},
        {"a corner bounces both", 0x4 | 0x8, API_SUCCESS, -5888, -4096},
        {"nothing to bounce", 0x0, API_E_OUT_OF_RANGE, 8192, 4096},
        {"beyond the flags", 0x20, API_E_OUT_OF_RANGE, 8192, 4096},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMomentumFilter& filter = MakeMomentumPipeline();
        History(filter, Flick(100, 0, 0));
        filter.DoMomentum();
        ASSERT_TRUE(filter.IsMomentumActive());
        filter.m_XAxis.MomentumSpeed = 8192;
        filter.m_YAxis.MomentumSpeed = 4096;
        EXPECT_EQ(c.status, Request(API_REQUEST_SET, {kBounce}, {c.flags}));
        EXPECT_EQ(c.x, filter.m_XAxis.MomentumSpeed);
        EXPECT_EQ(c.y, filter.m_YAxis.MomentumSpeed);
        EXPECT_TRUE(filter.IsMomentumActive());
    }
}

TEST_F(TPMomentumTest, AStopRequestEndsTheCoastingAndBlocksItUntilTheNextTouch)
{
    CMomentumFilter& filter = MakeMomentumPipeline();
    // Coasting only: the palm detector judges nothing here.
    filter.GetPalmDetect()->SetDetectionFlags(0);
    FlickRight();
    ASSERT_TRUE(filter.IsMomentumActive());
    const uint32_t before = Newest();
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_SET, {kBounce}, {0x1 | 0x4}));
    EXPECT_FALSE(filter.m_MomentumMotionTimer.IsActive());
    ASSERT_EQ(before + 1, Newest());
    EXPECT_EQ(ePacketKindSynthetic, Last().PacketKind);
    EXPECT_EQ(1u, filter.m_bMomentumBlocked);
    // A flick of the same touch's history cannot start again...
    History(filter, Flick(100, 0, 0));
    filter.DoMomentum();
    EXPECT_FALSE(filter.m_MomentumMotionTimer.IsActive());
    // ...but the next touch may.
    FlickRight();
    EXPECT_EQ(0u, filter.m_bMomentumBlocked);
    EXPECT_TRUE(filter.m_MomentumMotionTimer.IsActive());
    filter.MomentumMotionStop(0);
}

TEST_F(TPMomentumTest, ANoPositionMarkStartingOrEndingIsANewTouch)
{
    struct SCase
    {
        const char* name;
        uint8_t capacity;
        std::vector<int32_t> samples;  // oldest first
        int transition;
    } cases[] = {
        {"into the mark", 25, {3000, 8176}, 1},
        {"out of the mark", 25, {8176, 3000}, 1},
        {"positions", 25, {3000, 3100}, 0},
        {"marks", 25, {8176, 8176}, 0},
        {"a single mark", 1, {8176}, 1},
        {"a single position", 1, {3000}, 0},
        {"an empty history", 0, {}, 0},
    };
    CMomentumFilter& filter = MakeMomentumPipeline();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        filter.m_XHistory.Clear(c.capacity);
        for (int32_t s : c.samples)
            filter.m_XHistory.AddSample(s);
        EXPECT_EQ(c.transition, filter.IsScrollPacketTransition(nullptr));
    }
}

TEST_F(TPMomentumTest, EdgeMotionStartsOnlyForAFingerThatCameIntoABorder)
{
    // Borders of 250 left, right and bottom and 300 top: the inner area is 1274..5638 by
    // 1274..4564. The pad centre is 3456, 2944.
    struct SCase
    {
        const char* name;
        int32_t fromX, fromY, toX, toY;
        uint32_t disable;
        bool clickPadButtonsBelow;
        bool round;
        int xSign, ySign;  // direction of the pointer while the finger rests there
    } cases[] = {
        {"landed in the left border", 1100, 3000, 1100, 3000, 0, false, false, 0, 0},
        {"slid into the left border", 2000, 3000, 1100, 3000, 0, false, false, -1, 0},
        {"left border off", 2000, 3000, 1100, 3000, 0x1, false, false, 0, 0},
        {"slid into the right border", 5000, 3000, 5800, 3000, 0, false, false, 1, 0},
        {"right border off", 5000, 3000, 5800, 3000, 0x2, false, false, 0, 0},
        {"slid into the bottom border", 3000, 3000, 3000, 1100, 0, false, false, 0, -1},
        {"bottom border off", 3000, 3000, 3000, 1100, 0x4, false, false, 0, 0},
        {"slid into the top border", 3000, 3000, 3000, 4700, 0, false, false, 0, 1},
        {"top border off", 3000, 3000, 3000, 4700, 0x8, false, false, 0, 0},
        {"above the bottom border", 3000, 3000, 3000, 1600, 0, false, false, 0, 0},
        {"above the bottom border, in the raised one of a clickable pad", 3000, 3000, 3000, 1600, 0, true, false, 0,
         -1},
        {"a round pad, near its rim", 3456, 2944, 1656, 2944, 0, false, true, -1, 0},
        {"a round pad, well inside", 3456, 2944, 2456, 2944, 0, false, true, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMomentumFilter& filter = MakeMomentumPipeline([&](CPipelineDevice& d) {
            if (c.clickPadButtonsBelow)
                d.m_ulExtCapabilities4 = 0x100000;
            if (c.round)
            {
                d.m_lTwoWords[0] = 1;
                d.m_lTwoWords[1] = 2;
            }
        });
        filter.SetRimdriftFlags(0x3);
        filter.m_ulRimdriftDisableFlags = c.disable;
        if (c.clickPadButtonsBelow)
        {
            filter.m_ulKnapdeckButtonMode = 0x80;
            filter.m_ulLeftButtonZoneT = 1800;
            filter.SetDerivedMembers();
        }
        for (int i = 0; i < 5; ++i)
            Touch(c.fromX, c.fromY);
        for (int i = 1; i <= 10; ++i)
            Touch(c.fromX + (c.toX - c.fromX) * i / 10, c.fromY + (c.toY - c.fromY) * i / 10);
        // The finger rests: only edge motion moves the pointer.
        for (int i = 0; i < 20; ++i)
            Touch(c.toX, c.toY);
        int32_t x = 0;
        int32_t y = 0;
        for (int i = 0; i < 20; ++i)
        {
            const SProcessedPacket p = Touch(c.toX, c.toY);
            x += p.DeltaX;
            y += p.DeltaY;
        }
        EXPECT_EQ(c.xSign, (x > 0) - (x < 0)) << x;
        EXPECT_EQ(c.ySign, (y > 0) - (y < 0)) << y;
        Lift();
        EXPECT_EQ(0u, filter.m_XAxis.RimdriftActive);
    }
}

TEST_F(TPMomentumTest, TheEdgeModeFollowsButtonsDragsAndTheSetting)
{
    struct SCase
    {
        const char* name;
        uint32_t rimdrift;
        uint32_t buttons;
        uint32_t drag, tapDelay;
        uint32_t state;
        bool moves;
    } cases[] = {
        {"a button held", 0x1, 1, 0, 0, 4, true},
        {"a drag", 0x1, 0, 1, 0, 3, true},
        {"a drag while a tap waits", 0x1, 0, 1, 3, 1, false},
        {"also while moving", 0x3, 0, 0, 0, 2, true},
        {"only while dragging", 0x1, 0, 0, 0, 1, false},
        {"never applied", 0xB, 0, 0, 0, 2, false},
        {"off", 0x0, 0, 0, 0, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMomentumFilter& filter = MakeMomentumPipeline();
        filter.SetRimdriftFlags(c.rimdrift);
        filter.m_ulRimdriftSpeed = 160;
        filter.m_XAxis.Position = filter.m_XAxis.FilteredPosition = 1100;
        filter.m_XAxis.RimdriftActive = 1;
        filter.m_ulLastPhyButtonState = c.buttons;
        filter.m_bDragActive = c.drag;
        filter.m_ulTapDelayPackets = c.tapDelay;
        filter.m_XAxis.Motion = 0;
        filter.EdgeMotionSpeedAndMode(0);
        EXPECT_EQ(c.state, filter.m_ulEdgeState);
        // "RimdriftSpeed" x 16 / 80 towards the left border.
        EXPECT_EQ(c.moves ? -32 : 0, filter.m_XAxis.Motion);
    }

    // Modes that follow the buttons on a plain pad: decided once, then a press or release ends them.
    CMomentumFilter& filter = MakeMomentumPipeline();
    filter.SetRimdriftFlags(0x13);
    filter.m_XAxis.RimdriftActive = 1;
    filter.EdgeMotionSpeedAndMode(0);
    EXPECT_EQ(2u, filter.m_ulEdgeState);
    filter.m_ulLastPhyButtonState = 1;
    filter.EdgeMotionSpeedAndMode(0);
    EXPECT_EQ(1u, filter.m_ulEdgeState);
    filter.m_ulEdgeState = 4;
    filter.EdgeMotionSpeedAndMode(0);
    EXPECT_EQ(4u, filter.m_ulEdgeState);
    filter.m_ulLastPhyButtonState = 0;
    filter.EdgeMotionSpeedAndMode(0);
    EXPECT_EQ(1u, filter.m_ulEdgeState);
}

TEST_F(TPMomentumTest, ThePressureSpeedRisesStepByStepAndDropsAtOnce)
{
    CMomentumFilter& filter = MakeMomentumPipeline();
    filter.SetRimdriftFlags(0x3 | 0x4);
    filter.m_ulSmoothedZ = 40;
    filter.EdgeMotionSpeedAndMode(0);
    EXPECT_EQ(1280u, filter.m_ulEdgeSpeed);
    EXPECT_EQ(40u, filter.m_ulEdgeZMin);
    filter.m_XAxis.Position = filter.m_XAxis.FilteredPosition = 5800;
    filter.m_XAxis.RimdriftActive = 1;
    // 10 harder: 160 more per packet up to 1280 + 1600.
    filter.m_ulSmoothedZ = 50;
    for (uint32_t i = 1; i <= 12; ++i)
    {
        filter.m_XAxis.Motion = 0;
        filter.EdgeMotionSpeedAndMode(0);
        const uint32_t expected = std::min(1280 + 160 * i, 2880u);
        EXPECT_EQ(expected, filter.m_ulEdgeSpeed) << i;
        EXPECT_EQ(static_cast<int32_t>(expected / 80), filter.m_XAxis.Motion) << i;
    }
    filter.m_ulSmoothedZ = 45;
    filter.EdgeMotionSpeedAndMode(0);
    EXPECT_EQ(1280u + 800, filter.m_ulEdgeSpeed);
    // The lowest pressure follows a finger pressing ever harder within 30.
    filter.m_ulSmoothedZ = 120;
    filter.EdgeMotionSpeedAndMode(0);
    EXPECT_EQ(90u, filter.m_ulEdgeZMin);
}

TEST_F(TPMomentumTest, RandomPacketsTicksAndRequestsNeverCrashAndEveryCoastingEnds)
{
    std::mt19937 random(4123);
    auto any = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < 6; ++round)
    {
        CMomentumFilter& filter = MakeMomentumPipeline([&](CPipelineDevice& d) {
            d.m_ulExtCapabilities4 = any(0, 1) ? 0x100000 : 0;
            d.m_lTwoWords[0] = static_cast<int32_t>(any(0, 1));
            d.m_lTwoWords[1] = 2;
            d.m_ulLowReportRate = any(0, 4) ? 80 : any(0, 200);
        });
        filter.SetRimdriftFlags(any(0, 0x1F));
        filter.m_ulRimdriftDisableFlags = any(0, 0xF);
        filter.m_ulRimdriftSpeed = any(0, 1000);
        filter.m_ulMomentumMotionFriction = any(0, 100);
        filter.m_XAxis.MomentumMotionThreshold = filter.m_YAxis.MomentumMotionThreshold = any(0, 10);
        filter.m_XAxis.MomentumBounceSpeed = filter.m_YAxis.MomentumBounceSpeed = any(0, 0x7FFFFFFF);
        uint32_t time = any(0, 0xFFFFFFFF);
        for (int i = 0; i < 2000; ++i)
        {
            time += static_cast<uint32_t>(static_cast<int32_t>(any(0, 40)) - 10);
            const uint8_t z = any(0, 5) == 0 ? 0 : static_cast<uint8_t>(any(0, 255));
            Send(AbsoluteRaw(any(0, 3) == 0 ? 8176 : static_cast<int32_t>(any(0, 7000)),
                             static_cast<int32_t>(any(0, 6000)), z, time, any(0, 7) == 0 ? any(0, 7) : 0));
            if (any(0, 3) == 0)
                filter.m_MomentumMotionTimer.OnTimerTick();
            if (any(0, 30) == 0)
                Request(API_REQUEST_SET, {kBounce}, {any(0, 40)});
        }
        Lift();
        // Without friction a coasting would go on for ever: the client stops it.
        if (filter.m_ulMomentumMotionFriction == 0)
            Request(API_REQUEST_SET, {kBounce}, {1});
        TickToEnd(filter, 100000);
        EXPECT_FALSE(filter.m_MomentumMotionTimer.IsActive());
    }
}

// On the driver's real timer thread the coasting packets re-enter the device under the driver
// API lock, and the X server sees the pointer coast and stop.
TEST_F(TPMomentumTest, TheDriversTimerCoastsThePointerAndEndsIt)
{
    CosTimer::SetClockForTesting(nullptr);
    CosTimer::Initialize();
    CMomentumFilter* filter = nullptr;
    size_t afterLift = 0;
    bool coasting = false;
    UnderServerLocks([&] {
        filter = &MakeMomentumPipeline(nullptr, 1);
        CFakeXBridge::ClearPosts();
        FlickRight();
        afterLift = CFakeXBridge::MotionEvents().size();
        coasting = filter->m_MomentumMotionTimer.IsActive() != 0;
    });
    ASSERT_TRUE(coasting);
    ASSERT_TRUE(AwaitUnderServerLocks([&] { return !filter->m_MomentumMotionTimer.IsActive(); },
                                      std::chrono::seconds(20)));
    UnderServerLocks([&] {
        int32_t coasted = 0;
        const std::vector<SFakeMotionEvent> events = CFakeXBridge::MotionEvents();
        for (size_t i = afterLift; i < events.size(); ++i)
            if (events[i].device == m_pDevice->XDevice())
                coasted += events[i].x;
        EXPECT_GT(coasted, 0);
        EXPECT_EQ(ePacketKindSynthetic, Last().PacketKind);
    });
}
