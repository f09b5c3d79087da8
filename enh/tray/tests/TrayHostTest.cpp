// The real tray icon in a real notification area: trayer on the test's Xvfb holds the icon after
// mode 0x01 and loses it when the icon is removed, as the window tree and a screenshot show (the
// picture's orange is looked for, never compared pixel by pixel).
#include "ChildProcess.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "Screenshot.h"
#include "ScriptedDevice.h"
#include "TrayAction.h"
#include "TrayTestSupport.h"

#include <wx/taskbar.h>

namespace
{
const SScreenColour kOrange = {240, 128, 16};

class TrayHostTest : public TrayTest
{
protected:
    void TearDown() override
    {
        m_Engine.GetDeviceList().Clear();
        m_Trayer.Stop();
        TrayTest::TearDown();
    }
    // The windows below the root, one line each, as xwininfo lists them.
    static std::string WindowTree()
    {
        std::string output;
        RunProgram({FindProgram("xwininfo"), "-display", CWxXvfbEnvironment::DisplayName(), "-root", "-tree"}, &output);
        return output;
    }
    bool OrangeOnScreen(const std::string& name)
    {
        CScreenshot shot;
        std::string error;
        if (!shot.Take(CWxXvfbEnvironment::DisplayName(), Root() + "/" + name, &error))
            return ADD_FAILURE() << error, false;
        return !shot.BoxOf(kOrange, SScreenBox{0, 0, shot.Width(), shot.Height()}).IsEmpty();
    }

    CEngineDouble m_Engine;
    CChildProcess m_Trayer;
};
}  // namespace

TEST_F(TrayHostTest, TheIconAppearsInTheNotificationAreaAndGoesWhenRemoved)
{
    std::string why;
    if (FindProgram("trayer").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << "trayer or ImageMagick missing " << why;
    SChildOptions options;
    options.arguments = {"trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                         "--heighttype", "pixel", "--height", "40", "--SetDockType", "false"};
    options.environment = {"DISPLAY=" + CWxXvfbEnvironment::DisplayName()};
    options.outputFile = Root() + "/trayer.log";
    std::string error;
    ASSERT_TRUE(m_Trayer.Start(options, &error)) << error;
    ASSERT_TRUE(PumpGuiUntil([] { return wxTaskBarIcon::IsAvailable(); }, 30000)) << "no notification area";

    CScriptedDevice* object = CScriptedDevice::Create();
    object->m_Values = {{CManagedPointingDevice::kHandleProperty, 1}, {CManagedPointingDevice::kTypeProperty, 2},
                        {CManagedPointingDevice::kConnectionProperty, 1}};
    m_Engine.GetDeviceList().Add(new CManagedPointingDevice(object));
    CTrayAction tray;
    ASSERT_EQ(1, tray.Initialize());
    const std::string before = WindowTree();
    EXPECT_FALSE(OrangeOnScreen("before.png"));

    ASSERT_EQ(1, tray.SetTrayIcon(0x01));
    EXPECT_EQ(1, tray.IsIconShown());
    EXPECT_TRUE(tray.IsIconInstalled());
    EXPECT_TRUE(PumpGuiBetweenChecks([&] { return OrangeOnScreen("shown.png"); }, 30000));
    EXPECT_NE(before, WindowTree());

    ASSERT_EQ(1, tray.SetTrayIcon(0x00));
    EXPECT_EQ(0, tray.IsIconShown());
    EXPECT_FALSE(tray.IsIconInstalled());
    EXPECT_TRUE(PumpGuiBetweenChecks([&] { return !OrangeOnScreen("removed.png"); }, 30000));
}
