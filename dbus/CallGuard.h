// A method call that names no interface makes dbus-c++ build a string from a null pointer, which
// ends the serving process (inside the X server: the server). Every server connection carries this
// guard: such calls are answered "org.freedesktop.DBus.Error.UnknownMethod" before any object
// sees them.
#pragma once

#include <dbus-c++/dbus.h>

class CInterfaceGuard
{
public:
    // Filters connection's incoming messages until the guard goes (it keeps a handle on the
    // connection, so the owner may close and drop it first).
    explicit CInterfaceGuard(DBus::Connection& connection);
    ~CInterfaceGuard();
    CInterfaceGuard(const CInterfaceGuard&) = delete;
    CInterfaceGuard& operator=(const CInterfaceGuard&) = delete;

private:
    bool Filter(const DBus::Message& message);

    DBus::Connection m_Connection;
    DBus::MessageSlot m_Filter;
};
