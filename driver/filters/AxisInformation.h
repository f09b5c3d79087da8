// Per-axis state of the touchpad filter and the rings of recent samples it keeps: ranges and
// scaling, positions, motion, momentum history and edge motion, with the per-axis steps of the
// packet pipeline. Fixed arrays only; nothing here allocates.
#pragma once

#include <cstdint>

// Number of slots in every sample ring.
const uint8_t kHistorySlots = 25;

// A ring of recent samples written backwards: the newest sample sits at Index, the next older at
// Index + 1, wrapping at Capacity.
class CHistoryBuffer
{
public:
    int32_t Samples[kHistorySlots] = {};
    // Sum of the magnitudes of the samples in the ring.
    int32_t Sum = 0;
    // Slots in use, at most kHistorySlots.
    uint8_t Capacity = 0;
    uint8_t Index = 0;

    // Takes a new sample into the slot before the newest, dropping the sample that was there.
    void AddSample(int32_t sample);
    // Every slot 0, sum 0, newest slot 0, the given number of slots in use.
    void Clear(uint8_t capacity);

    // Smallest and largest of the newest sample and the count samples after it in ring order;
    // count 0 gives the newest sample.
    int32_t MinOfRange(uint8_t count) const;
    int32_t MaxOfRange(uint8_t count) const;
};

// Everything the touchpad filter knows about one coordinate axis. Coordinates are in the device's
// coordinate units.
class CAxisInformation
{
public:
    // Direction of the last step.
    enum EDirection : uint32_t
    {
        eDirectionNone = 0,
        eDirectionIncreasing = 1,
        eDirectionDecreasing = 2,
    };

    uint32_t DeviceHigh = 0;
    uint32_t DeviceLow = 0;
    uint32_t DeviceCenter = 0;
    uint32_t ReportedHigh = 0;
    uint32_t ReportedLow = 0;
    uint32_t ScaledLow = 0;
    uint32_t ScaledHigh = 0;
    // Scaled range over reported range times 8192; 0 without coordinate scaling.
    uint32_t ScaleFactor = 0;
    // Target resolution over the axis resolution times 8192; 8192 without same-resolution scaling.
    uint32_t DPIFactor = 0;
    // The axis resolution in counts per meter.
    uint32_t DotsPerMeter = 0;
    // The resolution after coordinate scaling.
    uint32_t CountsPerMeter = 0;
    // The common resolution of same-resolution scaling.
    uint32_t TargetDotsPerMeter = 0;
    uint32_t UsableHigh = 0;
    uint32_t UsableLow = 0;

    // Edge-motion border lines and their exit lines 160 counts further inside, and the Y axis's
    // vertical-scroll border lines; may be negative.
    int32_t BorderHighLine = 0;
    int32_t BorderLowLine = 0;
    int32_t VertBorderHighLine = 0;
    int32_t VertBorderLowLine = 0;
    int32_t BorderHighExitLine = 0;
    int32_t BorderLowExitLine = 0;

    // Windows in which decreasing and increasing steps are limited; a window needs both bounds
    // non-zero.
    uint32_t LinearityDownLow = 0;
    uint32_t LinearityDownHigh = 0;
    uint32_t LinearityUpLow = 0;
    uint32_t LinearityUpHigh = 0;
    // Running step size of the linearity correction.
    uint32_t LinearityStep = 0;

    uint32_t Center = 0;
    uint32_t StrokeStartPosition = 0;
    uint32_t TouchDownPosition = 0;
    // Where the finger was when a force click started.
    uint32_t ForceClickStartPosition = 0;
    // Raw position of the current packet, after the linearity correction.
    uint32_t Position = 0;
    uint32_t MaxPosition = 0;
    uint32_t MinPosition = 0;
    uint32_t PreviousPosition = 0;
    uint32_t FilteredPosition = 0;
    // Per-axis values kept for the multi-finger and motion code.
    uint32_t AuxiliaryWords[3] = {};

    // Ring of recent motion deltas, written like a CHistoryBuffer.
    int32_t MomentumHistory[kHistorySlots] = {};
    int32_t MomentumHistorySum = 0;
    uint8_t MomentumHistoryCapacity = 0;
    uint8_t MomentumHistoryIndex = 0;
    // Speed and the fraction carried between ticks, in 1/256 count.
    int32_t MomentumSpeed = 0;
    int32_t MomentumRemainder = 0;
    // Deltas averaged for the initial speed.
    uint8_t MomentumHistoryLength = 0;
    uint32_t MomentumMotionThreshold = 0;
    uint32_t MomentumBounceSpeed = 0;

    uint32_t SnapshotPosition = 0;
    uint32_t PreviousFilteredPosition = 0;
    // Slow average of the filtered position for the recalibration check.
    uint32_t AveragePosition = 0;
    uint32_t RimdriftLatched = 0;
    uint32_t RimdriftActive = 0;
    uint32_t Direction = eDirectionNone;
    // Motion of the current packet in output units times 16.
    int32_t Motion = 0;
    // Motion remembered by JitterSuppress.
    int32_t PreviousMotion = 0;
    // Output deltas summed while the finger is down, within -255..255.
    int32_t MotionSum = 0;

    // Starts a touch at Position; with setStroke the stroke starts there too.
    void FingerDownInit(int setStroke);
    // Limits a step inside the linearity windows to the running step; position and Position take
    // the corrected value.
    void AdjustLinearity(uint32_t& position);
    // A motion value in output counts.
    int32_t ApplyScaleAndDPIFactors(int32_t value) const;
    // The step from PreviousPosition to Position times gain / 16, signed, in output counts.
    int32_t ScaleByGain(uint32_t gain) const;
    // Speed magnitude of the current step; the first step after a reversal has none.
    int32_t SpeedCalc();
    // n counts in microns; 0 when the resolution is unknown.
    uint32_t CountsToMicrons(uint32_t n) const;
    // Low-pass filter of the position: heavier when a and b differ by more than 7 and when heavy is
    // set, held within 100 - limit of the position.
    void FilterPosCalc(uint32_t a, uint32_t b, uint32_t limit, int heavy);

    void MomentumMotionAddDeltaToHistory(int32_t delta);
    void MomentumMotionResetHistory();
    void MomentumMotionCalculateInitialSpeed();
    void MomentumMotionDecelerate(uint32_t percent);
    // Whole counts to move this tick; small steps are held back while the speed is below limit.
    int32_t MomentumMotionExtractAccumulatedDeltas(int32_t limit);
    void MomentumMotionBounce(int reverse, int32_t limit);

    // Adds the edge-motion contribution to Motion while RimdriftActive.
    void RimdriftApply(int32_t speed, int proportional);
    // Drops a small step against the previous direction.
    void JitterSuppress();
    void ForcePosition(uint32_t position, int keepLatch);
    // Derives ScaleFactor, CountsPerMeter and DPIFactor from the ranges and resolutions.
    void PrecalculateScaling(int scaleCoordinates, int sameResolution);
};
