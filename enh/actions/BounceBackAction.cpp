#include "BounceBackAction.h"

#include "ActionServices.h"
#include "ZoneDevice.h"
#include "QelDevice.h"
#include "Zone.h"

int CBounceBackAction::OnExtendedDown(CZone*, IQelPacket*&)
{
    if (m_bArmed)
        return kActed;
    CActionServices& services = Services();
    m_bArmed = 1;
    m_ulLastMask = 0;
    m_lLeft = 0;
    m_lTop = 0;
    m_lRight = services.GetSystemMetric(CActionServices::kScreenWidth) - 1;
    m_lBottom = services.GetSystemMetric(CActionServices::kScreenHeight) - 1;
    // A pointer within a window border and half a scroll bar of an edge is at that edge.
    const int32_t horizontal = services.GetSystemMetric(CActionServices::kBorderWidth) +
                               (services.GetSystemMetric(CActionServices::kVerticalScrollBarWidth) + 1) / 2;
    const int32_t vertical = services.GetSystemMetric(CActionServices::kBorderHeight) +
                             (services.GetSystemMetric(CActionServices::kHorizontalScrollBarHeight) + 1) / 2;
    m_lLeftThreshold = m_lRightThreshold = horizontal;
    m_lTopThreshold = m_lBottomThreshold = vertical;
    return kActed;
}

int CBounceBackAction::OnContactDown(CZone*, IQelPacket*&)
{
    m_bArmed = 0;
    return kNotActed;
}

int CBounceBackAction::OnExtendedUp(CZone*, IQelPacket*&)
{
    m_bArmed = 0;
    return kNotActed;
}

uint32_t CBounceBackAction::EdgeMask(int32_t x, int32_t y) const
{
    // Differences in 64 bits: a far-off position must not wrap into a near one.
    uint32_t mask = 0;
    if (m_lLeft <= x && int64_t{x} - m_lLeft < m_lLeftThreshold)
        mask |= kLeftEdge;
    if (x <= m_lRight && int64_t{m_lRight} - x < m_lRightThreshold)
        mask |= kRightEdge;
    if (m_lTop <= y && int64_t{y} - m_lTop < m_lTopThreshold)
        mask |= kTopEdge;
    if (y <= m_lBottom && int64_t{m_lBottom} - y < m_lBottomThreshold)
        mask |= kBottomEdge;
    return mask;
}

int CBounceBackAction::OnPacket(CZone* zone, IQelPacket*&)
{
    if (!m_bArmed || !zone)
        return kNotActed;
    POINT point{0, 0};
    if (!Services().GetCursorPos(&point))
        return kNotActed;
    // The pointer may sit past the last pixel while the screen changes size.
    const int32_t x = point.x > m_lRight ? m_lRight : point.x;
    const int32_t y = point.y > m_lBottom ? m_lBottom : point.y;
    if (x != m_lLeft && x != m_lRight && y != m_lTop && y != m_lBottom)
        return kNotActed;
    const uint32_t mask = EdgeMask(x, y);

    CZoneDevice* managed = zone->GetDevice();
    IQelDevice* device = managed ? managed->GetDevice() : nullptr;
    if (!device)
        return kNotActed;
    if (!(zone->QueryUserZoneFlags() & kUserFlagBounce))
    {
        device->SetProperty(kMomentumBounceProperty, static_cast<int>(kStop));
        return kNotActed;
    }
    if (mask != m_ulLastMask)
    {
        device->SetProperty(kMomentumBounceProperty, static_cast<int>(mask));
        m_ulLastMask = mask;
    }
    return kNotActed;
}
