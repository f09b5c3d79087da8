// The daemon's window questions on Xvfb, on a three-level tree below the root (a frame without
// class, a classed client, a leaf): the top-level window of the leaf and its application flags,
// which asks the same and then looks the class up. Times in microseconds per call; "requests" is
// the number of X requests per call (XNextRequest before and after).
#include "AppFlags.h"
#include "BenchXvfb.h"
#include "RavlinEnhXlib.h"

#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
Window g_leaf = 0;

template <typename Call>
void Measure(benchmark::State& state, Call call)
{
    Display* display = CRavlinEnhXlib::GetInstance()->GetDisplay();
    const unsigned long before = XNextRequest(display);
    for (auto _ : state)
        benchmark::DoNotOptimize(call());
    state.counters["requests"] =
        static_cast<double>(XNextRequest(display) - before) / static_cast<double>(state.iterations());
}

void TopLevelWindowOfALeaf(benchmark::State& state)
{
    Measure(state, [] { return CRavlinEnhXlib::GetInstance()->GetTopLevelWindow(g_leaf); });
}
BENCHMARK(TopLevelWindowOfALeaf)->Unit(benchmark::kMicrosecond);

void ApplicationFlagsOfALeaf(benchmark::State& state)
{
    int32_t vertical = -1;
    int32_t horizontal = -1;
    Measure(state, [&] { return GetApplicationFlags(g_leaf, &vertical, &horizontal); });
}
BENCHMARK(ApplicationFlagsOfALeaf)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    XInitThreads();
    CXvfb xvfb;
    if (!StartBenchXvfb(xvfb))
        return 1;
    Display* own = XOpenDisplay(xvfb.DisplayName().c_str());
    if (!own)
        return 1;
    const Window frame = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 200, 200, 0, 0, 0);
    const Window client = XCreateSimpleWindow(own, frame, 0, 0, 200, 200, 0, 0, 0);
    XClassHint hint = {const_cast<char*>("xterm"), const_cast<char*>("XTerm")};
    XSetClassHint(own, client, &hint);
    g_leaf = XCreateSimpleWindow(own, client, 0, 0, 50, 50, 0, 0, 0);
    XSync(own, False);
    LoadWindowsDatabase();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(own);
    return 0;
}
