#include "QelAPI.h"

#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "Paths.h"

#include <dbus-c++/dbus.h>
#include <string>

namespace
{
// Lives as long as the process: the clients' connections were made on it.
DBus::BusDispatcher* g_pDispatcher = nullptr;
}  // namespace

void CLinuxQelAPI::DBusInit()
{
    DBus::_init_threading();
    // One dispatcher serves every call: connections made by an earlier call still use it. Its
    // self-pipe may fail ("PipeError:errno"); that reaches the caller and the next call tries again.
    if (!g_pDispatcher)
        g_pDispatcher = new DBus::BusDispatcher;
    DBus::default_dispatcher = g_pDispatcher;

    const std::string address = "unix:path=" + QelvaroPath(pszQELVARO_BUS_SOCKET);
    DBus::Connection kernelConnection(address.c_str(), true);
    kernelConnection.register_bus();
    DBus::Connection daemonConnection(address.c_str(), true);
    daemonConnection.register_bus();

    // Either client may be missing; the other still serves.
    std::string error;
    CDBusKernelClient::Initialize(kernelConnection, error);
    CDBusEnhClient::Initialize(daemonConnection, error);
}
