// The multi-finger tap zone: short two-finger taps in the corners of a touchpad reach the plug-ins
// as events of custom zones. Two fingers on a diagonal pair of corners lifted within 250 ms send
// custom zone 3; two fingers in the top corners, one of them tapping again, send custom zone 2 or 1
// by where the resting finger is once 250 ms have passed. Only the "on" form of an event is sent.
#pragma once

#include "Zone.h"

#include <cstdint>

class CMultiFingerTapZone : public CZone
{
public:
    // Tap states: idle, one finger in a corner, a corner pair accepted, one finger of the pair left.
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kOneFinger = 1;
    static constexpr uint32_t kPairAccepted = 2;
    static constexpr uint32_t kOneLeft = 3;
    // Tap kinds: the top pair, a diagonal pair, the top pair accepted again; the two kinds fired
    // from a finger left of it (resting outside corner 1, in corner 1).
    static constexpr uint32_t kTopPair = 0;
    static constexpr uint32_t kDiagonal = 1;
    static constexpr uint32_t kTopPairAgain = 2;
    static constexpr uint32_t kRestingOutside = 3;
    static constexpr uint32_t kRestingInCorner1 = 4;
    // Events: custom zones 1, 2 and 3.
    static constexpr uint32_t kRestingOutsideEvent = 0x1010;
    static constexpr uint32_t kRestingInCorner1Event = 0x2010;
    static constexpr uint32_t kDiagonalEvent = 0x3010;
    // How long a tap may last; a finger of an accepted pair may move the tap distance.
    static constexpr uint32_t kTapMilliseconds = 250;
    // The sizes of the corners (width, height), corner 1 to 4.
    static constexpr int kCornerSizeItems[4][2] = {
        {0x1000012F, 0x10000130}, {0x1000012D, 0x1000012E}, {0x1000012B, 0x1000012C}, {0x10000129, 0x1000012A}};

    struct SCorner
    {
        int32_t loX = 0;
        int32_t loY = 0;
        int32_t hiX = 0;
        int32_t hiY = 0;
        // High bounds excluded.
        bool Contains(int32_t x, int32_t y) const { return loX <= x && x < hiX && loY <= y && y < hiY; }
    };

    CMultiFingerTapZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                        uint32_t deviceModeMask = kModeNormal | kModeButton);

    // Reads the corners once (later changes of the sizes do not reach this zone), then the zone
    // base's initialisation as type 35.
    int Initialize(uint32_t type) override;
    // The tap machine while the zone is active; the zone never calls its action.
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;
    void EndGesture(int flag) override;

    // The packet's point lies in corner 1, 2 or 3, or in corner 4 unless the sensor is an imaging one.
    bool IsInCorner(IQelPacket* packet) const;
    // Judges the touch-down points of fingers 0 and 1: accepts the pair or ends the gesture.
    void CheckTwoCorners(IQelPacket* packet);
    // Ends the gesture unless the packet's finger stays in a corner near its touch-down point.
    void CheckCornerHold(IQelPacket* packet);
    // Sends the event of the tap kind (none for kinds without one) and ends the gesture.
    void FireTap();

    const SCorner& GetCorner(int index) const { return m_Corners[index]; }
    uint32_t GetTapState() const { return m_ulTapState; }
    uint32_t GetTapKind() const { return m_ulTapKind; }

private:
    bool HasImagingSensor() const;
    void StepIdle(IQelPacket* packet, int32_t stroke, uint32_t now);
    void StepOneFinger(IQelPacket* packet, int32_t stroke, uint32_t elapsed);
    void StepPairAccepted(IQelPacket* packet, int32_t stroke, uint32_t elapsed);
    void StepOneLeft(IQelPacket* packet, int32_t stroke, uint32_t elapsed);
    // A lift of the whole pair: the diagonal tap fires within the tap time, anything else ends.
    void OnPairLifted(uint32_t elapsed);

    uint32_t m_ulStartTime = 0;
    uint32_t m_ulTapState = kIdle;
    uint32_t m_ulTapKind = kTopPair;
    SCorner m_Corners[4];
};
