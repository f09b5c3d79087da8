// Clicks of a clickable pad through the multi-finger filter on a real pointing device with real
// finger filters: the press and its decoding into buttons, the two-stage debounce, the click edges
// with their unrolling and suppressed motion, the release, the clicking fingers, and the force
// clicks of force-sensing pads with their filter, thresholds and turn into a locked drag.
#include "MFFilterFixture.h"

#include <cstring>

namespace
{
const uint32_t kOneButtonKnapdeck = 0x100000;
const uint32_t kTwoButtonKnapdeck = 0x100;
// Button modes: one that decides at once, and a two-stage one.
const uint32_t kPresswise = 0x10;
const uint32_t kTwoStage = 0x04;
}  // namespace

class MFClickTest : public MFFilterTest
{
protected:
    // A clickable pad of the kind with the button mode on finger filter 0; button actions on.
    CMFProbe& MakeKnapdeck(uint32_t kind = kOneButtonKnapdeck, uint32_t mode = kPresswise, uint32_t fingers = 2)
    {
        CMFProbe& mf = MakePad(fingers, [kind](CPipelineDevice& device) { device.m_ulExtCapabilities4 |= kind; });
        Finger(0).m_ulKnapdeckButtonMode = mode;
        mf.m_ulKnapdeckDebounceTime = 0;
        mf.m_ulKnapdeckButtonPacketSuppressLimit = 0;
        mf.m_bKnapdeckLeftClickWithNoFinger = 0;
        mf.EnableButtonActions(1);
        return mf;
    }

    // One finger packet of finger filter `index`, `fingers` counted, in proximity unless hovering.
    SProcessedPacket FingerPacket(uint32_t fingers = 1, uint32_t index = 0, bool proximity = true)
    {
        SProcessedPacket p{};
        p.FilterIndex = index;
        p.PacketKind = ePacketKindFinger;
        p.TimeStamp = m_ulTime;
        p.SequenceNumber = ++m_ulSequence;
        p.ExtraFingerState = fingers;
        p.FingerState = (fingers ? eFSFingerDown : 0u) | (proximity ? eFSProximity : 0u);
        return p;
    }

    // The click step on a packet `after` ms later; returns the packet's button bits.
    uint32_t Click(uint32_t status, SProcessedPacket p, uint32_t after = 0)
    {
        m_ulTime += after;
        p.TimeStamp = m_ulTime;
        m_pMF->ProcessPhysicalButtons(status, &p);
        m_Last = p;
        return p.FingerState & (eFSLeftButton | eFSRightButton | eFSMiddleButton);
    }

    void UseForceDefaults(CMFProbe& mf)
    {
        for (int i = CMFFilter::eMFTotalForceClickThreshold; i <= CMFFilter::eMFForceFilterSmoothing; ++i)
            mf.m_ulSettings[i] = CMFFilter::s_ParameterDefinitions[i].defaultValue;
        mf.m_ulSettings[CMFFilter::eMFUseInitialClickFingerCountForThreshold] = 0;
    }

    // A group whose finger packets carry the given forces.
    void ForceGroup(uint32_t count, const uint32_t* forces)
    {
        for (uint32_t k = 0; k < count; ++k)
        {
            m_Raw[k] = Absolute(static_cast<int32_t>(k), 3000, 3000, kZ);
            m_Packets[k] = SProcessedPacket();
            m_Packets[k].PacketKind = ePacketKindFinger;
            m_Packets[k].FingerForce = forces[k];
        }
        m_pMF->ProcessGroupForce(m_Raw, m_Packets, count, m_Force, m_Force, 1, count);
    }

    SProcessedPacket m_Last{};
    uint32_t m_ulSequence = 100;
    SRawPacket m_Raw[12]{};
    SProcessedPacket m_Packets[12]{};
    int32_t m_Force[4]{};
};

// --- Pressing ---

TEST_F(MFClickTest, APadThatIsNoKnapdeckCancelsLockingDragsAndPassesButtonsOn)
{
    const uint32_t statuses[] = {eRawLeftButton, 0x1, 0x00010000, 0x02000000};
    for (uint32_t status : statuses)
    {
        SCOPED_TRACE(status);
        CMFProbe& mf = MakePad(2);
        mf.EnableButtonActions(1);
        Finger(1).m_bDragActive = Finger(1).m_bDragLocked = 1;
        SProcessedPacket p = FingerPacket();
        Click(status, p);
        EXPECT_EQ(0u, Finger(1).m_bDragLocked);
        EXPECT_EQ(0u, mf.GetDecodedButtons());
    }
    // The raw buttons reach the packet unchanged, and nothing pressed keeps the drag.
    MakePad(2).EnableButtonActions(1);
    m_pMF->m_ulHasBothButtonFeature = 0;
    EXPECT_EQ(eFSLeftButton | eFSRightButton, Click(eRawLeftButton | eRawRightButton, FingerPacket()) & ~eFSMiddleButton);
    Finger(1).m_bDragActive = Finger(1).m_bDragLocked = 1;
    EXPECT_EQ(0u, Click(eRawOneFinger, FingerPacket()));
    EXPECT_EQ(1u, Finger(1).m_bDragLocked);
}

TEST_F(MFClickTest, APressNeedsTheKindsPressBitAndIsDroppedByDragsAndPalmFingers)
{
    const struct
    {
        const char* name;
        uint32_t kind;
        uint32_t status;
        uint32_t mode;
        bool tapDragSetting;
        bool drag;
        bool palm;
        bool pressed;
    } cases[] = {
        {"OneButtonPress", kOneButtonKnapdeck, eRawMiddleButton, 0x4, false, false, false, true},
        {"OneButtonRightBitIsNoPress", kOneButtonKnapdeck, 0x1, 0x4, false, false, false, false},
        {"TwoButtonLeft", kTwoButtonKnapdeck, 0x4, 0x4, false, false, false, true},
        {"TwoButtonRight", kTwoButtonKnapdeck, 0x1, 0x4, false, false, false, true},
        {"TwoButtonMiddleBitIsNoPress", kTwoButtonKnapdeck, eRawMiddleButton, 0x4, false, false, false, false},
        {"DragWithoutTheSettingStillPresses", kOneButtonKnapdeck, eRawMiddleButton, 0x4, false, true, false, true},
        {"IgnoredDuringATapDrag", kOneButtonKnapdeck, eRawMiddleButton, 0x4, true, true, false, false},
        {"PalmFingerIgnoresThePress", kOneButtonKnapdeck, eRawMiddleButton, 0x60004, false, false, true, false},
        {"IgnoringAloneCountsNoPalm", kOneButtonKnapdeck, eRawMiddleButton, 0x40004, false, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeKnapdeck(c.kind, c.mode);
        mf.m_bKnapdeckLeftClickWithNoFinger = 1;
        mf.m_ulSettings[CMFFilter::eMFIgnoreClickingIfTapDragInProgress] = c.tapDragSetting;
        Finger(1).m_bDragActive = c.drag;
        SProcessedPacket p = FingerPacket(0, 0, false);
        if (c.palm)
            p.SuppressFlags = eSFPalmViolation;
        Click(c.status, p);
        EXPECT_EQ(c.pressed ? 0x4u : 0u, mf.GetDecodedButtons());
    }
}

TEST_F(MFClickTest, APalmFingerTakesEveryButtonBitOfThePress)
{
    CMFProbe& mf = MakeKnapdeck(kTwoButtonKnapdeck, 0x60004);
    mf.m_ulChosenAction = 1;
    SProcessedPacket p = FingerPacket(1);
    p.SuppressFlags = eSFPalmViolation;
    EXPECT_EQ(0u, Click(eRawLeftButton | eRawRightButton | eRawOneFinger, p));
    EXPECT_EQ(0u, mf.GetDecodedButtons());
    EXPECT_EQ(0u, m_Last.ExtendedState & (eESInLeftButtonArea | eESInRightButtonArea));
}

TEST_F(MFClickTest, ThePressWithNoFingerIsALeftClick)
{
    const struct
    {
        const char* name;
        bool setting;
        uint32_t counted;
        bool proximity;
        uint32_t kind;
        uint32_t decoded;
        uint32_t state;
    } cases[] = {
        {"NoFinger", true, 0, false, ePacketKindFinger, 0x4, 2},
        {"SettingOff", false, 0, false, ePacketKindFinger, 0, 0},
        {"CountedFinger", true, 1, false, ePacketKindFinger, 0, 0},
        {"FingerInProximity", true, 0, true, ePacketKindFinger, 0, 1},
        {"MadeUpPacket", true, 0, false, ePacketKindSynthetic, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeKnapdeck();
        mf.m_bKnapdeckLeftClickWithNoFinger = c.setting;
        SProcessedPacket p = FingerPacket(c.counted, 0, c.proximity);
        p.PacketKind = c.kind;
        const uint32_t buttons = Click(eRawMiddleButton, p);
        EXPECT_EQ(c.decoded, mf.GetDecodedButtons());
        EXPECT_EQ(c.decoded ? eFSLeftButton : 0u, buttons);
        EXPECT_EQ(c.state, mf.GetKnapdeckState());
    }
}

TEST_F(MFClickTest, ClickActionsMapOntoButtons)
{
    CMFProbe& mf = MakeKnapdeck();
    Finger(1).m_ulPhysButtonForRightClick = 0x1;
    Finger(1).m_ulPhysButtonForCornerClick = 0x80000;
    const struct
    {
        uint32_t action;
        uint32_t buttons;
    } cases[] = {{0x01, 0x4},     {0x02, 0x1},     {0x04, 0x2},      {0x08, 0x80000}, {0x10, 0x10000},
                 {0x20, 0x20000}, {0x40, 0x40000}, {0x80, 0x100000}, {0x05, 0x6},     {0x100, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.action);
        mf.SetDecodedButtons(0);
        mf.MapClickingToButtons(c.action, 1);
        EXPECT_EQ(c.buttons, mf.GetDecodedButtons());
    }
    // The finger's own right and corner buttons; a finger the pad has no filter for adds none.
    Finger(0).m_ulPhysButtonForRightClick = 0x4;
    mf.SetDecodedButtons(0);
    mf.MapClickingToButtons(0x02, 0);
    EXPECT_EQ(0x4u, mf.GetDecodedButtons());
    mf.SetDecodedButtons(0);
    mf.MapClickingToButtons(0x0A, 7);
    EXPECT_EQ(0u, mf.GetDecodedButtons());
}

TEST_F(MFClickTest, TwoStageClicksShowNoButtonUntilTheDebounceEnds)
{
    CMFProbe& mf = MakeKnapdeck(kOneButtonKnapdeck, kTwoStage);
    mf.m_ulKnapdeckDebounceTime = 65;
    // The decoder first says right, then left: the later decision replaces the earlier.
    mf.m_ulChosenAction = 0x02;
    EXPECT_EQ(0u, Click(eRawMiddleButton, FingerPacket(2)));
    mf.m_ulChosenAction = 0x01;
    EXPECT_EQ(0u, Click(eRawMiddleButton, FingerPacket(1), 40));
    EXPECT_EQ(0u, Click(eRawMiddleButton, FingerPacket(1), 24));
    EXPECT_EQ(eFSLeftButton, Click(eRawMiddleButton, FingerPacket(1), 1));
    // Frozen: what the decoder says now no longer counts.
    mf.m_ulChosenAction = 0x02;
    EXPECT_EQ(eFSLeftButton, Click(eRawMiddleButton, FingerPacket(1), 30));
    EXPECT_EQ(0x4u, mf.GetDecodedButtons());
}

// --- Click edges ---

TEST_F(MFClickTest, ADecodedPressUnrollsOnceAndSuppressesTheNextPackets)
{
    CMFProbe& mf = MakeKnapdeck();
    mf.m_ulKnapdeckButtonPacketSuppressLimit = 3;
    mf.m_ulChosenAction = 1;
    Finger(0).m_bUnrollArmed = 1;
    Finger(1).m_bTapCandidate = 1;
    SProcessedPacket p = FingerPacket(1);
    p.DeltaX = 9;
    EXPECT_EQ(eFSLeftButton, Click(eRawMiddleButton, p));
    EXPECT_EQ(0u, Finger(0).m_bUnrollArmed);
    EXPECT_EQ(p.SequenceNumber, Finger(0).GetLastButtonChangeSeqNo());
    EXPECT_EQ(0u, Finger(1).m_bTapCandidate);
    // Three packets lose their motion: this one and two more.
    EXPECT_EQ(2u, Finger(0).m_ulClickSuppressPackets);
    const uint32_t first = p.SequenceNumber;
    Click(eRawMiddleButton, FingerPacket(1), 12);
    EXPECT_EQ(first, Finger(0).GetLastButtonChangeSeqNo());
    EXPECT_EQ(1u, Finger(0).m_ulClickSuppressPackets);
    EXPECT_EQ(2u, mf.GetKnapdeckState());
}

TEST_F(MFClickTest, ATwoFingerLeftClickOutsideTheAreasSuppressesNothing)
{
    for (bool inArea : {false, true})
    {
        SCOPED_TRACE(inArea);
        CMFProbe& mf = MakeKnapdeck();
        mf.m_ulKnapdeckButtonPacketSuppressLimit = 3;
        mf.m_ulChosenAction = 1;
        CFingerProbe& f0 = Finger(0);
        f0.m_ulLeftButtonZoneL = 0;
        f0.m_ulLeftButtonZoneR = 1000;
        f0.m_ulLeftButtonZoneT = 1000;
        f0.m_ulLeftButtonZoneB = 0;
        f0.m_ulRightButtonZoneL = 1001;
        f0.m_ulRightButtonZoneR = 2000;
        f0.m_ulRightButtonZoneT = 1000;
        f0.m_ulRightButtonZoneB = 0;
        f0.m_bUnrollArmed = 1;
        SProcessedPacket p = FingerPacket(2);
        p.X = inArea ? 500 : 5000;
        p.Y = inArea ? 500 : 5000;
        Click(eRawMiddleButton, p);
        // In an area: the limit, less this packet.
        EXPECT_EQ(inArea ? 2u : 0u, f0.m_ulClickSuppressPackets);
    }
}

TEST_F(MFClickTest, APressThatDecidesNothingWaitsInStateOneOrThree)
{
    CMFProbe& mf = MakeKnapdeck();
    Click(eRawMiddleButton, FingerPacket(1));
    EXPECT_EQ(1u, mf.GetKnapdeckState());
    Click(eRawMiddleButton, FingerPacket(1), 12);
    EXPECT_EQ(3u, mf.GetKnapdeckState());
    EXPECT_EQ(0u, mf.GetDecodedButtons());
}

TEST_F(MFClickTest, TheReleaseUnrollsAgainAndEndsThePress)
{
    CMFProbe& mf = MakeKnapdeck();
    mf.m_ulKnapdeckButtonPacketSuppressLimit = 2;
    mf.m_ulChosenAction = 1;
    Finger(0).m_bUnrollArmed = 1;
    Click(eRawMiddleButton, FingerPacket(1));
    mf.m_ulChosenAction = 0;

    // A packet the device did not report records the change past the newest queued packet.
    SProcessedPacket release = FingerPacket(1);
    release.PacketKind = ePacketKindSynthetic;
    EXPECT_EQ(eFSLeftButton, Click(0, release, 12));
    EXPECT_EQ(1u, Finger(0).m_bUnrollArmed);
    EXPECT_EQ(m_pDevice->GetNewestSequenceNumber() + 1, Finger(0).GetLastButtonChangeSeqNo());
    EXPECT_EQ(1u, Finger(0).m_ulClickSuppressPackets);
    EXPECT_EQ(0u, mf.GetKnapdeckState());
    EXPECT_EQ(0u, mf.GetMultiFingerDebounceStartTime());
    EXPECT_EQ(0u, mf.GetMaxFingerCountInButtonClicking());
    // One finger: the decision goes with the release.
    EXPECT_EQ(0u, mf.GetDecodedButtons());
    EXPECT_EQ(0u, Click(0, FingerPacket(1), 12));

    // A device packet records its own sequence.
    mf.m_ulChosenAction = 1;
    Click(eRawMiddleButton, FingerPacket(1), 12);
    mf.m_ulChosenAction = 0;
    SProcessedPacket second = FingerPacket(1);
    Click(0, second, 12);
    EXPECT_EQ(second.SequenceNumber, Finger(0).GetLastButtonChangeSeqNo());
}

TEST_F(MFClickTest, AOneFingerHeldClickIsRecheckedAfterTheRelease)
{
    for (bool recheck : {false, true})
    {
        SCOPED_TRACE(recheck);
        // Two-stage: the state stays while the finger is down.
        CMFProbe& mf = MakeKnapdeck(kOneButtonKnapdeck, kTwoStage);
        mf.m_ulSettings[CMFFilter::eMFRecheck1FClickAfterButtonRelease] = recheck;
        mf.SetKnapdeckState(6);
        mf.SetDecodedButtons(0x4);
        mf.SetFingerInitDownTime(500);
        Finger(0).m_bFingerDown = 1;
        EXPECT_EQ(eFSLeftButton, Click(0, FingerPacket(1)));
        EXPECT_EQ(recheck ? 4u : 6u, mf.GetKnapdeckState());
        EXPECT_EQ(recheck ? 0u : 500u, mf.GetFingerInitDownTime());
    }
}

TEST_F(MFClickTest, TwoStageReleaseWaitsForTheLastFingerToLeave)
{
    CMFProbe& mf = MakeKnapdeck(kOneButtonKnapdeck, 0x08);
    mf.SetKnapdeckState(2);
    Finger(0).m_bFingerDown = 1;
    Click(0, FingerPacket(1));
    EXPECT_EQ(2u, mf.GetKnapdeckState());
    Finger(0).m_bFingerDown = 0;
    Finger(0).m_bUnrollArmed = Finger(1).m_bUnrollArmed = 0;
    Click(0, FingerPacket(0, 0, false), 12);
    EXPECT_EQ(0u, mf.GetKnapdeckState());
    EXPECT_EQ(0u, mf.m_uClickFingerCount);
    EXPECT_EQ(1u, Finger(1).m_bUnrollArmed);
}

TEST_F(MFClickTest, TwoFingersKeepTheDecisionUntilTheOtherFingerLetsGo)
{
    CMFProbe& mf = MakeKnapdeck();
    mf.SetKnapdeckState(2);
    mf.SetDecodedButtons(0x1);
    SProcessedPacket p = FingerPacket(2, 0);
    Finger(1).SetLastButtonChangeSeqNo(p.SequenceNumber - 5);
    Click(0, p);
    EXPECT_EQ(0x1u, mf.GetDecodedButtons());
    SProcessedPacket q = FingerPacket(2, 1);
    Finger(0).SetLastButtonChangeSeqNo(q.SequenceNumber - 1);
    Click(0, q);
    EXPECT_EQ(0u, mf.GetDecodedButtons());
}

TEST_F(MFClickTest, OnAPadReportingEachFingerTheDecisionGoesWithTheDevicesLastFinger)
{
    // Three fingers reported, two on the pad: the packet of finger 1 is not the last finger's.
    CMFProbe& mf = MakeKnapdeck(kOneButtonKnapdeck, kPresswise, 3);
    m_pDevice->m_ulPacketGroups = 1;
    mf.SetKnapdeckState(2);
    mf.SetDecodedButtons(0x4);
    Click(0, FingerPacket(2, 1));
    EXPECT_EQ(0x4u, mf.GetDecodedButtons());
    Click(0, FingerPacket(2, 2));
    EXPECT_EQ(0u, mf.GetDecodedButtons());
}

TEST_F(MFClickTest, InGroupModeAButtonElsewhereInTheGroupIsNoRelease)
{
    CMFProbe& mf = MakeKnapdeck();
    m_pDevice->m_ulPacketGroups = 1;
    m_pDevice->SetPacketGroupMode(1);
    mf.SetKnapdeckState(2);
    mf.SetDecodedButtons(0x4);
    mf.SetMultiFingerDebounceStartTime(900);
    mf.m_bGroupHasButtons = 1;
    Click(0, FingerPacket(2, 1));
    EXPECT_EQ(0x4u, mf.GetDecodedButtons());
    EXPECT_EQ(900u, mf.GetMultiFingerDebounceStartTime());
    // Without one it is; the decision goes with the packet of the last finger.
    mf.m_bGroupHasButtons = 0;
    Click(0, FingerPacket(2, 0));
    EXPECT_EQ(0x4u, mf.GetDecodedButtons());
    EXPECT_EQ(0u, mf.GetMultiFingerDebounceStartTime());
    mf.SetKnapdeckState(2);
    Click(0, FingerPacket(2, 1));
    EXPECT_EQ(0u, mf.GetDecodedButtons());
}

// --- Clicking fingers ---

TEST_F(MFClickTest, TheClickingFingersLeavePalmsOutAndNoticeSimultaneousTwoFingers)
{
    CMFProbe& mf = MakeKnapdeck();
    mf.m_ulSettings[CMFFilter::eMFSimultaneousTimeThreshold] = 100;
    SProcessedPacket p = FingerPacket(3);
    mf.ProcessFingerInfo(&p, 2);
    EXPECT_EQ(1u, mf.m_uClickFingerCount);
    EXPECT_EQ(0u, mf.m_bFingerInButtonZone);
    EXPECT_EQ(m_ulTime, mf.GetFingerInitDownTime());

    p = FingerPacket(2);
    p.TimeStamp = m_ulTime + 99;
    mf.ProcessFingerInfo(&p, 0);
    EXPECT_EQ(1u, mf.m_bSimultaneous2F);
    p = FingerPacket(1);
    mf.ProcessFingerInfo(&p, 0);
    EXPECT_EQ(0u, mf.m_bSimultaneous2F);
    // Too late for a simultaneous touch.
    p = FingerPacket(2);
    p.TimeStamp = m_ulTime + 100;
    mf.ProcessFingerInfo(&p, 0);
    EXPECT_EQ(0u, mf.m_bSimultaneous2F);
    mf.ProcessFingerInfo(nullptr, 0);
}

// --- Force clicks ---

TEST_F(MFClickTest, ForceThresholdsFollowTheFingersAndTheHysteresis)
{
    CMFProbe& mf = MakeKnapdeck();
    m_pDevice->m_ulForceCapabilities = 1;
    UseForceDefaults(mf);
    mf.m_ulSettings[CMFFilter::eMFTotalForce2FClickThreshold] = 300;
    EXPECT_FALSE(mf.IsTotalForceClick(179, 1));
    EXPECT_TRUE(mf.IsTotalForceClick(180, 1));
    EXPECT_FALSE(mf.IsTotalForceClick(349, 2));
    EXPECT_TRUE(mf.IsTotalForceClick(350, 2));
    mf.m_bForceClickActive = 1;
    EXPECT_FALSE(mf.IsTotalForceClick(129, 1));
    EXPECT_TRUE(mf.IsTotalForceClick(130, 1));
    mf.m_bForceClickActive = 0;

    // A finger that came down in the left or right button area and rests there clicks as one; a
    // touch that came down on a side strip has landed, but on no button area.
    struct SRest
    {
        const char* name;
        uint32_t x, y;  // where the touch came down
        uint32_t extendedState;
        bool oneFinger;
    } rests[] = {
        {"down on the right area (x from 3456, y up to 2350), resting there", 4500, 1500, eESInRightButtonArea, true},
        {"down on the right area, no longer resting", 4500, 1500, 0, false},
        {"down on a side strip", 100, 3000, eESInRightButtonArea, false},
    };
    Finger(1).m_bFingerDown = 1;
    Finger(1).m_bLandedInButtonZone = 1;
    for (const SRest& r : rests)
    {
        Finger(1).m_XAxis.TouchDownPosition = r.x;
        Finger(1).m_YAxis.TouchDownPosition = r.y;
        Finger(1).m_LastProcessedPacket.ExtendedState = r.extendedState;
        EXPECT_EQ(r.oneFinger, mf.IsTotalForceClick(180, 2)) << r.name;
    }
    Finger(1).m_LastProcessedPacket.ExtendedState = 0;

    // The count the click started with.
    mf.m_uForceClickFingerCount = 1;
    EXPECT_FALSE(mf.IsTotalForceClick(180, 2));
    mf.m_ulSettings[CMFFilter::eMFUseInitialClickFingerCountForThreshold] = 1;
    EXPECT_TRUE(mf.IsTotalForceClick(180, 2));

    // Signed: a negative force never reaches a threshold of 0.
    mf.m_ulSettings[CMFFilter::eMFTotalForceClickThreshold] = 0;
    mf.m_ulSettings[CMFFilter::eMFTotalForceClickPositiveHysteresis] = 0;
    EXPECT_FALSE(mf.IsTotalForceClick(-1, 1));
    EXPECT_TRUE(mf.IsTotalForceClick(0, 1));

    // A pad without force sensors has no force click.
    m_pDevice->m_ulForceCapabilities = 0;
    EXPECT_FALSE(mf.IsTotalForceClick(1000, 1));
}

TEST_F(MFClickTest, TheTotalForceIsFilteredInsideTheBox)
{
    const struct
    {
        const char* name;
        uint32_t smoothing;
        uint32_t from;
        uint32_t to;
        uint32_t total;
    } cases[] = {
        {"FullSmoothingFollows", 100, 100, 110, 110}, {"HalfSmoothing", 50, 100, 110, 105},
        {"JumpOfTheBox", 50, 100, 130, 130},         {"BelowTheBox", 50, 100, 129, 115},
        {"TooLightIsTaken", 50, 4, 2, 2},            {"SmoothingAboveAHundred", 250, 100, 110, 110},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeKnapdeck();
        m_pDevice->m_ulForceCapabilities = 1;
        UseForceDefaults(mf);
        mf.m_ulSettings[CMFFilter::eMFForceFilterSmoothing] = c.smoothing;
        mf.m_uTotalForce = c.from;
        const uint32_t after[] = {c.to / 3, c.to};
        ForceGroup(2, after);
        EXPECT_EQ(c.total, mf.GetTotalForce());
    }
}

TEST_F(MFClickTest, AForceClickPressesEveryPacketOfItsGroup)
{
    CMFProbe& mf = MakeKnapdeck(kOneButtonKnapdeck, kTwoStage, 2);
    m_pDevice->m_ulForceCapabilities = 1;
    UseForceDefaults(mf);
    Finger(0).m_bFingerDown = 1;
    // More finger packets than finger filters: the extra ones have no start to keep.
    const uint32_t forces[] = {50, 190, 0, 0, 0};
    ForceGroup(5, forces);
    EXPECT_EQ(1u, mf.m_bForceClickActive);
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(eRawMiddleButton, m_Raw[k].Absolute.Status & eRawMiddleButton) << k;
    EXPECT_EQ(5u, mf.m_uForceClickFingerCount);
    EXPECT_EQ(1u, mf.m_bForceDragTracking);
    EXPECT_NE(0u, Finger(1).m_XAxis.ForceClickStartPosition);

    // Held above 130, let go below.
    const uint32_t held[] = {130, 0};
    ForceGroup(2, held);
    EXPECT_EQ(1u, mf.m_bForceClickActive);
    const uint32_t light[] = {129, 0};
    ForceGroup(2, light);
    EXPECT_EQ(0u, mf.m_bForceClickActive);
    EXPECT_EQ(0u, m_Raw[0].Absolute.Status & eRawMiddleButton);
}

TEST_F(MFClickTest, AForceClickDraggedFarEnoughBecomesALockedDrag)
{
    for (uint32_t mm : {4u, 6u})
    {
        SCOPED_TRACE(mm);
        CMFProbe& mf = MakeKnapdeck(kOneButtonKnapdeck, kTwoStage, 2);
        m_pDevice->m_ulForceCapabilities = 1;
        UseForceDefaults(mf);
        Finger(0).m_bFingerDown = 1;
        const uint32_t press[] = {200};
        ForceGroup(1, press);
        ASSERT_EQ(1u, mf.m_bForceClickActive);
        mf.SetDecodedButtons(0x4);

        // Move the finger mm millimetres to the right.
        CAxisInformation& x = Finger(0).m_XAxis;
        uint32_t counts = 0;
        while (x.CountsToMicrons(counts) < mm * 1000 && counts < 100000)
            ++counts;
        ASSERT_LT(counts, 100000u);
        x.Position = x.ForceClickStartPosition + counts;
        Finger(0).m_YAxis.Position = Finger(0).m_YAxis.ForceClickStartPosition;
        const uint32_t release[] = {0};
        ForceGroup(1, release);
        EXPECT_EQ(0u, mf.m_bForceDragTracking);

        const bool locked = mm == 6;
        EXPECT_EQ(locked ? 1u : 0u, Finger(0).m_bForcedDragLock);
        EXPECT_EQ(locked ? 1u : 0u, Finger(0).m_bDragActive);
        EXPECT_EQ(locked ? 0x4u : 0u, mf.m_uForceDragButtons);
        EXPECT_EQ(locked ? 0u : 0x4u, mf.GetDecodedButtons());
        // The drag holds the buttons while it lasts.
        mf.SetKnapdeckState(0);
        EXPECT_EQ(locked ? eFSLeftButton : 0u, Click(0, FingerPacket(1)));
        if (locked)
        {
            Finger(0).m_bForcedDragLock = 0;
            Click(0, FingerPacket(1));
            EXPECT_EQ(0u, mf.m_uForceDragButtons);
        }
    }
}

TEST_F(MFClickTest, APadWithoutButtonsCountsItsPressureOnTheButtonStripOnly)
{
    const struct
    {
        const char* name;
        int32_t y;
        uint32_t zoneY;
        bool click;
    } cases[] = {
        {"InTheStrip", 1500, 2000, true},  {"AtTheStripsTop", 1024, 2000, true}, {"AboveTheStrip", 1023, 2000, false},
        {"AtTheStripsEnd", 2000, 2000, false}, {"NoStrip", 1500, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeKnapdeck();
        UseForceDefaults(mf);
        mf.m_ulSettings[CMFFilter::eMFMorishenKelporButton] = 1;
        mf.m_ulSettings[CMFFilter::eMFNoBtnTouchpadBtnZoneY] = c.zoneY;
        m_Raw[0] = Absolute(0, 3000, 500, 60);
        m_Raw[1] = Absolute(1, 3000, c.y, 200);
        for (uint32_t k = 0; k < 2; ++k)
        {
            m_Packets[k] = SProcessedPacket();
            m_Packets[k].PacketKind = ePacketKindFinger;
        }
        // No force arrays: the raw pressure is the force.
        mf.ProcessGroupForce(m_Raw, m_Packets, 2, nullptr, nullptr, 0, 1);
        EXPECT_EQ(200u, mf.GetTotalForce());
        EXPECT_EQ(c.click ? 1u : 0u, mf.m_bForceClickActive);
    }
}

TEST_F(MFClickTest, APressOnTheButtonStripReachesTheQueueThroughTheDevicesGroupPath)
{
    CMFProbe& mf = MakeKnapdeck(kOneButtonKnapdeck, kPresswise, 2);
    m_pDevice->m_ulPacketGroups = 1;
    m_pDevice->SetPacketGroupMode(1);
    m_pDevice->MakeGroupBuffers(3, 2);
    UseForceDefaults(mf);
    mf.m_ulSettings[CMFFilter::eMFMorishenKelporButton] = 1;
    mf.m_ulSettings[CMFFilter::eMFNoBtnTouchpadBtnZoneY] = 2000;
    mf.m_ulChosenAction = 1;
    for (uint8_t z : {uint8_t(200), uint8_t(210), uint8_t(90)})
    {
        SCOPED_TRACE(z);
        SRawPacket group[2] = {Absolute(0, 3000, 1500, z), Absolute(1, 4000, 3000, 60)};
        for (SRawPacket& raw : group)
            raw.Absolute.TimeStamp = m_ulTime += 12;
        const uint32_t before = Newest();
        m_pDevice->SendPacket(group, 2, nullptr, 0);
        ASSERT_EQ(before + 2, Newest());
        const bool pressed = z > 180;
        EXPECT_EQ(pressed ? 1u : 0u, mf.m_bForceClickActive);
        EXPECT_EQ(z, mf.GetTotalForce());
        // The release reaches the X server with the packet of the group's last finger.
        for (uint32_t k = pressed ? 1 : 2; k <= 2; ++k)
            EXPECT_EQ(pressed ? eFSLeftButton : 0u, m_pDevice->FindQPacket(before + k)->FingerState & eFSLeftButton)
                << k;
    }
}

TEST_F(MFClickTest, OnAForcePadTheEdgeMotionModesDecideTheClick)
{
    const struct
    {
        uint32_t modes[2];
        bool pressure;
        uint32_t status;
        bool click;
    } cases[] = {
        {{4, 0}, true, 0, true},      {{2, 0}, true, eRawMiddleButton, false}, {{3, 1}, true, eRawMiddleButton, false},
        {{2, 4}, true, 0, true},      {{2, 0}, false, eRawMiddleButton, true}, {{1, 0}, true, eRawMiddleButton, true},
    };
    for (const auto& c : cases)
    {
        CMFProbe& mf = MakeKnapdeck();
        m_pDevice->m_ulForceCapabilities = 1;
        mf.m_bKnapdeckLeftClickWithNoFinger = 1;
        for (uint32_t i = 0; i < 2; ++i)
        {
            Finger(i).m_ulEdgeState = c.modes[i];
            Finger(i).m_bRimdriftPressureSpeed = c.pressure;
        }
        Click(c.status, FingerPacket(0, 0, false));
        EXPECT_EQ(c.click ? 0x4u : 0u, mf.GetDecodedButtons()) << c.modes[0] << c.modes[1] << c.pressure;
    }
}

// --- Bad input ---

TEST_F(MFClickTest, AnyGroupAndAnyStatusWordIsSafe)
{
    CMFProbe& mf = MakeKnapdeck(kOneButtonKnapdeck, kTwoStage, 3);
    m_pDevice->m_ulForceCapabilities = 1;
    UseForceDefaults(mf);
    m_pDevice->m_ulPacketGroups = 1;
    m_pDevice->SetPacketGroupMode(1);
    m_pDevice->MakeGroupBuffers(12, 0);
    int32_t shortForce[1] = {400};
    const uint32_t statuses[] = {0, 0xFFFFFFFF, 0x06FF0307, 0x2, 0x80000000};
    for (uint32_t count = 0; count <= 12; ++count)
        for (uint32_t status : statuses)
        {
            for (uint32_t k = 0; k < count; ++k)
            {
                m_Raw[k] = Absolute(static_cast<int32_t>(k % 3), 3000, 3000, kZ, status);
                m_Packets[k] = SProcessedPacket();
                m_Packets[k].PacketKind = ePacketKindFinger;
                m_Packets[k].FingerForce = 400;
                m_Packets[k].FilterIndex = k;
            }
            mf.ProcessGroup(m_Raw, m_Packets, count, shortForce, shortForce, 4);
            mf.ProcessGroup(m_Raw, m_Packets, count, nullptr, shortForce, 4);
            SProcessedPacket p = FingerPacket(count, count);
            mf.ProcessPhysicalButtons(status, &p);
        }
    mf.ProcessPhysicalButtons(eRawMiddleButton, nullptr);
    mf.SetKnapdeckButtonPacketSuppressCount(10, 5, 0);
    mf.SetKnapdeckButtonPacketSuppressCount(1, 5, 1);
    EXPECT_EQ(0u, Finger(1).m_ulClickSuppressPackets);
    mf.SetKnapdeckButtonPacketSuppressCount(1, 5, 0);
    EXPECT_EQ(5u, Finger(1).m_ulClickSuppressPackets);
}
