// The linear slide engine of the slider zone: when a touch in the zone becomes a slide, how the
// finger's motion turns into amounts for the bound action, Rimdrift at the pad's borders, force
// scrolling on force pads, the LED zones of a control bar, and the end of the slide at the lift.
#include "SliderZone.h"

#include "Action.h"
#include "CursorManager.h"
#include "DeviceQueries.h"
#include "EngineServices.h"
#include "LEDZone.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "PinchZone.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "TwistZone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The amount unit of the linear path; the standard resolutions along X and Y.
constexpr int32_t kLinearUnit = 2048;
constexpr int32_t kStandardUnitsX = 2159;
constexpr int32_t kStandardUnitsY = 2388;
// A jump between two packets, in mils, and the elapsed time of a hold.
constexpr uint32_t kJumpMils = 80;
constexpr int32_t kHoldTime = 400;
constexpr int32_t kMaxForceSpeed = 250;
constexpr int32_t kRimdriftPressureWindow = 25;
constexpr int32_t kLedBoundMax = 0xFFF;

// FingerState and ExtendedState bits the engine reads.
constexpr uint32_t kHardPressBits = 0xC0060000;
constexpr uint32_t kTouchBit = 0x400;
constexpr uint32_t kFingerPresent = 0x2000;
constexpr uint32_t kOnPadBit = 0x100;
constexpr uint32_t kPalmGuardBit = 0x200000;
constexpr uint32_t kSecondFingerMotion = 0x100000;
constexpr uint32_t kSecondFingerBit = 0x80000000u;

// Device properties and items.
constexpr int kSideDisableItem = 0x10002DF;
constexpr int kPressureModeProperty = 0x10000110;
constexpr int kRimdriftSpeedProperty = 0x10000111;
constexpr int kRimdriftLoXProperty = 0x1000011D;
constexpr int kRimdriftLoYProperty = 0x1000011E;
constexpr int kRimdriftHiXProperty = 0x1000011F;
constexpr int kRimdriftHiYProperty = 0x10000120;
constexpr int kOnPadLoYProperty = 0x10000121;
constexpr int kOnPadHiYProperty = 0x10000122;
constexpr int kButtonAreaTopItem = 0x1000239;
// The packet's finger identity (imaging sensors) and its force.
constexpr int kIdentityId = QEL_PACKET_WORD_23;
constexpr int kForceId = QEL_PACKET_WORD_27;

// ConfigFlagsEx, UserZoneFlags and AppZoneFlags bits of the engine.
constexpr uint32_t kConfigCoasting = 0x1;
constexpr uint32_t kConfigAcquireOnStart = 0x4;
constexpr uint32_t kConfigLinearOnSpecial = 0x40;
constexpr uint32_t kConfigGestureItem = 0x200;
constexpr uint32_t kConfigFlickRetries = 0x40000;
constexpr uint32_t kConfigSpeedFromFingers = 0x20000;
constexpr uint32_t kConfigCoastAfterTouch = 0x80000;
constexpr uint32_t kConfigJumpCancel = 0x2000000;
constexpr uint32_t kConfigEndEdgePull = 0x4000000;
constexpr uint32_t kUserRimdrift = 0x2;
constexpr uint32_t kUserCoasting = 0x4;
constexpr uint32_t kUserForce = 0x100;
constexpr uint32_t kAppAttribute20 = 0x2;
constexpr uint32_t kAppLooseStart = 0x2000000;
constexpr uint32_t kActionNoAcross = 0x80;
constexpr uint32_t kActionLedOnPad = 0x10000;
constexpr uint32_t kActionLedTouch = 0x20000;
constexpr uint32_t kLedHorizontal = 0x4;
constexpr uint32_t kLedVertical = 0x8;

// Keys that stop a coast: either Control, either Shift, the space bar.
constexpr uint64_t kControlR = 0xFFE4;
constexpr uint64_t kShiftR = 0xFFE2;
constexpr uint64_t kSpace = 0x20;
constexpr int32_t kKeyDown = 0x8000;

// The speed factor table of the time-based path: (speed threshold, factor) up to a factor of 0.
struct SSpeedFactor
{
    int32_t threshold;
    double factor;
};
constexpr SSpeedFactor kSpeedFactors[] = {{25, 0.5}, {50, 1.0}, {75, 1.5}, {100, 2.0}, {0, 0.0}};

int32_t Fingers(IQelPacket* packet) { return PacketFingerCount(packet); }

// A result that does not fit stops at the int32 limits: a packet with absurd motion must not wrap.
int32_t Saturate(double value)
{
    return static_cast<int32_t>(std::max<double>(INT32_MIN, std::min<double>(INT32_MAX, value)));
}
int32_t RoundHalfAway(double value) { return Saturate(std::round(value)); }

// Mils of a distance in device units; a resolution of 0 counts as 1.
uint32_t Mils(int64_t delta, int32_t units)
{
    return static_cast<uint32_t>(std::llabs(delta) * 1000 / (units ? units : 1));
}
}  // namespace

double CSliderZone::SpeedFactor(int32_t speed)
{
    const SSpeedFactor* row = kSpeedFactors;
    if (speed < row->threshold)
        return row->factor;
    while (row[1].factor != 0.0 && row[1].threshold <= speed)
        ++row;
    if (row[1].factor == 0.0)
        return row->factor;
    return row->factor + (row[1].factor - row->factor) * (speed - row->threshold) / (row[1].threshold - row->threshold);
}

// ---- Small queries of the engine ----

int32_t CSliderZone::PositionX(IQelPacket* packet) const
{
    return PacketValue(packet, m_pDevice && m_pDevice->m_bKnapdeckUseRawPositionData ? QEL_PACKET_RAW_X : QEL_PACKET_X);
}

int32_t CSliderZone::PositionY(IQelPacket* packet) const
{
    return PacketValue(packet, m_pDevice && m_pDevice->m_bKnapdeckUseRawPositionData ? QEL_PACKET_RAW_Y : QEL_PACKET_Y);
}

int32_t CSliderZone::FingerIdentity(IQelPacket* packet) const
{
    return PacketValue(packet, m_pDevice && m_pDevice->HasImagingSensor() ? kIdentityId : QEL_PACKET_FINGER_INDEX);
}

int32_t CSliderZone::OwnAxisMotion(IQelPacket* packet) const
{
    return PacketValue(packet, IsVertical() ? QEL_PACKET_MOTION_Y : QEL_PACKET_MOTION_X);
}

int32_t CSliderZone::ScaleToStandard(int32_t motion) const
{
    const int32_t standard = IsVertical() ? kStandardUnitsY : kStandardUnitsX;
    int32_t units = DeviceValue(IsVertical() ? CZoneDevice::kUnitsPerInchYProperty
                                             : CZoneDevice::kUnitsPerInchXProperty);
    if (!units)
        units = 1;
    const int32_t scaled = Saturate(std::trunc(std::fabs(double(motion) * standard / units) + 0.5));
    return motion < 0 ? -scaled : scaled;
}

uint64_t CSliderZone::SlideWindow()
{
    switch (m_ulGestureState)
    {
    case 1:
    case 6: return m_pAction ? m_pAction->GetTargetWindow() : 0;
    case 0:
    case 5: return CRavlinEnhXlib::GetInstance()->GetFocusWindow();
    default: return 0;
    }
}

// ---- The engine ----

void CSliderZone::SlideLinear(IQelPacket* packet, IQelPacket* last, int morePending)
{
    if (!m_pDevice)
        return;
    CZoneDevice& device = *m_pDevice;
    const int touching = IsTouchingForSlide(packet);
    const int touchedBefore = IsTouchingForSlide(last);
    if (!touching && touchedBefore)
        m_lAttribute20 = 0;

    // A button, a hard press or a tap in the button area ends the slide.
    const auto endHere = [this]() {
        if (m_ulGestureState != kIdleGestureState)
            EndGesture(1);
    };
    if (!m_bForcePad && IsButtonActive(packet) && !m_bAllowButtonActionInSliding)
        return endHere();
    if (PacketBits(packet, QEL_PACKET_FINGER_STATE) & kHardPressBits)
        return endHere();
    if (GetFingerClass() == 2 && CheckButtonZoneTouch(packet))
        return;

    if (m_bCoasting)
    {
        if (!touching)
            return;
        EndCoasting(1);
    }

    const bool lift = !touching || (device.m_bFastFingerGestureSwitch && Fingers(packet) < Fingers(last));
    if (!lift)
    {
        if (!(PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kOnPadBit) && !HitTest(packet) &&
            !(m_ulConfigFlagsEx & kConfigEdgePull))
            return endHere();

        const int32_t fingerIndex = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
        IQelPacket* other = device.LastPacket(fingerIndex == 0 ? 1 : 0);
        if (m_lPerpendicularSeparationThreshold && Fingers(packet) == 2 && (m_ulSystemZoneFlags & kSecondFingerBit) &&
            Fingers(other) == 2)
        {
            int32_t units = DeviceValue(CZoneDevice::kUnitsPerInchXProperty);
            const double micronsPerUnit = 25400.0 / (units ? units : 1);
            const int64_t dx =
                std::llabs(int64_t(PacketValue(packet, QEL_PACKET_X)) - PacketValue(other, QEL_PACKET_X));
            if (RoundHalfAway(dx * micronsPerUnit) >= m_lPerpendicularSeparationThreshold)
                return endHere();
        }

        const bool retryA = (m_lSliderZoneActivationRetryFlags & 0x1) &&
                            !(PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kPalmGuardBit) &&
                            ((PacketBits(last, QEL_PACKET_EXTENDED_STATE) & kPalmGuardBit) ||
                             (PacketBits(other, QEL_PACKET_EXTENDED_STATE) & kPalmGuardBit));
        const bool retryB = (m_lSliderZoneActivationRetryFlags & 0x2) && m_bSuppressed &&
                            !device.IsZoneSuppressed(this) && GetFingerClass() == 1;
        const bool gated = QuerySystemGatedUserFlag() != 0;
        const bool trigger = gated ? (m_ulGestureState != 0 && m_ulGestureState != 1) : IsSlideTrigger(packet, last) != 0;
        if ((!m_bSlideStarted && trigger) || retryA || retryB)
            return ArmSlide(packet);

        if (m_ulGestureState == 0 || m_ulGestureState == 1)
            AdvanceArmedSlide(packet);

        if (m_ulGestureState == 1)
        {
            const int32_t maxW = device.m_lMaxWwhile2FScroll;
            if (maxW && (PacketValue(device.LastPacket(0), QEL_PACKET_WIDTH) > maxW ||
                         PacketValue(device.LastPacket(1), QEL_PACKET_WIDTH) > maxW))
                return endHere();
            SlideStep(packet, last, morePending, 1);
        }
        return;
    }

    // The lift.
    if (!touchedBefore)
        return;
    if (m_ulGestureState == kIdleGestureState)
    {
        m_bStoppedByTouch = 0;
        return;
    }
    if (m_ulGestureState == 1)
    {
        // Finger 1 leaving a two-finger slide whose other fingers stay carries no motion of its own.
        const bool emptySecond = Fingers(packet) == 0 || (PacketValue(packet, QEL_PACKET_RAW_X) == 0 &&
                                                           PacketValue(packet, QEL_PACKET_RAW_Y) == 0 &&
                                                           PacketValue(packet, QEL_PACKET_RAW_Z) == 0);
        const bool countsMotion = !(device.m_bIgnoreOtherFingersWhen2FScroll &&
                                    PacketValue(packet, QEL_PACKET_FINGER_INDEX) == 1 && emptySecond &&
                                    (Fingers(last) >= 2 || Fingers(device.LastPacket(0)) >= 2));
        SlideStep(packet, last, 0, countsMotion ? 1 : 0);
        if (IsCoastingEnabled() && std::fabs(m_fSlideSpeed) > 100.0f)
        {
            StartCoasting();
            return;
        }
    }
    EndGesture(1);
    m_bStoppedByTouch = 0;
}

bool CSliderZone::IsCoastingEnabled() const
{
    return (m_ulUserZoneFlags & kUserCoasting) || (m_ulConfigFlagsEx & kConfigCoasting);
}

void CSliderZone::ArmSlide(IQelPacket* packet)
{
    CZoneDevice& device = *m_pDevice;
    m_bSlideStarted = 1;
    if (m_ulConfigFlagsEx & kConfigEdgePull)
        m_lEdgePullDirection = (m_ulUserZoneFlags & kUserReverse) ? -1 : 1;
    if (m_ulGestureState != kIdleGestureState)
        EndGesture(1);
    m_lStartX = PositionX(packet);
    m_lStartY = PositionY(packet);
    m_fSlideSpeed = 0.0f;
    m_lSlideAccumulator = 0;
    m_lStartTravelX[0] = m_lStartTravelX[1] = m_lStartTravelY[0] = m_lStartTravelY[1] = 0;
    m_lStartCorrection = 0;

    if (m_pAction && m_pAction->Execute(this, CAction::kExecuteStart, 0, packet, IsVertical(), 0, 0) == 0)
    {
        m_ulGestureState = 0;
        PrepareCursorRestore();
        if (m_bUnacquireCursorWhenInActiveExtZone && !IsVertical() && QuerySystemGatedUserFlag() && Fingers(packet) == 1)
        {
            EndGesture(0);
            return;
        }
        if (device.AcquireDevice(1, 1, m_lCursorRestoreMode))
            WidenRegionForSlide();
        else
            EndGesture(0);
    }
    if (m_ulAppZoneFlags & kAppAttribute20)
        m_lAttribute20 = 1;
}

void CSliderZone::PrepareCursorRestore()
{
    CZoneDevice& device = *m_pDevice;
    m_lCursorRestoreMode = 0;
    if (!device.m_lButtonZoneGestureMask)
        return;
    POINT point = {-1, -1};
    if (CRavlinEnhXlib::GetInstance()->GetCursorPos(&point))
        m_lSavedCursorX = point.x, m_lSavedCursorY = point.y;
    if (!(device.IsInButtonZone(device.TouchDownPacket(0)) && device.IsInButtonZone(device.TouchDownPacket(1))))
        m_lCursorRestoreMode = 1;
}

void CSliderZone::DecideArmedSlide(IQelPacket* packet, bool withGestureItem)
{
    if (IsCoastingEnabled())
        UpdateSlideSpeed(packet);
    if (m_ulGestureState != 0)
        return;
    const int decision = CheckSlideStart(packet);
    if (decision != 4)
        m_ulGestureState = static_cast<uint32_t>(decision);
    if (decision == 1)
        BeginSlide(packet, withGestureItem);
}

void CSliderZone::AdvanceArmedSlide(IQelPacket* packet)
{
    CZoneDevice& device = *m_pDevice;
    DecideArmedSlide(packet, true);
    if (device.m_bIgnoreOtherFingersWhen2FScroll && Fingers(packet) > 2)
    {
        m_ulGestureState = 1;
        ClaimStroke(packet);
    }
    const int fingerClass = GetFingerClass();
    if (m_ulGestureState == 0 && fingerClass >= 2 && Fingers(packet) < 2)
        EndGesture(1);
}

void CSliderZone::BeginSlide(IQelPacket* packet, bool withGestureItem)
{
    CZoneDevice& device = *m_pDevice;
    if (device.m_lButtonZoneGestureMask && m_lCursorRestoreMode == 1)
    {
        device.AcquireDevice(1, 1, 2);
        if (m_lSavedCursorX != -1 && m_lSavedCursorY != -1 && CEngineServices::Current())
            CEngineServices::Current()->GetCursorManager().SetCursorPos(POINT{m_lSavedCursorX, m_lSavedCursorY});
    }
    if (m_ulConfigFlagsEx & kConfigAcquireOnStart)
        device.AcquireDevice(1, 0, 2);
    ClaimStroke(packet);
    if (withGestureItem && (m_ulConfigFlagsEx & kConfigGestureItem) && !device.m_bGestureItemActive)
    {
        if (IQelDevice* object = device.GetDevice())
            object->SetProperty(CZoneDevice::kGestureItem, 1);
        device.m_bGestureItemActive = 1;
    }
}

void CSliderZone::ClaimStroke(IQelPacket* packet)
{
    if (!m_bGestureClaimed)
        m_lClaimFingerIndex = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    m_bGestureClaimed = 1;
    m_pDevice->SetZoneGesture(packet, 1, m_ulZoneType);
}

int CSliderZone::IsSlideTrigger(IQelPacket* packet, IQelPacket* last)
{
    if (!m_pDevice)
        return 0;
    const bool in = IsTouchingForSlide(packet) && HitTest(packet);
    const bool was = IsTouchingForSlide(last) != 0;
    if (IsOnControlBar())
        return in && !was;
    const int32_t n = Fingers(packet);
    const int32_t m = Fingers(last);
    const int32_t s = m_pDevice->GetStrokeState();
    const int32_t previous = m_pDevice->GetPreviousStrokeState();
    const int fingerClass = GetFingerClass();
    const bool ignoreOthers = m_pDevice->m_bIgnoreOtherFingersWhen2FScroll != 0;
    switch (n)
    {
    case 1:
        if (previous != 21 && s == 21 && fingerClass == 2)
            return 1;
        return in && !was && fingerClass == 1;
    case 2:
        if (fingerClass != 2)
            return 0;
        if (m < 2)
            return s != 1;
        return m == 2 && (previous == 1 || previous == 3 || previous == 4);
    case 3:
        if (fingerClass != 3 && !ignoreOthers)
            return 0;
        switch (s)
        {
        case 8: return 1;
        case 9: return previous == 8 || m < 3;
        case 10: return ignoreOthers;
        case 11: return previous == 9 || ignoreOthers;
        default: return 0;
        }
    case 4:
        if (fingerClass != 4 && !ignoreOthers)
            return 0;
        if (s == 12)
            return 1;
        return s == 13 && (previous == 12 || m < 4);
    default:
        return 0;
    }
}

int CSliderZone::CheckSlideStart(IQelPacket* packet)
{
    if (!m_pDevice)
        return 4;
    CZoneDevice& device = *m_pDevice;
    const bool gated = QuerySystemGatedUserFlag() != 0;
    const int32_t stroke = device.GetStrokeState();
    if (device.m_bMultiFingerReport && GetFingerClass() != 1 && !gated && stroke != 21)
        return MultiFingerSlideStart(packet);

    const uint32_t dx = Mils(int64_t(PositionX(packet)) - m_lStartX, DeviceValue(CZoneDevice::kUnitsPerInchXProperty));
    const uint32_t dy = Mils(int64_t(PositionY(packet)) - m_lStartY, DeviceValue(CZoneDevice::kUnitsPerInchYProperty));
    const int32_t along = static_cast<int32_t>(IsVertical() ? dy : dx);
    const int32_t across = (m_ulActionFlags & kActionNoAcross) ? 0 : static_cast<int32_t>(IsVertical() ? dx : dy);

    double ratio = (m_bFullPad || gated || stroke == 21) ? 1.0 : 3.0;
    if (m_lSliderStartAngle >= 1 && m_lSliderStartAngle <= 89)
        ratio = 1.0 / std::tan(m_lSliderStartAngle * kPi / 180.0);
    int32_t threshold = m_lActivationThresholdMils;
    const int32_t time = PacketValue(packet, QEL_PACKET_TIME_STAMP);

    if (m_ulConfigFlagsEx & kConfigEdgePull)
    {
        if (m_lEdgePullCount == 0)
        {
            if (time - PacketValue(device.TouchDownPacket(0), QEL_PACKET_TIME_STAMP) > m_lEdgePullSetDownTimeMS)
            {
                if (m_ulConfigFlagsEx & kConfigEndEdgePull)
                    EndGesture(1);
                return 4;
            }
        }
        else
            threshold = m_lExitActivationThresholdMils;
        if (m_lEdgePullDirection == 0)
            return 4;
        if (m_ulConfigFlagsEx & kConfigJumpCancel)
        {
            const int32_t identity = FingerIdentity(packet);
            IQelPacket* down = device.TouchDownPacket(identity >= 0 && identity < CZoneDevice::kFingers ? identity : 0);
            const int32_t elapsed = static_cast<int32_t>(device.GetElapsedTime(packet, down));
            if (elapsed > 9 && Fingers(packet) > 0 && ClassifyFingerJump(packet, elapsed) == 1 && threshold < 2 * along)
            {
                EndGesture(1);
                return 4;
            }
        }
    }

    const int32_t limit = std::max(m_lCancellationThresholdMils, static_cast<int32_t>(along / ratio));
    if (across <= limit)
    {
        if (along <= threshold || along <= static_cast<int32_t>(across * ratio))
            return 0;
        // An edge pull right after another stroke ended is a stray touch, not a pull.
        if ((m_ulConfigFlagsEx & kConfigEdgePull) && !(device.m_lGroupFilterConfig & 0x2) && !m_bEdgePullRejectMark &&
            device.GetLastStrokeFinalState() != 0 &&
            time - device.GetStrokeEndTimeStamp() < m_lEdgePullRejectThreshold)
        {
            EndGesture(1);
            m_bEdgePullRejectMark = 1;
            return 4;
        }
        m_bEdgePullRejectMark = 0;
        m_lSlideStartTime = time;
        return 1;
    }
    if (m_ulAppZoneFlags & kAppLooseStart)
        return 0;
    if (!IsOnControlBar() && gated)
    {
        m_lStartX = PositionX(packet);
        m_lStartY = PositionY(packet);
        return 0;
    }
    if (m_bOemMode)
        OemStop(1);
    else
        EndGesture(1);
    return 4;
}

int CSliderZone::MultiFingerSlideStart(IQelPacket* packet)
{
    if (!m_pDevice)
        return 4;
    CZoneDevice& device = *m_pDevice;
    const auto cancel = [this]() {
        if (m_bOemMode)
            OemStop(1);
        else
            EndGesture(1);
        return 4;
    };
    const int32_t fingerIndex = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    IQelPacket* finger0 = fingerIndex == 0 ? packet : device.LastPacket(0);
    IQelPacket* finger1 = fingerIndex == 1 ? packet : device.LastPacket(1);
    IQelPacket* down0 = device.TouchDownPacket(0);
    IQelPacket* down1 = device.TouchDownPacket(1);
    const int32_t e0 = static_cast<int32_t>(device.GetElapsedTime(finger0, down0));
    const int32_t e1 = static_cast<int32_t>(device.GetElapsedTime(finger1, down1));

    const int32_t identity = FingerIdentity(packet);
    if (identity == 0 || identity == 1)
        ++m_lStartPackets[identity];

    if (m_bStoppedByTouch && (m_ulConfigFlagsEx & kConfigCoastAfterTouch) && IsSpecialWindow(SlideWindow()))
        return 1;
    if (e0 == 0 || e1 == 0)
        return 0;
    const int fingerClass = GetFingerClass();
    const bool restrict2F = device.m_bRestrictTo2FVerticalScroll != 0;
    if (restrict2F && device.m_lKnapdeckButtonZoneGestureDecoding == 0 && fingerClass == 2)
        return 1;
    if (fingerClass == 2 && Fingers(down0) > Fingers(packet))
        return cancel();

    int32_t n1 = (m_ulSystemZoneFlags & kSecondFingerBit) ? m_lStartPackets[1]
                                                           : (device.m_bFingerPacketGroups ? e1 : (e1 + 1) / 2);
    int32_t n = identity == 0 ? m_lStartPackets[0] : n1;
    n1 = std::max(n1, 1);
    n = std::max(n, 1);
    const int jump = Fingers(packet) == 0 ? 0 : (n <= 9 ? 2 : ClassifyFingerJump(packet, n));

    const int32_t unitsX = DeviceValue(CZoneDevice::kUnitsPerInchXProperty);
    const int32_t unitsY = DeviceValue(CZoneDevice::kUnitsPerInchYProperty);
    const bool vertical = IsVertical();
    int32_t cancelLimit = m_lCancellationThresholdMils;
    // Travel in mils of each finger, X and Y, and its sign; along and across follow the axis.
    int32_t travelX[2] = {}, travelY[2] = {};
    bool crossed = false;
    const bool accumulated = (m_ulSpeedAdjustFlag & 0x8) && (m_ulSystemZoneFlags & kSecondFingerBit);
    if (fingerClass >= 3)
    {
        if (accumulated)
        {
            if (Fingers(packet) == Fingers(device.LastPacket(0)))
                for (int i = 0; i < 2; ++i)
                {
                    int32_t sign = 0;
                    m_lStartTravelX[i] = static_cast<int32_t>(device.GetAccumulatedXMils(i, &sign));
                    m_lStartTravelY[i] = static_cast<int32_t>(device.GetAccumulatedYMils(i, &sign));
                }
            travelX[0] = travelX[1] = (m_lStartTravelX[0] + m_lStartTravelX[1]) / 2;
            travelY[0] = travelY[1] = (m_lStartTravelY[0] + m_lStartTravelY[1]) / 2;
        }
        else
        {
            const int slot = identity == 1 ? 1 : 0;
            if (Fingers(packet) == Fingers(device.LastPacket(0)))
            {
                // The centroid of the touching fingers against that of their last packets.
                uint32_t moveX = 0, moveY = 0;
                for (bool raw : {false, true})
                {
                    const uint64_t now = device.GetFingersCentroid(packet, false, raw);
                    const uint64_t before = device.GetFingersCentroid(device.LastPacket(fingerIndex >= 0 && fingerIndex < CZoneDevice::kFingers ? fingerIndex : 0), false, raw);
                    moveX = std::max(moveX, Mils(int64_t(uint32_t(now)) - int64_t(uint32_t(before)), unitsX));
                    moveY = std::max(moveY, Mils(int64_t(now >> 32) - int64_t(before >> 32), unitsY));
                }
                m_lStartTravelX[slot] += static_cast<int32_t>(moveX);
                m_lStartTravelY[slot] += static_cast<int32_t>(moveY);
            }
            travelX[0] = travelX[1] = m_lStartTravelX[slot];
            travelY[0] = travelY[1] = m_lStartTravelY[slot];
        }
        const int32_t along = vertical ? travelY[0] : travelX[0];
        const int32_t across = vertical ? travelX[0] : travelY[0];
        crossed = across >= cancelLimit && across > along;
    }
    else if (accumulated)
    {
        for (int i = 0; i < 2; ++i)
        {
            int32_t sign = 0;
            travelX[i] = static_cast<int32_t>(device.GetAccumulatedXMils(i, &sign));
            travelY[i] = static_cast<int32_t>(device.GetAccumulatedYMils(i, &sign));
        }
    }
    else
    {
        const bool raw = device.m_bKnapdeckUseRawPositionData || jump == 2 ||
                         (PacketBits(finger0, QEL_PACKET_SUPPRESS_FLAGS) & 0x2) ||
                         (PacketBits(finger1, QEL_PACKET_SUPPRESS_FLAGS) & 0x2);
        const int xId = raw ? QEL_PACKET_RAW_X : QEL_PACKET_X;
        const int yId = raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y;
        IQelPacket* copies[2] = {finger0, finger1};
        IQelPacket* downs[2] = {down0, down1};
        for (int i = 0; i < 2; ++i)
        {
            travelX[i] =
                static_cast<int32_t>(Mils(int64_t(PacketValue(copies[i], xId)) - PacketValue(downs[i], xId), unitsX));
            travelY[i] =
                static_cast<int32_t>(Mils(int64_t(PacketValue(copies[i], yId)) - PacketValue(downs[i], yId), unitsY));
        }
        if (raw)
            cancelLimit = cancelLimit * 4 / 3;
    }
    const int32_t along0 = vertical ? travelY[0] : travelX[0];
    const int32_t along1 = vertical ? travelY[1] : travelX[1];
    const int32_t across0 = vertical ? travelX[0] : travelY[0];
    const int32_t across1 = vertical ? travelX[1] : travelY[1];

    const bool pinchOrTwist = (device.m_pPinchZone && device.m_pPinchZone->IsActive()) ||
                              (device.m_pTwistZone && device.m_pTwistZone->IsActive());
    int32_t threshold = m_lActivationThresholdMils;
    if (fingerClass == 2 && pinchOrTwist && (m_ulSpeedAdjustFlag & 0x1))
        threshold = static_cast<int32_t>(device.m_MinStrokeQDistance * 1000 / 3);
    double ratio = (m_ulAppZoneFlags & kAppLooseStart) ? 0.4142 : 1.0;
    if (m_lSliderStartAngle >= 1 && m_lSliderStartAngle <= 89)
        ratio = 1.0 / std::tan(m_lSliderStartAngle * kPi / 180.0);
    const auto mostlyAlong = [ratio](int32_t across, int32_t along) {
        return static_cast<int32_t>(across * ratio) < along;
    };

    bool apart = false;
    if (fingerClass < 3)
    {
        if (!(m_ulAppZoneFlags & kAppLooseStart))
            crossed = across0 > cancelLimit || across1 > cancelLimit;
        // The directions of both fingers' travel since touch-down, signed, in inches.
        const auto direction = [&](IQelPacket* copy, IQelPacket* down) {
            const double x =
                double(PacketValue(copy, QEL_PACKET_X) - PacketValue(down, QEL_PACKET_X)) / (unitsX ? unitsX : 1);
            const double y =
                double(PacketValue(copy, QEL_PACKET_Y) - PacketValue(down, QEL_PACKET_Y)) / (unitsY ? unitsY : 1);
            return std::atan2(y, x) * 180.0 / kPi;
        };
        const double angle = std::fabs(direction(finger0, down0) - direction(finger1, down1));
        if (jump == 2)
        {
            if (crossed && mostlyAlong(across0, along0) && mostlyAlong(across1, along1) && angle < 15.0)
                crossed = false;
        }
        else
            apart = angle > 90.0 && angle < 270.0 && along0 >= threshold && along1 >= threshold;
    }

    // A finger resting in the button area while the other slides is a click about to come.
    const int32_t restLimit = threshold / 5;
    int32_t motion0 = 0, motion1 = 0;
    GetAxisMotion(finger0, &motion0);
    GetAxisMotion(finger1, &motion1);
    const bool rest0 = device.IsInButtonZone(finger0) && device.IsInButtonZone(down0) && along0 < restLimit &&
                       std::abs(motion0) <= restLimit;
    const bool rest1 = device.IsInButtonZone(finger1) && device.IsInButtonZone(down1) && along1 < restLimit &&
                       std::abs(motion1) <= restLimit;
    bool blocked = (rest0 && along1 >= threshold) || (rest1 && along0 >= threshold);
    if (blocked && m_ulRetriesLeft > 1)
    {
        --m_ulRetriesLeft;
        blocked = false;
    }

    if (restrict2F && !device.IsInButtonZone(down0) && !device.IsInButtonZone(down1) && fingerClass == 2)
        return 1;
    if (m_bAllow2FScrollingAfter1FMoving1FInButtonZone && m_bButtonZoneMemory && along0 >= threshold &&
        along1 >= threshold && !m_bStrokeSwitched)
    {
        device.SetStrokeState(3);
        m_bStrokeSwitched = 1;
    }
    m_bButtonZoneMemory = device.IsInButtonZone(finger0) || device.IsInButtonZone(finger1);

    if ((!crossed || restrict2F) && !blocked && !(device.HasImagingSensor() && apart))
    {
        const bool together = device.GetStrokeState() == 5 || device.AreFingersMovingTogether(packet);
        if (!together || along0 <= threshold || along1 <= threshold ||
            !(restrict2F || (mostlyAlong(across0, along0) && mostlyAlong(across1, along1))))
            return 0;
        if (jump == 1)
        {
            if (std::abs(along0 - along1) >= threshold)
                return 0;
            m_lStartCorrection = 1;
        }
        else if (jump == 2 && (m_ulSpeedAdjustFlag & 0x10))
        {
            m_lStartCorrection = 1;
            m_bTwoFingerStart = 1;
        }
        else
        {
            // Fingers moving at very different speeds are a pinch or a twist starting.
            const double speed0 = double(along0) / std::max(m_lStartPackets[0], 1);
            const double speed1 = double(along1) / n1;
            const double slower = std::min(speed0, speed1);
            const double limit = ((m_ulSpeedAdjustFlag & 0x1) && pinchOrTwist) ? 1.5 : 2.25;
            if (slower <= 0.0 || std::max(speed0, speed1) / slower >= limit)
                return 0;
            m_lStartCorrection = 1;
            if (jump == 2)
                m_bTwoFingerStart = 1;
        }
        if (fingerClass == 2 && (identity == 0 || identity == 1))
        {
            m_lStartTravelX[identity] = travelX[identity];
            m_lStartTravelY[identity] = travelY[identity];
        }
        return 1;
    }
    if (m_bOemMode)
    {
        OemStop(1);
        return 4;
    }
    if (m_bAllow2FScrollingAfter1FMoving1FInButtonZone)
        return 0;
    EndGesture(1);
    return 4;
}

void CSliderZone::SlideStep(IQelPacket* packet, IQelPacket* last, int morePending, int withMotion)
{
    if (!m_pDevice)
        return;
    CZoneDevice& device = *m_pDevice;
    const int special = IsSpecialWindow(SlideWindow());
    const int fingerClass = GetFingerClass();
    const bool vertical = IsVertical();

    int32_t m = 0;
    if (withMotion)
    {
        GetAxisMotion(packet, &m);
        // The last packet before a finger left carries the motion the packet lacks.
        if (fingerClass > 1 && m == 0 && m_bTwoFingerStart && Fingers(packet) < Fingers(last))
            m = OwnAxisMotion(last);
    }
    if (fingerClass == 2)
    {
        if (Fingers(packet) < 2)
            m_lPreviousMotion = 0;
        if (m_lScrollingDistanceCalculation == 0)
        {
            if (PacketValue(packet, QEL_PACKET_FINGER_INDEX) != 0)
                return;
        }
        else if (m_lScrollingDistanceCalculation == 2)
        {
            const int32_t own = m;
            if (std::abs(m_lPreviousMotion) > std::abs(m))
                m = m_lPreviousMotion;
            m_lPreviousMotion = own;
        }
    }
    if (!special && m_bStandardResolution)
        m = ScaleToStandard(m);

    int lifted = 0;
    int32_t sign = 1;
    if (!packet || (!IsFingerOnPad(packet) && PacketValue(packet, QEL_PACKET_FINGER_INDEX) == 0))
    {
        m = 0;
        lifted = 1;
    }
    else if (m < 0)
        sign = -1;

    if (m_bForcePad && (m_ulUserZoneFlags & kUserForce))
    {
        const int32_t force = device.GetStrainslateGroupSum();
        const int32_t forceThreshold = m_lStrainslateForceThreshold ? m_lStrainslateForceThreshold : 1;
        const int32_t speed = std::min(RoundHalfAway(double(force) * force * 0.2 / forceThreshold), kMaxForceSpeed);
        if (m_bForceScrolling && PacketValue(packet, kForceId) < device.m_lStrainslateNoiseFloor)
            return;
        if (force > forceThreshold)
        {
            m_bForceScrolling = 1;
            if (std::abs(m) > m_lStrainslateDeltaThreshold)
                m_lForceDirection = sign;
            else
                sign = m_lForceDirection;
            m = speed * sign;
        }
        else if (std::abs(m) > m_lStrainslateDeltaThreshold)
        {
            m_lForceDirection = sign;
            m_bForceScrolling = 0;
        }
        else if (m_bForceScrolling)
            m = speed * m_lForceDirection;
    }

    const int32_t units = DeviceValue(vertical ? CZoneDevice::kUnitsPerInchYProperty
                                               : CZoneDevice::kUnitsPerInchXProperty);
    const int32_t identity = FingerIdentity(packet) == 1 ? 1 : 0;
    bool linear = !special || (m_ulConfigFlagsEx & kConfigLinearOnSpecial);
    if (fingerClass > 1 && !special && m != 0 && m_lStartCorrection == 1)
    {
        // The travel before the start decision would otherwise be lost to the slide.
        const uint32_t travel = static_cast<uint32_t>(vertical ? m_lStartTravelY[identity] : m_lStartTravelX[identity]);
        const int32_t t = device.GetDevice() ? sign * static_cast<int32_t>(travel * static_cast<uint32_t>(units) / 1000) : 0;
        if (fingerClass == 2)
        {
            if (m_ulSpeedAdjustFlag & 0x4)
                m += m_bTwoFingerStart ? t / 10 : t / 5;
        }
        else
            m += t;
        m_lStartCorrection = 2;
        linear = true;
    }

    int32_t h = 0;
    int32_t unit = kLinearUnit;
    double factor = 1.0;
    if (linear)
    {
        // A map of 0 from the settings counts as 1 rather than dividing by zero.
        const int64_t map = m_lScrollBallisticsMap ? m_lScrollBallisticsMap : 1;
        const int64_t motion = m;
        h = Saturate(std::trunc(static_cast<double>(motion + sign * motion * motion / map) * m_lLinearGain / 4));
    }
    else
    {
        const int32_t frame = device.m_bGroupMode ? 12 : 24;
        int32_t elapsed = PacketValue(packet, QEL_PACKET_TIME_STAMP) - PacketValue(last, QEL_PACKET_TIME_STAMP);
        if (elapsed == 0)
            elapsed = frame;
        if (m_lStartCorrection == 1 && fingerClass >= 2 && (m_ulSpeedAdjustFlag & 0x4))
        {
            m = vertical ? device.GetAccumulatedY(identity) : device.GetAccumulatedX(identity);
            IQelPacket* down = device.TouchDownPacket(identity);
            elapsed = PacketValue(packet, QEL_PACKET_TIME_STAMP) - PacketValue(down, QEL_PACKET_TIME_STAMP);
            if (elapsed == 0)
                elapsed = std::max(1, frame * (PacketValue(packet, QEL_PACKET_GROUP_SEQUENCE_NUMBER) -
                                               PacketValue(down, QEL_PACKET_GROUP_SEQUENCE_NUMBER)));
            m_lStartCorrection = 2;
        }
        const int32_t distance = RoundHalfAway(std::fabs(double(m)) * 25400.0 / (units ? units : 1));
        const int32_t speed = std::abs(sign * distance / elapsed);
        factor = SpeedFactor(speed) * m_dTimeGain;
        unit = m_lLengthDivisor;
        h = RoundHalfAway(m * factor);
    }

    m_lSlideAccumulator = Saturate(double(m_lSlideAccumulator) + double(h) * m_lStepDivisor);
    if (m_ulConfigFlagsEx & kConfigEdgePull)
        unit = 1;

    if ((m_ulUserZoneFlags & kUserRimdrift) && IsFingerOnPad(packet) && IsFingerOnPad(last))
    {
        int32_t e = 0;
        RimdriftAmount(packet, last, &e);
        const int k = (fingerClass == 2 && !(m_ulSystemZoneFlags & kSecondFingerBit)) ? 2 : 1;
        const int32_t amount = linear ? Saturate(double(m_lLinearGain) * e * 8) : RoundHalfAway(e * factor * k * 8);
        const int32_t code = m_lRimdriftEdgeCurrent;
        if (code == 0)
            m_bRimdriftAllowed = 0;
        else if (m_lRimdriftEdgePrevious == 0 && std::abs(h) > 4)
        {
            // Only a slide that reaches the border keeps going there.
            const bool towards = vertical ? ((h < 0 && code == 2) || (h > 0 && code == 1))
                                          : ((h > 0 && code == 4) || (h < 0 && code == 3));
            if (towards)
                m_bRimdriftAllowed = 1;
        }
        m_lRimdriftEdgePrevious = code;
        if (m_bRimdriftAllowed && std::abs(amount) > std::abs(h))
            m_lSlideAccumulator = Saturate(double(m_lSlideAccumulator) + (vertical ? -double(amount) : double(amount)));
    }

    bool ledStart = false;
    if (m_bLedPending &&
        PacketValue(packet, QEL_PACKET_TIME_STAMP) >= m_lLedTouchTime + device.m_lLEDTurnOnTimeThreshold)
    {
        m_bLedPending = 0;
        ledStart = true;
    }

    const int32_t steps = m_lSlideAccumulator / unit;
    int32_t value = m_lSlideAccumulator;
    m_lDivisorInUse = m_lStepDivisor;
    if (std::abs(steps) >= m_lStepDivisor)
    {
        value = m_lSlideAccumulator / m_lStepDivisor;
        m_lDivisorInUse = 1;
    }
    if (ledStart || steps != 0 || lifted)
    {
        if (LedTest(packet))
            m_bLedZonesLit = UpdateLedZones(packet, 0, 3);
        RunSlideAction(value / unit, packet, morePending, lifted);
        m_lSlideAccumulator %= unit;
    }
    if (m_pAction)
        m_pAction->OnScrollContinue(this, vertical, packet);
}

int CSliderZone::GetAxisMotion(IQelPacket* packet, int32_t* motion)
{
    int32_t value = OwnAxisMotion(packet);
    CZoneDevice* device = m_pDevice;
    if (device && device->m_bFingerPacketGroups && GetFingerClass() >= 2 && !(m_ulSystemZoneFlags & kSecondFingerBit))
    {
        if (!IsFingerOnPad(packet))
        {
            // A lifted finger of a group: the first finger still on the pad moves the slide.
            value = 0;
            if (Fingers(packet) != 0)
                for (int i = 1; i < device->GetMaxFingerCount() && i < CZoneDevice::kFingers; ++i)
                    if (IsFingerOnPad(device->LastPacket(i)))
                    {
                        value = OwnAxisMotion(device->LastPacket(i));
                        break;
                    }
        }
    }
    else if (device && (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kSecondFingerMotion))
        value = OwnAxisMotion(device->LastPacket(1));
    if (motion)
        *motion = value;
    return value;
}

void CSliderZone::UpdateSlideSpeed(IQelPacket* packet)
{
    if (!m_pDevice)
        return;
    CZoneDevice& device = *m_pDevice;
    const int fingerClass = GetFingerClass();
    if (device.m_bFingerPacketGroups && fingerClass >= 2 && !(m_ulSystemZoneFlags & kSecondFingerBit) &&
        (m_ulConfigFlagsEx & kConfigSpeedFromFingers))
    {
        double sum = 0.0;
        for (int i = 0; i < device.GetMaxFingerCount() && i < CZoneDevice::kFingers; ++i)
        {
            int32_t sign = 0;
            const uint32_t mils = IsVertical() ? device.GetAccumulatedYMils(i, &sign) : device.GetAccumulatedXMils(i, &sign);
            const int32_t groups = PacketValue(device.LastPacket(i), QEL_PACKET_GROUP_SEQUENCE_NUMBER) -
                                   PacketValue(device.TouchDownPacket(i), QEL_PACKET_GROUP_SEQUENCE_NUMBER);
            if (groups)
                sum += double(sign) * mils / groups;
        }
        m_fSlideSpeed = static_cast<float>(2.5 * sum / fingerClass);
        return;
    }
    if (Fingers(packet) != fingerClass)
        return;
    int32_t m = 0;
    GetAxisMotion(packet, &m);
    if (m_bStandardResolution)
        m = ScaleToStandard(m);
    m_fSlideSpeed = (5.0f * m_fSlideSpeed + static_cast<float>(m)) / 6.0f;
}

int CSliderZone::RimdriftEdgeCode(IQelPacket* packet, bool fingerRule) const
{
    const uint32_t disabled = static_cast<uint32_t>(DeviceValue(kSideDisableItem)) & 0xFF;
    if (IsVertical())
    {
        const int32_t y = PositionY(packet);
        if (fingerRule && PacketValue(packet, QEL_PACKET_FINGER_INDEX) == 0 &&
            (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kOnPadBit))
        {
            if (y > DeviceValue(kOnPadHiYProperty))
                return 1;
            return y < DeviceValue(kOnPadLoYProperty) ? 2 : 0;
        }
        if (y > DeviceValue(kRimdriftHiYProperty) && !(disabled & 0x8))
            return 1;
        // Above a clickable pad's button area the low border sits higher.
        const int32_t lowY = (m_pDevice && (m_pDevice->m_lItem241 & 0x88) == 0x88) ? DeviceValue(kButtonAreaTopItem) + 200
                                                                                    : DeviceValue(kRimdriftLoYProperty);
        return y < lowY && !(disabled & 0x4) ? 2 : 0;
    }
    const int32_t x = PositionX(packet);
    if (x < DeviceValue(kRimdriftLoXProperty) && !(disabled & 0x1))
        return 3;
    return x > DeviceValue(kRimdriftHiXProperty) && !(disabled & 0x2) ? 4 : 0;
}

int32_t CSliderZone::RimdriftPressure(IQelPacket* packet) const
{
    const int32_t z = PacketValue(packet, QEL_PACKET_Z);
    return m_bForcePad ? z / 3 + PacketValue(packet, kForceId) / 3 + 15 : z;
}

int CSliderZone::RimdriftAmount(IQelPacket* packet, IQelPacket* last, int32_t* amount)
{
    int32_t e = 0;
    if (amount)
        *amount = 0;
    if (!m_pDevice)
        return 0;
    int code = RimdriftEdgeCode(packet, true);
    if (code == 0 && GetFingerClass() == 2 && Fingers(packet) >= 2)
        code = RimdriftEdgeCode(m_pDevice->LastPacket(1), false);
    if (code != m_lRimdriftEdgePrevious)
    {
        m_lRimdriftEdgeCurrent = code;
        if (code == 0)
        {
            m_bRimdriftActive = 0;
            return 0;
        }
        m_lRimdriftBasePressure = RimdriftPressure(packet);
        m_bRimdriftActive = 1;
    }
    else if (!m_bRimdriftActive)
        return 0;

    const int32_t direction = (code == 1 || code == 3) ? -1 : 1;
    const int32_t pressure = RimdriftPressure(packet);
    if (Fingers(packet) != Fingers(last))
        m_lRimdriftBasePressure = pressure;
    if (DeviceValue(kPressureModeProperty) & 0x4)
    {
        // Pressing harder at the border drifts faster; the base follows a lighter touch.
        m_lRimdriftBasePressure = std::min(m_lRimdriftBasePressure, pressure);
        m_lRimdriftBasePressure = std::max(m_lRimdriftBasePressure, pressure - kRimdriftPressureWindow);
        e = (5 * pressure - 5 * m_lRimdriftBasePressure + 15) * direction / 8;
    }
    else
        e = (DeviceValue(kRimdriftSpeedProperty) / 40) * direction;
    if (amount)
        *amount = e;
    return e;
}

int CSliderZone::RunSlideAction(int32_t amount, IQelPacket* packet, int morePending, int lifted)
{
    if (m_bCoasting && amount == 0 && !lifted)
    {
        EndCoasting(0);
        return 0;
    }
    if ((m_ulUserZoneFlags & kUserReverse) && !(m_ulConfigFlagsEx & kConfigFlickRetries))
        amount = -amount;
    const int vertical = IsVertical() != ((m_ulUserZoneFlags & kUserExchange) != 0);
    const int result = m_pAction ? m_pAction->Execute(this, static_cast<int>(m_ulGestureState), amount, packet,
                                                      vertical, 0, morePending)
                                 : CAction::kNotActed;
    if (m_bCoasting)
    {
        const bool space = (CRavlinEnhXlib::GetKeyState(kSpace) & kKeyDown) != 0;
        if ((CRavlinEnhXlib::GetKeyState(kControlR) & kKeyDown) || (CRavlinEnhXlib::GetKeyState(kShiftR) & kKeyDown) ||
            space)
        {
            if (space && CEngineServices::Current())
                CEngineServices::Current()->SetInputSuppressed(true);
            EndCoasting(0);
            return result;
        }
    }
    switch (result)
    {
    case 0:
    case 4: EndGesture(1); break;
    case 2:
    case 3:
        if (m_bCoasting)
            EndCoasting(0);
        break;
    case 1:
        if ((m_ulConfigFlagsEx & kConfigEdgePull) && (m_ulConfigFlagsEx & kConfigFlickRetries))
            CountEdgePull(morePending);
        break;
    default: break;
    }
    return result;
}

void CSliderZone::CountEdgePull(int morePending)
{
    if (morePending)
    {
        if (++m_lRetryCount > 40 && (m_ulConfigFlagsEx & kConfigEndEdgePull))
            EndGesture(1);
        return;
    }
    if (m_lEdgePullDirection == 0)
        return;
    int32_t direction = 0;
    if (m_lAttribute9 == 1 && m_lNegativeCustomZoneID != -1)
        direction = -1;
    else if (m_lAttribute9 == -1 && m_lPositiveCustomZoneID != -1)
        direction = 1;
    const int32_t old = m_lEdgePullDirection;
    m_lEdgePullDirection = direction;
    if (direction == 0 || direction != old)
        ++m_lEdgePullCount;
    if (m_lEdgePullCount == 2)
    {
        if (m_ulConfigFlagsEx & kConfigEndEdgePull)
            EndGesture(1);
        m_lEdgePullDirection = 0;
    }
}

// ---- LED zones of a control bar ----

bool CSliderZone::LedTest(IQelPacket* packet) const
{
    if (!m_pDevice || !m_pDevice->m_lLEDPatternSupport || m_bLedZonesLit)
        return false;
    return ((m_ulActionFlags & kActionLedOnPad) && IsFingerOnPad(packet)) ||
           ((m_ulActionFlags & kActionLedTouch) && (PacketBits(packet, QEL_PACKET_FINGER_STATE) & kTouchBit));
}

int CSliderZone::UpdateLedZones(IQelPacket* packet, int restore, uint32_t mode)
{
    if (!m_pDevice || !CEngineServices::Current())
        return 0;
    CDeviceLookup& list = CEngineServices::Current()->GetDeviceLookup();
    CZoneDevice* bar = list.ControlBarOn(CZoneDevice::kUsbConnection, 0);
    if (!bar)
        bar = list.ControlBarOn(CZoneDevice::kUsbConnection, 1);
    if (!bar)
        return 0;
    const bool lighting = (mode & 0x2) && LedTest(packet);
    const uint32_t fingerState = PacketBits(packet, QEL_PACKET_FINGER_STATE);
    int lastChanged = 0;
    CQelList<CZone>::Node* position = nullptr;
    for (CZone* zone = bar->GetFirst(&position); zone; zone = bar->GetNext(&position))
    {
        if (zone->GetActionType() != 9)
            continue;
        CRegionZone* region = dynamic_cast<CRegionZone*>(zone);
        if (!region)
            continue;
        int32_t loX = region->GetRelative(eLoX), hiX = region->GetRelative(eHiX);
        int32_t loY = region->GetRelative(eLoY), hiY = region->GetRelative(eHiY);
        if (CLEDZone* led = dynamic_cast<CLEDZone*>(zone))
            led->m_bLit = 0;
        bool changed = false;
        if (lighting)
        {
            // The LED zone stretches from where the slide began to the bar's end it moves towards.
            if ((m_ulActionFlags & kActionLedTouch) && (zone->GetActionFlags() & kLedVertical) && (fingerState & kTouchBit))
            {
                const int32_t y = m_lStartY;
                if (y < loY)
                {
                    if (y > hiY)
                        loY = 0;
                    else
                        hiY = kLedBoundMax;
                }
                else
                {
                    loY = 0;
                    if (y <= hiY)
                        hiY = kLedBoundMax;
                }
                changed = true;
            }
            if ((m_ulActionFlags & kActionLedOnPad) && (zone->GetActionFlags() & kLedHorizontal) &&
                (fingerState & kFingerPresent))
            {
                const int32_t x = m_lStartX;
                if (m_pDevice->m_lLEDPatternSupport == 2)
                    hiX = kLedBoundMax;
                else if (x < loX)
                {
                    if (x <= hiX)
                        hiX = kLedBoundMax;
                    else
                        loX = 0;
                }
                else
                {
                    loX = 0;
                    if (x <= hiX)
                        hiX = kLedBoundMax;
                }
                changed = true;
            }
        }
        if (changed || restore)
            region->SetRegion(loX, hiX, loY, hiY, mode);
        lastChanged = changed ? 1 : 0;
    }
    return lastChanged;
}

int CSliderZone::RestartEdgePull(IQelPacket* packet)
{
    if (m_lEdgePullCount != 1)
        return 4;
    if (GetMotionDirection(packet))
    {
        const int decision = CheckSlideStart(packet);
        if (decision == 1)
        {
            m_ulGestureState = 1;
            m_bGestureClaimed = 1;
        }
        return decision;
    }
    m_lStartX = PositionX(packet);
    m_lStartY = PositionY(packet);
    return 4;
}

int CSliderZone::ClassifyFingerJump(IQelPacket* packet, int32_t elapsed)
{
    if (m_pDevice)
    {
        const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
        IQelPacket* previous = m_pDevice->LastPacket(finger >= 0 && finger < CZoneDevice::kFingers ? finger : 0);
        const bool vertical = IsVertical();
        const int id = vertical ? QEL_PACKET_RAW_Y : QEL_PACKET_RAW_X;
        const int32_t units = DeviceValue(vertical ? CZoneDevice::kUnitsPerInchYProperty
                                                   : CZoneDevice::kUnitsPerInchXProperty);
        if (Mils(int64_t(PacketValue(packet, id)) - PacketValue(previous, id), units) >= kJumpMils)
            return 2;
    }
    return elapsed >= kHoldTime ? 1 : 0;
}
