#include "IntegerHelpers.h"

#include <climits>

int iHypot(int32_t a, int32_t b)
{
    const int64_t a64 = a;
    const int64_t b64 = b;
    const uint64_t sum = static_cast<uint64_t>(a64 * a64) + static_cast<uint64_t>(b64 * b64);
    if (sum == 0)
        return 0;
    // Rounds before the highest pair of set bits leave both the remainder and the root at zero.
    const int topPairShift = (63 - __builtin_clzll(sum)) & ~1;
    uint64_t remainder = 0;
    uint64_t root = 0;
    for (int round = (62 - topPairShift) / 2; round < 32; ++round)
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
    // Two extreme inputs give a root of 2^31 or more; report the largest int rather than a negative one.
    return root > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(root);
}
