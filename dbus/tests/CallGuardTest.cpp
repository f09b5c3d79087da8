// A server connection with the call guard: a call that names no interface gets an error answer
// and the server serves on.
#include "CallGuard.h"

#include "EnhAdaptor.h"
#include "PrivateBus.h"
#include "TempRoot.h"

#include <dbus-c++/dbus.h>

#include <memory>
#include <thread>

namespace
{
const char* const kName = "com.qelvaro.Test.Guarded";
const char* const kPath = "/com/qelvaro/Enh/API";

class CGuardedServer : public com::qelvaro::Enh::API_adaptor,
                       public DBus::IntrospectableAdaptor,
                       public DBus::ObjectAdaptor
{
public:
    explicit CGuardedServer(DBus::Connection& connection) : DBus::ObjectAdaptor(connection, kPath), m_Guard(connection)
    {
    }

    uint64_t FindWindow(DBus::Error&) override { return 77; }
    int32_t SendMessage(const uint32_t& msg, const uint64_t&, const int64_t&, DBus::Error&) override
    {
        return static_cast<int32_t>(msg);
    }

private:
    CInterfaceGuard m_Guard;
};
}  // namespace

class CallGuardTest : public TempRootTest
{
};

TEST_F(CallGuardTest, ACallWithoutInterfaceIsRefusedAndTheServerServesOn)
{
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    DBus::Connection connection(bus.Address().c_str(), true);
    connection.register_bus();
    connection.request_name(kName);
    std::unique_ptr<CGuardedServer> server(new CGuardedServer(connection));
    std::thread serving([&] { dispatcher.enter(); });

    for (const char* member : {"SendMessage", "FindWindow", "Introspect"})
    {
        const SDBusSendResult refused = SendCallWithoutInterface(bus.Address(), kName, kPath, member);
        EXPECT_EQ(1, refused.exitCode) << member;
        EXPECT_EQ("Error org.freedesktop.DBus.Error.UnknownMethod: a method call must name its interface",
                  refused.output);
    }
    const SDBusSendResult served =
        bus.Send({std::string("--dest=") + kName, kPath, "com.qelvaro.Enh.API.FindWindow"});
    EXPECT_NE(std::string::npos, served.output.find("uint64 77")) << served.output;

    dispatcher.leave();
    serving.join();
    server.reset();
    connection.disconnect();
    DBus::default_dispatcher = nullptr;
}
