#include "MagnifierZone.h"

#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "TapDistance.h"
#include "WindowManager.h"

namespace
{
constexpr int32_t kSecondFinger = 1;
}  // namespace

// ---- The second-finger double tap ----

bool CSecondFingerDoubleTap::IsNearFirstLanding(IQelPacket* packet) const
{
    const int32_t xUnits =
        m_pDevice ? m_pDevice->GetProperty(CZoneDevice::kUnitsPerInchXProperty, 0) : kDefaultUnitsPerInchX;
    const int32_t yUnits =
        m_pDevice ? m_pDevice->GetProperty(CZoneDevice::kUnitsPerInchYProperty, 0) : kDefaultUnitsPerInchY;
    return IsWithinTapDistance(int64_t{PacketValue(packet, QEL_PACKET_X)} - m_lLandingX, xUnits) &&
           IsWithinTapDistance(int64_t{PacketValue(packet, QEL_PACKET_Y)} - m_lLandingY, yUnits);
}

uint32_t CSecondFingerDoubleTap::Update(IQelPacket* packet, int32_t strokeState)
{
    const uint32_t fingers = PacketBits(packet, QEL_PACKET_FINGERS) & 0xFF;
    const uint32_t now = PacketBits(packet, QEL_PACKET_TIME_STAMP);
    const bool secondFinger = PacketValue(packet, QEL_PACKET_FINGER_INDEX) == kSecondFinger;
    switch (m_ulState)
    {
    case kIdle:
        if (strokeState == 1)
            m_ulState = kResting;
        break;
    case kResting:
        if (fingers == 2 && secondFinger)
        {
            m_ulState = kFirstTapDown;
            m_lLandingX = PacketValue(packet, QEL_PACKET_X);
            m_lLandingY = PacketValue(packet, QEL_PACKET_Y);
            m_ulLandingTime = now;
        }
        else if (fingers != 1 && fingers != 2)
            m_ulState = kIdle;
        break;
    case kFirstTapDown:
    case kSecondTapDown:
        if (now - m_ulLandingTime >= kTapMilliseconds)
            m_ulState = kIdle;
        else if (fingers == 1)
        {
            if (m_ulState == kFirstTapDown)
                m_ulLiftTime = now;
            m_ulState = m_ulState == kFirstTapDown ? kFirstTapUp : kRecognised;
        }
        else if (fingers != 2)
            m_ulState = kIdle;
        break;
    case kFirstTapUp:
    {
        CWindowManager* windowManager = CWindowManager::s_pInstance;
        if (!windowManager || now - m_ulLiftTime >= windowManager->GetDoubleClickTime())
            m_ulState = kTooLate;
        else if (fingers == 2 && secondFinger)
        {
            if (IsNearFirstLanding(packet))
            {
                m_ulState = kSecondTapDown;
                m_ulLandingTime = now;
            }
            else
                m_ulState = kIdle;
        }
        else if (fingers != 1 && fingers != 2)
            m_ulState = kIdle;
        break;
    }
    default:
        m_ulState = kIdle;
        break;
    }
    return m_ulState;
}

// ---- The zone ----

CMagnifierZone::CMagnifierZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                               uint32_t deviceModeMask)
    : CRegionZone(device, name, actionType, deviceModeMask), m_DoubleTap(device)
{
}

CMagnifierZone::~CMagnifierZone() { EndGesture(1); }

int CMagnifierZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::LoadSettings(keys))
        return 0;
    const uint32_t width = m_ulGlassWidth, height = m_ulGlassHeight, zoom = m_ulZoom;
    ReadSetting(keys, L"GlassWidth", &m_ulGlassWidth, &width);
    ReadSetting(keys, L"GlassHeight", &m_ulGlassHeight, &height);
    ReadSetting(keys, L"Zoom", &m_ulZoom, &zoom);
    return 1;
}

int CMagnifierZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::SaveSettings(keys))
        return 0;
    const int width = WriteSetting(keys, L"GlassWidth", m_ulGlassWidth);
    const int height = WriteSetting(keys, L"GlassHeight", m_ulGlassHeight);
    const int zoom = WriteSetting(keys, L"Zoom", m_ulZoom);
    return width && height && zoom ? 1 : 0;
}

int CMagnifierZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending)
{
    (void)previous, (void)morePending;
    if (!m_pDevice || !IsActive() || !IsEnabledInDeviceMode())
        return 0;
    const uint32_t answer = m_DoubleTap.Update(packet, m_pDevice->GetStrokeState());
    const int32_t stroke = m_pDevice->GetStrokeState();
    if (answer == CSecondFingerDoubleTap::kRecognised && (stroke == 0 || stroke == 1))
        m_pDevice->SetStrokeState(kMagnifierStrokeState);
    return 0;
}

uint32_t CMagnifierZone::QueryGlassWidth(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulGlassWidth, L"GlassWidth", defaultValue, keys);
}

uint32_t CMagnifierZone::QueryGlassHeight(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulGlassHeight, L"GlassHeight", defaultValue, keys);
}

uint32_t CMagnifierZone::ZoomIndexOf(uint32_t factor)
{
    for (int i = 0; i < kZoomSteps; ++i)
        if (kZoomFactors[i] == factor)
            return static_cast<uint32_t>(i);
    return kUnknownZoomIndex;
}

uint32_t CMagnifierZone::QueryZoomIndex(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return ZoomIndexOf(QueryValue(m_ulZoom, L"Zoom", defaultValue, keys));
}

void CMagnifierZone::SetZoomIndex(uint32_t index)
{
    if (index < static_cast<uint32_t>(kZoomSteps))
        m_ulZoom = kZoomFactors[index];
}
