// The driver's own pointer acceleration: a piecewise-linear transfer curve from input speed to
// output speed in 16.16 fixed point. Its output side follows the screen's vertical dots per inch,
// its steepness the X server's acceleration setting; fractions of a count carry over from one
// packet to the next.
#pragma once

#include "FixedPoint.h"

#include <cstdint>

class CPointerBallistics
{
public:
    static const int kCurvePoints = 6;
    static const int kSpeedBands = 4;

    // Speed bands: the first band whose bound is above the server's acceleration ratio (compared
    // as unsigned raw words) gives its factor.
    static const CFixedPoint s_SpeedBandBound[kSpeedBands];
    static const CFixedPoint s_SpeedBandFactor[kSpeedBands];
    // The curve's base points, before input scaling and before the screen and speed factors.
    static const CFixedPoint s_CurveInput[kCurvePoints];
    static const CFixedPoint s_CurveOutput[kCurvePoints];

    CPointerBallistics() = default;

    // The input scale k; the owner sets it when it is made.
    void SetInputScale(CFixedPoint scale) { m_InputScale = scale; }
    CFixedPoint GetInputScale() const { return m_InputScale; }

    // Recomputes the curve for the speed factor and the screen's present vertical resolution.
    void ComputeTransferTable(CFixedPoint factor);
    // The gain for a motion of (x, y) counts: the curve's output speed over the input speed.
    CFixedPoint ComputeAccelerationMultiple(CFixedPoint x, CFixedPoint y) const;
    // Replaces x and y by the accelerated motion plus the carried fractions, and carries the new
    // fractions. The curve is rebuilt first when the server's acceleration, the screen's vertical
    // resolution or the input scale differs from what it was built for. The threshold is not used.
    // Returns 1.
    int ComputeAcceleration(CFixedPoint& x, CFixedPoint& y, int numerator, int denominator, int threshold);

    // The factor of the band that the server's acceleration numerator / denominator falls in.
    static CFixedPoint SpeedFactor(int numerator, int denominator);

    // Point i (0 to 5) of the curve: input speed and output speed.
    CFixedPoint GetCurveInput(int i) const { return m_Curve[i].x; }
    CFixedPoint GetCurveOutput(int i) const { return m_Curve[i].y; }
    CFixedPoint GetCarriedX() const { return m_CarriedX; }
    CFixedPoint GetCarriedY() const { return m_CarriedY; }

    // Motion is bounded to what the fixed-point word holds as whole counts, in and out.
    static const int32_t kMaxCounts = 32767;

private:
    struct SCurvePoint
    {
        CFixedPoint x;
        CFixedPoint y;
    };

    void BuildTransferTable(CFixedPoint factor, int vertical);

    SCurvePoint m_Curve[kCurvePoints];
    // The slope of the segment that ends at each point (raw 16.16, in 64 bits), from the curve.
    int64_t m_SegmentSlope[kCurvePoints] = {};
    // What the curve was last built from by ComputeAcceleration; a curve built for a given factor
    // matches no acceleration, so the next motion rebuilds it.
    bool m_bCurveFromAcceleration = false;
    int m_CurveNumerator = 0;
    int m_CurveDenominator = 0;
    int m_CurveVertical = 0;
    int32_t m_CurveInputScale = 0;
    CFixedPoint m_CarriedX;
    CFixedPoint m_CarriedY;
    CFixedPoint m_InputScale;
};
