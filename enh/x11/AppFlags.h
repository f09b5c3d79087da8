// Applications whose windows need scrolling and gesture feedback handled their own way, by the
// class of the X window: a small built-in table that the machine registry's window database may
// adjust once at start-up.
#pragma once

#include <cstdint>

// The flags of the application that owns the window (0 for window 0). The row's vertical and
// horizontal scroll modes are stored through the pointers given, when the row has one (not -1).
uint32_t GetApplicationFlags(uint64_t window, int32_t* verticalScrollMode, int32_t* horizontalScrollMode);

// Applies "Software\Qelvaro\RavlinEnh\WindowsDatabase\<name>\Linux" of the machine registry to each
// row of the table; always 1.
int LoadWindowsDatabase();
