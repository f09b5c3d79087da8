// The touchpad toggle's key stroke through the real driver in a headless Xorg (root only): a
// window with the focus sees the key pressed and released.
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "ScriptedDevice.h"
#include "XorgKeyboardSession.h"

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

using XorgToggleKeyTest = XorgKeyboardTest;

TEST_F(XorgToggleKeyTest, TheSwitchedOnTouchpadsKeyReachesTheFocusedWindow)
{
    std::string error;
    ASSERT_TRUE(m_Session.Start(QELVARO_XMODULE_DIR, Root(), &error)) << error;
    CScriptedDevice* scripted = CScriptedDevice::Create();
    scripted->m_Values = {{CManagedPointingDevice::kTypeProperty, 2}};
    std::unique_ptr<CManagedPointingDevice> device(new CManagedPointingDevice(scripted));

    const unsigned int key = m_Session.KeysymToKeycode(XK_F5);
    ASSERT_NE(0u, key);
    COSDManager osd;
    osd.m_bTPOnOffEnabled = 1;
    osd.m_ulToggleKeyCode = key;
    osd.OnTouchPadToggled(device.get(), COSDManager::kTouchPadOnOffKind, 0);
    const std::string code = std::to_string(key);
    EXPECT_EQ((std::vector<std::string>{"press " + code, "release " + code}), m_Session.CollectKeys(2))
        << m_Session.LogText();
}
