// The setting table's lists as data: each row names a setting id, the kind of mapping, the item it
// reaches and the bits of that item it uses. The rows whose get, set and default differ in kind
// are in SettingsMappingRows.cpp and SettingsMappingComposite.cpp.
#include "SettingsMappingLists.h"

#include <algorithm>
#include <iterator>

namespace
{
using K = EMappingKind;

// Sorted by id once, on first use.
SMappingRow g_aRows[] = {
    // Plain item, set writes v.
    {0x01000386, K::PlainValue, 0x10000135}, {0x0100051F, K::PlainValue, 0x10000135},
    {0x01000387, K::PlainValue, 0x10000138}, {0x010003C7, K::PlainValue, 0x10000138},
    {0x01000521, K::PlainValue, 0x10000138}, {0x01000388, K::PlainValue, 0x10000136},
    {0x01000520, K::PlainValue, 0x10000136}, {0x01000389, K::PlainValue, 0x10000139},
    {0x0100038A, K::PlainValue, 0x1000013A}, {0x0100038E, K::PlainValue, 0x10000111},
    {0x0100039A, K::PlainValue, 0x10000128}, {0x010003A2, K::PlainValue, 0x10000131},
    {0x010003A3, K::PlainValue, 0x10000132}, {0x010003A4, K::PlainValue, 0x10000134},
    {0x010003A5, K::PlainValue, 0x10000133}, {0x010003B7, K::PlainValue, 0x01000321},
    {0x010003BC, K::PlainValue, 0x1000013B}, {0x010003BD, K::PlainValue, 0x1000013C},
    {0x010003BE, K::PlainValue, 0x1000013D}, {0x010003BF, K::PlainValue, 0x1000013E},
    {0x010003C0, K::PlainValue, 0x1000013F}, {0x010003C1, K::PlainValue, 0x10000140},
    {0x010003C2, K::PlainValue, 0x10000141}, {0x010003C3, K::PlainValue, 0x10000142},
    {0x010003C9, K::PlainValue, 0x030000D3}, {0x010003F8, K::PlainValue, 0x1000015B},
    {0x010003F9, K::PlainValue, 0x1000015C}, {0x01000400, K::PlainValue, 0x01000293},
    {0x01000403, K::PlainValue, 0x10000171}, {0x01000407, K::PlainValue, 0x10000171},
    {0x01000404, K::PlainValue, 0x010000ED}, {0x01000408, K::PlainValue, 0x010000ED},
    {0x01000410, K::PlainValue, 0x010000ED}, {0x01000524, K::PlainValue, 0x010000ED},
    {0x01000E23, K::PlainValue, 0x010000ED}, {0x0100040E, K::PlainValue, 0x00130000},
    {0x01000412, K::PlainValue, 0x00140000}, {0x010004BF, K::PlainValue, 0x10000175},
    {0x010004C0, K::PlainValue, 0x0100029A}, {0x010004C6, K::PlainValue, 0x0100029C},
    {0x01000513, K::PlainValue, 0x007C0000}, {0x01000518, K::PlainValue, 0x1000019C},
    {0x01000519, K::PlainValue, 0x1000019D}, {0x0100051A, K::PlainValue, 0x1000019E},
    {0x0100053B, K::PlainValue, 0x01000342}, {0x01000540, K::PlainValue, 0x10000196},
    {0x01000550, K::PlainValue, 0x007D0000}, {0x01000551, K::PlainValue, 0x007E0000},
    {0x01000BEA, K::PlainValue, 0x002A0000}, {0x01000BEB, K::PlainValue, 0x002A0000},
    {0x01000BEC, K::PlainValue, 0x002C0000}, {0x01000BED, K::PlainValue, 0x002C0000},
    {0x01000BFA, K::PlainValue, 0x002B0000}, {0x01000BFB, K::PlainValue, 0x002B0000},
    {0x01000BFC, K::PlainValue, 0x002D0000}, {0x01000BFD, K::PlainValue, 0x002D0000},
    {0x01000DC1, K::PlainValue, 0x00400000}, {0x01000DD1, K::PlainValue, 0x00580000},
    {0x01000DD9, K::PlainValue, 0x00620000}, {0x01000DDA, K::PlainValue, 0x00630000},
    {0x01000DDB, K::PlainValue, 0x00640000}, {0x01000DE6, K::PlainValue, 0x006F0000},
    {0x01000DE7, K::PlainValue, 0x00700000}, {0x01000DE9, K::PlainValue, 0x00720000},
    {0x01000DEB, K::PlainValue, 0x100001A1}, {0x01000DED, K::PlainValue, 0x00790000},
    {0x01000DEE, K::PlainValue, 0x007A0000}, {0x01000DF7, K::PlainValue, 0x0100013B},
    {0x01000E67, K::PlainValue, 0x0100035B},

    // Plain item, set writes on.
    {0x01000535, K::PlainOn, 0x1000018C}, {0x0100055B, K::PlainOn, 0x0100036D},
    {0x0100056A, K::PlainOn, 0x010002E4}, {0x01000BC7, K::PlainOn, 0x000A0000},
    {0x01000BC8, K::PlainOn, 0x000B0000}, {0x01000C24, K::PlainOn, 0x000B0000},
    {0x01000BC9, K::PlainOn, 0x000C0000}, {0x01000C27, K::PlainOn, 0x000C0000},
    {0x01000C25, K::PlainOn, 0x00430000}, {0x01000C26, K::PlainOn, 0x00440000},
    {0x01000C28, K::PlainOn, 0x004A0000}, {0x01000C29, K::PlainOn, 0x004B0000},
    {0x01000C38, K::PlainOn, 0x01000358}, {0x01000DC8, K::PlainOn, 0x00410000},
    {0x01000DCD, K::PlainOn, 0x00460000}, {0x01000E3F, K::PlainOn, 0x00460000},
    {0x01000DCE, K::PlainOn, 0x00470000}, {0x01000E43, K::PlainOn, 0x00470000},
    {0x01000DD5, K::PlainOn, 0x005C0000}, {0x01000DD8, K::PlainOn, 0x00610000},
    {0x01000DDC, K::PlainOn, 0x00650000}, {0x01000DDD, K::PlainOn, 0x00660000},
    {0x01000DE2, K::PlainOn, 0x00680000}, {0x01000DE4, K::PlainOn, 0x006D0000},
    {0x01000DE5, K::PlainOn, 0x006E0000}, {0x01000DE8, K::PlainOn, 0x00710000},
    {0x01000E00, K::PlainOn, 0x20050000}, {0x01000E01, K::PlainOn, 0x20060000},
    {0x01000E07, K::PlainOn, 0x200D0000},

    // Negated item.
    {0x010003CA, K::Negated, 0x030000D3}, {0x01000402, K::Negated, 0x10000171},
    {0x01000406, K::Negated, 0x10000171}, {0x01000405, K::Negated, 0x010000ED},
    {0x01000409, K::Negated, 0x010000ED}, {0x01000411, K::Negated, 0x010000ED},
    {0x01000E5C, K::Negated, 0x200D0000},

    // Bits of an item, the masked value itself.
    {0x01000390, K::BitsMasked, 0x0100015E, 0x20000000}, {0x01000392, K::BitsMasked, 0x0100015F, 0x40000000},
    {0x01000401, K::BitsMasked, 0x01000294, 0x1}, {0x0100040D, K::BitsMasked, 0x01000294, 0x1},
    {0x01000430, K::BitsMasked, 0x00160000, 0x1}, {0x01000523, K::BitsMasked, 0x01000241, 0x1},
    {0x01000569, K::BitsMasked, 0x01000245, 0x2}, {0x01000BBB, K::BitsMasked, 0x1000016D, 0x1},
    {0x01000E16, K::BitsMasked, 0x1000016D, 0x1}, {0x01000BBC, K::BitsMasked, 0x1000016E, 0x1},
    {0x01000E15, K::BitsMasked, 0x1000016E, 0x1}, {0x01000BCB, K::BitsMasked, 0x00060000, 0x100},
    {0x01000BD9, K::BitsMasked, 0x1000016C, 0x1}, {0x01000BDE, K::BitsMasked, 0x00190000, 0x1},
    {0x01000BE4, K::BitsMasked, 0x1000017B, 0x1}, {0x01000C1C, K::BitsMasked, 0x1000017C, 0x1},
    {0x01000C1D, K::BitsMasked, 0x1000017D, 0x1}, {0x01000C22, K::BitsMasked, 0x00250000, 0x1},
    {0x01000C2D, K::BitsMasked, 0x20040000, 0x1}, {0x01000C2E, K::BitsMasked, 0x200C0000, 0x1},
    {0x01000DC6, K::BitsMasked, 0x00450000, 0x1}, {0x01000E33, K::BitsMasked, 0x00450000, 0x1},
    {0x01000E37, K::BitsMasked, 0x00450000, 0x1}, {0x01000DC9, K::BitsMasked, 0x10000184, 0x1},
    {0x01000DCA, K::BitsMasked, 0x10000185, 0x1}, {0x01000DD3, K::BitsMasked, 0x00590000, 0x1},
    {0x01000E47, K::BitsMasked, 0x00590000, 0x1}, {0x01000DD4, K::BitsMasked, 0x005A0000, 0x1},
    {0x01000E4B, K::BitsMasked, 0x005A0000, 0x1}, {0x01000DF1, K::BitsMasked, 0x00670000, 0x1},
    {0x01000DF2, K::BitsMasked, 0x00670000, 0x2}, {0x01000DF4, K::BitsMasked, 0x00420000, 0x1},
    {0x01000DF5, K::BitsMasked, 0x00420000, 0x2}, {0x01000E06, K::BitsMasked, 0x00090000, 0xE000},
    {0x01000E27, K::BitsMasked, 0x00090000, 0xE000}, {0x01000E2F, K::BitsMasked, 0x00090000, 0xE000},
    {0x01000E58, K::BitsMasked, 0x00090000, 0x4000}, {0x01000E59, K::BitsMasked, 0x00090000, 0x8000},
    {0x01000E5A, K::BitsMasked, 0x00090000, 0x2000}, {0x01000E5D, K::BitsMasked, 0x00090000, 0x10000},
    {0x01000E71, K::BitsMasked, 0x00090000, 0x380000},

    // Bits of an item, as a flag.
    {0x010003FE, K::BitsFlag, 0x01000292, 0x20}, {0x010003FF, K::BitsFlag, 0x01000292, 0x8},
    {0x0100041D, K::BitsFlag, 0x00150000, 0x8}, {0x0100041E, K::BitsFlag, 0x00150000, 0x10},
    {0x0100041F, K::BitsFlag, 0x00150000, 0x20}, {0x01000431, K::BitsFlag, 0x00160000, 0x2},
    {0x010004E1, K::BitsFlag, 0x001E0000, 0x2}, {0x01000BD8, K::BitsFlag, 0x00080000, 0x10},
    {0x01000DC7, K::BitsFlag, 0x00450000, 0x40},

    // Bits of an item, inverted.
    {0x01000335, K::BitsInverted, 0x005D0000, 0x1}, {0x010003FA, K::BitsInverted, 0x01000292, 0x10},
    {0x01000C30, K::BitsInverted, 0x005D0000, 0x2}, {0x01000C31, K::BitsInverted, 0x005D0000, 0x4},
    {0x01000C32, K::BitsInverted, 0x005D0000, 0x8}, {0x01000C33, K::BitsInverted, 0x005D0000, 0x8},
    {0x01000C34, K::BitsInverted, 0x005D0000, 0x10}, {0x01000C35, K::BitsInverted, 0x005D0000, 0x20},
    {0x01000C36, K::BitsInverted, 0x005D0000, 0x40}, {0x01000C37, K::BitsInverted, 0x005D0000, 0x80},
    {0x01000C39, K::BitsInverted, 0x005D0000, 0x100}, {0x01000DF3, K::BitsInverted, 0x00670000, 0x2},
    {0x01000DF6, K::BitsInverted, 0x00420000, 0x2}, {0x01000E64, K::BitsInverted, 0x005D0000, 0x24},
    {0x01000E70, K::BitsInverted, 0x005D0000, 0x800},

    // Exclusive bits: the bit, then the group's mask. (0x01000422's and 0x01000BD2's bit is 0x1, so
    // their get, P & 0x1, is the flag itself.)
    {0x01000420, K::ExclusiveBit, 0x00150000, 0x2, 0x7}, {0x01000421, K::ExclusiveBit, 0x00150000, 0x4, 0x7},
    {0x01000422, K::ExclusiveBit, 0x00150000, 0x1, 0x7}, {0x01000BCF, K::ExclusiveBit, 0x00110000, 0x10, 0xF0},
    {0x01000BD0, K::ExclusiveBit, 0x00110000, 0x20, 0xF0}, {0x01000BD1, K::ExclusiveBit, 0x00110000, 0x40, 0xF0},
    {0x01000BD2, K::ExclusiveBit, 0x00110000, 0x1, 0xF}, {0x01000BD3, K::ExclusiveBit, 0x00110000, 0x2, 0xF},
    {0x01000BD4, K::ExclusiveBit, 0x00110000, 0x4, 0xF},

    // Constant reads, no write.
    {0x01000399, K::ConstantZero}, {0x0100039C, K::ConstantZero}, {0x010003CF, K::ConstantZero},
    {0x010003C5, K::ConstantOne}, {0x010003D0, K::ConstantOne}, {0x010003E0, K::ConstantOne},
    {0x010003E1, K::ConstantOne}, {0x010003BA, K::ReadOnly, 0x1000014D},
    {0x01000428, K::ReadOnlyAnyBit, 0x00150000, 0x38}, {0x0100042F, K::ReadOnlyEquals, 0x10000107, 13},
    {0x01000432, K::ReadOnlyEquals, 0x10000107, 13}, {0x01000433, K::ReadOnlyAnyBit, 0x00160000, 0xFFFFFFFF},

    // Nothing stored by get: the value stays the control's own.
    {0x010004DB, K::Unstored, 0, 0x7FFF, EMappingUnstored::SetNothingDefaultConstant},
    {0x010004F2, K::Unstored, 0, 1, EMappingUnstored::SetNothingDefaultConstant},
    {0x01000BE6, K::Unstored, 0, 0, EMappingUnstored::SetNothingDefaultRule},
    {0x01000BE8, K::Unstored, 0, 0, EMappingUnstored::SetAndDefaultRule},
    {0x01000BF8, K::Unstored, 0, 0, EMappingUnstored::SetAndDefaultRule},
    {0x01000BE9, K::Unstored, 0, 0, EMappingUnstored::SetNothingDefaultNothing},
    {0x01000BF6, K::Unstored, 0, 0, EMappingUnstored::SetNothingDefaultNothing},
    {0x01000BF7, K::Unstored, 0, 0, EMappingUnstored::SetNothingDefaultNothing},
    {0x01000BF9, K::Unstored, 0, 0, EMappingUnstored::SetNothingDefaultNothing},

    // Daemon-held groups: the group in the item's place.
    {0x01000BE5, K::DaemonGroup, 0x26, 0, EMappingUnstored::DaemonGetWriteGroup},
    {0x01000BFE, K::DaemonGroup, 0x2E, 0, EMappingUnstored::DaemonBothWriteGroup},
    {0x01000BFF, K::DaemonGroup, 0x2F, 0, EMappingUnstored::DaemonBothWriteGroup},
    {0x01000C00, K::DaemonGroup, 0x30, 0, EMappingUnstored::DaemonBothWriteGroup},
    {0x01000C01, K::DaemonGroup, 0x31, 0, EMappingUnstored::DaemonBothWriteGroup},
    {0x01000C02, K::DaemonGroup, 0x32, 0, EMappingUnstored::DaemonBothWriteGroup},
    {0x01000C03, K::DaemonGroup, 0x33, 0, EMappingUnstored::DaemonBothWriteGroup},
    {0x01000C04, K::DaemonGroup, 0x34, 0, EMappingUnstored::DaemonBothWriteGroup},
    {0x01000C05, K::DaemonGroup, 0x35, 0, EMappingUnstored::DaemonBothWriteGroup},
    {0x01000C06, K::DaemonGroup, 0x37, 0, EMappingUnstored::DaemonBothSetNothing},
    {0x01000C07, K::DaemonGroup, 0x38, 0, EMappingUnstored::DaemonBothSetNothing},
    {0x01000C08, K::DaemonGroup, 0x39, 0, EMappingUnstored::DaemonBothSetRule},
    {0x01000C09, K::DaemonGroup, 0x3A, 0, EMappingUnstored::DaemonBothSetRule},
    {0x01000C0A, K::DaemonGroup, 0x3B, 0, EMappingUnstored::DaemonBothSetRule},
    {0x01000C0B, K::DaemonGroup, 0x3C, 0, EMappingUnstored::DaemonBothSetRule},
    {0x01000C0C, K::DaemonGroup, 0x3D, 0, EMappingUnstored::DaemonBothSetNothing},
    {0x01000C0D, K::DaemonGroup, 0x3E, 0, EMappingUnstored::DaemonBothSetNothing},
    {0x01000DB1, K::DaemonGroup, 0x36, 0, EMappingUnstored::DaemonNotify},
};

bool ById(const SMappingRow& a, const SMappingRow& b) { return a.id < b.id; }

const SMappingRow* SortedRows()
{
    static const bool s_bSorted = [] {
        std::sort(std::begin(g_aRows), std::end(g_aRows), ById);
        return true;
    }();
    (void)s_bSorted;
    return g_aRows;
}
}  // namespace

const SMappingRow* FindMappingRow(uint32_t id)
{
    const SMappingRow* rows = SortedRows();
    const SMappingRow* end = rows + MappingRowCount();
    const SMappingRow key{id, EMappingKind::PlainValue};
    const SMappingRow* found = std::lower_bound(rows, end, key, ById);
    return found != end && found->id == id ? found : nullptr;
}

size_t MappingRowCount() { return std::size(g_aRows); }

const SMappingRow* MappingRows() { return SortedRows(); }
