// Stroke scripts for the emulated multi-finger touchpad: a stroke is a list of frames, each frame the
// contacts on the pad at one report (none, one, two or three fingers) with the pad's buttons, and
// the script turns each frame into the reports the maker's multi-finger pad sends in W mode:
// - no contact: one absolute report with Z 0 and W 0;
// - one finger: one absolute report with its position, Z and W (its width, 4 and up);
// - two or three fingers: an absolute report of the first finger with W 0 (two) or W 1 (three),
//   then a secondary-finger report (W 2, kind 1) of the second finger, at half resolution;
// - whenever the number of contacts changes, a finger-count report (W 2, kind 2) with the new
//   number goes first, as a pad with finger-count reports does.
// Positions are sensor units with Y growing upward: the pad spans about 1024 to 5888 along X and
// 1024 to 4864 along Y. The generators below make the gestures the end-to-end tests play.
#pragma once

#include "EmulatedPS2Touchpad.h"

#include <chrono>
#include <cstdint>
#include <vector>

struct SPadContact
{
    int32_t x = 0;
    int32_t y = 0;
    uint8_t z = 62;
    uint8_t w = 5;  // an ordinary finger's width
};

struct SPadFrame
{
    std::vector<SPadContact> contacts;
    bool left = false;
    bool right = false;
    // Sent as it stands, in place of the frame's contacts (bad input for the host).
    std::vector<uint8_t> raw;
};

class CPadStroke
{
public:
    // Between two reports of a real pad (80 reports a second).
    static constexpr std::chrono::milliseconds kReportInterval{12};

    CPadStroke() = default;
    explicit CPadStroke(std::vector<SPadFrame> frames) : m_Frames(std::move(frames)) {}

    const std::vector<SPadFrame>& Frames() const { return m_Frames; }
    CPadStroke& Add(const SPadFrame& frame);
    CPadStroke& Add(const CPadStroke& other);
    // The frame repeated count times.
    CPadStroke& Hold(const SPadFrame& frame, int count);
    // Every finger off the pad.
    CPadStroke& Lift(int count = 1);

    // The reports of every frame in order, as one byte stream; the finger count the pad last told
    // the host is carried from frame to frame (it starts at 0, no contact).
    std::vector<uint8_t> Bytes() const;
    // The reports of one frame after a frame with lastCount contacts.
    static std::vector<uint8_t> FrameBytes(const SPadFrame& frame, size_t lastCount);

    // Sends the frames to the host one report time apart, as the pad sends them.
    void Play(CEmulatedPS2Touchpad& pad, std::chrono::milliseconds interval = kReportInterval) const;

    // ---- Generators (steps frames, the touch included, then the lift) ----

    // One finger from (x0, y0) to (x1, y1), after resting where it landed for `settle` reports.
    static CPadStroke Slide(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int steps, int settle = 0);
    // Two fingers side by side, gap apart across the motion, moving together by (dx, dy) from
    // around (cx, cy), after resting where they landed for `settle` reports (a hand lands, then
    // slides).
    static CPadStroke TwoFingerSlide(int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t gap, int steps,
                                     int settle = 4);
    // Two fingers on a line at angleDegrees through (cx, cy), from distance0 apart to distance1
    // apart: a spread when distance1 is larger, a close when it is smaller.
    static CPadStroke Pinch(int32_t cx, int32_t cy, int32_t distance0, int32_t distance1, double angleDegrees,
                            int steps);
    // Two fingers distance apart turning about their middle (cx, cy) from angle0 to angle1 degrees
    // (counter-clockwise for a growing angle, Y upward).
    static CPadStroke Twist(int32_t cx, int32_t cy, int32_t distance, double angle0Degrees, double angle1Degrees,
                            int steps);
    // One finger circling (cx, cy) at radius from angle0 through sweep degrees (positive
    // counter-clockwise, Y upward) after resting where it landed for `settle` reports, without the
    // lift.
    static CPadStroke Circle(int32_t cx, int32_t cy, int32_t radius, double angle0Degrees, double sweepDegrees,
                             int steps, int settle = 4);
    // A touch held still for `frames` reports, then the lift: a tap when short.
    static CPadStroke Tap(int32_t x, int32_t y, int frames = 3);
    // A wide, heavy contact (a palm) moving from (x0, y0) to (x1, y1).
    static CPadStroke Palm(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int steps, uint8_t z = 200, uint8_t w = 15);

private:
    std::vector<SPadFrame> m_Frames;
};
