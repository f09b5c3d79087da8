#include "SlideAction.h"

#include "RegistryKey.h"

int CSlideAction::SetConfig(uint32_t config)
{
    if (config & ~kConfigBits)
        return 0;
    m_ulFlags = config;
    return 1;
}

uint32_t CSlideAction::QueryConfig(CMultiLevelRegistryKey& key)
{
    uint32_t value = m_Names.defaultConfig;
    key.GetDWORD(m_Names.config, &value, &m_Names.defaultConfig);
    return value;
}

int CSlideAction::LoadSettings(CMultiLevelRegistryKey& key)
{
    if (!key.IsValid())
        return 0;
    const uint32_t defaultThreshold = static_cast<uint32_t>(m_Names.defaultThreshold);
    uint32_t threshold = defaultThreshold;
    key.GetDWORD(m_Names.threshold, &threshold, &defaultThreshold);
    m_lThreshold = static_cast<int32_t>(threshold);
    if (SetConfig(QueryConfig(key)))
        return 1;
    m_ulFlags = m_Names.defaultConfig;
    return 0;
}

int CSlideAction::SaveSettings(CMultiLevelRegistryKey& key)
{
    if ((m_ulFlags & ~kConfigBits) || !key.IsValid())
        return 0;
    return key.SetDWORD(m_Names.config, m_ulFlags) ? 1 : 0;
}
