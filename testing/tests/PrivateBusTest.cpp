#include "PrivateBus.h"
#include "TempRoot.h"

#include "Paths.h"

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace
{

const std::vector<std::string> kListNames = {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus.ListNames"};

// A socket file whose listener has gone, as a killed daemon leaves it.
void MakeStaleSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    close(fd);
}

bool IsSocket(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

class PrivateBusTest : public TempRootTest
{
};

TEST_F(PrivateBusTest, ListensOnTheResolvedSystemSocketAndAnswers)
{
    CPrivateBus bus;
    EXPECT_EQ(Root() + "/var/run/dbus/qelvaro_bus_socket", bus.SocketPath());
    EXPECT_EQ("unix:path=" + QelvaroPath(pszQELVARO_BUS_SOCKET), bus.Address());

    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    EXPECT_TRUE(bus.IsRunning());
    EXPECT_TRUE(IsSocket(bus.SocketPath()));
    const std::string config = ReadWholeFile(bus.ConfigPath());
    EXPECT_NE(std::string::npos, config.find("<type>custom</type>"));
    EXPECT_NE(std::string::npos, config.find("<listen>unix:path=" + bus.SocketPath() + "</listen>"));
    EXPECT_NE(std::string::npos, config.find("<auth>EXTERNAL</auth>"));

    const SDBusSendResult reply = bus.Send(kListNames);
    EXPECT_EQ(0, reply.exitCode) << reply.output;
    EXPECT_NE(std::string::npos, reply.output.find("\"org.freedesktop.DBus\"")) << reply.output;
}

TEST_F(PrivateBusTest, StopEndsTheDaemonAndRemovesTheSocketAndStartBringsANewOne)
{
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const pid_t first = bus.Pid();
    bus.Stop();
    EXPECT_FALSE(bus.IsRunning());
    EXPECT_FALSE(FileExists(bus.SocketPath()));
    EXPECT_NE(0, kill(first, 0));
    EXPECT_NE(0, bus.Send(kListNames).exitCode);

    ASSERT_TRUE(bus.Start(&error)) << error;
    EXPECT_NE(first, bus.Pid());
    EXPECT_EQ(0, bus.Send(kListNames).exitCode);
}

TEST_F(PrivateBusTest, ReplacesAStaleSocket)
{
    const std::string socketPath = Prepare(pszQELVARO_BUS_SOCKET);
    MakeStaleSocket(socketPath);
    ASSERT_TRUE(IsSocket(socketPath));

    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const SDBusSendResult reply = bus.Send(kListNames);
    EXPECT_EQ(0, reply.exitCode) << reply.output;
}

TEST_F(PrivateBusTest, OpenToOtherAccounts)
{
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    struct stat status;
    ASSERT_EQ(0, stat(bus.SocketPath().c_str(), &status));
    EXPECT_EQ(0777u, status.st_mode & 0777);
    EXPECT_NE(std::string::npos, ReadWholeFile(bus.ConfigPath()).find("<allow user=\"*\"/>"));
}

TEST_F(PrivateBusTest, OnlyRootOwnsTheDriversBusNames)
{
    for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
        chmod((Root() + folder).c_str(), 0755);
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    auto request = [&](const std::string& name, bool asNobody) {
        return bus.Send({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.RequestName",
                         "string:" + name, "uint32:4"},
                        asNobody);
    };
    const bool kNobody = true;
    for (const char* name : {"com.qelvaro.XDriver.Display0", "com.qelvaro.XDriver.Display12", "com.qelvaro.XDriver"})
    {
        const SDBusSendResult root = request(name, false);
        EXPECT_EQ(0, root.exitCode) << name << ": " << root.output;
        EXPECT_NE(std::string::npos, root.output.find("uint32 1")) << name << ": " << root.output;
        const SDBusSendResult nobody = request(name, kNobody);
        EXPECT_NE(0, nobody.exitCode) << name << ": " << nobody.output;
        EXPECT_NE(std::string::npos, nobody.output.find("org.freedesktop.DBus.Error.AccessDenied"))
            << name << ": " << nobody.output;
    }
    // Every other name stays open to every account.
    for (const char* name : {"com.qelvaro.Enh.Display0", "com.qelvaro.Cpl.Display0", "com.qelvaro.XDriverish"})
    {
        const SDBusSendResult nobody = request(name, kNobody);
        EXPECT_EQ(0, nobody.exitCode) << name << ": " << nobody.output;
        EXPECT_NE(std::string::npos, nobody.output.find("uint32 1")) << name << ": " << nobody.output;
    }
}

TEST_F(PrivateBusTest, TwoBusesOnTheirOwnSocketsServeSideBySide)
{
    CPrivateBus first(Prepare("/a/bus_socket"));
    CPrivateBus second(Prepare("/b/bus_socket"));
    std::string error;
    ASSERT_TRUE(first.Start(&error)) << error;
    ASSERT_TRUE(second.Start(&error)) << error;
    EXPECT_NE(first.Pid(), second.Pid());

    // Each daemon answers with its own bus id.
    const std::vector<std::string> getId = {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus.GetId"};
    const SDBusSendResult a = first.Send(getId);
    const SDBusSendResult b = second.Send(getId);
    ASSERT_EQ(0, a.exitCode) << a.output;
    ASSERT_EQ(0, b.exitCode) << b.output;
    EXPECT_NE(a.output, b.output);
}

TEST_F(PrivateBusTest, DBusSendReportsErrorReplies)
{
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const SDBusSendResult reply = bus.Send({"--dest=com.qelvaro.Nobody", "/com/qelvaro/Nobody",
                                            "com.qelvaro.Nobody.Call"});
    EXPECT_NE(0, reply.exitCode);
    EXPECT_NE(std::string::npos, reply.output.find("org.freedesktop.DBus.Error.ServiceUnknown")) << reply.output;
}

TEST(PrivateBusWithoutStart, LeavesAnExistingSocketAlone)
{
    CScopedTempRoot root;
    const std::string socketPath = root.Prepare(pszQELVARO_BUS_SOCKET);
    WriteWholeFile(socketPath, "");
    {
        CPrivateBus bus;
    }
    EXPECT_TRUE(FileExists(socketPath));
}

TEST_F(PrivateBusTest, DBusSendRunsAsNobodyWhenAsked)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "dropping to another account needs root";
    std::string output;
    ASSERT_EQ(0, RunProgram({"id", "-u"}, &output, kNobodyAccount));
    EXPECT_EQ(std::to_string(kNobodyAccount) + "\n", output);

    // The ordinary account reaches the socket below the test's root once the folders let it through.
    Prepare(pszQELVARO_BUS_SOCKET);
    for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
        chmod((Root() + folder).c_str(), 0755);
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const SDBusSendResult reply = RunDBusSend(bus.Address(), kListNames, true);
    EXPECT_EQ(0, reply.exitCode) << reply.output;
    EXPECT_NE(std::string::npos, reply.output.find("org.freedesktop.DBus")) << reply.output;
}
