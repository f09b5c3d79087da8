// The GUI lock without the toolkit's loop: the guard, the device API's join hook in both modes and
// from the threads that matter, and the exclusion between a guard and the GUI thread's hold.
#include "GuiLocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(GuiLockerTest, GuardRecordsItsThreadAndLeavesOnEveryWayOut)
{
    {
        wxGuiLocker lock;
        EXPECT_EQ(wxGuiLocker::m_bLocked, 1);
        EXPECT_TRUE(pthread_equal(wxGuiLocker::m_pthreadID, pthread_self()));
        EXPECT_EQ(wxGuiLocker::ShellDepth(), 1u);
    }
    EXPECT_EQ(wxGuiLocker::m_bLocked, 0);
    EXPECT_EQ(wxGuiLocker::ShellDepth(), 0u);
    try
    {
        wxGuiLocker lock;
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_EQ(wxGuiLocker::ShellDepth(), 0u);
}

TEST(GuiLockerTest, TryEnterNeverWaitsForAnotherHolder)
{
    // Free: taken, and again by its holder, one level each.
    ASSERT_TRUE(wxGuiLocker::TryEnter());
    ASSERT_TRUE(wxGuiLocker::TryEnter());
    EXPECT_EQ(wxGuiLocker::ShellDepth(), 2u);
    // Held here: another thread is refused at once and takes nothing.
    bool taken = true;
    uint32_t depth = 1;
    std::thread other([&] {
        taken = wxGuiLocker::TryEnter();
        depth = wxGuiLocker::ShellDepth();
    });
    other.join();
    EXPECT_FALSE(taken);
    EXPECT_EQ(depth, 0u);
    wxGuiLocker::Leave(nullptr);
    wxGuiLocker::Leave(nullptr);
    EXPECT_EQ(wxGuiLocker::ShellDepth(), 0u);
}

TEST(GuiLockerTest, HookLeavesCompletelyAndComesBackAsDeepForTheHolder)
{
    std::thread holder([] {
        wxGuiLocker outer;
        wxGuiLocker::CShellHold inner;
        ASSERT_EQ(wxGuiLocker::ShellDepth(), 2u);
        int held = 0;
        wxGuiLocker::ThreadSyncHook(0, &held);
        EXPECT_EQ(held, 1);
        EXPECT_EQ(wxGuiLocker::m_bLocked, 0);
        EXPECT_EQ(wxGuiLocker::ShellDepth(), 0u);
        // Meanwhile another thread gets in and out.
        std::thread other([] { wxGuiLocker lock; });
        other.join();
        wxGuiLocker::ThreadSyncHook(1, &held);
        EXPECT_EQ(wxGuiLocker::ShellDepth(), 2u);
        EXPECT_EQ(wxGuiLocker::m_bLocked, 1);
    });
    holder.join();
    EXPECT_EQ(wxGuiLocker::ShellDepth(), 0u);
}

TEST(GuiLockerTest, HookFromAThreadThatDidNotHoldLeavesTheLockUntaken)
{
    std::thread stranger([] {
        int held = 0;
        wxGuiLocker::ThreadSyncHook(0, &held);
        EXPECT_EQ(held, 0);
        wxGuiLocker::ThreadSyncHook(1, &held);
        EXPECT_EQ(wxGuiLocker::ShellDepth(), 0u);
        EXPECT_EQ(wxGuiLocker::m_bLocked, 0);
    });
    stranger.join();
    // The main thread re-enters even without a hold of its own.
    int held = 0;
    wxGuiLocker::ThreadSyncHook(0, &held);
    wxGuiLocker::ThreadSyncHook(1, &held);
    EXPECT_EQ(wxGuiLocker::m_bLocked, 1);
    EXPECT_TRUE(pthread_equal(wxGuiLocker::m_pthreadID, pthread_self()));
    wxGuiLocker::Leave(nullptr);
}

TEST(GuiLockerTest, HookNeverLeavesAHoldOfAnotherThread)
{
    // A feed thread inside its packet holds the lock while another thread joins through the hook.
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::thread feed([&] {
        wxGuiLocker lock;
        entered = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!entered)
        std::this_thread::yield();
    std::thread joiner([] {
        int held = 0;
        wxGuiLocker::ThreadSyncHook(0, &held);
        EXPECT_EQ(held, 0);
    });
    joiner.join();
    EXPECT_EQ(wxGuiLocker::m_bLocked, 1) << "the feed thread's hold stands";
    EXPECT_FALSE(wxGuiLocker::TryEnter()) << "and still excludes others";
    release = true;
    feed.join();
    EXPECT_EQ(wxGuiLocker::m_bLocked, 0);
}

TEST(GuiLockerTest, GuardWaitsForTheGuiThreadsHold)
{
    std::atomic<bool> entered{false};
    std::thread feed;
    {
        wxGuiLocker::CShellHold hold;
        feed = std::thread([&] {
            wxGuiLocker lock;
            entered = true;
        });
        // The feed thread cannot get in while the hold lasts; give it every chance to try.
        for (int i = 0; i < 100 && !entered; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(entered);
    }
    feed.join();
    EXPECT_TRUE(entered);
}

TEST(GuiLockerTest, HandOffWithoutApplicationRunsAtOnce)
{
    int ran = 0;
    wxGuiLocker::CallAfter([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}
