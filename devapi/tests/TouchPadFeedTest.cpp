// The packet feed against the in-process driver stand-in: its requests and semaphore, the feed
// thread's catch-up, the delivery rules and the interlock, the feed timer, the window procedure,
// tear-down with the host's join hook, and the two ways of reading packets.
#include "TouchPadTestUtil.h"

#include "Paths.h"

#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

uint32_t g_ulClock = 0;
uint32_t TestClock() { return g_ulClock; }

std::vector<SDelivery> Range(uint32_t from, uint32_t to)
{
    std::vector<SDelivery> deliveries;
    for (uint32_t i = from; i <= to; ++i)
        deliveries.push_back({i, to - i});
    return deliveries;
}

std::vector<SDelivery> Tail(const std::vector<SDelivery>& all, size_t from)
{
    return std::vector<SDelivery>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}
}  // namespace

class TouchPadFeedTest : public TouchPadTest
{
protected:
    // Packets 1..newest exist; the feed is started and has delivered the newest.
    void Start(CRecordingTouchPad& pad, uint32_t newest, int fromTouchDown = 0, uint32_t flags = 0x08)
    {
        AddPackets(newest);
        ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, flags, nullptr));
        ASSERT_TRUE(pad.StartFeed(fromTouchDown));
        m_Driver.PostFeeds();
    }
    // Posts and waits for count more deliveries; returns what arrived since the post.
    std::vector<SDelivery> PostAndWait(CRecordingTouchPad& pad, size_t count)
    {
        const size_t before = pad.Deliveries().size();
        m_Driver.PostFeeds();
        EXPECT_TRUE(pad.WaitForDeliveries(before + count));
        return Tail(pad.Deliveries(), before);
    }
};

TEST_F(TouchPadFeedTest, TheFeedsRequestsAndItsPrivateSemaphore)
{
    CRecordingTouchPad pad(0);
    m_Driver.ClearRequests();
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    const uint64_t number = pad.GetFeedSemaphoreNumber();
    const uint32_t connection = static_cast<uint32_t>(pad.GetHandle());
    EXPECT_EQ(number, m_Driver.FeedSemaphore(connection));
    EXPECT_EQ(static_cast<uint64_t>(getpid()) & 0x3FFFFF, number >> 10);
    struct stat file;
    const std::string path = "/dev/shm/sem.qelv" + std::to_string(number);
    ASSERT_EQ(0, stat(path.c_str(), &file));
    EXPECT_EQ(0600u, file.st_mode & 0777);
    std::vector<SFakeRequest> sets = RequestsOf(API_REQUEST_SET);
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ(28u, sets[0].inBytes);
    EXPECT_EQ((std::vector<uint32_t>{0x0100000A, 0x0100025C, 0x01000258}), sets[0].items);
    EXPECT_EQ((std::vector<uint32_t>{0, static_cast<uint32_t>(number), 0x80000000}), sets[0].values);
    EXPECT_TRUE(pad.HasFeedThread());

    m_Driver.ClearRequests();
    ASSERT_TRUE(pad.StartFeed(0));
    ASSERT_TRUE(pad.StopFeed());
    ASSERT_TRUE(pad.StopFeed());
    EXPECT_EQ((std::vector<uint32_t>{0x80000011, 0x80000000}), WritesOf(0x01000258));

    // A second set-up replaces the first; clean-up removes the semaphore at both ends.
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    const uint64_t second = pad.GetFeedSemaphoreNumber();
    EXPECT_NE(0, stat(path.c_str(), &file));
    EXPECT_NE(number, second);
    ASSERT_TRUE(pad.CleanupFeed());
    EXPECT_EQ(0u, m_Driver.FeedSemaphore(connection));
    EXPECT_NE(0, stat(("/dev/shm/sem.qelv" + std::to_string(second)).c_str(), &file));
    EXPECT_FALSE(pad.HasFeedThread());
    EXPECT_FALSE(pad.StartFeed(0));
    EXPECT_FALSE(pad.StopFeed());

    // Notifications only: no semaphore, no thread, nothing to start.
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x0C, nullptr));
    EXPECT_EQ(0u, pad.GetFeedSemaphoreNumber());
    EXPECT_FALSE(pad.HasFeedThread());
    EXPECT_FALSE(pad.StartFeed(0));
    pad.CleanupFeed();

    // An absent device has no feed.
    m_Driver.deviceTypes[0] = 0;
    errno = 0;
    EXPECT_FALSE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    EXPECT_EQ(-3, errno);
}

TEST_F(TouchPadFeedTest, TheFeedThreadCatchesUpFromTheLastDeliveredPacket)
{
    CRecordingTouchPad pad(0);
    Start(pad, 100);
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    EXPECT_EQ((std::vector<SDelivery>{{100, 0}}), pad.Deliveries());

    struct SStep
    {
        const char* name;
        bool restart;  // the driver numbers from 1 again
        uint32_t add;
        std::vector<SDelivery> expected;
    };
    const SStep steps[] = {
        {"newest 105 after 100", false, 5, Range(101, 105)},
        {"one new packet", false, 1, {{106, 0}}},
        {"nothing new, then one", false, 0, {}},
        {"the sentinel", false, 1, {{107, 0}}},
        {"newest 50 after 107", true, 50, {{50, 0}}},
        {"and on from there", false, 2, Range(51, 52)},
    };
    for (const SStep& step : steps)
    {
        if (step.restart)
            m_Driver.ClearQueues();
        AddPackets(step.add);
        if (step.expected.empty())
        {
            // Nothing may arrive: the next step's single packet shows what did.
            m_Driver.PostFeeds();
            continue;
        }
        EXPECT_EQ(step.expected, PostAndWait(pad, step.expected.size())) << step.name;
    }
    EXPECT_EQ(1 + 5 + 1 + 1 + 1 + 2, pad.Deliveries().size());
}

TEST_F(TouchPadFeedTest, AStartFromTouchDownDeliversTheWholeTouch)
{
    m_Driver.touchDownPacket = 190;
    for (int fromTouchDown : {1, 0})
    {
        CRecordingTouchPad pad(0);
        m_Driver.ClearQueues();
        Start(pad, 200, fromTouchDown);
        const std::vector<SDelivery> expected = fromTouchDown ? Range(190, 200) : std::vector<SDelivery>{{200, 0}};
        ASSERT_TRUE(pad.WaitForDeliveries(expected.size()));
        EXPECT_EQ(expected, pad.Deliveries()) << fromTouchDown;
        EXPECT_EQ(200u, pad.GetLastDelivered());
    }
    // No finger-down packet known: only the newest.
    m_Driver.touchDownPacket = 0;
    CRecordingTouchPad pad(0);
    m_Driver.ClearQueues();
    Start(pad, 20, 1);
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    EXPECT_EQ((std::vector<SDelivery>{{20, 0}}), pad.Deliveries());
}

TEST_F(TouchPadFeedTest, AStartSkipsWhatCameBeforeItAndDeliversEverythingAfter)
{
    CRecordingTouchPad pad(0);
    AddPackets(100);
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    ASSERT_TRUE(pad.StartFeed(0));
    // Three packets before the thread's first pass: all of them, none of the hundred before.
    AddPackets(3);
    EXPECT_EQ(Range(101, 103), PostAndWait(pad, 3));
    // A start again after a stop skips what came while the feed was stopped.
    ASSERT_TRUE(pad.StopFeed());
    AddPackets(5);
    ASSERT_TRUE(pad.StartFeed(0));
    AddPackets(2);
    EXPECT_EQ(Range(109, 110), PostAndWait(pad, 2));
    // A single packet after a start leaves nothing standing that a later burst would skip.
    ASSERT_TRUE(pad.StopFeed());
    ASSERT_TRUE(pad.StartFeed(0));
    AddPackets(1);
    EXPECT_EQ((std::vector<SDelivery>{{111, 0}}), PostAndWait(pad, 1));
    AddPackets(3);
    EXPECT_EQ(Range(112, 114), PostAndWait(pad, 3));
}

TEST_F(TouchPadFeedTest, AnOverwrittenPacketSkipsToTheNewest)
{
    m_Driver.CreateQueues(0, 64);
    CRecordingTouchPad pad(0);
    Start(pad, 100);
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    // 101 to 105 are gone when the thread looks: 165 to 169 took their slots.
    AddPackets(69);
    EXPECT_EQ((std::vector<SDelivery>{{169, 0}}), PostAndWait(pad, 1));
    AddPackets(1);
    EXPECT_EQ((std::vector<SDelivery>{{170, 0}}), PostAndWait(pad, 1));
}

TEST_F(TouchPadFeedTest, PostsThatArriveDuringAPassGiveOneMorePass)
{
    // The request path, so that every pass shows as a read of the newest.
    m_Driver.CreateQueues(0, 640, false);
    CRecordingTouchPad pad(0);
    ASSERT_FALSE(pad.PacketQueue().IsShared());
    std::promise<void> entered;
    std::promise<void> second;
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    int passes = 0;
    // Reads of the newest on the feed thread only: the start reads it too, on this thread.
    const std::thread::id client = std::this_thread::get_id();
    m_Driver.hook = [&](const SFakeRequest& r, std::vector<uint8_t>&, uint32_t&) {
        if (r.items.size() > 2 && r.items[1] == 0x01000001 && r.outSize == 128 && std::this_thread::get_id() != client)
        {
            ++passes;
            if (passes == 1)
            {
                entered.set_value();
                released.wait();
            }
            else if (passes == 2)
                second.set_value();
        }
        return false;
    };
    Start(pad, 10);
    entered.get_future().wait();
    // Three posts while the thread is busy with the first.
    m_Driver.PostFeeds();
    m_Driver.PostFeeds();
    m_Driver.PostFeeds();
    go.set_value();
    ASSERT_EQ(std::future_status::ready, second.get_future().wait_for(std::chrono::seconds(60)));
    // The second pass took all three: none is left for a third.
    sem_t* semaphore = sem_open(TouchPadSemaphoreName(pad.GetFeedSemaphoreNumber()).c_str(), 0);
    ASSERT_NE(SEM_FAILED, semaphore);
    int value = -1;
    sem_getvalue(semaphore, &value);
    sem_close(semaphore);
    EXPECT_EQ(0, value);
    EXPECT_EQ((std::vector<SDelivery>{{10, 0}}), pad.Deliveries());
    pad.CleanupFeed();
    m_Driver.hook = nullptr;
}

TEST_F(TouchPadFeedTest, DeliveryFollowsTheFingerAndSinkRules)
{
    struct SCase
    {
        int32_t finger;
        uint32_t flags;
        bool sink;
        bool delivered;
    };
    const SCase cases[] = {
        {0, 0, false, true},       {1, 0, false, false},     {1, 0x10, false, true},   {-1, 0, false, false},
        {-1, 0x20, false, true},   {-1, 0x10, false, false}, {10, 0x30, false, false}, {9, 0x10, false, true},
        {0, 0x30, true, false},
    };
    int sink = 0;
    for (const SCase& c : cases)
    {
        CRecordingTouchPad pad(0);
        ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08 | c.flags, c.sink ? &sink : nullptr));
        const uint32_t sequence = m_Driver.AddPacket(TestPacket(1, c.finger));
        ASSERT_EQ(static_cast<int32_t>(sequence), pad.GetPacket(sequence));
        pad.SendFeedPacket(sequence, 3);
        EXPECT_EQ(c.delivered ? 1u : 0u, pad.Deliveries().size()) << c.finger << " " << c.flags << " " << c.sink;
        if (c.delivered)
        {
            EXPECT_EQ((SDelivery{sequence, 3}), pad.Deliveries()[0]);
        }
        EXPECT_EQ(c.sink ? 0x02u : 0u, pad.GetFeedFlags() & 0x02);
    }
}

TEST_F(TouchPadFeedTest, ReportingBitsNeedTheDevicesCapabilities)
{
    m_Driver.SetValue(0, 0x010000D5, 0x100);
    CRecordingTouchPad pad(0);
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    EXPECT_EQ(0x80070057u, pad.EnableFeedReporting(1, 0x40));
    EXPECT_EQ(0x80070057u, pad.EnableFeedReporting(1, 0x20));
    EXPECT_EQ(0x08u, pad.GetFeedFlags());
    EXPECT_EQ(0u, pad.EnableFeedReporting(1, 0x10));
    EXPECT_EQ(0x18u, pad.GetFeedFlags());

    // Once started, the driver's flags follow.
    ASSERT_TRUE(pad.StartFeed(0));
    m_Driver.SetValue(0, 0x01000380, 1);
    m_Driver.ClearRequests();
    EXPECT_EQ(0u, pad.EnableFeedReporting(1, 0x40));
    EXPECT_EQ(0x58u, pad.GetFeedFlags());
    EXPECT_EQ(3u, pad.Rings().GetPacketsPerSlot());
    EXPECT_NE(nullptr, pad.Rings().GetGroupRequest());
    EXPECT_EQ((std::vector<uint32_t>{0x80000000 | 0x11 | 0x40}), WritesOf(0x01000258));
    m_Driver.ClearRequests();
    EXPECT_EQ(0u, pad.EnableFeedReporting(0, 0x10));
    EXPECT_EQ((std::vector<uint32_t>{0x80000051}), WritesOf(0x01000258));
    EXPECT_EQ(0u, pad.EnableFeedReporting(0, 0x40));
    EXPECT_EQ(1u, pad.Rings().GetPacketsPerSlot());
    EXPECT_EQ(0x08u, pad.GetFeedFlags());
}

TEST_F(TouchPadFeedTest, TheInterlockAllowsTheNextPacket)
{
    CRecordingTouchPad pad(0);
    Start(pad, 3, 0, 0x08 | 0x01);
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    EXPECT_EQ(1, pad.IsNextPacketAllowed());
    ASSERT_EQ(1, pad.GetPacket(1));
    ASSERT_EQ(2, pad.GetPacket(2));
    pad.Clear();

    // A consumed packet asks for the one after it, delivered again with what is pending.
    EXPECT_TRUE(pad.AllowNextPacket(1));
    EXPECT_EQ((std::vector<SDelivery>{{2, 1}}), pad.Deliveries());
    // The next is not in the rings: the last delivered stands in, and nothing is redelivered.
    pad.Clear();
    EXPECT_TRUE(pad.AllowNextPacket(3));
    EXPECT_TRUE(pad.Deliveries().empty());
    EXPECT_EQ(1, pad.IsNextPacketAllowed());

    // The default arrival hook closes the interlock while a feed message is set.
    CTouchPad plain(0);
    ASSERT_TRUE(plain.SetupFeed(nullptr, 0x400, 0, 0x08 | 0x01, nullptr));
    ASSERT_TRUE(plain.StartFeed(0));
    EXPECT_EQ(1, plain.IsNextPacketAllowed());
    plain.OnPacketArrival(3);
    EXPECT_EQ(0, plain.IsNextPacketAllowed());
    ASSERT_EQ(3, plain.GetPacket(3));
    ASSERT_EQ(2, plain.GetPacket(2));
    // Packet 3 is delivered again, and its arrival closes the interlock once more.
    EXPECT_TRUE(plain.AllowNextPacket(2));
    EXPECT_EQ(0, plain.IsNextPacketAllowed());
    EXPECT_TRUE(plain.AllowNextPacket(3));
    EXPECT_EQ(1, plain.IsNextPacketAllowed());

    // Only for interlocked feeds without groups.
    CRecordingTouchPad open(0);
    ASSERT_TRUE(open.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    ASSERT_EQ(2, open.GetPacket(2));
    EXPECT_FALSE(open.AllowNextPacket(1));
}

TEST_F(TouchPadFeedTest, TheWindowProcedureAndTheFeedTimer)
{
    CTouchPad::s_pfnFeedClock = TestClock;
    g_ulClock = 1000;
    CRecordingTouchPad pad(0);
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    const uint32_t sequence = m_Driver.AddPacket(TestPacket(1));
    ASSERT_EQ(1, pad.GetPacket(sequence));
    pad.SendFeedPacket(sequence, 5);
    EXPECT_EQ(5u, pad.GetPendingCount());
    EXPECT_EQ(1u, CTouchPad::WndProc(nullptr, 0x8000, &pad, 9));
    EXPECT_EQ(4u, pad.GetPendingCount());
    EXPECT_EQ((SDelivery{9, 4}), pad.Deliveries().back());
    EXPECT_EQ(1u, CTouchPad::WndProc(nullptr, 0x8001, &pad, 0x20));
    EXPECT_EQ((std::vector<uint32_t>{0x20}), pad.Reasons());
    pad.m_FeedTimer.userValue = 42;
    EXPECT_EQ(1u, CTouchPad::WndProc(nullptr, 0x8002, &pad, 3));
    EXPECT_EQ(1u, CTouchPad::WndProc(nullptr, 0x1234, &pad, 3));
    EXPECT_EQ((std::vector<SDelivery>{{42, 3}}), pad.TimerCalls());

    // Whole periods since the last tick.
    pad.ResetFeedTimer();
    pad.m_FeedTimer.on = 1;
    pad.m_FeedTimer.userValue = 7;
    g_ulClock += 4999;
    pad.ProcessFeedTimer();
    g_ulClock += 7001;
    pad.ProcessFeedTimer();
    g_ulClock += 5000;
    pad.ProcessFeedTimer();
    EXPECT_EQ((std::vector<SDelivery>{{42, 3}, {7, 2}, {7, 1}}), pad.TimerCalls());

    // The feed thread ticks it on its wake-ups, but never for a sink.
    pad.StartFeed(0);
    g_ulClock += 10000;
    AddPackets(1);
    PostAndWait(pad, 1);
    EXPECT_EQ((SDelivery{7, 2}), pad.TimerCalls().back());
    int sink = 0;
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, &sink));
    pad.m_FeedTimer.on = 1;
    g_ulClock += 10000;
    pad.ProcessFeedTimer();
    EXPECT_EQ(4u, pad.TimerCalls().size());
}

namespace
{
struct SHookCall
{
    int phase;
    int* cookie;
    int value;
};
std::vector<SHookCall> g_HookCalls;
std::promise<void>* g_pJoinStarted = nullptr;

void RecordJoin(int phase, int* cookie)
{
    g_HookCalls.push_back({phase, cookie, *cookie});
    *cookie = 5;
    if (phase == 0 && g_pJoinStarted)
        g_pJoinStarted->set_value();
}
}  // namespace

TEST_F(TouchPadFeedTest, TearDownJoinsTheThreadWithoutTheLockAnInterlockedSinkNeeds)
{
    CRecordingTouchPad pad(0);
    pad.m_pfnJoinHook = RecordJoin;
    g_HookCalls.clear();
    std::promise<void> entered;
    std::promise<void> joinStarted;
    g_pJoinStarted = &joinStarted;
    std::shared_future<void> joining = joinStarted.get_future().share();
    std::atomic<bool> allowed(false);
    pad.SetSink([&](uint32_t sequence) {
        if (sequence != 5)
            return;
        entered.set_value();
        // The host's sink asks for the next packet once the host has started tearing down.
        joining.wait();
        allowed = pad.AllowNextPacket(sequence);
    });
    Start(pad, 5, 0, 0x08 | 0x01);
    entered.get_future().wait();

    // The host tears the feed down holding the object's lock itself.
    std::future<bool> done = std::async(std::launch::async, [&] {
        pad.Lock();
        pad.Lock();
        const bool cleaned = pad.CleanupFeed();
        pad.Unlock();
        pad.Unlock();
        return cleaned;
    });
    ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(60)));
    EXPECT_TRUE(done.get());
    EXPECT_TRUE(allowed);
    EXPECT_FALSE(pad.HasFeedThread());
    ASSERT_EQ(2u, g_HookCalls.size());
    EXPECT_EQ(0, g_HookCalls[0].phase);
    EXPECT_EQ(0, g_HookCalls[0].value);
    EXPECT_EQ(1, g_HookCalls[1].phase);
    EXPECT_EQ(g_HookCalls[0].cookie, g_HookCalls[1].cookie);
    EXPECT_EQ(5, g_HookCalls[1].value);
    g_pJoinStarted = nullptr;
    // Tearing down without a thread calls no hook.
    EXPECT_TRUE(pad.DestroyFeedThread());
    EXPECT_EQ(2u, g_HookCalls.size());
}

TEST_F(TouchPadFeedTest, SharedMemoryAndRequestsGiveTheSameRecords)
{
    m_Driver.SetValue(0, 0x01000380, 1);
    m_Driver.SetValue(0, 0x010000D5, 0x900);
    CTouchPad mapped(0);
    ASSERT_TRUE(mapped.PacketQueue().IsShared());
    // The second object finds no files and reads by request.
    unlink(CProcessedItemQueue::ConstructSharedQueueFilename(0, eQueuePackets).c_str());
    unlink(CProcessedItemQueue::ConstructSharedQueueFilename(0, eQueueGroups).c_str());
    CTouchPad requested(0);
    ASSERT_FALSE(requested.PacketQueue().IsShared());
    ASSERT_FALSE(requested.GroupQueue().IsShared());

    SProcessedPacket inverted = TestPacket(7, 0);
    inverted.ExtendedState |= eESFiltersSwapped;
    m_Driver.AddPacket(TestPacket(5, 0));
    m_Driver.AddPacket(inverted);
    m_Driver.AddPacket(TestPacket(6, -1));
    m_Driver.AddPacket(TestPacket(8, 2));
    for (uint32_t sequence : {1u, 2u, 3u, 4u, 0u})
    {
        const int32_t a = mapped.GetPacket(sequence);
        const int32_t b = requested.GetPacket(sequence);
        ASSERT_EQ(a, b) << sequence;
        ASSERT_EQ(sequence ? static_cast<int32_t>(sequence) : 4, a);
        CTouchPadPacket pa(&mapped, static_cast<uint32_t>(a));
        CTouchPadPacket pb(&requested, static_cast<uint32_t>(b));
        EXPECT_TRUE(pa.m_bValid);
        EXPECT_EQ(0, std::memcmp(&pa.m_Record, &pb.m_Record, sizeof pa.m_Record)) << sequence;
    }
    CTouchPadPacket second(&mapped, 2);
    EXPECT_EQ(1, second.m_Record.FingerIndex);
    EXPECT_EQ(7000 + 7, second.m_Record.X);

    // Groups: three packets (fingers 0, 1 and none) and their value pairs.
    for (CTouchPad* pad : {&mapped, &requested})
    {
        ASSERT_TRUE(pad->SetupFeed(nullptr, 0, 0, 0x08, nullptr));
        ASSERT_TRUE(pad->StartFeed(0));
        ASSERT_EQ(0u, pad->EnableFeedReporting(1, 0x40));
    }
    SProcessedPacket none = TestPacket(13, -1);
    const uint32_t group = m_Driver.AddGroup({TestPacket(11, 0), TestPacket(12, 1), none}, {1, 2}, {3, 4});
    for (uint32_t sequence : {group, 0u})
    {
        ASSERT_EQ(static_cast<int32_t>(group), mapped.GetPacket(sequence));
        ASSERT_EQ(static_cast<int32_t>(group), requested.GetPacket(sequence));
        CTouchPadPacket pa[CTouchPadPacketBuffers::kMaxPacketsPerSlot];
        CTouchPadPacket pb[CTouchPadPacketBuffers::kMaxPacketsPerSlot];
        CTouchPadGroup ga, gb;
        ASSERT_TRUE(mapped.GetGroup(group, pa, &ga));
        ASSERT_TRUE(requested.GetGroup(group, pb, &gb));
        for (int i = 0; i < 3; ++i)
        {
            if (sequence == 0)
                pb[i].m_Record.Echo = pa[i].m_Record.Echo;
            EXPECT_EQ(0, std::memcmp(&pa[i].m_Record, &pb[i].m_Record, sizeof pa[i].m_Record)) << i;
            EXPECT_EQ(group, pa[i].m_Record.GroupSequenceNumber);
        }
        EXPECT_EQ(12000 + 7, pa[1].m_Record.X);
        EXPECT_EQ(-1, pa[2].m_Record.FingerIndex);
        EXPECT_EQ(group, ga.m_Record.GroupSequence);
        EXPECT_EQ(gb.m_Record.GroupSequence, ga.m_Record.GroupSequence);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(gb.m_Record.Values[k].First, ga.m_Record.Values[k].First) << k;
            EXPECT_EQ(gb.m_Record.Values[k].Second, ga.m_Record.Values[k].Second) << k;
        }
        EXPECT_EQ(2u, ga.m_Record.Values[1].First);
        EXPECT_EQ(4u, ga.m_Record.Values[1].Second);
    }
}

TEST_F(TouchPadFeedTest, BadAnswersAndBadQueuesGiveFailedReads)
{
    CTouchPad mapped(0);
    unlink(CProcessedItemQueue::ConstructSharedQueueFilename(0, eQueuePackets).c_str());
    CTouchPad requested(0);
    AddPackets(5);
    ASSERT_EQ(3, requested.GetPacket(3));

    struct SCase
    {
        const char* name;
        std::vector<uint8_t> reply;
        uint32_t status;
    };
    std::vector<uint8_t> stale(128, 0);
    stale[4] = 3;   // the echo of 3 with the packet of 4
    stale[12] = 4;
    const SCase cases[] = {
        {"short", {0, 0, 0, 0, 3, 0, 0, 0}, API_SUCCESS},
        {"stale", stale, API_SUCCESS},
        {"failed", std::vector<uint8_t>(128, 3), API_E_SEQUENCE_AHEAD},
        {"empty", {}, API_SUCCESS},
    };
    for (const SCase& c : cases)
    {
        m_Driver.hook = [&](const SFakeRequest&, std::vector<uint8_t>& reply, uint32_t& status) {
            reply = c.reply;
            status = c.status;
            return true;
        };
        EXPECT_EQ(-1, requested.GetPacket(3)) << c.name;
    }
    m_Driver.hook = nullptr;
    m_Driver.throwAll = true;
    EXPECT_EQ(-1, requested.GetPacket(3));
    m_Driver.throwAll = false;

    // Nonsense in the queue header: a capacity the file cannot hold reads as no queue.
    ASSERT_EQ(5, mapped.GetPacket(5));
    SQueueHeader* header = const_cast<SQueueHeader*>(m_Driver.Queue().GetHeader());
    header->Capacity = 0xFFFFFFF0;
    EXPECT_EQ(-1, mapped.GetPacket(5));
    EXPECT_EQ(-1, mapped.GetPacket(0));
    header->Capacity = 640;
    header->NewestSequence = 0xFFFFFFFF;
    EXPECT_EQ(-1, mapped.GetPacket(0));
    header->NewestSequence = 5;
    EXPECT_EQ(5, mapped.GetPacket(0));
}

TEST_F(TouchPadFeedTest, ADriverThatGoesAwayMidFeedStopsNothing)
{
    m_Driver.CreateQueues(0, 640, false);
    CRecordingTouchPad pad(0);
    Start(pad, 3);
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    m_Driver.throwAll = true;
    AddPackets(2);
    m_Driver.PostFeeds();
    m_Driver.PostFeeds();
    // The thread's reads fail; tear-down still finishes.
    std::future<bool> done = std::async(std::launch::async, [&] { return pad.CleanupFeed(); });
    ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(60)));
    EXPECT_TRUE(done.get());
    EXPECT_EQ(1u, pad.Deliveries().size());
    m_Driver.throwAll = false;
}
