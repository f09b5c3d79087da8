// A device's on-screen display and its application profiles. Here is what the devices ask of it
// when they load their settings: whether a device family shows the display, the active
// application profile and the key that profile's settings live under; the display itself and the
// profiles' loading and tracking come with the on-screen display layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CManagedPointingDevice;

class COSDManager
{
public:
    // "Software\\Qelvaro\\RavlinEnh\\OSD", below which each device family has its own key.
    static const wchar_t kOSDKey[];

    // 1 when the machine's OSD key of the family (the base key for an empty or absent family)
    // holds a non-zero "OSDSupported".
    static int IsOSDSupported(const wchar_t* familyKey);

    void Reset() { m_lActiveAppProfile = 0; }
    // Binds the manager to its device; 1.
    int Init(CManagedPointingDevice* device, int readWindow)
    {
        (void)readWindow;
        m_pDevice = device;
        return 1;
    }
    void Shutdown() { m_pDevice = nullptr; }

    // 0 or -1 when no application profile is active.
    int32_t GetActiveAppProfile() const { return m_lActiveAppProfile; }
    void SetActiveAppProfile(int32_t id) { m_lActiveAppProfile = id; }
    // The key text of the first profile with the id; empty when there is none.
    std::wstring GetAppProfileKey(int32_t id) const
    {
        for (const SAppProfile& profile : m_AppProfiles)
            if (profile.id == id)
                return profile.key;
        return std::wstring();
    }

    struct SAppProfile
    {
        int32_t id;
        std::wstring key;
    };
    std::vector<SAppProfile> m_AppProfiles;

private:
    CManagedPointingDevice* m_pDevice = nullptr;
    int32_t m_lActiveAppProfile = 0;
};
