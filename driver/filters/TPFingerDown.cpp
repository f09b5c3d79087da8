// Finger down and up: one finger from touch-down to lift. Here: the start of a touch with its
// resets and landing place, the per-packet steps of a continuing touch that its motion needs,
// and what the lift clears. Taps, drags, corner touches and hold-to-drag come with the gestures.
#include "TPFilter.h"

#include "PointingDevice.h"

namespace
{
// Packets of a touch whose start position follows the finger.
const uint32_t kSettlingPackets = 4;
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
    if (!(packet->FingerState & 0x2000) && packet->Z == 0)
        return 0;
    const uint32_t x = packet->X ? static_cast<uint32_t>(packet->X) : packet->RawX;
    return x < m_ulLeftRightSideZoneWidth + m_XAxis.UsableLow || x >= m_XAxis.UsableHigh - m_ulLeftRightSideZoneWidth
               ? 1
               : 0;
}

void CTPFilter::FingerDownProcessing(SProcessedPacket* packet, uint32_t fingerCount)
{
    CPointingDevice* device = m_pDevice;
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
        MomentumMotionStop(0);

        m_bLandedInButtonZone = IsInLandingArea(packet);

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
    }
    else
    {
        const bool groupMode = device && device->IsPacketGroupMode();
        if (!m_bMotionSuppressedLatch && device && device->IsMotionSuppressed())
        {
            m_bMotionSuppressedLatch = 1;
            m_ulMotionSuppressedSeq = groupMode ? packet->GroupSequenceNumber : packet->SequenceNumber;
        }
        // The buttons a device held back from the OS go again from the touch's second packet.
        if (m_ulDownPackets == 1 && device && device->GetDoNotSendButtonBitToOS())
            device->SetDoNotSendButtonBitToOS(0);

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
    ++m_ulDownPackets;
}

void CTPFilter::FingerUpProcessing(SProcessedPacket* packet)
{
    m_bFingerDown = 0;
    m_bTouchZonePending = 0;
    const bool firstLift = m_ulUpPackets == 0;
    if (firstLift)
    {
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
        // A jump just before the lift is not to move the pointer.
        if (!m_bTapPending && ShouldSuppressMotionByMultiplePacketsCheck(packet, m_ulPrevFingerCount, 1))
            SuppressMotionOnCurrentPacket(packet);
        DoMomentum();
    }
    m_XAxis.AuxiliaryWords[kAxisSpeed] = 0;
    m_YAxis.AuxiliaryWords[kAxisSpeed] = 0;
    m_bTapCandidate = 0;
    m_ulMaxFingers = 0;
    ++m_ulUpPackets;
    m_ulLiftX = m_XAxis.Position;
    m_ulLiftY = m_YAxis.Position;
}

void CTPFilter::ProcessGestButtons(SProcessedPacket* /*packet*/) {}

void CTPFilter::CancelLockingDrag(int /*send*/) { m_bDragActive = 0; }
