#include "MultiFingerTapZone.h"

#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "StrokeStates.h"
#include "TapDistance.h"

namespace
{
// The sensor's limits.
constexpr int kXMinimum = 0x10000119;
constexpr int kYMinimum = 0x1000011A;
constexpr int kXMaximum = 0x1000011B;
constexpr int kYMaximum = 0x1000011C;

uint32_t FingerCount(IQelPacket* packet) { return PacketBits(packet, QEL_PACKET_FINGERS) & 0xFF; }
}  // namespace

CMultiFingerTapZone::CMultiFingerTapZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                                         uint32_t deviceModeMask)
    : CZone(device, name, actionType, deviceModeMask)
{
    m_ulGestureState = kIdleGestureState;
}

int CMultiFingerTapZone::Initialize(uint32_t type)
{
    (void)type;
    for (SCorner& corner : m_Corners)
        corner = SCorner();
    if (m_pDevice && m_pDevice->GetDevice())
    {
        const int32_t xMin = m_pDevice->GetProperty(kXMinimum, 0);
        const int32_t yMin = m_pDevice->GetProperty(kYMinimum, 0);
        const int32_t xMax = m_pDevice->GetProperty(kXMaximum, 0);
        const int32_t yMax = m_pDevice->GetProperty(kYMaximum, 0);
        for (int i = 0; i < 4; ++i)
        {
            const int32_t width = m_pDevice->GetProperty(kCornerSizeItems[i][0], 0);
            const int32_t height = m_pDevice->GetProperty(kCornerSizeItems[i][1], 0);
            // Corners 1 and 4 lie on the X minimum, 1 and 2 on the Y minimum.
            const bool left = i == 0 || i == 3;
            const bool top = i == 0 || i == 1;
            SCorner& corner = m_Corners[i];
            corner.loX = left ? xMin : xMax - width;
            corner.hiX = left ? xMin + width : xMax;
            corner.loY = top ? yMin : yMax - height;
            corner.hiY = top ? yMin + height : yMax;
        }
    }
    return CZone::Initialize(35);
}

bool CMultiFingerTapZone::HasImagingSensor() const
{
    return m_pDevice && (static_cast<uint32_t>(m_pDevice->GetProperty(CZoneDevice::kCapabilitiesProperty, 0)) &
                         CZoneDevice::kImagingSensorCapability);
}

bool CMultiFingerTapZone::IsInCorner(IQelPacket* packet) const
{
    const int32_t x = PacketValue(packet, QEL_PACKET_X);
    const int32_t y = PacketValue(packet, QEL_PACKET_Y);
    for (int i = 0; i < 3; ++i)
        if (m_Corners[i].Contains(x, y))
            return true;
    return !HasImagingSensor() && m_Corners[3].Contains(x, y);
}

void CMultiFingerTapZone::CheckTwoCorners(IQelPacket* packet)
{
    IQelPacket* first = m_pDevice ? m_pDevice->TouchDownPacket(0) : nullptr;
    IQelPacket* second = m_pDevice ? m_pDevice->TouchDownPacket(1) : nullptr;
    bool in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = m_Corners[i].Contains(PacketValue(first, QEL_PACKET_X), PacketValue(first, QEL_PACKET_Y)) ||
                m_Corners[i].Contains(PacketValue(second, QEL_PACKET_X), PacketValue(second, QEL_PACKET_Y));
    const bool accepted = (in[0] && (in[1] || in[2])) || (in[1] && in[3] && !HasImagingSensor());
    if (!accepted)
    {
        EndGesture(1);
        return;
    }
    m_ulTapState = kPairAccepted;
    m_ulGestureState = 0;
    m_ulTapKind = in[0] && in[1] ? kTopPair : kDiagonal;
    m_ulStartTime = PacketBits(packet, QEL_PACKET_TIME_STAMP);
}

void CMultiFingerTapZone::CheckCornerHold(IQelPacket* packet)
{
    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    IQelPacket* down = m_pDevice && finger >= 0 && finger < CZoneDevice::kFingers
                           ? m_pDevice->TouchDownPacket(finger)
                           : nullptr;
    const int32_t xUnits = m_pDevice ? m_pDevice->GetProperty(CZoneDevice::kUnitsPerInchXProperty, 0) : 0;
    const int32_t yUnits = m_pDevice ? m_pDevice->GetProperty(CZoneDevice::kUnitsPerInchYProperty, 0) : 0;
    const bool holds = IsInCorner(packet) &&
                       IsWithinTapDistance(int64_t{PacketValue(packet, QEL_PACKET_X)} - PacketValue(down, QEL_PACKET_X), xUnits) &&
                       IsWithinTapDistance(int64_t{PacketValue(packet, QEL_PACKET_Y)} - PacketValue(down, QEL_PACKET_Y), yUnits);
    if (!holds)
        EndGesture(1);
}

void CMultiFingerTapZone::FireTap()
{
    const uint32_t event = m_ulTapKind == kRestingOutside     ? kRestingOutsideEvent
                           : m_ulTapKind == kRestingInCorner1 ? kRestingInCorner1Event
                           : m_ulTapKind == kDiagonal         ? kDiagonalEvent
                                                              : 0;
    if (event != 0)
    {
        const int32_t handle = m_pDevice ? m_pDevice->GetHandle() : -1;
        if (CEngineServices::Current())
            CEngineServices::Current()->SendPlugInEvent(handle, static_cast<TP_ZoneID>(event), 1);
    }
    EndGesture(1);
}

void CMultiFingerTapZone::EndGesture(int flag)
{
    (void)flag;
    m_ulGestureState = kIdleGestureState;
    m_ulTapState = kIdle;
    m_ulTapKind = kTopPair;
}

int CMultiFingerTapZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending)
{
    (void)previous, (void)morePending;
    if (!IsActive() || !m_pDevice)
        return 0;
    const int32_t stroke = m_pDevice->GetStrokeState();
    const uint32_t now = PacketBits(packet, QEL_PACKET_TIME_STAMP);
    const uint32_t elapsed = now - m_ulStartTime;
    switch (m_ulTapState)
    {
    case kIdle:
        StepIdle(packet, stroke, now);
        break;
    case kOneFinger:
        StepOneFinger(packet, stroke, elapsed);
        break;
    case kPairAccepted:
        StepPairAccepted(packet, stroke, elapsed);
        break;
    case kOneLeft:
        StepOneLeft(packet, stroke, elapsed);
        break;
    default:
        break;
    }
    return 0;
}

void CMultiFingerTapZone::StepIdle(IQelPacket* packet, int32_t stroke, uint32_t now)
{
    // A gesture starts only on the first packet of a stroke.
    if (m_pDevice->GetPreviousStrokeState() != StrokeStates::kIdle)
        return;
    if (stroke == StrokeStates::kOneFinger && IsInCorner(packet))
    {
        m_ulTapState = kOneFinger;
        m_ulStartTime = now;
    }
    else if (stroke == StrokeStates::kTwoFingers)
        CheckTwoCorners(packet);
}

void CMultiFingerTapZone::StepOneFinger(IQelPacket* packet, int32_t stroke, uint32_t elapsed)
{
    const uint32_t fingers = FingerCount(packet);
    if ((fingers != 1 && fingers != 2) || elapsed > kTapMilliseconds)
        EndGesture(1);
    else if (stroke == StrokeStates::kTwoFingers)
        CheckTwoCorners(packet);
}

void CMultiFingerTapZone::OnPairLifted(uint32_t elapsed)
{
    if (elapsed < kTapMilliseconds && m_ulTapKind == kDiagonal)
        FireTap();
    else
        EndGesture(1);
}

void CMultiFingerTapZone::StepPairAccepted(IQelPacket* packet, int32_t stroke, uint32_t elapsed)
{
    if (FingerCount(packet) > 2 || stroke > StrokeStates::kTwoFingersTogether)
        EndGesture(1);
    else if (stroke == StrokeStates::kIdle)
        OnPairLifted(elapsed);
    else if (stroke == StrokeStates::kOneFinger)
        m_ulTapState = kOneLeft;
    else if (stroke == StrokeStates::kTwoFingersDown)
        EndGesture(1);
    else if (stroke == StrokeStates::kTwoFingers)
    {
        if (elapsed >= kTapMilliseconds && m_ulTapKind == kDiagonal)
            EndGesture(1);
    }
    else if (stroke == StrokeStates::kTwoFingersTogether)
        CheckCornerHold(packet);
}

void CMultiFingerTapZone::StepOneLeft(IQelPacket* packet, int32_t stroke, uint32_t elapsed)
{
    if (stroke > StrokeStates::kTwoFingers)
        EndGesture(1);
    else if (stroke == StrokeStates::kIdle)
        OnPairLifted(elapsed);
    else if (stroke == StrokeStates::kOneFinger)
    {
        if (elapsed >= kTapMilliseconds && m_ulTapKind == kTopPairAgain)
        {
            const bool inCorner1 = m_Corners[0].Contains(PacketValue(packet, QEL_PACKET_X), PacketValue(packet, QEL_PACKET_Y));
            m_ulTapKind = inCorner1 ? kRestingInCorner1 : kRestingOutside;
            FireTap();
        }
    }
    else if (stroke == StrokeStates::kTwoFingers)
    {
        CheckTwoCorners(packet);
        if (m_ulTapKind == kDiagonal)
            EndGesture(1);
        if (m_ulGestureState == 0)
            m_ulTapKind = kTopPairAgain;
    }
}
