// Painting of the zone picture: the pad's surface or ellipse, the sunken frame, the finger's rim
// markers, the dotted bezel, the moving guide lines, and the drawing clipped to a round pad.
#include "QelZoneCtrl.h"
#include "QelZoneTracker.h"
#include "ZoneDrawing.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>

namespace
{
const wxColour kSurface(128, 128, 128);
const wxColour kZone(128, 255, 128);
const wxColour kGuideGrey(128, 128, 128);

// A line of a 1-pixel pen with both ends drawn (the toolkit leaves out the last one).
void LineWithEnd(wxDC& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    dc.DrawLine(x1, y1, x2, y2);
    dc.DrawPoint(x2, y2);
}

// The pixels a clipped line covers: a vertical line when x1 = x2, else a horizontal one at y1, both
// ends included.
template <class F>
void ForEachLinePixel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, F pixel)
{
    if (x1 == x2)
    {
        for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            pixel(x1, y);
    }
    else
    {
        for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
            pixel(x, y1);
    }
}
}  // namespace

void CQelZoneCtrl::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    PaintPicture(dc);
}

void CQelZoneCtrl::PaintPicture(wxDC& dc)
{
    CKeepPenAndBrush keep(dc);
    int width = 0;
    int height = 0;
    GetClientSize(&width, &height);
    const RECT client = {0, 0, width, height};
    if (!m_bRoundPad)
    {
        FillRect(dc, client, kSurface);
        DrawZones(dc, client);
        DrawGuideLines(dc);
        if (m_bDisplayBezel)
            DrawBezel(dc);
    }
    else
    {
        FillRect(dc, client, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        const RECT pad = {client.left + 3, client.top + 3, client.right - 4, client.bottom - 4};
        m_ellipse.m_rc = pad;
        m_ellipse.Init();
        dc.SetPen(wxPen(kZone, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(m_brushTPSurface);
        dc.DrawEllipse(pad.left, pad.top, pad.right - pad.left, pad.bottom - pad.top);
        DrawZones(dc, pad);
        DrawGuideLines(dc);
        if (m_bDisplayBezel)
            DrawBezel(dc);
    }
    if (!(m_dwConfigFlags & kConfigNoFrame))
    {
        Draw3DFrame(dc, client);
        int32_t leftRightOnly = 0;
        {
            std::lock_guard<std::mutex> lock(m_FingerLock);
            leftRightOnly = m_bMarkLeftRight;
        }
        DrawRimMarkers(dc, client, leftRightOnly);
    }
}

void CQelZoneCtrl::FillRect(wxDC& dc, const RECT& rect, const wxColour& colour)
{
    CKeepPenAndBrush keep(dc);
    // The brush alone covers exactly the rectangle's pixels; an outline would be smoothed at the
    // corners.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CQelZoneCtrl::DrawPixel(wxDC& dc, int32_t x, int32_t y, const wxColour& colour)
{
    const wxPen kept = dc.GetPen();
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.DrawPoint(x, y);
    dc.SetPen(kept);
}

void CQelZoneCtrl::Draw3DFrame(wxDC& dc, const RECT& rect)
{
    const wxPen kept = dc.GetPen();
    // Three rings, outermost first: each one a top-left and a bottom-right half.
    const wxPen* topLeft[] = {&m_penShadow, &m_penShadow, &m_penDkShadow};
    const wxPen* bottomRight[] = {&m_penHilight, &m_penHilight, &m_penLight};
    for (int32_t ring = 0; ring < 3; ++ring)
    {
        const int32_t l = rect.left + ring;
        const int32_t t = rect.top + ring;
        const int32_t r = rect.right - 1 - ring;
        const int32_t b = rect.bottom - 1 - ring;
        dc.SetPen(*topLeft[ring]);
        LineWithEnd(dc, l, b, l, t);
        LineWithEnd(dc, l, t, r, t);
        dc.SetPen(*bottomRight[ring]);
        LineWithEnd(dc, r, t, r, b);
        LineWithEnd(dc, r, b, l, b);
    }
    dc.SetPen(kept);
}

void CQelZoneCtrl::DrawRimMarkers(wxDC& dc, const RECT& rect, int leftRightOnly)
{
    POINT finger;
    {
        std::lock_guard<std::mutex> lock(m_FingerLock);
        finger = m_ptFinger;
    }
    if (finger.x < 0 || finger.y < 0)
        return;
    const wxColour menu = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU);
    const wxColour black(0, 0, 0);
    const wxColour white(255, 255, 255);
    const int32_t xL = rect.left + 3;
    const int32_t xR = rect.right - 4;
    const int32_t yT = rect.top + 3;
    const int32_t yB = rect.bottom - 4;
    const int32_t px = finger.x;
    const int32_t py = finger.y;
    // Four columns (rows) per marker, widening outward into an arrow head that points at the finger.
    for (int32_t k = 0; k < 4; ++k)
    {
        for (int32_t i = k; i >= -k; --i)
        {
            DrawPixel(dc, xL - k, py + i, menu);
            DrawPixel(dc, xR + k, py + i, menu);
            if (!leftRightOnly)
            {
                DrawPixel(dc, px + i, yT - k, menu);
                DrawPixel(dc, px + i, yB + k, menu);
            }
        }
        DrawPixel(dc, xL - k, py + k + 1, black);
        DrawPixel(dc, xR + k, py + k + 1, black);
        DrawPixel(dc, xL - k, py - k - 1, white);
        DrawPixel(dc, xR + k, py - k - 1, white);
        if (!leftRightOnly)
        {
            DrawPixel(dc, px + k + 1, yT - k, black);
            DrawPixel(dc, px + k + 1, yB + k, black);
            DrawPixel(dc, px - k - 1, yT - k, white);
            DrawPixel(dc, px - k - 1, yB + k, white);
        }
    }
}

void CQelZoneCtrl::DrawBezel(wxDC& dc)
{
    RECT pad;
    GetPadRect(pad);
    const int32_t l = pad.left + m_rcBezelMargin.left;
    const int32_t t = pad.top + m_rcBezelMargin.top;
    const int32_t r = pad.right - m_rcBezelMargin.right - 1;
    const int32_t b = pad.bottom - m_rcBezelMargin.bottom - 1;
    const wxPen kept = dc.GetPen();
    dc.SetPen(m_penRim);
    dc.DrawLine(l, t, r, t);
    dc.DrawLine(r, t, r, b);
    dc.DrawLine(r, b, l, b);
    dc.DrawLine(l, b, l, t);
    dc.SetPen(kept);
}

void CQelZoneCtrl::DrawGuideLines(wxDC& dc)
{
    CQelZoneTracker* tracker = m_selection.m_pTracker;
    if (!m_bGuideTimer || !tracker || !tracker->IsHandleEnabled(m_selection.m_nHandle))
        return;
    POINT q;
    tracker->GetHandleCentre(q, m_selection.m_nHandle);
    RECT guide;
    GetGuideRect(guide);
    guide.right -= 1;
    guide.bottom -= 1;
    const POINT corners[] = {{guide.left, guide.top}, {guide.right, guide.top}, {guide.right, guide.bottom},
                             {guide.left, guide.bottom}};
    const wxColour black(0, 0, 0);
    for (const POINT& corner : corners)
    {
        int32_t dx = 0;
        int32_t dy = 0;
        int32_t n = 0;
        if (corner.x == q.x)
        {
            n = std::abs(corner.y - q.y);
            dy = corner.y < q.y ? -1 : 1;
        }
        else if (corner.y == q.y)
        {
            n = std::abs(corner.x - q.x);
            dx = corner.x < q.x ? -1 : 1;
        }
        else
            continue;
        for (int32_t k = 0; k <= n; ++k)
        {
            const int32_t x = q.x + dx * k;
            const int32_t y = q.y + dy * k;
            if (m_bRoundPad && m_ellipse.Test(x, y) >= 0)
                continue;
            DrawPixel(dc, x, y, (m_nGuidePhase + k) % 8 < 5 ? black : kGuideGrey);
        }
    }
}

void CQelZoneCtrl::DrawLineInEllipse(wxDC& dc, const wxColour& colour, const CZoneEllipse& ellipse, int32_t x1,
                                     int32_t y1, int32_t x2, int32_t y2)
{
    const wxPen kept = dc.GetPen();
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    ForEachLinePixel(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (ellipse.Test(x, y) < 0)
            dc.DrawPoint(x, y);
    });
    dc.SetPen(kept);
}

void CQelZoneCtrl::FillInEllipse(wxDC& dc, const CZoneEllipse& ellipse, const std::vector<POINT>& outline,
                                 int32_t seedX, int32_t seedY)
{
    // The area is worked out from the geometry rather than read back from the screen (window
    // contexts cannot be read): pixels strictly inside the ellipse, bounded by the outline drawn.
    const RECT& box = ellipse.m_rc;
    const int32_t width = box.right - box.left + 1;
    const int32_t height = box.bottom - box.top + 1;
    if (width <= 0 || height <= 0 || ellipse.Test(seedX, seedY) >= 0)
        return;
    if (seedX < box.left || seedX >= box.left + width || seedY < box.top || seedY >= box.top + height)
        return;
    // 0 open, 1 wall, 2 filled.
    std::vector<uint8_t> cells(static_cast<size_t>(width) * height, 0);
    auto at = [&](int32_t x, int32_t y) -> uint8_t& {
        return cells[static_cast<size_t>(y - box.top) * width + (x - box.left)];
    };
    for (const POINT& p : outline)
        if (p.x >= box.left && p.x < box.left + width && p.y >= box.top && p.y < box.top + height)
            at(p.x, p.y) = 1;
    if (at(seedX, seedY) != 0)
        return;
    std::vector<POINT> stack{{seedX, seedY}};
    at(seedX, seedY) = 2;
    while (!stack.empty())
    {
        const POINT p = stack.back();
        stack.pop_back();
        const POINT next[] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const POINT& n : next)
        {
            if (n.x < box.left || n.x >= box.left + width || n.y < box.top || n.y >= box.top + height)
                continue;
            uint8_t& cell = at(n.x, n.y);
            if (cell != 0)
                continue;
            if (ellipse.Test(n.x, n.y) >= 0)
            {
                cell = 1;
                continue;
            }
            cell = 2;
            stack.push_back(n);
        }
    }
    // Row runs, filled with the context's brush and no outline.
    const wxPen kept = dc.GetPen();
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int32_t y = box.top; y < box.top + height; ++y)
    {
        int32_t x = box.left;
        while (x < box.left + width)
        {
            if (at(x, y) != 2)
            {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < box.left + width && at(x, y) == 2)
                ++x;
            dc.DrawRectangle(start, y, x - start, 1);
        }
    }
    dc.SetPen(kept);
}

void CQelZoneCtrl::DrawRectInEllipse(wxDC& dc, const wxColour& colour, const CZoneEllipse& ellipse, RECT& rect,
                                     int seed)
{
    CQelZoneTracker::NormalizeRect(rect);
    rect.right -= 1;
    rect.bottom -= 1;
    const int32_t l = rect.left;
    const int32_t t = rect.top;
    const int32_t r = rect.right;
    const int32_t b = rect.bottom;
    const int32_t sides[4][4] = {{l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}};
    std::vector<POINT> outline;
    for (const auto& s : sides)
    {
        DrawLineInEllipse(dc, colour, ellipse, s[0], s[1], s[2], s[3]);
        ForEachLinePixel(s[0], s[1], s[2], s[3], [&](int32_t x, int32_t y) { outline.push_back({x, y}); });
    }
    POINT point;
    switch (seed)
    {
    case 0:
        point = {l + 1, t + 1};
        break;
    case 1:
        point = {r - 1, t + 1};
        break;
    case 2:
        point = {r - 1, b - 1};
        break;
    case 3:
        point = {l + 1, b - 1};
        break;
    case 8:
        point = {l + (r - l) / 2, t + (b - t) / 2};
        break;
    default:
        return;
    }
    if (ellipse.Test(point.x, point.y) < 0)
        FillInEllipse(dc, ellipse, outline, point.x, point.y);
}

void CQelZoneCtrl::DrawTrackerInEllipse(CQelZoneTracker* tracker, wxDC& dc, const wxColour& colour,
                                        const CZoneEllipse& ellipse)
{
    if (!tracker)
        return;
    RECT h[CQelZoneTracker::kHandleCount];
    for (int i = 0; i < CQelZoneTracker::kHandleCount; ++i)
        tracker->GetHandleSquare(i, h[i]);
    const int32_t lines[4][4] = {
        {h[0].left, h[0].top, h[1].right, h[1].top},
        {h[1].right - 1, h[1].top, h[2].right - 1, h[2].bottom - 1},
        {h[2].right - 1, h[2].bottom - 1, h[3].left, h[3].bottom - 1},
        {h[3].left, h[3].bottom - 1, h[0].left, h[0].top},
    };
    std::vector<POINT> outline;
    for (const auto& s : lines)
    {
        DrawLineInEllipse(dc, colour, ellipse, s[0], s[1], s[2], s[3]);
        ForEachLinePixel(s[0], s[1], s[2], s[3], [&](int32_t x, int32_t y) { outline.push_back({x, y}); });
    }
    // Just outside the middle of each side: the area between the zone and the pad's rim.
    const POINT seeds[] = {
        {h[4].left + (h[4].right - h[4].left) / 2, h[4].top - 1},
        {h[5].right, h[5].top + (h[5].bottom - h[5].top) / 2},
        {h[6].left + (h[6].right - h[6].left) / 2, h[6].bottom},
        {h[7].left - 1, h[7].top + (h[7].bottom - h[7].top) / 2},
    };
    for (const POINT& seed : seeds)
        if (ellipse.Test(seed.x, seed.y) < 0)
            FillInEllipse(dc, ellipse, outline, seed.x, seed.y);
    const uint32_t visible = tracker->GetVisibleHandles();
    const wxColour black(0, 0, 0);
    for (int i = 0; i < CQelZoneTracker::kHandleCount; ++i)
    {
        if (!(visible & (1u << i)))
            continue;
        const RECT& s = h[i];
        // A corner handle shows only when it lies wholly on the pad.
        if (i < 4 && (ellipse.Test(s.left, s.top) > 0 || ellipse.Test(s.right - 1, s.top) > 0 ||
                      ellipse.Test(s.right - 1, s.bottom - 1) > 0 || ellipse.Test(s.left, s.bottom - 1) > 0))
            continue;
        FillRect(dc, s, black);
    }
    const int current = tracker->m_nCurHandle;
    if (current >= 0 && current < CQelZoneTracker::kHandleCount)
    {
        const wxColour background = dc.GetBackground().IsOk() ? dc.GetBackground().GetColour() : wxColour(*wxWHITE);
        FillRect(dc, h[current], colour);
        dc.SetBackground(wxBrush(background, wxBRUSHSTYLE_SOLID));
    }
}
