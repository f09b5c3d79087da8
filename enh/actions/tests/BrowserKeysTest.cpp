// The browser keys of the plug-in action against a real X server: a window of known title and class
// under Xvfb has the input focus, and the keys the action sends are recorded.
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "PluginAction.h"
#include "RecordingActionServices.h"
#include "ScriptedDevice.h"
#include "TempRoot.h"
#include "XvfbSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;
constexpr int kHandle = 0;

class BrowserKeysTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CXvfb::CanRun(&why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(m_Session.Start(&why)) << why;
        m_pDisplay = XOpenDisplay(m_Session.DisplayName().c_str());
        ASSERT_NE(nullptr, m_pDisplay);
        m_Window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 10, 10, 300, 200, 0, 0, 0);
        XSelectInput(m_pDisplay, m_Window, StructureNotifyMask);
        SetTitleAndClass("", "XTerm");
        XMapWindow(m_pDisplay, m_Window);
        for (XEvent event;;)
        {
            XNextEvent(m_pDisplay, &event);
            if (event.type == MapNotify)
                break;
        }
        CRavlinEnhXlib::GetInstance()->SetFocusWindow(m_Window);

        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values[CManagedPointingDevice::kHandleProperty] = kHandle;
        object->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_Engine.GetDeviceList().Add(new CManagedPointingDevice(object));
        m_Action.SetServices(&m_Services);
    }
    void TearDown() override
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }

    void SetTitleAndClass(const char* title, const char* windowClass)
    {
        XStoreName(m_pDisplay, m_Window, title);
        XClassHint hint;
        hint.res_name = const_cast<char*>("qeltest");
        hint.res_class = const_cast<char*>(windowClass);
        XSetClassHint(m_pDisplay, m_Window, &hint);
        XSync(m_pDisplay, False);
    }
    int Run(int code)
    {
        const int answer = m_Action.RunAction(kHandle, 0x1, code, true);
        m_Action.RunAction(kHandle, 0x1, code, false);
        return answer;
    }

    CXvfbSession m_Session;
    Display* m_pDisplay = nullptr;
    Window m_Window = 0;
    CEngineDouble m_Engine;
    CPluginAction m_Action;
    CRecordingActionServices m_Services;
};
}  // namespace

TEST_F(BrowserKeysTest, ReloadAndStopGoOnlyToABrowserInFront)
{
    const Lines reload = {"down 0xFFE4", "down 0x52", "up 0x52", "up 0xFFE4"};
    const Lines stop = {"down 0xFF1B", "up 0xFF1B"};
    const struct
    {
        const char* title;
        const char* windowClass;
        bool browser;
    } cases[] = {
        {"Start Page - Mozilla Firefox", "Navigator", true},
        {"Speed Dial - Opera", "Opera", true},
        {"News - Google Chrome", "Chromium", true},
        {"Old page - Netscape", "Navigator", true},
        {"Untitled", "Mozilla", true},
        {"user@host: ~", "XTerm", false},
        {"", "Mozilla", false},
        {"Document - mozilla", "Editor", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        SetTitleAndClass(c.title, c.windowClass);
        EXPECT_EQ(c.browser ? 1 : 0, CPluginAction::IsBrowserInFront());
        EXPECT_EQ(1, Run(17));
        EXPECT_EQ(c.browser ? reload : Lines{}, m_Services.Take());
        EXPECT_EQ(1, Run(18));
        EXPECT_EQ(c.browser ? stop : Lines{}, m_Services.Take());
        // Closing the window goes to any window.
        EXPECT_EQ(1, Run(22));
        EXPECT_EQ((Lines{"down 0xFFE4", "down 0xFFC1", "up 0xFFC1", "up 0xFFE4"}), m_Services.Take());
    }
    // Without a focused window there is no browser.
    XSetInputFocus(m_pDisplay, None, RevertToPointerRoot, CurrentTime);
    XSync(m_pDisplay, False);
    EXPECT_EQ(0, CPluginAction::IsBrowserInFront());
}
