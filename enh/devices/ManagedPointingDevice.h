// One pointing device that the daemon manages: an element of the engine's device list holding the
// device API's object of that device. Its packet pipeline, zones and settings come with the
// managed-device layer; here it is what the engine's services and the window-manager choice use.
#pragma once

#include "QelList.h"

class IQelDevice;

class CManagedPointingDevice : public CListObjectBase
{
public:
    // Takes over the one reference of device, which may be null (a device without an object).
    explicit CManagedPointingDevice(IQelDevice* device = nullptr);
    ~CManagedPointingDevice() override;
    CManagedPointingDevice(const CManagedPointingDevice&) = delete;
    CManagedPointingDevice& operator=(const CManagedPointingDevice&) = delete;

    IQelDevice* GetDevice() const { return m_pDevice; }

private:
    IQelDevice* m_pDevice;
};
