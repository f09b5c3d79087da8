// The rectangle tracker's handle geometry, drag steps and handle drawing; the drawing goes into a
// memory bitmap and is checked pixel by pixel, since the squares are the whole picture.
#include "RectTracker.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <string>
#include <vector>

namespace
{
std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Records the hooks a drag step calls; the mask of handles to draw is settable.
class CRecordingTracker : public CRectTracker
{
public:
    using CRectTracker::CRectTracker;

    void ShowDraggedRect(const RECT& rect, wxWindow* clipWindow, wxDC* dc, wxWindow* window) override
    {
        calls.push_back("show " + Text(rect));
        shownClip = clipWindow;
        shownDc = dc;
        shownWindow = window;
    }
    void ConstrainRect(int handle, RECT& rect) override
    {
        calls.push_back("constrain " + std::to_string(handle) + " " + Text(rect));
        if (clampRight >= 0 && rect.right > clampRight)
            rect.right = clampRight;
    }
    uint32_t GetVisibleHandles() override { return mask; }

    std::vector<std::string> calls;
    wxWindow* shownClip = reinterpret_cast<wxWindow*>(1);
    wxDC* shownDc = reinterpret_cast<wxDC*>(1);
    wxWindow* shownWindow = nullptr;
    int clampRight = -1;
    uint32_t mask = 0;
};

TEST(RectTrackerTest, HandleSquaresInsideOrAroundTheRectangle)
{
    struct SCase
    {
        uint32_t style;
        int handle;
        RECT expected;
    };
    const SCase cases[] = {
        {0, 0, {10, 10, 14, 14}},
        {0, 1, {46, 10, 50, 14}},
        {0, 2, {46, 26, 50, 30}},
        {0, 3, {10, 26, 14, 30}},
        {0, 4, {28, 10, 32, 14}},
        {0, 5, {46, 18, 50, 22}},
        {0, 6, {28, 26, 32, 30}},
        {0, 7, {10, 18, 14, 22}},
        {0, 8, {10, 10, 14, 14}},
        {0, -1, {10, 10, 14, 14}},
        {0, 99, {10, 10, 14, 14}},
        {0x10, 0, {7, 7, 11, 11}},
        {0x10, 2, {49, 29, 53, 33}},
        {0x10, 4, {28, 7, 32, 11}},
        {0x10, 7, {7, 18, 11, 22}},
        // Other style bits belong to the subclass and change nothing here.
        {0x08, 0, {10, 10, 14, 14}},
    };
    for (const SCase& c : cases)
    {
        const CRectTracker tracker({10, 10, 50, 30}, c.style);
        RECT square;
        tracker.GetHandleSquare(c.handle, square);
        EXPECT_EQ(Text(c.expected), Text(square)) << "style " << c.style << " handle " << c.handle;
    }

    RECT outer;
    CRectTracker({10, 10, 50, 30}, 0x10).GetOuterRect(outer);
    EXPECT_EQ("7,7,53,33", Text(outer));
    CRectTracker({10, 10, 50, 30}, 0).GetOuterRect(outer);
    EXPECT_EQ("10,10,50,30", Text(outer));

    // Midpoints truncate towards zero, also for a rectangle narrower than a handle.
    CRectTracker odd({0, 0, 11, 3}, 0);
    odd.GetHandleSquare(4, outer);
    EXPECT_EQ("3,0,7,4", Text(outer));
    odd.GetHandleSquare(5, outer);
    EXPECT_EQ("7,0,11,4", Text(outer));
}

TEST(RectTrackerTest, DragStepsMoveTheEdgesTheHandleOwns)
{
    struct SCase
    {
        int handle;
        RECT expected;
    };
    // Every handle dragged by (+5, -3) from (10, 10, 50, 30).
    const SCase cases[] = {
        {0, {15, 7, 50, 30}}, {1, {10, 7, 55, 30}}, {2, {10, 10, 55, 27}}, {3, {15, 10, 50, 27}},
        {4, {10, 7, 50, 30}}, {5, {10, 10, 55, 30}}, {6, {10, 10, 50, 27}}, {7, {15, 10, 50, 30}},
        {8, {10, 10, 50, 30}}, {-1, {10, 10, 50, 30}},
    };
    for (const SCase& c : cases)
    {
        CRecordingTracker tracker({10, 10, 50, 30}, 0);
        wxWindow* const window = reinterpret_cast<wxWindow*>(0x1234);
        tracker.BeginDrag(c.handle, window, {100, 100});
        tracker.DragTo({105, 97});
        EXPECT_EQ(Text(c.expected), Text(tracker.m_rcTrack)) << "handle " << c.handle;
        // The hooks run even when nothing moved: first the constraint, then the showing.
        const std::vector<std::string> expectedCalls = {
            "constrain " + std::to_string(c.handle) + " " + Text(c.expected), "show " + Text(c.expected)};
        EXPECT_EQ(expectedCalls, tracker.calls) << "handle " << c.handle;
        EXPECT_EQ(nullptr, tracker.shownClip);
        EXPECT_EQ(nullptr, tracker.shownDc);
        EXPECT_EQ(window, tracker.shownWindow);
        EXPECT_EQ(105, tracker.m_ptDragLast.x);
        EXPECT_EQ(97, tracker.m_ptDragLast.y);
    }
}

TEST(RectTrackerTest, DragSequenceFromBeginToEnd)
{
    CRecordingTracker tracker({10, 10, 50, 30}, 0x10);
    EXPECT_EQ(-1, tracker.m_nDragHandle);
    EXPECT_EQ(4, tracker.m_nHandleLen);
    EXPECT_EQ(nullptr, tracker.m_pDragWnd);

    wxWindow* const window = reinterpret_cast<wxWindow*>(0x1234);
    tracker.BeginDrag(2, window, {50, 30});
    EXPECT_EQ(2, tracker.m_nDragHandle);
    EXPECT_EQ(window, tracker.m_pDragWnd);

    // The same point again is no step at all.
    tracker.DragTo({50, 30});
    EXPECT_TRUE(tracker.calls.empty());

    // The constraint's correction stays, and the next step starts from the pointer, not the rectangle.
    tracker.clampRight = 60;
    tracker.DragTo({70, 35});
    EXPECT_EQ("10,10,60,35", Text(tracker.m_rcTrack));
    tracker.DragTo({70, 35});
    EXPECT_EQ(2u, tracker.calls.size());
    tracker.DragTo({65, 35});
    EXPECT_EQ("10,10,55,35", Text(tracker.m_rcTrack));

    // Dragged across the opposite edge, the rectangle is left inverted.
    tracker.DragTo({0, 0});
    EXPECT_EQ("10,10,-10,0", Text(tracker.m_rcTrack));

    tracker.EndDrag();
    EXPECT_EQ(-1, tracker.m_nDragHandle);
    EXPECT_EQ(nullptr, tracker.m_pDragWnd);
    EXPECT_EQ(0, tracker.m_ptDragLast.x);
    EXPECT_EQ(0, tracker.m_ptDragLast.y);
    // The base hooks do nothing and show no handles.
    CRectTracker base({1, 2, 3, 4}, 0);
    RECT r = base.m_rcTrack;
    base.ConstrainRect(0, r);
    base.OnRectChanged();
    EXPECT_EQ("1,2,3,4", Text(r));
    EXPECT_EQ(0u, base.GetVisibleHandles());
}

// Draws the tracker's handles on white with a red pen and green brush selected, and returns the
// picture together with the pen and brush the context holds afterwards.
struct SDrawing
{
    wxImage image;
    wxColour penAfter;
    wxColour brushAfter;
};

SDrawing Draw(CRecordingTracker& tracker)
{
    wxBitmap bitmap(64, 40, 24);
    SDrawing drawing;
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(*wxRED, 3));
        dc.SetBrush(wxBrush(*wxGREEN));
        tracker.DrawHandles(dc);
        drawing.penAfter = dc.GetPen().GetColour();
        drawing.brushAfter = dc.GetBrush().GetColour();
    }
    drawing.image = bitmap.ConvertToImage();
    return drawing;
}

// The toolkit's drawing may soften a square's corner pixels to a dark grey.
bool IsBlack(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 64 && image.GetGreen(x, y) < 64 && image.GetBlue(x, y) < 64;
}

TEST(RectTrackerTest, DrawsFilledBlackSquaresForTheVisibleHandlesOnly)
{
    struct SCase
    {
        uint32_t style;
        uint32_t mask;
    };
    const SCase cases[] = {{0, 0x30}, {0x10, 0x01}, {0, 0xff}, {0x10, 0xa5}, {0, 0}, {0, 0xff00}};
    for (const SCase& c : cases)
    {
        CRecordingTracker tracker({10, 10, 50, 30}, c.style);
        tracker.mask = c.mask;
        const SDrawing drawing = Draw(tracker);
        // Every pixel is black exactly when it lies in the square of a handle whose bit is set.
        int wrong = 0;
        for (int y = 0; y < drawing.image.GetHeight(); ++y)
            for (int x = 0; x < drawing.image.GetWidth(); ++x)
            {
                bool inHandle = false;
                for (int handle = 0; handle < 8; ++handle)
                {
                    RECT square;
                    tracker.GetHandleSquare(handle, square);
                    if ((c.mask & (1u << handle)) && x >= square.left && x < square.right && y >= square.top &&
                        y < square.bottom)
                        inHandle = true;
                }
                if (IsBlack(drawing.image, x, y) != inHandle)
                    ++wrong;
            }
        EXPECT_EQ(0, wrong) << "style " << c.style << " mask " << c.mask;
        EXPECT_EQ(*wxRED, drawing.penAfter);
        EXPECT_EQ(*wxGREEN, drawing.brushAfter);
    }

    // The squares of the plain rectangle's top and right handles, as pixels.
    CRecordingTracker tracker({10, 10, 50, 30}, 0);
    tracker.mask = 0x30;
    const wxImage image = Draw(tracker).image;
    EXPECT_TRUE(IsBlack(image, 28, 10) && IsBlack(image, 31, 13));
    EXPECT_FALSE(IsBlack(image, 27, 10) || IsBlack(image, 32, 13) || IsBlack(image, 28, 14));
    EXPECT_TRUE(IsBlack(image, 46, 18) && IsBlack(image, 49, 21));
    EXPECT_FALSE(IsBlack(image, 45, 18) || IsBlack(image, 50, 21) || IsBlack(image, 46, 22));
}
}  // namespace
