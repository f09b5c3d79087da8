#include "RectTracker.h"

#include <wx/dc.h>

CRectTracker::CRectTracker(const RECT& rect, uint32_t style) : m_dwStyle(style), m_rcTrack(rect)
{
}

CRectTracker::~CRectTracker() = default;

void CRectTracker::ShowDraggedRect(const RECT&, wxWindow*, wxDC*, wxWindow*)
{
}

void CRectTracker::ConstrainRect(int, RECT&)
{
}

void CRectTracker::OnRectChanged()
{
}

uint32_t CRectTracker::GetVisibleHandles()
{
    return 0;
}

void CRectTracker::GetOuterRect(RECT& outer) const
{
    outer = m_rcTrack;
    if (m_dwStyle & kStyleHandlesOutside)
    {
        const int32_t grow = m_nHandleLen - 1;
        outer.left -= grow;
        outer.top -= grow;
        outer.right += grow;
        outer.bottom += grow;
    }
}

void CRectTracker::GetHandleSquare(int handle, RECT& square) const
{
    RECT outer;
    GetOuterRect(outer);
    const int32_t a = m_nHandleLen;
    const int32_t midX = outer.left + (outer.right - outer.left - a) / 2;
    const int32_t midY = outer.top + (outer.bottom - outer.top - a) / 2;
    int32_t left = outer.left;
    int32_t top = outer.top;
    switch (handle)
    {
    case kHandleTopRight:
        left = outer.right - a;
        break;
    case kHandleBottomRight:
        left = outer.right - a;
        top = outer.bottom - a;
        break;
    case kHandleBottomLeft:
        top = outer.bottom - a;
        break;
    case kHandleTop:
        left = midX;
        break;
    case kHandleRight:
        left = outer.right - a;
        top = midY;
        break;
    case kHandleBottom:
        left = midX;
        top = outer.bottom - a;
        break;
    case kHandleLeft:
        top = midY;
        break;
    default:
        break;
    }
    square = {left, top, left + a, top + a};
}

void CRectTracker::DrawHandles(wxDC& dc)
{
    const uint32_t mask = GetVisibleHandles();
    for (int handle = kHandleTopLeft; handle <= kHandleLeft; ++handle)
    {
        if (!(mask & (1u << handle)))
            continue;
        RECT square;
        GetHandleSquare(handle, square);
        const wxPen keptPen = dc.GetPen();
        const wxBrush keptBrush = dc.GetBrush();
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(*wxBLACK, wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(square.left, square.top, square.right - square.left, square.bottom - square.top);
        dc.SetPen(keptPen);
        dc.SetBrush(keptBrush);
    }
}

void CRectTracker::BeginDrag(int handle, wxWindow* window, const POINT& point)
{
    m_nDragHandle = handle;
    m_pDragWnd = window;
    m_ptDragLast = point;
}

void CRectTracker::DragTo(const POINT& point)
{
    if (point.x == m_ptDragLast.x && point.y == m_ptDragLast.y)
        return;
    const int32_t dx = point.x - m_ptDragLast.x;
    const int32_t dy = point.y - m_ptDragLast.y;
    RECT& r = m_rcTrack;
    switch (m_nDragHandle)
    {
    case kHandleTopLeft:
        r.left += dx;
        r.top += dy;
        break;
    case kHandleTopRight:
        r.right += dx;
        r.top += dy;
        break;
    case kHandleBottomRight:
        r.right += dx;
        r.bottom += dy;
        break;
    case kHandleBottomLeft:
        r.left += dx;
        r.bottom += dy;
        break;
    case kHandleTop:
        r.top += dy;
        break;
    case kHandleRight:
        r.right += dx;
        break;
    case kHandleBottom:
        r.bottom += dy;
        break;
    case kHandleLeft:
        r.left += dx;
        break;
    default:
        break;
    }
    ConstrainRect(m_nDragHandle, m_rcTrack);
    ShowDraggedRect(m_rcTrack, nullptr, nullptr, m_pDragWnd);
    m_ptDragLast = point;
}

void CRectTracker::EndDrag()
{
    m_nDragHandle = kHandleNone;
    m_pDragWnd = nullptr;
    m_ptDragLast = {0, 0};
}
