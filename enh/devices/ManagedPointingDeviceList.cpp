#include "ManagedPointingDeviceList.h"

#include "QelAPI.h"
#include "QelDevice.h"
#include "RavlinEnh.h"
#include "RegistryKey.h"
#include "StringUtil.h"

namespace
{
constexpr int kKeyNameBytes = 256;

// Holds the list's lock for a scope.
class CListLock
{
public:
    explicit CListLock(CManagedPointingDeviceList& list) : m_List(list) { m_List.Lock(); }
    ~CListLock() { m_List.Unlock(); }
    CListLock(const CListLock&) = delete;
    CListLock& operator=(const CListLock&) = delete;

private:
    CManagedPointingDeviceList& m_List;
};
}  // namespace

bool CManagedPointingDeviceList::Create(IQelAPI* api)
{
    if (!api && CRavlinEnh::s_pInstance)
        api = CRavlinEnh::s_pInstance->GetQelAPI();
    int count = 0;
    if (!api || api->GetProperty(kDeviceCountProperty, &count) != 0 || count < 0)
        return false;
    CListLock lock(*this);
    Clear();
    bool loaded = true;
    for (int index = 0; index < count; ++index)
    {
        IQelDevice* device = nullptr;
        if (api->CreateDevice(0, &device) != 0 || !device)
            return false;
        // Slots the driver keeps free hold no device.
        if (device->Select(index) != 0)
        {
            device->Release();
            continue;
        }
        CManagedPointingDevice* managed = new CManagedPointingDevice(device);
        Add(managed);
        if (!managed->LoadSettings(-1))
            loaded = false;
    }
    return loaded;
}

bool CManagedPointingDeviceList::SaveSettings()
{
    CListLock lock(*this);
    bool saved = true;
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (!device->SaveSettings())
            saved = false;
    return saved;
}

bool CManagedPointingDeviceList::ReloadSettings(bool withUserLevel)
{
    CListLock lock(*this);
    bool loaded = true;
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (!device->ReloadSettings(withUserLevel))
            loaded = false;
    return loaded;
}

void CManagedPointingDeviceList::SyncButtonActionItems()
{
    CListLock lock(*this);
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (device->GetDevice() && device->GetProperty(kDisabledUntilSessionEndItem, 0) != 0)
            device->GetDevice()->SetProperty(kDisableBySettingItem, 0);
}

CManagedPointingDevice* CManagedPointingDeviceList::FindTouchPad(int usbConnection)
{
    CListLock lock(*this);
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (device->GetProperty(CManagedPointingDevice::kTypeProperty, 0) == kTouchPadType &&
            (device->GetProperty(CManagedPointingDevice::kConnectionProperty, 0) == kUsbConnection) == (usbConnection != 0))
            return device;
    return nullptr;
}

CManagedPointingDevice* CManagedPointingDeviceList::FindFirstOfTypes(int32_t type, int32_t otherType, int usbConnection)
{
    CListLock lock(*this);
    for (int32_t wanted : {type, otherType})
    {
        Node* position = nullptr;
        for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
            if (device->GetProperty(CManagedPointingDevice::kTypeProperty, 0) == wanted &&
                (device->GetProperty(CManagedPointingDevice::kConnectionProperty, 0) == kUsbConnection) ==
                    (usbConnection != 0))
                return device;
    }
    return nullptr;
}

CManagedPointingDevice* CManagedPointingDeviceList::FindStick(int usbConnection)
{
    return FindFirstOfTypes(kStickType, kOtherStickType, usbConnection);
}

void CManagedPointingDeviceList::SetPropertyOnAll(int32_t property, int32_t value)
{
    CListLock lock(*this);
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (device->GetDevice())
            device->GetDevice()->SetProperty(property, value);
}

CManagedPointingDevice* CManagedPointingDeviceList::FindByHandle(int32_t handle)
{
    CListLock lock(*this);
    return Find(reinterpret_cast<void*>(static_cast<intptr_t>(handle)));
}

int CManagedPointingDeviceList::SuspendDevices(int32_t handle)
{
    CListLock lock(*this);
    if (handle != -1)
    {
        CManagedPointingDevice* device = FindByHandle(handle);
        return device ? device->SuspendProcessing() : 0;
    }
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (!device->SuspendProcessing())
            return 0;
    return 1;
}

CManagedPointingDevice* CManagedPointingDeviceList::FindControlBar(int usbConnection)
{
    return FindFirstOfTypes(kControlBarType, kOtherControlBarType, usbConnection);
}

int CManagedPointingDeviceList::ResumeDevices(int32_t handle)
{
    CListLock lock(*this);
    if (handle != -1)
    {
        CManagedPointingDevice* device = FindByHandle(handle);
        if (!device)
            return 0;
        device->ResumeProcessing();
        return 1;
    }
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        device->ResumeProcessing();
    return 1;
}

bool CManagedPointingDeviceList::Refresh(uint32_t reason)
{
    Record("Refresh " + std::to_string(reason));
    return true;
}

void CManagedPointingDeviceList::ReInitZones() { Record("ReInitZones"); }

void CManagedPointingDeviceList::ReInitZonesAtDisplayChange(int32_t angle)
{
    Record("ReInitZonesAtDisplayChange " + std::to_string(angle));
}

void CManagedPointingDeviceList::BroadcastZoneMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    Record("BroadcastZoneMessage " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
}

void CManagedPointingDeviceList::SelectAppProfile(int64_t profile) { Record("SelectAppProfile " + std::to_string(profile)); }

int32_t CManagedPointingDeviceList::GetZoneProperty(int32_t handle, int64_t itemWord)
{
    Record("GetZoneProperty " + std::to_string(handle) + " " + std::to_string(itemWord));
    return FindByHandle(handle) ? 0 : -1;
}

int32_t CManagedPointingDeviceList::GetZonePropertyDefault(int32_t handle, int64_t itemWord)
{
    Record("GetZonePropertyDefault " + std::to_string(handle) + " " + std::to_string(itemWord));
    return FindByHandle(handle) ? 0 : -1;
}

int CManagedPointingDeviceList::SetZoneProperty(int32_t handle, int64_t itemWord, int32_t value)
{
    Record("SetZoneProperty " + std::to_string(handle) + " " + std::to_string(itemWord) + " " + std::to_string(value));
    return FindByHandle(handle) ? 1 : 0;
}

int64_t CManagedPointingDeviceList::GetZoneBinaryProperty(int32_t handle, int64_t itemWord, uint64_t extra)
{
    Record("GetZoneBinaryProperty " + std::to_string(handle) + " " + std::to_string(itemWord) + " " + std::to_string(extra));
    return -1;
}

int64_t CManagedPointingDeviceList::GetZoneBinaryPropertyDefault(int32_t handle, int64_t itemWord, uint64_t extra)
{
    Record("GetZoneBinaryPropertyDefault " + std::to_string(handle) + " " + std::to_string(itemWord) + " " +
           std::to_string(extra));
    return -1;
}

int CManagedPointingDeviceList::IsGamepadDevice()
{
    CListLock lock(*this);
    CRegistryKey key(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh", 0);
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
    {
        if (!device->GetDevice() || device->GetProperty(CManagedPointingDevice::kTypeProperty, 0) != kTouchPadType)
            continue;
        char name[kKeyNameBytes] = {};
        int size = kKeyNameBytes;
        if (device->GetDevice()->GetStringProperty(CManagedPointingDevice::kKeyNameProperty, name, &size) != 0)
            continue;
        name[kKeyNameBytes - 1] = '\0';
        uint32_t gamepad = 0;
        const uint32_t none = 0;
        if (key.GetDWORD(WidenUnsigned(name).c_str(), &gamepad, &none, L"Gamepad") && gamepad != 0)
            return 1;
    }
    return 0;
}
