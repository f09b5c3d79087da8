// The fixture of the tests that inject input: Xvfb (for its keymap and XTest), a private bus with the
// scripted kernel server for the display, which records every SendKeyStroke and
// ScrollWithButtonEvents it receives, this process's kernel client on that bus, and an engine.
#pragma once

#include "XlibTestEnvironment.h"

#include "InputInjection.h"
#include "KernelTestServer.h"
#include "PrivateBus.h"
#include "RavlinEnh.h"

#include <dbus-c++/dbus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A zeroed keyboard record of a keysym, pressing or releasing it.
SInputRecord KeyRecord(uint32_t keysym, bool down);
// A zeroed mouse record.
SInputRecord MouseRecord(uint32_t flags, int32_t x = 0, int32_t y = 0, int32_t wheel = 0, uint32_t time = 0);

// Reads the connection's events until seen holds count descriptions (bounded); describe gives ""
// for an event to pass over.
void CollectEvents(Display* display, size_t count, const std::function<std::string(const XEvent&)>& describe,
                   std::vector<std::string>* seen);

class InjectionTest : public XlibWindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the kernel server with the script (its display is the test's) and connects the kernel
    // client to it.
    void Connect(SKernelScript script = SKernelScript());

    // What the kernel server received. Every call waits for its reply and the server records a
    // call before it answers, so a call that returned is here.
    std::vector<std::string> Calls() { return m_Kernel.Calls(); }
    // The line the server records for a stroke of the key that produces keysym.
    std::string Stroke(uint64_t keysym, bool down);
    uint32_t Keycode(uint64_t keysym) { return XKeysymToKeycode(m_pDisplay, keysym); }

    std::unique_ptr<CPrivateBus> m_pBus;
    CKernelTestServer m_Kernel;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    std::unique_ptr<CRavlinEnh> m_pEngine;
};
