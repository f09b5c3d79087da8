// Synthetic input in the Windows manner: callers fill input records (key strokes, pointer buttons
// and motion, wheel clicks, pauses) and hand them to SendInput, which turns each into requests to
// the X input driver (keys and wheel clicks, over its kernel interface) or to the X server (buttons
// and motion, through XTest). The engine's wrappers (CRavlinEnh::SendInput and the key helpers)
// are the usual door; they drop input while the engine suppresses it.
#pragma once

#include <cstddef>
#include <cstdint>

// Record kinds.
constexpr uint32_t INPUT_MOUSE = 0;
constexpr uint32_t INPUT_KEYBOARD = 1;

// Mouse flags (the Win32 values); a record without any is a pause of its time in milliseconds.
constexpr uint32_t MOUSEEVENTF_MOVE = 0x0001;
constexpr uint32_t MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr uint32_t MOUSEEVENTF_LEFTUP = 0x0004;
constexpr uint32_t MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr uint32_t MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr uint32_t MOUSEEVENTF_MIDDLEDOWN = 0x0020;
constexpr uint32_t MOUSEEVENTF_MIDDLEUP = 0x0040;
constexpr uint32_t MOUSEEVENTF_WHEEL = 0x0800;

// Keyboard flags: a release; the extended-key and scan-code flags are carried, not read.
constexpr uint32_t KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr uint32_t KEYEVENTF_KEYUP = 0x0002;
constexpr uint32_t KEYEVENTF_SCANCODE = 0x0008;

// Absolute pixels of the default screen; the wheel amount counts clicks (negative: towards the user).
struct SMouseInput
{
    int32_t dx;
    int32_t dy;
    int32_t mouseData;
    uint32_t dwFlags;
    uint32_t time;
    uint64_t dwExtraInfo;
};

// An X keysym (not a virtual key) and the recorded scan code, carried.
struct SKeyboardInput
{
    uint32_t wVk;
    uint16_t wScan;
    uint32_t dwFlags;
    uint32_t time;
    uint64_t dwExtraInfo;
};

// The 40-byte input record; callers zero it before they fill it.
struct SInputRecord
{
    uint32_t type;
    union
    {
        SMouseInput mi;
        SKeyboardInput ki;
    };
};

static_assert(sizeof(SInputRecord) == 40, "the input record is 40 bytes");
static_assert(offsetof(SInputRecord, mi) == 8, "the mouse and keyboard parts start at 8");
static_assert(offsetof(SInputRecord, mi.dx) == 8 && offsetof(SInputRecord, mi.dy) == 12 &&
                  offsetof(SInputRecord, mi.mouseData) == 16 && offsetof(SInputRecord, mi.dwFlags) == 20 &&
                  offsetof(SInputRecord, mi.time) == 24 && offsetof(SInputRecord, mi.dwExtraInfo) == 32,
              "mouse part");
static_assert(offsetof(SInputRecord, ki.wVk) == 8 && offsetof(SInputRecord, ki.wScan) == 12 &&
                  offsetof(SInputRecord, ki.dwFlags) == 16 && offsetof(SInputRecord, ki.time) == 20 &&
                  offsetof(SInputRecord, ki.dwExtraInfo) == 24,
              "keyboard part");

// Injects count records in order on the calling thread (the GUI thread, or a thread holding the GUI
// lock) and answers the number of events sent: a key record when its key and modifiers reached the
// driver, a button or a motion when XTest took it, a wheel record when every click request reached
// the driver (an amount of 0 asks for nothing and counts), a pause always. A record of another kind
// is skipped. A record size other than sizeof(SInputRecord) injects nothing and answers 0.
uint32_t SendInput(uint32_t count, const SInputRecord* records, uint32_t recordSize);
