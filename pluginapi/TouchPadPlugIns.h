// One device's table of plug-in bindings: filled from the registry's zone values at the device's
// configuration levels, written back to the user's device key, and looked up by zone.
#pragma once

#include "DeviceKeyNames.h"
#include "SharedBlock.h"

class CMultiLevelRegistryKey;

#include <initializer_list>
#include <string>

// The registry keys the configuration levels are built from.
extern const wchar_t kRavlinDefaultsKey[];
extern const wchar_t kRavlinProductKey[];


// The registry value names of a zone map's binding; false for a zone that is none of the 27 bits.
bool GetZoneValueNames(uint32_t zone, std::wstring& plugInId, std::wstring& actionId);

// Reads a binding's plug-in name (at most 63 characters) and action id from the levels; false
// unless both are there and the name is not empty.
bool ReadZoneBinding(CMultiLevelRegistryKey& key, const std::wstring& idName, const std::wstring& actionName,
                     wchar_t (&name)[CActivePlugIn::kNameLength], uint32_t& actionId);

// Hands an active binding of the named plug-in (any case) the callback and, with the start flag,
// starts it; 0 when the callback was refused, 1 otherwise (also for a binding of another plug-in).
int RegisterBinding(CActivePlugIn& binding, const char* name, void* callback, int start);

// A value name of a gesture or custom zone: the stem and the number in decimal ("PlugInID3").
std::wstring NumberedValueName(const wchar_t* stem, unsigned number);
