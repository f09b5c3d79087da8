// The daemon's application object with a real wx loop under Xvfb, for the daemon's tests and
// benchmarks. One application per test program, made by the environment before the first test
// and kept to the end (the toolkit is set up once per process): a test program registers it once,
//
//   static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);
//
// and its tests run the GUI loop on their own (main) thread while other threads act:
//
//   ASSERT_TRUE(RunGuiLoopWhile([&] { ... blocking calls, posts ... }));
#pragma once

#include "RavlinEnhApp.h"
#include "TempRoot.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>

#include <dbus-c++/dbus.h>

#include <functional>
#include <memory>
#include <string>

class CDBusEnhServer;
class CWxDBusDispatcher;

class CEnhAppEnvironment : public CWxXvfbEnvironment
{
public:
    CEnhAppEnvironment();
    ~CEnhAppEnvironment() override;

    // A root of its own for the process (the application's lock file lives there), Xvfb, DISPLAY
    // naming it (DisplayName), the application and the toolkit.
    void SetUp() override;
    void TearDown() override;

    // The application; null when it could not be made, and then *why says why (tests skip).
    static CRavlinEnhApp* App(std::string* why = nullptr);

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};

// Runs the GUI loop on this thread while work runs on another; returns once work has returned (true)
// or after timeoutMs (false; held window messages are released so that work can end).
bool RunGuiLoopWhile(const std::function<void()>& work, int timeoutMs = 60000);
// Runs the GUI loop until done(), checked on the GUI thread every few milliseconds, holds (true) or
// timeoutMs has passed (false).
bool RunGuiLoopUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// The daemon's D-Bus side as its start-up builds it: the CWxDBusDispatcher as dbus-c++'s default,
// the server's own private connection with the display's bus name, the server handed to the
// application and the application's D-Bus thread serving it. Stop undoes it as the exit does
// (stopping, thread ended) and then releases server, connection and dispatcher.
class CEnhServerStack
{
public:
    CEnhServerStack() = default;
    ~CEnhServerStack() { Stop(); }
    CEnhServerStack(const CEnhServerStack&) = delete;
    CEnhServerStack& operator=(const CEnhServerStack&) = delete;

    bool Start(const std::string& busAddress, std::string* error);
    void Stop();

    CDBusEnhServer* Server() const { return m_pServer; }
    CWxDBusDispatcher* Dispatcher() const { return m_pDispatcher; }

private:
    CWxDBusDispatcher* m_pDispatcher = nullptr;
    DBus::Connection* m_pConnection = nullptr;
    CDBusEnhServer* m_pServer = nullptr;
};

// This process's daemon client (CDBusEnhClient::s_pInstance) on a private connection of its own,
// served by a dispatcher nothing runs: the client makes blocking calls only.
class CEnhTestClient
{
public:
    CEnhTestClient() = default;
    ~CEnhTestClient() { Stop(); }
    CEnhTestClient(const CEnhTestClient&) = delete;
    CEnhTestClient& operator=(const CEnhTestClient&) = delete;

    bool Start(const std::string& busAddress, std::string* error);
    void Stop();

private:
    std::unique_ptr<DBus::BusDispatcher> m_pDispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
};

// The US language library as built in builtFolder, copied into the daemon's resource folder of
// this test's root and loaded by the string manager.
void LoadBuiltUsTexts(const std::string& builtFolder);
// The daemon's pictures and their index as built in builtFolder, copied into the daemon's resource
// folder of this test's root and loaded by the image manager.
void LoadBuiltDaemonPictures(const std::string& builtFolder);

// A test of the daemon's application: skipped when the environment has no application, with a
// fresh recording window procedure and the exit flag cleared.
class EnhAppTest : public TempRootTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    CRavlinEnhApp* m_pApp = nullptr;
};
