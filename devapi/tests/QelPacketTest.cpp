// The packet and group objects: properties and their record words, the composed button state, the
// copy rules, bad ids and indexes, and the lifetime of packets handed out by a group.
#include "QelGroup.h"
#include "QelPacket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

namespace
{
const HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057);

struct PropertyWord
{
    int id;
    int word;
};

// Every plain packet property and the record word it reads and writes.
const PropertyWord kPacketWords[] = {
    {0x10000301, 0},  {0x10000302, 3},  {0x10000303, 4},  {0x10000304, 15}, {0x10000305, 16}, {0x10000306, 17},
    {0x10000307, 18}, {0x10000308, 6},  {0x10000309, 7},  {0x1000030A, 8},  {0x1000030B, 9},  {0x1000030C, 10},
    {0x1000030D, 11}, {0x1000030E, 12}, {0x1000030F, 13}, {0x10000310, 14}, {0x10000311, 5},  {0x10000313, 20},
    {0x10000315, 19}, {0x10000316, 21}, {0x10000317, 22}, {0x10000318, 23}, {0x10000319, 24}, {0x1000031A, 25},
    {0x1000031B, 26}, {0x1000031C, 27}, {0x1000031D, 28}, {0x1000031E, 29}, {0x1000031F, 30},
};

const int kFingerState = 0x10000311;
const int kMaskedFingerState = 0x10000312;
const int kExtendedState = 0x10000313;
const int kButtonState = 0x10000314;

// Sets the finger-state and extended-state words of a packet.
void SetStates(CQelPacket& packet, uint32_t s, uint32_t e)
{
    ASSERT_EQ(S_OK, packet.SetProperty(kFingerState, static_cast<int>(s)));
    ASSERT_EQ(S_OK, packet.SetProperty(kExtendedState, static_cast<int>(e)));
}

uint32_t Read(IQelPacket& packet, int id)
{
    int value = 0;
    EXPECT_EQ(S_OK, packet.GetProperty(id, &value)) << std::hex << id;
    return static_cast<uint32_t>(value);
}

// A packet whose deletion is counted.
std::atomic<int> g_deletedPackets{0};
class CountedPacket : public CQelPacket
{
public:
    ~CountedPacket() override { ++g_deletedPackets; }
};
}  // namespace

TEST(QelPacketTest, EveryPropertyReadsAndWritesItsRecordWord)
{
    CQelPacket packet;
    for (const PropertyWord& entry : kPacketWords)
    {
        const int value = static_cast<int>(0xA5000000u | static_cast<uint32_t>(entry.word) << 8 | 0x5A);
        ASSERT_EQ(S_OK, packet.SetProperty(entry.id, value)) << std::hex << entry.id;
        EXPECT_EQ(static_cast<uint32_t>(value), packet.Record()[entry.word]) << std::hex << entry.id;
        EXPECT_EQ(static_cast<uint32_t>(value), Read(packet, entry.id)) << std::hex << entry.id;
        EXPECT_EQ(entry.word, CQelPacket::RecordWord(entry.id));
    }
    // Words without a property are never written.
    for (int word : {1, 2, 31})
        EXPECT_EQ(0u, packet.Record()[word]) << word;
}

TEST(QelPacketTest, ConstructionZeroesTheRecord)
{
    CQelPacket packet;
    for (int word = 0; word < CQelPacket::kWords; ++word)
        EXPECT_EQ(0u, packet.Record()[word]) << word;
}

TEST(QelPacketTest, UnknownIdsAreRefusedAndStoreNothing)
{
    CQelPacket packet;
    SetStates(packet, 0x12345678, 0x9ABCDEF0);
    for (int id : {0x10000300, 0x10000320, 0, -1, 0x100003E1, 0x10000001})
    {
        int value = 77;
        EXPECT_EQ(kInvalidArgument, packet.GetProperty(id, &value)) << std::hex << id;
        EXPECT_EQ(77, value);
        EXPECT_EQ(kInvalidArgument, packet.SetProperty(id, 1)) << std::hex << id;
        EXPECT_EQ(-1, CQelPacket::RecordWord(id));
    }
    EXPECT_EQ(0x12345678u, packet.Record()[5]);
    EXPECT_EQ(0x9ABCDEF0u, packet.Record()[20]);
    // A null out pointer is refused as well.
    EXPECT_EQ(kInvalidArgument, packet.GetProperty(0x10000302, nullptr));
}

TEST(QelPacketTest, StringPropertiesAreNeverAvailable)
{
    CQelPacket packet;
    char buffer[16] = "unchanged";
    int size = sizeof(buffer);
    for (int id : {0x10000301, 0x10000314, 0x10000300})
        EXPECT_EQ(kInvalidArgument, packet.GetStringProperty(id, buffer, &size));
    EXPECT_STREQ("unchanged", buffer);
    EXPECT_EQ(16, size);
}

TEST(QelPacketTest, MaskedFingerStateAndButtonStateOfATwoButtonPacket)
{
    CQelPacket packet;
    SetStates(packet, 0x30000005, 0);
    EXPECT_EQ(0u, Read(packet, kMaskedFingerState));
    EXPECT_EQ(0x00500035u, Read(packet, kButtonState));
}

TEST(QelPacketTest, WritingTheMaskedFingerStateKeepsTheButtonBits)
{
    CQelPacket packet;
    SetStates(packet, 0x300001FF, 0);
    ASSERT_EQ(S_OK, packet.SetProperty(kMaskedFingerState, eFSFingerDown));
    EXPECT_EQ(0x300021FFu, packet.Record()[5]);
    EXPECT_EQ(0x00002000u, Read(packet, kMaskedFingerState));
}

// Where one set bit of the finger state (S) or the extended state (E) lands in the button state.
struct ButtonReadCase
{
    bool extended;
    int bit;
    uint32_t buttonState;
};

void PrintTo(const ButtonReadCase& c, std::ostream* os)
{
    *os << (c.extended ? "E" : "S") << " bit " << c.bit;
}

class ButtonStateReadTest : public testing::TestWithParam<ButtonReadCase>
{
};

TEST_P(ButtonStateReadTest, SourceBitLandsWhereTheReadTablePutsIt)
{
    const ButtonReadCase& c = GetParam();
    CQelPacket packet;
    const uint32_t bit = 1u << c.bit;
    SetStates(packet, c.extended ? 0 : bit, c.extended ? bit : 0);
    EXPECT_EQ(c.buttonState, Read(packet, kButtonState));
}

INSTANTIATE_TEST_SUITE_P(
    SingleBits, ButtonStateReadTest,
    testing::Values(
        // S bits 0 to 2 also show in bits 20 to 22 by the exclusive-or with the clear bits 16 to 18.
        ButtonReadCase{false, 0, 0x00100001}, ButtonReadCase{false, 1, 0x00200002}, ButtonReadCase{false, 2, 0x00400004},
        ButtonReadCase{false, 6, 0x00110000}, ButtonReadCase{false, 7, 0x00220000}, ButtonReadCase{false, 8, 0x00440000},
        ButtonReadCase{false, 28, 0x00000010}, ButtonReadCase{false, 29, 0x00000020},
        // S bits 3 to 5 hold what a writer gave in bits 20 to 22; a read recomputes those.
        ButtonReadCase{false, 3, 0}, ButtonReadCase{false, 4, 0}, ButtonReadCase{false, 5, 0}, ButtonReadCase{false, 9, 0},
        ButtonReadCase{false, 31, 0},
        ButtonReadCase{true, 0, 0x00000100}, ButtonReadCase{true, 3, 0x00000800}, ButtonReadCase{true, 7, 0x00008000},
        ButtonReadCase{true, 10, 0x00800040}, ButtonReadCase{true, 11, 0x02000080}, ButtonReadCase{true, 14, 0x00880000},
        ButtonReadCase{true, 15, 0x03000000},
        // E bits 12 and 13 hold what a writer gave in bits 23 and 25.
        ButtonReadCase{true, 8, 0}, ButtonReadCase{true, 9, 0}, ButtonReadCase{true, 12, 0}, ButtonReadCase{true, 13, 0},
        ButtonReadCase{true, 16, 0}));

TEST(QelPacketTest, ButtonStateExclusiveOrBitsClearWhenBothSourcesAreSet)
{
    CQelPacket packet;
    // Left button in both bit 0 and bit 6, E bits 10 and 14, E bits 11 and 15.
    SetStates(packet, 0x00000041, 0x0000CC00);
    EXPECT_EQ(0x010900C1u, Read(packet, kButtonState));
}

// Where one set bit of a written button state lands in S and E.
struct ButtonWriteCase
{
    int bit;
    uint32_t fingerStateBits;
    uint32_t extendedStateBits;
};

void PrintTo(const ButtonWriteCase& c, std::ostream* os)
{
    *os << "bit " << c.bit;
}

class ButtonStateWriteTest : public testing::TestWithParam<ButtonWriteCase>
{
};

TEST_P(ButtonStateWriteTest, ValueBitMovesIntoFingerAndExtendedState)
{
    const ButtonWriteCase& c = GetParam();
    // Every bit set before: the write keeps S & 0xCFFFFE00 and E & 0xFFFF0300 and replaces the rest.
    CQelPacket packet;
    SetStates(packet, 0xFFFFFFFF, 0xFFFFFFFF);
    ASSERT_EQ(S_OK, packet.SetProperty(kButtonState, static_cast<int>(1u << c.bit)));
    EXPECT_EQ(0xCFFFFE00u | c.fingerStateBits, packet.Record()[5]);
    EXPECT_EQ(0xFFFF0300u | c.extendedStateBits, packet.Record()[20]);
}

INSTANTIATE_TEST_SUITE_P(
    SingleBits, ButtonStateWriteTest,
    testing::Values(ButtonWriteCase{0, 0x1, 0}, ButtonWriteCase{1, 0x2, 0}, ButtonWriteCase{2, 0x4, 0},
                    ButtonWriteCase{3, 0, 0}, ButtonWriteCase{4, 0x10000000, 0}, ButtonWriteCase{5, 0x20000000, 0},
                    ButtonWriteCase{6, 0, 0x400}, ButtonWriteCase{7, 0, 0x800}, ButtonWriteCase{8, 0, 0x1},
                    ButtonWriteCase{12, 0, 0x10}, ButtonWriteCase{15, 0, 0x80}, ButtonWriteCase{16, 0x40, 0},
                    ButtonWriteCase{17, 0x80, 0}, ButtonWriteCase{18, 0x100, 0}, ButtonWriteCase{19, 0, 0x4000},
                    ButtonWriteCase{20, 0x8, 0}, ButtonWriteCase{21, 0x10, 0}, ButtonWriteCase{22, 0x20, 0},
                    ButtonWriteCase{23, 0, 0x1000}, ButtonWriteCase{24, 0, 0x8000}, ButtonWriteCase{25, 0, 0x2000},
                    ButtonWriteCase{26, 0, 0}, ButtonWriteCase{31, 0, 0}));

TEST(QelPacketTest, ButtonStateWithConsistentExclusiveOrBitsReadsBackAsWritten)
{
    CQelPacket packet;
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round)
    {
        SetStates(packet, random(), random());
        const uint32_t composed = Read(packet, kButtonState);
        CQelPacket other;
        ASSERT_EQ(S_OK, other.SetProperty(kButtonState, static_cast<int>(composed)));
        EXPECT_EQ(composed, Read(other, kButtonState));
    }
}

TEST(QelPacketTest, CopyMatchesTheSourceExceptTheRecomputedExtendedBits)
{
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round)
    {
        CQelPacket source;
        for (const PropertyWord& entry : kPacketWords)
            source.SetProperty(entry.id, static_cast<int>(random()));
        CQelPacket target;
        target.SetProperty(kFingerState, static_cast<int>(random()));
        target.SetProperty(kExtendedState, static_cast<int>(random()));
        ASSERT_EQ(S_OK, target.Copy(&source));

        const uint32_t* s = source.Record();
        const uint32_t* t = target.Record();
        for (int word = 3; word <= 30; ++word)
        {
            if (word == 20)
                continue;
            EXPECT_EQ(s[word], t[word]) << word;
        }
        EXPECT_EQ(s[0], t[0]);
        const uint32_t button = CQelPacket::ComposeButtonState(s[5], s[20]);
        const uint32_t recomputed = ((button >> 23) & 1) << 12 | ((button >> 25) & 1) << 13;
        EXPECT_EQ((s[20] & ~0x3000u) | recomputed, t[20]);
    }
}

namespace
{
// A packet of another kind that answers every read from a packet of this kind: a copy from it
// goes by property.
class ForwardingPacket : public IQelPacket
{
public:
    explicit ForwardingPacket(CQelPacket& inner) : m_Inner(inner) {}
    HRESULT GetProperty(int id, int* value) override { return m_Inner.GetProperty(id, value); }
    HRESULT SetProperty(int id, int value) override { return m_Inner.SetProperty(id, value); }
    HRESULT GetStringProperty(int id, char* buffer, int* size) override { return m_Inner.GetStringProperty(id, buffer, size); }
    HRESULT Copy(IQelPacket* source) override { return m_Inner.Copy(source); }

private:
    CQelPacket& m_Inner;
};

// Every property of the packet set from the generator, the composed ones last.
void Scramble(CQelPacket& packet, std::mt19937& random)
{
    for (const PropertyWord& entry : kPacketWords)
        packet.SetProperty(entry.id, static_cast<int>(random()));
    if (random() & 1)
        packet.SetProperty(0x10000312, static_cast<int>(random()));
    if (random() & 1)
        packet.SetProperty(0x10000314, static_cast<int>(random()));
}
}  // namespace

// A copy from a packet of the same kind takes its words at once; it must leave exactly what the
// copy by property leaves, onto another packet and onto the packet itself.
TEST(QelPacketTest, ACopyFromTheSameKindLeavesWhatTheCopyByPropertyLeaves)
{
    std::mt19937 random(29);
    for (int round = 0; round < 500; ++round)
    {
        SCOPED_TRACE(round);
        CQelPacket source;
        Scramble(source, random);
        const std::mt19937 targetState = random;
        CQelPacket direct;
        CQelPacket byProperty;
        std::mt19937 first = targetState;
        std::mt19937 second = targetState;
        Scramble(direct, first);
        Scramble(byProperty, second);
        random = first;
        ForwardingPacket other(source);
        ASSERT_EQ(S_OK, direct.Copy(&source));
        ASSERT_EQ(S_OK, byProperty.Copy(&other));
        EXPECT_EQ(0, std::memcmp(direct.Record(), byProperty.Record(), sizeof(uint32_t) * CQelPacket::kWords));

        CQelPacket self;
        CQelPacket selfByProperty;
        std::mt19937 third = random;
        Scramble(self, random);
        Scramble(selfByProperty, third);
        ForwardingPacket itself(selfByProperty);
        ASSERT_EQ(S_OK, self.Copy(&self));
        ASSERT_EQ(S_OK, selfByProperty.Copy(&itself));
        EXPECT_EQ(0, std::memcmp(self.Record(), selfByProperty.Record(), sizeof(uint32_t) * CQelPacket::kWords));
    }
}

namespace
{
// Another implementation of a packet: answers every property with its id's low byte, records the
// order of the reads and refuses the ids it is told to.
class ScriptedPacket : public IQelPacket
{
public:
    HRESULT GetProperty(int id, int* value) override
    {
        reads.push_back(id);
        for (int refusedId : refused)
            if (id == refusedId)
                return kInvalidArgument;
        *value = id & 0xFF;
        return S_OK;
    }
    HRESULT SetProperty(int, int) override { return kInvalidArgument; }
    HRESULT GetStringProperty(int, char*, int*) override { return kInvalidArgument; }
    HRESULT Copy(IQelPacket*) override { return S_OK; }

    std::vector<int> reads;
    std::vector<int> refused;
};
}  // namespace

TEST(QelPacketTest, CopyReadsInItsOrderAndSkipsAFailedRead)
{
    ScriptedPacket source;
    source.refused = {0x10000305, 0x1000031F};
    CQelPacket target;
    target.SetProperty(0x10000305, 1234);
    target.SetProperty(0x1000031F, 5678);
    EXPECT_EQ(S_OK, target.Copy(&source));

    const std::vector<int> order = {
        0x10000301, 0x10000302, 0x10000303, 0x10000304, 0x10000305, 0x10000306, 0x10000307, 0x10000308,
        0x10000309, 0x1000030A, 0x1000030B, 0x1000030C, 0x1000030D, 0x1000030E, 0x1000030F, 0x10000310,
        0x10000316, 0x10000312, 0x10000313, 0x1000031B, 0x10000314, 0x10000311, 0x10000315, 0x10000317,
        0x10000318, 0x10000319, 0x1000031A, 0x1000031C, 0x1000031D, 0x1000031E, 0x1000031F};
    EXPECT_EQ(order, source.reads);
    EXPECT_EQ(1234u, target.Record()[16]);
    EXPECT_EQ(5678u, target.Record()[30]);
    EXPECT_EQ(0x04u, target.Record()[15]);
    EXPECT_EQ(0x1Cu, target.Record()[27]);
    EXPECT_EQ(kInvalidArgument, target.Copy(nullptr));
}

TEST(QelPacketTest, ReleasePacketRefDeletesOnTheLastReferenceAndNullsThePointer)
{
    IQelPacket* none = nullptr;
    ReleasePacketRef(none);
    EXPECT_EQ(nullptr, none);

    g_deletedPackets = 0;
    IQelPacket* packet = new CountedPacket;
    packet->AddRef();
    packet->AddRef();
    IQelPacket* second = packet;
    ReleasePacketRef(second);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(0, g_deletedPackets);
    ReleasePacketRef(packet);
    EXPECT_EQ(nullptr, packet);
    EXPECT_EQ(1, g_deletedPackets);
}

TEST(QelGroupTest, PropertiesReadAndWriteTheirRecordWords)
{
    CQelGroup group;
    for (int word = 0; word < CQelGroup::kWords; ++word)
        EXPECT_EQ(0u, group.Record()[word]) << word;

    ASSERT_EQ(S_OK, group.SetProperty(0x100003E1, 3));
    ASSERT_EQ(S_OK, group.SetProperty(0x100003E2, 0x7777));
    EXPECT_EQ(3u, group.Record()[0]);
    EXPECT_EQ(0x7777u, group.Record()[2]);
    int value = 0;
    ASSERT_EQ(S_OK, group.GetProperty(0x100003E2, &value));
    EXPECT_EQ(0x7777, value);

    for (int index = 0; index < 4; ++index)
    {
        ASSERT_EQ(S_OK, group.SetPropertyByIndex(0x100003E3, index, 100 + index));
        ASSERT_EQ(S_OK, group.SetPropertyByIndex(0x100003E4, index, -200 - index));
        EXPECT_EQ(static_cast<uint32_t>(100 + index), group.Record()[3 + 3 * index]);
        EXPECT_EQ(static_cast<uint32_t>(-200 - index), group.Record()[4 + 3 * index]);
        ASSERT_EQ(S_OK, group.GetPropertyByIndex(0x100003E4, index, &value));
        EXPECT_EQ(-200 - index, value);
    }
    // Words without a property stay untouched.
    for (int word : {1, 5, 8, 11, 14})
        EXPECT_EQ(0u, group.Record()[word]) << word;
}

TEST(QelGroupTest, BadIdsIndexesAndPointersAreRefused)
{
    CQelGroup group;
    CQelPacket packet;
    IQelPacket* handedOut = nullptr;
    int value = 55;
    for (int id : {0x100003E0, 0x100003E3, 0x100003E4, 0x100003E5, 0x10000301})
    {
        EXPECT_EQ(kInvalidArgument, group.GetProperty(id, &value)) << std::hex << id;
        EXPECT_EQ(kInvalidArgument, group.SetProperty(id, 1)) << std::hex << id;
    }
    for (int id : {0x100003E1, 0x100003E2, 0x100003E5})
    {
        EXPECT_EQ(kInvalidArgument, group.GetPropertyByIndex(id, 0, &value)) << std::hex << id;
        EXPECT_EQ(kInvalidArgument, group.SetPropertyByIndex(id, 0, 1)) << std::hex << id;
    }
    for (int index : {4, -1, 1000})
    {
        EXPECT_EQ(kInvalidArgument, group.GetPropertyByIndex(0x100003E3, index, &value)) << index;
        EXPECT_EQ(kInvalidArgument, group.SetPropertyByIndex(0x100003E4, index, 1)) << index;
    }
    EXPECT_EQ(55, value);
    EXPECT_EQ(kInvalidArgument, group.GetProperty(0x100003E1, nullptr));
    EXPECT_EQ(kInvalidArgument, group.GetPropertyByIndex(0x100003E3, 0, nullptr));
    for (int index : {11, -1})
    {
        EXPECT_EQ(kInvalidArgument, group.GetPacketByIndex(index, &packet)) << index;
        EXPECT_EQ(kInvalidArgument, group.SetPacketByIndex(index, &packet)) << index;
        EXPECT_EQ(kInvalidArgument, group.GetPacketPointer(index, &handedOut)) << index;
    }
    EXPECT_EQ(nullptr, handedOut);
    EXPECT_EQ(kInvalidArgument, group.GetPacketByIndex(0, nullptr));
    EXPECT_EQ(kInvalidArgument, group.SetPacketByIndex(0, nullptr));
    EXPECT_EQ(kInvalidArgument, group.GetPacketPointer(0, nullptr));
    EXPECT_EQ(kInvalidArgument, group.Copy(nullptr));
    for (int word = 0; word < CQelGroup::kWords; ++word)
        EXPECT_EQ(0u, group.Record()[word]) << word;
}

TEST(QelGroupTest, PacketsGoInAndOutByIndexAsCopies)
{
    CQelGroup group;
    for (int index = 0; index <= 10; ++index)
    {
        CQelPacket packet;
        packet.SetProperty(0x10000302, 500 + index);
        packet.SetProperty(0x10000317, index);
        ASSERT_EQ(S_OK, group.SetPacketByIndex(index, &packet)) << index;
    }
    for (int index = 0; index <= 10; ++index)
    {
        CQelPacket packet;
        ASSERT_EQ(S_OK, group.GetPacketByIndex(index, &packet)) << index;
        EXPECT_EQ(static_cast<uint32_t>(500 + index), Read(packet, 0x10000302));
        EXPECT_EQ(static_cast<uint32_t>(index), Read(packet, 0x10000317));
        // The copy is the caller's own.
        packet.SetProperty(0x10000302, 1);
        IQelPacket* own = nullptr;
        ASSERT_EQ(S_OK, group.GetPacketPointer(index, &own));
        EXPECT_EQ(static_cast<uint32_t>(500 + index), Read(*own, 0x10000302));
        ReleasePacketRef(own);
    }
}

TEST(QelGroupTest, GetPacketPointerAddsAReference)
{
    CQelGroup group;
    IQelPacket* packet = nullptr;
    ASSERT_EQ(S_OK, group.GetPacketPointer(10, &packet));
    ASSERT_NE(nullptr, packet);
    // The group's reference, ours and the one taken here.
    EXPECT_EQ(3, packet->AddRef());
    EXPECT_EQ(2, packet->Release());
    IQelPacket* again = nullptr;
    ASSERT_EQ(S_OK, group.GetPacketPointer(10, &again));
    EXPECT_EQ(packet, again);
    ReleasePacketRef(again);
    ReleasePacketRef(packet);
}

TEST(QelGroupTest, CopyTakesThePacketsAndThenTheProperties)
{
    CQelGroup source;
    source.SetProperty(0x100003E1, 2);
    source.SetProperty(0x100003E2, 900);
    for (int index = 0; index < 4; ++index)
    {
        source.SetPropertyByIndex(0x100003E3, index, 10 * index + 1);
        source.SetPropertyByIndex(0x100003E4, index, 10 * index + 2);
    }
    for (int index = 0; index <= 10; ++index)
    {
        CQelPacket packet;
        packet.SetProperty(0x10000302, 300 + index);
        packet.SetProperty(0x10000311, 0x30000005);
        source.SetPacketByIndex(index, &packet);
    }
    CQelGroup target;
    ASSERT_EQ(S_OK, target.Copy(&source));
    for (int word : {0, 2, 3, 4, 6, 7, 9, 10, 12, 13})
        EXPECT_EQ(source.Record()[word], target.Record()[word]) << word;
    for (int index = 0; index <= 10; ++index)
    {
        CQelPacket packet;
        ASSERT_EQ(S_OK, target.GetPacketByIndex(index, &packet));
        EXPECT_EQ(static_cast<uint32_t>(300 + index), Read(packet, 0x10000302));
        EXPECT_EQ(0x30000005u, Read(packet, 0x10000311));
    }
}

namespace
{
// Another implementation of a group: records the order of the calls and refuses some reads.
class ScriptedGroup : public IQelGroup
{
public:
    HRESULT GetProperty(int id, int* value) override
    {
        calls.push_back(id);
        if (id == refused)
            return kInvalidArgument;
        *value = id & 0xFF;
        return S_OK;
    }
    HRESULT SetProperty(int, int) override { return kInvalidArgument; }
    HRESULT GetPropertyByIndex(int id, int index, int* value) override
    {
        calls.push_back(id + index * 0x100000);
        if (id == refused && index == refusedIndex)
            return kInvalidArgument;
        *value = (id & 0xFF) + index;
        return S_OK;
    }
    HRESULT SetPropertyByIndex(int, int, int) override { return kInvalidArgument; }
    HRESULT GetPacketByIndex(int index, IQelPacket* target) override
    {
        calls.push_back(index);
        return target->SetProperty(0x10000302, 40 + index);
    }
    HRESULT SetPacketByIndex(int, IQelPacket*) override { return kInvalidArgument; }
    HRESULT GetPacketPointer(int, IQelPacket**) override { return kInvalidArgument; }
    HRESULT Copy(IQelGroup*) override { return S_OK; }

    std::vector<int> calls;
    int refused = 0;
    int refusedIndex = 0;
};
}  // namespace

TEST(QelGroupTest, CopyFromAnotherImplementationSkipsAFailedRead)
{
    ScriptedGroup source;
    source.refused = 0x100003E4;
    source.refusedIndex = 2;
    CQelGroup target;
    target.SetPropertyByIndex(0x100003E4, 2, 4321);
    ASSERT_EQ(S_OK, target.Copy(&source));

    std::vector<int> expected;
    for (int index = 0; index <= 10; ++index)
        expected.push_back(index);
    expected.push_back(0x100003E1);
    expected.push_back(0x100003E2);
    for (int id : {0x100003E3, 0x100003E4})
        for (int index = 0; index < 4; ++index)
            expected.push_back(id + index * 0x100000);
    EXPECT_EQ(expected, source.calls);

    EXPECT_EQ(0xE1u, target.Record()[0]);
    EXPECT_EQ(0xE2u, target.Record()[2]);
    EXPECT_EQ(0xE3u + 3, target.Record()[3 + 3 * 3]);
    EXPECT_EQ(4321u, target.Record()[4 + 3 * 2]);
    CQelPacket packet;
    target.GetPacketByIndex(7, &packet);
    EXPECT_EQ(47u, Read(packet, 0x10000302));
}

TEST(QelGroupTest, APacketOutlivesItsGroupUntilReleased)
{
    auto* group = new CQelGroup;
    group->AddRef();
    IQelPacket* packet = nullptr;
    ASSERT_EQ(S_OK, group->GetPacketPointer(4, &packet));
    ASSERT_EQ(S_OK, packet->SetProperty(0x10000302, 99));
    group->Release();

    // Under the address sanitizer a freed packet would fail here.
    EXPECT_EQ(99u, Read(*packet, 0x10000302));
    ASSERT_EQ(S_OK, packet->SetProperty(0x10000303, 7));
    EXPECT_EQ(2, packet->AddRef());
    EXPECT_EQ(1, packet->Release());
    ReleasePacketRef(packet);
    EXPECT_EQ(nullptr, packet);
}

TEST(QelGroupTest, ReferenceCountsStayExactAcrossThreads)
{
    auto* group = new CQelGroup;
    group->AddRef();
    const int kThreads = 6;
    const int kRounds = 20000;
    std::vector<IQelPacket*> kept(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([group, t, &kept] {
            for (int round = 0; round < kRounds; ++round)
            {
                IQelPacket* packet = nullptr;
                group->GetPacketPointer(round % CQelGroup::kPackets, &packet);
                ReleasePacketRef(packet);
            }
            // Each thread keeps one packet of index t beyond the group's end.
            group->GetPacketPointer(t, &kept[t]);
        });
    for (std::thread& thread : threads)
        thread.join();

    for (int index = 0; index < CQelGroup::kPackets; ++index)
    {
        IQelPacket* packet = nullptr;
        group->GetPacketPointer(index, &packet);
        // The group's reference, the kept one when a thread kept this index, ours and this one.
        EXPECT_EQ(index < kThreads ? 4 : 3, packet->AddRef()) << index;
        packet->Release();
        ReleasePacketRef(packet);
    }
    group->Release();

    // The kept packets are released on threads of their own; the sanitizer build sees every one
    // freed exactly once.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&kept, t] {
            EXPECT_EQ(2, kept[t]->AddRef());
            kept[t]->Release();
            ReleasePacketRef(kept[t]);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (IQelPacket* packet : kept)
        EXPECT_EQ(nullptr, packet);
}
