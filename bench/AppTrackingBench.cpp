// The application tracking that runs on every packet, on Xvfb with a focused application window
// and eight profiles: the usual case (focus unchanged since the last run) and the focus-window test
// flag (every run looks the window's profile up: class, process and program). Times in
// nanoseconds per call; "requests" is the number of X requests per call (XNextRequest before and
// after).
#include "OSDManager.h"
#include "BenchXvfb.h"
#include "RavlinEnhXlib.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
void Measure(benchmark::State& state, COSDManager& manager)
{
    Display* display = CRavlinEnhXlib::GetInstance()->GetDisplay();
    // The first run takes the window in; the measured ones find it unchanged.
    COSDManager::OnAppTrackingTimer(0, 0, &manager, 0);
    const unsigned long before = XNextRequest(display);
    for (auto _ : state)
        COSDManager::OnAppTrackingTimer(0, 0, &manager, 0);
    state.counters["requests"] =
        static_cast<double>(XNextRequest(display) - before) / static_cast<double>(state.iterations());
}

void Profiles(COSDManager& manager)
{
    for (int i = 0; i < 8; ++i)
        manager.AddAppProfile(L"LINUXAPPPROFILES\\P" + std::to_wstring(i))->m_ClassNames = {
            L"QelBench" + std::to_wstring(i), L"QelOther" + std::to_wstring(i)};
}

void TrackingWithTheFocusUnchanged(benchmark::State& state)
{
    COSDManager manager;
    Profiles(manager);
    Measure(state, manager);
}
BENCHMARK(TrackingWithTheFocusUnchanged)->Unit(benchmark::kNanosecond);

void TrackingTheFocusWindowEveryRun(benchmark::State& state)
{
    COSDManager manager;
    Profiles(manager);
    manager.m_ulTestWndFlags = 1;
    Measure(state, manager);
}
BENCHMARK(TrackingTheFocusWindowEveryRun)->Unit(benchmark::kNanosecond);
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
    const Window window = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 200, 200, 0, 0, 0);
    XClassHint hint = {const_cast<char*>("qelbench"), const_cast<char*>("QelBench7")};
    XSetClassHint(own, window, &hint);
    XMapWindow(own, window);
    XSync(own, False);
    XSetInputFocus(own, window, RevertToParent, CurrentTime);
    XSync(own, False);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    XCloseDisplay(own);
    return 0;
}
