// The driver core hosted in a second process (CDriverFeedHost, or CDriverHostProgram for a test
// binary that must not link the driver library) behind the kernel D-Bus server on a private bus,
// and this process's kernel client connected to it for display 0. Start it before this process
// opens any other bus connection; Stop puts DISPLAY back.
#pragma once

#include "DBusKernelClient.h"
#include "KernelServerHost.h"
#include "PrivateBus.h"
#include "ScopedDisplay.h"

#include <dbus-c++/dbus.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

template <class THost>
class CHostedDriverClientT
{
public:
    ~CHostedDriverClientT() { Stop(); }

    bool Start(std::string& error, uint32_t fingers = 2, const std::vector<int32_t>& moreDevices = {})
    {
        m_bStarted = true;
        m_pBus.reset(new CPrivateBus);
        if (!m_pBus->Start(&error) || !m_Host.Start(&error, fingers, moreDevices))
            return false;
        CScopedDisplay::Set(":0");
        DBus::default_dispatcher = &m_Dispatcher;
        m_pConnection.reset(new DBus::Connection(m_pBus->Address().c_str(), true));
        m_pConnection->register_bus();
        return CDBusKernelClient::Initialize(*m_pConnection, error);
    }

    void Stop()
    {
        if (!m_bStarted)
            return;
        m_bStarted = false;
        CDBusKernelClient::Unload();
        if (m_pConnection && m_pConnection->connected())
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_Host.Stop();
        m_pBus.reset();
        m_Display.Restore();
    }

    THost& Host() { return m_Host; }

private:
    std::unique_ptr<CPrivateBus> m_pBus;
    THost m_Host;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    bool m_bStarted = false;
    CScopedDisplay m_Display;
};

typedef CHostedDriverClientT<CDriverFeedHost> CHostedDriverClient;
