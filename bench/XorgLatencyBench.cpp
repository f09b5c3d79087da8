// From a report written by the emulated device to the raw X event a client receives: the module's
// read-input, the packet path and the server's delivery, in a real headless Xorg. Each iteration is
// one button report, pressed and released in turn.
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"
#include "TempRoot.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/select.h>

namespace
{
// Waits up to a second for the next raw button event; false when none came.
bool NextButtonEvent(Display* display, int opcode)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (!XPending(display))
        {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(ConnectionNumber(display), &readable);
            timeval wait{0, 1000};
            select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &wait);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.xcookie.type == GenericEvent && event.xcookie.extension == opcode &&
            (event.xcookie.evtype == XI_RawButtonPress || event.xcookie.evtype == XI_RawButtonRelease))
            return true;
    }
    return false;
}
}  // namespace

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
    SXorgOptions options;
    options.moduleFolder = QELVARO_XMODULE_DIR;
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", pad.SlavePath()));
    std::string error;
    if (!bus.Start(&error) || !xorg.Start(options, &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    Display* display = XOpenDisplay(xorg.DisplayName().c_str());
    int opcode = 0;
    int event = 0;
    int failure = 0;
    if (!display || !XQueryExtension(display, "XInputExtension", &opcode, &event, &failure))
    {
        state.SkipWithError("no XInput on the server");
        return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);

    bool pressed = false;
    for (auto _ : state)
    {
        pressed = !pressed;
        CEmulatedPS2Touchpad::SRelativeReport report;
        report.left = pressed;
        const auto start = std::chrono::steady_clock::now();
        pad.SendToHost(CEmulatedPS2Touchpad::RelativeReport(report));
        if (!NextButtonEvent(display, opcode))
        {
            state.SkipWithError("a report brought no event");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_PacketToXEvent)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
