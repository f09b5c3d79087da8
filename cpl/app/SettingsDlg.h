// The settings dialog of one pointing device: a described dialog whose controls come from the
// description key chosen by the device's kind, with a navigation tree of feature pages on the left
// and Defaults (or Restore All Defaults), OK, Cancel and Apply below. Every change reaches the
// device at once through the dialog's own settings model; OK and Apply commit, Cancel undoes what
// was not committed. While it is open the dialog is announced to the enhancements daemon, which
// may ask the panel to close it.
#pragma once

#include "QelDialog.h"
#include "QelTreeCtrl.h"
#include "TreeButtons.h"

#include <wx/window.h>

#include <cstdint>
#include <memory>
#include <string>

class CPage;
class CQelProps;
class CRegistryKey;
class wxBitmap;
class wxBoxSizer;
class wxButton;
class wxHyperlinkCtrl;
class wxPaintEvent;
class wxStaticBitmap;

class CSettingsDlg : public CQelDialog
{
public:
    // Window ids of the dialog's own windows.
    static constexpr int kTreeId = 1319;
    static constexpr int kPageBoxId = 1431;
    static constexpr int kRestorePageDefaultsId = 1470;
    static constexpr int kRestoreAllDefaultsId = 1471;
    static constexpr int kDefaultsId = 1002;
    static constexpr int kHotLinkId = 1401;
    static constexpr int kInfoId = 2035;
    static constexpr int kSaveProfileId = 2036;
    static constexpr int kOkId = 5100;
    static constexpr int kCancelId = 5101;
    static constexpr int kApplyId = 5102;
    // Templates with layouts of their own.
    static constexpr int kTemplateHelpPane = 236;
    static constexpr int kTemplateTall = 2025;
    // Texts.
    static constexpr uint32_t kSelectItemText = 1501;          // "Select an item"
    static constexpr uint32_t kRestoreAllText = 1628;          // "Restore All &Defaults"
    static constexpr uint32_t kRestorePageText = 1629;         // "Restore Pa&ge Defaults"
    static constexpr uint32_t kInfoText = 2033;                // "Info"
    static constexpr uint32_t kSaveProfileText = 2034;         // "Save Profile"
    static constexpr uint32_t kRestoreAllQuestionText = 1942;  // asked before restoring everything
    static constexpr uint32_t kWarningText = 1202;             // "Warning"
    static constexpr uint32_t kErrorText = 1448;               // "Error"
    // To the daemon: the dialog opened (its handle and the device) or closed (0, 0).
    static constexpr uint32_t kEnhSettingsDialog = 0x8018;
    // Device properties.
    static constexpr uint32_t kDeviceKindProperty = 0x10000102;
    static constexpr uint32_t kDeviceSubKindProperty = 0x10000107;
    static constexpr uint32_t kControlsVariantItem = 0x1000374;
    // Characters of the launch item's name, the terminator included.
    static constexpr size_t kLaunchNameCharacters = 64;
    // The description keys.
    static const wchar_t* const kControlsKey;
    static const wchar_t* const kButtonControlsKey;
    static const wchar_t* const kNubletControlsKey;
    static const wchar_t* const kButtonNubletControlsKey;
    static const wchar_t* const kMMBControlsKey;
    static const wchar_t* const kOSDControlsKey;
    static const wchar_t* const kControlBarControlsKey;
    static const char* const kMissingDescriptionText;

    // The Apply button of the open settings dialog, or none.
    static wxButton* s_pCWndApply;

    CSettingsDlg(wxWindow* parent, int32_t deviceHandle, CQelProps* model, int templateId, int32_t secondary);
    ~CSettingsDlg() override;

    int OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    int BuildControls() override;
    void OnPageSelected(CQelCtrl* control) override;

    void OnApply();
    void OnDefaults();
    void OnRestorePageDefaults() { OnDefaults(); }
    void OnRestoreAllDefaults();
    // Enables or disables the Apply button of the open settings dialog.
    static void EnableApply(int flag);

    // The description key the device's kind chose (before the variant).
    static std::wstring BaseKeyFor(int32_t kind, int32_t subKind, int32_t secondary, int osdSupported);
    // Opens the base key followed by the variant in decimal when the variant is not 0 and that key
    // exists, else the base key; the path opened, empty when neither opened.
    static std::wstring OpenDescriptionKey(CRegistryKey& key, const std::wstring& base, int32_t variant);
    // The value sent with the opening message and accepted by a close request: non-zero, never
    // reused within the process.
    uint64_t GetDialogHandle() const { return m_ullHandle; }
    // The description key that was opened, empty when none.
    const std::wstring& GetDescriptionKey() const { return m_sDescriptionKey; }
    CQelTreeCtrl* GetTree() const { return m_pTree; }
    wxTreeItemId GetSelectedItem() const { return m_SelectedItem; }

    wxHyperlinkCtrl* m_pHotLink = nullptr;
    CQelTreeCtrl* m_pTree = nullptr;
    QelTreeCtrlButtonDecorator m_Decorator;
    int32_t m_lDeviceHandle = -1;
    int32_t m_lDeviceKind = 0;
    int32_t m_lDeviceSubKind = 0;
    int32_t m_bSecondary = 0;
    CPage* m_pParentPage = nullptr;
    wchar_t m_szLaunchItemName[kLaunchNameCharacters] = {};
    wxTreeItemId m_SelectedItem;
    int m_bRestoreAllDefaults = 0;
    int m_bHideSaveProfileButton = 0;
    int m_bHideInfoButton = 0;
    uint32_t m_dwDefaultButtonTextID = 0;
    int m_bOSDSupported = 0;
    int m_bSelectedControlTreeItemBeExpanded = 0;
    int32_t m_lDefaultButtonLeft = 10;
    int32_t m_lDefaultButtonWidth = 100;

private:
    // The daemon's client exists and the settings model found the daemon's window.
    bool DaemonPresent() const;
    void TellDaemon(uint32_t message, uint64_t wParam, int64_t lParam) const;
    wxWindow* Child(int id) const;
    wxButton* ChildButton(int id) const;
    // The tree item of an entry control, or none.
    wxTreeItemId ItemOf(CQelCtrl* control) const;
    void ChooseInitialItem();
    void SelectLaunchItem();
    void ShowImages();
    void LayoutDialog();
    // Ends the dialog's run with the result (and goes, when it is the program's main window).
    void Finish(int result);

    std::unique_ptr<CSettingsProps> m_pOwnedSettings;
    std::unique_ptr<wxBoxSizer> m_pBottomSizer;
    // The hyperlink's place in the bottom row, -1 when it has none.
    int m_iHotLinkIndex = -1;
    uint64_t m_ullHandle = 0;
    bool m_bAnnounced = false;
    std::wstring m_sDescriptionKey;
    static uint64_t s_ullLastHandle;
};

// The maker's logo on a white ground, centred in the window.
class StaticQelLogoWindow : public wxWindow
{
public:
    // "/opt/Qelvaro/Ravlin/QelLogo.bmp".
    static const char* const kLogoPath;

    explicit StaticQelLogoWindow(wxWindow* parent);
    ~StaticQelLogoWindow() override;
    void OnPaintEvent(wxPaintEvent& event);

    std::unique_ptr<wxBitmap> m_pLogo;
};
