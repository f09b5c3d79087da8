// Plug-in scrolling on the application's real window timers, with its wx loop under Xvfb: the
// repeat timer runs at the action's interval and its steps come once the delay has passed on the
// action's clock; the stop kills it.
#include "EnhAppEngineTest.h"
#include "ManagedPointingDevice.h"
#include "PluginAction.h"
#include "RecordingActionServices.h"
#include "RecordingScrollOutput.h"
#include "ScriptedDevice.h"
#include "ScrollAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
constexpr int kHandle = 2;

class PluginScrollWindowTest : public EnhAppEngineTest
{
protected:
    void SetUp() override
    {
        EnhAppEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values[CManagedPointingDevice::kHandleProperty] = kHandle;
        object->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        CManagedPointingDevice* device = new CManagedPointingDevice(object);
        device->Add(new CZone(device, L"Plugin Zone", CPluginAction::kType));
        m_pEngine->GetDeviceList().Add(device);
        m_pScroll = m_pEngine->PutAction(new CScrollAction);
        m_pScroll->SetOutput(&m_Output);
        m_Action.SetServices(&m_Services);
        m_Action.SetScrollAction(m_pScroll);
    }
    void ReleaseDevices() override { m_Action.StopPluginZoneScroll(); }

    // The wheel clicks emitted so far.
    size_t Clicks()
    {
        for (const std::string& line : m_Output.Take())
            if (line.rfind("ScrollWithButtonEvents", 0) == 0)
                m_Clicks.push_back(line);
        return m_Clicks.size();
    }

    CPluginAction m_Action;
    CRecordingActionServices m_Services;
    CRecordingScrollOutput m_Output;
    CScrollAction* m_pScroll = nullptr;
    std::vector<std::string> m_Clicks;
};
}  // namespace

TEST_F(PluginScrollWindowTest, TheRepeatTimerStepsAfterTheDelayUntilTheStop)
{
    const uint32_t start = m_Services.m_ulNow;
    ASSERT_EQ(1, m_Action.StartPluginScroll(kHandle, CPluginAction::kScrollDown, 1));
    EXPECT_EQ(1u, Clicks());
    // Once the delay has passed on the action's clock, the timer's ticks step.
    m_Services.m_ulNow = start + m_Action.GetScrollDelay();
    ASSERT_TRUE(RunGuiLoopUntil([&] { return Clicks() >= 3; }, 20000));
    EXPECT_TRUE(std::all_of(m_Clicks.begin(), m_Clicks.end(),
                            [](const std::string& line) { return line == "ScrollWithButtonEvents 5 1 0 0"; }));
    EXPECT_EQ(1, m_Action.StartPluginScroll(kHandle, CPluginAction::kScrollDown, 0));
    EXPECT_EQ(0u, m_Action.GetScrollStartTime());
    // Nothing is left to stop once the stop has.
    EXPECT_EQ(0, m_pApp->KillTimer(m_pEngine->GetEngineWindow(), m_Action.ScrollTimerId()));
}
