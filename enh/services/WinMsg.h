// Window messages and window timers of the daemon, written in the Windows manner: the engine, the
// devices, zones and actions post messages to the GUI thread, where they run through the window
// procedure, and start timers whose procedures run there. Free of toolkit headers, so that every
// layer may include it; the application object (RavlinEnhApp.h) does the work.
#pragma once

#include "TickCount.h"

#include <cstdint>

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

class wxEvtHandler;

// The message a timer procedure gets.
constexpr uint32_t WM_TIMER = 275;

// A timer procedure: (window, WM_TIMER, timer id, GetTickCount()).
typedef void (*TIMERPROC)(HWND window, uint32_t message, uint64_t timerId, uint32_t tickCount);

// The handler that receives posted window messages: the application object (none before it exists).
wxEvtHandler* GetAppEventHandler();
// Queues the message for the window procedure on the GUI thread and returns at once; callable from
// any thread. A null handler queues nothing.
void PostMessage(wxEvtHandler* handler, uint32_t message, uint64_t wParam, int64_t lParam);
// Asks the daemon to end: sets the exit flag, which the exit timer acts on. The code is not used.
void PostQuitMessage(int exitCode);

// The application's window timers (CRavlinEnhApp::SetTimer, KillTimer), on the GUI thread; 0
// before the application exists.
int64_t SetTimer(HWND window, uint64_t timerId, uint32_t interval, TIMERPROC procedure);
int KillTimer(HWND window, uint64_t timerId);

// What the window timers run on: the application's, unless a test puts its own emulation in place
// (a manual clock, say) while it lives.
class CWindowTimers
{
public:
    virtual ~CWindowTimers() {}
    virtual int64_t SetTimer(HWND window, uint64_t timerId, uint32_t interval, TIMERPROC procedure) = 0;
    virtual int KillTimer(HWND window, uint64_t timerId) = 0;

    static CWindowTimers* s_pOverride;
};
