// Who makes a method call on the bus. A server wraps its method stubs so that the unique bus name
// of the call being answered is known while the method runs, and asks the bus daemon for the
// account (and process) behind that name when a method must check its caller. The driver's kernel
// server, the daemon's and the control panel's servers share these.
#pragma once

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

struct SBusCaller
{
    std::string sBusName;  // the caller's unique bus name
    bool bKnown = false;   // the bus daemon told us uid (and pid, when it was asked for)
    uid_t uid = static_cast<uid_t>(-1);
    uint32_t pid = 0;
};

// Asks the bus daemon over connection for the uid of caller.sBusName and, with withPid, its pid;
// blocks up to timeoutMs for each answer. Sets caller.bKnown when every answer came. A server calls
// it on the thread that dispatches its connection.
bool AskBusAboutCaller(DBus::Connection& connection, SBusCaller& caller, bool withPid, int timeoutMs);

// Whether the callers of a server are its own user or root, asked of the bus once per caller: a
// unique bus name is never given again while the bus runs, so one answer serves all its calls.
class CSameUserCallers
{
public:
    // True when sender (the unique name of the call being answered) is known to run as this
    // process's effective user or as root; false when it is another account or the bus does not
    // say. On the thread that dispatches connection.
    bool Allows(DBus::Connection& connection, const std::string& sender, int timeoutMs);
    // Whether the bus told the account of the last sender asked about, and which.
    bool IsKnown() const { return !m_sKnownSender.empty(); }
    uid_t KnownUid() const { return m_KnownUid; }

private:
    std::string m_sKnownSender;
    uid_t m_KnownUid = static_cast<uid_t>(-1);
};

// Asks the bus for name without queueing behind another owner (flag DO_NOT_QUEUE) and answers
// whether this connection is its primary owner now. Throws DBus::Error when the bus does not answer.
bool RequestBusNameAlone(DBus::Connection& connection, const std::string& name);

// Wraps every stub of an adaptor's method table: before a stub runs, setSender gets the call's
// sender (null afterwards). Exceptions other than D-Bus errors become D-Bus errors (failureText)
// instead of unwinding through the bus library's C frames.
void RecordBusCallers(DBus::MethodTable& methods, std::function<void(const char* sender)> setSender,
                      const char* failureText);
