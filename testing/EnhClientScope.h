// The panel's client of the daemon on its own connection to a private bus, for one scope: the
// dispatcher, the connection and the client are set up and taken down in the order the client needs.
#pragma once

#include "DBusEnhClient.h"

#include <dbus-c++/dbus.h>

#include <string>

class CEnhClientScope
{
public:
    explicit CEnhClientScope(const std::string& busAddress)
        : m_Connection(Dispatching(busAddress), true)
    {
        m_Connection.register_bus();
        m_bReady = CDBusEnhClient::Initialize(m_Connection, m_sError);
    }
    ~CEnhClientScope()
    {
        CDBusEnhClient::Unload();
        m_Connection.disconnect();
        DBus::default_dispatcher = nullptr;
    }
    CEnhClientScope(const CEnhClientScope&) = delete;
    CEnhClientScope& operator=(const CEnhClientScope&) = delete;

    bool Ready() const { return m_bReady; }
    const std::string& Error() const { return m_sError; }

private:
    // The connection takes the default dispatcher when it is made.
    const char* Dispatching(const std::string& busAddress)
    {
        DBus::default_dispatcher = &m_Dispatcher;
        return busAddress.c_str();
    }

    DBus::BusDispatcher m_Dispatcher;
    DBus::Connection m_Connection;
    bool m_bReady = false;
    std::string m_sError;
};
