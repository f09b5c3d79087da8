#include "EnhAppHarness.h"

#include "DBusEnhClient.h"
#include "DBusEnhServer.h"
#include "RecordingWndProc.h"
#include "TempRoot.h"
#include "WxDBusDispatcher.h"
#include "Xvfb.h"

#include <wx/init.h>
#include <wx/log.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
CRavlinEnhApp* g_pApp = nullptr;
std::string g_sWhy = "the application environment is not registered";
std::string g_sDisplay;

// Swaps dbus-c++'s default dispatcher for the life of a scope: a connection is served by the
// default of the moment it is made.
class CDefaultDispatcher
{
public:
    explicit CDefaultDispatcher(DBus::Dispatcher* dispatcher) : m_pPrevious(DBus::default_dispatcher)
    {
        DBus::default_dispatcher = dispatcher;
    }
    ~CDefaultDispatcher() { DBus::default_dispatcher = m_pPrevious; }
    CDefaultDispatcher(const CDefaultDispatcher&) = delete;
    CDefaultDispatcher& operator=(const CDefaultDispatcher&) = delete;

private:
    DBus::Dispatcher* m_pPrevious;
};
}  // namespace

struct CEnhAppEnvironment::SState
{
    std::unique_ptr<CScopedTempRoot> root;
    CXvfb xvfb;
    bool started = false;
};

CEnhAppEnvironment::CEnhAppEnvironment() : m_pState(new SState) {}

CEnhAppEnvironment::~CEnhAppEnvironment() = default;

void CEnhAppEnvironment::SetUp()
{
    g_sWhy.clear();
    m_pState->root.reset(new CScopedTempRoot);
    m_pState->root->Prepare(pszRAVLINENH_LOCK_PATH);
    if (!CXvfb::CanRun(&g_sWhy))
        return;
    SXvfbOptions options;
    if (!m_pState->xvfb.Start(options, &g_sWhy))
        return;
    g_sDisplay = m_pState->xvfb.DisplayName();
    setenv("DISPLAY", g_sDisplay.c_str(), 1);
    DBus::_init_threading();

    CRavlinEnhApp* app = new CRavlinEnhApp;
    wxApp::SetInstance(app);
    static char name[] = "enh_tests";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    if (!wxEntryStart(argc, argv))
    {
        g_sWhy = "the toolkit did not start on " + g_sDisplay;
        return;
    }
    m_pState->started = true;
    // Errors go to the test's output, never into a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    g_pApp = app;
}

void CEnhAppEnvironment::TearDown()
{
    if (m_pState->started)
        wxEntryCleanup();
    m_pState->started = false;
    g_pApp = nullptr;
    m_pState->xvfb.Stop();
    m_pState->root.reset();
}

CRavlinEnhApp* CEnhAppEnvironment::App(std::string* why)
{
    if (!g_pApp && why)
        *why = g_sWhy;
    return g_pApp;
}

const std::string& CEnhAppEnvironment::DisplayName()
{
    return g_sDisplay;
}

bool RunGuiLoopWhile(const std::function<void()>& work, int timeoutMs)
{
    std::atomic<bool> done(false);
    std::thread worker([&] {
        work();
        done = true;
        wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
    });
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
    watchdog.StartOnce(timeoutMs);
    wxTheApp->MainLoop();
    watchdog.Stop();
    if (!done)
        CRecordingWndProc::Release();
    worker.join();
    return done;
}

bool RunGuiLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    bool reached = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done())
        {
            reached = true;
            wxTheApp->ExitMainLoop();
        }
    });
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
    check.Start(2);
    watchdog.StartOnce(timeoutMs);
    wxTheApp->MainLoop();
    check.Stop();
    watchdog.Stop();
    return reached;
}

bool CEnhServerStack::Start(const std::string& busAddress, std::string* error)
{
    CRavlinEnhApp* app = CEnhAppEnvironment::App(error);
    if (!app)
        return false;
    Stop();
    m_pDispatcher = new CWxDBusDispatcher;
    CDefaultDispatcher serving(m_pDispatcher);
    try
    {
        m_pServer = CDBusEnhServer::Serve(busAddress, m_pConnection);
    }
    catch (const DBus::Error& e)
    {
        if (error)
            *error = e.message() ? e.message() : "D-Bus error";
        delete m_pDispatcher;
        m_pDispatcher = nullptr;
        return false;
    }
    app->SetServer(m_pServer);
    app->GetDBusThread().Start();
    return true;
}

void CEnhServerStack::Stop()
{
    if (!m_pServer)
        return;
    CRavlinEnhApp* app = CEnhAppEnvironment::App();
    m_pServer->SetStopping();
    if (app)
    {
        app->GetDBusThread().Stop();
        app->SetServer(nullptr);
    }
    delete m_pServer;
    m_pServer = nullptr;
    if (m_pConnection->connected())
        m_pConnection->disconnect();
    delete m_pConnection;
    m_pConnection = nullptr;
    delete m_pDispatcher;
    m_pDispatcher = nullptr;
}

bool CEnhTestClient::Start(const std::string& busAddress, std::string* error)
{
    Stop();
    std::string why;
    try
    {
        m_pDispatcher.reset(new DBus::BusDispatcher);
        CDefaultDispatcher calling(m_pDispatcher.get());
        m_pConnection.reset(new DBus::Connection(busAddress.c_str(), true));
        m_pConnection->register_bus();
    }
    catch (const DBus::Error& e)
    {
        if (error)
            *error = e.message() ? e.message() : "D-Bus error";
        return false;
    }
    if (!CDBusEnhClient::Initialize(*m_pConnection, why))
    {
        if (error)
            *error = why;
        return false;
    }
    return true;
}

void CEnhTestClient::Stop()
{
    CDBusEnhClient::Unload();
    if (m_pConnection && m_pConnection->connected())
        m_pConnection->disconnect();
    m_pConnection.reset();
    m_pDispatcher.reset();
}

void EnhAppTest::SetUp()
{
    std::string why;
    m_pApp = CEnhAppEnvironment::App(&why);
    if (!m_pApp)
        GTEST_SKIP() << why;
    CRecordingWndProc::Reset();
    CRavlinEnhApp::s_bExit = false;
}

void EnhAppTest::TearDown()
{
    CRecordingWndProc::Reset();
    CRavlinEnhApp::s_bExit = false;
}
