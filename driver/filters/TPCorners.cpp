// Corners of the pad: taps, held touches and touches ending in a corner fire the corner's action;
// a double tap in a corner switches the device on or off. Two- and three-finger taps carry actions
// of their own.
#include "TPFilter.h"

#include "FilterDevice.h"

namespace
{
const uint32_t kNoPositionMark = 8176;
const uint32_t kActionToggleDevice = 32;
const uint32_t kTouchHoldToDrag = 8;
}  // namespace

int CTPFilter::IsInCorner(int corner, uint32_t x, uint32_t y, uint32_t bottomRaise) const
{
    const int32_t px = static_cast<int32_t>(x);
    const int32_t py = static_cast<int32_t>(y);
    const int32_t raise = static_cast<int32_t>(bottomRaise);
    switch (corner)
    {
    case 0:
        return px < m_lTopLeftCornerX && py > m_lTopLeftCornerY ? 1 : 0;
    case 1:
        return px > m_lTopRightCornerX && py > m_lTopRightCornerY ? 1 : 0;
    case 2:
        return px < m_lBottomLeftCornerX && py < m_lBottomLeftCornerY + raise ? 1 : 0;
    case 3:
        return px > m_lBottomRightCornerX && py < m_lBottomRightCornerY + raise ? 1 : 0;
    default:
        return 0;
    }
}

uint32_t CTPFilter::CornerAction(int corner) const
{
    const uint32_t actions[4] = {m_ulTopLeftCornerAction, m_ulTopRightCornerAction, m_ulBottomLeftCornerAction,
                                 m_ulBottomRightCornerAction};
    return corner >= 0 && corner < 4 ? actions[corner] : 0;
}

uint32_t CTPFilter::CornerFlag(int corner) const
{
    const uint32_t flags[4] = {m_ulTopLeftCornerFlag, m_ulTopRightCornerFlag, m_ulBottomLeftCornerFlag,
                               m_ulBottomRightCornerFlag};
    return corner >= 0 && corner < 4 ? flags[corner] : 0;
}

void CTPFilter::DecodeTouch(SProcessedPacket* packet, uint32_t kind)
{
    if (m_XAxis.TouchDownPosition == kNoPositionMark || m_ulMaxFingers > 1)
        return;
    if (kind == kTouchHoldToDrag)
    {
        packet->FingerState |= eFSTapClick;
        AddActionToState(1, packet, 1);
        m_bTouchDecoded = 1;
        return;
    }
    if (m_bTouchDecoded)
        return;
    for (int corner = 0; corner < 4; ++corner)
    {
        if (CornerFlag(corner) != kind ||
            !IsInCorner(corner, m_XAxis.TouchDownPosition, m_YAxis.TouchDownPosition, 0))
            continue;
        packet->FingerState |= kCornerTapBits[corner];
        AddActionToState(CornerAction(corner), packet, 1);
        DoActionWhenDecodingTouch(CornerAction(corner));
    }
}

int CTPFilter::DecodeDoubleTap(uint32_t action, SProcessedPacket* packet)
{
    if (packet->TimeStamp - m_ulLastCornerTapTime <= m_ulDoubleTapWindow && action == m_ulLastCornerTapAction)
    {
        if (action == kActionToggleDevice && m_pDevice)
            m_pDevice->ToggleEnableDisableDeviceByTouchZone();
        m_ulLastCornerTapTime = 0;
        return 1;
    }
    m_ulLastCornerTapTime = packet->TimeStamp;
    m_ulLastCornerTapAction = action;
    return 0;
}

void CTPFilter::DoActionWhenDecodingTouch(uint32_t action)
{
    if (action == kActionToggleDevice && m_pDevice)
        m_pDevice->ToggleEnableDisableDeviceByTouchZone();
}

int CTPFilter::SetMultipleFingerTapAction(SProcessedPacket* packet)
{
    if (packet->FingerState & eFSTwoFingerTap)
    {
        AddActionToState((m_ulMultiFingerTapFlags & 0x3) == 0x3 ? m_ul2FingerTapAction : 0, packet, 1);
        return 1;
    }
    if (packet->FingerState & eFSThreeFingerTap)
    {
        AddActionToState(m_ul3FingerTapAction, packet, 1);
        return 1;
    }
    return 0;
}

int CTPFilter::IsEnableDisableTap()
{
    if (!m_bSecGestures || m_ulMaxFingers > 1)
        return 0;
    for (int corner = 0; corner < 4; ++corner)
        if (CornerFlag(corner) == 1 && CornerAction(corner) == kActionToggleDevice &&
            IsInCorner(corner, m_XAxis.TouchDownPosition, m_YAxis.TouchDownPosition, 0))
            return 1;
    return 0;
}
