// What the pipeline, the stroke state machine and the zones measure on two or more fingers: contact,
// each finger's accumulated motion, the centroid of the touching fingers, whether two fingers move
// together, the jump filter of the second finger's reported position, and the decision that turns
// an undecided two-finger stroke into two fingers together, a pinch or a twist.
#include "ManagedPointingDevice.h"

#include "DeviceQueries.h"
#include "PacketValues.h"
#include "PinchZone.h"
#include "PluginZone.h"
#include "QelPacket.h"
#include "TwistZone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Further apart than this, two reports of the second finger are a jump of its position.
constexpr int64_t kSecondFingerJump = 800;
// The button area of ExtendedState.
constexpr uint32_t kButtonAreaBits = 0x7F000000;
// The threshold value that means touch-downs are never simultaneous.
constexpr int32_t kNoSimultaneousThreshold = 100000;

int32_t Stamp(IQelPacket* packet)
{
    return PacketValue(packet, QEL_PACKET_SEQUENCE_NUMBER);
}

bool HasContact(IQelPacket* packet)
{
    return IsFingerOnPad(packet) != 0;
}

int64_t Diff(IQelPacket* a, IQelPacket* b, int id)
{
    return static_cast<int64_t>(PacketValue(a, id)) - PacketValue(b, id);
}

uint32_t AbsMils(int32_t units, int32_t unitsPerInch)
{
    return static_cast<uint32_t>(std::llabs(static_cast<int64_t>(units)) * 1000 / unitsPerInch);
}

double Degrees(double radians)
{
    return radians * 180.0 / M_PI;
}

// An absolute angle folded onto 0..90 degrees from its axis.
double FoldToQuarter(double degrees)
{
    const double value = std::fabs(degrees);
    return value > 90 ? 180 - value : value;
}
}  // namespace

// ---- Units ----

namespace
{
int32_t UnitsPerInch(const CManagedPointingDevice& device, int property)
{
    const int32_t value = device.GetProperty(property);
    return value == 0 ? 1 : value;
}
}  // namespace

// ---- Finger motion ----

void CManagedPointingDevice::UpdateFingerMotion(IQelPacket* packet, IQelPacket* lastPacket)
{
    if (!HasContact(packet) || !HasContact(lastPacket))
        return;
    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    if (finger < 0 || finger >= kFingers)
        return;
    const int64_t sequence = PacketValue(packet, QEL_PACKET_GROUP_SEQUENCE_NUMBER);
    if (sequence - PacketValue(m_pMotionReferencePacket[finger], QEL_PACKET_GROUP_SEQUENCE_NUMBER) < 2 ||
        sequence - PacketValue(lastPacket, QEL_PACKET_GROUP_SEQUENCE_NUMBER) != 1)
        return;
    // A packet whose coordinates changed kind from the last one compares only by its raw position.
    const bool raw =
        m_bKnapdeckUseRawPositionData ||
        ((PacketBits(packet, QEL_PACKET_SUPPRESS_FLAGS) ^ PacketBits(lastPacket, QEL_PACKET_SUPPRESS_FLAGS)) & 0x2);
    const int32_t slot = HasImagingSensor() ? PacketValue(packet, QEL_PACKET_WORD_23) : finger;
    if (slot < 0 || slot >= kFingers)
        return;
    const int32_t fingers = PacketFingerCount(packet);
    if (fingers < 2 || fingers < PacketFingerCount(lastPacket))
        return;
    m_AccumulatedX[slot] += static_cast<int32_t>(Diff(packet, lastPacket, raw ? QEL_PACKET_RAW_X : QEL_PACKET_X));
    m_AccumulatedY[slot] += static_cast<int32_t>(Diff(packet, lastPacket, raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y));
}

int32_t CManagedPointingDevice::GetAccumulatedX(int finger) const
{
    return finger >= 0 && finger < kFingers ? m_AccumulatedX[finger] : 0;
}

int32_t CManagedPointingDevice::GetAccumulatedY(int finger) const
{
    return finger >= 0 && finger < kFingers ? m_AccumulatedY[finger] : 0;
}

uint32_t CManagedPointingDevice::GetAccumulatedXMils(int finger, int32_t* sign) const
{
    const int32_t sum = GetAccumulatedX(finger);
    if (sign)
        *sign = sum < 0 ? -1 : sum > 0 ? 1 : 0;
    return AbsMils(sum, UnitsPerInch(*this, kUnitsPerInchXProperty));
}

uint32_t CManagedPointingDevice::GetAccumulatedYMils(int finger, int32_t* sign) const
{
    const int32_t sum = GetAccumulatedY(finger);
    if (sign)
        *sign = sum < 0 ? -1 : sum > 0 ? 1 : 0;
    return AbsMils(sum, UnitsPerInch(*this, kUnitsPerInchYProperty));
}

uint64_t CManagedPointingDevice::GetFingersCentroid(IQelPacket* packet, bool fromTouchDown, bool raw) const
{
    const int32_t finger = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    const int32_t fingers = std::min<int32_t>(m_lMaxFingerCount, kFingers);
    if (finger < 0 || finger >= fingers)
        return 0;
    const int xId = raw ? QEL_PACKET_RAW_X : QEL_PACKET_X;
    const int yId = raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y;
    uint32_t sumX = 0, sumY = 0, count = 0;
    const auto add = [&](IQelPacket* p) {
        sumX += static_cast<uint32_t>(PacketValue(p, xId));
        sumY += static_cast<uint32_t>(PacketValue(p, yId));
        ++count;
    };
    if (!fromTouchDown)
        add(packet);
    for (int i = 0; i < fingers; ++i)
    {
        IQelPacket* p = fromTouchDown ? m_pTouchDownPacket[i] : m_pLastPacket[i];
        if ((fromTouchDown || i != finger) && HasContact(p))
            add(p);
    }
    if (count == 0)
        return 0;
    return (static_cast<uint64_t>(sumY / count) << 32) | (sumX / count);
}

// ---- Two fingers moving together ----

namespace
{
// The motions of the packet's finger (from its touch-down) and of the other finger (its last packet
// from its touch-down), with their directions and the gap between them.
struct STwoFingerMotion
{
    IQelPacket* packet;
    IQelPacket* fingerDown;
    IQelPacket* other;
    IQelPacket* otherDown;
    double angle;
    double otherAngle;
    double gap;
};

STwoFingerMotion MeasureTwoFingers(const CManagedPointingDevice& device, IQelPacket* packet)
{
    const int32_t f = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    const int32_t o = f == 0 ? 1 : 0;
    const int32_t fi = f >= 0 && f < CManagedPointingDevice::kFingers ? f : 0;
    STwoFingerMotion m{packet, device.TouchDownPacket(fi), device.LastPacket(o), device.TouchDownPacket(o), 0, 0, 0};
    m.angle = Degrees(GetRawFingerAngle(m.packet, m.fingerDown, &device));
    m.otherAngle = Degrees(GetRawFingerAngle(m.other, m.otherDown, &device));
    m.gap = std::fabs(m.angle - m.otherAngle);
    if (m.gap > 180)
        m.gap = 360 - m.gap;
    return m;
}

uint32_t MotionMils(const CManagedPointingDevice& device, IQelPacket* a, IQelPacket* b, bool raw)
{
    const double x = Diff(a, b, raw ? QEL_PACKET_RAW_X : QEL_PACKET_X) /
                     static_cast<double>(UnitsPerInch(device, CManagedPointingDevice::kUnitsPerInchXProperty)) * 1000;
    const double y = Diff(a, b, raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y) /
                     static_cast<double>(UnitsPerInch(device, CManagedPointingDevice::kUnitsPerInchYProperty)) * 1000;
    return static_cast<uint32_t>(std::sqrt(x * x + y * y));
}
}  // namespace

bool CManagedPointingDevice::AreFingersMovingTogether(IQelPacket* packet) const
{
    const STwoFingerMotion m = MeasureTwoFingers(*this, packet);
    const bool raw = m_bKnapdeckUseRawPositionData != 0;
    const int64_t epsilon = m_lFingerMotionEpsilon;
    return m.gap < m_lFingersMovedTogetherAngle && MotionMils(*this, m.packet, m.fingerDown, raw) > epsilon &&
           MotionMils(*this, m.other, m.otherDown, raw) > epsilon;
}

bool CManagedPointingDevice::IsTwoFingerHorizontalMotion(IQelPacket* packet) const
{
    const STwoFingerMotion m = MeasureTwoFingers(*this, packet);
    const int32_t limit = m_lFingersMovedTogetherAngle;
    const int xId = m_bKnapdeckUseRawPositionData ? QEL_PACKET_RAW_X : QEL_PACKET_X;
    return m.gap < limit && (FoldToQuarter(m.angle) < limit || FoldToQuarter(m.otherAngle) < limit) &&
           std::llabs(Diff(m.packet, m.fingerDown, xId)) > m_lFingerMotionEpsilonX &&
           std::llabs(Diff(m.other, m.otherDown, xId)) > m_lFingerMotionEpsilonX;
}

bool CManagedPointingDevice::IsTwoFingerVerticalMotion(IQelPacket* packet) const
{
    const STwoFingerMotion m = MeasureTwoFingers(*this, packet);
    const int32_t limit = m_lFingersMovedTogetherAngle;
    const int yId = m_bKnapdeckUseRawPositionData ? QEL_PACKET_RAW_Y : QEL_PACKET_Y;
    return m.gap < limit && (FoldToQuarter(m.angle) > 90 - limit || FoldToQuarter(m.otherAngle) > 90 - limit) &&
           std::llabs(Diff(m.packet, m.fingerDown, yId)) > m_lFingerMotionEpsilonY &&
           std::llabs(Diff(m.other, m.otherDown, yId)) > m_lFingerMotionEpsilonY;
}

// ---- The second finger's jump filter ----

void CManagedPointingDevice::ResetTwoFingerHistory()
{
    m_lTwoFingerHistoryCount = -1;
    m_lTwoFingerClassification = 0;
    for (auto& point : m_TwoFingerPoints)
        point[0] = point[1] = 0;
}

void CManagedPointingDevice::AddTwoFingerHistoryPoint(IQelPacket* packet)
{
    if (m_lTwoFingerHistoryCount < kTwoFingerPoints - 1)
        ++m_lTwoFingerHistoryCount;
    else
        for (int i = 0; i + 1 < kTwoFingerPoints; ++i)
        {
            m_TwoFingerPoints[i][0] = m_TwoFingerPoints[i + 1][0];
            m_TwoFingerPoints[i][1] = m_TwoFingerPoints[i + 1][1];
        }
    m_TwoFingerPoints[m_lTwoFingerHistoryCount][0] = PacketValue(packet, QEL_PACKET_X);
    m_TwoFingerPoints[m_lTwoFingerHistoryCount][1] = PacketValue(packet, QEL_PACKET_Y);
}

void CManagedPointingDevice::GetTwoFingerAverageStep(uint32_t* ax, uint32_t* ay) const
{
    const int32_t n = m_lTwoFingerHistoryCount;
    const auto step = [this](int k, int axis) {
        return static_cast<uint64_t>(std::llabs(static_cast<int64_t>(m_TwoFingerPoints[k + 1][axis]) - m_TwoFingerPoints[k][axis]));
    };
    uint64_t x = 0, y = 0;
    if (n >= 1 && n <= 2 && m_lTwoFingerClassification == 1)
        x = step(0, 0) / 2, y = step(0, 1) / 2;
    else if (n >= 1)
    {
        // A rejected newest point does not count as a step.
        const int32_t m = n > 2 && m_lTwoFingerClassification == 1 ? n - 2 : n - 1;
        for (int k = 0; k < m; ++k)
            x += step(k, 0), y += step(k, 1);
        if (m > 0)
            x /= m, y /= m;
    }
    *ax = static_cast<uint32_t>(x);
    *ay = static_cast<uint32_t>(y);
}

int CManagedPointingDevice::ClassifyTwoFingerPoint(IQelPacket* packet)
{
    const int32_t n = m_lTwoFingerHistoryCount;
    if (n <= 0)
        return 0;
    const int64_t x = PacketValue(packet, QEL_PACKET_X), y = PacketValue(packet, QEL_PACKET_Y);
    const auto dx = [&](int k) { return std::llabs(x - m_TwoFingerPoints[k][0]); };
    const auto dy = [&](int k) { return std::llabs(y - m_TwoFingerPoints[k][1]); };
    if (n == 1)
        return dx(0) > kSecondFingerJump || dy(0) > kSecondFingerJump ? 1 : 0;
    uint32_t ax = 0, ay = 0;
    GetTwoFingerAverageStep(&ax, &ay);
    if (n == 2)
    {
        if ((dx(0) > kSecondFingerJump && dx(1) <= ax) || (dy(0) > kSecondFingerJump && dy(1) <= ay))
            return 2;
        if ((dx(1) > kSecondFingerJump && dx(0) <= ax) || (dy(1) > kSecondFingerJump && dy(0) <= ay))
            return 3;
    }
    if (dx(n - 1) > kSecondFingerJump || dy(n - 1) > kSecondFingerJump)
        return 1;
    return m_lTwoFingerClassification == 1 && dx(n - 2) <= ax && dy(n - 2) <= ay ? 3 : 0;
}

void CManagedPointingDevice::DropTwoFingerHistoryPoint(int classification)
{
    const int32_t n = m_lTwoFingerHistoryCount;
    if (n < 1 || (classification != 2 && classification != 3))
        return;
    if (classification == 2)
        for (int i = 0; i < n; ++i)
        {
            m_TwoFingerPoints[i][0] = m_TwoFingerPoints[i + 1][0];
            m_TwoFingerPoints[i][1] = m_TwoFingerPoints[i + 1][1];
        }
    else
    {
        m_TwoFingerPoints[n - 1][0] = m_TwoFingerPoints[n][0];
        m_TwoFingerPoints[n - 1][1] = m_TwoFingerPoints[n][1];
    }
    m_TwoFingerPoints[n][0] = m_TwoFingerPoints[n][1] = 0;
    --m_lTwoFingerHistoryCount;
}

// ---- The two-finger decision ----

namespace
{
enum : int32_t
{
    kTogether = 5,
    kPinch = 6,
    kTwist = 7,
};

// Both fingers stayed near the line through their touch-down points (inch coordinates), within
// the strip width in inches.
bool OnPinchStrip(const CManagedPointingDevice& device, double width, bool raw)
{
    const int xId = raw ? QEL_PACKET_RAW_X : QEL_PACKET_X;
    const int yId = raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y;
    const double xUnits = UnitsPerInch(device, CManagedPointingDevice::kUnitsPerInchXProperty);
    const double yUnits = UnitsPerInch(device, CManagedPointingDevice::kUnitsPerInchYProperty);
    IQelPacket* t0 = device.TouchDownPacket(0);
    IQelPacket* t1 = device.TouchDownPacket(1);
    IQelPacket* l0 = device.LastPacket(0);
    IQelPacket* l1 = device.LastPacket(1);
    int64_t dx = Diff(t0, t1, xId);
    if (dx == 0)
        dx = 1;
    const double slope = (Diff(t0, t1, yId) / yUnits) / (dx / xUnits);
    if (std::fabs(slope) > 15)
        return std::llabs(Diff(l0, t0, xId)) / xUnits <= width && std::llabs(Diff(l1, t1, xId)) / xUnits <= width;
    const double alpha = std::atan(slope);
    const double tolerance = (std::sin(2 * alpha) + 1) * (width / std::cos(alpha)) * 0.5;
    const auto near = [&](IQelPacket* p) {
        const double lineY =
            PacketValue(t0, yId) / yUnits + slope * (PacketValue(p, xId) / xUnits - PacketValue(t0, xId) / xUnits);
        return std::fabs(PacketValue(p, yId) / yUnits - lineY) <= tolerance;
    };
    return near(l0) && near(l1);
}

bool ZoneTakes(CZone* zone, std::initializer_list<IQelPacket*> packets)
{
    if (!zone || !zone->IsActive())
        return false;
    for (IQelPacket* p : packets)
        if (!zone->HitTest(p))
            return false;
    return true;
}
}  // namespace

int32_t CManagedPointingDevice::DecideTwoFingerGesture(IQelPacket* packet, IQelPacket* lastPacket, int32_t state)
{
    int32_t f = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    if (f < 0 || f >= kFingers)
        f = 0;
    const int32_t o = f == 0 ? 1 : 0;
    IQelPacket* t0 = m_pTouchDownPacket[0];
    IQelPacket* t1 = m_pTouchDownPacket[1];
    IQelPacket* tf = m_pTouchDownPacket[f];
    IQelPacket* to = m_pTouchDownPacket[o];
    IQelPacket* lo = m_pLastPacket[o];
    const bool raw = m_bKnapdeckUseRawPositionData != 0;
    const int xId = raw ? QEL_PACKET_RAW_X : QEL_PACKET_X;
    const int yId = raw ? QEL_PACKET_RAW_Y : QEL_PACKET_Y;

    // 1. Nothing to decide yet.
    if (Stamp(t0) == 0 || Stamp(t1) == 0 || m_bCancelScrollAfter1FLeaves || Stamp(packet) == Stamp(tf) ||
        Stamp(lo) == Stamp(to))
        return state;
    const auto inBox = [&](IQelPacket* a, IQelPacket* b) {
        return std::llabs(Diff(a, b, xId)) <= m_lFingerMotionEpsilonX && std::llabs(Diff(a, b, yId)) <= m_lFingerMotionEpsilonY;
    };
    if (inBox(packet, tf) && inBox(lo, to))
        return state;

    const auto distance = [&](IQelPacket* a, IQelPacket* b) {
        return raw ? GetRawFingerDistance(a, b, this) : GetFingerDistance(a, b, this);
    };
    const double q = m_MinStrokeQDistance;

    // 2. How far each finger moved.
    double mf = distance(packet, tf);
    double mo = distance(lo, to);
    double accumulated[2] = {0, 0};
    if (m_bUseAccumulatedDistance)
    {
        const int64_t xUnits = UnitsPerInch(*this, kUnitsPerInchXProperty);
        const int64_t yUnits = UnitsPerInch(*this, kUnitsPerInchYProperty);
        for (int i = 0; i < 2; ++i)
        {
            const double x = static_cast<double>(std::llabs(static_cast<int64_t>(m_AccumulatedX[i])) * 1000 / xUnits);
            const double y = static_cast<double>(std::llabs(static_cast<int64_t>(m_AccumulatedY[i])) * 1000 / yUnits);
            accumulated[i] = std::sqrt(x * x + y * y) / 1000;
        }
        mf = accumulated[f == 1 ? 1 : 0];
        mo = accumulated[o];
    }

    // 3. Directions and separation.
    const double gap = std::fabs(Degrees(GetRawFingerAngle(packet, tf, this)) - Degrees(GetRawFingerAngle(lo, to, this)));
    const double s0 = distance(t0, t1);
    const double ds = std::fabs(distance(lastPacket, lo) - s0);

    // 4. Travel of this finger while undecided.
    if (Stamp(packet) != Stamp(tf))
        m_FingerTravel[f] += distance(lastPacket, packet);

    // 5. Which gesture zones could take the stroke.
    const uint32_t mask = static_cast<uint32_t>(m_lButtonZoneGestureMask);
    const bool pinchPossible =
        ZoneTakes(m_pPinchZone, {packet, lastPacket, lo, t0, t1}) && (mask == 0 || (mask & 0x188));
    bool twistPossible = ZoneTakes(m_pTwistZone, {packet, lastPacket, lo, t0, t1}) && (mask == 0 || (mask & 0x10));
    if (twistPossible && m_pTwistZone->GetActionType() == 0 && !(m_lEnabledGestureMask & 0x4))
        twistPossible = (m_lTouchInjectionGestureMask & 0x8) != 0;

    // 6. Flags.
    const bool still = std::min(mf, mo) < q / 3;
    bool opposite = gap > 90 && gap < 270;
    bool reversed = gap > 120 && gap < 240;
    bool bothHalf = std::fabs(mf) > q / 2 && std::fabs(mo) > q / 2;
    bool oneHalf = !bothHalf;
    const bool bothQuarter = std::fabs(mf) > q / 4 && std::fabs(mo) > q / 4;
    const bool oneQuarter = !bothQuarter;
    if (m_bUseAccumulatedDistance && opposite && accumulated[0] < q / 3 && accumulated[1] < q / 3)
        opposite = reversed = false;

    // 7. The pinch strip.
    const bool onStrip = m_pPinchZone && OnPinchStrip(*this, m_pPinchZone->GetPinchStripWidth() / 1000.0, raw);

    // 8. Pinch.
    bool pinchSeen = false;
    if (pinchPossible || m_lTwoFingerDecision == 0)
    {
        const double factor = still ? 1.5 : 2;
        bool grow = std::max(m_FingerTravel[0], m_FingerTravel[1]) < 2 * ds;
        if (m_bUseAccumulatedDistance && (accumulated[0] != 0 || accumulated[1] != 0))
            grow = opposite || std::max(accumulated[0], accumulated[1]) < 2 * ds;
        bool decided = grow && ds > q / factor;
        if (decided)
        {
            const bool spread = !opposite && ds > 1.3 * q && (std::fabs(mf) < q || std::fabs(mo) < q);
            if (mask == 0)
            {
                if ((!opposite && !still && !spread) || (twistPossible && !onStrip) ||
                    (m_lPinch2FInDifferentDir && (!opposite || still)))
                    pinchSeen = true, decided = false;
            }
            else
            {
                const bool fIn = (PacketBits(tf, QEL_PACKET_EXTENDED_STATE) & kButtonAreaBits) != 0;
                const bool oIn = (PacketBits(to, QEL_PACKET_EXTENDED_STATE) & kButtonAreaBits) != 0;
                const bool moved = (fIn && !oIn && mf >= q / 3) || (oIn && !fIn && mo >= q / 3);
                if (!((mask & 0x80) && moved))
                {
                    const uint32_t elapsed = GetElapsedTime(t0, t1);
                    const int32_t threshold = m_lKnapdeckSimultaneousTouchThreshold;
                    if (!(mask & 0x100) || elapsed > static_cast<uint32_t>(threshold) || threshold == kNoSimultaneousThreshold)
                    {
                        if (!reversed)
                        {
                            if (!m_pPinchZone)
                                pinchSeen = true, decided = false;
                            else if (m_pPinchZone->GetRetriesLeft() <= 1)
                                return kTogether;
                            else
                            {
                                m_pPinchZone->SetRetriesLeft(m_pPinchZone->GetRetriesLeft() - 1);
                                return state;
                            }
                        }
                        else
                        {
                            if (m_pPinchZone && m_pPinchZone->GetRelaxDistanceCheck())
                                bothHalf = bothQuarter, oneHalf = oneQuarter;
                            if (!bothHalf && (!(PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & 0x40000000) ||
                                              elapsed > static_cast<uint32_t>(threshold)))
                                oneHalf = true, bothHalf = false, pinchSeen = true, decided = false;
                        }
                    }
                }
                if (decided && twistPossible && !onStrip)
                    pinchSeen = true, decided = false;
            }
        }
        if (decided)
        {
            pinchSeen = true;
            m_pTwoFingerDecisionPacket->Copy(packet);
            m_lTwoFingerDecision = kPinch;
            if (pinchPossible)
                return kPinch;
        }
    }

    // 9. Twist.
    if ((twistPossible || m_lTwoFingerDecision == 0) && m_pTwistZone && Stamp(lastPacket) != Stamp(tf) && ds < s0 / 2)
    {
        const bool imaging = HasImagingSensor();
        const int32_t a1 = m_pTwistZone->GetFingerAngle(lastPacket, lo);
        const int32_t a2 = m_pTwistZone->GetFingerAngle(packet, lo);
        const auto trusted = [](int32_t a) { return a >= 6 && a <= 84; };
        bool twist = imaging || (trusted(a1) && trusted(a2));
        if (twist)
        {
            if (m_pTwistZone->GetReferenceAngle() == 0)
            {
                m_pTwistZone->SetReferenceAngle(a1);
                m_pTwistZone->SetLastAngle(a1);
            }
            twist = std::abs(m_pTwistZone->GetAngleDelta(a2, m_pTwistZone->GetReferenceAngle())) >= 16;
        }
        const uint32_t twistFlags = twist ? m_pTwistZone->QueryConfigFlagsEx() : 0;
        if (twist && !imaging)
        {
            if ((twistFlags & 0x10000) && m_pPluginZone && (m_pPluginZone->QueryUserZoneFlags() & 0x6) && !oneHalf)
                twist = false;
        }
        else if (twist)
        {
            const bool half = m_pTwistZone->GetRelaxDistanceCheck() ? bothQuarter : bothHalf;
            bool ok = half && reversed;
            if (mask == 0)
                ok = (twistFlags & 0x20000) ? half && opposite : opposite || still;
            twist = ok;
        }
        if (twist)
        {
            m_pTwoFingerDecisionPacket->Copy(packet);
            m_lTwoFingerDecision = kTwist;
            if (twistPossible)
                return kTwist;
        }
    }

    // 10. Two fingers together.
    const double limit = pinchPossible || twistPossible ? q : q / 2;
    if (mf > limit && mo > limit && AreFingersMovingTogether(packet) && !pinchSeen)
        return kTogether;
    return state;
}
