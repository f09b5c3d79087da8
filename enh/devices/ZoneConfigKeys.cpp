// The zone configuration chain of a device: the keys under "Software\Qelvaro\RavlinEnh\ZoneConfig"
// from the most general ("Defaults") to the most specific (the user's key of the device, then an
// application profile), read front to back.
#include "ManagedPointingDevice.h"

#include "DeviceKeyNames.h"
#include "OSDView.h"
#include "OsName.h"
#include "QelDevice.h"
#include "RegistryKey.h"


namespace
{
constexpr int kStringPropertyBytes = 256;

std::wstring Widen(const char* text)
{
    std::wstring wide;
    for (; *text; ++text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return wide;
}

// The device's narrow string property, empty when it cannot be read.
std::string StringProperty(IQelDevice* device, int property)
{
    char buffer[kStringPropertyBytes] = {};
    int size = sizeof buffer;
    if (!device || device->GetStringProperty(property, buffer, &size) != 0)
        return std::string();
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}
}  // namespace

void CManagedPointingDevice::ReadKeyName()
{
    m_KeyName = StringProperty(GetDevice(), kKeyNameProperty);
    m_WideKeyName = Widen(m_KeyName.c_str());
}

int CManagedPointingDevice::BuildZoneConfigKeys(CMultiLevelRegistryKey& chain, int userLevel, const wchar_t* subkey,
                                                int appProfiles, int writable)
{
    return BuildConfigKeys(chain, userLevel, kZoneConfigKey, subkey, appProfiles, writable);
}

int CManagedPointingDevice::BuildConfigKeys(CMultiLevelRegistryKey& chain, int userLevel, const wchar_t* baseKey,
                                            const wchar_t* subkey, int appProfiles, int writable)
{
    const std::wstring base = baseKey ? baseKey : L"";
    const std::wstring sub = subkey ? subkey : L"";
    const SDeviceKeyNames names = GetDeviceKeyNames(m_WideKeyName.c_str());
    const std::wstring model = Widen(StringProperty(GetDevice(), kModelProperty).c_str());
    // Z, "\" and the level when it is not empty, "\" and the subkey when there is one.
    auto push = [&](HKEY root, const std::wstring& level, const std::wstring& profile, int create, int flag) {
        const std::wstring path = JoinKeyPath({base, level, profile, sub});
        return chain.PushLevel(root, path.c_str(), create, 1, flag);
    };

    push(HKEY_LOCAL_MACHINE, L"Defaults", L"", 0, 0);
    push(HKEY_LOCAL_MACHINE, GetOSName(GetOS()), L"", 0, 0);
    push(HKEY_LOCAL_MACHINE, names.kindWord, L"", 0, 0);
    push(HKEY_LOCAL_MACHINE, names.kindAndPort, L"", 0, 0);
    if (names.shortName != names.kindWord)
        push(HKEY_LOCAL_MACHINE, names.shortName, L"", 0, 0);
    if (!model.empty())
        push(HKEY_LOCAL_MACHINE, model, L"", 0, 0);
    if (userLevel && !push(HKEY_CURRENT_USER, m_WideKeyName, L"", writable, 0) && writable)
        return 0;

    const int32_t profile = m_pOSDManager ? m_pOSDManager->GetAppliedAppProfile() : 0;
    if (!appProfiles || profile == 0 || profile == -1)
        return 1;
    const std::wstring profileKey = m_pOSDManager->GetAppProfileKey(profile);
    push(HKEY_LOCAL_MACHINE, L"Defaults", profileKey, 0, 1);
    push(HKEY_LOCAL_MACHINE, names.shortName, profileKey, 0, 1);
    push(HKEY_LOCAL_MACHINE, GetOSName(GetOS()), profileKey, 0, 1);
    push(HKEY_LOCAL_MACHINE, names.kindAndPort, profileKey, 0, 1);
    if (userLevel && !push(HKEY_CURRENT_USER, m_WideKeyName, profileKey, writable, 1) && writable)
        return 0;
    return 1;
}

int CManagedPointingDevice::QueryZoneActionType(const wchar_t* zoneName, uint32_t* actionType)
{
    CMultiLevelRegistryKey chain;
    if (!BuildZoneConfigKeys(chain, 1, zoneName, 0, 0))
        return 0;
    return chain.GetDWORD(L"ActionType", actionType) ? 1 : 0;
}
