#include "ProcessedPacket.h"

#include "ApiCodes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ProcessedPacketTest, ButtonsOnlyPostKeepsNumbersTimeButtonsStateAndKind)
{
    SProcessedPacket packet;
    std::memset(&packet, 0xAB, sizeof packet);
    packet.SequenceNumber = 41;
    packet.TimeStamp = 5000;
    packet.FingerState = 0xFFFFFFFF;
    packet.ExtendedState = 0x40000;
    packet.GroupSequenceNumber = 7;
    packet.PacketKind = 1;

    packet.MakeButtonsOnly();

    SProcessedPacket expected;
    std::memset(&expected, 0, sizeof expected);
    expected.SequenceNumber = 41;
    expected.TimeStamp = 5000;
    expected.FingerState = 0x3000003F;
    expected.ExtendedState = 0x40000;
    expected.GroupSequenceNumber = 7;
    expected.PacketKind = 1;
    EXPECT_EQ(0, std::memcmp(&expected, &packet, sizeof packet));
}

TEST(GroupRecordTest, WritesTheForceSensorCountOfValuesAndNeverMoreThanFour)
{
    const uint32_t first[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint32_t second[16] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    struct Case
    {
        uint32_t count;
        uint32_t written;
    };
    const Case cases[] = {{0, 0}, {2, 2}, {0x12, 2}, {4, 4}, {0xF, 4}, {0xFFFFFFFF, 4}};
    for (const Case& c : cases)
    {
        // The record is followed by a guard to catch a write past its end.
        struct
        {
            SProcessedGroup group;
            uint32_t guard;
        } record;
        std::memset(&record, 0, sizeof record);
        record.group.GroupSequenceNumber = 3;
        record.group.SetValues(c.count, first, second);
        for (uint32_t i = 0; i < kGroupValueCount; ++i)
        {
            EXPECT_EQ(i < c.written ? first[i] : 0u, record.group.FirstValues[i]) << c.count;
            EXPECT_EQ(i < c.written ? second[i] : 0u, record.group.SecondValues[i]) << c.count;
        }
        EXPECT_EQ(3u, record.group.GroupSequenceNumber);
        EXPECT_EQ(0u, record.guard);
    }
}

TEST(PacketFieldTest, EachPacketReadItemReadsItsFieldAndNoOtherItemReadsOne)
{
    const struct
    {
        uint32_t item;
        int offset;
    } fields[] = {
        {ITEM_PACKET_SEQUENCE, 0},      {ITEM_PACKET_TIME_STAMP, 4},          {ITEM_PACKET_FINGER_STATE, 24},
        {ITEM_PACKET_EXTENDED_STATE, 96}, {ITEM_PACKET_FINGER_ATTRIBUTE1, 132}, {ITEM_PACKET_FINGER_ATTRIBUTE2, 136},
        {ITEM_PACKET_W, 76},            {ITEM_PACKET_X, 28},                  {ITEM_PACKET_Y, 32},
        {ITEM_PACKET_Z, 36},            {ITEM_PACKET_MOTION_X, 44},           {ITEM_PACKET_MOTION_Y, 48},
        {ITEM_PACKET_MOTION_Z, 52},     {ITEM_PACKET_DELTA_X, 12},            {ITEM_PACKET_DELTA_Y, 16},
        {ITEM_PACKET_WHEEL_DELTA, 20},  {ITEM_PACKET_EXTRA_FINGER_STATE, 80}, {ITEM_PACKET_RAW_X, 60},
        {ITEM_PACKET_RAW_Y, 64},        {ITEM_PACKET_RAW_Z, 68},              {ITEM_PACKET_RAW_W, 72},
        {ITEM_PACKET_FINGER_INDEX, 104}, {ITEM_PACKET_SUPPRESS_FLAGS, 120},   {ITEM_PACKET_FILTER_INDEX, 108},
        {ITEM_PACKET_FINGER_FORCE, 124}, {ITEM_PACKET_RAW_Z_COPY, 128},       {ITEM_PACKET_GROUP, 112},
        {ITEM_PACKET_KIND, 116},
    };
    for (const auto& field : fields)
        EXPECT_EQ(field.offset, PacketFieldOffset(field.item)) << std::hex << field.item;
    // The gaps of the run, its neighbours and items of other kinds read no field.
    for (uint32_t item : {0x10002CCu, 0x10002CDu, 0x10002CEu, 0x10002DFu, ITEM_PACKET_SEQUENCE - 1,
                          ITEM_PACKET_RAW_Z_COPY + 1, ITEM_CURSOR_SEQUENCE, ITEM_SELECT_DEVICE, 0u, 0xFFFFFFFFu})
        EXPECT_EQ(-1, PacketFieldOffset(item)) << std::hex << item;
}
