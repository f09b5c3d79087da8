#include "ProcessedItemQueue.h"

#include "Paths.h"
#include "SharedFileMap.h"
#include "UserFiles.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

const char* const pszLINUX_FILE_TMP_DIR = "/tmp";
const char* const pszPACKET_BUFFER_SHARED_MEMORY_FILENAME = "RavlinPointingMemMap";
const char* const pszPACKET_BUFFER_SHARED_MEMORY_FILENAME_INTERPOLATED = "RavlinPointingMemMapInterpolated";
const char* const pszPACKET_BUFFER_SHARED_MEMORY_FILENAME_GROUP = "RavlinPointingMemMapGroup";
const char* const pszSUPPRESSION_BUFFER_SHARED_MEMORY_FILENAME = "RavlinSCMemMap";

namespace
{
const mode_t kQueueFileMode = 0644;

std::string SharedFileName(const char* stem, int device)
{
    return QelvaroPath(std::string(pszLINUX_FILE_TMP_DIR) + "/" + stem + "." + std::to_string(device));
}

uint32_t LoadRelaxed(const uint32_t* word) { return __atomic_load_n(word, __ATOMIC_RELAXED); }
uint32_t LoadAcquire(const uint32_t* word) { return __atomic_load_n(word, __ATOMIC_ACQUIRE); }
}  // namespace

std::string CProcessedItemQueue::ConstructSharedQueueFilename(int device, EQueueType type)
{
    switch (type)
    {
    case eQueuePackets:
        return SharedFileName(pszPACKET_BUFFER_SHARED_MEMORY_FILENAME, device);
    case eQueueInterpolatedPackets:
        return SharedFileName(pszPACKET_BUFFER_SHARED_MEMORY_FILENAME_INTERPOLATED, device);
    case eQueueGroups:
        return SharedFileName(pszPACKET_BUFFER_SHARED_MEMORY_FILENAME_GROUP, device);
    }
    return std::string();
}

std::string CProcessedItemQueue::ConstructSuppressionMapFilename(int device)
{
    return SharedFileName(pszSUPPRESSION_BUFFER_SHARED_MEMORY_FILENAME, device);
}

CProcessedItemQueue::CProcessedItemQueue()
    : m_bInitialized(0), m_bShared(0), m_bReadOnly(1), m_ulEntrySize(0), m_pHeader(nullptr),
      m_pFirstEntry(nullptr), m_HeldLength(0), m_lDevice(-1), m_eType(eQueuePackets)
{
}

CProcessedItemQueue::~CProcessedItemQueue() { Release(); }

void CProcessedItemQueue::Release()
{
    if (m_pHeader)
    {
        // Exactly what was mapped: the header's size word is another process's to change.
        if (m_bShared)
            ReleaseSharedMemoryRegion(m_pHeader, m_HeldLength);
        else
            std::free(m_pHeader);
    }
    m_pHeader = nullptr;
    m_pFirstEntry = nullptr;
    m_HeldLength = 0;
    m_bShared = 0;
    m_bInitialized = 0;
    m_lDevice = -1;
}

int CProcessedItemQueue::Initialize(uint32_t capacity, uint32_t entrySize, int device, int shared, int readOnly,
                                    EQueueType type)
{
    if (device == -1 || entrySize == 0)
        return 0;
    // The header's size word must be able to hold the size.
    const uint64_t wanted = static_cast<uint64_t>(capacity) * entrySize + kHeaderSize;
    if (wanted > 0xFFFFFFFFu)
        return 0;
    const bool creates = capacity != 0 && !readOnly;

    if (m_pHeader)
    {
        const bool sameMap = m_bShared && shared && device == m_lDevice && type == m_eType &&
                             (readOnly ? 1u : 0u) == m_bReadOnly && m_ulEntrySize == entrySize;
        if (!sameMap)
            Release();
        else if (wanted > m_HeldLength)
            return 0;
    }

    m_bReadOnly = readOnly ? 1 : 0;
    if (!m_pHeader)
    {
        if (shared)
        {
            SSharedFileRequest request;
            request.length = static_cast<size_t>(wanted);
            request.wholeFile = true;
            request.creator = creates;
            request.readOnly = m_bReadOnly != 0;
            request.mode = kQueueFileMode;
            size_t mapped = 0;
            void* address = MapSharedFile(ConstructSharedQueueFilename(device, type), request, &mapped);
            if (address)
            {
                m_pHeader = static_cast<SQueueHeader*>(address);
                m_HeldLength = mapped;
                m_bShared = 1;
            }
        }
        if (!m_pHeader)
        {
            // A reader gets a bare header here, which never finds anything.
            void* memory = std::calloc(1, static_cast<size_t>(wanted));
            if (!memory)
                return 0;
            m_pHeader = static_cast<SQueueHeader*>(memory);
            m_HeldLength = static_cast<size_t>(wanted);
            m_bShared = 0;
        }
        m_lDevice = device;
        m_eType = type;
    }

    m_ulEntrySize = entrySize;
    m_pFirstEntry = reinterpret_cast<unsigned char*>(m_pHeader) + kHeaderSize;
    if (creates)
    {
        m_pHeader->TotalSize = m_HeldLength > 0xFFFFFFFFu ? static_cast<uint32_t>(wanted)
                                                          : static_cast<uint32_t>(m_HeldLength);
        m_pHeader->Capacity = capacity;
        m_bInitialized = 1;
        Clear(1);
    }
    m_bInitialized = 1;
    return 1;
}

void CProcessedItemQueue::Clear(int force)
{
    if (!force && !m_bInitialized)
        return;
    if (!Writable())
        return;
    const uint32_t capacity = UsableCapacity();
    std::memset(m_pFirstEntry, 0, static_cast<size_t>(capacity) * m_ulEntrySize);
    SetNewestSequence(0);
    SetNewestGroup(0);
}

uint32_t CProcessedItemQueue::GetNewestSequence() const
{
    return m_pHeader ? LoadAcquire(&m_pHeader->NewestSequence) : 0;
}

uint32_t CProcessedItemQueue::GetNewestGroup() const { return m_pHeader ? LoadAcquire(&m_pHeader->NewestGroup) : 0; }

void CProcessedItemQueue::SetNewestSequence(uint32_t sequence)
{
    if (Writable())
        __atomic_store_n(&m_pHeader->NewestSequence, sequence, __ATOMIC_RELEASE);
}

void CProcessedItemQueue::SetNewestGroup(uint32_t group)
{
    if (Writable())
        __atomic_store_n(&m_pHeader->NewestGroup, group, __ATOMIC_RELEASE);
}

CProcessedPacketQueue::CProcessedPacketQueue() : m_pPackets(nullptr)
{
    std::memset(&m_Scratch, 0, sizeof m_Scratch);
}

int CProcessedPacketQueue::Initialize(uint32_t capacity, int device, int shared, int readOnly, EQueueType type)
{
    const int result =
        CProcessedItemQueue::Initialize(capacity, sizeof(SProcessedPacket), device, shared, readOnly, type);
    m_pPackets = reinterpret_cast<SProcessedPacket*>(m_pFirstEntry);
    return result;
}

SProcessedPacket* CProcessedPacketQueue::Scratch(int32_t finger)
{
    std::memset(&m_Scratch, 0, sizeof m_Scratch);
    m_Scratch.FingerIndex = finger;
    m_Scratch.PacketKind = ePacketKindScratch;
    return &m_Scratch;
}

SProcessedPacket* CProcessedPacketQueue::FindQPacket(uint32_t sequence, int primary)
{
    const uint32_t capacity = UsableCapacity();
    if (capacity == 0)
        return Scratch(0);
    if (primary)
        return FindQPrimaryPacket(sequence);
    if (sequence == 0)
        sequence = GetNewestSequence();
    return &m_pPackets[sequence % capacity];
}

SProcessedPacket* CProcessedPacketQueue::FindQPrimaryPacket(uint32_t sequence)
{
    const uint32_t capacity = UsableCapacity();
    if (capacity == 0)
        return Scratch(0);
    const uint32_t newest = GetNewestSequence();
    if (sequence == 0)
        sequence = newest;
    const int64_t oldestExcluded = static_cast<int64_t>(sequence) - capacity + 1;
    for (int64_t t = sequence; t >= 2 && t > oldestExcluded; --t)
    {
        SProcessedPacket* entry = &m_pPackets[static_cast<uint64_t>(t) % capacity];
        if (static_cast<int32_t>(LoadRelaxed(reinterpret_cast<const uint32_t*>(&entry->FingerIndex))) == 0)
            return entry;
    }
    if (!Writable())
        return Scratch(0);
    SProcessedPacket* next = &m_pPackets[static_cast<uint32_t>(newest + 1) % capacity];
    std::memset(next, 0, sizeof *next);
    return next;
}

SProcessedPacket* CProcessedPacketQueue::FindQGroupPacket(uint32_t groupSequence, int32_t finger)
{
    const uint32_t capacity = UsableCapacity();
    if (capacity == 0)
        return Scratch(finger);
    if (groupSequence == 0)
        groupSequence = GetNewestGroup();
    const uint32_t newest = GetNewestSequence();
    int64_t lowest = static_cast<int64_t>(newest) - capacity + 2;
    if (lowest < 2)
        lowest = 2;
    for (int64_t t = newest; t >= lowest; --t)
    {
        SProcessedPacket* entry = &m_pPackets[static_cast<uint64_t>(t) % capacity];
        if (entry->FingerIndex == finger && entry->GroupSequenceNumber == groupSequence)
            return entry;
    }
    return Scratch(finger);
}

bool CProcessedPacketQueue::CopyQPacket(uint32_t sequence, SProcessedPacket* out) const
{
    if (!out)
        return false;
    const uint32_t capacity = UsableCapacity();
    const uint32_t newest = GetNewestSequence();
    if (sequence == 0)
        sequence = newest;
    if (capacity != 0 && sequence != 0 && sequence <= newest)
    {
        const SProcessedPacket* entry = &m_pPackets[sequence % capacity];
        const uint32_t* source = reinterpret_cast<const uint32_t*>(entry);
        uint32_t* target = reinterpret_cast<uint32_t*>(out);
        const uint32_t before = LoadAcquire(&entry->SequenceNumber);
        for (size_t i = 0; i < sizeof(SProcessedPacket) / sizeof(uint32_t); ++i)
            target[i] = LoadRelaxed(source + i);
        std::atomic_thread_fence(std::memory_order_acquire);
        const uint32_t after = LoadRelaxed(&entry->SequenceNumber);
        if (before == sequence && after == sequence)
            return true;
    }
    std::memset(out, 0, sizeof *out);
    out->PacketKind = ePacketKindScratch;
    return false;
}

CProcessedGroupQueue::CProcessedGroupQueue() : m_pGroups(nullptr) { std::memset(&m_Scratch, 0, sizeof m_Scratch); }

int CProcessedGroupQueue::Initialize(uint32_t capacity, int device, int shared, int readOnly, EQueueType type)
{
    const int result =
        CProcessedItemQueue::Initialize(capacity, sizeof(SProcessedGroup), device, shared, readOnly, type);
    m_pGroups = reinterpret_cast<SProcessedGroup*>(m_pFirstEntry);
    return result;
}

SProcessedGroup* CProcessedGroupQueue::FindQGroup(uint32_t groupSequence)
{
    const uint32_t capacity = UsableCapacity();
    if (capacity == 0)
    {
        std::memset(&m_Scratch, 0, sizeof m_Scratch);
        return &m_Scratch;
    }
    if (groupSequence == 0)
        groupSequence = GetNewestGroup();
    return &m_pGroups[groupSequence % capacity];
}
