#include "TPDriver.h"

#include "CursorSuppress.h"
#include "ForeignPDMonitor.h"
#include "PDWMSwitcher.h"
#include "PalmDetect.h"
#include "Paths.h"
#include "RegistryHive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

const wchar_t* const CTPDriver::pszVersionText = L"Qelvaro TouchPad Driver Version 17.0.5.1 16Jul13";

CTPDriver* CTPDriver::s_pNewestDriver = nullptr;

namespace
{
// The transaction log files that a dump replaces.
const char* const kTransactionLogFiles[] = {
    "/tmp/Control.KTL",    "/tmp/Packet.KTL",         "/tmp/UsbControl.KTL",
    "/tmp/UsbPacket.KTL",  "/tmp/NGIControl.KTL",     "/tmp/NGIPacket.KTL",
    "/tmp/SentOSPackets.KTL", "/tmp/ProcessedPackets.KTL", "/tmp/I8042.KTL",
};

const uint32_t kInterfaceVersion = 0x1020000;
// Port numbers n of the handles 0x10000 + n and 0x20000 + n.
const uint32_t kPortHandleRange = 0x10000;
const uint32_t kProductIndexWithoutDefault = 15;
// The PS/2 device-type map holds one byte per port: ports 0 to 3.
const uint32_t kLastTypeMapPort = 3;
const EThreadFlags kPollingFlags = static_cast<EThreadFlags>(6);
const uint32_t kPollingDelay = 2000000;

bool IsKnownType(EDeviceType type) { return type != edtNone && type != edtUnknown; }
}  // namespace

CTPDriver::CTPDriver()
    : m_bFilterTouchPadForStickButtons(0),
      m_ulProhibitPacketMillisecond(0),
      m_ulStickProhibitTPMillisecond(0),
      m_pDevices(),
      m_ulClientMode(0),
      m_Notifications(m_FeedList),
      m_szVersion(),
      m_ulIgnorePortDetection(0),
      m_bReadDeviceInfoFromRegistry(0),
      m_ulDevicePresentFlag(0xFFFFFFFF),
      m_bSkipDeviceDetectionIfNoDeviceOnPort(0),
      m_ulClientWords(),
      m_ulClientPids(),
      m_bEmulatedCtrlKey(0),
      m_ulEmulatedCtrlOwner(0),
      m_ulPS2DeviceTypeMap(0),
      m_bRightCtrlKeyUpSkipped(0),
      m_ConnectionUsers(),
      m_bConnectionPrivileged(),
      m_pOlderDriver(s_pNewestDriver),
      m_pNewerDriver(nullptr)
{
    // The version text is kept as bytes: each character keeps its low byte.
    size_t length = 0;
    for (const wchar_t* c = pszVersionText; *c && length < sizeof(m_szVersion) - 1; ++c)
        m_szVersion[length++] = static_cast<char>(*c & 0xFF);
    m_szVersion[length] = '\0';

    const uid_t self = geteuid();
    for (uid_t& user : m_ConnectionUsers)
        user = self;
    for (int32_t& privileged : m_bConnectionPrivileged)
        privileged = 1;

    if (s_pNewestDriver)
        s_pNewestDriver->m_pNewerDriver = this;
    s_pNewestDriver = this;
    CParameter::s_pTPDriver = this;
}

CTPDriver::~CTPDriver()
{
    m_FeedList.Clear();
    m_DeviceList.Clear();
    for (CPointingDevice*& slot : m_pDevices)
        slot = nullptr;

    if (m_pNewerDriver)
        m_pNewerDriver->m_pOlderDriver = m_pOlderDriver;
    else
        s_pNewestDriver = m_pOlderDriver;
    if (m_pOlderDriver)
        m_pOlderDriver->m_pNewerDriver = m_pNewerDriver;
    // A reset or a late tick after the working object is gone must find a live backend.
    if (CParameter::s_pTPDriver == this)
        CParameter::s_pTPDriver = s_pNewestDriver;
}

// --- Devices and slots ---

CPointingDevice* CTPDriver::NewPointingDevice() { return new CPointingDevice; }

CPointingDevice* CTPDriver::CreatePointingDevice(CosHardwareInfo* info, CPointingDevice* master, CPointingDevice* parent,
                                                 CPointingDevice* creator)
{
    // One round per multiplexer port: a given master owns port 0, so its siblings start at 1.
    CPointingDevice* answer = nullptr;
    uint32_t muxPort = master ? 1 : 0;
    do
    {
        std::unique_ptr<CPointingDevice> made(NewPointingDevice());
        std::unique_ptr<CListObject<CPointingDevice>> element(CListObject<CPointingDevice>::Adopt(made.get()));
        made.release();
        CDeviceList::Node* node = nullptr;
        m_DeviceList.Add(element.get(), &node);
        CPointingDevice* device = element.release()->GetObject();

        int slot = 0;
        while (slot < kDeviceSlots && m_pDevices[slot])
            ++slot;
        if (slot == kDeviceSlots)
        {
            m_DeviceList.DeleteListNode(&node);
            return nullptr;
        }
        m_pDevices[slot] = device;

        if (parent)
            device->SetParent(parent, 1);
        if (creator)
            CPointingDevice::LinkCompanions(creator, device);

        int passThrough = 0;
        if (master)
        {
            if (master->HasPassThruPort() && !master->GetPassThruDevice())
                passThrough = 1;
            else if (muxPort < 32 && (m_ulIgnorePortDetection >> muxPort) & 1)
                device->SetSkipDetection(1);
        }

        const int initialized = device->Initialize(this, info, master, passThrough);
        const bool onPS2Port = device->GetPortType() == ePortPS2;
        if (!initialized && !onPS2Port)
        {
            DeletePointingDevices(device);
            return nullptr;
        }
        if (onPS2Port)
            SetPS2DeviceTypeMap(device);

        if (info)
            GetPnPIDString(info, device->GetPnPIDText(), kPnPIDTextSize);
        else if (master)
        {
            // The master's text, cut to the field and padded with zeros.
            const char* text = master->GetPnPIDText();
            std::memset(device->GetPnPIDText(), 0, kPnPIDTextSize);
            std::memcpy(device->GetPnPIDText(), text, strnlen(text, kPnPIDTextSize - 1));
        }

        if (passThrough || device->GetParent() || !onPS2Port)
            return device;

        if (!device->GetMuxMaster())
        {
            if (!device->IsKBCinMuxMode())
                return device;
            // The first device of a multiplexing controller masters its siblings.
            master = device;
        }
        else if (master)
        {
            master->AddMuxSlave(device);
            if (master->GetMuxSlave(CPointingDevice::kMuxSlaves - 1))
                return device;
        }
        answer = device;
        ++muxPort;
    } while (muxPort <= 3);
    return answer;
}

CosPointingDevice* CTPDriver::CreatePointingDevice(CosHardwareInfo* info)
{
    return CreatePointingDevice(info, nullptr, nullptr);
}

CTPDriver::CDeviceList::Node* CTPDriver::FindNode(const CPointingDevice* device) const
{
    for (CDeviceList::Node* node = m_DeviceList.GetHeadNode(); node; node = node->m_pNext)
        if (node->m_pElement && node->m_pElement->GetObject() == device)
            return node;
    return nullptr;
}

int CTPDriver::IsListed(const CPointingDevice* device) const { return device && FindNode(device) ? 1 : 0; }

int CTPDriver::SnapshotDevices(CPointingDevice* (&devices)[kDeviceSlots]) const
{
    int count = 0;
    for (CDeviceList::Node* node = m_DeviceList.GetHeadNode(); node && count < kDeviceSlots; node = node->m_pNext)
        devices[count++] = node->m_pElement->GetObject();
    return count;
}

CPortDevice* CTPDriver::CreatePointingDevice(CosHardwareInfo* info, CPortDevice* creator)
{
    CPointingDevice* ps2Device = dynamic_cast<CPointingDevice*>(creator);
    CPointingDevice* device = CreatePointingDevice(info, nullptr, nullptr, ps2Device);
    if (device)
        CPointingDevice::LinkCompanions(ps2Device, device);
    return device;
}

int CTPDriver::DeletePointingDevice(CPointingDevice* device)
{
    if (!device)
        return 0;
    for (CPointingDevice*& slot : m_pDevices)
        if (slot == device)
            slot = nullptr;
    CDeviceList::Node* node = FindNode(device);
    if (!node)
        return 0;
    m_DeviceList.DeleteListNode(&node);
    return 1;
}

int CTPDriver::DeletePointingDevices(CPointingDevice* device)
{
    if (!device)
        return 0;
    if (device->HasPassThruPort() && device->GetPassThruDevice() && !DeletePointingDevice(device->GetPassThruDevice()))
        return 0;
    return DeletePointingDevice(device);
}

CPointingDevice* CTPDriver::GetPointingDevice(int slot) const
{
    return slot >= 0 && slot < kDeviceSlots ? m_pDevices[slot] : nullptr;
}

int CTPDriver::GetDeviceHandle(const CPointingDevice* device) const
{
    if (!device)
        return -1;
    for (int slot = 0; slot < kDeviceSlots; ++slot)
        if (m_pDevices[slot] == device)
            return slot;
    return -1;
}

int CTPDriver::GetDeviceHandle(uint32_t handle) const
{
    if (handle == kDefaultDeviceHandle)
        return GetDefaultDevice();
    if (handle < static_cast<uint32_t>(kDeviceSlots))
        return m_pDevices[handle] ? static_cast<int>(handle) : -1;
    EPortType portType;
    uint32_t portNumber;
    if (handle >= kNumberedPortHandleBase && handle < kNumberedPortHandleBase + kPortHandleRange)
    {
        portType = ePortNumbered;
        portNumber = handle - kNumberedPortHandleBase;
    }
    else if (handle >= kPS2PortHandleBase && handle < kPS2PortHandleBase + kPortHandleRange)
    {
        portType = ePortPS2;
        portNumber = handle - kPS2PortHandleBase;
    }
    else
        return -1;
    for (int slot = 0; slot < kDeviceSlots; ++slot)
        if (IsUsable(slot) && m_pDevices[slot]->GetPortType() == portType && m_pDevices[slot]->GetPortNum() == portNumber)
            return slot;
    return -1;
}

int CTPDriver::IsUsable(int slot) const
{
    const CPointingDevice* device = GetPointingDevice(slot);
    return device && !device->IsParked() && device->IsPresent() ? 1 : 0;
}

int CTPDriver::GetFirstDevice() const
{
    for (int slot = 0; slot < kDeviceSlots; ++slot)
        if (IsUsable(slot))
            return slot;
    return -1;
}

int CTPDriver::GetDefaultDevice() const
{
    // By preference: a touchpad that is not product 15, a type-5 stick, a control bar, any touchpad.
    for (int round = 0; round < 4; ++round)
        for (int slot = 0; slot < kDeviceSlots; ++slot)
        {
            if (!IsUsable(slot))
                continue;
            const CPointingDevice* device = m_pDevices[slot];
            const EDeviceType type = device->m_eDeviceType;
            bool wanted = false;
            switch (round)
            {
            case 0:
                wanted = type == edtTouchPad && device->m_ulProductIndex != kProductIndexWithoutDefault;
                break;
            case 1:
                wanted = type == edtNublet;
                break;
            case 2:
                wanted = type == edtControlBar || type == edtRGBControlBar;
                break;
            default:
                wanted = type == edtTouchPad;
                break;
            }
            if (wanted)
                return slot;
        }
    return GetFirstDevice();
}

int CTPDriver::CountDevicesPresent() const
{
    int count = 0;
    for (int slot = 0; slot < kDeviceSlots; ++slot)
        count += IsUsable(slot);
    return count;
}

CosPointingDevice* CTPDriver::FindUnassociatedDevice(EPortType portType)
{
    for (CDeviceList::Node* node = m_DeviceList.GetHeadNode(); node; node = node->m_pNext)
    {
        CPointingDevice* device = node->m_pElement->GetObject();
        if (device->GetPortType() == portType && !device->GetXDevice())
            return device;
    }
    return nullptr;
}

uint32_t CTPDriver::CreateDevices() { return APILoadState(eCurrentState); }

// --- Connections ---

uint32_t CTPDriver::OnApiCreate(uint32_t /*connection*/) { return API_SUCCESS; }

uint32_t CTPDriver::OnApiRequest(uint32_t connection, uint32_t requestCode, const void* input, uint32_t inputSize, void* output,
                                 uint32_t outputSize)
{
    // The handle indexes the per-connection tables.
    if (!IsValidConnection(connection))
        return API_E_MISSING_VALUE;
    // Nothing may throw into the X server, which runs this from its wake-up handler.
    try
    {
        CAPI api(this);
        api.SetConnectionUser(m_ConnectionUsers[connection]);
        api.SetCallerPrivileged(m_bConnectionPrivileged[connection]);
        return api.ProcessApiRequest(connection, requestCode, input, inputSize, output, outputSize);
    }
    catch (const std::bad_alloc&)
    {
        return API_E_OPERATION_FAILED;
    }
}

void CTPDriver::OnApiClose(uint32_t connection)
{
    if (!IsValidConnection(connection))
        return;
    for (CDeviceList::Node* node = m_DeviceList.GetHeadNode(); node; node = node->m_pNext)
        node->m_pElement->GetObject()->OnApiClose(connection);
    if (m_ulEmulatedCtrlOwner == connection)
    {
        m_ulEmulatedCtrlOwner = 0;
        m_bEmulatedCtrlKey = 0;
    }
    m_FeedList.DeleteFeed(connection);
    if (m_ulClientWords[connection] & CLIENT_WORD_NOTIFY_ON_CLOSE)
    {
        Notify(NOTIFY_CLIENT_CLOSED);
        m_ulClientWords[connection] = 0;
    }
    m_ulClientPids[connection] = 0;
    m_ConnectionUsers[connection] = geteuid();
    m_bConnectionPrivileged[connection] = 1;
}

void CTPDriver::SetConnectionPid(uint32_t connection, uint32_t processId)
{
    if (IsValidConnection(connection))
        m_ulClientPids[connection] = processId;
}

uint32_t CTPDriver::GetConnectionPid(uint32_t connection) const
{
    return IsValidConnection(connection) ? m_ulClientPids[connection] : 0;
}

void CTPDriver::SetConnectionUser(uint32_t connection, uid_t user)
{
    if (IsValidConnection(connection))
        m_ConnectionUsers[connection] = user;
}

uid_t CTPDriver::GetConnectionUser(uint32_t connection) const
{
    return IsValidConnection(connection) ? m_ConnectionUsers[connection] : geteuid();
}

void CTPDriver::SetConnectionPrivileged(uint32_t connection, int privileged)
{
    if (IsValidConnection(connection))
        m_bConnectionPrivileged[connection] = privileged ? 1 : 0;
}

int CTPDriver::IsConnectionPrivileged(uint32_t connection) const
{
    return IsValidConnection(connection) ? m_bConnectionPrivileged[connection] : 0;
}

uint32_t CTPDriver::GetClientWord(uint32_t connection) const
{
    return IsValidConnection(connection) ? m_ulClientWords[connection] : 0;
}

void CTPDriver::CheckConnection(CCursorSuppress& suppress)
{
    const uint32_t processId = suppress.GetSuppressingConnection();
    if (!processId)
        return;
    errno = 0;
    if (getpriority(PRIO_PROCESS, static_cast<id_t>(processId)) == -1 && errno == ESRCH)
        suppress.SetSuppressingConnection(0);
}

// --- Driver API ---

CPointingDevice* CTPDriver::GetSelectedDevice(CAPI* api) const
{
    CPointingDevice* device = GetPointingDevice(api->GetSelectedDevice());
    return device && !device->IsParked() ? device : nullptr;
}

uint32_t CTPDriver::ValidateDeviceSelection(CAPI* api, uint32_t& flags)
{
    if (api->GetSelectedDevice() != -1)
        return API_E_DEVICE_SELECTED;
    uint32_t handle;
    if (!api->GetULong(&handle))
        return API_E_MISSING_VALUE;
    const int slot = handle == kDefaultDeviceHandle ? GetDefaultDevice() : GetDeviceHandle(handle);
    CPointingDevice* device = GetPointingDevice(slot);
    if (!device)
        return API_E_NO_DEVICE;
    // A parked device stays selected, so that it gets APIEnd when the request ends.
    api->SetSelectedDevice(slot);
    device->APIStart(api);
    if (device->IsParked())
        return API_E_NO_DEVICE;
    flags = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
    return api->PutValidate(flags, 4);
}

namespace
{
// What a caller that may change nothing can still set: the device selection, its own
// connection's semaphores and feed (the device checks that the feed takes no cursor suppression),
// and the items whose values are taken and ignored.
bool IsOpenToEveryCaller(uint32_t item)
{
    switch (item)
    {
    case ITEM_SELECT_DEVICE:
    case ITEM_NOTIFY_EVENT:
    case ITEM_FEED_FLAGS:
    case ITEM_FEED_EVENT:
    case ITEM_EMPTY_1:
    case ITEM_EMPTY_50:
    case ITEM_EMPTY_51:
    case ITEM_PLACEHOLDER:
    case ITEM_INTERFACE_VERSION:
    case ITEM_ECHO_1:
    case ITEM_ECHO_2:
    case ITEM_NOTIFY_APC:
    case ITEM_UNUSED_96:
        return true;
    default:
        return false;
    }
}
}  // namespace

uint32_t CTPDriver::APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode)
{
    // A refusal in the validation pass ends the request before any item is set.
    if (!api->CallerMayUse(item, requestCode == API_REQUEST_SET && !IsOpenToEveryCaller(item), "driver"))
        return API_E_NOT_WRITABLE;
    if (CNotificationRing::IsNotificationItem(item))
        return m_Notifications.APIValidateItem(api, item, flags, requestCode);
    uint32_t value;
    switch (item)
    {
    case ITEM_EMPTY_1:
    case ITEM_EMPTY_50:
    case ITEM_EMPTY_51:
        flags = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE;
        return api->PutValidate(flags, 0);
    case ITEM_PLACEHOLDER:
    case ITEM_INTERFACE_VERSION:
    case ITEM_ECHO_1:
    case ITEM_ECHO_2:
    case ITEM_NOTIFY_APC:
    case ITEM_CLIENT_WORD:
    case ITEM_UNUSED_96:
    case ITEM_CLIENT_MODE:
        // The value is taken when present; a set needs it.
        flags = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE;
        if (!api->GetULong(&value) && requestCode == API_REQUEST_SET)
            return API_E_MISSING_VALUE;
        return api->PutValidate(flags, 4);
    case ITEM_SELECT_DEVICE:
        return ValidateDeviceSelection(api, flags);
    case ITEM_DRIVER_VERSION:
    case ITEM_DEVICE_SLOTS:
    case ITEM_DEFAULT_DEVICE:
    case ITEM_DEVICES_PRESENT:
    case ITEM_FOREIGN_DEVICES:
    case ITEM_PS2_DEVICE_TYPE_MAP:
        flags = API_ATTRIBUTE_READABLE;
        return api->PutValidate(flags, 4);
    case ITEM_EMULATED_CTRL_KEY:
        flags = API_ATTRIBUTE_WRITABLE;
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutValidate(flags, 4);
    case ITEM_DRIVER_VERSION_TEXT:
        flags = API_ATTRIBUTE_READABLE;
        return api->PutValidate(flags, static_cast<uint32_t>(std::strlen(m_szVersion) + 1));
    default:
    {
        CPointingDevice* device = GetSelectedDevice(api);
        return device ? device->APIValidateItem(api, item, flags, requestCode) : API_E_NO_DEVICE;
    }
    }
}

uint32_t CTPDriver::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state)
{
    if (CNotificationRing::IsNotificationItem(item))
        return m_Notifications.APIGetItem(api, item, state);
    uint32_t value = 0;
    switch (item)
    {
    case ITEM_EMPTY_1:
    case ITEM_EMPTY_50:
    case ITEM_EMPTY_51:
        return API_SUCCESS;
    case ITEM_PLACEHOLDER:
    case ITEM_NOTIFY_APC:
    case ITEM_UNUSED_96:
        api->GetULong(&value);
        return api->PutULong(0);
    case ITEM_INTERFACE_VERSION:
        api->GetULong(&value);
        return api->PutULong(kInterfaceVersion);
    case ITEM_SELECT_DEVICE:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutULong(static_cast<uint32_t>(api->GetSelectedDevice()));
    case ITEM_ECHO_1:
    case ITEM_ECHO_2:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutULong(value);
    case ITEM_DRIVER_VERSION:
        return api->PutULong(kDriverVersion);
    case ITEM_DEVICE_SLOTS:
        return api->PutULong(kDeviceSlots);
    case ITEM_DEFAULT_DEVICE:
        return api->PutULong(static_cast<uint32_t>(GetDefaultDevice()));
    case ITEM_DEVICES_PRESENT:
        return api->PutULong(static_cast<uint32_t>(CountDevicesPresent()));
    case ITEM_FOREIGN_DEVICES:
        return api->PutULong(CosForeignPDMonitor::GetDeviceCount());
    case ITEM_CLIENT_WORD:
        if (!IsValidConnection(api->GetConnection()))
            return API_E_MISSING_VALUE;
        api->GetULong(&value);
        return api->PutULong(m_ulClientWords[api->GetConnection()]);
    case ITEM_CLIENT_MODE:
        api->GetULong(&value);
        return api->PutULong(m_ulClientMode);
    case ITEM_PS2_DEVICE_TYPE_MAP:
        return api->PutULong(m_ulPS2DeviceTypeMap);
    case ITEM_EMULATED_CTRL_KEY:
        return API_E_NOT_READABLE;
    case ITEM_DRIVER_VERSION_TEXT:
        return api->PutString(m_szVersion);
    default:
    {
        CPointingDevice* device = GetSelectedDevice(api);
        return device ? device->APIGetItem(api, item, state) : API_E_NO_DEVICE;
    }
    }
}

uint32_t CTPDriver::APISetItem(CAPI* api, uint32_t item)
{
    if (CNotificationRing::IsNotificationItem(item))
        return m_Notifications.APISetItem(api, item);
    uint32_t value = 0;
    switch (item)
    {
    case ITEM_EMPTY_1:
    case ITEM_EMPTY_50:
    case ITEM_EMPTY_51:
        return API_SUCCESS;
    case ITEM_PLACEHOLDER:
    case ITEM_INTERFACE_VERSION:
    case ITEM_SELECT_DEVICE:
    case ITEM_ECHO_1:
    case ITEM_ECHO_2:
    case ITEM_NOTIFY_APC:
    case ITEM_UNUSED_96:
        return api->GetULong(&value) ? API_SUCCESS : API_E_MISSING_VALUE;
    case ITEM_DRIVER_VERSION:
    case ITEM_DEVICE_SLOTS:
    case ITEM_DEFAULT_DEVICE:
    case ITEM_DEVICES_PRESENT:
    case ITEM_FOREIGN_DEVICES:
    case ITEM_PS2_DEVICE_TYPE_MAP:
    case ITEM_DRIVER_VERSION_TEXT:
        return API_E_NOT_WRITABLE;
    case ITEM_CLIENT_WORD:
        if (!IsValidConnection(api->GetConnection()))
            return API_E_MISSING_VALUE;
        api->GetULong(&value);
        m_ulClientWords[api->GetConnection()] = value;
        return API_SUCCESS;
    case ITEM_CLIENT_MODE:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        m_ulClientMode = value;
        return API_SUCCESS;
    case ITEM_EMULATED_CTRL_KEY:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        // Releasing the emulated key also forgets a right-Ctrl release that the keyboard code skipped.
        if (m_bEmulatedCtrlKey && value == 0 && m_bRightCtrlKeyUpSkipped)
            m_bRightCtrlKeyUpSkipped = 0;
        m_bEmulatedCtrlKey = value != 0 ? 1 : 0;
        m_ulEmulatedCtrlOwner = api->GetConnection();
        return API_SUCCESS;
    default:
    {
        CPointingDevice* device = GetSelectedDevice(api);
        return device ? device->APISetItem(api, item) : API_E_NO_DEVICE;
    }
    }
}

uint32_t CTPDriver::APIStart(CAPI* api)
{
    api->SetSelectedDevice(-1);
    return API_SUCCESS;
}

uint32_t CTPDriver::APIEnd(CAPI* api)
{
    CPointingDevice* device = GetPointingDevice(api->GetSelectedDevice());
    return device ? device->APIEnd(api) : API_SUCCESS;
}

uint32_t CTPDriver::ReadParameter(const char* name, uint32_t defaultValue, _EDriverKey key, const char* configName) const
{
    SParameterValue value;
    value.type = eParamDWORD;
    value.number = defaultValue;
    return GetDriverParameter(configName, name, value, key);
}

uint32_t CTPDriver::APISaveState()
{
    try
    {
        uint32_t status = API_SUCCESS;
        CPointingDevice* devices[kDeviceSlots];
        const int count = SnapshotDevices(devices);
        for (int i = 0; i < count; ++i)
        {
            CPointingDevice* device = devices[i];
            if (!IsListed(device) || device->IsParked() || !device->IsPresent())
                continue;
            const uint32_t result = device->APISaveState();
            if (result != API_SUCCESS)
                status = result;
        }
        if (CRegistryHive::s_pcRegistryHive)
            CRegistryHive::s_pcRegistryHive->StoreToDisk(CRegistryHive::eSaveHiveHKCU);
        Notify(NOTIFY_STATE_CHANGED);
        return status;
    }
    catch (const std::bad_alloc&)
    {
        return API_E_OPERATION_FAILED;
    }
}

uint32_t CTPDriver::APILoadState(_EDefaultState state)
{
    try
    {
        if (!CRegistryHive::s_pcRegistryHive || !CRegistryHive::s_pcRegistryHive->ReInitHive())
            return API_E_OPERATION_FAILED;

        uint32_t status = API_SUCCESS;
        CPointingDevice* devices[kDeviceSlots];
        const int count = SnapshotDevices(devices);
        for (int i = 0; i < count; ++i)
        {
            CPointingDevice* device = devices[i];
            if (!IsListed(device) || device->IsParked() || !device->IsPresent())
                continue;
            const uint32_t result = device->APILoadState(state, 0);
            if (result != API_SUCCESS)
                status = result;
        }

        m_bFilterTouchPadForStickButtons = ReadParameter("FilterTouchPadForStickButtons", 0) ? 1 : 0;
        m_ulProhibitPacketMillisecond = ReadParameter("ProhibitPacketMillisecond", 800);
        m_ulStickProhibitTPMillisecond = ReadParameter("StickProhibitTPMillisecond", 800);
        m_bReadDeviceInfoFromRegistry = ReadParameter("ReadDeviceInfoFromRegistry", 0) ? 1 : 0;
        m_ulDevicePresentFlag = ReadParameter("DevicePresentFlag", 0xFFFFFFFF);
        m_bSkipDeviceDetectionIfNoDeviceOnPort = ReadParameter("SkipDeviceDetectionIfNoDeviceOnPort", 0) ? 1 : 0;
        Notify(NOTIFY_STATE_CHANGED);
        m_ulIgnorePortDetection = ReadParameter("IgnorePortDetection", 0);
        SetUseGlobalUserSettings(ReadParameter("UseGlobalUserSettings", 0, eDriverKeySoftware) ? 1 : 0);
        CPalmDetect::s_bEnableSysKeyComboFilter = ReadParameter("EnableSysKeyComboFilter", 0) ? 1 : 0;

        m_PDWMSwitcher.APILoadState(eCurrentState);
        return status;
    }
    catch (const std::bad_alloc&)
    {
        return API_E_OPERATION_FAILED;
    }
}

uint32_t CTPDriver::APIRedetect(CAPI* /*api*/)
{
    CPointingDevice* devices[kDeviceSlots];
    const int count = SnapshotDevices(devices);
    for (int i = 0; i < count; ++i)
        if (IsListed(devices[i]) && !devices[i]->GetParent())
            devices[i]->Detect(1, 1, nullptr);
    return API_SUCCESS;
}

uint32_t CTPDriver::APIReconfigure(CAPI* /*api*/)
{
    const bool reset = ReadParameter("ForceResetOnApiReconfigure", 0) != 0;
    CPointingDevice* devices[kDeviceSlots];
    const int count = SnapshotDevices(devices);
    for (int i = 0; i < count; ++i)
    {
        CPointingDevice* device = devices[i];
        if (!IsListed(device) || device->GetParent() || device->GetPS2Companion())
            continue;
        if (reset)
            device->ResetDevice();
        else
            device->Detect(1, 1, nullptr);
    }
    return API_SUCCESS;
}

uint32_t CTPDriver::APIDumpLogs()
{
    try
    {
        for (const char* file : kTransactionLogFiles)
            unlink(QelvaroPath(file).c_str());
        uint32_t status = API_SUCCESS;
        CPointingDevice* devices[kDeviceSlots];
        const int count = SnapshotDevices(devices);
        for (int i = 0; i < count; ++i)
            if (IsListed(devices[i]) && devices[i]->APIDumpLogs() != API_SUCCESS)
                status = API_E_FAILED;
        return status;
    }
    catch (const std::bad_alloc&)
    {
        return API_E_OPERATION_FAILED;
    }
}

uint32_t CTPDriver::APILoadDebugMasks(CAPI* /*api*/) { return API_SUCCESS; }

uint32_t CTPDriver::APIUpdateClientParameters(CAPI* /*api*/)
{
    Notify(NOTIFY_STATE_CHANGED);
    return API_SUCCESS;
}

// --- Other operations ---

void CTPDriver::Notify(uint32_t code) { m_Notifications.Notify(code); }

uint32_t CTPDriver::IdleDevices()
{
    try
    {
        CPointingDevice* devices[kDeviceSlots];
        const int count = SnapshotDevices(devices);
        for (int i = 0; i < count; ++i)
        {
            CPointingDevice* device = devices[i];
            if (IsListed(device) && !device->GetMuxMaster() && !device->GetParent())
                device->IdleDevice(0);
        }
        const uint32_t dump = ReadParameter("DumpLogsUponShutdown", 0, eDriverKeyParameters, "Debug");
        return dump ? APIDumpLogs() : dump;
    }
    catch (const std::bad_alloc&)
    {
        return API_E_OPERATION_FAILED;
    }
}

int CTPDriver::StartPolling() { return ScheduleThread(kPollingDelay, kPollingFlags, 0); }

void CTPDriver::ThreadFunction()
{
    LockAPI();
    CPointingDevice* devices[kDeviceSlots];
    const int count = SnapshotDevices(devices);
    for (int i = 0; i < count; ++i)
        if (IsListed(devices[i]))
            devices[i]->OnPollDevice(1);
    UnlockAPI();
}

int CTPDriver::HasDeviceAttachedToPort(CPortDevice* device) const
{
    if (!m_bSkipDeviceDetectionIfNoDeviceOnPort)
        return 1;
    if (!device)
        return 0;
    return (m_ulDevicePresentFlag >> (device->GetPortNum() % 32)) & 1;
}

void CTPDriver::SetDevicePresentFlag(CPointingDevice* device)
{
    if (!m_bSkipDeviceDetectionIfNoDeviceOnPort || !device)
        return;
    const uint32_t bit = 1u << (device->GetPortNum() % 32);
    if (!device->IsParked() && device->IsPresent())
        m_ulDevicePresentFlag |= bit;
    else
        m_ulDevicePresentFlag &= ~bit;
    SParameterValue value;
    value.type = eParamDWORD;
    value.number = m_ulDevicePresentFlag;
    SetDriverParameter(nullptr, "DevicePresentFlag", value, eDriverKeyParameters);
}

void CTPDriver::SetDeviceType(EDeviceType type, uint32_t portNumber, int passThrough)
{
    if (portNumber > kLastTypeMapPort)
        return;
    const uint32_t shift = BitsToShift(portNumber, passThrough);
    m_ulPS2DeviceTypeMap = (m_ulPS2DeviceTypeMap & ~(0xFu << shift)) | ((static_cast<uint32_t>(type) & 0xFu) << shift);
}

void CTPDriver::SetPS2DeviceTypeMap(CPointingDevice* device)
{
    if (!device)
        return;
    const uint32_t port = device->GetPortNum();
    if (IsKnownType(device->m_eDeviceType))
        SetDeviceType(device->m_eDeviceType, port, device->GetParent() ? 1 : 0);
    CPointingDevice* child = device->GetPassThruDevice();
    if (child && IsKnownType(child->m_eDeviceType))
        SetDeviceType(child->m_eDeviceType, port, 1);
}

int QelvBridgeLockAPI(void)
{
    CosAPI* api = CosDriver::GetInstanceAPI();
    return api ? api->LockAPI() : 0;
}

int QelvBridgeUnlockAPI(void)
{
    CosAPI* api = CosDriver::GetInstanceAPI();
    return api ? api->UnlockAPI() : 0;
}
