#include "InputInjection.h"
#include "RavlinEnhXlib.h"

#include "KernelInterface.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "DisplayLock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

const uint64_t CRavlinEnhXlib::s_ksModifierMap[kModifierLevels][2] = {
    {0, 0},            // level 0: the key alone
    {0xFFE1, 0},       // 1: Shift_L
    {0xFF7E, 0},       // 2: Mode_switch
    {0xFFE1, 0xFF7E},  // 3: Shift_L, Mode_switch
    {0xFE03, 0},       // 4: ISO_Level3_Shift
    {0xFE03, 0xFFE1},  // 5: ISO_Level3_Shift, Shift_L
};

namespace
{
// Virtual-key codes 3 to 179, indexed by code - 3.
constexpr uint16_t kFirstVirtualKey = 3;
constexpr size_t kVirtualKeys = 177;

constexpr std::array<uint32_t, kVirtualKeys> MakeVirtualKeyTable()
{
    std::array<uint32_t, kVirtualKeys> table{};
    for (size_t i = 0; i < kVirtualKeys; ++i)
        table[i] = CRavlinEnhXlib::kNoKeysym;
    struct SEntry
    {
        uint16_t virtualKey;
        uint32_t keysym;
    };
    constexpr SEntry kSingles[] = {
        {0x03, 0xFF69}, {0x08, 0xFF08}, {0x09, 0xFF09}, {0x0C, 0xFF0B}, {0x0D, 0xFF0D}, {0x10, 0xFFE2},
        {0x11, 0xFFE4}, {0x12, 0xFFEA}, {0x13, 0xFF13}, {0x14, 0xFFE5}, {0x1B, 0xFF1B}, {0x20, 0x0020},
        {0x21, 0xFF55}, {0x22, 0xFF56}, {0x23, 0xFF57}, {0x24, 0xFF50}, {0x25, 0xFF51}, {0x26, 0xFF52},
        {0x27, 0xFF53}, {0x28, 0xFF54}, {0x29, 0xFF60}, {0x2A, 0xFF61}, {0x2B, 0xFF62}, {0x2D, 0xFF63},
        {0x2E, 0xFFFF}, {0x2F, 0xFF6A}, {0x5B, 0xFFEB}, {0x5C, 0xFFEC}, {0x6A, 0xFFAA}, {0x6B, 0xFFAB},
        {0x6C, 0xFFAC}, {0x6D, 0xFFAD}, {0x6E, 0xFFAE}, {0x6F, 0xFFAF}, {0x90, 0xFF7F}, {0x91, 0xFF14},
        {0xA0, 0xFFE1}, {0xA1, 0xFFE2}, {0xA2, 0xFFE3}, {0xA3, 0xFFE4}, {0xA4, 0xFFE9}, {0xA5, 0xFFEA},
        {0xAD, 0x1008FF12}, {0xAE, 0x1008FF11}, {0xAF, 0x1008FF13}, {0xB0, 0x1008FF17}, {0xB1, 0x1008FF16},
        {0xB2, 0x1008FF15}, {0xB3, 0x1008FF14},
    };
    for (const SEntry& entry : kSingles)
        table[entry.virtualKey - kFirstVirtualKey] = entry.keysym;
    // The keypad digits KP_0 to KP_9 and the function keys F1 to F24.
    for (uint32_t i = 0; i < 10; ++i)
        table[0x60 + i - kFirstVirtualKey] = 0xFFB0 + i;
    for (uint32_t i = 0; i < 24; ++i)
        table[0x70 + i - kFirstVirtualKey] = 0xFFBE + i;
    return table;
}

constexpr std::array<uint32_t, kVirtualKeys> kVirtualKeyKeysyms = MakeVirtualKeyTable();

// The button a mouse record acts on (0: none) and whether it presses it: one button per record,
// left before middle before right, pressed when any down flag is set.
uint32_t RecordButton(uint32_t flags, bool* press)
{
    *press = (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_MIDDLEDOWN)) != 0;
    if (flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP))
        return 1;
    if (flags & (MOUSEEVENTF_MIDDLEDOWN | MOUSEEVENTF_MIDDLEUP))
        return 2;
    if (flags & (MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP))
        return 3;
    return 0;
}

// Wheel clicks: up (button 4) for a positive amount, down (button 5) for a negative one, in one
// request of at most the driver's limit: every request is a synchronous call, and an amount near
// INT_MIN or INT_MAX would hold the calling thread for millions of them. True when the request
// reached the driver; an amount of 0 asks for nothing.
bool ScrollWheel(CRavlinEnhXlib& xlib, int32_t amount)
{
    const int32_t button = amount < 0 ? 5 : 4;
    int64_t clicks = std::llabs(static_cast<int64_t>(amount));
    if (clicks > CKernelInterface::kMaxScrollCount)
    {
        std::fprintf(stderr, "RavlinEnh: a wheel record of %d clicks is capped at %d clicks of button %d\n", amount,
                     static_cast<int>(CKernelInterface::kMaxScrollCount), static_cast<int>(button));
        clicks = CKernelInterface::kMaxScrollCount;
    }
    return clicks == 0 || xlib.ScrollWithButtonEvents(button, static_cast<int32_t>(clicks), 0, 0);
}

uint32_t SendMouseRecord(CRavlinEnhXlib& xlib, const SMouseInput& mouse)
{
    uint32_t sent = 0;
    bool press = false;
    const uint32_t button = RecordButton(mouse.dwFlags, &press);
    if (button && xlib.FakeButton(button, press))
        ++sent;
    if ((mouse.dwFlags & MOUSEEVENTF_MOVE) && xlib.FakeMotion(mouse.dx, mouse.dy))
        ++sent;
    if ((mouse.dwFlags & MOUSEEVENTF_WHEEL) && ScrollWheel(xlib, mouse.mouseData))
        ++sent;
    if (mouse.dwFlags == 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(mouse.time));
        ++sent;
    }
    return sent;
}
}  // namespace

uint32_t SendInput(uint32_t count, const SInputRecord* records, uint32_t recordSize)
{
    // Records of another size would be read at the wrong places.
    if (recordSize != sizeof(SInputRecord) || !records)
        return 0;
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    uint32_t sent = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SInputRecord& record = records[i];
        if (record.type == INPUT_KEYBOARD)
        {
            if (xlib->SendKeysym(record.ki.wVk, (record.ki.dwFlags & KEYEVENTF_KEYUP) ? 0 : 1))
                ++sent;
        }
        else if (record.type == INPUT_MOUSE)
        {
            sent += SendMouseRecord(*xlib, record.mi);
        }
    }
    return sent;
}

uint32_t CRavlinEnhXlib::VirtualKeyToKeysym(uint16_t virtualKey)
{
    if ((virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A))
        return virtualKey;
    const uint16_t index = static_cast<uint16_t>(virtualKey - kFirstVirtualKey);
    return index < kVirtualKeys ? kVirtualKeyKeysyms[index] : kNoKeysym;
}

int CRavlinEnhXlib::SendKeysym(uint64_t keysym, int down)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return 0;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0)
        return 0;
    int listLength = 0;
    KeySym* list = XGetKeyboardMapping(display, keycode, 1, &listLength);
    int level = 0;
    if (list && listLength > 0 && list[0] != keysym)
    {
        level = -1;
        for (int i = 1; i < listLength && level < 0; ++i)
            if (list[i] == keysym)
                level = i;
    }
    if (list)
        XFree(list);
    // Above the table's rows (or gone from the key meanwhile) there is no known way to type it.
    if (level < 0 || level >= kModifierLevels)
        return 0;

    KeyCode modifiers[2] = {0, 0};
    int modifierCount = 0;
    for (uint64_t modifier : s_ksModifierMap[level])
    {
        if (modifier == 0)
            continue;
        modifiers[modifierCount] = XKeysymToKeycode(display, modifier);
        if (modifiers[modifierCount] == 0)
            return 0;
        ++modifierCount;
    }

    const bool press = down != 0;
    if (!press)
    {
        // A release lets go of everything, also after a failure on the way.
        bool delivered = true;
        for (int i = 0; i < modifierCount; ++i)
            delivered = SendKeyStroke(modifiers[i], false) && delivered;
        return (SendKeyStroke(keycode, false) && delivered) ? 1 : 0;
    }
    int pressed = 0;
    while (pressed < modifierCount && SendKeyStroke(modifiers[pressed], true))
        ++pressed;
    if (pressed == modifierCount && SendKeyStroke(keycode, true))
        return 1;
    // No modifier stays held for a key that never came.
    while (pressed > 0)
        SendKeyStroke(modifiers[--pressed], false);
    return 0;
}

int CRavlinEnhXlib::SendKeyStroke(uint32_t keycode, bool down)
{
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    return (kernel && kernel->TrySendKeyStroke(keycode, down)) ? 1 : 0;
}

bool CRavlinEnhXlib::ScrollWithButtonEvents(int32_t button, int32_t count, uint32_t sequenceId, uint32_t time)
{
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    return kernel && kernel->TryScrollWithButtonEvents(button, count, sequenceId, time);
}

bool CRavlinEnhXlib::FakeButton(uint32_t button, bool press)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return false;
    const int result = XTestFakeButtonEvent(display, button, press ? True : False, CurrentTime);
    XFlush(display);
    return result != 0;
}

bool CRavlinEnhXlib::FakeMotion(int32_t x, int32_t y)
{
    Display* display = GetDisplay();
    CDisplayLock lock(display);
    if (!display)
        return false;
    const int result = XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XFlush(display);
    return result != 0;
}
