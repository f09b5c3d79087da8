// A device's on-screen-display settings: what the machine's OSD key of the device's family says
// (support, the touchpad on/off and mode-switch notifications, the window values), the key stroke
// sent when the touchpad is switched on or off, the application-tracking timer of pads whose LEDs
// the firmware drives, the mirrored state of the two edge-pull zones for right-to-left languages,
// and the device's application profiles. The manager shows no window; the window values, the
// intervals, the audio flag and the sounds are kept for the profiles and the panel and change no
// behaviour here. No lock of its own: its callers hold the GUI thread or the GUI lock.
//
// The profile operations (which profile a window has, selecting, deleting) keep their callers
// working: until the profiles are read they change nothing and are kept, as "<operation>
// <arguments...>", in m_Calls.
#pragma once

#include "WinMsg.h"

#include <cstdint>
#include <string>
#include <vector>

class CManagedPointingDevice;

// One application profile of a device: its id (the order it was loaded in) and the text of its
// key from "LINUXAPPPROFILES" on.
class CQelOSDApp
{
public:
    CQelOSDApp(int32_t id = 0, const std::wstring& keyText = std::wstring()) : m_lId(id), m_KeyText(keyText) {}
    virtual ~CQelOSDApp() {}

    int32_t m_lId;
    std::wstring m_KeyText;
};

class COSDManager
{
public:
    // The applied or reported profile when none is (0, the default profile, counts as none too).
    static constexpr int32_t kNoAppProfile = -1;
    // What an interval stored as 0 (or missing) becomes.
    static constexpr uint32_t kDefaultIntervalMs = 4000;
    static constexpr uint32_t kTrackingPeriodMs = 1000;
    // UserZoneFlags bit of an edge-pull zone that has taken its partner's side.
    static constexpr uint32_t kEdgePullMirrored = 0x4000;
    // The touchpad-on kind of OnTouchPadToggled, the only one that sends the key stroke.
    static constexpr int32_t kTouchPadOnOffKind = 1;

    // "Software\Qelvaro\RavlinEnh\OSD", below which each device family has its own key, with its
    // "Window" subkey.
    static const wchar_t kOSDKey[];
    static const wchar_t kWindowSubkey[];
    // The zone names of the edge-pull pair.
    static const wchar_t kLeftEdgePull[];
    static const wchar_t kRightEdgePull[];

    COSDManager() { Reset(); }
    ~COSDManager() { FreeProfiles(); }
    COSDManager(const COSDManager&) = delete;
    COSDManager& operator=(const COSDManager&) = delete;

    // 1 when the machine's OSD key of the family (the base key for an empty or absent family)
    // holds a non-zero "OSDSupported".
    static int IsOSDSupported(const wchar_t* familyKey);
    // Every field back to its starting value (the profile count is left alone).
    void Reset();
    // The device, the notification fields reset, the OSD values of the device's family, the
    // settings (window values when readWindow is set), and the tracking timer of a pad whose LEDs
    // the firmware drives. 1.
    int Init(CManagedPointingDevice* device, int readWindow);
    // The profiles dropped, the window values, the profiles loaded again (only when the family's
    // OSD key exists) and the toggle key code. 1.
    int LoadSettings(int readWindow);
    // Stops the tracking timer and frees the profiles.
    void Shutdown();
    // The touchpad switched on or off: for kind 1 with the notification enabled, the toggle key
    // code pressed and released through the driver. force changes nothing.
    void OnTouchPadToggled(CManagedPointingDevice* device, int32_t kind, int force);
    // Puts the left and right edge-pull zones on each other's side (mirrored 1) or back (0) and
    // saves them in the user's zone configuration; 1 when they were swapped and saved.
    int SwapEdgePullZones(int mirrored);
    // Display hooks: the manager shows nothing, so there is nothing to move.
    void OnDisplayChange() {}
    void OnDisplayRotate() {}

    // The tracking timer's procedure: the timer id is the manager.
    static void TrackingTimerProc(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    // The timer's window and id.
    static HWND TrackingWindow();
    uint64_t TrackingTimerId() const { return reinterpret_cast<uint64_t>(this); }

    // ---- Application profiles ----

    // The key text of the first profile with the id; empty for none.
    std::wstring GetAppProfileKey(int32_t profile) const
    {
        for (const CQelOSDApp* entry : m_AppProfiles)
            if (entry->m_lId == profile)
                return entry->m_KeyText;
        return std::wstring();
    }
    // The profile whose levels the zone configuration reads.
    int32_t GetAppliedAppProfile() const { return m_lAppliedProfile; }
    // The profile last selected outside the hold.
    int32_t GetActiveAppProfile() const { return m_lReportedProfile; }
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
    // The application-tracking tick: the focus window's profile and its per-application values.
    void OnAppTrackingTimer(uint64_t window, uint32_t id, COSDManager* manager, uint32_t time)
    {
        (void)window, (void)id, (void)manager, (void)time;
        Record("OnAppTrackingTimer");
    }
    // Appends a profile the manager owns from now on, with the next id.
    CQelOSDApp* AddAppProfile(const std::wstring& keyText);
    void FreeProfiles();

    // ---- Fields ----

    CManagedPointingDevice* m_pDevice;
    uint32_t m_ulOSDSupported;
    uint32_t m_ulTestWndFlags;
    int32_t m_lAppliedProfile;
    int32_t m_lReportedProfile;
    std::wstring m_ReportedClass;
    int32_t m_bResolvePending;
    // Left, top, right, bottom.
    int32_t m_WindowRect[4];
    std::vector<CQelOSDApp*> m_AppProfiles;
    uint32_t m_ulWidth;
    uint32_t m_ulHeight;
    uint32_t m_ulBackgroundColor;
    // The number of profiles loaded so far, the next profile's id.
    uint32_t m_ulProfileCount = 0;
    float m_fXPositionRatio;
    float m_fYPositionRatio;
    uint32_t m_ulFontHeightRatio;
    uint8_t m_bTransparency;
    uint32_t m_ulImageId;
    std::wstring m_ImageResource;
    int32_t m_lGestureActionProfile;
    uint32_t m_bTPOnOffSupported;
    uint32_t m_bTPOnOffEnabled;
    uint32_t m_bTPOnOffAudioEnabled;
    uint32_t m_ulTPOnOffIntervalMs;
    int32_t m_lTPOnProfile;
    int32_t m_lTPOffProfile;
    uint32_t m_bModeSwitchSupported;
    uint32_t m_bModeSwitchEnabled;
    uint32_t m_ulModeSwitchIntervalMs;
    int32_t m_lMode1Profile;
    int32_t m_lMode2Profile;
    uint32_t m_ulToggleKeyCode;
    std::wstring m_TPOnSound;
    std::wstring m_TPOffSound;
    uint32_t m_bDisableTouchInjectionForDesktop;
    int32_t m_bEdgePullMirrored;

    std::vector<std::string> m_Calls;

private:
    void Record(const std::string& call) { m_Calls.push_back(call); }
    // The notification fields as every Init starts them.
    void ResetNotifications();
    void ReadOSDValues(const wchar_t* path);
    void ReadWindowValues(const wchar_t* path);
};
