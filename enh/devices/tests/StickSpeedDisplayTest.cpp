// A pointing stick's speed from the width the toolkit reports, on a 1366-pixel-wide Xvfb screen.
#include "EngineDouble.h"
#include "MachineHives.h"
#include "ManagedPointingDevice.h"
#include "RegistryHive.h"
#include "ScriptedDevice.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include <memory>

namespace
{
::testing::Environment* const g_pWx =
    ::testing::AddGlobalTestEnvironment(new CWxXvfbEnvironment(nullptr, "enh_devices_display_tests", 1366, 768));

class StickSpeedDisplayTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_TRUE(LoadEnhancementHive());
    }
    void TearDown() override
    {
        ForgetRegistryHives();
        WxXvfbTest::TearDown();
    }
};
}  // namespace

TEST_F(StickSpeedDisplayTest, AStickOnAWideScreenGetsSpeedThree)
{
    int width = 0;
    int height = 0;
    wxDisplaySize(&width, &height);
    ASSERT_EQ(1366, width);
    CEngineDouble engine;
    CScriptedDevice* scripted = CScriptedDevice::Create();
    scripted->m_Values[CManagedPointingDevice::kTypeProperty] = 5;
    std::unique_ptr<CManagedPointingDevice> stick(new CManagedPointingDevice(scripted));
    ASSERT_EQ(1, stick->ReloadSettings(true));
    EXPECT_EQ(3, stick->GetProperty(CManagedPointingDevice::kStickSpeedItem, -1));
}
