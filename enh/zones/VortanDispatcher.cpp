#include "VortanDispatcher.h"

#include "ZoneDevice.h"
#include "PacketValues.h"
#include "QelPacket.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
// FingerState: a finger on the pad; a lift or a stroke the detector does not follow.
constexpr uint32_t kFingerPresent = 0x2000;
constexpr uint32_t kFingerEndBits = 0x20000 | 0x40000;
constexpr uint32_t kTouchpadEndBits = 0xCF380000;
// ExtendedState: the motion is the second finger's.
constexpr uint32_t kSecondFingerMotion = 0x100000;
// ButtonState: the bit a button-held circle ignores unless the modal indicator names it, and the
// one that ends the mode-1 circle.
constexpr uint32_t kButtonBit4 = 0x4;
constexpr uint32_t kModeOneEndButton = 0x10000;
// The standard resolutions along X and Y.
constexpr int32_t kStandardUnitsX = 2159;
constexpr int32_t kStandardUnitsY = 2388;
// The start allowance of a touchpad circle; the strips' left and top limit.
constexpr int32_t kTouchpadStartAllowance = 320;
constexpr int32_t kStripEdgeLimit = 1024;
// A button-held circle forgets its remainder after this pause, in milliseconds.
constexpr uint32_t kPauseMs = 100;

constexpr int kDirection[9][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 0}};

int Sign(int64_t value) { return (value > 0) - (value < 0); }

// The accumulator and the outputs stay within the 32-bit range whatever a packet claims.
constexpr int64_t kLimit = int64_t{1} << 40;
constexpr int64_t kMaxStep = int64_t{1} << 20;
int64_t Clamp(int64_t value) { return value > kLimit ? kLimit : (value < -kLimit ? -kLimit : value); }

int ValidOctant(int octant)
{
    return octant >= 0 && octant < CVortanDispatcher::kNoOctant ? octant : CVortanDispatcher::kNoOctant;
}

int32_t RoundedDistance(int64_t dx, int64_t dy)
{
    return static_cast<int32_t>(std::floor(std::sqrt(double(dx) * dx + double(dy) * dy) + 0.5));
}
}  // namespace

// ---- Geometry ----

int CVortanDispatcher::OctantOf(int64_t x, int64_t y)
{
    if (x < 0)
    {
        if (y < 2 * x)
            return 4;
        if (x >= 2 * y)
            return 3;
        if (x < -2 * y)
            return 2;
        return y <= -2 * x ? 1 : 0;
    }
    if (y > 2 * x)
        return 0;
    if (2 * y >= x)
        return x == 0 && y == 0 ? kNoOctant : 7;
    if (x > -2 * y)
        return 6;
    return y >= -2 * x ? 5 : 4;
}

int CVortanDispatcher::Turn(int a, int b)
{
    int d = a - b;
    if (d >= 5)
        d -= 8;
    if (d <= -5)
        d += 8;
    return d;
}

int64_t CVortanDispatcher::Along(int octant, int64_t x, int64_t y)
{
    const int* u = kDirection[ValidOctant(octant)];
    return x * u[0] + y * u[1];
}

int64_t CVortanDispatcher::Across(int octant, int64_t x, int64_t y)
{
    octant = ValidOctant(octant);
    return octant == kNoOctant ? 0 : Along((octant + 2) % 8, x, y);
}

int64_t CVortanDispatcher::AxisComponent(int octant, int64_t x, int64_t y)
{
    switch (ValidOctant(octant))
    {
    case 0:
    case 4: return y;
    case 1:
    case 5: return y - x;
    case 2:
    case 6: return x;
    case 3:
    case 7: return x + y;
    default: return 0;
    }
}

// ---- Set-up ----

void CVortanDispatcher::SetMouseMode(uint32_t mode)
{
    m_ulMouseMode = mode;
    const bool finger = mode == 0 || mode == 4;
    m_lAllowance = finger ? 36 : 7;
    m_lBias = finger ? 1 : 0;
    m_lShift = finger ? 14 : 10;
}

void CVortanDispatcher::SetRegion(int horizontal, int32_t loX, int32_t hiX, int32_t loY, int32_t hiY, int swapped,
                                  uint32_t resetX, uint32_t resetY)
{
    m_bHorizontal = swapped ? !horizontal : (horizontal ? 1 : 0);
    m_lLoX = loX, m_lHiX = hiX, m_lLoY = loY, m_lHiY = hiY;
    m_bSwapped = swapped ? 1 : 0;
    m_ulResetX = resetX, m_ulResetY = resetY;
}

// ---- Building blocks ----

void CVortanDispatcher::GetMotion(IQelPacket* packet, bool deltas, int32_t* dx, int32_t* dy) const
{
    *dx = *dy = 0;
    if (!packet)
        return;
    IQelPacket* source = packet;
    if (m_pVortanDevice && (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kSecondFingerMotion))
        source = m_pVortanDevice->LastPacket(1);
    *dx = PacketValue(source, deltas ? QEL_PACKET_DELTA_X : QEL_PACKET_MOTION_X);
    *dy = PacketValue(source, deltas ? QEL_PACKET_DELTA_Y : QEL_PACKET_MOTION_Y);
}

void CVortanDispatcher::ApplyStandardResolution(int32_t* dx, int32_t* dy) const
{
    if (!m_bStandardResolution || !m_pVortanDevice)
        return;
    const auto scale = [](int32_t value, int32_t standard, int32_t units) {
        const double scaled = std::trunc(std::fabs(double(value) * standard / (units ? units : 1)) + 0.5);
        const int32_t magnitude = static_cast<int32_t>(std::min(scaled, double(INT32_MAX)));
        return value < 0 ? -magnitude : magnitude;
    };
    *dx = scale(*dx, kStandardUnitsX, m_pVortanDevice->GetProperty(CZoneDevice::kUnitsPerInchXProperty, 0));
    *dy = scale(*dy, kStandardUnitsY, m_pVortanDevice->GetProperty(CZoneDevice::kUnitsPerInchYProperty, 0));
}

bool CVortanDispatcher::IsInRegion(int32_t x, int32_t y) const
{
    if (m_ulShape == kRing)
    {
        const int64_t inner = m_bHorizontal ? int64_t{m_lCentreY} - m_lHiY : int64_t{m_lLoX} - m_lCentreX;
        return RoundedDistance(int64_t{x} - m_lCentreX, int64_t{y} - m_lCentreY) >= inner;
    }
    return m_lLoX <= x && x <= m_lHiX && m_lLoY <= y && y <= m_lHiY;
}

bool CVortanDispatcher::CanConfirm(int32_t x, int32_t y, int buttonZone) const
{
    switch (m_ulShape)
    {
    case kRing:
    {
        const int32_t now = RoundedDistance(int64_t{x} - m_lCentreX, int64_t{y} - m_lCentreY);
        const int32_t start = RoundedDistance(int64_t{m_lStartX} - m_lCentreX, int64_t{m_lStartY} - m_lCentreY);
        return std::abs(int64_t{now} - start) <= m_lRadiusTolerance;
    }
    case kFree: return true;
    case kStrip:
        return m_lOutwardMeasure > (buttonZone ? 10 : 4) &&
               (!m_bHorizontal || std::abs(int64_t{m_lLastOutput}) <= m_lMinimumStep);
    default: return false;
    }
}

void CVortanDispatcher::ClearTracker()
{
    m_lTurnSum = m_lLastTurn = 0;
    m_llDrift = m_llTypicalStep = 0;
    m_llSumX = m_llSumY = 0;
    m_llTravel = 0;
}

void CVortanDispatcher::ResetTracker(int32_t sense, int64_t x, int64_t y, int32_t multiplier, int32_t allowance)
{
    m_lRotationSense = m_lSenseLock = sense;
    m_lOutputMultiplier = multiplier;
    m_llAngle = 0;
    ClearTracker();
    m_lStartAllowance = allowance;
    m_lOctant = OctantOf(x, y);
}

int CVortanDispatcher::TrackOctant(int64_t x, int64_t y)
{
    const int k = m_lOctant;
    const int64_t s = m_lSenseLock;
    const int prev = OctantOf(m_llSumX, m_llSumY);
    m_llSumX = Clamp(m_llSumX + x);
    m_llSumY = Clamp(m_llSumY + y);
    if (m_llSumX == 0 && m_llSumY == 0)
        m_llSumX = x, m_llSumY = y;
    int acc = OctantOf(m_llSumX, m_llSumY);
    const int cur = OctantOf(x, y);
    const int64_t m = std::llabs(x) + std::llabs(y);
    m_llTypicalStep = std::max(m_llTypicalStep, m);

    bool candidate = acc != k && std::abs(Turn(acc, prev)) <= 1 && std::abs(Turn(cur, acc)) <= 1;
    if (candidate)
    {
        const bool opposed = Turn(cur, prev) != 0 && Sign(Turn(acc, prev)) * Sign(Turn(cur, prev)) == -1;
        const bool across = Turn(k, prev) * Turn(k, acc) == 6;
        const bool behind = std::abs(Turn(k, acc)) > 2 && std::abs(Turn(k, cur)) <= 2;
        candidate = !(opposed || across || behind);
    }
    if (!candidate)
    {
        // Re-anchor the sum on the committed octant.
        m_llDrift = cur == k && k < kNoOctant ? s * Across(k, x, y) : 0;
        const int before = Turn(prev, k);
        const int now = Turn(cur, k);
        if ((before < 0 && now > 0) || (before > 0 && now < 0))
        {
            const int* u = kDirection[ValidOctant(k)];
            m_llSumX = u[0], m_llSumY = u[1];
        }
        else
            m_llSumX = x, m_llSumY = y;
        acc = OctantOf(m_llSumX, m_llSumY);
        if (acc == k)
        {
            if (m_lBias == 0 && cur == k)
                m_llTypicalStep = (m_llTypicalStep + m) / 2;
            return k;
        }
    }

    // The change test: enough motion toward the candidate commits it.
    int64_t a = cur == k ? m_llDrift : Along(acc, x, y) - m_lBias + m_llDrift;
    a = Clamp(std::max<int64_t>(a, 0));
    m_llDrift = a;
    const int64_t f = s == 0 ? 3 : (std::abs(Turn(k, acc)) <= 1 ? 6 : 4);
    if (f * a >= 2 * (m_llTypicalStep + m_lAllowance + m_lStartAllowance))
    {
        m_llSumX = x, m_llSumY = y;
        m_llDrift = 0;
        m_llTypicalStep = m;
        return acc;
    }
    if (std::abs(Turn(cur, k)) == 3 && std::abs(Turn(acc, k)) == 2)
    {
        m_llDrift = Along(cur, x, y);
        m_llSumX = x, m_llSumY = y;
    }
    return k;
}

int CVortanDispatcher::TrackTurn(int64_t x, int64_t y)
{
    int next = TrackOctant(x, y);
    const int turn = Turn(next, m_lOctant);
    m_lLastTurn = turn;
    if (std::abs(turn) <= 2)
    {
        if (m_lSenseLock == 0)
        {
            m_lTurnSum += turn;
            if (std::abs(m_lTurnSum) > 2)
                m_lSenseLock = Sign(m_lTurnSum);
        }
        if (turn != 0 && m_lSenseLock != 0 && m_lSenseLock == -Sign(turn))
        {
            m_lLastTurn = 0;
            next = m_lOctant;
        }
    }
    if (next == m_lOctant)
        m_llTravel = Clamp(m_llTravel + AxisComponent(m_lOctant, x, y));
    else
        m_llTravel = 0;
    m_lOctant = next;
    return next;
}

int32_t CVortanDispatcher::PayOut()
{
    const int64_t magnitude = std::llabs(m_llAngle) >> m_lShift;
    const int64_t out = m_llAngle < 0 ? -magnitude : magnitude;
    m_llAngle -= out * (int64_t{1} << m_lShift);
    m_lLastOutput = static_cast<int32_t>(out);
    return m_lLastOutput;
}

// ---- Ends ----

void CVortanDispatcher::EndCircle(IQelPacket* packet)
{
    const uint32_t state = m_ulDetectorState;
    m_ulDetectorState = kIdleState;
    m_llAngle = 0;
    m_ulOutputCount = 0;
    m_lTotal = 0;
    // The state goes first: a callback that stops the detector again finds it idle.
    if (state != kEndedState)
        OnVortanEnd(packet);
}

void CVortanDispatcher::Refuse(IQelPacket* packet)
{
    const uint32_t state = m_ulDetectorState;
    m_ulDetectorState = kEndedState;
    if (state != kIdleState && state != kEndedState)
        OnVortanEnd(packet);
}

int CVortanDispatcher::Stop(IQelPacket* packet)
{
    if (m_ulDetectorState == kIdleState)
        return 0;
    if (m_ulDetectorState == kEndedState)
    {
        m_ulDetectorState = kIdleState;
        m_llAngle = 0;
        m_ulOutputCount = 0;
        m_lTotal = 0;
        return 4;
    }
    EndCircle(packet);
    return 0;
}

void CVortanDispatcher::TwoFingerNotice(IQelPacket* packet)
{
    if (m_ulDetectorState != kIdleState)
        EndCircle(packet);
}

// ---- The touchpad step ----

int CVortanDispatcher::StepMode0(IQelPacket* packet, int twoFingers, int reversed, int buttonZone)
{
    const int32_t out = TouchpadStep(packet, twoFingers, reversed, buttonZone);
    if (out)
        ++m_ulOutputCount;
    return out;
}

void CVortanDispatcher::StartTouchpadCircle(int32_t x, int32_t y, int twoFingers, int reversed)
{
    if (m_ulShape == kRing || m_ulShape == kFree)
    {
        m_lRotationSense = m_lSenseLock = -1;
        m_lOutputMultiplier = 1;
        m_lStartAllowance = kTouchpadStartAllowance;
        m_llAngle = 0;
        ClearTracker();
        const int64_t fromX = int64_t{x} - m_lCentreX;
        const int64_t fromY = int64_t{y} - m_lCentreY;
        m_lOctant = std::llabs(fromY) < std::llabs(fromX) ? OctantOf(0, -fromX) : OctantOf(fromY, 0);
        return;
    }
    const int32_t r = reversed ? -1 : 1;
    if (!m_bHorizontal)
    {
        if (m_lLoX <= kStripEdgeLimit && !reversed && !m_bSwapped)
        {
            // Two fingers at the left strip keep what the tracker has.
            if (!twoFingers)
                ResetTracker(1, 0, -1, -1, kTouchpadStartAllowance);
        }
        else if (m_bSwapped)
            ResetTracker(1, 1, 0, r, kTouchpadStartAllowance);
        else
            ResetTracker(-1, 0, -1, r, kTouchpadStartAllowance);
        return;
    }
    if (m_lLoY > kStripEdgeLimit)
        ResetTracker(-1, 1, 0, -1, kTouchpadStartAllowance);
    else if (m_bSwapped)
        ResetTracker(-1, 0, -1, r, kTouchpadStartAllowance);
    else
        ResetTracker(1, 1, 0, r, kTouchpadStartAllowance);
}

int32_t CVortanDispatcher::TouchpadStep(IQelPacket* packet, int twoFingers, int reversed, int buttonZone)
{
    const uint32_t fingerState = PacketBits(packet, QEL_PACKET_FINGER_STATE);
    if (!packet || !(fingerState & kFingerPresent) || (fingerState & (kFingerEndBits | kTouchpadEndBits)) ||
        PacketValue(packet, QEL_PACKET_BUTTON_STATE) != 0)
    {
        if (m_ulDetectorState != kIdleState)
            EndCircle(packet);
        return 0;
    }
    int32_t dx = 0, dy = 0;
    GetMotion(packet, false, &dx, &dy);
    if (twoFingers)
        dx /= 2, dy /= 2;
    m_lLastOutput = 0;
    if (dx == 0 && dy == 0)
        return 0;
    const int32_t x = PacketValue(packet, QEL_PACKET_X);
    const int32_t y = PacketValue(packet, QEL_PACKET_Y);

    switch (m_ulDetectorState)
    {
    case kIdleState:
        if (!IsInRegion(x, y) || !OnVortanAcquire())
            return Refuse(packet), 0;
        m_ulDetectorState = kArmedState;
        m_lStartX = static_cast<int32_t>(int64_t{x} - dx);
        m_lStartY = static_cast<int32_t>(int64_t{y} - dy);
        m_lOutwardMeasure = 0;
        [[fallthrough]];
    case kArmedState:
        if (!IsInRegion(x, y))
            return Refuse(packet), 0;
        StartTouchpadCircle(x, y, twoFingers, reversed);
        m_ulDetectorState = kCirclingState;
        break;
    case kCirclingState:
    case kScrollingState: break;
    default: return 0;
    }

    // The direction and the sense; a turn against the locked sense counts as none, a larger one
    // is a reversal.
    TrackTurn(dx, dy);
    if (std::abs(m_lLastTurn) > 2)
    {
        m_lTurnSum = 0;
        m_llAngle = -m_llAngle;
        m_lRotationSense = -m_lRotationSense;
        m_lSenseLock = m_lRotationSense;
    }

    if (m_ulShape == kStrip)
    {
        const int64_t deltaX = PacketValue(packet, QEL_PACKET_DELTA_X);
        const int64_t deltaY = PacketValue(packet, QEL_PACKET_DELTA_Y);
        const int64_t along = m_bHorizontal ? deltaX : deltaY;
        const int64_t across = m_bHorizontal ? deltaY : deltaX;
        m_lOutwardMeasure = static_cast<int32_t>(Clamp(m_lOutwardMeasure + std::llabs(along) - 2 * std::llabs(across)));
    }

    ApplyStandardResolution(&dx, &dy);
    // Squared below: a step beyond any pad's size counts as that size.
    int64_t a = std::max<int64_t>(-kMaxStep, std::min<int64_t>(kMaxStep, Along(m_lOctant, dx, dy)));
    a = Clamp(a + Sign(a) * (a * a / 128));
    const int64_t gain = int64_t{m_lScale} * (twoFingers ? 2 : 1) * m_lOutputMultiplier * m_lRotationSense;
    m_llAngle = Clamp(m_llAngle + gain * a);

    // A long straight move along the zone takes its direction as the sense.
    const bool straight =
        !m_bHorizontal ? m_ulResetY > 0 && (m_lOctant == 0 || m_lOctant == 4) && m_lLoX <= x && x <= m_lHiX &&
                             std::llabs(m_llTravel) > int64_t{m_ulResetY}
                       : m_ulResetX > 0 && (m_lOctant == 2 || m_lOctant == 6) && m_lLoY <= y && y <= m_lHiY &&
                             std::llabs(m_llTravel) > int64_t{m_ulResetX};
    if (straight)
    {
        const int32_t sense = m_llTravel < 0 ? -1 : 1;
        if (sense != m_lRotationSense)
        {
            m_lRotationSense = m_lSenseLock = sense;
            m_lTurnSum = 0;
            m_llAngle = -m_llAngle;
        }
        m_llTravel = 0;
    }

    const int32_t out = PayOut();
    if (m_ulDetectorState == kCirclingState)
    {
        if (out != 0)
        {
            if (CanConfirm(x, y, buttonZone))
            {
                if (OnVortanStart(packet))
                {
                    m_ulDetectorState = kScrollingState;
                    m_lStartAllowance = 0;
                    return out;
                }
                // The zone gave the device back itself: no end callback.
                m_ulDetectorState = kEndedState;
                return 0;
            }
            m_lLastOutput = 0;
        }
        const bool goOn = m_ulShape == kRing || m_ulShape == kFree ? IsInRegion(x, y)
                                                                    : (m_ulShape == kStrip && m_lOutwardMeasure >= -4);
        if (goOn)
        {
            if (out != 0)
                m_llAngle = 0;
            return 0;
        }
        m_ulDetectorState = kEndedState;
        OnVortanEnd(packet);
        return 0;
    }
    return out;
}

// ---- The finger step of mouse-like devices ----

int CVortanDispatcher::StepMode4(IQelPacket* packet)
{
    const int32_t out = FingerStep(packet);
    if (out)
        ++m_ulOutputCount;
    return out;
}

int32_t CVortanDispatcher::FingerStep(IQelPacket* packet)
{
    const uint32_t fingerState = PacketBits(packet, QEL_PACKET_FINGER_STATE);
    if (!packet || !(fingerState & kFingerPresent) || (fingerState & kFingerEndBits))
    {
        if (m_ulDetectorState != kIdleState)
            EndCircle(packet);
        return 0;
    }
    int32_t dx = 0, dy = 0;
    GetMotion(packet, false, &dx, &dy);
    m_lLastOutput = 0;
    if (dx == 0 && dy == 0)
        return 0;
    if (m_ulDetectorState == kIdleState)
    {
        if (!OnVortanAcquire() || !OnVortanStart(packet))
        {
            m_ulDetectorState = kEndedState;
            return 0;
        }
        ResetTracker(0, 0, -1, 1, 0);
        m_ulDetectorState = kScrollingState;
    }
    else if (m_ulDetectorState != kScrollingState)
        return 0;

    const int next = TrackOctant(dx, dy);
    const int turn = Turn(next, m_lOctant);
    m_lLastTurn = turn;
    if (std::abs(turn) == 1)
        m_lTurnSum = m_lTurnSum == 0 ? turn : (turn * m_lTurnSum >= 0 ? m_lTurnSum + turn : 0);
    else if (std::abs(turn) >= 2)
        m_lTurnSum = 0;
    m_lOctant = next;
    if (m_lTurnSum != 0 && Sign(m_lTurnSum) != m_lRotationSense)
    {
        m_llAngle = 0;
        m_ulOutputCount = 0;
        m_lRotationSense = Sign(m_lTurnSum);
    }

    const int moveOctant = OctantOf(dx, dy);
    ApplyStandardResolution(&dx, &dy);
    const int64_t m = Sign(m_lTurnSum) == m_lRotationSense ? Sign(m_lTurnSum) : 0;
    int64_t a = moveOctant == m_lOctant ? int64_t{m_lScale} * Along(m_lOctant, dx, dy) * m : 0;
    // The first outputs of a circle come slower.
    if (m_ulOutputCount == 1)
        a /= 4;
    else if (m_ulOutputCount == 2)
        a /= 2;
    m_llAngle = Clamp(m_llAngle + a);
    return PayOut();
}

// ---- The button-held steps ----

int CVortanDispatcher::ButtonHeldStep(IQelPacket* packet, bool followReversals)
{
    const uint32_t buttons = PacketBits(packet, QEL_PACKET_BUTTON_STATE);
    const bool active = packet && (buttons & m_ulModalIndicator) &&
                        ((m_ulModalIndicator & kButtonBit4) || !(buttons & kButtonBit4)) &&
                        !(followReversals && (buttons & kModeOneEndButton));
    if (!active)
    {
        if (m_ulDetectorState != kIdleState)
            EndCircle(packet);
        return 0;
    }
    const bool deltas = m_ulMouseMode == 3;
    int32_t dx = 0, dy = 0;
    GetMotion(packet, deltas, &dx, &dy);
    if (deltas && dx == 0 && dy == 0)
        return 0;
    m_lLastOutput = 0;

    switch (m_ulDetectorState)
    {
    case kIdleState:
        if (OnVortanAcquire())
        {
            if (OnVortanStart(packet))
            {
                ClearTracker();
                m_lSenseLock = 8;
                m_lOctant = 5;
                m_ulDetectorState = kCirclingState;
                m_lRotationSense = m_bHorizontal ? 1 : -1;
                ButtonHeldScroll(packet, dx, dy, followReversals);
            }
            else
                m_ulDetectorState = kEndedState;
        }
        m_lLastOutput = 0;
        break;
    case kCirclingState:
    case kScrollingState: ButtonHeldScroll(packet, dx, dy, followReversals); break;
    default: break;
    }
    m_ulLastKernelTime = static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_TIME_STAMP));
    return m_lLastOutput;
}

int32_t CVortanDispatcher::ButtonHeldScroll(IQelPacket* packet, int32_t dx, int32_t dy, bool followReversals)
{
    if (m_ulDetectorState == kScrollingState)
    {
        if (followReversals)
        {
            TrackTurn(dx, dy);
            if (std::abs(m_lLastTurn) > 2)
            {
                m_lSenseLock = 0;
                m_lTurnSum = 0;
                m_llAngle = -m_llAngle;
                m_lRotationSense = -m_lRotationSense;
            }
        }
        else
            m_lOctant = OctantOf(dx, dy);
    }
    else if ((dx > 0 && dy > 0) || (dx < 0 && dy < 0))
    {
        // A diagonal start moves along the zone only.
        const int64_t ax = std::llabs(int64_t{dx}), ay = std::llabs(int64_t{dy});
        if (ax <= 2 * ay && ay <= 2 * ax)
            (m_bHorizontal ? dy : dx) = 0;
    }
    // The motion before scaling, which a confirmed mode-1 circle starts its direction from.
    const int32_t unscaledX = dx, unscaledY = dy;

    if (m_ulMouseMode != 3)
        ApplyStandardResolution(&dx, &dy);
    m_llAngle = Clamp(m_llAngle + int64_t{m_lScale} * Along(m_lOctant, dx, dy) * m_lRotationSense);
    if (m_llAngle == 0)
        return m_lLastOutput = 0;
    const int32_t out = PayOut();
    if (out == 0)
        return 0;
    m_lTotal = static_cast<int32_t>(Clamp(int64_t{m_lTotal} + out));
    if (m_ulDetectorState == kCirclingState && std::abs(m_lTotal) >= m_lScale / 256)
    {
        m_ulDetectorState = kScrollingState;
        if (int64_t{out} * m_lRotationSense < 0)
        {
            m_llAngle = -m_llAngle;
            m_lRotationSense = -m_lRotationSense;
        }
        if (followReversals)
        {
            ClearTracker();
            m_lSenseLock = 0;
            m_lOctant = OctantOf(unscaledX, unscaledY);
        }
    }
    ++m_ulOutputCount;
    if (static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_TIME_STAMP)) - m_ulLastKernelTime > kPauseMs)
        m_llAngle = 0;
    return out;
}
