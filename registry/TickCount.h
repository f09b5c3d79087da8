// The process's millisecond tick count, as Windows code knows it: every user in a process (the
// daemon's timers, log and zones, the device API's packet feed) counts from the same second.
#pragma once

#include <cstdint>

// Milliseconds, 32 bits, since the whole second of the process's first call (wall clock).
uint32_t GetTickCount();
