// Which control settings exist on a pointing device: one table of setting ranges, each with the
// test that decides it (CPointingDevice::IsFeatureSupported).
#pragma once

#include <cstdint>
#include <vector>

enum class EFeatureTest : uint8_t
{
    Always,
    Never,
    Valid,              // valid(item)
    ValidBoth,          // valid(item) and valid(item2)
    ValidList,          // valid of each item of list number item, and any caps2 bit of item2 (0: none asked)
    NonZero,            // P(item) != 0
    Zero,               // P(item) == 0
    TouchPad,
    TouchPadNonZero,    // touchpad and P(item) != 0
    Stick,
    TypeIs,             // type == item
    ControlBar,         // type 8 or 9
    CapsBit,            // caps & item
    Caps2Bit,           // caps2 & item
    OutputIs,           // P(0x10000107) == item
    OutputIsNot,        // P(0x10000107) != item
    OutputIsNotStick,   // P(0x10000107) != 8 and stick
    OutputIs13OrControlBar,
    NoButton,           // no-button touchpad
    NoButtonValid,      // no-button touchpad and valid(item)
    NoButtonNonZero,    // no-button touchpad and P(item) != 0
    NoButtonSwitches,   // P(0x10000107) != 13, not a no-button touchpad, caps bit 0x400000
    SecondButton,       // P(0x10000144) != 0, or type 4, or type 2 or 5 with P(0x10000137) != 0
    SecondButtonOnly,   // type 2 or 5, P(0x10000137) != 0 and P(0x10000144) == 0
    NoSecondButton,     // P(0x10000144) == 0, and for type 2 or 5 also P(0x10000137) == 0
    ClickForce,         // valid(0x10000110), and for a no-button touchpad P(0x100001BD) != 0
    ExtraButton,        // the extra-button count reaches id - item + 1
    FourthExtraButton,  // valid(0x1000013E) when P(0x100025A) != 0, else at least 4 extra buttons
    ExtraButtonValid,   // P(0x100025A) != 0 and valid(0x1000013E)
    PhysicalClick,      // not a no-button touchpad, or bit 0 of P(0x1000241)
    NoButtonClickOff,   // no-button touchpad and bit 0 of P(0x1000241) clear
    NoButtonClickOn,    // no-button touchpad and bit 0 of P(0x1000241) set
    ContactFilter,      // valid(0x1000132), with the contact-filter group's extra tests
};

struct SFeatureRule
{
    uint32_t first;
    uint32_t last;  // inclusive
    EFeatureTest test;
    uint32_t item;
    uint32_t item2;
};

// The rules ordered by setting id; no two ranges overlap.
const std::vector<SFeatureRule>& FeatureRules();
// The rule of a setting id, or null for an id the table does not list.
const SFeatureRule* FindFeatureRule(uint32_t setting);
