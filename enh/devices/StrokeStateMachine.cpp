// The stroke state machine of a managed device: one state per stroke, from the first touch to the
// last lift, advanced once per packet before the zones see it. On the way it suppresses the pointer
// while several fingers rest on the pad, keeps the touch-down packets of each state, switches the
// pinch-and-twist item and feeds the on-screen display's application tracking.
#include "ManagedPointingDevice.h"

#include "CursorManager.h"
#include "DeviceQueries.h"
#include "EngineServices.h"
#include "OSDView.h"
#include "PacketValues.h"
#include "PinchZone.h"
#include "PluginZone.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "StrokeStates.h"
#include "TwistZone.h"

#include <cstdlib>

namespace
{
using namespace StrokeStates;

// Packet flags bit of a secondary contact that the stroke lock holds in the button area.
constexpr uint32_t kSecondaryContactFlag = 0x10;
// ConfigFlagsEx bits read here: the pinch/twist item, staying with three fingers (also with finger
// packet groups), the button-area zone.
constexpr uint32_t kGestureItemFlag = 0x200;
constexpr uint32_t kKeepWithThreeFingers = 0x1000;
constexpr uint32_t kKeepWithThreeFingersGrouped = 0x2000;
constexpr uint32_t kButtonAreaZoneFlag = 0x8000;
// UserZoneFlags bit of a plug-in zone that takes a palm covering the pad.
constexpr uint32_t kPalmCoverZoneFlag = 0x80;
// Application flags that keep the overlay cursor away from a window.
constexpr uint32_t kNoOverlayCursorApp = 0x80;
constexpr uint32_t kGesturePendingCursor = 8;
constexpr int32_t kPalmWidth = 15;
constexpr int32_t kTouchTimeLimit = 120000;
constexpr int32_t kNoCursorX = 0x7FFFFFFF;

bool IsEmpty(IQelPacket* packet)
{
    return PacketValue(packet, QEL_PACKET_SEQUENCE_NUMBER) == 0;
}

bool IsHardPress(IQelPacket* packet)
{
    return (PacketBits(packet, QEL_PACKET_FINGER_STATE) & CManagedPointingDevice::kHardPressBits) != 0;
}

// Contact: finger present or finger on the pad.
bool HasContact(IQelPacket* packet)
{
    return IsFingerOnPad(packet) != 0;
}

// The down state of an extra finger count: the passing down states in recapture mode, the held
// states otherwise.
int32_t MoreFingersState(int32_t fingers, bool recapture)
{
    if (fingers == 3)
        return recapture ? kThreeFingersDown : kThreeFingers;
    return recapture ? kFourFingersDown : kFourFingers;
}

bool Within(int32_t a, int32_t b, int32_t limit)
{
    return std::abs(static_cast<int64_t>(a) - b) <= std::abs(static_cast<int64_t>(limit));
}
}  // namespace

// ---- Small operations ----

void CManagedPointingDevice::SetStrokeState(int32_t state)
{
    if (state != m_lStrokeState)
        m_lStrokeState = state;
    if (state != kZoneGesture)
        m_lZoneGestureKind = 0;
}

int CManagedPointingDevice::GetStateFingerCount(int32_t state)
{
    static const int kCounts[] = {0, 1, -1, 2, 2, -1, 2, 2, 3, 3, 3, -1, 4, 4};
    return state >= 0 && state < static_cast<int32_t>(sizeof kCounts / sizeof kCounts[0]) ? kCounts[state] : -1;
}

bool CManagedPointingDevice::IsPalmContact(IQelPacket* packet)
{
    return (PacketBits(packet, QEL_PACKET_FINGER_STATE) & 0x2000) &&
           PacketValue(packet, QEL_PACKET_WIDTH) == kPalmWidth;
}

bool CManagedPointingDevice::IsTouching(IQelPacket* packet) const
{
    if (!packet)
        return false;
    const uint32_t fingerState = PacketBits(packet, QEL_PACKET_FINGER_STATE);
    if (IsControlBar())
        return HasContact(packet) || (fingerState & 0x400);
    if (m_bFingerPacketGroups)
        return PacketFingerCount(packet) != 0;
    return HasContact(packet);
}

bool CManagedPointingDevice::IsInButtonZone(IQelPacket* packet) const
{
    return (GetPacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kButtonAreaBits) && IsKnapdeck();
}

bool CManagedPointingDevice::IsTwoFingerButtonZoneTouch(IQelPacket* packet) const
{
    const auto oneOrThree = [](int32_t state) { return state == kOneFinger || state == kTwoFingersDown; };
    if (!oneOrThree(m_lStrokeState) && !(m_lStrokeState == kTwoFingers && oneOrThree(m_lPreviousStrokeState)))
        return false;
    if (PacketFingerCount(packet) == 2)
    {
        bool inZone;
        if (!HasImagingSensor())
            inZone = IsInButtonZone(PacketValue(packet, QEL_PACKET_FINGER_INDEX) == 1 ? packet : m_pLastPacket[1]);
        else
        {
            const int other = PacketValue(packet, QEL_PACKET_FINGER_INDEX) == 0 ? 1 : 0;
            inZone = IsInButtonZone(packet) || IsInButtonZone(m_pLastPacket[other]);
        }
        if (inZone)
            return true;
    }
    return m_lStrokeState == kTwoFingersDown && m_lPreviousStrokeState == kOneFinger && IsInButtonZone(m_pLastPacket[0]);
}

int CManagedPointingDevice::CheckOneFingerRevert(IQelPacket* packet)
{
    if (PacketFingerCount(packet) != 1)
    {
        ClearPacket(m_pOneFingerRevertPacket);
        return 0;
    }
    if (IsEmpty(m_pOneFingerRevertPacket))
    {
        m_pOneFingerRevertPacket->Copy(packet);
        return 0;
    }
    return GetElapsedTime(m_pOneFingerRevertPacket, packet) >= static_cast<uint32_t>(m_lRevertStateOnOneFingerThreshold)
               ? 1
               : 0;
}

void CManagedPointingDevice::AccumulateTouchTime(IQelPacket* packet, IQelPacket* lastPacket)
{
    // The packet tests come first: the capability is a device read, asked only at a lift.
    if (PacketValue(packet, QEL_PACKET_FINGER_INDEX) != 0 || IsTouching(packet) || !IsTouching(lastPacket))
        return;
    if (GetDeviceType() != kTouchPadType || GetProperty(kStrainslateProperty) == 0)
        return;
    m_lAccumulatedTouchTime +=
        PacketValue(packet, QEL_PACKET_TIME_STAMP) - PacketValue(m_pTouchDownPacket[0], QEL_PACKET_TIME_STAMP);
    if (m_lAccumulatedTouchTime > kTouchTimeLimit)
    {
        if (GetDevice())
            GetDevice()->SetProperty(kTouchTimeResetItem, 0);
        m_lAccumulatedTouchTime = 0;
    }
}

void CManagedPointingDevice::SetZoneGesture(IQelPacket* packet, int claim, uint32_t factoryType)
{
    if (m_lStrokeState == kEdgePull)
        return;
    if (claim)
    {
        SetStrokeState(kZoneGesture);
        if (packet)
            m_pTwoFingerDecisionPacket->Copy(packet);
        else
            ClearPacket(m_pTwoFingerDecisionPacket);
        switch (factoryType)
        {
        case 1:
        case 2:
        case 3:
        case 4: m_lZoneGestureKind = static_cast<int32_t>(factoryType); break;
        case 40: m_lZoneGestureKind = 5; break;
        case 38:
        case 39: m_lZoneGestureKind = 6; break;
        case 41: m_lZoneGestureKind = 7; break;
        case 42: m_lZoneGestureKind = 8; break;
        default: m_lZoneGestureKind = 0; break;
        }
        return;
    }
    m_lZoneGestureKind = 0;
    if (m_lStrokeState != kZoneGesture)
        return;
    if (m_bCancelScrollAfter1FLeaves || m_bEnableScrollFor2FReportedAs1F)
    {
        SetStrokeState(kIdle);
        return;
    }
    if (IsKnapdeck())
    {
        const int32_t fingers = PacketFingerCount(packet);
        const bool lastOneInZone = PacketFingerCount(m_pLastPacket[0]) == 1 && IsInButtonZone(m_pLastPacket[0]);
        const bool imagingInZone = HasImagingSensor() && HasItem2AE() &&
                                   (fingers == 1 || (fingers == 0 && !IsEmpty(packet))) &&
                                   (IsInButtonZone(m_pLastPacket[0]) || IsInButtonZone(m_pLastPacket[1]));
        if (lastOneInZone || imagingInZone)
        {
            SetStrokeState(kButtonArea);
            return;
        }
    }
    SetStrokeState(m_bFastFingerGestureSwitch ? kIdle : kIgnoreUntilLift);
    CheckSnapshotProximity(packet);
}

void CManagedPointingDevice::StartGestureItemTimer(HWND window)
{
    SetTimer(window, reinterpret_cast<uint64_t>(this) + kGestureItemTimerOffset, kGestureItemTimerPeriod,
             &CManagedPointingDevice::OnGestureItemTimer);
}

void CManagedPointingDevice::OnGestureItemTimer(HWND window, uint32_t, uint64_t timerId, uint32_t)
{
    CManagedPointingDevice* device = reinterpret_cast<CManagedPointingDevice*>(timerId - kGestureItemTimerOffset);
    IQelPacket* last = device->m_pLastPacket[0];
    // The item stays while a button is held, so that the click does not end the gesture early.
    if (IsButtonActive(last) || IsHardPress(last))
        return;
    if (device->GetDevice())
        device->GetDevice()->SetProperty(kGestureItem, 0);
    device->m_bGestureItemActive = 0;
    KillTimer(window, timerId);
}

// ---- The step ----

void CManagedPointingDevice::UpdateStrokeState(IQelPacket* packet, IQelPacket* lastPacket)
{
    const int32_t fingers = PacketFingerCount(packet);
    if (fingers > 1 && m_lTwoFingerClassification == 1)
        return;
    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    if (finger != 0 && finger != 1)
        return;
    m_lPreviousStrokeState = m_lStrokeState;
    AccumulateTouchTime(packet, lastPacket);

    CEngineServices* engine = CEngineServices::Current();
    HWND engineWindow = engine ? engine->GetEngineWindow() : nullptr;
    if (m_bFWLEDControlPad == 0 && m_pOSDManager)
        m_pOSDManager->TrackApplication(reinterpret_cast<uint64_t>(engineWindow));

    const bool contact = HasContact(packet);
    if (finger == 0 && !contact)
    {
        ClearPacket(m_pStrokePacket);
        if (m_bSkipClickItemState)
        {
            if (GetDevice())
                GetDevice()->SetProperty(kZoneOverrideItem, 0);
            m_bSkipClickItemState = 0;
        }
    }
    if (!contact)
        m_lSuppressionFingerCount = 2;

    auto storeTouchDown = [this, packet] {
        const int32_t index = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
        if (index >= 0 && index < kFingers)
            m_pTouchDownPacket[index]->Copy(packet);
    };
    const uint32_t capabilities = static_cast<uint32_t>(GetProperty(kCapabilitiesProperty));
    const bool imaging = (capabilities & kImagingSensorCapability) != 0;
    const bool knapdeck = (capabilities & kKnapdeckCapability) && GetDeviceType() == kTouchPadType;
    const bool recapture = !(imaging && m_bRecaptureFingerDownPacket == 0);
    const int32_t width = PacketValue(packet, QEL_PACKET_WIDTH);
    const bool twoAsOneWidth = width >= m_lMinWFor2FReportedAs1F && width <= m_lMaxWFor2FReportedAs1F;

    // Two close fingers that the sensor reports as one wide contact.
    if (m_bEnableScrollFor2FReportedAs1F && !imaging && twoAsOneWidth && fingers == 1 &&
        (m_lStrokeState == kIdle || m_lStrokeState == kOneFinger || m_lStrokeState == kIgnoreUntilLift ||
         m_lStrokeState == kButtonArea))
    {
        SetStrokeState(kTwoFingersAsOne);
        storeTouchDown();
    }

    const uint32_t uiStyle = engine ? engine->m_ulUIStyle : 0;
    const bool oem = (uiStyle == CEngineServices::kOemUIStyle || uiStyle == CEngineServices::kOtherOemUIStyle) && fingers != 0 &&
                     (m_lPegletModeFunction & 0x40) && GetDeviceType() == kTouchPadType;

    bool palmViolation = false;
    if (fingers >= 2)
    {
        if (m_bSecondaryContactStrokeLock)
        {
            IQelPacket* otherLast = m_pLastPacket[finger == 0 ? 1 : 0];
            if (((PacketBits(packet, QEL_PACKET_SUPPRESS_FLAGS) | PacketBits(otherLast, QEL_PACKET_SUPPRESS_FLAGS)) &
                 kSecondaryContactFlag) &&
                m_lPreviousStrokeState != kEdgePull)
                SetStrokeState(kButtonArea);
        }
        if (m_lPalmViolationToReleaseCursor && m_bSuppressedGroupChangeMark)
        {
            SetStrokeState(knapdeck ? kButtonArea : kIgnoreUntilLift);
            palmViolation = true;
        }
    }

    // Whether the pointer is suppressed.
    const bool buttonActive = IsButtonActive(packet) != 0;
    const bool hardPress = IsHardPress(packet);
    bool suppress;
    const bool forced = m_lStrokeState == kTwoFingersAsOne || oem;
    const bool knapdeckGestures = knapdeck && m_lStrokeState != kButtonArea && m_lStrokeState != kButtonAreaZone &&
                                  (fingers > 2 || m_lButtonZoneGestureMask == 0) && !(m_ulFilterStateItem & 0x3) &&
                                  m_lZonesWantMultiFingerGestures != 0;
    if (knapdeck && !knapdeckGestures)
        suppress = forced;
    else
        suppress = forced || !(buttonActive || palmViolation || fingers < m_lSuppressionFingerCount);
    if (suppress && m_bMultiFingerReport == 0 && m_bKnapdeckIgnoreCursorSuppression && knapdeck)
        suppress = false;

    if (finger == 0 && !hardPress && (suppress ? 1 : 0) != m_bPointerSuppressed)
    {
        m_bPointerSuppressed = suppress ? 1 : 0;
        if (suppress)
            AcquireForButtonMode();
        else
            AcquireDevice(0, 0, 0);
        if (engine)
        {
            CCursorManager& cursors = engine->GetCursorManager();
            if (!cursors.GetOwner() || cursors.GetOwner() == this)
            {
                const uint64_t focus = CRavlinEnhXlib::GetInstance()->GetFocusWindow();
                const uint32_t flags = engine->GetApplicationFlags(focus);
                if (!(flags & kNoOverlayCursorApp))
                    cursors.SetCursor(this, flags, suppress ? kGesturePendingCursor : CCursorManager::kNoCursor);
            }
        }
    }

    // A palm resting on the pad, for a plug-in zone that takes it.
    if (IsPalmContact(packet) && m_bCoverGesture && m_pPluginZone &&
        (m_pPluginZone->QueryUserZoneFlags() & kPalmCoverZoneFlag) && fingers == 1 && m_lStrokeState != kPalmCover)
    {
        if (IsEmpty(m_pStrokePacket))
            m_pStrokePacket->Copy(packet);
        else if (GetElapsedTime(m_pStrokePacket, packet) >= static_cast<uint32_t>(m_lPalmOnPadMinTime))
            SetStrokeState(kPalmCover);
    }

    bool recaptured = false;
    if (m_bTouchDownRecapturePending && m_lStrokeState < kFourFingersEnded &&
        GetStateFingerCount(m_lStrokeState) == fingers)
    {
        storeTouchDown();
        recaptured = true;
    }
    m_bTouchDownRecapturePending = 0;

    const int32_t lastFingers = PacketFingerCount(lastPacket);
    const bool fingerCountChanged = CompareFingerCount(packet, lastPacket) != 0;

    // The idle row: a touch-down (or, with the fast switch, a new finger count) starts a stroke.
    auto idleRow = [&] {
        const bool touchDown = IsFingerOnPad(packet) && !IsFingerOnPad(lastPacket);
        if (!touchDown && !(m_bFastFingerGestureSwitch && CompareFingerCount(packet, lastPacket) != 0))
            return;
        const int clearUpTo = m_lMaxFingerCount < kFingers ? m_lMaxFingerCount : kFingers - 1;
        for (int i = 0; i <= clearUpTo; ++i)
        {
            m_AccumulatedX[i] = 0;
            m_AccumulatedY[i] = 0;
            m_FingerTravel[i] = 0;
        }
        m_bSuppressedGroupChangeMark = 0;
        m_bQuickReTouch = 0;
        for (int i = 0; i < kFingers; ++i)
            ResetPacket(m_pStateChangePacket[i], i);
        // Lifting one of two fingers keeps the other's history: no stroke starts until the pad clears.
        if (!(m_bFastFingerGestureSwitch && fingers == 1 && PacketFingerCount(lastPacket) == 2))
            for (int i = 0; i < kFingers; ++i)
                ResetPacket(m_pLastPacket[i], i);
        if (m_bGestureItemActive)
        {
            if (GetDevice())
                GetDevice()->SetProperty(kGestureItem, 0);
            m_bGestureItemActive = 0;
        }
        if (!(IsFingerOnPad(packet) && !IsFingerOnPad(lastPacket)))
            return;
        int32_t next = kOneFinger;
        if (!recapture)
            next = fingers == 2 ? kTwoFingersDown : fingers == 3 ? kThreeFingersDown : fingers == 4 ? kFourFingersDown : kOneFinger;
        SetStrokeState(next);
        storeTouchDown();
        POINT point{};
        CRavlinEnhXlib* x11 = CRavlinEnhXlib::GetInstance();
        if (x11 && x11->GetCursorPos(&point))
        {
            m_lCursorX = point.x;
            m_lCursorY = point.y;
        }
        else
            m_lCursorX = kNoCursorX;
        m_lTwoFingerDecision = 0;
        ClearPacket(m_pStrokePacket);
    };
    // With the fast switch a new finger count in these states starts over, on the same packet.
    auto restart = [&] {
        SetStrokeState(kIdle);
        idleRow();
    };

    switch (m_lStrokeState)
    {
    case kIdle: idleRow(); break;
    case kOneFinger:
        if (fingers == 2)
            SetStrokeState(kTwoFingersDown), storeTouchDown();
        else if (fingers == 3)
            SetStrokeState(kThreeFingersDown), storeTouchDown();
        else if (fingers >= 4)
            SetStrokeState(kFourFingersDown), storeTouchDown();
        else if (GetElapsedTime(packet, m_pTouchDownPacket[0]) >= static_cast<uint32_t>(m_lKnapdeckSimultaneousTouchThreshold))
            SetStrokeState(kButtonArea);
        break;
    case kTwoFingersDown:
        SetStrokeState(kTwoFingers);
        storeTouchDown();
        m_bTouchDownRecapturePending = recapture ? 1 : 0;
        if (fingers > 2)
            SetStrokeState(MoreFingersState(fingers, recapture));
        for (double& travel : m_FingerTravel)
            travel = 0;
        break;
    case kTwoFingers:
        if (recaptured)
            break;
        if (fingers < 2)
        {
            m_lSuppressionFingerCount = 2;
            SetStrokeState(kOneFinger);
        }
        else if (fingers == 2)
            SetStrokeState(DecideTwoFingerGesture(packet, lastPacket, kTwoFingers));
        else
        {
            SetStrokeState(MoreFingersState(fingers, recapture));
            storeTouchDown();
        }
        break;
    case kTwoFingersTogether:
        if (fingers < 2 && IsImagingButtonZoneDecoding())
        {
            m_lSuppressionFingerCount = 2;
            SetStrokeState(kOneFinger);
        }
        else if (fingers == 4 && lastFingers < 4)
            SetStrokeState(kFourFingersDown);
        else if (fingers == 3 && lastFingers <= 2)
            SetStrokeState(kThreeFingersDown);
        else if (fingers > 2)
            SetStrokeState(kIgnoreUntilLift);
        break;
    case kPinch:
    case kTwist:
    {
        if (recaptured)
            break;
        CZone* owner = m_lStrokeState == kPinch ? static_cast<CZone*>(m_pPinchZone) : static_cast<CZone*>(m_pTwistZone);
        const uint32_t ownerFlags = owner ? owner->QueryConfigFlagsEx() : 0;
        if (!m_bGestureItemActive && (ownerFlags & kGestureItemFlag))
        {
            if (GetDevice())
                GetDevice()->SetProperty(kGestureItem, 1);
            m_bGestureItemActive = 1;
        }
        if (fingers < 3)
        {
            if (IsFingerOnPad(packet) && !IsFingerOnPad(lastPacket))
            {
                storeTouchDown();
                m_bTouchDownRecapturePending = 1;
            }
            if (CheckOneFingerRevert(packet) == 1)
                SetStrokeState(kOneFinger);
        }
        else if (!((ownerFlags & kKeepWithThreeFingers) || (m_bFingerPacketGroups && (ownerFlags & kKeepWithThreeFingersGrouped))))
        {
            SetStrokeState(m_bFastFingerGestureSwitch ? kIdle : kIgnoreUntilLift);
            CheckSnapshotProximity(packet);
        }
        break;
    }
    case kThreeFingersDown:
        SetStrokeState(kThreeFingers);
        storeTouchDown();
        m_bTouchDownRecapturePending = 1;
        if (fingers > 3)
            SetStrokeState(recapture ? kFourFingersDown : kFourFingers);
        break;
    case kThreeFingers:
        if (recaptured)
            break;
        if (fingers == 4)
        {
            SetStrokeState(kFourFingersDown);
            storeTouchDown();
        }
        else if (finger != 0)
            break;
        else if (fingers < 3)
        {
            if (fingers == 1)
                m_lSuppressionFingerCount = 2;
            SetStrokeState(kThreeFingersMoved);
        }
        else
        {
            const bool still = Within(PacketValue(packet, QEL_PACKET_X),
                                      PacketValue(m_pTouchDownPacket[0], QEL_PACKET_X), m_l3FingerPressMotionX) &&
                               Within(PacketValue(packet, QEL_PACKET_Y),
                                      PacketValue(m_pTouchDownPacket[0], QEL_PACKET_Y), m_l3FingerPressMotionY) &&
                               Within(PacketValue(m_pLastPacket[1], QEL_PACKET_X),
                                      PacketValue(m_pTouchDownPacket[1], QEL_PACKET_X), m_l3FingerPressMotionX) &&
                               Within(PacketValue(m_pLastPacket[1], QEL_PACKET_Y),
                                      PacketValue(m_pTouchDownPacket[1], QEL_PACKET_Y), m_l3FingerPressMotionY);
            if (!still)
                SetStrokeState(kThreeFingersMoved);
            else if (GetElapsedTime(packet, m_pTouchDownPacket[0]) >= static_cast<uint32_t>(m_l3FingerPressMinTime))
                SetStrokeState(kThreeFingerPress);
        }
        break;
    case kThreeFingerPress:
    case kFourFingersEnded:
        if (m_bFastFingerGestureSwitch && fingerCountChanged)
            restart();
        break;
    case kThreeFingersMoved:
        if (m_bFastFingerGestureSwitch && fingerCountChanged)
            restart();
        else if (fingers == 4)
        {
            SetStrokeState(kFourFingersDown);
            storeTouchDown();
        }
        break;
    case kFourFingersDown:
        SetStrokeState(kFourFingers);
        storeTouchDown();
        m_bTouchDownRecapturePending = 1;
        break;
    case kFourFingers:
        if (!recaptured && fingers < 4)
        {
            if (fingers == 1)
                m_lSuppressionFingerCount = 2;
            SetStrokeState(kFourFingersEnded);
        }
        break;
    case kPalmCover:
        if (IsEmpty(m_pStrokePacket))
            SetStrokeState(kIdle);
        break;
    case kEdgePull: SetStrokeState(ProcessEdgePull(packet)); break;
    case kMagnifier: SetStrokeState(kIdle); break;
    case kButtonArea:
        if (imaging && HasItem2AE() && fingers == 1 && IsInButtonZone(packet) && (m_lKnapdeckButtonZoneGestureDecoding & 0x60))
            SetStrokeState(kOneFinger);
        break;
    case kTwoFingersAsOne:
        if (!(fingers < 2 && twoAsOneWidth))
            SetStrokeState(kIgnoreUntilLift);
        break;
    case kButtonAreaZone:
        if (fingers == 2 && (!lastPacket || IsEmpty(lastPacket) || lastFingers <= 1))
            storeTouchDown();
        else if (fingers > 2)
        {
            SetStrokeState(MoreFingersState(fingers, recapture));
            storeTouchDown();
        }
        else if (fingers == 1)
        {
            SetStrokeState(kOneFinger);
            if (lastFingers == 2)
                storeTouchDown();
        }
        break;
    default: break;
    }

    // Two fingers in the button area of a clickable pad.
    if (IsTwoFingerButtonZoneTouch(packet))
    {
        if (m_lKnapdeckButtonZoneGestureDecoding & 0x1)
            SetStrokeState(kButtonArea);
        else if (IsImagingButtonZoneDecoding())
        {
            Node* position = nullptr;
            for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
                if ((zone->QueryConfigFlagsEx() & kButtonAreaZoneFlag) && zone->HitTest(packet))
                {
                    SetStrokeState(kButtonAreaZone);
                    storeTouchDown();
                    break;
                }
            m_lButtonZoneGestureMask = m_lKnapdeckButtonZoneGestureDecoding & 0x1FE;
        }
    }

    if (m_bFastFingerGestureSwitch && lastFingers <= 2 && fingers > 2 &&
        (m_lTwoFingerDecision == kPinch || m_lTwoFingerDecision == kTwist))
        CheckSnapshotProximity(packet);

    // Buttons end most gestures.
    switch (m_lStrokeState)
    {
    case kIdle:
    case kIgnoreUntilLift:
    case kEdgePull:
    case kButtonArea: break;
    case kTwist:
        if (knapdeck && !(static_cast<uint32_t>(m_lItem241) & 0x4) ? hardPress : (buttonActive || hardPress))
            SetStrokeState(kIgnoreUntilLift);
        break;
    default:
        if ((buttonActive || hardPress) && m_lStrokeState != kPinch && m_lStrokeState != kThreeFingerPress &&
            m_lStrokeState != kZoneGesture)
            SetStrokeState(knapdeck ? kButtonArea : kIgnoreUntilLift);
        break;
    }

    // The lift ends the stroke, unless an edge pull holds it.
    if (finger == 0 && !IsTouching(packet) && IsTouching(lastPacket) && !m_bEdgePullFlag)
    {
        m_lButtonZoneGestureMask = 0;
        SetStrokeState(kIdle);
        if (m_bGestureItemActive)
            SetTimer(engineWindow, reinterpret_cast<uint64_t>(this) + kGestureItemTimerOffset, kGestureItemTimerPeriod,
                     &CManagedPointingDevice::OnGestureItemTimer);
    }

    if (IsButtonActive(lastPacket) && !buttonActive)
        m_bButtonReleasedMark = 1;
}
