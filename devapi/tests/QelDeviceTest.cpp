// The device object over the in-process driver stand-in: properties by class, the feed-reporting and
// packed writes, the two notification modes and their ring, packet and group loads, peeking, forced
// motion and packets, suppression, validation, zone actions and construction.
#include "TouchPadTestUtil.h"

#include "CursorSuppress.h"
#include "PlugInRecorder.h"
#include "QelDevice.h"

#include <dlfcn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{
// The plug-in table with scripted answers for the calls the device object makes.
class CScriptedRavlinAPI : public CRavlinAPI
{
public:
    int Init() override
    {
        // Another thread finds the binding lock taken.
        bool held = false;
        std::thread([&] {
            held = pthread_mutex_trylock(g_QelCriticalSection.Mutex()) != 0;
            if (!held)
                pthread_mutex_unlock(g_QelCriticalSection.Mutex());
        }).join();
        calls.push_back(held ? "Init" : "Init without the lock");
        return initResult;
    }
    int GetNumPlugIns() override
    {
        calls.push_back("GetNumPlugIns");
        return 2;
    }
    int GetPlugInHandleT(const wchar_t* name, uint32_t number) override
    {
        calls.push_back("GetPlugInHandle(" + TCharToString(name) + "," + std::to_string(static_cast<int>(number)) + ")");
        return handle;
    }
    int SetActivePlugIn(int device, uint32_t zone, uint32_t plugIn) override
    {
        calls.push_back("SetActivePlugIn(" + std::to_string(device) + "," + std::to_string(zone) + "," +
                        std::to_string(static_cast<int>(plugIn)) + ")");
        return setResult;
    }

    int initResult = 1;
    int handle = 7;
    int setResult = 1;
    std::vector<std::string> calls;
};

class CRecordingSink : public _IQelDeviceEvents
{
public:
    HRESULT OnQelDevicePacket(int sequence) override
    {
        sequences.push_back(sequence);
        return S_OK;
    }
    std::vector<int> sequences;
};

const HRESULT kFail = static_cast<HRESULT>(0x80004005);
const HRESULT kDenied = static_cast<HRESULT>(0x80070005);
const HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFF);
}  // namespace

class QelDeviceTest : public TouchPadTest
{
protected:
    void SetUp() override
    {
        TouchPadTest::SetUp();
        m_Driver.SetValue(0, 0x010000C8, 2);
        m_pDevice.reset(new CQelDevice(&m_Api));
        ASSERT_EQ(0u, m_pDevice->TouchPad().GetDevice());
    }
    void TearDown() override
    {
        m_pDevice.reset();
        TouchPadTest::TearDown();
    }

    // Packets 1..count in the driver's queue and in the device's rings, their numbers in its ring.
    void Arrive(uint32_t count, int32_t finger = 0)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t sequence = m_Driver.AddPacket(TestPacket(m_Driver.Queue().GetNewestSequence() + 1, finger));
            ASSERT_EQ(static_cast<int32_t>(sequence), m_pDevice->TouchPad().GetPacket(sequence));
            m_pDevice->TouchPad().PushSequence(sequence);
        }
    }
    // A group of three packets read into the rings in group mode; its number in the device's ring.
    uint32_t ArriveGroup()
    {
        m_Driver.SetValue(0, 0x01000380, 1);
        // The driver reads groups for a connection whose feed reports them.
        EXPECT_EQ(S_OK, m_pDevice->SetEventNotification(&m_iHandle));
        EXPECT_EQ(S_OK, m_pDevice->SetProperty(0x100001B9, 1));
        // The queue's group search stops short of its very first packet.
        m_Driver.AddPacket(TestPacket(20, 0));
        const uint32_t group =
            m_Driver.AddGroup({TestPacket(21, 0), TestPacket(22, 1), TestPacket(23, -1)}, {1, 2}, {3, 4});
        EXPECT_EQ(static_cast<int32_t>(group), m_pDevice->TouchPad().GetPacket(group));
        m_pDevice->TouchPad().PushSequence(group);
        return group;
    }
    uint32_t Waiting()
    {
        uint32_t sequences[CComTouchPad::kRingSize];
        return m_pDevice->TouchPad().WaitingSequences(sequences);
    }

    CScriptedRavlinAPI m_Api;
    std::unique_ptr<CQelDevice> m_pDevice;
    int m_iHandle = 0;
};

TEST_F(QelDeviceTest, GetPropertyAnswersByTheItemsClass)
{
    m_Driver.SetValue(0, 0x0100012C, 0x1);        // tap bits
    m_Driver.SetValue(0, 0x0100032B, 5);
    m_Driver.valueItems.insert(0x010000E2);
    m_Driver.SetValue(0, 0x010000E2, 44);
    ASSERT_TRUE(m_pDevice->TouchPad().CacheParameters());
    struct SCase
    {
        int id;
        int in;
        HRESULT result;
        int value;
    } cases[] = {
        {0x10000102, 0, S_OK, 2},                // driver item, as it is
        {0x1000014D, 0, S_OK, 1},                // one bit of the tap item
        {0x10000151, 0, S_OK, 1},                // an inverted bit: clear reads 1
        {0x010000E2, 9, S_OK, 44},               // indexed
        {0x1000016F, 0, S_OK, 1},                // the library's own: 5 reads as on
        {0x10000500, 0, E_INVALIDARG, -7},       // another library id
        {0x01000400, 0, E_INVALIDARG, -7},       // nobody's
        {0x1000016C, 0, S_OK, 0},                // the daemon's, without a daemon client
    };
    for (const SCase& c : cases)
    {
        m_Driver.ClearRequests();
        int value = c.result == S_OK ? c.in : -7;
        EXPECT_EQ(c.result, m_pDevice->GetProperty(c.id, &value)) << std::hex << c.id;
        EXPECT_EQ(c.value, value) << std::hex << c.id;
    }
    // The index goes to the driver with the item.
    m_Driver.ClearRequests();
    int value = 9;
    ASSERT_EQ(S_OK, m_pDevice->GetProperty(0x010000E2, &value));
    const std::vector<SFakeRequest> gets = RequestsOf(API_REQUEST_GET);
    ASSERT_EQ(1u, gets.size());
    EXPECT_EQ((std::vector<uint32_t>{0, 9}), gets[0].values);

    // A failed read; cached items are answered from the cache.
    m_Driver.unreadable.insert(0x01000137);
    EXPECT_EQ(E_INVALIDARG, m_pDevice->GetProperty(0x10000112, &value));
    m_Driver.SetValue(0, 0x0100032B, 0);
    EXPECT_EQ(S_OK, m_pDevice->GetProperty(0x1000016F, &value));
    EXPECT_EQ(0, value);
}

TEST_F(QelDeviceTest, DefaultsComeFromTheDriverOrTheDaemon)
{
    int value = -1;
    EXPECT_EQ(S_OK, m_pDevice->GetPropertyDefault(0x1000016D, &value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(E_INVALIDARG, m_pDevice->GetPropertyDefault(0x1000016F, &value));
    EXPECT_EQ(E_INVALIDARG, m_pDevice->GetPropertyDefault(0x01000400, &value));
    m_Driver.ClearRequests();
    EXPECT_EQ(S_OK, m_pDevice->GetPropertyDefault(0x1000014D, &value));
    EXPECT_EQ(1u, RequestsOf(API_REQUEST_GET_DEFAULTS).size());
    m_Driver.unreadable.insert(0x0100012C);
    EXPECT_EQ(E_INVALIDARG, m_pDevice->GetPropertyDefault(0x1000014D, &value));
}

TEST_F(QelDeviceTest, SetPropertyWritesByClassAndPacksTheModeItem)
{
    struct SCase
    {
        int id;
        int value;
        uint32_t item;
        uint32_t before;
        uint32_t written;
    } cases[] = {
        {0x0100036C, static_cast<int>(0x80230000), 0x0100036C, 0, 0x00010023},
        {0x0100036C, 0x01230000, 0x0100036C, 0, 0x00020023},
        {0x10000135, 9, 0x01000220, 0, 9},
        // One bit of the tap item: the others stay.
        {0x1000014E, 1, 0x0100012C, 0x11, 0x13},
        {0x1000014E, 0, 0x0100012C, 0x13, 0x11},
    };
    for (const SCase& c : cases)
    {
        m_Driver.SetValue(0, c.item, c.before);
        ASSERT_TRUE(m_pDevice->TouchPad().CacheParameters());
        m_Driver.ClearRequests();
        EXPECT_EQ(S_OK, m_pDevice->SetProperty(c.id, c.value)) << std::hex << c.id;
        EXPECT_EQ((std::vector<uint32_t>{c.written}), WritesOf(c.item)) << std::hex << c.id;
    }
    m_Driver.rejectedSets.insert(0x0100036C);
    EXPECT_EQ(kFail, m_pDevice->SetProperty(0x0100036C, 0x01230000));
    m_Driver.rejectedSets.insert(0x01000220);
    EXPECT_EQ(E_INVALIDARG, m_pDevice->SetProperty(0x10000135, 1));
    // Nobody's, the library's and, without a daemon client, the daemon's.
    EXPECT_EQ(E_INVALIDARG, m_pDevice->SetProperty(0x01000400, 1));
    EXPECT_EQ(E_INVALIDARG, m_pDevice->SetProperty(0x1000016F, 1));
    EXPECT_EQ(E_INVALIDARG, m_pDevice->SetProperty(0x1000016C, 1));
}

TEST_F(QelDeviceTest, ReportingPropertiesSwitchTheFeedFlags)
{
    m_Driver.SetValue(0, 0x010000D5, 0x100);
    ASSERT_TRUE(m_pDevice->TouchPad().CacheParameters());
    Arrive(2);
    // Groups need the driver's group delivery; the ring is emptied all the same.
    EXPECT_EQ(E_INVALIDARG, m_pDevice->SetProperty(0x100001B9, 1));
    EXPECT_EQ(0u, Waiting());
    EXPECT_EQ(E_INVALIDARG, m_pDevice->SetProperty(0x1000018A, 1));
    EXPECT_EQ(S_OK, m_pDevice->SetProperty(0x10000178, 1));
    EXPECT_EQ(0x10u, m_pDevice->TouchPad().GetFeedFlags());
    m_Driver.SetValue(0, 0x01000380, 1);
    Arrive(1);
    EXPECT_EQ(S_OK, m_pDevice->SetProperty(0x100001B9, 1));
    EXPECT_EQ(0x50u, m_pDevice->TouchPad().GetFeedFlags());
    EXPECT_EQ(0u, Waiting());
    EXPECT_EQ(S_OK, m_pDevice->SetProperty(0x10000178, 0));
    EXPECT_EQ(0x40u, m_pDevice->TouchPad().GetFeedFlags());
}

TEST_F(QelDeviceTest, TheNotificationModesExcludeEachOther)
{
    CRecordingSink sink;
    int handle = 0;
    ASSERT_EQ(S_OK, m_pDevice->SetEventNotification(&handle));
    EXPECT_TRUE(m_pDevice->TouchPad().IsFeedSetUp());
    EXPECT_TRUE(m_pDevice->TouchPad().IsFeedStarted());
    EXPECT_EQ(0x08u, m_pDevice->TouchPad().GetFeedFlags());
    EXPECT_EQ(kDenied, m_pDevice->SetSynchronousNotification(&sink));
    EXPECT_EQ(nullptr, m_pDevice->TouchPad().m_pSink);

    // Queued: arrivals wait in the ring for the client, every one since the start.
    AddPackets(2);
    m_Driver.PostFeeds();
    for (int i = 0; i < 2000 && Waiting() < 2; ++i)
        usleep(10000);
    int peeked = 0;
    ASSERT_EQ(S_OK, m_pDevice->PeekPacket(&peeked));
    EXPECT_EQ(1, peeked);
    EXPECT_EQ(2u, Waiting());
    EXPECT_TRUE(sink.sequences.empty());

    ASSERT_EQ(S_OK, m_pDevice->SetEventNotification(nullptr));
    EXPECT_FALSE(m_pDevice->TouchPad().IsFeedStarted());
    EXPECT_EQ(0u, Waiting());

    // Call mode: the sink gets each number on the feed thread, and the ring keeps it too.
    ASSERT_EQ(S_OK, m_pDevice->SetSynchronousNotification(&sink));
    EXPECT_EQ(kDenied, m_pDevice->SetEventNotification(&handle));
    EXPECT_EQ(nullptr, m_pDevice->TouchPad().m_hEvent);
    EXPECT_TRUE(m_pDevice->TouchPad().IsFeedStarted());
    AddPackets(1);
    m_Driver.PostFeeds();
    for (int i = 0; i < 2000 && Waiting() == 0; ++i)
        usleep(10000);
    EXPECT_EQ(1u, Waiting());
    ASSERT_EQ(S_OK, m_pDevice->SetSynchronousNotification(nullptr));
    EXPECT_EQ((std::vector<int>{3}), sink.sequences);
}

TEST_F(QelDeviceTest, LoadsConsumeTheirEntryEvenWhenTheyFail)
{
    Arrive(3);
    CQelPacket packet;
    // Packet 1 read back from the rings into the object.
    ASSERT_EQ(S_OK, m_pDevice->LoadPacket(&packet));
    int value = 0;
    EXPECT_EQ(S_OK, packet.GetProperty(QEL_PACKET_SEQUENCE_NUMBER, &value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(S_OK, packet.GetProperty(QEL_PACKET_X, &value));
    EXPECT_EQ(1000 + 7, value);
    // Group loads outside group mode fail and take their entry.
    EXPECT_EQ(kFail, m_pDevice->LoadGroup(nullptr));
    EXPECT_EQ(1u, Waiting());
    // Packet 3 overwritten in the rings by 1027.
    m_Driver.ClearQueues();
    EXPECT_EQ(S_OK, m_pDevice->LoadPacket(nullptr));
    m_pDevice->TouchPad().PushSequence(3);
    for (uint32_t s = 1; s <= 1027; ++s)
        m_Driver.AddPacket(TestPacket(s));
    ASSERT_EQ(1027, m_pDevice->TouchPad().GetPacket(1027));
    EXPECT_EQ(kUnexpected, m_pDevice->LoadPacket(&packet));
    EXPECT_EQ(0u, Waiting());
    EXPECT_EQ(kFail, m_pDevice->LoadPacket(&packet));
    // A number of -1 is taken and refused.
    m_pDevice->TouchPad().PushSequence(0xFFFFFFFF);
    EXPECT_EQ(kFail, m_pDevice->LoadPacket(&packet));
    EXPECT_EQ(0u, Waiting());
}

TEST_F(QelDeviceTest, AFullRingKeepsTheNewest255)
{
    CComTouchPad& pad = m_pDevice->TouchPad();
    for (uint32_t s = 1; s <= 256; ++s)
        pad.PushSequence(s);
    uint32_t sequences[CComTouchPad::kRingSize];
    ASSERT_EQ(255u, pad.WaitingSequences(sequences));
    EXPECT_EQ(2u, sequences[0]);
    EXPECT_EQ(256u, sequences[254]);
    for (uint32_t s = 257; s <= 300; ++s)
        pad.PushSequence(s);
    uint32_t taken = 0;
    ASSERT_TRUE(pad.TakeSequence(taken));
    EXPECT_EQ(46u, taken);
    EXPECT_EQ(254u, Waiting());
}

TEST_F(QelDeviceTest, GroupLoadsNeedGroupModeAndTheirOwnGroup)
{
    const uint32_t group = ArriveGroup();
    // One packet at a time is not for group mode.
    EXPECT_EQ(kFail, m_pDevice->LoadPacket(nullptr));
    m_pDevice->TouchPad().PushSequence(group);
    CQelGroup target;
    ASSERT_EQ(S_OK, m_pDevice->LoadGroup(&target));
    int value = 0;
    EXPECT_EQ(S_OK, target.GetProperty(QEL_GROUP_SEQUENCE_NUMBER, &value));
    EXPECT_EQ(static_cast<int>(group), value);
    EXPECT_EQ(S_OK, target.GetPropertyByIndex(QEL_GROUP_SECOND_VALUE, 1, &value));
    EXPECT_EQ(4, value);
    CQelPacket second;
    ASSERT_EQ(S_OK, target.GetPacketByIndex(1, &second));
    EXPECT_EQ(S_OK, second.GetProperty(QEL_PACKET_X, &value));
    EXPECT_EQ(22000 + 7, value);
    EXPECT_EQ(S_OK, second.GetProperty(QEL_PACKET_GROUP_SEQUENCE_NUMBER, &value));
    EXPECT_EQ(static_cast<int>(group), value);

    // A number that is not the group's: its slot holds another.
    m_pDevice->TouchPad().PushSequence(group + 1024);
    EXPECT_EQ(kUnexpected, m_pDevice->LoadGroup(&target));

    // Counts above the group's packets, or above eleven, fail and still take their entry.
    IQelPacket* packets[12] = {};
    CQelPacket objects[3];
    for (int i = 0; i < 3; ++i)
        packets[i] = &objects[i];
    for (uint32_t count : {12u, 4u})
    {
        m_pDevice->TouchPad().PushSequence(group);
        EXPECT_EQ(kFail, m_pDevice->LoadGroupPackets(packets, count)) << count;
        EXPECT_EQ(0u, Waiting());
    }
    m_pDevice->TouchPad().PushSequence(group);
    ASSERT_EQ(S_OK, m_pDevice->LoadGroupPackets(packets, 3));
    EXPECT_EQ(S_OK, objects[2].GetProperty(QEL_PACKET_FINGER_INDEX, &value));
    EXPECT_EQ(-1, value);
    EXPECT_EQ(kFail, m_pDevice->LoadGroupPackets(packets, 3));
}

TEST_F(QelDeviceTest, PeekPacketInItsThreeModes)
{
    int sequence = 0;
    // No mode: nothing to peek.
    EXPECT_EQ(kFail, m_pDevice->PeekPacket(&sequence));
    EXPECT_EQ(-1, sequence);

    int handle = 0;
    ASSERT_EQ(S_OK, m_pDevice->SetEventNotification(&handle));
    EXPECT_EQ(kFail, m_pDevice->PeekPacket(&sequence));
    Arrive(1, 0);
    Arrive(1, -1);
    EXPECT_EQ(S_OK, m_pDevice->PeekPacket(&sequence));
    EXPECT_EQ(1, sequence);
    EXPECT_EQ(2u, Waiting());

    // With multi-finger packets and finger-less ones reported, packets without a finger do not
    // count against the fingers the device reports.
    m_Driver.SetValue(0, 0x01000378, 1);
    ASSERT_TRUE(m_pDevice->TouchPad().CacheParameters());
    ASSERT_EQ(S_OK, m_pDevice->SetProperty(0x1000018A, 1));
    EXPECT_EQ(kFail, m_pDevice->PeekPacket(&sequence));
    EXPECT_EQ(1, sequence);
    Arrive(1, 1);
    EXPECT_EQ(S_OK, m_pDevice->PeekPacket(&sequence));
    // Without multi-finger packets only the number counts.
    m_Driver.SetValue(0, 0x01000379, 5);
    m_Driver.SetValue(0, 0x01000378, 0);
    ASSERT_TRUE(m_pDevice->TouchPad().CacheParameters());
    EXPECT_EQ(S_OK, m_pDevice->PeekPacket(&sequence));
    ASSERT_EQ(S_OK, m_pDevice->SetEventNotification(nullptr));

    // Call mode: the touchpad's pending count.
    CRecordingSink sink;
    ASSERT_EQ(S_OK, m_pDevice->SetSynchronousNotification(&sink));
    EXPECT_EQ(kFail, m_pDevice->PeekPacket(&sequence));
    EXPECT_EQ(-1, sequence);
    ASSERT_EQ(S_OK, m_pDevice->SetSynchronousNotification(nullptr));
}

TEST_F(QelDeviceTest, ForceMotionTakesTheButtonsFromEitherBitGroup)
{
    struct SCase
    {
        int buttons;
        int wheel;
        int wheelFlags;
        uint32_t word;
    } cases[] = {
        {0x1, 0, 0, 0x00010000 | 5},
        {0x6, 0, 0, 0x00060000 | 5},
        {0x10000, 0, 0, 0x00010000 | 5},
        {0x40000, 0, 0, 0x00020000 | 5},
        {0x20000, 0, 0, 0x00040000 | 5},
        {0x10002, 0, 0, 0x00020000 | 5},     // the low bits win
        {0, 3, 0, 0x00300000 | 5},
        {0, 3, 1, 0x00380000 | 5},           // horizontal
        {0, 3, 2, 0x80300000 | 5},           // flag 31
    };
    for (const SCase& c : cases)
    {
        m_Driver.ClearRequests();
        ASSERT_EQ(S_OK, m_pDevice->ForceMotionWithWheelEx(5, 0, c.buttons, c.wheel, c.wheelFlags));
        EXPECT_EQ((std::vector<uint32_t>{c.word}), WritesOf(0x0100028A)) << std::hex << c.buttons;
    }
    m_Driver.ClearRequests();
    EXPECT_EQ(S_OK, m_pDevice->ForceMotion(300, 0, 1));
    EXPECT_EQ((std::vector<uint32_t>{0x1007F, 0x1007F, 0x1002E}), WritesOf(0x0100028A));
    m_Driver.ClearRequests();
    EXPECT_EQ(S_OK, m_pDevice->ForceMotionWithHorizontalWheel(0, 0, 0, 2));
    EXPECT_EQ((std::vector<uint32_t>{0x00280000}), WritesOf(0x0100028A));
    m_Driver.ClearRequests();
    EXPECT_EQ(S_OK, m_pDevice->ForceMotionWithWheel(0, 0, 0, -1));
    EXPECT_EQ((std::vector<uint32_t>{0x0FF00000}), WritesOf(0x0100028A));
    m_Driver.rejectedSets.insert(0x0100028A);
    EXPECT_EQ(kFail, m_pDevice->ForceMotion(1, 1, 0));
}

TEST_F(QelDeviceTest, ForcedPacketsAreBuiltFromThePacketsProperties)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_WIDTH, 0x1234);
    packet->SetProperty(QEL_PACKET_RAW_X, 0x12345);
    packet->SetProperty(QEL_PACKET_RAW_Y, 0x23456);
    packet->SetProperty(QEL_PACKET_RAW_Z, 0x1FE);
    packet->SetProperty(QEL_PACKET_FINGER_STATE_WORD, static_cast<int>(0x3018A007u | 0x400));
    packet->SetProperty(QEL_PACKET_EXTENDED_STATE, 0x00AB0000);
    packet->SetProperty(QEL_PACKET_FINGERS, 0x03020105);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, 0x102);
    int buttons = 0;
    ASSERT_EQ(S_OK, packet->GetProperty(QEL_PACKET_BUTTON_STATE, &buttons));
    const uint32_t state = (static_cast<uint32_t>(buttons) & 0x7) | 0x18A000 | ((static_cast<uint32_t>(buttons) & 0x30) << 24);
    ASSERT_EQ(0x3018A007u, state);

    const uint32_t items[] = {0x0100028B, 0x0100028C, 0x010002AA, 0x0100028D, 0x010002A7,
                              0x010002A8, 0x010002A9, 0x010002AB, 0x010002AC};
    auto writes = [&] {
        std::vector<uint32_t> found;
        for (uint32_t item : items)
            for (uint32_t value : WritesOf(item))
                found.push_back(value);
        return found;
    };
    m_Driver.ClearRequests();
    ASSERT_EQ(S_OK, m_pDevice->ForcePacket(packet));
    // W 0x34 and X 0x2345, with the finger count 5 on top; Y, finger index 2 and Z 0xFE; the
    // extended state; the state word.
    EXPECT_EQ((std::vector<uint32_t>{0x05342345, 0x3456 << 16 | 0x02FE, 0x00AB0000, state}), writes());
    m_Driver.ClearRequests();
    ASSERT_EQ(S_OK, m_pDevice->ForceSecondaryFingerPacket(packet));
    EXPECT_EQ((std::vector<uint32_t>{0x2345, 0x3456 << 16 | 0xFE, state}), writes());
    m_Driver.ClearRequests();
    ASSERT_EQ(S_OK, m_pDevice->ForceFingerCountPacket(packet));
    EXPECT_EQ((std::vector<uint32_t>{0x05 | 0x02 << 16 | 0x03 << 24, 0xA000 | 0x7}), writes());

    // No packet: zeros.
    m_Driver.ClearRequests();
    ASSERT_EQ(S_OK, m_pDevice->ForcePacket(nullptr));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}), writes());
    // The first refused write ends the packet.
    m_Driver.rejectedSets.insert(0x0100028C);
    m_Driver.ClearRequests();
    EXPECT_EQ(kFail, m_pDevice->ForcePacket(packet));
    EXPECT_TRUE(WritesOf(0x010002AA).empty());
    EXPECT_TRUE(WritesOf(0x0100028D).empty());
    // The call's extra reference is given back.
    EXPECT_EQ(2, packet->AddRef());
    packet->Release();
    IQelPacket* release = packet;
    ReleasePacketRef(release);
}

TEST_F(QelDeviceTest, AcquireAndUnacquireSuppressByKind)
{
    struct SCase
    {
        int kind;
        uint32_t item;
    } cases[] = {{0, 0x0100028E}, {1, 0x01000291}, {2, 0x01000295}, {3, 0x0100036A}, {9, 0x0100028E}};
    for (const SCase& c : cases)
    {
        m_Driver.ClearRequests();
        EXPECT_EQ(S_OK, m_pDevice->Acquire(c.kind)) << c.kind;
        EXPECT_EQ((std::vector<uint32_t>{1}), WritesOf(c.item)) << c.kind;
        m_Driver.rejectedSets.insert(c.item);
        EXPECT_EQ(kDenied, m_pDevice->Acquire(c.kind)) << c.kind;
        m_Driver.rejectedSets.clear();
    }
    m_Driver.ClearRequests();
    EXPECT_EQ(S_OK, m_pDevice->Unacquire());
    EXPECT_EQ((std::vector<uint32_t>{0}), WritesOf(0x0100028E));
    EXPECT_EQ((std::vector<uint32_t>{0}), WritesOf(0x01000295));
    // A failed cursor release leaves the wheel alone.
    m_Driver.rejectedSets.insert(0x0100028E);
    m_Driver.ClearRequests();
    EXPECT_EQ(kDenied, m_pDevice->Unacquire());
    EXPECT_TRUE(WritesOf(0x01000295).empty());
    m_Driver.rejectedSets = {0x01000295};
    EXPECT_EQ(kDenied, m_pDevice->Unacquire());
}

TEST_F(QelDeviceTest, ThroughTheSharedBlockUnacquireReleasesOnceForEveryKind)
{
    CCursorSuppress block;
    ASSERT_TRUE(block.Initialize(0, 1, 0, 1));
    ASSERT_EQ(S_OK, m_pDevice->Select(0));
    ASSERT_TRUE(m_pDevice->TouchPad().Suppression().IsMapped());
    const uint32_t self = static_cast<uint32_t>(getpid());
    for (int kind : {0, 2})
    {
        m_Driver.ClearRequests();
        ASSERT_EQ(S_OK, m_pDevice->Acquire(kind)) << kind;
        EXPECT_EQ(self, block.GetSuppressingConnection());
        EXPECT_EQ(S_OK, m_pDevice->Unacquire()) << kind;
        EXPECT_EQ(0u, block.GetSuppressingConnection());
        EXPECT_TRUE(RequestsOf(API_REQUEST_SET).empty());
    }
    // Another process's hold is not this device's to release.
    block.SetSuppressingConnection(self + 1);
    EXPECT_EQ(kDenied, m_pDevice->Acquire(0));
    EXPECT_EQ(kDenied, m_pDevice->Unacquire());
    EXPECT_EQ(self + 1, block.GetSuppressingConnection());
}

TEST_F(QelDeviceTest, ValidatePropertyChecksTheAskedAccess)
{
    struct SCase
    {
        uint32_t attributes;
        int kind;
        HRESULT result;
    } cases[] = {
        {0x00040001, 0, S_OK},  {0x00040002, 0, kFail}, {0x00040002, 1, S_OK}, {0x00040001, 1, kFail},
        {0x00040003, 2, S_OK},  {0x00040001, 2, kFail}, {0x00040003, 3, E_INVALIDARG},
    };
    for (const SCase& c : cases)
    {
        m_Driver.attributes[0x010000C8] = c.attributes;
        EXPECT_EQ(c.result, m_pDevice->ValidateProperty(0x10000102, c.kind)) << std::hex << c.attributes << c.kind;
    }
    EXPECT_EQ(E_INVALIDARG, m_pDevice->ValidateProperty(0x1000016C, 0));
    EXPECT_EQ(E_INVALIDARG, m_pDevice->ValidateProperty(0x1000016F, 0));
}

TEST_F(QelDeviceTest, ZoneActionsBindBuiltInActionsAndPlugIns)
{
    struct SCase
    {
        const char* what;
        bool clickPad;
        uint32_t zone;
        uint32_t action;
        const wchar_t* name;
        HRESULT result;
        std::vector<std::string> calls;
        uint32_t item;  // the property's item and what it was set to
        std::vector<uint32_t> written;
    } cases[] = {
        {"corner, built-in", false, 0x1000000, 0xFFFFFF01, nullptr, S_OK, {"SetActivePlugIn(0,16777216,-1)"},
         0x01000212, {1}},
        {"left button on a clickable pad", true, 0x1, 0xFFFFFF02, nullptr, S_OK, {"SetActivePlugIn(0,1,-1)"},
         0x01000242, {2}},
        {"left button elsewhere", false, 0x1, 0xFFFFFF02, nullptr, S_OK, {"SetActivePlugIn(0,1,-1)"}, 0x01000220, {2}},
        {"plug-in on a button", false, 0x2, 5, L"Zoom", S_OK, {"GetPlugInHandle(Zoom,5)", "SetActivePlugIn(0,2,7)"},
         0x01000222, {0}},
        {"plug-in without a name", false, 0x800, 6, L"", S_OK,
         {"GetPlugInHandle(Ravlin,6)", "SetActivePlugIn(0,2048,7)"}, 0x01000225 + 5, {0}},
        {"plug-in-only zone", false, 0x80000, 0xFFFFFF03, nullptr, S_OK,
         {"GetPlugInHandle(Ravlin,-253)", "SetActivePlugIn(0,524288,7)"}, 0, {}},
        {"zone with bit 0x10", false, 0x30, 8, nullptr, S_OK, {"GetPlugInHandle(Ravlin,8)", "SetActivePlugIn(0,48,7)"},
         0, {}},
        {"unknown zone", false, 0x40, 8, nullptr, E_INVALIDARG, {}, 0, {}},
    };
    for (const SCase& c : cases)
    {
        m_Driver.SetValue(0, 0x010000D5, c.clickPad ? 0x8 : 0x0);
        m_Driver.SetValue(0, 0x01000241, 0x4);
        ASSERT_TRUE(m_pDevice->TouchPad().CacheParameters());
        m_Api.calls.clear();
        m_Driver.ClearRequests();
        EXPECT_EQ(c.result, m_pDevice->SetZoneAction(c.zone, c.action, c.name)) << c.what;
        EXPECT_EQ(c.calls, m_Api.calls) << c.what;
        if (c.item)
            EXPECT_EQ(c.written, WritesOf(c.item)) << c.what;
        else
            EXPECT_TRUE(RequestsOf(API_REQUEST_SET).empty()) << c.what;
    }

    // Failures: the binding cannot be cleared, no handle, the property not set, no binding made.
    m_Driver.SetValue(0, 0x010000D5, 0);
    ASSERT_TRUE(m_pDevice->TouchPad().CacheParameters());
    m_Api.setResult = 0;
    EXPECT_EQ(kFail, m_pDevice->SetZoneAction(0x1000000, 0xFFFFFF01, nullptr));
    EXPECT_EQ(kFail, m_pDevice->SetZoneAction(0x2, 5, nullptr));
    m_Api.setResult = 1;
    m_Api.handle = -1;
    EXPECT_EQ(kFail, m_pDevice->SetZoneAction(0x2, 5, nullptr));
    m_Api.handle = 7;
    m_Driver.rejectedSets.insert(0x01000222);
    m_Api.calls.clear();
    EXPECT_EQ(kFail, m_pDevice->SetZoneAction(0x2, 5, nullptr));
    EXPECT_EQ((std::vector<std::string>{"GetPlugInHandle(Ravlin,5)"}), m_Api.calls);
}

TEST_F(QelDeviceTest, AClickablePadNeedsEveryReadToSayItIsOne)
{
    // Type, capability bit 3 and support bit 2; a failed read makes the pad an ordinary one.
    struct SCase
    {
        uint32_t type;
        uint32_t capabilities;
        uint32_t support;
        uint32_t unreadable;
        uint32_t item;
    } cases[] = {
        {2, 0x8, 0x4, 0, 0x01000242},
        {4, 0x8, 0x4, 0, 0x01000220},
        {2, 0x0, 0x4, 0, 0x01000220},
        {2, 0x8, 0x0, 0, 0x01000220},
        {2, 0x8, 0x4, 0x01000241, 0x01000220},
    };
    for (const SCase& c : cases)
    {
        m_Driver.SetValue(0, 0x010000C8, c.type);
        m_Driver.deviceTypes[0] = c.type;
        m_Driver.SetValue(0, 0x010000D5, c.capabilities);
        m_Driver.SetValue(0, 0x01000241, c.support);
        m_Driver.unreadable.clear();
        if (c.unreadable)
            m_Driver.unreadable.insert(c.unreadable);
        ASSERT_TRUE(m_pDevice->TouchPad().CacheParameters());
        m_Driver.ClearRequests();
        EXPECT_EQ(S_OK, m_pDevice->SetZoneAction(0x1, 0xFFFFFF00, nullptr));
        EXPECT_EQ((std::vector<uint32_t>{0}), WritesOf(c.item)) << std::hex << c.item;
    }
}

TEST_F(QelDeviceTest, ConstructionBindsThePlugInTableAndCreationHandsOutOneReference)
{
    EXPECT_EQ((std::vector<std::string>{"Init", "GetNumPlugIns"}), m_Api.calls);
    EXPECT_EQ(1u, m_pDevice->GetDaemonToken());
    CScriptedRavlinAPI unbound;
    unbound.initResult = 0;
    {
        CQelDevice device(&unbound);
        EXPECT_EQ((std::vector<std::string>{"Init"}), unbound.calls);
        IQelPacket* packet = nullptr;
        IQelGroup* group = nullptr;
        IQelDisplay* display = nullptr;
        EXPECT_EQ(kFail, device.CreatePacket(&packet));
        EXPECT_EQ(kFail, device.CreateGroup(&group));
        EXPECT_EQ(kFail, device.CreateDisplay(&display));
        EXPECT_EQ(static_cast<HRESULT>(0x80004001), device.GetBooleanProperty(0x10000102, nullptr));
        EXPECT_EQ(8u, device.GetFeedFlags());
        EXPECT_EQ(nullptr, device.GetFeedInstance());
    }

    CLinuxQelDevice device;
    IQelPacket* packet = nullptr;
    IQelGroup* group = nullptr;
    IQelDisplay* display = reinterpret_cast<IQelDisplay*>(&group);
    ASSERT_EQ(S_OK, device.CreatePacket(&packet));
    ASSERT_EQ(S_OK, device.CreateGroup(&group));
    EXPECT_EQ(static_cast<HRESULT>(0x80004001), device.CreateDisplay(&display));
    EXPECT_EQ(nullptr, display);
    // One reference each: the second release would be the last.
    EXPECT_EQ(2, packet->AddRef());
    EXPECT_EQ(1, packet->Release());
    EXPECT_EQ(2, group->AddRef());
    EXPECT_EQ(1, group->Release());
    ReleasePacketRef(packet);
    EXPECT_EQ(0, group->Release());

    // Selecting empties the ring; a device that is not there fails.
    Arrive(2);
    EXPECT_EQ(S_OK, m_pDevice->Select(0));
    EXPECT_EQ(0u, Waiting());
    Arrive(1);
    EXPECT_EQ(S_OK, m_pDevice->DiagnosticSelect(0, 1));
    EXPECT_EQ(0u, Waiting());
    EXPECT_EQ(kFail, m_pDevice->Select(5));
}

TEST_F(QelDeviceTest, PassThroughCallsReportTheirOutcome)
{
    uint8_t in[4] = {1, 2, 3, 4};
    uint8_t out[8] = {};
    EXPECT_EQ(S_OK, m_pDevice->BulkTransaction(4, in, 8, out));
    EXPECT_EQ(S_OK, m_pDevice->DiagnosticTransaction(4, in, 8, out));
    EXPECT_EQ(kFail, m_pDevice->BulkTransaction(0x10000, in, 8, out));
    EXPECT_EQ(S_OK, m_pDevice->SetBinaryProperty(0x01000300, 2, in, 4));
    m_Driver.rejectedSets.insert(0x01000300);
    EXPECT_EQ(kFail, m_pDevice->SetBinaryProperty(0x01000300, 2, in, 4));
    m_Driver.unreadable.insert(0x01000300);
    EXPECT_EQ(kFail, m_pDevice->GetBinaryProperty(0x01000300, 2, out, 4));

    m_Driver.texts[0x010000CE] = std::string("Pad\0", 4);
    char buffer[8] = {};
    int size = sizeof buffer;
    EXPECT_EQ(S_OK, m_pDevice->GetStringProperty(0x10000105, buffer, &size));
    EXPECT_STREQ("Pad", buffer);
    EXPECT_EQ(4, size);
    size = 3;
    EXPECT_EQ(static_cast<HRESULT>(0x8007000E), m_pDevice->GetStringProperty(0x10000105, buffer, &size));
    EXPECT_EQ(4, size);
    EXPECT_EQ(E_INVALIDARG, m_pDevice->GetStringProperty(0x10000105, buffer, nullptr));
}

TEST_F(QelDeviceTest, TheProcesssTableBindsThePlugInLibraryAndCarriesZoneActions)
{
    // The library stays in the process once found by name: the device is made in a child process.
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        void* library = dlopen(QEL_PLUGIN_RECORDER_LIB, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(nullptr, library) << dlerror();
        std::vector<RecordedCall>& calls =
            *reinterpret_cast<PlugInRecorderCallsFunction>(dlsym(library, "PlugInRecorderCalls"))();
        {
            CLinuxQelDevice device;
            ASSERT_EQ(2u, calls.size());
            EXPECT_EQ("DllMain", calls[0].name);
            EXPECT_EQ((std::vector<uint64_t>{0, 1, 0}), calls[0].args);
            EXPECT_EQ("GetNumPlugIns", calls[1].name);
            calls.clear();
            const wchar_t name[] = L"Zoom";
            EXPECT_EQ(S_OK, device.SetZoneAction(0x4000000, 5, name));
            ASSERT_EQ(2u, calls.size());
            EXPECT_EQ("GetPlugInHandleW", calls[0].name);
            EXPECT_EQ((std::vector<uint64_t>{RecordedValue(&name[0]), 5}), calls[0].args);
            EXPECT_EQ("SetActivePlugIn", calls[1].name);
            EXPECT_EQ((std::vector<uint64_t>{0, 0x4000000, calls[0].result}), calls[1].args);
            // The corner's property is cleared before the plug-in takes it.
            EXPECT_EQ((std::vector<uint32_t>{0}), WritesOf(0x01000218));
        }
        fflush(stdout);
        fflush(stderr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed in its own process, status " << status;
}
