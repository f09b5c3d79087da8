// The API object's process start-up and the factory over a private bus: no bus at all, a dispatcher
// without a self-pipe, a bus without a driver, and the real driver in another process with the
// daemon's stand-in; and an outside program that links only the shared library.
#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "FakeDriver.h"
#include "KernelServerHost.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "QelAPI.h"
#include "ScopedDisplay.h"
#include "TempRoot.h"

#include <dbus-c++/dbus.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const kNoAPIMessage = "Could not initialize Qelvaro API object.\n";
}  // namespace

class QelAPIBusTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        CScopedDisplay::Set(":0");
    }
    void TearDown() override
    {
        CQelAPI::ProcessDetach(nullptr);
        CDBusKernelClient::Unload();
        CDBusEnhClient::Unload();
        DBus::default_dispatcher = nullptr;
        m_Stub.reset();
        m_Host.Stop();
        m_pBus.reset();
        m_Display.Restore();
    }
    void StartBus()
    {
        m_pBus.reset(new CPrivateBus);
        std::string error;
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
    }
    // The daemon's stand-in; before this process opens a connection.
    void StartDaemon(const SMessageStubScript& script)
    {
        m_Stub.reset(new CMessageStubServer);
        std::string error;
        ASSERT_TRUE(m_Stub->Start(m_pBus->Address(), eStubEnh, script, &error)) << error;
    }
    std::shared_ptr<IQelAPI> CreateCapturingOutput(std::string& output)
    {
        testing::internal::CaptureStdout();
        std::shared_ptr<IQelAPI> api = QelComFactory::CreateQelAPI();
        output = testing::internal::GetCapturedStdout();
        return api;
    }

    std::unique_ptr<CPrivateBus> m_pBus;
    std::unique_ptr<CMessageStubServer> m_Stub;
    CDriverFeedHost m_Host;
    CScopedDisplay m_Display;
};

TEST_F(QelAPIBusTest, WithoutABusTheFactoryHandsOutTheFailingObjectInsteadOfThrowing)
{
    EXPECT_THROW(CLinuxQelAPI::DBusInit(), DBus::Error);
    std::string output;
    std::shared_ptr<IQelAPI> api;
    ASSERT_NO_THROW(api = CreateCapturingOutput(output));
    EXPECT_EQ(kNoAPIMessage, output);
    ASSERT_NE(nullptr, dynamic_cast<CDummyQelAPI*>(api.get()));
    int value = 0;
    EXPECT_EQ(QEL_E_UNEXPECTED, api->GetProperty(0x10000001, &value));
}

TEST_F(QelAPIBusTest, AFailedSelfPipeRaisesPipeErrorAndTheFactoryStillAnswers)
{
#if defined(__SANITIZE_ADDRESS__)
#define QEL_TYPES_CHECKED_THROUGH_PIPES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_TYPES_CHECKED_THROUGH_PIPES 1
#endif
#endif
#ifdef QEL_TYPES_CHECKED_THROUGH_PIPES
    // The address-sanitized tree has the undefined-behaviour sanitizer too; the thread-sanitized
    // tree runs this test.
    GTEST_SKIP() << "the sanitizers check object types through pipes of their own, which need descriptors";
#endif
    StartBus();
    // In a child: it uses up its descriptors.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        rlimit limit = {64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
        while (open("/dev/null", O_RDONLY) >= 0)
        {
        }
        int code = 0;
        try
        {
            CLinuxQelAPI::DBusInit();
            code = 1;
        }
        catch (const DBus::Error& e)
        {
            if (std::string(e.name()).rfind("PipeError:", 0) != 0)
                code = 2;
        }
        catch (...)
        {
            code = 3;
        }
        try
        {
            std::shared_ptr<IQelAPI> api = QelComFactory::CreateQelAPI();
            if (!dynamic_cast<CDummyQelAPI*>(api.get()))
                code = 4;
        }
        catch (...)
        {
            code = 5;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(QelAPIBusTest, DBusInitMakesBothClientsAndWithoutADriverTheFactoryFails)
{
    StartBus();
    SMessageStubScript script;
    script.display = 0;
    StartDaemon(script);
    ASSERT_NO_THROW(CLinuxQelAPI::DBusInit());
    ASSERT_NE(nullptr, CDBusKernelClient::s_pInstance);
    ASSERT_NE(nullptr, CDBusEnhClient::s_pInstance);
    EXPECT_EQ(script.token & 0xFFFFFFFFu, CDBusEnhClient::s_pInstance->FindWindow());
    // A second start keeps the dispatcher that the first one's connections run on.
    DBus::Dispatcher* dispatcher = DBus::default_dispatcher;
    ASSERT_NO_THROW(CLinuxQelAPI::DBusInit());
    EXPECT_EQ(dispatcher, DBus::default_dispatcher);

    // The daemon serves, the driver does not answer.
    CDBusKernelClient::Unload();
    CDBusEnhClient::Unload();
    std::string output;
    std::shared_ptr<IQelAPI> api = CreateCapturingOutput(output);
    EXPECT_EQ(kNoAPIMessage, output);
    EXPECT_NE(nullptr, dynamic_cast<CDummyQelAPI*>(api.get()));
}

TEST_F(QelAPIBusTest, TheFactoryAttachesToTheHostedDriverAndPersistsThroughTheDaemon)
{
    StartBus();
    std::string error;
    ASSERT_TRUE(m_Host.Start(&error, 2)) << error;
    SMessageStubScript script;
    script.display = 0;
    script.answers[0x8009] = 1;
    script.answers[0x8008] = 0;
    StartDaemon(script);

    std::string output;
    std::shared_ptr<IQelAPI> api = CreateCapturingOutput(output);
    EXPECT_EQ("", output);
    CQelAPI* object = dynamic_cast<CQelAPI*>(api.get());
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(nullptr, dynamic_cast<CLinuxQelAPI*>(api.get()));
    EXPECT_EQ(10u, object->GetDeviceCount());
    EXPECT_EQ(script.token & 0xFFFFFFFFu, object->GetDaemonToken());
    int value = 0;
    EXPECT_EQ(S_OK, api->GetProperty(0x10000004, &value));
    EXPECT_EQ(0x11000501, value);

    // The process's connection is attached at the driver.
    ASSERT_NE(nullptr, CQelAPI::GetGlobalTouchPad());
    uint32_t word = 0;
    ASSERT_TRUE(CQelAPI::GetGlobalTouchPad()->GetDriverValue(0x0100007A, word));
    EXPECT_EQ(1u, word);

    int position = -1;
    EXPECT_EQ(S_OK, api->FindDevice(0, 2, &position));
    EXPECT_EQ(0, position);
    EXPECT_EQ(static_cast<HRESULT>(0x80070002), api->FindDevice(0, 2, &position));
    EXPECT_EQ(-1, position);

    EXPECT_EQ(S_OK, api->PersistState(0));
    EXPECT_EQ(QEL_E_FAIL, api->RestoreState(0));
    const std::vector<SMessageStubCall> calls = m_Stub->Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(SendMessageCall(0x8009, 0, 0), calls[calls.size() - 2]);
    EXPECT_EQ(SendMessageCall(0x8008, 0, 0), calls.back());

    // Detaching clears the word on the same connection before it closes.
    api.reset();
}

TEST_F(QelAPIBusTest, TheDaemonTokenDecidesInitializeAndPersisting)
{
    StartBus();
    SMessageStubScript script;
    script.display = 0;
    script.token = 0x100000000ull;  // its low 32 bits: no daemon window
    script.otherwise = 1;
    StartDaemon(script);
    ASSERT_NO_THROW(CLinuxQelAPI::DBusInit());
    ASSERT_NE(nullptr, CDBusEnhClient::s_pInstance);
    CFakeDriver driver;
    driver.version = 0x070C0900;
    driver.deviceTypes[0] = 2;
    driver.hook = [](const SFakeRequest& request, std::vector<uint8_t>&, uint32_t& status) {
        if (request.code != API_REQUEST_SAVE_STATE && request.code != API_REQUEST_LOAD_STATE)
            return false;
        status = API_SUCCESS;
        return true;
    };

    CQelAPI api;
    EXPECT_EQ(0u, api.GetDaemonToken());
    EXPECT_EQ(static_cast<HRESULT>(0x80070002), api.Initialize());
    int value = 0;
    EXPECT_EQ(S_OK, api.GetProperty(0x10000004, &value));
    EXPECT_EQ(0x070C0900, value);
    EXPECT_EQ(QEL_E_FAIL, api.PersistState(0));
    EXPECT_EQ(QEL_E_FAIL, api.RestoreState(0));
    for (const SMessageStubCall& call : m_Stub->Calls())
        EXPECT_EQ("FindWindow", call.method);

    // Without a daemon client the token stands for "no daemon needed", but persisting needs one.
    CDBusEnhClient::Unload();
    CQelAPI alone;
    EXPECT_EQ(S_OK, alone.Initialize());
    EXPECT_EQ(1u, alone.GetDaemonToken());
    EXPECT_EQ(QEL_E_FAIL, alone.PersistState(0));
}

// What a shell command writes, with its wait status (-1 when it could not start).
static std::string CommandOutput(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    status = pclose(pipe);
    return output;
}

TEST_F(QelAPIBusTest, AnOutsideProgramGetsAWorkingObjectFromTheSharedLibrary)
{
    StartBus();
    std::string error;
    ASSERT_TRUE(m_Host.Start(&error, 2)) << error;
    SMessageStubScript script;
    script.display = 0;
    StartDaemon(script);
    // The program runs in this test's root, on display 0.
    int status = -1;
    const std::string output =
        CommandOutput(std::string(QEL_API_FACTORY_PROBE) + " " + QEL_RAVLINAPI_LIB + " 2>&1", status);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(0, WEXITSTATUS(status)) << output;
    EXPECT_EQ("driver 11000501 slots 10\n", output);
}

TEST(DeviceLibraryTest, CarriesTheStoreThatThePlugInLibraryBesideItUses)
{
    // In an outside program the library is the program's side: it defines and exports the registry
    // store, its keys and the string manager, and the plug-in library loaded beside it defines none
    // of their globals (a second definition would be a second store).
    int status = -1;
    const std::string device = CommandOutput(std::string("nm -D --defined-only ") + QEL_RAVLINDEV_LIB + " 2>&1", status);
    ASSERT_EQ(0, status) << device;
    EXPECT_NE(std::string::npos, device.find("QelComFactory")) << "the library's own names are exported";
    EXPECT_NE(std::string::npos, device.find("_Z6iHypotii")) << "and the integer hypotenuse it always had";
    const std::string plugIn = CommandOutput(std::string("nm -D --defined-only ") + QEL_RAVLINAPI_LIB + " 2>&1", status);
    ASSERT_EQ(0, status) << plugIn;
    for (const char* name : {"_ZN13CRegistryHive16s_pcRegistryHiveE", "_ZN13CRegistryHive20s_pcPrevRegistryHiveE",
                             "_ZN12CRegistryKey11s_tsQelUUIDB5cxx11E", "_ZN10CStringMgr11s_pInstanceE"})
    {
        EXPECT_NE(std::string::npos, device.find(name)) << name;
        EXPECT_EQ(std::string::npos, plugIn.find(name)) << name;
    }
    // The fixed paths are constants of the header, never globals of either library.
    for (const char* name : {"pszLINUX_FILE_REGISTRY", "pszQELVARO"})
    {
        EXPECT_EQ(std::string::npos, device.find(name)) << name;
        EXPECT_EQ(std::string::npos, plugIn.find(name)) << name;
    }
}

TEST_F(QelAPIBusTest, FindDeviceWalksTheHostedDriversDevices)
{
    StartBus();
    std::string error;
    // 0 a touchpad, 1 a wheel mouse, 2 a hidden legacy device, 3 another touchpad; 4 to 9 empty.
    ASSERT_TRUE(m_Host.Start(&error, 2, {3, 11, 2})) << error;
    ASSERT_NO_THROW(CLinuxQelAPI::DBusInit());
    CDBusEnhClient::Unload();
    CQelAPI api;
    ASSERT_EQ(S_OK, api.Initialize());
    ASSERT_EQ(10u, api.GetDeviceCount());
    struct SCase
    {
        int type, start, typeFlag;
        HRESULT result;
        int position;
    } const cases[] = {
        {0, -1, 1, S_OK, 0}, {0, 0, 1, S_OK, 1},  {0, 1, 1, S_OK, 3},          {2, -1, 1, S_OK, 0},
        {2, 0, 1, S_OK, 3},  {2, -1, 0, S_OK, 1}, {2, 1, 0, S_OK, 2},          {3, -1, 1, S_OK, 1},
        {11, -1, 1, S_OK, 2}, {0, 3, 1, static_cast<HRESULT>(0x80070002), -1},
    };
    for (const SCase& entry : cases)
    {
        int position = entry.start;
        EXPECT_EQ(entry.result, api.FindDeviceEx(0, entry.type, &position, 1, entry.typeFlag))
            << entry.type << "," << entry.start << "," << entry.typeFlag;
        EXPECT_EQ(entry.position, position) << entry.type << "," << entry.start << "," << entry.typeFlag;
    }
}
