// The single-finger touchpad filter: fingers, pointer motion, taps, scrolling areas and the rest of
// a touchpad's features. Under the multi-finger filter one of these follows each finger.
//
// The class spans several files, one per feature: TPFilter.cpp (the packet pipeline and the
// keyboard hook), TPFilterSettings.cpp (construction, defaults and the geometry derived from the
// settings, and the settings' load and save), TPFilterAttributes.cpp (the settings' current
// values as the items read and store them), and the feature files that follow (taps, buttons,
// motion, momentum, ...). Members are kept below in the groups of those features.
//
// Every tunable is a named parameter with a default, copied into a plain member by the defaults
// and the load: the packet path never reads the registry store, and whatever the pad's geometry
// gives (usable area, border, exit and corner lines, centres, aspect ratio) is computed once by
// SetDerivedMembers. Every entry point runs under the driver API lock; the only state shared by
// all touchpad filters is the keyboard hook and its instance count.
#pragma once

#include "AxisInformation.h"
#include "Int64.h"
#include "KeyboardHook.h"
#include "OsThread.h"
#include "PDFilter.h"
#include "ZoneManager.h"

#include <atomic>
#include <cstdint>

// Items that the touchpad filter serves besides its own settings: the palm detector's level and
// reject-always flag, the base filter's rotation angle, the palm detector's tap verdict and the X
// axis's resolution in dots per inch.
constexpr uint32_t ITEM_PALM_REJECT_THRESHOLD = 0x1000132;
constexpr uint32_t ITEM_ROTATION_ANGLE = 0x1000134;
constexpr uint32_t ITEM_PALM_REJECT_ALWAYS = 0x100013A;
constexpr uint32_t ITEM_TAP_VIOLATION = 0x100013C;
constexpr uint32_t ITEM_X_DOTS_PER_INCH = 0x10001F8;

// What a momentum bounce request asks: stop, or the pointer met a left, right, top or bottom edge
// of the screen.
enum TP_MomentumBounceFlags : uint32_t
{
    eMomentumBounceStop = 0x1,
    eMomentumBounceLeft = 0x2,
    eMomentumBounceRight = 0x4,
    eMomentumBounceTop = 0x8,
    eMomentumBounceBottom = 0x10,
};

class CTPFilter : public CPDFilter, public CosThread
{
    // The multi-finger filter sets up its finger filters and reads and clears their tap state.
    friend class CMFFilter;

public:
    // The touchpad's parameters, in the order of their groups below: 170 named ones, then two
    // without a name.
    enum ETPParameter
    {
        // Geometry, orientation and rim.
        eTPInvertX,
        eTPInvertY,
        eTPAutoAdjustingBezel,
        eTPRimLeftOffsetFWCoord,
        eTPRimRightOffsetFWCoord,
        eTPRimBottomOffsetFWCoord,
        eTPRimTopOffsetFWCoord,
        eTPProxOffsetTop,
        eTPProxOffsetBottom,
        eTPProxOffsetLeft,
        eTPProxOffsetRight,
        eTPLinearityXLowBandLow,
        eTPLinearityXLowBandHigh,
        eTPLinearityXHighBandLow,
        eTPLinearityXHighBandHigh,
        eTPLinearityYLowBandLow,
        eTPLinearityYLowBandHigh,
        eTPLinearityYHighBandLow,
        eTPLinearityYHighBandHigh,
        // Edges, borders, corners and edge motion.
        eTPLeftBorderWidth,
        eTPRightBorderWidth,
        eTPTopBorderHeight,
        eTPBottomBorderHeight,
        eTPTopBorderHeightVert,
        eTPBottomBorderHeightVert,
        eTPRimdriftDisableFlags,
        eTPRimdrift,
        eTPRimdriftSpeed,
        eTPTopLeftCornerWidth,
        eTPTopLeftCornerHeight,
        eTPTopLeftCornerAction,
        eTPTopRightCornerWidth,
        eTPTopRightCornerHeight,
        eTPTopRightCornerAction,
        eTPBottomLeftCornerWidth,
        eTPBottomLeftCornerHeight,
        eTPBottomLeftCornerAction,
        eTPBottomRightCornerWidth,
        eTPBottomRightCornerHeight,
        eTPBottomRightCornerAction,
        eTPTopLeftCornerFlag,
        eTPTopRightCornerFlag,
        eTPBottomLeftCornerFlag,
        eTPBottomRightCornerFlag,
        eTPXScrollStartThreshold,
        eTPYScrollStartThreshold,
        // Clickable-pad button areas and press actions.
        eTPKnapdeckButtonMode,
        eTPLeftButtonZoneL,
        eTPLeftButtonZoneR,
        eTPLeftButtonZoneT,
        eTPLeftButtonZoneB,
        eTPLeftButtonZoneFlags,
        eTPRightButtonZoneL,
        eTPRightButtonZoneR,
        eTPRightButtonZoneT,
        eTPRightButtonZoneB,
        eTPRightButtonZoneFlags,
        eTPMiddleButtonZoneL,
        eTPMiddleButtonZoneR,
        eTPMiddleButtonZoneT,
        eTPMiddleButtonZoneB,
        eTPMiddleButtonZoneFlags,
        eTPSlaveLeftButtonZoneL,
        eTPSlaveLeftButtonZoneR,
        eTPSlaveLeftButtonZoneT,
        eTPSlaveLeftButtonZoneB,
        eTPSlaveLeftButtonZoneFlags,
        eTPSlaveRightButtonZoneL,
        eTPSlaveRightButtonZoneR,
        eTPSlaveRightButtonZoneT,
        eTPSlaveRightButtonZoneB,
        eTPSlaveRightButtonZoneFlags,
        eTPSlaveMiddleButtonZoneL,
        eTPSlaveMiddleButtonZoneR,
        eTPSlaveMiddleButtonZoneT,
        eTPSlaveMiddleButtonZoneB,
        eTPSlaveMiddleButtonZoneFlags,
        eTP1FingerPressButtonAction,
        eTP2FingerPressButtonAction,
        eTP3FingerPressButtonAction,
        eTPLeftRightSideZoneWidth,
        eTPPhysButtonForCornerClick,
        eTPPhysButtonForRightClick,
        // Clickable-pad click processing.
        eTPKnapdeckDebounceTime,
        eTPKnapdeckButtonUnrollMoveLimit,
        eTPKnapdeckButtonUnrollPacketLimit,
        eTPKnapdeckButtonNoMotionPacketCount,
        eTPKnapdeckButtonNoMotionPacketThreshold,
        eTPKnapdeckButtonPacketSuppressLimit,
        eTPFingerDownPacketSuppressLimit,
        eTPEnable2BtnKnapdeckFingerInBtnZoneCheck,
        eTPKnapdeckLeftClickWithNoFinger,
        eTPForce2FClickTo1FClickOrNoClick,
        eTPMaxValidDistanceOfTwoFingersFor2FClicking,
        eTPMaxMotionAllowedForStationaryFinger,
        eTPSuppressMotionWhenFingerInButtonZoneWithHighZ,
        eTPMaxMotionAllowedForHighZButtonZoneFinger,
        eTPHighZThresholdAllowedForHighZButtonZoneFinger,
        eTPInitialMotionDistanceThreshold,
        eTPInitialMotionDistanceInButtonZoneThreshold,
        eTPSuppressCursorInButtonZone,
        eTPMinMotionInButtonZone,
        // Tapping, dragging and gestures.
        eTPGestures,
        eTPSecGestures,
        eTPTappingSpeed,
        eTPTapAbsDelta,
        eTPTappingMotionMickeysLimit,
        eTPTouchThreshold,
        eTPFingerUpThreshold,
        eTPFingerUpTapHoldoff,
        eTP2FingerTapAction,
        eTP3FingerTapAction,
        eTPMultiFingerTapFlags,
        eTPMultifingerTapsDebounceTime,
        eTPAllow2FTapWithRestingFinger,
        eTPDragLockAutoReleaseTime,
        eTPForceReleaseDragLockAutoReleaseTime,
        eTPEnableImmediateDragLockRelease,
        eTPTouchHoldToDragTimeOut,
        eTPAllowDragWith2ndFinger,
        eTPMaxFastDragXRadiusMicrons,
        eTPMaxFastDragYRadiusMicrons,
        eTPAllowDoubleTapDisable,
        eTPDoubleTapOnOffDeviceWhenTapDisabled,
        eTPEnableTapFor5BCPPegletModeState,
        eTPTouchZoneTimeOut,
        // Pointer motion and momentum.
        eTPPointerMotionSpeed,
        eTPCursorMotion,
        eTPCursorSpeed,
        eTPModKeyCursorSpeed,
        eTPModKeyCursorConstrainXY,
        eTPTW3Transform,
        eTPTW3CoefficientA,
        eTPTW3CoefficientB,
        eTPTW3CoefficientC,
        eTPTW3CoefficientD,
        eTPMomentumMotion,
        eTPMomentumMotionFriction,
        eTPMomentumBounceSpeed,
        eTPMomentumMotionBufferSize,
        eTPMomentumMotionThreshold,
        // Noise, jitter, jumps and recalibration.
        eTPJitterSuppressPixels,
        eTPJitterEdgeBound,
        eTPZNoiseThreshold,
        eTPMaxInterpacketDistance,
        eTPMaxSnappedAxisDistance,
        eTPMaxNonJumpDistance,
        eTPSuppressPossibleJumps,
        eTPPossibleJumpDistance,
        eTPPossibleJumpSpeed,
        eTPFingerCountChangeSuppressPackets,
        eTPContinuouslyFilterOutProxZPacket,
        eTPAllowZGapBetweenNearTwoPackets,
        eTPFWFilterEnable,
        eTPSuppressMoisture,
        eTPForceHasBounceBack,
        eTPAutoRecalibration,
        eTPAutoRecalibrationRotBug,
        // Device state, illumination and enabling by strokes.
        eTPReportRate,
        eTPBtnSensitivity,
        eTPIlluminationState,
        eTPIlluminationLoginTime,
        eTPIlluminationTimeOnTouch,
        eTPDeviceEnableStrokeDirectionChangeThreshold,
        eTPDeviceEnableStrokeMotionDistanceThreshold,
        eTPDeviceEnableStrokeVMotionDistanceThreshold,
        eTPDeviceEnableStrokeSpeedThreshold,
        eTPDeviceEnableStrokeQualifiedCountThreshold,
        eTPDeviceEnableStrokeQualifiedTimeoutFactor,
        eTPDeviceEnabledByStrokesFlag,
        eTPNamedParamCount,
        // Without a name: one that nothing reads, and the side-zone pressure threshold, whose load
        // always gives its default 0.
        eTPUnnamed = eTPNamedParamCount,
        eTPSideZonePressureThreshold,
        eTPParamCount,
    };

    // Where the load reads a setting: through its item (GetParameter, then SetAttributes, whose
    // failure the load passes over); as a user setting under the device key or without a key (the
    // driver default for state 1, 0 for other states); as a driver value under the device key or
    // without a key, or as a value of the driver service's parameters, whatever the state. None
    // for the settings that only give a default.
    enum ESettingSource : uint8_t
    {
        eSourceNone,
        eSourceItem,
        eSourceUser,
        eSourceUserNoKey,
        eSourceDriver,
        eSourceDriverNoKey,
        eSourceService,
    };
    // What becomes of a setting's value: its member takes the default with the configurable
    // defaults; the member keeps any non-zero value as 1; the value lives in the device; the
    // member starts at the row's own default whatever default the setting was given.
    enum ESettingTraits : uint8_t
    {
        eSettingPlain = 0,
        eSettingDefaulted = 0x1,
        eSettingFlag = 0x2,
        eSettingHeldByDevice = 0x4,
        eSettingFixedStart = 0x8,
    };
    // One setting, declared once: name (none for the two unnamed ones), default without the
    // device's conditions, access class, the driver API item that serves it (0 for none), the
    // member that keeps its value as it is (none where a step of its own packs, rounds, turns or
    // converts it, or where the device keeps it), where the load reads it, and its traits.
    struct SParameterDefinition
    {
        const char* name;
        uint32_t defaultValue;
        int32_t accessClass;
        uint32_t item;
        uint32_t CTPFilter::*member;
        ESettingSource source;
        uint8_t traits;
    };
    static const SParameterDefinition s_ParameterDefinitions[eTPParamCount];

    // Extended capability word 4 under this mask: 0x100000 or 0x100 on a clickable pad.
    static constexpr uint32_t kExtCaps4ClickPadMask = 0x100100;
    // "KnapdeckButtonMode" bits read here: buttons decoded by finger count, and the Y centre taken
    // between the top of the usable area and the top of the left button area.
    static constexpr uint32_t kKnapdeckModeFingerCount = 0x4;
    static constexpr uint32_t kKnapdeckModeCenterAboveButtons = 0x80;
    // "SuppressPossibleJumps" bits that hold each processed packet back by one.
    static constexpr uint32_t kSuppressJumpsDelayBits = 0x37;
    // Extended capability word 1: finger-count packets; no upper X clip and no X scaling.
    static constexpr uint32_t kExtCaps1FingerCounts = 0x200;
    static constexpr uint32_t kExtCaps1NoUpperXClip = 0x10000;
    // The minimum speed of mode 2 of "SuppressCursorInButtonZone" (no setting loads it).
    static constexpr uint32_t kMinButtonZoneSpeed = 40;
    // The word of an axis's auxiliary words that holds its speed (counts per packet).
    static constexpr int kAxisSpeed = 0;
    // Border exit lines lie this far inside their border lines.
    static constexpr int32_t kBorderExitDistance = 160;

    CTPFilter(CFilterDriver* driver, CFilterDevice* device);
    // The last touchpad filter unregisters the keyboard hook.
    ~CTPFilter() override;

    // Every member fed by a parameter takes that parameter's default as a load would store it,
    // with the fixed values some of them start at whatever default their setting was given.
    void SetConfigurableDefaults() override;
    // The runtime state cleared, the axes reset, then SetDerivedMembers.
    void SetNonConfigurableDefaults() override;
    // The enable-by-strokes members: distances and speed in device units, the rest as they are.
    void SetDeviceEnableByStrokesConfigurableDefaults();
    // The axes' sources, scaling, usable area and centres, the border, exit and corner lines, the
    // aspect ratio and the flags that follow the device; also the device's bounce-back and
    // packet-delay flags. Runs after any change of the rotation, rims, borders, corners,
    // "KnapdeckButtonMode" or the device's geometry.
    void SetDerivedMembers();

    // The settings into their members, after the base filter and its palm detector: state 0 the
    // user's settings, 1 the driver defaults (nothing is written); any other state gives 0 to the
    // item and user settings. Answers the base filter's load.
    uint32_t APILoadState(_EDefaultState state) override;
    // The settings as their items serve them, written as the user's values, then the base
    // filter's: 0x20040000, or 0xE004000E after every write was tried when a read or write failed.
    uint32_t APISaveState() override;

    // The current value of an item: the member (packed, device-held or forwarded), a device or
    // axis item or the palm detector's tap verdict. An item not served here
    // answers 0xE0040009 with the value 0.
    uint32_t GetAttributes(uint32_t item, uint32_t* value) override;
    // Stores an item's value as its member (or a writable axis field) keeps it, with what the
    // change sets off; 0xE0040001
    // for an item not known here (or a device-held one without a device), 0xE0040011 when the
    // device refuses the value.
    uint32_t SetAttributes(uint32_t item, uint32_t value) override;
    // The setting behind an item under the device key: the user's value (state 0) or the driver
    // default (state 1); 0 for other states and for items without a setting.
    uint32_t GetParameter(uint32_t item, _EDefaultState state);
    // The touchpad parameter that an item serves; -1 for none.
    static int ParameterOfItem(uint32_t item);

    // The keyboard hook that the first touchpad filter registers for all of them. Its user data is
    // that first filter, which may be gone: the hook keeps class-wide state only.
    static int KeyboardHook(uint32_t scanCode, uint32_t flags, uint32_t time, void* userData);
    // Touchpad filters alive, and the hook they share (none while no filter lives).
    static int32_t GetInstanceCount() { return s_lRefCount.load(); }
    static HKEYBOARDHOOK GetKeyboardHookHandle() { return s_hKeyboardHook; }

    // A resolution in dots per metre as the driver items serve it: dots per inch, rounded,
    // (m * 254 + 5000) / 10000 in unsigned 32-bit arithmetic.
    static uint32_t CountsPerMeterToDotsPerInch(uint32_t countsPerMeter);
    // The X axis's resolution in dots per inch, as item 0x10001F8 serves it.
    uint32_t GetXDotsPerInch() const;
    // A stroke threshold in device units: value * (X dots per inch) / 1000, unsigned 32-bit.
    uint32_t StrokeThresholdInDeviceUnits(uint32_t value) const;
    // "PointerMotionSpeed" as it is kept: 256 as it is, any other v as (v + 8) with the low four
    // bits cleared.
    static uint32_t RoundPointerMotionSpeed(uint32_t value);

    // The report rate the pipeline counts time in: the device's high rate while it runs at it and
    // the full-rate flag is set, else its low rate; 0 without a device.
    uint32_t CurrentReportRate() const;

    // --- Driver API items (TPFilterItems.cpp, TPFilterDeviceItems.cpp) ---

    // The access word of an item and the check of the value offered with it; a validate-and-set
    // request needs the value. Items not served here go to the base filter.
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode) override;
    // Settings items: the driver default for state 1, else the current value; the device and axis
    // items the current value in every state; the special items as they answer.
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override;
    // Stores the value and sets off what the change calls for.
    uint32_t APISetItem(CAPI* api, uint32_t item) override;
    // The items behind the settings: the touchpad's own and the four of the palm detector and the
    // base filter.
    static int IsSettingsItem(uint32_t item);
    // The device-information and axis items, all of them or the axis items that can be written.
    static int IsDeviceItem(uint32_t item);
    static int IsWritableAxisItem(uint32_t item);
    // A device or axis item's current value: 0x20040000, 0xE0040001 for a kind outside the kind
    // table, 0xE0040009 for an item that is not one of them.
    uint32_t GetDeviceItemAttributes(uint32_t item, uint32_t* value);
    // Stores a writable axis item's field alone (the scaling is not run again); 0xE0040001 for
    // any other item.
    uint32_t SetAxisItemAttributes(uint32_t item, uint32_t value);
    // The words that describe the device to clients.
    uint32_t ModelWord() const;
    uint32_t CapabilityWord() const;
    // 0xE0040001 for a kind outside the table, with 0 in the word.
    uint32_t KindWord(uint32_t* word) const;
    // A resolution in dots per inch as dots per metre: ((v * 10000 + 127) >> 1) / 127, unsigned
    // 32-bit.
    static uint32_t DotsPerInchToCountsPerMeter(uint32_t dotsPerInch);
    // Applies a bounce to a momentum under way; non-zero when applied.
    int MomentumApplyBounce(TP_MomentumBounceFlags flags);

    // --- Packet pipeline ---

    // The pipeline: finger swap (not in a finger filter), normalisation, then by packet type the
    // extended-W, Trundix or absolute steps, or the base filter. 0 drops the packet.
    int ProcessPacket(SRawPacket* raw, SProcessedPacket* packet) override;
    using CPDFilter::ProcessPacket;
    // The steps of an absolute packet in their fixed order; always 1.
    int ProcessAbsolutePacket(SAbsolutePacket* raw, SProcessedPacket* packet);
    // Steps of an absolute packet: the smoothed Z and the histories; the recalibration by Z; the
    // resting momentum of a clickable pad; a lift (the finger count kept); the absolute mapping.
    void UpdateSmoothedZAndHistories(bool highRate);
    void RecalibrateByZ(uint32_t width, bool highRate);
    void ProcessRestingMomentum(SProcessedPacket* packet, uint32_t count, bool momentumAllowed);
    uint32_t ProcessFingerUp(SProcessedPacket* packet, uint32_t status, uint32_t count);
    void MapAbsolutePosition(SProcessedPacket* packet, bool fingerDown);
    // The firmware Z filter: the first packets of a light touch and a packet whose Z jumps from
    // the last one while a finger is there.
    bool IsPacketShouldBeSkipedByFWFilter(SRawPacket* raw);
    // Keeps a touchpad packet (1) unless it clicks or drags while a stick button is down or was
    // released too recently.
    int FilterTouchPadForStickButtons(SRawPacket* raw, SProcessedPacket* packet);
    // Inside the landing offsets: the finger-down bit; outside: the proximity bit.
    bool IsPacketLanded(SProcessedPacket* packet);
    void SetPacketFingerCountAndContactID(uint32_t count, SProcessedPacket* packet);
    void SetPacketFingerInfo(uint32_t count, SProcessedPacket* packet);

    int IsFinger(uint8_t z) override;
    virtual int IsFingerProximity(uint8_t z);
    int IsFingerDown() override;
    int IsMomentumActive() override;
    uint32_t GetGestureTimerCounter() override;
    int AreButtonActionsEnabled() override;
    virtual void RequestRecal();
    // The absolute mapping ends with its owner's connection.
    void OnApiClose(uint32_t connection) override;
    // Deferred work: 0 saves the rim offsets as the pad reports them, 1 ends a locking drag.
    virtual void ThreadFunction(uint32_t workCode);
    void ThreadFunction() override;

    // Under a multi-finger filter: the finger this filter follows.
    uint32_t GetFingerFilterIndex() const { return m_ulFingerFilterIndex; }
    uint32_t GetDecodedButtons() override { return m_ulDecodedButtons; }
    void SetDecodedButtons(uint32_t buttons) override { m_ulDecodedButtons = buttons; }
    uint32_t GetKnapdeckState() override { return m_ulKnapdeckState; }
    void SetKnapdeckState(uint32_t state) override { m_ulKnapdeckState = state; }
    uint32_t GetMultiFingerDebounceStartTime() override { return m_ulMultiFingerDebounceStartTime; }
    void SetMultiFingerDebounceStartTime(uint32_t time) override { m_ulMultiFingerDebounceStartTime = time; }
    uint32_t GetFingerInitDownTime() override { return m_ulFingerInitDownTime; }
    void SetFingerInitDownTime(uint32_t time) override { m_ulFingerInitDownTime = time; }
    uint32_t GetMaxFingerCountInButtonClicking() override { return m_ulMaxFingerCountInButtonClicking; }
    void SetMaxFingerCountInButtonClicking(uint32_t count) override { m_ulMaxFingerCountInButtonClicking = count; }
    uint32_t GetLastButtonChangeSeqNo() override { return m_ulLastButtonChangeSeqNo; }
    uint32_t GetLastButtonChangeGrpNo() override { return m_ulLastButtonChangeGrpNo; }
    uint32_t GetLastButtonUpToDownSeqNo() override { return m_ulLastButtonUpToDownSeqNo; }
    void SetLastButtonChangeSeqNo(uint32_t sequence) override { m_ulLastButtonChangeSeqNo = sequence; }
    void SetLastButtonChangeGrpNo(uint32_t group) override { m_ulLastButtonChangeGrpNo = group; }
    void SetLastButtonUpToDownSeqNo(uint32_t sequence) override { m_ulLastButtonUpToDownSeqNo = sequence; }

    // The recent-packet search of the button and motion code: the queue entries of sequence - 1
    // back to sequence - count; the first of the finger whose ExtendedState has every bit of the
    // mask, else the entry looked at last (none when count is 0), which the caller tests again.
    SProcessedPacket* FindRecentPacket(uint32_t count, uint32_t sequence, int32_t finger, uint32_t mask);
    // The button areas as the button and motion code test them (a bound of -1 is an open side).
    int IsInButtonZone(SProcessedPacket* packet, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom);
    int IsInLeftButtonZone(SProcessedPacket* packet, int thisFingerOnly);
    int IsInRightButtonZone(SProcessedPacket* packet, int thisFingerOnly);
    int IsInSlaveLeftButtonZone(SProcessedPacket* packet);
    int IsInSlaveRightButtonZone(SProcessedPacket* packet);
    int IsInSlaveMiddleButtonZone(SProcessedPacket* packet);
    int IsInAnyButtonZone(SProcessedPacket* packet);
    // The area marks of a packet with a finger near the pad: left and right area (rectangle or
    // button zone) on a clickable pad, and a resting-finger zone on every pad.
    void SetAreaMarks(SProcessedPacket* packet);

    // --- Coordinate normalisation ---

    // Half Z, rotation, Y linearisation, clipping, scaling and inversion, in that order.
    void NormalizePacketData(int32_t& x, int32_t& y, uint8_t& z);
    void NormalizeAbsolutePacket(SAbsolutePacket* raw) override;
    void NormalizeSecondaryFingerPacket(SSecondaryFingerPacket* raw) override;
    // Moves an older sensor's origin while the belief in its low coordinate band is positive.
    void ModernizeAbsPacket(SAbsolutePacket* raw);
    // True when the belief changed its sign.
    bool UpdateASICBelief(SAbsolutePacket* raw);
    // The radial angle of the filtered position around the centre, in 1/32 degree, and the
    // distance to the edge. The angle is worked out when it is asked for: nothing in the packet
    // path reads it.
    void CalcRadialCoords();
    int32_t GetASICBelief() const { return m_lASICBelief; }
    uint32_t GetRadialAngle() const;

    // --- Steps of later features (finger packets, taps, buttons, motion, momentum, artifacts) ---

    int ProcessExtendedWModePacket(SExtendedWModePacket* raw, SProcessedPacket* packet);
    int ProcessSecondaryFingerPacket(SSecondaryFingerPacket* raw, SProcessedPacket* packet);
    int ProcessFingerCountPacket(SFingerCountPacket* raw, SProcessedPacket* packet);
    int ProcessTrundixPacket(STrundixPacket* raw, SProcessedPacket* packet);
    // On a clickable pad whose primary finger rests on a button area while the secondary one
    // moves, rewrites each packet as the other finger's, so that the moving finger steers.
    void SwapPrimaryAndSecondaryFingerPacket(SRawPacket* raw);
    // A position between this finger's last packet and the current one, for a pad whose two
    // fingers' packets alternate; 1 when out holds it.
    int CalculateInterpolatedPacket(SRawPacket* raw, SRawPacket* interpolated) override;
    // The distance of two absolute packets' positions.
    int DistanceTwoFingers(SRawPacket* a, SRawPacket* b);
    void FingerDownProcessing(SProcessedPacket* packet, uint32_t fingerCount);
    void FingerUpProcessing(SProcessedPacket* packet);
    void ProcessGestButtons(SProcessedPacket* packet);
    void CancelLockingDrag(int send);
    // Turns the touch that ended into a tap: its corner or finger bits, its delay and click window.
    void DecodeTap(SProcessedPacket* packet);
    // Corner touches: kind 2 held, 4 ended in a corner, 8 hold-to-drag.
    void DecodeTouch(SProcessedPacket* packet, uint32_t kind);
    // 1 when this corner tap completes a double tap.
    int DecodeDoubleTap(uint32_t action, SProcessedPacket* packet);
    void DoActionWhenDecodingTouch(uint32_t action);
    // 1 when the packet carried a two- or three-finger tap and its action was added.
    int SetMultipleFingerTapAction(SProcessedPacket* packet);
    // 1 when the touch that ended was a one-finger touch in a corner that taps the device on or off.
    int IsEnableDisableTap();
    using CPDFilter::ProcessPhysicalButtons;
    using CPDFilter::SetButtonStateBits;
    void ProcessPhysicalButtons(uint32_t rawButtons, SProcessedPacket* packet);
    void SetButtonStateBits(SProcessedPacket* packet);
    int ShouldPlaybackMotion(SAbsolutePacket* raw, SProcessedPacket* packet, uint32_t fingerCount, int fingerDown,
                             uint32_t& count);
    void PlayBackClickMotion(SProcessedPacket* packet, uint32_t count);
    void ProcessConstrainMotion();
    // Whether this packet's motion is to be suppressed; a packet held back is marked and gets 0.
    int ShouldSuppressMotion(SProcessedPacket* packet, uint32_t fingerCount);
    // A jump over the finger's last packets in the queue (the delayed packet's motion is cleared).
    int ShouldSuppressMotionByMultiplePacketsCheck(SProcessedPacket* packet, uint32_t fingerCount, int afterLift);
    void CalculatePointerMotion(SProcessedPacket* packet);
    void ApplyAntiJitterAlgorithm(SProcessedPacket* packet);
    void SuppressMotionOnCurrentPacket(SProcessedPacket* packet);
    // The distance toward the edge the finger moves to; on a round pad from the rim, by the
    // finger's offset (dx, dy) from the centre.
    void SetOrthDistance(int roundPad, int32_t dx, int32_t dy);
    int IsScrollPacketTransition(SProcessedPacket* packet);
    void ApplyEdgeMotion(SProcessedPacket* packet);
    void TrackBezelExtremes();
    // 1 when stopped (or nothing ran), 0 when the timer would not stop.
    int MomentumMotionStop(int sendClosingPacket);
    void DoMomentum();
    // The momentum inputs of an axis for its history.
    int32_t MomentumMotionInput(CAxisInformation& axis);
    int bSuppressArtifact();
    void EnableDevicebyStrokes(SProcessedPacket* packet);

    // Modifier keys held, as the keyboard hook keeps them: Shift 0x1 (left) and 0x2 (right),
    // Ctrl 0x4 (left) and 0x8 (right), Alt 0x10 (left) and 0x20 (right).
    static uint32_t s_bmkState;

    // The flag words split into their members (gets pack them back, with the settings items).
    void SetGesturesFlags(uint32_t value);
    void SetSecGesturesFlags(uint32_t value);
    void SetRimdriftFlags(uint32_t value);
    void SetCursorMotionFlags(uint32_t value);

    CParameter& GetTPParameter(ETPParameter index) { return m_TPParameters[index]; }
    CButtonZoneManager& GetButtonZoneManager() { return m_ButtonZoneManager; }
    CRestingFingerZoneManager& GetRestingFingerZoneManager() { return m_RestingFingerZoneManager; }
    const CAxisInformation& GetXAxis() const { return m_XAxis; }
    const CAxisInformation& GetYAxis() const { return m_YAxis; }

protected:
    // A clickable pad: extended capability word 4 under kExtCaps4ClickPadMask is 0x100000 or 0x100.
    int IsClickPad() const;
    // The device has been switched back from RMI to its PS/2 side.
    int IsRevertedToPS2() const;
    // The defaults that depend on the device, set into the parameters at construction.
    void SetConditionalDefaults();
    // The packet's point (X, else RawX; Y, else RawY) in an area whose bound -1 is an open side;
    // only with Z above 7.
    int PointInArea(const SProcessedPacket* packet, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) const;
    // The same point in the area whatever the packet's Z.
    int PositionInArea(const SProcessedPacket* packet, uint32_t left, uint32_t right, uint32_t top,
                       uint32_t bottom) const;
    // The current touch came down in the left or right area (the rectangles alone).
    int TouchBeganInLeftOrRightArea() const;
    // A time in ms as packets at the report rate in use.
    uint32_t MsToPackets(uint32_t ms) const;
    // A multi-finger pad outside packet-group mode: each finger's packets come at half rate.
    int IsMultiFingerPadOutsideGroupMode() const;
    // The length of the touch that ended, in packets, doubled where several fingers shared the rate.
    uint32_t LastTouchLength() const;
    // The corners (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) holding a point;
    // bottomRaise lifts the bottom corners' y bounds.
    int IsInCorner(int corner, uint32_t x, uint32_t y, uint32_t bottomRaise) const;
    uint32_t CornerAction(int corner) const;
    uint32_t CornerFlag(int corner) const;
    // A point in an area whose bound -1 is an open side.
    static int PointInBounds(uint32_t x, uint32_t y, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom);
    // Whether the lift that ended the touch decides a tap (hold-off and raw Z).
    bool JudgeTapAtLift(SProcessedPacket* packet, uint32_t upPackets);
    void JudgeTap(SProcessedPacket* packet, uint32_t touchLength);
    // Distance in microns of a step in counts per axis.
    uint32_t DistanceMicrons(int32_t dx, int32_t dy) const;
    // The motion between two packets per axis: |step| * 2 * dt / 25, dt clamped to 12..16 ms
    // unless told otherwise.
    static void ScaledMotion(const SProcessedPacket& a, const SProcessedPacket& b, bool clampTime, uint32_t& x,
                             uint32_t& y);
    // The packet before this one in the queue (this filter's last packet without a queue).
    SProcessedPacket* PreviousPacket(SProcessedPacket* packet);
    // The touch-down's button areas: the left area, button zone 1, the right area, button zone 2,
    // or a side strip.
    int IsInLandingArea(SProcessedPacket* packet);
    // One finger in the left area, button zone 1 or the right area (this finger only).
    int IsInLeftOrRightArea(SProcessedPacket* packet);
    // The smoothing and gain step of a continuing touch, and the end of its motion step.
    void SmoothAndScaleMotion(SProcessedPacket* packet, uint32_t fingerCount);
    // The device's sub-type from extended capability word 1.
    uint32_t DeviceSubType() const;
    // The palm detector's and the working-device switcher's parts of the pipeline.
    void PalmUpdateFromAbsolutePacket(SAbsolutePacket* raw);
    uint32_t PalmButtonsInViolation();
    void PalmCheckForMultipleButtonViolations(uint32_t mask, SAbsolutePacket* raw);
    void PalmUpdateFromProcessedPacket(SProcessedPacket* packet, uint32_t status);
    void SwitcherStickWorking();
    void SwitcherProcessPacket(SProcessedPacket* packet);
    // The rim offsets as the filter sees the pad, from the four settings as the pad reports them.
    void SetRotatedRimOffsets(uint32_t left, uint32_t right, uint32_t bottom, uint32_t top);

    // The member that keeps a setting's value as it is given (its row's); none for the settings
    // that are packed into flags, rounded, cut to a byte, converted or kept in the device.
    uint32_t* PlainMemberOfParameter(ETPParameter index);
    // A setting's value where its row says the load reads it (not for item settings).
    uint32_t ReadSetting(ETPParameter index, const char* key, _EDefaultState state);
    // A setting loaded as its row says: an item setting through its item, any other read into
    // its member.
    void LoadSetting(ETPParameter index, const char* key, _EDefaultState state);
    // The three button areas as the placement of the button zones sees them.
    void PlaceButtonZones();

    // --- Geometry, orientation and rim ---
    uint32_t m_ulInvertX = 0;
    uint32_t m_ulInvertY = 0;
    uint32_t m_ulAutoAdjustingBezel = 0;
    // The rim offsets after the rotation: left, right, bottom and top as the filter sees the pad.
    uint32_t m_ulRimLeftOffset = 0;
    uint32_t m_ulRimRightOffset = 0;
    uint32_t m_ulRimBottomOffset = 0;
    uint32_t m_ulRimTopOffset = 0;
    // Landing offsets.
    uint32_t m_ulProxOffsetTop = 0;
    uint32_t m_ulProxOffsetBottom = 0;
    uint32_t m_ulProxOffsetLeft = 0;
    uint32_t m_ulProxOffsetRight = 0;

    // --- Edges, borders, corners and edge motion ---
    uint32_t m_ulLeftBorderWidth = 0;
    uint32_t m_ulRightBorderWidth = 0;
    uint32_t m_ulTopBorderHeight = 0;
    uint32_t m_ulBottomBorderHeight = 0;
    uint32_t m_ulTopBorderHeightVert = 0;
    uint32_t m_ulBottomBorderHeightVert = 0;
    uint32_t m_ulRimdriftDisableFlags = 0;
    // "Rimdrift": on (bit 0 or 1), also while moving (bit 1), speed follows pressure (bit 2),
    // never applied (bit 3), modes follow buttons and drags (bit 4).
    uint32_t m_bRimdrift = 0;
    uint32_t m_bRimdriftWhileMoving = 0;
    uint32_t m_bRimdriftPressureSpeed = 0;
    uint32_t m_bRimdriftNever = 0;
    uint32_t m_bRimdriftFollowButtons = 0;
    uint32_t m_ulRimdriftSpeed = 0;
    uint32_t m_ulTopLeftCornerWidth = 0;
    uint32_t m_ulTopLeftCornerHeight = 0;
    uint32_t m_ulTopLeftCornerAction = 0;
    uint32_t m_ulTopRightCornerWidth = 0;
    uint32_t m_ulTopRightCornerHeight = 0;
    uint32_t m_ulTopRightCornerAction = 0;
    uint32_t m_ulBottomLeftCornerWidth = 0;
    uint32_t m_ulBottomLeftCornerHeight = 0;
    uint32_t m_ulBottomLeftCornerAction = 0;
    uint32_t m_ulBottomRightCornerWidth = 0;
    uint32_t m_ulBottomRightCornerHeight = 0;
    uint32_t m_ulBottomRightCornerAction = 0;
    uint32_t m_ulTopLeftCornerFlag = 0;
    uint32_t m_ulTopRightCornerFlag = 0;
    uint32_t m_ulBottomLeftCornerFlag = 0;
    uint32_t m_ulBottomRightCornerFlag = 0;
    uint32_t m_ulXScrollStartThreshold = 0;
    uint32_t m_ulYScrollStartThreshold = 0;

    // --- Clickable-pad button areas and press actions (bounds in pad units, -1 an open side) ---
    uint32_t m_ulKnapdeckButtonMode = 0;
    uint32_t m_ulLeftButtonZoneL = 0;
    uint32_t m_ulLeftButtonZoneR = 0;
    uint32_t m_ulLeftButtonZoneT = 0;
    uint32_t m_ulLeftButtonZoneB = 0;
    uint32_t m_ulLeftButtonZoneFlags = 0;
    uint32_t m_ulRightButtonZoneL = 0;
    uint32_t m_ulRightButtonZoneR = 0;
    uint32_t m_ulRightButtonZoneT = 0;
    uint32_t m_ulRightButtonZoneB = 0;
    uint32_t m_ulRightButtonZoneFlags = 0;
    uint32_t m_ulMiddleButtonZoneL = 0;
    uint32_t m_ulMiddleButtonZoneR = 0;
    uint32_t m_ulMiddleButtonZoneT = 0;
    uint32_t m_ulMiddleButtonZoneB = 0;
    uint32_t m_ulMiddleButtonZoneFlags = 0;
    uint32_t m_ulSlaveLeftButtonZoneL = 0;
    uint32_t m_ulSlaveLeftButtonZoneR = 0;
    uint32_t m_ulSlaveLeftButtonZoneT = 0;
    uint32_t m_ulSlaveLeftButtonZoneB = 0;
    uint32_t m_ulSlaveLeftButtonZoneFlags = 0;
    uint32_t m_ulSlaveRightButtonZoneL = 0;
    uint32_t m_ulSlaveRightButtonZoneR = 0;
    uint32_t m_ulSlaveRightButtonZoneT = 0;
    uint32_t m_ulSlaveRightButtonZoneB = 0;
    uint32_t m_ulSlaveRightButtonZoneFlags = 0;
    uint32_t m_ulSlaveMiddleButtonZoneL = 0;
    uint32_t m_ulSlaveMiddleButtonZoneR = 0;
    uint32_t m_ulSlaveMiddleButtonZoneT = 0;
    uint32_t m_ulSlaveMiddleButtonZoneB = 0;
    uint32_t m_ulSlaveMiddleButtonZoneFlags = 0;
    uint32_t m_ul1FingerPressButtonAction = 0;
    uint32_t m_ul2FingerPressButtonAction = 0;
    uint32_t m_ul3FingerPressButtonAction = 0;
    uint32_t m_ulLeftRightSideZoneWidth = 0;
    uint32_t m_ulPhysButtonForCornerClick = 0;
    uint32_t m_ulPhysButtonForRightClick = 0;

    // --- Clickable-pad click processing ---
    uint32_t m_ulKnapdeckDebounceTime = 0;
    uint32_t m_ulKnapdeckButtonUnrollMoveLimit = 0;
    uint32_t m_ulKnapdeckButtonUnrollPacketLimit = 0;
    uint32_t m_ulKnapdeckButtonNoMotionPacketCount = 0;
    uint32_t m_ulKnapdeckButtonNoMotionPacketThreshold = 0;
    // Never 0: a stored 0 is kept as 1.
    uint32_t m_ulKnapdeckButtonPacketSuppressLimit = 0;
    uint32_t m_ulFingerDownPacketSuppressLimit = 0;
    uint32_t m_bEnable2BtnKnapdeckFingerInBtnZoneCheck = 0;
    uint32_t m_bKnapdeckLeftClickWithNoFinger = 0;
    uint32_t m_ulForce2FClickTo1FClickOrNoClick = 0;
    uint32_t m_ulMaxValidDistanceOfTwoFingersFor2FClicking = 0;
    uint32_t m_ulMaxMotionAllowedForStationaryFinger = 0;
    uint32_t m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ = 0;
    uint32_t m_ulMaxMotionAllowedForHighZButtonZoneFinger = 0;
    uint32_t m_ulHighZThresholdAllowedForHighZButtonZoneFinger = 0;
    uint32_t m_ulInitialMotionDistanceThreshold = 0;
    uint32_t m_ulInitialMotionDistanceInButtonZoneThreshold = 0;
    uint32_t m_ulSuppressCursorInButtonZone = 0;
    uint32_t m_ulMinMotionInButtonZone = 0;

    // --- Tapping, dragging and gestures ---
    // "Gestures": tapping (bit 0), tap-and-hold drag (bit 1), locking drag (bit 2), bits 3, 8, 9.
    uint32_t m_bGestureTapping = 0;
    uint32_t m_bGestureTapAndHoldDrag = 0;
    uint32_t m_bGestureLockingDrag = 0;
    uint32_t m_bGestureBit3 = 0;
    uint32_t m_bGestureBit8 = 0;
    uint32_t m_bGestureBit9 = 0;
    // "SecGestures" bit 0: corner taps and corner touches.
    uint32_t m_bSecGestures = 0;
    uint32_t m_ulTappingSpeed = 0;
    uint32_t m_ulTapAbsDelta = 0;
    uint32_t m_ulTappingMotionMickeysLimit = 0;
    uint8_t m_ucTouchThreshold = 0;
    // 255 turns each off.
    uint8_t m_ucFingerUpThreshold = 0;
    uint8_t m_ucFingerUpTapHoldoff = 0;
    uint32_t m_ul2FingerTapAction = 0;
    uint32_t m_ul3FingerTapAction = 0;
    uint32_t m_ulMultiFingerTapFlags = 0;
    uint32_t m_ulMultifingerTapsDebounceTime = 0;
    uint32_t m_bAllow2FTapWithRestingFinger = 0;
    uint32_t m_ulDragLockAutoReleaseTime = 0;
    uint32_t m_ulForceReleaseDragLockAutoReleaseTime = 0;
    uint32_t m_ulEnableImmediateDragLockRelease = 0;
    uint32_t m_ulTouchHoldToDragTimeOut = 0;
    uint32_t m_bAllowDragWith2ndFinger = 0;
    uint32_t m_ulMaxFastDragXRadiusMicrons = 0;
    uint32_t m_ulMaxFastDragYRadiusMicrons = 0;
    uint32_t m_bAllowDoubleTapDisable = 0;
    uint32_t m_ulDoubleTapOnOffDeviceWhenTapDisabled = 0;
    uint32_t m_ulEnableTapFor5BCPPegletModeState = 0;
    uint32_t m_ulTouchZoneTimeOut = 0;

    // --- Pointer motion and momentum ---
    uint32_t m_ulPointerMotionSpeed = 0;
    // "CursorMotion": cursor-speed scaling always (bit 0), dominant-axis motion (bit 1), lock to
    // the first axis (bit 2).
    uint32_t m_bCursorSpeedAlways = 0;
    uint32_t m_bDominantAxisMotion = 0;
    uint32_t m_bLockToFirstAxis = 0;
    uint32_t m_ulCursorSpeed = 0;
    uint32_t m_ulModKeyCursorSpeed = 0;
    uint32_t m_ulModKeyCursorConstrainXY = 0;
    uint32_t m_ulTW3Transform = 0;
    int64 m_TW3CoefficientA = {};
    int64 m_TW3CoefficientB = {};
    int64 m_TW3CoefficientC = {};
    int64 m_TW3CoefficientD = {};
    uint32_t m_ulMomentumMotion = 0;
    uint32_t m_ulMomentumMotionFriction = 0;
    // The per-axis gain override (items 0x1000249 to 0x100024B) and its scales, 8192 = 1.0.
    uint32_t m_bGainOverride = 0;
    uint32_t m_ulXGainScale = 0;
    uint32_t m_ulYGainScale = 0;

    // --- Noise, jitter, jumps and recalibration ---
    uint32_t m_ulJitterSuppressPixels = 0;
    uint32_t m_ulJitterEdgeBound = 0;
    uint32_t m_ulZNoiseThreshold = 0;
    uint32_t m_ulMaxInterpacketDistance = 0;
    uint32_t m_ulMaxSnappedAxisDistance = 0;
    uint32_t m_ulMaxNonJumpDistance = 0;
    uint32_t m_ulSuppressPossibleJumps = 0;
    uint32_t m_ulPossibleJumpDistance = 0;
    uint32_t m_ulPossibleJumpSpeed = 0;
    uint32_t m_ulFingerCountChangeSuppressPackets = 0;
    uint32_t m_ulContinuouslyFilterOutProxZPacket = 0;
    uint32_t m_ulAllowZGapBetweenNearTwoPackets = 0;
    uint32_t m_ulFWFilterEnable = 0;
    uint32_t m_ulSuppressMoisture = 0;
    uint32_t m_ulForceHasBounceBack = 0;
    uint32_t m_ulAutoRecalibration = 0;
    uint32_t m_ulAutoRecalibrationRotBug = 0;

    // --- Device state, illumination and enabling by strokes ---
    // ("ReportRate", "BtnSensitivity", "IlluminationState" and "IlluminationTimeOnTouch" live in
    // the device.)
    uint32_t m_ulIlluminationLoginTime = 0;
    // Distances and speed in device units.
    uint32_t m_ulDeviceEnableStrokeDirectionChangeThreshold = 0;
    uint32_t m_ulDeviceEnableStrokeMotionDistanceThreshold = 0;
    uint32_t m_ulDeviceEnableStrokeVMotionDistanceThreshold = 0;
    uint32_t m_ulDeviceEnableStrokeSpeedThreshold = 0;
    uint32_t m_ulDeviceEnableStrokeQualifiedCountThreshold = 0;
    uint32_t m_ulDeviceEnableStrokeQualifiedTimeoutFactor = 0;
    uint32_t m_ulDeviceEnabledByStrokesFlag = 0;
    // The Z that the side-zone tests compare against; its setting has no name, so it stays 0.
    uint32_t m_ulSideZonePressureThreshold = 0;

    // --- Geometry derived by SetDerivedMembers ---
    CAxisInformation m_XAxis;
    CAxisInformation m_YAxis;
    // Corner lines, never below 0.
    int32_t m_lTopLeftCornerX = 0;
    int32_t m_lTopLeftCornerY = 0;
    int32_t m_lTopRightCornerX = 0;
    int32_t m_lTopRightCornerY = 0;
    int32_t m_lBottomLeftCornerX = 0;
    int32_t m_lBottomLeftCornerY = 0;
    int32_t m_lBottomRightCornerX = 0;
    int32_t m_lBottomRightCornerY = 0;
    // Usable X span * 256 / usable Y span; 1 for an empty Y span.
    uint32_t m_ulAspectRatio = 0;
    uint32_t m_bMoistureSuppression = 0;
    uint32_t m_bRecalibration = 0;

    // --- Packet pipeline ---
    CHistoryBuffer m_XHistory;
    CHistoryBuffer m_YHistory;
    CHistoryBuffer m_ZHistory;
    CHistoryBuffer m_ZChangeHistory;
    // The pipeline counts time at the device's high report rate while it runs at it.
    uint32_t m_bFullRate = 0;
    // 8 times the report rate the pipeline counts in.
    uint32_t m_ulPacketRate = 0;

    // Raw Z of the current packet, the smoothed Z and its value at the previous packet.
    uint8_t m_ucZ = 0;
    uint32_t m_ulSmoothedZ = 0;
    uint32_t m_ulPrevSmoothedZ = 0;
    // 1 unless the device reports more than one finger in this packet.
    uint32_t m_bOneFinger = 1;
    uint32_t m_ulPacketCount = 0;
    // Consecutive light wide touches, for the recalibration by Z.
    uint32_t m_ulLightTouchCount = 0;
    // The last finger-count word (count in the low byte), 0 for none.
    uint32_t m_ulFingerCountWord = 0;
    SAbsolutePacket m_LastAbsPacket = {};
    uint32_t m_ulLastAbsStatus = 0;
    // Where the finger last landed, and the two landing flags.
    SProcessedPacket m_LandedPacket = {};
    uint32_t m_bLanded = 0;
    uint32_t m_bLandedLatch = 0;
    // A finger filter of a multi-finger filter, and its index there.
    uint32_t m_bFingerFilter = 0;
    uint32_t m_ulFingerFilterIndex = 0;
    // The packet in hand was produced with primary and secondary finger exchanged.
    uint32_t m_bSwapped = 0;
    // The firmware Z filter's last Z and run of low-Z packets.
    uint8_t m_ucFWLastZ = 0;
    uint32_t m_ulFWLowZRun = 0;
    // The absolute mapping: mode (bit 0 on), the connection that owns it, its two corners, and
    // the last mapped position and OSButtons.
    uint32_t m_ulAbsoluteMode = 0;
    uint32_t m_ulAbsoluteModeOwner = 0;
    uint32_t m_ulMappingX1 = 0;
    uint32_t m_ulMappingY1 = 0;
    uint32_t m_ulMappingX2 = 0;
    uint32_t m_ulMappingY2 = 0;
    int32_t m_lLastMappedX = 0;
    int32_t m_lLastMappedY = 0;
    uint32_t m_ulLastAbsOSButtons = 0;
    // Click state kept for the button decoding of this or the multi-finger filter.
    uint32_t m_ulDecodedButtons = 0;
    uint32_t m_ulKnapdeckState = 0;
    uint32_t m_ulMultiFingerDebounceStartTime = 0;
    uint32_t m_ulFingerInitDownTime = 0;
    uint32_t m_ulMaxFingerCountInButtonClicking = 0;
    uint32_t m_ulLastButtonChangeSeqNo = 0;
    uint32_t m_ulLastButtonChangeGrpNo = 0;
    uint32_t m_ulLastButtonUpToDownSeqNo = 0;

    // The click-motion playback latched the motion suppression.
    uint32_t m_bPlaybackLatch = 0;
    // The device's sub-type, the low byte of extended capability word 1 (0 above 15).
    uint32_t m_ulDeviceSubType = 0;

    // --- Coordinate normalisation ---
    // Belief that the sensor reports the older low coordinate band, -32766..32767.
    int32_t m_lASICBelief = 0;
    // The offset from the centre (Y scaled by the aspect ratio) that the radial angle, 1/32
    // degree clockwise from 135 degrees, is taken of; 0 until the first position.
    int32_t m_lRadialX = 0;
    int32_t m_lRadialY = 0;
    bool m_bRadialKnown = false;

    // --- Finger packets and finger swap ---
    // A swap by finger position may start (a packet with a finger count other than two was seen).
    uint32_t m_bSwapArmed = 0;
    // The last absolute packet that reached the swap on a clickable pad: its W and buttons go on
    // the exchanged packets.
    SRawPacket m_SavedPrimaryPacket = {};
    // The queue's packet of a finger among the three before the newest (the oldest of them
    // stands in); none when the queue does not hold them.
    SProcessedPacket* LatestFingerPacket(uint32_t newest, int32_t finger);
    // Primary or secondary finger lies in the left or right area, or button zone 1 or 2.
    int IsInSwapArea(SProcessedPacket* packet);
    // The packet rebuilt as the other finger's.
    void ExchangeFingerPacket(SRawPacket* raw);

    // --- Finger down and up, tapping and dragging ---
    // Packets since lift.
    uint32_t m_ulUpPackets = 0;
    // Longest time (ms) between the two taps of a touch-zone double tap.
    uint32_t m_ulDoubleTapWindow = 0;
    // Finger-down latch; the touch's largest finger count; the touch may still become a tap.
    uint32_t m_bFingerDown = 0;
    uint32_t m_ulMaxFingers = 0;
    uint32_t m_bTapCandidate = 0;
    // Packets left before a tap's click is reported, and during which it is reported.
    uint32_t m_ulTapDelayPackets = 0;
    uint32_t m_ulTapClickPackets = 0;
    uint32_t m_bTapPending = 0;
    // FingerState bits the tap's click carries.
    uint32_t m_ulTapActionBits = 0;
    // A tap decoded during an unlocked drag waits for the drag to end.
    uint32_t m_bDeferredTap = 0;
    // The last tap was blocked by an edge-tap violation.
    uint32_t m_bEdgeTapViolated = 0;
    // Packets since touch-down (0 while no finger), and the touch before it in packets.
    uint32_t m_ulDownPackets = 0;
    uint32_t m_ulLastTouchPackets = 0;
    uint32_t m_ulGapBeforeTouch = 0;
    // The touch-down packet's sequence number (0 after lift) and time.
    uint32_t m_ulTouchDownSeq = 0;
    uint32_t m_ulTouchDownTime = 0;
    uint32_t m_bTouchZonePending = 0;
    uint32_t m_bHoldoffPending = 0;
    // The touch began in a button area, button zone 1 or 2, or a side strip.
    uint32_t m_bLandedInButtonZone = 0;
    // The last position taken as the lift position.
    uint32_t m_ulLiftX = 0;
    uint32_t m_ulLiftY = 0;
    uint32_t m_bDragActive = 0;
    uint32_t m_bDragLocked = 0;
    uint32_t m_bForcedDragLock = 0;
    uint32_t m_ulDragFingerCount = 0;
    // A corner touch or hold-to-drag fired in this touch.
    uint32_t m_bTouchDecoded = 0;
    // The lift time of the pending tap, and the SuppressFlags bits its click carries.
    uint32_t m_ulTapTime = 0;
    uint32_t m_ulTapExtraBits = 0;
    uint32_t m_ulDeferredTapActionBits = 0;
    // The previous corner tap, for the double tap.
    uint32_t m_ulLastCornerTapTime = 0;
    uint32_t m_ulLastCornerTapAction = 0;
    // Raw Z of the previous packet, for the lift hold-off.
    uint8_t m_ucPrevRawZ = 0;
    // Finger count of the previous packet.
    uint32_t m_ulPrevFingerCount = 0;

    // --- Drags, drag lock and the several-finger tap delay ---
    // The release of a locked drag whose finger stays up: a one-shot timer of the filter whose
    // tick runs work 1 on the timer thread, under the driver API lock.
    class CDragLockReleaseTimer : public CosTimer
    {
    public:
        explicit CDragLockReleaseTimer(CTPFilter& filter) : m_Filter(filter) {}
        void OnTimerTick() override;

    private:
        CTPFilter& m_Filter;
    };
    CDragLockReleaseTimer m_DragLockReleaseTimer{*this};
    // The drag start of a touch-down that lands while the previous tap's click is due.
    void StartDragAtTouchDown(SProcessedPacket* packet, uint32_t fingerCount);
    // Hold-to-drag: a finger held still fires the click, and moving afterwards drags.
    void HoldToDrag(SProcessedPacket* packet, uint32_t fingerCount);
    // The lift's locking decision: 1 when the drag has just been locked.
    int LockDragAtLift();
    // The automatic release of a locked drag on the first lift packet, when its time is set.
    void RequestDragLockRelease();
    // Arms the release timer (a new request restarts it) or stops it.
    void StartDragLockReleaseTimer(uint32_t milliseconds);
    void StopDragLockReleaseTimer();
    // The tap delay of a several-finger tap: k times the short delay, or the long or debounced
    // delay by the other finger's packets in the queue.
    uint32_t MultiFingerTapDelay(SProcessedPacket* packet, uint32_t touchLength);
    // The allowed tap distance of a several-finger touch, by the device and the other finger.
    uint32_t AllowedTapDistance(SProcessedPacket* packet);
    // Widens the insets to the extremes that a touch reached beyond the active area.
    void AdaptBezelAtLift();
    // Takes back the motion that the tapping finger gave the pointer before the tap.
    void RollBackClickMotion(SProcessedPacket* packet, uint32_t filterIndex, uint32_t count);

    // --- Physical buttons, button areas and click-motion rollback ---
public:
    // The finger count of a raw packet as the firmware reports it, 0 to 3.
    uint32_t GetFWFingerCount(SRawPacket* raw);
    // The same from a packet's status word and Z.
    uint32_t GetFWFingerCount(uint32_t status, uint8_t z);
    // A two-finger press that is really one finger pressing beside a resting one (or no click).
    int Force2FClickingTo1FClickingOrNoClicking(SProcessedPacket* packet, int& forceOneFinger, int& left, int& right,
                                                int& corner);
    // Marks a finger that stayed inside the left or the right area between two points.
    int CheckAndSetFingerStationaryInButtonZoneExtState(SProcessedPacket* packet, uint32_t x0, uint32_t y0,
                                                        uint32_t x1, uint32_t y1);
    // At a click edge: takes back the motion since the pressing finger came to rest; 1 when it did.
    int UnrollButtonClickPacketsIfRequired(SProcessedPacket* packet, uint32_t fingerCount);
    uint32_t GetLastDevicePacketSeq(SProcessedPacket* packet);
    // Where the pressing finger last came to rest before the click.
    uint32_t CalculateKnapdeckNoMotionPacketSeqNo(SProcessedPacket* packet);

protected:
    // One packet's press decoding on a clickable pad: the click state as the device's top filter
    // keeps it (read before, stored after) and what the decoding reads of the packet and the pad.
    struct SClickDecoding
    {
        CPDFilter* keeper = nullptr;
        uint32_t state = eKnapdeckIdle;
        uint32_t decoded = 0;
        uint32_t debounceStart = 0;
        uint32_t firstDown = 0;
        uint32_t maxCount = 0;
        uint32_t now = 0;
        uint32_t debounce = 0;
        // The finger count, or whether an area holds the packet when no finger is down.
        uint32_t fingers = 0;
        bool present = false;
        bool fingerCountMode = false;
        bool oneButton = false;
        bool nonStandard = false;
    };
    // The buttons one press decodes.
    struct SPressedButtons
    {
        int left = 0;
        int right = 0;
        int middle = 0;
        int corner = 0;
        int slaveLeft = 0;
        int slaveRight = 0;
        int slaveMiddle = 0;
        bool Any() const { return left || right || middle || corner || slaveLeft || slaveRight || slaveMiddle; }
    };
    // The steps of ProcessPhysicalButtons on a clickable pad.
    void MoveClickStateWithFingerCount(SClickDecoding& click) const;
    void DecodeFingerCountPress(uint32_t rawButtons, SProcessedPacket* packet, SClickDecoding& click,
                                SPressedButtons& buttons);
    void ForceTwoFingerPress(SProcessedPacket* packet, SClickDecoding& click, SPressedButtons& buttons);
    void DecodeAreaPress(uint32_t rawButtons, SProcessedPacket* packet, const SClickDecoding& click,
                         SPressedButtons& buttons);
    void MapPressToStickButtons(SProcessedPacket* packet, const SClickDecoding& click, SPressedButtons& buttons);
    void ProcessClickPadPress(uint32_t rawButtons, SProcessedPacket* packet, SClickDecoding& click);
    uint32_t ProcessClickPadRelease(uint32_t passOn, uint32_t pressBits, SProcessedPacket* packet,
                                    SClickDecoding& click);
    // A click edge: the last button change becomes this packet's.
    void RecordButtonChange(const SClickDecoding& click, SProcessedPacket* packet);
    // While packets after a click edge are still held, this packet's motion is suppressed.
    void SuppressMotionAfterClickEdge(SProcessedPacket* packet);
    // The latches that FingerDownProcessing keeps on every packet with a finger.
    void UpdateButtonAreaLatches(SProcessedPacket* packet, uint32_t fingerCount);
    // The queue packet of this filter's finger k packets before the given one (by group in
    // packet-group mode); none when the queue does not hold it.
    SProcessedPacket* PacketBefore(SProcessedPacket* packet, uint32_t from, uint32_t k);
    // Posts a correction packet at once, past the held-back packet.
    void SendCorrectionPacket(SProcessedPacket* correction);
    // Packets whose motion is still suppressed after a click edge.
    uint32_t m_ulClickSuppressPackets = 0;
    // A press with Z at most 7 was already ignored once.
    uint32_t m_bLowZPressSeen = 0;
    uint32_t m_bUnrollArmed = 0;
    uint32_t m_bTwoFingerRestLatch = 0;
    uint32_t m_bRestingFingerInArea = 0;

    // --- Motion suppression and pointer motion ---
    uint32_t m_ulFingerDownSuppressCount = 0;
    uint32_t m_ulFingerCountChangeCount = 0;
    // Running average of the speed (32 at touch-down).
    uint32_t m_ulSpeedAvg = 32;
    uint32_t m_ulJumpAvgX = 0;
    uint32_t m_ulJumpAvgY = 0;
    uint32_t m_ulJumpAvgZ = 0;

    // The stroke passed its initial distance.
    uint32_t m_bMotionStarted = 0;
    // The device reported its motion suppressed during this touch, and when that was first seen.
    uint32_t m_bMotionSuppressedLatch = 0;
    uint32_t m_ulMotionSuppressedSeq = 0;
    uint32_t m_ulSpeedSum = 0;
    uint32_t m_ulPrevSpeedAvg = 32;
    uint8_t m_ucGainIndex = 16;
    // Z of the last packet the position filter saw.
    uint8_t m_ucPositionFilterZ = 0;
    // Anti-jitter: last step and running sum per axis (for the sums), last step and run per axis
    // (for the runs).
    int32_t m_lJitterPrevDX = 0;
    int32_t m_lJitterPrevDY = 0;
    uint32_t m_ulJitterSumX = 0;
    uint32_t m_ulJitterSumY = 0;
    int32_t m_lJitterLastDX = 0;
    int32_t m_lJitterLastDY = 0;
    uint32_t m_ulJitterRunX = 0;
    uint32_t m_ulJitterRunY = 0;
    // Axis constraint: 0 undecided, 1 X only, 2 Y only, and the motion summed while undecided.
    uint32_t m_ulConstrainAxis = 0;
    int32_t m_lConstrainSumX = 0;
    int32_t m_lConstrainSumY = 0;
    // The speed below which a resting finger in a button area holds still in mode 2 of
    // "SuppressCursorInButtonZone".
    uint32_t m_ulMinButtonZoneSpeed = kMinButtonZoneSpeed;

    // --- Momentum ---
    uint32_t m_bMomentumTimerRunning = 0;
    // A resting momentum (a finger resting on a button area of a clickable pad) runs.
    uint32_t m_bRestingMomentum = 0;

    // --- Artifacts ---
    // Enabling the device by strokes was given up for this touch.
    uint32_t m_bStrokeEnableGivenUp = 0;
    uint8_t m_ucArtifactState = 0;
    uint32_t m_ulArtifactZFloor = 0;
    uint32_t m_ulUnrollMethod = 0;

    // --- Momentum, edge motion, artifacts, recalibration and enabling by strokes ---
    // (TPMomentum.cpp, TPArtifacts.cpp)
public:
    // The momentum timer: each tick is one momentum step of the filter it is bound to.
    class CMomentumMotionTimer : public CosTimer
    {
    public:
        explicit CMomentumMotionTimer(CTPFilter* filter) : m_pFilter(filter) {}
        void OnTimerTick() override;
        void Bind(CTPFilter* filter) { m_pFilter = filter; }

    private:
        CTPFilter* m_pFilter;
    };
    // One momentum step: a synthetic packet through the whole packet path, then the slow-down.
    void OnMomentumMotionTimerTick();
    // Arms the axes inside the inner area and turns edge motion on in a border.
    void SetRimdriftForXandYAxes(int roundPad);
    // 1 for a rising Z spike among the newest Z changes, -1 for a falling one, 0 for none.
    signed char chLastZSpike();
    // Both raw positions spread less than limit over the newest n + 1 packets.
    int bLittleRecentMotion(unsigned char n, unsigned limit);
    // A touch that never goes away: the sensor needs recalibrating.
    int bDetectMiscal();
    // Whether a pending recalibration may run now.
    int bScheduleRecal();

protected:
    // The edge-motion mode and speed of a finger in a border.
    void EdgeMotionSpeedAndMode(int roundPad);
    // The mode the touch's situation asks for: 4 button, 3 drag, 2 moving, 1 off.
    uint32_t EdgeModeNow() const;
    // The momentum, edge-motion, artifact and stroke state of a fresh filter.
    void ResetMomentumAndArtifactState();
    // The top filter of the device is a multi-finger filter that runs this one.
    int UnderMultiFingerFilter() const;

    CMomentumMotionTimer m_MomentumMotionTimer{this};
    uint32_t m_bMomentumBlocked = 0;
    uint32_t m_bStoppingAllMomentum = 0;
    uint32_t m_ulEdgeState = 0;
    uint32_t m_ulEdgeZMin = 0;
    uint32_t m_ulEdgeSpeed = 1280;
    // Signed in use: a finger outside a round pad's rim lies at a negative distance.
    uint32_t m_ulOrthDistance = 0;
    uint32_t m_bRoundPad = 0;

    uint32_t m_ulArtifactZAvg = 0;
    uint32_t m_ulArtifactCalmPackets = 0;
    uint32_t m_ulArtifactNormalPackets = 0;
    uint32_t m_bMiscalDetected = 0;
    uint32_t m_ulRecalCounter = 0;
    uint32_t m_ulRecalLimit = 0;
    uint8_t m_ucHighZTouches = 0;
    uint32_t m_ulSteadyZPackets = 0;
    uint32_t m_ulSteadyPosPackets = 0;
    uint32_t m_ulSlowAvgX = 0;
    uint32_t m_ulSlowAvgY = 0;

    // Enabling by strokes: start time, direction (0 leftward, 1 rightward), extremes with their
    // times, the Y extremes, the directions already counted and the count.
    uint32_t m_ulStrokeStartTime = 0;
    uint32_t m_ulStrokeDirection = 0;
    uint32_t m_ulStrokeMinX = 0;
    uint32_t m_ulStrokeMinXTime = 0;
    uint32_t m_ulStrokeMaxX = 0;
    uint32_t m_ulStrokeMaxXTime = 0;
    uint32_t m_ulStrokeMinY = 0;
    uint32_t m_ulStrokeMaxY = 0;
    uint32_t m_bStrokeLeftCounted = 0;
    uint32_t m_bStrokeRightCounted = 0;
    uint32_t m_ulStrokeCount = 0;

    // --- Kernel zones ---
    CButtonZoneManager m_ButtonZoneManager;
    CRestingFingerZoneManager m_RestingFingerZoneManager;

    CParameter m_TPParameters[eTPParamCount];

    // Touchpad filters alive; the first registers the keyboard hook, the last unregisters it.
    static std::atomic<int32_t> s_lRefCount;
    static HKEYBOARDHOOK s_hKeyboardHook;
    // The driver the hook is registered with.
    static CFilterDriver* s_pHookDriver;
};
