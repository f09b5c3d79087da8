#include "ProcessedPacket.h"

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
