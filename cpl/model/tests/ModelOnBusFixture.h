// A panel model whose API object talks to servers on the private bus (the driver, the daemon's
// stand-in), as a test starts them in its own root with the panel's texts.
#pragma once

#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "PanelTextRoot.h"
#include "PrivateBus.h"
#include "QelProps.h"
#include "ScopedDisplay.h"

#include <dbus-c++/dbus.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

class ModelOnBusTest : public PanelTextRootTest
{
protected:
    // The device API's clients of the driver and the daemon of display, once the servers serve.
    void AttachApi(const std::string& display)
    {
        CScopedDisplay::Set(display.c_str());
        ASSERT_NO_THROW(CLinuxQelAPI::DBusInit());
    }
    void TearDown() override
    {
        m_pModel.reset();
        CQelAPI::ProcessDetach(nullptr);
        CDBusKernelClient::Unload();
        CDBusEnhClient::Unload();
        DBus::default_dispatcher = nullptr;
        StopServers();
        m_Display.Restore();
        PanelTextRootTest::TearDown();
    }
    // Stops what the test started on the bus.
    virtual void StopServers() = 0;

    CScopedDisplay m_Display;
    CPrivateBus m_Bus;
    std::unique_ptr<CQelProps> m_pModel;
};
