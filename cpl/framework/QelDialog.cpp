#include "QelDialog.h"

#include "DisplayMgr.h"
#include "Localizer.h"
#include "Paths.h"
#include "QelCtrlListEntry.h"
#include "QelDescription.h"
#include "QelHelp.h"
#include "RegistryKey.h"
#include "SettingsProps.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>

#include <vector>

CQelDialog* CQelDialog::s_pRTFHelpDialog = nullptr;

namespace
{
const wchar_t* const kPanelKey = L"Software\\Qelvaro\\RavlinCpl";
const wchar_t* const kInvalidKey = L"Invalid";
// Shown only while the description gives no address, that is never.
const char* const kPlaceholderAddress = "https://qelvaro.invalid/";
constexpr uint32_t kHotLinkBytes = 16384;
constexpr uint32_t kCaptionBytes = 16384;
constexpr uint32_t kHelpPathBytes = 2048;

// A string value read as it stands (no small-screen variant); empty when absent.
std::wstring ReadRawString(CRegistryEx& key, const wchar_t* name, uint32_t bytes)
{
    if (!key.IsOpen())
        return std::wstring();
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    uint32_t size = bytes;
    if (!key.GetString(name, buffer.data(), &size, L""))
        return std::wstring();
    buffer.back() = L'\0';
    return buffer.data();
}

uint32_t ReadRawDWORD(CRegistryEx& key, const wchar_t* name)
{
    uint32_t value = 0;
    const uint32_t none = 0;
    if (key.IsOpen())
        key.GetDWORD(name, &value, &none);
    return value;
}

// The help file the panel's machine key names. An absolute path names a place of the
// installation, so it moves with the root the suite runs in.
std::wstring ResolveHelpPath(const std::wstring& path)
{
    if (path.empty() || path[0] != L'/')
        return path;
    const std::string resolved = QelvaroPath(wxString(path).ToStdString(wxConvUTF8));
    return wxString::FromUTF8(resolved.c_str()).ToStdWstring();
}

int Scaled(int value, double scale) { return static_cast<int>(value * scale); }
}  // namespace

CQelDialog::CQelDialog(int templateId, wxWindow* owner)
    : wxDialog(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, kDialogStyle),
      CQelCtlMgr(kInvalidKey),
      m_pOwner(owner)
{
    Reset(templateId);
}

CQelDialog::CQelDialog(CSettingsProps* settings, const wchar_t* keyPath, wxWindow* owner, int templateId)
    : wxDialog(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, kDialogStyle),
      CQelCtlMgr(keyPath),
      m_pOwner(owner)
{
    m_pSettings = settings;
    Reset(templateId);
    LoadDescription();
}

CQelDialog::~CQelDialog()
{
    if (s_pRTFHelpDialog == this)
        s_pRTFHelpDialog = nullptr;
    if (m_pHelp)
    {
        m_pHelp->Destroy();
        m_pHelp = nullptr;
    }
    // A sub-dialog that was displayed goes with its owner's windows; one that never was goes now.
    for (CQelDialog* subDialog : m_SubDialogs)
        if (subDialog && !subDialog->IsDisplayed())
            subDialog->Destroy();
    m_pButtonRow.reset();
}

void CQelDialog::Reset(int templateId)
{
    m_iTemplateId = templateId;
    m_dwDialogType = kDialogTypeModal;
    m_pDescriptionRoot = nullptr;
    m_pHelp = nullptr;
    m_pApplyButton = nullptr;
    m_bDisplayed = 0;
}

void CQelDialog::LoadDescription()
{
    CRegistryKey key;
    key.Open(HKEY_LOCAL_MACHINE, m_pRoot ? m_pRoot->m_Record.m_strKeyPath.c_str() : kInvalidKey, 0, 0, 0);
    m_pDescriptionRoot = m_pRoot;
    m_dwDialogType = GetDescriptionDWORD(&key, L"DialogType", kDialogTypeModal);
    CreateHelpPane();
    m_iDialogWidth = static_cast<int32_t>(GetDescriptionDWORD(&key, L"Width", kDefaultWidth));
    m_iDialogHeight = static_cast<int32_t>(GetDescriptionDWORD(&key, L"Height", kDefaultHeight)) - kCaptionHeight;
    m_dwEnabledButtons = GetDescriptionDWORD(&key, L"EnabledButtons", 0);
    m_sHotLinkURL = ReadRawString(key, L"HotLinkURL", kHotLinkBytes);
    m_lHotLinkLeft = static_cast<int32_t>(GetDescriptionDWORD(&key, L"HotLinkLeft", 0));
    m_lHotLinkTop = static_cast<int32_t>(GetDescriptionDWORD(&key, L"HotLinkTop", 0));
    BuildControls();
}

int CQelDialog::CreateHelpPane()
{
    if (!(m_dwDialogType & kDialogTypeHelpPane))
        return 1;
    CRegistryEx panel;
    panel.Open(HKEY_LOCAL_MACHINE, kPanelKey);
    const std::wstring path = ResolveHelpPath(ReadRawString(panel, L"PathToContextHelp", kHelpPathBytes));
    CQelHelp* pane = nullptr;
    try
    {
        pane = new CQelHelp(path.c_str());
    }
    catch (...)
    {
        return 0;
    }
    if (!pane->Create(this, kHelpPaneId, wxEmptyString, wxDefaultPosition, wxDefaultSize, kHelpPaneStyle))
    {
        delete pane;
        return 0;
    }
    m_pHelp = pane;
    m_pHelp->m_bDisplayHelpID = ReadRawDWORD(panel, L"DisplayHelpID");
    return 1;
}

int CQelDialog::Display(int flag)
{
    CreateButtons();
    m_bDisplayed = 1;
    if (m_dwDialogType & kDialogTypeModal)
        return ShowModal();
    Show(flag != 0);
    return 1;
}

wxButton* CQelDialog::AddButton(int windowId, const wxString& label, void (CQelDialog::*handler)())
{
    wxButton* button = new wxButton(this, windowId, label, wxDefaultPosition, wxSize(kCreatedButtonWidth, -1));
    button->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { (this->*handler)(); });
    return button;
}

wxButton* CQelDialog::Button(int windowId) const
{
    for (wxWindow* child : GetChildren())
        if (child->GetId() == windowId)
            if (wxButton* button = dynamic_cast<wxButton*>(child))
                return button;
    return nullptr;
}

void CQelDialog::CreateButtons()
{
    if (m_bDisplayed)
        return;
    if (m_iTemplateId == kSubDialogTemplate)
    {
        // Cancel, Help and Close take the toolkit's labels of their standard ids.
        AddButton(kOkButtonId, wxT("OK"), &CQelDialog::OnOK)->SetDefault();
        AddButton(kCancelButtonId, wxEmptyString, &CQelDialog::OnCancel);
        AddButton(kApplyButtonId, wxEmptyString, &CQelDialog::OnApply);
        AddButton(kDefaultsButtonId, LoadResourceString(kDefaultsText), &CQelDialog::OnDefaults);
        AddButton(kCloseButtonId, wxEmptyString, &CQelDialog::OnClose);
        AddButton(kHelpButtonId, wxEmptyString, &CQelDialog::OnHelpBttn);
    }
    else if (m_iTemplateId == kHelpDialogTemplate)
    {
        AddButton(kCloseButtonId, wxEmptyString, &CQelDialog::OnClose);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnClose(); });
    }
    OnInitDialog();
    m_bDisplayed = 1;
}

int CQelDialog::OnInitDialog()
{
    ApplyRightToLeft();
    if ((m_dwDialogType & kDialogTypeModal) && m_pSettings)
        m_pSettings->SetDialogWindow(this);

    CRegistryKey key;
    key.Open(HKEY_LOCAL_MACHINE, m_pDescriptionRoot ? m_pDescriptionRoot->m_Record.m_strKeyPath.c_str() : kInvalidKey,
             0, 0, 0);
    const uint32_t captionId = GetDescriptionDWORD(&key, L"CaptionID", 0);
    if (captionId)
        SetTitle(LoadResourceString(captionId));
    else
    {
        std::vector<wchar_t> caption(kCaptionBytes / sizeof(wchar_t), L'\0');
        SetTitle(wxString(GetDescriptionString(&key, L"_Caption", caption.data(), kCaptionBytes, L"")));
    }
    if (wxButton* defaults = Button(kDefaultsButtonId))
        defaults->SetLabel(LoadResourceString(kDefaultsText));

    const CDisplayMgr& display = CDisplayMgr::Instance();
    SetClientSize(Scaled(m_iDialogWidth, display.m_dXScale), Scaled(m_iDialogHeight, display.m_dYScale));

    wxWindow* previous = this;
    if (m_pDescriptionRoot)
    {
        CreateControlWindows(m_pDescriptionRoot, this, m_pSettings, 0);
        previous = FinishControls(this);
    }
    PlaceButtons(previous);

    CreateHotLink();
    if (m_pDescriptionRoot)
        ShowTopLevel(m_pDescriptionRoot);
    EnableApply(0);
    LayoutHelpPane();

    if (s_pRTFHelpDialog && s_pRTFHelpDialog != this && s_pRTFHelpDialog->IsDisplayed() && s_pRTFHelpDialog->IsShown())
        OnHelpBttn();
    Centre(wxBOTH);
    return 1;
}

void CQelDialog::ApplyRightToLeft()
{
    if (!CLocalizer::IsRTLLanguage())
        return;
    CLocalizer::MirrorWindow(HwndOf(this));
    CLocalizer::MirrorDlgItem(static_cast<wxWindow*>(this), 1431);
    CLocalizer::MirrorDlgItem(static_cast<wxWindow*>(this), 1319);
}

void CQelDialog::PlaceButtons(wxWindow* previous)
{
    struct SButtonBit
    {
        int id;
        uint32_t bit;
    };
    // The row's order after Defaults and its stretch.
    static const SButtonBit kRow[] = {
        {kHelpButtonId, kButtonHelp},     {kOkButtonId, kButtonOK},       {kCancelButtonId, kButtonCancel},
        {kApplyButtonId, kButtonApply},   {kCloseButtonId, kButtonClose},
    };
    static const SButtonBit kTabOrder[] = {
        {kDefaultsButtonId, kButtonDefaults}, {kHelpButtonId, kButtonHelp},   {kOkButtonId, kButtonOK},
        {kCancelButtonId, kButtonCancel},     {kApplyButtonId, kButtonApply}, {kCloseButtonId, kButtonClose},
    };
    auto shown = [this](uint32_t bit) { return (m_dwEnabledButtons & bit) != 0; };

    for (const SButtonBit& entry : kTabOrder)
        if (wxButton* button = Button(entry.id))
            button->Show(shown(entry.bit));
    if (wxButton* apply = Button(kApplyButtonId))
        apply->Enable(shown(kButtonApply));
    if (wxButton* defaults = Button(kDefaultsButtonId))
        defaults->Enable(shown(kButtonDefaults));

    const CDisplayMgr& display = CDisplayMgr::Instance();
    m_pButtonRow.reset(new wxBoxSizer(wxHORIZONTAL));
    wxButton* defaults = Button(kDefaultsButtonId);
    if (defaults && shown(kButtonDefaults))
        m_pButtonRow->Add(defaults, 0, 0, 0);
    m_pButtonRow->AddStretchSpacer();
    bool first = true;
    for (const SButtonBit& entry : kRow)
    {
        wxButton* button = Button(entry.id);
        if (!button || !shown(entry.bit))
            continue;
        const wxSize size(Scaled(kButtonWidth, display.m_dXScale), Scaled(kButtonRowHeight, display.m_dYScale));
        button->SetMinSize(size);
        button->SetSize(size);
        m_pButtonRow->Add(button, 0, first ? 0 : wxLEFT, first ? 0 : 6);
        first = false;
    }
    m_pButtonRow->SetDimension(wxPoint(Scaled(10, display.m_dXScale),
                                       Scaled(DescribedHeight() - kButtonRowFromBottom, display.m_dYScale)),
                               wxSize(Scaled(m_iDialogWidth - 20, display.m_dXScale),
                                      Scaled(kButtonRowHeight, display.m_dYScale)));

    m_pApplyButton = shown(kButtonApply) ? Button(kApplyButtonId) : nullptr;

    static const int kDefaultCodes[][2] = {{0, kOkButtonId},  {1, kOkButtonId},       {2, kCancelButtonId},
                                           {4, kApplyButtonId}, {8, kDefaultsButtonId}, {16, kCloseButtonId},
                                           {32, kHelpButtonId}};
    const int code = static_cast<int>((m_dwEnabledButtons >> 8) & 0xFF);
    for (const auto& entry : kDefaultCodes)
    {
        if (entry[0] != code)
            continue;
        wxButton* button = Button(entry[1]);
        if (button && button->IsShown())
            SetDefaultButton(entry[1]);
    }

    for (const SButtonBit& entry : kTabOrder)
    {
        wxButton* button = Button(entry.id);
        if (!button || !shown(entry.bit))
            continue;
        if (previous)
            PlaceAfterInTabOrder(button, previous);
        previous = button;
    }
}

void CQelDialog::SetDefaultButton(int windowId)
{
    if (wxButton* button = Button(windowId))
        button->SetDefault();
}

void CQelDialog::CreateHotLink()
{
    const CDisplayMgr& display = CDisplayMgr::Instance();
    m_pHyperLink = new wxHyperlinkCtrl(this, kHyperlinkId, kPlaceholderAddress, kPlaceholderAddress, wxDefaultPosition,
                                       wxDefaultSize, 0x200009);
    m_pHyperLink->Show(!m_sHotLinkURL.empty());
    m_pHyperLink->SetSize(Scaled(m_lHotLinkLeft, display.m_dXScale), Scaled(m_lHotLinkTop, display.m_dYScale),
                          Scaled(kHotLinkWidth, display.m_dXScale), Scaled(kHotLinkHeight, display.m_dYScale));
    if (!m_sHotLinkURL.empty())
    {
        m_pHyperLink->SetLabel(m_sHotLinkURL);
        m_pHyperLink->SetURL(m_sHotLinkURL);
    }
}

void CQelDialog::LayoutHelpPane()
{
    if (!m_pHelp)
        return;
    // Above the Close button; without one, above the button row.
    const wxButton* close = Button(kCloseButtonId);
    const int bottom = close && close->IsShown()
                           ? close->GetPosition().y
                           : Scaled(DescribedHeight() - kButtonRowFromBottom, CDisplayMgr::Instance().m_dYScale);
    m_pHelp->SetSize(5, 5, GetClientSize().GetWidth() - 10, bottom - 10);
}

void CQelDialog::EnableApply(int flag)
{
    if (m_pApplyButton)
        m_pApplyButton->Enable(flag != 0);
}

void CQelDialog::EnableOwner(int flag)
{
    if (!m_pOwner)
        return;
    m_pOwner->Enable(flag != 0);
    CQelDialog* owner = dynamic_cast<CQelDialog*>(m_pOwner);
    if (flag && owner && owner->m_pRoot)
        owner->ReloadTopLevel(owner->m_pRoot);
}

void CQelDialog::TellDaemonClosed()
{
    if (m_pSettings && m_pSettings->m_ullDaemonToken)
        SendEnhMessage(kEnhDialogClosed, 0, 0);
}

void CQelDialog::HideAndReleaseOwner()
{
    Hide();
    if (s_pRTFHelpDialog && s_pRTFHelpDialog->IsDisplayed())
        s_pRTFHelpDialog->Hide();
    EnableOwner(1);
}

void CQelDialog::OnClose()
{
    if (this != s_pRTFHelpDialog)
        TellDaemonClosed();
    if (m_dwDialogType & kDialogTypeModal)
    {
        if (IsModal())
            EndModal(0);
    }
    else if (m_dwDialogType & (kDialogTypeSubDialog | kDialogTypeRTFHelp))
        HideAndReleaseOwner();
    else
        Destroy();
}

void CQelDialog::DismissAfterButton()
{
    if (m_dwDialogType & kDialogTypeModal)
        return;
    // The control that opens a sub-dialog and the help requests keep pointing at these dialogs.
    if (m_dwDialogType & (kDialogTypeSubDialog | kDialogTypeRTFHelp))
        HideAndReleaseOwner();
    else
        Destroy();
}

void CQelDialog::OnCancel()
{
    if (m_dwDialogType & kDialogTypeRTFHelp)
    {
        OnClose();
        return;
    }
    if (m_pSettings)
        m_pSettings->Revert();
    if (m_pDescriptionRoot)
    {
        m_pDescriptionRoot->PrepareReload();
        LoadValues(m_pDescriptionRoot);
    }
    DismissAfterButton();
}

void CQelDialog::OnOK()
{
    OnApply();
    DismissAfterButton();
}

void CQelDialog::OnApply()
{
    EnableApply(0);
    if (m_pDescriptionRoot)
        StoreValues(m_pDescriptionRoot);
    if (m_pSettings)
        m_pSettings->Apply();
    if (wxButton* ok = Button(kOkButtonId))
        ok->SetFocus();
}

void CQelDialog::OnDefaults()
{
    TellDaemonClosed();
    EnableApplyButtons(this, 1);
    if (m_pDescriptionRoot)
        RestoreDefaults(m_pDescriptionRoot, 1);
    if (wxButton* defaults = Button(kDefaultsButtonId))
        defaults->SetFocus();
}

void CQelDialog::OnHelpBttn()
{
    if (!m_pDescriptionRoot)
        return;
    CQelCtrl* last = m_pDescriptionRoot;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = m_pDescriptionRoot->m_Children.GetFirst(&position); child;
         child = m_pDescriptionRoot->m_Children.GetNext(&position))
        last = child;
    last->RunAction(CQelCtrl::kActionHelp, this, wxEmptyString);
}

int ShowControlHelp(CQelDialog* dialog, CQelCtrl* control)
{
    if (!control)
        return 1;
    // The help window's pane while that window is on the screen, else the dialog's own: a help
    // window that is not shown must not take the request (the help then showed nowhere). Only a
    // dialog without a pane of its own leaves its help to the help window.
    CQelDialog* help = CQelDialog::s_pRTFHelpDialog;
    CQelHelp* own = dialog && dialog != help ? dialog->m_pHelp : nullptr;
    CQelHelp* pane = nullptr;
    if (help && help->IsDisplayed() && help->IsShown())
        pane = help->m_pHelp;
    else if (own)
        pane = own;
    else if (help)
    {
        if (!help->IsDisplayed())
        {
            help->Display(0);
            return 1;
        }
        pane = help->m_pHelp;
    }
    if (!pane)
        return 1;
    CQelCtrl* parent = control->m_pParent;
    if (parent && control->m_dwType != CQelCtrl::kTypeListEntry)
    {
        CQelList<CQelCtrl>::Node* position = nullptr;
        for (CQelCtrl* sibling = parent->m_Children.GetFirst(&position); sibling;
             sibling = parent->m_Children.GetNext(&position))
        {
            if (sibling->m_dwType == CQelCtrl::kTypeListEntry || (sibling->m_dwVisibility & CQelCtrl::kVisibilityHidden))
                continue;
            pane->AddHelpID(sibling);
        }
        for (CQelCtrl* ancestor = parent; ancestor; ancestor = ancestor->m_pParent)
            pane->AddHelpID(ancestor);
    }
    else
        pane->AddHelpID(control);
    pane->ShowHelpIDs();
    return 1;
}
