/* The calls of the driver core toward the X server. They are plain C functions with unmangled
 * names; only driver/x includes the server's headers, so the core passes opaque handles and never
 * sees a server structure. Tests link a fake of these calls in place of the server-side one. */
#ifndef QELVARO_XBRIDGE_H
#define QELVARO_XBRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* A wake-up handler is called in one of two forms:
 *  - select form: result is the number of ready descriptors (negative on error) and readMask is a
 *    bit set of 64-bit words, the bit of descriptor fd at word fd / 64, bit fd % 64;
 *  - descriptor form: the server notifies per registered descriptor, readMask is null and result
 *    holds that descriptor's readiness flags (XBRIDGE_READY_*).
 * Handlers accept both and act only when their own descriptor is readable. */
/* Prepares the bridge; the module's setup calls it once before any other bridge call. */
void XBridgeInitialize(void);

typedef void (*XBridgeWakeupHandlerProc)(void* data, int result, void* readMask);
typedef void (*XBridgeBlockHandlerProc)(void* data, void* timeout, void* readMask);

#define XBRIDGE_READY_READ 1
#define XBRIDGE_READY_WRITE 2
#define XBRIDGE_READY_ERROR 4

/* Watches descriptor fd in the server's main loop and registers the handler pair with data. */
void XBridgeRegisterWakeupHandler(XBridgeWakeupHandlerProc wakeup, XBridgeBlockHandlerProc block, int fd, void* data);
/* Undoes one XBridgeRegisterWakeupHandler with the same four arguments. */
void XBridgeRemoveWakeupHandler(XBridgeWakeupHandlerProc wakeup, XBridgeBlockHandlerProc block, int fd, void* data);

/* Takes the server's input lock (SIGIO blocking on older servers) and returns the state that
 * XBridgeUnblockSIGIO restores. Recursive on one thread. */
int XBridgeBlockSIGIO(void);
void XBridgeUnblockSIGIO(int previous);

/* Blocks the signals the server handles itself for the calling thread: the first call of every
 * thread the driver starts. Returns the signal-mask call's result. */
int XBridgeBlockSignalsForThread(void);

/* Writes text to the server's log at the error level. */
void XBridgeLogError(const char* text);

/* Sleeps for nanoseconds (below one second), going on after a signal for the time left. */
void XBridgeSleepForNanoseconds(long nanoseconds);

/* The server's display number ("0" for display :0). */
int XBridgeGetDisplayNumber(void);

/* Posts a key press (pressed 1) or release (pressed 0) of keyCode on the server's first device that
 * has keys; nothing when none has. The third value is not used. */
void XBridgePostKeyboardEvent(unsigned int keyCode, int pressed, int unused);

/* What the core's posting asks of the server. device is the server's input record of the
 * driver's device, as the X side bound it to the pointing device. */

/* Entries 1 and 3 of the core pointer's button map (the device's own when there is no core
 * pointer): 1 when they are 1 and 3, 2 when they are 3 and 1 (buttons swapped), else 0. */
int XBridgeGetButtonMapping(void* device);

/* The device's pointer-feedback acceleration: numerator, denominator and threshold. Any of the
 * out-pointers may be null. */
void XBridgeGetAccelerationValues(void* device, int* numerator, int* denominator, int* threshold);
void XBridgeSetAccelerationValues(void* device, int numerator, int denominator, int threshold);
/* The device's pointer-feedback threshold. */
int XBridgeGetThreshold(void* device);
/* Sets the numerator to 0, so the server adds no acceleration of its own. */
void XBridgeDisableAcceleration(void* device);

/* Dots per inch of the server's first screen, across and down; either out-pointer may be null. */
void XBridgeGetDisplayDPI(int* horizontal, int* vertical);

/* Relative motion. The driver's Y grows upward: the server receives x and -y. */
void XBridgePostMotionEvent(void* device, int x, int y);
/* A press (pressed 1) or release (pressed 0) of button. */
void XBridgePostButtonEvent(void* device, int button, int pressed);
/* count press-release pairs of button, one scroll step each, with SIGIO blocked once around the
 * series; a count of 0 or less posts nothing. */
void XBridgePostScrollWithButtonEvents(void* device, int button, int count);

#ifdef __cplusplus
}
#endif

#endif
