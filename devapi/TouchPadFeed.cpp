// The touchpad object's packet feed: its semaphore at the driver, the feed thread that reads new
// packets from the shared queue (or by request) into the rings, and their delivery.
#include "TouchPad.h"

#include "TickCount.h"
#include "TouchPadNotify.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

const char* const pszTOUCHPAD_SEMAPHORE_PREFIX = "qelv";

namespace
{
class CObjectLock
{
public:
    explicit CObjectLock(CTouchPadBase& object) : m_Object(object) { m_Object.Lock(); }
    ~CObjectLock() { m_Object.Unlock(); }

private:
    CTouchPadBase& m_Object;
};

std::atomic<uint32_t> g_SemaphoreCounter(0);

// Numbers below 1024 are left to other schemes; a pid and a counter keep two processes (and two
// objects of one process) from ever naming the same semaphore.
const uint32_t kCounterBits = 10;
const int kSemaphoreAttempts = 1 << kCounterBits;

const uint32_t kGroupRecordBytes = sizeof(TPgroupBuffer);
const uint32_t kUnknownSequence = 0xFFFFFFFF;
const uint32_t kFeedReportAndPost = FEED_FLAGS_ONLY | FEED_POST_ON_EVENTS | FEED_ENABLED;

// Set on a feed thread that tore its own feed down from inside a hook: it leaves as soon as the
// hook returns, touching nothing of an object that may be gone by then.
thread_local bool t_bLeaveFeedThread = false;

// The value a packet read gives for item of entry, as the driver answers it; false for items that
// write nothing.
bool EntryWord(uint32_t item, const SProcessedPacket& entry, bool groups, uint32_t device, uint32_t& word)
{
    switch (item)
    {
    case ITEM_SELECT_DEVICE: word = device; return true;
    case ITEM_CURSOR_SEQUENCE:
    case ITEM_CURSOR_GROUP: word = groups ? entry.GroupSequenceNumber : entry.SequenceNumber; return true;
    case ITEM_CURSOR_FINGER: word = static_cast<uint32_t>(entry.FingerIndex); return true;
    case ITEM_PACKET_FINGER_INDEX:
        if (entry.ExtendedState & eESFiltersSwapped)
            word = entry.FingerIndex == 0 ? 1 : 0;
        else
            word = static_cast<uint32_t>(entry.FingerIndex);
        return true;
    case ITEM_PACKET_SEQUENCE: word = entry.SequenceNumber; return true;
    case ITEM_PACKET_TIME_STAMP: word = entry.TimeStamp; return true;
    case ITEM_PACKET_FINGER_STATE: word = entry.FingerState; return true;
    case ITEM_PACKET_EXTENDED_STATE: word = entry.ExtendedState; return true;
    case ITEM_PACKET_FINGER_ATTRIBUTE1: word = entry.FingerAttribute1; return true;
    case ITEM_PACKET_FINGER_ATTRIBUTE2: word = entry.FingerAttribute2; return true;
    case ITEM_PACKET_W: word = entry.W; return true;
    case ITEM_PACKET_X: word = static_cast<uint32_t>(entry.X); return true;
    case ITEM_PACKET_Y: word = static_cast<uint32_t>(entry.Y); return true;
    case ITEM_PACKET_Z: word = static_cast<uint32_t>(entry.Z); return true;
    case ITEM_PACKET_MOTION_X: word = static_cast<uint32_t>(entry.MotionX); return true;
    case ITEM_PACKET_MOTION_Y: word = static_cast<uint32_t>(entry.MotionY); return true;
    case ITEM_PACKET_MOTION_Z: word = static_cast<uint32_t>(entry.MotionZ); return true;
    case ITEM_PACKET_DELTA_X: word = static_cast<uint32_t>(entry.DeltaX); return true;
    case ITEM_PACKET_DELTA_Y: word = static_cast<uint32_t>(entry.DeltaY); return true;
    case ITEM_PACKET_WHEEL_DELTA: word = static_cast<uint32_t>(entry.WheelDelta); return true;
    case ITEM_PACKET_EXTRA_FINGER_STATE: word = entry.ExtraFingerState; return true;
    case ITEM_PACKET_RAW_X: word = entry.RawX; return true;
    case ITEM_PACKET_RAW_Y: word = entry.RawY; return true;
    case ITEM_PACKET_RAW_Z: word = entry.RawZ; return true;
    case ITEM_PACKET_RAW_W: word = entry.RawW; return true;
    case ITEM_PACKET_SUPPRESS_FLAGS: word = entry.SuppressFlags; return true;
    case ITEM_PACKET_FILTER_INDEX: word = entry.FilterIndex; return true;
    case ITEM_PACKET_FINGER_FORCE: word = entry.FingerForce; return true;
    case ITEM_PACKET_RAW_Z_COPY: word = entry.RawZCopy; return true;
    case ITEM_PACKET_GROUP: word = entry.GroupSequenceNumber; return true;
    case ITEM_PACKET_KIND: word = entry.PacketKind; return true;
    default: return false;
    }
}

// What a lookup finds nothing with: a zeroed entry of that finger, marked as scratch.
void MissingEntry(SProcessedPacket& entry, int32_t finger)
{
    std::memset(&entry, 0, sizeof entry);
    entry.FingerIndex = finger;
    entry.PacketKind = ePacketKindScratch;
}
}  // namespace

std::string TouchPadSemaphoreName(uint64_t number)
{
    return std::string(pszTOUCHPAD_SEMAPHORE_PREFIX) + std::to_string(number);
}

bool CreateTouchPadSemaphore(uint64_t& number, sem_t*& semaphore)
{
    const uint32_t pid = static_cast<uint32_t>(getpid());
    for (int attempt = 0; attempt < kSemaphoreAttempts; ++attempt)
    {
        const uint32_t counter = g_SemaphoreCounter.fetch_add(1) & ((1u << kCounterBits) - 1);
        const uint64_t candidate = (static_cast<uint64_t>(pid) << kCounterBits | counter) & 0xFFFFFFFFu;
        if (candidate == 0)
            continue;
        // Exclusive and private: a name already in use (by anyone) is never taken over.
        sem_t* created = sem_open(TouchPadSemaphoreName(candidate).c_str(), O_CREAT | O_EXCL, 0600, 0);
        if (created != SEM_FAILED)
        {
            number = candidate;
            semaphore = created;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

uint32_t (*CTouchPad::s_pfnFeedClock)() = nullptr;

uint32_t CTouchPad::FeedMilliseconds()
{
    if (s_pfnFeedClock)
        return s_pfnFeedClock();
    return GetTickCount();
}

// ---- Set-up ----

bool CTouchPad::SetupFeed(void* window, uint32_t message, uint32_t parameter, uint32_t flags, void* sink)
{
    {
        CObjectLock lock(*this);
        if (!SetupFeedLocked(window, message, parameter, flags, sink))
            return false;
    }
    // Registered after the object's lock is left: the notification thread takes the notification
    // object's lock before this object's.
    if (!(m_ulFeedFlags & TP_FEED_NO_NOTIFY))
        CTouchPadNotify::CreateOrConnectNotifyRequest(this);
    return true;
}

bool CTouchPad::SetupFeedLocked(void* window, uint32_t message, uint32_t parameter, uint32_t flags, void* sink)
{
    if (!(flags & TP_FEED_NOTIFICATIONS_ONLY) && !IsDevicePresent(m_ulDevice))
    {
        errno = kErrnoNoDevice;
        return false;
    }
    if (m_bFeedSetUp)
        CleanupFeed();
    m_Rings.Reset();
    m_ulLastDelivered = 0;
    OnSetupFeed();
    if (!(flags & TP_FEED_NOTIFICATIONS_ONLY) && !CreateEvent())
        return false;
    if (sink)
    {
        m_ulFeedFlags = flags | TP_FEED_SINK;
        m_ulPendingCount = 0;
        m_pFeedSink = sink;
    }
    else
    {
        m_pFeedWindow = window;
        m_ulFeedMessage = message;
        m_ulFeedParameter = parameter;
        m_ulFeedFlags = flags & ~TP_FEED_SINK;
    }
    if (!(flags & TP_FEED_NOTIFICATIONS_ONLY) && !CreateFeedThread())
    {
        DestroyEvent();
        m_pFeedWindow = nullptr;
        m_ulFeedMessage = 0;
        m_ulFeedParameter = 0;
        m_ulFeedFlags = 0;
        return false;
    }
    m_bFeedSetUp = 1;
    return true;
}

bool CTouchPad::CleanupFeed()
{
    CObjectLock lock(*this);
    if (!m_bFeedSetUp)
        return true;
    StopFeed();
    const bool thread = DestroyFeedThread();
    const bool event = DestroyEvent();
    m_pFeedWindow = nullptr;
    m_ulFeedMessage = 0;
    m_bFeedSetUp = 0;
    m_bStartRequested = 0;
    m_bStartFromTouchDown = 0;
    m_ulLastDelivered = 0;
    ResetFeedTimer();
    return thread && event;
}

bool CTouchPad::StartFeed(int fromTouchDown)
{
    CObjectLock lock(*this);
    if (!m_bFeedSetUp || (m_ulFeedFlags & TP_FEED_NOTIFICATIONS_ONLY))
        return false;
    m_bStartFromTouchDown = fromTouchDown ? 1 : 0;
    const int32_t newest = GetPacket(0);
    m_ulStartNewest = newest >= 0 ? static_cast<uint32_t>(newest) : kUnknownSequence;
    __atomic_store_n(&m_bStartRequested, 1u, __ATOMIC_RELEASE);
    AllowLock();
    m_iNextPacketAllowed = 1;
    AllowUnlock();
    if (!SetValue(ITEM_FEED_FLAGS, kFeedReportAndPost))
        return false;
    m_bFeedStarted = 1;
    return true;
}

bool CTouchPad::StopFeed()
{
    CObjectLock lock(*this);
    if (!m_bFeedSetUp)
        return false;
    if (m_bFeedStarted)
    {
        SetValue(ITEM_FEED_FLAGS, FEED_FLAGS_ONLY);
        m_bFeedStarted = 0;
    }
    return true;
}

uint32_t CTouchPad::EnableFeedReporting(int on, uint32_t bits)
{
    CObjectLock lock(*this);
    if (on)
    {
        uint32_t groups = 0;
        uint32_t capabilities = 0;
        GetValue(ITEM_PACKET_GROUP_MODE, groups);
        GetValue(ITEM_CAPABILITIES, capabilities);
        if (((bits & TP_FEED_GROUPS) && groups == 0) ||
            ((bits & TP_FEED_NO_FINGER) && (capabilities & 0x900) != 0x900) ||
            ((bits & TP_FEED_SECONDARY_FINGERS) && !(capabilities & 0x100)))
            return kInvalidArgument;
        m_ulFeedFlags |= bits;
    }
    else
        m_ulFeedFlags &= ~bits;
    if (m_bFeedStarted)
    {
        uint32_t current = 0;
        GetValue(ITEM_FEED_FLAGS, current);
        uint32_t mask = 0;
        if (bits & TP_FEED_GROUPS)
            mask |= FEED_PACKET_GROUPS;
        if (bits & TP_FEED_NO_FINGER)
            mask |= FEED_NO_FINGER_PACKETS;
        if (bits & TP_FEED_SECONDARY_FINGERS)
            mask |= FEED_SECONDARY_FINGERS;
        // Flags only: without it the driver would also take or release this process's cursor
        // suppression by FEED_SUPPRESS.
        current |= FEED_FLAGS_ONLY;
        SetValue(ITEM_FEED_FLAGS, on ? current | mask : current & ~mask);
    }
    if (bits & TP_FEED_GROUPS)
        InitializeRings();
    return 0;
}

// ---- The semaphore ----

bool CTouchPad::CreateEventForRing0(sem_t*& handle, uint64_t& number, const char* /*name*/)
{
    return CreateTouchPadSemaphore(number, handle);
}

void CTouchPad::DestroyEventForRing0(sem_t*& handle, uint64_t& number)
{
    if (!handle)
        return;
    sem_close(handle);
    sem_unlink(TouchPadSemaphoreName(number).c_str());
    handle = nullptr;
    number = 0;
}

bool CTouchPad::CreateEvent()
{
    CObjectLock lock(*this);
    if (!CreateEventForRing0(m_hFeedSemaphore, m_ullFeedSemaphoreNumber, nullptr))
        return false;
    const uint32_t items[] = {ITEM_FEED_EVENT, ITEM_FEED_FLAGS};
    const uint32_t values[] = {static_cast<uint32_t>(m_ullFeedSemaphoreNumber), FEED_FLAGS_ONLY};
    // No output: the driver would first read the old values, and a connection without a feed at
    // the driver has none, which fails the whole write.
    return DeviceRequest(API_REQUEST_SET, items, 2, values, 2, nullptr, 0);
}

bool CTouchPad::DestroyEvent()
{
    CObjectLock lock(*this);
    if (m_hFeedSemaphore)
    {
        DestroyEventForRing0(m_hFeedSemaphore, m_ullFeedSemaphoreNumber);
        const uint32_t items[] = {ITEM_FEED_EVENT, ITEM_FEED_FLAGS};
        const uint32_t values[] = {0, FEED_FLAGS_ONLY};
        DeviceRequest(API_REQUEST_SET, items, 2, values, 2, nullptr, 0);
    }
    return true;
}

// ---- The thread ----

bool CTouchPad::CreateFeedThread()
{
    CObjectLock lock(*this);
    if (m_hDriver == -1 || m_ulDevice == 0xFFFFFFFF)
        return false;
    if (m_bHasFeedThread)
        DestroyFeedThread();
    m_FeedTimer.lastTick = FeedMilliseconds();
    __atomic_store_n(&m_bFeedStop, 0u, __ATOMIC_RELAXED);
    if (pthread_create(&m_hFeedThread, nullptr, FeedThreadFunc, this) != 0)
        return false;
    m_bHasFeedThread = 1;
    return true;
}

bool CTouchPad::DestroyFeedThread()
{
    Lock();
    if (!m_bHasFeedThread)
    {
        Unlock();
        return true;
    }
    if (!m_hFeedSemaphore)
    {
        Unlock();
        return false;
    }
    // The feed thread reads the flag while it runs.
    __atomic_store_n(&m_bFeedStop, 1u, __ATOMIC_RELEASE);
    sem_post(m_hFeedSemaphore);
    const pthread_t thread = m_hFeedThread;
    m_bHasFeedThread = 0;
    // The join runs with the object's lock fully released: an interlocked sink on the feed thread
    // may be waiting for it in AllowNextPacket.
    const uint32_t depth = m_ulLockDepth;
    for (uint32_t i = 0; i < depth; ++i)
        Unlock();
    int cookie = 0;
    if (m_pfnJoinHook)
        m_pfnJoinHook(0, &cookie);
    if (!pthread_equal(thread, pthread_self()))
        pthread_join(thread, nullptr);
    else
    {
        // Torn down from inside its own hook: the thread ends once the hook returns.
        t_bLeaveFeedThread = true;
        pthread_detach(thread);
    }
    if (m_pfnJoinHook)
        m_pfnJoinHook(1, &cookie);
    for (uint32_t i = 0; i < depth; ++i)
        Lock();
    Unlock();
    return true;
}

void* CTouchPad::FeedThreadFunc(void* object)
{
    CTouchPad* self = static_cast<CTouchPad*>(object);
    // Each call into a hook may have torn this feed down; then the thread leaves at once.
    auto deliver = [self](uint32_t sequence, uint32_t pending) {
        self->m_ulLastDelivered = sequence;
        self->SendFeedPacket(sequence, pending);
        return !t_bLeaveFeedThread;
    };
    for (;;)
    {
        while (sem_wait(self->m_hFeedSemaphore) != 0 && errno == EINTR)
        {
        }
        // Every post that arrived meanwhile is handled by this one pass.
        while (sem_trywait(self->m_hFeedSemaphore) == 0)
        {
        }
        if (__atomic_load_n(&self->m_bFeedStop, __ATOMIC_ACQUIRE))
        {
            __atomic_store_n(&self->m_bFeedStop, 0u, __ATOMIC_RELAXED);
            return nullptr;
        }
        if (self->m_FeedTimer.on)
        {
            self->ProcessFeedTimer();
            if (t_bLeaveFeedThread)
                return nullptr;
        }

        const int32_t newest = self->GetPacket(0);
        if (newest < 0)
            continue;
        const uint32_t n = static_cast<uint32_t>(newest);
        const uint32_t last = self->m_ulLastDelivered;
        if (n == last)
            continue;
        // A start decides where only the first pass with something new begins: left standing after
        // a single packet, it would make a later burst skip to its newest and lose the rest.
        const bool starting = __atomic_exchange_n(&self->m_bStartRequested, 0u, __ATOMIC_ACQ_REL) != 0;
        if (n <= last + 1)
        {
            if (!deliver(n, 0))
                return nullptr;
            continue;
        }
        uint32_t next = last + 1;
        if (starting)
        {
            uint32_t touchDown = 0;
            if (self->m_bStartFromTouchDown && self->GetValue(ITEM_TOUCH_DOWN_SEQUENCE, touchDown) && touchDown != 0)
            {
                self->m_ulLastDelivered = touchDown - 1;
                if (n < touchDown)
                    continue;
                next = touchDown;
            }
            else
            {
                // What the driver held before the start is skipped, the packet current then stands
                // for it when nothing came after; every packet after the start is delivered.
                const uint32_t base = self->m_ulStartNewest;
                if (base == kUnknownSequence || n <= base || base < last)
                {
                    if (!deliver(n, 0))
                        return nullptr;
                    continue;
                }
                self->m_ulLastDelivered = base;
                next = base + 1;
            }
        }
        for (uint32_t i = next; i <= n && i != 0; ++i)
        {
            const int32_t read = self->GetPacket(i);
            if (read >= 0 && static_cast<uint32_t>(read) == i)
            {
                if (!deliver(i, n - i))
                    return nullptr;
                continue;
            }
            // Overwritten or lost: the catch-up ends at the newest packet.
            const int32_t latest = self->GetPacket(0);
            if (latest >= 0 && !deliver(static_cast<uint32_t>(latest), 0))
                return nullptr;
            break;
        }
    }
}

// ---- Delivery ----

void CTouchPad::SendFeedPacket(uint32_t sequence, uint32_t pending)
{
    CTouchPadPacket packet;
    if (!m_Rings.GetPacket(sequence & kRingSlotMask, 0, &packet))
        return;
    const int32_t finger = packet.m_Record.FingerIndex;
    if (finger >= 10)
        return;
    if (finger > 0 && !(m_ulFeedFlags & TP_FEED_SECONDARY_FINGERS))
        return;
    if (finger == -1 && !(m_ulFeedFlags & TP_FEED_NO_FINGER))
        return;
    if (m_ulFeedFlags & TP_FEED_SINK)
        return;
    __atomic_store_n(&m_ulPendingCount, pending, __ATOMIC_RELAXED);
    OnPacketArrivalPending(sequence, pending);
}

void CTouchPad::OnPacketArrival(uint32_t /*sequence*/)
{
    AllowLock();
    if (m_ulFeedMessage)
        m_iNextPacketAllowed = 0;
    AllowUnlock();
}

bool CTouchPad::AllowNextPacket(uint32_t sequence)
{
    if (!(m_ulFeedFlags & TP_FEED_INTERLOCKED) || (m_ulFeedFlags & TP_FEED_GROUPS))
        return false;
    CObjectLock lock(*this);
    CTouchPadPacket packet;
    if (!m_Rings.GetPacket((sequence + 1) & kRingSlotMask, 0, &packet))
        return false;
    if (packet.m_Record.SequenceNumber != sequence + 1 &&
        !m_Rings.GetPacket(m_ulLastDelivered & kRingSlotMask, 0, &packet))
        return false;
    AllowLock();
    m_iNextPacketAllowed = 1;
    AllowUnlock();
    const uint32_t found = packet.m_Record.SequenceNumber;
    if (found > sequence)
        OnPacketArrivalPending(found, m_ulLastDelivered - found);
    return true;
}

// ---- Reading packets ----

int32_t CTouchPad::GetPacket(uint32_t sequence)
{
    m_Rings.LockBuffers();
    struct SUnlock
    {
        CTouchPadPacketBuffers& rings;
        ~SUnlock() { rings.UnlockBuffers(); }
    } unlock{m_Rings};

    const bool groups = (m_ulFeedFlags & TP_FEED_GROUPS) != 0;
    if (groups && m_Cache.m_ulWords[74] != 0)
    {
        uint32_t* request = m_Rings.GetGroupRequest();
        TPgroupBuffer* record = m_Rings.GetGroupRecord();
        if (!request || !record)
            return -4;
        const uint32_t words = CTouchPadPacketBuffers::kGroupRequestWords;
        request[words - 2] = m_ulDevice;
        request[words - 1] = sequence;
        // A short answer must not leave an earlier read's words behind.
        std::memset(record, 0, kGroupRecordBytes);
        if (m_GroupQueue.IsShared())
            GetGroupFromSharedMemory(request, kGroupRecordBytes, record);
        else if (!TouchPadIoControl(API_REQUEST_GET, request, words * 4, record, kGroupRecordBytes, 0))
            return -1;
        const uint32_t group = record->GroupSequence;
        if (sequence != 0 && (group != sequence || record->Echo != sequence))
            return -1;
        m_Rings.SetGroup(group & kRingSlotMask, record);
    }

    uint32_t* request = m_Rings.GetPacketRequest();
    TPpacketBuffer* records = m_Rings.GetPacketRecords();
    const uint32_t packets = m_Rings.GetPacketsPerSlot();
    if (!request || !records || packets == 0)
        return -4;
    const uint32_t words = m_Rings.GetPacketRequestWords();
    request[0] = ITEM_SELECT_DEVICE;
    request[1] = sequence == 0 ? ITEM_PLACEHOLDER : (groups ? ITEM_CURSOR_GROUP : ITEM_CURSOR_SEQUENCE);
    request[2] = groups ? ITEM_CURSOR_FINGER : ITEM_PLACEHOLDER;
    request[words - 3] = m_ulDevice;
    request[words - 2] = sequence;
    request[words - 1] = 0;
    const uint32_t bytes = packets * sizeof(TPpacketBuffer);
    std::memset(records, 0, bytes);
    if (m_PacketQueue.IsShared())
    {
        if (!GetPacketFromSharedMemory(request, bytes, records))
            return -1;
    }
    else if (!TouchPadIoControl(API_REQUEST_GET, request, words * 4, records, bytes, 0))
        return -1;

    const uint32_t read = groups ? records[0].GroupSequenceNumber : records[0].SequenceNumber;
    if (sequence != 0 && (read != sequence || records[0].Echo != sequence))
        return -1;
    m_Rings.SetPacketGroup(read & kRingSlotMask, records);
    return static_cast<int32_t>(read);
}

bool CTouchPad::GetPacketFromSharedMemory(const uint32_t* request, uint32_t byteCount, TPpacketBuffer* records)
{
    const uint32_t packets = m_Rings.GetPacketsPerSlot();
    const uint32_t words = packets * TPpacketBuffer::kWords + 5;
    uint32_t sequence = request[words - 2];
    const uint32_t first = request[words - 1];
    const bool groups = (m_ulFeedFlags & TP_FEED_GROUPS) != 0;
    const uint32_t fingers = m_Cache.m_ulWords[72];
    const uint32_t fit = byteCount / sizeof(TPpacketBuffer);
    // The driver's finger cursor: a group read starts it at the first finger asked for, and the
    // last item of each packet moves it on, to -1 after the last finger (and from there to 0).
    uint32_t cursor = groups ? first : 0;
    for (uint32_t i = first; i < packets && i < fit; ++i)
    {
        SProcessedPacket entry;
        if (groups)
        {
            const int32_t finger = static_cast<int32_t>(cursor);
            const SProcessedPacket* found = m_PacketQueue.FindQGroupPacket(sequence, finger);
            // The entry is copied and checked against the writer: a changed one reads as missing.
            if (found->PacketKind == ePacketKindScratch || !m_PacketQueue.CopyQPacket(found->SequenceNumber, &entry) ||
                entry.FingerIndex != finger ||
                (sequence != 0 && entry.GroupSequenceNumber != sequence))
                MissingEntry(entry, finger);
        }
        else
        {
            // The newest may move on while it is copied: then the newer one is taken.
            bool copied = false;
            for (int attempt = 0; attempt < 4 && !copied; ++attempt)
            {
                const uint32_t wanted = sequence ? sequence : m_PacketQueue.GetNewestSequence();
                if (wanted == 0)
                    break;
                copied = m_PacketQueue.CopyQPacket(wanted, &entry);
                if (sequence)
                    break;
            }
            if (!copied)
            {
                if (sequence == 0 && m_PacketQueue.GetNewestSequence() != 0)
                    return false;
                MissingEntry(entry, 0);
                entry.PacketKind = sequence == 0 ? 0u : static_cast<uint32_t>(ePacketKindScratch);
            }
        }
        uint32_t* record = records[i].Words();
        std::memset(record, 0, sizeof(TPpacketBuffer));
        const uint32_t* items = request + i * TPpacketBuffer::kWords;
        for (int k = 0; k < TPpacketBuffer::kWords; ++k)
        {
            if (items[k] == ITEM_CURSOR_NEXT_FINGER)
            {
                cursor = cursor + 1 < fingers ? cursor + 1 : 0xFFFFFFFF;
                record[k] = cursor;
            }
            else
                EntryWord(items[k], entry, groups, m_ulDevice, record[k]);
        }
    }
    return true;
}

const SProcessedGroup* CTouchPad::GetGroupFromSharedMemory(const uint32_t* request, uint32_t byteCount,
                                                           TPgroupBuffer* record)
{
    const uint32_t words = CTouchPadPacketBuffers::kGroupRequestWords;
    const uint32_t wanted = request[words - 1];
    const SProcessedGroup* entry = m_GroupQueue.FindQGroup(wanted);
    // A copy taken while the writer refills the entry shows a changed number and reads as none.
    SProcessedGroup copy;
    const uint32_t before = __atomic_load_n(&entry->GroupSequenceNumber, __ATOMIC_ACQUIRE);
    std::memcpy(&copy, entry, sizeof copy);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (__atomic_load_n(&entry->GroupSequenceNumber, __ATOMIC_RELAXED) != before || copy.GroupSequenceNumber != before)
        std::memset(&copy, 0, sizeof copy);
    uint32_t* out = record->Words();
    const uint32_t limit = byteCount / 4 < static_cast<uint32_t>(TPgroupBuffer::kWords) ? byteCount / 4
                                                                                     : TPgroupBuffer::kWords;
    std::memset(out, 0, limit * 4);
    uint32_t k = 0;
    auto put = [&](uint32_t word, uint32_t value) {
        if (word < limit)
            out[word] = value;
    };
    for (uint32_t w = 0; w + 4 < words; ++w)
    {
        switch (request[w])
        {
        case ITEM_SELECT_DEVICE: put(0, m_ulDevice); break;
        case ITEM_CURSOR_GROUP: put(1, copy.GroupSequenceNumber); break;
        case ITEM_CURSOR_GROUP_RECORD: put(2, copy.GroupSequenceNumber); break;
        case ITEM_CURSOR_FORCE_FIRST: put(3 + 3 * k, copy.FirstValues[k]); break;
        case ITEM_CURSOR_FORCE_SECOND: put(4 + 3 * k, copy.SecondValues[k]); break;
        case ITEM_CURSOR_NEXT_FORCE:
            if (k < 3)
                ++k;
            break;
        default: break;
        }
    }
    return entry;
}

bool CTouchPad::GetPacketGroup(uint32_t sequence, CTouchPadPacket* packets)
{
    if (sequence == 0xFFFFFFFE)
    {
        const int32_t newest = GetPacket(0);
        if (newest < 0)
            return false;
        sequence = static_cast<uint32_t>(newest);
    }
    m_Rings.GetPacketGroup(sequence & kRingSlotMask, packets);
    return true;
}

bool CTouchPad::GetGroup(uint32_t sequence, CTouchPadPacket* packets, CTouchPadGroup* group)
{
    if (sequence == 0xFFFFFFFE)
    {
        const int32_t newest = GetPacket(0);
        if (newest < 0)
            return false;
        sequence = static_cast<uint32_t>(newest);
    }
    m_Rings.GetPacketGroup(sequence & kRingSlotMask, packets);
    m_Rings.GetGroup(sequence & kRingSlotMask, group);
    return true;
}

// ---- The feed timer and the window procedure ----

void CTouchPad::ResetFeedTimer()
{
    CObjectLock lock(*this);
    m_FeedTimer.on = 0;
    m_FeedTimer.period = kFeedTimerPeriod;
    m_FeedTimer.lastTick = FeedMilliseconds();
    m_FeedTimer.userValue = 0;
}

void CTouchPad::ProcessFeedTimer()
{
    const uint32_t now = FeedMilliseconds();
    const uint32_t period = m_FeedTimer.period ? m_FeedTimer.period : kFeedTimerPeriod;
    const uint32_t ticks = (now - m_FeedTimer.lastTick) / period;
    if (ticks == 0)
        return;
    m_FeedTimer.lastTick = now;
    if (!(m_ulFeedFlags & TP_FEED_SINK))
        OnFeedTimer(m_FeedTimer.userValue, ticks);
}

uint32_t CTouchPad::WndProc(void* /*window*/, uint32_t message, CTouchPad* object, uint32_t value)
{
    if (!object)
        return 1;
    switch (message)
    {
    case TP_MESSAGE_PACKET:
    {
        const uint32_t pending = __atomic_sub_fetch(&object->m_ulPendingCount, 1, __ATOMIC_ACQ_REL);
        object->OnPacketArrivalPending(value, pending);
        break;
    }
    case TP_MESSAGE_NOTIFICATION:
        object->OnDriverNotification(value);
        break;
    case TP_MESSAGE_FEED_TIMER:
        object->OnFeedTimer(object->m_FeedTimer.userValue, value);
        break;
    default:
        break;
    }
    return 1;
}
