// The PS/2 device port: what it hands to its byte port, the packetizer's hooks, and the channel
// switches that bracket every command exchange.
#include "PS2PDPort.h"

#include "PortDevice.h"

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

int ChwPS2PDPort::IsVirtual() { return m_pPS2Port ? m_pPS2Port->IsVirtual() : 0; }

int ChwPS2PDPort::IsKBCinMuxMode() { return m_pPS2Port ? m_pPS2Port->IsKBCinMuxMode() : 0; }

void ChwPS2PDPort::ConnectSlavePointingDevice(CPortDevice* device) { m_pGuest = device; }

int ChwPS2PDPort::IsRMIActive() { return m_pPS2Port ? m_pPS2Port->IsWriteDisabled(m_ulAuxPort) : 0; }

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
    // Nothing is deferred on this way: the packet goes straight on, without a round through the byte
    // port that would only hand it back. A port with no byte port has no packets to forward.
    return m_pPS2Port ? SendPacketDeferred(packet, fromGuest) : 0;
}

void ChwPS2PDPort::SendAlert(EAlert alert)
{
    if (m_pPS2Port)
        m_pPS2Port->SendAlert(alert, this);
}

int ChwPS2PDPort::DataByteError(uint8_t data, uint8_t status, int32_t& parityError, int32_t& timeoutError)
{
    // A status with none of the error and mux bits, as every byte read through the X server has,
    // flags nothing in either mode: the mux mode is not asked for it.
    if (!(status & (kStatusParityError | kStatusTimeoutError | kStatusMultiplexed)))
        return 0;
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
    return data == kMuxByteOk && (status & kStatusMultiplexed) && IsKBCinMuxMode() ? 1 : 0;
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
