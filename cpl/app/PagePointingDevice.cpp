#include "PagePointingDevice.h"

#include "ImageMgr.h"
#include "Localizer.h"
#include "PointingDevice.h"
#include "QelProps.h"
#include "RavlinCplApp.h"
#include "RegistryKey.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <initializer_list>
#include <memory>

namespace
{
const uint32_t kHelpKind = 3;
const wchar_t kOverridesKey[] = L"Software\\Qelvaro\\RavlinCpl\\PropertyPage";

// Labels of the page's controls, set whenever the page loads its device controls.
struct SLabel
{
    int id;
    uint32_t text;
};
const SLabel kLabels[] = {
    {CPagePointingDevice::kEnableButton, 1491},       {CPagePointingDevice::kDisableButton, 1492},
    {CPagePointingDevice::kSettingsButton, 1493},     {CPagePointingDevice::kProfilesButton, 1953},
    {CPagePointingDevice::kNoIconRadio, 1494},        {CPagePointingDevice::kTrayIconGroup, 1134},
    {CPagePointingDevice::kStaticIconRadio, 1495},    {CPagePointingDevice::kAnimatedIconRadio, 1496},
    {CPagePointingDevice::kDevicesLabel, 1497},
};

const uint32_t kHelpPairs[][2] = {
    {1151, 1528}, {1426, 1529}, {1431, 1529}, {1425, 1530}, {1427, 1530}, {1430, 1531},
    {1428, 1531}, {1310, 1208}, {1429, 1208}, {1312, 1525}, {1313, 1526}, {1311, 1527},
    {1952, 1954}, {1173, 1209}, {1051, 1212}, {1472, 1643},
};

// Writes go only to a device that has a handle and a device object.
void Write(CPointingDevice* device, uint32_t id, int32_t value)
{
    if (device && device->m_lHandle != -1 && device->Get())
        device->Get()->SetProperty(static_cast<int>(id), value);
}

wxStaticBitmap* NewImage(wxWindow* parent, int id, const wchar_t* name)
{
    wxBitmap bitmap;
    // A missing image leaves an empty picture.
    if (CImageMgr* images = CImageMgr::GetInstance())
        images->LoadImageByName(name, bitmap);
    return new wxStaticBitmap(parent, id, bitmap.IsOk() ? bitmap : wxNullBitmap);
}
}  // namespace

CPagePointingDevice::CPagePointingDevice(wxWindow* parent, CQelProps* model) : CPage(parent, model)
{
    m_pSelectedDevice = model ? model->GetDevice(0) : nullptr;
    m_iPageStyle = static_cast<int>(CQelProps::PanelOption(L"PointingDevicePageStyle", 0));
    for (const auto& pair : kHelpPairs)
        AddHelpId(pair[0], pair[1], kHelpKind);
    CreateControls();
    InitPage();
}

CPagePointingDevice::~CPagePointingDevice()
{
    // No packet reaches the page while it is taken apart (the base forgets it again, harmlessly).
    if (m_pModel)
        m_pModel->ForgetPacketHandler(this);
    // The model posts its notifications to the page it knows: not to this one any more.
    if (m_pModel && m_pModel->m_apTargets[0] == this)
        m_pModel->m_apTargets[0] = nullptr;
}

void CPagePointingDevice::CreateControls()
{
    // Labels come with LoadDeviceControls.
    wxBoxSizer* page = new wxBoxSizer(wxVERTICAL);
    page->Add(new wxStaticText(this, kVersionLine, wxString()), 0, wxTOP | wxALIGN_CENTER_HORIZONTAL, 8);
    page->Add(new wxStaticText(this, kDevicesLabel, wxString()), 0, wxLEFT, 12);
    page->AddSpacer(2);
    m_DeviceList.Create(this, kDeviceList, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    page->Add(&m_DeviceList, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kProfilesButton, wxString()), 1);
    m_pButtonRowSpacer = buttons->AddStretchSpacer(2);
    buttons->Add(new wxButton(this, kEnableButton, wxString()), 1);
    buttons->Add(new wxButton(this, kDisableButton, wxString()), 1, wxLEFT, 6);
    buttons->Add(new wxButton(this, kSettingsButton, wxString()), 1, wxLEFT, 6);
    page->Add(buttons, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

    page->Add(new wxCheckBox(this, kExternalDeviceBox, wxString()), 0, wxLEFT, 12);

    wxStaticBoxSizer* tray = new wxStaticBoxSizer(new wxStaticBox(this, kTrayIconGroup, wxString()), wxVERTICAL);
    struct SRow
    {
        int radio;
        int bitmaps[2];
        const wchar_t* images[2];
        int border;
    };
    const SRow rows[] = {
        {kNoIconRadio, {kNoIconBitmap, 0}, {L"NOICON", nullptr}, wxTOP},
        {kStaticIconRadio, {kStaticIconBitmap, kOemStaticIconBitmap}, {L"STATIC", L"ANIMATEDNUBLETICON"}, wxTOP},
        {kAnimatedIconRadio, {kAnimatedIconBitmap, kNubletIconBitmap}, {L"ANIMATEDICON", L"ANIMATEDNUBLETICON"},
         wxTOP | wxBOTTOM},
    };
    for (const SRow& row : rows)
    {
        wxBoxSizer* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxRadioButton(this, row.radio, wxString(), wxDefaultPosition, wxDefaultSize,
                                    row.radio == kNoIconRadio ? wxRB_GROUP : 0),
                  0, wxLEFT, 8);
        line->AddStretchSpacer(1);
        for (int i = 0; i < 2; ++i)
            if (row.bitmaps[i])
                line->Add(NewImage(this, row.bitmaps[i], row.images[i]), 0, wxRIGHT, 16);
        tray->Add(line, 0, wxEXPAND | row.border, 6);
    }
    page->Add(tray, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

    wxBoxSizer* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxStaticText(this, kStatusLine, wxString()), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 12);
    bottom->AddStretchSpacer(1);
    bottom->Add(new wxButton(this, kResetButton, wxString()), 0, wxALIGN_CENTER_VERTICAL);
    m_HotLink.Create(this, kHotLink, HotLinkLabel(kDefaultHotLinkURL), kDefaultHotLinkURL);
    m_HotLink.Show(*kDefaultHotLinkURL != L'\0');
    bottom->Add(&m_HotLink, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 20);
    page->Add(bottom, 0, wxEXPAND | wxALL, 8);
    SetSizer(page);

    for (int id : {kProfilesButton, kEnableButton, kDisableButton, kSettingsButton, kResetButton})
        Bind(wxEVT_BUTTON, &CPagePointingDevice::OnCommand, this, id);
    Bind(wxEVT_CHECKBOX, &CPagePointingDevice::OnCommand, this, kExternalDeviceBox);
    for (int id : {kNoIconRadio, kStaticIconRadio, kAnimatedIconRadio})
        Bind(wxEVT_RADIOBUTTON, &CPagePointingDevice::OnCommand, this, id);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CPagePointingDevice::OnDblclkListview, this, kDeviceList);
    Bind(wxEVT_LIST_ITEM_SELECTED, &CPagePointingDevice::OnItemchangedListview, this, kDeviceList);
    Bind(wxEVT_WINDOWS_MSG, &CPagePointingDevice::OnWindowsMsg, this);
    Bind(wxEVT_HELP, &CPage::OnContextHelp, static_cast<CPage*>(this));
    Bind(wxEVT_KEY_DOWN, &CPage::OnKeyDown, static_cast<CPage*>(this));
    Bind(wxEVT_KEY_UP, &CPage::OnKey, static_cast<CPage*>(this));
    ConnectKeysBelow(this);
}

int CPagePointingDevice::InitPage()
{
    if (CLocalizer::IsRTLLanguage())
        CLocalizer::MirrorAllChildWindows(HwndOf(this));
    return CPage::InitPage();
}

std::wstring CPagePointingDevice::GetPageName()
{
    return L"PagePointingDevice";
}

void CPagePointingDevice::OnCancel()
{
    CPage::OnCancel();
}

void CPagePointingDevice::OnOK()
{
    CPage::OnOK();
}

void CPagePointingDevice::UpdateControls(int) {}

void CPagePointingDevice::EnableControl(int id, bool enable)
{
    if (wxWindow* control = FindWindow(id))
        control->Enable(enable);
}

bool CPagePointingDevice::IsTicked(int id)
{
    wxWindow* control = FindWindow(id);
    if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(control))
        return box->GetValue();
    if (wxRadioButton* radio = dynamic_cast<wxRadioButton*>(control))
        return radio->GetValue();
    return false;
}

void CPagePointingDevice::Tick(int id, bool ticked)
{
    wxWindow* control = FindWindow(id);
    if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(control))
        box->SetValue(ticked);
    else if (wxRadioButton* radio = dynamic_cast<wxRadioButton*>(control))
        radio->SetValue(ticked);
}

int CPagePointingDevice::Ask(uint32_t text, uint32_t caption, long style)
{
    return QelMessageBox(HwndOf(this), LoadResourceString(text).wc_str(), LoadResourceString(caption).wc_str(), style);
}

bool CPagePointingDevice::DaemonKnown() const
{
    return m_pModel && m_pModel->m_ullDaemonToken != 0;
}

CPointingDevice* CPagePointingDevice::RowDevice(long row)
{
    if (!m_pModel || row < 0 || row >= static_cast<long>(CQelProps::kSlots) || row >= m_DeviceList.GetItemCount())
        return nullptr;
    return m_pModel->GetDevice(static_cast<uint32_t>(m_pModel->m_alRows[row]));
}

CPointingDevice* CPagePointingDevice::GetSelectedDevice()
{
    // The model deletes its entries when it enumerates again: a selection it no longer holds is gone.
    if (!m_pSelectedDevice || !m_pModel)
        return m_pSelectedDevice = nullptr;
    for (CPointingDevice* entry : m_pModel->m_apDevices)
        if (entry == m_pSelectedDevice)
            return m_pSelectedDevice;
    return m_pSelectedDevice = nullptr;
}

bool CPagePointingDevice::HasExternalDeviceRule(CPointingDevice* device)
{
    return DaemonKnown() && device && device->Get() && device->Property(kExternalDeviceRule) != 0;
}

int CPagePointingDevice::GetDeviceState(CPointingDevice* device)
{
    if (!device)
        return eDeviceDisabled;
    if (device->m_lBuddy)
        return !device->Get() || device->Property(kSecondaryEnabled) == 0 ? eDeviceDisabled : eDeviceEnabled;
    if (device->Get() && (device->Property(kDeviceDisabled) != 0 || device->Property(kSecondDisabled) != 0))
        return eDeviceDisabled;
    if (HasExternalDeviceRule(device) && device->Property(kOffForExternalDevice) != 0)
        return eDeviceOffForExternal;
    return eDeviceEnabled;
}

void CPagePointingDevice::PrepareDeviceControls(CPointingDevice* device)
{
    m_sEnabledText = LoadResourceString(kEnabledText);
    m_sDisabledText = LoadResourceString(kDisabledText);
    m_sExternalText = LoadResourceString(kExternalText);
    if (!device)
        return;
    Tick(kExternalDeviceBox, false);
    if (HasExternalDeviceRule(device))
    {
        Tick(kExternalDeviceBox, device->Property(kExternalDeviceOption) != 0);
        ShowControl(kExternalDeviceBox, CQelProps::PanelOption(L"HideChkBoxIfExtMouse", 0) == 0);
    }
    else
        ShowControl(kExternalDeviceBox, false);
}

void CPagePointingDevice::LoadDeviceControls(CPointingDevice*)
{
    for (const SLabel& label : kLabels)
        SetControlLabel(label.id, LoadResourceString(label.text));
    SetControlLabel(kExternalDeviceBox,
                    LoadResourceString(CQelProps::PanelOption(L"DeviceArrivesNameID", kExternalDeviceText)));

    const wxString reset = LoadResourceString(kResetText);
    const bool showReset = CQelProps::PanelOption(L"ShowResetButton", 0) != 0 && reset.length() > 2;
    if (showReset)
        SetControlLabel(kResetButton, reset);
    ShowControl(kResetButton, showReset);

    // A control the machine data takes away is hidden and disabled, its companions hidden with it.
    auto takeAway = [this](int control, std::initializer_list<int> companions) {
        ShowControl(control, false);
        for (int id : companions)
            ShowControl(id, false);
        EnableControl(control, false);
    };

    m_bEnableDisableHidden = CQelProps::PanelOption(L"HideEnableDisable", 0) != 0;
    if (m_bEnableDisableHidden)
        for (int id : {kEnableButton, kDisableButton})
            takeAway(id, {});

    m_bAnimatedHidden = CQelProps::PanelOption(L"HideAnimatedIconSelection", 0) != 0;
    if (m_bAnimatedHidden)
        takeAway(kAnimatedIconRadio, {kAnimatedIconBitmap, kNubletIconBitmap});
    else
    {
        const bool nublet = CQelProps::PanelOption(L"UsingAnimatedNubletTrayIconBitmap", 0) != 0;
        ShowControl(kAnimatedIconBitmap, !nublet);
        ShowControl(kNubletIconBitmap, nublet);
    }

    m_bStaticHidden = CQelProps::PanelOption(L"HideStaticIconSelection", 0) != 0;
    if (m_bStaticHidden)
        takeAway(kStaticIconRadio, {kStaticIconBitmap});

    m_bNoIconHidden = CQelProps::PanelOption(L"HideNoTrayIconSelection", 0) != 0;
    if (m_bNoIconHidden)
    {
        takeAway(kNoIconRadio, {kNoIconBitmap});
        if (m_bStaticHidden && m_bAnimatedHidden)
            ShowControl(kTrayIconGroup, false);
    }

    if (CQelProps::PanelOption(L"OEMBitmap", 0) == 6)
    {
        ShowControl(kStaticIconBitmap, false);
        ShowControl(kOemStaticIconBitmap, true);
    }
    else
    {
        ShowControl(kOemStaticIconBitmap, false);
        if (!m_bStaticHidden)
            ShowControl(kStaticIconBitmap, true);
    }

    if (CQelProps::PanelOption(L"HideDeviceList", 0) != 0)
    {
        takeAway(kDeviceList, {kDevicesLabel});
        m_bListHidden = 1;
    }
    Layout();
    ApplyControlOverrides();
}

void CPagePointingDevice::ApplyControlOverrides()
{
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kOverridesKey, 0, 0, 0))
        return;
    constexpr uint32_t kNameCharacters = 4096;
    std::unique_ptr<wchar_t[]> name(new wchar_t[kNameCharacters]());
    key.StartEnumerating();
    while (key.EnumerateNextKey(name.get(), kNameCharacters))
    {
        // A value the subkey lacks leaves that part of the control as it is; without "Ioctl" there
        // is no control to change.
        auto read = [&](const wchar_t* value, uint32_t* out) {
            return key.GetDWORD(value, out, nullptr, name.get()) != 0;
        };
        uint32_t id = 0;
        if (!read(L"Ioctl", &id))
            continue;
        wxWindow* control = FindWindow(static_cast<int>(id));
        if (!control)
            continue;
        uint32_t caption = 0;
        if (read(L"CaptionID", &caption))
            control->SetLabel(LoadResourceString(caption));
        const wxRect now = control->GetRect();
        uint32_t value = 0;
        const int left = read(L"Left", &value) ? static_cast<int32_t>(value) : now.x;
        const int top = read(L"Top", &value) ? static_cast<int32_t>(value) : now.y;
        int width = read(L"Width", &value) ? static_cast<int32_t>(value) : now.width;
        int height = read(L"Height", &value) ? static_cast<int32_t>(value) : now.height;
        // The new label's best size.
        control->InvalidateBestSize();
        const wxSize best = control->GetBestSize();
        if (width == -1)
            width = best.x;
        if (height == -1)
            height = best.y;
        // Placed by the machine data, not by the page's layout any more.
        if (wxSizer* sizer = control->GetContainingSizer())
            sizer->Detach(control);
        control->SetSize(left, top, width, height, wxSIZE_ALLOW_MINUS_ONE);
        control->Refresh(true);
    }
}

void CPagePointingDevice::UpdateDeviceRow(CPointingDevice* device)
{
    if (m_bEnableDisableHidden || !device)
        return;
    for (long row = 0; row < m_DeviceList.GetItemCount(); ++row)
    {
        if (RowDevice(row) != device)
            continue;
        switch (GetDeviceState(device))
        {
        case eDeviceEnabled:
            m_DeviceList.SetItem(row, 0, m_sEnabledText);
            break;
        case eDeviceOffForExternal:
            m_DeviceList.SetItem(row, 0, m_sExternalText);
            break;
        default:
            m_DeviceList.SetItem(row, 0, m_sDisabledText);
        }
    }
}

void CPagePointingDevice::UpdateButtons(CPointingDevice* device)
{
    if (!device)
    {
        // Nothing to act on.
        for (int id : {kEnableButton, kDisableButton, kSettingsButton, kResetButton})
            EnableControl(id, false);
        return;
    }
    const int state = GetDeviceState(device);
    if (!m_bEnableDisableHidden)
    {
        if (device->m_lBuddy)
        {
            EnableControl(kEnableButton, !device->Get() || device->Property(kSecondaryEnabled) == 0);
            EnableControl(kDisableButton, device->Property(kSecondaryEnabled) != 0);
        }
        else
        {
            EnableControl(kEnableButton, state == eDeviceDisabled);
            EnableControl(kDisableButton, state == eDeviceEnabled);
        }
    }
    EnableControl(kSettingsButton, state == eDeviceEnabled);
    EnableControl(kResetButton, state == eDeviceEnabled);
}

void CPagePointingDevice::ShowCurrentDevice(CPointingDevice* device)
{
    ShowDevice(device);
    // Controls came and went, and the version line is centred for its text.
    Layout();
}

void CPagePointingDevice::ShowDevice(CPointingDevice* device)
{
    wxString version = CQelProps::GetProductVersionText();
    if (CQelProps::PanelOption(L"VersionDisplayOption", 0) == 1)
        CQelProps::StripVersionDate(version);
    CPage::ShowCurrentDevice(device);
    SetControlLabel(kVersionLine, version);
    SetControlLabel(kStatusLine, wxString());
    ShowControl(kProfilesButton, false);
    EnableControl(kProfilesButton, false);

    if (!(m_pModel && m_DeviceList.GetItemCount() > 0 && device && DaemonKnown()))
    {
        for (int id : {kEnableButton, kDisableButton, kSettingsButton, kExternalDeviceBox, kStaticIconRadio,
                       kAnimatedIconRadio, kNoIconRadio})
            EnableControl(id, false);
        m_iTrayIconChoice = eNoTrayIcon;
        return;
    }

    CPointingDevice* selected = GetSelectedDevice();
    if (device->Property(kProfiles) != 0)
    {
        const int32_t kind = selected && selected->m_lHandle != -1 ? selected->Property(kDeviceKind) : 0;
        if (m_iPageStyle == 0 || !selected || selected->m_lHandle == -1 || (kind != 4 && kind != 5))
        {
            ShowControl(kProfilesButton, true);
            EnableControl(kProfilesButton, true);
            if (m_pButtonRowSpacer)
                m_pButtonRowSpacer->SetProportion(1);
        }
    }
    CPointingDevice* touchPad = m_pModel->FindTouchPad(3, 0, 0, 1);
    if (!touchPad)
        touchPad = m_pModel->FindTouchPad(3, 1, 0, 1);

    long chosenRow = -1;
    long selectedRow = 0;
    long touchPadRow = -1;
    CPointingDevice* shown = nullptr;
    for (long row = 0; row < m_DeviceList.GetItemCount(); ++row)
    {
        CPointingDevice* entry = RowDevice(row);
        UpdateDeviceRow(entry);
        if (entry && entry == device)
        {
            shown = entry;
            chosenRow = row;
        }
        if (entry && entry == selected)
            selectedRow = row;
        if (entry && entry == touchPad && touchPadRow == -1)
            touchPadRow = row;
    }
    if (shown)
        selected = shown;
    else
    {
        selected = RowDevice(selectedRow);
        chosenRow = selectedRow;
    }
    m_pSelectedDevice = selected;
    if (!selected)
        return;
    if (m_bListHidden && touchPadRow != -1)
    {
        m_pSelectedDevice = selected = touchPad;
        chosenRow = touchPadRow;
    }
    m_DeviceList.SetItemState(chosenRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Selecting the row tells the page, which may have chosen the model's current device since.
    selected = GetSelectedDevice();

    if (!m_bStaticHidden)
        EnableControl(kStaticIconRadio, true);
    if (!m_bAnimatedHidden)
        EnableControl(kAnimatedIconRadio, true);
    if (!m_bNoIconHidden)
        EnableControl(kNoIconRadio, true);
    UpdateButtons(selected);

    CPointingDevice* source = device->m_lHandle != -1 ? device : m_pModel->GetDevice(0);
    if (!source || !source->Get())
        m_iTrayIconChoice = eNoTrayIcon;
    else
        switch (source->Property(kTrayIcon))
        {
        case kStaticIconValue:
            m_iTrayIconChoice = eStaticTrayIcon;
            break;
        case kAnimatedIconValue:
            m_iTrayIconChoice = eAnimatedTrayIcon;
            break;
        case kNoIconValue:
        case 0:
            m_iTrayIconChoice = eNoTrayIcon;
            break;
        default:
            // A value of no choice keeps the one the page has.
            break;
        }
    for (int id : {kNoIconRadio, kStaticIconRadio, kAnimatedIconRadio})
        Tick(id, false);
    Tick(m_iTrayIconChoice == eStaticTrayIcon    ? kStaticIconRadio
         : m_iTrayIconChoice == eAnimatedTrayIcon ? kAnimatedIconRadio
                                                  : kNoIconRadio,
         true);

    // The daemon's tray icon is not chosen here while a device is shown.
    for (int id : {kTrayIconGroup, kNoIconRadio, kStaticIconRadio, kAnimatedIconRadio, kNoIconBitmap, kStaticIconBitmap,
                   kAnimatedIconBitmap, kOemStaticIconBitmap, kNubletIconBitmap})
        ShowControl(id, false);
}

void CPagePointingDevice::StoreDeviceControls(CPointingDevice* device)
{
    if (!device)
        return;
    if (device->m_lHandle != -1)
        Write(device, kExternalDeviceOption, IsTicked(kExternalDeviceBox) ? 1 : 0);
    if (!DaemonKnown())
        return;
    const int32_t value = m_iTrayIconChoice == eAnimatedTrayIcon ? kAnimatedIconValue
                          : m_iTrayIconChoice == eNoTrayIcon     ? kNoIconValue
                                                                 : kStaticIconValue;
    CPointingDevice* target = device->m_lHandle != -1 ? device : m_pModel->GetDevice(0);
    Write(target, kTrayIcon, value);
}

int CPagePointingDevice::IsSettingCommand(int command)
{
    switch (command & 0xFFFF)
    {
    case kDisableButton:
    case kEnableButton:
    case kStaticIconRadio:
    case kNoIconRadio:
    case kAnimatedIconRadio:
    case kExternalDeviceBox:
    // The ids of the other page style.
    case 2172:
    case 2174:
    case 2180:
    case 2181:
        return 1;
    default:
        return 0;
    }
}

void CPagePointingDevice::OnSettingChanged()
{
    StoreAndRefresh();
}

void CPagePointingDevice::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    switch (id)
    {
    case kResetButton:
        ResetAllDevices();
        break;
    case kDisableButton:
        DisableDevice();
        break;
    case kSettingsButton:
        OpenDeviceSettings();
        break;
    case kEnableButton:
        EnableDevice();
        break;
    case kStaticIconRadio:
        m_iTrayIconChoice = eStaticTrayIcon;
        break;
    case kNoIconRadio:
        m_iTrayIconChoice = eNoTrayIcon;
        break;
    case kAnimatedIconRadio:
        m_iTrayIconChoice = eAnimatedTrayIcon;
        break;
    case kExternalDeviceBox:
        OnExternalDeviceOption();
        break;
    case kProfilesButton:
        OpenProfiles();
        break;
    default:
        break;
    }
    CPage::OnCommand(id, 0);
}

void CPagePointingDevice::UpdateDevice(CPointingDevice* device)
{
    UpdateButtons(device);
    UpdateDeviceRow(device);
}

void CPagePointingDevice::EnableDevice()
{
    CPointingDevice* selected = GetSelectedDevice();
    if (!selected)
    {
        Ask(kNoDeviceChosenText, kErrorCaption, wxOK);
        FocusList();
        return;
    }
    if (selected->m_lBuddy)
    {
        Write(selected, kSecondaryEnabled, 1);
        UpdateDevice(selected);
    }
    else if (selected->IsFeatureSupported(kDeviceDisabled))
    {
        SetDeviceDisabled(0);
        if (m_pModel->m_lButtonsPseudoDevice && selected->m_pPartner)
        {
            Write(selected->m_pPartner, kSecondaryEnabled, 1);
            UpdateDevice(selected->m_pPartner);
        }
    }
    FocusList();
}

void CPagePointingDevice::DisableDevice()
{
    CPointingDevice* selected = GetSelectedDevice();
    if (!selected)
    {
        Ask(kNoDeviceSelectedText, kErrorCaption, wxOK);
        FocusList();
        return;
    }
    if (m_pModel->m_lButtonsPseudoDevice && !m_pModel->OtherEnabledDeviceHasButtons(selected) &&
        Ask(kPrimaryClickText, kWarningCaption, wxOK | wxCANCEL | wxICON_EXCLAMATION) == kMessageBoxCancel)
        return;
    if (selected->m_lBuddy)
    {
        Write(selected, kSecondaryEnabled, 0);
        UpdateDevice(selected);
    }
    else if (selected->IsFeatureSupported(kDeviceDisabled))
    {
        bool otherEnabled = false;
        for (long row = 0; row < m_DeviceList.GetItemCount() && !otherEnabled; ++row)
        {
            CPointingDevice* other = RowDevice(row);
            otherEnabled = other && !other->m_lBuddy && other != selected && other->m_lHandle != -1 &&
                           GetDeviceState(other) == eDeviceEnabled;
        }
        if (!otherEnabled && Ask(kOnlyActiveDeviceText, kWarningCaption, wxOK | wxCANCEL) == kMessageBoxCancel)
            return;
        SetDeviceDisabled(1);
        if (m_pModel->m_lButtonsPseudoDevice && selected->m_pPartner)
        {
            Write(selected->m_pPartner, kSecondaryEnabled, 0);
            UpdateDevice(selected->m_pPartner);
        }
    }
    FocusList();
}

void CPagePointingDevice::SetDeviceDisabled(int value)
{
    CPointingDevice* selected = GetSelectedDevice();
    if (!selected)
        return;
    // The second flag first: the device is enabled only once both are clear.
    if (value == 0 && selected->Property(kSecondDisabled) != 0)
        Write(selected, kSecondDisabled, 0);
    Write(selected, kDeviceDisabled, value);
    UpdateDevice(selected);
}

void CPagePointingDevice::OnExternalDeviceOption()
{
    CPointingDevice* selected = GetSelectedDevice();
    Write(selected, kExternalDeviceOption, IsTicked(kExternalDeviceBox) ? 1 : 0);
    UpdateDevice(selected);
}

void CPagePointingDevice::OpenProfiles()
{
    Write(GetSelectedDevice(), kProfiles, 1);
}

void CPagePointingDevice::ResetAllDevices()
{
    EnableControl(kResetButton, false);
    wxWindow* sheet = GetGrandParent();
    wxWindow* ok = sheet ? sheet->FindWindow(CPropertySheet::kOkId) : nullptr;
    wxWindow* cancel = sheet ? sheet->FindWindow(CPropertySheet::kCancelId) : nullptr;
    for (wxWindow* button : {ok, cancel})
        if (button)
            button->Disable();
    RefreshPage(this);
    if (m_pModel && m_pModel->ResetDevices())
        RingBell();
    for (wxWindow* button : {ok, cancel})
        if (button)
            button->Enable();
    FocusList();
}

void CPagePointingDevice::RingBell()
{
    wxBell();
}

void CPagePointingDevice::OpenDeviceSettings()
{
    CPointingDevice* selected = GetSelectedDevice();
    if (!selected)
    {
        Ask(kNoDeviceChosenText, kErrorCaption, wxOK);
        return;
    }
    m_pModel->SelectDevice(static_cast<uint32_t>(selected->m_lSlot), 1);
    const int32_t handle = selected->m_lHandle;
    const int32_t secondary = selected->m_lBuddy;
    OpenSettingsDialog(selected);
    // The devices may have been enumerated again meanwhile.
    m_pSelectedDevice = m_pModel->FindDeviceSlot(handle, secondary);
    if (!m_pSelectedDevice)
        m_pSelectedDevice = m_pModel->GetCurrentDevice();
    ShowCurrentDevice(m_pSelectedDevice);
    RefreshPage(this);
    FocusList();
}

bool CPagePointingDevice::SelectRow(long row)
{
    if (!m_pModel || row < 0 || row >= static_cast<long>(CQelProps::kSlots))
        return false;
    m_pModel->SelectDevice(static_cast<uint32_t>(m_pModel->m_alRows[row]), 1);
    m_pSelectedDevice = m_pModel->GetCurrentDevice();
    return true;
}

void CPagePointingDevice::OnItemchangedListview(wxListEvent& event)
{
    if (SelectRow(event.GetIndex()))
        UpdateButtons(m_pSelectedDevice);
}

void CPagePointingDevice::OnDblclkListview(wxListEvent& event)
{
    if (!SelectRow(event.GetIndex()))
        return;
    if (GetDeviceState(m_pSelectedDevice) != eDeviceEnabled)
        Ask(kDeviceDisabledText, kErrorCaption, wxOK);
    else
        OpenDeviceSettings();
}

int CPagePointingDevice::OnSetActive()
{
    if (m_pModel && !m_pModel->m_sLaunchItem.empty())
    {
        // 0xFFFFFFFF is the daemon's "no device", not the other devices' entry, which has that
        // handle too.
        const int32_t handle = static_cast<int32_t>(m_pModel->m_ulLaunchHandle);
        CPointingDevice* target = handle == -1 ? nullptr : m_pModel->FindDeviceSlot(handle, 0);
        if (target)
        {
            m_pSelectedDevice = target;
            OpenDeviceSettings();
        }
        // Used once, found or not.
        m_pModel->ClearLaunchTarget();
    }
    return CPage::OnSetActive();
}

void CPagePointingDevice::OnWindowsMsg(wxCommandEvent& event)
{
    if (event.GetId() != static_cast<int>(CQelProps::kDeviceListChanged))
    {
        event.Skip();
        return;
    }
    if (m_pModel)
        m_pModel->m_lListStale = 1;
    OnDeviceNotification(static_cast<uint32_t>(event.GetInt()));
    RefreshDeviceStates();
}

void CPagePointingDevice::RefreshDeviceStates()
{
    if (!IsTicked(kExternalDeviceBox))
        return;
    WaitForExternalSwitch();
    for (long row = 0; row < m_DeviceList.GetItemCount(); ++row)
        UpdateDeviceRow(RowDevice(row));
    UpdateButtons(GetSelectedDevice());
}

void CPagePointingDevice::WaitForExternalSwitch()
{
    wxMilliSleep(kExternalSwitchWaitMs);
}
