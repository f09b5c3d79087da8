#include "PacketPathFixture.h"
#include "SemaphoreClient.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// --- Packet groups ---

SRawPacket Absolute(int32_t finger, uint32_t status = 0) { return AbsolutePacket(finger, 0, 0, status); }
SRawPacket Secondary() { return ExtendedPacket(eExtPacketSecondaryFinger); }
SRawPacket FingerCount() { return ExtendedPacket(eExtPacketFingerCount); }

const int32_t kNoProcessed = INT_MIN;

struct SIncrementCase
{
    const char* name;
    int groupMode;
    int perFinger;
    std::vector<SRawPacket> gathered;
    bool hasRaw;
    SRawPacket raw;
    int expected;
    int32_t processedFinger = kNoProcessed;
    uint32_t processedKind = ePacketKindFinger;
};

void PrintTo(const SIncrementCase& c, std::ostream* out) { *out << c.name; }

class ShouldIncrementGroupTest : public PacketPathTest, public ::testing::WithParamInterface<SIncrementCase>
{
};

TEST_P(ShouldIncrementGroupTest, Answers)
{
    const SIncrementCase& c = GetParam();
    CPacketPathDevice* device = MakeDevice(edtTouchPad, 3);
    device->SetGroupMode(c.groupMode);
    device->SetPacketGroups(c.perFinger);
    device->MakeGroupBuffers(4, 0);
    for (SRawPacket raw : c.gathered)
        ASSERT_EQ(1, device->AddFingerDataToGroup(&raw));
    SRawPacket raw = c.raw;
    SProcessedPacket processed{};
    processed.FingerIndex = c.processedFinger;
    processed.PacketKind = c.processedKind;
    EXPECT_EQ(c.expected, device->ShouldIncrementGroup(c.hasRaw ? &raw : nullptr,
                                                       c.processedFinger != kNoProcessed ? &processed : nullptr));
}

const SRawPacket kNone = {};
const uint32_t kTwoFingers = eRawTwoFingers;

INSTANTIATE_TEST_SUITE_P(
    Cases, ShouldIncrementGroupTest,
    ::testing::Values(
        SIncrementCase{"PrimaryProcessedPacket", 0, 0, {}, false, kNone, 1, 0},
        SIncrementCase{"ProcessedPacketOfAnotherRole", 0, 0, {}, false, kNone, 0, 0, ePacketKindFingerCount},
        SIncrementCase{"ProcessedSecondFinger", 0, 0, {}, false, kNone, 0, 1},
        SIncrementCase{"NoRawPacket", 1, 0, {}, false, kNone, 0},
        SIncrementCase{"FirstFingerOutsideGroups", 0, 0, {}, true, Absolute(0), 1},
        SIncrementCase{"ButtonsOnlyOutsideGroups", 0, 0, {}, true, Absolute(-2), 1},
        SIncrementCase{"SecondFingerOutsideGroups", 0, 0, {}, true, Absolute(1), 0},
        SIncrementCase{"RelativeOutsideGroups", 0, 0, {}, true, RelativePacket(1, 1), 0},
        SIncrementCase{"PerFingerFingerCount", 1, 1, {Absolute(0)}, true, FingerCount(), 1},
        SIncrementCase{"PerFingerFirstFinger", 1, 1, {Absolute(0)}, true, Absolute(0), 1},
        SIncrementCase{"PerFingerSecondFinger", 1, 1, {Absolute(0)}, true, Absolute(1), 0},
        SIncrementCase{"PerFingerSecondary", 1, 1, {}, true, Secondary(), 0},
        SIncrementCase{"PerFingerFirstFingerAfterALoneFingerCount", 1, 1, {FingerCount()}, true, Absolute(0), 0},
        SIncrementCase{"PerFingerButtonsOnlyAfterALoneFingerCount", 1, 1, {FingerCount()}, true, Absolute(-2), 1},
        SIncrementCase{"NothingGathered", 1, 0, {}, true, Secondary(), 1},
        SIncrementCase{"FingerlessAbsoluteAfterAbsolute", 1, 0, {Absolute(0)}, true, Absolute(0), 1},
        SIncrementCase{"FingerlessAbsoluteAfterSecondary", 1, 0, {Absolute(0), Secondary()}, true, Absolute(0), 0},
        SIncrementCase{"AbsoluteWithFingerBits", 1, 0, {Absolute(0)}, true, Absolute(0, kTwoFingers), 0},
        SIncrementCase{"SecondaryAfterAbsolute", 1, 0, {Absolute(0)}, true, Secondary(), 1},
        SIncrementCase{"SecondSecondary", 1, 0, {Absolute(0), Secondary()}, true, Secondary(), 0},
        SIncrementCase{"SecondaryWhenTheLastCameBeforeTheAbsolute", 1, 0, {Secondary(), Absolute(0)}, true,
                       Secondary(), 1},
        SIncrementCase{"SecondaryWithoutAbsolute", 1, 0, {Secondary()}, true, Secondary(), 0},
        SIncrementCase{"FingerCountAfterFingerless", 1, 0, {Absolute(0)}, true, FingerCount(), 1},
        SIncrementCase{"FingerCountAfterFingerBits", 1, 0, {Absolute(0, kTwoFingers)}, true, FingerCount(), 0},
        SIncrementCase{"FingerCountAfterFingerBitsAndSecondary", 1, 0, {Absolute(0, kTwoFingers), Secondary()}, true,
                       FingerCount(), 1},
        SIncrementCase{"RelativeAfterAbsolute", 1, 0, {Absolute(0)}, true, RelativePacket(1, 1), 0}),
    [](const ::testing::TestParamInfo<SIncrementCase>& info) { return std::string(info.param.name); });

TEST_F(PacketPathTest, GatheredFingersTakeTheNextNumbersButAFingerCountTakesNone)
{
    CPacketPathDevice* device = MakeDevice(edtTouchPad, 3);
    device->SetUpQueues(16);
    EXPECT_EQ(1, Send(device, Absolute(0)));
    EXPECT_EQ(1, Send(device, Absolute(0)));
    device->SetGroupMode(1);
    device->MakeGroupBuffers(3, 0);

    SRawPacket packets[] = {FingerCount(), Absolute(0), Absolute(1), Absolute(2)};
    const int results[] = {1, 1, 1, 0};
    const uint32_t numbers[] = {3, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(results[i], device->AddFingerDataToGroup(&packets[i]));
    EXPECT_EQ(3u, device->GetGatheredCount());
    EXPECT_EQ(2u, device->GetTakenCount());
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(numbers[i], device->GroupPacket(i)->SequenceNumber);
        EXPECT_EQ(3u, device->GroupPacket(i)->GroupSequenceNumber);
        EXPECT_EQ(static_cast<uint32_t>(ePacketKindFinger), device->GroupPacket(i)->PacketKind);
    }
    // Nothing is queued until the group is processed.
    EXPECT_EQ(2u, device->GetPacketQueue().GetNewestSequence());

    device->FreeGroupBuffers();
    EXPECT_EQ(0, device->AddFingerDataToGroup(&packets[1]));
}

TEST_F(PacketPathTest, AGroupIsFilteredQueuedAndPostedInSlotOrderWithItsRecord)
{
    CPacketPathDevice* device = MakeDevice(edtTouchPad, 3);
    device->SetUpQueues(16);
    device->SetGroupMode(1);
    device->SetPacketGroups(1);
    device->MakeGroupBuffers(4, 2);
    CTestFilter* filter = device->Filter();
    filter->Script().groupKinds = {ePacketKindFinger, ePacketKindFingerCount, ePacketKindFinger};
    CSemaphoreClient packets(UniqueSemaphoreNumber(1));
    CSemaphoreClient groups(UniqueSemaphoreNumber(2));
    ASSERT_TRUE(packets.Ready() && groups.Ready());
    CFeedList& feeds = device->GetFeedList();
    ASSERT_EQ(API_SUCCESS, feeds.SetEvent(1, packets.Number()));
    ASSERT_EQ(API_SUCCESS, feeds.SetFlags(1, FEED_ENABLED | FEED_POST_ON_EVENTS));
    ASSERT_EQ(API_SUCCESS, feeds.SetEvent(2, groups.Number()));
    ASSERT_EQ(API_SUCCESS, feeds.SetFlags(2, FEED_ENABLED | FEED_POST_ON_EVENTS | FEED_PACKET_GROUPS));
    CProcessedPacketQueue& queue = device->GetPacketQueue();

    SRawPacket batch[] = {AbsolutePacket(0, 10, 0), AbsolutePacket(1, 20, 0), AbsolutePacket(2, -10, 0)};
    EXPECT_EQ(1, device->SendPacket(batch, 3, nullptr, 0));
    EXPECT_EQ(std::vector<uint32_t>{3}, filter->GroupCounts());
    // The slot of role 2 stays out; the others are queued and posted in slot order.
    EXPECT_EQ(2u, queue.GetNewestSequence());
    EXPECT_EQ(1u, queue.GetNewestGroup());
    const int32_t xs[] = {0, 10, -10};
    for (uint32_t n = 1; n <= 2; ++n)
    {
        EXPECT_EQ(n, queue.FindQPacket(n, 0)->SequenceNumber);
        EXPECT_EQ(1u, queue.FindQPacket(n, 0)->GroupSequenceNumber);
        EXPECT_EQ(xs[n], queue.FindQPacket(n, 0)->X);
    }
    const std::vector<SFakeMotionEvent> motions = Motions(device);
    ASSERT_EQ(2u, motions.size());
    EXPECT_GT(motions[0].x, 0);
    EXPECT_LT(motions[1].x, 0);
    EXPECT_EQ(2, packets.Count());
    EXPECT_EQ(1, groups.Count());

    // A client process reads the group record.
    const int handle = m_pDriver->GetDeviceHandle(device);
    std::fflush(nullptr);
    const pid_t reader = fork();
    if (reader == 0)
    {
        CProcessedGroupQueue records;
        if (!records.Initialize(0, handle, 1, 1, eQueueGroups) || records.GetNewestGroup() != 1)
            _exit(2);
        const SProcessedGroup* record = records.FindQGroup(0);
        const bool whole = record->GroupSequenceNumber == 1 && record->FirstValues[0] == 100 &&
                           record->FirstValues[1] == 101 && record->FirstValues[2] == 0 &&
                           record->SecondValues[0] == 200 && record->SecondValues[1] == 201 &&
                           record->SecondValues[3] == 0;
        _exit(whole ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(reader, waitpid(reader, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // More packets than the group has slots.
    SRawPacket tooMany[5] = {Absolute(0), Absolute(1), Absolute(2), Absolute(-2), Absolute(0)};
    EXPECT_EQ(0, device->SendPacket(tooMany, 5, nullptr, 0));
    EXPECT_EQ(2u, queue.GetNewestSequence());

    // A rejected group posts nothing and publishes no record.
    filter->Script().groupResult = 0;
    CFakeXBridge::ClearPosts();
    EXPECT_EQ(1, device->SendPacket(batch, 2, nullptr, 0));
    EXPECT_EQ(2u, queue.GetNewestSequence());
    EXPECT_EQ(1u, device->GetGroupQueue().GetNewestGroup());
    EXPECT_TRUE(Motions(device).empty());
    EXPECT_EQ(2, packets.Count());
    EXPECT_EQ(1, groups.Count());

    // One packet at a time: a new first finger closes the gathered group.
    filter->Script().groupResult = 1;
    filter->Script().groupKinds.clear();
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 10, 0)));
    EXPECT_EQ(1, Send(device, AbsolutePacket(1, 20, 0)));
    EXPECT_EQ(2u, queue.GetNewestSequence());
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 30, 0)));
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 2}), filter->GroupCounts());
    EXPECT_EQ(4u, queue.GetNewestSequence());
    EXPECT_EQ(3u, queue.FindQPacket(4, 0)->GroupSequenceNumber);
    EXPECT_EQ(3u, device->GetGroupQueue().GetNewestGroup());
    EXPECT_EQ(3u, device->GetGroupQueue().FindQGroup(3)->GroupSequenceNumber);
    EXPECT_EQ(1u, device->GetGatheredCount());
    EXPECT_EQ(4, packets.Count());
    EXPECT_EQ(2, groups.Count());
}

// --- Logs ---

uint32_t g_LogTime = 0x1234;
uint32_t FixedLogTime() { return g_LogTime; }

class PacketLogTest : public PacketPathTest
{
protected:
    void SetUp() override
    {
        PacketPathTest::SetUp();
        m_PreviousClock = SetTransactionLogClock(FixedLogTime);
    }
    void TearDown() override
    {
        SetTransactionLogClock(m_PreviousClock);
        PacketPathTest::TearDown();
    }
    std::string Log(const char* fixedPath) { return ReadWholeFile(Prepare(fixedPath)); }

    PFN_TRANSACTION_CLOCK m_PreviousClock = nullptr;
};

TEST_F(PacketLogTest, PostedMotionIsLoggedAsATenTransactionFrame)
{
    CPacketPathDevice* device = MakeDevice();
    device->OnBeforeSendingOSPacket(0x1234, -2, 0xABCD, 0x0102);
    EXPECT_EQ(API_SUCCESS, device->APIDumpLogs());
    EXPECT_EQ("KTL 2.1\r\n"
              "---------------[KTL, SentOSPackets Device 0]----------------\r\n"
              "10:10\r\n\r\n"
              "001234[00] A5 ES\r\n"
              "001234[01] 34 DW\r\n"
              "001234[02] 12 DW\r\n"
              "001234[03] FE DW\r\n"
              "001234[04] FF DW\r\n"
              "001234[05] CD DW\r\n"
              "001234[06] AB DW\r\n"
              "001234[07] 02 DW\r\n"
              "001234[08] 01 DW\r\n"
              "001234[09] A5 EE\r\n"
              "End KTL Section\r\n",
              Log(CPointingDevice::pszSentOSPacketsLog));

    // The OS side calls the hook for every posting with motion.
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5)));
    EXPECT_EQ(10u, device->GetSentOSPacketsLogger()->GetTransactionCount());
}

TEST_F(PacketLogTest, DumpingNeedsThePortsLogsAndWritesTheDevicesOwn)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    CTestPort port(m_pDriver.get(), device);
    device->SetPort(&port);
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5)));
    device->GetControlLogger()->AddTransaction(
        CKbcTransactionInfo(0x42, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead, 7));

    port.Script("APIDumpLogs", API_E_OPERATION_FAILED);
    EXPECT_EQ(API_E_FAILED, device->APIDumpLogs());
    EXPECT_FALSE(FileExists(Prepare(CPointingDevice::pszSentOSPacketsLog)));
    EXPECT_FALSE(FileExists(Prepare(CPointingDevice::pszProcessedPacketsLog)));
    EXPECT_EQ(1u, device->GetPacketQueue().GetNewestSequence());

    port.Unscript("APIDumpLogs");
    EXPECT_EQ(API_SUCCESS, device->APIDumpLogs());
    EXPECT_EQ(2, port.CountCalls("APIDumpLogs"));
    EXPECT_NE(std::string::npos,
              Log(CPointingDevice::pszSentOSPacketsLog).find("[KTL, SentOSPackets Device 0]----------------\r\n"));
    EXPECT_NE(std::string::npos, Log(CPointingDevice::pszControlLog).find("[KTL, Control Device 0]----------------\r\n"));
    EXPECT_NE(std::string::npos, Log(CPointingDevice::pszProcessedPacketsLog).find("ProcessedPackets Device 0"));

    // The port also answers whether the keyboard controller multiplexes.
    EXPECT_EQ(0, device->IsKBCinMuxMode());
    port.Script("IsKBCinMuxMode", 1);
    EXPECT_EQ(1, device->IsKBCinMuxMode());
}

TEST_F(PacketLogTest, TheProcessedPacketLogListsTheQueueOldestFirstThenClearsIt)
{
    CPacketPathDevice* device = MakeDevice();
    MakeDevice();
    CPacketPathDevice* second = MakeDevice();
    second->SetUpQueues(4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(1, Send(second, AbsolutePacket(0, i, i)));
    second->WriteProcessedPacketLog();

    std::vector<std::string> lines;
    std::istringstream text(Log(CPointingDevice::pszProcessedPacketsLog));
    for (std::string line; std::getline(text, line, '\n');)
    {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ('\r', line.back());
        line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ("---------------[KTL, ProcessedPackets Device 2]----------------", lines[0]);
    for (uint32_t i = 1; i <= 4; ++i)
    {
        char start[16];
        std::snprintf(start, sizeof start, "%02X 00 00 00 ", i + 2);
        EXPECT_EQ(0u, lines[i].find(start)) << lines[i];
        EXPECT_EQ(sizeof(SProcessedPacket) * 3, lines[i].size());
    }
    EXPECT_EQ("End KTL Section", lines[5]);

    // The queues and the numbers start again.
    CProcessedPacketQueue& queue = second->GetPacketQueue();
    EXPECT_EQ(0u, queue.GetNewestSequence());
    EXPECT_EQ(0u, queue.GetNewestGroup());
    EXPECT_EQ(0u, queue.FindQPacket(6, 0)->SequenceNumber);
    EXPECT_EQ(1, Send(second, AbsolutePacket(0, 1, 1)));
    EXPECT_EQ(1u, queue.GetNewestSequence());

    // Nothing for a device without a queue.
    const std::string before = Log(CPointingDevice::pszProcessedPacketsLog);
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 1, 1)));
    device->WriteProcessedPacketLog();
    EXPECT_EQ(before, Log(CPointingDevice::pszProcessedPacketsLog));
}

// --- Links ---

TEST(MuxSlaveTest, AMasterTakesThreeSlavesAndGivesThemItsStartedFlag)
{
    CPacketPathDevice master, slaves[4];
    master.SetStarted(1);
    EXPECT_EQ(0, master.AddMuxSlave(nullptr));
    const int results[] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(results[i], master.AddMuxSlave(&slaves[i]));
        EXPECT_EQ(results[i], slaves[i].Started());
        // The slave's side of the link, as its initialization makes it.
        if (results[i])
            slaves[i].SetMuxMasterLink(&master);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&slaves[i], master.GetMuxSlave(i));
}

TEST_F(PacketPathTest, FindDeviceSearchesTheSlotsFromTheGivenOne)
{
    CPacketPathDevice* pad = MakeDevice(edtTouchPad);
    CPacketPathDevice* stick = MakeDevice(edtNublet, 1);
    CPacketPathDevice* other = MakeDevice(edtTouchPad);
    struct SCase
    {
        EDeviceType type;
        int first;
        int slot;
        CPointingDevice* device;
    };
    const SCase cases[] = {
        {edtTouchPad, 0, 0, pad}, {edtTouchPad, 1, 2, other},   {edtNublet, 0, 1, stick},
        {edtNublet, 2, -1, nullptr}, {edtTouchPad, -1, -1, nullptr}, {edtControlBar, 0, -1, nullptr},
    };
    for (const SCase& c : cases)
    {
        CPointingDevice* found = pad;
        EXPECT_EQ(c.slot, pad->FindDevice(c.type, c.first, &found));
        EXPECT_EQ(c.device, found);
    }
}

TEST_F(PacketPathTest, ThePassThroughChildIsParkedAndPutBackOrMadeWhenNoneIsParked)
{
    CPacketPathDevice* pad = MakeDevice(edtTouchPad);
    pad->m_ulF13 = 1;
    EXPECT_EQ(nullptr, pad->ParkPassThruSlaveDevice());

    EXPECT_EQ(1, pad->UnparkPassThruSlaveDevice());
    CPointingDevice* child = pad->GetPassThruDevice();
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(pad, child->GetParent());
    EXPECT_EQ(child, m_pDriver->GetPointingDevice(1));

    EXPECT_EQ(child, pad->ParkPassThruSlaveDevice());
    EXPECT_TRUE(child->IsParked());
    EXPECT_EQ(nullptr, pad->GetPassThruDevice());
    EXPECT_EQ(child, pad->GetParkedPassThruDevice());

    EXPECT_EQ(1, pad->UnparkPassThruSlaveDevice());
    EXPECT_FALSE(child->IsParked());
    EXPECT_EQ(child, pad->GetPassThruDevice());
    EXPECT_EQ(nullptr, pad->GetParkedPassThruDevice());
    EXPECT_EQ(nullptr, m_pDriver->GetPointingDevice(2));
}
}  // namespace
