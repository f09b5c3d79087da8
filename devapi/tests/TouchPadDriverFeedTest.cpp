// The touchpad object and its feed against the real driver in another process: the driver object
// and a touchpad in slot 0 behind the kernel D-Bus server on a private bus, numbering its packets
// into queue files in the test's root and posting the client's feed semaphore.
#include "TouchPadTestUtil.h"

#include "HostedDriverClient.h"
#include "QelDevice.h"

#include <atomic>
#include <future>
#include <memory>
#include <unistd.h>

class TouchPadDriverFeedTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Client.Start(error)) << error;
    }
    void TearDown() override { m_Client.Stop(); }

    CHostedDriverClient m_Client;
    CDriverFeedHost& m_Host = m_Client.Host();
};

TEST_F(TouchPadDriverFeedTest, TheDriversPacketsReachTheSinkInOrderFromItsQueue)
{
    ASSERT_TRUE(m_Host.SendPackets(3, 0, 10));
    CRecordingTouchPad pad(0xFFFFFFFE);
    ASSERT_EQ(0u, pad.GetDevice());
    ASSERT_TRUE(pad.PacketQueue().IsShared());
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    ASSERT_TRUE(pad.StartFeed(0));

    ASSERT_TRUE(m_Host.SendPackets(1, 0, 20));
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    EXPECT_EQ((std::vector<SDelivery>{{4, 0}}), pad.Deliveries());
    // The sink reads the packet of the number it was given.
    CTouchPadPacket packet(&pad, 4);
    EXPECT_TRUE(packet.m_bValid);
    EXPECT_EQ(20, packet.m_Record.X);

    // Packets of the second finger reach it only when asked for.
    pad.Clear();
    ASSERT_TRUE(m_Host.SendPackets(2, 1, 30));
    ASSERT_TRUE(m_Host.SendPackets(1, 0, 40));
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    const std::vector<SDelivery> deliveries = pad.Deliveries();
    ASSERT_FALSE(deliveries.empty());
    EXPECT_EQ((SDelivery{7, 0}), deliveries.back());
    for (const SDelivery& d : deliveries)
        EXPECT_TRUE(d.sequence == 7) << d;
    pad.CleanupFeed();
}

TEST_F(TouchPadDriverFeedTest, SharedMemoryAndTheDriversAnswersGiveTheSameRecords)
{
    ASSERT_TRUE(m_Host.SendPackets(4, 0, 100));
    ASSERT_TRUE(m_Host.SendPackets(2, 1, 200));
    CTouchPad mapped(0);
    ASSERT_TRUE(mapped.PacketQueue().IsShared());
    // The second object finds no file and asks the driver for every packet.
    unlink(CProcessedItemQueue::ConstructSharedQueueFilename(0, eQueuePackets).c_str());
    CTouchPad requested(0);
    ASSERT_FALSE(requested.PacketQueue().IsShared());
    for (uint32_t sequence : {1u, 3u, 5u, 6u, 0u})
    {
        const int32_t a = mapped.GetPacket(sequence);
        ASSERT_EQ(a, requested.GetPacket(sequence)) << sequence;
        ASSERT_EQ(sequence ? static_cast<int32_t>(sequence) : 6, a);
        CTouchPadPacket pa(&mapped, static_cast<uint32_t>(a));
        CTouchPadPacket pb(&requested, static_cast<uint32_t>(a));
        EXPECT_TRUE(pa.m_bValid);
        EXPECT_TRUE(pb.m_bValid);
        for (int k = 0; k < TPpacketBuffer::kWords; ++k)
            EXPECT_EQ(pa.m_Record.Words()[k], pb.m_Record.Words()[k])
                << "sequence " << sequence << " word " << k << " item " << std::hex << TPpacketBuffer::kItems[k];
    }
    // Beyond the newest the driver refuses, and the memory holds nothing of it.
    EXPECT_EQ(-1, mapped.GetPacket(9));
    EXPECT_EQ(-1, requested.GetPacket(9));
}

TEST_F(TouchPadDriverFeedTest, ADriverKilledMidFeedLeavesAClientThatStopsCleanly)
{
    CRecordingTouchPad pad(0);
    errno = 0;
    const bool setUp = pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr);
    ASSERT_TRUE(setUp) << errno << " device " << pad.GetDevice();
    ASSERT_TRUE(pad.StartFeed(0));
    ASSERT_TRUE(m_Host.SendPackets(2, 0, 5));
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    m_Host.Kill();
    // Requests fail now; reads of memory still see the last packets.
    uint32_t value = 0;
    EXPECT_FALSE(pad.GetValue(0x01000258, value));
    EXPECT_EQ(2, pad.GetPacket(0));
    std::future<bool> done = std::async(std::launch::async, [&] { return pad.CleanupFeed(); });
    ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(120)));
    EXPECT_TRUE(done.get());
    errno = 0;
    EXPECT_FALSE(pad.SelectDevice(0, 0));
}

TEST_F(TouchPadDriverFeedTest, ChangingTheReportingBitsLeavesTheCursorSuppressionHeld)
{
    CRecordingTouchPad pad(0);
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    ASSERT_TRUE(pad.StartFeed(0));
    ASSERT_TRUE(pad.SuppressCursor(1, 0x0100028E));
    uint32_t held = 0;
    ASSERT_TRUE(pad.GetValue(0x0100028E, held));
    ASSERT_EQ(1u, held);
    // Turning group or finger-less reporting off changes the driver's feed flags and nothing else.
    EXPECT_EQ(0u, pad.EnableFeedReporting(0, 0x20));
    EXPECT_EQ(0u, pad.EnableFeedReporting(0, 0x40));
    ASSERT_TRUE(pad.GetValue(0x0100028E, held));
    EXPECT_EQ(1u, held);
    uint32_t flags = 0;
    ASSERT_TRUE(pad.GetValue(0x01000258, flags));
    EXPECT_EQ(0x11u, flags);
    EXPECT_TRUE(pad.SuppressCursor(0, 0x0100028E));
    ASSERT_TRUE(pad.GetValue(0x0100028E, held));
    EXPECT_EQ(0u, held);
    EXPECT_TRUE(pad.CleanupFeed());
}

namespace
{
// Loads each packet it is told of into a packet of its own, on the feed thread, as the daemon's
// sink does.
class CLoadingSink : public _IQelDeviceEvents
{
public:
    explicit CLoadingSink(CLinuxQelDevice& device) : m_pDevice(&device) { device.CreatePacket(&m_pPacket); }
    ~CLoadingSink() override { ReleasePacketRef(m_pPacket); }
    HRESULT OnQelDevicePacket(int sequence) override
    {
        int x = -1;
        const HRESULT loaded = m_pDevice->LoadPacket(m_pPacket);
        m_pPacket->GetProperty(QEL_PACKET_X, &x);
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Loads.push_back({sequence, loaded, x, pthread_equal(pthread_self(), m_Client) != 0});
        }
        m_Changed.notify_all();
        return S_OK;
    }
    struct SLoad
    {
        int sequence;
        HRESULT loaded;
        int x;
        bool onClientThread;
        bool operator==(const SLoad& o) const
        {
            return sequence == o.sequence && loaded == o.loaded && x == o.x && onClientThread == o.onClientThread;
        }
    };
    std::vector<SLoad> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_Loads.size() >= count; });
        return m_Loads;
    }

    IQelDevice* m_pDevice;
    IQelPacket* m_pPacket = nullptr;
    pthread_t m_Client = pthread_self();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<SLoad> m_Loads;
};

std::ostream& operator<<(std::ostream& out, const CLoadingSink::SLoad& l)
{
    return out << "(" << l.sequence << ", " << std::hex << l.loaded << std::dec << ", " << l.x << ", "
               << l.onClientThread << ")";
}

// Clears the device's sink from another thread, as a host tearing down does; fails when that does
// not end within a generous bound.
::testing::AssertionResult SinkClearedInTime(IQelDevice& device)
{
    std::future<HRESULT> done =
        std::async(std::launch::async, [&] { return device.SetSynchronousNotification(nullptr); });
    if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
        return ::testing::AssertionFailure() << "clearing the sink did not end";
    const HRESULT result = done.get();
    if (result != S_OK)
        return ::testing::AssertionFailure() << "clearing the sink gave " << std::hex << result;
    return ::testing::AssertionSuccess();
}
}  // namespace

TEST_F(TouchPadDriverFeedTest, TheDeviceObjectsSinkLoadsEachPacketOnTheFeedThread)
{
    CLinuxQelDevice device;
    ASSERT_EQ(0u, device.TouchPad().GetDevice());
    CLoadingSink sink(device);
    ASSERT_EQ(S_OK, device.SetSynchronousNotification(&sink));
    ASSERT_TRUE(device.TouchPad().IsFeedStarted());

    ASSERT_TRUE(m_Host.SendPackets(1, 0, 10));
    ASSERT_EQ(1u, sink.WaitFor(1).size());
    ASSERT_TRUE(m_Host.SendPackets(1, 0, 20));
    EXPECT_EQ((std::vector<CLoadingSink::SLoad>{{1, S_OK, 10, false}, {2, S_OK, 20, false}}), sink.WaitFor(2));
    // Loads of the client's own find nothing left.
    EXPECT_EQ(static_cast<HRESULT>(0x80004005), device.LoadPacket(sink.m_pPacket));

    ASSERT_EQ(S_OK, device.SetSynchronousNotification(nullptr));
    EXPECT_FALSE(device.TouchPad().IsFeedStarted());
}

TEST_F(TouchPadDriverFeedTest, ADriverKilledUnderADeviceObjectGivesStatusWords)
{
    CLinuxQelDevice device;
    CLoadingSink sink(device);
    ASSERT_EQ(S_OK, device.SetSynchronousNotification(&sink));
    ASSERT_TRUE(m_Host.SendPackets(1, 0, 10));
    ASSERT_EQ(1u, sink.WaitFor(1).size());
    m_Host.Kill();

    int value = 0;
    EXPECT_EQ(E_INVALIDARG, device.GetProperty(0x10000112, &value));
    EXPECT_EQ(static_cast<HRESULT>(0x80004005), device.ForceMotion(1, 1, 0));
    // The suppression block is memory the driver left behind: it still takes the cursor.
    EXPECT_EQ(S_OK, device.Acquire(0));
    EXPECT_EQ(static_cast<uint32_t>(getpid()), device.TouchPad().Suppression().GetSuppressingConnection());
    EXPECT_EQ(S_OK, device.Unacquire());
    EXPECT_EQ(0u, device.TouchPad().Suppression().GetSuppressingConnection());
    EXPECT_EQ(static_cast<HRESULT>(0x80004005), device.Select(0));
    // Tearing the feed down ends within a bound.
    EXPECT_TRUE(SinkClearedInTime(device));
}

TEST_F(TouchPadDriverFeedTest, PacketsSentBackToBackArriveEachOnceAndInOrder)
{
    CRecordingTouchPad pad(0);
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    ASSERT_TRUE(pad.StartFeed(0));
    // The first packet is delivered alone; the feed thread stays in its sink while the driver
    // numbers three more, so that its next pass finds them all at once.
    std::promise<void> inSink;
    std::promise<void> leave;
    std::shared_future<void> left = leave.get_future().share();
    pad.SetSink([&](uint32_t sequence) {
        if (sequence == 1)
        {
            inSink.set_value();
            left.wait();
        }
    });
    ASSERT_TRUE(m_Host.SendPackets(1, 0, 10));
    ASSERT_EQ(std::future_status::ready, inSink.get_future().wait_for(std::chrono::seconds(20)));
    ASSERT_TRUE(m_Host.SendPackets(3, 0, 11));
    leave.set_value();
    ASSERT_TRUE(pad.WaitForDeliveries(4)) << ::testing::PrintToString(pad.Deliveries());
    // And a longer burst, however the thread's passes fall.
    ASSERT_TRUE(m_Host.SendPackets(40, 0, 14));
    ASSERT_TRUE(pad.WaitForDeliveries(44)) << ::testing::PrintToString(pad.Deliveries());
    const std::vector<SDelivery> deliveries = pad.Deliveries();
    ASSERT_EQ(44u, deliveries.size());
    for (uint32_t i = 0; i < deliveries.size(); ++i)
    {
        EXPECT_EQ(i + 1, deliveries[i].sequence) << "delivery " << i;
        CTouchPadPacket packet(&pad, deliveries[i].sequence);
        EXPECT_EQ(static_cast<int32_t>(10 + i), packet.m_Record.X) << "delivery " << i;
    }
    pad.CleanupFeed();
}

namespace
{
// A sink that can hold the feed thread inside its first call, or clear the device's sink from
// inside a call. It notes a call that was still running after a clearing of the sink returned.
class CHoldingSink : public _IQelDeviceEvents
{
public:
    HRESULT OnQelDevicePacket(int /*sequence*/) override
    {
        ++m_Calls;
        if (m_bClearFromInside)
            m_ClearedInside = m_pDevice->SetSynchronousNotification(nullptr);
        if (m_bHold && !m_bEntered.exchange(true))
        {
            m_Entered.set_value();
            m_Released.wait_for(std::chrono::seconds(60));
        }
        if (m_bClearReturned)
            m_bRanPastClear = true;
        if (m_Calls == 1)
            m_Left.set_value();
        return S_OK;
    }
    void Release()
    {
        if (!m_bReleased.exchange(true))
            m_Release.set_value();
    }
    bool WaitUntilEntered() { return Ready(m_EnteredFuture, 20); }
    bool WaitUntilFirstCallLeft() { return Ready(m_LeftFuture, 60); }

    IQelDevice* m_pDevice = nullptr;
    bool m_bHold = false;
    bool m_bClearFromInside = false;
    std::atomic<int> m_Calls{0};
    std::atomic<HRESULT> m_ClearedInside{-1};
    std::atomic<bool> m_bClearReturned{false};
    std::atomic<bool> m_bRanPastClear{false};

private:
    static bool Ready(std::future<void>& future, int seconds)
    {
        return future.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
    }

    std::atomic<bool> m_bEntered{false};
    std::atomic<bool> m_bReleased{false};
    std::promise<void> m_Entered;
    std::future<void> m_EnteredFuture = m_Entered.get_future();
    std::promise<void> m_Release;
    std::shared_future<void> m_Released = m_Release.get_future().share();
    std::promise<void> m_Left;
    std::future<void> m_LeftFuture = m_Left.get_future();
};

CHoldingSink* g_pHeldSink = nullptr;

// The feed's join hook: a clearing that waits for the feed thread lets the held call go on.
void ReleaseHeldSinkOnJoin(int phase, int* /*cookie*/)
{
    if (phase == 0 && g_pHeldSink)
        g_pHeldSink->Release();
}
}  // namespace

TEST_F(TouchPadDriverFeedTest, ClearingTheSinkWaitsForTheCallUnderWay)
{
    // The driver gone (the device no longer present) must not let the clearing return early.
    for (bool killed : {false, true})
    {
        SCOPED_TRACE(killed ? "driver killed" : "driver serving");
        CLinuxQelDevice device;
        CHoldingSink sink;
        sink.m_bHold = true;
        g_pHeldSink = &sink;
        device.TouchPad().m_pfnJoinHook = ReleaseHeldSinkOnJoin;
        ASSERT_EQ(S_OK, device.SetSynchronousNotification(&sink));
        ASSERT_TRUE(m_Host.SendPackets(1, 0, 10));
        ASSERT_TRUE(sink.WaitUntilEntered());
        if (killed)
            m_Host.Kill();
        std::future<HRESULT> cleared = std::async(std::launch::async, [&] {
            const HRESULT result = device.SetSynchronousNotification(nullptr);
            sink.m_bClearReturned = true;
            sink.Release();
            return result;
        });
        ASSERT_EQ(std::future_status::ready, cleared.wait_for(std::chrono::seconds(120)));
        EXPECT_EQ(S_OK, cleared.get());
        ASSERT_TRUE(sink.WaitUntilFirstCallLeft());
        EXPECT_FALSE(sink.m_bRanPastClear);
        EXPECT_EQ(1, sink.m_Calls);
        g_pHeldSink = nullptr;
    }
}

TEST_F(TouchPadDriverFeedTest, ASinkThatClearsItselfEndsItsFeedThread)
{
    CLinuxQelDevice device;
    CHoldingSink first;
    first.m_pDevice = &device;
    first.m_bClearFromInside = true;
    ASSERT_EQ(S_OK, device.SetSynchronousNotification(&first));
    ASSERT_TRUE(m_Host.SendPackets(1, 0, 10));
    ASSERT_TRUE(first.WaitUntilFirstCallLeft());
    EXPECT_EQ(S_OK, first.m_ClearedInside);

    // The next sink gets each packet once from one feed thread, and clearing it returns: a thread
    // left over from the first feed would take wake-ups meant for the new one.
    CLoadingSink second(device);
    ASSERT_EQ(S_OK, device.SetSynchronousNotification(&second));
    for (int32_t x : {20, 21, 22, 23, 24, 25})
        ASSERT_TRUE(m_Host.SendPackets(1, 0, x));
    const std::vector<CLoadingSink::SLoad> loads = second.WaitFor(6);
    ASSERT_EQ(6u, loads.size());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((CLoadingSink::SLoad{i + 2, S_OK, 20 + i, false}), loads[static_cast<size_t>(i)]);
    EXPECT_TRUE(SinkClearedInTime(device));
    EXPECT_EQ(1, first.m_Calls);
}
