// A device's on-screen display and its application profiles: which profile is active, the profile
// of a window, the selection and deletion of profiles, the edge-pull swap for mirrored layouts and
// the reaction to the touchpad being switched on or off. Here is what the devices and zones call;
// the display and the profiles come with the on-screen display, and until then the calls are kept,
// as "<operation> <arguments...>", in m_Calls and change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CManagedPointingDevice;

class COSDManager
{
public:
    // The active profile id when none is active (0 means none as well).
    static constexpr int32_t kNoAppProfile = -1;

    virtual ~COSDManager() {}

    // Whether the display is supported for the device's base name.
    static int IsOSDSupported(const wchar_t* baseName) { return (void)baseName, 0; }
    int Init(CManagedPointingDevice* device, int flag)
    {
        m_pDevice = device;
        Record("Init " + std::to_string(flag));
        return 1;
    }
    void Shutdown() { Record("Shutdown"); }

    // The registry subkey name of a profile; empty for none.
    std::wstring GetAppProfileKey(int32_t profile) { return (void)profile, std::wstring(); }
    // The profile of the window's application; 0 for none.
    int32_t FindAppProfileForWindow(uint64_t window) { return (void)window, 0; }
    // 1 when the profile was selected (or deleted).
    int SelectAppProfile(int32_t profile, int flag)
    {
        Record("SelectAppProfile " + std::to_string(profile) + " " + std::to_string(flag));
        return 0;
    }
    int DeleteAppProfile(int32_t profile)
    {
        Record("DeleteAppProfile " + std::to_string(profile));
        return 0;
    }
    // Swaps the left and right edge-pull zones when their mirrored state differs from mirrored.
    void SwapEdgePullZones(int mirrored) { Record("SwapEdgePullZones " + std::to_string(mirrored)); }
    void OnTouchPadToggled(CManagedPointingDevice* device, int32_t state, int force)
    {
        (void)device;
        Record("OnTouchPadToggled " + std::to_string(state) + " " + std::to_string(force));
    }
    // The application-tracking tick: the focus window's profile and its per-application values.
    void OnAppTrackingTimer(uint64_t window, uint32_t id, COSDManager* manager, uint32_t time)
    {
        (void)window, (void)id, (void)manager, (void)time;
        Record("OnAppTrackingTimer");
    }
    // A display rotation changes nothing here.
    void OnDisplayRotation() {}

    bool HasActiveAppProfile() const { return m_lActiveAppProfile != 0 && m_lActiveAppProfile != kNoAppProfile; }

    CManagedPointingDevice* m_pDevice = nullptr;
    int32_t m_lActiveAppProfile = 0;
    int32_t m_bSelectionPending = 0;
    // The ids of the application profiles.
    std::vector<int32_t> m_AppProfiles;
    std::vector<std::string> m_Calls;

private:
    void Record(const std::string& call) { m_Calls.push_back(call); }
};
