#include "TouchPadPlugIns.h"
#include "ActivePlugIn.h"
#include "QelWrap.h"
#include "RavlinAPIHelper.h"
#include "RegistryKey.h"

#include <cwchar>

const wchar_t kRavlinDefaultsKey[] = L"SOFTWARE\\Qelvaro\\Ravlin\\Defaults";
const wchar_t kRavlinProductKey[] = L"SOFTWARE\\Qelvaro\\Ravlin";

namespace
{
const SZoneMapEntry* FindZoneEntry(uint32_t zone)
{
    for (const SZoneMapEntry& entry : g_ZoneMapTable)
        if (entry.zone == zone)
            return &entry;
    return nullptr;
}

bool IsCustom(uint32_t zone)
{
    return (zone & CRavlinAPIHelper::kCustomZoneBit) != 0;
}

bool IsGesture(uint32_t zone)
{
    return !IsCustom(zone) && CRavlinAPIHelper::ZoneFingers(zone) >= 2;
}

}  // namespace

bool ReadZoneBinding(CMultiLevelRegistryKey& key, const std::wstring& idName, const std::wstring& actionName,
                     wchar_t (&name)[CActivePlugIn::kNameLength], uint32_t& actionId)
{
    name[0] = L'\0';
    uint32_t size = 256;
    const bool haveName = key.GetString(idName.c_str(), name, &size) != 0;
    const bool haveAction = key.GetDWORD(actionName.c_str(), &actionId) != 0;
    return haveName && haveAction && name[0] != L'\0';
}

int RegisterBinding(CActivePlugIn& binding, const char* name, void* callback, int start)
{
    if (!binding.IsActive() || !binding.Matches(name))
        return 1;
    const int result = binding.SetHwnd(callback);
    if (start)
        binding.Start();
    return result;
}

std::wstring NumberedValueName(const wchar_t* stem, unsigned number)
{
    return stem + std::to_wstring(number);
}

bool GetZoneValueNames(uint32_t zone, std::wstring& plugInId, std::wstring& actionId)
{
    const SZoneMapEntry* entry = FindZoneEntry(zone);
    if (!entry)
        return false;
    plugInId = std::wstring(entry->word) + L"PlugInID";
    actionId = std::wstring(entry->word) + L"PlugInActionID";
    return true;
}

int CTouchPadPlugIns::Init(int device, int deviceType, const wchar_t* deviceName)
{
    m_nDevice = device;
    if (device == -1)
        return 1;
    m_dwDeviceType = static_cast<uint32_t>(deviceType);
    // A longer name is cut to the field, and every key path is built from the cut name.
    wcsncpy(m_szDeviceName, deviceName ? deviceName : L"", kDeviceNameLength - 1);
    m_szDeviceName[kDeviceNameLength - 1] = L'\0';
    int result = InitButtonAndCornerZones(device);
    for (int set = 0; set < kGestureSets; ++set)
        result &= InitGestures(device, set);
    result &= InitCustomZones(device);
    return result;
}

namespace
{
// Stops every running binding of the range and switches them all off.
template <typename Bindings, typename Get>
void StopAndSwitchOff(Bindings& bindings, Get get)
{
    for (auto& entry : bindings)
    {
        CActivePlugIn& binding = get(entry);
        if (binding.IsActive())
            binding.Stop();
        binding.m_eZone = 0;
    }
}

// The re-read flag of each gesture set.
const uint32_t kGestureSetFlags[CTouchPadPlugIns::kGestureSets] = {2, 4, 0x10};
}  // namespace

int CTouchPadPlugIns::ReInitZones(int device, uint32_t flags, const wchar_t* areaName, int display)
{
    if (flags & 8)
        StopAndSwitchOff(m_ZoneMaps, [](ZoneMap& map) -> CActivePlugIn& { return map.m_ActivePlugIn; });
    for (int set = 0; set < kGestureSets; ++set)
        if (flags & kGestureSetFlags[set])
            StopAndSwitchOff(m_GesturePlugIns[set], [](CActivePlugIn& binding) -> CActivePlugIn& { return binding; });
    if (flags & 1)
        StopAndSwitchOff(m_CustomZonePlugIns, [](CActivePlugIn& binding) -> CActivePlugIn& { return binding; });
    if (areaName && wcslen(areaName) < kConfigNameLength)
        wcscpy(m_szConfigName, areaName);
    else
        m_szConfigName[0] = L'\0';
    int result = 1;
    if (flags & 8)
    {
        if (display == -1)
            result &= InitButtonAndCornerZones(device);
        else
            result &= InitButtonAndCornerZonesAtDisplayChange(device, display);
    }
    if (flags & 1)
        result &= InitCustomZones(device);
    for (int set = 0; set < kGestureSets; ++set)
        if (flags & kGestureSetFlags[set])
            result &= InitGestures(device, set);
    return result;
}

void CTouchPadPlugIns::LoadConfigurationArea(CMultiLevelRegistryKey& key, int user, const wchar_t* area,
                                             const wchar_t* sub)
{
    const SDeviceKeyNames names = GetDeviceKeyNames(m_szDeviceName);
    const bool distinctShort = names.shortName != names.className;
    const std::wstring areaPath = area ? area : L"";
    auto push = [&key](HKEY root, const std::wstring& path) { key.PushLevel(root, path.c_str(), 0, 1, 0); };
    if (sub)
    {
        const std::wstring subPath = sub;
        push(HKEY_LOCAL_MACHINE, JoinKeyPath({kRavlinDefaultsKey, subPath}));
        push(HKEY_LOCAL_MACHINE, JoinKeyPath({kRavlinDefaultsKey, names.className, subPath}));
        if (distinctShort)
            push(HKEY_LOCAL_MACHINE, JoinKeyPath({kRavlinDefaultsKey, names.shortName, subPath}));
        if (user)
            push(HKEY_CURRENT_USER, JoinKeyPath({kRavlinProductKey, m_szDeviceName, subPath}));
    }
    push(HKEY_LOCAL_MACHINE, JoinKeyPath({kRavlinDefaultsKey, areaPath}));
    push(HKEY_LOCAL_MACHINE, JoinKeyPath({kRavlinProductKey, names.className, areaPath}));
    if (distinctShort)
        push(HKEY_LOCAL_MACHINE, JoinKeyPath({kRavlinProductKey, names.shortName, areaPath}));
    if (user)
        push(HKEY_CURRENT_USER, JoinKeyPath({kRavlinProductKey, m_szDeviceName, areaPath}));
}

int CTouchPadPlugIns::InitButtonAndCornerZones(int device)
{
    CMultiLevelRegistryKey key;
    LoadConfigurationArea(key, 1, m_szConfigName, L"");
    int result = 1;
    for (ZoneMap& map : m_ZoneMaps)
    {
        std::wstring idName, actionName;
        GetZoneValueNames(map.m_eZone, idName, actionName);
        wchar_t name[CActivePlugIn::kNameLength];
        uint32_t actionId = 0;
        if (ReadZoneBinding(key, idName, actionName, name, actionId))
        {
            if (!map.m_ActivePlugIn.Init(device, map.m_eZone, name, actionId, 0, nullptr, EPluginZoneType_Rectangle,
                                         static_cast<EPluginActivationType>(1), 0, 500))
                result = 0;
        }
        else
        {
            map.m_ActivePlugIn.m_eZone = 0;
        }
    }
    return result;
}

int CTouchPadPlugIns::WriteConfig()
{
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, JoinKeyPath({kRavlinProductKey, m_szDeviceName}).c_str(), 1))
        return 0;
    int result = 1;
    for (ZoneMap& map : m_ZoneMaps)
    {
        std::wstring idName, actionName;
        GetZoneValueNames(map.m_eZone, idName, actionName);
        CActivePlugIn& binding = map.m_ActivePlugIn;
        if (binding.IsActive())
        {
            if (!key.SetString(idName.c_str(), binding.PlugInName()) ||
                !key.SetDWORD(actionName.c_str(), binding.m_dwActionID))
                result = 0;
        }
        else if (!key.SetString(idName.c_str(), L""))
        {
            result = 0;
        }
    }
    for (int set = 0; set < kGestureSets; ++set)
        result &= WriteGestureConfig(set);
    result &= WriteCustomZoneConfig();
    return result;
}

int CTouchPadPlugIns::RegisterPlugIn(const char* name, void* callback, int start)
{
    int result = 1;
    for (ZoneMap& map : m_ZoneMaps)
        result &= RegisterBinding(map.m_ActivePlugIn, name, callback, start);
    for (int set = 0; set < kGestureSets; ++set)
        result &= RegisterGesturePlugIn(name, callback, start, set);
    result &= RegisterCustomPlugIn(name, callback, start);
    return result;
}

int CTouchPadPlugIns::RegisterActionHandle(uint32_t zone, uint32_t handle)
{
    CActivePlugIn* binding = GetZonePlugIn(zone);
    if (binding && (binding->IsActive() || (!IsCustom(zone) && !IsGesture(zone))))
        binding->RegisterActionHandle(handle);
    return 1;
}

uint32_t CTouchPadPlugIns::GetActionHandle(uint32_t zone)
{
    CActivePlugIn* binding = GetZonePlugIn(zone);
    if (!binding || (!binding->IsActive() && (IsCustom(zone) || IsGesture(zone))))
        return 0;
    return binding->m_dwActionHandle;
}

int CTouchPadPlugIns::StartAll()
{
    for (ZoneMap& map : m_ZoneMaps)
        if (map.m_ActivePlugIn.IsActive())
            map.m_ActivePlugIn.Start();
    for (int set = 0; set < kGestureSets; ++set)
        StartAllGestures(set);
    StartAllCustomZonePlugIns();
    return 1;
}

int CTouchPadPlugIns::ExitAll()
{
    for (ZoneMap& map : m_ZoneMaps)
        if (map.m_ActivePlugIn.IsActive())
            map.m_ActivePlugIn.Exit();
    for (int set = 0; set < kGestureSets; ++set)
        ExitAllGestures(set);
    ExitAllCustomZonePlugIns();
    return 1;
}

int CTouchPadPlugIns::SendEvents(uint32_t zone, int on)
{
    if (zone == 0)
        return 0;
    if (IsCustom(zone))
    {
        CActivePlugIn* binding = GetZonePlugIn(zone);
        if (binding->IsActive())
            binding->SendEvent(on);
        return 1;
    }
    if (IsGesture(zone))
    {
        // A direction out of range addresses no binding.
        const uint32_t direction = (zone >> 12) & 0xFF;
        if (direction < static_cast<uint32_t>(kGesturesPerSet))
            SendGestureEvent(direction, CRavlinAPIHelper::FingerIndex(zone), on);
        return 1;
    }
    for (ZoneMap& map : m_ZoneMaps)
        if ((map.m_eZone & zone) && map.m_ActivePlugIn.IsActive())
            map.m_ActivePlugIn.SendEvent(on);
    return 1;
}

CActivePlugIn* CTouchPadPlugIns::GetZonePlugIn(uint32_t zone)
{
    if (IsCustom(zone))
        return &m_CustomZonePlugIns[(zone >> 12) & 0xFF];
    if (IsGesture(zone))
    {
        const uint32_t direction = (zone >> 12) & 0xFF;
        if (direction >= static_cast<uint32_t>(kGesturesPerSet))
            return nullptr;
        return &m_GesturePlugIns[CRavlinAPIHelper::FingerIndex(zone)][direction];
    }
    for (ZoneMap& map : m_ZoneMaps)
        if (map.m_eZone == zone)
            return &map.m_ActivePlugIn;
    return nullptr;
}

CActivePlugIn* CTouchPadPlugIns::GetMatching(const wchar_t* name)
{
    for (ZoneMap& map : m_ZoneMaps)
        if (map.m_ActivePlugIn.IsActive() && map.m_ActivePlugIn.Matches(name))
            return &map.m_ActivePlugIn;
    for (CActivePlugIn& binding : m_CustomZonePlugIns)
        if (binding.IsActive() && binding.Matches(name))
            return &binding;
    return nullptr;
}

int CTouchPadPlugIns::GetZoneDefaultPlugIn(uint32_t zone, wchar_t** name, uint32_t* actionId)
{
    static wchar_t s_szDefaultName[CActivePlugIn::kNameLength];
    if (!name || !actionId)
        return 0;
    if (IsCustom(zone))
        return GetDefaultCustomPlugIn((zone >> 12) & 0xFF, name, actionId);
    if (IsGesture(zone))
        return GetDefaultGesturePlugIn((zone >> 12) & 0xFF, CRavlinAPIHelper::FingerIndex(zone), name, actionId);
    std::wstring idName, actionName;
    if (!GetZoneValueNames(zone, idName, actionName))
        return 0;
    CMultiLevelRegistryKey key;
    LoadConfigurationArea(key, 0, m_szConfigName, L"");
    *name = s_szDefaultName;
    return ReadZoneBinding(key, idName, actionName, s_szDefaultName, *actionId) ? 1 : 0;
}

namespace
{
struct SZoneProperty
{
    uint32_t zone;
    const wchar_t* valueName;
    int property;
};

// Zones that the device also acts on by itself: the device property and the value of its action.
const SZoneProperty kZoneProperties[] = {
    {0x00000001, L"LeftButtonAction", 0x10000135},
    {0x00000002, L"RightButtonAction", 0x10000136},
    {0x00000004, L"MiddleButtonAction", 0x10000138},
    {0x00000040, L"Button4Action", 0x1000015B},
    {0x00000080, L"Button5Action", 0x1000015C},
    {0x00000100, L"ExButton1Action", 0x1000013B},
    {0x00000200, L"ExButton2Action", 0x1000013C},
    {0x00000400, L"ExButton3Action", 0x1000013D},
    {0x00000800, L"ExButton4Action", 0x1000013E},
    {0x00001000, L"ExButton5Action", 0x1000013F},
    {0x00002000, L"ExButton6Action", 0x10000140},
    {0x00004000, L"ExButton7Action", 0x10000141},
    {0x00008000, L"ExButton8Action", 0x10000142},
    {0x01000000, L"TopLeftCornerAction", 0x10000131},
    {0x02000000, L"TopRightCornerAction", 0x10000132},
    {0x04000000, L"BottomLeftCornerAction", 0x10000134},
    {0x08000000, L"BottomRightCornerAction", 0x10000133},
    {0x10000000, L"UpButtonAction", 0x10000139},
    {0x20000000, L"DownButtonAction", 0x1000013A},
    {0x40000000, L"2FingerTapAction", 0x10000196},
};

const SZoneProperty* FindZoneProperty(uint32_t zone)
{
    for (const SZoneProperty& entry : kZoneProperties)
        if (entry.zone == zone)
            return &entry;
    return nullptr;
}

bool IsBuiltInAction(uint32_t actionId)
{
    return actionId >= 0xFFFFFF00u && actionId <= 0xFFFFFF10u;
}
}  // namespace

IQelDevice* CLinuxQelDevice::CreateInstance()
{
    CLinuxQelDevice* device = new CLinuxQelDevice();
    device->AddRef();
    return device;
}

int CTouchPadPlugIns::InitButtonAndCornerZonesAtDisplayChange(int device, int display)
{
    CMultiLevelRegistryKey key;
    LoadConfigurationArea(key, 1, m_szConfigName, L"");
    wchar_t suffix[32];
    _stprintf(suffix, L"%s%d", L"AtDisplay", display);
    QelDevice qelDevice;
    if (qelDevice)
        qelDevice->Select(device);
    int result = 1;
    for (ZoneMap& map : m_ZoneMaps)
    {
        std::wstring idName, actionName;
        GetZoneValueNames(map.m_eZone, idName, actionName);
        wchar_t name[CActivePlugIn::kNameLength] = L"";
        uint32_t actionId = 0xFFFFFFFFu;
        uint32_t size = 256;
        bool found = key.GetDWORD((actionName + suffix).c_str(), &actionId) &&
                     key.GetString((idName + suffix).c_str(), name, &size);
        // A suffixed action id without a suffixed name is kept unless the plain values replace it.
        if (!found)
            found = ReadZoneBinding(key, idName, actionName, name, actionId);
        const SZoneProperty* property = FindZoneProperty(map.m_eZone);
        if (found && name[0] != L'\0' && !IsBuiltInAction(actionId))
        {
            if (!map.m_ActivePlugIn.Init(device, map.m_eZone, name, actionId, 0, nullptr, EPluginZoneType_Rectangle,
                                         static_cast<EPluginActivationType>(1), 0, 500))
                result = 0;
            // The plug-in alone acts on the button.
            if (property && (!qelDevice || qelDevice->SetProperty(property->property, 0) != S_OK))
                result = 0;
            continue;
        }
        map.m_ActivePlugIn.m_eZone = 0;
        if (!property)
            continue;
        uint32_t value = 0;
        bool write = false;
        if (IsBuiltInAction(actionId))
        {
            value = actionId & 0xFF;
            write = true;
        }
        else
        {
            write = key.GetDWORD(property->valueName, &value) != 0;
        }
        if (write && (!qelDevice || qelDevice->SetProperty(property->property, static_cast<int>(value)) != S_OK))
            result = 0;
    }
    return result;
}
