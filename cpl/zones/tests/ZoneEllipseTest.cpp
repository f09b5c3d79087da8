// The round pad's ellipse: its evened-out rectangle, the inside test (also on pictures too large for
// 32-bit products) and the chords that zone sides cut from it.
#include "ZoneEllipse.h"

#include <gtest/gtest.h>

namespace
{
CZoneEllipse Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    CZoneEllipse ellipse;
    ellipse.m_rc = {left, top, right, bottom};
    ellipse.Init();
    return ellipse;
}

int Sign(int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

TEST(ZoneEllipseTest, InitDropsAPixelFromOddSidesAndFindsCentreAndAxes)
{
    struct SCase
    {
        RECT rect;
        RECT evened;
        int32_t cx, cy, a, b;
    };
    const SCase cases[] = {
        {{3, 3, 203, 103}, {3, 3, 203, 103}, 103, 53, 100, 50},
        {{3, 3, 204, 104}, {3, 3, 203, 103}, 103, 53, 100, 50},
        {{0, 0, 7, 4}, {0, 0, 6, 4}, 3, 2, 3, 2},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        CZoneEllipse ellipse;
        ellipse.m_rc = c.rect;
        ellipse.m_x1 = ellipse.m_y2 = 99;
        ellipse.Init();
        EXPECT_EQ(c.evened.right, ellipse.m_rc.right) << c.rect.right;
        EXPECT_EQ(c.evened.bottom, ellipse.m_rc.bottom) << c.rect.bottom;
        EXPECT_EQ(c.cx, ellipse.m_cx);
        EXPECT_EQ(c.cy, ellipse.m_cy);
        EXPECT_EQ(c.a, ellipse.m_a);
        EXPECT_EQ(c.b, ellipse.m_b);
        EXPECT_EQ(c.a * c.a, ellipse.m_a2);
        EXPECT_EQ(c.b * c.b, ellipse.m_b2);
        EXPECT_EQ(0, ellipse.m_x1);
        EXPECT_EQ(0, ellipse.m_y2);
    }
}

TEST(ZoneEllipseTest, TestIsNegativeInsideZeroOnAndPositiveOutside)
{
    // a = 100, b = 50 about (103, 53).
    const CZoneEllipse ellipse = Ellipse(3, 3, 203, 103);
    struct SCase
    {
        int32_t x, y;
        int sign;
    };
    const SCase cases[] = {
        {103, 53, -1}, {203, 53, 0}, {3, 53, 0},   {103, 3, 0},  {103, 103, 0},
        {202, 53, -1}, {204, 53, 1}, {103, 104, 1}, {190, 90, 1}, {3, 3, 1},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.sign, Sign(ellipse.Test(c.x, c.y))) << c.x << "," << c.y;
    // Where 32 bits suffice the value is the formula's own.
    EXPECT_EQ(-100 * 100 * 50 * 50, ellipse.Test(103, 53));
    EXPECT_EQ(2500 * 1 * 1 + 10000 * 0 - 25000000, ellipse.Test(104, 53));
}

TEST(ZoneEllipseTest, LargePicturesKeepTheSignOfTheTest)
{
    // a = 600, b = 400: a²b² is far beyond 32 bits.
    const CZoneEllipse ellipse = Ellipse(0, 0, 1200, 800);
    ASSERT_EQ(600 * 600, ellipse.m_a2);
    for (int32_t y = 0; y <= 800; y += 8)
        for (int32_t x = -20; x <= 1220; x += 7)
        {
            const int64_t dx = x - 600, dy = y - 400;
            const int64_t exact = 160000LL * dx * dx + 360000LL * dy * dy - 360000LL * 160000LL;
            ASSERT_EQ(Sign(exact), Sign(ellipse.Test(x, y))) << x << "," << y;
        }
    EXPECT_EQ(0, ellipse.Test(1200, 400));
    EXPECT_EQ(0, ellipse.Test(600, 0));
    EXPECT_LT(ellipse.Test(600, 400), 0);
    EXPECT_GT(ellipse.Test(0, 0), 0);
}

TEST(ZoneEllipseTest, EdgeChordsMeetTheCircleOfTheVerticalSemiAxis)
{
    // Centre (103, 53), b = 50.
    CZoneEllipse ellipse = Ellipse(3, 3, 203, 103);
    // d = 30 from the centre gives s = 40; d = 14 gives s = (int)sqrt(2304) = 48.
    const RECT zone = {73, 23, 133, 83};
    struct SCase
    {
        int handle;
        int32_t x1, y1, x2, y2;
    };
    const SCase cases[] = {
        {4, 143, 23, 63, 23},
        {5, 133, 93, 133, 13},
        {6, 63, 83, 143, 83},
        {7, 73, 13, 73, 93},
    };
    for (const SCase& c : cases)
    {
        ASSERT_TRUE(ellipse.GetEdgeChord(zone, c.handle, 1)) << c.handle;
        EXPECT_EQ(c.x1, ellipse.m_x1) << c.handle;
        EXPECT_EQ(c.y1, ellipse.m_y1) << c.handle;
        EXPECT_EQ(c.x2, ellipse.m_x2) << c.handle;
        EXPECT_EQ(c.y2, ellipse.m_y2) << c.handle;
    }
    ASSERT_TRUE(ellipse.GetEdgeChord({89, 39, 117, 67}, 4, 1));
    EXPECT_EQ(103 + 48, ellipse.m_x1);
    EXPECT_EQ(103 - 48, ellipse.m_x2);

    // Other handles and enable 0 answer false and leave the chord.
    for (int handle : {-1, 0, 3, 8})
        EXPECT_FALSE(ellipse.GetEdgeChord(zone, handle, 1)) << handle;
    EXPECT_FALSE(ellipse.GetEdgeChord(zone, 4, 0));
    EXPECT_EQ(151, ellipse.m_x1);

    // A side beyond the circle meets it at the axis.
    ASSERT_TRUE(ellipse.GetEdgeChord({0, 0, 300, 200}, 6, 1));
    EXPECT_EQ(103, ellipse.m_x1);
    EXPECT_EQ(103, ellipse.m_x2);
    EXPECT_EQ(200, ellipse.m_y1);
}
}  // namespace
