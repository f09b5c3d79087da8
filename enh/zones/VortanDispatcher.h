// The circular-scroll detector a slider zone carries as its second base. It turns circular finger
// motion into signed scroll amounts in integer arithmetic: motion directions are quantised to eight
// octants, a direction tracker commits a new octant only when enough motion supports it, the
// motion along the committed octant feeds an angle accumulator, and the accumulator pays out whole
// units by a shift. Touchpads circle on a ring or an edge strip (mouse mode 0); mouse-like devices
// circle with a finger (mode 4) or while a button of the modal indicator is held (modes 1, 2, 3).
#pragma once

#include <cstdint>

class CZoneDevice;
class IQelPacket;

class CVortanDispatcher
{
public:
    // Shapes of the detector's area: a strip, a ring, free.
    static constexpr uint32_t kStrip = 0;
    static constexpr uint32_t kRing = 1;
    static constexpr uint32_t kFree = 2;
    // States: idle, armed, circling (not yet confirmed), scrolling, ended (until the touch ends).
    static constexpr uint32_t kIdleState = 0;
    static constexpr uint32_t kArmedState = 1;
    static constexpr uint32_t kCirclingState = 2;
    static constexpr uint32_t kScrollingState = 3;
    static constexpr uint32_t kEndedState = 4;
    // The octant of no motion.
    static constexpr int kNoOctant = 8;

    explicit CVortanDispatcher(CZoneDevice* device = nullptr) : m_pVortanDevice(device) {}
    virtual ~CVortanDispatcher() {}

    // ---- Set-up ----

    // Modes 0 and 4 are the finger modes (allowance 36, bias 1, shift 14); the button-held modes
    // track with allowance 7, bias 0 and shift 10.
    void SetMouseMode(uint32_t mode);
    void SetCentreAndShape(uint32_t shape, int32_t centreX, int32_t centreY, int32_t tolerance)
    {
        m_ulShape = shape, m_lCentreX = centreX, m_lCentreY = centreY, m_lRadiusTolerance = tolerance;
    }
    // horizontal is the zone's own; it is inverted when the axes are swapped.
    void SetRegion(int horizontal, int32_t loX, int32_t hiX, int32_t loY, int32_t hiY, int swapped, uint32_t resetX,
                   uint32_t resetY);
    void SetScale(int32_t scale) { m_lScale = scale; }
    void SetModalIndicator(uint32_t value) { m_ulModalIndicator = value; }

    // ---- Steps: the signed scroll amount of one packet (0 for none) ----

    // The touchpad step: a ring around the centre, the free shape or an edge strip.
    int StepMode0(IQelPacket* packet, int twoFingers, int reversed, int buttonZone);
    // Circling with a finger on a mouse-like device.
    int StepMode4(IQelPacket* packet);
    // Circling while a button of the modal indicator is held; mode 1 follows reversals.
    int StepMode1(IQelPacket* packet) { return ButtonHeldStep(packet, true); }
    int StepMode2(IQelPacket* packet) { return ButtonHeldStep(packet, false); }
    // Ends the circle: 0 when idle, 4 in the ended state (no end callback), else the end callback is
    // made and 0 returned.
    int Stop(IQelPacket* packet);
    // A second finger arrived: the circle ends.
    void TwoFingerNotice(IQelPacket* packet);

    uint32_t GetDetectorState() const { return m_ulDetectorState; }
    int32_t GetRotationSense() const { return m_lRotationSense; }
    uint32_t GetOutputCount() const { return m_ulOutputCount; }
    // What the slider zone handed over: the shape, centre, minimum step and resolution flag.
    uint32_t GetDetectorShape() const { return m_ulShape; }
    int32_t GetDetectorCentreX() const { return m_lCentreX; }
    int32_t GetDetectorCentreY() const { return m_lCentreY; }
    int32_t GetMinimumStep() const { return m_lMinimumStep; }
    int32_t IsStandardResolution() const { return m_bStandardResolution; }

    // ---- Geometry of the octants (Y points up, counter-clockwise from north) ----

    // 0 north, 1 north-west, 2 west, ... 7 north-east; 8 for no motion.
    static int OctantOf(int64_t x, int64_t y);
    // The turn from octant b to octant a, -4 to 4.
    static int Turn(int a, int b);
    static int64_t Along(int octant, int64_t x, int64_t y);
    static int64_t Across(int octant, int64_t x, int64_t y);
    static int64_t AxisComponent(int octant, int64_t x, int64_t y);

    // The detector's callbacks, answered by the zone that carries it.
    virtual int OnVortanAcquire() { return 1; }
    virtual int OnVortanStart(IQelPacket* packet) { return (void)packet, 1; }
    virtual void OnVortanEnd(IQelPacket* packet) { (void)packet; }

    // ---- Building blocks, open to the tests ----

    // The packet's motion: horizontal and vertical motion, or (deltas set) dX and dY; from finger 1's
    // last packet when the packet says the second finger moves. 0 without a packet.
    void GetMotion(IQelPacket* packet, bool deltas, int32_t* dx, int32_t* dy) const;
    // Motion scaled to the standard resolution when the flag is set.
    void ApplyStandardResolution(int32_t* dx, int32_t* dy) const;
    bool IsInRegion(int32_t x, int32_t y) const;
    bool CanConfirm(int32_t x, int32_t y, int buttonZone) const;
    void ResetTracker(int32_t sense, int64_t x, int64_t y, int32_t multiplier, int32_t allowance);
    // The direction tracker: the octant the motion supports now (not stored).
    int TrackOctant(int64_t x, int64_t y);
    // TrackOctant with the sense rules; stores the octant.
    int TrackTurn(int64_t x, int64_t y);
    // Whole units out of the accumulator; the remainder keeps its sign.
    int32_t PayOut();

    CZoneDevice* m_pVortanDevice;
    uint32_t m_ulDetectorState = kIdleState;
    int32_t m_lRotationSense = 0;
    // The smallest step in device units, and whether steps are scaled to a standard resolution.
    int32_t m_lMinimumStep = 3;
    int32_t m_bStandardResolution = 1;
    int32_t m_bHorizontal = 0;
    int32_t m_lOutputMultiplier = 1;
    int32_t m_bSwapped = 0;
    int32_t m_lLoX = 0;
    int32_t m_lHiX = 0;
    int32_t m_lLoY = 0;
    int32_t m_lHiY = 0;
    int32_t m_lCentreX = 0;
    int32_t m_lCentreY = 0;
    uint32_t m_ulShape = kStrip;
    uint32_t m_ulMouseMode = 0;
    int32_t m_lRadiusTolerance = 40;
    uint32_t m_ulModalIndicator = 0;
    int32_t m_lStartX = 0;
    int32_t m_lStartY = 0;
    int32_t m_lOutwardMeasure = 0;
    int64_t m_llAngle = 0;
    int32_t m_lLastOutput = 0;
    int32_t m_lScale = 608;
    int32_t m_lShift = 14;
    uint32_t m_ulOutputCount = 0;
    int32_t m_lTotal = 0;
    uint32_t m_ulLastKernelTime = 0xFFFFFFFFu;
    int m_lOctant = 0;
    int32_t m_lSenseLock = 8;
    int32_t m_lTurnSum = 0;
    int32_t m_lLastTurn = 0;
    int64_t m_llDrift = 0;
    int64_t m_llTypicalStep = 0;
    int32_t m_lAllowance = 36;
    int32_t m_lBias = 1;
    int32_t m_lStartAllowance = 0;
    int64_t m_llSumX = 0;
    int64_t m_llSumY = 0;
    int64_t m_llTravel = 0;
    uint32_t m_ulResetX = 0;
    uint32_t m_ulResetY = 0;

private:
    // The end of a circle: the end callback unless it had ended already, idle, counters cleared.
    void EndCircle(IQelPacket* packet);
    // The step of mode 0 without the output count.
    int32_t TouchpadStep(IQelPacket* packet, int twoFingers, int reversed, int buttonZone);
    int32_t FingerStep(IQelPacket* packet);
    int ButtonHeldStep(IQelPacket* packet, bool followReversals);
    int32_t ButtonHeldScroll(IQelPacket* packet, int32_t dx, int32_t dy, bool followReversals);
    // Starts a touchpad circle by the shape; false when the strip keeps its tracker (two fingers
    // at a left strip).
    void StartTouchpadCircle(int32_t x, int32_t y, int twoFingers, int reversed);
    // Refuses the circle: end callback unless idle or ended, then the ended state.
    void Refuse(IQelPacket* packet);
    void ClearTracker();
};
