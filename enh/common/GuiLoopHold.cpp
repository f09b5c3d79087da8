// The GUI thread's hold of the GUI lock around its loops: a poll of the main context that waits
// without the lock. A file of its own, so that the lock's other parts stay free of GLib.
#include "GuiLocker.h"

#include <glib.h>

#include <atomic>

namespace
{
// The thread that holds it and the poll of its main context that the hold wraps. Written by that
// thread before the wrapper is in place and after it is gone; read by the wrapper, which every
// thread that polls a context may call.
std::atomic<bool> s_bLoopHold{false};
std::atomic<pthread_t> s_GuiThread{pthread_t()};
std::atomic<GPollFunc> s_pfnToolkitPoll{nullptr};

// The main context's wait for events, a nested loop's too: the GUI thread waits with every level
// given up and takes them back, as deep, before the loop goes on with what the wait brought.
gint PollWithoutShell(GPollFD* descriptors, guint count, gint timeout)
{
    GPollFunc poll = s_pfnToolkitPoll.load();
    if (!poll)
        poll = &g_poll;
    if (!s_bLoopHold || !pthread_equal(pthread_self(), s_GuiThread.load()))
        return poll(descriptors, count, timeout);
    const uint32_t levels = wxGuiLocker::ReleaseShell();
    const gint ready = poll(descriptors, count, timeout);
    wxGuiLocker::RetakeShell(levels);
    return ready;
}
}  // namespace

void wxGuiLocker::BeginGuiThreadHold()
{
    if (s_bLoopHold)
        return;
    LockShell();
    s_GuiThread = pthread_self();
    GMainContext* context = g_main_context_default();
    s_pfnToolkitPoll = g_main_context_get_poll_func(context);
    s_bLoopHold = true;
    g_main_context_set_poll_func(context, &PollWithoutShell);
}

void wxGuiLocker::EndGuiThreadHold()
{
    if (!s_bLoopHold || !pthread_equal(pthread_self(), s_GuiThread.load()))
        return;
    g_main_context_set_poll_func(g_main_context_default(), s_pfnToolkitPoll.load());
    s_bLoopHold = false;
    UnlockShell();
}

bool wxGuiLocker::IsGuiThreadHoldBegun()
{
    return s_bLoopHold;
}
