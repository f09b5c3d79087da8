/* The calls from the X side toward the driver core. They are plain C functions with unmangled
 * names, so the X side and the core meet without sharing a class or a server structure. A device
 * here is the master pointing device as an opaque handle; a record is the server's input record,
 * which the core only hands back to the XBridge calls. */
#ifndef QELVARO_QELVBRIDGE_H
#define QELVARO_QELVBRIDGE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the driver once: the working driver object, "/opt/Qelvaro", the kernel hive, the saved
 * state, the timing file, the kernel D-Bus server (when withDBus is set), the timer scheduler and
 * the keyboard monitor. A second call while the driver runs does nothing. Call it with the input
 * lock held. */
void QelvBridgeCreateDriver(unsigned char withDBus);
/* Stops and deletes what QelvBridgeCreateDriver made; the scheduler thread stays, idle. */
void QelvBridgeDeleteDriver(void);

/* The master pointing device for the opened device file; null when the path does not fit the
 * device's 32-byte path field (logged) or no device could be made. */
void* QelvBridgeCreateMasterPointingDevice(void* record, const char* path, int fd);
void QelvBridgeDeleteMasterPointingDevice(void* device);
/* Re-binds the device's port to the reopened file at path (null: none) and idles the devices. */
void QelvBridgeIdleDevices(void* device, const char* path);
void QelvBridgeClearRMIInterruptStatus(void* device);

/* The bytes of one read from the device file, handed to the device's port in order under one
 * taking of the driver API lock; they share one clock reading. */
void QelvBridgeProcessBytes(void* device, const unsigned char* bytes, size_t count);
/* One byte read from the device file, as a read of one byte. */
void QelvBridgeProcessData(void* device, unsigned char byte);

/* A key event of the machine's keyboards, reported by the keyboard monitor on the server's thread:
 * a Linux input key code, and pressed 1 for a press, 2 for a repeat, 0 for a release. It reaches
 * the driver's keyboard hooks as a PC scan code, under the input lock and the driver API lock. */
void QelvBridgeKeyStroke(int keyCode, int pressed);
/* The PC set-1 scan code of a Linux key code (0xE0 in the second byte for an extended key), 0 for
 * a key the table does not know. */
unsigned int QelvBridgeScanCode(int keyCode);

/* Detects the device anew under the driver API lock: 1 when it was found. */
int QelvBridgeRedetectDevice(void* device);

/* The driver API lock of the current driver object: 1 when the lock call succeeded. */
int QelvBridgeLockAPI(void);
int QelvBridgeUnlockAPI(void);

/* Whether the packet-timing file records, and one formatted line into it. */
int QelvBridgeRecordTiming(void);
void QelvBridgeWriteTimingString(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* A fixed path ("/etc/...", "/tmp/...") as it is used on this run (below QELVARO_ROOT when set),
 * into out; 0 when it does not fit. */
int QelvBridgeResolvePath(const char* fixedPath, char* out, size_t size);

/* Reads the device-path file: its first line without the newline, into out.
 *   1  the line names an acceptable device;
 *   0  the file is not there (worth another try);
 *  -1  the file is empty, not trustworthy or names no acceptable device (logged; stop trying).
 * Only a regular file owned by root and reached without a link is trusted, and only an absolute
 * path below the resolved "/dev" without "." or ".." parts is taken: the file lies in a place every
 * user can write, and the server opens what it names as root. */
int QelvBridgeReadDevicePathFile(char* out, size_t size);

/* The longest device path the hardware record holds (its 32-byte field with the terminator). */
#define QELVBRIDGE_MAX_DEVICE_PATH 31

#ifdef __cplusplus
}
#endif

#endif
