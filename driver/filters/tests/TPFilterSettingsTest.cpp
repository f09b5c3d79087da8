// The touchpad filter's settings: its parameters with the device's conditional defaults, the
// configurable and non-configurable defaults, the geometry derived from the pad and the settings,
// the enable-by-strokes thresholds and the keyboard hook shared by all touchpad filters. Each
// filter sits on a recording touchpad of a real driver object with its information words set per
// case.
#include "TPFilterFixture.h"

#include <memory>

namespace
{
constexpr uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
const uint32_t kOpen = 0xFFFFFFFF;

struct SParameterRow
{
    const char* name;
    uint32_t defaultValue;
    int32_t accessClass;
};

// Every named parameter of a plain touchpad, in order: name, default, access class.
const SParameterRow kParameterRows[] = {
        {"InvertX", 0, 7},
        {"InvertY", 0, 7},
        {"AutoAdjustingBezel", 0, 7},
        {"RimLeftOffsetFWCoord", 350, 7},
        {"RimRightOffsetFWCoord", 350, 7},
        {"RimBottomOffsetFWCoord", 300, 7},
        {"RimTopOffsetFWCoord", 400, 7},
        {"ProxOffsetTop", 0, 0},
        {"ProxOffsetBottom", 0, 0},
        {"ProxOffsetLeft", 0, 0},
        {"ProxOffsetRight", 0, 0},
        {"LinearityXLowBandLow", 0, 0},
        {"LinearityXLowBandHigh", 0, 0},
        {"LinearityXHighBandLow", 0, 0},
        {"LinearityXHighBandHigh", 0, 0},
        {"LinearityYLowBandLow", 0, 0},
        {"LinearityYLowBandHigh", 0, 0},
        {"LinearityYHighBandLow", 0, 0},
        {"LinearityYHighBandHigh", 0, 0},
        {"LeftBorderWidth", 250, 7},
        {"RightBorderWidth", 250, 7},
        {"TopBorderHeight", 300, 7},
        {"BottomBorderHeight", 250, 7},
        {"TopBorderHeightVert", 800, 7},
        {"BottomBorderHeightVert", 800, 7},
        {"RimdriftDisableFlags", 0, 7},
        {"Rimdrift", 5, 7},
        {"RimdriftSpeed", 160, 7},
        {"TopLeftCornerWidth", 500, 7},
        {"TopLeftCornerHeight", 700, 7},
        {"TopLeftCornerAction", 0, 7},
        {"TopRightCornerWidth", 500, 7},
        {"TopRightCornerHeight", 700, 7},
        {"TopRightCornerAction", 0, 7},
        {"BottomLeftCornerWidth", 500, 7},
        {"BottomLeftCornerHeight", 700, 7},
        {"BottomLeftCornerAction", 0, 7},
        {"BottomRightCornerWidth", 500, 7},
        {"BottomRightCornerHeight", 700, 7},
        {"BottomRightCornerAction", 0, 7},
        {"TopLeftCornerFlag", 1, 7},
        {"TopRightCornerFlag", 1, 7},
        {"BottomLeftCornerFlag", 1, 7},
        {"BottomRightCornerFlag", 1, 7},
        {"XScrollStartThreshold", 533, 7},
        {"YScrollStartThreshold", 533, 7},
        {"KnapdeckButtonMode", 1, 7},
        {"LeftButtonZoneL", Word(-1), 7},
        {"LeftButtonZoneR", 3456, 7},
        {"LeftButtonZoneT", 2350, 7},
        {"LeftButtonZoneB", Word(-1), 7},
        {"LeftButtonZoneFlags", 1, 7},
        {"RightButtonZoneL", 3456, 7},
        {"RightButtonZoneR", Word(-1), 7},
        {"RightButtonZoneT", 2350, 7},
        {"RightButtonZoneB", Word(-1), 7},
        {"RightButtonZoneFlags", 1, 7},
        {"MiddleButtonZoneL", 2645, 7},
        {"MiddleButtonZoneR", 4266, 7},
        {"MiddleButtonZoneT", 1984, 7},
        {"MiddleButtonZoneB", Word(-1), 7},
        {"MiddleButtonZoneFlags", 0, 7},
        {"SlaveLeftButtonZoneL", Word(-1), 7},
        {"SlaveLeftButtonZoneR", 3456, 7},
        {"SlaveLeftButtonZoneT", Word(-1), 7},
        {"SlaveLeftButtonZoneB", 3904, 7},
        {"SlaveLeftButtonZoneFlags", 0, 7},
        {"SlaveRightButtonZoneL", 3456, 7},
        {"SlaveRightButtonZoneR", Word(-1), 7},
        {"SlaveRightButtonZoneT", Word(-1), 7},
        {"SlaveRightButtonZoneB", 3904, 7},
        {"SlaveRightButtonZoneFlags", 0, 7},
        {"SlaveMiddleButtonZoneL", 2645, 7},
        {"SlaveMiddleButtonZoneR", 4266, 7},
        {"SlaveMiddleButtonZoneT", Word(-1), 7},
        {"SlaveMiddleButtonZoneB", 3904, 7},
        {"SlaveMiddleButtonZoneFlags", 0, 7},
        {"1FingerPressButtonAction", 1, 7},
        {"2FingerPressButtonAction", 2, 7},
        {"3FingerPressButtonAction", 4, 7},
        {"LeftRightSideZoneWidth", 0, 7},
        {"PhysButtonForCornerClick", 0x80000, 0},
        {"PhysButtonForRightClick", 1, 0},
        {"KnapdeckDebounceTime", 65, 5},
        {"KnapdeckButtonUnrollMoveLimit", 20, 5},
        {"KnapdeckButtonUnrollPacketLimit", 40, 5},
        {"KnapdeckButtonNoMotionPacketCount", 5, 5},
        {"KnapdeckButtonNoMotionPacketThreshold", 0, 5},
        {"KnapdeckButtonPacketSuppressLimit", 5, 5},
        {"FingerDownPacketSuppressLimit", 5, 5},
        {"Enable2BtnKnapdeckFingerInBtnZoneCheck", 0, 5},
        {"KnapdeckLeftClickWithNoFinger", 0, 5},
        {"Force2FClickTo1FClickOrNoClick", 0, 0},
        {"MaxValidDistanceOfTwoFingersFor2FClicking", 0, 5},
        {"MaxMotionAllowedForStationaryFinger", 350, 5},
        {"SuppressMotionWhenFingerInButtonZoneWithHighZ", 0, 0},
        {"MaxMotionAllowedForHighZButtonZoneFinger", 280, 0},
        {"HighZThresholdAllowedForHighZButtonZoneFinger", 20, 0},
        {"InitialMotionDistanceThreshold", 0, 5},
        {"InitialMotionDistanceInButtonZoneThreshold", 0, 5},
        {"SuppressCursorInButtonZone", 0, 0},
        {"MinMotionInButtonZone", 40, 0},
        {"Gestures", 3, 7},
        {"SecGestures", 0, 7},
        {"TappingSpeed", 250, 7},
        {"TapAbsDelta", 3400, 7},
        {"TappingMotionMickeysLimit", 14, 7},
        {"TouchThreshold", 30, 7},
        {"FingerUpThreshold", 255, 5},
        {"FingerUpTapHoldoff", 255, 5},
        {"2FingerTapAction", 0, 7},
        {"3FingerTapAction", 0, 7},
        {"MultiFingerTapFlags", 3, 7},
        {"MultifingerTapsDebounceTime", 65, 5},
        {"Allow2FTapWithRestingFinger", 0, 5},
        {"DragLockAutoReleaseTime", 0, 0},
        {"ForceReleaseDragLockAutoReleaseTime", 0, 0},
        {"EnableImmediateDragLockRelease", 0, 0},
        {"TouchHoldToDragTimeOut", 0, 7},
        {"AllowDragWith2ndFinger", 0, 7},
        {"MaxFastDragXRadiusMicrons", Word(-1), 0},
        {"MaxFastDragYRadiusMicrons", Word(-1), 0},
        {"AllowDoubleTapDisable", 0, 0},
        {"DoubleTapOnOffDeviceWhenTapDisabled", 0, 5},
        {"EnableTapFor5BCPPegletModeState", 0, 5},
        {"TouchZoneTimeOut", 500, 7},
        {"PointerMotionSpeed", 256, 7},
        {"CursorMotion", 0, 7},
        {"CursorSpeed", 64, 7},
        {"ModKeyCursorSpeed", 3, 7},
        {"ModKeyCursorConstrainXY", 3, 7},
        {"TW3Transform", 1, 7},
        {"TW3CoefficientA", 1905215, 7},
        {"TW3CoefficientB", Word(-1665729), 7},
        {"TW3CoefficientC", 549098, 7},
        {"TW3CoefficientD", Word(-36544), 7},
        {"MomentumMotion", 0, 7},
        {"MomentumMotionFriction", 5, 7},
        {"MomentumBounceSpeed", 5888, 7},
        {"MomentumMotionBufferSize", 10, 5},
        {"MomentumMotionThreshold", 5, 5},
        {"JitterSuppressPixels", 2, 7},
        {"JitterEdgeBound", 200, 7},
        {"ZNoiseThreshold", 35, 7},
        {"MaxInterpacketDistance", 1500, 5},
        {"MaxSnappedAxisDistance", 200, 5},
        {"MaxNonJumpDistance", 1000, 5},
        {"SuppressPossibleJumps", 0, 5},
        {"PossibleJumpDistance", 450, 5},
        {"PossibleJumpSpeed", 10, 5},
        {"FingerCountChangeSuppressPackets", 2, 5},
        {"ContinuouslyFilterOutProxZPacket", 2, 0},
        {"AllowZGapBetweenNearTwoPackets", 20, 0},
        {"FWFilterEnable", 0, 0},
        {"SuppressMoisture", 2, 7},
        {"ForceHasBounceBack", 2, 7},
        {"AutoRecalibration", 0, 7},
        {"AutoRecalibrationRotBug", 1, 7},
        {"ReportRate", 1, 7},
        {"BtnSensitivity", 7, 7},
        {"IlluminationState", 0, 7},
        {"IlluminationLoginTime", 20, 7},
        {"IlluminationTimeOnTouch", 2, 7},
        {"DeviceEnableStrokeDirectionChangeThreshold", 150, 7},
        {"DeviceEnableStrokeMotionDistanceThreshold", 1500, 7},
        {"DeviceEnableStrokeVMotionDistanceThreshold", 500, 7},
        {"DeviceEnableStrokeSpeedThreshold", 9, 7},
        {"DeviceEnableStrokeQualifiedCountThreshold", 5, 7},
        {"DeviceEnableStrokeQualifiedTimeoutFactor", 1500, 7},
        {"DeviceEnabledByStrokesFlag", 0, 7},
};

// Scaled ranges that tell the narrow axis (1100..4800) from the wide one (1000..5900).
STouchPadGeometry DistinctAxes()
{
    STouchPadGeometry geometry;
    const uint32_t scaled[4] = {1100, 4800, 1000, 5900};
    for (int i = 0; i < 4; ++i)
        geometry.scaled[i] = scaled[i];
    return geometry;
}
}  // namespace

using Probe = CTPFilterProbe;

TEST_F(TPFilterTest, TheParametersOfAPlainTouchPad)
{
    Probe& filter = MakeFilter();
    static_assert(sizeof kParameterRows / sizeof kParameterRows[0] == 170, "170 named parameters");
    ASSERT_EQ(170, static_cast<int>(CTPFilter::eTPNamedParamCount));
    for (int i = 0; i < CTPFilter::eTPNamedParamCount; ++i)
    {
        const CParameter& parameter = filter.GetTPParameter(static_cast<CTPFilter::ETPParameter>(i));
        SCOPED_TRACE(kParameterRows[i].name);
        ASSERT_NE(nullptr, parameter.GetName());
        EXPECT_STREQ(kParameterRows[i].name, parameter.GetName());
        EXPECT_EQ(kParameterRows[i].defaultValue, parameter.GetDefault());
        EXPECT_EQ(kParameterRows[i].accessClass, parameter.GetFlags());
    }
    // Two more without a name: one that nothing reads, and the side-zone pressure threshold.
    const CParameter& unread = filter.GetTPParameter(CTPFilter::eTPUnnamed);
    const CParameter& sideZone = filter.GetTPParameter(CTPFilter::eTPSideZonePressureThreshold);
    EXPECT_EQ(nullptr, unread.GetName());
    EXPECT_EQ(7, unread.GetFlags());
    EXPECT_EQ(nullptr, sideZone.GetName());
    EXPECT_EQ(0, sideZone.GetFlags());
    EXPECT_EQ(0u, sideZone.GetDefault());
    EXPECT_EQ(0u, filter.m_ulSideZonePressureThreshold);
}

TEST_F(TPFilterTest, ConditionalDefaultsFollowTheDevice)
{
    struct Case
    {
        const char* what;
        uint32_t extCaps1, extCaps4, perFinger;
        uint32_t mode, leftR, leftT, rightL, rightT;
        uint32_t rimdrift, jumps, radiusX, radiusY;
        uint32_t fingerCountChange, leftClickWithNoFinger, exButton4, packetDelay;
    };
    const Case cases[] = {
        {"plain touchpad", 0, 0, 0, 1, 3456, 2350, 3456, 2350, 5, 0, kOpen, kOpen, 2, 0, 1, 0},
        {"plain touchpad with finger-count packets", 0x200, 0, 0, 1, 3456, 2350, 3456, 2350, 5, 0, kOpen, kOpen, 0, 0, 1, 0},
        {"one-button clickable pad", 0, 0x100000, 0, 1, 3456, 2350, 3456, 2350, 1, 123, 28236, 25536, 2, 0, 1, 1},
        {"two-button clickable pad with 0x200", 0x200, 0x100, 0, 0x10004, kOpen, 2000, 4266, 1984, 1, 123, 28236, 25536, 0, 1,
         2, 1},
        {"clickable pad with 0x200, per finger", 0x200, 0x100000, 1, 0x10004, kOpen, 2000, 4266, 1984, 1, 123, 28236, 25536,
         0, 0, 2, 1},
        {"both pad bits: not clickable", 0x200, 0x100100, 0, 1, 3456, 2350, 3456, 2350, 5, 0, kOpen, kOpen, 0, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Probe& filter = MakeFilter(TouchPad(c.extCaps1, c.extCaps4),
                                   [&](CRecordingDevice& device) { device.m_ulPacketGroups = c.perFinger; });
        auto def = [&](CTPFilter::ETPParameter index) { return filter.GetTPParameter(index).GetDefault(); };
        EXPECT_EQ(c.mode, def(CTPFilter::eTPKnapdeckButtonMode));
        EXPECT_EQ(c.leftR, def(CTPFilter::eTPLeftButtonZoneR));
        EXPECT_EQ(c.leftT, def(CTPFilter::eTPLeftButtonZoneT));
        EXPECT_EQ(c.rightL, def(CTPFilter::eTPRightButtonZoneL));
        EXPECT_EQ(c.rightT, def(CTPFilter::eTPRightButtonZoneT));
        EXPECT_EQ(c.rimdrift, def(CTPFilter::eTPRimdrift));
        EXPECT_EQ(c.jumps, def(CTPFilter::eTPSuppressPossibleJumps));
        EXPECT_EQ(c.radiusX, def(CTPFilter::eTPMaxFastDragXRadiusMicrons));
        EXPECT_EQ(c.radiusY, def(CTPFilter::eTPMaxFastDragYRadiusMicrons));
        EXPECT_EQ(c.fingerCountChange, def(CTPFilter::eTPFingerCountChangeSuppressPackets));
        EXPECT_EQ(c.leftClickWithNoFinger, def(CTPFilter::eTPKnapdeckLeftClickWithNoFinger));
        // The members hold them from the start.
        EXPECT_EQ(c.mode, filter.m_ulKnapdeckButtonMode);
        EXPECT_EQ(c.leftT, filter.m_ulLeftButtonZoneT);
        EXPECT_EQ(c.jumps, filter.m_ulSuppressPossibleJumps);
        EXPECT_EQ(c.leftClickWithNoFinger, filter.m_bKnapdeckLeftClickWithNoFinger);
        // The base filter's "ExButton4Action", default and value.
        const CParameter& exButton4 = filter.m_Parameters[CPDFilter::eParamExButton1Action + 3];
        EXPECT_STREQ("ExButton4Action", exButton4.GetName());
        EXPECT_EQ(c.exButton4, exButton4.GetDefault());
        const int exButton4Action = CPDFilter::eParamExButton1Action + 3 - CPDFilter::eParamButton4Action;
        EXPECT_EQ(c.exButton4, filter.m_ulFurtherButtonActions[exButton4Action]);
        // Jump suppression on a clickable pad holds each packet back by one.
        EXPECT_EQ(c.packetDelay, LastDevice().GetDelayedPacketTypes() & 1);
    }
}

TEST_F(TPFilterTest, ConfigurableDefaultsTakeEachParametersCurrentDefault)
{
    Probe& filter = MakeFilter();
    auto setDefault = [&](CTPFilter::ETPParameter index, uint32_t value) {
        CParameter& parameter = filter.GetTPParameter(index);
        parameter.Init(parameter.GetName(), value, parameter.GetFlags());
    };
    uint32_t value = 1000;
    for (const Probe::SPlainMember& plain : Probe::PlainMembers())
        setDefault(plain.parameter, value++);
    setDefault(CTPFilter::eTPEnable2BtnKnapdeckFingerInBtnZoneCheck, 7);
    setDefault(CTPFilter::eTPKnapdeckLeftClickWithNoFinger, 0x100);
    setDefault(CTPFilter::eTPAllow2FTapWithRestingFinger, 2);
    setDefault(CTPFilter::eTPAllowDoubleTapDisable, 0);
    setDefault(CTPFilter::eTPPointerMotionSpeed, 100);
    setDefault(CTPFilter::eTPMomentumMotionBufferSize, 0x1234);
    setDefault(CTPFilter::eTPMomentumMotionThreshold, 77);
    setDefault(CTPFilter::eTPMomentumBounceSpeed, 6000);
    for (int i = 0; i < 4; ++i)
    {
        setDefault(static_cast<CTPFilter::ETPParameter>(CTPFilter::eTPLinearityXLowBandLow + i), 10 + i);
        setDefault(static_cast<CTPFilter::ETPParameter>(CTPFilter::eTPLinearityYLowBandLow + i), 20 + i);
    }
    filter.m_ulRotationAngle = 90;
    filter.SetConfigurableDefaults();

    value = 1000;
    for (const Probe::SPlainMember& plain : Probe::PlainMembers())
    {
        SCOPED_TRACE(filter.GetTPParameter(plain.parameter).GetName());
        EXPECT_EQ(value++, filter.*plain.member);
    }
    // The rims as the pad reports them: the rotation is the load's business.
    EXPECT_EQ(1000 + 1u, filter.m_ulRimLeftOffset);
    EXPECT_EQ(1000 + 4u, filter.m_ulRimTopOffset);
    EXPECT_EQ(1u, filter.m_bEnable2BtnKnapdeckFingerInBtnZoneCheck);
    EXPECT_EQ(1u, filter.m_bKnapdeckLeftClickWithNoFinger);
    EXPECT_EQ(1u, filter.m_bAllow2FTapWithRestingFinger);
    EXPECT_EQ(0u, filter.m_bAllowDoubleTapDisable);
    EXPECT_EQ(96u, filter.m_ulPointerMotionSpeed);
    for (const CAxisInformation* axis : {&filter.m_XAxis, &filter.m_YAxis})
    {
        EXPECT_EQ(0x34, axis->MomentumHistoryLength);
        EXPECT_EQ(77u, axis->MomentumMotionThreshold);
        EXPECT_EQ(6000u, axis->MomentumBounceSpeed);
    }
    EXPECT_EQ((std::vector<uint32_t>{10, 11, 12, 13}),
              (std::vector<uint32_t>{filter.m_XAxis.LinearityDownLow, filter.m_XAxis.LinearityDownHigh,
                                     filter.m_XAxis.LinearityUpLow, filter.m_XAxis.LinearityUpHigh}));
    EXPECT_EQ((std::vector<uint32_t>{20, 21, 22, 23}),
              (std::vector<uint32_t>{filter.m_YAxis.LinearityDownLow, filter.m_YAxis.LinearityDownHigh,
                                     filter.m_YAxis.LinearityUpLow, filter.m_YAxis.LinearityUpHigh}));

    // A stored 0 for the packet suppress limit is kept as 1; the speed rounds as its item does.
    struct Rounding
    {
        uint32_t suppressLimit, keptLimit, speed, keptSpeed;
    };
    for (const Rounding r : {Rounding{0, 1, 256, 256}, Rounding{9, 9, 1000, 1008}, Rounding{1, 1, 64, 64}})
    {
        setDefault(CTPFilter::eTPKnapdeckButtonPacketSuppressLimit, r.suppressLimit);
        setDefault(CTPFilter::eTPPointerMotionSpeed, r.speed);
        filter.SetConfigurableDefaults();
        EXPECT_EQ(r.keptLimit, filter.m_ulKnapdeckButtonPacketSuppressLimit);
        EXPECT_EQ(r.keptSpeed, filter.m_ulPointerMotionSpeed);
    }
}

TEST_F(TPFilterTest, ConfigurableDefaultsFixedValuesAndMembersLeftAlone)
{
    // A clickable pad, whose "Rimdrift" default is 1.
    Probe& filter = MakeFilter(TouchPad(0, 0x100000));
    for (int i = 0; i < CTPFilter::eTPNamedParamCount; ++i)
    {
        CParameter& parameter = filter.GetTPParameter(static_cast<CTPFilter::ETPParameter>(i));
        if (i != CTPFilter::eTPRimdrift)
            parameter.Init(parameter.GetName(), 77, parameter.GetFlags());
    }
    ASSERT_EQ(1u, filter.GetTPParameter(CTPFilter::eTPRimdrift).GetDefault());
    filter.m_ulPhysButtonForCornerClick = 11;
    filter.m_ulPhysButtonForRightClick = 12;
    filter.m_bAllowDragWith2ndFinger = 13;
    filter.m_ulDoubleTapOnOffDeviceWhenTapDisabled = 14;
    filter.m_ulEnableTapFor5BCPPegletModeState = 15;
    filter.m_ulIlluminationLoginTime = 16;
    filter.m_ucFingerUpThreshold = 17;
    filter.m_ucFingerUpTapHoldoff = 18;
    filter.m_ulDeviceEnableStrokeSpeedThreshold = 19;
    filter.m_ulDeviceEnabledByStrokesFlag = 20;
    filter.m_bGainOverride = 1;
    filter.m_ulXGainScale = 1;
    filter.m_ulYGainScale = 2;
    filter.SetConfigurableDefaults();

    EXPECT_EQ(0u, filter.m_ulInvertX);
    EXPECT_EQ(0u, filter.m_ulInvertY);
    EXPECT_EQ(30, filter.m_ucTouchThreshold);
    // "Gestures" as for 3: tapping and tap-and-hold drag.
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 0, 0, 0, 0}),
              (std::vector<uint32_t>{filter.m_bGestureTapping, filter.m_bGestureTapAndHoldDrag, filter.m_bGestureLockingDrag,
                                     filter.m_bGestureBit3, filter.m_bGestureBit8, filter.m_bGestureBit9}));
    EXPECT_EQ(0u, filter.m_bSecGestures);
    EXPECT_EQ(0u, filter.m_ulEnableImmediateDragLockRelease);
    // "Rimdrift" as for 5 also here: on, with the pressure-following speed.
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 1, 0, 0}),
              (std::vector<uint32_t>{filter.m_bRimdrift, filter.m_bRimdriftWhileMoving, filter.m_bRimdriftPressureSpeed,
                                     filter.m_bRimdriftNever, filter.m_bRimdriftFollowButtons}));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}),
              (std::vector<uint32_t>{filter.m_bCursorSpeedAlways, filter.m_bDominantAxisMotion, filter.m_bLockToFirstAxis}));
    EXPECT_EQ(3u, filter.m_ulModKeyCursorSpeed);
    EXPECT_EQ(3u, filter.m_ulModKeyCursorConstrainXY);
    EXPECT_EQ(0u, filter.m_ulJitterSuppressPixels);
    EXPECT_EQ(0u, filter.m_ulJitterEdgeBound);
    EXPECT_EQ(35u, filter.m_ulZNoiseThreshold);
    EXPECT_EQ(MakeInt64(1905215), filter.m_TW3CoefficientA);
    EXPECT_EQ((int64{-1, Word(-1665729)}), filter.m_TW3CoefficientB);
    EXPECT_EQ(MakeInt64(549098), filter.m_TW3CoefficientC);
    EXPECT_EQ((int64{-1, Word(-36544)}), filter.m_TW3CoefficientD);
    EXPECT_EQ((std::vector<uint32_t>{2645, 4266, 1984, kOpen}),
              (std::vector<uint32_t>{filter.m_ulMiddleButtonZoneL, filter.m_ulMiddleButtonZoneR, filter.m_ulMiddleButtonZoneT,
                                     filter.m_ulMiddleButtonZoneB}));
    EXPECT_EQ((std::vector<uint32_t>{kOpen, 3456, kOpen, 3904}),
              (std::vector<uint32_t>{filter.m_ulSlaveLeftButtonZoneL, filter.m_ulSlaveLeftButtonZoneR,
                                     filter.m_ulSlaveLeftButtonZoneT, filter.m_ulSlaveLeftButtonZoneB}));
    EXPECT_EQ((std::vector<uint32_t>{3456, kOpen, kOpen, 3904}),
              (std::vector<uint32_t>{filter.m_ulSlaveRightButtonZoneL, filter.m_ulSlaveRightButtonZoneR,
                                     filter.m_ulSlaveRightButtonZoneT, filter.m_ulSlaveRightButtonZoneB}));
    EXPECT_EQ((std::vector<uint32_t>{2645, 4266, kOpen, 3904}),
              (std::vector<uint32_t>{filter.m_ulSlaveMiddleButtonZoneL, filter.m_ulSlaveMiddleButtonZoneR,
                                     filter.m_ulSlaveMiddleButtonZoneT, filter.m_ulSlaveMiddleButtonZoneB}));
    EXPECT_EQ(0u, filter.m_bGainOverride);
    EXPECT_EQ(8192u, filter.m_ulXGainScale);
    EXPECT_EQ(8192u, filter.m_ulYGainScale);

    // Left for the load and the next two steps.
    EXPECT_EQ(11u, filter.m_ulPhysButtonForCornerClick);
    EXPECT_EQ(12u, filter.m_ulPhysButtonForRightClick);
    EXPECT_EQ(13u, filter.m_bAllowDragWith2ndFinger);
    EXPECT_EQ(14u, filter.m_ulDoubleTapOnOffDeviceWhenTapDisabled);
    EXPECT_EQ(15u, filter.m_ulEnableTapFor5BCPPegletModeState);
    EXPECT_EQ(16u, filter.m_ulIlluminationLoginTime);
    EXPECT_EQ(17, filter.m_ucFingerUpThreshold);
    EXPECT_EQ(18, filter.m_ucFingerUpTapHoldoff);
    EXPECT_EQ(19u, filter.m_ulDeviceEnableStrokeSpeedThreshold);
    EXPECT_EQ(20u, filter.m_ulDeviceEnabledByStrokesFlag);
}

TEST_F(TPFilterTest, ConstructionAndNonConfigurableDefaults)
{
    struct Case
    {
        uint32_t high;
        uint32_t packetRate;
    };
    for (const Case c : {Case{1, 640}, Case{0, 320}})
    {
        SCOPED_TRACE(c.high);
        Probe& filter = MakeFilter(TouchPad(), [&](CRecordingDevice& device) {
            device.m_ulLowReportRate = 40;
            device.m_ulHighReportRate = 80;
            device.m_ulReportRateHigh = c.high;
        });
        EXPECT_EQ(c.packetRate, filter.m_ulPacketRate);
        EXPECT_EQ(c.packetRate / 8, filter.CurrentReportRate());
        EXPECT_EQ(1u, filter.m_bFullRate);
        EXPECT_EQ(1u, filter.m_ulUpPackets);
        EXPECT_EQ(255, filter.m_ucFingerUpThreshold);
        EXPECT_EQ(255, filter.m_ucFingerUpTapHoldoff);
        EXPECT_EQ(30u, filter.m_ulIlluminationLoginTime);
    }

    Probe& filter = *m_pFilter;
    // The constructor's own starting values.
    EXPECT_EQ(500u, filter.m_ulDoubleTapWindow);
    EXPECT_EQ(1u, filter.m_bSwapArmed);
    EXPECT_EQ(1u, filter.m_bUnrollArmed);
    EXPECT_EQ(1u, filter.m_ulUnrollMethod);
    for (const CHistoryBuffer* ring : {&filter.m_XHistory, &filter.m_YHistory, &filter.m_ZHistory, &filter.m_ZChangeHistory})
    {
        EXPECT_EQ(25, ring->Capacity);
        EXPECT_EQ(0, ring->Index);
        EXPECT_EQ(0, ring->Sum);
    }
    EXPECT_EQ(10, filter.m_XAxis.MomentumHistoryCapacity);

    // Both axes come back to rest; the derived lines are made again.
    for (CAxisInformation* axis : {&filter.m_XAxis, &filter.m_YAxis})
    {
        axis->Position = axis->PreviousPosition = axis->FilteredPosition = axis->TouchDownPosition = 1234;
        axis->Motion = axis->PreviousMotion = axis->MotionSum = 55;
        axis->RimdriftActive = axis->RimdriftLatched = 1;
        axis->Direction = CAxisInformation::eDirectionDecreasing;
        axis->MomentumSpeed = 900;
        axis->MomentumHistory[3] = 8;
        axis->AuxiliaryWords[0] = axis->AuxiliaryWords[1] = axis->AuxiliaryWords[2] = 9;
    }
    filter.m_ulLeftBorderWidth = 100;
    filter.m_bFullRate = 0;
    filter.m_ulUpPackets = 70;
    filter.SetNonConfigurableDefaults();
    uint32_t axisWord = 0;
    for (const CAxisInformation* axis : {&filter.m_XAxis, &filter.m_YAxis})
    {
        SCOPED_TRACE(axisWord);
        EXPECT_EQ(0u, axis->Position + axis->PreviousPosition + axis->FilteredPosition + axis->TouchDownPosition);
        EXPECT_EQ(0, axis->Motion | axis->PreviousMotion | axis->MotionSum | axis->MomentumSpeed | axis->MomentumHistory[3]);
        EXPECT_EQ(0u, axis->RimdriftActive | axis->RimdriftLatched);
        EXPECT_EQ(static_cast<uint32_t>(CAxisInformation::eDirectionNone), axis->Direction);
        EXPECT_EQ((std::vector<uint32_t>{0, 1, axisWord}),
                  (std::vector<uint32_t>{axis->AuxiliaryWords[0], axis->AuxiliaryWords[1], axis->AuxiliaryWords[2]}));
        EXPECT_EQ(axis->MomentumHistoryLength, axis->MomentumHistoryCapacity);
        ++axisWord;
    }
    EXPECT_EQ(static_cast<int32_t>(filter.m_XAxis.UsableLow + 100), filter.m_XAxis.BorderLowLine);
    EXPECT_EQ(1u, filter.m_bFullRate);
    EXPECT_EQ(1u, filter.m_ulUpPackets);
    EXPECT_EQ(0u, filter.m_bUnrollArmed);
}

TEST_F(TPFilterTest, AxisSourcesByOrientationAndRotation)
{
    struct Case
    {
        const char* what;
        uint32_t portrait, rotation;
        bool rotatedRims;  // as the load sets them, else as the defaults leave them
        uint32_t sameXY;
        uint32_t xScaledLow, xUsableLow, xUsableHigh, yScaledLow, yUsableLow, yUsableHigh;
        uint32_t xDeviceHigh, xDeviceCenter, xDotsPerMeter, xTarget, yTarget;
    };
    const Case cases[] = {
        {"landscape", 0, 0, false, 0, 1000, 1350, 5550, 1100, 1400, 4400, 6000, 3500, 85000, 85000, 94000},
        {"same resolution on both axes", 0, 0, false, 1, 1000, 1350, 5550, 1100, 1400, 4400, 6000, 3500, 85000, 94000, 94000},
        {"portrait", 1, 0, false, 0, 1100, 1450, 4450, 1000, 1300, 5500, 6000, 3500, 85000, 85000, 94000},
        {"90 degrees, rims as loaded", 0, 90, true, 0, 1100, 1500, 4500, 1000, 1350, 5550, 5000, 2900, 94000, 94000, 85000},
        {"90 degrees, rims of the defaults", 0, 90, false, 0, 1100, 1450, 4450, 1000, 1300, 5500, 5000, 2900, 94000, 94000,
         85000},
        {"180 degrees, rims as loaded", 0, 180, true, 0, 1000, 1350, 5550, 1100, 1500, 4500, 6000, 3500, 85000, 85000, 94000},
        {"270 degrees, rims as loaded", 0, 270, true, 0, 1100, 1400, 4400, 1000, 1350, 5550, 5000, 2900, 94000, 94000, 85000},
        {"portrait at 270 degrees", 1, 270, true, 0, 1000, 1300, 5500, 1100, 1450, 4450, 5000, 2900, 94000, 94000, 85000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        STouchPadGeometry geometry = DistinctAxes();
        geometry.portrait = c.portrait;
        geometry.scaleToTheSameXYDPM = c.sameXY;
        Probe& filter = MakeFilter(TouchPad(), [&](CRecordingDevice& device) { SetGeometry(device, geometry); });
        filter.m_ulRotationAngle = c.rotation;
        if (c.rotatedRims)
            filter.SetRotatedRimOffsets(350, 350, 300, 400);
        filter.SetDerivedMembers();
        const CAxisInformation& x = filter.m_XAxis;
        const CAxisInformation& y = filter.m_YAxis;
        EXPECT_EQ(c.xScaledLow, x.ScaledLow);
        EXPECT_EQ(c.xUsableLow, x.UsableLow);
        EXPECT_EQ(c.xUsableHigh, x.UsableHigh);
        EXPECT_EQ(c.yScaledLow, y.ScaledLow);
        EXPECT_EQ(c.yUsableLow, y.UsableLow);
        EXPECT_EQ(c.yUsableHigh, y.UsableHigh);
        EXPECT_EQ(c.xDeviceHigh, x.DeviceHigh);
        EXPECT_EQ(c.xDeviceCenter, x.DeviceCenter);
        EXPECT_EQ(c.xDotsPerMeter, x.DotsPerMeter);
        EXPECT_EQ(c.xTarget, x.TargetDotsPerMeter);
        EXPECT_EQ(c.yTarget, y.TargetDotsPerMeter);
        EXPECT_EQ((c.xUsableLow + c.xUsableHigh) / 2, x.Center);
        EXPECT_EQ((c.yUsableLow + c.yUsableHigh) / 2, y.Center);
        // Without coordinate scaling the resolution stays the axis's own.
        EXPECT_EQ(0u, x.ScaleFactor);
        EXPECT_EQ(c.xDotsPerMeter, x.CountsPerMeter);
    }
}

TEST_F(TPFilterTest, ScalingAndTheYCentreOfAClickablePad)
{
    STouchPadGeometry geometry = DistinctAxes();
    geometry.scaleCoordinates = 1;
    Probe& filter = MakeFilter(TouchPad(0, 0x100), [&](CRecordingDevice& device) { SetGeometry(device, geometry); });
    // Wide axis: 4900 scaled counts over 4864 reported ones.
    EXPECT_EQ(4900u * 8192 / 4864, filter.m_XAxis.ScaleFactor);
    EXPECT_EQ(85000u * 4900 / 4864, filter.m_XAxis.CountsPerMeter);
    EXPECT_EQ(2900u, filter.m_YAxis.Center);

    filter.m_ulKnapdeckButtonMode |= CTPFilter::kKnapdeckModeCenterAboveButtons;
    filter.SetDerivedMembers();
    EXPECT_EQ((4400u + 2350) / 2, filter.m_YAxis.Center);

    // Only on a clickable pad.
    Probe& plain = MakeFilter(TouchPad(), [&](CRecordingDevice& device) { SetGeometry(device, geometry); });
    plain.m_ulKnapdeckButtonMode |= CTPFilter::kKnapdeckModeCenterAboveButtons;
    plain.SetDerivedMembers();
    EXPECT_EQ(2900u, plain.m_YAxis.Center);
}

TEST_F(TPFilterTest, BorderCornerLinesAndAspectRatio)
{
    // X usable 1350..5550, Y usable 1400..4400.
    struct Case
    {
        const char* what;
        uint32_t left, right, bottom, top, bottomVert, topVert;
        uint32_t cornerWidth, cornerHeight;
        int32_t xLow, xLowExit, xHigh, xHighExit, yLow, yLowExit, yHigh, yHighExit, vertLow, vertHigh;
        int32_t topLeftX, topLeftY, topRightX, bottomLeftY;
    };
    const Case cases[] = {
        {"the defaults", 250, 250, 250, 300, 800, 800, 500, 700, 1600, 1760, 5300, 5140, 1650, 1810, 4100, 3940, 2200, 3600,
         1850, 3700, 5050, 2100},
        {"beyond both ends", Word(-2000), 6000, Word(-1500), 5000, Word(-2000), 5000, 6000, Word(-2000), 0, 160, 0, -160, 0, 160,
         0, -160, 0, 0, 7350, 6400, 0, 0},
        {"a sum past the largest int", 0x7FFFFFFF, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, 0, 0, 160, 5550, 5390, 0, 160,
         4400, 4240, 0, 4400, 0, 4400, 0, 1400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Probe& filter = MakeFilter(TouchPad(), [&](CRecordingDevice& device) { SetGeometry(device, DistinctAxes()); });
        filter.m_ulLeftBorderWidth = c.left;
        filter.m_ulRightBorderWidth = c.right;
        filter.m_ulBottomBorderHeight = c.bottom;
        filter.m_ulTopBorderHeight = c.top;
        filter.m_ulBottomBorderHeightVert = c.bottomVert;
        filter.m_ulTopBorderHeightVert = c.topVert;
        filter.m_ulTopLeftCornerWidth = c.cornerWidth;
        filter.m_ulTopLeftCornerHeight = c.cornerHeight;
        filter.m_ulTopRightCornerWidth = c.cornerWidth;
        filter.m_ulBottomLeftCornerHeight = c.cornerHeight;
        filter.SetDerivedMembers();
        const CAxisInformation& x = filter.m_XAxis;
        const CAxisInformation& y = filter.m_YAxis;
        EXPECT_EQ((std::vector<int32_t>{c.xLow, c.xLowExit, c.xHigh, c.xHighExit}),
                  (std::vector<int32_t>{x.BorderLowLine, x.BorderLowExitLine, x.BorderHighLine, x.BorderHighExitLine}));
        EXPECT_EQ((std::vector<int32_t>{c.yLow, c.yLowExit, c.yHigh, c.yHighExit}),
                  (std::vector<int32_t>{y.BorderLowLine, y.BorderLowExitLine, y.BorderHighLine, y.BorderHighExitLine}));
        EXPECT_EQ(c.vertLow, y.VertBorderLowLine);
        EXPECT_EQ(c.vertHigh, y.VertBorderHighLine);
        EXPECT_EQ((std::vector<int32_t>{c.topLeftX, c.topLeftY, c.topRightX, c.bottomLeftY}),
                  (std::vector<int32_t>{filter.m_lTopLeftCornerX, filter.m_lTopLeftCornerY, filter.m_lTopRightCornerX,
                                        filter.m_lBottomLeftCornerY}));
        // The untouched corners keep their defaults.
        EXPECT_EQ(5050, filter.m_lBottomRightCornerX);
        EXPECT_EQ(2100, filter.m_lBottomRightCornerY);
        EXPECT_EQ(1850, filter.m_lBottomLeftCornerX);
        EXPECT_EQ(3700, filter.m_lTopRightCornerY);
        EXPECT_EQ(4200u * 256 / 3000, filter.m_ulAspectRatio);
    }

    // An empty usable Y span gives 1, with no division.
    Probe& flat = *m_pFilter;
    flat.m_ulRimTopOffset = 4800 - 1400;
    flat.SetDerivedMembers();
    ASSERT_EQ(flat.m_YAxis.UsableLow, flat.m_YAxis.UsableHigh);
    EXPECT_EQ(1u, flat.m_ulAspectRatio);
}

TEST_F(TPFilterTest, FlagsThatFollowTheDevice)
{
    struct Case
    {
        const char* what;
        uint32_t suppressMoisture, asic;
        uint32_t forceBounceBack, bounceBefore;
        uint32_t autoRecalibration, rotationBug, f12;
        uint32_t jumps;
        EDeviceType type;
        uint32_t delayBefore;
        uint32_t moisture, bounceBack, recalibration, delay;
    };
    const Case cases[] = {
        {"moisture off", 0, 3, 2, 0, 0, 0, 0, 0, edtTouchPad, 0, 0, 0, 0, 0},
        {"moisture always", 1, 9, 2, 1, 0, 0, 0, 0, edtTouchPad, 0, 1, 1, 0, 0},
        {"moisture by ASIC type 3", 2, 3, 0, 1, 0, 0, 0, 0, edtTouchPad, 0, 1, 0, 0, 0},
        {"moisture by ASIC type 4", 2, 4, 1, 0, 0, 0, 0, 0, edtTouchPad, 0, 0, 1, 0, 0},
        {"moisture by an unknown ASIC type", 7, 0, 2, 0, 0, 1, 0, 0, edtTouchPad, 0, 1, 0, 0, 0},
        {"recalibration on", 0, 3, 2, 0, 1, 0, 0, 0, edtTouchPad, 0, 0, 0, 1, 0},
        {"recalibration for a rotation fault", 0, 3, 2, 0, 0, 1, 1, 0, edtTouchPad, 0, 0, 0, 1, 0},
        {"rotation bug without the fault", 0, 3, 2, 0, 0, 1, 0, 0, edtTouchPad, 0, 0, 0, 0, 0},
        {"the fault without the setting", 0, 3, 2, 0, 0, 0, 1, 0, edtTouchPad, 0, 0, 0, 0, 0},
        {"jump suppression holds packets back", 0, 3, 2, 0, 0, 0, 0, 123, edtTouchPad, 0, 0, 0, 0, 1},
        {"jump bits outside 0x37", 0, 3, 2, 0, 0, 0, 0, 0x48, edtTouchPad, 0, 0, 0, 0, 0},
        {"jump bit 0x10", 0, 3, 2, 0, 0, 0, 0, 0x10, edtTouchPad, 0, 0, 0, 0, 1},
        {"jump suppression on another device type", 0, 3, 2, 0, 0, 0, 0, 123, edtNublet, 0, 0, 0, 0, 0},
        {"other delay types stay", 0, 3, 2, 0, 0, 0, 0, 1, edtTouchPad, 2, 0, 0, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SDeviceSetup setup = TouchPad();
        setup.type = c.type;
        Probe& filter = MakeFilter(setup, [&](CRecordingDevice& device) {
            device.m_eASICType = static_cast<EASICType>(c.asic);
            device.m_ulF12 = c.f12;
        });
        LastDevice().SetDelayedPacketTypes(c.delayBefore);
        filter.m_ulSuppressMoisture = c.suppressMoisture;
        filter.m_ulForceHasBounceBack = c.forceBounceBack;
        LastDevice().m_bHasBounceBack = static_cast<int32_t>(c.bounceBefore);
        filter.m_ulAutoRecalibration = c.autoRecalibration;
        filter.m_ulAutoRecalibrationRotBug = c.rotationBug;
        filter.m_ulSuppressPossibleJumps = c.jumps;
        filter.SetDerivedMembers();
        EXPECT_EQ(c.moisture, filter.m_bMoistureSuppression);
        EXPECT_EQ(c.bounceBack, static_cast<uint32_t>(LastDevice().m_bHasBounceBack));
        EXPECT_EQ(c.recalibration, filter.m_bRecalibration);
        EXPECT_EQ(c.delay, LastDevice().GetDelayedPacketTypes());
    }
}

TEST_F(TPFilterTest, EnableByStrokesThresholdsInDeviceUnits)
{
    EXPECT_EQ(2388u, CTPFilter::CountsPerMeterToDotsPerInch(94000));
    EXPECT_EQ(0u, CTPFilter::CountsPerMeterToDotsPerInch(0));
    struct Case
    {
        const char* what;
        uint32_t scaleCoordinates;
        uint32_t dotsPerInch;
    };
    for (const Case c : {Case{"unscaled", 0, 2159}, Case{"scaled", 1, 2175}})
    {
        SCOPED_TRACE(c.what);
        STouchPadGeometry geometry = DistinctAxes();
        geometry.scaleCoordinates = c.scaleCoordinates;
        Probe& filter = MakeFilter(TouchPad(), [&](CRecordingDevice& device) { SetGeometry(device, geometry); });
        ASSERT_EQ(c.dotsPerInch, filter.GetXDotsPerInch());
        const uint32_t r = c.dotsPerInch;
        EXPECT_EQ(150 * r / 1000, filter.m_ulDeviceEnableStrokeDirectionChangeThreshold);
        EXPECT_EQ(1500 * r / 1000, filter.m_ulDeviceEnableStrokeMotionDistanceThreshold);
        EXPECT_EQ(500 * r / 1000, filter.m_ulDeviceEnableStrokeVMotionDistanceThreshold);
        EXPECT_EQ(9 * r / 1000, filter.m_ulDeviceEnableStrokeSpeedThreshold);
        EXPECT_EQ(5u, filter.m_ulDeviceEnableStrokeQualifiedCountThreshold);
        EXPECT_EQ(1500u, filter.m_ulDeviceEnableStrokeQualifiedTimeoutFactor);
        EXPECT_EQ(0u, filter.m_ulDeviceEnabledByStrokesFlag);
    }

    // The parameters' current defaults, in unsigned 32-bit arithmetic.
    Probe& filter = *m_pFilter;
    CParameter& speed = filter.GetTPParameter(CTPFilter::eTPDeviceEnableStrokeSpeedThreshold);
    speed.Init(speed.GetName(), 0xFFFFFFFF, speed.GetFlags());
    CParameter& flag = filter.GetTPParameter(CTPFilter::eTPDeviceEnabledByStrokesFlag);
    flag.Init(flag.GetName(), 1, flag.GetFlags());
    filter.SetDeviceEnableByStrokesConfigurableDefaults();
    EXPECT_EQ(0xFFFFFFFFu * 2175u / 1000u, filter.m_ulDeviceEnableStrokeSpeedThreshold);
    EXPECT_EQ(1u, filter.m_ulDeviceEnabledByStrokesFlag);
}

TEST_F(TPFilterTest, OneKeyboardHookForAllTouchPadFilters)
{
    CRecordingDevice& device = *AddDevice(TouchPad());
    const int32_t hooks = m_pDriver->KeyboardHookCount();
    ASSERT_EQ(0, CTPFilter::GetInstanceCount());
    ASSERT_EQ(nullptr, CTPFilter::GetKeyboardHookHandle());

    std::unique_ptr<CTPFilter> first(new CTPFilter(m_pDriver, &device));
    EXPECT_EQ(1, CTPFilter::GetInstanceCount());
    EXPECT_EQ(hooks + 1, m_pDriver->KeyboardHookCount());
    HKEYBOARDHOOK hook = CTPFilter::GetKeyboardHookHandle();
    ASSERT_NE(nullptr, hook);
    EXPECT_EQ(&CTPFilter::KeyboardHook, hook->GetObject()->m_pfnCallback);
    EXPECT_EQ(first.get(), hook->GetObject()->m_pUserData);

    std::unique_ptr<CTPFilter> second(new CTPFilter(m_pDriver, &device));
    std::unique_ptr<CTPFilter> third(new CTPFilter(m_pDriver, &device));
    EXPECT_EQ(3, CTPFilter::GetInstanceCount());
    EXPECT_EQ(hooks + 1, m_pDriver->KeyboardHookCount());
    EXPECT_EQ(hook, CTPFilter::GetKeyboardHookHandle());

    // The first filter going does not take the hook with it; keys still reach it.
    first.reset();
    EXPECT_EQ(hooks + 1, m_pDriver->KeyboardHookCount());
    m_pDriver->DispatchKeyboardHooks(0x2A, 0);
    second.reset();
    EXPECT_EQ(hooks + 1, m_pDriver->KeyboardHookCount());

    third.reset();
    EXPECT_EQ(0, CTPFilter::GetInstanceCount());
    EXPECT_EQ(hooks, m_pDriver->KeyboardHookCount());
    EXPECT_EQ(nullptr, CTPFilter::GetKeyboardHookHandle());

    // A new first filter registers again.
    first.reset(new CTPFilter(m_pDriver, &device));
    EXPECT_EQ(hooks + 1, m_pDriver->KeyboardHookCount());
    first.reset();
    EXPECT_EQ(hooks, m_pDriver->KeyboardHookCount());
}
