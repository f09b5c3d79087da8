#include "QNAlgorithms.h"

#include "Packets.h"
#include "FilterDevice.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

const uint8_t ArcTanTable[28] = {0,  6,  11, 17, 22, 27, 31, 35, 39, 42, 45, 48, 50, 52,
                                 54, 56, 58, 60, 61, 62, 63, 65, 66, 67, 67, 68, 69, 70};

const uint8_t S16Table[256] = {
    0,   0,   0,   0,   0,   0,   0,   1,   2,   2,   3,   4,   5,   6,   7,   8,   10,  11,  13,  14,  16,  22,
    27,  32,  35,  37,  40,  43,  45,  48,  51,  53,  56,  59,  61,  64,  65,  67,  68,  70,  71,  73,  74,  76,
    77,  79,  80,  82,  83,  85,  86,  88,  89,  91,  92,  94,  95,  97,  98,  100, 101, 103, 104, 106, 107, 108,
    109, 110, 111, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 124, 125, 126, 127, 128, 129, 130, 131, 132,
    133, 134, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 143, 144, 145, 146, 147, 148, 148, 149, 150, 151,
    152, 153, 154, 154, 155, 156, 157, 158, 159, 159, 160, 161, 162, 163, 164, 164, 165, 166, 167, 168, 168, 169,
    170, 170, 171, 172, 173, 173, 174, 175, 175, 176, 177, 177, 178, 179, 179, 180, 181, 181, 182, 183, 184, 184,
    185, 186, 186, 187, 188, 188, 189, 190, 190, 191, 192, 192, 193, 194, 194, 195, 196, 196, 197, 198, 198, 199,
    200, 200, 201, 201, 202, 203, 203, 204, 205, 205, 206, 207, 207, 208, 209, 209, 210, 211, 211, 212, 213, 213,
    214, 214, 215, 216, 216, 217, 218, 218, 219, 219, 220, 221, 221, 222, 223, 223, 224, 224, 225, 226, 226, 227,
    228, 228, 229, 229, 230, 231, 231, 232, 232, 233, 233, 234, 235, 235, 236, 236, 237, 237, 238, 239, 239, 240,
    240, 241, 241, 242, 242, 243, 244, 244, 245, 245, 246, 246, 247, 255,
};

namespace
{
int64_t Abs64(int64_t value) { return value < 0 ? -value : value; }

// Keeps the low 32 bits, as the stick's 32-bit arithmetic does, without overflowing.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// max(|a|, |b|) + min(|a|, |b|) / 3, roughly.
int64_t ApproximateMagnitude(int64_t a, int64_t b)
{
    const int64_t x = Abs64(a);
    const int64_t y = Abs64(b);
    return x + y - (2 * std::min(x, y)) / 3;
}

uint64_t IntegerSquareRoot(uint64_t value)
{
    uint64_t root = 0;
    uint64_t bit = uint64_t(1) << 62;
    while (bit > value)
        bit >>= 2;
    while (bit != 0)
    {
        if (value >= root + bit)
        {
            value -= root + bit;
            root = (root >> 1) + bit;
        }
        else
            root >>= 1;
        bit >>= 2;
    }
    return root;
}

// The pressure on the stick top is a signed byte.
int32_t SignedZ(const SProcessedPacket* packet) { return static_cast<int8_t>(packet->Z & 0xFF); }

// A row of a table of n, an index beyond it reading the last row.
uint32_t Row(uint32_t index, uint32_t n) { return index < n ? index : n - 1; }

void ClearMotion(SProcessedPacket* packet)
{
    packet->DeltaX = 0;
    packet->DeltaY = 0;
}
}  // namespace

int ArcTanValue(int v)
{
    const int p = static_cast<int>(Abs64(v) % 127);
    if (p <= 27)
        return ArcTanTable[p];
    if (p <= 54)
        return 72 + (p - 28) / 3;
    return 80 + (p - 30) / 25;
}

int S16(int i) { return S16Table[std::clamp(i, 0, 255)]; }

uint32_t GetUnrollRequest(const SProcessedPacket* packet) { return packet->FilterWord; }
void SetUnrollRequest(SProcessedPacket* packet, uint32_t request) { packet->FilterWord = request; }

// --- COrvaneAlgorithms ---

const int COrvaneAlgorithms::s_BaselineRateDivisor[kTimeConstants] = {56, 59, 62, 65, 68, 71, 74, 77, 80};
const int COrvaneAlgorithms::s_TurnThreshold[kTimeConstants] = {95, 105, 115, 125, 135, 145, 155, 165, 175};
const int COrvaneAlgorithms::s_HoldCount[kTimeConstants] = {20, 18, 16, 14, 10, 10, 10, 10, 10};
const int COrvaneAlgorithms::s_LowerMargin[kTimeConstants] = {11, 11, 10, 10, 9, 8, 8, 7, 7};
const int COrvaneAlgorithms::s_UpperMargin[kTimeConstants] = {11, 11, 10, 10, 9, 8, 8, 7, 7};
const int COrvaneAlgorithms::s_UpperPlateauFactor[kPlateauFactors] = {25, 47, 79, 114, 158};

COrvaneAlgorithms::COrvaneAlgorithms()
    : m_lSlopeCoefficient(0),
      m_lSlopeDivisor(0),
      m_lUpperBound(0),
      m_lLowerBound(0),
      m_bTracking(0),
      m_lPhase(0),
      m_lLateralRatio(0),
      m_lBaseline(0),
      m_lDeepest(0),
      m_bPressed(0),
      m_bDragLock(0),
      m_bForcedPress(0),
      m_lCount(0),
      m_ulPreviousTimeStamp(0),
      m_lPreviousMagnitude(0),
      m_lZRing(),
      m_lSlopeRing(),
      m_lTurnRing(),
      m_ulRingPosition(0),
      m_lDeltaXRing(),
      m_lDeltaYRing(),
      m_ulMotionRingPosition(0)
{
    Init();
}

void COrvaneAlgorithms::Init()
{
    m_lSlopeCoefficient = 3;
    m_lSlopeDivisor = 10;
}

int COrvaneAlgorithms::OrvaneTransferFunction(uint32_t a, uint32_t plateau)
{
    const int64_t p = s_UpperPlateauFactor[Row(plateau, kPlateauFactors)];
    int64_t result;
    if (a <= 3)
        result = 0;
    else if (a <= 10)
        result = 18;
    else if (a <= 16)
        result = 56;
    else if (a <= 26)
        result = 56 + (static_cast<int64_t>(a) - 15) * p;
    else if (a <= 33)
        result = 56 + 11 * p;
    else
        result = 56 + 11 * p + 111 * (static_cast<int64_t>(a) - 33);
    return Wrap(result);
}

void COrvaneAlgorithms::ApplyOrvaneBallistics(SProcessedPacket* packet, uint32_t sensitivity, uint32_t plateau,
                                              CFilterDevice* device)
{
    if (!packet)
        return;
    // SI[s] / SI[4]; a table whose middle entry a setting made 0 leaves the force unscaled.
    int64_t numerator = 1;
    int64_t denominator = 1;
    if (device && device->m_ulPSTouchSensitivity[4] != 0)
    {
        numerator = device->m_ulPSTouchSensitivity[Row(sensitivity, kSensitivities)];
        denominator = device->m_ulPSTouchSensitivity[4];
    }
    const int64_t gx = Wrap((static_cast<int64_t>(packet->X >> 2) * numerator) / denominator);
    const int64_t gy = Wrap((static_cast<int64_t>(packet->Y >> 2) * numerator) / denominator);

    const int32_t m = static_cast<int32_t>(std::min<int64_t>(ApproximateMagnitude(gx, gy), 255));
    if (m <= 3 && m_lPreviousMagnitude <= 3)
    {
        // At rest.
        m_lPreviousMagnitude = 0;
        ClearMotion(packet);
        return;
    }
    const int32_t k = device && device->m_ulReportRateHigh ? 6 : 3;
    const int32_t d = m + k * (m - m_lPreviousMagnitude);
    const int64_t t = OrvaneTransferFunction(static_cast<uint32_t>(std::abs(d)), plateau);
    m_lPreviousMagnitude = m;
    const int64_t f = static_cast<uint32_t>(t) * uint64_t(100) / 80;
    if (d == 0)
    {
        packet->DeltaX = Wrap(gx * f);
        packet->DeltaY = Wrap(gy * f);
    }
    else
    {
        // A sharp slow-down (d < 0) reverses the motion.
        packet->DeltaX = Wrap(gx * f / d);
        packet->DeltaY = Wrap(gy * f / d);
    }
}

int COrvaneAlgorithms::CalcUnrollingAmount(SProcessedPacket* packet, int drag)
{
    if (!drag)
    {
        m_lCount = 255;
        m_lPhase = 1;
        m_lBaseline = packet ? -SignedZ(packet) : 0;
        return 0;
    }
    if (m_lPhase > 0)
    {
        m_lCount = 0;
        m_lPhase = 1;
        return 0;
    }
    // The largest of the last five turns, newest first; the first of equals wins.
    uint32_t age = 0;
    int32_t largest = INT_MIN;
    for (uint32_t n = 0; n < 5; ++n)
    {
        const int32_t turn = m_lTurnRing[(m_ulRingPosition + 5 - n) % 5];
        if (turn > largest)
        {
            largest = turn;
            age = n;
        }
    }
    const int request = 7 + static_cast<int>(age);
    if (packet)
        SetUnrollRequest(packet, static_cast<uint32_t>(request));
    m_lCount = 0;
    m_lPhase = 1;
    return request;
}

int COrvaneAlgorithms::HandleOrvane(SProcessedPacket* packet, uint32_t timeConstant, int drag, int forcedPress, int palmNear)
{
    if (!packet)
        return 1;
    const uint32_t i = Row(timeConstant, kTimeConstants);
    const int32_t z = SignedZ(packet);
    const int32_t g = -z;

    m_lLateralRatio = 0;
    m_ulMotionRingPosition = (m_ulMotionRingPosition + 1) % 10;
    m_ulRingPosition = (m_ulRingPosition + 1) % 5;
    m_lDeltaXRing[m_ulMotionRingPosition] = packet->DeltaX;
    m_lDeltaYRing[m_ulMotionRingPosition] = packet->DeltaY;

    if (z + m_lDeepest < 0)
        m_lDeepest = g;
    const uint32_t newest = m_ulRingPosition;
    const uint32_t oldest = (m_ulRingPosition + 1) % 5;
    m_lZRing[newest] = g;

    const int32_t g0 = g;
    const int32_t g1 = m_lZRing[(newest + 4) % 5];
    const int32_t g2 = m_lZRing[(newest + 3) % 5];
    m_lSlopeRing[newest] = (5 * g0 + 4 * g1 + 3 * g2 - m_lSlopeCoefficient * (g0 + g1 + g2)) / m_lSlopeDivisor;
    m_lTurnRing[newest] = std::abs(ArcTanValue(m_lSlopeRing[oldest]) - ArcTanValue(m_lSlopeRing[newest]));
    const int32_t slope = m_lSlopeRing[newest];
    const int32_t turn = m_lTurnRing[newest];

    if (!m_bPressed)
    {
        m_lBaseline += 24 * (g - m_lBaseline) / s_BaselineRateDivisor[i];
        if (m_lBaseline > 255)
            m_lBaseline = 0;
        if (m_lPhase == 5)
            m_lBaseline -= 2;
        m_lUpperBound = m_lBaseline + s_UpperMargin[i];
        m_lLowerBound = m_lBaseline - s_LowerMargin[i];

        bool candidate = g < m_lLowerBound;
        if (!candidate && forcedPress && g > m_lUpperBound && m_lPhase == 0 && !palmNear)
        {
            candidate = true;
            m_bForcedPress = 1;
        }
        if (candidate)
        {
            m_bTracking = 1;
            const int64_t lateral =
                16 * static_cast<int64_t>(IntegerSquareRoot(static_cast<uint64_t>(Abs64(packet->X) * Abs64(packet->X)) +
                                                            static_cast<uint64_t>(Abs64(packet->Y) * Abs64(packet->Y))));
            m_lLateralRatio = static_cast<int32_t>(std::min<int64_t>(g != 0 ? Abs64(lateral / g) : lateral, INT_MAX));
            if (m_lLateralRatio <= 15 || m_lPhase > 0 || m_bForcedPress)
            {
                m_bPressed = 1;
                packet->FingerState |= eFSLeftDecoded;
                // A press in a continuous stream: the motion that led into it may be taken back.
                if (packet->TimeStamp - m_ulPreviousTimeStamp < 200)
                    CalcUnrollingAmount(packet, drag);
                else
                {
                    m_lPhase = 1;
                    m_lCount = 0;
                }
            }
        }
    }
    else
    {
        if (g > m_lLowerBound || (slope < -1 && turn > s_TurnThreshold[i] && !m_bTracking))
        {
            // Released.
            m_bTracking = 1;
            m_bPressed = 0;
            m_bDragLock = 0;
            CalcUnrollingAmount(packet, drag);
        }
        else if (drag)
            packet->FingerState |= eFSLeftDecoded;
        else
        {
            m_lBaseline = g - 20;
            m_bPressed = 0;
        }
        if (slope > 0)
            m_bTracking = 0;
    }

    if (!m_bDragLock && m_bPressed && m_lCount > s_HoldCount[i])
    {
        if (drag)
        {
            const int32_t lower = m_lDeepest - 2 * s_LowerMargin[i];
            m_lLowerBound = lower < -6 ? lower : -7;
        }
        m_bDragLock = 1;
    }
    if (!drag && g < -60)
    {
        packet->FingerState &= ~eFSLeftDecoded;
        m_bPressed = 0;
    }
    if (m_lPhase >= 1 && m_lPhase <= 4)
    {
        ClearMotion(packet);
        ++m_lPhase;
    }
    else if (m_lPhase >= 5)
    {
        if (m_lCount <= s_HoldCount[i])
        {
            ++m_lCount;
            ClearMotion(packet);
        }
        else
        {
            m_lPhase = 0;
            m_bForcedPress = 0;
            if (drag)
                m_lCount = 0;
        }
    }
    m_ulPreviousTimeStamp = packet->TimeStamp;

    if (m_lLowerBound > 10 && m_lBaseline > 10 && m_lUpperBound > 10)
    {
        // The bounds drifted away: start again from rest.
        m_lBaseline = 0;
        m_bPressed = 0;
        m_lUpperBound = s_UpperMargin[i];
        m_lLowerBound = -s_LowerMargin[i];
        packet->FingerState &= ~eFSLeftDecoded;
        ClearMotion(packet);
    }
    return 1;
}

// --- CQNBallistics ---

const int CQNBallistics::s_Gain[kGains] = {16, 18, 21, 25, 30, 36, 44, 54, 64};

CQNBallistics::CQNBallistics() : m_lMemoryX(0), m_lMemoryY(0), m_lPreviousAcceleration(0) {}

void CQNBallistics::Apply(SProcessedPacket* packet, uint32_t setting, uint32_t sensitivity)
{
    if (!packet)
        return;
    const int64_t x = packet->X;
    const int64_t y = packet->Y;
    const int64_t m = ApproximateMagnitude(x, y);
    const int64_t a = S16(static_cast<int>(std::min<int64_t>(m / 4, 256)));
    const uint32_t s = Row(sensitivity, kGains);
    const int64_t gain = s_Gain[std::min<uint32_t>(8 - s, 4)];
    const int64_t accel = s_Gain[8 - s];
    if (setting > 1)
    {
        packet->DeltaX = Wrap(x * gain);
        packet->DeltaY = Wrap(y * gain);
        return;
    }
    const int64_t b = 2 * a * accel;
    const int64_t e = b - m_lPreviousAcceleration;
    int64_t extraX = 0;
    int64_t extraY = 0;
    if (e >= -(b / 16))
    {
        extraX = b * x * gain / 256;
        extraY = b * y * gain / 256;
    }
    m_lPreviousAcceleration = static_cast<int32_t>(b);
    packet->DeltaX = Wrap((x * gain + extraX) / 16);
    packet->DeltaY = Wrap((y * gain + extraY) / 16);
}

void CQNBallistics::WinXPAccelFix(SProcessedPacket* packet)
{
    if (!packet)
        return;
    const int32_t x = packet->DeltaX;
    const int32_t y = packet->DeltaY;
    packet->DeltaX = Wrap((3 * static_cast<int64_t>(x) + m_lMemoryX) / 4);
    packet->DeltaY = Wrap((3 * static_cast<int64_t>(y) + m_lMemoryY) / 4);
    m_lMemoryX = x;
    m_lMemoryY = y;
}

// --- CQNTapAndDrag ---

const int CQNTapAndDrag::s_AverageWeight[kTimeConstants] = {32, 38, 44, 50, 56, 64, 68, 72, 76};
const int CQNTapAndDrag::s_PressMargin[kTimeConstants] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
const int CQNTapAndDrag::s_MinimumPeak[kTimeConstants] = {6, 7, 7, 8, 8, 10, 11, 12, 14};
const int CQNTapAndDrag::s_Hysteresis[kTimeConstants] = {4, 5, 6, 7, 8, 10, 12, 16, 20};
const int CQNTapAndDrag::s_DragThreshold[kTimeConstants] = {80, 96, 120, 144, 176, 208, 240, 272, 320};

CQNTapAndDrag::CQNTapAndDrag()
    : m_lAverageZ(0),
      m_lCounterLimit(0),
      m_lCounter(0),
      m_lPeakZ(0),
      m_lPreviousZ(0),
      m_lDragAccumulator(0),
      m_bDragging(0),
      m_lCollectedX(0),
      m_lCollectedY(0)
{
}

int CQNTapAndDrag::Handle(SProcessedPacket* packet, uint32_t timeConstant, int drag, int palmNear)
{
    if (!packet)
        return 0;
    const uint32_t i = Row(timeConstant, kTimeConstants);
    const int32_t w = s_AverageWeight[i];
    const int32_t hysteresis = s_Hysteresis[i];
    const int32_t z = SignedZ(packet);
    const int32_t lateral = static_cast<int32_t>(std::min<int64_t>((Abs64(packet->X) + Abs64(packet->Y)) >> 2, INT_MAX));

    // The average follows Z, from the previous Z where that turned away from the average.
    int32_t base = m_lAverageZ;
    if ((z > m_lPreviousZ && m_lPreviousZ < m_lAverageZ) || (z < m_lPreviousZ && m_lPreviousZ > m_lAverageZ))
        base = m_lPreviousZ <= 3 ? 0 : m_lPreviousZ;
    m_lAverageZ = ((256 - w) * base + w * z) / 256;

    if (z >= 2 * m_lAverageZ + s_PressMargin[i])
    {
        // A press starts.
        m_lCounter = 0;
        m_lPeakZ = z;
        m_lCollectedX = m_lCollectedY = 0;
    }

    bool tapped = false;
    if (!palmNear)
    {
        const int32_t old = m_lCounter;
        if (m_lCounter < INT_MAX)
            ++m_lCounter;
        if (old <= m_lCounterLimit && Abs64(m_lCollectedX) + Abs64(m_lCollectedY) <= kTapMotionLimit &&
            m_lPeakZ >= s_MinimumPeak[i] && z < m_lPeakZ / 2)
        {
            packet->FingerState |= eFSLeftDecoded;
            // No second tap from this press.
            m_lCounter = old + 1 + m_lCounterLimit;
            m_bDragging = 0;
            m_lPeakZ = std::max(m_lPeakZ, z);
            tapped = true;
        }
    }
    if (!tapped)
    {
        m_lPeakZ = std::max(m_lPeakZ, z);
        if (m_bDragging && (z < 3 * m_lAverageZ / 4 || (z <= 8 && lateral <= 4)))
            m_bDragging = 0;
    }

    if (drag && !m_bDragging)
    {
        if (z > m_lAverageZ + hysteresis)
        {
            if (m_lDragAccumulator == 0)
                m_lCollectedX = m_lCollectedY = 0;
            m_lDragAccumulator = Wrap(static_cast<int64_t>(m_lDragAccumulator) + z - lateral);
            if (m_lDragAccumulator > s_DragThreshold[i] ||
                static_cast<int64_t>(z) - lateral - m_lAverageZ > s_DragThreshold[i] / 8)
                m_bDragging = 1;
        }
        else
            m_lDragAccumulator = 0;
    }

    // A press without much sideways force moves nothing.
    if (!m_bDragging && z > m_lAverageZ + hysteresis && z > lateral)
        ClearMotion(packet);
    if (z < m_lAverageZ - hysteresis)
        ClearMotion(packet);
    m_lCollectedX = Wrap(static_cast<int64_t>(m_lCollectedX) + packet->DeltaX);
    m_lCollectedY = Wrap(static_cast<int64_t>(m_lCollectedY) + packet->DeltaY);

    if (m_bDragging)
        packet->FingerState |= eFSLeftDecoded;
    m_lPreviousZ = z;
    return 0;
}
