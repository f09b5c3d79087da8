#include "DriverStatus.h"

#include "DBusEnhClient.h"
#include "DeviceStatus.h"
#include "DiagReport.h"
#include "KernelInterface.h"
#include "Localizer.h"
#include "Paths.h"
#include "QelProps.h"
#include "StringUtil.h"
#include "UserFiles.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <ctime>
#include <dirent.h>
#include <exception>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const int kDriverVersionProperty = 0x10000004;
const int kApiVersionProperty = 0x1000002;
const int kHighestHandleProperty = 0x10000002;
const int kDefaultHandleProperty = 0x100006F;
const int kDevicesPresentProperty = 0x10000003;
const int kDriverNameProperty = 0x10000501;

void RingBell()
{
    wxBell();
}

// "major.minor.build" of a version word's three high bytes.
wxString ThreeParts(uint32_t version)
{
    return wxString::Format("%ld.%ld.%ld", static_cast<long>(version >> 24), static_cast<long>((version >> 16) & 0xFF),
                            static_cast<long>((version >> 8) & 0xFF));
}

// The size in thousands of bytes and the local date of the last change.
wxString FileValueLine(const struct stat& status)
{
    char date[32] = {};
    const time_t changed = status.st_mtime;
    struct tm local;
    if (localtime_r(&changed, &local))
        std::strftime(date, sizeof date, "%m/%d/%Y", &local);
    return wxString::Format("%ld ", static_cast<long>(status.st_size / 1000)) + date + "\n";
}
}  // namespace

void (*CDriverStatus::s_pfnBell)() = &RingBell;

CDriverStatus::CDriverStatus(wxWindow* parent, CQelProps* model) : CPropertyPage(parent, wxID_ANY)
{
    CreateControls();
    m_pModel = model;
    ReadDriverInfo();
}

void CDriverStatus::CreateControls()
{
    wxBoxSizer* page = new wxBoxSizer(wxVERTICAL);
    page->Add(new wxStaticText(this, kTitle, "Title", wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN), 0,
              wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 16);
    wxBoxSizer* lines = new wxBoxSizer(wxHORIZONTAL);
    lines->Add(new wxStaticText(this, kLabels, "Item"), 0);
    lines->AddStretchSpacer();
    lines->Add(new wxStaticText(this, kValues, "Value", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 0);
    page->Add(lines, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
    page->AddStretchSpacer();

    wxFlexGridSizer* buttons = new wxFlexGridSizer(3, 2, 6, 6);
    buttons->AddGrowableCol(0);
    buttons->Add(new wxStaticText(this, wxID_ANY, wxEmptyString));
    buttons->Add(new wxButton(this, kResetButton, "&Reset Devices"), 0, wxEXPAND);
    buttons->Add(new wxStaticText(this, wxID_ANY, wxEmptyString));
    buttons->Add(new wxButton(this, kCollectButton, "Collect Diagnostic&s"), 0, wxEXPAND);
    buttons->Add(new wxStaticText(this, kLanguage, "IDS_DNT_LANGUAGE_IDENTIFIER"), 0, wxALIGN_CENTER);
    buttons->Add(new wxButton(this, kDebugMasksButton, "&Load Debug Masks"), 0, wxEXPAND);
    // The spacer above keeps the grid at the bottom.
    page->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizer(page);

    Bind(wxEVT_BUTTON, &CDriverStatus::OnResetDevices, this, kResetButton);
    Bind(wxEVT_BUTTON, &CDriverStatus::OnCollectDiagnostics, this, kCollectButton);
    Bind(wxEVT_BUTTON, &CDriverStatus::OnLoadDebugMasks, this, kDebugMasksButton);
}

void CDriverStatus::ReadDriverInfo()
{
    m_ulDriverVersion = m_ulApiVersion = m_ulMaxHandle = m_ulDefaultHandle = m_ulDevicesPresent = 0;
    m_sDriverName.clear();
    if (IQelAPI* api = m_pModel ? m_pModel->GetApi() : nullptr)
    {
        auto read = [api](int id) -> uint32_t {
            int value = 0;
            return api->GetProperty(id, &value) == 0 ? static_cast<uint32_t>(value) : 0;
        };
        m_ulDriverVersion = read(kDriverVersionProperty);
        m_ulApiVersion = read(kApiVersionProperty);
        const uint32_t highest = read(kHighestHandleProperty);
        m_ulMaxHandle = highest != 0 ? highest - 1 : 0;
        m_ulDefaultHandle = read(kDefaultHandleProperty);
        m_ulDevicesPresent = read(kDevicesPresentProperty);
        char name[256] = {};
        int size = sizeof name;
        if (api->GetStringProperty(kDriverNameProperty, name, &size) == 0)
        {
            name[sizeof name - 1] = '\0';
            for (const char* byte = name; *byte; ++byte)
                m_sDriverName += static_cast<wchar_t>(static_cast<unsigned char>(*byte));
        }
    }
    if (m_sDriverName.empty())
        m_sDriverName = "Driver Not Present";
    m_sDriverVersion = ThreeParts(m_ulDriverVersion);
    if (m_ulDriverVersion & 0xFF)
        m_sDriverVersion += wxString::Format(".%ld", static_cast<long>(m_ulDriverVersion & 0xFF));
}

void CDriverStatus::UpdateControls(int)
{
    SetChildLabel(this, kTitle, m_sTitle);
    SetChildLabel(this, kLabels, m_sLabels);
    SetChildLabel(this, kValues, m_sValues);
}

int CDriverStatus::OnSetActive()
{
    BuildStatusText();
    return 1;
}

void CDriverStatus::BuildStatusText()
{
    m_sTitle = m_sDriverName;
    m_sLabels = "Driver Revision\nAPI Version\nDevices Present\nMaximum Handle Value\nDefault Handle Value\n";
    m_sValues = m_sDriverVersion + "\r\n" + ThreeParts(m_ulApiVersion) + "\r\n";
    for (uint32_t value : {m_ulDevicesPresent, m_ulMaxHandle, m_ulDefaultHandle})
        m_sValues += wxString::Format("%ld\r\n", static_cast<long>(value));
    AddFileLines("/usr/lib/xorg/modules/input/ravlin_drv.so", "input/", "ravlin_drv.so");
    AddFileLines("/usr/lib64/xorg/modules/input/ravlin_drv.so", "64/input/", "ravlin_drv.so");
    AddFileLines("/opt/Qelvaro/bin", "bin/", wxEmptyString);
    AddFileLines("/opt/Qelvaro/lib", "lib/", wxEmptyString);
    RefreshPage(this);
    SetChildLabel(this, kLanguage, LoadResourceString(kLanguageText));
    Layout();
}

void CDriverStatus::AddFileLines(const std::string& path, const wxString& prefix, const wxString& name)
{
    const std::string resolved = QelvaroPath(path);
    struct stat status;
    if (stat(resolved.c_str(), &status) != 0)
        return;
    if (S_ISREG(status.st_mode))
    {
        m_sLabels += prefix + name + "\n";
        m_sValues += FileValueLine(status);
        return;
    }
    const std::string folder = resolved.empty() || resolved.back() == '/' ? resolved : resolved + "/";
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* entry = readdir(directory))
    {
        struct stat file;
        if (stat((folder + entry->d_name).c_str(), &file) != 0 || !S_ISREG(file.st_mode))
            continue;
        m_sLabels += prefix + wxString::FromUTF8(entry->d_name) + "\n";
        m_sValues += FileValueLine(file);
    }
    closedir(directory);
}

void CDriverStatus::OnResetDevices(wxCommandEvent&)
{
    if (!m_pModel || !m_pModel->ResetDevices())
        return;
    for (CDeviceStatus* page : m_apDevicePages)
        if (page)
            page->SelectDevice();
    if (s_pfnBell)
        s_pfnBell();
}

void CDriverStatus::OnLoadDebugMasks(wxCommandEvent&)
{
    if (m_pModel && m_pModel->LoadDebugMasks() && s_pfnBell)
        s_pfnBell();
}

void CDriverStatus::OnCollectDiagnostics(wxCommandEvent&)
{
    wxWindow* button = FindWindow(kCollectButton);
    if (button)
        button->Disable();
    {
        CDiagReport report(m_pModel ? m_pModel->GetApi() : nullptr, &WriteKernelRegistryKey);
        report.m_lShowHoardexID = m_lExtendedReport;
        report.m_lFullDiagnostics = m_lFullVersions;
        if (CDBusEnhClient* daemon = CDBusEnhClient::s_pInstance)
            daemon->SendMessage(kDumpLogMessage, 0, 0);
        // The user's own values belong in the report: their hive is loaded for its length.
        CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
        if (const passwd* user = getpwuid(geteuid()))
        {
            std::string file;
            if (hive && GenerateUserRegistryFilename(user->pw_name, eRegistryEnhance, file))
                hive->LoadHive(HKEY_CURRENT_USER, file.c_str());
        }
        report.SaveWithDefaultName(nullptr, 1);
        if (hive)
            hive->ClearHive(HKEY_CURRENT_USER);
    }
    if (button)
        button->Enable();
}
