#include "AxisInformation.h"

namespace
{
inline int64_t Abs64(int64_t value)
{
    return value < 0 ? -value : value;
}

// Low 32 bits of a wider intermediate, as the 32-bit words of the record keep them.
inline int32_t Low32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The slot after slot in ring order. A ring never reaches past its array, whatever its capacity
// field says.
inline uint8_t NextSlot(uint8_t slot, uint8_t capacity)
{
    uint8_t limit = capacity < kHistorySlots ? capacity : kHistorySlots;
    return static_cast<uint8_t>(slot + 1 < limit ? slot + 1 : 0);
}

inline uint8_t FirstSlot(uint8_t index)
{
    return index < kHistorySlots ? index : 0;
}

// Writes sample into the slot before the newest (the ring runs backwards). A ring with no slots in
// use keeps nothing.
void AddToRing(int32_t* samples, int32_t& sum, uint8_t capacity, uint8_t& index, int32_t sample)
{
    uint8_t limit = capacity < kHistorySlots ? capacity : kHistorySlots;
    if (limit == 0)
        return;
    uint8_t slot = FirstSlot(index);
    slot = static_cast<uint8_t>(slot == 0 || slot >= limit ? limit - 1 : slot - 1);
    sum = Low32(static_cast<int64_t>(sum) + Abs64(sample) - Abs64(samples[slot]));
    samples[slot] = sample;
    index = slot;
}

bool WindowConfigured(uint32_t low, uint32_t high)
{
    return low != 0 && high != 0;
}
}

void CHistoryBuffer::AddSample(int32_t sample)
{
    AddToRing(Samples, Sum, Capacity, Index, sample);
}

void CHistoryBuffer::Clear(uint8_t capacity)
{
    for (int32_t& sample : Samples)
        sample = 0;
    Sum = 0;
    Capacity = capacity;
    Index = 0;
}

int32_t CHistoryBuffer::MinOfRange(uint8_t count) const
{
    uint8_t slot = FirstSlot(Index);
    int32_t least = Samples[slot];
    for (unsigned i = 0; i < count; ++i)
    {
        slot = NextSlot(slot, Capacity);
        if (Samples[slot] < least)
            least = Samples[slot];
    }
    return least;
}

int32_t CHistoryBuffer::MaxOfRange(uint8_t count) const
{
    uint8_t slot = FirstSlot(Index);
    int32_t most = Samples[slot];
    for (unsigned i = 0; i < count; ++i)
    {
        slot = NextSlot(slot, Capacity);
        if (Samples[slot] > most)
            most = Samples[slot];
    }
    return most;
}

void CAxisInformation::FingerDownInit(int setStroke)
{
    RimdriftLatched = 0;
    Motion = 0;
    MotionSum = 0;
    Direction = eDirectionNone;
    PreviousPosition = Position;
    FilteredPosition = Position;
    PreviousFilteredPosition = Position;
    MinPosition = Position;
    MaxPosition = Position;
    TouchDownPosition = Position;
    if (setStroke)
        StrokeStartPosition = Position;
}

void CAxisInformation::AdjustLinearity(uint32_t& position)
{
    bool downWindow = WindowConfigured(LinearityDownLow, LinearityDownHigh);
    bool upWindow = WindowConfigured(LinearityUpLow, LinearityUpHigh);
    if (!downWindow && !upWindow)
        return;

    bool increasing = PreviousPosition < Position;
    uint32_t direction = increasing ? eDirectionIncreasing : eDirectionDecreasing;
    uint32_t step = increasing ? Position - PreviousPosition : PreviousPosition - Position;
    if (direction != Direction || LinearityStep == 0)
    {
        LinearityStep = step;
        return;
    }

    bool inWindow = increasing ? upWindow && Position >= LinearityUpLow && Position <= LinearityUpHigh
                               : downWindow && Position >= LinearityDownLow && Position <= LinearityDownHigh;
    if (!inWindow)
    {
        LinearityStep = static_cast<uint32_t>((static_cast<uint64_t>(step) + LinearityStep) / 2);
        return;
    }
    if (step > LinearityStep)
    {
        Position = increasing ? PreviousPosition + LinearityStep : PreviousPosition - LinearityStep;
        position = Position;
    }
}

int32_t CAxisInformation::ApplyScaleAndDPIFactors(int32_t value) const
{
    int64_t scaled = static_cast<int64_t>(value) * DPIFactor / 8192;
    if (ScaleFactor != 0)
        scaled = scaled * 8192 / static_cast<int64_t>(ScaleFactor);
    return Low32(scaled);
}

int32_t CAxisInformation::ScaleByGain(uint32_t gain) const
{
    int64_t step = Abs64(static_cast<int64_t>(Position) - PreviousPosition);
    uint32_t scaled = static_cast<uint32_t>((static_cast<uint64_t>(gain) * static_cast<uint64_t>(step) + 8) / 16);
    int32_t signedStep = Position < PreviousPosition ? -static_cast<int32_t>(scaled) : static_cast<int32_t>(scaled);
    return ApplyScaleAndDPIFactors(signedStep);
}

int32_t CAxisInformation::SpeedCalc()
{
    int32_t step = Low32(Abs64(static_cast<int64_t>(Position) - PreviousPosition));
    int32_t speed = step;
    if (Position > PreviousPosition)
    {
        if (Direction == eDirectionDecreasing)
            speed = 0;
        Direction = eDirectionIncreasing;
    }
    else if (Position < PreviousPosition)
    {
        if (Direction == eDirectionIncreasing)
            speed = 0;
        Direction = eDirectionDecreasing;
    }
    return ApplyScaleAndDPIFactors(speed);
}

uint32_t CAxisInformation::CountsToMicrons(uint32_t n) const
{
    // The resolution comes from settings and can be 0; a division by it would kill the X server.
    if (CountsPerMeter == 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(n) * 1000000u / CountsPerMeter);
}

void CAxisInformation::FilterPosCalc(uint32_t a, uint32_t b, uint32_t limit, int heavy)
{
    uint32_t p = Position;
    uint32_t f = FilteredPosition;
    bool changing = Abs64(static_cast<int64_t>(a) - b) > 7;
    if (changing)
        f = heavy ? (p + 15 * f + 8) / 16 : (p + 7 * f + 4) / 8;
    else
        f = heavy ? (p + 7 * f + 4) / 8 : (p + 3 * f + 2) / 4;

    uint32_t hold = limit <= 100 ? 100 - limit : 0;
    // Near 0 the lower bound is 0: p - hold would wrap and drag the position to the top of the
    // range.
    uint32_t lower = p >= hold ? p - hold : 0;
    uint32_t upper = p + hold;
    if (f < lower)
        f = lower;
    else if (f > upper)
        f = upper;
    FilteredPosition = f;
}

void CAxisInformation::MomentumMotionAddDeltaToHistory(int32_t delta)
{
    AddToRing(MomentumHistory, MomentumHistorySum, MomentumHistoryCapacity, MomentumHistoryIndex, delta);
}

void CAxisInformation::MomentumMotionResetHistory()
{
    // The length is a setting; the ring has no more slots than its array.
    MomentumHistoryCapacity = MomentumHistoryLength < kHistorySlots ? MomentumHistoryLength : kHistorySlots;
    MomentumHistoryIndex = 0;
    MomentumHistorySum = 0;
    for (int32_t& delta : MomentumHistory)
        delta = 0;
    MomentumSpeed = 0;
    MomentumRemainder = 0;
}

void CAxisInformation::MomentumMotionCalculateInitialSpeed()
{
    MomentumRemainder = 0;
    MomentumSpeed = 0;
    if (MomentumHistoryLength == 0 || MomentumHistoryCapacity == 0)
        return;

    uint8_t capacity = MomentumHistoryCapacity < kHistorySlots ? MomentumHistoryCapacity : kHistorySlots;
    uint8_t slot = FirstSlot(MomentumHistoryIndex);
    int64_t sum = 0;
    int64_t summed = 0;
    while (summed < MomentumHistoryLength && summed < capacity)
    {
        int32_t delta = MomentumHistory[slot];
        if (delta == 0)
            break;
        sum += delta;
        ++summed;
        slot = NextSlot(slot, capacity);
    }
    if (summed != 0)
        MomentumSpeed = Low32(sum * 256 / summed);
}

void CAxisInformation::MomentumMotionDecelerate(uint32_t percent)
{
    MomentumSpeed = Low32((100 - static_cast<int64_t>(percent)) * MomentumSpeed / 100);
}

int32_t CAxisInformation::MomentumMotionExtractAccumulatedDeltas(int32_t limit)
{
    int64_t accumulated = static_cast<int64_t>(MomentumRemainder) + MomentumSpeed;
    int64_t whole = accumulated / 256;
    bool signOfLimit = limit >= 0 ? whole > 0 : whole < 0;
    if (Abs64(MomentumSpeed) < Abs64(limit) && signOfLimit && whole >= -31 && whole <= 31)
    {
        MomentumRemainder = Low32(accumulated);
        return 0;
    }
    MomentumRemainder = Low32(accumulated - whole * 256);
    return Low32(whole);
}

void CAxisInformation::MomentumMotionBounce(int reverse, int32_t limit)
{
    if (reverse)
    {
        MomentumSpeed = Low32(-static_cast<int64_t>(MomentumSpeed));
        MomentumRemainder = Low32(-static_cast<int64_t>(MomentumRemainder));
    }
    int64_t high = limit;
    int64_t low = -static_cast<int64_t>(limit);
    if (MomentumSpeed > high)
        MomentumSpeed = Low32(high);
    else if (MomentumSpeed < low)
        MomentumSpeed = Low32(low);
}

void CAxisInformation::RimdriftApply(int32_t speed, int proportional)
{
    if (!RimdriftActive)
        return;
    if (!proportional)
    {
        Motion = Low32(Position > Center ? static_cast<int64_t>(Motion) + speed : static_cast<int64_t>(Motion) - speed);
        return;
    }

    uint32_t p = FilteredPosition;
    if (p < UsableLow)
        p = UsableLow;
    if (p > UsableHigh)
        p = UsableHigh;
    int64_t offset = static_cast<int64_t>(p) - Center;
    // Signed, so that a usable range narrower than the bands (or none at all) pushes at full speed
    // instead of dividing by it.
    int64_t range = static_cast<int64_t>(UsableHigh) - UsableLow;
    if (offset >= -511 && offset <= 511)
        return;
    int64_t motion = Motion;
    if (Abs64(offset) > range / 2 - 256)
        motion += offset > 0 ? speed : -static_cast<int64_t>(speed);
    else
        motion += static_cast<int64_t>(speed) * offset * 2 / range;
    Motion = Low32(motion);
}

void CAxisInformation::JitterSuppress()
{
    int32_t m = Motion;
    int64_t size = Abs64(m);
    bool sameDirection = (m > 0 && PreviousMotion > 0) || (m < 0 && PreviousMotion < 0);
    if (size >= 32 || sameDirection)
    {
        PreviousMotion = m;
    }
    else if (size >= 16)
    {
        PreviousMotion = m;
        Motion = 0;
    }
}

void CAxisInformation::ForcePosition(uint32_t position, int keepLatch)
{
    Position = position;
    PreviousPosition = position;
    FilteredPosition = position;
    PreviousFilteredPosition = position;
    Motion = 0;
    PreviousMotion = 0;
    if (!keepLatch)
        RimdriftLatched = 0;
}

void CAxisInformation::PrecalculateScaling(int scaleCoordinates, int sameResolution)
{
    if (DotsPerMeter == 0)
        DotsPerMeter = TargetDotsPerMeter;

    if (!scaleCoordinates || ReportedHigh == ReportedLow)
    {
        ScaleFactor = 0;
        CountsPerMeter = DotsPerMeter;
    }
    else
    {
        uint64_t range = static_cast<uint32_t>(ScaledHigh - ScaledLow);
        uint64_t span = static_cast<uint32_t>(ReportedHigh - ReportedLow);
        ScaleFactor = static_cast<uint32_t>(range * 8192 / span);
        CountsPerMeter = static_cast<uint32_t>(DotsPerMeter * range / span);
    }

    // Without any resolution there is nothing to match: keep motion unscaled rather than divide by 0.
    if (sameResolution && DotsPerMeter != 0)
        DPIFactor = static_cast<uint32_t>(static_cast<uint64_t>(TargetDotsPerMeter) * 8192 / DotsPerMeter);
    else
        DPIFactor = 8192;
}
