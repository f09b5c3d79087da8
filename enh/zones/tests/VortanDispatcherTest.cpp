// The circular-scroll detector on its own: the octant geometry, the pay-out, and scripted strokes of
// every step variant against a detector that records its callbacks.
#include "VortanDispatcher.h"

#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "StrokeScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kCentreX = 3456;
constexpr int32_t kCentreY = 2944;
constexpr uint32_t kFinger = eFSFingerDown;

// The motion from one angle to another (degrees, counter-clockwise positive) on a circle.
void ArcStep(double radius, double from, double to, int* dx, int* dy)
{
    *dx = static_cast<int>(std::lround(radius * (std::cos(to * kPi / 180) - std::cos(from * kPi / 180))));
    *dy = static_cast<int>(std::lround(radius * (std::sin(to * kPi / 180) - std::sin(from * kPi / 180))));
}

class CRecordingDetector : public CVortanDispatcher
{
public:
    int OnVortanAcquire() override { return ++m_lAcquires, m_lAcquireAnswer; }
    int OnVortanStart(IQelPacket*) override { return ++m_lStarts, m_lStartAnswer; }
    void OnVortanEnd(IQelPacket*) override { ++m_lEnds; }

    int m_lAcquireAnswer = 1;
    int m_lStartAnswer = 1;
    int m_lAcquires = 0;
    int m_lStarts = 0;
    int m_lEnds = 0;
};

class VortanDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Motion is taken as it comes: no device, no standard resolution.
        m_Detector.m_bStandardResolution = 0;
    }
    void TearDown() override
    {
        for (IQelPacket* packet : m_Packets)
            packet->Release();
    }

    IQelPacket* Packet(int x, int y, int mx, int my, uint32_t fingerState = kFinger, int buttons = 0, uint32_t time = 0)
    {
        SStrokeRow row;
        row.x = x, row.y = y, row.mx = mx, row.my = my, row.dx = mx, row.dy = my;
        row.fingerState = fingerState, row.buttons = buttons, row.time = time, row.fingers = fingerState ? 1 : 0;
        m_Packets.push_back(CStrokeScript::MakePacket(row));
        return m_Packets.back();
    }
    IQelPacket* Lift() { return Packet(0, 0, 0, 0, 0); }

    // A vertical ring zone right of the centre: the inner radius is 1000.
    void Ring()
    {
        m_Detector.SetMouseMode(0);
        m_Detector.SetCentreAndShape(CVortanDispatcher::kRing, kCentreX, kCentreY, 40);
        m_Detector.SetRegion(0, kCentreX + 1000, 6800, 0, 6000, 0, 0, 0);
    }
    // Steps of a circle of radius around the centre from one angle to another (degrees,
    // counter-clockwise positive), each step's output in order.
    std::vector<int> Circle(double radius, double from, double to, double step)
    {
        std::vector<int> outputs;
        const double direction = to > from ? 1.0 : -1.0;
        int x = kCentreX + static_cast<int>(std::lround(radius * std::cos(from * kPi / 180)));
        int y = kCentreY + static_cast<int>(std::lround(radius * std::sin(from * kPi / 180)));
        for (double angle = from + direction * step; direction * (to - angle) >= -1e-9; angle += direction * step)
        {
            const int nx = kCentreX + static_cast<int>(std::lround(radius * std::cos(angle * kPi / 180)));
            const int ny = kCentreY + static_cast<int>(std::lround(radius * std::sin(angle * kPi / 180)));
            outputs.push_back(m_Detector.StepMode0(Packet(nx, ny, nx - x, ny - y), 0, 0, 0));
            x = nx, y = ny;
        }
        return outputs;
    }
    static int Sum(const std::vector<int>& values)
    {
        int sum = 0;
        for (int v : values)
            sum += v;
        return sum;
    }

    CRecordingDetector m_Detector;
    std::vector<IQelPacket*> m_Packets;
};
}  // namespace

TEST_F(VortanDispatcherTest, OctantsTurnsAndDirectionsFollowTheCompassCounterClockwise)
{
    struct
    {
        int x, y, octant;
    } const octants[] = {{0, 0, 8}, {0, 1, 0}, {-1, 0, 2}, {0, -1, 4}, {1, 0, 6}, {1, 1, 7}, {1, -1, 5},
                         {-1, -1, 3}, {-1, 1, 1}, {-10, 21, 0}, {-10, 20, 1}, {21, -10, 6}, {20, -10, 5}};
    for (const auto& row : octants)
        EXPECT_EQ(row.octant, CVortanDispatcher::OctantOf(row.x, row.y)) << row.x << "," << row.y;
    // Motion far beyond the 32-bit range still has a direction.
    EXPECT_EQ(6, CVortanDispatcher::OctantOf(int64_t{1} << 40, 0));

    struct
    {
        int a, b, turn;
    } const turns[] = {{7, 0, -1}, {0, 7, 1}, {4, 0, 4}, {0, 4, -4}, {5, 1, 4}, {1, 6, 3}, {6, 1, -3}};
    for (const auto& row : turns)
        EXPECT_EQ(row.turn, CVortanDispatcher::Turn(row.a, row.b)) << row.a << "-" << row.b;

    // Along an octant, across it (its counter-clockwise side) and its axis component.
    EXPECT_EQ(3, CVortanDispatcher::Along(0, 2, 3));
    EXPECT_EQ(-5, CVortanDispatcher::Along(3, 2, 3));
    EXPECT_EQ(-2, CVortanDispatcher::Across(0, 2, 3));
    EXPECT_EQ(0, CVortanDispatcher::Along(8, 2, 3));
    EXPECT_EQ(1, CVortanDispatcher::AxisComponent(5, 2, 3));
    EXPECT_EQ(5, CVortanDispatcher::AxisComponent(7, 2, 3));
    EXPECT_EQ(0, CVortanDispatcher::AxisComponent(8, 2, 3));
}

TEST_F(VortanDispatcherTest, MouseModesSetTheTrackerAndTheShiftAndPayOutKeepsTheSignedRemainder)
{
    struct
    {
        uint32_t mode;
        int32_t allowance, bias, shift;
    } const rows[] = {{0, 36, 1, 14}, {4, 36, 1, 14}, {1, 7, 0, 10}, {2, 7, 0, 10}, {3, 7, 0, 10}, {9, 7, 0, 10}};
    for (const auto& row : rows)
    {
        m_Detector.SetMouseMode(row.mode);
        EXPECT_EQ(row.allowance, m_Detector.m_lAllowance) << row.mode;
        EXPECT_EQ(row.bias, m_Detector.m_lBias) << row.mode;
        EXPECT_EQ(row.shift, m_Detector.m_lShift) << row.mode;
    }

    // Scale 608, shift 14: 27 units of the squared step value are the first whole unit.
    m_Detector.SetMouseMode(0);
    for (int i = 0; i < 26; ++i)
        m_Detector.m_llAngle += 608;
    EXPECT_EQ(0, m_Detector.PayOut());
    m_Detector.m_llAngle += 608;
    EXPECT_EQ(1, m_Detector.PayOut());
    EXPECT_EQ(27 * 608 - 16384, m_Detector.m_llAngle);
    m_Detector.m_llAngle = -(2 * 16384 + 5);
    EXPECT_EQ(-2, m_Detector.PayOut());
    EXPECT_EQ(-5, m_Detector.m_llAngle);
    EXPECT_EQ(-2, m_Detector.m_lLastOutput);
}

TEST_F(VortanDispatcherTest, RingStartsOnTheSideOfTheTouchAndLeavingTheInnerRadiusEndsAnUnconfirmedCircle)
{
    Ring();
    // Above the centre the first assumed rotation runs east, right of it south: clockwise.
    const struct
    {
        int x, y, octant;
    } starts[] = {{kCentreX, kCentreY + 1500, 6}, {kCentreX + 1500, kCentreY, 4}};
    for (const auto& row : starts)
    {
        m_Detector.StepMode0(Packet(row.x, row.y, 1, 1), 0, 0, 0);
        EXPECT_EQ(CVortanDispatcher::kCirclingState, m_Detector.GetDetectorState());
        EXPECT_EQ(row.octant, m_Detector.m_lOctant) << row.x << "," << row.y;
        EXPECT_EQ(-1, m_Detector.GetRotationSense());
        m_Detector.StepMode0(Lift(), 0, 0, 0);
    }
    EXPECT_EQ(2, m_Detector.m_lEnds);

    // Small motion pays nothing out; moving inside the inner radius ends the circle once.
    m_Detector.m_lEnds = 0;
    EXPECT_EQ(0, m_Detector.StepMode0(Packet(kCentreX + 1500, kCentreY, 0, -10), 0, 0, 0));
    EXPECT_EQ(CVortanDispatcher::kCirclingState, m_Detector.GetDetectorState());
    EXPECT_EQ(0, m_Detector.StepMode0(Packet(kCentreX + 900, kCentreY, 0, -10), 0, 0, 0));
    EXPECT_EQ(CVortanDispatcher::kEndedState, m_Detector.GetDetectorState());
    EXPECT_EQ(1, m_Detector.m_lEnds);
    EXPECT_EQ(0, m_Detector.m_lStarts);
    // Ended: motion is ignored, the lift ends nothing more, Stop says so without a callback.
    EXPECT_EQ(0, m_Detector.StepMode0(Packet(kCentreX + 1500, kCentreY, 0, -400), 0, 0, 0));
    EXPECT_EQ(4, m_Detector.Stop(nullptr));
    EXPECT_EQ(CVortanDispatcher::kIdleState, m_Detector.GetDetectorState());
    EXPECT_EQ(0, m_Detector.Stop(nullptr));
    EXPECT_EQ(1, m_Detector.m_lEnds);
}

TEST_F(VortanDispatcherTest, ConfirmedRingCircleScrollsAnywhereAndAReversalFlipsTheSense)
{
    Ring();
    // Clockwise from the right of the centre: confirmed at the first output.
    const std::vector<int> clockwise = Circle(1500, 0, -180, 3);
    EXPECT_EQ(1, m_Detector.m_lStarts);
    EXPECT_EQ(CVortanDispatcher::kScrollingState, m_Detector.GetDetectorState());
    EXPECT_LT(Sum(clockwise), -100);
    for (int out : clockwise)
        EXPECT_LE(out, 0);
    EXPECT_EQ(-1, m_Detector.GetRotationSense());
    EXPECT_EQ(static_cast<uint32_t>(std::count_if(clockwise.begin(), clockwise.end(), [](int v) { return v != 0; })),
              m_Detector.GetOutputCount());

    // Back the other way: the sense flips and the amounts change sign.
    const std::vector<int> back = Circle(1500, -180, -90, 3);
    EXPECT_EQ(1, m_Detector.GetRotationSense());
    EXPECT_GT(Sum(back), 50);
    EXPECT_GT(back.back(), 0);

    // Confirmed, the circle keeps scrolling inside the inner radius.
    const std::vector<int> inside = Circle(600, -90, 0, 3);
    EXPECT_NE(0, Sum(inside));
    EXPECT_EQ(CVortanDispatcher::kScrollingState, m_Detector.GetDetectorState());
    EXPECT_EQ(0, m_Detector.m_lEnds);

    // The lift ends it once and clears the counters.
    EXPECT_EQ(0, m_Detector.StepMode0(Lift(), 0, 0, 0));
    EXPECT_EQ(1, m_Detector.m_lEnds);
    EXPECT_EQ(0u, m_Detector.GetOutputCount());
    EXPECT_EQ(0, m_Detector.m_llAngle);
}

TEST_F(VortanDispatcherTest, RefusedStartsEndWithoutTheEndCallback)
{
    Ring();
    // The device is not acquired: ended at once, nothing to give back.
    m_Detector.m_lAcquireAnswer = 0;
    Circle(1500, 0, -30, 3);
    EXPECT_EQ(CVortanDispatcher::kEndedState, m_Detector.GetDetectorState());
    m_Detector.StepMode0(Lift(), 0, 0, 0);
    EXPECT_EQ(0, m_Detector.m_lEnds);

    // The zone refuses the circle and gives the device back itself.
    m_Detector.m_lAcquireAnswer = 1;
    m_Detector.m_lStartAnswer = 0;
    Circle(1500, 0, -30, 3);
    EXPECT_EQ(1, m_Detector.m_lStarts);
    EXPECT_EQ(CVortanDispatcher::kEndedState, m_Detector.GetDetectorState());
    m_Detector.StepMode0(Lift(), 0, 0, 0);
    EXPECT_EQ(0, m_Detector.m_lEnds);

    // A touch outside the region never arms.
    m_Detector.StepMode0(Packet(kCentreX + 200, kCentreY, 0, -10), 0, 0, 0);
    EXPECT_EQ(CVortanDispatcher::kEndedState, m_Detector.GetDetectorState());
    EXPECT_EQ(2, m_Detector.m_lAcquires);
}

TEST_F(VortanDispatcherTest, EveryEndOfTheTouchEndsAScrollingCircleOnce)
{
    struct
    {
        const char* what;
        bool packet;
        uint32_t fingerState;
        int buttons;
    } const rows[] = {{"no packet", false, kFinger, 0},        {"no finger", true, 0x100, 0},
                      {"0x20000", true, kFinger | 0x20000, 0}, {"0x40000", true, kFinger | 0x40000, 0},
                      {"0x80000", true, kFinger | 0x80000, 0}, {"0x40000000", true, kFinger | 0x40000000, 0},
                      {"button", true, kFinger, 1}};
    for (const auto& row : rows)
    {
        CRecordingDetector detector;
        detector.m_bStandardResolution = 0;
        detector.SetMouseMode(0);
        detector.SetCentreAndShape(CVortanDispatcher::kFree, kCentreX, kCentreY, 40);
        detector.SetRegion(0, 0, 7000, 0, 7000, 0, 0, 0);
        int out = 0;
        for (int i = 0; i < 10 && !out; ++i)
            out = detector.StepMode0(Packet(3000, 3000 - 60 * i, 0, -60), 0, 0, 0);
        ASSERT_EQ(CVortanDispatcher::kScrollingState, detector.GetDetectorState()) << row.what;
        EXPECT_EQ(0, detector.StepMode0(row.packet ? Packet(3000, 2000, 0, -60, row.fingerState, row.buttons) : nullptr,
                                        0, 0, 0))
            << row.what;
        EXPECT_EQ(CVortanDispatcher::kIdleState, detector.GetDetectorState()) << row.what;
        EXPECT_EQ(1, detector.m_lEnds) << row.what;
    }

    // A second finger ends it too, and Stop on a running circle makes the end callback.
    m_Detector.SetCentreAndShape(CVortanDispatcher::kFree, kCentreX, kCentreY, 40);
    m_Detector.SetRegion(0, 0, 7000, 0, 7000, 0, 0, 0);
    m_Detector.StepMode0(Packet(3000, 3000, 0, -60), 0, 0, 0);
    m_Detector.TwoFingerNotice(nullptr);
    EXPECT_EQ(1, m_Detector.m_lEnds);
    m_Detector.StepMode0(Packet(3000, 3000, 0, -60), 0, 0, 0);
    EXPECT_EQ(0, m_Detector.Stop(nullptr));
    EXPECT_EQ(2, m_Detector.m_lEnds);
    // Without a packet there is no motion.
    int32_t dx = 7, dy = 7;
    m_Detector.GetMotion(nullptr, false, &dx, &dy);
    EXPECT_EQ(0, dx);
    EXPECT_EQ(0, dy);
}

TEST_F(VortanDispatcherTest, StripCirclesStartByTheZonesPlaceAndDirection)
{
    struct
    {
        bool horizontal;
        int32_t low;
        int reversed, swapped, twoFingers;
        int32_t sense, octant, multiplier;
    } const rows[] = {
        {false, 800, 0, 0, 0, 1, 4, -1},   {false, 800, 0, 0, 1, 9, 9, 9},   {false, 800, 1, 0, 0, -1, 4, -1},
        {false, 800, 0, 1, 0, 1, 6, 1},    {false, 2000, 0, 0, 0, -1, 4, 1}, {false, 2000, 1, 1, 0, 1, 6, -1},
        {true, 800, 0, 1, 0, -1, 4, 1},    {true, 800, 0, 0, 0, 1, 6, 1},    {true, 800, 1, 0, 0, 1, 6, -1},
        {true, 2000, 1, 0, 0, -1, 6, -1},
    };
    for (const auto& row : rows)
    {
        CRecordingDetector detector;
        detector.m_bStandardResolution = 0;
        detector.SetMouseMode(0);
        detector.SetCentreAndShape(CVortanDispatcher::kStrip, kCentreX, kCentreY, 40);
        // Swapping inverts the zone's direction: hand over the other one so that the table's holds.
        const bool given = row.swapped ? !row.horizontal : row.horizontal;
        detector.SetRegion(given, row.low, 6000, row.low, 6000, row.swapped, 0, 0);
        // What a two-finger start at the left strip keeps (9 stands for "untouched").
        detector.m_lRotationSense = detector.m_lOutputMultiplier = 9;
        detector.m_lOctant = 9;
        detector.StepMode0(Packet(3000, 3000, 2, 2), row.twoFingers, row.reversed, 0);
        const std::string name = std::to_string(row.horizontal) + " " + std::to_string(row.low) + " " +
                                 std::to_string(row.reversed) + std::to_string(row.swapped) +
                                 std::to_string(row.twoFingers);
        EXPECT_EQ(CVortanDispatcher::kCirclingState, detector.GetDetectorState()) << name;
        EXPECT_EQ(row.sense, detector.GetRotationSense()) << name;
        EXPECT_EQ(row.octant, detector.m_lOctant) << name;
        EXPECT_EQ(row.multiplier, detector.m_lOutputMultiplier) << name;
    }
}

TEST_F(VortanDispatcherTest, StripConfirmsOnlyAfterMovingAlongIt)
{
    m_Detector.SetMouseMode(0);
    m_Detector.SetCentreAndShape(CVortanDispatcher::kStrip, kCentreX, kCentreY, 40);
    m_Detector.SetRegion(0, 5000, 6000, 1000, 5000, 0, 0, 0);
    // Across the strip: the outward measure falls and the circle ends with its end callback.
    m_Detector.StepMode0(Packet(5500, 3000, -30, 0), 0, 0, 0);
    EXPECT_EQ(CVortanDispatcher::kEndedState, m_Detector.GetDetectorState());
    EXPECT_EQ(1, m_Detector.m_lEnds);
    m_Detector.StepMode0(Lift(), 0, 0, 0);

    // Along it the measure grows past 4 and the first output confirms.
    int out = 0;
    for (int i = 0; i < 20 && !out; ++i)
        out = m_Detector.StepMode0(Packet(5500, 4000 - 40 * i, 0, -40), 0, 0, 0);
    EXPECT_NE(0, out);
    EXPECT_EQ(CVortanDispatcher::kScrollingState, m_Detector.GetDetectorState());
    EXPECT_GT(m_Detector.m_lOutwardMeasure, 4);
    EXPECT_EQ(1, m_Detector.m_lStarts);
}

TEST_F(VortanDispatcherTest, FingerCirclingOnAMouseScrollsOnceTheTurnsShowTheSense)
{
    m_Detector.SetMouseMode(4);
    // A straight line has no sense: nothing is paid out.
    int straight = 0;
    for (int i = 0; i < 10; ++i)
        straight += m_Detector.StepMode4(Packet(0, 0, 0, -100));
    EXPECT_EQ(0, straight);
    EXPECT_EQ(CVortanDispatcher::kScrollingState, m_Detector.GetDetectorState());
    EXPECT_EQ(1, m_Detector.m_lStarts);

    // Counter-clockwise turns give a positive sense, clockwise ones a negative one.
    const auto circle = [this](double direction) {
        int sum = 0;
        for (int i = 1; i <= 72; ++i)
        {
            int dx = 0, dy = 0;
            ArcStep(400, direction * (i - 1) * 10, direction * i * 10, &dx, &dy);
            sum += m_Detector.StepMode4(Packet(0, 0, dx, dy));
        }
        return sum;
    };
    EXPECT_GT(circle(1.0), 0);
    EXPECT_EQ(1, m_Detector.GetRotationSense());
    EXPECT_LT(circle(-1.0), 0);
    EXPECT_EQ(-1, m_Detector.GetRotationSense());

    // The lift ends it with the callback; a refused start ends without one.
    m_Detector.StepMode4(Lift());
    EXPECT_EQ(1, m_Detector.m_lEnds);
    m_Detector.m_lStartAnswer = 0;
    m_Detector.StepMode4(Packet(0, 0, 0, -100));
    EXPECT_EQ(CVortanDispatcher::kEndedState, m_Detector.GetDetectorState());
    m_Detector.StepMode4(Lift());
    EXPECT_EQ(1, m_Detector.m_lEnds);
}

TEST_F(VortanDispatcherTest, ButtonHeldCirclesFollowTheModalButtonAndDropTheRemainderAfterAPause)
{
    // Which buttons keep a button-held circle going.
    struct
    {
        uint32_t modal;
        int buttons;
        bool active;
    } const gates[] = {{0x1, 0x1, true}, {0x1, 0x2, false}, {0x1, 0x5, false}, {0x5, 0x5, true}, {0x1, 0, false}};
    for (const auto& row : gates)
    {
        CRecordingDetector detector;
        detector.m_bStandardResolution = 0;
        detector.SetMouseMode(2);
        detector.SetModalIndicator(row.modal);
        detector.StepMode2(Packet(0, 0, 0, 10, kFinger, row.buttons, 10));
        EXPECT_EQ(row.active ? 1 : 0, detector.m_lStarts) << row.modal << " " << row.buttons;
    }

    // Mode 2 on a vertical zone: every packet pays out, a pause above 100 ms drops the rest.
    m_Detector.SetMouseMode(2);
    m_Detector.SetModalIndicator(0x1);
    uint32_t time = 1000;
    int total = 0;
    for (int i = 0; i < 6; ++i, time += 10)
        total += m_Detector.StepMode2(Packet(0, 0, 0, -3, kFinger, 1, time));
    EXPECT_EQ(CVortanDispatcher::kScrollingState, m_Detector.GetDetectorState());
    EXPECT_NE(0, total);
    EXPECT_NE(0, m_Detector.m_llAngle);
    m_Detector.StepMode2(Packet(0, 0, 0, -3, kFinger, 1, time + 90));
    EXPECT_NE(0, m_Detector.m_llAngle);
    m_Detector.StepMode2(Packet(0, 0, 0, -3, kFinger, 1, time + 200));
    EXPECT_EQ(0, m_Detector.m_llAngle);
    EXPECT_EQ(time + 200, m_Detector.m_ulLastKernelTime);
    // Letting go of the button ends it.
    m_Detector.StepMode2(Packet(0, 0, 0, -3, kFinger, 0, time + 210));
    EXPECT_EQ(1, m_Detector.m_lEnds);
    EXPECT_EQ(CVortanDispatcher::kIdleState, m_Detector.GetDetectorState());

    // Mode 1 ends on the mode's own button bit as well.
    m_Detector.SetMouseMode(1);
    m_Detector.StepMode1(Packet(0, 0, 0, -3, kFinger, 1, 2000));
    m_Detector.StepMode1(Packet(0, 0, 0, -3, kFinger, 0x10001, 2010));
    EXPECT_EQ(2, m_Detector.m_lEnds);
}

TEST_F(VortanDispatcherTest, ModeOneFollowsAReversalOfTheCircle)
{
    m_Detector.SetMouseMode(1);
    m_Detector.SetModalIndicator(0x1);
    uint32_t time = 1000;
    const auto circle = [&](double direction, int steps, double start) {
        int sum = 0;
        for (int i = 1; i <= steps; ++i, time += 10)
        {
            int dx = 0, dy = 0;
            ArcStep(60, start + direction * (i - 1) * 10, start + direction * i * 10, &dx, &dy);
            sum += m_Detector.StepMode1(Packet(0, 0, dx, dy, kFinger, 1, time));
        }
        return sum;
    };
    const int first = circle(-1.0, 36, 0);
    EXPECT_EQ(CVortanDispatcher::kScrollingState, m_Detector.GetDetectorState());
    const int32_t sense = m_Detector.GetRotationSense();
    const int second = circle(1.0, 36, -360);
    EXPECT_EQ(-sense, m_Detector.GetRotationSense());
    EXPECT_LT(first * second, 0);
}

TEST_F(VortanDispatcherTest, AbsurdMotionScrollsWithinBoundsInEveryMode)
{
    const int extremes[][2] = {{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 0}};
    for (uint32_t mode : {0u, 1u, 2u, 4u})
    {
        CRecordingDetector detector;
        detector.SetMouseMode(mode);
        detector.SetModalIndicator(0x1);
        detector.SetCentreAndShape(CVortanDispatcher::kFree, kCentreX, kCentreY, 40);
        detector.SetRegion(0, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 0, 1, 1);
        uint32_t time = 0;
        for (int round = 0; round < 3; ++round)
            for (const auto& motion : extremes)
            {
                // The touchpad circle ends on a button; the button-held ones need it.
                const int buttons = mode == 0 ? 0 : 1;
                IQelPacket* packet = Packet(motion[0], motion[1], motion[0], motion[1], kFinger, buttons, time += 10);
                switch (mode)
                {
                case 0: detector.StepMode0(packet, 0, 0, 0); break;
                case 4: detector.StepMode4(packet); break;
                case 1: detector.StepMode1(packet); break;
                default: detector.StepMode2(packet); break;
                }
                EXPECT_LE(std::llabs(detector.m_llAngle), int64_t{1} << 40) << mode;
            }
        EXPECT_NE(CVortanDispatcher::kIdleState, detector.GetDetectorState()) << mode;
    }
}
