#include "ConfigSoundDialog.h"

#include "Localizer.h"
#include "PluginAction.h"

namespace
{
constexpr int32_t kOkButton = 5100;
constexpr int32_t kCancelButton = 5101;

void SetText(HWND dialog, int32_t control, uint32_t textId)
{
    ::SetDlgItemText(dialog, control, LoadResourceString(textId).wc_str());
}
}  // namespace

CConfigSoundDialog::CConfigSoundDialog(CPluginAction* owner, int32_t device, uint32_t zone)
    : m_lZoneCode(static_cast<int32_t>(zone)), m_lDeviceIndex(device), m_pOwner(owner)
{
}

int CConfigSoundDialog::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t)
{
    const bool sounds = m_pOwner && m_pOwner->IsSoundConfigEnabled();
    switch (message)
    {
    case WM_INITDIALOG:
        SetWindowTextFromId(window, kTitleText);
        SetText(window, kLabel, kLabelText);
        SetText(window, kBrowseButton, kBrowseText);
        ::SetDlgItemText(window, kSoundField, GetInitialText());
        ::SendDlgItemMessage(window, kSoundField, EM_SETSEL, 0, -1);
        ::SendDlgItemMessage(window, kSoundField, EM_LIMITTEXT, kSoundLimit, 0);
        MirrorIfRTL(window);
        return 0;
    case WM_COMMAND:
        switch (wParam & 0xFFFF)
        {
        case kBrowseButton:
            if (m_pOwner)
                m_pOwner->BrowseSoundFile(window);
            return 1;
        case kTestButton:
            // The path is read; this platform plays no sounds.
            if (sounds)
                CPluginAction::ReadSoundField(window);
            return 1;
        case kOkButton:
            // A refused store is said and the dialog stays open; the store changed nothing then.
            if (sounds && !m_pOwner->SaveSoundParameter(window, m_lDeviceIndex, static_cast<uint32_t>(m_lZoneCode)))
            {
                ShowStoreRefused(window, kSoundWhatText);
                return 1;
            }
            ::EndDialog(window, 1);
            return 1;
        case kCancelButton:
            ::EndDialog(window, 0);
            return 1;
        default:
            return 0;
        }
    case WM_CLOSE:
        ::EndDialog(window, 0);
        return 1;
    default:
        return 0;
    }
}
