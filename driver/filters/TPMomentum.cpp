// Momentum and edge motion of the touchpad filter: the coasting that a quick straight flick starts,
// its steps on the driver's timer thread, its stop and the bounce a client asks for at a screen
// edge; edge motion while a finger rests or moves in a border of the pad.
#include "TPFilter.h"

#include "FixedPoint.h"
#include "IntegerHelpers.h"
#include "MillisecondClock.h"
#include "FilterDevice.h"

#include <cstring>

namespace
{
// X holds this where the pad reports no position.
const int32_t kNoPositionMark = 8176;
// Momentum speeds carry 11 fraction bits in these comparisons: 2048 is one count per tick.
const int kMomentumSpeedShift = 11;
const int32_t kMomentumEndSpeed = 2048;
// The accumulators take at most this much of a tick's momentum.
const int32_t kMomentumStepLimit = 4096;
// Directions in 1/32 degree: a half turn, and the summed turn beyond which a flick is no line.
const int32_t kHalfTurn = 5760;
const int32_t kMaxFlickTurn = 2999;
// History entries smaller than this on both axes say nothing about the direction.
const int32_t kDirectionlessDelta = 16;
// The timer period is this over the report rate, in ms.
const uint32_t kMomentumPeriodFactor = 800;
// The closing packet: its position and kind.
const int32_t kClosingPacketPosition = 1024;
// Edge speed: the resting speed, its step per packet and per unit of extra pressure.
const uint32_t kEdgeRestSpeed = 1280;
const uint32_t kEdgeSpeedStep = 160;
// The lowest recent pressure stays within this of the current one.
const uint32_t kEdgeZWindow = 30;
// "RimdriftDisableFlags": left, right, bottom and top borders off.
const uint32_t kRimdriftOffLeft = 0x1;
const uint32_t kRimdriftOffRight = 0x2;
const uint32_t kRimdriftOffBottom = 0x4;
const uint32_t kRimdriftOffTop = 0x8;

enum EEdgeState : uint32_t
{
    eEdgeNone = 0,
    eEdgeOff = 1,
    eEdgeMoving = 2,
    eEdgeDragging = 3,
    eEdgeButton = 4,
};

uint32_t Magnitude(int32_t value) { return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value); }

uint8_t NextSlot(uint8_t slot, uint8_t capacity)
{
    const uint8_t limit = capacity < kHistorySlots ? capacity : kHistorySlots;
    return static_cast<uint8_t>(slot + 1 < limit ? slot + 1 : 0);
}
}  // namespace

// --- Momentum ---

void CTPFilter::CMomentumMotionTimer::OnTimerTick()
{
    if (m_pFilter)
        m_pFilter->OnMomentumMotionTimerTick();
}

int CTPFilter::UnderMultiFingerFilter() const
{
    return m_bFingerFilter && m_pDevice && m_pDevice->GetFilter() && m_pDevice->GetFilter() != this ? 1 : 0;
}

int32_t CTPFilter::MomentumMotionInput(CAxisInformation& axis) { return axis.Motion; }

void CTPFilter::DoMomentum()
{
    CFilterDevice* device = m_pDevice;
    CPDFilter* top = device ? device->GetFilter() : nullptr;
    if (top ? top->IsMomentumActive() : IsMomentumActive())
        return;
    if (!m_ulMomentumMotion || m_bMomentumBlocked)
        return;
    if (device && (device->m_bBlockMomentum || device->IsMotionSuppressed()))
        return;

    m_XAxis.MomentumMotionCalculateInitialSpeed();
    m_YAxis.MomentumMotionCalculateInitialSpeed();
    const uint32_t threshold = m_XAxis.MomentumMotionThreshold;
    if ((Magnitude(m_XAxis.MomentumSpeed) >> kMomentumSpeedShift) < threshold &&
        (Magnitude(m_YAxis.MomentumSpeed) >> kMomentumSpeedShift) < m_YAxis.MomentumMotionThreshold)
        return;

    // Straightness: the turn summed from the newest delta back through the history.
    const uint8_t capacity = m_XAxis.MomentumHistoryCapacity < m_YAxis.MomentumHistoryCapacity
                                 ? m_XAxis.MomentumHistoryCapacity
                                 : m_YAxis.MomentumHistoryCapacity;
    if (capacity != 0)
    {
        const uint8_t limit = capacity < kHistorySlots ? capacity : kHistorySlots;
        uint8_t xSlot = m_XAxis.MomentumHistoryIndex < limit ? m_XAxis.MomentumHistoryIndex : 0;
        uint8_t ySlot = m_YAxis.MomentumHistoryIndex < limit ? m_YAxis.MomentumHistoryIndex : 0;
        int32_t direction = iArcTan2(m_XAxis.MomentumHistory[xSlot], m_YAxis.MomentumHistory[ySlot]);
        int32_t turn = 0;
        const uint32_t bufferSteps = m_XAxis.MomentumHistoryLength ? m_XAxis.MomentumHistoryLength - 1u : 0u;
        const uint32_t steps = bufferSteps < limit - 1u ? bufferSteps : limit - 1u;
        for (uint32_t i = 0; i < steps; ++i)
        {
            xSlot = NextSlot(xSlot, limit);
            ySlot = NextSlot(ySlot, limit);
            const int32_t dx = m_XAxis.MomentumHistory[xSlot];
            const int32_t dy = m_YAxis.MomentumHistory[ySlot];
            if (dx == 0 && dy == 0)
                break;
            if (Magnitude(dx) < kDirectionlessDelta && Magnitude(dy) < kDirectionlessDelta)
                continue;
            const int32_t next = iArcTan2(dx, dy);
            int32_t change = next - direction;
            while (change > kHalfTurn)
                change -= 2 * kHalfTurn;
            while (change < -kHalfTurn)
                change += 2 * kHalfTurn;
            turn += change;
            direction = next;
        }
        if (turn > kMaxFlickTurn || turn < -kMaxFlickTurn)
            return;
    }

    const uint32_t rate = CurrentReportRate();
    if (rate == 0)
        return;
    const uint32_t period = kMomentumPeriodFactor / rate;
    m_MomentumMotionTimer.StartTimer(period ? period : 1);
    m_bMomentumTimerRunning = 1;
}

void CTPFilter::OnMomentumMotionTimerTick()
{
    CFilterDevice* device = m_pDevice;
    if (!m_bMomentumTimerRunning)
        return;
    if (!m_ulMomentumMotion || (device && device->m_bBlockMomentum))
        return;
    if (Magnitude(m_XAxis.MomentumSpeed) < static_cast<uint32_t>(kMomentumEndSpeed) &&
        Magnitude(m_YAxis.MomentumSpeed) < static_cast<uint32_t>(kMomentumEndSpeed))
    {
        MomentumMotionStop(1);
        return;
    }

    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketAbsolute;
    raw.Absolute.TimeStamp = GetMillisecondTimeStamp();
    raw.Absolute.X = m_XHistory.Samples[m_XHistory.Index < kHistorySlots ? m_XHistory.Index : 0];
    raw.Absolute.Y = m_YHistory.Samples[m_YHistory.Index < kHistorySlots ? m_YHistory.Index : 0];
    raw.Absolute.Z = static_cast<uint8_t>(m_ZHistory.Samples[m_ZHistory.Index < kHistorySlots ? m_ZHistory.Index : 0]);
    raw.Absolute.Status = m_ulLastPhyButtonState;
    const int32_t index = static_cast<int32_t>(m_ulFingerFilterIndex);
    // The multi-finger filter knows a momentum packet by its index below -2.
    raw.Absolute.FingerIndex = UnderMultiFingerFilter() ? -index - 3 : index;

    m_XAxis.Motion += m_XAxis.MomentumMotionExtractAccumulatedDeltas(kMomentumStepLimit);
    m_YAxis.Motion += m_YAxis.MomentumMotionExtractAccumulatedDeltas(-kMomentumStepLimit);
    if (device)
        device->SendPacket(&raw, 1, nullptr, 0);
    m_XAxis.MomentumMotionDecelerate(m_ulMomentumMotionFriction);
    m_YAxis.MomentumMotionDecelerate(m_ulMomentumMotionFriction);
}

int CTPFilter::MomentumMotionStop(int sendClosingPacket)
{
    if (!m_bMomentumTimerRunning && !m_MomentumMotionTimer.IsActive() && UnderMultiFingerFilter())
    {
        // The filter that coasts may be another finger's; the guard keeps a multi-finger filter
        // that asks its fingers back from coming round again.
        if (!m_bStoppingAllMomentum)
        {
            m_bStoppingAllMomentum = 1;
            m_pDevice->GetFilter()->StopAllMomentum(sendClosingPacket);
            m_bStoppingAllMomentum = 0;
        }
        return 1;
    }
    if (m_MomentumMotionTimer.IsActive())
    {
        m_MomentumMotionTimer.StopTimer();
        if (m_MomentumMotionTimer.IsActive())
            return 0;
    }
    m_bMomentumTimerRunning = 0;
    m_XAxis.MomentumMotionResetHistory();
    m_YAxis.MomentumMotionResetHistory();
    // The closing packet goes whenever the caller asks for it; clients take it as the end of any
    // coasting.
    if (sendClosingPacket && m_pDevice)
    {
        SProcessedPacket closing;
        std::memset(&closing, 0, sizeof closing);
        closing.PacketFlags = ePFSynthetic;
        closing.TimeStamp = GetMillisecondTimeStamp();
        closing.X = kClosingPacketPosition;
        closing.Y = kClosingPacketPosition;
        closing.PacketKind = ePacketKindSynthetic;
        m_pDevice->SendPacket(nullptr, 0, &closing, 1);
    }
    return 1;
}

int CTPFilter::MomentumApplyBounce(TP_MomentumBounceFlags flags)
{
    const uint32_t value = flags;
    const bool horizontal = (value & (eMomentumBounceLeft | eMomentumBounceRight)) != 0;
    const bool vertical = (value & (eMomentumBounceTop | eMomentumBounceBottom)) != 0;
    if (value & eMomentumBounceStop)
    {
        m_bMomentumBlocked = 1;
        MomentumMotionStop(1);
        return 1;
    }
    if (horizontal && vertical)
    {
        m_XAxis.MomentumMotionBounce(1, static_cast<int32_t>(m_XAxis.MomentumBounceSpeed));
        m_YAxis.MomentumMotionBounce(1, static_cast<int32_t>(m_YAxis.MomentumBounceSpeed));
        return 1;
    }
    if (!horizontal && !vertical)
        return 0;
    // One axis meets the edge; the other keeps the direction of the motion.
    CAxisInformation& hit = horizontal ? m_XAxis : m_YAxis;
    CAxisInformation& other = horizontal ? m_YAxis : m_XAxis;
    const int64_t a = hit.MomentumSpeed / 64;
    hit.MomentumMotionBounce(1, static_cast<int32_t>(hit.MomentumBounceSpeed));
    int64_t speed;
    if (a != 0)
        speed = static_cast<int64_t>(other.MomentumSpeed) / a * (hit.MomentumSpeed / 64);
    else
        speed = other.MomentumSpeed;
    if (speed < 0)
        speed = -speed;
    if (speed > INT32_MAX)
        speed = INT32_MAX;
    other.MomentumMotionBounce(0, static_cast<int32_t>(speed));
    return 1;
}

int CTPFilter::IsScrollPacketTransition(SProcessedPacket* /*packet*/)
{
    const uint8_t capacity = m_XHistory.Capacity < kHistorySlots ? m_XHistory.Capacity : kHistorySlots;
    if (capacity == 0)
        return 0;
    const uint8_t newest = m_XHistory.Index < capacity ? m_XHistory.Index : 0;
    const bool newestMarked = m_XHistory.Samples[newest] == kNoPositionMark;
    if (capacity == 1)
        return newestMarked ? 1 : 0;
    const bool olderMarked = m_XHistory.Samples[NextSlot(newest, capacity)] == kNoPositionMark;
    return newestMarked != olderMarked ? 1 : 0;
}

// --- Edge motion ---

void CTPFilter::SetOrthDistance(int roundPad, int32_t dx, int32_t dy)
{
    m_bRoundPad = roundPad ? 1 : 0;
    if (roundPad)
    {
        const int64_t radius = static_cast<int64_t>(m_YAxis.Center) - m_YAxis.UsableLow;
        m_ulOrthDistance = static_cast<uint32_t>(static_cast<int32_t>(radius - iHypot(dx, dy)));
        return;
    }
    // The edge each axis moves toward.
    auto toEdge = [](const CAxisInformation& axis) {
        const int64_t p = axis.FilteredPosition;
        return p < static_cast<int64_t>(axis.PreviousFilteredPosition) ? p - axis.UsableLow
                                                                       : static_cast<int64_t>(axis.UsableHigh) - p;
    };
    const int64_t x = toEdge(m_XAxis);
    const int64_t y = toEdge(m_YAxis);
    m_ulOrthDistance = static_cast<uint32_t>(static_cast<int32_t>(x < y ? x : y));
}

void CTPFilter::SetRimdriftForXandYAxes(int roundPad)
{
    m_XAxis.RimdriftActive = 0;
    m_YAxis.RimdriftActive = 0;
    if (roundPad)
    {
        const int64_t borderWidth = static_cast<int64_t>(m_XAxis.BorderLowLine) - m_XAxis.UsableLow;
        if (borderWidth < static_cast<int32_t>(m_ulOrthDistance))
        {
            m_XAxis.RimdriftLatched = 1;
            m_YAxis.RimdriftLatched = 1;
        }
        else if (m_XAxis.RimdriftLatched)
        {
            m_XAxis.RimdriftActive = 1;
            m_YAxis.RimdriftActive = 1;
        }
        return;
    }
    auto arm = [](CAxisInformation& axis, int64_t low, int64_t high, bool lowOff, bool highOff) {
        const int64_t p = axis.FilteredPosition;
        if (low < p && p < high)
            axis.RimdriftLatched = 1;
        else if (axis.RimdriftLatched && ((p < low && !lowOff) || (p > high && !highOff)))
            axis.RimdriftActive = 1;
    };
    const uint32_t off = m_ulRimdriftDisableFlags;
    arm(m_XAxis, m_XAxis.BorderLowLine, m_XAxis.BorderHighLine, off & kRimdriftOffLeft, off & kRimdriftOffRight);
    int64_t bottom = m_YAxis.BorderLowLine;
    // The buttons of a clickable pad lie below its bottom border.
    if (IsClickPad() && (m_ulKnapdeckButtonMode & kKnapdeckModeCenterAboveButtons))
        bottom += static_cast<int64_t>(m_ulLeftButtonZoneT) - m_YAxis.UsableLow;
    arm(m_YAxis, bottom, m_YAxis.BorderHighLine, off & kRimdriftOffBottom, off & kRimdriftOffTop);
}

uint32_t CTPFilter::EdgeModeNow() const
{
    if (m_ulLastPhyButtonState)
        return eEdgeButton;
    if (m_bDragActive && !m_ulTapDelayPackets)
        return eEdgeDragging;
    return m_bRimdriftWhileMoving ? eEdgeMoving : eEdgeOff;
}

void CTPFilter::EdgeMotionSpeedAndMode(int roundPad)
{
    CFilterDevice* device = m_pDevice;
    const bool forceSensors = device && (device->m_ulForceCapabilities & 0xF);
    uint32_t pressure = m_ulSmoothedZ;
    if (forceSensors && device->GetFilter())
        pressure = device->GetFilter()->GetTotalForce();

    if (!m_XAxis.RimdriftActive && !m_YAxis.RimdriftActive)
    {
        m_ulEdgeSpeed = kEdgeRestSpeed;
        m_ulEdgeZMin = pressure;
        m_ulEdgeState = eEdgeNone;
        return;
    }
    if (pressure < m_ulEdgeZMin)
        m_ulEdgeZMin = pressure;
    else if (pressure - m_ulEdgeZMin > kEdgeZWindow)
        m_ulEdgeZMin = pressure - kEdgeZWindow;

    const bool plainPad = !IsClickPad() && !forceSensors;
    if (plainPad && m_bRimdriftFollowButtons)
    {
        if (m_ulEdgeState == eEdgeNone)
            m_ulEdgeState = EdgeModeNow();
        else if ((m_ulEdgeState == eEdgeMoving || m_ulEdgeState == eEdgeDragging) && m_ulLastPhyButtonState)
            m_ulEdgeState = eEdgeOff;
        else if (m_ulEdgeState == eEdgeButton && !m_ulLastPhyButtonState)
            m_ulEdgeState = eEdgeOff;
    }
    else if (m_bRimdrift && (m_ulEdgeState == eEdgeNone || (m_ulEdgeState == eEdgeOff && !forceSensors)))
        m_ulEdgeState = EdgeModeNow();

    if (m_bRimdriftNever || m_ulEdgeState <= eEdgeOff)
        return;
    uint32_t speed;
    if (m_bRimdriftPressureSpeed)
    {
        const uint32_t target = kEdgeSpeedStep * (pressure - m_ulEdgeZMin) + kEdgeRestSpeed;
        if (target > m_ulEdgeSpeed)
            m_ulEdgeSpeed = target - m_ulEdgeSpeed > kEdgeSpeedStep ? m_ulEdgeSpeed + kEdgeSpeedStep : target;
        else
            m_ulEdgeSpeed = target;
        speed = m_ulEdgeSpeed;
    }
    else
        speed = m_ulRimdriftSpeed * 16;
    const uint32_t rate = CurrentReportRate();
    if (rate == 0)
        return;
    speed /= rate;
    if (device && device->IsMotionSuppressed())
        return;
    m_XAxis.RimdriftApply(static_cast<int32_t>(speed), roundPad);
    m_YAxis.RimdriftApply(static_cast<int32_t>(speed), roundPad);
}

void CTPFilter::ApplyEdgeMotion(SProcessedPacket* /*packet*/)
{
    SetRimdriftForXandYAxes(m_bRoundPad);
    EdgeMotionSpeedAndMode(m_bRoundPad);
}

void CTPFilter::ResetMomentumAndArtifactState()
{
    if (m_MomentumMotionTimer.IsActive())
        m_MomentumMotionTimer.StopTimer();
    m_bMomentumTimerRunning = 0;
    m_bMomentumBlocked = 0;
    m_bStoppingAllMomentum = 0;
    m_ulEdgeState = 0;
    m_ulEdgeZMin = 0;
    m_ulEdgeSpeed = kEdgeRestSpeed;
    m_ulOrthDistance = 0;

    m_ucArtifactState = 0;
    m_ulArtifactZFloor = 0;
    m_ulArtifactZAvg = 0;
    m_ulArtifactCalmPackets = 0;
    m_ulArtifactNormalPackets = 0;
    m_bMiscalDetected = 0;
    m_ulRecalCounter = 0;
    m_ulRecalLimit = 0;
    m_ucHighZTouches = 0;
    m_ulSteadyZPackets = 0;
    m_ulSteadyPosPackets = 0;
    m_ulSlowAvgX = 0;
    m_ulSlowAvgY = 0;
    m_bStrokeEnableGivenUp = 0;
    m_ulStrokeStartTime = 0;
    m_ulStrokeDirection = 0;
    m_ulStrokeMinX = 0;
    m_ulStrokeMinXTime = 0;
    m_ulStrokeMaxX = 0;
    m_ulStrokeMaxXTime = 0;
    m_ulStrokeMinY = 0;
    m_ulStrokeMaxY = 0;
    m_bStrokeLeftCounted = 0;
    m_bStrokeRightCounted = 0;
    m_ulStrokeCount = 0;
}
