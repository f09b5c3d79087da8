// A dialog described by a registry key: a toolkit dialog that is also the control manager of its
// controls. Its size, buttons, caption, hyperlink and help pane come from the description; its
// buttons move the controls' values through the settings model. The factory makes sub-dialogs that
// a control opens and the one rich-text help dialog; the settings dialog derives from it.
#pragma once

#include "QelCtlMgr.h"

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <string>

class CQelCtrl;
class CQelHelp;
class CSettingsProps;
class wxBoxSizer;
class wxButton;
class wxHyperlinkCtrl;

class CQelDialog : public wxDialog, public CQelCtlMgr
{
public:
    static constexpr int kHelpDialogTemplate = 395;
    static constexpr int kSubDialogTemplate = 396;
    // Window ids of the buttons and the fixed windows.
    static constexpr int kOkButtonId = 5100;
    static constexpr int kCancelButtonId = 5101;
    static constexpr int kApplyButtonId = 1073;
    static constexpr int kDefaultsButtonId = 1002;
    static constexpr int kCloseButtonId = 5001;
    static constexpr int kHelpButtonId = 5009;
    static constexpr int kHyperlinkId = 1401;
    static constexpr int kHelpPaneId = 1334;
    // Caption, system menu and close box.
    static constexpr long kDialogStyle = 0x20001800;
    // Read-only, multi-line.
    static constexpr long kHelpPaneStyle = 0x30;
    // DialogType bits.
    static constexpr uint32_t kDialogTypeModal = 0x01;
    static constexpr uint32_t kDialogTypeSubDialog = 0x02;
    static constexpr uint32_t kDialogTypeHelpPane = 0x08;
    static constexpr uint32_t kDialogTypeRTFHelp = 0x10;
    // EnabledButtons bits 0-7 (bits 8-15 hold the default button's code, one of these).
    static constexpr uint32_t kButtonOK = 0x01;
    static constexpr uint32_t kButtonCancel = 0x02;
    static constexpr uint32_t kButtonApply = 0x04;
    static constexpr uint32_t kButtonDefaults = 0x08;
    static constexpr uint32_t kButtonClose = 0x10;
    static constexpr uint32_t kButtonHelp = 0x20;
    // "&Defaults".
    static constexpr uint32_t kDefaultsText = 130;
    // To the daemon: a dialog closed or restored its defaults.
    static constexpr uint32_t kEnhDialogClosed = 0x8029;
    // Description defaults.
    static constexpr uint32_t kDefaultWidth = 610;
    static constexpr uint32_t kDefaultHeight = 340;
    // What a described height holds beyond the dialog's own (its caption).
    static constexpr int32_t kCaptionHeight = 29;
    // The button row: its distance from the described bottom, its height, and the buttons' size.
    static constexpr int32_t kButtonRowFromBottom = 67;
    static constexpr int32_t kButtonRowHeight = 33;
    static constexpr int32_t kButtonWidth = 80;
    static constexpr int32_t kCreatedButtonWidth = 100;
    static constexpr int32_t kHotLinkWidth = 132;
    static constexpr int32_t kHotLinkHeight = 26;

    // The rich-text help dialog; cleared when it goes.
    static CQelDialog* s_pRTFHelpDialog;

    // The settings dialog's form: no description yet (the manager on the key "Invalid").
    CQelDialog(int templateId, wxWindow* owner);
    // The factory's form: the manager on the key path with these settings, the description read at once.
    CQelDialog(CSettingsProps* settings, const wchar_t* keyPath, wxWindow* owner, int templateId);
    ~CQelDialog() override;

    // The template id; the dialog back to modal without root, help pane and Apply button, not displayed.
    void Reset(int templateId);

    // Makes the buttons and the controls' windows the first time; then shows the dialog modally
    // (its result) or shows (flag set) or hides it.
    virtual int Display(int flag);
    // Direction, registration, title, size, control windows, buttons, hyperlink and help pane. 1.
    virtual int OnInitDialog();
    virtual void OnCancel();
    virtual void OnOK();
    virtual void CreateButtons();
    // Reads the dialog's values and builds its controls.
    virtual void LoadDescription();

    void OnHelpBttn();
    void OnClose();
    void OnDefaults();
    void OnApply();

    // The Apply button, when the dialog has one.
    void EnableApply(int flag);
    // Enables or disables the owner; an owner that is a described dialog reloads its top-level
    // values when enabled again.
    void EnableOwner(int flag);
    void ApplyRightToLeft();
    // The help pane with DialogType 0x08; 0 when it could not be made.
    int CreateHelpPane();
    void LayoutHelpPane();
    void CreateHotLink();
    // Shows, places and orders the buttons after previous.
    void PlaceButtons(wxWindow* previous);
    void SetDefaultButton(int windowId);

    int IsDisplayed() const { return m_bDisplayed; }
    // The described height (the dialog keeps 29 less).
    int32_t DescribedHeight() const { return m_iDialogHeight + kCaptionHeight; }

    CQelHelp* m_pHelp = nullptr;
    int m_bDisplayed = 0;
    uint32_t m_dwDialogType = 1;
    wxButton* m_pApplyButton = nullptr;
    wxWindow* m_pOwner = nullptr;
    std::wstring m_sHotLinkURL;
    wxHyperlinkCtrl* m_pHyperLink = nullptr;
    int32_t m_iDialogWidth = kDefaultWidth;
    int32_t m_iDialogHeight = kDefaultHeight - kCaptionHeight;
    CQelCtrlListEntry* m_pDescriptionRoot = nullptr;
    uint32_t m_dwEnabledButtons = 0;
    int32_t m_lHotLinkLeft = 0;
    int32_t m_lHotLinkTop = 0;
    int m_iTemplateId = 0;

private:
    wxButton* Button(int windowId) const;
    wxButton* AddButton(int windowId, const wxString& label, void (CQelDialog::*handler)());
    // What OK and Cancel do after their values: a sub-dialog or the help dialog is hidden, another
    // non-modal dialog goes.
    void DismissAfterButton();
    // Hides the dialog and the help dialog and gives the owner back.
    void HideAndReleaseOwner();
    // 0x8029 to the daemon, when the settings model knows it.
    void TellDaemonClosed();

    std::unique_ptr<wxBoxSizer> m_pButtonRow;
};

// Shows the help topics of a control (and of its neighbours) in the help pane; 1. A help dialog
// that was never displayed is only displayed.
int ShowControlHelp(CQelDialog* dialog, CQelCtrl* control);
