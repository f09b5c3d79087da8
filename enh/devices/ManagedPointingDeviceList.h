// The engine's list of managed devices; it owns them and guards them with its recursive lock.
// Here are the enumeration that fills it and follows the driver's device changes, the settings of
// all devices and the one-time copy of an internal device's settings to an external Navella device
// (ManagedPointingDeviceList.cpp); the lookups, the requests forwarded by device handle and those
// the engine makes of every device (DeviceListOps.cpp).
#pragma once

#include "ManagedPointingDevice.h"
#include "WindowManager.h"

#include <cstdint>
#include <string>
#include <vector>

class IQelAPI;

// It gives the window-manager adapter's choice its double-click time as the X layer's device view.
class CManagedPointingDeviceList : public CQelList<CManagedPointingDevice>,
                                   public CDevicePropertySink,
                                   public CDeviceLookup
{
public:
    // Driver items and device types the list reads and sets.
    static constexpr int32_t kReadyItem = 0x100037F;
    static constexpr int32_t kDisabledUntilSessionEndItem = 0x1000334;
    static constexpr int32_t kDisableBySettingItem = 0x3000133;
    static constexpr int32_t kDeviceCountProperty = 0x10000002;
    static constexpr int32_t kTouchPadType = 2;
    static constexpr int32_t kStickType = 5;
    static constexpr int32_t kOtherStickType = 4;
    static constexpr int32_t kUsbConnection = 3;
    static constexpr int32_t kControlBarType = 8;
    static constexpr int32_t kOtherControlBarType = 9;
    // Driver items the daemon sets on every device: cleared at a device-thread event, set by the
    // engine, and the button actions' switch.
    static constexpr int32_t kItem32D = 0x100032D;
    static constexpr int32_t kItem31C = 0x100031C;
    static constexpr int32_t kButtonActionsItem = 0x10000ED;
    static constexpr int32_t kButtonActionsActiveItem = 0x100037A;

    // API properties read by the enumeration, and the device type that asks for a notification.
    static constexpr int32_t kIllegalDeviceType = 10;
    static constexpr uint32_t kArrivalReason = 4;
    static constexpr uint32_t kParametersReason = 1;
    static constexpr uint32_t kDetectionReason = 2;
    static constexpr uint32_t kOtherMiceReason = 0x100;

    CManagedPointingDeviceList() = default;
    // Every zone's activity ends before the devices go.
    ~CManagedPointingDeviceList() override;

    // The list's recursive lock, with the depth each thread holds it at, so that a feed thread's
    // join can give it up.
    void Lock();
    void Unlock();
    // The join hook of the devices' feeds. Feed threads take the GUI lock and then this lock, so
    // while the device API joins a feed thread both are given up by the joining thread (this one
    // at whatever depth it holds it), and taken back after in the feed threads' order.
    static void FeedJoinHook(int phase, int* cookie);

    // A new device at the head of the list over a device object of the API (the engine's when none
    // is given), and its node when asked.
    CManagedPointingDevice* AddNew(Node** node = nullptr, IQelAPI* api = nullptr);
    // The first enumeration of the API's devices (the engine's, when none is given): one managed
    // device per device the API confirms, each with its settings loaded. False when the devices
    // cannot be counted or a new device's settings did not load (that device is dropped and the
    // enumeration ends there).
    bool Create(IQelAPI* api = nullptr);
    // Follows a driver notification of the reason (1, 2, 4 or 256): devices that are gone leave the
    // list; with reason 4 new and changed devices are built, with the others only the present
    // ones are checked again. False as Create.
    bool Refresh(uint32_t reason, IQelAPI* api = nullptr);
    // Every device's user settings written to the current hive, or read again: the AND of the
    // devices' results (true for no device).
    bool SaveSettings();
    bool ReloadSettings(bool withUserLevel);
    // Whether the listed device is still the one the API has at index: type, sub-kind and version
    // are those of a device object selected there.
    int IsSameDevice(CManagedPointingDevice* listed, int index, IQelAPI* api = nullptr);
    // Prepares an external Navella device's keys from the internal device's, once: the external
    // device is marked, gets the internal one's configuration keys where it has them, the driver
    // restores its state and the external device reloads its settings.
    virtual void CopyInternalSettings(CManagedPointingDevice* internal, CManagedPointingDevice* external,
                                      IQelAPI* api = nullptr);
    // "NavellaCopyInternalSettings" of the machine, as the last Create read it.
    int32_t GetCopyInternalSettings() const { return m_bCopyInternalSettings; }

    // ---- Lookups (DeviceListOps.cpp) ----

    // The first device whose type (property 0x10000102) is type and whose connection (property
    // 0x10000103) equals connection (equal non-zero) or differs from it (equal 0); type 0 or
    // connection 0 skip that test. A device without its device object never passes a type test and
    // its connection reads as 0. None when no device matches.
    CManagedPointingDevice* FindDevice(int32_t type, int32_t connection, int equal);
    // A touchpad (type 2); a stick: type 5 anywhere before type 4; a control bar: type 8 before 9.
    CManagedPointingDevice* FindTouchPad(int32_t connection, int equal) { return FindDevice(kTouchPadType, connection, equal); }
    CManagedPointingDevice* FindStick(int32_t connection, int equal);
    CManagedPointingDevice* FindControlBar(int32_t connection, int equal);
    // The same on connection 3: on it (usbConnection 1) or not (0).
    CManagedPointingDevice* FindTouchPad(int usbConnection) { return FindTouchPad(kUsbConnection, usbConnection); }
    CManagedPointingDevice* FindStick(int usbConnection) { return FindStick(kUsbConnection, usbConnection); }
    CManagedPointingDevice* FindControlBar(int usbConnection) { return FindControlBar(kUsbConnection, usbConnection); }
    // The device whose handle property is handle; none when no device has it.
    CManagedPointingDevice* FindByHandle(int32_t handle);
    // The zones' and actions' lookups.
    CManagedPointingDevice* DeviceByHandle(int32_t handle) override { return FindByHandle(handle); }
    CManagedPointingDevice* DeviceByKey(void* key) override { return Find(key); }
    CManagedPointingDevice* FirstListedDevice() override { return GetFirst(); }
    CManagedPointingDevice* TouchPadOn(int32_t connection, int equal) override
    {
        return FindTouchPad(connection, equal);
    }
    CManagedPointingDevice* StickOn(int32_t connection, int equal) override { return FindStick(connection, equal); }
    CManagedPointingDevice* ControlBarOn(int32_t connection, int equal) override
    {
        return FindControlBar(connection, equal);
    }
    // The first touchpad with the Vistrel bit (bit 0 of property 0x1000016F); the walk ends with
    // none at the first entry without its device object.
    CManagedPointingDevice* FindVistrelTouchPad();

    // ---- Forwarding by handle ----

    // -1: every device's packets flow again, 1; otherwise that device's, 1, or 0 when no device has
    // the handle. A resumed device registers its packet sink again.
    int ResumeDevices(int32_t handle);
    // -1: every device in list order until one fails, 1 when none failed (also for no device);
    // otherwise the result of the device with that handle, 0 when there is none.
    int SuspendDevices(int32_t handle);
    // A binary zone item of the device with the handle (its current or default values); -1 when no
    // device has the handle.
    int64_t GetZoneBinaryProperty(int32_t handle, int64_t itemWord, uint64_t buffer);
    int64_t GetZoneBinaryPropertyDefault(int32_t handle, int64_t itemWord, uint64_t buffer);
    // A zone-held item of the device with the handle: -1 to a read and 0 to a set when no device
    // has it. The zone-held items come with their own layer; until then a device answers 0.
    int32_t GetZoneProperty(int32_t handle, int64_t itemWord);
    int32_t GetZonePropertyDefault(int32_t handle, int64_t itemWord);
    int SetZoneProperty(int32_t handle, int64_t itemWord, int32_t value);

    // ---- Broadcasts, every device in list order ----

    // Each device's plug-in zone bindings read again; when they changed the daemon registers its
    // plug-in "Ravlin" with the engine window again.
    void ReInitZones();
    // The same for a display rotation to angle, only when "AutoRotationFlag" has bit 0x100.
    void ReInitZonesAtDisplayChange(int32_t angle);
    // Each device follows the display's rotation to angle, telling its on-screen display and
    // re-assigning its buttons or plug-in zones.
    void OnDisplayChange(int32_t angle);
    // A pointing stick's speed step (item 0x1000384) for the display's width.
    void UpdateStickSpeedForDisplay();
    // Touchpads with an on-screen display mirror their left and right edge-pull zones when the
    // language is written right to left and "SwapLeftRightEdgePullZoneIfLanguageIsRTL" is set.
    void SwapEdgePullZonesForRTL();
    // The driver's button-action items after a session change; 0 when a device's item 0x1000334
    // could not be read (the other devices are still processed), else 1.
    int SyncButtonActionItems();
    // Tells the driver on every device that the daemon has taken over (item 0x100037F = 1); 1.
    int SetReadyItem() { return SetPropertyOnAll(kReadyItem, 1), 1; }
    void SetItem31C(int32_t value) { SetPropertyOnAll(kItem31C, value); }
    void ClearItem32D() { SetPropertyOnAll(kItem32D, 0); }
    // Tapping on every touchpad on or off, persisted. Switching it off is refused with a warning,
    // changing nothing, while a touchpad would be left without a left click (button actions off,
    // or no button carrying the left-click action).
    void SetTapToClick(int on);
    // 1 when a touchpad's base name has a non-zero value under the subkey "Gamepad" of HKLM
    // "Software\Qelvaro\RavlinEnh".
    int IsGamepadDevice();
    // Each device's zones get the message; devices with an on-screen display select the profile
    // (only the device of handle sender - 1 when sender is not 0).
    void BroadcastZoneMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    void SelectAppProfile(int64_t profile, uint64_t sender = 0);
    // Ends every zone's activity on every device.
    void DeactivateAllZones();

    // What the engine asked of the whole list (the refreshes, the broadcasts and the zone items),
    // as "<operation> <arguments...>": the latest kRequestLogLength of them, so that a daemon that
    // runs for months keeps no more than that.
    static constexpr size_t kRequestLogLength = 1024;
    const std::vector<std::string>& Requests() const { return m_Requests; }
    void ClearRequests() { m_Requests.clear(); }

    // Sets a property on the device object of every device that has one.
    void SetPropertyOnAll(int32_t property, int32_t value) override;

protected:
    // Holds the list's lock for a scope.
    class CScopedLock
    {
    public:
        explicit CScopedLock(CManagedPointingDeviceList& list) : m_List(list) { m_List.Lock(); }
        ~CScopedLock() { m_List.Unlock(); }
        CScopedLock(const CScopedLock&) = delete;
        CScopedLock& operator=(const CScopedLock&) = delete;

    private:
        CManagedPointingDeviceList& m_List;
    };

    // The first device, in list order under the list's lock, for which test answers true; none
    // when none does. The walk ends at the first node without a device.
    template <class Test>
    CManagedPointingDevice* FirstDevice(Test test)
    {
        CScopedLock lock(*this);
        for (Node* node = GetHeadNode(); node && node->m_pElement; node = node->m_pNext)
            if (test(node->m_pElement))
                return node->m_pElement;
        return nullptr;
    }
    // Visits every device in list order under the list's lock.
    template <class Visit>
    void ForEachDevice(Visit visit)
    {
        FirstDevice([&visit](CManagedPointingDevice* device) { return visit(device), false; });
    }

private:
    // Roles of the devices found by one enumeration for the internal-settings copy.
    struct SCopyRoles
    {
        CManagedPointingDevice* internalTouchPad = nullptr;
        CManagedPointingDevice* externalTouchPad = nullptr;
        CManagedPointingDevice* internalStick = nullptr;
        CManagedPointingDevice* externalStick = nullptr;
    };
    // One pass over the API's handles; rebuild: new and changed devices are built (Create and
    // reason 4).
    bool Enumerate(IQelAPI* api, uint32_t reason, bool rebuild);
    void AssignCopyRole(CManagedPointingDevice* device, SCopyRoles& roles);
    void CopyByRoles(const SCopyRoles& roles, IQelAPI* api);
    // The node of the device whose handle is handle; none when no device has it.
    Node* FindNode(int32_t handle) const;
    // The device user key is missing or has no "NavellaCopyInternalSettings".
    static bool IsUncopied(CManagedPointingDevice* device);

    int32_t m_bCopyInternalSettings = 0;

    void Record(const std::string& request)
    {
        if (m_Requests.size() >= kRequestLogLength)
            m_Requests.erase(m_Requests.begin());
        m_Requests.push_back(request);
    }

    std::vector<std::string> m_Requests;
};
