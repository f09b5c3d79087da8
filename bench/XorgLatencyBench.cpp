// From a report written by the emulated device to the raw X event a client receives: the module's
// read-input, the packet path and the server's delivery, in a real headless Xorg. Each iteration is
// one button report, pressed and released in turn.
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "TempRoot.h"

// After the project headers: Xlib defines words such as Status.
#include "BenchXorg.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/select.h>

static void BM_PacketToXEvent(benchmark::State& state)
{
    std::string why;
    if (!CHeadlessXorg::CanRun(&why))
    {
        state.SkipWithError(why.c_str());
        return;
    }
    CScopedTempRoot root;
    CPrivateBus bus;
    CEmulatedPS2Touchpad pad;
    CHeadlessXorg xorg;
    if (!StartBusAndXorg(state, bus, xorg, pad.SlavePath()))
        return;
    int opcode = 0;
    Display* display = OpenRawEventDisplay(state, xorg, &opcode, {XI_RawButtonPress, XI_RawButtonRelease});
    if (!display)
        return;

    bool pressed = false;
    for (auto _ : state)
    {
        pressed = !pressed;
        CEmulatedPS2Touchpad::SRelativeReport report;
        report.left = pressed;
        const auto start = std::chrono::steady_clock::now();
        pad.SendToHost(CEmulatedPS2Touchpad::RelativeReport(report));
        if (!NextRawEvent(display, opcode, {XI_RawButtonPress, XI_RawButtonRelease}))
        {
            state.SkipWithError("a report brought no event");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_PacketToXEvent)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
