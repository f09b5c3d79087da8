// The PS/2 byte port: the channel between a PS/2 device port and the pointing device behind the
// keyboard controller. CPS2Port defines every port operation with a harmless default and builds
// the special-command sequences of the touchpad protocol from single command bytes: a byte carried
// by four set-resolution commands, status requests and sample-rate sequences.
//
// Operations report 1 for success and 0 for failure. The port takes no lock: its callers hold the
// driver API lock around each use.
#pragma once

#include "Api.h"
#include "TransactionLog.h"

#include <cstdint>

struct CosHardwareInfo;
struct CosControlInfo;
struct SRawPacket;
class ChwPS2PDPort;

// What a port tells its device port about the device's state.
enum EAlert : uint32_t
{
    eAlertHotPlug = 0,               // a device announced itself anew, or bogus data
    eAlertRevertToPS2 = 1,           // an RMI device goes back to its PS/2 side
    eAlertUnexpectedLegacyByte = 2,  // a legacy touchpad sent something other than 0xAA
    eAlertRelativePackets = 3,       // relative packets from an absolute device, or a wheel-mouse resync
    eAlertMuxByteError = 4,          // a multiplexed byte with an error status
    eAlertHotPlugOver = 5,           // the bytes after a hot plug are packets again
    eAlertErrorThreshold = 6,        // too many parity or timeout errors in a row
    eAlertDeviceError = 7,           // the device answered 0xFC and a reset and redetection are wanted
};

// Event marks of the PS/2 port in the control log.
constexpr EEvent eEventSampleRateSequence = static_cast<EEvent>(60);
constexpr EEvent eEventStatusRequestSequence = static_cast<EEvent>(61);
constexpr EEvent eEventSetResolutionSequence = static_cast<EEvent>(62);
constexpr EEvent eEventReadInDeviceError = static_cast<EEvent>(123);
constexpr EEvent eEventStatusFromRegistry = static_cast<EEvent>(161);
constexpr EEvent eEventHotPlugDuringCommand = static_cast<EEvent>(206);
constexpr EEvent eEventWriteFailed = static_cast<EEvent>(209);

// The answer of the port's item operations to an item it does not serve.
constexpr uint32_t PS2_ITEM_NOT_SERVED = 0x10;

// Bytes of the PS/2 protocol.
constexpr uint8_t PS2_ACK = 0xFA;
constexpr uint8_t PS2_RESEND = 0xFE;
constexpr uint8_t PS2_ERROR = 0xFC;
constexpr uint8_t PS2_SELF_TEST_PASSED = 0xAA;
constexpr uint8_t PS2_CMD_RESET = 0xFF;
constexpr uint8_t PS2_CMD_DISABLE = 0xF5;
constexpr uint8_t PS2_CMD_SET_SAMPLE_RATE = 0xF3;
constexpr uint8_t PS2_CMD_STATUS_REQUEST = 0xE9;
constexpr uint8_t PS2_CMD_SET_RESOLUTION = 0xE8;
constexpr uint8_t PS2_CMD_SET_SCALING_21 = 0xE7;
constexpr uint8_t PS2_CMD_SET_SCALING_11 = 0xE6;
// The rate whose sequence carries one byte to the guest behind the pass-through port.
constexpr uint8_t PS2_PASS_THROUGH_RATE = 0x28;

// Queries of a status request whose replies the registry may hold, and their value names.
constexpr uint32_t PS2_CACHED_QUERIES = 16;
extern const char* const g_PS2StatusRequestValueNames[PS2_CACHED_QUERIES];
// The cache key that caches nothing (the device's identifier is not known yet).
constexpr uint32_t PS2_NO_CACHE_KEY = 0xFFFFFFFF;

class CPS2Port
{
public:
    // Interrupt-service state of the keyboard controller.
    enum EIsrState : uint32_t
    {
        eIsrStateNone = 0,
    };
    // The high nibble of the port state word; the low nibble is the auxiliary device.
    enum EPS2PortState : uint8_t
    {
        ePS2PortIdle = 0x10,
        ePS2PortCommand = 0x20,
        ePS2PortData = 0x30,
        ePS2PortDiagnostic = 0x40,
        ePS2PortDisabled = 0x50,
    };

    CPS2Port();
    virtual ~CPS2Port();
    CPS2Port(const CPS2Port&) = delete;
    CPS2Port& operator=(const CPS2Port&) = delete;

    virtual int GetFd();
    virtual void SetFd(int fd);
    // One byte from the device; a negative timeout means the port's default. The default leaves
    // byte alone.
    virtual int GetByte(uint8_t& byte, int timeout);
    // Remembers the device port that the port names in its alerts; the auxiliary port number.
    virtual int ConnectPDPort(ChwPS2PDPort* port);
    virtual int StartDevice(CosHardwareInfo* info);
    virtual int OSControl(CosControlInfo* info);
    virtual void EditConfigKey(char* key, uint32_t size);
    virtual int IsVirtual();
    virtual void AcquirePortMutex();
    virtual void ReleasePortMutex();
    virtual uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode);
    virtual uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state);
    virtual uint32_t APISetItem(CAPI* api, uint32_t item);
    virtual uint32_t APISaveState();
    virtual uint32_t APILoadState(_EDefaultState state);
    virtual uint32_t APIDumpLogs();
    virtual void OnApiClose(uint32_t connection);
    virtual int EnableInterrupts();
    virtual int DisableInterrupts();
    virtual int EnablePorts();
    virtual int DisablePorts();
    virtual void EnableDpc();
    virtual void DisableDpc();
    // The write block of an auxiliary port.
    virtual void DisableWrite(uint32_t auxDevice, int disable);
    virtual int IsWriteDisabled(uint32_t auxDevice);
    virtual int OnFlush();
    virtual uint32_t GetAuxPresence();
    virtual void SetAuxPresence(uint32_t presence);
    virtual EIsrState GetIsrState();
    virtual void SetIsrState(EIsrState state);
    virtual void SetDeviceInterruptResponse();
    virtual void RemoveDeviceInterruptResponse();
    virtual int InterruptsEnabled();
    virtual uint32_t GetDetectionMethod();
    // Answers the previous method.
    virtual uint32_t SetDetectionMethod(uint32_t method);
    // The keyboard controller's type; 0xFF when it is not known.
    virtual uint32_t GetKBC();
    virtual int IsKBCinMuxMode();
    // The high nibble of the state word.
    virtual uint8_t GetPS2PortState();
    // Stores the high nibble of state, keeping the auxiliary device.
    virtual void SetPS2PortState(uint8_t state);
    // The low nibble of the state word.
    virtual uint8_t GetPS2PortAuxDevice();
    // Stores the low nibble of device, keeping the state; answers the state (the old high nibble).
    virtual uint8_t SetPS2PortAuxDevice(uint8_t device);
    virtual int GetBytePolled(uint8_t& byte, int timeout);
    // A keyboard-controller command (port type 0) or its data byte (any other port type).
    virtual int PutControllerBytePolled(uint32_t portType, uint8_t byte, int unused);
    virtual int PutDeviceBytePolled(uint8_t byte, int timeout);
    // One byte to, and one from, the guest device behind the touchpad.
    virtual int PutPassThruDeviceByte(uint8_t byte);
    // One command byte to the auxiliary device (or, with passThrough, to its guest), with its
    // acknowledgement; delay milliseconds pass between the write and the reading of the answer;
    // with resetMark a reset command marks the self-test answer as expected.
    virtual int PutAuxDeviceByte(uint8_t byte, int passThrough, int unused, uint32_t delay, int resetMark) = 0;
    virtual int GetPassThruDeviceByte(uint8_t& byte);
    // One byte from the auxiliary device (or, with passThrough, from its guest); a negative timeout
    // means the default; without noRetry a failed read is tried once more.
    virtual int GetAuxDeviceByte(uint8_t& byte, int passThrough, int timeout, int unused, int noRetry) = 0;
    virtual int DumpLogs() = 0;
    virtual CKbcTransactionLogger* GetControlLogger() = 0;
    virtual CKbcTransactionLogger* GetPacketLogger() = 0;
    // value carried by four set-resolution commands, then Set Sample Rate with sequence as the rate.
    virtual int SampleRateSequence(uint8_t sequence, uint8_t value, int passThrough, int scaling);
    // The reply to query as b1 << 16 | b2 << 8 | b3, from the registry when cacheKey has one.
    virtual int StatusRequestSequence(uint8_t query, uint32_t& result, uint32_t cacheKey, int passThrough);
    // value in four set-resolution commands, two bits each from the top; a non-zero scaling puts
    // two Set Scaling 1:1 in front.
    virtual int SetResolutionSequence(uint8_t value, int passThrough, int scaling, int unused);
    virtual int ManufacturerCommandSequence(uint8_t command, uint8_t argument);
    virtual int WriteTPRegister(uint32_t reg, uint32_t value, int passThrough);
    virtual int ReadTPRegister(uint32_t reg, uint32_t& value, int passThrough, int timeout);
    virtual int WriteTPRMIRegister(uint32_t address, uint32_t value, int passThrough, int slow);
    virtual int ReadTPRMIRegister(uint32_t address, uint32_t& result, int passThrough, int timeout, int mode);
    virtual void WritePortDiagData(uint32_t data, int flag);
    virtual int ReadPortDiagData(uint32_t& data, int flag, int timeout);
    virtual int DiagTransaction(uint32_t sendCount, uint8_t* send, uint32_t replyCount, uint8_t* reply, int passThrough,
                                int timeout);
    virtual int RedetectAllDevices(int argument);
    virtual int DetectKeyboardController();
    virtual void SendDeactivationSeq();
    virtual void SetCosPS2BusyDetecting(int busy);
    virtual int GetCosPS2BusyDetecting();
    virtual int GetSkipGettingDataFlag();
    virtual void SetSkipGettingDataFlag(int skip);
    virtual uint32_t GetMaxResends();
    virtual void SetMaxResends(uint32_t resends);
    virtual void SynchronizeWithDpc();
    virtual void DeSynchronizeWithDpc();
    // The cached reply to query for the device cacheKey names; false when there is none.
    virtual int GetStatusRequestRegistryValue(uint32_t cacheKey, uint8_t query, uint32_t& result);
    // Offers a reply to the cache.
    virtual void SetStatusRequestRegistryValue(uint32_t cacheKey, uint8_t query, uint32_t value);
    // Hands a raw packet to the device port.
    virtual int SendPacket(ChwPS2PDPort* port, SRawPacket* packet, int passThrough) = 0;
    virtual void SendAlert(EAlert alert, ChwPS2PDPort* port);
    virtual void OnTimerTick();

    // The status-cache switch: the device port sets it while the cached replies belong to the
    // device at hand.
    void SetStatusCacheEnabled(int enabled) { m_bStatusCache = enabled ? 1 : 0; }
    int GetStatusCacheEnabled() const { return m_bStatusCache; }

protected:
    int m_iFd;
    uint32_t m_ulAuxPresence;
    EIsrState m_IsrState;
    uint32_t m_ulDetectionMethod;
    uint8_t m_ucPortState;
    uint32_t m_ulMaxResends;
    int32_t m_bStatusCache;
};
