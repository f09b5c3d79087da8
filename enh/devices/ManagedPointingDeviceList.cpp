#include "ManagedPointingDeviceList.h"

#include "OSDManager.h"
#include "QelAPI.h"
#include "QelDevice.h"
#include "RavlinEnh.h"
#include "RegistryKey.h"
#include "StringUtil.h"
#include "TrayAction.h"

#include <set>

namespace
{
constexpr int kKeyNameBytes = 256;
const wchar_t kCopyValue[] = L"NavellaCopyInternalSettings";
const wchar_t kNavellaPS2Key[] = L"Software\\Qelvaro\\RavlinEnh\\NavellaPS2";
const wchar_t kNavellaUSBKey[] = L"Software\\Qelvaro\\RavlinEnh\\NavellaUSB";
// The tray's notification for a device of the illegal kind, and its time-out.
constexpr uint32_t kIllegalDeviceNotification = 5;
constexpr uint32_t kNotificationTimeout = 10;
// The user keys OpenDeviceUserKey opens: the device's, its plug-in and its zone configuration.
constexpr int kDeviceKey = 0;
constexpr int kPlugInConfigKey = 1;
constexpr int kZoneConfigKey = 2;

// The store keeps no empty keys: a key is there when it holds a value or a subkey.
bool KeyHolds(CRegistryEx& key)
{
    if (!key.IsOpen() || !key.StartEnumerating())
        return false;
    wchar_t name[kKeyNameBytes] = {};
    uint32_t length = 0;
    uint32_t type = 0;
    uint32_t size = 0;
    if (key.EnumerateNextValue(name, kKeyNameBytes, &length, &type, nullptr, 0, &size))
        return true;
    return key.StartEnumerating() && key.EnumerateNextKey(name, kKeyNameBytes);
}

IQelAPI* EngineApi(IQelAPI* api)
{
    if (api)
        return api;
    return CRavlinEnh::s_pInstance ? CRavlinEnh::s_pInstance->GetQelAPI() : nullptr;
}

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

// ---- Enumeration ----

CManagedPointingDeviceList::~CManagedPointingDeviceList()
{
    DeactivateAllZones();
    Clear();
}

void CManagedPointingDeviceList::DeactivateAllZones()
{
    CListLock lock(*this);
    for (Node* node = GetHeadNode(); node && node->m_pElement; node = node->m_pNext)
    {
        CManagedPointingDevice* device = node->m_pElement;
        CQelList<CZone>::Node* position = nullptr;
        for (CZone* zone = device->GetFirst(&position); zone; zone = device->GetNext(&position))
            zone->Deactivate();
    }
}

CManagedPointingDevice* CManagedPointingDeviceList::AddNew(Node** node, IQelAPI* api)
{
    api = EngineApi(api);
    IQelDevice* object = nullptr;
    if (api && (api->CreateDevice(0, &object) != 0))
        object = nullptr;
    return AddHead(new CManagedPointingDevice(object), node);
}

CManagedPointingDeviceList::Node* CManagedPointingDeviceList::FindNode(int32_t handle) const
{
    for (Node* node = GetHeadNode(); node && node->m_pElement; node = node->m_pNext)
        if (node->m_pElement->IsHandle(handle))
            return node;
    return nullptr;
}

int CManagedPointingDeviceList::IsSameDevice(CManagedPointingDevice* listed, int index, IQelAPI* api)
{
    api = EngineApi(api);
    if (!listed || !api)
        return 0;
    IQelDevice* object = nullptr;
    if (api->CreateDevice(0, &object) != 0 || !object)
        return 0;
    int same = 0;
    if (object->Select(index) == 0)
    {
        same = 1;
        for (int property : {CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kSubKindProperty,
                             CManagedPointingDevice::kVersionProperty})
        {
            int now = 0;
            object->GetProperty(property, &now);
            if (listed->GetProperty(property, 0) != now)
                same = 0;
        }
    }
    object->Release();
    return same;
}

bool CManagedPointingDeviceList::IsUncopied(CManagedPointingDevice* device)
{
    CRegistryEx key;
    if (!device->OpenDeviceUserKey(key, kDeviceKey, 0))
        return true;
    uint32_t value = 0;
    return !key.GetDWORD(kCopyValue, &value);
}

void CManagedPointingDeviceList::AssignCopyRole(CManagedPointingDevice* device, SCopyRoles& roles)
{
    const int32_t type = device->GetProperty(CManagedPointingDevice::kTypeProperty, 0);
    const bool usb = device->GetProperty(CManagedPointingDevice::kConnectionProperty, 0) == kUsbConnection;
    if (type == kTouchPadType)
    {
        if (!usb)
            roles.internalTouchPad = device;
        else if (IsUncopied(device))
            roles.externalTouchPad = device;
    }
    else if (type == kStickType || type == kOtherStickType)
    {
        if (!usb)
            roles.internalStick = device;
        else if (type == kStickType && IsUncopied(device))
            roles.externalStick = device;
    }
}

void CManagedPointingDeviceList::CopyByRoles(const SCopyRoles& roles, IQelAPI* api)
{
    if (roles.internalTouchPad && roles.externalTouchPad)
        CopyInternalSettings(roles.internalTouchPad, roles.externalTouchPad, api);
    if (roles.internalStick && roles.externalStick)
        CopyInternalSettings(roles.internalStick, roles.externalStick, api);
    if (!roles.externalTouchPad && !roles.externalStick)
        return;
    CRegistryKey ps2;
    CRegistryKey usb;
    ps2.Open(HKEY_CURRENT_USER, kNavellaPS2Key, 0);
    usb.Open(HKEY_CURRENT_USER, kNavellaUSBKey, 0);
    if (KeyHolds(ps2) && !KeyHolds(usb))
        usb.Open(HKEY_CURRENT_USER, kNavellaUSBKey, 1);
}

void CManagedPointingDeviceList::CopyInternalSettings(CManagedPointingDevice* internal, CManagedPointingDevice* external,
                                                      IQelAPI* api)
{
    CRegistryEx externalKey;
    if (external->OpenDeviceUserKey(externalKey, kDeviceKey, 1))
        externalKey.SetDWORD(kCopyValue, 1);
    for (int kind : {kPlugInConfigKey, kZoneConfigKey})
    {
        CRegistryEx from;
        CRegistryEx to;
        if (internal->OpenDeviceUserKey(from, kind, 0) && KeyHolds(from))
            external->OpenDeviceUserKey(to, kind, 1);
    }
    if (IQelAPI* restorer = EngineApi(api))
        restorer->RestoreState(0);
    external->ReloadSettings(true);
}

bool CManagedPointingDeviceList::Create(IQelAPI* api)
{
    CRegistryKey machine(HKEY_LOCAL_MACHINE, CRavlinEnh::kEnhKey, 0);
    uint32_t copy = 0;
    const uint32_t none = 0;
    machine.GetDWORD(kCopyValue, &copy, &none);
    m_bCopyInternalSettings = copy != 0 ? 1 : 0;
    return Enumerate(EngineApi(api), 0, true);
}

bool CManagedPointingDeviceList::Refresh(uint32_t reason, IQelAPI* api)
{
    Record("Refresh " + std::to_string(reason));
    return Enumerate(EngineApi(api), reason, reason == kArrivalReason);
}

bool CManagedPointingDeviceList::Enumerate(IQelAPI* api, uint32_t reason, bool rebuild)
{
    int count = 0;
    // A count that cannot be read confirms nothing: the list stays as it is.
    if (!api || api->GetProperty(kDeviceCountProperty, &count) != 0 || count < 0)
        return false;
    CListLock lock(*this);
    CRavlinEnh* engine = CRavlinEnh::s_pInstance;
    SCopyRoles roles;
    std::set<CManagedPointingDevice*> confirmed;
    for (int index = 0; index < count; ++index)
    {
        Node* node = FindNode(index);
        int position = index - 1;
        const bool present = api->FindDevice(0, 0, &position) == 0 && position == index;
        if (!present)
        {
            if (node)
                DeleteListNode(&node);
            continue;
        }
        CManagedPointingDevice* device = node ? node->m_pElement : nullptr;
        if (rebuild)
        {
            if (!device || !IsSameDevice(device, index, api))
            {
                if (node)
                    DeleteListNode(&node);
                Node* added = nullptr;
                device = AddNew(&added, api);
                if (!device->LoadSettings(index))
                {
                    DeleteListNode(&added);
                    return false;
                }
            }
            else
                device->ValidateZones();
            if (device->GetProperty(CManagedPointingDevice::kTypeProperty, 0) == kIllegalDeviceType && engine)
                if (CTrayAction* tray = dynamic_cast<CTrayAction*>(engine->GetAction(CTrayAction::kType)))
                    tray->ShowNotification(kIllegalDeviceNotification, kNotificationTimeout, L"");
            if (m_bCopyInternalSettings)
                AssignCopyRole(device, roles);
        }
        else
        {
            // A device that came since is built by the arrival's refresh.
            if (!device)
                continue;
            if (reason == kParametersReason || reason == kDetectionReason)
                device->ValidateZones();
        }
        confirmed.insert(device);
        if (device->IsDualMode())
        {
            device->SyncButtonMode(1);
            device->SetButtonMode(false);
        }
        if (reason == kOtherMiceReason && device->m_pOSDManager)
            device->m_pOSDManager->m_lActiveAppProfile = COSDManager::kNoAppProfile;
    }
    // Every handle was visited: a listed device none of them confirmed (its handle is at or beyond
    // the count now) is gone as well.
    Node* node = GetHeadNode();
    while (node && node->m_pElement)
    {
        if (confirmed.count(node->m_pElement))
            node = node->m_pNext;
        else
            DeleteListNode(&node);
    }
    if (m_bCopyInternalSettings)
        CopyByRoles(roles, api);
    return true;
}
