#include "AxisInformation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
// An axis with neutral scaling: motion values pass unchanged.
CAxisInformation NeutralAxis()
{
    CAxisInformation axis;
    axis.DPIFactor = 8192;
    axis.ScaleFactor = 0;
    return axis;
}

// Moves the axis to the next packet's position.
void Step(CAxisInformation& axis, uint32_t position)
{
    axis.PreviousPosition = axis.Position;
    axis.Position = position;
}

int32_t RingSum(const int32_t* samples, uint8_t capacity)
{
    int32_t sum = 0;
    for (uint8_t i = 0; i < capacity; ++i)
        sum += std::abs(samples[i]);
    return sum;
}

TEST(HistoryBufferTest, RingRunsBackwardsAndKeepsTheSumOfMagnitudes)
{
    CHistoryBuffer ring;
    ring.Clear(5);
    for (int32_t sample : {1, -2, 3, -4, 5, -6, 7})
        ring.AddSample(sample);

    // Newest first: 7, -6, 5, -4, 3.
    EXPECT_EQ(ring.Samples[ring.Index], 7);
    EXPECT_EQ(ring.Sum, RingSum(ring.Samples, 5));
    EXPECT_EQ(ring.Sum, 25);

    EXPECT_EQ(ring.MaxOfRange(0), 7);
    EXPECT_EQ(ring.MinOfRange(0), 7);
    EXPECT_EQ(ring.MinOfRange(1), -6);
    EXPECT_EQ(ring.MaxOfRange(2), 7);
    EXPECT_EQ(ring.MinOfRange(3), -6);
    EXPECT_EQ(ring.MaxOfRange(4), 7);
    // A walk longer than the ring wraps round to the newest again.
    EXPECT_EQ(ring.MinOfRange(9), -6);

    // Only the newest sample and the ones after it count.
    ring.Clear(5);
    for (int32_t sample : {100, 1, 2, 3})
        ring.AddSample(sample);
    EXPECT_EQ(ring.MaxOfRange(2), 3);
    EXPECT_EQ(ring.MaxOfRange(3), 100);
    EXPECT_EQ(ring.MinOfRange(4), 0);
}

TEST(HistoryBufferTest, CapacityOutsideTheArrayNeverWritesPastIt)
{
    CHistoryBuffer ring;
    ring.Clear(0);
    ring.AddSample(9);
    EXPECT_EQ(ring.Sum, 0);
    EXPECT_EQ(ring.MaxOfRange(3), 0);

    ring.Clear(200);
    for (int32_t i = 1; i <= 60; ++i)
    {
        ring.AddSample(i);
        ASSERT_LT(ring.Index, kHistorySlots);
    }
    EXPECT_EQ(ring.Samples[ring.Index], 60);
    EXPECT_EQ(ring.Sum, RingSum(ring.Samples, kHistorySlots));
    EXPECT_EQ(ring.MinOfRange(24), 36);
}

TEST(AxisInformationTest, SpeedIsZeroOnTheFirstStepAfterAReversal)
{
    CAxisInformation axis = NeutralAxis();
    axis.Position = 100;
    std::vector<int32_t> speeds;
    for (uint32_t position : {110u, 105u, 100u, 100u, 130u})
    {
        Step(axis, position);
        speeds.push_back(axis.SpeedCalc());
    }
    EXPECT_EQ(speeds, (std::vector<int32_t>{10, 0, 5, 0, 0}));
    EXPECT_EQ(axis.Direction, CAxisInformation::eDirectionIncreasing);

    // Speeds are scaled like motion.
    axis.DPIFactor = 16384;
    Step(axis, 140);
    EXPECT_EQ(axis.SpeedCalc(), 20);
}

struct SScaling
{
    uint32_t dpiFactor;
    uint32_t scaleFactor;
    int32_t value;
    int32_t result;
};

TEST(AxisInformationTest, ScalingTruncatesTowardZero)
{
    const SScaling cases[] = {
        {8192, 0, 5, 5},
        {16384, 0, -5, -10},
        {12288, 0, 3, 4},
        {12288, 0, -3, -4},
        {8192, 4096, 3, 6},
        {8192, 16384, -7, -3},
        {12288, 16384, 7, 5},
    };
    for (const SScaling& c : cases)
    {
        CAxisInformation axis;
        axis.DPIFactor = c.dpiFactor;
        axis.ScaleFactor = c.scaleFactor;
        EXPECT_EQ(axis.ApplyScaleAndDPIFactors(c.value), c.result) << c.dpiFactor << " " << c.scaleFactor << " " << c.value;
    }

    CAxisInformation axis = NeutralAxis();
    axis.PreviousPosition = 100;
    axis.Position = 110;
    EXPECT_EQ(axis.ScaleByGain(24), 15);
    EXPECT_EQ(axis.ScaleByGain(16), 10);
    axis.Position = 90;
    EXPECT_EQ(axis.ScaleByGain(24), -15);
    axis.Position = 101;
    EXPECT_EQ(axis.ScaleByGain(8), 1);
    EXPECT_EQ(axis.ScaleByGain(7), 0);
}

struct SLinearity
{
    uint32_t direction;
    uint32_t step;
    uint32_t previous;
    uint32_t position;
    uint32_t correctedPosition;
    uint32_t nextStep;
};

TEST(AxisInformationTest, LinearityLimitsStepsInsideItsWindows)
{
    const SLinearity cases[] = {
        // Up window 200..800.
        {CAxisInformation::eDirectionIncreasing, 10, 300, 340, 310, 10},
        {CAxisInformation::eDirectionIncreasing, 10, 300, 308, 308, 10},
        {CAxisInformation::eDirectionIncreasing, 10, 300, 310, 310, 10},
        {CAxisInformation::eDirectionIncreasing, 10, 780, 800, 790, 10},
        // Outside the window the running step follows the steps.
        {CAxisInformation::eDirectionIncreasing, 10, 860, 900, 900, 25},
        // A new direction, or no running step yet, only takes the step.
        {CAxisInformation::eDirectionDecreasing, 10, 300, 340, 340, 40},
        {CAxisInformation::eDirectionIncreasing, 0, 300, 340, 340, 40},
        // Down window 1000..1500.
        {CAxisInformation::eDirectionDecreasing, 10, 1400, 1300, 1390, 10},
        {CAxisInformation::eDirectionDecreasing, 10, 1100, 900, 900, 105},
        // No movement counts as decreasing.
        {CAxisInformation::eDirectionDecreasing, 10, 1200, 1200, 1200, 10},
    };
    for (const SLinearity& c : cases)
    {
        CAxisInformation axis;
        axis.LinearityUpLow = 200;
        axis.LinearityUpHigh = 800;
        axis.LinearityDownLow = 1000;
        axis.LinearityDownHigh = 1500;
        axis.Direction = c.direction;
        axis.LinearityStep = c.step;
        axis.PreviousPosition = c.previous;
        axis.Position = c.position;
        uint32_t position = c.position;
        axis.AdjustLinearity(position);
        EXPECT_EQ(position, c.correctedPosition) << c.previous << " -> " << c.position;
        EXPECT_EQ(axis.Position, c.correctedPosition) << c.previous << " -> " << c.position;
        EXPECT_EQ(axis.LinearityStep, c.nextStep) << c.previous << " -> " << c.position;
    }

    // Without a complete window nothing changes.
    CAxisInformation axis;
    axis.LinearityUpLow = 200;
    axis.LinearityDownHigh = 800;
    axis.Direction = CAxisInformation::eDirectionIncreasing;
    axis.LinearityStep = 10;
    axis.PreviousPosition = 300;
    axis.Position = 340;
    uint32_t position = 340;
    axis.AdjustLinearity(position);
    EXPECT_EQ(position, 340u);
    EXPECT_EQ(axis.LinearityStep, 10u);
}

struct SFilter
{
    uint32_t filtered;
    uint32_t position;
    uint32_t a, b;
    uint32_t limit;
    int heavy;
    uint32_t result;
};

TEST(AxisInformationTest, PositionFilterIsHeldNearThePosition)
{
    const SFilter cases[] = {
        // (120 + 300 + 2) / 4 = 105, then held to 115..125.
        {100, 120, 3, 0, 95, 0, 115},
        {100, 120, 3, 0, 50, 0, 105},
        {100, 120, 3, 0, 50, 1, 103},
        {100, 120, 30, 0, 50, 0, 103},
        {100, 120, 30, 0, 50, 1, 101},
        {100, 120, 0, 8, 50, 1, 101},
        {100, 120, 0, 7, 50, 1, 103},
        // A limit above 100 holds the filtered position at the position.
        {100, 120, 0, 0, 150, 0, 120},
        {140, 120, 0, 0, 98, 0, 122},
        // Near 0 the hold window stops at 0 instead of wrapping.
        {10, 20, 0, 0, 32, 0, 13},
        {0, 0, 0, 0, 32, 0, 0},
    };
    for (const SFilter& c : cases)
    {
        CAxisInformation axis;
        axis.FilteredPosition = c.filtered;
        axis.Position = c.position;
        axis.FilterPosCalc(c.a, c.b, c.limit, c.heavy);
        EXPECT_EQ(axis.FilteredPosition, c.result) << c.filtered << " " << c.position << " " << c.limit << " " << c.heavy;
    }
}

TEST(AxisInformationTest, ScalingIsDerivedFromRangesAndResolutions)
{
    CAxisInformation axis;
    axis.ReportedLow = 1000;
    axis.ReportedHigh = 5000;
    axis.ScaledLow = 0;
    axis.ScaledHigh = 2000;
    axis.DotsPerMeter = 80000;
    axis.TargetDotsPerMeter = 94000;

    axis.PrecalculateScaling(1, 1);
    EXPECT_EQ(axis.ScaleFactor, 4096u);
    EXPECT_EQ(axis.CountsPerMeter, 40000u);
    EXPECT_EQ(axis.DPIFactor, 94000u * 8192 / 80000);

    axis.PrecalculateScaling(0, 0);
    EXPECT_EQ(axis.ScaleFactor, 0u);
    EXPECT_EQ(axis.CountsPerMeter, 80000u);
    EXPECT_EQ(axis.DPIFactor, 8192u);

    // An empty reported range scales nothing.
    axis.ReportedHigh = axis.ReportedLow;
    axis.PrecalculateScaling(1, 0);
    EXPECT_EQ(axis.ScaleFactor, 0u);
    EXPECT_EQ(axis.CountsPerMeter, 80000u);

    // A missing resolution takes the target one; with neither, motion stays unscaled.
    axis.DotsPerMeter = 0;
    axis.PrecalculateScaling(0, 1);
    EXPECT_EQ(axis.DotsPerMeter, 94000u);
    EXPECT_EQ(axis.DPIFactor, 8192u);
    axis.DotsPerMeter = 0;
    axis.TargetDotsPerMeter = 0;
    axis.PrecalculateScaling(1, 1);
    EXPECT_EQ(axis.DPIFactor, 8192u);
    EXPECT_EQ(axis.CountsPerMeter, 0u);
}

TEST(AxisInformationTest, CountsToMicronsWithoutAResolutionIsZero)
{
    CAxisInformation axis;
    axis.CountsPerMeter = 94000;
    EXPECT_EQ(axis.CountsToMicrons(94), 1000u);
    EXPECT_EQ(axis.CountsToMicrons(4300), 45744u);
    // The product needs more than 32 bits.
    EXPECT_EQ(axis.CountsToMicrons(100000), 1063829u);
    axis.CountsPerMeter = 0;
    EXPECT_EQ(axis.CountsToMicrons(94), 0u);
}

TEST(AxisInformationTest, InitialMomentumSpeedAveragesTheNewestDeltasUpToAGap)
{
    CAxisInformation axis;
    axis.MomentumHistoryLength = 5;
    axis.MomentumMotionResetHistory();
    EXPECT_EQ(axis.MomentumHistoryCapacity, 5);
    for (int32_t delta : {9, 0, 6, 4})
        axis.MomentumMotionAddDeltaToHistory(delta);
    axis.MomentumRemainder = 77;
    axis.MomentumMotionCalculateInitialSpeed();
    EXPECT_EQ(axis.MomentumSpeed, 1280);
    EXPECT_EQ(axis.MomentumRemainder, 0);

    // The ring wraps: of 1..7 in a five-slot ring the newest five remain; a length of 3 takes 7, 6, 5.
    axis.MomentumMotionResetHistory();
    for (int32_t delta : {1, 2, 3, 4, 5, 6, 7})
        axis.MomentumMotionAddDeltaToHistory(-delta);
    EXPECT_EQ(axis.MomentumHistorySum, 7 + 6 + 5 + 4 + 3);
    axis.MomentumMotionCalculateInitialSpeed();
    EXPECT_EQ(axis.MomentumSpeed, -25 * 256 / 5);
    axis.MomentumHistoryLength = 3;
    axis.MomentumMotionCalculateInitialSpeed();
    EXPECT_EQ(axis.MomentumSpeed, -18 * 256 / 3);

    // A newest delta of 0 means no speed.
    axis.MomentumMotionAddDeltaToHistory(0);
    axis.MomentumMotionCalculateInitialSpeed();
    EXPECT_EQ(axis.MomentumSpeed, 0);

    axis.MomentumHistoryLength = 0;
    axis.MomentumMotionResetHistory();
    axis.MomentumMotionAddDeltaToHistory(12);
    axis.MomentumMotionCalculateInitialSpeed();
    EXPECT_EQ(axis.MomentumSpeed, 0);

    // A length beyond the ring's array is cut to it.
    axis.MomentumHistoryLength = 200;
    axis.MomentumMotionResetHistory();
    EXPECT_EQ(axis.MomentumHistoryCapacity, kHistorySlots);
    for (int32_t i = 0; i < 30; ++i)
        axis.MomentumMotionAddDeltaToHistory(2);
    axis.MomentumMotionCalculateInitialSpeed();
    EXPECT_EQ(axis.MomentumSpeed, 512);
}

struct SExtraction
{
    int32_t speed;
    int32_t remainder;
    int32_t limit;
    int32_t counts;
    int32_t keptRemainder;
};

TEST(AxisInformationTest, MomentumHoldsSmallStepsBackWhileSlowerThanTheLimit)
{
    const SExtraction cases[] = {
        {300, 0, 1000, 0, 300},
        {300, 0, 0, 1, 44},
        {-300, 0, 0, -1, -44},
        {-300, 0, -4096, 0, -300},
        {-300, 0, 4096, -1, -44},
        {300, 0, -4096, 1, 44},
        {100, 0, 4096, 0, 100},
        {100, 200, 4096, 0, 300},
        {5000, 0, 4096, 19, 136},
        {4000, 5000, 8192, 35, 40},
        {4000, 4000, 8192, 0, 8000},
        {4000, 4192, 8192, 32, 0},
        {-4000, -4192, -8192, -32, 0},
    };
    for (const SExtraction& c : cases)
    {
        CAxisInformation axis;
        axis.MomentumSpeed = c.speed;
        axis.MomentumRemainder = c.remainder;
        EXPECT_EQ(axis.MomentumMotionExtractAccumulatedDeltas(c.limit), c.counts) << c.speed << " " << c.remainder << " " << c.limit;
        EXPECT_EQ(axis.MomentumRemainder, c.keptRemainder) << c.speed << " " << c.remainder << " " << c.limit;
    }
}

TEST(AxisInformationTest, MomentumDeceleratesAndBounces)
{
    CAxisInformation axis;
    axis.MomentumSpeed = 1000;
    axis.MomentumMotionDecelerate(5);
    EXPECT_EQ(axis.MomentumSpeed, 950);
    axis.MomentumSpeed = -1001;
    axis.MomentumMotionDecelerate(10);
    EXPECT_EQ(axis.MomentumSpeed, -900);

    axis.MomentumSpeed = 5000;
    axis.MomentumRemainder = 30;
    axis.MomentumMotionBounce(1, 3000);
    EXPECT_EQ(axis.MomentumSpeed, -3000);
    EXPECT_EQ(axis.MomentumRemainder, -30);
    axis.MomentumMotionBounce(0, 4000);
    EXPECT_EQ(axis.MomentumSpeed, -3000);
    axis.MomentumMotionBounce(0, 1000);
    EXPECT_EQ(axis.MomentumSpeed, -1000);
    EXPECT_EQ(axis.MomentumRemainder, -30);
}

struct SRimdrift
{
    uint32_t filteredPosition;
    uint32_t position;
    int proportional;
    int32_t motion;
};

TEST(AxisInformationTest, EdgeMotionPushesTowardTheNearerEdge)
{
    const SRimdrift cases[] = {
        // Between the dead band and the outer bands the push grows with the distance from the centre.
        {300, 300, 1, 100 * -700 * 2 / 2000},
        {1700, 1700, 1, 100 * 700 * 2 / 2000},
        {1400, 1400, 1, 0},
        {489, 489, 1, 0},
        {1900, 1900, 1, 100},
        {50, 50, 1, -100},
        // Beyond the usable area the position is taken at its edge.
        {4000, 4000, 1, 100},
        // Without proportion only the side of the raw position counts.
        {300, 300, 0, -100},
        {1001, 900, 0, -100},
        {900, 1001, 0, 100},
    };
    for (const SRimdrift& c : cases)
    {
        CAxisInformation axis;
        axis.RimdriftActive = 1;
        axis.UsableLow = 0;
        axis.UsableHigh = 2000;
        axis.Center = 1000;
        axis.FilteredPosition = c.filteredPosition;
        axis.Position = c.position;
        axis.RimdriftApply(100, c.proportional);
        EXPECT_EQ(axis.Motion, c.motion) << c.filteredPosition << " " << c.proportional;
    }

    CAxisInformation axis;
    axis.UsableHigh = 2000;
    axis.Center = 1000;
    axis.FilteredPosition = 1900;
    axis.Motion = 5;
    axis.RimdriftApply(100, 1);
    EXPECT_EQ(axis.Motion, 5);

    // A usable area of no width (rim offsets as large as the pad) pushes at full speed.
    axis.RimdriftActive = 1;
    axis.UsableLow = 1000;
    axis.UsableHigh = 1000;
    axis.Center = 200;
    axis.RimdriftApply(100, 1);
    EXPECT_EQ(axis.Motion, 105);
    axis.UsableLow = 1800;
    axis.UsableHigh = 1000;
    axis.Center = 0;
    axis.RimdriftApply(100, 1);
    EXPECT_EQ(axis.Motion, 205);
}

TEST(AxisInformationTest, JitterSuppressDropsOneSmallReversal)
{
    CAxisInformation axis;
    std::vector<int32_t> passed;
    for (int32_t motion : {40, -20, -20, 20, 10, 20, -31, -32, 10, 20, 16})
    {
        axis.Motion = motion;
        axis.JitterSuppress();
        passed.push_back(axis.Motion);
    }
    // The 10 against the direction of the -32 passes unremembered, so the 20 after it is still a
    // reversal.
    EXPECT_EQ(passed, (std::vector<int32_t>{40, 0, -20, 0, 10, 20, 0, -32, 10, 0, 16}));
    EXPECT_EQ(axis.PreviousMotion, 16);
}

TEST(AxisInformationTest, TouchDownAndForcedPositionsRestartTheAxis)
{
    CAxisInformation axis;
    axis.Position = 500;
    axis.PreviousPosition = 1;
    axis.FilteredPosition = 2;
    axis.StrokeStartPosition = 3;
    axis.Motion = 40;
    axis.MotionSum = 9;
    axis.RimdriftLatched = 1;
    axis.Direction = CAxisInformation::eDirectionDecreasing;
    axis.FingerDownInit(0);
    for (uint32_t field : {axis.PreviousPosition, axis.FilteredPosition, axis.PreviousFilteredPosition, axis.MinPosition,
                           axis.MaxPosition, axis.TouchDownPosition})
        EXPECT_EQ(field, 500u);
    EXPECT_EQ(axis.StrokeStartPosition, 3u);
    EXPECT_EQ(axis.Motion, 0);
    EXPECT_EQ(axis.MotionSum, 0);
    EXPECT_EQ(axis.RimdriftLatched, 0u);
    EXPECT_EQ(axis.Direction, CAxisInformation::eDirectionNone);
    axis.FingerDownInit(1);
    EXPECT_EQ(axis.StrokeStartPosition, 500u);

    axis.Motion = 7;
    axis.PreviousMotion = 8;
    axis.RimdriftLatched = 1;
    axis.ForcePosition(700, 1);
    for (uint32_t field : {axis.Position, axis.PreviousPosition, axis.FilteredPosition, axis.PreviousFilteredPosition})
        EXPECT_EQ(field, 700u);
    EXPECT_EQ(axis.Motion, 0);
    EXPECT_EQ(axis.PreviousMotion, 0);
    EXPECT_EQ(axis.RimdriftLatched, 1u);
    axis.ForcePosition(710, 0);
    EXPECT_EQ(axis.RimdriftLatched, 0u);
    EXPECT_EQ(axis.TouchDownPosition, 500u);
}
}
