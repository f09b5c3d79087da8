// The recording daemon stub on a private bus and this process's daemon client connected to it,
// for tests of plug-in messages that go to the daemon. Stop puts DISPLAY back.
#pragma once

#include "DBusEnhClient.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "ScopedDisplay.h"

#include <dbus-c++/dbus.h>

#include <cstdlib>
#include <memory>
#include <string>

class CDaemonStubClient
{
public:
    ~CDaemonStubClient() { Stop(); }

    // The bus, the stub answering by script, then the client for display 0.
    bool Start(const SMessageStubScript& script, std::string& error)
    {
        if (!m_Bus.Start(&error))
            return false;
        CScopedDisplay::Set(":0");
        if (!m_Daemon.Start(m_Bus.Address(), eStubEnh, script, &error))
            return false;
        DBus::default_dispatcher = &m_Dispatcher;
        m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
        m_pConnection->register_bus();
        return CDBusEnhClient::Initialize(*m_pConnection, error);
    }

    void Stop()
    {
        CDBusEnhClient::Unload();
        if (m_pConnection && m_pConnection->connected())
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_Daemon.Stop();
        m_Display.Restore();
    }

    CMessageStubServer& Daemon() { return m_Daemon; }

private:
    CScopedDisplay m_Display;
    CPrivateBus m_Bus;
    CMessageStubServer m_Daemon;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
};
