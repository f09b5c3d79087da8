// What the benchmarks against a real headless Xorg share: a display that listens for raw XInput
// events on the root window, and the wait for the next of them.
#pragma once

#include "BenchTouchpad.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PrivateBus.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <sys/select.h>

// Starts the private bus, then a server whose one input device is the driver on the touchpad at
// padPath; false, with the benchmark skipped, when either does not start.
inline bool StartBusAndXorg(benchmark::State& state, CPrivateBus& bus, CHeadlessXorg& xorg, const std::string& padPath)
{
    SXorgOptions options;
    options.moduleFolder = QELVARO_XMODULE_DIR;
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", padPath));
    std::string error;
    if (!bus.Start(&error) || !xorg.Start(options, &error))
    {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

// Opens the server's display and selects these raw events on the root window of all master
// devices; null, with the benchmark skipped, without XInput. The caller closes the display.
inline Display* OpenRawEventDisplay(benchmark::State& state, CHeadlessXorg& xorg, int* opcode,
                                    std::initializer_list<int> rawEvents)
{
    Display* display = XOpenDisplay(xorg.DisplayName().c_str());
    int event = 0;
    int failure = 0;
    if (!display || !XQueryExtension(display, "XInputExtension", opcode, &event, &failure))
    {
        state.SkipWithError("no XInput on the server");
        return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int rawEvent : rawEvents)
        XISetMask(bits, rawEvent);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    return display;
}

// Waits up to a millisecond for the display's connection to bring something.
inline void WaitForDisplayInput(Display* display)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(ConnectionNumber(display), &readable);
    timeval wait{0, 1000};
    select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &wait);
}

// Waits up to a second for the next raw event of these kinds, and notes when it came; false when
// none came.
inline bool NextRawEvent(Display* display, int opcode, std::initializer_list<int> rawEvents,
                         std::chrono::steady_clock::time_point* when = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (!XPending(display))
        {
            WaitForDisplayInput(display);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.xcookie.type != GenericEvent || event.xcookie.extension != opcode)
            continue;
        for (int rawEvent : rawEvents)
            if (event.xcookie.evtype == rawEvent)
            {
                if (when)
                    *when = std::chrono::steady_clock::now();
                return true;
            }
    }
    return false;
}
