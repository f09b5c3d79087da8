#include "FixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Every raw word is exactly representable as a double, and the double constructor takes it back.
CFixedPoint Raw(int32_t raw)
{
    return CFixedPoint(static_cast<double>(raw) / 65536.0);
}

struct SFromDouble
{
    double value;
    int32_t raw;
};

TEST(FixedPointTest, ConstructionTruncatesWholeAndFractionTowardZero)
{
    const SFromDouble cases[] = {
        {0.0, 0},
        {0.7, 0xB333},
        {4.0 / 3.0, 0x15555},
        {-0.7, -0xB333},
        {-1.5, -98304},
        {2.5, 0x28000},
        {-1.0 / 65536.0, -1},
        {1.0 / 131072.0, 0},
        {32767.5, 0x7FFF8000},
        // Only the low 16 bits of the whole part fit in the word.
        {65537.25, 0x14000},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const SFromDouble& c : cases)
        EXPECT_EQ(CFixedPoint(c.value).GetFixedLong(), c.raw) << c.value;

    EXPECT_EQ(CFixedPoint(1).GetFixedLong(), 65536);
    EXPECT_EQ(CFixedPoint(-3).GetFixedLong(), -196608);
    EXPECT_EQ(CFixedPoint(32768).GetFixedLong(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(CFixedPoint().GetFixedLong(), 0);
}

TEST(FixedPointTest, PartsOfANegativeValue)
{
    CFixedPoint value(-1.5);
    EXPECT_EQ(value.GetFixedLong(), -98304);
    EXPECT_EQ(value.GetLong(), -1);
    EXPECT_EQ(value.GetIntegral().GetFixedLong(), -131072);
    EXPECT_EQ(value.GetFractional(), -32768);
    EXPECT_EQ(value.GetDouble(), -1.5);

    struct SParts
    {
        int32_t raw;
        int32_t whole;
        int32_t integral;
        int32_t fractional;
        double real;
    };
    const SParts cases[] = {
        {0x18000, 1, 0x10000, 0x8000, 1.5},
        {-0x4000, 0, -0x10000, -0x4000, -0.25},
        {-0x10000, -1, -0x10000, 0, -1.0},
        {std::numeric_limits<int32_t>::min(), -32768, std::numeric_limits<int32_t>::min(), 0, -32768.0},
        {std::numeric_limits<int32_t>::max(), 32767, 0x7FFF0000, 0xFFFF, 32767.0 + 65535.0 / 65536.0},
    };
    for (const SParts& c : cases)
    {
        CFixedPoint v = Raw(c.raw);
        EXPECT_EQ(v.GetFixedLong(), c.raw);
        EXPECT_EQ(v.GetLong(), c.whole) << c.raw;
        EXPECT_EQ(v.GetIntegral().GetFixedLong(), c.integral) << c.raw;
        EXPECT_EQ(v.GetFractional(), c.fractional) << c.raw;
        EXPECT_EQ(v.GetDouble(), c.real) << c.raw;
    }
}

TEST(FixedPointTest, ArithmeticOnRawWords)
{
    CFixedPoint one(1), oneAndHalf(1.5), half(0.5), three(3), zero(0);

    EXPECT_EQ((oneAndHalf + half).GetFixedLong(), 0x20000);
    EXPECT_EQ((oneAndHalf - three).GetFixedLong(), -0x18000);
    EXPECT_EQ((three + 2).GetFixedLong(), 5 * 65536);
    EXPECT_EQ(three.Subtract(5).GetFixedLong(), -2 * 65536);
    // Sums keep to 32 bits.
    EXPECT_EQ((CFixedPoint(32767) + 1).GetFixedLong(), std::numeric_limits<int32_t>::min());

    EXPECT_EQ((half * half).GetFixedLong(), 0x4000);
    EXPECT_EQ((oneAndHalf * -2).GetFixedLong(), -3 * 65536);
    EXPECT_EQ(oneAndHalf.Multiply(three).GetFixedLong(), 0x48000);
    // The product is shifted arithmetically: the smallest negative fraction stays negative.
    EXPECT_EQ((Raw(-1) * Raw(1)).GetFixedLong(), -1);
    EXPECT_EQ((Raw(1) * Raw(1)).GetFixedLong(), 0);
    EXPECT_EQ((CFixedPoint(300) * CFixedPoint(300)).GetFixedLong(), static_cast<int32_t>(90000u << 16));

    EXPECT_EQ((one / three).GetFixedLong(), 0x5555);
    EXPECT_EQ((CFixedPoint(-1) / three).GetFixedLong(), -0x5555);
    EXPECT_EQ((CFixedPoint(7) / 2).GetFixedLong(), 0x38000);
    EXPECT_EQ(one.Divide(half).GetFixedLong(), 0x20000);
    // Division by zero answers 0 rather than trapping.
    EXPECT_EQ((one / zero).GetFixedLong(), 0);
    EXPECT_EQ((one / 0).GetFixedLong(), 0);
    EXPECT_EQ((Raw(std::numeric_limits<int32_t>::min()) / Raw(-1)).GetFixedLong(), 0);
}

TEST(FixedPointTest, SquareRootIsTheFloorOfTheRootOfRawTimes65536)
{
    EXPECT_EQ(CFixedPoint(4).Sqrt().GetFixedLong(), 2 * 65536);
    EXPECT_EQ(CFixedPoint(2).Sqrt().GetFixedLong(), 92681);
    EXPECT_EQ(CFixedPoint(0.25).Sqrt().GetFixedLong(), 0x8000);
    EXPECT_EQ(CFixedPoint(0).Sqrt().GetFixedLong(), 0);

    for (uint64_t raw = 0; raw <= 0xFFFFFFFFu; raw += 65521 * 7 + (raw & 0xFF))
    {
        uint64_t root = static_cast<uint32_t>(Raw(static_cast<int32_t>(static_cast<uint32_t>(raw))).Sqrt().GetFixedLong());
        uint64_t square = raw << 16;
        EXPECT_LE(root * root, square) << raw;
        EXPECT_GT((root + 1) * (root + 1), square) << raw;
    }
    uint64_t top = static_cast<uint32_t>(Raw(-1).Sqrt().GetFixedLong());
    EXPECT_EQ(top, 16777215u);
}

struct SAngle
{
    int x, y;
    int angle;
};

TEST(ArcTanTest, AnglesOfKnownVectors)
{
    const SAngle cases[] = {
        {1, 0, 0},
        {0, 1, 2880},
        {-1, 0, 5760},
        {0, -1, 8640},
        {1, 1, 1440},
        {-1, 1, 4320},
        {-1, -1, 7200},
        {1, -1, 10080},
        {0, 0, 0},
        {2, 1, 850},
        {1, 2, 2030},
        {5, 0, 0},
        // Coordinates whose tangent ratio would not fit 32 bits.
        {1000000, 1000000, 1440},
        {-2000000000, 0, 5760},
    };
    for (const SAngle& c : cases)
        EXPECT_EQ(iArcTan2(c.x, c.y), c.angle) << c.x << ", " << c.y;
}

TEST(ArcTanTest, FollowsTheTrueAngleWithinOneUnit)
{
    for (int x = -200; x <= 200; x += 3)
    {
        for (int y = -200; y <= 200; y += 1)
        {
            if (x == 0 && y == 0)
                continue;
            int angle = iArcTan2(x, y);
            ASSERT_GE(angle, 0);
            ASSERT_LT(angle, 11520);
            double expected = std::atan2(y, x) * 180.0 / M_PI * 32.0;
            double difference = std::remainder(angle - expected, 11520.0);
            EXPECT_LE(std::fabs(difference), 1.0) << x << ", " << y;
        }
    }
}

TEST(ArcTanTest, MostNegativeComponentsGiveAnAngle)
{
    const int least = std::numeric_limits<int>::min();
    EXPECT_EQ(iArcTan2(least, 0), 5760);
    EXPECT_EQ(iArcTan2(0, least), 8640);
    EXPECT_EQ(iArcTan2(least, least), 7200);
    EXPECT_EQ(iArcTan2(1, least), 8640);
}
}
