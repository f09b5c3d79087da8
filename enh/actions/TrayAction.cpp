#include "TrayAction.h"

#include "RegistryKey.h"

namespace
{
const wchar_t kTrayIcon[] = L"TrayIcon";
}

int CTrayAction::SetTrayIcon(uint32_t mode)
{
    if (mode & ~kTrayIconBits)
        return 0;
    if (m_bTemporaryIcon)
        m_ulTemporaryIcon = mode;
    else
        m_ulTrayIcon = mode;
    return 1;
}

uint32_t CTrayAction::QueryTrayIcon(CMultiLevelRegistryKey& key)
{
    uint32_t value = kDefaultTrayIcon;
    key.GetDWORD(kTrayIcon, &value, &kDefaultTrayIcon);
    return value;
}

int CTrayAction::SaveSettings(CMultiLevelRegistryKey& key) { return key.SetDWORD(kTrayIcon, m_ulTrayIcon) ? 1 : 0; }

int CTrayAction::LoadSettings(CMultiLevelRegistryKey& key)
{
    uint32_t value = m_ulTrayIcon;
    if (!key.GetDWORD(kTrayIcon, &value, &kDefaultTrayIcon))
        return 0;
    // A stored mode with foreign bits keeps the mode as it was.
    if (!(value & ~kTrayIconBits))
        m_ulTrayIcon = value;
    return 1;
}
