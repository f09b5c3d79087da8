#include "StickScrollZone.h"

#include "Action.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "PluginActionView.h"
#include "QelPacket.h"
#include "ScrollAction.h"
#include "TrayView.h"

#include <cstdlib>

namespace
{
HWND EngineWindow() { return CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr; }

CAction* EngineAction(uint32_t type)
{
    return CEngineServices::Current() ? CEngineServices::Current()->GetAction(type) : nullptr;
}

// The accumulators wrap as 32-bit words do; the arithmetic is done unsigned to keep that defined.
int32_t Scaled(int32_t motion, uint32_t scale) { return static_cast<int32_t>(static_cast<uint32_t>(motion) * scale); }
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int64_t Magnitude(int32_t value) { return std::llabs(static_cast<int64_t>(value)); }
}  // namespace

CStickScrollZone::~CStickScrollZone()
{
    KillTimer(EngineWindow(), reinterpret_cast<uint64_t>(this));
}

int CStickScrollZone::Configure(uint32_t sliderScale, uint32_t actionFlags, uint32_t disabledGesturesMask,
                                uint32_t firstParameter, uint32_t actionType, CMultiLevelRegistryKey* keys,
                                SZoneFlags flags, uint32_t secondParameter)
{
    m_ulSliderScale = sliderScale;
    if (!CZone::Configure(actionFlags, disabledGesturesMask, firstParameter, actionType, keys, flags, secondParameter))
        return 0;
    const uint32_t current = m_ulSliderScale;
    ReadSetting(keys, L"SliderScale", &m_ulSliderScale, &current);
    return 1;
}

int CStickScrollZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    const uint32_t current = m_ulSliderScale;
    ReadSetting(keys, L"SliderScale", &m_ulSliderScale, &current);
    return CZone::LoadSettings(keys);
}

int CStickScrollZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (!CZone::SaveSettings(keys))
        return 0;
    return WriteSettingFallThrough(keys, L"SliderScale", m_ulSliderScale);
}

uint32_t CStickScrollZone::QuerySliderScale(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulSliderScale, L"SliderScale", defaultValue, keys);
}

int CStickScrollZone::SetScrollMode(int on, CPluginActionView* action)
{
    if (!action)
        return 0;
    if (on)
    {
        m_pScrollingAction = action;
        m_ulDirection = kNoDirection;
        m_lAccumulatorX = m_lAccumulatorY = 0;
    }
    m_bScrollMode = on;
    return 1;
}

void CStickScrollZone::SetForcedEnable(int on)
{
    SetUserZoneFlags(on ? (m_ulUserZoneFlags | kUserFlagForced) : (m_ulUserZoneFlags & ~kUserFlagForced), 1);
}

int CStickScrollZone::HandlePacket(IQelPacket*& packet, IQelPacket*& previous, int /*morePending*/)
{
    if (!IsEnabledInDeviceMode())
        return 0;
    // A previous packet without a time stamp is no motion of the stick yet.
    if (previous && PacketValue(previous, QEL_PACKET_SEQUENCE_NUMBER) != 0)
    {
        if (m_bButtonActionEnabled && !m_bScrollMode && packet &&
            (PacketBits(packet, QEL_PACKET_FINGER_STATE) & kScrollButtonBit) && m_pPluginAction)
            m_pPluginAction->RunAction(m_pDevice ? m_pDevice->GetHandle() : -1, 0, kStickScrollingCode, true);
        // The run above may just have switched scroll mode on.
        if (m_bScrollMode)
            ScrollStep(packet);
    }
    if ((m_ulActionFlags & kActionOnPacket) && m_pAction)
        return m_pAction->OnPacket(this, packet);
    return 0;
}

bool CStickScrollZone::IsCursorFlagSet()
{
    auto* scroll = dynamic_cast<CScrollAction*>(EngineAction(CScrollAction::kType));
    return scroll && scroll->CursorsAllowed(this);
}

void CStickScrollZone::ScrollStep(IQelPacket* packet)
{
    if (!m_pScrollingAction)
        return;
    const bool cursor = IsCursorFlagSet();
    const int32_t dx = PacketValue(packet, QEL_PACKET_DELTA_X);
    const int32_t dy = PacketValue(packet, QEL_PACKET_DELTA_Y);
    m_lAccumulatorX = Add(m_lAccumulatorX, Scaled(dx, m_ulSliderScale));
    m_lAccumulatorY = Add(m_lAccumulatorY, Scaled(dy, m_ulSliderScale));

    const bool nub = m_pDevice && m_pDevice->GetDevice() && m_pDevice->GetDeviceType() == CZoneDevice::kNubletType;
    const int32_t small = nub ? kNubSmallThreshold : kSmallThreshold;
    const int32_t large = nub ? kNubLargeThreshold : kLargeThreshold;
    // The axis already scrolling needs the small threshold, a switch to the other one the large.
    const bool horizontal = m_ulDirection == kXNegative || m_ulDirection == kXPositive;
    const bool vertical = m_ulDirection == kYPositive || m_ulDirection == kYNegative;
    const int32_t tx = vertical ? large : small;
    const int32_t ty = horizontal ? large : small;

    // Every packet that gets here puts the timeout off again.
    if (m_bButtonActionEnabled)
        SetTimer(EngineWindow(), reinterpret_cast<uint64_t>(this), kScrollTimeoutMs, &CStickScrollZone::OnScrollTimerProc);

    // A step consumes one threshold; an accumulator within its threshold (at it included) cuts
    // none, and without a step nothing is sent: resending the last direction would scroll without
    // motion, and direction 0 before the first step would stop scrolling.
    bool cut = false;
    if (Magnitude(m_lAccumulatorX) > Magnitude(m_lAccumulatorY))
    {
        if (m_lAccumulatorX < -tx)
            m_ulDirection = kXNegative, m_lAccumulatorX += tx, cut = true;
        else if (m_lAccumulatorX > tx)
            m_ulDirection = kXPositive, m_lAccumulatorX -= tx, cut = true;
        if (!cut)
            return;
        // With the scroll cursor shown, a clearly horizontal push drops the vertical drift.
        if (cursor && packet && Magnitude(dx) > 2 * Magnitude(dy))
            m_lAccumulatorY = Scaled(dy, m_ulSliderScale) / 2;
    }
    else
    {
        if (m_lAccumulatorY > ty)
            m_ulDirection = kYPositive, m_lAccumulatorY -= ty, cut = true;
        else if (m_lAccumulatorY < -ty)
            m_ulDirection = kYNegative, m_lAccumulatorY += ty, cut = true;
        if (!cut)
            return;
        if (cursor && packet && Magnitude(dy) > 2 * Magnitude(dx))
            m_lAccumulatorX = Scaled(dx, m_ulSliderScale) / 2;
    }

    if (!m_pScrollingAction->SetStickScrollType(m_ulDirection, m_pDevice) && m_bButtonActionEnabled)
    {
        m_bScrollMode = 0;
        if (m_pPluginAction)
            m_pPluginAction->RunAction(m_pDevice ? m_pDevice->GetHandle() : -1, 0, kStickScrollingCode, false);
    }
}

void CStickScrollZone::OnScrollTimer(HWND window)
{
    if (m_pScrollingAction)
        m_pScrollingAction->RunAction(m_pDevice ? m_pDevice->GetHandle() : -1, 0, kStickScrollingCode, false);
    if (auto* tray = dynamic_cast<CTrayView*>(EngineAction(CTrayView::kType)))
        tray->RefreshIcon();
    KillTimer(window, reinterpret_cast<uint64_t>(this));
}

void CStickScrollZone::OnScrollTimerProc(HWND window, uint32_t /*message*/, uint64_t timerId, uint32_t /*time*/)
{
    reinterpret_cast<CStickScrollZone*>(timerId)->OnScrollTimer(window);
}
