// The PS/2 byte port on Linux: it talks to the device through the descriptor of the device file
// that the X server opened, writes keyboard-controller commands into the controller's command
// file, can send a set-resolution sequence by ioctl, keeps status replies in the registry, and
// records every byte it exchanges in its control log (commands) and packet log (data).
#pragma once

#include "PS2Port.h"

#include <cstdint>

class CosPS2Port : public CPS2Port
{
public:
    // ioctl request that sends a set-resolution sequence carrying one byte (write, type 's', 0, 1).
    static const unsigned long kCommandSequenceIoctl = 0x40017300;
    // The wait of the one retry of a failed read, and for the byte that may follow a self-test
    // result or an answer to 0xFA while a disable command is drained.
    static const int kRetryTimeout = 500;
    static const int kFollowUpTimeout = 50;

    // Reads "KbcTransactionBufferSize" (below "Debug"), "DefaultPollingTimeout",
    // "SendCommandSequenceViaIoctl" and "ForceResetAndRedetectForPS2Error".
    CosPS2Port();
    ~CosPS2Port() override;

    // Waits with SIGALRM blocked; false when the wait runs out or the read fails.
    int GetByte(uint8_t& byte, int timeout) override;
    // Answers 0: the port serves one auxiliary device.
    int ConnectPDPort(ChwPS2PDPort* port) override;
    // Takes the device file's descriptor from info; none changes nothing.
    int StartDevice(CosHardwareInfo* info) override;
    // A command is held until its data byte comes, then both go to the command file as one text.
    // With something other than a regular file there, both are a no-op.
    int PutControllerBytePolled(uint32_t portType, uint8_t byte, int unused) override;
    int PutPassThruDeviceByte(uint8_t byte) override;
    int PutAuxDeviceByte(uint8_t byte, int passThrough, int unused, uint32_t delay, int resetMark) override;
    // The second byte of the six-byte packet in which the touchpad wraps a byte of its guest.
    int GetPassThruDeviceByte(uint8_t& byte) override;
    int GetAuxDeviceByte(uint8_t& byte, int passThrough, int timeout, int unused, int noRetry) override;
    // Appends the control log to "/tmp/Control.KTL" and the packet log to "/tmp/Packet.KTL".
    int DumpLogs() override;
    CKbcTransactionLogger* GetControlLogger() override { return &m_ControlLog; }
    CKbcTransactionLogger* GetPacketLogger() override { return &m_PacketLog; }
    // With "SendCommandSequenceViaIoctl" a sequence for the device itself goes by ioctl.
    int SetResolutionSequence(uint8_t value, int passThrough, int scaling, int unused) override;
    int WriteTPRMIRegister(uint32_t address, uint32_t value, int passThrough, int slow) override;
    int ReadTPRMIRegister(uint32_t address, uint32_t& result, int passThrough, int timeout, int mode) override;
    int GetStatusRequestRegistryValue(uint32_t cacheKey, uint8_t query, uint32_t& result) override;
    // Written only with the driver's "ReadDeviceInfoFromRegistry" on, never over a cached value;
    // a write tells the driver that its registry changed.
    void SetStatusRequestRegistryValue(uint32_t cacheKey, uint8_t query, uint32_t value) override;
    // To port's SendPacketDeferred; 0 without a port.
    int SendPacket(ChwPS2PDPort* port, SRawPacket* packet, int passThrough) override;
    // The write block of each auxiliary port (0 to 3), set while its device is driven over RMI;
    // other port numbers are never blocked.
    void DisableWrite(uint32_t auxDevice, int disable) override;
    int IsWriteDisabled(uint32_t auxDevice) override;

    // Records a byte received on the input path with its controller status byte: into the packet
    // log in the data state, into the control log in the command state. A log that keeps nothing
    // only counts it, without a clock reading.
    void LogData(uint8_t data, uint8_t status);
    // The same for a byte of a read whose bytes share stamp's clock reading.
    void LogData(uint8_t data, uint8_t status, CTransactionStamp& stamp);
    // The transaction port for the current port state.
    uint32_t GetTransactionPortType();

    // Set by a hot plug, or an error answer with "ForceResetAndRedetectForPS2Error" on: every read
    // fails from then on.
    int HasDeviceError() const { return m_bDeviceError; }
    // Puts the device-error flag, the held-back byte and its flag and the reset-sent flag back to
    // their constructed values, so a re-detection starts on a clean channel.
    void ResetDetectionState();
    ChwPS2PDPort* GetConnectedPDPort() const { return m_pPDPort; }
    uint32_t GetDefaultTimeout() const { return m_ulDefaultTimeout; }

protected:
    // The pauses of the slow register write and between tries.
    virtual void WaitMilliseconds(uint32_t milliseconds);

private:
    enum EAnswer
    {
        eAnswerAck,
        eAnswerFailed,
        eAnswerOther,  // the byte is sent once more
    };

    // 1 written (and logged), 0 the write was interrupted or would block, -1 it failed (event 209).
    int WriteDeviceByte(uint8_t byte);
    // What follows a written byte: the drain of a disable command, the reset mark, the delay and
    // the answer.
    EAnswer ReadAnswer(uint8_t byte, uint32_t delay, int resetMark);
    int DrainAnswer();
    // One six-byte pass-through packet: the guest's byte is its second. The first byte waits
    // firstTimeout ms when it is not negative, else the default timeout with one retry.
    int ReadPassThruPacket(uint8_t& byte, int firstTimeout);
    void LogByte(uint8_t data, CKbcTransactionInfo::EPort port, CKbcTransactionInfo::EOperation operation);
    void LogEvent(EEvent event);

    CKbcTransactionLogger m_ControlLog;
    CKbcTransactionLogger m_PacketLog;
    uint32_t m_ulDefaultTimeout;
    int32_t m_bSendViaIoctl;
    int32_t m_bForceResetOnError;
    int32_t m_bDeviceError;
    uint8_t m_ucHeldBack;
    int32_t m_bHeldBack;
    // The held-back byte came through the pass-through tunnel: only a tunnelled read takes it.
    int32_t m_bHeldBackPassThrough;
    int32_t m_bResetSent;
    int m_iPendingCommand;  // -1 when no controller command waits for its data byte
    ChwPS2PDPort* m_pPDPort;
    static const uint32_t kAuxPorts = 4;
    int32_t m_bWriteDisabled[kAuxPorts];
};
