#include "RavlinCplApp.h"

#include "DBusCplServer.h"
#include "DBusEnhClient.h"
#include "DisplayBusName.h"
#include "ImageMgr.h"
#include "LaunchTarget.h"
#include "Localizer.h"
#include "Page.h"
#include "PagePointingDevice.h"
#include "Paths.h"
#include "PointingDevice.h"
#include "PropertySheet.h"
#include "QelAPI.h"
#include "QelProps.h"
#include "RegistryHive.h"
#include "SettingsDlg.h"
#include "StringMgr.h"
#include "ToolkitGl.h"
#include "WxDBusDispatcher.h"

#include "BusCaller.h"

#include <dbus-c++/dbus.h>
#include <wx/log.h>
#include <wx/notebook.h>

#include <cerrno>
#include <cstdlib>

const char* const pszRAVLINCPL_LOCK_PATH = "/tmp/RavlinCplLock.";

sem_t* CRavlinCplApp::m_pSem = nullptr;

namespace
{
wxString Text(const DBus::Error& error)
{
    if (error.message() && *error.message())
        return wxString::FromUTF8(error.message());
    return error.name() ? wxString::FromUTF8(error.name()) : wxString("D-Bus error");
}
}  // namespace

wxBEGIN_EVENT_TABLE(CRavlinCplApp, wxApp)
    EVT_COMMAND(wxID_ANY, wxEVT_CPL_WNDPROC, CRavlinCplApp::OnWndProc)
    EVT_COMMAND(wxID_ANY, wxEVT_CPLRAISEUP_MSG, CRavlinCplApp::OnRaiseup)
wxEND_EVENT_TABLE()

extern CRavlinCplApp* g_pCplApplication;

CRavlinCplApp::CRavlinCplApp()
{
    g_pCplApplication = this;
}

bool CRavlinCplApp::Startup()
{
    if (!m_pLock)
    {
        m_pLock.reset(new CSingleInstanceLock(pszRAVLINCPL_LOCK_PATH, &CRavlinCplApp::RaiseupThreadFunc, &m_pSem, true));
        // Another panel serves this display (it comes to the front through the semaphore), or the
        // lock file cannot be had.
        if (!m_pLock->IsHeld())
            return false;
        CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr);
        const std::string resources = RavlinCplResourceDir();
        CStringMgr::GetInstance()->LoadLangResources(resources);
        CImageMgr::GetInstance()->LoadResourceFile(resources + "/Bitmaps.rc", resources);
    }
    return m_pLock->IsHeld();
}

CRavlinCplApp::~CRavlinCplApp()
{
    if (g_pCplApplication == this)
        g_pCplApplication = nullptr;
    StopServingBus();
    // The lock (file and semaphore deleted when held) goes with the members.
}

std::string CRavlinCplApp::BusName()
{
    return DisplayBusName(pszCPL_BUS_NAME_PREFIX, std::getenv("DISPLAY"));
}

void* CRavlinCplApp::RaiseupThreadFunc(void* semaphore)
{
    sem_t* waited = static_cast<sem_t*>(semaphore);
    for (;;)
    {
        if (sem_wait(waited) != 0)
        {
            // A signal woke the wait: wait again. Any other failure (the semaphore goes as the
            // process ends) ends the thread instead of spinning.
            if (errno == EINTR)
                continue;
            return nullptr;
        }
        // The top window may come and go on the GUI thread: the application, which outlives the
        // semaphore, hands the event on there.
        if (wxAppConsole* application = wxAppConsole::GetInstance())
            application->QueueEvent(new wxCommandEvent(wxEVT_CPLRAISEUP_MSG, 0));
    }
    return nullptr;
}

void CRavlinCplApp::OnRaiseup(wxCommandEvent& event)
{
    if (wxWindow* top = GetTopWindow())
        top->GetEventHandler()->ProcessEvent(event);
}

bool CRavlinCplApp::ServeBus(const std::string& address)
{
    StopServingBus();
    m_pServerDispatcher = new CWxDBusDispatcher;
    DBus::default_dispatcher = m_pServerDispatcher;
    const std::string name = BusName();
    try
    {
        m_pServerConnection = new DBus::Connection(address.c_str(), true);
        m_pServerConnection->register_bus();
        // Queued behind another owner the server would never be called: a second panel of the
        // same display number (another host's display) does not serve at all.
        if (!RequestBusNameAlone(*m_pServerConnection, name))
            throw DBus::ErrorFailed("the bus name belongs to another connection");
        m_pDBusServer = new CDBusCplServer(*m_pServerConnection);
    }
    catch (const DBus::Error& e)
    {
        wxLogError("%s", Text(e) + " (" + wxString::FromUTF8(name.c_str()) + ")");
        StopServingBus();
        return false;
    }
    CDBusCplServer* server = m_pDBusServer;
    m_DBusThread.SetCallWaker([server] { server->SetStopping(); });
    m_DBusThread.Start();
    return true;
}

void CRavlinCplApp::StopServingBus()
{
    if (m_pDBusServer)
        m_pDBusServer->SetStopping();
    m_DBusThread.Stop();
    m_DBusThread.SetCallWaker(nullptr);
    delete m_pDBusServer;
    m_pDBusServer = nullptr;
    if (m_pServerConnection)
    {
        if (m_pServerConnection->connected())
            m_pServerConnection->disconnect();
        delete m_pServerConnection;
        m_pServerConnection = nullptr;
    }
    if (m_pServerDispatcher)
    {
        if (DBus::default_dispatcher == m_pServerDispatcher)
            DBus::default_dispatcher = nullptr;
        delete m_pServerDispatcher;
        m_pServerDispatcher = nullptr;
    }
}

bool CRavlinCplApp::OnInit()
{
    // The toolkit has opened the display: what the panel starts gets the user's environment.
    RestoreToolkitEnvironment();
    if (!Startup())
    {
        // The running panel only comes to the front: a page the daemon left for this start goes,
        // or a later start without one would open it unasked.
        SLaunchTarget dropped;
        TakeLaunchTarget(UserEnhancementHiveFile(), dropped);
        // Another panel serves this display and has been told to come to the front: this start
        // did its job and ends with success, without a window.
        if (m_pLock && m_pLock->m_pSem)
        {
            m_bNothingToShow = true;
            return true;
        }
        return false;
    }
    // No window shows before the sheet: start-up failures go to the session's standard error
    // instead of a box that would wait for a click before the program can end. The toolkit's own
    // log comes back once the start-up is over.
    CStartupLog startupLog;

    const std::string address = "unix:path=" + QelvaroPath(pszQELVARO_BUS_SOCKET);
    try
    {
        CLinuxQelAPI::DBusInit();
    }
    catch (const DBus::Error& e)
    {
        wxLogError("%s", Text(e));
        return false;
    }
    // A close request of the daemon may wait for the GUI thread while it calls the daemon.
    if (CDBusEnhClient::s_pInstance)
        CDBusEnhClient::s_pInstance->set_timeout(kDaemonReplyTimeoutMs);
    if (!ServeBus(address))
        return false;

    CQelAPI::ProcessAttach(nullptr);
    m_bAttached = true;
    m_pModel = new CQelProps;
    m_pModel->Initialize();

    m_nStartMode = static_cast<int>(CQelProps::PanelOption(kStartModeValue, 0));
    if (m_nStartMode == 1)
        m_bNothingToShow = OpenTouchpadSettings() == nullptr;
    else
        OpenMainWindow();
    return true;
}

CRavlinCplApp::CStartupLog::CStartupLog() : m_pPrevious(wxLog::SetActiveTarget(new wxLogStderr)) {}

CRavlinCplApp::CStartupLog::~CStartupLog()
{
    delete wxLog::SetActiveTarget(m_pPrevious);
}

int CRavlinCplApp::OnRun()
{
    if (m_bNothingToShow)
        return 0;
    return wxApp::OnRun();
}

CSettingsDlg* CRavlinCplApp::OpenTouchpadSettings()
{
    CPointingDevice* touchpad = m_pModel ? m_pModel->FindTouchPad(3, 0, 0, 0) : nullptr;
    if (!touchpad && m_pModel)
        touchpad = m_pModel->FindTouchPad(3, 1, 0, 0);
    if (!touchpad)
        return nullptr;
    CSettingsDlg* dialog = new CSettingsDlg(nullptr, touchpad->m_lHandle, m_pModel, CPage::SettingsTemplateFor(m_nUIStyle),
                                            touchpad->m_lBuddy);
    SetTopWindow(dialog);
    // Shown once the loop runs: its OK and Cancel destroy it, and the program ends with it.
    CallAfter([dialog] { dialog->Display(1); });
    return dialog;
}

CPropertySheet* CRavlinCplApp::OpenMainWindow()
{
    const bool rightToLeft = CLocalizer::IsRTLLanguage() != 0;
    CPropertySheet* sheet =
        new CPropertySheet(nullptr, wxID_ANY, rightToLeft ? 0 : CPropertySheet::kContextHelpButton);
    sheet->SetTitle(LoadResourceString(kSheetTitleText));
    if (rightToLeft)
        CLocalizer::MirrorAllChildWindows(HwndOf(sheet));
    CPagePointingDevice* page = new CPagePointingDevice(sheet->GetNotebook(), m_pModel);
    sheet->AddPage(page, LoadResourceString(kDeviceTabText), true);
    // The model fills this page's list and tells it of device changes.
    if (m_pModel)
        m_pModel->m_apTargets[0] = page;
    sheet->FitAndCentre(wxBOTH);
    sheet->Show();
    SetTopWindow(sheet);
    // The notebook tells only changes of its selection, so the first page learns here that it is
    // shown (its device list, the launch target).
    page->OnSetActive();
    return sheet;
}

void CRavlinCplApp::OnWndProc(wxCommandEvent& event)
{
    const int32_t result =
        CDBusCplServer::AnswerMessage(static_cast<uint32_t>(event.GetId()),
                                      static_cast<uint64_t>(reinterpret_cast<uintptr_t>(event.GetClientData())),
                                      static_cast<int64_t>(event.GetExtraLong()));
    if (m_pDBusServer)
        m_pDBusServer->SetResult(result, event.GetInt());
}

int CRavlinCplApp::OnExit()
{
    // The devices' feed threads end before the driver connection goes.
    delete m_pModel;
    m_pModel = nullptr;
    // A start that only raised another panel never told the driver it came.
    if (m_bAttached)
        CQelAPI::ProcessDetach(nullptr);
    m_bAttached = false;
    StopServingBus();
    return wxApp::OnExit();
}
