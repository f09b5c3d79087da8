// The engine's own settings: their load from the user's and the machine's keys, their save with
// the devices' settings and the plug-in bindings, their restore from the user's hive file, and the
// one-time conversion of stored zone values to user zone flags.
#include "RavlinEnh.h"

#include "PluginAction.h"
#include "ProfileManager.h"
#include "RegistryHive.h"
#include "RegistryKey.h"
#include "ScrollAction.h"
#include "TrayAction.h"

#include <string>
#include <vector>

namespace
{
const wchar_t kEnhLinuxKey[] = L"Software\\Qelvaro\\RavlinEnh\\Linux";
const wchar_t kZoneConfigKey[] = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
const wchar_t kShowTips[] = L"ShowTips";
const wchar_t kShowStrainslateErrors[] = L"ShowStrainslateErrorsDlg";
const wchar_t kOnOffNotificationFlags[] = L"DevicesOnOffNotificationFlags";
const wchar_t kConfigFlags[] = L"ConfigFlags";
const wchar_t kUserZoneFlags[] = L"UserZoneFlags";
// What of the stored zone values the user zone flags keep: bits 0x100, 0x800 and all above 15 go.
constexpr uint32_t kUserZoneFlagsMask = 0xF6FF;
// The longest subkey name the conversion takes.
constexpr uint32_t kSubkeyNameChars = 2048;
}  // namespace

int CRavlinEnh::LoadSettings(bool withUserLevel)
{
    CMultiLevelRegistryKey key;
    if (!key.PushLevel(HKEY_LOCAL_MACHINE, kEnhKey, 0, 1, 0))
        return 0;
    key.PushLevel(HKEY_LOCAL_MACHINE, kEnhLinuxKey, 0, 1, 0);
    if (withUserLevel && !key.PushLevel(HKEY_CURRENT_USER, kEnhKey, 1, 1, 0))
        return 0;
    if (!key.IsValid())
        return 0;

    const uint32_t tipsDefault = 0;
    const uint32_t errorsDefault = 1;
    const uint32_t flagsDefault = m_ulOnOffNotificationFlags;
    int ok = key.GetDWORD(kShowTips, &m_ulShowTips, &tipsDefault);
    ok &= key.GetDWORD(kShowStrainslateErrors, &m_ulShowStrainslateErrors, &errorsDefault);
    key.GetDWORD(kOnOffNotificationFlags, &m_ulOnOffNotificationFlags, &flagsDefault);

    // Each load runs even when one before it failed, so that every reader sees the key.
    ok &= m_pTrayAction && m_pTrayAction->LoadSettings(key) ? 1 : 0;
    ok &= m_pScrollAction && m_pScrollAction->LoadSettings(key) ? 1 : 0;
    if (m_pPluginAction)
    {
        ok &= m_pPluginAction->LoadSettings(key) ? 1 : 0;
        m_pPluginAction->UpdateScreenBounds();
    }
    else
    {
        ok = 0;
    }
    ok &= m_DisableIntPD.LoadSettings(key) ? 1 : 0;
    return ok ? 1 : 0;
}

int CRavlinEnh::PersistState()
{
    CMultiLevelRegistryKey key;
    int ok = 0;
    if (key.PushLevel(HKEY_CURRENT_USER, kEnhKey, 1, 1, 0) && key.IsValid())
    {
        ok = key.SetDWORD(kShowTips, m_ulShowTips) ? 1 : 0;
        ok &= key.SetDWORD(kShowStrainslateErrors, m_ulShowStrainslateErrors) ? 1 : 0;
        ok &= m_pTrayAction && m_pTrayAction->SaveSettings(key) ? 1 : 0;
        ok &= m_pScrollAction && m_pScrollAction->SaveGlobalScrollingConfig(key) ? 1 : 0;
        ok &= m_pPluginAction && m_pPluginAction->SaveSettings(key) ? 1 : 0;
        ok &= m_DisableIntPD.SaveSettings(key) ? 1 : 0;
    }
    const bool devicesSaved = m_DeviceList.SaveSettings();
    m_RavlinAPI.CommitPlugIns();
    const bool stored = CRegistryHive::s_pcRegistryHive && CRegistryHive::s_pcRegistryHive->StoreToDisk(1) != 0;
    if (!stored || !devicesSaved || !ok)
        return 0;
    CProfileManager::GetInstance()->SetSettingsChanged(1);
    return 1;
}

int CRavlinEnh::ReloadUserHive()
{
    // The hive's own reload answers 1 whatever it read; its load tells a file that could not be
    // read.
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    return hive && hive->LoadFromDisk(1) ? 1 : 0;
}

int CRavlinEnh::RestoreState(bool withUserLevel)
{
    if (!ReloadUserHive())
        return 0;
    m_RavlinAPI.RevertPlugIns();
    if (!LoadSettings(withUserLevel))
        return 0;
    return m_DeviceList.ReloadSettings(withUserLevel) ? 1 : 0;
}

int CRavlinEnh::RestoreDriverState(bool wait, int tries, uint32_t pauseMilliseconds)
{
    if (wait)
        ReloadDriverState(tries, pauseMilliseconds);
    else
        m_pQelAPI->HardwareBroadcast(kLoadDefaultStateRequest);
    return RestoreState(wait);
}

void CRavlinEnh::ConvertZoneConfigFlags()
{
    // The keys are listed first and changed afterwards: a value taken away during the walk could
    // be the very entry where the walk of a key above stands.
    std::vector<std::wstring> keys;
    struct SLevel
    {
        std::wstring path;
        CRegistryKey* key;
    };
    std::vector<SLevel> stack;
    CRegistryKey* zoneConfig = new CRegistryKey;
    if (!zoneConfig->Open(HKEY_CURRENT_USER, kZoneConfigKey, 0) || !zoneConfig->StartEnumerating())
    {
        delete zoneConfig;
        return;
    }
    stack.push_back({kZoneConfigKey, zoneConfig});
    std::vector<wchar_t> name(kSubkeyNameChars + 1, L'\0');
    while (!stack.empty())
    {
        SLevel& top = stack.back();
        if (!top.key->EnumerateNextKey(name.data(), kSubkeyNameChars + 1))
        {
            delete top.key;
            stack.pop_back();
            continue;
        }
        const std::wstring path = top.path + L"\\" + name.data();
        CRegistryKey* child = new CRegistryKey;
        if (!child->Open(HKEY_CURRENT_USER, path.c_str(), 0) || !child->StartEnumerating())
        {
            delete child;
            continue;
        }
        keys.push_back(path);
        stack.push_back({path, child});
    }

    for (const std::wstring& path : keys)
    {
        CRegistryKey key(HKEY_CURRENT_USER, path.c_str(), 1);
        uint32_t configFlags = 0;
        if (!key.GetDWORD(kConfigFlags, &configFlags))
            continue;
        key.SetDWORD(kUserZoneFlags, configFlags & kUserZoneFlagsMask);
        key.DeleteValue(kConfigFlags);
    }
    if (CRegistryHive::s_pcRegistryHive)
        CRegistryHive::s_pcRegistryHive->StoreToDisk(1);
}
