// Finger down and up: one finger from touch-down to lift. Here: the start of a touch with its
// resets, landing place and drag start, the per-packet steps of a continuing touch, and the lift
// with its bezel adaptation, tap judgement and corner touches.
#include "TPFilter.h"

#include "IntegerHelpers.h"
#include "PalmDetect.h"
#include "FilterDevice.h"

namespace
{
// Packets of a touch whose start position follows the finger.
const uint32_t kSettlingPackets = 4;
// A finger resting in a corner this close to where it landed, and this slow, touches the corner.
const uint32_t kCornerTouchMicrons = 6999;
const uint32_t kCornerTouchSpeed = 20;
const uint32_t kTouchHeld = 2;
const uint32_t kTouchEnded = 4;
// The key time-out kind of a touch's second packet.
const int kKeyTimeOutTouch = 2;
}  // namespace

uint32_t CTPFilter::MsToPackets(uint32_t ms) const { return ms * CurrentReportRate() / 1000; }

int CTPFilter::IsInLandingArea(SProcessedPacket* packet)
{
    if (PointInArea(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
        m_ButtonZoneManager.FindZoneUnderFinger(packet, 1) ||
        PointInArea(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT, m_ulRightButtonZoneB) ||
        m_ButtonZoneManager.FindZoneUnderFinger(packet, 2))
        return 1;
    // A side strip, for a finger that is there.
    if (!(packet->FingerState & eFSFingerDown) && packet->Z == 0)
        return 0;
    const uint32_t x = packet->X ? static_cast<uint32_t>(packet->X) : packet->RawX;
    return x < m_ulLeftRightSideZoneWidth + m_XAxis.UsableLow || x >= m_XAxis.UsableHigh - m_ulLeftRightSideZoneWidth
               ? 1
               : 0;
}

void CTPFilter::FingerDownProcessing(SProcessedPacket* packet, uint32_t fingerCount)
{
    CFilterDevice* device = m_pDevice;
    const bool touchDown = m_ulDownPackets == 0 || m_bHoldoffPending || IsScrollPacketTransition(packet);
    m_bFingerDown = 1;

    if (touchDown)
    {
        m_ulGapBeforeTouch = m_ulUpPackets;
        m_bHoldoffPending = 0;
        m_ulUpPackets = 0;
        m_bTouchZonePending = 1;
        m_ulTouchDownSeq = packet->SequenceNumber;
        m_bMotionStarted = 0;
        m_ulFingerDownSuppressCount = m_ulFingerDownPacketSuppressLimit;
        m_bMotionSuppressedLatch = 0;
        m_ulMotionSuppressedSeq = 0;
        m_bPlaybackLatch = 0;
        MomentumMotionStop(0);
        m_bMomentumBlocked = 0;
        // The finger is back: a locked drag is not to be let go behind it.
        StopDragLockReleaseTimer();

        m_bLandedInButtonZone = IsInLandingArea(packet);
        StartDragAtTouchDown(packet, fingerCount);

        // A clickable pad's finger that lands while a click's packets are still suppressed comes
        // with that click: it keeps the candidacy the click left.
        if (!(IsClickPad() && m_ulClickSuppressPackets))
            m_bTapCandidate = 1;
        m_bEdgeTapViolated = 0;
        m_ulMaxFingers = fingerCount;
        m_ulLiftX = 0;
        m_ulLiftY = 0;
        m_XAxis.FingerDownInit(1);
        m_YAxis.FingerDownInit(1);
        m_ulTouchDownTime = packet->TimeStamp;
        m_ulSpeedSum = 0;
        m_ulSpeedAvg = 32;
        m_ulPrevSpeedAvg = 32;
        m_ucGainIndex = 16;
        m_ucPositionFilterZ = m_ucZ;

        // A touch during the tap delay reports that tap's click at once, for one packet.
        m_ulTapClickPackets = m_ulTapDelayPackets ? 1 : 0;
        m_ulTapDelayPackets = 0;
        if (m_bDragActive && !m_bDragLocked)
        {
            m_ucGainIndex = 0;
            m_ulSpeedAvg = 0;
        }
    }
    else
    {
        const bool groupMode = device && device->IsPacketGroupMode();
        if (!m_bMotionSuppressedLatch && device && device->IsMotionSuppressed())
        {
            m_bMotionSuppressedLatch = 1;
            m_ulMotionSuppressedSeq = groupMode ? packet->GroupSequenceNumber : packet->SequenceNumber;
        }
        // The buttons a device held back from the OS go again from the touch's second packet,
        // unless a key was pressed just before.
        if (m_ulDownPackets == 1 && device && device->GetDoNotSendButtonBitToOS())
        {
            CPalmDetect* palm = GetPalmDetect();
            if (!palm || !palm->IsNearAKeypressViolation(packet->TimeStamp, kKeyTimeOutTouch))
                device->SetDoNotSendButtonBitToOS(0);
        }

        if (m_bTouchZonePending && m_ulDownPackets > MsToPackets(m_ulTouchZoneTimeOut))
        {
            m_bTouchZonePending = 0;
            const uint32_t speed = iHypot(static_cast<int>(m_XAxis.AuxiliaryWords[kAxisSpeed]),
                                          static_cast<int>(m_YAxis.AuxiliaryWords[kAxisSpeed]));
            if (DistanceMicrons(static_cast<int32_t>(m_XAxis.Position - m_XAxis.TouchDownPosition),
                                static_cast<int32_t>(m_YAxis.Position - m_YAxis.TouchDownPosition)) <=
                    kCornerTouchMicrons &&
                speed < kCornerTouchSpeed)
                DecodeTouch(packet, kTouchHeld);
        }
        HoldToDrag(packet, fingerCount);

        // Within the tap time the start follows the finger while it settles or more fingers come.
        if (m_ulDownPackets <= MsToPackets(m_ulTappingSpeed))
        {
            const bool multiFingerPad =
                device && device->m_eDeviceType == edtTouchPad && (device->m_ulCapabilities & 0x20);
            const bool perFinger = device && device->m_ulPacketGroups;
            bool rose = false;
            if (fingerCount > m_ulMaxFingers)
            {
                m_ulMaxFingers = fingerCount;
                rose = !(multiFingerPad && perFinger) || packet->FingerIndex != 0;
            }
            if (rose || (!multiFingerPad && m_ulDownPackets < kSettlingPackets))
            {
                m_XAxis.FingerDownInit(1);
                m_YAxis.FingerDownInit(1);
            }
        }
        else if (m_bTapCandidate)
        {
            m_ulMaxFingers = fingerCount;
            m_bTapCandidate = 0;
        }

        SmoothAndScaleMotion(packet, fingerCount);
    }

    CalcRadialCoords();
    if (!m_bTapCandidate || fingerCount >= m_ulMaxFingers)
    {
        m_ulLiftX = m_XAxis.FilteredPosition;
        m_ulLiftY = m_YAxis.FilteredPosition;
    }
    // A drag belongs to the fingers it started with, unless the pad sends whole groups.
    if (m_bDragActive && fingerCount != m_ulDragFingerCount && !m_bAllowDragWith2ndFinger &&
        !(device && device->IsPacketGroupMode()))
        CancelLockingDrag(0);
    UpdateButtonAreaLatches(packet, fingerCount);
    ++m_ulDownPackets;
    m_ucPrevRawZ = static_cast<uint8_t>(packet->RawZ);
}

void CTPFilter::FingerUpProcessing(SProcessedPacket* packet)
{
    const uint32_t u = m_ulUpPackets;
    m_bFingerDown = 0;
    m_bTouchZonePending = 0;
    m_bTouchDecoded = 0;
    const bool judge = JudgeTapAtLift(packet, u);
    const bool firstLift = u == 0;
    if (firstLift)
    {
        AdaptBezelAtLift();
        m_ulLastTouchPackets = m_ulDownPackets;
        m_ulTouchDownSeq = 0;
        m_ulSpeedSum = 0;
        m_ulSpeedAvg = 32;
        m_ulPrevSpeedAvg = 32;
        m_ucGainIndex = 16;
        m_XAxis.RimdriftActive = 0;
        m_YAxis.RimdriftActive = 0;
        m_bTapPending = 0;
        m_ulDownPackets = 0;
        m_ulConstrainAxis = 0;
        m_lConstrainSumX = 0;
        m_lConstrainSumY = 0;
    }

    const uint32_t n = LastTouchLength();
    const uint32_t downX = m_XAxis.TouchDownPosition;
    const uint32_t downY = m_YAxis.TouchDownPosition;
    if (n <= MsToPackets(m_ulTappingSpeed) &&
        ((PointInBounds(downX, downY, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT,
                        m_ulLeftButtonZoneB) &&
          PointInBounds(m_ulLiftX, m_ulLiftY, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT,
                        m_ulLeftButtonZoneB)) ||
         (PointInBounds(downX, downY, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                        m_ulRightButtonZoneB) &&
          PointInBounds(m_ulLiftX, m_ulLiftY, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                        m_ulRightButtonZoneB))))
        packet->ExtendedState |= eESStayedInButtonArea;

    if (firstLift && n > MsToPackets(m_ulTouchZoneTimeOut))
    {
        const uint32_t speed = iHypot(static_cast<int>(m_XAxis.AuxiliaryWords[kAxisSpeed]),
                                      static_cast<int>(m_YAxis.AuxiliaryWords[kAxisSpeed]));
        if (DistanceMicrons(static_cast<int32_t>(m_ulLiftX - downX), static_cast<int32_t>(m_ulLiftY - downY)) <=
                kCornerTouchMicrons &&
            speed < kCornerTouchSpeed)
            DecodeTouch(packet, kTouchEnded);
    }

    if (judge)
        JudgeTap(packet, n);
    m_XAxis.AuxiliaryWords[kAxisSpeed] = 0;
    m_YAxis.AuxiliaryWords[kAxisSpeed] = 0;

    // A jump just before the lift is not to move the pointer.
    if (firstLift && !m_bTapPending)
    {
        if (ShouldSuppressMotionByMultiplePacketsCheck(packet, m_ulPrevFingerCount, 1))
            SuppressMotionOnCurrentPacket(packet);
        DoMomentum();
    }

    // The touch's finger count stays for a tap still to come; a hold-off keeps the whole touch.
    if (m_ulTapDelayPackets || m_bDeferredTap)
    {
        if (!m_bHoldoffPending)
            m_ulMaxFingers = 0;
    }
    else if (!m_bHoldoffPending)
    {
        m_bTapCandidate = 0;
        m_ulMaxFingers = 0;
    }
    // The lift position stays the finger's last: lift packets carry no position of their own.
    ++m_ulUpPackets;
    m_ucPrevRawZ = static_cast<uint8_t>(packet->RawZ);
}
