#include "RegionZone.h"

#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "RegistryKey.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The border properties of each bound (LoX, HiX, LoY, HiY) by kind: the sensor's limits, the
// device items, the device's borders.
constexpr int kSensorLimits[4] = {0x10000119, 0x1000011B, 0x1000011A, 0x1000011C};
constexpr int kDeviceItems[4] = {0x1000203, 0x1000205, 0x1000204, 0x1000206};
constexpr int kDeviceBorders[4] = {0x10000115, 0x10000117, 0x10000116, 0x10000118};
// Units per inch along X and Y.
constexpr int kXResolution = 0x10000113;
constexpr int kYResolution = 0x10000114;
constexpr double kMicrometresPerInch = 25400.0;

bool IsLow(int bound) { return bound == CRegionZone::eLoX || bound == CRegionZone::eLoY; }
bool IsX(int bound) { return bound == CRegionZone::eLoX || bound == CRegionZone::eHiX; }

}  // namespace

const wchar_t* const CRegionZone::kRelativeNames[4] = {L"LoXRel", L"HiXRel", L"LoYRel", L"HiYRel"};
const wchar_t* const CRegionZone::kFlagNames[4] = {L"LoXFlags", L"HiXFlags", L"LoYFlags", L"HiYFlags"};

CRegionZone::CRegionZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                         uint32_t deviceModeMask)
    : CZone(device, name, actionType, deviceModeMask), m_Relative(), m_ConfiguredRelative(),
      m_BoundFlags{kBoundAbsolute, kBoundAbsolute, kBoundAbsolute, kBoundAbsolute},
      m_ConfiguredBoundFlags{kBoundAbsolute, kBoundAbsolute, kBoundAbsolute, kBoundAbsolute}, m_Bound(), m_Converted(),
      m_lCenterX(0), m_lCenterY(0), m_lRadius(0), m_lConfiguredCenterX(0), m_lConfiguredCenterY(0),
      m_lConfiguredRadius(0), m_ulShape(kRectangle), m_ulRelaxDistanceCheck(1), m_ulUnitType(0),
      m_ulButtonZoneActivationRetries(1), m_ulRetriesLeft(1)
{
}

int CRegionZone::Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel,
                           SZoneFlags flags, uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                           uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                           CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter)
{
    if (shape == kCircle)
    {
        m_lCenterX = m_lConfiguredCenterX = loXRel;
        m_lCenterY = m_lConfiguredCenterY = hiXRel;
        m_lRadius = m_lConfiguredRadius = loYRel;
    }
    else
    {
        const int32_t relative[4] = {loXRel, hiXRel, loYRel, hiYRel};
        const uint32_t boundFlags[4] = {loXFlags, hiXFlags, loYFlags, hiYFlags};
        for (int i = 0; i < 4; ++i)
        {
            m_Relative[i] = m_ConfiguredRelative[i] = relative[i];
            m_BoundFlags[i] = m_ConfiguredBoundFlags[i] = boundFlags[i];
        }
    }
    m_ulShape = shape;
    return CZone::Configure(actionFlags, disabledGesturesMask, firstParameter, actionType, keys, flags, secondParameter);
}

int32_t CRegionZone::BorderOf(EBound bound, uint32_t flags) const
{
    const int* table = (flags & kBoundSensorLimits) ? kSensorLimits : (flags & kBoundDeviceItems) ? kDeviceItems : kDeviceBorders;
    const int side = (flags & kBoundOppositeSide) ? (bound ^ 1) : bound;
    return m_pDevice ? m_pDevice->GetProperty(table[side], 0) : 0;
}

int32_t CRegionZone::Convert(EBound bound, int32_t value) const
{
    if (!(m_ulUnitType & kUnitMicrometres))
        return value;
    const int32_t resolution = m_pDevice ? m_pDevice->GetProperty(IsX(bound) ? kXResolution : kYResolution, 0) : 0;
    // Without a resolution a length has no size in device units.
    if (resolution == 0)
        return 0;
    const double units = std::trunc(std::fabs(static_cast<double>(value)) / (kMicrometresPerInch / resolution) + 0.5);
    return static_cast<int32_t>(value < 0 ? -units : units);
}

void CRegionZone::ComputeRegion()
{
    if (!m_pDevice)
        return;
    for (int i = 0; i < 4; ++i)
        m_Bound[i] = m_Converted[i] = Convert(static_cast<EBound>(i), m_Relative[i]);
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t flags = m_BoundFlags[i];
        if (flags & kBoundOpen)
            m_Bound[i] = IsLow(i) ? 0 : kOpenHighBound;
        else if (!(flags & kBoundAbsolute))
            m_Bound[i] = static_cast<int32_t>(static_cast<int64_t>(m_Bound[i]) + BorderOf(static_cast<EBound>(i), flags));
    }
}

int CRegionZone::Validate()
{
    ComputeRegion();
    return 1;
}

bool CRegionZone::HitTest(IQelPacket* packet)
{
    const bool raw = m_pDevice && m_pDevice->m_bKnapdeckUseRawPositionData;
    const int64_t x = PacketValue(packet, raw ? QEL_PACKET_RAW_X : QEL_PACKET_X);
    const int64_t y = PacketValue(packet, raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y);
    if (m_ulShape == kRectangle)
        return m_Bound[eLoX] <= x && x <= m_Bound[eHiX] && m_Bound[eLoY] <= y && y <= m_Bound[eHiY];
    if (m_ulShape == kCircle)
    {
        const int64_t dx = x - m_lCenterX;
        const int64_t dy = y - m_lCenterY;
        return dx * dx + dy * dy <= int64_t{m_lRadius} * m_lRadius;
    }
    return false;
}

int CRegionZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending)
{
    if (!IsActive())
        return 0;
    if (HitTest(packet))
        return HandlePacket(packet, previous, morePending);
    // The finger left the area.
    EndGesture(1);
    return 0;
}

int CRegionZone::SetRegion(int32_t loXRel, int32_t hiXRel, int32_t loYRel, int32_t hiYRel, uint32_t userZoneFlags)
{
    m_Relative[eLoX] = loXRel;
    m_Relative[eHiX] = hiXRel;
    m_Relative[eLoY] = loYRel;
    m_Relative[eHiY] = hiYRel;
    SetUserZoneFlags(userZoneFlags, 1);
    return 1;
}

int CRegionZone::SetRegionRaw(int32_t loXRel, int32_t hiXRel, int32_t loYRel, int32_t hiYRel, uint32_t loXFlags,
                              uint32_t hiXFlags, uint32_t loYFlags, uint32_t hiYFlags)
{
    const int32_t relative[4] = {loXRel, hiXRel, loYRel, hiYRel};
    const uint32_t flags[4] = {loXFlags, hiXFlags, loYFlags, hiYFlags};
    for (int i = 0; i < 4; ++i)
    {
        m_Relative[i] = relative[i];
        m_BoundFlags[i] = flags[i];
    }
    return 1;
}

int CRegionZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    const uint32_t relax = m_ulRelaxDistanceCheck;
    ReadSetting(keys, L"RelaxDistanceCheck", &m_ulRelaxDistanceCheck, &relax);
    const uint32_t speed = m_ulSpeedAdjustFlag;
    ReadSetting(keys, L"SpeedAdjustFlag", &m_ulSpeedAdjustFlag, &speed);
    const uint32_t required = m_ulPreRequiredItem;
    ReadSetting(keys, L"PreRequiredItem", &m_ulPreRequiredItem, &required);
    const uint32_t retries = m_ulButtonZoneActivationRetries;
    ReadSetting(keys, L"ButtonZoneActivationRetries", &m_ulButtonZoneActivationRetries, &retries);
    m_ulRetriesLeft = m_ulButtonZoneActivationRetries;

    if (m_ulShape == kRectangle)
    {
        for (int i = 0; i < 4; ++i)
            if (!ReadSetting(keys, kRelativeNames[i], &m_Relative[i], &m_ConfiguredRelative[i]))
                return 0;
        for (int i = 0; i < 4; ++i)
            if (!ReadSetting(keys, kFlagNames[i], &m_BoundFlags[i], &m_ConfiguredBoundFlags[i]))
                return 0;
        const uint32_t unitType = m_ulUnitType;
        if (!ReadSetting(keys, L"UnitType", &m_ulUnitType, &unitType))
            return 0;
        ComputeRegion();
    }
    else if (m_ulShape == kCircle)
    {
        const int32_t centerX = m_lCenterX, centerY = m_lCenterY, radius = m_lRadius;
        if (!ReadSetting(keys, L"CenterX", &m_lCenterX, &centerX) || !ReadSetting(keys, L"CenterY", &m_lCenterY, &centerY) ||
            !ReadSetting(keys, L"Radius", &m_lRadius, &radius))
            return 0;
    }
    else
    {
        return 0;
    }
    return CZone::LoadSettings(keys);
}

int CRegionZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (!SkipsSettings() && !SaveFlagWords(keys))
        return 0;
    int result = 0;
    if (m_ulShape == kRectangle)
    {
        for (int i = 0; i < 4; ++i)
            if (!(result = WriteSetting(keys, kRelativeNames[i], static_cast<uint32_t>(m_Relative[i]))))
                return 0;
        for (int i = 0; i < 4; ++i)
            if (!(result = WriteSetting(keys, kFlagNames[i], m_BoundFlags[i])))
                return 0;
    }
    else if (m_ulShape == kCircle)
    {
        result = WriteSetting(keys, L"CenterX", static_cast<uint32_t>(m_lCenterX)) &&
                 WriteSetting(keys, L"CenterY", static_cast<uint32_t>(m_lCenterY)) &&
                 WriteSetting(keys, L"Radius", static_cast<uint32_t>(m_lRadius));
    }
    return result;
}

void CRegionZone::SetBound(EBound bound, int32_t value)
{
    m_Bound[bound] = value;
    if (!m_pDevice)
        return;
    for (int i = 0; i < 4; ++i)
        m_Relative[i] = m_ConfiguredRelative[i] = m_Bound[i];
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t flags = m_BoundFlags[i];
        if (flags & kBoundOpen)
            m_Bound[i] = m_Relative[i] = IsLow(i) ? 0 : kOpenHighBound;
        else if (!(flags & kBoundAbsolute))
            m_Relative[i] = static_cast<int32_t>(static_cast<int64_t>(m_Relative[i]) - BorderOf(static_cast<EBound>(i), flags));
    }
}

int32_t CRegionZone::QueryBound(EBound bound, const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    if (!defaultValue)
        return m_Bound[bound];
    const uint32_t half = IsX(bound) ? (*defaultValue & 0xFFFF) : (*defaultValue >> 16);
    m_Relative[bound] = static_cast<int32_t>(half);
    const int32_t relative = m_Relative[bound];
    ReadSetting(keys, kRelativeNames[bound], &m_Relative[bound], &relative);
    ReadSetting(keys, kFlagNames[bound], &m_BoundFlags[bound], &m_ConfiguredBoundFlags[bound]);
    ComputeRegion();
    return m_Bound[bound];
}

int32_t CRegionZone::QueryLoX(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys) { return QueryBound(eLoX, defaultValue, keys); }
int32_t CRegionZone::QueryHiX(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys) { return QueryBound(eHiX, defaultValue, keys); }
int32_t CRegionZone::QueryLoY(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys) { return QueryBound(eLoY, defaultValue, keys); }
int32_t CRegionZone::QueryHiY(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys) { return QueryBound(eHiY, defaultValue, keys); }

int32_t CRegionZone::QueryCircleValue(int32_t& field, const wchar_t* name, const uint32_t* defaultValue,
                                      CMultiLevelRegistryKey* keys)
{
    if (!defaultValue)
        return field;
    field = static_cast<int32_t>(*defaultValue & 0xFFFF);
    const int32_t fallback = field;
    ReadSetting(keys, name, &field, &fallback);
    return field;
}

int32_t CRegionZone::QueryCenterX(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryCircleValue(m_lCenterX, L"CenterX", defaultValue, keys);
}

int32_t CRegionZone::QueryCenterY(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryCircleValue(m_lCenterY, L"CenterY", defaultValue, keys);
}

int32_t CRegionZone::QueryRadius(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryCircleValue(m_lRadius, L"Radius", defaultValue, keys);
}

void CRegionZone::CopyFrom(const CRegionZone& other)
{
    if (this == &other)
        return;
    CZone::CopyFrom(other);
    for (int i = 0; i < 4; ++i)
    {
        m_Relative[i] = other.m_Relative[i];
        m_ConfiguredRelative[i] = other.m_ConfiguredRelative[i];
        m_BoundFlags[i] = other.m_BoundFlags[i];
        m_ConfiguredBoundFlags[i] = other.m_ConfiguredBoundFlags[i];
        m_Bound[i] = other.m_Bound[i];
        m_Converted[i] = other.m_Converted[i];
    }
    m_lCenterX = other.m_lCenterX;
    m_lCenterY = other.m_lCenterY;
    m_lRadius = other.m_lRadius;
    m_lConfiguredCenterX = other.m_lConfiguredCenterX;
    m_lConfiguredCenterY = other.m_lConfiguredCenterY;
    m_lConfiguredRadius = other.m_lConfiguredRadius;
    m_ulShape = other.m_ulShape;
    m_ulRelaxDistanceCheck = other.m_ulRelaxDistanceCheck;
    m_ulUnitType = other.m_ulUnitType;
    m_ulButtonZoneActivationRetries = other.m_ulButtonZoneActivationRetries;
    m_ulRetriesLeft = other.m_ulRetriesLeft;
}
