// The touchpad filter's packet pipeline on a real pointing device: dispatch, the firmware Z filter,
// finger state and count, Z bookkeeping, the fields of the processed packet, motion marks,
// landing, out-of-bezel recalibration, stick-button filtering, the absolute mapping, the keyboard
// hook, the deferred rim save, and random packets of every kind.
#include "TPPipelineFixture.h"

#include <random>

namespace
{
uint32_t DriverValue(CTPFilter& filter, CTPFilter::ETPParameter parameter)
{
    SParameterValue value;
    return filter.GetTPParameter(parameter).GetDriverParameter("TouchPadPS2", value, eDriverKeySoftware);
}
}  // namespace

TEST_F(TPPipelineTest, EachPacketKindReachesItsStep)
{
    CPipelineFilter& filter = MakePipeline();
    SRawPacket relative{};
    relative.PacketType = ePacketRelative;
    relative.Relative.DeltaX = 5;
    SRawPacket uninterpreted{};
    uninterpreted.PacketType = ePacketUninterpreted;
    uninterpreted.Uninterpreted.NewerWord = 0x77;
    SRawPacket secondary{};
    secondary.PacketType = ePacketExtendedWMode;
    secondary.ExtendedW.SubType = eExtPacketSecondaryFinger;
    SRawPacket unknownSub = secondary;
    unknownSub.ExtendedW.SubType = static_cast<EExtPacketSubType>(9);
    SRawPacket trundix{};
    trundix.PacketType = ePacketTrundix;
    trundix.Trundix.StripDelta = 8;
    SRawPacket smallTrundix = trundix;
    smallTrundix.Trundix.StripDelta = 2;
    SRawPacket unknown{};
    unknown.PacketType = static_cast<EPacketType>(7);

    struct SCase
    {
        const char* name;
        SRawPacket raw;
        int result;
    } cases[] = {
        {"absolute", AbsoluteRaw(3000, 3000, 40), 1},
        {"relative", relative, 1},
        {"uninterpreted", uninterpreted, 1},
        {"secondary finger", secondary, 1},
        {"unknown extended sub-type", unknownSub, 0},
        {"Trundix", trundix, 1},
        {"Trundix within the dead band", smallTrundix, 0},
        {"unknown kind", unknown, 0},
    };
    CPalmDetect::s_ulSysKeyBits = CPalmDetect::eSysKeyLeftCtrl;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SProcessedPacket packet = Filter(c.raw);
        EXPECT_EQ(c.result, m_iLastResult);
        // The system Ctrl key marks every kind.
        EXPECT_EQ(eESSystemCtrlKey, packet.ExtendedState & eESSystemCtrlKey);
    }
    EXPECT_EQ(5, Filter(relative).DeltaX);
    EXPECT_EQ(0x77u, Filter(uninterpreted).RawX);
    EXPECT_EQ(0u, Filter(secondary).FingerState);
    EXPECT_EQ(eFSFingerDown, Filter(AbsoluteRaw(3000, 3000, 40)).FingerState & eFSFingerDown);
    (void)filter;
}

TEST_F(TPPipelineTest, TheFirmwareZFilterDropsLightAndJumpingPacketsAndTheNumberGoesBack)
{
    struct SCase
    {
        const char* name;
        uint32_t lowZPackets;
        std::vector<uint8_t> z;
        std::vector<bool> passes;
    } cases[] = {
        {"two light packets dropped", 2, {5, 5, 5, 40}, {false, false, true, false}},
        {"a jump of the gap or more", 0, {40, 60, 61, 80, 101}, {true, false, true, true, false}},
        {"a jump to no Z passes", 0, {40, 0, 0}, {true, true, true}},
        {"a jump below the gap", 0, {40, 59, 40}, {true, true, true}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakePipeline();
        filter.m_ulFWFilterEnable = 1;
        filter.m_ulContinuouslyFilterOutProxZPacket = c.lowZPackets;
        filter.m_ulAllowZGapBetweenNearTwoPackets = 20;
        for (size_t i = 0; i < c.z.size(); ++i)
        {
            const uint32_t before = Newest();
            EXPECT_EQ(1, Send(AbsoluteRaw(3000, 3000, c.z[i], 1000 + 12 * static_cast<uint32_t>(i))));
            EXPECT_EQ(c.passes[i] ? before + 1 : before, Newest()) << "packet " << i;
        }
    }
}

TEST_F(TPPipelineTest, FingerStateFollowsZAndPosition)
{
    CPipelineFilter& filter = MakePipeline();
    struct SCase
    {
        const char* name;
        bool downBefore;
        int32_t x, y;
        uint8_t z;
        uint32_t status;
        uint32_t expected;  // of eFSFingerDown, eFSTouching, eFSProximity, eFSClientButton15
    } cases[] = {
        {"touch at the threshold plus six", false, 3000, 3000, 36, 0, eFSFingerDown | eFSTouching | eFSProximity},
        {"one below stays up", false, 3000, 3000, 35, 0, eFSProximity},
        {"once down, the threshold plus one", true, 3000, 3000, 31, 0, eFSFingerDown | eFSTouching | eFSProximity},
        {"once down, at the threshold it lifts", true, 3000, 3000, 30, 0, eFSProximity},
        {"X 0 is a lift whatever Z", false, 0, 3000, 200, 0, eFSTouching | eFSProximity},
        {"Y 0 is a lift whatever Z", true, 3000, 0, 200, 0, eFSTouching | eFSProximity},
        {"Z 7 is not near", false, 3000, 3000, 7, 0, 0},
        {"Z 8 is near", false, 3000, 3000, 8, 0, eFSProximity},
        {"status bit 7", false, 3000, 3000, 0, eRawClientButton15, eFSClientButton15},
    };
    uint32_t time = 1000;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Send(AbsoluteRaw(3000, 3000, c.downBefore ? 40 : 0, time += 12));
        ASSERT_EQ(c.downBefore ? 1u : 0u, filter.m_bFingerDown);
        Send(AbsoluteRaw(c.x, c.y, c.z, time += 12, c.status));
        EXPECT_EQ(c.expected, Last().FingerState & (eFSProximity | eFSTouching | eFSFingerDown | eFSClientButton15));
        EXPECT_EQ((c.expected & eFSFingerDown) != 0, filter.IsFingerDown() != 0);
    }
}

TEST_F(TPPipelineTest, FingerCountAndOneFingerFollowTheDeviceAndTheStatus)
{
    CPipelineFilter& filter = MakePipeline();
    struct SCase
    {
        const char* name;
        uint32_t capabilities;
        uint32_t perFinger;
        uint32_t countWord;
        bool swapped;
        uint32_t status;
        uint8_t z;
        uint32_t extraFingerState;
        uint32_t oneFinger;
        uint32_t kept;
    } cases[] = {
        {"two fingers by status", 0x20, 0, 0, false, 0x400, 40, 2, 0, 2},
        {"three fingers by status", 0x20, 0, 0, false, 0xC00, 40, 3, 0, 3},
        {"one finger by Z", 0x20, 0, 0, false, 0, 40, 1, 1, 1},
        {"no multi-finger reporting", 0, 0, 0, false, 0x400, 40, 2, 1, 2},
        {"fingers in their own packets", 0x20, 1, 0, false, 0x400, 40, 2, 1, 2},
        {"a finger-count word", 0x20, 0, 0x12340004, false, 0, 40, 0x12340004, 0, 4},
        {"a finger-count word of one", 0x20, 0, 0x00000001, false, 0x400, 40, 1, 1, 1},
        {"a lift with one finger by status", 0x20, 0, 0, false, 0x8, 0, 0, 1, 0},
        {"a lift of three", 0x20, 0, 0, false, 0x800, 0, 2, 1, 2},
        {"a lift of fingers in their own packets", 0x20, 1, 0, false, 0x400, 0, 2, 1, 2},
        // After lift no touch is a tap candidate: the word keeps its low 16 bits.
        {"a swapped lift with no count", 0x20, 0, 0x01000000, true, 0x400, 0, 0, 1, 2},
    };
    uint32_t time = 1000;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case on a touch of its own.
        Send(AbsoluteRaw(3000, 3000, 0, time += 12));
        m_pDevice->m_ulCapabilities = c.capabilities;
        m_pDevice->m_ulPacketGroups = c.perFinger;
        m_pDevice->m_ulExtCapabilities1 = c.countWord ? CTPFilter::kExtCaps1FingerCounts : 0;
        filter.m_ulFingerCountWord = c.countWord;
        filter.m_bSwapped = c.swapped ? 1 : 0;
        Send(AbsoluteRaw(3000, 3000, c.z, time += 12, c.status));
        EXPECT_EQ(c.extraFingerState, Last().ExtraFingerState);
        EXPECT_EQ(c.oneFinger, filter.m_bOneFinger);
        EXPECT_EQ(c.kept, filter.m_ulPrevFingerCount);
    }
    // Once the touch is no tap candidate, its largest finger count rides in bits 8..15.
    filter.m_ulFingerCountWord = 0;
    m_pDevice->m_ulExtCapabilities1 = 0;
    filter.m_bSwapped = 0;
    Send(AbsoluteRaw(3000, 3000, 40, time += 12, 0x400));
    EXPECT_EQ(2u, Last().ExtraFingerState);
    filter.m_bTapCandidate = 0;
    filter.m_ulMaxFingers = 3;
    Send(AbsoluteRaw(3000, 3000, 40, time += 12, 0x400));
    EXPECT_EQ(0x302u, Last().ExtraFingerState);
}

TEST_F(TPPipelineTest, SmoothedZFollowsTheReportRateJumpsAndTheNoiseOfZ)
{
    struct SCase
    {
        const char* name;
        uint32_t highRate;
        uint32_t noiseThreshold;
        std::vector<uint8_t> z;
        std::vector<uint32_t> smoothed;
        std::vector<bool> cleared;
    } cases[] = {
        {"low rate", 0, 35, {40, 50, 60, 0}, {40, 43, 47, 0}, {}},
        {"high rate with one finger", 1, 35, {40, 50, 60, 50}, {40, 41, 43, 44}, {}},
        {"noisy Z clears the change history", 0, 5, {40, 80, 40, 80}, {40, 80, 40, 50}, {false, false, false, true}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) { device.m_ulReportRateHigh = c.highRate; });
        filter.m_ulZNoiseThreshold = c.noiseThreshold;
        uint32_t time = 1000;
        for (size_t i = 0; i < c.z.size(); ++i)
        {
            Send(AbsoluteRaw(3000, 3000, c.z[i], time += 12));
            EXPECT_EQ(c.smoothed[i], filter.m_ulSmoothedZ) << "packet " << i;
            EXPECT_EQ(static_cast<int32_t>(c.smoothed[i]), Last().Z) << "packet " << i;
            if (i < c.cleared.size())
            {
                EXPECT_EQ(c.cleared[i], filter.m_ZChangeHistory.Sum == 0) << "packet " << i;
            }
        }
    }
}

TEST_F(TPPipelineTest, TheProcessedPacketCarriesTheRawFieldsAndTheFilteredOnes)
{
    CPipelineFilter& filter = MakePipeline([](CPipelineDevice& device) { device.m_ulFingerCount = 2; });
    SRawPacket raw = AbsoluteRaw(3100, 2900, 40, 4321, 0, 6);
    raw.Absolute.ControlBarValue = 9;
    raw.Absolute.FingerIndex = 1;
    raw.Absolute.FingerAttribute1 = 0x11223344;
    raw.Absolute.FingerAttribute2 = 0x55;
    SProcessedPacket before{};
    before.WheelDelta = 7;
    before.FingerIndex = 1;
    const SProcessedPacket packet = Filter(raw, before);
    EXPECT_EQ(4321u, packet.TimeStamp);
    EXPECT_EQ(3100u, packet.RawX);
    EXPECT_EQ(2900u, packet.RawY);
    EXPECT_EQ(40u, packet.RawZ);
    EXPECT_EQ(40u, packet.RawZCopy);
    EXPECT_EQ(9u, packet.RawW);
    EXPECT_EQ(6u, packet.W);
    EXPECT_EQ(0x11223344u, packet.FingerAttribute1);
    EXPECT_EQ(0x55u, packet.FingerAttribute2);
    EXPECT_EQ(0, packet.WheelDelta);
    // Not a finger filter: the filter index follows the finger index the driver core set.
    EXPECT_EQ(1u, packet.FilterIndex);
    EXPECT_EQ(static_cast<int32_t>(filter.GetXAxis().FilteredPosition), packet.X);
    EXPECT_EQ(static_cast<int32_t>(filter.GetYAxis().FilteredPosition), packet.Y);
    EXPECT_EQ(3100, packet.X);
    EXPECT_EQ(2900, packet.Y);
    EXPECT_EQ(0, packet.MotionX);
    EXPECT_EQ(40, packet.Z);
    EXPECT_EQ(40, packet.MotionZ);

    // A finger filter takes the finger index from the raw packet.
    filter.m_bFingerFilter = 1;
    SProcessedPacket other{};
    other.FingerIndex = 0;
    other.FilterIndex = 5;
    const SProcessedPacket finger = Filter(raw, other);
    EXPECT_EQ(1, finger.FingerIndex);
    EXPECT_EQ(5u, finger.FilterIndex);
}

TEST_F(TPPipelineTest, MotionMarksTheStateWordsAndSumsWithinTheirRange)
{
    CPipelineFilter& filter = MakePipeline();
    filter.m_ulPointerMotionSpeed = 256;
    uint32_t time = 1000;
    // A touch that has settled and started its stroke.
    for (int i = 0; i < 6; ++i)
        Send(AbsoluteRaw(3000, 3000, 40, time += 12));
    // A step of the accumulators in pointer counts, on a packet where the finger holds still.
    auto step = [&](int32_t dx, int32_t dy, uint32_t status = 0, int32_t x = 3000) {
        filter.m_bMotionStarted = 1;
        filter.m_XAxis.Motion = 16 * dx;
        filter.m_YAxis.Motion = 16 * dy;
        filter.m_XAxis.PreviousMotion = dx;
        filter.m_YAxis.PreviousMotion = dy;
        Send(AbsoluteRaw(x, 3000, 40, time += 12, status));
        return Last();
    };
    struct SCase
    {
        const char* name;
        int32_t dx, dy;
        int32_t deltaX;
        int32_t sumX;
        uint32_t motionBits;
    } cases[] = {
        {"no motion", 0, 0, 0, 0, 0},
        {"a small step", 1, -1, 1, 1, 0x400000},
        {"above two", 2, 1, 2, 3, 0xC00000},
        {"the sum stops at 255", 300, 0, 255, 255, 0xC00000},
        {"and comes back", -255, 0, -255, 0, 0xC00000},
        {"down to -255", -255, 0, -255, -255, 0xC00000},
        {"where it stops", -255, 0, -255, -255, 0xC00000},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SProcessedPacket packet = step(c.dx, c.dy);
        EXPECT_EQ(c.deltaX, packet.DeltaX);
        EXPECT_EQ(c.sumX, filter.GetXAxis().MotionSum);
        EXPECT_EQ(c.motionBits, packet.FingerState & (eFSMotion | eFSLargeMotion));
    }

    // No position: no motion and only the buttons.
    const SProcessedPacket mark = step(5, 0, eRawLeftButton, 8176);
    EXPECT_EQ(eESNoPosition, mark.ExtendedState & eESNoPosition);
    EXPECT_EQ(0, mark.DeltaX);
    const uint32_t kept = eFSLeftButton | eFSRightButton | eFSMiddleButton | eFSLeftPosted | eFSRightPosted |
                          eFSMiddlePosted | eFSUpButton | eFSDownButton;
    EXPECT_EQ(0u, mark.FingerState & ~kept);
    EXPECT_EQ(eFSLeftButton | eFSLeftPosted, mark.FingerState & (eFSLeftButton | eFSLeftPosted));

    filter.m_bSwapped = 1;
    EXPECT_EQ(eESFiltersSwapped, Filter(AbsoluteRaw(3000, 3000, 40, time += 12)).ExtendedState & eESFiltersSwapped);
}

TEST_F(TPPipelineTest, LandingNeedsTheFingerInsideTheOffsetsAndLatchesUntilTheZonesChange)
{
    CPipelineFilter& filter = MakePipeline();
    filter.m_ulProxOffsetLeft = 100;
    filter.m_ulProxOffsetRight = 100;
    filter.m_ulProxOffsetBottom = 100;
    filter.m_ulProxOffsetTop = 100;
    const int32_t xLow = static_cast<int32_t>(filter.GetXAxis().UsableLow);
    const int32_t xHigh = static_cast<int32_t>(filter.GetXAxis().UsableHigh);
    const int32_t yMid = static_cast<int32_t>(filter.GetYAxis().Center);

    // Inside the offsets a finger must be down; outside, near is enough.
    struct SCase
    {
        int32_t x;
        uint32_t fingerState;
        bool landed;
    } cases[] = {
        {xLow + 100, 0x2200, true},  {xLow + 100, 0x200, false},  {xLow + 99, 0x200, true},
        {xLow + 99, 0x2000, false},  {xHigh - 101, 0x2000, true}, {xHigh - 100, 0x2000, false},
        {xHigh - 100, 0x200, true},
    };
    uint32_t time = 1000;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.x);
        SProcessedPacket packet{};
        packet.X = c.x;
        packet.Y = yMid;
        packet.FingerState = c.fingerState;
        EXPECT_EQ(c.landed, filter.IsPacketLanded(&packet));
    }

    // Up, then down inside: landed and latched at that packet.
    Send(AbsoluteRaw(3000, 3000, 0, time += 12));
    EXPECT_EQ(0u, filter.m_bLanded);
    Send(AbsoluteRaw(3000, 3000, 40, time += 12));
    EXPECT_EQ(1u, filter.m_bLanded);
    EXPECT_EQ(1u, filter.m_bLandedLatch);
    EXPECT_EQ(Last().SequenceNumber, filter.m_LandedPacket.SequenceNumber);
    // Still landed: the latch holds until the button-zone bits differ from the landing packet's.
    Send(AbsoluteRaw(3000, 3000, 40, time += 12));
    EXPECT_EQ(1u, filter.m_bLandedLatch);
    filter.m_LandedPacket.ExtendedState |= eESInLeftButtonArea;
    Send(AbsoluteRaw(3000, 3000, 40, time += 12));
    EXPECT_EQ(1u, filter.m_bLanded);
    EXPECT_EQ(0u, filter.m_bLandedLatch);
    // A lift clears both.
    Send(AbsoluteRaw(3000, 3000, 0, time += 12));
    EXPECT_EQ(0u, filter.m_bLanded);
}

TEST_F(TPPipelineTest, AFingerOutOfTheBezelAsksForRecalibration)
{
    struct SCase
    {
        const char* name;
        uint32_t swapped;
        int32_t x, y;
        uint8_t z;
        bool recalibrates;
    } cases[] = {
        {"inside", 0, 3000, 3000, 40, false},
        {"left of the offset", 0, 1100, 3000, 40, true},
        {"right of the offset", 0, 5800, 3000, 40, true},
        {"below the offset", 0, 3000, 1100, 40, true},
        {"above the offset", 0, 3000, 4800, 40, true},
        {"Z at the threshold", 0, 1100, 3000, 20, false},
        {"swapped axes: X by the narrow range", 1, 4800, 3000, 40, true},
        {"swapped axes: Y by the wide range", 1, 3000, 4800, 40, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePipeline([&](CPipelineDevice& device) {
            device.m_lOutOfBezelOffset = 100;
            device.m_ulOutOfBezelZThreshold = 20;
            device.m_ulRotated = c.swapped;
        });
        Send(AbsoluteRaw(c.x, c.y, c.z));
        EXPECT_EQ(c.recalibrates, !m_pDevice->m_Work.empty() && m_pDevice->m_Work.front() == eWorkRecalibrate);
    }
    // Off: never.
    MakePipeline([](CPipelineDevice& device) { device.m_lOutOfBezelOffset = -1; });
    Send(AbsoluteRaw(1, 1, 200));
    EXPECT_TRUE(m_pDevice->m_Work.empty());
}

TEST_F(TPPipelineTest, StickButtonsHoldBackTouchpadClicksForTheirWindow)
{
    AddDriverParameter("FilterTouchPadForStickButtons", 1);
    AddDriverParameter("ProhibitPacketMillisecond", 100);
    AddDriverParameter("StickProhibitTPMillisecond", 200);
    ASSERT_EQ(API_SUCCESS, LoadState());
    struct SCase
    {
        const char* name;
        int32_t buttonDown;
        int32_t stickActive;
        uint32_t sinceButton;
        uint32_t status;
        bool kept;
    } cases[] = {
        {"no click", 1, 0, 0, 0, true},
        {"a click while a stick button is down", 1, 0, 500, eRawLeftButton, false},
        {"a click within the window", 0, 0, 100, eRawLeftButton, false},
        {"a click after the window", 0, 0, 101, eRawLeftButton, true},
        {"an active stick's window", 0, 1, 150, eRawLeftButton, false},
        {"after an active stick's window", 0, 1, 201, eRawLeftButton, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePipeline();
        filter_test::g_Milliseconds = 9000;
        m_pDriver->m_bStickButtonDown = c.buttonDown;
        m_pDriver->m_bStickActive = c.stickActive;
        m_pDriver->m_ulStickLastButtonTime = 9000 - c.sinceButton;
        m_pDriver->m_ulCurrentTime = 0;
        // The touch's second packet changes Z, and a button press posts X button 1. (A press on
        // the first packet after a lift would also stop the momentum with a closing packet.)
        Send(AbsoluteRaw(3000, 3000, 45, 9000));
        ASSERT_EQ(1u, Newest());
        Send(AbsoluteRaw(3000, 3000, 40, 9000, c.status));
        EXPECT_EQ(c.kept ? 2u : 1u, Newest());
        EXPECT_EQ(c.status ? 9000u : 0u, m_pDriver->m_ulCurrentTime);
    }
}

TEST_F(TPPipelineTest, TheAbsoluteMappingFollowsTheFingerAndEndsWithTheRightButtonOrItsOwner)
{
    CPipelineFilter& filter = MakePipeline();
    auto claim = [&] {
        filter.m_ulAbsoluteMode = 1;
        filter.m_ulAbsoluteModeOwner = 5;
        filter.m_ulMappingX1 = 100;
        filter.m_ulMappingY1 = 200;
        filter.m_ulMappingX2 = 1100;
        filter.m_ulMappingY2 = 2200;
    };
    claim();
    uint32_t time = 1000;
    // X 3456 is half-way along 1024..5888, Y 2944 half-way down 4864..1024.
    Send(AbsoluteRaw(3456, 2944, 40, time += 12));
    SProcessedPacket packet = Last();
    EXPECT_EQ(600, packet.MappedX);
    EXPECT_EQ(1200, packet.MappedY);
    EXPECT_EQ(ePFMappedPosition, packet.PacketFlags & ePFMappedPosition);
    EXPECT_EQ(eOSButton1, packet.OSButtons & eOSButton1);

    // The right button, then without a finger the last place stays.
    Send(AbsoluteRaw(3456, 2944, 40, time += 12, eRawRightButton));
    EXPECT_EQ(eOSButton3, Last().OSButtons & eOSButton3);
    Send(AbsoluteRaw(0, 0, 0, time += 12, eRawRightButton));
    packet = Last();
    EXPECT_EQ(600, packet.MappedX);
    EXPECT_EQ(ePFMappedPosition, packet.PacketFlags & ePFMappedPosition);
    EXPECT_TRUE(m_pPipelineDriver->Notifications().empty());

    // Its release ends the mapping and tells the clients.
    Send(AbsoluteRaw(0, 0, 0, time += 12));
    packet = Last();
    EXPECT_EQ(0u, filter.m_ulAbsoluteMode);
    EXPECT_EQ(0u, filter.m_ulAbsoluteModeOwner);
    EXPECT_EQ(std::vector<uint32_t>{32}, m_pPipelineDriver->Notifications());
    EXPECT_EQ(600, packet.MappedX);
    EXPECT_EQ(1200, packet.MappedY);
    EXPECT_EQ(ePFMappedPosition, packet.PacketFlags & ePFMappedPosition);
    Send(AbsoluteRaw(3456, 2944, 40, time += 12));
    EXPECT_EQ(0u, Last().PacketFlags & ePFMappedPosition);

    // Another connection's close leaves it; the owner's ends it.
    claim();
    m_pPipelineDriver->Notifications().clear();
    filter.OnApiClose(6);
    EXPECT_EQ(1u, filter.m_ulAbsoluteMode);
    EXPECT_TRUE(m_pPipelineDriver->Notifications().empty());
    filter.OnApiClose(5);
    EXPECT_EQ(0u, filter.m_ulAbsoluteMode);
    EXPECT_EQ(0u, filter.m_ulAbsoluteModeOwner);
    EXPECT_EQ(std::vector<uint32_t>{32}, m_pPipelineDriver->Notifications());
}

TEST_F(TPPipelineTest, TheKeyboardHookKeepsTheModifierKeys)
{
    struct SCase
    {
        uint32_t scanCode;
        uint32_t flags;
        uint32_t state;
    } cases[] = {
        {29, 0, 0x4},      {42, 0, 0x5},       {54, 0, 0x7},      {56, 0, 0x17},
        {57373, 0, 0x1F},  {57400, 0, 0x3F},   {0x1E, 0, 0x3F},   {57386, 1, 0x3E},
        {57386, 0, 0x3F},  {29, 1, 0x3B},      {57400, 1, 0x1B},  {0x1E, 1, 0x1B},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.scanCode);
        EXPECT_EQ(1, CTPFilter::KeyboardHook(c.scanCode, c.flags, 0, nullptr));
        EXPECT_EQ(c.state, CTPFilter::s_bmkState);
    }
}

TEST_F(TPPipelineTest, TheRimSaveUndoesTheRotationAndTellsTheClients)
{
    struct SCase
    {
        uint32_t rotation;
        uint32_t left, right, bottom, top;  // saved, for members 1, 2, 3, 4
    } cases[] = {
        {0, 1, 2, 3, 4},
        {90, 3, 4, 2, 1},
        {180, 2, 1, 4, 3},
        {270, 4, 3, 1, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        CPipelineFilter& filter = MakePipeline();
        m_pPipelineDriver->Notifications().clear();
        filter.m_ulRotationAngle = c.rotation;
        filter.m_ulRimLeftOffset = 1;
        filter.m_ulRimRightOffset = 2;
        filter.m_ulRimBottomOffset = 3;
        filter.m_ulRimTopOffset = 4;
        filter.ScheduleThread(0, eThreadFlagsNone, 0);
        const uint32_t left = DriverValue(filter, CTPFilter::eTPRimLeftOffsetFWCoord);
        const uint32_t right = DriverValue(filter, CTPFilter::eTPRimRightOffsetFWCoord);
        const uint32_t bottom = DriverValue(filter, CTPFilter::eTPRimBottomOffsetFWCoord);
        const uint32_t top = DriverValue(filter, CTPFilter::eTPRimTopOffsetFWCoord);
        EXPECT_EQ(c.left, left);
        EXPECT_EQ(c.right, right);
        EXPECT_EQ(c.bottom, bottom);
        EXPECT_EQ(c.top, top);
        EXPECT_EQ(std::vector<uint32_t>{NOTIFY_DEVICE_STATE}, m_pPipelineDriver->Notifications());
        // What the load turns them into again is what was saved.
        filter.SetRotatedRimOffsets(left, right, bottom, top);
        EXPECT_EQ(1u, filter.m_ulRimLeftOffset);
        EXPECT_EQ(2u, filter.m_ulRimRightOffset);
        EXPECT_EQ(3u, filter.m_ulRimBottomOffset);
        EXPECT_EQ(4u, filter.m_ulRimTopOffset);
    }
    // Other work codes do nothing.
    CPipelineFilter& filter = MakePipeline();
    m_pPipelineDriver->Notifications().clear();
    filter.ScheduleThread(0, eThreadFlagsNone, 2);
    EXPECT_TRUE(m_pPipelineDriver->Notifications().empty());
}

TEST_F(TPPipelineTest, GestureTimerCounterAddsTheDeferredTapWindowAtTheRateInUse)
{
    CPipelineFilter& filter = MakePipeline([](CPipelineDevice& device) {
        device.m_ulLowReportRate = 40;
        device.m_ulHighReportRate = 80;
        device.m_ulReportRateHigh = 1;
    });
    filter.m_ulTapClickPackets = 3;
    filter.m_ulTapDelayPackets = 2;
    EXPECT_EQ(5u, filter.GetGestureTimerCounter());
    filter.m_bDeferredTap = 1;
    filter.m_bOneFinger = 1;
    EXPECT_EQ(5u + 10 + 4, filter.GetGestureTimerCounter());
    filter.m_bOneFinger = 0;
    EXPECT_EQ(5u + 5 + 2, filter.GetGestureTimerCounter());
}

TEST_F(TPPipelineTest, RandomPacketsOfEveryKindNeverLeaveTheirRanges)
{
    std::mt19937 random(20261217);
    auto any = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < 8; ++round)
    {
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulCapabilities = any(0, 1) ? 0x20 : 0;
            device.m_ulExtCapabilities1 = any(0, 0x1FFFF);
            device.m_ulExtCapabilities4 = any(0, 1) ? 0x100000 : 0;
            device.m_ulClipCoordinates = any(0, 1);
            device.m_ulScaleCoordinates = any(0, 1);
            device.m_ulHalfZ = any(0, 1);
            device.m_ulSensorType = any(0, 1) ? 26 : 3;
            device.m_lOutOfBezelOffset = any(0, 1) ? 200 : -1;
            device.m_ulReportRateHigh = any(0, 1);
        });
        filter.m_ulRotationAngle = any(0, 3) * 90;
        filter.m_ulFWFilterEnable = any(0, 1);
        filter.m_ulInvertX = any(0, 1);
        filter.m_ulInvertY = any(0, 1);
        filter.m_ulAbsoluteMode = any(0, 1);
        for (int i = 0; i < 2000; ++i)
        {
            SRawPacket raw;
            for (size_t b = 0; b < sizeof raw; ++b)
                reinterpret_cast<uint8_t*>(&raw)[b] = static_cast<uint8_t>(any(0, 255));
            const uint32_t kind = any(0, 9);
            raw.PacketType = kind < 6 ? ePacketAbsolute : kind < 8 ? ePacketExtendedWMode : ePacketRelative;
            if (kind < 4)
            {
                // Mostly within the pad, sometimes anywhere.
                raw.Absolute.X = static_cast<int32_t>(any(0, 7000));
                raw.Absolute.Y = static_cast<int32_t>(any(0, 6000));
                raw.Absolute.FingerIndex = 0;
            }
            if (raw.PacketType == ePacketAbsolute && any(0, 3) != 0)
                raw.Absolute.FingerIndex = 0;
            if (raw.PacketType == ePacketExtendedWMode)
                raw.ExtendedW.SubType = static_cast<EExtPacketSubType>(any(0, 3));
            Send(raw);
            const SProcessedPacket packet = Last();
            if (!filter.m_ulFingerCountWord)
            {
                ASSERT_LE(packet.ExtraFingerState, kExtraFingerCountMask | kExtraContactIdMask);
            }
            ASSERT_GE(filter.GetXAxis().MotionSum, -255);
            ASSERT_LE(filter.GetXAxis().MotionSum, 255);
            ASSERT_GE(filter.GetYAxis().MotionSum, -255);
            ASSERT_LE(filter.GetYAxis().MotionSum, 255);
            ASSERT_LE(filter.m_ulSmoothedZ, 255u);
            ASSERT_GE(filter.GetASICBelief(), -32767);
            ASSERT_LE(filter.GetASICBelief(), 32767);
            ASSERT_LE(filter.m_ulPrevFingerCount, 255u);
        }
    }
}

TEST_F(TPPipelineTest, RecentPacketsAreFoundInTheSharedQueueByFingerAndMarks)
{
    CPipelineFilter& filter = MakePipeline(
        [](CPipelineDevice& device) {
            device.m_ulFingerCount = 2;
            device.m_ulPacketGroups = 1;
        },
        1);
    ASSERT_TRUE(m_pDevice->GetPacketQueue().IsShared());
    const int32_t fingers[] = {0, 1, 0, 1, 0};
    uint32_t time = 1000;
    for (int32_t finger : fingers)
    {
        filter.m_bSwapped = Newest() == 1 ? 1 : 0;
        SRawPacket raw = AbsoluteRaw(3000, 3000, 40, time += 12);
        raw.Absolute.FingerIndex = finger;
        ASSERT_EQ(1, Send(raw));
    }
    ASSERT_EQ(5u, Newest());
    struct SCase
    {
        uint32_t count, sequence;
        int32_t finger;
        uint32_t mask;
        uint32_t found;  // sequence number; 0 for none
    } cases[] = {
        {3, 6, 1, 0, 4},
        {4, 6, 1, 0x100000, 2},
        {2, 6, 1, 0x100000, 4},  // none matches: the last one looked at
        {0, 6, 1, 0, 0},
        {5, 2, 0, 0, 1},
        {5, 1, 0, 0, 0},  // nothing before the first
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.count << " before " << c.sequence);
        const SProcessedPacket* found = filter.FindRecentPacket(c.count, c.sequence, c.finger, c.mask);
        EXPECT_EQ(c.found, found ? found->SequenceNumber : 0u);
    }
}

TEST_F(TPPipelineTest, ButtonAreasHoldThisFingerOrTheOtherFingerOfTheSameMoment)
{
    CPipelineFilter& filter = MakePipeline([](CPipelineDevice& device) { device.m_ulFingerCount = 2; }, 1);
    // The left area: the lower left corner up to 2000, 2000; the right area from 4000 up.
    filter.m_ulLeftButtonZoneL = 0xFFFFFFFF;
    filter.m_ulLeftButtonZoneR = 2000;
    filter.m_ulLeftButtonZoneT = 2000;
    filter.m_ulLeftButtonZoneB = 0xFFFFFFFF;
    filter.m_ulRightButtonZoneL = 4000;
    filter.m_ulRightButtonZoneR = 0xFFFFFFFF;
    filter.m_ulRightButtonZoneT = 2000;
    filter.m_ulRightButtonZoneB = 0xFFFFFFFF;
    auto left = [&](SProcessedPacket* packet) { return filter.IsInButtonZone(packet, 0xFFFFFFFF, 2000, 2000, 0xFFFFFFFF); };

    uint32_t time = 1000;
    Send(AbsoluteRaw(1500, 1500, 40, time += 12));  // 1: in the left area
    Send(AbsoluteRaw(0, 0, 0, time += 12));
    Send(AbsoluteRaw(4500, 3000, 40, time += 12));  // 3: outside both
    SProcessedPacket* first = m_pDevice->FindQPacket(1);
    SProcessedPacket* third = m_pDevice->FindQPacket(3);
    EXPECT_EQ(0, left(third));
    EXPECT_EQ(0, filter.IsInAnyButtonZone(third));

    // The packet before the newest is the other finger's: its place counts for the newest.
    SProcessedPacket* second = m_pDevice->FindQPacket(2);
    *second = *first;
    second->SequenceNumber = 2;
    second->FingerIndex = 1;
    EXPECT_EQ(1, left(third));
    EXPECT_EQ(1, filter.IsInLeftButtonZone(third, 0));
    EXPECT_EQ(0, filter.IsInLeftButtonZone(third, 1));
    EXPECT_EQ(0, filter.IsInRightButtonZone(third, 0));
    EXPECT_EQ(1, filter.IsInAnyButtonZone(third));
    // The same finger's packet does not.
    second->FingerIndex = 0;
    EXPECT_EQ(0, left(third));
    // The next-to-newest answers for itself; an older packet only as a synthetic or interpolated one.
    EXPECT_EQ(1, left(second));
    EXPECT_EQ(0, left(first));
    first->PacketKind = ePacketKindInterpolated;
    EXPECT_EQ(1, left(first));
    // Without Z above 7 a packet has no place.
    second->FingerState &= ~eFSProximity;
    EXPECT_EQ(0, left(second));
    // X and Y of 0 are taken from the raw position.
    SProcessedPacket loose = *third;
    loose.SequenceNumber = 3;
    loose.X = 0;
    loose.RawX = 4100;
    loose.Y = 0;
    loose.RawY = 1500;
    EXPECT_EQ(1, filter.IsInRightButtonZone(&loose, 1));
    loose.RawX = 3900;
    EXPECT_EQ(0, filter.IsInRightButtonZone(&loose, 1));
}
