#include "RavlinEnhApp.h"

#include "DBusCplClient.h"
#include "DBusEnhServer.h"
#include "DBusKernelClient.h"
#include "EnhWndProc.h"
#include "GuiLocker.h"
#include "ImageMgr.h"
#include "Paths.h"
#include "ProfileManager.h"
#include "QelAPI.h"
#include "RavlinEnh.h"
#include "RavlinEnhXlib.h"
#include "RegistryHive.h"
#include "RegistryKey.h"
#include "StringMgr.h"
#include "ToolkitGl.h"
#include "TrayAction.h"
#include "WindowManager.h"
#include "WxDBusDispatcher.h"

#include <X11/Xlib.h>
#include <dbus-c++/dbus.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

const char* const pszRAVLINENH_LOCK_PATH = "/tmp/RavlinEnhLock.";

CRavlinEnhApp* CRavlinEnhApp::s_pInstance = nullptr;
std::atomic<bool> CRavlinEnhApp::s_bExit(false);

namespace
{
const uint32_t kStartEngineMessage = 0x47F;
const char kProgramName[] = "RavlinEnh";
const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};
// Serves the driver and control-panel clients, which live as long as the process (the engine
// still uses them when it goes at the process's end).
DBus::BusDispatcher* g_pClientDispatcher = nullptr;

wxString Text(const DBus::Error& error)
{
    if (error.message() && *error.message())
        return wxString::FromUTF8(error.message());
    return error.name() ? wxString::FromUTF8(error.name()) : wxString("D-Bus error");
}
}  // namespace

wxBEGIN_EVENT_TABLE(CRavlinEnhApp, wxApp)
    EVT_TIMER(CRavlinEnhApp::kExitTimerId, CRavlinEnhApp::OnExitTimer)
    wx__DECLARE_EVT2(wxEVT_TIMER, CRavlinEnhApp::kFirstWindowTimerId,
                     CRavlinEnhApp::kFirstWindowTimerId + CRavlinEnhApp::kWindowTimers - 1,
                     wxTimerEventHandler(CRavlinEnhApp::OnWinTimer))
    EVT_COMMAND(wxID_ANY, wxEVT_ENH_WNDPROC, CRavlinEnhApp::OnWndProc)
wxEND_EVENT_TABLE()

CRavlinEnhApp::CRavlinEnhApp()
    : m_Lock(pszRAVLINENH_LOCK_PATH, nullptr, nullptr, true),
      m_pServer(nullptr),
      m_pServerDispatcher(nullptr),
      m_pServerConnection(nullptr),
      m_iWindowManagerTries(kWindowManagerTries),
      m_ulWindowManagerPause(kWindowManagerPauseMilliseconds),
      m_ExitTimer(this, kExitTimerId),
      m_Slots()
{
    for (int slot = 0; slot < kWindowTimers; ++slot)
        m_WindowTimers[slot].SetOwner(this, kFirstWindowTimerId + slot);
    // The X layer opens one connection per thread: before any connection exists.
    XInitThreads();
    s_pInstance = this;
}

CRavlinEnhApp::~CRavlinEnhApp()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
    for (int slot = kWindowTimers - 1; slot >= 0; --slot)
        m_WindowTimers[slot].Stop();
    m_ExitTimer.Stop();
    // The server goes once no thread serves it any more, then its connection and dispatcher.
    m_DBusThread.Stop();
    CDBusEnhServer* server = m_pServer;
    SetServer(nullptr);
    delete server;
    if (m_pServerConnection)
    {
        if (m_pServerConnection->connected())
            m_pServerConnection->disconnect();
        delete m_pServerConnection;
        m_pServerConnection = nullptr;
    }
    if (DBus::default_dispatcher == m_pServerDispatcher)
        DBus::default_dispatcher = g_pClientDispatcher;
    delete m_pServerDispatcher;
    m_pServerDispatcher = nullptr;
    // The lock (deleted when held) goes with the members.
}

void CRavlinEnhApp::SigHandler(int)
{
    s_bExit = true;
}

bool CRavlinEnhApp::IsDaemonOfThisUser(pid_t pid)
{
    if (pid <= 0)
        return false;
    const std::string process = QelvaroPath("/proc") + "/" + std::to_string(pid);
    struct stat status;
    if (stat(process.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return false;
    const int descriptor = open((process + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char commandLine[4097] = {};
    const ssize_t count = read(descriptor, commandLine, sizeof commandLine - 1);
    close(descriptor);
    // An ended process (a zombie) has no command line.
    if (count <= 0)
        return false;
    std::string program(commandLine);  // the first argument ends at its NUL
    const size_t slash = program.rfind('/');
    if (slash != std::string::npos)
        program.erase(0, slash + 1);
    return program == kProgramName;
}

std::vector<int> CRavlinEnhApp::StopRunningInstance()
{
    std::vector<int> sent;
    if (m_Lock.IsHeld() || m_Lock.m_iPid <= 0)
    {
        std::fprintf(stderr, "RavlinEnh: no daemon to stop on this display\n");
        return sent;
    }
    const pid_t pid = static_cast<pid_t>(m_Lock.m_iPid);
    // The lock file names the pid; only a daemon of this user is signalled, never another process
    // that happens to have that number.
    if (!IsDaemonOfThisUser(pid))
    {
        std::fprintf(stderr, "RavlinEnh: process %d named by %s is no daemon of this user; left alone\n",
                     static_cast<int>(pid), m_Lock.m_sPath.c_str());
        return sent;
    }
    for (int count = 0; count < kStopSignals; ++count)
    {
        if (count > 0 && !IsDaemonOfThisUser(pid))
            break;
        const int signal = count < kStopTerminateSignals ? SIGTERM : SIGKILL;
        if (kill(pid, signal) != 0)
            break;
        sent.push_back(signal);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return sent;
}

bool CRavlinEnhApp::OpenClient(const std::string& address, bool (*initialize)(DBus::Connection&, std::string&),
                               std::string& error)
{
    try
    {
        // The client keeps the connection; this handle goes.
        DBus::Connection connection(address.c_str(), true);
        connection.register_bus();
        return initialize(connection, error);
    }
    catch (const DBus::Error& e)
    {
        error = Text(e);
        return false;
    }
}

bool CRavlinEnhApp::OnInit()
{
    // The toolkit has opened the display: what the daemon starts gets the user's environment.
    RestoreToolkitEnvironment();
    // From here on the GUI thread holds the GUI lock except while its loops wait for events.
    wxGuiLocker::BeginGuiThreadHold();
    // A daemon has no window for its log: lines go to the standard error of the session.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    std::wstring commandLine;
    for (int index = 1; index < argc; ++index)
    {
        const wxString argument = argv[index];
        if (argument == "-d")
        {
            StopRunningInstance();
            return false;
        }
        if (!argument.Upper().Contains("/L") && !argument.Upper().Contains("-L"))
            wxLogMessage("the argument \"%s\" is no option of RavlinEnh; ignored", argument);
        if (!commandLine.empty())
            commandLine += L' ';
        commandLine += argument.ToStdWstring();
    }

    CRegistryHive::LoadEnhancementRegistry();
    const std::string resources = RavlinEnhResourceDir();
    CStringMgr::GetInstance()->LoadLangResources(resources);
    CImageMgr::GetInstance()->LoadResourceFile(resources + "/Bitmaps.rc", resources);

    const std::string address = "unix:path=" + QelvaroPath(pszQELVARO_BUS_SOCKET);
    std::string error;
    try
    {
        DBus::_init_threading();
        if (!g_pClientDispatcher)
            g_pClientDispatcher = new DBus::BusDispatcher;
    }
    catch (const DBus::Error& e)
    {
        wxLogError("%s", Text(e));
        return false;
    }
    DBus::default_dispatcher = g_pClientDispatcher;
    if (!OpenClient(address, &CDBusKernelClient::Initialize, error) ||
        !OpenClient(address, &CDBusCplClient::Initialize, error))
    {
        wxLogError("%s", wxString::FromUTF8(error.c_str()));
        return false;
    }

    // The display's bus name belongs to the daemon that holds the lock: a second instance, which
    // ends after the command line, does not ask for it.
    if (m_Lock.IsHeld())
    {
        m_pServerDispatcher = new CWxDBusDispatcher;
        DBus::default_dispatcher = m_pServerDispatcher;
        try
        {
            SetServer(CDBusEnhServer::Serve(address, m_pServerConnection));
        }
        catch (const DBus::Error& e)
        {
            wxLogError("%s (%s)", Text(e), wxString::FromUTF8(CDBusEnhServer::BusName().c_str()));
            return false;
        }
        m_DBusThread.Start();
    }

    CRavlinEnh* engine = CRavlinEnh::s_pInstance;
    if (!engine)
        return false;
    uint32_t warnings = 0;
    if (CRegistryKey(HKEY_LOCAL_MACHINE, CRavlinEnh::kEnhKey, 0).GetDWORD(L"ShowDriverWarning", &warnings))
        engine->SetDriverWarningCount(warnings);

    CQelAPI::ProcessAttach(nullptr);

    std::wstring options = commandLine;
    const int go = engine->ProcessCommandLine(options);
    if (!go || !m_Lock.IsHeld())
    {
        const wxString lockPath = wxString::FromUTF8(m_Lock.m_sPath.c_str());
        if (!m_Lock.IsHeld() && m_Lock.m_iPid > 0)
            wxLogError("RavlinEnh runs on this display already (process %d, lock file %s)", static_cast<int>(m_Lock.m_iPid),
                       lockPath);
        else if (!m_Lock.IsHeld())
            wxLogError("the lock file %s cannot be taken: it is held by an unknown process, or it is another user's "
                       "file, a link or out of reach", lockPath);
        else
            wxLogError("the driver does not answer; after the diagnostics report RavlinEnh ends");
        return false;
    }

    if (const passwd* user = getpwuid(geteuid()))
        if (CKernelInterface::s_pInstance)
            CKernelInterface::s_pInstance->Login(user->pw_name);

    {
        wxGuiLocker::CShellHold hold;
        EnhWndProc(this, kStartEngineMessage, 0, 0);
    }
    if (s_bExit)
    {
        wxLogError("the engine could not start");
        return false;
    }

    struct sigaction action = {};
    action.sa_handler = &CRavlinEnhApp::SigHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kEndingSignals)
        sigaction(signal, &action, nullptr);

    m_ExitTimer.Start(250);

    CProfileManager::GetInstance()->EnsureProfileDirectory();

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, kProgramName);
    SetTopWindow(frame);

    {
        wxGuiLocker::CShellHold hold;
        CWindowManager::Choose(*CRavlinEnhXlib::GetInstance(), &engine->GetDeviceList(), m_iWindowManagerTries,
                               m_ulWindowManagerPause);
    }
    return true;
}

int CRavlinEnhApp::OnExit()
{
    {
        wxGuiLocker::CShellHold hold;
        try
        {
            if (CKernelInterface::s_pInstance)
                CKernelInterface::s_pInstance->Logout();
        }
        catch (...)
        {
        }
        if (m_pServer)
            m_pServer->SetStopping();
        if (CRavlinEnh::s_pInstance)
            CRavlinEnh::s_pInstance->GetDeviceList().Clear();
        // The tray icon outlives the toolkit (the engine goes at the process's end): its icon and
        // the hidden window that its popup menus left, which still holds the icon's handler, go
        // now, or the toolkit's clean-up stops on that window with an assertion box.
        if (CTrayAction::s_pInstance)
            CTrayAction::s_pInstance->RemoveIcon();
    }
    {
        // Outside the GUI lock, so that a call being served can finish.
        wxGuiLocker::CShellRelease released;
        m_DBusThread.Stop();
    }
    wxGuiLocker::EndGuiThreadHold();
    return 0;
}

void CRavlinEnhApp::SetServer(CDBusEnhServer* server)
{
    m_pServer = server;
    if (server)
        m_DBusThread.SetCallWaker([server] { server->SetStopping(); });
    else
        m_DBusThread.SetCallWaker(nullptr);
}

void CRavlinEnhApp::OnExitTimer(wxTimerEvent&)
{
    if (s_bExit)
    {
        ExitMainLoop();
        return;
    }
    // Without its bus the daemon cannot be reached any more; nothing reconnects by itself.
    if (m_pServerConnection && !m_pServerConnection->connected())
    {
        wxLogError("the connection to the bus %s was lost; RavlinEnh ends",
                   wxString::FromUTF8(QelvaroPath(pszQELVARO_BUS_SOCKET).c_str()));
        m_ExitTimer.Stop();
        if (wxEventLoopBase* loop = GetMainLoop())
            loop->Exit(1);
    }
}

void CRavlinEnhApp::OnWndProc(wxCommandEvent& event)
{
    const uint32_t message = static_cast<uint32_t>(event.GetId());
    const uint64_t wParam = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(event.GetClientData()));
    const int64_t lParam = event.GetExtraLong();
    int64_t result = 0;
    {
        // Feed threads touch the same objects under the GUI lock.
        wxGuiLocker::CShellHold hold;
        result = EnhWndProc(nullptr, message, wParam, lParam);
    }
    // Only the call that queued this message takes the result; a posted message has no call.
    if (m_pServer)
        m_pServer->SetResult(result, event.GetInt());
}
