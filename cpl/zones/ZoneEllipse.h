// The outline of a round pad: the ellipse inscribed in a rectangle of window pixels, with the test
// that tells pixels inside from pixels outside and the chord a zone's side cuts from it.
#pragma once

#include "WinHelpers.h"

#include <cstdint>

class CZoneEllipse
{
public:
    // Evens out the rectangle (an odd width or height loses its last pixel) and derives the centre
    // and the squared semi-axes; clears the chord.
    void Init();
    // Negative strictly inside, 0 on, positive outside the ellipse. Computed in 64 bits, so large
    // pictures keep the right sign; the value is clamped into 32 bits.
    int Test(int32_t x, int32_t y) const;
    // The two points where the side of rect that handle (4 top, 5 right, 6 bottom, 7 left) names
    // meets the circle of radius b about the centre; false for enable 0 or another handle. A side
    // that passes beyond the circle meets it at the axis (both points on the centre line).
    bool GetEdgeChord(const RECT& rect, int handle, int enable);

    RECT m_rc = {0, 0, 0, 0};
    int32_t m_x1 = 0;
    int32_t m_y1 = 0;
    int32_t m_x2 = 0;
    int32_t m_y2 = 0;
    int32_t m_cx = 0;
    int32_t m_cy = 0;
    int32_t m_b2 = 0;
    int32_t m_a2 = 0;
    // a²b² passes 32 bits once a·b passes 46340 (pictures of about 430 by 430 pixels).
    int64_t m_a2b2 = 0;
    int32_t m_b = 0;
    int32_t m_a = 0;
};
