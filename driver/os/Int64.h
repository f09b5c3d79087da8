// A 64-bit integer kept as two 32-bit words, with the arithmetic the filters and the driver core do
// on it. Everything wraps modulo 2^64; nothing allocates, locks or traps.
#pragma once

#include <cstdint>

// Value = hi * 2^32 + lo. A plain record, passed and returned by value.
struct int64
{
    int32_t hi;
    uint32_t lo;
};

// The record of a 32-bit signed value: high word its sign extension.
inline int64 MakeInt64(int32_t value)
{
    return int64{value < 0 ? -1 : 0, static_cast<uint32_t>(value)};
}

int64& operator+=(int64& a, const int64& b);
int64 operator+(int64 a, const int64& b);
int64& operator-=(int64& a, const int64& b);
int64 operator-(int64 a, const int64& b);

// Two's complement in place; unary minus returns the negated copy.
void negate(int64& a);
int64 operator-(int64 a);

// Exact unsigned product of two 32-bit words.
int64 umul64(uint32_t a, uint32_t b);
// Product of the magnitudes |a| and |b|: never negative.
int64 mul64(int32_t a, int32_t b);

int64& operator*=(int64& a, int n);
int64 operator*(int64 a, int n);
int64& operator*=(int64& a, const int64& b);
int64 operator*(int64 a, const int64& b);

bool operator==(const int64& a, const int64& b);
// hi compared signed, then lo unsigned.
bool operator<(const int64& a, const int64& b);

// Signed long division. The remainder takes the sign of the quotient (7 / -2 is -3 remainder -1).
// A divisor of 0 gives the quotient all ones (-1, or 1 for a negative dividend) and the dividend
// as remainder.
void div64(int64 a, int64 b, int64& quotient, int64& remainder);
int64& operator/=(int64& a, const int64& b);
int64 operator/(int64 a, const int64& b);
int64& operator%=(int64& a, const int64& b);
int64 operator%(int64 a, const int64& b);

// Floor of the square root.
uint32_t isqrt(uint32_t a);
// Floor of the square root of a non-negative value; 0 for a negative one.
uint32_t isqrt(int64 a);

// Decimal, or hexadecimal after "0x"/"0X", with an optional sign; the first other character ends
// the number. No overflow check. A null text gives 0.
int64 atoi64(const char* text);

// Decimal text of the value. It is built in one buffer of the module that the next call overwrites;
// with a non-null buffer the text is copied there (room for 20 characters and the 0 byte) and that
// buffer is returned.
char* itoa64(char* buffer, int64 value);

// (a * b + d) / c with the signed 64-bit product, as the low word.
int32_t mulDiv(int32_t a, int32_t b, int32_t c, int32_t d);
// (a * b + d) / c unsigned, as the low word.
uint32_t mulDiv32(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
