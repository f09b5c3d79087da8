// Touchpad filters on a recording touchpad of the filter fixture, with the device's information
// words set per case, hive values of any type, and a probe that opens the filter's members to the
// tests.
#pragma once

#include "FilterFixture.h"
#include "TPFilter.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class CTPFilterProbe : public CTPFilter
{
public:
    using CPDFilter::DeviceKey;
    using CTPFilter::CTPFilter;

    // Members fed as they are by the parameter of the same name.
    struct SPlainMember
    {
        ETPParameter parameter;
        uint32_t CTPFilter::*member;
    };
    static const std::vector<SPlainMember>& PlainMembers();

    using CPDFilter::m_Parameters;
    using CPDFilter::m_ulFurtherButtonActions;
    using CPDFilter::m_ulRotationAngle;
    using CTPFilter::IsClickPad;
    using CTPFilter::SetRotatedRimOffsets;

    using CTPFilter::m_bAllow2FTapWithRestingFinger;
    using CTPFilter::m_bAllowDoubleTapDisable;
    using CTPFilter::m_bAllowDragWith2ndFinger;
    using CTPFilter::m_bCursorSpeedAlways;
    using CTPFilter::m_bDominantAxisMotion;
    using CTPFilter::m_bEnable2BtnKnapdeckFingerInBtnZoneCheck;
    using CTPFilter::m_bFullRate;
    using CTPFilter::m_bGainOverride;
    using CTPFilter::m_bGestureBit3;
    using CTPFilter::m_bGestureBit8;
    using CTPFilter::m_bGestureBit9;
    using CTPFilter::m_bGestureLockingDrag;
    using CTPFilter::m_bGestureTapAndHoldDrag;
    using CTPFilter::m_bGestureTapping;
    using CTPFilter::m_bKnapdeckLeftClickWithNoFinger;
    using CTPFilter::m_bLockToFirstAxis;
    using CTPFilter::m_bMoistureSuppression;
    using CTPFilter::m_bRecalibration;
    using CTPFilter::m_bRimdrift;
    using CTPFilter::m_bRimdriftFollowButtons;
    using CTPFilter::m_bRimdriftNever;
    using CTPFilter::m_bRimdriftPressureSpeed;
    using CTPFilter::m_bRimdriftWhileMoving;
    using CTPFilter::m_bSecGestures;
    using CTPFilter::m_bSwapArmed;
    using CTPFilter::m_bUnrollArmed;
    using CTPFilter::m_lBottomLeftCornerX;
    using CTPFilter::m_lBottomLeftCornerY;
    using CTPFilter::m_lBottomRightCornerX;
    using CTPFilter::m_lBottomRightCornerY;
    using CTPFilter::m_lTopLeftCornerX;
    using CTPFilter::m_lTopLeftCornerY;
    using CTPFilter::m_lTopRightCornerX;
    using CTPFilter::m_lTopRightCornerY;
    using CTPFilter::m_TW3CoefficientA;
    using CTPFilter::m_TW3CoefficientB;
    using CTPFilter::m_TW3CoefficientC;
    using CTPFilter::m_TW3CoefficientD;
    using CTPFilter::m_ucFingerUpTapHoldoff;
    using CTPFilter::m_ucFingerUpThreshold;
    using CTPFilter::m_ucTouchThreshold;
    using CTPFilter::m_ulAspectRatio;
    using CTPFilter::m_ulBottomBorderHeight;
    using CTPFilter::m_ulBottomBorderHeightVert;
    using CTPFilter::m_ulBottomLeftCornerHeight;
    using CTPFilter::m_ulBottomLeftCornerWidth;
    using CTPFilter::m_ulBottomRightCornerHeight;
    using CTPFilter::m_ulBottomRightCornerWidth;
    using CTPFilter::m_ulDeviceEnabledByStrokesFlag;
    using CTPFilter::m_ulDeviceEnableStrokeDirectionChangeThreshold;
    using CTPFilter::m_ulDeviceEnableStrokeMotionDistanceThreshold;
    using CTPFilter::m_ulDeviceEnableStrokeQualifiedCountThreshold;
    using CTPFilter::m_ulDeviceEnableStrokeQualifiedTimeoutFactor;
    using CTPFilter::m_ulDeviceEnableStrokeSpeedThreshold;
    using CTPFilter::m_ulDeviceEnableStrokeVMotionDistanceThreshold;
    using CTPFilter::m_ulDoubleTapOnOffDeviceWhenTapDisabled;
    using CTPFilter::m_ulDoubleTapWindow;
    using CTPFilter::m_ulEnableImmediateDragLockRelease;
    using CTPFilter::m_ulEnableTapFor5BCPPegletModeState;
    using CTPFilter::m_ulIlluminationLoginTime;
    using CTPFilter::m_ulInvertX;
    using CTPFilter::m_ulInvertY;
    using CTPFilter::m_ulJitterEdgeBound;
    using CTPFilter::m_ulJitterSuppressPixels;
    using CTPFilter::m_ulKnapdeckButtonMode;
    using CTPFilter::m_ulKnapdeckButtonPacketSuppressLimit;
    using CTPFilter::m_ulLeftBorderWidth;
    using CTPFilter::m_ulLeftButtonZoneT;
    using CTPFilter::m_ulMiddleButtonZoneB;
    using CTPFilter::m_ulMiddleButtonZoneL;
    using CTPFilter::m_ulMiddleButtonZoneR;
    using CTPFilter::m_ulMiddleButtonZoneT;
    using CTPFilter::m_ulModKeyCursorConstrainXY;
    using CTPFilter::m_ulModKeyCursorSpeed;
    using CTPFilter::m_ulPacketRate;
    using CTPFilter::m_ulPhysButtonForCornerClick;
    using CTPFilter::m_ulPhysButtonForRightClick;
    using CTPFilter::m_ulPointerMotionSpeed;
    using CTPFilter::m_ulRightBorderWidth;
    using CTPFilter::m_ulRimBottomOffset;
    using CTPFilter::m_ulRimLeftOffset;
    using CTPFilter::m_ulRimRightOffset;
    using CTPFilter::m_ulRimTopOffset;
    using CTPFilter::m_ulSideZonePressureThreshold;
    using CTPFilter::m_ulSlaveLeftButtonZoneB;
    using CTPFilter::m_ulSlaveLeftButtonZoneL;
    using CTPFilter::m_ulSlaveLeftButtonZoneR;
    using CTPFilter::m_ulSlaveLeftButtonZoneT;
    using CTPFilter::m_ulSlaveMiddleButtonZoneB;
    using CTPFilter::m_ulSlaveMiddleButtonZoneL;
    using CTPFilter::m_ulSlaveMiddleButtonZoneR;
    using CTPFilter::m_ulSlaveMiddleButtonZoneT;
    using CTPFilter::m_ulSlaveRightButtonZoneB;
    using CTPFilter::m_ulSlaveRightButtonZoneL;
    using CTPFilter::m_ulSlaveRightButtonZoneR;
    using CTPFilter::m_ulSlaveRightButtonZoneT;
    using CTPFilter::m_ulSuppressMoisture;
    using CTPFilter::m_ulSuppressPossibleJumps;
    using CTPFilter::m_ulTopBorderHeight;
    using CTPFilter::m_ulTopBorderHeightVert;
    using CTPFilter::m_ulTopLeftCornerHeight;
    using CTPFilter::m_ulTopLeftCornerWidth;
    using CTPFilter::m_ulTopRightCornerHeight;
    using CTPFilter::m_ulTopRightCornerWidth;
    using CTPFilter::m_ulUnrollMethod;
    using CTPFilter::m_ulUpPackets;
    using CTPFilter::m_ulXGainScale;
    using CTPFilter::m_ulYGainScale;
    using CTPFilter::m_ulZNoiseThreshold;
    using CTPFilter::m_ulForceHasBounceBack;
    using CTPFilter::m_ulAutoRecalibration;
    using CTPFilter::m_ulAutoRecalibrationRotBug;
    using CTPFilter::m_ul1FingerPressButtonAction;
    using CTPFilter::m_ul2FingerTapAction;
    using CTPFilter::m_ulCursorSpeed;
    using CTPFilter::m_ulFingerDownPacketSuppressLimit;
    using CTPFilter::m_ulKnapdeckButtonUnrollMoveLimit;
    using CTPFilter::m_ulLeftButtonZoneL;
    using CTPFilter::m_ulLeftButtonZoneR;
    using CTPFilter::m_ulMaxInterpacketDistance;
    using CTPFilter::m_ulMomentumMotion;
    using CTPFilter::m_ulRightButtonZoneL;
    using CTPFilter::m_ulRightButtonZoneT;
    using CTPFilter::m_ulRimdriftSpeed;
    using CTPFilter::m_ulTopLeftCornerAction;
    using CTPFilter::m_ulTouchZoneTimeOut;
    using CTPFilter::m_ul2FingerPressButtonAction;
    using CTPFilter::m_ul3FingerPressButtonAction;
    using CTPFilter::m_ul3FingerTapAction;
    using CTPFilter::m_ulAllowZGapBetweenNearTwoPackets;
    using CTPFilter::m_ulAutoAdjustingBezel;
    using CTPFilter::m_ulBottomLeftCornerAction;
    using CTPFilter::m_ulBottomLeftCornerFlag;
    using CTPFilter::m_ulBottomRightCornerAction;
    using CTPFilter::m_ulBottomRightCornerFlag;
    using CTPFilter::m_ulContinuouslyFilterOutProxZPacket;
    using CTPFilter::m_ulDragLockAutoReleaseTime;
    using CTPFilter::m_ulFWFilterEnable;
    using CTPFilter::m_ulFingerCountChangeSuppressPackets;
    using CTPFilter::m_ulForce2FClickTo1FClickOrNoClick;
    using CTPFilter::m_ulForceReleaseDragLockAutoReleaseTime;
    using CTPFilter::m_ulHighZThresholdAllowedForHighZButtonZoneFinger;
    using CTPFilter::m_ulInitialMotionDistanceInButtonZoneThreshold;
    using CTPFilter::m_ulInitialMotionDistanceThreshold;
    using CTPFilter::m_ulKnapdeckButtonNoMotionPacketCount;
    using CTPFilter::m_ulKnapdeckButtonNoMotionPacketThreshold;
    using CTPFilter::m_ulKnapdeckButtonUnrollPacketLimit;
    using CTPFilter::m_ulKnapdeckDebounceTime;
    using CTPFilter::m_ulLeftButtonZoneB;
    using CTPFilter::m_ulLeftButtonZoneFlags;
    using CTPFilter::m_ulLeftRightSideZoneWidth;
    using CTPFilter::m_ulMaxFastDragXRadiusMicrons;
    using CTPFilter::m_ulMaxFastDragYRadiusMicrons;
    using CTPFilter::m_ulMaxMotionAllowedForHighZButtonZoneFinger;
    using CTPFilter::m_ulMaxMotionAllowedForStationaryFinger;
    using CTPFilter::m_ulMaxNonJumpDistance;
    using CTPFilter::m_ulMaxSnappedAxisDistance;
    using CTPFilter::m_ulMaxValidDistanceOfTwoFingersFor2FClicking;
    using CTPFilter::m_ulMiddleButtonZoneFlags;
    using CTPFilter::m_ulMinMotionInButtonZone;
    using CTPFilter::m_ulMomentumMotionFriction;
    using CTPFilter::m_ulMultiFingerTapFlags;
    using CTPFilter::m_ulMultifingerTapsDebounceTime;
    using CTPFilter::m_ulPossibleJumpDistance;
    using CTPFilter::m_ulPossibleJumpSpeed;
    using CTPFilter::m_ulProxOffsetBottom;
    using CTPFilter::m_ulProxOffsetLeft;
    using CTPFilter::m_ulProxOffsetRight;
    using CTPFilter::m_ulProxOffsetTop;
    using CTPFilter::m_ulRightButtonZoneB;
    using CTPFilter::m_ulRightButtonZoneFlags;
    using CTPFilter::m_ulRightButtonZoneR;
    using CTPFilter::m_ulRimdriftDisableFlags;
    using CTPFilter::m_ulSlaveLeftButtonZoneFlags;
    using CTPFilter::m_ulSlaveMiddleButtonZoneFlags;
    using CTPFilter::m_ulSlaveRightButtonZoneFlags;
    using CTPFilter::m_ulSuppressCursorInButtonZone;
    using CTPFilter::m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ;
    using CTPFilter::m_ulTW3Transform;
    using CTPFilter::m_ulTapAbsDelta;
    using CTPFilter::m_ulTappingMotionMickeysLimit;
    using CTPFilter::m_ulTappingSpeed;
    using CTPFilter::m_ulTopLeftCornerFlag;
    using CTPFilter::m_ulTopRightCornerAction;
    using CTPFilter::m_ulTopRightCornerFlag;
    using CTPFilter::m_ulTouchHoldToDragTimeOut;
    using CTPFilter::m_ulXScrollStartThreshold;
    using CTPFilter::m_ulYScrollStartThreshold;
    using CTPFilter::m_XAxis;
    using CTPFilter::m_YAxis;
    using CTPFilter::m_XHistory;
    using CTPFilter::m_YHistory;
    using CTPFilter::m_ZHistory;
    using CTPFilter::m_ZChangeHistory;
};

inline const std::vector<CTPFilterProbe::SPlainMember>& CTPFilterProbe::PlainMembers()
{
    static const std::vector<SPlainMember> members = {
        {eTPAutoAdjustingBezel, &CTPFilterProbe::m_ulAutoAdjustingBezel},
        {eTPRimLeftOffsetFWCoord, &CTPFilterProbe::m_ulRimLeftOffset},
        {eTPRimRightOffsetFWCoord, &CTPFilterProbe::m_ulRimRightOffset},
        {eTPRimBottomOffsetFWCoord, &CTPFilterProbe::m_ulRimBottomOffset},
        {eTPRimTopOffsetFWCoord, &CTPFilterProbe::m_ulRimTopOffset},
        {eTPProxOffsetTop, &CTPFilterProbe::m_ulProxOffsetTop},
        {eTPProxOffsetBottom, &CTPFilterProbe::m_ulProxOffsetBottom},
        {eTPProxOffsetLeft, &CTPFilterProbe::m_ulProxOffsetLeft},
        {eTPProxOffsetRight, &CTPFilterProbe::m_ulProxOffsetRight},
        {eTPLeftBorderWidth, &CTPFilterProbe::m_ulLeftBorderWidth},
        {eTPRightBorderWidth, &CTPFilterProbe::m_ulRightBorderWidth},
        {eTPTopBorderHeight, &CTPFilterProbe::m_ulTopBorderHeight},
        {eTPBottomBorderHeight, &CTPFilterProbe::m_ulBottomBorderHeight},
        {eTPTopBorderHeightVert, &CTPFilterProbe::m_ulTopBorderHeightVert},
        {eTPBottomBorderHeightVert, &CTPFilterProbe::m_ulBottomBorderHeightVert},
        {eTPRimdriftDisableFlags, &CTPFilterProbe::m_ulRimdriftDisableFlags},
        {eTPRimdriftSpeed, &CTPFilterProbe::m_ulRimdriftSpeed},
        {eTPTopLeftCornerWidth, &CTPFilterProbe::m_ulTopLeftCornerWidth},
        {eTPTopLeftCornerHeight, &CTPFilterProbe::m_ulTopLeftCornerHeight},
        {eTPTopLeftCornerAction, &CTPFilterProbe::m_ulTopLeftCornerAction},
        {eTPTopRightCornerWidth, &CTPFilterProbe::m_ulTopRightCornerWidth},
        {eTPTopRightCornerHeight, &CTPFilterProbe::m_ulTopRightCornerHeight},
        {eTPTopRightCornerAction, &CTPFilterProbe::m_ulTopRightCornerAction},
        {eTPBottomLeftCornerWidth, &CTPFilterProbe::m_ulBottomLeftCornerWidth},
        {eTPBottomLeftCornerHeight, &CTPFilterProbe::m_ulBottomLeftCornerHeight},
        {eTPBottomLeftCornerAction, &CTPFilterProbe::m_ulBottomLeftCornerAction},
        {eTPBottomRightCornerWidth, &CTPFilterProbe::m_ulBottomRightCornerWidth},
        {eTPBottomRightCornerHeight, &CTPFilterProbe::m_ulBottomRightCornerHeight},
        {eTPBottomRightCornerAction, &CTPFilterProbe::m_ulBottomRightCornerAction},
        {eTPTopLeftCornerFlag, &CTPFilterProbe::m_ulTopLeftCornerFlag},
        {eTPTopRightCornerFlag, &CTPFilterProbe::m_ulTopRightCornerFlag},
        {eTPBottomLeftCornerFlag, &CTPFilterProbe::m_ulBottomLeftCornerFlag},
        {eTPBottomRightCornerFlag, &CTPFilterProbe::m_ulBottomRightCornerFlag},
        {eTPXScrollStartThreshold, &CTPFilterProbe::m_ulXScrollStartThreshold},
        {eTPYScrollStartThreshold, &CTPFilterProbe::m_ulYScrollStartThreshold},
        {eTPKnapdeckButtonMode, &CTPFilterProbe::m_ulKnapdeckButtonMode},
        {eTPLeftButtonZoneL, &CTPFilterProbe::m_ulLeftButtonZoneL},
        {eTPLeftButtonZoneR, &CTPFilterProbe::m_ulLeftButtonZoneR},
        {eTPLeftButtonZoneT, &CTPFilterProbe::m_ulLeftButtonZoneT},
        {eTPLeftButtonZoneB, &CTPFilterProbe::m_ulLeftButtonZoneB},
        {eTPLeftButtonZoneFlags, &CTPFilterProbe::m_ulLeftButtonZoneFlags},
        {eTPRightButtonZoneL, &CTPFilterProbe::m_ulRightButtonZoneL},
        {eTPRightButtonZoneR, &CTPFilterProbe::m_ulRightButtonZoneR},
        {eTPRightButtonZoneT, &CTPFilterProbe::m_ulRightButtonZoneT},
        {eTPRightButtonZoneB, &CTPFilterProbe::m_ulRightButtonZoneB},
        {eTPRightButtonZoneFlags, &CTPFilterProbe::m_ulRightButtonZoneFlags},
        {eTPMiddleButtonZoneFlags, &CTPFilterProbe::m_ulMiddleButtonZoneFlags},
        {eTPSlaveLeftButtonZoneFlags, &CTPFilterProbe::m_ulSlaveLeftButtonZoneFlags},
        {eTPSlaveRightButtonZoneFlags, &CTPFilterProbe::m_ulSlaveRightButtonZoneFlags},
        {eTPSlaveMiddleButtonZoneFlags, &CTPFilterProbe::m_ulSlaveMiddleButtonZoneFlags},
        {eTP1FingerPressButtonAction, &CTPFilterProbe::m_ul1FingerPressButtonAction},
        {eTP2FingerPressButtonAction, &CTPFilterProbe::m_ul2FingerPressButtonAction},
        {eTP3FingerPressButtonAction, &CTPFilterProbe::m_ul3FingerPressButtonAction},
        {eTPLeftRightSideZoneWidth, &CTPFilterProbe::m_ulLeftRightSideZoneWidth},
        {eTPKnapdeckDebounceTime, &CTPFilterProbe::m_ulKnapdeckDebounceTime},
        {eTPKnapdeckButtonUnrollMoveLimit, &CTPFilterProbe::m_ulKnapdeckButtonUnrollMoveLimit},
        {eTPKnapdeckButtonUnrollPacketLimit, &CTPFilterProbe::m_ulKnapdeckButtonUnrollPacketLimit},
        {eTPKnapdeckButtonNoMotionPacketCount, &CTPFilterProbe::m_ulKnapdeckButtonNoMotionPacketCount},
        {eTPKnapdeckButtonNoMotionPacketThreshold, &CTPFilterProbe::m_ulKnapdeckButtonNoMotionPacketThreshold},
        {eTPKnapdeckButtonPacketSuppressLimit, &CTPFilterProbe::m_ulKnapdeckButtonPacketSuppressLimit},
        {eTPFingerDownPacketSuppressLimit, &CTPFilterProbe::m_ulFingerDownPacketSuppressLimit},
        {eTPForce2FClickTo1FClickOrNoClick, &CTPFilterProbe::m_ulForce2FClickTo1FClickOrNoClick},
        {eTPMaxValidDistanceOfTwoFingersFor2FClicking, &CTPFilterProbe::m_ulMaxValidDistanceOfTwoFingersFor2FClicking},
        {eTPMaxMotionAllowedForStationaryFinger, &CTPFilterProbe::m_ulMaxMotionAllowedForStationaryFinger},
        {eTPSuppressMotionWhenFingerInButtonZoneWithHighZ,
         &CTPFilterProbe::m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ},
        {eTPMaxMotionAllowedForHighZButtonZoneFinger, &CTPFilterProbe::m_ulMaxMotionAllowedForHighZButtonZoneFinger},
        {eTPHighZThresholdAllowedForHighZButtonZoneFinger,
         &CTPFilterProbe::m_ulHighZThresholdAllowedForHighZButtonZoneFinger},
        {eTPInitialMotionDistanceThreshold, &CTPFilterProbe::m_ulInitialMotionDistanceThreshold},
        {eTPInitialMotionDistanceInButtonZoneThreshold, &CTPFilterProbe::m_ulInitialMotionDistanceInButtonZoneThreshold},
        {eTPSuppressCursorInButtonZone, &CTPFilterProbe::m_ulSuppressCursorInButtonZone},
        {eTPMinMotionInButtonZone, &CTPFilterProbe::m_ulMinMotionInButtonZone},
        {eTPTappingSpeed, &CTPFilterProbe::m_ulTappingSpeed},
        {eTPTapAbsDelta, &CTPFilterProbe::m_ulTapAbsDelta},
        {eTPTappingMotionMickeysLimit, &CTPFilterProbe::m_ulTappingMotionMickeysLimit},
        {eTP2FingerTapAction, &CTPFilterProbe::m_ul2FingerTapAction},
        {eTP3FingerTapAction, &CTPFilterProbe::m_ul3FingerTapAction},
        {eTPMultiFingerTapFlags, &CTPFilterProbe::m_ulMultiFingerTapFlags},
        {eTPMultifingerTapsDebounceTime, &CTPFilterProbe::m_ulMultifingerTapsDebounceTime},
        {eTPDragLockAutoReleaseTime, &CTPFilterProbe::m_ulDragLockAutoReleaseTime},
        {eTPForceReleaseDragLockAutoReleaseTime, &CTPFilterProbe::m_ulForceReleaseDragLockAutoReleaseTime},
        {eTPTouchHoldToDragTimeOut, &CTPFilterProbe::m_ulTouchHoldToDragTimeOut},
        {eTPMaxFastDragXRadiusMicrons, &CTPFilterProbe::m_ulMaxFastDragXRadiusMicrons},
        {eTPMaxFastDragYRadiusMicrons, &CTPFilterProbe::m_ulMaxFastDragYRadiusMicrons},
        {eTPTouchZoneTimeOut, &CTPFilterProbe::m_ulTouchZoneTimeOut},
        {eTPCursorSpeed, &CTPFilterProbe::m_ulCursorSpeed},
        {eTPTW3Transform, &CTPFilterProbe::m_ulTW3Transform},
        {eTPMomentumMotion, &CTPFilterProbe::m_ulMomentumMotion},
        {eTPMomentumMotionFriction, &CTPFilterProbe::m_ulMomentumMotionFriction},
        {eTPMaxInterpacketDistance, &CTPFilterProbe::m_ulMaxInterpacketDistance},
        {eTPMaxSnappedAxisDistance, &CTPFilterProbe::m_ulMaxSnappedAxisDistance},
        {eTPMaxNonJumpDistance, &CTPFilterProbe::m_ulMaxNonJumpDistance},
        {eTPSuppressPossibleJumps, &CTPFilterProbe::m_ulSuppressPossibleJumps},
        {eTPPossibleJumpDistance, &CTPFilterProbe::m_ulPossibleJumpDistance},
        {eTPPossibleJumpSpeed, &CTPFilterProbe::m_ulPossibleJumpSpeed},
        {eTPFingerCountChangeSuppressPackets, &CTPFilterProbe::m_ulFingerCountChangeSuppressPackets},
        {eTPContinuouslyFilterOutProxZPacket, &CTPFilterProbe::m_ulContinuouslyFilterOutProxZPacket},
        {eTPAllowZGapBetweenNearTwoPackets, &CTPFilterProbe::m_ulAllowZGapBetweenNearTwoPackets},
        {eTPFWFilterEnable, &CTPFilterProbe::m_ulFWFilterEnable},
        {eTPSuppressMoisture, &CTPFilterProbe::m_ulSuppressMoisture},
        {eTPForceHasBounceBack, &CTPFilterProbe::m_ulForceHasBounceBack},
        {eTPAutoRecalibration, &CTPFilterProbe::m_ulAutoRecalibration},
        {eTPAutoRecalibrationRotBug, &CTPFilterProbe::m_ulAutoRecalibrationRotBug},
    };
    return members;
}

// The geometry words of a touchpad that the derived members are made from.
struct STouchPadGeometry
{
    uint32_t portrait = 0;
    // Low and high narrow, then low and high wide: reported and scaled.
    uint32_t reported[4] = {1024, 4864, 1024, 5888};
    uint32_t scaled[4] = {1024, 4864, 1024, 5888};
    // X high and low, Y high and low.
    uint32_t bounds[4] = {6000, 1000, 5000, 800};
    uint32_t xResolution = 85000;
    uint32_t yResolution = 94000;
    uint32_t scaleCoordinates = 0;
    uint32_t scaleDPM = 0;
    uint32_t scaleToTheSameXYDPM = 0;
};

class TPFilterTest : public FilterTest
{
protected:
    static constexpr const char* kTouchPadKey = "TouchPadPS2";

    void TearDown() override
    {
        m_pFilter.reset();
        FilterTest::TearDown();
    }

    static SDeviceSetup TouchPad(uint32_t extCaps1 = 0, uint32_t extCaps4 = 0)
    {
        SDeviceSetup setup;
        setup.type = edtTouchPad;
        setup.extCaps1 = extCaps1;
        setup.extCaps4 = extCaps4;
        setup.configKey = kTouchPadKey;
        return setup;
    }

    static void SetGeometry(CPointingDevice& device, const STouchPadGeometry& geometry)
    {
        device.m_ulPortrait = geometry.portrait;
        for (int i = 0; i < 4; ++i)
        {
            device.m_ulReportedRange[i] = geometry.reported[i];
            device.m_ulScaledRange[i] = geometry.scaled[i];
            device.m_ulRangeCopy[i] = geometry.bounds[i];
        }
        device.m_ulXResolution = geometry.xResolution;
        device.m_ulYResolution = geometry.yResolution;
        device.m_ulScaleCoordinates = geometry.scaleCoordinates;
        device.m_ulScaleDPM = geometry.scaleDPM;
        device.m_ulScaleToTheSameXYDPM = geometry.scaleToTheSameXYDPM;
    }

    // A new touchpad filter on the fixture's one device (made by the first call), whose words the
    // setup, the standard geometry and then the hook give it first.
    CTPFilterProbe& MakeFilter(const SDeviceSetup& setup = TouchPad(),
                               const std::function<void(CRecordingDevice&)>& words = nullptr)
    {
        m_pFilter.reset();
        if (!m_pTouchPad)
            m_pTouchPad = AddDevice(setup);
        CRecordingDevice& device = *m_pTouchPad;
        device.m_eDeviceType = setup.type;
        device.m_ulExtCapabilities1 = setup.extCaps1;
        device.m_ulExtCapabilities4 = setup.extCaps4;
        device.m_ulPacketGroups = 0;
        device.SetDelayedPacketTypes(0);
        SetGeometry(device, STouchPadGeometry());
        if (words)
            words(device);
        m_pFilter.reset(new CTPFilterProbe(m_pDriver, &device));
        return *m_pFilter;
    }
    CRecordingDevice& LastDevice() { return *m_pTouchPad; }

    // Hive values of any type; ReloadHives makes the store read the files again.
    void AddMachineBinary(const std::string& key, const char* name, const std::vector<uint8_t>& bytes)
    {
        m_MachineLines += "HKLM," + key + "," + name + ",0x00000001," + HexBytes(bytes) + "\n";
        WriteWholeFile(m_MachineHive, m_MachineLines);
    }
    void AddUserBinary(const std::string& key, const char* name, const std::vector<uint8_t>& bytes)
    {
        m_UserLines += "HKCU," + key + "," + name + ",0x00000001," + HexBytes(bytes) + "\n";
        WriteWholeFile(m_UserHive, m_UserLines);
    }
    void ClearHives()
    {
        m_MachineLines.clear();
        m_UserLines.clear();
        WriteWholeFile(m_MachineHive, "");
        WriteWholeFile(m_UserHive, "");
    }
    void ReloadHives() { ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->ReInitHive()); }

    static std::string HexBytes(const std::vector<uint8_t>& bytes)
    {
        std::string text;
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
            text += (i ? "," : "") + std::string(byte);
        }
        return text;
    }

    CRecordingDevice* m_pTouchPad = nullptr;
    std::unique_ptr<CTPFilterProbe> m_pFilter;
};
