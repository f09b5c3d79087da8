/* The driver core's calls toward the X server, on today's server: descriptors are watched through
 * the server's notify descriptors, "SIGIO blocking" is the server's input lock, and input is read
 * on the server's input thread. This and XDriver.c are the only files that see server structures.
 * Nothing here is called before the server has loaded the module. */
#include <xorg-server.h>

#include <X11/Xfuncproto.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <xf86.h>
#include <xf86Xinput.h>
#include <dix.h>
#include <inputstr.h>
#include <opaque.h>
#include <os.h>
#include <scrnintstr.h>

#include "QelvBridge.h"
#include "XBridge.h"

/* One wake-up registration. The server keeps one notify callback per descriptor, so several
 * registrations on one descriptor share it and are called in turn. */
typedef struct _XBridgeRegistration
{
    XBridgeWakeupHandlerProc wakeup;
    XBridgeBlockHandlerProc block;
    int fd;
    void* data;
    unsigned long serial;
    struct _XBridgeRegistration* next;
} XBridgeRegistration;

static XBridgeRegistration* s_registrations = NULL;
static unsigned long s_nextSerial = 1;

static void Timing(const char* stage, const char* call)
{
    if (QelvBridgeRecordTiming())
        QelvBridgeWriteTimingString("[%10.3f] %s %s\n", GetTimeInMillis() / 1000.0, stage, call);
}

static DeviceIntPtr DeviceOf(void* device)
{
    InputInfoPtr record = (InputInfoPtr) device;
    return record ? record->dev : NULL;
}

static int IsDescriptorWatched(int fd)
{
    XBridgeRegistration* entry;
    for (entry = s_registrations; entry; entry = entry->next)
        if (entry->fd == fd)
            return 1;
    return 0;
}

/* Handlers may add or remove registrations, their own included: each is looked up again by its
 * serial before it is called. */
static void NotifyReady(int fd, int ready, void* unused)
{
    unsigned long serials[32];
    size_t count = 0;
    size_t i;
    XBridgeRegistration* entry;
    (void) unused;
    for (entry = s_registrations; entry && count < sizeof(serials) / sizeof(serials[0]); entry = entry->next)
        if (entry->fd == fd)
            serials[count++] = entry->serial;
    for (i = 0; i < count; ++i)
    {
        for (entry = s_registrations; entry && entry->serial != serials[i]; entry = entry->next)
        {
        }
        if (entry)
            entry->wakeup(entry->data, ready & (XBRIDGE_READY_READ | XBRIDGE_READY_WRITE | XBRIDGE_READY_ERROR), NULL);
    }
}

static void BlockTrampoline(void* data, void* timeout)
{
    XBridgeRegistration* entry = (XBridgeRegistration*) data;
    if (entry->block)
        entry->block(entry->data, timeout, NULL);
}

/* Readiness arrives through the notify descriptor; the server's own wake-up has nothing to add. */
static void WakeupTrampoline(void* data, int result)
{
    (void) data;
    (void) result;
}

_X_EXPORT void XBridgeInitialize(void)
{
    /* Registrations made before setup (by the driver made at load) are kept as they are. */
}

_X_EXPORT void XBridgeRegisterWakeupHandler(XBridgeWakeupHandlerProc wakeup, XBridgeBlockHandlerProc block, int fd,
                                            void* data)
{
    XBridgeRegistration* entry;
    if (!wakeup || fd < 0)
        return;
    entry = calloc(1, sizeof(*entry));
    if (!entry)
        return;
    entry->wakeup = wakeup;
    entry->block = block;
    entry->fd = fd;
    entry->data = data;
    entry->serial = s_nextSerial++;
    if (!IsDescriptorWatched(fd))
        SetNotifyFd(fd, NotifyReady, X_NOTIFY_READ, NULL);
    entry->next = s_registrations;
    s_registrations = entry;
    RegisterBlockAndWakeupHandlers(BlockTrampoline, WakeupTrampoline, entry);
}

_X_EXPORT void XBridgeRemoveWakeupHandler(XBridgeWakeupHandlerProc wakeup, XBridgeBlockHandlerProc block, int fd,
                                          void* data)
{
    XBridgeRegistration** link;
    for (link = &s_registrations; *link; link = &(*link)->next)
    {
        XBridgeRegistration* entry = *link;
        if (entry->wakeup == wakeup && entry->block == block && entry->fd == fd && entry->data == data)
        {
            *link = entry->next;
            RemoveBlockAndWakeupHandlers(BlockTrampoline, WakeupTrampoline, entry);
            free(entry);
            if (!IsDescriptorWatched(fd))
                RemoveNotifyFd(fd);
            return;
        }
    }
}

_X_EXPORT int XBridgeBlockSIGIO(void)
{
    input_lock();
    return 0;
}

_X_EXPORT void XBridgeUnblockSIGIO(int previous)
{
    (void) previous;
    input_unlock();
}

_X_EXPORT int XBridgeBlockSignalsForThread(void)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGALRM);
    sigaddset(&signals, SIGVTALRM);
    sigaddset(&signals, SIGWINCH);
    sigaddset(&signals, SIGIO);
    sigaddset(&signals, SIGTSTP);
    sigaddset(&signals, SIGTTIN);
    sigaddset(&signals, SIGTTOU);
    sigaddset(&signals, SIGCHLD);
    return pthread_sigmask(SIG_BLOCK, &signals, NULL);
}

_X_EXPORT void XBridgeLogError(const char* text)
{
    xf86Msg(X_ERROR, "%s", text ? text : "");
}

_X_EXPORT int XBridgeGetDisplayNumber(void)
{
    return display ? (int) strtol(display, NULL, 10) : 0;
}

_X_EXPORT void XBridgeSleepForNanoseconds(long nanoseconds)
{
    struct timespec left;
    left.tv_sec = 0;
    left.tv_nsec = nanoseconds;
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

_X_EXPORT void XBridgePostKeyboardEvent(unsigned int keyCode, int pressed, int unused)
{
    InputInfoPtr record;
    int state;
    (void) unused;
    for (record = xf86FirstLocalDevice(); record; record = record->next)
        if (record->dev && record->dev->key)
            break;
    if (!record)
        return;
    state = XBridgeBlockSIGIO();
    Timing("Calling", "xf86PostKeyboardEvent");
    xf86PostKeyboardEvent(record->dev, keyCode, pressed);
    Timing("Completed", "xf86PostKeyboardEvent");
    XBridgeUnblockSIGIO(state);
}

_X_EXPORT int XBridgeGetButtonMapping(void* device)
{
    DeviceIntPtr pointer = inputInfo.pointer;
    const CARD8* map;
    if (!pointer || !pointer->button)
        pointer = DeviceOf(device);
    if (!pointer || !pointer->button)
        return 0;
    map = pointer->button->map;
    if (map[1] == 1 && map[3] == 3)
        return 1;
    if (map[1] == 3 && map[3] == 1)
        return 2;
    return 0;
}

static PtrFeedbackPtr FeedbackOf(void* device)
{
    DeviceIntPtr dev = DeviceOf(device);
    return dev ? dev->ptrfeed : NULL;
}

_X_EXPORT void XBridgeGetAccelerationValues(void* device, int* numerator, int* denominator, int* threshold)
{
    PtrFeedbackPtr feedback = FeedbackOf(device);
    if (!feedback)
        return;
    if (numerator)
        *numerator = feedback->ctrl.num;
    if (denominator)
        *denominator = feedback->ctrl.den;
    if (threshold)
        *threshold = feedback->ctrl.threshold;
}

_X_EXPORT void XBridgeSetAccelerationValues(void* device, int numerator, int denominator, int threshold)
{
    PtrFeedbackPtr feedback = FeedbackOf(device);
    if (!feedback)
        return;
    feedback->ctrl.num = numerator;
    feedback->ctrl.den = denominator;
    feedback->ctrl.threshold = threshold;
}

_X_EXPORT int XBridgeGetThreshold(void* device)
{
    PtrFeedbackPtr feedback = FeedbackOf(device);
    return feedback ? feedback->ctrl.threshold : 0;
}

_X_EXPORT void XBridgeDisableAcceleration(void* device)
{
    PtrFeedbackPtr feedback = FeedbackOf(device);
    if (feedback)
        feedback->ctrl.num = 0;
}

/* A screen without a physical size has no density: 0 rather than a division by zero. */
static int DotsPerInch(int pixels, int millimetres)
{
    return millimetres > 0 ? (int) (pixels * 25.4 / millimetres + 0.5) : 0;
}

_X_EXPORT void XBridgeGetDisplayDPI(int* horizontal, int* vertical)
{
    ScreenPtr screen = screenInfo.numScreens > 0 ? screenInfo.screens[0] : NULL;
    if (horizontal)
        *horizontal = screen ? DotsPerInch(screen->width, screen->mmWidth) : 0;
    if (vertical)
        *vertical = screen ? DotsPerInch(screen->height, screen->mmHeight) : 0;
}

_X_EXPORT void XBridgePostMotionEvent(void* device, int x, int y)
{
    DeviceIntPtr dev = DeviceOf(device);
    int state;
    if (!dev)
        return;
    state = XBridgeBlockSIGIO();
    Timing("Calling", "xf86PostMotionEvent");
    /* The driver's Y grows upward, the server's downward; negated as an unsigned word so that no
     * value traps. */
    xf86PostMotionEvent(dev, 0, 0, 2, x, (int) (0u - (unsigned int) y));
    Timing("Completed", "xf86PostMotionEvent");
    XBridgeUnblockSIGIO(state);
}

_X_EXPORT void XBridgePostButtonEvent(void* device, int button, int pressed)
{
    DeviceIntPtr dev = DeviceOf(device);
    int state;
    if (!dev)
        return;
    state = XBridgeBlockSIGIO();
    Timing("Calling", "xf86PostButtonEvent");
    xf86PostButtonEvent(dev, 0, button, pressed, 0, 0);
    Timing("Completed", "xf86PostButtonEvent");
    XBridgeUnblockSIGIO(state);
}

_X_EXPORT void XBridgePostScrollWithButtonEvents(void* device, int button, int count)
{
    DeviceIntPtr dev = DeviceOf(device);
    int state;
    int step;
    if (!dev)
        return;
    state = XBridgeBlockSIGIO();
    for (step = 0; step < count; ++step)
    {
        Timing("Calling", "xf86PostButtonEvent for Scroll");
        xf86PostButtonEvent(dev, 0, button, 1, 0, 0);
        Timing("Completed", "xf86PostButtonEvent for Scroll");
        Timing("Calling", "xf86PostButtonEvent for Scroll");
        xf86PostButtonEvent(dev, 0, button, 0, 0, 0);
        Timing("Completed", "xf86PostButtonEvent for Scroll");
    }
    XBridgeUnblockSIGIO(state);
}
