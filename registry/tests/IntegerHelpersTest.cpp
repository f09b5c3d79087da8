#include "IntegerHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace
{
// The plain digit-by-digit root over all 32 rounds, the reference the shortened loop must equal.
int ReferenceHypot(int32_t a, int32_t b)
{
    const int64_t a64 = a;
    const int64_t b64 = b;
    const uint64_t sum = static_cast<uint64_t>(a64 * a64) + static_cast<uint64_t>(b64 * b64);
    uint64_t remainder = 0;
    uint64_t root = 0;
    for (int round = 0; round < 32; ++round)
    {
        remainder = (remainder << 2) | ((sum >> (62 - 2 * round)) & 3u);
        const uint64_t trial = (root << 2) | 1u;
        if (remainder >= trial)
        {
            remainder -= trial;
            root = (root << 1) | 1u;
        }
        else
        {
            root <<= 1;
        }
    }
    return root > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(root);
}
}  // namespace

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

TEST(HypotTest, MatchesFullRoundRootOnEdgesAndRandomPairs)
{
    const int32_t edges[] = {0, 1, -1, 2, 3, 46340, 46341, 65535, 65536, 0x7FFF, -0x8000, 1 << 30,
                             INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
    for (int32_t a : edges)
        for (int32_t b : edges)
            EXPECT_EQ(ReferenceHypot(a, b), iHypot(a, b)) << a << "," << b;

    std::mt19937 random(136);
    std::uniform_int_distribution<int32_t> any(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int32_t> small(-4096, 4096);
    for (int i = 0; i < 20000; ++i)
    {
        // Small values are what the filters pass; the wide ones reach every pair of the root.
        const int32_t a = i % 2 ? any(random) : small(random);
        const int32_t b = i % 3 ? any(random) : small(random);
        ASSERT_EQ(ReferenceHypot(a, b), iHypot(a, b)) << a << "," << b;
    }
}
