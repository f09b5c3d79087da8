// The process's one receiver of driver notifications: a named semaphore registered with the driver,
// a thread that wakes on it, reads the new entries of the driver's notification ring and hands each
// reason to the objects registered in its 50 slots.
#pragma once

#include "TouchPadBase.h"

#include <cstdint>
#include <pthread.h>
#include <semaphore.h>

class CTouchPadNotify : private CTouchPadBase
{
public:
    static const int kSlots = 50;

    CTouchPadNotify();
    ~CTouchPadNotify() override;

    static int InitializeGlobalObject() { return 1; }
    static int CleanupGlobalObject() { return 1; }
    static CTouchPadNotify* GetGlobalObject();

    // Registers the semaphore with the driver and starts the thread: false when either fails.
    bool CreateNotifyThread();
    bool DestroyNotifyThread();
    static void* NotifyThreadFunc(void* object);
    // The newest sequence (sequence 0) or the given one with its reason; -1 when the read fails or
    // the entry holds another sequence.
    int64_t GetNotification(uint32_t& reason, uint32_t sequence);
    static void NotificationAPC(uint32_t reason);
    bool CreateOrConnectNotify(CTouchPadBase* object);
    static bool CreateOrConnectNotifyRequest(CTouchPadBase* object);
    void ReleaseOrDestroyNotify(CTouchPadBase* object);
    static bool ReleaseOrDestroyNotifyRequest(CTouchPadBase* object);
    bool RegisterNotificationAPC(int on);

    // For the owners and tests.
    int HasThread() const { return m_bHasThread; }
    uint64_t GetSemaphoreNumber() const { return m_ullSemaphoreNumber; }
    uint32_t GetLastSeen() const { return m_ulLastSeen; }
    int CountRegistered();
    using CTouchPadBase::Lock;
    using CTouchPadBase::Unlock;

private:
    sem_t* m_hSemaphore;
    pthread_t m_hThread;
    int m_bHasThread;
    volatile int32_t m_bStop;
    uint32_t m_ulLastSeen;
    uint64_t m_ullSemaphoreNumber;
    CTouchPadBase* m_pSlots[kSlots];
};

extern CTouchPadNotify g_touchPadNotifyObject;
extern CTouchPadNotify* g_ptouchPadNotifyObject;
