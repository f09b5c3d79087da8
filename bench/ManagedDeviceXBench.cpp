// The factory's scrolling zones on a stroke up the right edge as in the managed-device benchmark,
// with the daemon's own X layer answering the zones' questions of the keyboard, the focus and the
// window's application on Xvfb (the wheel clicks, the cursor and injected keys go nowhere). Each
// key question asking the server (argument 0), and inside the key snapshot that the daemon's packet
// entry opens around each packet (argument 1): time and X requests per packet. It has a main of its
// own: the display comes first.
#include "BenchXvfb.h"
#include "FactorySliders.h"
#include "RavlinEnhXlib.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

using namespace factory_sliders;

namespace
{
void Process(CManagedPointingDevice& device, IQelPacket* packet, bool snapshot)
{
    if (!snapshot)
    {
        benchmark::DoNotOptimize(device.ProcessPacket(packet));
        return;
    }
    CRavlinEnhXlib::CKeySnapshotScope keys;
    benchmark::DoNotOptimize(device.ProcessPacket(packet));
}
}  // namespace

static void BM_ProcessPacketFactorySlidersOnX(benchmark::State& state)
{
    const bool snapshot = state.range(0) != 0;
    // The daemon's own answers to the zones' questions; what would leave the process is counted.
    CCountingScrollOutput output;
    CFactorySliders sliders;
    std::string error;
    if (!sliders.Build(&output, &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    Display* display = CRavlinEnhXlib::GetInstance()->GetDisplay();
    if (!display)
    {
        state.SkipWithError("no connection of the X layer");
        return;
    }
    CManagedPointingDevice& device = sliders.Device();
    std::vector<IQelPacket*> packets = RightEdgeStroke();
    for (IQelPacket* packet : packets)
        Process(device, packet, snapshot);
    output.m_ulClicks = 0;
    const unsigned long before = XNextRequest(display);
    uint64_t processed = 0;
    for (auto _ : state)
    {
        for (IQelPacket* packet : packets)
            Process(device, packet, snapshot);
        processed += packets.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    const double count = processed ? static_cast<double>(processed) : 1.0;
    state.counters["time_per_packet"] = benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_requests_per_packet"] = static_cast<double>(XNextRequest(display) - before) / count;
    state.counters["wheel_clicks_per_stroke"] = static_cast<double>(output.m_ulClicks) * kStrokePackets / count;
    ReleasePackets(packets);
}
BENCHMARK(BM_ProcessPacketFactorySlidersOnX)->ArgName("snapshot")->Arg(0)->Arg(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    XInitThreads();
    CXvfb xvfb;
    if (!StartBenchXvfb(xvfb))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
