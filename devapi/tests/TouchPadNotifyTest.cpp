// The process's notification object: registration with the driver, the catch-up over the driver's
// ten-entry ring, the listener slots and the thread's lifetime; against the in-process driver
// stand-in and against the real driver's kernel server over a private bus.
#include "TouchPadTestUtil.h"

#include "DBusKernelClient.h"
#include "KernelServerHost.h"
#include "PrivateBus.h"
#include "ScopedDisplay.h"

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Records the reasons that reach it.
class CListener : public CTouchPadBase
{
public:
    void OnDriverNotification(uint32_t reason) override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Reasons.push_back(reason);
        }
        m_Changed.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_Reasons.size() >= count; });
    }
    std::vector<uint32_t> Reasons()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Reasons;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<uint32_t> m_Reasons;
};

std::string SemaphoreFile(uint64_t number) { return "/dev/shm/sem.qelv" + std::to_string(number); }

uint32_t ReasonOf(uint32_t sequence) { return 0x1000 + sequence; }

CTouchPadNotify& Notify() { return *CTouchPadNotify::GetGlobalObject(); }
}  // namespace

class TouchPadNotifyTest : public TempRootTest
{
protected:
    void TearDown() override { EXPECT_FALSE(Notify().HasThread()); }

    size_t ReadsOfSequences()
    {
        size_t reads = 0;
        for (const SFakeRequest& request : m_Driver.Requests())
            if (!request.items.empty() && request.items[0] == ITEM_NOTIFY_READ_SEQUENCE)
                ++reads;
        return reads;
    }

    CFakeDriver m_Driver;
};

TEST_F(TouchPadNotifyTest, RegistrationMakesAPrivateSemaphoreThatTheLastReleaseRemoves)
{
    CListener listener;
    ASSERT_TRUE(CTouchPadNotify::CreateOrConnectNotifyRequest(&listener));
    ASSERT_TRUE(Notify().HasThread());
    const uint64_t number = Notify().GetSemaphoreNumber();
    // Named after this process, not after an address another process may share.
    EXPECT_EQ(static_cast<uint64_t>(getpid()) & 0x3FFFFF, number >> 10);
    struct stat file;
    ASSERT_EQ(0, stat(SemaphoreFile(number).c_str(), &file));
    EXPECT_EQ(0600u, file.st_mode & 0777);
    const std::vector<uint32_t> connections = m_Driver.Connections();
    ASSERT_EQ(1u, connections.size());
    EXPECT_EQ(number, m_Driver.NotifySemaphore(connections[0]));

    // The same object twice takes one slot; the APC hook item is written on request.
    ASSERT_TRUE(CTouchPadNotify::CreateOrConnectNotifyRequest(&listener));
    EXPECT_EQ(1, Notify().CountRegistered());
    m_Driver.ClearRequests();
    EXPECT_TRUE(Notify().RegisterNotificationAPC(1));
    EXPECT_TRUE(Notify().RegisterNotificationAPC(0));
    ASSERT_EQ(2u, m_Driver.RequestCount());
    EXPECT_EQ((std::vector<uint32_t>{0x01000078}), m_Driver.Requests()[0].items);
    EXPECT_NE(0u, m_Driver.Requests()[0].values[0]);
    EXPECT_EQ(0u, m_Driver.Requests()[1].values[0]);

    ASSERT_TRUE(CTouchPadNotify::ReleaseOrDestroyNotifyRequest(&listener));
    EXPECT_FALSE(Notify().HasThread());
    EXPECT_NE(0, stat(SemaphoreFile(number).c_str(), &file));

    // The next registration makes both again.
    ASSERT_TRUE(CTouchPadNotify::CreateOrConnectNotifyRequest(&listener));
    EXPECT_TRUE(Notify().HasThread());
    EXPECT_NE(number, Notify().GetSemaphoreNumber());
    m_Driver.Notify(0x1);
    ASSERT_TRUE(listener.WaitFor(1));
    EXPECT_EQ((std::vector<uint32_t>{0x1}), listener.Reasons());
    CTouchPadNotify::ReleaseOrDestroyNotifyRequest(&listener);
}

TEST_F(TouchPadNotifyTest, AFailedRegistrationIsReportedAndLeavesNothingBehind)
{
    CListener listener;
    m_Driver.rejectedSets.insert(ITEM_NOTIFY_EVENT);
    EXPECT_FALSE(CTouchPadNotify::CreateOrConnectNotifyRequest(&listener));
    EXPECT_FALSE(Notify().HasThread());
    EXPECT_EQ(0u, Notify().GetSemaphoreNumber());
    EXPECT_EQ(0, Notify().CountRegistered());

    // Without a driver at all.
    m_Driver.rejectedSets.clear();
    m_Driver.grantConnections = false;
    CTouchPadNotify other;
    EXPECT_FALSE(other.CreateNotifyThread());
    EXPECT_FALSE(other.HasThread());
}

TEST_F(TouchPadNotifyTest, TheThreadCatchesUpWithinTheDriversRing)
{
    struct SCase
    {
        const char* name;
        uint32_t before;     // notifications before registration: the last seen
        bool restart;        // the driver numbers from 1 again
        uint32_t after;      // notifications recorded before the one post
        std::vector<uint32_t> delivered;
        size_t reads;        // reads of single sequences
    };
    const SCase cases[] = {
        {"7 then 12", 7, false, 5, {ReasonOf(8), ReasonOf(9), ReasonOf(10), ReasonOf(11), ReasonOf(12)}, 5},
        {"7 then 8", 7, false, 1, {ReasonOf(8)}, 0},
        {"40 then 3", 40, true, 3, {ReasonOf(3)}, 0},
        // 3 to 5 were overwritten in the driver's ring before the thread read them.
        {"2 then 15", 2, false, 13,
         {ReasonOf(6), ReasonOf(7), ReasonOf(8), ReasonOf(9), ReasonOf(10), ReasonOf(11), ReasonOf(12), ReasonOf(13),
          ReasonOf(14), ReasonOf(15)},
         13},
    };
    for (const SCase& c : cases)
    {
        m_Driver.ClearNotifications();
        for (uint32_t i = 1; i <= c.before; ++i)
            m_Driver.RecordNotification(ReasonOf(i));
        CListener listener;
        ASSERT_TRUE(CTouchPadNotify::CreateOrConnectNotifyRequest(&listener)) << c.name;
        EXPECT_EQ(c.before, Notify().GetLastSeen()) << c.name;
        if (c.restart)
            m_Driver.ClearNotifications();
        const uint32_t first = c.restart ? 1 : c.before + 1;
        for (uint32_t i = first; i < first + c.after; ++i)
            m_Driver.RecordNotification(ReasonOf(i));
        m_Driver.ClearRequests();
        m_Driver.PostNotifications();
        ASSERT_TRUE(listener.WaitFor(c.delivered.size())) << c.name;
        // A second post with nothing new delivers nothing more.
        m_Driver.RecordNotification(0x77);
        m_Driver.PostNotifications();
        ASSERT_TRUE(listener.WaitFor(c.delivered.size() + 1)) << c.name;
        std::vector<uint32_t> expected = c.delivered;
        expected.push_back(0x77);
        EXPECT_EQ(expected, listener.Reasons()) << c.name;
        EXPECT_EQ(c.reads, ReadsOfSequences()) << c.name;
        CTouchPadNotify::ReleaseOrDestroyNotifyRequest(&listener);
    }
}

TEST_F(TouchPadNotifyTest, FiftyObjectsAtMost)
{
    std::vector<std::unique_ptr<CListener>> listeners(51);
    for (int i = 0; i < 50; ++i)
    {
        listeners[i].reset(new CListener);
        ASSERT_TRUE(CTouchPadNotify::CreateOrConnectNotifyRequest(listeners[i].get())) << i;
    }
    listeners[50].reset(new CListener);
    EXPECT_FALSE(Notify().CreateOrConnectNotify(listeners[50].get()));
    EXPECT_FALSE(CTouchPadNotify::CreateOrConnectNotifyRequest(listeners[50].get()));
    m_Driver.Notify(0x20);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(listeners[i]->WaitFor(1)) << i;
    // Releasing one frees its slot for another; the thread runs until the last goes.
    CTouchPadNotify::ReleaseOrDestroyNotifyRequest(listeners[7].get());
    EXPECT_TRUE(CTouchPadNotify::CreateOrConnectNotifyRequest(listeners[50].get()));
    for (int i = 0; i < 51; ++i)
    {
        EXPECT_TRUE(Notify().HasThread());
        CTouchPadNotify::ReleaseOrDestroyNotifyRequest(listeners[i].get());
    }
    EXPECT_TRUE(listeners[50]->Reasons().empty());
}

// The real driver's kernel server and driver object in another process, over a private bus.
class TouchPadDriverTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_pBus.reset(new CPrivateBus);
        std::string error;
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
        ASSERT_TRUE(m_Host.Start(&error, 0)) << error;
        CScopedDisplay::Set(":0");
        DBus::default_dispatcher = &m_Dispatcher;
        m_pConnection.reset(new DBus::Connection(m_pBus->Address().c_str(), true));
        m_pConnection->register_bus();
        ASSERT_TRUE(CDBusKernelClient::Initialize(*m_pConnection, error)) << error;
    }
    void TearDown() override
    {
        EXPECT_FALSE(Notify().HasThread());
        CDBusKernelClient::Unload();
        if (m_pConnection)
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_Host.Stop();
        m_pBus.reset();
        m_Display.Restore();
    }

    std::unique_ptr<CPrivateBus> m_pBus;
    CKernelServerHost m_Host;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    CScopedDisplay m_Display;
};

TEST_F(TouchPadDriverTest, TheDriversNotificationsReachTheRegisteredObjects)
{
    CListener listener;
    ASSERT_TRUE(CTouchPadNotify::CreateOrConnectNotifyRequest(&listener));
    // Another connection of the process asks the driver to pass its parameters to the clients.
    CListener requester;
    ASSERT_TRUE(requester.OpenDriver());
    ASSERT_TRUE(requester.TouchPadIoControl(API_REQUEST_UPDATE_CLIENT_PARAMETERS, nullptr, 0, nullptr, 0, 0));
    ASSERT_TRUE(listener.WaitFor(1));
    ASSERT_TRUE(requester.TouchPadIoControl(API_REQUEST_UPDATE_CLIENT_PARAMETERS, nullptr, 0, nullptr, 0, 0));
    ASSERT_TRUE(requester.TouchPadIoControl(API_REQUEST_UPDATE_CLIENT_PARAMETERS, nullptr, 0, nullptr, 0, 0));
    ASSERT_TRUE(listener.WaitFor(3));
    EXPECT_EQ((std::vector<uint32_t>{1, 1, 1}), listener.Reasons());
    CTouchPadNotify::ReleaseOrDestroyNotifyRequest(&listener);
}

TEST_F(TouchPadDriverTest, SelectionFailsForAnAbsentDeviceWithTheDriversAnswers)
{
    for (uint32_t device : {0u, 0xFFFFFFFEu})
    {
        CTouchPad pad(0xFFFFFFFF);
        errno = 0;
        EXPECT_FALSE(pad.SelectDevice(device, 0));
        EXPECT_EQ(-3, errno);
        EXPECT_NE(-1, pad.GetHandle());
    }
}
