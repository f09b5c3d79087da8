// What the GUI lock excludes with the daemon's application and its wx loop under Xvfb. The
// toolkit's own GUI mutex (wxMutexGuiEnter, wx 3.2 on GTK 3) lets the GUI thread's timers run
// while another thread holds it; the lock the feed threads take (wxGuiLocker) holds the
// application's window timers and window messages back until it is left.
#include "EnhAppHarness.h"
#include "GuiLocker.h"
#include "RecordingWndProc.h"
#include "WinMsg.h"

#include <wx/thread.h>

#include <gtest/gtest.h>

#include <atomic>

static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
std::atomic<bool> g_bHeld{false};
std::atomic<int> g_lTicks{0};
std::atomic<int> g_lTicksWhileHeld{0};

void CountTick(HWND, uint32_t, uint64_t, uint32_t)
{
    ++g_lTicks;
    if (g_bHeld)
        ++g_lTicksWhileHeld;
}

const uint64_t kTimerId = 0x4711;
}  // namespace

class GuiLockWindowTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        g_bHeld = false;
        g_lTicks = 0;
        g_lTicksWhileHeld = 0;
    }
    void TearDown() override
    {
        if (m_pApp)
            KillTimer(nullptr, kTimerId);
        EnhAppTest::TearDown();
    }
};

TEST_F(GuiLockWindowTest, TheToolkitsMutexAloneLetsTimersRun)
{
    ASSERT_NE(SetTimer(nullptr, kTimerId, 5, &CountTick), 0);
    ASSERT_TRUE(RunGuiLoopWhile([] {
        wxMutexGuiEnter();
        g_bHeld = true;
        WaitUntilTrue([] { return g_lTicksWhileHeld >= 2; });
        g_bHeld = false;
        wxMutexGuiLeave();
    }));
    EXPECT_GE(g_lTicksWhileHeld, 2);
}

TEST_F(GuiLockWindowTest, TheGuardHoldsTimersAndMessagesBackUntilItIsLeft)
{
    ASSERT_NE(SetTimer(nullptr, kTimerId, 5, &CountTick), 0);
    ASSERT_TRUE(RunGuiLoopWhile([] {
        {
            wxGuiLocker lock;
            g_bHeld = true;
            PostMessage(GetAppEventHandler(), 0x8123, 1, 2);
            // The GUI thread comes to the lock with a timer tick or the message and waits there.
            EXPECT_TRUE(WaitUntilTrue([] { return wxGuiLocker::ShellWaiters() > 0; }));
            EXPECT_EQ(g_lTicksWhileHeld, 0);
            EXPECT_EQ(CRecordingWndProc::CallCount(), 0u);
            g_bHeld = false;
        }
        EXPECT_TRUE(WaitUntilTrue([] { return g_lTicks >= 2 && CRecordingWndProc::CallCount() == 1; }));
    }));
    EXPECT_EQ(g_lTicksWhileHeld, 0);
}

TEST_F(GuiLockWindowTest, HandOffsRunOnTheGuiThreadInCallOrder)
{
    std::vector<int> order;
    std::atomic<bool> onGui{true};
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        wxGuiLocker lock;
        for (int i = 0; i < 3; ++i)
            wxGuiLocker::CallAfter([&order, &onGui, i] {
                order.push_back(i);
                if (!wxThread::IsMain())
                    onGui = false;
            });
    }));
    ASSERT_TRUE(RunGuiLoopUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onGui);
}

TEST_F(GuiLockWindowTest, TimersStartedAndStoppedOnAFeedThreadTickOnTheGuiThread)
{
    static std::atomic<bool> s_bOffGui{false};
    s_bOffGui = false;
    auto tick = [](HWND window, uint32_t message, uint64_t id, uint32_t time) {
        if (!wxThread::IsMain())
            s_bOffGui = true;
        CountTick(window, message, id, time);
    };
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        {
            wxGuiLocker lock;
            EXPECT_NE(SetTimer(nullptr, kTimerId, 5, tick), 0);
        }
        EXPECT_TRUE(WaitUntilTrue([] { return g_lTicks >= 2; }));
        wxGuiLocker lock;
        EXPECT_EQ(KillTimer(nullptr, kTimerId), 1);
    }));
    EXPECT_FALSE(s_bOffGui);
    // The stopped timer stays stopped while another one ticks on.
    const int stoppedTicks = g_lTicks;
    static std::atomic<int> s_lOtherTicks{0};
    s_lOtherTicks = 0;
    ASSERT_NE(SetTimer(nullptr, kTimerId + 1, 5, [](HWND, uint32_t, uint64_t, uint32_t) { ++s_lOtherTicks; }), 0);
    ASSERT_TRUE(RunGuiLoopUntil([] { return s_lOtherTicks >= 3; }));
    KillTimer(nullptr, kTimerId + 1);
    EXPECT_EQ(g_lTicks, stoppedTicks);
}
