#include "Int64.h"

namespace
{
// Signed 32-bit arithmetic here is meant to wrap, so it is done on the unsigned words.
inline int32_t AsSigned(uint32_t word)
{
    return static_cast<int32_t>(word);
}

inline uint32_t Magnitude(int32_t value)
{
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

inline bool IsNegative(const int64& a)
{
    return a.hi < 0;
}

inline bool IsZero(const int64& a)
{
    return a.hi == 0 && a.lo == 0;
}

inline uint64_t ToBits(const int64& a)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a.hi)) << 32) | a.lo;
}

inline int64 FromBits(uint64_t bits)
{
    return int64{AsSigned(static_cast<uint32_t>(bits >> 32)), static_cast<uint32_t>(bits)};
}

// Up to this divisor the remainder of the restoring division never reaches the sign bit, so its
// signed comparison is an unsigned one.
const uint64_t kLargestPlainDivisor = 0x4000000000000000ULL;

// One step of the restoring division: (remainder, quotient) shifted left as one 128-bit value.
inline void ShiftPairLeft(int64& remainder, int64& quotient)
{
    uint32_t remainderHi = static_cast<uint32_t>(remainder.hi);
    uint32_t quotientHi = static_cast<uint32_t>(quotient.hi);
    remainderHi = (remainderHi << 1) | (remainder.lo >> 31);
    remainder.lo = (remainder.lo << 1) | (quotientHi >> 31);
    quotientHi = (quotientHi << 1) | (quotient.lo >> 31);
    quotient.lo <<= 1;
    remainder.hi = AsSigned(remainderHi);
    quotient.hi = AsSigned(quotientHi);
}

inline int64 HalfOf(const int64& a)
{
    // Only used on non-negative values, where halving is a shift.
    uint32_t hi = static_cast<uint32_t>(a.hi);
    return int64{AsSigned(hi >> 1), (a.lo >> 1) | (hi << 31)};
}

// Room for "-9223372036854775808" and its 0 byte.
char s_itoa64Buffer[24];
}

int64& operator+=(int64& a, const int64& b)
{
    uint32_t lo = a.lo + b.lo;
    uint32_t carry = lo < a.lo ? 1u : 0u;
    a.hi = AsSigned(static_cast<uint32_t>(a.hi) + static_cast<uint32_t>(b.hi) + carry);
    a.lo = lo;
    return a;
}

int64 operator+(int64 a, const int64& b)
{
    return a += b;
}

int64& operator-=(int64& a, const int64& b)
{
    uint32_t borrow = a.lo < b.lo ? 1u : 0u;
    a.hi = AsSigned(static_cast<uint32_t>(a.hi) - static_cast<uint32_t>(b.hi) - borrow);
    a.lo -= b.lo;
    return a;
}

int64 operator-(int64 a, const int64& b)
{
    return a -= b;
}

void negate(int64& a)
{
    bool loWasZero = a.lo == 0;
    a.lo = 0u - a.lo;
    a.hi = AsSigned(~static_cast<uint32_t>(a.hi) + (loWasZero ? 1u : 0u));
}

int64 operator-(int64 a)
{
    negate(a);
    return a;
}

int64 umul64(uint32_t a, uint32_t b)
{
    uint32_t aLow = a & 0xFFFF, aHigh = a >> 16;
    uint32_t bLow = b & 0xFFFF, bHigh = b >> 16;
    uint32_t lowLow = aLow * bLow;
    uint32_t lowHigh = aLow * bHigh;
    uint32_t highLow = aHigh * bLow;
    uint32_t highHigh = aHigh * bHigh;

    // The two middle products straddle the words: their low halves go into lo, with carries.
    uint32_t middle = (lowLow >> 16) + (lowHigh & 0xFFFF) + (highLow & 0xFFFF);
    uint32_t lo = (lowLow & 0xFFFF) | (middle << 16);
    uint32_t hi = highHigh + (lowHigh >> 16) + (highLow >> 16) + (middle >> 16);
    return int64{AsSigned(hi), lo};
}

int64 mul64(int32_t a, int32_t b)
{
    return umul64(Magnitude(a), Magnitude(b));
}

int64& operator*=(int64& a, int n)
{
    uint32_t factor = static_cast<uint32_t>(n);
    int64 product = umul64(a.lo, factor);
    // lo * n taken unsigned counts lo * 2^32 too much for a negative n.
    uint32_t high = static_cast<uint32_t>(a.hi) * factor;
    if (n < 0)
        high -= a.lo;
    product.hi = AsSigned(static_cast<uint32_t>(product.hi) + high);
    a = product;
    return a;
}

int64 operator*(int64 a, int n)
{
    return a *= n;
}

int64& operator*=(int64& a, const int64& b)
{
    int64 product = umul64(a.lo, b.lo);
    uint32_t cross = static_cast<uint32_t>(a.hi) * b.lo + a.lo * static_cast<uint32_t>(b.hi);
    product.hi = AsSigned(static_cast<uint32_t>(product.hi) + cross);
    a = product;
    return a;
}

int64 operator*(int64 a, const int64& b)
{
    return a *= b;
}

bool operator==(const int64& a, const int64& b)
{
    return a.hi == b.hi && a.lo == b.lo;
}

bool operator<(const int64& a, const int64& b)
{
    if (a.hi != b.hi)
        return a.hi < b.hi;
    return a.lo < b.lo;
}

void div64(int64 a, int64 b, int64& quotient, int64& remainder)
{
    int sign;
    if (IsNegative(a))
    {
        negate(a);
        sign = -1;
        if (IsNegative(b))
        {
            negate(b);
            sign = 1;
        }
    }
    else
    {
        sign = IsZero(a) ? 0 : 1;
        if (IsNegative(b))
        {
            negate(b);
            if (sign != 0)
                sign = -1;
        }
    }

    uint64_t dividend = ToBits(a);
    uint64_t divisor = ToBits(b);
    if (divisor != 0 && divisor <= kLargestPlainDivisor)
    {
        // Here the restoring division below gives exactly the unsigned quotient and remainder,
        // which the processor's divider finds in a fraction of the time.
        quotient = FromBits(dividend / divisor);
        remainder = FromBits(dividend % divisor);
    }
    else
    {
        quotient = a;
        remainder = int64{0, 0};
        for (int step = 0; step < 64; ++step)
        {
            ShiftPairLeft(remainder, quotient);
            if (!(remainder < b))
            {
                remainder -= b;
                quotient.lo |= 1;
            }
        }
    }

    if (sign == -1)
    {
        negate(quotient);
        negate(remainder);
    }
}

int64& operator/=(int64& a, const int64& b)
{
    int64 remainder;
    div64(a, b, a, remainder);
    return a;
}

int64 operator/(int64 a, const int64& b)
{
    return a /= b;
}

int64& operator%=(int64& a, const int64& b)
{
    int64 quotient;
    div64(a, b, quotient, a);
    return a;
}

int64 operator%(int64 a, const int64& b)
{
    return a %= b;
}

uint32_t isqrt(uint32_t a)
{
    if (a <= 1)
        return a;
    uint32_t x = a / 2;
    for (;;)
    {
        uint32_t y = (x + a / x) / 2;
        if (!(y < x))
            return x;
        x = y;
    }
}

uint32_t isqrt(int64 a)
{
    if (a.hi < 0)
        return 0;
    if (a.hi == 0)
        return isqrt(a.lo);
    int64 x = HalfOf(a);
    for (;;)
    {
        int64 y = HalfOf(x + a / x);
        if (!(y < x))
            return x.lo;
        x = y;
    }
}

int64 atoi64(const char* text)
{
    int64 value{0, 0};
    if (text == nullptr)
        return value;

    bool negative = false;
    if (*text == '-')
    {
        negative = true;
        ++text;
    }
    else if (*text == '+')
    {
        ++text;
    }

    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        text += 2;
        for (;; ++text)
        {
            int digit;
            if (*text >= '0' && *text <= '9')
                digit = *text - '0';
            else if (*text >= 'A' && *text <= 'F')
                digit = *text - 'A' + 10;
            else if (*text >= 'a' && *text <= 'f')
                digit = *text - 'a' + 10;
            else
                break;
            value = value * 16 + MakeInt64(digit);
        }
    }
    else
    {
        for (; *text >= '0' && *text <= '9'; ++text)
            value = value * 10 + MakeInt64(*text - '0');
    }

    if (negative)
        negate(value);
    return value;
}

char* itoa64(char* buffer, int64 value)
{
    // Digits are written backwards from the end; the magnitude is divided unsigned so that the
    // most negative value prints as well.
    char* end = s_itoa64Buffer + sizeof s_itoa64Buffer - 1;
    char* text = end;
    *text = '\0';

    bool negative = IsNegative(value);
    uint64_t magnitude = ToBits(value);
    if (negative)
        magnitude = 0 - magnitude;
    do
    {
        *--text = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--text = '-';

    if (buffer == nullptr)
        return text;
    char* out = buffer;
    while ((*out++ = *text++) != '\0')
    {
    }
    return buffer;
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c, int32_t d)
{
    int64 product = mul64(a, b);
    if ((a < 0) != (b < 0))
        negate(product);
    int64 quotient = (product + MakeInt64(d)) / MakeInt64(c);
    return AsSigned(quotient.lo);
}

uint32_t mulDiv32(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    int64 quotient = (umul64(a, b) + int64{0, d}) / int64{0, c};
    return quotient.lo;
}
