// One pointing device managed by the driver object: a touchpad, a stick or a control bar behind a
// port, with its filter, packet queues and feeds.
//
// The device owns its port (a pass-through device shares its parent's), chooses its filter and
// configuration key after each detection, keeps the enable/disable state word, reacts to hot keys
// and the lid, and runs its work items. The packet path: raw packets from the port are dropped or
// trimmed by the disable and lid state, numbered into a slot of the shared packet queue, filled by
// the filter, announced to the feeds and posted to the X server through the controlling device's
// OS side. Its API items give clients the device's kind and state, cursor suppression, the shared
// packets item by item, packet injection and the switch on and off; its settings load and save
// through the parameters of the device setting table.
#pragma once

#include "Api.h"
#include "CursorSuppress.h"
#include "DeviceInfo.h"
#include "DeviceState.h"
#include "Feed.h"
#include "FilterDevice.h"
#include "OsDriver.h"
#include "OsHardwareInfo.h"
#include "OsPointingDevice.h"
#include "OsThread.h"
#include "OsTimer.h"
#include "PDWMSwitcher.h"
#include "Packets.h"
#include "Parameter.h"
#include "PortDevice.h"
#include "ProcessedItemQueue.h"
#include "TransactionLog.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CTPDriver;
class CPDFilter;
class CPDPort;
class CosPS2Port;
class CPDWMSwitcher;

// Modifier bits of the hot-key words (bits 31..16) and of the keys held.
enum EHotkeyModifiers : uint32_t
{
    eModifierShift = 0x01,
    eModifierCtrl = 0x04,
    eModifierAlt = 0x10,
};

// The device's work items, run through its thread.
enum EPointingDeviceWork : uint32_t
{
    eWorkRecalibrate = 0,
    eWorkUserPresent = 1,
    eWorkUserGone = 2,
    eWorkHotkeyDisable = 3,
    eWorkHotkeyEnable = 4,
    eWorkTouchZoneDisable = 5,
    eWorkTouchZoneEnable = 6,
    eWorkRecalculateDeviceInfo = 7,
    eWorkCustomizedScancode = 8,
    eWorkPseudoSuspendOn = 9,
    eWorkPseudoSuspendOff = 10,
    eWorkLidClosed = 11,
    eWorkLidOpen = 12,
    eWorkStart = 13,
    eWorkDumpLogs = 14,
};

// The device's settings, in the order of the setting table (CPointingDevice::s_Settings).
enum EPointingDeviceSetting
{
    eSettingDisableDevice,
    eSettingDisableDeviceUntilSessionEnd,
    eSettingDeviceDisabledByPseudoSuspend,
    eSettingNotifyDriverFirstLoadState,
    eSettingGlobalDisable,
    eSettingDisableGestures,
    eSettingEnabledKernelGestures,
    eSettingNotificationIoPortAddress,
    eSettingNotificationByteOnEnable,
    eSettingNotificationByteOnDisable,
    eSettingTouchZoneEnableDisableLED,
    eSettingSkipDeviceDetectionMask,
    eSettingSkipNotifyKBCOfDeviceStateAtIdleMask,
    eSettingFeedPacketQueueLength,
    eSettingUseSharedMemory,
    eSettingUseHoardexIDAsConfigKey,
    eSettingEnableKeyStrokeInputLog,
    eSettingLidCloseKey,
    eSettingLidOpenKey,
    eSettingLidCloseAction,
    eSettingLidOpenAction,
    eSettingSendButtonsOnlyPacketToOSEvenDeviceDisabled,
    eSettingLRButtonsSwapEnabled,
    eSettingSWLEDControl,
    eSettingEnableFWLEDControl,
    eSettingAllowFWLEDEnable,
    eSettingCustomizedScancode,
    eSettingIgnoreDisableDeviceStateOptimization,
    eSettingEnableACM,
    eSettingButtonsEnabledDisabledWithDevice,
    eSettingPutDeviceIntoSleepMode,
    eSettingUserLeaveTimeOut,
    eSettingAlwaysEnableDeviceAtStart,
    eSettingIgnoreDisableEnableKeyWhenDisableByExternalDevice,
    eSettingCount,
};

// One row of the device setting table.
struct SDeviceSetting
{
    const char* name;
    uint32_t defaultValue;
    int32_t flags;
    bool underConfigKey;  // read under the device's configuration key
};

// The device's own driver API items.
constexpr uint32_t ITEM_LOW_REPORT_RATE = 0x10000DA;
constexpr uint32_t ITEM_HIGH_REPORT_RATE = 0x10000DB;
constexpr uint32_t ITEM_SUPPORTED_INTERFACES = 0x10000DC;
constexpr uint32_t ITEM_SUPPORTED_INTERFACES_2 = 0x10000DE;
constexpr uint32_t ITEM_PORT_KIND_BIT_2 = 0x10000DF;
constexpr uint32_t ITEM_SET_NON_CONFIGURABLE_DEFAULTS = 0x10000FB;
constexpr uint32_t ITEM_DISABLED_BY_HOTKEY = 0x1000139;
constexpr uint32_t ITEM_DISABLED_BY_GPIO = 0x100013F;
constexpr uint32_t ITEM_ACCEPTED_24C = 0x100024C;
constexpr uint32_t ITEM_INJECT_ABSOLUTE_X = 0x100028B;
constexpr uint32_t ITEM_INJECT_ABSOLUTE_Y = 0x100028C;
constexpr uint32_t ITEM_INJECT_ABSOLUTE_BUTTONS = 0x100028D;
constexpr uint32_t ITEM_QUICK_MODE_BYTES = 0x100029B;
constexpr uint32_t ITEM_CACHE_MANUFACTURER_COMMAND = 0x100029D;
constexpr uint32_t ITEM_COMMIT_MANUFACTURER_COMMANDS = 0x100029E;
constexpr uint32_t ITEM_INJECT_SECONDARY_X = 0x10002A7;
constexpr uint32_t ITEM_INJECT_SECONDARY_YZ = 0x10002A8;
constexpr uint32_t ITEM_INJECT_SECONDARY_BUTTONS = 0x10002A9;
constexpr uint32_t ITEM_INJECT_EXTENDED_BUTTONS = 0x10002AA;
constexpr uint32_t ITEM_INJECT_FINGER_COUNT = 0x10002AB;
constexpr uint32_t ITEM_INJECT_FINGER_COUNT_STATUS = 0x10002AC;
constexpr uint32_t ITEM_CLICK_SUPPRESSION_WORD = 0x10002AF;
constexpr uint32_t ITEM_ACCEPTED_2E6 = 0x10002E6;
constexpr uint32_t ITEM_DISABLED = 0x1000309;
constexpr uint32_t ITEM_PARENT_HANDLE = 0x1000323;
constexpr uint32_t ITEM_SENSOR_VALUE_FIRST = 0x1000328;
constexpr uint32_t ITEM_SENSOR_VALUE_LAST = 0x100032C;
constexpr uint32_t ITEM_STORE_DISABLE_STATE = 0x100032D;
constexpr uint32_t ITEM_NOTIFICATION_PORT_ADDRESS = 0x100032E;
constexpr uint32_t ITEM_DISABLE_KEY_WORD = 0x100032F;
constexpr uint32_t ITEM_ENABLE_KEY_WORD = 0x1000330;
constexpr uint32_t ITEM_KEY_STROKE_LOG = 0x1000331;
constexpr uint32_t ITEM_DISABLED_UNTIL_SESSION_END = 0x1000334;
constexpr uint32_t ITEM_DISABLE_GESTURES = 0x1000335;
constexpr uint32_t ITEM_FULL_RMI_BACKDOOR = 0x100033F;
constexpr uint32_t ITEM_TURBO_RMI_BACKDOOR = 0x1000340;
constexpr uint32_t ITEM_WORKING_DEVICE_STATE = 0x1000359;
constexpr uint32_t ITEM_UNREADABLE_35A = 0x100035A;
constexpr uint32_t ITEM_ENABLED_KERNEL_GESTURES = 0x100035C;
constexpr uint32_t ITEM_ACCEPTED_35D = 0x100035D;
constexpr uint32_t ITEM_NON_STANDARD_KNAPDECK = 0x1000362;
constexpr uint32_t ITEM_CHILD_HANDLE = 0x1000365;
constexpr uint32_t ITEM_UNTIE_STICK_BUTTONS = 0x1000366;
constexpr uint32_t ITEM_FW_LED_CONTROL = 0x1000367;
constexpr uint32_t ITEM_MATCHED_SCANCODE = 0x1000368;
constexpr uint32_t ITEM_DRIVER_NOTIFICATION = 0x1000369;
constexpr uint32_t ITEM_SW_LED = 0x100036B;
constexpr uint32_t ITEM_BOARD_NUMBER = 0x1000374;
constexpr uint32_t ITEM_ENABLE_ACM = 0x1000375;
constexpr uint32_t ITEM_DO_NOT_SEND_BUTTONS = 0x1000377;
constexpr uint32_t ITEM_BUTTONS_WITH_DEVICE = 0x100037A;
constexpr uint32_t ITEM_FIRST_LOAD_STATE = 0x100037F;
constexpr uint32_t ITEM_BOARD_SUB_NUMBER = 0x1000381;
constexpr uint32_t ITEM_GROUP_SLOT_COUNT = 0x1000382;
constexpr uint32_t ITEM_DISABLE_BY_SETTING = 0x3000133;
constexpr uint32_t ITEM_DISABLE_BY_EXTERNAL_DEVICE = 0x3000138;
constexpr uint32_t ITEM_DEVICE_NAME = 0x20000C9;
constexpr uint32_t ITEM_PNP_ID = 0x20000CC;
constexpr uint32_t ITEM_CONFIG_KEY_BASE = 0x20000FA;
constexpr uint32_t ITEM_CONFIG_KEY_VARIANT = 0x20000FC;

class CPointingDevice : public CosThread,
                        public CosTimer,
                        public CosPointingDevice,
                        public CFilterDevice,
                        public CPortDevice
{
public:
    // Places for multiplexed slaves on a keyboard controller in multiplexing mode.
    static const int kMuxSlaves = 3;
    // Sizes of the configuration key name and of the device name, terminators included.
    static const size_t kConfigKeyNameSize = 256;
    static const size_t kNameSize = 256;
    // The packet queue holds at least this many packets per finger.
    static const uint32_t kMinFeedPacketQueueLength = 64;
    // Entries of each transaction logger until the device reads "KbcTransactionBufferSize".
    static const uint32_t kDefaultLoggerSize = 16000;
    // A present stick of type 5 sends a packet this long (ms) after its last one.
    static const uint32_t kStickPresentTick = 50;
    // Files of the device's logs.
    static const char* const pszSentOSPacketsLog;
    static const char* const pszControlLog;
    static const char* const pszProcessedPacketsLog;

    // The disable word 0x08, the stick tables at their start values, the settings read at once and
    // the two loggers.
    CPointingDevice();
    // Unregisters the keyboard hook, unties the device from its parent, child, mux master, mux
    // slaves and companions, frees the filter and deletes the port unless it is the parent's.
    ~CPointingDevice() override;

    // Creation, called by the driver object. The other device becomes the parent when the
    // pass-through flag is set (and the device its parent's pass-through device), else the mux
    // master. Makes or shares the port, registers the keyboard hook of a PS/2 or bus-less RMI
    // device, sends the OS control 2 and starts the device. 1 on success.
    virtual int Initialize(CTPDriver* driver, CosHardwareInfo* info, CPointingDevice* other, int passThrough);
    // 1: a PS/2 device port; 6, 7, 8: an RMI device port (and the RMI flag); none for other types.
    CPDPort* CreatePort(EPortType type);
    // The notification I/O port, at address 0.
    CosIOPort* CreateIOPort();
    // Does nothing on this system.
    void SetParent(CPointingDevice* parent, int flag);
    // Puts slave into the first free of the three places and gives it this device's started flag:
    // 1, or 0 when all are taken (or there is no slave).
    int AddMuxSlave(CPointingDevice* slave);
    // Asks the port.
    int IsKBCinMuxMode() override;
    // "SkipDeviceDetectionMask": a bit per port number whose device the port does not detect while
    // the keyboard controller multiplexes.
    uint32_t GetSkipDeviceDetectionMask() override;
    // The port's PS/2 byte port on a PS/2 device; none otherwise.
    CosPS2Port* GetPS2Port() override;
    // Set by the driver for a multiplexer port whose bit is in "IgnorePortDetection": detection
    // then reports the device found without asking the port.
    void SetSkipDetection(int skip) { m_bSkipDetection = skip ? 1 : 0; }
    int GetSkipDetection() const { return m_bSkipDetection; }
    // The Plug and Play identifier text, kPnPIDTextSize bytes.
    char* GetPnPIDText() { return m_szPnPID; }

    // The port the device sits on; without a port the OS side's port type, number 0 and no name.
    EPortType GetPortType() override;
    uint32_t GetPortNum() override;
    const char* GetPortName();
    CPDPort* GetPort() const override { return m_pPort; }
    // Whether the port is the parent's, shared by this pass-through device.
    int SharesParentPort() const { return m_bSharedPort; }
    const char* GetName() const { return m_szName; }

    // Links to other devices.
    CPointingDevice* GetParent() const override { return m_pParent; }
    CPointingDevice* GetPassThruDevice() const override { return m_pPassThruDevice; }
    CPointingDevice* GetParkedPassThruDevice() const { return m_pParkedPassThruDevice; }
    CPointingDevice* GetMuxMaster() const { return m_pMuxMaster; }
    // None for an index outside 0 to 2.
    CPointingDevice* GetMuxSlave(int index) const;
    // On an RMI device made for a PS/2 touchpad: the PS/2 device it came from.
    CPointingDevice* GetPS2Companion() const override { return m_pPS2Companion; }
    // On a PS/2 touchpad: the RMI device made for it.
    CPointingDevice* GetRMICompanion() const override { return m_pRMICompanion; }
    // Ties an RMI device to the PS/2 touchpad it was made for (either may be none to untie).
    static void LinkCompanions(CPointingDevice* ps2Device, CPointingDevice* rmiDevice);
    // The device can carry a pass-through device (feature flag F13).
    int HasPassThruPort() const override { return m_ulF13 != 0; }
    int IsRMI() const override { return m_bRMI; }
    // "UseHoardexIDAsConfigKey": the port reads the device's identifier for its configuration key.
    int GetUseHoardexIDAsConfigKey() const override { return m_bUseHoardexIDAsConfigKey; }
    // Takes the pass-through device out of service (marked as detecting) and answers it.
    CPointingDevice* ParkPassThruSlaveDevice();
    // Puts the parked pass-through device back, or has the driver create one on this device. 1.
    int UnparkPassThruSlaveDevice();
    // The device whose OS side posts this device's events.
    CPointingDevice* GetControllingPointingDevice();
    // The first driver slot from first up to the last that holds a device of the type, with the
    // device; -1 and none when there is none or first is negative.
    int FindDevice(EDeviceType type, int first, CPointingDevice** device);

    // Parked: taken out of service (a parked pass-through device, or one under detection).
    int IsParked() const override { return m_bDetecting; }
    // Present: detection found the device.
    int IsPresent() const override { return m_bActive; }

    // The filter's view reads the disable word without a call; the port's asks.
    int IsDisabled() const override { return CFilterDevice::IsDisabled(); }
    // A touchpad whose extended capabilities 4 name a Knapdeck pad.
    int IsKnapdeck() const;
    int IsUserPresent() const { return m_bUserPresent; }
    uint32_t GetSavedOwnButtons() const { return m_ulSavedOwnButtons; }
    // 1 touchpad working, 2 stick working, 0 interim (the working-device switcher's state).
    uint32_t CurrentWorkingState();
    // The driver's working-device switcher; a device outside a driver keeps one of its own.
    CPDWMSwitcher& GetPDWMSwitcher() override;

    // --- Device control ---

    // Detects the device through its port; non-zero when it was found (a device told to skip
    // detection counts as found). A call while one runs answers 0. Bits 2 and 4 of the
    // notification word (or, without one, driver notifications 2 and 4) report a removal and an
    // arrival.
    int Detect(int option1, int option2, uint32_t* notificationBits) override;
    virtual int ResetDevice();
    // Clears the lid bit, marks the device started, hands the port its information and starts it;
    // then success by the start flags, for a pass-through device, or by detection.
    int StartDevice(CosHardwareInfo* info) override;
    // Work item 13.
    int RequestStartDevice() override;
    // Clears the active flag, tells the controller when it had disabled the device, resets the
    // disable word to 0x08, idles the mux slaves, the child and the RMI companion, then the port.
    void IdleDevice(int argument) override;
    // The port's, and the started flag is cleared.
    void PowerDownDevice() override;
    void StandbyDevice() override;
    // The device type becomes -1 first.
    void RemoveDevice() override;
    virtual void ReconnectDevice(CosHardwareInfo* info);
    virtual int QueryRemoveDevice();
    virtual void OnSurpriseRemoval();
    virtual void SetPortInfo(_SosPortInfo* info);
    int SendOSControl(CosControlInfo* info) override;
    virtual void OnPollDevice(int argument);
    // A PS/2 device stays; any other has the driver delete it (and its pass-through device).
    virtual void CommitSuicide();
    // Chooses the configuration key, the name, the ranges and scaling, and the filter.
    void RecalculateDeviceInfo(EPortType port) override;
    // Work item 7.
    int RequestDeviceInfoRecalculation();
    // On an RMI device whose PS/2 companion is on a PS/2 port: that port stops using RMI and
    // starts over (alert 1); 1. 0 on any other device.
    int RevertDeviceToPS2Mode() override;
    // The device's PS/2 side (its own port, or its PS/2 companion's on an RMI device) no longer
    // uses RMI: switched back, or its RMI start failed.
    int IsRevertedToPS2() override;
    // Types other than 0 and -1 only; else 0.
    int SendDeviceState() override;
    // Work item 0.
    int RequestRecalibration() override;
    // While the lid is closed 1 without doing anything; else work item 6 (enable) when the device is
    // disabled by its setting, 5 (disable) otherwise.
    int ToggleEnableDisableDeviceByTouchZone() override;
    // Device-state defaults by device type; with send, the sleep flag cleared and, with feature
    // flag F3, absolute mode.
    void SetDeviceState(int send) override;
    // Stores the value; with sendNow the result of SendDeviceState, else 1.
    int SetReportRateHigh(uint32_t value, int sendNow) override;
    // Each stores into the device state and answers 1 when the device has the capability, else 0.
    int SetIlluminationState(uint32_t state) override;
    int SetIlluminationTimeOnTouch(uint8_t time) override;
    int SetButtonSensitivity(uint8_t value) override;
    // 0xE0040011 when not allowed, 0xE0040012 when the port refuses, else 0x20040000.
    uint32_t EnableFWLEDControl(int on);
    // 0 idle, 2 user present, 3 user gone, else the disabled flag; an SMBus device made for a PS/2
    // touchpad tells the controller through the touchpad's port.
    void NotifyKBCDeviceStateChange(uint32_t state);
    // A driver notification.
    void Notify(uint32_t code) override;
    // The stored board number, else the port's reading for a touchpad or control bar (on PS/2
    // only from firmware 7.5).
    uint32_t GetBoardNumber();
    uint8_t GetBoardSubNumber();
    // Fills the first two stick tables from "StickSI0".."StickSI8" and "StickPTSI0".."StickPTSI8";
    // answers the last value read.
    uint32_t ReadStickIndexValueFromReg() override;

    // --- Disable state, hot keys and the lid ---

    // Turns bits of the disable word on or off; with announce the state goes to the device and the
    // clients, with tellController the keyboard controller learns the new state.
    void DisableDevice(uint32_t bits, int on, int announce, int tellController);
    // A key stroke (flag bit 0: released).
    void ProcessHotkeys(uint32_t scanCode, uint32_t flags);
    // The device's keyboard hook: the device, its pass-through device, its RMI companion and the
    // mux slaves see the key. Always 1.
    static int KeyboardHookCallback(uint32_t scanCode, uint32_t flags, uint32_t unused, void* device);
    int IsHotkeyEnabledForDevice();
    // Whether the last key is one of the customized scan codes (none while a modifier is held);
    // the match is kept.
    int SearchMatchedScancode();
    // The lid keys, checked for every key and for every packet that arrives while the lid is closed.
    virtual void DoLidOpenCloseAction(int lidClosed);
    uint32_t GetModifiers() const { return m_ulModifiers; }
    uint32_t GetLastKey() const { return m_ulLastKey; }
    uint32_t GetMatchedScancode() const { return m_ulMatchedScancode; }
    HKEYBOARDHOOK GetKeyboardHook() const override { return m_hKeyboardHook; }
    void SetKeyboardHook(HKEYBOARDHOOK hook) override { m_hKeyboardHook = hook; }
    // Hooks key strokes to this device through the driver, in place of the hook it had.
    void RegisterDeviceKeyboardHook(CPortDriver* driver) override;
    // "TouchZoneEnableDisableLED": the ports show the enable state on the device's LED.
    uint32_t GetTouchZoneEnableDisableLED() const override { return m_ulTouchZoneEnableDisableLED; }

    // Runs the work item named by the work code.
    void ThreadFunction() override;

    // Driver API: the device's items and state.
    virtual uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode);
    virtual uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    virtual uint32_t APISetItem(CAPI* api, uint32_t item);
    virtual uint32_t APIStart(CAPI* api);
    virtual uint32_t APIEnd(CAPI* api);
    virtual uint32_t APILoadState(_EDefaultState state, int atStart);
    virtual uint32_t APISaveState();
    // The port's logs (0xE0040001 when that fails), then, for a device in a driver slot, the
    // sent-OS-packets and control logs, then the processed-packet log. 0x20040000.
    virtual uint32_t APIDumpLogs();
    // Tells the port and the filter, releases a cursor suppression the connection's process holds
    // and deletes the connection's feed.
    virtual void OnApiClose(uint32_t connection);

    // The setting table: name, default, flags and whether it is read under the configuration key.
    static const SDeviceSetting s_Settings[eSettingCount];
    // The device's parameter of a setting; its flags follow what the last user lookup found.
    const CParameter& GetSetting(EPointingDeviceSetting setting) const { return m_Settings[setting]; }
    // The setting at a level: state 0 the user value, state 1 the driver value, other states 0.
    uint32_t ReadSetting(EPointingDeviceSetting setting, int state);
    // Writes a setting at the driver (machine) level or the user level; non-zero on success.
    int WriteSetting(EPointingDeviceSetting setting, uint32_t value, bool driverLevel);
    // Whether the user level of settings lives in the machine hive (the global user settings).
    int UserLevelIsMachine() const;
    // The configuration key with its number between $ characters and its part between ^ characters
    // taken out, and that part between the ^ characters (empty when there is none).
    static void SplitConfigKeyText(const char* key, char* base, size_t baseSize, char* variant, size_t variantSize);
    // The scratch packet the injection items build.
    const SRawPacket& GetScratchPacket() const { return m_ScratchPacket; }

    // --- The packet path ---

    // Entry of every packet, from the port, the timer tick, the filter and the injection items.
    // Raw packets go through the filter; without raw packets each processed packet goes on
    // unchanged. 1 when taken or dropped by the disable and lid rules, 0 when refused.
    int SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount) override;
    // One finger's packet; non-zero when it went on.
    int SendFinger(SRawPacket* raw, SProcessedPacket* processed);
    // Gathers packets into a group; 1 when they were gathered.
    int SendGroup(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount);
    // 1 when the packet was put into the next group slot; 0 without buffers or with every slot
    // taken.
    int AddFingerDataToGroup(SRawPacket* raw);
    int ShouldIncrementGroup(SRawPacket* raw, SProcessedPacket* processed);
    // Runs the filter over the gathered group, queues and posts its packets and empties the
    // buffers. 0 without filter or buffers, else 1.
    int ProcessAndSendGroup();
    // Posts one processed packet through the controlling device's OS side, with cursor
    // suppression, delayed packets and the cooperating device's buttons; 1 when nothing is posted.
    int SendOSPacket(SProcessedPacket* packet, int checkSuppression, int interpolated, int relative) override;
    int ShouldSendPacketToOS(SRawPacket* raw, SProcessedPacket* processed);
    int ShouldSendButtonsOnlyToOS();
    void CalculateAndProcessInterpolatedPacket(SRawPacket* raw);
    // Posts the queued interpolated packet in the slot's stead: 1 with the posting result in
    // result, else 0.
    int QueuedInterpolatedPacket(SProcessedPacket* slot, int* result);
    void SendOtherInterpolatedPacket(SProcessedPacket* slot);
    void OrCooperatingDeviceButtonsAndSaveMyButtons(SProcessedPacket* packet);
    // The timer of a present stick of type 5: keeps its buttons alive while it is held still.
    void OnTimerTick() override;

    // --- What the filters use ---

    // Cursor suppression; each asks the driver first to clear a holder that no longer lives.
    int IsTapSuppressed() override;
    int IsMotionSuppressed() override;
    int OSReportsSuppressed() override;
    int IsWheelSuppressed();
    // Forwards to the filter while delayed packets are on (1), else 0.
    int SetDelayedPacket(SProcessedPacket* packet, uint32_t which) override;
    SProcessedPacket* GetDelayedPacket(uint32_t filter, uint32_t which) override;
    // The buttons-only rule: the raw form trims absolute packets only; the processed form keeps
    // the numbers, time stamp, button part of the state word, extended state and role.
    void ZeroMotionAllowButtons(SRawPacket* raw);
    void ZeroMotionAllowButtons(SProcessedPacket* packet) override;
    // 0 without a filter.
    int AreButtonActionsEnabled() override;
    // Forward to the filter when "ButtonsEnabledDisabledWithDevice" is on, else 0.
    int EnableButtonActions(int on);
    int SaveEnableButtonActionState();
    // Holds the port's work on other threads off until the matching DeSynchronizePortExecution;
    // nothing without a port.
    void SynchronizePortExecution() override;
    void DeSynchronizePortExecution() override;
    // The packet queue's lookups, with 0 for the writer's newest.
    SProcessedPacket* FindQPacket(uint32_t sequence) override;
    SProcessedPacket* FindQPrimaryPacket(uint32_t sequence);
    void ProcessFeeds(EFeedEvent event);
    CProcessedPacketQueue& GetPacketQueue() override { return m_PacketQueue; }
    CProcessedPacketQueue& GetInterpolatedQueue() override { return m_InterpolatedQueue; }
    CProcessedGroupQueue& GetGroupQueue() { return m_GroupQueue; }
    CCursorSuppress& GetCursorSuppress() { return m_CursorSuppress; }
    CFeedList& GetFeedList() { return m_FeedList; }
    // Clears the packet and interpolated queues (and with groups the group queue) and starts the
    // writer's numbers again at 0.
    void ClearPacketQueues(int groups);
    // Makes the group buffers anew, all zeroed: slots raw and processed packets, and two arrays of
    // sensors values. Throws std::bad_alloc when memory runs out.
    void MakeGroupBuffers(uint32_t slots, uint32_t sensors);
    void FreeGroupBuffers();
    // The per-sensor force values the RMI port stores for the next group: none outside group mode
    // or without force sensors.
    int32_t* GetForceValues() override { return m_plForceValues.get(); }
    uint32_t GetForceValueCount() const override { return m_plForceValues ? m_ulGroupSensors : 0; }
    uint32_t GetGroupSlotCount() const { return m_ulGroupSlots; }
    uint32_t GetGatheredCount() const { return m_ulGroupGathered; }
    uint32_t GetTakenCount() const { return m_ulGroupTaken; }

    // OS-side hooks: the posted motion goes to the sent-OS-packets log; the button bits act on the
    // controlling device's OS side.
    void OnBeforeSendingOSPacket(short x, short y, unsigned short word3, unsigned short word4) override;
    void SetAddButtonBitsToOS(unsigned int bits) override;
    void SetDoNotSendButtonBitToOS(int flag) override;
    int GetDoNotSendButtonBitToOS() override;

    // Writes the queued packets to the processed-packet log, oldest first, then clears the queues.
    void WriteProcessedPacketLog();
    CKbcTransactionLogger* GetSentOSPacketsLogger() const { return m_pSentOSPacketsLogger.get(); }
    CKbcTransactionLogger* GetControlLogger() const { return m_pControlLogger.get(); }

    // --- What the device's port asks of the filter ---

    // The filter's gesture timers still running; 0 without a filter.
    uint32_t GetFilterGestureTimerCounter() override;
    // The filter takes pressure z for a finger; 0 without a filter.
    int FilterIsFinger(uint8_t z) override;

    // --- What the device's filter uses besides ---

    // The port asks the keyboard controller for a device state it keeps (query 0xE0 the disable key,
    // 0xE4 the enable key); non-zero with the answer in value.
    int QueryKBCForDeviceState(uint32_t& value, uint8_t query) override;
    // The device reports absolute packets.
    int IsAbsoluteMode() override;
    // The device's configuration key name; empty until the device knows it.
    const char* GetConfigKeyName() const override { return m_szConfigKeyName; }
    void SetConfigKeyName(const char* name);

protected:
    // The port of a port type: the PS/2 and RMI device ports; tests supply scripted ports.
    virtual CPDPort* NewPort(EPortType type);
    // Driver values, under the configuration key when key is set and the device has one.
    uint32_t ReadDriverValue(const char* name, uint32_t defaultValue, bool key) const;
    uint32_t ReadUserValue(const char* name, uint32_t defaultValue) const;
    // The key word matches the scan code and, unless modifiers are ignored, the modifier bits.
    static bool KeyMatches(uint32_t keyWord, uint32_t scanCode, uint32_t modifiers, bool ignoreModifiers);
    void BuildConfigKeyAndName();
    void ReadRangesAndScaling();
    void CreateFilter();
    // Deletes the filter; the switcher forgets it.
    void DeleteFilter();
    void RunWorkItem(uint32_t item) { ScheduleThread(0, eThreadFlagsNone, item); }
    // The port that notifies the keyboard controller: the PS/2 companion's on an SMBus device.
    CPDPort* ControllerPort();

    // --- API items (PointingDeviceApi.cpp) ---

    // The attribute flags and value size of one of the device's own items, and whether it takes an
    // input value (1), always one (2), or none (0); false for an item that is not the device's.
    bool OwnItemAttributes(uint32_t item, uint32_t requestCode, uint32_t& flags, uint32_t& size, int& values);
    // Validation checks of an own item's value; a status word other than success ends the request.
    uint32_t CheckOwnItemValue(CAPI* api, uint32_t item, uint32_t value, uint32_t& flags);
    uint32_t GetOwnItem(CAPI* api, uint32_t item, _EDefaultState state, bool& known);
    uint32_t SetOwnItem(CAPI* api, uint32_t item, uint32_t value, bool& known);
    // The packet cursor's items and the fields of the packet the cursor selects.
    uint32_t GetCursorItem(CAPI* api, uint32_t item, uint32_t value, bool& known);
    SProcessedPacket* CursorPacket(CAPI* api);
    // The injection items: each builds on the scratch packet; the closing ones send it.
    uint32_t InjectItem(uint32_t item, uint32_t value);
    uint32_t InjectRelative(uint32_t value);
    // Another connection's process holds the cursor suppression.
    bool SuppressionHeldByOther(CAPI* api);
    // Takes (on) or releases cursor suppression of a type for the request's connection.
    uint32_t SetSuppression(CAPI* api, ESuppressionType type, int on);
    uint32_t StoreDisableState();
    uint32_t SendSWLEDCommand(uint32_t value);
    uint32_t RunPortCommand(uint32_t item, uint32_t value);
    // Driver values of the setting table under the key the setting asks for.
    uint32_t ReadDriverSetting(EPointingDeviceSetting setting);
    const char* SettingKey(EPointingDeviceSetting setting) const;

    // Writes the sent-OS-packets frame of one posting.
    void LogOSPacket(short x, short y, unsigned short word3, unsigned short word4);
    // The numbers of the header follow the writer's once the packet in hand is complete.
    void PublishNewestNumbers();
    void ClearGroupBuffers();

    CTPDriver* m_pDriver;
    CPDPort* m_pPort;
    int32_t m_bRMI;
    CPointingDevice* m_pParent;
    CPointingDevice* m_pPassThruDevice;
    CPointingDevice* m_pParkedPassThruDevice;
    CPointingDevice* m_pMuxMaster;
    CPointingDevice* m_pMuxSlaves[kMuxSlaves];
    CPointingDevice* m_pPS2Companion;
    CPointingDevice* m_pRMICompanion;
    // The port is the parent's: never deleted here.
    int32_t m_bSharedPort;
    // The pass-through device's last detection found it.
    int32_t m_bPassThruFound;
    int32_t m_bDetecting;
    int32_t m_bActive;
    int32_t m_bSkipDetection;
    char m_szPnPID[kPnPIDTextSize];
    char m_szConfigKeyName[kConfigKeyNameSize];
    char m_szName[kNameSize];

    // Keyboard: held modifiers, the last key pressed (0 after a release), the lid keys and
    // actions, the customized scan codes and the last one matched.
    uint32_t m_ulModifiers;
    uint32_t m_ulLastKey;
    uint32_t m_ulLidCloseKey;
    uint32_t m_ulLidOpenKey;
    uint32_t m_ulLidCloseAction;
    uint32_t m_ulLidOpenAction;
    int32_t m_bCustomizedScancode;
    CBinaryValue m_CustomizedScancodes;
    uint32_t m_ulMatchedScancode;
    HKEYBOARDHOOK m_hKeyboardHook;
    CosIOPort* m_pNotificationIOPort;

    // Settings read at construction.
    int32_t m_bGlobalDisable;
    int32_t m_bAlwaysEnableDeviceAtStart;
    int32_t m_bIgnoreExternalDisable;
    uint32_t m_ulSkipDeviceDetectionMask;
    uint32_t m_ulSkipNotifyKBCAtIdleMask;
    uint32_t m_ulFeedPacketQueueLength;
    int32_t m_bUseHoardexIDAsConfigKey;
    int32_t m_bUseSharedMemory;
    int32_t m_bEnableKeyStrokeInputLog;
    uint32_t m_ulDisableGestures;
    uint32_t m_ulEnabledKernelGestures;
    uint32_t m_ulDumpKernel;
    // Settings of the state load.
    int32_t m_bDisabledUntilSessionEnd;
    int32_t m_bFirstLoadState;
    int32_t m_bIgnoreDisableDeviceStateOptimization;
    uint32_t m_ulNotificationIoPortAddress;
    uint32_t m_ulNotificationByteOnEnable;
    uint32_t m_ulNotificationByteOnDisable;
    uint32_t m_ulAllowFWLEDEnable;
    int32_t m_bEnableFWLEDControl;
    uint32_t m_ulPutDeviceIntoSleepMode;
    uint32_t m_ulTouchZoneEnableDisableLED;
    int32_t m_bLRButtonsSwapEnabled;
    int32_t m_bEnableACM;
    // The settings' parameters, made from the setting table.
    CParameter m_Settings[eSettingCount];
    // The raw packet the injection items build and send.
    SRawPacket m_ScratchPacket;

    // State and settings the packet path reads.
    uint32_t m_ulConfigFlagsForKBCDisable;
    int32_t m_bSendButtonsOnlyEvenDisabled;
    int32_t m_bButtonsEnabledDisabledWithDevice;
    int32_t m_bUserPresent;
    uint32_t m_ulUserLeaveTime;
    int32_t m_bTimeoutUserPresent;
    uint32_t m_ulSavedOwnButtons;

protected:

    // Shared with the clients.
    CProcessedPacketQueue m_PacketQueue;
    CProcessedPacketQueue m_InterpolatedQueue;
    CProcessedGroupQueue m_GroupQueue;
    CCursorSuppress m_CursorSuppress;
    CFeedList m_FeedList;

    // The group queue's newest group (the packet queue's numbers are the filters' to read).
    uint32_t m_ulNewestGroupRecord;
    // Nesting of filter runs: a packet sent from inside one is published with the outer packet.
    int32_t m_lFillDepth;

    // Group assembly, present only in packet-group mode.
    std::unique_ptr<SRawPacket[]> m_pGroupRawPackets;
    std::unique_ptr<SProcessedPacket[]> m_pGroupPackets;
    std::unique_ptr<int32_t[]> m_plForceValues;
    std::unique_ptr<int32_t[]> m_plSecondValues;
    uint32_t m_ulGroupSlots;
    uint32_t m_ulGroupSensors;
    uint32_t m_ulGroupGathered;
    uint32_t m_ulGroupTaken;

    // The switcher of a device that no driver object holds (a test's or a benchmark's), made when
    // first asked for.
    std::unique_ptr<CPDWMSwitcher> m_pOwnPDWMSwitcher;

    std::unique_ptr<CKbcTransactionLogger> m_pSentOSPacketsLogger;
    std::unique_ptr<CKbcTransactionLogger> m_pControlLogger;
};
