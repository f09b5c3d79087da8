#include "PointerBallistics.h"

#include "XBridge.h"

#include <cstring>
#include <type_traits>

// Set at load from their decimal values, each truncated to 16.16.
const CFixedPoint CPointerBallistics::s_SpeedBandBound[kSpeedBands] = {
    CFixedPoint(0.7), CFixedPoint(1.0), CFixedPoint(3.5),
    CFixedPoint(65535),  // raw 0xFFFF0000: compared unsigned, above every ratio but -1 to 0
};
const CFixedPoint CPointerBallistics::s_SpeedBandFactor[kSpeedBands] = {
    CFixedPoint(0.60416), CFixedPoint(0.82083), CFixedPoint(1.0), CFixedPoint(1.54166)};
const CFixedPoint CPointerBallistics::s_CurveInput[kCurvePoints] = {
    CFixedPoint(0.0), CFixedPoint(1.376), CFixedPoint(4.0), CFixedPoint(8.0), CFixedPoint(12.32), CFixedPoint(28.8)};
const CFixedPoint CPointerBallistics::s_CurveOutput[kCurvePoints] = {
    CFixedPoint(0.0),  CFixedPoint(1.49),    CFixedPoint(5.44),
    CFixedPoint(16.0), CFixedPoint(26.1333), CFixedPoint(106.66666)};

namespace
{
// Wide 16.16 arithmetic on 64-bit raw words. For every value that the 32-bit words hold it gives
// the 32-bit result bit for bit; beyond that range it keeps the true value instead of wrapping.
// Products and quotients go through 128 bits and saturate, so no input can overflow or trap.
const int64_t kWideMax = INT64_MAX;
const int64_t kWideMin = INT64_MIN;

int64_t Saturate(__int128 value)
{
    if (value > kWideMax)
        return kWideMax;
    if (value < kWideMin)
        return kWideMin;
    return static_cast<int64_t>(value);
}

// Rounds toward minus infinity, as the 32-bit product does.
int64_t WideMultiply(int64_t a, int64_t b)
{
    return Saturate((static_cast<__int128>(a) * b) >> 16);
}

// Truncates toward zero; 0 for a zero divisor, as the 32-bit quotient does. A dividend whose
// scaled value fits 64 bits (every motion and curve value) is divided in 64 bits, which gives
// the same quotient without the slow 128-bit division.
int64_t WideDivide(int64_t a, int64_t b)
{
    if (b == 0)
        return 0;
    const int64_t kNarrowDividend = int64_t(1) << 46;
    if (a > -kNarrowDividend && a < kNarrowDividend)
        return a * 65536 / b;
    return Saturate(static_cast<__int128>(a) * 65536 / b);
}

// floor(sqrt(value)). The rounds above the highest pair of set bits would leave both at zero: the
// first round is that pair's.
uint64_t SquareRoot(uint64_t value)
{
    if (value == 0)
        return 0;
    uint64_t root = 0;
    for (uint64_t bit = uint64_t(1) << ((63 - __builtin_clzll(value)) & ~1); bit != 0; bit >>= 2)
    {
        if (value >= root + bit)
        {
            value -= root + bit;
            root = (root >> 1) + bit;
        }
        else
        {
            root >>= 1;
        }
    }
    return root;
}

int64_t Clamp(int64_t value, int64_t low, int64_t high)
{
    return value < low ? low : value > high ? high : value;
}

// The fixed-point class takes no raw word from outside; its one 32-bit word is all it holds, so
// the word is copied in (integer work only in the packet path).
static_assert(sizeof(CFixedPoint) == sizeof(int32_t) && std::is_trivially_copyable<CFixedPoint>::value,
              "a fixed-point value is its raw word");

CFixedPoint FromRaw(int32_t raw)
{
    CFixedPoint value;
    std::memcpy(static_cast<void*>(&value), &raw, sizeof(raw));
    return value;
}

// A wide value brought back into the 32-bit word, saturated.
CFixedPoint Narrow(int64_t wide)
{
    return FromRaw(static_cast<int32_t>(Clamp(wide, INT32_MIN, INT32_MAX)));
}

// The largest motion, in raw 16.16, that still posts as whole counts of a 16-bit word.
const int64_t kMaxRawMotion = static_cast<int64_t>(CPointerBallistics::kMaxCounts) << 16;
}  // namespace

void CPointerBallistics::ComputeTransferTable(CFixedPoint factor)
{
    int vertical = 0;
    XBridgeGetDisplayDPI(nullptr, &vertical);
    BuildTransferTable(factor, vertical);
    m_bCurveFromAcceleration = false;
}

void CPointerBallistics::BuildTransferTable(CFixedPoint factor, int vertical)
{
    const CFixedPoint screen(vertical / 80.0);
    m_Curve[0].x = s_CurveInput[0];
    m_Curve[0].y = s_CurveOutput[0];
    for (int i = 1; i < kCurvePoints; ++i)
    {
        m_Curve[i].x = m_InputScale * s_CurveInput[i];
        m_Curve[i].y = (screen * s_CurveOutput[i]) * factor;
    }
    // Each segment's slope follows from the curve alone: worked out here, not for every motion.
    for (int i = 1; i < kCurvePoints; ++i)
    {
        // In 64 bits: the difference of two raw words need not fit one.
        const int64_t rise = static_cast<int64_t>(m_Curve[i].y.GetFixedLong()) - m_Curve[i - 1].y.GetFixedLong();
        const int64_t run = static_cast<int64_t>(m_Curve[i].x.GetFixedLong()) - m_Curve[i - 1].x.GetFixedLong();
        m_SegmentSlope[i] = WideDivide(rise, run);
    }
}

CFixedPoint CPointerBallistics::ComputeAccelerationMultiple(CFixedPoint x, CFixedPoint y) const
{
    // The squared length of a fast motion (from about 181 counts) does not fit the 16.16 word,
    // so the speed is worked out wide: otherwise a flick would post wrapped motion.
    const int64_t rawX = x.GetFixedLong();
    const int64_t rawY = y.GetFixedLong();
    const int64_t squares = WideMultiply(rawX, rawX) + WideMultiply(rawY, rawY);
    const int64_t length = static_cast<int64_t>(SquareRoot(static_cast<uint64_t>(squares) << 16));
    const int64_t speed = WideMultiply(length, m_InputScale.GetFixedLong());

    int64_t curveX[kCurvePoints];
    int64_t curveY[kCurvePoints];
    for (int i = 0; i < kCurvePoints; ++i)
    {
        curveX[i] = m_Curve[i].x.GetFixedLong();
        curveY[i] = m_Curve[i].y.GetFixedLong();
    }

    int64_t output = 0;
    bool onCurve = false;
    for (int i = 1; i < kCurvePoints && !onCurve; ++i)
    {
        if (curveX[i - 1] <= speed && speed < curveX[i])
        {
            output = curveY[i - 1] + WideMultiply(speed - curveX[i - 1], m_SegmentSlope[i]);
            onCurve = true;
        }
    }
    if (!onCurve)
    {
        // Beyond the last point the last segment goes on; the division comes first.
        const int64_t along = WideDivide(speed - curveX[4], curveX[5] - curveX[4]);
        output = curveY[4] + WideMultiply(along, curveY[5] - curveY[4]);
    }
    return Narrow(WideDivide(output, speed));
}

int CPointerBallistics::ComputeAcceleration(CFixedPoint& x, CFixedPoint& y, int numerator, int denominator,
                                            int /*threshold*/)
{
    // The curve's inputs seldom change, but every posted motion comes here.
    int vertical = 0;
    XBridgeGetDisplayDPI(nullptr, &vertical);
    const int32_t inputScale = m_InputScale.GetFixedLong();
    if (!m_bCurveFromAcceleration || numerator != m_CurveNumerator || denominator != m_CurveDenominator ||
        vertical != m_CurveVertical || inputScale != m_CurveInputScale)
    {
        BuildTransferTable(SpeedFactor(numerator, denominator), vertical);
        m_bCurveFromAcceleration = true;
        m_CurveNumerator = numerator;
        m_CurveDenominator = denominator;
        m_CurveVertical = vertical;
        m_CurveInputScale = inputScale;
    }
    const int64_t gain = ComputeAccelerationMultiple(x, y).GetFixedLong();

    // What a 16-bit whole part cannot hold is cut to its largest whole count, with no fraction to
    // carry: the motion keeps its direction.
    const int64_t wideX = Clamp(WideMultiply(x.GetFixedLong(), gain) + m_CarriedX.GetFixedLong(), -kMaxRawMotion,
                                kMaxRawMotion);
    const int64_t wideY = Clamp(WideMultiply(y.GetFixedLong(), gain) + m_CarriedY.GetFixedLong(), -kMaxRawMotion,
                                kMaxRawMotion);
    x = Narrow(wideX);
    y = Narrow(wideY);
    m_CarriedX = FromRaw(x.GetFractional());
    m_CarriedY = FromRaw(y.GetFractional());
    return 1;
}

CFixedPoint CPointerBallistics::SpeedFactor(int numerator, int denominator)
{
    // A zero denominator gives what an infinite ratio would: no number, raw 0.
    const CFixedPoint ratio(denominator != 0 ? static_cast<double>(numerator) / denominator : 0.0);
    const uint32_t raw = static_cast<uint32_t>(ratio.GetFixedLong());
    for (int band = 0; band < kSpeedBands; ++band)
    {
        if (raw < static_cast<uint32_t>(s_SpeedBandBound[band].GetFixedLong()))
            return s_SpeedBandFactor[band];
    }
    return CFixedPoint(1);
}
