// The user's settings profiles: one manager for the process, made on first use. Here is what the
// engine asks of it: whether multiple profiles are on, the modified flag and the reload of the
// list; the profiles themselves come with the profiles layer.
#pragma once

#include <cstdint>

class CProfileManager
{
public:
    static CProfileManager* GetInstance();

    // Reads the profile list again.
    void Reload() { ++m_ulReloads; }
    uint32_t GetReloads() const { return m_ulReloads; }

    // Set when the user's settings were saved since the current profile was applied.
    int32_t m_bModified = 0;
    // "MultipleProfiles": non-zero when the user keeps several profiles.
    uint32_t m_ulMultipleProfiles = 0;

private:
    CProfileManager() = default;

    uint32_t m_ulReloads = 0;
};
