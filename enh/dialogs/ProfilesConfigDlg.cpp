#include "ProfilesConfigDlg.h"

#include "RavlinEnh.h"

CProfilesConfigDlg::~CProfilesConfigDlg()
{
    if (m_bSetOpenMark)
        CRavlinEnh::s_lProfilesDialogOpen = 0;
}

int CProfilesConfigDlg::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t)
{
    switch (message)
    {
    case WM_INITDIALOG:
        MirrorIfRTL(window);
        if (CRavlinEnh::s_lProfilesDialogOpen)
            return 1;
        CRavlinEnh::s_lProfilesDialogOpen = 1;
        m_bSetOpenMark = true;
        return 1;
    case WM_COMMAND:
    {
        const uint32_t control = static_cast<uint32_t>(wParam) & 0xFFFF;
        if (control != kCloseButtonId && control != wxID_CANCEL)
            return 0;
        CloseDialog(window);
        return 1;
    }
    case WM_CLOSE:
        CloseDialog(window);
        return 1;
    default:
        return 0;
    }
}

void CProfilesConfigDlg::CloseDialog(HWND window)
{
    if (m_bSetOpenMark)
        CRavlinEnh::s_lProfilesDialogOpen = 0;
    m_bSetOpenMark = false;
    ::EndDialog(window, wxID_OK);
}
