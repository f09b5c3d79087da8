// Small helpers the zone picture kinds share for drawing and for their message parameters.
#pragma once

#include "WinHelpers.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <cstdint>

// Keeps the context's pen and brush for the scope, so a drawing step leaves them as it found them.
class CKeepPenAndBrush
{
public:
    explicit CKeepPenAndBrush(wxDC& dc) : m_dc(dc), m_pen(dc.GetPen()), m_brush(dc.GetBrush()) {}
    ~CKeepPenAndBrush()
    {
        m_dc.SetPen(m_pen);
        m_dc.SetBrush(m_brush);
    }
    CKeepPenAndBrush(const CKeepPenAndBrush&) = delete;
    CKeepPenAndBrush& operator=(const CKeepPenAndBrush&) = delete;

private:
    wxDC& m_dc;
    wxPen m_pen;
    wxBrush m_brush;
};

// Fills a rectangle with the context's pen and brush; an empty or reversed one draws nothing.
inline void FillZoneRect(wxDC& dc, const RECT& rect)
{
    if (rect.right > rect.left && rect.bottom > rect.top)
        dc.DrawRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Message parameters carry signed 32-bit sensor values in their low word.
inline uint64_t PackZoneValue(int32_t value)
{
    return static_cast<uint32_t>(value);
}

inline int32_t UnpackZoneValue(uint64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}
