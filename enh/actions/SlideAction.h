// What the flip and volume actions share: a slide accumulated over the steps of a slider zone, the
// threshold of the slide, and a settings word stored under a name of each action's own with the
// same valid bits (0x301), loaded and saved through the daemon's settings keys.
#pragma once

#include "Action.h"

class CMultiLevelRegistryKey;

class CSlideAction : public CAction
{
public:
    // The bits a settings word may hold; 0x1 turns the action on.
    static constexpr uint32_t kConfigBits = 0x301;
    static constexpr uint32_t kEnabled = 0x1;

    // The names and defaults of the action's settings.
    struct SSettingNames
    {
        const wchar_t* threshold;
        int32_t defaultThreshold;
        const wchar_t* config;
        uint32_t defaultConfig;
    };

    // 0 for a word with bits outside 0x301 (nothing changes); else it is the word, 1.
    int SetConfig(uint32_t config);
    uint32_t GetConfig() const { return m_ulFlags; }
    // The stored word, or the default when none is.
    uint32_t QueryConfig(CMultiLevelRegistryKey& key);
    // Reads the threshold, then the word: 1; 0 for a key without levels (nothing read) and for a
    // stored word with bits outside 0x301 (the default takes its place).
    int LoadSettings(CMultiLevelRegistryKey& key);
    // Writes the word: 0 without writing when it has bits outside 0x301 or the key has no level.
    int SaveSettings(CMultiLevelRegistryKey& key);

    int32_t GetAccumulatedSlide() const { return m_lAccumulatedSlide; }
    int32_t GetThreshold() const { return m_lThreshold; }
    void SetThreshold(int32_t threshold) { m_lThreshold = threshold; }

protected:
    CSlideAction(uint32_t type, const SSettingNames& names)
        : CAction(type, names.defaultConfig), m_lAccumulatedSlide(0), m_lThreshold(names.defaultThreshold), m_Names(names)
    {
    }

    int32_t m_lAccumulatedSlide;
    int32_t m_lThreshold;

private:
    const SSettingNames& m_Names;
};
