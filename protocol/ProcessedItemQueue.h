// The shared queues through which the driver hands its processed packets and packet groups to
// client processes: a file per device and kind, a 16-byte header and fixed-size entries indexed
// by sequence number modulo the capacity. The driver creates and writes them; clients map them
// read-only.
#pragma once

#include "ProcessedPacket.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern const char* const pszLINUX_FILE_TMP_DIR;
extern const char* const pszPACKET_BUFFER_SHARED_MEMORY_FILENAME;
extern const char* const pszPACKET_BUFFER_SHARED_MEMORY_FILENAME_INTERPOLATED;
extern const char* const pszPACKET_BUFFER_SHARED_MEMORY_FILENAME_GROUP;
extern const char* const pszSUPPRESSION_BUFFER_SHARED_MEMORY_FILENAME;

enum EQueueType : uint32_t
{
    eQueuePackets = 0,
    eQueueInterpolatedPackets = 1,
    eQueueGroups = 2,
};

// The queue file's header, little-endian words.
struct SQueueHeader
{
    uint32_t TotalSize;       // capacity x entry size + 16, or the file's size when larger
    uint32_t Capacity;
    uint32_t NewestSequence;  // 0 when none
    uint32_t NewestGroup;     // 0 when none
};
static_assert(sizeof(SQueueHeader) == 16, "queue header");

class CProcessedItemQueue
{
public:
    static const uint32_t kHeaderSize = sizeof(SQueueHeader);

    CProcessedItemQueue();
    virtual ~CProcessedItemQueue();
    CProcessedItemQueue(const CProcessedItemQueue&) = delete;
    CProcessedItemQueue& operator=(const CProcessedItemQueue&) = delete;

    // When forced or initialised, zeroes every entry and both newest numbers.
    virtual void Clear(int force);

    // Sets the queue up: capacity 0 or read-only is a reader of an existing file, anything else
    // creates the queue. Without shared, or when the file cannot be taken, private memory is used.
    // A second call keeps the map of the same device and kind (refusing a larger capacity with
    // 0) and remaps for another device. Device -1 sets up nothing. 1 when set up.
    int Initialize(uint32_t capacity, uint32_t entrySize, int device, int shared, int readOnly, EQueueType type);

    static std::string ConstructSharedQueueFilename(int device, EQueueType type);
    static std::string ConstructSuppressionMapFilename(int device);

    int IsInitialized() const { return m_bInitialized; }
    int IsShared() const { return m_bShared; }
    int IsReadOnly() const { return m_bReadOnly; }
    uint32_t GetEntrySize() const { return m_ulEntrySize; }
    // The header's capacity when it fits what is mapped; 0 when the queue is not set up.
    uint32_t GetCapacity() const { return UsableCapacity(); }
    const SQueueHeader* GetHeader() const { return m_pHeader; }

    // The newest numbers; a reader's loads pair with the writer's stores, which come only after
    // the entries they name are complete. 0 without a header.
    uint32_t GetNewestSequence() const;
    uint32_t GetNewestGroup() const;
    void SetNewestSequence(uint32_t sequence);
    void SetNewestGroup(uint32_t group);

protected:
    // Inline: every lookup of the packet path asks it.
    uint32_t UsableCapacity() const
    {
        if (!m_bInitialized || !m_pHeader || m_ulEntrySize == 0)
            return 0;
        const uint32_t capacity = __atomic_load_n(&m_pHeader->Capacity, __ATOMIC_RELAXED);
        if (capacity == 0 || static_cast<uint64_t>(capacity) * m_ulEntrySize + kHeaderSize > m_HeldLength)
            return 0;
        return capacity;
    }
    // Writes to a read-only map would fault.
    bool Writable() const { return m_pHeader && !(m_bShared && m_bReadOnly); }

    uint32_t m_bInitialized;
    uint32_t m_bShared;
    uint32_t m_bReadOnly;
    uint32_t m_ulEntrySize;
    SQueueHeader* m_pHeader;
    unsigned char* m_pFirstEntry;

private:
    void Release();

    // Bytes held at m_pHeader, mapped or allocated; lookups never reach beyond them.
    size_t m_HeldLength;
    int m_lDevice;
    EQueueType m_eType;
};

class CProcessedPacketQueue : public CProcessedItemQueue
{
public:
    CProcessedPacketQueue();

    int Initialize(uint32_t capacity, int device, int shared, int readOnly, EQueueType type = eQueuePackets);

    // The entry of the sequence (the newest for 0) without checking its number; with primary the
    // result of FindQPrimaryPacket. The zeroed scratch entry (PacketKind 7) when not set up.
    SProcessedPacket* FindQPacket(uint32_t sequence, int primary);
    // Walks back within one lap to the nearest entry of finger 0, never to sequence 1 or the
    // oldest slot; none found, the slot after the newest is zeroed and returned (the writer's
    // operation: a read-only map gets the scratch entry instead).
    SProcessedPacket* FindQPrimaryPacket(uint32_t sequence);
    // The packet of a finger in a group (the newest group for 0); the scratch entry with that
    // FingerIndex when absent.
    SProcessedPacket* FindQGroupPacket(uint32_t groupSequence, int32_t finger);
    // Copies the entry of a published sequence (the newest for 0) and checks that the writer did
    // not overwrite it meanwhile; false (out the scratch entry) when it is not there.
    bool CopyQPacket(uint32_t sequence, SProcessedPacket* out) const;

private:
    SProcessedPacket* Scratch(int32_t finger);

    SProcessedPacket* m_pPackets;
    SProcessedPacket m_Scratch;
};

class CProcessedGroupQueue : public CProcessedItemQueue
{
public:
    CProcessedGroupQueue();

    int Initialize(uint32_t capacity, int device, int shared, int readOnly, EQueueType type = eQueueGroups);

    // The entry of the group (the newest for 0) without checking its number; the zeroed scratch
    // record when not set up.
    SProcessedGroup* FindQGroup(uint32_t groupSequence);

private:
    SProcessedGroup* m_pGroups;
    SProcessedGroup m_Scratch;
};
