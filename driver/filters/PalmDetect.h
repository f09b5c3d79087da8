// The palm detector that every filter owns: decides, packet by packet, whether what touches the
// device is a resting palm or a typing hand, and tells the filter which taps, strokes, gestures,
// pointer motion and button presses to suppress.
//
// Its evidence: the time since the last key press (one keyboard hook that all detectors of the
// driver share), the width W of the contact against tables indexed by the palm rejection level
// 0 to 7 with hold times after each wide contact, the six Veltrap zone filters it owns, and for
// buttons whether a press began close to a key press or went down together with others.
// Everything runs under the driver API lock, the keyboard hook included; the per-packet work
// never allocates.
#pragma once

#include "Api.h"
#include "Packets.h"
#include "Parameter.h"
#include "VeltrapFilter.h"

#include <cstdint>

class CFilterDriver;
class CPDFilter;
template <class T> class CListObject;
struct CKeyboardHook;

// Key time-out kinds and high-W kinds share one numbering.
enum EKeyTimeOut
{
    eKeyTimeOutMotion = 0,
    eKeyTimeOutTap = 1,
    eKeyTimeOutGesture = 2,
};
typedef EKeyTimeOut EHighWDelayTimeOut;

class CPalmDetect
{
public:
    // Default of "PalmDetectConfig": detection on, with the tap and stroke tests.
    static constexpr uint32_t kDefaultPalmDetectConfig = 3;
    // Default of "PalmRT", and the highest level the tables know.
    static constexpr uint32_t kDefaultPalmRejectThreshold = 4;
    static constexpr uint32_t kMaxPalmRejectLevel = 7;
    static constexpr uint32_t kLevels = 8;
    static constexpr uint32_t kIgnoredScanCodes = 17;

    // Detection flags ("PalmDetectConfig").
    enum EDetectionFlags : uint32_t
    {
        eFlagDetect = 0x1,
        eFlagTapAndStroke = 0x2,
        eFlagButtons = 0x4,
        eFlagMotion = 0x8,
        eFlagWatchKeyPress = 0x10,
        eFlagButtonMinTime = 0x20,
        eFlagButtonMaxTime = 0x40,
        eFlagHighWHold = 0x80,
        eFlag1Palm1Finger = 0x100,
        eFlagEdgeTapOtherTapsAllowed = 0x200,
        eFlagFirstTapAfterTyping = 0x400,
        eFlagStrokeHold = 0x800,
    };

    // The tables of eight, indexed by the level.
    enum ETable
    {
        eTableTapW,
        eTableStrokeW,
        eTableGestureW,
        eTableKeyWindowTap,
        eTableKeyWindowMotion,
        eTableKeyWindowGesture,
        eTableKeyPressWatch,
        eTableButtonTapMax,
        eTableButtonTapMin,
        eTableMultiButtonDelay,
        eTableHighWHoldTap,
        eTableHighWHoldMotion,
        eTableHighWHoldGesture,
        eTableCount,
    };

    // Modifier bits of s_ulSysKeyBits.
    enum ESysKeyBits : uint32_t
    {
        eSysKeyLeftShift = 0x1,
        eSysKeyRightShift = 0x2,
        eSysKeyLeftCtrl = 0x4,
        eSysKeyRightCtrl = 0x8,
        eSysKeyLeftAlt = 0x10,
        eSysKeyExtendedShift = 0x20,
        eSysKeyRightAlt = 0x40,
        eSysKeyLeftWindows = 0x80,
        eSysKeyRightWindows = 0x100,
        eSysKeyMenu = 0x200,
        eSysKeyShifts = eSysKeyLeftShift | eSysKeyRightShift,
    };

    CPalmDetect();
    virtual ~CPalmDetect();
    CPalmDetect(const CPalmDetect&) = delete;
    CPalmDetect& operator=(const CPalmDetect&) = delete;

    // Ties the detector to its driver and to the filter that owns it; with a driver the detector
    // holds the shared keyboard hook. Tables, level and all packet state go back to the defaults.
    virtual void Init(CFilterDriver* driver, CPDFilter* filter);
    virtual void UpdateFromRelativePacket(const SRelativePacket* raw);
    virtual void UpdateFromProcessedPacket(SProcessedPacket* packet, uint32_t buttons);
    virtual void UpdateFromAbsolutePacket(SAbsolutePacket* raw);
    virtual int IsTapViolation();
    virtual int IsEdgeTapViolation();
    virtual int IsStrokeViolation();
    virtual int IsMotionViolation();
    virtual uint32_t ButtonsInViolation();
    // Holds back the buttons of the mask and lets one through only as a short click that began
    // after the last key press; edits the packet's status word.
    virtual void CheckForMultipleButtonViolations(uint32_t mask, SAbsolutePacket* raw);
    // A touch too close to a key press (kind: the key time-out to use) at the given time.
    virtual int IsNearAKeypressViolation(uint32_t time, int kind);
    // A wide touch too close before now (kind: the hold to use).
    virtual int IsHighWDelayViolation(int kind);
    virtual int IsPalmOnPad(int kind);
    virtual int IsTapNearWithPalmDown();
    virtual int IsStrokeNearWithPalmDown();
    virtual int IsNearAKeypress(uint32_t time, int kind);
    // The palm rejection level, 0 to 7.
    virtual uint32_t GetPalmRejectThreshold();
    virtual uint32_t GetPalmRejectAlways();
    virtual uint32_t GetPalmRejectThresholdZ();
    virtual int IsPalmDetectFeatureEnabled();
    virtual int IsPalmDetectTapAndStrokeaEnabled();
    virtual int IsPalmDetect1Palm1FingerEnabled();
    virtual int IsPalmDetect1EdgeTapViolatedOtherTapsAllowed();
    // Hooks for the detector kinds: the width tests, forced suppression, state load and save
    // under the device key, the items that the detector itself does not know, and the touch.
    virtual int ShouldActivateTapSuppression() const;
    virtual int ShouldActivateStrokeSuppression() const;
    virtual int ShouldActivateGestureSuppression() const;
    virtual int ShouldForceSuppression() const;
    virtual void OnAPILoadState(const char* key, _EDefaultState state);
    virtual uint32_t OnAPISaveState(const char* key);
    // 0x10 (not this detector's item).
    virtual uint32_t OnAPIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode);
    // 0xE0040009 (not this detector's item).
    virtual uint32_t OnAPIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    virtual uint32_t OnAPISetItem(CAPI* api, uint32_t item);
    virtual void OnFingerDown();
    virtual void OnFingerUp();

    // Zone filters, W detection, tables, ignored scan codes, level, motion minimum level, Z
    // threshold, reject-always and flags: the user values for state 0, the driver values for 1,
    // 0 for any other state; then OnAPILoadState.
    void APILoadState(const char* key, _EDefaultState state);
    // Writes level, Z threshold, reject-always and flags as user values and saves five zone
    // filters (not the exclusion zone), then OnAPISaveState: 0x20040000 when all of it worked,
    // else 0xE004000E (every write is attempted).
    uint32_t APISaveState(const char* key);
    // The items that reach the detector from its filter: the zone filters' by number, the
    // detection flags (0x1000294) here, anything else to the On hooks.
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode);
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    uint32_t APISetItem(CAPI* api, uint32_t item);

    // The zone filters get the value unclamped; the level keeps at most 7 and is answered.
    uint32_t SetPalmRejectThreshold(uint32_t value);
    void SetPalmRejectThresholdZ(uint32_t value) { m_ulPalmRejectThresholdZ = value; }
    void SetPalmRejectAlways(uint32_t value) { m_bPalmRejectAlways = value != 0 ? 1 : 0; }
    // Hands the touchpad filter's finger-up count to the origination filter.
    void UpdateFingerUpCount(int count);
    // Turns five zone filters off (not the exclusion zone), the system-key-combination filter with them.
    void DisableACMFilters();
    void SetCurrentPacket(SProcessedPacket* packet, uint32_t buttons);
    int VeltrapFilterStrokeViolation();
    int VeltrapFilterTapViolation();

    // The shared keyboard hook: scan code, release flag in bit 0, time. Always 1.
    static int KeyboardHookCallback(uint32_t scanCode, uint32_t flags, uint32_t time, void* userData);
    static int IsSystemCtrlKeyDown();
    // The modifier bits held other than the Shift keys.
    static uint32_t AreOnlyNonShiftKeysDown();
    static int IsSystemKeyComboDown();
    static int IsSystemKeyComboDownButNotShiftKeyAlone();

    // The detection flags ("PalmDetectConfig"); 0 until the first load.
    uint32_t GetDetectionFlags() const { return m_ulDetectionFlags; }
    void SetDetectionFlags(uint32_t flags) { m_ulDetectionFlags = flags; }
    CParameter& GetPalmDetectConfigParameter() { return m_PalmDetectConfig; }
    CParameter& GetPalmRejectThresholdParameter() { return m_PalmRT; }
    CParameter& GetPalmRejectAlwaysParameter() { return m_PalmRejectAlways; }
    CPDFilter* GetOwnerFilter() const { return m_pFilter; }
    CFilterDriver* GetDriver() const { return m_pDriver; }
    uint32_t GetTableValue(ETable table, uint32_t level) const { return m_ulTables[table][level & 7]; }
    void SetTableValue(ETable table, uint32_t level, uint32_t value) { m_ulTables[table][level & 7] = value; }
    uint32_t GetMotionMinimumLevel() const { return m_ulMotionMinRT; }
    int GetWDetection() const { return m_bWDetection; }
    void SetWDetection(int on) { m_bWDetection = on ? 1 : 0; }
    uint32_t GetCurrentTime() const { return m_ulCurrentTime; }
    int IsFingerDown() const { return m_bFingerDown; }
    uint32_t GetStrokeHighWCount() const { return m_ulStrokeHighWCount; }
    uint32_t GetTapHighWCount() const { return m_ulTapHighWCount; }
    COriginationFilter& GetOriginationFilter() { return m_OriginationFilter; }
    CEdgeRegionFilter& GetEdgeRegionFilter() { return m_EdgeRegionFilter; }
    CPalmExclusionZoneFilter& GetPalmExclusionZoneFilter() { return m_PalmExclusionZoneFilter; }
    CButtonTapFilter& GetButtonTapFilter() { return m_ButtonTapFilter; }
    CActiveStickFilter& GetActiveStickFilter() { return m_ActiveStickFilter; }
    CKeyboardStartingZone& GetKeyboardStartingZone() { return m_KeyboardStartingZone; }

    static uint32_t s_ulKBTimeStamp;
    static uint32_t s_ulLastKBTimeStamp;
    // A tap after typing has been let through; the touchpad filter sets it again at some lifts.
    static int32_t s_bAllowTapAfterTyping;
    static uint32_t s_ulSysKeyBits;
    static uint32_t s_ulLastSysKeyTimeStamp;
    static uint32_t s_ulNonSysKeyForSysKeyCombo;
    // "EnableSysKeyComboFilter", 0 or 1; the driver object sets it.
    static int32_t s_bEnableSysKeyComboFilter;
    static uint32_t s_dwIgnoreScanCode[kIgnoredScanCodes];
    static int32_t s_ulKeyboardHookCount;
    static CListObject<CKeyboardHook>* s_ulpKeyboardHook;
    static CFilterDriver* s_pDriver;

    static const char* const szKeyProximityName[24];
    static const char* const szHighWName[24];
    static const char* const szKeyPressWatchName[8];
    static const char* const szBtnTapMinName[8];
    static const char* const szBtnTapMaxName[8];
    static const char* const szTapWName[8];
    static const char* const szStrokeWName[8];
    static const char* const szGestureWName[8];
    static const char* const szMBRejectName[8];
    static const char* const szIgnoreScancode[kIgnoredScanCodes];

protected:
    uint32_t Table(ETable table) const { return m_ulTables[table][m_ulPalmRejectLevel]; }
    int Flags(uint32_t flags) const { return (m_ulDetectionFlags & flags) == flags ? 1 : 0; }
    uint32_t ReadParameter(CParameter& parameter, const char* key, _EDefaultState state);
    void ResetPacketState();

    COriginationFilter m_OriginationFilter;
    CEdgeRegionFilter m_EdgeRegionFilter;
    CPalmExclusionZoneFilter m_PalmExclusionZoneFilter;
    CButtonTapFilter m_ButtonTapFilter;
    CActiveStickFilter m_ActiveStickFilter;
    CKeyboardStartingZone m_KeyboardStartingZone;
    uint32_t m_ulPalmRejectLevel;
    uint32_t m_ulPalmRejectThresholdZ;
    uint32_t m_ulMotionMinRT;
    uint32_t m_ulTables[eTableCount][kLevels];
    int32_t m_bWDetection;
    uint32_t m_ulCurrentTime;
    uint32_t m_ulTapHighWCount;
    uint32_t m_ulStrokeHighWCount;
    int32_t m_bFingerDown;
    uint32_t m_ulCurrentW;
    uint32_t m_ulCurrentZ;
    uint32_t m_ulLastTapHighWTime;
    uint32_t m_ulLastStrokeHighWTime;
    uint32_t m_ulLastGestureHighWTime;
    int32_t m_bOriginationViolation;
    int m_bNewKeyPress;
    uint32_t m_bPalmRejectAlways;
    uint32_t m_ulCurrentButtons;
    uint32_t m_ulPreviousButtons;
    uint32_t m_ulButtonsInViolation;
    int32_t m_bMultiButtonLockedOut;
    uint32_t m_ulPendingButtons;
    uint32_t m_ulButtonReleaseTime;
    uint32_t m_ulFirstButtonPressTime;
    CFilterDriver* m_pDriver;
    CPDFilter* m_pFilter;
    CParameter m_PalmRT;
    CParameter m_MotionMinRT;
    CParameter m_PalmRejectAlways;
    CParameter m_PalmFWDetectAlgorithm;
    CParameter m_PalmRTZ;
    CParameter m_PalmDetectConfig;
    CParameter m_TableParameters[eTableCount][kLevels];
    CParameter m_IgnoreScanCodeParameters[kIgnoredScanCodes];
    uint32_t m_ulDetectionFlags;
    // This detector counted itself among the holders of the keyboard hook.
    int32_t m_bHoldsKeyboardHook;
};

// The detector for devices that classify each contact themselves: class-based decisions in place
// of the width-based ones, doubtful classes rewritten in the raw packet before decoding, and
// forced suppression of non-finger objects.
class CPalmDetectWithACM2 : public CPalmDetect
{
public:
    enum EThreshold
    {
        eHoveringObject,
        eHoveringObjectIsFinger,
        ePalmIsFinger,
        eNonFingerObjectIsFinger,
        eFingerHistoryMinimum,
        ePalmConfidence1,
        ePalmConfidence2,
        eNonFingerObjectConfidence1,
        eNonFingerObjectConfidence2,
        eThresholdCount,
    };
    // "HoveringObjectThreshold" that turns hovering contacts into no contact for good.
    static constexpr uint32_t kHoveringNever = 3000;
    static const uint32_t s_ulPS2ClassThreshold[kLevels];

    // rmi: the device sits on an RMI port.
    explicit CPalmDetectWithACM2(int rmi);
    ~CPalmDetectWithACM2() override;

    void UpdateFromProcessedPacket(SProcessedPacket* packet, uint32_t buttons) override;
    void UpdateFromAbsolutePacket(SAbsolutePacket* raw) override;
    int ShouldActivateTapSuppression() const override;
    int ShouldActivateStrokeSuppression() const override;
    int ShouldActivateGestureSuppression() const override;
    int ShouldForceSuppression() const override;
    void OnAPILoadState(const char* key, _EDefaultState state) override;
    void OnFingerUp() override;

    int ShouldActivateSuppressionOnPS2() const;
    int ShouldActivateSuppressionOnRMI() const;

    int IsRMI() const { return m_bRMI; }
    uint32_t GetThreshold(EThreshold which) const { return m_ulThresholds[which]; }
    void SetThreshold(EThreshold which, uint32_t value) { m_ulThresholds[which] = value; }
    uint32_t GetCurrentClass() const { return m_ulCurrentClass; }

protected:
    // Keeps the packet as the touch's finger: the run's substitute class and the current Z.
    void KeepAsFinger(SAbsolutePacket* raw, uint32_t substitute) const;

    CParameter m_ThresholdParameters[eThresholdCount];
    uint32_t m_ulThresholds[eThresholdCount];
    uint32_t m_ulHoveringCount;
    uint32_t m_ulFingerHistoryCount;
    uint32_t m_ulNonFingerCount;
    uint32_t m_ulPalmCount;
    uint32_t m_ulHoveringSubstitute;
    uint32_t m_ulPalmSubstitute;
    uint32_t m_ulNonFingerSubstitute;
    uint32_t m_ulCurrentClass;
    uint8_t m_ucCurrentConfidence;
    int32_t m_bRMI;
};
