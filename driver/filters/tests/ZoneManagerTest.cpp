// Resting-finger and button-zone lists: loading from real hive files under the device key, and
// the per-packet queries against a real pointing device and its packet queue.
#include "TPFilterFixture.h"
#include "ZoneManager.h"

namespace
{
std::vector<uint8_t> Words(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> shift));
    return bytes;
}

const std::string kSoftware = "Software\\Qelvaro\\Ravlin";

// Where a zone entry's user values and its driver values live.
std::string UserEntry(const char* kind, int n)
{
    return kSoftware + "\\TouchPadPS2\\ZoneManager\\" + kind + "\\" + std::to_string(n);
}
std::string DriverEntry(const char* kind, int n)
{
    return kSoftware + "\\Defaults\\ZoneManager\\" + kind + "\\" + std::to_string(n);
}

SProcessedPacket Finger(uint32_t x, uint32_t y, int32_t fingerIndex = 0)
{
    SProcessedPacket packet{};
    packet.X = x;
    packet.Y = y;
    packet.FingerState = eFSFingerDown;
    packet.FingerIndex = fingerIndex;
    packet.PacketKind = ePacketKindFinger;
    return packet;
}

// One enabled zone x 100..300, y 400..500 with the id and flags.
void AddEnabledZone(CRestingFingerZoneManager& list, uint32_t id, uint32_t flags = CRestingFingerZone::eZoneEnabled)
{
    const std::vector<uint8_t> words = Words({100, 500, 200, 100});
    CKernelZone* zone = list.AddZone(eZoneShapeRect, eZoneOperatorAnd, words.data(), 16, list.GetZoneType());
    ASSERT_NE(nullptr, zone);
    zone->AsRestingFingerZone()->SetZoneID(id);
    zone->AsRestingFingerZone()->SetConfigFlags(flags);
}

// A device filter with three per-finger streams whose last packets the test sets.
class CThreeStreamFilter : public CPDFilter
{
public:
    using CPDFilter::CPDFilter;
    uint32_t GetNumFilters() override { return 3; }
    SProcessedPacket* GetLastProcessedPacket(uint32_t finger) override { return finger < 3 ? &Last[finger] : nullptr; }
    SProcessedPacket Last[3] = {};
};

CPDFilter* MakeThreeStreamFilter(CTPDriver* driver, CPointingDevice* device)
{
    return new CThreeStreamFilter(driver, device);
}
}  // namespace

class ZoneManagerTest : public TPFilterTest
{
protected:
    static const CButtonZone* ButtonZone(CZoneManager& list, int index)
    {
        CListNode<CKernelZone>* node = list.GetHeadNode();
        for (int i = 0; node && i < index; ++i)
            node = node->m_pNext;
        return node ? dynamic_cast<const CButtonZone*>(node->m_pElement) : nullptr;
    }
    std::vector<uint32_t> Ids(CZoneManager& list)
    {
        std::vector<uint32_t> ids;
        for (CListNode<CKernelZone>* node = list.GetHeadNode(); node; node = node->m_pNext)
            ids.push_back(node->m_pElement->AsRestingFingerZone()->GetZoneID());
        return ids;
    }
};

TEST_F(ZoneManagerTest, StateZeroReadsTheUsersZonesAndStateOneTheDrivers)
{
    AddMachineDWORD(kSoftware + "\\Configurable", "ZoneSpec", 1);
    AddMachineBinary(DriverEntry("ButtonZone", 0), "ZoneSpec", Words({10, 100, 50, 50}));
    AddMachineDWORD(DriverEntry("ButtonZone", 0), "ConfigFlags", 1);
    AddMachineDWORD(DriverEntry("ButtonZone", 0), "BaseZoneID", 2);
    AddMachineDWORD(DriverEntry("ButtonZone", 0), "RelativePos", 4);
    AddMachineDWORD(DriverEntry("ButtonZone", 0), "Action", 7);
    AddUserBinary(UserEntry("ButtonZone", 0), "ZoneSpec", Words({20, 200, 60, 60}));
    AddUserDWORD(UserEntry("ButtonZone", 0), "ConfigFlags", 3);
    AddUserDWORD(UserEntry("ButtonZone", 0), "BaseZoneID", 1);
    AddUserDWORD(UserEntry("ButtonZone", 0), "RelativePos", 1);
    AddUserDWORD(UserEntry("ButtonZone", 0), "Action", 8);
    ReloadHives();

    struct Case
    {
        uint32_t state;
        bool zone;
        uint32_t left, configFlags, baseZoneID, relativePos, action;
    };
    const Case cases[] = {
        {0, true, 20, 3, 1, 1, 8},
        {1, true, 10, 1, 2, 4, 7},
        {2, false, 0, 0, 0, 0, 0},
    };
    CButtonZoneManager list;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        list.APILoadState(kTouchPadKey, static_cast<_EDefaultState>(c.state));
        EXPECT_EQ("TouchPadPS2\\ZoneManager\\ButtonZone\\", list.GetConfigKey());
        const CButtonZone* zone = ButtonZone(list, 0);
        ASSERT_EQ(c.zone, zone != nullptr);
        if (!zone)
            continue;
        EXPECT_EQ(1, list.GetCount());
        EXPECT_EQ(eZoneTypeButton, zone->GetZoneType());
        EXPECT_EQ(c.left, zone->GetLeft());
        EXPECT_EQ(c.configFlags, zone->GetConfigFlags());
        EXPECT_EQ(c.baseZoneID, zone->GetBaseZoneID());
        EXPECT_EQ(c.relativePos, zone->GetRelativePos());
        EXPECT_EQ(c.action, zone->GetAction());
        EXPECT_EQ(0u, zone->GetZoneID());
    }
}

TEST_F(ZoneManagerTest, EntriesLoadUpToTheFirstGapAndAWrongLengthIsSkipped)
{
    // Resting-finger entries 0, 1 and 3: 3 is never reached. Button entries 0, 1 (12 bytes), 2, 4.
    for (int n : {0, 1, 3})
    {
        AddMachineBinary(DriverEntry("RestingFingerZone", n), "ZoneSpec", Words({n, 100, 10, 10}));
        AddMachineDWORD(DriverEntry("RestingFingerZone", n), "ConfigFlags", 1);
    }
    AddMachineBinary(DriverEntry("ButtonZone", 0), "ZoneSpec", Words({0, 100, 10, 10}));
    AddMachineBinary(DriverEntry("ButtonZone", 1), "ZoneSpec", Words({1, 100, 10}));
    AddMachineBinary(DriverEntry("ButtonZone", 2), "ZoneSpec", Words({2, 100, 10, 10}));
    AddMachineBinary(DriverEntry("ButtonZone", 4), "ZoneSpec", Words({4, 100, 10, 10}));
    ReloadHives();

    CRestingFingerZoneManager resting;
    resting.APILoadState(kTouchPadKey, eCurrentState);
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), Ids(resting));
    EXPECT_EQ(eZoneTypeRestingFinger, resting.GetHeadNode()->m_pElement->GetZoneType());
    EXPECT_EQ(1u, resting.GetHeadNode()->m_pElement->AsRestingFingerZone()->GetConfigFlags());
    EXPECT_EQ(1, resting.IsLoaded());

    CButtonZoneManager buttons;
    buttons.APILoadState(kTouchPadKey, eDefaultState);
    EXPECT_EQ((std::vector<uint32_t>{0, 2}), Ids(buttons));
    EXPECT_EQ(2u, ButtonZone(buttons, 1)->GetLeft());
}

TEST_F(ZoneManagerTest, EveryLoadRebuildsTheListFromTheStore)
{
    AddMachineBinary(DriverEntry("ButtonZone", 0), "ZoneSpec", Words({0, 100, 10, 10}));
    AddMachineBinary(DriverEntry("ButtonZone", 1), "ZoneSpec", Words({1, 100, 10, 10}));
    ReloadHives();
    CButtonZoneManager list;
    list.APILoadState(kTouchPadKey, eCurrentState);
    ASSERT_EQ(2, list.GetCount());

    // A restore after the store changed takes the new zones.
    ClearHives();
    AddMachineBinary(DriverEntry("ButtonZone", 0), "ZoneSpec", Words({7, 100, 10, 10}));
    ReloadHives();
    list.APILoadState(kTouchPadKey, eDefaultState);
    ASSERT_EQ(1, list.GetCount());
    EXPECT_EQ(7u, ButtonZone(list, 0)->GetLeft());

    // An empty store empties the list.
    ClearHives();
    ReloadHives();
    list.APILoadState(kTouchPadKey, eCurrentState);
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(0, list.IsLoaded());

    // A device without a key has no zones.
    AddMachineBinary(DriverEntry("ButtonZone", 0), "ZoneSpec", Words({7, 100, 10, 10}));
    ReloadHives();
    list.APILoadState(nullptr, eCurrentState);
    EXPECT_EQ(0, list.GetCount());
}

TEST_F(ZoneManagerTest, FindZoneUnderFingerByIdAndMotionSuppression)
{
    CButtonZoneManager list;
    AddEnabledZone(list, 1, CRestingFingerZone::eZoneSuppressMotion);  // not enabled: never found
    AddEnabledZone(list, 1);
    AddEnabledZone(list, 2, CRestingFingerZone::eZoneEnabled | CRestingFingerZone::eZoneSuppressMotion);
    const CKernelZone* second = list.GetHeadNode()->m_pNext->m_pElement;
    const SProcessedPacket inside = Finger(200, 450);
    const SProcessedPacket outside = Finger(400, 450);

    EXPECT_EQ(second, list.FindZoneUnderFinger(&inside, kAnyZoneID));
    EXPECT_EQ(second, list.FindZoneUnderFinger(&inside, 1));
    EXPECT_EQ(list.GetTailNode()->m_pElement, list.FindZoneUnderFinger(&inside, 2));
    EXPECT_EQ(nullptr, list.FindZoneUnderFinger(&inside, 3));
    EXPECT_EQ(nullptr, list.FindZoneUnderFinger(&outside, kAnyZoneID));

    EXPECT_EQ(0, list.HasMotionSuppressInZone(&inside, 1));
    EXPECT_EQ(1, list.HasMotionSuppressInZone(&inside, 2));
    EXPECT_EQ(0, list.HasMotionSuppressInZone(&outside, 2));
}

TEST_F(ZoneManagerTest, IsInZonesOnOneStreamLooksAtThePreviousQueuedPacketOfTheNewest)
{
    // The device's packet path stores the packets it is given as they are.
    SDeviceSetup setup = TouchPad();
    setup.makeFilter = [](CTPDriver* driver, CPointingDevice* device) { return new CPDFilter(driver, device); };
    CRecordingDevice& device = *AddDevice(setup);
    ASSERT_EQ(1, device.GetPacketQueue().Initialize(64, 0, 0, 0));
    CRestingFingerZoneManager list;
    AddEnabledZone(list, 0);

    // Packet 1: the other finger rests in the zone; packet 2: this finger, outside.
    SProcessedPacket resting = Finger(200, 450, 1);
    ASSERT_NE(0, device.SendFinger(nullptr, &resting));
    SProcessedPacket moving = Finger(900, 900, 0);
    ASSERT_NE(0, device.SendFinger(nullptr, &moving));
    ASSERT_EQ(2u, device.GetNewestSequenceNumber());

    struct Case
    {
        const char* what;
        uint32_t sequence;
        int32_t fingerIndex;
        uint32_t x;
        int result;
    };
    const Case cases[] = {
        {"the newest, another finger rests before it", 2, 0, 900, 1},
        {"not the newest", 1, 0, 900, 0},
        {"the packet before is the same finger's", 2, 1, 900, 0},
        {"the packet itself lies in the zone", 7, 5, 200, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SProcessedPacket packet = Finger(c.x, 450, c.fingerIndex);
        packet.SequenceNumber = c.sequence;
        EXPECT_EQ(c.result, list.IsInZones(&device, &packet, kAnyZoneID));
    }

    // A packet before without a finger index counts for none.
    SProcessedPacket noFinger = Finger(200, 450, -1);
    ASSERT_NE(0, device.SendFinger(nullptr, &noFinger));
    SProcessedPacket third = Finger(900, 900, 0);
    ASSERT_NE(0, device.SendFinger(nullptr, &third));
    third.SequenceNumber = device.GetNewestSequenceNumber();
    EXPECT_EQ(0, list.IsInZones(&device, &third, kAnyZoneID));

    // The first packet has none before it.
    device.ClearPacketQueues(0);
    SProcessedPacket first = Finger(900, 900, 0);
    ASSERT_NE(0, device.SendFinger(nullptr, &first));
    first.SequenceNumber = device.GetNewestSequenceNumber();
    ASSERT_EQ(1u, first.SequenceNumber);
    EXPECT_EQ(0, list.IsInZones(&device, &first, kAnyZoneID));
    EXPECT_EQ(0, list.IsInZones(nullptr, &first, kAnyZoneID));
}

TEST_F(ZoneManagerTest, IsInZonesWithFingerStreamsLooksAtTheOtherFiltersLastPackets)
{
    SDeviceSetup setup = TouchPad();
    setup.makeFilter = &MakeThreeStreamFilter;
    CRecordingDevice& device = *AddDevice(setup);
    CThreeStreamFilter& filter = static_cast<CThreeStreamFilter&>(device.Filter());
    CRestingFingerZoneManager list;
    AddEnabledZone(list, 0);

    struct Case
    {
        const char* what;
        uint32_t otherGroup;
        uint32_t otherKind;
        int32_t otherFingerIndex;
        uint32_t otherSlot;
        int result;
    };
    // This packet: filter 0, group 10, outside the zone.
    const Case cases[] = {
        {"same group", 10, 1, 1, 1, 1},
        {"previous group", 9, 1, 1, 2, 1},
        {"two groups back", 8, 1, 1, 1, 0},
        {"a later group", 11, 1, 1, 1, 0},
        {"not a finger's own packet", 10, 4, 1, 1, 0},
        {"no finger index", 10, 1, -1, 1, 0},
        {"this packet's own stream is skipped", 10, 1, 0, 0, 0},
    };
    for (uint32_t mode = 0; mode < 2; ++mode)
    {
        // One packet per finger, or packet groups.
        device.m_ulPacketGroups = mode == 0 ? 1 : 0;
        device.SetPacketGroupMode(mode == 1);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << (mode ? " (groups)" : " (per finger)"));
            for (SProcessedPacket& last : filter.Last)
                last = SProcessedPacket{};
            SProcessedPacket& other = filter.Last[c.otherSlot];
            other = Finger(200, 450, c.otherFingerIndex);
            other.PacketKind = c.otherKind;
            other.GroupSequenceNumber = c.otherGroup;
            SProcessedPacket packet = Finger(900, 450, 0);
            packet.FilterIndex = 0;
            packet.GroupSequenceNumber = 10;
            EXPECT_EQ(c.result, list.IsInZones(&device, &packet, kAnyZoneID));
        }
    }
}
