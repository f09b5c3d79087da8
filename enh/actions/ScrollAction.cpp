#include "ScrollAction.h"

#include "RegistryKey.h"

namespace
{
const wchar_t kGlobalScrollingConfig[] = L"GlobalScrollingConfig";
}

int CScrollAction::SetGlobalScrollingConfig(uint32_t value)
{
    if (value & ~kGlobalScrollingConfigBits)
        return 0;
    m_ulGlobalScrollingConfig = value;
    return 1;
}

uint32_t CScrollAction::QueryGlobalScrollingConfig(CMultiLevelRegistryKey& key)
{
    uint32_t value = kDefaultGlobalScrollingConfig;
    key.GetDWORD(kGlobalScrollingConfig, &value, &kDefaultGlobalScrollingConfig);
    return value;
}

int CScrollAction::SaveGlobalScrollingConfig(CMultiLevelRegistryKey& key)
{
    return key.SetDWORD(kGlobalScrollingConfig, m_ulGlobalScrollingConfig) ? 1 : 0;
}

int CScrollAction::LoadSettings(CMultiLevelRegistryKey& key)
{
    uint32_t value = m_ulGlobalScrollingConfig;
    if (!key.GetDWORD(kGlobalScrollingConfig, &value, &kDefaultGlobalScrollingConfig))
        return 0;
    // A stored value with foreign bits keeps the configuration as it was.
    SetGlobalScrollingConfig(value);
    return 1;
}
