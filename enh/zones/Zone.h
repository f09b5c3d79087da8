// A gesture recogniser of one managed device. Zones are elements of their device's zone list, found
// there by name, and are offered every packet of their device in list order. The base holds what
// every zone kind shares: its name and type, its owner device, the action its ActionType binds, its
// four flag words and the other values of its registry subkey, its activation, and the packet
// handling that calls the action on finger and touch edges. Every operation of the zone family has
// its default here; the zone kinds override them.
#pragma once

#include "QelList.h"

#include <cstdint>
#include <cwchar>
#include <string>

class CAction;
class CZoneDevice;
class CMultiLevelRegistryKey;
class CPluginActionView;
class IQelPacket;

// The five flag words of a zone, as the defaults of a zone type give them and as Configure takes
// them.
struct SZoneFlags
{
    uint32_t SystemZoneFlags = 0;
    uint32_t UserZoneFlags = 0;
    uint32_t AppZoneFlags = 0;
    uint32_t ConfigFlagsEx = 0;
    uint32_t SavedUserZoneFlags = 0;

    bool operator==(const SZoneFlags& other) const
    {
        return SystemZoneFlags == other.SystemZoneFlags && UserZoneFlags == other.UserZoneFlags &&
               AppZoneFlags == other.AppZoneFlags && ConfigFlagsEx == other.ConfigFlagsEx &&
               SavedUserZoneFlags == other.SavedUserZoneFlags;
    }
};

// Wait times against incidental contacts (a palm brushing the pad while typing): the zone kinds add
// the entry of the device's palm sensitivity to the time of the last palm guard and ignore packets
// before the sum.
class CIncidentalContactFilter
{
public:
    static constexpr int kLevels = 8;
    // The device item of the palm sensitivity, and the index taken when it reads above 7.
    static constexpr int kPalmSensitivityItem = 0x1000132;
    static constexpr uint32_t kDefaultSensitivityIndex = 4;

    CIncidentalContactFilter() : m_ulPalmSensitivityIndex(0), m_PalmKWms() {}
    virtual ~CIncidentalContactFilter() {}
    CIncidentalContactFilter(const CIncidentalContactFilter&) = default;
    CIncidentalContactFilter& operator=(const CIncidentalContactFilter&) = default;

    // The index from the device's item: 0 to 7 kept, larger values 4, 0 without a device object.
    void ReadPalmSensitivity(CZoneDevice* device);
    // The wait time in milliseconds of the device's sensitivity.
    uint32_t GetWaitTime() const { return m_PalmKWms[m_ulPalmSensitivityIndex % kLevels]; }

    uint32_t m_ulPalmSensitivityIndex;
    // "PalmKWms0" to "PalmKWms7".
    uint32_t m_PalmKWms[kLevels];
};

class CZone : public CListObjectBase
{
public:
    // The gesture state of a zone whose gesture is not running, and the cursor kind of no cursor.
    static constexpr uint32_t kIdleGestureState = 4;
    static constexpr uint32_t kNoCursor = 12;
    // UserZoneFlags: switched on by the user; forced on; works only with the zoom features on.
    static constexpr uint32_t kUserFlagEnabled = 0x1;
    static constexpr uint32_t kUserFlagForced = 0x200;
    static constexpr uint32_t kUserFlagZoomFeature = 0x400;
    // SystemZoneFlags: two-, three- and four-finger zones; QuerySystemGatedUserFlag reports the
    // user's switch; clicks suppressed while the gesture runs; the zone also takes finger 1's
    // packets.
    static constexpr uint32_t kSystemFlagTwoFingers = 0x800;
    static constexpr uint32_t kSystemFlagThreeFingers = 0x400000;
    static constexpr uint32_t kSystemFlagFourFingers = 0x800000;
    static constexpr uint32_t kSystemFlagGatedUserFlag = 0x100000;
    static constexpr uint32_t kSystemFlagClickSuppression = 0x2000000;
    static constexpr uint32_t kSystemFlagSecondFinger = 0x80000000u;
    // AppZoneFlags: no window is special; reported by QueryAppZoneFlag100; no cursor tracking.
    static constexpr uint32_t kAppFlagNoSpecialWindow = 0x1;
    static constexpr uint32_t kAppFlag100 = 0x100;
    static constexpr uint32_t kAppFlagNoCursorTracking = 0x40000000;
    // ConfigFlagsEx: no settings on control bars; the zone takes every finger's packets; the
    // mirrored edge.
    static constexpr uint32_t kConfigFlagNoControlBarSettings = 0x40;
    static constexpr uint32_t kConfigFlagEveryFinger = 0x800u;
    static constexpr uint32_t kConfigFlagMirroredEdge = 0x4000;
    // ActionFlags of the base's action calls: finger down, finger up, every packet, touch down,
    // touch up.
    static constexpr uint32_t kActionOnContactDown = 0x1;
    static constexpr uint32_t kActionOnContactUp = 0x2;
    static constexpr uint32_t kActionOnPacket = 0x10;
    static constexpr uint32_t kActionOnExtendedDown = 0x800;
    static constexpr uint32_t kActionOnExtendedUp = 0x1000;
    // Device-mode mask: the zone works outside button mode, in button mode.
    static constexpr uint32_t kModeNormal = 0x1;
    static constexpr uint32_t kModeButton = 0x2;
    // The action type of the tray icon zone, whose packets feed the OEM stick handling.
    static constexpr uint32_t kTrayActionType = 4;
    // The device item written while a gesture suppresses clicks.
    static constexpr int kSkipClickItem = 0x10002AF;
    // How far inside the sensor's borders the edge band reaches, in device units.
    static constexpr int32_t kEdgeBand = 200;
    // Window messages of the OEM companion window, in the order of the ExposeMsg values.
    static constexpr int kExposeMessages = 6;
    static const wchar_t* const kExposeMsgNames[kExposeMessages];
    static constexpr uint32_t kFirstExposeMessage = 0x430;
    static constexpr const wchar_t* kExposeMsgKey = L"Software\\Orvane\\PegletEx\\ExposeMsg";

    CZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
          uint32_t deviceModeMask = kModeNormal | kModeButton);
    ~CZone() override;
    CZone(const CZone&) = delete;
    CZone& operator=(const CZone&) = delete;

    // ---- The zone family's operations, each with the base's answer ----

    // The key is a zone name (a wide text): non-zero when both are there and equal exactly.
    int Matches(void* key) override;
    // Takes packets: activated, and none of its gesture groups switched off on the device.
    virtual int IsActive();
    virtual int QueryAppZoneFlag100() { return (m_ulAppZoneFlags & kAppFlag100) ? 1 : 0; }
    virtual int QuerySystemGatedUserFlag()
    {
        return (m_ulSystemZoneFlags & kSystemFlagGatedUserFlag) ? (m_ulUserZoneFlags & kUserFlagEnabled) : 0;
    }
    // Custom-zone attributes of the kinds that have them (the plug-in action reads them): 0 when
    // the zone has no such property.
    virtual void SetCustomZoneProperty(uint32_t kind, int32_t value) { (void)kind, (void)value; }
    virtual int GetCustomZoneProperty(uint32_t kind, int32_t* value) { return (void)kind, (void)value, 0; }
    virtual void LoadCustomZoneConfig(CMultiLevelRegistryKey* keys) { (void)keys; }
    // Whether the packet lies in the zone: everywhere for a zone without a region.
    virtual bool HitTest(IQelPacket* packet) { return (void)packet, true; }
    virtual int GetTwoFingerMode(IQelPacket* packet) { return (void)packet, 0; }
    // The divisor the zone's last scroll amount still carries (slider zones divide their steps).
    virtual int32_t GetDivisorInUse() { return 1; }
    virtual int ShowsLinearCursorInVortan() { return 0; }
    // A message broadcast to every zone of the device list.
    virtual void OnMessage(uint32_t message, int32_t value) { (void)message, (void)value; }
    // 1 when the window's application counts as special for this zone; the answer for the last
    // window asked is kept.
    virtual int IsSpecialWindow(uint64_t window);
    virtual int IsFullPadRegion() { return 0; }
    virtual int GetVortanState() { return 0; }
    virtual int IsNotifySliding() { return 0; }
    // The ExposeMsg numbers, the plug-in action and the type whose defaults LoadSettings takes;
    // non-zero when the zone is usable (its region checked).
    virtual int Initialize(uint32_t type);
    virtual int Validate() { return 1; }
    virtual int SetRegion(int32_t loX, int32_t hiX, int32_t loY, int32_t hiY, uint32_t userZoneFlags)
    {
        return (void)loX, (void)hiX, (void)loY, (void)hiY, (void)userZoneFlags, 1;
    }
    // The user's switch (UserZoneFlags bit 0x1); a forced zone stays active without it.
    virtual void SetEnabled(int on);
    // On a step of the zone's gesture: the device's click suppression, written only on changes.
    virtual void SetGestureClickSuppression(int on);
    virtual int LoadSettings(CMultiLevelRegistryKey* keys);
    virtual int SaveSettings(CMultiLevelRegistryKey* keys);
    virtual void Activate(int force);
    virtual void Deactivate();
    // One packet of the device and the last packet of the same finger (either may be empty);
    // morePending tells that further packets wait.
    virtual int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending);
    // Ends the gesture in progress (flag 1: the finger left, or the device stops delivering).
    virtual void EndGesture(int flag) { (void)flag; }
    virtual uint32_t GetGestureState() { return m_ulGestureState; }
    virtual void SetGestureState(uint32_t state) { m_ulGestureState = state; }
    // Non-zero when the zone needs the device's multi-finger gesture decoding.
    virtual int WantsMultiFingerGestures() { return 0; }
    // While a gesture runs: a touch in the button area of a clickable pad ends it and gives the
    // stroke to the button area. 1 when it did.
    virtual int CheckButtonZoneTouch(IQelPacket* packet);
    virtual int IsVeltrapZone() { return 0; }
    virtual int IsTwoFingerWStart() { return 0; }
    // The base's action calls on the packet's edges; the action's OnPacket answer when the zone
    // calls it on every packet, else 0.
    virtual int HandlePacket(IQelPacket*& packet, IQelPacket*& previous, int morePending);

    // ---- Configuration and settings ----

    // Stores the zone's configuration and, with keys, loads its settings from them; without keys
    // the flags' user and application words take effect. 1.
    int Configure(uint32_t actionFlags, uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, SZoneFlags flags, uint32_t secondParameter);
    // The default flag words of a zone type (the saved copy always 0).
    static SZoneFlags GetDefaultFlags(uint32_t type);
    // Without defaults the current words; with them the stored words (each read only after the one
    // before was), the defaults where none is stored, and a zero fifth word.
    SZoneFlags GetZoneFlags(const SZoneFlags* defaults, CMultiLevelRegistryKey* keys);
    void LoadIncidentalContactSettings(CMultiLevelRegistryKey* keys);

    // Without a default the current value; with one the stored value, else the default (the field
    // is not changed).
    uint32_t QueryActionType(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    uint32_t QuerySystemZoneFlags(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    uint32_t QueryUserZoneFlags(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    uint32_t QueryAppZoneFlags(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    uint32_t QueryConfigFlagsEx(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);

    void SetSystemZoneFlags(uint32_t flags) { m_ulSystemZoneFlags = flags; }
    void SetAppZoneFlags(uint32_t flags) { m_ulAppZoneFlags = flags; }
    void SetConfigFlagsEx(uint32_t flags) { m_ulConfigFlagsEx = flags; }
    void SetSavedUserZoneFlags(uint32_t flags) { m_ulSavedUserZoneFlags = flags; }
    // Assigns and binds the engine's action of the type.
    void SetActionType(uint32_t type);
    // Assigns (and, with alsoSaved, to the saved copy too), then activates or deactivates by the
    // enabled and forced bits.
    void SetUserZoneFlags(uint32_t flags, int alsoSaved);

    // ---- Queries ----

    // 2 for a mirrored edge zone, else 1.
    int GetEdgeMirrorIndex() const { return (m_ulConfigFlagsEx & kConfigFlagMirroredEdge) ? 2 : 1; }
    // Whether the zone works in the device's mode (button mode or not).
    bool IsEnabledInDeviceMode() const;
    // Whether the device has switched off one of the zone's gesture groups.
    bool IsGestureSuppressed() const;
    // Whether the packet's raw position lies within 200 units of the sensor's borders.
    bool IsInEdgeBand(IQelPacket* packet) const;
    bool IsAssociatedWith(uint32_t id) const { return id == m_ulAssociation; }
    // 1 to 4: the number of fingers of the zone's gesture.
    int GetFingerClass() const;
    bool IsCursorTrackingAllowed() const;
    // The zone kind's bit of the scroll action (0 for kinds it does not scroll for).
    uint32_t GetZoneKindBit() const;
    // Takes every base field of another zone (its own copy of the name).
    void CopyFrom(const CZone& other);

    // ---- Fields others read ----

    CZoneDevice* GetDevice() const { return m_pDevice; }
    const std::wstring& GetName() const { return m_Name; }
    CAction* GetAction() const { return m_pAction; }
    CPluginActionView* GetPluginAction() const { return m_pPluginAction; }
    uint32_t GetZoneType() const { return m_ulZoneType; }
    void SetZoneType(uint32_t type) { m_ulZoneType = type; }
    uint32_t GetInitialisedType() const { return m_ulInitialisedType; }
    uint32_t GetActionType() const { return m_ulActionType; }
    uint32_t GetActionFlags() const { return m_ulActionFlags; }
    void SetActionFlags(uint32_t flags) { m_ulActionFlags = flags; }
    uint32_t GetDisabledGesturesMask() const { return m_ulDisabledGesturesMask; }
    void SetDisabledGesturesMask(uint32_t mask) { m_ulDisabledGesturesMask = mask; }
    uint32_t GetDeviceModeMask() const { return m_ulDeviceModeMask; }
    uint32_t GetVeltrapFlags() const { return m_ulVeltrapFlags; }
    void SetVeltrapFlags(uint32_t flags) { m_ulVeltrapFlags = flags; }
    uint32_t GetAssociation() const { return m_ulAssociation; }
    uint32_t GetSavedUserZoneFlags() const { return m_ulSavedUserZoneFlags; }
    uint32_t GetExposeMessage(int index) const { return m_ExposeMsg[index]; }
    bool IsActivated() const { return m_bActive != 0; }
    const CIncidentalContactFilter& GetIncidentalContactFilter() const { return m_IncidentalContactFilter; }
    void SetPalmSensitivityIndex(uint32_t index) { m_IncidentalContactFilter.m_ulPalmSensitivityIndex = index; }

protected:
    // The zone's subkey in the key chains: its name.
    const wchar_t* SubkeyName() const { return m_Name.empty() ? nullptr : m_Name.c_str(); }
    // A DWORD of the zone's subkey: 1 when read (or defaulted); 0 without keys.
    int ReadSetting(CMultiLevelRegistryKey* keys, const wchar_t* name, uint32_t* value, const uint32_t* defaultValue);
    int ReadSetting(CMultiLevelRegistryKey* keys, const wchar_t* name, int32_t* value, const int32_t* defaultValue);
    // Writes a DWORD to the zone's subkey at the chain's front level: 1 when written. Every write
    // of the zone goes through here.
    virtual int WriteSetting(CMultiLevelRegistryKey* keys, const wchar_t* name, uint32_t value);
    // A setting written to the first level of the chain that takes writes (the machine's defaults
    // stay as they are when the user's level is missing).
    int WriteSettingFallThrough(CMultiLevelRegistryKey* keys, const wchar_t* name, uint32_t value);
    // The query pattern of the Query accessors.
    uint32_t QueryValue(uint32_t current, const wchar_t* name, const uint32_t* defaultValue, CMultiLevelRegistryKey* keys);
    // The device's type (8 and 9 are control bars) together with ConfigFlagsEx 0x40: the zone keeps
    // no settings.
    bool SkipsSettings() const;
    // Saves the flag words: the saved copy takes UserZoneFlags, then "UserZoneFlags", "VeltrapFlags"
    // and "ConfigFlagsEx" are written, all three attempted; 1 when all three were.
    int SaveFlagWords(CMultiLevelRegistryKey* keys);
    // Activates (forced) when the flags have the enabled or forced bit, else deactivates.
    void ApplyUserZoneFlags(uint32_t flags);
    // After SetUserZoneFlags: what a zone kind derives from the flags follows them.
    virtual void OnUserZoneFlagsWritten() {}
    // The OEM pointing-stick steps of the tray icon zone's packets under the OEM interface styles
    // (OemStick.cpp).
    virtual void HandleOemStickPacket(IQelPacket*& packet, IQelPacket*& previous);

    CPluginActionView* m_pPluginAction;
    uint32_t m_ulZoneType;
    CZoneDevice* m_pDevice;
    std::wstring m_Name;
    int32_t m_bActive;
    uint32_t m_ulDisabledGesturesMask;
    uint32_t m_ulSecondZoneParameter;
    uint32_t m_ulFirstZoneParameter;
    uint32_t m_ulActionFlags;
    uint32_t m_ulActionType;
    CAction* m_pAction;
    uint32_t m_ulGestureState;
    uint32_t m_ulCursorImage;
    uint32_t m_ulSpeedAdjustFlag;
    uint32_t m_ulPreRequiredItem;
    uint32_t m_ExposeMsg[kExposeMessages];
    uint32_t m_ulVeltrapFlags;
    uint32_t m_ulOemPressCount;
    uint32_t m_ulOemPressTime;
    uint32_t m_ulDeviceModeMask;
    CIncidentalContactFilter m_IncidentalContactFilter;
    uint32_t m_ulAssociation;
    uint32_t m_ulInitialisedType;
    uint64_t m_ullCachedWindow;
    int32_t m_lCachedSpecialWindow;
    uint32_t m_ulSystemZoneFlags;
    uint32_t m_ulUserZoneFlags;
    uint32_t m_ulAppZoneFlags;
    uint32_t m_ulConfigFlagsEx;
    uint32_t m_ulSavedUserZoneFlags;
};
