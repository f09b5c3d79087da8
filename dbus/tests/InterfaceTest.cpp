// The generated adaptors and proxies of the three interfaces, over a private bus: a small server in a
// child process answers one method of each interface, proxies call it, and introspection shows the
// methods with their arguments as the interface descriptions give them.
#include "PrivateBus.h"
#include "StubBusObject.h"
#include "TempRoot.h"

#include "CplAdaptor.h"
#include "CplProxy.h"
#include "EnhAdaptor.h"
#include "EnhProxy.h"
#include "KernelAdaptor.h"
#include "KernelProxy.h"

#include <dbus-c++/dbus.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char* const kKernelName = "com.qelvaro.XDriver.Display0";
const char* const kKernelPath = "/com/qelvaro/XDriver/Kernel";
const char* const kEnhName = "com.qelvaro.Enh.Display0";
const char* const kEnhPath = "/com/qelvaro/Enh/API";
const char* const kCplName = "com.qelvaro.Cpl.Display0";
const char* const kCplPath = "/com/qelvaro/Cpl/API";
const uint64_t kToken = 0x123456789ABCDEF0ull;

class CKernelServer : public com::qelvaro::XDriver::Kernel_adaptor,
                      public DBus::IntrospectableAdaptor,
                      public DBus::ObjectAdaptor
{
public:
    explicit CKernelServer(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kKernelPath) {}

    // Out-buffer: the in-bytes reversed, then zeros up to the asked size; status: handle ^ code.
    void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                         const uint32_t& outBufferSize, std::vector<uint8_t>& outBuffer, uint32_t& ulStatus,
                         DBus::Error&) override
    {
        outBuffer.assign(inBuffer.rbegin(), inBuffer.rend());
        outBuffer.resize(outBufferSize);
        ulStatus = static_cast<uint32_t>(handle) ^ static_cast<uint32_t>(ioControlCode);
    }
    // Pid 0 is refused with an error of our own, to show the error out-parameter at work.
    void CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus, DBus::Error& error) override
    {
        if (pid == 0)
        {
            error.set("com.qelvaro.Test.Refused", "no pid");
            return;
        }
        handle = pid + 1;
        bStatus = true;
    }
    void Login(const std::string&, DBus::Error&) override {}
    void Logout(DBus::Error&) override {}
    void CloseConnection(const uint32_t&, DBus::Error&) override {}
    void SendKeyStroke(const uint32_t&, const bool&, DBus::Error&) override {}
    void ScrollWithButtonEvents(const int32_t&, const int32_t&, const uint32_t&, const uint32_t&, DBus::Error&) override {}
    void WriteKernelRegistryKey(const std::string&, const uint64_t&, const std::string&, DBus::Error&) override {}
};

class CEnhServer : public com::qelvaro::Enh::API_adaptor,
                   public DBus::IntrospectableAdaptor,
                   public DBus::ObjectAdaptor
{
public:
    explicit CEnhServer(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kEnhPath) {}

    uint64_t FindWindow(DBus::Error&) override { return kToken; }
    int32_t SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam, DBus::Error&) override
    {
        return static_cast<int32_t>(msg + static_cast<uint32_t>(wParam) + static_cast<uint32_t>(lParam));
    }
};

class CCplServer : public com::qelvaro::Cpl::API_adaptor,
                   public DBus::IntrospectableAdaptor,
                   public DBus::ObjectAdaptor
{
public:
    explicit CCplServer(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kCplPath) {}

    // -7 only when both 64-bit parameters arrive at their extremes.
    int32_t SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam, DBus::Error&) override
    {
        return msg == 16 && wParam == UINT64_MAX && lParam == INT64_MIN ? -7 : 7;
    }
};

template <class TProxy>
class CClient : public TProxy, public DBus::IntrospectableProxy, public DBus::ObjectProxy
{
public:
    CClient(DBus::Connection& connection, const char* path, const char* name)
        : DBus::ObjectProxy(connection, path, name)
    {
    }
};

// The server side: its own dispatcher and private connection, the three names and objects; writes
// one byte on readyFd once it serves.
[[noreturn]] void Serve(const std::string& address, int readyFd)
{
    ServeStubObjects(address, {kKernelName, kEnhName, kCplName}, readyFd, [](DBus::Connection& connection) {
        std::vector<std::unique_ptr<DBus::ObjectAdaptor>> objects;
        objects.emplace_back(new CKernelServer(connection));
        objects.emplace_back(new CEnhServer(connection));
        objects.emplace_back(new CCplServer(connection));
        return objects;
    });
}

struct SMethod
{
    std::string name;
    std::vector<std::string> arguments;  // "name type direction"
};

// The methods of one interface in an introspection text, in order.
std::vector<SMethod> IntrospectedMethods(const std::string& xml, const std::string& interface)
{
    std::vector<SMethod> methods;
    const size_t start = xml.find("<interface name=\"" + interface + "\"");
    if (start == std::string::npos)
        return methods;
    const std::string body = xml.substr(start, xml.find("</interface>", start) - start);
    const std::regex element("<method name=\"(\\w+)\"|<arg ([^>]*)>");
    const std::regex name("name=\"(\\w+)\"");
    const std::regex type("type=\"([^\"]+)\"");
    const std::regex direction("direction=\"(\\w+)\"");
    for (std::sregex_iterator it(body.begin(), body.end(), element), end; it != end; ++it)
    {
        if ((*it)[1].matched)
        {
            methods.push_back({(*it)[1].str(), {}});
            continue;
        }
        const std::string attributes = (*it)[2].str();
        std::smatch n, t, d;
        std::regex_search(attributes, n, name);
        std::regex_search(attributes, t, type);
        std::regex_search(attributes, d, direction);
        if (!methods.empty())
            methods.back().arguments.push_back(n[1].str() + " " + t[1].str() + " " + d[1].str());
    }
    return methods;
}

bool operator==(const SMethod& a, const SMethod& b)
{
    return a.name == b.name && a.arguments == b.arguments;
}

void PrintTo(const SMethod& method, std::ostream* out)
{
    *out << method.name << "(";
    for (const std::string& argument : method.arguments)
        *out << argument << "; ";
    *out << ")";
}

}  // namespace

class InterfaceTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_bus.Start(&error)) << error;

        // The server goes first, before this process opens any connection of its own.
        int fds[2];
        ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
        m_server = fork();
        ASSERT_GE(m_server, 0);
        if (m_server == 0)
        {
            close(fds[0]);
            Serve(m_bus.Address(), fds[1]);
        }
        close(fds[1]);
        pollfd ready = {fds[0], POLLIN, 0};
        char byte = 0;
        const bool serving = poll(&ready, 1, 20000) == 1 && read(fds[0], &byte, 1) == 1;
        close(fds[0]);
        ASSERT_TRUE(serving) << "the test server did not start";

        DBus::default_dispatcher = &m_dispatcher;
        m_connection = std::make_unique<DBus::Connection>(m_bus.Address().c_str(), true);
        m_connection->register_bus();
    }

    void TearDown() override
    {
        m_connection.reset();
        DBus::default_dispatcher = nullptr;
        if (m_server > 0)
        {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }

    CPrivateBus m_bus;
    pid_t m_server = -1;
    DBus::BusDispatcher m_dispatcher;
    std::unique_ptr<DBus::Connection> m_connection;
};

TEST_F(InterfaceTest, KernelDeviceIoControlRoundTrip)
{
    CClient<com::qelvaro::XDriver::Kernel_proxy> kernel(*m_connection, kKernelPath, kKernelName);
    std::vector<uint8_t> out;
    uint32_t status = 0;
    kernel.DeviceIoControl(0x100000002ull, 0x800000000000AB00ull, {1, 2, 3}, 5, out, status);
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 0, 0}), out);
    EXPECT_EQ(2u ^ 0xAB00u, status);

    // Empty arrays both ways: a request without input, a reply without output.
    out.clear();
    kernel.DeviceIoControl(7, 1, {}, 0, out, status);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(6u, status);
}

TEST_F(InterfaceTest, AnErrorSetByTheServerReachesTheCallerInPlaceOfTheResult)
{
    CClient<com::qelvaro::XDriver::Kernel_proxy> kernel(*m_connection, kKernelPath, kKernelName);
    uint32_t handle = 0;
    bool status = false;
    kernel.CreateConnection(41, handle, status);
    EXPECT_EQ(42u, handle);
    EXPECT_TRUE(status);
    try
    {
        kernel.CreateConnection(0, handle, status);
        ADD_FAILURE() << "no error";
    }
    catch (const DBus::Error& e)
    {
        EXPECT_STREQ("com.qelvaro.Test.Refused", e.name());
        EXPECT_STREQ("no pid", e.message());
    }
}

TEST_F(InterfaceTest, EnhFindWindowAndSendMessageRoundTrip)
{
    CClient<com::qelvaro::Enh::API_proxy> enh(*m_connection, kEnhPath, kEnhName);
    EXPECT_EQ(kToken, enh.FindWindow());
    EXPECT_EQ(0x8006 + 1 - 0x9000, enh.SendMessage(0x8006, 1, -0x9000));
}

TEST_F(InterfaceTest, CplSendMessageCarriesBothSixtyFourBitParameters)
{
    CClient<com::qelvaro::Cpl::API_proxy> cpl(*m_connection, kCplPath, kCplName);
    EXPECT_EQ(-7, cpl.SendMessage(16, UINT64_MAX, INT64_MIN));
    EXPECT_EQ(7, cpl.SendMessage(16, 0, 0));
}

TEST_F(InterfaceTest, IntrospectionListsTheMethodsWithTheirArgumentsInOrder)
{
    CClient<com::qelvaro::XDriver::Kernel_proxy> kernel(*m_connection, kKernelPath, kKernelName);
    const std::vector<SMethod> kernelMethods = {
        {"Login", {"sUserName s in"}},
        {"Logout", {}},
        {"CreateConnection", {"pid u in", "handle u out", "bStatus b out"}},
        {"DeviceIoControl",
         {"handle t in", "ioControlCode t in", "inBuffer ay in", "outBuffer ay out", "outBufferSize u in",
          "ulStatus u out"}},
        {"CloseConnection", {"handle u in"}},
        {"SendKeyStroke", {"uiKeyCode u in", "bIsDown b in"}},
        {"ScrollWithButtonEvents", {"iButton i in", "iCount i in", "uiSeqID u in", "uiTimeStamp u in"}},
        {"WriteKernelRegistryKey", {"sLogFile s in", "uiHkBase t in", "sKey s in"}},
    };
    const std::string kernelXml = kernel.Introspect();
    EXPECT_EQ(kernelMethods, IntrospectedMethods(kernelXml, "com.qelvaro.XDriver.Kernel")) << kernelXml;
    EXPECT_NE(std::string::npos, kernelXml.find("org.freedesktop.DBus.Introspectable"));

    const SMethod sendMessage = {"SendMessage", {"msg u in", "wParam t in", "lParam x in", "result i out"}};
    CClient<com::qelvaro::Enh::API_proxy> enh(*m_connection, kEnhPath, kEnhName);
    const std::string enhXml = enh.Introspect();
    EXPECT_EQ((std::vector<SMethod>{{"FindWindow", {"result t out"}}, sendMessage}),
              IntrospectedMethods(enhXml, "com.qelvaro.Enh.API"))
        << enhXml;

    CClient<com::qelvaro::Cpl::API_proxy> cpl(*m_connection, kCplPath, kCplName);
    const std::string cplXml = cpl.Introspect();
    EXPECT_EQ((std::vector<SMethod>{sendMessage}), IntrospectedMethods(cplXml, "com.qelvaro.Cpl.API")) << cplXml;
}

TEST_F(InterfaceTest, DBusSendReachesTheGeneratedStubsAndWrongArgumentTypesAreRefused)
{
    const std::vector<std::string> call = {std::string("--dest=") + kKernelName, kKernelPath,
                                           "com.qelvaro.XDriver.Kernel.DeviceIoControl", "uint64:4294967298",
                                           "uint64:7"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = call;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return m_bus.Send(arguments);
    };

    const SDBusSendResult good = with({"array:byte:9,8", "uint32:3"});
    ASSERT_EQ(0, good.exitCode) << good.output;
    EXPECT_TRUE(std::regex_search(good.output, std::regex("array of bytes \\[\\s*08 09 00\\s*\\]"))) << good.output;
    EXPECT_NE(std::string::npos, good.output.find("uint32 5")) << good.output;

    const SDBusSendResult text = with({"string:bytes", "uint32:3"});
    EXPECT_NE(0, text.exitCode);
    EXPECT_NE(std::string::npos, text.output.find("org.freedesktop.DBus.Error.InvalidArgs")) << text.output;
    EXPECT_NE(std::string::npos, text.output.find("array expected")) << text.output;

    const SDBusSendResult integers = with({"array:int32:1,2", "uint32:3"});
    EXPECT_NE(0, integers.exitCode);
    EXPECT_NE(std::string::npos, integers.output.find("byte-array expected")) << integers.output;
}
