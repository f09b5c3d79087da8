// The scroll emitter's vertical step on Xvfb, with the tests' in-process stand-in of the driver
// taking the wheel-button requests: a step that only accumulates most of the time (one emission
// every fourth step) and a step that emits every time. Times in nanoseconds per step; "emissions"
// counts emitted steps per step and "x_requests_per_emission" the X requests (XNextRequest before
// and after) per emission, the modifier-key queries of every step included.
#include "FakeDriver.h"
#include "BenchXvfb.h"
#include "RavlinEnhXlib.h"
#include "ScrollEmitter.h"
#include "Zone.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
CZone* g_pZone = nullptr;

void Measure(benchmark::State& state, int32_t value)
{
    CScrollEmitter emitter;
    emitter.SetTarget(1);
    Display* display = CRavlinEnhXlib::GetInstance()->GetDisplay();
    const unsigned long before = XNextRequest(display);
    int64_t emissions = 0;
    for (auto _ : state)
    {
        // Curve 0: the ballistics as the zones' linear steps take them.
        if (emitter.ScrollVertical(g_pZone, 1, value, 0, 0, 1, 0, 0, nullptr, 0, 1) == 1)
            ++emissions;
    }
    const double requests = static_cast<double>(XNextRequest(display) - before);
    state.counters["emissions"] = benchmark::Counter(static_cast<double>(emissions), benchmark::Counter::kAvgIterations);
    state.counters["x_requests_per_emission"] = emissions ? requests / static_cast<double>(emissions) : 0.0;
}

void ScrollVertical(benchmark::State& state) { Measure(state, 1); }
BENCHMARK(ScrollVertical)->Unit(benchmark::kNanosecond);

void ScrollVerticalEveryStepEmits(benchmark::State& state) { Measure(state, 5); }
BENCHMARK(ScrollVerticalEveryStepEmits)->Unit(benchmark::kNanosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    XInitThreads();
    CXvfb xvfb;
    if (!StartBenchXvfb(xvfb))
        return 1;
    CFakeDriver driver;
    CZone zone(nullptr, L"Vertical Scrolling");
    g_pZone = &zone;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
