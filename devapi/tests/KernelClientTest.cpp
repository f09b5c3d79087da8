// The kernel D-Bus client, the request call and the driver connection base over a private bus:
// against the driver's real kernel server and driver object hosted in another process, and against
// scripted servers for the answers a healthy driver never gives.
#include "DBusKernelClient.h"
#include "KernelServerHost.h"
#include "KernelTestServer.h"
#include "PrivateBus.h"
#include "TempRoot.h"
#include "TouchPadBase.h"

#include "Paths.h"
#include "ScopedDisplay.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace
{

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    return bytes;
}

SKernelAnswer Reply(std::vector<uint8_t> bytes, uint32_t status = API_SUCCESS)
{
    SKernelAnswer answer;
    answer.bytes = std::move(bytes);
    answer.status = status;
    return answer;
}

bool LockIsFree()
{
    if (pthread_mutex_trylock(&CDBusKernelClient::s_mLock) != 0)
        return false;
    pthread_mutex_unlock(&CDBusKernelClient::s_mLock);
    return true;
}

// Records the notifications that reach it.
class CRecordingTouchPad : public CTouchPadBase
{
public:
    std::vector<uint32_t> m_Reasons;
    void OnDriverNotification(uint32_t reason) override { m_Reasons.push_back(reason); }
};

class KernelClientTest : public TempRootTest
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
        CDBusKernelClient::Unload();
        if (m_pConnection)
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_Server.Stop();
        m_Host.Stop();
        m_pBus.reset();
        m_Display.Restore();
    }

    // Servers first: this process forks them before it opens a connection of its own.
    void Serve(const SKernelScript& script)
    {
        std::string error;
        ASSERT_TRUE(m_Server.Start(m_pBus->Address(), script, &error)) << error;
    }
    void HostDriver()
    {
        std::string error;
        ASSERT_TRUE(m_Host.Start(&error, 0)) << error;
    }

    // The process's client for the display.
    void Connect(const char* display)
    {
        CScopedDisplay::Set(display);
        if (!m_pConnection)
        {
            DBus::default_dispatcher = &m_Dispatcher;
            m_pConnection.reset(new DBus::Connection(m_pBus->Address().c_str(), true));
            m_pConnection->register_bus();
        }
        CDBusKernelClient::Unload();
        std::string error = "not set";
        ASSERT_TRUE(CDBusKernelClient::Initialize(*m_pConnection, error)) << error;
        EXPECT_EQ("", error);
    }

    CDBusKernelClient* Client() { return static_cast<CDBusKernelClient*>(CKernelInterface::s_pInstance); }

    std::unique_ptr<CPrivateBus> m_pBus;
    CKernelTestServer m_Server;
    CKernelServerHost m_Host;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    CScopedDisplay m_Display;
};

// ---- The client ----

TEST(KernelClientDestinationTest, TheDisplayNumberComesFromDISPLAY)
{
    struct SCase
    {
        const char* display;
        const char* destination;
    };
    const SCase cases[] = {
        {":0.0", "com.qelvaro.XDriver.Display0"},  {"host:10.0", "com.qelvaro.XDriver.Display10"},
        {":1", "com.qelvaro.XDriver.Display1"},    {nullptr, "com.qelvaro.XDriver.Display"},
        {"nocolon", "com.qelvaro.XDriver.Display"}, {"host:", "com.qelvaro.XDriver.Display"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.destination, CDBusKernelClient::Destination(c.display)) << (c.display ? c.display : "unset");
}

TEST_F(KernelClientTest, TheEightMethodsMatchTheDriversInterfaceAndReachIt)
{
    HostDriver();
    Connect(":0.0");
    const std::string xml = Client()->Introspect();
    const size_t start = xml.find("<interface name=\"com.qelvaro.XDriver.Kernel\"");
    ASSERT_NE(std::string::npos, start) << xml;
    const std::string body = xml.substr(start, xml.find("</interface>", start) - start);
    // name: in-signature > out-signature, in the interface's order.
    std::string methods;
    const std::regex element("<method name=\"(\\w+)\"|<arg ([^>]*)>");
    std::string in, out, name;
    auto flush = [&] {
        if (!name.empty())
            methods += name + ":" + in + ">" + out + " ";
        in.clear();
        out.clear();
    };
    for (std::sregex_iterator it(body.begin(), body.end(), element), end; it != end; ++it)
    {
        if ((*it)[1].matched)
        {
            flush();
            name = (*it)[1].str();
            continue;
        }
        const std::string arg = (*it)[2].str();
        std::smatch type;
        std::regex_search(arg, type, std::regex("type=\"([^\"]*)\""));
        (arg.find("direction=\"out\"") != std::string::npos ? out : in) += type[1].str();
    }
    flush();
    EXPECT_EQ("Login:s> Logout:> CreateConnection:u>ub DeviceIoControl:ttayu>ayu CloseConnection:u> "
              "SendKeyStroke:ub> ScrollWithButtonEvents:iiuu> WriteKernelRegistryKey:sts> ",
              methods);

    // Through the interface: a log-in makes the user's folder, a connection carries a request, a
    // dump reaches its file.
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    kernel->Login("root");
    struct stat folder;
    EXPECT_EQ(0, stat(QelvaroPath("/var/lib/Qelvaro/root.0").c_str(), &folder));
    kernel->Logout();
    uint32_t handle = 0;
    bool opened = false;
    kernel->CreateConnection(static_cast<uint32_t>(getpid()), handle, opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(1u, handle);
    std::vector<uint8_t> reply;
    uint32_t status = 0;
    kernel->DeviceIoControl(handle, API_REQUEST_GET, Words({0x01000064}), 4, reply, status);
    EXPECT_EQ(0x20040000u, status);
    EXPECT_EQ(Words({0x11000501}), reply);
    kernel->SendKeyStroke(30, true);
    kernel->ScrollWithButtonEvents(4, 1, 0, 0);
    EXPECT_TRUE(kernel->TrySendKeyStroke(30, false));
    EXPECT_TRUE(kernel->TryScrollWithButtonEvents(4, CKernelInterface::kMaxScrollCount, 0, 0));
    EXPECT_FALSE(kernel->TryScrollWithButtonEvents(4, CKernelInterface::kMaxScrollCount + 1, 0, 0));
    const std::string dump = Prepare("/tmp/KeyDump.txt");
    kernel->WriteKernelRegistryKey(dump, 0x80000002, "Software");
    EXPECT_TRUE(FileExists(dump));
    kernel->CloseConnection(handle);
    reply.clear();
    kernel->DeviceIoControl(handle, API_REQUEST_GET, Words({0x01000064}), 4, reply, status);
    EXPECT_EQ(0xE0040002u, status);
}

TEST_F(KernelClientTest, InitializeMakesOneClientAndKeepsTheErrorOfAFailedOne)
{
    Serve(SKernelScript());
    Connect(":7");
    CKernelInterface* first = CKernelInterface::s_pInstance;
    ASSERT_NE(nullptr, first);

    // A second call does not touch its connection, even a closed one.
    DBus::Connection closed(m_pBus->Address().c_str(), true);
    closed.disconnect();
    std::string error = "stale";
    EXPECT_TRUE(CDBusKernelClient::Initialize(closed, error));
    EXPECT_EQ("", error);
    EXPECT_EQ(first, CKernelInterface::s_pInstance);

    CDBusKernelClient::Unload();
    EXPECT_EQ(nullptr, CKernelInterface::s_pInstance);
    EXPECT_FALSE(CDBusKernelClient::Initialize(closed, error));
    EXPECT_NE("", error);
    EXPECT_EQ(nullptr, CKernelInterface::s_pInstance);
}

// ---- The request call ----

TEST_F(KernelClientTest, TheRequestCallCopiesWhatFitsAndReportsTheStatusInErrno)
{
    SKernelScript script;
    script.codes[0x80000001] = Reply({1, 2, 3, 4, 5, 6, 7, 8});
    script.codes[0x80000002] = Reply({9, 8, 7, 6, 5}, API_E_UNKNOWN_REQUEST);
    script.failCode = 0x80000003;
    Serve(script);
    Connect(":7");

    struct SCase
    {
        const char* what;
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t outSize;
        int result;
        uint32_t returned;
        int error;
        std::vector<uint8_t> copied;
    };
    const SCase cases[] = {
        {"8 bytes into 4", 0x80000001, {}, 4, 1, 4, API_SUCCESS, {1, 2, 3, 4}},
        {"all 8", 0x80000001, {0xAA}, 16, 1, 8, API_SUCCESS, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"failure status still copies", 0x80000002, {1, 2, 3, 4}, 4, 0, 4, static_cast<int>(API_E_UNKNOWN_REQUEST), {9, 8, 7, 6}},
        {"D-Bus error", 0x80000003, {}, 4, 0, 0, 0, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint8_t output[16];
        std::memset(output, 0xEE, sizeof output);
        uint32_t returned = 99;
        errno = 12345;
        EXPECT_EQ(c.result, DeviceIoControl(reinterpret_cast<void*>(5), c.code, c.input.empty() ? nullptr : c.input.data(),
                                            static_cast<uint32_t>(c.input.size()), output, c.outSize, &returned, nullptr));
        EXPECT_EQ(c.returned, returned);
        EXPECT_EQ(c.error, errno);
        EXPECT_EQ(c.copied, std::vector<uint8_t>(output, output + returned));
        EXPECT_EQ(0xEE, output[returned]);
    }
    const std::vector<std::string> calls = m_Server.Calls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ("DeviceIoControl 5 80000001 - 4", calls[0]);
    EXPECT_EQ("DeviceIoControl 5 80000002 01020304 4", calls[2]);

    // Without a client nothing is sent.
    CDBusKernelClient::Unload();
    uint32_t returned = 99;
    errno = 12345;
    EXPECT_EQ(0, DeviceIoControl(reinterpret_cast<void*>(5), 0x80000001, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(0u, returned);
    EXPECT_EQ(0, errno);
    EXPECT_EQ(4u, m_Server.Calls().size());
}

TEST_F(KernelClientTest, AReplyThatIsNoByteArrayIsAnInvalidArgsErrorAndAFailedRequest)
{
    struct SCase
    {
        EKernelReplyKind kind;
        int display;
        const char* message;
    };
    const SCase cases[] = {{eReplyNoArray, 8, "array expected"}, {eReplyIntArray, 9, "byte-array expected"}};
    std::unique_ptr<CKernelTestServer> servers[2];
    for (int i = 0; i < 2; ++i)
    {
        SKernelScript script;
        script.kind = cases[i].kind;
        script.display = cases[i].display;
        servers[i].reset(new CKernelTestServer);
        std::string error;
        ASSERT_TRUE(servers[i]->Start(m_pBus->Address(), script, &error)) << error;
    }
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        Connect((":" + std::to_string(c.display)).c_str());
        std::vector<uint8_t> reply;
        uint32_t status = 0;
        try
        {
            Client()->DeviceIoControl(5, API_REQUEST_GET, Words({1}), 4, reply, status);
            ADD_FAILURE() << "no error";
        }
        catch (const DBus::Error& e)
        {
            EXPECT_STREQ("org.freedesktop.DBus.Error.InvalidArgs", e.name());
            EXPECT_STREQ(c.message, e.message());
        }
        EXPECT_TRUE(LockIsFree());
        uint8_t output[4];
        uint32_t returned = 99;
        EXPECT_EQ(0, DeviceIoControl(reinterpret_cast<void*>(5), API_REQUEST_GET, nullptr, 0, output, 4, &returned, nullptr));
        EXPECT_EQ(0u, returned);
    }
}

// ---- The lock ----

TEST_F(KernelClientTest, EveryMethodReleasesTheLockAndSevenSwallowErrorsKeepingTheirOutValues)
{
    SKernelScript script;
    script.fail = true;
    Serve(script);
    Connect(":7");
    CKernelInterface* kernel = CKernelInterface::s_pInstance;

    kernel->Login("nobody");
    kernel->Logout();
    uint32_t handle = 77;
    bool opened = true;
    kernel->CreateConnection(1, handle, opened);
    EXPECT_EQ(77u, handle);
    EXPECT_TRUE(opened);
    kernel->CloseConnection(3);
    kernel->SendKeyStroke(30, true);
    kernel->ScrollWithButtonEvents(4, 3, 0, 0);
    kernel->WriteKernelRegistryKey("/tmp/x", 0x80000002, "Software");
    std::vector<uint8_t> reply = {42};
    uint32_t status = 7;
    EXPECT_THROW(kernel->DeviceIoControl(3, API_REQUEST_GET, {}, 4, reply, status), DBus::Error);
    EXPECT_EQ(7u, status);
    // The reporting forms say that the driver refused.
    EXPECT_FALSE(kernel->TrySendKeyStroke(30, true));
    EXPECT_FALSE(kernel->TryScrollWithButtonEvents(4, 3, 0, 0));
    EXPECT_TRUE(LockIsFree());
    // Every call went out, one after the other.
    EXPECT_EQ(10u, m_Server.Calls().size());
    EXPECT_EQ("Login nobody", m_Server.Calls()[0]);
    EXPECT_EQ("WriteKernelRegistryKey /tmp/x 2147483650 Software", m_Server.Calls()[6]);
}

TEST_F(KernelClientTest, CallsFromSeveralThreadsGoOneAtATime)
{
    SKernelScript script;
    script.holdCode = 0x80000009;
    Serve(script);
    Connect(":7");
    std::atomic<bool> heldDone{false};
    std::thread held([&] {
        uint32_t returned = 0;
        DeviceIoControl(reinterpret_cast<void*>(5), 0x80000009, nullptr, 0, nullptr, 0, &returned, nullptr);
        heldDone = true;
    });
    ASSERT_TRUE(m_Server.WaitForCalls(1));
    // The call is on the wire: the lock is held until its reply comes.
    EXPECT_FALSE(LockIsFree());
    std::thread other([&] {
        uint32_t handle = 0;
        bool opened = false;
        CKernelInterface::s_pInstance->CreateConnection(42, handle, opened);
    });
    EXPECT_FALSE(heldDone);
    m_Server.Release();
    held.join();
    other.join();
    EXPECT_EQ((std::vector<std::string>{"DeviceIoControl 5 80000009 - 0", "CreateConnection 42"}), m_Server.Calls());
    EXPECT_TRUE(LockIsFree());
}

TEST_F(KernelClientTest, AServerThatVanishesMidCallGivesAFailedRequestAndNoHeldLock)
{
    SKernelScript script;
    script.vanishCode = 0x80000009;
    Serve(script);
    Connect(":7");
    uint8_t output[4];
    uint32_t returned = 99;
    EXPECT_EQ(0, DeviceIoControl(reinterpret_cast<void*>(5), 0x80000009, nullptr, 0, output, 4, &returned, nullptr));
    EXPECT_EQ(0u, returned);
    EXPECT_TRUE(LockIsFree());
    CTouchPadBase touchpad;
    EXPECT_FALSE(touchpad.OpenDriver());
    EXPECT_EQ(-1, CTouchPadBase::GetDriverHandle());
    EXPECT_TRUE(LockIsFree());
}

// ---- The driver connection base ----

TEST_F(KernelClientTest, ConnectionsAreOpenedOnceForThisProcessAndClosedWithTheObject)
{
    Serve(SKernelScript());
    EXPECT_EQ(-1, CTouchPadBase::GetDriverHandle());
    {
        CTouchPadBase touchpad;
        EXPECT_FALSE(touchpad.OpenDriver());
        EXPECT_FALSE(touchpad.TouchPadIoControl(API_REQUEST_GET, nullptr, 0, nullptr, 0, 0));
        Connect(":7");
        EXPECT_FALSE(touchpad.TouchPadIoControl(API_REQUEST_GET, nullptr, 0, nullptr, 0, 0));
        EXPECT_FALSE(touchpad.IsDevicePresent(0));
        EXPECT_TRUE(m_Server.Calls().empty());

        EXPECT_TRUE(touchpad.OpenDriver());
        EXPECT_TRUE(touchpad.OpenDriver());
        EXPECT_EQ(5, touchpad.GetHandle());
        EXPECT_TRUE(touchpad.SetDriverValue(0x1000123, 0xABCD));
    }
    const std::string write02 = "DeviceIoControl 5 8000a008 020000010000000000000000 0";
    EXPECT_EQ((std::vector<std::string>{"CreateConnection " + std::to_string(getpid()), write02, write02,
                                        "DeviceIoControl 5 8000a008 2301000100000000cdab0000 0", "CloseConnection 5"}),
              m_Server.Calls());
}

TEST_F(KernelClientTest, ADriverThatRefusesTheInterfaceWriteStillServesTheConnection)
{
    // A refusal of the write that opening sends, as a status or as a D-Bus error, leaves the
    // connection open and usable.
    SKernelScript refusing;
    refusing.codes[API_REQUEST_SET] = Reply({}, API_E_NOT_SUPPORTED);
    SKernelScript failing;
    failing.display = 8;
    failing.failCode = API_REQUEST_SET;
    for (SKernelScript* script : {&refusing, &failing})
        script->items[0x1000321] = {Reply({0x21, 0x43, 0, 0})};
    Serve(refusing);
    CKernelTestServer second;
    std::string error;
    ASSERT_TRUE(second.Start(m_pBus->Address(), failing, &error)) << error;
    for (const char* display : {":7", ":8"})
    {
        SCOPED_TRACE(display);
        Connect(display);
        CTouchPadBase touchpad;
        EXPECT_TRUE(touchpad.OpenDriver());
        EXPECT_EQ(5, touchpad.GetHandle());
        uint32_t value = 0;
        EXPECT_TRUE(touchpad.GetDriverValue(0x1000321, value));
        EXPECT_EQ(0x4321u, value);
        EXPECT_TRUE(LockIsFree());
    }
    second.Stop();
}

TEST_F(KernelClientTest, NoHandleFromTheDriverMeansNoConnection)
{
    SKernelScript script;
    script.grant = false;
    Serve(script);
    Connect(":7");
    CTouchPadBase touchpad;
    EXPECT_EQ(-1, CTouchPadBase::GetDriverHandle());
    EXPECT_FALSE(touchpad.OpenDriver());
    errno = 0;
    EXPECT_FALSE(CTouchPadBase::IsQelvaroDriverPresent());
    EXPECT_EQ(-2, errno);
    EXPECT_FALSE(CTouchPadBase::IsBrokenVersionQelvaroDriverPresent());
    EXPECT_EQ(-2, errno);
}

TEST_F(KernelClientTest, DevicesValuesAndTextsOfTheDriver)
{
    SKernelScript script;
    script.deviceTypes = {{0, 2}, {1, 0}, {2, 0xFFFFFFFF}, {3, 4}};
    script.items[0x1000999] = {Reply({0xAA, 0xAA, 0xAA, 0xAA}, API_E_NOT_SUPPORTED)};
    script.items[0x1000321] = {Reply({0x21, 0x43, 0, 0})};
    script.codes[API_REQUEST_ATTRIBUTES] = Reply(Words({0x00050001}));
    script.items[0x2000064] = {Reply({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'})};
    Serve(script);
    Connect(":7");
    CTouchPadBase touchpad;
    ASSERT_TRUE(touchpad.OpenDriver());

    EXPECT_TRUE(touchpad.IsDevicePresent(0));
    EXPECT_FALSE(touchpad.IsDevicePresent(1));
    EXPECT_FALSE(touchpad.IsDevicePresent(2));
    EXPECT_TRUE(touchpad.IsDevicePresent(3));
    EXPECT_FALSE(touchpad.IsDevicePresent(4));  // the driver refuses the selection
    EXPECT_TRUE(touchpad.IsDeviceType(3, 4));
    EXPECT_FALSE(touchpad.IsDeviceType(3, 2));

    uint32_t value = 7;
    EXPECT_FALSE(touchpad.GetDriverValue(0x1000999, value));
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(touchpad.GetDriverValue(0x1000321, value));
    EXPECT_EQ(0x4321u, value);

    // A value of 5 bytes is read with room for 6, all kept and terminated.
    char* text = nullptr;
    ASSERT_TRUE(touchpad.GetDriverValueStr(0x2000064, text));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("abcdef", text);
    free(text);
    const std::vector<std::string> calls = m_Server.Calls();
    EXPECT_EQ("DeviceIoControl 5 80002000 64000002 4", calls[calls.size() - 2]);
    EXPECT_EQ("DeviceIoControl 5 80006004 64000002 6", calls.back());
    EXPECT_EQ("DeviceIoControl 5 80006004 0a000001c800000100000000" "03000000 8", calls[calls.size() - 8]);

    CTouchPadBase closed;
    text = reinterpret_cast<char*>(1);
    EXPECT_FALSE(closed.GetDriverValueStr(0x2000064, text));
    EXPECT_EQ(nullptr, text);
}

TEST_F(KernelClientTest, DriverVersionsPresentAndBroken)
{
    SKernelScript script;
    struct SCase
    {
        uint32_t version;
        uint32_t status;
        bool present;
        int presentErrno;  // checked when not present
        bool broken;
        int brokenErrno;   // checked when broken or failed
    };
    const SCase cases[] = {
        {0x04010400, API_SUCCESS, true, 0, false, 0},    {0x040103FF, API_SUCCESS, false, -1, false, 0},
        {0x06001400, API_SUCCESS, true, 0, true, -1},    {0x06002200, API_SUCCESS, true, 0, true, -1},
        {0x060013FF, API_SUCCESS, true, 0, false, 0},    {0x06002201, API_SUCCESS, true, 0, false, 0},
        {0x11000501, API_E_NOT_SUPPORTED, false, -2, false, -2},
    };
    for (const SCase& c : cases)
    {
        // Each case is read twice: once by each test.
        script.items[0x01000064].push_back(Reply(Words({c.version}), c.status));
        script.items[0x01000064].push_back(Reply(Words({c.version}), c.status));
    }
    Serve(script);
    Connect(":7");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.version);
        errno = 0;
        EXPECT_EQ(c.present, CTouchPadBase::IsQelvaroDriverPresent());
        if (!c.present)
        {
            EXPECT_EQ(c.presentErrno, errno);
        }
        errno = 0;
        EXPECT_EQ(c.broken, CTouchPadBase::IsBrokenVersionQelvaroDriverPresent());
        if (c.brokenErrno)
        {
            EXPECT_EQ(c.brokenErrno, errno);
        }
    }
    // Every handle opened was closed again.
    int opened = 0;
    int closed = 0;
    for (const std::string& call : m_Server.Calls())
    {
        opened += call.rfind("CreateConnection ", 0) == 0;
        closed += call == "CloseConnection 5";
    }
    EXPECT_EQ(14, opened);
    EXPECT_EQ(14, closed);
}

TEST_F(KernelClientTest, TheRealDriverIsPresentAndServesValues)
{
    HostDriver();
    Connect(":0");
    EXPECT_TRUE(CTouchPadBase::IsQelvaroDriverPresent());
    EXPECT_FALSE(CTouchPadBase::IsBrokenVersionQelvaroDriverPresent());
    CTouchPadBase touchpad;
    ASSERT_TRUE(touchpad.OpenDriver());
    uint32_t value = 0;
    EXPECT_TRUE(touchpad.GetDriverValue(0x01000064, value));
    EXPECT_EQ(0x11000501u, value);
    EXPECT_TRUE(touchpad.SetDriverValue(0x0100007A, 1));
    EXPECT_TRUE(touchpad.GetDriverValue(0x0100007A, value));
    EXPECT_EQ(1u, value);
    char* text = nullptr;
    ASSERT_TRUE(touchpad.GetDriverValueStr(0x02000064, text));
    EXPECT_STREQ("Qelvaro TouchPad Driver Version 17.0.5.1 16Jul13", text);
    free(text);
    EXPECT_FALSE(touchpad.IsDevicePresent(0));
    EXPECT_TRUE(touchpad.CloseDriver());
    EXPECT_EQ(-1, touchpad.GetHandle());
}

TEST(TouchPadBaseTest, NotificationReason128PassesOnlyWhenAccepted)
{
    CRecordingTouchPad touchpad;
    touchpad.PostDriverNotification(1);
    touchpad.PostDriverNotification(128);
    touchpad.SetAcceptsReason128(1);
    touchpad.PostDriverNotification(128);
    EXPECT_EQ((std::vector<uint32_t>{1, 128}), touchpad.m_Reasons);
}

TEST(TouchPadBaseTest, TheOSVersionRecordIsFilledOncePerProcessFromTheKernelRelease)
{
    CTouchPadBase first;
    utsname name;
    ASSERT_EQ(0, uname(&name));
    unsigned major = 0, minor = 0;
    sscanf(name.release, "%u.%u", &major, &minor);
    EXPECT_EQ(532u, CTouchPadBase::m_osvi.dwOSVersionInfoSize);
    EXPECT_EQ(major, CTouchPadBase::m_osvi.dwMajorVersion);
    EXPECT_EQ(minor, CTouchPadBase::m_osvi.dwMinorVersion);
    EXPECT_EQ(0u, CTouchPadBase::m_osvi.dwBuildNumber);
    EXPECT_EQ(0u, CTouchPadBase::m_osvi.dwPlatformId);
    EXPECT_EQ(0, CTouchPadBase::m_osvi.szCSDVersion[0]);
    CTouchPadBase::m_osvi.dwMajorVersion = 999;
    CTouchPadBase second;
    EXPECT_EQ(999u, CTouchPadBase::m_osvi.dwMajorVersion);
    CTouchPadBase::m_osvi.dwMajorVersion = major;
}

TEST(TPparameterBufferTest, SeventySevenItemsInOrderEachWithItsWordButTheDriverVersion)
{
    const uint32_t items[77] = {
        0x0100000A, 0x010000C8, 0x010000CD, 0x01000064, 0x010000CB, 0x010000CE, 0x010000CF, 0x010000D0, 0x010000D9,
        0x010000D5, 0x010000FD, 0x010000D2, 0x0100012C, 0x0100012D, 0x0100012E, 0x010001F4, 0x010001F5, 0x010001F6,
        0x010001F7, 0x010001F8, 0x010001F9, 0x010001FA, 0x010001FB, 0x010001FC, 0x010001FD, 0x01000208, 0x01000209,
        0x0100020A, 0x0100020B, 0x01000232, 0x01000233, 0x0100020C, 0x0100020D, 0x0100020E, 0x0100020F, 0x010001FE,
        0x01000200, 0x01000210, 0x01000211, 0x01000212, 0x01000213, 0x01000214, 0x01000215, 0x01000219, 0x0100021A,
        0x0100021B, 0x01000216, 0x01000217, 0x01000218, 0x01000220, 0x01000221, 0x01000222, 0x0100022F, 0x01000225,
        0x01000226, 0x0100012F, 0x010000E1, 0x01000227, 0x01000228, 0x01000229, 0x0100022A, 0x0100022B, 0x0100022C,
        0x0100022D, 0x0100022E, 0x01000242, 0x01000243, 0x01000244, 0x01000296, 0x01000297, 0x010002AE, 0x01000378,
        0x01000379, 0x01000382, 0x0100031F, 0x010002B2, 0x0100024D,
    };
    TPparameterBuffer buffer = {};
    for (int word = 0; word < 77; ++word)
    {
        SCOPED_TRACE(word);
        EXPECT_EQ(items[word], TPparameterBuffer::kItems[word]);
        if (word == 3)
        {
            EXPECT_EQ(nullptr, buffer.GetParameterAddress(items[word]));
            EXPECT_FALSE(buffer.SetParameter(items[word], 1));
            continue;
        }
        EXPECT_EQ(&buffer.m_ulWords[word], buffer.GetParameterAddress(items[word]));
        EXPECT_TRUE(buffer.SetParameter(items[word], 1000 + word));
        EXPECT_EQ(1000u + word, buffer.m_ulWords[word]);
    }
    EXPECT_EQ(0x010000D5u, TPparameterBuffer::kItems[9]);
    EXPECT_EQ(0x01000379u, TPparameterBuffer::kItems[72]);
    EXPECT_EQ(0x01000382u, TPparameterBuffer::kItems[73]);
    EXPECT_EQ(0x0100031Fu, TPparameterBuffer::kItems[74]);
    for (uint32_t outside : {0x01000065u, 0x01000001u, 0u, 0x010002B3u})
    {
        EXPECT_EQ(nullptr, buffer.GetParameterAddress(outside));
        EXPECT_FALSE(buffer.SetParameter(outside, 1));
    }
}
}  // namespace
