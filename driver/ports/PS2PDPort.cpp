// The PS/2 device port: what it hands to its byte port, the packetizer's hooks, and the channel
// switches that bracket every command exchange.
#include "PS2PDPort.h"

#include "PointingDevice.h"

#include <ctime>
#include <cerrno>

namespace
{
// Controller status bits of a received byte.
const uint8_t kStatusParityError = 0x80;
const uint8_t kStatusTimeoutError = 0x40;
const uint8_t kStatusMultiplexed = 0x04;
// Bytes a multiplexing controller uses for its own errors.
const uint8_t kMuxByteOk = 0xFD;
const uint8_t kMuxByteTimeout = 0xFE;
const uint8_t kMuxByteParity = 0xFF;
}  // namespace

int ChwPS2PDPort::IsValid() { return m_pPS2Port ? 1 : 0; }

int ChwPS2PDPort::SendOSControl(CosControlInfo* /*info*/) { return 1; }

int ChwPS2PDPort::StartDevice(CosHardwareInfo* info)
{
    if (m_pPS2Port)
        for (uint32_t aux = 0; aux < 4; ++aux)
            m_pPS2Port->DisableWrite(aux, 0);
    m_bStarted = 1;
    if (m_bCreatedByDevice)
        return 1;
    return CPDPort::StartDevice(info) && m_pPS2Port && m_pPS2Port->StartDevice(info) ? 1 : 0;
}

int ChwPS2PDPort::IsVirtual() { return m_pPS2Port ? m_pPS2Port->IsVirtual() : 0; }

int ChwPS2PDPort::IsKBCinMuxMode() { return m_pPS2Port ? m_pPS2Port->IsKBCinMuxMode() : 0; }

void ChwPS2PDPort::ConnectSlavePointingDevice(CPointingDevice* device) { m_pGuest = device; }

uint32_t ChwPS2PDPort::GetPortStatus()
{
    if (m_bMousePresent)
        return ePortStatusMousePresent;
    return m_bTouchPadDisabled ? ePortStatusTouchPadDisabled : ePortStatusNormal;
}

int ChwPS2PDPort::IsRMIActive() { return m_pPS2Port ? m_pPS2Port->IsWriteDisabled(m_ulAuxPort) : 0; }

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

// Stand-ins for the channel switches until the configuration work: each moves the byte port to its
// state for this port's auxiliary device, and the way back to data forgets a partial packet.
int ChwPS2PDPort::OnConfigurePortForCommands()
{
    if (!m_pPS2Port)
        return 0;
    m_pPS2Port->SetPS2PortAuxDevice(static_cast<uint8_t>(m_ulAuxPort));
    m_pPS2Port->SetPS2PortState(CPS2Port::ePS2PortCommand);
    return 1;
}

int ChwPS2PDPort::OnConfigurePortForData(int /*enableReporting*/)
{
    if (!m_pPS2Port)
        return 0;
    FlushPacketizer();
    m_pPS2Port->SetPS2PortState(CPS2Port::ePS2PortData);
    return 1;
}

int ChwPS2PDPort::OnConfigurePortForIdle(int /*sendDisable*/)
{
    if (!m_pPS2Port)
        return 0;
    m_pPS2Port->SetPS2PortState(CPS2Port::ePS2PortIdle);
    return 1;
}

int ChwPS2PDPort::OnConfigurePortForDiag()
{
    if (!m_pPS2Port)
        return 0;
    m_pPS2Port->SetPS2PortAuxDevice(static_cast<uint8_t>(m_ulAuxPort));
    m_pPS2Port->SetPS2PortState(CPS2Port::ePS2PortDiagnostic);
    return 1;
}

int ChwPS2PDPort::OnConfigurePortDisable(int /*rmiActive*/)
{
    if (!m_pPS2Port)
        return 0;
    m_pPS2Port->SetPS2PortState(CPS2Port::ePS2PortDisabled);
    return 1;
}

CKbcTransactionLogger* ChwPS2PDPort::GetControlLogger()
{
    return m_pPS2Port ? m_pPS2Port->GetControlLogger() : nullptr;
}

// --- Packetizer hooks ---

void ChwPS2PDPort::SynchronizeExecution()
{
    if (m_pPS2Port)
        m_pPS2Port->SynchronizeWithDpc();
}

void ChwPS2PDPort::DeSynchronizeExecution()
{
    if (m_pPS2Port)
        m_pPS2Port->DeSynchronizeWithDpc();
}

int ChwPS2PDPort::SendPacket(SRawPacket* packet, int fromGuest)
{
    return m_pPS2Port ? m_pPS2Port->SendPacket(this, packet, fromGuest) : 0;
}

void ChwPS2PDPort::SendAlert(EAlert alert)
{
    if (m_pPS2Port)
        m_pPS2Port->SendAlert(alert, this);
}

int ChwPS2PDPort::DataByteError(uint8_t data, uint8_t status, int32_t& parityError, int32_t& timeoutError)
{
    if (!IsKBCinMuxMode())
    {
        if (status & kStatusParityError)
            parityError = 1;
        if (status & kStatusTimeoutError)
            timeoutError = 1;
        return 0;
    }
    if (!(status & kStatusMultiplexed) || data == kMuxByteOk)
        return 0;
    if (data == kMuxByteTimeout)
        timeoutError = 1;
    else if (data == kMuxByteParity)
        parityError = 1;
    else
    {
        SendAlert(eAlertMuxByteError);
        return 1;
    }
    return 0;
}

int ChwPS2PDPort::PotentialHotPlug(uint8_t data, uint8_t status, uint8_t previous)
{
    if (data == 0x00 && previous == PS2_SELF_TEST_PASSED)
        return 1;
    return IsKBCinMuxMode() && data == kMuxByteOk && (status & kStatusMultiplexed) ? 1 : 0;
}

// A stand-in for the forwarding of the configuration work: own packets to the owner device, guest
// packets to the guest.
int ChwPS2PDPort::SendPacketDeferred(SRawPacket* packet, int fromGuest)
{
    CPointingDevice* target = fromGuest ? m_pGuest : m_pDevice;
    return target ? target->SendPacket(packet, 1, nullptr, 0) : 0;
}

void ChwPS2PDPort::ForgetLEDRegisters()
{
    m_ulLEDMask = kLEDUnknownMask;
    m_ulLEDRegister[0] = m_ulLEDRegister[1] = kLEDUnknownRegister;
}

// --- Pauses ---

void ChwPS2PDPort::WaitMilliseconds(uint32_t milliseconds) { WaitMicroseconds(milliseconds * 1000); }

void ChwPS2PDPort::WaitMicroseconds(uint32_t microseconds)
{
    timespec left = {static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}
