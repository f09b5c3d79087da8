// The decoders of a clickable pad's press on the multi-finger filter, with real finger filters on a
// real pointing device and the real working-device switcher: RozoVodo by finger count with its
// corner, debounce step-down, resting-finger and two-finger rules and the stick's zones; the
// two-finger actions by area; Tapfield by zone; Presswise by landed fingers over its first packets.
#include "MFFilterFixture.h"

#include <random>

namespace
{
const uint32_t kOneButtonKnapdeck = 0x100000;
const uint32_t kTwoButtonKnapdeck = 0x100;
const uint32_t kRozoVodo = 0x4;
const uint32_t kTapfield = 0x1;
const uint32_t kPresswise = 0x10;
const uint32_t kLentStickMiddle = 0x2;
// Positions: the left and right button areas along the bottom, the active area above.
const int32_t kLeftX = 1000, kRightX = 5000, kAreaY = 500;
const int32_t kActiveX = 3000, kActiveY = 3000;
const uint32_t kOpen = 0xFFFFFFFF;

// The switcher's touchpad motion sum, read and set through a member pointer formed here.
struct CSwitcherSums : CPDWMSwitcher
{
    static int32_t& SumX(CPDWMSwitcher& s) { return s.*(&CSwitcherSums::m_lTouchPadMotionSumX); }
};
// The stick's "present" flag, which detection sets.
struct CStickPresence : CPointingDevice
{
    static int32_t& Active(CPointingDevice& d) { return d.*(&CStickPresence::m_bActive); }
};
}  // namespace

class MFClickDecodersTest : public MFFilterTest
{
protected:
    void TearDown() override
    {
        m_pDriver->GetPDWMSwitcher().RemoveNubletButtons(0xFFFFFFFF);
        if (m_pStick)
        {
            m_pDevice->SetPassThruLink(nullptr);
            m_pDriver->DeletePointingDevice(m_pStick);
            m_pStick = nullptr;
        }
        MFFilterTest::TearDown();
    }

    // A clickable pad running its own decoders: left and right areas at the bottom with their
    // flags on, no debounce, button actions on.
    CMFProbe& MakeDecoderPad(uint32_t mode, uint32_t kind = kOneButtonKnapdeck, uint32_t fingers = 2,
                             const std::function<void(CPipelineDevice&)>& words = nullptr)
    {
        CMFProbe& mf = MakePad(fingers, [&](CPipelineDevice& device) {
            device.m_ulExtCapabilities4 |= kind;
            if (words)
                words(device);
        });
        mf.m_bRealDecoders = true;
        CFingerProbe& f0 = Finger(0);
        f0.m_ulKnapdeckButtonMode = mode;
        f0.m_ulLeftButtonZoneL = 0;
        f0.m_ulLeftButtonZoneR = 2999;
        f0.m_ulLeftButtonZoneT = 1500;
        f0.m_ulLeftButtonZoneB = 0;
        f0.m_ulRightButtonZoneL = 3000;
        f0.m_ulRightButtonZoneR = 6000;
        f0.m_ulRightButtonZoneT = 1500;
        f0.m_ulRightButtonZoneB = 0;
        for (uint32_t i = 0; i < 6; ++i)
            mf.m_ulZoneFlags[i] = 1;
        mf.m_ulKnapdeckDebounceTime = 0;
        mf.m_ulKnapdeckButtonPacketSuppressLimit = 0;
        mf.m_bKnapdeckLeftClickWithNoFinger = 0;
        mf.m_ulMaxValidDistanceOfTwoFingersFor2FClicking = 0;
        mf.m_ulForce2FClickTo1FClickOrNoClick = 0;
        mf.EnableButtonActions(1);
        return mf;
    }

    // One of the pad's zones (middle or a stick's) as a box of the finger filter 0.
    void SetZone(uint32_t& l, uint32_t& r, uint32_t& t, uint32_t& b, uint32_t left, uint32_t right, uint32_t top,
                 uint32_t bottom)
    {
        l = left;
        r = right;
        t = top;
        b = bottom;
    }

    // A stick behind the pad, of the given type.
    void AddStick(EDeviceType type = edtNublet)
    {
        m_pStick = m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_pStick);
        m_pStick->m_eDeviceType = type;
        m_pDevice->SetPassThruLink(m_pStick);
    }

    // A finger packet of filter `index` at (x, y), `fingers` counted; sequence 0 so that the zone
    // tests look at this packet alone.
    SProcessedPacket At(int32_t x, int32_t y, uint32_t fingers = 1, uint32_t index = 0, bool proximity = true)
    {
        SProcessedPacket p{};
        p.FilterIndex = index;
        p.FingerIndex = static_cast<int32_t>(index);
        p.PacketKind = ePacketKindFinger;
        p.TimeStamp = m_ulTime;
        p.X = x;
        p.Y = y;
        p.RawX = static_cast<uint32_t>(x);
        p.RawY = static_cast<uint32_t>(y);
        p.ExtraFingerState = fingers;
        p.FingerState = (fingers ? eFSFingerDown : 0u) | (proximity ? eFSProximity : 0u);
        return p;
    }

    uint32_t RozoVodo(uint32_t status, SProcessedPacket p, uint32_t count)
    {
        m_pMF->m_uClickFingerCount = count;
        uint32_t action = 0;
        m_pMF->DecodeRozoVodoClicking(status, &p, action);
        return action;
    }
    uint32_t Tapfield(uint32_t status, SProcessedPacket p)
    {
        uint32_t action = 0;
        m_pMF->DecodeTapfieldClicking(status, &p, action);
        return action;
    }
    uint32_t Presswise(uint32_t status, SProcessedPacket p)
    {
        uint32_t action = 0;
        m_pMF->DecodePresswiseClicking(status, &p, action);
        return action;
    }

    // Finger filter i has landed at (x, y) and its last packet rests there with the area bits.
    void Landed(uint32_t i, int32_t x, int32_t y, uint32_t extended = 0, uint32_t time = 0)
    {
        CFingerProbe& f = Finger(i);
        SProcessedPacket q = At(x, y, 1, i);
        q.ExtendedState = extended;
        q.TimeStamp = time ? time : m_ulTime;
        f.m_bLanded = 1;
        f.m_bLandedLatch = 1;
        f.m_LandedPacket = q;
        f.m_LastProcessedPacket = q;
    }

    // Each finger in its own packet: the other fingers' last packets of this group count.
    void UseFingerGroups() { m_pDevice->m_ulPacketGroups = 1; }

    CPointingDevice* m_pStick = nullptr;
};

// --- RozoVodo ---

TEST_F(MFClickDecodersTest, RozoVodoDecidesByFingerCountWithTheRightCornerAndItsExceptions)
{
    const struct
    {
        const char* name;
        uint32_t mode;
        uint32_t count;
        int32_t x, y;
        uint32_t suppress;
        uint32_t stateBefore;
        uint32_t lastBefore;
        bool nonStandardStickWorking;
        uint32_t rightFlags;
        uint32_t expected;
    } cases[] = {
        {"one finger", kRozoVodo, 1, kActiveX, kActiveY, 0, 0, 0, false, 1, 0x1},
        {"no finger counted", kRozoVodo, 0, kActiveX, kActiveY, 0, 0, 0, false, 1, 0x1},
        {"corner", kRozoVodo, 1, kRightX, kAreaY, 0, 0, 0, false, 1, 0x8},
        {"corner without its flag", kRozoVodo, 1, kRightX, kAreaY, 0, 0, 0, false, 0, 0x1},
        {"corner in state 6", kRozoVodo, 1, kRightX, kAreaY, 0, 6, 0, false, 1, 0x1},
        {"corner with a palm finger", kRozoVodo | 0x20000, 1, kRightX, kAreaY, 0x1, 0, 0, false, 1, 0x1},
        {"palm bit without the mode bit", kRozoVodo, 1, kRightX, kAreaY, 0x1, 0, 0, false, 1, 0x8},
        {"corner while the stick works", kRozoVodo, 1, kRightX, kAreaY, 0, 0, 0, true, 1, 0x1},
        {"kept corner decision", kRozoVodo | 0x80000, 1, kActiveX, kActiveY, 0, 0, 0x8, false, 1, 0x8},
        {"corner decision not kept without the bit", kRozoVodo, 1, kActiveX, kActiveY, 0, 0, 0x8, false, 1, 0x1},
        {"two fingers", kRozoVodo, 2, kActiveX, kActiveY, 0, 0, 0, false, 1, 0x2},
        {"three fingers", kRozoVodo, 3, kActiveX, kActiveY, 0, 0, 0, false, 1, 0x4},
        {"four fingers", kRozoVodo, 4, kActiveX, kActiveY, 0, 0, 0, false, 1, 0x80},
        {"five fingers leave the action", kRozoVodo, 5, kActiveX, kActiveY, 0, 0, 0, false, 1, 0x0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(c.mode);
        mf.m_ulZoneFlags[1] = c.rightFlags;
        mf.SetKnapdeckState(c.stateBefore);
        mf.m_uLastClickAction = c.lastBefore;
        if (c.nonStandardStickWorking)
        {
            m_pDevice->SetNonStandardKnapdeck(1);
            m_pDriver->GetPDWMSwitcher().SetWorkingState(eWorkingStick);
        }
        CSwitcherSums::SumX(m_pDriver->GetPDWMSwitcher()) = 7;
        SProcessedPacket p = At(c.x, c.y);
        p.SuppressFlags = c.suppress;
        EXPECT_EQ(c.expected, RozoVodo(eRawMiddleButton, p, c.count));
        EXPECT_EQ(c.expected, mf.m_uLastClickAction);
        // A decided press clears the pad's motion toward winning the pointer back.
        EXPECT_EQ(c.expected ? 0 : 7, CSwitcherSums::SumX(m_pDriver->GetPDWMSwitcher()));
        if (c.expected & 0x1)
        {
            EXPECT_EQ(6u, mf.GetKnapdeckState());
        }
        m_pDriver->GetPDWMSwitcher().SetWorkingState(eWorkingTouchPad);
    }
}

TEST_F(MFClickDecodersTest, RozoVodoRepeatsTheLastActionWhileHoveringAndForgetsItAtTheRelease)
{
    CMFProbe& mf = MakeDecoderPad(kRozoVodo);
    CPDWMSwitcher& switcher = m_pDriver->GetPDWMSwitcher();
    EXPECT_EQ(0x2u, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY, 2), 2));

    // No proximity: the last action while a finger is down, nothing otherwise.
    Finger(0).m_bFingerDown = 1;
    EXPECT_EQ(0x2u, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY, 0, 0, false), 0));
    Finger(0).m_bFingerDown = 0;
    EXPECT_EQ(0u, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY, 0, 0, false), 0));

    // No press: the last action and the lent stick middle click go, unless a group still holds
    // buttons.
    switcher.AddNubletButtons(kLentStickMiddle | 0x1);
    m_pDevice->SetPacketGroupMode(1);
    mf.m_bGroupHasButtons = 1;
    EXPECT_EQ(0u, RozoVodo(0, At(kActiveX, kActiveY), 1));
    EXPECT_EQ(0x2u, mf.m_uLastClickAction);
    EXPECT_EQ(0x1u, switcher.GetNubletButtons());
    mf.m_bGroupHasButtons = 0;
    EXPECT_EQ(0u, RozoVodo(0, At(kActiveX, kActiveY), 1));
    EXPECT_EQ(0u, mf.m_uLastClickAction);
    // Button actions off: no press either.
    mf.m_uLastClickAction = 0x1;
    mf.EnableButtonActions(0);
    EXPECT_EQ(0u, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY), 1));
    EXPECT_EQ(0u, mf.m_uLastClickAction);
}

TEST_F(MFClickDecodersTest, RozoVodoStepsDownToWhatWasDecodedWhenFingersLiftWithinTheDebounce)
{
    const struct
    {
        const char* name;
        uint32_t count;
        uint32_t decoded;
        uint32_t after;
        uint32_t expected;
    } cases[] = {
        {"down to one keeps a decoded right", 1, 0x1, 10, 0x2},
        {"down to one keeps a decoded middle", 1, 0x2, 10, 0x4},
        {"down to one keeps four fingers", 1, 0x100000, 10, 0x80},
        {"down to one with nothing decoded", 1, 0x0, 10, 0x1},
        {"down to two keeps a decoded middle", 2, 0x2, 10, 0x4},
        {"down to two keeps four fingers", 2, 0x100000, 10, 0x80},
        {"down to three keeps four fingers", 3, 0x100000, 10, 0x80},
        {"after the window nothing steps down", 2, 0x2, 200, 0x2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(kRozoVodo);
        mf.m_ulZoneFlags[1] = 0;
        mf.m_ulKnapdeckDebounceTime = 100;
        Finger(0).m_ulPhysButtonForRightClick = 0x1;
        mf.SetMultiFingerDebounceStartTime(m_ulTime);
        mf.SetMaxFingerCountInButtonClicking(4);
        mf.SetDecodedButtons(c.decoded);
        mf.SetKnapdeckState(2);
        m_ulTime += c.after;
        EXPECT_EQ(c.expected, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY, c.count), c.count));
    }
}

TEST_F(MFClickDecodersTest, RozoVodoClicksTwoFingersAsOneWhenTheOtherRestsInTheLeftArea)
{
    const struct
    {
        const char* name;
        uint32_t mode;
        int32_t otherX;
        bool otherProximity;
        uint32_t decoded;
        uint32_t expected;
    } cases[] = {
        {"other finger resting left", 0x10004, kLeftX, true, 0, 0x1},
        {"decoded left already", 0x10004, kLeftX, true, 4, 0x1},
        {"the other finger lifted", 0x10004, kActiveX, false, 0, 0x1},
        {"other finger in the active area", 0x10004, kActiveX, true, 0, 0x2},
        {"other finger resting right", 0x10004, kRightX, true, 0, 0x2},
        {"decoded right", 0x10004, kLeftX, true, 1, 0x2},
        {"other mode", 0x10004 | 0x80000, kLeftX, true, 0, 0x2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(c.mode);
        mf.m_ulZoneFlags[1] = 0;
        mf.SetDecodedButtons(c.decoded);
        Landed(1, c.otherX, kAreaY);
        if (!c.otherProximity)
            Finger(1).m_LastProcessedPacket.FingerState = 0;
        EXPECT_EQ(c.expected, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY, 2), 2));
        EXPECT_EQ(c.expected == 0x1 ? 1u : 0u, mf.m_b2FClickAs1F);
        if (c.expected == 0x1)
        {
            EXPECT_EQ(6u, mf.GetKnapdeckState());
        }
    }
}

TEST_F(MFClickDecodersTest, RozoVodoChecksTwoReportedFingersByDistanceAndArea)
{
    const struct
    {
        const char* name;
        uint32_t stateBefore;
        uint32_t limit;
        uint32_t otherX;
        uint32_t force2F;
        uint32_t initBefore;  // ms before the packet the fingers came down
        uint32_t expected;
        uint32_t stateAfter;
    } cases[] = {
        {"far apart", 0, 1000, 5500, 0, 0, 0x1, 6},
        {"close together", 0, 1000, 3500, 0, 0, 0x2, 5},
        {"no limit", 0, 0, 5500, 0, 0, 0x2, 5},
        // With area actions those decide even far apart; both fingers are in the active area.
        {"far apart, area actions", 0, 1000, 5500, 1, 0, 0x33, 6},
        {"close, area actions", 0, 1000, 3500, 1, 0, 0x33, 6},
        // Counted as one finger and past the debounce: the areas decide, one finger first.
        {"one finger counted, late, no area actions", 4, 0, 3500, 0, 300, 0x1, 6},
        {"one finger counted, late, area actions", 4, 0, 3500, 1, 300, 0x33, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(kRozoVodo);
        UseFingerGroups();
        mf.m_ulZoneFlags[1] = 0;
        mf.m_ulKnapdeckDebounceTime = 100;
        mf.m_ulMaxValidDistanceOfTwoFingersFor2FClicking = c.limit;
        mf.m_ulForce2FClickTo1FClickOrNoClick = c.force2F;
        mf.m_ulSettings[CMFFilter::eMF2FClickAction2FInActiveArea] = 0x33;
        mf.SetKnapdeckState(c.stateBefore);
        mf.SetFingerInitDownTime(m_ulTime - c.initBefore);
        Landed(1, static_cast<int32_t>(c.otherX), kActiveY);
        EXPECT_EQ(c.expected, RozoVodo(eRawMiddleButton | eRawTwoFingers, At(kActiveX, kActiveY, 2), 2));
        EXPECT_EQ(c.stateAfter, mf.GetKnapdeckState());
    }
}

// --- Two-finger actions ---

TEST_F(MFClickDecodersTest, TwoFingerClicksTakeTheActionOfTheAreasTheFingersRestIn)
{
    const struct
    {
        const char* name;
        uint32_t mine, other;
        bool simultaneous;
        uint32_t expected;
    } cases[] = {
        {"one left, one right", eESInLeftButtonArea, eESInRightButtonArea, false, 11},
        {"one left, one right together", eESInRightButtonArea, eESInLeftButtonArea, true, 17},
        {"both left", eESInLeftButtonArea, eESInLeftButtonArea, false, 12},
        {"both right", eESInRightButtonArea, eESInRightButtonArea, false, 13},
        {"one left, one in the active area", 0, eESInLeftButtonArea, false, 14},
        {"one right, one in the active area", eESInRightButtonArea, 0, false, 15},
        {"both in the active area", 0, 0, false, 16},
        // Both areas under one finger and the left one under the other: the rows go from the top.
        {"left and right under one finger, left under the other", eESInLeftButtonArea | eESInRightButtonArea,
         eESInLeftButtonArea, false, 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(kRozoVodo);
        UseFingerGroups();
        mf.m_ulForce2FClickTo1FClickOrNoClick = 1;
        for (uint32_t i = 0; i < 7; ++i)
            mf.m_ulSettings[CMFFilter::eMF2FClickAction1FInLeftButtonAnd1FInRightButtonZone + i] = 11 + i;
        mf.m_bSimultaneous2F = c.simultaneous;
        Landed(1, kActiveX, kActiveY, c.other);
        SProcessedPacket p = At(kActiveX, kActiveY, 2);
        p.ExtendedState = c.mine;
        int forceOne = 1;
        uint32_t action = 0x99;
        mf.Process2FClick(&p, forceOne, action);
        EXPECT_EQ(c.expected, action);
        EXPECT_EQ(0, forceOne);
    }
}

TEST_F(MFClickDecodersTest, TwoFingerClicksNeedTheSettingAndTheOtherFinger)
{
    CMFProbe& mf = MakeDecoderPad(kRozoVodo);
    UseFingerGroups();
    auto* own = new CPalmVerdict;
    delete mf.m_pPalmDetect;
    mf.m_pPalmDetect = own;
    auto* finger = new CPalmVerdict;
    delete Finger(0).m_pPalmDetect;
    Finger(0).m_pPalmDetect = finger;
    own->m_bEnabled = 1;
    finger->m_bPalm = 1;
    Landed(1, kActiveX, kActiveY);
    SProcessedPacket p = At(kActiveX, kActiveY, 2);

    // Without the setting a palm beside the finger asks for one finger, and nothing else changes.
    int forceOne = 0;
    uint32_t action = 0x2;
    mf.Process2FClick(&p, forceOne, action);
    EXPECT_EQ(1, forceOne);
    EXPECT_EQ(0x2u, action);

    // With it the areas decide and one finger is no longer asked for.
    mf.m_ulForce2FClickTo1FClickOrNoClick = 1;
    forceOne = 0;
    mf.Process2FClick(&p, forceOne, action);
    EXPECT_EQ(0, forceOne);
    EXPECT_EQ(mf.GetSetting(CMFFilter::eMF2FClickAction2FInActiveArea), action);

    // The other finger out of proximity, or of an older group: the action stays.
    Finger(1).m_LastProcessedPacket.FingerState = eFSFingerDown;
    action = 0x2;
    mf.Process2FClick(&p, forceOne, action);
    EXPECT_EQ(0x2u, action);
    Landed(1, kActiveX, kActiveY);
    Finger(1).m_LastProcessedPacket.GroupSequenceNumber = 5;
    p.GroupSequenceNumber = 7;
    mf.Process2FClick(&p, forceOne, action);
    EXPECT_EQ(0x2u, action);

    // Shared packets with nothing queued before the packet: no one-finger click either.
    m_pDevice->m_ulPacketGroups = 0;
    forceOne = 1;
    p.SequenceNumber = 1;
    mf.Process2FClick(&p, forceOne, action);
    EXPECT_EQ(0, forceOne);
    EXPECT_EQ(0x2u, action);
}

TEST_F(MFClickDecodersTest, TwoFingerClicksOfSharedPacketsReadTheOtherFingerFromTheQueue)
{
    CMFProbe& mf = MakeDecoderPad(kRozoVodo, kOneButtonKnapdeck, 2, nullptr);
    mf.m_ulForce2FClickTo1FClickOrNoClick = 1;
    for (uint32_t i = 0; i < 7; ++i)
        mf.m_ulSettings[CMFFilter::eMF2FClickAction1FInLeftButtonAnd1FInRightButtonZone + i] = 11 + i;
    // Both fingers through the real device: the primary in the active area, the secondary resting
    // in the left area.
    Primary(kActiveX, kActiveY);
    SProcessedPacket second = Secondary(kLeftX, kAreaY);
    SProcessedPacket* queued = m_pDevice->FindQPacket(second.SequenceNumber);
    ASSERT_NE(nullptr, queued);
    queued->ExtendedState |= eESInLeftButtonArea;
    SProcessedPacket p = At(kActiveX, kActiveY, 2);
    p.SequenceNumber = second.SequenceNumber + 1;
    int forceOne = 0;
    uint32_t action = 0x2;
    mf.Process2FClick(&p, forceOne, action);
    EXPECT_EQ(14u, action);
}

// --- Stick zones ---

TEST_F(MFClickDecodersTest, RozoVodoGivesTheStickButtonsOnTheirZonesWhileTheStickWorks)
{
    const struct
    {
        const char* name;
        bool nonStandard;
        EWorkingDeviceState working;
        uint32_t zone;  // 3 slave left, 4 slave right, 5 slave middle
        uint32_t expected;
        bool lends;
    } cases[] = {
        {"slave right", false, eWorkingStick, 4, 0x20, false},
        {"slave right in interim", false, eWorkingInterim, 4, 0x20, false},
        {"slave right while the pad works", false, eWorkingTouchPad, 4, 0x1, false},
        {"slave left on a standard pad", false, eWorkingStick, 3, 0x1, false},
        {"slave left on a non-standard pad", true, eWorkingStick, 3, 0x10, false},
        {"slave middle on a non-standard pad", true, eWorkingStick, 5, 0x40, true},
        {"slave middle on a standard pad", false, eWorkingStick, 5, 0x1, false},
        {"slave middle while the pad works and the stick is active", true, eWorkingTouchPad, 5, 0x40, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(kRozoVodo);
        mf.m_ulZoneFlags[1] = 0;
        AddStick();
        m_pDevice->SetNonStandardKnapdeck(c.nonStandard);
        // Only the zone under test covers the top of the pad.
        CFingerProbe& f0 = Finger(0);
        uint32_t* zones[3][4] = {
            {&f0.m_ulSlaveLeftButtonZoneL, &f0.m_ulSlaveLeftButtonZoneR, &f0.m_ulSlaveLeftButtonZoneT,
             &f0.m_ulSlaveLeftButtonZoneB},
            {&f0.m_ulSlaveRightButtonZoneL, &f0.m_ulSlaveRightButtonZoneR, &f0.m_ulSlaveRightButtonZoneT,
             &f0.m_ulSlaveRightButtonZoneB},
            {&f0.m_ulSlaveMiddleButtonZoneL, &f0.m_ulSlaveMiddleButtonZoneR, &f0.m_ulSlaveMiddleButtonZoneT,
             &f0.m_ulSlaveMiddleButtonZoneB},
        };
        for (auto& zone : zones)
            SetZone(*zone[0], *zone[1], *zone[2], *zone[3], 0, 0, 0, 0);
        uint32_t* const* z = zones[c.zone - 3];
        SetZone(*z[0], *z[1], *z[2], *z[3], kOpen, kOpen, kOpen, 4000);
        if (c.working == eWorkingTouchPad)
            CStickPresence::Active(*m_pStick) = 1;
        m_pDriver->GetPDWMSwitcher().SetWorkingState(c.working);
        EXPECT_EQ(c.expected, RozoVodo(eRawMiddleButton, At(kActiveX, 4500), 1));
        EXPECT_EQ(c.lends ? kLentStickMiddle : 0u, m_pDriver->GetPDWMSwitcher().GetNubletButtons());
        // The release gives the lent button back.
        RozoVodo(0, At(kActiveX, 4500), 1);
        EXPECT_EQ(0u, m_pDriver->GetPDWMSwitcher().GetNubletButtons());
        m_pDriver->GetPDWMSwitcher().SetWorkingState(eWorkingTouchPad);
        m_pDevice->SetPassThruLink(nullptr);
        m_pDriver->DeletePointingDevice(m_pStick);
        m_pStick = nullptr;
    }
}

TEST_F(MFClickDecodersTest, RozoVodoOnANonStandardPadTurnsRightIntoLeftWhileTheStickWorks)
{
    CMFProbe& mf = MakeDecoderPad(kRozoVodo);
    mf.m_ulZoneFlags[1] = 0;
    m_pDevice->SetNonStandardKnapdeck(1);
    EXPECT_EQ(0x2u, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY, 2), 2));
    m_pDriver->GetPDWMSwitcher().SetWorkingState(eWorkingStick);
    mf.SetKnapdeckState(0);
    EXPECT_EQ(0x1u, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY, 2), 2));
    m_pDriver->GetPDWMSwitcher().SetWorkingState(eWorkingTouchPad);
    m_pDevice->SetDisableState(0x1);
    mf.SetKnapdeckState(0);
    EXPECT_EQ(0x1u, RozoVodo(eRawMiddleButton, At(kActiveX, kActiveY, 2), 2));
    m_pDevice->SetDisableState(0);
}

// --- Tapfield ---

TEST_F(MFClickDecodersTest, TapfieldDecidesByTheZoneUnderTheFinger)
{
    const struct
    {
        const char* name;
        uint32_t kind;
        bool nonStandard;
        bool stick;
        bool zoneCheck;
        uint32_t status;
        int32_t x, y;
        uint32_t expected;
    } cases[] = {
        {"outside every zone", kOneButtonKnapdeck, false, false, false, eRawMiddleButton, kActiveX, kActiveY, 0},
        {"left zone", kOneButtonKnapdeck, false, false, false, eRawMiddleButton, kLeftX, kAreaY, 0x1},
        {"right zone", kOneButtonKnapdeck, false, false, false, eRawMiddleButton, kRightX, kAreaY, 0x2},
        {"one-button pad without its press bit", kOneButtonKnapdeck, false, false, false, 0x4, kLeftX, kAreaY, 0},
        {"two-button left", kTwoButtonKnapdeck, false, false, false, 0x4, kActiveX, kActiveY, 0x1},
        {"two-button right", kTwoButtonKnapdeck, false, false, false, 0x1, kActiveX, kActiveY, 0x2},
        {"two-button both", kTwoButtonKnapdeck, false, false, false, 0x5, kActiveX, kActiveY, 0x3},
        {"two-button left checked outside", kTwoButtonKnapdeck, false, false, true, 0x4, kActiveX, kActiveY, 0},
        {"two-button left checked inside", kTwoButtonKnapdeck, false, false, true, 0x5, kLeftX, kAreaY, 0x1},
        {"two-button right checked inside", kTwoButtonKnapdeck, false, false, true, 0x5, kRightX, kAreaY, 0x2},
        {"middle on a non-standard pad", kOneButtonKnapdeck, true, false, false, eRawMiddleButton, kActiveX, 4500, 0x4},
        {"middle on a standard pad", kOneButtonKnapdeck, false, false, false, eRawMiddleButton, kActiveX, 4500, 0},
        // Middle and all three stick zones: the slave right gives way to the slave left.
        {"middle and stick zones", kOneButtonKnapdeck, true, true, false, eRawMiddleButton, kActiveX, 4500, 0x54},
        // Left, right and the stick's left and right together: both rights give way.
        {"overlapping zones", kOneButtonKnapdeck, true, true, false, eRawMiddleButton, kLeftX, kAreaY, 0x11},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(kTapfield, c.kind);
        CFingerProbe& f0 = Finger(0);
        mf.m_bEnable2BtnKnapdeckFingerInBtnZoneCheck = c.zoneCheck;
        m_pDevice->SetNonStandardKnapdeck(c.nonStandard);
        if (c.stick)
            AddStick(edtOrvaneStick);
        // The middle and the stick zones cover the top; for the overlap, the stick zones cover
        // the whole pad and the right zone the left one too.
        SetZone(f0.m_ulMiddleButtonZoneL, f0.m_ulMiddleButtonZoneR, f0.m_ulMiddleButtonZoneT,
                f0.m_ulMiddleButtonZoneB, kOpen, kOpen, kOpen, 4000);
        const uint32_t bottom = c.y == kAreaY ? 0 : 4000;
        SetZone(f0.m_ulSlaveLeftButtonZoneL, f0.m_ulSlaveLeftButtonZoneR, f0.m_ulSlaveLeftButtonZoneT,
                f0.m_ulSlaveLeftButtonZoneB, kOpen, kOpen, kOpen, bottom);
        SetZone(f0.m_ulSlaveRightButtonZoneL, f0.m_ulSlaveRightButtonZoneR, f0.m_ulSlaveRightButtonZoneT,
                f0.m_ulSlaveRightButtonZoneB, kOpen, kOpen, kOpen, bottom);
        SetZone(f0.m_ulSlaveMiddleButtonZoneL, f0.m_ulSlaveMiddleButtonZoneR, f0.m_ulSlaveMiddleButtonZoneT,
                f0.m_ulSlaveMiddleButtonZoneB, kOpen, kOpen, kOpen, 4000);
        if (c.y == kAreaY && c.stick)
            f0.m_ulRightButtonZoneL = 0;
        CSwitcherSums::SumX(m_pDriver->GetPDWMSwitcher()) = 7;
        EXPECT_EQ(c.expected, Tapfield(c.status, At(c.x, c.y)));
        EXPECT_EQ(c.expected, mf.m_uLastClickAction);
        // Tapfield leaves the switcher's sums alone.
        EXPECT_EQ(7, CSwitcherSums::SumX(m_pDriver->GetPDWMSwitcher()));
        if (m_pStick)
        {
            m_pDevice->SetPassThruLink(nullptr);
            m_pDriver->DeletePointingDevice(m_pStick);
            m_pStick = nullptr;
        }
    }
}

TEST_F(MFClickDecodersTest, TapfieldRepeatsItsActionWhileHoveringAndForgetsItAtTheRelease)
{
    CMFProbe& mf = MakeDecoderPad(kTapfield);
    EXPECT_EQ(0x1u, Tapfield(eRawMiddleButton, At(kLeftX, kAreaY)));
    Finger(0).m_bFingerDown = 1;
    EXPECT_EQ(0x1u, Tapfield(eRawMiddleButton, At(kLeftX, kAreaY, 0, 0, false)));
    Finger(0).m_bFingerDown = 0;
    EXPECT_EQ(0u, Tapfield(eRawMiddleButton, At(kLeftX, kAreaY, 0, 0, false)));
    EXPECT_EQ(0u, Tapfield(0, At(kLeftX, kAreaY)));
    EXPECT_EQ(0u, mf.m_uLastClickAction);
}

// --- Presswise ---

TEST_F(MFClickDecodersTest, PresswiseReportsAShortPressAtItsReleaseAndALongOneFromItsFifthPacket)
{
    CMFProbe& mf = MakeDecoderPad(kPresswise);
    Landed(0, kActiveX, kActiveY);
    // Three packets and the release: the decision comes with the release.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0u, Presswise(eRawMiddleButton, At(kActiveX, kActiveY)));
    EXPECT_EQ(0x1u, Presswise(0, At(kActiveX, kActiveY)));
    EXPECT_EQ(0u, mf.m_uPresswiseClickPackets);
    EXPECT_EQ(0u, mf.m_uLastClickAction);

    // A long press: nothing for four packets, then the stored decision; the release adds nothing.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0u, Presswise(eRawMiddleButton, At(kActiveX, kActiveY)));
    CSwitcherSums::SumX(m_pDriver->GetPDWMSwitcher()) = 7;
    EXPECT_EQ(0x1u, Presswise(eRawMiddleButton, At(kActiveX, kActiveY)));
    EXPECT_EQ(0, CSwitcherSums::SumX(m_pDriver->GetPDWMSwitcher()));
    // Past the fifth packet the decision holds, whatever the fingers do now.
    Landed(1, kActiveX, kActiveY);
    EXPECT_EQ(0x1u, Presswise(eRawMiddleButton, At(kActiveX, kActiveY)));
    EXPECT_EQ(0x1u, Presswise(eRawMiddleButton, At(kActiveX, kActiveY, 1, 1)));
    EXPECT_EQ(0u, Presswise(0, At(kActiveX, kActiveY)));
}

TEST_F(MFClickDecodersTest, PresswiseKeepsTheDecisionOfMoreFingersOrMoreExcluded)
{
    CMFProbe& mf = MakeDecoderPad(kPresswise, kOneButtonKnapdeck, 3);
    // Two fingers: a right click.
    Landed(0, kActiveX, kActiveY);
    Landed(1, kActiveX, kActiveY);
    Presswise(eRawMiddleButton, At(kActiveX, kActiveY));
    EXPECT_EQ(0x2u, mf.m_uLastClickAction);
    // One of them turns out a palm: more excluded, so one finger's left click is stored.
    Finger(1).m_LastProcessedPacket.SuppressFlags = eSFPalmViolation;
    Presswise(eRawMiddleButton, At(kActiveX, kActiveY));
    EXPECT_EQ(0x1u, mf.m_uLastClickAction);
    EXPECT_EQ(1u, mf.m_uPresswiseExcluded);
    // The palm lifts: fewer excluded and no more on the pad is not stored.
    Finger(1).m_bLanded = 0;
    Presswise(eRawMiddleButton, At(kActiveX, kActiveY));
    EXPECT_EQ(1u, mf.m_uPresswiseExcluded);
    // Three fingers now, but fewer excluded than stored: not stored either.
    Landed(1, kActiveX, kActiveY);
    Landed(2, kActiveX, kActiveY);
    Presswise(eRawMiddleButton, At(kActiveX, kActiveY));
    EXPECT_EQ(0x1u, mf.m_uLastClickAction);
    EXPECT_EQ(1u, mf.m_uPresswiseFingers);
    EXPECT_EQ(0x1u, Presswise(eRawMiddleButton, At(kActiveX, kActiveY)));

    // A new press: more fingers with as many excluded are stored.
    Presswise(0, At(kActiveX, kActiveY));
    Finger(1).m_bLanded = Finger(2).m_bLanded = 0;
    Presswise(eRawMiddleButton, At(kActiveX, kActiveY));
    EXPECT_EQ(0x1u, mf.m_uLastClickAction);
    Finger(1).m_bLanded = 1;
    Presswise(eRawMiddleButton, At(kActiveX, kActiveY));
    EXPECT_EQ(0x2u, mf.m_uLastClickAction);
    EXPECT_EQ(2u, mf.m_uPresswiseFingers);
}

TEST_F(MFClickDecodersTest, PresswiseDecidesByTheLandedFingersAndTheirAreas)
{
    struct SFinger
    {
        int32_t x, y;
        uint32_t extended;
        uint32_t suppress;
        uint32_t force;
    };
    const SFinger active{kActiveX, kActiveY, 0, 0, 0};
    const SFinger left{kLeftX, kAreaY, eESInLeftButtonArea, 0, 0};
    const SFinger right{kRightX, kAreaY, eESInRightButtonArea, 0, 0};
    const SFinger palm{kActiveX, kActiveY, 0, 0x1, 0};
    const SFinger notClicking{kActiveX, kActiveY, 0x00200000, 0, 0};
    const SFinger middle{kActiveX, 4500, 0, 0, 0};
    const struct
    {
        const char* name;
        std::vector<SFinger> fingers;
        bool forceSensors;
        uint32_t cornerAction;
        uint32_t rightFlags;
        uint32_t expected;
    } cases[] = {
        {"one finger", {active}, false, 0, 1, 0x1},
        {"one finger resting right", {right}, false, 0, 1, 0x2},
        {"one finger resting right, corner action", {right}, false, 8, 1, 0x8},
        {"one finger resting right, corner action without the flag", {right}, false, 8, 0, 0x1},
        {"one finger in the middle zone", {middle}, false, 0, 1, 0x4},
        {"one finger and a palm", {active, palm}, false, 0, 1, 0x1},
        {"only excluded fingers", {palm, notClicking}, false, 0, 1, 0x0},
        {"no finger", {}, false, 0, 1, 0x1},
        {"two, one resting left", {left, active}, false, 0, 1, 0x1},
        {"two, one left one right", {left, right}, false, 0, 1, 0x2},
        {"two in the active area", {active, active}, false, 0, 1, 0x2},
        {"forces: two, none left", {active, active}, true, 0, 1, 0x2},
        {"forces: left pressing harder",
         {{kLeftX, kAreaY, eESInLeftButtonArea, 0, 200}, {kActiveX, kActiveY, 0, 0, 100}},
         true, 0, 1, 0x1},
        {"forces: alike", {{kLeftX, kAreaY, eESInLeftButtonArea, 0, 120}, {kActiveX, kActiveY, 0, 0, 100}}, true, 0, 1,
         0x2},
        {"forces: right pressing harder",
         {{kLeftX, kAreaY, eESInLeftButtonArea, 0, 100}, {kRightX, kAreaY, eESInRightButtonArea, 0, 300}},
         true, 0, 1, 0x2},
        {"forces: left harder than right",
         {{kLeftX, kAreaY, eESInLeftButtonArea, 0, 300}, {kRightX, kAreaY, eESInRightButtonArea, 0, 100}},
         true, 0, 1, 0x1},
        {"three", {active, active, active}, false, 0, 1, 0x4},
        {"three, one resting", {left, active, active}, false, 0, 1, 0x2},
        {"three, two resting", {left, right, active}, false, 0, 1, 0x1},
        {"four", {active, active, active, active}, false, 0, 1, 0x80},
        {"five", {active, active, active, active, active}, false, 0, 1, 0x80},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(kPresswise, kOneButtonKnapdeck, 5,
                                      [&](CPipelineDevice& device) { device.m_ulForceCapabilities = c.forceSensors ? 1 : 0; });
        mf.m_ulSettings[CMFFilter::eMF1FCornerClickAction] = c.cornerAction;
        mf.m_ulZoneFlags[1] = c.rightFlags;
        CFingerProbe& f0 = Finger(0);
        SetZone(f0.m_ulMiddleButtonZoneL, f0.m_ulMiddleButtonZoneR, f0.m_ulMiddleButtonZoneT, f0.m_ulMiddleButtonZoneB,
                kOpen, kOpen, kOpen, 4000);
        for (uint32_t i = 0; i < c.fingers.size(); ++i)
        {
            const SFinger& f = c.fingers[i];
            Landed(i, f.x, f.y, f.extended);
            Finger(i).m_LastProcessedPacket.SuppressFlags = f.suppress;
            Finger(i).m_LastProcessedPacket.FingerForce = f.force;
        }
        for (int k = 0; k < 4; ++k)
            Presswise(eRawMiddleButton, At(kActiveX, kActiveY));
        EXPECT_EQ(c.expected, Presswise(eRawMiddleButton, At(kActiveX, kActiveY)));
    }
}

TEST_F(MFClickDecodersTest, PresswiseWhileTheStickIsInUseGivesTheStickButtons)
{
    const struct
    {
        const char* name;
        EWorkingDeviceState working;
        uint32_t slaveLeftFlags;
        int32_t y;          // of the newest finger: 4500 lies in the stick zones
        uint32_t suppress;  // of the newest finger
        uint32_t zone;      // the zone that covers the top: 4 slave right, 5 slave middle
        uint32_t expected;
        bool lends;
    } cases[] = {
        {"elsewhere, slave left flag", eWorkingStick, 1, kActiveY, 0, 5, 0x10, false},
        {"elsewhere, no slave left flag", eWorkingStick, 0, kActiveY, 0, 5, 0x0, false},
        {"slave middle", eWorkingStick, 1, 4500, 0, 5, 0x40, true},
        {"slave right", eWorkingInterim, 1, 4500, 0, 4, 0x20, false},
        {"newest finger excluded", eWorkingStick, 1, 4500, 0x1, 5, 0x0, false},
        {"the pad working: by the fingers", eWorkingTouchPad, 1, kActiveY, 0, 5, 0x1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMFProbe& mf = MakeDecoderPad(kPresswise);
        mf.m_ulZoneFlags[3] = c.slaveLeftFlags;
        AddStick();
        CFingerProbe& f0 = Finger(0);
        SetZone(f0.m_ulSlaveMiddleButtonZoneL, f0.m_ulSlaveMiddleButtonZoneR, f0.m_ulSlaveMiddleButtonZoneT,
                f0.m_ulSlaveMiddleButtonZoneB, 0, 0, 0, 0);
        SetZone(f0.m_ulSlaveRightButtonZoneL, f0.m_ulSlaveRightButtonZoneR, f0.m_ulSlaveRightButtonZoneT,
                f0.m_ulSlaveRightButtonZoneB, 0, 0, 0, 0);
        if (c.zone == 5)
            SetZone(f0.m_ulSlaveMiddleButtonZoneL, f0.m_ulSlaveMiddleButtonZoneR, f0.m_ulSlaveMiddleButtonZoneT,
                    f0.m_ulSlaveMiddleButtonZoneB, kOpen, kOpen, kOpen, 4000);
        else
            SetZone(f0.m_ulSlaveRightButtonZoneL, f0.m_ulSlaveRightButtonZoneR, f0.m_ulSlaveRightButtonZoneT,
                    f0.m_ulSlaveRightButtonZoneB, kOpen, kOpen, kOpen, 4000);
        m_pDriver->GetPDWMSwitcher().SetWorkingState(c.working);
        Landed(0, kActiveX, kActiveY, 0, m_ulTime - 50);
        Landed(1, kActiveX, c.y, 0, m_ulTime - 10);
        Finger(1).m_LastProcessedPacket.SuppressFlags = c.suppress;
        Finger(1).m_LandedPacket.Y = kActiveY;  // landed outside the stick zones
        for (int k = 0; k < 4; ++k)
            Presswise(eRawMiddleButton, At(kActiveX, kActiveY));
        const uint32_t expected = c.working == eWorkingTouchPad ? 0x2 : c.expected;
        EXPECT_EQ(expected, Presswise(eRawMiddleButton, At(kActiveX, kActiveY)));
        EXPECT_EQ(c.lends ? kLentStickMiddle : 0u, m_pDriver->GetPDWMSwitcher().GetNubletButtons());
        Presswise(0, At(kActiveX, kActiveY));
        EXPECT_EQ(0u, m_pDriver->GetPDWMSwitcher().GetNubletButtons());
        m_pDriver->GetPDWMSwitcher().SetWorkingState(eWorkingTouchPad);
        m_pDevice->SetPassThruLink(nullptr);
        m_pDriver->DeletePointingDevice(m_pStick);
        m_pStick = nullptr;
    }
}

// --- Through the click step ---

TEST_F(MFClickDecodersTest, TheDecodersActionsBecomeTheClickStepsButtons)
{
    // RozoVodo's mode is two-stage: the buttons come once the debounce has passed.
    CMFProbe& mf = MakeDecoderPad(kRozoVodo);
    mf.m_ulKnapdeckDebounceTime = 30;
    Finger(0).m_ulPhysButtonForRightClick = 0x1;
    Finger(0).m_ulPhysButtonForCornerClick = 0x1;
    const uint32_t buttons = eFSLeftButton | eFSRightButton | eFSMiddleButton;
    auto step = [&](uint32_t status, uint32_t after) {
        m_ulTime += after;
        SProcessedPacket p = At(kActiveX, kActiveY);
        mf.ProcessPhysicalButtons(status, &p);
        return p.FingerState & buttons;
    };
    EXPECT_EQ(0u, step(eRawMiddleButton, 0));
    EXPECT_EQ(eFSLeftButton, step(eRawMiddleButton, 40));
    EXPECT_EQ(0x1u, mf.m_uLastClickAction);
    step(0, 10);
    EXPECT_EQ(0u, step(0, 10));

    // A press in the right corner, through the real device: the corner button reaches the queue.
    Primary(kRightX, kAreaY, 0);
    uint32_t seen = 0;
    for (int k = 0; k < 5; ++k)
        seen = Primary(kRightX, kAreaY, eRawMiddleButton).FingerState & buttons;
    EXPECT_EQ(eFSRightButton, seen);
    EXPECT_EQ(0x8u, mf.m_uLastClickAction);
    Primary(kRightX, kAreaY, 0);
    EXPECT_EQ(0u, Primary(kRightX, kAreaY, 0).FingerState & buttons);
}

// --- Bad input ---

TEST_F(MFClickDecodersTest, AnyStatusCountZoneAndForceGivesOnlyActionBits)
{
    std::mt19937 random(49);
    for (uint32_t mode : {kRozoVodo, 0x8u, 0x10004u, 0xFFFFFFFFu & ~0x1Bu, kTapfield, kPresswise})
    {
        SCOPED_TRACE(mode);
        CMFProbe& mf = MakeDecoderPad(mode, (mode & 1) ? kTwoButtonKnapdeck : kOneButtonKnapdeck, 3);
        UseFingerGroups();
        AddStick();
        mf.m_ulMaxValidDistanceOfTwoFingersFor2FClicking = 100;
        mf.m_ulForce2FClickTo1FClickOrNoClick = 1;
        for (int k = 0; k < 400; ++k)
        {
            for (uint32_t i = 0; i < 6; ++i)
                mf.m_ulZoneFlags[i] = random();
            m_pDevice->SetNonStandardKnapdeck(random() & 1);
            m_pDriver->GetPDWMSwitcher().SetWorkingState(static_cast<EWorkingDeviceState>(random() % 3));
            for (uint32_t i = 0; i < 3; ++i)
            {
                Finger(i).m_bLanded = random() & 1;
                Finger(i).m_LastProcessedPacket.ExtendedState = random();
                Finger(i).m_LastProcessedPacket.FingerState = random();
                Finger(i).m_LastProcessedPacket.FingerForce = random();
                Finger(i).m_LastProcessedPacket.RawX = random();
                Finger(i).m_LastProcessedPacket.SuppressFlags = random();
            }
            SProcessedPacket p = At(static_cast<int32_t>(random() % 7000), static_cast<int32_t>(random() % 6000),
                                    random() % 12, random() % 12, random() & 1);
            p.ExtendedState = random();
            p.SuppressFlags = random();
            p.FingerIndex = static_cast<int32_t>(random() % 4) - 1;
            p.RawX = random();
            p.RawY = random();
            p.SequenceNumber = random() % 4;
            p.PacketKind = random() % 6;
            mf.m_uClickFingerCount = random() % 12;
            mf.SetKnapdeckState(random() % 8);
            uint32_t action = 0;
            const uint32_t status = random();
            if ((mode & 0x1F) == kTapfield)
                mf.DecodeTapfieldClicking(status, &p, action);
            else if ((mode & 0x1F) == kPresswise)
                mf.DecodePresswiseClicking(status, &p, action);
            else
                mf.DecodeRozoVodoClicking(status, &p, action);
            // The count actions and the two-finger actions are the pad's defaults, all within 0xFF.
            ASSERT_EQ(0u, action & ~0xFFu) << k;
            ASSERT_EQ(0u, m_pDriver->GetPDWMSwitcher().GetNubletButtons() & ~kLentStickMiddle);
            m_ulTime += random() % 50;
        }
        m_pDriver->GetPDWMSwitcher().SetWorkingState(eWorkingTouchPad);
    }
}
