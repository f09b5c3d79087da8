#include "PadStrokes.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
using Touchpad = CEmulatedPS2Touchpad;

// W of the first finger's report when more fingers touch: 0 for two, 1 for three or more.
const uint8_t kTwoFingersW = 0;
const uint8_t kThreeFingersW = 1;
const double kPi = 3.14159265358979323846;

uint32_t Coordinate(int32_t value) { return value < 0 ? 0u : static_cast<uint32_t>(value); }

int32_t Between(int32_t from, int32_t to, int step, int steps)
{
    return steps <= 0 ? to : from + static_cast<int32_t>(std::lround(double(to - from) * step / steps));
}

SPadContact At(double x, double y)
{
    SPadContact contact;
    contact.x = static_cast<int32_t>(std::lround(x));
    contact.y = static_cast<int32_t>(std::lround(y));
    return contact;
}

SPadFrame Fingers(std::vector<SPadContact> contacts)
{
    SPadFrame frame;
    frame.contacts = std::move(contacts);
    return frame;
}

// Two fingers on a line through (cx, cy) at the angle, distance apart.
SPadFrame Pair(double cx, double cy, double distance, double angleDegrees)
{
    const double radians = angleDegrees * kPi / 180.0;
    const double hx = std::cos(radians) * distance / 2;
    const double hy = std::sin(radians) * distance / 2;
    return Fingers({At(cx - hx, cy - hy), At(cx + hx, cy + hy)});
}
}  // namespace

CPadStroke& CPadStroke::Add(const SPadFrame& frame)
{
    m_Frames.push_back(frame);
    return *this;
}

CPadStroke& CPadStroke::Add(const CPadStroke& other)
{
    m_Frames.insert(m_Frames.end(), other.m_Frames.begin(), other.m_Frames.end());
    return *this;
}

CPadStroke& CPadStroke::Hold(const SPadFrame& frame, int count)
{
    for (int i = 0; i < count; ++i)
        m_Frames.push_back(frame);
    return *this;
}

CPadStroke& CPadStroke::Lift(int count) { return Hold(SPadFrame(), count); }

std::vector<uint8_t> CPadStroke::FrameBytes(const SPadFrame& frame, size_t lastCount)
{
    if (!frame.raw.empty())
        return frame.raw;
    std::vector<uint8_t> bytes;
    auto append = [&bytes](const std::vector<uint8_t>& report) { bytes.insert(bytes.end(), report.begin(), report.end()); };
    const size_t count = frame.contacts.size();
    if (count != lastCount)
    {
        Touchpad::SFingerCountReport report;
        report.count = static_cast<uint8_t>(count);
        report.left = frame.left;
        report.right = frame.right;
        append(Touchpad::FingerCountReport(report));
    }
    Touchpad::SAbsoluteReport primary;
    primary.left = frame.left;
    primary.right = frame.right;
    if (count == 0)
    {
        append(Touchpad::AbsoluteReport(primary));
        return bytes;
    }
    const SPadContact& first = frame.contacts[0];
    primary.x = Coordinate(first.x);
    primary.y = Coordinate(first.y);
    primary.z = first.z;
    primary.w = count == 1 ? first.w : (count == 2 ? kTwoFingersW : kThreeFingersW);
    append(Touchpad::AbsoluteReport(primary));
    if (count >= 2)
    {
        const SPadContact& second = frame.contacts[1];
        Touchpad::SSecondaryFingerReport report;
        report.x = Coordinate(second.x);
        report.y = Coordinate(second.y);
        report.z = second.z;
        report.left = frame.left;
        report.right = frame.right;
        append(Touchpad::SecondaryFingerReport(report));
    }
    return bytes;
}

std::vector<uint8_t> CPadStroke::Bytes() const
{
    std::vector<uint8_t> bytes;
    size_t last = 0;
    for (const SPadFrame& frame : m_Frames)
    {
        const std::vector<uint8_t> part = FrameBytes(frame, last);
        bytes.insert(bytes.end(), part.begin(), part.end());
        if (frame.raw.empty())
            last = frame.contacts.size();
    }
    return bytes;
}

void CPadStroke::Play(CEmulatedPS2Touchpad& pad, std::chrono::milliseconds interval) const
{
    size_t last = 0;
    for (size_t i = 0; i < m_Frames.size(); ++i)
    {
        if (i)
            std::this_thread::sleep_for(interval);
        pad.SendToHost(FrameBytes(m_Frames[i], last));
        if (m_Frames[i].raw.empty())
            last = m_Frames[i].contacts.size();
    }
}

CPadStroke CPadStroke::Slide(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int steps, int settle)
{
    CPadStroke stroke;
    stroke.Hold(Fingers({At(x0, y0)}), settle);
    for (int i = 0; i <= steps; ++i)
        stroke.Add(Fingers({At(Between(x0, x1, i, steps), Between(y0, y1, i, steps))}));
    return stroke.Lift();
}

CPadStroke CPadStroke::TwoFingerSlide(int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t gap, int steps,
                                      int settle)
{
    // The fingers sit across the motion: side by side for a vertical slide, one above the other for
    // a horizontal one.
    const double length = std::hypot(double(dx), double(dy));
    const double ax = length > 0 ? -dy / length : 1.0;
    const double ay = length > 0 ? dx / length : 0.0;
    CPadStroke stroke;
    for (int i = -settle; i <= steps; ++i)
    {
        const double x = Between(cx, cx + dx, std::max(i, 0), steps);
        const double y = Between(cy, cy + dy, std::max(i, 0), steps);
        stroke.Add(Fingers({At(x - ax * gap / 2, y - ay * gap / 2), At(x + ax * gap / 2, y + ay * gap / 2)}));
    }
    return stroke.Lift();
}

CPadStroke CPadStroke::Pinch(int32_t cx, int32_t cy, int32_t distance0, int32_t distance1, double angleDegrees,
                             int steps)
{
    CPadStroke stroke;
    for (int i = 0; i <= steps; ++i)
        stroke.Add(Pair(cx, cy, Between(distance0, distance1, i, steps), angleDegrees));
    return stroke.Lift();
}

CPadStroke CPadStroke::Twist(int32_t cx, int32_t cy, int32_t distance, double angle0Degrees, double angle1Degrees,
                             int steps)
{
    CPadStroke stroke;
    for (int i = 0; i <= steps; ++i)
        stroke.Add(Pair(cx, cy, distance, angle0Degrees + (angle1Degrees - angle0Degrees) * i / steps));
    return stroke.Lift();
}

CPadStroke CPadStroke::Circle(int32_t cx, int32_t cy, int32_t radius, double angle0Degrees, double sweepDegrees,
                              int steps, int settle)
{
    CPadStroke stroke;
    for (int i = -settle; i <= steps; ++i)
    {
        const double radians = (angle0Degrees + sweepDegrees * std::max(i, 0) / steps) * kPi / 180.0;
        stroke.Add(Fingers({At(cx + radius * std::cos(radians), cy + radius * std::sin(radians))}));
    }
    return stroke;
}

CPadStroke CPadStroke::Tap(int32_t x, int32_t y, int frames)
{
    CPadStroke stroke;
    stroke.Hold(Fingers({At(x, y)}), frames);
    return stroke.Lift();
}

CPadStroke CPadStroke::Palm(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int steps, uint8_t z, uint8_t w)
{
    CPadStroke stroke;
    for (int i = 0; i <= steps; ++i)
    {
        SPadContact contact = At(Between(x0, x1, i, steps), Between(y0, y1, i, steps));
        contact.z = z;
        contact.w = w;
        stroke.Add(Fingers({contact}));
    }
    return stroke.Lift();
}
