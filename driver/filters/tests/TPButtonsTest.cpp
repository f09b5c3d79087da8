// Clickable-pad buttons on the touchpad filter: the area test, the firmware finger count, press
// decoding by areas and by finger count, two-finger forcing, a stick's buttons on the pad, the
// finger-count actions, and the click-motion rollback and playback as the OS side receives them.
#include "TPPipelineFixture.h"

#include "PalmDetect.h"

#include <random>

namespace
{
const uint32_t kOneButtonPad = 0x100000;
const uint32_t kTwoButtonPad = 0x100;
const uint32_t kButtonBits = eFSLeftButton | eFSRightButton | eFSMiddleButton;
const uint32_t kOpen = 0xFFFFFFFF;

// Where the areas lie: left and right along the bottom, split at x 3000.
const int32_t kLeftX = 2000;
const int32_t kRightX = 4000;
const int32_t kAreaY = 1500;
const int32_t kAboveY = 3500;

// The filter's members that the shared probe does not open.
struct Members : CPipelineFilter
{
    static constexpr auto LeftL = &Members::m_ulLeftButtonZoneL;
    static constexpr auto LeftR = &Members::m_ulLeftButtonZoneR;
    static constexpr auto LeftB = &Members::m_ulLeftButtonZoneB;
    static constexpr auto LeftFlags = &Members::m_ulLeftButtonZoneFlags;
    static constexpr auto RightL = &Members::m_ulRightButtonZoneL;
    static constexpr auto RightR = &Members::m_ulRightButtonZoneR;
    static constexpr auto RightT = &Members::m_ulRightButtonZoneT;
    static constexpr auto RightB = &Members::m_ulRightButtonZoneB;
    static constexpr auto RightFlags = &Members::m_ulRightButtonZoneFlags;
    static constexpr auto SlaveLeftFlags = &Members::m_ulSlaveLeftButtonZoneFlags;
    static constexpr auto SlaveRightFlags = &Members::m_ulSlaveRightButtonZoneFlags;
    static constexpr auto SlaveMiddleFlags = &Members::m_ulSlaveMiddleButtonZoneFlags;
    static constexpr auto TwoFingerRestLatch = &Members::m_bTwoFingerRestLatch;
    static constexpr auto MaxDistance = &Members::m_ulMaxValidDistanceOfTwoFingersFor2FClicking;
    static constexpr auto Force2F = &Members::m_ulForce2FClickTo1FClickOrNoClick;
    static constexpr auto OneFingerAction = &Members::m_ul1FingerPressButtonAction;
    static constexpr auto TwoFingerAction = &Members::m_ul2FingerPressButtonAction;
    static constexpr auto ThreeFingerAction = &Members::m_ul3FingerPressButtonAction;
    static constexpr auto UnrollMoveLimit = &Members::m_ulKnapdeckButtonUnrollMoveLimit;
    static constexpr auto FingerDownLimit = &Members::m_ulFingerDownPacketSuppressLimit;
    static constexpr auto InitialDistance = &Members::m_ulInitialMotionDistanceThreshold;
    static constexpr auto InitialAreaDistance = &Members::m_ulInitialMotionDistanceInButtonZoneThreshold;
    static constexpr auto HighZ = &Members::m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ;
    static constexpr auto CountChange = &Members::m_ulFingerCountChangeSuppressPackets;
    static constexpr auto CursorInArea = &Members::m_ulSuppressCursorInButtonZone;
    static constexpr auto PlaybackLatch = &Members::m_bPlaybackLatch;
    static constexpr auto RollBack = &Members::RollBackClickMotion;
};

class CPressPalmDetect : public CPalmDetect
{
public:
    int IsPalmOnPad(int kind) override { return kind == 0 && m_bPalm; }
    int IsPalmDetect1Palm1FingerEnabled() override { return m_bOnePalmOneFinger; }
    int m_bPalm = 0;
    int m_bOnePalmOneFinger = 0;
};
}  // namespace

class TPButtonsTest : public TPPipelineTest
{
protected:
    // A clickable pad at 80 packets per second whose motion guards are off, with the left and
    // right areas along its bottom and presses decoded by areas.
    CPipelineFilter& MakeClickPad(uint32_t extCaps4 = kOneButtonPad,
                                  const std::function<void(CPipelineDevice&)>& words = nullptr)
    {
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulLowReportRate = 80;
            device.m_ulReportRateHigh = 0;
            device.m_ulExtCapabilities4 = extCaps4;
            if (words)
                words(device);
        });
        filter.*Members::FingerDownLimit = 0;
        filter.*Members::InitialDistance = 0;
        filter.*Members::InitialAreaDistance = 0;
        filter.*Members::HighZ = 0;
        filter.*Members::CountChange = 0;
        filter.*Members::CursorInArea = 0;
        filter.m_ulSuppressPossibleJumps = 0;
        // Every packet goes out as it is made: none is held back behind the next.
        m_pDevice->SetDelayedPacketTypes(0);
        filter.m_ulPointerMotionSpeed = 256;
        filter.*Members::LeftL = kOpen;
        filter.*Members::LeftR = 3000;
        filter.m_ulLeftButtonZoneT = 2000;
        filter.*Members::LeftB = kOpen;
        filter.*Members::LeftFlags = 1;
        filter.*Members::RightL = 3001;
        filter.*Members::RightR = kOpen;
        filter.*Members::RightT = 2000;
        filter.*Members::RightB = kOpen;
        filter.*Members::RightFlags = 0;
        filter.m_ulKnapdeckButtonMode = 1;
        filter.m_ulPhysButtonForRightClick = eRawRightButton;
        filter.m_ulPhysButtonForCornerClick = 0x80000;
        m_pPalm = new CPressPalmDetect;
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
    SProcessedPacket Lift(uint32_t status = 0)
    {
        Send(AbsoluteRaw(0, 0, 0, m_ulTime += 12, status));
        return Last();
    }
    // The packets handed to the OS side as corrections.
    std::vector<SProcessedPacket> Corrections() const
    {
        std::vector<SProcessedPacket> out;
        for (const SProcessedPacket& packet : m_pDevice->m_OSPackets)
            if (packet.PacketKind == ePacketKindCorrection)
                out.push_back(packet);
        return out;
    }
    SProcessedPacket& Queued(uint32_t sequence) { return *m_pDevice->FindQPacket(sequence); }

    CPressPalmDetect* m_pPalm = nullptr;
    uint32_t m_ulTime = 1000;
};

TEST_F(TPButtonsTest, AreaTestTakesOpenSidesUnsignedPositionOrRawPositionAndNeedsZAboveProximity)
{
    CPipelineFilter& filter = MakeClickPad();
    struct SCase
    {
        int32_t x, y;
        uint32_t rawX, rawY, fingerState;
        int inLeft;
    } cases[] = {
        {2000, 1500, 0, 0, 0x200, 1},
        {3000, 2000, 0, 0, 0x200, 1},      // on the right and top edges
        {3001, 1500, 0, 0, 0x200, 0},      // past the right edge
        {2000, 2001, 0, 0, 0x200, 0},      // above the top
        {0, 0, 10, 10, 0x200, 1},          // no position: the raw one
        {0, 1500, 2500, 9000, 0x200, 1},   // X from the raw packet, Y its own
        {-5, 1500, 0, 0, 0x200, 0},        // unsigned: far to the right
        {2000, 1500, 0, 0, 0x2000, 0},     // Z at most 7
    };
    for (const SCase& c : cases)
    {
        SProcessedPacket packet = {};
        packet.X = c.x;
        packet.Y = c.y;
        packet.RawX = c.rawX;
        packet.RawY = c.rawY;
        packet.FingerState = c.fingerState;
        EXPECT_EQ(c.inLeft, filter.IsInLeftButtonZone(&packet, 1)) << c.x << "," << c.y;
    }
}

TEST_F(TPButtonsTest, FirmwareFingerCountFromTheCountWordOrTheStatusWord)
{
    CPipelineFilter& filter = MakeClickPad();
    struct SCase
    {
        uint32_t status;
        uint8_t z;
        uint32_t count;
    } cases[] = {{0x800 | 0x400, 40, 3}, {0x400, 0, 2}, {0, 40, 1}, {0x8, 0, 1}, {0, 0, 0}};
    for (const SCase& c : cases)
    {
        SRawPacket raw = AbsoluteRaw(2000, 2000, c.z, 1000, c.status);
        EXPECT_EQ(c.count, filter.GetFWFingerCount(&raw)) << c.status;
    }
    SRawPacket secondary = {};
    secondary.PacketType = ePacketExtendedWMode;
    secondary.ExtendedW.SubType = eExtPacketSecondaryFinger;
    secondary.ExtendedW.SecondaryFinger.Z = 40;
    EXPECT_EQ(1u, filter.GetFWFingerCount(&secondary));
    // A device with finger-count packets: the stored word's low byte.
    m_pDevice->m_ulExtCapabilities1 = CTPFilter::kExtCaps1FingerCounts;
    filter.m_ulFingerCountWord = 0x302;
    SRawPacket raw = AbsoluteRaw(2000, 2000, 40, 1000, 0x800);
    EXPECT_EQ(2u, filter.GetFWFingerCount(&raw));
}

TEST_F(TPButtonsTest, AreaModeDecodesThePressByWhereTheFingerLies)
{
    struct SCase
    {
        const char* name;
        uint32_t mode;
        int32_t x, y;
        bool overlap;
        uint32_t latch;
        uint32_t buttons;
    } cases[] = {
        {"left area", 1, kLeftX, kAreaY, false, 0, eFSLeftButton},
        {"right area", 1, kRightX, kAreaY, false, 0, eFSRightButton},
        {"no area", 1, kLeftX, kAboveY, false, 0, 0},
        {"areas off", 0, kLeftX, kAreaY, false, 0, 0},
        {"both areas", 1, kLeftX, kAreaY, true, 0, eFSLeftButton | eFSRightButton},
        // A resting second finger: the pressing one is the one outside the areas.
        {"both areas, rest latch", 1, kLeftX, kAreaY, true, 1, 0},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeClickPad();
        filter.m_ulKnapdeckButtonMode = c.mode;
        filter.*Members::RightFlags = 1;
        if (c.overlap)
            filter.*Members::RightL = 1000;
        Touch(c.x, c.y);
        filter.*Members::TwoFingerRestLatch = c.latch;
        const SProcessedPacket pressed = Touch(c.x, c.y, eRawMiddleButton);
        EXPECT_EQ(c.buttons, pressed.FingerState & kButtonBits) << c.name;
        EXPECT_EQ(c.buttons != 0 ? 0u : filter.m_bTapCandidate, filter.m_bTapCandidate) << c.name;
        const SProcessedPacket released = Touch(c.x, c.y);
        EXPECT_EQ(0u, released.FingerState & kButtonBits) << c.name;
        EXPECT_EQ(0u, filter.GetKnapdeckState()) << c.name;
    }
}

TEST_F(TPButtonsTest, PressBitsNeverPassOnAndAPlainPadHandsItsBitsToTheBase)
{
    // The one-button kind's press is raw 0x2: it is no middle button.
    CPipelineFilter& pad = MakeClickPad();
    Touch(kLeftX, kAboveY);
    EXPECT_EQ(0u, Touch(kLeftX, kAboveY, eRawMiddleButton).FingerState & kButtonBits);
    // The same bits on a pad that is not clickable are its buttons.
    CPipelineFilter& plain = MakeClickPad(0);
    (void)pad;
    Touch(kLeftX, kAboveY);
    EXPECT_EQ(eFSMiddleButton, Touch(kLeftX, kAboveY, eRawMiddleButton).FingerState & kButtonBits);
    EXPECT_EQ(eFSLeftButton, Touch(kLeftX, kAboveY, eRawLeftButton).FingerState & kButtonBits);
    EXPECT_EQ(0u, plain.GetKnapdeckState());
}

TEST_F(TPButtonsTest, EachClickEdgeSuppressesTheNextPacketsMotion)
{
    MakeClickPad();
    int32_t x = kLeftX;
    Touch(x, kAreaY);
    Touch(x, kAreaY);
    // While pressed and after release the finger keeps moving; the edge holds five packets.
    std::vector<bool> suppressed;
    for (int i = 0; i < 7; ++i)
        suppressed.push_back((Touch(x += 40, kAreaY, eRawMiddleButton).ExtendedState & eESMotionSuppressed) != 0);
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true, false, false}), suppressed);
    suppressed.clear();
    for (int i = 0; i < 7; ++i)
        suppressed.push_back((Touch(x += 40, kAreaY).ExtendedState & eESMotionSuppressed) != 0);
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true, false, false}), suppressed);
}

TEST_F(TPButtonsTest, ATapWhileAClicksPacketsAreSuppressedIsNoSecondClick)
{
    struct SCase
    {
        const char* name;
        int pause;  // finger-less packets between the click's lift and the tap
        bool click;
    } cases[] = {
        {"tap at once", 0, false},
        {"tap once the click's suppression ran out", 8, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeClickPad();
        Touch(kLeftX, kAreaY);
        ASSERT_EQ(eFSLeftButton, Touch(kLeftX, kAreaY, eRawMiddleButton).FingerState & kButtonBits);
        Touch(kLeftX, kAreaY);
        Lift();
        for (int i = 0; i < c.pause; ++i)
            Lift();
        // A short still touch above the areas, then the packets its click would take.
        for (int i = 0; i < 3; ++i)
            Touch(kLeftX, kAboveY);
        bool clicked = false;
        for (int i = 0; i < 25; ++i)
            clicked = clicked || (Lift().FingerState & eFSTapClick) != 0;
        EXPECT_EQ(c.click, clicked);
    }
}

TEST_F(TPButtonsTest, ALightPressOnTheTwoButtonKindIsIgnoredOnce)
{
    MakeClickPad(kTwoButtonPad);
    Touch(kLeftX, kAreaY, 0, 40);
    // Z at most 7 with a finger still reported by the status word's one-finger bit.
    EXPECT_EQ(0u, Touch(kLeftX, kAreaY, eRawLeftButton | eRawOneFinger, 5).FingerState & kButtonBits);
    EXPECT_EQ(eFSLeftButton, Touch(kLeftX, kAreaY, eRawLeftButton | eRawOneFinger, 5).FingerState & kButtonBits);
}

TEST_F(TPButtonsTest, WithLeftClickWithNoFingerALightPressOfTheTwoButtonKindIsDecodedByAreasAtOnce)
{
    struct SCase
    {
        uint32_t raw;
        uint32_t buttons;
    } cases[] = {{eRawLeftButton, eFSLeftButton}, {eRawRightButton, eFSRightButton}};
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeClickPad(kTwoButtonPad);
        filter.m_bKnapdeckLeftClickWithNoFinger = 1;
        Touch(kLeftX, kAreaY, 0, 40);
        // Z at most 7: the pad's own bits, taken as they are.
        EXPECT_EQ(c.buttons, Touch(kLeftX, kAreaY, c.raw | eRawOneFinger, 5).FingerState & kButtonBits) << c.raw;
    }
}

TEST_F(TPButtonsTest, FingerCountModeDecodesByTheFingersPresent)
{
    struct SCase
    {
        uint32_t status;
        uint32_t buttons;
    } cases[] = {{0, eFSLeftButton}, {eRawTwoFingers, eFSRightButton}, {eRawThreeFingers, eFSMiddleButton}};
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeClickPad();
        filter.m_ulKnapdeckButtonMode = 0x4;
        Touch(2500, kAboveY, c.status);
        EXPECT_EQ(c.buttons, Touch(2500, kAboveY, c.status | eRawMiddleButton).FingerState & kButtonBits) << c.status;
        EXPECT_EQ(2u, filter.GetKnapdeckState());
    }
}

TEST_F(TPButtonsTest, ASecondFingerWithinTheDebounceTimeMakesALeftPressRight)
{
    struct SCase
    {
        int onePacketsPressed;  // 12 ms each before the second finger comes
        uint32_t buttons;
    } cases[] = {{2, eFSRightButton}, {7, eFSLeftButton}};
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeClickPad();
        filter.m_ulKnapdeckButtonMode = 0x4;
        ASSERT_EQ(65u, filter.m_ulKnapdeckDebounceTime);
        Touch(2500, kAboveY);
        for (int i = 0; i < c.onePacketsPressed; ++i)
            EXPECT_EQ(eFSLeftButton, Touch(2500, kAboveY, eRawMiddleButton).FingerState & kButtonBits);
        EXPECT_EQ(c.buttons, Touch(2500, kAboveY, eRawMiddleButton | eRawTwoFingers).FingerState & kButtonBits)
            << c.onePacketsPressed;
    }
}

TEST_F(TPButtonsTest, WithLeftClickWithNoFingerALightPressIsALeftClick)
{
    CPipelineFilter& filter = MakeClickPad();
    filter.m_ulKnapdeckButtonMode = 0x4;
    filter.m_bKnapdeckLeftClickWithNoFinger = 1;
    Touch(2500, kAboveY);
    EXPECT_EQ(eFSLeftButton, Touch(2500, kAboveY, eRawMiddleButton | eRawOneFinger, 6).FingerState & kButtonBits);
}

TEST_F(TPButtonsTest, ATwoFingerPressFromStateFiveIsForcedToOneFingerByTheFingersDistance)
{
    struct SCase
    {
        int32_t apartMm;
        uint32_t buttons;
    } cases[] = {{30, eFSLeftButton}, {10, eFSRightButton}};
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeClickPad();
        filter.m_ulKnapdeckButtonMode = 0x4;
        // 20 mm at the pad's 85 counts per millimetre.
        filter.*Members::MaxDistance = 20 * 85;
        Touch(2000, kAboveY, eRawTwoFingers);
        Touch(2000, kAboveY, eRawTwoFingers);
        ASSERT_EQ(5u, filter.GetKnapdeckState());
        // The other finger's packet in the queue.
        SProcessedPacket& other = Queued(Newest());
        other.FingerIndex = 1;
        other.RawX = 2000 + static_cast<uint32_t>(c.apartMm * 85);
        other.RawY = static_cast<uint32_t>(kAboveY);
        const SProcessedPacket pressed = Touch(2000, kAboveY, eRawTwoFingers | eRawMiddleButton);
        EXPECT_EQ(c.buttons, pressed.FingerState & kButtonBits) << c.apartMm;
        EXPECT_EQ(c.buttons == eFSLeftButton ? 6u : 2u, filter.GetKnapdeckState()) << c.apartMm;
    }
}

TEST_F(TPButtonsTest, AreaMarksAndAPalmForceATwoFingerPress)
{
    struct SCase
    {
        const char* name;
        uint32_t force;
        bool palm;
        uint32_t buttons;
        uint32_t extended;  // the corner press as extended button 4
    } cases[] = {
        {"left against right: corner press", 0x1, false, eFSLeftButton, 0x8},
        {"left against right, no click", 0x1 | 0x2, false, 0, 0},
        {"palm with one palm one finger", 0, true, eFSLeftButton, 0},
        {"nothing forces", 0, false, eFSRightButton, 0},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeClickPad();
        filter.m_ulKnapdeckButtonMode = 0x4;
        filter.*Members::Force2F = c.force;
        m_pPalm->m_bPalm = c.palm;
        m_pPalm->m_bOnePalmOneFinger = c.palm;
        Touch(kLeftX, kAreaY, eRawTwoFingers);
        SProcessedPacket& other = Queued(Newest());
        other.FingerIndex = 1;
        other.ExtendedState = eESInRightButtonArea;
        const SProcessedPacket pressed = Touch(kLeftX, kAreaY, eRawTwoFingers | eRawMiddleButton);
        ASSERT_TRUE(pressed.ExtendedState & eESInLeftButtonArea) << c.name;
        EXPECT_EQ(c.buttons, pressed.FingerState & kButtonBits) << c.name;
        EXPECT_EQ(c.extended, pressed.ExtendedState & kExtendedStateExtendedButtons) << c.name;
    }
}

TEST_F(TPButtonsTest, AStickBehindThePadTakesItsButtonsFromThePadsAreas)
{
    struct SCase
    {
        const char* name;
        bool nonStandard;
        uint32_t slaveFlags[3];  // left, right, middle
        uint32_t extended;       // extended buttons 1 to 3: slave left, right, middle
    } cases[] = {
        {"slave right", false, {1, 1, 1}, 0x2},
        {"slave middle on a non-standard pad", true, {1, 0, 1}, 0x4},
        {"slave left on a non-standard pad", true, {1, 0, 0}, 0x1},
        {"standard pad tries slave right only", false, {1, 0, 1}, 0},
    };
    for (const SCase& c : cases)
    {
        CPointingDevice* stick = m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, stick);
        stick->m_eDeviceType = edtNublet;
        CPipelineFilter& filter = MakeClickPad(kOneButtonPad, [&](CPipelineDevice& device) {
            device.SetPassThruLink(stick);
            device.SetNonStandardKnapdeck(c.nonStandard);
        });
        filter.m_ulKnapdeckButtonMode = 0x4;
        filter.*Members::SlaveLeftFlags = c.slaveFlags[0];
        filter.*Members::SlaveRightFlags = c.slaveFlags[1];
        filter.*Members::SlaveMiddleFlags = c.slaveFlags[2];
        // Every stick area covers the top of the pad.
        for (uint32_t* bottom : {&filter.m_ulSlaveLeftButtonZoneB, &filter.m_ulSlaveRightButtonZoneB,
                                 &filter.m_ulSlaveMiddleButtonZoneB})
            *bottom = 3000;
        for (uint32_t* side : {&filter.m_ulSlaveLeftButtonZoneL, &filter.m_ulSlaveLeftButtonZoneR,
                               &filter.m_ulSlaveLeftButtonZoneT, &filter.m_ulSlaveRightButtonZoneL,
                               &filter.m_ulSlaveRightButtonZoneR, &filter.m_ulSlaveRightButtonZoneT,
                               &filter.m_ulSlaveMiddleButtonZoneL, &filter.m_ulSlaveMiddleButtonZoneR,
                               &filter.m_ulSlaveMiddleButtonZoneT})
            *side = kOpen;
        Touch(2500, kAboveY);
        const SProcessedPacket pressed = Touch(2500, kAboveY, eRawMiddleButton);
        EXPECT_EQ(c.extended, pressed.ExtendedState & (eESExtendedButton1 | eESExtendedButton2 | eESExtendedButton3))
            << c.name;
        EXPECT_EQ(c.extended ? 0u : eFSLeftButton, pressed.FingerState & kButtonBits) << c.name;
        m_pDevice->SetPassThruLink(nullptr);
        m_pDriver->DeletePointingDevice(stick);
    }
}

TEST_F(TPButtonsTest, WithAStickALeftPressInTheRightAreaWithItsFlagIsACornerPress)
{
    CPointingDevice* stick = m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, stick);
    stick->m_eDeviceType = edtOrvaneStick;
    CPipelineFilter& filter =
        MakeClickPad(kOneButtonPad, [&](CPipelineDevice& device) { device.SetPassThruLink(stick); });
    filter.m_ulKnapdeckButtonMode = 0x4;
    filter.*Members::RightFlags = 1;
    Touch(kRightX, kAreaY);
    const SProcessedPacket pressed = Touch(kRightX, kAreaY, eRawMiddleButton);
    EXPECT_EQ(0u, pressed.FingerState & kButtonBits);
    // The corner press, 0x80000, is extended button 4.
    EXPECT_EQ(eESExtendedButton4, pressed.ExtendedState & kExtendedStateExtendedButtons);
    m_pDevice->SetPassThruLink(nullptr);
    m_pDriver->DeletePointingDevice(stick);
}

TEST_F(TPButtonsTest, FingerCountModesAddTheFingerPressActions)
{
    CPipelineFilter& filter = MakeClickPad();
    filter.*Members::OneFingerAction = eButtonActionRightClick;
    filter.*Members::TwoFingerAction = eButtonActionMiddleClick;
    filter.*Members::ThreeFingerAction = eButtonActionButton4;
    struct SCase
    {
        uint32_t mode;
        uint32_t fingerState;
        uint32_t actions;
        uint32_t extendedActions;
    } cases[] = {
        {0x4, eFSLeftButton, eFSRightAction, 0},
        {0x8, eFSRightButton, eFSMiddleAction, 0},
        {0x10, eFSMiddleButton, 0, eESButton4Action},
        {0x4, eFSLeftButton | eFSRightButton, eFSRightAction | eFSMiddleAction, 0},
        // Outside the finger-count modes the base maps the buttons.
        {0x1, eFSLeftButton, eFSLeftAction, 0},
    };
    for (const SCase& c : cases)
    {
        filter.m_ulKnapdeckButtonMode = c.mode;
        SProcessedPacket packet = {};
        packet.FingerState = c.fingerState;
        filter.SetButtonStateBits(&packet);
        EXPECT_EQ(c.actions, packet.FingerState & (eFSLeftAction | eFSRightAction | eFSMiddleAction)) << c.mode;
        EXPECT_EQ(c.extendedActions, packet.ExtendedState & eESButton4Action) << c.mode;
    }
}

// --- Rollback ---

class TPClickRollbackTest : public TPButtonsTest
{
protected:
    // Packets without a finger first, then a touch-down in the left area that settles (its start
    // follows the finger for four packets, which therefore do not move), then the steps given, one
    // packet each; answers the touch-down's sequence number.
    uint32_t TouchDownAndMove(CPipelineFilter& filter, const std::vector<int32_t>& steps)
    {
        (void)filter;
        for (int i = 0; i < 6; ++i)
            Lift();
        m_lX = 1500;
        Touch(m_lX, kAreaY);
        const uint32_t down = Newest();
        for (int i = 0; i < 4; ++i)
            Touch(m_lX, kAreaY);
        for (int32_t step : steps)
            Touch(m_lX += step, kAreaY);
        return down;
    }
    // The motion of the queued packets after from up to the newest.
    int32_t QueuedMotion(uint32_t from)
    {
        int32_t sum = 0;
        for (uint32_t n = from + 1; n <= Newest(); ++n)
            sum += Queued(n).DeltaX;
        return sum;
    }
    int32_t m_lX = 0;
};

TEST_F(TPClickRollbackTest, APressSendsTheMotionSinceTouchDownBackNegatedWithinTheMoveLimit)
{
    struct SCase
    {
        const char* name;
        int32_t limitOverMotion;  // the move limit against the motion sent since touch-down
        bool rolledBack;
    } cases[] = {{"within the limit", 5, true}, {"beyond the limit", -1, false}};
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeClickPad();
        const uint32_t down = TouchDownAndMove(filter, {200, 200, 200, 200, 200});
        const uint32_t last = Newest();
        const int32_t moved = QueuedMotion(down);
        ASSERT_GT(moved, 0);
        for (uint32_t n = last - 4; n <= last; ++n)
            ASSERT_NE(0, Queued(n).DeltaX) << "every step moves";
        filter.*Members::UnrollMoveLimit = static_cast<uint32_t>(moved + c.limitOverMotion);
        m_pDevice->m_OSPackets.clear();
        const SProcessedPacket pressed = Touch(m_lX, kAreaY, eRawMiddleButton);
        EXPECT_TRUE(pressed.ExtendedState & eESMotionSuppressed) << c.name;
        EXPECT_EQ(0, pressed.DeltaX) << c.name;
        const std::vector<SProcessedPacket> corrections = Corrections();
        if (!c.rolledBack)
        {
            EXPECT_TRUE(corrections.empty()) << c.name;
            continue;
        }
        // The five steps newest first, negated, then the touch-down packet without motion: the
        // settling packets and the touch-down were the finger at rest.
        ASSERT_EQ(6u, corrections.size()) << c.name;
        for (uint32_t i = 0; i < 5; ++i)
        {
            const SProcessedPacket& original = Queued(last - i);
            EXPECT_EQ(original.SequenceNumber, corrections[i].SequenceNumber);
            EXPECT_EQ(-original.DeltaX, corrections[i].DeltaX);
            EXPECT_EQ(-original.DeltaY, corrections[i].DeltaY);
        }
        EXPECT_EQ(down, corrections[5].SequenceNumber);
        EXPECT_EQ(0, corrections[5].DeltaX);
        EXPECT_EQ(0, corrections[5].DeltaY);
        // The server receives the negated motion to the left.
        const std::vector<SFakeMotionEvent> events = CFakeXBridge::MotionEvents();
        ASSERT_GE(events.size(), 5u);
        for (size_t i = events.size() - 5; i < events.size(); ++i)
            EXPECT_LT(events[i].x, 0);
    }
}

TEST_F(TPClickRollbackTest, AFingerThatRestedBeforeThePressRollsBackOnlyWhatCameAfter)
{
    CPipelineFilter& filter = MakeClickPad();
    std::vector<int32_t> steps = {200, 200, 200};
    steps.insert(steps.end(), 8, 0);
    steps.insert(steps.end(), {200, 200, 200});
    const uint32_t down = TouchDownAndMove(filter, steps);
    const uint32_t last = Newest();
    const uint32_t restEnd = last - 3;
    for (uint32_t n = restEnd - 4; n <= restEnd; ++n)
        ASSERT_EQ(0, Queued(n).DeltaX) << "the finger rests";
    ASSERT_NE(0, QueuedMotion(down) - QueuedMotion(restEnd)) << "it moved before the rest";
    size_t movedAfter = 0;
    for (uint32_t n = restEnd + 1; n <= last; ++n)
        movedAfter += Queued(n).DeltaX != 0 ? 1 : 0;
    ASSERT_GT(movedAfter, 0u);
    filter.*Members::UnrollMoveLimit = 1000;
    m_pDevice->m_OSPackets.clear();
    Touch(m_lX, kAreaY, eRawMiddleButton);
    const std::vector<SProcessedPacket> corrections = Corrections();
    ASSERT_FALSE(corrections.empty());
    size_t negated = 0;
    for (const SProcessedPacket& correction : corrections)
    {
        EXPECT_GE(correction.SequenceNumber, restEnd - 4) << "nothing from before the rest";
        negated += correction.DeltaX != 0 ? 1 : 0;
    }
    EXPECT_EQ(movedAfter, negated);
    // The pointer goes back to where the last five still packets began.
    EXPECT_EQ(0, corrections.back().DeltaX);
    EXPECT_EQ(restEnd - 4, corrections.back().SequenceNumber);
}

TEST_F(TPClickRollbackTest, NoMotionSinceTouchDownRollsNothingBack)
{
    CPipelineFilter& filter = MakeClickPad();
    TouchDownAndMove(filter, {0, 0, 0, 0, 0});
    m_pDevice->m_OSPackets.clear();
    const SProcessedPacket pressed = Touch(m_lX, kAreaY, eRawMiddleButton);
    EXPECT_TRUE(Corrections().empty());
    EXPECT_TRUE(pressed.ExtendedState & eESMotionSuppressed);
}

TEST_F(TPClickRollbackTest, RollBackSkipsScratchAndDelayedPacketsAndNegatesInterpolatedTwins)
{
    CPipelineFilter& filter = MakeClickPad();
    TouchDownAndMove(filter, {200, 200, 200, 200, 200});
    // The last five packets moved; the rollback looks at the four before the newest.
    const uint32_t down = Newest() - 5;
    ASSERT_NE(0, Queued(down + 1).DeltaX);
    ASSERT_NE(0, Queued(down + 2).DeltaX);
    m_pDevice->SetDelayedPacketTypes(1);
    SProcessedPacket delayed = Queued(down + 3);
    delayed.DeltaX = 7;
    filter.SetDelayedPacket(&delayed, 0);
    Queued(down + 4).PacketKind = ePacketKindScratch;
    // Packet down + 1 was made for two fingers and has an interpolated twin.
    Queued(down + 1).ExtraFingerState = 2;
    SProcessedPacket& twin = *m_pDevice->GetInterpolatedQueue().FindQPacket(down + 1, 0);
    twin = Queued(down + 1);
    twin.DeltaX = 3;
    twin.DeltaY = -2;
    twin.PacketKind = ePacketKindInterpolated;

    SProcessedPacket current = Queued(Newest());
    m_pDevice->m_OSPackets.clear();
    (filter.*Members::RollBack)(&current, 0, 0);
    EXPECT_TRUE(Corrections().empty()) << "a count of 0 sends nothing";
    EXPECT_EQ(0, filter.GetDelayedPacket(0, 0)->DeltaX) << "but the delayed packet loses its motion";

    filter.GetDelayedPacket(0, 0)->DeltaX = 7;
    (filter.*Members::RollBack)(&current, 0, 4);
    const std::vector<SProcessedPacket> corrections = Corrections();
    // Newest first: down + 4 is a scratch entry, down + 3 the delayed packet.
    ASSERT_EQ(4u, corrections.size());
    EXPECT_EQ(down + 2, corrections[0].SequenceNumber);
    EXPECT_EQ(-Queued(down + 2).DeltaX, corrections[0].DeltaX);
    EXPECT_EQ(down + 1, corrections[1].SequenceNumber);
    EXPECT_EQ(-Queued(down + 1).DeltaX, corrections[1].DeltaX);
    EXPECT_EQ(-3, corrections[2].DeltaX);
    EXPECT_EQ(2, corrections[2].DeltaY);
    EXPECT_EQ(0, corrections[3].DeltaX);
    EXPECT_EQ(down + 1, corrections[3].SequenceNumber);
    EXPECT_EQ(0, filter.GetDelayedPacket(0, 0)->DeltaX);
}

TEST_F(TPClickRollbackTest, AForceSensingPadDuringADragNeitherRollsBackNorSuppresses)
{
    CPipelineFilter& filter = MakeClickPad(kOneButtonPad, [](CPipelineDevice& device) {
        device.m_ulForceCapabilities = 1;
    });
    TouchDownAndMove(filter, {200, 200, 200, 200, 200});
    filter.*Members::UnrollMoveLimit = 1000;
    SProcessedPacket current = Queued(Newest());
    current.SequenceNumber = Newest() + 1;
    current.ExtendedState = 0;
    m_pDevice->m_OSPackets.clear();
    for (uint32_t drag : {0x20000u, 0x40000u})
    {
        current.FingerState = (eFSProximity | eFSFingerDown) | drag;
        EXPECT_EQ(0, filter.UnrollButtonClickPacketsIfRequired(&current, 1));
        EXPECT_FALSE(current.ExtendedState & eESMotionSuppressed);
    }
    EXPECT_TRUE(Corrections().empty());
    current.FingerState = eFSProximity | eFSFingerDown;
    EXPECT_EQ(1, filter.UnrollButtonClickPacketsIfRequired(&current, 1));
    EXPECT_TRUE(current.ExtendedState & eESMotionSuppressed);
}

TEST_F(TPClickRollbackTest, ATwoFingerPressBesideAFingerRestingInAnAreaNeitherRollsBackNorSuppresses)
{
    CPipelineFilter& filter = MakeClickPad();
    TouchDownAndMove(filter, {200, 200, 200, 200, 200});
    filter.*Members::UnrollMoveLimit = 1000;
    // The packet before is the other finger's, resting in the left area.
    SProcessedPacket& other = Queued(Newest());
    other.FingerIndex = 1;
    other.X = kLeftX;
    other.Y = kAreaY;
    SProcessedPacket current = Queued(Newest() - 1);
    current.SequenceNumber = Newest() + 1;
    current.ExtendedState = 0;
    m_pDevice->m_OSPackets.clear();
    EXPECT_EQ(0, filter.UnrollButtonClickPacketsIfRequired(&current, 2));
    EXPECT_FALSE(current.ExtendedState & eESMotionSuppressed);
    EXPECT_TRUE(Corrections().empty());
    // Alone, the same press is suppressed.
    filter.UnrollButtonClickPacketsIfRequired(&current, 1);
    EXPECT_TRUE(current.ExtendedState & eESMotionSuppressed);
}

TEST_F(TPClickRollbackTest, HeldBackMotionIsPlayedBackOnceOldestFirstBeforeTheDelayedPacket)
{
    CPipelineFilter& filter = MakeClickPad();
    filter.*Members::FingerDownLimit = 3;
    TouchDownAndMove(filter, {200, 200, 200, 200});
    const uint32_t down = Newest() - 3;
    // The touch's first moves were held back.
    for (uint32_t n = down + 1; n <= down + 2; ++n)
    {
        Queued(n).SuppressFlags |= eSFMotion | eSFTouchDown;
        Queued(n).ExtendedState |= eESMotionSuppressed;
        ASSERT_NE(0, Queued(n).DeltaX);
    }
    m_pDevice->SetDelayedPacketTypes(1);
    SProcessedPacket delayed = Queued(down + 3);
    delayed.DeltaX = 9;
    filter.SetDelayedPacket(&delayed, 0);

    SProcessedPacket current = Queued(Newest());
    current.SequenceNumber = Newest() + 1;
    current.ExtendedState |= eESMotionSuppressed;
    m_pDevice->m_OSPackets.clear();
    filter.PlayBackClickMotion(&current, 4);
    const std::vector<SProcessedPacket>& sent = m_pDevice->m_OSPackets;
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(down + 1, sent[0].SequenceNumber);
    EXPECT_EQ(down + 2, sent[1].SequenceNumber);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(static_cast<uint32_t>(ePacketKindCorrection), sent[i].PacketKind);
        EXPECT_FALSE(sent[i].ExtendedState & eESMotionSuppressed);
        EXPECT_EQ(Queued(sent[i].SequenceNumber).DeltaX, sent[i].DeltaX);
    }
    // The delayed packet's own motion follows; the held slot keeps none of it.
    EXPECT_EQ(down + 3, sent[2].SequenceNumber);
    EXPECT_EQ(9, sent[2].DeltaX);
    EXPECT_EQ(0, filter.GetDelayedPacket(0, 0)->DeltaX);
    EXPECT_FALSE(current.ExtendedState & eESMotionSuppressed);

    // Once played back, the touch plays nothing back again.
    filter.*Members::PlaybackLatch = 1;
    uint32_t count = 99;
    SAbsolutePacket raw = {};
    EXPECT_EQ(0, filter.ShouldPlaybackMotion(&raw, &current, 1, 1, count));
}

TEST_F(TPClickRollbackTest, AOneFingerStrokeAfterItsHoldBackIsPlayedBackOnce)
{
    // A pad that reports several fingers: a touch's start does not follow the finger, so its
    // first packets move.
    CPipelineFilter& filter =
        MakeClickPad(kOneButtonPad, [](CPipelineDevice& device) { device.m_ulCapabilities |= 0x20; });
    filter.*Members::FingerDownLimit = 3;
    // Every packet of the touch-down window is held back; the tap time is over after one packet.
    filter.m_ulSuppressPossibleJumps = 0x100;
    filter.m_ulTappingSpeed = 20;
    for (int i = 0; i < 6; ++i)
        Lift();
    m_pDevice->m_OSPackets.clear();
    int32_t x = 2500;
    Touch(x, kAboveY);
    std::vector<size_t> playedAfter;
    for (int i = 0; i < 8; ++i)
    {
        Touch(x += 200, kAboveY);
        playedAfter.push_back(Corrections().size());
    }
    const std::vector<SProcessedPacket> played = Corrections();
    ASSERT_FALSE(played.empty()) << "the held-back motion is played back";
    EXPECT_EQ(1u, filter.*Members::PlaybackLatch);
    for (size_t i = 0; i < played.size(); ++i)
    {
        const SProcessedPacket& original = Queued(played[i].SequenceNumber);
        EXPECT_TRUE(original.SuppressFlags & eSFTouchDown) << "only held-back packets";
        EXPECT_EQ(original.DeltaX, played[i].DeltaX);
        EXPECT_FALSE(played[i].ExtendedState & eESMotionSuppressed);
        if (i > 0)
        {
            EXPECT_GT(played[i].SequenceNumber, played[i - 1].SequenceNumber) << "oldest first";
        }
    }
    // Once: the later packets of the touch add nothing.
    EXPECT_EQ(played.size(), playedAfter[3]);
    Lift();
    Touch(2500, kAboveY);
    EXPECT_EQ(0u, filter.*Members::PlaybackLatch) << "a new touch clears the mark";
}

TEST_F(TPButtonsTest, RandomPressesReleasesAndFingerCountsNeverReachOutsideTheQueue)
{
    std::mt19937 random(4121);
    auto any = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < 6; ++round)
    {
        CPipelineFilter& filter = MakeClickPad(any(0, 1) ? kOneButtonPad : kTwoButtonPad);
        filter.m_ulKnapdeckButtonMode = any(0, 0x7F);
        filter.*Members::Force2F = any(0, 7);
        filter.*Members::MaxDistance = any(0, 1) ? any(1, 3000) : 0;
        filter.*Members::RightFlags = any(0, 1);
        filter.m_bKnapdeckLeftClickWithNoFinger = any(0, 1);
        filter.*Members::UnrollMoveLimit = any(0, 400);
        m_pDevice->SetDelayedPacketTypes(any(0, 1));
        for (int i = 0; i < 1500; ++i)
        {
            const uint8_t z = any(0, 5) == 0 ? static_cast<uint8_t>(any(0, 7)) : static_cast<uint8_t>(any(8, 255));
            const uint32_t status = any(0, 0xFFF) & (eRawMiddleButton | eRawLeftButton | eRawRightButton |
                                                     eRawOneFinger | eRawTwoFingers | eRawThreeFingers);
            Send(AbsoluteRaw(static_cast<int32_t>(any(0, 7000)), static_cast<int32_t>(any(0, 6000)), z,
                             m_ulTime += any(0, 30), status));
            ASSERT_LE(filter.GetKnapdeckState(), 9u);
        }
    }
}
