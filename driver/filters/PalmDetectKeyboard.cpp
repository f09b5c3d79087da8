// The keyboard hook that all palm detectors of the driver share: the time of the last key press
// that counts as typing, the modifier keys held, and the filter that keeps shortcuts from counting.
#include "PalmDetect.h"

uint32_t CPalmDetect::s_ulKBTimeStamp = 0;
uint32_t CPalmDetect::s_ulLastKBTimeStamp = 0;
int32_t CPalmDetect::s_bAllowTapAfterTyping = 1;
uint32_t CPalmDetect::s_ulSysKeyBits = 0;
uint32_t CPalmDetect::s_ulLastSysKeyTimeStamp = 0;
uint32_t CPalmDetect::s_ulNonSysKeyForSysKeyCombo = 0;
int32_t CPalmDetect::s_bEnableSysKeyComboFilter = 0;
uint32_t CPalmDetect::s_dwIgnoreScanCode[kIgnoredScanCodes] = {
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
};
int32_t CPalmDetect::s_ulKeyboardHookCount = 0;
CListObject<CKeyboardHook>* CPalmDetect::s_ulpKeyboardHook = nullptr;
CFilterDriver* CPalmDetect::s_pDriver = nullptr;

namespace
{
// A modifier left held without further modifier events is forgotten after this long.
const uint32_t kSysKeyStaleTime = 60000;
const uint32_t kExtendedShiftPrefix = 0xE02A;

// The modifier bit of a scan code (0xE0-prefixed codes as 0xE0xx); 0 for any other key.
uint32_t SysKeyBit(uint32_t scanCode)
{
    switch (scanCode)
    {
    case 0x2A: return CPalmDetect::eSysKeyLeftShift;
    case 0x36: return CPalmDetect::eSysKeyRightShift;
    case 0x1D: return CPalmDetect::eSysKeyLeftCtrl;
    case 0xE01D: return CPalmDetect::eSysKeyRightCtrl;
    case 0x38: return CPalmDetect::eSysKeyLeftAlt;
    case kExtendedShiftPrefix: return CPalmDetect::eSysKeyExtendedShift;
    case 0xE038: return CPalmDetect::eSysKeyRightAlt;
    case 0xE05B: return CPalmDetect::eSysKeyLeftWindows;
    case 0xE05C: return CPalmDetect::eSysKeyRightWindows;
    case 0xE05D: return CPalmDetect::eSysKeyMenu;
    default: return 0;
    }
}
}  // namespace

int CPalmDetect::KeyboardHookCallback(uint32_t scanCode, uint32_t flags, uint32_t time, void* /*userData*/)
{
    const bool release = (flags & 1) != 0;
    if (const uint32_t bit = SysKeyBit(scanCode))
    {
        if (time - s_ulLastSysKeyTimeStamp > kSysKeyStaleTime)
            s_ulSysKeyBits = 0;
        s_ulLastSysKeyTimeStamp = time;
        // The prefix the keyboard sends around some keys is not a Shift of its own while the
        // real left Shift is held.
        if (scanCode != kExtendedShiftPrefix || !(s_ulSysKeyBits & eSysKeyLeftShift))
        {
            if (release)
                s_ulSysKeyBits &= ~bit;
            else
                s_ulSysKeyBits |= bit;
        }
        return 1;
    }

    for (uint32_t ignored : s_dwIgnoreScanCode)
        if (scanCode == ignored)
            return 1;

    if (s_bEnableSysKeyComboFilter && (s_ulSysKeyBits || s_ulNonSysKeyForSysKeyCombo))
    {
        if (release)
        {
            if (s_ulNonSysKeyForSysKeyCombo == scanCode)
                s_ulNonSysKeyForSysKeyCombo = 0;
            return 1;
        }
        if (!s_ulSysKeyBits)
        {
            if (s_ulNonSysKeyForSysKeyCombo != scanCode)
                s_ulNonSysKeyForSysKeyCombo = 0;
            return 1;
        }
        s_ulNonSysKeyForSysKeyCombo = scanCode;
        // A shortcut; Shift with a letter is typing.
        if (AreOnlyNonShiftKeysDown())
            return 1;
    }

    s_ulKBTimeStamp = time;
    s_bAllowTapAfterTyping = 0;
    return 1;
}

int CPalmDetect::IsSystemCtrlKeyDown() { return (s_ulSysKeyBits & (eSysKeyLeftCtrl | eSysKeyRightCtrl)) ? 1 : 0; }

uint32_t CPalmDetect::AreOnlyNonShiftKeysDown() { return s_ulSysKeyBits & ~static_cast<uint32_t>(eSysKeyShifts); }

int CPalmDetect::IsSystemKeyComboDown()
{
    return s_bEnableSysKeyComboFilter && s_ulSysKeyBits && (!s_ulNonSysKeyForSysKeyCombo || AreOnlyNonShiftKeysDown())
               ? 1
               : 0;
}

int CPalmDetect::IsSystemKeyComboDownButNotShiftKeyAlone()
{
    return IsSystemKeyComboDown() && AreOnlyNonShiftKeysDown() ? 1 : 0;
}
