// Finger packets of the touchpad filter on a real pointing device: strip, finger-count and
// secondary-finger packets, the exchange of the two fingers on a clickable pad, the interpolated
// packet between alternating fingers, and two-finger bytes of the emulated PS/2 touchpad through
// the real packetizer.
#include "TPPipelineFixture.h"

#include "PalmDetect.h"

#include <random>

namespace
{
// A finger near, touching and down.
const uint32_t kFingerMarks = eFSProximity | eFSTouching | eFSFingerDown;
const uint32_t kOneButtonPad = 0x100000;
const uint32_t kFingerCountPackets = 0x200;
const uint32_t kOwnSecondaryW = 0x800;
const uint32_t kOpen = 0xFFFFFFFF;
const uint32_t kButtonBits = eFSLeftButton | eFSRightButton | eFSMiddleButton;
const uint8_t kZ = 80;
const uint8_t kTouchThreshold = 30;

// The left and right areas along the bottom, split at x 3000; above y 2000 lies no area.
const int32_t kLeftX = 2000;
const int32_t kRightX = 4000;
const int32_t kAreaY = 1500;
const int32_t kAboveY = 4000;

SRawPacket FingerCountRaw(uint8_t count, uint32_t valueA, uint32_t valueB, uint32_t time, uint32_t status = 0)
{
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketExtendedWMode;
    raw.ExtendedW.SubType = eExtPacketFingerCount;
    raw.ExtendedW.FingerCount.FingerCount = count;
    raw.ExtendedW.FingerCount.ValueA = valueA;
    raw.ExtendedW.FingerCount.ValueB = valueB;
    raw.ExtendedW.FingerCount.TimeStamp = time;
    raw.ExtendedW.FingerCount.Status = status;
    return raw;
}

SRawPacket TrundixRaw(int32_t delta, uint32_t time, uint32_t status = 0, bool extended = false)
{
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    if (extended)
    {
        raw.PacketType = ePacketExtendedWMode;
        raw.ExtendedW.SubType = eExtPacketTrundixData;
        raw.ExtendedW.Trundix.StripDelta = delta;
        raw.ExtendedW.Trundix.TimeStamp = time;
        raw.ExtendedW.Trundix.Status = status;
    }
    else
    {
        raw.PacketType = ePacketTrundix;
        raw.Trundix.StripDelta = delta;
        raw.Trundix.TimeStamp = time;
        raw.Trundix.Status = status;
    }
    return raw;
}

// Records each finger packet as normalisation receives it, i.e. after the finger swap.
class CFingerProbe : public CPipelineFilter
{
public:
    using CPipelineFilter::CPipelineFilter;
    using CPDFilter::m_lTrundixAccumulator;
    using CPDFilter::m_ulInterpolationWords;
    using CPDFilter::m_ulLastPhyButtonState;
    using CPDFilter::m_ulRightHanded;
    using CTPFilter::m_SavedPrimaryPacket;
    using CTPFilter::m_ucTouchThreshold;
    using CTPFilter::m_ulLeftButtonZoneT;

    void NormalizeAbsolutePacket(SAbsolutePacket* raw) override
    {
        SRawPacket seen;
        std::memset(&seen, 0, sizeof seen);
        seen.PacketType = ePacketAbsolute;
        seen.Absolute = *raw;
        m_Seen.push_back(seen);
        CPipelineFilter::NormalizeAbsolutePacket(raw);
    }
    void NormalizeSecondaryFingerPacket(SSecondaryFingerPacket* raw) override
    {
        SRawPacket seen;
        std::memset(&seen, 0, sizeof seen);
        seen.PacketType = ePacketExtendedWMode;
        seen.ExtendedW.SubType = eExtPacketSecondaryFinger;
        seen.ExtendedW.SecondaryFinger = *raw;
        m_Seen.push_back(seen);
        CPipelineFilter::NormalizeSecondaryFingerPacket(raw);
    }
    SRawPacket LastSeen() const { return m_Seen.empty() ? SRawPacket{} : m_Seen.back(); }

    std::vector<SRawPacket> m_Seen;
};

class CNearKeyPalmDetect : public CPalmDetect
{
public:
    int IsNearAKeypressViolation(uint32_t /*time*/, int kind) override { return kind == eKeyTimeOutGesture && m_bNear; }
    int m_bNear = 0;
};

}  // namespace

class TPFingerPacketsTest : public TPPipelineTest
{
protected:
    // A pad at 80 packets per second with the left and right areas along its bottom; clickable
    // with presses decoded by areas unless told otherwise. Packets are not held back. Its queues
    // are files in the test's root, as the driver shares them.
    CFingerProbe& MakePad(uint32_t extCaps4 = kOneButtonPad, uint32_t extCaps1 = 0,
                          const std::function<void(CPipelineDevice&)>& words = nullptr)
    {
        CFingerProbe& filter = MakeProbePipeline<CFingerProbe>(
            [&](CPipelineDevice& device) {
                device.m_ulExtCapabilities4 = extCaps4;
                device.m_ulExtCapabilities1 = extCaps1;
                if (words)
                    words(device);
            },
            1);
        m_pDevice->SetDelayedPacketTypes(0);
        filter.m_ulFWFilterEnable = 0;
        filter.m_ucTouchThreshold = kTouchThreshold;
        filter.m_ulLeftButtonZoneL = kOpen;
        filter.m_ulLeftButtonZoneR = 3000;
        filter.m_ulLeftButtonZoneT = 2000;
        filter.m_ulLeftButtonZoneB = kOpen;
        filter.m_ulRightButtonZoneL = 3001;
        filter.m_ulRightButtonZoneR = kOpen;
        filter.m_ulRightButtonZoneT = 2000;
        filter.m_ulRightButtonZoneB = kOpen;
        filter.m_ulKnapdeckButtonMode = 1;
        return filter;
    }

    CFingerProbe& Probe() { return static_cast<CFingerProbe&>(*m_pPipeline); }

    SProcessedPacket Primary(int32_t x, int32_t y, uint32_t status = eRawTwoFingers, uint8_t z = kZ, uint32_t w = 4)
    {
        Send(AbsoluteRaw(x, y, z, m_ulTime += 12, status, w));
        return Last();
    }
    SProcessedPacket Secondary(int32_t x, int32_t y, uint8_t z = kZ, uint32_t status = eRawTwoFingers, uint8_t w = 0)
    {
        Send(SecondaryRaw(x, y, z, m_ulTime += 12, status, w));
        return Last();
    }

    uint32_t m_ulTime = 1000;
};

// --- Dispatch, strip and finger-count packets ---

TEST_F(TPFingerPacketsTest, UnknownExtendedWSubTypesAreDroppedAndGiveTheirNumberBack)
{
    MakePad(0);
    Primary(3000, 3000, 0);
    const uint32_t before = Newest();
    for (uint32_t subType : {3u, 4u, 0x80u, 0xFFFFFFFFu})
    {
        SRawPacket raw = SecondaryRaw(3000, 3000, kZ, 2000);
        raw.ExtendedW.SubType = static_cast<EExtPacketSubType>(subType);
        SProcessedPacket packet = {};
        EXPECT_EQ(0, m_pPipeline->ProcessExtendedWModePacket(&raw.ExtendedW, &packet)) << subType;
        Send(raw);
        EXPECT_EQ(before, Newest()) << subType;
    }
}

TEST_F(TPFingerPacketsTest, StripDeltasMakeWheelStepsOfFourWithTheRemainderKept)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> deltas;
        bool extended;
        int32_t wheel;
        int32_t remainder;
    };
    const Case cases[] = {
        {"two small deltas", {2, 2}, false, 1, 0},
        {"one large negative delta", {-9}, false, -2, -1},
        {"inside an extended-W packet", {3, 6}, true, 2, 1},
        {"the largest delta", {0x7FFFFFFF}, false, 0x1FFFFFFF, 3},
    };
    for (const Case& c : cases)
    {
        CFingerProbe& filter = MakePad(0);
        for (size_t i = 0; i + 1 < c.deltas.size(); ++i)
        {
            const uint32_t before = Newest();
            Send(TrundixRaw(c.deltas[i], 1000, 0, c.extended));
            EXPECT_EQ(before, Newest()) << c.what << ": no step within -3..3";
        }
        const uint32_t before = Newest();
        Send(TrundixRaw(c.deltas.back(), 4321, eRawLeftButton, c.extended));
        ASSERT_EQ(before + 1, Newest()) << c.what;
        const SProcessedPacket packet = Last();
        EXPECT_EQ(c.wheel, packet.WheelDelta) << c.what;
        EXPECT_EQ(c.remainder, filter.m_lTrundixAccumulator) << c.what;
        EXPECT_EQ(4321u, packet.TimeStamp) << c.what;
        EXPECT_NE(0u, packet.OSButtons & eOSButton1) << c.what << ": the button steps ran";
    }
}

TEST_F(TPFingerPacketsTest, FingerCountPacketsKeepTheCountWordOnlyAboveThreeFingers)
{
    CFingerProbe& filter = MakePad(0, kFingerCountPackets);
    Send(FingerCountRaw(4, 0x1234, 0x56, 2000));
    SProcessedPacket packet = Last();
    EXPECT_EQ(-1, packet.FingerIndex);
    EXPECT_EQ(static_cast<uint32_t>(ePacketKindFingerCount), packet.PacketKind);
    EXPECT_EQ(2000u, packet.TimeStamp);
    EXPECT_EQ(0x56340004u, packet.ExtraFingerState);
    EXPECT_EQ(0x56340004u, filter.m_ulFingerCountWord);
    EXPECT_EQ(4u, filter.GetFWFingerCount(nullptr));

    Send(FingerCountRaw(2, 0x1234, 0x56, 2010, eRawLeftButton));
    packet = Last();
    EXPECT_EQ(0u, packet.ExtraFingerState);
    EXPECT_EQ(0u, filter.m_ulFingerCountWord);
    EXPECT_NE(0u, packet.OSButtons & eOSButton1);
}

// --- Secondary-finger packets ---

TEST_F(TPFingerPacketsTest, SecondaryFingerFieldsComeFromItsPacketWithoutMotion)
{
    MakePad(0);
    Primary(3000, 3000, 0);
    SRawPacket raw = SecondaryRaw(3500, 3600, kZ, 5000, eRawTwoFingers, 9);
    raw.ExtendedW.SecondaryFinger.FingerAttribute1 = 0x11;
    raw.ExtendedW.SecondaryFinger.FingerAttribute2 = 0x22;
    Send(raw);
    const SProcessedPacket packet = Last();
    EXPECT_EQ(1, packet.FingerIndex);
    EXPECT_EQ(1u, packet.FilterIndex);
    EXPECT_EQ(3500u, packet.RawX);
    EXPECT_EQ(3600u, packet.RawY);
    EXPECT_EQ(static_cast<int32_t>(packet.RawX), packet.X);
    EXPECT_EQ(static_cast<int32_t>(packet.RawY), packet.Y);
    EXPECT_EQ(static_cast<int32_t>(packet.RawZ), packet.Z);
    EXPECT_EQ(5000u, packet.TimeStamp);
    EXPECT_EQ(0x11u, packet.FingerAttribute1);
    EXPECT_EQ(0x22u, packet.FingerAttribute2);
    EXPECT_EQ(0, packet.DeltaX | packet.DeltaY | packet.MotionX | packet.MotionY);
    EXPECT_EQ(0u, packet.W | packet.RawW);
    EXPECT_EQ(kFingerMarks, packet.FingerState & kFingerMarks);
    EXPECT_EQ(2u, FingerCountOf(packet));
    EXPECT_EQ(0u, packet.ExtendedState & eESFiltersSwapped);
}

TEST_F(TPFingerPacketsTest, AWeakSecondaryFingerIsDownOnlyWhenItWasDownWithinTheFivePacketsBefore)
{
    struct Case
    {
        const char* what;
        int downBefore;  // -1 for none; else the packets between its down packet and the weak one
        uint8_t z;
        bool down;
    };
    const Case cases[] = {
        {"no earlier down packet, threshold + 1", -1, kTouchThreshold + 1, false},
        {"no earlier down packet, threshold + 6", -1, kTouchThreshold + 6, true},
        {"down just before", 0, kTouchThreshold + 1, true},
        {"down five packets before", 4, kTouchThreshold + 1, true},
        {"down six packets before", 5, kTouchThreshold + 1, false},
        {"Z of 7 is not near the pad", -1, 7, false},
    };
    for (const Case& c : cases)
    {
        MakePad(0);
        Primary(3000, 3000, 0);
        if (c.downBefore >= 0)
        {
            EXPECT_NE(0u, Secondary(4000, 4000).FingerState & eFSFingerDown) << c.what;
            for (int i = 0; i < c.downBefore; ++i)
                Primary(3000, 3000);
        }
        const SProcessedPacket packet = Secondary(4000, 4000, c.z);
        const uint32_t down = eFSTouching | eFSFingerDown;
        EXPECT_EQ(c.down ? down : 0u, packet.FingerState & down) << c.what;
        EXPECT_EQ(c.z > 7 ? eFSProximity : 0u, packet.FingerState & eFSProximity) << c.what;
    }
}

TEST_F(TPFingerPacketsTest, OnAClickablePadTheSecondaryFingerCarriesTheIntegratedButtonOn)
{
    for (uint32_t extCaps4 : {kOneButtonPad, 0u})
    {
        MakePad(extCaps4);
        Primary(kLeftX, kAreaY, 0);
        EXPECT_NE(0u, Primary(kLeftX, kAreaY, eRawMiddleButton).FingerState & kButtonBits) << extCaps4;
        const SProcessedPacket packet = Secondary(kRightX, kAboveY);
        if (extCaps4)
            EXPECT_NE(0u, packet.FingerState & kButtonBits) << "the press still holds";
        else
            EXPECT_EQ(0u, packet.FingerState & kButtonBits) << "a plain pad's secondary finger releases it";
    }
}

TEST_F(TPFingerPacketsTest, SecondaryFingerMarksAreasZonesKeyPressesAndTheSwap)
{
    const std::vector<uint8_t> restingZone = [] {
        // x 3500..4500, y 3500..4500 as the zone's words: left, top, width, height.
        const uint32_t words[4] = {3500, 4500, 1000, 1000};
        std::vector<uint8_t> bytes(sizeof words);
        std::memcpy(bytes.data(), words, sizeof words);
        return bytes;
    }();
    struct Case
    {
        const char* what;
        uint32_t extCaps4;
        int32_t x;
        int32_t y;
        uint32_t marks;
    };
    const Case cases[] = {
        {"left area", kOneButtonPad, kLeftX, kAreaY, 0x1000000},
        {"right area", kOneButtonPad, kRightX, kAreaY, 0x2000000},
        {"no area on a plain pad", 0, kLeftX, kAreaY, 0},
        {"resting zone on a clickable pad", kOneButtonPad, 4000, 4000, 0x40000000},
        {"resting zone on a plain pad", 0, 4000, 4000, 0x40000000},
        {"outside everything", kOneButtonPad, 2000, 4000, 0},
    };
    for (const Case& c : cases)
    {
        CFingerProbe& filter = MakePad(c.extCaps4);
        auto* zone = static_cast<CRestingFingerZone*>(filter.GetRestingFingerZoneManager().AddZone(
            eZoneShapeRect, eZoneOperatorOr, restingZone.data(), 16, eZoneTypeRestingFinger));
        ASSERT_NE(nullptr, zone);
        zone->SetConfigFlags(CRestingFingerZone::eZoneEnabled);
        Primary(3000, 3000, 0);
        const SProcessedPacket packet = Secondary(c.x, c.y);
        EXPECT_EQ(c.marks, packet.ExtendedState & (eESInLeftButtonArea | eESInRightButtonArea | eESInRestingZone))
            << c.what;
    }

    CFingerProbe& filter = MakePad(0);
    auto* palm = new CNearKeyPalmDetect;
    palm->Init(m_pDriver, &filter);
    delete filter.m_pPalmDetect;
    filter.m_pPalmDetect = palm;
    Primary(3000, 3000, 0);
    EXPECT_EQ(0u, Secondary(3500, 3500).ExtendedState & (eESNearKeyPress | eESFiltersSwapped));
    palm->m_bNear = 1;
    filter.m_bSwapped = 1;
    EXPECT_EQ(eESNearKeyPress | eESFiltersSwapped,
              Secondary(3500, 3500).ExtendedState & (eESNearKeyPress | eESFiltersSwapped));
}

// --- Finger swap ---

class TPFingerSwapTest : public TPFingerPacketsTest
{
protected:
    // One finger resting on the left area, then a second finger above the areas: the swap
    // starts at the second finger's packet.
    void StartSwap()
    {
        Primary(kLeftX, kAreaY, 0, kZ, 5);
        Primary(kLeftX, kAreaY, 0, kZ, 5);
        Primary(kLeftX, kAreaY, eRawOneFinger, kZ, 5);
        Secondary(3500, kAboveY, kZ, eRawTwoFingers, 9);
    }
};

TEST_F(TPFingerSwapTest, ARestingPrimaryFingerHandsTheSecondaryFingerThePointer)
{
    for (uint32_t extCaps4 : {kOneButtonPad, kOneButtonPad | kOwnSecondaryW})
    {
        CFingerProbe& filter = MakePad(extCaps4, kFingerCountPackets);
        StartSwap();
        EXPECT_EQ(1u, filter.m_bSwapped);
        // The secondary finger's packet became the primary's: its position, the saved buttons.
        SRawPacket seen = filter.LastSeen();
        ASSERT_EQ(ePacketAbsolute, seen.PacketType);
        EXPECT_EQ(3500, seen.Absolute.X);
        EXPECT_EQ(kAboveY, seen.Absolute.Y);
        EXPECT_EQ(kZ, seen.Absolute.Z);
        EXPECT_EQ((extCaps4 & kOwnSecondaryW) ? 9u : 5u, seen.Absolute.W);
        EXPECT_EQ(0, seen.Absolute.FingerIndex);
        EXPECT_EQ(eRawOneFinger | eRawTwoFingers, seen.Absolute.Status);
        EXPECT_EQ(m_ulTime, seen.Absolute.TimeStamp);
        SProcessedPacket packet = Last();
        EXPECT_EQ(0, packet.FingerIndex);
        EXPECT_EQ(eESFiltersSwapped, packet.ExtendedState & eESFiltersSwapped);

        // The resting finger's packet becomes the secondary finger's.
        packet = Primary(kLeftX, kAreaY, eRawTwoFingers | eRawLeftButton, kZ, 5);
        seen = filter.LastSeen();
        ASSERT_EQ(ePacketExtendedWMode, seen.PacketType);
        ASSERT_EQ(eExtPacketSecondaryFinger, seen.ExtendedW.SubType);
        const SSecondaryFingerPacket& finger = seen.ExtendedW.SecondaryFinger;
        EXPECT_EQ(1, finger.FingerIndex);
        EXPECT_EQ(kLeftX, finger.X);
        EXPECT_EQ(kAreaY, finger.Y);
        EXPECT_EQ(kZ, finger.Z);
        EXPECT_EQ(0u, finger.W);
        EXPECT_EQ(eRawTwoFingers, finger.Status);
        EXPECT_EQ(m_ulTime, finger.TimeStamp);
        EXPECT_EQ(0u, finger.FingerAttribute1 | finger.FingerAttribute2);
        EXPECT_EQ(1, packet.FingerIndex);
        EXPECT_EQ(eESFiltersSwapped, packet.ExtendedState & eESFiltersSwapped);
    }
}

TEST_F(TPFingerSwapTest, NoExchangeOnAPlainPadOrWithoutAnAreaMode)
{
    struct Case
    {
        const char* what;
        uint32_t extCaps4;
        uint32_t mode;
        bool swaps;
    };
    const Case cases[] = {
        {"plain pad", 0, 1, false},
        {"mode without 0xD", kOneButtonPad, 0x2 | 0x10 | 0x20, false},
        {"mode 0x4", kOneButtonPad, 0x4, true},
        {"mode 0x8", kOneButtonPad, 0x8, true},
    };
    for (const Case& c : cases)
    {
        CFingerProbe& filter = MakePad(c.extCaps4, kFingerCountPackets);
        filter.m_ulKnapdeckButtonMode = c.mode;
        StartSwap();
        Primary(kLeftX, kAreaY);
        EXPECT_EQ(c.swaps ? 1u : 0u, filter.m_bSwapped) << c.what;
        EXPECT_EQ(c.swaps ? 1 : 0, Last().FingerIndex) << c.what;
        if (c.swaps)
            continue;
        for (const SRawPacket& seen : filter.m_Seen)
        {
            const bool absolute = seen.PacketType == ePacketAbsolute;
            EXPECT_EQ(absolute ? 0 : 1, absolute ? seen.Absolute.FingerIndex : seen.ExtendedW.SecondaryFinger.FingerIndex)
                << c.what;
        }
    }
}

TEST_F(TPFingerSwapTest, BothFingersOnTheAreasSwapByTheHandWhenArmed)
{
    struct Case
    {
        uint32_t rightHanded;
        int32_t primaryX;
        int32_t secondaryX;
        bool swaps;
    };
    const Case cases[] = {
        {1, kLeftX, kRightX, true},
        {1, kRightX, kLeftX, false},
        {0, kRightX, kLeftX, true},
        {0, kLeftX, kRightX, false},
    };
    for (const Case& c : cases)
    {
        CFingerProbe& filter = MakePad(kOneButtonPad, kFingerCountPackets);
        filter.m_ulRightHanded = c.rightHanded;
        Primary(c.primaryX, kAreaY, 0);
        Primary(c.primaryX, kAreaY, 0);
        Secondary(c.secondaryX, kAreaY);
        // Two fingers in this packet but not in the previous one: no decision yet.
        Primary(c.primaryX, kAreaY);
        ASSERT_EQ(0u, filter.m_bSwapped);
        ASSERT_EQ(1u, filter.m_bSwapArmed);
        const SProcessedPacket packet = Primary(c.primaryX, kAreaY);
        EXPECT_EQ(c.swaps ? 1u : 0u, filter.m_bSwapped) << c.rightHanded << " " << c.primaryX;
        const SRawPacket seen = filter.LastSeen();
        if (c.swaps)
        {
            ASSERT_EQ(ePacketExtendedWMode, seen.PacketType);
            EXPECT_EQ(1, seen.ExtendedW.SecondaryFinger.FingerIndex);
            EXPECT_EQ(eRawTwoFingers, seen.ExtendedW.SecondaryFinger.Status);
            EXPECT_EQ(1, packet.FingerIndex);
        }
        else
        {
            EXPECT_EQ(ePacketAbsolute, seen.PacketType);
            EXPECT_EQ(0, packet.FingerIndex);
        }
    }
}

TEST_F(TPFingerSwapTest, BothFingersLandingOnTheAreasTogetherDisarmUntilACountOtherThanTwo)
{
    CFingerProbe& filter = MakePad(kOneButtonPad, kFingerCountPackets);
    filter.m_ulRightHanded = 1;
    Primary(kLeftX, kAboveY, 0);
    Primary(kLeftX, kAboveY, 0);
    Secondary(kRightX, kAreaY);
    Primary(kLeftX, kAreaY);
    EXPECT_EQ(0u, filter.m_bSwapArmed);
    // Right-handed with the primary left of the secondary would swap, armed.
    Primary(kLeftX, kAreaY);
    EXPECT_EQ(0u, filter.m_bSwapped);
    Primary(kLeftX, kAreaY, 0);
    EXPECT_EQ(1u, filter.m_bSwapArmed);
}

TEST_F(TPFingerSwapTest, TheSwapEndsAtALiftOfTheSecondFingerOrAWeakSecondaryFinger)
{
    CFingerProbe& filter = MakePad(kOneButtonPad, kFingerCountPackets);
    StartSwap();
    // A finger-count packet leaves the swap as it is.
    Send(FingerCountRaw(2, 0, 0, m_ulTime += 12));
    EXPECT_EQ(1u, filter.m_bSwapped);
    Secondary(3600, kAboveY);
    EXPECT_EQ(1u, filter.m_bSwapped);
    EXPECT_EQ(0, Last().FingerIndex);
    // One finger left: the swap ends and the packet passes as it is.
    Primary(kLeftX, kAreaY, 0);
    EXPECT_EQ(0u, filter.m_bSwapped);
    EXPECT_EQ(ePacketAbsolute, filter.LastSeen().PacketType);
    EXPECT_EQ(0, Last().FingerIndex);

    StartSwap();
    ASSERT_EQ(1u, filter.m_bSwapped);
    const SProcessedPacket weak = Secondary(3600, kAboveY, kTouchThreshold);
    EXPECT_EQ(0u, filter.m_bSwapped);
    const SRawPacket seen = filter.LastSeen();
    ASSERT_EQ(ePacketExtendedWMode, seen.PacketType);
    EXPECT_EQ(3600, seen.ExtendedW.SecondaryFinger.X);
    EXPECT_EQ(1, weak.FingerIndex);
}

TEST_F(TPFingerSwapTest, WithoutFingerCountPacketsOnlyAPacketThatStartsTheSwapAnewKeepsIt)
{
    for (uint32_t extCaps1 : {kFingerCountPackets, 0u})
    {
        CFingerProbe& filter = MakePad(kOneButtonPad, extCaps1);
        StartSwap();
        ASSERT_EQ(1u, filter.m_bSwapped) << extCaps1;
        // The resting finger still rests while the other moves above: the swap starts anew.
        Primary(kLeftX, kAreaY);
        EXPECT_EQ(1u, filter.m_bSwapped) << extCaps1;
        // Both fingers above the areas: only the finger-count device keeps the swap.
        const SProcessedPacket packet = Primary(kLeftX, kAboveY);
        EXPECT_EQ(extCaps1 ? 1u : 0u, filter.m_bSwapped) << extCaps1;
        EXPECT_EQ(extCaps1 ? 1 : 0, packet.FingerIndex) << extCaps1;
    }
}

TEST_F(TPFingerSwapTest, OtherPacketKindsPassUnchangedWhileTheSwapLasts)
{
    CFingerProbe& filter = MakePad(kOneButtonPad, kFingerCountPackets);
    StartSwap();
    SRawPacket strip = TrundixRaw(5, m_ulTime += 12);
    const SRawPacket before = strip;
    filter.SwapPrimaryAndSecondaryFingerPacket(&strip);
    EXPECT_EQ(0, std::memcmp(&before, &strip, sizeof strip));
    EXPECT_EQ(1u, filter.m_bSwapped);
}

// --- Interpolated packets ---

class TPInterpolationTest : public TPFingerPacketsTest
{
protected:
    // Two fingers whose packets alternate, this filter's finger first.
    CFingerProbe& MakeAlternating()
    {
        CFingerProbe& filter = MakePad(0);
        Primary(3000, 3000);
        Secondary(4000, 4000);
        Primary(3100, 3050);
        Secondary(4000, 4000);
        return filter;
    }
    int Interpolate(SRawPacket current, SRawPacket& out)
    {
        std::memset(&out, 0, sizeof out);
        return m_pPipeline->CalculateInterpolatedPacket(&current, &out);
    }
    // The queued packet k before the newest.
    SProcessedPacket Back(uint32_t k) { return *m_pDevice->FindQPacket(Newest() - k); }
};

TEST_F(TPInterpolationTest, AlternatingFingersGetAPointBetweenWithTheTermsKeptOverTheRun)
{
    CFingerProbe& filter = MakeAlternating();
    SRawPacket out;
    const SProcessedPacket q1 = Back(1);
    const SProcessedPacket q3 = Back(3);
    ASSERT_EQ(1, Interpolate(AbsoluteRaw(3300, 3150, kZ, 2000, eRawTwoFingers), out));
    int32_t termX = (3300 - static_cast<int32_t>(q3.RawX)) / 2;
    int32_t termY = (3150 - static_cast<int32_t>(q3.RawY)) / 2;
    EXPECT_EQ(ePacketAbsolute, out.PacketType);
    EXPECT_EQ(static_cast<int32_t>((3u * termX + 11u * q1.RawX + 5u * 3300u) >> 4), out.Absolute.X);
    EXPECT_EQ(static_cast<int32_t>((3u * termY + 11u * q1.RawY + 5u * 3150u) >> 4), out.Absolute.Y);
    EXPECT_EQ(2000u, out.Absolute.TimeStamp);
    EXPECT_EQ(kZ, out.Absolute.Z);
    EXPECT_EQ(1u, filter.m_ulInterpolationWords[2]);
    termX = (3 * (3300 - static_cast<int32_t>(q1.RawX)) - termX) / 2;
    termY = (3 * (3150 - static_cast<int32_t>(q1.RawY)) - termY) / 2;
    EXPECT_EQ(termX, static_cast<int32_t>(filter.m_ulInterpolationWords[0]));
    EXPECT_EQ(termY, static_cast<int32_t>(filter.m_ulInterpolationWords[1]));

    // The run goes on: the kept terms, not a fresh half difference.
    Primary(3300, 3150);
    Secondary(4000, 4000);
    const SProcessedPacket next = Back(1);
    ASSERT_EQ(1, Interpolate(AbsoluteRaw(3500, 3250, kZ, 2100, eRawTwoFingers), out));
    EXPECT_EQ(static_cast<int32_t>((3u * termX + 11u * next.RawX + 5u * 3500u) >> 4), out.Absolute.X);
    EXPECT_EQ(static_cast<int32_t>((3u * termY + 11u * next.RawY + 5u * 3250u) >> 4), out.Absolute.Y);
}

TEST_F(TPInterpolationTest, TheDeviceQueuesTheInterpolatedPacketAsNotAFingersOwn)
{
    MakeAlternating();
    m_pDevice->SetDelayedPacketTypes(DELAYED_PACKET_INTERPOLATED);
    const uint32_t before = Newest();
    Primary(3300, 3150);
    const SProcessedPacket* twin = m_pDevice->GetInterpolatedQueue().FindQPacket(before - 1, 0);
    ASSERT_NE(nullptr, twin);
    EXPECT_EQ(before - 1, twin->SequenceNumber);
    EXPECT_EQ(static_cast<uint32_t>(ePacketKindInterpolated), twin->PacketKind);
    EXPECT_EQ(0, twin->FingerIndex);
    EXPECT_EQ(1, m_pPipeline->GetInterpolatedPacketQueued(0));
}

TEST_F(TPInterpolationTest, RefusalsBeyondTheDeviceChecksRestartTheTerms)
{
    struct Case
    {
        const char* what;
        std::function<void(CFingerProbe&)> before;
        SRawPacket current;
    };
    const Case cases[] = {
        {"the newest packet is this finger's own", [this](CFingerProbe&) { Primary(3200, 3100); },
         AbsoluteRaw(3300, 3150, kZ, 2000, eRawTwoFingers)},
        {"the finger count changed", nullptr, AbsoluteRaw(3300, 3150, kZ, 2000, 0)},
        {"three fingers", nullptr, AbsoluteRaw(3300, 3150, kZ, 2000, eRawTwoFingers | eRawThreeFingers)},
        {"three fingers by the count word",
         [this](CFingerProbe& filter) {
             m_pDevice->m_ulExtCapabilities1 = kFingerCountPackets;
             filter.m_ulFingerCountWord = 3;
         },
         AbsoluteRaw(3300, 3150, kZ, 2000, eRawTwoFingers)},
        {"not a finger packet", nullptr, TrundixRaw(4, 2000)},
    };
    for (const Case& c : cases)
    {
        CFingerProbe& filter = MakeAlternating();
        filter.m_ulInterpolationWords[2] = 1;
        if (c.before)
            c.before(filter);
        SRawPacket out;
        EXPECT_EQ(0, Interpolate(c.current, out)) << c.what;
        const bool beforeTheChecks = c.current.PacketType == ePacketTrundix;
        EXPECT_EQ(beforeTheChecks ? 1u : 0u, filter.m_ulInterpolationWords[2]) << c.what;
    }

    // Device checks: a per-finger device, another device type, an empty queue.
    const std::function<void(CPipelineDevice&)> devices[] = {
        [](CPipelineDevice& device) { device.m_ulPacketGroups = 1; },
        [](CPipelineDevice& device) { device.m_eDeviceType = edtOrvaneStick; },
    };
    for (const auto& words : devices)
    {
        MakeAlternating();
        words(*m_pDevice);
        SRawPacket out;
        EXPECT_EQ(0, Interpolate(AbsoluteRaw(3300, 3150, kZ, 2000, eRawTwoFingers), out));
    }
    MakePad(0);
    SRawPacket out;
    EXPECT_EQ(0, Interpolate(AbsoluteRaw(3300, 3150, kZ, 2000, eRawTwoFingers), out));
}

TEST_F(TPInterpolationTest, AMotionSuppressedPacketOfThisFingerBreaksTheRun)
{
    CFingerProbe& filter = MakeAlternating();
    m_pDevice->FindQPacket(Newest() - 1)->ExtendedState |= eESMotionSuppressed;
    filter.m_ulInterpolationWords[2] = 1;
    SRawPacket out;
    EXPECT_EQ(0, Interpolate(AbsoluteRaw(3300, 3150, kZ, 2000, eRawTwoFingers), out));
    EXPECT_EQ(0u, filter.m_ulInterpolationWords[2]);
}

// --- Distance and bad input ---

TEST_F(TPFingerPacketsTest, DistanceTwoFingersTakesSignedDifferences)
{
    CFingerProbe& filter = MakePad(0);
    SRawPacket a = AbsoluteRaw(1, 1, kZ);
    SRawPacket b = AbsoluteRaw(4, 5, kZ);
    EXPECT_EQ(5, filter.DistanceTwoFingers(&a, &b));
    EXPECT_EQ(5, filter.DistanceTwoFingers(&b, &a));
    SRawPacket c = AbsoluteRaw(-3000, 0, kZ);
    SRawPacket d = AbsoluteRaw(1000, 3000, kZ);
    EXPECT_EQ(5000, filter.DistanceTwoFingers(&c, &d));
}

TEST_F(TPFingerPacketsTest, RandomFingerPacketsNeverLeaveTheQueue)
{
    std::mt19937 random(42);
    auto word = [&] { return static_cast<uint32_t>(random()); };
    for (uint32_t extCaps1 : {kFingerCountPackets, 0u})
    {
        CFingerProbe& filter = MakePad(kOneButtonPad | kOwnSecondaryW, extCaps1);
        filter.m_ulRightHanded = 1;
        m_pDevice->SetDelayedPacketTypes(DELAYED_PACKET_INTERPOLATED);
        for (int i = 0; i < 3000; ++i)
        {
            SRawPacket raw;
            switch (random() % 4)
            {
            case 0:
            {
                raw = SecondaryRaw(static_cast<int32_t>(word() % 7000), static_cast<int32_t>(word() % 6000),
                                   static_cast<uint8_t>(word()), m_ulTime += 12, word(), static_cast<uint8_t>(word()));
                SSecondaryFingerPacket& finger = raw.ExtendedW.SecondaryFinger;
                finger.FingerIndex = static_cast<int32_t>(random() % 3 ? 1 : word());
                finger.FingerAttribute1 = word();
                finger.FingerAttribute2 = word();
                if (random() % 8 == 0)
                {
                    finger.X = static_cast<int32_t>(word());
                    finger.Y = static_cast<int32_t>(word());
                }
                break;
            }
            case 1:
                raw = FingerCountRaw(static_cast<uint8_t>(word()), word(), word(), m_ulTime += 12, word());
                break;
            case 2:
                raw = AbsoluteRaw(static_cast<int32_t>(word() % 7000), static_cast<int32_t>(word() % 6000),
                                  static_cast<uint8_t>(word()), m_ulTime += 12, word() & 0xC0F);
                break;
            default:
                raw = SecondaryRaw(0, 0, 0, m_ulTime += 12);
                raw.ExtendedW.SubType = static_cast<EExtPacketSubType>(word() % 6);
                raw.ExtendedW.FingerCount.FingerCount = static_cast<uint8_t>(word());
                break;
            }
            Send(raw);
            const SProcessedPacket* newest = m_pDevice->FindQPacket(Newest());
            ASSERT_TRUE(Newest() == 0 || newest->SequenceNumber == Newest()) << i;
        }
    }
}

// --- Two fingers from the emulated PS/2 touchpad ---

TEST_F(TPFingerPacketsTest, TwoFingerBytesOfTheEmulatedTouchpadReachTheQueueAsBothFingers)
{
    MakePad(0, 0, [](CPipelineDevice& device) { SetExtendedWTouchPadWords(device, 0x2); });
    FeedEmulatedTwoFingerTouch(kZ);
    ASSERT_EQ(3u, Newest());

    const SProcessedPacket first = *m_pDevice->FindQPacket(2);
    EXPECT_EQ(0, first.FingerIndex);
    EXPECT_EQ(2u, FingerCountOf(first));
    EXPECT_NE(0u, first.FingerState & eFSFingerDown);
    const SProcessedPacket second = Last();
    EXPECT_EQ(1, second.FingerIndex);
    EXPECT_EQ(1u, second.FilterIndex);
    EXPECT_EQ(4200u, second.RawX);
    EXPECT_EQ(2400u, second.RawY);
    EXPECT_EQ(70u, second.RawZ);
    EXPECT_EQ(2u, FingerCountOf(second));
    EXPECT_EQ(kFingerMarks, second.FingerState & kFingerMarks);
}
