// The scroll action (action type 3): scrolling of the zones. Here is what the engine keeps of it:
// the global scrolling configuration with its load and save; the scrolling itself comes with the
// actions layer.
#pragma once

#include "Action.h"

class CMultiLevelRegistryKey;

class CScrollAction : public CAction
{
public:
    static constexpr uint32_t kType = 3;
    // "GlobalScrollingConfig" when none is stored, and the bits a configuration may hold.
    static constexpr uint32_t kDefaultGlobalScrollingConfig = 9;
    static constexpr uint32_t kGlobalScrollingConfigBits = 0xB09;

    CScrollAction() : CAction(kType), m_ulGlobalScrollingConfig(kDefaultGlobalScrollingConfig) {}

    uint32_t GetGlobalScrollingConfig() const { return m_ulGlobalScrollingConfig; }
    // 1, or 0 for a value with bits outside 0xB09 (nothing changes then).
    int SetGlobalScrollingConfig(uint32_t value);
    // The stored "GlobalScrollingConfig", 9 when none is.
    uint32_t QueryGlobalScrollingConfig(CMultiLevelRegistryKey& key);
    // Writes "GlobalScrollingConfig" to the key's front level; the write's result.
    int SaveGlobalScrollingConfig(CMultiLevelRegistryKey& key);
    // Takes the stored configuration; 1 once it is read.
    int LoadSettings(CMultiLevelRegistryKey& key);

private:
    uint32_t m_ulGlobalScrollingConfig;
};
