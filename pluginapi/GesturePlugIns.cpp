// The multi-finger gesture bindings of a device's table: eight directions in each of the sets of
// two, three and four fingers.
#include "RavlinAPIHelper.h"
#include "RegistryKey.h"
#include "TouchPadPlugIns.h"

namespace
{
const wchar_t* const kGestureSetKeys[CTouchPadPlugIns::kGestureSets] = {L"2FingerGestures", L"3FingerGestures",
                                                                        L"4FingerGestures"};

bool IsSet(int set)
{
    return set >= 0 && set < CTouchPadPlugIns::kGestureSets;
}
}  // namespace

int CTouchPadPlugIns::InitGestures(int device, int set)
{
    if (!IsSet(set))
        return 0;
    CMultiLevelRegistryKey key;
    LoadConfigurationArea(key, 1, JoinKeyPath({m_szConfigName, kGestureSetKeys[set]}).c_str(), kGestureSetKeys[set]);
    int result = 1;
    for (unsigned n = 0; n < static_cast<unsigned>(kGesturesPerSet); ++n)
    {
        CActivePlugIn& binding = m_GesturePlugIns[set][n];
        wchar_t name[CActivePlugIn::kNameLength];
        uint32_t actionId = 0;
        if (ReadZoneBinding(key, NumberedValueName(L"PlugInID", n), NumberedValueName(L"ActionID", n), name,
                            actionId))
        {
            if (!binding.Init(device, CRavlinAPIHelper::GesturetoZone(n, set), name, actionId, 0, nullptr,
                              EPluginZoneType_Rectangle, static_cast<EPluginActivationType>(1), 0, 500))
                result = 0;
        }
        else
        {
            binding.m_eZone = 0;
        }
    }
    return result;
}

int CTouchPadPlugIns::WriteGestureConfig(int set)
{
    if (!IsSet(set))
        return 0;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, JoinKeyPath({kRavlinProductKey, m_szDeviceName, kGestureSetKeys[set]}).c_str(),
                  1))
        return 0;
    int result = 1;
    for (unsigned n = 0; n < static_cast<unsigned>(kGesturesPerSet); ++n)
    {
        const CActivePlugIn& binding = m_GesturePlugIns[set][n];
        const std::wstring idName = NumberedValueName(L"PlugInID", n);
        if (binding.IsActive())
        {
            if (!key.SetString(idName.c_str(), binding.PlugInName()) ||
                !key.SetDWORD(NumberedValueName(L"ActionID", n).c_str(), binding.m_dwActionID))
                result = 0;
        }
        else if (!key.SetString(idName.c_str(), L""))
        {
            result = 0;
        }
    }
    return result;
}

int CTouchPadPlugIns::RegisterGesturePlugIn(const char* name, void* callback, int start, int set)
{
    if (!IsSet(set))
        return 0;
    int result = 1;
    for (CActivePlugIn& binding : m_GesturePlugIns[set])
        result &= RegisterBinding(binding, name, callback, start);
    return result;
}

int CTouchPadPlugIns::StartAllGestures(int set)
{
    if (IsSet(set))
        for (CActivePlugIn& binding : m_GesturePlugIns[set])
            if (binding.IsActive())
                binding.Start();
    return 1;
}

int CTouchPadPlugIns::ExitAllGestures(int set)
{
    if (IsSet(set))
        for (CActivePlugIn& binding : m_GesturePlugIns[set])
            if (binding.IsActive())
                binding.Exit();
    return 1;
}

int CTouchPadPlugIns::SendGestureEvent(unsigned direction, int set, int on)
{
    CActivePlugIn* binding = GetGesturePlugIn(direction, set);
    if (binding && binding->IsActive())
        binding->SendEvent(on);
    return 1;
}

CActivePlugIn* CTouchPadPlugIns::GetGesturePlugIn(unsigned direction, int set)
{
    if (!IsSet(set) || direction >= static_cast<unsigned>(kGesturesPerSet))
        return nullptr;
    return &m_GesturePlugIns[set][direction];
}

int CTouchPadPlugIns::GetDefaultGesturePlugIn(unsigned direction, int set, wchar_t** name, uint32_t* actionId)
{
    static wchar_t s_szDefaultGestureName[CActivePlugIn::kNameLength];
    if (!name || !actionId || !IsSet(set) || direction >= static_cast<unsigned>(kGesturesPerSet))
        return 0;
    CMultiLevelRegistryKey key;
    LoadConfigurationArea(key, 0, JoinKeyPath({m_szConfigName, kGestureSetKeys[set]}).c_str(), kGestureSetKeys[set]);
    *name = s_szDefaultGestureName;
    return ReadZoneBinding(key, NumberedValueName(L"PlugInID", direction), NumberedValueName(L"ActionID", direction),
                           s_szDefaultGestureName, *actionId)
               ? 1
               : 0;
}
