#include "PropertyMap.h"

#include "ApiCodes.h"

#include <algorithm>
#include <iterator>

namespace
{
// How a value read from the item becomes the property's value.
enum EReadBack : uint8_t
{
    eAsIs,
    eBit,             // 1 when the bit is set
    eBitClear,        // 1 when the bit is clear
    eRateIs0,         // 1 when the report rate is 0
    eRateIs1,         // 1 when the report rate is 1
    eConnection,      // position of the lowest connection bit (high 16 bits)
    eMultiFingerKind, // 1 for bit 3, else 2 for bit 22, else 0
};

struct SPropertyRow
{
    uint32_t first;  // a range of ids maps onto the items at the same distance from item
    uint32_t last;
    uint32_t item;
    EReadBack readBack;
    uint8_t bit;
};

constexpr uint32_t kTapZoneBits = 0x0100012D;
constexpr uint32_t kEdgeMotionBits = 0x0100012E;

constexpr SPropertyRow Row(uint32_t id, uint32_t item) { return {id, id, item, eAsIs, 0}; }
constexpr SPropertyRow Range(uint32_t first, uint32_t last, uint32_t item) { return {first, last, item, eAsIs, 0}; }
constexpr SPropertyRow Bit(uint32_t id, uint32_t item, uint8_t bit) { return {id, id, item, eBit, bit}; }
constexpr SPropertyRow BitClear(uint32_t id, uint32_t item, uint8_t bit) { return {id, id, item, eBitClear, bit}; }
constexpr SPropertyRow Read(uint32_t id, uint32_t item, EReadBack readBack) { return {id, id, item, readBack, 0}; }

// Sorted by id.
constexpr SPropertyRow kProperties[] = {
    Row(0x10000003, 0x01000070),
    Row(0x10000004, 0x01000064),
    Row(0x10000006, 0x01000071),
    Row(0x10000101, 0x0100000A),
    Row(0x10000102, 0x010000C8),
    Read(0x10000103, 0x010000CD, eConnection),
    Row(0x10000104, 0x010000CB),
    Row(0x10000105, 0x010000CE),
    Row(0x10000106, 0x010000D0),
    Row(0x10000107, 0x010000D9),
    Row(0x10000109, 0x010000CF),
    Row(0x1000010D, ITEM_REPORT_RATE),
    Row(0x1000010E, ITEM_GESTURES),
    Row(0x1000010F, kTapZoneBits),
    Row(0x10000110, kEdgeMotionBits),
    Row(0x10000111, 0x0100012F),
    Row(0x10000112, 0x01000137),
    Range(0x10000113, 0x10000114, 0x010001F8),
    Range(0x10000115, 0x10000118, 0x010001F4),
    Range(0x10000119, 0x1000011C, 0x010001FA),
    Range(0x1000011D, 0x10000120, 0x01000208),
    Range(0x10000121, 0x10000122, 0x01000232),
    Range(0x10000123, 0x10000126, 0x0100020C),
    Row(0x10000127, 0x010001FE),
    Row(0x10000128, 0x01000200),
    Range(0x10000129, 0x1000012A, 0x01000210),
    Range(0x1000012B, 0x1000012C, 0x01000213),
    Range(0x1000012D, 0x1000012E, 0x01000219),
    Range(0x1000012F, 0x10000130, 0x01000216),
    Row(0x10000131, 0x01000212),
    Row(0x10000132, 0x01000215),
    Row(0x10000133, 0x0100021B),
    Row(0x10000134, 0x01000218),
    Row(0x10000135, 0x01000220),
    Row(0x10000136, 0x01000222),
    Row(0x10000137, 0x0100022F),
    Row(0x10000138, 0x01000221),
    Range(0x10000139, 0x10000142, 0x01000225),
    Row(0x10000143, 0x010000E1),
    Bit(0x10000144, ITEM_CAPABILITIES, 2),
    Bit(0x10000145, ITEM_CAPABILITIES, 24),
    Bit(0x10000146, ITEM_CAPABILITIES, 4),
    Bit(0x10000147, ITEM_CAPABILITIES, 16),
    Bit(0x10000148, ITEM_CAPABILITIES, 30),
    Bit(0x10000149, ITEM_CAPABILITIES, 29),
    Bit(0x1000014A, ITEM_CAPABILITIES, 31),
    Read(0x1000014B, ITEM_REPORT_RATE, eRateIs0),
    Read(0x1000014C, ITEM_REPORT_RATE, eRateIs1),
    Bit(0x1000014D, ITEM_GESTURES, 0),
    Bit(0x1000014E, ITEM_GESTURES, 1),
    Bit(0x1000014F, ITEM_GESTURES, 2),
    Bit(0x10000150, kTapZoneBits, 0),
    BitClear(0x10000151, kEdgeMotionBits, 3),
    Bit(0x10000152, kEdgeMotionBits, 0),
    Bit(0x10000153, kEdgeMotionBits, 1),
    Bit(0x10000154, ITEM_GESTURES, 4),
    Bit(0x10000155, ITEM_GESTURES, 5),
    Bit(0x10000156, ITEM_GESTURES, 7),
    Bit(0x10000157, ITEM_GESTURES, 3),
    Bit(0x10000158, kTapZoneBits, 1),
    Bit(0x10000159, kEdgeMotionBits, 2),
    Bit(0x1000015A, ITEM_GESTURES, 6),
    Range(0x1000015B, 0x1000015C, 0x01000234),
    Row(0x1000016C, 0x000F0000),
    Row(0x1000016D, 0x00000000),
    Row(0x1000016E, 0x00030000),
    Row(0x10000170, 0x010000CA),
    Row(0x10000171, 0x03000133),
    Range(0x10000172, 0x10000173, 0x01000296),
    Bit(0x10000174, ITEM_CAPABILITIES, 26),
    Row(0x10000175, 0x01000236),
    Row(0x10000176, 0x00180000),
    Bit(0x10000177, ITEM_CAPABILITIES, 8),
    Bit(0x10000179, ITEM_CAPABILITIES, 23),
    Row(0x1000017A, 0x01000378),
    Row(0x1000017B, 0x001F0000),
    Row(0x1000017C, 0x00200000),
    Row(0x1000017D, 0x00210000),
    Row(0x1000017E, 0x00010000),
    Row(0x1000017F, 0x00020000),
    Row(0x10000180, 0x00040000),
    Row(0x10000181, 0x00050000),
    Row(0x10000182, 0x00060000),
    Row(0x10000183, 0x01000132),
    Row(0x10000184, 0x004C0000),
    Row(0x10000185, 0x004D0000),
    BitClear(0x10000186, ITEM_GESTURES, 8),
    Row(0x10000187, 0x00480000),
    Row(0x10000188, 0x00490000),
    Bit(0x10000189, ITEM_CAPABILITIES, 10),
    Range(0x1000018B, 0x1000018C, 0x01000336),
    Row(0x1000018D, 0x0100033C),
    Range(0x1000018E, 0x1000018F, 0x01000338),
    Range(0x10000190, 0x10000191, 0x0100033D),
    Range(0x10000192, 0x10000193, 0x0100033A),
    Row(0x10000194, 0x005F0000),
    Row(0x10000195, 0x00600000),
    Row(0x10000196, 0x01000223),
    Row(0x10000199, 0x005C0000),
    Row(0x1000019A, 0x005B0000),
    Row(0x1000019B, 0x00750000),
    Range(0x1000019C, 0x1000019E, 0x01000242),
    Row(0x1000019F, 0x00760000),
    Range(0x100001A0, 0x100001A1, 0x01000363),
    Row(0x100001A2, 0x00780000),
    Row(0x100001A3, 0x007B0000),
    Row(0x100001A4, 0x01000367),
    Row(0x100001A5, 0x005E0000),
    Row(0x100001A6, 0x01000374),
    Row(0x100001A7, 0x0100032D),
    Row(0x100001A8, 0x01000379),
    Range(0x100001A9, 0x100001B7, 0x01000349),
    Row(0x100001B8, 0x00090000),
    Row(0x100001BA, 0x01000380),
    Read(0x100001BB, ITEM_CAPABILITIES, eMultiFingerKind),
    Row(0x100001BC, 0x01000383),
    Row(0x100001BD, 0x0100031F),
    Row(0x100001BE, 0x20070000),
    Row(0x100001BF, 0x01000309),
    Row(0x100001C0, 0x200A0000),
    Row(0x100001C1, 0x010002B2),
    Row(0x100001C2, 0x0100031C),
    Bit(0x100001C3, ITEM_CAPABILITIES, 18),
    Row(0x100001C4, 0x0100024D),
    Row(0x10000501, 0x02000064),
    Row(0x10000601, 0x020000C9),
    Row(0x10000602, 0x020000CC),
    Row(0x10000603, 0x020000FA),
    Row(0x10000604, 0x020000FC),
};

constexpr bool RowsAreOrdered()
{
    for (size_t i = 0; i < std::size(kProperties); ++i)
    {
        if (kProperties[i].first > kProperties[i].last)
            return false;
        if (i > 0 && kProperties[i - 1].last >= kProperties[i].first)
            return false;
    }
    return true;
}
static_assert(RowsAreOrdered(), "the property table is sorted by id, without overlaps");

const SPropertyRow* FindRow(uint32_t id)
{
    const SPropertyRow* end = std::end(kProperties);
    const SPropertyRow* row =
        std::lower_bound(std::begin(kProperties), end, id, [](const SPropertyRow& r, uint32_t v) { return r.last < v; });
    return row != end && row->first <= id ? row : nullptr;
}

bool IsBooleanProperty(uint32_t id)
{
    return (id >= 0x10000144 && id <= 0x10000149) || (id >= 0x1000014B && id <= 0x1000015A) || id == 0x10000174 ||
           id == 0x10000177 || id == 0x10000179 || id == 0x10000186 || id == 0x10000189 || id == 0x1000019B;
}
}  // namespace

uint32_t MapCOMPropertyToTPItem(int id)
{
    const uint32_t property = static_cast<uint32_t>(id);
    if (!(property & 0x10000000))
        return property;
    const SPropertyRow* row = FindRow(property);
    return row ? row->item + (property - row->first) : property;
}

int MapRedirectLocation(uint32_t item)
{
    if (item == 0)
        return eRedirectDaemon;
    if (item == ITEM_DEVICE_REGISTER || item == ITEM_DEVICE_QUERY || item == ITEM_RMI_REGISTER || item == ITEM_RMI_REGISTER_SHORT)
        return eRedirectIndexed;
    if (item & 0x10000000)
        return eRedirectAPI;
    if (item & 0x20FF0000)
        return eRedirectDaemon;
    return (item & 0xFFFF) < 900 ? eRedirectDriver : eRedirectInvalid;
}

int MapTPValueToCOMValue(int id, uint32_t value)
{
    const SPropertyRow* row = FindRow(static_cast<uint32_t>(id));
    if (!row)
        return static_cast<int>(value);
    switch (row->readBack)
    {
    case eBit:
        return (value >> row->bit) & 1;
    case eBitClear:
        return !((value >> row->bit) & 1);
    case eRateIs0:
        return value == 0;
    case eRateIs1:
        return value == 1;
    case eConnection:
        return FirstOneBit(value >> 16);
    case eMultiFingerKind:
        return (value & 0x8) ? 1 : (value & 0x400000) ? 2 : 0;
    case eAsIs:
        break;
    }
    return static_cast<int>(value);
}

uint32_t MapCOMValueToTPValue(uint32_t id, int value)
{
    if (id == 0x10000103)
        return 1u << ((static_cast<uint32_t>(value) + 15) & 31);
    if (IsBooleanProperty(id))
        return value != 0;
    return static_cast<uint32_t>(value);
}

int FirstOneBit(uint32_t value)
{
    return __builtin_ffs(static_cast<int>(value));
}

int MapGestureActionToCOMAPIGestureAction(int code)
{
    switch (code)
    {
    case 0: return 0;
    case 7: return 1;
    case 8: return 2;
    case 9: return 3;
    case 10: return 4;
    case 19: return 5;
    case 20: return 6;
    case 23: return 7;
    case 24: return 8;
    case 25: return 9;
    case 26: return 10;
    case 31: return 11;
    case 32: return 12;
    case 33: return 14;
    case 34: return 13;
    case 1000:
    case 1001:
    case 1002:
    case 1003: return code;
    default: return -1;
    }
}

uint32_t MapCOMValueToTPItemValue(uint32_t id, int value, uint32_t itemValue)
{
    const SPropertyRow* row = FindRow(id);
    if (!row)
        return static_cast<uint32_t>(value);
    const uint32_t mask = 1u << row->bit;
    switch (row->readBack)
    {
    case eBit:
        return value ? itemValue | mask : itemValue & ~mask;
    case eBitClear:
        return value ? itemValue & ~mask : itemValue | mask;
    case eRateIs0:
        return value ? 0 : 1;
    case eRateIs1:
        return value ? 1 : 0;
    default:
        return static_cast<uint32_t>(value);
    }
}

bool IsSingleBitProperty(uint32_t id)
{
    const SPropertyRow* row = FindRow(id);
    return row && (row->readBack == eBit || row->readBack == eBitClear);
}
