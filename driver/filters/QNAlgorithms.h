// The algorithms of the Nublet stick filter: how the force on the stick (X, Y) and the pressure on
// its top (Z) become pointer motion and clicks.
//
// Two sets, chosen by the filter's ballistics kind: the Orvane set (a piecewise transfer function
// over the force, and press-to-select from the shape of the Z signal, which may ask the filter to
// take back the motion that led into a click), and the CQN set (an acceleration curve, a smoothing
// step, and tap and drag from Z pulses). All arithmetic is integer; divisions truncate toward zero.
// Motion is left in the packet's DeltaX and DeltaY in 1/256 counts; a click is eFSLeftDecoded.
#pragma once

#include "ProcessedPacket.h"

#include <cstdint>

class CFilterDevice;

// Angle, roughly in degrees, of the slope v/10; the value wraps modulo 127.
int ArcTanValue(int v);
// The acceleration curve at i (i above 255 reads the last entry, below 0 the first).
int S16(int i);

extern const uint8_t ArcTanTable[28];
extern const uint8_t S16Table[256];

// The packet's unroll request: how many queued packets, the packet itself first, the filter is to
// take back before it delivers the click. Kept in the packet's filter word.
uint32_t GetUnrollRequest(const SProcessedPacket* packet);
void SetUnrollRequest(SProcessedPacket* packet, uint32_t request);

class COrvaneAlgorithms
{
public:
    // Rows of the tables by time constant index, and of the plateau factors.
    static constexpr uint32_t kTimeConstants = 9;
    static constexpr uint32_t kPlateauFactors = 5;
    static constexpr uint32_t kSensitivities = 9;
    static const int s_BaselineRateDivisor[kTimeConstants];
    static const int s_TurnThreshold[kTimeConstants];
    static const int s_HoldCount[kTimeConstants];
    static const int s_LowerMargin[kTimeConstants];
    static const int s_UpperMargin[kTimeConstants];
    static const int s_UpperPlateauFactor[kPlateauFactors];

    COrvaneAlgorithms();

    void Init();
    // Motion from force, scaled by the device's stick sensitivity table.
    void ApplyOrvaneBallistics(SProcessedPacket* packet, uint32_t sensitivity, uint32_t plateau, CFilterDevice* device);
    static int OrvaneTransferFunction(uint32_t magnitude, uint32_t plateau);
    // Press-to-select from the Z signal; may set the packet's unroll request. Returns 1.
    int HandleOrvane(SProcessedPacket* packet, uint32_t timeConstant, int drag, int forcedPress, int palmNear);
    // After a press or release: the unroll request asked of the packet (0 for none).
    int CalcUnrollingAmount(SProcessedPacket* packet, int drag);

    int32_t m_lSlopeCoefficient;
    int32_t m_lSlopeDivisor;
    int32_t m_lUpperBound;
    int32_t m_lLowerBound;
    int32_t m_bTracking;
    // 0 idle, 1 to 4 motion hold after a click, 5 count-down.
    int32_t m_lPhase;
    int32_t m_lLateralRatio;
    // A slow average of -Z.
    int32_t m_lBaseline;
    // The largest -Z seen; never reset.
    int32_t m_lDeepest;
    int32_t m_bPressed;
    int32_t m_bDragLock;
    int32_t m_bForcedPress;
    int32_t m_lCount;
    uint32_t m_ulPreviousTimeStamp;
    int32_t m_lPreviousMagnitude;
    // Rings of -Z, its slope and its turn (one position for the three), and of the motion.
    int32_t m_lZRing[5];
    int32_t m_lSlopeRing[5];
    int32_t m_lTurnRing[5];
    uint32_t m_ulRingPosition;
    int32_t m_lDeltaXRing[10];
    int32_t m_lDeltaYRing[10];
    uint32_t m_ulMotionRingPosition;
};

class CQNBallistics
{
public:
    static constexpr uint32_t kGains = 9;
    static const int s_Gain[kGains];

    CQNBallistics();

    void Apply(SProcessedPacket* packet, uint32_t setting, uint32_t sensitivity);
    // Three parts of this packet's motion and one of the last packet's.
    void WinXPAccelFix(SProcessedPacket* packet);

    int32_t m_lMemoryX;
    int32_t m_lMemoryY;
    int32_t m_lPreviousAcceleration;
};

class CQNTapAndDrag
{
public:
    static constexpr uint32_t kTimeConstants = 9;
    static const int s_AverageWeight[kTimeConstants];
    static const int s_PressMargin[kTimeConstants];
    static const int s_MinimumPeak[kTimeConstants];
    static const int s_Hysteresis[kTimeConstants];
    static const int s_DragThreshold[kTimeConstants];
    // Sideways motion a tap may collect, in 1/256 counts.
    static constexpr int32_t kTapMotionLimit = 2304;

    CQNTapAndDrag();

    // Taps and drags from Z pulses. Returns 0.
    int Handle(SProcessedPacket* packet, uint32_t timeConstant, int drag, int palmNear);

    int32_t m_lAverageZ;
    // Packets after a press start within which a tap counts.
    int32_t m_lCounterLimit;
    int32_t m_lCounter;
    int32_t m_lPeakZ;
    int32_t m_lPreviousZ;
    int32_t m_lDragAccumulator;
    int32_t m_bDragging;
    int32_t m_lCollectedX;
    int32_t m_lCollectedY;
};
