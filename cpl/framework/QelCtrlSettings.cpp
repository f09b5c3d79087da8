#include "QelCtrlSettings.h"

namespace QelCtrlSettings
{
int GetValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return settings ? settings->GetValue(id, record, context) : 0;
}

int GetDefaultValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return settings ? settings->GetDefaultValue(id, record, context) : 0;
}

int SetValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context)
{
    return settings ? settings->SetValue(id, record, context) : 0;
}

bool IsSupported(CSettingsProps* settings, uint32_t id)
{
    return settings && settings->IsSupported(id);
}

int32_t DeviceHandleFor(CSettingsProps* settings, uint32_t id)
{
    if (!settings)
        return -1;
    if (settings->IsSecondaryDeviceSetting(id) && settings->UseSecondaryDevice(id))
        return settings->Secondary().m_lHandle;
    return settings->Primary().m_lHandle;
}
}  // namespace QelCtrlSettings
