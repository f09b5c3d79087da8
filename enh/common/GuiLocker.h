// The GUI lock of the daemon and the control panel, and the one model by which they use it.
//
// On wx 3.2 with GTK 3 wxMutexGuiEnter locks nothing (GDK's thread lock is never set up), so the
// lock is our own: a recursive lock (the "shell's lock") that a thread can leave completely and
// take again to the same depth. The model:
//
// - The GUI thread holds it while it handles anything: an event, a timer, a window message, a
//   hand-off (CallAfter), the notification work, the cursor's window work, the start-up and the
//   exit. With BeginGuiThreadHold it holds it from then on, and it gives it up, every level at
//   once, whenever its main context waits for events: the toolkit's loop, and every nested loop
//   (a modal dialog run inside a window message, a message box, a yield) waits through that same
//   context. So a dialog that stays open keeps nothing waiting; the GUI thread takes the lock back
//   as deep as it held it before it goes on. CShellHold takes one more level around a piece of
//   work, so that the work is held also where no loop hold was begun (a test's own loop).
// - Feed threads take it through the guard (wxGuiLocker) for each packet or batch before they
//   touch the devices, zones, actions, cursors or the X layer; window work they reach is handed
//   to the GUI thread (CallAfter), never done on the feed thread.
// - The device API's notification thread takes nothing: it queues the reason and returns, and the
//   work runs on the GUI thread under the hold.
// - A thread that waits for another thread which may want the lock gives the lock up around the
//   wait: the device API's join hook (ThreadSyncHook) for a feed thread, CShellRelease elsewhere
//   (the exit's join of the D-Bus thread).
// - Threads that must be able to end while another holds it (the LED animation) only try it.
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

    // Gives up every level the calling thread holds for the scope and takes them back after it.
    class CShellRelease
    {
    public:
        CShellRelease() : m_ulLevels(ReleaseShell()) {}
        ~CShellRelease() { RetakeShell(m_ulLevels); }
        CShellRelease(const CShellRelease&) = delete;
        CShellRelease& operator=(const CShellRelease&) = delete;

    private:
        uint32_t m_ulLevels;
    };
    // The levels given up (0 when the caller held none); RetakeShell takes that many again.
    static uint32_t ReleaseShell();
    static void RetakeShell(uint32_t levels);

    // On the GUI thread: takes one level and keeps it, giving up every level the thread holds
    // while its main context waits for events and taking them back when the wait ends. A second
    // call, or one on another thread while the hold is begun, does nothing. EndGuiThreadHold gives
    // the level back and the waits go on as the toolkit does them.
    static void BeginGuiThreadHold();
    static void EndGuiThreadHold();
    // The GUI thread's hold is begun.
    static bool IsGuiThreadHoldBegun();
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
