// Switching taps off is refused in a real message box under Xvfb, answered by a timer of the box's
// own loop, while a touchpad would be left without a left click; switching them on shows none.
#include "EngineDouble.h"
#include "Localizer.h"
#include "MessageBoxAnswer.h"
#include "ManagedPointingDeviceList.h"
#include "ScriptedDevice.h"
#include "StringMgr.h"
#include "WxXvfb.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

namespace
{
constexpr int kTapConfig = 0x1000010E;

class TapWarningWindowTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CStringMgr::GetInstance()->LoadResourceFile(std::string(QEL_UITEXT_STAGING_ENH_DIR) + "/libuitextUS.so");
    }
    CManagedPointingDevice* AddTouchPad(int handle, int buttonActions)
    {
        CScriptedDevice* scripted = CScriptedDevice::Create();
        scripted->m_Values = {{CManagedPointingDevice::kHandleProperty, handle},
                              {CManagedPointingDevice::kTypeProperty, 2},
                              {0x10000ED, buttonActions},
                              {0x10000135, 1},
                              {kTapConfig, 1}};
        CManagedPointingDevice* device = new CManagedPointingDevice(scripted);
        m_Engine.GetDeviceList().Add(device);
        return device;
    }
    static size_t WriteCount(CManagedPointingDevice* device)
    {
        return static_cast<CScriptedDevice*>(device->GetDevice())->m_Writes.size();
    }

    CEngineDouble m_Engine;
};
}  // namespace

TEST_F(TapWarningWindowTest, TapsStayOnBehindAWarningWhileATouchPadHasNoLeftClick)
{
    CManagedPointingDevice* passing = AddTouchPad(1, 1);
    CManagedPointingDevice* failing = AddTouchPad(2, 0);
    {
        CMessageBoxAnswer answer(GTK_RESPONSE_OK);
        m_Engine.GetDeviceList().SetTapToClick(0);
        ASSERT_TRUE(answer.m_Answered);
        const std::string text = LoadResourceString(185).utf8_string();
        ASSERT_FALSE(text.empty());
        EXPECT_NE(std::string::npos, answer.m_Text.find(text)) << answer.m_Text;
        EXPECT_EQ(LoadResourceString(186).utf8_string(), answer.m_Title);
        EXPECT_EQ(GTK_MESSAGE_ERROR, answer.m_Type);
    }
    EXPECT_EQ(0u, WriteCount(passing));
    EXPECT_EQ(0u, WriteCount(failing));
    EXPECT_EQ(0, m_Engine.Api().m_lPersists);

    // Switching them on needs no check: no box, and both touchpads change.
    CMessageBoxAnswer none(GTK_RESPONSE_OK);
    m_Engine.GetDeviceList().SetTapToClick(1);
    EXPECT_FALSE(none.m_Answered);
    EXPECT_EQ(1u, WriteCount(passing));
    EXPECT_EQ(1u, WriteCount(failing));
    EXPECT_EQ(2, m_Engine.Api().m_lPersists);
}
