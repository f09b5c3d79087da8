#include "PointerBallistics.h"

#include "FakeXBridge.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
// A raw 16.16 word, exactly: every raw word is a whole number of 1/65536 steps.
CFixedPoint Raw(int32_t raw) { return CFixedPoint(static_cast<double>(raw) / 65536.0); }

class PointerBallisticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFakeXBridge::ResetServer();
        m_Ballistics.SetInputScale(CFixedPoint(4.0 / 3.0));
    }
    void TearDown() override { CFakeXBridge::ResetServer(); }

    // What the pointing device posts for a motion under the server's acceleration 2/1: the whole
    // counts of the accelerated motion.
    std::pair<int, int> Post(int dx, int dy, int numerator = 2, int denominator = 1)
    {
        CFixedPoint x(dx), y(dy);
        EXPECT_EQ(1, m_Ballistics.ComputeAcceleration(x, y, numerator, denominator, 4));
        return {x.GetLong(), y.GetLong()};
    }

    CPointerBallistics m_Ballistics;
};

TEST_F(PointerBallisticsTest, ConstantsHoldTheirRawWords)
{
    const int32_t bounds[] = {0xB333, 0x10000, 0x38000, static_cast<int32_t>(0xFFFF0000)};
    const int32_t factors[] = {0x9AAA, 0xD221, 0x10000, 0x18AAA};
    const int32_t inputs[] = {0, 0x16041, 0x40000, 0x80000, 0xC51EB, 0x1CCCCC};
    const int32_t outputs[] = {0, 0x17D70, 0x570A3, 0x100000, 0x1A221F, 0x6AAAAA};
    for (int i = 0; i < CPointerBallistics::kSpeedBands; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(bounds[i], CPointerBallistics::s_SpeedBandBound[i].GetFixedLong());
        EXPECT_EQ(factors[i], CPointerBallistics::s_SpeedBandFactor[i].GetFixedLong());
    }
    for (int i = 0; i < CPointerBallistics::kCurvePoints; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(inputs[i], CPointerBallistics::s_CurveInput[i].GetFixedLong());
        EXPECT_EQ(outputs[i], CPointerBallistics::s_CurveOutput[i].GetFixedLong());
    }
    EXPECT_EQ(0x15555, m_Ballistics.GetInputScale().GetFixedLong());
}

TEST_F(PointerBallisticsTest, CurveFollowsTheScreenAndTheSpeedFactor)
{
    m_Ballistics.ComputeTransferTable(CFixedPoint(1));
    const int32_t x[] = {0, 0x1D5AB, 0x55554, 0xAAAA8, 0x106D35, 0x26665B};
    const int32_t y[] = {0, 0x1C9B9, 0x68728, 0x133330, 0x1F5C1F, 0x7FFFE9};
    for (int i = 0; i < CPointerBallistics::kCurvePoints; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(x[i], m_Ballistics.GetCurveInput(i).GetFixedLong());
        EXPECT_EQ(y[i], m_Ballistics.GetCurveOutput(i).GetFixedLong());
    }

    // Every acceleration recomputes the curve: the server's ratio picks the factor, and the
    // screen's vertical resolution as it is now scales the output.
    Post(1, 0, 1, 2);
    EXPECT_EQ(0x4D54F2, m_Ballistics.GetCurveOutput(5).GetFixedLong());
    CFakeXBridge::SetDisplayDPI(96, 192);
    Post(1, 0);
    EXPECT_EQ(0xFFFFD3, m_Ballistics.GetCurveOutput(5).GetFixedLong());
    EXPECT_EQ(0x26665B, m_Ballistics.GetCurveInput(5).GetFixedLong());
    CFakeXBridge::SetDisplayDPI(192, 96);
    Post(1, 0);
    EXPECT_EQ(0x7FFFE9, m_Ballistics.GetCurveOutput(5).GetFixedLong());
}

TEST_F(PointerBallisticsTest, SpeedFactorByTheServersRatio)
{
    struct SCase
    {
        int numerator;
        int denominator;
        int32_t factor;
    };
    const SCase cases[] = {
        {1, 2, 0x9AAA},      {0, 1, 0x9AAA},     {69, 100, 0x9AAA},
        {7, 10, 0xD221},     {99, 100, 0xD221},  // 0.7 is not below 0.7
        {1, 1, 0x10000},     {2, 1, 0x10000},    {349, 100, 0x10000},
        {7, 2, 0x18AAA},     {10, 1, 0x18AAA},
        {32767, 1, 0x18AAA},                     // the largest numerator the protocol carries
        {-1, 1, 0x10000},    {-1, 2, 0x10000},   {1, -100, 0x10000},  // -1.0 up to 0 keeps 1.0
        {-3, 2, 0x18AAA},    {-1000, 1, 0x18AAA},                     // below -1.0: the last band
        {1, 0, 0x9AAA},      {0, 0, 0x9AAA},                          // no ratio: raw 0
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        EXPECT_EQ(c.factor, CPointerBallistics::SpeedFactor(c.numerator, c.denominator).GetFixedLong());
    }
}

TEST_F(PointerBallisticsTest, GainOnTheCurveAndCarriedFractions)
{
    m_Ballistics.ComputeTransferTable(CFixedPoint(1));
    EXPECT_EQ(0x17453, m_Ballistics.ComputeAccelerationMultiple(CFixedPoint(3), CFixedPoint(4)).GetFixedLong());
    EXPECT_EQ(0, m_Ballistics.ComputeAccelerationMultiple(CFixedPoint(0), CFixedPoint(0)).GetFixedLong());

    EXPECT_EQ(std::make_pair(4, 5), Post(3, 4));
    EXPECT_EQ(23801, m_Ballistics.GetCarriedX().GetFixedLong());
    EXPECT_EQ(53580, m_Ballistics.GetCarriedY().GetFixedLong());

    // Negative motion carries negative fractions.
    CPointerBallistics other;
    other.SetInputScale(CFixedPoint(4.0 / 3.0));
    CFixedPoint x(-3), y(-4);
    other.ComputeAcceleration(x, y, 2, 1, 4);
    EXPECT_EQ(-4, x.GetLong());
    EXPECT_EQ(-5, y.GetLong());
    EXPECT_EQ(-23801, other.GetCarriedX().GetFixedLong());
    EXPECT_EQ(-53580, other.GetCarriedY().GetFixedLong());
}

TEST_F(PointerBallisticsTest, SlowMotionMakesUpItsLostCounts)
{
    // Below the first curve point the gain is 0.9745: the first count is lost, then the fractions
    // carry it.
    std::vector<int> posted;
    for (int i = 0; i < 10; ++i)
        posted.push_back(Post(1, 0).first);
    EXPECT_EQ((std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1}), posted);
    EXPECT_EQ(0xF97C, m_Ballistics.ComputeAccelerationMultiple(CFixedPoint(1), CFixedPoint(0)).GetFixedLong());
}

TEST_F(PointerBallisticsTest, BeyondTheLastPointTheLastSegmentGoesOn)
{
    m_Ballistics.ComputeTransferTable(CFixedPoint(1));
    EXPECT_EQ(0x3603C, m_Ballistics.ComputeAccelerationMultiple(CFixedPoint(30), CFixedPoint(0)).GetFixedLong());
    EXPECT_EQ(std::make_pair(101, 0), Post(30, 0));
}

TEST_F(PointerBallisticsTest, FastMotionKeepsItsSpeedAndDirection)
{
    // A squared length of 32768 counts squared and more does not fit the 16.16 word; (256, 0)
    // would square to exactly 2^32 and post nothing at all.
    struct SCase
    {
        int dx, dy;
        int x, y;
    };
    const SCase cases[] = {
        {181, 0, 765, 0},         {256, 0, 1095, 0},           {0, -256, 0, -1095},
        {1000, 1000, 4376, 4376}, {-300, -400, -1301, -1734},  {5000, -1, 21959, -4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        CPointerBallistics ballistics;
        ballistics.SetInputScale(CFixedPoint(4.0 / 3.0));
        CFixedPoint x(c.dx), y(c.dy);
        ballistics.ComputeAcceleration(x, y, 2, 1, 4);
        EXPECT_EQ(c.x, x.GetLong());
        EXPECT_EQ(c.y, y.GetLong());
    }
}

TEST_F(PointerBallisticsTest, LargestMotionIsBoundedToWholeCounts)
{
    struct SCase
    {
        int32_t rawX, rawY;
        int x, y;
    };
    const SCase cases[] = {
        {32767 << 16, 0, 32767, 0},
        {-(32767 << 16), 32767 << 16, -32767, 32767},
        {INT32_MIN, INT32_MIN, -32767, -32767},
        {INT32_MAX, 1, 32767, 0},
        {INT32_MIN, 0x10000, -32767, 4},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rawX) + "," + std::to_string(c.rawY));
        CPointerBallistics ballistics;
        ballistics.SetInputScale(CFixedPoint(4.0 / 3.0));
        CFixedPoint x = Raw(c.rawX), y = Raw(c.rawY);
        ballistics.ComputeAcceleration(x, y, 2, 1, 4);
        EXPECT_EQ(c.x, x.GetLong());
        EXPECT_EQ(c.y, y.GetLong());
        // A bounded axis carries no fraction into the next packet.
        if (c.x == 32767 || c.x == -32767)
        {
            EXPECT_EQ(0, ballistics.GetCarriedX().GetFixedLong());
        }
    }
}

// The gain worked out in full 128-bit steps from the curve's points, each segment's slope divided
// afresh: what the driver's shortcuts (slopes kept with the curve, narrow divisions) must equal.
int32_t ReferenceGain(const CPointerBallistics& ballistics, int32_t rawX, int32_t rawY)
{
    auto saturate = [](__int128 value) {
        return value > INT64_MAX ? INT64_MAX : value < INT64_MIN ? INT64_MIN : static_cast<int64_t>(value);
    };
    auto multiply = [&](int64_t a, int64_t b) { return saturate((static_cast<__int128>(a) * b) >> 16); };
    auto divide = [&](int64_t a, int64_t b) { return b == 0 ? 0 : saturate(static_cast<__int128>(a) * 65536 / b); };
    const uint64_t squared = static_cast<uint64_t>(multiply(rawX, rawX) + multiply(rawY, rawY)) << 16;
    uint64_t low = 0, high = 1ull << 32;
    while (low + 1 < high)
    {
        const uint64_t middle = (low + high) / 2;
        (static_cast<unsigned __int128>(middle) * middle <= squared ? low : high) = middle;
    }
    const int64_t speed = multiply(static_cast<int64_t>(low), ballistics.GetInputScale().GetFixedLong());
    int64_t x[CPointerBallistics::kCurvePoints], y[CPointerBallistics::kCurvePoints];
    for (int i = 0; i < CPointerBallistics::kCurvePoints; ++i)
    {
        x[i] = ballistics.GetCurveInput(i).GetFixedLong();
        y[i] = ballistics.GetCurveOutput(i).GetFixedLong();
    }
    int64_t output = y[4] + multiply(divide(speed - x[4], x[5] - x[4]), y[5] - y[4]);
    for (int i = 1; i < CPointerBallistics::kCurvePoints; ++i)
        if (x[i - 1] <= speed && speed < x[i])
        {
            output = y[i - 1] + multiply(speed - x[i - 1], divide(y[i] - y[i - 1], x[i] - x[i - 1]));
            break;
        }
    const int64_t gain = divide(output, speed);
    return static_cast<int32_t>(gain > INT32_MAX ? INT32_MAX : gain < INT32_MIN ? INT32_MIN : gain);
}

TEST_F(PointerBallisticsTest, GainEqualsTheCurveWorkedOutInFull)
{
    const int32_t raws[] = {0,          1,          0x8000,       0x10000,   0x18000,     0x50000,   0x80000,
                            0x1F0000,   0x1000000,  0x7FFF0000,   INT32_MAX, -1,          -0x10000,  -0x123456,
                            -0x4000000, INT32_MIN,  INT32_MIN + 1};
    // The server's acceleration picks the speed band; the screens go from none to one so dense that
    // the curve and the gain of a large motion need the full width.
    const int ratios[][2] = {{2, 1}, {1, 2}, {7, 2}, {10, 1}, {0, 0}};
    const int screens[][2] = {{96, 96}, {0, 0}, {300, 600}, {2000000, 2000000}};
    for (const auto& screen : screens)
        for (const auto& ratio : ratios)
        {
            CFakeXBridge::SetDisplayDPI(screen[0], screen[1]);
            CPointerBallistics ballistics;
            ballistics.SetInputScale(CFixedPoint(4.0 / 3.0));
            CFixedPoint x(1), y(0);
            ballistics.ComputeAcceleration(x, y, ratio[0], ratio[1], 4);
            for (int32_t rawX : raws)
                for (int32_t rawY : raws)
                {
                    SCOPED_TRACE(std::to_string(screen[1]) + " dpi, " + std::to_string(ratio[0]) + "/" +
                                 std::to_string(ratio[1]) + ": " + std::to_string(rawX) + "," + std::to_string(rawY));
                    EXPECT_EQ(ReferenceGain(ballistics, rawX, rawY),
                              ballistics.ComputeAccelerationMultiple(Raw(rawX), Raw(rawY)).GetFixedLong());
                }
        }
}
}  // namespace
