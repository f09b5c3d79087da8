// Input injection through the real driver: the module in a headless Xorg (root only) on the
// emulated touchpad, with a keyboard of the server's test input driver for the driver to post its
// key strokes on, the private bus, and this process as the daemon.
#include "InjectionTestSupport.h"
#include "XorgKeyboardSession.h"

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/keysym.h>

#include <string>
#include <vector>

using XorgInjectionTest = XorgKeyboardTest;

TEST_F(XorgInjectionTest, AnInjectedReturnReachesTheFocusedWindowThroughTheDriver)
{
    std::string error;
    ASSERT_TRUE(m_Session.Start(QELVARO_XMODULE_DIR, Root(), &error)) << error;
    const SInputRecord strokes[] = {KeyRecord(XK_Return, true), KeyRecord(XK_Return, false)};
    EXPECT_EQ(2u, SendInput(2, strokes, sizeof(SInputRecord)));

    const std::string returnKey = std::to_string(m_Session.KeysymToKeycode(XK_Return));
    EXPECT_EQ((std::vector<std::string>{"press " + returnKey, "release " + returnKey}), m_Session.CollectKeys(2))
        << m_Session.LogText();
}
