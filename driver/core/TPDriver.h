// The driver object: the pointing devices and the ten device slots through which clients address
// them, the driver API (whole-driver requests and the driver's own items), the notification ring
// and its feeds, the driver's state in the registry store, and the driver API lock.
//
// Two exist in the module: a static one made at load, and the working one made when the X server
// initialises the first input device. The newest alive is CosDriver::s_instance and the parameter
// backend (CParameter::s_pTPDriver); destroying the working one hands both back to the static one.
//
// Every operation runs under the driver API lock (LockAPI, or QelvBridgeLockAPI from the X side).
#pragma once

#include "Api.h"
#include "Feed.h"
#include "FilterDevice.h"
#include "Notifications.h"
#include "OsAPI.h"
#include "OsDriver.h"
#include "OsThread.h"
#include "PointingDevice.h"
#include "PortDevice.h"
#include "QelList.h"

#include <cstdint>
#include <sys/types.h>

class CCursorSuppress;

// The driver's own items; those its clients name too are in ApiCodes.h.
constexpr uint32_t ITEM_EMPTY_1 = 1;    // flags 3, size 0: carries no value
constexpr uint32_t ITEM_EMPTY_50 = 50;  // likewise
constexpr uint32_t ITEM_EMPTY_51 = 51;  // likewise
constexpr uint32_t ITEM_ECHO_1 = 0x1000034;             // reads back its value
constexpr uint32_t ITEM_ECHO_2 = 0x1000035;             // likewise
constexpr uint32_t ITEM_DEVICES_PRESENT = 0x1000070;    // CountDevicesPresent
constexpr uint32_t ITEM_FOREIGN_DEVICES = 0x1000071;    // the external mice counted by the monitor
constexpr uint32_t ITEM_UNUSED_96 = 0x1000096;          // reads 0, takes a value
constexpr uint32_t ITEM_CLIENT_MODE = 0x1000097;        // the client mode word (buttons swapped by X)
constexpr uint32_t ITEM_PS2_DEVICE_TYPE_MAP = 0x1000098;

// Bit 0 of a client word: post notification 0x80 to the other clients when the connection closes.
constexpr uint32_t CLIENT_WORD_NOTIFY_ON_CLOSE = 0x1;
// Driver notifications posted by the driver object itself.
constexpr uint32_t NOTIFY_STATE_CHANGED = 0x1;  // state loaded or saved, or client parameters asked for
constexpr uint32_t NOTIFY_CLIENT_CLOSED = 0x80;

class CTPDriver : public CosDriver,
                  public CosThread,
                  public CAPIInterface,
                  public CosAPI,
                  public CFilterDriver,
                  public CPortDriver
{
public:
    static const int kDeviceSlots = 10;
    // Connection handles are 1 to kMaxConnection; they index the per-connection tables directly.
    static const uint32_t kMaxConnection = 500;
    // GetDeviceHandle: the default device, and the bases of "port type 2 / PS/2 port n".
    static const uint32_t kDefaultDeviceHandle = 0xFFFFFFFE;
    static const uint32_t kNumberedPortHandleBase = 0x10000;
    static const uint32_t kPS2PortHandleBase = 0x20000;
    static const uint32_t kDriverVersion = 0x11000501;  // 17.0.5.1
    static const wchar_t* const pszVersionText;

    // Becomes the instance and the parameter backend.
    CTPDriver();
    // Destroys the feeds, then the devices; hands the parameter backend (and, through the driver
    // base, the instance) back to the newest driver object still alive.
    ~CTPDriver() override;

    // --- Devices and slots ---

    // Creates a device (and, on a keyboard controller in multiplexing mode, one per multiplexer
    // port) in the first free slot; answers the last one created, or none when no slot is free,
    // or when a device that is not on a PS/2 port fails to initialise. Raises std::bad_alloc when
    // memory runs out. A creator (the PS/2 touchpad whose RMI companion the device is) is linked
    // as the device's PS/2 companion before the device makes its port, which may share the
    // creator's channel.
    CPointingDevice* CreatePointingDevice(CosHardwareInfo* info, CPointingDevice* master, CPointingDevice* parent,
                                          CPointingDevice* creator = nullptr);
    // The same with no master and no parent; the new device's OS side.
    CosPointingDevice* CreatePointingDevice(CosHardwareInfo* info) override;
    // The RMI device of a PS/2 touchpad: made with the touchpad as its creator, then the two linked
    // as companions.
    CPortDevice* CreatePointingDevice(CosHardwareInfo* info, CPortDevice* creator) override;
    // Clears the device's slots, then removes and destroys it: 1, or 0 when it is not listed.
    int DeletePointingDevice(CPointingDevice* device);
    // The pass-through device first (when the device has a pass-through port), then the device.
    int DeletePointingDevices(CPointingDevice* device);
    // None for a slot outside 0 to 9.
    CPointingDevice* GetPointingDevice(int slot) const;
    // The first slot holding the device; -1 for none.
    int GetDeviceHandle(const CPointingDevice* device) const;
    int GetDeviceHandle(const CPortDevice* device) const override
    {
        return GetDeviceHandle(dynamic_cast<const CPointingDevice*>(device));
    }
    // 0xFFFFFFFE the default device; 0 to 9 the slot when occupied; 0x10000 + n the first usable
    // device on port type 2 number n; 0x20000 + n the same on PS/2 port n; anything else -1.
    int GetDeviceHandle(uint32_t handle) const;
    int GetFirstDevice() const;
    // The first usable touchpad whose product index is not 15, else stick of type 5, else control
    // bar, else touchpad, else the first usable slot; -1 when none is usable.
    int GetDefaultDevice() const;
    int CountDevicesPresent() const;
    // Usable: in a slot, not parked and present.
    int IsUsable(int slot) const;
    // The OS side of the first device on a port of that type with no X device bound yet.
    CosPointingDevice* FindUnassociatedDevice(EPortType portType) override;
    // Loads the state; no hardware list is enumerated here (the X side and the ports make devices).
    uint32_t CreateDevices() override;
    void UnloadDevices() override {}

    // --- Connections (the kernel server calls these with the driver API lock held) ---

    uint32_t OnApiCreate(uint32_t connection) override;
    // A handle outside 1 to 500 answers 0xE0040002 before any item runs.
    uint32_t OnApiRequest(uint32_t connection, uint32_t requestCode, const void* input, uint32_t inputSize, void* output,
                          uint32_t outputSize) override;
    // Handles outside 1 to 500 are ignored.
    void OnApiClose(uint32_t connection) override;
    void SetConnectionPid(uint32_t connection, uint32_t processId);
    uint32_t GetConnectionPid(uint32_t connection) const;
    // The user a connection acts for: the semaphores it names must be that user's or root's.
    // The driver's own user until set; reset when the connection closes.
    void SetConnectionUser(uint32_t connection, uid_t user);
    uid_t GetConnectionUser(uint32_t connection) const;
    // Whether the connection's requests may inject packets and send raw device commands; the
    // kernel server says so before each request. Set until then, and again after a close.
    void SetConnectionPrivileged(uint32_t connection, int privileged);
    int IsConnectionPrivileged(uint32_t connection) const;
    uint32_t GetClientWord(uint32_t connection) const;
    // Clears a suppressing process that no longer exists.
    void CheckConnection(CCursorSuppress& suppress);
    static int IsValidConnection(uint32_t connection) { return connection >= 1 && connection <= kMaxConnection; }

    // --- Driver API ---

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override;
    uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) override;
    uint32_t APISetItem(CAPI* api, uint32_t item) override;
    uint32_t APIStart(CAPI* api) override;
    uint32_t APIEnd(CAPI* api) override;
    uint32_t APISaveState() override;
    // Reloads the hive (0xE0040012 when there is none), loads every present device and reads the
    // driver's parameters; the last failing device status, else 0x20040000.
    uint32_t APILoadState(_EDefaultState state) override;
    uint32_t APIRedetect(CAPI* api) override;
    uint32_t APIReconfigure(CAPI* api) override;
    // Removes the nine transaction log files, then every device writes its logs.
    uint32_t APIDumpLogs() override;
    uint32_t APILoadDebugMasks(CAPI* api) override;
    uint32_t APIUpdateClientParameters(CAPI* api) override;

    // --- Other operations ---

    // Records the code in the notification ring and posts the notification feeds.
    void Notify(uint32_t code) override;
    uint32_t IdleDevices() override;
    // Polling asks for delayed, flagged work, which this system does not run.
    int StartPolling() override;
    int StopPolling() { return 0; }
    // Every device's OnPollDevice (1), under the driver API lock.
    void ThreadFunction() override;
    int HasDeviceAttachedToPort(CPortDevice* device) const override;
    // With skip-empty-ports on, records whether the device is there and writes "DevicePresentFlag".
    void SetDevicePresentFlag(CPointingDevice* device);
    static uint32_t BitsToShift(uint32_t portNumber, int passThrough) { return portNumber * 8 + (passThrough ? 4 : 0); }
    // One byte of the map per port: the low 4 bits the device, the high 4 its pass-through device.
    // A port beyond the map's four changes nothing.
    void SetDeviceType(EDeviceType type, uint32_t portNumber, int passThrough);
    void SetPS2DeviceTypeMap(CPointingDevice* device);
    int HasEmulatedCtrlKey() const { return m_bEmulatedCtrlKey; }
    int GetRightControlKeyUpSkippedFlag() const { return m_bRightCtrlKeyUpSkipped; }
    void SetRightControlKeyUpSkippedFlag(int skipped) { m_bRightCtrlKeyUpSkipped = skipped ? 1 : 0; }

    // Settings read at each state load, and words the devices read and write.
    int GetFilterTouchPadForStickButtons() const override { return m_bFilterTouchPadForStickButtons; }
    uint32_t GetProhibitPacketMillisecond() const override { return m_ulProhibitPacketMillisecond; }
    uint32_t GetStickProhibitTPMillisecond() const override { return m_ulStickProhibitTPMillisecond; }
    uint32_t GetIgnorePortDetection() const { return m_ulIgnorePortDetection; }
    int GetReadDeviceInfoFromRegistry() const override { return m_bReadDeviceInfoFromRegistry; }
    uint32_t GetDevicePresentFlag() const { return m_ulDevicePresentFlag; }
    int GetSkipDeviceDetectionIfNoDeviceOnPort() const { return m_bSkipDeviceDetectionIfNoDeviceOnPort; }
    uint32_t GetClientModeWord() const override { return m_ulClientMode; }
    void SetClientModeWord(uint32_t word) override { m_ulClientMode = word; }
    CosAPI* InstanceAPI() override { return this; }
    uint32_t GetPS2DeviceTypeMap() const { return m_ulPS2DeviceTypeMap; }
    const char* GetVersionText() const { return m_szVersion; }

    CFeedList& GetFeedList() { return m_FeedList; }
    CNotificationRing& GetNotificationRing() { return m_Notifications; }

    // The working-device switcher of the driver's devices.
    CPDWMSwitcher& GetPDWMSwitcher() { return m_PDWMSwitcher; }

    // What the filters and ports ask of the driver base.
    HKEYBOARDHOOK RegisterKeyboardHook(PFN_KEYBOARD_HOOK callback, void* userData) override
    {
        return CosDriver::RegisterKeyboardHook(callback, userData);
    }
    void UnRegisterKeyboardHook(HKEYBOARDHOOK handle) override { CosDriver::UnRegisterKeyboardHook(handle); }
    void SetRegistryChangedFlag(int changed) override { CosDriver::SetRegistryChangedFlag(changed); }
    uint32_t GetDriverParameter(const char* configName, const char* valueName, SParameterValue& value,
                                _EDriverKey key) const override
    {
        return CosDriver::GetDriverParameter(configName, valueName, value, key);
    }

protected:
    // Makes the object of step one of a device creation; tests make scripted devices here.
    virtual CPointingDevice* NewPointingDevice();

private:
    typedef CQelList<CListObject<CPointingDevice>> CDeviceList;

    // The selected device of the request unless it is parked; none otherwise.
    CPointingDevice* GetSelectedDevice(CAPI* api) const;
    uint32_t ValidateDeviceSelection(CAPI* api, uint32_t& flags);
    uint32_t ReadParameter(const char* name, uint32_t defaultValue, _EDriverKey key = eDriverKeyParameters,
                           const char* configName = nullptr) const;
    // The listed devices in list order, at most kDeviceSlots (every listed device holds a slot).
    int SnapshotDevices(CPointingDevice* (&devices)[kDeviceSlots]) const;
    int IsListed(const CPointingDevice* device) const;
    CDeviceList::Node* FindNode(const CPointingDevice* device) const;

    int32_t m_bFilterTouchPadForStickButtons;
    uint32_t m_ulProhibitPacketMillisecond;
    uint32_t m_ulStickProhibitTPMillisecond;
    CDeviceList m_DeviceList;
    CPointingDevice* m_pDevices[kDeviceSlots];
    uint32_t m_ulClientMode;
    CFeedList m_FeedList;
    CNotificationRing m_Notifications;
    CPDWMSwitcher m_PDWMSwitcher;
    char m_szVersion[100];
    uint32_t m_ulIgnorePortDetection;
    int32_t m_bReadDeviceInfoFromRegistry;
    uint32_t m_ulDevicePresentFlag;
    int32_t m_bSkipDeviceDetectionIfNoDeviceOnPort;
    uint32_t m_ulClientWords[kMaxConnection + 1];
    uint32_t m_ulClientPids[kMaxConnection + 1];
    int32_t m_bEmulatedCtrlKey;
    uint32_t m_ulEmulatedCtrlOwner;
    uint32_t m_ulPS2DeviceTypeMap;
    int32_t m_bRightCtrlKeyUpSkipped;
    // The global-user-settings switch lives in the parameter backend (CRegistryBase).
    uid_t m_ConnectionUsers[kMaxConnection + 1];
    int32_t m_bConnectionPrivileged[kMaxConnection + 1];

    // The driver objects alive, oldest to newest, for handing the parameter backend back.
    CTPDriver* m_pOlderDriver;
    CTPDriver* m_pNewerDriver;
    static CTPDriver* s_pNewestDriver;
};

// The driver API lock of the current driver object (CosDriver::s_instance), for the X side. 1 when
// the mutex call succeeded, 0 otherwise (also when there is no driver object).
extern "C" int QelvBridgeLockAPI(void);
extern "C" int QelvBridgeUnlockAPI(void);
