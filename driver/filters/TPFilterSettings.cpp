// The touchpad filter's settings: its parameters, construction, the defaults, the geometry derived
// from the settings and the device, and the settings' load and save.
#include "TPFilter.h"

#include "PointingDevice.h"
#include "TPDriver.h"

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

// Fixed values of the configurable defaults.
const uint32_t kDefaultGestures = 3;
const uint32_t kDefaultRimdrift = 5;
const uint32_t kDefaultTouchThreshold = 30;
const uint32_t kDefaultModKeyCursorSpeed = 3;
const uint32_t kDefaultModKeyCursorConstrainXY = 3;
const uint32_t kDefaultZNoiseThreshold = 35;
const int32_t kDefaultTW3Coefficients[4] = {1905215, -1665729, 549098, -36544};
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
CTPDriver* CTPFilter::s_pHookDriver = nullptr;

// Name, default (without the device's conditions), access class, item.
const CTPFilter::SParameterDefinition CTPFilter::s_ParameterDefinitions[eTPParamCount] = {
    // Geometry, orientation and rim.
    {"InvertX", 0, 7, 0},
    {"InvertY", 0, 7, 0},
    {"AutoAdjustingBezel", 0, 7, 0},
    {"RimLeftOffsetFWCoord", 350, 7, 0},
    {"RimRightOffsetFWCoord", 350, 7, 0},
    {"RimBottomOffsetFWCoord", 300, 7, 0},
    {"RimTopOffsetFWCoord", 400, 7, 0},
    {"ProxOffsetTop", 0, 0, 0},
    {"ProxOffsetBottom", 0, 0, 0},
    {"ProxOffsetLeft", 0, 0, 0},
    {"ProxOffsetRight", 0, 0, 0},
    {"LinearityXLowBandLow", 0, 0, 0},
    {"LinearityXLowBandHigh", 0, 0, 0},
    {"LinearityXHighBandLow", 0, 0, 0},
    {"LinearityXHighBandHigh", 0, 0, 0},
    {"LinearityYLowBandLow", 0, 0, 0},
    {"LinearityYLowBandHigh", 0, 0, 0},
    {"LinearityYHighBandLow", 0, 0, 0},
    {"LinearityYHighBandHigh", 0, 0, 0},
    // Edges, borders, corners and edge motion.
    {"LeftBorderWidth", 250, 7, 0x100021C},
    {"RightBorderWidth", 250, 7, 0x100021D},
    {"TopBorderHeight", 300, 7, 0x100021E},
    {"BottomBorderHeight", 250, 7, 0x100021F},
    {"TopBorderHeightVert", 800, 7, 0x1000230},
    {"BottomBorderHeightVert", 800, 7, 0x1000231},
    {"RimdriftDisableFlags", 0, 7, 0x10002DF},
    {"Rimdrift", 5, 7, 0x100012E},
    {"RimdriftSpeed", 160, 7, 0x100012F},
    {"TopLeftCornerWidth", 500, 7, 0x1000210},
    {"TopLeftCornerHeight", 700, 7, 0x1000211},
    {"TopLeftCornerAction", 0, 7, 0x1000212},
    {"TopRightCornerWidth", 500, 7, 0x1000213},
    {"TopRightCornerHeight", 700, 7, 0x1000214},
    {"TopRightCornerAction", 0, 7, 0x1000215},
    {"BottomLeftCornerWidth", 500, 7, 0x1000216},
    {"BottomLeftCornerHeight", 700, 7, 0x1000217},
    {"BottomLeftCornerAction", 0, 7, 0x1000218},
    {"BottomRightCornerWidth", 500, 7, 0x1000219},
    {"BottomRightCornerHeight", 700, 7, 0x100021A},
    {"BottomRightCornerAction", 0, 7, 0x100021B},
    {"TopLeftCornerFlag", 1, 7, 0x10002A0},
    {"TopRightCornerFlag", 1, 7, 0x10002A1},
    {"BottomLeftCornerFlag", 1, 7, 0x10002A2},
    {"BottomRightCornerFlag", 1, 7, 0x10002A3},
    {"XScrollStartThreshold", 533, 7, 0},
    {"YScrollStartThreshold", 533, 7, 0},
    // Clickable-pad button areas and press actions.
    {"KnapdeckButtonMode", 1, 7, 0x1000241},
    {"LeftButtonZoneL", kOpen, 7, 0x1000237},
    {"LeftButtonZoneR", 3456, 7, 0x1000238},
    {"LeftButtonZoneT", 2350, 7, 0x1000239},
    {"LeftButtonZoneB", kOpen, 7, 0x100023A},
    {"LeftButtonZoneFlags", 1, 7, 0x100023B},
    {"RightButtonZoneL", 3456, 7, 0x100023C},
    {"RightButtonZoneR", kOpen, 7, 0x100023D},
    {"RightButtonZoneT", 2350, 7, 0x100023E},
    {"RightButtonZoneB", kOpen, 7, 0x100023F},
    {"RightButtonZoneFlags", 1, 7, 0x1000240},
    {"MiddleButtonZoneL", 2645, 7, 0x1000345},
    {"MiddleButtonZoneR", 4266, 7, 0x1000346},
    {"MiddleButtonZoneT", 1984, 7, 0x1000347},
    {"MiddleButtonZoneB", kOpen, 7, 0x1000348},
    {"MiddleButtonZoneFlags", 0, 7, 0x1000344},
    {"SlaveLeftButtonZoneL", kOpen, 7, 0x100034A},
    {"SlaveLeftButtonZoneR", 3456, 7, 0x100034B},
    {"SlaveLeftButtonZoneT", kOpen, 7, 0x100034C},
    {"SlaveLeftButtonZoneB", 3904, 7, 0x100034D},
    {"SlaveLeftButtonZoneFlags", 0, 7, 0x1000349},
    {"SlaveRightButtonZoneL", 3456, 7, 0x100034F},
    {"SlaveRightButtonZoneR", kOpen, 7, 0x1000350},
    {"SlaveRightButtonZoneT", kOpen, 7, 0x1000351},
    {"SlaveRightButtonZoneB", 3904, 7, 0x1000352},
    {"SlaveRightButtonZoneFlags", 0, 7, 0x100034E},
    {"SlaveMiddleButtonZoneL", 2645, 7, 0x1000354},
    {"SlaveMiddleButtonZoneR", 4266, 7, 0x1000355},
    {"SlaveMiddleButtonZoneT", kOpen, 7, 0x1000356},
    {"SlaveMiddleButtonZoneB", 3904, 7, 0x1000357},
    {"SlaveMiddleButtonZoneFlags", 0, 7, 0x1000353},
    {"1FingerPressButtonAction", 1, 7, 0x1000242},
    {"2FingerPressButtonAction", 2, 7, 0x1000243},
    {"3FingerPressButtonAction", 4, 7, 0x1000244},
    {"LeftRightSideZoneWidth", 0, 7, 0x1000246},
    {"PhysButtonForCornerClick", 0x80000, 0, 0},
    {"PhysButtonForRightClick", 1, 0, 0},
    // Clickable-pad click processing.
    {"KnapdeckDebounceTime", 65, 5, 0},
    {"KnapdeckButtonUnrollMoveLimit", 20, 5, 0},
    {"KnapdeckButtonUnrollPacketLimit", 40, 5, 0},
    {"KnapdeckButtonNoMotionPacketCount", 5, 5, 0},
    {"KnapdeckButtonNoMotionPacketThreshold", 0, 5, 0},
    {"KnapdeckButtonPacketSuppressLimit", 5, 5, 0},
    {"FingerDownPacketSuppressLimit", 5, 5, 0},
    {"Enable2BtnKnapdeckFingerInBtnZoneCheck", 0, 5, 0},
    {"KnapdeckLeftClickWithNoFinger", 0, 5, 0},
    {"Force2FClickTo1FClickOrNoClick", 0, 0, 0},
    {"MaxValidDistanceOfTwoFingersFor2FClicking", 0, 5, 0},
    {"MaxMotionAllowedForStationaryFinger", 350, 5, 0},
    {"SuppressMotionWhenFingerInButtonZoneWithHighZ", 0, 0, 0},
    {"MaxMotionAllowedForHighZButtonZoneFinger", 280, 0, 0},
    {"HighZThresholdAllowedForHighZButtonZoneFinger", 20, 0, 0},
    {"InitialMotionDistanceThreshold", 0, 5, 0},
    {"InitialMotionDistanceInButtonZoneThreshold", 0, 5, 0},
    {"SuppressCursorInButtonZone", 0, 0, 0},
    {"MinMotionInButtonZone", 40, 0, 0},
    // Tapping, dragging and gestures.
    {"Gestures", 3, 7, 0x100012C},
    {"SecGestures", 0, 7, 0x100012D},
    {"TappingSpeed", 250, 7, 0x100013B},
    {"TapAbsDelta", 3400, 7, 0},
    {"TappingMotionMickeysLimit", 14, 7, 0},
    {"TouchThreshold", 30, 7, 0x1000200},
    {"FingerUpThreshold", 255, 5, 0},
    {"FingerUpTapHoldoff", 255, 5, 0},
    {"2FingerTapAction", 0, 7, 0x1000223},
    {"3FingerTapAction", 0, 7, 0x1000224},
    {"MultiFingerTapFlags", 3, 7, 0x1000245},
    {"MultifingerTapsDebounceTime", 65, 5, 0},
    {"Allow2FTapWithRestingFinger", 0, 5, 0},
    {"DragLockAutoReleaseTime", 0, 0, 0},
    {"ForceReleaseDragLockAutoReleaseTime", 0, 0, 0},
    {"EnableImmediateDragLockRelease", 0, 0, 0},
    {"TouchHoldToDragTimeOut", 0, 7, 0x10002AD},
    {"AllowDragWith2ndFinger", 0, 7, 0},
    {"MaxFastDragXRadiusMicrons", kOpen, 0, 0},
    {"MaxFastDragYRadiusMicrons", kOpen, 0, 0},
    {"AllowDoubleTapDisable", 0, 0, 0},
    {"DoubleTapOnOffDeviceWhenTapDisabled", 0, 5, 0},
    {"EnableTapFor5BCPPegletModeState", 0, 5, 0},
    {"TouchZoneTimeOut", 500, 7, 0x100029F},
    // Pointer motion and momentum.
    {"PointerMotionSpeed", 256, 7, 0x100029C},
    {"CursorMotion", 0, 7, 0x1000130},
    {"CursorSpeed", 64, 7, 0x1000131},
    {"ModKeyCursorSpeed", 3, 7, 0x100015E},
    {"ModKeyCursorConstrainXY", 3, 7, 0x100015F},
    {"TW3Transform", 1, 7, 0},
    {"TW3CoefficientA", 1905215, 7, 0},
    {"TW3CoefficientB", Word(-1665729), 7, 0},
    {"TW3CoefficientC", 549098, 7, 0},
    {"TW3CoefficientD", Word(-36544), 7, 0},
    {"MomentumMotion", 0, 7, 0x10002A4},
    {"MomentumMotionFriction", 5, 7, 0x10002A5},
    {"MomentumBounceSpeed", 5888, 7, 0},
    {"MomentumMotionBufferSize", 10, 5, 0},
    {"MomentumMotionThreshold", 5, 5, 0},
    // Noise, jitter, jumps and recalibration.
    {"JitterSuppressPixels", 2, 7, 0},
    {"JitterEdgeBound", 200, 7, 0},
    {"ZNoiseThreshold", 35, 7, 0},
    {"MaxInterpacketDistance", 1500, 5, 0},
    {"MaxSnappedAxisDistance", 200, 5, 0},
    {"MaxNonJumpDistance", 1000, 5, 0},
    {"SuppressPossibleJumps", 0, 5, 0},
    {"PossibleJumpDistance", 450, 5, 0},
    {"PossibleJumpSpeed", 10, 5, 0},
    {"FingerCountChangeSuppressPackets", 2, 5, 0},
    {"ContinuouslyFilterOutProxZPacket", 2, 0, 0},
    {"AllowZGapBetweenNearTwoPackets", 20, 0, 0},
    {"FWFilterEnable", 0, 0, 0},
    {"SuppressMoisture", 2, 7, 0},
    {"ForceHasBounceBack", 2, 7, 0},
    {"AutoRecalibration", 0, 7, 0},
    {"AutoRecalibrationRotBug", 1, 7, 0},
    // Device state, illumination and enabling by strokes.
    {"ReportRate", 1, 7, 0x10000D2},
    {"BtnSensitivity", 7, 7, 0x1000236},
    {"IlluminationState", 0, 7, 0x1000292},
    {"IlluminationLoginTime", 20, 7, 0x1000293},
    {"IlluminationTimeOnTouch", 2, 7, 0x100029A},
    {"DeviceEnableStrokeDirectionChangeThreshold", 150, 7, 0},
    {"DeviceEnableStrokeMotionDistanceThreshold", 1500, 7, 0},
    {"DeviceEnableStrokeVMotionDistanceThreshold", 500, 7, 0},
    {"DeviceEnableStrokeSpeedThreshold", 9, 7, 0},
    {"DeviceEnableStrokeQualifiedCountThreshold", 5, 7, 0},
    {"DeviceEnableStrokeQualifiedTimeoutFactor", 1500, 7, 0},
    {"DeviceEnabledByStrokesFlag", 0, 7, 0x1000358},
    // Without a name.
    {nullptr, 0, 7, 0},
    {nullptr, 0, 0, 0},
};

// --- Construction ---

CTPFilter::CTPFilter(CTPDriver* driver, CPointingDevice* device) : CPDFilter(driver, device)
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

    // Geometry, orientation and rim; the rims as the pad reports them, before any rotation.
    m_ulInvertX = 0;
    m_ulInvertY = 0;
    m_ulAutoAdjustingBezel = def(eTPAutoAdjustingBezel);
    m_ulRimLeftOffset = def(eTPRimLeftOffsetFWCoord);
    m_ulRimRightOffset = def(eTPRimRightOffsetFWCoord);
    m_ulRimBottomOffset = def(eTPRimBottomOffsetFWCoord);
    m_ulRimTopOffset = def(eTPRimTopOffsetFWCoord);
    m_ulProxOffsetTop = def(eTPProxOffsetTop);
    m_ulProxOffsetBottom = def(eTPProxOffsetBottom);
    m_ulProxOffsetLeft = def(eTPProxOffsetLeft);
    m_ulProxOffsetRight = def(eTPProxOffsetRight);
    m_XAxis.LinearityDownLow = def(eTPLinearityXLowBandLow);
    m_XAxis.LinearityDownHigh = def(eTPLinearityXLowBandHigh);
    m_XAxis.LinearityUpLow = def(eTPLinearityXHighBandLow);
    m_XAxis.LinearityUpHigh = def(eTPLinearityXHighBandHigh);
    m_YAxis.LinearityDownLow = def(eTPLinearityYLowBandLow);
    m_YAxis.LinearityDownHigh = def(eTPLinearityYLowBandHigh);
    m_YAxis.LinearityUpLow = def(eTPLinearityYHighBandLow);
    m_YAxis.LinearityUpHigh = def(eTPLinearityYHighBandHigh);

    // Edges, borders, corners and edge motion. Edge motion starts as for 5 even where the
    // parameter's default is 1.
    m_ulLeftBorderWidth = def(eTPLeftBorderWidth);
    m_ulRightBorderWidth = def(eTPRightBorderWidth);
    m_ulTopBorderHeight = def(eTPTopBorderHeight);
    m_ulBottomBorderHeight = def(eTPBottomBorderHeight);
    m_ulTopBorderHeightVert = def(eTPTopBorderHeightVert);
    m_ulBottomBorderHeightVert = def(eTPBottomBorderHeightVert);
    m_ulRimdriftDisableFlags = def(eTPRimdriftDisableFlags);
    SetRimdriftFlags(kDefaultRimdrift);
    m_ulRimdriftSpeed = def(eTPRimdriftSpeed);
    m_ulTopLeftCornerWidth = def(eTPTopLeftCornerWidth);
    m_ulTopLeftCornerHeight = def(eTPTopLeftCornerHeight);
    m_ulTopLeftCornerAction = def(eTPTopLeftCornerAction);
    m_ulTopRightCornerWidth = def(eTPTopRightCornerWidth);
    m_ulTopRightCornerHeight = def(eTPTopRightCornerHeight);
    m_ulTopRightCornerAction = def(eTPTopRightCornerAction);
    m_ulBottomLeftCornerWidth = def(eTPBottomLeftCornerWidth);
    m_ulBottomLeftCornerHeight = def(eTPBottomLeftCornerHeight);
    m_ulBottomLeftCornerAction = def(eTPBottomLeftCornerAction);
    m_ulBottomRightCornerWidth = def(eTPBottomRightCornerWidth);
    m_ulBottomRightCornerHeight = def(eTPBottomRightCornerHeight);
    m_ulBottomRightCornerAction = def(eTPBottomRightCornerAction);
    m_ulTopLeftCornerFlag = def(eTPTopLeftCornerFlag);
    m_ulTopRightCornerFlag = def(eTPTopRightCornerFlag);
    m_ulBottomLeftCornerFlag = def(eTPBottomLeftCornerFlag);
    m_ulBottomRightCornerFlag = def(eTPBottomRightCornerFlag);
    m_ulXScrollStartThreshold = def(eTPXScrollStartThreshold);
    m_ulYScrollStartThreshold = def(eTPYScrollStartThreshold);

    // Button areas; the middle and slave areas at their fixed places, with their flags' defaults.
    m_ulKnapdeckButtonMode = def(eTPKnapdeckButtonMode);
    m_ulLeftButtonZoneL = def(eTPLeftButtonZoneL);
    m_ulLeftButtonZoneR = def(eTPLeftButtonZoneR);
    m_ulLeftButtonZoneT = def(eTPLeftButtonZoneT);
    m_ulLeftButtonZoneB = def(eTPLeftButtonZoneB);
    m_ulLeftButtonZoneFlags = def(eTPLeftButtonZoneFlags);
    m_ulRightButtonZoneL = def(eTPRightButtonZoneL);
    m_ulRightButtonZoneR = def(eTPRightButtonZoneR);
    m_ulRightButtonZoneT = def(eTPRightButtonZoneT);
    m_ulRightButtonZoneB = def(eTPRightButtonZoneB);
    m_ulRightButtonZoneFlags = def(eTPRightButtonZoneFlags);
    m_ulMiddleButtonZoneL = 2645;
    m_ulMiddleButtonZoneR = 4266;
    m_ulMiddleButtonZoneT = 1984;
    m_ulMiddleButtonZoneB = kOpen;
    m_ulMiddleButtonZoneFlags = def(eTPMiddleButtonZoneFlags);
    m_ulSlaveLeftButtonZoneL = kOpen;
    m_ulSlaveLeftButtonZoneR = 3456;
    m_ulSlaveLeftButtonZoneT = kOpen;
    m_ulSlaveLeftButtonZoneB = 3904;
    m_ulSlaveLeftButtonZoneFlags = def(eTPSlaveLeftButtonZoneFlags);
    m_ulSlaveRightButtonZoneL = 3456;
    m_ulSlaveRightButtonZoneR = kOpen;
    m_ulSlaveRightButtonZoneT = kOpen;
    m_ulSlaveRightButtonZoneB = 3904;
    m_ulSlaveRightButtonZoneFlags = def(eTPSlaveRightButtonZoneFlags);
    m_ulSlaveMiddleButtonZoneL = 2645;
    m_ulSlaveMiddleButtonZoneR = 4266;
    m_ulSlaveMiddleButtonZoneT = kOpen;
    m_ulSlaveMiddleButtonZoneB = 3904;
    m_ulSlaveMiddleButtonZoneFlags = def(eTPSlaveMiddleButtonZoneFlags);
    m_ul1FingerPressButtonAction = def(eTP1FingerPressButtonAction);
    m_ul2FingerPressButtonAction = def(eTP2FingerPressButtonAction);
    m_ul3FingerPressButtonAction = def(eTP3FingerPressButtonAction);
    m_ulLeftRightSideZoneWidth = def(eTPLeftRightSideZoneWidth);

    // Clickable-pad click processing.
    m_ulKnapdeckDebounceTime = def(eTPKnapdeckDebounceTime);
    m_ulKnapdeckButtonUnrollMoveLimit = def(eTPKnapdeckButtonUnrollMoveLimit);
    m_ulKnapdeckButtonUnrollPacketLimit = def(eTPKnapdeckButtonUnrollPacketLimit);
    m_ulKnapdeckButtonNoMotionPacketCount = def(eTPKnapdeckButtonNoMotionPacketCount);
    m_ulKnapdeckButtonNoMotionPacketThreshold = def(eTPKnapdeckButtonNoMotionPacketThreshold);
    const uint32_t suppressLimit = def(eTPKnapdeckButtonPacketSuppressLimit);
    m_ulKnapdeckButtonPacketSuppressLimit = suppressLimit ? suppressLimit : 1;
    m_ulFingerDownPacketSuppressLimit = def(eTPFingerDownPacketSuppressLimit);
    m_bEnable2BtnKnapdeckFingerInBtnZoneCheck = AsFlag(def(eTPEnable2BtnKnapdeckFingerInBtnZoneCheck));
    m_bKnapdeckLeftClickWithNoFinger = AsFlag(def(eTPKnapdeckLeftClickWithNoFinger));
    m_ulForce2FClickTo1FClickOrNoClick = def(eTPForce2FClickTo1FClickOrNoClick);
    m_ulMaxValidDistanceOfTwoFingersFor2FClicking = def(eTPMaxValidDistanceOfTwoFingersFor2FClicking);
    m_ulMaxMotionAllowedForStationaryFinger = def(eTPMaxMotionAllowedForStationaryFinger);
    m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ = def(eTPSuppressMotionWhenFingerInButtonZoneWithHighZ);
    m_ulMaxMotionAllowedForHighZButtonZoneFinger = def(eTPMaxMotionAllowedForHighZButtonZoneFinger);
    m_ulHighZThresholdAllowedForHighZButtonZoneFinger = def(eTPHighZThresholdAllowedForHighZButtonZoneFinger);
    m_ulInitialMotionDistanceThreshold = def(eTPInitialMotionDistanceThreshold);
    m_ulInitialMotionDistanceInButtonZoneThreshold = def(eTPInitialMotionDistanceInButtonZoneThreshold);
    m_ulSuppressCursorInButtonZone = def(eTPSuppressCursorInButtonZone);
    m_ulMinMotionInButtonZone = def(eTPMinMotionInButtonZone);

    // Tapping, dragging and gestures.
    SetGesturesFlags(kDefaultGestures);
    SetSecGesturesFlags(0);
    m_ulTappingSpeed = def(eTPTappingSpeed);
    m_ulTapAbsDelta = def(eTPTapAbsDelta);
    m_ulTappingMotionMickeysLimit = def(eTPTappingMotionMickeysLimit);
    m_ucTouchThreshold = kDefaultTouchThreshold;
    m_ul2FingerTapAction = def(eTP2FingerTapAction);
    m_ul3FingerTapAction = def(eTP3FingerTapAction);
    m_ulMultiFingerTapFlags = def(eTPMultiFingerTapFlags);
    m_ulMultifingerTapsDebounceTime = def(eTPMultifingerTapsDebounceTime);
    m_bAllow2FTapWithRestingFinger = AsFlag(def(eTPAllow2FTapWithRestingFinger));
    m_ulDragLockAutoReleaseTime = def(eTPDragLockAutoReleaseTime);
    m_ulForceReleaseDragLockAutoReleaseTime = def(eTPForceReleaseDragLockAutoReleaseTime);
    m_ulEnableImmediateDragLockRelease = 0;
    m_ulTouchHoldToDragTimeOut = def(eTPTouchHoldToDragTimeOut);
    m_ulMaxFastDragXRadiusMicrons = def(eTPMaxFastDragXRadiusMicrons);
    m_ulMaxFastDragYRadiusMicrons = def(eTPMaxFastDragYRadiusMicrons);
    m_bAllowDoubleTapDisable = AsFlag(def(eTPAllowDoubleTapDisable));
    m_ulTouchZoneTimeOut = def(eTPTouchZoneTimeOut);

    // Pointer motion and momentum.
    m_ulPointerMotionSpeed = RoundPointerMotionSpeed(def(eTPPointerMotionSpeed));
    SetCursorMotionFlags(0);
    m_ulCursorSpeed = def(eTPCursorSpeed);
    m_ulModKeyCursorSpeed = kDefaultModKeyCursorSpeed;
    m_ulModKeyCursorConstrainXY = kDefaultModKeyCursorConstrainXY;
    m_ulTW3Transform = def(eTPTW3Transform);
    m_TW3CoefficientA = MakeInt64(kDefaultTW3Coefficients[0]);
    m_TW3CoefficientB = MakeInt64(kDefaultTW3Coefficients[1]);
    m_TW3CoefficientC = MakeInt64(kDefaultTW3Coefficients[2]);
    m_TW3CoefficientD = MakeInt64(kDefaultTW3Coefficients[3]);
    m_ulMomentumMotion = def(eTPMomentumMotion);
    m_ulMomentumMotionFriction = def(eTPMomentumMotionFriction);
    for (CAxisInformation* axis : {&m_XAxis, &m_YAxis})
    {
        axis->MomentumHistoryLength = static_cast<uint8_t>(def(eTPMomentumMotionBufferSize));
        axis->MomentumMotionThreshold = def(eTPMomentumMotionThreshold);
        axis->MomentumBounceSpeed = def(eTPMomentumBounceSpeed);
    }
    m_bGainOverride = 0;
    m_ulXGainScale = kUnitGainScale;
    m_ulYGainScale = kUnitGainScale;

    // Noise, jitter, jumps and recalibration; jitter suppression starts off.
    m_ulJitterSuppressPixels = 0;
    m_ulJitterEdgeBound = 0;
    m_ulZNoiseThreshold = kDefaultZNoiseThreshold;
    m_ulMaxInterpacketDistance = def(eTPMaxInterpacketDistance);
    m_ulMaxSnappedAxisDistance = def(eTPMaxSnappedAxisDistance);
    m_ulMaxNonJumpDistance = def(eTPMaxNonJumpDistance);
    m_ulSuppressPossibleJumps = def(eTPSuppressPossibleJumps);
    m_ulPossibleJumpDistance = def(eTPPossibleJumpDistance);
    m_ulPossibleJumpSpeed = def(eTPPossibleJumpSpeed);
    m_ulFingerCountChangeSuppressPackets = def(eTPFingerCountChangeSuppressPackets);
    m_ulContinuouslyFilterOutProxZPacket = def(eTPContinuouslyFilterOutProxZPacket);
    m_ulAllowZGapBetweenNearTwoPackets = def(eTPAllowZGapBetweenNearTwoPackets);
    m_ulFWFilterEnable = def(eTPFWFilterEnable);
    m_ulSuppressMoisture = def(eTPSuppressMoisture);
    m_ulForceHasBounceBack = def(eTPForceHasBounceBack);
    m_ulAutoRecalibration = def(eTPAutoRecalibration);
    m_ulAutoRecalibrationRotBug = def(eTPAutoRecalibrationRotBug);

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
    CPointingDevice* device = m_pDevice;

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

void CTPFilter::LoadItem(ETPParameter index, _EDefaultState state)
{
    const uint32_t item = s_ParameterDefinitions[index].item;
    // A value the device refuses leaves the device as it was; the load goes on.
    SetAttributes(item, GetParameter(item, state));
}

uint32_t CTPFilter::LoadUserSetting(ETPParameter index, const char* key, _EDefaultState state)
{
    SParameterValue value;
    if (state == eCurrentState)
        return m_TPParameters[index].GetUserParameter(key, value, eDriverKeySoftware);
    if (state == eDefaultState)
        return m_TPParameters[index].GetDriverParameter(key, value, eDriverKeySoftware);
    return 0;
}

uint32_t CTPFilter::LoadDriverSetting(ETPParameter index, const char* key, _EDriverKey driverKey)
{
    SParameterValue value;
    return m_TPParameters[index].GetDriverParameter(key, value, driverKey);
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

    auto item = [&](std::initializer_list<P> indices) {
        for (P index : indices)
            LoadItem(index, state);
    };
    auto itemRange = [&](P first, P last) {
        for (int index = first; index <= last; ++index)
            LoadItem(static_cast<P>(index), state);
    };
    auto user = [&](P index) { return LoadUserSetting(index, key, state); };
    auto userNoKey = [&](P index) { return LoadUserSetting(index, nullptr, state); };
    auto drv = [&](P index) { return LoadDriverSetting(index, key, eDriverKeySoftware); };
    auto drvNoKey = [&](P index) { return LoadDriverSetting(index, nullptr, eDriverKeySoftware); };
    auto svc = [&](P index) { return LoadDriverSetting(index, nullptr, eDriverKeyParameters); };
    auto coefficient = [&](P index) { return MakeInt64(static_cast<int32_t>(drv(index))); };

    // Device state, gestures and motion; the report rate switches the device's rate.
    item({eTPReportRate, eTPGestures, eTPSecGestures, eTPRimdrift, eTPRimdriftSpeed, eTPPointerMotionSpeed,
          eTPMomentumMotion, eTPMomentumMotionFriction, eTPCursorMotion, eTPCursorSpeed, eTPTappingSpeed,
          eTPModKeyCursorSpeed, eTPModKeyCursorConstrainXY, eTPTouchZoneTimeOut, eTPTouchHoldToDragTimeOut,
          eTPTouchThreshold, eTPBtnSensitivity});
    m_ucFingerUpThreshold = static_cast<uint8_t>(drv(eTPFingerUpThreshold));
    m_ucFingerUpTapHoldoff = static_cast<uint8_t>(drv(eTPFingerUpTapHoldoff));
    item({eTPIlluminationState, eTPIlluminationLoginTime, eTPIlluminationTimeOnTouch});

    m_ulInvertX = drv(eTPInvertX);
    m_ulInvertY = drv(eTPInvertY);
    m_ulSuppressMoisture = drv(eTPSuppressMoisture);
    m_ulForceHasBounceBack = drv(eTPForceHasBounceBack);
    m_ulAutoRecalibration = drv(eTPAutoRecalibration);
    m_ulAutoRecalibrationRotBug = drv(eTPAutoRecalibrationRotBug);
    m_TW3CoefficientA = coefficient(eTPTW3CoefficientA);
    m_TW3CoefficientB = coefficient(eTPTW3CoefficientB);
    m_TW3CoefficientC = coefficient(eTPTW3CoefficientC);
    m_TW3CoefficientD = coefficient(eTPTW3CoefficientD);
    m_ulTW3Transform = drv(eTPTW3Transform);

    m_ulJitterSuppressPixels = drvNoKey(eTPJitterSuppressPixels);
    m_ulJitterEdgeBound = drvNoKey(eTPJitterEdgeBound);
    m_ulZNoiseThreshold = drvNoKey(eTPZNoiseThreshold);
    m_ulTapAbsDelta = drvNoKey(eTPTapAbsDelta);
    m_ulTappingMotionMickeysLimit = drv(eTPTappingMotionMickeysLimit);
    m_ulXScrollStartThreshold = drvNoKey(eTPXScrollStartThreshold);
    m_ulYScrollStartThreshold = drvNoKey(eTPYScrollStartThreshold);
    m_ulAutoAdjustingBezel = drv(eTPAutoAdjustingBezel);

    // The rims as the pad reports them, turned by the rotation the base filter has just read.
    const uint32_t rimLeft = drv(eTPRimLeftOffsetFWCoord);
    const uint32_t rimRight = drv(eTPRimRightOffsetFWCoord);
    const uint32_t rimBottom = drv(eTPRimBottomOffsetFWCoord);
    const uint32_t rimTop = drv(eTPRimTopOffsetFWCoord);
    SetRotatedRimOffsets(rimLeft, rimRight, rimBottom, rimTop);

    // Borders, corners and the left and right button areas, read once: areas stored overlapping
    // stay as the user stored them.
    itemRange(eTPLeftBorderWidth, eTPBottomBorderHeight);
    item({eTPRimdriftDisableFlags, eTPTopBorderHeightVert, eTPBottomBorderHeightVert});
    itemRange(eTPTopLeftCornerWidth, eTPBottomRightCornerFlag);
    itemRange(eTPLeftButtonZoneL, eTPRightButtonZoneFlags);
    item({eTPKnapdeckButtonMode});
    itemRange(eTP1FingerPressButtonAction, eTPLeftRightSideZoneWidth);
    item({eTP2FingerTapAction, eTP3FingerTapAction, eTPMultiFingerTapFlags});
    itemRange(eTPMiddleButtonZoneL, eTPSlaveMiddleButtonZoneFlags);

    m_ulDragLockAutoReleaseTime = user(eTPDragLockAutoReleaseTime);
    m_ulForceReleaseDragLockAutoReleaseTime = user(eTPForceReleaseDragLockAutoReleaseTime);
    m_ulEnableImmediateDragLockRelease = user(eTPEnableImmediateDragLockRelease);
    const uint32_t bufferSize = user(eTPMomentumMotionBufferSize);
    const uint32_t momentumThreshold = user(eTPMomentumMotionThreshold);
    const uint32_t bounceSpeed = drv(eTPMomentumBounceSpeed);
    for (CAxisInformation* axis : {&m_XAxis, &m_YAxis})
    {
        axis->MomentumHistoryLength = static_cast<uint8_t>(bufferSize);
        axis->MomentumMotionThreshold = momentumThreshold;
        axis->MomentumBounceSpeed = bounceSpeed;
    }
    m_ulFingerCountChangeSuppressPackets = user(eTPFingerCountChangeSuppressPackets);

    m_ulMaxInterpacketDistance = svc(eTPMaxInterpacketDistance);
    m_ulMaxSnappedAxisDistance = svc(eTPMaxSnappedAxisDistance);
    m_ulMaxNonJumpDistance = svc(eTPMaxNonJumpDistance);
    m_ulSuppressPossibleJumps = svc(eTPSuppressPossibleJumps);
    m_ulPossibleJumpDistance = svc(eTPPossibleJumpDistance);
    m_ulPossibleJumpSpeed = svc(eTPPossibleJumpSpeed);
    m_ulMaxValidDistanceOfTwoFingersFor2FClicking = svc(eTPMaxValidDistanceOfTwoFingersFor2FClicking);
    m_ulMaxMotionAllowedForStationaryFinger = svc(eTPMaxMotionAllowedForStationaryFinger);
    m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ = svc(eTPSuppressMotionWhenFingerInButtonZoneWithHighZ);
    m_ulMaxMotionAllowedForHighZButtonZoneFinger = svc(eTPMaxMotionAllowedForHighZButtonZoneFinger);
    m_ulHighZThresholdAllowedForHighZButtonZoneFinger = svc(eTPHighZThresholdAllowedForHighZButtonZoneFinger);
    m_ulInitialMotionDistanceThreshold = svc(eTPInitialMotionDistanceThreshold);
    m_ulInitialMotionDistanceInButtonZoneThreshold = svc(eTPInitialMotionDistanceInButtonZoneThreshold);
    m_ulKnapdeckDebounceTime = svc(eTPKnapdeckDebounceTime);
    m_ulMultifingerTapsDebounceTime = svc(eTPMultifingerTapsDebounceTime);

    m_ulKnapdeckButtonUnrollMoveLimit = user(eTPKnapdeckButtonUnrollMoveLimit);
    m_ulKnapdeckButtonUnrollPacketLimit = user(eTPKnapdeckButtonUnrollPacketLimit);
    m_ulKnapdeckButtonNoMotionPacketCount = user(eTPKnapdeckButtonNoMotionPacketCount);
    m_ulKnapdeckButtonNoMotionPacketThreshold = user(eTPKnapdeckButtonNoMotionPacketThreshold);
    const uint32_t suppressLimit = user(eTPKnapdeckButtonPacketSuppressLimit);
    m_ulKnapdeckButtonPacketSuppressLimit = suppressLimit ? suppressLimit : 1;

    // The side-zone threshold's setting has no name: it reads as its default 0.
    m_ulSideZonePressureThreshold = drv(eTPSideZonePressureThreshold);
    m_bEnable2BtnKnapdeckFingerInBtnZoneCheck = AsFlag(svc(eTPEnable2BtnKnapdeckFingerInBtnZoneCheck));
    m_bKnapdeckLeftClickWithNoFinger = AsFlag(svc(eTPKnapdeckLeftClickWithNoFinger));
    m_bAllow2FTapWithRestingFinger = AsFlag(user(eTPAllow2FTapWithRestingFinger));
    m_ulFingerDownPacketSuppressLimit = user(eTPFingerDownPacketSuppressLimit);

    m_ulForce2FClickTo1FClickOrNoClick = svc(eTPForce2FClickTo1FClickOrNoClick);
    m_ulFWFilterEnable = svc(eTPFWFilterEnable);
    m_ulContinuouslyFilterOutProxZPacket = svc(eTPContinuouslyFilterOutProxZPacket);
    m_ulAllowZGapBetweenNearTwoPackets = svc(eTPAllowZGapBetweenNearTwoPackets);
    m_ulPhysButtonForCornerClick = userNoKey(eTPPhysButtonForCornerClick);
    m_ulPhysButtonForRightClick = userNoKey(eTPPhysButtonForRightClick);
    m_ulSuppressCursorInButtonZone = svc(eTPSuppressCursorInButtonZone);
    m_ulMaxFastDragXRadiusMicrons = user(eTPMaxFastDragXRadiusMicrons);
    m_ulMaxFastDragYRadiusMicrons = user(eTPMaxFastDragYRadiusMicrons);

    SetDerivedMembers();

    // The stroke distances in device units, at the resolution the scaling just derived.
    item({eTPDeviceEnabledByStrokesFlag});
    m_ulDeviceEnableStrokeDirectionChangeThreshold =
        StrokeThresholdInDeviceUnits(user(eTPDeviceEnableStrokeDirectionChangeThreshold));
    m_ulDeviceEnableStrokeSpeedThreshold = StrokeThresholdInDeviceUnits(user(eTPDeviceEnableStrokeSpeedThreshold));
    m_ulDeviceEnableStrokeQualifiedTimeoutFactor = user(eTPDeviceEnableStrokeQualifiedTimeoutFactor);
    m_ulDeviceEnableStrokeQualifiedCountThreshold = user(eTPDeviceEnableStrokeQualifiedCountThreshold);

    m_ButtonZoneManager.APILoadState(key, state);
    m_RestingFingerZoneManager.APILoadState(key, state);
    PlaceButtonZones();

    // Only the Y axis's linearity is tuned per pad.
    m_YAxis.LinearityDownLow = drv(eTPLinearityYLowBandLow);
    m_YAxis.LinearityDownHigh = drv(eTPLinearityYLowBandHigh);
    m_YAxis.LinearityUpLow = drv(eTPLinearityYHighBandLow);
    m_YAxis.LinearityUpHigh = drv(eTPLinearityYHighBandHigh);

    m_bAllowDragWith2ndFinger = AsFlag(svc(eTPAllowDragWith2ndFinger));
    m_bAllowDoubleTapDisable = AsFlag(svc(eTPAllowDoubleTapDisable));
    m_ulProxOffsetTop = drv(eTPProxOffsetTop);
    m_ulProxOffsetBottom = drv(eTPProxOffsetBottom);
    m_ulProxOffsetLeft = drv(eTPProxOffsetLeft);
    m_ulProxOffsetRight = drv(eTPProxOffsetRight);
    m_ulDoubleTapOnOffDeviceWhenTapDisabled = drv(eTPDoubleTapOnOffDeviceWhenTapDisabled);
    m_ulEnableTapFor5BCPPegletModeState = drv(eTPEnableTapFor5BCPPegletModeState);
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
