// A device tab of the driver diagnostics window: the device's details as a two-column list and a
// live view of its packets (numbers and times, motion, rates, button and finger states, gestures,
// tap zones, one row per finger). Three details rows (rotation angle, ballistics algorithm, report
// rate) are edited through a small dialog that asks for a number.
//
// The page has a device object of its own and is its packet sink: packets arrive on the device
// API's feed thread, which updates the page's texts under the GUI lock and asks the GUI thread for
// one refresh of the controls (the toolkit changes labels only there).
#pragma once

#include "PropertySheet.h"
#include "QelWrap.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>

class CQelProps;
class IQelGroup;
class IQelPacket;
class wxListCtrl;
class wxListEvent;

// Asks for a new value of a device parameter.
class CParameterDialog : public wxDialog
{
public:
    static constexpr int kValueText = 1263;
    static constexpr int kPromptText = 1262;

    explicit CParameterDialog(wxWindow* parent);

    // Keeps the text of the value control as the entered value. Always true.
    bool TransferDataFromWindow() override;

    // A text as the dialog's number: leading blanks, a sign and digits in C notation (decimal,
    // 0x hex, 0 octal), anything after them ignored. False, value untouched, for a text without a
    // number or a number outside 32 bits.
    static bool ParseValue(const wxString& text, int32_t& value);

    wxString m_sValue;
};

class CDeviceStatus : public CPropertyPage, public _IQelDeviceEvents
{
public:
    static constexpr int kTitle = 1045;
    static constexpr int kDetailsList = 1067;
    static constexpr int kFeedBox = 1057;
    static constexpr int kFingerPresenceLabel = 1065;
    static constexpr int kFirstFingerLabel = 2047;
    static constexpr int kFirstFingerValue = 2058;
    static constexpr int32_t kMaxFingers = 11;
    // A double-click on a details row: the list's id, code 2.
    static constexpr int kEditParameterCommand = 0x2042B;
    static constexpr int kPageNameChars = 64;

    // An editable details row: the device property it shows and writes, and its value.
    struct SParameter
    {
        uint32_t id;
        int32_t value;
    };

    // The page of the device in slot of the model, with a device object of its own.
    CDeviceStatus(wxWindow* parent, CQelProps* model, uint32_t slot, int fullVersions, int extendedReport);
    // The same over device objects made elsewhere, whose one reference each the page takes over:
    // the page's own and the one the details are read through (either may be null).
    CDeviceStatus(wxWindow* parent, CQelProps* model, uint32_t slot, int fullVersions, int extendedReport,
                  IQelDevice* device, IQelDevice* detailsDevice);
    ~CDeviceStatus() override;

    // The sheet's hooks.
    int InitPage() override;
    int OnSetActive() override;
    void UpdateControls(int reason) override;
    int OnCommand(int command, int parameter) override;

    // A packet of the device, on the device API's feed thread.
    HRESULT OnQelDevicePacket(int sequence) override;
    void OnListDClick(wxListEvent& event);

    // Selects the device on the page's device object and registers the page as its sink; also
    // after the driver reset its devices.
    void SelectDevice();
    void ResetDisplay();
    void FillDetailsList();
    // The page's packet into the texts.
    void DisplayPacket();
    void UpdateFingerText(bool blankOthers, int32_t finger);
    // clear 1: every count; clear 0: a new second, the finger counts kept as the previous second's.
    void ResetCounters(int clear);

    // The page's packet, which DisplayPacket shows.
    IQelPacket* Packet() const { return m_pPacket; }
    IQelDevice* Device() const { return m_Device.Get(); }
    wxListCtrl* DetailsList() const { return m_pList; }

    // ---- Texts ----
    wxString m_sTitle;
    wxString m_sGroup;
    wxString m_sPacketNumber;
    wxString m_asFinger[kMaxFingers];
    wxString m_sPacketTime;
    wxString m_sMotion;
    wxString m_sPhysicalButtons;
    wxString m_sTranslatedButtons;
    wxString m_sGestureButtons;
    wxString m_sVirtualButtons;
    wxString m_sFingerPresence;
    wxString m_sGestures;
    wxString m_sTapZones;
    wxString m_sExtendedState;
    wxString m_sPacketRate;
    // "Device <handle>": the tab's text.
    wxString m_sPageName;
    // The device's name, "Unknown" when it has none.
    wxString m_sDeviceName;

    // ---- State ----
    CQelProps* m_pModel = nullptr;
    int32_t m_lHandle = -1;
    // The handle selected on the page's device object; -1 until a selection succeeded.
    int32_t m_lSelectedHandle = -1;
    wxString m_sDetails;
    int32_t m_lGroupSupported = 0;
    int32_t m_lGroupMode = 0;
    int32_t m_lFingerCount = 0;
    int32_t m_lFullVersions = 0;
    int32_t m_lExtendedReport = 0;
    int32_t m_lListFilled = 0;
    uint32_t m_aulFingerPackets[kMaxFingers] = {};
    uint32_t m_aulPreviousFingerPackets[kMaxFingers] = {};
    uint32_t m_ulDevicePackets = 0;
    uint32_t m_ulAllPackets = 0;
    uint32_t m_ulCurrentSecond = 0;
    SParameter m_RotationAngle = {0x1000134, 0};
    SParameter m_BallisticsAlgorithm = {0x1000325, 0};
    SParameter m_ReportRate = {0x10000DA, 0};
    std::atomic<int32_t> m_bAlive{0};

    // What the packets' texts depend on, read from the device at its selection and at every
    // activation of the page: its kind, multi-finger gestures, its extra finger word, its
    // capability word.
    int32_t m_lDeviceKind = 0;
    int32_t m_lMultiFinger = 0;
    int32_t m_lFingerWord = 0;
    uint32_t m_ulCapabilities = 0;

private:
    // A refresh asked for by the feed thread and not yet run; the GUI thread runs it while the page
    // lives (page is none once it went). Read and written under the GUI lock only.
    struct SRefreshRequest
    {
        CDeviceStatus* page = nullptr;
        bool pending = false;
    };

    void Construct(CQelProps* model, uint32_t slot, int fullVersions, int extendedReport, IQelDevice* detailsDevice);
    void ResetState();
    void CreateControls();
    // The details row's record; none for a row that cannot be edited.
    SParameter* RowParameter(long row);
    void ReadReportRate();
    void ReadDeviceTraits();
    int32_t PacketValue(int id) const;
    int32_t DeviceValue(int id) const;
    bool FeedStopping() const;
    bool HasHandle() const { return m_lHandle != -1; }

    QelDevice m_Device;
    IQelPacket* m_pPacket = nullptr;
    IQelGroup* m_pGroup = nullptr;
    wxListCtrl* m_pList = nullptr;
    std::shared_ptr<SRefreshRequest> m_pRefresh;
};
