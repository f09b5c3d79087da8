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

// Asks the bus for name without queueing behind another owner (flag DO_NOT_QUEUE) and answers
// whether this connection is its primary owner now. Throws DBus::Error when the bus does not answer.
bool RequestBusNameAlone(DBus::Connection& connection, const std::string& name);

// Wraps every stub of an adaptor's method table: before a stub runs, setSender gets the call's
// sender (null afterwards). Exceptions other than D-Bus errors become D-Bus errors (failureText)
// instead of unwinding through the bus library's C frames.
void RecordBusCallers(DBus::MethodTable& methods, std::function<void(const char* sender)> setSender,
                      const char* failureText);
