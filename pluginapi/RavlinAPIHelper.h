// Conversions between gesture identifiers, finger counts, gesture sets and directions, and the
// identifier of a custom zone.
#pragma once

#include <cstdint>

class CRavlinAPIHelper
{
public:
    static constexpr uint32_t kCustomZoneBit = 0x10;
    static constexpr uint32_t kGestureFingerBits = 0x700000;

    // Fingers of a gesture identifier; 1 for every other zone.
    static unsigned ZoneFingers(uint32_t zone)
    {
        switch (zone & kGestureFingerBits)
        {
        case 0x200000:
            return 3;
        case 0x400000:
            return 4;
        case 0x100000:
            return 2;
        default:
            return 1;
        }
    }

    // The gesture set of an identifier (0 two fingers, 1 three, 2 four), -1 for other zones.
    static int FingerIndex(uint32_t zone)
    {
        switch (zone & kGestureFingerBits)
        {
        case 0x100000:
            return 0;
        case 0x200000:
            return 1;
        case 0x400000:
            return 2;
        default:
            return -1;
        }
    }

    // The direction 0 to 7 of a gesture identifier; 0 for a custom zone and for a direction out of
    // range.
    static unsigned ZoneToGesture(uint32_t zone)
    {
        if (zone & kCustomZoneBit)
            return 0;
        const unsigned direction = (zone >> 12) & 0xFF;
        return direction < 8 ? direction : 0;
    }

    // The identifier of a direction in a set; any set but 1 and 2 is the two-finger one.
    static uint32_t GesturetoZone(unsigned direction, int set)
    {
        const uint32_t fingers = set == 1 ? 0x200000 : set == 2 ? 0x400000 : 0x100000;
        return fingers | (direction << 12);
    }

    // The identifier of custom zone number 0 to 255.
    static uint32_t CustomZoneID(unsigned number) { return ((number << 12) & 0xFF000) | kCustomZoneBit; }
};
