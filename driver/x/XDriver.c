/* Where the X server enters the module: the module record, the input driver "ravlin" and its
 * callbacks. PreInit takes the device, device control starts and stops the driver core and binds
 * the opened device file to the master pointing device, and read-input hands the bytes read on the
 * server's input thread to the core. Everything else goes through the QelvBridge calls. */
#include <xorg-server.h>

#include <X11/Xfuncproto.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xf86.h>
#include <xf86Module.h>
#include <xf86Xinput.h>
#include <xf86_OSproc.h>
#include <exevents.h>
#include <xorgVersion.h>

#include "QelvBridge.h"
#include "XBridge.h"

#define XDRIVER_NAME "ravlin"
#define XDRIVER_BUTTONS 8
#define XDRIVER_AXES 2
#define XDRIVER_READ_SIZE 64
#define XDRIVER_OPEN_ATTEMPTS 100
#define XDRIVER_RETRY_NANOSECONDS 100000000L
#define XDRIVER_LINE_SIZE 1024

static const char* const kConfigFile = "/etc/X11/xorg.conf";

static int XDriverPreInit(InputDriverPtr drv, InputInfoPtr pInfo, int flags);
static void XDriverUnInit(InputDriverPtr drv, InputInfoPtr pInfo, int flags);
static pointer XDriverSetup(pointer module, pointer options, int* errmaj, int* errmin);
static void XDriverTearDown(pointer module);

static InputDriverRec XDriverRecord = {
    1,
    XDRIVER_NAME,
    NULL,
    XDriverPreInit,
    XDriverUnInit,
    NULL,
    NULL,
    0,
};

static XF86ModuleVersionInfo XDriverVersionRecord = {
    XDRIVER_NAME,
    "Qelvaro Inc.",
    MODINFOSTRING1,
    MODINFOSTRING2,
    XORG_VERSION_CURRENT,
    1,
    0,
    0,
    ABI_CLASS_XINPUT,
    ABI_XINPUT_VERSION,
    MOD_CLASS_XINPUT,
    {0, 0, 0, 0},
};

_X_EXPORT XF86ModuleData ravlinModuleData = {&XDriverVersionRecord, XDriverSetup, XDriverTearDown};

static pointer XDriverSetup(pointer module, pointer options, int* errmaj, int* errmin)
{
    (void) options;
    (void) errmaj;
    (void) errmin;
    xf86AddInputDriver(&XDriverRecord, module, 0);
    XBridgeInitialize();
    return module;
}

static void XDriverTearDown(pointer module)
{
    (void) module;
}

/* The device-path file names the device when the machine has a configuration file. */
static void XDriverReadDeviceOption(InputInfoPtr pInfo)
{
    char path[4096];
    char device[XDRIVER_LINE_SIZE];
    FILE* config;
    int attempt;

    if (!QelvBridgeResolvePath(kConfigFile, path, sizeof(path)) || !(config = fopen(path, "r")))
    {
        xf86Msg(X_ERROR, "Error: cannot open \"%s\" at line [%d] of file [%s]\n", kConfigFile, 222, "XDriver");
        return;
    }
    for (attempt = 0; attempt < XDRIVER_OPEN_ATTEMPTS; ++attempt)
    {
        const int found = QelvBridgeReadDevicePathFile(device, sizeof(device));
        if (found > 0)
        {
            if (xf86CheckStrOption(pInfo->options, "Device", NULL))
                pInfo->options = xf86ReplaceStrOption(pInfo->options, "Device", device);
            else
                pInfo->options = xf86AddNewOption(pInfo->options, "Device", device);
        }
        if (found != 0)
            break;
        XBridgeSleepForNanoseconds(XDRIVER_RETRY_NANOSECONDS);
    }
    fclose(config);
}

static void XDriverReadInput(InputInfoPtr pInfo)
{
    unsigned char bytes[XDRIVER_READ_SIZE];
    ssize_t count;
    if (pInfo->fd == -1)
        return;
    count = read(pInfo->fd, bytes, sizeof(bytes));
    if (count <= 0)
    {
        /* A device that hung up stays readable for ever: the input thread would spin on it. It is
         * no longer watched; switching it off or closing it tidies up the rest. */
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            xf86Msg(X_ERROR, "%s: the input device is gone: %s\n", pInfo->name,
                    count == 0 ? "end of file" : strerror(errno));
            xf86RemoveEnabledDevice(pInfo);
        }
        return;
    }
    QelvBridgeProcessBytes(pInfo->private, bytes, (size_t) count);
}

static void XDriverPointerControl(DeviceIntPtr device, PtrCtrl* control)
{
    (void) device;
    (void) control;
}

static int XDriverInitialize(DeviceIntPtr device)
{
    CARD8 map[XDRIVER_BUTTONS + 1];
    Atom buttonLabels[XDRIVER_BUTTONS];
    Atom axisLabels[XDRIVER_AXES];
    int i;
    int state;

    for (i = 0; i <= XDRIVER_BUTTONS; ++i)
        map[i] = (CARD8) i;
    memset(buttonLabels, 0, sizeof(buttonLabels));
    memset(axisLabels, 0, sizeof(axisLabels));
    InitPointerDeviceStruct((DevicePtr) device, map, XDRIVER_BUTTONS, buttonLabels, XDriverPointerControl,
                            GetMotionHistorySize(), XDRIVER_AXES, axisLabels);
    for (i = 0; i < XDRIVER_AXES; ++i)
    {
        xf86InitValuatorAxisStruct(device, i, 0, -1, -1, 1, 0, 1, Relative);
        xf86InitValuatorDefaults(device, i);
    }
    /* The input lock keeps the input thread and the timer ticks out while the driver starts. */
    state = XBridgeBlockSIGIO();
    QelvBridgeCreateDriver(1);
    XBridgeUnblockSIGIO(state);
    return Success;
}

static int XDriverSwitchOn(DeviceIntPtr device)
{
    InputInfoPtr pInfo = device->public.devicePrivate;
    char* path;
    void* master;
    int flags;
    int state;

    pInfo->fd = xf86OpenSerial(pInfo->options);
    if (pInfo->fd == -1)
    {
        xf86Msg(X_ERROR, "%s: Cannot open input device!!", pInfo->name);
        return -1;
    }
    flags = fcntl(pInfo->fd, F_GETFL);
    if (flags == -1 || fcntl(pInfo->fd, F_SETFL, flags | O_NONBLOCK) == -1)
    {
        xf86Msg(X_ERROR, "%s: Failed to set device FD non-blocking", pInfo->name);
        xf86CloseSerial(pInfo->fd);
        pInfo->fd = -1;
        return -1;
    }

    state = XBridgeBlockSIGIO();
    xf86FlushInput(pInfo->fd);
    path = xf86SetStrOption(pInfo->options, "Device", NULL);
    master = QelvBridgeCreateMasterPointingDevice(pInfo, path, pInfo->fd);
    free(path);
    if (!master)
    {
        XBridgeUnblockSIGIO(state);
        xf86Msg(X_ERROR, "%s: no pointing device on the input device\n", pInfo->name);
        xf86CloseSerial(pInfo->fd);
        pInfo->fd = -1;
        return -1;
    }
    pInfo->private = master;
    xf86AddEnabledDevice(pInfo);
    device->public.on = TRUE;
    QelvBridgeClearRMIInterruptStatus(master);
    XBridgeUnblockSIGIO(state);
    return Success;
}

static int XDriverSwitchOff(DeviceIntPtr device, int closing)
{
    InputInfoPtr pInfo = device->public.devicePrivate;
    int state = XBridgeBlockSIGIO();

    if (pInfo->fd != -1 && pInfo->options)
    {
        char* path = xf86SetStrOption(pInfo->options, "Device", NULL);
        xf86RemoveEnabledDevice(pInfo);
        xf86CloseSerial(pInfo->fd);
        pInfo->fd = -1;
        if (path)
        {
            QelvBridgeIdleDevices(pInfo->private, path);
            free(path);
        }
    }
    if (pInfo->private)
    {
        QelvBridgeDeleteMasterPointingDevice(pInfo->private);
        pInfo->private = NULL;
    }
    device->public.on = FALSE;
    if (closing)
        QelvBridgeDeleteDriver();
    XBridgeUnblockSIGIO(state);
    return Success;
}

static Bool XDriverDeviceControl(DeviceIntPtr device, int what)
{
    switch (what)
    {
    case DEVICE_INIT:
        return XDriverInitialize(device);
    case DEVICE_ON:
        return XDriverSwitchOn(device);
    case DEVICE_OFF:
        return XDriverSwitchOff(device, 0);
    case DEVICE_CLOSE:
        return XDriverSwitchOff(device, 1);
    default:
        return Success;
    }
}

static int XDriverPreInit(InputDriverPtr drv, InputInfoPtr pInfo, int flags)
{
    const char* device;
    int attempt;
    (void) drv;
    (void) flags;

    pInfo->type_name = XI_MOUSE;
    pInfo->fd = -1;
    pInfo->device_control = XDriverDeviceControl;
    pInfo->read_input = XDriverReadInput;

    XDriverReadDeviceOption(pInfo);

    device = xf86CheckStrOption(pInfo->options, "Device", NULL);
    if (!device)
    {
        xf86Msg(X_ERROR, "%s: no input device specified.\n", pInfo->name);
        /* The server deletes a record whose PreInit failed: freeing it here would free it twice. */
        return BadValue;
    }
    if (strlen(device) > QELVBRIDGE_MAX_DEVICE_PATH)
    {
        xf86Msg(X_ERROR, "%s: the device path is longer than %d characters: %s\n", pInfo->name,
                QELVBRIDGE_MAX_DEVICE_PATH, device);
        return BadValue;
    }
    xf86Msg(X_INFO, "%s: %s %s\n", pInfo->name, "Qelvaro Pointing Device Driver", "17.0.5.1 16Jul13");
    xf86Msg(X_CONFIG, "%s: device: %s\n", pInfo->name, device);
    xf86CollectInputOptions(pInfo, NULL);
    xf86ProcessCommonOptions(pInfo, pInfo->options);

    for (attempt = 0; attempt < XDRIVER_OPEN_ATTEMPTS; ++attempt)
    {
        int fd = xf86OpenSerial(pInfo->options);
        if (fd != -1)
        {
            xf86CloseSerial(fd);
            return Success;
        }
        {
            /* The server logs the failure before it returns, which may leave another errno. */
            const int error = errno;
            struct stat status;
            if (error != ENOENT && !(stat(device, &status) != 0 && errno == ENOENT))
            {
                xf86Msg(X_ERROR, "%s: cannot open input device: %s: %s\n", pInfo->name, device, strerror(error));
                return BadValue;
            }
        }
        if (attempt + 1 < XDRIVER_OPEN_ATTEMPTS)
            XBridgeSleepForNanoseconds(XDRIVER_RETRY_NANOSECONDS);
    }
    /* Still missing: the server runs on, and switching the device on reports it. */
    return Success;
}

static void XDriverUnInit(InputDriverPtr drv, InputInfoPtr pInfo, int flags)
{
    (void) drv;
    (void) flags;
    free(pInfo->name);
    pInfo->name = NULL;
    xf86DeleteInput(pInfo, 0);
}
