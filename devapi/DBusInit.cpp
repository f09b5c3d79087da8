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
    // The dispatcher's self-pipe may fail ("PipeError:errno"); that reaches the caller.
    DBus::BusDispatcher* dispatcher = new DBus::BusDispatcher;
    g_pDispatcher = dispatcher;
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
