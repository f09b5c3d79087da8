// Touch injection: touchpad gestures replayed to the desktop as touch-screen contacts, up to two
// injected fingers. The zone decides when a run holds the device; the touch action turns its
// packets into contacts (a glove of two fingers) and hands them to the engine's touch injection,
// else to the platform's own entry points when it has them. On this system the feature stays
// inert: no such zone is built, no action of its type is made, the run's stroke state never comes,
// the engine's injection does nothing and the platform has no entry points.
#pragma once

#include "Action.h"
#include "RegionZone.h"
#include "WinMsg.h"

#include <cstdint>
#include <string>
#include <vector>

class CMultiLevelRegistryKey;
struct STouchContact;

// One injected contact: its screen position (and the one before), its pressure, its state and its
// identifier.
class CFingerData
{
public:
    // Contact states.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kDown = 2;
    static constexpr int32_t kUpdate = 3;
    static constexpr int32_t kUp = 4;

    // Ignored when nothing changes or the contact is going up; the old position becomes the
    // previous one when both its coordinates are non-zero.
    void SetPosition(int32_t x, int32_t y, int64_t pressure);

    int32_t m_lX = 0;
    int32_t m_lY = 0;
    int32_t m_lPreviousX = 0;
    int32_t m_lPreviousY = 0;
    int64_t m_llPressure = 0;
    int32_t m_lState = kNone;
    int32_t m_lId = -1;
};

// The two injected contacts and the bookkeeping that reports a lifted second finger.
class CGlove
{
public:
    static constexpr int kContacts = 2;

    CGlove();

    // Contact 0 or 1; none for other indexes.
    CFingerData* GetContact(int index);
    void SetContactPosition(int index, int32_t x, int32_t y, int64_t pressure);
    // One packet's step of a contact: its state and position, and the lifted contact's up and drop
    // while the finger count falls.
    void UpdateContact(int index, int32_t fingerCount, int touching, int32_t x, int32_t y, int64_t pressure);
    void Reset();
    // 0 or 4 -> 2 on a touch, else 0; 2 -> 3 on a touch, else 0; 3 -> 3 on a touch, else 4.
    static void UpdateContactState(CFingerData& contact, int touching);

    CFingerData m_Contacts[kContacts];
    int32_t m_bLift = 0;
    int32_t m_lLastFingerCount = 0;
};

// The platform's record of one injected contact.
struct STouchPointerRecord
{
    uint32_t pointerType;
    uint32_t pointerId;
    uint32_t frameId;
    uint32_t pointerFlags;
    int32_t pixelX;
    int32_t pixelY;
    uint32_t touchFlags;
    uint32_t touchMask;
    int32_t contactLeft;
    int32_t contactTop;
    int32_t contactRight;
    int32_t contactBottom;
    uint32_t orientation;
    uint32_t pressure;
};

class CTouchAction : public CAction
{
public:
    static constexpr uint32_t kActionType = 12;
    // The pressure every contact is updated with.
    static constexpr int64_t kContactPressure = 32000;
    // Pointer flags by contact state.
    static constexpr uint32_t kFlagsDown = 0x10006;
    static constexpr uint32_t kFlagsUpdate = 0x20006;
    static constexpr uint32_t kFlagsUp = 0x40000;
    // The injection state between runs.
    static constexpr int32_t kIdle = 4;
    static constexpr int32_t kRunning = 1;
    // Platform errors that ask for a new start of injection, and the one that asks to wait.
    static constexpr uint32_t kErrorInvalidParameter = 87;
    static constexpr uint32_t kErrorTimeout = 1460;
    static constexpr uint32_t kErrorNotReady = 21;
    static constexpr const wchar_t* kAppDataKey = L"SOFTWARE\\Qelvaro\\RavlinEnh\\TouchAction\\AppData";

    // The platform's direct injection, when it has it: start with a contact count and a feedback
    // mode, inject records, the last error.
    struct SPlatformEntries
    {
        int (*initialize)(uint32_t contacts, uint32_t feedbackMode) = nullptr;
        int (*inject)(uint32_t count, const STouchPointerRecord* records) = nullptr;
        uint32_t (*lastError)() = nullptr;
    };

    struct SSettings
    {
        uint32_t InjectionUseHelperApp = 1;
        uint32_t PinchUseFixedSlopeLinearMapping = 1;
        uint32_t RotateUseFixedRadiusCircleMapping = 1;
        uint32_t UseFixedCenterPosition = 1;
        uint32_t UseRawPosition = 0;
        uint32_t TouchInjectionVisibleFeedBack = 0;
        int32_t PinchScaleX = 0, PinchScaleY = 0;
        int32_t TwistScaleX = 0, TwistScaleY = 0;
        int32_t ScrollScaleX = 0, ScrollScaleY = 0;
        int32_t OneFingerScaleX = 0, OneFingerScaleY = 0;
        int32_t XDistanceFromEdge = 0, YDistanceFromEdge = 0;
        int32_t XDistanceFromEdge2 = 0, YDistanceFromEdge2 = 0;
        int32_t ScrollInhibitWidth = 0, ScrollInhibitHeight = 0;
        int32_t FixedSeparation = 0;
        uint32_t PinchNonLinearMap = 0;
        uint32_t TwoFingerScrollUseFixedSeparation = 0;
    };

    struct SAppEntry
    {
        std::wstring exeName;
        std::wstring className;
    };

    CTouchAction();

    // A contact update (kind 9, or 1) of the zone's packet, or the end of the run (kind 4).
    int Execute(CZone* zone, int kind, int32_t amount, IQelPacket* packet, int vertical, int32_t extra,
                int morePending) override;
    // The settings from the chain's levels, then the application entries; 0 when the chain has no
    // open level.
    int LoadSettings(CMultiLevelRegistryKey* keys);
    // Hands the contacts not in state 0 to the engine, else to the platform: 1 when injected.
    int InjectContacts();

    // The pad's active area as the mapping reads it (device units) and the screen point of a pad
    // point; the screen edges a point was clamped at (0x1 left, 0x2 right, 0x4 top, 0x8 bottom).
    void ReadActiveArea(CZoneDevice* device);
    void MapToScreen(int contact, int32_t x, int32_t y, int32_t* screenX, int32_t* screenY);
    uint32_t ClampToScreen(int contact, int32_t* x, int32_t* y);
    // The part of each axis the contact's last clamp cut off.
    int32_t GetRemainder(int contact, int axis) const { return m_Remainder[contact][axis]; }

    void BindPlatform(const SPlatformEntries& entries) { m_Platform = entries; }
    void SetScreenSize(int32_t width, int32_t height) { m_lScreenWidth = width, m_lScreenHeight = height; }
    CGlove& GetGlove() { return m_Glove; }
    const SSettings& GetSettings() const { return m_Settings; }
    const std::vector<SAppEntry>& GetAppEntries() const { return m_AppEntries; }
    int32_t GetInjectionState() const { return m_lInjectionState; }
    // The platform's records of the contacts not in state 0 (at most two); the count.
    int BuildPlatformRecords(STouchPointerRecord (&records)[CGlove::kContacts]);
    // The engine's contacts by slot into two places, contacts in state 0 left out; the count.
    uint32_t BuildEngineContacts(STouchContact* contacts);
    // Pointer flags of a contact state.
    static uint32_t FlagsOfState(int32_t state);

    // Whether the platform's injection was started in this process.
    static bool s_bInjectionInitialized;

protected:
    // A new run: the pointer's place, the stroke and gesture kind, and a clean glove.
    void StartRun(CZoneDevice* device);
    // Lifts every contact and injects until none is left; the action goes idle.
    void EndRun();
    // The scales of the run's gesture; (0, 0) for a gesture that is not replayed.
    void GetScales(IQelPacket* packet, int32_t* scaleX, int32_t* scaleY);
    // The other contact follows the leader at the run's separation.
    void EqualizeContacts(int leader);
    int InjectToPlatform(const STouchPointerRecord* records, int count);

    SPlatformEntries m_Platform;
    CGlove m_Glove;
    int32_t m_lScreenWidth = 0;
    int32_t m_lScreenHeight = 0;
    // Low X, low Y, high X, high Y of the pad's active area; its mode.
    int32_t m_Area[4] = {1024, 1024, 5888, 4864};
    int32_t m_lAreaMode = 2;
    int32_t m_lSavedCursorX = 0;
    int32_t m_lSavedCursorY = 0;
    // Per contact: the touch-down point on the pad, the last mapped and last injected screen points,
    // and the part the last clamp cut off at the screen's edges; the second contact's separation
    // from the first.
    int32_t m_TouchDown[CGlove::kContacts][2] = {};
    int32_t m_Mapped[CGlove::kContacts][2] = {};
    int32_t m_Injected[CGlove::kContacts][2] = {};
    int32_t m_Remainder[CGlove::kContacts][2] = {};
    int32_t m_Separation[2] = {};
    int32_t m_lInjectionState = kIdle;
    int32_t m_lRunStrokeState = 0;
    int32_t m_lRunGestureKind = 0;
    int32_t m_bSingleContact = 0;
    int32_t m_lLastFingerCount = 0;
    SSettings m_Settings;
    std::vector<SAppEntry> m_AppEntries;
    CZoneDevice* m_pRunDevice = nullptr;
};

class CTouchInjectionZone : public CRegionZone
{
public:
    static constexpr uint32_t kDefaultTimeout = 15000;
    // The only stroke state in which the zone runs.
    static constexpr int32_t kInjectionStrokeState = 23;
    // The gesture state while contacts go to the action.
    static constexpr uint32_t kInjecting = 9;

    CTouchInjectionZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                        uint32_t deviceModeMask = kModeNormal | kModeButton);
    ~CTouchInjectionZone() override;

    // The region zone's configuration without action flags or gesture mask, with the given action.
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                  uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter);
    // The region zone's settings, then "TouchInjectionTimeout".
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;
    // Ends the run: the stroke state back to idle, the timeout stopped, the action's end step, and
    // with release the device let go.
    void EndGesture(int release) override;

    uint32_t GetTimeout() const { return m_ulTouchInjectionTimeout; }
    bool IsStarted() const { return m_bStarted != 0; }
    // The timeout's window timer: the run ends.
    static void OnTimeout(HWND window, uint32_t message, uint64_t timerId, uint32_t time);

protected:
    void StartTimeout();
    void StopTimeout();

    int32_t m_bStarted = 0;
    uint32_t m_ulTouchInjectionTimeout = kDefaultTimeout;
};
