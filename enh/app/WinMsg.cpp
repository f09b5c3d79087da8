// The window-message and window-timer services of the application object.
#include "RavlinEnhApp.h"

#include "GuiLocker.h"

#include <wx/thread.h>

#include <algorithm>
#include <climits>

wxDEFINE_EVENT(wxEVT_ENH_WNDPROC, wxCommandEvent);

// wParam rides in the event's client-data pointer and lParam in its extra long, both whole.
static_assert(sizeof(void*) >= sizeof(uint64_t), "wParam travels in a pointer");
static_assert(sizeof(long) >= sizeof(int64_t), "lParam travels in a long");

wxEvtHandler* GetAppEventHandler()
{
    return CRavlinEnhApp::s_pInstance;
}

void QueueWindowMessage(wxEvtHandler* handler, uint32_t message, uint64_t wParam, int64_t lParam, int call)
{
    if (!handler)
        return;
    wxCommandEvent* event = new wxCommandEvent(wxEVT_ENH_WNDPROC, static_cast<int>(message));
    event->SetClientData(reinterpret_cast<void*>(static_cast<uintptr_t>(wParam)));
    event->SetExtraLong(static_cast<long>(lParam));
    event->SetInt(call);
    handler->QueueEvent(event);
}

void PostMessage(wxEvtHandler* handler, uint32_t message, uint64_t wParam, int64_t lParam)
{
    QueueWindowMessage(handler, message, wParam, lParam, 0);
}

void PostQuitMessage(int /*exitCode*/)
{
    CRavlinEnhApp::s_bExit = true;
}

CWindowTimers* CWindowTimers::s_pOverride = nullptr;

int64_t SetTimer(HWND window, uint64_t timerId, uint32_t interval, TIMERPROC procedure)
{
    if (CWindowTimers::s_pOverride)
        return CWindowTimers::s_pOverride->SetTimer(window, timerId, interval, procedure);
    return CRavlinEnhApp::s_pInstance ? CRavlinEnhApp::s_pInstance->SetTimer(window, timerId, interval, procedure)
                                      : 0;
}

int KillTimer(HWND window, uint64_t timerId)
{
    if (CWindowTimers::s_pOverride)
        return CWindowTimers::s_pOverride->KillTimer(window, timerId);
    return CRavlinEnhApp::s_pInstance ? CRavlinEnhApp::s_pInstance->KillTimer(window, timerId) : 0;
}

int64_t CRavlinEnhApp::SetTimer(HWND window, uint64_t timerId, uint32_t interval, TIMERPROC procedure)
{
    // A slot without a procedure counts as free: such a timer could not be told apart from none.
    if (!procedure)
        return 0;
    int chosen = -1;
    // The slot of the same pair first, so that one timer never runs in two slots.
    for (int slot = 0; slot < kWindowTimers && chosen < 0; ++slot)
        if (m_Slots[slot].procedure && m_Slots[slot].window == window && m_Slots[slot].timerId == timerId)
            chosen = slot;
    for (int slot = 0; slot < kWindowTimers && chosen < 0; ++slot)
        if (!m_Slots[slot].procedure)
            chosen = slot;
    if (chosen < 0)
        return 0;
    m_Slots[chosen] = {window, timerId, procedure};
    // The toolkit takes 1 ms to INT_MAX ms.
    const int milliseconds = static_cast<int>(std::clamp<uint32_t>(interval, 1, INT_MAX));
    // The toolkit's timers belong to the GUI thread: a feed thread's start goes there, in call
    // order with its other hand-offs.
    wxTimer* timer = &m_WindowTimers[chosen];
    if (wxThread::IsMain())
        timer->Start(milliseconds, wxTIMER_CONTINUOUS);
    else
        wxGuiLocker::CallAfter([timer, milliseconds] { timer->Start(milliseconds, wxTIMER_CONTINUOUS); });
    return chosen + 1;
}

int CRavlinEnhApp::KillTimer(HWND window, uint64_t timerId)
{
    int chosen = -1;
    // The pair first: an id that happens to be a slot number must not stop another timer.
    for (int slot = 0; slot < kWindowTimers && chosen < 0; ++slot)
        if (m_Slots[slot].procedure && m_Slots[slot].window == window && m_Slots[slot].timerId == timerId)
            chosen = slot;
    if (chosen < 0 && timerId >= 1 && timerId <= static_cast<uint64_t>(kWindowTimers) &&
        m_Slots[timerId - 1].procedure)
        chosen = static_cast<int>(timerId - 1);
    if (chosen < 0)
        return 0;
    m_Slots[chosen] = {nullptr, 0, nullptr};
    wxTimer* timer = &m_WindowTimers[chosen];
    if (wxThread::IsMain())
        timer->Stop();
    else
        wxGuiLocker::CallAfter([timer] { timer->Stop(); });
    return 1;
}

void CRavlinEnhApp::OnWinTimer(wxTimerEvent& event)
{
    // Feed threads set and kill timers and touch what the procedures touch under the GUI lock:
    // the slot is read under it too.
    wxGuiLocker::CShellHold hold;
    const int slot = event.GetId() - kFirstWindowTimerId;
    if (slot < 0 || slot >= kWindowTimers || !m_Slots[slot].procedure)
        return;
    const STimerSlot fired = m_Slots[slot];
    fired.procedure(fired.window, WM_TIMER, fired.timerId, GetTickCount());
}
