// The engine's list of managed devices; it owns them and guards them with its recursive lock.
// Here are the enumeration that fills it and follows the driver's device changes, the settings of
// all devices, the one-time copy of an internal device's settings to an external Navella device,
// and the driver items the engine sets on all of them.
#pragma once

#include "ManagedPointingDevice.h"

#include <cstdint>
#include <string>
#include <vector>

class IQelAPI;

class CManagedPointingDeviceList : public CQelList<CManagedPointingDevice>
{
public:
    // Driver items and device types the list reads and sets.
    static constexpr int32_t kReadyItem = 0x100037F;
    static constexpr int32_t kDisabledUntilSessionEndItem = 0x1000334;
    static constexpr int32_t kDisableBySettingItem = 0x3000133;
    static constexpr int32_t kDeviceCountProperty = 0x10000002;
    static constexpr int32_t kTouchPadType = 2;
    static constexpr int32_t kStickType = 5;
    static constexpr int32_t kOtherStickType = 4;
    static constexpr int32_t kUsbConnection = 3;
    static constexpr int32_t kControlBarType = 8;
    static constexpr int32_t kOtherControlBarType = 9;
    // The driver item the daemon clears on every device at a device-thread event.
    static constexpr int32_t kItem32D = 0x100032D;

    // API properties read by the enumeration, and the device type that asks for a notification.
    static constexpr int32_t kIllegalDeviceType = 10;
    static constexpr uint32_t kArrivalReason = 4;
    static constexpr uint32_t kParametersReason = 1;
    static constexpr uint32_t kDetectionReason = 2;
    static constexpr uint32_t kOtherMiceReason = 0x100;

    CManagedPointingDeviceList() = default;
    // Every zone's activity ends before the devices go.
    ~CManagedPointingDeviceList() override;

    // A new device at the head of the list over a device object of the API (the engine's when none
    // is given), and its node when asked.
    CManagedPointingDevice* AddNew(Node** node = nullptr, IQelAPI* api = nullptr);
    // The first enumeration of the API's devices (the engine's, when none is given): one managed
    // device per device the API confirms, each with its settings loaded. False when the devices
    // cannot be counted or a new device's settings did not load (that device is dropped and the
    // enumeration ends there).
    bool Create(IQelAPI* api = nullptr);
    // Follows a driver notification of the reason (1, 2, 4 or 256): devices that are gone leave the
    // list; with reason 4 new and changed devices are built, with the others only the present
    // ones are checked again. False as Create.
    bool Refresh(uint32_t reason, IQelAPI* api = nullptr);
    // Every device's user settings written to the current hive, or read again: the AND of the
    // devices' results (true for no device).
    bool SaveSettings();
    bool ReloadSettings(bool withUserLevel);
    // Whether the listed device is still the one the API has at index: type, sub-kind and version
    // are those of a device object selected there.
    int IsSameDevice(CManagedPointingDevice* listed, int index, IQelAPI* api = nullptr);
    // Prepares an external Navella device's keys from the internal device's, once: the external
    // device is marked, gets the internal one's configuration keys where it has them, the driver
    // restores its state and the external device reloads its settings.
    virtual void CopyInternalSettings(CManagedPointingDevice* internal, CManagedPointingDevice* external,
                                      IQelAPI* api = nullptr);
    // Ends every zone's activity on every device.
    void DeactivateAllZones();
    // "NavellaCopyInternalSettings" of the machine, as the last Create read it.
    int32_t GetCopyInternalSettings() const { return m_bCopyInternalSettings; }
    // A device the driver keeps disabled until the session ends is not disabled by its setting.
    void SyncButtonActionItems();
    // Tells the driver on every device that the daemon has taken over (item 0x100037F = 1).
    void SetReadyItem() { SetPropertyOnAll(kReadyItem, 1); }
    // The first touchpad (type 2), or stick (type 5, else type 4), whose connection kind is 3
    // (usbConnection 1) or is not (0); none when there is no such device.
    CManagedPointingDevice* FindTouchPad(int usbConnection);
    CManagedPointingDevice* FindStick(int usbConnection);
    // The first control bar (type 8, else type 9), as FindTouchPad.
    CManagedPointingDevice* FindControlBar(int usbConnection);
    // Sets driver item 0x100032D = 0 on every device.
    void ClearItem32D() { SetPropertyOnAll(kItem32D, 0); }
    // -1: every device's packets flow again, 1; otherwise that device's, 1, or 0 when no device has
    // the handle.
    int ResumeDevices(int32_t handle);

    // What the engine asks of the whole list on driver notifications, daemon-held items and
    // profiles. Each records what it was asked (Requests, the refreshes too); the zone and profile
    // operations come with the device-list layer and until then answer as for devices without
    // zones.
    void ReInitZones();
    void ReInitZonesAtDisplayChange(int32_t angle);
    void BroadcastZoneMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    void SelectAppProfile(int64_t profile);
    // A zone-held item of the device with the handle: -1 to a read and 0 to a set when no device
    // has it.
    int32_t GetZoneProperty(int32_t handle, int64_t itemWord);
    int32_t GetZonePropertyDefault(int32_t handle, int64_t itemWord);
    int SetZoneProperty(int32_t handle, int64_t itemWord, int32_t value);
    // Binary zone items: -1 in every case.
    int64_t GetZoneBinaryProperty(int32_t handle, int64_t itemWord, uint64_t extra);
    int64_t GetZoneBinaryPropertyDefault(int32_t handle, int64_t itemWord, uint64_t extra);
    const std::vector<std::string>& Requests() const { return m_Requests; }
    void ClearRequests() { m_Requests.clear(); }

    // Sets a property on the device object of every device that has one.
    void SetPropertyOnAll(int32_t property, int32_t value);
    // The device whose handle property is handle; none when no device has it.
    CManagedPointingDevice* FindByHandle(int32_t handle);
    // -1: every device in list order until one fails, 1 when none failed (also for no device);
    // otherwise the result of the device with that handle, 0 when there is none.
    int SuspendDevices(int32_t handle);
    // Non-zero when a touchpad's key name (string property 0x10000603) has a non-zero value under
    // the subkey "Gamepad" of HKLM "Software\Qelvaro\RavlinEnh".
    int IsGamepadDevice();

private:
    // Roles of the devices found by one enumeration for the internal-settings copy.
    struct SCopyRoles
    {
        CManagedPointingDevice* internalTouchPad = nullptr;
        CManagedPointingDevice* externalTouchPad = nullptr;
        CManagedPointingDevice* internalStick = nullptr;
        CManagedPointingDevice* externalStick = nullptr;
    };
    // One pass over the API's handles; rebuild: new and changed devices are built (Create and
    // reason 4).
    bool Enumerate(IQelAPI* api, uint32_t reason, bool rebuild);
    void AssignCopyRole(CManagedPointingDevice* device, SCopyRoles& roles);
    void CopyByRoles(const SCopyRoles& roles, IQelAPI* api);
    // The node of the device whose handle is handle; none when no device has it.
    Node* FindNode(int32_t handle) const;
    // The device user key is missing or has no "NavellaCopyInternalSettings".
    static bool IsUncopied(CManagedPointingDevice* device);

    int32_t m_bCopyInternalSettings = 0;

    // The first device of type, else of otherType, with the connection kind asked (as FindTouchPad).
    CManagedPointingDevice* FindFirstOfTypes(int32_t type, int32_t otherType, int usbConnection);
    void Record(const std::string& request) { m_Requests.push_back(request); }

    std::vector<std::string> m_Requests;
};
