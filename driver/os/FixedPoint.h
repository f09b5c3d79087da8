// 16.16 fixed-point numbers for the pointer ballistics and the filters, and the integer arc
// tangent of the touchpad's radial coordinates and momentum. Integer arithmetic only in the packet
// path; nothing allocates, locks or traps.
#pragma once

#include <cstdint>

// A signed value times 65536 in one 32-bit word: 16 integer bits including the sign, 16 fraction
// bits. Results are kept to 32 bits.
class CFixedPoint
{
public:
    CFixedPoint() = default;
    // n shifted left 16.
    CFixedPoint(int n);
    // Whole and fraction parts of x, both truncated toward zero: 0.7 gives 0xB333, 4/3 0x15555.
    // Only the low 16 bits of the whole part fit; a value that is not a number gives 0.
    CFixedPoint(double x);

    CFixedPoint Add(CFixedPoint other) const;
    CFixedPoint Add(int other) const;
    CFixedPoint Subtract(CFixedPoint other) const;
    CFixedPoint Subtract(int other) const;
    // 64-bit product of the raw words shifted right 16, so results round toward minus infinity.
    CFixedPoint Multiply(CFixedPoint other) const;
    CFixedPoint Multiply(int other) const;
    // Raw dividend times 65536 over the raw divisor, truncated toward zero; 0 for a zero divisor.
    CFixedPoint Divide(CFixedPoint other) const;
    CFixedPoint Divide(int other) const;

    CFixedPoint operator+(CFixedPoint other) const { return Add(other); }
    CFixedPoint operator+(int other) const { return Add(other); }
    CFixedPoint operator-(CFixedPoint other) const { return Subtract(other); }
    CFixedPoint operator-(int other) const { return Subtract(other); }
    CFixedPoint operator*(CFixedPoint other) const { return Multiply(other); }
    CFixedPoint operator*(int other) const { return Multiply(other); }
    CFixedPoint operator/(CFixedPoint other) const { return Divide(other); }
    CFixedPoint operator/(int other) const { return Divide(other); }

    // floor(sqrt(raw * 65536)) with the raw word taken as unsigned: the 16.16 square root of a
    // non-negative value, by a fixed 24-step bitwise root.
    CFixedPoint Sqrt() const;

    // The floor, as a fixed value (fraction bits cleared).
    CFixedPoint GetIntegral() const;
    // The fraction bits of the magnitude, with the value's sign.
    int32_t GetFractional() const;
    int32_t GetFixedLong() const { return m_lValue; }
    // The integer part truncated toward zero.
    int32_t GetLong() const;
    double GetDouble() const;

private:
    // A value from a raw result, kept to its low 32 bits.
    static CFixedPoint FromRaw(int64_t raw);

    int32_t m_lValue = 0;
};

// Angle of the vector (x, y) from the positive x axis towards the positive y axis in 1/32 degree,
// 0 <= result < 11520; (0, 0) gives 0.
int iArcTan2(int x, int y);
