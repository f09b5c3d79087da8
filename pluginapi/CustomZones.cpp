// The custom-zone bindings of a device's table: 256 rectangles and rings on the pad, each with its
// plug-in action, and the question which of them lie under a point.
#include "RavlinAPIHelper.h"
#include "RegistryKey.h"
#include "TouchPadPlugIns.h"

#include <cmath>

namespace
{
const wchar_t kCustomZonesKey[] = L"CustomZones";
// 79 characters and the terminator.
const uint32_t kGeometryCapacity = 320;

// The area path of the custom zones: the configuration area with "CustomZones" below it.
std::wstring CustomZonesArea(const wchar_t* configName)
{
    return JoinKeyPath({configName, kCustomZonesKey});
}

bool IsUnderPoint(const CActivePlugIn& binding, const tagPOINT& point)
{
    const tagRECT& rect = binding.m_rcZone;
    switch (binding.m_eZoneType)
    {
    case EPluginZoneType_Ring:
        return CTouchPadPlugIns::PtInDonut(binding.m_Donut, point) != 0;
    case EPluginZoneType_WholePad:
        return true;
    case EPluginZoneType_Rectangle:
        if (PtInRect(&rect, point))
            return true;
        // A zone drawn as a line holds the points on it, ends included.
        if (rect.top == rect.bottom && rect.top == point.y && rect.left <= point.x && point.x <= rect.right)
            return true;
        return rect.left == rect.right && rect.left == point.x && rect.top <= point.y && point.y <= rect.bottom;
    default:
        return false;
    }
}
}  // namespace

int CTouchPadPlugIns::InitCustomZones(int device)
{
    CMultiLevelRegistryKey key;
    LoadConfigurationArea(key, 1, CustomZonesArea(m_szConfigName).c_str(), kCustomZonesKey);
    int result = 1;
    for (unsigned i = 0; i < static_cast<unsigned>(kCustomZones); ++i)
    {
        CActivePlugIn& binding = m_CustomZonePlugIns[i];
        wchar_t name[CActivePlugIn::kNameLength];
        uint32_t actionId = 0;
        wchar_t geometry[kGeometryCapacity / sizeof(wchar_t)] = L"";
        bool found = ReadZoneBinding(key, NumberedValueName(L"PlugInID", i), NumberedValueName(L"ActionID", i), name,
                                     actionId);
        uint32_t zoneType = EPluginZoneType_Rectangle;
        uint32_t activation = 1;
        uint32_t repeat = 0;
        uint32_t hold = 500;
        if (found)
        {
            const uint32_t defaultType = zoneType, defaultActivation = activation, defaultRepeat = repeat,
                           defaultHold = hold;
            key.GetDWORD(NumberedValueName(L"ZoneType", i).c_str(), &zoneType, &defaultType);
            key.GetDWORD(NumberedValueName(L"ActivationType", i).c_str(), &activation, &defaultActivation);
            key.GetDWORD(NumberedValueName(L"RepeatActionTimeInterval", i).c_str(), &repeat, &defaultRepeat);
            key.GetDWORD(NumberedValueName(L"HoldActionTimeInterval", i).c_str(), &hold, &defaultHold);
            if (zoneType != EPluginZoneType_NoArea && zoneType != EPluginZoneType_WholePad)
            {
                uint32_t size = kGeometryCapacity;
                found = key.GetString(NumberedValueName(L"ZoneRECT", i).c_str(), geometry, &size) != 0 &&
                        geometry[0] != L'\0';
            }
        }
        if (!found)
        {
            binding.m_eZone = 0;
            continue;
        }
        if (!binding.Init(device, CRavlinAPIHelper::CustomZoneID(i), name, actionId, 0, geometry,
                          static_cast<EPluginZoneType>(zoneType), static_cast<EPluginActivationType>(activation),
                          repeat, hold))
            result = 0;
    }
    return result;
}

int CTouchPadPlugIns::WriteCustomZoneConfig()
{
    const std::wstring area = CustomZonesArea(m_szConfigName);
    CRegistryKey user;
    if (!user.Open(HKEY_CURRENT_USER, JoinKeyPath({kRavlinProductKey, m_szDeviceName, area}).c_str(), 1))
        return 0;
    CMultiLevelRegistryKey levels;
    LoadConfigurationArea(levels, 1, area.c_str(), kCustomZonesKey);
    int result = 1;
    for (unsigned i = 0; i < static_cast<unsigned>(kCustomZones); ++i)
    {
        const CActivePlugIn& binding = m_CustomZonePlugIns[i];
        const std::wstring idName = NumberedValueName(L"PlugInID", i);
        if (binding.IsActive())
        {
            if (!user.SetString(idName.c_str(), binding.PlugInName()) ||
                !user.SetDWORD(NumberedValueName(L"ActionID", i).c_str(), binding.m_dwActionID))
                result = 0;
            continue;
        }
        // An unused zone is only blanked where some level would otherwise bind it again; the other
        // 255 names stay out of the user's hive.
        wchar_t probe[CActivePlugIn::kNameLength];
        uint32_t size = sizeof(probe);
        if (levels.GetString(idName.c_str(), probe, &size) && !user.SetString(idName.c_str(), L""))
            result = 0;
    }
    return result;
}

int CTouchPadPlugIns::RegisterCustomPlugIn(const char* name, void* callback, int start)
{
    int result = 1;
    for (CActivePlugIn& binding : m_CustomZonePlugIns)
        result &= RegisterBinding(binding, name, callback, start);
    return result;
}

int CTouchPadPlugIns::StartAllCustomZonePlugIns()
{
    for (CActivePlugIn& binding : m_CustomZonePlugIns)
        if (binding.IsActive())
            binding.Start();
    return 1;
}

int CTouchPadPlugIns::ExitAllCustomZonePlugIns()
{
    for (CActivePlugIn& binding : m_CustomZonePlugIns)
        if (binding.IsActive())
            binding.Exit();
    return 1;
}

int CTouchPadPlugIns::GetDefaultCustomPlugIn(unsigned number, wchar_t** name, uint32_t* actionId)
{
    static wchar_t s_szDefaultCustomName[CActivePlugIn::kNameLength];
    if (!name || !actionId || number >= static_cast<unsigned>(kCustomZones))
        return 0;
    CMultiLevelRegistryKey key;
    LoadConfigurationArea(key, 0, CustomZonesArea(m_szConfigName).c_str(), kCustomZonesKey);
    *name = s_szDefaultCustomName;
    return ReadZoneBinding(key, NumberedValueName(L"PlugInID", number), NumberedValueName(L"ActionID", number),
                           s_szDefaultCustomName, *actionId)
               ? 1
               : 0;
}

int CTouchPadPlugIns::PtInDonut(SDonut donut, tagPOINT point)
{
    const int64_t dx = static_cast<int64_t>(point.x) - donut.x;
    const int64_t dy = static_cast<int64_t>(point.y) - donut.y;
    // In 64 bits: a far point must not wrap round into the ring.
    const int64_t distance = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (distance == 0 || distance < donut.innerRadius || distance > donut.outerRadius)
        return 0;
    if (donut.startAngle == 0 && donut.endAngle == 360)
        return 1;
    int angle = static_cast<int>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 57.29577866666166 + 0.5);
    if (angle < 0)
        angle += 360;
    else if (angle >= 360)
        angle = 0;
    if (donut.startAngle < donut.endAngle)
        return angle >= donut.startAngle && angle < donut.endAngle ? 1 : 0;
    if (donut.startAngle > donut.endAngle)
        return angle >= donut.startAngle || angle < donut.endAngle ? 1 : 0;
    return 0;
}

uint32_t CTouchPadPlugIns::GetCustomZonePropertyFromGivenValue(const CActivePlugIn* binding,
                                                               EPluginActivationType activation,
                                                               ECustomZonePropertyToGetBy property)
{
    if (!binding)
        return 0;
    switch (property)
    {
    case ECustomZoneProperty_ActivationType:
    case ECustomZoneProperty_CombinedActivationType:
        return binding->m_eActivationType;
    case ECustomZoneProperty_ZoneID:
        return binding->m_eActivationType == activation ? binding->m_eZone : 0;
    case ECustomZoneProperty_RepeatInterval:
        return binding->m_eActivationType == activation ? binding->m_dwRepeatInterval : 0;
    case ECustomZoneProperty_HoldInterval:
        return binding->m_eActivationType == activation ? binding->m_dwHoldInterval : 0;
    default:
        return 0;
    }
}

uint32_t CTouchPadPlugIns::FindAndGetCustomZoneProperty(const tagPOINT& point, EPluginActivationType activation,
                                                        ECustomZonePropertyToGetBy property)
{
    const bool combine =
        property == ECustomZoneProperty_ActivationType || property == ECustomZoneProperty_CombinedActivationType;
    uint32_t result = 0;
    for (const CActivePlugIn& binding : m_CustomZonePlugIns)
    {
        if (!binding.IsActive() || !IsUnderPoint(binding, point))
            continue;
        const uint32_t answer = GetCustomZonePropertyFromGivenValue(&binding, activation, property);
        if (combine)
            result |= answer;
        else if (answer != 0)
            return answer;
    }
    return result;
}
