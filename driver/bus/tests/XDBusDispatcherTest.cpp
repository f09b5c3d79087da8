// The dispatcher on a real connection to a private bus, with the fake X server keeping the
// registered wake-up handlers.
#include "XDBusDispatcher.h"

#include "FakeXBridge.h"
#include "PrivateBus.h"
#include "TempRoot.h"

#include <dbus-c++/dbus.h>

#include <gtest/gtest.h>

#include <memory>
#include <poll.h>

namespace
{
// Counts the dispatches its wake-up handler starts, and whether each ran under the input lock.
class CCountingDispatcher : public CXDBusDispatcher
{
public:
    int m_iDispatches = 0;
    bool m_bAlwaysUnderInputLock = true;

protected:
    void DoDispatch() override
    {
        ++m_iDispatches;
        m_bAlwaysUnderInputLock = m_bAlwaysUnderInputLock && CFakeXBridge::InputLockDepth() > 0;
        CXDBusDispatcher::DoDispatch();
    }
};

class XDBusDispatcherTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        CFakeXBridge::ClearRegistrations();
        m_pBus.reset(new CPrivateBus);
        std::string error;
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
        DBus::default_dispatcher = &m_Dispatcher;
        m_pConnection.reset(new DBus::Connection(m_pBus->Address().c_str(), true));
        m_pConnection->register_bus();
    }
    void TearDown() override
    {
        if (m_pConnection)
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_pBus.reset();
    }

    CCountingDispatcher m_Dispatcher;
    std::unique_ptr<CPrivateBus> m_pBus;
    std::unique_ptr<DBus::Connection> m_pConnection;
};

TEST_F(XDBusDispatcherTest, OnlyTheReadableWatchIsRegisteredAndOnlyWhileMonitoring)
{
    // The connection's read and write watches, neither registered yet.
    EXPECT_EQ(2u, m_Dispatcher.WatchCount());
    EXPECT_TRUE(CFakeXBridge::Registrations().empty());
    EXPECT_EQ(nullptr, m_Dispatcher.add_timeout(nullptr));

    m_Dispatcher.MonitorWatches();
    m_Dispatcher.MonitorWatches();
    const std::vector<SFakeWakeupRegistration> registered = CFakeXBridge::Registrations();
    ASSERT_EQ(1u, registered.size());
    EXPECT_EQ(&CXDBusDispatcher::WakeupHandler, registered[0].wakeup);
    EXPECT_EQ(&CXDBusDispatcher::BlockHandler, registered[0].block);
    auto* watch = static_cast<CXDBusDispatcher::CWatch*>(registered[0].data);
    EXPECT_EQ(registered[0].fd, watch->Descriptor());
    EXPECT_TRUE(watch->m_bReadable);

    m_Dispatcher.StopMonitoringWatches();
    EXPECT_TRUE(CFakeXBridge::Registrations().empty());
    m_Dispatcher.StopMonitoringWatches();
    EXPECT_FALSE(m_Dispatcher.IsMonitoring());
    EXPECT_TRUE(CFakeXBridge::Registrations().empty());
}

TEST_F(XDBusDispatcherTest, AWakeUpDispatchesOnlyWhenTheWatchsDescriptorIsReadable)
{
    m_Dispatcher.MonitorWatches();
    const std::vector<SFakeWakeupRegistration> registered = CFakeXBridge::Registrations();
    ASSERT_EQ(1u, registered.size());
    const int fd = registered[0].fd;
    ASSERT_LT(fd, 512);
    uint64_t withFd[8] = {};
    withFd[fd / 64] |= uint64_t(1) << (fd % 64);
    uint64_t withoutFd[8] = {};
    withoutFd[(fd + 1) / 64] |= uint64_t(1) << ((fd + 1) % 64);

    struct SCase
    {
        const char* what;
        int result;
        void* mask;
        int dispatches;
    };
    const SCase cases[] = {
        {"select: another descriptor", 1, withoutFd, 0},
        {"select: error result", -1, withFd, 0},
        {"descriptor: writable only", XBRIDGE_READY_WRITE, nullptr, 0},
        {"descriptor: error only", XBRIDGE_READY_ERROR, nullptr, 0},
        {"descriptor: readable", XBRIDGE_READY_READ, nullptr, 1},
        {"select: this descriptor", 1, withFd, 1},
    };
    int expected = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        registered[0].wakeup(registered[0].data, c.result, c.mask);
        expected += c.dispatches;
        EXPECT_EQ(expected, m_Dispatcher.m_iDispatches);
    }
    EXPECT_TRUE(m_Dispatcher.m_bAlwaysUnderInputLock);
    EXPECT_EQ(0, CFakeXBridge::InputLockDepth());
    // A dispatch with nothing to read comes back; the connection still works.
    EXPECT_TRUE(m_pConnection->connected());
}

TEST_F(XDBusDispatcherTest, PollResultsBecomeDBusWatchFlags)
{
    struct SCase
    {
        int revents;
        int flags;
    };
    const SCase cases[] = {
        {POLLIN, 1}, {POLLOUT, 2}, {POLLERR, 4}, {POLLHUP, 8}, {POLLIN | POLLHUP, 9}, {0, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.flags, CXDBusDispatcher::WatchFlagsFromPoll(c.revents)) << c.revents;
}

TEST_F(XDBusDispatcherTest, AClosedConnectionTakesItsWatchesOutOfTheServer)
{
    m_Dispatcher.MonitorWatches();
    ASSERT_EQ(1u, CFakeXBridge::Registrations().size());
    m_pConnection->disconnect();
    EXPECT_EQ(0u, m_Dispatcher.WatchCount());
    EXPECT_TRUE(CFakeXBridge::Registrations().empty());
}
}  // namespace
