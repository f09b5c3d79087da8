#include "CustomZoneTracker.h"

#include "DeviceQueries.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "PluginActionView.h"
#include "QelPacket.h"
#include "TapDistance.h"
#include "WindowManager.h"

#include <cstdlib>

namespace
{
uint32_t Now(IQelPacket* packet) { return PacketBits(packet, QEL_PACKET_TIME_STAMP); }

// FingerState bits of a finger on the first and the second bar.
constexpr uint32_t kFirstBarBit = 0x2000;
constexpr uint32_t kSecondBarBit = 0x400;
// FingerState bit of a pressed pad, whose release is the release click.
constexpr uint32_t kPressBit = 0x10000;
// The raw Z a bar reports when its finger has just left.
constexpr int32_t kBarLeftZ = 56;
}  // namespace

CCustomZoneTracker::CCustomZoneTracker(CZoneDevice* device) : m_pDevice(device) {}

bool CCustomZoneTracker::IsControlBar() const
{
    if (!m_pDevice)
        return false;
    const int32_t type = m_pDevice->GetDeviceType();
    return type == CZoneDevice::kControlBarType || type == CZoneDevice::kRgbControlBarType;
}

bool CCustomZoneTracker::IsPatternControlBar() const
{
    return IsControlBar() && m_pDevice->m_lLEDPatternSupport != 0 && m_pDevice->m_bMultiFingerGestures != 0;
}

bool CCustomZoneTracker::IsTouching(IQelPacket* packet) const
{
    const uint32_t bits = m_ulType == kFirstBar    ? kFirstBarBit
                          : m_ulType == kSecondBar ? kSecondBarBit
                                                   : (kFirstBarBit | kSecondBarBit);
    return (PacketBits(packet, QEL_PACKET_FINGER_STATE) & bits) != 0;
}

uint32_t CCustomZoneTracker::Lookup(tagPOINT point, uint32_t activation, ECustomZonePropertyToGetBy property) const
{
    CEngineServices* engine = CEngineServices::Current();
    if (!engine)
        return 0;
    const int device = m_pDevice ? m_pDevice->GetHandle() : -1;
    const int answer = engine->GetRavlinAPI().FindAndGetCustomZoneProperty(
        device, point, static_cast<EPluginActivationType>(activation), property);
    return answer == -1 ? 0 : static_cast<uint32_t>(answer);
}

bool CCustomZoneTracker::IsFar(tagPOINT point) const
{
    return std::abs(point.x - m_TouchDownPoint.x) >= kFarDistance || std::abs(point.y - m_TouchDownPoint.y) >= kFarDistance;
}

bool CCustomZoneTracker::IsBarSwitch(tagPOINT point) const
{
    const tagPOINT& down = m_TouchDownPoint;
    return (down.x == 0 && down.y != 0 && point.x != 0 && point.y == 0) ||
           (down.y == 0 && down.x != 0 && point.y != 0 && point.x == 0);
}

void CCustomZoneTracker::Restart(uint32_t now, tagPOINT point)
{
    m_ulStrokeStartTime = m_ulTouchTime = m_ulLastEventTime = now;
    m_ulRepeatInterval = 500;
    m_bMoved = m_bSecondFinger = 0;
    m_TouchDownPoint = point;
}

void CCustomZoneTracker::Queue(uint32_t value, tagPOINT point)
{
    m_bPendingEvent = 1;
    m_ulPendingValue = value;
    m_EventPoint = point;
}

void CCustomZoneTracker::QueueIfStill(uint32_t value, tagPOINT point)
{
    if (!m_bMoved || IsPatternControlBar())
        Queue(value, point);
}

void CCustomZoneTracker::EndOnLift(uint32_t activations, tagPOINT point)
{
    if (activations & kLiftAfterHold)
        QueueIfStill(kLiftAfterHold, point);
    m_ulState = 0;
}

uint32_t CCustomZoneTracker::TapWindow()
{
    return (CWindowManager::s_pInstance ? CWindowManager::s_pInstance->GetDoubleClickTime() : 0) + 100;
}

bool CCustomZoneTracker::IsWithinTapTime(tagPOINT point, tagPOINT touchDown, uint32_t endTime, uint32_t startTime,
                                         uint32_t limit) const
{
    if (endTime - startTime >= limit)
        return false;
    return !IsBeyondTapDistance(point, touchDown);
}

bool CCustomZoneTracker::IsTap(tagPOINT point, tagPOINT touchDown, uint32_t endTime, uint32_t startTime) const
{
    return IsWithinTapTime(point, touchDown, endTime, startTime, TapWindow());
}

bool CCustomZoneTracker::IsButtonClick(tagPOINT point, tagPOINT touchDown, uint32_t endTime, uint32_t startTime) const
{
    return IsWithinTapTime(point, touchDown, endTime, startTime, kButtonClickTime);
}

bool CCustomZoneTracker::IsBeyondTapDistance(tagPOINT point, tagPOINT touchDown) const
{
    int32_t unitsX = 2159, unitsY = 2388;
    if (m_pDevice)
    {
        unitsX = m_pDevice->GetProperty(CZoneDevice::kUnitsPerInchXProperty, 0);
        unitsY = m_pDevice->GetProperty(CZoneDevice::kUnitsPerInchYProperty, 0);
    }
    return !IsWithinTapDistance(int64_t{point.x} - touchDown.x, unitsX) ||
           !IsWithinTapDistance(int64_t{point.y} - touchDown.y, unitsY);
}

uint32_t CCustomZoneTracker::OnMovedAway(IQelPacket* current, tagPOINT point)
{
    uint32_t state = m_ulState;
    const uint32_t atTouchDown = ActivationsAt(m_TouchDownPoint);
    if ((atTouchDown & kMoveAway) && (m_bSecondFinger || ((atTouchDown & kRepeat) && !IsPatternControlBar())))
    {
        QueueIfStill(kMoveAway, m_TouchDownPoint);
        state = 9;
    }
    if (IsPatternControlBar() && m_bSecondFinger)
    {
        Restart(Now(current), point);
        return 1;
    }
    const uint32_t here = ActivationsAt(point);
    if (here & kLiftAfterHold)
        state = 9;
    if (here & (kSlideHold | kSlideRepeat))
    {
        Restart(Now(current), point);
        state = 7;
    }
    return state;
}

void CCustomZoneTracker::RunSlideHold(IQelPacket* current, IQelPacket* previous, uint32_t now, bool repeat)
{
    if (IsLiftEdge(current, previous) || !IsTouching(current))
        return EndOnLift(ActivationsAt(m_CurrentPoint), m_CurrentPoint);
    const tagPOINT point = m_CurrentPoint;
    const uint32_t here = ActivationsAt(point);
    if (!(here & (kSlideHold | kSlideRepeat)))
    {
        m_ulStrokeStartTime = m_ulTouchTime = m_ulLastEventTime = now;
        m_ulRepeatInterval = 500;
    }
    if (IsFar(point))
        m_ulState = OnMovedAway(current, point);
    if (here & kSlideHold)
        if (const uint32_t hold = HoldValue(point, kSlideHold))
            m_ulHoldTime = hold;
    if (!repeat)
    {
        if (now - m_ulLastEventTime >= m_ulHoldTime)
        {
            m_ulLastEventTime = now;
            if (here & kSlideHold)
            {
                Queue(kSlideHold, point);
                m_ulState = 9;
            }
            if (here & kSlideRepeat)
                m_ulState = 8;
        }
        return;
    }
    if (here & kSlideRepeat)
    {
        if (const uint32_t interval = RepeatValue(point, kSlideRepeat))
            m_ulRepeatInterval = interval;
        if (now - m_ulLastEventTime >= m_ulRepeatInterval)
        {
            Queue(kSlideRepeat, m_TouchDownPoint);
            m_ulLastEventTime = now;
        }
    }
}

void CCustomZoneTracker::Update(IQelPacket* current, IQelPacket* previous, tagPOINT point, uint32_t type, uint32_t mode)
{
    m_ulType = type;
    m_bPendingEvent = 0;
    m_ulPendingValue = 0;
    const uint32_t fingerState = PacketBits(current, QEL_PACKET_FINGER_STATE);
    if (IsControlBar() && !IsPatternControlBar())
    {
        if (fingerState & kFirstBarBit)
            point.y = 0;
        else if (fingerState & kSecondBarBit)
            point.x = 0;
    }
    else if (IsPatternControlBar())
    {
        // A bar whose finger left reports no position and the lift's Z in the packet before.
        const int positionId = type == kFirstBar ? QEL_PACKET_RAW_X : QEL_PACKET_RAW_Y;
        const int zId = type == kFirstBar ? QEL_PACKET_RAW_Z : QEL_PACKET_RAW_W;
        if ((type == kFirstBar || type == kSecondBar) &&
            (!current || (PacketBits(current, positionId) == 0 && PacketBits(current, zId) == 0)) &&
            static_cast<int32_t>(PacketBits(previous, zId)) == kBarLeftZ)
            m_ulState = 0;
    }
    CEngineServices* engine = CEngineServices::Current();
    CPluginActionView* pluginAction = engine ? engine->GetPluginAction() : nullptr;
    if ((m_pDevice && m_pDevice->GetStrokeState() == 16) || (pluginAction && pluginAction->m_bSliding))
        m_bMoved = 1;

    const uint32_t now = Now(current);
    if (IsTouching(current))
    {
        m_CurrentPoint = point;
        const int32_t count = PacketFingerCount(current);
        const int32_t before = previous ? PacketFingerCount(previous) : 0;
        if (count >= 2 && (!previous || before < count) && m_ulState != 0)
        {
            m_bSecondFinger = 1;
            // A second finger ends the slide of the bar's slider zone.
            CZone* slider = m_pDevice ? m_pDevice->FindZone(type == kFirstBar ? L"Slider0 Zone" : L"Slider1 Zone") : nullptr;
            int32_t claimed = 0;
            if (slider && slider->GetCustomZoneProperty(4, &claimed) && claimed)
                slider->SetCustomZoneProperty(4, 0);
        }
        if (count < 2 && previous && before >= 2 && IsFar(point))
            m_ulState = OnMovedAway(current, point);
    }
    const uint32_t u = ActivationsAt(m_CurrentPoint);
    m_EventPoint = point;

    const bool touched = IsTouchEdge(current, previous);
    const bool lifted = IsLiftEdge(current, previous);
    const bool buttonNow = IsButtonActive(current) != 0;
    const bool buttonBefore = IsButtonActive(previous) != 0;
    switch (m_ulState)
    {
    case 0:
        if (touched || (buttonNow && !buttonBefore))
        {
            Restart(now, m_CurrentPoint);
            m_ulState = 1;
            if (!touched)
            {
                m_ulState = 11;
                if (u & (kButtonHold | 0x40000))
                    m_ulButtonHoldTime = HoldValue(m_CurrentPoint, (u & kButtonHold) ? kButtonHold : 0x40000);
                if (u & 0x11000)
                {
                    Queue((u & 0x1000) ? 0x1000 : 0x10000, m_TouchDownPoint);
                    m_ulState = 12;
                }
            }
        }
        break;
    case 1:
        if (lifted)
        {
            const uint32_t atLift = ActivationsAt(point);
            if ((atLift & 0x300) ||
                ((atLift & 0x403) && IsTap(m_CurrentPoint, m_TouchDownPoint, Now(previous), m_ulTouchTime)))
            {
                m_lFingerCountAtLift = PacketFingerCount(previous);
                if (atLift & (kTwoFingerDoubleTap | kDoubleTap))
                    m_ulState = 2;
                else if (atLift & kReleaseClick)
                    m_ulState = 10;
                else
                {
                    Queue((atLift & kTap) ? kTap : kTapAlternate, m_TouchDownPoint);
                    m_ulState = 0;
                }
            }
        }
        else if (!IsTouching(current) && !buttonNow)
            m_ulState = 0;
        else if (IsBarSwitch(point))
            m_ulState = 0;
        else if (IsFar(point) && !buttonNow)
            m_ulState = OnMovedAway(current, point);
        else if (u & (kHold | kRepeat | kLiftAfterHold))
        {
            if (u & kHold)
                if (const uint32_t hold = HoldValue(m_CurrentPoint, kHold))
                    m_ulHoldTime = hold;
            if (now - m_ulLastEventTime >= m_ulHoldTime)
            {
                if (u & kLiftAfterHold)
                    m_ulState = 9;
                if (u & kHold)
                {
                    Queue(kHold, m_TouchDownPoint);
                    m_ulLastEventTime = now;
                    m_ulState = 5;
                }
                if (u & kRepeat)
                    m_ulState = 6;
            }
        }
        break;
    case 2:
        if (touched)
        {
            if (!IsBeyondTapDistance(m_CurrentPoint, m_TouchDownPoint))
                m_ulState = 3;
            else
            {
                if (u & kTap)
                    Queue(kTap, m_TouchDownPoint);
                Restart(now, m_CurrentPoint);
                m_ulState = 1;
            }
        }
        else if ((u & kTap) && now - m_ulTouchTime >= TapWindow())
        {
            Queue(kTap, m_TouchDownPoint);
            m_ulState = 0;
        }
        break;
    case 3:
        if (lifted)
        {
            if (IsTap(m_CurrentPoint, m_TouchDownPoint, Now(previous), m_ulTouchTime))
                Queue(m_lFingerCountAtLift == 2 && PacketFingerCount(previous) == 2 ? kTwoFingerDoubleTap : kDoubleTap,
                      m_TouchDownPoint);
            m_ulState = 0;
        }
        break;
    case 5:
        if (lifted)
            EndOnLift(u, m_CurrentPoint);
        break;
    case 6:
        if (lifted || !IsTouching(current))
        {
            if (IsTouching(current) && IsBarSwitch(point))
                m_ulState = 9;
            else
                EndOnLift(u, m_CurrentPoint);
        }
        else if (IsFar(point))
            m_ulState = OnMovedAway(current, point);
        else if (u & kRepeat)
        {
            if (const uint32_t interval = RepeatValue(m_TouchDownPoint, kRepeat))
                m_ulRepeatInterval = interval;
            if (now - m_ulLastEventTime >= m_ulRepeatInterval)
            {
                Queue(kRepeat, m_CurrentPoint);
                m_ulLastEventTime = now;
            }
        }
        break;
    case 7:
        RunSlideHold(current, previous, now, false);
        break;
    case 8:
        RunSlideHold(current, previous, now, true);
        break;
    case 9:
        if (lifted)
            EndOnLift(u, m_TouchDownPoint);
        break;
    case 10:
        if ((PacketBits(previous, QEL_PACKET_FINGER_STATE) & kPressBit) && !(fingerState & kPressBit) &&
            (u & kReleaseClick))
        {
            Queue(kReleaseClick, m_TouchDownPoint);
            m_ulState = 0;
        }
        break;
    case 11:
        if (buttonBefore && !buttonNow)
        {
            if (IsButtonClick(m_CurrentPoint, m_TouchDownPoint, Now(previous), m_ulTouchTime))
            {
                if (u & 0x88000)
                    Queue(((u & 0x80000) && mode) ? 0x80000 : kButtonClick, m_TouchDownPoint);
            }
            else if (u & 0x22000)
                Queue(((u & 0x20000) && mode) ? 0x20000 : 0x2000, m_TouchDownPoint);
            m_ulState = 0;
        }
        else if (buttonNow && !m_bMoved && (u & 0x55000) && now - m_ulLastEventTime >= m_ulButtonHoldTime)
        {
            Queue(((u & 0x40000) && mode) ? 0x40000 : kButtonHold, m_TouchDownPoint);
            m_ulLastEventTime = now;
            m_ulState = 12;
        }
        break;
    case 12:
        if (buttonBefore && !buttonNow)
            m_ulState = 0;
        break;
    case 4:
        break;
    default:
        m_ulState = 0;
        break;
    }
    Send();
}

void CCustomZoneTracker::Send()
{
    CEngineServices* engine = CEngineServices::Current();
    if (!engine)
        return;
    const int device = m_pDevice ? m_pDevice->GetHandle() : -1;
    if (m_pDevice && m_pDevice->IsTheaterPad() && (m_ulPendingValue == kTap || m_ulPendingValue == kDoubleTap))
    {
        const uint32_t zone = Lookup(m_EventPoint, m_ulPendingValue, ECustomZoneProperty_ZoneID);
        const int action = engine->GetRavlinAPI().GetPlugInActionID(device, zone, L"Ravlin");
        m_pDevice->SendZoneMessage(kTheaterTapMessage, action, 0);
    }
    if (!m_bPendingEvent)
        return;
    const uint32_t zone = Lookup(m_EventPoint, m_ulPendingValue, ECustomZoneProperty_ZoneID);
    if (zone == 0)
        return;
    engine->SendPlugInEvent(device, static_cast<TP_ZoneID>(zone), 1);
    engine->SendPlugInEvent(device, static_cast<TP_ZoneID>(zone), 0);
}
