// The base of the panel's device pages: the header (driver version, device name, "Properties
// for:", logo or hot link, status line) with context help for it, the page's part in OK, Cancel
// and page changes (live changes are stored at once, OK persists the model, Cancel restores it),
// device arrival and removal, the shortcuts to the diagnostics and credits windows, and the opener
// of a device's settings dialog.
#pragma once

#include "PacketHandler.h"
#include "PropertySheet.h"

#include <wx/hyperlink.h>

#include <cstdint>
#include <string>

class CHelp;
class CPointingDevice;
class CQelProps;
class wxDialog;
class wxHelpEvent;
class wxKeyEvent;

// The (control id, help text id) pairs of a page, with a kind per entry, ended by a (0, 0) pair.
class CHelpIDMap
{
public:
    static constexpr uint32_t kMaxEntries = 100;

    virtual ~CHelpIDMap() = default;

    // 0 when the map is full; else stores the entry after the last, keeps the list terminated, 1.
    int Add(uint32_t control, uint32_t text, uint32_t kind);
    // The zero-terminated pair list.
    const uint32_t* Pairs() const { return &m_aulPairs[0][0]; }
    // The kind of the control's entry; 3 when it has none.
    uint32_t KindOf(uint32_t control) const;
    bool Has(uint32_t control) const;

    uint32_t m_ulCount = 0;
    uint32_t m_aulKinds[kMaxEntries] = {};
    uint32_t m_aulPairs[kMaxEntries + 1][2] = {};
};

class CPage : public CPropertyPage, public CPacketHandler
{
public:
    // Header controls, by window id.
    static constexpr int kStatusLine = 1038;
    static constexpr int kVersionText = 1039;
    static constexpr int kDeviceName = 1040;
    static constexpr int kDeviceControl = 1068;
    static constexpr int kPropertiesFor = 1300;
    static constexpr int kLogo = 1304;
    static constexpr int kHotLink = 1173;
    static constexpr int kCornerControl = 1292;
    static constexpr int kDeviceList = 1310;
    static constexpr int kDefaultsButton = 1002;
    // Texts.
    static constexpr uint32_t kNoDevicesText = 4;
    static constexpr uint32_t kPressEscText = 7;
    static constexpr uint32_t kPropertiesForText = 1304;
    // The diagnostics window's title before the driver version, and its largest size.
    static const wchar_t* const kDiagnosticsTitle;
    static constexpr int kDiagnosticsWidth = 420;
    static constexpr int kDiagnosticsHeight = 524;
    // What the daemon hears when a page goes.
    static constexpr uint32_t kPageDestroyedMessage = 0x8017;
    // The hot link's address when the machine data names none: none, and the link stays hidden.
    static const wchar_t* const kDefaultHotLinkURL;
    // The label a hot link is made with: the toolkit refuses a link with neither label nor address,
    // so an empty address gets a blank label (such a link is never shown).
    static wxString HotLinkLabel(const wxString& url) { return url.empty() ? wxString(" ") : url; }

    CPage(wxWindow* parent, CQelProps* model);
    ~CPage() override;

    int AddHelpId(uint32_t control, uint32_t text, uint32_t kind);
    // 1 when the page has a child control with the id, which then shows the text; else 0.
    int SetControlLabel(int id, const wxString& text);

    void RefreshDevice();
    void UpdateDeviceDisplay();
    void StoreAndRefresh();
    // The model's device notification (reason 2 removed, 4 arrived). 0.
    int OnDeviceNotification(uint32_t reason);
    // The driver diagnostics window, modal: the driver's tab and one tab per device.
    virtual void ShowDiagnostics();
    // Builds the device tabs of the open diagnostics window again from the model's devices.
    void RebuildDeviceStatusPages();
    // The diagnostics window's size on a display of that client area.
    static wxSize DiagnosticsSize(const wxSize& clientArea);
    // The credits window, modal.
    virtual void ShowCredits();
    // The settings dialog of the device, after choosing the interface style and the template.
    void OpenSettingsDialog(CPointingDevice* device);
    // Shows the settings dialog of the template modally.
    virtual void RunSettingsDialog(CPointingDevice* device, int templateId);

    void OnKey(wxKeyEvent& event);
    // Notes the key that went down with Alt held, for OnKey.
    void OnKeyDown(wxKeyEvent& event);
    void OnContextHelp(wxHelpEvent& event);
    // Connects OnKey to the key-ups of every window inside window: a key goes to the window with
    // the focus (the device list, a button) and never on to the page.
    void ConnectKeysBelow(wxWindow* window);
    // The control of the page that a help request on window is about: window or the first window
    // above it with a help entry (the device list for its rows), else the page's child that holds
    // it; none outside the page.
    wxWindow* HelpControlOf(wxWindow* window);

    // The sheet's hooks.
    void OnCancel() override;
    void OnOK() override;
    int OnSetActive() override;
    int OnKillActive() override;
    int OnCommand(int command, int parameter) override;
    int OnHelpInfo(HELPINFO* info) override;
    int InitPage() override;

    // The page's own hooks.
    void OnDevicePacket(IQelPacket* packet) override;
    virtual std::wstring GetPageName();
    virtual void LoadDeviceControls(CPointingDevice* device);
    virtual void PrepareDeviceControls(CPointingDevice* device);
    virtual void ShowCurrentDevice(CPointingDevice* device);
    virtual void StoreDeviceControls(CPointingDevice* device);
    virtual int IsSettingCommand(int command);
    virtual void OnSettingChanged();

    // Interface styles with the compact header: no version help, no logo, the corner control.
    static bool IsCompactStyle(int uiStyle);
    // The settings dialog's template id of an interface style.
    static int SettingsTemplateFor(int uiStyle);
    // The help object of the pages' context help.
    static CHelp& Help();

    wxHyperlinkCtrl m_HotLink;
    // The diagnostics window while it is shown.
    CPropertySheet* m_pDiagnostics = nullptr;
    CQelProps* m_pModel;
    int m_bInitialized = 0;
    CHelpIDMap m_HelpMap;

    static wxDialog* s_pSettingsDlg;
    // The key code of the last key that went down with Alt held, until its key-up; 0 for none.
    int m_iKeyDownWithAlt = 0;

protected:
    // Shows or hides a control of the page when it has one.
    void ShowControl(int id, bool show);

private:
    void ClearStatus() { SetControlLabel(kStatusLine, wxString()); }
    bool IsActivePage() const;
};
