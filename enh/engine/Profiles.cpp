// Loading a profile of the user's settings, and the control panel's window as far as a profile
// load concerns it.
#include "RavlinEnh.h"

#include "EngineServices.h"
#include "Localizer.h"
#include "ProfileManager.h"
#include "TrayAction.h"
#include "WinMsg.h"
#include "WinHelpers.h"

#include <cwchar>

namespace
{
constexpr uint32_t kRestoreStateMessage = 0x8008;
// The tray's notification of a loaded profile, and its time-out.
constexpr uint32_t kProfileLoadedNotification = 7;
constexpr uint32_t kNotificationTimeout = 10;
// The failure box: OK.
constexpr long kFailureStyle = 0x0004;
}  // namespace

void CRavlinEnh::PostEngineMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    PostMessage(GetAppEventHandler(), message, wParam, lParam);
}

int CRavlinEnh::StartControlPanel() { return LaunchControlPanel(); }

std::wstring CRavlinEnh::ProfileFailureText(const wchar_t* profileName)
{
    return std::wstring(L"The profile \"") + (profileName ? profileName : L"") + L"\" could not be loaded.";
}

int CRavlinEnh::LoadProfile(CProfile* profile, bool notify)
{
    if (!profile)
        return 0;
    // The panel shows the settings it read: it is started again once it closes.
    if (m_ullControlPanelWindow)
        m_ulRestartPending = 1;
    m_DeviceList.SuspendDevices(-1);
    int result = 0;
    if (profile->Apply())
    {
        CheckZoneFlags();
        m_pQelAPI->RestoreState(0);
        m_DeviceList.ReInitZones();
        if (notify && m_pTrayAction)
            m_pTrayAction->ShowNotification(kProfileLoadedNotification, kNotificationTimeout,
                                            profile->GetDescription().c_str());
        CProfileManager* profiles = CProfileManager::GetInstance();
        profiles->SetCurrentProfile(profile);
        // The daemon's settings are read again once this has returned.
        PostEngineMessage(kRestoreStateMessage, 0, 0);
        profiles->SetSettingsChanged(0);
        result = 1;
    }
    else
    {
        const std::wstring caption = LoadResourceString(kProfilesCaption).ToStdWstring();
        g_pfnServiceMessageBox(nullptr, ProfileFailureText(profile->GetName().c_str()).c_str(), caption.c_str(),
                               kFailureStyle);
    }
    // The panel's settings dialog shows settings that are no longer there.
    CloseControlPanelDialog();
    m_DeviceList.ResumeDevices(-1);
    return result;
}

int CRavlinEnh::OnControlPanelWindow(uint64_t window)
{
    m_ullControlPanelWindow = window;
    if (window == 0 && m_ulRestartPending)
    {
        m_ulRestartPending = 0;
        StartControlPanel();
    }
    return 1;
}
