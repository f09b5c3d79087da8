// A recorded key macro played through the engine's injection and the real driver in a headless Xorg
// (root only): the focused window sees the keys in the order of the macro.
#include "EngineDouble.h"
#include "Macro.h"
#include "XorgKeyboardSession.h"

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/keysym.h>

#include <string>
#include <vector>

using MacroXorgTest = XorgKeyboardTest;

TEST_F(MacroXorgTest, APlayedKeyMacroReachesTheFocusedWindowInOrder)
{
    std::string error;
    ASSERT_TRUE(m_Session.Start(QELVARO_XMODULE_DIR, Root(), &error)) << error;
    CEngineDouble engine;
    CMacro macro;
    macro.SetActionName(L"KeyMacro");
    macro.Clear();
    macro.AddEvent(XK_Control_L, 0, 1, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(XK_c, 0, 1, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(XK_c, 0, 0, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(XK_Control_L, 0, 0, 0, 0, CMacro::kKeyEvent);
    EXPECT_EQ(4u, macro.Play());

    const std::string control = std::to_string(m_Session.KeysymToKeycode(XK_Control_L));
    const std::string c = std::to_string(m_Session.KeysymToKeycode(XK_c));
    EXPECT_EQ((std::vector<std::string>{"press " + control, "press " + c, "release " + c, "release " + control}),
              m_Session.CollectKeys(4))
        << m_Session.LogText();
}
