// The gesture step of the multi-finger filter on a real pointing device with real finger filters,
// in shared-packet and packet-group modes: drags kept only while the dragging fingers agree, the
// two-, three- and four-finger taps, single taps dropped beside resting fingers or too far apart in
// time, the edge-tap and palm rules, and random tap and drag sequences that must leave no click
// behind.
#include "MFFilterFixture.h"

#include <random>

namespace
{
const uint32_t kTapActions = eFSLeftDecoded | eFSRightDecoded | eFSMiddleDecoded;
}  // namespace

class MFGestureTest : public MFGroupTest
{
protected:
    // The fingers' tap settings as loaded by default, with the two-finger tap a right click and
    // the three-finger tap a middle click.
    CMFProbe& MakeGesturePad(uint32_t fingers, bool groups = false)
    {
        CMFProbe& mf = groups ? MakeGroupPad(fingers) : MakePad(fingers);
        for (uint32_t i = 0; i < mf.GetNumFilters(); ++i)
        {
            Finger(i).m_ulMultifingerTapsDebounceTime = 65;
            Finger(i).m_ul2FingerTapAction = eButtonActionRightClick;
            Finger(i).m_ul3FingerTapAction = eButtonActionMiddleClick;
            Finger(i).m_ulMultiFingerTapFlags = 3;
        }
        return mf;
    }
    void TwoFingersDown(uint32_t status = eRawTwoFingers)
    {
        Primary(3000, 3000, status);
        Secondary(4500, 3000, status);
    }
    // The gesture step alone on finger i's last packet, outside group mode.
    SProcessedPacket Gesture(uint32_t finger)
    {
        SProcessedPacket packet = Finger(finger).m_LastProcessedPacket;
        packet.FilterIndex = finger;
        m_pMF->ProcessMultiFingerGesture(&packet, 0, 0, 1);
        return packet;
    }
    // Finger i's last packet: tapping, resting (in a button area) or no finger at all.
    void Tapping(uint32_t i, uint32_t tapTime = 4000)
    {
        Finger(i).m_LastProcessedPacket.FingerState = eFSLeftDecoded | eFSFingerDown;
        Finger(i).m_LastProcessedPacket.ExtendedState = 0;
        Finger(i).m_ulTapTime = tapTime;
    }
    void Resting(uint32_t i, bool buttonArea)
    {
        Finger(i).m_LastProcessedPacket.FingerState = eFSFingerDown;
        Finger(i).m_LastProcessedPacket.ExtendedState = buttonArea ? eESInLeftButtonArea : 0u;
    }
    void Absent(uint32_t i)
    {
        Finger(i).m_LastProcessedPacket.FingerState = 0;
        Finger(i).m_LastProcessedPacket.ExtendedState = 0;
    }
    void Advance(uint32_t ms) { filter_test::g_Milliseconds += ms; }
};

// --- Taps ---

TEST_F(MFGestureTest, TwoFingersTappingCloseInTimeGiveTheTwoFingerTapAndFarApartNothing)
{
    const struct
    {
        uint32_t apart;
        bool gesture;
    } cases[] = {{30, true}, {65, true}, {66, false}, {100, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.apart);
        CMFProbe& mf = MakeGesturePad(2);
        TwoFingersDown();
        Finger(0).m_ulTapTime = 4000;
        Finger(1).m_ulTapTime = 4000 + c.apart;
        Finger(0).m_ulAddBits = eFSLeftDecoded;
        Finger(1).m_ulAddBits = eFSLeftDecoded;
        // The first tap alone beside the other finger down: no click, no action.
        SProcessedPacket first = Primary(3000, 3000);
        EXPECT_EQ(0u, first.FingerState & (kTapActions | eFSTwoFingerTap));
        SProcessedPacket second = Secondary(4500, 3000);
        EXPECT_EQ(c.gesture ? eFSTwoFingerTap : 0u, second.FingerState & eFSTwoFingerTap);
        EXPECT_EQ(c.gesture ? static_cast<uint32_t>(eFSRightDecoded) : 0u, second.FingerState & kTapActions);
        EXPECT_EQ(c.gesture ? static_cast<uint32_t>(eOSButton3) : 0u, second.OSButtons & eOSButton3);
        EXPECT_EQ(c.gesture ? 2u : 1u, mf.m_uMultiFingerTapCount);
    }
}

TEST_F(MFGestureTest, AFirstTapCutsTheOtherFingersClickCountdowns)
{
    MakeGesturePad(3);
    Primary(3000, 3000);
    for (uint32_t i = 0; i < 3; ++i)
        Finger(i).m_ulTapClickPackets = 5;
    Tapping(0);
    Tapping(1);
    Resting(2, false);
    Gesture(1);
    EXPECT_EQ(5u, Finger(0).m_ulTapClickPackets);
    EXPECT_EQ(1u, Finger(1).m_ulTapClickPackets);
    EXPECT_EQ(1u, Finger(2).m_ulTapClickPackets);
}

TEST_F(MFGestureTest, FirstDownTimesCountOnlyWhenTheCriteriaAskForThem)
{
    const struct
    {
        uint32_t criteria;
        uint32_t downApart;
        uint32_t tapApart;
        bool gesture;
    } cases[] = {
        {2, 200, 10, true}, {1, 200, 10, false}, {1, 10, 200, true}, {3, 10, 200, false}, {0, 200, 200, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.criteria << " " << c.downApart << " " << c.tapApart);
        CMFProbe& mf = MakeGesturePad(2);
        Primary(3000, 3000);
        mf.m_ulSettings[CMFFilter::eMFMultifingerTapsTimeCriteria] = c.criteria;
        Tapping(0, 4000);
        Tapping(1, 4000 + c.tapApart);
        Finger(0).m_ulFingerInitDownTime = 3000;
        Finger(1).m_ulFingerInitDownTime = 3000 + c.downApart;
        EXPECT_EQ(c.gesture ? eFSTwoFingerTap : 0u, Gesture(1).FingerState & eFSTwoFingerTap);
    }
}

// One finger taps while another is down: by default nothing, else the tap-with-other-finger action.
TEST_F(MFGestureTest, ASingleTapBesideAnotherFingerFollowsTheSuppressionSetting)
{
    const uint32_t kOtherFingerAction = eButtonActionRightClick;
    const struct
    {
        const char* name;
        uint32_t suppress;
        bool buttonArea;
        bool inZone;
        bool palm;
        bool action;
    } cases[] = {
        {"DefaultAlone", 1, false, false, false, false},
        {"RestingInAButtonArea", 1, true, false, false, true},
        {"NoSuppression", 0, false, false, false, true},
        {"PalmBeside", 1, false, false, true, true},
        {"DroppedInsideAButtonZone", 3, true, true, false, false},
        {"KeptOutsideTheButtonZones", 3, true, false, false, true},
        {"ZoneRuleNeedsAFingerInAButtonArea", 2, false, true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeGesturePad(2);
        TwoFingersDown();
        mf.m_ulSettings[CMFFilter::eMFSuppressTapWithOtherFingerPresent] = c.suppress;
        mf.m_ulSettings[CMFFilter::eMFTapWithOtherFingerPresentAction] = kOtherFingerAction;
        Tapping(0);
        Resting(1, c.buttonArea);
        CFingerProbe& tapper = Finger(0);
        const uint32_t x = tapper.m_XAxis.TouchDownPosition;
        const uint32_t open = 0xFFFFFFFF;
        // Inside: the left zone open on every side; outside: both zones start right of the touch.
        tapper.m_ulLeftButtonZoneL = c.inZone ? open : x + 1;
        tapper.m_ulLeftButtonZoneR = tapper.m_ulLeftButtonZoneT = tapper.m_ulLeftButtonZoneB = open;
        tapper.m_ulRightButtonZoneL = x + 1;
        tapper.m_ulRightButtonZoneR = tapper.m_ulRightButtonZoneT = tapper.m_ulRightButtonZoneB = open;
        if (c.palm)
        {
            auto* own = new CPalmVerdict;
            own->m_bEnabled = 1;
            delete mf.m_pPalmDetect;
            mf.m_pPalmDetect = own;
            auto* finger = new CPalmVerdict;
            finger->m_bPalm = 1;
            delete tapper.m_pPalmDetect;
            tapper.m_pPalmDetect = finger;
        }
        const SProcessedPacket packet = Gesture(0);
        EXPECT_EQ(c.action ? static_cast<uint32_t>(eFSRightDecoded) : 0u, packet.FingerState & kTapActions);
        EXPECT_EQ(0u, packet.FingerState & (eFSTwoFingerTap | eFSThreeFingerTap));
    }
}

// Maximum finger count M, tapping fingers T, resting fingers R (the last of them in a button area
// when asked), with as many finger filters as given.
TEST_F(MFGestureTest, TheFingerCountAndTapCountChooseTheGesture)
{
    const struct
    {
        uint32_t fingers;
        uint32_t taps;
        uint32_t resting;
        bool buttonArea;
        uint32_t filters;
        uint32_t allow2F;
        uint32_t fingerState;
        uint32_t suppressFlags;
    } cases[] = {
        {2, 1, 2, false, 3, 0, 0, 0},
        {2, 2, 0, false, 2, 0, eFSTwoFingerTap | eFSRightDecoded, 0},
        {3, 1, 0, false, 1, 0, eFSThreeFingerTap | eFSMiddleDecoded, 0},
        {3, 1, 1, false, 2, 0, 0, 0},
        {3, 1, 1, true, 2, 1, eFSTwoFingerTap | eFSRightDecoded, 0},
        {3, 1, 1, false, 2, 1, 0, 0},
        {3, 1, 1, true, 3, 1, 0, 0},
        {3, 2, 0, false, 2, 0, eFSThreeFingerTap | eFSMiddleDecoded, 0},
        {3, 2, 1, true, 3, 0, eFSTwoFingerTap | eFSRightDecoded, 0},
        {3, 2, 1, false, 3, 0, 0, 0},
        {3, 3, 0, false, 3, 0, eFSThreeFingerTap | eFSMiddleDecoded, 0},
        {4, 3, 1, true, 4, 0, eFSThreeFingerTap | eFSMiddleDecoded, 0},
        {4, 3, 1, false, 4, 0, 0, 0},
        {4, 4, 0, false, 4, 0, 0, eSFFourFingerTap},
        {4, 2, 2, true, 4, 0, 0, 0},
        {5, 5, 0, false, 5, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "M " << c.fingers << " T " << c.taps << " R " << c.resting << " area "
                                        << c.buttonArea << " filters " << c.filters << " allow " << c.allow2F);
        CMFProbe& mf = MakeGesturePad(c.filters);
        Primary(3000, 3000);
        mf.m_uMaxFingerCount = c.fingers;
        mf.m_ulSettings[CMFFilter::eMFAllow2FTapWithRestingFinger] = c.allow2F;
        for (uint32_t i = 0; i < c.filters; ++i)
        {
            if (i < c.taps)
                Tapping(i);
            else if (i < c.taps + c.resting)
                Resting(i, c.buttonArea && i + 1 == c.taps + c.resting);
            else
                Absent(i);
        }
        const SProcessedPacket packet = Gesture(0);
        EXPECT_EQ(c.fingerState, packet.FingerState & (eFSTwoFingerTap | eFSThreeFingerTap | kTapActions));
        EXPECT_EQ(c.suppressFlags, packet.SuppressFlags & eSFFourFingerTap);
    }
}

TEST_F(MFGestureTest, TapsOfAnUnfinishedTouchWaitForTheOtherFingersChance)
{
    CMFProbe& mf = MakeGesturePad(2);
    TwoFingersDown(eRawThreeFingers);
    ASSERT_EQ(3u, mf.m_uMaxFingerCount);
    const uint32_t now = filter_test::g_Milliseconds;
    Finger(0).m_ulTapTime = now - 60;
    Finger(1).m_ulTapTime = now - 50;
    Finger(0).m_ulAddBits = eFSLeftDecoded;
    Finger(1).m_ulAddBits = eFSLeftDecoded;
    Primary(3000, 3000, eRawThreeFingers);
    // Two taps, the third finger lifted untapped: not yet.
    SProcessedPacket packet = Secondary(4500, 3000, eRawThreeFingers);
    EXPECT_EQ(0u, packet.FingerState & (eFSThreeFingerTap | eFSTwoFingerTap | kTapActions));
    // Twice the debounce time after the tap: a three-finger tap on a pad with two finger filters.
    Advance(79);
    EXPECT_EQ(0u, Secondary(4500, 3000, eRawThreeFingers).FingerState & eFSThreeFingerTap);
    Advance(1);
    packet = Secondary(4500, 3000, eRawThreeFingers);
    EXPECT_EQ(eFSThreeFingerTap | eFSMiddleDecoded, packet.FingerState & (eFSThreeFingerTap | kTapActions));
    EXPECT_EQ(2u, mf.m_uMultiFingerTapCount);
    // A touch that already reached more taps gives no smaller gesture.
    mf.m_uMultiFingerTapCount = 3;
    EXPECT_EQ(0u, Secondary(4500, 3000, eRawThreeFingers).FingerState & eFSThreeFingerTap);
    EXPECT_EQ(3u, mf.m_uMultiFingerTapCount);

    // The count belongs to one touch.
    Finger(0).m_ulAddBits = 0;
    Finger(1).m_ulAddBits = 0;
    for (int i = 0; i < 4 && mf.m_bTouchInProgress; ++i)
    {
        Primary(3000, 3000, 0, 0);
        Secondary(4500, 3000, 0, 0);
    }
    ASSERT_EQ(0u, mf.m_bTouchInProgress);
    Primary(3000, 3000);
    EXPECT_EQ(0u, mf.m_uMultiFingerTapCount);
}

TEST_F(MFGestureTest, EdgeTapsComeOffTheTapsUnlessOtherTapsAreAllowed)
{
    const struct
    {
        const char* name;
        bool edge[2];
        int palmAllows;
        uint32_t withoutCheck;
        bool gesture;
        uint32_t count;
    } cases[] = {
        {"OneEdgeTap", {true, false}, 0, 0, false, 1},
        {"OneEdgeTapPalmAllowsOthers", {true, false}, 1, 0, true, 2},
        {"OneEdgeTapWithoutCheck", {false, true}, 0, 1, true, 2},
        {"EveryTapAnEdgeTap", {true, true}, 0, 0, false, 0},
        {"TwoEdgeTapsPalmAllowsOnlyOne", {true, true}, 1, 0, false, 0},
        {"TwoEdgeTapsWithoutCheck", {true, true}, 0, 1, true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeGesturePad(2);
        Primary(3000, 3000);
        auto* palm = new CPalmVerdict;
        palm->m_bOtherTapsAfterEdgeTap = c.palmAllows;
        delete mf.m_pPalmDetect;
        mf.m_pPalmDetect = palm;
        mf.m_ulSettings[CMFFilter::eMFMultiFingerTapWithoutCheckViolated] = c.withoutCheck;
        for (uint32_t i = 0; i < 2; ++i)
        {
            Tapping(i);
            Finger(i).m_bEdgeTapViolated = c.edge[i];
        }
        const SProcessedPacket packet = Gesture(1);
        EXPECT_EQ(c.gesture ? eFSTwoFingerTap : 0u, packet.FingerState & eFSTwoFingerTap);
        EXPECT_EQ(0u, packet.FingerState & eFSLeftDecoded);
        EXPECT_EQ(c.count, mf.m_uMultiFingerTapCount);
    }
}

TEST_F(MFGestureTest, AOneFingerTouchLosesTheClickOfAnEdgeTap)
{
    for (bool edge : {false, true})
    {
        SCOPED_TRACE(edge);
        CMFProbe& mf = MakeGesturePad(2);
        Primary(3000, 3000, 0);
        ASSERT_EQ(1u, mf.m_uMaxFingerCount);
        Tapping(0);
        Finger(0).m_bEdgeTapViolated = edge;
        EXPECT_EQ(edge ? 0u : eFSLeftDecoded, Gesture(0).FingerState & eFSLeftDecoded);
    }
}

// --- Drags ---

TEST_F(MFGestureTest, OutsideGroupsADragStandsOnlyWhenTheDraggingFingersAgree)
{
    const struct
    {
        const char* name;
        uint32_t bits[2];
        uint32_t tapping;
        bool stands;
        bool twoFingerTap;
        bool cancelled;
    } cases[] = {
        {"BothDragWithBothTapsPending", {eFSDragButton | eFSLeftDecoded, eFSDragButton | eFSLeftDecoded}, 2, true, true,
         false},
        {"OneDragTwoTapsPending", {0, eFSDragButton | eFSLeftDecoded}, 2, false, false, false},
        {"TwoLocksWithTapsPending", {eFSDragButton | eFSLockButton, eFSDragButton | eFSLockButton | eFSLeftDecoded}, 2,
         false, false, true},
        {"OneLockingDragNoTap", {0, eFSDragButton | eFSLockButton | eFSLeftDecoded}, 0, true, false, false},
        {"OneDragNoLockNoTap", {0, eFSDragButton | eFSLeftDecoded}, 0, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeGesturePad(2);
        TwoFingersDown();
        for (uint32_t i = 0; i < 2; ++i)
        {
            Finger(i).m_ulAddBits = c.bits[i];
            Finger(i).m_bForceTapPending = i < c.tapping;
            Finger(i).m_bTapPending = i < c.tapping;
            Finger(i).m_bForceDragLock = c.cancelled;
        }
        Primary(3000, 3000);
        const SProcessedPacket packet = Secondary(4500, 3000);
        const uint32_t kept = c.stands ? c.bits[1] & eFSDragButton : 0;
        EXPECT_EQ(kept, packet.FingerState & eFSDragButton);
        EXPECT_EQ(c.stands && !c.twoFingerTap ? c.bits[1] & eFSLeftDecoded : 0u, packet.FingerState & eFSLeftDecoded);
        EXPECT_EQ(c.twoFingerTap ? eFSTwoFingerTap | eFSRightDecoded : 0u,
                  packet.FingerState & (eFSTwoFingerTap | eFSRightDecoded));
        if (!c.stands)
        {
            EXPECT_EQ(0u, Finger(0).m_LastProcessedPacket.FingerState & (eFSDragButton | eFSLeftDecoded));
        }
        if (c.cancelled)
        {
            for (uint32_t i = 0; i < 2; ++i)
                EXPECT_EQ(0u, Finger(i).m_bDragLocked) << i;
        }
    }
}

TEST_F(MFGestureTest, ADisagreeingDragLeavesTheHeldBackPacketsOfItsFingers)
{
    MakeGesturePad(3);
    Primary(3000, 3000);
    m_pDevice->SetDelayedPacketTypes(DELAYED_PACKET_INTERPOLATED);
    for (uint32_t i = 0; i < 3; ++i)
    {
        Finger(i).m_DelayedPackets[0].FingerState = eFSDragButton | eFSLeftDecoded | eFSLeftButton;
        Finger(i).m_bTapPending = 1;
    }
    Tapping(0);
    Finger(1).m_LastProcessedPacket.FingerState = eFSDragButton | eFSLeftDecoded | eFSFingerDown;
    // One drag with three taps pending: finger 1 and the finger below it lose drag and click.
    const SProcessedPacket packet = Gesture(1);
    EXPECT_EQ(0u, packet.FingerState & (eFSDragButton | eFSLeftDecoded));
    EXPECT_EQ(0u, Finger(0).m_LastProcessedPacket.FingerState & eFSLeftDecoded);
    EXPECT_EQ(static_cast<uint32_t>(eFSLeftButton), Finger(0).m_DelayedPackets[0].FingerState);
    EXPECT_EQ(static_cast<uint32_t>(eFSLeftButton), Finger(1).m_DelayedPackets[0].FingerState);
    EXPECT_EQ(eFSDragButton | eFSLeftDecoded | eFSLeftButton, Finger(2).m_DelayedPackets[0].FingerState);
}

TEST_F(MFGroupTest, InAGroupTheGroupsDragCountChoosesTheGesture)
{
    const struct
    {
        uint32_t dragging;
        uint32_t tapping;
        uint32_t kept;  // of the dragging fingers' drag and click bits
        uint32_t gesture;
    } cases[] = {
        {1, 1, eFSDragButton | eFSLeftDecoded, 0},
        {2, 2, eFSDragButton, eFSTwoFingerTap},
        {3, 3, eFSDragButton, eFSThreeFingerTap},
        {4, 4, eFSDragButton, 0},
        // Disagreeing fingers: the group clears the bits and no gesture is made.
        {2, 1, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dragging << " dragging, " << c.tapping << " tapping");
        MakeGroupPad(4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            Finger(i).m_ulAddBits = i < c.dragging ? eFSDragButton | eFSLeftDecoded : 0;
            Finger(i).m_bForceTapPending = i < c.tapping;
        }
        EXPECT_EQ(1, Group(4));
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ((k < c.dragging ? c.kept : 0u) | c.gesture,
                      m_Packets[k].FingerState & (eFSDragButton | eFSLeftDecoded | eFSTwoFingerTap | eFSThreeFingerTap))
                << k;
    }
}

TEST_F(MFGestureTest, ASecondFingerDuringAOneFingerDragEndsItUnlessAllowed)
{
    const struct
    {
        uint32_t allow;
        uint32_t fingers;
        bool cancelled;
    } cases[] = {{0, 2, true}, {1, 2, false}, {0, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "allow " << c.allow << " fingers " << c.fingers);
        CMFProbe& mf = MakeGesturePad(2);
        Primary(3000, 3000);
        mf.m_ulSettings[CMFFilter::eMFAllowDragWith2ndFinger] = c.allow;
        mf.m_uMaxFingerCount = c.fingers;
        for (uint32_t i = 0; i < 2; ++i)
        {
            Finger(i).m_bDragActive = 1;
            Finger(i).m_bDragLocked = 1;
        }
        Finger(0).m_ulDragFingerCount = 1;
        Resting(0, false);
        Absent(1);
        Gesture(0);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_EQ(c.cancelled ? 0u : 1u, Finger(i).m_bDragLocked) << i;
    }
}

// --- Bad input ---

// Random taps and drags of up to ten fingers, with more fingers reported than the pad has filters,
// in both modes: nothing breaks, and once every finger is lifted no click stays behind.
TEST_F(MFGestureTest, RandomTapAndDragSequencesLeaveNoClickBehind)
{
    std::mt19937 random(47);
    const uint32_t bitChoices[] = {0,
                                   eFSLeftDecoded,
                                   eFSDragButton,
                                   eFSDragButton | eFSLeftDecoded,
                                   eFSLockButton,
                                   eFSDragButton | eFSLockButton | eFSLeftDecoded};
    const uint32_t statuses[] = {0, eRawTwoFingers, eRawThreeFingers, eRawTwoFingers | eRawThreeFingers};
    for (int round = 0; round < 12; ++round)
    {
        const bool groups = round % 2 == 1;
        const uint32_t filters = 1 + random() % 10;
        SCOPED_TRACE(testing::Message() << "round " << round << " filters " << filters << " groups " << groups);
        CMFProbe& mf = MakeGesturePad(filters, groups);
        for (int step = 0; step < 150; ++step)
        {
            for (uint32_t i = 0; i < filters; ++i)
            {
                Finger(i).m_ulAddBits = bitChoices[random() % 6];
                Finger(i).m_bForceTapPending = random() % 3 == 0;
                Finger(i).m_ulTapTime = filter_test::g_Milliseconds - random() % 200;
                Finger(i).m_bEdgeTapViolated = random() % 5 == 0;
            }
            mf.m_ulSettings[CMFFilter::eMFMultifingerTapsTimeCriteria] = random() % 4;
            Advance(random() % 40);
            const uint8_t z = random() % 3 ? kZ : 0;
            if (groups)
            {
                const uint32_t count = 1 + random() % 10;
                for (uint32_t k = 0; k < count; ++k)
                {
                    m_Raw[k] = Absolute(static_cast<int32_t>(random() % 12), 1500 + random() % 3000,
                                        1500 + random() % 3000, z, statuses[random() % 4]);
                    m_Packets[k] = SProcessedPacket();
                    m_Packets[k].PacketKind = ePacketKindFinger;
                }
                Group(count);
            }
            else if (random() % 2)
                Send(Absolute(static_cast<int32_t>(random() % 12) - 4, 1500 + random() % 3000, 1500 + random() % 3000,
                              z, statuses[random() % 4]));
            else
                Send(SecondaryRaw(1500 + random() % 3000, 1500 + random() % 3000, z, m_ulTime += 12,
                                  statuses[random() % 4]));
        }
        // Every finger lifts and stays lifted past every click window.
        for (uint32_t i = 0; i < filters; ++i)
        {
            Finger(i).m_ulAddBits = 0;
            Finger(i).m_bForceTapPending = 0;
            Finger(i).m_bForceDragLock = 0;
        }
        for (int step = 0; step < 60; ++step)
        {
            Advance(12);
            for (uint32_t i = 0; i < filters; ++i)
                Send(Absolute(static_cast<int32_t>(i), 0, 0, 0));
        }
        for (uint32_t i = 0; i < filters; ++i)
        {
            EXPECT_EQ(0u, Finger(i).m_ulTapClickPackets) << i;
            EXPECT_EQ(0u, Finger(i).m_LastProcessedPacket.FingerState & kTapActions) << i;
        }
        if (const SProcessedPacket* last = m_pDevice->FindQPacket(Newest()))
        {
            EXPECT_EQ(0u, last->FingerState & kTapActions);
        }
    }
}
