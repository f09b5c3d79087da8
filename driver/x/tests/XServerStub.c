/* The server's side of the bridge's calls, recorded: what the bridge posts, which descriptors it
 * has the server watch, the input lock's depth and the data it reads (core pointer, screen,
 * display name, local devices). */
#include <xorg-server.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <xf86.h>
#include <xf86Xinput.h>
#include <dix.h>
#include <inputstr.h>
#include <opaque.h>
#include <os.h>
#include <scrnintstr.h>

#include "XServerStub.h"

#define STUB_MAX 256

InputInfo inputInfo;
ScreenInfo screenInfo;
const char* display;

static SStubEvent s_events[STUB_MAX];
static int s_eventCount;
static int s_lockDepth;
static unsigned int s_time;

static InputInfoPtr s_records[STUB_MAX];
static int s_recordCount;
static InputInfoPtr s_localDevices;
static DeviceIntPtr s_corePointer;
static ScreenPtr s_screen;

static struct
{
    int fd;
    NotifyFdProcPtr callback;
    void* data;
} s_notify[STUB_MAX];
static int s_notifyCount;

static struct
{
    ServerBlockHandlerProcPtr block;
    ServerWakeupHandlerProcPtr wakeup;
    void* data;
} s_handlers[STUB_MAX];
static int s_handlerCount;

static char* s_logs[STUB_MAX];
static int s_logCount;
static char* s_timings[STUB_MAX];
static int s_timingCount;
static int s_timing;

static DeviceIntPtr NewDevice(int withKeys)
{
    DeviceIntPtr dev = calloc(1, sizeof(DeviceIntRec));
    dev->ptrfeed = calloc(1, sizeof(PtrFeedbackClassRec));
    dev->ptrfeed->ctrl.num = 2;
    dev->ptrfeed->ctrl.den = 1;
    dev->ptrfeed->ctrl.threshold = 4;
    dev->button = calloc(1, sizeof(ButtonClassRec));
    if (withKeys)
        dev->key = calloc(1, sizeof(KeyClassRec));
    return dev;
}

static void FreeDevice(DeviceIntPtr dev)
{
    if (!dev)
        return;
    free(dev->ptrfeed);
    free(dev->button);
    free(dev->key);
    free(dev);
}

static void FreeTexts(char** texts, int* count)
{
    int i;
    for (i = 0; i < *count; ++i)
        free(texts[i]);
    *count = 0;
}

void StubReset(void)
{
    int i;
    for (i = 0; i < s_recordCount; ++i)
    {
        FreeDevice(s_records[i]->dev);
        free(s_records[i]);
    }
    s_recordCount = 0;
    s_localDevices = NULL;
    StubClearCorePointer();
    free(s_screen);
    s_screen = NULL;
    screenInfo.numScreens = 0;
    screenInfo.screens[0] = NULL;
    display = NULL;
    s_eventCount = 0;
    s_notifyCount = 0;
    s_handlerCount = 0;
    FreeTexts(s_logs, &s_logCount);
    FreeTexts(s_timings, &s_timingCount);
    s_timing = 0;
    s_time = 0;
}

void* StubMakeRecord(int withKeys)
{
    InputInfoPtr record = calloc(1, sizeof(InputInfoRec));
    record->dev = NewDevice(withKeys);
    record->fd = -1;
    s_records[s_recordCount++] = record;
    return record;
}

void* StubDeviceOf(void* record) { return ((InputInfoPtr) record)->dev; }

void StubAddLocalDevice(void* record)
{
    InputInfoPtr* link = &s_localDevices;
    while (*link)
        link = &(*link)->next;
    *link = record;
}

void StubSetCorePointerMap(int first, int third)
{
    if (!s_corePointer)
        s_corePointer = NewDevice(0);
    s_corePointer->button->map[1] = (CARD8) first;
    s_corePointer->button->map[3] = (CARD8) third;
    inputInfo.pointer = s_corePointer;
}

void StubClearCorePointer(void)
{
    FreeDevice(s_corePointer);
    s_corePointer = NULL;
    inputInfo.pointer = NULL;
}

void StubSetRecordButtonMap(void* record, int first, int third)
{
    DeviceIntPtr dev = ((InputInfoPtr) record)->dev;
    dev->button->map[1] = (CARD8) first;
    dev->button->map[3] = (CARD8) third;
}

void StubSetScreen(int width, int mmWidth, int height, int mmHeight)
{
    if (!s_screen)
        s_screen = calloc(1, sizeof(ScreenRec));
    s_screen->width = (short) width;
    s_screen->mmWidth = (short) mmWidth;
    s_screen->height = (short) height;
    s_screen->mmHeight = (short) mmHeight;
    screenInfo.numScreens = 1;
    screenInfo.screens[0] = s_screen;
}

void StubSetDisplay(const char* name) { display = name; }
void StubSetTime(unsigned int milliseconds) { s_time = milliseconds; }
int StubEventCount(void) { return s_eventCount; }
SStubEvent StubEvent(int index) { return s_events[index]; }
int StubInputLockDepth(void) { return s_lockDepth; }

int StubNotifyFdWatched(int fd)
{
    int i;
    for (i = 0; i < s_notifyCount; ++i)
        if (s_notify[i].fd == fd)
            return 1;
    return 0;
}

void StubNotify(int fd, int ready)
{
    int i;
    for (i = 0; i < s_notifyCount; ++i)
        if (s_notify[i].fd == fd)
        {
            s_notify[i].callback(fd, ready, s_notify[i].data);
            return;
        }
}

int StubBlockHandlerCount(void) { return s_handlerCount; }

void StubRunBlockHandlers(void)
{
    int i;
    for (i = 0; i < s_handlerCount; ++i)
        s_handlers[i].block(s_handlers[i].data, NULL);
}

int StubLogCount(void) { return s_logCount; }
const char* StubLog(int index) { return s_logs[index]; }
void StubSetTiming(int on) { s_timing = on; }
int StubTimingCount(void) { return s_timingCount; }
const char* StubTiming(int index) { return s_timings[index]; }

static void Record(int kind, DeviceIntPtr dev, int relative, int first, int second, int valuators)
{
    SStubEvent* event;
    if (s_eventCount >= STUB_MAX)
        return;
    event = &s_events[s_eventCount++];
    event->kind = kind;
    event->device = dev;
    event->relative = relative;
    event->first = first;
    event->second = second;
    event->valuators = valuators;
    event->inputLockDepth = s_lockDepth;
}

/* --- The server's functions --- */

void input_lock(void) { ++s_lockDepth; }
void input_unlock(void) { --s_lockDepth; }
CARD32 GetTimeInMillis(void) { return s_time; }

Bool SetNotifyFd(int fd, NotifyFdProcPtr notify_fd, int mask, void* data)
{
    int i;
    for (i = 0; i < s_notifyCount; ++i)
        if (s_notify[i].fd == fd)
            break;
    if (!notify_fd || mask == X_NOTIFY_NONE)
    {
        if (i < s_notifyCount)
            s_notify[i] = s_notify[--s_notifyCount];
        return TRUE;
    }
    if (i == s_notifyCount)
        ++s_notifyCount;
    s_notify[i].fd = fd;
    s_notify[i].callback = notify_fd;
    s_notify[i].data = data;
    return TRUE;
}

Bool RegisterBlockAndWakeupHandlers(ServerBlockHandlerProcPtr blockHandler, ServerWakeupHandlerProcPtr wakeupHandler,
                                    void* blockData)
{
    s_handlers[s_handlerCount].block = blockHandler;
    s_handlers[s_handlerCount].wakeup = wakeupHandler;
    s_handlers[s_handlerCount].data = blockData;
    ++s_handlerCount;
    return TRUE;
}

void RemoveBlockAndWakeupHandlers(ServerBlockHandlerProcPtr blockHandler, ServerWakeupHandlerProcPtr wakeupHandler,
                                  void* blockData)
{
    int i;
    for (i = 0; i < s_handlerCount; ++i)
        if (s_handlers[i].block == blockHandler && s_handlers[i].wakeup == wakeupHandler &&
            s_handlers[i].data == blockData)
        {
            s_handlers[i] = s_handlers[--s_handlerCount];
            return;
        }
}

void xf86Msg(MessageType type, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    if (type != X_ERROR || s_logCount >= STUB_MAX)
        return;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    s_logs[s_logCount++] = strdup(text);
}

void xf86PostMotionEvent(DeviceIntPtr device, int is_absolute, int first_valuator, int num_valuators, ...)
{
    int x = 0;
    int y = 0;
    va_list arguments;
    va_start(arguments, num_valuators);
    if (first_valuator == 0 && num_valuators >= 1)
        x = va_arg(arguments, int);
    if (first_valuator == 0 && num_valuators >= 2)
        y = va_arg(arguments, int);
    va_end(arguments);
    Record(eStubMotion, device, !is_absolute, x, y, num_valuators);
}

void xf86PostButtonEvent(DeviceIntPtr device, int is_absolute, int button, int is_down, int first_valuator,
                         int num_valuators, ...)
{
    (void) first_valuator;
    Record(eStubButton, device, !is_absolute, button, is_down, num_valuators);
}

void xf86PostKeyboardEvent(DeviceIntPtr device, unsigned int key_code, int is_down)
{
    Record(eStubKey, device, 0, (int) key_code, is_down, 0);
}

InputInfoPtr xf86FirstLocalDevice(void) { return s_localDevices; }

/* --- The timing file's side of the seam --- */

int QelvBridgeRecordTiming(void) { return s_timing; }

void QelvBridgeWriteTimingString(const char* format, ...)
{
    char text[256];
    va_list arguments;
    if (s_timingCount >= STUB_MAX)
        return;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    s_timings[s_timingCount++] = strdup(text);
}
