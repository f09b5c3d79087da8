// The profiles dialog (dialog 1242): while it is shown the engine knows it is open, so that the
// tray and the daemon's messages open no second one. Every way of closing it ends it with OK.
// Its list and buttons come with the profiles.
#pragma once

#include "ConfigDialog.h"

class CProfilesConfigDlg : public CConfigDialog
{
public:
    static constexpr int32_t kDialogId = 1242;
    static constexpr int32_t kCloseButtonId = 1277;

    CProfilesConfigDlg() : m_bSetOpenMark(false) {}
    // Clears the open mark also when the run was ended from outside the procedure.
    ~CProfilesConfigDlg() override;

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;

private:
    void CloseDialog(HWND window);

    bool m_bSetOpenMark;
};
