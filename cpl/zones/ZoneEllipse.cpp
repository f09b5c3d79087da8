#include "ZoneEllipse.h"

#include <cmath>
#include <cstdint>
#include <limits>

void CZoneEllipse::Init()
{
    if ((m_rc.bottom - m_rc.top) % 2 != 0)
        --m_rc.bottom;
    if ((m_rc.right - m_rc.left) % 2 != 0)
        --m_rc.right;
    m_cx = m_rc.left + (m_rc.right - m_rc.left) / 2;
    m_cy = m_rc.top + (m_rc.bottom - m_rc.top) / 2;
    m_b = (m_rc.bottom - m_rc.top) / 2;
    m_a = (m_rc.right - m_rc.left) / 2;
    m_b2 = m_b * m_b;
    m_a2 = m_a * m_a;
    m_a2b2 = static_cast<int64_t>(m_a2) * m_b2;
    m_x1 = m_y1 = m_x2 = m_y2 = 0;
}

int CZoneEllipse::Test(int32_t x, int32_t y) const
{
    const int64_t dx = static_cast<int64_t>(x) - m_cx;
    const int64_t dy = static_cast<int64_t>(y) - m_cy;
    const int64_t value = m_b2 * dx * dx + m_a2 * dy * dy - m_a2b2;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int>(value);
}

bool CZoneEllipse::GetEdgeChord(const RECT& rect, int handle, int enable)
{
    if (enable == 0 || handle < 4 || handle > 7)
        return false;
    int32_t d = 0;
    switch (handle)
    {
    case 4:
        d = m_cy - rect.top;
        break;
    case 5:
        d = rect.right - m_cx;
        break;
    case 6:
        d = rect.bottom - m_cy;
        break;
    default:
        d = m_cx - rect.left;
        break;
    }
    // A side beyond the circle would take the root of a negative number.
    const double square = static_cast<double>(m_b2) - static_cast<double>(d) * d;
    const int32_t s = square > 0 ? static_cast<int32_t>(std::sqrt(square)) : 0;
    switch (handle)
    {
    case 4:
        m_x1 = m_cx + s, m_y1 = rect.top, m_x2 = m_cx - s, m_y2 = rect.top;
        break;
    case 5:
        m_x1 = rect.right, m_y1 = m_cy + s, m_x2 = rect.right, m_y2 = m_cy - s;
        break;
    case 6:
        m_x1 = m_cx - s, m_y1 = rect.bottom, m_x2 = m_cx + s, m_y2 = rect.bottom;
        break;
    default:
        m_x1 = rect.left, m_y1 = m_cy - s, m_x2 = rect.left, m_y2 = m_cy + s;
        break;
    }
    return true;
}
