// The filter base runs once per relative packet of every mouse and stick: clearing and rotating
// the motion, the buttons with their actions and the buttons posted to the X server.
#include "AllocationCounter.h"
#include "PDFilter.h"
#include "PointingDevice.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// The rotation as a set request or a state load would store it.
class CBenchFilter : public CPDFilter
{
public:
    using CPDFilter::CPDFilter;
    void SetMotionRotationAngle(uint32_t angle) { m_ulMotionRotationAngle = angle; }
};

// A standard mouse with no driver object: every other setting keeps its default.
void RunRelativePackets(benchmark::State& state, uint32_t rotation, uint32_t buttons)
{
    CPointingDevice device;
    device.m_eDeviceType = edtStandard;
    CBenchFilter filter(nullptr, &device);
    filter.SetMotionRotationAngle(rotation);
    SRawPacket raw;
    std::memset(&raw, 0, sizeof(raw));
    raw.PacketType = ePacketRelative;
    raw.Relative.Status = buttons;
    SProcessedPacket packet{};
    int32_t dx = -40;
    uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        raw.Relative.DeltaX = dx;
        raw.Relative.DeltaY = 3 - dx;
        raw.Relative.TimeStamp += 8;
        benchmark::DoNotOptimize(filter.ProcessPacket(&raw, &packet));
        benchmark::DoNotOptimize(packet);
        dx = dx > 40 ? -40 : dx + 1;
    }
    ReportAllocations(state, before);
}
}  // namespace

static void BM_RelativePacket(benchmark::State& state) { RunRelativePackets(state, 0, 0); }
BENCHMARK(BM_RelativePacket);

static void BM_RelativePacketRotatedWithButtons(benchmark::State& state)
{
    RunRelativePackets(state, 270, eRawLeftButton | eRawMiddleButton | eRawButton4 | 0x30000);
}
BENCHMARK(BM_RelativePacketRotatedWithButtons);
