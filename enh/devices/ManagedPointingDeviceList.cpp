#include "ManagedPointingDeviceList.h"

#include "QelDevice.h"
#include "RegistryKey.h"
#include "StringUtil.h"

namespace
{
constexpr int32_t kTouchPadType = 2;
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
