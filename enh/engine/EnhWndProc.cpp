#include "EnhWndProc.h"

std::atomic<bool> g_bEnhWndProcExiting(false);
std::atomic<bool> g_bEnhWndProcStarted(false);
