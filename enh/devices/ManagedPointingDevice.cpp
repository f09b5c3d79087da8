#include "ManagedPointingDevice.h"

#include "QelDevice.h"

CManagedPointingDevice::CManagedPointingDevice(IQelDevice* device) : m_pDevice(device), m_bSuspended(0) {}

CManagedPointingDevice::~CManagedPointingDevice()
{
    if (m_pDevice)
        m_pDevice->Release();
}

int CManagedPointingDevice::Matches(void* key)
{
    const int32_t handle = static_cast<int32_t>(reinterpret_cast<intptr_t>(key));
    return m_pDevice && GetProperty(kHandleProperty, -1) == handle ? 1 : 0;
}

int32_t CManagedPointingDevice::GetProperty(int property, int32_t fallback) const
{
    int value = fallback;
    if (!m_pDevice || m_pDevice->GetProperty(property, &value) != 0)
        return fallback;
    return value;
}

int CManagedPointingDevice::SuspendProcessing()
{
    m_bSuspended = 1;
    return 1;
}
