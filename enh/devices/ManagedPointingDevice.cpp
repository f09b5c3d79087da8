#include "ManagedPointingDevice.h"

#include "QelDevice.h"

CManagedPointingDevice::CManagedPointingDevice(IQelDevice* device) : m_pDevice(device) {}

CManagedPointingDevice::~CManagedPointingDevice()
{
    if (m_pDevice)
        m_pDevice->Release();
}
