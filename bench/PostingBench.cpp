// Every packet that reaches the X server goes through the driver's ballistics and the posting:
// the acceleration on its own, and a whole packet posted against the fake server.
#include "AllocationCounter.h"
#include "FakeXBridge.h"
#include "OsPointingDevice.h"
#include "Packets.h"
#include "PointerBallistics.h"

#include <benchmark/benchmark.h>

namespace
{
// Motion that walks through every segment of the curve and beyond it, both ways.
int32_t NextMotion(int32_t dx) { return dx > 60 ? -60 : dx + 1; }
}  // namespace

// One acceleration: the speed factor, the curve for the screen and the gain.
static void BM_ComputeAcceleration(benchmark::State& state)
{
    CPointerBallistics ballistics;
    ballistics.SetInputScale(CFixedPoint(4.0 / 3.0));
    int32_t dx = -60;
    uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        CFixedPoint x(dx), y(7 - dx / 2);
        benchmark::DoNotOptimize(ballistics.ComputeAcceleration(x, y, 2, 1, 4));
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        dx = NextMotion(dx);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_ComputeAcceleration);

// The gain alone, on a curve made once.
static void BM_ComputeAccelerationMultiple(benchmark::State& state)
{
    CPointerBallistics ballistics;
    ballistics.SetInputScale(CFixedPoint(4.0 / 3.0));
    ballistics.ComputeTransferTable(CFixedPoint(1));
    int32_t dx = -60;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ballistics.ComputeAccelerationMultiple(CFixedPoint(dx), CFixedPoint(7 - dx / 2)));
        dx = NextMotion(dx);
    }
}
BENCHMARK(BM_ComputeAccelerationMultiple);

// One packet with motion, a wheel step every other packet and the left button changing every
// fourth, posted against the fake server with no driver object.
static void BM_SendOSPacket(benchmark::State& state)
{
    int xDevice = 0;
    CosPointingDevice device;
    device.SetXDevice(&xDevice);
    SProcessedPacket packet{};
    int32_t dx = -60;
    uint32_t count = 0;
    // The fake keeps what it receives; emptied now and then, it reuses its storage.
    CFakeXBridge::ClearPosts();
    uint64_t before = 0;
    for (auto _ : state)
    {
        packet.SequenceNumber = ++count;
        packet.DeltaX = dx;
        packet.DeltaY = 7 - dx / 2;
        packet.WheelDelta = (count & 1) ? 0 : -1;
        packet.OSButtons = (count & 4) ? eOSButton1 : 0u;
        benchmark::DoNotOptimize(device.SendOSPacket(&packet, 0, 0));
        dx = NextMotion(dx);
        if ((count & 4095) == 0)
        {
            CFakeXBridge::ClearPosts();
            // Counting starts once the fake's storage has grown to its working size.
            if (count == 4096)
                before = AllocationCount();
        }
    }
    if (count > 4096)
        ReportAllocations(state, before, "allocations_per_call", count - 4096);
    CFakeXBridge::ClearPosts();
}
BENCHMARK(BM_SendOSPacket);
