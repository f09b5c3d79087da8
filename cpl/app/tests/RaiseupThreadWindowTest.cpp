// The raise-up thread over a semaphore whose waits this test scripts at the C library's edge: this
// program's sem_wait answers the test's semaphore from a script (a post, a signal, a semaphore that
// went away) and hands every other semaphore (the device API's) to the C library. An interrupted
// wait is waited again, a post raises the main window, and a wait that fails otherwise ends the
// thread at once instead of spinning on it.
#include "CplAppHarness.h"

#include <wx/frame.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace
{
std::mutex g_ScriptLock;
sem_t* g_pScripted = nullptr;
// Per call: 0 a post arrived, else the errno of a failed wait. Past its end a wait never returns.
std::deque<int> g_Script;
std::atomic<int> g_iCalls{0};
}  // namespace

extern "C" int sem_wait(sem_t* semaphore)
{
    {
        std::unique_lock<std::mutex> hold(g_ScriptLock);
        if (semaphore == g_pScripted && g_pScripted)
        {
            ++g_iCalls;
            if (g_Script.empty())
            {
                hold.unlock();
                // A thread that waits again after the script blocks here for good.
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            }
            const int answer = g_Script.front();
            g_Script.pop_front();
            if (answer == 0)
                return 0;
            errno = answer;
            return -1;
        }
    }
    using SemWait = int (*)(sem_t*);
    static const SemWait real = reinterpret_cast<SemWait>(dlsym(RTLD_NEXT, "sem_wait"));
    return real(semaphore);
}

namespace
{
class RaiseupThreadTest : public CplAppTest
{
};

TEST_F(RaiseupThreadTest, RetriesOnlyAnInterruptedWaitRaisesOnAPostAndEndsWhenTheSemaphoreFails)
{
    sem_t semaphore;
    ASSERT_EQ(0, sem_init(&semaphore, 0, 0));
    {
        std::lock_guard<std::mutex> hold(g_ScriptLock);
        g_pScripted = &semaphore;
        g_iCalls = 0;
        g_Script = {EINTR, 0, EINTR, EINVAL};
    }
    // The top window counts the raises it is asked for.
    wxFrame* top = new wxFrame(nullptr, wxID_ANY, "Mouse Properties");
    int raises = 0;
    top->Bind(wxEVT_CPLRAISEUP_MSG, [&](wxCommandEvent&) { ++raises; });
    m_pApp->SetTopWindow(top);

    std::atomic<bool> ended{false};
    std::thread waiter([&] {
        CRavlinCplApp::RaiseupThreadFunc(&semaphore);
        ended = true;
    });
    const bool endedInTime = PumpGuiUntil([&] { return ended.load() && raises == 1; }, 10000);
    EXPECT_TRUE(endedInTime) << g_iCalls << " waits, " << raises << " raises";
    EXPECT_EQ(4, g_iCalls.load()) << "two interrupted waits waited again, one post, one failure that ends it";
    EXPECT_EQ(1, raises);
    if (endedInTime)
        waiter.join();
    else
        waiter.detach();  // blocked for good in the scripted wait
    {
        std::lock_guard<std::mutex> hold(g_ScriptLock);
        g_pScripted = nullptr;
    }
    m_pApp->SetTopWindow(nullptr);
    top->Destroy();
    if (endedInTime)
        sem_destroy(&semaphore);
}
}  // namespace
