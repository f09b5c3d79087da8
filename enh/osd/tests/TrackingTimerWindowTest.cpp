// The tracking timer of a firmware-LED pad on the application's real window timers, with its wx
// loop under Xvfb: the ticks reach the manager until its shutdown stops the timer.
#include "EnhAppEngineTest.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
class TrackingTimerWindowTest : public EnhAppEngineTest
{
protected:
    void SetUp() override
    {
        EnhAppEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pDevice.reset(new CManagedPointingDevice(object));
        m_pDevice->m_bFWLEDControlPad = 1;
    }
    void ReleaseDevices() override { m_pDevice.reset(); }

    std::unique_ptr<CManagedPointingDevice> m_pDevice;
};
}  // namespace

TEST_F(TrackingTimerWindowTest, TheTicksReachTheManagerUntilItsShutdown)
{
    COSDManager osd;
    osd.Init(m_pDevice.get(), 1);
    // A second Init keeps the one timer going.
    osd.Init(m_pDevice.get(), 1);
    ASSERT_TRUE(RunGuiLoopUntil([&] { return osd.m_Calls.size() >= 2; }, 20000));
    EXPECT_EQ(std::vector<std::string>(2, "OnAppTrackingTimer"),
              std::vector<std::string>(osd.m_Calls.begin(), osd.m_Calls.begin() + 2));
    osd.Shutdown();
    // Nothing is left to stop once the shutdown has.
    EXPECT_EQ(0, m_pApp->KillTimer(COSDManager::TrackingWindow(), osd.TrackingTimerId()));
}
