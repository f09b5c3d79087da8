#include "SettingsDlg.h"

#include "CloseDialogs.h"
#include "DBusCplServer.h"
#include "DBusEnhClient.h"
#include "DisplayMgr.h"
#include "Localizer.h"
#include "Page.h"
#include "Paths.h"
#include "QelCtrlListEntry.h"
#include "QelDescription.h"
#include "QelHelp.h"
#include "QelProps.h"
#include "QelTreeItemIterator.h"
#include "RavlinCplApp.h"
#include "RegistryKey.h"
#include "SettingsProps.h"
#include "StringMgr.h"
#include "WinEmu.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include <sys/stat.h>

#include <algorithm>
#include <cwchar>
#include <vector>

const wchar_t* const CSettingsDlg::kControlsKey = L"Software\\Qelvaro\\RavlinCpl\\Controls";
const wchar_t* const CSettingsDlg::kButtonControlsKey = L"Software\\Qelvaro\\RavlinCpl\\ButtonControls";
const wchar_t* const CSettingsDlg::kNubletControlsKey = L"Software\\qelvaro\\RavlinCpl\\NubletControls";
const wchar_t* const CSettingsDlg::kButtonNubletControlsKey = L"Software\\qelvaro\\RavlinCpl\\ButtonNubletControls";
const wchar_t* const CSettingsDlg::kMMBControlsKey = L"Software\\qelvaro\\RavlinCpl\\MMBControls";
const wchar_t* const CSettingsDlg::kOSDControlsKey = L"Software\\Qelvaro\\QelOSDCpl\\Controls";
const wchar_t* const CSettingsDlg::kControlBarControlsKey = L"Software\\Qelvaro\\RavlinCpl\\ControlBarControls";
const char* const CSettingsDlg::kMissingDescriptionText = "Registry entries for the Device could not be found.";
const char* const StaticQelLogoWindow::kLogoPath = "/opt/Qelvaro/Ravlin/QelLogo.bmp";

wxButton* CSettingsDlg::s_pCWndApply = nullptr;
uint64_t CSettingsDlg::s_ullLastHandle = 0;

namespace
{
const wchar_t* const kOSDKey = L"Software\\Qelvaro\\RavlinEnh\\OSD";
const char* const kStaticImageName = "StaticImg.png";
constexpr uint32_t kHotLinkCharacters = 2048;
// ConfigFlags of the root's children that steer the first selection.
constexpr uint32_t kConfigSkipEntry = 0x40;
constexpr uint32_t kConfigEnterEntry = 0x20;
constexpr uint32_t kGroupBoxType = 6;

bool IsTreeStyle(int style)
{
    return style == 8 || style == 9 || style == 13;
}

uint32_t ReadRawDWORD(const wchar_t* path, const wchar_t* name, uint32_t fallback)
{
    CRegistryEx key;
    if (!key.Open(HKEY_LOCAL_MACHINE, path, 0))
        return fallback;
    uint32_t value = fallback;
    key.GetDWORD(name, &value, &fallback);
    return value;
}

bool FileExists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A metric the toolkit may not know (no window manager): none counts as 0.
int Metric(wxSystemMetric metric, wxWindow* window)
{
    return std::max(0, wxSystemSettings::GetMetric(metric, window));
}

int MoveScaled(wxWindow* window, int x, int y, int width, int height)
{
    return CDisplayMgr::Instance().MoveWindowScaled(window, x, y, width, height, 1);
}

// The enabler that the controls reach through the framework.
const bool s_bEnablerRegistered = [] {
    CQelCtrl::s_pfnEnableSettingsApply = &CSettingsDlg::EnableApply;
    return true;
}();
}  // namespace

CSettingsDlg::CSettingsDlg(wxWindow* parent, int32_t deviceHandle, CQelProps* model, int templateId, int32_t secondary)
    : CQelDialog(templateId, parent)
{
    (void)s_bEnablerRegistered;
    m_lDeviceHandle = deviceHandle;
    m_lDeviceKind = 0;
    m_bSecondary = secondary;
    m_pParentPage = dynamic_cast<CPage*>(parent);
    if (model)
    {
        const std::wstring& name = model->m_sLaunchItem;
        const size_t length = std::min(name.size(), kLaunchNameCharacters - 1);
        std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), m_szLaunchItemName);
        m_szLaunchItemName[length] = L'\0';
    }

    m_pTree = new CQelTreeCtrl();
    m_pTree->Create(this, kTreeId, wxDefaultPosition, wxDefaultSize,
                    wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxSUNKEN_BORDER);
    new wxStaticBox(this, kPageBoxId, "Static Box");
    if (m_iTemplateId == kTemplateHelpPane)
        new wxButton(this, kRestorePageDefaultsId, LoadResourceString(kRestorePageText));

    m_pBottomSizer.reset(new wxBoxSizer(wxHORIZONTAL));
    m_pBottomSizer->Add(new wxButton(this, kDefaultsId, wxEmptyString));
    m_pBottomSizer->Add(new wxButton(this, kRestoreAllDefaultsId, wxEmptyString));
    if (m_iTemplateId == kTemplateHelpPane)
    {
        m_pHotLink = new wxHyperlinkCtrl(this, kHotLinkId, CPage::HotLinkLabel(CPage::kDefaultHotLinkURL),
                                         CPage::kDefaultHotLinkURL);
        m_iHotLinkIndex = static_cast<int>(m_pBottomSizer->GetItemCount());
        m_pBottomSizer->Add(m_pHotLink, 1, wxALIGN_CENTER_VERTICAL);
    }
    else
        m_pBottomSizer->AddStretchSpacer();
    // The stretch before them keeps OK, Cancel and Apply at the row's right end.
    m_pBottomSizer->Add(new wxButton(this, kOkId));
    m_pBottomSizer->Add(new wxButton(this, kCancelId), 0, wxLEFT, 6);
    wxButton* apply = new wxButton(this, kApplyId);
    m_pBottomSizer->Add(apply, 0, wxLEFT, 6);
    // What the framework's controls enable when a value changes.
    m_pApplyButton = apply;

    const auto bindButton = [this](int id, void (CSettingsDlg::*handler)()) {
        Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { (this->*handler)(); }, id);
    };
    bindButton(kDefaultsId, &CSettingsDlg::OnDefaults);
    bindButton(kRestorePageDefaultsId, &CSettingsDlg::OnRestorePageDefaults);
    bindButton(kRestoreAllDefaultsId, &CSettingsDlg::OnRestoreAllDefaults);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, kOkId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, kCancelId);
    bindButton(kApplyId, &CSettingsDlg::OnApply);
    // Closing the window (the window manager's close box, a close request of the daemon) is Cancel.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });

    m_pDescriptionRoot = m_pRoot;
    m_pOwnedSettings.reset(new CSettingsProps(deviceHandle, model, secondary));
    m_pSettings = m_pOwnedSettings.get();
    if (m_pSettings->Primary().m_lHandle == -1)
        m_lDeviceKind = 1;
    else
        m_lDeviceKind = m_pSettings->Primary().Property(kDeviceKindProperty);
    m_lDeviceSubKind = m_pSettings->Primary().Get() ? m_pSettings->Primary().Property(kDeviceSubKindProperty) : 0;

    m_bOSDSupported = ReadRawDWORD(kOSDKey, L"OSDSupported", 0) != 0;
    m_dwDialogType = ReadRawDWORD(kOSDKey, L"DialogType", kDialogTypeModal);
    if (m_iTemplateId == kTemplateHelpPane)
        m_dwDialogType |= kDialogTypeHelpPane;
    m_bSelectedControlTreeItemBeExpanded = ReadRawDWORD(kControlsKey, L"SelectedControlTreeItemBeExpanded", 0) != 0;
    CreateHelpPane();
    if (!BuildControls())
        QelMessageBox(HwndOf(this), wxString(kMissingDescriptionText).wc_str(), L"Error", wxOK);
}

CSettingsDlg::~CSettingsDlg()
{
    if (s_pCWndApply == m_pApplyButton)
        s_pCWndApply = nullptr;
    if (m_bDisplayed && m_bAnnounced && DaemonPresent())
        TellDaemon(kEnhSettingsDialog, 0, 0);
    if (CDBusCplServer::GetAnnouncedDialog() == this)
        CDBusCplServer::SetAnnouncedDialog(nullptr, 0);
    // The feed stops before the controls that receive its packets go.
    m_pSettings = nullptr;
    m_pOwnedSettings.reset();
    m_pBottomSizer.reset();
}

std::wstring CSettingsDlg::BaseKeyFor(int32_t kind, int32_t subKind, int32_t secondary, int osdSupported)
{
    std::wstring key = secondary ? kButtonControlsKey : kControlsKey;
    if (kind == 4 || kind == 5)
        key = secondary ? kButtonNubletControlsKey : kNubletControlsKey;
    if (subKind == 15)
        key = kMMBControlsKey;
    if (kind == 8 || kind == 9)
        key = osdSupported ? kOSDControlsKey : kControlBarControlsKey;
    return key;
}

int CSettingsDlg::BuildControls()
{
    const std::wstring base = BaseKeyFor(m_lDeviceKind, m_lDeviceSubKind, m_bSecondary, m_bOSDSupported);
    const int32_t variant = m_pSettings ? m_pSettings->Primary().Property(kControlsVariantItem) : 0;
    CRegistryKey key;
    m_sDescriptionKey = OpenDescriptionKey(key, base, variant);
    // Without a description the dialog still opens, empty, and says why.
    if (m_sDescriptionKey.empty())
        return 0;
    m_pRoot->ReInit(&key);
    m_pTree->LoadStyle(&key);
    m_lDefaultButtonLeft = static_cast<int32_t>(GetDescriptionDWORD(&key, L"DefaultButtonLeft", 10));
    m_lDefaultButtonWidth = static_cast<int32_t>(GetDescriptionDWORD(&key, L"DefaultButtonWidth", 100));
    return CQelCtlMgr::BuildControls();
}

std::wstring CSettingsDlg::OpenDescriptionKey(CRegistryKey& key, const std::wstring& base, int32_t variant)
{
    if (variant != 0)
    {
        const std::wstring path = base + std::to_wstring(variant);
        if (key.Open(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, 0))
            return path;
    }
    return key.Open(HKEY_LOCAL_MACHINE, base.c_str(), 0, 0, 0) ? base : std::wstring();
}

bool CSettingsDlg::DaemonPresent() const
{
    return CDBusEnhClient::s_pInstance && m_pSettings && m_pSettings->m_ullDaemonToken != 0;
}

void CSettingsDlg::TellDaemon(uint32_t message, uint64_t wParam, int64_t lParam) const
{
    SendEnhMessage(message, wParam, lParam);
}

wxWindow* CSettingsDlg::Child(int id) const
{
    for (wxWindow* child : GetChildren())
        if (child->GetId() == id)
            return child;
    return nullptr;
}

wxButton* CSettingsDlg::ChildButton(int id) const
{
    return dynamic_cast<wxButton*>(Child(id));
}

wxTreeItemId CSettingsDlg::ItemOf(CQelCtrl* control) const
{
    if (!control)
        return wxTreeItemId();
    for (CQelTreeItemIterator it(m_pTree); !it.AtEnd(); it.Next())
        if (m_pTree->GetItemControl(it.GetItem()) == control)
            return it.GetItem();
    return wxTreeItemId();
}

int CSettingsDlg::OnInitDialog()
{
    ApplyRightToLeft();
    m_pSettings->SetDialogWindow(this);
    if (DaemonPresent())
    {
        // An id of this dialog, never its address: the daemon only hands it back.
        m_ullHandle = ++s_ullLastHandle;
        TellDaemon(kEnhSettingsDialog, m_ullHandle, m_lDeviceHandle);
        CDBusCplServer::SetAnnouncedDialog(this, m_ullHandle);
        m_bAnnounced = true;
    }

    const wchar_t* panel = CDisplayMgr::s_csRegPath;
    m_bRestoreAllDefaults = ReadRawDWORD(panel, L"RestoreAllDefaults", 0) != 0;
    m_dwDefaultButtonTextID = ReadRawDWORD(panel, L"DefaultButtonTextID", 0);
    m_bHideSaveProfileButton = ReadRawDWORD(panel, L"HideSaveProfileButton", 0) != 0;
    m_bHideInfoButton = ReadRawDWORD(panel, L"HideInfoButton", 0) != 0;

    SetTitle(m_pSettings->GetDialogTitle());
    CreateControlWindows(m_pDescriptionRoot, this, m_pSettings, 0);

    m_pTree->DeleteAllItems();
    m_pTree->AddItems(m_pDescriptionRoot);
    m_pTree->ExpandInitialItems();
    m_pTree->BuildImageList();
    for (CQelTreeItemIterator it(m_pTree); !it.AtEnd(); it.Next())
        if (CQelCtrl* control = m_pTree->GetItemControl(it.GetItem()))
        {
            // Each page's controls follow the tree in the tab order.
            SetTabOrder(control->m_Children, m_pTree);
            if (s_dwCheckingControlSettingsFlag & 1)
            {
                CheckOverlaps(control->m_Children);
                CheckMnemonics(control->m_Children);
            }
        }

    ShowImages();
    ChooseInitialItem();
    LayoutDialog();

    CRegistryEx panelKey;
    std::wstring hotLink = CPage::kDefaultHotLinkURL;
    if (panelKey.Open(HKEY_LOCAL_MACHINE, panel, 0))
    {
        std::vector<wchar_t> buffer(kHotLinkCharacters + 1, L'\0');
        uint32_t bytes = kHotLinkCharacters * sizeof(wchar_t);
        if (panelKey.GetString(L"HotLinkURL", buffer.data(), &bytes, CPage::kDefaultHotLinkURL))
        {
            buffer.back() = L'\0';
            hotLink = buffer.data();
        }
    }
    if (m_pHotLink)
    {
        if (!hotLink.empty())
        {
            m_pHotLink->SetLabel(hotLink);
            m_pHotLink->SetURL(hotLink);
        }
        m_pHotLink->Show(!hotLink.empty());
        // A hidden link takes no room in the row: a stretch in its place keeps OK, Cancel and
        // Apply at the row's right end.
        if (hotLink.empty() && m_iHotLinkIndex >= 0)
        {
            m_pBottomSizer->Detach(m_iHotLinkIndex);
            m_pBottomSizer->InsertStretchSpacer(static_cast<size_t>(m_iHotLinkIndex));
            m_iHotLinkIndex = -1;
            m_pBottomSizer->Layout();
        }
    }

    const auto showButton = [this](int id, bool shown) {
        if (wxButton* button = ChildButton(id))
        {
            button->Show(shown);
            button->Enable(shown);
        }
    };
    showButton(kDefaultsId, !m_bRestoreAllDefaults);
    showButton(kRestoreAllDefaultsId, m_bRestoreAllDefaults);
    showButton(kRestorePageDefaultsId, m_bRestoreAllDefaults);
    showButton(kSaveProfileId, !m_bHideSaveProfileButton);
    showButton(kInfoId, !m_bHideInfoButton);

    s_pCWndApply = ChildButton(kApplyId);
    EnableApply(0);

    const auto label = [this](int id, const wxString& text) {
        if (wxWindow* window = Child(id))
            window->SetLabel(text);
    };
    label(kPageBoxId, LoadResourceString(kSelectItemText));
    label(kRestoreAllDefaultsId, LoadResourceString(kRestoreAllText));
    label(kRestorePageDefaultsId, LoadResourceString(kRestorePageText));
    label(kInfoId, LoadResourceString(kInfoText));
    label(kSaveProfileId, LoadResourceString(kSaveProfileText));
    label(kDefaultsId, LoadResourceString(kDefaultsText));
    const int style = GetCplUIStyle();
    if (IsTreeStyle(style))
        label(kRestoreAllDefaultsId, LoadResourceString(m_dwDefaultButtonTextID && Child(kDefaultsId)
                                                            ? m_dwDefaultButtonTextID
                                                            : kDefaultsText));

    SelectLaunchItem();

    const CDisplayMgr& display = CDisplayMgr::Instance();
    m_pBottomSizer->SetDimension(wxPoint(static_cast<int>(10 * display.m_dXScale), static_cast<int>(392 * display.m_dYScale)),
                                 wxSize(static_cast<int>(588 * display.m_dXScale), static_cast<int>(33 * display.m_dYScale)));

    if (!m_SelectedItem.IsOk())
    {
        CQelTreeItemIterator first(m_pTree);
        m_SelectedItem = first.GetItem();
    }
    if (m_SelectedItem.IsOk())
    {
        m_pTree->SelectItem(m_SelectedItem);
        if (m_bSelectedControlTreeItemBeExpanded)
            m_pTree->ExpandItem(m_SelectedItem, 2);
    }
    m_pTree->SetFocus();

    if (style == 8)
    {
        m_Decorator.AddButton(new QelTreeCtrlHelpButton(m_pTree));
        m_Decorator.AddButton(new QelTreeCtrlSettingsButton(m_pTree));
        m_Decorator.Attach(m_pTree);
    }
    return 1;
}

void CSettingsDlg::ShowImages()
{
    if (m_lWidth <= 0 || m_lHeight <= 0)
        return;
    const std::string image = RavlinCplResourceDir() + "/" + kStaticImageName;
    if (FileExists(image))
    {
        wxImage picture;
        if (picture.LoadFile(image, wxBITMAP_TYPE_PNG))
            new wxStaticBitmap(this, wxID_ANY, wxBitmap(picture), wxPoint(m_lLeft, m_lTop + 2));
    }
    if (GetCplUIStyle() == 8)
    {
        StaticQelLogoWindow* logo = new StaticQelLogoWindow(this);
        logo->SetSize(m_lWidth, m_lHeight);
        logo->Move(m_lLeft, m_lTop);
        logo->Show();
    }
}

void CSettingsDlg::ChooseInitialItem()
{
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = m_pDescriptionRoot->m_Children.GetFirst(&position); child;
         child = m_pDescriptionRoot->m_Children.GetNext(&position))
    {
        if (!(child->m_dwConfigFlags & kConfigSkipEntry))
        {
            m_SelectedItem = ItemOf(child);
            return;
        }
        if (!(child->m_dwConfigFlags & kConfigEnterEntry))
            continue;
        CQelList<CQelCtrl>::Node* inner = nullptr;
        if (CQelCtrl* first = child->m_Children.GetFirst(&inner))
            m_SelectedItem = ItemOf(first);
        return;
    }
}

void CSettingsDlg::SelectLaunchItem()
{
    if (!m_szLaunchItemName[0])
        return;
    for (CQelTreeItemIterator it(m_pTree); !it.AtEnd(); it.Next())
    {
        CQelCtrl* control = m_pTree->GetItemControl(it.GetItem());
        // Key names are not case sensitive: the store may keep them in another case.
        if (!control || wcscasecmp(control->m_Record.m_strKeyName.c_str(), m_szLaunchItemName) != 0)
            continue;
        m_SelectedItem = it.GetItem();
        CQelCtrlListEntry* entry = dynamic_cast<CQelCtrlListEntry*>(control);
        if (GetCplUIStyle() == 8 && entry && (entry->m_dwWidgetsToDisplay & CQelCtrlListEntry::kWidgetSettings))
            control->ShowSubDialog(1);
        return;
    }
}

void CSettingsDlg::LayoutDialog()
{
    const bool helpTemplate = m_iTemplateId == kTemplateHelpPane;
    const bool tall = m_iTemplateId == kTemplateTall;
    const int borderX = Metric(wxSYS_BORDER_X, this);
    const int borderY = Metric(wxSYS_BORDER_Y, this);
    MoveScaled(this, 0, 0, 612 + 2 * borderX, (tall ? 491 : 431) + Metric(wxSYS_CAPTION_Y, this) + 2 * borderY);
    MoveScaled(Child(kPageBoxId), 10, 6, 588, 376);

    const wchar_t* controls = kControlsKey;
    const uint32_t treeTop = ReadRawDWORD(controls, L"TreeControlTop", helpTemplate ? 26 : 24) + (tall ? 20 : 0);
    MoveScaled(m_pTree, static_cast<int>(ReadRawDWORD(controls, L"TreeControlLeft", 24)), static_cast<int>(treeTop),
         static_cast<int>(ReadRawDWORD(controls, L"TreeControlWidth", helpTemplate ? 173 : 270)),
         static_cast<int>(ReadRawDWORD(controls, L"TreeControlHeight", helpTemplate ? 342 : 338)));

    wxWindow* pane = Child(kHelpPaneId);
    if (m_bRestoreAllDefaults)
    {
        if (helpTemplate)
        {
            MoveScaled(m_pTree, 20, 25, 185, 330);
            MoveScaled(pane, 209, 230, 375, 125);
            if (wxWindow* restorePage = Child(kRestorePageDefaultsId))
                MoveScaled(restorePage, 396 - restorePage->GetClientSize().GetWidth() / 2, 195, restorePage->GetSize().GetWidth(), 33);
            if (m_pHotLink && m_iHotLinkIndex >= 0)
            {
                // The link leaves the row for a place of its own above it.
                m_pBottomSizer->Detach(m_iHotLinkIndex);
                m_pBottomSizer->InsertStretchSpacer(static_cast<size_t>(m_iHotLinkIndex));
                m_iHotLinkIndex = -1;
                MoveScaled(m_pHotLink, 452, 358, 132, m_pHotLink->GetSize().GetHeight());
            }
        }
        else
            MoveScaled(Child(kRestoreAllDefaultsId), m_lDefaultButtonLeft, 392 + (tall ? 60 : 0), m_lDefaultButtonWidth, 33);
    }
    else if (helpTemplate)
    {
        MoveScaled(pane, 209, 202, 375, 166);
        const int width = static_cast<int>(ReadRawDWORD(controls, L"DefaultButtonWidth", 90));
        MoveScaled(m_pHotLink, width + (302 - width) / 2 - 56, 399, 132, 26);
    }
}

void CSettingsDlg::OnPageSelected(CQelCtrl* control)
{
    if (m_iTemplateId != kTemplateHelpPane || !m_bRestoreAllDefaults || !control)
        return;
    wxWindow* restorePage = Child(kRestorePageDefaultsId);
    wxWindow* pane = Child(kHelpPaneId);
    if (control->HasValueChildren())
    {
        if (restorePage)
            restorePage->Show();
        MoveScaled(pane, 209, 237, 375, 118);
        CQelList<CQelCtrl>::Node* position = nullptr;
        for (CQelCtrl* child = control->m_Children.GetFirst(&position); child; child = control->m_Children.GetNext(&position))
            if (child->m_dwType == kGroupBoxType)
            {
                MoveScaled(child->GetWindow(), 209, 20, 375, 212);
                break;
            }
        return;
    }
    if (restorePage)
        restorePage->Hide();
    MoveScaled(pane, 209, 202, 375, 152);
}

void CSettingsDlg::Finish(int result)
{
    if (IsModal())
        EndModal(result);
    else
        Hide();
    // Opened by itself at start-up, the dialog is the program's window and goes with its end.
    const CRavlinCplApp* application = dynamic_cast<CRavlinCplApp*>(wxApp::GetInstance());
    if (application && application->m_nStartMode == 1)
        Destroy();
}

void CSettingsDlg::OnOK()
{
    if (DaemonPresent())
        TellDaemon(kEnhDialogClosed, 0, 0);
    if (m_iTemplateId != kTemplateHelpPane)
        StoreValues(m_pDescriptionRoot);
    m_pSettings->Apply();
    Finish(kOkId);
}

void CSettingsDlg::OnApply()
{
    if (m_iTemplateId != kTemplateHelpPane)
        StoreValues(m_pDescriptionRoot);
    m_pSettings->Apply();
    EnableApply(0);
    if (wxWindow* ok = Child(kOkId))
        ok->SetFocus();
}

void CSettingsDlg::OnCancel()
{
    if (DaemonPresent())
        TellDaemon(kEnhDialogClosed, 0, 0);
    m_pSettings->Revert();
    LoadValues(m_pDescriptionRoot);
    CloseDialogsWithTitle(HwndOf(this), {LoadResourceString(kRestoreAllText, 0, nullptr, 1), LoadResourceString(kWarningText),
                                         LoadResourceString(kErrorText), wxString("Error")});
    Finish(kCancelId);
}

void CSettingsDlg::OnDefaults()
{
    if (DaemonPresent())
        TellDaemon(kEnhDialogClosed, 0, 0);
    EnableApply(1);
    if (!m_SelectedItem.IsOk())
        return;
    const wxTreeItemId selected = m_pTree->GetSelection();
    if (CQelCtrl* control = m_pTree->GetItemControl(selected.IsOk() ? selected : m_SelectedItem))
    {
        RestoreDefaults(control, 0);
        m_pTree->RefreshItemImages();
        if (wxWindow* defaults = Child(kDefaultsId))
            defaults->SetFocus();
    }
}

void CSettingsDlg::OnRestoreAllDefaults()
{
    if (DaemonPresent())
        TellDaemon(kEnhDialogClosed, 0, 0);
    if (IsTreeStyle(GetCplUIStyle()))
    {
        const wxString caption = LoadResourceString(kRestoreAllText, 0, nullptr, 1);
        if (QelMessageBox(HwndOf(this), LoadResourceString(kRestoreAllQuestionText).wc_str(), caption.wc_str(),
                          wxOK | wxCANCEL | wxICON_QUESTION) != kMessageBoxOk)
            return;
    }
    if (s_pRTFHelpDialog && s_pRTFHelpDialog->IsShown())
        s_pRTFHelpDialog->Hide();
    EnableApply(1);
    RestoreDefaults(m_pDescriptionRoot, 1);
    RestoreAllSubDialogDefaults();
    m_pTree->RefreshItemImages();
    if (wxWindow* restoreAll = Child(kRestoreAllDefaultsId))
        restoreAll->SetFocus();
}

void CSettingsDlg::EnableApply(int flag)
{
    if (s_pCWndApply)
        s_pCWndApply->Enable(flag != 0);
}

StaticQelLogoWindow::StaticQelLogoWindow(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER)
{
    const std::string path = QelvaroPath(kLogoPath);
    if (FileExists(path))
    {
        wxBitmap logo;
        if (logo.LoadFile(path, wxBITMAP_TYPE_BMP) && logo.IsOk())
            m_pLogo.reset(new wxBitmap(logo));
    }
    Bind(wxEVT_PAINT, &StaticQelLogoWindow::OnPaintEvent, this);
}

StaticQelLogoWindow::~StaticQelLogoWindow() = default;

void StaticQelLogoWindow::OnPaintEvent(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
    if (m_pLogo)
        dc.DrawBitmap(*m_pLogo, (size.GetWidth() - m_pLogo->GetWidth()) / 2, (size.GetHeight() - m_pLogo->GetHeight()) / 2,
                      true);
}
