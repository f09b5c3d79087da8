// The Windows-style window interface that the daemon's dialogs, tray menu, on-screen display,
// context help and cursor overlay, and the control panel's controls, are written against: window
// handles, dialog items by identifier, control messages with the Windows numbers, menus by item
// identifier, list controls filled from column and item records and two slots of per-window data,
// each call mapped onto the toolkit (wx).
//
// A window handle is a wxWindow pointer (HwndOf / WindowOf convert), a menu handle a wxMenu
// pointer, a list-control handle a wxGenericListCtrl pointer. Every call accepts a null handle and
// then returns its failure value without doing anything. GTK lets only the GUI thread touch
// windows: called on another thread a call logs one line and returns its failure value, so work
// from other threads must be handed to the GUI thread.
#pragma once

#include "OsUtil.h"
#include "WinHelpers.h"

#include <wx/clntdata.h>
#include <wx/string.h>

#include <cstdint>

class wxGenericListCtrl;
class wxMenu;
class wxWindow;

inline HWND HwndOf(wxWindow* window)
{
    return reinterpret_cast<HWND>(window);
}

inline wxWindow* WindowOf(HWND window)
{
    return reinterpret_cast<wxWindow*>(window);
}

// 1 on the GUI thread; elsewhere logs that call was refused there and returns 0.
int IsOnGuiThread(const char* call);

// ---- Menus ----

// Menu flags, as Windows numbers them.
constexpr uint32_t MF_STRING = 0x0;
constexpr uint32_t MF_ENABLED = 0x0;
constexpr uint32_t MF_UNCHECKED = 0x0;
constexpr uint32_t MF_BYCOMMAND = 0x0;
constexpr uint32_t MF_GRAYED = 0x1;
constexpr uint32_t MF_CHECKED = 0x8;
constexpr uint32_t MF_POPUP = 0x10;
constexpr uint32_t MF_BYPOSITION = 0x400;
constexpr uint32_t MF_SEPARATOR = 0x800;

// Windows numbers menu commands with 16 bits; the toolkit takes identifiers below 0x7FFF and those
// of its own negative range. A command from 0x7FFF up becomes its 16-bit value taken as signed,
// which for the commands 0x8300 to 0xF830 lies in that range; MenuItemIdOf gives -1 for the
// others, and CommandIdOf turns a toolkit identifier back into the command.
int MenuItemIdOf(uint32_t command);
uint32_t CommandIdOf(int menuItemId);

// MF_POPUP appends an entry opening the submenu given as item (taken over by the menu),
// MF_SEPARATOR a separator, MF_STRING a normal item; 1, or 0 for any other flags and for a command
// that has no toolkit identifier. A null or empty text gives a blank entry.
int AppendMenu(wxMenu* menu, uint32_t flags, uintptr_t item, const wchar_t* text);
// Checks (MF_CHECKED) or unchecks a check or radio item. A normal item becomes a check item in
// the same place, with its identifier, text and enabled state, so that menus built with
// AppendMenu can show check marks. The item is found by identifier in the menu and its submenus,
// or with MF_BYPOSITION by its zero-based position among the menu's own items. Returns the
// earlier state (MF_CHECKED or 0); -1 for a missing item, a separator or a submenu entry.
int CheckMenuItem(wxMenu* menu, uint32_t item, uint32_t flags);
int DestroyMenu(wxMenu* menu);
// Grays (MF_GRAYED) or enables the item, found as CheckMenuItem finds it; 1 when it was enabled
// before, 0 when it was grayed, -1 for a missing item.
int EnableMenuItem(wxMenu* menu, uint32_t item, uint32_t flags);

// ---- Windows and dialogs ----

// ShowWindow commands.
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOW = 5;
// SetWindowPos: the window goes on top of the others.
constexpr intptr_t HWND_TOPMOST = -1;
// The two slots of per-window data.
constexpr int32_t GWLP_USERDATA = -21;
constexpr int32_t DWLP_DIALOGDATA = 2;

// The two slots of per-window data, attached to the window as its client object.
class CLongPtrData : public wxClientData
{
public:
    CLongPtrData(intptr_t userData = 0, intptr_t dialogData = 0) : m_UserData(userData), m_DialogData(dialogData) {}

    intptr_t m_UserData;
    intptr_t m_DialogData;
};

// Ends a modal dialog's loop with the result (a dialog shown without its loop is hidden with it).
int EndDialog(HWND dialog, int32_t result);
// 1 when the window was disabled before, 0 when enabled; 1 for no window.
int EnableWindow(HWND window, int32_t enable);
// The window itself or a descendant with the identifier.
HWND GetDlgItem(HWND window, int32_t identifier);
HWND GetParent(HWND window);
// Outer rectangle in screen coordinates.
int GetWindowRect(HWND window, RECT* rect);
int IsDlgButtonChecked(HWND dialog, int32_t identifier);
// Title of a top-level window, value of a text control, label of any other window: at most
// capacity - 1 characters and a zero; the number copied. 0 with nothing written for a capacity
// below 1.
int GetWindowText(HWND window, wchar_t* buffer, int32_t capacity);
int GetDlgItemText(HWND dialog, int32_t identifier, wchar_t* buffer, int32_t capacity);
// A width or height of -1 leaves that dimension to the toolkit: a top-level window keeps it.
int MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, int32_t repaint);
int SetWindowPos(HWND window, intptr_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height);
int ScreenToClient(HWND window, POINT* point);
HWND SetFocus(HWND window);
int SetWindowText(HWND window, const wchar_t* text);
int SetDlgItemText(HWND dialog, int32_t identifier, const wchar_t* text);
// SW_SHOW shows, any other command hides; 1 when the window was shown before.
int ShowWindow(HWND window, int32_t command);
// GWLP_USERDATA or DWLP_DIALOGDATA; the slot's earlier value, 0 for any other index.
intptr_t SetWindowLongPtr(HWND window, int32_t index, intptr_t value);
intptr_t GetWindowLongPtr(HWND window, int32_t index);

// ---- List controls ----

// Column record of ListView_InsertColumn.
struct SListColumn
{
    uint32_t mask;      // the toolkit's list-mask bits (0x62: text, width and format)
    int32_t format;     // alignment, 0 left
    int32_t width;      // pixels
    const wchar_t* text;
    int32_t textCapacity;  // not read
    int32_t subItem;       // not read
    int32_t image;
};

// Item record of ListView_InsertItem; the item always goes into the first column.
struct SListItem
{
    uint32_t mask;
    int32_t item;          // index at which it is inserted
    int32_t subItem;       // not read
    uint32_t state;
    uint32_t stateMask;
    const wchar_t* text;
    int32_t textCapacity;  // not read
    int32_t image;
    intptr_t data;         // not read
};

int ListView_DeleteAllItems(wxGenericListCtrl* list);
int ListView_GetItemCount(wxGenericListCtrl* list);
uint32_t ListView_GetItemState(wxGenericListCtrl* list, int32_t item, uint32_t mask);
void ListView_GetItemText(wxGenericListCtrl* list, int32_t item, int32_t subItem, wchar_t* buffer, int32_t capacity);
// Index of the new column, -1 on failure (also for a list not in report view).
int ListView_InsertColumn(wxGenericListCtrl* list, int32_t column, const SListColumn* record);
// Index of the new item, -1 on failure.
int ListView_InsertItem(wxGenericListCtrl* list, const SListItem* record);
// Item -1 sets the state of every item.
void ListView_SetItemState(wxGenericListCtrl* list, int32_t item, uint32_t state, uint32_t mask);

// ---- Control messages ----

// Text control.
constexpr uint32_t EM_SETSEL = 0xB1;
constexpr uint32_t EM_LIMITTEXT = 0xC5;
// Check box.
constexpr uint32_t BM_GETCHECK = 0xF0;
constexpr uint32_t BM_SETCHECK = 0xF1;
// Combo box.
constexpr uint32_t CB_ADDSTRING = 0x143;
constexpr uint32_t CB_GETCURSEL = 0x147;
constexpr uint32_t CB_SETCURSEL = 0x14E;
constexpr uint32_t CB_GETITEMDATA = 0x150;
constexpr uint32_t CB_SETITEMDATA = 0x151;
// List box.
constexpr uint32_t LB_ADDSTRING = 0x180;
constexpr uint32_t LB_DELETESTRING = 0x182;
constexpr uint32_t LB_SETCURSEL = 0x186;
constexpr uint32_t LB_GETCURSEL = 0x188;
constexpr uint32_t LB_GETCOUNT = 0x18B;

// 0 for no control, a message not listed above, a message sent to a control of another kind than
// the message's, and a missing item.
int64_t SendCtrlMessage(HWND control, uint32_t message, uint64_t wParam, int64_t lParam);
int64_t SendDlgItemMessage(HWND dialog, int32_t identifier, uint32_t message, uint64_t wParam, int64_t lParam);

// ---- Text wrapping ----

// Turns spaces into line feeds, and breaks words wider than the width, so that every line fits
// width pixels in the window's font; the first single '&' stays before its letter. A width too
// narrow for two characters gives one character a line.
void WrapTextToWidth(HWND window, wxString& text, uint32_t width);
// One wrapping pass from a line that starts at lineStart and whose first consumed characters are
// known to fit; ampersandPosition moves on with every line feed inserted before it.
void WrapTextFrom(HWND window, wxString& text, size_t lineStart, size_t consumed, uint32_t width,
                  size_t& ampersandPosition);

// ---- Platform stub ----

// The full-scale volume of a mixer line.
uint32_t GetVolumeMaximum(uint32_t line);
