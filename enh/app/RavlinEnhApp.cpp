#include "RavlinEnhApp.h"

#include "DBusEnhServer.h"
#include "EnhWndProc.h"
#include "GuiLocker.h"

const char* const pszRAVLINENH_LOCK_PATH = "/tmp/RavlinEnhLock.";

CRavlinEnhApp* CRavlinEnhApp::s_pInstance = nullptr;
std::atomic<bool> CRavlinEnhApp::s_bExit(false);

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
      m_ExitTimer(this, kExitTimerId),
      m_Slots()
{
    for (int slot = 0; slot < kWindowTimers; ++slot)
        m_WindowTimers[slot].SetOwner(this, kFirstWindowTimerId + slot);
    s_pInstance = this;
}

CRavlinEnhApp::~CRavlinEnhApp()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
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
        ExitMainLoop();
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
