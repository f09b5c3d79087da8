// Cursors by Windows cursor number: the stock cursors, the two drawn diagonals, and none for other
// numbers.
#include "QelZoneCtrl.h"
#include "WxXvfb.h"
#include "ZoneCursors.h"

#include <gtest/gtest.h>

namespace
{
class ZoneCursorsTest : public WxXvfbTest
{
};

TEST_F(ZoneCursorsTest, WindowsCursorNumbersGiveTheirCursors)
{
    struct SCase
    {
        uint32_t id;
        wxStockCursor stock;
    };
    const SCase cases[] = {
        {32512, wxCURSOR_ARROW},  {32514, wxCURSOR_WAIT},         {32515, wxCURSOR_CROSS},
        {32640, wxCURSOR_SIZING}, {32646, wxCURSOR_SIZING},       {32644, wxCURSOR_SIZEWE},
        {32645, wxCURSOR_SIZENS}, {32648, wxCURSOR_NO_ENTRY},     {32649, wxCURSOR_HAND},
        {32650, wxCURSOR_ARROWWAIT}, {32651, wxCURSOR_QUESTION_ARROW},
        // Drawn, not stock; and numbers without a cursor.
        {32642, wxCURSOR_NONE},   {32643, wxCURSOR_NONE},         {0, wxCURSOR_NONE},
        {32513, wxCURSOR_NONE},   {32641, wxCURSOR_NONE},         {32647, wxCURSOR_NONE},
        {32652, wxCURSOR_NONE},   {0xFFFFFFFF, wxCURSOR_NONE},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(c.stock, StockCursorById(c.id)) << c.id;
        const bool drawn = c.id == 32642 || c.id == 32643;
        EXPECT_EQ(c.stock != wxCURSOR_NONE || drawn, LoadCursorById(c.id).IsOk()) << c.id;
    }
}

TEST_F(ZoneCursorsTest, TheDiagonalsAreFifteenPixelDrawingsWithTheHotSpotInTheMiddle)
{
    // The toolkit keeps no hot spot it could tell back: the drawing carries it to the cursor.
    for (uint32_t id : {32642u, 32643u})
    {
        EXPECT_TRUE(LoadCursorById(id).IsOk()) << id;
        const wxImage drawing = DiagonalCursorImage(id);
        EXPECT_EQ(7, drawing.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X)) << id;
        EXPECT_EQ(7, drawing.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y)) << id;
    }
    // The drawings themselves: 15 by 15, transparent around a black outline with white inside,
    // one the mirror image of the other (top-left to bottom-right, top-right to bottom-left).
    const wxImage nwse = DiagonalCursorImage(32642);
    const wxImage nesw = DiagonalCursorImage(32643);
    ASSERT_TRUE(nwse.IsOk());
    ASSERT_TRUE(nesw.IsOk());
    EXPECT_EQ(wxSize(15, 15), nwse.GetSize());
    EXPECT_TRUE(nwse.HasMask());
    const auto kind = [](const wxImage& image, int x, int y) {
        if (image.IsTransparent(x, y))
            return ' ';
        const unsigned sum = image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y);
        return sum == 0 ? '.' : sum == 3 * 255 ? 'X' : '?';
    };
    int black = 0, white = 0, clear = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
        {
            const char pixel = kind(nwse, x, y);
            EXPECT_NE('?', pixel) << x << "," << y;
            black += pixel == '.';
            white += pixel == 'X';
            clear += pixel == ' ';
            EXPECT_EQ(pixel, kind(nesw, 14 - x, y)) << x << "," << y;
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_GT(clear, 0);
    // Arrow heads in the corners of the diagonal, the other corners clear.
    EXPECT_EQ('.', kind(nwse, 1, 1));
    EXPECT_EQ('.', kind(nwse, 13, 13));
    EXPECT_EQ(' ', kind(nwse, 13, 1));
    EXPECT_EQ(' ', kind(nwse, 1, 13));
    EXPECT_EQ('X', kind(nwse, 7, 7));
    EXPECT_FALSE(DiagonalCursorImage(32644).IsOk());
}
}  // namespace
