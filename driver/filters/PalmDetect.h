// The palm detector that every filter owns: decides whether what touches the device is a resting
// palm or a typing hand, and tells the filter what to suppress.
//
// For now a pass-through: it keeps its detection flags ("PalmDetectConfig") with their load and
// save, the palm rejection level ("PalmRT") and the reject-always flag ("PalmRejectAlways") that
// the filters serve as their items, the process-wide switch that the driver object sets, and the
// hooks through which its own work will add tests, settings and items. It suppresses nothing and
// has no items of its own.
#pragma once

#include "Api.h"
#include "Parameter.h"

#include <cstdint>

class CTPDriver;
class CPDFilter;

class CPalmDetect
{
public:
    // Default of "PalmDetectConfig": detection on, with the tap and stroke tests.
    static constexpr uint32_t kDefaultPalmDetectConfig = 3;
    // Default of "PalmRT", and the highest level the tables know.
    static constexpr uint32_t kDefaultPalmRejectThreshold = 4;
    static constexpr uint32_t kMaxPalmRejectLevel = 7;

    CPalmDetect();
    virtual ~CPalmDetect();
    CPalmDetect(const CPalmDetect&) = delete;
    CPalmDetect& operator=(const CPalmDetect&) = delete;

    // Ties the detector to its driver and to the filter that owns it.
    virtual void Init(CTPDriver* driver, CPDFilter* filter);

    // Hooks for the detector kinds: state load and save under the device key, and the items that
    // the detector itself does not know.
    virtual void OnAPILoadState(const char* key, _EDefaultState state);
    virtual uint32_t OnAPISaveState(const char* key);
    // 0x10 (not this detector's item).
    virtual uint32_t OnAPIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode);
    // 0xE0040009 (not this detector's item).
    virtual uint32_t OnAPIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    virtual uint32_t OnAPISetItem(CAPI* api, uint32_t item);

    // The detection flags: the user value for state 0, the driver value for 1, 0 for any other;
    // then OnAPILoadState.
    void APILoadState(const char* key, _EDefaultState state);
    // Writes the detection flags as a user value, then OnAPISaveState: 0x20040000 when both
    // worked, else 0xE004000E (every write is attempted).
    uint32_t APISaveState(const char* key);
    // The items that reach the detector from its filter.
    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& access, uint32_t requestCode);
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    uint32_t APISetItem(CAPI* api, uint32_t item);

    // Turns the object-classification filters off, the system-key-combination filter with them.
    void DisableACMFilters();

    // Whether a tap now would be a palm's or a typing hand's; never while nothing is detected.
    virtual int IsTapViolation();
    // A wide touch too close before the tap (kind: the time-out to use), and a tap at an edge.
    virtual int IsHighWDelayViolation(int kind);
    virtual int IsEdgeTapViolation();
    // A touch too close to a key press (kind: the key time-out to use) at the given time.
    virtual int IsNearAKeypressViolation(uint32_t time, int kind);
    // The clickable-pad press decoding asks these: a palm lying on the pad (kind 0: any palm),
    // whether one palm and one finger count as two fingers pressing, and a stroke that the
    // detector took for a palm's. None until the detector judges palms.
    virtual int IsPalmOnPad(int /*kind*/) { return 0; }
    virtual int IsPalmDetect1Palm1FingerEnabled() { return 0; }
    virtual int IsStrokeViolation() { return 0; }
    // A touch that moved too far for a tap: taps after typing are allowed again.
    static int32_t s_bAllowTapAfterTyping;
    // The palm rejection level, 0 to 7; a set keeps at most 7 and answers the level kept.
    virtual uint32_t GetPalmRejectThreshold();
    uint32_t SetPalmRejectThreshold(uint32_t value);
    // The reject-always flag, 0 or 1; any non-zero value sets it.
    virtual uint32_t GetPalmRejectAlways();
    void SetPalmRejectAlways(uint32_t value) { m_bPalmRejectAlways = value != 0 ? 1 : 0; }

    // The detection flags ("PalmDetectConfig"); 0 until the filter gives them their default.
    uint32_t GetDetectionFlags() const { return m_ulDetectionFlags; }
    void SetDetectionFlags(uint32_t flags) { m_ulDetectionFlags = flags; }
    CParameter& GetPalmDetectConfigParameter() { return m_PalmDetectConfig; }
    CParameter& GetPalmRejectThresholdParameter() { return m_PalmRT; }
    CParameter& GetPalmRejectAlwaysParameter() { return m_PalmRejectAlways; }
    CPDFilter* GetOwnerFilter() const { return m_pFilter; }
    CTPDriver* GetDriver() const { return m_pDriver; }

    // "EnableSysKeyComboFilter", 0 or 1.
    static int32_t s_bEnableSysKeyComboFilter;
    // The system Ctrl key is held, as the detectors' keyboard state records it.
    static int IsSystemCtrlKeyDown() { return s_bSystemCtrlKeyDown; }
    static int32_t s_bSystemCtrlKeyDown;

protected:
    CTPDriver* m_pDriver;
    CPDFilter* m_pFilter;
    CParameter m_PalmDetectConfig;
    CParameter m_PalmRT;
    CParameter m_PalmRejectAlways;
    uint32_t m_ulDetectionFlags;
    uint32_t m_ulPalmRejectLevel;
    uint32_t m_bPalmRejectAlways;
};

// The detector for devices that classify each contact themselves.
class CPalmDetectWithACM2 : public CPalmDetect
{
public:
    // rmi: the device sits on an RMI port.
    explicit CPalmDetectWithACM2(int rmi);
    ~CPalmDetectWithACM2() override;

    int IsRMI() const { return m_bRMI; }

protected:
    int32_t m_bRMI;
};
