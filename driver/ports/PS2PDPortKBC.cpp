// The PS/2 device port and the keyboard controller: the notifications and queries that tell the
// controller's firmware what the pointing device is doing, the multi-key commands of the
// controllers that can switch the internal touchpad off while an external mouse is plugged in, and
// the port status that follows such a mouse.
#include "PS2PDPort.h"

#include "MillisecondClock.h"
#include "Parameter.h"
#include "PortDevice.h"

namespace
{
// Control-log events of the controller work.
constexpr EEvent eEventMultiKeyEnableInternalAux = static_cast<EEvent>(40);
constexpr EEvent eEventMultiKeyIsExternalDevicePresent = static_cast<EEvent>(41);
constexpr EEvent eEventMultiKeyIsInternalDeviceEnabled = static_cast<EEvent>(42);
constexpr EEvent eEventMultiKeyReadMemory = static_cast<EEvent>(43);
constexpr EEvent eEventMultiKeyReadVariable = static_cast<EEvent>(44);
constexpr EEvent eEventMultiKeyWriteBit = static_cast<EEvent>(45);
constexpr EEvent eEventMultiKeySetIndex = static_cast<EEvent>(46);
constexpr EEvent eEventTouchPadDisabledStatus = static_cast<EEvent>(121);
constexpr EEvent eEventMousePresentStatus = static_cast<EEvent>(122);
constexpr EEvent eEventNotifyKBCOfDeviceStateChange = static_cast<EEvent>(150);
constexpr EEvent eEventQueryKBCForDeviceState = static_cast<EEvent>(151);
constexpr EEvent eEventWriteKBCNotificationCmdToLogBuf = static_cast<EEvent>(153);

// The byte port's port types of a controller byte.
const uint32_t kControllerCommandPort = 0;
const uint32_t kControllerDataPort = 1;

// "KBCNotifyConfig" bits.
const uint32_t kNotifyEnableStates = 0x01;
const uint32_t kNotifyOnDeviceStateSend = 0x02;
const uint32_t kNotifyWithoutDataByte = 0x04;
const uint32_t kIgnoreModifierFromHotkey = 0x08;
const uint32_t kNotifyDisableAfterHotkey = 0x10;
const uint32_t kNotifyUserStates = 0x20;
const uint32_t kAllowTwoByteQueries = 0x40;

// Queries the controller answers with two bytes, each asked for by itself.
const uint8_t kQueryDisableKey = 0xE0;
const uint8_t kQueryEnableKey = 0xE4;

// Controller types and the features they take part in.
const uint32_t kKBCMultiKey6 = 6;
const uint32_t kKBCMultiKey9 = 9;
const uint32_t kKBCMultiKey18 = 18;
const uint32_t kKBCMultiKey20 = 20;
const uint32_t kFeatureInternalDeviceSwitch = 2;
const uint32_t kFeatureExternalDevicePolling = 3;

// Multi-key controller commands.
const uint8_t kCmdWriteIndex = 0xB8;
const uint8_t kCmdReadIndex = 0xB9;
const uint8_t kCmdReadMemory = 0xBA;
const uint8_t kCmdReadVariable = 0xBC;
const uint8_t kCmdWriteBit = 0xBF;
const uint8_t kLastVariable = 0x22;
// Where the controllers keep the internal auxiliary device's switch (bit 5), and the external
// device's presence (variable 2 bit 3).
const uint8_t kIndexInternalAux = 0x66;
const uint8_t kIndexInternalAuxAlternate = 0x1F;
const uint8_t kInternalAuxBit = 5;
const uint8_t kVariableExternalDevice = 2;
const uint8_t kExternalDevicePresent = 0x08;

// Driver notifications of a new port status.
const uint32_t kNotifyMousePresent = 16;
const uint32_t kNotifyTouchPadDisabled = 8;

// What a controller type can do. Switching the touchpad off: 0 no, 1 yes, 2 only for the OEM whose
// "OEMVendorNameENum" is 1.
struct SControllerAbilities
{
    uint32_t controller;
    int canDisableTouchPad;
    bool features[4];  // by feature number
};
const SControllerAbilities kControllerAbilities[] = {
    {kKBCMultiKey6, 1, {false, false, true, true}},
    {kKBCMultiKey9, 0, {false, false, false, true}},
    {kKBCMultiKey18, 2, {false, false, true, true}},
    {kKBCMultiKey20, 1, {false, false, true, true}},
};

const SControllerAbilities* FindController(uint32_t controller)
{
    for (const SControllerAbilities& abilities : kControllerAbilities)
        if (abilities.controller == controller)
            return &abilities;
    return nullptr;
}

uint32_t ReadParameter(const char* name, uint32_t defaultValue)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    return parameter.GetDriverParameter(nullptr, value, eDriverKeyParameters);
}

// The controller in polled form for the length of a multi-key exchange: detection method 1 and
// interrupts off, both as they were afterwards.
class CPolledController
{
public:
    explicit CPolledController(CPS2Port* port) : m_pPort(port)
    {
        m_ulMethod = m_pPort->GetDetectionMethod();
        if (m_ulMethod == 0)
            m_pPort->SetDetectionMethod(1);
        m_bInterrupts = m_pPort->InterruptsEnabled() != 0;
        if (m_bInterrupts)
        {
            m_IsrState = m_pPort->GetIsrState();
            m_pPort->DisableInterrupts();
        }
    }
    ~CPolledController()
    {
        if (m_bInterrupts)
        {
            m_pPort->EnableInterrupts();
            m_pPort->SetIsrState(m_IsrState);
        }
        m_pPort->SetDetectionMethod(m_ulMethod);
    }
    CPolledController(const CPolledController&) = delete;
    CPolledController& operator=(const CPolledController&) = delete;

private:
    CPS2Port* m_pPort;
    uint32_t m_ulMethod = 0;
    bool m_bInterrupts = false;
    CPS2Port::EIsrState m_IsrState = CPS2Port::eIsrStateNone;
};
}  // namespace

// --- Notifications and queries ---

uint8_t ChwPS2PDPort::KBCNotificationPort() const
{
    // A guest's notices carry its host's port number with 4 added.
    const uint32_t port = m_ulAuxPort + (Host(m_pDevice) ? 4 : 0);
    return static_cast<uint8_t>((port & 0x0F) << 4);
}

int ChwPS2PDPort::SendKBCNotification(uint8_t data)
{
    const uint8_t command = static_cast<uint8_t>(m_ulKBCNotificationCommand);
    // A refused command takes no data byte.
    if (!m_pPS2Port->PutControllerBytePolled(kControllerCommandPort, command, 0))
        return 0;
    const int sent = m_pPS2Port->PutControllerBytePolled(kControllerDataPort, data, 0);
    WriteKBCNotificationCmdToLogBuf(command, data);
    return sent;
}

void ChwPS2PDPort::NotifyKBCOfDeviceStateChange(uint32_t state)
{
    CEventLogger scope(GetControlLogger(), eEventNotifyKBCOfDeviceStateChange);
    if (!m_pPS2Port)
        return;
    static const uint8_t kStateNibbles[] = {0x2, 0x1, 0x4, 0x5};
    if (state > 3)
        return;
    const uint32_t needed = state < 2 ? kNotifyEnableStates : kNotifyUserStates;
    if (!(m_ulKBCNotifyConfig & needed))
        return;
    SendKBCNotification(static_cast<uint8_t>(KBCNotificationPort() | kStateNibbles[state]));
}

int ChwPS2PDPort::QueryKBCForDeviceState(uint32_t& value, uint8_t query)
{
    CEventLogger scope(GetControlLogger(), eEventQueryKBCForDeviceState);
    if (!m_pPS2Port)
        return 0;
    if (query == 0)
    {
        // A notice with every device-state send; it asks nothing back.
        if (!(m_ulKBCNotifyConfig & kNotifyOnDeviceStateSend))
            return 0;
        if (m_ulKBCNotifyConfig & kNotifyWithoutDataByte)
            m_pPS2Port->PutControllerBytePolled(kControllerCommandPort,
                                                static_cast<uint8_t>(m_ulKBCNotificationCommand), 0);
        else
            SendKBCNotification(KBCNotificationPort());
        return 0;
    }
    if ((query != kQueryDisableKey && query != kQueryEnableKey) || !(m_ulKBCNotifyConfig & kAllowTwoByteQueries))
        return 0;

    value = 0;
    const uint32_t method = m_pPS2Port->SetDetectionMethod(1);
    if (!m_pPS2Port->DisableInterrupts())
    {
        m_pPS2Port->SetDetectionMethod(method);
        return 0;
    }
    uint8_t low = 0;
    uint8_t high = 0;
    int done = SendKBCNotification(query) && m_pPS2Port->GetBytePolled(low, -1);
    if (done)
        value |= low;
    done = done && SendKBCNotification(static_cast<uint8_t>(query + 1)) && m_pPS2Port->GetBytePolled(high, -1);
    if (done)
        value |= static_cast<uint32_t>(high) << 8;
    m_pPS2Port->EnableInterrupts();
    m_pPS2Port->SetDetectionMethod(method);
    return done;
}

void ChwPS2PDPort::WriteKBCNotificationCmdToLogBuf(uint8_t command, uint8_t data)
{
    CEventLogger log(GetControlLogger());
    const uint32_t now = GetMillisecondTimeStamp();
    log.LogValues(eEventWriteKBCNotificationCmdToLogBuf, CKbcTransactionInfo::ePortCommand,
                  CKbcTransactionInfo::eOperationWrite, now, &command, 1);
    log.LogValues(eEventWriteKBCNotificationCmdToLogBuf, CKbcTransactionInfo::ePortData,
                  CKbcTransactionInfo::eOperationWrite, now, &data, 1);
}

int ChwPS2PDPort::IgnoreModifierFromHotkey() { return m_ulKBCNotifyConfig & kIgnoreModifierFromHotkey ? 1 : 0; }

int ChwPS2PDPort::NotifyKBCOfDisableStateAfterHotkeyReceived()
{
    return m_ulKBCNotifyConfig & kNotifyDisableAfterHotkey ? 1 : 0;
}

// --- Multi-key commands ---

int ChwPS2PDPort::ReadControllerByte(uint8_t& byte)
{
    // A controller that says nothing leaves no stale value behind.
    byte = 0;
    return m_pPS2Port->GetBytePolled(byte, -1);
}

int ChwPS2PDPort::MultiKeySetIndex(uint8_t index, uint8_t* oldIndex)
{
    CEventLogger scope(GetControlLogger(), eEventMultiKeySetIndex);
    if (!m_pPS2Port)
        return 0;
    if (oldIndex &&
        (!m_pPS2Port->PutControllerBytePolled(kControllerCommandPort, kCmdReadIndex, 0) || !ReadControllerByte(*oldIndex)))
        return 0;
    return m_pPS2Port->PutControllerBytePolled(kControllerCommandPort, kCmdWriteIndex, 0) &&
           m_pPS2Port->PutControllerBytePolled(kControllerDataPort, index, 0);
}

int ChwPS2PDPort::MultiKeyWriteBit(uint8_t index, uint8_t bit, int value)
{
    CEventLogger scope(GetControlLogger(), eEventMultiKeyWriteBit);
    uint8_t old = 0;
    if (!MultiKeySetIndex(index, &old))
        return 0;
    const uint8_t data = static_cast<uint8_t>(bit << 1 | (value ? 1 : 0));
    const int written = m_pPS2Port->PutControllerBytePolled(kControllerCommandPort, kCmdWriteBit, 0) &&
                        m_pPS2Port->PutControllerBytePolled(kControllerDataPort, data, 0);
    // The controller's firmware relies on its own index: it goes back even after a failure.
    const int restored = MultiKeySetIndex(old, nullptr);
    return written && restored;
}

int ChwPS2PDPort::MultiKeyRead(uint8_t command, uint8_t index, uint8_t& value)
{
    uint8_t old = 0;
    if (!MultiKeySetIndex(index, &old))
        return 0;
    const int read =
        m_pPS2Port->PutControllerBytePolled(kControllerCommandPort, command, 0) && ReadControllerByte(value);
    const int restored = MultiKeySetIndex(old, nullptr);
    return read && restored;
}

int ChwPS2PDPort::MultiKeyReadVariable(uint8_t index, uint8_t& value)
{
    CEventLogger scope(GetControlLogger(), eEventMultiKeyReadVariable);
    if (index > kLastVariable)
        return 0;
    return MultiKeyRead(kCmdReadVariable, index, value);
}

int ChwPS2PDPort::MultiKeyReadMemory(uint8_t index, uint8_t& value)
{
    CEventLogger scope(GetControlLogger(), eEventMultiKeyReadMemory);
    return MultiKeyRead(kCmdReadMemory, index, value);
}

int ChwPS2PDPort::MultiKeyEnableInternalAux(int on)
{
    CEventLogger scope(GetControlLogger(), eEventMultiKeyEnableInternalAux);
    if (!m_pPS2Port)
        return 0;
    CPolledController polled(m_pPS2Port.get());
    const uint8_t index = m_pPS2Port->GetKBC() == kKBCMultiKey6 ? kIndexInternalAux : kIndexInternalAuxAlternate;
    return MultiKeyWriteBit(index, kInternalAuxBit, on);
}

int ChwPS2PDPort::MultiKeyIsExternalDevicePresent()
{
    CEventLogger scope(GetControlLogger(), eEventMultiKeyIsExternalDevicePresent);
    if (!m_pPS2Port)
        return 0;
    CPolledController polled(m_pPS2Port.get());
    uint8_t variable = 0;
    return MultiKeyReadVariable(kVariableExternalDevice, variable) && (variable & kExternalDevicePresent) ? 1 : 0;
}

int ChwPS2PDPort::MultiKeyIsInternalDeviceEnabled()
{
    CEventLogger scope(GetControlLogger(), eEventMultiKeyIsInternalDeviceEnabled);
    if (!m_pPS2Port)
        return 1;
    CPolledController polled(m_pPS2Port.get());
    const uint8_t index = m_pPS2Port->GetKBC() == kKBCMultiKey18 ? kIndexInternalAuxAlternate : kIndexInternalAux;
    uint8_t memory = 0;
    // Without an answer the device is taken as enabled, so nothing switches it off on a guess.
    if (!MultiKeyReadMemory(index, memory))
        return 1;
    return memory & (1u << kInternalAuxBit) ? 1 : 0;
}

// --- What the controller can do ---

uint32_t ChwPS2PDPort::GetKBCType() { return m_pPS2Port ? m_pPS2Port->GetKBC() : 0xFF; }

int ChwPS2PDPort::KBCCanDisableInternalTPIfMousePresent(uint32_t controller)
{
    const SControllerAbilities* abilities = FindController(controller);
    if (!abilities || !abilities->canDisableTouchPad)
        return 0;
    return abilities->canDisableTouchPad == 1 || ReadParameter("OEMVendorNameENum", 0) == 1 ? 1 : 0;
}

int ChwPS2PDPort::AssertKBCinValidSet(uint32_t controller, uint32_t feature)
{
    const SControllerAbilities* abilities = FindController(controller);
    if (!abilities || feature >= sizeof(abilities->features) / sizeof(abilities->features[0]))
        return 0;
    return abilities->features[feature] ? 1 : 0;
}

int ChwPS2PDPort::ShouldPollForExternalDeviceRemoval()
{
    return m_ulPollForDeviceRemoval && AssertKBCinValidSet(GetKBCType(), kFeatureExternalDevicePolling) ? 1 : 0;
}

// --- The port status and the external mouse ---

uint32_t ChwPS2PDPort::SetPortStatus(uint32_t status, int argument, int redetect)
{
    switch (status)
    {
    case ePortStatusNormal:
        m_bMousePresent = 0;
        m_bTouchPadDisabled = 0;
        if (redetect)
            Detect(argument, 0);
        break;
    case ePortStatusMousePresent:
    case ePortStatusTouchPadDisabled:
    {
        // Only a controller that reports the external mouse can tell when it is gone again.
        CPortDriver* driver = m_pDriver ? m_pDriver : CPortDriver::Current();
        if (driver && ShouldPollForExternalDeviceRemoval())
            driver->StartPolling();
        const bool mouse = status == ePortStatusMousePresent;
        m_bMousePresent = mouse ? 1 : 0;
        m_bTouchPadDisabled = mouse ? 0 : 1;
        if (redetect)
        {
            Detect(argument, 0);
            CEventLogger scope(GetControlLogger(), mouse ? eEventMousePresentStatus : eEventTouchPadDisabledStatus);
            if (m_pDevice)
                m_pDevice->Notify(mouse ? kNotifyMousePresent : kNotifyTouchPadDisabled);
        }
        break;
    }
    default:
        break;
    }
    return GetPortStatus();
}

void ChwPS2PDPort::PrepareControllerForDetection()
{
    const uint32_t controller = GetKBCType();
    if (!m_pPS2Port || !KBCCanDisableInternalTPIfMousePresent(controller))
        return;
    if (!MultiKeyIsExternalDevicePresent())
        SetPortStatus(ePortStatusNormal, 0, 0);
    const uint32_t status = GetPortStatus();
    if (status != ePortStatusTouchPadDisabled)
    {
        MultiKeyEnableInternalAux(1);
        return;
    }
    // The touchpad gets its state while it can still hear it, then goes quiet for the mouse.
    if (controller == kKBCMultiKey20)
        MultiKeyEnableInternalAux(1);
    if (m_pDevice)
    {
        m_pDevice->ClearDeviceState();
        OnSendDeviceState(m_pDevice);
    }
    MultiKeyEnableInternalAux(0);
}

int ChwPS2PDPort::SwitchInternalDeviceForExternalMouse(CPortDevice* device)
{
    if (!m_pPS2Port || !KBCCanDisableInternalTPIfMousePresent(GetKBCType()) || !MultiKeyIsExternalDevicePresent() ||
        !MultiKeyIsInternalDeviceEnabled())
        return 0;
    // With the touchpad off the reset reaches the external mouse alone.
    MultiKeyEnableInternalAux(0);
    OnResetDevice(device);
    MultiKeyEnableInternalAux(1);
    return 1;
}

void ChwPS2PDPort::OnPollDevice(int argument)
{
    if (!m_pPS2Port || !m_pDevice || m_pDevice->m_eDeviceType == edtUnknown || m_pDevice->IsParked())
        return;
    m_pPS2Port->AcquirePortMutex();
    const int present = MultiKeyIsExternalDevicePresent();
    m_pPS2Port->ReleasePortMutex();
    if (!present)
        SetPortStatus(ePortStatusNormal, argument, 1);
}
