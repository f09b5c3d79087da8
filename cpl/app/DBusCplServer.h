// The control panel's D-Bus object "/com/qelvaro/Cpl/API" (interface "com.qelvaro.Cpl.API") under
// the bus name "com.qelvaro.Cpl.Display" plus the display number: through it the daemon sends the
// panel window messages. The only one with an effect closes the settings dialog that the panel
// announced to the daemon. Calls arrive on the D-Bus thread; each is answered on the GUI thread
// while the call waits.
#pragma once

#include "BusCaller.h"
#include "CallGuard.h"
#include "CplAdaptor.h"
#include "GuiCallHandoff.h"

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <string>

class wxEvtHandler;
class wxWindow;

extern const char* const pszCPL_BUS_NAME_PREFIX;  // "com.qelvaro.Cpl.Display"
extern const char* const pszCPL_OBJECT_PATH;      // "/com/qelvaro/Cpl/API"

class CDBusCplServer : public com::qelvaro::Cpl::API_adaptor,
                       public DBus::IntrospectableAdaptor,
                       public DBus::ObjectAdaptor
{
public:
    // The window message that closes the announced settings dialog.
    static constexpr uint32_t kCloseMessage = 16;

    // Registers the object on connection. The calls' window messages go as wxEVT_CPL_WNDPROC
    // events to target (none: the application).
    explicit CDBusCplServer(DBus::Connection& connection, wxEvtHandler* target = nullptr);
    ~CDBusCplServer() override;

    // Hands the message to the GUI thread and waits for its result; 0 without waiting once
    // stopping. A caller that is neither this user nor root is refused with
    // "org.freedesktop.DBus.Error.AccessDenied".
    int32_t SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam,
                        DBus::Error& error) override;
    // On the GUI thread: the result of the message that call (the event's integer) carried.
    void SetResult(int32_t result, int call) { m_Handoff.SetResult(result, call); }
    // From now on calls are answered 0 at once, a waiting one too.
    void SetStopping() { m_Handoff.SetStopping(); }

    // On the GUI thread: the panel's answer to a window message. 16 with the announced handle
    // queues a close of the announced dialog (which the dialog takes as Cancel) and answers 1;
    // everything else answers 0 and does nothing.
    static int32_t AnswerMessage(uint32_t msg, uint64_t wParam, int64_t lParam);
    // The settings dialog that the panel announced to the daemon with its handle (an opaque value
    // the daemon gives back; it is only compared). A dialog is forgotten when it is destroyed;
    // none forgets the announced one.
    static void SetAnnouncedDialog(wxWindow* dialog, uint64_t handle);
    static wxWindow* GetAnnouncedDialog();

private:
    bool CallerMayRun(uint32_t msg);

    wxEvtHandler* m_pTarget;
    CGuiCallHandoff m_Handoff;
    // The caller of the call being answered, and who may call.
    std::string m_sCurrentSender;
    CSameUserCallers m_Callers;
    CInterfaceGuard m_InterfaceGuard;
};
