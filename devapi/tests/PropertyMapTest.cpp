// The property table, the redirect classes and the value conversions in both directions.
#include "PropertyMap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace
{
// How the value read from the item comes back as the property's value.
enum EReadBack
{
    kAsIs,
    kBit,      // the bit
    kClear,    // 1 when the bit is clear
    kRate0,    // 1 when the value is 0
    kRate1,    // 1 when the value is 1
    kConnect,  // FirstOneBit of the value shifted right by 16
    kKind,     // 1 for bit 3, else 2 for bit 22, else 0
};

struct SMapping
{
    uint32_t first;
    uint32_t last;  // a range maps to the items at the same distance from item
    uint32_t item;
    EReadBack readBack;
    int bit;
};

const uint32_t D5 = 0x010000D5;
const uint32_t D2 = 0x010000D2;
const uint32_t T12C = 0x0100012C;
const uint32_t T12D = 0x0100012D;
const uint32_t T12E = 0x0100012E;

// The property table as the driver's clients know it.
const SMapping kTable[] = {
    {0x10000003, 0x10000003, 0x01000070, kAsIs, 0},   {0x10000004, 0x10000004, 0x01000064, kAsIs, 0},
    {0x10000006, 0x10000006, 0x01000071, kAsIs, 0},   {0x10000101, 0x10000101, 0x0100000A, kAsIs, 0},
    {0x10000102, 0x10000102, 0x010000C8, kAsIs, 0},   {0x10000103, 0x10000103, 0x010000CD, kConnect, 0},
    {0x10000104, 0x10000104, 0x010000CB, kAsIs, 0},   {0x10000105, 0x10000105, 0x010000CE, kAsIs, 0},
    {0x10000106, 0x10000106, 0x010000D0, kAsIs, 0},   {0x10000107, 0x10000107, 0x010000D9, kAsIs, 0},
    {0x10000109, 0x10000109, 0x010000CF, kAsIs, 0},   {0x1000010D, 0x1000010D, 0x010000D2, kAsIs, 0},
    {0x1000010E, 0x1000010E, 0x0100012C, kAsIs, 0},   {0x1000010F, 0x1000010F, 0x0100012D, kAsIs, 0},
    {0x10000110, 0x10000110, 0x0100012E, kAsIs, 0},   {0x10000111, 0x10000111, 0x0100012F, kAsIs, 0},
    {0x10000112, 0x10000112, 0x01000137, kAsIs, 0},   {0x10000113, 0x10000114, 0x010001F8, kAsIs, 0},
    {0x10000115, 0x10000118, 0x010001F4, kAsIs, 0},   {0x10000119, 0x1000011C, 0x010001FA, kAsIs, 0},
    {0x1000011D, 0x10000120, 0x01000208, kAsIs, 0},   {0x10000121, 0x10000122, 0x01000232, kAsIs, 0},
    {0x10000123, 0x10000126, 0x0100020C, kAsIs, 0},   {0x10000127, 0x10000127, 0x010001FE, kAsIs, 0},
    {0x10000128, 0x10000128, 0x01000200, kAsIs, 0},   {0x10000129, 0x1000012A, 0x01000210, kAsIs, 0},
    {0x1000012B, 0x1000012C, 0x01000213, kAsIs, 0},   {0x1000012D, 0x1000012E, 0x01000219, kAsIs, 0},
    {0x1000012F, 0x10000130, 0x01000216, kAsIs, 0},   {0x10000131, 0x10000131, 0x01000212, kAsIs, 0},
    {0x10000132, 0x10000132, 0x01000215, kAsIs, 0},   {0x10000133, 0x10000133, 0x0100021B, kAsIs, 0},
    {0x10000134, 0x10000134, 0x01000218, kAsIs, 0},   {0x10000135, 0x10000135, 0x01000220, kAsIs, 0},
    {0x10000136, 0x10000136, 0x01000222, kAsIs, 0},   {0x10000137, 0x10000137, 0x0100022F, kAsIs, 0},
    {0x10000138, 0x10000138, 0x01000221, kAsIs, 0},   {0x10000139, 0x10000142, 0x01000225, kAsIs, 0},
    {0x10000143, 0x10000143, 0x010000E1, kAsIs, 0},   {0x10000144, 0x10000144, D5, kBit, 2},
    {0x10000145, 0x10000145, D5, kBit, 24},           {0x10000146, 0x10000146, D5, kBit, 4},
    {0x10000147, 0x10000147, D5, kBit, 16},           {0x10000148, 0x10000148, D5, kBit, 30},
    {0x10000149, 0x10000149, D5, kBit, 29},           {0x1000014A, 0x1000014A, D5, kBit, 31},
    {0x1000014B, 0x1000014B, D2, kRate0, 0},          {0x1000014C, 0x1000014C, D2, kRate1, 0},
    {0x1000014D, 0x1000014D, T12C, kBit, 0},          {0x1000014E, 0x1000014E, T12C, kBit, 1},
    {0x1000014F, 0x1000014F, T12C, kBit, 2},          {0x10000150, 0x10000150, T12D, kBit, 0},
    {0x10000151, 0x10000151, T12E, kClear, 3},        {0x10000152, 0x10000152, T12E, kBit, 0},
    {0x10000153, 0x10000153, T12E, kBit, 1},          {0x10000154, 0x10000154, T12C, kBit, 4},
    {0x10000155, 0x10000155, T12C, kBit, 5},          {0x10000156, 0x10000156, T12C, kBit, 7},
    {0x10000157, 0x10000157, T12C, kBit, 3},          {0x10000158, 0x10000158, T12D, kBit, 1},
    {0x10000159, 0x10000159, T12E, kBit, 2},          {0x1000015A, 0x1000015A, T12C, kBit, 6},
    {0x1000015B, 0x1000015C, 0x01000234, kAsIs, 0},   {0x1000016C, 0x1000016C, 0x000F0000, kAsIs, 0},
    {0x1000016D, 0x1000016D, 0x00000000, kAsIs, 0},   {0x1000016E, 0x1000016E, 0x00030000, kAsIs, 0},
    {0x10000170, 0x10000170, 0x010000CA, kAsIs, 0},   {0x10000171, 0x10000171, 0x03000133, kAsIs, 0},
    {0x10000172, 0x10000173, 0x01000296, kAsIs, 0},   {0x10000174, 0x10000174, D5, kBit, 26},
    {0x10000175, 0x10000175, 0x01000236, kAsIs, 0},   {0x10000176, 0x10000176, 0x00180000, kAsIs, 0},
    {0x10000177, 0x10000177, D5, kBit, 8},            {0x10000179, 0x10000179, D5, kBit, 23},
    {0x1000017A, 0x1000017A, 0x01000378, kAsIs, 0},   {0x1000017B, 0x1000017B, 0x001F0000, kAsIs, 0},
    {0x1000017C, 0x1000017C, 0x00200000, kAsIs, 0},   {0x1000017D, 0x1000017D, 0x00210000, kAsIs, 0},
    {0x1000017E, 0x1000017E, 0x00010000, kAsIs, 0},   {0x1000017F, 0x1000017F, 0x00020000, kAsIs, 0},
    {0x10000180, 0x10000180, 0x00040000, kAsIs, 0},   {0x10000181, 0x10000181, 0x00050000, kAsIs, 0},
    {0x10000182, 0x10000182, 0x00060000, kAsIs, 0},   {0x10000183, 0x10000183, 0x01000132, kAsIs, 0},
    {0x10000184, 0x10000184, 0x004C0000, kAsIs, 0},   {0x10000185, 0x10000185, 0x004D0000, kAsIs, 0},
    {0x10000186, 0x10000186, T12C, kClear, 8},        {0x10000187, 0x10000187, 0x00480000, kAsIs, 0},
    {0x10000188, 0x10000188, 0x00490000, kAsIs, 0},   {0x10000189, 0x10000189, D5, kBit, 10},
    {0x1000018B, 0x1000018C, 0x01000336, kAsIs, 0},   {0x1000018D, 0x1000018D, 0x0100033C, kAsIs, 0},
    {0x1000018E, 0x1000018F, 0x01000338, kAsIs, 0},   {0x10000190, 0x10000191, 0x0100033D, kAsIs, 0},
    {0x10000192, 0x10000193, 0x0100033A, kAsIs, 0},   {0x10000194, 0x10000194, 0x005F0000, kAsIs, 0},
    {0x10000195, 0x10000195, 0x00600000, kAsIs, 0},   {0x10000196, 0x10000196, 0x01000223, kAsIs, 0},
    {0x10000199, 0x10000199, 0x005C0000, kAsIs, 0},   {0x1000019A, 0x1000019A, 0x005B0000, kAsIs, 0},
    {0x1000019B, 0x1000019B, 0x00750000, kAsIs, 0},   {0x1000019C, 0x1000019E, 0x01000242, kAsIs, 0},
    {0x1000019F, 0x1000019F, 0x00760000, kAsIs, 0},   {0x100001A0, 0x100001A1, 0x01000363, kAsIs, 0},
    {0x100001A2, 0x100001A2, 0x00780000, kAsIs, 0},   {0x100001A3, 0x100001A3, 0x007B0000, kAsIs, 0},
    {0x100001A4, 0x100001A4, 0x01000367, kAsIs, 0},   {0x100001A5, 0x100001A5, 0x005E0000, kAsIs, 0},
    {0x100001A6, 0x100001A6, 0x01000374, kAsIs, 0},   {0x100001A7, 0x100001A7, 0x0100032D, kAsIs, 0},
    {0x100001A8, 0x100001A8, 0x01000379, kAsIs, 0},   {0x100001A9, 0x100001B7, 0x01000349, kAsIs, 0},
    {0x100001B8, 0x100001B8, 0x00090000, kAsIs, 0},   {0x100001BA, 0x100001BA, 0x01000380, kAsIs, 0},
    {0x100001BB, 0x100001BB, D5, kKind, 0},           {0x100001BC, 0x100001BC, 0x01000383, kAsIs, 0},
    {0x100001BD, 0x100001BD, 0x0100031F, kAsIs, 0},   {0x100001BE, 0x100001BE, 0x20070000, kAsIs, 0},
    {0x100001BF, 0x100001BF, 0x01000309, kAsIs, 0},   {0x100001C0, 0x100001C0, 0x200A0000, kAsIs, 0},
    {0x100001C1, 0x100001C1, 0x010002B2, kAsIs, 0},   {0x100001C2, 0x100001C2, 0x0100031C, kAsIs, 0},
    {0x100001C3, 0x100001C3, D5, kBit, 18},           {0x100001C4, 0x100001C4, 0x0100024D, kAsIs, 0},
    {0x10000501, 0x10000501, 0x02000064, kAsIs, 0},   {0x10000601, 0x10000601, 0x020000C9, kAsIs, 0},
    {0x10000602, 0x10000602, 0x020000CC, kAsIs, 0},   {0x10000603, 0x10000603, 0x020000FA, kAsIs, 0},
    {0x10000604, 0x10000604, 0x020000FC, kAsIs, 0},
};

int ExpectedReadBack(const SMapping& row, uint32_t value)
{
    switch (row.readBack)
    {
    case kBit: return (value >> row.bit) & 1;
    case kClear: return ((value >> row.bit) & 1) ? 0 : 1;
    case kRate0: return value == 0 ? 1 : 0;
    case kRate1: return value == 1 ? 1 : 0;
    case kConnect:
        for (int position = 1; position <= 16; ++position)
            if ((value >> 16) & (1u << (position - 1)))
                return position;
        return 0;
    case kKind: return (value & 8) ? 1 : (value & 0x400000) ? 2 : 0;
    case kAsIs: break;
    }
    return static_cast<int>(value);
}

const uint32_t kSampleValues[] = {0,          1,          2,          8,          0x8000,     0x00040000,
                                  0x00400000, 0x00400008, 0x0000FFFF, 0x80000000, 0x12345678, 0xFFFFFFFF};

std::string Hex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08X", value);
    return text;
}
}  // namespace

TEST(PropertyMapTest, EveryMappedIdGoesToItsItemAndReadsBackByItsRow)
{
    std::set<uint32_t> mapped;
    for (const SMapping& row : kTable)
    {
        for (uint32_t id = row.first; id <= row.last; ++id)
        {
            SCOPED_TRACE(Hex(id));
            mapped.insert(id);
            EXPECT_EQ(row.item + (id - row.first), MapCOMPropertyToTPItem(static_cast<int>(id)));
            std::vector<uint32_t> values(std::begin(kSampleValues), std::end(kSampleValues));
            values.push_back(1u << row.bit);
            values.push_back(~(1u << row.bit));
            for (uint32_t value : values)
                EXPECT_EQ(ExpectedReadBack(row, value), MapTPValueToCOMValue(static_cast<int>(id), value)) << Hex(value);
        }
    }
    EXPECT_EQ(179u, mapped.size());

    // Every other id of the property space, and ids of other spaces, come back unchanged both ways.
    std::vector<uint32_t> others = {0x00000000, 0x01000070, 0x0000016D, 0x0100012C, 0x2000016D, 0x30000103,
                                    0x90000103, 0xFFFFFFFF, 0x20070000};
    for (uint32_t id = 0x10000000; id < 0x10000800; ++id)
        if (!mapped.count(id))
            others.push_back(id);
    for (uint32_t id : others)
    {
        SCOPED_TRACE(Hex(id));
        EXPECT_EQ(id, MapCOMPropertyToTPItem(static_cast<int>(id)));
        for (uint32_t value : kSampleValues)
            EXPECT_EQ(static_cast<int>(value), MapTPValueToCOMValue(static_cast<int>(id), value));
    }
}

TEST(PropertyMapTest, RedirectClasses)
{
    struct SCase
    {
        uint32_t item;
        int location;
    };
    const SCase cases[] = {
        {MapCOMPropertyToTPItem(0x10000002), eRedirectAPI},     // the API object answers it
        {MapCOMPropertyToTPItem(0x1000016F), eRedirectAPI},     // the device object answers it
        {MapCOMPropertyToTPItem(0x1000016D), eRedirectDaemon},  // the daemon's item number 0
        {0x010000E2, eRedirectIndexed},
        {0x010000E3, eRedirectIndexed},
        {0x010002E5, eRedirectIndexed},
        {0x01000341, eRedirectIndexed},
        {0x20070000, eRedirectDaemon},
        {0x004C0000, eRedirectDaemon},
        {0x00010000, eRedirectDaemon},
        {0x03000133, eRedirectDriver},
        {0x01000383, eRedirectDriver},
        {0x01000384, eRedirectInvalid},
        {0x0100FFFF, eRedirectInvalid},
        {MapCOMPropertyToTPItem(0x10000604), eRedirectDriver},  // 0x020000FC
        {0x0100012C, eRedirectDriver},
        {0x00000001, eRedirectDriver},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.location, MapRedirectLocation(c.item)) << Hex(c.item);
}

TEST(PropertyMapTest, ReadConversionsOfTheCodedRows)
{
    struct SCase
    {
        uint32_t id;
        uint32_t value;
        int expected;
    };
    const SCase cases[] = {
        {0x10000103, 0x00040000, 3},  {0x10000103, 0x0000FFFF, 0}, {0x10000103, 0x80000000, 16},
        {0x100001BB, 0x00400008, 1},  {0x100001BB, 0x00400000, 2}, {0x100001BB, 0xFFBFFFF7, 0},
        {0x1000014A, 0x80000000, 1},  {0x10000144, 0xFFFFFFFB, 0}, {0x100001C3, 0x00040000, 1},
        {0x10000151, 0x00000000, 1},  {0x10000151, 0x00000008, 0}, {0x10000186, 0x000000FF, 1},
        {0x10000186, 0x00000100, 0},  {0x1000014B, 0, 1},          {0x1000014B, 1, 0},
        {0x1000014C, 1, 1},           {0x1000014C, 2, 0},          {0x1000010D, 0x1234, 0x1234},
        {0x10000102, 0xFFFFFFFF, -1}, {0x100001C4, 0x80000000, static_cast<int>(0x80000000)},
        {0x10000301, 0xFFFF, 0xFFFF}, {0x10000101, 7, 7},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.expected, MapTPValueToCOMValue(static_cast<int>(c.id), c.value)) << Hex(c.id) << " " << Hex(c.value);
}

TEST(PropertyMapTest, DriverFormFirstOneBitAndGestureCodes)
{
    struct SDriverForm
    {
        uint32_t id;
        int value;
        uint32_t expected;
    };
    const SDriverForm forms[] = {
        {0x10000103, 1, 0x10000},     {0x10000103, 0, 0x8000},      {0x10000103, 16, 0x80000000},
        {0x10000103, 17, 1},          {0x1000014A, 5, 5},           {0x1000014B, 5, 1},
        {0x1000014B, 0, 0},           {0x10000144, -1, 1},          {0x10000149, 2, 1},
        {0x1000015A, 9, 1},           {0x10000174, 3, 1},           {0x10000177, 3, 1},
        {0x10000179, 3, 1},           {0x10000186, 3, 1},           {0x10000189, 3, 1},
        {0x1000019B, 3, 1},           {0x10000143, 3, 3},           {0x100001C3, 3, 3},
        {0x1000010E, -1, 0xFFFFFFFF}, {0x01000070, 12, 12},
    };
    for (const SDriverForm& f : forms)
        EXPECT_EQ(f.expected, MapCOMValueToTPValue(f.id, f.value)) << Hex(f.id) << " " << f.value;

    const std::pair<uint32_t, int> bits[] = {{0, 0}, {1, 1}, {0x10000, 17}, {0x80000000, 32}, {0x30, 5}, {0xFFFFFFFF, 1}};
    for (const auto& b : bits)
        EXPECT_EQ(b.second, FirstOneBit(b.first)) << Hex(b.first);

    const std::pair<int, int> gestures[] = {
        {0, 0},   {7, 1},   {8, 2},   {9, 3},    {10, 4},      {19, 5},      {20, 6},      {23, 7},
        {24, 8},  {25, 9},  {26, 10}, {31, 11},  {32, 12},     {33, 14},     {34, 13},     {1000, 1000},
        {1001, 1001}, {1002, 1002}, {1003, 1003}, {11, -1}, {1, -1}, {35, -1}, {999, -1}, {1004, -1}, {-1, -1},
    };
    for (const auto& g : gestures)
        EXPECT_EQ(g.second, MapGestureActionToCOMAPIGestureAction(g.first)) << g.first;
}

// Setting a single-bit property changes its bit and nothing else of the item, and reads back as the
// truth of the value set; the report-rate pair writes a whole rate; every other property its value.
TEST(PropertyMapTest, SetConversionChangesOnlyThePropertysBit)
{
    const uint32_t items[] = {0, 0xFFFFFFFF, 0x5A5AA5A5, 0x00000100};
    const int values[] = {0, 1, 5, -1};
    for (const SMapping& row : kTable)
    {
        for (uint32_t id = row.first; id <= row.last; ++id)
        {
            SCOPED_TRACE(Hex(id));
            const bool single = row.readBack == kBit || row.readBack == kClear;
            EXPECT_EQ(single, IsSingleBitProperty(id));
            for (uint32_t item : items)
                for (int value : values)
                {
                    const uint32_t written = MapCOMValueToTPItemValue(id, value, item);
                    if (single)
                    {
                        EXPECT_EQ(0u, (written ^ item) & ~(1u << row.bit)) << Hex(item) << " " << value;
                        EXPECT_EQ(value != 0 ? 1 : 0, ExpectedReadBack(row, written)) << Hex(item) << " " << value;
                    }
                    else if (row.readBack == kRate0 || row.readBack == kRate1)
                    {
                        EXPECT_EQ(value != 0 ? 1 : 0, ExpectedReadBack(row, written)) << value;
                        EXPECT_LE(written, 1u);
                    }
                    else
                    {
                        EXPECT_EQ(static_cast<uint32_t>(value), written) << Hex(item);
                    }
                }
        }
    }

    struct SCase
    {
        uint32_t id;
        int value;
        uint32_t item;
        uint32_t written;
    };
    const SCase cases[] = {
        {0x1000014D, 1, 0x000000F6, 0x000000F7},  // tap on keeps the drag and other flags
        {0x1000014D, 0, 0x000000F7, 0x000000F6},
        {0x10000156, 2, 0x00000001, 0x00000081},
        {0x10000151, 1, 0x0000000F, 0x00000007},  // inverted: a non-zero value clears bit 3
        {0x10000151, 0, 0x00000003, 0x0000000B},
        {0x10000186, 7, 0x000001FF, 0x000000FF},
        {0x10000186, 0, 0x00000000, 0x00000100},
        {0x1000014B, 1, 0x00000001, 0x00000000},  // report rate 0
        {0x1000014B, 0, 0x00000000, 0x00000001},
        {0x1000014C, 9, 0x00000000, 0x00000001},
        {0x1000014C, 0, 0x00000001, 0x00000000},
        {0x1000010E, 0x25, 0x000001FF, 0x00000025},  // the whole word as it is
        {0x10000103, 2, 0x00010000, 0x00000002},
        {0x10000300, -3, 0x12345678, 0xFFFFFFFD},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.written, MapCOMValueToTPItemValue(c.id, c.value, c.item)) << Hex(c.id) << " " << c.value;
}
