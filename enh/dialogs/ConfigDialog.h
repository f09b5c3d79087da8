// The base of the daemon's configuration dialogs: one modal dialog of the toolkit, run by dialog
// identifier. The dialogs' controls and procedures come with the dialogs layer.
#pragma once

#include <cstdint>

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

class wxDialog;

class CConfigDialog
{
public:
    CConfigDialog() : m_pDialog(nullptr), m_lDialogId(0) {}
    virtual ~CConfigDialog() {}
    CConfigDialog(const CConfigDialog&) = delete;
    CConfigDialog& operator=(const CConfigDialog&) = delete;

    // Shows the dialog modally on the GUI thread and answers its result (EndDialog's); -1 when it
    // cannot be shown (another thread). instance and parameter are not used.
    virtual int DialogBoxParam(void* instance, int32_t dialogId, HWND parent, intptr_t parameter);
    // The dialog while it is shown, else none.
    HWND GetWindow() const;
    int32_t GetDialogId() const { return m_lDialogId; }

protected:
    // Right after the dialog is made, and right before it goes.
    virtual void OnInitDialog() {}
    virtual void OnDestroy() {}

private:
    wxDialog* m_pDialog;
    int32_t m_lDialogId;
};
