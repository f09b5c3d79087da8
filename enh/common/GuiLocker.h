// The GUI lock of the daemon and the control panel. Threads other than the GUI thread (the device
// API's feed threads) take it before they touch objects of the GUI thread. On wx 3.2 with GTK 3
// wxMutexGuiEnter locks nothing (GDK's thread lock is never set up), so the lock is our own as
// well: a recursive lock that the GUI thread holds around each timer, window message and hand-off
// (CShellHold), and that a guard takes together with the toolkit's mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <pthread.h>

class wxGuiLocker
{
public:
    // Enters the lock for the guard's scope; every way out, an exception included, leaves it.
    wxGuiLocker() { Enter(); }
    ~wxGuiLocker() { Leave(nullptr); }
    wxGuiLocker(const wxGuiLocker&) = delete;
    wxGuiLocker& operator=(const wxGuiLocker&) = delete;

    // Enters the toolkit's GUI mutex and the shell's lock; records the calling thread as holder.
    static void Enter();
    // Enter, but only when the shell's lock is free or the caller holds it already: false
    // without waiting otherwise. For threads that must stay able to end while another holds it.
    static bool TryEnter();
    // With held given and the caller the recorded holder, stores 1 through it; leaves one level.
    static void Leave(int* held);
    // The device API's hook around the join of a feed thread. Mode 0 (leave): reports through held
    // whether the caller is the recorded holder and leaves the lock completely, so that a feed
    // thread waiting for it can end; a caller that does not hold it leaves nothing. Mode 1
    // (re-enter): on the main thread, or when held says the caller held it, takes it again as
    // deep as it was held.
    static void ThreadSyncHook(int mode, int* held);

    // The GUI thread's hold around one timer, message or hand-off.
    class CShellHold
    {
    public:
        CShellHold() { LockShell(); }
        ~CShellHold() { UnlockShell(); }
        CShellHold(const CShellHold&) = delete;
        CShellHold& operator=(const CShellHold&) = delete;
    };
    static void LockShell();
    static void UnlockShell();
    // Levels of the shell's lock the calling thread holds, and the threads waiting for it.
    static uint32_t ShellDepth();
    static uint32_t ShellWaiters();

    // Window work reached from a feed thread: handed to the GUI thread, in call order, to run there
    // under the shell's hold. Without an application it runs at once.
    static void CallAfter(std::function<void()> work);

    // The thread that entered through the guard, and 1 while it is held through the guard. Feed
    // threads and the GUI thread read and write them without the lock: atomic.
    static std::atomic<pthread_t> m_pthreadID;
    static std::atomic<int> m_bLocked;
};
