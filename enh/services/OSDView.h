// A device's on-screen-display manager as the devices and the actions see it: made and dropped
// with its device, told of the device's toggles and its display, asked for the device's
// application profiles. The manager (osd/) implements it; nothing below it reaches more of it.
#pragma once

#include <cstdint>
#include <string>

class CManagedPointingDevice;

class COSDView
{
public:
    // The applied or reported profile when none is (0, the default profile, counts as none too).
    static constexpr int32_t kNoAppProfile = -1;

    virtual ~COSDView() {}

    // A new manager of its own, with every field at its starting value.
    static COSDView* New();
    // 1 when the machine's OSD key of the family (the base key for an empty or absent family)
    // holds a non-zero "OSDSupported".
    static int IsOSDSupported(const wchar_t* familyKey);

    // Every field back to its starting value (the profile count is left alone).
    virtual void Reset() = 0;
    // The device, its family's OSD values and settings (window values when readWindow is set) and
    // the tracking timer of a pad whose LEDs the firmware drives. 1.
    virtual int Init(CManagedPointingDevice* device, int readWindow) = 0;
    // Stops the tracking timer and frees the profiles.
    virtual void Shutdown() = 0;
    // The touchpad switched on or off (kind 1 may send the toggle key stroke).
    virtual void OnTouchPadToggled(CManagedPointingDevice* device, int32_t kind, int force) = 0;
    // Puts the edge-pull zones on each other's side (mirrored 1) or back (0); 1 when swapped and
    // saved.
    virtual int SwapEdgePullZones(int mirrored) = 0;
    virtual void OnDisplayRotate() = 0;
    // The tracking run for the window: posts the profile of a newly focused application.
    virtual void TrackApplication(uint64_t window) = 0;
    // No profile applied and no window tracked.
    virtual void ForgetTrackedApplication() = 0;

    // ---- Application profiles ----

    // The profile of the window's application: 0 for none, -1 for the daemon's own overlays.
    virtual int32_t FindAppProfileForWindow(uint64_t window) = 0;
    virtual void SelectAppProfile(int32_t id, int force) = 0;
    // Removes a user profile; 0 for the default profile, a machine profile or an unknown id.
    virtual int DeleteAppProfile(int32_t id) = 0;
    // The key text of the first profile with the id; empty for none.
    virtual std::wstring GetAppProfileKey(int32_t id) const = 0;
    // The profile whose levels the zone configuration reads.
    virtual int32_t GetAppliedAppProfile() const = 0;
    // The last profile selected outside the hold, once its application still has a window; -1
    // for none.
    virtual int32_t GetActiveAppProfile() = 0;
    // The hold of the device's profile; 1 when taken.
    virtual int SetAppProfileHold(int32_t hold) = 0;

    // The device the manager serves.
    CManagedPointingDevice* m_pDevice = nullptr;
};
