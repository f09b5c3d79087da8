#include "PDPort.h"

#include "MillisecondClock.h"
#include "PortDevice.h"

#include <cstring>

CPDPort::CPDPort(CPortDriver* driver, CPortDevice* device)
    : m_bRedetectPassThru(1),
      m_ulDetectionRetries(0),
      m_pDriver(driver),
      m_pDevice(device),
      m_PortInfo(),
      m_ullReserved(0),
      m_szPortName()
{
}

CPDPort::~CPDPort() {}

int CPDPort::IsValid() { return 1; }

void CPDPort::SetPortInfo(_SosPortInfo* info)
{
    if (!info)
        return;
    std::memcpy(&m_PortInfo, info, sizeof(m_PortInfo));
    // A name may fill its bytes without a terminator; readers get it terminated.
    std::memcpy(m_szPortName, m_PortInfo.PortName, sizeof(m_PortInfo.PortName));
    m_szPortName[sizeof(m_PortInfo.PortName)] = '\0';
}

int CPDPort::StartDevice(CosHardwareInfo* /*info*/)
{
    m_PortInfo.Active = 1;
    return 1;
}

int CPDPort::GetTargetGUID() { return 0; }

int CPDPort::IsVirtual() { return 0; }

void CPDPort::SynchronizeExecution() {}

void CPDPort::DeSynchronizeExecution() {}

void CPDPort::ConnectSlavePointingDevice(CPortDevice* /*device*/) {}

int CPDPort::IdleDevice(CPortDevice* /*device*/, int /*argument*/, int /*started*/) { return 0; }

void CPDPort::PowerDownDevice() { m_PortInfo.Active = 0; }

void CPDPort::StandbyDevice() {}

void CPDPort::RemoveDevice() {}

void CPDPort::ReconnectDevice(CosHardwareInfo* /*info*/) {}

void CPDPort::OnPollDevice(int /*argument*/) {}

int CPDPort::QueryRemoveDevice() { return 1; }

void CPDPort::OnSupriseRemoval() {}

uint32_t CPDPort::GetPortStatus() { return 0; }

void CPDPort::WritePortDiagData(uint32_t /*value*/, int /*argument*/) {}

int CPDPort::ReadPortDiagData(uint32_t& /*value*/, int /*argument1*/, int /*argument2*/) { return 0; }

int CPDPort::SetDiagMode(int on, int /*argument*/) { return ConfigurePort(on ? ePortStateDiag : ePortStateData); }

int CPDPort::DiagTransaction(uint32_t /*sendCount*/, uint8_t* /*send*/, uint32_t /*replyCount*/, uint8_t* /*reply*/,
                             int /*argument1*/, int /*argument2*/)
{
    return 0;
}

int CPDPort::StatusRequest(uint32_t /*query*/, uint32_t& /*reply*/, int /*tunnel*/) { return 0; }

void CPDPort::WriteDeviceRegister(uint32_t /*reg*/, uint32_t /*value*/, int /*argument*/) {}

int CPDPort::ReadDeviceRegister(uint32_t /*reg*/, uint32_t& /*value*/, int /*argument1*/, int /*argument2*/) { return 0; }

void CPDPort::WriteRMIRegister(uint32_t /*reg*/, uint32_t /*value*/, int /*argument*/) {}

int CPDPort::ReadRMIRegister(uint32_t /*reg*/, uint32_t& /*value*/, int /*argument1*/, int /*argument2*/) { return 0; }

int CPDPort::BulkTransaction(uint32_t /*sendCount*/, uint8_t* /*send*/, uint32_t /*replyCount*/, uint8_t* /*reply*/)
{
    return 0;
}

// By the port's own type and number: a concrete port knows what it is even when its device was
// started without port information, as the X side starts its devices.
uint32_t CPDPort::PortKind()
{
    const EPortType type = GetPortType();
    const uint32_t number = GetPortNum();
    if (type == ePortPS2)
        return PORT_KIND_PS2;
    if (type == ePortNumbered && number >= 1 && number <= 4)
        return PORT_KIND_NUMBERED_BASE + number;
    return PORT_KIND_UNKNOWN;
}

uint32_t CPDPort::APIValidateItem(CAPI* api, uint32_t item, uint32_t& attributes, uint32_t requestCode)
{
    attributes = API_ATTRIBUTE_DEVICE;
    switch (item)
    {
    case ITEM_PORT_COMMANDS:
    case ITEM_PORT_DATA:
    {
        attributes = API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;
        // The switch is asked for by sending the item's own number as its value.
        if (requestCode == API_REQUEST_SET)
        {
            uint32_t value = 0;
            if (!api->GetULong(&value) || value != item)
                return API_E_MISSING_VALUE;
        }
        return api->PutValidate(attributes, 0);
    }
    case ITEM_PORT_KIND:
    case ITEM_PORT_STATUS:
        attributes = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_DEVICE;
        return api->PutValidate(attributes, 4);
    default:
        return PORT_ITEM_NOT_SERVED;
    }
}

uint32_t CPDPort::APIGetItem(CAPI* api, uint32_t item, _EDefaultState /*state*/, int /*argument1*/, int /*argument2*/)
{
    switch (item)
    {
    case ITEM_PORT_KIND:
        return api->PutULong(PortKind());
    case ITEM_PORT_STATUS:
        return api->PutULong(GetPortStatus());
    default:
        return API_E_NOT_SUPPORTED;
    }
}

uint32_t CPDPort::APISetItem(CAPI* api, uint32_t item, int /*argument*/)
{
    switch (item)
    {
    case ITEM_PORT_COMMANDS:
    case ITEM_PORT_DATA:
    {
        if (api->GetRequestCode() == API_REQUEST_SET)
        {
            uint32_t value = 0;
            if (!api->GetULong(&value) || value != item)
                return API_E_MISSING_VALUE;
        }
        const EPortState state = item == ITEM_PORT_COMMANDS ? ePortStateCommands : ePortStateData;
        return ConfigurePort(state) ? API_SUCCESS : API_E_OPERATION_FAILED;
    }
    case ITEM_PORT_KIND:
    case ITEM_PORT_STATUS:
        return API_E_NOT_WRITABLE;
    default:
        return API_E_NOT_SUPPORTED;
    }
}

uint32_t CPDPort::APISaveState() { return API_SUCCESS; }

uint32_t CPDPort::APILoadState(_EDefaultState /*state*/) { return API_SUCCESS; }

uint32_t CPDPort::APIDumpLogs() { return API_SUCCESS; }

void CPDPort::OnApiClose(uint32_t /*connection*/) {}

int CPDPort::EditConfigKey(char* key, uint32_t size)
{
    if (!key || size == 0)
        return 0;
    const size_t length = strnlen(key, size);
    if (length >= size)
        return 0;
    const char* name = GetPortName();
    if (!name)
        return 1;
    const size_t room = size - 1 - length;
    const size_t nameLength = std::strlen(name);
    const size_t copied = nameLength < room ? nameLength : room;
    std::memcpy(key + length, name, copied);
    key[length + copied] = '\0';
    return copied == nameLength ? 1 : 0;
}

const char* CPDPort::GetPortName() { return m_szPortName; }

EPortType CPDPort::GetPortType() { return m_PortInfo.PortType; }

uint32_t CPDPort::GetPortNum() { return m_PortInfo.PortNumber; }

int CPDPort::SendDeviceRemovalMsgDuringDetect() { return 1; }

int CPDPort::IsKBCinMuxMode() { return 0; }

void CPDPort::SetRMIActive(int /*active*/, int /*argument*/) {}

int CPDPort::IsRMIActive() { return 0; }

int CPDPort::QueryKBCForDeviceState(uint32_t& /*value*/, uint8_t /*query*/) { return 0; }

void CPDPort::NotifyKBCOfDeviceStateChange(uint32_t /*state*/) {}

int CPDPort::IgnoreModifierFromHotkey() { return 0; }

int CPDPort::NotifyKBCOfDisableStateAfterHotkeyReceived() { return 0; }

int CPDPort::QuickSendDeluxeModeBytes(CPortDevice* /*device*/, uint32_t /*value*/) { return 0; }

int CPDPort::CacheManufacturerCommand(CPortDevice* /*device*/, uint32_t /*value*/) { return 0; }

int CPDPort::CommitManufacturerCommands(CPortDevice* /*device*/) { return 0; }

int CPDPort::FullRMIBackdoor(CPortDevice* /*device*/) { return 0; }

int CPDPort::TurboRMIBackdoor(CPortDevice* /*device*/) { return 0; }

int CPDPort::EnableFWLEDControl(int /*on*/, uint32_t /*allow*/) { return 0; }

int CPDPort::ReadModeByte(CPortDevice* /*device*/) { return 0; }

int CPDPort::ReadTouchPadBoardNumber(CPortDevice* /*device*/) { return 0; }

int CPDPort::CheckDeviceDisabledByGpio(int& /*disabled*/, int /*argument*/) { return 0; }

int CPDPort::OnConfigurePortDisable(int /*rmiActive*/) { return 0; }

int CPDPort::OnDetectDevice(CPortDevice* device, int /*option1*/, int /*option2*/)
{
    if (!device)
        return 0;
    if (!OnDetectDeviceStandard(device))
    {
        device->m_eDeviceType = edtNone;
        return 0;
    }
    // A pass-through device sits behind a touchpad: it is never itself a touchpad or a control bar.
    const bool passThrough = device->GetParent() != nullptr;
    EDeviceType type = edtNone;
    const EDeviceType kind = OnDetectDeviceQelvaro(device);
    switch (kind)
    {
    case edtTouchPad:
        if (!passThrough && ReadDeviceInfoTouchPad(device))
            type = edtTouchPad;
        break;
    case edtNublet:
        if (ReadDeviceInfoNublet(device))
            type = edtNublet;
        break;
    case edtControlBar:
    case edtRGBControlBar:
        if (!passThrough && ReadDeviceInfoControlBar(device))
            type = kind;
        break;
    default:
        type = OnDetectDeviceStick(device) ? edtOrvaneStick : CheckForWheelMice(device);
        break;
    }
    SetDefaultsRaw(device);
    device->m_eDeviceType = type;
    return type != edtNone ? 1 : 0;
}

int CPDPort::OnDeviceReset() { return 1; }

int CPDPort::SetDefaultsRaw(CPortDevice* /*device*/) { return 1; }

CKbcTransactionLogger* CPDPort::GetControlLogger() { return nullptr; }

int CPDPort::ConfigurePort(EPortState state)
{
    int result = 0;
    switch (state)
    {
    case ePortStateIdle:
        result = OnConfigurePortForIdle(0);
        break;
    case ePortStateCommands:
        result = OnConfigurePortForCommands();
        break;
    case ePortStateData:
        result = OnConfigurePortForData(1);
        break;
    case ePortStateDataNoReporting:
        result = OnConfigurePortForData(0);
        break;
    case ePortStateIdleVariant:
        result = OnConfigurePortForIdle(1);
        break;
    case ePortStateDiag:
        result = OnConfigurePortForDiag();
        break;
    case ePortStateDisableOff:
        result = OnConfigurePortDisable(0);
        break;
    case ePortStateDisableOn:
        result = OnConfigurePortDisable(1);
        break;
    default:
        return 0;
    }
    return result ? 1 : 0;
}

int CPDPort::DetectDevice(CPortDevice* device, int option1, int option2)
{
    const int commands = ConfigurePort(ePortStateCommands);

    bool skip = false;
    if (device && device->IsKBCinMuxMode())
    {
        // The mask has no bit for a port number of 32 or more.
        const uint32_t port = device->GetPortNum();
        if (port < 32 && (device->GetSkipDeviceDetectionMask() >> port & 1))
            skip = true;
        if (option1 == 0 && m_pDriver && !m_pDriver->HasDeviceAttachedToPort(device))
            skip = true;
    }

    if (commands)
    {
        if (skip)
        {
            ConfigurePort(ePortStateDataNoReporting);
            return 0;
        }
        int result = OnDetectDevice(device, option1, option2);
        for (uint32_t retry = 0; !result && retry < m_ulDetectionRetries; ++retry)
            result = OnDetectDevice(device, option1, option2);
        if (result)
        {
            ConfigurePort(ePortStateDataNoReporting);
            return result;
        }
    }
    // A pass-through device shares its master's port, which must keep reporting.
    ConfigurePort(device && device->GetParent() ? ePortStateData : ePortStateDataNoReporting);
    return 0;
}

int CPDPort::DeviceReset() { return OnDeviceReset(); }

int CPDPort::ResetDevice(CPortDevice* device)
{
    int result = 0;
    if (ConfigurePort(ePortStateCommands))
        result = OnResetDevice(device) && OnSendDeviceState(device) ? 1 : 0;
    ConfigurePort(ePortStateData);
    return result;
}

int CPDPort::RecalibrateDevice(CPortDevice* device)
{
    int result = 0;
    if (ConfigurePort(ePortStateCommands))
        result = OnRecalibrateDevice(device);
    ConfigurePort(ePortStateData);
    return result;
}

int CPDPort::SendDeviceState(CPortDevice* device)
{
    // An active port is sent the state even when the switch to the commands state failed.
    if (!ConfigurePort(ePortStateCommands) && !m_PortInfo.Active)
        return 0;
    const int result = OnSendDeviceState(device);
    ConfigurePort(ePortStateData);
    return result;
}

EDeviceType CPDPort::CheckForWheelMice(CPortDevice* device)
{
    if (!OnDetectDeviceWheelmouse(device))
        return edtStandard;
    return OnDetectDevice5BtnWheelmouse(device) ? edt5BtnWheelmouse : edtWheelmouse;
}

const char* CPDPort::GetConfigKey() { return m_pDevice ? m_pDevice->GetConfigKeyName() : ""; }

void CPDPort::WriteScanCodeToLogBuf(uint32_t scanCode)
{
    CKbcTransactionLogger* logger = GetControlLogger();
    if (!logger)
        return;
    CEventLogger scope(logger, eEventScanCode);
    scope.LogValues(static_cast<EEvent>(0), CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead,
                    GetMillisecondTimeStamp(), 2, static_cast<int>(scanCode & 0xFF), static_cast<int>(scanCode >> 8 & 0xFF));
}
