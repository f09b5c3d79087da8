#include "TouchPadNotify.h"

#include "TouchPad.h"

#include <cerrno>

CTouchPadNotify g_touchPadNotifyObject;
CTouchPadNotify* g_ptouchPadNotifyObject = &g_touchPadNotifyObject;

CTouchPadNotify::CTouchPadNotify()
    : m_hSemaphore(nullptr), m_hThread(), m_bHasThread(0), m_bStop(0), m_ulLastSeen(0), m_ullSemaphoreNumber(0),
      m_pSlots()
{
}

CTouchPadNotify::~CTouchPadNotify()
{
    DestroyNotifyThread();
    if (g_ptouchPadNotifyObject == this)
        g_ptouchPadNotifyObject = nullptr;
}

CTouchPadNotify* CTouchPadNotify::GetGlobalObject() { return g_ptouchPadNotifyObject; }

bool CTouchPadNotify::CreateNotifyThread()
{
    Lock();
    DestroyNotifyThread();
    if (!CreateTouchPadSemaphore(m_ullSemaphoreNumber, m_hSemaphore))
    {
        m_hSemaphore = nullptr;
        m_ullSemaphoreNumber = 0;
        Unlock();
        return false;
    }
    // The connection and the registration come first, so that the caller learns whether the
    // driver will post at all; notifications from before the start are not delivered.
    uint32_t bySemaphores = 0;
    uint32_t reason = 0;
    int64_t newest = -1;
    const bool registered = OpenDriver() && (GetDriverValue(ITEM_NOTIFY_BY_FEEDS, bySemaphores), true) &&
                            SetDriverValue(ITEM_NOTIFY_EVENT, static_cast<uint32_t>(m_ullSemaphoreNumber));
    if (registered)
        newest = GetNotification(reason, 0);
    m_ulLastSeen = newest > 0 ? static_cast<uint32_t>(newest) : 0;
    __atomic_store_n(&m_bStop, 0, __ATOMIC_RELAXED);
    if (!registered || pthread_create(&m_hThread, nullptr, NotifyThreadFunc, this) != 0)
    {
        CloseDriver();
        sem_close(m_hSemaphore);
        sem_unlink(TouchPadSemaphoreName(m_ullSemaphoreNumber).c_str());
        m_hSemaphore = nullptr;
        m_ullSemaphoreNumber = 0;
        Unlock();
        return false;
    }
    m_bHasThread = 1;
    Unlock();
    return true;
}

bool CTouchPadNotify::DestroyNotifyThread()
{
    if (!m_bHasThread)
        return true;
    if (!m_hSemaphore)
        return false;
    // The notification thread reads the flag while it runs.
    __atomic_store_n(&m_bStop, 1, __ATOMIC_RELEASE);
    sem_post(m_hSemaphore);
    sem_post(m_hSemaphore);
    if (!pthread_equal(m_hThread, pthread_self()))
        pthread_join(m_hThread, nullptr);
    else
        pthread_detach(m_hThread);
    sem_close(m_hSemaphore);
    sem_unlink(TouchPadSemaphoreName(m_ullSemaphoreNumber).c_str());
    m_hSemaphore = nullptr;
    m_ullSemaphoreNumber = 0;
    m_bHasThread = 0;
    // The driver would go on posting the removed semaphore for this connection.
    CloseDriver();
    return true;
}

void* CTouchPadNotify::NotifyThreadFunc(void* object)
{
    CTouchPadNotify* self = static_cast<CTouchPadNotify*>(object);
    for (;;)
    {
        while (sem_wait(self->m_hSemaphore) != 0 && errno == EINTR)
        {
        }
        if (__atomic_load_n(&self->m_bStop, __ATOMIC_ACQUIRE))
            break;
        uint32_t reason = 0;
        const int64_t newest = self->GetNotification(reason, 0);
        if (newest < 0 || static_cast<uint32_t>(newest) == self->m_ulLastSeen)
            continue;
        const uint32_t n = static_cast<uint32_t>(newest);
        if (n > self->m_ulLastSeen + 1)
        {
            for (uint32_t i = self->m_ulLastSeen + 1; i <= n && i != 0; ++i)
            {
                uint32_t older = 0;
                if (self->GetNotification(older, i) == static_cast<int64_t>(i))
                    NotificationAPC(older);
            }
        }
        else
            NotificationAPC(reason);
        self->m_ulLastSeen = n;
    }
    __atomic_store_n(&self->m_bStop, 0, __ATOMIC_RELAXED);
    return nullptr;
}

int64_t CTouchPadNotify::GetNotification(uint32_t& reason, uint32_t sequence)
{
    const uint32_t input[] = {sequence ? ITEM_NOTIFY_READ_SEQUENCE : ITEM_PLACEHOLDER, ITEM_NOTIFY_SEQUENCE,
                              ITEM_NOTIFY_CODE, 0, sequence};
    uint32_t output[3] = {0, 0, 0};
    if (!TouchPadIoControl(API_REQUEST_GET, input, sizeof input, output, sizeof output, 0))
        return -1;
    if (sequence == 0)
    {
        reason = output[2];
        return output[1];
    }
    if (output[0] != sequence || output[1] != sequence)
        return -1;
    reason = output[2];
    return sequence;
}

void CTouchPadNotify::NotificationAPC(uint32_t reason)
{
    CTouchPadNotify* notify = g_ptouchPadNotifyObject;
    if (!notify)
        return;
    for (int slot = 0; slot < kSlots; ++slot)
    {
        notify->Lock();
        if (CTouchPadBase* object = notify->m_pSlots[slot])
            object->PostDriverNotification(reason);
        notify->Unlock();
    }
}

bool CTouchPadNotify::CreateOrConnectNotify(CTouchPadBase* object)
{
    Lock();
    if (!m_bHasThread && !CreateNotifyThread())
    {
        Unlock();
        return false;
    }
    bool placed = false;
    for (int slot = 0; slot < kSlots && !placed; ++slot)
    {
        if (m_pSlots[slot] == object)
            placed = true;
        else if (!m_pSlots[slot])
        {
            m_pSlots[slot] = object;
            placed = true;
        }
    }
    Unlock();
    return placed;
}

bool CTouchPadNotify::CreateOrConnectNotifyRequest(CTouchPadBase* object)
{
    CTouchPadNotify* notify = GetGlobalObject();
    return notify && notify->CreateOrConnectNotify(object);
}

void CTouchPadNotify::ReleaseOrDestroyNotify(CTouchPadBase* object)
{
    int used = 0;
    for (int slot = 0; slot < kSlots; ++slot)
    {
        Lock();
        if (m_pSlots[slot] == object)
            m_pSlots[slot] = nullptr;
        if (m_pSlots[slot])
            ++used;
        Unlock();
    }
    if (used == 0)
        DestroyNotifyThread();
}

bool CTouchPadNotify::ReleaseOrDestroyNotifyRequest(CTouchPadBase* object)
{
    CTouchPadNotify* notify = GetGlobalObject();
    if (!notify)
        return false;
    notify->ReleaseOrDestroyNotify(object);
    return true;
}

bool CTouchPadNotify::RegisterNotificationAPC(int on)
{
    const uint32_t address = on ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&CTouchPadNotify::NotificationAPC)) : 0;
    return SetDriverValue(ITEM_NOTIFY_APC, address);
}

int CTouchPadNotify::CountRegistered()
{
    Lock();
    int used = 0;
    for (CTouchPadBase* object : m_pSlots)
        if (object)
            ++used;
    Unlock();
    return used;
}
