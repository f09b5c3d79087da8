#include "DisableIntPDIfExtPnpPDPresent.h"

#include "RegistryKey.h"

namespace
{
const wchar_t kFeatureValue[] = L"DisableIntPDFeature";
}

int CDisableIntPDIfExtPnpPDPresent::LoadSettings(CMultiLevelRegistryKey& key)
{
    if (!key.GetDWORD(kFeatureValue, &m_ulFeature, &kDefaultFeature))
        return 0;
    Apply();
    return 1;
}

int CDisableIntPDIfExtPnpPDPresent::SaveSettings(CMultiLevelRegistryKey& key)
{
    return key.SetDWORD(kFeatureValue, m_ulFeature) ? 1 : 0;
}

void CDisableIntPDIfExtPnpPDPresent::SetEnabled(bool on)
{
    for (uint32_t pair : {0x1u, 0x10u})
    {
        if (!(m_ulFeature & (pair << 1)))
            continue;
        if (on)
            m_ulFeature |= pair;
        else
            m_ulFeature &= ~pair;
    }
    Apply();
}

int32_t CDisableIntPDIfExtPnpPDPresent::QueryFeature(int64_t itemWord)
{
    uint32_t stored = kDefaultFeature;
    CRegistryKey machine(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh", 0);
    machine.GetDWORD(kFeatureValue, &stored, &kDefaultFeature);
    if (itemWord == 0xF0000)
        return static_cast<int32_t>(stored & 1);
    if (itemWord == 0x100000)
        return static_cast<int32_t>((stored >> 1) & 1);
    return -1;
}
