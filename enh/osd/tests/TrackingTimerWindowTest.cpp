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
        object->m_Values[CManagedPointingDevice::kHandleProperty] = 2;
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
    // With the focus-window test flag each tick posts the focus window's profile (none: the
    // default 0) for the device while no profile is applied.
    osd.m_ulTestWndFlags = 1;
    ASSERT_TRUE(RunGuiLoopUntil([&] { return m_pEngine->m_Posts.size() >= 2; }, 20000));
    const CEngineDouble::SPost post = {COSDManager::kSelectAppProfileMessage, 3, 0};
    EXPECT_EQ(std::vector<CEngineDouble::SPost>(2, post),
              std::vector<CEngineDouble::SPost>(m_pEngine->m_Posts.begin(), m_pEngine->m_Posts.begin() + 2));
    osd.Shutdown();
    // Nothing is left to stop once the shutdown has.
    EXPECT_EQ(0, m_pApp->KillTimer(COSDManager::TrackingWindow(), osd.TrackingTimerId()));
}
