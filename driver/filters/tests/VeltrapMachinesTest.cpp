// The zone filters' state machines, driven packet by packet on the injected millisecond clock by
// filters owned by a touchpad's filter, with the stick statistics fed through a stick's filter.
#include "VeltrapFixture.h"

#include <deque>

using veltrap_test::CRecordingZoneFilter;
using veltrap_test::Words;

namespace
{
// The centre of the pad: x 1000..5000, y 1000..4000.
const std::vector<uint8_t> kCentre = Words({1000, 4000, 4000, 3000});
const uint32_t kInX = 3000, kInY = 2500;
const uint32_t kOutX = 500, kOutY = 500;

// One packet of a run and what the machine must answer to it.
struct SStep
{
    uint32_t time;
    uint32_t x, y;
    bool down;
    int result;
    uint32_t state;
    uint32_t fingers = 1;
    uint32_t fingerState = 0;    // added to the finger bit
    uint32_t extendedState = 0;
};
}  // namespace

class VeltrapMachinesTest : public VeltrapTest
{
protected:
    // A packet that lives as long as the test: the filters keep pointers to the last two.
    SProcessedPacket* Packet(const SStep& step)
    {
        m_Packets.push_back(Touch(step.x, step.y, step.down, step.fingers));
        SProcessedPacket* packet = &m_Packets.back();
        packet->FingerState |= step.fingerState;
        packet->ExtendedState = step.extendedState;
        packet->TimeStamp = step.time;
        return packet;
    }
    // Feeds each step's packet and checks the machine's answer and state.
    template <class Filter>
    void Run(Filter& filter, const std::vector<SStep>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "step " << i << " at " << steps[i].time);
            At(steps[i].time);
            filter.SetCurrentPacket(Packet(steps[i]));
            EXPECT_EQ(steps[i].result, filter.IsViolation());
            EXPECT_EQ(steps[i].state, filter.GetState());
        }
    }
    // The edge-region and button-tap filters: the packet, then the tap question when asked.
    // A question answered at once, without the machine's normal exit, leaves the tap-check flag.
    template <class Filter>
    void RunTaps(Filter& filter, const std::vector<std::pair<SStep, bool>>& steps, bool clearsTapCheck = true)
    {
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const SStep& step = steps[i].first;
            SCOPED_TRACE(testing::Message() << "step " << i << " at " << step.time);
            At(step.time);
            filter.SetCurrentPacket(Packet(step));
            filter.SetTapCheck(steps[i].second ? 1 : 0);
            EXPECT_EQ(step.result, filter.IsViolation());
            EXPECT_EQ(step.state, filter.GetState());
            EXPECT_EQ(clearsTapCheck || !steps[i].second ? 0u : 1u, filter.GetTapCheck());
        }
    }

    std::deque<SProcessedPacket> m_Packets;
};

// --- Origination ---

TEST_F(VeltrapMachinesTest, OriginationSuppressesATouchThatLandsOutsideUntilItMovesIn)
{
    using S = COriginationFilter;
    struct Case
    {
        const char* what;
        int prolong;
        std::vector<SStep> steps;
        uint32_t fingerUpCount;
    };
    const Case cases[] = {
        {"moves in",
         0,
         {{1000, kOutX, kOutY, true, 1, S::eSuppressing},
          {1010, kOutX + 10, kOutY, true, 1, S::eSuppressing},
          {1020, kInX, kInY, true, 0, S::eStroking},
          {1030, kOutX, kOutY, true, 0, S::eStroking},
          {1040, kOutX, kOutY, false, 0, S::eStillHot}},
         0},
        {"prolonged until a lift after more than one finger-up",
         1,
         {{1000, kOutX, kOutY, true, 1, S::eSuppressing},
          {1010, kInX, kInY, true, 1, S::eSuppressing},
          {1020, kInX, kInY, false, 1, S::eSuppressing}},
         1},
        {"lifted after the second finger-up",
         1,
         {{1000, kOutX, kOutY, true, 1, S::eSuppressing},
          {1010, kInX, kInY, true, 1, S::eSuppressing},
          {1020, kInX, kInY, false, 0, S::eIdle}},
         2},
        {"a touch inside is a stroke",
         0,
         {{1000, kInX, kInY, true, 0, S::eStroking}, {1010, kOutX, kOutY, true, 0, S::eStroking}},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        COriginationFilter filter;
        Arm(filter, TouchPadOwner(), {kCentre});
        filter.SetProlongSuppression(c.prolong);
        filter.UpdateFingerUpCount(c.fingerUpCount);
        Run(filter, c.steps);
    }
    // The palm exclusion filter runs the same machine.
    CPalmExclusionZoneFilter exclusion;
    Arm(exclusion, TouchPadOwner(), {kCentre});
    Run(exclusion, {{2000, kOutX, kOutY, true, 1, S::eSuppressing}, {2010, kInX, kInY, true, 0, S::eStroking}});
    EXPECT_EQ(1, exclusion.IsFingerInExclusionZone());
}

TEST_F(VeltrapMachinesTest, OriginationTakesATouchSoonAfterAStrokeAsTheSameStroke)
{
    using S = COriginationFilter;
    struct Case
    {
        const char* what;
        std::vector<SStep> steps;
    };
    // A stroke inside ends at 1020; time-out 300.
    const std::vector<SStep> stroke = {{1000, kInX, kInY, true, 0, S::eStroking},
                                       {1020, kInX, kInY, false, 0, S::eStillHot}};
    const Case cases[] = {
        {"100 ms later, outside", {{1120, kOutX, kOutY, true, 0, S::eStroking}, {1130, kOutX, kOutY, true, 0, S::eStroking}}},
        {"300 ms later is still the same stroke", {{1320, kOutX, kOutY, true, 0, S::eStroking}}},
        {"400 ms later is a new touch",
         {{1420, kOutX, kOutY, true, 0, S::eIdle}, {1430, kOutX, kOutY, true, 1, S::eSuppressing}}},
        {"nothing touches", {{1100, kOutX, kOutY, false, 0, S::eStillHot}, {1400, kOutX, kOutY, false, 0, S::eIdle}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        COriginationFilter filter;
        Arm(filter, TouchPadOwner(), {kCentre});
        filter.SetTimeOut(300);
        Run(filter, stroke);
        Run(filter, c.steps);
    }

    // A stroke that ends on a wide contact leaves nothing hot.
    COriginationFilter filter;
    Arm(filter, TouchPadOwner(), {kCentre});
    filter.SetTimeOut(300);
    SStep wide{1010, kInX, kInY, true, 0, S::eStroking};
    wide.extendedState = eESPalmDelay;
    Run(filter, {{1000, kInX, kInY, true, 0, S::eStroking}, wide, {1020, kInX, kInY, false, 0, S::eIdle},
                 {1120, kOutX, kOutY, true, 1, S::eSuppressing}});
}

TEST_F(VeltrapMachinesTest, OriginationWithMoreFingersStartsAStrokeInsideAtOnce)
{
    using S = COriginationFilter;
    CRecordingZoneFilter<COriginationFilter> filter;
    Arm(filter, TouchPadOwner(), {kCentre});
    SStep two{1000, kInX, kInY, true, 0, S::eStroking};
    two.fingers = 2;
    SStep twoOutside{2000, kOutX, kOutY, true, 1, S::eSuppressing};
    twoOutside.fingers = 2;
    Run(filter, {two});
    // Moved at once: nothing reported.
    EXPECT_TRUE(filter.States.empty());
    Run(filter, {{1010, kInX, kInY, false, 0, S::eStillHot}, {1500, kInX, kInY, false, 0, S::eIdle}, twoOutside});
    std::vector<std::string> reported;
    for (const auto& status : filter.States)
        reported.push_back(status.name);
    EXPECT_EQ((std::vector<std::string>{"Stroking>eStillHot", "eStillHot>Idle", "Idle>Suppressing"}), reported);
    EXPECT_EQ(1u, filter.States.back().oldValue);
}

TEST_F(VeltrapMachinesTest, MachinesStandStillWithoutAPacketOrWhenTheBaseTestFails)
{
    COriginationFilter origination;
    CEdgeRegionFilter edge;
    CButtonTapFilter buttonTap;
    CActiveStickFilter stick;
    CKeyboardStartingZone keyboard;
    int newKey = 1;
    EXPECT_EQ(0, origination.IsViolation() + edge.IsViolation() + buttonTap.IsViolation() + stick.IsViolation());
    EXPECT_EQ(7, keyboard.IsViolation(7, 0, 100, newKey));

    // Threshold 0 switches every machine off; the keyboard zone hands its input back.
    Arm(origination, TouchPadOwner(), {kCentre});
    Arm(keyboard, TouchPadOwner(), {kCentre});
    Arm(stick, TouchPadOwner());
    origination.SetPalmRejectThreshold(0);
    keyboard.SetPalmRejectThreshold(0);
    stick.SetPalmRejectThreshold(0);
    CActiveStickFilter::s_ulLastActiveTimeStamp = 1000;
    CActiveStickFilter::m_sulLastStickMotionX = 100;
    stick.SetTimeOut(1000);
    SProcessedPacket packet = Touch(kOutX, kOutY);
    At(1010);
    for (CVeltrapFilter* filter : {static_cast<CVeltrapFilter*>(&origination), static_cast<CVeltrapFilter*>(&keyboard),
                                   static_cast<CVeltrapFilter*>(&stick)})
        filter->SetCurrentPacket(&packet);
    EXPECT_EQ(0, origination.IsViolation());
    EXPECT_EQ(0, stick.IsViolation());
    EXPECT_EQ(3, keyboard.IsViolation(3, 0, 100, newKey));
    EXPECT_EQ(1, newKey);
    EXPECT_EQ(0u, origination.GetState());
    EXPECT_EQ(0u, packet.ExtendedState);
}

// --- Edge region ---

TEST_F(VeltrapMachinesTest, EdgeRegionTapIsFineOnlyWithinTheTimeOutAfterAStrokeFromOutside)
{
    using S = CEdgeRegionFilter;
    struct Case
    {
        const char* what;
        uint32_t touchTime;
        int result;
        uint32_t state;
    };
    // A stroke in the centre ends at 1020; time-out 300; then a tap at the edge.
    const Case cases[] = {
        {"50 ms after", 1070, 0, S::eStroking},
        {"300 ms after", 1320, 0, S::eStroking},
        {"400 ms after", 1420, 1, S::eSuppressing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CEdgeRegionFilter filter;
        Arm(filter, TouchPadOwner(), {kCentre});
        filter.SetTimeOut(300);
        RunTaps(filter, {{{1000, kInX, kInY, true, 0, S::eStroking}, false},
                         {{1010, kInX + 100, kInY, true, 0, S::eStroking}, false},
                         {{1020, kInX + 100, kInY, false, 0, S::eTimeoutWindow}, false}});
        EXPECT_EQ(1, filter.IsExpectingTapAfterStroke());
        RunTaps(filter, {{{c.touchTime, kOutX, kOutY, true, c.result, c.state}, true}});
        EXPECT_EQ(0, filter.IsExpectingTapAfterStroke());
    }

    // Suppressing lasts while the finger is down or a tap is asked about.
    CEdgeRegionFilter filter;
    Arm(filter, TouchPadOwner(), {kCentre});
    filter.SetTimeOut(300);
    SStep tap{1120, kOutX, kOutY, false, 1, S::eSuppressing};
    tap.fingerState = eFSTapClick;
    // The tap decoding's packet, asked about: the machine only runs for the question.
    SStep decoded{1130, kOutX, kOutY, false, 1, S::eSuppressing};
    decoded.extendedState = eESTapDecoded;
    RunTaps(filter, {{{1000, kOutX, kOutY, true, 1, S::eSuppressing}, true},
                     {{1110, kOutX, kOutY, true, 1, S::eSuppressing}, false},
                     {tap, false},
                     {decoded, true},
                     {{1140, kOutX, kOutY, false, 0, S::eIdle}, false}});
}

TEST_F(VeltrapMachinesTest, EdgeRegionRunsOnEveryPacketButTheTapDecodingsOwn)
{
    using S = CEdgeRegionFilter;
    CEdgeRegionFilter filter;
    Arm(filter, TouchPadOwner(), {kCentre});
    filter.SetTimeOut(300);
    std::vector<SStep> steps = {{1000, kInX, kInY, true, 0, S::eStroking}, {1010, kInX, kInY, false, 0, S::eStroking}};
    steps[1].extendedState = eESTapDecoded;
    // Only the packets are handed in: the machine runs for the first, not for the second.
    for (const SStep& step : steps)
    {
        At(step.time);
        filter.SetCurrentPacket(Packet(step));
        EXPECT_EQ(step.state, filter.GetState());
    }
    SStep lift{1020, kInX, kInY, false, 0, S::eTimeoutWindow};
    filter.SetCurrentPacket(Packet(lift));
    EXPECT_EQ(S::eTimeoutWindow, filter.GetState());
    // A touch that could still be a tap keeps the stroke going.
    CEdgeRegionFilter candidate;
    Arm(candidate, TouchPadOwner(), {kCentre});
    SStep held{1030, kInX, kInY, false, 0, S::eStroking};
    held.fingerState = eFSTapCandidate;
    RunTaps(candidate, {{{1000, kInX, kInY, true, 0, S::eStroking}, false}, {held, false}});
}

TEST_F(VeltrapMachinesTest, EdgeRegionLetsTouchesFromTheCentreGo)
{
    using S = CEdgeRegionFilter;
    struct Case
    {
        const char* what;
        int prolong;
        std::vector<std::pair<SStep, bool>> steps;
        bool clearsTapCheck = true;
    };
    SStep twoInCentre{1000, kInX, kInY, true, 0, S::eNotInterested};
    twoInCentre.fingers = 2;
    SStep twoAsked = twoInCentre;
    twoAsked.state = S::eIdle;
    SStep twoAtEdge{1000, kOutX, kOutY, true, 0, S::eStroking};
    twoAtEdge.fingers = 2;
    const Case cases[] = {
        {"a tap that began in the centre, then hot for the time-out",
         0,
         {{{1000, kInX, kInY, true, 0, S::eStroking}, false},
          {{1010, kOutX, kOutY, true, 0, S::eNotInterested}, true},
          {{1020, kOutX, kOutY, true, 0, S::eNotInterested}, false},
          {{1030, kOutX, kOutY, false, 0, S::eStillHot}, false},
          {{1300, kOutX, kOutY, false, 0, S::eStillHot}, true},
          {{1500, kOutX, kOutY, false, 0, S::eStillHot}, false},
          {{1601, kOutX, kOutY, false, 0, S::eIdle}, false}}},
        {"prolonged: straight back to idle",
         1,
         {{{1000, kInX, kInY, true, 0, S::eStroking}, false},
          {{1010, kInX, kInY, true, 0, S::eNotInterested}, true},
          {{1030, kInX, kInY, false, 0, S::eIdle}, false}}},
        {"more fingers from the centre", 0, {{twoInCentre, false}}},
        {"more fingers from the centre, asked about a tap", 0, {{twoAsked, true}}, false},
        {"more fingers at the edge stroke on", 0, {{twoAtEdge, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CEdgeRegionFilter filter;
        Arm(filter, TouchPadOwner(), {kCentre});
        filter.SetTimeOut(300);
        filter.SetProlongSuppression(c.prolong);
        RunTaps(filter, c.steps, c.clearsTapCheck);
    }
}

// --- Button tap ---

TEST_F(VeltrapMachinesTest, ButtonTapSuppressesTheTapsThatGoWithAButton)
{
    using S = CButtonTapFilter;
    struct Case
    {
        const char* what;
        std::vector<std::pair<SStep, bool>> steps;
    };
    auto with = [](SStep step, uint32_t fingerState) {
        step.fingerState = fingerState;
        return step;
    };
    const uint32_t left = 0x1;
    SStep twoFingers{1000, kOutX, kOutY, true, 0, S::eIdle};
    twoFingers.fingers = 2;
    twoFingers.fingerState = left;
    const Case cases[] = {
        {"a release while the touch could be a tap: 300 ms",
         {{with({1000, kOutX, kOutY, true, 0, S::eStroking}, left), false},
          {with({1010, kOutX, kOutY, true, 1, S::eKeepSuppress}, eFSTapCandidate), false},
          {{1200, kOutX, kOutY, false, 1, S::eKeepSuppress}, false},
          {{1310, kOutX, kOutY, false, 1, S::eKeepSuppress}, false},
          {{1311, kOutX, kOutY, false, 0, S::eIdle}, false}}},
        {"a plain release",
         {{with({1000, kOutX, kOutY, true, 0, S::eStroking}, left), false},
          {{1010, kOutX, kOutY, true, 0, S::eNotInterested}, false},
          {{1020, kOutX, kOutY, false, 0, S::eIdle}, false}}},
        {"a tap asked about with the button held where the zones do not reach",
         {{with({1000, kOutX, kOutY, true, 0, S::eStroking}, left), false},
          {with({1010, kInX, kInY, true, 1, S::eSuppressing}, left), true},
          {{1020, kInX, kInY, false, 1, S::eSuppressing}, true},
          {with({1030, kInX, kInY, false, 1, S::eSuppressing}, eFSTapClick), false},
          {{1040, kInX, kInY, false, 0, S::eIdle}, false}}},
        {"a tap asked about with the button held inside the zones",
         {{with({1000, kInX, kInY, true, 0, S::eStroking}, left), false},
          {with({1010, kInX, kInY, true, 0, S::eNotInterested}, left), true}}},
        {"the button held after the finger lifted",
         {{with({1000, kOutX, kOutY, true, 0, S::eStroking}, left), false},
          {with({1010, kOutX, kOutY, false, 0, S::eIdle}, left), false}}},
        {"a touch without a button", {{SStep{1000, kOutX, kOutY, true, 0, S::eIdle}, false}}},
        {"more fingers", {{twoFingers, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CButtonTapFilter filter;
        Arm(filter, TouchPadOwner(), {kCentre});
        RunTaps(filter, c.steps);
    }
    CButtonTapFilter extended;
    Arm(extended, TouchPadOwner(), {kCentre});
    SStep press{1000, kOutX, kOutY, true, 0, S::eStroking};
    press.extendedState = 0x01;
    RunTaps(extended, {{press, false}});
}

// --- Active stick ---

class VeltrapStickTest : public VeltrapMachinesTest
{
protected:
    // A stick packet through the stick's own active-stick filter.
    void Stick(uint32_t time, int32_t dx, int32_t dy, uint32_t buttons = 0)
    {
        At(time);
        m_Packets.push_back(SProcessedPacket{});
        m_Packets.back().DeltaX = dx;
        m_Packets.back().DeltaY = dy;
        m_StickFilter.SetCurrentPacket(&m_Packets.back(), buttons);
    }
    void SetUp() override
    {
        VeltrapMachinesTest::SetUp();
        m_StickFilter.Init(&StickOwner());
        m_StickFilter.SetEnabled(1);
    }
    CActiveStickFilter m_StickFilter;
};

TEST_F(VeltrapStickTest, StickStatisticsKeepTheLargestMotionAndTheLastActivity)
{
    Stick(1000, -12, 3);
    Stick(1010, 4, -0x7FFFFFFF - 1);
    EXPECT_EQ(12u, CActiveStickFilter::m_sulLastStickMotionX);
    EXPECT_EQ(0x80000000u, CActiveStickFilter::m_sulLastStickMotionY);
    EXPECT_EQ(1010u, CActiveStickFilter::s_ulLastActiveTimeStamp);

    struct Case
    {
        const char* what;
        uint32_t time;
        int32_t dx;
        uint32_t buttons;
        bool reset;
        uint32_t lastActive;
    };
    // After the activity at 1010.
    const Case cases[] = {
        {"a button at rest 25 ms later keeps them", 1035, 0, 0x1, false, 1010},
        {"a button at rest 26 ms later clears them", 1036, 0, 0x4, true, 1010},
        {"a button with motion is activity", 1100, 1, 0x2, false, 1100},
        {"a packet at rest without buttons is activity", 1100, 0, 0x8, false, 1100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CActiveStickFilter::m_sulLastStickMotionX = 12;
        CActiveStickFilter::s_ulLastActiveTimeStamp = 1010;
        Stick(c.time, c.dx, 0, c.buttons);
        EXPECT_EQ(c.reset ? 0u : 12u, CActiveStickFilter::m_sulLastStickMotionX);
        EXPECT_EQ(c.lastActive, CActiveStickFilter::s_ulLastActiveTimeStamp);
    }

    // A button before any activity clears them too; a touchpad's packets feed nothing.
    CActiveStickFilter::s_ulLastActiveTimeStamp = veltrap::kNever;
    CActiveStickFilter::m_sulLastStickMotionX = 12;
    Stick(2000, 0, 0, 0x1);
    EXPECT_EQ(0u, CActiveStickFilter::m_sulLastStickMotionX);
    CActiveStickFilter touchpad;
    touchpad.Init(&TouchPadOwner());
    SProcessedPacket motion{};
    motion.DeltaX = 50;
    touchpad.SetCurrentPacket(&motion, 0);
    EXPECT_EQ(0u, CActiveStickFilter::m_sulLastStickMotionX);
    EXPECT_EQ(veltrap::kNever, CActiveStickFilter::s_ulLastActiveTimeStamp);
    // The stick's own filter never finds a violation.
    CActiveStickFilter::s_ulLastActiveTimeStamp = 1000;
    CActiveStickFilter::m_sulLastStickMotionX = 100;
    m_StickFilter.SetCurrentPacket(Packet({1001, kInX, kInY, true, 0, 0}), 0);
    EXPECT_EQ(0, m_StickFilter.IsViolation());
}

TEST_F(VeltrapStickTest, ATouchDuringStickMotionIsMarked)
{
    using S = CActiveStickFilter;
    struct Case
    {
        const char* what;
        int prolong;
        int32_t motion;
        std::vector<SStep> steps;
    };
    // Stick motion at 1000; threshold 5, time-out 500.
    const Case cases[] = {
        {"within the time-out",
         0,
         10,
         {{1100, kInX, kInY, true, 1, S::eIdle}, {1499, kInX, kInY, true, 1, S::eIdle}, {1500, kInX, kInY, true, 0, S::eIdle}}},
        {"prolonged until the finger lifts",
         1,
         10,
         {{1100, kInX, kInY, true, 1, S::eKeepSuppress},
          {3000, kInX, kInY, true, 1, S::eKeepSuppress},
          {3010, kInX, kInY, false, 0, S::eIdle},
          {3020, kInX, kInY, true, 0, S::eIdle}}},
        {"motion not above the threshold", 0, 5, {{1100, kInX, kInY, true, 0, S::eIdle}}},
        {"no finger", 0, 10, {{1100, kInX, kInY, false, 0, S::eIdle}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CActiveStickFilter::m_sulLastStickMotionX = 0;
        CActiveStickFilter::m_sulLastStickMotionY = 0;
        CActiveStickFilter::s_ulLastActiveTimeStamp = veltrap::kNever;
        Stick(1000, 0, c.motion);
        CActiveStickFilter filter;
        Arm(filter, TouchPadOwner());
        filter.SetTimeOut(500);
        filter.SetStickMotionThreshold(5);
        filter.SetProlongSuppression(c.prolong);
        Run(filter, c.steps);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const SProcessedPacket& packet = m_Packets[m_Packets.size() - c.steps.size() + i];
            EXPECT_EQ(c.steps[i].result ? eESSwitcherSuppressed : 0u, packet.ExtendedState);
            EXPECT_EQ(c.steps[i].result ? eSFMotion : 0u, packet.SuppressFlags);
        }
    }

    // A button pressed on the resting stick well after its motion: a touch right after is fine.
    CActiveStickFilter filter;
    Arm(filter, TouchPadOwner());
    filter.SetTimeOut(500);
    filter.SetStickMotionThreshold(5);
    Stick(1000, 10, 0);
    Stick(1030, 0, 0, 0x4);
    Run(filter, {{1040, kInX, kInY, true, 0, S::eIdle}});
    // The load puts the machine back to idle.
    filter.SetProlongSuppression(1);
    Stick(2000, 10, 0);
    Run(filter, {{2010, kInX, kInY, true, 1, S::eKeepSuppress}});
    filter.APILoadState("TouchPadPS2", eCurrentState);
    EXPECT_EQ(S::eIdle, filter.GetState());
}

// --- Keyboard starting zone ---

class VeltrapKeyboardTest : public VeltrapMachinesTest
{
protected:
    void SetUp() override
    {
        VeltrapMachinesTest::SetUp();
        Arm(m_Zone, TouchPadOwner(), {kCentre});
        m_Zone.SetTimeOut(100);
        m_Zone.SetFingerLiftThreshold(60000);
    }
    // One packet at time (its time stamp as well), judged with the palm detector's verdict v.
    int Judge(uint32_t time, uint32_t x, uint32_t y, bool down, int v, uint32_t fingerState = 0)
    {
        SStep step{time, x, y, down, 0, 0};
        step.fingerState = fingerState;
        At(time);
        m_Zone.SetCurrentPacket(Packet(step));
        return m_Zone.IsViolation(v, kKeyTime, kWindow, m_NewKey);
    }

    static const uint32_t kKeyTime = 1000;
    static const uint32_t kWindow = 100;
    CRecordingZoneFilter<CKeyboardStartingZone> m_Zone;
    int m_NewKey = 0;
};

TEST_F(VeltrapKeyboardTest, ProlongedATouchOutsideIsSuppressedForTheWindowAndTheTimeOut)
{
    m_Zone.SetProlongSuppression(1);
    struct Case
    {
        uint32_t time;
        uint32_t x, y;
        int v;
        int result;
    };
    const Case cases[] = {
        {1150, kOutX, kOutY, 0, 1}, {1199, kOutX, kOutY, 0, 1}, {1200, kOutX, kOutY, 0, 0},
        {1250, kOutX, kOutY, 0, 0}, {1150, kInX, kInY, 0, 0},   {1250, kOutX, kOutY, 1, 1},
        {1150, kInX, kInY, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.time << " " << c.x << " v " << c.v);
        EXPECT_EQ(c.result, Judge(c.time, c.x, c.y, true, c.v));
        EXPECT_EQ(CKeyboardStartingZone::eIdle, m_Zone.GetState());
    }
    EXPECT_TRUE(m_Zone.States.empty());
}

TEST_F(VeltrapKeyboardTest, ATouchStartingRightAfterTypingIsSuppressedOutsideAndFreedInside)
{
    using S = CKeyboardStartingZone;
    m_NewKey = 1;
    EXPECT_EQ(1, Judge(1010, kOutX, kOutY, true, 0));
    EXPECT_EQ(S::eKeepSuppress, m_Zone.GetState());
    // Without the release flag a button ends nothing.
    EXPECT_EQ(1, Judge(5000, kOutX + 100, kOutY, true, 0, 0x1));
    EXPECT_EQ(S::eKeepSuppress, m_Zone.GetState());
    EXPECT_EQ(1, m_NewKey);
    EXPECT_EQ(0, Judge(5010, kInX, kInY, true, 0));
    EXPECT_EQ(S::eNoSuppressing, m_Zone.GetState());
    EXPECT_EQ(0, m_NewKey);
    EXPECT_EQ(0, Judge(5020, kOutX, kOutY, true, 0));
    EXPECT_EQ(3, Judge(5030, kOutX, kOutY, false, 3));
    EXPECT_EQ(S::eIdle, m_Zone.GetState());

    // Starting inside: free at once.
    m_NewKey = 1;
    EXPECT_EQ(0, Judge(6000, kInX, kInY, true, 0));
    EXPECT_EQ(S::eNoSuppressing, m_Zone.GetState());
    EXPECT_EQ(0, m_NewKey);
    Judge(6010, kInX, kInY, false, 0);

    // A touch before the key: suppressed once the verdict comes.
    EXPECT_EQ(0, Judge(7000, kOutX, kOutY, true, 0));
    EXPECT_EQ(S::eHasFinger, m_Zone.GetState());
    EXPECT_EQ(1, Judge(7010, kOutX, kOutY, true, 1));
    EXPECT_EQ(S::eKeepSuppress, m_Zone.GetState());
    // Once the verdict is gone and nothing ends it, the touch goes free but stays watched.
    EXPECT_EQ(0, Judge(7020, kOutX, kOutY, true, 0));
    EXPECT_EQ(S::eKeepSuppress, m_Zone.GetState());
    EXPECT_EQ(0, Judge(7030, kOutX, kOutY, false, 0));
    EXPECT_EQ(S::eIdle, m_Zone.GetState());

    std::vector<std::string> reported;
    for (const auto& status : m_Zone.States)
        reported.push_back(status.name);
    EXPECT_EQ((std::vector<std::string>{"idle>KeepSuppress", "KeepSuppress>no Suppressing", "no Suppressing>idle",
                                        "idle>no Suppressing", "no Suppressing>idle", "idle>has finger",
                                        "has finger>KeepSuppress", "KeepSuppress>idle"}),
              reported);
}

TEST_F(VeltrapKeyboardTest, WithTheReleaseFlagAButtonOrTheTimeLimitEndsTheSuppression)
{
    using S = CKeyboardStartingZone;
    m_Zone.SetSuppressAfterKeypress(S::kSuppressFlagRelease);
    m_Zone.SetSuppressAfterKeypressEnable(1);
    m_Zone.SetSuppressAfterKeypressTimeout(500);
    struct Case
    {
        const char* what;
        uint32_t time;
        uint32_t x;
        bool down;
        uint32_t fingerState;
        int result;
        uint32_t state;
    };
    // Each case starts in KeepSuppress (a touch outside with the verdict at 1010), then v = 0.
    const Case cases[] = {
        {"down outside within the limit", 1400, kOutX, true, 0, 1, S::eKeepSuppress},
        {"down outside past the limit", 1501, kOutX, true, 0, 0, S::eNoSuppressing},
        {"down inside", 1400, kInX, true, 0, 0, S::eNoSuppressing},
        {"a button", 1400, kOutX, true, 0x1, 1, S::eNoSuppressing},
        {"lifted within the limit", 1400, kOutX, false, 0, 0, S::eKeepSuppress},
        {"lifted past the limit", 1501, kOutX, false, 0, 0, S::eNoSuppressing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CRecordingZoneFilter<CKeyboardStartingZone> zone;
        Arm(zone, TouchPadOwner(), {kCentre});
        zone.SetTimeOut(100);
        zone.SetFingerLiftThreshold(60000);
        zone.SetSuppressAfterKeypress(S::kSuppressFlagRelease);
        zone.SetSuppressAfterKeypressEnable(1);
        zone.SetSuppressAfterKeypressTimeout(500);
        int newKey = 0;
        At(1010);
        zone.SetCurrentPacket(Packet({1010, kOutX, kOutY, true, 0, 0}));
        ASSERT_EQ(1, zone.IsViolation(1, kKeyTime, kWindow, newKey));
        At(c.time);
        SStep step{c.time, c.x, c.x == kInX ? kInY : kOutY, c.down, 0, 0};
        step.fingerState = c.fingerState;
        zone.SetCurrentPacket(Packet(step));
        EXPECT_EQ(c.result, zone.IsViolation(0, kKeyTime, kWindow, newKey));
        EXPECT_EQ(c.state, zone.GetState());
    }
}

TEST_F(VeltrapKeyboardTest, RecentStickUseKeepsTheTouchSuppressedUntilItLifts)
{
    using S = CKeyboardStartingZone;
    EXPECT_EQ(1, Judge(1010, kOutX, kOutY, true, 1));
    CActiveStickFilter::s_ulLastActiveTimeStamp = 1000;
    EXPECT_EQ(1, Judge(1020, kInX, kInY, true, 0));
    EXPECT_EQ(S::eKeepSuppressUntilLift, m_Zone.GetState());
    EXPECT_EQ(1, Judge(90000, kInX, kInY, true, 0));
    EXPECT_EQ(0, Judge(90010, kInX, kInY, false, 5));
    EXPECT_EQ(S::eIdle, m_Zone.GetState());
    EXPECT_EQ("KeepSuppress>KeepSuppressUntilLift", m_Zone.States[1].name);

    // Stick use longer ago than the finger-lift threshold does not count.
    EXPECT_EQ(1, Judge(100000, kOutX, kOutY, true, 1));
    EXPECT_EQ(0, Judge(100010, kOutX, kOutY, true, 0));
    EXPECT_EQ(S::eKeepSuppress, m_Zone.GetState());
}

TEST_F(VeltrapKeyboardTest, EarlyOutHandsAVerdictBackUnjudged)
{
    using S = CKeyboardStartingZone;
    m_Zone.SetEarlyOutEnable(1);
    m_NewKey = 1;
    EXPECT_EQ(1, Judge(1010, kInX, kInY, true, 1));
    EXPECT_EQ(S::eNoSuppressing, m_Zone.GetState());
    EXPECT_TRUE(m_Zone.States.empty());
    EXPECT_EQ(0, Judge(1020, kInX, kInY, true, 0));
}
