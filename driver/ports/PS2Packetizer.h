// The PS/2 packetizer: cuts the byte stream of a PS/2 pointing device into typed raw packets. It
// keeps the last bytes in a sliding window, picks the packet layout from the device's kind and
// capabilities, tests the layout's sync bits, decodes the fields and hands each packet to the
// device port that derives from it. Every decision goes into the packet log of the port's PS/2
// byte port as an event mark.
//
// It takes no lock: bytes and timer ticks reach it with the driver API lock held.
#pragma once

#include "OsTimer.h"
#include "PS2Port.h"
#include "Packets.h"
#include "TransactionLog.h"

#include <cstdint>

class CPortDevice;

// Event marks of the packetizer in the packet log. The packet marks get the port number added.
constexpr EEvent eEventPacketAbsolute = static_cast<EEvent>(9);
constexpr EEvent eEventPacketRelative = static_cast<EEvent>(13);
constexpr EEvent eEventRelativePackets = static_cast<EEvent>(86);
constexpr EEvent eEventParityDrop = static_cast<EEvent>(87);
constexpr EEvent eEventTimeoutDrop = static_cast<EEvent>(88);
constexpr EEvent eEventUnexpectedButtons = static_cast<EEvent>(89);
constexpr EEvent eEventExtendedWRejected = static_cast<EEvent>(90);
constexpr EEvent eEventSyncError = static_cast<EEvent>(91);
constexpr EEvent eEventWheelmouseResync = static_cast<EEvent>(92);
constexpr EEvent eEventPacketStick = static_cast<EEvent>(93);
constexpr EEvent eEventPacketGuestRelative = static_cast<EEvent>(97);
constexpr EEvent eEventPacketGuestStick = static_cast<EEvent>(101);
constexpr EEvent eEventPacketGuestWheel = static_cast<EEvent>(105);
constexpr EEvent eEventPacketGuest5BtnWheel = static_cast<EEvent>(109);
constexpr EEvent eEventPacketWheelmouse = static_cast<EEvent>(113);
constexpr EEvent eEventPacketControlBar = static_cast<EEvent>(132);
constexpr EEvent eEventControlBarDrop = static_cast<EEvent>(136);

// Packet formats of the device information that the packetizer tells apart.
constexpr uint32_t PS2_PACKET_FORMAT_NEW_ABSOLUTE = 2;  // touchpad
constexpr uint32_t PS2_PACKET_FORMAT_STICK_4BYTE = 10;  // stick behind an RMI host

class ChwPS2Packetizer : public CosTimer
{
public:
    // Packet lengths of the layouts.
    static const uint8_t kSixBytePacket = 6;
    static const uint8_t kRelativePacket = 3;
    static const uint8_t kWheelmousePacket = 4;
    static const uint8_t kStick4BytePacket = 4;
    // Relative-looking windows in a row that are skipped before the device port is told.
    static const uint32_t kMaxRelativeWindows = 40;
    // Repeats of one controller status byte that count as bogus data.
    static const uint32_t kMaxStatusRepeats = 10;

    ChwPS2Packetizer();
    ~ChwPS2Packetizer() override;

    // Sends one all-zero absolute packet stamped with the tick count when a tick is pending.
    void OnTimerTick() override;

    // --- Hooks of the device port ---

    virtual CPortDevice* GetPointingDevice() = 0;
    virtual void SynchronizeExecution() = 0;
    virtual void DeSynchronizeExecution() = 0;
    virtual int SendPacket(SRawPacket* packet, int passThrough) = 0;
    virtual void SendAlert(EAlert alert) = 0;
    // Sets the error flags for a byte with a bad status; true drops the byte.
    virtual int DataByteError(uint8_t data, uint8_t status, int32_t& parityError, int32_t& timeoutError) = 0;
    // True when the byte, after the previous one, announces a device plugged in anew.
    virtual int PotentialHotPlug(uint8_t data, uint8_t status, uint8_t previous) = 0;

    // --- The byte path ---

    // One received data byte with its controller status byte.
    void ProcessData(uint8_t data, uint8_t status);
    // Forgets the bytes collected so far, the timer tick and the error flags.
    void FlushPacketizer();
    // The packet log of the device's PS/2 byte port; none without one.
    CKbcTransactionLogger* GetPacketLogger();
    // The device port's number.
    uint32_t GetPortNumber();

    // --- Settings the device port reads from the driver parameters ---

    void SetResyncInterval(uint32_t milliseconds) { m_ulResyncInterval = milliseconds; }  // "ResyncPacketOnStaleDataMs"
    void SetIgnoreParity(int ignore) { m_bIgnoreParity = ignore ? 1 : 0; }                 // "IgnoreParity"
    void SetIgnoreParityThreshold(uint32_t threshold) { m_ulParityThreshold = threshold; }  // "IgnoreParityThreshold"
    void SetIgnoreTimeout(int ignore) { m_bIgnoreTimeout = ignore ? 1 : 0; }               // "IgnoreTimeout"
    void SetIgnoreTimeoutThreshold(uint32_t threshold) { m_ulTimeoutThreshold = threshold; }  // "IgnoreTimeoutThreshold"
    void SetDoRedetectForBogusData(int on) { m_bRedetectForBogusData = on ? 1 : 0; }  // "DoRedetectForBogusData"
    void SetVerifyKBCSync(int on) { m_bVerifyKBCSync = on ? 1 : 0; }                  // "VerifyKBCSync"
    void SetWheelmouseRedetectToResync(int on) { m_bWheelmouseRedetect = on ? 1 : 0; }  // "WheelmouseRedetectToResync"
    // The device setting "LRButtonsSwapEnabled": left and right of the touchpad exchanged.
    void SetLRButtonsSwap(int on) { m_bLRButtonsSwap = on ? 1 : 0; }
    // Whether relative-looking windows are counted towards telling the device port.
    void SetRelativePacketWatch(int on) { m_bRelativePacketWatch = on ? 1 : 0; }
    // Bytes per uninterpreted packet; 0 decodes by the device's layout.
    void SetUninterpretedLength(uint32_t length) { m_ulUninterpretedLength = length; }

    uint32_t GetResyncInterval() const { return m_ulResyncInterval; }
    int GetIgnoreParity() const { return m_bIgnoreParity; }
    uint32_t GetIgnoreParityThreshold() const { return m_ulParityThreshold; }
    int GetIgnoreTimeout() const { return m_bIgnoreTimeout; }
    uint32_t GetIgnoreTimeoutThreshold() const { return m_ulTimeoutThreshold; }
    int GetDoRedetectForBogusData() const { return m_bRedetectForBogusData; }
    int GetVerifyKBCSync() const { return m_bVerifyKBCSync; }
    int GetWheelmouseRedetectToResync() const { return m_bWheelmouseRedetect; }
    int GetLRButtonsSwap() const { return m_bLRButtonsSwap; }
    int GetRelativePacketWatch() const { return m_bRelativePacketWatch; }
    uint32_t GetUninterpretedLength() const { return m_ulUninterpretedLength; }

    // Consecutive packets that look like a lost sync with the keyboard controller; the device port
    // re-establishes the channel when there are too many and starts the count again.
    uint32_t GetSuspiciousPacketCount() const { return m_ulSuspiciousPackets; }
    void ResetSuspiciousPacketCount() { m_ulSuspiciousPackets = 0; }

    // The window: bytes of the current packet and the ones before.
    uint32_t GetNewerWord() const { return m_ulNewerWord; }
    uint32_t GetOlderWord() const { return m_ulOlderWord; }
    uint8_t GetByteCount() const { return m_ucByteCount; }

protected:
    // What a device reads of its device information for one byte.
    struct SDevice;

    // The checkers: true when they took bytes (a packet sent or dropped), false when they wait.
    bool CheckNewAbsolute(const SDevice& device);
    bool CheckOldAbsolute();
    bool CheckRelative();
    bool CheckWheelmouse(const SDevice& device);
    bool CheckStick(const SDevice& device);
    bool CheckStick4Byte(const SDevice& device);
    bool CheckControlBar();
    bool CheckUninterpreted();
    void CheckRelativeWindow();
    void CheckLegacyByte(uint8_t data);
    void CheckBogusData(uint8_t status);

    // Extended W packets by b6: false rejects.
    bool PacketizeExtendedWModePacket(SRawPacket& packet, const uint8_t* b);
    void PacketizeTrundixPacket(SRawPacket& packet, const uint8_t* b);
    // The guest's packet inside a touchpad packet with W 3.
    void PS2PassThroughPacketFormat(const SDevice& device, const uint8_t* b);

    // Waits for length bytes, then drops them when an error flag is set and not ignored. The new
    // absolute format counts the drops; events go to the log when logged is set.
    enum EPrologue
    {
        ePrologueWait,
        ePrologueDropped,
        ePrologueReady,
    };
    EPrologue Prologue(uint8_t length, bool counted, bool logged);
    // The packet bytes b[1] to b[6] of a six-byte window (b[0] unused).
    void SixBytes(uint8_t* b) const;
    void StoreSixBytes(const uint8_t* b);
    // The opening of a packet in the new six-byte format: the prologue, then the window into b
    // and its sync bits. A packet out of sync is waited past like a short one (logged).
    EPrologue NewFormatPrologue(uint8_t* b, bool counted);
    // The buttons that show as differences between b4 and b1 into status; the extended ones are
    // cleared from b5 and b6 and the window. False drops a packet that shows buttons the device
    // does not have.
    bool DifferenceButtons(const SDevice& device, bool middleRule, uint8_t* b, uint32_t& status);
    void CountSuspiciousPacket(const SRawPacket& packet);
    void LogEvent(uint8_t code);
    void LogPacketEvent(EEvent event);

    // The window and the packet in progress.
    uint32_t m_ulNewerWord;
    uint32_t m_ulOlderWord;
    uint8_t m_ucByteCount;
    uint8_t m_ucPreviousByte;
    uint32_t m_ulStaleDeadline;
    uint32_t m_ulResyncInterval;

    // Errors flagged by DataByteError, and the drops they caused in a row.
    int32_t m_bParityError;
    int32_t m_bTimeoutError;
    int32_t m_bIgnoreParity;
    int32_t m_bIgnoreTimeout;
    uint32_t m_ulParityErrors;
    uint32_t m_ulTimeoutErrors;
    uint32_t m_ulParityThreshold;
    uint32_t m_ulTimeoutThreshold;

    int32_t m_bRedetectForBogusData;
    uint8_t m_ucLastStatus;
    uint32_t m_ulStatusRepeats;

    int32_t m_bVerifyKBCSync;
    uint32_t m_ulSuspiciousPackets;
    int32_t m_bWheelmouseRedetect;
    int32_t m_bLRButtonsSwap;

    int32_t m_bHotPlug;
    uint8_t m_ucSkipCounter;
    uint32_t m_ulRelativeWindows;
    int32_t m_bRelativePacketWatch;
    uint32_t m_ulUninterpretedLength;

    // The last packet of the touchpad's own new absolute format.
    SRawPacket m_LastPacket;
    int32_t m_bLastPacketValid;

    // A tick that OnTimerTick serves; nothing arms it.
    int32_t m_bTimerPending;
    uint32_t m_ulTickCount;
};
