// The twist zone's angle measurements (shared with the two-finger decision), its steps and
// settings.
#include "TwistZone.h"

#include "Action.h"
#include "DeviceQueries.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "RegistryKey.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int32_t kTwistStrokeState = 7;
constexpr uint32_t kEndWithPacketBit = 0x400000;  // ExtendedState: the driver ended the gesture
constexpr uint32_t kGroupStepsFlag = 0x2000;      // ConfigFlagsEx: step on through finger groups
constexpr uint32_t kReverseStepsFlag = 0x40;      // UserZoneFlags
constexpr uint32_t kCatchUpFlag = 0x4;            // SpeedAdjustFlag
constexpr uint32_t kActionFlagsMark = 0x4;
constexpr uint32_t kKeepDisarmedFlag = 0x1000000;  // SystemZoneFlags
constexpr uint32_t kTwistGestureBit = 0x4;         // enabled-gesture mask
constexpr uint32_t kTwistInjectionBit = 0x8;       // touch-injection gesture mask
constexpr int32_t kLargestIgnoredReversal = 4;


double Resolution(const CZoneDevice* device, int property)
{
    const int32_t value = device ? device->GetProperty(property) : 0;
    return value == 0 ? 1.0 : static_cast<double>(value);
}
}  // namespace

int32_t CTwistZone::GetFingerAngle(IQelPacket* a, IQelPacket* b) const
{
    const CZoneDevice* device = GetDevice();
    const double xUnits = Resolution(device, CZoneDevice::kUnitsPerInchXProperty);
    const double yUnits = Resolution(device, CZoneDevice::kUnitsPerInchYProperty);
    const double dx = (static_cast<double>(CZoneDevice::GetPacketValue(a, QEL_PACKET_RAW_X)) -
                       CZoneDevice::GetPacketValue(b, QEL_PACKET_RAW_X)) / xUnits;
    const double dy = (static_cast<double>(CZoneDevice::GetPacketValue(a, QEL_PACKET_RAW_Y)) -
                       CZoneDevice::GetPacketValue(b, QEL_PACKET_RAW_Y)) / yUnits;
    if (device && device->HasImagingSensor())
    {
        const int32_t t = static_cast<int32_t>(std::atan2(dy, dx) * 180.0 / M_PI);
        return t < 0 ? t + 180 : t;
    }
    return static_cast<int32_t>(std::atan2(std::fabs(dy), std::fabs(dx)) * 180.0 / M_PI);
}

int32_t CTwistZone::GetAngleDelta(int32_t a, int32_t b) const
{
    int32_t d = a - b;
    if (GetDevice() && GetDevice()->HasImagingSensor() && std::abs(d) > 90)
        d = d > 0 ? d - 180 : d + 180;
    return d;
}

CTwistZone::CTwistZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                       uint32_t deviceModeMask)
    : CRegionZone(device, name, actionType, deviceModeMask)
{
}

CTwistZone::~CTwistZone() { EndGesture(1); }

int CTwistZone::Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel,
                          SZoneFlags flags, uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                          uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                          CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter)
{
    SetTwistScale(m_ulTwistScale);
    CRegionZone::Configure(loXRel, loXFlags, hiXRel, hiXFlags, loYRel, flags, loYFlags, hiYRel, hiYFlags, actionFlags,
                           disabledGesturesMask, firstParameter, actionType, keys, shape, secondParameter);
    LoadCustomZoneConfig(keys);
    return 1;
}

void CTwistZone::SetCustomZoneProperty(uint32_t kind, int32_t value)
{
    switch (kind)
    {
    case 2: m_lAttribute2 = value; break;
    case 4: m_lAttribute4 = value; break;
    case 6: m_lTwistRotation = value; break;
    default: break;
    }
}

int CTwistZone::GetCustomZoneProperty(uint32_t kind, int32_t* value)
{
    int32_t answer = 0;
    switch (kind)
    {
    case 0: answer = m_lNegativeCustomZoneID; break;
    case 1: answer = m_lPositiveCustomZoneID; break;
    case 2: answer = m_lAttribute2; break;
    case 3: answer = m_lAttribute3; break;
    case 4: answer = m_lAttribute4; break;
    case 5: answer = 7; break;  // the cursor image of a twist
    case 6: answer = m_lTwistRotation; break;
    case 13: answer = static_cast<int32_t>(m_ulSpeedAdjustFlag); break;
    default: return 0;
    }
    if (value)
        *value = answer;
    return (kind <= 1 && answer == -1) ? 0 : 1;
}

void CTwistZone::LoadCustomZoneConfig(CMultiLevelRegistryKey* keys)
{
    const int32_t none = -1;
    ReadSetting(keys, L"PositiveCustomZoneID", &m_lPositiveCustomZoneID, &none);
    ReadSetting(keys, L"NegativeCustomZoneID", &m_lNegativeCustomZoneID, &none);
    const uint32_t scale = m_ulTwistScale;
    ReadSetting(keys, L"TwistScale", &m_ulTwistScale, &scale);
    SetTwistScale(m_ulTwistScale);
    const int32_t rotation = m_lTwistRotation;
    ReadSetting(keys, L"TwistRotation", &m_lTwistRotation, &rotation);
}

int CTwistZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::LoadSettings(keys))
        return 0;
    const uint32_t scale = m_ulTwistScale;
    ReadSetting(keys, L"TwistScale", &m_ulTwistScale, &scale);
    SetTwistScale(m_ulTwistScale);
    const int32_t rotation = m_lTwistRotation;
    ReadSetting(keys, L"TwistRotation", &m_lTwistRotation, &rotation);
    uint32_t actionFlags = m_ulActionFlags;
    const uint32_t current = m_ulActionFlags;
    ReadSetting(keys, L"ActionFlags", &actionFlags, &current);
    if (!(actionFlags & kActionFlagsMark))
        return 0;
    m_ulActionFlags = actionFlags;
    return 1;
}

int CTwistZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::SaveSettings(keys) || !keys)
        return 0;
    // Both go to the user's device level, also while an application profile is in front.
    return keys->SetDWORD(L"TwistScale", m_ulTwistScale, SubkeyName(), 1) &&
                   keys->SetDWORD(L"TwistRotation", static_cast<uint32_t>(m_lTwistRotation), SubkeyName(), 1)
               ? 1
               : 0;
}

void CTwistZone::ResetAngle()
{
    if (m_pDevice)
        m_lLastAngle = GetFingerAngle(m_pDevice->LastPacket(0), m_pDevice->LastPacket(1));
}

void CTwistZone::RearmCustomZoneStep(int keepDisarmed)
{
    if (!(m_ulAppZoneFlags & kAppFlag100))
        return;
    m_lAttribute2 = 0;
    if (!(keepDisarmed && (m_ulSystemZoneFlags & kKeepDisarmedFlag)))
        m_lAttribute4 = 1;
}

bool CTwistZone::IsValidAngle(int32_t angle) const
{
    return (m_pDevice && m_pDevice->HasImagingSensor()) || (angle >= 6 && angle <= 84);
}

int CTwistZone::Execute(int kind, int32_t amount, IQelPacket* packet, int morePending)
{
    return m_pAction ? m_pAction->Execute(this, kind, amount, packet, 1, 0, morePending) : CAction::kNotActed;
}

void CTwistZone::EndGesture(int release)
{
    m_lAttribute4 = 0;
    if (m_ulGestureState == kIdleGestureState)
        return;
    IQelPacket* empty = new CQelPacket;
    empty->AddRef();
    Execute(CAction::kExecuteEnd, 0, empty, 0);
    empty->Release();
    if (release && m_pDevice)
        m_pDevice->AcquireDevice(0, 1, 0);
    m_ulGestureState = kIdleGestureState;
    m_lTwistRemainder = 0;
}

void CTwistZone::Start(IQelPacket* packet, int morePending)
{
    const int result = m_pDevice->IsGestureEnabled(kTwistGestureBit) && m_pAction && m_pAction->GetType() == 0
                           ? 1
                           : Execute(CAction::kExecuteStart, 0, packet, morePending);
    m_lTwistDirection = kUnknownDirection;
    if (result == CAction::kNotActed)
        return;
    m_pDevice->AcquireDevice(1, 1, 0);
    m_ulGestureState = static_cast<uint32_t>(result);
    if (m_ulSpeedAdjustFlag & kCatchUpFlag)
    {
        const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
        const int32_t a = GetFingerAngle(packet, m_pDevice->LastPacket(finger == 0 ? 1 : 0));
        int32_t n = GetAngleDelta(a, m_lReferenceAngle) * m_lGain / 256;
        if (n != 0)
        {
            if (m_ulUserZoneFlags & kReverseStepsFlag)
                n = -n;
            Execute(CAction::kExecuteStep, n, packet, morePending);
        }
    }
}

int CTwistZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending)
{
    IQelPacket* last = previous;
    if (!IsActive() || !IsEnabledInDeviceMode() || !m_pDevice)
        return 0;
    CZoneDevice& device = *m_pDevice;
    const auto end = [&]() {
        if (m_ulGestureState != kIdleGestureState)
            EndGesture(1);
        return 0;
    };
    if (static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_EXTENDED_STATE)) & kEndWithPacketBit)
        return EndGesture(1), 0;
    const uint32_t until = m_IncidentalContactFilter.GetWaitTime() + CZoneDevice::s_ulGuardTimeStamp;
    if (until > static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_TIME_STAMP)) || device.IsZoneSuppressed(this))
        return end();

    const bool groups = device.m_bFingerPacketGroups && (m_ulConfigFlagsEx & kGroupStepsFlag);
    const int32_t fingers = PacketFingerCount(packet);
    const int32_t lastFingers = PacketFingerCount(last);
    if (!(packet && fingers == 2) && (!groups || fingers != lastFingers))
        m_lReferenceAngle = 0;
    if (device.GetStrokeState() != kTwistStrokeState)
    {
        end();
        m_ulGestureState = kIdleGestureState;
        return 0;
    }
    if (device.GetPreviousStrokeState() != kTwistStrokeState)
        m_lAttribute4 = 1;
    if (!packet || !IsFingerOnPad(packet) || CheckButtonZoneTouch(packet))
        return 0;
    SetGestureClickSuppression(1);
    if (m_ulGestureState == kIdleGestureState)
        return Start(packet, morePending), 0;

    IQelPacket* first = device.LastPacket(0);
    IQelPacket* second = device.LastPacket(1);
    if (!last || !IsFingerOnPad(last))
    {
        m_lLastAngle = GetFingerAngle(packet, first);
        return 0;
    }
    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    if (fingers != lastFingers || fingers > 2)
    {
        if (fingers <= 2 && lastFingers <= 2)
        {
            if (PacketValue(second, QEL_PACKET_SEQUENCE_NUMBER) != 0 && IsFingerOnPad(second))
                ResetAngle();
            else
                m_lLastAngle = GetFingerAngle(packet, first);
            RearmCustomZoneStep(0);
        }
        if (finger == 0 && fingers == 2 && lastFingers > 2)
            m_lTwistDirection = kBackToTwo;
        if (!groups)
            return 0;
    }
    if (!first || !IsFingerOnPad(first) || !second || !IsFingerOnPad(second))
        return 0;
    if (finger == 0 && m_lTwistDirection == kBackToTwo)
    {
        if (fingers == 2 && PacketFingerCount(second) == 2)
        {
            m_lLastAngle = GetFingerAngle(packet, second);
            m_lTwistDirection = kUnknownDirection;
            return 0;
        }
    }

    const int32_t a = GetFingerAngle(packet, finger == 0 ? second : first);
    const bool valid = IsValidAngle(a);
    if (m_lReferenceAngle == 0)
    {
        if (valid)
        {
            m_lReferenceAngle = a;
            m_lLastAngle = a;
            m_lTwistDirection = kUnknownDirection;
        }
        return 0;
    }
    const int32_t delta = GetAngleDelta(a, m_lLastAngle);
    const int32_t direction = delta > 0 ? kIncreasing : delta < 0 ? kDecreasing : m_lTwistDirection;
    if (m_lTwistDirection != kUnknownDirection && direction != m_lTwistDirection)
    {
        // A small turn back is jitter; a larger one counts from the angle before it.
        if (valid)
        {
            if (std::abs(delta) <= kLargestIgnoredReversal)
                return 0;
            m_lTwistDirection = direction;
        }
        else
        {
            m_lReferenceAngle = 0;
            m_lLastAngle = 0;
        }
        RearmCustomZoneStep(1);
        return 0;
    }

    m_lLastAngle = a;
    m_lTwistDirection = direction;
    m_lTwistRemainder += delta * m_lGain;
    int result = 1;
    if (m_lTwistRemainder < -255 || m_lTwistRemainder > 255)
    {
        int32_t n = m_lTwistRemainder / 256;
        m_lTwistRemainder %= 256;
        if (m_ulUserZoneFlags & kReverseStepsFlag)
            n = -n;
        // The last packet of a batch goes to touch injection when it takes twists.
        if (morePending == 0 && (device.m_lTouchInjectionGestureMask & kTwistInjectionBit))
        {
            m_ulGestureState = 1;
            return 0;
        }
        result = Execute(CAction::kExecuteStep, n, packet, morePending);
    }
    if (!valid)
    {
        m_lReferenceAngle = 0;
        m_lLastAngle = 0;
        RearmCustomZoneStep(1);
    }
    if (result == CAction::kNotActed)
    {
        end();
        m_ulGestureState = kIdleGestureState;
    }
    else
        m_ulGestureState = static_cast<uint32_t>(result);
    return 0;
}
