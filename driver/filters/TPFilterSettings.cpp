// The touchpad filter's settings: its parameters, construction, the defaults, the geometry derived
// from the settings and the device, and the settings' load and save.
#include "TPFilter.h"

#include "FilterDevice.h"

#include <initializer_list>

namespace
{
// A negative default as the 32-bit word it is kept in.
constexpr uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

const uint32_t kOpen = Word(-1);

// Extended capability word 1: finger-count packets (and, on a clickable pad, its own defaults).
const uint32_t kExtCaps1FingerCountPackets = 0x200;

// Conditional defaults.
const uint32_t kClickPadKnapdeckButtonMode = 0x10004;
const uint32_t kClickPadRimdrift = 1;
const uint32_t kClickPadSuppressPossibleJumps = 123;
const uint32_t kClickPadMaxFastDragXRadiusMicrons = 28236;
const uint32_t kClickPadMaxFastDragYRadiusMicrons = 25536;
// The base filter's "ExButton4Action" on a pad that decodes its buttons by finger count.
const uint32_t kFingerCountExButton4Action = eButtonActionRightClick;

// Edge motion's starting flags, whatever the parameter's default; the gain scales' unit.
const uint32_t kDefaultRimdrift = 5;
const uint32_t kUnitGainScale = 8192;

// Non-configurable defaults.
const uint8_t kFingerUpOff = 255;
const uint32_t kInitialIlluminationLoginTime = 30;
const uint32_t kPacketRateFactor = 8;
const uint32_t kInitialDoubleTapWindow = 500;

// Axis sources: the common resolutions of same-resolution scaling.
const uint32_t kTargetDotsPerMeter = 94000;
const uint32_t kNarrowTargetDotsPerMeter = 85000;

// Any non-zero value is kept as 1.
uint32_t AsFlag(uint32_t value) { return value != 0 ? 1 : 0; }

// Signed 32-bit sum and difference that wrap instead of overflowing.
int32_t WrapAdd(uint32_t a, uint32_t b) { return static_cast<int32_t>(a + b); }
int32_t WrapSubtract(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
int32_t NotBelowZero(int32_t value) { return value < 0 ? 0 : value; }

// The four history rings and the momentum rings start empty with all their slots in use.
void ClearMomentumRing(CAxisInformation& axis)
{
    for (int32_t& sample : axis.MomentumHistory)
        sample = 0;
    axis.MomentumHistorySum = 0;
    axis.MomentumHistoryCapacity = kHistorySlots;
    axis.MomentumHistoryIndex = 0;
}

// Positions, motion, edge motion and direction back to 0. Of the further words the second starts
// at 1 and the third names the axis (0 X, 1 Y).
void ResetAxis(CAxisInformation& axis, uint32_t axisWord)
{
    axis.StrokeStartPosition = 0;
    axis.TouchDownPosition = 0;
    axis.Position = 0;
    axis.MaxPosition = 0;
    axis.MinPosition = 0;
    axis.PreviousPosition = 0;
    axis.FilteredPosition = 0;
    axis.SnapshotPosition = 0;
    axis.PreviousFilteredPosition = 0;
    axis.AveragePosition = 0;
    axis.LinearityStep = 0;
    axis.Motion = 0;
    axis.PreviousMotion = 0;
    axis.MotionSum = 0;
    axis.RimdriftLatched = 0;
    axis.RimdriftActive = 0;
    axis.Direction = CAxisInformation::eDirectionNone;
    axis.AuxiliaryWords[0] = 0;
    axis.AuxiliaryWords[1] = 1;
    axis.AuxiliaryWords[2] = axisWord;
    axis.MomentumMotionResetHistory();
}

// Border lines of one axis: the low line lo inside the usable low end, the high line hi inside the
// usable high end, each with its exit line 160 further inside; a line that would lie below 0 is 0,
// with its exit line at 160 or -160.
void SetBorderLines(CAxisInformation& axis, uint32_t lo, uint32_t hi)
{
    const int32_t low = WrapAdd(axis.UsableLow, lo);
    if (low < 0)
    {
        axis.BorderLowLine = 0;
        axis.BorderLowExitLine = CTPFilter::kBorderExitDistance;
    }
    else
    {
        axis.BorderLowLine = low;
        axis.BorderLowExitLine = WrapAdd(static_cast<uint32_t>(low), CTPFilter::kBorderExitDistance);
    }
    const int32_t high = WrapSubtract(axis.UsableHigh, hi);
    if (high < 0)
    {
        axis.BorderHighLine = 0;
        axis.BorderHighExitLine = -CTPFilter::kBorderExitDistance;
    }
    else
    {
        axis.BorderHighLine = high;
        axis.BorderHighExitLine = WrapSubtract(static_cast<uint32_t>(high), CTPFilter::kBorderExitDistance);
    }
}

// What one axis is filled from.
struct SAxisSource
{
    uint32_t deviceHigh = 0;
    uint32_t deviceLow = 0;
    uint32_t reportedLow = 0;
    uint32_t reportedHigh = 0;
    uint32_t scaledLow = 0;
    uint32_t scaledHigh = 0;
    uint32_t dotsPerMeter = 0;
    uint32_t targetDotsPerMeter = 0;
};

void FillAxis(CAxisInformation& axis, const SAxisSource& source, uint32_t scaleCoordinates, uint32_t scaleDPM)
{
    axis.DeviceHigh = source.deviceHigh;
    axis.DeviceLow = source.deviceLow;
    axis.ReportedLow = source.reportedLow;
    axis.ReportedHigh = source.reportedHigh;
    axis.ScaledLow = source.scaledLow;
    axis.ScaledHigh = source.scaledHigh;
    axis.DotsPerMeter = source.dotsPerMeter;
    axis.TargetDotsPerMeter = source.targetDotsPerMeter;
    axis.PrecalculateScaling(scaleCoordinates, scaleDPM);
}
}  // namespace

std::atomic<int32_t> CTPFilter::s_lRefCount{0};
HKEYBOARDHOOK CTPFilter::s_hKeyboardHook = nullptr;
CFilterDriver* CTPFilter::s_pHookDriver = nullptr;

// Name, default (without the device's conditions), access class, item.
const CTPFilter::SParameterDefinition CTPFilter::s_ParameterDefinitions[eTPParamCount] = {
    // Geometry, orientation and rim.
    {"InvertX", 0, 7, 0, &CTPFilter::m_ulInvertX, eSourceDriver, eSettingDefaulted | eSettingFixedStart},
    {"InvertY", 0, 7, 0, &CTPFilter::m_ulInvertY, eSourceDriver, eSettingDefaulted | eSettingFixedStart},
    {"AutoAdjustingBezel", 0, 7, 0, &CTPFilter::m_ulAutoAdjustingBezel, eSourceDriver, eSettingDefaulted},
    {"RimLeftOffsetFWCoord", 350, 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"RimRightOffsetFWCoord", 350, 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"RimBottomOffsetFWCoord", 300, 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"RimTopOffsetFWCoord", 400, 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"ProxOffsetTop", 0, 0, 0, &CTPFilter::m_ulProxOffsetTop, eSourceDriver, eSettingDefaulted},
    {"ProxOffsetBottom", 0, 0, 0, &CTPFilter::m_ulProxOffsetBottom, eSourceDriver, eSettingDefaulted},
    {"ProxOffsetLeft", 0, 0, 0, &CTPFilter::m_ulProxOffsetLeft, eSourceDriver, eSettingDefaulted},
    {"ProxOffsetRight", 0, 0, 0, &CTPFilter::m_ulProxOffsetRight, eSourceDriver, eSettingDefaulted},
    {"LinearityXLowBandLow", 0, 0, 0, nullptr, eSourceNone, eSettingPlain},
    {"LinearityXLowBandHigh", 0, 0, 0, nullptr, eSourceNone, eSettingPlain},
    {"LinearityXHighBandLow", 0, 0, 0, nullptr, eSourceNone, eSettingPlain},
    {"LinearityXHighBandHigh", 0, 0, 0, nullptr, eSourceNone, eSettingPlain},
    {"LinearityYLowBandLow", 0, 0, 0, nullptr, eSourceDriver, eSettingPlain},
    {"LinearityYLowBandHigh", 0, 0, 0, nullptr, eSourceDriver, eSettingPlain},
    {"LinearityYHighBandLow", 0, 0, 0, nullptr, eSourceDriver, eSettingPlain},
    {"LinearityYHighBandHigh", 0, 0, 0, nullptr, eSourceDriver, eSettingPlain},
    // Edges, borders, corners and edge motion.
    {"LeftBorderWidth", 250, 7, 0x100021C, &CTPFilter::m_ulLeftBorderWidth, eSourceItem, eSettingDefaulted},
    {"RightBorderWidth", 250, 7, 0x100021D, &CTPFilter::m_ulRightBorderWidth, eSourceItem, eSettingDefaulted},
    {"TopBorderHeight", 300, 7, 0x100021E, &CTPFilter::m_ulTopBorderHeight, eSourceItem, eSettingDefaulted},
    {"BottomBorderHeight", 250, 7, 0x100021F, &CTPFilter::m_ulBottomBorderHeight, eSourceItem, eSettingDefaulted},
    {"TopBorderHeightVert", 800, 7, 0x1000230, &CTPFilter::m_ulTopBorderHeightVert, eSourceItem, eSettingDefaulted},
    {"BottomBorderHeightVert", 800, 7, 0x1000231, &CTPFilter::m_ulBottomBorderHeightVert, eSourceItem, eSettingDefaulted},
    {"RimdriftDisableFlags", 0, 7, 0x10002DF, &CTPFilter::m_ulRimdriftDisableFlags, eSourceItem, eSettingDefaulted},
    {"Rimdrift", 5, 7, 0x100012E, nullptr, eSourceItem, eSettingPlain},
    {"RimdriftSpeed", 160, 7, 0x100012F, &CTPFilter::m_ulRimdriftSpeed, eSourceItem, eSettingDefaulted},
    {"TopLeftCornerWidth", 500, 7, 0x1000210, &CTPFilter::m_ulTopLeftCornerWidth, eSourceItem, eSettingDefaulted},
    {"TopLeftCornerHeight", 700, 7, 0x1000211, &CTPFilter::m_ulTopLeftCornerHeight, eSourceItem, eSettingDefaulted},
    {"TopLeftCornerAction", 0, 7, 0x1000212, &CTPFilter::m_ulTopLeftCornerAction, eSourceItem, eSettingDefaulted},
    {"TopRightCornerWidth", 500, 7, 0x1000213, &CTPFilter::m_ulTopRightCornerWidth, eSourceItem, eSettingDefaulted},
    {"TopRightCornerHeight", 700, 7, 0x1000214, &CTPFilter::m_ulTopRightCornerHeight, eSourceItem, eSettingDefaulted},
    {"TopRightCornerAction", 0, 7, 0x1000215, &CTPFilter::m_ulTopRightCornerAction, eSourceItem, eSettingDefaulted},
    {"BottomLeftCornerWidth", 500, 7, 0x1000216, &CTPFilter::m_ulBottomLeftCornerWidth, eSourceItem, eSettingDefaulted},
    {"BottomLeftCornerHeight", 700, 7, 0x1000217, &CTPFilter::m_ulBottomLeftCornerHeight, eSourceItem, eSettingDefaulted},
    {"BottomLeftCornerAction", 0, 7, 0x1000218, &CTPFilter::m_ulBottomLeftCornerAction, eSourceItem, eSettingDefaulted},
    {"BottomRightCornerWidth", 500, 7, 0x1000219, &CTPFilter::m_ulBottomRightCornerWidth, eSourceItem, eSettingDefaulted},
    {"BottomRightCornerHeight", 700, 7, 0x100021A, &CTPFilter::m_ulBottomRightCornerHeight, eSourceItem, eSettingDefaulted},
    {"BottomRightCornerAction", 0, 7, 0x100021B, &CTPFilter::m_ulBottomRightCornerAction, eSourceItem, eSettingDefaulted},
    {"TopLeftCornerFlag", 1, 7, 0x10002A0, &CTPFilter::m_ulTopLeftCornerFlag, eSourceItem, eSettingDefaulted},
    {"TopRightCornerFlag", 1, 7, 0x10002A1, &CTPFilter::m_ulTopRightCornerFlag, eSourceItem, eSettingDefaulted},
    {"BottomLeftCornerFlag", 1, 7, 0x10002A2, &CTPFilter::m_ulBottomLeftCornerFlag, eSourceItem, eSettingDefaulted},
    {"BottomRightCornerFlag", 1, 7, 0x10002A3, &CTPFilter::m_ulBottomRightCornerFlag, eSourceItem, eSettingDefaulted},
    {"XScrollStartThreshold", 533, 7, 0, &CTPFilter::m_ulXScrollStartThreshold, eSourceDriverNoKey, eSettingDefaulted},
    {"YScrollStartThreshold", 533, 7, 0, &CTPFilter::m_ulYScrollStartThreshold, eSourceDriverNoKey, eSettingDefaulted},
    // Clickable-pad button areas and press actions.
    {"KnapdeckButtonMode", 1, 7, 0x1000241, &CTPFilter::m_ulKnapdeckButtonMode, eSourceItem, eSettingDefaulted},
    {"LeftButtonZoneL", kOpen, 7, 0x1000237, &CTPFilter::m_ulLeftButtonZoneL, eSourceItem, eSettingDefaulted},
    {"LeftButtonZoneR", 3456, 7, 0x1000238, &CTPFilter::m_ulLeftButtonZoneR, eSourceItem, eSettingDefaulted},
    {"LeftButtonZoneT", 2350, 7, 0x1000239, &CTPFilter::m_ulLeftButtonZoneT, eSourceItem, eSettingDefaulted},
    {"LeftButtonZoneB", kOpen, 7, 0x100023A, &CTPFilter::m_ulLeftButtonZoneB, eSourceItem, eSettingDefaulted},
    {"LeftButtonZoneFlags", 1, 7, 0x100023B, &CTPFilter::m_ulLeftButtonZoneFlags, eSourceItem, eSettingDefaulted},
    {"RightButtonZoneL", 3456, 7, 0x100023C, &CTPFilter::m_ulRightButtonZoneL, eSourceItem, eSettingDefaulted},
    {"RightButtonZoneR", kOpen, 7, 0x100023D, &CTPFilter::m_ulRightButtonZoneR, eSourceItem, eSettingDefaulted},
    {"RightButtonZoneT", 2350, 7, 0x100023E, &CTPFilter::m_ulRightButtonZoneT, eSourceItem, eSettingDefaulted},
    {"RightButtonZoneB", kOpen, 7, 0x100023F, &CTPFilter::m_ulRightButtonZoneB, eSourceItem, eSettingDefaulted},
    {"RightButtonZoneFlags", 1, 7, 0x1000240, &CTPFilter::m_ulRightButtonZoneFlags, eSourceItem, eSettingDefaulted},
    {"MiddleButtonZoneL", 2645, 7, 0x1000345, &CTPFilter::m_ulMiddleButtonZoneL, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"MiddleButtonZoneR", 4266, 7, 0x1000346, &CTPFilter::m_ulMiddleButtonZoneR, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"MiddleButtonZoneT", 1984, 7, 0x1000347, &CTPFilter::m_ulMiddleButtonZoneT, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"MiddleButtonZoneB", kOpen, 7, 0x1000348, &CTPFilter::m_ulMiddleButtonZoneB, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"MiddleButtonZoneFlags", 0, 7, 0x1000344, &CTPFilter::m_ulMiddleButtonZoneFlags, eSourceItem, eSettingDefaulted},
    {"SlaveLeftButtonZoneL", kOpen, 7, 0x100034A, &CTPFilter::m_ulSlaveLeftButtonZoneL, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveLeftButtonZoneR", 3456, 7, 0x100034B, &CTPFilter::m_ulSlaveLeftButtonZoneR, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveLeftButtonZoneT", kOpen, 7, 0x100034C, &CTPFilter::m_ulSlaveLeftButtonZoneT, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveLeftButtonZoneB", 3904, 7, 0x100034D, &CTPFilter::m_ulSlaveLeftButtonZoneB, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveLeftButtonZoneFlags", 0, 7, 0x1000349, &CTPFilter::m_ulSlaveLeftButtonZoneFlags, eSourceItem, eSettingDefaulted},
    {"SlaveRightButtonZoneL", 3456, 7, 0x100034F, &CTPFilter::m_ulSlaveRightButtonZoneL, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveRightButtonZoneR", kOpen, 7, 0x1000350, &CTPFilter::m_ulSlaveRightButtonZoneR, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveRightButtonZoneT", kOpen, 7, 0x1000351, &CTPFilter::m_ulSlaveRightButtonZoneT, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveRightButtonZoneB", 3904, 7, 0x1000352, &CTPFilter::m_ulSlaveRightButtonZoneB, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveRightButtonZoneFlags", 0, 7, 0x100034E, &CTPFilter::m_ulSlaveRightButtonZoneFlags, eSourceItem, eSettingDefaulted},
    {"SlaveMiddleButtonZoneL", 2645, 7, 0x1000354, &CTPFilter::m_ulSlaveMiddleButtonZoneL, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveMiddleButtonZoneR", 4266, 7, 0x1000355, &CTPFilter::m_ulSlaveMiddleButtonZoneR, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveMiddleButtonZoneT", kOpen, 7, 0x1000356, &CTPFilter::m_ulSlaveMiddleButtonZoneT, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveMiddleButtonZoneB", 3904, 7, 0x1000357, &CTPFilter::m_ulSlaveMiddleButtonZoneB, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"SlaveMiddleButtonZoneFlags", 0, 7, 0x1000353, &CTPFilter::m_ulSlaveMiddleButtonZoneFlags, eSourceItem, eSettingDefaulted},
    {"1FingerPressButtonAction", 1, 7, 0x1000242, &CTPFilter::m_ul1FingerPressButtonAction, eSourceItem, eSettingDefaulted},
    {"2FingerPressButtonAction", 2, 7, 0x1000243, &CTPFilter::m_ul2FingerPressButtonAction, eSourceItem, eSettingDefaulted},
    {"3FingerPressButtonAction", 4, 7, 0x1000244, &CTPFilter::m_ul3FingerPressButtonAction, eSourceItem, eSettingDefaulted},
    {"LeftRightSideZoneWidth", 0, 7, 0x1000246, &CTPFilter::m_ulLeftRightSideZoneWidth, eSourceItem, eSettingDefaulted},
    {"PhysButtonForCornerClick", 0x80000, 0, 0, &CTPFilter::m_ulPhysButtonForCornerClick, eSourceUserNoKey, eSettingPlain},
    {"PhysButtonForRightClick", 1, 0, 0, &CTPFilter::m_ulPhysButtonForRightClick, eSourceUserNoKey, eSettingPlain},
    // Clickable-pad click processing.
    {"KnapdeckDebounceTime", 65, 5, 0, &CTPFilter::m_ulKnapdeckDebounceTime, eSourceService, eSettingDefaulted},
    {"KnapdeckButtonUnrollMoveLimit", 20, 5, 0, &CTPFilter::m_ulKnapdeckButtonUnrollMoveLimit, eSourceUser, eSettingDefaulted},
    {"KnapdeckButtonUnrollPacketLimit", 40, 5, 0, &CTPFilter::m_ulKnapdeckButtonUnrollPacketLimit, eSourceUser, eSettingDefaulted},
    {"KnapdeckButtonNoMotionPacketCount", 5, 5, 0, &CTPFilter::m_ulKnapdeckButtonNoMotionPacketCount, eSourceUser, eSettingDefaulted},
    {"KnapdeckButtonNoMotionPacketThreshold", 0, 5, 0, &CTPFilter::m_ulKnapdeckButtonNoMotionPacketThreshold, eSourceUser, eSettingDefaulted},
    {"KnapdeckButtonPacketSuppressLimit", 5, 5, 0, nullptr, eSourceUser, eSettingPlain},
    {"FingerDownPacketSuppressLimit", 5, 5, 0, &CTPFilter::m_ulFingerDownPacketSuppressLimit, eSourceUser, eSettingDefaulted},
    {"Enable2BtnKnapdeckFingerInBtnZoneCheck", 0, 5, 0, &CTPFilter::m_bEnable2BtnKnapdeckFingerInBtnZoneCheck, eSourceService, eSettingDefaulted | eSettingFlag},
    {"KnapdeckLeftClickWithNoFinger", 0, 5, 0, &CTPFilter::m_bKnapdeckLeftClickWithNoFinger, eSourceService, eSettingDefaulted | eSettingFlag},
    {"Force2FClickTo1FClickOrNoClick", 0, 0, 0, &CTPFilter::m_ulForce2FClickTo1FClickOrNoClick, eSourceService, eSettingDefaulted},
    {"MaxValidDistanceOfTwoFingersFor2FClicking", 0, 5, 0, &CTPFilter::m_ulMaxValidDistanceOfTwoFingersFor2FClicking, eSourceService, eSettingDefaulted},
    {"MaxMotionAllowedForStationaryFinger", 350, 5, 0, &CTPFilter::m_ulMaxMotionAllowedForStationaryFinger, eSourceService, eSettingDefaulted},
    {"SuppressMotionWhenFingerInButtonZoneWithHighZ", 0, 0, 0, &CTPFilter::m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ, eSourceService, eSettingDefaulted},
    {"MaxMotionAllowedForHighZButtonZoneFinger", 280, 0, 0, &CTPFilter::m_ulMaxMotionAllowedForHighZButtonZoneFinger, eSourceService, eSettingDefaulted},
    {"HighZThresholdAllowedForHighZButtonZoneFinger", 20, 0, 0, &CTPFilter::m_ulHighZThresholdAllowedForHighZButtonZoneFinger, eSourceService, eSettingDefaulted},
    {"InitialMotionDistanceThreshold", 0, 5, 0, &CTPFilter::m_ulInitialMotionDistanceThreshold, eSourceService, eSettingDefaulted},
    {"InitialMotionDistanceInButtonZoneThreshold", 0, 5, 0, &CTPFilter::m_ulInitialMotionDistanceInButtonZoneThreshold, eSourceService, eSettingDefaulted},
    {"SuppressCursorInButtonZone", 0, 0, 0, &CTPFilter::m_ulSuppressCursorInButtonZone, eSourceService, eSettingDefaulted},
    {"MinMotionInButtonZone", 40, 0, 0, &CTPFilter::m_ulMinMotionInButtonZone, eSourceNone, eSettingDefaulted},
    // Tapping, dragging and gestures.
    {"Gestures", 3, 7, 0x100012C, nullptr, eSourceItem, eSettingPlain},
    {"SecGestures", 0, 7, 0x100012D, nullptr, eSourceItem, eSettingPlain},
    {"TappingSpeed", 250, 7, 0x100013B, &CTPFilter::m_ulTappingSpeed, eSourceItem, eSettingDefaulted},
    {"TapAbsDelta", 3400, 7, 0, &CTPFilter::m_ulTapAbsDelta, eSourceDriverNoKey, eSettingDefaulted},
    {"TappingMotionMickeysLimit", 14, 7, 0, &CTPFilter::m_ulTappingMotionMickeysLimit, eSourceDriver, eSettingDefaulted},
    {"TouchThreshold", 30, 7, 0x1000200, nullptr, eSourceItem, eSettingPlain},
    {"FingerUpThreshold", 255, 5, 0, nullptr, eSourceDriver, eSettingPlain},
    {"FingerUpTapHoldoff", 255, 5, 0, nullptr, eSourceDriver, eSettingPlain},
    {"2FingerTapAction", 0, 7, 0x1000223, &CTPFilter::m_ul2FingerTapAction, eSourceItem, eSettingDefaulted},
    {"3FingerTapAction", 0, 7, 0x1000224, &CTPFilter::m_ul3FingerTapAction, eSourceItem, eSettingDefaulted},
    {"MultiFingerTapFlags", 3, 7, 0x1000245, &CTPFilter::m_ulMultiFingerTapFlags, eSourceItem, eSettingDefaulted},
    {"MultifingerTapsDebounceTime", 65, 5, 0, &CTPFilter::m_ulMultifingerTapsDebounceTime, eSourceService, eSettingDefaulted},
    {"Allow2FTapWithRestingFinger", 0, 5, 0, &CTPFilter::m_bAllow2FTapWithRestingFinger, eSourceUser, eSettingDefaulted | eSettingFlag},
    {"DragLockAutoReleaseTime", 0, 0, 0, &CTPFilter::m_ulDragLockAutoReleaseTime, eSourceUser, eSettingDefaulted},
    {"ForceReleaseDragLockAutoReleaseTime", 0, 0, 0, &CTPFilter::m_ulForceReleaseDragLockAutoReleaseTime, eSourceUser, eSettingDefaulted},
    {"EnableImmediateDragLockRelease", 0, 0, 0, &CTPFilter::m_ulEnableImmediateDragLockRelease, eSourceUser, eSettingDefaulted | eSettingFixedStart},
    {"TouchHoldToDragTimeOut", 0, 7, 0x10002AD, &CTPFilter::m_ulTouchHoldToDragTimeOut, eSourceItem, eSettingDefaulted},
    {"AllowDragWith2ndFinger", 0, 7, 0, &CTPFilter::m_bAllowDragWith2ndFinger, eSourceService, eSettingFlag},
    {"MaxFastDragXRadiusMicrons", kOpen, 0, 0, &CTPFilter::m_ulMaxFastDragXRadiusMicrons, eSourceUser, eSettingDefaulted},
    {"MaxFastDragYRadiusMicrons", kOpen, 0, 0, &CTPFilter::m_ulMaxFastDragYRadiusMicrons, eSourceUser, eSettingDefaulted},
    {"AllowDoubleTapDisable", 0, 0, 0, &CTPFilter::m_bAllowDoubleTapDisable, eSourceService, eSettingDefaulted | eSettingFlag},
    {"DoubleTapOnOffDeviceWhenTapDisabled", 0, 5, 0, &CTPFilter::m_ulDoubleTapOnOffDeviceWhenTapDisabled, eSourceDriver, eSettingPlain},
    {"EnableTapFor5BCPPegletModeState", 0, 5, 0, &CTPFilter::m_ulEnableTapFor5BCPPegletModeState, eSourceDriver, eSettingPlain},
    {"TouchZoneTimeOut", 500, 7, 0x100029F, &CTPFilter::m_ulTouchZoneTimeOut, eSourceItem, eSettingDefaulted},
    // Pointer motion and momentum.
    {"PointerMotionSpeed", 256, 7, 0x100029C, nullptr, eSourceItem, eSettingPlain},
    {"CursorMotion", 0, 7, 0x1000130, nullptr, eSourceItem, eSettingPlain},
    {"CursorSpeed", 64, 7, 0x1000131, &CTPFilter::m_ulCursorSpeed, eSourceItem, eSettingDefaulted},
    {"ModKeyCursorSpeed", 3, 7, 0x100015E, &CTPFilter::m_ulModKeyCursorSpeed, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"ModKeyCursorConstrainXY", 3, 7, 0x100015F, &CTPFilter::m_ulModKeyCursorConstrainXY, eSourceItem, eSettingDefaulted | eSettingFixedStart},
    {"TW3Transform", 1, 7, 0, &CTPFilter::m_ulTW3Transform, eSourceDriver, eSettingDefaulted},
    {"TW3CoefficientA", 1905215, 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"TW3CoefficientB", Word(-1665729), 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"TW3CoefficientC", 549098, 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"TW3CoefficientD", Word(-36544), 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"MomentumMotion", 0, 7, 0x10002A4, &CTPFilter::m_ulMomentumMotion, eSourceItem, eSettingDefaulted},
    {"MomentumMotionFriction", 5, 7, 0x10002A5, &CTPFilter::m_ulMomentumMotionFriction, eSourceItem, eSettingDefaulted},
    {"MomentumBounceSpeed", 5888, 7, 0, nullptr, eSourceDriver, eSettingPlain},
    {"MomentumMotionBufferSize", 10, 5, 0, nullptr, eSourceUser, eSettingPlain},
    {"MomentumMotionThreshold", 5, 5, 0, nullptr, eSourceUser, eSettingPlain},
    // Noise, jitter, jumps and recalibration.
    {"JitterSuppressPixels", 2, 7, 0, &CTPFilter::m_ulJitterSuppressPixels, eSourceDriverNoKey, eSettingPlain},
    {"JitterEdgeBound", 200, 7, 0, &CTPFilter::m_ulJitterEdgeBound, eSourceDriverNoKey, eSettingPlain},
    {"ZNoiseThreshold", 35, 7, 0, &CTPFilter::m_ulZNoiseThreshold, eSourceDriverNoKey, eSettingDefaulted | eSettingFixedStart},
    {"MaxInterpacketDistance", 1500, 5, 0, &CTPFilter::m_ulMaxInterpacketDistance, eSourceService, eSettingDefaulted},
    {"MaxSnappedAxisDistance", 200, 5, 0, &CTPFilter::m_ulMaxSnappedAxisDistance, eSourceService, eSettingDefaulted},
    {"MaxNonJumpDistance", 1000, 5, 0, &CTPFilter::m_ulMaxNonJumpDistance, eSourceService, eSettingDefaulted},
    {"SuppressPossibleJumps", 0, 5, 0, &CTPFilter::m_ulSuppressPossibleJumps, eSourceService, eSettingDefaulted},
    {"PossibleJumpDistance", 450, 5, 0, &CTPFilter::m_ulPossibleJumpDistance, eSourceService, eSettingDefaulted},
    {"PossibleJumpSpeed", 10, 5, 0, &CTPFilter::m_ulPossibleJumpSpeed, eSourceService, eSettingDefaulted},
    {"FingerCountChangeSuppressPackets", 2, 5, 0, &CTPFilter::m_ulFingerCountChangeSuppressPackets, eSourceUser, eSettingDefaulted},
    {"ContinuouslyFilterOutProxZPacket", 2, 0, 0, &CTPFilter::m_ulContinuouslyFilterOutProxZPacket, eSourceService, eSettingDefaulted},
    {"AllowZGapBetweenNearTwoPackets", 20, 0, 0, &CTPFilter::m_ulAllowZGapBetweenNearTwoPackets, eSourceService, eSettingDefaulted},
    {"FWFilterEnable", 0, 0, 0, &CTPFilter::m_ulFWFilterEnable, eSourceService, eSettingDefaulted},
    {"SuppressMoisture", 2, 7, 0, &CTPFilter::m_ulSuppressMoisture, eSourceDriver, eSettingDefaulted},
    {"ForceHasBounceBack", 2, 7, 0, &CTPFilter::m_ulForceHasBounceBack, eSourceDriver, eSettingDefaulted},
    {"AutoRecalibration", 0, 7, 0, &CTPFilter::m_ulAutoRecalibration, eSourceDriver, eSettingDefaulted},
    {"AutoRecalibrationRotBug", 1, 7, 0, &CTPFilter::m_ulAutoRecalibrationRotBug, eSourceDriver, eSettingDefaulted},
    // Device state, illumination and enabling by strokes.
    {"ReportRate", 1, 7, 0x10000D2, nullptr, eSourceItem, eSettingHeldByDevice},
    {"BtnSensitivity", 7, 7, 0x1000236, nullptr, eSourceItem, eSettingHeldByDevice},
    {"IlluminationState", 0, 7, 0x1000292, nullptr, eSourceItem, eSettingHeldByDevice},
    {"IlluminationLoginTime", 20, 7, 0x1000293, &CTPFilter::m_ulIlluminationLoginTime, eSourceItem, eSettingPlain},
    {"IlluminationTimeOnTouch", 2, 7, 0x100029A, nullptr, eSourceItem, eSettingHeldByDevice},
    {"DeviceEnableStrokeDirectionChangeThreshold", 150, 7, 0, nullptr, eSourceUser, eSettingPlain},
    {"DeviceEnableStrokeMotionDistanceThreshold", 1500, 7, 0, nullptr, eSourceNone, eSettingPlain},
    {"DeviceEnableStrokeVMotionDistanceThreshold", 500, 7, 0, nullptr, eSourceNone, eSettingPlain},
    {"DeviceEnableStrokeSpeedThreshold", 9, 7, 0, nullptr, eSourceUser, eSettingPlain},
    {"DeviceEnableStrokeQualifiedCountThreshold", 5, 7, 0, &CTPFilter::m_ulDeviceEnableStrokeQualifiedCountThreshold, eSourceUser, eSettingPlain},
    {"DeviceEnableStrokeQualifiedTimeoutFactor", 1500, 7, 0, &CTPFilter::m_ulDeviceEnableStrokeQualifiedTimeoutFactor, eSourceUser, eSettingPlain},
    {"DeviceEnabledByStrokesFlag", 0, 7, 0x1000358, &CTPFilter::m_ulDeviceEnabledByStrokesFlag, eSourceItem, eSettingPlain},
    // Without a name.
    {nullptr, 0, 7, 0, nullptr, eSourceNone, eSettingPlain},
    {nullptr, 0, 0, 0, &CTPFilter::m_ulSideZonePressureThreshold, eSourceDriver, eSettingPlain},
};

// --- Construction ---

CTPFilter::CTPFilter(CFilterDriver* driver, CFilterDevice* device) : CPDFilter(driver, device)
{
    m_XHistory.Clear(kHistorySlots);
    m_YHistory.Clear(kHistorySlots);
    m_ZHistory.Clear(kHistorySlots);
    m_ZChangeHistory.Clear(kHistorySlots);
    ClearMomentumRing(m_XAxis);
    ClearMomentumRing(m_YAxis);

    for (int i = 0; i < eTPParamCount; ++i)
    {
        const SParameterDefinition& definition = s_ParameterDefinitions[i];
        m_TPParameters[i].Init(definition.name, definition.defaultValue, definition.accessClass);
    }
    SetConditionalDefaults();

    SetConfigurableDefaults();
    SetNonConfigurableDefaults();
    SetDeviceEnableByStrokesConfigurableDefaults();

    m_ulDoubleTapWindow = kInitialDoubleTapWindow;
    m_bSwapArmed = 1;
    m_bUnrollArmed = 1;
    m_ulUnrollMethod = 1;

    if (s_lRefCount.fetch_add(1) == 0 && driver)
    {
        s_hKeyboardHook = driver->RegisterKeyboardHook(&CTPFilter::KeyboardHook, this);
        s_pHookDriver = driver;
    }
}

CTPFilter::~CTPFilter()
{
    if (s_lRefCount.fetch_sub(1) == 1 && s_hKeyboardHook)
    {
        if (s_pHookDriver)
            s_pHookDriver->UnRegisterKeyboardHook(s_hKeyboardHook);
        s_hKeyboardHook = nullptr;
        s_pHookDriver = nullptr;
    }
}

int CTPFilter::IsClickPad() const
{
    if (!m_pDevice)
        return 0;
    const uint32_t kind = m_pDevice->m_ulExtCapabilities4 & kExtCaps4ClickPadMask;
    return kind == 0x100000 || kind == 0x100;
}

int CTPFilter::IsRevertedToPS2() const { return m_pDevice ? m_pDevice->IsRevertedToPS2() : 0; }

void CTPFilter::SetConditionalDefaults()
{
    const int clickPad = IsClickPad();
    const bool fingerCountPackets = m_pDevice && (m_pDevice->m_ulExtCapabilities1 & kExtCaps1FingerCountPackets);
    const bool perFinger = m_pDevice && m_pDevice->m_ulPacketGroups;
    auto setDefault = [this](ETPParameter index, uint32_t value) {
        m_TPParameters[index].Init(s_ParameterDefinitions[index].name, value, s_ParameterDefinitions[index].accessClass);
    };

    const uint32_t mode = clickPad && fingerCountPackets ? kClickPadKnapdeckButtonMode : 1;
    setDefault(eTPKnapdeckButtonMode, mode);
    const bool byFingerCount = (mode & kKnapdeckModeFingerCount) != 0;
    setDefault(eTPLeftButtonZoneR, byFingerCount ? kOpen : 3456);
    setDefault(eTPLeftButtonZoneT, byFingerCount ? 2000 : 2350);
    setDefault(eTPRightButtonZoneL, byFingerCount ? 4266 : 3456);
    setDefault(eTPRightButtonZoneT, byFingerCount ? 1984 : 2350);

    setDefault(eTPRimdrift, clickPad ? kClickPadRimdrift : kDefaultRimdrift);
    setDefault(eTPSuppressPossibleJumps, clickPad ? kClickPadSuppressPossibleJumps : 0);
    setDefault(eTPMaxFastDragXRadiusMicrons, clickPad ? kClickPadMaxFastDragXRadiusMicrons : kOpen);
    setDefault(eTPMaxFastDragYRadiusMicrons, clickPad ? kClickPadMaxFastDragYRadiusMicrons : kOpen);

    setDefault(eTPFingerCountChangeSuppressPackets, fingerCountPackets ? 0 : 2);
    setDefault(eTPKnapdeckLeftClickWithNoFinger, clickPad && fingerCountPackets && !perFinger ? 1 : 0);
}

// --- Small conversions shared with the items ---

uint32_t CTPFilter::CountsPerMeterToDotsPerInch(uint32_t countsPerMeter) { return (countsPerMeter * 254 + 5000) / 10000; }

uint32_t CTPFilter::GetXDotsPerInch() const { return CountsPerMeterToDotsPerInch(m_XAxis.CountsPerMeter); }

uint32_t CTPFilter::StrokeThresholdInDeviceUnits(uint32_t value) const { return value * GetXDotsPerInch() / 1000; }

uint32_t CTPFilter::RoundPointerMotionSpeed(uint32_t value) { return value == 256 ? value : (value + 8) & ~0xFu; }

uint32_t CTPFilter::CurrentReportRate() const
{
    if (!m_pDevice)
        return 0;
    return m_pDevice->m_ulReportRateHigh && m_bFullRate ? m_pDevice->m_ulHighReportRate : m_pDevice->m_ulLowReportRate;
}

void CTPFilter::SetGesturesFlags(uint32_t value)
{
    m_bGestureTapping = value & 0x1 ? 1 : 0;
    m_bGestureTapAndHoldDrag = value & 0x2 ? 1 : 0;
    m_bGestureLockingDrag = value & 0x4 ? 1 : 0;
    m_bGestureBit3 = value & 0x8 ? 1 : 0;
    m_bGestureBit8 = value & 0x100 ? 1 : 0;
    m_bGestureBit9 = value & 0x200 ? 1 : 0;
}

void CTPFilter::SetSecGesturesFlags(uint32_t value) { m_bSecGestures = value & 0x1 ? 1 : 0; }

void CTPFilter::SetRimdriftFlags(uint32_t value)
{
    m_bRimdrift = value & 0x3 ? 1 : 0;
    m_bRimdriftWhileMoving = value & 0x2 ? 1 : 0;
    m_bRimdriftPressureSpeed = value & 0x4 ? 1 : 0;
    m_bRimdriftNever = value & 0x8 ? 1 : 0;
    m_bRimdriftFollowButtons = value & 0x10 ? 1 : 0;
}

void CTPFilter::SetCursorMotionFlags(uint32_t value)
{
    m_bCursorSpeedAlways = value & 0x1 ? 1 : 0;
    m_bDominantAxisMotion = value & 0x2 ? 1 : 0;
    m_bLockToFirstAxis = value & 0x4 ? 1 : 0;
}

void CTPFilter::SetRotatedRimOffsets(uint32_t left, uint32_t right, uint32_t bottom, uint32_t top)
{
    switch (m_ulRotationAngle)
    {
    case 90:
        m_ulRimLeftOffset = top;
        m_ulRimRightOffset = bottom;
        m_ulRimBottomOffset = left;
        m_ulRimTopOffset = right;
        break;
    case 180:
        m_ulRimLeftOffset = right;
        m_ulRimRightOffset = left;
        m_ulRimBottomOffset = top;
        m_ulRimTopOffset = bottom;
        break;
    case 270:
        m_ulRimLeftOffset = bottom;
        m_ulRimRightOffset = top;
        m_ulRimBottomOffset = right;
        m_ulRimTopOffset = left;
        break;
    default:
        m_ulRimLeftOffset = left;
        m_ulRimRightOffset = right;
        m_ulRimBottomOffset = bottom;
        m_ulRimTopOffset = top;
        break;
    }
}

// --- Defaults ---

void CTPFilter::SetConfigurableDefaults()
{
    CPDFilter::SetConfigurableDefaults();
    auto def = [this](ETPParameter index) { return m_TPParameters[index].GetDefault(); };

    // Every member its row marks takes the setting's default, or the row's own value where the
    // member starts there whatever default the setting was given.
    for (int i = 0; i < eTPParamCount; ++i)
    {
        const SParameterDefinition& definition = s_ParameterDefinitions[i];
        if (definition.member && (definition.traits & eSettingDefaulted))
        {
            const uint32_t value =
                (definition.traits & eSettingFixedStart) ? definition.defaultValue : m_TPParameters[i].GetDefault();
            this->*definition.member = (definition.traits & eSettingFlag) ? AsFlag(value) : value;
        }
    }

    // The rims as the pad reports them, before any rotation; the axes' linearity.
    m_ulRimLeftOffset = def(eTPRimLeftOffsetFWCoord);
    m_ulRimRightOffset = def(eTPRimRightOffsetFWCoord);
    m_ulRimBottomOffset = def(eTPRimBottomOffsetFWCoord);
    m_ulRimTopOffset = def(eTPRimTopOffsetFWCoord);
    m_XAxis.LinearityDownLow = def(eTPLinearityXLowBandLow);
    m_XAxis.LinearityDownHigh = def(eTPLinearityXLowBandHigh);
    m_XAxis.LinearityUpLow = def(eTPLinearityXHighBandLow);
    m_XAxis.LinearityUpHigh = def(eTPLinearityXHighBandHigh);
    m_YAxis.LinearityDownLow = def(eTPLinearityYLowBandLow);
    m_YAxis.LinearityDownHigh = def(eTPLinearityYLowBandHigh);
    m_YAxis.LinearityUpLow = def(eTPLinearityYHighBandLow);
    m_YAxis.LinearityUpHigh = def(eTPLinearityYHighBandHigh);

    // Edge motion starts as for 5 even where the parameter's default is 1.
    SetRimdriftFlags(kDefaultRimdrift);
    const uint32_t suppressLimit = def(eTPKnapdeckButtonPacketSuppressLimit);
    m_ulKnapdeckButtonPacketSuppressLimit = suppressLimit ? suppressLimit : 1;

    // These start at their rows' own values whatever default the setting was given.
    auto fixed = [](ETPParameter index) { return s_ParameterDefinitions[index].defaultValue; };
    auto coefficient = [&](ETPParameter index) { return MakeInt64(static_cast<int32_t>(fixed(index))); };
    SetGesturesFlags(fixed(eTPGestures));
    SetSecGesturesFlags(fixed(eTPSecGestures));
    m_ucTouchThreshold = static_cast<uint8_t>(fixed(eTPTouchThreshold));
    SetCursorMotionFlags(fixed(eTPCursorMotion));
    m_TW3CoefficientA = coefficient(eTPTW3CoefficientA);
    m_TW3CoefficientB = coefficient(eTPTW3CoefficientB);
    m_TW3CoefficientC = coefficient(eTPTW3CoefficientC);
    m_TW3CoefficientD = coefficient(eTPTW3CoefficientD);

    m_ulPointerMotionSpeed = RoundPointerMotionSpeed(def(eTPPointerMotionSpeed));
    for (CAxisInformation* axis : {&m_XAxis, &m_YAxis})
    {
        axis->MomentumHistoryLength = static_cast<uint8_t>(def(eTPMomentumMotionBufferSize));
        axis->MomentumMotionThreshold = def(eTPMomentumMotionThreshold);
        axis->MomentumBounceSpeed = def(eTPMomentumBounceSpeed);
    }
    m_bGainOverride = 0;
    m_ulXGainScale = kUnitGainScale;
    m_ulYGainScale = kUnitGainScale;

    // Jitter suppression starts off.
    m_ulJitterSuppressPixels = 0;
    m_ulJitterEdgeBound = 0;

    // A pad that decodes its buttons by finger count makes extended button 4 a right click.
    if (def(eTPKnapdeckButtonMode) & kKnapdeckModeFingerCount)
    {
        const int exButton4 = eParamExButton1Action + 3;
        m_Parameters[exButton4].Init(m_Parameters[exButton4].GetName(), kFingerCountExButton4Action,
                                     m_Parameters[exButton4].GetFlags());
        m_ulFurtherButtonActions[exButton4 - eParamButton4Action] = kFingerCountExButton4Action;
    }
}

void CTPFilter::SetNonConfigurableDefaults()
{
    CPDFilter::SetNonConfigurableDefaults();

    m_bFullRate = 1;
    m_bSwapArmed = 0;
    m_ulUpPackets = 1;
    m_bUnrollArmed = 0;
    m_ulUnrollMethod = 0;
    m_ulClickSuppressPackets = 0;
    m_bLowZPressSeen = 0;
    m_ucFingerUpThreshold = kFingerUpOff;
    m_ucFingerUpTapHoldoff = kFingerUpOff;
    m_ulIlluminationLoginTime = kInitialIlluminationLoginTime;
    m_ulPacketRate = kPacketRateFactor * CurrentReportRate();

    ResetAxis(m_XAxis, 0);
    ResetAxis(m_YAxis, 1);
    ResetMomentumAndArtifactState();
    SetDerivedMembers();
}

void CTPFilter::SetDeviceEnableByStrokesConfigurableDefaults()
{
    auto def = [this](ETPParameter index) { return m_TPParameters[index].GetDefault(); };
    auto inDeviceUnits = [&](ETPParameter index) { return StrokeThresholdInDeviceUnits(def(index)); };
    m_ulDeviceEnableStrokeDirectionChangeThreshold = inDeviceUnits(eTPDeviceEnableStrokeDirectionChangeThreshold);
    m_ulDeviceEnableStrokeMotionDistanceThreshold = inDeviceUnits(eTPDeviceEnableStrokeMotionDistanceThreshold);
    m_ulDeviceEnableStrokeVMotionDistanceThreshold = inDeviceUnits(eTPDeviceEnableStrokeVMotionDistanceThreshold);
    m_ulDeviceEnableStrokeSpeedThreshold = inDeviceUnits(eTPDeviceEnableStrokeSpeedThreshold);
    m_ulDeviceEnableStrokeQualifiedCountThreshold = def(eTPDeviceEnableStrokeQualifiedCountThreshold);
    m_ulDeviceEnableStrokeQualifiedTimeoutFactor = def(eTPDeviceEnableStrokeQualifiedTimeoutFactor);
    m_ulDeviceEnabledByStrokesFlag = def(eTPDeviceEnabledByStrokesFlag);
}

// --- Derived geometry ---

void CTPFilter::SetDerivedMembers()
{
    CFilterDevice* device = m_pDevice;

    // Axis sources: X takes the wide axis (the narrow one on a portrait pad), Y the other; a pad
    // turned by 90 or 270 degrees swaps them. The axis the Y source fills is done first.
    SAxisSource xSource;
    SAxisSource ySource;
    uint32_t scaleCoordinates = 0;
    uint32_t scaleDPM = 0;
    if (device)
    {
        // Reported and scaled ranges: low and high narrow, then low and high wide.
        const int wide = device->m_ulPortrait ? 0 : 2;
        const int narrow = device->m_ulPortrait ? 2 : 0;
        xSource.deviceHigh = device->m_ulRangeCopy[0];
        xSource.deviceLow = device->m_ulRangeCopy[1];
        xSource.reportedLow = device->m_ulReportedRange[wide];
        xSource.reportedHigh = device->m_ulReportedRange[wide + 1];
        xSource.scaledLow = device->m_ulScaledRange[wide];
        xSource.scaledHigh = device->m_ulScaledRange[wide + 1];
        xSource.dotsPerMeter = device->m_ulXResolution;
        ySource.deviceHigh = device->m_ulRangeCopy[2];
        ySource.deviceLow = device->m_ulRangeCopy[3];
        ySource.reportedLow = device->m_ulReportedRange[narrow];
        ySource.reportedHigh = device->m_ulReportedRange[narrow + 1];
        ySource.scaledLow = device->m_ulScaledRange[narrow];
        ySource.scaledHigh = device->m_ulScaledRange[narrow + 1];
        ySource.dotsPerMeter = device->m_ulYResolution;
        xSource.targetDotsPerMeter = device->m_ulScaleToTheSameXYDPM ? kTargetDotsPerMeter : kNarrowTargetDotsPerMeter;
        scaleCoordinates = device->m_ulScaleCoordinates;
        scaleDPM = device->m_ulScaleDPM;
    }
    else
        xSource.targetDotsPerMeter = kNarrowTargetDotsPerMeter;
    ySource.targetDotsPerMeter = kTargetDotsPerMeter;

    if (m_ulRotationAngle == 90 || m_ulRotationAngle == 270)
    {
        FillAxis(m_XAxis, ySource, scaleCoordinates, scaleDPM);
        FillAxis(m_YAxis, xSource, scaleCoordinates, scaleDPM);
    }
    else
    {
        FillAxis(m_YAxis, ySource, scaleCoordinates, scaleDPM);
        FillAxis(m_XAxis, xSource, scaleCoordinates, scaleDPM);
    }

    for (CAxisInformation* axis : {&m_XAxis, &m_YAxis})
        axis->DeviceCenter = (axis->DeviceHigh + axis->DeviceLow) / 2;

    m_YAxis.UsableLow = m_YAxis.ScaledLow + m_ulRimBottomOffset;
    m_YAxis.UsableHigh = m_YAxis.ScaledHigh - m_ulRimTopOffset;
    m_XAxis.UsableLow = m_XAxis.ScaledLow + m_ulRimLeftOffset;
    m_XAxis.UsableHigh = m_XAxis.ScaledHigh - m_ulRimRightOffset;

    m_XAxis.Center = (m_XAxis.UsableLow + m_XAxis.UsableHigh) / 2;
    if (IsClickPad() && (m_ulKnapdeckButtonMode & kKnapdeckModeCenterAboveButtons))
        m_YAxis.Center = (m_YAxis.UsableHigh + m_ulLeftButtonZoneT) / 2;
    else
        m_YAxis.Center = (m_YAxis.UsableLow + m_YAxis.UsableHigh) / 2;

    SetBorderLines(m_XAxis, m_ulLeftBorderWidth, m_ulRightBorderWidth);
    SetBorderLines(m_YAxis, m_ulBottomBorderHeight, m_ulTopBorderHeight);
    m_YAxis.VertBorderLowLine = NotBelowZero(WrapAdd(m_YAxis.UsableLow, m_ulBottomBorderHeightVert));
    m_YAxis.VertBorderHighLine = NotBelowZero(WrapSubtract(m_YAxis.UsableHigh, m_ulTopBorderHeightVert));

    const uint32_t xLow = m_XAxis.UsableLow;
    const uint32_t xHigh = m_XAxis.UsableHigh;
    const uint32_t yLow = m_YAxis.UsableLow;
    const uint32_t yHigh = m_YAxis.UsableHigh;
    m_lTopLeftCornerX = NotBelowZero(WrapAdd(xLow, m_ulTopLeftCornerWidth));
    m_lTopLeftCornerY = NotBelowZero(WrapSubtract(yHigh, m_ulTopLeftCornerHeight));
    m_lTopRightCornerX = NotBelowZero(WrapSubtract(xHigh, m_ulTopRightCornerWidth));
    m_lTopRightCornerY = NotBelowZero(WrapSubtract(yHigh, m_ulTopRightCornerHeight));
    m_lBottomLeftCornerX = NotBelowZero(WrapAdd(xLow, m_ulBottomLeftCornerWidth));
    m_lBottomLeftCornerY = NotBelowZero(WrapAdd(yLow, m_ulBottomLeftCornerHeight));
    m_lBottomRightCornerX = NotBelowZero(WrapSubtract(xHigh, m_ulBottomRightCornerWidth));
    m_lBottomRightCornerY = NotBelowZero(WrapAdd(yLow, m_ulBottomRightCornerHeight));

    m_ulAspectRatio = yHigh == yLow ? 1 : ((xHigh - xLow) * 256) / (yHigh - yLow);

    if (m_ulSuppressMoisture == 1)
        m_bMoistureSuppression = 1;
    else
        m_bMoistureSuppression = m_ulSuppressMoisture != 0 && device &&
                                 static_cast<int32_t>(device->m_eASICType) <= 3 && !IsRevertedToPS2();

    // The bounce-back flag is the device's: the setting forces it off or on, or leaves what the
    // device reports.
    if (device && m_ulForceHasBounceBack == 0)
        device->m_bHasBounceBack = 0;
    else if (device && m_ulForceHasBounceBack == 1)
        device->m_bHasBounceBack = 1;

    // The rotation fault is the device's feature flag F12.
    m_bRecalibration = m_ulAutoRecalibration != 0 || (m_ulAutoRecalibrationRotBug != 0 && device && device->m_ulF12 != 0);

    if ((m_ulSuppressPossibleJumps & kSuppressJumpsDelayBits) && device && device->m_eDeviceType == edtTouchPad)
    {
        const uint32_t delayed = device->GetDelayedPacketTypes();
        if (!(delayed & 0x1))
            device->SetDelayedPacketTypes(delayed | 0x1);
    }
}

// --- Load and save ---

namespace
{
using P = CTPFilter::ETPParameter;

// The settings a save writes as the user's values, in their order; "DeviceEnabledByStrokesFlag"
// follows them. "CursorMotion" is loaded but never saved.
const P kSavedParameters[] = {
    P::eTPReportRate,
    P::eTPGestures,
    P::eTPSecGestures,
    P::eTPRimdrift,
    P::eTPRimdriftSpeed,
    P::eTPPointerMotionSpeed,
    P::eTPMomentumMotion,
    P::eTPMomentumMotionFriction,
    P::eTPIlluminationState,
    P::eTPIlluminationLoginTime,
    P::eTPIlluminationTimeOnTouch,
    P::eTPCursorSpeed,
    P::eTPTappingSpeed,
    P::eTPModKeyCursorSpeed,
    P::eTPModKeyCursorConstrainXY,
    P::eTPTouchZoneTimeOut,
    P::eTPTouchHoldToDragTimeOut,
    P::eTPTouchThreshold,
    P::eTPBtnSensitivity,
    P::eTPLeftBorderWidth,
    P::eTPRightBorderWidth,
    P::eTPTopBorderHeight,
    P::eTPBottomBorderHeight,
    P::eTPRimdriftDisableFlags,
    P::eTPTopBorderHeightVert,
    P::eTPBottomBorderHeightVert,
    P::eTPTopLeftCornerWidth,
    P::eTPTopLeftCornerHeight,
    P::eTPTopLeftCornerAction,
    P::eTPTopRightCornerWidth,
    P::eTPTopRightCornerHeight,
    P::eTPTopRightCornerAction,
    P::eTPBottomLeftCornerWidth,
    P::eTPBottomLeftCornerHeight,
    P::eTPBottomLeftCornerAction,
    P::eTPBottomRightCornerWidth,
    P::eTPBottomRightCornerHeight,
    P::eTPBottomRightCornerAction,
    P::eTPTopLeftCornerFlag,
    P::eTPTopRightCornerFlag,
    P::eTPBottomLeftCornerFlag,
    P::eTPBottomRightCornerFlag,
    P::eTPLeftButtonZoneL,
    P::eTPLeftButtonZoneR,
    P::eTPLeftButtonZoneT,
    P::eTPLeftButtonZoneB,
    P::eTPLeftButtonZoneFlags,
    P::eTPRightButtonZoneL,
    P::eTPRightButtonZoneR,
    P::eTPRightButtonZoneT,
    P::eTPRightButtonZoneB,
    P::eTPRightButtonZoneFlags,
    P::eTPKnapdeckButtonMode,
    P::eTP1FingerPressButtonAction,
    P::eTP2FingerPressButtonAction,
    P::eTP3FingerPressButtonAction,
    P::eTPLeftRightSideZoneWidth,
    P::eTP2FingerTapAction,
    P::eTP3FingerTapAction,
    P::eTPMultiFingerTapFlags,
    P::eTPSlaveLeftButtonZoneL,
    P::eTPSlaveLeftButtonZoneR,
    P::eTPSlaveLeftButtonZoneT,
    P::eTPSlaveLeftButtonZoneB,
    P::eTPSlaveLeftButtonZoneFlags,
    P::eTPSlaveRightButtonZoneL,
    P::eTPSlaveRightButtonZoneR,
    P::eTPSlaveRightButtonZoneT,
    P::eTPSlaveRightButtonZoneB,
    P::eTPSlaveRightButtonZoneFlags,
    P::eTPMiddleButtonZoneL,
    P::eTPMiddleButtonZoneR,
    P::eTPMiddleButtonZoneT,
    P::eTPMiddleButtonZoneB,
    P::eTPMiddleButtonZoneFlags,
    P::eTPSlaveMiddleButtonZoneL,
    P::eTPSlaveMiddleButtonZoneR,
    P::eTPSlaveMiddleButtonZoneT,
    P::eTPSlaveMiddleButtonZoneB,
    P::eTPSlaveMiddleButtonZoneFlags,
};

// The button areas whose button zones are placed against them.
const uint32_t kLeftButtonZoneID = 1;
const uint32_t kRightButtonZoneID = 2;
const uint32_t kMiddleButtonZoneID = 3;

CButtonZone ButtonArea(uint32_t id, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    CButtonZone area;
    area.SetZoneID(id);
    area.SetBounds(left, top, right, bottom);
    return area;
}
}  // namespace

uint32_t CTPFilter::ReadSetting(ETPParameter index, const char* key, _EDefaultState state)
{
    SParameterValue value;
    CParameter& parameter = m_TPParameters[index];
    switch (s_ParameterDefinitions[index].source)
    {
    case eSourceUser:
    case eSourceUserNoKey:
    {
        const char* userKey = s_ParameterDefinitions[index].source == eSourceUser ? key : nullptr;
        if (state == eCurrentState)
            return parameter.GetUserParameter(userKey, value, eDriverKeySoftware);
        if (state == eDefaultState)
            return parameter.GetDriverParameter(userKey, value, eDriverKeySoftware);
        return 0;
    }
    case eSourceDriver:
        return parameter.GetDriverParameter(key, value, eDriverKeySoftware);
    case eSourceDriverNoKey:
        return parameter.GetDriverParameter(nullptr, value, eDriverKeySoftware);
    case eSourceService:
        return parameter.GetDriverParameter(nullptr, value, eDriverKeyParameters);
    default:
        return 0;
    }
}

void CTPFilter::LoadSetting(ETPParameter index, const char* key, _EDefaultState state)
{
    const SParameterDefinition& definition = s_ParameterDefinitions[index];
    if (definition.source == eSourceItem)
    {
        // A value the device refuses leaves the device as it was; the load goes on.
        SetAttributes(definition.item, GetParameter(definition.item, state));
        return;
    }
    if (!definition.member)
        return;
    const uint32_t value = ReadSetting(index, key, state);
    this->*definition.member = (definition.traits & eSettingFlag) ? AsFlag(value) : value;
}

void CTPFilter::PlaceButtonZones()
{
    const CButtonZone left =
        ButtonArea(kLeftButtonZoneID, m_ulLeftButtonZoneL, m_ulLeftButtonZoneT, m_ulLeftButtonZoneR, m_ulLeftButtonZoneB);
    const CButtonZone right = ButtonArea(kRightButtonZoneID, m_ulRightButtonZoneL, m_ulRightButtonZoneT,
                                         m_ulRightButtonZoneR, m_ulRightButtonZoneB);
    const CButtonZone middle = ButtonArea(kMiddleButtonZoneID, m_ulMiddleButtonZoneL, m_ulMiddleButtonZoneT,
                                          m_ulMiddleButtonZoneR, m_ulMiddleButtonZoneB);
    m_ButtonZoneManager.CalculateButtonZoneSize(left, right, middle);
}

uint32_t CTPFilter::APILoadState(_EDefaultState state)
{
    const uint32_t result = CPDFilter::APILoadState(state);
    const char* key = DeviceKey();

    // The steps run in this order: an item's store may derive the geometry from what the steps
    // before it loaded.
    auto load = [&](std::initializer_list<P> indices) {
        for (P index : indices)
            LoadSetting(index, key, state);
    };
    auto loadRange = [&](P first, P last) {
        for (int index = first; index <= last; ++index)
            LoadSetting(static_cast<P>(index), key, state);
    };
    auto read = [&](P index) { return ReadSetting(index, key, state); };
    auto coefficient = [&](P index) { return MakeInt64(static_cast<int32_t>(read(index))); };

    // Device state, gestures and motion; the report rate switches the device's rate.
    load({eTPReportRate, eTPGestures, eTPSecGestures, eTPRimdrift, eTPRimdriftSpeed, eTPPointerMotionSpeed,
          eTPMomentumMotion, eTPMomentumMotionFriction, eTPCursorMotion, eTPCursorSpeed, eTPTappingSpeed,
          eTPModKeyCursorSpeed, eTPModKeyCursorConstrainXY, eTPTouchZoneTimeOut, eTPTouchHoldToDragTimeOut,
          eTPTouchThreshold, eTPBtnSensitivity});
    m_ucFingerUpThreshold = static_cast<uint8_t>(read(eTPFingerUpThreshold));
    m_ucFingerUpTapHoldoff = static_cast<uint8_t>(read(eTPFingerUpTapHoldoff));
    load({eTPIlluminationState, eTPIlluminationLoginTime, eTPIlluminationTimeOnTouch});

    load({eTPInvertX, eTPInvertY, eTPSuppressMoisture, eTPForceHasBounceBack, eTPAutoRecalibration,
          eTPAutoRecalibrationRotBug});
    m_TW3CoefficientA = coefficient(eTPTW3CoefficientA);
    m_TW3CoefficientB = coefficient(eTPTW3CoefficientB);
    m_TW3CoefficientC = coefficient(eTPTW3CoefficientC);
    m_TW3CoefficientD = coefficient(eTPTW3CoefficientD);
    load({eTPTW3Transform, eTPJitterSuppressPixels, eTPJitterEdgeBound, eTPZNoiseThreshold, eTPTapAbsDelta,
          eTPTappingMotionMickeysLimit, eTPXScrollStartThreshold, eTPYScrollStartThreshold, eTPAutoAdjustingBezel});

    // The rims as the pad reports them, turned by the rotation the base filter has just read.
    const uint32_t rimLeft = read(eTPRimLeftOffsetFWCoord);
    const uint32_t rimRight = read(eTPRimRightOffsetFWCoord);
    const uint32_t rimBottom = read(eTPRimBottomOffsetFWCoord);
    const uint32_t rimTop = read(eTPRimTopOffsetFWCoord);
    SetRotatedRimOffsets(rimLeft, rimRight, rimBottom, rimTop);

    // Borders, corners and the left and right button areas, read once: areas stored overlapping
    // stay as the user stored them.
    loadRange(eTPLeftBorderWidth, eTPBottomBorderHeight);
    load({eTPRimdriftDisableFlags, eTPTopBorderHeightVert, eTPBottomBorderHeightVert});
    loadRange(eTPTopLeftCornerWidth, eTPBottomRightCornerFlag);
    loadRange(eTPLeftButtonZoneL, eTPRightButtonZoneFlags);
    load({eTPKnapdeckButtonMode});
    loadRange(eTP1FingerPressButtonAction, eTPLeftRightSideZoneWidth);
    load({eTP2FingerTapAction, eTP3FingerTapAction, eTPMultiFingerTapFlags});
    loadRange(eTPMiddleButtonZoneL, eTPSlaveMiddleButtonZoneFlags);

    load({eTPDragLockAutoReleaseTime, eTPForceReleaseDragLockAutoReleaseTime, eTPEnableImmediateDragLockRelease});
    const uint32_t bufferSize = read(eTPMomentumMotionBufferSize);
    const uint32_t momentumThreshold = read(eTPMomentumMotionThreshold);
    const uint32_t bounceSpeed = read(eTPMomentumBounceSpeed);
    for (CAxisInformation* axis : {&m_XAxis, &m_YAxis})
    {
        axis->MomentumHistoryLength = static_cast<uint8_t>(bufferSize);
        axis->MomentumMotionThreshold = momentumThreshold;
        axis->MomentumBounceSpeed = bounceSpeed;
    }
    load({eTPFingerCountChangeSuppressPackets});

    load({eTPMaxInterpacketDistance, eTPMaxSnappedAxisDistance, eTPMaxNonJumpDistance, eTPSuppressPossibleJumps,
          eTPPossibleJumpDistance, eTPPossibleJumpSpeed, eTPMaxValidDistanceOfTwoFingersFor2FClicking,
          eTPMaxMotionAllowedForStationaryFinger, eTPSuppressMotionWhenFingerInButtonZoneWithHighZ,
          eTPMaxMotionAllowedForHighZButtonZoneFinger, eTPHighZThresholdAllowedForHighZButtonZoneFinger,
          eTPInitialMotionDistanceThreshold, eTPInitialMotionDistanceInButtonZoneThreshold, eTPKnapdeckDebounceTime,
          eTPMultifingerTapsDebounceTime});

    load({eTPKnapdeckButtonUnrollMoveLimit, eTPKnapdeckButtonUnrollPacketLimit, eTPKnapdeckButtonNoMotionPacketCount,
          eTPKnapdeckButtonNoMotionPacketThreshold});
    const uint32_t suppressLimit = read(eTPKnapdeckButtonPacketSuppressLimit);
    m_ulKnapdeckButtonPacketSuppressLimit = suppressLimit ? suppressLimit : 1;

    // The side-zone threshold's setting has no name: it reads as its default 0.
    load({eTPSideZonePressureThreshold, eTPEnable2BtnKnapdeckFingerInBtnZoneCheck, eTPKnapdeckLeftClickWithNoFinger,
          eTPAllow2FTapWithRestingFinger, eTPFingerDownPacketSuppressLimit});

    load({eTPForce2FClickTo1FClickOrNoClick, eTPFWFilterEnable, eTPContinuouslyFilterOutProxZPacket,
          eTPAllowZGapBetweenNearTwoPackets, eTPPhysButtonForCornerClick, eTPPhysButtonForRightClick,
          eTPSuppressCursorInButtonZone, eTPMaxFastDragXRadiusMicrons, eTPMaxFastDragYRadiusMicrons});

    SetDerivedMembers();

    // The stroke distances in device units, at the resolution the scaling just derived.
    load({eTPDeviceEnabledByStrokesFlag});
    m_ulDeviceEnableStrokeDirectionChangeThreshold =
        StrokeThresholdInDeviceUnits(read(eTPDeviceEnableStrokeDirectionChangeThreshold));
    m_ulDeviceEnableStrokeSpeedThreshold = StrokeThresholdInDeviceUnits(read(eTPDeviceEnableStrokeSpeedThreshold));
    load({eTPDeviceEnableStrokeQualifiedTimeoutFactor, eTPDeviceEnableStrokeQualifiedCountThreshold});

    m_ButtonZoneManager.APILoadState(key, state);
    m_RestingFingerZoneManager.APILoadState(key, state);
    PlaceButtonZones();

    // Only the Y axis's linearity is tuned per pad.
    m_YAxis.LinearityDownLow = read(eTPLinearityYLowBandLow);
    m_YAxis.LinearityDownHigh = read(eTPLinearityYLowBandHigh);
    m_YAxis.LinearityUpLow = read(eTPLinearityYHighBandLow);
    m_YAxis.LinearityUpHigh = read(eTPLinearityYHighBandHigh);

    load({eTPAllowDragWith2ndFinger, eTPAllowDoubleTapDisable, eTPProxOffsetTop, eTPProxOffsetBottom,
          eTPProxOffsetLeft, eTPProxOffsetRight, eTPDoubleTapOnOffDeviceWhenTapDisabled,
          eTPEnableTapFor5BCPPegletModeState});
    return result;
}

uint32_t CTPFilter::APISaveState()
{
    const char* key = DeviceKey();
    // Every value is read and written even after a failure; nothing is rolled back.
    auto save = [&](P index) {
        uint32_t current = 0;
        if (GetAttributes(s_ParameterDefinitions[index].item, &current) != API_SUCCESS)
            return false;
        SParameterValue value;
        value.number = current;
        return m_TPParameters[index].SetUserParameter(key, value) != 0;
    };
    bool saved = true;
    for (P index : kSavedParameters)
        if (!save(index))
            saved = false;
    if (!save(eTPDeviceEnabledByStrokesFlag))
        saved = false;
    if (CPDFilter::APISaveState() != API_SUCCESS)
        saved = false;
    return saved ? API_SUCCESS : API_E_SAVE_FAILED;
}
