#include "FixedPoint.h"

#include <cmath>

namespace
{
inline int32_t AsSigned(uint32_t word)
{
    return static_cast<int32_t>(word);
}

inline uint32_t Magnitude(int32_t value)
{
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}
}

CFixedPoint CFixedPoint::FromRaw(int64_t raw)
{
    CFixedPoint value;
    value.m_lValue = AsSigned(static_cast<uint32_t>(static_cast<uint64_t>(raw)));
    return value;
}

CFixedPoint::CFixedPoint(int n) : m_lValue(AsSigned(static_cast<uint32_t>(n) << 16))
{
}

CFixedPoint::CFixedPoint(double x)
{
    if (!std::isfinite(x))
        return;
    double whole;
    double fraction = std::modf(x, &whole);
    // Only the low 16 bits of the whole part survive the shift, and taking them with fmod keeps
    // the conversion defined for any magnitude.
    int32_t wholeBits = static_cast<int32_t>(std::fmod(whole, 65536.0));
    int32_t fractionBits = static_cast<int32_t>(fraction * 65536.0);
    m_lValue = AsSigned(static_cast<uint32_t>(fractionBits) + (static_cast<uint32_t>(wholeBits) << 16));
}

CFixedPoint CFixedPoint::Add(CFixedPoint other) const
{
    return FromRaw(static_cast<int64_t>(m_lValue) + other.m_lValue);
}

CFixedPoint CFixedPoint::Add(int other) const
{
    return Add(CFixedPoint(other));
}

CFixedPoint CFixedPoint::Subtract(CFixedPoint other) const
{
    return FromRaw(static_cast<int64_t>(m_lValue) - other.m_lValue);
}

CFixedPoint CFixedPoint::Subtract(int other) const
{
    return Subtract(CFixedPoint(other));
}

CFixedPoint CFixedPoint::Multiply(CFixedPoint other) const
{
    return FromRaw((static_cast<int64_t>(m_lValue) * other.m_lValue) >> 16);
}

CFixedPoint CFixedPoint::Multiply(int other) const
{
    return Multiply(CFixedPoint(other));
}

CFixedPoint CFixedPoint::Divide(CFixedPoint other) const
{
    if (other.m_lValue == 0)
        return CFixedPoint();
    return FromRaw(static_cast<int64_t>(m_lValue) * 65536 / other.m_lValue);
}

CFixedPoint CFixedPoint::Divide(int other) const
{
    return Divide(CFixedPoint(other));
}

CFixedPoint CFixedPoint::Sqrt() const
{
    uint32_t bits = static_cast<uint32_t>(m_lValue);
    uint32_t root = 0;
    uint32_t remainder = 0;
    for (int step = 0; step < 24; ++step)
    {
        // Two bits of the raw word per step for the first 16 steps, then the zero fraction bits.
        uint32_t pair = step < 16 ? (bits >> (30 - 2 * step)) & 3 : 0;
        remainder = (remainder << 2) | pair;
        uint32_t trial = (root << 2) | 1;
        root <<= 1;
        if (remainder >= trial)
        {
            remainder -= trial;
            root |= 1;
        }
    }
    return FromRaw(root);
}

CFixedPoint CFixedPoint::GetIntegral() const
{
    return FromRaw(AsSigned(static_cast<uint32_t>(m_lValue) & 0xFFFF0000u));
}

int32_t CFixedPoint::GetFractional() const
{
    if (m_lValue >= 0)
        return m_lValue & 0xFFFF;
    return -static_cast<int32_t>(Magnitude(m_lValue) & 0xFFFF);
}

int32_t CFixedPoint::GetLong() const
{
    if (m_lValue >= 0)
        return m_lValue >> 16;
    return -static_cast<int32_t>(Magnitude(m_lValue) >> 16);
}

double CFixedPoint::GetDouble() const
{
    return static_cast<double>(m_lValue >> 16) + static_cast<double>(m_lValue & 0xFFFF) / 65536.0;
}
