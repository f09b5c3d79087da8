#include "OSDManager.h"

#include "DeviceKeyNames.h"
#include "RegistryEx.h"

const wchar_t COSDManager::kOSDKey[] = L"Software\\Qelvaro\\RavlinEnh\\OSD";

int COSDManager::IsOSDSupported(const wchar_t* familyKey)
{
    CRegistryEx key;
    const std::wstring path = JoinKeyPath({kOSDKey, familyKey ? familyKey : L""});
    if (!key.Open(HKEY_LOCAL_MACHINE, path.c_str(), 0))
        return 0;
    uint32_t supported = 0;
    return key.GetDWORD(L"OSDSupported", &supported) && supported != 0 ? 1 : 0;
}
