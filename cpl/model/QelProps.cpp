#include "QelProps.h"

#include "DBusEnhClient.h"
#include "GlobalSettings.h"
#include "LaunchTarget.h"
#include "Localizer.h"
#include "PointingDevice.h"
#include "RavlinCplApp.h"
#include "RegistryKey.h"

#include <wx/listctrl.h>
#include <wx/msgdlg.h>

namespace
{
const wchar_t kCplKey[] = L"Software\\Qelvaro\\RavlinCpl";
const wchar_t kVersion[] = L"17.0.5.1 16Jul13";

// Texts of the model.
const uint32_t kProductText = 1;
const uint32_t kVersionPrefixText = 2;
const uint32_t kUnknownTypeText = 5;
const uint32_t kNoDriverText = 8;
const uint32_t kEnabledText = 1498;
const uint32_t kNameText = 1499;
const uint32_t kPortText = 1500;
const uint32_t kYesText = 1523;
const uint32_t kNoText = 1524;
const uint32_t kOtherDevicesText = 1682;

// A DWORD of the panel's key of a root; the default when the key or the value is missing.
uint32_t PanelValue(HKEY root, const wchar_t* name, uint32_t defaultValue, bool* opened = nullptr)
{
    CRegistryKey key;
    const bool open = key.Open(root, kCplKey, 0, 0, 0) != 0;
    if (opened)
        *opened = open;
    uint32_t value = defaultValue;
    if (open)
        key.GetDWORD(name, &value, &defaultValue);
    return value;
}

IQelAPI* NewApiObject()
{
    IQelAPI* api = new CLinuxQelAPI;
    api->AddRef();
    return api;
}

// The columns the device list made last, process-wide as the list is.
long g_alColumns[3] = {-1, -1, -1};
}  // namespace

CQelProps::CQelProps() : CQelProps(NewApiObject()) {}

CQelProps::CQelProps(IQelAPI* api) : m_pApi(api)
{
    m_ullDaemonToken = CDBusEnhClient::s_pInstance ? CDBusEnhClient::s_pInstance->FindWindow() : 1;
    InitPacketHandlerList(m_PacketHandlers);
}

CQelProps::~CQelProps()
{
    ClearLaunchTarget();
    DeleteEntries();
    if (m_pApi)
        m_pApi->Release();
}

CPointingDevice* CQelProps::NewEntry() { return new CPointingDevice; }

void CQelProps::DeleteEntries()
{
    CPointingDevice* entries[kSlots];
    {
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        for (uint32_t slot = 0; slot < kSlots; ++slot)
        {
            entries[slot] = m_apDevices[slot];
            m_apDevices[slot] = nullptr;
            m_asNames[slot].clear();
        }
        m_ulDeviceCount = 0;
    }
    // Deleting an entry waits for its feed thread, which may be waiting for the model's lock to
    // hand over a packet: never delete under the lock.
    for (CPointingDevice* entry : entries)
        delete entry;
}

HRESULT CQelProps::Initialize()
{
    {
        CRegistryKey user;
        if (user.Open(HKEY_CURRENT_USER, kCplKey, 0, 0, 0))
        {
            wchar_t item[64] = {};
            uint32_t size = sizeof item;
            if (user.GetString(L"LaunchControlTreeItemName", item, &size))
                m_sLaunchItem = item;
            uint32_t handle = m_ulLaunchHandle;
            if (user.GetDWORD(L"LaunchDeviceHandle", &handle))
                m_ulLaunchHandle = handle;
        }
    }
    // The panel keeps no user file of its own: the daemon leaves the page it starts the panel for in
    // the user's enhancement hive file, taken from there (and cleared there) once.
    SLaunchTarget target;
    if (TakeLaunchTarget(UserEnhancementHiveFile(), target))
    {
        m_sLaunchItem = target.item;
        m_ulLaunchHandle = target.handle;
    }
    m_ulBezelGeometry = PanelValue(HKEY_LOCAL_MACHINE, L"BezelGeometry", 1);
    m_lButtonsPseudoDevice = PanelValue(HKEY_LOCAL_MACHINE, L"ButtonsPseudoDevice", 0) != 0 ? 1 : 0;
    m_lNubletButtonsOnTouchPad = PanelValue(HKEY_LOCAL_MACHINE, L"NubletButtonsWiredToTouchPad", 0) != 0 ? 1 : 0;

    for (void*& further : m_apFurther)
        further = nullptr;
    for (wxEvtHandler*& target : m_apTargets)
        target = nullptr;
    DeleteEntries();
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        m_alRows[slot] = m_alSecondRows[slot] = 0;
    m_sUnknownType = LoadResourceString(kUnknownTypeText);

    if (!m_pApi)
    {
        ShowPanelMessage(kNoDriverText, wxOK | wxICON_ERROR);
        return QEL_E_FAIL;
    }
    if (m_pApi->Initialize() == 0)
        m_pApi->SetSynchronousNotification(this);
    EnumerateDevices();
    return 0;
}

uint32_t CQelProps::EnumerateDevices()
{
    const uint32_t nameFormat = PanelValue(HKEY_LOCAL_MACHINE, L"DeviceNameFormat", 0);
    DeleteEntries();
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_ulCurrentSlot = 0;
    int handle = -1;
    while (m_ulDeviceCount < kMaxDevices && m_pApi)
    {
        if (m_pApi->FindDevice(0, 0, &handle) != 0 || handle == -1)
            break;
        const uint32_t slot = m_ulDeviceCount;
        CPointingDevice* entry = NewEntry();
        entry->m_pOwner = this;
        entry->m_lSlot = static_cast<int32_t>(slot);
        m_apDevices[slot] = entry;
        if (entry->Select(handle, entry) != 0)
        {
            delete entry;
            m_apDevices[slot] = nullptr;
            continue;
        }
        m_asNames[slot] = FormatDeviceName(*entry, nameFormat);
        if ((entry->IsDisabled() || IsDeviceExcluded(entry, 0)) && m_ulCurrentSlot == slot)
            ++m_ulCurrentSlot;
        ++m_ulDeviceCount;
        if (NeedsButtonsPseudoDevice(entry) && m_ulDeviceCount < kSlots)
        {
            const uint32_t buttonsSlot = m_ulDeviceCount;
            CPointingDevice* buttons = NewEntry();
            buttons->m_pOwner = this;
            buttons->m_lSlot = static_cast<int32_t>(buttonsSlot);
            buttons->m_lBuddy = 1;
            m_apDevices[buttonsSlot] = buttons;
            entry->m_pPartner = buttons;
            if (buttons->Select(handle, nullptr) == 0)
            {
                m_asNames[buttonsSlot] = FormatDeviceName(*buttons, 0);
                ++m_ulDeviceCount;
            }
            else
            {
                entry->m_pPartner = nullptr;
                delete buttons;
                m_apDevices[buttonsSlot] = nullptr;
            }
        }
    }
    if (m_ulDeviceCount <= kMaxDevices)
    {
        CPointingDevice* other = NewEntry();
        other->m_pOwner = this;
        other->m_lSlot = static_cast<int32_t>(m_ulDeviceCount);
        m_apDevices[m_ulDeviceCount] = other;
        m_asNames[m_ulDeviceCount] = LoadResourceString(kOtherDevicesText);
    }
    // Still under the lock, so that no packet of a new entry is looked at before its flag is set.
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        m_abPacketExcluded[slot] = m_apDevices[slot] && IsDeviceExcluded(m_apDevices[slot], 1);
    return m_ulDeviceCount + 1;
}

void CQelProps::FillDeviceList(wxListCtrl* list)
{
    bool opened = false;
    const uint32_t nameFormat = PanelValue(HKEY_LOCAL_MACHINE, L"DeviceNameFormat_InDeviceList", 0, &opened);
    if (!m_lListStale || !list)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    wxString names[kSlots];
    wxString ports[kSlots];
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        m_alRows[slot] = m_alSecondRows[slot] = 0;
    for (uint32_t slot = 0; slot < m_ulDeviceCount && slot < kSlots; ++slot)
    {
        if (!m_apDevices[slot])
            continue;
        names[slot] = FormatDeviceName(*m_apDevices[slot], opened ? nameFormat : 1);
        ports[slot] = GetPointingDevicePortName(m_apDevices[slot]->NameSlot());
    }
    const bool hideEnabled = PanelValue(HKEY_LOCAL_MACHINE, L"HideEnableDisable", 0) != 0;

    for (int i = 2; i >= 0; --i)
        if (g_alColumns[i] >= 0 && g_alColumns[i] < list->GetColumnCount())
            list->DeleteColumn(g_alColumns[i]);
    g_alColumns[0] = g_alColumns[1] = g_alColumns[2] = -1;
    list->DeleteAllItems();

    long column = 0;
    if (!hideEnabled)
    {
        const wxString heading = LoadResourceString(kEnabledText);
        g_alColumns[0] = list->InsertColumn(column++, heading, wxLIST_FORMAT_CENTRE, list->GetTextExtent(heading).x + 10);
    }
    g_alColumns[1] = list->InsertColumn(column++, LoadResourceString(kNameText), wxLIST_FORMAT_LEFT, 298);
    g_alColumns[2] = list->InsertColumn(column++, LoadResourceString(kPortText), wxLIST_FORMAT_CENTRE, 55);

    long row = 0;
    for (uint32_t slot = 0; slot < m_ulDeviceCount && slot < kSlots; ++slot)
    {
        CPointingDevice* entry = m_apDevices[slot];
        if (!entry || IsDeviceExcluded(entry, 0))
            continue;
        if (hideEnabled)
        {
            list->InsertItem(row, names[slot], static_cast<int>(slot));
            list->SetItem(row, 1, ports[slot]);
        }
        else
        {
            const bool enabled = entry->Property(0x10000171) == 0;
            list->InsertItem(row, LoadResourceString(enabled ? kYesText : kNoText), static_cast<int>(slot));
            list->SetItem(row, 1, names[slot]);
            list->SetItem(row, 2, ports[slot]);
        }
        m_alRows[row] = static_cast<int32_t>(slot);
        ++row;
    }
    if (list->GetItemCount() > 0)
        list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    m_lListStale = 0;
}

bool CQelProps::SelectDevice(uint32_t slot, int32_t lock)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    // The table has eleven slots: a full table's count reaches the last one.
    if (slot > m_ulDeviceCount || slot >= kSlots || !m_apDevices[slot])
        return false;
    m_ulCurrentSlot = slot;
    m_lSelectionLock = lock;
    return true;
}

bool CQelProps::SelectDeviceByHandle(int32_t handle)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    for (uint32_t slot = 0; slot < kSlots && m_apDevices[slot]; ++slot)
        if (m_apDevices[slot]->m_lHandle == handle)
            return SelectDevice(slot, 1);
    return false;
}

CPointingDevice* CQelProps::GetCurrentDevice()
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    return m_ulCurrentSlot < kSlots ? m_apDevices[m_ulCurrentSlot] : nullptr;
}

CPointingDevice* CQelProps::GetDevice(uint32_t slot) { return slot < kMaxDevices ? m_apDevices[slot] : nullptr; }

CPointingDevice* CQelProps::FindDeviceSlot(int32_t handle, int32_t buddy)
{
    for (uint32_t slot = 0; slot < kSlots && m_apDevices[slot]; ++slot)
        if (m_apDevices[slot]->m_lHandle == handle && m_apDevices[slot]->m_lBuddy == buddy)
            return m_apDevices[slot];
    return nullptr;
}

int32_t CQelProps::ModelType(CPointingDevice* entry)
{
    if (!entry->Get())
        return 0;
    if (entry->m_lHandle == -1)
        return 1;
    return entry->Property(0x10000102);
}

CPointingDevice* CQelProps::FindDevice(int32_t type, int32_t connection, int32_t connectionMustMatch, int32_t setting,
                                       int32_t wantSupported)
{
    for (uint32_t slot = 0; slot < kSlots && m_apDevices[slot]; ++slot)
    {
        CPointingDevice* entry = m_apDevices[slot];
        if (type != 0 && ModelType(entry) != type)
            continue;
        if (connection != 0)
        {
            const bool equal = entry->m_lHandle != -1 && entry->Property(0x10000103) == connection;
            if (equal != (connectionMustMatch != 0))
                continue;
        }
        if (setting != 0 && entry->IsFeatureSupported(static_cast<uint32_t>(setting)) != (wantSupported != 0))
            continue;
        return entry;
    }
    return nullptr;
}

CPointingDevice* CQelProps::FindTouchPad(int32_t connection, int32_t connectionMustMatch, int32_t setting,
                                         int32_t wantSupported)
{
    return FindDevice(2, connection, connectionMustMatch, setting, wantSupported);
}

CPointingDevice* CQelProps::FindNubletDevice(int32_t connection, int32_t connectionMustMatch, int32_t setting,
                                             int32_t wantSupported)
{
    CPointingDevice* found = FindDevice(5, connection, connectionMustMatch, setting, wantSupported);
    return found ? found : FindDevice(4, connection, connectionMustMatch, setting, wantSupported);
}

CPointingDevice* CQelProps::FindControlBarDevice(int32_t connection, int32_t connectionMustMatch, int32_t setting,
                                                 int32_t wantSupported)
{
    CPointingDevice* found = FindDevice(8, connection, connectionMustMatch, setting, wantSupported);
    return found ? found : FindDevice(9, connection, connectionMustMatch, setting, wantSupported);
}

CPointingDevice* CQelProps::FindOtherDevice()
{
    for (int32_t type : {1, 3, 6})
        if (CPointingDevice* found = FindDevice(type, 0, 0, 0, 0))
            return found;
    return nullptr;
}

bool CQelProps::PersistState()
{
    CGlobalSettings::Instance().CaptureAll();
    return m_pApi && m_pApi->PersistState(0) == 0;
}

bool CQelProps::RestoreState()
{
    CGlobalSettings::Instance().RestoreAll();
    return m_pApi && m_pApi->RestoreState(0) == 0;
}

bool CQelProps::ResetDevices() { return m_pApi && m_pApi->HardwareBroadcast(1) == 0; }

bool CQelProps::LoadDebugMasks()
{
    return m_pApi && m_pApi->HardwareBroadcast(static_cast<int>(0x80002038u)) == 0;
}

void CQelProps::ClearLaunchTarget()
{
    m_sLaunchItem.clear();
    m_ulLaunchHandle = 0;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kCplKey, 1, 0, 0))
        return;
    key.SetString(L"LaunchControlTreeItemName", L"");
    key.SetDWORD(L"LaunchDeviceHandle", 0);
}

void CQelProps::OnDevicePacket(uint32_t slot, IQelPacket* packet)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (!m_lSelectionLock && slot != m_ulCurrentSlot && slot < kSlots && m_apDevices[slot] &&
        !m_abPacketExcluded[slot])
    {
        // Sixteen packets of another device, not necessarily in a row, make it current.
        if (++m_lPacketCounter > 15)
        {
            m_ulCurrentSlot = slot;
            m_lPacketCounter = 0;
            PostPanelMessage(kDeviceListChanged, 0, nullptr);
        }
    }
    PacketHandlerListProc(m_PacketHandlers, kPacketHandlerBroadcast, 0, packet);
}

void CQelProps::AddPacketHandler(CPacketHandler* handler)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    ::AddPacketHandler(m_PacketHandlers, handler);
}

void CQelProps::RemovePacketHandler(CPacketHandler* handler)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    ::RemovePacketHandler(m_PacketHandlers, handler);
}

void CQelProps::ForgetPacketHandler(CPacketHandler* handler)
{
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    m_PacketHandlers.remove(handler);
}

HRESULT CQelProps::OnQelAPINotify(uint32_t reason)
{
    if (reason == 1 || reason == 2 || reason == 4)
    {
        m_lListStale = 1;
        PostPanelMessage(kDeviceListChanged, static_cast<int32_t>(reason), nullptr);
    }
    return 0;
}

void CQelProps::PostPanelMessage(uint32_t message, int32_t value, void* clientData)
{
    for (wxEvtHandler* target : m_apTargets)
    {
        if (!target)
            continue;
        wxCommandEvent* event = new wxCommandEvent(wxEVT_WINDOWS_MSG, static_cast<int>(message));
        event->SetInt(value);
        event->SetClientData(clientData);
        wxQueueEvent(target, event);
    }
}

uint32_t CQelProps::PanelOption(const wchar_t* name, uint32_t defaultValue)
{
    return PanelValue(HKEY_LOCAL_MACHINE, name, defaultValue);
}

uint32_t CQelProps::IsButtonsWiredToMaster()
{
    static bool s_bLoaded = false;
    static uint32_t s_ulValue = 1;
    if (!s_bLoaded)
    {
        s_ulValue = PanelValue(HKEY_LOCAL_MACHINE, L"ButtonsWiredToMaster", 1);
        s_bLoaded = true;
    }
    return s_ulValue;
}

bool CQelProps::IsDeviceExcluded(CPointingDevice* entry, int partnerCounts)
{
    if (!entry)
        return false;
    const int32_t type = ModelType(entry);
    if (type == 11)
        return true;
    if (partnerCounts && entry->m_pPartner)
        return true;
    bool opened = false;
    int32_t excluded = static_cast<int32_t>(PanelValue(HKEY_LOCAL_MACHINE, L"ExcludeDevice", 0xFFFFFFFF, &opened));
    if (!opened)
        return false;
    // "Sticks" on a machine whose touchpad has the stick's switches: the touchpad goes.
    if (excluded == 7 && entry->IsFeatureSupported(0x10003FA))
        excluded = 2;
    return type == excluded;
}

bool CQelProps::NeedsButtonsPseudoDevice(CPointingDevice* entry)
{
    if (!m_lButtonsPseudoDevice || !entry || entry->m_lHandle == -1)
        return false;
    if (entry->IsTouchPad() && entry->IsFeatureSupported(0x1000385))
        return true;
    return entry->IsNubletDevice() && entry->IsFeatureSupported(0x1000385) && !m_lNubletButtonsOnTouchPad;
}

bool CQelProps::OtherEnabledDeviceHasButtons(CPointingDevice* entry)
{
    for (uint32_t slot = 0; slot < m_ulDeviceCount && slot < kSlots; ++slot)
    {
        CPointingDevice* other = m_apDevices[slot];
        if (other && other != entry && !other->IsDisabled() && other->HasButtons())
            return true;
    }
    return false;
}

const wxString& CQelProps::GetProductVersionText()
{
    static const wxString s_sText = [] {
        wxString text = LoadResourceString(kProductText);
        CRegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, kCplKey, 0, 0, 0))
        {
            wchar_t brand[128] = {};
            uint32_t size = sizeof brand;
            if (key.GetString(L"BrandName", brand, &size) && text.compare(L"Qelvaro") >= 0)
                text.Replace(L"Qelvaro", brand);
        }
        const wxString mark = CLocalizer::IsRTLLanguage() ? wxString(L"\u200F") : wxString();
        return mark + text + mark + L" - " + mark + LoadResourceString(kVersionPrefixText) + mark + kVersion + mark +
               L" ";
    }();
    return s_sText;
}

bool CQelProps::StripVersionDate(wxString& text)
{
    static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                             L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    for (const wchar_t* month : kMonths)
    {
        const int found = text.Find(month);
        if (found == wxNOT_FOUND)
            continue;
        // The day before the month and the year after it must fit in the text.
        const size_t p = static_cast<size_t>(found);
        if (p < 3 || p + 5 > text.length())
            return false;
        text = text.Left(p - 3) + text.Mid(p + 5);
        return true;
    }
    return false;
}

int CQelProps::ShowPanelMessage(uint32_t textId, long style)
{
    const wxString text = LoadResourceString(textId);
    const wxString caption = LoadResourceString(kProductText);
    return QelMessageBox(nullptr, text.wc_str(), caption.wc_str(), style);
}
