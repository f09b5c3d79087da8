// A recording stand-in for the server functions and data the bridge uses, for the bridge's tests.
// Its own interface carries no server structure, so C++ tests use it without the server headers.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum EStubEventKind
{
    eStubMotion = 1,
    eStubButton = 2,
    eStubKey = 3,
};

typedef struct
{
    int kind;
    void* device;  // the server device the event went to
    int relative;  // motion and buttons: 1 when posted as relative
    int first;     // button: button number; motion: x; key: key code
    int second;    // button: pressed; motion: y; key: pressed
    int valuators; // motion: valuator count; button: 0
    int inputLockDepth;
} SStubEvent;

// Forgets every device, event, registration, screen, log line and timing line.
void StubReset(void);
// An input record with a server device (with a pointer feedback at 2/1 threshold 4, and a key class
// when withKeys is set), kept until StubReset.
void* StubMakeRecord(int withKeys);
void* StubDeviceOf(void* record);
// Appends the record to the server's list of local devices.
void StubAddLocalDevice(void* record);
// The core pointer with a button map whose entries 1 and 3 are given; without: no core pointer.
void StubSetCorePointerMap(int first, int third);
void StubClearCorePointer(void);
// The record's own button map entries 1 and 3.
void StubSetRecordButtonMap(void* record, int first, int third);
void StubSetScreen(int width, int mmWidth, int height, int mmHeight);
void StubSetDisplay(const char* name);
void StubSetTime(unsigned int milliseconds);

int StubEventCount(void);
SStubEvent StubEvent(int index);
int StubInputLockDepth(void);

// The server's notify descriptors: whether one is watched, and calling its callback.
int StubNotifyFdWatched(int fd);
void StubNotify(int fd, int ready);
int StubBlockHandlerCount(void);
void StubRunBlockHandlers(void);

// Error-level log lines, and timing (on while set) as the timing file would receive it.
int StubLogCount(void);
const char* StubLog(int index);
void StubSetTiming(int on);
int StubTimingCount(void);
const char* StubTiming(int index);

#ifdef __cplusplus
}
#endif
