// The PS/2 device port as a device port: the switches of the channel between idle, command, data,
// diagnostic and disabled use, starting and idling the device, the thread requests, the port
// status, the forwarding of packets to the owner and its guest, the byte hooks of the packetizer
// and the port's names.
#include "PS2PDPort.h"

#include "MillisecondClock.h"
#include "Parameter.h"
#include "PortDevice.h"

#include <cstring>

namespace
{

// Device commands of the switches.
const uint8_t kCmdEnable = 0xF4;
const uint8_t kCmdReadData = 0xEB;

// Keyboard-controller commands.
const uint32_t kControllerCommand = 0;
const uint32_t kControllerData = 1;
const uint8_t kKbcRouteToAux = 0x90;  // + auxiliary port
const uint8_t kKbcEnableAux = 0xA8;
const uint8_t kKbcDisableAux = 0xA7;
const uint8_t kKbcDisableKeyboard = 0xAD;
const uint8_t kKbcEnableKeyboard = 0xAE;
const uint8_t kKbcSetIndex = 0xB8;
const uint8_t kKbcReadVariable = 0xBC;
const uint8_t kKbcWriteVariable = 0xBD;
const uint8_t kKbcSuspendVariable = 0x22;
const uint8_t kKbcSuspendBit = 0x80;
const uint32_t kKbcUnknown = 0;
const uint32_t kKbcMultiKey18 = 18;

// Detection methods of the byte port: interrupts (1) or the ports (0) go off around a command.
const uint32_t kMethodPorts = 0;
const uint32_t kMethodInterrupts = 1;

// The flag of a detection request that the scheduler holds for later, and its delay.
const uint32_t kDeferredDetectDelay = 40000;
const uint32_t kDeferredDetectFlags = 2;

// More suspect packets in a row than this re-establish the channel.
const uint32_t kMaxSuspiciousPackets = 9;
// Own and guest packets further apart than this do not alternate.
const uint32_t kInterleaveWindow = 100;
const uint32_t kInterleaveRepeatGuest = 0x1;
const uint32_t kInterleaveRepeatOwn = 0x4;
enum ESender : uint32_t
{
    eSenderNone = 0,
    eSenderOwn = 1,
    eSenderGuest = 2,
};

// The place of the dribble packets.
const uint32_t kDribbleCoordinate = 1024;
const int kDribbleBytes = 6;

// Controller-dependent calls run with the controller polled: method 1 and, when interrupts were on,
// interrupts off, and everything back afterwards.
class CPolledController
{
public:
    explicit CPolledController(CPS2Port* port)
        : m_pPort(port), m_ulMethod(port->GetDetectionMethod()), m_bInterrupts(0), m_IsrState(port->GetIsrState())
    {
        if (m_ulMethod == kMethodPorts)
            m_pPort->SetDetectionMethod(kMethodInterrupts);
        if (m_pPort->InterruptsEnabled())
        {
            m_bInterrupts = 1;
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
    uint32_t m_ulMethod;
    int m_bInterrupts;
    CPS2Port::EIsrState m_IsrState;
};

uint32_t ReadDriverParameter(const char* name, uint32_t defaultValue)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    return parameter.GetDriverParameter(nullptr, value, eDriverKeyParameters);
}

EEvent PortEvent(EEvent base, uint32_t port) { return static_cast<EEvent>(base + port); }
}  // namespace

// --- Channel states ---

int ChwPS2PDPort::PortState()
{
    if (!m_pPS2Port)
        return 0;
    switch (m_pPS2Port->GetPS2PortState())
    {
    case CPS2Port::ePS2PortIdle:
        return ePortStateIdle;
    case CPS2Port::ePS2PortCommand:
        return ePortStateCommands;
    case CPS2Port::ePS2PortData:
        return ePortStateData;
    case CPS2Port::ePS2PortDiagnostic:
        return ePortStateDiag;
    case CPS2Port::ePS2PortDisabled:
        return ePortStateDisableOff;
    default:
        return 0;
    }
}

int ChwPS2PDPort::OnConfigurePortForCommands()
{
    CEventLogger scope(GetControlLogger(), PortEvent(eEventConfigureCommands, m_ulAuxPort));
    if (!m_pPS2Port)
        return 0;
    CosPS2Port& ps2 = *m_pPS2Port;
    ps2.AcquirePortMutex();
    if (!m_bStarted)
    {
        ps2.ReleasePortMutex();
        return 0;
    }
    if (ps2.GetKBC() == kKbcUnknown)
        ps2.DetectKeyboardController();
    const uint32_t method = ps2.GetDetectionMethod();
    if (method == kMethodInterrupts && !ps2.DisableInterrupts())
    {
        ps2.ReleasePortMutex();
        return 0;
    }
    if (method == kMethodPorts)
    {
        if (!ps2.DisablePorts())
        {
            ps2.ReleasePortMutex();
            return 0;
        }
        ps2.SetDeviceInterruptResponse();
    }
    ps2.SetPS2PortAuxDevice(static_cast<uint8_t>(m_ulAuxPort));
    ps2.SetPS2PortState(CPS2Port::ePS2PortCommand);
    int routed = 1;
    if (IsKBCinMuxMode())
        routed = ps2.PutControllerBytePolled(kControllerCommand, static_cast<uint8_t>(kKbcRouteToAux + m_ulAuxPort), 0);
    const int enabled = ps2.PutControllerBytePolled(kControllerCommand, kKbcEnableAux, 0);
    const int acknowledged = ps2.PutAuxDeviceByte(PS2_CMD_DISABLE, 0, 0, 0, 0);
    // Nothing answering the Disable is no failure: detection then runs and finds nothing.
    const int result = !acknowledged || (routed && enabled) ? 1 : 0;
    if (m_b20ms)
        WaitMilliseconds(20);
    // The mutex stays held until data or idle mode.
    return result;
}

int ChwPS2PDPort::OnConfigurePortForData(int enableReporting)
{
    CEventLogger scope(GetControlLogger(), PortEvent(eEventConfigureData, m_ulAuxPort));
    if (!m_pPS2Port)
        return 0;
    CosPS2Port& ps2 = *m_pPS2Port;
    const uint8_t state = ps2.GetPS2PortState();
    // The disabled channel is left alone, its mutex included.
    if (state == CPS2Port::ePS2PortDisabled)
        return 0;
    if (state != CPS2Port::ePS2PortCommand && state != CPS2Port::ePS2PortDiagnostic)
    {
        ps2.ReleasePortMutex();
        return 0;
    }
    int result = 1;
    if (m_bGlassPass)
        result = SetPS2GlassPassMode(0);
    const bool legacyWhileRMI = m_pDevice && m_pDevice->m_eDeviceType == edtNGIPS2Legacy && IsRMIActive();
    if (enableReporting && m_bEnableAfterConfigure && !legacyWhileRMI)
        SendAuxDeviceByte(kCmdEnable, 0, 0);
    if (m_ulSendDribblePacketsEnable && m_bDribblePending)
    {
        SendDribblePacketsWorkaroundDualModeTPIssue(m_pDevice, enableReporting);
        m_bDribblePending = 0;
    }
    ps2.PutControllerBytePolled(kControllerCommand, kKbcDisableKeyboard, 0);
    if (IsKBCinMuxMode())
        ps2.PutControllerBytePolled(kControllerCommand, static_cast<uint8_t>(kKbcRouteToAux + m_ulAuxPort), 0);
    ps2.PutControllerBytePolled(kControllerCommand, kKbcDisableAux, 0);
    ps2.OnFlush();
    FlushPacketizer();
    const uint32_t method = ps2.GetDetectionMethod();
    if (method == kMethodInterrupts)
    {
        if (!ps2.EnableInterrupts())
        {
            ps2.PutControllerBytePolled(kControllerCommand, kKbcEnableKeyboard, 0);
            result = 0;
        }
    }
    else if (method == kMethodPorts)
    {
        result = ps2.EnablePorts() && result ? 1 : 0;
        ps2.RemoveDeviceInterruptResponse();
    }
    ps2.SetPS2PortState(CPS2Port::ePS2PortData);
    ps2.ReleasePortMutex();
    return result;
}

int ChwPS2PDPort::OnConfigurePortForIdle(int sendDisable)
{
    CEventLogger scope(GetControlLogger(), PortEvent(eEventConfigureIdle, m_ulAuxPort));
    if (!m_pPS2Port)
        return 0;
    CosPS2Port& ps2 = *m_pPS2Port;
    if (ps2.GetPS2PortState() == CPS2Port::ePS2PortCommand)
        return 0;
    ps2.AcquirePortMutex();
    // The touchpad switched off for an external mouse must be back for the next start.
    if (m_bTouchPadDisabled)
        MultiKeyEnableInternalAux(1);
    int result = 1;
    if (IsKBCinMuxMode() && !m_bCreatedByDevice)
    {
        CPolledController polled(&ps2);
        ps2.SendDeactivationSeq();
    }
    const uint32_t controller = ps2.GetKBC();
    if (controller == kKbcMultiKey18 || m_ulDisableUponSuspend)
    {
        const uint32_t method = ps2.SetDetectionMethod(kMethodInterrupts);
        result = ps2.DisableInterrupts();
        if (controller == kKbcMultiKey18)
        {
            // The controller must not wake the touchpad on its own while the system sleeps.
            uint8_t value = 0;
            ps2.PutControllerBytePolled(kControllerCommand, kKbcSetIndex, 0);
            ps2.PutControllerBytePolled(kControllerData, kKbcSuspendVariable, 0);
            ps2.PutControllerBytePolled(kControllerCommand, kKbcReadVariable, 0);
            ps2.GetBytePolled(value, -1);
            ps2.PutControllerBytePolled(kControllerCommand, kKbcWriteVariable, 0);
            ps2.PutControllerBytePolled(kControllerData, static_cast<uint8_t>(value & ~kKbcSuspendBit), 0);
            ps2.PutControllerBytePolled(kControllerCommand, kKbcReadVariable, 0);
            ps2.GetBytePolled(value, -1);
        }
        const uint32_t presence = ps2.GetAuxPresence();
        if (m_ulDisableUponSuspend)
            ps2.SetAuxPresence(0);
        ps2.EnableInterrupts();
        ps2.SetAuxPresence(presence);
        ps2.SetDetectionMethod(method);
    }
    if (sendDisable)
        SendAuxDeviceByte(PS2_CMD_DISABLE, 0, 0);
    ps2.SetPS2PortState(CPS2Port::ePS2PortIdle);
    ps2.ReleasePortMutex();
    return result;
}

int ChwPS2PDPort::OnConfigurePortForDiag()
{
    CEventLogger scope(GetControlLogger(), PortEvent(eEventConfigureDiag, m_ulAuxPort));
    if (!m_pPS2Port)
        return 0;
    CosPS2Port& ps2 = *m_pPS2Port;
    if (ps2.GetPS2PortState() == CPS2Port::ePS2PortDiagnostic && ps2.GetPS2PortAuxDevice() == m_ulAuxPort)
        return 1;
    const uint32_t method = ps2.GetDetectionMethod();
    if (method == kMethodInterrupts)
    {
        if (!ps2.DisableInterrupts())
            return 0;
        const uint32_t presence = ps2.GetAuxPresence();
        ps2.SetAuxPresence(0);
        ps2.EnableInterrupts();
        ps2.SetAuxPresence(presence);
    }
    else if (method == kMethodPorts)
    {
        if (!ps2.DisablePorts())
            return 0;
        const uint32_t presence = ps2.GetAuxPresence();
        ps2.SetAuxPresence(0);
        ps2.EnablePorts();
        ps2.SetAuxPresence(presence);
        ps2.SetDeviceInterruptResponse();
    }
    ps2.SetPS2PortAuxDevice(static_cast<uint8_t>(m_ulAuxPort));
    ps2.SetPS2PortState(CPS2Port::ePS2PortDiagnostic);
    if (IsKBCinMuxMode())
        ps2.PutControllerBytePolled(kControllerCommand, static_cast<uint8_t>(kKbcRouteToAux + m_ulAuxPort), 0);
    ps2.PutControllerBytePolled(kControllerCommand, kKbcEnableAux, 0);
    ps2.PutAuxDeviceByte(PS2_CMD_DISABLE, 0, 0, 0, 0);
    if (m_b20ms)
        WaitMilliseconds(20);
    return 1;
}

int ChwPS2PDPort::OnConfigurePortDisable(int rmiActive)
{
    if (!m_pPS2Port)
        return 0;
    CosPS2Port& ps2 = *m_pPS2Port;
    ps2.AcquirePortMutex();
    ps2.SetPS2PortAuxDevice(static_cast<uint8_t>(m_ulAuxPort));
    ps2.SetPS2PortState(CPS2Port::ePS2PortCommand);
    ps2.SetDeviceInterruptResponse();
    const int result = ps2.PutAuxDeviceByte(PS2_CMD_DISABLE, 0, 0, 0, 0);
    if (rmiActive)
        SetRMIActive(1, 0);
    ps2.RemoveDeviceInterruptResponse();
    ps2.SetPS2PortState(CPS2Port::ePS2PortDisabled);
    ps2.ReleasePortMutex();
    return result;
}

// --- Starting and idling ---

int ChwPS2PDPort::StartDevice(CosHardwareInfo* info)
{
    CEventLogger scope(GetControlLogger(), eEventStartDevice);
    if (m_pPS2Port)
        for (uint32_t aux = 0; aux < 4; ++aux)
            m_pPS2Port->DisableWrite(aux, 0);
    m_bStarted = 1;
    if (m_bCreatedByDevice)
        return 1;
    return CPDPort::StartDevice(info) && m_pPS2Port && m_pPS2Port->StartDevice(info) ? 1 : 0;
}

void ChwPS2PDPort::PowerDownDevice()
{
    CEventLogger scope(GetControlLogger(), eEventPowerDownDevice);
    m_bStarted = 0;
}

void ChwPS2PDPort::StandbyDevice() { CEventLogger scope(GetControlLogger(), eEventStandbyDevice); }

void ChwPS2PDPort::RemoveDevice() { CEventLogger scope(GetControlLogger(), eEventRemoveDevice); }

int ChwPS2PDPort::IdleDevice(CPortDevice* device, int sendDisable, int /*started*/)
{
    if (!m_pPS2Port)
        return 0;
    CosPS2Port& ps2 = *m_pPS2Port;
    if (ps2.GetPS2PortState() == CPS2Port::ePS2PortCommand)
        OnConfigurePortForData(0);
    if (device)
    {
        switch (device->m_eDeviceType)
        {
        case edtTouchPad:
        case edtControlBar:
        case edtRGBControlBar:
            device->SetDeviceState(0);
            if (!ps2.GetCosPS2BusyDetecting())
                SendDeviceState(device);
            break;
        case edtNublet:
            if (m_ulRedetectPassThruOnResume)
            {
                device->SetDeviceState(0);
                if (!ps2.GetCosPS2BusyDetecting())
                    SendDeviceState(device);
            }
            break;
        case edtNGIPS2Legacy:
            if (m_ulRMIRevertToPS2WhenIdleDevice == 1)
            {
                SetRMIActive(0, 0);
                device->SetDeviceState(0);
                device->m_eDeviceType = edtTouchPad;
                SendDeviceState(device);
            }
            else if (m_ulRMIRevertToPS2WhenIdleDevice == 2)
            {
                SetRMIActive(0, 0);
                device->SetDeviceState(0);
                if (!ps2.GetCosPS2BusyDetecting())
                {
                    // The touchpad goes back to plain PS/2 reporting.
                    ConfigurePort(ePortStateCommands);
                    SendAuxDeviceByte(kCmdEnable, 0, 0);
                    ConfigurePort(ePortStateData);
                }
                device->m_eDeviceType = edtStandard;
            }
            break;
        case edtNone:
            if (!device->GetParent())
                m_bEnableAfterConfigure = 0;
            break;
        default:
            break;
        }
    }
    const int result = OnConfigurePortForIdle(sendDisable);
    if (device)
        device->m_eDeviceType = edtUnknown;
    return result;
}

// --- Thread requests ---

void ChwPS2PDPort::ThreadFunction()
{
    CosPS2Port* ps2 = m_pPS2Port.get();
    switch (m_ulWorkCode)
    {
    case ePS2RequestDetect:
    {
        CEventLogger scope(GetControlLogger(), eEventThreadDetect);
        if (ps2)
            ps2->SetCosPS2BusyDetecting(1);
        Detect(0, 0);
        if (ps2)
        {
            if (ps2->GetSkipGettingDataFlag())
            {
                ps2->SetSkipGettingDataFlag(0);
                ps2->RedetectAllDevices(0);
            }
            ps2->SetCosPS2BusyDetecting(0);
        }
        break;
    }
    case ePS2RequestResetCompanion:
        if (m_pRMICompanion && m_pRMICompanion->GetPort())
            m_pRMICompanion->GetPort()->DeviceReset();
        [[fallthrough]];
    case ePS2RequestRestart:
        m_bStarted = 1;
        if (ps2)
        {
            for (uint32_t aux = 0; aux < 4; ++aux)
                ps2->DisableWrite(aux, 0);
            ps2->RedetectAllDevices(1);
        }
        break;
    case ePS2RequestRecover:
        RecoverFromRelativePackets();
        break;
    case ePS2RequestRedetect:
    case ePS2RequestRedetectAgain:
        if (ps2)
            ps2->RedetectAllDevices(0);
        break;
    default:
        break;
    }
    m_ulWorkCode = ePS2RequestDetect;
}

void ChwPS2PDPort::SendAlertDeferred(EAlert alert)
{
    switch (alert)
    {
    case eAlertHotPlug:
        // The scheduler of this system does not run delayed requests.
        ScheduleThread(kDeferredDetectDelay, static_cast<EThreadFlags>(kDeferredDetectFlags), ePS2RequestDetect);
        break;
    case eAlertRevertToPS2:
    case eAlertUnexpectedLegacyByte:
    case eAlertRelativePackets:
    case eAlertMuxByteError:
    case eAlertErrorThreshold:
        ScheduleThread(0, eThreadFlagsNone, static_cast<uint32_t>(alert));
        break;
    default:
        break;
    }
}

void ChwPS2PDPort::OnTimerTick()
{
    if (m_pPS2Port)
        m_pPS2Port->OnTimerTick();
}

void ChwPS2PDPort::OnTimerTickSynchronized() { ChwPS2Packetizer::OnTimerTick(); }

// --- Port status ---

uint32_t ChwPS2PDPort::GetPortStatus()
{
    if (m_bMousePresent)
        return ePortStatusMousePresent;
    return m_bTouchPadDisabled ? ePortStatusTouchPadDisabled : ePortStatusNormal;
}

int ChwPS2PDPort::RecoverFromRelativePackets()
{
    CEventLogger scope(GetControlLogger(), eEventRecoverFromRelativePackets);
    if (m_pPS2Port)
        m_pPS2Port->DisableDpc();
    uint32_t wanted;
    if (m_ulDisableTPIfMousePresent && m_pPS2Port && KBCCanDisableInternalTPIfMousePresent(m_pPS2Port->GetKBC()))
        wanted = ePortStatusTouchPadDisabled;
    else if (ShouldPollForExternalDeviceRemoval())
        wanted = ePortStatusMousePresent;
    else
        wanted = ReadDriverParameter("DetectForceCompatibilityMode", 0) ? ePortStatusMousePresent : ePortStatusNormal;
    const uint32_t set = SetPortStatus(wanted, 1, 1);
    if (m_pPS2Port)
        m_pPS2Port->EnableDpc();
    return set == wanted ? 1 : 0;
}

// --- Packet forwarding ---

int ChwPS2PDPort::SendPacketDeferred(SRawPacket* packet, int fromGuest)
{
    if (!packet)
        return 0;
    if (!fromGuest)
    {
        if (GetVerifyKBCSync() && GetSuspiciousPacketCount() > kMaxSuspiciousPackets)
        {
            // The controller lost the sync: the channel is set up again before the packet goes on.
            ConfigurePort(ePortStateCommands);
            ConfigurePort(ePortStateData);
            ResetSuspiciousPacketCount();
        }
        if (m_pDevice)
            m_pDevice->SendPacket(packet, 1, nullptr, 0);
    }
    else if (m_pGuest)
        m_pGuest->SendPacket(packet, 1, nullptr, 0);
    return HandlePacketInterleaving(packet, fromGuest);
}

int ChwPS2PDPort::HandlePacketInterleaving(SRawPacket* packet, int fromGuest)
{
    if (!m_ulInterleaveMode || !packet)
        return 0;
    const uint32_t now = *packet->TimeStamp();
    if (now - m_ulLastPacketTime > kInterleaveWindow)
    {
        m_ulLastSender = eSenderNone;
        m_ulLastPacketTime = now;
        return 0;
    }
    int repeated = 0;
    if (fromGuest)
    {
        SRawPacket& own = m_SavedPacket[0];
        if (m_ulLastSender == eSenderOwn && own.PacketType == ePacketAbsolute && (m_ulInterleaveMode & kInterleaveRepeatOwn))
        {
            SRawPacket again = own;
            *again.Status() |= eRawRepeatedPacket;
            if (m_pDevice)
                m_pDevice->SendPacket(&again, 1, nullptr, 0);
            repeated = 1;
        }
        m_SavedPacket[1] = *packet;
        m_ulLastSender = eSenderGuest;
    }
    else
    {
        SRawPacket& guest = m_SavedPacket[1];
        if (m_ulLastSender == eSenderGuest && guest.PacketType == ePacketAbsolute &&
            (m_ulInterleaveMode & kInterleaveRepeatGuest))
        {
            SRawPacket again = guest;
            *again.Status() |= eRawRepeatedPacket;
            if (m_pGuest)
                m_pGuest->SendPacket(&again, 1, nullptr, 0);
            repeated = 1;
        }
        m_SavedPacket[0] = *packet;
        m_ulLastSender = eSenderOwn;
    }
    m_ulLastPacketTime = now;
    return repeated;
}

int ChwPS2PDPort::SendDribblePacketsWorkaroundDualModeTPIssue(CPortDevice* device, int enable)
{
    const uint32_t count = device ? device->GetFilterGestureTimerCounter() : 0;
    if (count == 0)
        return 0;
    if (!SendAuxDeviceByte(kCmdReadData, 0, 0))
        return 0;
    uint8_t bytes[kDribbleBytes] = {};
    int got = 0;
    while (got < kDribbleBytes && ReceiveAuxDeviceByte(bytes[got], 0))
        ++got;
    if (got == kDribbleBytes && !device->FilterIsFinger(bytes[2]))
    {
        // The filter's gesture timers finish on lifted-finger packets the device does not send.
        for (uint32_t i = 0; i < count + 2; ++i)
        {
            SRawPacket packet;
            std::memset(&packet, 0, sizeof(packet));
            packet.PacketType = ePacketAbsolute;
            packet.Absolute.X = kDribbleCoordinate;
            packet.Absolute.Y = kDribbleCoordinate;
            packet.Absolute.TimeStamp = GetMillisecondTimeStamp();
            device->SendPacket(&packet, 1, nullptr, 0);
        }
        return 1;
    }
    if (enable && m_bEnableAfterConfigure)
        SendAuxDeviceByte(kCmdEnable, 0, 0);
    return 0;
}

// --- Names and pass-throughs to the byte port ---

int ChwPS2PDPort::EditConfigKey(char* key, uint32_t size)
{
    if (!key || size == 0)
        return 0;
    if (m_pPS2Port)
        m_pPS2Port->EditConfigKey(key, size);
    const size_t length = strnlen(key, size);
    if (length >= size)
        return 0;
    static const char kName[] = "PS2";
    const size_t room = size - 1 - length;
    const size_t copied = room < sizeof(kName) - 1 ? room : sizeof(kName) - 1;
    std::memcpy(key + length, kName, copied);
    key[length + copied] = '\0';
    if (copied < sizeof(kName) - 1)
        return 0;
    if (IsKBCinMuxMode() && m_ulAuxPort <= 9 && length + copied + 2 < size)
    {
        key[length + copied] = '_';
        key[length + copied + 1] = static_cast<char>('0' + m_ulAuxPort);
        key[length + copied + 2] = '\0';
    }
    return 1;
}

const char* ChwPS2PDPort::GetPortName()
{
    // The other device's port may be this one: a guest shares its host's port.
    CPortDevice* other = m_pDevice ? m_pDevice->GetParent() : nullptr;
    if (!other && m_pDevice)
        other = m_pDevice->GetPS2Companion();
    CPDPort* port = other ? other->GetPort() : nullptr;
    if (port && port != this)
        return port->GetPortName();
    return CPDPort::GetPortName();
}

uint32_t ChwPS2PDPort::APIDumpLogs() { return m_pPS2Port && m_pPS2Port->DumpLogs() ? API_SUCCESS : API_E_FAILED; }

void ChwPS2PDPort::OnApiClose(uint32_t connection)
{
    if (m_pPS2Port)
        m_pPS2Port->OnApiClose(connection);
}
