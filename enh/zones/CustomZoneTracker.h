// Follows one finger, or one bar of a control bar, through the custom zones that plug-ins registered
// with the plug-in library, and turns taps, double taps, holds, repeats, slides out of a zone and
// button presses inside those zones into plug-in events: the identifier of the custom zone at the
// event point whose activation is the event, sent on and then off. Times are packet time stamps in
// milliseconds; every time-out is noticed on the next packet.
#pragma once

#include "RavlinAPIExports.h"
#include "WinHelpers.h"

#include <cstdint>

class CZoneDevice;
class IQelPacket;

class CCustomZoneTracker
{
public:
    // Tracker types: any finger, the first bar, the second bar of a control bar.
    static constexpr uint32_t kAnyFinger = 0;
    static constexpr uint32_t kFirstBar = 1;
    static constexpr uint32_t kSecondBar = 2;
    // Activation values of custom zones.
    static constexpr uint32_t kTap = 0x1;
    static constexpr uint32_t kDoubleTap = 0x2;
    static constexpr uint32_t kHold = 0x4;
    static constexpr uint32_t kRepeat = 0x8;
    static constexpr uint32_t kLiftAfterHold = 0x10;
    static constexpr uint32_t kSlideHold = 0x20;
    static constexpr uint32_t kSlideRepeat = 0x40;
    static constexpr uint32_t kMoveAway = 0x80;
    static constexpr uint32_t kTapAlternate = 0x100;
    static constexpr uint32_t kReleaseClick = 0x200;
    static constexpr uint32_t kTwoFingerDoubleTap = 0x400;
    static constexpr uint32_t kButtonClick = 0x8000;
    static constexpr uint32_t kButtonHold = 0x4000;
    // The button click's time limit, and how far (device units) a finger moves before it counts as
    // gone from its zone.
    static constexpr uint32_t kButtonClickTime = 251;
    static constexpr int32_t kFarDistance = 1000;
    // The window message that tells a theater pad's zones about a tap's plug-in action.
    static constexpr uint32_t kTheaterTapMessage = 0x8024;

    explicit CCustomZoneTracker(CZoneDevice* device = nullptr);

    // One step for the packet and the last one of its finger, at point (device units); mode is the
    // owning zone's gated user flag, which selects the alternative button activations.
    void Update(IQelPacket* current, IQelPacket* previous, tagPOINT point, uint32_t type, uint32_t mode);

    // Short enough (endTime - startTime below the double-click time + 100 ms) and near enough.
    bool IsTap(tagPOINT point, tagPOINT touchDown, uint32_t endTime, uint32_t startTime) const;
    // More than the tap distance apart on either axis.
    bool IsBeyondTapDistance(tagPOINT point, tagPOINT touchDown) const;
    // The tap test with the button click's time limit.
    bool IsButtonClick(tagPOINT point, tagPOINT touchDown, uint32_t endTime, uint32_t startTime) const;
    // The state after the finger left its touch-down zone.
    uint32_t OnMovedAway(IQelPacket* current, tagPOINT point);
    bool IsTouching(IQelPacket* packet) const;
    bool IsTouchEdge(IQelPacket* current, IQelPacket* previous) const { return IsTouching(current) && !IsTouching(previous); }
    bool IsLiftEdge(IQelPacket* current, IQelPacket* previous) const { return IsTouching(previous) && !IsTouching(current); }

    uint32_t GetState() const { return m_ulState; }
    void SetState(uint32_t state) { m_ulState = state; }

    uint32_t m_ulStrokeStartTime = 0;
    uint32_t m_ulHoldTime = 500;
    uint32_t m_ulButtonHoldTime = 500;
    uint32_t m_ulRepeatInterval = 500;
    uint32_t m_ulTouchTime = 0;
    tagPOINT m_TouchDownPoint = {0, 0};
    tagPOINT m_CurrentPoint = {0, 0};
    int32_t m_bMoved = 0;
    int32_t m_bSecondFinger = 0;
    uint32_t m_ulState = 0;
    int32_t m_bPendingEvent = 0;
    uint32_t m_ulPendingValue = 0;
    uint32_t m_ulType = 0;
    uint32_t m_ulLastEventTime = 0;
    tagPOINT m_EventPoint = {0, 0};
    int32_t m_lFingerCountAtLift = 0;
    CZoneDevice* m_pDevice;

private:
    // The custom-zone answer of the plug-in library. A device it keeps no table for answers -1,
    // which means there are no custom zones: 0 then.
    uint32_t Lookup(tagPOINT point, uint32_t activation, ECustomZonePropertyToGetBy property) const;
    uint32_t ActivationsAt(tagPOINT point) const { return Lookup(point, 0, ECustomZoneProperty_ActivationType); }
    uint32_t HoldValue(tagPOINT point, uint32_t activation) const
    {
        return Lookup(point, activation, ECustomZoneProperty_HoldInterval);
    }
    uint32_t RepeatValue(tagPOINT point, uint32_t activation) const
    {
        return Lookup(point, activation, ECustomZoneProperty_RepeatInterval);
    }
    // A control bar with LED patterns and multi-finger gestures, whose bars the tracker follows apart.
    bool IsPatternControlBar() const;
    bool IsControlBar() const;
    bool IsFar(tagPOINT point) const;
    bool IsBarSwitch(tagPOINT point) const;
    void Restart(uint32_t now, tagPOINT point);
    void Queue(uint32_t value, tagPOINT point);
    void QueueIfStill(uint32_t value, tagPOINT point);
    // The lift that ends a hold: the lift event where the activations have it, then idle.
    void EndOnLift(uint32_t activations, tagPOINT point);
    // The double-click window of the window manager plus 100 ms.
    static uint32_t TapWindow();
    bool IsWithinTapTime(tagPOINT point, tagPOINT touchDown, uint32_t endTime, uint32_t startTime,
                         uint32_t limit) const;
    void Send();
    // The rows of the states that look at the point again (7 and 8).
    void RunSlideHold(IQelPacket* current, IQelPacket* previous, uint32_t now, bool repeat);
};
