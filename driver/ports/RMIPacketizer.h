// The RMI packetizer: turns the data registers of an RMI touchpad into raw packets. The finger data
// of the 2-D sensor (F11 or F12) becomes one absolute packet per finger slot, the GPIO buttons (F30)
// become button bits that ride on every packet (and a buttons-only packet when no finger data came
// with the interrupt), and the force sensors (F21) become 16-bit force values in the pointing
// device. It is the second base of the RMI device port, which supplies the pointing device and the
// way out for packets.
#pragma once

#include "Packets.h"
#include "TransactionLog.h"

#include <cstdint>

class CPortDevice;

// Marks in the packet log.
constexpr EEvent eEventRMIF11Data = static_cast<EEvent>(202);
constexpr EEvent eEventRMIF30Data = static_cast<EEvent>(204);
constexpr EEvent eEventRMIF21Data = static_cast<EEvent>(211);
constexpr EEvent eEventRMIF12Data = static_cast<EEvent>(214);

class ChwRMIPacketizer
{
public:
    // A sensor has at most ten finger slots; a report adds one finger-count packet to them.
    static constexpr uint32_t kMaxFingers = 10;
    static constexpr uint32_t kMaxReportPackets = kMaxFingers + 1;
    // Bytes of one finger block.
    static constexpr uint32_t kF11FingerBytes = 5;
    static constexpr uint32_t kF12FingerBytes = 8;
    static constexpr uint32_t kGpioLines = 8;
    // Packet-log entries per finger slot.
    static constexpr uint32_t kPacketLogPerFinger = 16000;
    // Resends of the kept finger packets after the last button went up.
    static constexpr int32_t kButtonReleaseResends = 80;
    // Finger index of a buttons-only packet.
    static constexpr int32_t kButtonsOnlyFinger = -2;

    ChwRMIPacketizer();
    virtual ~ChwRMIPacketizer();
    ChwRMIPacketizer(const ChwRMIPacketizer&) = delete;
    ChwRMIPacketizer& operator=(const ChwRMIPacketizer&) = delete;

    // The pointing device the port serves, and the way out for packets.
    virtual CPortDevice* GetPointingDevice() = 0;
    virtual int SendPacket(SRawPacket* packets, uint32_t count) = 0;

    // Decodes one F11 (function number 0x11) or F12 (any other number) data block and sends its
    // packets in one call; the result is that call's.
    int ProcessSensorData(uint32_t functionNumber, const uint8_t* data, uint32_t length);
    // Fill one absolute packet from the bytes at the cursor and advance it; 0 without touching
    // anything when fewer bytes than a finger block lie between the cursor and the last valid byte.
    int FillRawPacketF11Data(SRawPacket* packet, const uint8_t*& cursor, const uint8_t* last);
    int FillRawPacketF12Data(SRawPacket* packet, const uint8_t*& cursor, const uint8_t* last);
    // Updates the button state from the GPIO data register; with send, a buttons-only packet goes
    // out.
    int ProcessF30Data(const uint8_t* data, uint32_t length, int send);
    // Stores the force values into the pointing device's force-value array, when it has one.
    int ProcessF21Data(const uint8_t* data, uint32_t length);
    // Resends the kept finger packets with the current button state; non-zero while a further
    // resend is wanted.
    int SendPacketsWithButtonBit();
    // Made on first use, sized by the device's finger count.
    CKbcTransactionLogger* GetPacketLogger();
    // After a device reset.
    void ReInitialize();

    int32_t GetMaxFingerReport() const { return m_lMaxFingerReport; }
    uint8_t GetGpioMask() const { return m_ucGpioMask; }
    uint8_t GetButtonPressedValue() const { return m_ucButtonPressedValue; }
    uint32_t GetGpioCount() const { return m_ulGpioCount; }
    uint32_t GetButtonState() const { return m_ulButtonState; }
    int32_t GetButtonsHeld() const { return m_bButtonsHeld; }
    int32_t GetButtonResendCountdown() const { return m_lButtonResendCountdown; }
    int32_t GetFingerCount() const { return m_lFingerCount; }

protected:
    // The device's finger slots, never more than a report holds.
    uint32_t SensorFingers();

    // Finger slots reported at most, compared as unsigned: -1 is no limit.
    int32_t m_lMaxFingerReport;
    int32_t m_lButtonResendCountdown;
    // The status bits that carry buttons.
    int32_t m_lButtonBitsMask;
    // Fingers present in the last report.
    int32_t m_lFingerCount;
    // GPIO lines of F30, the lines that are buttons, and the line level that means pressed.
    uint32_t m_ulGpioCount;
    uint8_t m_ucGpioMask;
    uint8_t m_ucButtonPressedValue;
    // Button bits of each GPIO line.
    uint32_t m_ulGpioButtonBits[kGpioLines];
    // Button bits of the pressed GPIO buttons.
    uint32_t m_ulButtonState;
    // Buttons are down without finger data.
    int32_t m_bButtonsHeld;
    CKbcTransactionLogger* m_pPacketLogger;
    // The finger packets of the last report, for the button resend.
    SRawPacket m_KeptPackets[kMaxFingers];
};
