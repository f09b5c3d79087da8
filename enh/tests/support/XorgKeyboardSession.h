// Key strokes through the real driver: the module in a headless Xorg (root only) on the emulated
// touchpad, with a keyboard of the server's test input driver for the driver to post its strokes
// on, the private bus, a focused window that listens for keys, and this process as the daemon with
// its kernel client logged in as its user. DISPLAY names the server while the session runs.
#pragma once

#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <dbus-c++/dbus.h>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

class CXorgKeyboardSession
{
public:
    CXorgKeyboardSession() = default;
    ~CXorgKeyboardSession() { Stop(); }
    CXorgKeyboardSession(const CXorgKeyboardSession&) = delete;
    CXorgKeyboardSession& operator=(const CXorgKeyboardSession&) = delete;

    // Whether the headless server can run here; a test skips when not.
    static bool CanRun(std::string* why) { return CHeadlessXorg::CanRun(why); }
    // The bus, the server loading the driver from moduleFolder (its keyboard's socket below
    // scratchFolder), the window and the logged-in client.
    bool Start(const std::string& moduleFolder, const std::string& scratchFolder, std::string* error);
    void Stop();

    // The window's key events, "press <keycode>" or "release <keycode>", until count have come
    // (waits with a generous bound).
    std::vector<std::string> CollectKeys(size_t count);
    unsigned int KeysymToKeycode(unsigned long keysym);
    std::string LogText() const { return m_Xorg.LogText(); }

private:
    CPrivateBus m_Bus;
    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    std::string m_PreviousDisplay;
    bool m_bHadDisplay = false;
    bool m_bDisplaySet = false;
    Display* m_pDisplay = nullptr;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
};

// A test with its own root and a session it starts itself; skipped where the server cannot run.
class XorgKeyboardTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        std::string why;
        if (!CXorgKeyboardSession::CanRun(&why))
            GTEST_SKIP() << why;
    }
    void TearDown() override
    {
        m_Session.Stop();
        TempRootTest::TearDown();
    }

    CXorgKeyboardSession m_Session;
};
