// The RMI packetizer: turns the data registers of an RMI touchpad into raw packets. It is the second
// base of the RMI device port, which supplies the pointing device and the way out for packets.
//
// Least declaration: the fields the device port's constructor sets and the two operations the port
// supplies. The decoding of finger, button and force data fills in the rest of this class.
#pragma once

#include <cstdint>

class CPointingDevice;
struct SRawPacket;

class ChwRMIPacketizer
{
public:
    ChwRMIPacketizer() : m_lMaxFingerReport(-1), m_ucGpioMask(0), m_ucButtonPressedValue(0) {}
    virtual ~ChwRMIPacketizer() {}
    ChwRMIPacketizer(const ChwRMIPacketizer&) = delete;
    ChwRMIPacketizer& operator=(const ChwRMIPacketizer&) = delete;

    virtual CPointingDevice* GetPointingDevice() = 0;
    virtual int SendPacket(SRawPacket* packets, uint32_t count) = 0;

    int32_t GetMaxFingerReport() const { return m_lMaxFingerReport; }
    uint8_t GetGpioMask() const { return m_ucGpioMask; }
    uint8_t GetButtonPressedValue() const { return m_ucButtonPressedValue; }

protected:
    // Finger slots reported at most, compared as unsigned: -1 is no limit.
    int32_t m_lMaxFingerReport;
    // GPIO lines that are buttons, and the line level that means pressed.
    uint8_t m_ucGpioMask;
    uint8_t m_ucButtonPressedValue;
};
