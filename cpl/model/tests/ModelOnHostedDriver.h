// The panel model over the driver core hosted by the helper program (a touchpad and a stick) and
// the daemon's stand-in, which confirms persisting and restoring the state.
#pragma once

#include "DriverHostProgram.h"
#include "MessageStubServer.h"
#include "ModelOnBusFixture.h"

class ModelOnHostedDriverTest : public ModelOnBusTest
{
protected:
    void SetUp() override
    {
        PanelTextRootTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        ASSERT_TRUE(m_Host.Start(&error, 1, {5})) << error;
        SMessageStubScript script;
        script.answers[0x8009] = 1;
        script.answers[0x8008] = 0;
        AddDaemonAnswers(script);
        ASSERT_TRUE(m_Daemon.Start(m_Bus.Address(), eStubEnh, script, &error)) << error;
        AttachApi(":0");
    }
    // Further answers of the daemon's stand-in.
    virtual void AddDaemonAnswers(SMessageStubScript&) {}
    void StopServers() override
    {
        m_Daemon.Stop();
        m_Host.Stop();
    }

    CDriverHostProgram m_Host;
    CMessageStubServer m_Daemon;
};
