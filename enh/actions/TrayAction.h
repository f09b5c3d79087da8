// The tray action (action type 4): the tray icon and its menu. Here is what the engine keeps of
// it: the icon mode with its load and save, the menu's rebuild and the temporary icon; the icon,
// the menu's items and the notifications come with the tray.
#pragma once

#include "Action.h"

#include <string>
#include <tuple>
#include <vector>

class CMultiLevelRegistryKey;

class CTrayAction : public CAction
{
public:
    static constexpr uint32_t kType = 4;
    // "TrayIcon" when none is stored, and the bits a mode may hold.
    static constexpr uint32_t kDefaultTrayIcon = 0x11;
    static constexpr uint32_t kTrayIconBits = 0x31;

    CTrayAction() : CAction(kType), m_ulTrayIcon(kDefaultTrayIcon), m_bTemporaryIcon(0), m_ulTemporaryIcon(0), m_ulMenuBuilds(0) {}

    // Makes the icon ready: 1 when the tray can work (0 and the engine goes on without it). The
    // icon itself comes with the tray.
    int Initialize() { return 1; }
    // Rebuilds the menu from the settings.
    void BuildPopupMenu() { ++m_ulMenuBuilds; }
    uint32_t GetMenuBuilds() const { return m_ulMenuBuilds; }
    // Redraws the icon (it goes when no managed device is left); the redraws are counted until the
    // icon itself comes with the tray.
    void RefreshIcon() { ++m_ulIconRefreshes; }
    uint32_t GetIconRefreshes() const { return m_ulIconRefreshes; }
    // 0 for a mode with bits outside 0x31; else the mode (or, while a temporary icon is shown, only
    // the icon shown) becomes it: 1.
    int SetTrayIcon(uint32_t mode);
    // The temporary icon while one is shown, else the mode.
    uint32_t GetTrayIcon() const { return m_bTemporaryIcon ? m_ulTemporaryIcon : m_ulTrayIcon; }
    // The stored "TrayIcon", 0x11 when none is.
    uint32_t QueryTrayIcon(CMultiLevelRegistryKey& key);
    // Writes "TrayIcon" to the key's front level; the write's result.
    int SaveSettings(CMultiLevelRegistryKey& key);
    // Takes the stored mode; 1 once it is read.
    int LoadSettings(CMultiLevelRegistryKey& key);
    // Shows icon in place of the mode until EndTemporaryIcon.
    void ShowTemporaryIcon(uint32_t icon) { m_bTemporaryIcon = 1, m_ulTemporaryIcon = icon; }
    bool IsTemporaryIconShown() const { return m_bTemporaryIcon != 0; }
    // Ends the temporary icon and redraws.
    void EndTemporaryIcon()
    {
        m_bTemporaryIcon = 0;
        RefreshIcon();
    }
    // The notification hook: this platform shows no notifications, 0. The calls are kept as
    // (kind, time-out, text) until the tray's balloons exist.
    int ShowNotification(uint32_t kind, uint32_t timeout, const wchar_t* text)
    {
        m_Notifications.emplace_back(kind, timeout, text ? text : L"");
        return 0;
    }
    std::vector<std::tuple<uint32_t, uint32_t, std::wstring>> m_Notifications;

private:
    uint32_t m_ulTrayIcon;
    int32_t m_bTemporaryIcon;
    uint32_t m_ulTemporaryIcon;
    uint32_t m_ulMenuBuilds;
    uint32_t m_ulIconRefreshes = 0;
};
