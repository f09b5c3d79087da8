// A test of the daemon's application (EnhAppHarness.h) with the machine hives of the shipped INF
// and the daemon's hive in its root, and the engine double running its window timers on the
// application's own timers rather than on its manual clock.
#pragma once

#include "EngineDouble.h"
#include "EnhAppHarness.h"
#include "MachineHives.h"
#include "RavlinEnhXlib.h"

#include <memory>
#include <string>

class EnhAppEngineTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        if (IsSkipped())
            return;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_TRUE(LoadEnhancementHive());
        m_pEngine.reset(new CEngineDouble);
        m_pManualTimers = CWindowTimers::s_pOverride;
        CWindowTimers::s_pOverride = nullptr;
    }
    // Devices that use the engine go first (ReleaseDevices).
    void TearDown() override
    {
        ReleaseDevices();
        if (m_pEngine)
        {
            CWindowTimers::s_pOverride = m_pManualTimers;
            m_pEngine.reset();
        }
        // The layer's connection to the display goes with the test.
        delete CRavlinEnhXlib::s_pInstance;
        ForgetRegistryHives();
        EnhAppTest::TearDown();
    }
    virtual void ReleaseDevices() {}

    std::unique_ptr<CEngineDouble> m_pEngine;
    CWindowTimers* m_pManualTimers = nullptr;
};
