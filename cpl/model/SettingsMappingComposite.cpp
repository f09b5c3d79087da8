// The rows of the setting table that reach several items or several words of the record: the
// presets relative to the defaults, the settings written to a row of items in turn, the halves of
// two items, the edge-region picture and the composite settings of the panel.
#include "SettingsMappingRows.h"

#include <cstring>
#include <iterator>

namespace
{
int Flag(bool value) { return value ? 1 : 0; }
bool Has(int32_t value, uint32_t mask) { return (static_cast<uint32_t>(value) & mask) != 0; }

// ---- Presets: a fraction of each item's default ----

struct SPresetRow
{
    uint32_t first;     // the below-default preset; +1 equal, +2 above
    uint32_t compared;  // the item whose value picks the preset shown
    uint32_t items[3];
    size_t count;
};

const SPresetRow kPresetRows[] = {
    {0x010004BA, 0x00010000, {0x00010000, 0x00040000}, 2},
    {0x010004E3, 0x00010000, {0x00010000, 0x00040000, 0x003F0000}, 3},
    {0x010004EE, 0x003F0000, {0x003F0000}, 1},
};

const SPresetRow* FindPreset(uint32_t id)
{
    for (const SPresetRow& preset : kPresetRows)
        if (id >= preset.first && id <= preset.first + 2)
            return &preset;
    return nullptr;
}

float Factor(uint32_t bits)
{
    float factor;
    std::memcpy(&factor, &bits, sizeof factor);
    return factor;
}

// d × 2/3 (position 0), d (1) or d × 4/3 (2), in single precision and truncated toward zero; a
// product beyond 32 bits stays at the bound.
int32_t Scaled(int32_t d, uint32_t position)
{
    if (position == 1)
        return d;
    const float product = static_cast<float>(d) * Factor(position == 0 ? 0x3F2AAAABu : 0x3FAAAAABu);
    if (product >= 2147483648.0f)
        return INT32_MAX;
    if (product <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(product);
}

int GetPreset(CSettingsRow& row)
{
    const SPresetRow* preset = FindPreset(row.m_ulId);
    const uint32_t position = row.m_ulId - preset->first;
    const int32_t current = row.Current(preset->compared);
    const int32_t defaultValue = row.DefaultOf(preset->compared);
    row.W(0) = Flag(position == 0 ? current < defaultValue : position == 1 ? current == defaultValue
                                                                          : current > defaultValue);
    return 1;
}

// The preset that matches the defaults is the equal one.
int DefaultPreset(CSettingsRow& row)
{
    row.W(0) = Flag(row.m_ulId - FindPreset(row.m_ulId)->first == 1);
    return 1;
}

// Each item gets its share of its own default; what the writes answer does not matter.
int SetPreset(CSettingsRow& row)
{
    if (!row.On())
        return 1;
    const SPresetRow* preset = FindPreset(row.m_ulId);
    const uint32_t position = row.m_ulId - preset->first;
    for (size_t i = 0; i < preset->count; ++i)
        row.Write(preset->items[i], Scaled(row.DefaultOf(preset->items[i]), position));
    return 1;
}

// ---- One value written to a row of items ----

enum class EChainGet : uint8_t
{
    Item,               // w0 := P
    BothNonZero,        // w0 := 1 when P and P2 are non-zero
    FirstUnlessZero,    // w0 := P when non-zero, else P2
};

struct SChainRow
{
    uint32_t id;
    EChainGet get;
    uint32_t item, item2;
    bool writesOn;  // on in place of v
    uint32_t targets[5];
};

const SChainRow kChainRows[] = {
    {0x01000536, EChainGet::Item, 0x1000018B, 0, true, {0x1000018B, 0x1000018D}},
    {0x0100055A, EChainGet::Item, 0x0100036D, 0, true, {0x0100036D, 0x01000363}},
    {0x0100055C, EChainGet::Item, 0x01000342, 0, false, {0x01000342, 0x01000371, 0x01000373}},
    {0x01000DC0, EChainGet::Item, 0x00020000, 0, false, {0x00020000, 0x00050000, 0x00400000}},
    {0x01000DFC, EChainGet::Item, 0x00020000, 0, false, {0x00020000, 0x00050000}},
    {0x01000E18, EChainGet::Item, 0x00020000, 0, false, {0x00020000, 0x00050000}},
    {0x01000DD0, EChainGet::Item, 0x00480000, 0, false, {0x00480000, 0x00490000}},
    {0x01000DFB, EChainGet::Item, 0x00480000, 0, false, {0x00480000, 0x00490000}},
    {0x01000E6D, EChainGet::Item, 0x007E0000, 0, false, {0x007E0000, 0x007D0000}},
    {0x01000E0A, EChainGet::BothNonZero, 0x200B0000, 0x00410000, false, {0x200B0000, 0x00410000}},
    {0x01000C20, EChainGet::FirstUnlessZero, 0x00220000, 0x00230000, false, {0x00220000, 0x00230000}},
    {0x01000561, EChainGet::Item, 0x01000160, 0, false, {0x01000160, 0x01000164, 0x0100016A, 0x01000167, 0x20010000}},
    {0x01000562, EChainGet::Item, 0x01000161, 0, false, {0x01000161, 0x01000165, 0x0100016B, 0x01000168, 0x20020000}},
};

const SChainRow* FindChainRow(uint32_t id)
{
    for (const SChainRow& chain : kChainRows)
        if (chain.id == id)
            return &chain;
    return nullptr;
}

int GetChain(CSettingsRow& row)
{
    const SChainRow* chain = FindChainRow(row.m_ulId);
    const int32_t first = row.Read(chain->item);
    switch (chain->get)
    {
    case EChainGet::Item:
        row.W(0) = first;
        break;
    case EChainGet::BothNonZero:
        row.W(0) = Flag(first != 0 && row.Read(chain->item2) != 0);
        break;
    case EChainGet::FirstUnlessZero:
        row.W(0) = first != 0 ? first : row.Read(chain->item2);
        break;
    }
    return 1;
}

int SetChain(CSettingsRow& row)
{
    const SChainRow* chain = FindChainRow(row.m_ulId);
    const int32_t value = chain->writesOn ? Flag(row.On()) : row.V();
    CWriteChain writes(row.m_Device);
    for (uint32_t target : chain->targets)
        if (target)
            writes.Write(target, value);
    return Flag(writes.Ok());
}

// 0x01000563 and 0x01000568: the third of three values has two homes, which bit 0x1 of 0x01000163
// (always its current value) chooses between.
uint32_t ThirdValueItem(CSettingsRow& row) { return Has(row.Current(0x01000163), 0x1) ? 0x0100016E : 0x01000162; }

int GetThirdValue(CSettingsRow& row)
{
    row.W(0) = row.Read(ThirdValueItem(row));
    return 1;
}

int SetThirdValue(CSettingsRow& row)
{
    CWriteChain chain(row.m_Device);
    chain.Write({ThirdValueItem(row), 0x01000166, 0x0100016C, 0x01000169, 0x20030000}, row.V());
    return Flag(chain.Ok());
}

int GetThreeValues(CSettingsRow& row)
{
    row.W(0) = row.Read(0x01000160);
    row.W(1) = row.Read(0x01000161);
    row.W(2) = row.Read(0x01000162);
    return 1;
}

int SetThreeValues(CSettingsRow& row)
{
    CWriteChain chain(row.m_Device);
    chain.Write({0x01000160, 0x01000164, 0x0100016A, 0x01000167, 0x20010000}, row.W(0));
    chain.Write({0x01000161, 0x01000165, 0x0100016B, 0x01000168, 0x20020000}, row.W(1));
    chain.Write({0x01000162, 0x01000166, 0x0100016C, 0x01000169, 0x20030000}, row.W(2));
    return Flag(chain.Ok());
}

// 0x01000564 to 0x01000566: choosing one of them always clears the choice bit.
int GetThirdValueChoice(CSettingsRow& row)
{
    row.W(0) = Flag(!Has(row.Read(0x01000163), 0x1));
    row.W(1) = row.Read(0x01000162);
    return 1;
}

int SetThirdValueChoice(CSettingsRow& row)
{
    CWriteChain chain(row.m_Device);
    chain.Write(0x01000163, static_cast<int32_t>(static_cast<uint32_t>(row.Current(0x01000163)) & ~0x1u));
    chain.Write(0x01000162, row.W(1));
    return Flag(chain.Ok());
}

// 0x0100039D, 0x01000E6B: every daemon item is written; the driver item last decides.
const uint32_t kDaemonCopies[] = {0x004E0000, 0x004F0000, 0x00500000, 0x00510000, 0x00520000,
                                  0x00530000, 0x00540000, 0x00550000, 0x00560000, 0x00570000};

int GetWithCopies(CSettingsRow& row)
{
    row.W(0) = row.Read(0x01000132);
    return 1;
}

int SetWithCopies(CSettingsRow& row)
{
    for (uint32_t copy : kDaemonCopies)
        row.Write(copy, row.V());
    return Flag(row.Write(0x01000132, row.V()));
}

// 0x01000BC0: two pairs, each complete or not; either complete is success.
int GetTwoPairs(CSettingsRow& row)
{
    row.W(0) = row.Read(0x00020000);
    return 1;
}

int SetTwoPairs(CSettingsRow& row)
{
    CWriteChain first(row.m_Device);
    first.Write({0x00020000, 0x00050000}, row.V());
    CWriteChain second(row.m_Device);
    second.Write({0x00480000, 0x00490000}, row.V());
    return Flag(first.Ok() || second.Ok());
}

// 0x01000BC3, 0x01000BCA, 0x01000E19: two values in two words; the first failing does not stop the
// second.
int GetTwoWords(CSettingsRow& row)
{
    row.W(0) = row.Read(0x00010000);
    row.W(1) = row.Read(0x00040000);
    return 1;
}

int SetTwoWords(CSettingsRow& row)
{
    const bool first = row.Write(0x00010000, row.W(0));
    if (row.m_Device.m_lHandle == -1)
        return 0;
    const bool second = row.Write(0x00040000, row.W(1));
    return Flag(first && second);
}

// ---- Halves: two items carried as four 16-bit halves of w0 and w1 ----

void PutHalves(CSettingsRow& row, uint32_t a, uint32_t b)
{
    const uint32_t h0 = a >> 16, h1 = a & 0xFFFF, h2 = b & 0xFFFF, h3 = b >> 16;
    row.W(0) = static_cast<int32_t>(h0 | (h1 << 16));
    row.W(1) = static_cast<int32_t>(h2 | (h3 << 16));
}

void TakeHalves(CSettingsRow& row, int32_t* a, int32_t* b)
{
    const uint32_t w0 = static_cast<uint32_t>(row.W(0)), w1 = static_cast<uint32_t>(row.W(1));
    const uint32_t h0 = w0 & 0xFFFF, h1 = w0 >> 16, h2 = w1 & 0xFFFF, h3 = w1 >> 16;
    *a = static_cast<int32_t>((h0 << 16) | h1);
    *b = static_cast<int32_t>((h3 << 16) | h2);
}

int GetHalves(CSettingsRow& row)
{
    const bool second = row.m_ulId == 0x01000538;
    PutHalves(row, static_cast<uint32_t>(row.Read(second ? 0x1000018E : 0x10000192)),
              static_cast<uint32_t>(row.Read(second ? 0x1000018F : 0x10000193)));
    return 1;
}

int SetHalves(CSettingsRow& row)
{
    int32_t a = 0, b = 0;
    TakeHalves(row, &a, &b);
    CWriteChain chain(row.m_Device);
    if (row.m_ulId == 0x01000538)
    {
        chain.Write(0x1000018E, a);
        chain.Write(0x1000018F, b);
        chain.Write(0x10000190, a);
        chain.Write(0x10000191, b);
        return Flag(chain.Ok());
    }
    chain.Write(0x10000192, a);
    chain.Write(0x10000193, b);
    if (row.m_ulId == 0x0100055D)
    {
        chain.Write(0x1000018E, a);
        chain.Write(0x1000018F, b);
        chain.Write(0x0100036E, a);
        chain.Write(0x0100036F, b);
    }
    return Flag(chain.Ok());
}

// 0x01000DE3: a range of four daemon items as its outer edges (h1, h0) and the two inner widths.
int GetRange(CSettingsRow& row)
{
    const uint32_t low = static_cast<uint32_t>(row.Read(0x00690000));
    const uint32_t lowInner = static_cast<uint32_t>(row.Read(0x006A0000));
    const uint32_t highInner = static_cast<uint32_t>(row.Read(0x006B0000));
    const uint32_t high = static_cast<uint32_t>(row.Read(0x006C0000));
    const uint32_t h0 = high & 0xFFFF, h1 = low & 0xFFFF;
    const uint32_t h2 = (lowInner - low) & 0xFFFF, h3 = (high - highInner) & 0xFFFF;
    row.W(0) = static_cast<int32_t>(h0 | (h1 << 16));
    row.W(1) = static_cast<int32_t>(h2 | (h3 << 16));
    return 1;
}

int SetRange(CSettingsRow& row)
{
    const uint32_t w0 = static_cast<uint32_t>(row.W(0)), w1 = static_cast<uint32_t>(row.W(1));
    const int32_t h0 = static_cast<int32_t>(w0 & 0xFFFF), h1 = static_cast<int32_t>(w0 >> 16);
    const int32_t h2 = static_cast<int32_t>(w1 & 0xFFFF), h3 = static_cast<int32_t>(w1 >> 16);
    CWriteChain chain(row.m_Device);
    chain.Write(0x00690000, h1);
    chain.Write(0x006A0000, h1 + h2);
    chain.Write(0x006B0000, h0 - h3);
    chain.Write(0x006C0000, h0);
    return Flag(chain.Ok());
}

// ---- The edge-region picture, 0x01000DFF ----

const uint32_t kLeftEdge = 0x0100023C, kRightEdge = 0x0100023D, kTopEdge = 0x0100023E, kBottomEdge = 0x0100023F;
// Where an edge that is not set (-1) is taken from: the pad's own extent.
const uint32_t kLeftExtent = 0x10000119, kRightExtent = 0x1000011B, kTopExtent = 0x1000011C, kBottomExtent = 0x1000011A;

// The picture shows its size words in w10/w11 on a pad that item 0x01000372 marks, else in w7/w8.
bool MarkedPad(CSettingsRow& row) { return row.Current(0x01000372) != 0; }

int GetEdgeRegion(CSettingsRow& row)
{
    std::memset(&row.m_Record, 0, sizeof row.m_Record);
    row.W(0) = 1;
    row.W(3) = 1;
    const bool marked = MarkedPad(row);
    row.W(marked ? 6 : 9) = 1;
    const auto edge = [&](uint32_t item, uint32_t extent) {
        const int32_t value = row.Read(item);
        return value == -1 ? row.Current(extent) : value;
    };
    const int32_t x1 = edge(kLeftEdge, kLeftExtent), x2 = edge(kRightEdge, kRightExtent);
    const int32_t y2 = edge(kTopEdge, kTopExtent), y1 = edge(kBottomEdge, kBottomExtent);
    row.W(marked ? 10 : 7) = static_cast<int32_t>(static_cast<uint32_t>(x2) - static_cast<uint32_t>(x1));
    row.W(marked ? 11 : 8) = static_cast<int32_t>(static_cast<uint32_t>(y2) - static_cast<uint32_t>(y1));
    return 1;
}

// One axis: only an axis with exactly one edge unset moves its set edge; -1 when nothing was written,
// else whether the first of the two writes took (the second, the driver's copy, is not checked).
int SetEdgeAxis(CSettingsRow& row, int32_t size, uint32_t lowEdge, uint32_t highEdge, uint32_t lowExtent,
                uint32_t highExtent, uint32_t lowCopy, uint32_t highCopy)
{
    const int32_t low = row.Current(lowEdge), high = row.Current(highEdge);
    if (low == -1 && high != -1)
    {
        const int32_t moved = static_cast<int32_t>(static_cast<uint32_t>(size) + static_cast<uint32_t>(row.Current(lowExtent)));
        const int result = Flag(row.Write(highEdge, moved));
        row.Write(highCopy, moved);
        return result;
    }
    if (high == -1 && low != -1)
    {
        const int32_t moved = static_cast<int32_t>(static_cast<uint32_t>(row.Current(highExtent)) - static_cast<uint32_t>(size));
        const int result = Flag(row.Write(lowEdge, moved));
        row.Write(lowCopy, moved);
        return result;
    }
    return -1;
}

int SetEdgeRegion(CSettingsRow& row)
{
    const bool marked = MarkedPad(row);
    const int32_t width = row.W(marked ? 10 : 7), height = row.W(marked ? 11 : 8);
    const int horizontal = SetEdgeAxis(row, width, kLeftEdge, kRightEdge, kLeftExtent, kRightExtent, 0x01000238, 0x01000237);
    const int vertical = SetEdgeAxis(row, height, kBottomEdge, kTopEdge, kBottomExtent, kTopExtent, 0x0100023A, 0x01000239);
    if (vertical != -1)
        return vertical;
    return horizontal != -1 ? horizontal : 1;
}

// ---- Composite settings of the panel ----

// 0x040003AC, 0x040003F7: the four borders and the rim flags; the driver then passes its
// parameters on to its clients.
const uint32_t kBorders[] = {0x0100021E, 0x0100021F, 0x0100021C, 0x0100021D, 0x010002DF};
const uint32_t kUpdateClientParameters = 0x80002040;

int GetBorders(CSettingsRow& row)
{
    for (size_t i = 0; i < std::size(kBorders); ++i)
        row.W(static_cast<int>(i)) = row.Read(kBorders[i]);
    return 1;
}

int SetBorders(CSettingsRow& row)
{
    CWriteChain chain(row.m_Device);
    for (size_t i = 0; i < std::size(kBorders); ++i)
        chain.Write(kBorders[i], row.W(static_cast<int>(i)));
    if (!chain.Ok())
        return 0;
    if (IQelAPI* api = row.Api())
        api->HardwareBroadcast(static_cast<int>(kUpdateClientParameters));
    return 1;
}

// 0x040003AE, 0x040003F6: four rectangles' corners; the words in between belong to the picture.
const struct
{
    int word;
    uint32_t property;
} kCornerWords[] = {{1, 0x10000129}, {2, 0x1000012A}, {4, 0x1000012B},  {5, 0x1000012C},
                    {7, 0x1000012F}, {8, 0x10000130}, {10, 0x1000012D}, {11, 0x1000012E}};

int GetCorners(CSettingsRow& row)
{
    for (const auto& corner : kCornerWords)
        row.W(corner.word) = row.Read(corner.property);
    return 1;
}

int SetCorners(CSettingsRow& row)
{
    CWriteChain chain(row.m_Device);
    for (const auto& corner : kCornerWords)
        chain.Write(corner.property, row.W(corner.word));
    return Flag(chain.Ok());
}

// 0x04000E08, 0x04000E09: four daemon items, every one written.
const uint32_t kDaemonFour[] = {0x200E0000, 0x200F0000, 0x20100000, 0x20200000};

int GetDaemonFour(CSettingsRow& row)
{
    for (size_t i = 0; i < std::size(kDaemonFour); ++i)
        row.W(static_cast<int>(i)) = row.Read(kDaemonFour[i]);
    if (!row.Defaults())
        row.W(4) = 0;
    return 1;
}

int SetDaemonFour(CSettingsRow& row)
{
    bool all = true;
    for (size_t i = 0; i < std::size(kDaemonFour); ++i)
        all = row.Write(kDaemonFour[i], row.W(static_cast<int>(i))) && all;
    return Flag(all);
}

struct SCompositeRow
{
    uint32_t id;
    SRowOperations operations;
};

const SCompositeRow kCompositeRows[] = {
    {0x010004BA, {GetPreset, SetPreset, DefaultPreset}},
    {0x010004BB, {GetPreset, SetPreset, DefaultPreset}},
    {0x010004BC, {GetPreset, SetPreset, DefaultPreset}},
    {0x010004E3, {GetPreset, SetPreset, DefaultPreset}},
    {0x010004E4, {GetPreset, SetPreset, DefaultPreset}},
    {0x010004E5, {GetPreset, SetPreset, DefaultPreset}},
    {0x010004EE, {GetPreset, SetPreset, DefaultPreset}},
    {0x010004EF, {GetPreset, SetPreset, DefaultPreset}},
    {0x010004F0, {GetPreset, SetPreset, DefaultPreset}},
    {0x01000563, {GetThirdValue, SetThirdValue, nullptr}},
    {0x01000568, {GetThreeValues, SetThreeValues, nullptr}},
    {0x01000564, {GetThirdValueChoice, SetThirdValueChoice, nullptr}},
    {0x01000565, {GetThirdValueChoice, SetThirdValueChoice, nullptr}},
    {0x01000566, {GetThirdValueChoice, SetThirdValueChoice, nullptr}},
    {0x0100039D, {GetWithCopies, SetWithCopies, nullptr}},
    {0x01000E6B, {GetWithCopies, SetWithCopies, nullptr}},
    {0x01000BC0, {GetTwoPairs, SetTwoPairs, nullptr}},
    {0x01000BC3, {GetTwoWords, SetTwoWords, nullptr}},
    {0x01000BCA, {GetTwoWords, SetTwoWords, nullptr}},
    {0x01000E19, {GetTwoWords, SetTwoWords, nullptr}},
    {0x01000537, {GetHalves, SetHalves, nullptr}},
    {0x0100055D, {GetHalves, SetHalves, nullptr}},
    {0x01000538, {GetHalves, SetHalves, nullptr}},
    {0x01000DE3, {GetRange, SetRange, nullptr}},
    {0x01000DFF, {GetEdgeRegion, SetEdgeRegion, nullptr}},
    {0x040003AC, {GetBorders, SetBorders, nullptr}},
    {0x040003F7, {GetBorders, SetBorders, nullptr}},
    {0x040003AE, {GetCorners, SetCorners, nullptr}},
    {0x040003F6, {GetCorners, SetCorners, nullptr}},
    {0x04000E08, {GetDaemonFour, SetDaemonFour, nullptr}},
    {0x04000E09, {GetDaemonFour, SetDaemonFour, nullptr}},
};

const SRowOperations kChainOperations = {GetChain, SetChain, nullptr};
}  // namespace

const SRowOperations* FindCompositeRow(uint32_t id)
{
    for (const SCompositeRow& row : kCompositeRows)
        if (row.id == id)
            return &row.operations;
    return FindChainRow(id) ? &kChainOperations : nullptr;
}
