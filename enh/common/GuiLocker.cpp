#include "GuiLocker.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <condition_variable>
#include <sys/syscall.h>
#include <unistd.h>
#include <mutex>

std::atomic<pthread_t> wxGuiLocker::m_pthreadID{pthread_t()};
std::atomic<int> wxGuiLocker::m_bLocked{0};

namespace
{
// A recursive lock that a thread can leave completely and take again to the same depth.
struct SShellLock
{
    std::mutex mutex;
    std::condition_variable freed;
    pthread_t owner = pthread_t();
    uint32_t depth = 0;
    uint32_t waiters = 0;
};

SShellLock& Shell()
{
    static SShellLock lock;
    return lock;
}

// Levels the calling thread gave up in a hook's mode 0, taken again in mode 1.
thread_local uint32_t t_ReleasedDepth = 0;

void TakeShell(uint32_t levels)
{
    if (levels == 0)
        return;
    SShellLock& shell = Shell();
    std::unique_lock<std::mutex> lock(shell.mutex);
    const pthread_t self = pthread_self();
    if (shell.depth == 0 || !pthread_equal(shell.owner, self))
    {
        ++shell.waiters;
        shell.freed.wait(lock, [&] { return shell.depth == 0; });
        --shell.waiters;
        shell.owner = self;
    }
    shell.depth += levels;
}

// Gives up levels of the calling thread's hold (all of them with all); the levels given up.
uint32_t GiveShell(bool all)
{
    SShellLock& shell = Shell();
    std::lock_guard<std::mutex> lock(shell.mutex);
    if (shell.depth == 0 || !pthread_equal(shell.owner, pthread_self()))
        return 0;
    const uint32_t given = all ? shell.depth : 1;
    shell.depth -= given;
    if (shell.depth == 0)
    {
        shell.owner = pthread_t();
        shell.freed.notify_all();
    }
    return given;
}

// The process's first thread, which runs the toolkit's loop; told without the toolkit, so that it
// also holds before (or without) the toolkit's start.
bool IsMainThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}
}  // namespace

void wxGuiLocker::LockShell()
{
    TakeShell(1);
}

void wxGuiLocker::UnlockShell()
{
    GiveShell(false);
}

uint32_t wxGuiLocker::ReleaseShell()
{
    return GiveShell(true);
}

void wxGuiLocker::RetakeShell(uint32_t levels)
{
    TakeShell(levels);
}

uint32_t wxGuiLocker::ShellDepth()
{
    SShellLock& shell = Shell();
    std::lock_guard<std::mutex> lock(shell.mutex);
    return shell.depth != 0 && pthread_equal(shell.owner, pthread_self()) ? shell.depth : 0;
}

uint32_t wxGuiLocker::ShellWaiters()
{
    SShellLock& shell = Shell();
    std::lock_guard<std::mutex> lock(shell.mutex);
    return shell.waiters;
}

void wxGuiLocker::Enter()
{
    TakeShell(1);
    wxMutexGuiEnter();
    m_pthreadID = pthread_self();
    m_bLocked = 1;
}

bool wxGuiLocker::TryEnter()
{
    {
        SShellLock& shell = Shell();
        std::lock_guard<std::mutex> lock(shell.mutex);
        const pthread_t self = pthread_self();
        if (shell.depth != 0 && !pthread_equal(shell.owner, self))
            return false;
        shell.owner = self;
        ++shell.depth;
    }
    wxMutexGuiEnter();
    m_pthreadID = pthread_self();
    m_bLocked = 1;
    return true;
}

void wxGuiLocker::Leave(int* held)
{
    if (held && pthread_equal(pthread_self(), m_pthreadID))
        *held = 1;
    wxMutexGuiLeave();
    m_bLocked = 0;
    GiveShell(false);
}

void wxGuiLocker::ThreadSyncHook(int mode, int* held)
{
    if (mode == 0)
    {
        // Only a holder leaves: another thread's hold (a feed thread inside its packet) stays. A
        // thread that merely shares a finished holder's id holds nothing and reports nothing.
        t_ReleasedDepth = GiveShell(true);
        if (held && t_ReleasedDepth != 0 && pthread_equal(pthread_self(), m_pthreadID))
            *held = 1;
        if (t_ReleasedDepth == 0)
            return;
        wxMutexGuiLeave();
        m_bLocked = 0;
        return;
    }
    if (mode != 1)
        return;
    const uint32_t depth = t_ReleasedDepth;
    t_ReleasedDepth = 0;
    if (IsMainThread() || (held && *held != 0 && depth != 0))
    {
        TakeShell(depth);
        wxMutexGuiEnter();
        m_bLocked = 1;
        m_pthreadID = pthread_self();
    }
}

void wxGuiLocker::CallAfter(std::function<void()> work)
{
    if (!work)
        return;
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app)
    {
        work();
        return;
    }
    // Queued events of one handler run in the order they were queued.
    app->CallAfter([work = std::move(work)]() {
        CShellHold hold;
        work();
    });
}
