#include "EnhAppHarness.h"

#include "DBusEnhClient.h"
#include "DBusEnhServer.h"
#include "ImageMgr.h"
#include "RecordingWndProc.h"
#include "StringMgr.h"
#include "TempRoot.h"
#include "WxDBusDispatcher.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{
CRavlinEnhApp* g_pApp = nullptr;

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
};

CEnhAppEnvironment::CEnhAppEnvironment()
    : CWxXvfbEnvironment([] { return new CRavlinEnhApp; }, "enh_tests"), m_pState(new SState)
{
}

CEnhAppEnvironment::~CEnhAppEnvironment() = default;

void CEnhAppEnvironment::SetUp()
{
    m_pState->root.reset(new CScopedTempRoot);
    m_pState->root->Prepare(pszRAVLINENH_LOCK_PATH);
    DBus::_init_threading();
    CWxXvfbEnvironment::SetUp();
    if (IsReady())
        g_pApp = static_cast<CRavlinEnhApp*>(wxTheApp);
}

void CEnhAppEnvironment::TearDown()
{
    CWxXvfbEnvironment::TearDown();
    g_pApp = nullptr;
    m_pState->root.reset();
}

void LoadBuiltUsTexts(const std::string& builtFolder)
{
    const std::string folder = RavlinEnhResourceDir();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(builtFolder + "/libuitextUS.so", folder + "/libuitextUS.so",
                               std::filesystem::copy_options::overwrite_existing);
    CStringMgr::GetInstance()->LoadResourceFile(folder + "/libuitextUS.so");
}

void LoadBuiltDaemonPictures(const std::string& builtFolder)
{
    const std::string folder = RavlinEnhResourceDir();
    std::filesystem::create_directories(folder);
    for (const auto& file : std::filesystem::directory_iterator(builtFolder))
        if (file.path().extension() == ".png" || file.path().filename() == CImageMgr::kIndexFileName)
            std::filesystem::copy_file(file.path(), folder + "/" + file.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
    CImageMgr::GetInstance()->LoadResourceFile(folder + "/" + CImageMgr::kIndexFileName, folder);
}

CRavlinEnhApp* CEnhAppEnvironment::App(std::string* why)
{
    if (!g_pApp)
        IsReady(why);
    return g_pApp;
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
    return PumpGuiUntil(done, timeoutMs);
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
