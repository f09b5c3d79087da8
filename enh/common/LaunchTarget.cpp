#include "LaunchTarget.h"

#include "RegistryEx.h"
#include "RegistryHive.h"
#include "UserFiles.h"

namespace
{
const char kCplKeyPath[] = "SOFTWARE\\QELVARO\\RAVLINCPL";

std::string ItemKey() { return CRegistryEx::ValuePath(kCplKeyPath, nullptr, L"LaunchControlTreeItemName"); }
std::string HandleKey() { return CRegistryEx::ValuePath(kCplKeyPath, nullptr, L"LaunchDeviceHandle"); }

// The effective user's name, who gets the file as the store writes it; empty when unknown.
std::string UserName()
{
    SUserAccount account;
    return LookupEffectiveUser(account) ? account.name : std::string();
}

// Removes one value of the user's map; true when it was there.
bool Remove(CRegistryHive& hive, const std::string& key)
{
    CRegistryMap* map = hive.GetMap(HKEY_CURRENT_USER);
    if (!map)
        return false;
    const CRegistryMap::iterator entry = map->find(key);
    return entry != map->end() && hive.Delete(HKEY_CURRENT_USER, entry, key) == 1;
}
}  // namespace

std::string UserEnhancementHiveFile()
{
    SUserAccount account;
    std::string file;
    if (!LookupEffectiveUser(account) || !GenerateUserRegistryFilename(account.name.c_str(), eRegistryEnhance, file))
        return std::string();
    return file;
}

bool StoreLaunchTarget(const std::string& file, int32_t handle, const wchar_t* item)
{
    if (file.empty())
        return false;
    // A hive of its own for the file: the caller's current hive is left as it is.
    CRegistryHive hive(UserName().c_str(), nullptr, file.c_str(), nullptr);
    hive.LoadFromDisk(HKEY_CURRENT_USER, file);
    if (!hive.SetString(HKEY_CURRENT_USER, ItemKey(), item ? item : L"") ||
        !hive.SetDWORD(HKEY_CURRENT_USER, HandleKey(), static_cast<uint32_t>(handle)))
        return false;
    return hive.StoreToDisk(file, *hive.GetMap(HKEY_CURRENT_USER), HKEY_CURRENT_USER) == 1;
}

bool TakeLaunchTarget(const std::string& file, SLaunchTarget& target)
{
    if (file.empty())
        return false;
    CRegistryHive hive(UserName().c_str(), nullptr, file.c_str(), nullptr);
    if (!hive.LoadFromDisk(HKEY_CURRENT_USER, file))
        return false;
    std::wstring item;
    uint32_t handle = 0;
    const bool hasItem = hive.GetString(HKEY_CURRENT_USER, ItemKey(), item) != 0;
    const bool hasHandle = hive.GetDWORD(HKEY_CURRENT_USER, HandleKey(), handle) != 0;
    if (!hasItem && !hasHandle)
        return false;
    // Used once: the next start without a target opens the default page.
    Remove(hive, ItemKey());
    Remove(hive, HandleKey());
    hive.StoreToDisk(file, *hive.GetMap(HKEY_CURRENT_USER), HKEY_CURRENT_USER);
    if (item.empty())
        return false;
    target.item = item;
    target.handle = hasHandle ? handle : 0;
    return true;
}
