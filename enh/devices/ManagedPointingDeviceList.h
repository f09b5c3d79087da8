// The engine's list of managed devices; it owns them and guards them with its recursive lock.
// Enumeration, refresh and the per-device operations come with the managed-device layer.
#pragma once

#include "ManagedPointingDevice.h"

#include <cstdint>

class CManagedPointingDeviceList : public CQelList<CManagedPointingDevice>
{
public:
    // Sets a property on the device object of every device that has one, under the list's lock.
    void SetPropertyOnAll(int32_t property, int32_t value);
};
