// The main window's page "Device Settings": the model's pointing devices with their enabled state,
// and what the user does with them: enable or disable the selected device, open its settings dialog
// (the Settings button or a double-click), reset every device, open the setting profiles, switch the
// internal device off while an external USB pointing device is attached, and choose the tray icon.
// The machine data can hide parts of it and move or relabel its controls.
#pragma once

#include "Page.h"

#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

class wxSizerItem;

class CPagePointingDevice : public CPage
{
public:
    // Controls, by window id.
    static constexpr int kVersionLine = 1435;
    static constexpr int kDevicesLabel = 1429;
    static constexpr int kProfilesButton = 1952;
    static constexpr int kEnableButton = 1313;
    static constexpr int kDisableButton = 1311;
    static constexpr int kSettingsButton = 1312;
    static constexpr int kExternalDeviceBox = 1472;
    static constexpr int kTrayIconGroup = 1151;
    static constexpr int kNoIconRadio = 1426;
    static constexpr int kNoIconBitmap = 1431;
    static constexpr int kStaticIconRadio = 1425;
    static constexpr int kStaticIconBitmap = 1427;
    static constexpr int kOemStaticIconBitmap = 1498;
    static constexpr int kAnimatedIconRadio = 1430;
    static constexpr int kAnimatedIconBitmap = 1428;
    static constexpr int kNubletIconBitmap = 1433;
    static constexpr int kResetButton = 1051;

    // Texts.
    static constexpr uint32_t kEnabledText = 1523;   // "Yes"
    static constexpr uint32_t kDisabledText = 1524;  // "No"
    static constexpr uint32_t kExternalText = 1681;  // "Ext"
    static constexpr uint32_t kResetText = 1309;     // "&Reset Devices"
    static constexpr uint32_t kExternalDeviceText = 1678;
    static constexpr uint32_t kErrorCaption = 1448;
    static constexpr uint32_t kWarningCaption = 1202;
    static constexpr uint32_t kNoDeviceChosenText = 1598;
    static constexpr uint32_t kNoDeviceSelectedText = 1449;
    static constexpr uint32_t kDeviceDisabledText = 1599;
    static constexpr uint32_t kOnlyActiveDeviceText = 1462;
    static constexpr uint32_t kPrimaryClickText = 1521;

    // Device properties the page reads and writes.
    static constexpr uint32_t kSecondaryEnabled = 0x010000ED;
    static constexpr uint32_t kDeviceDisabled = 0x10000171;
    static constexpr uint32_t kSecondDisabled = 0x01000139;
    static constexpr uint32_t kOffForExternalDevice = 0x03000138;
    static constexpr uint32_t kExternalDeviceRule = 0x00100000;
    static constexpr uint32_t kExternalDeviceOption = 0x1000016C;
    static constexpr uint32_t kTrayIcon = 0x00080000;
    static constexpr uint32_t kProfiles = 0x00770000;
    static constexpr uint32_t kDeviceKind = 0x10000102;

    // Tray icon choices and the values of the tray icon property.
    enum ETrayIconChoice
    {
        eNoTrayIcon = 1,
        eStaticTrayIcon = 2,
        eAnimatedTrayIcon = 3,
    };
    static constexpr int32_t kStaticIconValue = 1;
    static constexpr int32_t kAnimatedIconValue = 17;
    static constexpr int32_t kNoIconValue = 33;

    // Device states.
    enum EDeviceState
    {
        eDeviceEnabled = 0,
        eDeviceOffForExternal = 1,
        eDeviceDisabled = 2,
    };

    // How long a device notification waits, while the external-device option is ticked, for the
    // driver to have switched the devices before their states are read again.
    static constexpr int kExternalSwitchWaitMs = 100;

    CPagePointingDevice(wxWindow* parent, CQelProps* model);
    ~CPagePointingDevice() override;

    void CreateControls();
    int GetDeviceState(CPointingDevice* device);
    bool HasExternalDeviceRule(CPointingDevice* device);
    // The state column of the device's rows.
    void UpdateDeviceRow(CPointingDevice* device);
    // Enable, Disable, Settings and Reset Devices for the device's state.
    void UpdateButtons(CPointingDevice* device);
    void OpenDeviceSettings();
    void EnableDevice();
    void DisableDevice();
    // The selected device's disabled flag (0 or 1).
    void SetDeviceDisabled(int value);
    void OnExternalDeviceOption();
    void OpenProfiles();
    void ResetAllDevices();
    // After a device notification: the rows and buttons again, once the driver has switched the
    // devices for an external one (only while that option is ticked).
    void RefreshDeviceStates();

    // Event handlers.
    using CPage::OnCommand;
    void OnCommand(wxCommandEvent& event);
    void OnDblclkListview(wxListEvent& event);
    void OnItemchangedListview(wxListEvent& event);
    void OnWindowsMsg(wxCommandEvent& event);

    // The sheet's and the page base's hooks.
    void OnCancel() override;
    void OnOK() override;
    int OnSetActive() override;
    void UpdateControls(int reason) override;
    int InitPage() override;
    std::wstring GetPageName() override;
    void LoadDeviceControls(CPointingDevice* device) override;
    void PrepareDeviceControls(CPointingDevice* device) override;
    void ShowCurrentDevice(CPointingDevice* device) override;
    void StoreDeviceControls(CPointingDevice* device) override;
    int IsSettingCommand(int command) override;
    void OnSettingChanged() override;

    wxListCtrl* GetDeviceList() { return &m_DeviceList; }
    // The selected device while the model still holds it; none otherwise.
    CPointingDevice* GetSelectedDevice();
    int GetTrayIconChoice() const { return m_iTrayIconChoice; }

    wxListCtrl m_DeviceList;
    // Only page style 1 would use them; this panel lays out every style as the ordinary one.
    wxSlider m_aSliders[2];
    CPointingDevice* m_pSelectedDevice = nullptr;
    int m_iTrayIconChoice = eNoTrayIcon;
    wxString m_sEnabledText;
    wxString m_sDisabledText;
    wxString m_sExternalText;
    int m_bEnableDisableHidden = 0;
    int m_bNoIconHidden = 0;
    int m_bAnimatedHidden = 0;
    int m_bStaticHidden = 0;
    int m_bListHidden = 0;
    int m_iPageStyle = 0;
    wxSizerItem* m_pButtonRowSpacer = nullptr;

protected:
    // The bell after a successful reset; the wait of RefreshDeviceStates. Tests count them.
    virtual void RingBell();
    virtual void WaitForExternalSwitch();

private:
    // Enables or disables a control of the page when it has one.
    void EnableControl(int id, bool enable);
    bool IsTicked(int id);
    void Tick(int id, bool ticked);
    int Ask(uint32_t text, uint32_t caption, long style);
    void FocusList() { m_DeviceList.SetFocus(); }
    // The model's device of a list row; none for a row beyond the table.
    CPointingDevice* RowDevice(long row);
    // The model's device of the row becomes the current and the selected device; false for no row.
    bool SelectRow(long row);
    void UpdateDevice(CPointingDevice* device);
    void ApplyControlOverrides();
    // ShowCurrentDevice without the layout after it.
    void ShowDevice(CPointingDevice* device);
    // The model knows the daemon (the properties it serves can be read and written).
    bool DaemonKnown() const;
};
