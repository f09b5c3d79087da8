#include "Int64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <string>

// Readable failures for the record.
void PrintTo(const int64& value, std::ostream* out)
{
    *out << "{hi " << value.hi << ", lo " << value.lo << "}";
}

namespace
{
int64 FromNative(int64_t value)
{
    uint64_t bits = static_cast<uint64_t>(value);
    return int64{static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)), static_cast<uint32_t>(bits)};
}

int64_t ToNative(const int64& value)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(value.hi)) << 32) | value.lo);
}

// Words that exercise every carry, borrow and sign boundary.
const int64_t kValues[] = {
    0,
    1,
    -1,
    2,
    7,
    -7,
    0x7FFFFFFF,
    0x80000000LL,
    0xFFFFFFFFLL,
    0x100000000LL,
    -0x100000000LL,
    -0xFFFFFFFFLL,
    0x123456789ABCDEFLL,
    -0x123456789ABCDEFLL,
    0x3FFFFFFFFFFFFFFFLL,
    std::numeric_limits<int64_t>::max(),
    std::numeric_limits<int64_t>::min(),
};

uint64_t Wrap(int64_t value)
{
    return static_cast<uint64_t>(value);
}

TEST(Int64Test, AdditionSubtractionNegationAndComparisonMatchNativeArithmetic)
{
    for (int64_t a : kValues)
    {
        EXPECT_EQ(ToNative(FromNative(a)), a);
        EXPECT_EQ(ToNative(-FromNative(a)), static_cast<int64_t>(0 - Wrap(a))) << a;
        for (int64_t b : kValues)
        {
            EXPECT_EQ(ToNative(FromNative(a) + FromNative(b)), static_cast<int64_t>(Wrap(a) + Wrap(b))) << a << " + " << b;
            EXPECT_EQ(ToNative(FromNative(a) - FromNative(b)), static_cast<int64_t>(Wrap(a) - Wrap(b))) << a << " - " << b;
            EXPECT_EQ(ToNative(FromNative(a) * FromNative(b)), static_cast<int64_t>(Wrap(a) * Wrap(b))) << a << " * " << b;
            EXPECT_EQ(FromNative(a) < FromNative(b), a < b) << a << " < " << b;
            EXPECT_EQ(FromNative(a) == FromNative(b), a == b) << a << " == " << b;
        }
    }
}

TEST(Int64Test, ProductsWithAWordMatchNativeArithmetic)
{
    const int32_t words[] = {0, 1, -1, 10, -10, 0x7FFFFFFF, std::numeric_limits<int32_t>::min(), 0x12345, -0x12345};
    for (int64_t a : kValues)
    {
        for (int32_t n : words)
        {
            EXPECT_EQ(ToNative(FromNative(a) * n), static_cast<int64_t>(Wrap(a) * Wrap(n))) << a << " * " << n;
            int64 inPlace = FromNative(a);
            inPlace *= n;
            EXPECT_EQ(ToNative(inPlace), static_cast<int64_t>(Wrap(a) * Wrap(n)));
        }
    }
    for (uint32_t a : {0u, 1u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu, 0x89ABCDEFu})
        for (uint32_t b : {0u, 1u, 0xFFFFu, 0x10001u, 0xFFFFFFFFu, 0x12345678u})
            EXPECT_EQ(static_cast<uint64_t>(ToNative(umul64(a, b))), static_cast<uint64_t>(a) * b) << a << " * " << b;
}

TEST(Int64Test, Mul64MultipliesMagnitudes)
{
    EXPECT_EQ(ToNative(mul64(-5, 10)), 50);
    EXPECT_EQ(ToNative(mul64(-5, -10)), 50);
    EXPECT_EQ(ToNative(mul64(std::numeric_limits<int32_t>::min(), -1)), 0x80000000LL);
    EXPECT_EQ(ToNative(mul64(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min())), 0x4000000000000000LL);
}

struct SDivision
{
    int64_t dividend;
    int64_t divisor;
    int64_t quotient;
    int64_t remainder;
};

TEST(Int64Test, DivisionGivesTheRemainderTheSignOfTheResult)
{
    const SDivision cases[] = {
        {7, 2, 3, 1},
        {7, -2, -3, -1},
        {-7, 2, -3, -1},
        {-7, -2, 3, 1},
        {-1, 5, 0, -1},
        {0, 5, 0, 0},
        {0, -5, 0, 0},
        {0x123456789ABCDEFLL, 1000, 0x123456789ABCDEFLL / 1000, 0x123456789ABCDEFLL % 1000},
        {-0x123456789ABCDEFLL, 0x10000000LL, -(0x123456789ABCDEFLL / 0x10000000LL), -(0x123456789ABCDEFLL % 0x10000000LL)},
        {std::numeric_limits<int64_t>::min(), 2, std::numeric_limits<int64_t>::min() / 2, 0},
        // Divisors above 2^62 take the bitwise long division.
        {0x4000000000000005LL, 0x4000000000000001LL, 1, 4},
        {-0x4000000000000005LL, 0x4000000000000001LL, -1, -4},
        {std::numeric_limits<int64_t>::max(), 0x4000000000000001LL, 1, 0x3FFFFFFFFFFFFFFELL},
        {0x3FFFFFFFFFFFFFFFLL, -0x4000000000000001LL, 0, -0x3FFFFFFFFFFFFFFFLL},
        // A zero divisor: all ones for the quotient, the dividend as remainder, no trap.
        {5, 0, -1, 5},
        {-5, 0, 1, -5},
        {0, 0, -1, 0},
    };
    for (const SDivision& c : cases)
    {
        int64 quotient{}, remainder{};
        div64(FromNative(c.dividend), FromNative(c.divisor), quotient, remainder);
        EXPECT_EQ(ToNative(quotient), c.quotient) << c.dividend << " / " << c.divisor;
        EXPECT_EQ(ToNative(remainder), c.remainder) << c.dividend << " % " << c.divisor;
        EXPECT_EQ(ToNative(FromNative(c.dividend) / FromNative(c.divisor)), c.quotient);
        EXPECT_EQ(ToNative(FromNative(c.dividend) % FromNative(c.divisor)), c.remainder);
    }
}

TEST(Int64Test, DivisionMatchesTruncatingDivisionOfMagnitudes)
{
    for (int64_t a : kValues)
    {
        for (int64_t b : kValues)
        {
            // A magnitude of 2^63 has no positive form; those quotients are taken as the bits fall.
            if (b == 0 || a == std::numeric_limits<int64_t>::min() || b == std::numeric_limits<int64_t>::min())
                continue;
            int64 quotient{}, remainder{};
            div64(FromNative(a), FromNative(b), quotient, remainder);
            int sign = a == 0 ? 0 : ((a < 0) != (b < 0) ? -1 : 1);
            uint64_t magnitudeA = a < 0 ? 0 - Wrap(a) : Wrap(a);
            uint64_t magnitudeB = b < 0 ? 0 - Wrap(b) : Wrap(b);
            int64_t expectedQuotient = static_cast<int64_t>(magnitudeA / magnitudeB);
            int64_t expectedRemainder = static_cast<int64_t>(magnitudeA % magnitudeB);
            if (sign < 0)
            {
                expectedQuotient = -expectedQuotient;
                expectedRemainder = -expectedRemainder;
            }
            EXPECT_EQ(ToNative(quotient), expectedQuotient) << a << " / " << b;
            EXPECT_EQ(ToNative(remainder), expectedRemainder) << a << " % " << b;
        }
    }
}

TEST(Int64Test, SquareRootsRoundDown)
{
    const uint32_t words[][2] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {0xFFFE0000u, 65534}, {0xFFFE0001u, 65535}, {0xFFFFFFFFu, 65535},
    };
    for (const auto& c : words)
    {
        EXPECT_EQ(isqrt(c[0]), c[1]) << c[0];
        EXPECT_EQ(isqrt(int64{0, c[0]}), c[1]) << c[0];
    }

    EXPECT_EQ(isqrt(FromNative(-1)), 0u);
    EXPECT_EQ(isqrt(FromNative(std::numeric_limits<int64_t>::min())), 0u);

    // Values with a high word: the result is the floor of the root.
    const int64_t wide[] = {
        0x100000000LL, 0x100000001LL, 0x7FFFFFFE00000001LL, 0x4000000000000000LL,
        0x3FFFFFFF00000000LL, 1000000007LL * 1000000007LL, 1000000007LL * 1000000007LL - 1, std::numeric_limits<int64_t>::max(),
    };
    for (int64_t value : wide)
    {
        uint64_t root = isqrt(FromNative(value));
        unsigned __int128 square = static_cast<unsigned __int128>(root) * root;
        unsigned __int128 next = static_cast<unsigned __int128>(root + 1) * (root + 1);
        EXPECT_LE(square, static_cast<unsigned __int128>(value)) << value;
        EXPECT_GT(next, static_cast<unsigned __int128>(value)) << value;
    }
    for (uint32_t value = 1; value < 0xFFFF0000u; value += 9973 * 37)
    {
        uint64_t root = isqrt(value);
        EXPECT_LE(root * root, value);
        EXPECT_GT((root + 1) * (root + 1), value);
    }
}

struct SText
{
    const char* text;
    int64_t value;
};

TEST(Int64Test, TextTakesSignAndHexadecimalPrefix)
{
    const SText cases[] = {
        {"0", 0},
        {"123", 123},
        {"-123", -123},
        {"+42", 42},
        {"0x1F", 31},
        {"0XaB", 171},
        {"-0xff", -255},
        {"12abc", 12},
        {"0x", 0},
        {"", 0},
        {"-", 0},
        {" 5", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"0xFFFFFFFFFFFFFFFF", -1},
    };
    for (const SText& c : cases)
        EXPECT_EQ(ToNative(atoi64(c.text)), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ToNative(atoi64(nullptr)), 0);

}

TEST(Int64Test, DecimalTextOfAValue)
{
    const SText cases[] = {
        {"0", 0},
        {"7", 7},
        {"-1", -1},
        {"4294967296", 0x100000000LL},
        {"-4294967295", -0xFFFFFFFFLL},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    };
    for (const SText& c : cases)
        EXPECT_STREQ(itoa64(nullptr, FromNative(c.value)), c.text);
}

TEST(Int64Test, TextIntoACallersBufferOrTheModulesOwn)
{
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(itoa64(buffer, FromNative(-1234567890123LL)), buffer);
    EXPECT_STREQ(buffer, "-1234567890123");

    // Without a buffer the text lives in the module's buffer until the next call.
    char* first = itoa64(nullptr, FromNative(77));
    std::string kept = first;
    char* second = itoa64(nullptr, FromNative(5));
    EXPECT_EQ(kept, "77");
    EXPECT_STREQ(second, "5");
    EXPECT_STRNE(first, "77");
}

struct SMulDiv
{
    int32_t a, b, c, d;
    int32_t result;
};

TEST(Int64Test, MulDivUsesTheSignedProduct)
{
    const SMulDiv cases[] = {
        {-5, 10, 2, 0, -25},
        {5, -10, 2, 0, -25},
        {-5, -10, 2, 0, 25},
        {5, 10, 2, 0, 25},
        {7, 3, 2, 1, 11},
        {-7, 3, 2, 0, -10},
        {-7, 3, 2, 1, -10},
        // The product needs more than 32 bits.
        {100000, 100000, 1000, 0, 10000000},
        {-100000, 100000, -1000, 0, 10000000},
        // A zero divisor gives a defined answer.
        {5, 10, 0, 0, -1},
        {-5, 10, 0, 0, 1},
    };
    for (const SMulDiv& c : cases)
        EXPECT_EQ(mulDiv(c.a, c.b, c.c, c.d), c.result) << c.a << " * " << c.b << " + " << c.d << " / " << c.c;

    EXPECT_EQ(mulDiv32(0xFFFFFFFFu, 2, 2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(mulDiv32(100000, 100000, 7, 3), static_cast<uint32_t>((100000ULL * 100000ULL + 3) / 7));
    EXPECT_EQ(mulDiv32(3000000000u, 3, 4, 0), 2250000000u);
}
}
