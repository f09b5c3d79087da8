// The engine's window procedure: every window message of the daemon runs through it on the GUI
// thread, whether it came over D-Bus, was posted by the daemon itself or was sent by the plug-in
// library, which calls it as the procedure of the plug-in "Ravlin".
#pragma once

#include <cstdint>

int64_t EnhWndProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam);
