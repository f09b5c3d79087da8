// A zone of a picture: a rectangle tracker that stays inside an outer limit and around an inner
// one, whose handles can be switched off one by one, hit with a margin, moved by the arrow keys and
// shown with the cursor of their direction.
#pragma once

#include "RectTracker.h"

#include <cstdint>

class wxColour;
class wxCursor;
class wxDC;
class wxWindow;

class CQelZoneTracker : public CRectTracker
{
public:
    // Style bit of the handles drawn inside the rectangle (kStyleHandlesOutside: outside it).
    static constexpr uint32_t kStyleHandlesInside = 0x08;
    // m_nFlags: a copy of the picture's "Visibility"; this bit makes no handle hittable.
    static constexpr int32_t kFlagNoHandles = 0x80;
    static constexpr int32_t kAllHandles = 0xff;
    static constexpr int kHandleCount = 8;

    // Limits none, handle mask all, no handle dragged; the rectangle as SetRect takes it (a
    // rectangle it refuses leaves the tracker empty).
    CQelZoneTracker(const RECT& rect, uint32_t style);
    ~CQelZoneTracker() override;

    // Asks the window to repaint itself entirely.
    void ShowDraggedRect(const RECT& rect, wxWindow* clipWindow, wxDC* dc, wxWindow* window) override;
    // Clamps the rectangle into the outer limit and around the inner limit: at most one side per
    // axis per call, the outer limit first.
    void ConstrainRect(int handle, RECT& rect) override;
    void OnRectChanged() override;
    uint32_t GetVisibleHandles() override;

    // Normalises the rectangle and stores it when it lies inside the outer limit and holds the inner
    // one; the all-zero rectangle is always taken.
    bool SetRect(const RECT& rect);
    // Store a normalised limit when it agrees with the current rectangle (the inner one inside it,
    // the outer one around it); an all-zero limit or rectangle always agrees.
    bool SetInnerLimit(const RECT& rect);
    bool SetOuterLimit(const RECT& rect);
    bool HasHandles();
    bool IsHandleEnabled(int handle);
    // The handle's point on the rectangle's last pixels (right and bottom inclusive).
    void GetHandleCentre(POINT& point, int handle) const;
    // The outer rectangle grown by the hit margin; all zero for a tracker without a rectangle.
    void GetHitRect(RECT& rect) const;
    // Handle 0-7 under the point, 8 inside on no handle, -1 outside or while handles are off.
    int HitTestHandle(const POINT& point);
    // For hitCode 1 over a handle: the window takes the handle's cursor. True when it did.
    bool SetHandleCursor(wxWindow* window, int hitCode, const POINT& point);
    // One arrow-key step of the handle's edges (the toolkit's key codes), then ConstrainRect.
    void NudgeHandle(int handle, int key, int step);
    // The visible handles in black, the dragged one filled with the colour.
    void DrawHandles(wxDC& dc, const wxColour& colour);

    // The empty rectangle: no limit, no rectangle.
    static const RECT rectNULL;
    static bool IsRectNull(const RECT& rect);
    static void NormalizeRect(RECT& rect);
    // Cursors by handle, loaded by the first tracker constructed while the toolkit runs; an entry
    // is none from the first cursor number that yields no cursor on. They live to program end.
    static wxCursor* m_hCursor[kHandleCount];
    static bool s_bCursorsLoaded;
    // The Windows cursor number of each handle's cursor.
    static const uint32_t s_CursorIds[kHandleCount];

    RECT m_rcOuterLimit = {0, 0, 0, 0};
    RECT m_rcInnerLimit = {0, 0, 0, 0};
    int32_t m_nFlags = 0;
    int32_t m_nHandleMask = kAllHandles;
    int32_t m_nHitMargin = 3;
    int32_t m_nCurHandle = kHandleNone;

private:
    static void LoadCursors();
};
