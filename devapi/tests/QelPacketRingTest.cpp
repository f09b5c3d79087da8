// Packet and group objects filled from the touchpad's rings the way the device object fills them:
// every property reads back the ring record's word, and a whole group survives the trip.
#include "QelGroup.h"
#include "QelPacket.h"
#include "TouchPadPacketBuffers.h"

#include <gtest/gtest.h>

#include <random>

static_assert(sizeof(TPpacketBuffer) == CQelPacket::kWords * sizeof(uint32_t), "a packet mirrors a ring record");
static_assert(sizeof(TPgroupBuffer) == CQelGroup::kWords * sizeof(uint32_t), "a group mirrors a ring group");

namespace
{
// Every property but the masked finger state and the button state, in the device object's order.
const int kFillOrder[] = {
    0x10000301, 0x10000302, 0x10000303, 0x10000308, 0x10000309, 0x1000030A, 0x1000030B, 0x10000304,
    0x10000305, 0x10000306, 0x10000307, 0x1000030C, 0x1000030D, 0x1000030E, 0x1000030F, 0x10000310,
    0x10000316, 0x10000311, 0x10000315, 0x10000313, 0x1000031B, 0x10000317, 0x10000318, 0x10000319,
    0x1000031A, 0x1000031C, 0x1000031D, 0x1000031E, 0x1000031F};

void FillPacket(const TPpacketBuffer& ring, IQelPacket* target)
{
    for (int id : kFillOrder)
        ASSERT_EQ(S_OK, target->SetProperty(id, static_cast<int>(ring.Words()[CQelPacket::RecordWord(id)])));
}

void FillGroup(TPgroupBuffer& ring, IQelGroup* target)
{
    const uint32_t* words = ring.Words();
    ASSERT_EQ(S_OK, target->SetProperty(0x100003E1, static_cast<int>(words[0])));
    ASSERT_EQ(S_OK, target->SetProperty(0x100003E2, static_cast<int>(words[2])));
    for (int index = 0; index < 4; ++index)
    {
        ASSERT_EQ(S_OK, target->SetPropertyByIndex(0x100003E3, index, static_cast<int>(words[3 + 3 * index])));
        ASSERT_EQ(S_OK, target->SetPropertyByIndex(0x100003E4, index, static_cast<int>(words[4 + 3 * index])));
    }
}

int Read(IQelPacket& packet, int id)
{
    int value = 0;
    EXPECT_EQ(S_OK, packet.GetProperty(id, &value)) << std::hex << id;
    return value;
}
}  // namespace

TEST(QelPacketRingTest, PacketsFilledFromARingSlotReadBackTheirRecords)
{
    const uint32_t kPackets = 3;
    CTouchPadPacketBuffers rings;
    ASSERT_TRUE(rings.Initialize(kPackets, 0, nullptr));
    std::mt19937 random(5);
    TPpacketBuffer records[kPackets];
    for (uint32_t i = 0; i < kPackets; ++i)
        for (int word = 0; word < TPpacketBuffer::kWords; ++word)
            records[i].Words()[word] = random();
    records[0].SequenceNumber = 1025;
    ASSERT_TRUE(rings.SetPacketGroup(1025 & CTouchPadPacketBuffers::kSlotMask, records));

    CTouchPadPacket stored[CTouchPadPacketBuffers::kMaxPacketsPerSlot];
    ASSERT_TRUE(rings.GetPacketGroup(1025 & CTouchPadPacketBuffers::kSlotMask, stored));
    for (uint32_t i = 0; i < kPackets; ++i)
    {
        const TPpacketBuffer& ring = stored[i].m_Record;
        CQelPacket packet;
        FillPacket(ring, &packet);
        for (int word = 0; word <= 30; ++word)
        {
            if (word == 1 || word == 2)
                continue;
            EXPECT_EQ(ring.Words()[word], packet.Record()[word]) << i << " word " << word;
        }
        EXPECT_EQ(0u, packet.Record()[31]);
        // The rings give every packet of the read the first one's device.
        EXPECT_EQ(static_cast<int>(records[0].Device), Read(packet, 0x10000301));
        EXPECT_EQ(static_cast<int>(ring.FingerState & ~CQelPacket::kButtonBitsOfFingerState),
                  Read(packet, 0x10000312));
        EXPECT_EQ(static_cast<int>(CQelPacket::ComposeButtonState(ring.FingerState, ring.ExtendedState)),
                  Read(packet, 0x10000314));
        EXPECT_EQ(ring.FingerIndex, Read(packet, 0x10000317));
        EXPECT_EQ(ring.DeltaX, Read(packet, 0x1000030F));
    }
}

TEST(QelPacketRingTest, AGroupFilledFromTheRingsTravelsWholeThroughACopy)
{
    const uint32_t kPackets = 2;
    CTouchPadPacketBuffers rings;
    ASSERT_TRUE(rings.Initialize(kPackets, 0, nullptr));
    TPgroupBuffer groupRecord = {};
    for (int word = 0; word < TPgroupBuffer::kWords; ++word)
        groupRecord.Words()[word] = 0x100 + word;
    const uint32_t slot = 77;
    ASSERT_TRUE(rings.SetGroup(slot, &groupRecord));
    TPpacketBuffer records[kPackets] = {};
    for (uint32_t i = 0; i < kPackets; ++i)
    {
        records[i].Device = 1;
        records[i].SequenceNumber = 600 + i;
        records[i].GroupSequenceNumber = 0x100 + 2;
        records[i].FingerIndex = static_cast<int32_t>(i);
        records[i].FingerState = eFSLeftButton | eFSMiddleButton | eFSUpButton | eFSDownButton;
    }
    ASSERT_TRUE(rings.SetPacketGroup(slot, records));

    CTouchPadGroup ringGroup;
    ASSERT_TRUE(rings.GetGroup(slot, &ringGroup));
    CTouchPadPacket stored[CTouchPadPacketBuffers::kMaxPacketsPerSlot];
    ASSERT_TRUE(rings.GetPacketGroup(slot, stored));

    CQelGroup group;
    FillGroup(ringGroup.m_Record, &group);
    for (uint32_t i = 0; i < kPackets; ++i)
    {
        // As the device object does: a temporary packet handed to the group by index.
        IQelPacket* temporary = new CQelPacket;
        temporary->AddRef();
        FillPacket(stored[i].m_Record, temporary);
        ASSERT_EQ(S_OK, group.SetPacketByIndex(static_cast<int>(i), temporary));
        ReleasePacketRef(temporary);
    }

    CQelGroup copy;
    ASSERT_EQ(S_OK, copy.Copy(&group));
    for (int word : {0, 2, 3, 4, 6, 7, 9, 10, 12, 13})
        EXPECT_EQ(groupRecord.Words()[word], copy.Record()[word]) << word;
    for (uint32_t i = 0; i < kPackets; ++i)
    {
        CQelPacket packet;
        ASSERT_EQ(S_OK, copy.GetPacketByIndex(static_cast<int>(i), &packet));
        EXPECT_EQ(static_cast<int>(600 + i), Read(packet, 0x10000302));
        EXPECT_EQ(0x102, Read(packet, 0x10000319));
        EXPECT_EQ(static_cast<int>(i), Read(packet, 0x10000317));
        EXPECT_EQ(0x00500035, Read(packet, 0x10000314));
    }
}
