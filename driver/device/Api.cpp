#include "Api.h"

#include "XBridge.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

CAPI::CAPI(CAPIInterface* api)
    : m_lSelectedDevice(-1),
      m_ulConnection(0),
      m_ulRequestCode(1),
      m_ulPacketSequence(0),
      m_ulGroupSequence(0),
      m_ulFingerIndex(0),
      m_ulFingerReportCount(0),
      m_bGroupsMode(0),
      m_bPrimaryOnlyMode(0),
      m_ulForceIndex(0),
      m_bCallerPrivileged(1),
      m_pItemStart(nullptr),
      m_pItemEnd(nullptr),
      m_pCurrentItem(nullptr),
      m_pValueStart(nullptr),
      m_pInputEnd(nullptr),
      m_pValueRead(nullptr),
      m_pOutputStart(nullptr),
      m_pOutputEnd(nullptr),
      m_pOutputWrite(nullptr),
      m_pOutputBuffer(nullptr),
      m_ulOutputSize(0),
      m_pInterface(api),
      m_ConnectionUser(geteuid())
{
}

namespace
{
// The requests without items.
bool IsStateRequest(uint32_t requestCode)
{
    switch (requestCode)
    {
    case API_REQUEST_SAVE_STATE:
    case API_REQUEST_LOAD_STATE:
    case API_REQUEST_RELOAD_STATE:
    case API_REQUEST_LOAD_DEFAULT_STATE:
    case API_REQUEST_REDETECT:
    case API_REQUEST_RECONFIGURE:
    case API_REQUEST_LOAD_DEBUG_MASKS:
    case API_REQUEST_DUMP_LOGS:
    case API_REQUEST_UPDATE_CLIENT_PARAMETERS:
        return true;
    default:
        return false;
    }
}
}  // namespace

void CAPI::LogRefusal(const char* owner, const char* what, uint32_t number) const
{
    char line[160];
    std::snprintf(line, sizeof line, "Qelv %s: %s 0x%08X refused to an unprivileged caller (connection %u of uid %u)\n",
                  owner, what, number, m_ulConnection, static_cast<unsigned>(m_ConnectionUser));
    XBridgeLogError(line);
}

uint32_t CAPI::ReadWord(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}

uint32_t CAPI::GetCurrentItem() const { return m_pCurrentItem ? ReadWord(m_pCurrentItem) : 0; }

uint32_t CAPI::End(uint32_t status)
{
    m_pInterface->APIEnd(this);
    return status;
}

void CAPI::RewindValues() { m_pValueRead = m_pValueStart < m_pInputEnd ? m_pValueStart : nullptr; }

uint32_t CAPI::ProcessApiRequest(uint32_t connection, uint32_t requestCode, const void* input, uint32_t inputSize, void* output,
                                 uint32_t outputSize)
{
    // A missing buffer counts as an empty one, so a get without a buffer is refused rather than
    // answered with success and nothing written.
    if (!output)
        outputSize = 0;
    m_ulConnection = connection;
    m_ulRequestCode = requestCode;
    m_pOutputBuffer = output;
    m_ulOutputSize = outputSize;
    m_pItemStart = m_pItemEnd = m_pCurrentItem = m_pValueStart = m_pInputEnd = m_pValueRead = nullptr;
    m_pOutputStart = m_pOutputEnd = m_pOutputWrite = nullptr;
    m_pInterface->APIStart(this);

    // Every request without items saves, loads, detects, reconfigures, dumps or notifies.
    const bool itemRequest = !IsStateRequest(requestCode);
    if (!itemRequest && !m_bCallerPrivileged)
    {
        LogRefusal("API", "request", requestCode);
        return End(API_E_NOT_WRITABLE);
    }

    uint32_t status = API_SUCCESS;
    switch (requestCode)
    {
    case API_REQUEST_SAVE_STATE:
        status = m_pInterface->APISaveState();
        break;
    case API_REQUEST_LOAD_STATE:
    case API_REQUEST_RELOAD_STATE:
        status = m_pInterface->APILoadState(eCurrentState);
        break;
    case API_REQUEST_LOAD_DEFAULT_STATE:
        status = m_pInterface->APILoadState(eDefaultState);
        break;
    case API_REQUEST_REDETECT:
        status = m_pInterface->APIRedetect(this);
        break;
    case API_REQUEST_RECONFIGURE:
        status = m_pInterface->APIReconfigure(this);
        break;
    case API_REQUEST_LOAD_DEBUG_MASKS:
        status = m_pInterface->APILoadDebugMasks(this);
        break;
    case API_REQUEST_DUMP_LOGS:
        status = m_pInterface->APIDumpLogs();
        break;
    case API_REQUEST_UPDATE_CLIENT_PARAMETERS:
        status = m_pInterface->APIUpdateClientParameters(this);
        break;
    case API_REQUEST_ATTRIBUTES:
    case API_REQUEST_GET:
    case API_REQUEST_GET_DEFAULTS:
    case API_REQUEST_SET:
        break;
    default:
        return API_E_UNKNOWN_REQUEST;
    }
    if (!itemRequest)
        return End(status);

    if (requestCode != API_REQUEST_SET && outputSize == 0)
        return End(API_E_NO_OUTPUT);
    if (!input || inputSize % 4 != 0)
        return End(API_E_BAD_INPUT);
    if (inputSize == 0)
        return End(API_SUCCESS);

    const uint8_t* bytes = static_cast<const uint8_t*>(input);
    m_pItemStart = bytes;
    m_pInputEnd = bytes + inputSize;
    m_pItemEnd = m_pInputEnd;
    for (const uint8_t* word = bytes; word < m_pInputEnd; word += 4)
        if (ReadWord(word) == 0)
        {
            m_pItemEnd = word;
            break;
        }
    // Without a 0 word every word is an item and there are no values.
    m_pValueStart = m_pItemEnd < m_pInputEnd ? m_pItemEnd + 4 : m_pInputEnd;
    RewindValues();
    m_pOutputStart = static_cast<uint8_t*>(output);
    m_pOutputEnd = m_pOutputStart + outputSize;
    m_pOutputWrite = outputSize ? m_pOutputStart : nullptr;

    uint32_t flags = 0;
    uint32_t mark = API_SUCCESS;
    for (m_pCurrentItem = m_pItemStart; m_pCurrentItem < m_pItemEnd; m_pCurrentItem += 4)
    {
        status = m_pInterface->APIValidateItem(this, ReadWord(m_pCurrentItem), flags, requestCode);
        if (status != API_SUCCESS)
            return End(status);
        // The last failing item decides, so every item is visited.
        if (requestCode == API_REQUEST_SET)
        {
            if (!(flags & API_ATTRIBUTE_WRITABLE))
                mark = API_E_NOT_WRITABLE;
            else if (flags & API_ATTRIBUTE_OUT_OF_RANGE)
                mark = API_E_OUT_OF_RANGE;
        }
        else if (requestCode == API_REQUEST_GET || requestCode == API_REQUEST_GET_DEFAULTS)
        {
            if (!(flags & API_ATTRIBUTE_READABLE))
                mark = API_E_NOT_READABLE;
            else if (flags & API_ATTRIBUTE_OUT_OF_RANGE)
                mark = API_E_OUT_OF_RANGE;
        }
        else if (flags & API_ATTRIBUTE_OUT_OF_RANGE)
            mark = API_E_OUT_OF_RANGE;
    }
    // An attribute query reports every item's word, out-of-range marks included.
    if (requestCode == API_REQUEST_ATTRIBUTES)
        return End(API_SUCCESS);
    if (mark != API_SUCCESS)
        return End(mark);
    if (m_pValueRead)
        return End(API_E_BAD_INPUT);
    RewindValues();

    if (outputSize != 0)
    {
        m_pOutputWrite = m_pOutputStart;
        _EDefaultState state = requestCode == API_REQUEST_GET_DEFAULTS ? eDefaultState : eCurrentState;
        for (m_pCurrentItem = m_pItemStart; m_pCurrentItem < m_pItemEnd; m_pCurrentItem += 4)
        {
            status = m_pInterface->APIGetItem(this, ReadWord(m_pCurrentItem), state);
            if (status != API_SUCCESS)
                return End(status);
        }
    }

    if (requestCode == API_REQUEST_SET)
    {
        RewindValues();
        m_pOutputWrite = outputSize ? m_pOutputStart : nullptr;
        for (m_pCurrentItem = m_pItemStart; m_pCurrentItem < m_pItemEnd; m_pCurrentItem += 4)
        {
            status = m_pInterface->APISetItem(this, ReadWord(m_pCurrentItem));
            if (status != API_SUCCESS)
                return End(status);
        }
    }
    return End(API_SUCCESS);
}

int CAPI::GetULong(uint32_t* value)
{
    if (!m_pValueRead)
        return 0;
    if (m_pInputEnd - m_pValueRead < 4)
    {
        m_pValueRead = nullptr;
        return 0;
    }
    if (value)
        *value = ReadWord(m_pValueRead);
    m_pValueRead += 4;
    if (m_pValueRead >= m_pInputEnd)
        m_pValueRead = nullptr;
    return 1;
}

const void* CAPI::GetBytes(uint32_t n)
{
    if (!m_pValueRead)
        return nullptr;
    uint64_t rounded = (static_cast<uint64_t>(n) + 3) & ~static_cast<uint64_t>(3);
    if (rounded > static_cast<uint64_t>(m_pInputEnd - m_pValueRead))
    {
        m_pValueRead = nullptr;
        return nullptr;
    }
    const uint8_t* block = m_pValueRead;
    m_pValueRead += rounded;
    if (m_pValueRead >= m_pInputEnd)
        m_pValueRead = nullptr;
    return block;
}

uint32_t CAPI::PutULong(uint32_t value)
{
    if (!m_pOutputWrite)
        return API_E_OUTPUT_FULL;
    // After a string or a byte block fewer than four bytes may be left: the word does not fit,
    // and nothing may be written past the caller's buffer.
    if (m_pOutputEnd - m_pOutputWrite < 4)
    {
        m_pOutputWrite = nullptr;
        return API_E_OUTPUT_FULL;
    }
    std::memcpy(m_pOutputWrite, &value, sizeof(value));
    m_pOutputWrite += 4;
    if (m_pOutputWrite >= m_pOutputEnd)
        m_pOutputWrite = nullptr;
    return API_SUCCESS;
}

uint32_t CAPI::PutString(const char* text)
{
    if (!m_pOutputWrite)
        return API_E_OUTPUT_FULL;
    if (text)
        for (; *text; ++text)
        {
            *m_pOutputWrite++ = static_cast<uint8_t>(*text);
            if (m_pOutputWrite >= m_pOutputEnd)
            {
                // No room for the terminator: the last byte becomes it.
                m_pOutputWrite[-1] = 0;
                m_pOutputWrite = nullptr;
                return API_E_OUTPUT_FULL;
            }
        }
    // The position stays on the terminator, so the next value overwrites it.
    *m_pOutputWrite = 0;
    return API_SUCCESS;
}

void* CAPI::PutBytes(uint32_t n)
{
    if (!m_pOutputWrite)
        return nullptr;
    uint8_t* block = m_pOutputWrite;
    uint64_t room = static_cast<uint64_t>(m_pOutputEnd - m_pOutputWrite);
    if (n >= room)
        m_pOutputWrite = nullptr;
    else
        m_pOutputWrite += n;
    return n <= room ? block : nullptr;
}

uint32_t CAPI::PutValidate(uint32_t flags, uint32_t size)
{
    if (m_ulRequestCode == API_REQUEST_ATTRIBUTES || m_pOutputWrite)
        return PutULong(flags | (size << 16));
    return API_SUCCESS;
}

bool CAPI::CallerMayUse(uint32_t item, bool needsPrivilege, const char* owner) const
{
    if (!needsPrivilege || m_bCallerPrivileged)
        return true;
    LogRefusal(owner, "item", item);
    return false;
}
