// A device's on-screen-display settings: what the machine's OSD key of the device's family says
// (support, the touchpad on/off and mode-switch notifications, the window values), the key stroke
// sent when the touchpad is switched on or off, the application-tracking timer of pads whose LEDs
// the firmware drives, the mirrored state of the two edge-pull zones for right-to-left languages,
// and the device's application profiles. The manager shows no window; the window values, the
// intervals, the audio flag and the sounds are kept for the profiles and the panel and change no
// behaviour here. No lock of its own: its callers hold the GUI thread or the GUI lock.
#pragma once

#include "OSDView.h"
#include "WinMsg.h"

#ifndef QEL_HKEY_DEFINED
#define QEL_HKEY_DEFINED
typedef struct HKEY__* HKEY;
#endif

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CManagedPointingDevice;

class CAction;

// One item of an application profile: a button, a slider or an LED of the pad's overlay, with the
// pictures, texts and sound the profile gives it. Only the slider names are read back (to bind the
// slider actions); the other values are kept for the panel.
struct SOSDAppItem
{
    static constexpr int kButton = 1;
    static constexpr int kSlider = 2;
    static constexpr int kLED = 3;
    static constexpr size_t kMaxNameChars = 50;
    static constexpr int kMaxValues = 16;

    uint32_t m_ulIndex = 0;
    // "Slider0" or "Slider1" for sliders, empty otherwise.
    std::wstring m_Name;
    int32_t m_lKind = 0;
    // Left, top, left + width, top + height.
    int32_t m_Rect[4] = {};
    int32_t m_lTextId = 0;
    int32_t m_lImageId = 0;
    int32_t m_lActiveImageId = 0;
    std::wstring m_ImageResource;
    std::wstring m_Sound;
    // A slider's path: up to 16 numbers.
    int32_t m_Values[kMaxValues] = {};
    // The number of values minus 1; 0 when there are none.
    int32_t m_lLastValueIndex = 0;
    // The engine's action bound to a slider when the profile is applied; not owned.
    CAction* m_pAction = nullptr;
};

// One application profile of a device: the window classes and program names it stands for, and
// the text of its key from "LINUXAPPPROFILES" on, which the zone and plug-in configuration chains
// take as a level of their own.
class CQelOSDApp
{
public:
    CQelOSDApp(int32_t id = 0, const std::wstring& keyText = std::wstring()) : m_lId(id), m_KeyText(keyText) {}
    virtual ~CQelOSDApp() {}
    CQelOSDApp(const CQelOSDApp&) = delete;
    CQelOSDApp& operator=(const CQelOSDApp&) = delete;

    int32_t m_lId;
    std::vector<std::wstring> m_ClassNames;
    std::wstring m_MatchedClass;
    std::wstring m_FriendlyName;
    std::wstring m_Path;
    std::vector<std::wstring> m_ExeNames;
    std::wstring m_MatchedExe;
    std::wstring m_KeyText;
    uint32_t m_bUserProfile = 0;
    uint32_t m_ulMatchType = 0;
    std::vector<std::unique_ptr<SOSDAppItem>> m_Items;
    // The key the profile was read from (upper case), which a delete removes.
    std::wstring m_LoadPath;
};

// What SaveAppProfile writes: a user profile under its friendly name.
struct SOSDAppRecord
{
    std::vector<std::wstring> classNames;
    std::wstring friendlyName;
    std::wstring path;
    std::vector<std::wstring> exeNames;
};

// Splits text at any of the separators with the toolkit's tokenizer in its default mode (runs of
// whitespace separators merge, other separators give empty pieces) and stores the pieces up to the
// first empty one or until maximum are stored; how many were stored.
size_t SplitToArray(const std::wstring& text, const wchar_t* separators, std::vector<std::wstring>& pieces,
                    size_t maximum);
// A child of the root whose class and title are the given ones (an empty or null text is not
// compared); each is cut to 1023 characters. 0 when there is none.
uint64_t FindWindowByClass(const wchar_t* className, const wchar_t* title);

class COSDManager : public COSDView
{
public:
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
    ~COSDManager() override { FreeProfiles(); }
    COSDManager(const COSDManager&) = delete;
    COSDManager& operator=(const COSDManager&) = delete;

    // Every field back to its starting value (the profile count is left alone).
    void Reset() override;
    // The device, the notification fields reset, the OSD values of the device's family, the
    // settings (window values when readWindow is set), and the tracking timer of a pad whose LEDs
    // the firmware drives. 1.
    int Init(CManagedPointingDevice* device, int readWindow) override;
    // The profiles dropped, the window values, the profiles loaded again (only when the family's
    // OSD key exists) and the toggle key code. 1.
    int LoadSettings(int readWindow);
    // Stops the tracking timer and frees the profiles.
    void Shutdown() override;
    // The touchpad switched on or off: for kind 1 with the notification enabled, the toggle key
    // code pressed and released through the driver. force changes nothing.
    void OnTouchPadToggled(CManagedPointingDevice* device, int32_t kind, int force) override;
    // Puts the left and right edge-pull zones on each other's side (mirrored 1) or back (0) and
    // saves them in the user's zone configuration; 1 when they were swapped and saved.
    int SwapEdgePullZones(int mirrored) override;
    // Display hooks: the manager shows nothing, so there is nothing to move.
    void OnDisplayChange() {}
    void OnDisplayRotate() override {}

    // The tracking timer's procedure: the timer id is the manager.
    static void TrackingTimerProc(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    // The timer's window and id.
    static HWND TrackingWindow();
    uint64_t TrackingTimerId() const { return reinterpret_cast<uint64_t>(this); }

    // ---- Application profiles (AppProfiles.cpp) ----

    // "LinuxAppProfiles", the key of the profiles below a device's OSD key.
    static const wchar_t kAppProfilesKey[];
    // The daemon's own overlay windows, which never select a profile.
    static const wchar_t kOwnOverlayClass[];
    // The daemon message that carries a tracked profile: wParam the tracking device's handle + 1
    // (0 from other senders: every device), lParam the profile id.
    static constexpr uint32_t kSelectAppProfileMessage = 0x800E;
    // SystemZoneFlags bit of a zone that follows the application profile; the LED zones' action.
    static constexpr uint32_t kAppDependentZone = 0x20000000;
    static constexpr uint32_t kLEDActionType = 9;
    // Limits of the stored texts.
    static constexpr size_t kMaxListPieces = 512;
    static constexpr size_t kMaxKeyTextChars = 2048;

    // Reads the profile at root\keyPath and appends it with the next id; a key that does not open
    // still gives a profile, one that never matches.
    CQelOSDApp* LoadAppProfile(HKEY root, const std::wstring& keyPath);
    // Writes a user profile under its friendly name and loads it; 0 without a friendly name.
    int SaveAppProfile(const SOSDAppRecord* record);
    // Removes a user profile, its key and its levels of the zone and plug-in configuration; 0 for
    // the default profile, a machine profile or an unknown id.
    int DeleteAppProfile(int32_t id) override;
    // The key text of the first profile with the id; empty for none.
    std::wstring GetAppProfileKey(int32_t id) const override
    {
        const CQelOSDApp* profile = FindProfile(id);
        return profile ? profile->m_KeyText : std::wstring();
    }
    CQelOSDApp* FindProfile(int32_t id) const;
    // The profile of the window's application: 0 for none, -1 for the daemon's own overlays.
    int32_t FindAppProfileForWindow(uint64_t window) override;
    // The tracking run, on the timer or per packet: posts the profile of a newly focused window.
    static void OnAppTrackingTimer(uint64_t window, uint32_t message, COSDManager* manager, uint32_t time);
    void TrackApplication(uint64_t window) override { OnAppTrackingTimer(window, 0, this, 0); }
    void SelectAppProfile(int32_t id, int force) override;
    void ApplyAppProfile();
    // The action type the applied profile's level gives the zone (with its AppZoneFlags); -1 when
    // the zone does not follow profiles or its chain cannot be built.
    int32_t GetAppZoneConfig(CManagedPointingDevice* device, const wchar_t* zoneName, uint32_t zoneType,
                             uint32_t* appZoneFlags);
    // The profile whose levels the zone configuration reads.
    int32_t GetAppliedAppProfile() const override { return m_lAppliedProfile; }
    // The last profile selected outside the hold, once its application still has a window; -1
    // for none.
    int32_t GetActiveAppProfile() override;
    int ResolveReportedAppProfile();
    // The hold of the device's profile (device property 0x290000): stored on the device while the
    // OSD supports it; releasing it forgets the applied profile and the tracked window, so the next
    // tracking run applies the focused application's profile again. 1 when taken.
    int SetAppProfileHold(int32_t hold) override;
    // Appends a profile the manager owns from now on, with the next id.
    CQelOSDApp* AddAppProfile(const std::wstring& keyText);
    void FreeProfiles();

    // ---- Fields ----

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
    // The top-level window this device's tracking last looked at: each device tracks a focus
    // change on its own.
    uint64_t m_ullLastTrackedWindow;

    // No profile applied and no window tracked: the next tracking run applies the focused
    // application's profile again, even though the focus did not move.
    void ForgetTrackedApplication() override
    {
        m_lAppliedProfile = kNoAppProfile;
        m_ullLastTrackedWindow = 0;
    }

private:
    void LoadAppProfiles(const std::wstring& familyKey, const std::wstring& keyName);
    // The notification fields as every Init starts them.
    void ResetNotifications();
    void ReadOSDValues(const wchar_t* path);
    void ReadWindowValues(const wchar_t* path);
};
