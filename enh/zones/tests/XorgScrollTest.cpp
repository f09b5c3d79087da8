// A scroll step of the scroll action through the real driver: the module in a headless Xorg (root
// only) on the emulated touchpad, the private bus, and this process as the daemon with its engine,
// its kernel client and a managed device over the device API's real device object.
#include "DBusKernelClient.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "ManagedPointingDeviceList.h"
#include "PrivateBus.h"
#include "QelAPI.h"
#include "RavlinEnh.h"
#include "ScopedEnv.h"
#include "ScrollAction.h"
#include "TempRoot.h"
#include "Zone.h"

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <dbus-c++/dbus.h>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

class XorgScrollTest : public TempRootTest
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
        m_pZone.reset();
        m_pEngine.reset();
        if (CKernelInterface::s_pInstance)
            CKernelInterface::s_pInstance->Logout();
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

    // The wheel buttons pressed in the window, read until count arrived (bounded).
    std::vector<unsigned> CollectPresses(size_t count)
    {
        std::vector<unsigned> presses;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (presses.size() < count && std::chrono::steady_clock::now() < deadline)
        {
            if (!XPending(m_pDisplay))
            {
                pollfd readable = {ConnectionNumber(m_pDisplay), POLLIN, 0};
                poll(&readable, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if (event.type == ButtonPress)
                presses.push_back(event.xbutton.button);
        }
        return presses;
    }

    // A start and one upward step of the zone; the action's answer to the step.
    int ScrollUp()
    {
        CScrollAction* scroll = dynamic_cast<CScrollAction*>(m_pEngine->GetAction(CScrollAction::kType));
        if (!scroll || scroll->Execute(m_pZone.get(), CAction::kExecuteStart, 0, nullptr, 1, 0, 0) != 0)
            return -1;
        const int result = scroll->Execute(m_pZone.get(), CAction::kExecuteStep, 5, nullptr, 1, 0, 0);
        scroll->Execute(m_pZone.get(), CAction::kExecuteEnd, 0, nullptr, 1, 0, 0);
        return result;
    }

    CPrivateBus m_Bus;
    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    Display* m_pDisplay = nullptr;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    std::unique_ptr<CRavlinEnh> m_pEngine;
    std::unique_ptr<CZone> m_pZone;
};

TEST_F(XorgScrollTest, AVerticalStepReachesTheWindowAsWheelButtonsAndAsDriverNotchesInATerminal)
{
    SXorgOptions options;
    options.moduleFolder = QELVARO_XMODULE_DIR;
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
    options.startMilliseconds = 30000;
    std::string error;
    ASSERT_TRUE(m_Xorg.Start(options, &error)) << error;
    CScopedEnv display("DISPLAY", m_Xorg.DisplayName().c_str());
    ASSERT_TRUE(m_Bus.WaitForOwner("com.qelvaro.XDriver.Display" + std::to_string(m_Xorg.DisplayNumber())))
        << m_Xorg.LogText();

    // A window over the whole screen (so under the pointer) with the focus, listening for buttons.
    m_pDisplay = XOpenDisplay(m_Xorg.DisplayName().c_str());
    ASSERT_NE(nullptr, m_pDisplay);
    const Window window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 1024, 768, 0, 0, 0);
    XSelectInput(m_pDisplay, window, ButtonPressMask | ButtonReleaseMask);
    XMapWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
    XSetInputFocus(m_pDisplay, window, RevertToParent, CurrentTime);
    XSync(m_pDisplay, False);

    // The daemon's side: its kernel client logged in as its user, its engine with the driver's
    // first device as a managed device, and a scrolling zone on it bound to the scroll action.
    DBus::default_dispatcher = &m_Dispatcher;
    m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
    m_pConnection->register_bus();
    ASSERT_TRUE(CDBusKernelClient::Initialize(*m_pConnection, error)) << error;
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(nullptr, user);
    CKernelInterface::s_pInstance->Login(user->pw_name);
    m_pEngine.reset(new CRavlinEnh);
    ASSERT_EQ(0, m_pEngine->GetQelAPI()->Initialize());
    IQelDevice* object = nullptr;
    ASSERT_EQ(0, m_pEngine->GetQelAPI()->CreateDevice(0, &object));
    ASSERT_EQ(0, object->Select(0));
    CManagedPointingDevice* device = new CManagedPointingDevice(object);
    m_pEngine->GetDeviceList().Add(device);
    m_pZone.reset(new CZone(device, L"Vertical Scrolling", CScrollAction::kType));

    // An ordinary window: wheel clicks that the driver posts on request.
    EXPECT_EQ(1, ScrollUp());
    EXPECT_EQ(std::vector<unsigned>{4}, CollectPresses(1)) << m_Xorg.LogText();

    // A terminal: a wheel notch of the device's own motion.
    XClassHint hint;
    hint.res_name = const_cast<char*>("xterm");
    hint.res_class = const_cast<char*>("XTerm");
    XSetClassHint(m_pDisplay, window, &hint);
    XSync(m_pDisplay, False);
    EXPECT_EQ(1, ScrollUp());
    EXPECT_EQ(std::vector<unsigned>{4}, CollectPresses(1)) << m_Xorg.LogText();
    EXPECT_EQ(0x40u, m_pEngine->GetApplicationFlags(window));
}
