// qelpidwindow: a window of another program for tests that act on other programs' windows. It
// stands at a given place in a plain colour, has a class and names its process in "_NET_WM_PID"
// (unless told not to); once the server has mapped it, it prints "mapped 0x<window>" and runs until it is ended.
// "--class NAME" gives it another class, "--no-class" none. When its program's folder holds a file
// "argv0.record", it first writes the path it was started under (argv[0]) there, whatever the
// arguments: a probe for tests of how other programs start it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: qelpidwindow X Y WIDTH HEIGHT [--no-pid] [--class NAME | --no-class]\n");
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

// Writes argv[0] into the record file beside the program's own file, when there is one.
void RecordStartName(const char* name)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0 || !name)
        return;
    self[length] = '\0';
    char* slash = std::strrchr(self, '/');
    if (!slash)
        return;
    *slash = '\0';
    const std::string record = std::string(self) + "/argv0.record";
    const int fd = open(record.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const size_t size = std::strlen(name);
    const bool whole = write(fd, name, size) == static_cast<ssize_t>(size);
    close(fd);
    (void)whole;
}

int main(int argc, char** argv)
{
    RecordStartName(argc > 0 ? argv[0] : nullptr);
    int x = 0, y = 0, width = 0, height = 0;
    if (argc < 5 || !Number(argv[1], 0, &x) || !Number(argv[2], 0, &y) || !Number(argv[3], 1, &width) ||
        !Number(argv[4], 1, &height))
        return Usage();
    bool namePid = true;
    bool hasClass = true;
    char defaultClass[] = "QelPidWindow";
    char* className = defaultClass;
    for (int i = 5; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--no-pid") == 0)
            namePid = false;
        else if (std::strcmp(argv[i], "--no-class") == 0)
            hasClass = false;
        else if (std::strcmp(argv[i], "--class") == 0 && i + 1 < argc && argv[i + 1][0])
            className = argv[++i];
        else
            return Usage();
    }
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
    XClassHint hint = {instanceName, className};
    if (hasClass)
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
