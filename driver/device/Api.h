// Driver API requests: the request decoder CAPI and the item interface CAPIInterface that it serves.
// The request codes, status words and attribute flags are shared with the clients (ApiCodes.h).
#pragma once

#include "ApiCodes.h"

#include <cstdint>
#include <sys/types.h>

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

    // Whether the caller may change anything (the device, the driver's state, stored settings,
    // other connections): root, the user logged in, or the driver itself (the default). Any other
    // caller reads, and changes only what belongs to its own connection.
    int32_t IsCallerPrivileged() const { return m_bCallerPrivileged; }
    void SetCallerPrivileged(int32_t privileged) { m_bCallerPrivileged = privileged ? 1 : 0; }
    // The one check of the caller for every item that changes something: false, with the refusal
    // in the server's log under owner's name, when the item needs a privileged caller and this one
    // is not.
    bool CallerMayUse(uint32_t item, bool needsPrivilege, const char* owner) const;

private:
    uint32_t End(uint32_t status);
    void RewindValues();
    static uint32_t ReadWord(const uint8_t* at);
    // The refusal line in the server's log: what ("item", "request") and its number.
    void LogRefusal(const char* owner, const char* what, uint32_t number) const;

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
