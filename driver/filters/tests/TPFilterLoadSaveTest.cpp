// The touchpad filter's settings load and save over real hive files in the test's root: where each
// setting is read from and what it becomes in its member, the late steps of the load (stroke
// thresholds, zones, the report rate), the "Configurable" information, the driver defaults and
// other states, what a save writes and in which order, the round trip, and failures.
#include "TPFilterFixture.h"

#include <algorithm>

#include <functional>

namespace
{
using Probe = CTPFilterProbe;
using P = CTPFilter::ETPParameter;

const std::string kSoftware = "Software\\Qelvaro\\Ravlin";
const std::string kDeviceKey = kSoftware + "\\TouchPadPS2";
const std::string kDefaultsKey = kSoftware + "\\Defaults";
const std::string kParametersKey = "System\\CurrentControlSet\\Services\\Ravlin\\Parameters";

// Extended capability bits that let the device take a button sensitivity and illumination.
const uint32_t kExtCaps4ButtonSensitivity = 0x10000;
const uint32_t kExtCaps1Illumination = 0x400000;

// Where the load reads a setting: through its item or as a user setting (the user's value under
// the device key when the setting is configurable, else the driver value there), as a user
// setting without the device key, as a driver value with or without the device key, or as a
// value of the driver service's parameters.
enum EKind
{
    kItem,
    kUser,
    kUserNoKey,
    kDrv,
    kDrvNoKey,
    kSvc,
};

// A setting stored where its kind reads it, and what it loads as; the decoy goes where a wrong
// kind of read would find it first. Without a reader the item's current value is compared.
struct SLoadRow
{
    P parameter;
    EKind kind;
    uint32_t stored;
    uint32_t loaded;
    std::function<uint32_t(Probe&)> read;
    uint32_t decoy = 0;
};

template <typename T>
std::function<uint32_t(Probe&)> Member(T CTPFilter::*member)
{
    return [member](Probe& filter) { return static_cast<uint32_t>(filter.*member); };
}

// The settings a save writes, in order, before those of the base filter.
const std::vector<std::string> kSavedNames = {
    "ReportRate", "Gestures", "SecGestures", "Rimdrift", "RimdriftSpeed", "PointerMotionSpeed", "MomentumMotion",
    "MomentumMotionFriction", "IlluminationState", "IlluminationLoginTime", "IlluminationTimeOnTouch", "CursorSpeed",
    "TappingSpeed", "ModKeyCursorSpeed", "ModKeyCursorConstrainXY", "TouchZoneTimeOut", "TouchHoldToDragTimeOut",
    "TouchThreshold", "BtnSensitivity", "LeftBorderWidth", "RightBorderWidth", "TopBorderHeight", "BottomBorderHeight",
    "RimdriftDisableFlags", "TopBorderHeightVert", "BottomBorderHeightVert", "TopLeftCornerWidth",
    "TopLeftCornerHeight", "TopLeftCornerAction", "TopRightCornerWidth", "TopRightCornerHeight", "TopRightCornerAction",
    "BottomLeftCornerWidth", "BottomLeftCornerHeight", "BottomLeftCornerAction", "BottomRightCornerWidth",
    "BottomRightCornerHeight", "BottomRightCornerAction", "TopLeftCornerFlag", "TopRightCornerFlag",
    "BottomLeftCornerFlag", "BottomRightCornerFlag", "LeftButtonZoneL", "LeftButtonZoneR", "LeftButtonZoneT",
    "LeftButtonZoneB", "LeftButtonZoneFlags", "RightButtonZoneL", "RightButtonZoneR", "RightButtonZoneT",
    "RightButtonZoneB", "RightButtonZoneFlags", "KnapdeckButtonMode", "1FingerPressButtonAction",
    "2FingerPressButtonAction", "3FingerPressButtonAction", "LeftRightSideZoneWidth", "2FingerTapAction",
    "3FingerTapAction", "MultiFingerTapFlags", "SlaveLeftButtonZoneL", "SlaveLeftButtonZoneR", "SlaveLeftButtonZoneT",
    "SlaveLeftButtonZoneB", "SlaveLeftButtonZoneFlags", "SlaveRightButtonZoneL", "SlaveRightButtonZoneR",
    "SlaveRightButtonZoneT", "SlaveRightButtonZoneB", "SlaveRightButtonZoneFlags", "MiddleButtonZoneL",
    "MiddleButtonZoneR", "MiddleButtonZoneT", "MiddleButtonZoneB", "MiddleButtonZoneFlags", "SlaveMiddleButtonZoneL",
    "SlaveMiddleButtonZoneR", "SlaveMiddleButtonZoneT", "SlaveMiddleButtonZoneB", "SlaveMiddleButtonZoneFlags",
    "DeviceEnabledByStrokesFlag",
};

// What the base filter writes after them.
const std::vector<std::string> kBaseSavedNames = {
    "LeftButtonAction", "MiddleButtonAction", "RightButtonAction", "RightHanded", "UpButtonAction",
    "DownButtonAction", "Button4Action", "Button5Action", "ExButton1Action", "ExButton2Action",
    "ExButton3Action", "ExButton4Action", "ExButton5Action", "ExButton6Action", "ExButton7Action",
    "ExButton8Action", "MotionRotationAngle", "EnableButtonAction", "HasBothButtonFeature", "EnableKey",
    "DisableKey", "PseudoSuspendEnableKey", "PseudoSuspendDisableKey", "HotkeyEnableMask", "PalmRT", "PalmRTZ", "PalmRejectAlways", "PalmDetectConfig",
};

// The first writes of a save; the palm detector's zone filters write theirs after them.
std::vector<std::string> FirstWrites(const std::vector<std::string>& writes);

std::vector<std::string> AllSavedNames()
{
    std::vector<std::string> names = kSavedNames;
    names.insert(names.end(), kBaseSavedNames.begin(), kBaseSavedNames.end());
    return names;
}

std::vector<std::string> FirstWrites(const std::vector<std::string>& writes)
{
    const size_t count = std::min(writes.size(), AllSavedNames().size());
    return std::vector<std::string>(writes.begin(), writes.begin() + count);
}

uint32_t ItemOf(P parameter) { return CTPFilter::s_ParameterDefinitions[parameter].item; }

uint32_t Current(CTPFilter& filter, uint32_t item)
{
    uint32_t value = 0xBAD;
    EXPECT_EQ(API_SUCCESS, filter.GetAttributes(item, &value)) << std::hex << item;
    return value;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
}  // namespace

class TPFilterLoadSaveTest : public TPFilterTest
{
protected:
    // A touchpad that takes a button sensitivity and illumination.
    static SDeviceSetup CapableTouchPad() { return TouchPad(kExtCaps1Illumination, kExtCaps4ButtonSensitivity); }

    // Stores the row's value where its kind reads it, and the decoy where a wrong read looks first.
    void Store(const SLoadRow& row)
    {
        const CTPFilter::SParameterDefinition& definition = CTPFilter::s_ParameterDefinitions[row.parameter];
        const char* name = definition.name;
        const bool configurable = (definition.accessClass & CParameter::eFlagUserConfigurable) != 0;
        switch (row.kind)
        {
        case kItem:
        case kUser:
            if (configurable)
            {
                AddUserDWORD(kDeviceKey, name, row.stored);
                AddMachineDWORD(kDeviceKey, name, row.decoy);
            }
            else
            {
                AddMachineDWORD(kDeviceKey, name, row.stored);
                AddUserDWORD(kDeviceKey, name, row.decoy);
            }
            break;
        case kUserNoKey:
        case kDrvNoKey:
            AddMachineDWORD(kDefaultsKey, name, row.stored);
            AddMachineDWORD(kDeviceKey, name, row.decoy);
            break;
        case kDrv:
            AddMachineDWORD(kDeviceKey, name, row.stored);
            AddUserDWORD(kDeviceKey, name, row.decoy);
            break;
        case kSvc:
            AddMachineDWORD(kParametersKey, name, row.stored);
            AddMachineDWORD(kDeviceKey, name, row.decoy);
            AddMachineDWORD(kDefaultsKey, name, row.decoy);
            break;
        }
    }

    uint32_t Loaded(Probe& filter, const SLoadRow& row)
    {
        return row.read ? row.read(filter) : Current(filter, ItemOf(row.parameter));
    }

    // The user's value as the hive holds it after a save; 0xBAD when there is none.
    uint32_t SavedValue(const std::string& name)
    {
        SParameterValue value;
        value.number = 0xBAD;
        m_pDriver->RegQuery(eRootUser, Wide(kDeviceKey), Wide(name).c_str(), value);
        return value.number;
    }
};

TEST_F(TPFilterLoadSaveTest, EachSettingLandsInItsMemberByItsLoadKind)
{
    using F = CTPFilter;
    const SLoadRow rows[] = {
        // Device state, gestures and motion, through the items.
        {F::eTPReportRate, kItem, 0, 0, nullptr, 1},
        {F::eTPGestures, kItem, 0x30E, 0x30E, nullptr},
        {F::eTPSecGestures, kItem, 1, 1, nullptr},
        {F::eTPRimdrift, kItem, 0x1A, 0x1B, nullptr},
        {F::eTPRimdriftSpeed, kItem, 201, 201, nullptr},
        {F::eTPPointerMotionSpeed, kItem, 300, 304, nullptr},
        {F::eTPMomentumMotion, kItem, 3, 3, nullptr},
        {F::eTPMomentumMotionFriction, kItem, 17, 17, nullptr},
        {F::eTPCursorMotion, kItem, 6, 6, nullptr},
        {F::eTPCursorSpeed, kItem, 321, 321, nullptr},
        {F::eTPTappingSpeed, kItem, 222, 222, nullptr},
        {F::eTPModKeyCursorSpeed, kItem, 0x11, 0x11, nullptr},
        {F::eTPModKeyCursorConstrainXY, kItem, 0x12, 0x12, nullptr},
        {F::eTPTouchZoneTimeOut, kItem, 777, 777, nullptr},
        {F::eTPTouchHoldToDragTimeOut, kItem, 888, 888, nullptr},
        {F::eTPTouchThreshold, kItem, 300, 44, nullptr},
        {F::eTPBtnSensitivity, kItem, 0x66, 0x66, nullptr},
        {F::eTPFingerUpThreshold, kDrv, 0x1F0, 0xF0, Member(&Probe::m_ucFingerUpThreshold)},
        {F::eTPFingerUpTapHoldoff, kDrv, 0x123, 0x23, Member(&Probe::m_ucFingerUpTapHoldoff)},
        {F::eTPIlluminationState, kItem, 5, 5, nullptr},
        {F::eTPIlluminationLoginTime, kItem, 45, 45, nullptr},
        {F::eTPIlluminationTimeOnTouch, kItem, 7, 7, nullptr},
        // Pad and motion driver values.
        {F::eTPInvertX, kDrv, 1, 1, Member(&Probe::m_ulInvertX)},
        {F::eTPInvertY, kDrv, 2, 2, Member(&Probe::m_ulInvertY)},
        {F::eTPSuppressMoisture, kDrv, 3, 3, Member(&Probe::m_ulSuppressMoisture)},
        {F::eTPForceHasBounceBack, kDrv, 4, 4, Member(&Probe::m_ulForceHasBounceBack)},
        {F::eTPAutoRecalibration, kDrv, 6, 6, Member(&Probe::m_ulAutoRecalibration)},
        {F::eTPAutoRecalibrationRotBug, kDrv, 8, 8, Member(&Probe::m_ulAutoRecalibrationRotBug)},
        {F::eTPTW3Transform, kDrv, 9, 9, Member(&Probe::m_ulTW3Transform)},
        {F::eTPJitterSuppressPixels, kDrvNoKey, 11, 11, Member(&Probe::m_ulJitterSuppressPixels)},
        {F::eTPJitterEdgeBound, kDrvNoKey, 222, 222, Member(&Probe::m_ulJitterEdgeBound)},
        {F::eTPZNoiseThreshold, kDrvNoKey, 44, 44, Member(&Probe::m_ulZNoiseThreshold)},
        {F::eTPTapAbsDelta, kDrvNoKey, 3000, 3000, Member(&Probe::m_ulTapAbsDelta)},
        {F::eTPTappingMotionMickeysLimit, kDrv, 15, 15, Member(&Probe::m_ulTappingMotionMickeysLimit)},
        {F::eTPXScrollStartThreshold, kDrvNoKey, 501, 501, Member(&Probe::m_ulXScrollStartThreshold)},
        {F::eTPYScrollStartThreshold, kDrvNoKey, 502, 502, Member(&Probe::m_ulYScrollStartThreshold)},
        {F::eTPAutoAdjustingBezel, kDrv, 1, 1, Member(&Probe::m_ulAutoAdjustingBezel)},
        {F::eTPRimLeftOffsetFWCoord, kDrv, 310, 310, Member(&Probe::m_ulRimLeftOffset)},
        {F::eTPRimRightOffsetFWCoord, kDrv, 320, 320, Member(&Probe::m_ulRimRightOffset)},
        {F::eTPRimBottomOffsetFWCoord, kDrv, 330, 330, Member(&Probe::m_ulRimBottomOffset)},
        {F::eTPRimTopOffsetFWCoord, kDrv, 340, 340, Member(&Probe::m_ulRimTopOffset)},
        // Borders, corners, button areas and tap actions.
        {F::eTPLeftBorderWidth, kItem, 251, 251, nullptr},
        {F::eTPRightBorderWidth, kItem, 252, 252, nullptr},
        {F::eTPTopBorderHeight, kItem, 253, 253, nullptr},
        {F::eTPBottomBorderHeight, kItem, 254, 254, nullptr},
        {F::eTPRimdriftDisableFlags, kItem, 3, 3, nullptr},
        {F::eTPTopBorderHeightVert, kItem, 801, 801, nullptr},
        {F::eTPBottomBorderHeightVert, kItem, 802, 802, nullptr},
        {F::eTPTopLeftCornerWidth, kItem, 501, 501, nullptr},
        {F::eTPTopLeftCornerHeight, kItem, 502, 502, nullptr},
        {F::eTPTopLeftCornerAction, kItem, 503, 503, nullptr},
        {F::eTPTopRightCornerWidth, kItem, 504, 504, nullptr},
        {F::eTPTopRightCornerHeight, kItem, 505, 505, nullptr},
        {F::eTPTopRightCornerAction, kItem, 506, 506, nullptr},
        {F::eTPBottomLeftCornerWidth, kItem, 507, 507, nullptr},
        {F::eTPBottomLeftCornerHeight, kItem, 508, 508, nullptr},
        {F::eTPBottomLeftCornerAction, kItem, 509, 509, nullptr},
        {F::eTPBottomRightCornerWidth, kItem, 510, 510, nullptr},
        {F::eTPBottomRightCornerHeight, kItem, 511, 511, nullptr},
        {F::eTPBottomRightCornerAction, kItem, 512, 512, nullptr},
        {F::eTPTopLeftCornerFlag, kItem, 2, 2, nullptr},
        {F::eTPTopRightCornerFlag, kItem, 3, 3, nullptr},
        {F::eTPBottomLeftCornerFlag, kItem, 4, 4, nullptr},
        {F::eTPBottomRightCornerFlag, kItem, 5, 5, nullptr},
        {F::eTPLeftButtonZoneL, kItem, 100, 100, nullptr},
        {F::eTPLeftButtonZoneR, kItem, 3000, 3000, nullptr},
        {F::eTPLeftButtonZoneT, kItem, 2100, 2100, nullptr},
        {F::eTPLeftButtonZoneB, kItem, 900, 900, nullptr},
        {F::eTPLeftButtonZoneFlags, kItem, 3, 3, nullptr},
        {F::eTPRightButtonZoneL, kItem, 3100, 3100, nullptr},
        {F::eTPRightButtonZoneR, kItem, 6000, 6000, nullptr},
        {F::eTPRightButtonZoneT, kItem, 2200, 2200, nullptr},
        {F::eTPRightButtonZoneB, kItem, 901, 901, nullptr},
        {F::eTPRightButtonZoneFlags, kItem, 5, 5, nullptr},
        {F::eTPKnapdeckButtonMode, kItem, 0x10005, 0x10005, nullptr},
        {F::eTP1FingerPressButtonAction, kItem, 11, 11, nullptr},
        {F::eTP2FingerPressButtonAction, kItem, 12, 12, nullptr},
        {F::eTP3FingerPressButtonAction, kItem, 13, 13, nullptr},
        {F::eTPLeftRightSideZoneWidth, kItem, 77, 77, nullptr},
        {F::eTP2FingerTapAction, kItem, 21, 21, nullptr},
        {F::eTP3FingerTapAction, kItem, 22, 22, nullptr},
        {F::eTPMultiFingerTapFlags, kItem, 7, 7, nullptr},
        {F::eTPMiddleButtonZoneL, kItem, 4001, 4001, nullptr},
        {F::eTPMiddleButtonZoneR, kItem, 4002, 4002, nullptr},
        {F::eTPMiddleButtonZoneT, kItem, 4003, 4003, nullptr},
        {F::eTPMiddleButtonZoneB, kItem, 4004, 4004, nullptr},
        {F::eTPMiddleButtonZoneFlags, kItem, 4005, 4005, nullptr},
        {F::eTPSlaveLeftButtonZoneL, kItem, 4006, 4006, nullptr},
        {F::eTPSlaveLeftButtonZoneR, kItem, 4007, 4007, nullptr},
        {F::eTPSlaveLeftButtonZoneT, kItem, 4008, 4008, nullptr},
        {F::eTPSlaveLeftButtonZoneB, kItem, 4009, 4009, nullptr},
        {F::eTPSlaveLeftButtonZoneFlags, kItem, 4010, 4010, nullptr},
        {F::eTPSlaveRightButtonZoneL, kItem, 4011, 4011, nullptr},
        {F::eTPSlaveRightButtonZoneR, kItem, 4012, 4012, nullptr},
        {F::eTPSlaveRightButtonZoneT, kItem, 4013, 4013, nullptr},
        {F::eTPSlaveRightButtonZoneB, kItem, 4014, 4014, nullptr},
        {F::eTPSlaveRightButtonZoneFlags, kItem, 4015, 4015, nullptr},
        {F::eTPSlaveMiddleButtonZoneL, kItem, 4016, 4016, nullptr},
        {F::eTPSlaveMiddleButtonZoneR, kItem, 4017, 4017, nullptr},
        {F::eTPSlaveMiddleButtonZoneT, kItem, 4018, 4018, nullptr},
        {F::eTPSlaveMiddleButtonZoneB, kItem, 4019, 4019, nullptr},
        {F::eTPSlaveMiddleButtonZoneFlags, kItem, 4020, 4020, nullptr},
        // Drags, momentum and suppression.
        {F::eTPDragLockAutoReleaseTime, kUser, 1500, 1500, Member(&Probe::m_ulDragLockAutoReleaseTime)},
        {F::eTPForceReleaseDragLockAutoReleaseTime, kUser, 1600, 1600,
         Member(&Probe::m_ulForceReleaseDragLockAutoReleaseTime)},
        {F::eTPEnableImmediateDragLockRelease, kUser, 1, 1, Member(&Probe::m_ulEnableImmediateDragLockRelease)},
        {F::eTPFingerCountChangeSuppressPackets, kUser, 4, 4, Member(&Probe::m_ulFingerCountChangeSuppressPackets)},
        {F::eTPMaxInterpacketDistance, kSvc, 1501, 1501, Member(&Probe::m_ulMaxInterpacketDistance)},
        {F::eTPMaxSnappedAxisDistance, kSvc, 201, 201, Member(&Probe::m_ulMaxSnappedAxisDistance)},
        {F::eTPMaxNonJumpDistance, kSvc, 1001, 1001, Member(&Probe::m_ulMaxNonJumpDistance)},
        {F::eTPSuppressPossibleJumps, kSvc, 0x40, 0x40, Member(&Probe::m_ulSuppressPossibleJumps)},
        {F::eTPPossibleJumpDistance, kSvc, 451, 451, Member(&Probe::m_ulPossibleJumpDistance)},
        {F::eTPPossibleJumpSpeed, kSvc, 12, 12, Member(&Probe::m_ulPossibleJumpSpeed)},
        {F::eTPMaxValidDistanceOfTwoFingersFor2FClicking, kSvc, 99, 99,
         Member(&Probe::m_ulMaxValidDistanceOfTwoFingersFor2FClicking)},
        {F::eTPMaxMotionAllowedForStationaryFinger, kSvc, 351, 351, Member(&Probe::m_ulMaxMotionAllowedForStationaryFinger)},
        {F::eTPSuppressMotionWhenFingerInButtonZoneWithHighZ, kSvc, 1, 1,
         Member(&Probe::m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ)},
        {F::eTPMaxMotionAllowedForHighZButtonZoneFinger, kSvc, 281, 281,
         Member(&Probe::m_ulMaxMotionAllowedForHighZButtonZoneFinger)},
        {F::eTPHighZThresholdAllowedForHighZButtonZoneFinger, kSvc, 21, 21,
         Member(&Probe::m_ulHighZThresholdAllowedForHighZButtonZoneFinger)},
        {F::eTPInitialMotionDistanceThreshold, kSvc, 31, 31, Member(&Probe::m_ulInitialMotionDistanceThreshold)},
        {F::eTPInitialMotionDistanceInButtonZoneThreshold, kSvc, 32, 32,
         Member(&Probe::m_ulInitialMotionDistanceInButtonZoneThreshold)},
        {F::eTPKnapdeckDebounceTime, kSvc, 66, 66, Member(&Probe::m_ulKnapdeckDebounceTime)},
        {F::eTPMultifingerTapsDebounceTime, kSvc, 67, 67, Member(&Probe::m_ulMultifingerTapsDebounceTime)},
        // Clickable-pad click processing.
        {F::eTPKnapdeckButtonUnrollMoveLimit, kUser, 23, 23, Member(&Probe::m_ulKnapdeckButtonUnrollMoveLimit)},
        {F::eTPKnapdeckButtonUnrollPacketLimit, kUser, 41, 41, Member(&Probe::m_ulKnapdeckButtonUnrollPacketLimit)},
        {F::eTPKnapdeckButtonNoMotionPacketCount, kUser, 6, 6, Member(&Probe::m_ulKnapdeckButtonNoMotionPacketCount)},
        {F::eTPKnapdeckButtonNoMotionPacketThreshold, kUser, 2, 2,
         Member(&Probe::m_ulKnapdeckButtonNoMotionPacketThreshold)},
        {F::eTPKnapdeckButtonPacketSuppressLimit, kUser, 0, 1, Member(&Probe::m_ulKnapdeckButtonPacketSuppressLimit), 9},
        {F::eTPEnable2BtnKnapdeckFingerInBtnZoneCheck, kSvc, 5, 1,
         Member(&Probe::m_bEnable2BtnKnapdeckFingerInBtnZoneCheck)},
        {F::eTPKnapdeckLeftClickWithNoFinger, kSvc, 2, 1, Member(&Probe::m_bKnapdeckLeftClickWithNoFinger)},
        {F::eTPAllow2FTapWithRestingFinger, kUser, 3, 1, Member(&Probe::m_bAllow2FTapWithRestingFinger)},
        {F::eTPFingerDownPacketSuppressLimit, kUser, 7, 7, Member(&Probe::m_ulFingerDownPacketSuppressLimit)},
        {F::eTPForce2FClickTo1FClickOrNoClick, kSvc, 2, 2, Member(&Probe::m_ulForce2FClickTo1FClickOrNoClick)},
        {F::eTPFWFilterEnable, kSvc, 1, 1, Member(&Probe::m_ulFWFilterEnable)},
        {F::eTPContinuouslyFilterOutProxZPacket, kSvc, 3, 3, Member(&Probe::m_ulContinuouslyFilterOutProxZPacket)},
        {F::eTPAllowZGapBetweenNearTwoPackets, kSvc, 25, 25, Member(&Probe::m_ulAllowZGapBetweenNearTwoPackets)},
        {F::eTPPhysButtonForCornerClick, kUserNoKey, 2, 2, Member(&Probe::m_ulPhysButtonForCornerClick)},
        {F::eTPPhysButtonForRightClick, kUserNoKey, 4, 4, Member(&Probe::m_ulPhysButtonForRightClick)},
        {F::eTPSuppressCursorInButtonZone, kSvc, 1, 1, Member(&Probe::m_ulSuppressCursorInButtonZone)},
        {F::eTPMaxFastDragXRadiusMicrons, kUser, 30000, 30000, Member(&Probe::m_ulMaxFastDragXRadiusMicrons)},
        {F::eTPMaxFastDragYRadiusMicrons, kUser, 31000, 31000, Member(&Probe::m_ulMaxFastDragYRadiusMicrons)},
        // Enabling by strokes; the distances are the late steps' business.
        {F::eTPDeviceEnabledByStrokesFlag, kItem, 1, 1, nullptr},
        {F::eTPDeviceEnableStrokeQualifiedTimeoutFactor, kUser, 1600, 1600,
         Member(&Probe::m_ulDeviceEnableStrokeQualifiedTimeoutFactor)},
        {F::eTPDeviceEnableStrokeQualifiedCountThreshold, kUser, 6, 6,
         Member(&Probe::m_ulDeviceEnableStrokeQualifiedCountThreshold)},
        // The pad's last driver values.
        {F::eTPAllowDragWith2ndFinger, kSvc, 7, 1, Member(&Probe::m_bAllowDragWith2ndFinger)},
        {F::eTPAllowDoubleTapDisable, kSvc, 9, 1, Member(&Probe::m_bAllowDoubleTapDisable)},
        {F::eTPProxOffsetTop, kDrv, 51, 51, Member(&Probe::m_ulProxOffsetTop)},
        {F::eTPProxOffsetBottom, kDrv, 52, 52, Member(&Probe::m_ulProxOffsetBottom)},
        {F::eTPProxOffsetLeft, kDrv, 53, 53, Member(&Probe::m_ulProxOffsetLeft)},
        {F::eTPProxOffsetRight, kDrv, 54, 54, Member(&Probe::m_ulProxOffsetRight)},
        {F::eTPDoubleTapOnOffDeviceWhenTapDisabled, kDrv, 2, 2, Member(&Probe::m_ulDoubleTapOnOffDeviceWhenTapDisabled)},
        {F::eTPEnableTapFor5BCPPegletModeState, kDrv, 3, 3, Member(&Probe::m_ulEnableTapFor5BCPPegletModeState)},
    };
    for (const SLoadRow& row : rows)
        Store(row);
    ReloadHives();

    Probe& filter = MakeFilter(CapableTouchPad());
    LastDevice().m_ulReportRateHigh = 1;
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
    for (const SLoadRow& row : rows)
    {
        SCOPED_TRACE(CTPFilter::s_ParameterDefinitions[row.parameter].name);
        EXPECT_EQ(row.loaded, Loaded(filter, row));
    }
    // The report rate item switched the device back to its low rate.
    EXPECT_EQ(0u, LastDevice().m_ulReportRateHigh);
    EXPECT_EQ(0x66, LastDevice().m_ucButtonSensitivity);
}

TEST_F(TPFilterLoadSaveTest, ValuesTheLoadReshapes)
{
    // Coefficients sign-extended, momentum on both axes, linearity on the Y axis only.
    const char* const coefficients[] = {"TW3CoefficientA", "TW3CoefficientB", "TW3CoefficientC", "TW3CoefficientD"};
    const uint32_t coefficientValues[] = {0x7FFFFFFF, 0x80000000, 5, 0xFFFFFFFE};
    for (int i = 0; i < 4; ++i)
        AddMachineDWORD(kDeviceKey, coefficients[i], coefficientValues[i]);
    AddMachineDWORD(kDeviceKey, "MomentumMotionBufferSize", 0x10C);
    AddMachineDWORD(kDeviceKey, "MomentumMotionThreshold", 9);
    AddMachineDWORD(kDeviceKey, "MomentumBounceSpeed", 4000);
    const char* const linearity[] = {"LowBandLow", "LowBandHigh", "HighBandLow", "HighBandHigh"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        AddMachineDWORD(kDeviceKey, (std::string("LinearityY") + linearity[i]).c_str(), 41 + i);
        AddMachineDWORD(kDeviceKey, (std::string("LinearityX") + linearity[i]).c_str(), 61 + i);
    }
    // A pad turned by 90 degrees: its top rim is the filter's left one.
    AddDriverParameter("RotationAngle", 1);
    AddMachineDWORD(kDeviceKey, "RimLeftOffsetFWCoord", 310);
    AddMachineDWORD(kDeviceKey, "RimRightOffsetFWCoord", 320);
    AddMachineDWORD(kDeviceKey, "RimBottomOffsetFWCoord", 330);
    AddMachineDWORD(kDeviceKey, "RimTopOffsetFWCoord", 400);
    ReloadHives();

    Probe& filter = MakeFilter();
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
    EXPECT_EQ((int64{0, 0x7FFFFFFF}), filter.m_TW3CoefficientA);
    EXPECT_EQ((int64{-1, 0x80000000}), filter.m_TW3CoefficientB);
    EXPECT_EQ((int64{0, 5}), filter.m_TW3CoefficientC);
    EXPECT_EQ((int64{-1, 0xFFFFFFFE}), filter.m_TW3CoefficientD);
    for (const CAxisInformation* axis : {&filter.m_XAxis, &filter.m_YAxis})
    {
        EXPECT_EQ(0x0C, axis->MomentumHistoryLength);
        EXPECT_EQ(9u, axis->MomentumMotionThreshold);
        EXPECT_EQ(4000u, axis->MomentumBounceSpeed);
    }
    const CAxisInformation& y = filter.m_YAxis;
    EXPECT_EQ((std::vector<uint32_t>{41, 42, 43, 44}),
              (std::vector<uint32_t>{y.LinearityDownLow, y.LinearityDownHigh, y.LinearityUpLow, y.LinearityUpHigh}));
    // The X linearity keeps its defaults: it is not tuned per pad.
    const CAxisInformation& x = filter.m_XAxis;
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}),
              (std::vector<uint32_t>{x.LinearityDownLow, x.LinearityDownHigh, x.LinearityUpLow, x.LinearityUpHigh}));

    ASSERT_EQ(90u, filter.GetRotationAngle());
    EXPECT_EQ((std::vector<uint32_t>{400, 330, 310, 320}),
              (std::vector<uint32_t>{filter.m_ulRimLeftOffset, filter.m_ulRimRightOffset, filter.m_ulRimBottomOffset,
                                     filter.m_ulRimTopOffset}));
    EXPECT_EQ(filter.m_XAxis.ScaledLow + 400, filter.m_XAxis.UsableLow);
}

TEST_F(TPFilterLoadSaveTest, LateStepsOfTheLoad)
{
    // Stroke thresholds at the resolution the load's scaling derives.
    AddUserDWORD(kDeviceKey, "DeviceEnableStrokeDirectionChangeThreshold", 200);
    AddUserDWORD(kDeviceKey, "DeviceEnableStrokeSpeedThreshold", 12);
    // A button zone above the right button area, and a resting-finger zone.
    const std::string zones = kDefaultsKey + "\\ZoneManager\\";
    AddMachineBinary(zones + "ButtonZone\\0", "ZoneSpec", {10, 0, 0, 0, 100, 0, 0, 0, 0xF4, 1, 0, 0, 0x2C, 1, 0, 0});
    AddMachineDWORD(zones + "ButtonZone\\0", "BaseZoneID", 2);
    AddMachineDWORD(zones + "ButtonZone\\0", "RelativePos", 1);
    AddMachineBinary(zones + "RestingFingerZone\\0", "ZoneSpec", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
    AddUserDWORD(kDeviceKey, "RightButtonZoneL", 3500);
    AddUserDWORD(kDeviceKey, "RightButtonZoneT", 2400);
    AddUserDWORD(kDeviceKey, "RightButtonZoneR", 6000);
    // A report rate and an illumination state the device cannot take, then settings after them.
    AddUserDWORD(kDeviceKey, "ReportRate", 0);
    AddUserDWORD(kDeviceKey, "IlluminationState", 1);
    AddUserDWORD(kDeviceKey, "IlluminationLoginTime", 33);
    AddUserDWORD(kDeviceKey, "LeftBorderWidth", 444);
    ReloadHives();

    Probe& filter = MakeFilter();
    const uint32_t constructed = filter.GetXDotsPerInch();
    LastDevice().m_ulXResolution = 120000;
    LastDevice().m_ulScaleDPM = 1;
    LastDevice().m_ulReportRateHigh = 1;
    LastDevice().m_bCanSwitchReportRate = 0;
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));

    const uint32_t dotsPerInch = filter.GetXDotsPerInch();
    ASSERT_NE(constructed, dotsPerInch);
    EXPECT_EQ(200 * dotsPerInch / 1000, filter.m_ulDeviceEnableStrokeDirectionChangeThreshold);
    EXPECT_EQ(12 * dotsPerInch / 1000, filter.m_ulDeviceEnableStrokeSpeedThreshold);

    ASSERT_EQ(1, filter.GetRestingFingerZoneManager().GetCount());
    ASSERT_EQ(1, filter.GetButtonZoneManager().GetCount());
    const CButtonZone* zone = dynamic_cast<const CButtonZone*>(filter.GetButtonZoneManager().GetFirst());
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ((std::vector<uint32_t>{3500, 2400 + 300, 6000, 2400}),
              (std::vector<uint32_t>{zone->GetLeft(), zone->GetTop(), zone->GetRight(), zone->GetBottom()}));

    // The refused values were passed over and the load went on.
    EXPECT_EQ(1u, LastDevice().m_ulReportRateHigh);
    EXPECT_EQ(0u, LastDevice().m_ulIlluminationState);
    EXPECT_EQ(33u, filter.m_ulIlluminationLoginTime);
    EXPECT_EQ(444u, filter.m_ulLeftBorderWidth);

    // A device that can switch is switched by the load, without a send of its own.
    LastDevice().m_bCanSwitchReportRate = 1;
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
    EXPECT_EQ(0u, LastDevice().m_ulReportRateHigh);
}

TEST_F(TPFilterLoadSaveTest, AUserSettingTheMachineMakesConfigurableLoadsTheUsersValue)
{
    AddUserDWORD(kDeviceKey, "KnapdeckButtonUnrollMoveLimit", 33);
    AddMachineDWORD(kDeviceKey, "KnapdeckButtonUnrollMoveLimit", 44);
    ReloadHives();
    Probe& filter = MakeFilter();
    CParameter& parameter = filter.GetTPParameter(CTPFilter::eTPKnapdeckButtonUnrollMoveLimit);
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
    EXPECT_EQ(44u, filter.m_ulKnapdeckButtonUnrollMoveLimit);
    EXPECT_EQ(5, parameter.GetFlags());

    AddMachineDWORD(kSoftware + "\\Configurable\\TouchPad", "KnapdeckButtonUnrollMoveLimit", 1);
    ReloadHives();
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
    EXPECT_EQ(33u, filter.m_ulKnapdeckButtonUnrollMoveLimit);
    EXPECT_EQ(7, parameter.GetFlags());

    // And a machine that withdraws a class-7 setting gives its driver value.
    AddUserDWORD(kDeviceKey, "RimdriftSpeed", 250);
    AddMachineDWORD(kDeviceKey, "RimdriftSpeed", 150);
    AddMachineDWORD(kSoftware + "\\Configurable", "RimdriftSpeed", 0);
    ReloadHives();
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
    EXPECT_EQ(150u, filter.m_ulRimdriftSpeed);
    EXPECT_EQ(5, filter.GetTPParameter(CTPFilter::eTPRimdriftSpeed).GetFlags());
}

TEST_F(TPFilterLoadSaveTest, DriverDefaultsAndOtherStates)
{
    AddUserDWORD(kDeviceKey, "RimdriftSpeed", 250);
    AddMachineDWORD(kDeviceKey, "RimdriftSpeed", 150);
    AddUserDWORD(kDeviceKey, "Gestures", 0x30F);
    AddUserDWORD(kDeviceKey, "ReportRate", 0);
    AddUserDWORD(kDeviceKey, "DragLockAutoReleaseTime", 900);
    AddMachineDWORD(kDeviceKey, "DragLockAutoReleaseTime", 800);
    AddMachineDWORD(kDeviceKey, "InvertX", 1);
    AddDriverParameter("MaxInterpacketDistance", 1700);
    ReloadHives();

    Probe& filter = MakeFilter();
    m_pDriver->Writes().clear();
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eDefaultState));
    EXPECT_EQ(150u, filter.m_ulRimdriftSpeed);
    EXPECT_EQ(3u, Current(filter, 0x100012C));
    EXPECT_EQ(1u, LastDevice().m_ulReportRateHigh);
    EXPECT_EQ(800u, filter.m_ulDragLockAutoReleaseTime);
    EXPECT_EQ(1u, filter.m_ulInvertX);
    EXPECT_EQ(1700u, filter.m_ulMaxInterpacketDistance);
    EXPECT_TRUE(m_pDriver->Writes().empty());

    // A save then makes the driver defaults the user's values.
    ASSERT_EQ(API_SUCCESS, filter.APISaveState());
    EXPECT_EQ(150u, SavedValue("RimdriftSpeed"));
    EXPECT_EQ(3u, SavedValue("Gestures"));
    EXPECT_EQ(1u, SavedValue("ReportRate"));

    // Any other state: item and user settings 0, the suppress limit 1; driver values as stored.
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(static_cast<_EDefaultState>(2)));
    EXPECT_EQ(0u, filter.m_ulRimdriftSpeed);
    EXPECT_EQ(0u, Current(filter, 0x100012C));
    EXPECT_EQ(0u, filter.m_ulPointerMotionSpeed);
    EXPECT_EQ(0u, LastDevice().m_ulReportRateHigh);
    EXPECT_EQ(0u, filter.m_ulDragLockAutoReleaseTime);
    EXPECT_EQ(0u, filter.m_ulKnapdeckButtonUnrollMoveLimit);
    EXPECT_EQ(1u, filter.m_ulKnapdeckButtonPacketSuppressLimit);
    EXPECT_EQ(0u, filter.m_ulPhysButtonForRightClick);
    EXPECT_EQ(1u, filter.m_ulInvertX);
    EXPECT_EQ(1700u, filter.m_ulMaxInterpacketDistance);
}

TEST_F(TPFilterLoadSaveTest, SaveWritesTheItemsValuesInTheirOrder)
{
    Probe& filter = MakeFilter(CapableTouchPad());
    // The palm detector's zone filters save only under the key they were loaded from.
    filter.GetPalmDetect()->APILoadState(filter.DeviceKey(), eCurrentState);
    LastDevice().m_ulReportRateHigh = 1;
    struct Case
    {
        uint32_t item, set;
        const char* name;
        uint32_t saved;
    };
    const Case cases[] = {
        {0x100012C, 0x3FF, "Gestures", 0x30F},
        {0x100012D, 3, "SecGestures", 1},
        {0x100012E, 2, "Rimdrift", 3},
        {0x100029C, 1000, "PointerMotionSpeed", 1008},
        {0x1000200, 300, "TouchThreshold", 44},
        {0x1000236, 0x1A5, "BtnSensitivity", 0xA5},
        {0x100029A, 9, "IlluminationTimeOnTouch", 9},
        {0x1000292, 2, "IlluminationState", 2},
        {0x1000241, 0x84, "KnapdeckButtonMode", 0x84},
        {0x1000353, 6, "SlaveMiddleButtonZoneFlags", 6},
        {0x1000358, 1, "DeviceEnabledByStrokesFlag", 1},
    };
    for (const Case& c : cases)
        ASSERT_EQ(API_SUCCESS, filter.SetAttributes(c.item, c.set));
    filter.SetAttributes(0x1000130, 7);

    m_pDriver->Writes().clear();
    ASSERT_EQ(API_SUCCESS, filter.APISaveState());
    EXPECT_EQ(AllSavedNames(), FirstWrites(m_pDriver->Writes()));
    for (const Case& c : cases)
        EXPECT_EQ(c.saved, SavedValue(c.name)) << c.name;
    EXPECT_EQ(1u, SavedValue("ReportRate"));
    EXPECT_EQ(0xBADu, SavedValue("CursorMotion"));
}

TEST_F(TPFilterLoadSaveTest, SaveThenLoadIntoAFreshFilterGivesTheSameSettings)
{
    std::vector<uint32_t> items;
    Probe& first = MakeFilter(CapableTouchPad());
    first.GetPalmDetect()->APILoadState(first.DeviceKey(), eCurrentState);
    for (const std::string& name : kSavedNames)
    {
        for (int i = 0; i < CTPFilter::eTPNamedParamCount; ++i)
            if (name == CTPFilter::s_ParameterDefinitions[i].name)
                items.push_back(CTPFilter::s_ParameterDefinitions[i].item);
    }
    ASSERT_EQ(kSavedNames.size(), items.size());
    // Values each item keeps as given, all different from the defaults.
    uint32_t value = 20;
    for (uint32_t item : items)
        ASSERT_EQ(API_SUCCESS, first.SetAttributes(item, ++value)) << std::hex << item;
    ASSERT_EQ(API_SUCCESS, first.SetAttributes(0x10000D2, 0));
    ASSERT_EQ(API_SUCCESS, first.SetAttributes(0x100012C, 0x205));
    ASSERT_EQ(API_SUCCESS, first.SetAttributes(0x100029C, 512));
    std::vector<uint32_t> saved;
    for (uint32_t item : items)
        saved.push_back(Current(first, item));
    ASSERT_EQ(API_SUCCESS, first.APISaveState());

    LastDevice().m_ulReportRateHigh = 1;
    LastDevice().m_ucButtonSensitivity = 0;
    Probe& fresh = MakeFilter(CapableTouchPad());
    ASSERT_EQ(API_SUCCESS, fresh.APILoadState(eCurrentState));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(saved[i], Current(fresh, items[i])) << kSavedNames[i];
}

TEST_F(TPFilterLoadSaveTest, AFailedWriteFailsTheSaveAfterEveryWriteWasTried)
{
    Probe& filter = MakeFilter();
    for (const char* failing : {"RimdriftSpeed", "DeviceEnabledByStrokesFlag", "HotkeyEnableMask"})
    {
        SCOPED_TRACE(failing);
        m_pDriver->FailWritesOf(failing);
        m_pDriver->Writes().clear();
        EXPECT_EQ(API_E_SAVE_FAILED, filter.APISaveState());
        EXPECT_EQ(AllSavedNames(), FirstWrites(m_pDriver->Writes()));
    }
}

TEST_F(TPFilterLoadSaveTest, WithoutADriverEveryReadGivesTheDefaultAndEveryWriteFails)
{
    AddUserDWORD(kDeviceKey, "RimdriftSpeed", 250);
    AddMachineDWORD(kDeviceKey, "InvertX", 1);
    AddDriverParameter("MaxInterpacketDistance", 1700);
    ReloadHives();
    Probe& filter = MakeFilter();
    CRegistryBase* driver = CParameter::s_pTPDriver;
    CParameter::s_pTPDriver = nullptr;
    m_pDriver->Writes().clear();
    const uint32_t loaded = filter.APILoadState(eCurrentState);
    const uint32_t saved = filter.APISaveState();
    CParameter::s_pTPDriver = driver;

    EXPECT_EQ(API_SUCCESS, loaded);
    EXPECT_EQ(160u, filter.m_ulRimdriftSpeed);
    EXPECT_EQ(0u, filter.m_ulInvertX);
    EXPECT_EQ(1500u, filter.m_ulMaxInterpacketDistance);
    EXPECT_EQ(API_E_SAVE_FAILED, saved);
    EXPECT_TRUE(m_pDriver->Writes().empty());
}

TEST_F(TPFilterLoadSaveTest, ValuesStoredOutOfRangeOrWithTheWrongType)
{
    AddUserDWORD(kDeviceKey, "TouchThreshold", 300);
    AddUserDWORD(kDeviceKey, "PointerMotionSpeed", 0xFFFFFFFF);
    AddUserDWORD(kDeviceKey, "MomentumMotionBufferSize", 0xFFFFFFFF);
    AddMachineDWORD(kDeviceKey, "MomentumMotionBufferSize", 0xFFFFFFFF);
    AddUserDWORD(kDeviceKey, "LeftBorderWidth", 0x80000000);
    AddUserDWORD(kDeviceKey, "TopLeftCornerHeight", 5000);
    AddUserDWORD(kDeviceKey, "DeviceEnableStrokeDirectionChangeThreshold", 0xFFFFFFFF);
    m_UserLines += "HKCU," + kDeviceKey + ",RimdriftSpeed,0x00000000,222\n";
    m_MachineLines += "HKLM," + kDeviceKey + ",InvertY,0x00000001,01,00,00,00\n";
    WriteWholeFile(m_UserHive, m_UserLines);
    WriteWholeFile(m_MachineHive, m_MachineLines);
    ReloadHives();

    Probe& filter = MakeFilter();
    ASSERT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
    EXPECT_EQ(44, filter.m_ucTouchThreshold);
    // Rounding wraps at the top of the range.
    EXPECT_EQ(0u, filter.m_ulPointerMotionSpeed);
    EXPECT_EQ(0xFF, filter.m_XAxis.MomentumHistoryLength);
    EXPECT_EQ(0, filter.m_XAxis.BorderLowLine);
    EXPECT_EQ(0, filter.m_lTopLeftCornerY);
    // The wrong types read as missing: the defaults.
    EXPECT_EQ(160u, filter.m_ulRimdriftSpeed);
    EXPECT_EQ(0u, filter.m_ulInvertY);
}

TEST_F(TPFilterLoadSaveTest, TheDriversPersistAndRestoreRequestsReachTheTouchPadsSettings)
{
    SDeviceSetup setup = TouchPad();
    setup.makeFilter = [](CTPDriver* driver, CPointingDevice* device) -> CPDFilter* { return new CTPFilter(driver, device); };
    AddDevice(setup);
    ASSERT_EQ(API_SUCCESS, LoadState());
    ASSERT_EQ(API_SUCCESS, Filter().SetAttributes(0x100012C, 0x301));
    ASSERT_EQ(API_SUCCESS, Filter().SetAttributes(0x100021C, 321));

    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_SAVE_STATE, {}, {}, 0));
    // The store keeps names in capitals and numbers in hexadecimal.
    const std::string stored = ReadWholeFile(m_UserHive);
    EXPECT_NE(std::string::npos, stored.find("RAVLIN\\TOUCHPADPS2,GESTURES,0x00010001,0x00000301")) << stored;
    EXPECT_NE(std::string::npos, stored.find("RAVLIN\\TOUCHPADPS2,LEFTBORDERWIDTH,0x00010001,0x00000141")) << stored;

    // The restore reads the files again.
    ASSERT_EQ(API_SUCCESS, Filter().SetAttributes(0x100012C, 0));
    ASSERT_EQ(API_SUCCESS, Filter().SetAttributes(0x100021C, 0));
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(0x301u, Current(static_cast<CTPFilter&>(Filter()), 0x100012C));
    EXPECT_EQ(321u, Current(static_cast<CTPFilter&>(Filter()), 0x100021C));
}
