// The tap distance of the gesture zones: a finger that moved no more than 2354 micrometres along
// either axis from where it landed still taps.
#pragma once

#include <cmath>
#include <cstdint>

constexpr double kTapDistanceMicrometres = 2354;

// Whether d device units along an axis of unitsPerInch lie within the tap distance, measured in
// whole micrometres rounded half up. An axis whose resolution reads 0 gives no distance: within.
inline bool IsWithinTapDistance(int64_t d, int32_t unitsPerInch)
{
    if (unitsPerInch == 0)
        return true;
    return std::trunc(std::fabs(static_cast<double>(d)) * (25400.0 / unitsPerInch) + 0.5) <= kTapDistanceMicrometres;
}
