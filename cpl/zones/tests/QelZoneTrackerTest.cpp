// The zone tracker: its rectangle within its limits, the limits against its rectangle, the clamping
// of dragged and nudged rectangles, handle hits with their margin, handle points, the handle mask
// and the cursors of the handles.
#include "QelZoneTracker.h"
#include "WxXvfb.h"
#include "ZoneCursors.h"

#include <wx/defs.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <gtest/gtest.h>

#include <ostream>

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace
{
const RECT kNull = {0, 0, 0, 0};
const uint32_t kOutside = CRectTracker::kStyleHandlesOutside;

class QelZoneTrackerTest : public WxXvfbTest
{
};

TEST_F(QelZoneTrackerTest, SetRectNormalisesAndKeepsWithinBothLimits)
{
    // Limits outer (10, 10, 100, 80) and inner (40, 30, 60, 50).
    struct SCase
    {
        const char* name;
        RECT rect;
        bool accepted;
        RECT stored;
    };
    const SCase cases[] = {
        {"inside, around the inner limit", {20, 20, 90, 70}, true, {20, 20, 90, 70}},
        {"reversed both ways", {90, 70, 20, 20}, true, {20, 20, 90, 70}},
        {"the outer limit itself", {10, 10, 100, 80}, true, {10, 10, 100, 80}},
        {"the inner limit itself", {40, 30, 60, 50}, true, {40, 30, 60, 50}},
        {"all zero, always", {0, 0, 0, 0}, true, {0, 0, 0, 0}},
        {"left of the outer limit", {9, 20, 90, 70}, false, {15, 15, 95, 75}},
        {"below the outer limit", {20, 20, 90, 81}, false, {15, 15, 95, 75}},
        {"not around the inner limit", {45, 20, 90, 70}, false, {15, 15, 95, 75}},
        {"reversed and outside", {120, 70, 20, 20}, false, {15, 15, 95, 75}},
    };
    for (const SCase& c : cases)
    {
        CQelZoneTracker tracker({15, 15, 95, 75}, kOutside);
        ASSERT_TRUE(tracker.SetOuterLimit({10, 10, 100, 80}));
        ASSERT_TRUE(tracker.SetInnerLimit({40, 30, 60, 50}));
        EXPECT_EQ(c.accepted, tracker.SetRect(c.rect)) << c.name;
        EXPECT_EQ(c.stored, tracker.m_rcTrack) << c.name;
    }
}

TEST_F(QelZoneTrackerTest, LimitsMustAgreeWithTheRectangle)
{
    struct SCase
    {
        const char* name;
        RECT current;
        RECT limit;
        bool inner;
        bool accepted;
    };
    const SCase cases[] = {
        {"inner inside", {10, 10, 50, 50}, {20, 20, 30, 30}, true, true},
        {"inner reversed, inside", {10, 10, 50, 50}, {30, 30, 20, 20}, true, true},
        {"inner sticking out", {10, 10, 50, 50}, {20, 20, 60, 30}, true, false},
        {"inner on an empty tracker", {0, 0, 0, 0}, {200, 200, 300, 300}, true, true},
        {"no inner limit", {10, 10, 50, 50}, {0, 0, 0, 0}, true, true},
        {"outer around", {10, 10, 50, 50}, {0, 0, 100, 100}, false, true},
        {"outer cutting", {10, 10, 50, 50}, {20, 0, 100, 100}, false, false},
        {"outer on an empty tracker", {0, 0, 0, 0}, {20, 20, 30, 30}, false, true},
    };
    for (const SCase& c : cases)
    {
        CQelZoneTracker tracker(c.current, kOutside);
        const bool accepted = c.inner ? tracker.SetInnerLimit(c.limit) : tracker.SetOuterLimit(c.limit);
        EXPECT_EQ(c.accepted, accepted) << c.name;
        RECT expected = c.accepted ? c.limit : kNull;
        CQelZoneTracker::NormalizeRect(expected);
        EXPECT_EQ(expected, c.inner ? tracker.m_rcInnerLimit : tracker.m_rcOuterLimit) << c.name;
    }
}

TEST_F(QelZoneTrackerTest, ConstrainRectCorrectsOneSidePerAxisOuterLimitFirst)
{
    // Outer (10, 10, 100, 80), inner (40, 30, 60, 50).
    struct SCase
    {
        const char* name;
        RECT dragged;
        RECT constrained;
    };
    const SCase cases[] = {
        {"within both", {20, 20, 90, 70}, {20, 20, 90, 70}},
        {"left and top past the outer limit", {5, 2, 90, 70}, {10, 10, 90, 70}},
        {"right and bottom past the outer limit", {20, 20, 120, 95}, {20, 20, 100, 80}},
        // Both sides out: only the left (top) one comes back in one call.
        {"wider and taller than the outer limit", {0, 0, 120, 95}, {10, 10, 120, 95}},
        {"left and top past the inner limit", {45, 35, 90, 70}, {40, 30, 90, 70}},
        {"right and bottom short of the inner limit", {20, 20, 55, 45}, {20, 20, 60, 50}},
        // An axis the outer limit corrected is left alone by the inner limit.
        {"outer corrects x, inner corrects y", {5, 35, 90, 70}, {10, 30, 90, 70}},
        {"crossing both limits on one axis", {45, 20, 120, 70}, {45, 20, 100, 70}},
    };
    for (const SCase& c : cases)
    {
        CQelZoneTracker tracker({20, 20, 90, 70}, kOutside);
        ASSERT_TRUE(tracker.SetOuterLimit({10, 10, 100, 80}));
        ASSERT_TRUE(tracker.SetInnerLimit({40, 30, 60, 50}));
        RECT rect = c.dragged;
        tracker.ConstrainRect(CRectTracker::kHandleTopLeft, rect);
        EXPECT_EQ(c.constrained, rect) << c.name;
    }
    // Without limits nothing is corrected.
    CQelZoneTracker free({20, 20, 90, 70}, kOutside);
    RECT rect = {-50, -50, 500, 500};
    free.ConstrainRect(CRectTracker::kHandleTopLeft, rect);
    EXPECT_EQ((RECT{-50, -50, 500, 500}), rect);
}

TEST_F(QelZoneTrackerTest, HitsFindHandlesWithTheirMarginAndRespectVisibilityAndStyle)
{
    // Handles outside (10, 10, 50, 30): outer rectangle (7, 7, 53, 33), hit rectangle (4, 4, 56, 36).
    CQelZoneTracker tracker({10, 10, 50, 30}, kOutside);
    EXPECT_EQ(3, tracker.m_nHitMargin);
    RECT hit;
    tracker.GetHitRect(hit);
    EXPECT_EQ((RECT{4, 4, 56, 36}), hit);
    struct SCase
    {
        POINT point;
        int handle;
    };
    // Handle 0 is (7, 7, 11, 11), hit from (4, 4) to (13, 13); handle 4 is (28, 7, 32, 11).
    const SCase cases[] = {
        {{4, 4}, 0},    {{13, 13}, 0},  {{14, 14}, 8},  {{3, 4}, -1},  {{55, 35}, 2}, {{56, 35}, -1},
        {{25, 5}, 4},   {{34, 13}, 4},  {{35, 5}, 8},   {{55, 18}, 5}, {{30, 35}, 6}, {{5, 20}, 7},
        {{52, 4}, 1},   {{4, 35}, 3},   {{30, 20}, 8},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.handle, tracker.HitTestHandle(c.point)) << c.point.x << "," << c.point.y;

    // A masked handle is passed over; without visible handles the whole rectangle is "inside".
    tracker.m_nHandleMask = 0xfe;
    EXPECT_EQ(8, tracker.HitTestHandle({4, 4}));
    tracker.m_nHandleMask = 0;
    EXPECT_EQ(8, tracker.HitTestHandle({25, 5}));
    EXPECT_EQ(-1, tracker.HitTestHandle({3, 4}));
    // "Visibility" 0x80: nothing can be hit.
    tracker.m_nHandleMask = 0xff;
    tracker.m_nFlags = 0x80;
    for (const SCase& c : cases)
        EXPECT_EQ(-1, tracker.HitTestHandle(c.point));

    // Handles drawn inside count as handles; a style of neither kind has none to hit.
    CQelZoneTracker inside({10, 10, 50, 30}, CQelZoneTracker::kStyleHandlesInside);
    EXPECT_EQ(0, inside.HitTestHandle({8, 8}));
    EXPECT_EQ(-1, inside.HitTestHandle({6, 8}));
    CQelZoneTracker plain({10, 10, 50, 30}, 0);
    EXPECT_EQ(8, plain.HitTestHandle({10, 10}));

    // An empty tracker has no hit rectangle.
    CQelZoneTracker empty(CQelZoneTracker::rectNULL, kOutside);
    empty.GetHitRect(hit);
    EXPECT_EQ(kNull, hit);
    EXPECT_EQ(-1, empty.HitTestHandle({0, 0}));
}

TEST_F(QelZoneTrackerTest, HandleCentresLieOnTheLastPixelsAndTheMaskEnablesHandles)
{
    CQelZoneTracker tracker({10, 20, 51, 41}, kOutside);
    const POINT centres[8] = {{10, 20}, {50, 20}, {50, 40}, {10, 40}, {30, 20}, {50, 30}, {30, 40}, {10, 30}};
    for (int handle = 0; handle < 8; ++handle)
    {
        POINT point = {-1, -1};
        tracker.GetHandleCentre(point, handle);
        EXPECT_EQ(centres[handle].x, point.x) << handle;
        EXPECT_EQ(centres[handle].y, point.y) << handle;
    }

    tracker.m_nHandleMask = 0x21;
    EXPECT_TRUE(tracker.HasHandles());
    for (int handle = -1; handle <= 9; ++handle)
        EXPECT_EQ(handle == 0 || handle == 5, tracker.IsHandleEnabled(handle)) << handle;
    tracker.m_nHandleMask = 0;
    EXPECT_FALSE(tracker.HasHandles());
    // An empty tracker enables nothing whatever its mask.
    CQelZoneTracker empty(CQelZoneTracker::rectNULL, kOutside);
    EXPECT_EQ(0xff, empty.m_nHandleMask);
    EXPECT_FALSE(empty.HasHandles());
    EXPECT_FALSE(empty.IsHandleEnabled(0));
}

TEST_F(QelZoneTrackerTest, NudgeMovesTheEdgesTheHandleOwnsWithinTheLimits)
{
    struct SCase
    {
        int handle;
        int key;
        RECT moved;
    };
    // From (20, 20, 60, 50).
    const SCase cases[] = {
        {4, WXK_LEFT, {19, 20, 60, 50}},  {4, WXK_RIGHT, {21, 20, 60, 50}}, {4, WXK_UP, {20, 19, 60, 50}},
        {4, WXK_DOWN, {20, 21, 60, 50}},  {2, WXK_RIGHT, {20, 20, 61, 50}}, {2, WXK_DOWN, {20, 20, 60, 51}},
        {1, WXK_LEFT, {20, 20, 59, 50}},  {1, WXK_UP, {20, 19, 60, 50}},    {3, WXK_DOWN, {20, 20, 60, 51}},
        {5, WXK_UP, {20, 19, 60, 50}},    {6, WXK_LEFT, {19, 20, 60, 50}},  {7, WXK_DOWN, {20, 21, 60, 50}},
        {4, WXK_HOME, {20, 20, 60, 50}},  {8, WXK_LEFT, {20, 20, 60, 50}},
    };
    for (const SCase& c : cases)
    {
        CQelZoneTracker tracker({20, 20, 60, 50}, kOutside);
        tracker.NudgeHandle(c.handle, c.key, 1);
        EXPECT_EQ(c.moved, tracker.m_rcTrack) << c.handle << " " << c.key;
    }
    // At the outer limit the step is taken back by ConstrainRect.
    CQelZoneTracker tracker({20, 20, 60, 50}, kOutside);
    ASSERT_TRUE(tracker.SetOuterLimit({20, 20, 100, 100}));
    tracker.NudgeHandle(4, WXK_LEFT, 1);
    tracker.NudgeHandle(4, WXK_UP, 1);
    EXPECT_EQ((RECT{20, 20, 60, 50}), tracker.m_rcTrack);
    tracker.NudgeHandle(4, WXK_RIGHT, 5);
    EXPECT_EQ((RECT{25, 20, 60, 50}), tracker.m_rcTrack);
}

TEST_F(QelZoneTrackerTest, HandlesShowTheCursorOfTheirDirection)
{
    CQelZoneTracker tracker({10, 10, 50, 30}, kOutside);
    const uint32_t expected[8] = {32642, 32643, 32642, 32643, 32645, 32644, 32645, 32644};
    for (int handle = 0; handle < 8; ++handle)
    {
        EXPECT_EQ(expected[handle], CQelZoneTracker::s_CursorIds[handle]) << handle;
        ASSERT_NE(nullptr, CQelZoneTracker::m_hCursor[handle]) << handle;
        EXPECT_TRUE(CQelZoneTracker::m_hCursor[handle]->IsOk()) << handle;
    }

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "cursor");
    frame->SetCursor(wxCursor(wxCURSOR_ARROW));
    // Only hit code 1 over a handle changes the cursor.
    EXPECT_FALSE(tracker.SetHandleCursor(frame, 0, {9, 9}));
    EXPECT_FALSE(tracker.SetHandleCursor(frame, 1, {30, 20}));
    EXPECT_FALSE(tracker.SetHandleCursor(frame, 1, {0, 0}));
    EXPECT_TRUE(tracker.SetHandleCursor(frame, 1, {9, 9}));
    EXPECT_TRUE(frame->GetCursor().IsSameAs(*CQelZoneTracker::m_hCursor[0]));
    EXPECT_TRUE(tracker.SetHandleCursor(frame, 1, {30, 5}));
    EXPECT_TRUE(frame->GetCursor().IsSameAs(*CQelZoneTracker::m_hCursor[4]));
    frame->Destroy();
}

TEST_F(QelZoneTrackerTest, TheDraggedHandleIsFilledWithTheColourAndTheOthersBlack)
{
    // Handles inside (10, 10, 50, 30): handle 0 is (10, 10, 14, 14), handle 2 (46, 26, 50, 30).
    CQelZoneTracker tracker({10, 10, 50, 30}, CQelZoneTracker::kStyleHandlesInside);
    tracker.m_nHandleMask = 0x05;
    tracker.m_nCurHandle = 2;
    wxBitmap bitmap(60, 40, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBackground(wxBrush(wxColour(10, 20, 30)));
    dc.SetPen(*wxRED_PEN);
    tracker.DrawHandles(dc, wxColour(128, 255, 128));
    // The context keeps its pen and its background colour.
    EXPECT_EQ(*wxRED, dc.GetPen().GetColour());
    EXPECT_EQ(wxColour(10, 20, 30), dc.GetBackground().GetColour());
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    const auto colour = [&](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
    EXPECT_EQ(*wxBLACK, colour(11, 11));
    EXPECT_EQ(wxColour(128, 255, 128), colour(47, 27));
    // Handle 1 is masked, handle 4 too.
    EXPECT_EQ(*wxWHITE, colour(47, 11));
    EXPECT_EQ(*wxWHITE, colour(30, 11));

    // Without a dragged handle every visible handle is black.
    tracker.m_nCurHandle = -1;
    dc.SelectObject(bitmap);
    tracker.DrawHandles(dc, wxColour(128, 255, 128));
    dc.SelectObject(wxNullBitmap);
    const wxImage redrawn = bitmap.ConvertToImage();
    EXPECT_EQ(*wxBLACK, wxColour(redrawn.GetRed(47, 27), redrawn.GetGreen(47, 27), redrawn.GetBlue(47, 27)));
}
}  // namespace
