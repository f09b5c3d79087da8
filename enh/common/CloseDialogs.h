// Closing the boxes and dialogs a window has opened, by their title: a window that is closed while
// one of its message boxes waits for an answer takes the box with it.
#pragma once

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

#include <wx/string.h>

#include <vector>

// Closes every top-level window whose parent is the owner and whose title is the text: those among
// the window and its descendants, depth first, and the toolkit's native message boxes kept over the
// owner (answered as a close of the box would answer them).
void CloseDialogsWithTitle(HWND window, HWND owner, const wxString& title);
// Closes every top-level window among the window and its descendants, depth first, whose title is
// one of the titles, whatever its parent; and the native message boxes kept over the window or over
// one of those descendants with one of the titles.
void CloseDialogsWithTitle(HWND window, const std::vector<wxString>& titles);
