// The daemon and control-panel D-Bus clients over a private bus, against recording stubs of the two
// servers in child processes: destinations, the interfaces, results and failures, the locks, the
// daemon's item messages, and the exported symbols that the plug-in library binds.
#include "ChildProcess.h"
#include "DBusCplClient.h"
#include "DBusEnhClient.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "TempRoot.h"
#include "ScopedDisplay.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <regex>
#include <thread>

namespace
{
bool EnhLockIsFree()
{
    if (pthread_mutex_trylock(&CDBusEnhClient::s_mLock) != 0)
        return false;
    pthread_mutex_unlock(&CDBusEnhClient::s_mLock);
    return true;
}

bool CplLockIsFree()
{
    if (pthread_mutex_trylock(&CDBusCplClient::s_mLock) != 0)
        return false;
    pthread_mutex_unlock(&CDBusCplClient::s_mLock);
    return true;
}

// The methods of one interface in an introspection text: "Name(direction type name, ...)", and
// whether the interface declares signals or properties.
std::string Methods(const std::string& xml, const std::string& interface)
{
    const size_t start = xml.find("<interface name=\"" + interface + "\"");
    if (start == std::string::npos)
        return "no interface";
    const std::string body = xml.substr(start, xml.find("</interface>", start) - start);
    std::string methods;
    const std::regex element("<method name=\"(\\w+)\"|</method>|<arg ([^>]*)>|<(signal|property)");
    const std::regex name("name=\"(\\w+)\"");
    const std::regex type("type=\"([^\"]+)\"");
    const std::regex direction("direction=\"(\\w+)\"");
    for (std::sregex_iterator it(body.begin(), body.end(), element), end; it != end; ++it)
    {
        const std::smatch& m = *it;
        if (m[1].matched)
            methods += m[1].str() + "(";
        else if (m[3].matched)
            methods += m[3].str() + " ";
        else if (m[2].matched)
        {
            const std::string attributes = m[2].str();
            std::smatch n, t, d;
            std::regex_search(attributes, n, name);
            std::regex_search(attributes, t, type);
            std::regex_search(attributes, d, direction);
            if (methods.back() != '(')
                methods += ", ";
            methods += d[1].str() + " " + t[1].str() + " " + n[1].str();
        }
        else
            methods += ") ";
    }
    return methods;
}

class DaemonPanelClientTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_pBus.reset(new CPrivateBus);
        std::string error;
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
    }

    void TearDown() override
    {
        CDBusEnhClient::Unload();
        CDBusCplClient::Unload();
        for (auto& connection : {&m_pEnhConnection, &m_pCplConnection})
        {
            if (*connection && (*connection)->connected())
                (*connection)->disconnect();
            connection->reset();
        }
        DBus::default_dispatcher = nullptr;
        m_Stubs.clear();
        m_pBus.reset();
        m_Display.Restore();
    }

    // Stubs first: this process forks them before it opens a connection of its own.
    CMessageStubServer& Serve(EMessageStubInterface kind, const SMessageStubScript& script)
    {
        m_Stubs.emplace_back(new CMessageStubServer);
        std::string error;
        EXPECT_TRUE(m_Stubs.back()->Start(m_pBus->Address(), kind, script, &error)) << error;
        return *m_Stubs.back();
    }
    CMessageStubServer& Serve(EMessageStubInterface kind, int display)
    {
        SMessageStubScript script;
        script.display = display;
        return Serve(kind, script);
    }

    DBus::Connection& Open(std::unique_ptr<DBus::Connection>& connection)
    {
        if (!connection)
        {
            DBus::default_dispatcher = &m_Dispatcher;
            connection.reset(new DBus::Connection(m_pBus->Address().c_str(), true));
            connection->register_bus();
        }
        return *connection;
    }

    // Both clients for the display, each on a connection of its own as the programs open them.
    void Connect(const char* display)
    {
        CScopedDisplay::Set(display);
        CDBusEnhClient::Unload();
        CDBusCplClient::Unload();
        std::string error = "not set";
        ASSERT_TRUE(CDBusEnhClient::Initialize(Open(m_pEnhConnection), error)) << error;
        EXPECT_EQ("", error);
        error = "not set";
        ASSERT_TRUE(CDBusCplClient::Initialize(Open(m_pCplConnection), error)) << error;
        EXPECT_EQ("", error);
    }

    CDBusEnhClient& Enh() { return *CDBusEnhClient::s_pInstance; }
    CDBusCplClient& Cpl() { return *CDBusCplClient::s_pInstance; }

    std::unique_ptr<CPrivateBus> m_pBus;
    std::vector<std::unique_ptr<CMessageStubServer>> m_Stubs;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pEnhConnection;
    std::unique_ptr<DBus::Connection> m_pCplConnection;
    CScopedDisplay m_Display;
};
}  // namespace

// ---- Names and interfaces ----

TEST_F(DaemonPanelClientTest, DestinationsComeFromDISPLAYAndThePathsAreFixed)
{
    struct SCase
    {
        const char* display;
        const char* number;
    };
    const SCase cases[] = {{":0.0", "0"},         {"localhost:10.0", "10"}, {":1", "1"}, {"host:3.2", "3"},
                           {nullptr, ""},         {"nocolon", ""},          {"host:", ""}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.display ? c.display : "unset");
        EXPECT_EQ(std::string("com.qelvaro.Enh.Display") + c.number, CDBusEnhClient::Destination(c.display));
        EXPECT_EQ(std::string("com.qelvaro.Cpl.Display") + c.number, CDBusCplClient::Destination(c.display));
        // The clients take it from the environment.
        Connect(c.display);
        EXPECT_EQ(std::string("com.qelvaro.Enh.Display") + c.number, Enh().service());
        EXPECT_EQ("/com/qelvaro/Enh/API", std::string(Enh().path()));
        EXPECT_EQ(std::string("com.qelvaro.Cpl.Display") + c.number, Cpl().service());
        EXPECT_EQ("/com/qelvaro/Cpl/API", std::string(Cpl().path()));
    }
}

TEST_F(DaemonPanelClientTest, TheStubsServeTheInterfacesTheServersDescribe)
{
    Serve(eStubEnh, -1);
    Serve(eStubCpl, -1);
    Connect(nullptr);
    EXPECT_EQ("FindWindow(out t result) SendMessage(in u msg, in t wParam, in x lParam, out i result) ",
              Methods(Enh().Introspect(), "com.qelvaro.Enh.API"));
    EXPECT_EQ("SendMessage(in u msg, in t wParam, in x lParam, out i result) ",
              Methods(Cpl().Introspect(), "com.qelvaro.Cpl.API"));
    // Reached at the bare names.
    EXPECT_NE(0u, Enh().FindWindow());
    EXPECT_EQ(0, Cpl().SendMessage(16, 0, 0));
    EXPECT_EQ(1u, m_Stubs[1]->Calls().size());
}

// ---- Results ----

TEST_F(DaemonPanelClientTest, FindWindowKeepsTheLow32BitsAndReadsNoDaemonAsZero)
{
    SMessageStubScript script;
    script.display = 4;
    script.token = 0xABCDEF0012345678ull;
    CMessageStubServer& daemon = Serve(eStubEnh, script);
    Connect(":4.0");
    EXPECT_EQ(0x12345678u, Enh().FindWindow());
    EXPECT_EQ(std::vector<SMessageStubCall>{FindWindowCall()}, daemon.Calls());

    // No daemon for this display.
    Connect(":5.0");
    EXPECT_EQ(0u, Enh().FindWindow());
    EXPECT_TRUE(EnhLockIsFree());
}

TEST_F(DaemonPanelClientTest, SendMessagePassesItsValuesUnchangedAndReturnsTheAnswer)
{
    SMessageStubScript script;
    script.display = 2;
    // The answer shows the values as they arrived.
    script.answer = [](uint32_t msg, uint64_t wParam, int64_t lParam) -> int32_t {
        if (msg == 0x8001 && wParam == 0x123456789ull && lParam == -5)
            return -77;
        if (msg == 0x8002 && wParam == UINT64_MAX && lParam == INT64_MIN)
            return INT32_MAX;
        return 0;
    };
    CMessageStubServer& daemon = Serve(eStubEnh, script);
    CMessageStubServer& panel = Serve(eStubCpl, script);
    Connect(":2");
    for (auto send : {+[](uint32_t m, uint64_t w, int64_t l) { return CDBusEnhClient::s_pInstance->SendMessage(m, w, l); },
                      +[](uint32_t m, uint64_t w, int64_t l) { return CDBusCplClient::s_pInstance->SendMessage(m, w, l); }})
    {
        EXPECT_EQ(-77, send(0x8001, 0x123456789ull, -5));
        EXPECT_EQ(INT32_MAX, send(0x8002, UINT64_MAX, INT64_MIN));
        EXPECT_EQ(0, send(0x8003, 1, 1));  // the server's own 0
    }
    const std::vector<SMessageStubCall> calls = {SendMessageCall(0x8001, 0x123456789ull, -5),
                                                 SendMessageCall(0x8002, UINT64_MAX, INT64_MIN),
                                                 SendMessageCall(0x8003, 1, 1)};
    EXPECT_EQ(calls, daemon.Calls());
    EXPECT_EQ(calls, panel.Calls());
}

// A failed call of any kind reads as 0, leaves no exception and no held lock, and the next call
// goes through.
TEST_F(DaemonPanelClientTest, FailedCallsGiveZeroAndReleaseTheLocks)
{
    SMessageStubScript good;
    good.display = 7;
    good.token = 0x77;
    good.otherwise = 70;
    Serve(eStubEnh, good);
    Serve(eStubCpl, good);
    struct SCase
    {
        const char* what;
        int display;
        EMessageStubReply reply;
        bool served;
    };
    const SCase cases[] = {{"error reply", 11, eStubError, true},
                           {"reply of the wrong type", 12, eStubWrongType, true},
                           {"no peer", 13, eStubAnswers, false}};
    for (const SCase& c : cases)
    {
        if (!c.served)
            continue;
        SMessageStubScript script;
        script.display = c.display;
        script.reply = c.reply;
        script.token = 0x55;
        script.otherwise = 55;
        Serve(eStubEnh, script);
        Serve(eStubCpl, script);
    }
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Connect((":" + std::to_string(c.display)).c_str());
        EXPECT_EQ(0u, Enh().FindWindow());
        EXPECT_EQ(0, Enh().SendMessage(0x8006, 1, 0x10000));
        EXPECT_EQ(0, Cpl().SendMessage(16, 1, 0));
        EXPECT_TRUE(EnhLockIsFree());
        EXPECT_TRUE(CplLockIsFree());

        Connect(":7");
        EXPECT_EQ(0x77u, Enh().FindWindow());
        EXPECT_EQ(70, Enh().SendMessage(0x8006, 1, 0x10000));
        EXPECT_EQ(70, Cpl().SendMessage(16, 1, 0));
    }
    // The failing stubs did receive their calls.
    for (size_t stub = 2; stub < m_Stubs.size(); stub += 2)
    {
        EXPECT_EQ((std::vector<SMessageStubCall>{FindWindowCall(), SendMessageCall(0x8006, 1, 0x10000)}),
                  m_Stubs[stub]->Calls());
        EXPECT_EQ(std::vector<SMessageStubCall>{SendMessageCall(16, 1, 0)}, m_Stubs[stub + 1]->Calls());
    }
}

TEST_F(DaemonPanelClientTest, ABusThatGoesAwayGivesZeroResults)
{
    SMessageStubScript script;
    script.display = 3;
    script.otherwise = 9;
    Serve(eStubEnh, script);
    Serve(eStubCpl, script);
    Connect(":3");
    ASSERT_EQ(9, Enh().SendMessage(1, 0, 0));
    m_pBus->Stop();
    EXPECT_EQ(0u, Enh().FindWindow());
    EXPECT_EQ(0, Enh().SendMessage(1, 0, 0));
    EXPECT_EQ(0, Cpl().SendMessage(1, 0, 0));
    EXPECT_TRUE(EnhLockIsFree());
    EXPECT_TRUE(CplLockIsFree());
    // The clients go without raising on a dead connection.
    CDBusEnhClient::Unload();
    CDBusCplClient::Unload();
}

// ---- Life cycle ----

TEST_F(DaemonPanelClientTest, InitializeMakesOneClientAndKeepsTheErrorOfAFailedOne)
{
    Connect(":6");
    DBus::Connection closed(m_pBus->Address().c_str(), true);
    closed.disconnect();
    struct SClass
    {
        const char* name;
        bool (*initialize)(DBus::Connection&, std::string&);
        void (*unload)();
        const void* (*instance)();
    };
    const SClass classes[] = {
        {"daemon", &CDBusEnhClient::Initialize, &CDBusEnhClient::Unload,
         [] { return static_cast<const void*>(CDBusEnhClient::s_pInstance); }},
        {"control panel", &CDBusCplClient::Initialize, &CDBusCplClient::Unload,
         [] { return static_cast<const void*>(CDBusCplClient::s_pInstance); }},
    };
    for (const SClass& c : classes)
    {
        SCOPED_TRACE(c.name);
        const void* first = c.instance();
        ASSERT_NE(nullptr, first);
        // A second call does not touch its connection, even a closed one.
        std::string error = "stale";
        EXPECT_TRUE(c.initialize(closed, error));
        EXPECT_EQ("", error);
        EXPECT_EQ(first, c.instance());

        c.unload();
        EXPECT_EQ(nullptr, c.instance());
        c.unload();
        EXPECT_FALSE(c.initialize(closed, error));
        EXPECT_NE("", error);
        EXPECT_EQ(nullptr, c.instance());
    }
}

// ---- Locks ----

TEST_F(DaemonPanelClientTest, EachClassHasItsOwnLockHeldForTheWholeCall)
{
    SMessageStubScript script;
    script.display = 8;
    script.stallMessage = 0x8007;
    script.answers[0x8007] = 1;
    script.answers[0x4242] = 42;
    CMessageStubServer& daemon = Serve(eStubEnh, script);
    CMessageStubServer& panel = Serve(eStubCpl, script);
    Connect(":8");

    std::atomic<int> stalledResult{-1};
    std::thread stalled([&] { stalledResult = CDBusEnhClient::s_pInstance->SendMessage(0x8007, 1, 0x004C0001); });
    // The stalled call ends however the test leaves.
    struct SRelease
    {
        CMessageStubServer& daemon;
        std::thread& stalled;
        void operator()()
        {
            if (!stalled.joinable())
                return;
            daemon.Release();
            stalled.join();
        }
        ~SRelease() { (*this)(); }
    } release{daemon, stalled};
    ASSERT_TRUE(daemon.WaitForCalls(1));
    // The daemon call is on the wire and holds its class's lock; the panel's calls go on.
    EXPECT_FALSE(EnhLockIsFree());
    ASSERT_TRUE(CplLockIsFree());
    EXPECT_EQ(42, Cpl().SendMessage(0x4242, 0, 0));
    EXPECT_EQ(std::vector<SMessageStubCall>{SendMessageCall(0x4242, 0, 0)}, panel.Calls());
    EXPECT_EQ(-1, stalledResult);

    release();
    EXPECT_EQ(1, stalledResult);
    EXPECT_TRUE(EnhLockIsFree());
    EXPECT_EQ(42, Enh().SendMessage(0x4242, 0, 0));
}

// ---- The daemon's item and state messages ----

TEST(DaemonItemMessageTest, ItemsTravelInTheHigh16BitsAndValuesMustFitTheLow16)
{
    EXPECT_EQ(0x20070000, CDBusEnhClient::ItemParameter(0x20070000));
    EXPECT_EQ(0x004C0000, CDBusEnhClient::ItemParameter(0x004C1234));
    EXPECT_EQ(0, CDBusEnhClient::ItemParameter(0));
    struct SCase
    {
        uint32_t item;
        int value;
        bool packed;
        int64_t lParam;
    };
    const SCase cases[] = {
        {0x004C0000, 1, true, 0x004C0001},       {0x004C0000, -1, true, 0x004CFFFF},
        {0x004C0000, 32767, true, 0x004C7FFF},   {0x004C0000, -32768, true, 0x004C8000},
        {0x20071234, 5, true, 0x20070005},       {0x00000000, 0, true, 0},
        // Words of flag bits: the scroll strips' empty flags of 0x5D0000, all sixteen bits.
        {0x005D0000, 0x8000, true, 0x005D8000},  {0x005D0000, 0xC000, true, 0x005DC000},
        {0x004C0000, 65535, true, 0x004CFFFF},
        // More than 16 bits would arrive cut.
        {0x004C0000, 65536, false, 0},           {0x005D0000, 0x18000, false, 0},
        {0x004C0000, -32769, false, 0},          {0x004C0000, INT_MAX, false, 0},
        {0x004C0000, INT_MIN, false, 0},
    };
    for (const SCase& c : cases)
    {
        int64_t lParam = 0;
        EXPECT_EQ(c.packed, CDBusEnhClient::PackItemValue(c.item, c.value, lParam)) << c.value;
        EXPECT_EQ(c.lParam, lParam) << c.value;
    }
}

TEST_F(DaemonPanelClientTest, DaemonItemAndStateMessages)
{
    // Without a client nothing is sent and every result is 0.
    EXPECT_EQ(0, CDBusEnhClient::GetItem(1, 0x20070000));
    EXPECT_EQ(0, CDBusEnhClient::PersistState());

    SMessageStubScript script;
    script.display = 9;
    script.answers = {{0x8005, 3}, {0x8006, -4}, {0x8007, 1}, {0x8008, 1}, {0x8009, 2}};
    CMessageStubServer& daemon = Serve(eStubEnh, script);
    Connect(":9");
    EXPECT_EQ(3, CDBusEnhClient::GetItemDefault(2, 0x20070000));
    EXPECT_EQ(-4, CDBusEnhClient::GetItem(2, 0x004C0003));
    EXPECT_EQ(1, CDBusEnhClient::SetItem(1, 0x004C0000, -2));
    EXPECT_EQ(1, CDBusEnhClient::SetItem(0, 0, 32767));
    // A value that needs more than the 16 bits is refused before anything is sent.
    EXPECT_EQ(0, CDBusEnhClient::SetItem(1, 0x004C0000, 70000));
    EXPECT_EQ(0, CDBusEnhClient::SetItem(1, 0x004C0000, -32769));
    EXPECT_EQ(1, CDBusEnhClient::RestoreState());
    EXPECT_EQ(2, CDBusEnhClient::PersistState());
    EXPECT_EQ((std::vector<SMessageStubCall>{
                  SendMessageCall(0x8005, 2, 0x20070000), SendMessageCall(0x8006, 2, 0x004C0000),
                  SendMessageCall(0x8007, 1, 0x004CFFFE), SendMessageCall(0x8007, 0, 0x7FFF),
                  SendMessageCall(0x8008, 0, 0), SendMessageCall(0x8009, 0, 0)}),
              daemon.Calls());
}

// ---- Exported symbols ----

// A program that links the library and names neither symbol still exports both, and finds them by
// name at run time as the plug-in library does.
TEST(DaemonClientExportTest, ProgramsThatEmbedTheLibraryExportTheDaemonClient)
{
    const std::string nm = FindProgram("nm");
    ASSERT_FALSE(nm.empty());
    std::string output;
    ASSERT_EQ(0, RunProgram({nm, "-D", "--defined-only", QEL_EXPORT_PROBE}, &output)) << output;
    EXPECT_NE(std::string::npos, output.find(" _ZN14CDBusEnhClient11s_pInstanceE\n")) << output;
    EXPECT_NE(std::string::npos, output.find(" _ZN14CDBusEnhClient11SendMessageERKjRKmRKl\n")) << output;
    ASSERT_EQ(0, RunProgram({nm, "-D", "--defined-only", "-C", QEL_EXPORT_PROBE}, &output)) << output;
    EXPECT_NE(std::string::npos, output.find("CDBusEnhClient::s_pInstance")) << output;
    EXPECT_NE(std::string::npos, output.find("CDBusEnhClient::SendMessage(unsigned int const&")) << output;
    EXPECT_EQ(0, RunProgram({QEL_EXPORT_PROBE}, &output)) << output;
}
