#include "TransactionLog.h"

#include "KernelFile.h"
#include "MillisecondClock.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
// Log stamps count from the same start as packet time stamps, so the two can be lined up.
uint32_t DefaultTransactionClock() { return GetReadTimeStamp(); }

std::atomic<PFN_TRANSACTION_CLOCK> g_pfnClock{&DefaultTransactionClock};

char PortLetter(CKbcTransactionInfo::EPort port)
{
    switch (port)
    {
    case CKbcTransactionInfo::ePortData:
        return 'D';
    case CKbcTransactionInfo::ePortCommand:
        return 'C';
    case CKbcTransactionInfo::ePortEvent:
        return 'E';
    case CKbcTransactionInfo::ePortIoctl:
        return 'X';
    }
    return ' ';
}

char OperationLetter(CKbcTransactionInfo transaction)
{
    const bool set = transaction.GetOperation() == CKbcTransactionInfo::eOperationRead;
    switch (transaction.GetPort())
    {
    case CKbcTransactionInfo::ePortData:
    case CKbcTransactionInfo::ePortCommand:
        return set ? 'R' : 'W';
    case CKbcTransactionInfo::ePortEvent:
        return set ? 'S' : 'E';
    case CKbcTransactionInfo::ePortIoctl:
        return ' ';
    }
    return '?';
}

const char* const pszKtlVersion = "KTL 2.1";
const char* const pszKtlHeaderStart = "---------------[KTL,";
const char* const pszKtlEnd = "End KTL Section";
}

PFN_TRANSACTION_CLOCK SetTransactionLogClock(PFN_TRANSACTION_CLOCK clock)
{
    return g_pfnClock.exchange(clock ? clock : &DefaultTransactionClock);
}

uint32_t GetTransactionLogTime()
{
    return g_pfnClock.load(std::memory_order_relaxed)();
}

CKbcTransactionLogger::CKbcTransactionLogger(uint32_t capacity) : m_Ring(capacity) {}

CKbcTransactionLogger::~CKbcTransactionLogger() = default;

bool CKbcTransactionLogger::WriteEntry(CTextFile& file, CKbcTransactionInfo transaction)
{
    const uint32_t timestamp = transaction.GetTimestamp();
    if (m_bFirstEntry)
        m_bFirstEntry = false;
    else if (timestamp == m_ulLastTimestamp)
        ++m_ulSameTimeIndex;
    else
    {
        if (timestamp < m_ulLastTimestamp)
            ++m_ulWraps;
        m_ulSameTimeIndex = 0;
    }
    m_ulLastTimestamp = timestamp;
    const unsigned long time = timestamp + m_ulWraps * (1ul << CKbcTransactionInfo::kTimestampBits);
    return file.WriteVString("%06lX[%02lX] %02X %c%c\r\n", time, m_ulSameTimeIndex % 255, transaction.GetData(),
                             PortLetter(transaction.GetPort()), OperationLetter(transaction));
}

bool CKbcTransactionLogger::WriteLog(const char* path, const char* name, int deviceNumber)
{
    if (m_Ring.IsEmpty())
        return true;
    CTextFile file;
    if (!path || !file.Open(path, true))
        return false;

    bool written = true;
    if (name)
    {
        char extended[64];
        if (deviceNumber != -1)
        {
            snprintf(extended, sizeof(extended), "%s Device %d", name, deviceNumber);
            name = extended;
        }
        written = file.WriteVString("%s\r\n", pszKtlVersion) &&
                  file.WriteVString("%s %s]----------------\r\n", pszKtlHeaderStart, name);
    }
    written = written && file.WriteVString("%lu:%lu\r\n\r\n", m_ulCount, static_cast<unsigned long>(m_Ring.Count()));

    m_bFirstEntry = true;
    m_ulLastTimestamp = 0;
    m_ulWraps = 0;
    m_ulSameTimeIndex = 0;
    CKbcTransactionInfo transaction;
    while (written && m_Ring.Remove(transaction))
        written = WriteEntry(file, transaction);
    // A failed line loses the rest of the section rather than writing it again next time.
    m_Ring.Clear();
    m_ulCount = 0;
    const bool ended = file.WriteVString("%s\r\n", pszKtlEnd);
    // Buffered lines reach the file only here; a section that did not land is reported as lost.
    return file.Close() == 0 && written && ended;
}

void CKbcTransactionLogger::Resize(uint32_t capacity)
{
    m_Ring.Resize(capacity);
    m_ullCursor = m_ullStored - m_Ring.Count();
}

bool CKbcTransactionLogger::GetKTLControlData(uint32_t& word)
{
    const uint64_t oldest = m_ullStored - m_Ring.Count();
    if (m_ullCursor < oldest)
        m_ullCursor = oldest;
    if (m_ullCursor >= m_ullStored)
        return false;
    word = m_Ring.Peek(static_cast<uint32_t>(m_ullCursor - oldest)).GetWord() & 0x7FF;
    ++m_ullCursor;
    return true;
}

CEventLogger::CEventLogger(CKbcTransactionLogger* logger) : m_pLogger(logger), m_Event(eEventNoMarks), m_bCloseDue(false) {}

CEventLogger::CEventLogger(CKbcTransactionLogger* logger, EEvent event) : m_pLogger(logger), m_Event(event), m_bCloseDue(true)
{
    Mark(event, CKbcTransactionInfo::eOperationOpen, GetTransactionLogTime());
}

CEventLogger::CEventLogger(CKbcTransactionLogger* logger, EEvent event, CKbcTransactionInfo::EOperation operation)
    : m_pLogger(logger), m_Event(event), m_bCloseDue(false)
{
    Mark(event, operation, GetTransactionLogTime());
}

CEventLogger::CEventLogger(CKbcTransactionLogger* logger, EEvent event, uint32_t timestamp)
    : m_pLogger(logger), m_Event(event), m_bCloseDue(true)
{
    Mark(event, CKbcTransactionInfo::eOperationOpen, timestamp);
}

CEventLogger::~CEventLogger()
{
    if (m_bCloseDue)
        Mark(m_Event, CKbcTransactionInfo::eOperationClose, GetTransactionLogTime());
}

void CEventLogger::Mark(EEvent event, CKbcTransactionInfo::EOperation operation, uint32_t timestamp)
{
    if (m_pLogger)
        m_pLogger->AddTransaction(CKbcTransactionInfo(event, CKbcTransactionInfo::ePortEvent, operation, timestamp));
}

void CEventLogger::LogEvent(EEvent event, CKbcTransactionInfo::EOperation operation)
{
    if (m_pLogger)
        Mark(event, operation, GetTransactionLogTime());
}

void CEventLogger::LogValues(EEvent event, CKbcTransactionInfo::EPort port, CKbcTransactionInfo::EOperation operation,
                             uint32_t timestamp, const uint8_t* bytes, int count)
{
    if (!m_pLogger)
        return;
    // The marks and the bytes go into the ring in batches, in the order they are logged. Only
    // bytes of status reads can collapse; the marks never do.
    const bool statusReads = port == CKbcTransactionInfo::ePortCommand && operation == CKbcTransactionInfo::eOperationRead;
    auto add = [this, statusReads](const CKbcTransactionInfo* batch, uint32_t filled) {
        if (statusReads)
            m_pLogger->AddTransactions(batch, filled);
        else
            m_pLogger->AddTransactionsWithoutStatusReads(batch, filled);
    };
    const uint32_t kBatch = 16;
    CKbcTransactionInfo batch[kBatch];
    uint32_t filled = 0;
    if (event != 0)
        batch[filled++] = CKbcTransactionInfo(event, CKbcTransactionInfo::ePortEvent, CKbcTransactionInfo::eOperationOpen,
                                              timestamp);
    for (int i = 0; bytes && i < count; ++i)
    {
        if (filled == kBatch)
        {
            add(batch, filled);
            filled = 0;
        }
        batch[filled++] = CKbcTransactionInfo(bytes[i], port, operation, timestamp);
    }
    if (event != 0)
    {
        if (filled == kBatch)
        {
            add(batch, filled);
            filled = 0;
        }
        batch[filled++] = CKbcTransactionInfo(event, CKbcTransactionInfo::ePortEvent, CKbcTransactionInfo::eOperationClose,
                                              timestamp);
    }
    add(batch, filled);
}

void CEventLogger::LogValues(EEvent event, CKbcTransactionInfo::EPort port, CKbcTransactionInfo::EOperation operation,
                             uint32_t timestamp, int count, ...)
{
    if (!m_pLogger)
        return;
    if (event != 0)
        Mark(event, CKbcTransactionInfo::eOperationOpen, timestamp);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i)
        m_pLogger->AddTransaction(CKbcTransactionInfo(static_cast<uint8_t>(va_arg(args, int)), port, operation, timestamp));
    va_end(args);
    if (event != 0)
        Mark(event, CKbcTransactionInfo::eOperationClose, timestamp);
}
