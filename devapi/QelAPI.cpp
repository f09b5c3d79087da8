#include "QelAPI.h"

#include "DBusEnhClient.h"
#include "PropertyMap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

// Built in this order at start-up: the plug-in table's binding lock, the table, then (in its own
// file) the notification object.
CQelCriticalSection g_QelCriticalSection;
CRavlinAPI g_RavlinAPI;

namespace
{
const uint32_t kDefaultDevice = 0xFFFFFFFE;
const uint32_t kItemStickOnPad = 0x0100032B;
const uint32_t kDeviceTypeTouchPad = 2;
const uint32_t kDeviceTypeHidden = 11;

const uint32_t kMessagePersist = 0x8009;
const uint32_t kMessageRestore = 0x8008;

CGlobalTouchPad* g_pGlobalTouchPad = nullptr;
std::mutex g_GlobalRegistrationLock;
bool g_bGlobalRegistered = false;

uint32_t ApiItem(int id)
{
    return (static_cast<uint32_t>(id) & 0x10000000) ? MapCOMPropertyToTPItem(id) : static_cast<uint32_t>(id);
}
}  // namespace

CAPITouchPad::CAPITouchPad(CQelAPI* owner) : CTouchPad(kDefaultDevice), m_pOwner(owner) {}

void CAPITouchPad::OnDriverNotification(uint32_t reason)
{
    if (m_pOwner)
        m_pOwner->OnDriverNotification(reason);
}

CQelAPI::CQelAPI()
    : m_TouchPad(this), m_hEvent(nullptr), m_pSink(nullptr), m_ulWriteIndex(0), m_ulReadIndex(0),
      m_ulDeviceCount(0), m_ullDaemonToken(1)
{
    for (std::atomic<uint32_t>& slot : m_Ring)
        slot.store(0);
    if (CDBusEnhClient::s_pInstance)
        m_ullDaemonToken = CDBusEnhClient::s_pInstance->FindWindow();
}

CQelAPI::~CQelAPI()
{
    m_ulDeviceCount = 0;
    // The feed may still deliver until the touchpad is gone: deliver nowhere from here on.
    m_hEvent.store(nullptr);
    m_pSink.store(nullptr);
}

HRESULT CQelAPI::Initialize()
{
    m_TouchPad.SelectDevice(kDefaultDevice, 1);
    uint32_t version = 0;
    if (!m_TouchPad.GetDriverValue(ITEM_DRIVER_VERSION, version) || version < kMinimumDriverVersion)
        return QEL_E_FAIL;
    m_TouchPad.GetDriverValue(ITEM_DEVICE_SLOTS, m_ulDeviceCount);
    CTouchPadNotify::InitializeGlobalObject();
    {
        std::lock_guard<std::mutex> guard(g_GlobalRegistrationLock);
        if (!g_bGlobalRegistered && g_pGlobalTouchPad)
        {
            CTouchPadNotify::CreateOrConnectNotifyRequest(g_pGlobalTouchPad);
            g_pGlobalTouchPad->SetAcceptsReason128(1);
            g_bGlobalRegistered = true;
        }
    }
    if (m_ullDaemonToken)
        return S_OK;
    if (CDBusEnhClient::s_pInstance)
    {
        m_ullDaemonToken = CDBusEnhClient::s_pInstance->FindWindow();
        return m_ullDaemonToken ? S_OK : QEL_E_NOTFOUND;
    }
    m_ullDaemonToken = 1;
    return S_OK;
}

HRESULT CQelAPI::FindDevice(int connection, int type, int* position)
{
    return FindDeviceEx(connection, type, position, 1, 1);
}

HRESULT CQelAPI::CreateDevice(int, IQelDevice**) { return QEL_E_NOTIMPL; }

HRESULT CQelAPI::GetProperty(int id, int* value)
{
    if (!value)
        return E_INVALIDARG;
    switch (static_cast<uint32_t>(id))
    {
    case 0x10000001:
        *value = 0x11000501;
        return S_OK;
    case 0x10000002:
        *value = 10;
        return S_OK;
    case 0x10000005:
        *value = static_cast<int>(kMinimumDriverVersion);
        return S_OK;
    }
    uint32_t read = 0;
    if (!m_TouchPad.GetDriverValue(ApiItem(id), read))
        return E_INVALIDARG;
    *value = MapTPValueToCOMValue(id, read);
    return S_OK;
}

HRESULT CQelAPI::GetStringProperty(int id, char* buffer, int* size)
{
    if (!size)
        return E_INVALIDARG;
    char* text = nullptr;
    if (!m_TouchPad.GetDriverValueStr(ApiItem(id), text) || !text)
        return E_INVALIDARG;
    const size_t length = std::strlen(text);
    HRESULT result = QEL_E_OUTOFMEMORY;
    if (*size > 0 && length < static_cast<size_t>(*size) && buffer)
    {
        std::memcpy(buffer, text, length + 1);
        result = S_OK;
    }
    *size = static_cast<int>(length + 1);
    std::free(text);
    return result;
}

HRESULT CQelAPI::SetProperty(int id, int value)
{
    const uint32_t item = ApiItem(id);
    uint32_t written = static_cast<uint32_t>(value);
    // A property that is one bit of its item changes only that bit.
    if (IsSingleBitProperty(static_cast<uint32_t>(id)))
    {
        uint32_t current = 0;
        if (!m_TouchPad.GetDriverValue(item, current))
            return QEL_E_FAIL;
        written = MapCOMValueToTPItemValue(static_cast<uint32_t>(id), value, current);
    }
    return m_TouchPad.SetDriverValue(item, written) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelAPI::SetEventNotification(void* handle)
{
    if (m_pSink.load())
        return QEL_E_ACCESSDENIED;
    m_hEvent.store(handle);
    if (handle)
        m_TouchPad.SetupFeed(nullptr, 0, 0, 4, nullptr);
    else
        m_TouchPad.CleanupFeed();
    m_ulReadIndex.store(0);
    m_ulWriteIndex.store(0);
    return S_OK;
}

HRESULT CQelAPI::GetEventParameter(int* reason)
{
    if (!reason)
        return E_INVALIDARG;
    for (;;)
    {
        uint32_t read = m_ulReadIndex.load();
        if (read == m_ulWriteIndex.load())
        {
            *reason = 0;
            return QEL_E_FAIL;
        }
        const uint32_t value = m_Ring[read].load();
        // The writer may have dropped this reason meanwhile; then take the next oldest.
        if (m_ulReadIndex.compare_exchange_strong(read, (read + 1) % kRingSize))
        {
            *reason = static_cast<int>(value);
            return value ? S_OK : QEL_E_FAIL;
        }
    }
}

void CQelAPI::OnDriverNotification(uint32_t reason)
{
    if (m_hEvent.load())
    {
        const uint32_t write = m_ulWriteIndex.load();
        const uint32_t next = (write + 1) % kRingSize;
        m_Ring[write].store(reason);
        // Full: the oldest reason gives way so the newest ones stay readable.
        uint32_t oldest = next;
        m_ulReadIndex.compare_exchange_strong(oldest, (next + 1) % kRingSize);
        m_ulWriteIndex.store(next);
        return;
    }
    if (_IQelAPIEvents* sink = m_pSink.load())
        sink->OnQelAPINotify(reason);
}

HRESULT CQelAPI::SaveOrRestore(uint32_t request, uint32_t message)
{
    if (!m_TouchPad.TouchPadIoControl(request, nullptr, 0, nullptr, 0, 0))
        return QEL_E_FAIL;
    if (!m_ullDaemonToken || !CDBusEnhClient::s_pInstance)
        return QEL_E_FAIL;
    return CDBusEnhClient::s_pInstance->SendMessage(message, 0, 0) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelAPI::PersistState(int) { return SaveOrRestore(API_REQUEST_SAVE_STATE, kMessagePersist); }

HRESULT CQelAPI::RestoreState(int) { return SaveOrRestore(API_REQUEST_LOAD_STATE, kMessageRestore); }

HRESULT CQelAPI::HardwareBroadcast(int what)
{
    uint32_t request = static_cast<uint32_t>(what);
    if (what == 0)
        request = API_REQUEST_REDETECT;
    else if (what == 1)
        request = API_REQUEST_RECONFIGURE;
    return m_TouchPad.TouchPadIoControl(request, nullptr, 0, nullptr, 0, 0) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelAPI::SetSynchronousNotification(_IQelAPIEvents*) { return QEL_E_NOTIMPL; }

HRESULT CQelAPI::ForwardSystemMessage(uint32_t, uint64_t, int64_t) { return S_OK; }

HRESULT CQelAPI::FindDeviceEx(int connection, int type, int* position, int connectionFlag, int typeFlag)
{
    if (!position)
        return E_INVALIDARG;
    for (int64_t device = static_cast<int64_t>(*position) + 1; device < static_cast<int64_t>(m_ulDeviceCount);
         ++device)
    {
        if (!m_TouchPad.SelectDevice(static_cast<uint32_t>(device), 0))
            continue;
        if (ConnectionsMatch(m_TouchPad, connection) == (connectionFlag != 0) &&
            DevicesMatch(m_TouchPad, type) == (typeFlag != 0))
        {
            *position = static_cast<int>(device);
            return S_OK;
        }
    }
    *position = -1;
    return QEL_E_NOTFOUND;
}

int CQelAPI::ProcessAttach(void*)
{
    if (!g_pGlobalTouchPad)
        g_pGlobalTouchPad = new CGlobalTouchPad;
    g_pGlobalTouchPad->OpenDriver();
    g_pGlobalTouchPad->SetDriverValue(ITEM_CLIENT_WORD, 1);
    return 1;
}

int CQelAPI::ProcessDetach(void*)
{
    if (!g_pGlobalTouchPad)
        return 1;
    g_pGlobalTouchPad->SetDriverValue(ITEM_CLIENT_WORD, 0);
    {
        std::lock_guard<std::mutex> guard(g_GlobalRegistrationLock);
        if (g_bGlobalRegistered)
            CTouchPadNotify::ReleaseOrDestroyNotifyRequest(g_pGlobalTouchPad);
        g_bGlobalRegistered = false;
    }
    delete g_pGlobalTouchPad;
    g_pGlobalTouchPad = nullptr;
    return 1;
}

CGlobalTouchPad* CQelAPI::GetGlobalTouchPad() { return g_pGlobalTouchPad; }

HRESULT CLinuxQelAPI::CreateDevice(int, IQelDevice** device)
{
    if (!device)
        return E_INVALIDARG;
    CLinuxQelDevice* created = new CLinuxQelDevice;
    created->AddRef();
    *device = created;
    return S_OK;
}

HRESULT CLinuxQelAPI::SetSynchronousNotification(_IQelAPIEvents* sink)
{
    if (m_hEvent.load())
        return QEL_E_ACCESSDENIED;
    m_pSink.store(sink);
    if (sink)
        m_TouchPad.SetupFeed(nullptr, 0, 0, 4, nullptr);
    else
        m_TouchPad.CleanupFeed();
    return S_OK;
}

bool ConnectionsMatch(CTouchPad& touchPad, int connection)
{
    if (connection == 0)
        return true;
    uint32_t bits = 0;
    touchPad.GetValue(MapCOMPropertyToTPItem(0x10000103), bits);
    const uint32_t wanted = MapCOMValueToTPValue(0x10000103, connection);
    return (bits & 0xFFFF0000u) == wanted;
}

bool DevicesMatch(CTouchPad& touchPad, int type)
{
    uint32_t deviceType = 0;
    touchPad.GetValue(ITEM_DEVICE_TYPE, deviceType);
    if (type == 0)
        return deviceType != kDeviceTypeHidden;
    if (type == 7 || type == 12)
    {
        uint32_t present = 0;
        touchPad.GetValue(type == 7 ? kItemStickOnPad : ITEM_FORCE_SENSOR_COUNT, present);
        return present != 0 && deviceType == kDeviceTypeTouchPad;
    }
    return deviceType == MapCOMValueToTPValue(0x10000102, type);
}
