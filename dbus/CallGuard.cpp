#include "CallGuard.h"

namespace
{
const int kMethodCall = 1;  // DBUS_MESSAGE_TYPE_METHOD_CALL
const char* const kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
}  // namespace

CInterfaceGuard::CInterfaceGuard(DBus::Connection& connection) : m_Connection(connection)
{
    m_Filter = new DBus::Callback<CInterfaceGuard, bool, const DBus::Message&>(this, &CInterfaceGuard::Filter);
    m_Connection.add_filter(m_Filter);
}

CInterfaceGuard::~CInterfaceGuard()
{
    m_Connection.remove_filter(m_Filter);
}

bool CInterfaceGuard::Filter(const DBus::Message& message)
{
    if (message.type() != kMethodCall)
        return false;
    // dbus-c++ itself reads every method call this way.
    const DBus::CallMessage& call = reinterpret_cast<const DBus::CallMessage&>(message);
    if (call.interface())
        return false;
    try
    {
        DBus::ErrorMessage refusal(call, kUnknownMethod, "a method call must name its interface");
        m_Connection.send(refusal);
    }
    catch (const DBus::Error&)
    {
        // The caller gets no answer; the process serves on.
    }
    return true;
}
