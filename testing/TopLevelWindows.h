// The top-level windows of an X display as the tests and benchmarks look at them over Xlib: each
// child of the root visited in turn, the mapped one with a title, and a close asked for as a window
// manager's close button asks it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// Visits the root's children until a visit answers true; whether one did. A window can go between
// the query and a visit's look at it: a visit checks the answers of what it asks of the window.
template <class Visit>
bool AnyTopLevelWindow(Display* display, Visit visit)
{
    Window root;
    Window parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = visit(children[i]);
    if (children)
        XFree(children);
    return found;
}

// The title of a window as the server holds it; empty without one.
inline std::string TopLevelTitle(Display* display, Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return std::string();
    const std::string title = name;
    XFree(name);
    return title;
}

// A mapped top-level window with the title; None when there is none.
inline Window ShownWindow(Display* display, const std::string& title)
{
    Window found = None;
    AnyTopLevelWindow(display, [&](Window window) {
        XWindowAttributes attributes;
        if (TopLevelTitle(display, window) == title && XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable)
            found = window;
        return found != None;
    });
    return found;
}

// Asks the window to close as a window manager's close button does.
inline void AskToClose(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}
