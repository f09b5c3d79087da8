// The pinch zone's distance tracking, zoom steps, press-to-zoom and settings.
#include "PinchZone.h"

#include "Action.h"
#include "DeviceQueries.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
constexpr int32_t kPinchStrokeState = 6;
constexpr uint32_t kPalmGuardByPacket = 0x1;       // ConfigFlagsEx: the packet's palm bit guards
constexpr uint32_t kPalmExtendedBit = 0x200000;    // ExtendedState: palm seen by the driver
constexpr uint32_t kEndWithPacketBit = 0x400000;   // ExtendedState: the driver ended the gesture
constexpr uint32_t kGroupStepsFlag = 0x2000;       // ConfigFlagsEx: step on through finger groups
constexpr uint32_t kPressToZoomFlag = 0x100;       // UserZoneFlags
constexpr uint32_t kCatchUpFlag = 0x4;             // SpeedAdjustFlag
constexpr uint32_t kActionFlagsMark = 0x4;
constexpr uint32_t kPluginActionType = 2;
constexpr int32_t kDefaultStripWidth = 200;


double Resolution(const CZoneDevice* device, int property)
{
    const int32_t value = device ? device->GetProperty(property) : 0;
    return value == 0 ? 1.0 : static_cast<double>(value);
}

bool StartsWith(const std::string& text, const char* literal) { return text.rfind(literal, 0) == 0; }
}  // namespace

CPinchZone::CPinchZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                       uint32_t deviceModeMask)
    : CRegionZone(device, name, actionType, deviceModeMask)
{
    m_bStrainslatePad = device && device->GetDeviceType() == CZoneDevice::kTouchPadType &&
                                device->GetProperty(CZoneDevice::kStrainslateProperty) != 0
                            ? 1
                            : 0;
}

CPinchZone::~CPinchZone()
{
    if (m_pDevice)
        EndPinch(1, nullptr);
}

void CPinchZone::SetPinchScale(uint32_t scale)
{
    m_lPinchScale = static_cast<int32_t>(scale);
    m_lGain = GainOf(m_lPinchScale);
}

int CPinchZone::Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel,
                          SZoneFlags flags, uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                          uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                          CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter)
{
    SetPinchScale(static_cast<uint32_t>(m_lPinchScale));
    CRegionZone::Configure(loXRel, loXFlags, hiXRel, hiXFlags, loYRel, flags, loYFlags, hiYRel, hiYFlags, actionFlags,
                           disabledGesturesMask, firstParameter, actionType, keys, shape, secondParameter);
    LoadCustomZoneConfig(keys);
    return 1;
}

uint32_t CPinchZone::QueryPinchScale(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(static_cast<uint32_t>(m_lPinchScale), L"PinchScale", defaultValue, keys);
}

void CPinchZone::SetCustomZoneProperty(uint32_t kind, int32_t value)
{
    switch (kind)
    {
    case 2: m_lAttribute2 = value; break;
    case 4: m_lAttribute4 = value; break;
    case 9: m_lAttribute9 = value; break;
    default: break;
    }
}

int CPinchZone::GetCustomZoneProperty(uint32_t kind, int32_t* value)
{
    int32_t answer = 0;
    switch (kind)
    {
    case 0: answer = m_lNegativeCustomZoneID; break;
    case 1: answer = m_lPositiveCustomZoneID; break;
    case 2: answer = m_lAttribute2; break;
    case 3: answer = m_lSlideThreshold; break;
    case 4: answer = m_lAttribute4; break;
    case 5: answer = static_cast<int32_t>(m_ulCursorImage); break;
    case 9: answer = m_lAttribute9; break;
    case 13: answer = static_cast<int32_t>(m_ulSpeedAdjustFlag); break;
    default: return 0;
    }
    if (value)
        *value = answer;
    return (kind <= 1 && answer == -1) ? 0 : 1;
}

void CPinchZone::LoadCustomZoneConfig(CMultiLevelRegistryKey* keys)
{
    const int32_t none = -1;
    ReadSetting(keys, L"PositiveCustomZoneID", &m_lPositiveCustomZoneID, &none);
    ReadSetting(keys, L"NegativeCustomZoneID", &m_lNegativeCustomZoneID, &none);
    const int32_t threshold = 32;
    ReadSetting(keys, L"SlideThreshold", &m_lSlideThreshold, &threshold);
    const uint32_t cursor = kNoCursor;
    ReadSetting(keys, L"CursorImage", &m_ulCursorImage, &cursor);
}

int CPinchZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::LoadSettings(keys))
        return 0;
    const uint32_t speed = m_ulSpeedAdjustFlag;
    ReadSetting(keys, L"SpeedAdjustFlag", &m_ulSpeedAdjustFlag, &speed);
    const int32_t force = m_lStrainslateForceThreshold;
    ReadSetting(keys, L"StrainslateForceThreshold", &m_lStrainslateForceThreshold, &force);
    // The force is divided by this threshold.
    if (m_lStrainslateForceThreshold == 0)
        m_lStrainslateForceThreshold = 100;
    const int32_t delta = m_lStrainslateDeltaThreshold;
    ReadSetting(keys, L"StrainslateDeltaThreshold", &m_lStrainslateDeltaThreshold, &delta);
    const uint32_t desktop = m_ulDisableDesktopPinch;
    ReadSetting(keys, L"DisableDesktopPinch", &m_ulDisableDesktopPinch, &desktop);
    int32_t scale = m_lPinchScale;
    ReadSetting(keys, L"PinchScale", &scale, &scale);
    SetPinchScale(static_cast<uint32_t>(scale));
    m_ulPinchStripWidth = kDefaultStripWidth;
    const uint32_t strip = m_ulPinchStripWidth;
    ReadSetting(keys, L"PinchStripWidth", &m_ulPinchStripWidth, &strip);
    uint32_t actionFlags = m_ulActionFlags;
    const uint32_t current = m_ulActionFlags;
    ReadSetting(keys, L"ActionFlags", &actionFlags, &current);
    if (!(actionFlags & kActionFlagsMark))
        return 0;
    m_ulActionFlags = actionFlags;
    return 1;
}

int CPinchZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::SaveSettings(keys))
        return 0;
    // The scale belongs to the user's device level, also while an application profile is in front.
    return keys && keys->SetDWORD(L"PinchScale", static_cast<uint32_t>(m_lPinchScale), SubkeyName(), 1) ? 1 : 0;
}

int32_t CPinchZone::GetDistanceMils(IQelPacket* a, IQelPacket* b) const
{
    const CZoneDevice* device = m_pDevice;
    const bool raw = device && device->m_bKnapdeckUseRawPositionData;
    const int xId = raw ? QEL_PACKET_RAW_X : QEL_PACKET_X;
    const int yId = raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y;
    const double dx = std::fabs(static_cast<double>(PacketValue(a, xId)) - PacketValue(b, xId)) /
                      Resolution(device, CZoneDevice::kUnitsPerInchXProperty);
    const double dy = std::fabs(static_cast<double>(PacketValue(a, yId)) - PacketValue(b, yId)) /
                      Resolution(device, CZoneDevice::kUnitsPerInchYProperty);
    return static_cast<int32_t>(1000.0 * std::sqrt(dx * dx + dy * dy));
}

void CPinchZone::ResetDistance()
{
    if (m_pDevice)
        m_lLastDistance = GetDistanceMils(m_pDevice->LastPacket(0), m_pDevice->LastPacket(1));
}

bool CPinchZone::IsDesktopFocused()
{
    if (!m_ulDisableDesktopPinch)
        return false;
    CRavlinEnhXlib* x = CRavlinEnhXlib::GetInstance();
    if (!x)
        return false;
    // The layer answers "no window" with a value of its own: it never names a desktop window, and two
    // of them must not compare equal (no focus and no Start button would count as the Start button).
    const auto window = [](uint64_t w) { return w != 0 && w != CRavlinEnhXlib::kNoWindow; };
    const uint64_t focus = x->GetFocusWindow();
    if (!window(focus))
        return false;
    const uint64_t parent = x->GetParentWindow(focus);
    const uint64_t grand = window(parent) ? x->GetParentWindow(parent) : CRavlinEnhXlib::kNoWindow;
    const std::string parentClass = window(parent) ? x->GetWindowClass(parent) : std::string();
    if (window(parent))
    {
        if (StartsWith(parentClass, "SHELLDLL_DefView") || StartsWith(parentClass, "TrayNotifyWnd"))
            return true;
        if (window(grand))
        {
            const std::string grandClass = x->GetWindowClass(grand);
            if (StartsWith(grandClass, "ReBarWindow") || StartsWith(grandClass, "SHELLDLL_DefView"))
                return true;
        }
    }
    if (focus == x->FindWindow("Button", "Start"))
        return true;
    const std::string focusClass = x->GetWindowClass(focus);
    if (StartsWith(focusClass, "tooltips_class") || StartsWith(focusClass, "Shell_TrayWnd"))
        return true;
    if (!StartsWith(focusClass, "DirectUIHWND"))
        return false;
    if (!window(parent) || !StartsWith(parentClass, "DUIViewWndClassName"))
        return false;
    return window(grand) && x->GetWindowClass(grand) == "ShellTabWindowClass";
}

void CPinchZone::EndPinch(int release, IQelPacket* packet)
{
    m_lZoomRemainder = 0;
    m_bForceMode = 0;
    m_lAttribute4 = 0;
    m_ullCachedWindow = 0;
    m_lCachedSpecialWindow = 0;
    m_ulRetriesLeft = m_ulButtonZoneActivationRetries;
    if (m_ulGestureState == kIdleGestureState)
        return;
    if (m_pAction)
    {
        if (packet && (static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_EXTENDED_STATE)) & kEndWithPacketBit) &&
            (m_ulConfigFlagsEx & kPalmGuardByPacket))
            m_pAction->Execute(this, CAction::kExecuteEnd, 0, packet, 1, 0, 0);
        else
        {
            IQelPacket* empty = new CQelPacket;
            empty->AddRef();
            m_pAction->Execute(this, CAction::kExecuteEnd, 0, empty, 1, 0, 0);
            empty->Release();
        }
    }
    if (release && m_pDevice)
        m_pDevice->AcquireDevice(0, 1, 0);
    m_ulGestureState = kIdleGestureState;
}

void CPinchZone::Start(IQelPacket* packet, int morePending)
{
    const int result =
        m_pAction ? m_pAction->Execute(this, CAction::kExecuteStart, 0, packet, 1, 0, morePending) : CAction::kNotActed;
    m_lPinchDirection = kUnknownDirection;
    ResetDistance();
    if (result == CAction::kNotActed)
        return;
    m_pDevice->AcquireDevice(1, 1, 0);
    m_ulGestureState = static_cast<uint32_t>(result);
    if (m_ulActionType == kPluginActionType)
        SetCustomZoneProperty(4, 1);
    if (m_ulSpeedAdjustFlag & kCatchUpFlag)
    {
        const int32_t now = GetDistanceMils(m_pDevice->LastPacket(0), m_pDevice->LastPacket(1));
        const int32_t down = GetDistanceMils(m_pDevice->TouchDownPacket(0), m_pDevice->TouchDownPacket(1));
        const int32_t catchUp = (now - down) * m_lGain / 256;
        if (catchUp != 0)
            m_pAction->Execute(this, CAction::kExecuteStep, catchUp / 3, packet, 1, 0, morePending);
    }
}

int CPinchZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending)
{
    IQelPacket* last = previous;
    if (!IsActive() || !IsEnabledInDeviceMode() || !m_pDevice)
        return 0;
    CZoneDevice& device = *m_pDevice;
    const auto end = [&]() {
        if (m_ulGestureState != kIdleGestureState)
            EndPinch(1, packet);
        return 0;
    };

    if (m_ulConfigFlagsEx & kPalmGuardByPacket)
    {
        if (static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_EXTENDED_STATE)) & kPalmExtendedBit)
            return end();
    }
    else
    {
        const uint32_t until = m_IncidentalContactFilter.GetWaitTime() + CZoneDevice::s_ulGuardTimeStamp;
        if (until > static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_TIME_STAMP)))
            return end();
    }
    if (device.IsZoneSuppressed(this))
        return end();
    if (device.GetStrokeState() != kPinchStrokeState)
    {
        end();
        m_ulGestureState = kIdleGestureState;
        return 0;
    }
    if (device.m_bFastFingerGestureSwitch && CompareFingerCount(packet, last) != 0)
    {
        EndPinch(1, packet);
        device.SetStrokeState(0);
        return 0;
    }
    if (!packet || !IsFingerOnPad(packet))
        return 0;
    if (CheckButtonZoneTouch(packet) || IsDesktopFocused())
        return 0;
    if (m_ulGestureState == kIdleGestureState)
        return Start(packet, morePending), 0;

    IQelPacket* first = device.LastPacket(0);
    IQelPacket* second = device.LastPacket(1);
    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    if (!second || !IsFingerOnPad(second))
    {
        if (finger == 1)
            m_lLastDistance = GetDistanceMils(packet, first);
        return 0;
    }
    const bool groups = device.m_bFingerPacketGroups && (m_ulConfigFlagsEx & kGroupStepsFlag);
    const int32_t fingers = PacketFingerCount(packet);
    const int32_t lastFingers = PacketFingerCount(last);
    if (fingers != lastFingers || fingers > 2)
    {
        if (finger == 0 && fingers <= 2 && PacketFingerCount(second) <= 2)
            m_lLastDistance = GetDistanceMils(packet, second);
        if (finger == 0 && fingers == 2 && lastFingers > 2)
            m_lPinchDirection = kBackToTwo;
        if (!groups || fingers != lastFingers)
            return 0;
    }
    if (!first || !IsFingerOnPad(first))
        return 0;
    if (finger == 0 && m_lPinchDirection == kBackToTwo && PacketFingerCount(first) == 2 &&
        PacketFingerCount(second) == 2)
    {
        ResetDistance();
        m_lPinchDirection = kUnknownDirection;
        return 0;
    }

    const int32_t d = GetDistanceMils(first, second);
    int32_t direction = m_lPinchDirection;
    if (static_cast<uint32_t>(d) < static_cast<uint32_t>(m_lLastDistance))
        direction = kClosing;
    else if (static_cast<uint32_t>(d) > static_cast<uint32_t>(m_lLastDistance))
        direction = kOpening;
    if ((m_lPinchDirection == kClosing || m_lPinchDirection == kOpening) && direction != m_lPinchDirection)
    {
        // No step on a turn: the distance counts again from the other finger's stored packet.
        m_lLastDistance = GetDistanceMils(packet, finger == 0 ? second : first);
        m_lPinchDirection = direction;
        return 0;
    }

    const int32_t force = device.GetStrainslateGroupSum();
    if (m_bStrainslatePad && (m_ulUserZoneFlags & kPressToZoomFlag))
    {
        if (m_bForceMode && device.m_lStrainslateNoiseFloor > PacketValue(packet, QEL_PACKET_WORD_27))
            return 0;
        const int32_t moved = std::abs(m_lForceReferenceDistance - d);
        if (static_cast<uint32_t>(force) > static_cast<uint32_t>(m_lStrainslateForceThreshold))
        {
            m_bForceMode = 1;
            if (moved > m_lStrainslateDeltaThreshold)
                m_lForceReferenceDistance = d;
        }
        else if (moved > m_lStrainslateDeltaThreshold)
        {
            m_lForceReferenceDistance = d;
            m_bForceMode = 0;
            m_lForceDirection = direction;
        }
    }

    int32_t steps = 0;
    if (m_bForceMode)
    {
        steps = static_cast<int32_t>(static_cast<uint32_t>(force) / static_cast<uint32_t>(m_lStrainslateForceThreshold));
        if (m_lForceDirection == kClosing)
            steps = -steps;
    }
    else
    {
        m_lZoomRemainder += static_cast<int32_t>(static_cast<uint32_t>(d - m_lLastDistance) * static_cast<uint32_t>(m_lGain));
        m_lLastDistance = d;
        m_lPinchDirection = direction;
        if (m_lZoomRemainder < -255 || m_lZoomRemainder > 255)
        {
            steps = m_lZoomRemainder / 256;
            m_lZoomRemainder %= 256;
        }
    }
    if (steps == 0)
    {
        SetGestureClickSuppression(1);
        m_ulGestureState = 1;
        return 0;
    }
    const int result = m_pAction ? m_pAction->Execute(this, CAction::kExecuteStep, steps, packet, 1, 0, morePending)
                                 : CAction::kNotActed;
    SetGestureClickSuppression(1);
    if (result == CAction::kNotActed)
    {
        EndPinch(1, packet);
        m_ulGestureState = kIdleGestureState;
    }
    else
        m_ulGestureState = static_cast<uint32_t>(result);
    return 0;
}
