// The daemon's D-Bus object "/com/qelvaro/Enh/API" (interface "com.qelvaro.Enh.API") under the bus
// name "com.qelvaro.Enh.Display" plus the display number: through it the control panel, qelcontrol
// and the plug-in library in them find the daemon of their display (FindWindow) and deliver window
// messages to its window procedure (SendMessage). Calls arrive on the D-Bus thread; a message runs
// on the GUI thread while the call waits for its result.
#pragma once

#include "BusCaller.h"
#include "CallGuard.h"
#include "EnhAdaptor.h"
#include "GuiCallHandoff.h"

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <string>
#include <sys/types.h>

extern const char* const pszENH_BUS_NAME_PREFIX;  // "com.qelvaro.Enh.Display"
extern const char* const pszENH_OBJECT_PATH;      // "/com/qelvaro/Enh/API"
extern const char* const pszENH_INTERFACE;        // "com.qelvaro.Enh.API"

class CDBusEnhServer : public com::qelvaro::Enh::API_adaptor,
                       public DBus::IntrospectableAdaptor,
                       public DBus::ObjectAdaptor
{
public:
    // FindWindow's answer: constant, and non-zero in the low 32 bits that clients keep.
    static const uint64_t kWindowToken = 0x00000000456E6801ull;

    // Registers the object on connection.
    explicit CDBusEnhServer(DBus::Connection& connection);
    ~CDBusEnhServer() override;

    // The bus name of this display: the prefix and DISPLAY's text after its first ':' up to the
    // first '.'; the bare prefix when DISPLAY is unset or has no ':'.
    static std::string BusName();
    // Opens a private connection to the bus at address, registers it, asks for BusName() without
    // queueing (another owner makes it fail) and serves the object on it. The caller owns both; the dbus-c++
    // default dispatcher must be the one to serve the connection. Throws DBus::Error.
    static CDBusEnhServer* Serve(const std::string& address, DBus::Connection*& connection);

    uint64_t FindWindow(DBus::Error& error) override;
    // Runs the message through the window procedure on the GUI thread and answers the low 32 bits of
    // its result; 0 without running once stopping. A caller that is neither this user nor root is
    // refused with "org.freedesktop.DBus.Error.AccessDenied".
    int32_t SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam,
                        DBus::Error& error) override;

    // On the GUI thread, after the window procedure ran the message queued by call (0: a posted
    // message, whose result no call takes).
    void SetResult(int64_t result, int call) { m_Handoff.SetResult(result, call); }
    // From now on calls are answered 0 without running; a call that waits is answered 0 at once.
    void SetStopping() { m_Handoff.SetStopping(); }
    bool IsStopping() const { return m_Handoff.IsStopping(); }
    // A call waits for the GUI thread.
    bool IsWaiting() { return m_Handoff.IsWaiting(); }

private:
    bool CallerMayRun(uint32_t msg);
    void SetCurrentSender(const char* sender) { m_sCurrentSender = sender ? sender : ""; }

    CGuiCallHandoff m_Handoff;
    // The caller of the call being answered, and who may call.
    std::string m_sCurrentSender;
    CSameUserCallers m_Callers;
    CInterfaceGuard m_InterfaceGuard;
};
