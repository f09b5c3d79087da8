// The lists of the control setting table as data (SettingsMappingLists.cpp): for each setting id
// the kind of its mapping and what it reaches.
#pragma once

#include <cstddef>
#include <cstdint>

enum class EMappingKind : uint8_t
{
    PlainValue,      // get w0 := P; set P := v
    PlainOn,         // get w0 := P; set P := on
    Negated,         // get w0 := (P == 0); set P := (v == 0)
    BitsMasked,      // get w0 := P & mask; set bits mask of P := on
    BitsFlag,        // get w0 := (P & mask) != 0; set bits mask of P := on
    BitsInverted,    // get w0 := (P & mask) == 0; set bits mask of P := 1 - on
    ExclusiveBit,    // get w0 := (P & mask) != 0; set on: P := (P & ~group) | mask; off: P & ~mask
    ConstantZero,    // get and default w0 := 0; set writes nothing
    ConstantOne,     // get and default w0 := 1; set writes nothing
    ReadOnly,        // get w0 := P; set writes nothing
    ReadOnlyAnyBit,  // get w0 := (P & mask) != 0; set writes nothing
    ReadOnlyEquals,  // get w0 := (P == mask); set writes nothing
    Unstored,        // get stores nothing; set and default as its variant says
    DaemonGroup,     // daemon-held group item (item holds the group number); as its variant says
};

enum class EMappingUnstored : uint8_t
{
    None,
    SetNothingDefaultConstant,  // set returns 1; default w0 := mask
    SetNothingDefaultRule,      // set returns 1; default by the default rule
    SetAndDefaultRule,          // set and default by the default rule
    SetNothingDefaultNothing,   // set returns 1; default stores nothing
    DaemonGetWriteGroup,        // get asks the daemon, default nothing; set writes the group item
    DaemonBothWriteGroup,       // get and default ask the daemon; set writes the group item
    DaemonBothSetNothing,       // get and default ask the daemon; set returns 1
    DaemonBothSetRule,          // get and default ask the daemon; set by the default rule
    DaemonNotify,               // get and default nothing; set tells the daemon, then writes
};

struct SMappingRow
{
    uint32_t id;
    EMappingKind kind;
    uint32_t item = 0;
    uint32_t mask = 0;
    // ExclusiveBit: the group's mask; Unstored and DaemonGroup: the variant.
    uint32_t group = 0;
    EMappingUnstored variant = EMappingUnstored::None;

    SMappingRow(uint32_t id_, EMappingKind kind_, uint32_t item_ = 0, uint32_t mask_ = 0, uint32_t group_ = 0)
        : id(id_), kind(kind_), item(item_), mask(mask_), group(group_)
    {
    }
    SMappingRow(uint32_t id_, EMappingKind kind_, uint32_t item_, uint32_t mask_, EMappingUnstored variant_)
        : id(id_), kind(kind_), item(item_), mask(mask_), variant(variant_)
    {
    }
};

// The row of a setting id; null for an id of no list.
const SMappingRow* FindMappingRow(uint32_t id);
// Every row, sorted by id.
const SMappingRow* MappingRows();
size_t MappingRowCount();
