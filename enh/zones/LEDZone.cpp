#include "LEDZone.h"

#include "DeviceQueries.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{
// FingerState bits of the finger triggers: a finger on the pad, a control-bar contact.
constexpr uint32_t kFingerPresent = 0x2000;
constexpr uint32_t kBarContact = 0x400;
// UserZoneFlags bit that lets a pattern pad's zone work.
constexpr uint32_t kPatternZoneEnabled = 0x2;
constexpr uint32_t kTriggerMask = 0xA70C;
constexpr uint32_t kLitGestureState = 1;

struct STrigger
{
    uint32_t flags;
    uint32_t bit;
    bool finger;
    // 0 none, 1 X, 2 Y: the range a pattern pad tests.
    int axis;
};
constexpr STrigger kTriggers[] = {
    {0x4, kFingerPresent, true, 1}, {0x8, kBarContact, true, 2}, {0x100, 0x100, false, 0}, {0x200, 0x200, false, 0},
    {0x400, 0x400, false, 0},       {0x2000, 0x800, false, 0},   {0x8000, 0x1000, false, 0},
};
}  // namespace

int CLEDZone::Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel,
                        SZoneFlags flags, uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t ledMaskHi,
                        uint32_t ledMaskLo, uint32_t inactiveLevel, uint32_t activeLevel, uint32_t actionType,
                        CMultiLevelRegistryKey* keys)
{
    m_ullLEDMask = (static_cast<uint64_t>(ledMaskHi) << 32) | ledMaskLo;
    m_ulInactiveLevel = inactiveLevel;
    m_ulActiveLevel = activeLevel;
    return CRegionZone::Configure(loXRel, loXFlags, hiXRel, hiXFlags, loYRel, flags, loYFlags, hiYRel, hiYFlags, 0, 0, 0,
                                  actionType, keys, kRectangle, 0);
}

int CLEDZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    uint32_t lo = static_cast<uint32_t>(m_ullLEDMask), hi = static_cast<uint32_t>(m_ullLEDMask >> 32);
    const uint32_t none = 0;
    ReadSetting(keys, L"LEDMaskLo", &lo, &none);
    ReadSetting(keys, L"LEDMaskHi", &hi, &none);
    m_ullLEDMask = (static_cast<uint64_t>(hi) << 32) | lo;
    // A brightness, when stored, replaces the state of the same level.
    for (const auto& level : {std::make_pair(&m_ulInactiveLevel, L"Inactive"), std::make_pair(&m_ulActiveLevel, L"Active")})
    {
        for (const wchar_t* kind : {L"State", L"Brightness"})
        {
            const uint32_t current = *level.first;
            ReadSetting(keys, (std::wstring(L"Illumination") + level.second + kind).c_str(), level.first, &current);
        }
    }
    uint32_t value = m_ulActionFlags;
    ReadSetting(keys, L"ActionFlags", &m_ulActionFlags, &value);
    value = m_ulFadingLevel;
    ReadSetting(keys, L"IlluminationFadingBrightness", &m_ulFadingLevel, &value);
    const int32_t noListen = 0;
    ReadSetting(keys, L"ListenEvent", &m_lListenEvent, &noListen);
    const int32_t duration = m_lActiveDuration;
    ReadSetting(keys, L"ActiveDuration", &m_lActiveDuration, &duration);
    return CRegionZone::LoadSettings(keys);
}

int CLEDZone::SaveSettings(CMultiLevelRegistryKey* /*keys*/)
{
    return 1;
}

// ---- Showing ----

void CLEDZone::ShowLED(int kind)
{
    if (!m_pDevice)
        return;
    switch (kind)
    {
    case eActive:
        m_lCountdown = m_lActiveDuration;
        m_pDevice->SetLEDState(m_ullLEDMask, 1, static_cast<int32_t>(m_ulActiveLevel));
        break;
    case eOff:
        m_lCountdown = 0;
        m_pDevice->SetLEDState(m_ullLEDMask, 0, 0);
        break;
    case eInactive:
        m_lCountdown = 0;
        m_pDevice->SetLEDState(m_ullLEDMask, 0, static_cast<int32_t>(m_ulInactiveLevel));
        break;
    case eFading:
        m_lCountdown = 0;
        m_pDevice->SetLEDState(m_ullLEDMask, 3, static_cast<int32_t>(m_ulFadingLevel));
        break;
    default:
        break;
    }
}

void CLEDZone::OnTimerTick(int32_t elapsed)
{
    if (!m_pDevice || !m_pDevice->IsInButtonMode() || m_lCountdown <= 0)
        return;
    m_lCountdown -= elapsed;
    if (m_lCountdown <= 0)
    {
        ShowLED(eFading);
        m_lCountdown = 0;
    }
}

bool CLEDZone::HoldsListenState() const
{
    const int32_t listening = CEngineServices::Current() ? CEngineServices::Current()->m_bListenFlag : 0;
    return m_lListenEvent == 3 ? listening != 0 : listening == 0;
}

void CLEDZone::ShowListenState()
{
    if (!m_pDevice || !m_pDevice->IsInButtonMode() || !IsListenBound())
        return;
    ShowLED(HoldsListenState() ? eActive : eOff);
}

void CLEDZone::ShowState(int kind)
{
    if (IsListenBound())
        ShowListenState();
    else
        ShowLED(kind);
}

bool CLEDZone::LastPositionInside() const
{
    const int32_t x = m_pDevice->GetLastX(), y = m_pDevice->GetLastY();
    return x >= m_Relative[eLoX] && x <= m_Relative[eHiX] && y >= m_Relative[eLoY] && y <= m_Relative[eHiY];
}

void CLEDZone::OnMessage(uint32_t message, int32_t value)
{
    if (!m_pDevice || !m_pDevice->IsTheaterPad() || !m_pDevice->IsInButtonMode())
        return;
    switch (message)
    {
    case kLEDsOffMessage:
        ShowLED(eOff);
        break;
    case kDisabledStateMessage:
    {
        if (value != 1)
            break;
        const int32_t disabled = m_pDevice->IsDeviceDisabled() ? 1 : 0;
        if (disabled != m_bDisabledState)
        {
            if (disabled)
                ShowLED(eOff);
            else
                ShowState(eActive);
            m_bDisabledState = disabled;
        }
        if (!disabled)
            ShowState(eInactive);
        break;
    }
    case kButtonModeMessage:
        if (value != 0)
        {
            ShowState(eActive);
            m_bDisabledState = m_pDevice->IsDeviceDisabled() ? 1 : 0;
        }
        break;
    case kPlugInTapMessage:
        if (value == 5)
        {
            if (LastPositionInside())
                ShowLED(eActive);
            else
                ShowState(eInactive);
        }
        else if (((value >= 31 && value <= 34) || value == 50) && LastPositionInside())
            ShowLED(eActive);
        break;
    default:
        break;
    }
}

// ---- Packets ----

uint32_t CLEDZone::TriggerBit(bool* fingerBit, int* axis) const
{
    const uint32_t selected = m_ulActionFlags & kTriggerMask;
    for (const STrigger& trigger : kTriggers)
        if (trigger.flags == selected)
        {
            *fingerBit = trigger.finger;
            *axis = trigger.axis;
            return trigger.bit;
        }
    return 0;
}

int CLEDZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& /*previous*/, int /*morePending*/)
{
    CZoneDevice* device = m_pDevice;
    if (!device)
        return 0;
    const int32_t patterns = device->m_lLEDPatternSupport;
    int32_t& level = device->m_lLEDLevelState;
    const bool requested = device->m_lLEDRequestState[0] != 0;
    if (patterns == 2)
    {
        // The fingers left: the pattern returns to its resting level after the release step.
        if (level >= 0 && (!packet || PacketFingerCount(packet) == 0))
        {
            if (requested)
            {
                device->SendLEDCommand(std::max(0, level + device->m_lLedPatternUpRelease));
                device->StartLEDTimer();
            }
            level = -1;
            m_bLit = 0;
            return 0;
        }
        if (level == -1)
            m_bLit = 0;
    }
    if (patterns != 0 && !(m_ulUserZoneFlags & kPatternZoneEnabled))
        return 0;

    bool fingerBit = false;
    int axis = 0;
    const uint32_t bit = TriggerBit(&fingerBit, &axis);
    if (bit == 0)
        return 0;
    const bool set = (PacketBits(packet, fingerBit ? QEL_PACKET_FINGER_STATE : QEL_PACKET_BUTTON_STATE) & bit) != 0;

    if (patterns == 0)
    {
        if (m_ulGestureState == kIdleGestureState && set)
        {
            m_ulGestureState = kLitGestureState;
            device->SetLEDState(m_ullLEDMask, 1, static_cast<int32_t>(m_ulActiveLevel));
        }
        else if (m_ulGestureState == kLitGestureState && !set)
        {
            m_ulGestureState = kIdleGestureState;
            device->SetLEDState(m_ullLEDMask, 0, static_cast<int32_t>(m_ulInactiveLevel));
        }
        return 0;
    }

    bool hit = false;
    if (set && axis == 1)
    {
        const int32_t x = PacketValue(packet, QEL_PACKET_X);
        hit = x >= m_Relative[eLoX] && x <= m_Relative[eHiX];
    }
    else if (set && axis == 2)
    {
        const int32_t y = PacketValue(packet, QEL_PACKET_Y);
        hit = y >= m_Relative[eLoY] && y <= m_Relative[eHiY];
    }
    if (hit && !m_bLit)
    {
        if (patterns == 2)
        {
            // The lowest LED index touched sets the pattern's level.
            const bool first = level == -1;
            if (first || m_lIndex < level)
            {
                level = m_lIndex;
                if (requested)
                {
                    device->SendLEDCommand(std::max(0, device->m_lLedPatternDownRelease - level));
                    if (first)
                        device->StopLEDTimer();
                }
            }
        }
        else
            device->SetLEDState(m_ullLEDMask, 1, static_cast<int32_t>(m_ulActiveLevel));
        m_bLit = 1;
    }
    else if (!hit && m_bLit)
    {
        if (patterns == 2)
        {
            level = m_lIndex + 1;
            if (requested)
                device->SendLEDCommand(std::max(0, device->m_lLedPatternDownRelease - level));
        }
        else
            device->SetLEDState(m_ullLEDMask, 0, static_cast<int32_t>(m_ulInactiveLevel));
        m_bLit = 0;
    }
    return 0;
}

// ---- Activity ----

void CLEDZone::Activate(int force)
{
    CRegionZone::Activate(force);
    if (IsActive() && m_pDevice && m_pDevice->GetDeviceType() == CZoneDevice::kRgbControlBarType &&
        m_pDevice->m_lLEDPatternSupport == 0)
        m_pDevice->SetLEDState(m_ullLEDMask, 0, static_cast<int32_t>(m_ulInactiveLevel));
}

void CLEDZone::Deactivate()
{
    if (m_pDevice && m_pDevice->GetDeviceType() == CZoneDevice::kRgbControlBarType &&
        m_pDevice->m_lLEDPatternSupport == 0)
        m_pDevice->SetLEDState(m_ullLEDMask, 0, 0);
    CRegionZone::Deactivate();
}

void CLEDZone::EndGesture(int flag)
{
    if (m_ulGestureState == kLitGestureState && m_pDevice && m_pDevice->m_lLEDPatternSupport == 0)
        m_pDevice->SetLEDState(m_ullLEDMask, 0, static_cast<int32_t>(m_ulInactiveLevel));
    m_ulGestureState = kIdleGestureState;
    CRegionZone::EndGesture(flag);
}
