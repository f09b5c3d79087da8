// The D-Bus thread and its dispatcher on a private bus: a small server object on a connection of
// the dispatcher, called with dbus-send while the thread serves.
#include "DBusThread.h"
#include "WxDBusDispatcher.h"

#include "EnhAdaptor.h"
#include "PrivateBus.h"
#include "TempRoot.h"

#include <dbus-c++/dbus.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
const char* const kName = "com.qelvaro.Test.Thread";
const char* const kPath = "/com/qelvaro/Enh/API";

pid_t ThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// Answers msg + 1 and records the thread it ran on.
class CThreadProbe : public com::qelvaro::Enh::API_adaptor, public DBus::IntrospectableAdaptor, public DBus::ObjectAdaptor
{
public:
    explicit CThreadProbe(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kPath) {}

    uint64_t FindWindow(DBus::Error&) override { return 1; }
    int32_t SendMessage(const uint32_t& msg, const uint64_t&, const int64_t&, DBus::Error&) override
    {
        m_Thread = ThreadId();
        ++m_Calls;
        return static_cast<int32_t>(msg + 1);
    }

    std::atomic<pid_t> m_Thread{0};
    std::atomic<int> m_Calls{0};
};

// The "SigBlk" mask of a thread of this process.
uint64_t BlockedSignals(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}
}  // namespace

class DBusThreadTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        DBus::_init_threading();
        m_pDispatcher.reset(new CWxDBusDispatcher);
        DBus::default_dispatcher = m_pDispatcher.get();
        m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
        m_pConnection->register_bus();
        m_pConnection->request_name(kName);
        m_pProbe.reset(new CThreadProbe(*m_pConnection));
    }

    void TearDown() override
    {
        m_Thread.Stop();
        m_pProbe.reset();
        if (m_pConnection && m_pConnection->connected())
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_pDispatcher.reset();
    }

    SDBusSendResult Call(uint32_t msg)
    {
        return m_Bus.Send({"--dest=" + std::string(kName), "--reply-timeout=20000", kPath,
                           "com.qelvaro.Enh.API.SendMessage", "uint32:" + std::to_string(msg), "uint64:0",
                           "int64:0"});
    }

    // The watch states of the connection's socket.
    std::vector<CWxDBusDispatcher::SWatchState> States() { return m_pDispatcher->GetWatchStates(); }

    CPrivateBus m_Bus;
    std::unique_ptr<CWxDBusDispatcher> m_pDispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    std::unique_ptr<CThreadProbe> m_pProbe;
    CDBusThread m_Thread;
};

TEST_F(DBusThreadTest, CallsArrivingWhileTheThreadWaitsAreAnsweredOnTheThreadInTheirWakeUp)
{
    m_Thread.Start();
    // Nothing else reaches the connection: a call not dispatched in its own wake-up never ends.
    for (uint32_t msg : {5u, 6u})
    {
        const SDBusSendResult reply = Call(msg);
        ASSERT_EQ(0, reply.exitCode) << reply.output;
        EXPECT_NE(std::string::npos, reply.output.find("int32 " + std::to_string(msg + 1))) << reply.output;
    }
    EXPECT_EQ(2, m_pProbe->m_Calls);
    EXPECT_NE(0, m_pProbe->m_Thread);
    EXPECT_NE(ThreadId(), m_pProbe->m_Thread);
}

TEST_F(DBusThreadTest, OnlyReadWatchesAreWaitedOnAndRemovedWatchesAreNeverHandledAgain)
{
    const int socket = [&] {
        for (const auto& state : States())
            if (state.readable)
                return state.descriptor;
        return -1;
    }();
    ASSERT_GE(socket, 0);
    EXPECT_EQ(std::vector<int>{socket}, m_pDispatcher->GetReadDescriptors());
    size_t writeOnly = 0;
    for (const auto& state : States())
    {
        if (state.writable && !state.readable)
        {
            ++writeOnly;
            EXPECT_FALSE(state.waited);
        }
    }
    EXPECT_EQ(1u, writeOnly) << "libdbus watches the socket for writing on a watch of its own";

    m_Thread.Start();
    ASSERT_EQ(0, Call(1).exitCode);
    for (const auto& state : States())
    {
        if (state.readable)
            EXPECT_GT(state.handled, 0u);
        else
            EXPECT_EQ(0u, state.handled) << "a write watch is handled only on a read wake-up's errors";
    }
    m_Thread.Stop();

    std::vector<unsigned> handled;
    m_pConnection->disconnect();
    for (const auto& state : States())
    {
        EXPECT_TRUE(state.removed);
        EXPECT_FALSE(state.waited);
        handled.push_back(state.handled);
    }
    EXPECT_TRUE(m_pDispatcher->GetReadDescriptors().empty());
    // Events on the old descriptor reach no removed watch (its libdbus watch may be freed).
    m_pDispatcher->Dispatch({pollfd{socket, POLLIN, POLLIN | POLLHUP}});
    std::vector<unsigned> after;
    for (const auto& state : States())
        after.push_back(state.handled);
    EXPECT_EQ(handled, after);
}

TEST_F(DBusThreadTest, StopEndsAWaitingThreadAndDoesNothingBeforeStartOrTwice)
{
    // The thread sanitizer's runtime starts a thread of its own with the program's first one: one
    // started and joined first puts it into the count before the thread's.
    std::thread([] {}).join();
    const size_t before = ThreadCount();
    m_Thread.Stop();
    EXPECT_FALSE(m_Thread.IsRunning());
    EXPECT_EQ(before, ThreadCount());

    m_Thread.Start();
    m_Thread.Start();
    EXPECT_TRUE(m_Thread.IsRunning());
    EXPECT_EQ(before + 1, ThreadCount());
    ASSERT_EQ(0, Call(1).exitCode);  // the thread now waits for the next call

    bool woken = false;
    m_Thread.SetCallWaker([&] { woken = true; });
    m_Thread.Stop();
    EXPECT_TRUE(woken);
    EXPECT_FALSE(m_Thread.IsRunning());
    // A joined thread may linger in /proc for a moment after it has ended: wait for its entry to go.
    EXPECT_TRUE(WaitUntilTrue([&] { return ThreadCount() == before; }, std::chrono::seconds(5)));
    m_Thread.Stop();
    EXPECT_EQ(before, ThreadCount());
}

TEST_F(DBusThreadTest, TheSignalsThatEndTheProgramAreBlockedOnTheThreadOnly)
{
    m_Thread.Start();
    ASSERT_EQ(0, Call(1).exitCode);
    const pid_t thread = m_pProbe->m_Thread;
    ASSERT_NE(0, thread);
    // The kernel's view of each thread's blocked signals: bit n - 1 for signal n.
    const uint64_t blocked = BlockedSignals(thread);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM})
        EXPECT_TRUE(blocked & (1ull << (signal - 1))) << "signal " << signal;
    const uint64_t own = BlockedSignals(ThreadId());
    EXPECT_FALSE(own & (1ull << (SIGTERM - 1))) << "this thread still takes SIGTERM";
}
