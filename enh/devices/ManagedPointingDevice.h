// One pointing device that the daemon manages (touchpad, pointing stick, control bar): an element
// of the engine's device list that wraps the device API's object of the device, receives its
// packets as the device's event sink, owns the device's gesture zones and keeps what the packet
// pipeline, the stroke state machine, the zones and the LED code hold per device. The zones and
// actions see it through the view they declare (ZoneDevice.h), which holds what they use of it.
// Its fields are touched only under the GUI lock (wxGuiLocker): packets come on the device API's
// feed thread, which takes that lock for each batch.
#pragma once

#include "QelList.h"
#include "QelWrap.h"
#include "RegionZone.h"
#include "WinMsg.h"
#include "Zone.h"
#include "ZoneDevice.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>

class CAction;
class CGroupPacketFilter;
class CPluginAction;
class CMultiLevelRegistryKey;
class CPinchZone;
class CRegistryEx;
struct SDeviceKeyNames;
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

class CManagedPointingDevice : public CZoneDevice, public _IQelDisplayEvents
{
public:
    // Device properties and items the device alone reads and writes, and its kinds.
    static constexpr int kMultiFingerGesturesProperty = 0x10000146;
    static constexpr int kMultiFingerReportProperty = 0x10000177;
    static constexpr int kSecondaryFingerFeedProperty = 0x10000178;
    static constexpr int kFingerPacketGroupsProperty = 0x1000017A;
    static constexpr int kNoFingerFeedProperty = 0x1000018A;
    static constexpr int kCoverGestureProperty = 0x10000189;
    static constexpr int kMaxFingerCountProperty = 0x100001A8;
    static constexpr int kGroupFeedProperty = 0x100001B9;
    static constexpr int kGroupModeProperty = 0x100001BA;
    static constexpr int kModelProperty = 0x10000604;
    static constexpr int kVersionProperty = 0x10000104;
    static constexpr int kWindowManagerItem = 0x1000343;
    static constexpr int kStrokeLockItem = 0x1000294;
    static constexpr int kReportRateSwitchProperty = 0x10000D2;
    static constexpr int kReportRateProperty = 0x10000DA;
    static constexpr int kAlternateReportRateProperty = 0x10000DB;
    static constexpr int kItem241Property = 0x1000241;
    static constexpr int kLedHardwareItem = 0x1000296;
    static constexpr int kLedKindItem = 0x1000297;
    static constexpr int kZonesValidatedItem = 0x10002E6;
    static constexpr int kPacketsPerGroupProperty = 0x1000382;
    static constexpr int kLedDisplayPadKind = 14;
    static constexpr uint32_t kStickConfigBit = 0x80;
    // ExtendedState bits of a contact in the button area of a clickable pad.
    static constexpr uint32_t kButtonAreaBits = 0x7F000000;
    // Packets a group holds.
    static constexpr int kGroupSlots = 11;

    // Takes over the one reference of device, which may be null: then every property reads as 0
    // and nothing is written. The device list makes the object and selects its device.
    explicit CManagedPointingDevice(IQelDevice* device = nullptr);
    ~CManagedPointingDevice() override;
    CManagedPointingDevice(const CManagedPointingDevice&) = delete;
    CManagedPointingDevice& operator=(const CManagedPointingDevice&) = delete;


    // Copies the capability fields from the device (0, and a report rate of 80, without one).
    void ReadCapabilities();

    // ---- Feature settings (DeviceSettings.cpp) ----

    // Items and properties the settings read and write.
    static constexpr int kFeatureSwitchItem = 0x1000335;
    static constexpr int kStickSpeedItem = 0x1000384;
    static constexpr int kRotationItem = 0x10000112;
    static constexpr int kLeftButtonActionItem = 0x10000135;
    static constexpr int kRightButtonActionItem = 0x10000136;
    static constexpr int kCompatibilityStateProperty = 0x10000D1;
    static constexpr int kVistrelProperty = 0x1000016F;
    static constexpr int kCornerItems[8] = {0x10000129, 0x1000012B, 0x1000012F, 0x1000012D,
                                            0x1000012A, 0x1000012C, 0x10000130, 0x1000012E};
    static constexpr uint32_t kIlluminatedPadCapability = 0x400000;
    // The driver's compatibility-mode connection.
    static constexpr int kCompatibilityConnection = 2;

    // Reads the feature values again (the user's level with withUserLevel, else the machine's
    // alone) and every zone's settings; 1 when every zone loaded and notifications started.
    int ReloadSettings(bool withUserLevel);
    // Writes the user-changeable values and every zone's to the user's device level, the zones in
    // their unrotated form; the AND of the zones' results, 0 when the keys could not be built.
    int SaveSettings();
    // Gives the driver and the scrolling zones the display's rotation by "AutoRotationFlag";
    // reassign lets the plug-in zones re-initialise or the two main buttons swap.
    void OnDisplayRotation(int32_t angle, bool notifyOSD, bool reassign);
    // Only the scrolling zones' part of it: their direction bits for the angle, by
    // "AutoRotationFlag"; the driver's rotation item is left alone.
    void RotateScrollZones(int32_t angle);
    // Asks the tray for a notification when the driver runs the device in compatibility mode or
    // disabled it as an internal device; 1 when the driver reported either.
    virtual int ShowCompatibilityModeMessage();
    // The sizes of the four tap corners, to the driver and to the user's defaults.
    void SetCornerSizes(int32_t width, int32_t height);
    // Whether the device may enter or stay in button mode (onRequest: the user asks for it).
    int CanEnterButtonMode(int onRequest);
    // A pointing stick's speed step for a display this many pixels wide (0 to 4).
    static int32_t StickSpeedForDisplayWidth(int width);
    // The display's width in pixels; the toolkit's, tests may put their own.
    static int (*s_pfnDisplayWidth)();
    // Button mode again after a settings change; the button-mode layer fills it.
    virtual void SyncButtonMode(int force);
    // A display touchpad whose illumination the daemon controls: the pad with the ring of twelve
    // LEDs (connection 3, items 0x1000296 non-zero and 0x1000297 equal to 14).
    bool IsIlluminationDisplayPad() const;

    // ---- Zones ----

    // Each zone's region check, ANDed; then, unless suspended, StartNotifications; then the driver
    // is told the zones are checked (item 0x10002E6 = 1).
    int ValidateZones();
    // 0: the device sets no zone-notification flags.
    int QueryZoneNotifyFlags() { return 0; }
    int QueryGestureOverride() const { return 0; }

    // ---- Packets ----

    // Registers the packet sink while any zone is active (unregisters it otherwise, still 1) and
    // switches on the driver features the zones need; 0 when a step failed.
    int StartNotifications();
    // The device API's packet entry, on the device's feed thread: takes the GUI lock and runs the
    // packet, or the packets of the group, through ProcessPacket. 0.
    HRESULT OnQelDevicePacket(int sequence) override;
    HRESULT OnDisplayEvent(int event) override;
    // The per-packet pipeline; 1 to go on with the batch, 0 to stop it.
    int ProcessPacket(IQelPacket* packet) override;
    void StoreLastPacket(IQelPacket* packet);
    // Stops the device's packet flow and ends every gesture; 1.
    int SuspendProcessing();
    // Lets packets flow again.
    void ResumeProcessing() { m_bSuspended = 0; }
    bool IsSuspended() const { return m_bSuspended != 0; }
    void SetSuspended(bool suspended) { m_bSuspended = suspended ? 1 : 0; }


    // ---- Zone configuration (ZoneConfigKeys.cpp) ----

    // Fills an empty chain with this device's levels, the most general pushed first: machine
    // "Defaults", OS, kind, kind and port, base name, model; with userLevel the user's device key;
    // with appProfiles the active application profile's levels. 0 when a user level could not be
    // opened while writable (which creates them).
    int BuildZoneConfigKeys(CMultiLevelRegistryKey& chain, int userLevel, const wchar_t* subkey, int appProfiles,
                            int writable);
    // The "ActionType" some level holds for the zone; 0 (and out unchanged) when none does.
    int QueryZoneActionType(const wchar_t* zoneName, uint32_t* actionType);
    // The device's key name as the driver reports it, and its wide copy.
    void ReadKeyName() override;

    // ---- The zone factory (ZoneFactory.cpp) and the settings load (DeviceLoadSettings.cpp) ----

    // One zone of a factory type with its default action (some types bind their own), added to
    // the zone list, initialised and configured from the chain; none for a type the factory does
    // not build or when a step failed (a zone that failed after it was added stays listed).
    CZone* CreateZone(CMultiLevelRegistryKey& chain, uint32_t type, uint32_t action);
    // Binds the device to the driver's device of the handle (-1: the one already selected), reads
    // its capabilities and settings and builds all its zones in their fixed order, then starts
    // its packets. 1, or 0 at the first step that failed (the zones built so far stay listed).
    int LoadSettings(int32_t handle);
    // The LED steps of the settings load (Illumination.cpp): the LED state once the LED settings
    // are read, and the scale and both levels once the illumination values are.
    void StartLEDState();
    void ApplyIlluminationSettings();

    // ---- Device and packet queries ----


    // What the engine asks of a device on driver notifications and daemon-held items; the bodies
    // here are neutral and come whole with the device's gesture, LED and illumination layers.
    // Whether the device may enter (on) or leave button mode: a control bar as asked; another
    // device when it is a button-mode device not disabled for entering, else as its settings allow.
    int CanToggleButtonMode(int on) override;
    // Offers the message to every zone in list order; the tray's LED messages also set a control
    // bar's LED pattern.
    int SendZoneMessage(uint32_t message, int64_t wParam, int64_t lParam) override;
    // With the application-profile hold set, leaves button mode; otherwise the on-screen display
    // selects the profile. 0.
    virtual int SelectAppProfile(int64_t profile);

    // ---- Button mode and other device state (ButtonMode.cpp) ----

    // Items of button mode and the firmware LED scancodes.
    static constexpr int kIlluminationWordItem = 0x1000292;
    static constexpr int kButtonModeMarkItem = 0x1000369;
    static constexpr int kScancodeActionItem = 0x1000367;
    static constexpr int kCurrentScancodeItem = 0x1000368;
    static constexpr int32_t kButtonModeIllumination = 200;
    static constexpr int32_t kNormalIllumination = 208;
    static constexpr int32_t kButtonModeMark = 1024;
    static constexpr uint32_t kButtonModeZoneMessage = 0x800D;
    static constexpr uint64_t kLEDZoneTimerOffset = 2;
    static constexpr uint32_t kLEDZoneTimerPeriod = 100;
    static constexpr int kMaxScancodePairs = 128;

    // The zone configuration chain with baseKey in place of the ZoneConfig key; 0 when a user
    // level failed to open while writable.
    int BuildConfigKeys(CMultiLevelRegistryKey& chain, int userLevel, const wchar_t* baseKey, const wchar_t* subkey,
                        int appProfiles, int writable) override;
    // Takes (on) or drops one button-mode hold; 1 on success.
    int HoldForButtonMode(int on);
    int IsFWLEDControlPad() const { return m_bFWLEDControlPad; }
    // 1 when the theater pad's zone carrying the custom zone identifier is not active.
    int IsTheaterPadZoneInactive(uint32_t customZoneId) override;
    // Spreads the scrolling zones over the whole pad (or back); 1 when every zone did.
    int SetScrollZonesToRegion(int wholePad) override;
    // Rings the display bell while a plug-in action's configuration dialog is open. 0.
    int Beep(uint32_t identifier, int32_t value);
    // The bell the toolkit rings; tests may put their own.
    static void (*s_pfnBell)();
    // The engine's action of the type; none without an engine or such an action.
    CAction* GetAction(uint32_t type) const;
    // The plug-in library reads this device's zone bindings again (the zones of zoneFlags, every
    // area without a name); when they changed the daemon registers itself again. Whether they did.
    static constexpr uint32_t kAllPlugInZones = 31;
    int ReInitZones(uint32_t zoneFlags, const wchar_t* areaName = nullptr);
    // Scroll mode of the stick's "Stick Scrolling Zone" with the action that receives its steps;
    // the zone's answer, 0 without the zone.
    int SetStickScrollMode(int on, CPluginActionView* action) override;

    // ---- The companion touchpad (DeviceListOps.cpp) ----

    // Touchpad items set on behalf of a stick or control bar.
    static constexpr int kSlowMotionKeyItem = 0x100015E;
    static constexpr int32_t kSlowMotionKeyValue = 0x20000040;
    static constexpr int kTouchPadConfigItem = 0x1000010F;
    // The touchpad on the same side of connection 3 as this device; none when there is none.
    CManagedPointingDevice* FindCompanionTouchPad();
    // The companion's slow-motion key item becomes 0x20000040 (on) or 0 unless it already says so;
    // bit 0 of its configuration item is cleared. A change is persisted; nothing happens without
    // a companion or when its item cannot be read.
    void SetTouchPadSlowMotionKey(int on);
    void ClearTouchPadConfigBit0();

    // ---- The gesture enable word and zone items (GestureEnableWord.cpp) ----

    // Items of the word: the gesture switches (styles 8, 9 and 11 keep most of them there, a set bit
    // switching off) and the further switches of every style.
    static constexpr int kGestureSwitchItem = 0x1000245;
    // The button items whose macros SaveButtonMacro saves: buttons 1 to 8.
    static constexpr uint32_t kFirstButtonMacroItem = 0x2E0000;
    static constexpr uint32_t kLastButtonMacroItem = 0x350000;
    // The word from the zones' switches and the items, current or (defaultValue) as the machine's
    // levels and the driver's defaults have them; -1 when the zone configuration keys cannot be
    // built.
    int32_t GetGestureEnableWord(int defaultValue);
    // Spreads the word over the zones and items; every zone whose flags change stops scrolling or
    // ends its gesture first. 1.
    int SetGestureEnableWord(uint32_t word);
    // Every zone stops: the scrolling and left slider zones their scrolling, the others their
    // gesture.
    void EndAllZoneGestures();
    // Copies the macro bound to a button item's custom zone to the user's level and stores its
    // parameter again: 1 when the parameter was written, 0 when it was not or there is no plug-in
    // action or bound action name. Other items do nothing and answer 1.
    int SaveButtonMacro(uint32_t propertyId);
    // Binary zone items: none is answered (-1).
    int64_t GetZoneBinaryProperty(int64_t itemWord, uint64_t buffer, int defaultValue);
    int SetButtonMode(bool on) override;
    // ---- Zone-held properties (ZoneProperties.cpp) ----

    // The current value of a zone-held property (identifier: low 16 bits zero), or with
    // wantDefault its default; -1 for an identifier that is not answered or whose zones are missing.
    int32_t GetZoneProperty(uint32_t identifier, int wantDefault);
    // Applies value: 1 when applied, else 0.
    int SetZoneProperty(uint32_t identifier, int32_t value);

    // ---- The pointing stick's mode (StickMode.cpp) ----

    // The key of the stick mode: "...\NavellaUSB" on connection 3, else "...\NavellaPS2".
    const wchar_t* StickModeKey() const;
    // Reads "PegletMode" and "PegletModeFunction" again and applies them.
    virtual void UpdateStickMode();
    // Stores and applies a mode (non-zero) or else a function, in the OEM styles only; force
    // shows the zoom module again even when nothing changed.
    void SetStickMode(int32_t mode, int32_t function, int force);
    void SetStickModeValue(int32_t mode, int32_t function) { SetStickMode(mode, function, 0); }
    // The stick function's effect on the companion touchpad (scrolling over the whole pad, slow
    // motion or normal); a function equal to the last one applied by any device does nothing.
    void ApplyPegletModeFunction(int32_t function);
    // The function last applied, one for the daemon; -1 before the first.
    static int32_t s_lLastPegletModeFunction;
    virtual void NotifyTouchPadToggled(int32_t kind, int32_t state, int32_t force);
    virtual void ApplyCustomizedScancodeMapping();
    // 58 when the default is asked.
    virtual int32_t GetIlluminationControl(bool defaultValue) { return defaultValue ? kDefaultIlluminationControl : m_lIlluminationControl; }
    virtual void SetIlluminationControl(int32_t value) { m_lIlluminationControl = value; }
    void SetIlluminationControl(int32_t value, int keepCurrent)
    {
        if (!keepCurrent)
            SetIlluminationControl(value);
    }

    static constexpr int32_t kDefaultIlluminationControl = 58;

    // ---- Acquisition and configuration ----

    // Counted acquisition of the device for zones and modes; 1 on success.
    int AcquireDevice(int acquire, int mode, int kind) override;
    int AcquireForButtonMode();
    // The stick configuration bit (0x80 of property 0x1000010E): written and persisted only when
    // it changes. The value read when unchanged, else the failure or the persist result.
    int SetConfigBit(int on);
    int SetStickConfigBit(int on) override;
    void ApplyStickModeConfigBit(uint32_t flags, int held);

    // ---- Threads and timers ----

    // A joinable thread running routine(device); none when it cannot be made (result 0 then too).
    static pthread_t* StartThread(void* (*routine)(void*), CManagedPointingDevice* device, int* result);
    // The LED-zone window timer (identifier: the device's address + 2): every LED zone counts 100 ms.
    static void OnLEDZoneTimer(HWND window, uint32_t message, uint64_t timerId, uint32_t time);

    // ---- Illumination and LEDs (Illumination.cpp, LedAnimation.cpp) ----

    // Items of the lights: the start-up illumination's seconds, the control bar's LED word, the
    // LED command word and its commit.
    static constexpr int kIlluminationSecondsItem = 0x1000293;
    static constexpr int kControlBarLEDItem = 0x100029B;
    static constexpr int kLEDCommandItem = 0x100029D;
    static constexpr int kLEDCommitItem = 0x100029E;
    // Window timers: the illumination and clock timer, the LED no-operation timer.
    static constexpr uint64_t kIlluminationTimerOffset = 0;
    static constexpr uint64_t kLEDNoOperationTimerOffset = 1;
    static constexpr uint32_t kClockTimerPeriod = 60000;
    // LED masks reach 36 LEDs.
    static constexpr uint64_t kLEDMaskLimit = 1ull << 36;
    // The low word of an LED-control value: the heartbeat and resume requests.
    static constexpr int32_t kHeartbeatRequest = 0;
    static constexpr int32_t kResumeRequest = 1;

    // A touchpad with the illuminated capability (item 0x10000D5 bit 0x400000).
    bool IsIlluminatedTouchPad() const;
    // The LED command words of Illumination.cpp; each leaves the results of its writes unchecked.
    void SetLEDBrightness(uint64_t mask, int32_t index, int32_t value);
    void SetLEDLevel(int32_t index, int32_t value);
    void SetControlBarLEDs(uint64_t mask, int32_t index, int32_t value);
    // Pattern and theater pads take the brightness; other devices ignore an empty or too wide mask
    // and a light asked for while the illumination is off.
    void SetLEDState(uint64_t mask, int32_t index, int32_t value) override;
    void SetControlBarLEDsChecked(uint64_t mask, int32_t index, int32_t value);
    void ApplyIlluminationScale();
    void ApplyControlBarIllumination();
    void SendLEDCommand(int32_t value) override;
    void ResetLEDs();
    void RefreshControlBarPattern();
    // Pattern texts: a count, then four numbers an entry (at most 32 entries); none writes nothing.
    void ApplyLEDPatternString(const wchar_t* text);
    void ApplyLEDPatternEntry(int32_t unused, int32_t selection, int32_t first, int32_t second);
    virtual void ApplyLEDPattern(int32_t code);
    virtual void OnLEDControl(int32_t value);
    // The LED no-operation timer (identifier: the device's address + 1).
    void StartLEDTimer() override;
    void StopLEDTimer() override;
    static void OnLEDNoOperationTimer(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    // The engine's device notification; 1 when the LED pattern timer runs on.
    virtual int OnLEDTimer(uint32_t restart);
    // The daemon's item 17: with useStored the state stored in the registry.
    virtual void SetIlluminationPowerState(int32_t state) { SetIlluminationPowerState(state, 0); }
    void SetIlluminationPowerState(int32_t state, int useStored);
    virtual int32_t QueryIlluminationState(bool defaultValue);
    virtual int SetIlluminationActive(int32_t on);
    // The start-up illumination: lit for item 0x1000293 seconds on the illumination timer.
    void StartIlluminationTimer(HWND window);
    static void OnIlluminationTimer(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    // The illumination timer's end, also the packet pipeline's illumination wake handler.
    void EndStartupIllumination();
    // The LED ring's animation thread and the 60 s clock timer that shows the time on it.
    void StartLEDAnimation();
    static void OnClockTimer(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    static void* LEDAnimationThread(void* device);
    // Asks the animation thread to stop and joins it; it takes the GUI lock only by trying, so the
    // caller may hold that lock.
    void StopLEDAnimation();
    // One pass of the animation: the ring's word (with the extra light 0x1000) and the period in
    // ms; the mode moves on from its one-pass states. Local time is given as hour and minute.
    struct SLEDAnimation
    {
        uint32_t lastWord = 0;
        int32_t phase = 0;
        uint32_t light = 0;
    };
    static uint32_t ComputeLEDAnimation(int32_t& mode, int32_t option, int32_t control, int32_t displayValue, int hour,
                                        int minute, SLEDAnimation& state, uint32_t* period);
    // The local hour and minute the clock shows; tests may put their own.
    static void (*s_pfnLocalTime)(int* hour, int* minute);

    // ---- The stroke state machine (StrokeStateMachine.cpp) ----

    // Device items the machine writes: the Strainslate touch-time reset and the zone override.
    static constexpr int kTouchTimeResetItem = 0x100035D;
    static constexpr int kZoneOverrideItem = 0x10002AF;
    // FingerState bits of a hard press.
    static constexpr uint32_t kHardPressBits = 0xC0060000;

    // Advances the stroke state for one packet of finger 0 or 1, before the zones see it (other
    // fingers change nothing); lastPacket is the finger's previous packet. Virtual so that the
    // pipeline's own tests can walk the states by script.
    virtual void UpdateStrokeState(IQelPacket* packet, IQelPacket* lastPacket);
    // Stores the state when it differs; any state but 16 clears the zone gesture kind.
    void SetStrokeState(int32_t state) override;
    // A zone takes the stroke (claim 1: state 16, the kind from its factory type) or gives it back
    // (claim 0). Nothing during an edge pull.
    void SetZoneGesture(IQelPacket* packet, int claim, uint32_t factoryType) override;
    // The finger count of a state (0 to 13); -1 for states without a fixed count.
    static int GetStateFingerCount(int32_t state);
    // 1 when one finger has rested long enough (RevertStateOnOneFingerThreshold ticks) to leave a
    // pinch or twist; the first one-finger packet becomes the reference, any other count clears it.
    int CheckOneFingerRevert(IQelPacket* packet) override;
    // The packet's contact lies in the button area of a clickable touchpad.
    bool IsInButtonZone(IQelPacket* packet) const override;
    // Two fingers touch in the button area at the start of a stroke.
    bool IsTwoFingerButtonZoneTouch(IQelPacket* packet) const override;
    // A palm: finger present with the widest contact (W 15).
    static bool IsPalmContact(IQelPacket* packet);
    // Sums finger 0's contact times on a Strainslate pad and asks the driver to reset its touch
    // time once the sum passes 120000.
    void AccumulateTouchTime(IQelPacket* packet, IQelPacket* lastPacket);
    // The packet shows contact (control bars also by their touch bit, finger packet groups by their
    // finger count); none shows none.
    bool IsTouching(IQelPacket* packet) const override;
    // The two-finger decision for a packet in state 4: the next state (4 undecided, 5 together,
    // 6 pinch, 7 twist). Stays undecided until the two-finger layer decides.
    virtual int32_t DecideTwoFingerGesture(IQelPacket* packet, IQelPacket* lastPacket, int32_t state);
    // The edge-pull step of state 18 (EdgePull.cpp): the next state.
    virtual int32_t ProcessEdgePull(IQelPacket* packet);

    // ---- Zone pairs and the edge pull (EdgePull.cpp) ----

    static constexpr uint64_t kEdgePullTimerOffset = 10;
    // The one-shot timer that runs a button's extended action after its delay.
    static constexpr uint64_t kDelayedExtActionTimerOffset = 12;
    static constexpr int32_t kDefaultEdgePullWait = 950;
    // The plug-in action that switches the pair itself.
    static constexpr int kPairSwitchingPlugInAction = 74;
    // A paired zone's partner swap.
    void UpdateZonePair(CZone* zone) override;
    void UpdateZonePairPartner(CZone* zone);
    // The stroke state the pair asks for: 18 while its second zone is active, 0 when the first is.
    int32_t UpdatePairState(CZone* first, CZone* second);
    void UpdatePairItem(CZone* first, CZone* second);
    // The extended action of the edge-pull zone, or its cancel action; the new stroke state.
    int32_t RunExtendedAction();
    int32_t CancelExtendedAction();
    static void OnEdgePullTimer(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    static void OnDelayedExtActionTimer(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    // The plug-in action bound to a zone word of a device; the plug-in library's, tests may put
    // their own.
    static int (*s_pfnGetPlugInActionID)(int32_t handle, uint32_t zoneWord);
    CZone* GetEdgePullZone() const { return m_pEdgePullZone; }
    int32_t GetEdgePullWait() const { return m_lEdgePullWait; }
    bool IsExtActionDelayPending() const { return m_bExtActionDelayPending != 0; }
    // The pair-item reset tick (identifier: the device's address + 11): ends the pinch or twist
    // item once no button is down.
    static void OnGestureItemTimer(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    static constexpr uint64_t kGestureItemTimerOffset = 11;
    static constexpr uint32_t kGestureItemTimerPeriod = 250;
    void StartGestureItemTimer(HWND window) override;

    // ---- Stroke state and history, read by the zones and the state machine ----

    // ---- Finger motion and the two-finger measurements (TwoFingerGesture.cpp) ----

    // Adds the packet's step to its finger's accumulated motion while two or more fingers move.
    void UpdateFingerMotion(IQelPacket* packet, IQelPacket* lastPacket);
    // The finger's accumulated motion in mils (absolute) with its sign (-1, 0, 1) through sign.
    uint32_t GetAccumulatedXMils(int finger, int32_t* sign) const override;
    uint32_t GetAccumulatedYMils(int finger, int32_t* sign) const override;
    int32_t GetAccumulatedX(int finger) const override;
    int32_t GetAccumulatedY(int finger) const override;
    // (mean Y) << 32 | (mean X) of the touching fingers, now or at their touch-down; 0 for a packet
    // whose finger index is out of range.
    uint64_t GetFingersCentroid(IQelPacket* packet, bool fromTouchDown, bool raw) const override;
    bool AreFingersMovingTogether(IQelPacket* packet) const override;
    bool IsTwoFingerHorizontalMotion(IQelPacket* packet) const override;
    bool IsTwoFingerVerticalMotion(IQelPacket* packet) const override;
    // The second finger's jump filter: the history of its last points and the classification of
    // the newest one (0 keep, 1 a jump, 2 the oldest point was the odd one, 3 the point before).
    void ResetTwoFingerHistory();
    void AddTwoFingerHistoryPoint(IQelPacket* packet);
    int ClassifyTwoFingerPoint(IQelPacket* packet);
    void DropTwoFingerHistoryPoint(int classification);
    void GetTwoFingerAverageStep(uint32_t* ax, uint32_t* ay) const;
    int32_t GetTwoFingerHistoryCount() const { return m_lTwoFingerHistoryCount; }
    const int32_t* GetTwoFingerPoint(int index) const { return m_TwoFingerPoints[index]; }

    IQelPacket* MotionReferencePacket(int finger) const { return m_pMotionReferencePacket[finger]; }
    IQelPacket* StateChangePacket(int finger) const { return m_pStateChangePacket[finger]; }
    int32_t GetPacketsPerGroup() const { return m_lPacketsPerGroup; }
    // 1 when the packet's finger touches (control-bar contact counts when withBar is set).
    bool IsFingerOnPad(IQelPacket* packet, bool withBar = false) const override;
    // The distance in inches between two packets' positions (raw or filtered).
    double PacketDistance(IQelPacket* a, IQelPacket* b) const;

    // The process-wide stroke state last logged.
    static int32_t s_lLastLoggedStrokeState;

    // ---- Fields, in the order the device keeps them ----

    CRegionZone m_LeftEdgePullSnapshot;
    CRegionZone m_TopEdgePullSnapshot;
    CRegionZone m_RightEdgePullSnapshot;
    CPluginZone* m_pPluginZone = nullptr;
    CPluginZone* m_pExtendedPluginZone = nullptr;
    int32_t m_lLEDNoOperationTimeout = 10000;
    int32_t m_lLEDResumeHeartbeatingTimeInterval = 5000;
    int32_t m_lLEDPreLowPowerPattern = 0;
    int32_t m_lLEDAfterLowPowerPattern = 0;
    std::wstring m_LEDHeartbeatingSetting;
    std::wstring m_LEDFadingOutSetting;
    IQelPacket* m_pReceivePacket = nullptr;
    int32_t m_lCancelCoastingMotionThreshold = 5;
    int32_t m_bSuspended = 0;
    int32_t m_lAcquireCount = 0;
    int32_t m_lButtonLEDBrightnessZoneSetting = 0;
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
    int32_t m_lLEDTimerState = 0;
    int32_t m_bIlluminationEnabled = 0;
    int32_t m_lZonePropertyScratch = 0;
    int32_t m_lIlluminationInactiveState = 16;
    int32_t m_lIlluminationActiveState = 240;
    int32_t m_lIlluminationScaleParam = 168;
    int32_t m_lLEDPatternState = 2;
    int32_t m_lLEDTimerKind = 0;
    int32_t m_lDualMode = 0;
    int32_t m_lButtonModeDevice = 0;
    int32_t m_bPerAngleRotationState = 0;
    int32_t m_lDualModeTouchToActivate = 0;
    int32_t m_bAppProfileHold = 0;
    int32_t m_lLEDAnimationOption = 1;
    int32_t m_lCursorX = 0x7FFFFFFF;
    int32_t m_lCursorY = 0x7FFFFFFF;
    static constexpr int kTwoFingerPoints = 5;
    int32_t m_TwoFingerPoints[kTwoFingerPoints][2] = {};
    IQelPacket* m_pMotionReferencePacket[kFingers] = {};
    IQelPacket* m_pStateChangePacket[kFingers] = {};
    double m_FingerTravel[kFingers] = {};
    int32_t m_AccumulatedX[kFingers] = {};
    int32_t m_AccumulatedY[kFingers] = {};
    int32_t m_lFingerMotionEpsilonX = 0;
    int32_t m_lFingerMotionEpsilonY = 0;
    // Mils; LoadSettings reads it on touchpads with this default.
    int32_t m_lFingerMotionEpsilon = 10;
    int32_t m_l3FingerPressMotionX = 0;
    int32_t m_l3FingerPressMotionY = 0;
    int32_t m_l3FingerPressMinTime = 0;
    int32_t m_lPalmOnPadMinTime = 0;
    int32_t m_lPalmViolationToReleaseCursor = 0;
    IQelPacket* m_pOneFingerRevertPacket = nullptr;
    IQelPacket* m_pStrokePacket = nullptr;
    int32_t m_lKnapdeckSimultaneousTouchThreshold = 100000;
    int32_t m_lRevertStateOnOneFingerThreshold = 100000;
    int32_t m_bKnapdeckIgnoreCursorSuppression = 1;
    int32_t m_lPinch2FInDifferentDir = 0;
    int32_t m_bAllowTwoFingerDoubleTap = 1;
    int32_t m_bScrollZonesOnWholePad = 0;
    int32_t m_bCoverGesture = 0;
    int32_t m_lPacketsPerGroup = 1;
    int32_t m_bNeedToFilterSecondaryFingerPos = 0;
    int32_t m_lTwoFingerHistoryCount = -1;
    int32_t m_lTwoFingerClassification = 0;
    int32_t m_bTouchDownRecapturePending = 0;
    int32_t m_bNeedFingerStatePacket = 0;
    int32_t m_bPointerSuppressed = 0;
    CZone* m_pEdgePullZone = nullptr;
    CZone* m_pExtendedZone = nullptr;
    CSliderZone* m_pSliderZones[2] = {};
    int32_t m_bEdgePullFlag = 0;
    int32_t m_lEdgePullWait = 950;
    int32_t m_lEdgePullState = 0;
    int32_t m_bUseAccumulatedDistance = 0;
    int32_t m_bRecaptureFingerDownPacket = 0;
    int32_t m_bFWLEDControlPad = 0;
    int32_t m_lScancodeState[2] = {0, 0};
    std::wstring m_CustomizedScancodeMapping;
    int32_t m_bAcquired = 0;
    int32_t m_lAcquireMode = 0;
    int32_t m_lZonesWantMultiFingerGestures = 0;
    int32_t m_bDeviceDisabled = 0;
    int32_t m_bDisplayTPEnableDisableMessageWhenWindowStart = 0;
    // Degrees; LoadSettings sets it to 25 on multi-finger touchpads before it reads it.
    int32_t m_lFingersMovedTogetherAngle = 25;
    int32_t m_lConfiguredTouchInjectionGestureMask = 0;
    int32_t m_bEnableTouchInjectionAction = 0;
    int32_t m_bApplyTouchInjectionGestureFlag = 0;
    int32_t m_bAppApplyTouchInjectionGestureFlag = 0;
    int32_t m_bDelayedRunExtActionWhenButtonClicked = 0;
    int32_t m_bSecondaryContactStrokeLock = 0;
    CGroupPacketFilter* m_pGroupPacketFilter = nullptr;
    int32_t m_lAccumulatedTouchTime = 0;
    // Set when a button is released (the edge pull reads and clears it).
    int32_t m_bButtonReleasedMark = 0;
    // A button's extended action waits for its delay on the one-shot timer.
    int32_t m_bExtActionDelayPending = 0;

protected:
    // Parts of the settings load: the touchpad's zones and settings, the control bar's sliders
    // and LED zones, one plug-in zone. 0 (or none) when a zone failed.
    int LoadTouchPadZones(CMultiLevelRegistryKey& chain, CRegistryEx& engineKey);
    int LoadLEDZones(CMultiLevelRegistryKey& chain, const SDeviceKeyNames& names);
    CPluginZone* CreatePluginZone(CMultiLevelRegistryKey& chain, const wchar_t* name);

    // Runs the packets of a loaded group (one holder slot per packet) through ProcessPacket; 0 when
    // one of them stopped the batch.
    struct SGroupHolder;
    int ProcessGroupPackets(SGroupHolder& holder);
    // Finger 0's wake request: the start-up illumination ends, and the clock of a display pad stops.
    void OnWakeRequest();
    // Whether the feed thread that calls is being stopped.
    bool IsFeedStopping();
};

// "IlluminationPowerState": from HKLM "Software\Qelvaro\Ravlin\Defaults", then, unless only the
// default is asked, from the user's RavlinEnh key; 66 when neither has it.
int32_t GetIlluminationPowerState(CManagedPointingDevice* device, bool defaultsOnly);
