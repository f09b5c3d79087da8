// Millisecond timers, one-shot or periodic, served by one scheduler thread for the whole driver.
// A tick runs on that thread with the server's input lock and then the driver API lock held and
// the timer-list lock released, so tick handlers are serialised with input processing and D-Bus
// requests and may start, stop or restart any timer, their own included.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

class CosTimer
{
public:
    CosTimer();
    // Stops the timer; a tick that is waiting for the locks is dropped.
    virtual ~CosTimer();
    CosTimer(const CosTimer&) = delete;
    CosTimer& operator=(const CosTimer&) = delete;

    // Called once per expiry on the scheduler thread with the input lock and the driver API lock held.
    virtual void OnTimerTick() {}

    // Starts the scheduler thread, once per process. The driver calls it at start-up.
    static void Initialize();

    // Each answers the previous active flag; a start first stops an active timer.
    uint32_t StartOneShotTimer(uint32_t milliseconds);
    // A periodic timer: the first tick is due one period from now; a period of 0 is a one-shot.
    uint32_t StartTimer(uint32_t milliseconds);
    uint32_t StopTimer();

    uint32_t IsActive() const;
    uint32_t GetPeriod() const;
    // The time of the next expiry on the scheduler clock; 0 while idle.
    uint64_t GetDueTime() const;

    // The scheduler clock: milliseconds of the monotonic clock.
    static uint64_t Now();

    // While held, expiries pass without their ticks: the driver holds them while no working driver
    // object exists, since the scheduler thread outlives every stop.
    static void HoldTicks(bool hold);

    // Tests: the scheduler reads its clock from clock (null: the monotonic clock again), and
    // WakeScheduler makes it look at the list now, as after a clock change.
    static void SetClockForTesting(uint64_t (*clock)());
    static void WakeScheduler();

protected:
    // Internal: list insertion, removal and expiry run with the timer-list lock held.
    static void Schedule(CosTimer* timer);
    static void Cancel(CosTimer* timer);
    static void Check();
    static void* Scheduler(void* argument);
    // Runs one expiry's tick under the input lock and the driver API lock.
    static void Deliver(CosTimer* timer);
    void DropPendingTick();

    CosTimer* m_pNext;
    uint32_t m_ulPeriod;
    uint64_t m_ullDue;
    uint32_t m_ulActive;

    static CosTimer* s_pActive;
    static pthread_mutex_t s_mActiveLock;
    static pthread_cond_t s_mActiveCond;
    static int s_aiWakeupPipe[2];
    static pthread_t s_tScheduler;
    static bool s_bSchedulerStarted;
    // The timer whose expiry the scheduler is about to tick; any start, stop or destruction of
    // that timer meanwhile clears it, so a stale tick is never delivered.
    static CosTimer* s_pPendingTick;
    static std::atomic<bool> s_bTicksHeld;
};
