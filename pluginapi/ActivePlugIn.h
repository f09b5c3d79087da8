// The plug-in messages a binding sends its plug-in: wParam is the binding's zone, lParam the device
// in the high half and the action id's low 16 bits in the low half (CActivePlugIn::MessageLParam).
#pragma once

#include "SharedBlock.h"

#include <cstdint>

constexpr uint32_t PLUGIN_MSG_START = 0x9000;
constexpr uint32_t PLUGIN_MSG_STOP = 0x9001;
constexpr uint32_t PLUGIN_MSG_CONFIGURE = 0x9002;
constexpr uint32_t PLUGIN_MSG_EVENT_ON = 0x9003;
constexpr uint32_t PLUGIN_MSG_EXIT = 0x9004;
constexpr uint32_t PLUGIN_MSG_EVENT_OFF = 0x9005;
constexpr uint32_t PLUGIN_MSG_CONFIGURE_DEFAULTS = 0x9007;

// The plug-in registry: one key per plug-in, below it one key per action id.
extern const wchar_t kPlugInRegistryKey[];

// A plug-in's message function as the callback field holds it: a window procedure.
typedef int64_t (*PlugInCallback)(void* window, uint32_t message, uint64_t wParam, int64_t lParam);
