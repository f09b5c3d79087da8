#include "PluginZone.h"

#include "DeviceQueries.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "PluginActionView.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "WindowManager.h"

#include <algorithm>
#include <cstdlib>

namespace
{
uint32_t Now(IQelPacket* packet) { return PacketBits(packet, QEL_PACKET_TIME_STAMP); }

constexpr uint32_t kFlickClasses =
    CPluginZone::kTwoFingerClass | CPluginZone::kThreeFingerClass | CPluginZone::kFourFingerClass;
// Event word bits that button mode keeps from the plug-ins: bits 12-19 and the corner taps.
constexpr uint32_t kButtonModeMasked = 0xFF000 | CPluginZone::kCornerBits;
// The driver's corner and area taps (FingerState bits 24-27 and 30-31).
constexpr uint32_t kTapBits = 0xCF000000u;
// ExtendedState bit of a palm guard.
constexpr uint32_t kPalmGuardBit = 0x20000;
// FingerState bits of a hard press of finger 0, and of the nublet's own press.
constexpr uint32_t kHardPressBits = 0x60000;
constexpr uint32_t kNubletPressBit = 0x80000;
// Stroke states named by the zone.
constexpr int32_t kThreeFingerPressState = 10;
constexpr int32_t kOneFingerAfterTwoState = 15;
constexpr int32_t kPalmCoverState = 17;
constexpr int32_t kEdgePullState = 18;
constexpr int32_t kButtonAreaState = 20;

bool Starts(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

// ---- The two-finger double tap ----

void CTwoFingerDoubleTap::Arm(uint32_t now, int32_t strokeState)
{
    if (strokeState == 4)
    {
        m_bArmed = 1;
        m_ulArmedSince = now;
    }
    else if (now >= m_ulArmedSince + m_ul2FingerDblTapTime)
        m_bArmed = 0;
}

uint32_t CTwoFingerDoubleTap::Update(IQelPacket* packet, uint32_t onBits, uint32_t offBits, int32_t strokeState)
{
    const bool down = (onBits & kTapBits) != 0;
    const bool up = (offBits & kTapBits) != 0;
    const uint32_t now = Now(packet);
    switch (m_ulState)
    {
    case 0:
        if (down && !up && m_bArmed)
        {
            m_ulState = 1;
            m_bArmed = 0;
            m_bFirstTapTwoFinger = (onBits & kTwoFingerTapBit) ? 1 : 0;
            return 2;
        }
        Arm(now, strokeState);
        return 0;
    case 1:
        if (up && !down)
        {
            m_ulReleaseTime = now;
            m_ulState = 2;
            return 2;
        }
        Arm(now, strokeState);
        return 0;
    case 2:
    {
        const bool inTime = now < m_ulReleaseTime + m_ul2FingerDblTapTime;
        uint32_t result;
        if (down && !up)
            result = inTime ? ((onBits & kTwoFingerTapBit) && m_bFirstTapTwoFinger ? 4 : 1)
                            : (m_bFirstTapTwoFinger ? 3 : 1);
        else if (inTime)
            return 2;
        else
            result = m_bFirstTapTwoFinger ? 3 : 1;
        m_bFirstTapTwoFinger = 0;
        m_ulReleaseTime = 0;
        m_ulState = 0;
        return result;
    }
    default:
        m_ulState = 0;
        Arm(now, strokeState);
        return 0;
    }
}

// ---- The zone ----

CPluginZone::CPluginZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType, uint32_t deviceModeMask)
    : CZone(device, name, actionType, deviceModeMask), m_ulGestureClass(0), m_ulDebounceTime(0), m_bMultiFingerSeen(0),
      m_bFlickDone(0), m_lFingerUpFlickThreshold(kDefaultFingerUpFlickThreshold),
      m_lFingerOnPadFlickThreshold(kDefaultFingerOnPadFlickThreshold), m_ulLastOnWord(0), m_TrackerA(device),
      m_TrackerB(device)
{
}

int CPluginZone::Configure(uint32_t actionFlags, uint32_t disabledGesturesMask, uint32_t firstParameter,
                           uint32_t actionType, CMultiLevelRegistryKey* keys, SZoneFlags flags, uint32_t secondParameter)
{
    if (!CZone::Configure(actionFlags, disabledGesturesMask, firstParameter, actionType, keys, flags, secondParameter))
        return 0;
    const uint32_t defaultTime = CTwoFingerDoubleTap::kDefaultTime;
    uint32_t time = defaultTime;
    ReadSetting(keys, L"2FingerDblTapTime", &time, &defaultTime);
    m_DoubleTap.m_ul2FingerDblTapTime = std::min(std::max(time, CTwoFingerDoubleTap::kMinTime), CTwoFingerDoubleTap::kMaxTime);
    // A stored 0 keeps the default.
    const int32_t none = 0;
    int32_t threshold = 0;
    if (ReadSetting(keys, L"FingerUpFlickThreshold", &threshold, &none) && threshold != 0)
        m_lFingerUpFlickThreshold = threshold;
    threshold = 0;
    if (ReadSetting(keys, L"FingerOnPadFlickThreshold", &threshold, &none) && threshold != 0)
        m_lFingerOnPadFlickThreshold = threshold;
    return 1;
}

int CPluginZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (!CZone::SaveSettings(keys))
        return 0;
    return WriteSetting(keys, L"2FingerDblTapTime", m_DoubleTap.m_ul2FingerDblTapTime);
}

bool CPluginZone::IsControlBar() const
{
    const int32_t type = m_pDevice ? m_pDevice->GetDeviceType() : 0;
    return type == CZoneDevice::kControlBarType || type == CZoneDevice::kRgbControlBarType;
}

bool CPluginZone::HasMultiFingerData() const { return m_pDevice && m_pDevice->m_bMultiFingerGestures != 0; }

int CPluginZone::DeviceHandle() const { return m_pDevice ? m_pDevice->GetHandle() : -1; }

void CPluginZone::Send(uint32_t bits, int on)
{
    if (CEngineServices* engine = CEngineServices::Current())
        engine->SendPlugInEvent(DeviceHandle(), static_cast<TP_ZoneID>(bits), on);
}

bool CPluginZone::IsPalmCoverEdge() const
{
    if (IsControlBar() || !(m_ulUserZoneFlags & kUserPalmCover) || !m_pDevice)
        return false;
    return (m_pDevice->GetStrokeState() == kPalmCoverState) != (m_pDevice->GetPreviousStrokeState() == kPalmCoverState);
}

bool CPluginZone::IsThreeFingerPressEnabled() const
{
    return (m_ulUserZoneFlags & kUserFlagEnabled) && (m_ulUserZoneFlags & kUserThreeFingerPress) &&
           !(m_pDevice && (m_pDevice->GetFeatureItemCopy() & 0x400));
}

uint32_t CPluginZone::BuildEventWord(IQelPacket* packet) const
{
    const uint32_t buttons = PacketBits(packet, QEL_PACKET_BUTTON_STATE);
    const uint32_t fingers = PacketBits(packet, QEL_PACKET_FINGER_STATE);
    return (buttons & 0xFFC7) | (fingers & kTapBits) | ((buttons & 0x30) << 24);
}

int CPluginZone::GestureNumber(uint32_t directionMask)
{
    switch (directionMask)
    {
    case 1: return 3;
    case 2: return 7;
    case 4: return 5;
    case 5: return 4;
    case 6: return 6;
    case 8: return 1;
    case 9: return 2;
    case 10: return 0;
    default: return -1;
    }
}

int CPluginZone::HandlePacket(IQelPacket*& packet, IQelPacket*& previous, int /*morePending*/)
{
    CZoneDevice* device = m_pDevice;
    if (!device)
        return 0;
    IQelPacket* current = packet;
    IQelPacket* last = previous;
    const bool bar = IsControlBar();
    const bool multi = HasMultiFingerData();
    const int32_t state = device->GetStrokeState();
    const int32_t before = device->GetPreviousStrokeState();

    // 1. A finger on an empty pad may flick again.
    if (IsFingerOnPad(current) && !IsFingerOnPad(last))
        m_bFlickDone = 0;
    // 2. The fingers left: a flick class still set flicks by the motion so far.
    if (PacketFingerCount(current) != 0 && !IsFingerOnPad(current) && before != 0 &&
        before != kThreeFingerPressState && before != kOneFingerAfterTwoState && before != kPalmCoverState &&
        before != kButtonAreaState)
    {
        if (m_ulGestureClass && multi && !bar)
        {
            CancelGestureClass(false);
            if (m_ulGestureClass)
                FlickOnLift(last);
        }
        return 0;
    }
    // 3.
    if (device->IsZoneSuppressed(this) || !IsEnabledInDeviceMode())
        return 0;
    if (!bar && (device->m_bGestureItemActive || state == kEdgePullState || before == kEdgePullState))
        return 0;
    if (CheckButtonZoneTouch(current))
        return 0;
    if (!bar && !multi && !(last && PacketBits(last, QEL_PACKET_SEQUENCE_NUMBER) != 0))
        return 0;
    // 4. Incidental contact: whatever runs stops.
    const uint32_t now = Now(current);
    if (uint64_t{now} < uint64_t{CZoneDevice::s_ulGuardTimeStamp} + m_IncidentalContactFilter.GetWaitTime() &&
        !(IsPalmCoverEdge() && !(PacketBits(current, QEL_PACKET_EXTENDED_STATE) & kPalmGuardBit)))
    {
        if (CEngineServices::Current() && CEngineServices::Current()->GetPluginAction())
            CEngineServices::Current()->GetPluginAction()->StopPluginZoneScroll();
        if (m_ulLastOnWord)
        {
            Send(m_ulLastOnWord, 0);
            m_ulLastOnWord = 0;
        }
        m_ulGestureClass = 0;
        if (!IsFingerOnPad(current))
            m_bMultiFingerSeen = 0;
        return 0;
    }
    // 5. The event word.
    uint32_t word = BuildEventWord(current);
    if (!(m_ulUserZoneFlags & kUserTwoFingerDoubleTap) && PacketBits(current, QEL_PACKET_FINGER_INDEX) == 0 &&
        (PacketBits(current, QEL_PACKET_FINGER_STATE) & kHardPressBits) &&
        !(device->GetDeviceType() == CZoneDevice::kTouchPadType &&
          device->GetProperty(CZoneDevice::kStrainslateProperty, 0) != 0))
        word = 0;
    if (PacketBits(current, QEL_PACKET_SUPPRESS_FLAGS) & 0x4)
        word |= 0x800000;
    if (device->GetProperty(kCornerTapsProperty, 0) == 0)
        word &= ~kTapBits | static_cast<uint32_t>(device->m_lDualModeZoneID);
    if (device->GetDeviceType() == CZoneDevice::kNubletType &&
        (PacketBits(current, QEL_PACKET_FINGER_STATE) & kNubletPressBit))
        word |= 0x20;
    // 6. Button mode.
    const bool buttonMode = device->IsInButtonMode();
    if (!buttonMode)
    {
        if ((word & static_cast<uint32_t>(device->m_lDualModeZoneID)) && device->CanToggleButtonMode(1))
            word = (word & ~kButtonModeMasked) | kToggleBit;
    }
    else if (device->m_lLEDPatternSupport != 2)
    {
        word &= ~kButtonModeMasked;
        if (bar && device->m_lLEDPatternSupport != 0 && multi)
            TrackControlBars(current, last);
        else
            m_TrackerA.Update(current, last, tagPOINT{device->GetLastX(), device->GetLastY()},
                              CCustomZoneTracker::kAnyFinger, QuerySystemGatedUserFlag());
    }
    // 7. Gestures, while no event bit is set.
    uint32_t oldWord = device->m_ulPlugInEventWord;
    if (!(device->GetFeatureItemCopy() & m_ulDisabledGesturesMask) && word == 0)
    {
        // The three-finger press and the palm cover send their bit while their stroke state lasts.
        const auto pressGesture = [&](int32_t gestureState, uint32_t bit, bool setClass) {
            if (state == gestureState && before != gestureState)
            {
                if (setClass)
                    m_ulGestureClass = kThreeFingerPressClass;
                SetGestureClickSuppression(1);
                word = bit;
            }
            else if (state == gestureState && before == gestureState)
            {
                if (m_ulLastOnWord == bit)
                    word = bit;
            }
            else if (before == gestureState)
                oldWord = bit;
        };
        if (!bar && multi)
        {
            if (IsThreeFingerPressEnabled())
                pressGesture(kThreeFingerPressState, kThreeFingerPressClass, true);
            if (m_ulUserZoneFlags & 0x336)
            {
                if (PacketFingerCount(current) == PacketFingerCount(last))
                    FlickOnPad(current);
                else
                    TrackFingerCount(current, last);
                if (m_ulGestureClass & kFlickClasses)
                    device->m_lSuppressionFingerCount =
                        device->m_bFastFingerGestureSwitch && m_ulGestureClass != kTwoFingerClass ? 2 : 1;
            }
        }
        if (!bar && (m_ulUserZoneFlags & kUserPalmCover))
            pressGesture(kPalmCoverState, kPalmCoverBit, false);
    }
    // 8, 9.
    device->m_ulPlugInEventWord = word;
    uint32_t on = word & ~oldWord;
    uint32_t off = oldWord & ~word;
    // 10. The two-finger double tap.
    if (m_ulUserZoneFlags & kUserTwoFingerDoubleTap)
    {
        constexpr uint32_t tapBit = CTwoFingerDoubleTap::kTwoFingerTapBit;
        constexpr uint32_t doubleBit = CTwoFingerDoubleTap::kDoubleTapBit;
        if ((off & doubleBit) && (on & tapBit))
        {
            on = off = 0;
            device->m_ulPlugInEventWord = (device->m_ulPlugInEventWord | doubleBit) & ~tapBit;
        }
        switch (m_DoubleTap.Update(current, on, off, state))
        {
        case 0:
        case 1:
            on &= ~CTwoFingerDoubleTap::kTapBits;
            break;
        case 2:
            on &= ~CTwoFingerDoubleTap::kTapBits;
            off &= ~CTwoFingerDoubleTap::kTapBits;
            break;
        case 3:
            on |= tapBit;
            break;
        case 4:
            device->m_ulPlugInEventWord = (device->m_ulPlugInEventWord | doubleBit) & ~tapBit;
            on = (on | doubleBit) & ~tapBit;
            break;
        }
    }
    // 11. Corner, area and toggle events wait for a second press within the double-click time.
    if (!buttonMode && (m_ulUserZoneFlags & kUserSecondPress) && !(on & CTwoFingerDoubleTap::kTapBits))
    {
        constexpr uint32_t pressBits = kCornerBits | kToggleBit;
        const uint32_t doubleClick = CWindowManager::s_pInstance ? CWindowManager::s_pInstance->GetDoubleClickTime() : 0;
        if ((on & pressBits) && uint64_t{now} < uint64_t{m_ulDebounceTime} + doubleClick)
            m_ulDebounceTime = 0;
        else
        {
            if (on & pressBits)
            {
                on &= ~pressBits;
                m_ulDebounceTime = now;
            }
            if (m_ulDebounceTime)
                off &= ~pressBits;
        }
    }
    // 12. The driver's pointer momentum stops.
    if ((on || m_ulGestureClass) && device->GetDevice())
        device->GetDevice()->SetProperty(kMomentumStopItem, 1);
    // 13.
    if (CEngineServices::Current() && CEngineServices::Current()->GetGamepadScroll())
    {
        if (on & kGamepadBits)
            RunGamepadScroll(on, 1);
        if (off & kGamepadBits)
            RunGamepadScroll(off, 0);
    }
    // 14, 15. Off before on.
    if (off)
    {
        Send(off, 0);
        m_ulLastOnWord = 0;
    }
    if (on)
    {
        Send(on, 1);
        m_ulLastOnWord = on;
        if (on & (kThreeFingerPressClass | kPalmCoverBit))
            m_ulGestureClass = 0;
    }
    return 0;
}

void CPluginZone::RunGamepadScroll(uint32_t& word, int on)
{
    CPluginActionView* action = CEngineServices::Current() ? CEngineServices::Current()->GetPluginAction() : nullptr;
    int code = 7;
    for (uint32_t bit = 0x100; bit <= 0x800; bit <<= 1, ++code)
        if ((word & bit) && action)
            action->RunAction(DeviceHandle(), bit, code, on != 0);
    word &= ~kGamepadBits;
}

uint32_t CPluginZone::GetCornerBitmapID(uint32_t zoneBit)
{
    static const struct
    {
        uint32_t bit;
        int property;
    } kCorners[] = {{0x1000000, 0x10000131}, {0x2000000, 0x10000132}, {0x4000000, 0x10000134}, {0x8000000, 0x10000133}};
    for (const auto& corner : kCorners)
    {
        if (corner.bit != zoneBit)
            continue;
        const int32_t action = m_pDevice ? m_pDevice->GetProperty(corner.property, 0) : 0;
        if (action == 2)
            return 119;
        if (action == 4)
            return 118;
        if (action != 0 || !CEngineServices::Current())
            return 0;
        CRavlinAPI& api = CEngineServices::Current()->GetRavlinAPI();
        const int plugIn = api.GetActivePlugIn(DeviceHandle(), static_cast<TP_ZoneID>(zoneBit));
        return api.GetPlugInBitmapID(static_cast<uint32_t>(plugIn));
    }
    return 0;
}

// ---- Flicks ----

void CPluginZone::CancelGestureClass(bool useCurrentState)
{
    if (!m_pDevice)
        return;
    if (m_pDevice->m_lTwoFingerDecision != 0 && m_ulGestureClass == kThreeFingerClass && !m_pDevice->m_bQuickReTouch)
    {
        m_ulGestureClass = 0;
        return;
    }
    switch (useCurrentState ? m_pDevice->GetStrokeState() : m_pDevice->GetPreviousStrokeState())
    {
    case 6:
    case 7:
    case 13:
    case 14:
    case 16:
    case 18:
    case 20:
        m_ulGestureClass = 0;
        break;
    case 15:
        if (m_ulGestureClass == kThreeFingerClass && !m_pDevice->m_bQuickReTouch)
            m_ulGestureClass = 0;
        break;
    default:
        break;
    }
}

void CPluginZone::FlickOnFingerLeave(IQelPacket* packet)
{
    if (!HasMultiFingerData() || IsControlBar())
        return;
    CancelGestureClass(false);
    if (m_ulGestureClass)
        FlickOnLift(packet);
}

void CPluginZone::TrackFingerCount(IQelPacket* current, IQelPacket* previous)
{
    const int32_t a = PacketFingerCount(current);
    const int32_t b = PacketFingerCount(previous);
    if (a == b && b != 0)
        return;
    if ((m_ulConfigFlagsEx & kConfigFlickOnPad) && m_bFlickDone)
        return;
    // The other fingers landed within 40 ticks of the first.
    const bool together = a < 2 || (m_pDevice && m_pDevice->GetElapsedTime(current, m_pDevice->TouchDownPacket(0)) < 41);
    const bool free = together && !m_bMultiFingerSeen;
    const auto leaveFlick = [&] {
        m_bMultiFingerSeen = 1;
        FlickOnFingerLeave(previous);
    };
    switch (a)
    {
    case 0:
    case 1:
        if (a == 0)
            m_bMultiFingerSeen = 0;
        if (a < b && m_ulGestureClass)
        {
            if (a != 0)
                m_bMultiFingerSeen = 1;
            if (HasMultiFingerData() && !IsControlBar())
            {
                CancelGestureClass(false);
                if (m_ulGestureClass)
                    FlickOnLift(previous);
            }
            if (a == 1 && m_ulGestureClass == kTwoFingerClass && !m_bFlickDone && m_pDevice)
            {
                m_ulGestureClass = 0;
                m_pDevice->SetStrokeState(m_pDevice->IsKnapdeck() ? kButtonAreaState : kOneFingerAfterTwoState);
            }
        }
        if (a == 0)
            m_ulGestureClass = 0;
        break;
    case 2:
        if (b < 3)
        {
            if (b < 2 && (m_ulUserZoneFlags & (kUserTwoFingerHorizontal | kUserTwoFingerVertical)) && free)
                m_ulGestureClass = kTwoFingerClass;
        }
        else if (m_ulGestureClass == kThreeFingerClass || m_ulGestureClass == kFourFingerClass)
            leaveFlick();
        break;
    case 3:
        if (b >= 4 && m_ulGestureClass == kFourFingerClass)
            leaveFlick();
        else
        {
            if (m_ulGestureClass == kTwoFingerClass)
                m_ulGestureClass = 0;
            if (b <= 2 && (m_ulUserZoneFlags & (kUserThreeFingerHorizontal | kUserThreeFingerVertical)) && free)
                m_ulGestureClass = kThreeFingerClass;
        }
        break;
    case 4:
        if (m_ulGestureClass == kTwoFingerClass || m_ulGestureClass == kThreeFingerClass)
            m_ulGestureClass = 0;
        if (b <= 3 && (m_ulUserZoneFlags & (kUserFourFingerHorizontal | kUserFourFingerVertical)) && free)
            m_ulGestureClass = kFourFingerClass;
        break;
    default:
        m_ulGestureClass = 0;
        break;
    }
}

void CPluginZone::FlickOnPad(IQelPacket* current)
{
    if (!(m_ulConfigFlagsEx & kConfigFlickOnPad) || !IsFingerOnPad(current) || m_bFlickDone || !m_pDevice)
        return;
    IQelPacket* touchDown = m_pDevice->TouchDownPacket(0);
    const int32_t count = PacketFingerCount(current);
    if (count == PacketFingerCount(touchDown) && m_pDevice->GetElapsedTime(current, touchDown) <= 40)
    {
        if (count == 3)
        {
            if (m_ulUserZoneFlags & (kUserThreeFingerHorizontal | kUserThreeFingerVertical))
                m_ulGestureClass = kThreeFingerClass;
        }
        else if (count == 2)
        {
            if (m_ulUserZoneFlags & (kUserTwoFingerHorizontal | kUserTwoFingerVertical))
                m_ulGestureClass = kTwoFingerClass;
        }
        else
            m_ulGestureClass = 0;
    }
    CancelGestureClass(true);
    if (!m_ulGestureClass)
        return;
    const uint64_t now = m_pDevice->GetFingersCentroid(current, false, false);
    const uint64_t start = m_pDevice->GetFingersCentroid(current, true, false);
    const int64_t dx = int64_t{static_cast<int32_t>(now & 0xFFFFFFFF)} - static_cast<int32_t>(start & 0xFFFFFFFF);
    const int64_t dy = int64_t{static_cast<int32_t>(now >> 32)} - static_cast<int32_t>(start >> 32);
    if (dx == 0 && dy == 0)
        return;
    int32_t unitsX = m_pDevice->GetProperty(CZoneDevice::kUnitsPerInchXProperty, 0);
    int32_t unitsY = m_pDevice->GetProperty(CZoneDevice::kUnitsPerInchYProperty, 0);
    unitsX = unitsX ? unitsX : 1;
    unitsY = unitsY ? unitsY : 1;
    SendFlick(static_cast<uint32_t>(std::llabs(dx) * 1000 / unitsX), static_cast<uint32_t>(std::llabs(dy) * 1000 / unitsY),
              m_lFingerOnPadFlickThreshold, current, (dx > 0) - (dx < 0), (dy > 0) - (dy < 0));
}

void CPluginZone::FlickOnLift(IQelPacket* packet)
{
    if (!m_pDevice)
        return;
    uint32_t keptX = 0, keptY = 0;
    int32_t signX = 0, signY = 0;
    const int32_t fingers = std::min<int32_t>(m_pDevice->GetMaxFingerCount(), CZoneDevice::kFingers);
    for (int finger = 0; finger < std::max(fingers, 1); ++finger)
    {
        if (finger > 0 && !m_pDevice->HasImagingSensor())
            break;
        int32_t sx = 0, sy = 0;
        const uint32_t x = m_pDevice->GetAccumulatedXMils(finger, &sx);
        const uint32_t y = m_pDevice->GetAccumulatedYMils(finger, &sy);
        if (keptX == 0 && keptY == 0)
        {
            keptX = x, keptY = y, signX = sx, signY = sy;
            continue;
        }
        if (x > keptX)
            keptX = x, signX = sx;
        if (y > keptY)
            keptY = y, signY = sy;
    }
    if (signX == 0 && signY == 0)
        return;
    SendFlick(keptX, keptY, m_lFingerUpFlickThreshold, packet, signX, signY);
}

void CPluginZone::SendFlick(uint32_t x, uint32_t y, int32_t threshold, IQelPacket* packet, int32_t sx, int32_t sy)
{
    if (!m_pDevice)
        return;
    const uint32_t flags = m_ulUserZoneFlags;
    const uint32_t features = m_pDevice->GetFeatureItemCopy();
    // 1. The directions the class may flick in.
    uint32_t allowed = 0;
    bool needs = false;
    if (m_ulGestureClass == kTwoFingerClass)
    {
        needs = (flags & kUserFlagEnabled) && (flags & 0x6) && !(features & kFeatureItemFlickTwo);
        allowed = ((flags & kUserTwoFingerHorizontal) ? 0x3 : 0) | ((flags & kUserTwoFingerVertical) ? 0xC : 0);
    }
    else if (m_ulGestureClass == kThreeFingerClass)
    {
        needs = (flags & kUserFlagEnabled) && (flags & 0x30) && !(features & 0x100);
        allowed = (flags & kUserThreeFingerHorizontal) ? 0x3 : 0;
        if (flags & kUserThreeFingerVertical)
            allowed |= ((features & 0x1000) ? 0 : 0x8) | ((features & 0x2000) ? 0 : 0x4);
    }
    else if (m_ulGestureClass == kFourFingerClass)
    {
        needs = (flags & kUserFlagEnabled) && (flags & 0x300);
        allowed = ((flags & kUserFourFingerHorizontal) ? 0x3 : 0) | ((flags & kUserFourFingerVertical) ? 0xC : 0);
    }
    if (!needs)
    {
        m_ulGestureClass = 0;
        return;
    }
    // 2. Three fingers on the file manager's desktop belong to the desktop.
    if (m_ulGestureClass == kThreeFingerClass && !m_pDevice->IsGestureEnabled(8))
        if (CRavlinEnhXlib* xlib = CRavlinEnhXlib::s_pInstance)
        {
            const uint64_t focus = xlib->GetFocusWindow();
            const uint64_t parent = xlib->GetParentWindow(focus);
            if (parent != 0 && Starts(xlib->GetWindowClass(focus).substr(0, 4095), "SysListView32") &&
                Starts(xlib->GetWindowClass(parent).substr(0, 4095), "SHELLDLL_DefView"))
            {
                m_ulGestureClass = 0;
                return;
            }
        }
    // 3. The direction.
    uint32_t mask = 0;
    int64_t code = 0;
    const bool horizontal = int64_t{x} > threshold;
    const bool vertical = int64_t{y} > threshold;
    if (horizontal)
        mask = sx > 0 ? 0x1 : 0x2, code = sx > 0 ? 4 : 3;
    if (vertical)
    {
        const uint32_t verticalMask = sy > 0 ? 0x8 : 0x4;
        const int64_t verticalCode = sy > 0 ? 1 : 2;
        if (!horizontal || x < y)
            mask = verticalMask, code = verticalCode;
    }
    // 4.
    mask &= allowed;
    // 5. Two fingers must have moved in parallel.
    if (m_pDevice->m_bMultiFingerReport && PacketFingerCount(packet) > 1 &&
        PacketBits(m_pDevice->TouchDownPacket(0), QEL_PACKET_SEQUENCE_NUMBER) != 0 &&
        PacketBits(m_pDevice->TouchDownPacket(1), QEL_PACKET_SEQUENCE_NUMBER) != 0)
    {
        const int32_t before = m_pDevice->GetPreviousStrokeState();
        if (before != 9 && before != 11 && before != 13 && before != 14)
        {
            if ((mask & 0x3) && !m_pDevice->IsTwoFingerHorizontalMotion(packet))
                mask &= ~0x3u;
            if ((mask & 0xC) && !m_pDevice->IsTwoFingerVerticalMotion(packet))
                mask &= ~0xCu;
        }
    }
    // 6. Not yet: a later packet may still flick.
    int gesture = GestureNumber(mask);
    if (mask == 0 || gesture < 0)
        return;
    if (m_ulGestureClass == kThreeFingerClass && (flags & kUserSwapThreeFingerX))
        gesture = gesture == 3 ? 7 : gesture == 7 ? 3 : gesture;
    // 7.
    if (m_ulGestureClass == kThreeFingerClass && m_pDevice->IsGestureEnabled(8))
        m_pDevice->NotifyZone(m_Name.c_str(), 1003, 0, code, nullptr);
    // 8. Touch injection may own the gesture.
    const uint32_t claim = m_ulGestureClass == kThreeFingerClass ? 0x20 : m_ulGestureClass == kFourFingerClass ? 0x80 : 0x4;
    if (!m_pDevice->IsTouchInjectionGesture(claim))
    {
        const uint32_t zone = m_ulGestureClass | (static_cast<uint32_t>(gesture) << 12);
        Send(zone, 1);
        Send(zone, 0);
    }
    // 9.
    m_ulGestureClass = 0;
    m_bFlickDone = 1;
}

void CPluginZone::TrackControlBars(IQelPacket* current, IQelPacket* previous)
{
    const uint32_t mode = QuerySystemGatedUserFlag();
    m_TrackerA.Update(current, previous, tagPOINT{m_pDevice->GetLastX(), 0}, CCustomZoneTracker::kFirstBar, mode);
    m_TrackerB.Update(current, previous, tagPOINT{0, m_pDevice->GetLastY()}, CCustomZoneTracker::kSecondBar, mode);
}
