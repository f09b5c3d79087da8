// Artifact suppression, recalibration, bezel adaptation and enabling by strokes: guards against a
// sensor that misleads the driver (moisture, a lifting finger, a touch that never ends, a bezel
// narrower than the pad), and the way back for a user who switched the pad off.
#include "TPFilter.h"

#include "FilterDevice.h"

namespace
{
// X holds this where the pad reports no position: it is no place a finger reached.
const uint32_t kNoPositionMark = 8176;
const uint32_t kSaveRimOffsetsWork = 0;
// Z changes that make a spike, and how many of the newest changes are looked at.
const int32_t kRisingZSpike = 10;
const int32_t kFallingZSpike = -20;
const uint8_t kZSpikeWindow = 4;
// The floor of a touch: its highest value, and the margin above it that counts as a finger.
const uint32_t kMaxZFloor = 200;
const uint32_t kZFloorMargin = 5;
// A settling touch counts as real again from this Z on.
const uint32_t kRealTouchZ = 41;
// A touch at or above this Z is a hard one for the miscalibration checks.
const uint32_t kHighZ = 100;
// Touches in a row whose Z stays high before a recalibration is asked.
const uint8_t kHighZTouchLimit = 4;
// Positions this close to their slow averages count as not moving.
const uint32_t kSteadyPositionDistance = 84;
// Disable bits from which strokes may bring the device back.
const uint32_t kStrokeEnableDisableBits = 0x57;

uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
}  // namespace

signed char CTPFilter::chLastZSpike()
{
    const uint8_t capacity = m_ZChangeHistory.Capacity < kHistorySlots ? m_ZChangeHistory.Capacity : kHistorySlots;
    const uint8_t count = capacity < kZSpikeWindow ? capacity : kZSpikeWindow;
    uint8_t slot = m_ZChangeHistory.Index < capacity ? m_ZChangeHistory.Index : 0;
    for (uint8_t i = 0; i < count; ++i)
    {
        const int32_t change = m_ZChangeHistory.Samples[slot];
        if (change > kRisingZSpike)
            return 1;
        if (change < kFallingZSpike)
            return -1;
        slot = static_cast<uint8_t>(slot + 1 < capacity ? slot + 1 : 0);
    }
    return 0;
}

int CTPFilter::bLittleRecentMotion(unsigned char n, unsigned limit)
{
    const int64_t xSpread = static_cast<int64_t>(m_XHistory.MaxOfRange(n)) - m_XHistory.MinOfRange(n);
    const int64_t ySpread = static_cast<int64_t>(m_YHistory.MaxOfRange(n)) - m_YHistory.MinOfRange(n);
    return xSpread < limit && ySpread < limit ? 1 : 0;
}

int CTPFilter::bSuppressArtifact()
{
    const uint32_t rate = CurrentReportRate();
    const uint32_t z = m_ucZ;
    if (m_pDevice && m_pDevice->m_bHasBounceBack)
    {
        if (!m_bMiscalDetected && bDetectMiscal())
        {
            m_bMiscalDetected = 1;
            m_ulRecalLimit = 8 * rate;
        }
        if (m_bMiscalDetected && bScheduleRecal())
        {
            RequestRecal();
            // The touch that set off the detection starts afresh, so it asks only once.
            m_ulRecalCounter = 0;
            m_ulSteadyZPackets = 0;
            m_ulSteadyPosPackets = 0;
            m_ucHighZTouches = 0;
            m_bMiscalDetected = 0;
        }
    }

    const signed char spike = chLastZSpike();
    ++m_ulArtifactCalmPackets;
    uint8_t state;
    if (spike > 0)
    {
        m_ulArtifactZAvg = z * 8;
        if (m_ucArtifactState != 0)
        {
            const int32_t least = m_ZHistory.MinOfRange(4);
            m_ulArtifactZFloor = least < 0 ? 0u : static_cast<uint32_t>(least) > kMaxZFloor ? kMaxZFloor : static_cast<uint32_t>(least);
            m_ulArtifactNormalPackets = 0;
        }
        m_ucArtifactState = 0;
        state = 0;
    }
    else if (spike < 0)
    {
        m_ucArtifactState = 1;
        return 1;
    }
    else if (z > m_ulArtifactZFloor + kZFloorMargin)
        state = m_ucArtifactState;
    else
    {
        m_ucArtifactState = 2;
        if (z < m_ulArtifactZFloor)
            m_ulArtifactZFloor = z;
        if (m_ulArtifactCalmPackets < rate)
            return 1;
        state = 2;
    }

    if (z < m_ulArtifactZFloor)
        m_ulArtifactZFloor = (z + 3 * m_ulArtifactZFloor) / 4;

    switch (state)
    {
    case 1:
        if (bLittleRecentMotion(5, 20))
            m_ucArtifactState = 2;
        return 1;
    case 2:
    {
        if (z < kRealTouchZ || bLittleRecentMotion(5, 100))
            return 1;
        m_ucArtifactState = 0;
        m_ulArtifactNormalPackets = 1;
        m_ulArtifactZAvg = z * 8;
        const int32_t least = m_ZHistory.MinOfRange(4);
        m_ulArtifactZFloor = least - 10 > 10 ? static_cast<uint32_t>(least - 10) : 0;
        return 1;
    }
    case 0:
    {
        const bool highRate = m_pDevice && m_pDevice->m_ulReportRateHigh && m_bFullRate;
        m_ulArtifactZAvg = highRate ? (z * 8 + 15 * m_ulArtifactZAvg) / 16 : (z * 8 + 7 * m_ulArtifactZAvg) / 8;
        m_ulArtifactCalmPackets = 0;
        ++m_ulArtifactNormalPackets;
        if (m_ulArtifactZFloor < 11 || m_ulArtifactNormalPackets > 4)
        {
            if (z >= m_ulArtifactZAvg / 16)
                return 0;
            if (z < m_ulArtifactZAvg / 24)
                m_ucArtifactState = 1;
        }
        return 1;
    }
    default:
        return 0;
    }
}

int CTPFilter::bDetectMiscal()
{
    const uint32_t rate = CurrentReportRate();
    const uint32_t z = m_ucZ;
    int detected = 0;

    // Only packets with a finger on the pad say how hard the touch is: the lift's empty packets
    // neither count nor break the run.
    if (z > 7)
    {
        if (m_ulDownPackets == 1)
            ++m_ucHighZTouches;
        if (z < kHighZ)
            m_ucHighZTouches = 0;
        else if (m_ucHighZTouches > kHighZTouchLimit)
            detected = 1;
    }

    if (Distance(z, m_ulSmoothedZ) <= 10 && z > 9 && bLittleRecentMotion(5, 20))
        ++m_ulSteadyZPackets;
    else
        m_ulSteadyZPackets = 1;
    if (m_ulSteadyZPackets > 16 * rate + 1)
        detected = 1;

    m_ulSlowAvgX = (15 * m_ulSlowAvgX + m_XAxis.FilteredPosition + 8) / 16;
    m_ulSlowAvgY = (15 * m_ulSlowAvgY + m_YAxis.FilteredPosition + 8) / 16;
    m_XAxis.AveragePosition = m_ulSlowAvgX;
    m_YAxis.AveragePosition = m_ulSlowAvgY;
    if (z < kHighZ)
        m_ulSteadyPosPackets = 0;
    else if (Distance(m_XAxis.Position, m_ulSlowAvgX) <= kSteadyPositionDistance &&
             Distance(m_YAxis.Position, m_ulSlowAvgY) <= kSteadyPositionDistance)
        ++m_ulSteadyPosPackets;
    else if (m_ulSteadyPosPackets)
        --m_ulSteadyPosPackets;
    if (m_ulSteadyPosPackets > 16 * rate)
        detected = 1;
    return detected;
}

int CTPFilter::bScheduleRecal()
{
    ++m_ulRecalCounter;
    if (m_ulRecalCounter > m_ulRecalLimit)
        return 1;
    if (m_bFingerDown)
        return 0;
    return m_ulUpPackets > CurrentReportRate() * 325 / 1000 ? 1 : 0;
}

void CTPFilter::EnableDevicebyStrokes(SProcessedPacket* packet)
{
    CFilterDevice* device = m_pDevice;
    // A pseudo-suspended pad has its own keys back; strokes do not wake it.
    if (!m_ulDeviceEnabledByStrokesFlag || m_bStrokeEnableGivenUp || !device || !packet ||
        device->IsPseudoSuspended())
        return;
    if ((packet->ExtendedState & eESMotionSuppressed) && m_ulFingerDownSuppressCount == 0)
    {
        m_bStrokeEnableGivenUp = 1;
        return;
    }
    // A pad whose buttons serve a stick is not switched on by strokes: the switcher decides.
    if (!(device->GetDisableState() & kStrokeEnableDisableBits) || m_pDevice->GetPDWMSwitcher().IsEnabled())
        return;

    // The filter's own current position: a disabled device's packet has had its motion and place
    // cleared.
    const uint32_t x = m_XAxis.Position;
    const uint32_t y = m_YAxis.Position;
    const uint32_t now = packet->TimeStamp;
    if (m_ulDownPackets <= 1)
    {
        m_ulStrokeStartTime = now;
        m_ulStrokeDirection = 0;
        m_ulStrokeMinX = m_ulStrokeMaxX = m_XAxis.TouchDownPosition;
        m_ulStrokeMinXTime = m_ulStrokeMaxXTime = now;
        m_ulStrokeMinY = m_ulStrokeMaxY = m_YAxis.TouchDownPosition;
        m_bStrokeLeftCounted = 0;
        m_bStrokeRightCounted = 0;
        m_ulStrokeCount = 0;
        return;
    }
    const uint32_t window = m_ulDeviceEnableStrokeQualifiedCountThreshold * m_ulDeviceEnableStrokeQualifiedTimeoutFactor;
    if (now - m_ulStrokeStartTime > window)
        return;

    // The Y spread is that of the places where the strokes turned, not of the way between them.
    auto takeY = [&]() {
        if (y < m_ulStrokeMinY)
            m_ulStrokeMinY = y;
        if (y > m_ulStrokeMaxY)
            m_ulStrokeMaxY = y;
    };
    const uint32_t turn = m_ulDeviceEnableStrokeDirectionChangeThreshold;
    auto reverse = [&](uint32_t direction) {
        m_ulStrokeDirection = direction;
        m_ulStrokeMinX = m_ulStrokeMaxX = x;
        m_ulStrokeMinXTime = m_ulStrokeMaxXTime = now;
        m_ulStrokeMinY = m_ulStrokeMaxY = m_YAxis.TouchDownPosition;
        m_bStrokeLeftCounted = 0;
        m_bStrokeRightCounted = 0;
    };
    if (m_ulStrokeDirection == 0)
    {
        if (x < m_ulStrokeMinX)
        {
            m_ulStrokeMinX = x;
            m_ulStrokeMinXTime = now;
            takeY();
        }
        if (x > m_ulStrokeMinX + turn)
            reverse(1);
    }
    else
    {
        if (x > m_ulStrokeMaxX)
        {
            m_ulStrokeMaxX = x;
            m_ulStrokeMaxXTime = now;
            takeY();
        }
        if (x + turn < m_ulStrokeMaxX)
            reverse(0);
    }

    // A stroke counts by its length, or a shorter one by its speed. Two packets in the same
    // millisecond give no speed to judge, only the distance.
    auto qualifies = [&](uint32_t distance, uint32_t since) {
        if (distance > m_ulDeviceEnableStrokeMotionDistanceThreshold)
            return true;
        const uint32_t ms = now - since;
        return ms != 0 && distance / ms > m_ulDeviceEnableStrokeSpeedThreshold;
    };
    if (m_ulStrokeDirection == 0 && !m_bStrokeLeftCounted && m_ulStrokeMaxX > x &&
        qualifies(m_ulStrokeMaxX - x, m_ulStrokeMaxXTime))
    {
        m_bStrokeLeftCounted = 1;
        ++m_ulStrokeCount;
    }
    else if (m_ulStrokeDirection == 1 && !m_bStrokeRightCounted && x > m_ulStrokeMinX &&
             qualifies(x - m_ulStrokeMinX, m_ulStrokeMinXTime))
    {
        m_bStrokeRightCounted = 1;
        ++m_ulStrokeCount;
    }

    if (m_ulStrokeMaxY - m_ulStrokeMinY > m_ulDeviceEnableStrokeVMotionDistanceThreshold)
        m_ulStrokeCount = 0;
    // The touch-zone switch turns on only a pad that its setting or a touch zone switched off; for
    // any other disable state it would switch the pad off once more.
    if (m_ulStrokeCount != 0 && m_ulStrokeCount >= m_ulDeviceEnableStrokeQualifiedCountThreshold &&
        (device->GetDisableState() & eDisabledBySetting))
    {
        m_ulStrokeCount = 0;
        // One switch per touch: the rest of this rub is not to switch the pad off again.
        m_bStrokeEnableGivenUp = 1;
        device->ToggleEnableDisableDeviceByTouchZone();
    }
}

void CTPFilter::TrackBezelExtremes()
{
    if (m_XAxis.Position != kNoPositionMark)
    {
        if (m_XAxis.Position > m_XAxis.MaxPosition)
            m_XAxis.MaxPosition = m_XAxis.Position;
        if (m_XAxis.Position < m_XAxis.MinPosition)
            m_XAxis.MinPosition = m_XAxis.Position;
    }
    if (m_YAxis.Position > m_YAxis.MaxPosition)
        m_YAxis.MaxPosition = m_YAxis.Position;
    if (m_YAxis.Position < m_YAxis.MinPosition)
        m_YAxis.MinPosition = m_YAxis.Position;
}

void CTPFilter::AdaptBezelAtLift()
{
    if (!m_ulAutoAdjustingBezel)
        return;
    // Only a stroke from inside the active area outwards tells where the pad really ends.
    const uint32_t downX = m_XAxis.TouchDownPosition;
    const uint32_t downY = m_YAxis.TouchDownPosition;
    if (downX < m_XAxis.UsableLow || downX > m_XAxis.UsableHigh || downY < m_YAxis.UsableLow ||
        downY > m_YAxis.UsableHigh)
        return;
    auto below = [](uint32_t high, uint32_t value) { return high > value ? high - value : 0u; };
    bool changed = false;
    if (m_XAxis.MaxPosition > m_XAxis.UsableHigh)
    {
        m_ulRimRightOffset = below(m_XAxis.ScaledHigh, m_XAxis.MaxPosition);
        changed = true;
    }
    if (m_XAxis.MinPosition < m_XAxis.UsableLow)
    {
        m_ulRimLeftOffset = below(m_XAxis.MinPosition, m_XAxis.ScaledLow);
        changed = true;
    }
    if (m_YAxis.MaxPosition > m_YAxis.UsableHigh)
    {
        m_ulRimTopOffset = below(m_YAxis.ScaledHigh, m_YAxis.MaxPosition);
        changed = true;
    }
    if (m_YAxis.MinPosition < m_YAxis.UsableLow)
    {
        m_ulRimBottomOffset = below(m_YAxis.MinPosition, m_YAxis.ScaledLow);
        changed = true;
    }
    if (!changed)
        return;
    ScheduleThread(0, eThreadFlagsNone, kSaveRimOffsetsWork);
    SetDerivedMembers();
}
