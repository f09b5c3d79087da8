// The engine's list of managed devices; it owns them and guards them with its recursive lock.
// Enumeration, refresh and the other per-device operations come with the managed-device layer.
#pragma once

#include "ManagedPointingDevice.h"

#include <cstdint>

class CManagedPointingDeviceList : public CQelList<CManagedPointingDevice>
{
public:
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
