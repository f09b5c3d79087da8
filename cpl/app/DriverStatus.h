// The "Driver" tab of the driver diagnostics window: the driver's name, versions and handle values,
// the size and date of the installed driver files, and the buttons that reset the devices, write
// the diagnostics report and have the driver reload its debug masks.
#pragma once

#include "PropertySheet.h"
#include "RegistryHive.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

class CDeviceStatus;
class CQelProps;

class CDriverStatus : public CPropertyPage
{
public:
    static constexpr int kTitle = 1045;
    static constexpr int kLabels = 1044;
    static constexpr int kValues = 1046;
    static constexpr int kResetButton = 1051;
    static constexpr int kCollectButton = 1707;
    static constexpr int kLanguage = 1496;
    static constexpr int kDebugMasksButton = 1070;
    static constexpr uint32_t kLanguageText = 6;
    static constexpr uint32_t kMaxDevicePages = 10;
    // What the daemon hears before a report: write out the enhancement log.
    static constexpr uint32_t kDumpLogMessage = 0x8023;

    CDriverStatus(wxWindow* parent, CQelProps* model);

    void ReadDriverInfo();
    void UpdateControls(int reason) override;
    int OnSetActive() override;
    void BuildStatusText();
    // A label and a value line for the file at path (resolved below the root), or for each
    // regular file of the directory at path; nothing when the path cannot be examined.
    void AddFileLines(const std::string& path, const wxString& prefix, const wxString& name);

    void OnResetDevices(wxCommandEvent& event);
    void OnCollectDiagnostics(wxCommandEvent& event);
    void OnLoadDebugMasks(wxCommandEvent& event);

    // The bell that tells a reset or a reload succeeded; tests count it.
    static void (*s_pfnBell)();

    wxString m_sTitle;
    wxString m_sLabels;
    wxString m_sValues;
    // Device status pages built; -1 before the first build.
    int32_t m_lDevicePageCount = -1;
    CDeviceStatus* m_apDevicePages[kMaxDevicePages] = {};
    int32_t m_lExtendedReport = 0;
    int32_t m_lFullVersions = 0;
    CQelProps* m_pModel = nullptr;
    wxString m_sDriverName;
    wxString m_sDriverVersion;
    uint32_t m_ulDriverVersion = 0;
    uint32_t m_ulApiVersion = 0;
    uint32_t m_ulMaxHandle = 0;
    uint32_t m_ulDefaultHandle = 0;
    uint32_t m_ulDevicesPresent = 0;

private:
    void CreateControls();
};

