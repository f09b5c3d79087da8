#include "SettingsProps.h"

#include "DBusEnhClient.h"
#include "GlobalSettings.h"
#include "GuiLocker.h"
#include "Localizer.h"
#include "QelPacket.h"
#include "QelProps.h"
#include "RavlinCplApp.h"
#include "RegistryKey.h"

#include <wx/window.h>

namespace
{
const wchar_t kCplKey[] = L"Software\\Qelvaro\\RavlinCpl";
const uint32_t kDeviceNameProperty = 0x10000603;
const uint32_t kDriverVersionProperty = 0x10000004;
const uint32_t kPartnerHandleProperty = 0x1000323;
const uint32_t kDeviceTypeProperty = 0x10000102;

// A DWORD of the panel's machine key; the default when the key or the value is missing.
uint32_t PanelMachineValue(const wchar_t* name, uint32_t defaultValue, bool* present = nullptr)
{
    CRegistryKey key;
    if (present)
        *present = false;
    if (!key.Open(HKEY_LOCAL_MACHINE, kCplKey, 0, 0, 0))
        return defaultValue;
    uint32_t value = defaultValue;
    const bool found = key.GetDWORD(name, &value, &defaultValue) != 0;
    if (present)
        *present = found;
    return value;
}

IQelAPI* NewApiObject()
{
    IQelAPI* api = new CLinuxQelAPI;
    api->AddRef();
    return api;
}

IQelDevice* NewDeviceObject()
{
    IQelDevice* device = new CLinuxQelDevice;
    device->AddRef();
    return device;
}

// The driver's names are bytes; each one becomes the character of the same number (Latin-1).
std::wstring Widen(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (unsigned char byte : text)
        wide.push_back(static_cast<wchar_t>(byte));
    return wide;
}
}  // namespace

bool IsPagePegletSet()
{
    bool present = false;
    return PanelMachineValue(L"PagePeglet", 0, &present) != 0 && present;
}

std::string ReadDeviceNameA(IQelDevice* device)
{
    if (!device)
        return std::string();
    char buffer[256] = {};
    int size = sizeof buffer;
    if (device->GetStringProperty(static_cast<int>(kDeviceNameProperty), buffer, &size) != 0)
        return std::string();
    buffer[sizeof buffer - 1] = '\0';
    return std::string(buffer);
}

CSettingsProps::CSettingsProps(int32_t handle, CQelProps* model, int32_t buddy)
    : CSettingsProps(handle, model, buddy, NewApiObject(), NewDeviceObject(), NewDeviceObject())
{
}

CSettingsProps::CSettingsProps(int32_t handle, CQelProps* model, int32_t buddy, IQelAPI* api, IQelDevice* primary,
                               IQelDevice* secondary)
    : m_pApi(api),
      m_pPrimary(new CPointingDevice(primary)),
      m_pSecondary(new CPointingDevice(secondary)),
      m_pCloseTarget(std::make_shared<std::atomic<wxWindow*>>(nullptr))
{
    m_ullDaemonToken = CDBusEnhClient::s_pInstance ? CDBusEnhClient::s_pInstance->FindWindow() : 1;
    InitPacketHandlerList(m_PacketHandlers);
    m_lRequestedHandle = handle;
    m_pModel = model;
    // Joins of the primary device's feed thread give up the GUI lock meanwhile.
    if (CQelDevice* device = dynamic_cast<CQelDevice*>(m_pPrimary->Get()))
        device->TouchPad().m_pfnJoinHook = &wxGuiLocker::ThreadSyncHook;
    Initialize(model, buddy);
}

CSettingsProps::~CSettingsProps()
{
    m_bAlive = 0;
    // Notifications stop before anything they read goes.
    if (m_pApi && m_bApiSink)
        m_pApi->SetSynchronousNotification(nullptr);
    // Unregistering the sink joins the feed thread while the devices are whole; a packet waiting
    // for the GUI lock gets it through the hook, finds the bridge going and leaves.
    if (m_pPrimary->Get())
        m_pPrimary->Get()->SetSynchronousNotification(nullptr);
    m_pSecondary.reset();
    m_pPrimary.reset();
    if (m_pApi)
        m_pApi->Release();
    m_pApi = nullptr;
    m_pCloseTarget->store(nullptr);
    m_PacketHandlers.clear();
}

void CSettingsProps::Initialize(CQelProps* model, int32_t buddy)
{
    if (!m_pApi)
        return;
    if (m_pApi->Initialize() == 0)
        m_bApiSink = m_pApi->SetSynchronousNotification(this) == 0;

    // Dialogs of these styles show no live finger.
    const int style = GetCplUIStyle();
    _IQelDeviceEvents* sink = (style == 9085 || style == 12) ? nullptr : static_cast<_IQelDeviceEvents*>(this);
    m_pPrimary->Select(m_lRequestedHandle, sink);
    m_pPrimary->m_lBuddy = buddy;
    m_sDeviceName = Widen(ReadDeviceNameA(m_pPrimary->Get()));

    m_RavlinAPI.Init();
    if (m_RavlinAPI.EntryPoint(5))
        m_RavlinAPI.GetNumPlugIns();

    if (CQelProps::IsButtonsWiredToMaster() && m_pPrimary->Get())
    {
        // A failed read names no partner (the out word would otherwise pass for handle 0).
        int partner = -1;
        if (m_pPrimary->Get()->GetProperty(static_cast<int>(kPartnerHandleProperty), &partner) != 0)
            partner = -1;
        m_lSecondaryHandle = partner;
        if (partner != -1)
            m_pSecondary->Select(partner, nullptr);
    }

    m_ulDisplayGestures = PanelMachineValue(L"DisplayGestures", 0);

    // The maker's stick whose buttons are wired to the touchpad shows the touchpad's settings too.
    if (m_lSecondaryHandle == -1 && model && model->m_lNubletButtonsOnTouchPad && m_pPrimary->m_lHandle != -1 &&
        m_pPrimary->Property(kDeviceTypeProperty) == 5)
    {
        CPointingDevice* touchPad = model->FindTouchPad(3, 0, 0, 1);
        if (!touchPad)
            touchPad = model->FindTouchPad(3, 1, 0, 1);
        if (touchPad)
        {
            m_lSecondaryHandle = touchPad->m_lHandle;
            m_pSecondary->Select(m_lSecondaryHandle, nullptr);
        }
    }
}

bool CSettingsProps::FeedStopping() const
{
    CQelDevice* device = m_pPrimary ? dynamic_cast<CQelDevice*>(m_pPrimary->Get()) : nullptr;
    return device && device->TouchPad().IsFeedStopping();
}

HRESULT CSettingsProps::OnQelDevicePacket(int /*sequence*/)
{
    if (!m_bAlive)
        return 0;
    // Bridge lock, then GUI lock: the GUI thread never takes the bridge lock.
    std::lock_guard<std::recursive_mutex> bridge(m_BridgeLock);
    wxGuiLocker gui;
    if (!m_bAlive || FeedStopping())
        return 0;
    IQelDevice* device = m_pPrimary->Get();
    IQelPacket* packet = nullptr;
    if (!device || device->CreatePacket(&packet) != 0 || !packet)
        return 0;
    if (device->LoadPacket(packet) == 0)
        PacketHandlerListProc(m_PacketHandlers, kPacketHandlerBroadcast, 0, packet);
    packet->Release();
    return 0;
}

HRESULT CSettingsProps::OnQelAPINotify(uint32_t reason)
{
    if (reason != 2 || !m_bAlive)
        return 0;
    const std::wstring name = Widen(ReadDeviceNameA(m_pPrimary->Get()));
    if (name.size() == m_sDeviceName.size() && name == m_sDeviceName)
    {
        // Windows are the GUI thread's: the request waits there, and finds no window once the
        // bridge has gone.
        std::shared_ptr<std::atomic<wxWindow*>> target = m_pCloseTarget;
        wxGuiLocker::CallAfter([target] {
            if (wxWindow* dialog = target->load())
                dialog->Close(false);
        });
    }
    return 0;
}

void CSettingsProps::AddPacketHandler(CPacketHandler* handler)
{
    wxGuiLocker gui;
    PacketHandlerListProc(m_PacketHandlers, kPacketHandlerEdit, 0, handler);
}

void CSettingsProps::RemovePacketHandler(CPacketHandler* handler)
{
    wxGuiLocker gui;
    PacketHandlerListProc(m_PacketHandlers, kPacketHandlerEdit, 1, handler);
}

void CSettingsProps::SetDialogWindow(wxWindow* dialog)
{
    m_pDialog = dialog;
    m_pCloseTarget->store(dialog);
}

bool CSettingsProps::Apply()
{
    m_lModified = 0;
    // The display's pointer acceleration is nobody's state but the desktop's: what was applied is
    // what a later Cancel puts back.
    CGlobalSettings::Instance().CaptureAll();
    return m_pApi && m_pApi->PersistState(0) == 0;
}

bool CSettingsProps::Revert()
{
    m_lModified = 0;
    CGlobalSettings::Instance().RestoreAll();
    return m_pApi && m_pApi->RestoreState(0) == 0;
}

bool CSettingsProps::IsDeviceDisabled() const
{
    const CPointingDevice& primary = *m_pPrimary;
    if (primary.m_lBuddy)
        return !primary.Get() || primary.Property(0x10000ED) == 0;
    return primary.Get() && primary.Property(0x10000171) != 0;
}

wxString CSettingsProps::GetDialogTitle() const
{
    if (IsPagePegletSet())
        return LoadResourceString(kTouchPadPropertiesText);
    const uint32_t format = PanelMachineValue(L"DeviceNameFormat", 0);
    const uint32_t showVersion = PanelMachineValue(L"ShowDriverVersion", 0);
    const wxString name = FormatDeviceName(*m_pPrimary, format);
    if (format == 3)
        return name;
    wxString suffix;
    if (showVersion)
    {
        const uint32_t version = static_cast<uint32_t>(m_pPrimary->Property(kDriverVersionProperty));
        suffix = wxString::Format(" v%ld.%ld.%ld", static_cast<long>(version >> 24), static_cast<long>((version >> 16) & 0xFF),
                                  static_cast<long>((version >> 8) & 0xFF));
        if (version & 0xFF)
            suffix += wxString::Format(".%ld", static_cast<long>(version & 0xFF));
    }
    return LoadResourceString(kPropertiesForText) + name + suffix;
}
