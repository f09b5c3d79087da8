// Motion suppression and pointer motion of the touchpad filter: whether a packet's motion may move
// the pointer, the smoothing and gain of the motion, the anti-jitter rule near the edges, the
// pointer counts with speed, modifier-key speed and rotation, and the constraint to one axis.
#include "TPFilter.h"

#include "IntegerHelpers.h"
#include "FilterDevice.h"

#include <cstdlib>

namespace
{
// Accumulators hold sixteenths of a pointer count, at most 255 counts.
const int32_t kMaxAccumulator = 4080;
const int32_t kMaxDelta = 255;
// The undecided axis constraint holds the motion until a sum leaves this.
const int32_t kConstrainDecision = 159;
// Below this speed a finger counts as still for the resting and tap tests.
const uint32_t kStillSpeed = 20;
// A resting finger near where it started holds still within this many microns.
const uint32_t kRestingDistance = 7000;
// Anti-jitter: the margin of the edges (more at the top), and the steps held in one direction.
const uint32_t kJitterEdgeMargin = 250;
const uint32_t kJitterTopEdgeMargin = 300;
const uint32_t kJitterHeldSteps = 4;
const uint32_t kJitterOutsideSum = 1000;
// The queue packets the jump test looks back over, and the packets it compares.
const uint32_t kJumpLookBack = 10;
const uint32_t kJumpPackets = 3;
// The bits of the jump tests: spikes with one finger (0x1) or several (0x2), the two-finger jump
// (0x4), the second finger's jump (0x10), back and forth (0x20) and the Z drop (0x80).
const uint32_t kJumpTestBits = 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x80;

uint32_t Magnitude(int32_t value) { return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value); }

int32_t Clamp(int32_t value, int32_t limit) { return value > limit ? limit : value < -limit ? -limit : value; }

int Sign(int32_t value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

uint32_t Hypot(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>(iHypot(static_cast<int32_t>(a), static_cast<int32_t>(b)));
}
}  // namespace

// --- Distances ---

uint32_t CTPFilter::DistanceMicrons(int32_t dx, int32_t dy) const
{
    return Hypot(m_XAxis.CountsToMicrons(Magnitude(dx)), m_YAxis.CountsToMicrons(Magnitude(dy)));
}

void CTPFilter::ScaledMotion(const SProcessedPacket& a, const SProcessedPacket& b, bool clampTime, uint32_t& x,
                             uint32_t& y)
{
    uint32_t dt = a.TimeStamp - b.TimeStamp;
    if (clampTime)
        dt = dt < 12 ? 12 : dt > 16 ? 16 : dt;
    x = static_cast<uint32_t>(static_cast<uint64_t>(Magnitude(static_cast<int32_t>(a.RawX - b.RawX))) * 2 * dt / 25);
    y = static_cast<uint32_t>(static_cast<uint64_t>(Magnitude(static_cast<int32_t>(a.RawY - b.RawY))) * 2 * dt / 25);
}

SProcessedPacket* CTPFilter::PreviousPacket(SProcessedPacket* packet)
{
    if (m_pDevice && m_pDevice->GetPacketQueue().GetCapacity() && packet->SequenceNumber > 1)
        return m_pDevice->FindQPacket(packet->SequenceNumber - 1);
    return &m_LastProcessedPacket;
}

int CTPFilter::IsInLeftOrRightArea(SProcessedPacket* packet)
{
    return PointInArea(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
                   m_ButtonZoneManager.FindZoneUnderFinger(packet, 1) ||
                   PointInArea(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                               m_ulRightButtonZoneB)
               ? 1
               : 0;
}

// --- The suppression decision ---

int CTPFilter::ShouldSuppressMotion(SProcessedPacket* packet, uint32_t fingerCount)
{
    CFilterDevice* device = m_pDevice;
    const bool groupMode = device && device->IsPacketGroupMode();
    const uint32_t jumps = m_ulSuppressPossibleJumps;

    if (packet->PacketKind == ePacketKindInterpolated)
        return 0;
    if (device && (device->GetDelayedPacketTypes() & DELAYED_PACKET_INTERPOLATED) && !groupMode)
    {
        const SProcessedPacket* delayed = GetDelayedPacket(packet->FilterIndex, 0);
        if (delayed && delayed->SequenceNumber != 0 && packet->SequenceNumber - delayed->SequenceNumber > 2)
            return 1;
    }

    // The distance from the stroke's start (d0), from the previous position (d1) and the speed are
    // each worked out once, when a rule first asks: a moving finger past its touch-down needs none.
    // Nothing below moves the axes, so a late answer is the one an early one would have been.
    uint32_t startDistance = 0;
    uint32_t stepDistance = 0;
    uint32_t speedValue = 0;
    bool startKnown = false;
    bool stepKnown = false;
    bool speedKnown = false;
    auto d0 = [&] {
        if (!startKnown)
        {
            startDistance = DistanceMicrons(static_cast<int32_t>(m_XAxis.Position - m_XAxis.StrokeStartPosition),
                                            static_cast<int32_t>(m_YAxis.Position - m_YAxis.StrokeStartPosition));
            startKnown = true;
        }
        return startDistance;
    };
    auto d1 = [&] {
        if (!stepKnown)
        {
            stepDistance = DistanceMicrons(static_cast<int32_t>(m_XAxis.Position - m_XAxis.PreviousPosition),
                                           static_cast<int32_t>(m_YAxis.Position - m_YAxis.PreviousPosition));
            stepKnown = true;
        }
        return stepDistance;
    };
    auto speed = [&] {
        if (!speedKnown)
        {
            speedValue = Hypot(m_XAxis.AuxiliaryWords[kAxisSpeed], m_YAxis.AuxiliaryWords[kAxisSpeed]);
            speedKnown = true;
        }
        return speedValue;
    };
    auto stationary = [&] { return d1() < m_ulMaxMotionAllowedForStationaryFinger; };

    // The start of the stroke.
    if (!m_bMotionStarted)
    {
        const uint32_t threshold = m_bLandedInButtonZone && IsInLandingArea(packet)
                                       ? m_ulInitialMotionDistanceInButtonZoneThreshold
                                       : m_ulInitialMotionDistanceThreshold;
        if (d0() < threshold)
            return 1;
    }
    m_bMotionStarted = 1;

    // Taken here, before the touch-down window below changes the tap candidacy.
    const bool tapLike = m_bGestureTapping && m_bTapCandidate && m_ulDownPackets < MsToPackets(m_ulTappingSpeed) &&
                         d0() < m_ulTapAbsDelta && speed() < kStillSpeed;

    // The touch-down window.
    if (m_ulFingerDownSuppressCount > 0)
    {
        const uint32_t radius = m_bDragActive ? m_ulTapAbsDelta / 2 : m_ulTapAbsDelta * 3;
        const bool secondPacket = m_ulDownPackets == 1;
        if ((secondPacket && (jumps & 0x40) && d0() < radius) || (tapLike && stationary()) || (jumps & 0x100))
        {
            packet->ExtendedState |= eESMotionSuppressed;
            packet->SuppressFlags |= eSFTouchDown | eSFMotion;
            --m_ulFingerDownSuppressCount;
        }
        else
        {
            if (!tapLike)
                m_bTapCandidate = 0;
            m_ulFingerDownSuppressCount = 0;
        }
    }
    if ((jumps & 0x200) && m_ulMaxFingers > 1 && m_ulDownPackets < 2 * m_ulFingerDownPacketSuppressLimit &&
        !(device && device->IsMotionSuppressed()) && !m_bMotionSuppressedLatch && !m_bDragActive &&
        !(packet->SuppressFlags & eSFNeverToOS))
    {
        packet->ExtendedState |= eESMotionSuppressed;
        packet->SuppressFlags |= eSFFingersLanding | eSFMotion;
        if (!tapLike)
            m_bTapCandidate = 0;
    }

    if (!groupMode)
    {
        // A finger resting in a button area.
        if (fingerCount == 1 && IsInLeftOrRightArea(packet))
        {
            if (m_bRestingFingerInArea && (stationary() || (d0() < kRestingDistance && speed() < kStillSpeed)))
                return 1;
            if (m_ulSuppressMotionWhenFingerInButtonZoneWithHighZ &&
                packet->RawZ > m_ulHighZThresholdAllowedForHighZButtonZoneFinger &&
                d1() < m_ulMaxMotionAllowedForHighZButtonZoneFinger)
                return 1;
        }
        // The primary and secondary finger changed places.
        if (IsClickPad() && (m_ulKnapdeckButtonMode & 0xD))
        {
            const SProcessedPacket* last = FindRecentPacket(3, packet->SequenceNumber, 0, 0);
            if (last && last->FingerIndex == 0 &&
                ((last->ExtendedState ^ packet->ExtendedState) & eESFiltersSwapped))
                return 1;
        }
    }

    // The packet before is looked up when a rule below first asks for it.
    SProcessedPacket* previousPacket = nullptr;
    bool previousKnown = false;
    auto previous = [&] {
        if (!previousKnown)
        {
            previousPacket = PreviousPacket(packet);
            previousKnown = true;
        }
        return previousPacket;
    };
    if (IsClickPad() && m_ulSuppressCursorInButtonZone)
    {
        const uint32_t mode = m_ulSuppressCursorInButtonZone;
        if (((mode & 0x1) && fingerCount == 1) || ((mode & 0x4) && fingerCount > 1))
        {
            if (PointInArea(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT,
                            m_ulLeftButtonZoneB) ||
                PointInArea(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                            m_ulRightButtonZoneB) ||
                m_ButtonZoneManager.HasMotionSuppressInZone(packet, 1) ||
                m_ButtonZoneManager.HasMotionSuppressInZone(packet, 2))
                return 1;
        }
        else if (fingerCount == 1 && IsInLeftOrRightArea(packet))
        {
            if (mode != 2)
                return 1;
            uint32_t x = 0;
            uint32_t y = 0;
            if (previous())
                ScaledMotion(*packet, *previous(), false, x, y);
            if (Hypot(x, y) < m_ulMinButtonZoneSpeed)
                return 1;
        }
    }

    // A change of the finger count.
    int suppress = 0;
    if (m_ulPrevFingerCount != 0 && fingerCount != m_ulPrevFingerCount)
    {
        m_ulTouchDownSeq = packet->SequenceNumber;
        suppress = 1;
    }
    else if (m_ulFingerCountChangeCount)
        suppress = 1;
    else if (!groupMode && fingerCount == 1 && m_ulPrevFingerCount == 1 && previous() && previous()->FingerIndex == 1)
        suppress = 1;
    if ((jumps & 0x8) && previous() && (previous()->FingerState & eFSFingerDown) &&
        (groupMode || (previous()->FingerIndex == 0 && packet->FingerIndex == 0)))
    {
        uint32_t x = 0;
        uint32_t y = 0;
        ScaledMotion(*packet, *previous(), false, x, y);
        if (Hypot(x, y) > m_ulMaxInterpacketDistance)
            suppress = 1;
    }

    if (ShouldSuppressMotionByMultiplePacketsCheck(packet, fingerCount, 0))
        suppress = 1;
    if (device && device->m_ulClipCoordinates &&
        (packet->RawX < m_XAxis.ReportedLow || packet->RawX > m_XAxis.ReportedHigh ||
         packet->RawY < m_YAxis.ReportedLow || packet->RawY > m_YAxis.ReportedHigh))
        suppress = 1;
    return suppress;
}

int CTPFilter::ShouldSuppressMotionByMultiplePacketsCheck(SProcessedPacket* packet, uint32_t fingerCount, int afterLift)
{
    CFilterDevice* device = m_pDevice;
    if (!device || !device->GetPacketQueue().GetCapacity())
        return 0;
    const uint32_t jumps = m_ulSuppressPossibleJumps;
    // Every jump test, and all that the tests leave behind, is one of these bits': without them
    // the earlier packets are not even looked up.
    if (!(jumps & kJumpTestBits))
        return 0;
    const bool groupMode = device->IsPacketGroupMode() != 0;

    SProcessedPacket* earlier[kJumpPackets] = {};
    uint32_t found = 0;
    const uint32_t start = groupMode ? packet->GroupSequenceNumber : packet->SequenceNumber;
    for (uint32_t i = 1; i <= kJumpLookBack && found < kJumpPackets && i < start; ++i)
    {
        SProcessedPacket* entry = groupMode ? device->GetPacketQueue().FindQGroupPacket(start - i, packet->FingerIndex)
                                            : device->FindQPacket(start - i);
        if (!entry || entry->FingerIndex != packet->FingerIndex || entry->PacketKind == ePacketKindScratch)
            continue;
        if (!afterLift && !(entry->FingerState & eFSFingerDown))
            break;
        earlier[found++] = entry;
    }
    if (found < 2)
        return 0;

    uint32_t mx1, my1, mx2, my2, mx3 = 0, my3 = 0;
    ScaledMotion(*packet, *earlier[0], true, mx1, my1);
    ScaledMotion(*earlier[0], *earlier[1], true, mx2, my2);
    if (found == 3)
        ScaledMotion(*earlier[1], *earlier[2], true, mx3, my3);
    const uint32_t dt02 = packet->TimeStamp - earlier[1]->TimeStamp;
    const uint64_t sx02 = static_cast<uint64_t>(Magnitude(static_cast<int32_t>(packet->RawX - earlier[1]->RawX))) * dt02 / 25;
    const uint64_t sy02 = static_cast<uint64_t>(Magnitude(static_cast<int32_t>(packet->RawY - earlier[1]->RawY))) * dt02 / 25;
    const uint32_t limit = m_ulMaxNonJumpDistance;
    const bool several = fingerCount > 1;
    const bool unchanged = fingerCount == m_ulPrevFingerCount;

    bool jump = false;
    if ((jumps & 0x4) && IsClickPad() && several && unchanged)
        jump = (mx1 > limit && limit > mx2) || (my1 > limit && limit > my2);
    if (!jump && (jumps & 0x20))
        jump = (mx1 > limit && mx2 > limit && (5 * sx02 < limit || afterLift)) ||
               (my1 > limit && my2 > limit && (5 * sy02 < limit || afterLift));
    if (!jump && (jumps & 0x10) && !groupMode && IsClickPad() && several && unchanged)
    {
        const SProcessedPacket* previous = PreviousPacket(packet);
        const uint32_t window = (device->GetDelayedPacketTypes() & DELAYED_PACKET_INTERPOLATED) ? 4 : 6;
        if (previous && previous->FilterIndex != packet->FilterIndex &&
            (previous->ExtendedState & kExtendedStateAreaMarks) && m_ulDownPackets < window)
            jump = (mx1 < limit && limit < mx2) || (my1 < limit && limit < my2);
    }

    if (found == 3)
    {
        if (jumps & 0x80)
        {
            if (packet->RawX == 0 && packet->RawY == 0 && packet->RawZ == 0)
                return 0;
            const uint32_t zSum = packet->RawZ + earlier[0]->RawZ + earlier[1]->RawZ + earlier[2]->RawZ;
            const uint32_t meanZ = zSum / 4;
            if (IsClickPad() && !jump && meanZ > m_ucTouchThreshold && packet->RawZ + 20 < meanZ &&
                (mx1 > 10 * (m_ulJumpAvgX / 3) || my1 > 10 * (m_ulJumpAvgY / 3)))
            {
                jump = true;
                packet->SuppressFlags |= eSFJump;
            }
            const uint32_t marks = packet->ExtendedState | earlier[0]->ExtendedState | earlier[1]->ExtendedState |
                                   earlier[2]->ExtendedState;
            if (!(marks & eESNoPosition))
            {
                m_ulJumpAvgX = mx1 + mx2 + mx3;
                m_ulJumpAvgY = my1 + my2 + my3;
                m_ulJumpAvgZ = zSum;
            }
        }

        bool oneFinger = FingerCountOf(*packet) == 1;
        for (uint32_t i = 0; i < found; ++i)
            oneFinger = oneFinger && FingerCountOf(*earlier[i]) == 1;
        const uint32_t speed = m_ulPossibleJumpSpeed;
        if (!jump && speed && (((jumps & 0x1) && oneFinger) || ((jumps & 0x2) && several && unchanged)))
        {
            const uint32_t distance = m_ulPossibleJumpDistance;
            auto spike = [&](uint32_t a, uint32_t b, uint32_t c) { return b > distance && a < b / speed && c < b / speed; };
            jump = spike(Hypot(mx1, my1), Hypot(mx2, my2), Hypot(mx3, my3)) || spike(mx1, mx2, mx3) ||
                   spike(my1, my2, my3);
        }
    }

    if (!jump)
        return 0;
    ClearDelayedPacketMotion(packet->FilterIndex, 0);
    return 1;
}

// --- Suppressing, smoothing and gain ---

void CTPFilter::SuppressMotionOnCurrentPacket(SProcessedPacket* packet)
{
    CFilterDevice* device = m_pDevice;
    CPDFilter* top = device ? device->GetFilter() : nullptr;
    if (!(top && top->IsMultiFingerFilter()) && packet->FingerIndex != 0)
        return;
    const bool forceSensors = device && (device->m_ulForceCapabilities & 0xF);
    if (forceSensors && (packet->FingerState & (eFSDragButton | eFSLockButton)))
        return;

    m_ulSpeedSum = 0;
    m_ulSpeedAvg = 32;
    m_ucGainIndex = 16;
    const bool keepEdgeMotion = forceSensors && m_bRimdriftPressureSpeed;
    m_XAxis.ForcePosition(m_XAxis.Position, keepEdgeMotion && m_XAxis.RimdriftActive);
    m_YAxis.ForcePosition(m_YAxis.Position, keepEdgeMotion && m_YAxis.RimdriftActive);
    packet->ExtendedState |= eESMotionSuppressed;
    packet->SuppressFlags |= eSFMotion;

    if (!device)
        return;
    const uint32_t delayedTypes = device->GetDelayedPacketTypes();
    const uint32_t filter = packet->FilterIndex;
    if ((delayedTypes & DELAYED_PACKET_INTERPOLATED) && GetInterpolatedPacketQueued(filter))
        ClearDelayedPacketMotion(filter, 1);
    if (delayedTypes)
    {
        SProcessedPacket* delayed = GetDelayedPacket(filter, 0);
        if (delayed && FingerCountOf(*delayed) != FingerCountOf(*packet))
        {
            delayed->ExtendedState |= eESMotionSuppressed;
            delayed->SuppressFlags |= eSFMotion;
        }
    }
}

void CTPFilter::SmoothAndScaleMotion(SProcessedPacket* packet, uint32_t fingerCount)
{
    CFilterDevice* device = m_pDevice;
    const bool groupMode = device && device->IsPacketGroupMode();
    const bool fast = device && device->m_ulReportRateHigh && m_bFullRate;

    if (ShouldSuppressMotion(packet, fingerCount))
    {
        if (m_ulDownPackets < m_ulFingerDownPacketSuppressLimit)
        {
            m_XAxis.FingerDownInit(0);
            m_YAxis.FingerDownInit(0);
        }
        SuppressMotionOnCurrentPacket(packet);
        if (!groupMode)
        {
            if (fingerCount < m_ulPrevFingerCount)
                m_ulFingerCountChangeCount = m_ulFingerCountChangeSuppressPackets;
            else if (m_ulFingerCountChangeCount)
                --m_ulFingerCountChangeCount;
        }
    }
    else
    {
        const int32_t speedX = m_XAxis.SpeedCalc();
        const int32_t speedY = m_YAxis.SpeedCalc();
        m_XAxis.AuxiliaryWords[kAxisSpeed] = static_cast<uint32_t>(speedX);
        m_YAxis.AuxiliaryWords[kAxisSpeed] = static_cast<uint32_t>(speedY);
        // Large coordinates give speeds whose sum, and the average's terms, overflow 32 bits.
        m_ulSpeedSum = static_cast<uint32_t>(static_cast<int64_t>(speedX) + speedY);
        m_ulPrevSpeedAvg = m_ulSpeedAvg;
    }

    const uint64_t sum = m_ulSpeedSum;
    const uint64_t average = m_ulSpeedAvg;
    m_ulSpeedAvg = static_cast<uint32_t>(fast ? (sum + 7 * average + 4) / 8 : (sum + 3 * average + 2) / 4);
    m_XAxis.FilterPosCalc(m_ucZ, m_ucPositionFilterZ, m_ulSpeedAvg, fast);
    m_YAxis.FilterPosCalc(m_ucZ, m_ucPositionFilterZ, m_ulSpeedAvg, fast);
    m_ucPositionFilterZ = m_ucZ;

    // The gain follows the speed: up only while it rises, down only while it falls.
    const bool halved = device && device->m_ulCoordinateSystem == 11 && !device->m_ulScaleCoordinates;
    int32_t s = static_cast<int32_t>(fast ? m_ulSpeedAvg / 4 : m_ulSpeedAvg / 8);
    if (halved)
        s /= 2;
    const bool rising = m_ulSpeedAvg > m_ulPrevSpeedAvg;
    const bool falling = m_ulSpeedAvg < m_ulPrevSpeedAvg;
    int32_t t = rising ? s - 1 : s + 3;
    t = t < 0 ? 0 : t > 22 ? 22 : t;
    const int32_t table = t + 8 < 10 ? 10 : t + 8 > 29 ? 29 : t + 8;
    if ((rising && table > m_ucGainIndex) || (falling && table < m_ucGainIndex))
        m_ucGainIndex = static_cast<uint8_t>(table);
    const uint32_t gain = halved ? m_ucGainIndex / 2u : m_ucGainIndex;
    if (m_bGainOverride)
    {
        m_XAxis.Motion += m_XAxis.ScaleByGain(gain * m_ulXGainScale / 8192);
        m_YAxis.Motion += m_YAxis.ScaleByGain(gain * m_ulYGainScale / 8192);
    }
    else
    {
        m_XAxis.Motion += m_XAxis.ScaleByGain(gain);
        m_YAxis.Motion += m_YAxis.ScaleByGain(gain);
    }

    if (m_ulAutoAdjustingBezel)
        TrackBezelExtremes();
    ApplyEdgeMotion(packet);

    m_XAxis.Motion = Clamp(m_XAxis.Motion, kMaxAccumulator);
    m_YAxis.Motion = Clamp(m_YAxis.Motion, kMaxAccumulator);
    m_XAxis.JitterSuppress();
    m_YAxis.JitterSuppress();
    if (fingerCount > m_ulPrevFingerCount || (m_ulDownPackets < 4 && m_bTapCandidate))
    {
        m_XAxis.AuxiliaryWords[kAxisSpeed] = 0;
        m_YAxis.AuxiliaryWords[kAxisSpeed] = 0;
    }
}

// --- Pointer motion ---

void CTPFilter::ProcessConstrainMotion()
{
    const uint32_t keys = m_ulModKeyCursorConstrainXY;
    const bool constrain = ((keys & 0x40000000) && (keys & s_bmkState & 0x3F)) || m_bLockToFirstAxis;
    if (constrain)
    {
        if (m_ulConstrainAxis == 0)
        {
            m_lConstrainSumX += m_XAxis.Motion;
            m_lConstrainSumY += m_YAxis.Motion;
            m_XAxis.Motion = 0;
            m_YAxis.Motion = 0;
            if (Magnitude(m_lConstrainSumX) > kConstrainDecision || Magnitude(m_lConstrainSumY) > kConstrainDecision)
                m_ulConstrainAxis = Magnitude(m_lConstrainSumX) > Magnitude(m_lConstrainSumY) ? 1 : 2;
        }
        else if (m_ulConstrainAxis == 1)
            m_YAxis.Motion = 0;
        else
            m_XAxis.Motion = 0;
    }
    else if (m_bDominantAxisMotion)
    {
        const uint32_t x = Magnitude(m_XAxis.Motion);
        const uint32_t y = Magnitude(m_YAxis.Motion);
        if (x > y)
            m_ulConstrainAxis = 1;
        else if (y > x)
            m_ulConstrainAxis = 2;
        if (m_ulConstrainAxis == 1)
            m_YAxis.Motion = 0;
        else if (m_ulConstrainAxis == 2)
            m_XAxis.Motion = 0;
    }
}

void CTPFilter::CalculatePointerMotion(SProcessedPacket* packet)
{
    const uint32_t keys = m_ulModKeyCursorSpeed;
    const bool cursorSpeed =
        ((keys & 0x20000000) && ((keys & s_bmkState & 0x3F) || (keys & 0x40))) || m_bCursorSpeedAlways;
    // A speed of 0 would move nothing and could not be undone: such an axis keeps its motion.
    const uint32_t pointerSpeed = m_ulPointerMotionSpeed;
    const uint32_t extraSpeed = m_ulCursorSpeed;
    int32_t deltas[2] = {};
    CAxisInformation* axes[2] = {&m_XAxis, &m_YAxis};
    for (int i = 0; i < 2; ++i)
    {
        CAxisInformation& axis = *axes[i];
        if (pointerSpeed == 0 || (cursorSpeed && extraSpeed == 0))
            continue;
        int64_t d = axis.Motion;
        if (pointerSpeed != 256)
            d = d * pointerSpeed / 256;
        if (cursorSpeed)
            d = d * extraSpeed / 256;
        const int64_t delta = d / 16;
        int64_t posted = delta * 16;
        if (cursorSpeed)
            posted = posted * 256 / extraSpeed;
        if (pointerSpeed != 256)
            posted = posted * 256 / pointerSpeed;
        axis.Motion = static_cast<int32_t>(axis.Motion - posted);
        deltas[i] = Clamp(static_cast<int32_t>(delta), kMaxDelta);
    }
    const int32_t dx = deltas[0];
    const int32_t dy = deltas[1];
    switch (m_ulRotationAngle)
    {
    case 180:
        packet->DeltaX = -dx;
        packet->DeltaY = -dy;
        break;
    case 270:
        packet->DeltaX = dy;
        packet->DeltaY = -dx;
        break;
    case 90:
        packet->DeltaX = -dy;
        packet->DeltaY = dx;
        break;
    default:
        packet->DeltaX = dx;
        packet->DeltaY = dy;
        break;
    }
}

void CTPFilter::ApplyAntiJitterAlgorithm(SProcessedPacket* packet)
{
    if (!(packet->FingerState & eFSFingerDown) || IsMomentumActive())
        return;
    const int64_t x = m_XAxis.FilteredPosition;
    const int64_t y = m_YAxis.FilteredPosition;
    const int64_t bound = static_cast<int64_t>(m_ulJitterEdgeBound) + kJitterEdgeMargin;
    const int64_t topBound = static_cast<int64_t>(m_ulJitterEdgeBound) + kJitterTopEdgeMargin;
    const bool nearEdge = x < m_XAxis.UsableLow + bound || x > static_cast<int64_t>(m_XAxis.UsableHigh) - bound ||
                          y < m_YAxis.UsableLow + bound || y > static_cast<int64_t>(m_YAxis.UsableHigh) - topBound;
    int32_t& dx = packet->DeltaX;
    int32_t& dy = packet->DeltaY;
    if (!nearEdge)
    {
        m_ulJitterSumX = kJitterOutsideSum;
        m_ulJitterSumY = kJitterOutsideSum;
        m_lJitterPrevDX = dx;
        m_lJitterPrevDY = dy;
        m_lJitterLastDX = dx;
        m_lJitterLastDY = dy;
        return;
    }
    if (dx == 0 && dy == 0)
    {
        m_lJitterPrevDX = m_lJitterPrevDY = 0;
        m_ulJitterSumX = m_ulJitterSumY = 0;
        m_lJitterLastDX = m_lJitterLastDY = 0;
        m_ulJitterRunX = m_ulJitterRunY = 0;
        return;
    }

    // Sums of steps in one direction; a zero or reversed step restarts them.
    auto sum = [](int32_t step, int32_t previous, uint32_t& total) {
        total = (step != 0 && Sign(step) == Sign(previous)) ? total + Magnitude(step) : Magnitude(step);
    };
    sum(dx, m_lJitterPrevDX, m_ulJitterSumX);
    sum(dy, m_lJitterPrevDY, m_ulJitterSumY);
    if (m_ulJitterSumX > m_ulJitterSuppressPixels || m_ulJitterSumY > m_ulJitterSuppressPixels)
    {
        m_ulJitterRunX = m_ulJitterRunY = 0;
        m_lJitterPrevDX = dx;
        m_lJitterPrevDY = dy;
        return;
    }

    // Small steps move only once they keep one direction for a while.
    auto run = [](int32_t& step, int32_t& last, uint32_t& count) {
        if (step == 0)
            return;
        count = Sign(step) == Sign(last) ? count + 1 : 1;
        last = step;
        if (count <= kJitterHeldSteps)
            step = 0;
    };
    run(dx, m_lJitterLastDX, m_ulJitterRunX);
    run(dy, m_lJitterLastDY, m_ulJitterRunY);
    // A step held back counts as none for the sums.
    m_lJitterPrevDX = dx;
    m_lJitterPrevDY = dy;
}
