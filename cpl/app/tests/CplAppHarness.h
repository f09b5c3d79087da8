// The control panel's application object with a real wx loop under Xvfb, for the tests of its
// windows and its server in this process. One application per test program, made in a root of its
// own (its lock file lives there) by the environment, before the first test; a test program
// registers it once (CplAppTestEnvironment.cpp). Its tests have a root each, with the panel's US texts loaded and an empty machine hive.
#pragma once

#include "DriverHostProgram.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "RavlinCplApp.h"
#include "ScopedDisplay.h"
#include "TempRoot.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CCplAppEnvironment : public CWxXvfbEnvironment
{
public:
    CCplAppEnvironment();
    ~CCplAppEnvironment() override;

    void SetUp() override;
    void TearDown() override;

    // The application; null when it could not be made, and then *why says why.
    static CRavlinCplApp* App(std::string* why = nullptr);
    // The root the application was made in.
    static const std::string& AppRoot();

private:
    std::unique_ptr<CScopedTempRoot> m_pRoot;
};

// The driver core hosted for the Xvfb's display on a private bus of the test's root (whose socket
// path the test has prepared), and the device API's clients on that bus: what the windows tested
// over the real driver stand on. Stop (also by the destructor) unloads the clients and ends both.
class CHostedDriverOnBus
{
public:
    ~CHostedDriverOnBus() { Stop(); }
    // Servers of the test that fork on the bus before this process connects to it.
    using BeforeClients = std::function<bool(const std::string& busAddress, std::string* error)>;
    // False, with *error saying why, when the bus, the driver, a server of beforeClients or the
    // clients cannot be had.
    bool Start(uint32_t fingers, std::string* error, const BeforeClients& beforeClients = nullptr);
    void Stop();
    CDriverHostProgram& Host() { return m_Host; }

private:
    CPrivateBus m_Bus;
    CDriverHostProgram m_Host;
    bool m_bClients = false;
};

// The built driver module in a headless Xorg on the emulated PS/2 touchpad, on a private bus of
// the test's root (whose socket path the test has prepared), and the device API's clients talking
// to that display's driver while the windows stay on the Xvfb. Stop (also by the destructor)
// unloads the clients and ends the server and the bus.
class CXorgTouchpadOnBus
{
public:
    ~CXorgTouchpadOnBus() { Stop(); }
    // False, with *error saying why, when the bus, the server or the clients cannot be had.
    bool Start(const std::string& moduleFolder, std::string* error);
    void Stop();
    CHeadlessXorg& Xorg() { return m_Xorg; }
    CEmulatedPS2Touchpad& Pad() { return m_Pad; }

private:
    CScopedDisplay m_Display;
    CPrivateBus m_Bus;
    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    bool m_bClients = false;
};

class CplAppTest : public WxXvfbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    CRavlinCplApp* m_pApp = nullptr;
};
