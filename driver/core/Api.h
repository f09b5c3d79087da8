// Driver API requests: the request codes, status words and attribute flags that clients and the
// driver share, the request decoder CAPI and the item interface CAPIInterface that it serves.
#pragma once

#include <cstdint>
#include <sys/types.h>

// Status words of requests and item operations. Failures all have the form 0xE004xxxx.
constexpr uint32_t API_SUCCESS = 0x20040000;
constexpr uint32_t API_E_FAILED = 0xE0040001; // an operation failed (a device could not write its logs)
constexpr uint32_t API_E_MISSING_VALUE = 0xE0040002; // a needed value is missing or not acceptable
constexpr uint32_t API_E_NOT_WRITABLE = 0xE0040003; // the item cannot be written
constexpr uint32_t API_E_DEVICE_SELECTED = 0xE0040004; // a second device selection inside one request
constexpr uint32_t API_E_OUTPUT_FULL = 0xE0040006; // the output buffer is missing or full
constexpr uint32_t API_E_BAD_INPUT = 0xE0040007; // input missing, not whole words, or values left over
constexpr uint32_t API_E_NO_OUTPUT = 0xE0040008; // an attribute or get request without an output buffer
constexpr uint32_t API_E_NOT_SUPPORTED = 0xE0040009; // not this device's, port's or filter's item
constexpr uint32_t API_E_OUT_OF_RANGE = 0xE004000B; // a value out of range, or a resource that could not be opened
constexpr uint32_t API_E_NO_DEVICE = 0xE004000D; // no usable device selected
constexpr uint32_t API_E_SAVE_FAILED = 0xE004000E; // saving settings failed
constexpr uint32_t API_E_NOT_READABLE = 0xE004000F; // the item cannot be read
constexpr uint32_t API_E_SEQUENCE_AHEAD = 0xE0040010; // a sequence number newer than the newest
constexpr uint32_t API_E_UNKNOWN_REQUEST = 0xE0040011; // unknown request code, or not available on this device
constexpr uint32_t API_E_OPERATION_FAILED = 0xE0040012; // the hive could not be reloaded, a port could not be set up
constexpr uint32_t API_E_NOT_ON_PORT = 0xE0040014; // the item is not available on this port
constexpr uint32_t API_E_HELD_BY_OTHER = 0xE0040018; // another connection holds what the item changes

// Request codes.
constexpr uint32_t API_REQUEST_ATTRIBUTES = 0x80002000;
constexpr uint32_t API_REQUEST_GET = 0x80006004;
constexpr uint32_t API_REQUEST_GET_DEFAULTS = 0x80006018;
constexpr uint32_t API_REQUEST_SET = 0x8000A008;
constexpr uint32_t API_REQUEST_SAVE_STATE = 0x8000200C;
constexpr uint32_t API_REQUEST_LOAD_STATE = 0x80002010;
constexpr uint32_t API_REQUEST_RELOAD_STATE = 0x80002014;
constexpr uint32_t API_REQUEST_LOAD_DEFAULT_STATE = 0x8000201C;
constexpr uint32_t API_REQUEST_REDETECT = 0x80002030;
constexpr uint32_t API_REQUEST_RECONFIGURE = 0x80002034;
constexpr uint32_t API_REQUEST_LOAD_DEBUG_MASKS = 0x80002038;
constexpr uint32_t API_REQUEST_DUMP_LOGS = 0x8000203C;
constexpr uint32_t API_REQUEST_UPDATE_CLIENT_PARAMETERS = 0x80002040;

// Flags of the item attribute word (bits 15..0; the value's size in bytes sits in bits 31..16).
constexpr uint32_t API_ATTRIBUTE_READABLE = 0x1;
constexpr uint32_t API_ATTRIBUTE_WRITABLE = 0x2;
constexpr uint32_t API_ATTRIBUTE_DEVICE = 0x4;
constexpr uint32_t API_ATTRIBUTE_OUT_OF_RANGE = 0x8000;

enum _EDefaultState : uint32_t
{
    eCurrentState = 0,
    eDefaultState = 1,
};

class CAPI;

// The items and whole-driver operations that one request decoder serves.
class CAPIInterface
{
public:
    virtual ~CAPIInterface() {}
    virtual uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) = 0;
    virtual uint32_t APIGetItem(CAPI* api, uint32_t item, _EDefaultState state) = 0;
    virtual uint32_t APISetItem(CAPI* api, uint32_t item) = 0;
    virtual uint32_t APIStart(CAPI* api) = 0;
    virtual uint32_t APIEnd(CAPI* api) = 0;
    virtual uint32_t APISaveState() = 0;
    virtual uint32_t APILoadState(_EDefaultState state) = 0;
    virtual uint32_t APIRedetect(CAPI* api) = 0;
    virtual uint32_t APIReconfigure(CAPI* api) = 0;
    virtual uint32_t APIDumpLogs() = 0;
    virtual uint32_t APILoadDebugMasks(CAPI* api) = 0;
    virtual uint32_t APIUpdateClientParameters(CAPI* api) = 0;
};

// Decodes one request: splits the input into items and values, runs the validation, get and set
// passes over the interface, and gives the item owners their input values and output space.
// Lives for one request; the caller holds the driver API lock around it. Copies read and write
// independently of the original (a filter may peek at the values through a copy).
class CAPI
{
public:
    explicit CAPI(CAPIInterface* api);
    virtual ~CAPI() {}

    uint32_t ProcessApiRequest(uint32_t connection, uint32_t requestCode, const void* input, uint32_t inputSize, void* output,
                               uint32_t outputSize);

    // Takes the next input value: 1 and the value, or 0 (value untouched) when none is left.
    int GetULong(uint32_t* value);
    // Takes a block of n input bytes (occupying n rounded up to whole words); none when it does not fit.
    const void* GetBytes(uint32_t n);
    uint32_t PutULong(uint32_t value);
    uint32_t PutString(const char* text);
    // Reserves exactly n output bytes; none when they do not fit.
    void* PutBytes(uint32_t n);
    uint32_t PutValidate(uint32_t flags, uint32_t size);

    int32_t GetSelectedDevice() const { return m_lSelectedDevice; }
    void SetSelectedDevice(int32_t slot) { m_lSelectedDevice = slot; }
    uint32_t GetConnection() const { return m_ulConnection; }
    uint32_t GetRequestCode() const { return m_ulRequestCode; }
    uint32_t GetCurrentItem() const;
    CAPIInterface* GetInterface() const { return m_pInterface; }

    // The user on whose behalf the connection runs: semaphores it names must be that user's or
    // root's. The driver's own user until the caller says otherwise.
    uid_t GetConnectionUser() const { return m_ConnectionUser; }
    void SetConnectionUser(uid_t user) { m_ConnectionUser = user; }

    // Packet cursor of the request, kept here for the pointing device's packet items.
    uint32_t GetPacketSequence() const { return m_ulPacketSequence; }
    void SetPacketSequence(uint32_t sequence) { m_ulPacketSequence = sequence; }
    uint32_t GetGroupSequence() const { return m_ulGroupSequence; }
    void SetGroupSequence(uint32_t sequence) { m_ulGroupSequence = sequence; }
    uint32_t GetFingerIndex() const { return m_ulFingerIndex; }
    void SetFingerIndex(uint32_t index) { m_ulFingerIndex = index; }
    uint32_t GetFingerReportCount() const { return m_ulFingerReportCount; }
    void SetFingerReportCount(uint32_t count) { m_ulFingerReportCount = count; }
    int32_t GetGroupsMode() const { return m_bGroupsMode; }
    void SetGroupsMode(int32_t on) { m_bGroupsMode = on; }
    int32_t GetPrimaryOnlyMode() const { return m_bPrimaryOnlyMode; }
    void SetPrimaryOnlyMode(int32_t on) { m_bPrimaryOnlyMode = on; }
    // Index into the group record's per-sensor arrays.
    uint32_t GetForceIndex() const { return m_ulForceIndex; }
    void SetForceIndex(uint32_t index) { m_ulForceIndex = index; }

    // Whether the caller may inject packets and send raw device commands: root, the user logged
    // in, or the driver itself (the default).
    int32_t IsCallerPrivileged() const { return m_bCallerPrivileged; }
    void SetCallerPrivileged(int32_t privileged) { m_bCallerPrivileged = privileged ? 1 : 0; }

private:
    uint32_t End(uint32_t status);
    void RewindValues();
    static uint32_t ReadWord(const uint8_t* at);

    int32_t m_lSelectedDevice;
    uint32_t m_ulConnection;
    uint32_t m_ulRequestCode;
    uint32_t m_ulPacketSequence;
    uint32_t m_ulGroupSequence;
    uint32_t m_ulFingerIndex;
    uint32_t m_ulFingerReportCount;
    int32_t m_bGroupsMode;
    int32_t m_bPrimaryOnlyMode;
    uint32_t m_ulForceIndex;
    int32_t m_bCallerPrivileged;
    // Input words are read with memcpy: the buffer comes from the bus and need not be aligned.
    const uint8_t* m_pItemStart;
    const uint8_t* m_pItemEnd;
    const uint8_t* m_pCurrentItem;
    const uint8_t* m_pValueStart;
    const uint8_t* m_pInputEnd;
    const uint8_t* m_pValueRead;
    uint8_t* m_pOutputStart;
    uint8_t* m_pOutputEnd;
    uint8_t* m_pOutputWrite;
    void* m_pOutputBuffer;
    uint32_t m_ulOutputSize;
    CAPIInterface* m_pInterface;
    uid_t m_ConnectionUser;
};
