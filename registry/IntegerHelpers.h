// Integer arithmetic shared by the filters and the packetizers, which run without floating point.
#pragma once

#include <cstdint>

// Integer part of sqrt(a*a + b*b), computed without floating point.
int iHypot(int32_t a, int32_t b);
