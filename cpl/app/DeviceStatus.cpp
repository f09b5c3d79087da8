#include "DeviceStatus.h"

#include "DiagReport.h"
#include "GuiLocker.h"
#include "PointingDevice.h"
#include "QelGroup.h"
#include "QelPacket.h"
#include "QelProps.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>

namespace
{
const int kDeviceNameProperty = 0x10000601;
const int kFingerCountProperty = 0x1000379;
const int kDeviceKindProperty = 0x10000102;
const int kMultiFingerProperty = 0x10000146;
const int kFingerWordProperty = 0x100001BD;
const int kCapabilitiesProperty = 0x10000D5;
const int kGroupsSupportedProperty = 0x1000017A;
const int kMultiFingerReportProperty = 0x10000177;
const int kFingerReportOnProperty = 0x10000178;
const int kGroupModeProperty = 0x100001BA;
const int kGroupReportOnProperty = 0x100001B9;
const int kReportRateChoiceProperty = 0x1000010D;
const int kFastReportRateProperty = 0x10000DB;
const int kReportRateProperty = 0x10000DA;

// Packet fields read here besides the named ones of QelPacket.h.
const int kPacketZ2 = 0x10000307;

const uint32_t kFingerDown = 0x2000;

// A row of the feed box: its label, its value control and the text shown there.
struct SFeedRow
{
    int labelId;
    const char* label;
    int valueId;
    const char* initial;
    wxString CDeviceStatus::*text;
};

const SFeedRow kFeedRows[] = {
    {2017, "Group Number/Interval", 2018, "0", &CDeviceStatus::m_sGroup},
    {1056, "Packet Number", 1050, "0", &CDeviceStatus::m_sPacketNumber},
    {1058, "Packet Time/Interval", 1051, "0", &CDeviceStatus::m_sPacketTime},
    {1071, "Packet Rate Device/Driver", 1072, "0", &CDeviceStatus::m_sPacketRate},
    {1060, "Physical Buttons", 1061, "None", &CDeviceStatus::m_sPhysicalButtons},
    {1062, "Translated Buttons", 1063, "None", &CDeviceStatus::m_sTranslatedButtons},
    {1055, "Gesture Buttons", 1049, "None", &CDeviceStatus::m_sGestureButtons},
    {1064, "Virtual Buttons", 1066, "None", &CDeviceStatus::m_sVirtualButtons},
    {1069, "Gestures", 1070, "None", &CDeviceStatus::m_sGestures},
    {1179, "Tap Zones", 1180, "None", &CDeviceStatus::m_sTapZones},
    {1181, "Extended State/State2", 1182, "None", &CDeviceStatus::m_sExtendedState},
    {1059, "Motion", 1052, "(0,0)", &CDeviceStatus::m_sMotion},
    {1065, "Finger Presence", 1068, "None", &CDeviceStatus::m_sFingerPresence},
};

struct SBitWord
{
    uint32_t bit;
    const wchar_t* word;
};

// The words of the set bits, in table order; "None" for none.
template <size_t N>
wxString BitWords(uint32_t value, const SBitWord (&table)[N])
{
    wxString text;
    for (const SBitWord& entry : table)
        if (value & entry.bit)
            text += entry.word;
    return text.empty() ? wxString("None") : text;
}

const SBitWord kPhysicalButtons[] = {{0x1, L" Left"},      {0x2, L" Right"},     {0x4, L" Middle"}, {0x10, L" Up"},
                                     {0x40, L" Button 4"}, {0x80, L" Button 5"}, {0x20, L" Down"}};
const SBitWord kTranslatedButtons[] = {
    {0x10000, L" Left"}, {0x20000, L" Right"}, {0x40000, L" Aux"}, {0x80000, L" Button 4"}, {0x1000000, L" Button 5"}};
const SBitWord kGestureButtons[] = {{0x80000, L" Left"}, {0x100000, L" Right"}, {0x200000, L" Aux"}};
const SBitWord kVirtualButtons[] = {
    {0x100000, L" Left"}, {0x200000, L" Right"}, {0x400000, L" Aux"}, {0x800000, L" Button 4"}, {0x2000000, L" Button 5"}};
const SBitWord kPresence[] = {
    {0x8000, L" Stylus"}, {0x200, L" Prox"}, {0x400, L" Touch"}, {0x800, L" Heavy"}, {kFingerDown, L" Finger"}};
const SBitWord kTapZones[] = {
    {0x1000000, L"Top Left "}, {0x2000000, L"Top Right "}, {0x4000000, L"Bottom Left "}, {0x8000000, L"Bottom Right "}};

// The number a text starts with; 0 when it starts with none.
long LeadingNumber(const wxString& text)
{
    return std::wcstol(text.wc_str(), nullptr, 10);
}

// A device text widened byte by byte; empty when it cannot be read.
wxString ReadDeviceText(IQelDevice* device, int id)
{
    if (!device)
        return wxString();
    char buffer[256] = {};
    int size = sizeof buffer;
    if (device->GetStringProperty(id, buffer, &size) != 0)
        return wxString();
    buffer[sizeof buffer - 1] = '\0';
    wxString text;
    for (const char* byte = buffer; *byte; ++byte)
        text += static_cast<wchar_t>(static_cast<unsigned char>(*byte));
    return text;
}
}  // namespace

// ---- The parameter dialog ----

CParameterDialog::CParameterDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Device Parameter Entry Dialog", wxPoint(0, 0), wxSize(372, 140),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    new wxTextCtrl(this, kValueText, wxEmptyString, wxPoint(26, 46), wxSize(320, 32));
    new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(26, 96), wxSize(100, 28));
    wxButton* ok = new wxButton(this, wxID_OK, "OK", wxPoint(246, 96), wxSize(100, 28));
    ok->SetDefault();
    new wxStaticText(this, kPromptText, "New parameter value:", wxPoint(28, 14), wxSize(306, 20));
    SetSize(372, 140);
    CentreOnScreen(wxBOTH);
}

bool CParameterDialog::TransferDataFromWindow()
{
    if (wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(FindWindow(kValueText)))
        m_sValue = text->GetValue();
    return true;
}

bool CParameterDialog::ParseValue(const wxString& text, int32_t& value)
{
    const std::string bytes = text.ToStdString();
    const char* start = bytes.c_str();
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(start, &end, 0);
    if (end == start || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// ---- The page ----

CDeviceStatus::CDeviceStatus(wxWindow* parent, CQelProps* model, uint32_t slot, int fullVersions, int extendedReport)
    : CDeviceStatus(parent, model, slot, fullVersions, extendedReport, CLinuxQelDevice::CreateInstance(), nullptr)
{
}

CDeviceStatus::CDeviceStatus(wxWindow* parent, CQelProps* model, uint32_t slot, int fullVersions, int extendedReport,
                             IQelDevice* device, IQelDevice* detailsDevice)
    : CPropertyPage(parent, wxID_ANY), m_Device(device), m_pRefresh(std::make_shared<SRefreshRequest>())
{
    Construct(model, slot, fullVersions, extendedReport, detailsDevice);
}

void CDeviceStatus::Construct(CQelProps* model, uint32_t slot, int fullVersions, int extendedReport,
                              IQelDevice* detailsDevice)
{
    m_pPacket = new CQelPacket;
    m_pPacket->AddRef();
    m_pGroup = new CQelGroup;
    m_pGroup->AddRef();
    ResetState();
    m_pRefresh->page = this;

    m_pModel = model;
    CPointingDevice* entry = model ? model->GetDevice(slot) : nullptr;
    m_lHandle = entry ? entry->m_lHandle : -1;
    int32_t fingers = entry && entry->Get() ? entry->Property(kFingerCountProperty) : 0;
    m_lFingerCount = fingers < 0 ? 0 : (fingers > kMaxFingers ? kMaxFingers : fingers);

    m_sPageName = wxString::Format("Device %ld", static_cast<long>(m_lHandle)).Left(kPageNameChars);
    m_lFullVersions = fullVersions;
    m_lExtendedReport = extendedReport;

    IQelAPI* api = model ? model->GetApi() : nullptr;
    std::unique_ptr<CDiagReport> report(detailsDevice ? new CDiagReport(api, nullptr, detailsDevice)
                                                      : new CDiagReport(api, nullptr));
    report->m_lShowHoardexID = extendedReport;
    report->m_lFullDiagnostics = fullVersions;
    if (wchar_t* details = report->StoreDeviceDetails(m_lHandle))
    {
        m_sDetails = details;
        delete[] details;
    }

    CreateControls();
    InitPage();
    m_lListFilled = 0;
}

CDeviceStatus::~CDeviceStatus()
{
    {
        // A packet being shown finishes first; those after it find the page going.
        wxGuiLocker::CShellHold hold;
        m_bAlive = 0;
        m_pRefresh->page = nullptr;
    }
    // The feed thread ends while the page is whole; one waiting for the GUI lock gets it through
    // the join hook and leaves.
    if (m_Device && m_lSelectedHandle != -1)
        m_Device->SetSynchronousNotification(nullptr);
    m_sDetails.clear();
    ReleasePacketRef(m_pPacket);
    if (m_pGroup)
        m_pGroup->Release();
    m_pGroup = nullptr;
}

void CDeviceStatus::ResetState()
{
    m_sTitle.clear();
    m_sGroup.clear();
    m_sPacketNumber.clear();
    for (wxString& text : m_asFinger)
        text.clear();
    m_sPacketTime.clear();
    m_sMotion.clear();
    m_sPhysicalButtons.clear();
    m_sTranslatedButtons.clear();
    m_sGestureButtons.clear();
    m_sVirtualButtons.clear();
    m_sFingerPresence.clear();
    m_sGestures.clear();
    m_sTapZones.clear();
    m_sExtendedState.clear();
    m_sPacketRate.clear();
    m_sPageName.clear();
    ResetCounters(1);
    m_ulCurrentSecond = 0;
    m_pModel = nullptr;
    m_lFullVersions = 0;
    m_lExtendedReport = 0;
    m_lListFilled = 0;
    m_lHandle = -1;
    m_lSelectedHandle = -1;
    m_bAlive = 1;
    m_lGroupSupported = 0;
    m_lGroupMode = 0;
    // Joins of the feed thread give up the GUI lock meanwhile.
    if (CQelDevice* device = dynamic_cast<CQelDevice*>(m_Device.Get()))
        device->TouchPad().m_pfnJoinHook = &wxGuiLocker::ThreadSyncHook;
}

void CDeviceStatus::CreateControls()
{
    wxBoxSizer* page = new wxBoxSizer(wxVERTICAL);
    page->Add(new wxStaticText(this, kTitle, "Title", wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN), 0,
              wxTOP | wxBOTTOM | wxLEFT, 12);
    m_pList = new wxListCtrl(this, kDetailsList, wxDefaultPosition, wxSize(-1, 62),
                             wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    page->Add(m_pList, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    wxStaticBoxSizer* feed = new wxStaticBoxSizer(new wxStaticBox(this, kFeedBox, "Feed Data"), wxVERTICAL);
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 0, 20);
    grid->AddGrowableCol(0);
    wxWindow* box = feed->GetStaticBox();
    auto addRow = [&](int labelId, const wxString& label, int valueId, const wxString& value) {
        grid->Add(new wxStaticText(box, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(box, valueId, value, wxDefaultPosition, wxSize(200, -1),
                                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE),
                  0, wxALIGN_RIGHT);
    };
    for (const SFeedRow& row : kFeedRows)
        addRow(row.labelId, row.label, row.valueId, row.initial);
    for (int32_t k = 0; k < m_lFingerCount; ++k)
        addRow(kFirstFingerLabel + k, wxString::Format("%d:(x, y) [z, w] Rate", k), kFirstFingerValue + k, "(0,0)");
    feed->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    page->Add(feed, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(page);

    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDeviceStatus::OnListDClick, this);
}

int32_t CDeviceStatus::DeviceValue(int id) const
{
    int value = 0;
    if (!m_Device || m_Device->GetProperty(id, &value) != 0)
        return 0;
    return value;
}

int32_t CDeviceStatus::PacketValue(int id) const
{
    int value = 0;
    if (!m_pPacket || m_pPacket->GetProperty(id, &value) != 0)
        return 0;
    return value;
}

bool CDeviceStatus::FeedStopping() const
{
    CQelDevice* device = dynamic_cast<CQelDevice*>(m_Device.Get());
    return device && device->TouchPad().IsFeedStopping();
}

void CDeviceStatus::ReadReportRate()
{
    // The rate the details row shows: the fast one while the device reports at it.
    m_ReportRate.id = DeviceValue(kReportRateChoiceProperty) ? kFastReportRateProperty : kReportRateProperty;
    m_ReportRate.value = DeviceValue(static_cast<int>(m_ReportRate.id));
}

void CDeviceStatus::ReadDeviceTraits()
{
    m_lDeviceKind = DeviceValue(kDeviceKindProperty);
    m_lMultiFinger = DeviceValue(kMultiFingerProperty);
    m_lFingerWord = DeviceValue(kFingerWordProperty);
    m_ulCapabilities = static_cast<uint32_t>(DeviceValue(kCapabilitiesProperty));
}

int CDeviceStatus::InitPage()
{
    SelectDevice();
    return 1;
}

void CDeviceStatus::SelectDevice()
{
    if (!m_Device)
        return;
    // The feed thread may show packets as soon as the page is the sink: what they read is set
    // under the GUI lock.
    wxGuiLocker::CShellHold hold;
    if (m_Device->Select(m_lHandle) != 0 || m_Device->SetSynchronousNotification(this) != 0)
        return;
    m_lSelectedHandle = m_lHandle;

    m_sDeviceName = ReadDeviceText(m_Device.Get(), kDeviceNameProperty);
    if (m_sDeviceName.empty())
        m_sDeviceName = "Unknown";

    m_RotationAngle.value = DeviceValue(static_cast<int>(m_RotationAngle.id));
    m_BallisticsAlgorithm.value = DeviceValue(static_cast<int>(m_BallisticsAlgorithm.id));
    ReadReportRate();
    ReadDeviceTraits();

    m_lGroupSupported = DeviceValue(kGroupsSupportedProperty);
    if (DeviceValue(kMultiFingerReportProperty) != 0)
        m_Device->SetProperty(kFingerReportOnProperty, 1);
    m_lGroupMode = 0;
    if (m_lGroupSupported)
    {
        m_lGroupMode = DeviceValue(kGroupModeProperty);
        if (m_lGroupMode && m_lHandle != -1)
            m_Device->SetProperty(kGroupReportOnProperty, 1);
    }
}

int CDeviceStatus::OnSetActive()
{
    {
        wxGuiLocker::CShellHold hold;
        ResetDisplay();
    }
    RefreshPage(this);
    return 1;
}

void CDeviceStatus::ResetDisplay()
{
    wxGuiLocker::CShellHold hold;
    m_sTitle = m_sDeviceName;
    ReadDeviceTraits();
    if (HasHandle() && (m_lDeviceKind == 3 || m_lDeviceKind == 6))
        for (int32_t k = 0; k < m_lFingerCount; ++k)
            SetChildLabel(this, kFirstFingerLabel + k, wxString::Format(" %d:(x,y) WheelDelta Rate", k));
    SetChildLabel(this, kFingerPresenceLabel, m_lMultiFinger ? "Finger Presence (Stroke:Cur)" : "Finger Presence");

    for (const SFeedRow& row : kFeedRows)
        (this->*row.text).clear();
    for (wxString& text : m_asFinger)
        text.clear();
    ResetCounters(1);

    if (m_lListFilled || !m_pList)
        return;
    m_lListFilled = 1;
    m_pList->ClearAll();
    m_pList->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, 200);
    const int width = m_pList->GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pList) - 202;
    m_pList->InsertColumn(1, wxEmptyString, wxLIST_FORMAT_LEFT, width);
    FillDetailsList();
}

void CDeviceStatus::FillDetailsList()
{
    if (!m_pList)
        return;
    // Item data: 0 for a plain row, else 1 + the record's place in Parameters.
    const wxString text = m_sDetails;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == wxString::npos)
            end = text.size();
        const wxString line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const size_t tab = line.find(L'\t');
        const long row = m_pList->InsertItem(m_pList->GetItemCount(), line.substr(0, tab));
        if (tab != wxString::npos)
            m_pList->SetItem(row, 1, line.substr(tab + 1));
        long record = 0;
        if (line.StartsWith("Rotation Angle"))
        {
            m_RotationAngle.value = DeviceValue(static_cast<int>(m_RotationAngle.id));
            record = 1;
        }
        else if (line.StartsWith("Ballistics Algorithm"))
        {
            m_BallisticsAlgorithm.value = DeviceValue(static_cast<int>(m_BallisticsAlgorithm.id));
            record = 2;
        }
        else if (line.StartsWith("Report Rate"))
        {
            ReadReportRate();
            record = 3;
        }
        m_pList->SetItemData(row, record);
    }
}

CDeviceStatus::SParameter* CDeviceStatus::RowParameter(long row)
{
    if (!m_pList || row < 0 || row >= m_pList->GetItemCount())
        return nullptr;
    switch (m_pList->GetItemData(row))
    {
    case 1:
        return &m_RotationAngle;
    case 2:
        return &m_BallisticsAlgorithm;
    case 3:
        return &m_ReportRate;
    default:
        return nullptr;
    }
}

void CDeviceStatus::OnListDClick(wxListEvent& event)
{
    OnCommand(kEditParameterCommand, static_cast<int>(event.GetIndex()));
}

int CDeviceStatus::OnCommand(int command, int parameter)
{
    if ((command & 0xFFFF) != kDetailsList || ((command >> 16) & 0xFFFF) != 2)
        return CPropertyPage::OnCommand(command, parameter);
    SParameter* record = RowParameter(parameter);
    if (!record)
        return 0;
    // The tabs may be built again while the dialog waits (a device came or went): the dialog
    // belongs to the window, not to this page, and the page is used afterwards only if it stayed.
    const std::shared_ptr<SRefreshRequest> stayed = m_pRefresh;
    CParameterDialog* dialog = new CParameterDialog(wxGetTopLevelParent(this));
    const int answer = dialog->ShowModal();
    const wxString entered = dialog->m_sValue;
    dialog->Destroy();
    if (stayed->page != this)
        return 0;
    if (answer == wxID_OK)
    {
        // A text without a number writes the value the row had.
        CParameterDialog::ParseValue(entered, record->value);
        if (m_Device)
            m_Device->SetProperty(static_cast<int>(record->id), record->value);
    }
    ResetDisplay();
    return 0;
}

HRESULT CDeviceStatus::OnQelDevicePacket(int)
{
    if (!m_bAlive)
        return 0;
    wxGuiLocker gui;
    if (!m_bAlive || FeedStopping() || !m_Device)
        return 0;
    bool shown = false;
    if (m_lGroupMode)
    {
        if (m_Device->LoadGroup(m_pGroup) == 0)
            for (int32_t k = 0; k < m_lFingerCount; ++k)
            {
                IQelPacket* finger = nullptr;
                if (m_pGroup->GetPacketPointer(k, &finger) != 0 || !finger)
                    continue;
                m_pPacket->Copy(finger);
                finger->Release();
                DisplayPacket();
                shown = true;
            }
    }
    else if (m_Device->LoadPacket(m_pPacket) == 0)
    {
        DisplayPacket();
        shown = true;
    }
    // One refresh of the controls for however many packets came before it ran.
    if (shown && !m_pRefresh->pending)
    {
        m_pRefresh->pending = true;
        std::shared_ptr<SRefreshRequest> request = m_pRefresh;
        wxGuiLocker::CallAfter([request] {
            request->pending = false;
            if (request->page)
                RefreshPage(request->page);
        });
    }
    return 0;
}

void CDeviceStatus::ResetCounters(int clear)
{
    m_ulDevicePackets = 0;
    m_ulAllPackets = 0;
    for (int32_t k = 0; k < kMaxFingers; ++k)
    {
        if (clear)
            m_aulPreviousFingerPackets[k] = 0;
        else
            m_aulPreviousFingerPackets[k] = m_aulFingerPackets[k];
        m_aulFingerPackets[k] = 0;
    }
}

void CDeviceStatus::DisplayPacket()
{
    // A negative index is no finger; one past the rows shows in the last row.
    int32_t finger = PacketValue(QEL_PACKET_FINGER_INDEX);
    if (finger < 0)
        finger = -1;
    else if (finger >= m_lFingerCount)
        finger = m_lFingerCount - 1;
    const long previousTime = LeadingNumber(m_sPacketTime);
    const int32_t time = PacketValue(QEL_PACKET_TIME_STAMP);

    if (m_lGroupMode)
    {
        const long previousGroup = LeadingNumber(m_sGroup);
        const size_t slash = m_sGroup.find(L'/');
        const long previousInterval = slash == wxString::npos ? 0 : LeadingNumber(m_sGroup.substr(slash + 1));
        const int32_t group = PacketValue(QEL_PACKET_GROUP_SEQUENCE_NUMBER);
        const long interval = group != previousGroup ? static_cast<long>(time) - previousTime : previousInterval;
        m_sGroup = wxString::Format("%ld / %d", static_cast<long>(group), static_cast<int>(interval));
    }

    m_sPacketNumber = wxString::Format("%ld", static_cast<long>(PacketValue(QEL_PACKET_SEQUENCE_NUMBER)));
    if (m_sPacketTime.empty())
        m_sPacketTime = wxString::Format("%ld", static_cast<long>(time));
    else
        m_sPacketTime = wxString::Format("%ld / %d", static_cast<long>(time), static_cast<int>(time - previousTime));
    m_sMotion = wxString::Format("(%ld, %ld)", static_cast<long>(PacketValue(QEL_PACKET_DELTA_X)),
                                 static_cast<long>(PacketValue(QEL_PACKET_DELTA_Y)));

    // Rates: counted within one second of the packets' clock, shown when the next one begins.
    const uint32_t second = static_cast<uint32_t>(time) / 1000;
    if (second == m_ulCurrentSecond)
    {
        ++m_ulAllPackets;
        if (PacketValue(QEL_PACKET_KIND) == 1)
        {
            ++m_ulDevicePackets;
            if (m_lFingerCount != 0 && finger >= 0)
                ++m_aulFingerPackets[finger];
        }
    }
    else
    {
        m_sPacketRate = wxString::Format("%d / %d", static_cast<int>(m_ulDevicePackets), static_cast<int>(m_ulAllPackets));
        ResetCounters(0);
        m_ulCurrentSecond = second;
    }

    const uint32_t buttons = static_cast<uint32_t>(PacketValue(QEL_PACKET_BUTTON_STATE));
    const uint32_t state = static_cast<uint32_t>(PacketValue(QEL_PACKET_FINGER_STATE));
    m_sPhysicalButtons = BitWords(buttons, kPhysicalButtons);
    m_sTranslatedButtons = BitWords(buttons, kTranslatedButtons);
    m_sGestureButtons = BitWords(state, kGestureButtons);
    m_sVirtualButtons = BitWords(buttons, kVirtualButtons);

    const uint32_t fingers = static_cast<uint32_t>(PacketValue(QEL_PACKET_FINGERS));
    const uint32_t extended = static_cast<uint32_t>(PacketValue(QEL_PACKET_EXTENDED_STATE));
    const int32_t kind = m_lDeviceKind;
    if (HasHandle() && (kind == 2 || kind == 5 || kind == 8 || kind == 9))
    {
        wxString presence;
        for (const SBitWord& entry : kPresence)
            if (state & entry.bit)
                presence += entry.word;
        if (extended & 0x100)
            presence += " V. Scroll Finger";
        if (m_lMultiFinger)
            presence += wxString::Format(" (%d:%d)", static_cast<int>((fingers >> 8) & 0xFF),
                                         static_cast<int>(fingers & 0xFF));
        if (presence.empty())
            m_sFingerPresence = "None";
        else if (!m_lGroupMode || (state & kFingerDown) ||
                 (PacketValue(QEL_PACKET_FINGER_INDEX) == 0 && (fingers & 0xFF) == 0))
            m_sFingerPresence = presence;
    }

    wxString gestures;
    if (m_lMultiFinger)
    {
        if (state & 0x10000)
            gestures = "Tap(1) ";
        else if (state & 0x40000000)
            gestures = "Tap(2) ";
        else if (state & 0x80000000u)
            gestures = "Tap(3+) ";
    }
    else if (state & 0x10000)
        gestures = "Tap ";
    if (state & 0x20000)
        gestures += "Drag ";
    if (state & 0x40000)
        gestures += "DragLock ";
    m_sGestures = gestures.empty() ? wxString("None") : gestures;

    if (HasHandle() && kind == 2)
        m_sTapZones = BitWords(state, kTapZones);

    m_sExtendedState = wxString::Format("%lx / %lx", static_cast<unsigned long>(extended),
                                        static_cast<unsigned long>(static_cast<uint32_t>(
                                            PacketValue(QEL_PACKET_SUPPRESS_FLAGS))));

    UpdateFingerText((state & kFingerDown) && (fingers & 0xFF) == 1 && !m_lGroupMode, finger);
}

void CDeviceStatus::UpdateFingerText(bool blankOthers, int32_t finger)
{
    if (blankOthers && finger == -1)
    {
        for (wxString& text : m_asFinger)
            text.clear();
        return;
    }
    if (blankOthers)
        for (int32_t k = 0; k < m_lFingerCount; ++k)
            if (k != finger)
                m_asFinger[k] = wxString::Format("(,) [,] %2d", static_cast<int>(m_aulPreviousFingerPackets[k]));
    if (finger < 0 || finger >= kMaxFingers)
        return;

    const int rate = static_cast<int>(m_aulPreviousFingerPackets[finger]);
    const long x = PacketValue(QEL_PACKET_X);
    const long y = PacketValue(QEL_PACKET_Y);
    const long z = PacketValue(QEL_PACKET_RAW_Z);
    const long z2 = PacketValue(kPacketZ2);
    const long w = PacketValue(QEL_PACKET_WIDTH);
    const long wheel = PacketValue(QEL_PACKET_WHEEL_DELTA);
    const long word = PacketValue(QEL_PACKET_WORD_27);
    wxString& text = m_asFinger[finger];
    if (m_ulCapabilities & 0x20000)
    {
        if ((m_ulCapabilities & 0x2000000) && wheel != 0)
            text = wxString::Format("(%ld, %ld) [%4ld] %2d", x, y, wheel, rate);
        else if (z2 != 0)
            text = wxString::Format("(%ld, %ld) [%3ld/%3ld, %2ld] %2d", x, y, z, z2, w, rate);
        else if (HasHandle() && m_lDeviceKind == 2 && m_lFingerWord != 0)
            text = wxString::Format("(%ld, %ld) [%3ld, %2ld, %3ld] %2d", x, y, z, w, word, rate);
        else
            text = wxString::Format("(%ld, %ld) [%3ld, %2ld] %2d", x, y, z, w, rate);
    }
    else if (HasHandle() && (m_lDeviceKind == 3 || m_lDeviceKind == 6))
        text = wxString::Format("(%ld, %ld) [%4ld] %2d", x, y, wheel, rate);
    else if (z2 != 0)
        text = wxString::Format("(%ld, %ld) [%3ld/%3ld] %2d", x, y, z, z2, rate);
    else
        text = wxString::Format("(%ld, %ld) [%3ld, %2ld, %3ld] %2d", x, y, z, w, word, rate);
}

void CDeviceStatus::UpdateControls(int)
{
    wxGuiLocker::CShellHold hold;
    SetChildLabel(this, kTitle, m_sTitle);
    for (const SFeedRow& row : kFeedRows)
        SetChildLabel(this, row.valueId, this->*row.text);
    for (int32_t k = 0; k < m_lFingerCount; ++k)
        SetChildLabel(this, kFirstFingerValue + k, m_asFinger[k]);
}
