// Turns the internal pointing devices off while an external plug-and-play one is present, by the
// bits of "DisableIntPDFeature". Here is the setting with its load and save; the switching of the
// devices comes with the device enumeration.
#pragma once

#include <cstdint>

class CMultiLevelRegistryKey;

class CDisableIntPDIfExtPnpPDPresent
{
public:
    // "DisableIntPDFeature" when none is stored.
    static constexpr uint32_t kDefaultFeature = 17;

    CDisableIntPDIfExtPnpPDPresent() : m_ulFeature(kDefaultFeature) {}

    // Enables or disables the internal devices by the feature bits and the devices present.
    void Apply() {}
    // Reads the setting (17 when none is stored) and applies it; 1 once it is read.
    int LoadSettings(CMultiLevelRegistryKey& key);
    // Writes the setting to the key's front level; the write's result.
    int SaveSettings(CMultiLevelRegistryKey& key);
    uint32_t GetFeature() const { return m_ulFeature; }

private:
    uint32_t m_ulFeature;
};
