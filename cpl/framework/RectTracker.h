// A rectangle with eight square handles (four corners, four side midpoints) that can be drawn and
// dragged one handle at a time. It knows nothing about what the rectangle stands for: subclasses
// constrain it, choose the handles to show and repaint through the virtual hooks.
#pragma once

#include "WinHelpers.h"

#include <cstdint>

class wxDC;
class wxWindow;

class CRectTracker
{
public:
    // Handle numbers; kHandleInside stands for the inside of the rectangle, kHandleNone for no handle.
    enum
    {
        kHandleTopLeft = 0,
        kHandleTopRight = 1,
        kHandleBottomRight = 2,
        kHandleBottomLeft = 3,
        kHandleTop = 4,
        kHandleRight = 5,
        kHandleBottom = 6,
        kHandleLeft = 7,
        kHandleInside = 8,
        kHandleNone = -1,
    };
    // The handles lie outside the rectangle; other style bits belong to the subclass.
    static constexpr uint32_t kStyleHandlesOutside = 0x10;

    CRectTracker(const RECT& rect, uint32_t style);

    // Shows the rectangle after a drag step; nothing here.
    virtual void ShowDraggedRect(const RECT& rect, wxWindow* clipWindow, wxDC* dc, wxWindow* window);
    // May correct the rectangle during a drag; nothing here.
    virtual void ConstrainRect(int handle, RECT& rect);
    // A hook for subclasses; the tracker itself never calls it.
    virtual void OnRectChanged();
    // Bit n set draws handle n; none here.
    virtual uint32_t GetVisibleHandles();
    virtual ~CRectTracker();

    // The rectangle, grown by the handle size less one on every side when the handles lie outside.
    void GetOuterRect(RECT& outer) const;
    // The handle's square inside the outer rectangle, touching its edges; an unknown handle as the
    // top-left corner.
    void GetHandleSquare(int handle, RECT& square) const;
    // Black filled squares for the visible handles; the context's pen and brush are kept.
    void DrawHandles(wxDC& dc);

    void BeginDrag(int handle, wxWindow* window, const POINT& point);
    // Moves the edges the dragged handle owns by the pointer's movement since the last step. The
    // rectangle is not normalised: an edge dragged across its opposite stays there unless
    // ConstrainRect corrects it.
    void DragTo(const POINT& point);
    void EndDrag();

    uint32_t m_dwStyle = 0;
    RECT m_rcTrack = {0, 0, 0, 0};
    int32_t m_nHandleLen = 4;
    int32_t m_nDragHandle = kHandleNone;
    wxWindow* m_pDragWnd = nullptr;  // not owned
    POINT m_ptDragLast = {0, 0};
};
