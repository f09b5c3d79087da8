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
