// The managed pointing device as the zones and the actions see it (CZoneDevice): the device API's
// object, the zone list, the device's vocabulary of properties and kinds, the stroke state and
// finger history the zones read, the settings a zone or an action reads or sets on its device, and
// the calls they make of it. The engine's device list as they look devices up in it
// (CDeviceLookup). The managed device and its list (devices/) implement both; a zone or an action
// reaches nothing else of either.
//
// CZoneDevice comes first among the managed device's bases, so that both have one address: window
// timers and the plug-in library name a device by it.
#pragma once

#include "QelList.h"
#include "QelWrap.h"
#include "WinMsg.h"
#include "Zone.h"

#include <cstdint>
#include <string>

class CMultiLevelRegistryKey;
class COSDView;
class CPinchZone;
class CPluginActionView;
class CRegistryEx;
class CSliderZone;
class CTwistZone;
class IQelPacket;

class CZoneDevice : public CListObjectBase, public CQelList<CZone>, public QelDevice
{
public:
    // Device properties and items the zones and actions read and write.
    static constexpr int kHandleProperty = 0x10000101;
    static constexpr int kTypeProperty = 0x10000102;
    static constexpr int kConnectionProperty = 0x10000103;
    static constexpr int kSubKindProperty = 0x10000107;
    static constexpr int kConfigBitsProperty = 0x1000010E;
    static constexpr int kStrainslateProperty = 0x100001BD;
    static constexpr int kKeyNameProperty = 0x10000603;
    static constexpr int kUnitsPerInchXProperty = 0x10000113;
    static constexpr int kUnitsPerInchYProperty = 0x10000114;
    static constexpr int kCapabilitiesProperty = 0x10000D5;
    static constexpr int kGestureItem = 0x1000377;
    static constexpr int kItem2AE = 0x10002AE;
    // Device types and connections.
    static constexpr int kTouchPadType = 2;
    static constexpr int kStickType = 4;
    static constexpr int kNubletType = 5;
    static constexpr int kControlBarType = 8;
    static constexpr int kRgbControlBarType = 9;
    static constexpr int kUsbConnection = 3;
    static constexpr int kDualModeKind = 13;
    // Capability bits: a clickable pad, an imaging sensor.
    static constexpr uint32_t kKnapdeckCapability = 0x8;
    static constexpr uint32_t kImagingSensorCapability = 0x800;
    // Per-finger history.
    static constexpr int kFingers = 10;
    // "Software\Qelvaro\RavlinEnh\ZoneConfig", the root of every level.
    static const wchar_t kZoneConfigKey[];

    explicit CZoneDevice(IQelDevice* device = nullptr) : QelDevice(device) {}
    ~CZoneDevice() override {}
    CZoneDevice(const CZoneDevice&) = delete;
    CZoneDevice& operator=(const CZoneDevice&) = delete;

    IQelDevice* GetDevice() const { return Get(); }
    // The key is a device handle, compared with the device's handle property.
    int Matches(void* key) override { return IsHandle(static_cast<int32_t>(reinterpret_cast<intptr_t>(key))); }
    int IsHandle(int32_t handle) { return GetHandle() == handle ? 1 : 0; }
    // The device's API handle; -1 when it cannot be read.
    int32_t GetHandle() const { return GetProperty(kHandleProperty, -1); }
    // A device property; fallback when there is no object or it cannot be read.
    int32_t GetProperty(int property, int32_t fallback = 0) const;
    int32_t GetDeviceType() const { return GetProperty(kTypeProperty, 0); }

    // The first zone from node on whose name is name; none when no zone has it.
    CZone* FindZone(Node* node, const wchar_t* name);
    CZone* FindZone(const wchar_t* name) { return FindZone(GetHeadNode(), name); }

    // ---- Classification and queries (DeviceQueries.cpp) ----

    // Disabled while any of the driver items 0x10000171, 0x3000138 and 0x1000139 is non-zero.
    bool IsDeviceDisabled() const;
    int IsDualMode() const;
    // Ticks of 1/80 s at the device's report rate between two packets (their group sequence numbers
    // with finger packet groups, else their time stamps); at least 1 when the stamps differ. A
    // report rate of 0 is stored as 80 first.
    uint32_t GetElapsedTime(IQelPacket* a, IQelPacket* b);
    // Sets the quick re-touch flag when the packet (or, when it has no group sequence number,
    // finger 0's last packet) lies 3 ticks or less from the two-finger decision packet.
    void CheckSnapshotProximity(IQelPacket* packet);
    // op 0 adds the groups to the suppressed mask and marks the change, op 1 removes them; others
    // do nothing.
    void SetSuppressedZoneGroups(uint32_t bits, int op);
    // 1 when a zone that is no palm-rejection zone belongs to a suppressed group.
    int IsZoneSuppressed(CZone* zone);
    int IsGestureEnabled(uint32_t bits) const { return (m_lEnabledGestureMask & bits) != 0 ? 1 : 0; }
    // Zones report their events here by name and code; nothing listens on this platform.
    HRESULT NotifyZone(const wchar_t* zoneName, uint32_t code, int64_t value1, int64_t value2, int64_t* result);
    // Opens the user's key of this device under the base of the kind: 0 "Software\Qelvaro\Ravlin",
    // 1 the plug-in configuration, 2 the zone configuration, others no base (then the key name is
    // not appended either). Non-zero when it opened.
    int OpenDeviceUserKey(CRegistryEx& key, int baseKind, int create);
    // A property of a packet; 0 for a missing packet or property.
    static int32_t GetPacketValue(IQelPacket* packet, int id);
    static uint32_t GetPacketBits(IQelPacket* packet, int id) { return static_cast<uint32_t>(GetPacketValue(packet, id)); }
    // A clickable touchpad; an imaging sensor; device item 0x10002AE set; button-area decoding on
    // an imaging sensor (all three, with KnapdeckButtonZoneGestureDecoding bits 0x60).
    bool IsKnapdeck() const;
    bool HasImagingSensor() const;
    bool HasItem2AE() const;
    bool IsImagingButtonZoneDecoding() const;
    // The subkey of a zone's gesture group ("2FingerGestures", "3FingerGestures",
    // "4FingerGestures", "CustomZones" or empty).
    static void GetGestureGroupKeyName(uint32_t zoneFlags, std::wstring& name);

    // The copy of the driver item 0x1000335 (the gesture switches) that the gesture code reads.
    uint32_t GetFeatureItemCopy() const { return m_ulFilterStateItem; }
    bool IsInButtonMode() const { return m_bInButtonMode != 0; }
    // A touchpad treated as a theater pad.
    int IsTheaterPad() const { return GetDeviceType() == kTouchPadType && m_bTreatAsTheaterPad ? 1 : 0; }
    // Whether touch injection takes the gestures of the mask (their zones then send nothing).
    int IsTouchInjectionGesture(uint32_t mask) const { return (static_cast<uint32_t>(m_lTouchInjectionGestureMask) & mask) ? 1 : 0; }

    // ---- The stroke state and the finger history, which the device keeps ----

    int32_t GetStrokeState() const { return m_lStrokeState; }
    int32_t GetPreviousStrokeState() const { return m_lPreviousStrokeState; }
    int32_t GetZoneGestureKind() const { return m_lZoneGestureKind; }
    IQelPacket* LastPacket(int finger) const { return m_pLastPacket[finger]; }
    IQelPacket* TouchDownPacket(int finger) const { return m_pTouchDownPacket[finger]; }
    int32_t GetLastX() const { return m_lLastX; }
    int32_t GetLastY() const { return m_lLastY; }
    int32_t GetMaxFingerCount() const { return m_lMaxFingerCount; }
    int32_t GetLastStrokeFinalState() const { return m_lLastStrokeFinalState; }
    int32_t GetStrokeEndTimeStamp() const { return m_lStrokeEndTimeStamp; }
    int32_t GetStrainslateGroupSum() const { return m_lStrainslateGroupSum; }

    // ---- What the device does for its zones and actions ----

    // The per-packet pipeline; 1 to go on with the batch, 0 to stop it.
    virtual int ProcessPacket(IQelPacket* packet) = 0;
    // Stores the state when it differs; any state but 16 clears the zone gesture kind.
    virtual void SetStrokeState(int32_t state) = 0;
    // A zone takes the stroke (claim 1: state 16, the kind from its factory type) or gives it back
    // (claim 0). Nothing during an edge pull.
    virtual void SetZoneGesture(IQelPacket* packet, int claim, uint32_t factoryType) = 0;
    // 1 when one finger has rested long enough to leave a pinch or twist.
    virtual int CheckOneFingerRevert(IQelPacket* packet) = 0;
    // The packet's contact lies in the button area of a clickable touchpad.
    virtual bool IsInButtonZone(IQelPacket* packet) const = 0;
    // Two fingers touch in the button area at the start of a stroke.
    virtual bool IsTwoFingerButtonZoneTouch(IQelPacket* packet) const = 0;
    // The packet shows contact.
    virtual bool IsTouching(IQelPacket* packet) const = 0;
    // 1 when the packet's finger touches (control-bar contact counts when withBar is set).
    virtual bool IsFingerOnPad(IQelPacket* packet, bool withBar = false) const = 0;
    // The finger's accumulated motion in mils (absolute) with its sign (-1, 0, 1) through sign.
    virtual uint32_t GetAccumulatedXMils(int finger, int32_t* sign) const = 0;
    virtual uint32_t GetAccumulatedYMils(int finger, int32_t* sign) const = 0;
    virtual int32_t GetAccumulatedX(int finger) const = 0;
    virtual int32_t GetAccumulatedY(int finger) const = 0;
    // (mean Y) << 32 | (mean X) of the touching fingers, now or at their touch-down.
    virtual uint64_t GetFingersCentroid(IQelPacket* packet, bool fromTouchDown, bool raw) const = 0;
    virtual bool AreFingersMovingTogether(IQelPacket* packet) const = 0;
    virtual bool IsTwoFingerHorizontalMotion(IQelPacket* packet) const = 0;
    virtual bool IsTwoFingerVerticalMotion(IQelPacket* packet) const = 0;
    // The gesture item goes back once no button is down, on the device's pair-item tick.
    virtual void StartGestureItemTimer(HWND window) = 0;
    // Offers the message to every zone in list order.
    virtual int SendZoneMessage(uint32_t message, int64_t wParam, int64_t lParam) = 0;
    // Whether the device may enter (on) or leave button mode.
    virtual int CanToggleButtonMode(int on) = 0;
    virtual int SetButtonMode(bool on) = 0;
    // Counted acquisition of the device for zones and modes; 1 on success.
    virtual int AcquireDevice(int acquire, int mode, int kind) = 0;
    // The stick configuration bit (0x80 of property 0x1000010E), persisted when it changes.
    virtual int SetStickConfigBit(int on) = 0;
    // The LEDs: a state, a command word, the no-operation timer.
    virtual void SetLEDState(uint64_t mask, int32_t index, int32_t value) = 0;
    virtual void SendLEDCommand(int32_t value) = 0;
    virtual void StartLEDTimer() = 0;
    virtual void StopLEDTimer() = 0;
    // The device's key name as the driver reports it, and its wide copy.
    virtual void ReadKeyName() = 0;
    // The zone configuration chain with baseKey in place of the ZoneConfig key; 0 when a user
    // level failed to open while writable.
    virtual int BuildConfigKeys(CMultiLevelRegistryKey& chain, int userLevel, const wchar_t* baseKey,
                                const wchar_t* subkey, int appProfiles, int writable) = 0;
    // A paired zone's partner swap.
    virtual void UpdateZonePair(CZone* zone) = 0;
    // 1 when the theater pad's zone carrying the custom zone identifier is not active.
    virtual int IsTheaterPadZoneInactive(uint32_t customZoneId) = 0;
    // Spreads the scrolling zones over the whole pad (or back); 1 when every zone did.
    virtual int SetScrollZonesToRegion(int wholePad) = 0;
    // Scroll mode of the stick's "Stick Scrolling Zone" with the action that receives its steps.
    virtual int SetStickScrollMode(int on, CPluginActionView* action) = 0;

    // ---- Process-wide state of the zones ----

    // The guard time stamp: the KernelTimeStamp of the latest packet of any device with a
    // palm-guard bit.
    static uint32_t s_ulGuardTimeStamp;
    // The slider zone whose coasting runs; owned by the slider zone.
    static CSliderZone* s_pCoastingZone;
    // Stops the coasting slider zone; the slider zone puts its own stop here.
    static void (*s_pfnStopCoasting)(CSliderZone* zone, int flag);

    // ---- What the zones and actions read and set of the device ----

    struct SZonePair
    {
        CZone* first = nullptr;
        CZone* second = nullptr;
        CZone* current = nullptr;
        int32_t flag = 0;
    };

    // The device's fields that the zones and actions use, in the order the device keeps them.
    uint32_t m_ulPlugInEventWord = 0;
    std::wstring m_DualModeRunApp;
    CPinchZone* m_pPinchZone = nullptr;
    CTwistZone* m_pTwistZone = nullptr;
    int32_t m_lLEDLevelState = -1;
    int32_t m_lLEDTurnOnTimeThreshold = 25;
    int32_t m_bSkipClickItemState = 0;
    int32_t m_bSkipClickWhenGestureProcessing = 0;
    int32_t m_lLEDRequestState[2] = {1, 0};
    std::string m_KeyName;
    std::wstring m_WideKeyName;
    COSDView* m_pOSDManager = nullptr;
    int32_t m_lCircularScrollState = 0;
    int32_t m_lLEDPatternSupport = 0;
    int32_t m_lLedPatternUpRelease = 0;
    int32_t m_lLedPatternDownRelease = 0;
    int32_t m_lPegletMode = 0x1214;
    // The stick's scroll mode and state words, as the plug-in action's stick-mode codes set them.
    int32_t m_lStickScrollMode = 0;
    int32_t m_lStickState = 0;
    int32_t m_lLEDAnimationMode = 4;
    int32_t m_bInButtonMode = 0;
    int32_t m_lDualModeZoneID = 0x2000000;
    int32_t m_lPluginSoundConfig = 0;
    int32_t m_lLEDDisplayValue = 0;
    int32_t m_lLastX = 0;
    int32_t m_lLastY = 0;
    IQelPacket* m_pLastPacket[kFingers] = {};
    IQelPacket* m_pTouchDownPacket[kFingers] = {};
    int32_t m_lStrokeState = 0;
    int32_t m_lPreviousStrokeState = 0;
    int32_t m_lLastStrokeFinalState = 0;
    int32_t m_lZoneGestureKind = 0;
    int32_t m_lStrokeEndTimeStamp = 0;
    double m_MinStrokeQDistance = 0;
    int32_t m_bSuppressedGroupChangeMark = 0;
    int32_t m_bZoomFeaturesEnabled = 1;
    // Capabilities, copied from the device at LoadSettings.
    int32_t m_bMultiFingerReport = 0;
    int32_t m_bMultiFingerGestures = 0;
    int32_t m_bFingerPacketGroups = 0;
    int32_t m_bGroupMode = 0;
    int32_t m_lMaxFingerCount = 2;
    int32_t m_lReportRate = 80;
    int32_t m_lItem241 = 0;
    int32_t m_lSuppressionFingerCount = 2;
    SZonePair m_ZonePairs[7];
    int32_t m_lKnapdeckButtonZoneGestureDecoding = 14;
    int32_t m_bKnapdeckUseRawPositionData = 0;
    int32_t m_bEnableScrollFor2FReportedAs1F = 0;
    int32_t m_lMinWFor2FReportedAs1F = 8;
    int32_t m_lMaxWFor2FReportedAs1F = 13;
    int32_t m_bTreatAsTheaterPad = 0;
    int32_t m_lTwoFingerDecision = 0;
    int32_t m_lButtonZoneGestureMask = 0;
    int32_t m_bRestrictTo2FVerticalScroll = 0;
    int32_t m_bCancelScrollAfter1FLeaves = 0;
    int32_t m_bGestureItemActive = 0;
    int32_t m_bIgnoreOtherFingersWhen2FScroll = 0;
    int32_t m_bFastFingerGestureSwitch = 1;
    int32_t m_lMaxWwhile2FScroll = 0;
    int32_t m_lEnabledGestureMask = 0;
    int32_t m_lTouchInjectionGestureMask = 0;
    int32_t m_bDisableCursorTrackingInAllZones = 0;
    int32_t m_lGroupFilterConfig = 0;
    uint32_t m_ulSuppressedZoneGroupMask = 0;
    IQelPacket* m_pTwoFingerDecisionPacket = nullptr;
    int32_t m_bQuickReTouch = 0;
    int32_t m_lStrainslateNoiseFloor = 10;
    int32_t m_lStrainslateGroupSum = 0;
    // The feature item copy: the driver item 0x1000335 as the last filter-state notification (or
    // the settings) copied it; a set bit switches a group of gestures off.
    uint32_t m_ulFilterStateItem = 0;

protected:
    // A new empty packet with one reference taken.
    static IQelPacket* NewPacket();
};

// The engine's device list as the zones and actions look devices up in it: none when no listed
// device matches.
class CDeviceLookup
{
public:
    virtual ~CDeviceLookup() {}

    virtual CZoneDevice* DeviceByHandle(int32_t handle) = 0;
    // The first device whose handle is the key (the list's own match).
    virtual CZoneDevice* DeviceByKey(void* key) = 0;
    virtual CZoneDevice* FirstListedDevice() = 0;
    // The first touchpad, stick or control bar whose connection is (equal set) or is not the one
    // given.
    virtual CZoneDevice* TouchPadOn(int32_t connection, int equal) = 0;
    virtual CZoneDevice* StickOn(int32_t connection, int equal) = 0;
    virtual CZoneDevice* ControlBarOn(int32_t connection, int equal) = 0;
};
