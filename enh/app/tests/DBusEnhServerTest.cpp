// The Enh D-Bus server as the daemon serves it: the application's wx loop under Xvfb, its D-Bus
// thread and the server on a private bus, called by this process's daemon client and by dbus-send
// (as root and as "nobody"), with the recording window procedure.
#include "EnhAppHarness.h"
#include "RecordingWndProc.h"

#include "DBusEnhClient.h"
#include "DBusEnhServer.h"
#include "PrivateBus.h"
#include "ScopedDisplay.h"
#include "WinMsg.h"

#include "Paths.h"

#include <atomic>
#include <chrono>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
const char* const kIntrospectable = "org.freedesktop.DBus.Introspectable.Introspect";
}  // namespace

class DBusEnhServerTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        if (IsSkipped())
            return;
        // dbus-send as "nobody" reaches the socket below the test's root.
        Prepare(pszQELVARO_BUS_SOCKET);
        for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
            chmod((Root() + folder).c_str(), 0755);
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        ASSERT_TRUE(m_Stack.Start(m_Bus.Address(), &error)) << error;
        ASSERT_TRUE(m_Client.Start(m_Bus.Address(), &error)) << error;
    }

    void TearDown() override
    {
        m_Client.Stop();
        m_Stack.Stop();
        m_Bus.Stop();
        EnhAppTest::TearDown();
    }

    // dbus-send to the daemon's object; arguments: "IFACE.METHOD" and typed values.
    SDBusSendResult Send(const std::vector<std::string>& arguments, bool asNobody = false,
                         int replyTimeoutMs = 20000)
    {
        std::vector<std::string> command = {"--dest=" + CDBusEnhServer::BusName(),
                                            "--reply-timeout=" + std::to_string(replyTimeoutMs), pszENH_OBJECT_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunDBusSend(m_Bus.Address(), command, asNobody);
    }

    static int ClientSend(uint32_t msg, uint64_t wParam, int64_t lParam)
    {
        return CDBusEnhClient::s_pInstance->SendMessage(msg, wParam, lParam);
    }

    CScopedDisplay m_Display;
    CPrivateBus m_Bus;
    CEnhServerStack m_Stack;
    CEnhTestClient m_Client;
};

TEST_F(DBusEnhServerTest, IntrospectionShowsTheInterfaceWithItsTwoMethodsOnly)
{
    const SDBusSendResult reply = Send({kIntrospectable});
    ASSERT_EQ(0, reply.exitCode) << reply.output;
    std::smatch found;
    const std::regex block("<interface name=\"com.qelvaro.Enh.API\">([\\s\\S]*?)</interface>");
    ASSERT_TRUE(std::regex_search(reply.output, found, block)) << reply.output;
    std::string text = found[1];
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    EXPECT_EQ(" <method name=\"FindWindow\"> <arg direction=\"out\" type=\"t\" name=\"result\"/> </method>"
              " <method name=\"SendMessage\"> <arg direction=\"in\" type=\"u\" name=\"msg\"/>"
              " <arg direction=\"in\" type=\"t\" name=\"wParam\"/> <arg direction=\"in\" type=\"x\" name=\"lParam\"/>"
              " <arg direction=\"out\" type=\"i\" name=\"result\"/> </method> ",
              text)
        << "two methods with their arguments in order, no signal and no property";
}

TEST_F(DBusEnhServerTest, TheBusNameEndsInTheDisplayNumber)
{
    struct SCase
    {
        const char* display;
        const char* name;
    };
    const SCase cases[] = {{":1", "com.qelvaro.Enh.Display1"},
                           {"host:10.1", "com.qelvaro.Enh.Display10"},
                           {nullptr, "com.qelvaro.Enh.Display"}};
    for (const SCase& c : cases)
    {
        m_Stack.Stop();
        CScopedDisplay::Set(c.display);
        EXPECT_EQ(c.name, CDBusEnhServer::BusName());
        std::string error;
        ASSERT_TRUE(m_Stack.Start(m_Bus.Address(), &error)) << error;
        EXPECT_TRUE(m_Bus.HasOwner(c.name)) << c.name;
        const SDBusSendResult token = Send({"com.qelvaro.Enh.API.FindWindow"});
        EXPECT_NE(std::string::npos, token.output.find("uint64 " + std::to_string(CDBusEnhServer::kWindowToken)))
            << token.output;
    }
}

TEST_F(DBusEnhServerTest, MessagesReachTheWindowProcedureWholeAndItsResultIsAnsweredInLow32Bits)
{
    struct SCase
    {
        uint32_t msg;
        uint64_t wParam;
        int64_t lParam;
        int64_t result;
        int answer;
    };
    const SCase cases[] = {
        {0x8006, 0x100000005ull, -5, 0x100000001ll, 1},
        {0x8007, 5, 0x10005, -1, -1},
        {0xFFFFFFFF, UINT64_MAX, INT64_MIN, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    CRecordingWndProc::SetAnswer([&](uint32_t msg, uint64_t, int64_t) -> int64_t {
        for (const SCase& c : cases)
            if (c.msg == msg)
                return c.result;
        return 0;
    });
    std::vector<int> answers;
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        for (const SCase& c : cases)
            answers.push_back(ClientSend(c.msg, c.wParam, c.lParam));
    }));
    const std::vector<SWndProcCall> calls = CRecordingWndProc::Calls();
    ASSERT_EQ(std::size(cases), calls.size());
    ASSERT_EQ(std::size(cases), answers.size());
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(cases[i].answer, answers[i]) << i;
        EXPECT_EQ(std::this_thread::get_id(), calls[i].thread) << "the GUI thread runs it";
        EXPECT_EQ(nullptr, calls[i].window);
        EXPECT_EQ(cases[i].msg, calls[i].message);
        EXPECT_EQ(cases[i].wParam, calls[i].wParam);
        EXPECT_EQ(cases[i].lParam, calls[i].lParam);
    }
    // The token, the same on every call; clients keep its low 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(CDBusEnhServer::kWindowToken), CDBusEnhClient::s_pInstance->FindWindow());
    EXPECT_NE(0u, static_cast<uint32_t>(CDBusEnhServer::kWindowToken));
    EXPECT_EQ(static_cast<uint32_t>(CDBusEnhServer::kWindowToken), CDBusEnhClient::s_pInstance->FindWindow());
}

TEST_F(DBusEnhServerTest, WrongArgumentsAndUnknownMethodsGetAnErrorAndTheServerServesOn)
{
    struct SCase
    {
        std::vector<std::string> call;
        const char* error;
    };
    const SCase cases[] = {
        {{"com.qelvaro.Enh.API.SendMessage", "uint32:1", "uint32:2", "int64:3"},
         "org.freedesktop.DBus.Error.InvalidArgs: type mismatch"},
        {{"com.qelvaro.Enh.API.SendMessage", "uint32:1", "uint64:2"},
         "org.freedesktop.DBus.Error.InvalidArgs: type mismatch"},
        {{"com.qelvaro.Enh.API.SendMessage"}, "org.freedesktop.DBus.Error.InvalidArgs: type mismatch"},
        {{"com.qelvaro.Enh.API.SendMessage", "string:x", "uint64:2", "int64:3"},
         "org.freedesktop.DBus.Error.InvalidArgs: type mismatch"},
        {{"com.qelvaro.Enh.API.PostMessage", "uint32:1"}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {{"com.qelvaro.Enh.Other.SendMessage", "uint32:1", "uint64:2", "int64:3"},
         "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const SCase& c : cases)
    {
        const SDBusSendResult reply = Send(c.call);
        EXPECT_NE(0, reply.exitCode) << reply.output;
        EXPECT_NE(std::string::npos, reply.output.find(c.error)) << c.call[0] << ": " << reply.output;
    }
    // dbus-send always names the interface; a call without one would end a bare dbus-c++ server.
    const SDBusSendResult bare =
        SendCallWithoutInterface(m_Bus.Address(), CDBusEnhServer::BusName(), pszENH_OBJECT_PATH, "SendMessage");
    EXPECT_NE(std::string::npos, bare.output.find("org.freedesktop.DBus.Error.UnknownMethod")) << bare.output;
    EXPECT_EQ(0u, CRecordingWndProc::CallCount());

    CRecordingWndProc::SetAnswer([](uint32_t msg, uint64_t, int64_t) { return static_cast<int64_t>(msg) * 2; });
    SDBusSendResult good;
    ASSERT_TRUE(RunGuiLoopWhile([&] { good = Send({"com.qelvaro.Enh.API.SendMessage", "uint32:21", "uint64:0", "int64:0"}); }));
    EXPECT_NE(std::string::npos, good.output.find("int32 42")) << good.output;
    EXPECT_EQ(1u, CRecordingWndProc::CallCount());
}

TEST_F(DBusEnhServerTest, OnlyTheDaemonsUserAndRootMayRunWindowMessages)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another account's client needs root";
    CRecordingWndProc::SetAnswer([](uint32_t, uint64_t, int64_t) { return 9; });
    SDBusSendResult nobody;
    SDBusSendResult root;
    std::string log;
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        testing::internal::CaptureStderr();
        nobody = Send({"com.qelvaro.Enh.API.SendMessage", "uint32:16", "uint64:1", "int64:2"}, true);
        log = testing::internal::GetCapturedStderr();
        root = Send({"com.qelvaro.Enh.API.SendMessage", "uint32:17", "uint64:1", "int64:2"});
    }));
    EXPECT_NE(std::string::npos, nobody.output.find("org.freedesktop.DBus.Error.AccessDenied")) << nobody.output;
    EXPECT_NE(std::string::npos, log.find("RavlinEnh: window message 0x10 refused")) << log;
    EXPECT_NE(std::string::npos, log.find("uid 65534")) << log;
    EXPECT_NE(std::string::npos, root.output.find("int32 9")) << root.output;
    const std::vector<SWndProcCall> calls = CRecordingWndProc::Calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(17u, calls[0].message);

    // Finding the daemon stays open to everyone.
    const SDBusSendResult token = Send({"com.qelvaro.Enh.API.FindWindow"}, true);
    EXPECT_EQ(0, token.exitCode) << token.output;
}

TEST_F(DBusEnhServerTest, OnceStoppingCallsAreAnsweredZeroWithoutRunningAndFindWindowStillAnswers)
{
    CRecordingWndProc::SetAnswer([](uint32_t, uint64_t, int64_t) { return 5; });
    m_Stack.Server()->SetStopping();
    int answer = -1;
    ASSERT_TRUE(RunGuiLoopWhile([&] { answer = ClientSend(0x8006, 1, 2); }));
    EXPECT_EQ(0, answer);
    EXPECT_EQ(0u, CRecordingWndProc::CallCount());
    EXPECT_EQ(static_cast<uint32_t>(CDBusEnhServer::kWindowToken), CDBusEnhClient::s_pInstance->FindWindow());
}

TEST_F(DBusEnhServerTest, AMessagePostedWhileACallWaitsRunsFirstAndTheCallGetsItsOwnResult)
{
    CRecordingWndProc::SetAnswer([](uint32_t msg, uint64_t, int64_t) { return static_cast<int64_t>(msg) + 1; });
    CRecordingWndProc::Hold(0x7001);
    std::atomic<int> answer(0);
    std::atomic<bool> answered(false);
    bool answeredBeforeItsMessageEnded = false;
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        PostMessage(GetAppEventHandler(), 0x7001, 0, 0);
        ASSERT_TRUE(CRecordingWndProc::WaitUntilHeld(0x7001));
        // Queued while the GUI thread is busy: first a posted message, then the call's.
        PostMessage(GetAppEventHandler(), 0x7002, 0, 0);
        std::thread caller([&] {
            answer = ClientSend(0x7003, 0, 0);
            answered = true;
        });
        EXPECT_TRUE(WaitUntilTrue([&] { return m_Stack.Server()->IsWaiting(); }));
        // The posted message's result arrives while the call's own message is held: a call that took
        // it would be answered now. Half a second is ample for its thread to wake.
        CRecordingWndProc::Hold(0x7003);
        CRecordingWndProc::Release();
        EXPECT_TRUE(CRecordingWndProc::WaitUntilHeld(0x7003));
        WaitUntilTrue([&] { return answered.load(); }, std::chrono::milliseconds(500));
        answeredBeforeItsMessageEnded = answered;
        CRecordingWndProc::Release();
        caller.join();
    }));
    EXPECT_FALSE(answeredBeforeItsMessageEnded);
    EXPECT_EQ(0x7004, answer);
    const std::vector<SWndProcCall> calls = CRecordingWndProc::Calls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(0x7001u, calls[0].message);
    EXPECT_EQ(0x7002u, calls[1].message);
    EXPECT_EQ(0x7003u, calls[2].message);
}

TEST_F(DBusEnhServerTest, AClientGoneWhileItsCallWaitsLeavesTheServerServing)
{
    CRecordingWndProc::SetAnswer([](uint32_t msg, uint64_t, int64_t) { return static_cast<int64_t>(msg); });
    CRecordingWndProc::Hold(0x7101);
    SDBusSendResult gone;
    int answer = 0;
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        PostMessage(GetAppEventHandler(), 0x7101, 0, 0);
        ASSERT_TRUE(CRecordingWndProc::WaitUntilHeld(0x7101));
        gone = Send({"com.qelvaro.Enh.API.SendMessage", "uint32:29442", "uint64:0", "int64:0"}, false, 300);
        CRecordingWndProc::Release();
        answer = ClientSend(0x7103, 0, 0);
    }));
    EXPECT_NE(0, gone.exitCode) << "dbus-send gave up and ended: " << gone.output;
    EXPECT_EQ(0x7103, answer);
    EXPECT_EQ(3u, CRecordingWndProc::CallCount()) << "the abandoned call's message still ran";
}

TEST_F(DBusEnhServerTest, StoppingTheThreadWhileACallWaitsAnswersItZeroAndReturnsOnceTheThreadEnded)
{
    // The GUI loop does not run: the call waits until the thread is stopped.
    int answer = -1;
    std::thread caller([&] { answer = ClientSend(0x7201, 0, 0); });
    ASSERT_TRUE(WaitUntilTrue([&] { return m_Stack.Server()->IsWaiting(); }));
    m_pApp->GetDBusThread().Stop();
    EXPECT_FALSE(m_pApp->GetDBusThread().IsRunning());
    caller.join();
    EXPECT_EQ(0, answer);
    EXPECT_TRUE(m_Stack.Server()->IsStopping());
    EXPECT_FALSE(m_Stack.Server()->IsWaiting());
    // Its message, run late, answers no one.
    ASSERT_TRUE(RunGuiLoopUntil([] { return CRecordingWndProc::CallCount() == 1; }));
}
