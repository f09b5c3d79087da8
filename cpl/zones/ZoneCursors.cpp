// Cursors by Windows cursor number: the toolkit's stock cursors, and the two diagonal sizing
// cursors, which are drawings of our own (the toolkit's diagonal cursors differ between themes).
#include "QelZoneCtrl.h"
#include "ZoneCursors.h"

#include <wx/image.h>

namespace
{
#include "resources/SizeNESW.xpm"
#include "resources/SizeNWSE.xpm"

const int kHotSpot = 7;

}  // namespace

wxImage DiagonalCursorImage(uint32_t id)
{
    if (id != kCursorSizeNWSE && id != kCursorSizeNESW)
        return wxImage();
    wxImage image(id == kCursorSizeNWSE ? s_SizeNWSE : s_SizeNESW);
    if (image.IsOk())
    {
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, kHotSpot);
        image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, kHotSpot);
    }
    return image;
}

wxStockCursor StockCursorById(uint32_t id)
{
    switch (id)
    {
    case kCursorArrow:
        return wxCURSOR_ARROW;
    case kCursorWait:
        return wxCURSOR_WAIT;
    case kCursorCross:
        return wxCURSOR_CROSS;
    case kCursorSizeAll:
    case kCursorSizeAllOld:
        return wxCURSOR_SIZING;
    case kCursorSizeWE:
        return wxCURSOR_SIZEWE;
    case kCursorSizeNS:
        return wxCURSOR_SIZENS;
    case kCursorNo:
        return wxCURSOR_NO_ENTRY;
    case kCursorHand:
        return wxCURSOR_HAND;
    case kCursorAppStarting:
        return wxCURSOR_ARROWWAIT;
    case kCursorHelp:
        return wxCURSOR_QUESTION_ARROW;
    default:
        return wxCURSOR_NONE;
    }
}

wxCursor LoadCursorById(uint32_t id)
{
    const wxImage drawing = DiagonalCursorImage(id);
    if (drawing.IsOk())
        return wxCursor(drawing);
    const wxStockCursor stock = StockCursorById(id);
    return stock == wxCURSOR_NONE ? wxCursor() : wxCursor(stock);
}
