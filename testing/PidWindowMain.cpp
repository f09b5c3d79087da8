// qelpidwindow: a window of another program for tests that act on other programs' windows. It
// stands at a given place in a plain colour, has a class and names its process in "_NET_WM_PID"
// (unless told not to); once the server has mapped it, it prints "mapped 0x<window>" and runs until it is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: qelpidwindow X Y WIDTH HEIGHT [--no-pid]\n");
    return 2;
}

bool Number(const char* text, int low, int* value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!*text || *end || parsed < low || parsed > 10000)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (argc < 5 || argc > 6 || !Number(argv[1], 0, &x) || !Number(argv[2], 0, &y) || !Number(argv[3], 1, &width) ||
        !Number(argv[4], 1, &height))
        return Usage();
    const bool namePid = argc == 5;
    if (!namePid && std::strcmp(argv[5], "--no-pid") != 0)
        return Usage();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "qelpidwindow: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes = {};
    // Teal: a colour none of the daemon's pictures uses.
    attributes.background_pixel = 0x008080;
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), x, y, width, height, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, namePid ? "qelpidwindow" : "qelpidwindow without a pid");
    // A class, as every application's top-level window has: it is what marks the window top-level.
    char instanceName[] = "qelpidwindow";
    char className[] = "QelPidWindow";
    XClassHint hint = {instanceName, className};
    XSetClassHint(display, window, &hint);
    if (namePid)
    {
        const long pid = getpid();
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    XMapRaised(display, window);
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window == window)
        {
            std::printf("mapped 0x%lx\n", window);
            std::fflush(stdout);
        }
    }
}
