// The panel's D-Bus server as the start-up builds it on a private bus (its dispatcher, connection,
// bus name and thread), with the application's wx loop under Xvfb answering on the GUI thread:
// introspection, the close request for the announced dialog, wrong arguments, the caller check,
// and a long run of calls through the hand-off.
#include "CplAppHarness.h"

#include "CplProxy.h"
#include "DBusCplServer.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "ScopedDisplay.h"
#include "WxDBusDispatcher.h"

#include <dbus-c++/dbus.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>


namespace
{
class CCplProxy : public com::qelvaro::Cpl::API_proxy, public DBus::IntrospectableProxy, public DBus::ObjectProxy
{
public:
    CCplProxy(DBus::Connection& connection, const std::string& name)
        : DBus::ObjectProxy(connection, pszCPL_OBJECT_PATH, name.c_str())
    {
    }
};

// Runs work on a thread of its own while this (the GUI) thread runs the loop; whether work ended in time.
bool RunGuiWhile(const std::function<void()>& work, int timeoutMs = 60000)
{
    std::atomic<bool> done(false);
    std::thread worker([&] {
        work();
        done = true;
    });
    const bool ended = PumpGuiUntil([&] { return done.load(); }, timeoutMs);
    worker.join();
    return ended;
}
}  // namespace

class DBusCplServerTest : public CplAppTest
{
protected:
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
        // dbus-send as "nobody" reaches the socket below the test's root.
        Prepare(pszQELVARO_BUS_SOCKET);
        for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
            chmod((Root() + folder).c_str(), 0755);
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        ASSERT_TRUE(m_pApp->ServeBus(m_Bus.Address()));
    }

    void TearDown() override
    {
        CDBusCplServer::SetAnnouncedDialog(nullptr, 0);
        CplAppTest::TearDown();
        m_Bus.Stop();
    }

    SDBusSendResult Send(const std::vector<std::string>& arguments, bool asNobody = false)
    {
        std::vector<std::string> command = {"--dest=" + CRavlinCplApp::BusName(), "--reply-timeout=20000",
                                            pszCPL_OBJECT_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunDBusSend(m_Bus.Address(), command, asNobody);
    }
    // SendMessage through dbus-send while the GUI loop runs; its reply.
    SDBusSendResult SendMessage(uint32_t msg, uint64_t wParam, int64_t lParam = 0, bool asNobody = false)
    {
        SDBusSendResult reply;
        EXPECT_TRUE(RunGuiWhile([&] {
            reply = Send({"com.qelvaro.Cpl.API.SendMessage", "uint32:" + std::to_string(msg),
                          "uint64:" + std::to_string(wParam), "int64:" + std::to_string(lParam)},
                         asNobody);
        }));
        return reply;
    }

    CPrivateBus m_Bus;
};

TEST_F(DBusCplServerTest, OwnsTheDisplaysNameAndShowsOnlySendMessage)
{
    // DISPLAY is the Xvfb's ":N".
    EXPECT_EQ("com.qelvaro.Cpl.Display" + CWxXvfbEnvironment::DisplayName().substr(1), CRavlinCplApp::BusName());
    EXPECT_TRUE(m_Bus.HasOwner(CRavlinCplApp::BusName()));
    const SDBusSendResult reply = Send({"org.freedesktop.DBus.Introspectable.Introspect"});
    ASSERT_EQ(0, reply.exitCode) << reply.output;
    std::smatch found;
    const std::regex block("<interface name=\"com.qelvaro.Cpl.API\">([\\s\\S]*?)</interface>");
    ASSERT_TRUE(std::regex_search(reply.output, found, block)) << reply.output;
    const std::string text = std::regex_replace(std::string(found[1]), std::regex("\\s+"), " ");
    EXPECT_EQ(" <method name=\"SendMessage\"> <arg direction=\"in\" type=\"u\" name=\"msg\"/>"
              " <arg direction=\"in\" type=\"t\" name=\"wParam\"/> <arg direction=\"in\" type=\"x\" name=\"lParam\"/>"
              " <arg direction=\"out\" type=\"i\" name=\"result\"/> </method> ",
              text);
}

TEST_F(DBusCplServerTest, TheBusNameFollowsTheDisplayNumber)
{
    struct SCase
    {
        const char* display;
        const char* name;
        const char* lockFile;
    };
    const SCase cases[] = {
        {":0.0", "com.qelvaro.Cpl.Display0", "RavlinCplLock.0"},
        {"host:1.0", "com.qelvaro.Cpl.Display1", "RavlinCplLock.host:1"},
        {nullptr, "com.qelvaro.Cpl.Display", "RavlinCplLock."},
    };
    CScopedDisplay display;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScopedDisplay::Set(c.display);
        EXPECT_EQ(c.name, CRavlinCplApp::BusName());
        ASSERT_TRUE(m_pApp->ServeBus(m_Bus.Address()));
        EXPECT_TRUE(m_Bus.HasOwner(c.name));
        CSingleInstanceLock lock(pszRAVLINCPL_LOCK_PATH, nullptr, nullptr, true);
        EXPECT_EQ(Root() + "/tmp/" + c.lockFile, lock.m_sPath);
    }
    display.Restore();
}

TEST_F(DBusCplServerTest, CloseRequestClosesOnlyTheAnnouncedDialogAsCancel)
{
    const uint64_t handle = 0x5EEDF00Dull;  // opaque: the server never takes it for an address
    wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "settings");
    CDBusCplServer::SetAnnouncedDialog(dialog, handle);

    struct SCase
    {
        uint32_t msg;
        uint64_t wParam;
        const char* answer;
    };
    const SCase ignored[] = {{16, 0, "int32 0"}, {16, handle + 1, "int32 0"}, {2, handle, "int32 0"}, {0x8018, handle, "int32 0"}};
    for (const SCase& c : ignored)
    {
        const SDBusSendResult reply = SendMessage(c.msg, c.wParam);
        EXPECT_NE(std::string::npos, reply.output.find(c.answer)) << c.msg << ": " << reply.output;
    }
    EXPECT_EQ(dialog, CDBusCplServer::GetAnnouncedDialog());

    // The dialog runs modally; the daemon's request ends it as Cancel.
    SDBusSendResult closing;
    std::thread daemon;
    dialog->CallAfter([&] {
        daemon = std::thread([&] {
            closing = Send({"com.qelvaro.Cpl.API.SendMessage", "uint32:16", "uint64:" + std::to_string(handle), "int64:0"});
        });
    });
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [dialog](wxTimerEvent&) { dialog->EndModal(wxID_ABORT); });
    watchdog.StartOnce(60000);
    EXPECT_EQ(wxID_CANCEL, dialog->ShowModal());
    watchdog.Stop();
    daemon.join();
    EXPECT_NE(std::string::npos, closing.output.find("int32 1")) << closing.output;

    // Used up: the same request again, and after the dialog went, does nothing.
    EXPECT_NE(std::string::npos, SendMessage(16, handle).output.find("int32 0"));
    CDBusCplServer::SetAnnouncedDialog(dialog, handle);
    dialog->Destroy();
    PumpGuiEvents();
    EXPECT_EQ(nullptr, CDBusCplServer::GetAnnouncedDialog());
    EXPECT_NE(std::string::npos, SendMessage(16, handle).output.find("int32 0"));
}

TEST_F(DBusCplServerTest, WrongArgumentTypesAreRefusedAndTheServerServesOn)
{
    const std::vector<std::string> calls[] = {
        {"com.qelvaro.Cpl.API.SendMessage", "uint32:16", "uint32:2", "int64:0"},
        {"com.qelvaro.Cpl.API.SendMessage", "uint32:16", "uint64:2"},
        {"com.qelvaro.Cpl.API.SendMessage"},
        {"com.qelvaro.Cpl.API.SendMessage", "string:x", "uint64:2", "int64:3"},
    };
    for (const std::vector<std::string>& call : calls)
    {
        const SDBusSendResult reply = Send(call);
        EXPECT_NE(0, reply.exitCode);
        EXPECT_NE(std::string::npos, reply.output.find("org.freedesktop.DBus.Error.InvalidArgs: type mismatch"))
            << reply.output;
    }
    EXPECT_NE(std::string::npos, SendMessage(16, 0).output.find("int32 0"));
}

TEST_F(DBusCplServerTest, OnlyThePanelsUserAndRootMaySendMessages)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another account's client needs root";
    wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "settings");
    CDBusCplServer::SetAnnouncedDialog(dialog, 7);
    const SDBusSendResult refused = SendMessage(16, 7, 0, true);
    EXPECT_NE(0, refused.exitCode);
    EXPECT_NE(std::string::npos, refused.output.find("org.freedesktop.DBus.Error.AccessDenied")) << refused.output;
    EXPECT_EQ(dialog, CDBusCplServer::GetAnnouncedDialog()) << "nothing was closed";
}

TEST_F(DBusCplServerTest, ThousandCallsInARowAllGetTheirOwnAnswer)
{
    // A server of the same kind on a connection and thread of its own, whose GUI side answers each
    // call with its lParam: a lost wake-up hangs a call, a mixed-up result shows.
    CDBusCplServer* server = nullptr;
    wxEvtHandler echo;
    echo.Bind(wxEVT_CPL_WNDPROC, [&server](wxCommandEvent& event) {
        server->SetResult(static_cast<int32_t>(event.GetExtraLong()), event.GetInt());
    });
    DBus::Dispatcher* const previous = DBus::default_dispatcher;
    CWxDBusDispatcher serving;
    DBus::default_dispatcher = &serving;
    DBus::Connection serverConnection(m_Bus.Address().c_str(), true);
    serverConnection.register_bus();
    server = new CDBusCplServer(serverConnection, &echo);
    CDBusThread thread;
    thread.SetCallWaker([server] { server->SetStopping(); });
    thread.Start();

    DBus::BusDispatcher calling;
    DBus::default_dispatcher = &calling;
    DBus::Connection clientConnection(m_Bus.Address().c_str(), true);
    clientConnection.register_bus();
    DBus::default_dispatcher = previous;
    CCplProxy proxy(clientConnection, serverConnection.unique_name());

    const int kCalls = 1000;
    int answered = 0;
    std::string failure;
    EXPECT_TRUE(RunGuiWhile([&] {
        try
        {
            for (int call = 0; call < kCalls; ++call)
            {
                const int64_t lParam = call * 7 - 3;
                if (proxy.SendMessage(16, 0, lParam) != lParam)
                    break;
                ++answered;
            }
        }
        catch (const DBus::Error& e)
        {
            failure = e.what();
        }
    }));
    EXPECT_EQ(kCalls, answered) << failure;

    thread.Stop();
    delete server;
    clientConnection.disconnect();
    serverConnection.disconnect();
}
