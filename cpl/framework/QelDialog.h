// A dialog described by a registry key: a toolkit dialog that is also the control manager of its
// controls. The factory makes sub-dialogs that a control opens and the one rich-text help dialog.
#pragma once

#include "QelCtlMgr.h"

#include <wx/dialog.h>

#include <cstdint>

class CQelCtrl;
class CSettingsProps;
class wxButton;

class CQelDialog : public wxDialog, public CQelCtlMgr
{
public:
    static constexpr int kHelpDialogTemplate = 395;
    static constexpr int kSubDialogTemplate = 396;
    static constexpr int kApplyButtonId = 1073;
    // Caption, system menu and close box.
    static constexpr long kDialogStyle = 0x20001800;

    // The rich-text help dialog; cleared when it goes.
    static CQelDialog* s_pRTFHelpDialog;

    // The factory's form: the manager on the key path with these settings, owned by the window.
    CQelDialog(CSettingsProps* settings, const wchar_t* keyPath, wxWindow* owner, int templateId);
    ~CQelDialog() override;

    // Shows (flag set) or hides the dialog; it counts as displayed from then on.
    virtual int Display(int flag);
    // The Apply button, when the dialog has one.
    void EnableApply(int flag);
    // Enables or disables the owner; an owner that is a described dialog reloads its top-level
    // values when enabled again.
    void EnableOwner(int flag);
    // The help of this dialog's top-level controls in the help dialog.
    void OnHelpBttn();
    // Restores the defaults of the whole description and lets Apply commit them.
    void OnDefaults();
    int IsDisplayed() const { return m_bDisplayed; }

    wxWindow* m_pOwner = nullptr;
    int m_bDisplayed = 0;
    uint32_t m_dwDialogType = 1;
    wxButton* m_pApplyButton = nullptr;
    int m_iTemplateId = 0;
};

// Shows the help topics of a control (and of its neighbours) in the help pane; 1. A help dialog
// that was never displayed is only displayed.
int ShowControlHelp(CQelDialog* dialog, CQelCtrl* control);
