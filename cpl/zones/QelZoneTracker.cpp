#include "QelZoneTracker.h"

#include "QelZoneCtrl.h"
#include "ZoneCursors.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/window.h>

#include <utility>

const RECT CQelZoneTracker::rectNULL = {0, 0, 0, 0};
wxCursor* CQelZoneTracker::m_hCursor[kHandleCount] = {};
bool CQelZoneTracker::s_bCursorsLoaded = false;
const uint32_t CQelZoneTracker::s_CursorIds[kHandleCount] = {kCursorSizeNWSE, kCursorSizeNESW, kCursorSizeNWSE,
                                                             kCursorSizeNESW, kCursorSizeNS,   kCursorSizeWE,
                                                             kCursorSizeNS,   kCursorSizeWE};

namespace
{
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool HandleOwnsRightEdge(int handle)
{
    return handle == 1 || handle == 2 || handle == 5;
}

bool HandleOwnsBottomEdge(int handle)
{
    return handle == 2 || handle == 3 || handle == 6;
}
}  // namespace

bool CQelZoneTracker::IsRectNull(const RECT& rect)
{
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

void CQelZoneTracker::NormalizeRect(RECT& rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
}

void CQelZoneTracker::LoadCursors()
{
    // Cursors need the toolkit; a tracker made before it runs leaves the loading to a later one.
    if (s_bCursorsLoaded || !wxTheApp)
        return;
    s_bCursorsLoaded = true;
    for (int handle = 0; handle < kHandleCount; ++handle)
    {
        const wxCursor cursor = LoadCursorById(s_CursorIds[handle]);
        if (!cursor.IsOk())
            break;
        m_hCursor[handle] = new wxCursor(cursor);
    }
}

CQelZoneTracker::CQelZoneTracker(const RECT& rect, uint32_t style) : CRectTracker(rectNULL, style)
{
    LoadCursors();
    SetRect(rect);
    m_nFlags = 0;
    m_nHandleMask = kAllHandles;
    m_nCurHandle = kHandleNone;
    m_nHitMargin = m_nHandleLen * 3 / 4;
}

CQelZoneTracker::~CQelZoneTracker() = default;

void CQelZoneTracker::ShowDraggedRect(const RECT&, wxWindow*, wxDC*, wxWindow* window)
{
    if (window)
        window->Refresh(true);
}

void CQelZoneTracker::ConstrainRect(int, RECT& rect)
{
    bool horizontal = false;
    bool vertical = false;
    if (!IsRectNull(m_rcOuterLimit))
    {
        const RECT& outer = m_rcOuterLimit;
        if (rect.left < outer.left)
            rect.left = outer.left, horizontal = true;
        else if (rect.right > outer.right)
            rect.right = outer.right, horizontal = true;
        if (rect.top < outer.top)
            rect.top = outer.top, vertical = true;
        else if (rect.bottom > outer.bottom)
            rect.bottom = outer.bottom, vertical = true;
    }
    if (!IsRectNull(m_rcInnerLimit))
    {
        const RECT& inner = m_rcInnerLimit;
        if (!horizontal)
        {
            if (rect.left > inner.left)
                rect.left = inner.left;
            else if (rect.right < inner.right)
                rect.right = inner.right;
        }
        if (!vertical)
        {
            if (rect.top > inner.top)
                rect.top = inner.top;
            else if (rect.bottom < inner.bottom)
                rect.bottom = inner.bottom;
        }
    }
}

void CQelZoneTracker::OnRectChanged()
{
}

uint32_t CQelZoneTracker::GetVisibleHandles()
{
    return static_cast<uint32_t>(m_nHandleMask);
}

bool CQelZoneTracker::SetRect(const RECT& rect)
{
    RECT r = rect;
    NormalizeRect(r);
    if (!IsRectNull(r))
    {
        if (!IsRectNull(m_rcOuterLimit) && !Contains(m_rcOuterLimit, r))
            return false;
        if (!IsRectNull(m_rcInnerLimit) && !Contains(r, m_rcInnerLimit))
            return false;
    }
    m_rcTrack = r;
    return true;
}

bool CQelZoneTracker::SetInnerLimit(const RECT& rect)
{
    RECT r = rect;
    NormalizeRect(r);
    if (!IsRectNull(r) && !IsRectNull(m_rcTrack) && !Contains(m_rcTrack, r))
        return false;
    m_rcInnerLimit = r;
    return true;
}

bool CQelZoneTracker::SetOuterLimit(const RECT& rect)
{
    RECT r = rect;
    NormalizeRect(r);
    if (!IsRectNull(r) && !IsRectNull(m_rcTrack) && !Contains(r, m_rcTrack))
        return false;
    m_rcOuterLimit = r;
    return true;
}

bool CQelZoneTracker::HasHandles()
{
    return !IsRectNull(m_rcTrack) && GetVisibleHandles() != 0;
}

bool CQelZoneTracker::IsHandleEnabled(int handle)
{
    return handle >= 0 && handle < kHandleCount && !IsRectNull(m_rcTrack) && (GetVisibleHandles() >> handle) & 1;
}

void CQelZoneTracker::GetHandleCentre(POINT& point, int handle) const
{
    const int32_t l = m_rcTrack.left;
    const int32_t t = m_rcTrack.top;
    const int32_t r = m_rcTrack.right - 1;
    const int32_t b = m_rcTrack.bottom - 1;
    const int32_t midX = l + (r - l) / 2;
    const int32_t midY = t + (b - t) / 2;
    switch (handle)
    {
    case kHandleTopLeft:
        point = {l, t};
        break;
    case kHandleTopRight:
        point = {r, t};
        break;
    case kHandleBottomRight:
        point = {r, b};
        break;
    case kHandleBottomLeft:
        point = {l, b};
        break;
    case kHandleTop:
        point = {midX, t};
        break;
    case kHandleRight:
        point = {r, midY};
        break;
    case kHandleBottom:
        point = {midX, b};
        break;
    case kHandleLeft:
        point = {l, midY};
        break;
    default:
        break;
    }
}

void CQelZoneTracker::GetHitRect(RECT& rect) const
{
    if (IsRectNull(m_rcTrack))
    {
        rect = rectNULL;
        return;
    }
    GetOuterRect(rect);
    rect.left -= m_nHitMargin;
    rect.top -= m_nHitMargin;
    rect.right += m_nHitMargin;
    rect.bottom += m_nHitMargin;
}

int CQelZoneTracker::HitTestHandle(const POINT& point)
{
    RECT hit;
    GetHitRect(hit);
    if ((m_nFlags & kFlagNoHandles) || !PtInRect(&hit, point))
        return kHandleNone;
    if (GetVisibleHandles() == 0 || !(m_dwStyle & (kStyleHandlesInside | kStyleHandlesOutside)))
        return kHandleInside;
    for (int handle = 0; handle < kHandleCount; ++handle)
    {
        if (!((m_nHandleMask >> handle) & 1))
            continue;
        RECT square;
        GetHandleSquare(handle, square);
        square.left -= m_nHitMargin;
        square.top -= m_nHitMargin;
        square.right += m_nHitMargin;
        square.bottom += m_nHitMargin;
        if (PtInRect(&square, point))
            return handle;
    }
    return kHandleInside;
}

bool CQelZoneTracker::SetHandleCursor(wxWindow* window, int hitCode, const POINT& point)
{
    if (hitCode != 1 || !window)
        return false;
    const int handle = HitTestHandle(point);
    if (handle < 0 || handle >= kHandleCount || !m_hCursor[handle])
        return false;
    window->SetCursor(*m_hCursor[handle]);
    return true;
}

void CQelZoneTracker::NudgeHandle(int handle, int key, int step)
{
    RECT rect = m_rcTrack;
    if (handle >= 0 && handle < kHandleCount)
    {
        int32_t& x = HandleOwnsRightEdge(handle) ? rect.right : rect.left;
        int32_t& y = HandleOwnsBottomEdge(handle) ? rect.bottom : rect.top;
        switch (key)
        {
        case WXK_LEFT:
            x -= step;
            break;
        case WXK_RIGHT:
            x += step;
            break;
        case WXK_UP:
            y -= step;
            break;
        case WXK_DOWN:
            y += step;
            break;
        default:
            break;
        }
    }
    m_rcTrack = rect;
    ConstrainRect(handle, m_rcTrack);
}

void CQelZoneTracker::DrawHandles(wxDC& dc, const wxColour& colour)
{
    CRectTracker::DrawHandles(dc);
    if (m_nCurHandle < 0 || m_nCurHandle >= kHandleCount)
        return;
    RECT square;
    GetHandleSquare(m_nCurHandle, square);
    const wxColour background = dc.GetBackground().IsOk() ? dc.GetBackground().GetColour() : wxColour(*wxWHITE);
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(square.left, square.top, square.right - square.left, square.bottom - square.top);
    dc.SetPen(pen);
    dc.SetBrush(brush);
    dc.SetBackground(wxBrush(background, wxBRUSHSTYLE_SOLID));
}
