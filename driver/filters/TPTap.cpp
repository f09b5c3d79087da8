// Tapping: the judgement of a lift (hold-off, distance, speed, palm answers), the decoding of the
// tap into its corner or finger bits, its delay and click window, and the click on the packets
// that follow.
#include "TPFilter.h"

#include "IntegerHelpers.h"
#include "PalmDetect.h"
#include "FilterDevice.h"

namespace
{
const uint32_t kNoPositionMark = 8176;
const uint32_t kOpenSide = 0xFFFFFFFF;
const uint8_t kHoldoffOff = 255;
// A raw Z rise during the hold-off that means the finger is coming back.
const uint32_t kHoldoffZRise = 3;
const uint32_t kTapDelayMs = 50;
const uint32_t kLongTapDelayMs = 200;
const uint32_t kClickMs = 125;
// A touch this long waits the long delay (a possible double tap has more time).
const uint32_t kLongTouchMs = 125;
const uint32_t kCornerTouchMicrons = 6999;
const uint32_t kCornerTouchSpeed = 20;
const uint32_t kActionToggleDevice = 32;
const uint32_t kActionTopRightExtra = 64;
// Two taps of two fingers this close together are one two-finger tap: its click waits no longer.
const uint32_t kDebouncedTapDelayDivisor = 2000;
// Two fingers whose touch-downs lie this far apart in X may move more for their tap.
const uint32_t kWideFingersLowMicrons = 10001;
const uint32_t kWideFingersHighMicrons = 14999;
const uint32_t kWideFingersSpan = 45000;

uint32_t Distance(int32_t a) { return a < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(a)) : a; }
}  // namespace

int CTPFilter::IsMultiFingerPadOutsideGroupMode() const
{
    return m_pDevice && m_pDevice->m_eDeviceType == edtTouchPad && (m_pDevice->m_ulCapabilities & 0x20) &&
                   !m_pDevice->IsPacketGroupMode()
               ? 1
               : 0;
}

uint32_t CTPFilter::LastTouchLength() const
{
    return m_ulMaxFingers > 1 && IsMultiFingerPadOutsideGroupMode() ? 2 * m_ulLastTouchPackets : m_ulLastTouchPackets;
}

int CTPFilter::PointInBounds(uint32_t x, uint32_t y, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom)
{
    return (left == kOpenSide || left <= x) && (right == kOpenSide || x <= right) && (top == kOpenSide || y <= top) &&
                   (bottom == kOpenSide || y >= bottom)
               ? 1
               : 0;
}

bool CTPFilter::JudgeTapAtLift(SProcessedPacket* packet, uint32_t upPackets)
{
    const uint8_t rawZ = static_cast<uint8_t>(packet->RawZ);
    if (m_ucFingerUpTapHoldoff == kHoldoffOff)
        return upPackets == 0;
    const uint32_t holdoff = m_ucFingerUpTapHoldoff;
    if (upPackets < holdoff)
    {
        // The finger may only have lightened; a rise in Z cancels the wait and its tap.
        if (upPackets == 0)
            m_bHoldoffPending = 1;
        if (m_bHoldoffPending && rawZ > m_ucPrevRawZ + kHoldoffZRise)
            m_bHoldoffPending = 0;
        return false;
    }
    if (upPackets != holdoff)
        return false;
    // Without a wait (hold-off 0) nothing can have cancelled it.
    const bool cancelled = holdoff != 0 && !m_bHoldoffPending;
    m_bHoldoffPending = 0;
    return !cancelled && rawZ < m_ucFingerUpThreshold;
}

void CTPFilter::JudgeTap(SProcessedPacket* packet, uint32_t n)
{
    CFilterDevice* device = m_pDevice;
    CPalmDetect* palm = GetPalmDetect();
    const bool multiFingerTouch = m_ulMaxFingers > 1;
    const bool perFingerDevice = device && device->m_ulPacketGroups;

    const uint32_t allowed = AllowedTapDistance(packet);

    // From the touch-down, or from the stroke start when the stroke began elsewhere.
    auto moved = [](uint32_t lift, const CAxisInformation& axis, bool fromTouchDownOnly) {
        const uint32_t fromDown = Distance(static_cast<int32_t>(lift - axis.TouchDownPosition));
        if (fromTouchDownOnly)
            return fromDown;
        const uint32_t fromStroke = Distance(static_cast<int32_t>(lift - axis.StrokeStartPosition));
        return fromDown < fromStroke ? fromDown : fromStroke;
    };
    const bool manyFingers = device && device->m_ulFingerCount > 2;
    const uint32_t dx = moved(m_ulLiftX, m_XAxis, manyFingers);
    const uint32_t dy = moved(m_ulLiftY, m_YAxis, manyFingers);
    const uint32_t distance = iHypot(static_cast<int>(m_XAxis.CountsToMicrons(dx)),
                                     static_cast<int>(m_YAxis.CountsToMicrons(dy)));
    const bool close = distance < allowed;
    if (!close)
        CPalmDetect::s_bAllowTapAfterTyping = 1;

    bool positionOk = close || m_ulArtifactZFloor > 10;
    if (multiFingerTouch && !m_bFingerFilter)
        positionOk = close && (m_ulMaxFingers == 2 || m_ulMaxFingers == 3);
    const uint32_t speed =
        iHypot(static_cast<int>(m_XAxis.AuxiliaryWords[kAxisSpeed]), static_cast<int>(m_YAxis.AuxiliaryWords[kAxisSpeed]));
    bool speedOk = speed < m_ulTappingMotionMickeysLimit * m_ulPointerMotionSpeed / 256;
    if (multiFingerTouch && m_bFingerFilter && !perFingerDevice)
        speedOk = true;

    bool placeOk = true;
    if (IsClickPad() && (m_ulKnapdeckButtonMode & 0x40))
    {
        const uint32_t x = m_XAxis.TouchDownPosition;
        const uint32_t y = m_YAxis.TouchDownPosition;
        if (PointInBounds(x, y, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
            PointInBounds(x, y, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT, m_ulRightButtonZoneB))
            placeOk = false;
    }
    if (IsClickPad() && device && device->IsNonStdLocKnapdeck() &&
        m_pDevice->GetPDWMSwitcher().CurrentWorkingState() == eWorkingStick && !m_ulEnableTapFor5BCPPegletModeState)
        placeOk = false;

    if ((m_bGestureTapping || m_ulDoubleTapOnOffDeviceWhenTapDisabled) && n <= MsToPackets(m_ulTappingSpeed) &&
        m_bTapCandidate && positionOk && speedOk && placeOk)
    {
        if (palm && (palm->IsTapViolation() || palm->IsHighWDelayViolation(1)))
        {
        }
        else if (palm && palm->IsEdgeTapViolation() && !IsEnableDisableTap())
        {
            if (m_bFingerFilter)
            {
                m_bEdgeTapViolated = 1;
                DecodeTap(packet);
            }
        }
        else
            DecodeTap(packet);
    }

    const int justLocked = LockDragAtLift();

    // The pointer is not to have moved for the click; a touch blocked at the edge keeps its
    // motion unless several fingers, or two from a button area, made it.
    const bool blockedButClicks =
        m_ulMaxFingers == 3 ||
        (m_ulMaxFingers == 2 &&
         (PointInBounds(m_XAxis.TouchDownPosition, m_YAxis.TouchDownPosition, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR,
                        m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
          PointInBounds(m_XAxis.TouchDownPosition, m_YAxis.TouchDownPosition, m_ulRightButtonZoneL,
                        m_ulRightButtonZoneR, m_ulRightButtonZoneT, m_ulRightButtonZoneB)));
    if (!justLocked && (m_ulTapClickPackets || m_bDeferredTap) && (!m_bEdgeTapViolated || blockedButClicks))
    {
        RollBackClickMotion(packet, static_cast<uint32_t>(packet->FingerIndex), n);
        m_XAxis.Motion = 0;
        m_YAxis.Motion = 0;
    }
}

uint32_t CTPFilter::AllowedTapDistance(SProcessedPacket* packet)
{
    CFilterDevice* device = m_pDevice;
    const bool multiFingerPad = device && device->m_eDeviceType == edtTouchPad && (device->m_ulCapabilities & 0x20);
    if (m_ulMaxFingers <= 1 || !multiFingerPad)
        return m_ulTapAbsDelta;
    const bool perFingerDevice = device->m_ulPacketGroups != 0;
    uint32_t allowed = m_ulTapAbsDelta;
    if (perFingerDevice)
        allowed = m_ulMaxFingers * m_ulTapAbsDelta / (m_ulMaxFingers + 1);
    CPDFilter* top = device->GetFilter();
    if (!m_bFingerFilter || !top)
        return allowed;

    // The other fingers of the same moment, as the multi-finger filter keeps them.
    const uint32_t filters = top->GetNumFilters();
    for (uint32_t i = 0; i < filters; ++i)
    {
        if (i == m_ulFingerFilterIndex)
            continue;
        const SProcessedPacket* other = top->GetLastProcessedPacket(i);
        if (other && other != packet && other->PacketKind == ePacketKindFinger &&
            (other->GroupSequenceNumber == packet->GroupSequenceNumber ||
             other->GroupSequenceNumber == packet->GroupSequenceNumber - 1) &&
            (other->ExtendedState & eESStayedInButtonArea))
            return m_ulTapAbsDelta;
    }
    const uint32_t otherIndex = m_ulFingerFilterIndex == 0 ? 1 : 0;
    const SProcessedPacket* other = otherIndex < filters ? top->GetLastProcessedPacket(otherIndex) : nullptr;
    if (!other || !(other->ExtendedState & eESTapDecoded) || perFingerDevice)
        return allowed;
    const SProcessedPacket* mine = top->GetMaxFingerCountDownProcessedPacket(m_ulFingerFilterIndex);
    const SProcessedPacket* theirs = top->GetMaxFingerCountDownProcessedPacket(otherIndex);
    if (!mine || !theirs)
        return allowed;
    const uint32_t d = m_XAxis.CountsToMicrons(Distance(static_cast<int32_t>(mine->X - theirs->X)));
    if (d >= kWideFingersLowMicrons && d <= kWideFingersHighMicrons)
        allowed = static_cast<uint32_t>(static_cast<uint64_t>(m_ulTapAbsDelta) * kWideFingersSpan / (2 * d));
    return allowed;
}

void CTPFilter::DecodeTap(SProcessedPacket* packet)
{
    // Several fingers on a pad that sends them in turn: the touch counts double.
    const uint32_t n = LastTouchLength();
    uint32_t actionBits = 0;
    uint32_t extraBits = 0;

    if (m_XAxis.TouchDownPosition == kNoPositionMark)
    {
        CancelLockingDrag(0);
        return;
    }

    if (m_ulMaxFingers <= 1)
    {
        int match = -1;
        if (m_bSecGestures)
        {
            const uint32_t raise = IsClickPad() && (m_ulKnapdeckButtonMode & 0x8)
                                       ? m_ulLeftButtonZoneT - m_YAxis.UsableLow
                                       : 0;
            for (int corner = 0; corner < 4; ++corner)
                if (CornerFlag(corner) == 1 &&
                    IsInCorner(corner, m_XAxis.TouchDownPosition, m_YAxis.TouchDownPosition, raise))
                    match = corner;
        }
        const uint32_t action = match >= 0 ? CornerAction(match) : 0;
        if (match >= 0)
        {
            if (match == 1 && action == kActionTopRightExtra)
                extraBits = eSFTopRightExtraTap;
            else
                actionBits = kCornerTapBits[match];
        }
        const bool tapping = m_bGestureTapping != 0;
        if (!tapping && !(match >= 0 && action == kActionToggleDevice))
        {
            CancelLockingDrag(0);
            return;
        }
        if (match == 0 || (match == 1 && action == kActionTopRightExtra))
        {
            if (DecodeDoubleTap(action, packet))
            {
                if (match == 0)
                    extraBits = eSFDoubleTapToggle;
                else
                    actionBits = kCornerTapBits[1];
            }
        }
        if (!tapping)
        {
            CancelLockingDrag(0);
            return;
        }
    }
    else
    {
        if (!m_bGestureTapping && m_ulDoubleTapOnOffDeviceWhenTapDisabled == 1)
        {
            CancelLockingDrag(0);
            return;
        }
        if (!m_bFingerFilter)
            actionBits = m_ulMaxFingers == 2 ? eFSTwoFingerTap : m_ulMaxFingers == 3 ? eFSThreeFingerTap : 0u;
    }

    m_ulTapExtraBits = extraBits;
    if (m_bDragActive)
    {
        m_ulTapDelayPackets = 0;
        if (!m_bDragLocked)
        {
            const uint32_t window = MsToPackets(kTapDelayMs);
            m_ulTapClickPackets = n > window ? 0 : window - n;
            m_bDeferredTap = 1;
            m_ulDeferredTapActionBits = actionBits;
        }
        CancelLockingDrag(0);
        return;
    }

    m_ulTapActionBits = actionBits;
    m_bTapPending = 1;
    packet->ExtendedState |= eESTapDecoded;
    m_ulTapTime = packet->TimeStamp;
    if (packet->ExtendedState & eESMomentum)
        MomentumMotionStop(0);
    m_ulTapClickPackets = MsToPackets(kClickMs);
    if (m_ulMaxFingers <= 1)
        m_ulTapDelayPackets = n < MsToPackets(kLongTouchMs) ? MsToPackets(kTapDelayMs) : MsToPackets(kLongTapDelayMs);
    else
        m_ulTapDelayPackets = MultiFingerTapDelay(packet, n);
    CancelLockingDrag(0);
}

uint32_t CTPFilter::MultiFingerTapDelay(SProcessedPacket* packet, uint32_t n)
{
    CFilterDevice* device = m_pDevice;
    const bool groupMode = device && device->IsPacketGroupMode();
    const uint32_t delay = (groupMode ? m_ulMaxFingers : 2) * MsToPackets(kTapDelayMs);
    if (groupMode || !device)
        return delay;

    // The other finger's packets of this touch, newest first.
    const uint32_t from = packet->SequenceNumber ? packet->SequenceNumber : device->GetNewestSequenceNumber() + 1;
    const int32_t other = packet->FingerIndex == 0 ? 1 : 0;
    const SProcessedPacket* latest = FindRecentPacket(n, from, other, 0);
    if (latest && latest->FingerIndex != other)
        latest = nullptr;
    if (!latest || (latest->ExtendedState & eESStayedInButtonArea))
        return MsToPackets(kLongTapDelayMs);
    const SProcessedPacket* tap = FindRecentPacket(n, from, other, eESTapDecoded);
    if (tap && tap->FingerIndex == other && (tap->ExtendedState & eESTapDecoded) &&
        from - tap->SequenceNumber <= MsToPackets(m_ulMultifingerTapsDebounceTime))
        return CurrentReportRate() * kTapDelayMs / kDebouncedTapDelayDivisor;
    return delay;
}

void CTPFilter::ProcessGestButtons(SProcessedPacket* packet)
{
    if (m_ulTapClickPackets == 0 && m_bDeferredTap)
    {
        m_ulTapClickPackets = MsToPackets(kClickMs);
        m_ulTapActionBits = m_ulDeferredTapActionBits;
        m_ulTapDelayPackets = MsToPackets(kTapDelayMs);
        m_bDeferredTap = 0;
    }
    if (m_ulTapDelayPackets)
    {
        --m_ulTapDelayPackets;
        return;
    }

    const bool clickDue = m_bGestureTapping && m_ulTapClickPackets;
    if (clickDue)
        packet->FingerState |= eFSTapClick;
    if (m_bGestureTapAndHoldDrag && m_bDragActive)
        packet->FingerState |= eFSDragButton;
    if ((m_bGestureLockingDrag && m_bDragActive) || m_bForcedDragLock)
    {
        packet->FingerState |= eFSLockButton;
        RequestDragLockRelease();
    }

    if (clickDue || (m_bDragActive && m_bGestureTapAndHoldDrag))
    {
        packet->FingerState |= m_ulTapActionBits;
        packet->SuppressFlags |= m_ulTapExtraBits;
        if (!SetMultipleFingerTapAction(packet))
        {
            int corner = -1;
            for (int c = 3; c >= 0; --c)
                if (packet->FingerState & kCornerTapBits[c])
                    corner = c;
            if (m_bAllowDoubleTapDisable && m_bGestureBit9 && (packet->SuppressFlags & eSFDoubleTapToggle))
                AddActionToState(0, packet, 1);
            else if (corner >= 0)
                AddActionToState(CornerAction(corner), packet, 1);
            else if ((packet->FingerState & (eFSTapClick | eFSDragButton)) && !m_bGestureBit8 && !m_bForcedDragLock &&
                     (m_bFingerFilter || !(m_pDevice && m_pDevice->IsTapSuppressed())))
                AddActionToState(1, packet, 1);
        }
    }
    if (m_ulTapClickPackets)
        --m_ulTapClickPackets;
}
