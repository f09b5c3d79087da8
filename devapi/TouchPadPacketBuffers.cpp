#include "TouchPadPacketBuffers.h"

#include "TouchPad.h"

#include <cstring>
#include <new>

const uint32_t TPpacketBuffer::kItems[TPpacketBuffer::kWords] = {
    ITEM_PLACEHOLDER, ITEM_PLACEHOLDER, ITEM_PLACEHOLDER, ITEM_PACKET_SEQUENCE, ITEM_PACKET_TIME_STAMP, ITEM_PACKET_FINGER_STATE, ITEM_PACKET_W,
    ITEM_PACKET_X,         ITEM_PACKET_Y,         ITEM_PACKET_Z,         ITEM_PACKET_MOTION_X, ITEM_PACKET_MOTION_Y, ITEM_PACKET_MOTION_Z, ITEM_PACKET_DELTA_X,
    ITEM_PACKET_DELTA_Y,         ITEM_PACKET_RAW_X,         ITEM_PACKET_RAW_Y,         ITEM_PACKET_RAW_Z, ITEM_PACKET_RAW_W, ITEM_PACKET_EXTRA_FINGER_STATE, ITEM_PACKET_EXTENDED_STATE,
    ITEM_PACKET_WHEEL_DELTA,         ITEM_PACKET_FINGER_INDEX,         ITEM_PACKET_FILTER_INDEX,         ITEM_PACKET_GROUP, ITEM_PACKET_KIND, ITEM_PACKET_SUPPRESS_FLAGS, ITEM_PACKET_FINGER_FORCE,
    ITEM_PACKET_RAW_Z_COPY,         ITEM_PACKET_FINGER_ATTRIBUTE1,         ITEM_PACKET_FINGER_ATTRIBUTE2,         ITEM_CURSOR_NEXT_FINGER,
};

namespace
{
class CBuffersLock
{
public:
    explicit CBuffersLock(CTouchPadPacketBuffers& buffers) : m_Buffers(buffers) { m_Buffers.LockBuffers(); }
    ~CBuffersLock() { m_Buffers.UnlockBuffers(); }

private:
    CTouchPadPacketBuffers& m_Buffers;
};

// Every packet of a read: the 32 items with words 0 to 2 reading 0, then the feed's re-arm, the
// end of the items and the device, sequence and first finger values.
void FillPacketRequest(uint32_t* request, uint32_t packets)
{
    for (uint32_t i = 0; i < packets; ++i)
        std::memcpy(request + i * TPpacketBuffer::kWords, TPpacketBuffer::kItems, sizeof TPpacketBuffer::kItems);
    uint32_t* tail = request + packets * TPpacketBuffer::kWords;
    tail[0] = ITEM_FEED_INTERLOCK;
    tail[1] = 0;
    tail[2] = 0xFFFFFFFF;
    tail[3] = 0;
    tail[4] = 0;
}

void FillGroupRequest(uint32_t* request)
{
    uint32_t k = 0;
    request[k++] = ITEM_SELECT_DEVICE;
    request[k++] = ITEM_CURSOR_GROUP;
    request[k++] = ITEM_CURSOR_GROUP_RECORD;
    for (int i = 0; i < 4; ++i)
    {
        request[k++] = ITEM_CURSOR_FORCE_FIRST;
        request[k++] = ITEM_CURSOR_FORCE_SECOND;
        request[k++] = ITEM_CURSOR_NEXT_FORCE;
    }
    request[k++] = ITEM_FEED_INTERLOCK;
    request[k++] = 0;
    request[k++] = 0xFFFFFFFF;
    request[k++] = 0;
}
}  // namespace

CTouchPadPacket::CTouchPadPacket() : m_bValid(0), m_pOwner(nullptr) { std::memset(&m_Record, 0, sizeof m_Record); }

CTouchPadPacket::CTouchPadPacket(CTouchPad* owner, uint32_t sequence) : m_bValid(0), m_pOwner(nullptr)
{
    std::memset(&m_Record, 0, sizeof m_Record);
    if (!owner)
        return;
    if (sequence == 0xFFFFFFFE)
    {
        const int32_t newest = owner->GetPacket(0);
        if (newest < 0)
            return;
        sequence = static_cast<uint32_t>(newest);
    }
    if (owner->Rings().GetPacket(sequence & CTouchPadPacketBuffers::kSlotMask, 0, this))
        m_bValid = m_Record.SequenceNumber == sequence ? 1 : 0;
}

bool CTouchPadPacket::RefreshWithSeqNumber(uint32_t sequence)
{
    if (!m_pOwner || (m_pOwner->GetFeedFlags() & TP_FEED_GROUPS))
        return false;
    CTouchPadPacket found;
    if (!m_pOwner->Rings().GetPacket(sequence & CTouchPadPacketBuffers::kSlotMask, 0, &found) ||
        found.m_Record.SequenceNumber != sequence)
        return false;
    m_Record = found.m_Record;
    m_pOwner = found.m_pOwner;
    m_bValid = 1;
    return true;
}

bool CTouchPadPacket::RefreshWithNextPendingPacket(int skip)
{
    if (!m_pOwner || (m_pOwner->GetFeedFlags() & TP_FEED_GROUPS))
        return false;
    CTouchPadPacketBuffers& rings = m_pOwner->Rings();
    uint32_t current = m_Record.SequenceNumber;
    const uint32_t lastDelivered = m_pOwner->GetLastDelivered();
    CTouchPadPacket next;
    if (!rings.GetPacket((current + 1) & CTouchPadPacketBuffers::kSlotMask, 0, &next))
        return false;
    if (skip)
    {
        while (current + 1 < lastDelivered && next.m_Record.SequenceNumber != current + 1)
        {
            if (!rings.GetPacket((current + 2) & CTouchPadPacketBuffers::kSlotMask, 0, &next))
                return false;
            ++current;
        }
    }
    if (next.m_Record.SequenceNumber != current + 1)
        return false;
    m_Record = next.m_Record;
    m_pOwner = next.m_pOwner;
    m_bValid = 1;
    return true;
}

CTouchPadGroup::CTouchPadGroup() : m_ulReserved(0), m_pOwner(nullptr) { std::memset(&m_Record, 0, sizeof m_Record); }

CTouchPadPacketBuffers::CTouchPadPacketBuffers()
    : m_ulPacketsPerSlot(0), m_ulPacketRequestWords(0), m_pPacketRequest(nullptr), m_pPacketRecords(nullptr),
      m_pSlots(), m_iGroupSetting(0), m_ulGroupRequestWords(kGroupRequestWords), m_pGroupRequest(nullptr),
      m_pGroupRecord(nullptr)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mLock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CTouchPadPacketBuffers::~CTouchPadPacketBuffers()
{
    delete[] m_pPacketRequest;
    delete[] m_pPacketRecords;
    delete[] m_pGroupRequest;
    delete m_pGroupRecord;
    FreeSlots();
    pthread_mutex_destroy(&m_mLock);
}

void CTouchPadPacketBuffers::FreeSlots()
{
    for (CTouchPadPacket*& slot : m_pSlots)
    {
        delete[] slot;
        slot = nullptr;
    }
}

void CTouchPadPacketBuffers::LockBuffers() { pthread_mutex_lock(&m_mLock); }

void CTouchPadPacketBuffers::UnlockBuffers() { pthread_mutex_unlock(&m_mLock); }

bool CTouchPadPacketBuffers::Initialize(uint32_t packetsPerSlot, int groupSetting, CTouchPad* owner)
{
    CBuffersLock lock(*this);
    // Clients copy a slot into arrays of kMaxPacketsPerSlot packets.
    if (packetsPerSlot > kMaxPacketsPerSlot)
        return false;
    if (owner && (owner->GetFeedFlags() & TP_FEED_GROUPS))
    {
        for (CTouchPadGroup& group : m_Groups)
        {
            std::memset(&group.m_Record, 0, sizeof group.m_Record);
            group.m_pOwner = owner;
        }
        if (groupSetting != m_iGroupSetting || !m_pGroupRequest || !m_pGroupRecord)
        {
            m_iGroupSetting = groupSetting;
            delete[] m_pGroupRequest;
            delete m_pGroupRecord;
            m_pGroupRequest = new (std::nothrow) uint32_t[kGroupRequestWords];
            m_pGroupRecord = new (std::nothrow) TPgroupBuffer();
            if (!m_pGroupRequest || !m_pGroupRecord)
                return false;
            m_ulGroupRequestWords = kGroupRequestWords;
            FillGroupRequest(m_pGroupRequest);
        }
    }
    if (packetsPerSlot == m_ulPacketsPerSlot && (packetsPerSlot == 0 || m_pPacketRequest))
    {
        for (CTouchPadPacket* slot : m_pSlots)
            for (uint32_t i = 0; slot && i < m_ulPacketsPerSlot; ++i)
            {
                std::memset(&slot[i].m_Record, 0, sizeof slot[i].m_Record);
                slot[i].m_bValid = 0;
                slot[i].m_pOwner = owner;
            }
        return true;
    }
    FreeSlots();
    delete[] m_pPacketRecords;
    delete[] m_pPacketRequest;
    m_pPacketRecords = nullptr;
    m_pPacketRequest = nullptr;
    m_ulPacketRequestWords = 0;
    m_ulPacketsPerSlot = packetsPerSlot;
    if (packetsPerSlot == 0)
        return true;
    for (CTouchPadPacket*& slot : m_pSlots)
    {
        slot = new (std::nothrow) CTouchPadPacket[packetsPerSlot];
        if (!slot)
        {
            FreeSlots();
            m_ulPacketsPerSlot = 0;
            return false;
        }
        for (uint32_t i = 0; i < packetsPerSlot; ++i)
            slot[i].m_pOwner = owner;
    }
    const uint32_t requestWords = packetsPerSlot * TPpacketBuffer::kWords + 5;
    m_pPacketRecords = new (std::nothrow) TPpacketBuffer[packetsPerSlot]();
    m_pPacketRequest = new (std::nothrow) uint32_t[requestWords];
    if (!m_pPacketRecords || !m_pPacketRequest)
        return false;
    m_ulPacketRequestWords = requestWords;
    FillPacketRequest(m_pPacketRequest, packetsPerSlot);
    return true;
}

void CTouchPadPacketBuffers::Reset()
{
    CBuffersLock lock(*this);
    for (CTouchPadPacket* slot : m_pSlots)
        for (uint32_t i = 0; slot && i < m_ulPacketsPerSlot; ++i)
        {
            slot[i].m_Record.SequenceNumber = 0;
            slot[i].m_Record.GroupSequenceNumber = 0;
        }
}

bool CTouchPadPacketBuffers::SetPacket(uint32_t slot, uint32_t index, const TPpacketBuffer* record)
{
    CBuffersLock lock(*this);
    if (!record || !m_pSlots[slot & kSlotMask] || index >= m_ulPacketsPerSlot)
        return false;
    m_pSlots[slot & kSlotMask][index].m_Record = *record;
    return true;
}

bool CTouchPadPacketBuffers::SetPacketGroup(uint32_t slot, TPpacketBuffer* records)
{
    CBuffersLock lock(*this);
    CTouchPadPacket* packets = m_pSlots[slot & kSlotMask];
    if (!records || !packets)
        return false;
    for (uint32_t i = 0; i < m_ulPacketsPerSlot; ++i)
    {
        records[i].Device = records[0].Device;
        packets[i].m_Record = records[i];
    }
    return true;
}

bool CTouchPadPacketBuffers::SetGroup(uint32_t slot, const TPgroupBuffer* record)
{
    CBuffersLock lock(*this);
    if (!record)
        return false;
    m_Groups[slot & kSlotMask].m_Record = *record;
    return true;
}

bool CTouchPadPacketBuffers::GetPacket(uint32_t slot, uint32_t index, CTouchPadPacket* packet)
{
    CBuffersLock lock(*this);
    const CTouchPadPacket* packets = m_pSlots[slot & kSlotMask];
    if (!packet || !packets || index >= m_ulPacketsPerSlot)
        return false;
    packet->m_Record = packets[index].m_Record;
    packet->m_bValid = packets[index].m_bValid;
    packet->m_pOwner = packets[index].m_pOwner;
    return true;
}

bool CTouchPadPacketBuffers::GetPacketGroup(uint32_t slot, CTouchPadPacket* packets)
{
    CBuffersLock lock(*this);
    const CTouchPadPacket* stored = m_pSlots[slot & kSlotMask];
    if (!packets || !stored)
        return false;
    for (uint32_t i = 0; i < m_ulPacketsPerSlot; ++i)
    {
        packets[i].m_Record = stored[i].m_Record;
        packets[i].m_bValid = stored[i].m_bValid;
        packets[i].m_pOwner = stored[i].m_pOwner;
    }
    return true;
}

bool CTouchPadPacketBuffers::GetGroup(uint32_t slot, CTouchPadGroup* group)
{
    CBuffersLock lock(*this);
    if (!group)
        return false;
    group->m_Record = m_Groups[slot & kSlotMask].m_Record;
    group->m_pOwner = m_Groups[slot & kSlotMask].m_pOwner;
    return true;
}
