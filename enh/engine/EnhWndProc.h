// The engine's window procedure: every window message of the daemon runs through it on the GUI
// thread, whether it came over D-Bus, was posted by the daemon itself or was sent by the plug-in
// library, which calls it as the procedure of the plug-in "Ravlin".
#pragma once

#include <atomic>
#include <cstdint>

int64_t EnhWndProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam);

// The procedure's two flags, both false at load. Exiting (final): every message is answered 1
// without action; set by messages 2 and 0x47C and by a failed engine start. Started: the engine is
// up; set by a successful engine start.
extern std::atomic<bool> g_bEnhWndProcExiting;
extern std::atomic<bool> g_bEnhWndProcStarted;
