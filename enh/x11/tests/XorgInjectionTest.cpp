// Input injection through the real driver: the module in a headless Xorg (root only) on the
// emulated touchpad, with a keyboard of the server's test input driver for the driver to post its
// key strokes on, the private bus, and this process as the daemon.
#include "DBusKernelClient.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "InjectionTestSupport.h"
#include "PrivateBus.h"
#include "ScopedEnv.h"
#include "TempRoot.h"

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <dbus-c++/dbus.h>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>


class XorgInjectionTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
        // The driver waits for the bus socket at its start: the bus comes first.
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
    }

    void TearDown() override
    {
        CDBusKernelClient::Unload();
        if (m_pConnection)
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
        m_Xorg.Stop();
        m_Bus.Stop();
        TempRootTest::TearDown();
    }

    CPrivateBus m_Bus;
    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    Display* m_pDisplay = nullptr;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
};

TEST_F(XorgInjectionTest, AnInjectedReturnReachesTheFocusedWindowThroughTheDriver)
{
    SXorgOptions options;
    options.moduleFolder = QELVARO_XMODULE_DIR;
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
    // The server's own test driver gives it a keyboard of its own (nothing writes to its socket).
    SXorgInputDevice keyboard;
    keyboard.identifier = "Keyboard";
    keyboard.driver = "inputtest";
    keyboard.options = {{"DeviceType", "Keyboard"}, {"SocketPath", Root() + "/keyboard.socket"}};
    keyboard.layoutRole = "CoreKeyboard";
    options.inputDevices.push_back(keyboard);
    std::string error;
    ASSERT_TRUE(m_Xorg.Start(options, &error)) << error;
    CScopedEnv display("DISPLAY", m_Xorg.DisplayName().c_str());
    ASSERT_TRUE(m_Bus.WaitForOwner("com.qelvaro.XDriver.Display" + std::to_string(m_Xorg.DisplayNumber())))
        << m_Xorg.LogText();

    // A window with the keyboard focus that listens for keys.
    m_pDisplay = XOpenDisplay(m_Xorg.DisplayName().c_str());
    ASSERT_NE(nullptr, m_pDisplay);
    const Window window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(m_pDisplay, window, KeyPressMask | KeyReleaseMask);
    // Without a window manager a mapped window is viewable once the server has the request.
    XMapWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
    XSetInputFocus(m_pDisplay, window, RevertToParent, CurrentTime);
    XSync(m_pDisplay, False);

    // The daemon's side: its kernel client, logged in as its user, injecting Return.
    DBus::default_dispatcher = &m_Dispatcher;
    m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
    m_pConnection->register_bus();
    ASSERT_TRUE(CDBusKernelClient::Initialize(*m_pConnection, error)) << error;
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(nullptr, user);
    CKernelInterface::s_pInstance->Login(user->pw_name);
    const SInputRecord strokes[] = {KeyRecord(XK_Return, true), KeyRecord(XK_Return, false)};
    EXPECT_EQ(2u, SendInput(2, strokes, sizeof(SInputRecord)));

    const unsigned int returnKey = XKeysymToKeycode(m_pDisplay, XK_Return);
    std::vector<std::string> seen;
    CollectEvents(m_pDisplay, 2, [&](const XEvent& event) {
        if (event.type != KeyPress && event.type != KeyRelease)
            return std::string();
        return std::string(event.type == KeyPress ? "press " : "release ") +
               (event.xkey.keycode == returnKey ? "Return" : std::to_string(event.xkey.keycode));
    }, &seen);
    EXPECT_EQ((std::vector<std::string>{"press Return", "release Return"}), seen) << m_Xorg.LogText();
    CKernelInterface::s_pInstance->Logout();
}
