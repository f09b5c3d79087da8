// Transaction logs: fixed rings of packed 32-bit transactions that record every byte exchanged with
// a device and every decoder decision. Filling them costs a word store; they turn into KTL text only
// when a client asks the driver to dump its logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Event codes are the data byte of event marks; each user of a log names its own.
enum EEvent : uint8_t
{
    // The code of a logger that logs no marks at all.
    eEventNoMarks = 216,
};

// One transaction: bits 7-0 data byte, 9-8 port, 10 operation, 31-11 millisecond time stamp.
class CKbcTransactionInfo
{
public:
    enum EPort : uint32_t
    {
        ePortData = 0,
        ePortCommand = 1,  // command or status port
        ePortEvent = 2,    // event mark
        ePortIoctl = 3,    // command sequence sent by ioctl
    };
    // Reads and writes on ports 0 and 1; opening and closing marks on event marks.
    enum EOperation : uint32_t
    {
        eOperationWrite = 0,
        eOperationRead = 1,
        eOperationClose = 0,
        eOperationOpen = 1,
    };
    static constexpr uint32_t kTimestampBits = 21;
    static constexpr uint32_t kTimestampMask = (1u << kTimestampBits) - 1;

    constexpr CKbcTransactionInfo() : m_ulWord(0) {}
    constexpr CKbcTransactionInfo(uint8_t data, EPort port, EOperation operation, uint32_t timestamp)
        : m_ulWord(data | (static_cast<uint32_t>(port) & 3) << 8 | (static_cast<uint32_t>(operation) & 1) << 10 |
                   (timestamp & kTimestampMask) << 11)
    {
    }

    uint8_t GetData() const { return static_cast<uint8_t>(m_ulWord); }
    EPort GetPort() const { return static_cast<EPort>((m_ulWord >> 8) & 3); }
    EOperation GetOperation() const { return static_cast<EOperation>((m_ulWord >> 10) & 1); }
    uint32_t GetTimestamp() const { return m_ulWord >> 11; }
    uint32_t GetWord() const { return m_ulWord; }

private:
    uint32_t m_ulWord;
};
static_assert(sizeof(CKbcTransactionInfo) == 4, "a transaction is one packed word");

// The clock that stamps what is logged "now": milliseconds of a monotonic clock since its first use,
// as the driver's own millisecond clock counts them (one reading for a whole read from a device). SetTransactionLogClock puts another clock in its
// place (null restores the default) and returns the one it replaced.
typedef uint32_t (*PFN_TRANSACTION_CLOCK)();
PFN_TRANSACTION_CLOCK SetTransactionLogClock(PFN_TRANSACTION_CLOCK clock);
uint32_t GetTransactionLogTime();

// The one clock reading that the transactions of one read from a device share, taken when first
// needed: the bytes of a read arrived together, and the clock is not asked once a byte.
class CTransactionStamp
{
public:
    uint32_t Get()
    {
        if (!m_bTaken)
        {
            m_ulValue = GetTransactionLogTime();
            m_bTaken = true;
        }
        return m_ulValue;
    }

private:
    bool m_bTaken = false;
    uint32_t m_ulValue = 0;
};

// A ring of a fixed capacity n in n + 1 slots; adding to a full ring drops its oldest entry first.
// The slots are allocated once, so adding never allocates. A capacity the memory cannot hold gives a
// ring of capacity 0, which keeps nothing.
template <class T>
class CCircularBuffer
{
public:
    explicit CCircularBuffer(uint32_t capacity) { Allocate(capacity); }
    ~CCircularBuffer() { delete[] m_pSlots; }
    CCircularBuffer(const CCircularBuffer&) = delete;
    CCircularBuffer& operator=(const CCircularBuffer&) = delete;

    uint32_t Capacity() const { return m_ulSlots ? static_cast<uint32_t>(m_ulSlots - 1) : 0; }
    uint32_t Count() const { return m_ulCount; }
    bool IsEmpty() const { return m_ulCount == 0; }
    bool IsFull() const { return m_ulCount + 1 >= m_ulSlots; }

    void Add(const T& item)
    {
        if (m_ulSlots < 2)
            return;
        if (IsFull())
            m_ulRead = Next(m_ulRead);
        else
            ++m_ulCount;
        m_pSlots[m_ulWrite] = item;
        m_ulWrite = Next(m_ulWrite);
    }
    // Adds count items in turn, as count calls of Add would. Items that fit are copied in at most
    // two runs (before and after the end of the slots), and the oldest entries they push out are
    // dropped at once.
    void AddAll(const T* items, uint32_t count)
    {
        if (m_ulSlots < 2)
            return;
        const size_t capacity = m_ulSlots - 1;
        if (count > capacity)
        {
            for (uint32_t i = 0; i < count; ++i)
                Add(items[i]);
            return;
        }
        const size_t room = m_ulSlots - m_ulWrite;
        const size_t first = count < room ? count : room;
        for (size_t i = 0; i < first; ++i)
            m_pSlots[m_ulWrite + i] = items[i];
        for (size_t i = first; i < count; ++i)
            m_pSlots[i - first] = items[i];
        m_ulWrite = count < room ? m_ulWrite + count : count - room;
        // A full ring reads from just after its newest entry.
        if (m_ulCount + count >= capacity)
        {
            m_ulCount = static_cast<uint32_t>(capacity);
            m_ulRead = Next(m_ulWrite);
        }
        else
            m_ulCount += count;
    }
    // Takes the oldest entry out; false when the ring is empty.
    bool Remove(T& item)
    {
        if (IsEmpty())
            return false;
        item = m_pSlots[m_ulRead];
        m_ulRead = Next(m_ulRead);
        --m_ulCount;
        return true;
    }
    // The entry at position index from the oldest; index must be below Count().
    const T& Peek(uint32_t index) const { return m_pSlots[(m_ulRead + index) % m_ulSlots]; }
    void Clear() { m_ulRead = m_ulWrite = m_ulCount = 0; }

    // A new ring of the given capacity holding the newest entries that fit. When the new slots
    // cannot be allocated the ring stays as it was and the answer is false.
    bool Resize(uint32_t capacity)
    {
        CCircularBuffer fresh(capacity);
        if (capacity != 0 && fresh.Capacity() != capacity)
            return false;
        const uint32_t count = Count();
        const uint32_t keep = count < capacity ? count : capacity;
        for (uint32_t i = count - keep; i < count; ++i)
            fresh.Add(Peek(i));
        Swap(fresh);
        return true;
    }

private:
    void Allocate(uint32_t capacity)
    {
        const size_t slots = static_cast<size_t>(capacity) + 1;
        m_pSlots = new (std::nothrow) T[slots];
        m_ulSlots = m_pSlots ? slots : 0;
        m_ulRead = m_ulWrite = m_ulCount = 0;
    }
    size_t Next(size_t index) const { return index + 1 == m_ulSlots ? 0 : index + 1; }
    void Swap(CCircularBuffer& other)
    {
        T* slots = m_pSlots;
        m_pSlots = other.m_pSlots;
        other.m_pSlots = slots;
        size_t value = m_ulSlots;
        m_ulSlots = other.m_ulSlots;
        other.m_ulSlots = value;
        value = m_ulRead;
        m_ulRead = other.m_ulRead;
        other.m_ulRead = value;
        value = m_ulWrite;
        m_ulWrite = other.m_ulWrite;
        other.m_ulWrite = value;
        const uint32_t count = m_ulCount;
        m_ulCount = other.m_ulCount;
        other.m_ulCount = count;
    }

    T* m_pSlots = nullptr;
    size_t m_ulSlots = 0;
    size_t m_ulRead = 0;
    size_t m_ulWrite = 0;
    uint32_t m_ulCount = 0;
};

class CTextFile;

// One transaction log. It takes no lock: it is filled and written under the driver API lock.
class CKbcTransactionLogger
{
public:
    explicit CKbcTransactionLogger(uint32_t capacity);
    ~CKbcTransactionLogger();
    CKbcTransactionLogger(const CKbcTransactionLogger&) = delete;
    CKbcTransactionLogger& operator=(const CKbcTransactionLogger&) = delete;

    // A status read repeating the byte of the status read just before it is neither stored nor
    // counted, so that polling does not flood the ring. Inline: every byte from a device comes
    // through here twice.
    void AddTransaction(CKbcTransactionInfo transaction)
    {
        const bool statusRead = transaction.GetPort() == CKbcTransactionInfo::ePortCommand &&
                                transaction.GetOperation() == CKbcTransactionInfo::eOperationRead;
        if (statusRead)
        {
            if (m_bLastWasStatusRead && m_ucLastStatus == transaction.GetData())
                return;
            m_ucLastStatus = transaction.GetData();
        }
        m_bLastWasStatusRead = statusRead;
        ++m_ulCount;
        if (m_Ring.Capacity() == 0)
            return;
        m_Ring.Add(transaction);
        ++m_ullStored;
    }

    // Transactions in order, as AddTransaction adds them one by one; with no status read among
    // them the ring is looked at once for all.
    void AddTransactions(const CKbcTransactionInfo* transactions, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (transactions[i].GetPort() == CKbcTransactionInfo::ePortCommand &&
                transactions[i].GetOperation() == CKbcTransactionInfo::eOperationRead)
            {
                for (uint32_t j = 0; j < count; ++j)
                    AddTransaction(transactions[j]);
                return;
            }
        }
        AddTransactionsWithoutStatusReads(transactions, count);
    }
    // The same for transactions the caller knows hold no status read (marks, writes, data reads).
    void AddTransactionsWithoutStatusReads(const CKbcTransactionInfo* transactions, uint32_t count)
    {
        if (count == 0)
            return;
        m_bLastWasStatusRead = false;
        m_ulCount += count;
        if (m_Ring.Capacity() == 0)
            return;
        m_Ring.AddAll(transactions, count);
        m_ullStored += count;
    }
    // A status read and then the read of a data byte, both at timestamp, as two AddTransaction
    // calls add them: every byte from a device comes with its status.
    void AddStatusAndDataRead(uint8_t status, uint8_t data, uint32_t timestamp)
    {
        const bool statusKept = !(m_bLastWasStatusRead && m_ucLastStatus == status);
        m_ucLastStatus = status;
        m_bLastWasStatusRead = false;
        const uint32_t entries = statusKept ? 2 : 1;
        m_ulCount += entries;
        if (m_Ring.Capacity() == 0)
            return;
        const CKbcTransactionInfo pair[2] = {
            CKbcTransactionInfo(status, CKbcTransactionInfo::ePortCommand, CKbcTransactionInfo::eOperationRead, timestamp),
            CKbcTransactionInfo(data, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead, timestamp),
        };
        m_Ring.AddAll(pair + 2 - entries, entries);
        m_ullStored += entries;
    }

    // Appends one KTL section to path and empties the ring. True when nothing was buffered or the
    // section was written; false when the file could not be opened (the ring is kept) or written.
    bool WriteLog(const char* path, const char* name, int deviceNumber);

    uint32_t Size() const { return m_Ring.Capacity(); }
    // A log of capacity 0 keeps nothing: its callers skip the clock and the entries' formatting.
    bool IsOn() const { return m_Ring.Capacity() != 0; }
    // Counts transactions that a log which is off did not keep, none of them a status read.
    void CountUnkept(unsigned long transactions)
    {
        m_ulCount += transactions;
        m_bLastWasStatusRead = false;
    }
    void ClearLog() { m_Ring.Clear(); }
    void Resize(uint32_t capacity);
    // The next buffered entry after the read cursor as data | port << 8 | operation << 10.
    bool GetKTLControlData(uint32_t& word);

    // Transactions added since the last written section, dropped ones included.
    unsigned long GetTransactionCount() const { return m_ulCount; }

private:
    bool WriteEntry(CTextFile& file, CKbcTransactionInfo transaction);

    CCircularBuffer<CKbcTransactionInfo> m_Ring;
    unsigned long m_ulCount = 0;
    // Collapse state: whether the last transaction was a status read, and its byte.
    bool m_bLastWasStatusRead = false;
    uint8_t m_ucLastStatus = 0;
    // Formatting state of the section being written.
    bool m_bFirstEntry = true;
    uint32_t m_ulLastTimestamp = 0;
    unsigned long m_ulWraps = 0;
    unsigned long m_ulSameTimeIndex = 0;
    // Read cursor of GetKTLControlData, counted in transactions ever stored.
    uint64_t m_ullStored = 0;
    uint64_t m_ullCursor = 0;
};

// A scoped event mark over a logger, which may be null (then it does nothing).
class CEventLogger
{
public:
    // No marks at all.
    explicit CEventLogger(CKbcTransactionLogger* logger);
    // An opening mark now, a closing mark when destroyed.
    CEventLogger(CKbcTransactionLogger* logger, EEvent event);
    // One mark with that operation now; nothing when destroyed.
    CEventLogger(CKbcTransactionLogger* logger, EEvent event, CKbcTransactionInfo::EOperation operation);
    // An opening mark with the given time stamp, a closing mark (now) when destroyed.
    CEventLogger(CKbcTransactionLogger* logger, EEvent event, uint32_t timestamp);
    ~CEventLogger();
    CEventLogger(const CEventLogger&) = delete;
    CEventLogger& operator=(const CEventLogger&) = delete;

    void LogEvent(EEvent event, CKbcTransactionInfo::EOperation operation);
    // An opening mark (unless event is 0), each byte as a transaction of the port and operation, a
    // closing mark (unless event is 0), all with the given time stamp.
    void LogValues(EEvent event, CKbcTransactionInfo::EPort port, CKbcTransactionInfo::EOperation operation,
                   uint32_t timestamp, const uint8_t* bytes, int count);
    // The same with the bytes as count further arguments.
    void LogValues(EEvent event, CKbcTransactionInfo::EPort port, CKbcTransactionInfo::EOperation operation,
                   uint32_t timestamp, int count, ...);

    EEvent GetEvent() const { return m_Event; }

private:
    void Mark(EEvent event, CKbcTransactionInfo::EOperation operation, uint32_t timestamp);

    CKbcTransactionLogger* m_pLogger;
    EEvent m_Event;
    bool m_bCloseDue;
};
