// The one place where the controls reach the settings model's mapping of their settings (read,
// default, write, support, and which device serves a setting).
#pragma once

#include "SettingsProps.h"

#include <cstdint>

namespace QelCtrlSettings
{
// Each answers 0 (false) without settings.
int GetValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context);
int GetDefaultValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context);
int SetValue(CSettingsProps* settings, uint32_t id, SCtrlValue* record, uint64_t* context);
bool IsSupported(CSettingsProps* settings, uint32_t id);
// The handle of the device that serves the setting: the secondary device's when the model says so.
int32_t DeviceHandleFor(CSettingsProps* settings, uint32_t id);
}  // namespace QelCtrlSettings
