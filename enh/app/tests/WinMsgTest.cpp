// Window timers, posted messages, the tick count and the exit flag of the application, on its real
// wx loop under Xvfb.
#include "EnhAppHarness.h"
#include "RecordingWndProc.h"

#include "RavlinEnhApp.h"
#include "WinMsg.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace
{
struct STick
{
    std::thread::id thread;
    HWND window;
    uint32_t message;
    uint64_t timerId;
    uint32_t tickCount;
};
std::mutex g_Lock;
std::vector<STick> g_Ticks;

void RecordTick(HWND window, uint32_t message, uint64_t timerId, uint32_t tickCount)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Ticks.push_back({std::this_thread::get_id(), window, message, timerId, tickCount});
}

size_t TicksOf(uint64_t timerId)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    size_t count = 0;
    for (const STick& tick : g_Ticks)
        count += tick.timerId == timerId;
    return count;
}

HWND Window(uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}
}  // namespace

class WinMsgTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        std::lock_guard<std::mutex> lock(g_Lock);
        g_Ticks.clear();
    }

    void TearDown() override
    {
        for (int slot = 1; slot <= CRavlinEnhApp::kWindowTimers && m_pApp; ++slot)
            m_pApp->KillTimer(nullptr, static_cast<uint64_t>(slot));
        EnhAppTest::TearDown();
    }
};

TEST_F(WinMsgTest, ATimerSetTwiceRunsInOneSlotAndTicksOnTheGuiThreadWithTheTickCount)
{
    const HWND window = Window(0x1234);
    EXPECT_EQ(1, m_pApp->SetTimer(window, 7, 20, RecordTick));
    EXPECT_EQ(1, m_pApp->SetTimer(window, 7, 20, RecordTick));
    EXPECT_EQ(2, SetTimer(window, 8, 100000, RecordTick)) << "the first timer holds one slot only";

    const uint32_t before = GetTickCount();
    ASSERT_TRUE(RunGuiLoopUntil([] { return TicksOf(7) >= 2; }));
    const uint32_t after = GetTickCount();
    std::lock_guard<std::mutex> lock(g_Lock);
    for (const STick& tick : g_Ticks)
    {
        EXPECT_EQ(std::this_thread::get_id(), tick.thread);
        EXPECT_EQ(window, tick.window);
        EXPECT_EQ(WM_TIMER, tick.message);
        EXPECT_EQ(7u, tick.timerId);
        EXPECT_LE(before, tick.tickCount);
        EXPECT_GE(after, tick.tickCount);
    }
    EXPECT_EQ(1, m_pApp->KillTimer(window, 7));
    EXPECT_EQ(0, m_pApp->KillTimer(window, 7));
    EXPECT_EQ(0, KillTimer(window, 9));
    EXPECT_EQ(1, KillTimer(window, 8));
}

TEST_F(WinMsgTest, AnEleventhTimerGetsNoSlot)
{
    for (uint64_t id = 101; id <= 110; ++id)
        EXPECT_EQ(static_cast<int64_t>(id - 100), m_pApp->SetTimer(Window(1), id, 100000, RecordTick));
    EXPECT_EQ(0, m_pApp->SetTimer(Window(1), 111, 1, RecordTick));
    EXPECT_EQ(0, m_pApp->KillTimer(Window(1), 111));
    EXPECT_EQ(0, m_pApp->SetTimer(Window(2), 5, 1, nullptr)) << "a timer needs a procedure";
    for (uint64_t id = 101; id <= 110; ++id)
        EXPECT_EQ(1, m_pApp->KillTimer(Window(1), id));
}

TEST_F(WinMsgTest, TheSlotOfTheSamePairIsReusedAndKillTimerMatchesThePairBeforeASlotNumber)
{
    const HWND w = Window(0x10);
    const HWND x = Window(0x20);
    EXPECT_EQ(1, m_pApp->SetTimer(w, 1, 100000, RecordTick));
    EXPECT_EQ(2, m_pApp->SetTimer(w, 7, 100000, RecordTick));
    EXPECT_EQ(1, m_pApp->KillTimer(w, 1));
    // Slot 0 is free, but slot 1 runs (w, 7): it is restarted, not doubled.
    EXPECT_EQ(2, m_pApp->SetTimer(w, 7, 15, RecordTick));
    EXPECT_EQ(1, m_pApp->SetTimer(x, 99, 100000, RecordTick));

    // Slots: 0 (x, 99), 1 (w, 7), 2 (w, 1). Killing (w, 1) must not stop slot 0, which the number 1 names.
    EXPECT_EQ(3, m_pApp->SetTimer(w, 1, 100000, RecordTick));
    EXPECT_EQ(1, m_pApp->KillTimer(w, 1));
    EXPECT_EQ(3, m_pApp->SetTimer(Window(0x30), 5, 100000, RecordTick)) << "slot 2 is the one that was freed";
    EXPECT_EQ(1, m_pApp->KillTimer(x, 99));

    // With no slot holding the pair, a number names its busy slot: 2 is (w, 7).
    ASSERT_TRUE(RunGuiLoopUntil([] { return TicksOf(7) >= 1; }));
    EXPECT_EQ(1, m_pApp->KillTimer(nullptr, 2));
    EXPECT_EQ(0, m_pApp->KillTimer(w, 7));
    EXPECT_EQ(0, m_pApp->KillTimer(nullptr, 9)) << "slot 8 is free";
    EXPECT_EQ(1, m_pApp->KillTimer(nullptr, 3));
}

TEST_F(WinMsgTest, TheTickCountNeverGoesBack)
{
    const uint32_t first = GetTickCount();
    uint32_t last = first;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (last - first < 30 && std::chrono::steady_clock::now() < deadline)
    {
        const uint32_t now = GetTickCount();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GE(last - first, 30u);
}

TEST_F(WinMsgTest, AMessagePostedFromAnotherThreadReachesTheWindowProcedureOnTheGuiThread)
{
    EXPECT_EQ(static_cast<wxEvtHandler*>(m_pApp), GetAppEventHandler());
    ASSERT_TRUE(RunGuiLoopWhile([] {
        PostMessage(GetAppEventHandler(), 0x8123, 5, 0x10005);
        PostMessage(GetAppEventHandler(), 0xFFFFFFFF, 0xFFFFFFFF00000005ull, -2);
        PostMessage(nullptr, 0x8124, 0, 0);
        CRecordingWndProc::WaitForCalls(2);
    }));
    const std::vector<SWndProcCall> calls = CRecordingWndProc::Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(std::this_thread::get_id(), calls[0].thread);
    EXPECT_EQ(nullptr, calls[0].window);
    EXPECT_EQ(0x8123u, calls[0].message);
    EXPECT_EQ(5u, calls[0].wParam);
    EXPECT_EQ(0x10005, calls[0].lParam);
    EXPECT_EQ(0xFFFFFFFFu, calls[1].message);
    EXPECT_EQ(0xFFFFFFFF00000005ull, calls[1].wParam);
    EXPECT_EQ(-2, calls[1].lParam);
}

TEST_F(WinMsgTest, PostQuitMessageOnlySetsTheExitFlagWhichTheExitTimerActsOn)
{
    PostQuitMessage(3);
    EXPECT_TRUE(CRavlinEnhApp::s_bExit);
    EXPECT_EQ(0u, CRecordingWndProc::CallCount());
    // The loop still runs: a posted message is handled.
    PostMessage(GetAppEventHandler(), 0x10, 0, 0);
    ASSERT_TRUE(RunGuiLoopUntil([] { return CRecordingWndProc::CallCount() == 1; }));

    // The exit timer's tick ends the loop by itself.
    wxTimer exitTick(m_pApp, CRavlinEnhApp::kExitTimerId);
    bool timedOut = false;
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        timedOut = true;
        wxTheApp->ExitMainLoop();
    });
    exitTick.Start(5);
    watchdog.StartOnce(60000);
    wxTheApp->MainLoop();
    exitTick.Stop();
    watchdog.Stop();
    EXPECT_FALSE(timedOut);
}

TEST_F(WinMsgTest, TheApplicationHoldsTheLockOfItsDisplay)
{
    const std::string& display = CEnhAppEnvironment::DisplayName();
    EXPECT_TRUE(m_pApp->GetLock().IsHeld());
    EXPECT_EQ("RavlinEnhLock." + display.substr(1),
              m_pApp->GetLock().m_sPath.substr(m_pApp->GetLock().m_sPath.rfind('/') + 1));
}
