// The Windows cursor numbers the zone pictures name their cursors by.
#pragma once

#include <wx/cursor.h>
#include <wx/image.h>

#include <cstdint>

constexpr uint32_t kCursorArrow = 32512;
constexpr uint32_t kCursorWait = 32514;
constexpr uint32_t kCursorCross = 32515;
constexpr uint32_t kCursorSizeAllOld = 32640;
constexpr uint32_t kCursorSizeNWSE = 32642;
constexpr uint32_t kCursorSizeNESW = 32643;
constexpr uint32_t kCursorSizeWE = 32644;
constexpr uint32_t kCursorSizeNS = 32645;
constexpr uint32_t kCursorSizeAll = 32646;
constexpr uint32_t kCursorNo = 32648;
constexpr uint32_t kCursorHand = 32649;
constexpr uint32_t kCursorAppStarting = 32650;
constexpr uint32_t kCursorHelp = 32651;

// The stock cursor of a number that has one; wxCURSOR_NONE for the two drawn diagonals and for
// numbers without a cursor.
wxStockCursor StockCursorById(uint32_t id);
// The drawing of a diagonal sizing cursor (32642 or 32643), hot spot set; not ok for other numbers.
wxImage DiagonalCursorImage(uint32_t id);
