// The PS/2 device port's driver items, the load and save of its settings, and the diagnostics that
// reach the device and the keyboard controller directly.
#include "PS2PDPort.h"

#include "Parameter.h"
#include "PortDevice.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
uint32_t ReadDriverParameter(const char* name, uint32_t defaultValue)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    return parameter.GetDriverParameter(nullptr, value, eDriverKeyParameters);
}

const char kDisableTPIfMousePresent[] = "DisableTouchPadIfMousePresent";

// Attribute words of the items.
const uint32_t kReadable = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_DEVICE;                             // 5
const uint32_t kWritable = API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;                             // 6
const uint32_t kReadWrite = API_ATTRIBUTE_READABLE | API_ATTRIBUTE_WRITABLE | API_ATTRIBUTE_DEVICE;  // 7

// Diagnostic port data values that switch the channel.
const uint32_t kDiagDataToDiagnostic = 0x80000001;
const uint32_t kDiagDataToData = 0x80000002;

const uint32_t kControllerCommand = 0;
const uint32_t kControllerData = 1;

// Multiplexed ports report their own kind.
const uint32_t kMuxPortKind = 0x20001;
const uint32_t kMuxPorts = 4;

// The reply of a status request as clients read it.
uint32_t ReorderReply(uint32_t reply)
{
    return (reply & 0xFFF) << 16 | (reply & 0xF000) >> 4 | (reply >> 16 & 0xFF);
}

// Items that write to the device, its RMI registers or the controller, or run raw transactions.
bool NeedsPrivilege(uint32_t item, uint32_t requestCode)
{
    switch (item)
    {
    case ITEM_PS2_PORT_DIAG_DATA:
    case ITEM_DEVICE_REGISTER:
    case ITEM_PS2_KBC_COMMAND:
    case ITEM_PS2_KBC_DATA:
    case ITEM_RMI_REGISTER:
    case ITEM_RMI_REGISTER_SHORT:
    case ITEM_PS2_RMI_WRITE_THEN_BACKDOOR:
        return requestCode == API_REQUEST_SET;
    case ITEM_DIAG_TRANSACTION:
        return requestCode != API_REQUEST_ATTRIBUTES;
    default:
        return false;
    }
}
}  // namespace

// --- Settings ---

uint32_t ChwPS2PDPort::APILoadState(_EDefaultState state)
{
    SetIgnoreParityThreshold(ReadDriverParameter("IgnoreParityThreshold", 0xFFFFFFFF));
    SetIgnoreTimeoutThreshold(ReadDriverParameter("IgnoreTimeoutThreshold", 0xFFFFFFFF));
    SetVerifyKBCSync(ReadDriverParameter("VerifyKBCSync", 0));
    m_ulForceGearShift = ReadDriverParameter("ForceGearShift", 4);
    m_ulDisableUponSuspend = ReadDriverParameter("DisableUponSuspend", 0);
    m_ulInvertZOnStick = ReadDriverParameter("InvertZOnStick", 0);
    SetWheelmouseRedetectToResync(ReadDriverParameter("WheelmouseRedetectToResync", 1));
    m_ulPollForDeviceRemoval = ReadDriverParameter("PollForDeviceRemoval", 1);
    // Only a touchpad with a guest at the pass-through rate interleaves its packets with the guest's.
    m_ulInterleaveMode = m_pDevice && m_pDevice->m_ulF14 ? ReadDriverParameter("InterleaveMode", 1) : 0;

    CParameter parameter(kDisableTPIfMousePresent, 0,
                         m_bDisableTPIfMousePresentChangeable ? CParameter::eFlagUserConfigurable : 0);
    SParameterValue value;
    uint32_t setting = 0;
    if (state == eCurrentState)
    {
        setting = parameter.GetUserParameter(GetConfigKey(), value, eDriverKeySoftware);
        m_bDisableTPIfMousePresentChangeable = parameter.GetFlags() & CParameter::eFlagUserConfigurable ? 1 : 0;
    }
    else if (state == eDefaultState)
        setting = parameter.GetDriverParameter(GetConfigKey(), value, eDriverKeySoftware);
    m_ulDisableTPIfMousePresent = setting;
    m_ulDisableTPIfMousePresentRequested = setting;

    // A detection loads the owner's state on its way: the status that asked for that detection is
    // not undone by it.
    const uint32_t status = GetPortStatus();
    const bool detecting = m_pDevice && m_pDevice->IsParked();
    if (status != ePortStatusNormal && !detecting)
    {
        if (setting && status != ePortStatusTouchPadDisabled)
            SetPortStatus(ePortStatusTouchPadDisabled, 1, 1);
        else if (!setting && status == ePortStatusTouchPadDisabled)
            SetPortStatus(ePortStatusMousePresent, 1, 1);
    }
    return API_SUCCESS;
}

uint32_t ChwPS2PDPort::APISaveState()
{
    if (!m_bDisableTPIfMousePresentChangeable)
        return API_SUCCESS;
    CParameter parameter(kDisableTPIfMousePresent, 0);
    SParameterValue value;
    value.number = m_ulDisableTPIfMousePresentRequested;
    parameter.SetUserParameter(GetConfigKey(), value);
    if (m_ulDisableTPIfMousePresentRequested != m_ulDisableTPIfMousePresent)
    {
        if (GetPortStatus() != ePortStatusNormal)
            SetPortStatus(m_ulDisableTPIfMousePresentRequested ? ePortStatusTouchPadDisabled : ePortStatusMousePresent, 1,
                          1);
        m_ulDisableTPIfMousePresent = m_ulDisableTPIfMousePresentRequested;
    }
    return API_SUCCESS;
}

// --- Items ---

uint32_t ChwPS2PDPort::APIValidateItem(CAPI* api, uint32_t item, uint32_t& attributes, uint32_t requestCode)
{
    if (!api->CallerMayUse(item, NeedsPrivilege(item, requestCode), "PS/2 port"))
    {
        attributes = API_ATTRIBUTE_DEVICE;
        return API_E_NOT_WRITABLE;
    }
    const bool set = requestCode == API_REQUEST_SET;
    uint32_t value = 0;
    switch (item)
    {
    case ITEM_PS2_PORT_KIND:
        return CPDPort::APIValidateItem(api, item, attributes, requestCode);
    case ITEM_PS2_KBC_TYPE:
        attributes = kReadable;
        return api->PutValidate(attributes, 4);
    case ITEM_PS2_PORT_DIAG_DATA:
    case ITEM_PS2_UNINTERPRETED_LENGTH:
    case ITEM_PS2_KBC_COMMAND:
    case ITEM_PS2_KBC_DATA:
        attributes = kReadWrite;
        if (set && !api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutValidate(attributes, 4);
    case ITEM_DEVICE_REGISTER:
    case ITEM_RMI_REGISTER:
    case ITEM_RMI_REGISTER_SHORT:
        // A read names the register, a write carries it with the value: either way one word.
        attributes = kReadWrite;
        if (!api->GetULong(&value) && set)
            return API_E_MISSING_VALUE;
        return api->PutValidate(attributes, 4);
    case ITEM_DEVICE_QUERY:
        attributes = kReadable;
        api->GetULong(&value);
        return api->PutValidate(attributes, 4);
    case ITEM_PS2_RMI_WRITE_THEN_BACKDOOR:
        attributes = kWritable;
        if (set && !api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutValidate(attributes, 4);
    case ITEM_DIAG_TRANSACTION:
    {
        attributes = kReadable;
        if (requestCode == API_REQUEST_ATTRIBUTES)
            return api->PutValidate(attributes, 0);
        if (!api->GetULong(&value))
            return API_E_OUT_OF_RANGE;
        const uint32_t sendCount = value & 0xFFFF;
        if (sendCount && !api->GetBytes(sendCount))
            return API_E_OUT_OF_RANGE;
        return api->PutValidate(attributes, value >> 16);
    }
    case ITEM_PS2_DISABLE_TP_IF_MOUSE:
    {
        attributes = kReadable;
        if (m_bDisableTPIfMousePresentChangeable && m_pPS2Port &&
            KBCCanDisableInternalTPIfMousePresent(m_pPS2Port->GetKBC()))
            attributes |= API_ATTRIBUTE_WRITABLE;
        if (api->GetULong(&value))
        {
            if (value > 1)
                attributes |= API_ATTRIBUTE_OUT_OF_RANGE;
        }
        else if (set)
            return API_E_MISSING_VALUE;
        return api->PutValidate(attributes, 4);
    }
    case ITEM_PS2_RMI_RESTART:
        attributes = kWritable;
        if (set && !api->GetULong(&value))
            return API_E_OUT_OF_RANGE;
        return api->PutValidate(attributes, 4);
    case ITEM_PS2_DIAG_MODE:
        attributes = kWritable;
        if (set && !api->GetULong(&value))
            return API_E_MISSING_VALUE;
        return api->PutValidate(attributes, 4);
    default:
        break;
    }
    const uint32_t answer =
        m_pPS2Port ? m_pPS2Port->APIValidateItem(api, item, attributes, requestCode) : PS2_ITEM_NOT_SERVED;
    return answer == PS2_ITEM_NOT_SERVED ? CPDPort::APIValidateItem(api, item, attributes, requestCode) : answer;
}

uint32_t ChwPS2PDPort::APIGetItem(CAPI* api, uint32_t item, _EDefaultState state, int argument1, int argument2)
{
    uint32_t value = 0;
    switch (item)
    {
    case ITEM_PS2_PORT_KIND:
        if (IsKBCinMuxMode() && m_ulAuxPort < kMuxPorts)
            return api->PutULong(kMuxPortKind + m_ulAuxPort);
        return CPDPort::APIGetItem(api, item, state, argument1, argument2);
    case ITEM_PS2_KBC_TYPE:
        return api->PutULong(m_pPS2Port ? m_pPS2Port->GetKBC() : 0);
    case ITEM_PS2_PORT_DIAG_DATA:
        api->GetULong(nullptr);
        if (!ReadPortDiagData(value, 0, -1))
            return API_E_OPERATION_FAILED;
        return api->PutULong(value);
    case ITEM_DEVICE_REGISTER:
    {
        uint32_t reg = 0;
        if (!api->GetULong(&reg))
            return API_E_MISSING_VALUE;
        if (!ReadDeviceRegister(reg, value, UsePassThroughTunnel(m_pDevice), -1))
            return API_E_OPERATION_FAILED;
        return api->PutULong(value);
    }
    case ITEM_DEVICE_QUERY:
    {
        uint32_t query = 0;
        if (!api->GetULong(&query))
            return API_E_MISSING_VALUE;
        if (!StatusRequest(query, value, UsePassThroughTunnel(m_pDevice)))
            return API_E_OPERATION_FAILED;
        return api->PutULong(value);
    }
    case ITEM_PS2_UNINTERPRETED_LENGTH:
        api->GetULong(nullptr);
        return api->PutULong(GetUninterpretedLength());
    case ITEM_PS2_KBC_COMMAND:
        api->GetULong(nullptr);
        return API_E_NOT_ON_PORT;
    case ITEM_PS2_KBC_DATA:
    {
        api->GetULong(nullptr);
        uint8_t byte = 0;
        if (!m_pPS2Port || !m_pPS2Port->GetBytePolled(byte, -1))
            return API_E_OPERATION_FAILED;
        return api->PutULong(byte);
    }
    case ITEM_RMI_REGISTER:
    case ITEM_RMI_REGISTER_SHORT:
    {
        uint32_t reg = 0;
        if (!api->GetULong(&reg))
            return API_E_MISSING_VALUE;
        if (!ReadRMIRegister(reg, value, UsePassThroughTunnel(m_pDevice), -1))
            return API_E_OPERATION_FAILED;
        return api->PutULong(value);
    }
    case ITEM_DIAG_TRANSACTION:
    {
        uint32_t counts = 0;
        if (!api->GetULong(&counts))
            return API_E_MISSING_VALUE;
        const uint32_t sendCount = counts & 0xFFFF;
        const uint32_t replyCount = counts >> 16;
        const void* send = sendCount ? api->GetBytes(sendCount) : nullptr;
        if (sendCount && !send)
            return API_E_OUT_OF_RANGE;
        // The reply's room is taken before anything is sent: a reply longer than the output is
        // refused, never written past it.
        uint8_t* reply = nullptr;
        if (replyCount)
        {
            reply = static_cast<uint8_t*>(api->PutBytes(replyCount));
            if (!reply)
                return API_E_OUT_OF_RANGE;
            std::memset(reply, 0, replyCount);
        }
        // The send bytes stay the caller's: the byte port gets a copy it may write into.
        const uint8_t* sendBytes = static_cast<const uint8_t*>(send);
        std::vector<uint8_t> sendCopy(sendBytes, sendBytes + sendCount);
        if (!DiagTransaction(sendCount, sendCount ? sendCopy.data() : nullptr, replyCount, reply,
                             UsePassThroughTunnel(m_pDevice), -1))
            return API_E_OPERATION_FAILED;
        return API_SUCCESS;
    }
    case ITEM_PS2_DISABLE_TP_IF_MOUSE:
        api->GetULong(nullptr);
        if (state == eDefaultState)
        {
            CParameter parameter(kDisableTPIfMousePresent, 0);
            SParameterValue setting;
            return api->PutULong(parameter.GetDriverParameter(GetConfigKey(), setting, eDriverKeySoftware) ? 1 : 0);
        }
        return api->PutULong(m_ulDisableTPIfMousePresentRequested ? 1 : 0);
    case ITEM_PS2_RMI_WRITE_THEN_BACKDOOR:
    case ITEM_PS2_RMI_RESTART:
    case ITEM_PS2_DIAG_MODE:
        api->GetULong(nullptr);
        return CPDPort::APIGetItem(api, item, state, argument1, argument2);
    default:
        break;
    }
    const uint32_t answer = m_pPS2Port ? m_pPS2Port->APIGetItem(api, item, state) : PS2_ITEM_NOT_SERVED;
    return answer == PS2_ITEM_NOT_SERVED ? CPDPort::APIGetItem(api, item, state, argument1, argument2) : answer;
}

uint32_t ChwPS2PDPort::APISetItem(CAPI* api, uint32_t item, int argument)
{
    uint32_t value = 0;
    switch (item)
    {
    case ITEM_PS2_PORT_KIND:
    case ITEM_DEVICE_QUERY:
        return CPDPort::APISetItem(api, item, argument);
    case ITEM_PS2_KBC_TYPE:
    case ITEM_DIAG_TRANSACTION:
        return API_E_NOT_WRITABLE;
    case ITEM_PS2_PORT_DIAG_DATA:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        WritePortDiagData(value, argument);
        return API_SUCCESS;
    case ITEM_DEVICE_REGISTER:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        WriteDeviceRegister(value >> 16 & 0xFF, value & 0xFFFF, UsePassThroughTunnel(m_pDevice));
        return API_SUCCESS;
    case ITEM_PS2_UNINTERPRETED_LENGTH:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        SetUninterpretedLength(value);
        return API_SUCCESS;
    case ITEM_PS2_KBC_COMMAND:
    case ITEM_PS2_KBC_DATA:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        if (!m_pPS2Port)
            return API_E_OPERATION_FAILED;
        m_pPS2Port->PutControllerBytePolled(item == ITEM_PS2_KBC_COMMAND ? kControllerCommand : kControllerData,
                                            static_cast<uint8_t>(value), 0);
        return API_SUCCESS;
    case ITEM_RMI_REGISTER:
    case ITEM_RMI_REGISTER_SHORT:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        WriteRMIRegister(value >> 16 & 0xFF, value & 0xFFFF, UsePassThroughTunnel(m_pDevice));
        return API_SUCCESS;
    case ITEM_PS2_RMI_WRITE_THEN_BACKDOOR:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        WriteRMIRegisterThenBackdoor(value >> 16 & 0xFF, value & 0xFFFF, UsePassThroughTunnel(m_pDevice));
        return API_SUCCESS;
    case ITEM_PS2_DISABLE_TP_IF_MOUSE:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        if (!m_bDisableTPIfMousePresentChangeable || !m_pPS2Port ||
            !KBCCanDisableInternalTPIfMousePresent(m_pPS2Port->GetKBC()))
            return API_E_NOT_WRITABLE;
        m_ulDisableTPIfMousePresentRequested = value == 1 ? 1 : 0;
        return API_SUCCESS;
    case ITEM_PS2_RMI_RESTART:
        if (!api->GetULong(&value) || value == 0)
            return API_E_OUT_OF_RANGE;
        m_bRMIStartFailed = 0;
        ScheduleThread(0, eThreadFlagsNone, ePS2RequestRestart);
        return API_SUCCESS;
    case ITEM_PS2_DIAG_MODE:
        if (!api->GetULong(&value))
            return API_E_MISSING_VALUE;
        SetDiagMode(value != 0, argument);
        return API_SUCCESS;
    default:
        break;
    }
    const uint32_t answer = m_pPS2Port ? m_pPS2Port->APISetItem(api, item) : PS2_ITEM_NOT_SERVED;
    return answer == PS2_ITEM_NOT_SERVED ? CPDPort::APISetItem(api, item, argument) : answer;
}

// --- Diagnostics ---

namespace
{
// Diagnostics run in diagnostic mode and go back to data mode when they came from there and the
// channel is still in diagnostic mode.
class CDiagnosticBracket
{
public:
    explicit CDiagnosticBracket(ChwPS2PDPort& port) : m_Port(port), m_iBefore(port.PortState())
    {
        port.ConfigurePort(CPDPort::ePortStateDiag);
    }
    ~CDiagnosticBracket()
    {
        if (m_iBefore == CPDPort::ePortStateData && m_Port.PortState() == CPDPort::ePortStateDiag)
            m_Port.ConfigurePort(CPDPort::ePortStateData);
    }
    CDiagnosticBracket(const CDiagnosticBracket&) = delete;
    CDiagnosticBracket& operator=(const CDiagnosticBracket&) = delete;

private:
    ChwPS2PDPort& m_Port;
    int m_iBefore;
};
}  // namespace

int ChwPS2PDPort::StatusRequest(uint32_t query, uint32_t& reply, int tunnel)
{
    CEventLogger scope(GetControlLogger(), eEventStatusRequest);
    if (!m_pPS2Port)
        return 0;
    uint32_t raw = 0;
    int done;
    {
        CDiagnosticBracket bracket(*this);
        done = m_pPS2Port->StatusRequestSequence(static_cast<uint8_t>(query), raw, PS2_NO_CACHE_KEY, tunnel);
    }
    if (done)
        reply = ReorderReply(raw);
    return done;
}

int ChwPS2PDPort::ReadDeviceRegister(uint32_t reg, uint32_t& value, int argument1, int argument2)
{
    CEventLogger scope(GetControlLogger(), eEventReadDeviceRegister);
    if (!m_pPS2Port)
        return 0;
    CDiagnosticBracket bracket(*this);
    value = 0;
    return m_pPS2Port->ReadTPRegister(reg, value, argument1, argument2);
}

void ChwPS2PDPort::WriteDeviceRegister(uint32_t reg, uint32_t value, int argument)
{
    CEventLogger scope(GetControlLogger(), eEventWriteDeviceRegister);
    if (!m_pPS2Port)
        return;
    CDiagnosticBracket bracket(*this);
    m_pPS2Port->WriteTPRegister(reg, value, argument);
}

int ChwPS2PDPort::DiagTransaction(uint32_t sendCount, uint8_t* send, uint32_t replyCount, uint8_t* reply,
                                  int argument1, int argument2)
{
    if ((sendCount && !send) || (replyCount && !reply) || !m_pPS2Port)
        return 0;
    CDiagnosticBracket bracket(*this);
    return m_pPS2Port->DiagTransaction(sendCount, send, replyCount, reply, argument1, argument2);
}

int ChwPS2PDPort::ReadPortDiagData(uint32_t& value, int argument1, int argument2)
{
    CEventLogger scope(GetControlLogger(), eEventReadPortDiagData);
    if (!m_pPS2Port)
        return 0;
    value = 0;
    return m_pPS2Port->ReadPortDiagData(value, argument1, argument2);
}

void ChwPS2PDPort::WritePortDiagData(uint32_t value, int argument)
{
    CEventLogger scope(GetControlLogger(), eEventWritePortDiagData);
    if (value == kDiagDataToDiagnostic)
        ConfigurePort(ePortStateDiag);
    else if (value == kDiagDataToData)
        ConfigurePort(ePortStateData);
    else if (m_pPS2Port)
        m_pPS2Port->WritePortDiagData(value, argument);
}
