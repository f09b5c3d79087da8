#include "IntegerHelpers.h"

#include <gtest/gtest.h>

#include <climits>

TEST(HypotTest, IntegerSquareRootRoundsDown)
{
    struct Case
    {
        int32_t a, b;
        int expected;
    };
    const Case cases[] = {
        {3, 4, 5}, {-3, 4, 5}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {5, -12, 13},
        {46340, 46340, 65534}, {2147483647, 0, 2147483647}, {0, -2147483647, 2147483647},
        {1000000, 1, 1000000}, {-2147483647 - 1, -2147483647 - 1, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, iHypot(c.a, c.b)) << c.a << "," << c.b;
}
