// Drags: the tap-and-hold drag that a touch landing during a tap's click starts, hold-to-drag, the
// locking drag that survives the lift, its automatic release and the end of every drag.
#include "TPFilter.h"

#include "IntegerHelpers.h"
#include "MillisecondClock.h"
#include "FilterDevice.h"

#include <cstring>

namespace
{
// A touch this close to the tapped place drags whenever it lands within the click window.
const uint32_t kNearDragXMicrons = 9411;
const uint32_t kNearDragYMicrons = 8511;
// An artifact Z floor above this lets a touch drag (and tap) wherever it lands.
const uint32_t kArtifactFloorDrags = 10;
const uint32_t kTouchHoldToDrag = 8;
// A forced lock with immediate release lets go at once unless edge motion is running.
const uint32_t kImmediateReleaseMs = 1;
const uint32_t kDragLockReleaseWork = 1;
const uint32_t kForceSensorMask = 0xF;

uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
}  // namespace

void CTPFilter::CDragLockReleaseTimer::OnTimerTick()
{
    m_Filter.ScheduleThread(0, eThreadFlagsNone, kDragLockReleaseWork);
}

void CTPFilter::StartDragAtTouchDown(SProcessedPacket* /*packet*/, uint32_t fingerCount)
{
    CFilterDevice* device = m_pDevice;
    if (!m_bGestureTapAndHoldDrag || (device && device->GetDoNotSendButtonBitToOS()))
    {
        m_bDragActive = 0;
        return;
    }
    if (!m_ulTapClickPackets)
    {
        m_bTapPending = 0;
        return;
    }
    // The axes still hold the tapped touch's touch-down position; Position is this touch's.
    const uint32_t dx = m_XAxis.CountsToMicrons(Distance(m_XAxis.Position, m_XAxis.TouchDownPosition));
    const uint32_t dy = m_YAxis.CountsToMicrons(Distance(m_YAxis.Position, m_YAxis.TouchDownPosition));
    const bool fastDrag = m_ulTapDelayPackets && dx < m_ulMaxFastDragXRadiusMicrons &&
                          dy < m_ulMaxFastDragYRadiusMicrons && m_ulMaxFingers <= 1;
    if (fastDrag || m_ulArtifactZFloor > kArtifactFloorDrags || (dy <= kNearDragYMicrons && dx <= kNearDragXMicrons))
    {
        m_bDragActive = 1;
        m_ulDragFingerCount = fingerCount;
    }
}

void CTPFilter::HoldToDrag(SProcessedPacket* packet, uint32_t fingerCount)
{
    if (!m_ulTouchHoldToDragTimeOut)
        return;
    const uint32_t moved =
        DistanceMicrons(static_cast<int32_t>(m_XAxis.Position - m_XAxis.TouchDownPosition),
                        static_cast<int32_t>(m_YAxis.Position - m_YAxis.TouchDownPosition));
    const uint32_t speed = iHypot(static_cast<int>(m_XAxis.AuxiliaryWords[kAxisSpeed]),
                                  static_cast<int>(m_YAxis.AuxiliaryWords[kAxisSpeed]));
    const bool still = moved < m_ulTapAbsDelta && speed < m_ulTappingMotionMickeysLimit * m_ulPointerMotionSpeed / 256;
    if (m_bTouchDecoded)
    {
        // The drag keeps the count it starts with, or the count rule would end it at once.
        if (!still && !m_bDragActive)
        {
            m_bDragActive = 1;
            m_ulDragFingerCount = fingerCount;
        }
        return;
    }
    if (still && m_ulDownPackets > MsToPackets(m_ulTouchHoldToDragTimeOut))
        DecodeTouch(packet, kTouchHoldToDrag);
}

int CTPFilter::LockDragAtLift()
{
    if (m_bGestureLockingDrag || m_bForcedDragLock)
    {
        if (!m_bDragActive)
            return 0;
        m_bDragLocked = 1;
        return 1;
    }
    m_bDragActive = 0;
    m_ulDragFingerCount = 0;
    return 0;
}

void CTPFilter::RequestDragLockRelease()
{
    // Once per lift: on its first packet.
    if (m_ulUpPackets != 1)
        return;
    if (m_bForcedDragLock)
    {
        if (!m_ulEnableImmediateDragLockRelease || !m_ulForceReleaseDragLockAutoReleaseTime)
            return;
        const bool edgeMotion = m_XAxis.RimdriftActive || m_YAxis.RimdriftActive;
        StartDragLockReleaseTimer(edgeMotion ? m_ulForceReleaseDragLockAutoReleaseTime : kImmediateReleaseMs);
        return;
    }
    if (m_ulDragLockAutoReleaseTime)
        StartDragLockReleaseTimer(m_ulDragLockAutoReleaseTime);
}

void CTPFilter::StartDragLockReleaseTimer(uint32_t milliseconds) { m_DragLockReleaseTimer.StartOneShotTimer(milliseconds); }

void CTPFilter::StopDragLockReleaseTimer()
{
    if (m_DragLockReleaseTimer.IsActive())
        m_DragLockReleaseTimer.StopTimer();
}

void CTPFilter::CancelLockingDrag(int send)
{
    StopDragLockReleaseTimer();
    CFilterDevice* device = m_pDevice;
    const bool release = send && m_bDragActive && m_bDragLocked && device &&
                         !(device->m_ulForceCapabilities & kForceSensorMask);
    // Cleared before the release goes out: the empty packet runs through this filter again and
    // must find no drag to hold the button down.
    m_ulDragFingerCount = 0;
    m_bDragActive = 0;
    m_bForcedDragLock = 0;
    m_bDragLocked = 0;
    if (!release)
        return;
    const int sends = (device->GetDelayedPacketTypes() & DELAYED_PACKET_INTERPOLATED) ? 2 : 1;
    for (int i = 0; i < sends; ++i)
    {
        SRawPacket raw;
        std::memset(&raw, 0, sizeof raw);
        raw.PacketType = ePacketAbsolute;
        raw.Absolute.TimeStamp = GetMillisecondTimeStamp();
        device->SendPacket(&raw, 1, nullptr, 0);
    }
}
