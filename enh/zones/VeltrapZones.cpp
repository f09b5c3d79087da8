#include "VeltrapZones.h"

#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "RegistryKey.h"
#include "SliderZone.h"
#include "StrokeStates.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace
{
// Device properties: the pad's X minimum and Y maximum.
constexpr int kXMinimum = 0x10000119;
constexpr int kYMaximum = 0x1000011C;
// The groups each kind writes unless its "VeltrapFlags" says otherwise.
constexpr uint32_t kStartingGroup = 0x1;
constexpr uint32_t kScrollGroup = 0x4;
constexpr uint32_t kTwoFingerGroup = 0x10;
constexpr uint32_t kStickGroup = 0x20;

bool IsMultiFingerTouchDown(int32_t state)
{
    return state == StrokeStates::kTwoFingersDown || state == StrokeStates::kThreeFingersDown ||
           state == StrokeStates::kFourFingersDown;
}

bool IsMultiFingerStroke(int32_t state)
{
    return state == StrokeStates::kTwoFingers || state == StrokeStates::kThreeFingers ||
           state == StrokeStates::kFourFingers;
}

bool IsOneFingerState(int32_t state) { return state == 1 || state == 2; }
}  // namespace

// ---- The base ----

int CBaseVeltrapZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending)
{
    Judge(packet);
    if (m_pDevice)
        m_pDevice->SetSuppressedZoneGroups(m_ulVeltrapFlags, m_bFired ? 0 : 1);
    return CRegionZone::ProcessPacket(packet, previous, morePending);
}

int32_t CBaseVeltrapZone::MilsToUnits(uint32_t mils, bool alongX) const
{
    const int64_t unitsPerInch =
        m_pDevice ? m_pDevice->GetProperty(alongX ? CZoneDevice::kUnitsPerInchXProperty
                                                  : CZoneDevice::kUnitsPerInchYProperty,
                                           0)
                  : 0;
    return static_cast<int32_t>(static_cast<int64_t>(mils) * unitsPerInch / 1000);
}

bool CBaseVeltrapZone::CanJudge(bool can)
{
    if (!can)
    {
        m_ulState = kIdle;
        m_bFired = 0;
    }
    return can;
}

int32_t CBaseVeltrapZone::StrokeState() const { return m_pDevice ? m_pDevice->GetStrokeState() : 0; }

// ---- Starting zones ----

CVeltrapStartingZone::CVeltrapStartingZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                                           uint32_t deviceModeMask)
    : CBaseVeltrapZone(device, name, actionType, deviceModeMask)
{
    m_ulVeltrapFlags = kStartingGroup;
}

int CVeltrapStartingZone::IsActive()
{
    if (!m_pDevice || m_pDevice->GetProperty(kStickLinkItem, 0) == 0 || !(m_ulUserZoneFlags & kUserFlagStickLinked))
        return CBaseVeltrapZone::IsActive();
    const int32_t handle = m_pDevice->GetProperty(kStickHandleItem, -1);
    if (handle == -1)
        return 1;
    CZoneDevice* stick = nullptr;
    if (CEngineServices* engine = CEngineServices::Current())
        stick = engine->GetDeviceLookup().DeviceByKey(reinterpret_cast<void*>(static_cast<intptr_t>(handle)));
    if (!stick)
        return CBaseVeltrapZone::IsActive();
    const int32_t type = stick->GetDeviceType();
    if (type != CZoneDevice::kNubletType && type != CZoneDevice::kStickType)
        return CBaseVeltrapZone::IsActive();
    if (CBaseVeltrapZone::IsActive())
        return 1;
    return stick->IsDeviceDisabled() ? 1 : 0;
}

// ---- The starting-zone group ----

CVeltrapStartingZoneGroup::CVeltrapStartingZoneGroup(CZoneDevice* device, const wchar_t* name,
                                                     uint32_t actionType, uint32_t deviceModeMask)
    : CBaseVeltrapZone(device, name, actionType, deviceModeMask)
{
    m_ulVeltrapFlags = kStartingGroup;
}

// The children go before the zone base (the list's own destructor would only find them emptied).
CVeltrapStartingZoneGroup::~CVeltrapStartingZoneGroup() { Clear(); }

int CVeltrapStartingZoneGroup::Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags,
                                         int32_t loYRel, SZoneFlags flags, uint32_t loYFlags, int32_t hiYRel,
                                         uint32_t hiYFlags, uint32_t actionFlags, uint32_t disabledGesturesMask,
                                         uint32_t firstParameter, uint32_t actionType, CMultiLevelRegistryKey* keys,
                                         uint32_t shape, uint32_t secondParameter)
{
    if (!CRegionZone::Configure(loXRel, loXFlags, hiXRel, hiXFlags, loYRel, flags, loYFlags, hiYRel, hiYFlags,
                                actionFlags, disabledGesturesMask, firstParameter, actionType, keys, shape,
                                secondParameter))
        return 0;
    uint32_t count = 0;
    const uint32_t none = 0;
    ReadSetting(keys, L"Count", &count, &none);
    if (count > kMaxChildren)
    {
        // A damaged count would build zones without end: the first ones are enough for any pad.
        std::fprintf(stderr, "RavlinEnh: %ls: Count %u too large, %u starting zones built\n", m_Name.c_str(), count,
                     kMaxChildren);
        count = kMaxChildren;
    }
    const SZoneFlags childFlags = GetDefaultFlags(kChildType);
    for (uint32_t i = 0; i < count; ++i)
    {
        wchar_t name[512];
        std::swprintf(name, sizeof name / sizeof name[0], L"%ls\\%u", m_Name.c_str(), i);
        auto* child = static_cast<CVeltrapStartingZone*>(
            Add(new CVeltrapStartingZone(m_pDevice, name, m_ulActionType, m_ulDeviceModeMask)));
        if (!child->Initialize(kChildType))
            return 0;
        if (!child->Configure(0, kBoundOpen, 0, kBoundOpen, 0, childFlags, kBoundOpen, 0, kBoundOpen, actionFlags,
                              disabledGesturesMask, firstParameter, actionType, keys, shape, secondParameter))
            return 0;
    }
    return 1;
}

int CVeltrapStartingZoneGroup::LoadSettings(CMultiLevelRegistryKey* keys)
{
    int result = CRegionZone::LoadSettings(keys);
    if (!result)
        return 0;
    Node* position = nullptr;
    for (CZone* child = GetFirst(&position); child; child = GetNext(&position))
        result = child->LoadSettings(keys) && result;
    const uint32_t timeout = m_ulTimeout;
    ReadSetting(keys, L"Timeout", &m_ulTimeout, &timeout);
    return result;
}

int CVeltrapStartingZoneGroup::SaveSettings(CMultiLevelRegistryKey* keys)
{
    int result = CRegionZone::SaveSettings(keys);
    result = WriteSettingFallThrough(keys, L"Count", static_cast<uint32_t>(GetCount())) && result;
    result = WriteSettingFallThrough(keys, L"Timeout", m_ulTimeout) && result;
    Node* position = nullptr;
    for (CZone* child = GetFirst(&position); child; child = GetNext(&position))
        result = child->SaveSettings(keys) && result;
    return result;
}

uint32_t CVeltrapStartingZoneGroup::QueryTimeout(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    if (!defaultValue)
        return m_ulTimeout;
    m_ulTimeout = *defaultValue;
    ReadSetting(keys, L"Timeout", &m_ulTimeout, defaultValue);
    return m_ulTimeout;
}

bool CVeltrapStartingZoneGroup::ChildHits(IQelPacket* packet)
{
    Node* position = nullptr;
    for (CZone* child = GetFirst(&position); child; child = GetNext(&position))
        if (child->IsActive() && child->HitTest(packet))
            return true;
    return false;
}

void CVeltrapStartingZoneGroup::Judge(IQelPacket* packet)
{
    if (!CanJudge(IsActive()))
        return;
    const bool hit = ChildHits(packet);
    const int32_t stroke = StrokeState();
    const uint32_t finger = PacketBits(packet, QEL_PACKET_FINGER_INDEX);
    const uint32_t now = PacketBits(packet, QEL_PACKET_TIME_STAMP);
    m_bFired = 0;
    switch (m_ulState)
    {
    case kIdle:
        if (IsMultiFingerTouchDown(stroke))
        {
            if (hit)
            {
                m_ulState = kFirstFingerAccepted;
                m_ulFingerIndex = finger;
            }
            else
            {
                m_ulState = kSuppressing;
                m_bFired = 1;
            }
        }
        break;
    case kFirstFingerAccepted:
        if (IsMultiFingerStroke(stroke) && finger != m_ulFingerIndex)
        {
            m_ulState = hit ? kStrokeAccepted : kSuppressing;
            m_bFired = hit ? 0 : 1;
        }
        break;
    case kStrokeAccepted:
        if (stroke == StrokeStates::kIdle)
        {
            m_ulState = kGraceTime;
            m_ulEndTime = now;
        }
        break;
    case kSuppressing:
        if (stroke == StrokeStates::kIdle)
            m_ulState = kIdle;
        else
            m_bFired = 1;
        break;
    case kGraceTime:
        if (now - m_ulEndTime <= m_ulTimeout)
        {
            if (IsMultiFingerTouchDown(stroke))
                m_ulState = kStrokeAccepted;
        }
        else
        {
            // The grace time is over: this packet is judged afresh.
            m_ulState = kIdle;
            Judge(packet);
        }
        break;
    default:
        break;
    }
}

// ---- The scroll band ----

CVeltrapScrollZone::CVeltrapScrollZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                                       uint32_t deviceModeMask)
    : CBaseVeltrapZone(device, name, actionType, deviceModeMask)
{
    m_ulVeltrapFlags = kScrollGroup;
}

int CVeltrapScrollZone::Validate()
{
    m_pPartner = nullptr;
    if (!m_pDevice)
        return 1;
    m_pPartner = dynamic_cast<CSliderZone*>(m_pDevice->FindZone(IsVertical() ? L"Vertical Scrolling" : L"Horizontal Scrolling"));
    if (!m_pPartner)
        return 1;
    // The band spans the partner across its axis and keeps its own edge along it.
    const EBound vertical[] = {eLoX, eHiX, eLoY};
    const EBound horizontal[] = {eHiX, eLoY, eHiY};
    const CSliderZone& partner = *m_pPartner;
    const auto bound = [&partner](EBound which) {
        return which == eLoX ? partner.GetLoX() : which == eHiX ? partner.GetHiX() : which == eLoY ? partner.GetLoY() : partner.GetHiY();
    };
    const EBound* taken = IsVertical() ? vertical : horizontal;
    for (int i = 0; i < 3; ++i)
    {
        const EBound which = taken[i];
        m_Relative[which] = partner.GetRelative(which);
        m_Bound[which] = bound(which);
    }
    return 1;
}

int CVeltrapScrollZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    const int result = CRegionZone::LoadSettings(keys);
    const uint32_t cushion = kDefaultCushionMils;
    ReadSetting(keys, L"CushionDistanceMil", &m_ulCushionDistanceMil, &cushion);
    return result;
}

int CVeltrapScrollZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    CRegionZone::SaveSettings(keys);
    return WriteSettingFallThrough(keys, L"CushionDistanceMil", m_ulCushionDistanceMil);
}

int32_t CVeltrapScrollZone::QueryEdgeDistance(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    int32_t bound = IsVertical() ? m_Bound[eHiY] : m_Bound[eLoX];
    if (defaultValue)
    {
        const int32_t fallback = static_cast<int32_t>(*defaultValue);
        bound = fallback;
        ReadSetting(keys, IsVertical() ? L"HiYRel" : L"LoXRel", &bound, &fallback);
    }
    const int32_t border = m_pDevice ? m_pDevice->GetProperty(IsVertical() ? kYMaximum : kXMinimum, 0) : 0;
    return IsVertical() ? border - bound : bound - border;
}

void CVeltrapScrollZone::SetEdgeDistance(int32_t distance)
{
    const int32_t border = m_pDevice ? m_pDevice->GetProperty(IsVertical() ? kYMaximum : kXMinimum, 0) : 0;
    const EBound bound = IsVertical() ? eHiY : eLoX;
    m_Relative[bound] = m_Bound[bound] = IsVertical() ? border - distance : distance + border;
}

void CVeltrapScrollZone::Judge(IQelPacket* packet)
{
    if (!CanJudge(IsActive() && m_pPartner))
        return;
    const int32_t stroke = StrokeState();
    m_bFired = 0;
    switch (m_ulState)
    {
    case kIdle:
        // A new one-finger touch: inside the band it is a scroll, outside it is suspect.
        if (stroke == StrokeStates::kOneFinger && m_pDevice->GetPreviousStrokeState() == StrokeStates::kIdle)
            m_ulState = HitTest(packet) ? 2 : kSuppressing;
        m_bFired = m_ulState == kSuppressing;
        break;
    case 2:
        if (!IsOneFingerState(stroke))
            m_ulState = kIdle;
        break;
    case kSuppressing:
    {
        if (!IsOneFingerState(stroke))
        {
            m_ulState = kIdle;
            break;
        }
        m_bFired = 1;
        if (!packet || (PacketBits(packet, QEL_PACKET_FINGERS) & 0xFF) != 1 || !m_pPartner->HitTest(packet))
            break;
        IQelPacket* down = m_pDevice->TouchDownPacket(0);
        const int32_t travel = IsVertical() ? PacketValue(down, QEL_PACKET_Y) - PacketValue(packet, QEL_PACKET_Y)
                                            : PacketValue(packet, QEL_PACKET_X) - PacketValue(down, QEL_PACKET_X);
        int32_t cushion = MilsToUnits(m_ulCushionDistanceMil, !IsVertical());
        if (m_ulUserZoneFlags & kUserFlagNegateCushion)
            cushion = -cushion;
        if (travel > cushion)
        {
            m_ulState = 2;
            m_bFired = 0;
        }
        break;
    }
    default:
        break;
    }
}

// ---- The two-finger band ----

CVeltrap2FScrollZone::CVeltrap2FScrollZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                                           uint32_t deviceModeMask)
    : CBaseVeltrapZone(device, name, actionType, deviceModeMask)
{
    m_ulVeltrapFlags = kTwoFingerGroup;
}

int CVeltrap2FScrollZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    const int result = CRegionZone::LoadSettings(keys);
    const uint32_t distance = m_ulFingerDistanceMil;
    ReadSetting(keys, L"FingerDistanceMil", &m_ulFingerDistanceMil, &distance);
    return result;
}

int CVeltrap2FScrollZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    const int region = CRegionZone::SaveSettings(keys);
    return WriteSetting(keys, L"FingerDistanceMil", m_ulFingerDistanceMil) && region;
}

uint32_t CVeltrap2FScrollZone::QueryFingerDistanceMil(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulFingerDistanceMil, L"FingerDistanceMil", defaultValue, keys);
}

void CVeltrap2FScrollZone::Judge(IQelPacket* packet)
{
    if (!CanJudge(IsActive()))
        return;
    const int32_t stroke = StrokeState();
    m_bFired = 0;
    switch (m_ulState)
    {
    case kIdle:
        if (stroke == StrokeStates::kTwoFingersDown)
            m_ulState = kMeasuring;
        break;
    case kMeasuring:
    {
        if (stroke != StrokeStates::kTwoFingers)
        {
            m_ulState = kAccepted;
            break;
        }
        const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
        IQelPacket* other = m_pDevice->LastPacket(finger == 0 ? 1 : 0);
        if (finger == PacketValue(other, QEL_PACKET_FINGER_INDEX))
            break;
        const bool alongX = m_ulVeltrapFlags == kHorizontalGroup;
        const int id = alongX ? QEL_PACKET_X : QEL_PACKET_Y;
        const int64_t separation = std::llabs(int64_t{PacketValue(packet, id)} - PacketValue(other, id));
        const bool apart = separation > MilsToUnits(m_ulFingerDistanceMil, alongX);
        m_ulState = apart ? kSuppressing : kAccepted;
        m_bFired = apart ? 1 : 0;
        break;
    }
    case kAccepted:
    case kSuppressing:
        if (stroke == StrokeStates::kTwoFingers || stroke == StrokeStates::kTwoFingersTogether)
            m_bFired = m_ulState == kSuppressing;
        else
            m_ulState = kIdle;
        break;
    default:
        break;
    }
}

// ---- Stick in motion ----

CStickInMotionZone::CStickInMotionZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                                       uint32_t deviceModeMask)
    : CBaseVeltrapZone(device, name, actionType, deviceModeMask)
{
    m_ulVeltrapFlags = kStickGroup;
}

void CStickInMotionZone::Judge(IQelPacket* packet)
{
    const bool moving = IsActive() && (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kStickMoving);
    m_ulState = moving ? kSuppressing : kIdle;
    m_bFired = moving ? 1 : 0;
}
