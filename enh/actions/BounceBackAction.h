// The bounce-back action (action type 11): armed by a touch, it watches the pointer reach an edge
// of the screen and tells the driver at which edges the coasting pointer must bounce, through the
// device's momentum-bounce item (0x1 stops the pointer, 0x2 and 0x4 bounce it horizontally, 0x8
// and 0x10 vertically).
#pragma once

#include "Action.h"

class CBounceBackAction : public CAction
{
public:
    static constexpr uint32_t kType = 11;
    // The driver's momentum-bounce item, and its values.
    static constexpr int kMomentumBounceProperty = 0x10002A6;
    static constexpr uint32_t kStop = 0x1;
    static constexpr uint32_t kRightEdge = 0x2;
    static constexpr uint32_t kLeftEdge = 0x4;
    static constexpr uint32_t kTopEdge = 0x8;
    static constexpr uint32_t kBottomEdge = 0x10;
    // UserZoneFlags bit of a zone that bounces; without it the pointer stops at the border.
    static constexpr uint32_t kUserFlagBounce = 0x2;

    CBounceBackAction()
        : CAction(kType), m_lLeft(0), m_lTop(0), m_lRight(0), m_lBottom(0), m_lLeftThreshold(0), m_lTopThreshold(0),
          m_lRightThreshold(0), m_lBottomThreshold(0), m_bArmed(0), m_ulLastMask(0)
    {
    }

    // Arms the action with the screen and the edge distances of the moment; armed already, nothing
    // changes. 1.
    int OnExtendedDown(CZone* zone, IQelPacket*& packet) override;
    // Disarm: 4.
    int OnContactDown(CZone* zone, IQelPacket*& packet) override;
    int OnExtendedUp(CZone* zone, IQelPacket*& packet) override;
    // With the pointer on the screen's border, writes the edges it is near to the zone's device
    // when they changed (or a stop on every such packet for a zone that does not bounce). 4.
    int OnPacket(CZone* zone, IQelPacket*& packet) override;

    int IsArmed() const { return m_bArmed; }
    uint32_t GetLastMask() const { return m_ulLastMask; }
    // The edges of a pointer position, by the thresholds.
    uint32_t EdgeMask(int32_t x, int32_t y) const;

private:
    int32_t m_lLeft;
    int32_t m_lTop;
    int32_t m_lRight;
    int32_t m_lBottom;
    int32_t m_lLeftThreshold;
    int32_t m_lTopThreshold;
    int32_t m_lRightThreshold;
    int32_t m_lBottomThreshold;
    int32_t m_bArmed;
    uint32_t m_ulLastMask;
};
