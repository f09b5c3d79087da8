#include "DBusEnhServer.h"

#include "BusCaller.h"
#include "DisplayBusName.h"
#include "RavlinEnhApp.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

const char* const pszENH_BUS_NAME_PREFIX = "com.qelvaro.Enh.Display";
const char* const pszENH_OBJECT_PATH = "/com/qelvaro/Enh/API";
const char* const pszENH_INTERFACE = "com.qelvaro.Enh.API";

namespace
{
const char* const kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
// The bus answers a look-up at once or not at all; the D-Bus thread waits this long at most.
const int kBusQueryTimeoutMs = 2000;
}  // namespace

CDBusEnhServer::CDBusEnhServer(DBus::Connection& connection)
    : DBus::ObjectAdaptor(connection, pszENH_OBJECT_PATH),
      m_InterfaceGuard(connection)
{
    RecordBusCallers(API_adaptor::_methods, [this](const char* sender) { SetCurrentSender(sender); },
                     "the daemon could not answer");
}

CDBusEnhServer::~CDBusEnhServer() = default;

std::string CDBusEnhServer::BusName()
{
    return DisplayBusName(pszENH_BUS_NAME_PREFIX, std::getenv("DISPLAY"));
}

CDBusEnhServer* CDBusEnhServer::Serve(const std::string& address, DBus::Connection*& connection)
{
    connection = nullptr;
    connection = new DBus::Connection(address.c_str(), true);
    try
    {
        connection->register_bus();
        // Queued behind another owner (a daemon of another host's display with the same number)
        // this server would never be reached: it is not served at all then.
        // The library keeps the message's pointer: a literal.
        if (!RequestBusNameAlone(*connection, BusName()))
            throw DBus::ErrorFailed("the bus name belongs to another connection");
        return new CDBusEnhServer(*connection);
    }
    catch (...)
    {
        // A private connection is closed by its owner before it goes.
        if (connection->connected())
            connection->disconnect();
        delete connection;
        connection = nullptr;
        throw;
    }
}

uint64_t CDBusEnhServer::FindWindow(DBus::Error&)
{
    return kWindowToken;
}

bool CDBusEnhServer::CallerMayRun(uint32_t msg)
{
    if (m_Callers.Allows(conn(), m_sCurrentSender, kBusQueryTimeoutMs))
        return true;
    const bool known = m_Callers.IsKnown();
    std::fprintf(stderr, "RavlinEnh: window message 0x%X refused: the caller %s (%s) is neither this user nor root\n",
                 msg, m_sCurrentSender.empty() ? "without a bus name" : m_sCurrentSender.c_str(),
                 known ? ("uid " + std::to_string(m_Callers.KnownUid())).c_str() : "account unknown");
    return false;
}

int32_t CDBusEnhServer::SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam,
                                    DBus::Error& error)
{
    if (!CallerMayRun(msg))
    {
        error.set(kAccessDenied, "only the daemon's user and root may send it window messages");
        return 0;
    }
    wxEvtHandler* application = GetAppEventHandler();
    if (m_Handoff.IsStopping() || !application)
        return 0;
    const int64_t result =
        m_Handoff.Call([&](int call) { QueueWindowMessage(application, msg, wParam, lParam, call); });
    return static_cast<int32_t>(static_cast<uint32_t>(result));
}

