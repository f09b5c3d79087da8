// The single rows of the setting table whose get, set or default differ in kind: most as data (a
// get rule, a set rule and a default rule each), the others as a small function each.
#include "SettingsMappingRows.h"

#include "GlobalSettings.h"
#include "RavlinCplApp.h"
#include "RegistryKey.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace
{
// ---- Rows as data ----

enum class EGet : uint8_t
{
    Item,         // w0 := P
    Zero,         // w0 := 1 when P is 0
    NonZero,      // w0 := 1 when P is non-zero
    Masked,       // w0 := P & M
    Has,          // w0 := 1 when P has a bit of M
    Lacks,        // w0 := 1 when P has no bit of M
    AnyHas,       // w0 := 1 when P or P2 has a bit of M
    NoneHas,      // w0 := 1 when neither P nor P2 has a bit of M
    Equals,       // w0 := 1 when P equals M
    Constant,     // w0 := M
    Without,      // w0 := P without the bits of M
    Field,        // w0 := the bits M of P, shifted down to bit 0
    Thousandths,  // w0 := P / 1000, truncated toward zero
    Nothing,      // the record keeps what the control put there
};

enum class ESet : uint8_t
{
    Value,         // Q := v
    On,            // Q := on
    Off,           // Q := 1 - on
    Choice,        // Q := M when on, else M2
    BitsOn,        // bits M of Q := on, then (when Q2 is given) bits M2 of Q2 := on
    BitsOff,       // the same with 1 - on
    KeepBit,       // Q := (old Q & M) or v
    Field,         // Q := (old Q without M) or ((v shifted up to M) & M)
    Thousand,      // Q := v × 1000
    ClearWhenOn,   // Q := old Q, without M when on
    SetWhenOn,     // Q := old Q, with M when on
    Switch,        // on: Q2 := old Q with M; off: Q2 := old Q without M, with M2
    SwitchInverse, // the same with on and off swapped
    Nothing,       // writes nothing; 1
};

enum class EDefault : uint8_t
{
    Get,       // the get on default values
    Current,   // the get on current values
    Constant,  // w0 := the argument
    Nothing,   // the record keeps what the control put there
    ItemDefault,  // w0 := the default of the argument
};

struct SGetRule
{
    EGet kind;
    uint32_t item = 0, mask = 0, item2 = 0;
};

struct SSetRule
{
    ESet kind;
    uint32_t item = 0, mask = 0, item2 = 0, mask2 = 0;
};

struct SDefaultRule
{
    EDefault kind = EDefault::Get;
    uint32_t argument = 0;
};

struct SDataRow
{
    SDataRow(uint32_t id_, SGetRule get_, SSetRule set_, SDefaultRule defaults_ = {})
        : id(id_), get(get_), set(set_), defaults(defaults_)
    {
    }
    uint32_t id;
    SGetRule get;
    SSetRule set;
    SDefaultRule defaults;
};

constexpr SGetRule GetItem(uint32_t p) { return {EGet::Item, p}; }
constexpr SGetRule GetZero(uint32_t p) { return {EGet::Zero, p}; }
constexpr SGetRule GetNonZero(uint32_t p) { return {EGet::NonZero, p}; }
constexpr SGetRule GetMasked(uint32_t p, uint32_t m) { return {EGet::Masked, p, m}; }
constexpr SGetRule GetHas(uint32_t p, uint32_t m) { return {EGet::Has, p, m}; }
constexpr SGetRule GetLacks(uint32_t p, uint32_t m) { return {EGet::Lacks, p, m}; }
constexpr SGetRule GetAnyHas(uint32_t p, uint32_t p2, uint32_t m) { return {EGet::AnyHas, p, m, p2}; }
constexpr SGetRule GetNoneHas(uint32_t p, uint32_t p2, uint32_t m) { return {EGet::NoneHas, p, m, p2}; }
constexpr SGetRule GetEquals(uint32_t p, uint32_t k) { return {EGet::Equals, p, k}; }
constexpr SGetRule GetConstant(uint32_t k) { return {EGet::Constant, 0, k}; }
constexpr SGetRule GetWithout(uint32_t p, uint32_t m) { return {EGet::Without, p, m}; }
constexpr SGetRule GetField(uint32_t p, uint32_t m) { return {EGet::Field, p, m}; }
constexpr SGetRule GetThousandths(uint32_t p) { return {EGet::Thousandths, p}; }
constexpr SGetRule GetNothing() { return {EGet::Nothing}; }

constexpr SSetRule SetValue(uint32_t q) { return {ESet::Value, q}; }
constexpr SSetRule SetOn(uint32_t q) { return {ESet::On, q}; }
constexpr SSetRule SetOff(uint32_t q) { return {ESet::Off, q}; }
constexpr SSetRule SetChoice(uint32_t q, uint32_t on, uint32_t off) { return {ESet::Choice, q, on, 0, off}; }
constexpr SSetRule SetBitsOn(uint32_t q, uint32_t m, uint32_t q2 = 0, uint32_t m2 = 0)
{
    return {ESet::BitsOn, q, m, q2, m2};
}
constexpr SSetRule SetBitsOff(uint32_t q, uint32_t m, uint32_t q2 = 0, uint32_t m2 = 0)
{
    return {ESet::BitsOff, q, m, q2, m2};
}
constexpr SSetRule SetKeepBit(uint32_t q, uint32_t m) { return {ESet::KeepBit, q, m}; }
constexpr SSetRule SetField(uint32_t q, uint32_t m) { return {ESet::Field, q, m}; }
constexpr SSetRule SetThousand(uint32_t q) { return {ESet::Thousand, q}; }
constexpr SSetRule SetClearWhenOn(uint32_t q, uint32_t m) { return {ESet::ClearWhenOn, q, m}; }
constexpr SSetRule SetSetWhenOn(uint32_t q, uint32_t m) { return {ESet::SetWhenOn, q, m}; }
constexpr SSetRule SetSwitch(uint32_t from, uint32_t to) { return {ESet::Switch, from, 0x20, to, 0x11}; }
constexpr SSetRule SetSwitchInverse(uint32_t from, uint32_t to) { return {ESet::SwitchInverse, from, 0x20, to, 0x11}; }
constexpr SSetRule SetNothing() { return {ESet::Nothing}; }

constexpr SDefaultRule DefaultCurrent() { return {EDefault::Current}; }
constexpr SDefaultRule DefaultConstant(uint32_t k) { return {EDefault::Constant, k}; }
constexpr SDefaultRule DefaultNothing() { return {EDefault::Nothing}; }
constexpr SDefaultRule DefaultOfItem(uint32_t q) { return {EDefault::ItemDefault, q}; }

const uint32_t kFlags = 0x10000110;
const uint32_t kStyleFlags = 0x1000010E;
const uint32_t kZone1 = 0x1000016D, kZone2 = 0x1000016E;
const uint32_t kTapZone1 = 0x10000184, kTapZone2 = 0x10000185;

// "Same id" is the default rule's item; no id of these rows lies among the indexed settings, so it
// is the id itself.
SDataRow g_aDataRows[] = {
    {0x01000322, GetItem(0x01000322), SetOn(0x01000322), DefaultConstant(0)},
    {0x0100038C, GetZero(0x10000159), SetBitsOff(kFlags, 0x4)},
    {0x0100038D, GetItem(0x10000159), SetBitsOn(kFlags, 0x4)},
    {0x01000395, GetItem(0x1000014C), SetOn(0x1000010D)},
    {0x01000396, GetItem(0x1000014B), SetOff(0x1000010D)},
    {0x01000397, GetItem(0x10000128), SetValue(0x01000397)},
    {0x01000398, GetItem(0x10000128), SetValue(0x01000398)},
    {0x0100039B, GetItem(0x01000132), SetValue(0x0100039B)},
    {0x0100039E, GetItem(0x1000014D), SetBitsOn(kStyleFlags, 0x1)},
    {0x010003A7, GetItem(0x1000014D), SetBitsOn(kStyleFlags, 0x1)},
    {0x010003B0, GetItem(0x1000014D), SetBitsOn(kStyleFlags, 0x1)},
    {0x010003A8, GetItem(0x1000014E), SetBitsOn(kStyleFlags, 0x2)},
    {0x010003B5, GetItem(0x1000014E), SetBitsOn(kStyleFlags, 0x2)},
    {0x010003A9, GetItem(0x1000014F), SetBitsOn(kStyleFlags, 0x4)},
    {0x010003B4, GetZero(0x1000014E), SetBitsOff(kStyleFlags, 0x2)},
    {0x010003B8, GetItem(0x01000321), SetValue(0x010003B8)},
    {0x010003BB, GetItem(0x10000157), SetBitsOn(kStyleFlags, 0x1)},
    {0x010003CB, GetZero(0x01000322), SetOff(0x01000322), DefaultConstant(1)},
    {0x010003F4, GetMasked(0x10000105, 0x1), SetValue(0x010003F4)},
    {0x010003F5, GetMasked(0x10000105, 0x2), SetValue(0x010003F5)},
    {0x01000417, GetMasked(0x10000105, 0x10), SetValue(0x01000417)},
    {0x010003FB, GetConstant(1), SetValue(0x010003FB), DefaultOfItem(0x010003FB)},
    {0x010003FC, GetConstant(1), SetValue(0x010003FC), DefaultOfItem(0x010003FC)},
    {0x010003FD, GetConstant(1), SetValue(0x010003FD), DefaultOfItem(0x010003FD)},
    {0x0100040F, GetConstant(1), SetValue(0x0100040F), DefaultOfItem(0x0100040F)},
    {0x010004BD, GetItem(0x10000175), SetValue(0x010004BD)},
    {0x0100050F, GetItem(0x10000186), SetBitsOff(kStyleFlags, 0x100)},
    {0x0100056F, GetNonZero(0x1000014F), SetBitsOn(kStyleFlags, 0x4)},
    {0x01000570, GetZero(0x1000014F), SetBitsOff(kStyleFlags, 0x4)},
    {0x01000BC5, GetItem(0x00070000), SetBitsOn(0x00070000, 0x1)},
    {0x01000BD7, GetNonZero(0x00120000), SetValue(0x00120000), DefaultOfItem(0x00120000)},
    {0x01000BDD, GetItem(0x03000138), SetValue(0x01000BDD), DefaultOfItem(0x01000BDD)},
    {0x01000BDF, GetNonZero(0x001A0000), SetValue(0x001A0000)},
    {0x01000C21, GetItem(0x00240000), SetBitsOn(0x00240000, 0x1)},
    {0x01000DB4, GetNothing(), SetValue(0x00280000), DefaultNothing()},
    {0x01000DD6, GetItem(0x01000DD6), SetBitsOn(0x005D0000, 0x4000)},
    {0x01000DD7, GetItem(0x01000DD7), SetBitsOn(0x005D0000, 0x8000)},
    {0x01000E04, GetHas(kZone1, 0x40), SetOn(0x200B0000), DefaultOfItem(0x200B0000)},
    {0x01000E5E, GetItem(0x20200000), SetValue(0x01000E5E)},
    {0x01000E5F, GetItem(0x00040000), SetValue(0x01000E5F)},
    {0x01000E60, GetItem(0x00010000), SetValue(0x01000E60)},
    {0x01000E62, GetItem(0x0100021D), SetValue(0x01000E62)},
    // Never written: the common entry refuses their sets.
    {0x010004B6, GetHas(0x000E0000, 0x10), SetNothing(), DefaultCurrent()},
    {0x010004B7, GetHas(0x000E0000, 0x20), SetNothing(), DefaultCurrent()},
    {0x010004B8, GetHas(0x000E0000, 0x40), SetNothing(), DefaultCurrent()},
    {0x01000391, GetWithout(0x0100015E, 0x20000000), SetKeepBit(0x0100015E, 0x20000000)},
    {0x01000393, GetWithout(0x0100015F, 0x40000000), SetKeepBit(0x0100015F, 0x40000000)},
    {0x010003A1, GetItem(0x10000150), SetBitsOn(0x1000010F, 0x1)},
    {0x01000BBD, GetLacks(0x00060000, 0x8), SetClearWhenOn(0x00060000, 0x8)},
    {0x01000BBE, GetMasked(0x00060000, 0x8), SetSetWhenOn(0x00060000, 0x8)},
    {0x01000BD5, GetHas(0x00080000, 0x20), SetSwitch(0x00080000, 0x00080000)},
    {0x01000427, GetLacks(0x00080000, 0x20), SetSwitchInverse(0x00080000, 0x00080000)},
    {0x010004C1, GetLacks(0x00080000, 0x20), SetSwitchInverse(0x00080000, 0x00170000)},
    {0x01000BE2, GetMasked(0x001D0000, 0x7), SetField(0x001D0000, 0x7)},
    {0x01000BE3, GetField(0x001D0000, 0xF8), SetField(0x001D0000, 0xF8)},
    {0x01000E63, GetThousandths(0x01000342), SetThousand(0x01000342)},
    {0x0100056D, GetNonZero(0x1000019E), SetChoice(0x1000019E, 4, 0)},
    {0x0100056E, GetNonZero(0x1000013E), SetChoice(0x1000013E, 2, 0)},
    {0x01000E11, GetNonZero(0x1000013E), SetChoice(0x1000013E, 2, 0)},
    {0x01000E02, GetEquals(0x20080000, 3), SetChoice(0x20080000, 3, 2), DefaultCurrent()},
    {0x01000E03, GetEquals(0x20090000, 3), SetChoice(0x20090000, 3, 2)},
    {0x01000510, GetNonZero(0x01000334), SetOn(0x01000334)},
    {0x01000511, GetZero(0x01000334), SetOff(0x01000334)},
    {0x01000E0F, GetItem(0x00410000), SetOn(0x00410000)},
    // Two zones' bits at once: the second write only when the first took.
    {0x01000BBF, GetMasked(kZone1, 0x4), SetBitsOn(kZone1, 0x4, kZone2, 0x4)},
    {0x01000BC1, GetMasked(kZone1, 0x2), SetBitsOn(kZone1, 0x2, kZone2, 0x2)},
    {0x01000E17, GetMasked(kZone1, 0x2), SetBitsOn(kZone1, 0x2, kZone2, 0x2)},
    {0x01000DCB, GetMasked(kTapZone1, 0x4), SetBitsOn(kTapZone1, 0x4, kTapZone2, 0x4)},
    {0x01000DCC, GetMasked(kTapZone1, 0x2), SetBitsOn(kTapZone1, 0x2, kTapZone2, 0x2)},
    {0x01000BCC, GetAnyHas(kZone1, kZone2, 0x10), SetBitsOn(kZone1, 0x10, kZone2, 0x10)},
    {0x01000DC2, GetNoneHas(kZone1, kZone2, 0x10), SetBitsOff(kZone1, 0x10, kZone2, 0x10)},
    {0x01000C23, GetAnyHas(kZone1, kZone2, 0x1), SetBitsOn(kZone1, 0x1, kZone2, 0x1)},
    {0x01000DE0, GetAnyHas(kZone1, kZone2, 0x1), SetBitsOn(kZone1, 0x1, kZone2, 0x1)},
    {0x01000DCF, GetAnyHas(kTapZone1, kTapZone2, 0x1), SetBitsOn(kTapZone1, 0x1, kTapZone2, 0x1)},
    {0x01000C1E, GetAnyHas(0x1000017C, 0x1000017D, 0x4), SetBitsOn(0x1000017C, 0x4, 0x1000017D, 0x4)},
    {0x01000C1F, GetAnyHas(0x1000017C, 0x1000017D, 0x2), SetBitsOn(0x1000017C, 0x2, 0x1000017D, 0x2)},
    {0x01000C2B, GetHas(0x00200000, 0x80), SetBitsOn(0x00200000, 0x80, 0x00200000, 0x40)},
    {0x01000C2C, GetLacks(0x00200000, 0x80), SetBitsOff(0x00200000, 0x80, 0x00200000, 0x40)},
    {0x01000E6E, GetLacks(0x005D0000, 0x2), SetBitsOff(0x005D0000, 0x2, 0x005D0000, 0x800)},
};

int ShiftOf(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }

// The get rule on current (defaults false) or default values; false when it stores nothing.
bool RunGet(const SGetRule& rule, CSettingsRow& row, bool defaults)
{
    const auto read = [&](uint32_t item) {
        return static_cast<uint32_t>(ReadSettingItem(row.m_Device, item, defaults));
    };
    uint32_t value = 0;
    switch (rule.kind)
    {
    case EGet::Item:
        value = read(rule.item);
        break;
    case EGet::Zero:
        value = read(rule.item) == 0;
        break;
    case EGet::NonZero:
        value = read(rule.item) != 0;
        break;
    case EGet::Masked:
        value = read(rule.item) & rule.mask;
        break;
    case EGet::Has:
        value = (read(rule.item) & rule.mask) != 0;
        break;
    case EGet::Lacks:
        value = (read(rule.item) & rule.mask) == 0;
        break;
    case EGet::AnyHas:
        value = ((read(rule.item) | read(rule.item2)) & rule.mask) != 0;
        break;
    case EGet::NoneHas:
        value = ((read(rule.item) | read(rule.item2)) & rule.mask) == 0;
        break;
    case EGet::Equals:
        value = read(rule.item) == rule.mask;
        break;
    case EGet::Constant:
        value = rule.mask;
        break;
    case EGet::Without:
        value = read(rule.item) & ~rule.mask;
        break;
    case EGet::Field:
        value = (read(rule.item) & rule.mask) >> ShiftOf(rule.mask);
        break;
    case EGet::Thousandths:
        value = static_cast<uint32_t>(static_cast<int32_t>(read(rule.item)) / 1000);
        break;
    case EGet::Nothing:
        return false;
    }
    row.W(0) = static_cast<int32_t>(value);
    return true;
}

int RunSet(const SSetRule& rule, CSettingsRow& row)
{
    const uint32_t v = static_cast<uint32_t>(row.V());
    const bool on = row.On();
    const auto old = [&] { return static_cast<uint32_t>(row.Current(rule.item)); };
    const auto write = [&](uint32_t item, uint32_t value) { return row.Write(item, static_cast<int32_t>(value)) ? 1 : 0; };
    switch (rule.kind)
    {
    case ESet::Value:
        return write(rule.item, v);
    case ESet::On:
        return write(rule.item, on);
    case ESet::Off:
        return write(rule.item, !on);
    case ESet::Choice:
        return write(rule.item, on ? rule.mask : rule.mask2);
    case ESet::BitsOn:
    case ESet::BitsOff:
    {
        const bool set = rule.kind == ESet::BitsOn ? on : !on;
        CWriteChain chain(row.m_Device);
        chain.Bits(rule.item, rule.mask, set);
        if (rule.item2)
            chain.Bits(rule.item2, rule.mask2, set);
        return chain.Ok() ? 1 : 0;
    }
    case ESet::KeepBit:
        return write(rule.item, (old() & rule.mask) | v);
    case ESet::Field:
        return write(rule.item, (old() & ~rule.mask) | ((v << ShiftOf(rule.mask)) & rule.mask));
    case ESet::Thousand:
        return write(rule.item, v * 1000u);
    case ESet::ClearWhenOn:
        return write(rule.item, on ? old() & ~rule.mask : old());
    case ESet::SetWhenOn:
        return write(rule.item, on ? old() | rule.mask : old());
    case ESet::Switch:
    case ESet::SwitchInverse:
    {
        const bool set = rule.kind == ESet::Switch ? on : !on;
        const uint32_t before = old();
        return write(rule.item2, set ? before | rule.mask : (before & ~rule.mask) | rule.mask2);
    }
    case ESet::Nothing:
        return 1;
    }
    return 1;
}

int RunDataRow(const SDataRow& data, CSettingsRow& row)
{
    switch (row.m_eOperation)
    {
    case ERowOperation::Get:
        RunGet(data.get, row, false);
        return 1;
    case ERowOperation::Set:
        return RunSet(data.set, row);
    case ERowOperation::Default:
        switch (data.defaults.kind)
        {
        case EDefault::Get:
            RunGet(data.get, row, true);
            break;
        case EDefault::Current:
            RunGet(data.get, row, false);
            break;
        case EDefault::Constant:
            row.W(0) = static_cast<int32_t>(data.defaults.argument);
            break;
        case EDefault::Nothing:
            break;
        case EDefault::ItemDefault:
            row.W(0) = row.DefaultOf(data.defaults.argument);
            break;
        }
        return 1;
    }
    return 1;
}

bool DataRowById(const SDataRow& a, const SDataRow& b) { return a.id < b.id; }

const SDataRow* FindDataRow(uint32_t id)
{
    static const bool s_bSorted = [] {
        std::sort(std::begin(g_aDataRows), std::end(g_aDataRows), DataRowById);
        return true;
    }();
    (void)s_bSorted;
    const SDataRow key(id, GetNothing(), SetNothing());
    const SDataRow* found = std::lower_bound(std::begin(g_aDataRows), std::end(g_aDataRows), key, DataRowById);
    return found != std::end(g_aDataRows) && found->id == id ? found : nullptr;
}

// ---- Rows as functions ----

int Flag(bool value) { return value ? 1 : 0; }
bool Has(int32_t value, uint32_t mask) { return (static_cast<uint32_t>(value) & mask) != 0; }

// 0x01000BE0, 0x01000BE1: the selector item picks which of two values the shared item shows, for
// every operation.
bool WriteSelector(CSettingsRow& row) { return row.Write(0x001B0000, row.m_ulId == 0x01000BE0 ? 1 : 0); }

int GetSelected(CSettingsRow& row)
{
    if (!WriteSelector(row))
        return 0;
    row.W(0) = static_cast<int32_t>((static_cast<uint32_t>(row.Current(0x001C0000)) & 0xF0) >> 4);
    return 1;
}

int SetSelected(CSettingsRow& row)
{
    if (!WriteSelector(row))
        return 0;
    const uint32_t old = static_cast<uint32_t>(row.Current(0x001C0000));
    return Flag(row.Write(0x001C0000, static_cast<int32_t>((old & ~0xF0u) | (static_cast<uint32_t>(row.V()) << 4))));
}

int DefaultSelected(CSettingsRow& row)
{
    if (!WriteSelector(row))
        return 0;
    row.W(0) = row.DefaultOf(0x001C0000);
    return 1;
}

// 0x0100056C: the control learns the value written.
int GetZone2Mode(CSettingsRow& row)
{
    row.W(0) = row.Read(0x1000019D);
    return 1;
}

int SetZone2Mode(CSettingsRow& row)
{
    row.W(0) = row.On() ? 2 : 0;
    return Flag(row.Write(0x1000019D, row.W(0)));
}

// 0x01000E5B: only a touchpad shows it on.
int GetTouchPadOnly(CSettingsRow& row)
{
    row.W(0) = Flag(row.Read(0x20300000) != 0 && row.m_Device.IsTouchPad());
    return 1;
}

int SetTouchPadOnly(CSettingsRow& row) { return Flag(row.Write(0x20300000, row.On())); }

int DefaultTouchPadOnly(CSettingsRow& row)
{
    row.W(0) = row.DefaultOf(0x20300000);
    return 1;
}

// 0x01000BDA, 0x01000BDB: a zone that bit 0x1 of 0x1000016C switches off, and its enable
// 0x10000171; the default reads the zone's default but the enable's current value.
int GetZoneOffEnable(CSettingsRow& row)
{
    if (Has(row.Read(0x1000016C), 0x1))
        row.W(0) = 0;
    else
    {
        const bool enabled = row.Current(0x10000171) != 0;
        row.W(0) = Flag(row.m_ulId == 0x01000BDA ? !enabled : enabled);
    }
    return 1;
}

int SetZoneOffEnable(CSettingsRow& row)
{
    uint32_t zone = static_cast<uint32_t>(row.Current(0x1000016C));
    if (row.m_ulId == 0x01000BDB)
    {
        row.Write(0x10000171, row.On());
        zone &= ~0x1u;
    }
    else if (row.On())
    {
        row.Write(0x10000171, 0);
        zone &= ~0x1u;
    }
    return Flag(row.Write(0x1000016C, static_cast<int32_t>(zone)));
}

// 0x01000567: the default puts the item's default back on the device, without bit 0x1.
int GetLowBit163(CSettingsRow& row)
{
    row.W(0) = row.Read(0x01000163) & 0x1;
    return 1;
}

int SetLowBit163(CSettingsRow& row) { return Flag(row.Bits(0x01000163, 0x1, row.On())); }

int DefaultLowBit163(CSettingsRow& row)
{
    row.Write(0x01000163, static_cast<int32_t>(static_cast<uint32_t>(row.DefaultOf(0x01000163)) & ~0x1u));
    row.W(0) = 0;
    return 1;
}

// 0x01000BCD: both zones, and on a pad whose primary reports 0x10000177 the tap zones too.
int GetZonesBit2(CSettingsRow& row)
{
    row.W(0) = row.Read(0x1000016D) & 0x2;
    return 1;
}

int SetZonesAndTapZonesBit2(CSettingsRow& row)
{
    CWriteChain chain(row.m_Device);
    chain.Bits(0x1000016D, 0x2, row.On());
    chain.Bits(0x1000016E, 0x2, row.On());
    if (chain.Ok() && ReadSettingItem(row.Primary(), 0x10000177, false) != 0)
    {
        chain.Bits(0x10000184, 0x2, row.On());
        chain.Bits(0x10000185, 0x2, row.On());
    }
    return Flag(chain.Ok());
}

// 0x01000BB8: the corner item and both zones.
int GetCornerOrZones(CSettingsRow& row)
{
    row.W(0) = Flag(Has(row.Read(0x1000016D), 0x1) || Has(row.Read(0x1000016E), 0x1) ||
                    Has(row.Read(0x00250000), 0x1000));
    return 1;
}

int SetCornerAndZones(CSettingsRow& row)
{
    CWriteChain chain(row.m_Device);
    chain.Bits(0x00250000, 0x1000, row.On());
    chain.Bits(0x1000016D, 0x1, row.On());
    chain.Bits(0x1000016E, 0x1, row.On());
    return Flag(chain.Ok());
}

// 0x01000E61: the zones (1) and the tap zones (2) in one value, 0 to 3.
int GetZonesAndTapZones(CSettingsRow& row)
{
    const bool zones = Has(row.Read(0x1000016D) | row.Read(0x1000016E), 0x1);
    const bool tapZones = Has(row.Read(0x10000184) | row.Read(0x10000185), 0x1);
    row.W(0) = Flag(zones) + 2 * Flag(tapZones);
    return 1;
}

int SetZonesAndTapZones(CSettingsRow& row)
{
    const int32_t v = row.V();
    const bool zones = v == 1 || v == 3;
    const bool tapZones = v == 2 || v == 3;
    CWriteChain chain(row.m_Device);
    chain.Bits(0x1000016D, 0x1, zones);
    chain.Bits(0x1000016E, 0x1, zones);
    chain.Bits(0x10000184, 0x1, tapZones);
    chain.Bits(0x10000185, 0x1, tapZones);
    return Flag(chain.Ok());
}

// 0x01000C2A and 0x01000DD2: two daemon items written alike; either taking is enough.
int GetBothBit1(CSettingsRow& row)
{
    row.W(0) = Flag(Has(row.Read(0x00460000), 0x1) && Has(row.Read(0x20040000), 0x1));
    return 1;
}

int SetBothBit1(CSettingsRow& row)
{
    const bool first = row.Bits(0x00460000, 0x1, row.On());
    const bool second = row.Bits(0x20040000, 0x1, row.On());
    return Flag(first || second);
}

int GetEitherBit1(CSettingsRow& row)
{
    row.W(0) = Flag(Has(row.Read(0x00590000) | row.Read(0x005A0000), 0x1));
    return 1;
}

int SetEitherBit1(CSettingsRow& row)
{
    const bool first = row.Bits(0x00590000, 0x1, row.On());
    const bool second = row.Bits(0x005A0000, 0x1, row.On());
    return Flag(first || second);
}

// ---- The pointing styles: views of the flags item by UI style ----

bool NarrowStyle()
{
    const int style = GetCplUIStyle();
    return style == 8 || style == 9 || style == 13;
}

bool OemOrClassicStyle()
{
    const int style = GetCplUIStyle();
    return style == 3 || style == 6 || style == 9084 || style == 9085;
}

const uint32_t kUnshaped = 0x10000151, kShape1 = 0x10000152, kShape2 = 0x10000153;

int WriteFlags(CSettingsRow& row, uint32_t onClear, uint32_t onSet, uint32_t offClear)
{
    uint32_t flags = static_cast<uint32_t>(row.Current(kFlags));
    flags = row.On() ? (flags & ~onClear) | onSet : flags & ~offClear;
    return Flag(row.Write(kFlags, static_cast<int32_t>(flags)));
}

int GetStyleShape1Only(CSettingsRow& row)
{
    const bool shape1 = row.Read(kShape1) != 0, shape2 = row.Read(kShape2) != 0;
    row.W(0) = Flag(NarrowStyle() ? shape1 && !shape2 : row.Read(kUnshaped) != 0 && shape1 && !shape2);
    return 1;
}

int SetStyleShape1Only(CSettingsRow& row)
{
    return NarrowStyle() ? WriteFlags(row, 0x2, 0x1, 0x1) : WriteFlags(row, 0xA, 0x1, 0x1);
}

int GetStyleShape2(CSettingsRow& row)
{
    const bool shape2 = row.Read(kShape2) != 0;
    row.W(0) = NarrowStyle() ? row.Read(kShape2) : Flag(row.Read(kUnshaped) != 0 && shape2);
    return 1;
}

int SetStyleShape2(CSettingsRow& row)
{
    return NarrowStyle() ? WriteFlags(row, 0, 0x2, 0x2) : WriteFlags(row, 0x8, 0x2, 0x2);
}

int GetStyleShape1(CSettingsRow& row)
{
    const bool shape1 = row.Read(kShape1) != 0;
    row.W(0) = NarrowStyle() ? row.Read(kShape1) : Flag(row.Read(kUnshaped) != 0 && shape1);
    return 1;
}

int SetStyleShape1(CSettingsRow& row)
{
    return NarrowStyle() ? WriteFlags(row, 0, 0x1, 0x1) : WriteFlags(row, 0x8, 0x1, 0x1);
}

bool Shaped(CSettingsRow& row)
{
    return row.Read(kUnshaped) != 0 && (row.Read(kShape1) != 0 || row.Read(kShape2) != 0);
}

int GetUnshaped(CSettingsRow& row)
{
    row.W(0) = Flag(!Shaped(row));
    return 1;
}

int SetUnshaped(CSettingsRow& row) { return Flag(row.Bits(kFlags, 0x8, row.On())); }

int GetShaped(CSettingsRow& row)
{
    row.W(0) = Flag(Shaped(row));
    return 1;
}

int SetShaped(CSettingsRow& row) { return Flag(row.Bits(kFlags, 0x8, !row.On())); }

// 0x01000E05: the inverse of 0x01000DC8 (narrow styles) or 0x01000E0A, through the whole mapping.
uint32_t InvertedSetting() { return NarrowStyle() ? 0x01000DC8 : 0x01000E0A; }

int GetInverted(CSettingsRow& row)
{
    if (row.Defaults())
        row.m_Bridge.GetDefaultValue(InvertedSetting(), &row.m_Record, nullptr);
    else
        row.m_Bridge.GetValue(InvertedSetting(), &row.m_Record, nullptr);
    row.W(0) = Flag(row.W(0) == 0);
    return 1;
}

int SetInverted(CSettingsRow& row)
{
    SCtrlValue inverted = {};
    inverted.w[0] = row.On() ? 0 : 1;
    return row.m_Bridge.SetValue(InvertedSetting(), &inverted, nullptr);
}

// 0x01000E65/0x01000E69 and 0x01000E66/0x01000E6A: one item in the classic and OEM styles, another
// in the others; their sets and defaults are the default rule's.
int GetStyleChoice(CSettingsRow& row)
{
    const bool second = row.m_ulId == 0x01000E66 || row.m_ulId == 0x01000E6A;
    if (OemOrClassicStyle())
        row.W(0) = second ? Flag(row.Read(0x01000097) == 0) : row.Read(0x01000097);
    else
        row.W(0) = Flag(second ? row.Read(0x01000372) != 0 : row.Read(0x01000372) == 0);
    return 1;
}

int SetSameId(CSettingsRow& row) { return Flag(row.Write(row.m_ulId, row.V())); }

int DefaultSameId(CSettingsRow& row)
{
    row.W(0) = row.DefaultOf(row.m_ulId);
    return 1;
}

// ---- Plug-in bindings of the system's own plug-in "Ravlin" ----

const wchar_t kOwnPlugIn[] = L"Ravlin";
const uint32_t kMiddleButtonZone = 4;
const uint32_t kTopLeftZone = 0x1000000;
const uint32_t kUnbound = 0xFFFFFFFF;

int32_t Handle(CSettingsRow& row) { return row.m_Device.m_lHandle; }

int ActivePlugIn(CSettingsRow& row)
{
    return row.Defaults() ? row.PlugIns().GetActivePlugInDefault(Handle(row), static_cast<TP_ZoneID>(kMiddleButtonZone))
                          : row.PlugIns().GetActivePlugIn(Handle(row), static_cast<TP_ZoneID>(kMiddleButtonZone));
}

// 0x010004DE, 0x0100055E: the top-left corner's mode 0x20 stands for the corner's own action.
int GetCornerMode(CSettingsRow& row)
{
    row.W(0) = Flag(row.Read(0x10000131) == 0x20);
    return 1;
}

int SetCornerMode(CSettingsRow& row)
{
    if (row.On())
    {
        row.PlugIns().SetActivePlugIn(Handle(row), kTopLeftZone, kUnbound);
        return Flag(row.Write(0x10000131, 0x20));
    }
    if (row.m_ulId == 0x0100055E)
    {
        const int own = row.PlugIns().GetPlugInHandleT(kOwnPlugIn, 11);
        row.PlugIns().SetActivePlugIn(Handle(row), kTopLeftZone, static_cast<uint32_t>(own));
        return Flag(row.Write(0x10000131, 0));
    }
    return Flag(row.Write(0x10000131, 1));
}

// 0x010004ED: the middle button bound to the system's action 27, with 0x10000138 at 0.
int GetMiddleButtonAction27(CSettingsRow& row)
{
    const bool bound = ActivePlugIn(row) == row.PlugIns().GetPlugInHandleT(kOwnPlugIn, 27);
    row.W(0) = Flag(bound && row.Read(0x10000138) == 0);
    return 1;
}

int SetMiddleButtonAction27(CSettingsRow& row)
{
    const int own = row.On() ? row.PlugIns().GetPlugInHandleT(kOwnPlugIn, 27) : -1;
    if (own == -1)
    {
        row.Write(0x10000138, 4);
        return row.PlugIns().SetActivePlugIn(Handle(row), kMiddleButtonZone, kUnbound);
    }
    row.Write(0x10000138, 0);
    return row.PlugIns().SetActivePlugIn(Handle(row), kMiddleButtonZone, static_cast<uint32_t>(own));
}

// 0x01000BDC: the middle button bound to the system's action 35.
int GetMiddleButtonAction35(CSettingsRow& row)
{
    row.W(0) = Flag(ActivePlugIn(row) == row.PlugIns().GetPlugInHandleT(kOwnPlugIn, 35));
    return 1;
}

int SetMiddleButtonAction35(CSettingsRow& row)
{
    const uint32_t plugIn = row.On() ? static_cast<uint32_t>(row.PlugIns().GetPlugInHandleT(kOwnPlugIn, 35)) : kUnbound;
    return row.PlugIns().SetActivePlugIn(Handle(row), kMiddleButtonZone, plugIn);
}

// 0x01000E6F: the middle button's mode 4, or any binding of the middle button.
int GetMiddleButtonUsed(CSettingsRow& row)
{
    row.W(0) = Flag(row.Read(0x1000019E) != 0 ||
                    row.PlugIns().GetActivePlugIn(Handle(row), static_cast<TP_ZoneID>(kMiddleButtonZone)) != -1);
    return 1;
}

int SetMiddleButtonUsed(CSettingsRow& row)
{
    if (row.On())
    {
        const int bound = row.PlugIns().GetActivePlugIn(Handle(row), static_cast<TP_ZoneID>(kMiddleButtonZone));
        return Flag(row.Write(0x1000019E, bound == -1 ? 4 : 0));
    }
    row.PlugIns().SetActivePlugIn(Handle(row), kMiddleButtonZone, kUnbound);
    return Flag(row.Write(0x1000019E, 0));
}

int DefaultMiddleButtonUsed(CSettingsRow& row)
{
    row.W(0) = Flag(row.DefaultOf(0x1000019E) != 0);
    return 1;
}

// ---- System-wide mouse settings ----

const uint32_t kDoubleClick = 0x01000DAD;
const int32_t kNoDoubleClick = 0x7FFF;

CGlobalSettings& System() { return CGlobalSettings::Instance(); }

int32_t SystemValue(CSettingsRow& row, uint32_t id)
{
    return row.Defaults() ? System().ReadSystemValue(id, 0) : System().GetValue(id);
}

int GetSystemValue(CSettingsRow& row)
{
    row.W(0) = SystemValue(row, row.m_ulId);
    return 1;
}

int SetSystemValue(CSettingsRow& row)
{
    System().WriteSystemValue(row.m_ulId, row.V());
    return 1;
}

// 0x01000424: the control runs the other way round.
int GetSystemReversed(CSettingsRow& row)
{
    row.W(0) = 1100 - SystemValue(row, row.m_ulId);
    return 1;
}

int SetSystemReversed(CSettingsRow& row)
{
    System().WriteSystemValue(row.m_ulId, 1100 - row.V());
    return 1;
}

// 0x01000DB0, 0x01000DAE: the double-click value itself.
int GetDoubleClick(CSettingsRow& row)
{
    row.W(0) = SystemValue(row, kDoubleClick);
    return 1;
}

int SetDoubleClick(CSettingsRow& row) { return System().WriteSystemValue(kDoubleClick, row.V()); }

// 0x01000BC4: double-click off is the value 0x7FFF.
int GetDoubleClickOff(CSettingsRow& row)
{
    row.W(0) = Flag(System().GetValue(kDoubleClick) == kNoDoubleClick);
    return 1;
}

int SetDoubleClickOff(CSettingsRow& row)
{
    return row.On() ? System().WriteSystemValue(kDoubleClick, kNoDoubleClick) : 1;
}

int DefaultZero(CSettingsRow& row)
{
    row.W(0) = 0;
    return 1;
}

// 0x01000DAD: double-click on; switching it on from off picks 3.
int GetDoubleClickOn(CSettingsRow& row)
{
    row.W(0) = Flag(System().GetValue(kDoubleClick) != kNoDoubleClick);
    return 1;
}

int SetDoubleClickOn(CSettingsRow& row)
{
    if (!row.On())
        return 1;
    const int32_t current = System().GetValue(kDoubleClick);
    return System().WriteSystemValue(kDoubleClick, current == kNoDoubleClick ? 3 : current);
}

int DefaultOne(CSettingsRow& row)
{
    row.W(0) = 1;
    return 1;
}

// ---- The panel's own values ----

// 0x01000DF8: which of the simple and advanced views the combo showed last.
int GetComboState(CSettingsRow& row)
{
    CRegistryKey key;
    uint32_t value = 0;
    if (!key.Open(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinCpl", 0, 0, 0) ||
        !key.GetDWORD(L"SimpleAdvancedComboState", &value))
        value = 0;
    row.W(0) = static_cast<int32_t>(value);
    return 1;
}

int SetNothing(CSettingsRow&) { return 1; }

// 0x010004F1: the dialog flag, kept by the bridge.
int GetDialogFlag(CSettingsRow& row)
{
    row.W(0) = row.m_Bridge.m_lMappingValue;
    return 1;
}

int SetDialogFlag(CSettingsRow& row)
{
    row.m_Bridge.m_lMappingValue = Flag(row.On());
    return 1;
}

// 0x01000DEA: the touchpad's item, and the same item of the stick that 0x01000365 names.
int GetStickFollows(CSettingsRow& row)
{
    row.W(0) = row.Read(0x100001A0);
    return 1;
}

int SetStickFollows(CSettingsRow& row)
{
    bool ok = row.Write(0x100001A0, row.On());
    const int32_t stick = ReadSettingItem(row.Primary(), 0x01000365, false);
    if (stick != -1)
    {
        std::unique_ptr<CPointingDevice> temporary(row.NewTemporaryDevice());
        if (temporary)
        {
            temporary->Select(stick, nullptr);
            if (temporary->IsNubletDevice())
                ok = temporary->m_lHandle != -1 && WriteSettingItem(*temporary, 0x100001A0, row.On()) && ok;
        }
    }
    return Flag(ok);
}

struct SFunctionRow
{
    uint32_t id;
    SRowOperations operations;
};

SFunctionRow g_aFunctionRows[] = {
    {0x01000BE0, {GetSelected, SetSelected, DefaultSelected}},
    {0x01000BE1, {GetSelected, SetSelected, DefaultSelected}},
    {0x0100056C, {GetZone2Mode, SetZone2Mode, nullptr}},
    {0x01000E5B, {GetTouchPadOnly, SetTouchPadOnly, DefaultTouchPadOnly}},
    {0x01000BDA, {GetZoneOffEnable, SetZoneOffEnable, nullptr}},
    {0x01000BDB, {GetZoneOffEnable, SetZoneOffEnable, nullptr}},
    {0x01000567, {GetLowBit163, SetLowBit163, DefaultLowBit163}},
    {0x01000BCD, {GetZonesBit2, SetZonesAndTapZonesBit2, nullptr}},
    {0x01000BB8, {GetCornerOrZones, SetCornerAndZones, nullptr}},
    {0x01000E61, {GetZonesAndTapZones, SetZonesAndTapZones, nullptr}},
    {0x01000C2A, {GetBothBit1, SetBothBit1, nullptr}},
    {0x01000DD2, {GetEitherBit1, SetEitherBit1, nullptr}},
    {0x010003AA, {GetStyleShape1Only, SetStyleShape1Only, nullptr}},
    {0x010003AB, {GetStyleShape2, SetStyleShape2, nullptr}},
    {0x01000414, {GetStyleShape1, SetStyleShape1, nullptr}},
    {0x010003CD, {GetUnshaped, SetUnshaped, nullptr}},
    {0x010003CE, {GetShaped, SetShaped, nullptr}},
    {0x01000E05, {GetInverted, SetInverted, nullptr}},
    {0x01000E65, {GetStyleChoice, SetSameId, DefaultSameId}},
    {0x01000E69, {GetStyleChoice, SetSameId, DefaultSameId}},
    {0x01000E66, {GetStyleChoice, SetSameId, DefaultSameId}},
    {0x01000E6A, {GetStyleChoice, SetSameId, DefaultSameId}},
    {0x010004DE, {GetCornerMode, SetCornerMode, nullptr}},
    {0x0100055E, {GetCornerMode, SetCornerMode, nullptr}},
    {0x010004ED, {GetMiddleButtonAction27, SetMiddleButtonAction27, nullptr}},
    {0x01000BDC, {GetMiddleButtonAction35, SetMiddleButtonAction35, nullptr}},
    {0x01000E6F, {GetMiddleButtonUsed, SetMiddleButtonUsed, DefaultMiddleButtonUsed}},
    {0x01000416, {GetSystemValue, SetSystemValue, nullptr}},
    {0x010004C2, {GetSystemValue, SetSystemValue, nullptr}},
    {0x01000BC6, {GetSystemValue, SetSystemValue, nullptr}},
    {0x01000424, {GetSystemReversed, SetSystemReversed, nullptr}},
    {0x01000DB0, {GetDoubleClick, SetDoubleClick, nullptr}},
    {0x01000DAE, {GetDoubleClick, SetNothing, nullptr}},
    {0x01000BC4, {GetDoubleClickOff, SetDoubleClickOff, DefaultZero}},
    {0x01000DAD, {GetDoubleClickOn, SetDoubleClickOn, DefaultOne}},
    {0x01000DF8, {GetComboState, SetNothing, DefaultZero}},
    {0x010004F1, {GetDialogFlag, SetDialogFlag, nullptr}},
    {0x01000DEA, {GetStickFollows, SetStickFollows, nullptr}},
};

const SRowOperations* FindFunctionRow(uint32_t id)
{
    for (const SFunctionRow& row : g_aFunctionRows)
        if (row.id == id)
            return &row.operations;
    return FindCompositeRow(id);
}
}  // namespace

bool CWriteChain::Next()
{
    if (!m_bOk)
        return false;
    if (m_bStarted && m_Device.m_lHandle == -1)
        m_bOk = false;
    m_bStarted = true;
    return m_bOk;
}

bool CWriteChain::Write(uint32_t item, int32_t value)
{
    if (Next() && !WriteSettingItem(m_Device, item, value))
        m_bOk = false;
    return m_bOk;
}

bool CWriteChain::Write(std::initializer_list<uint32_t> items, int32_t value)
{
    for (uint32_t item : items)
        Write(item, value);
    return m_bOk;
}

bool CWriteChain::Bits(uint32_t item, uint32_t mask, bool set)
{
    if (Next() && m_Device.SetPropertyBits(item, mask, set) == 0)
        m_bOk = false;
    return m_bOk;
}

bool MapSpecialRow(CSettingsRow& row, int* result)
{
    if (const SDataRow* data = FindDataRow(row.m_ulId))
    {
        *result = RunDataRow(*data, row);
        return true;
    }
    const SRowOperations* operations = FindFunctionRow(row.m_ulId);
    if (!operations)
        return false;
    switch (row.m_eOperation)
    {
    case ERowOperation::Get:
        *result = operations->get(row);
        break;
    case ERowOperation::Set:
        *result = operations->set(row);
        break;
    case ERowOperation::Default:
        *result = (operations->defaults ? operations->defaults : operations->get)(row);
        break;
    }
    return true;
}
