#include "ManagedPointingDeviceList.h"

#include "DeviceKeyNames.h"
#include "EngineServices.h"
#include "Localizer.h"
#include "OSDView.h"
#include "QelAPI.h"
#include "QelDevice.h"
#include "RegistryKey.h"
#include "StringUtil.h"

namespace
{
// The plug-in the daemon registers as, and the zone flags of a full reload of a device's bindings.
const wchar_t kPlugInName[] = L"Ravlin";
constexpr uint32_t kAllPlugInZones = 31;
// "AutoRotationFlag": the plug-in zones are read again at a display change.
constexpr uint32_t kReInitPlugInsAtRotation = 0x100;

// The key name property holds at most this many characters.
constexpr int kKeyNameBytes = 256;
const wchar_t kGamepadSubkey[] = L"Gamepad";

// Items of the tap-to-click switch and its check: the configuration bit of tapping, and the
// buttons whose action word may carry the left click (bit 0), then the extended buttons.
constexpr int kTapConfigItem = 0x1000010E;
constexpr uint32_t kTapBit = 0x1;
constexpr int kButtonActionItems[] = {0x10000135, 0x10000136, 0x10000138, 0x10000139,
                                      0x1000013A, 0x1000015B, 0x1000015C};
constexpr int kFirstExtendedButtonItem = 0x1000013B;
constexpr int kExtendedButtonCountItem = 0x10000143;
constexpr uint32_t kLeftClickAction = 0x1;
// The box that refuses to switch tapping off: its text and caption, an OK button and an error icon.
constexpr int32_t kTapWarningText = 185;
constexpr uint32_t kTapWarningCaption = 186;
constexpr long kTapWarningStyle = 0x0004 | 0x0200;

// Items the session sync reads.
constexpr int kDisabledUntilSessionEndItem = CManagedPointingDeviceList::kDisabledUntilSessionEndItem;
constexpr int kDisableBySettingItem = CManagedPointingDeviceList::kDisableBySettingItem;

CEngineServices* Engine() { return CEngineServices::Current(); }

// A driver item of the device object; false when there is none or the read failed.
bool ReadItem(CManagedPointingDevice* device, int item, int32_t* value)
{
    IQelDevice* object = device ? device->GetDevice() : nullptr;
    int read = 0;
    if (!object || object->GetProperty(item, &read) != 0)
        return false;
    *value = read;
    return true;
}

int32_t ItemOrZero(CManagedPointingDevice* device, int item)
{
    int32_t value = 0;
    return ReadItem(device, item, &value) ? value : 0;
}

bool IsType(CManagedPointingDevice* device, int32_t type)
{
    return device->GetDevice() && device->GetDeviceType() == type;
}

void PersistDeviceState()
{
    if (CEngineServices* engine = Engine())
        if (IQelAPI* api = engine->GetQelAPI())
            api->PersistState(0);
}

// Button actions on and at least one button, the extended ones too, carrying the left click.
bool KeepsLeftClick(CManagedPointingDevice* touchPad)
{
    int32_t actions = 0;
    if (!ReadItem(touchPad, CManagedPointingDeviceList::kButtonActionsItem, &actions) || actions == 0)
        return false;
    for (int item : kButtonActionItems)
        if (static_cast<uint32_t>(ItemOrZero(touchPad, item)) & kLeftClickAction)
            return true;
    const int32_t extended = ItemOrZero(touchPad, kExtendedButtonCountItem);
    for (int32_t i = 0; i < extended; ++i)
        if (static_cast<uint32_t>(ItemOrZero(touchPad, kFirstExtendedButtonItem + i)) & kLeftClickAction)
            return true;
    return false;
}
}  // namespace

// ---- Lookups ----

CManagedPointingDevice* CManagedPointingDeviceList::FindDevice(int32_t type, int32_t connection, int equal)
{
    return FirstDevice([type, connection, equal](CManagedPointingDevice* device) {
        if (type != 0 && !IsType(device, type))
            return false;
        if (connection == 0)
            return true;
        const bool same = device->GetProperty(CManagedPointingDevice::kConnectionProperty, 0) == connection;
        return same == (equal != 0);
    });
}

CManagedPointingDevice* CManagedPointingDeviceList::FindStick(int32_t connection, int equal)
{
    CManagedPointingDevice* nublet = FindDevice(kStickType, connection, equal);
    return nublet ? nublet : FindDevice(kOtherStickType, connection, equal);
}

CManagedPointingDevice* CManagedPointingDeviceList::FindControlBar(int32_t connection, int equal)
{
    CManagedPointingDevice* bar = FindDevice(kControlBarType, connection, equal);
    return bar ? bar : FindDevice(kOtherControlBarType, connection, equal);
}

CManagedPointingDevice* CManagedPointingDeviceList::FindByHandle(int32_t handle)
{
    return FirstDevice([handle](CManagedPointingDevice* device) { return device->IsHandle(handle) != 0; });
}

CManagedPointingDevice* CManagedPointingDeviceList::FindVistrelTouchPad()
{
    CScopedLock lock(*this);
    for (Node* node = GetHeadNode(); node && node->m_pElement && node->m_pElement->GetDevice(); node = node->m_pNext)
    {
        CManagedPointingDevice* device = node->m_pElement;
        if (device->GetDeviceType() == kTouchPadType &&
            (device->GetProperty(CManagedPointingDevice::kVistrelProperty, 0) & 0x1))
            return device;
    }
    return nullptr;
}

// ---- Forwarding by handle ----

int CManagedPointingDeviceList::ResumeDevices(int32_t handle)
{
    const auto resume = [](CManagedPointingDevice* device) {
        device->ResumeProcessing();
        device->StartNotifications();
    };
    if (handle == -1)
    {
        ForEachDevice(resume);
        return 1;
    }
    CManagedPointingDevice* device = FindByHandle(handle);
    if (!device)
        return 0;
    resume(device);
    return 1;
}

int CManagedPointingDeviceList::SuspendDevices(int32_t handle)
{
    if (handle != -1)
    {
        CManagedPointingDevice* device = FindByHandle(handle);
        return device ? device->SuspendProcessing() : 0;
    }
    return FirstDevice([](CManagedPointingDevice* device) { return !device->SuspendProcessing(); }) ? 0 : 1;
}

int64_t CManagedPointingDeviceList::GetZoneBinaryProperty(int32_t handle, int64_t itemWord, uint64_t buffer)
{
    Record("GetZoneBinaryProperty " + std::to_string(handle) + " " + std::to_string(itemWord) + " " + std::to_string(buffer));
    CManagedPointingDevice* device = FindByHandle(handle);
    return device ? device->GetZoneBinaryProperty(itemWord, buffer, 0) : -1;
}

int64_t CManagedPointingDeviceList::GetZoneBinaryPropertyDefault(int32_t handle, int64_t itemWord, uint64_t buffer)
{
    Record("GetZoneBinaryPropertyDefault " + std::to_string(handle) + " " + std::to_string(itemWord) + " " +
           std::to_string(buffer));
    CManagedPointingDevice* device = FindByHandle(handle);
    return device ? device->GetZoneBinaryProperty(itemWord, buffer, 1) : -1;
}

// ---- Broadcasts ----

void CManagedPointingDeviceList::ReInitZones()
{
    Record("ReInitZones");
    ForEachDevice([](CManagedPointingDevice* device) { device->ReInitZones(CManagedPointingDevice::kAllPlugInZones); });
}

void CManagedPointingDeviceList::ReInitZonesAtDisplayChange(int32_t angle)
{
    Record("ReInitZonesAtDisplayChange " + std::to_string(angle));
    CEngineServices* engine = Engine();
    if (!engine || !(engine->m_ulAutoRotation & kReInitPlugInsAtRotation))
        return;
    CRavlinAPI& plugIns = engine->GetRavlinAPI();
    ForEachDevice([engine, &plugIns, angle](CManagedPointingDevice* device) {
        if (plugIns.ReInitZonesAtDisplayChange(device->GetHandle(), kAllPlugInZones, nullptr, angle) != 0)
            plugIns.RegisterPlugInT(kPlugInName, engine->GetEngineWindow(), 1);
    });
}

void CManagedPointingDeviceList::OnDisplayChange(int32_t angle)
{
    ForEachDevice([angle](CManagedPointingDevice* device) { device->OnDisplayRotation(angle, true, true); });
}

void CManagedPointingDeviceList::UpdateStickSpeedForDisplay()
{
    int (*width)() = CManagedPointingDevice::s_pfnDisplayWidth;
    const int32_t speed = CManagedPointingDevice::StickSpeedForDisplayWidth(width ? width() : 0);
    ForEachDevice([speed](CManagedPointingDevice* device) {
        if (IsType(device, kStickType) || IsType(device, kOtherStickType))
            device->GetDevice()->SetProperty(CManagedPointingDevice::kStickSpeedItem, speed);
    });
}

void CManagedPointingDeviceList::SwapEdgePullZonesForRTL()
{
    CEngineServices* engine = Engine();
    const int mirrored = engine && engine->m_ulSwapEdgePullsForRTL && CLocalizer::IsRTLLanguage() ? 1 : 0;
    ForEachDevice([mirrored](CManagedPointingDevice* device) {
        if (IsType(device, kTouchPadType) && device->m_pOSDManager)
            device->m_pOSDManager->SwapEdgePullZones(mirrored);
    });
}

int CManagedPointingDeviceList::SyncButtonActionItems()
{
    int result = 1;
    ForEachDevice([&result](CManagedPointingDevice* device) {
        int32_t disabledUntilSessionEnd = 0;
        if (!ReadItem(device, kDisabledUntilSessionEndItem, &disabledUntilSessionEnd))
        {
            result = 0;
            return;
        }
        if (disabledUntilSessionEnd == 0)
            return;
        IQelDevice* object = device->GetDevice();
        // A device the driver keeps disabled until the session ends is not disabled by its setting.
        const bool cleared = ItemOrZero(device, kDisableBySettingItem) != 0;
        if (cleared)
            object->SetProperty(kDisableBySettingItem, 0);
        if (ItemOrZero(device, kButtonActionsActiveItem) != 0)
        {
            object->SetProperty(kButtonActionsItem, 1);
            object->SetProperty(kItem32D, 0);
        }
        else if (cleared)
            object->SetProperty(kItem32D, 0);
    });
    return result;
}

void CManagedPointingDeviceList::SetPropertyOnAll(int32_t property, int32_t value)
{
    ForEachDevice([property, value](CManagedPointingDevice* device) {
        if (device->GetDevice())
            device->GetDevice()->SetProperty(property, value);
    });
}

void CManagedPointingDeviceList::SetTapToClick(int on)
{
    CScopedLock lock(*this);
    // Taps may be the only left click a touchpad has: switching them off is checked on every
    // touchpad before any changes.
    if (!on && FirstDevice([](CManagedPointingDevice* device) {
            return IsType(device, kTouchPadType) && !KeepsLeftClick(device);
        }))
    {
        ResourceMessageBox(kTapWarningText, LoadResourceString(kTapWarningCaption).wc_str(), kTapWarningStyle);
        return;
    }
    ForEachDevice([on](CManagedPointingDevice* device) {
        int32_t config = 0;
        // A configuration that cannot be read is not written over.
        if (!IsType(device, kTouchPadType) || !ReadItem(device, kTapConfigItem, &config))
            return;
        const uint32_t bits = on ? (static_cast<uint32_t>(config) | kTapBit) : (static_cast<uint32_t>(config) & ~kTapBit);
        device->GetDevice()->SetProperty(kTapConfigItem, static_cast<int32_t>(bits));
        PersistDeviceState();
    });
}

int CManagedPointingDeviceList::IsGamepadDevice()
{
    CRegistryKey key(HKEY_LOCAL_MACHINE, CEngineServices::kEnhKey, 0);
    return FirstDevice([&key](CManagedPointingDevice* device) {
               if (!IsType(device, kTouchPadType))
                   return false;
               char name[kKeyNameBytes] = {};
               int size = kKeyNameBytes;
               if (device->GetDevice()->GetStringProperty(CManagedPointingDevice::kKeyNameProperty, name, &size) != 0)
                   return false;
               name[kKeyNameBytes - 1] = '\0';
               const std::wstring baseName = GetDeviceKeyNames(WidenUnsigned(name).c_str()).shortName;
               uint32_t gamepad = 0;
               const uint32_t none = 0;
               return !baseName.empty() && key.GetDWORD(baseName.c_str(), &gamepad, &none, kGamepadSubkey) &&
                      gamepad != 0;
           })
               ? 1
               : 0;
}

void CManagedPointingDeviceList::BroadcastZoneMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    Record("BroadcastZoneMessage " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    ForEachDevice([message, wParam, lParam](CManagedPointingDevice* device) {
        device->SendZoneMessage(message, static_cast<int64_t>(wParam), lParam);
    });
}

void CManagedPointingDeviceList::SelectAppProfile(int64_t profile, uint64_t sender)
{
    Record("SelectAppProfile " + std::to_string(profile) + (sender ? " for " + std::to_string(sender - 1) : ""));
    // Profile ids are given out per device: a tracked id means something only to its own device.
    ForEachDevice([profile, sender](CManagedPointingDevice* device) {
        if (device->m_pOSDManager && (sender == 0 || static_cast<uint64_t>(device->GetHandle()) + 1 == sender))
            device->SelectAppProfile(profile);
    });
}

void CManagedPointingDeviceList::DeactivateAllZones()
{
    ForEachDevice([](CManagedPointingDevice* device) {
        CQelList<CZone>::Node* position = nullptr;
        for (CZone* zone = device->GetFirst(&position); zone; zone = device->GetNext(&position))
            zone->Deactivate();
    });
}

// ---- The companion touchpad ----

CManagedPointingDevice* CManagedPointingDevice::FindCompanionTouchPad()
{
    CEngineServices* engine = Engine();
    if (!engine)
        return nullptr;
    const int usb = GetProperty(kConnectionProperty, 0) == kUsbConnection ? 1 : 0;
    return engine->GetDeviceList().FindTouchPad(kUsbConnection, usb);
}

void CManagedPointingDevice::SetTouchPadSlowMotionKey(int on)
{
    CManagedPointingDevice* touchPad = FindCompanionTouchPad();
    int32_t value = 0;
    if (!ReadItem(touchPad, kSlowMotionKeyItem, &value))
        return;
    const bool set = (static_cast<uint32_t>(value) & kSlowMotionKeyValue) == kSlowMotionKeyValue;
    if (set == (on != 0))
        return;
    if (touchPad->GetDevice()->SetProperty(kSlowMotionKeyItem, on ? kSlowMotionKeyValue : 0) == 0)
        PersistDeviceState();
}

void CManagedPointingDevice::ClearTouchPadConfigBit0()
{
    CManagedPointingDevice* touchPad = FindCompanionTouchPad();
    int32_t value = 0;
    if (!ReadItem(touchPad, kTouchPadConfigItem, &value) || !(value & 1))
        return;
    if (touchPad->GetDevice()->SetProperty(kTouchPadConfigItem, value & ~1) == 0)
        PersistDeviceState();
}
