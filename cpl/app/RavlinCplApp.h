// The control panel's application object: one panel per X display (the lock file and the semaphore
// through which a second start raises the first), the hive, texts and pictures, the D-Bus side (the
// device API's clients, the panel's own server and its thread), the settings model and the main
// window. Controls and pages all over the panel read its fields through GetCplApp.
#pragma once

#include "DBusThread.h"
#include "SingleInstanceLock.h"

#include <wx/app.h>
#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <semaphore.h>
#include <string>

class CDBusCplServer;
class CPropertySheet;
class CSettingsDlg;
class wxLog;
class CQelProps;
class CWxDBusDispatcher;
namespace DBus
{
class Connection;
}

// "/tmp/RavlinCplLock.": the panel's lock file, with the display appended.
extern const char* const pszRAVLINCPL_LOCK_PATH;

// Window messages for the panel's pages: the event's id is the message, its integer the value.
wxDECLARE_EVENT(wxEVT_WINDOWS_MSG, wxCommandEvent);
// A second start of the panel on this display: the main window comes to the front.
wxDECLARE_EVENT(wxEVT_CPLRAISEUP_MSG, wxCommandEvent);
// A D-Bus SendMessage for the GUI thread: the id is the message, the client data wParam, the extra
// long lParam and the integer the number of the call that waits for the result.
wxDECLARE_EVENT(wxEVT_CPL_WNDPROC, wxCommandEvent);

class CRavlinCplApp : public wxApp
{
public:
    // Texts of the main window.
    static constexpr uint32_t kSheetTitleText = 1305;  // "Mouse Properties"
    static constexpr uint32_t kDeviceTabText = 1315;   // "Device Settings"
    // The GUI thread's calls to the daemon give up after this long: a close request of the daemon
    // may be waiting for this thread meanwhile.
    static constexpr int kDaemonReplyTimeoutMs = 3000;
    // The machine's DWORD under "Software\Qelvaro\RavlinCpl" that sets the start mode: 1 opens the
    // first touchpad's settings dialog alone, any other value (or none) the sheet.
    static constexpr const wchar_t* kStartModeValue = L"StartMode";

    // Does nothing by itself, so that any code (a test of the settings model) can have the panel's
    // application object; the program's start-up is Startup, which OnInit runs first.
    CRavlinCplApp();
    // Stops the D-Bus thread and lets the lock go (the file and the semaphore go when it was held).
    ~CRavlinCplApp() override;

    // Takes the display's lock (a second instance wakes the first instead), then loads the panel's
    // hive, its texts and its pictures. False when another panel holds the lock or the lock file
    // cannot be had.
    bool Startup();
    // Startup, then the bus and the main window; false (the program ends) for a second instance or
    // when the bus cannot serve.
    bool OnInit() override;
    // The model's devices go and the driver learns that the panel left. 0.
    int OnExit() override;
    // The event loop, unless the start-up opened nothing (a second start that raised the first, or
    // start mode 1 without a touchpad): then the program ends at once with 0.
    int OnRun() override;
    // Start mode 1: the settings dialog of the first touchpad whose sub-kind is not 3, else of the
    // first of sub-kind 3, as the top window, shown once the loop runs; none without a touchpad.
    CSettingsDlg* OpenTouchpadSettings();
    // The GUI side of SendMessage: answers the message and hands the result to the waiting call.
    void OnWndProc(wxCommandEvent& event);
    // The raise-up event: handed on to the main window.
    void OnRaiseup(wxCommandEvent& event);

    // The raise-up thread: waits on the semaphore (a sem_t) and asks for the main window's raise
    // each time a second instance posts it. Never ends by itself.
    static void* RaiseupThreadFunc(void* semaphore);

    // "com.qelvaro.Cpl.Display" and the display number of DISPLAY.
    static std::string BusName();
    // The panel's own bus side on the bus at address: its dispatcher as dbus-c++'s default, a
    // private connection owning BusName(), the server on it and the D-Bus thread serving it. False
    // with a log line when the bus cannot be reached or the name belongs to another connection.
    bool ServeBus(const std::string& address);
    // Undoes ServeBus: no call waits any more, the thread ends, server and connection go.
    void StopServingBus();
    // The property sheet "Mouse Properties", shown, centred and made the top window.
    CPropertySheet* OpenMainWindow();

    CDBusCplServer* GetServer() const { return m_pDBusServer; }
    CQelProps* GetModel() const { return m_pModel; }

    // Interface style of the device whose settings dialog opened last; the ordinary style until then.
    int m_nUIStyle = 2;
    int m_nTreeOption = 0;
    // 1 opens the settings dialog of the first touchpad instead of the sheet (kStartModeValue).
    int m_nStartMode = 0;
    CDBusThread m_DBusThread;
    CDBusCplServer* m_pDBusServer = nullptr;
    // The display's lock; none before Startup.
    std::unique_ptr<CSingleInstanceLock> m_pLock;

    // The semaphore of the lock, which the raise-up thread waits on.
    static sem_t* m_pSem;

private:
    // The error log on standard error while it lives, the previous log after.
    class CStartupLog
    {
    public:
        CStartupLog();
        ~CStartupLog();
        CStartupLog(const CStartupLog&) = delete;
        CStartupLog& operator=(const CStartupLog&) = delete;

    private:
        wxLog* m_pPrevious;
    };

    bool m_bNothingToShow = false;
    // Since ProcessAttach, until OnExit's ProcessDetach.
    bool m_bAttached = false;
    CWxDBusDispatcher* m_pServerDispatcher = nullptr;
    DBus::Connection* m_pServerConnection = nullptr;
    CQelProps* m_pModel = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The process's application object (the toolkit's current application).
CRavlinCplApp& GetCplApp();
// The UI style of the panel's application object; the ordinary style 2 while the process has none
// (the settings model in a program or test without the panel's application).
int GetCplUIStyle();
