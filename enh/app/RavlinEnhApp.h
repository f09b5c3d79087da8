// The daemon's application object: the per-display lock, the D-Bus thread and server, the exit
// timer and the ten window timers, and the handler that runs each queued window message through
// the engine's window procedure on the GUI thread.
#pragma once

#include "DBusThread.h"
#include "SingleInstanceLock.h"
#include "WinMsg.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class CDBusEnhServer;
class CWxDBusDispatcher;
namespace DBus
{
class Connection;
}

// "/tmp/RavlinEnhLock.": the daemon's lock file, with the display number appended.
extern const char* const pszRAVLINENH_LOCK_PATH;

// One window message on its way to the GUI thread: the event id is the message number, the client
// data carries wParam and the extra long lParam. The int field is the D-Bus call that waits for the
// result, 0 for a posted message.
wxDECLARE_EVENT(wxEVT_ENH_WNDPROC, wxCommandEvent);

// Queues one wxEVT_ENH_WNDPROC event to handler; call is the waiting D-Bus call, or 0.
void QueueWindowMessage(wxEvtHandler* handler, uint32_t message, uint64_t wParam, int64_t lParam, int call);

class CRavlinEnhApp : public wxApp
{
public:
    static const int kExitTimerId = 10000;
    static const int kFirstWindowTimerId = 10001;
    static const int kWindowTimers = 10;

    // Tries and pause of the window-manager detection at start-up.
    static const int kWindowManagerTries = 60;
    static const uint32_t kWindowManagerPauseMilliseconds = 250;
    // Signals of "-d": the first three are SIGTERM, the rest SIGKILL, one second apart.
    static const int kStopSignals = 10;
    static const int kStopTerminateSignals = 3;

    CRavlinEnhApp();
    ~CRavlinEnhApp() override;

    // The start-up: the command line ("-d" stops the daemon of this display and ends), the hive,
    // texts and pictures, the driver and control-panel clients, the daemon's bus name and server
    // with its D-Bus thread, the driver's log-in and the engine's start, the signals, the exit timer
    // and the never-shown frame, and the window manager's adapter. False ends the program.
    bool OnInit() override;
    // The exit: log-out, the server stopping, the devices gone and the D-Bus thread joined. 0.
    int OnExit() override;
    // The handler of the signals that end the daemon: it only sets the exit flag.
    static void SigHandler(int signal);

    // True when the process pid, as the resolver's /proc shows it, runs the program RavlinEnh
    // for this user; the only process "-d" may signal.
    static bool IsDaemonOfThisUser(pid_t pid);
    // "-d": signals the holder of the lock while it is a daemon of this user and can be signalled.
    // The signals sent, in order.
    std::vector<int> StopRunningInstance();

    // How the start-up looks for the window manager (tests of the program shorten it).
    void SetWindowManagerDetection(int tries, uint32_t pauseMilliseconds)
    {
        m_iWindowManagerTries = tries;
        m_ulWindowManagerPause = pauseMilliseconds;
    }

    // Starts (or restarts) the timer of (window, timer id) in the slot that holds that pair, else in
    // the first free slot, repeating every interval milliseconds. Returns the slot number + 1, or 0
    // when all ten slots are busy with other timers (or no procedure is given).
    int64_t SetTimer(HWND window, uint64_t timerId, uint32_t interval, TIMERPROC procedure);
    // Stops the timer of (window, timer id); when no slot holds that pair, a timer id from 1 to 10
    // names a busy slot by the number SetTimer returned. 1 when a timer was stopped, else 0.
    int KillTimer(HWND window, uint64_t timerId);

    void OnWinTimer(wxTimerEvent& event);
    void OnExitTimer(wxTimerEvent& event);
    void OnWndProc(wxCommandEvent& event);

    // The daemon's D-Bus server, which gets the results of the messages of its calls; none before
    // start-up creates it. Stopping the D-Bus thread then also ends a call that waits for this thread.
    CDBusEnhServer* GetServer() const { return m_pServer; }
    void SetServer(CDBusEnhServer* server);
    CDBusThread& GetDBusThread() { return m_DBusThread; }
    CSingleInstanceLock& GetLock() { return m_Lock; }

    static CRavlinEnhApp* s_pInstance;
    // Set by the signal handler and PostQuitMessage; the exit timer ends the main loop on it.
    static std::atomic<bool> s_bExit;

private:
    struct STimerSlot
    {
        HWND window;
        uint64_t timerId;
        TIMERPROC procedure;  // null: the slot is free
    };

    // One start-up step that opens a client connection: false with the library's text in error.
    static bool OpenClient(const std::string& address, bool (*initialize)(DBus::Connection&, std::string&),
                           std::string& error);

    CSingleInstanceLock m_Lock;
    CDBusThread m_DBusThread;
    CDBusEnhServer* m_pServer;
    // What the start-up builds for the D-Bus side; kept for the life of the process.
    CWxDBusDispatcher* m_pServerDispatcher;
    DBus::Connection* m_pServerConnection;
    int m_iWindowManagerTries;
    uint32_t m_ulWindowManagerPause;
    wxTimer m_ExitTimer;
    wxTimer m_WindowTimers[kWindowTimers];
    STimerSlot m_Slots[kWindowTimers];

    wxDECLARE_EVENT_TABLE();
};
