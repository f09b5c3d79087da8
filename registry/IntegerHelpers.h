// Integer arithmetic shared by the filters, the packetizers and the clients' packet objects.
#pragma once

#include <cstdint>

// Integer part of sqrt(a*a + b*b), computed without floating point.
int iHypot(int32_t a, int32_t b);

// The bits of value under mask, moved so that the mask's lowest bit lands on the lowest bit of to:
// one field of a packed word carried over to its place in another. mask and to are not 0.
constexpr uint32_t MoveBits(uint32_t value, uint32_t mask, uint32_t to)
{
    const int from = __builtin_ctz(mask);
    const int at = __builtin_ctz(to);
    return at >= from ? (value & mask) << (at - from) : (value & mask) >> (from - at);
}
