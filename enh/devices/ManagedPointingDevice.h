// One pointing device that the daemon manages (touchpad, pointing stick, control bar): an element
// of the engine's device list that wraps the device API's object of the device, receives its
// packets as the device's event sink, owns the device's gesture zones and keeps what the packet
// pipeline, the stroke state machine, the zones and the LED code hold per device. Its fields are
// touched only under the GUI lock (wxGuiLocker): packets come on the device API's feed thread,
// which takes that lock for each batch.
#pragma once

#include "QelList.h"
#include "QelWrap.h"
#include "RegionZone.h"
#include "WinMsg.h"
#include "Zone.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>

class CGroupPacketFilter;
class COSDManager;
class CPinchZone;
class CPluginZone;
class CSliderZone;
class CTwistZone;
class IQelGroup;
class IQelPacket;

// The display-event sink of a device; this platform's device API delivers no display events.
class _IQelDisplayEvents
{
public:
    virtual ~_IQelDisplayEvents() {}
    virtual HRESULT OnDisplayEvent(int event) = 0;
};

class CManagedPointingDevice : public CListObjectBase,
                               public CQelList<CZone>,
                               public QelDevice,
                               public _IQelDisplayEvents
{
public:
    // Device properties and items read and written here.
    static constexpr int kHandleProperty = 0x10000101;
    static constexpr int kTypeProperty = 0x10000102;
    static constexpr int kConnectionProperty = 0x10000103;
    static constexpr int kSubKindProperty = 0x10000107;
    static constexpr int kConfigBitsProperty = 0x1000010E;
    static constexpr int kMultiFingerGesturesProperty = 0x10000146;
    static constexpr int kMultiFingerReportProperty = 0x10000177;
    static constexpr int kSecondaryFingerFeedProperty = 0x10000178;
    static constexpr int kFingerPacketGroupsProperty = 0x1000017A;
    static constexpr int kNoFingerFeedProperty = 0x1000018A;
    static constexpr int kCoverGestureProperty = 0x10000189;
    static constexpr int kMaxFingerCountProperty = 0x100001A8;
    static constexpr int kGroupFeedProperty = 0x100001B9;
    static constexpr int kGroupModeProperty = 0x100001BA;
    static constexpr int kStrainslateProperty = 0x100001BD;
    static constexpr int kKeyNameProperty = 0x10000603;
    static constexpr int kCapabilitiesProperty = 0x10000D5;
    static constexpr int kReportRateSwitchProperty = 0x10000D2;
    static constexpr int kReportRateProperty = 0x10000DA;
    static constexpr int kAlternateReportRateProperty = 0x10000DB;
    static constexpr int kItem241Property = 0x1000241;
    static constexpr int kItem2AE = 0x10002AE;
    static constexpr int kLedHardwareItem = 0x1000296;
    static constexpr int kLedKindItem = 0x1000297;
    static constexpr int kZonesValidatedItem = 0x10002E6;
    static constexpr int kPacketsPerGroupProperty = 0x1000382;
    // Device types and connections.
    static constexpr int kTouchPadType = 2;
    static constexpr int kStickType = 4;
    static constexpr int kNubletType = 5;
    static constexpr int kControlBarType = 8;
    static constexpr int kRgbControlBarType = 9;
    static constexpr int kUsbConnection = 3;
    static constexpr int kLedDisplayPadKind = 14;
    static constexpr uint32_t kStickConfigBit = 0x80;
    // Capability bits: a clickable pad, an imaging sensor.
    static constexpr uint32_t kKnapdeckCapability = 0x8;
    static constexpr uint32_t kImagingSensorCapability = 0x800;
    // ExtendedState bits of a contact in the button area of a clickable pad.
    static constexpr uint32_t kButtonAreaBits = 0x7F000000;
    // Per-finger history.
    static constexpr int kFingers = 10;
    // Packets a group holds.
    static constexpr int kGroupSlots = 11;

    // Takes over the one reference of device, which may be null: then every property reads as 0
    // and nothing is written. The device list makes the object and selects its device.
    explicit CManagedPointingDevice(IQelDevice* device = nullptr);
    ~CManagedPointingDevice() override;
    CManagedPointingDevice(const CManagedPointingDevice&) = delete;
    CManagedPointingDevice& operator=(const CManagedPointingDevice&) = delete;

    IQelDevice* GetDevice() const { return Get(); }
    // The key is a device handle, compared with the device's handle property.
    int Matches(void* key) override { return IsHandle(static_cast<int32_t>(reinterpret_cast<intptr_t>(key))); }
    int IsHandle(int32_t handle);
    // The device's API handle; -1 when it cannot be read.
    int32_t GetHandle() const { return GetProperty(kHandleProperty, -1); }
    // A device property; fallback when there is no object or it cannot be read.
    int32_t GetProperty(int property, int32_t fallback = 0) const;
    int32_t GetDeviceType() const { return GetProperty(kTypeProperty, 0); }

    // The device's user settings: read (with the user's level, or the machine's alone) and written
    // to the current hive. 1 when they were. For now the capabilities alone are read.
    int LoadSettings(bool withUserLevel);
    int SaveSettings() { return 1; }

    // ---- Zones ----

    // The first zone from node on whose name is name; none when no zone has it.
    CZone* FindZone(Node* node, const wchar_t* name);
    CZone* FindZone(const wchar_t* name) { return FindZone(GetHeadNode(), name); }
    // Each zone's region check, ANDed; then, unless suspended, StartNotifications; then the driver
    // is told the zones are checked (item 0x10002E6 = 1).
    int ValidateZones();
    // 0: the device sets no zone-notification flags.
    int QueryZoneNotifyFlags() { return 0; }

    // ---- Packets ----

    // Registers the packet sink while any zone is active (unregisters it otherwise, still 1) and
    // switches on the driver features the zones need; 0 when a step failed.
    int StartNotifications();
    // The device API's packet entry, on the device's feed thread: takes the GUI lock and runs the
    // packet, or the packets of the group, through ProcessPacket. 0.
    HRESULT OnQelDevicePacket(int sequence) override;
    HRESULT OnDisplayEvent(int event) override;
    // The per-packet pipeline; 1 to go on with the batch, 0 to stop it.
    int ProcessPacket(IQelPacket* packet);
    void StoreLastPacket(IQelPacket* packet);
    // Stops the device's packet flow and ends every gesture; 1.
    int SuspendProcessing();
    // Lets packets flow again.
    void ResumeProcessing() { m_bSuspended = 0; }
    bool IsSuspended() const { return m_bSuspended != 0; }
    void SetSuspended(bool suspended) { m_bSuspended = suspended ? 1 : 0; }

    // Disabled while any of the driver items 0x10000171, 0x3000138 and 0x1000139 is non-zero.
    bool IsDeviceDisabled() const;

    // ---- Device and packet queries ----

    // A property of a packet; 0 for a missing packet or property.
    static int32_t GetPacketValue(IQelPacket* packet, int id);
    static uint32_t GetPacketBits(IQelPacket* packet, int id) { return static_cast<uint32_t>(GetPacketValue(packet, id)); }

    // A clickable touchpad; an imaging sensor; device item 0x10002AE set; button-area decoding on
    // an imaging sensor (all three, with KnapdeckButtonZoneGestureDecoding bits 0x60).
    bool IsKnapdeck() const;
    bool HasImagingSensor() const;
    bool HasItem2AE() const;
    bool IsImagingButtonZoneDecoding() const;
    // The packet's contact lies in the button area of a clickable touchpad.
    bool IsInButtonZone(IQelPacket* packet) const;
    // Two fingers touch in the button area at the start of a stroke.
    bool IsTwoFingerButtonZoneTouch(IQelPacket* packet) const;
    // The copy of the driver item 0x1000335 (the gesture switches) that the gesture code reads.
    uint32_t GetFeatureItemCopy() const { return m_ulFilterStateItem; }

    // What the engine asks of a device on driver notifications and daemon-held items; the bodies
    // here are neutral and come whole with the device's gesture, LED and illumination layers.
    bool IsInButtonMode() const { return m_bInButtonMode != 0; }
    virtual int SetButtonMode(bool on) { return m_bInButtonMode = on ? 1 : 0, 1; }
    virtual void UpdateStickMode() {}
    virtual void NotifyTouchPadToggled(int32_t, int32_t, int32_t) {}
    virtual void OnLEDTimer(uint32_t) {}
    // Non-zero when it showed its message.
    virtual int ShowCompatibilityModeMessage() { return 0; }
    virtual void ApplyCustomizedScancodeMapping() {}
    virtual void SetIlluminationPowerState(int32_t) {}
    // 58 when the default is asked.
    virtual int32_t GetIlluminationControl(bool defaultValue) { return defaultValue ? kDefaultIlluminationControl : m_lIlluminationControl; }
    virtual void SetIlluminationControl(int32_t value) { m_lIlluminationControl = value; }
    virtual int32_t QueryIlluminationState(bool) { return 0; }
    virtual int SetIlluminationActive(int32_t) { return 1; }
    virtual void OnLEDControl(int32_t) {}
    virtual void ApplyLEDPattern(int32_t) {}

    static constexpr int32_t kDefaultIlluminationControl = 58;
    // The feature item copy: the driver item 0x1000335 as the last filter-state notification (or
    // the settings) copied it; a set bit switches a group of gestures off.
    uint32_t m_ulFilterStateItem = 0;

    // ---- Acquisition and configuration ----

    // Counted acquisition of the device for zones and modes; 1 on success.
    int AcquireDevice(int acquire, int mode, int kind);
    int AcquireForButtonMode();
    // The stick configuration bit (0x80 of property 0x1000010E): written and persisted only when
    // it changes. The value read when unchanged, else the failure or the persist result.
    int SetConfigBit(int on);
    int SetStickConfigBit(int on);
    void ApplyStickModeConfigBit(uint32_t flags, int held);
    bool IsStick() const;

    // ---- Threads and timers ----

    // A joinable thread running routine(device); none when it cannot be made (result 0 then too).
    static pthread_t* StartThread(void* (*routine)(void*), CManagedPointingDevice* device, int* result);
    // The LED-zone window timer (identifier: the device's address + 2).
    static void OnLEDZoneTimer(HWND window, uint32_t message, uint64_t timerId, uint32_t time);

    // ---- Stroke state and history, read by the zones and the state machine ----

    // The stroke state machine's step for one packet; records the state it starts from.
    virtual void UpdateStrokeState(IQelPacket* packet, IQelPacket* lastPacket);
    // The finger's accumulated motion since its motion reference packet.
    virtual void UpdateFingerMotion(IQelPacket* packet);
    // The second finger's jump filter: adds a point and classifies it (1 a jump, 2 drop the oldest
    // point, 3 drop the next-to-last point, 0 keep).
    void ResetTwoFingerHistory();
    int AddTwoFingerPoint(int32_t x, int32_t y);
    void DropTwoFingerPoint(int index);

    int32_t GetStrokeState() const { return m_lStrokeState; }
    void SetStrokeState(int32_t state) { m_lStrokeState = state; }
    IQelPacket* LastPacket(int finger) const { return m_pLastPacket[finger]; }
    IQelPacket* TouchDownPacket(int finger) const { return m_pTouchDownPacket[finger]; }
    IQelPacket* MotionReferencePacket(int finger) const { return m_pMotionReferencePacket[finger]; }
    IQelPacket* StateChangePacket(int finger) const { return m_pStateChangePacket[finger]; }
    int32_t GetLastX() const { return m_lLastX; }
    int32_t GetLastY() const { return m_lLastY; }
    int32_t GetMaxFingerCount() const { return m_lMaxFingerCount; }
    int32_t GetPacketsPerGroup() const { return m_lPacketsPerGroup; }
    int32_t GetLastStrokeFinalState() const { return m_lLastStrokeFinalState; }
    int32_t GetStrokeEndTimeStamp() const { return m_lStrokeEndTimeStamp; }
    int32_t GetStrainslateGroupSum() const { return m_lStrainslateGroupSum; }
    // 1 when the packet's finger touches (control-bar contact counts when withBar is set).
    bool IsFingerOnPad(IQelPacket* packet, bool withBar = false) const;
    // The distance in device units between two packets' positions (raw or filtered).
    double PacketDistance(IQelPacket* a, IQelPacket* b) const;

    // The process-wide stroke state last logged, and the guard time stamp: the KernelTimeStamp of
    // the latest packet of any device with a palm-guard bit.
    static int32_t s_lLastLoggedStrokeState;
    static uint32_t s_ulGuardTimeStamp;
    // The slider zone whose coasting runs; owned by the slider zone.
    static CSliderZone* s_pCoastingZone;
    // Stops the coasting slider zone; the slider zone puts its own stop here.
    static void (*s_pfnStopCoasting)(CSliderZone* zone, int flag);

    // ---- Fields, in the order the device keeps them ----

    uint32_t m_ulPlugInEventWord = 0;
    CRegionZone m_LeftEdgePullSnapshot;
    CRegionZone m_TopEdgePullSnapshot;
    CRegionZone m_RightEdgePullSnapshot;
    std::wstring m_DualModeRunApp;
    CPinchZone* m_pPinchZone = nullptr;
    CTwistZone* m_pTwistZone = nullptr;
    CPluginZone* m_pPluginZone = nullptr;
    CPluginZone* m_pExtendedPluginZone = nullptr;
    int32_t m_lLEDLevelState = -1;
    int32_t m_lLEDTurnOnTimeThreshold = 25;
    int32_t m_bSkipClickItemState = 0;
    int32_t m_bSkipClickWhenGestureProcessing = 0;
    int32_t m_lLEDNoOperationTimeout = 10000;
    int32_t m_lLEDResumeHeartbeatingTimeInterval = 5000;
    int32_t m_lLEDPreLowPowerPattern = 0;
    int32_t m_lLEDAfterLowPowerPattern = 0;
    std::wstring m_LEDHeartbeatingSetting;
    std::wstring m_LEDFadingOutSetting;
    int32_t m_lLEDRequestState[2] = {1, 0};
    std::string m_KeyName;
    std::wstring m_WideKeyName;
    COSDManager* m_pOSDManager = nullptr;
    IQelPacket* m_pReceivePacket = nullptr;
    int32_t m_lCancelCoastingMotionThreshold = 5;
    int32_t m_bSuspended = 0;
    int32_t m_lAcquireCount = 0;
    int32_t m_lCircularScrollState = 0;
    int32_t m_lLEDPatternSupport = 0;
    int32_t m_lLedPatternUpRelease = 0;
    int32_t m_lLedPatternDownRelease = 0;
    int32_t m_lButtonLEDBrightnessZoneSetting = 0;
    int32_t m_lPegletMode = 0x1214;
    int32_t m_lPegletModeFunction = 0x11;
    // No registry value has been seen yet: the stick-mode code stores the first one it reads.
    int32_t m_lMagCustomWidth = -1;
    int32_t m_lMagCustomHeight = -1;
    int32_t m_bStickModeFunction40 = 0;
    int32_t m_bStickModeFunction20 = 0;
    int32_t m_lVistrelEnabled = 0;
    int32_t m_lVistrelOverlapZoneImages = 1;
    int32_t m_lIlluminationControl = kDefaultIlluminationControl;
    pthread_t* m_pLEDThread = nullptr;
    std::atomic<int32_t> m_bLEDThreadStop{0};
    int32_t m_lLEDAnimationMode = 4;
    int32_t m_lLEDTimerState = 0;
    int32_t m_bIlluminationEnabled = 0;
    int32_t m_lZonePropertyScratch = 0;
    int32_t m_lIlluminationInactiveState = 16;
    int32_t m_lIlluminationActiveState = 240;
    int32_t m_lIlluminationScaleParam = 168;
    int32_t m_lLEDPatternState = 2;
    int32_t m_lLEDTimerKind = 0;
    int32_t m_lDualMode = 0;
    int32_t m_bInButtonMode = 0;
    int32_t m_lButtonModeDevice = 0;
    int32_t m_bPerAngleRotationState = 0;
    int32_t m_lDualModeZoneID = 0x2000000;
    int32_t m_lDualModeTouchToActivate = 0;
    int32_t m_bAppProfileHold = 0;
    int32_t m_lPluginSoundConfig = 0;
    int32_t m_lLEDDisplayValue = 0;
    int32_t m_lLEDAnimationOption = 1;
    int32_t m_lLastX = 0;
    int32_t m_lLastY = 0;
    int32_t m_lCursorX = 0x7FFFFFFF;
    int32_t m_lCursorY = 0x7FFFFFFF;
    static constexpr int kTwoFingerPoints = 5;
    int32_t m_TwoFingerPoints[kTwoFingerPoints][2] = {};
    IQelPacket* m_pLastPacket[kFingers] = {};
    IQelPacket* m_pTouchDownPacket[kFingers] = {};
    IQelPacket* m_pMotionReferencePacket[kFingers] = {};
    IQelPacket* m_pStateChangePacket[kFingers] = {};
    double m_FingerTravel[kFingers] = {};
    int32_t m_AccumulatedX[kFingers] = {};
    int32_t m_AccumulatedY[kFingers] = {};
    int32_t m_lStrokeState = 0;
    int32_t m_lPreviousStrokeState = 0;
    int32_t m_lLastStrokeFinalState = 0;
    int32_t m_lZoneGestureKind = 0;
    int32_t m_lStrokeEndTimeStamp = 0;
    double m_MinStrokeQDistance = 0;
    int32_t m_lFingerMotionEpsilonX = 0;
    int32_t m_lFingerMotionEpsilonY = 0;
    // Mils; LoadSettings reads it on touchpads with this default.
    int32_t m_lFingerMotionEpsilon = 10;
    int32_t m_l3FingerPressMotionX = 0;
    int32_t m_l3FingerPressMotionY = 0;
    int32_t m_l3FingerPressMinTime = 0;
    int32_t m_lPalmOnPadMinTime = 0;
    int32_t m_lPalmViolationToReleaseCursor = 0;
    int32_t m_bSuppressedGroupChangeMark = 0;
    IQelPacket* m_pOneFingerRevertPacket = nullptr;
    IQelPacket* m_pStrokePacket = nullptr;
    int32_t m_lKnapdeckSimultaneousTouchThreshold = 100000;
    int32_t m_lRevertStateOnOneFingerThreshold = 100000;
    int32_t m_bKnapdeckIgnoreCursorSuppression = 1;
    int32_t m_lPinch2FInDifferentDir = 0;
    int32_t m_bAllowTwoFingerDoubleTap = 1;
    int32_t m_bScrollZonesOnWholePad = 0;
    int32_t m_bZoomFeaturesEnabled = 1;
    // Capabilities, copied from the device at LoadSettings.
    int32_t m_bMultiFingerReport = 0;
    int32_t m_bCoverGesture = 0;
    int32_t m_bMultiFingerGestures = 0;
    int32_t m_bFingerPacketGroups = 0;
    int32_t m_bGroupMode = 0;
    int32_t m_lMaxFingerCount = 2;
    int32_t m_lPacketsPerGroup = 1;
    int32_t m_lReportRate = 80;
    int32_t m_lItem241 = 0;
    int32_t m_bNeedToFilterSecondaryFingerPos = 0;
    int32_t m_lTwoFingerHistoryCount = -1;
    int32_t m_lTwoFingerClassification = 0;
    int32_t m_bTouchDownRecapturePending = 0;
    int32_t m_bNeedFingerStatePacket = 0;
    int32_t m_bPointerSuppressed = 0;
    int32_t m_lSuppressionFingerCount = 2;
    struct SZonePair
    {
        CZone* first = nullptr;
        CZone* second = nullptr;
        CZone* current = nullptr;
        int32_t flag = 0;
    };
    SZonePair m_ZonePairs[7];
    CZone* m_pEdgePullZone = nullptr;
    CZone* m_pExtendedZone = nullptr;
    CSliderZone* m_pSliderZones[2] = {};
    int32_t m_bEdgePullFlag = 0;
    int32_t m_lEdgePullWait = 950;
    int32_t m_lEdgePullState = 0;
    int32_t m_lKnapdeckButtonZoneGestureDecoding = 14;
    int32_t m_bKnapdeckUseRawPositionData = 0;
    int32_t m_bUseAccumulatedDistance = 0;
    int32_t m_bRecaptureFingerDownPacket = 0;
    int32_t m_bEnableScrollFor2FReportedAs1F = 0;
    int32_t m_lMinWFor2FReportedAs1F = 8;
    int32_t m_lMaxWFor2FReportedAs1F = 13;
    int32_t m_bTreatAsTheaterPad = 0;
    int32_t m_bFWLEDControlPad = 0;
    int32_t m_lScancodeState[2] = {0, 0};
    std::wstring m_CustomizedScancodeMapping;
    int32_t m_lTwoFingerDecision = 0;
    int32_t m_lButtonZoneGestureMask = 0;
    int32_t m_bAcquired = 0;
    int32_t m_lAcquireMode = 0;
    int32_t m_lZonesWantMultiFingerGestures = 0;
    int32_t m_bDeviceDisabled = 0;
    int32_t m_bRestrictTo2FVerticalScroll = 0;
    int32_t m_bCancelScrollAfter1FLeaves = 0;
    int32_t m_bGestureItemActive = 0;
    int32_t m_bIgnoreOtherFingersWhen2FScroll = 0;
    int32_t m_bFastFingerGestureSwitch = 1;
    int32_t m_lMaxWwhile2FScroll = 0;
    int32_t m_bDisplayTPEnableDisableMessageWhenWindowStart = 0;
    int32_t m_lEnabledGestureMask = 0;
    // Degrees; LoadSettings sets it to 25 on multi-finger touchpads before it reads it.
    int32_t m_lFingersMovedTogetherAngle = 25;
    int32_t m_lTouchInjectionGestureMask = 0;
    int32_t m_lConfiguredTouchInjectionGestureMask = 0;
    int32_t m_bEnableTouchInjectionAction = 0;
    int32_t m_bApplyTouchInjectionGestureFlag = 0;
    int32_t m_bAppApplyTouchInjectionGestureFlag = 0;
    int32_t m_bDisableCursorTrackingInAllZones = 0;
    int32_t m_bDelayedRunExtActionWhenButtonClicked = 0;
    int32_t m_lGroupFilterConfig = 0;
    uint32_t m_ulSuppressedZoneGroupMask = 0;
    IQelPacket* m_pTwoFingerDecisionPacket = nullptr;
    int32_t m_bQuickReTouch = 0;
    int32_t m_bSecondaryContactStrokeLock = 0;
    CGroupPacketFilter* m_pGroupPacketFilter = nullptr;
    int32_t m_lStrainslateNoiseFloor = 10;
    int32_t m_lStrainslateGroupSum = 0;
    int32_t m_lAccumulatedTouchTime = 0;

protected:
    // Runs the packets of a loaded group (one holder slot per packet) through ProcessPacket; 0 when
    // one of them stopped the batch.
    struct SGroupHolder;
    int ProcessGroupPackets(SGroupHolder& holder);
    // A new empty packet with one reference taken.
    static IQelPacket* NewPacket();
    // Copies a new empty packet into the history packet and gives it the finger's index.
    static void ResetHistoryPacket(IQelPacket* packet, int finger);
    // Finger 0's wake request: the LED animation of a display pad stops.
    void OnWakeRequest();
    // Whether the feed thread that calls is being stopped.
    bool IsFeedStopping();
};

// "IlluminationPowerState": from HKLM "Software\Qelvaro\Ravlin\Defaults", then, unless only the
// default is asked, from the user's RavlinEnh key; 66 when neither has it.
int32_t GetIlluminationPowerState(CManagedPointingDevice* device, bool defaultsOnly);
