#include "Page.h"

#include "DBusEnhClient.h"
#include "DeviceStatus.h"
#include "DisplayMgr.h"
#include "DriverStatus.h"
#include "Help.h"
#include "Localizer.h"
#include "PointingDevice.h"
#include "QelProps.h"
#include "RavlinCplApp.h"
#include "RegistryKey.h"
#include "SettingsDlg.h"

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

const wchar_t* const CPage::kDefaultHotLinkURL = L"";
const wchar_t* const CPage::kDiagnosticsTitle = L"TouchPad Driver Diagnostics V";
wxDialog* CPage::s_pSettingsDlg = nullptr;

namespace
{
const uint32_t kHelpKind = 3;
const uint32_t kHelpCommand = 12;
const wchar_t kControlBarKey[] = L"Software\\Qelvaro\\RavlinCpl\\ControlBarControls";
const wchar_t kPointingDevicePage[] = L"PagePointingDevice";
const int32_t kDeviceTypeProperty = 0x10000102;

// A modal window of a title and one text, closed with its OK button.
int ShowTextWindow(wxWindow* parent, const wxString& title, const wxString& text, wxDialog** shown)
{
    wxDialog window(parent, wxID_ANY, title);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(&window, wxID_ANY, text), 0, wxALL, 10);
    sizer->Add(window.CreateButtonSizer(wxOK), 0, wxALL | wxEXPAND, 10);
    window.SetSizerAndFit(sizer);
    if (shown)
        *shown = &window;
    const int answer = window.ShowModal();
    if (shown)
        *shown = nullptr;
    return answer;
}
}  // namespace

int CHelpIDMap::Add(uint32_t control, uint32_t text, uint32_t kind)
{
    if (m_ulCount >= kMaxEntries)
        return 0;
    m_aulKinds[m_ulCount] = kind;
    m_aulPairs[m_ulCount][0] = control;
    m_aulPairs[m_ulCount][1] = text;
    ++m_ulCount;
    m_aulPairs[m_ulCount][0] = 0;
    m_aulPairs[m_ulCount][1] = 0;
    return 1;
}

bool CHelpIDMap::Has(uint32_t control) const
{
    for (uint32_t entry = 0; entry < m_ulCount; ++entry)
        if (m_aulPairs[entry][0] == control)
            return true;
    return false;
}

uint32_t CHelpIDMap::KindOf(uint32_t control) const
{
    for (uint32_t entry = 0; entry < m_ulCount; ++entry)
        if (m_aulPairs[entry][0] == control)
            return m_aulKinds[entry];
    return kHelpKind;
}

CPage::CPage(wxWindow* parent, CQelProps* model) : CPropertyPage(parent, wxID_ANY), m_pModel(model)
{
    if (!IsCompactStyle(GetCplApp().m_nUIStyle))
    {
        AddHelpId(kVersionText, 1207, kHelpKind);
        AddHelpId(kHotLink, 1209, kHelpKind);
    }
    AddHelpId(kDeviceName, 1208, kHelpKind);
    AddHelpId(kDeviceControl, 1208, kHelpKind);
    AddHelpId(kPropertiesFor, 1208, kHelpKind);
    AddHelpId(kDefaultsButton, 1206, kHelpKind);
}

CPage::~CPage()
{
    // The model's feed threads hand packets to the pages on its list until then.
    if (m_pModel)
        m_pModel->ForgetPacketHandler(this);
    if (CDBusEnhClient* daemon = CDBusEnhClient::s_pInstance)
        if (daemon->FindWindow() != 0)
            daemon->SendMessage(kPageDestroyedMessage, 0, 0);
}

bool CPage::IsCompactStyle(int uiStyle)
{
    return uiStyle == 3 || uiStyle == 6 || uiStyle == 9084 || uiStyle == 9085;
}

int CPage::SettingsTemplateFor(int uiStyle)
{
    switch (uiStyle)
    {
    case 8:
    case 13:
        return 397;
    case 9:
        return 2025;
    default:
        return 236;
    }
}

CHelp& CPage::Help()
{
    static CHelp help;
    return help;
}

int CPage::AddHelpId(uint32_t control, uint32_t text, uint32_t kind)
{
    return m_HelpMap.Add(control, text, kind);
}

int CPage::SetControlLabel(int id, const wxString& text)
{
    return SetChildLabel(this, id, text) ? 1 : 0;
}

void CPage::ShowControl(int id, bool show)
{
    if (wxWindow* control = FindWindow(id))
        control->Show(show);
}

bool CPage::IsActivePage() const
{
    return m_pModel && m_pModel->m_pActivePage == static_cast<const void*>(this);
}

void CPage::RefreshDevice()
{
    CPointingDevice* device = m_pModel ? m_pModel->GetCurrentDevice() : nullptr;
    PrepareDeviceControls(device);
    LoadDeviceControls(device);
}

void CPage::UpdateDeviceDisplay()
{
    ShowCurrentDevice(m_pModel ? m_pModel->GetCurrentDevice() : nullptr);
    RefreshPage(this);
}

void CPage::StoreAndRefresh()
{
    RefreshPage(this);
    StoreDeviceControls(m_pModel ? m_pModel->GetCurrentDevice() : nullptr);
}

void CPage::ShowCurrentDevice(CPointingDevice* device)
{
    if (!device || !m_pModel)
    {
        SetControlLabel(kDeviceName, LoadResourceString(kNoDevicesText));
        ShowControl(kDeviceName, true);
        ShowControl(kDeviceControl, false);
        ShowControl(kPropertiesFor, false);
        return;
    }
    const bool listPage = GetPageName() == kPointingDevicePage;
    if (m_pModel->m_ulDeviceCount > 1 && !listPage)
        return;
    if (listPage)
        m_pModel->FillDeviceList(dynamic_cast<wxListCtrl*>(FindWindow(kDeviceList)));
    if (m_pModel->m_ulDeviceCount == 0 || !m_pModel->GetDevice(0))
        SetControlLabel(kDeviceName, LoadResourceString(kNoDevicesText));
    else
        SetControlLabel(kDeviceName, m_pModel->m_asNames[0]);
}

int CPage::InitPage()
{
    SetControlLabel(kVersionText, CQelProps::GetProductVersionText());
    ClearStatus();
    SetControlLabel(kPropertiesFor, LoadResourceString(kPropertiesForText));
    if (IsCompactStyle(GetCplApp().m_nUIStyle))
    {
        if (wxWindow* corner = FindWindow(kCornerControl))
        {
            const wxSize page = GetClientSize();
            const wxSize size = corner->GetSize();
            RECT place;
            place.left = page.x - size.x - 8;
            place.top = page.y - size.y - 3;
            place.right = place.left + size.x;
            place.bottom = place.top + size.y;
            CDisplayMgr::Instance().MoveWindowToRect(corner, place, 1);
        }
    }
    else
    {
        CRegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, CDisplayMgr::s_csRegPath, 0, 0, 0))
        {
            const uint32_t defaultLogo = 1;
            uint32_t logo = defaultLogo;
            key.GetDWORD(L"LogoToDisplay", &logo, &defaultLogo);
            if (logo == 1)
            {
                wchar_t url[1024] = {};
                uint32_t size = sizeof url;
                if (!key.GetString(L"HotLinkURL", url, &size, kDefaultHotLinkURL))
                    url[0] = L'\0';
                const wxString address(url);
                if (!address.empty() && FindWindow(kHotLink))
                {
                    m_HotLink.SetURL(address);
                    m_HotLink.SetLabel(address);
                }
                ShowControl(kLogo, false);
                ShowControl(kHotLink, !address.empty());
            }
            else if (logo == 2)
            {
                ShowControl(kHotLink, false);
                ShowControl(kLogo, true);
            }
            else
            {
                ShowControl(kHotLink, false);
                ShowControl(kLogo, false);
            }
        }
    }
    RefreshDevice();
    m_bInitialized = 1;
    return 1;
}

int CPage::OnSetActive()
{
    ClearStatus();
    UpdateDeviceDisplay();
    if (m_pModel)
    {
        m_pModel->AddPacketHandler(this);
        m_pModel->m_pActivePage = this;
    }
    return 1;
}

int CPage::OnKillActive()
{
    if (m_pModel)
        m_pModel->RemovePacketHandler(this);
    return 1;
}

void CPage::OnOK()
{
    ClearStatus();
    StoreAndRefresh();
    if (m_pModel)
        m_pModel->PersistState();
}

void CPage::OnCancel()
{
    ClearStatus();
    OnReset();
    if (IsActivePage())
    {
        m_pModel->RestoreState();
        UpdateDeviceDisplay();
    }
    ClearStatus();
}

int CPage::OnCommand(int command, int)
{
    if (IsSettingCommand(command))
        OnSettingChanged();
    return 1;
}

int CPage::IsSettingCommand(int command)
{
    switch (command & 0xFFFF)
    {
    case 1052:
    case 1065:
    case kDeviceControl:
    case kHotLink:
    case kCornerControl:
        return 0;
    default:
        return 1;
    }
}

void CPage::OnSettingChanged()
{
    StoreAndRefresh();
    UpdateDeviceDisplay();
    if (!IsCompactStyle(GetCplApp().m_nUIStyle))
        SetControlLabel(kStatusLine, LoadResourceString(kPressEscText));
}

int CPage::OnDeviceNotification(uint32_t reason)
{
    if (!m_bInitialized)
        return 0;
    const bool listChanged = (IsActivePage() || m_pDiagnostics) && (reason == 2 || reason == 4);
    if (listChanged)
        m_pModel->EnumerateDevices();
    RefreshDevice();
    UpdateDeviceDisplay();
    if (listChanged)
        RebuildDeviceStatusPages();
    return 0;
}

void CPage::OnDevicePacket(IQelPacket*) {}

std::wstring CPage::GetPageName()
{
    return L"Unidentified";
}

void CPage::LoadDeviceControls(CPointingDevice*) {}

void CPage::PrepareDeviceControls(CPointingDevice*) {}

void CPage::StoreDeviceControls(CPointingDevice*) {}

void CPage::ShowDiagnostics()
{
    uint32_t fullVersions = 0;
    CRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, CDisplayMgr::s_csRegPath, 0, 0, 0))
    {
        const uint32_t none = 0;
        key.GetDWORD(L"ShowFullDiagnostics", &fullVersions, &none);
    }
    CPropertySheet* sheet = new CPropertySheet(this, wxID_ANY, 0);
    CDriverStatus* driver = new CDriverStatus(sheet->GetNotebook(), m_pModel);
    sheet->AddPage(driver, "Driver", true);
    driver->m_lExtendedReport = 1;
    driver->m_lFullVersions = static_cast<int32_t>(fullVersions);
    sheet->SetTitle(wxString(kDiagnosticsTitle) + driver->m_sDriverVersion);
    driver->m_lDevicePageCount = -1;
    m_pDiagnostics = sheet;
    RebuildDeviceStatusPages();

    sheet->SetSize(DiagnosticsSize(wxDisplay(0u).GetClientArea().GetSize()));
    // The sheet tells only page changes; the first page learns it is shown here.
    driver->OnSetActive();
    sheet->ShowModal();
    m_pDiagnostics = nullptr;
    // At once, not at the next idle time: the device tabs' feeds end with the window.
    delete sheet;
}

wxSize CPage::DiagnosticsSize(const wxSize& clientArea)
{
    return wxSize(std::min(clientArea.x, kDiagnosticsWidth), std::min(clientArea.y, kDiagnosticsHeight));
}

void CPage::RebuildDeviceStatusPages()
{
    CDriverStatus* driver = m_pDiagnostics ? dynamic_cast<CDriverStatus*>(m_pDiagnostics->GetPage(0)) : nullptr;
    if (!driver)
        return;
    if (driver->m_lDevicePageCount != -1)
    {
        while (m_pDiagnostics->GetPageCount() > 1)
            m_pDiagnostics->RemovePage(1);
        for (CDeviceStatus*& page : driver->m_apDevicePages)
        {
            delete page;
            page = nullptr;
        }
    }
    const uint32_t devices = m_pModel ? m_pModel->m_ulDeviceCount : 0;
    driver->m_lDevicePageCount = static_cast<int32_t>(std::min(devices, CDriverStatus::kMaxDevicePages));
    for (int32_t slot = 0; slot < driver->m_lDevicePageCount; ++slot)
    {
        // A device's buttons entry has no tab of its own.
        CPointingDevice* entry = m_pModel->GetDevice(static_cast<uint32_t>(slot));
        if (entry && entry->m_lBuddy)
            continue;
        CDeviceStatus* page = new CDeviceStatus(m_pDiagnostics->GetNotebook(), m_pModel, static_cast<uint32_t>(slot),
                                                driver->m_lFullVersions, driver->m_lExtendedReport);
        driver->m_apDevicePages[slot] = page;
        m_pDiagnostics->AddPage(page, page->m_sPageName, false);
    }
}

void CPage::ShowCredits()
{
    ShowTextWindow(this, "Credits", "Qelvaro Ravlin control panel\n" + CQelProps::GetProductVersionText(), nullptr);
}

void CPage::OpenSettingsDialog(CPointingDevice* device)
{
    const bool controlBar = device && device->m_lHandle != -1 &&
                            (device->Property(kDeviceTypeProperty) == 8 || device->Property(kDeviceTypeProperty) == 9);
    CRavlinCplApp& app = GetCplApp();
    app.m_nUIStyle = 2;
    CRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, controlBar ? kControlBarKey : CDisplayMgr::s_csRegPath, 0, 0, 0))
    {
        uint32_t style = 0;
        if (key.GetDWORD(L"UIStyle", &style))
            app.m_nUIStyle = static_cast<int>(style);
    }
    const int style = app.m_nUIStyle;
    if (style == 11 || style == 12 || style == 9085)
        return;
    RunSettingsDialog(device, SettingsTemplateFor(style));
}

void CPage::RunSettingsDialog(CPointingDevice* device, int templateId)
{
    CSettingsDlg* dialog = new CSettingsDlg(this, device ? device->m_lHandle : -1, m_pModel, templateId,
                                            device ? device->m_lBuddy : 0);
    s_pSettingsDlg = dialog;
    dialog->Display(1);
    delete s_pSettingsDlg;
    s_pSettingsDlg = nullptr;
}

void CPage::OnKeyDown(wxKeyEvent& event)
{
    m_iKeyDownWithAlt = event.AltDown() ? event.GetKeyCode() : 0;
    event.Skip();
}

void CPage::OnKey(wxKeyEvent& event)
{
    // Alt held as the key went down counts too: a hand may let Alt go before the key.
    const bool altWithKey = m_iKeyDownWithAlt != 0 && m_iKeyDownWithAlt == event.GetKeyCode();
    if (altWithKey)
        m_iKeyDownWithAlt = 0;
    if (!event.AltDown() && !altWithKey)
    {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode())
    {
    case 'I':
        ShowDiagnostics();
        return;
    case 'X':
        if (event.ShiftDown())
            ShowCredits();
        return;
    default:
        event.Skip();
    }
}

void CPage::ConnectKeysBelow(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        child->Bind(wxEVT_KEY_DOWN, &CPage::OnKeyDown, this);
        child->Bind(wxEVT_KEY_UP, &CPage::OnKey, this);
        ConnectKeysBelow(child);
    }
}

wxWindow* CPage::HelpControlOf(wxWindow* window)
{
    wxWindow* childOfPage = nullptr;
    for (wxWindow* inside = window; inside; inside = inside->GetParent())
    {
        if (inside == this)
            return childOfPage;
        if (m_HelpMap.Has(static_cast<uint32_t>(inside->GetId())))
            return inside;
        childOfPage = inside;
    }
    return nullptr;
}

void CPage::OnContextHelp(wxHelpEvent& event)
{
    // The help button's click names the window under the pointer, which may be a part of a control
    // (the list's rows): the request is about the control.
    wxWindow* clicked = dynamic_cast<wxWindow*>(event.GetEventObject());
    wxWindow* control = clicked ? HelpControlOf(clicked) : nullptr;
    if (!control)
        control = FindWindow(event.GetId());
    HELPINFO info = {};
    info.cbSize = sizeof info;
    info.iContextType = 1;
    info.iCtrlId = control ? control->GetId() : event.GetId();
    info.hItemHandle = HwndOf(control);
    info.dwContextId = 0;
    info.MousePos[0] = event.GetPosition().x;
    info.MousePos[1] = event.GetPosition().y;
    if (control)
        OnHelpInfo(&info);
}

int CPage::OnHelpInfo(HELPINFO* info)
{
    if (info && info->iContextType == 1)
        Help().ShowContextHelp(info->hItemHandle, m_HelpMap.Pairs(), kHelpCommand);
    return 1;
}
