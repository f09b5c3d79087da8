#include "DBusCplServer.h"

#include "BusCaller.h"
#include "RavlinCplApp.h"

#include <wx/window.h>

#include <cstdio>

const char* const pszCPL_BUS_NAME_PREFIX = "com.qelvaro.Cpl.Display";
const char* const pszCPL_OBJECT_PATH = "/com/qelvaro/Cpl/API";

namespace
{
const char* const kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
// The bus answers a look-up at once or not at all; the D-Bus thread waits this long at most.
const int kBusQueryTimeoutMs = 2000;

// GUI thread only.
wxWindow* g_pAnnouncedDialog = nullptr;
uint64_t g_ullAnnouncedHandle = 0;

void ForgetDestroyedDialog(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == g_pAnnouncedDialog)
        CDBusCplServer::SetAnnouncedDialog(nullptr, 0);
    event.Skip();
}
}  // namespace

CDBusCplServer::CDBusCplServer(DBus::Connection& connection, wxEvtHandler* target)
    : DBus::ObjectAdaptor(connection, pszCPL_OBJECT_PATH),
      m_pTarget(target),
      m_InterfaceGuard(connection)
{
    RecordBusCallers(API_adaptor::_methods,
                     [this](const char* sender) { m_sCurrentSender = sender ? sender : ""; },
                     "the control panel could not answer");
}

CDBusCplServer::~CDBusCplServer() = default;

bool CDBusCplServer::CallerMayRun(uint32_t msg)
{
    if (m_Callers.Allows(conn(), m_sCurrentSender, kBusQueryTimeoutMs))
        return true;
    std::fprintf(stderr, "RavlinCpl: window message 0x%X refused: the caller %s is neither this user nor root\n", msg,
                 m_sCurrentSender.empty() ? "without a bus name" : m_sCurrentSender.c_str());
    return false;
}

int32_t CDBusCplServer::SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam,
                                    DBus::Error& error)
{
    if (!CallerMayRun(msg))
    {
        error.set(kAccessDenied, "only the control panel's user and root may send it window messages");
        return 0;
    }
    wxEvtHandler* target = m_pTarget ? m_pTarget : wxApp::GetInstance();
    if (m_Handoff.IsStopping() || !target)
        return 0;
    return static_cast<int32_t>(m_Handoff.Call([&](int call) {
        wxCommandEvent* event = new wxCommandEvent(wxEVT_CPL_WNDPROC, static_cast<int>(msg));
        event->SetClientData(reinterpret_cast<void*>(static_cast<uintptr_t>(wParam)));
        event->SetExtraLong(static_cast<long>(lParam));
        event->SetInt(call);
        target->QueueEvent(event);
    }));
}

int32_t CDBusCplServer::AnswerMessage(uint32_t msg, uint64_t wParam, int64_t)
{
    if (msg != kCloseMessage || wParam == 0 || wParam != g_ullAnnouncedHandle || !g_pAnnouncedDialog)
        return 0;
    // A real close, after this handler: the dialog's own close handling turns it into Cancel.
    // The close is pending on the dialog itself, so it is dropped if the dialog goes first; the
    // announcement is used up, as the daemon forgets the handle once it is answered 1.
    wxWindow* dialog = g_pAnnouncedDialog;
    SetAnnouncedDialog(nullptr, 0);
    dialog->CallAfter([dialog] { dialog->Close(); });
    return 1;
}

void CDBusCplServer::SetAnnouncedDialog(wxWindow* dialog, uint64_t handle)
{
    if (g_pAnnouncedDialog && g_pAnnouncedDialog != dialog)
        g_pAnnouncedDialog->Unbind(wxEVT_DESTROY, &ForgetDestroyedDialog);
    if (dialog && dialog != g_pAnnouncedDialog)
        dialog->Bind(wxEVT_DESTROY, &ForgetDestroyedDialog);
    g_pAnnouncedDialog = dialog;
    g_ullAnnouncedHandle = dialog ? handle : 0;
}

wxWindow* CDBusCplServer::GetAnnouncedDialog()
{
    return g_pAnnouncedDialog;
}
