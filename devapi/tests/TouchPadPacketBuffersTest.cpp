// The packet rings: sizing, the request templates, storing and taking packets and groups, and the
// packet object's refreshes.
#include "TouchPadTestUtil.h"

namespace
{
TPpacketBuffer Record(uint32_t sequence, uint32_t device = 0)
{
    TPpacketBuffer record;
    std::memset(&record, 0, sizeof record);
    record.Device = device;
    record.SequenceNumber = sequence;
    record.X = static_cast<int32_t>(sequence * 10);
    return record;
}
}  // namespace

TEST(TouchPadPacketBuffersTest, InitializeBuildsTheRequestsAndKeepsTheArraysForTheSameSize)
{
    CTouchPadPacketBuffers rings;
    CTouchPadPacket packet;
    EXPECT_FALSE(rings.GetPacket(1, 0, &packet));
    EXPECT_FALSE(rings.SetPacketGroup(1, nullptr));

    ASSERT_TRUE(rings.Initialize(3, 0, nullptr));
    EXPECT_EQ(101u, rings.GetPacketRequestWords());
    const uint32_t* request = rings.GetPacketRequest();
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0x01000001u, request[i * 32]);
        EXPECT_EQ(0x01000001u, request[i * 32 + 2]);
        EXPECT_EQ(0x010002C6u, request[i * 32 + 3]);
        EXPECT_EQ(0x010002DEu, request[i * 32 + 22]);
        EXPECT_EQ(0x010002C0u, request[i * 32 + 31]);
    }
    EXPECT_EQ((std::vector<uint32_t>{0x00000262, 0, 0xFFFFFFFF, 0, 0}),
              std::vector<uint32_t>(request + 96, request + 101));
    // 384 bytes of records: three packets' worth.
    TPpacketBuffer* records = rings.GetPacketRecords();
    ASSERT_NE(nullptr, records);
    records[2].X = 5;

    TPpacketBuffer stored = Record(7);
    ASSERT_TRUE(rings.SetPacket(7, 2, &stored));
    const uint32_t* before = rings.GetPacketRequest();
    ASSERT_TRUE(rings.Initialize(3, 0, nullptr));
    EXPECT_EQ(before, rings.GetPacketRequest());
    ASSERT_TRUE(rings.GetPacket(7, 2, &packet));
    EXPECT_EQ(0u, packet.m_Record.SequenceNumber);

    // Clients copy a slot into arrays of eleven packets: more is refused and changes nothing.
    EXPECT_FALSE(rings.Initialize(12, 0, nullptr));
    EXPECT_EQ(3u, rings.GetPacketsPerSlot());
    EXPECT_TRUE(rings.Initialize(11, 0, nullptr));
    EXPECT_EQ(11u * 32 + 5, rings.GetPacketRequestWords());
}

TEST(TouchPadPacketBuffersTest, SlotsAreSequenceNumbersModulo1024)
{
    CTouchPadPacketBuffers rings;
    ASSERT_TRUE(rings.Initialize(2, 0, nullptr));
    TPpacketBuffer group[2] = {Record(1025, 4), Record(1025, 9)};
    TPpacketBuffer old = Record(1);
    ASSERT_TRUE(rings.SetPacket(1, 0, &old));
    ASSERT_TRUE(rings.SetPacketGroup(1025 & 0x3FF, group));
    CTouchPadPacket packets[CTouchPadPacketBuffers::kMaxPacketsPerSlot];
    ASSERT_TRUE(rings.GetPacketGroup(1, packets));
    EXPECT_EQ(1025u, packets[0].m_Record.SequenceNumber);
    // Every packet takes the first record's device.
    EXPECT_EQ(4u, packets[0].m_Record.Device);
    EXPECT_EQ(4u, packets[1].m_Record.Device);
    EXPECT_EQ(10250, packets[1].m_Record.X);

    rings.Reset();
    ASSERT_TRUE(rings.GetPacketGroup(1, packets));
    EXPECT_EQ(0u, packets[0].m_Record.SequenceNumber);
    EXPECT_EQ(0u, packets[1].m_Record.GroupSequenceNumber);
    EXPECT_EQ(10250, packets[1].m_Record.X);
}

TEST_F(TouchPadTest, PacketObjectsComeFromTheOwnersRings)
{
    CTouchPad pad(0);
    AddPackets(3);
    for (uint32_t i = 1; i <= 3; ++i)
        ASSERT_EQ(static_cast<int32_t>(i), pad.GetPacket(i));

    CTouchPadPacket second(&pad, 2);
    EXPECT_TRUE(second.m_bValid);
    EXPECT_EQ(&pad, second.m_pOwner);
    CTouchPadPacket newest(&pad, 0xFFFFFFFE);
    EXPECT_TRUE(newest.m_bValid);
    EXPECT_EQ(3u, newest.m_Record.SequenceNumber);

    // Sequence 1025 lands in slot 1 and replaces sequence 1.
    TPpacketBuffer record = Record(1025);
    ASSERT_TRUE(pad.Rings().SetPacket(1, 0, &record));
    CTouchPadPacket first(&pad, 1);
    EXPECT_FALSE(first.m_bValid);
    EXPECT_FALSE(first.RefreshWithSeqNumber(1));
    EXPECT_TRUE(first.RefreshWithSeqNumber(1025));
    EXPECT_TRUE(first.RefreshWithSeqNumber(2));
    EXPECT_EQ(2u, first.m_Record.SequenceNumber);
}

TEST_F(TouchPadTest, TheNextPendingPacketSkipsLostNumbersOnlyWhenAsked)
{
    CRecordingTouchPad pad(0);
    AddPackets(5);
    ASSERT_TRUE(pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr));
    ASSERT_TRUE(pad.StartFeed(0));
    m_Driver.PostFeeds();
    ASSERT_TRUE(pad.WaitForDeliveries(1));
    ASSERT_EQ(5u, pad.GetLastDelivered());
    // 2 and 3 never reach the rings.
    ASSERT_EQ(1, pad.GetPacket(1));
    ASSERT_EQ(4, pad.GetPacket(4));

    CTouchPadPacket packet(&pad, 1);
    ASSERT_TRUE(packet.m_bValid);
    EXPECT_FALSE(packet.RefreshWithNextPendingPacket(0));
    EXPECT_EQ(1u, packet.m_Record.SequenceNumber);
    ASSERT_TRUE(packet.RefreshWithNextPendingPacket(1));
    EXPECT_EQ(4u, packet.m_Record.SequenceNumber);
    ASSERT_TRUE(packet.RefreshWithNextPendingPacket(0));
    EXPECT_EQ(5u, packet.m_Record.SequenceNumber);
    EXPECT_FALSE(packet.RefreshWithNextPendingPacket(1));

    // Not in group mode, and never without an owner.
    CTouchPadPacket orphan;
    EXPECT_FALSE(orphan.RefreshWithNextPendingPacket(1));
    EXPECT_FALSE(orphan.RefreshWithSeqNumber(1));
}

TEST_F(TouchPadTest, APacketOfTheNewestIsEmptyWhenTheDriverCannotBeRead)
{
    CTouchPad pad(0);
    AddPackets(2);
    // The request path: no queue file for this object.
    m_Driver.throwAll = true;
    CTouchPad unmapped(0);
    m_Driver.throwAll = false;
    ASSERT_EQ(0xFFFFFFFFu, unmapped.GetDevice());
    CTouchPadPacket packet(&unmapped, 0xFFFFFFFE);
    EXPECT_FALSE(packet.m_bValid);
    EXPECT_EQ(nullptr, packet.m_pOwner);
    EXPECT_EQ(0u, packet.m_Record.SequenceNumber);
}
