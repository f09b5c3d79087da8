#include "OsTimer.h"
#include "TempRoot.h"
#include "TestDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <random>
#include <thread>
#include <tuple>

namespace
{
const auto kBound = std::chrono::seconds(10);

struct STick
{
    int timer;
    uint64_t now;      // the scheduler clock at the tick
    uint64_t nextDue;  // the timer's due time during its tick
};

// The ticks of a test's timers, in delivery order.
class CTickJournal
{
public:
    void Add(const STick& tick)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Ticks.push_back(tick);
        m_Changed.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, kBound, [&] { return m_Ticks.size() >= count; });
    }
    std::vector<STick> Ticks()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Ticks;
    }
    size_t CountOf(int timer)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return static_cast<size_t>(std::count_if(m_Ticks.begin(), m_Ticks.end(), [timer](const STick& t) { return t.timer == timer; }));
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<STick> m_Ticks;
};

class CJournalTimer : public CosTimer
{
public:
    CJournalTimer(CTickJournal& journal, int id) : m_Journal(journal), m_Id(id) {}
    // Stopped as driver code stops its timers, under the input and API locks, so that no tick of
    // this timer runs while it goes away.
    ~CJournalTimer() override
    {
        if (!m_bStopUnderLocks)
            return;
        const int inputState = XBridgeBlockSIGIO();
        CosAPI* api = CosDriver::GetInstanceAPI();
        if (api)
            api->LockAPI();
        StopTimer();
        if (api)
            api->UnlockAPI();
        XBridgeUnblockSIGIO(inputState);
    }

    void OnTimerTick() override
    {
        // Journaled after the handler, so a test that saw the tick sees all the handler did.
        const STick tick{m_Id, CosTimer::Now(), GetDueTime()};
        if (m_OnTick)
            m_OnTick(*this);
        m_Journal.Add(tick);
    }

    static pthread_mutex_t* ListLock() { return &s_mActiveLock; }

    std::function<void(CJournalTimer&)> m_OnTick;
    bool m_bStopUnderLocks = true;

private:
    CTickJournal& m_Journal;
    int m_Id;
};

std::atomic<uint64_t> g_FakeNow{0};
std::atomic<int> g_FakeNowReads{0};
uint64_t FakeNow()
{
    ++g_FakeNowReads;
    return g_FakeNow.load();
}

// Polls a condition that another thread makes true, for at most the bound.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The real scheduler thread on a driver with an API lock; the fake bridge stands in for the server.
class TimerTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        CFakeXBridge::ClearRegistrations();
        m_pDriver = new CTestDriver;
        CosTimer::Initialize();
    }
    void TearDown() override
    {
        CosTimer::SetClockForTesting(nullptr);
        DeleteDriver();
    }

    // As the server does it: in device control, under its input lock.
    void DeleteDriver()
    {
        const int inputState = XBridgeBlockSIGIO();
        delete m_pDriver;
        m_pDriver = nullptr;
        XBridgeUnblockSIGIO(inputState);
    }

    void UseFakeClock(uint64_t now)
    {
        g_FakeNow = now;
        CosTimer::SetClockForTesting(&FakeNow);
    }
    void SetFakeClock(uint64_t now)
    {
        g_FakeNow = now;
        CosTimer::WakeScheduler();
    }

    // Returns once the scheduler has dealt with every expiry due so far: a zero one-shot has ticked.
    void Drain()
    {
        CTickJournal journal;
        CJournalTimer sentinel(journal, -1);
        sentinel.StartOneShotTimer(0);
        ASSERT_TRUE(journal.WaitFor(1));
    }

    CTestDriver* m_pDriver = nullptr;
};

TEST_F(TimerTest, TimersDueTogetherTickInReverseStartOrder)
{
    UseFakeClock(2000);
    CTickJournal journal;
    CJournalTimer first(journal, 1), second(journal, 2), earlier(journal, 3);
    first.StartOneShotTimer(5);
    second.StartOneShotTimer(5);
    earlier.StartOneShotTimer(3);
    SetFakeClock(2005);
    ASSERT_TRUE(journal.WaitFor(3));
    const std::vector<STick> ticks = journal.Ticks();
    EXPECT_EQ(3, ticks[0].timer);
    EXPECT_EQ(2, ticks[1].timer);
    EXPECT_EQ(1, ticks[2].timer);
}

TEST_F(TimerTest, LatePeriodicTimerCatchesUpOnItsGrid)
{
    UseFakeClock(1000);
    CTickJournal journal;
    CJournalTimer timer(journal, 1);
    EXPECT_EQ(0u, timer.StartTimer(10));
    EXPECT_EQ(1010u, timer.GetDueTime());

    // The scheduler is held up 35 ms: three ticks in a row, each a period further on.
    SetFakeClock(1035);
    ASSERT_TRUE(journal.WaitFor(3));
    // Then it runs on its grid, not 10 ms after the late ticks.
    SetFakeClock(1040);
    ASSERT_TRUE(journal.WaitFor(4));
    SetFakeClock(1050);
    ASSERT_TRUE(journal.WaitFor(5));
    timer.StopTimer();
    Drain();

    const std::vector<STick> ticks = journal.Ticks();
    ASSERT_EQ(5u, ticks.size());
    const uint64_t expectedNow[] = {1035, 1035, 1035, 1040, 1050};
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        EXPECT_EQ(1020u + 10 * i, ticks[i].nextDue) << "tick " << i;
        EXPECT_EQ(expectedNow[i], ticks[i].now) << "tick " << i;
    }
}

TEST_F(TimerTest, StartStopAndRestartAnswerThePreviousActiveFlag)
{
    UseFakeClock(5000);  // frozen: nothing expires in this test
    CTickJournal journal;
    CJournalTimer timer(journal, 1);

    EXPECT_EQ(0u, timer.StopTimer());
    EXPECT_EQ(0u, timer.IsActive());
    EXPECT_EQ(0u, timer.GetDueTime());

    EXPECT_EQ(0u, timer.StartOneShotTimer(100));
    EXPECT_EQ(5100u, timer.GetDueTime());
    g_FakeNow = 5010;
    EXPECT_EQ(1u, timer.StartOneShotTimer(50));  // restarting moves it
    EXPECT_EQ(5060u, timer.GetDueTime());
    EXPECT_EQ(0u, timer.GetPeriod());
    EXPECT_EQ(1u, timer.StartTimer(20));
    EXPECT_EQ(5030u, timer.GetDueTime());
    EXPECT_EQ(20u, timer.GetPeriod());

    EXPECT_EQ(1u, timer.StopTimer());
    EXPECT_EQ(0u, timer.IsActive());
    EXPECT_EQ(0u, timer.GetDueTime());
    EXPECT_EQ(0u, timer.StopTimer());

    SetFakeClock(9000);
    Drain();
    EXPECT_EQ(0u, journal.CountOf(1));
}

TEST_F(TimerTest, TimerStartedWhileTheSchedulerWaitsForAStoppedOneTicksAtOnce)
{
    UseFakeClock(7000);
    CTickJournal journal;
    CJournalTimer far(journal, 1), soon(journal, 2);
    g_FakeNowReads = 0;
    far.StartTimer(3600 * 1000);
    // The scheduler has examined the list (two reads) and computed its hour-long wait (a third).
    ASSERT_TRUE(Eventually([] { return g_FakeNowReads >= 1 + 3; }));
    far.StopTimer();
    soon.StartOneShotTimer(0);
    ASSERT_TRUE(journal.WaitFor(1));
    EXPECT_EQ(2, journal.Ticks()[0].timer);
}

// A lone one-shot timer ticks exactly once, whichever way it was started.
class LoneOneShotTest : public TimerTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LoneOneShotTest, TicksExactlyOnce)
{
    CTickJournal journal;
    CJournalTimer timer(journal, 1);
    if (GetParam())
        timer.StartTimer(0);
    else
        timer.StartOneShotTimer(1);
    ASSERT_TRUE(journal.WaitFor(1));
    EXPECT_EQ(0u, timer.IsActive());
    EXPECT_EQ(0u, timer.GetDueTime());
    EXPECT_EQ(0u, timer.GetPeriod());
    Drain();
    EXPECT_EQ(1u, journal.CountOf(1));
}

INSTANTIATE_TEST_SUITE_P(StartedAs, LoneOneShotTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "StartTimerZero" : "OneShot"; });

TEST_F(TimerTest, TickRunsOnTheSchedulerThreadUnderInputThenApiLockWithTheListLockFree)
{
    struct
    {
        bool inputHeld = false, apiHeld = false, listTaken = true, sigioBlocked = false;
        pthread_t thread{};
    } seen;
    CTickJournal journal;
    CJournalTimer timer(journal, 1);
    timer.m_OnTick = [&](CJournalTimer&) {
        seen.inputHeld = CFakeXBridge::InputLockDepth() > 0;
        seen.apiHeld = MutexTaken(m_pDriver->GetAPILock());
        seen.listTaken = MutexTaken(CJournalTimer::ListLock());
        sigset_t blocked;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        seen.sigioBlocked = sigismember(&blocked, SIGIO) == 1;
        seen.thread = pthread_self();
    };
    timer.StartOneShotTimer(0);
    ASSERT_TRUE(journal.WaitFor(1));

    EXPECT_TRUE(seen.inputHeld);
    EXPECT_TRUE(seen.apiHeld);
    EXPECT_FALSE(seen.listTaken);
    EXPECT_TRUE(seen.sigioBlocked);
    EXPECT_FALSE(pthread_equal(seen.thread, pthread_self()));
    // The scheduler thread's first call toward the server blocked the server's signals.
    EXPECT_EQ("XBridgeBlockSignalsForThread", CFakeXBridge::FirstCallOf(seen.thread));
    EXPECT_TRUE(CFakeXBridge::SignalsBlockedOn(seen.thread));
}

TEST_F(TimerTest, TicksStartStopAndRestartTimersTheirOwnIncluded)
{
    CTickJournal journal;
    CJournalTimer rearming(journal, 1), periodic(journal, 2), victim(journal, 3), killer(journal, 4), started(journal, 5);
    std::atomic<int> rearmingTicks{0}, periodicTicks{0};
    // A one-shot timer that re-arms itself from its own tick, three times.
    rearming.m_OnTick = [&](CJournalTimer& self) {
        if (++rearmingTicks < 4)
        {
            EXPECT_EQ(0u, self.StartOneShotTimer(1));
        }
    };
    // A periodic timer that stops itself on its second tick.
    periodic.m_OnTick = [&](CJournalTimer& self) {
        if (++periodicTicks == 2)
        {
            EXPECT_EQ(1u, self.StopTimer());
        }
    };
    // A tick that stops one timer and starts another.
    killer.m_OnTick = [&](CJournalTimer&) {
        EXPECT_EQ(1u, victim.StopTimer());
        EXPECT_EQ(0u, started.StartOneShotTimer(0));
    };
    victim.StartTimer(3600 * 1000);
    rearming.StartOneShotTimer(1);
    periodic.StartTimer(2);
    killer.StartOneShotTimer(3);

    ASSERT_TRUE(journal.WaitFor(4 + 2 + 1 + 1));
    Drain();
    EXPECT_EQ(4u, journal.CountOf(1));
    EXPECT_EQ(2u, journal.CountOf(2));
    EXPECT_EQ(0u, journal.CountOf(3));
    EXPECT_EQ(1u, journal.CountOf(4));
    EXPECT_EQ(1u, journal.CountOf(5));
    EXPECT_EQ(0u, periodic.IsActive());
    EXPECT_EQ(0u, victim.IsActive());
}

TEST_F(TimerTest, TickWithoutDriverInstanceDoesNothing)
{
    DeleteDriver();
    ASSERT_EQ(nullptr, CosDriver::s_instance);
    CTickJournal journal;
    CJournalTimer first(journal, 1), second(journal, 2);
    first.StartOneShotTimer(0);
    ASSERT_TRUE(Eventually([&] { return !first.IsActive(); }));
    // The scheduler takes the second expiry only after it has finished with the first.
    second.StartOneShotTimer(0);
    ASSERT_TRUE(Eventually([&] { return !second.IsActive(); }));
    EXPECT_TRUE(journal.Ticks().empty());
}

// An expiry whose timer is stopped, destroyed or restarted while the scheduler waits for the
// locks is not ticked; the caller holds the API lock alone or, as driver entries do, the input
// lock and then the API lock.
enum EWindowAction
{
    eStop,
    eDestroy,
    eRestart,
};

typedef std::tuple<bool, EWindowAction> TWindow;

class TimerLockWindowTest : public TimerTest, public ::testing::WithParamInterface<TWindow>
{
};

std::string WindowName(const ::testing::TestParamInfo<TWindow>& info)
{
    static const char* const actions[] = {"Stop", "Destroy", "Restart"};
    return std::string(std::get<0>(info.param) ? "InputAndApiLock" : "ApiLock") + actions[std::get<1>(info.param)];
}

TEST_P(TimerLockWindowTest, ExpiryIsNotTickedAfterItsTimerChanged)
{
    const bool holdInputLock = std::get<0>(GetParam());
    const EWindowAction action = std::get<1>(GetParam());
    CTickJournal journal;
    auto* timer = new CJournalTimer(journal, 1);
    timer->m_bStopUnderLocks = false;
    {
        const int inputState = holdInputLock ? XBridgeBlockSIGIO() : 0;
        m_pDriver->LockAPI();
        timer->StartOneShotTimer(0);
        // Expired: the scheduler now waits for the locks with the tick in hand. (No early return
        // here: it would leave the locks taken.)
        EXPECT_TRUE(Eventually([&] { return !timer->IsActive(); }));
        switch (action)
        {
        case eStop:
            EXPECT_EQ(0u, timer->StopTimer());
            break;
        case eDestroy:
            delete timer;
            timer = nullptr;
            break;
        case eRestart:
            EXPECT_EQ(0u, timer->StartOneShotTimer(0));
            break;
        }
        m_pDriver->UnlockAPI();
        if (holdInputLock)
            XBridgeUnblockSIGIO(inputState);
    }
    if (action == eRestart)
    {
        ASSERT_TRUE(journal.WaitFor(1));
    }
    Drain();
    EXPECT_EQ(action == eRestart ? 1u : 0u, journal.CountOf(1));
    if (timer)
    {
        const int inputState = XBridgeBlockSIGIO();
        m_pDriver->LockAPI();
        delete timer;
        m_pDriver->UnlockAPI();
        XBridgeUnblockSIGIO(inputState);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, TimerLockWindowTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(eStop, eDestroy, eRestart)), WindowName);

// Start and stop from several threads while the scheduler ticks; run under the thread sanitizer too.
class CStormTimer : public CosTimer
{
public:
    void OnTimerTick() override
    {
        ++m_Ticks;
        if (m_pPeer)
        {
            thread_local std::minstd_rand random(7);
            switch (random() % 4)
            {
            case 0:
                m_pPeer->StartOneShotTimer(random() % 3);
                break;
            case 1:
                m_pPeer->StopTimer();
                break;
            case 2:
                StartOneShotTimer(random() % 3);
                break;
            default:
                break;
            }
        }
        ++*m_pTotal;
    }

    std::atomic<int> m_Ticks{0};
    CStormTimer* m_pPeer = nullptr;
    std::atomic<int>* m_pTotal = nullptr;
};

class TimerConcurrencyTest : public TimerTest
{
};

TEST_F(TimerConcurrencyTest, StartAndStopFromSeveralThreadsAgainstTheRunningScheduler)
{
    const size_t kTimers = 8;
    const int kThreads = 4;
    const int kMinimumRounds = 2000;
    const int kMinimumTicks = 200;
    std::atomic<int> total{0};
    std::array<CStormTimer, kTimers> timers;
    for (size_t i = 0; i < kTimers; ++i)
    {
        timers[i].m_pPeer = &timers[(i + 1) % kTimers];
        timers[i].m_pTotal = &total;
    }

    const auto deadline = std::chrono::steady_clock::now() + kBound;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::minstd_rand random(t + 1);
            // Half the threads call as driver code does, under the input and API locks.
            const bool underLocks = t % 2 == 0;
            for (int round = 0; round < kMinimumRounds || (total < kMinimumTicks && std::chrono::steady_clock::now() < deadline);
                 ++round)
            {
                CStormTimer& timer = timers[random() % kTimers];
                const int inputState = underLocks ? XBridgeBlockSIGIO() : 0;
                if (underLocks)
                    m_pDriver->LockAPI();
                switch (random() % 3)
                {
                case 0:
                    timer.StartOneShotTimer(random() % 3);
                    break;
                case 1:
                    timer.StartTimer(1 + random() % 3);
                    break;
                default:
                    timer.StopTimer();
                    break;
                }
                if (underLocks)
                {
                    m_pDriver->UnlockAPI();
                    XBridgeUnblockSIGIO(inputState);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GE(total.load(), kMinimumTicks);

    std::array<int, kTimers> ticksAtStop{};
    {
        CDriverLocks locks(m_pDriver);
        for (size_t i = 0; i < kTimers; ++i)
        {
            timers[i].StopTimer();
            ticksAtStop[i] = timers[i].m_Ticks;
        }
    }
    Drain();
    for (size_t i = 0; i < kTimers; ++i)
        EXPECT_EQ(ticksAtStop[i], timers[i].m_Ticks.load()) << "timer " << i << " ticked after it was stopped";
}

TEST_F(TimerConcurrencyTest, TimersDestroyedUnderTheApiLockAreNeverTicked)
{
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
    {
        threads.emplace_back([&, t] {
            std::minstd_rand random(t + 11);
            for (int round = 0; round < 500; ++round)
            {
                auto* timer = new CStormTimer;
                timer->m_pTotal = &total;
                timer->StartOneShotTimer(random() % 2);
                // Give the scheduler a chance to expire it before it goes.
                if (random() % 2)
                    std::this_thread::yield();
                CDriverLocks locks(m_pDriver);
                delete timer;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Drain();
}
}  // namespace
