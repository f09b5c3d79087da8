// The stroke states of a managed device, numbered as the stroke state machine sets them and as the
// zones' gates test them.
#pragma once

#include <cstdint>

namespace StrokeStates
{
enum : int32_t
{
    kIdle = 0,
    kOneFinger = 1,
    kTwoFingersDown = 3,
    kTwoFingers = 4,
    kTwoFingersTogether = 5,
    kPinch = 6,
    kTwist = 7,
    kThreeFingersDown = 8,
    kThreeFingers = 9,
    kThreeFingerPress = 10,
    kThreeFingersMoved = 11,
    kFourFingersDown = 12,
    kFourFingers = 13,
    kFourFingersEnded = 14,
    kIgnoreUntilLift = 15,
    kZoneGesture = 16,
    kPalmCover = 17,
    kEdgePull = 18,
    kMagnifier = 19,
    kButtonArea = 20,
    kTwoFingersAsOne = 21,
    kButtonAreaZone = 22,
};
}
