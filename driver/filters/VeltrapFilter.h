// Veltrap zone filters: the palm detector's zone lists that judge whether the touch in front of
// them is a palm or an accidental contact. Each filter is a list of plain kernel zones combined by
// their and/or operators, a few settings kept per device under
//
//   <key>\ZoneManager\<kind>          "Enabled", "TimeOut", "ProlongSuppression", "FingerLiftThreshold"
//   <key>\ZoneManager\<kind>\<n>      "Shape", "Operator", "ZoneSpec" of zone n
//
// and a small state machine (IsViolation) per kind. The palm detector owns one filter of each
// kind, hands them every processed packet, routes their items to them and asks them for
// violations. Everything runs under the driver API lock; the per-packet work never allocates.
#pragma once

#include "Api.h"
#include "Packets.h"
#include "Parameter.h"
#include "ZoneManager.h"

#include <cstdint>
#include <string>

class CPDFilter;
class CFilterDevice;

// Registry subkeys: the zone tree under the device key, and one subkey per kind.
extern const char* const pcszPALMZONE_TREE_KEY;
extern const char* const pcszORIGINATION_KEY;
extern const char* const pcszPALM_EXCLUSION_KEY;
extern const char* const pcszEDGE_REGION_KEY;
extern const char* const pcszBUTTON_TAP_KEY;
extern const char* const pcszACTIVE_STICK_KEY;
extern const char* const pcszTPTYPE_KEY;

// Items of the zone filters.
constexpr uint32_t ITEM_ORIGINATION_CENTER_X = 0x1000160;
constexpr uint32_t ITEM_ORIGINATION_CENTER_Y = 0x1000161;
constexpr uint32_t ITEM_ORIGINATION_RADIUS = 0x1000162;
constexpr uint32_t ITEM_ORIGINATION_FLAGS = 0x1000163;
constexpr uint32_t ITEM_ORIGINATION_EXTRA_INFO = 0x100016E;
constexpr uint32_t ITEM_EDGE_REGION_CENTER_X = 0x1000164;
constexpr uint32_t ITEM_EDGE_REGION_CENTER_Y = 0x1000165;
constexpr uint32_t ITEM_EDGE_REGION_RADIUS = 0x1000166;
constexpr uint32_t ITEM_BUTTON_TAP_CENTER_X = 0x1000167;
constexpr uint32_t ITEM_BUTTON_TAP_CENTER_Y = 0x1000168;
constexpr uint32_t ITEM_BUTTON_TAP_RADIUS = 0x1000169;
constexpr uint32_t ITEM_TPTYPING_CENTER_X = 0x100016A;
constexpr uint32_t ITEM_TPTYPING_CENTER_Y = 0x100016B;
constexpr uint32_t ITEM_TPTYPING_RADIUS = 0x100016C;
constexpr uint32_t ITEM_ORIGINATION_ENABLE = 0x1000337;
constexpr uint32_t ITEM_EDGE_REGION_ENABLE = 0x1000336;
constexpr uint32_t ITEM_BUTTON_TAP_ENABLE = 0x100033C;
constexpr uint32_t ITEM_TPTYPING_ENABLE = 0x100036D;
constexpr uint32_t ITEM_ACTIVE_STICK_ENABLE = 0x1000363;
constexpr uint32_t ITEM_ORIGINATION_RECT_POSITION = 0x100033A;
constexpr uint32_t ITEM_EDGE_REGION_RECT_POSITION = 0x1000338;
constexpr uint32_t ITEM_BUTTON_TAP_RECT_POSITION = 0x100033D;
constexpr uint32_t ITEM_TPTYPING_RECT_POSITION = 0x100036E;
constexpr uint32_t ITEM_ORIGINATION_RECT_SIZE = 0x100033B;
constexpr uint32_t ITEM_EDGE_REGION_RECT_SIZE = 0x1000339;
constexpr uint32_t ITEM_BUTTON_TAP_RECT_SIZE = 0x100033E;
constexpr uint32_t ITEM_TPTYPING_RECT_SIZE = 0x100036F;
constexpr uint32_t ITEM_ORIGINATION_TIMEOUT = 0x1000342;
constexpr uint32_t ITEM_EDGE_REGION_TIMEOUT = 0x1000371;
constexpr uint32_t ITEM_TPTYPING_TIMEOUT = 0x1000373;
constexpr uint32_t ITEM_ACTIVE_STICK_TIMEOUT = 0x1000364;
constexpr uint32_t ITEM_SUPPRESS_AFTER_KEYPRESS_ENABLE = 0x10002E4;

namespace veltrap
{
// A time that was never set.
constexpr uint32_t kNever = 0xFFFFFFFF;
}  // namespace veltrap

class CVeltrapFilter : public CZoneManager
{
public:
    // The settings every kind keeps, in their fixed order.
    enum ESetting
    {
        eSettingEnabled,
        eSettingTimeOut,
        eSettingShape,
        eSettingOperator,
        eSettingZoneSpec,
        eSettingProlongSuppression,
        eSettingFingerLiftThreshold,
        eSettingCheckIdleStartTime,
        eSettingCount,
    };
    // Palm rejection level after construction.
    static constexpr uint32_t kDefaultThreshold = 4;

    CVeltrapFilter();
    ~CVeltrapFilter() override;
    CVeltrapFilter(const CVeltrapFilter&) = delete;
    CVeltrapFilter& operator=(const CVeltrapFilter&) = delete;

    // Deletes every zone and disables the filter; the saved position goes back to 0.
    void Reset() override;

    virtual int IsValidItem(uint32_t item) const = 0;
    // The kind's registry subkey.
    virtual const char* GetTypeName() const = 0;
    // The zones combined in list order: the first zone gives its own answer, each later one joins
    // by its operator (0 and, 1 or); a zone with another operator changes nothing. 0 without a
    // current packet or without zones.
    virtual int HitTest(uint32_t x, uint32_t y);
    // Status hooks; they do nothing in this driver.
    virtual void EmitFilterStatus(int result, const char* oldState, const char* newState);
    virtual void EmitSettingStatus(const char* setting, uint32_t oldValue, uint32_t newValue);
    // The packet being judged; the one before becomes the previous packet.
    virtual void SetCurrentPacket(SProcessedPacket* packet);
    // The filter that owns the palm detector; through it the filter reaches its pointing device.
    virtual void Init(CPDFilter* owner);
    // Zones and settings from key\ZoneManager\<kind>: the user values for state 0, the driver's
    // for state 1; any other state leaves the filter empty and disabled. Entries are read until a
    // "Shape" or "Operator" of 255 or a missing "ZoneSpec"; a zone that cannot be made is skipped.
    virtual void APILoadState(const char* key, _EDefaultState state);
    // Writes the settings and zones as user values under the key of the last load (key is not
    // used), and ends the list there with a "Shape" of 255. 0x20040000 when every write worked,
    // else 0xE004000E. Before any load nothing is written and the save succeeds.
    virtual uint32_t APISaveState(const char* key);
    virtual uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode);
    virtual uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    virtual uint32_t APISetItem(CAPI* api, uint32_t item);
    // The test every kind's machine starts with: 0 on a stick, when disabled, at threshold 0 or
    // without zones; else 1.
    virtual int IsViolation();

    // Current-packet helpers; 0 without a current packet.
    int GetFingerCount() const;
    int IsAnyFingerDown() const;
    int IsButtonDown() const;
    int IsTap() const;
    int IsStroking() const;

    // What the palm detector sets and reads.
    void SetPalmRejectThreshold(uint32_t threshold) { m_ulThreshold = threshold; }
    uint32_t GetPalmRejectThreshold() const { return m_ulThreshold; }
    int IsEnabled() const { return m_bEnabled; }
    void SetEnabled(int enabled) { m_bEnabled = enabled ? 1 : 0; }
    uint32_t GetTimeOut() const { return m_ulTimeOut; }
    void SetTimeOut(uint32_t timeOut) { m_ulTimeOut = timeOut; }
    int GetProlongSuppression() const { return m_bProlongSuppression; }
    void SetProlongSuppression(int on) { m_bProlongSuppression = on ? 1 : 0; }
    uint32_t GetFingerLiftThreshold() const { return m_ulFingerLiftThreshold; }
    void SetFingerLiftThreshold(uint32_t threshold) { m_ulFingerLiftThreshold = threshold; }
    SProcessedPacket* GetCurrentPacket() const { return m_pCurrentPacket; }
    SProcessedPacket* GetPreviousPacket() const { return m_pPreviousPacket; }
    CPDFilter* GetOwner() const { return m_pOwner; }
    uint32_t GetSavedX() const { return m_ulSavedX; }
    uint32_t GetSavedY() const { return m_ulSavedY; }

protected:
    // What an item addresses in the filter.
    enum EItemKind
    {
        eItemNone,
        eItemCircleWord,
        eItemRectPosition,
        eItemRectSize,
        eItemEnable,
        eItemTimeOut,
    };
    // The kind of a table item and, for circle items, the word it addresses. Any other item is
    // eItemNone, 0x10002E4 as well.
    static EItemKind ClassifyItem(uint32_t item, uint32_t* circleWord);
    // Known to this filter and in the table.
    EItemKind OwnItem(uint32_t item, uint32_t* circleWord) const;

    // The owner's pointing device; none without an owner.
    CFilterDevice* Device() const;
    int IsOnStick() const;
    // A DWORD setting under the configuration key: the user value for state 0, the driver's for
    // state 1, 0 for any other state.
    uint32_t ReadSetting(CParameter& parameter, _EDefaultState state) const;
    uint32_t ReadSetting(CParameter& parameter, const std::string& key, _EDefaultState state) const;
    // One DWORD written as a user value under the configuration key; non-zero when written.
    int WriteSetting(const CParameter& parameter, uint32_t value) const;
    int WriteSetting(const CParameter& parameter, const std::string& key, uint32_t value) const;
    // The word or packed halves of a stored entry's zone spec (state 1 of the zone items).
    uint32_t GetStoredZoneItem(CAPI* api, EItemKind kind, uint32_t circleWord);
    // Moves the machine to state and reports the change.
    void Report(int result, uint32_t oldState, uint32_t newState, const char* const* names, uint32_t nameCount);

    int m_bEnabled;
    SProcessedPacket* m_pCurrentPacket;
    SProcessedPacket* m_pPreviousPacket;
    uint32_t m_ulSavedX;
    uint32_t m_ulSavedY;
    uint32_t m_ulTimeOut;
    uint32_t m_ulTimeMark;
    CPDFilter* m_pOwner;
    int m_bProlongSuppression;
    uint32_t m_ulThreshold;
    uint32_t m_ulFingerLiftThreshold;
    CParameter m_Settings[eSettingCount];
};

class COriginationFilter : public CVeltrapFilter
{
public:
    enum EState : uint32_t
    {
        eIdle,
        eStroking,
        eSuppressing,
        eStillHot,
    };

    COriginationFilter();

    int IsValidItem(uint32_t item) const override;
    const char* GetTypeName() const override { return pcszORIGINATION_KEY; }
    // A finger lands outside the zones: a violation until it moves into them (or, with prolong
    // suppression, until it lifts after more than one finger-up). A new touch within the time-out
    // after a stroke counts as the same stroke.
    int IsViolation() override;
    // A finger down in this packet, or another finger's of the same moment: the other per-finger
    // filters' last packets of this or the previous group, or on one stream the queued packet
    // before the newest.
    virtual int IsAnyFingerDown() const;

    int IsInOriginationZone(uint32_t x, uint32_t y) { return HitTest(x, y); }
    void UpdateFingerUpCount(uint32_t count) { m_ulFingerUpCount = count; }
    uint32_t GetFingerUpCount() const { return m_ulFingerUpCount; }
    uint32_t GetState() const { return m_ulState; }

    static const char* const s_pszStateNames[4];

protected:
    uint32_t m_ulState;
    uint32_t m_ulFingerUpCount;
};

class CPalmExclusionZoneFilter : public COriginationFilter
{
public:
    int IsValidItem(uint32_t item) const override;
    const char* GetTypeName() const override { return pcszPALM_EXCLUSION_KEY; }

    // The current packet's finger lies in the zones; 0 without a current packet.
    int IsFingerInExclusionZone();
};

// The zones of a tap-check filter mark where taps are fine: a hit is a point outside all of them.
class CTapCheckFilter : public CVeltrapFilter
{
public:
    CTapCheckFilter();

    // NOT the zones' answer: 1 without a current packet or without zones.
    int HitTest(uint32_t x, uint32_t y) override;

    // Set by the palm detector before it asks about a tap; the machine clears it.
    void SetTapCheck(uint32_t on) { m_ulTapCheck = on; }
    uint32_t GetTapCheck() const { return m_ulTapCheck; }
    uint32_t GetState() const { return m_ulState; }

protected:
    uint32_t m_ulTapCheck;
    uint32_t m_ulState;
};

class CEdgeRegionFilter : public CTapCheckFilter
{
public:
    enum EState : uint32_t
    {
        eIdle,
        eStroking,
        eTimeoutWindow,
        eSuppressing,
        eNotInterested,
        eStillHot,
    };

    int IsValidItem(uint32_t item) const override;
    const char* GetTypeName() const override { return pcszEDGE_REGION_KEY; }
    // Also runs the machine on every packet that does not carry the tap decoding's mark.
    void SetCurrentPacket(SProcessedPacket* packet) override;
    // A tap asked about in the edge region is a violation unless it follows, within the time-out,
    // a stroke that began outside the edge region.
    int IsViolation() override;

    int IsExpectingTapAfterStroke() const { return m_ulState == eTimeoutWindow ? 1 : 0; }

    static const char* const s_pszStateNames[6];
};

class CButtonTapFilter : public CTapCheckFilter
{
public:
    enum EState : uint32_t
    {
        eIdle,
        eStroking,
        eSuppressing,
        eNotInterested,
        eKeepSuppress,
    };
    // How long a button released with a finger resting on it keeps suppressing.
    static constexpr uint32_t kKeepSuppressTime = 300;

    int IsValidItem(uint32_t item) const override;
    const char* GetTypeName() const override { return pcszBUTTON_TAP_KEY; }
    // A tap or touch that goes with a button press in the zones' hit area is a violation.
    int IsViolation() override;

    static const char* const s_pszStateNames[5];
};

class CActiveStickFilter : public CVeltrapFilter
{
public:
    enum EState : uint32_t
    {
        eIdle,
        eKeepSuppress,
    };
    // A button-only stick packet this close after the last stick activity keeps the statistics.
    static constexpr uint32_t kButtonGrace = 25;

    CActiveStickFilter();

    int IsValidItem(uint32_t item) const override;
    const char* GetTypeName() const override { return pcszACTIVE_STICK_KEY; }
    // The settings, then "StickMotionThreshold"; the machine goes back to idle.
    void APILoadState(const char* key, _EDefaultState state) override;
    uint32_t APISaveState(const char* key) override;
    // A touch while the stick moved more than the threshold within the time-out: marked and a
    // violation (until the finger lifts with prolong suppression).
    int IsViolation() override;
    using CVeltrapFilter::SetCurrentPacket;
    // The packet with the raw button bits: on a stick it feeds the class-wide stick statistics.
    virtual void SetCurrentPacket(SProcessedPacket* packet, uint32_t buttons);

    uint32_t GetStickMotionThreshold() const { return m_ulStickMotionThreshold; }
    void SetStickMotionThreshold(uint32_t threshold) { m_ulStickMotionThreshold = threshold; }
    uint32_t GetState() const { return m_ulState; }

    // Largest stick motion per axis and the last stick activity (kNever: none yet), for every device.
    static uint32_t m_sulLastStickMotionX;
    static uint32_t m_sulLastStickMotionY;
    static uint32_t s_ulLastActiveTimeStamp;

    static const char* const s_pszStateNames[2];

protected:
    CParameter m_StickMotionThresholdParameter;
    uint32_t m_ulStickMotionThreshold;
    uint32_t m_ulState;
};

class CKeyboardStartingZone : public CVeltrapFilter
{
public:
    enum EState : uint32_t
    {
        eIdle,
        eHasFinger,
        eNoSuppressing,
        eKeepSuppress,
        eKeepSuppressUntilLift,
    };
    // Bit of the suppress-after-keypress flags that ends the suppression on a button or a time limit.
    static constexpr uint32_t kSuppressFlagRelease = 0x1;

    CKeyboardStartingZone();

    int IsValidItem(uint32_t item) const override;
    const char* GetTypeName() const override { return pcszTPTYPE_KEY; }
    // The settings, then the four suppress-after-keypress values.
    void APILoadState(const char* key, _EDefaultState state) override;
    // The settings, then "SuppressAfterKeypress" and "SuppressAfterKeypressEnable".
    uint32_t APISaveState(const char* key) override;
    // 0x10002E4 here, everything else in the base.
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode) override;
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override;
    uint32_t APISetItem(CAPI* api, uint32_t item) override;
    using CVeltrapFilter::IsViolation;
    // A touch that starts right after typing (violation in v, or a new key press) outside the
    // zones is suppressed while the finger stays down; one inside them is released at once.
    // keyTime: the last key press; window: the key window for motion; newKey may be cleared.
    virtual int IsViolation(int violation, uint32_t keyTime, uint32_t window, int& newKey);

    uint32_t GetSuppressAfterKeypress() const { return m_ulSuppressAfterKeypress; }
    void SetSuppressAfterKeypress(uint32_t flags) { m_ulSuppressAfterKeypress = flags; }
    int GetSuppressAfterKeypressEnable() const { return m_bSuppressAfterKeypressEnable; }
    void SetSuppressAfterKeypressEnable(int on) { m_bSuppressAfterKeypressEnable = on ? 1 : 0; }
    uint32_t GetSuppressAfterKeypressTimeout() const { return m_ulSuppressAfterKeypressTimeout; }
    void SetSuppressAfterKeypressTimeout(uint32_t limit) { m_ulSuppressAfterKeypressTimeout = limit; }
    int GetEarlyOutEnable() const { return m_bEarlyOutEnable; }
    void SetEarlyOutEnable(int on) { m_bEarlyOutEnable = on ? 1 : 0; }
    uint32_t GetState() const { return m_ulState; }

    static const char* const s_pszStateNames[5];

protected:
    uint32_t m_ulSuppressAfterKeypressTimeout;
    uint32_t m_ulState;
    CParameter m_SuppressAfterKeypressParameter;
    CParameter m_SuppressAfterKeypressEnableParameter;
    CParameter m_SuppressAfterKeypressTimeoutParameter;
    CParameter m_VexorSuppressAfterKeyEnableParameter;
    uint32_t m_ulSuppressAfterKeypress;
    int m_bSuppressAfterKeypressEnable;
    int m_bEarlyOutEnable;
};
