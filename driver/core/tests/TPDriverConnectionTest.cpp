#include "CursorSuppress.h"
#include "FakeSysfs.h"
#include "SemaphoreClient.h"
#include "TPDriverFixture.h"

#include <sys/wait.h>

namespace
{
// Registers the client's semaphore for driver notifications on a connection.
uint32_t RegisterSemaphore(CTPDriver& driver, uint32_t connection, uint32_t number)
{
    const uint32_t input[] = {ITEM_NOTIFY_EVENT, 0, number};
    return driver.OnApiRequest(connection, API_REQUEST_SET, input, sizeof(input), nullptr, 0);
}

TEST_F(TPDriverTest, ClosingAConnectionForgetsItsFeedPidAndDevices)
{
    AddDevices({SDeviceScript(), SDeviceScript()});
    CSemaphoreClient client(UniqueSemaphoreNumber(1));
    ASSERT_TRUE(client.Ready());
    ASSERT_EQ(API_SUCCESS, RegisterSemaphore(*m_pDriver, 3, client.Number()));
    ASSERT_TRUE(IsSemaphoreMapped(client.Number()));
    m_pDriver->SetConnectionPid(3, 4321);
    m_pDriver->SetConnectionUser(3, 0);
    m_pDriver->DeviceLog().clear();

    m_pDriver->OnApiClose(3);
    EXPECT_EQ((std::vector<std::string>{"d0 OnApiClose(3)", "d1 OnApiClose(3)"}), m_pDriver->DeviceLog());
    EXPECT_EQ(nullptr, m_pDriver->GetFeedList().FindFeed(3));
    EXPECT_FALSE(IsSemaphoreMapped(client.Number()));
    EXPECT_EQ(0u, m_pDriver->GetConnectionPid(3));
    EXPECT_EQ(geteuid(), m_pDriver->GetConnectionUser(3));
    EXPECT_TRUE(m_pDriver->Notifications().empty());
    EXPECT_EQ(API_SUCCESS, m_pDriver->OnApiCreate(3));
}

struct SClientWordCase
{
    uint32_t word;
    bool announced;
    uint32_t after;
};

TEST_F(TPDriverTest, ClientWordBitZeroAnnouncesTheCloseToTheOthers)
{
    const SClientWordCase cases[] = {{1, true, 0}, {3, true, 0}, {2, false, 2}, {0, false, 0}};
    CSemaphoreClient other(UniqueSemaphoreNumber(2));
    CSemaphoreClient closing(UniqueSemaphoreNumber(3));
    ASSERT_TRUE(other.Ready() && closing.Ready());
    ASSERT_EQ(API_SUCCESS, RegisterSemaphore(*m_pDriver, 7, other.Number()));
    int posts = 0;
    for (const SClientWordCase& c : cases)
    {
        SCOPED_TRACE(c.word);
        ASSERT_EQ(API_SUCCESS, RegisterSemaphore(*m_pDriver, 9, closing.Number()));
        ASSERT_EQ(API_SUCCESS, Set({ITEM_CLIENT_WORD}, {c.word}, 9));
        m_pDriver->Notifications().clear();
        m_pDriver->OnApiClose(9);
        posts += c.announced ? 1 : 0;
        EXPECT_EQ(posts, other.Count());
        EXPECT_EQ(0, closing.Count());  // its feed went first
        EXPECT_EQ(c.announced ? std::vector<uint32_t>{NOTIFY_CLIENT_CLOSED} : std::vector<uint32_t>{}, m_pDriver->Notifications());
        EXPECT_EQ(c.after, m_pDriver->GetClientWord(9));
    }
    // The ring tells the other client what happened.
    ASSERT_EQ(API_SUCCESS, Get({ITEM_NOTIFY_SEQUENCE, ITEM_NOTIFY_CODE}, {}, 7));
    EXPECT_EQ(NOTIFY_CLIENT_CLOSED, m_Output[1]);
}

struct SEmulatedCtrlCase
{
    const char* what;
    uint32_t first;        // value set by connection 1
    int skipped;           // right-Ctrl key-up skipped flag before the second set
    uint32_t second;       // value then set by connection 2
    int skippedAfter;
};

TEST_F(TPDriverTest, EmulatedCtrlKeyFollowsItsOwner)
{
    const SEmulatedCtrlCase cases[] = {
        {"released while on clears the skipped key-up", 1, 1, 0, 0},
        {"released while off keeps it", 0, 1, 0, 1},
        {"pressed again keeps it", 1, 1, 1, 1},
    };
    for (const SEmulatedCtrlCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(API_SUCCESS, Set({ITEM_EMULATED_CTRL_KEY}, {c.first}, 1));
        EXPECT_EQ(c.first ? 1 : 0, m_pDriver->HasEmulatedCtrlKey());
        m_pDriver->SetRightControlKeyUpSkippedFlag(c.skipped);
        ASSERT_EQ(API_SUCCESS, Set({ITEM_EMULATED_CTRL_KEY}, {c.second}, 2));
        EXPECT_EQ(c.skippedAfter, m_pDriver->GetRightControlKeyUpSkippedFlag());
    }

    // Connection 2 owns it now: another connection's close leaves it, the owner's close clears it.
    ASSERT_EQ(1, m_pDriver->HasEmulatedCtrlKey());
    m_pDriver->OnApiClose(1);
    EXPECT_EQ(1, m_pDriver->HasEmulatedCtrlKey());
    m_pDriver->OnApiClose(2);
    EXPECT_EQ(0, m_pDriver->HasEmulatedCtrlKey());
}

TEST_F(TPDriverTest, RequestsActForTheConnectionsUser)
{
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "only root can make a semaphore of another user";
    CSemaphoreClient foreign(UniqueSemaphoreNumber(4), OtherUser());
    ASSERT_TRUE(foreign.Ready());
    // The driver's own user may not post another user's semaphore; that user's connection may.
    EXPECT_EQ(API_E_OUT_OF_RANGE, RegisterSemaphore(*m_pDriver, 4, foreign.Number()));
    m_pDriver->SetConnectionUser(4, OtherUser());
    EXPECT_EQ(API_SUCCESS, RegisterSemaphore(*m_pDriver, 4, foreign.Number()));
    m_pDriver->Notify(0x40);
    EXPECT_EQ(1, foreign.Count());
}

TEST_F(TPDriverTest, CheckConnectionClearsASuppressorThatIsGone)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));

    CCursorSuppress suppress;
    ASSERT_EQ(1, suppress.Initialize(0, 0, 0, 1));
    const struct
    {
        uint32_t holder;
        uint32_t after;
    } cases[] = {{static_cast<uint32_t>(child), 0}, {static_cast<uint32_t>(getpid()), static_cast<uint32_t>(getpid())}, {0, 0}};
    for (const auto& c : cases)
    {
        suppress.SetSuppressingConnection(c.holder);
        m_pDriver->CheckConnection(suppress);
        EXPECT_EQ(c.after, suppress.GetSuppressingConnection()) << c.holder;
    }
}

// --- The driver API lock ---

TEST_F(TPDriverTest, BridgeLockTakesTheCurrentInstancesLock)
{
    EXPECT_FALSE(m_pDriver->LockTaken());
    ASSERT_EQ(1, QelvBridgeLockAPI());
    ASSERT_EQ(1, QelvBridgeLockAPI());  // recursive
    EXPECT_TRUE(m_pDriver->LockTaken());
    ASSERT_EQ(1, QelvBridgeUnlockAPI());
    EXPECT_TRUE(m_pDriver->LockTaken());
    ASSERT_EQ(1, QelvBridgeUnlockAPI());
    EXPECT_FALSE(m_pDriver->LockTaken());
    // A lock not held cannot be released.
    EXPECT_EQ(0, QelvBridgeUnlockAPI());

    // A working object made later is the instance.
    std::unique_ptr<CScriptedTPDriver> working(new CScriptedTPDriver);
    ASSERT_EQ(1, QelvBridgeLockAPI());
    EXPECT_TRUE(working->LockTaken());
    EXPECT_FALSE(m_pDriver->LockTaken());
    ASSERT_EQ(1, QelvBridgeUnlockAPI());
    DeleteDriver(working);

    DeleteDriver(m_pDriver);
    EXPECT_EQ(0, QelvBridgeLockAPI());
    EXPECT_EQ(0, QelvBridgeUnlockAPI());
}

TEST_F(TPDriverTest, ForeignDeviceChangesReachTheClientsUnderTheLock)
{
    CFakeSysfsTree tree;
    tree.AddUsbInputDevice("input7", "02\n", "DRIVER=usbhid\n");
    CSemaphoreClient client(UniqueSemaphoreNumber(5));
    ASSERT_TRUE(client.Ready());
    ASSERT_EQ(API_SUCCESS, RegisterSemaphore(*m_pDriver, 2, client.Number()));
    m_pDriver->Notifications().clear();

    // The kernel announces a USB mouse; the server's main loop hands the event to the monitor.
    std::string event = "add@/devices/pci0000:00/usb1/1-2/1-2:1.0/input/input7";
    event.push_back('\0');
    ASSERT_EQ(static_cast<ssize_t>(event.size()), send(m_iKernelSocket, event.data(), event.size(), 0));
    ASSERT_EQ(1, CFakeXBridge::DispatchReadable(10000));

    EXPECT_EQ(1, client.WaitForPost());
    EXPECT_EQ((std::vector<uint32_t>{0x100}), m_pDriver->Notifications());
    EXPECT_EQ((std::vector<bool>{true}), m_pDriver->NotifiedUnderLock());
    EXPECT_EQ(1u, Read(ITEM_FOREIGN_DEVICES));
    ASSERT_EQ(API_SUCCESS, Get({ITEM_NOTIFY_SEQUENCE, ITEM_NOTIFY_CODE}, {}, 2));
    EXPECT_EQ(0x100u, m_Output[1]);
}

// --- Two driver objects ---

TEST_F(TPDriverTest, WorkingObjectHandsBackendAndInstanceToTheStaticOne)
{
    // m_pDriver plays the static object made at module load.
    EXPECT_EQ(m_pDriver.get(), CParameter::s_pTPDriver);
    std::unique_ptr<CScriptedTPDriver> working(new CScriptedTPDriver);
    EXPECT_EQ(working.get(), CParameter::s_pTPDriver);
    EXPECT_EQ(static_cast<CRegistryBase*>(working.get()), CosDriver::s_instance);

    DeleteDriver(working);
    EXPECT_EQ(static_cast<CRegistryBase*>(m_pDriver.get()), CParameter::s_pTPDriver);
    EXPECT_EQ(static_cast<CRegistryBase*>(m_pDriver.get()), CosDriver::s_instance);
    // A late lookup reaches the live object.
    SetMachineDWORD("", "LateLookup", 31);
    LoadState();
    CParameter late("LateLookup", 0);
    SParameterValue value;
    EXPECT_EQ(31u, late.GetDriverParameter(nullptr, value, eDriverKeyParameters));

    // Destroyed out of order, the newest still alive takes over; the last leaves none.
    working.reset(new CScriptedTPDriver);
    DeleteDriver(m_pDriver);
    EXPECT_EQ(working.get(), CParameter::s_pTPDriver);
    DeleteDriver(working);
    EXPECT_EQ(nullptr, CParameter::s_pTPDriver);
    EXPECT_EQ(nullptr, CosDriver::s_instance);
}
}  // namespace
