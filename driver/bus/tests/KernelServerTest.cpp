// The kernel D-Bus server over a private bus: the server and a scripted driver object in this
// process, its wake-ups served by the fake X server on the test's thread, and clients in child
// processes running as root or as "nobody".
#include "KernelServer.h"
#include "KernelBusClientRun.h"

#include "KernelFile.h"
#include "MillisecondClock.h"
#include "OsUtil.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "TPDriverFixture.h"
#include "UserFiles.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <grp.h>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace
{
const uid_t kNobody = 65534;

struct SClientRun
{
    int exitCode = -1;
    uint32_t pid = 0;
    std::vector<std::string> lines;  // one per command
};

// Records the driver calls the server makes and the locks held at each.
class CKernelTestDriver : public CScriptedTPDriver
{
public:
    std::vector<std::string> m_Calls;
    // Whether each request came from a privileged caller.
    std::vector<int> m_Privileged;
    bool m_bRefuse = false;

    uint32_t OnApiCreate(uint32_t connection) override
    {
        Record("create " + std::to_string(connection));
        return m_bRefuse ? 0 : CScriptedTPDriver::OnApiCreate(connection);
    }
    uint32_t OnApiRequest(uint32_t connection, uint32_t code, const void* input, uint32_t inputSize, void* output,
                          uint32_t outputSize) override
    {
        char text[64];
        snprintf(text, sizeof text, "request %u %08x", connection, code);
        Record(text);
        m_Privileged.push_back(IsConnectionPrivileged(connection));
        return CScriptedTPDriver::OnApiRequest(connection, code, input, inputSize, output, outputSize);
    }
    void OnApiClose(uint32_t connection) override
    {
        Record("close " + std::to_string(connection));
        CScriptedTPDriver::OnApiClose(connection);
    }
    uint32_t APILoadState(_EDefaultState state) override
    {
        Record("load");
        return CScriptedTPDriver::APILoadState(state);
    }
    int Count(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& call : m_Calls)
            count += call.rfind(prefix, 0) == 0;
        return count;
    }

private:
    // Each call tells whether this thread held the input lock and whether the API lock was taken.
    void Record(const std::string& call)
    {
        const bool input = CFakeXBridge::InputLockDepth() > 0;
        const bool api = LockTaken();
        m_Calls.push_back(call + (input && api ? " locked" : " unlocked"));
    }
};

class KernelServerTest : public TPDriverTest
{
protected:
    void SetUp() override
    {
        TPDriverTest::SetUp();
        DeleteDriver(m_pDriver);
        m_pTestDriver = new CKernelTestDriver;
        m_pDriver.reset(m_pTestDriver);
        CFakeXBridge::ClearPosts();
        CFakeXBridge::SetDisplayNumber(0);
        // Clients of an ordinary account reach the bus socket below the test's root.
        for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
            chmod((Root() + folder).c_str(), 0755);
        m_pBus.reset(new CPrivateBus);
        m_sAddress = m_pBus->Address();
        std::string error;
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
        StartServer();
    }

    void TearDown() override
    {
        CFakeXBridge::SetPostObserver(nullptr);
        SetMillisecondClockForTesting(nullptr);
        CTimingFile::Close();
        m_pServer.reset();
        m_pBus.reset();
        TPDriverTest::TearDown();
    }

    void StartServer()
    {
        m_pServer.reset();
        m_pServer.reset(new CXDBusServer);
        ASSERT_TRUE(m_pServer->IsServing()) << Joined(CFakeXBridge::ErrorLog());
    }

    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line;
        return text;
    }

    // Serves wake-ups on this thread until the client has exited and the server has let go of
    // the connections it left open.
    SClientRun RunClient(const std::vector<std::string>& commands, bool asNobody = false,
                         const std::string& destination = "com.qelvaro.XDriver.Display0")
    {
        const uint32_t open = OpenConnections();
        const SKernelBusClientOutput output =
            RunKernelBusClient(KERNEL_BUS_CLIENT, m_sAddress, destination, commands, asNobody);
        EXPECT_TRUE(WaitForOpenConnections(open));
        SClientRun run = Parse(output.text);
        run.exitCode = output.exitCode;
        return run;
    }

    // A client that runs the commands and then stays on the bus until it is killed.
    std::unique_ptr<CKernelBusClientProcess> Hold(std::vector<std::string> commands, bool asNobody = false)
    {
        std::unique_ptr<CKernelBusClientProcess> client(new CKernelBusClientProcess);
        commands.push_back("hold");
        EXPECT_TRUE(client->Start(KERNEL_BUS_CLIENT, m_sAddress, "com.qelvaro.XDriver.Display0", commands, asNobody));
        EXPECT_TRUE(client->WaitForLine("holding")) << client->Text();
        return client;
    }

    static SClientRun Parse(const std::string& text)
    {
        SClientRun run;
        std::stringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind("pid ", 0) == 0 && run.pid == 0)
                run.pid = static_cast<uint32_t>(std::stoul(line.substr(4)));
            else if (line != "holding")
                run.lines.push_back(line);
        }
        return run;
    }

    uint32_t OpenConnections() const
    {
        return m_pServer && m_pServer->GetServer() ? m_pServer->GetServer()->CountOpenConnections() : 0;
    }
    bool WaitForOpenConnections(uint32_t count)
    {
        return ServeWakeupsUntil([&] { return OpenConnections() == count; });
    }

    // The wake-up handlers the kernel server has registered with the X server.
    static size_t ServerRegistrations()
    {
        size_t count = 0;
        for (const SFakeWakeupRegistration& registration : CFakeXBridge::Registrations())
            count += registration.wakeup == &CXDBusDispatcher::WakeupHandler;
        return count;
    }

    // The server's error log lines that contain text.
    static int LogLinesWith(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : CFakeXBridge::ErrorLog())
            count += line.find(text) != std::string::npos;
        return count;
    }

    CKernelTestDriver* m_pTestDriver = nullptr;
    std::unique_ptr<CPrivateBus> m_pBus;
    std::string m_sAddress;
    std::unique_ptr<CXDBusServer> m_pServer;
};

const char* const kDenied = "error org.freedesktop.DBus.Error.AccessDenied the caller may not use this method";

// ---- Endpoint ----

TEST_F(KernelServerTest, IntrospectionShowsTheEightMethodsWithTheirArgumentsInOrder)
{
    const SClientRun run = RunClient({"introspect"});
    ASSERT_EQ(1u, run.lines.size());
    const std::string& xml = run.lines[0];
    ASSERT_EQ(0u, xml.rfind("ok ", 0)) << xml;
    EXPECT_NE(std::string::npos, xml.find("org.freedesktop.DBus.Introspectable"));
    const size_t start = xml.find("<interface name=\"com.qelvaro.XDriver.Kernel\"");
    ASSERT_NE(std::string::npos, start) << xml;
    const std::string body = xml.substr(start, xml.find("</interface>", start) - start);
    std::string found;
    const std::regex element("<method name=\"(\\w+)\"|<arg ([^>]*)>");
    auto attribute = [](const std::string& attributes, const std::string& name) {
        std::smatch match;
        std::regex_search(attributes, match, std::regex(name + "=\"([^\"]*)\""));
        return match[1].str();
    };
    for (std::sregex_iterator it(body.begin(), body.end(), element), end; it != end; ++it)
    {
        const std::string arg = (*it)[2].str();
        found += (*it)[1].matched ? "|" + (*it)[1].str() + ":"
                                  : " " + attribute(arg, "name") + " " + attribute(arg, "type") + " " +
                                        attribute(arg, "direction");
    }
    EXPECT_EQ("|Login: sUserName s in|Logout:|CreateConnection: pid u in handle u out bStatus b out"
              "|DeviceIoControl: handle t in ioControlCode t in inBuffer ay in outBuffer ay out outBufferSize u in"
              " ulStatus u out|CloseConnection: handle u in|SendKeyStroke: uiKeyCode u in bIsDown b in"
              "|ScrollWithButtonEvents: iButton i in iCount i in uiSeqID u in uiTimeStamp u in"
              "|WriteKernelRegistryKey: sLogFile s in uiHkBase t in sKey s in",
              found);
}

TEST_F(KernelServerTest, TheBusNameCarriesTheDisplayNumber)
{
    CFakeXBridge::SetDisplayNumber(1);
    StartServer();
    const SClientRun run = RunClient({"create:1"}, false, "com.qelvaro.XDriver.Display1");
    EXPECT_EQ((std::vector<std::string>{"ok 0x1 true"}), run.lines);
    const SClientRun other = RunClient({"create:1"});
    ASSERT_EQ(1u, other.lines.size());
    EXPECT_NE(std::string::npos, other.lines[0].find("org.freedesktop.DBus.Error.ServiceUnknown")) << other.lines[0];
}

TEST_F(KernelServerTest, ANameAnotherConnectionOwnsIsNotQueuedForAndNothingIsServed)
{
    m_pServer.reset();
    DBus::BusDispatcher otherDispatcher;
    DBus::default_dispatcher = &otherDispatcher;
    DBus::Connection owner(m_pBus->Address().c_str(), true);
    owner.register_bus();
    owner.request_name("com.qelvaro.XDriver.Display0");

    m_pServer.reset(new CXDBusServer);
    EXPECT_FALSE(m_pServer->IsServing());
    EXPECT_EQ(0u, ServerRegistrations());
    EXPECT_EQ(1, LogLinesWith("Qelv XDBusServer: the bus name com.qelvaro.XDriver.Display0 belongs to another connection"));
    m_pServer.reset();
    owner.disconnect();
}

TEST_F(KernelServerTest, WithoutABusTheErrorIsLoggedAndTheDriverRunsOn)
{
    m_pServer.reset();
    m_pBus->Stop();
    // A lookup that fails for another reason than a missing file ends the wait at once.
    const std::string folder = Root() + "/var/run/dbus";
    ASSERT_EQ(0, rmdir(folder.c_str()));
    WriteWholeFile(folder, "");
    CFakeXBridge::ClearPosts();

    m_pServer.reset(new CXDBusServer);
    EXPECT_FALSE(m_pServer->IsServing());
    const std::vector<std::string> log = CFakeXBridge::ErrorLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log[0].rfind("Qelv XDBusServer: ", 0)) << log[0];
    EXPECT_GT(log[0].size(), strlen("Qelv XDBusServer: \n"));
    EXPECT_EQ('\n', log[0].back());
    EXPECT_EQ(0u, ServerRegistrations());
    EXPECT_EQ(0x11000501u, Read(ITEM_DRIVER_VERSION));
}

TEST_F(KernelServerTest, ABusThatComesUpLaterIsWaitedForAndServed)
{
    m_pServer.reset();
    m_pBus.reset();
    std::promise<void> done;
    std::promise<bool> started;
    // The bus daemon lives as long as the thread that starts it.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        CPrivateBus bus;
        started.set_value(bus.Start());
        done.get_future().wait();
    });
    m_pServer.reset(new CXDBusServer);
    const bool serving = m_pServer->IsServing();
    SClientRun run;
    if (started.get_future().get() && serving)
        run = RunClient({"create:1"});
    m_pServer.reset();
    done.set_value();
    later.join();
    EXPECT_TRUE(serving) << Joined(CFakeXBridge::ErrorLog());
    EXPECT_EQ((std::vector<std::string>{"ok 0x1 true"}), run.lines);
}

// ---- Connections ----

TEST_F(KernelServerTest, ConnectionsTakeTheLowestFreeHandleAndThePeersPidAndUser)
{
    std::unique_ptr<CKernelBusClientProcess> root = Hold({"create:1234", "close:1", "create:1234"});
    const SClientRun rootRun = Parse(root->Text());
    EXPECT_EQ((std::vector<std::string>{"ok 0x1 true", "ok", "ok 0x1 true"}), rootRun.lines);
    // The pid and user are the peer's, not what it says it is.
    EXPECT_EQ(rootRun.pid, m_pDriver->GetConnectionPid(1));
    EXPECT_NE(1234u, rootRun.pid);
    EXPECT_EQ(0u, m_pDriver->GetConnectionUser(1));
    std::unique_ptr<CKernelBusClientProcess> nobody = Hold({"create:1"}, true);
    const SClientRun nobodyRun = Parse(nobody->Text());
    EXPECT_EQ((std::vector<std::string>{"ok 0x2 true"}), nobodyRun.lines);
    EXPECT_EQ(nobodyRun.pid, m_pDriver->GetConnectionPid(2));
    EXPECT_EQ(kNobody, m_pDriver->GetConnectionUser(2));
    // The first handle free again is the lowest.
    root->Kill();
    ASSERT_TRUE(WaitForOpenConnections(1));
    EXPECT_EQ((std::vector<std::string>{"ok 0x1 true"}), RunClient({"peer:create:1"}).lines);
    nobody->Kill();
    ASSERT_TRUE(WaitForOpenConnections(0));
    EXPECT_EQ((std::vector<std::string>{"create 1 locked", "close 1 locked", "create 1 locked", "create 2 locked",
                                        "close 1 locked", "create 1 locked", "close 1 locked", "close 2 locked"}),
              m_pTestDriver->m_Calls);
}

TEST_F(KernelServerTest, AHandleOutOfRangeNotOpenOrAnothersNeverReachesTheDriver)
{
    // Handle 1 belongs to another client, which stays on the bus.
    std::unique_ptr<CKernelBusClientProcess> other = Hold({"create:1"});
    m_pTestDriver->m_Calls.clear();
    CFakeXBridge::ClearPosts();
    const std::string get = ":0x80006004:0x1000064:8";
    const SClientRun run = RunClient({"create:1", "ioctl:1" + get, "ioctl:0" + get, "ioctl:501" + get, "ioctl:3" + get,
                                      "close:1", "close:0", "close:501", "close:3", "ioctl:2" + get});
    EXPECT_EQ((std::vector<std::string>{"ok 0x2 true", "ok 0000000000000000 0xe0040002",
                                        "ok 0000000000000000 0xe0040002", "ok 0000000000000000 0xe0040002",
                                        "ok 0000000000000000 0xe0040002", "ok", "ok", "ok", "ok",
                                        "ok 0105001100000000 0x20040000"}),
              run.lines);
    // The client's own handle went with it.
    EXPECT_EQ((std::vector<std::string>{"create 2 locked", "request 2 80006004 locked", "close 2 locked"}),
              m_pTestDriver->m_Calls);
    EXPECT_EQ(4, LogLinesWith("Qelv XDBusServer: CloseConnection of handle "));
    EXPECT_NE(0u, m_pServer->GetServer()->GetConnectionPid(1));
}

TEST_F(KernelServerTest, AllHandlesTakenOrADriverRefusalGiveNoHandle)
{
    m_pTestDriver->m_bRefuse = true;
    EXPECT_EQ((std::vector<std::string>{"ok 0x0 false"}), RunClient({"create:1"}).lines);
    EXPECT_EQ(0u, m_pServer->GetServer()->GetConnectionPid(1));
    m_pTestDriver->m_bRefuse = false;

    std::unique_ptr<CKernelBusClientProcess> client = Hold({"createmany:501"});
    const SClientRun run = Parse(client->Text());
    EXPECT_EQ((std::vector<std::string>{"ok 0x0 false granted 500"}), run.lines);
    // 500 accepted, one refused, and the five-hundred-and-first try never asked the driver.
    EXPECT_EQ(501, m_pTestDriver->Count("create "));
    EXPECT_EQ(run.pid, m_pServer->GetServer()->GetConnectionPid(1));
    EXPECT_EQ(run.pid, m_pServer->GetServer()->GetConnectionPid(500));
    client->Kill();
    ASSERT_TRUE(WaitForOpenConnections(0));
    EXPECT_EQ(500, m_pTestDriver->Count("close "));
}

TEST_F(KernelServerTest, AClientThatLeavesTheBusTakesItsConnectionsAndNoOneElses)
{
    std::unique_ptr<CKernelBusClientProcess> stays = Hold({"create:1", "name"});
    const std::vector<std::string> staysLines = Parse(stays->Text()).lines;
    ASSERT_EQ(2u, staysLines.size());
    const std::string staysName = staysLines[1].substr(3);
    struct SCase
    {
        const char* name;
        std::vector<std::string> commands;
        int signal;  // 0: the client ends by itself
    } cases[] = {
        {"ends without closing", {"create:1", "peer:create:1"}, 0},
        {"killed", {"create:1", "peer:create:1"}, SIGKILL},
        // A crash: an abort, which the sanitizers leave alone (a SIGSEGV they take for a fault of
        // the client and report).
        {"crashed", {"create:1", "peer:create:1"}, SIGABRT},
        {"killed with a request unanswered", {"create:1", "noreply:ioctl:2:0x80006004:0x1000064:8"}, SIGKILL},
        // An announcement of its own about another client is not the bus's.
        {"forging another's departure", {"create:1", "forge:" + staysName}, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pTestDriver->m_Calls.clear();
        if (c.signal)
        {
            std::unique_ptr<CKernelBusClientProcess> client = Hold(c.commands);
            EXPECT_LE(2u, OpenConnections());
            client->Kill(c.signal);
            client->Reap();
        }
        else
        {
            RunClient(c.commands);
        }
        EXPECT_TRUE(WaitForOpenConnections(1));
        EXPECT_EQ(0, m_pTestDriver->Count("close 1"));
        EXPECT_EQ(static_cast<uint32_t>(stays->Pid()), m_pServer->GetServer()->GetConnectionPid(1));
    }
    // The server still answers, and the one that stayed still owns its handle.
    EXPECT_EQ((std::vector<std::string>{"ok 0x2 true"}), RunClient({"create:1"}).lines);
    stays->Kill();
    EXPECT_TRUE(WaitForOpenConnections(0));
}

TEST_F(KernelServerTest, AThousandShortLivedClientsLeaveTheConnectionCountWhereItStarted)
{
    std::unique_ptr<CKernelBusClientProcess> stays = Hold({"create:1"});
    ASSERT_EQ(1u, OpenConnections());
    // Four processes of 250 clients each, side by side. Without the release, the five hundredth
    // client would find every handle taken.
    std::vector<std::unique_ptr<CKernelBusClientProcess>> churners;
    for (int i = 0; i < 4; ++i)
    {
        churners.emplace_back(new CKernelBusClientProcess);
        ASSERT_TRUE(churners.back()->Start(KERNEL_BUS_CLIENT, m_sAddress, "com.qelvaro.XDriver.Display0",
                                           {"churn:250"}, false));
    }
    for (const std::unique_ptr<CKernelBusClientProcess>& churner : churners)
        EXPECT_EQ((std::vector<std::string>{"ok granted 250"}), Parse(churner->Finish().text).lines);
    EXPECT_TRUE(WaitForOpenConnections(1));
    EXPECT_EQ(1000, m_pTestDriver->Count("close "));
}

// ---- Requests ----

TEST_F(KernelServerTest, RequestsReplyWithTheAskedSizeAndReachTheDriverAsLow32Bits)
{
    const std::string zeros16(32, '0');
    const SClientRun run = RunClient({
        "create:1",
        "ioctl:1:0x80006004:0x1000064:16",
        "ioctl:1:0x80001234:-:16",
        "ioctl:0x100000001:0x180006004:0x1000064:4",
        "ioctl:1:0x80006004:0x1000064:0",
        "ioctl:1:0x80006004:0x1000064:65536",
    });
    ASSERT_EQ(6u, run.lines.size());
    EXPECT_EQ("ok 01050011" + std::string(24, '0') + " 0x20040000", run.lines[1]);
    EXPECT_EQ("ok " + zeros16 + " 0xe0040011", run.lines[2]);
    EXPECT_EQ("ok 01050011 0x20040000", run.lines[3]);
    EXPECT_EQ("ok - 0xe0040008", run.lines[4]);
    EXPECT_EQ("ok 01050011" + std::string(65536 * 2 - 8, '0') + " 0x20040000", run.lines[5]);
    EXPECT_EQ((std::vector<std::string>{"create 1 locked", "request 1 80006004 locked", "request 1 80001234 locked",
                                        "request 1 80006004 locked", "request 1 80006004 locked",
                                        "request 1 80006004 locked", "close 1 locked"}),
              m_pTestDriver->m_Calls);
}

TEST_F(KernelServerTest, OversizedBuffersAndWrongArgumentsAreAnsweredWithoutTheDriver)
{
    const SClientRun run = RunClient({
        "create:1",
        "ioctl:1:0x80006004:0x1000064:65537",
        "ioctlfill:1:0x80006004:65537:8",
        "ioctlstr:1:0x80006004:bytes:8",
        "ioctlints:1:0x80006004:0x1000064:8",
        "createstr:1",
        "call:CreateConnection",
        "call:NoSuchMethod",
        "ioctlfill:1:0x80006004:37:8",
        "ioctlfill:1:0x8000A008:65536:64",
        "ioctl:1:0x80006004:0x1000064:4",
    });
    ASSERT_EQ(11u, run.lines.size());
    EXPECT_EQ("ok - 0xe004000b", run.lines[1]);
    EXPECT_EQ("ok - 0xe004000b", run.lines[2]);
    EXPECT_EQ("error org.freedesktop.DBus.Error.InvalidArgs array expected", run.lines[3]);
    EXPECT_EQ("error org.freedesktop.DBus.Error.InvalidArgs byte-array expected", run.lines[4]);
    EXPECT_EQ(0u, run.lines[5].find("error org.freedesktop.DBus.Error.InvalidArgs")) << run.lines[5];
    EXPECT_EQ(0u, run.lines[6].find("error org.freedesktop.DBus.Error.InvalidArgs")) << run.lines[6];
    EXPECT_EQ(0u, run.lines[7].find("error org.freedesktop.DBus.Error.UnknownMethod")) << run.lines[7];
    // Random request bytes get a status word, and the server serves on.
    EXPECT_TRUE(std::regex_match(run.lines[8], std::regex("ok [0-9a-f]{16} 0xe004[0-9a-f]{4}"))) << run.lines[8];
    EXPECT_TRUE(std::regex_match(run.lines[9], std::regex("ok [0-9a-f]{128} 0x[0-9a-f]+"))) << run.lines[9].substr(0, 200);
    EXPECT_EQ("ok 01050011 0x20040000", run.lines[10]);
    EXPECT_EQ(3, m_pTestDriver->Count("request "));
}

// ---- Users ----

TEST_F(KernelServerTest, LoginLoadsTheUsersKernelHiveAndLogoutGoesBackToTheMachineHive)
{
    SUserAccount nobody;
    ASSERT_TRUE(LookupUser("nobody", nobody));
    std::string userFile;
    ASSERT_EQ(1, GenerateUserRegistryFilename("nobody", eRegistryKernel, userFile));

    // The client that logs in stays on the bus: the log-in lasts as long as it does.
    std::unique_ptr<CKernelBusClientProcess> session = Hold({"login:nobody"});
    EXPECT_EQ((std::vector<std::string>{"ok"}), Parse(session->Text()).lines);
    struct stat folder;
    ASSERT_EQ(0, stat(QelvaroPath("/var/lib/Qelvaro/nobody." + std::to_string(nobody.uid)).c_str(), &folder));
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(nobody.uid, folder.st_uid);
    ASSERT_NE(nullptr, CRegistryHive::s_pcRegistryHive);
    EXPECT_EQ("nobody", CRegistryHive::s_pcRegistryHive->GetUserName());
    EXPECT_EQ(userFile, CRegistryHive::s_pcRegistryHive->GetHKCUPath());
    EXPECT_EQ((std::vector<std::string>{"load locked"}), m_pTestDriver->m_Calls);
    EXPECT_TRUE(m_pServer->GetServer()->IsLoggedIn());

    EXPECT_EQ((std::vector<std::string>{"ok"}), RunClient({"logout"}).lines);
    EXPECT_EQ("", CRegistryHive::s_pcRegistryHive->GetHKCUPath());
    EXPECT_EQ("", CRegistryHive::s_pcRegistryHive->GetUserName());
    EXPECT_EQ((std::vector<std::string>{"load locked"}), m_pTestDriver->m_Calls);
    EXPECT_FALSE(m_pServer->GetServer()->IsLoggedIn());
}

TEST_F(KernelServerTest, AnOrdinaryUserLogsInAndOutOnlyAsItself)
{
    const SClientRun run = RunClient({"login:root", "logout", "login:nobody", "logout", "logout"}, true);
    EXPECT_EQ((std::vector<std::string>{kDenied, kDenied, "ok", "ok", kDenied}), run.lines);
    EXPECT_EQ(2, LogLinesWith("Qelv XDBusServer: Logout refused for uid 65534"));
    EXPECT_EQ(1, LogLinesWith("Qelv XDBusServer: Login refused for uid 65534"));
    EXPECT_EQ((std::vector<std::string>{"load locked"}), m_pTestDriver->m_Calls);

    // Root may end any user's session.
    std::unique_ptr<CKernelBusClientProcess> session = Hold({"login:nobody"}, true);
    ASSERT_TRUE(m_pServer->GetServer()->IsLoggedIn());
    EXPECT_EQ((std::vector<std::string>{"ok"}), RunClient({"logout"}).lines);
    EXPECT_FALSE(m_pServer->GetServer()->IsLoggedIn());
}

TEST_F(KernelServerTest, ALogInEndsWhenTheClientThatMadeItLeavesTheBus)
{
    struct SCase
    {
        const char* name;
        bool asNobody;
        int signal;
    } cases[] = {
        {"the user's own client killed", true, SIGKILL},
        {"the user's own client crashed", true, SIGABRT},  // an abort, as above
        {"root's client ended", false, SIGTERM},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CKernelBusClientProcess> session = Hold({"login:nobody"}, c.asNobody);
        ASSERT_TRUE(m_pServer->GetServer()->IsLoggedIn());
        // Another client of the same user leaving changes nothing.
        RunClient({"create:1"}, true);
        EXPECT_TRUE(m_pServer->GetServer()->IsLoggedIn());
        session->Kill(c.signal);
        session->Reap();
        EXPECT_TRUE(ServeWakeupsUntil([&] { return !m_pServer->GetServer()->IsLoggedIn(); }));
        EXPECT_EQ("", CRegistryHive::s_pcRegistryHive->GetUserName());
        // From then on the user's requests read and change nothing.
        RunClient({"create:1", "ioctl:1:0x80006004:0x1000064:16"}, true);
        ASSERT_FALSE(m_pTestDriver->m_Privileged.empty());
        EXPECT_EQ(0, m_pTestDriver->m_Privileged.back());
    }
    EXPECT_EQ(3, LogLinesWith("left the bus: logged out"));
}

TEST_F(KernelServerTest, RequestsOfRootAndOfTheUserLoggedInArePrivilegedOthersAreNot)
{
    const std::vector<std::string> request = {"create:1", "ioctl:1:0x80006004:0x1000064:16", "close:1"};
    RunClient(request);
    RunClient(request, true);
    std::unique_ptr<CKernelBusClientProcess> session = Hold({"login:nobody"}, true);
    RunClient(request, true);
    RunClient({"logout"});
    RunClient(request, true);
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), m_pTestDriver->m_Privileged);
}

// ---- Injection ----

TEST_F(KernelServerTest, KeyStrokesComeFromRootOrTheUserLoggedInWithoutTheAPILock)
{
    std::vector<bool> apiLockAtPost;
    CFakeXBridge::SetPostObserver([&](const char*) { apiLockAtPost.push_back(m_pTestDriver->LockTaken()); });
    EXPECT_EQ((std::vector<std::string>{"ok", "ok"}), RunClient({"key:30:1", "key:30:0"}).lines);
    EXPECT_EQ((std::vector<std::string>{kDenied}), RunClient({"key:31:1"}, true).lines);
    EXPECT_EQ(1, LogLinesWith("Qelv XDBusServer: SendKeyStroke refused for uid 65534"));
    std::unique_ptr<CKernelBusClientProcess> session = Hold({"login:nobody"});
    EXPECT_EQ((std::vector<std::string>{"ok"}), RunClient({"key:32:1"}, true).lines);

    const std::vector<SFakeKeyEvent> keys = CFakeXBridge::KeyEvents();
    ASSERT_EQ(3u, keys.size());
    EXPECT_EQ(30u, keys[0].keyCode);
    EXPECT_EQ(1, keys[0].pressed);
    EXPECT_EQ(1, keys[0].third);
    EXPECT_EQ(0, keys[1].pressed);
    EXPECT_EQ(32u, keys[2].keyCode);
    EXPECT_EQ((std::vector<bool>{false, false, false}), apiLockAtPost);
}

TEST_F(KernelServerTest, ScrollsPostPressReleasePairsOnTheFirstDevicesXRecord)
{
    // Without a device nothing is posted.
    EXPECT_EQ((std::vector<std::string>{"ok"}), RunClient({"scroll:4:3:0:0"}).lines);
    EXPECT_TRUE(CFakeXBridge::ButtonEvents().empty());

    int xRecord = 0;
    AddDevices({SDeviceScript()})[0]->SetXDevice(&xRecord);
    std::vector<bool> apiLockAtPost;
    CFakeXBridge::SetPostObserver([&](const char*) { apiLockAtPost.push_back(m_pTestDriver->LockTaken()); });
    // An account that is neither root nor the user logged in posts nothing.
    EXPECT_EQ((std::vector<std::string>{kDenied}), RunClient({"scroll:4:3:0:0"}, true).lines);
    EXPECT_EQ(1, LogLinesWith("Qelv XDBusServer: ScrollWithButtonEvents refused for uid 65534"));
    EXPECT_TRUE(CFakeXBridge::ButtonEvents().empty());
    const SClientRun run = RunClient({"scroll:4:3:0:0", "scroll:5:101:0:0", "scroll:5:-2:0:0", "scroll:6:100:0:0"});
    ASSERT_EQ(4u, run.lines.size());
    EXPECT_EQ("ok", run.lines[0]);
    EXPECT_EQ("error org.freedesktop.DBus.Error.InvalidArgs scroll count out of range", run.lines[1]);
    EXPECT_EQ("ok", run.lines[2]);
    EXPECT_EQ("ok", run.lines[3]);
    const std::vector<SFakeButtonEvent> buttons = CFakeXBridge::ButtonEvents();
    ASSERT_EQ(206u, buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ(&xRecord, buttons[i].device);
        EXPECT_EQ(i < 6 ? 4 : 6, buttons[i].button);
        EXPECT_EQ(i % 2 == 0 ? 1 : 0, buttons[i].pressed);
    }
    EXPECT_EQ((std::vector<bool>{false, false}), apiLockAtPost);
}

TEST_F(KernelServerTest, CallsOfTheDriversOwnTellWhetherTheKeyOrScrollWasTaken)
{
    int xRecord = 0;
    AddDevices({SDeviceScript()})[0]->SetXDevice(&xRecord);
    CKernelServer server;
    CKernelInterface& kernel = server;
    EXPECT_TRUE(kernel.TrySendKeyStroke(30, true));
    EXPECT_TRUE(kernel.TryScrollWithButtonEvents(4, CKernelInterface::kMaxScrollCount, 0, 0));
    EXPECT_FALSE(kernel.TryScrollWithButtonEvents(4, CKernelInterface::kMaxScrollCount + 1, 0, 0));
    EXPECT_EQ(1u, CFakeXBridge::KeyEvents().size());
    EXPECT_EQ(2u * CKernelInterface::kMaxScrollCount, CFakeXBridge::ButtonEvents().size());
}

uint32_t FixedClock() { return 5250; }

TEST_F(KernelServerTest, ScrollTimingLinesNeedASequenceIdAndATimeStamp)
{
    int xRecord = 0;
    AddDevices({SDeviceScript()})[0]->SetXDevice(&xRecord);
    const std::string timing = Prepare("/tmp/timing.txt");
    ASSERT_TRUE(CTimingFile::Open(timing.c_str()));
    SetMillisecondClockForTesting(&FixedClock);
    EXPECT_EQ((std::vector<std::string>{"ok", "ok", "ok", "ok"}),
              RunClient({"scroll:4:3:0:0", "scroll:4:1:7:0", "scroll:4:1:0:9", "scroll:5:1:77:4000"}).lines);
    CTimingFile::Close();
    const double start = static_cast<double>(GetMillisecondClockStart());
    char expected[256];
    snprintf(expected, sizeof expected,
             "[%10.3f] Received Scroll Packet SeqID=77\n"
             "[%10.3f] Queueing Scroll Button Events in X Server SeqID=77 Delay=1250 msec\n",
             (start + 4000) / 1000.0, (start + 5250) / 1000.0);
    EXPECT_EQ(expected, ReadWholeFile(timing));
    EXPECT_EQ(12u, CFakeXBridge::ButtonEvents().size());
}

// ---- Registry dumps ----

class KernelServerDumpTest : public KernelServerTest
{
protected:
    void SetUp() override
    {
        KernelServerTest::SetUp();
        SetMachineDWORD("", "Answer", 42);
        LoadState();
        // What the dump of the driver's key reads, written here for comparison.
        const std::string reference = Prepare("/tmp/reference.txt");
        FILE* file = fopen(reference.c_str(), "w");
        ASSERT_NE(nullptr, file);
        DumpRegistryKey(file, HKEY_LOCAL_MACHINE, kKey, 0);
        fclose(file);
        m_sDump = ReadWholeFile(reference);
        ASSERT_NE(std::string::npos, m_sDump.find("ANSWER")) << m_sDump;
    }

    std::string WriteKey(const std::string& file) const
    {
        return "writekey:" + file + ":0x80000002:System\\CurrentControlSet\\Services\\Ravlin\\Parameters";
    }

    // An existing file of the user, in a folder it may not write.
    std::string UserFile(const std::string& name, uid_t owner) const
    {
        const std::string path = Prepare("/tmp/dumps/" + name);
        WriteWholeFile(path, "before\n");
        EXPECT_EQ(0, chown(path.c_str(), owner, owner));
        return path;
    }

    static constexpr const wchar_t* kKey = L"System\\CurrentControlSet\\Services\\Ravlin\\Parameters";
    static constexpr const char* kNotTheCallersFile =
        "error org.freedesktop.DBus.Error.AccessDenied the log file is not a regular file of the caller's";
    std::string m_sDump;
};

TEST_F(KernelServerDumpTest, RootAppendsTheKeysDumpAndAFileThatWillNotOpenGetsANormalReply)
{
    const std::string file = Prepare("/tmp/KeyDump.txt");
    const std::string missing = Root() + "/no/such/folder/KeyDump.txt";
    // Another user's file is not the driver's to append to: the reply says nothing was written.
    const std::string others = UserFile("others.txt", kNobody);
    EXPECT_EQ((std::vector<std::string>{"ok", "ok", "ok", kNotTheCallersFile}),
              RunClient({WriteKey(file), WriteKey(file), WriteKey(missing), WriteKey(others)}).lines);
    EXPECT_EQ(m_sDump + m_sDump, ReadWholeFile(file));
    EXPECT_FALSE(FileExists(missing));
    EXPECT_EQ("before\n", ReadWholeFile(others));
}

TEST_F(KernelServerDumpTest, AnOrdinaryUserLoggedInAppendsOnlyToARegularFileOfItsOwn)
{
    const std::string own = UserFile("own.txt", kNobody);
    const std::string roots = UserFile("roots.txt", 0);
    const std::string link = Prepare("/tmp/dumps/link.txt");
    ASSERT_EQ(0, symlink(own.c_str(), link.c_str()));
    const std::string absent = Prepare("/tmp/dumps/absent.txt");

    EXPECT_EQ((std::vector<std::string>{kDenied}), RunClient({WriteKey(own)}, true).lines);
    EXPECT_EQ(1, LogLinesWith("Qelv XDBusServer: WriteKernelRegistryKey refused for uid 65534"));
    std::unique_ptr<CKernelBusClientProcess> session = Hold({"login:nobody"});
    EXPECT_EQ((std::vector<std::string>{"ok", kNotTheCallersFile, "ok", "ok"}),
              RunClient({WriteKey(own), WriteKey(roots), WriteKey(link), WriteKey(absent)}, true).lines);
    EXPECT_EQ("before\n" + m_sDump, ReadWholeFile(own));
    EXPECT_EQ("before\n", ReadWholeFile(roots));
    EXPECT_FALSE(FileExists(absent));
}

// ---- The bus going away ----

TEST_F(KernelServerTest, KillingTheBusDaemonTakesTheWatchesAwayAndTheServerRunsOn)
{
    ASSERT_EQ((std::vector<std::string>{"ok 0x1 true"}), RunClient({"create:1"}).lines);
    ASSERT_EQ(1u, ServerRegistrations());
    kill(m_pBus->Pid(), SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ServerRegistrations() && std::chrono::steady_clock::now() < deadline)
        CFakeXBridge::DispatchReadable(50);
    EXPECT_EQ(0u, ServerRegistrations());
    EXPECT_EQ(0u, m_pServer->WatchCount());
    // The driver still answers, and the server goes down cleanly.
    EXPECT_EQ(0x11000501u, Read(ITEM_DRIVER_VERSION));
    m_pServer.reset();
}
}  // namespace
