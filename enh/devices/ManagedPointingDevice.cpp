#include "ManagedPointingDevice.h"

#include "QelDevice.h"
#include "RegistryKey.h"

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

bool CManagedPointingDevice::IsDeviceDisabled() const
{
    for (int item : {0x10000171, 0x3000138, 0x1000139})
        if (GetProperty(item, 0) != 0)
            return true;
    return false;
}

int32_t GetIlluminationPowerState(CManagedPointingDevice*, bool defaultsOnly)
{
    constexpr uint32_t kNone = 66;
    uint32_t value = kNone;
    CRegistryKey defaults(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Ravlin\\Defaults", 0);
    defaults.GetDWORD(L"IlluminationPowerState", &value, &kNone);
    if (!defaultsOnly)
    {
        const uint32_t machine = value;
        CRegistryKey user(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh", 0);
        user.GetDWORD(L"IlluminationPowerState", &value, &machine);
    }
    return static_cast<int32_t>(value);
}
