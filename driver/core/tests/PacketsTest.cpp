#include "Packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
uint32_t WordAtOffset(const void* base, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof value);
    return value;
}

void SetWordAtOffset(void* base, size_t offset, uint32_t value)
{
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}

size_t OffsetOf(const void* base, const void* field)
{
    return static_cast<size_t>(static_cast<const unsigned char*>(field) - static_cast<const unsigned char*>(base));
}

// A raw packet of a kind and sub-kind whose every other byte holds a recognisable pattern.
SRawPacket PatternPacket(uint32_t type, uint32_t subType)
{
    SRawPacket packet;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&packet);
    for (size_t i = 0; i < sizeof packet; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i);
    SetWordAtOffset(&packet, 0, type);
    SetWordAtOffset(&packet, 4, subType);
    return packet;
}

struct SPlaces
{
    uint32_t type;
    uint32_t subType;
    size_t timeStamp;
    size_t status;
};

// Every kind and sub-kind, including values outside the lists, with the places of its time stamp
// and status word.
const SPlaces kPlaces[] = {
    {ePacketAbsolute, 0, 32, 36},
    {ePacketRelative, 0, 16, 20},
    {0, 0, 16, 20},
    {6, 0, 16, 20},
    {0x80000001, 0, 16, 20},
    {ePacketExtendedWMode, eExtPacketTrundixData, 24, 28},
    {ePacketExtendedWMode, eExtPacketSecondaryFinger, 36, 40},
    {ePacketExtendedWMode, eExtPacketFingerCount, 20, 24},
    {ePacketExtendedWMode, 3, 24, 28},
    {ePacketExtendedWMode, 0xFFFFFFFF, 24, 28},
    {ePacketUninterpreted, 0, 12, 20},
    {ePacketTrundix, 0, 20, 24},
};
}  // namespace

TEST(RawPacketTest, TimeStampAndStatusPlacesOfEveryKind)
{
    for (const SPlaces& places : kPlaces)
    {
        SCOPED_TRACE(testing::Message() << "kind " << places.type << " sub-kind " << places.subType);
        SRawPacket packet = PatternPacket(places.type, places.subType);
        EXPECT_EQ(places.status, OffsetOf(&packet, packet.Status()));
        EXPECT_EQ(places.timeStamp, OffsetOf(&packet, packet.TimeStamp()));
        const SRawPacket& constPacket = packet;
        EXPECT_EQ(places.status, OffsetOf(&packet, constPacket.Status()));
        EXPECT_EQ(places.timeStamp, OffsetOf(&packet, constPacket.TimeStamp()));
        EXPECT_EQ(places.status, SRawPacket::StatusOffset(places.type, places.subType));
        EXPECT_EQ(places.timeStamp, SRawPacket::TimeStampOffset(places.type, places.subType));
    }
}

TEST(RawPacketTest, NamedFieldsLieWhereTheStatusTableSays)
{
    SRawPacket packet = PatternPacket(ePacketAbsolute, 0);
    EXPECT_EQ(&packet.Absolute.Status, packet.Status());
    EXPECT_EQ(&packet.Absolute.TimeStamp, packet.TimeStamp());
    packet.PacketType = ePacketRelative;
    EXPECT_EQ(&packet.Relative.Status, packet.Status());
    packet.PacketType = ePacketUninterpreted;
    EXPECT_EQ(&packet.Uninterpreted.Status, packet.Status());
    packet.PacketType = ePacketTrundix;
    EXPECT_EQ(&packet.Trundix.Status, packet.Status());
    packet.PacketType = ePacketExtendedWMode;
    packet.ExtendedW.SubType = eExtPacketSecondaryFinger;
    EXPECT_EQ(&packet.ExtendedW.SecondaryFinger.Status, packet.Status());
    EXPECT_EQ(&packet.ExtendedW.SecondaryFinger.Status, packet.ExtendedW.Status());
    packet.ExtendedW.SubType = eExtPacketFingerCount;
    EXPECT_EQ(&packet.ExtendedW.FingerCount.TimeStamp, packet.TimeStamp());
    packet.ExtendedW.SubType = eExtPacketTrundixData;
    EXPECT_EQ(&packet.ExtendedW.Trundix.Status, packet.Status());
    EXPECT_EQ(&packet.ExtendedW.Trundix.TimeStamp, packet.ExtendedW.TimeStamp());
}

TEST(RawPacketTest, RelativeTurnedAbsoluteCarriesTimeStampAndStatus)
{
    SRawPacket packet;
    std::memset(&packet, 0, sizeof packet);
    packet.PacketType = ePacketRelative;
    packet.Relative.DeltaX = 7;
    packet.Relative.TimeStamp = 1000;
    packet.Relative.Status = 0x4;

    uint32_t* status = packet.SetPacketType(ePacketAbsolute);

    EXPECT_EQ(ePacketAbsolute, packet.PacketType);
    EXPECT_EQ(1000u, WordAtOffset(&packet, 32));
    EXPECT_EQ(0x4u, WordAtOffset(&packet, 36));
    EXPECT_EQ(&packet.Absolute.Status, status);
    // The words at 16 and 20 keep their bytes; the absolute packet reads them as Z and finger index.
    EXPECT_EQ(1000u, WordAtOffset(&packet, 16));
    EXPECT_EQ(0x4u, WordAtOffset(&packet, 20));
    EXPECT_EQ(7u, packet.Absolute.W);
}

TEST(RawPacketTest, KindChangesMoveOnlyTimeStampAndStatus)
{
    const uint32_t kinds[] = {0, ePacketAbsolute, ePacketRelative, ePacketExtendedWMode, ePacketUninterpreted,
                              ePacketTrundix, 9};
    for (const SPlaces& from : kPlaces)
        for (uint32_t to : kinds)
        {
            SCOPED_TRACE(testing::Message() << from.type << "/" << from.subType << " to " << to);
            SRawPacket packet = PatternPacket(from.type, from.subType);
            SetWordAtOffset(&packet, from.timeStamp, 0x11223344);
            SetWordAtOffset(&packet, from.status, 0x55667788);
            const SRawPacket before = packet;

            uint32_t* status = packet.SetPacketType(static_cast<EPacketType>(to));

            // An extended W packet keeps its sub-kind word, so its places follow it.
            const size_t newTimeStamp = SRawPacket::TimeStampOffset(to, from.subType);
            const size_t newStatus = SRawPacket::StatusOffset(to, from.subType);
            EXPECT_EQ(newStatus, OffsetOf(&packet, status));
            EXPECT_EQ(to, WordAtOffset(&packet, 0));
            EXPECT_EQ(0x11223344u, WordAtOffset(&packet, newTimeStamp));
            EXPECT_EQ(0x55667788u, WordAtOffset(&packet, newStatus));
            for (size_t offset = 4; offset < sizeof packet; offset += 4)
            {
                if (offset != newTimeStamp && offset != newStatus)
                {
                    EXPECT_EQ(WordAtOffset(&before, offset), WordAtOffset(&packet, offset)) << "offset " << offset;
                }
            }
        }
}

TEST(RawPacketTest, SubKindChangesMoveOnlyTimeStampAndStatus)
{
    const uint32_t subKinds[] = {eExtPacketTrundixData, eExtPacketSecondaryFinger, eExtPacketFingerCount, 5};
    for (uint32_t from : subKinds)
        for (uint32_t to : subKinds)
        {
            SCOPED_TRACE(testing::Message() << from << " to " << to);
            SRawPacket packet = PatternPacket(ePacketExtendedWMode, from);
            const size_t oldTimeStamp = SRawPacket::TimeStampOffset(ePacketExtendedWMode, from);
            SetWordAtOffset(&packet, oldTimeStamp, 1000);
            SetWordAtOffset(&packet, oldTimeStamp + 4, 0x4);
            const SRawPacket before = packet;

            uint32_t* status = packet.ExtendedW.SetExtPacketSubType(static_cast<EExtPacketSubType>(to));

            const size_t newTimeStamp = SRawPacket::TimeStampOffset(ePacketExtendedWMode, to);
            EXPECT_EQ(newTimeStamp + 4, OffsetOf(&packet, status));
            EXPECT_EQ(status, packet.Status());
            EXPECT_EQ(ePacketExtendedWMode, packet.PacketType);
            EXPECT_EQ(to, WordAtOffset(&packet, 4));
            EXPECT_EQ(1000u, WordAtOffset(&packet, newTimeStamp));
            EXPECT_EQ(0x4u, WordAtOffset(&packet, newTimeStamp + 4));
            for (size_t offset = 8; offset < sizeof packet; offset += 4)
            {
                if (offset != newTimeStamp && offset != newTimeStamp + 4)
                {
                    EXPECT_EQ(WordAtOffset(&before, offset), WordAtOffset(&packet, offset)) << "offset " << offset;
                }
            }
        }
}

TEST(RawPacketTest, ButtonsOnlyAbsolutePacketKeepsOnlyButtonBits)
{
    SRawPacket packet = PatternPacket(ePacketAbsolute, 0);
    packet.Absolute.W = 9;
    packet.Absolute.X = 3000;
    packet.Absolute.Y = -20;
    packet.Absolute.Z = 80;
    packet.Absolute.Status = 0xFFFFFFFF;
    SRawPacket expected = packet;
    expected.Absolute.W = 0;
    expected.Absolute.X = 0;
    expected.Absolute.Y = 0;
    expected.Absolute.Z = 0;
    expected.Absolute.Status = 0x06FF0307;

    packet.MakeButtonsOnly();

    EXPECT_EQ(0, std::memcmp(&expected, &packet, sizeof packet));
}

TEST(RawPacketTest, ButtonsOnlyRuleLeavesOtherKindsAlone)
{
    for (const SPlaces& places : kPlaces)
    {
        if (places.type == ePacketAbsolute)
            continue;
        SRawPacket packet = PatternPacket(places.type, places.subType);
        SetWordAtOffset(&packet, places.status, 0xFFFFFFFF);
        const SRawPacket before = packet;
        packet.MakeButtonsOnly();
        EXPECT_EQ(0, std::memcmp(&before, &packet, sizeof packet)) << "kind " << places.type;
    }
}
