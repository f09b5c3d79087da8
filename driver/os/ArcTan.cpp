// Integer arc tangent in 1/32 degree: the octant is found by reflections, the angle inside it by a
// table of tangents and linear interpolation.
#include "FixedPoint.h"

namespace
{
const int64_t kHalfTurn = 5760;
const int64_t kQuarterTurn = 2880;
const int kFullTurn = 11520;

// floor(16384 * tan(i degrees)) for i = 0..45; the three copies of tan 45 after it stop the search
// from running past the octant.
const int32_t kTangents[49] = {
    0,     285,   572,   858,   1145,  1433,  1722,  2011,  2302,  2594,  2888,  3184,  3482,
    3782,  4084,  4390,  4698,  5009,  5323,  5641,  5963,  6289,  6619,  6954,  7294,  7639,
    7991,  8348,  8711,  9081,  9459,  9844,  10237, 10639, 11051, 11472, 11903, 12346, 12800,
    13267, 13747, 14242, 14752, 15278, 15821, 16384, 16384, 16384, 16384,
};

// The angle of (x, y) for y >= 0. Worked in 64 bits so that the most negative int can be reflected
// like any other value.
int64_t UpperHalfAngle(int64_t x, int64_t y)
{
    int64_t sum = 0;
    int64_t sign = 1;
    for (;;)
    {
        // Reflection in the y axis: the angle a becomes a half turn minus a.
        while (x < 0)
        {
            sum += sign * kHalfTurn;
            x = -x;
            sign = -sign;
        }
        // Reflection in the diagonal: a becomes a quarter turn minus a.
        if (y > x)
        {
            sum += sign * kQuarterTurn;
            sign = -sign;
            int64_t swap = x;
            x = y;
            y = swap;
            continue;
        }
        break;
    }
    if (y == 0)
        return sum;

    // 0 < y <= x: the tangent scaled by 16384, 1..16384.
    int64_t e = (y * 16384) / x;
    int i = e > kTangents[32] ? 32 : 0;
    for (int step = 16; step >= 1; step /= 2)
    {
        if (e > kTangents[i + step])
            i += step;
    }
    // The 200 (not half a table step) biases the interpolation upwards.
    int64_t within = ((e - kTangents[i]) * 32 + 200) / (kTangents[i + 1] - kTangents[i]);
    return sum + sign * (32 * i + within);
}
}

int iArcTan2(int x, int y)
{
    if (y < 0)
    {
        int64_t mirrored = UpperHalfAngle(x, -static_cast<int64_t>(y));
        return mirrored == 0 ? 0 : static_cast<int>(kFullTurn - mirrored);
    }
    return static_cast<int>(UpperHalfAngle(x, y));
}
