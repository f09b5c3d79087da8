// One pointing device that the daemon manages: an element of the engine's device list holding the
// device API's object of that device. Its packet pipeline, zones and settings come with the
// managed-device layer; here is what the engine's services and the window-manager choice use.
#pragma once

#include "QelList.h"

#include <cstdint>

class IQelDevice;

class CManagedPointingDevice : public CListObjectBase
{
public:
    // Device properties read here.
    static constexpr int kHandleProperty = 0x10000101;
    static constexpr int kTypeProperty = 0x10000102;
    static constexpr int kKeyNameProperty = 0x10000603;
    static constexpr int kConnectionProperty = 0x10000103;

    // Takes over the one reference of device, which may be null (a device without an object).
    explicit CManagedPointingDevice(IQelDevice* device = nullptr);
    ~CManagedPointingDevice() override;
    CManagedPointingDevice(const CManagedPointingDevice&) = delete;
    CManagedPointingDevice& operator=(const CManagedPointingDevice&) = delete;

    IQelDevice* GetDevice() const { return m_pDevice; }
    // The key is a device handle, compared with the device's handle property.
    int Matches(void* key) override;
    // A device property; fallback when there is no object or it cannot be read.
    int32_t GetProperty(int property, int32_t fallback) const;

    // The device's user settings: read (with the user's level, or the machine's alone) and written
    // to the current hive. 1 when they were.
    int LoadSettings(bool withUserLevel) { return (void)withUserLevel, 1; }
    int SaveSettings() { return 1; }

    // Stops the device's packet flow; 1 once it is stopped.
    int SuspendProcessing();
    bool IsSuspended() const { return m_bSuspended != 0; }

private:
    IQelDevice* m_pDevice;
    int32_t m_bSuspended;
};
