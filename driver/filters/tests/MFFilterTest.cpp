// The multi-finger filter on a real pointing device, with real touchpad filters for its fingers:
// construction, the pad's items, forwarding of items to the fingers, load and save over hive files
// in the test's root, the routing of every packet kind (swap detection on a PS/2 pad, secondary
// fingers, lift packets for dropped fingers), the combination steps, packet groups, the
// working-device flag, and packets from the emulated PS/2 touchpad and the simulated RMI sensor.
#include "MFFilterFixture.h"

// --- Construction and forwarding ---

TEST_F(MFFilterTest, OneFingerFilterPerReportedFingerInIndexOrderAtMostTen)
{
    const struct
    {
        uint32_t reported;
        uint32_t filters;
    } cases[] = {{1, 1}, {2, 2}, {5, 5}, {10, 10}, {12, 10}, {0xFFFFFFFF, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reported);
        CMFProbe& mf = MakePad(c.reported, nullptr, false);
        ASSERT_EQ(c.filters, mf.GetNumFilters());
        EXPECT_EQ(1, mf.IsMultiFingerFilter());
        for (uint32_t i = 0; i < c.filters; ++i)
        {
            CTPFilter* finger = mf.GetFingerFilter(i);
            ASSERT_NE(nullptr, finger);
            EXPECT_EQ(i, finger->GetFingerFilterIndex());
            uint32_t value = 0;
            EXPECT_EQ(API_SUCCESS, finger->GetAttributes(kFingerFilterItem, &value));
            EXPECT_EQ(1u, value);
        }
        EXPECT_EQ(nullptr, mf.GetFingerFilter(c.filters));
        EXPECT_EQ(nullptr, mf.GetLastProcessedPacket(c.filters));
        EXPECT_EQ(nullptr, mf.GetDelayedPacket(c.filters, 0));
        EXPECT_EQ(nullptr, mf.GetMaxFingerCountDownProcessedPacket(c.filters));
        EXPECT_EQ(0, mf.GetInterpolatedPacketQueued(c.filters));
    }
}

TEST_F(MFFilterTest, PerFingerPacketsAndStateGoToTheirFingerFilter)
{
    CMFProbe& mf = MakePad(3);
    EXPECT_EQ(&Finger(2).m_DelayedPackets[0], mf.GetDelayedPacket(2, 0));
    EXPECT_EQ(&Finger(1).m_LastProcessedPacket, mf.GetLastProcessedPacket(1));

    SProcessedPacket held{};
    held.FilterIndex = 1;
    held.DeltaX = 17;
    mf.SetDelayedPacket(&held, 0);
    EXPECT_EQ(17, Finger(1).m_DelayedPackets[0].DeltaX);
    EXPECT_EQ(0, Finger(0).m_DelayedPackets[0].DeltaX);
    // A packet of a finger the pad has no filter for goes nowhere.
    held.FilterIndex = 3;
    held.DeltaX = 99;
    mf.SetDelayedPacket(&held, 0);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_NE(99, Finger(i).m_DelayedPackets[0].DeltaX);

    mf.SetInterpolatedPacketQueued(2, 1);
    EXPECT_EQ(1, mf.GetInterpolatedPacketQueued(2));
    EXPECT_EQ(0, mf.GetInterpolatedPacketQueued(0));

    EXPECT_EQ(0, mf.IsFingerDown());
    Finger(2).m_bFingerDown = 1;
    EXPECT_EQ(1, mf.IsFingerDown());

    mf.EnableButtonActions(0);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(0, Finger(i).AreButtonActionsEnabled());
    EXPECT_EQ(0, mf.CPDFilter::AreButtonActionsEnabled());
}

TEST_F(MFFilterTest, StoppingAllMomentumStopsEveryFingerThatCoasts)
{
    CMFProbe& mf = MakePad(3);
    for (uint32_t i = 0; i < 3; ++i)
        Finger(i).m_ulMomentumMotion = 1;
    Finger(1).m_bMomentumTimerRunning = 1;
    Finger(2).m_bMomentumTimerRunning = 1;
    EXPECT_EQ(1, mf.IsMomentumActive());
    // A finger without momentum asks the pad, which stops the others.
    EXPECT_EQ(1, Finger(0).MomentumMotionStop(0));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(0, Finger(i).IsMomentumActive()) << i;
    EXPECT_EQ(0, mf.IsMomentumActive());
}

// --- Items ---

TEST_F(MFFilterTest, TheClickForceThresholdSetsBothThresholdsAndReadsTheDeviceKeyForDefaults)
{
    CMFProbe& mf = MakePad(2);
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_ATTRIBUTES, {ITEM_CLICK_FORCE_THRESHOLD}));
    EXPECT_EQ(0x40007u, m_Output[1]);
    EXPECT_EQ(130u, Read(ITEM_CLICK_FORCE_THRESHOLD));

    EXPECT_EQ(API_SUCCESS, Set(ITEM_CLICK_FORCE_THRESHOLD, 210));
    EXPECT_EQ(210u, mf.GetSetting(CMFFilter::eMFTotalForceClickThreshold));
    EXPECT_EQ(210u, mf.GetSetting(CMFFilter::eMFTotalForce2FClickThreshold));
    EXPECT_EQ(210u, Read(ITEM_CLICK_FORCE_THRESHOLD));
    // A set without its value.
    EXPECT_EQ(API_E_MISSING_VALUE, Request(API_REQUEST_SET, {ITEM_CLICK_FORCE_THRESHOLD}, {}, 0));
    EXPECT_EQ(210u, mf.GetSetting(CMFFilter::eMFTotalForceClickThreshold));

    AddMachineDWORD(kDeviceKey, "TotalForceClickThreshold", 77);
    ReloadHives();
    EXPECT_EQ(77u, Read(ITEM_CLICK_FORCE_THRESHOLD, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(210u, Read(ITEM_CLICK_FORCE_THRESHOLD));
}

TEST_F(MFFilterTest, RightCornerClickIsReadOnlyAndOnlyOnAKnapdeckWithTheRightSetup)
{
    const struct
    {
        uint32_t extCaps4;
        uint32_t mode;
        uint32_t cornerAction;
        uint32_t rightFlags;
        uint32_t expected;
    } cases[] = {
        {kKnapdeck, 0x04, 8, 1, 1}, {0x100, 0x10, 8, 3, 1},     {0x100100, 0x04, 8, 1, 0}, {0, 0x04, 8, 1, 0},
        {kKnapdeck, 0x01, 8, 1, 0}, {kKnapdeck, 0x04, 4, 1, 0}, {kKnapdeck, 0x04, 8, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.extCaps4 << " " << c.mode << " " << c.cornerAction << " "
                                        << c.rightFlags);
        CMFProbe& mf = MakePad(2, [&](CPipelineDevice& device) { device.m_ulExtCapabilities4 = c.extCaps4; });
        Finger(0).m_ulKnapdeckButtonMode = c.mode;
        mf.m_ulSettings[CMFFilter::eMF1FCornerClickAction] = c.cornerAction;
        mf.m_ulZoneFlags[1] = c.rightFlags;
        EXPECT_EQ(c.expected, Read(ITEM_RIGHT_CORNER_CLICK));
    }
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_ATTRIBUTES, {ITEM_RIGHT_CORNER_CLICK}));
    EXPECT_EQ(0x40005u, m_Output[1]);
    EXPECT_EQ(API_E_NOT_WRITABLE, Set(ITEM_RIGHT_CORNER_CLICK, 1));
}

TEST_F(MFFilterTest, EveryFingerFilterSetsAnItemFromItsOwnCopyAndTheBaseOnlyWhenAllSucceeded)
{
    CMFProbe& mf = MakePad(3);
    EXPECT_EQ(API_SUCCESS, Set(ITEM_LEFT_BUTTON_ACTION, 2));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(2u, Finger(i).m_ulLeftButtonAction);
    EXPECT_EQ(2u, mf.m_ulLeftButtonAction);
    // Other reads go to finger filter 0.
    EXPECT_EQ(2u, Read(ITEM_LEFT_BUTTON_ACTION));

    Finger(1).m_ulSetFailure = API_E_FAILED;
    for (uint32_t i = 0; i < 3; ++i)
        Finger(i).m_iSetCalls = 0;
    EXPECT_EQ(API_E_FAILED, Set(ITEM_LEFT_BUTTON_ACTION, 4));
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(1, Finger(i).m_iSetCalls);
        EXPECT_EQ(4u, Finger(i).m_ulLeftButtonAction);
    }
    EXPECT_EQ(2u, mf.m_ulLeftButtonAction);
}

// A touchpad item the base keeps no copy of (a corner's tap action): the set that every finger
// filter took succeeds through the driver's request, as the settings client sees it.
TEST_F(MFFilterTest, ATouchpadItemSetThroughTheDriverSucceedsWhenEveryFingerFilterTookIt)
{
    const uint32_t kTopLeftCornerAction = 0x1000212;
    MakePad(2);
    EXPECT_EQ(API_SUCCESS, Set(kTopLeftCornerAction, 4));
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(4u, Finger(i).m_ulTopLeftCornerAction);
    EXPECT_EQ(4u, Read(kTopLeftCornerAction));
    // A refusal of a finger filter still fails the set.
    Finger(1).m_ulSetFailure = API_E_FAILED;
    EXPECT_EQ(API_E_FAILED, Set(kTopLeftCornerAction, 8));
}

TEST_F(MFFilterTest, SetAttributesStopsAtTheFirstFailure)
{
    CMFProbe& mf = MakePad(3);
    EXPECT_EQ(API_SUCCESS, mf.SetAttributes(ITEM_RIGHT_BUTTON_ZONE_FLAGS, 5));
    uint32_t value = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(API_SUCCESS, Finger(i).GetAttributes(ITEM_RIGHT_BUTTON_ZONE_FLAGS, &value));
        EXPECT_EQ(5u, value);
    }
    EXPECT_EQ(API_SUCCESS, mf.GetAttributes(ITEM_RIGHT_BUTTON_ZONE_FLAGS, &value));
    EXPECT_EQ(5u, value);

    Finger(1).m_ulAttributesFailure = API_E_FAILED;
    EXPECT_EQ(API_E_FAILED, mf.SetAttributes(ITEM_RIGHT_BUTTON_ZONE_FLAGS, 6));
    const uint32_t expected[3] = {6, 5, 5};
    for (uint32_t i = 0; i < 3; ++i)
    {
        Finger(i).GetAttributes(ITEM_RIGHT_BUTTON_ZONE_FLAGS, &value);
        EXPECT_EQ(expected[i], value);
    }
}

// --- Load and save ---

TEST_F(MFFilterTest, LoadReadsTheSettingsAndThePerDeviceForceThresholdsByState)
{
    CMFProbe& mf = MakePad(2);
    AddDriverParameter("FingerIndexSwapThreshold", 250);
    AddDriverParameter("AllowDragWith2ndFinger", 5);
    AddMachineDWORD(kDeviceKey, "3FClickAction", 16);
    AddUserDWORD(kDeviceKey, "TotalForceClickThreshold", 90);
    AddUserDWORD(kDeviceKey, "2FForceDiffThreshold", 33);
    AddMachineDWORD(kDeviceKey, "TotalForceClickThreshold", 140);
    AddMachineDWORD(kDeviceKey, "2FForceDiffThreshold", 44);
    ReloadHives();

    const struct
    {
        _EDefaultState state;
        uint32_t threshold;
        uint32_t difference;
    } cases[] = {
        // The difference is not the user's to configure: the user lookup gives the driver's value.
        {eCurrentState, 90, 44},
        {eDefaultState, 140, 44},
        {static_cast<_EDefaultState>(2), 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(API_SUCCESS, mf.APILoadState(c.state));
        EXPECT_EQ(c.threshold, mf.GetSetting(CMFFilter::eMFTotalForceClickThreshold));
        EXPECT_EQ(c.threshold, mf.GetSetting(CMFFilter::eMFTotalForce2FClickThreshold));
        EXPECT_EQ(c.difference, mf.GetSetting(CMFFilter::eMF2FForceDiffThreshold));
        EXPECT_EQ(250u, mf.GetSetting(CMFFilter::eMFFingerIndexSwapThreshold));
        EXPECT_EQ(1u, mf.GetSetting(CMFFilter::eMFAllowDragWith2ndFinger));
        EXPECT_EQ(16u, mf.GetClickAction(7));
        EXPECT_EQ(128u, mf.GetClickAction(8));
        EXPECT_EQ(8u, mf.GetClickAction(9));
        EXPECT_EQ(0u, mf.GetClickAction(10));
    }
}

TEST_F(MFFilterTest, LoadRunsEveryFingerFilterAndReturnsTheFirstFailure)
{
    CMFProbe& mf = MakePad(3);
    Finger(1).m_ulLoadFailure = API_E_SAVE_FAILED;
    Finger(2).m_ulLoadFailure = API_E_FAILED;
    Finger(0).SetAttributes(ITEM_RIGHT_BUTTON_ZONE_FLAGS, 9);
    AddUserDWORD(kDeviceKey, "RightButtonZoneFlags", 3);
    ReloadHives();
    EXPECT_EQ(API_E_SAVE_FAILED, mf.APILoadState(eCurrentState));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(1, Finger(i).m_iLoadCalls);
    // The copies are taken from finger filter 0 after its load.
    uint32_t flags = 0;
    Finger(0).GetAttributes(ITEM_RIGHT_BUTTON_ZONE_FLAGS, &flags);
    EXPECT_EQ(flags, mf.m_ulZoneFlags[1]);
}

TEST_F(MFFilterTest, SaveWritesTheThresholdAsTheUsersValueThenFingerFilterZerosSettings)
{
    CMFProbe& mf = MakePad(2);
    ASSERT_EQ(API_SUCCESS, Set(ITEM_CLICK_FORCE_THRESHOLD, 123));
    m_pDriver->Writes().clear();
    EXPECT_EQ(API_SUCCESS, mf.APISaveState());
    ASSERT_FALSE(m_pDriver->Writes().empty());
    EXPECT_EQ("TotalForceClickThreshold", m_pDriver->Writes().front());
    EXPECT_GT(m_pDriver->Writes().size(), 10u);

    mf.m_ulSettings[CMFFilter::eMFTotalForceClickThreshold] = 0;
    mf.APILoadState(eCurrentState);
    EXPECT_EQ(123u, mf.GetSetting(CMFFilter::eMFTotalForceClickThreshold));
    EXPECT_EQ(123u, mf.GetSetting(CMFFilter::eMFTotalForce2FClickThreshold));

    // Finger filter 0's status is the answer.
    m_pDriver->FailWritesOf("LeftButtonAction");
    EXPECT_EQ(API_E_SAVE_FAILED, mf.APISaveState());
}

// --- Routing ---

TEST_F(MFFilterTest, EncodedIndexesGoToTheirFingerAndNeverTouchTheSwap)
{
    CMFProbe& mf = MakePad(2);
    const struct
    {
        int32_t raw;
        uint32_t filter;
    } cases[] = {{-3, 0}, {-4, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.raw);
        const SProcessedPacket packet = Route(Absolute(c.raw, 3000, 3000, kZ));
        EXPECT_EQ(1, m_iLastResult);
        EXPECT_EQ(c.filter, packet.FilterIndex);
        EXPECT_EQ(static_cast<uint32_t>(ePacketKindEncodedFinger), packet.PacketKind);
        EXPECT_EQ(static_cast<int32_t>(c.filter), m_LastRaw.Absolute.FingerIndex);
        EXPECT_EQ(0u, mf.m_bFilterIndexSwapped);
    }

    // A two-finger packet, its secondary, then one finger beside it: a swap, unless encoded.
    Primary(3000, 3000);
    Secondary(4000, 3000);
    const SRawPacket secondary = mf.m_LastSecondaryPacket;
    SRawPacket encoded = Absolute(-3, secondary.Absolute.X + 10, secondary.Absolute.Y, kZ, 0);
    Route(encoded);
    EXPECT_EQ(0u, mf.m_bFilterIndexSwapped);
}

TEST_F(MFFilterTest, AFingerWithoutAFilterIsRejectedUntouched)
{
    CMFProbe& mf = MakePad(2);
    for (int32_t index : {2, 9, -1, -5, -13, INT32_MIN})
    {
        SCOPED_TRACE(index);
        Route(Absolute(index, 3000, 3000, kZ));
        EXPECT_EQ(0, m_iLastResult);
        SRawPacket secondary = SecondaryRaw(3000, 3000, kZ, 1000);
        secondary.ExtendedW.SecondaryFinger.FingerIndex = index;
        Route(secondary);
        EXPECT_EQ(0, m_iLastResult);
    }
    EXPECT_EQ(0, Finger(0).m_iCalls);
    EXPECT_EQ(0, Finger(1).m_iCalls);
    EXPECT_EQ(0u, mf.m_bFilterIndexSwapped);
}

TEST_F(MFFilterTest, ButtonsOnlyPacketsGoToFingerZeroAndGiveEveryDelayedPacketTheirButtons)
{
    MakePad(3);
    for (uint32_t i = 0; i < 3; ++i)
        Finger(i).m_DelayedPackets[0].OSButtons = 0x40;
    const SProcessedPacket packet = Route(Absolute(-2, 0, 0, 0, eRawLeftButton));
    EXPECT_EQ(1, m_iLastResult);
    EXPECT_EQ(1, Finger(0).m_iCalls);
    EXPECT_EQ(0u, packet.FilterIndex);
    EXPECT_NE(0u, packet.OSButtons & eOSButton1);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(packet.OSButtons, Finger(i).m_DelayedPackets[0].OSButtons);
}

TEST_F(MFFilterTest, FingerCountPacketsGoToEveryFingerAndPassOnlyWhenAllAccept)
{
    MakePad(3);
    SRawPacket count;
    std::memset(&count, 0, sizeof count);
    count.PacketType = ePacketExtendedWMode;
    count.ExtendedW.SubType = eExtPacketFingerCount;
    count.ExtendedW.FingerCount.FingerCount = 4;
    SProcessedPacket packet = Route(count);
    EXPECT_EQ(1, m_iLastResult);
    EXPECT_EQ(static_cast<uint32_t>(ePacketKindFingerCount), packet.PacketKind);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(4u, Finger(i).m_ulFingerCountWord & 0xFF);

    Finger(1).m_bReject = 1;
    Route(count);
    EXPECT_EQ(0, m_iLastResult);
    EXPECT_EQ(2, Finger(2).m_iCalls);

    // A sub-type of no known kind.
    SRawPacket unknown = count;
    unknown.ExtendedW.SubType = static_cast<EExtPacketSubType>(7);
    Route(unknown);
    EXPECT_EQ(0, m_iLastResult);
    EXPECT_EQ(2, Finger(0).m_iCalls);
}

TEST_F(MFFilterTest, TwoFingersDroppingToOneNearTheSecondaryPositionSwapOnAPS2PadOnly)
{
    const struct
    {
        EPortType port;
        int32_t distance;
        uint32_t filter;
    } cases[] = {{ePortPS2, 0, 1}, {ePortPS2, 399, 1}, {ePortPS2, 400, 0}, {ePortPS2, 1500, 0}, {ePortRMISMBus, 10, 0},
                 {static_cast<EPortType>(0), 10, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " distance " << c.distance);
        CMFProbe& mf = MakePad(2, [&](CPipelineDevice& device) { device.SetPortType(c.port); });
        ASSERT_EQ(400u, mf.GetSetting(CMFFilter::eMFFingerIndexSwapThreshold));
        EXPECT_EQ(0u, Primary(3000, 3000).FilterIndex);
        EXPECT_EQ(1u, Secondary(4500, 3000).FilterIndex);
        const SRawPacket secondary = mf.m_LastSecondaryPacket;
        const SProcessedPacket one = Primary(secondary.Absolute.X + c.distance, secondary.Absolute.Y, 0);
        EXPECT_EQ(c.filter, one.FilterIndex);
        EXPECT_EQ(c.filter, mf.m_bFilterIndexSwapped);
        EXPECT_EQ(c.filter, static_cast<uint32_t>(mf.IsFilterIndexSwapped()));
    }
}

TEST_F(MFFilterTest, ASecondSwapWhileOneFingerIsDownUndoesTheFirst)
{
    CMFProbe& mf = MakePad(2);
    Primary(3000, 3000);
    Secondary(4500, 3000);
    SRawPacket secondary = mf.m_LastSecondaryPacket;
    EXPECT_EQ(1u, Primary(secondary.Absolute.X + 50, secondary.Absolute.Y, 0).FilterIndex);
    // While swapped the two fingers' packets change places.
    EXPECT_EQ(1u, Primary(4400, 3000).FilterIndex);
    EXPECT_EQ(0u, Secondary(3000, 3000).FilterIndex);
    secondary = mf.m_LastSecondaryPacket;
    const SProcessedPacket back = Primary(secondary.Absolute.X + 50, secondary.Absolute.Y, 0);
    EXPECT_EQ(0u, back.FilterIndex);
    EXPECT_EQ(0u, mf.m_bFilterIndexSwapped);
}

TEST_F(MFFilterTest, ASwapSeenAsTwoFingersOnAKnapdeckKeepsTheSwap)
{
    // A Knapdeck without finger-count packets: one finger before, two now, close to where the
    // secondary finger was.
    CMFProbe& mf = MakePad(2, [](CPipelineDevice& device) { device.m_ulExtCapabilities4 |= 0x100000; });
    mf.m_bFilterIndexSwapped = 1;
    mf.m_bTouchInProgress = 1;
    mf.m_uLastFingerCount = 1;
    mf.m_LastSecondaryPacket = Absolute(1, 3000, 3000, kZ, 0);
    SRawPacket current = Absolute(0, 3050, 3000, kZ, eRawTwoFingers);
    ASSERT_EQ(1, mf.IsFingerIndexSwapped(&current, &mf.m_LastSecondaryPacket));
    const SProcessedPacket packet = Route(current);
    EXPECT_EQ(1u, mf.m_bFilterIndexSwapped);
    EXPECT_EQ(1u, packet.FilterIndex);
    EXPECT_EQ(2u, mf.m_uLastFingerCount);
}

TEST_F(MFFilterTest, FewerThanTwoFingerFiltersNeverSwap)
{
    for (uint32_t fingers : {1u, 2u})
    {
        SCOPED_TRACE(fingers);
        CMFProbe& mf = MakePad(fingers);
        // The last packet reported two fingers, this one one finger close by.
        mf.m_uLastFingerCount = 2;
        SRawPacket previous = Absolute(0, 3000, 3000, kZ, eRawTwoFingers);
        SRawPacket current = Absolute(0, 3050, 3000, kZ, 0);
        EXPECT_EQ(fingers >= 2 ? 1 : 0, mf.IsFingerIndexSwapped(&current, &previous));
        mf.m_bFilterIndexSwapped = 0;
        mf.m_bTouchInProgress = 1;
        mf.m_LastSecondaryPacket = previous;
        const SProcessedPacket packet = Route(current);
        EXPECT_EQ(1, m_iLastResult);
        EXPECT_EQ(fingers >= 2 ? 1u : 0u, packet.FilterIndex);
    }
}

TEST_F(MFFilterTest, ASecondaryPacketIsRewrittenInTheCallersBufferAsAnAbsolutePacket)
{
    const struct
    {
        uint32_t extCaps4;
        uint32_t expectedW;
    } cases[] = {{0, 6}, {kOwnSecondaryW, 11}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extCaps4);
        CMFProbe& mf = MakePad(2, [&](CPipelineDevice& device) { device.m_ulExtCapabilities4 = c.extCaps4; });
        SRawPacket primary = AbsoluteRaw(3000, 3000, kZ, 1000, eRawTwoFingers | eRawLeftButton, 6);
        Route(primary);
        SRawPacket secondary = SecondaryRaw(4200, 2500, 70, 1012, eRawTwoFingers | eRawRightButton, 11);
        secondary.ExtendedW.SecondaryFinger.FingerAttribute1 = 0x55;
        const SProcessedPacket packet = Route(secondary);
        EXPECT_EQ(1, m_iLastResult);
        EXPECT_EQ(1u, packet.FilterIndex);
        // What the finger filter got, before its own normalisation, is the caller's buffer.
        const SRawPacket& seen = Finger(1).m_LastRaw;
        EXPECT_EQ(ePacketAbsolute, seen.PacketType);
        EXPECT_EQ(c.expectedW, seen.Absolute.W);
        EXPECT_EQ(70u, seen.Absolute.Z);
        EXPECT_EQ(1, seen.Absolute.FingerIndex);
        EXPECT_EQ(0x55u, seen.Absolute.FingerAttribute1);
        EXPECT_EQ(1012u, seen.Absolute.TimeStamp);
        EXPECT_EQ(eRawTwoFingers | eRawLeftButton | eRawRightButton, seen.Absolute.Status);
        EXPECT_EQ(ePacketAbsolute, m_LastRaw.PacketType);
        EXPECT_EQ(2u, mf.m_uLastFingerCount);
    }

    // Swapped, the secondary finger goes to finger filter 0; its rejection still lets the
    // combination steps run.
    CMFProbe& mf = MakePad(2);
    mf.m_bFilterIndexSwapped = 1;
    Finger(0).m_bReject = 1;
    Finger(1).m_bFingerDown = 1;
    Finger(1).m_LastProcessedPacket.OSButtons = eOSButton3;
    SProcessedPacket seed{};
    seed.ExtraFingerState = 0x0A;
    const SProcessedPacket packet = Route(SecondaryRaw(4200, 2500, 70, 1012), seed);
    EXPECT_EQ(0, m_iLastResult);
    EXPECT_EQ(1, Finger(0).m_iCalls);
    EXPECT_EQ(0, Finger(1).m_iCalls);
    EXPECT_EQ(0u, packet.FilterIndex);
    EXPECT_EQ(eOSButton3, packet.OSButtons & eOSButton3);
    EXPECT_EQ(1u + (0x0A - 2), FingerCountOf(packet));
}

TEST_F(MFFilterTest, AfterADropToOneFingerTheOtherFingerGetsLiftPacketsUntilTheCountRises)
{
    CMFProbe& mf = MakePad(2);
    Primary(3000, 3000);
    Secondary(5000, 3000);
    EXPECT_EQ(0u, Primary(3010, 3000, eRawLeftButton).FilterIndex);
    EXPECT_EQ(1u, mf.m_bFingerDropPending);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Primary(3020 + i, 3000, eRawLeftButton);
        const SProcessedPacket& lift = Finger(1).m_LastProcessedPacket;
        EXPECT_EQ(static_cast<uint32_t>(ePacketKindSynthetic), lift.PacketKind);
        EXPECT_EQ(1u, lift.FilterIndex);
        EXPECT_EQ(m_ulTime, lift.TimeStamp);
        EXPECT_EQ(0u, lift.RawZ);
        // An empty absolute packet of that finger with the buttons of the real one.
        const SAbsolutePacket& raw = Finger(1).m_LastRaw.Absolute;
        EXPECT_EQ(1, raw.FingerIndex);
        EXPECT_EQ(0u, raw.Z);
        EXPECT_EQ(m_ulTime, raw.TimeStamp);
        EXPECT_EQ(static_cast<uint32_t>(eRawLeftButton), raw.Status);
        EXPECT_EQ(0, Finger(1).IsFingerDown());
    }
    // The count rises: the lift packets end.
    Primary(3030, 3000);
    EXPECT_EQ(0u, mf.m_bFingerDropPending);
    const uint32_t lastLift = Finger(1).m_LastProcessedPacket.TimeStamp;
    Secondary(5000, 3000);
    EXPECT_NE(static_cast<uint32_t>(ePacketKindSynthetic), Finger(1).m_LastProcessedPacket.PacketKind);
    EXPECT_NE(lastLift, Finger(1).m_LastProcessedPacket.TimeStamp);
}

// --- Combination steps ---

TEST_F(MFFilterTest, OSButtonsAreTheOrOfEveryFingersLastPacket)
{
    MakePad(2);
    Finger(1).m_LastProcessedPacket.OSButtons = eOSButton3;
    const SProcessedPacket first = Primary(3000, 3000, eRawTwoFingers | eRawLeftButton);
    EXPECT_EQ(static_cast<uint32_t>(eOSButton1 | eOSButton3), first.OSButtons & (eOSButton1 | eOSButton3));
    // The routed finger's last packet takes the buttons it made, so the other finger sees them.
    EXPECT_NE(0u, Finger(0).m_LastProcessedPacket.OSButtons & eOSButton1);
    const SProcessedPacket second = Secondary(4500, 3000, eRawTwoFingers);
    EXPECT_NE(0u, second.OSButtons & eOSButton1);
}

TEST_F(MFFilterTest, TheFingerCountCountsFingersDownAndThoseWithoutAFilter)
{
    CMFProbe& mf = MakePad(3);
    Finger(0).m_bFingerDown = 1;
    Finger(2).m_bFingerDown = 1;
    const struct
    {
        uint32_t word;
        uint32_t expected;
    } cases[] = {{0x1205, 0x1204}, {0x1203, 0x1202}, {0x0701, 0x0702}, {0x00FF, 0x00FE}, {0, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        SProcessedPacket packet{};
        packet.ExtraFingerState = c.word;
        mf.SetDriverFingerDownCount(&packet);
        EXPECT_EQ(c.expected, packet.ExtraFingerState);
    }
}

TEST_F(MFFilterTest, APalmBesideAFingerMarksThePacket)
{
    CMFProbe& mf = MakePad(2);
    auto* own = new CPalmVerdict;
    delete mf.m_pPalmDetect;
    mf.m_pPalmDetect = own;
    auto* finger = new CPalmVerdict;
    delete Finger(0).m_pPalmDetect;
    Finger(0).m_pPalmDetect = finger;

    own->m_bEnabled = 1;
    finger->m_bPalm = 1;
    EXPECT_EQ(1, mf.Is1Palm1Finger(static_cast<EHighWDelayTimeOut>(0), 0));
    EXPECT_EQ(1, mf.Is1Palm1Finger(static_cast<EHighWDelayTimeOut>(0), 0xFFFFFFFF));
    EXPECT_EQ(0, mf.Is1Palm1Finger(static_cast<EHighWDelayTimeOut>(0), 1));
    EXPECT_EQ(0, mf.Is1Palm1Finger(static_cast<EHighWDelayTimeOut>(0), 2));
    EXPECT_EQ(eSFOnePalmOneFinger, Primary(3000, 3000).SuppressFlags & eSFOnePalmOneFinger);
    own->m_bEnabled = 0;
    EXPECT_EQ(0u, Primary(3000, 3000).SuppressFlags & eSFOnePalmOneFinger);

    SProcessedPacket packet{};
    packet.SuppressFlags = eSFPalmViolation;
    Finger(1).m_LastProcessedPacket.SuppressFlags = eSFPalmViolation;
    EXPECT_EQ(2u, mf.GetPalmVioFingerCount(&packet));
    EXPECT_EQ(1u, mf.GetPalmVioFingerCount(nullptr));
}

// --- Packet groups ---

TEST_F(MFGroupTest, NullArraysGiveFalse)
{
    CMFProbe& mf = MakeGroupPad(2);
    EXPECT_EQ(0, mf.ProcessGroup(nullptr, m_Packets, 2, nullptr, nullptr, 0));
    EXPECT_EQ(0, mf.ProcessGroup(m_Raw, nullptr, 2, nullptr, nullptr, 0));
    EXPECT_EQ(0, Finger(0).m_iCalls);
}

TEST_F(MFGroupTest, TheFirstRejectionStopsTheFingersButNotTheCombinationSteps)
{
    MakeGroupPad(3);
    Finger(1).m_bReject = 1;
    m_Packets[2].ExtraFingerState = 0xAB00;
    m_Packets[2].FilterIndex = 2;
    EXPECT_EQ(0, Group(3));
    EXPECT_EQ(1, Finger(0).m_iCalls);
    EXPECT_EQ(1, Finger(1).m_iCalls);
    EXPECT_EQ(0, Finger(2).m_iCalls);
    // Finger 0 is down; the untouched packet still got the count.
    EXPECT_EQ(0xAB01u, m_Packets[2].ExtraFingerState);

    Finger(1).m_bReject = 0;
    EXPECT_EQ(1, Group(3));
    EXPECT_EQ(1, Finger(2).m_iCalls);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(k, m_Packets[k].FilterIndex);
}

TEST_F(MFGroupTest, DragBitsStayOnlyWhenTheFingersAgree)
{
    const struct
    {
        const char* name;
        uint32_t tapping;  // fingers with a pending tap
        uint32_t bits[3];
        bool stay;
        bool cancelled;
    } cases[] = {
        {"OneDragOneLockNoTap", 0, {eFSDragButton | eFSLeftDecoded, eFSLockButton, 0}, true, false},
        {"TwoDragsNoTap", 0, {eFSDragButton | eFSLeftDecoded, eFSDragButton, 0}, false, false},
        {"OneDragOneTap", 1, {eFSDragButton | eFSLeftDecoded, 0, 0}, true, false},
        {"OneDragTwoTaps", 2, {eFSDragButton | eFSLeftDecoded, 0, 0}, false, false},
        {"TwoLocksCancelTheLockingDrags", 1, {eFSDragButton | eFSLeftDecoded | eFSLockButton, eFSLockButton, 0}, false,
         true},
        {"NoDragNothingToDo", 2, {eFSLeftDecoded, eFSLockButton, eFSLockButton}, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeGroupPad(3);
        for (uint32_t i = 0; i < 3; ++i)
        {
            Finger(i).m_ulAddBits = c.bits[i];
            Finger(i).m_bForceTapPending = i < c.tapping;
            Finger(i).m_bForceDragLock = 1;
        }
        EXPECT_EQ(1, Group(3));
        for (uint32_t k = 0; k < 3; ++k)
        {
            const uint32_t kept = c.stay ? c.bits[k] & (eFSDragButton | eFSLeftDecoded) : 0;
            EXPECT_EQ(kept, m_Packets[k].FingerState & (eFSDragButton | eFSLeftDecoded)) << k;
            EXPECT_EQ(c.bits[k] & eFSLockButton, m_Packets[k].FingerState & eFSLockButton) << k;
            EXPECT_EQ(c.cancelled ? 0u : 1u, Finger(k).m_bDragLocked) << k;
        }
    }
}

TEST_F(MFGroupTest, DisagreeingDragsLeaveTheHeldBackPacketsOfTheGroupsFingersToo)
{
    MakeGroupPad(3);
    Finger(0).m_ulAddBits = (eFSDragButton | eFSLeftDecoded);
    Finger(1).m_ulAddBits = 0x20000;
    m_pDevice->SetDelayedPacketTypes(DELAYED_PACKET_INTERPOLATED);
    for (uint32_t i = 0; i < 3; ++i)
        Finger(i).m_DelayedPackets[0].FingerState = (eFSDragButton | eFSLeftDecoded) | eFSLeftButton;
    EXPECT_EQ(1, Group(2));
    EXPECT_EQ(0u, m_Packets[0].FingerState & (eFSDragButton | eFSLeftDecoded));
    EXPECT_EQ(0u, m_Packets[1].FingerState & (eFSDragButton | eFSLeftDecoded));
    EXPECT_EQ(static_cast<uint32_t>(eFSLeftButton), Finger(0).m_DelayedPackets[0].FingerState);
    EXPECT_EQ(static_cast<uint32_t>(eFSLeftButton), Finger(1).m_DelayedPackets[0].FingerState);
    // Finger 2 had no packet in the group.
    EXPECT_EQ((eFSDragButton | eFSLeftDecoded) | eFSLeftButton, Finger(2).m_DelayedPackets[0].FingerState);
}

TEST_F(MFGroupTest, TheGroupsButtonFlagLooksAtItsFingerPacketsOnly)
{
    CMFProbe& mf = MakeGroupPad(2);
    EXPECT_EQ(1, Group(2));
    EXPECT_EQ(0u, mf.m_bGroupHasButtons);
    m_Raw[1].Absolute.Status = eRawLeftButton;
    EXPECT_EQ(1, Group(2));
    EXPECT_EQ(1u, mf.m_bGroupHasButtons);
    // Beyond the finger filters, or a packet of no kind, counts for nothing.
    m_Raw[1].Absolute.Status = 0;
    m_Packets[1].PacketKind = ePacketKindNone;
    m_Raw[1].Absolute.Status = eRawLeftButton;
    EXPECT_EQ(1, Group(2));
    EXPECT_EQ(0u, mf.m_bGroupHasButtons);
}

TEST_F(MFGroupTest, FiveFingersFromTheSimulatedRMISensorReachTheQueueAsOneGroup)
{
    MakeGroupPad(5);
    CRMIRegisterSpace registers;
    // The F12 data registers: five finger blocks (object type, X, Y, Z, widths); fingers 0 to 2
    // touch the pad.
    const uint16_t data = 0x0406;
    std::vector<uint8_t> block;
    for (uint32_t i = 0; i < 5; ++i)
    {
        const uint32_t x = 2000 + 600 * i;
        const uint32_t y = 3000;
        const uint8_t type = i < 3 ? 1 : 0;
        const std::vector<uint8_t> finger = {type,
                                             static_cast<uint8_t>(x & 0xFF),
                                             static_cast<uint8_t>(x >> 8),
                                             static_cast<uint8_t>(y & 0xFF),
                                             static_cast<uint8_t>(y >> 8),
                                             i < 3 ? kZ : uint8_t(0),
                                             3,
                                             4};
        block.insert(block.end(), finger.begin(), finger.end());
    }
    registers.Set(data, block);
    CDeviceRMIPacketizer packetizer(m_pDevice);
    uint8_t bytes[40];
    for (int report = 0; report < 3; ++report)
    {
        SCOPED_TRACE(report);
        registers.ReadBlock(data, bytes, sizeof bytes);
        const uint32_t before = Newest();
        ASSERT_EQ(1, packetizer.ProcessSensorData(0x12, bytes, sizeof bytes));
        ASSERT_EQ(before + 5, Newest());
        for (uint32_t k = 0; k < 5; ++k)
        {
            const SProcessedPacket& packet = *m_pDevice->FindQPacket(before + 1 + k);
            EXPECT_EQ(k, packet.FilterIndex);
            EXPECT_EQ(static_cast<int32_t>(k), packet.FingerIndex);
            EXPECT_EQ(k < 3 ? eFSFingerDown : 0u, packet.FingerState & eFSFingerDown) << k;
            EXPECT_EQ(3u, FingerCountOf(packet)) << k;
        }
    }
}

// --- The working-device flag ---

TEST_F(MFFilterTest, OnANonStandardKnapdeckTheStateBitFollowsTheSwitcher)
{
    CMFProbe& mf = MakePad(2, [](CPipelineDevice& device) {
        device.m_ulExtCapabilities4 = kKnapdeck;
        device.SetNonStandardKnapdeck(1);
    });
    (void)mf;
    CPDWMSwitcher& switcher = m_pDriver->GetPDWMSwitcher();
    const struct
    {
        EWorkingDeviceState state;
        uint32_t disabled;
        uint32_t flag;
        size_t notifications;
    } steps[] = {
        {eWorkingTouchPad, 0, 0, 0}, {eWorkingStick, 0, 0x20, 1},    {eWorkingInterim, 0, 0x20, 1},
        {eWorkingTouchPad, 0, 0, 2}, {eWorkingTouchPad, eDisabledByHotkey, 0x20, 3},
        {eWorkingTouchPad, 0, 0, 4},
    };
    int step = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(step++);
        switcher.SetWorkingState(s.state);
        m_pDevice->SetDisableState(s.disabled);
        Route(Absolute(0, 3000, 3000, kZ));
        EXPECT_EQ(s.flag, m_pDevice->GetStateFlags() & 0x20);
        EXPECT_EQ(s.notifications, NotificationsOf(0x1000));
        // The lid bit of the disable word is not this bit.
        EXPECT_EQ(0u, m_pDevice->GetDisableState() & eDisabledByLid);
    }

    // A Knapdeck with its buttons in the standard place keeps the bit as it is.
    m_pDevice->SetNonStandardKnapdeck(0);
    switcher.SetWorkingState(eWorkingStick);
    Route(Absolute(0, 3000, 3000, kZ));
    EXPECT_EQ(0u, m_pDevice->GetStateFlags() & 0x20);
    EXPECT_EQ(4u, NotificationsOf(0x1000));
}

// --- Bytes of the emulated PS/2 touchpad ---

TEST_F(MFFilterTest, TwoFingerBytesOfTheEmulatedTouchpadReachBothFingerFilters)
{
    MakePad(2, [](CPipelineDevice& device) { SetExtendedWTouchPadWords(device, 0x2 | 0x20); });
    FeedEmulatedTwoFingerTouch(kZ);
    ASSERT_EQ(3u, Newest());

    EXPECT_EQ(0u, m_pDevice->FindQPacket(1)->FilterIndex);
    const SProcessedPacket first = *m_pDevice->FindQPacket(2);
    EXPECT_EQ(0u, first.FilterIndex);
    EXPECT_NE(0u, first.FingerState & eFSFingerDown);
    const SProcessedPacket second = Last();
    EXPECT_EQ(1u, second.FilterIndex);
    EXPECT_EQ(static_cast<uint32_t>(ePacketKindFinger), second.PacketKind);
    EXPECT_EQ(4200u, second.RawX);
    EXPECT_EQ(70u, second.RawZ);
    EXPECT_NE(0u, second.FingerState & eFSFingerDown);
    // Both fingers are down, each in its own filter.
    EXPECT_EQ(2u, FingerCountOf(second));
    EXPECT_EQ(1, Finger(0).IsFingerDown());
    EXPECT_EQ(1, Finger(1).IsFingerDown());
}
