#include "ManagedPointingDeviceList.h"

#include "Action.h"
#include "EngineServices.h"
#include "GuiLocker.h"
#include "OSDView.h"
#include "QelAPI.h"
#include "QelDevice.h"
#include "RegistryKey.h"
#include "StringUtil.h"
#include "TrayView.h"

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
    return CEngineServices::Current() ? CEngineServices::Current()->GetQelAPI() : nullptr;
}

// The device lists this thread holds, each with its depth, and what a join in progress on this
// thread gave up. Plain arrays: the engine's list is locked while static objects go at exit, after
// this thread's objects with destructors are gone.
struct SHeldList
{
    CManagedPointingDeviceList* list;
    int depth;
};
constexpr int kMaxHeldLists = 4;
thread_local SHeldList t_HeldLists[kMaxHeldLists];
thread_local int t_HeldListCount = 0;
thread_local SHeldList t_ReleasedLists[kMaxHeldLists];
thread_local int t_ReleasedListCount = 0;

}  // namespace

// ---- The lock ----

void CManagedPointingDeviceList::Lock()
{
    CQelList<CManagedPointingDevice>::Lock();
    for (int i = 0; i < t_HeldListCount; ++i)
        if (t_HeldLists[i].list == this)
            return static_cast<void>(++t_HeldLists[i].depth);
    // More lists at once than tracked: still locked, only not given up around a join.
    if (t_HeldListCount < kMaxHeldLists)
        t_HeldLists[t_HeldListCount++] = {this, 1};
}

void CManagedPointingDeviceList::Unlock()
{
    for (int i = 0; i < t_HeldListCount; ++i)
        if (t_HeldLists[i].list == this)
        {
            if (--t_HeldLists[i].depth == 0)
                t_HeldLists[i] = t_HeldLists[--t_HeldListCount];
            break;
        }
    CQelList<CManagedPointingDevice>::Unlock();
}

void CManagedPointingDeviceList::FeedJoinHook(int phase, int* cookie)
{
    // A thread waits in one join at a time, so one set of given-up locks is enough.
    if (phase == 0)
    {
        for (int i = 0; i < t_HeldListCount; ++i)
        {
            for (int depth = 0; depth < t_HeldLists[i].depth; ++depth)
                t_HeldLists[i].list->CQelList<CManagedPointingDevice>::Unlock();
            t_ReleasedLists[i] = t_HeldLists[i];
        }
        t_ReleasedListCount = t_HeldListCount;
        t_HeldListCount = 0;
        wxGuiLocker::ThreadSyncHook(phase, cookie);
        return;
    }
    wxGuiLocker::ThreadSyncHook(phase, cookie);
    if (phase != 1)
        return;
    for (int i = 0; i < t_ReleasedListCount; ++i)
    {
        for (int depth = 0; depth < t_ReleasedLists[i].depth; ++depth)
            t_ReleasedLists[i].list->CQelList<CManagedPointingDevice>::Lock();
        t_HeldLists[t_HeldListCount++] = t_ReleasedLists[i];
    }
    t_ReleasedListCount = 0;
}

bool CManagedPointingDeviceList::SaveSettings()
{
    CScopedLock lock(*this);
    bool saved = true;
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (!device->SaveSettings())
            saved = false;
    return saved;
}

bool CManagedPointingDeviceList::ReloadSettings(bool withUserLevel)
{
    CScopedLock lock(*this);
    bool loaded = true;
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (!device->ReloadSettings(withUserLevel))
            loaded = false;
    return loaded;
}

// ---- Enumeration ----

CManagedPointingDeviceList::~CManagedPointingDeviceList()
{
    DeactivateAllZones();
    Clear();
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
    CRegistryKey machine(HKEY_LOCAL_MACHINE, CEngineServices::kEnhKey, 0);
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
    CScopedLock lock(*this);
    CEngineServices* engine = CEngineServices::Current();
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
                if (CTrayView* tray = dynamic_cast<CTrayView*>(engine->GetAction(CTrayView::kType)))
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
            device->m_pOSDManager->ForgetTrackedApplication();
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
