// The GUI lock's model with the application's wx loop under Xvfb: the GUI thread holds the lock
// while it handles a message, a timer or a hand-off, and gives it up whenever its loop waits, the
// nested loop of a modal dialog opened inside a window message included, so that a feed thread
// gets in while the dialog stays open and the GUI thread goes on as deep as it held the lock.
#include "EnhAppHarness.h"
#include "GuiLocker.h"
#include "RecordingWndProc.h"
#include "WinMsg.h"

#include <wx/dialog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr uint32_t kConfigureMessage = 0x9002;
constexpr uint64_t kTimerId = 0x5150;

std::atomic<bool> g_bInDialog{false};
std::atomic<bool> g_bDialogDone{false};
std::atomic<uint32_t> g_ulDepthInMessage{0};
std::atomic<uint32_t> g_ulDepthAfterDialog{0};
std::atomic<uint32_t> g_ulDepthInTimer{0};
wxDialog* g_pDialog = nullptr;

// The guard as a feed thread takes it, tried until deadline instead of waiting without an end.
bool EnterWithin(std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (wxGuiLocker::TryEnter())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
}  // namespace

class GuiLoopHoldTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        if (IsSkipped())
            return;
        g_bInDialog = false;
        g_bDialogDone = false;
        g_ulDepthInMessage = 0;
        g_ulDepthAfterDialog = 0;
        g_ulDepthInTimer = 0;
        wxGuiLocker::BeginGuiThreadHold();
    }
    void TearDown() override
    {
        if (m_pApp)
        {
            KillTimer(nullptr, kTimerId);
            wxGuiLocker::EndGuiThreadHold();
        }
        CRecordingWndProc::SetAnswer(nullptr);
        EnhAppTest::TearDown();
    }
};

TEST_F(GuiLoopHoldTest, AModalDialogInsideAWindowMessageLetsAFeedThreadInAndTheLockComesBackAsDeep)
{
    EXPECT_TRUE(wxGuiLocker::IsGuiThreadHoldBegun());
    // Held from the hold's beginning, outside any loop.
    EXPECT_EQ(1u, wxGuiLocker::ShellDepth());
    CRecordingWndProc::SetAnswer([](uint32_t message, uint64_t, int64_t) -> int64_t {
        if (message != kConfigureMessage)
            return 0;
        g_ulDepthInMessage = wxGuiLocker::ShellDepth();
        wxDialog dialog(nullptr, wxID_ANY, "Configure");
        g_pDialog = &dialog;
        dialog.Bind(wxEVT_INIT_DIALOG, [](wxInitDialogEvent& event) {
            g_bInDialog = true;
            event.Skip();
        });
        dialog.ShowModal();
        g_pDialog = nullptr;
        g_bInDialog = false;
        g_ulDepthAfterDialog = wxGuiLocker::ShellDepth();
        g_bDialogDone = true;
        return 7;
    });
    bool enteredWhileOpen = false;
    bool dialogStillOpen = false;
    bool enteredAfter = false;
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        PostMessage(GetAppEventHandler(), kConfigureMessage, 0x40, (2 << 16) | 5);
        ASSERT_TRUE(WaitUntilTrue([] { return g_bInDialog.load(); }));
        // The dialog's loop waits for events: the feed thread gets the lock while it stays open.
        enteredWhileOpen = EnterWithin(std::chrono::seconds(30));
        if (enteredWhileOpen)
        {
            dialogStillOpen = g_bInDialog;
            wxGuiLocker::Leave(nullptr);
        }
        wxGuiLocker::CallAfter([] {
            if (g_pDialog)
                g_pDialog->EndModal(wxID_OK);
        });
        ASSERT_TRUE(WaitUntilTrue([] { return g_bDialogDone.load(); }));
        // And after it closed, while the application's own loop waits.
        enteredAfter = EnterWithin(std::chrono::seconds(30));
        if (enteredAfter)
            wxGuiLocker::Leave(nullptr);
    }));
    EXPECT_TRUE(enteredWhileOpen);
    EXPECT_TRUE(dialogStillOpen);
    EXPECT_TRUE(enteredAfter);
    // The hold's level and the message's: the message went on as deep as it held the lock.
    EXPECT_EQ(2u, g_ulDepthInMessage.load());
    EXPECT_EQ(2u, g_ulDepthAfterDialog.load());
    EXPECT_EQ(1u, wxGuiLocker::ShellDepth());
}

TEST_F(GuiLoopHoldTest, TimersAndHandOffsRunHeldAndWaitWhileAFeedThreadHoldsTheLock)
{
    static std::atomic<int> s_lTicks{0};
    static std::atomic<bool> s_bHeldByFeed{false};
    static std::atomic<int> s_lTicksWhileFeedHeld{0};
    s_lTicks = 0;
    s_bHeldByFeed = false;
    s_lTicksWhileFeedHeld = 0;
    ASSERT_NE(0, SetTimer(nullptr, kTimerId, 5, [](HWND, uint32_t, uint64_t, uint32_t) {
        g_ulDepthInTimer = wxGuiLocker::ShellDepth();
        ++s_lTicks;
        if (s_bHeldByFeed)
            ++s_lTicksWhileFeedHeld;
    }));
    std::atomic<uint32_t> handOffDepth{0};
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        ASSERT_TRUE(WaitUntilTrue([] { return s_lTicks >= 2; }));
        ASSERT_TRUE(EnterWithin(std::chrono::seconds(30)));
        s_bHeldByFeed = true;
        wxGuiLocker::CallAfter([&handOffDepth] { handOffDepth = wxGuiLocker::ShellDepth(); });
        // The GUI thread comes back from its wait for the next tick and waits for the lock.
        EXPECT_TRUE(WaitUntilTrue([] { return wxGuiLocker::ShellWaiters() > 0; }));
        s_bHeldByFeed = false;
        wxGuiLocker::Leave(nullptr);
        EXPECT_TRUE(WaitUntilTrue([&] { return handOffDepth.load() != 0 && s_lTicks >= 4; }));
    }));
    EXPECT_EQ(0, s_lTicksWhileFeedHeld.load());
    // The hold's level, the timer's or the hand-off's own.
    EXPECT_EQ(2u, g_ulDepthInTimer.load());
    EXPECT_EQ(2u, handOffDepth.load());
}
