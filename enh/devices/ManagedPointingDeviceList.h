// The engine's list of managed devices; it owns them and guards them with its recursive lock.
// Here are the first enumeration, the settings of all devices and the driver items the engine
// sets on all of them; refresh and the other per-device operations come with the managed-device
// layer.
#pragma once

#include "ManagedPointingDevice.h"

#include <cstdint>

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

    // The first enumeration of the API's devices (the engine's, when none is given): one managed
    // device per device the API can select, each with its settings loaded. False when the devices
    // cannot be counted or a device's settings did not load.
    bool Create(IQelAPI* api = nullptr);
    // Every device's user settings written to the current hive, or read again: the AND of the
    // devices' results (true for no device).
    bool SaveSettings();
    bool ReloadSettings(bool withUserLevel);
    // A device the driver keeps disabled until the session ends is not disabled by its setting.
    void SyncButtonActionItems();
    // Tells the driver on every device that the daemon has taken over (item 0x100037F = 1).
    void SetReadyItem() { SetPropertyOnAll(kReadyItem, 1); }
    // The first touchpad (type 2), or stick (type 5, else type 4), whose connection kind is 3
    // (usbConnection 1) or is not (0); none when there is no such device.
    CManagedPointingDevice* FindTouchPad(int usbConnection);
    CManagedPointingDevice* FindStick(int usbConnection);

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
};
