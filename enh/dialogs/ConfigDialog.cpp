#include "ConfigDialog.h"

#include "WinEmu.h"

#include <wx/dialog.h>

int CConfigDialog::DialogBoxParam(void*, int32_t dialogId, HWND parent, intptr_t)
{
    if (!IsOnGuiThread(__func__))
        return -1;
    m_lDialogId = dialogId;
    m_pDialog = new wxDialog(WindowOf(parent), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxDEFAULT_DIALOG_STYLE, "ConfigDialog" + std::to_string(dialogId));
    OnInitDialog();
    const int result = m_pDialog->ShowModal();
    OnDestroy();
    m_pDialog->Destroy();
    m_pDialog = nullptr;
    return result;
}

HWND CConfigDialog::GetWindow() const { return HwndOf(m_pDialog); }
