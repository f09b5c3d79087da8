// The engine's services that are free functions: starting the control panel (also at a page), the
// message boxes built from user-interface texts, and the tray's overflow window.
#pragma once

#include <cstdint>

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

// The box the services show their texts with, on the GUI thread: QelMessageBox, or what a test puts
// in its place.
typedef int (*MessageBoxProc)(HWND parent, const wchar_t* text, const wchar_t* caption, long style);
extern MessageBoxProc g_pfnServiceMessageBox;

// The control panel's program, "RavlinCpl".
extern const wchar_t* const pszCONTROL_PANEL_PROGRAM;

// Starts the control panel's program from the daemon's folder, else from PATH, without a shell
// reading its command line: 0 when it started; otherwise a box naming the program is shown and the
// answer is 1.
int LaunchControlPanel();
// Leaves the page and the device the control panel is to open at in the user's registry (and the
// user's hive file), then starts it as LaunchControlPanel does.
int LaunchControlPanelAt(int32_t deviceHandle, const wchar_t* treeItemName);

// Shows text textId in a box kept on top; 0 when the text is empty, else 1. On another thread the
// box is handed to the GUI thread, in the order asked.
int ResourceMessageBox(int32_t textId, const wchar_t* caption, long style);
// Text textId as a format ("%s" takes a wide text), filled with the further arguments and cut to
// 2047 characters, in a box with the style as given; 0 when the text is empty or cannot be filled.
int ResourceMessageBoxFormat(int32_t textId, const wchar_t* caption, long style, ...);

// The first top-level X window of class "notifyiconoverflowwindow", whatever its title; 3 (no
// window) when there is none.
uint64_t FindNotifyIconOverflowWindow();
