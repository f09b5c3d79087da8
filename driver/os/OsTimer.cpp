#include "OsTimer.h"

#include "OsAPI.h"
#include "OsDriverHooks.h"
#include "XBridge.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

CosTimer* CosTimer::s_pActive = nullptr;
// Recursive from the start: the start functions take it a second time through StopTimer.
pthread_mutex_t CosTimer::s_mActiveLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
pthread_cond_t CosTimer::s_mActiveCond = PTHREAD_COND_INITIALIZER;
int CosTimer::s_aiWakeupPipe[2] = {-1, -1};
pthread_t CosTimer::s_tScheduler{};
bool CosTimer::s_bSchedulerStarted = false;
CosTimer* CosTimer::s_pPendingTick = nullptr;
std::atomic<bool> CosTimer::s_bTicksHeld{false};

void CosTimer::HoldTicks(bool hold) { s_bTicksHeld = hold; }

namespace
{
std::atomic<uint64_t (*)()> g_TestClock{nullptr};

// Lock held: makes the scheduler re-examine the list, whether it waits on the pipe or on the condition.
void WakeLocked(int pipeWriteEnd)
{
    if (pipeWriteEnd >= 0)
    {
        const char one = 1;
        // Non-blocking: a full pipe already holds a wake-up.
        ssize_t ignored = write(pipeWriteEnd, &one, 1);
        (void)ignored;
    }
}

class CListLock
{
public:
    explicit CListLock(pthread_mutex_t* lock) : m_pLock(lock) { pthread_mutex_lock(m_pLock); }
    ~CListLock() { pthread_mutex_unlock(m_pLock); }
    CListLock(const CListLock&) = delete;
    CListLock& operator=(const CListLock&) = delete;

private:
    pthread_mutex_t* m_pLock;
};
}  // namespace

CosTimer::CosTimer() : m_pNext(nullptr), m_ulPeriod(0), m_ullDue(0), m_ulActive(0) {}

CosTimer::~CosTimer() { StopTimer(); }

uint64_t CosTimer::Now()
{
    if (uint64_t (*clock)() = g_TestClock.load())
        return clock();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

void CosTimer::SetClockForTesting(uint64_t (*clock)())
{
    g_TestClock.store(clock);
    WakeScheduler();
}

void CosTimer::WakeScheduler()
{
    CListLock lock(&s_mActiveLock);
    WakeLocked(s_aiWakeupPipe[1]);
    pthread_cond_signal(&s_mActiveCond);
}

void CosTimer::Initialize()
{
    CListLock lock(&s_mActiveLock);
    if (s_bSchedulerStarted)
        return;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&s_tScheduler, &attributes, &CosTimer::Scheduler, nullptr) == 0)
        s_bSchedulerStarted = true;
    pthread_attr_destroy(&attributes);
}

uint32_t CosTimer::StartOneShotTimer(uint32_t milliseconds)
{
    CListLock lock(&s_mActiveLock);
    const uint32_t previous = m_ulActive;
    if (m_ulActive)
        StopTimer();
    DropPendingTick();
    m_ulPeriod = 0;
    m_ullDue = Now() + milliseconds;
    m_ulActive = 1;
    Schedule(this);
    return previous;
}

uint32_t CosTimer::StartTimer(uint32_t milliseconds)
{
    CListLock lock(&s_mActiveLock);
    const uint32_t previous = m_ulActive;
    if (m_ulActive)
        StopTimer();
    DropPendingTick();
    m_ulPeriod = milliseconds;
    m_ullDue = Now() + milliseconds;
    m_ulActive = 1;
    Schedule(this);
    return previous;
}

uint32_t CosTimer::StopTimer()
{
    CListLock lock(&s_mActiveLock);
    const uint32_t previous = m_ulActive;
    if (m_ulActive)
    {
        Cancel(this);
        m_ullDue = 0;
    }
    m_ulActive = 0;
    DropPendingTick();
    return previous;
}

uint32_t CosTimer::IsActive() const
{
    CListLock lock(&s_mActiveLock);
    return m_ulActive;
}

uint32_t CosTimer::GetPeriod() const
{
    CListLock lock(&s_mActiveLock);
    return m_ulPeriod;
}

uint64_t CosTimer::GetDueTime() const
{
    CListLock lock(&s_mActiveLock);
    return m_ullDue;
}

void CosTimer::DropPendingTick()
{
    if (s_pPendingTick == this)
        s_pPendingTick = nullptr;
}

void CosTimer::Schedule(CosTimer* timer)
{
    if (!s_pActive)
    {
        timer->m_pNext = nullptr;
        s_pActive = timer;
        pthread_cond_signal(&s_mActiveCond);
        // The scheduler may still sit in its timed wait for a timer stopped since; the pipe ends it.
        WakeLocked(s_aiWakeupPipe[1]);
        return;
    }
    if (timer->m_ullDue > s_pActive->m_ullDue)
    {
        CosTimer* previous = s_pActive;
        while (previous->m_pNext && previous->m_pNext->m_ullDue < timer->m_ullDue)
            previous = previous->m_pNext;
        timer->m_pNext = previous->m_pNext;
        previous->m_pNext = timer;
        return;
    }
    // A new earliest timer: the scheduler recomputes its wait.
    timer->m_pNext = s_pActive;
    s_pActive = timer;
    WakeLocked(s_aiWakeupPipe[1]);
}

void CosTimer::Cancel(CosTimer* timer)
{
    for (CosTimer** link = &s_pActive; *link; link = &(*link)->m_pNext)
    {
        if (*link == timer)
        {
            *link = timer->m_pNext;
            break;
        }
    }
    timer->m_pNext = nullptr;
}

void CosTimer::Check()
{
    uint64_t now = Now();
    CosTimer* timer = s_pActive;
    while (timer)
    {
        if (timer->m_ullDue > now)
        {
            timer = timer->m_pNext;
            now = Now();
            continue;
        }
        Cancel(timer);
        if (timer->m_ulPeriod == 0)
        {
            timer->m_ullDue = 0;
            timer->m_ulActive = 0;
        }
        else if (timer->m_ulActive)
        {
            // On the grid: a late periodic timer catches up with one tick per missed period.
            timer->m_ullDue += timer->m_ulPeriod;
            Schedule(timer);
        }
        s_pPendingTick = timer;
        pthread_mutex_unlock(&s_mActiveLock);
        Deliver(timer);
        pthread_mutex_lock(&s_mActiveLock);
        now = Now();
        timer = s_pActive;
    }
}

void CosTimer::Deliver(CosTimer* timer)
{
    // The input lock also keeps the driver instance in place: the server creates and deletes the
    // driver while holding it.
    const int inputState = XBridgeBlockSIGIO();
    CosAPI* api = OsDriverInstanceAPI();
    if (api)
        api->LockAPI();
    bool deliver;
    {
        CListLock lock(&s_mActiveLock);
        deliver = s_pPendingTick == timer;
        s_pPendingTick = nullptr;
    }
    if (deliver && api && !s_bTicksHeld)
        timer->OnTimerTick();
    if (api)
        api->UnlockAPI();
    XBridgeUnblockSIGIO(inputState);
}

void* CosTimer::Scheduler(void* /*argument*/)
{
    XBridgeBlockSignalsForThread();
    pthread_mutex_lock(&s_mActiveLock);
    // Made under the list lock, so starters see either no pipe or a whole one.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        s_aiWakeupPipe[0] = ends[0];
        s_aiWakeupPipe[1] = ends[1];
    }
    for (;;)
    {
        if (!s_pActive)
            pthread_cond_wait(&s_mActiveCond, &s_mActiveLock);
        Check();
        if (!s_pActive)
            continue;
        const int32_t wait = static_cast<int32_t>(s_pActive->m_ullDue - Now());
        if (wait <= 0)
            continue;
        const int readEnd = s_aiWakeupPipe[0];
        pthread_mutex_unlock(&s_mActiveLock);
        fd_set readable;
        FD_ZERO(&readable);
        if (readEnd >= 0)
            FD_SET(readEnd, &readable);
        timeval timeout{wait / 1000, (wait % 1000) * 1000};
        const int ready = select(readEnd + 1, &readable, nullptr, nullptr, &timeout);
        if (ready > 0 && readEnd >= 0 && FD_ISSET(readEnd, &readable))
        {
            // One wake-up is enough for any number of starts.
            char bytes[64];
            while (read(readEnd, bytes, sizeof(bytes)) > 0)
            {
            }
        }
        pthread_mutex_lock(&s_mActiveLock);
    }
    return nullptr;
}
