// The stick and control-bar filters run once per packet of their devices: the stick's rotation,
// palm checks, relative packet and switcher report, and the control bar's two sensors.
#include "AllocationCounter.h"
#include "CBFilter.h"
#include "PSFilter.h"
#include "PointingDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>

// A relative stick packet with a button now and then, on a stick with no driver object.
static void BM_StickRelativePacket(benchmark::State& state)
{
    CPointingDevice device;
    device.m_eDeviceType = edtOrvaneStick;
    CPSFilter filter(nullptr, &device);
    SRawPacket raw;
    std::memset(&raw, 0, sizeof(raw));
    SProcessedPacket packet{};
    int32_t dx = -20;
    uint32_t time = 1000;
    uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        // The filter edits the raw packet as it goes: each packet starts afresh.
        raw.PacketType = ePacketRelative;
        raw.Relative.DeltaX = dx;
        raw.Relative.DeltaY = 2 - dx;
        raw.Relative.TimeStamp = time += 10;
        raw.Relative.Status = (dx & 7) == 0 ? static_cast<uint32_t>(eRawLeftButton) : 0u;
        benchmark::DoNotOptimize(filter.ProcessPacket(&raw, &packet));
        benchmark::DoNotOptimize(packet);
        dx = dx > 20 ? -20 : dx + 1;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_StickRelativePacket);

// A two-sensor control-bar packet, both fingers moving, one sensor a ring crossing its seam.
static void BM_ControlBarTwoSensorPacket(benchmark::State& state)
{
    CPointingDevice device;
    device.m_eDeviceType = edtRGBControlBar;
    device.m_ulPortWords[kPortWordControlBarCapabilities] = 0x08;
    CCBFilter filter(nullptr, &device);
    SRawPacket raw;
    std::memset(&raw, 0, sizeof(raw));
    raw.PacketType = ePacketAbsolute;
    SProcessedPacket packet{};
    int32_t x = 0;
    int32_t y = 1000;
    uint32_t time = 1000;
    uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        raw.Absolute.X = x;
        raw.Absolute.Y = y;
        raw.Absolute.Z = 60;
        raw.Absolute.ControlBarValue = 50;
        raw.Absolute.TimeStamp = time += 12;
        benchmark::DoNotOptimize(filter.ProcessPacket(&raw, &packet));
        benchmark::DoNotOptimize(packet);
        x = (x + 37) & 4095;
        y = y > 3000 ? 1000 : y + 11;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_ControlBarTwoSensorPacket);
