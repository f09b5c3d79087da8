// The byte stream of a touchpad in W mode for the PS/2 benchmarks, made by the emulated touchpad.
#pragma once

#include "EmulatedPS2Touchpad.h"

#include <cstdint>
#include <vector>

// A stroke of 64 six-byte absolute reports: a finger moving across the pad, then lifting.
inline std::vector<uint8_t> PS2StrokeBytes()
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 64; ++i)
    {
        CEmulatedPS2Touchpad::SAbsoluteReport report;
        report.x = 1500 + i * 40;
        report.y = 1200 + i * 25;
        report.z = i < 60 ? 60 : 0;
        report.w = 4;
        report.left = i > 30 && i < 40;
        const std::vector<uint8_t> packet = CEmulatedPS2Touchpad::AbsoluteReport(report);
        bytes.insert(bytes.end(), packet.begin(), packet.end());
    }
    return bytes;
}
