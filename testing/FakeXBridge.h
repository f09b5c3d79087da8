// A stand-in for the X server behind the bridge calls, linked into driver tests in place of the
// server-side bridge: it keeps the registered wake-up handlers and wakes them for readable
// descriptors as the server's main loop would, keeps a real recursive input lock, really blocks
// the server's signals for a thread, and records which thread called what first. It records the
// motion and button events posted, as the server receives them, and serves the devices'
// acceleration values, the screen's dots per inch and the core pointer's button map.
#pragma once

#include "XBridge.h"

#include <functional>
#include <pthread.h>
#include <string>
#include <vector>

struct SFakeWakeupRegistration
{
    XBridgeWakeupHandlerProc wakeup;
    XBridgeBlockHandlerProc block;
    int fd;
    void* data;
};

// A key event as XBridgePostKeyboardEvent received it.
struct SFakeKeyEvent
{
    unsigned int keyCode;
    int pressed;
    int third;
};

// Pointer-feedback acceleration of a device.
struct SFakeAcceleration
{
    int numerator;
    int denominator;
    int threshold;

    bool operator==(const SFakeAcceleration& other) const
    {
        return numerator == other.numerator && denominator == other.denominator && threshold == other.threshold;
    }
};

// A motion event as the server received it (y already negated), with the device's acceleration in
// force at that moment.
struct SFakeMotionEvent
{
    void* device;
    int x;
    int y;
    SFakeAcceleration acceleration;
};

// A button event as the server received it; a scroll step is a press and a release.
struct SFakeButtonEvent
{
    void* device;
    int button;
    int pressed;
};

class CFakeXBridge
{
public:
    // Registrations in the order they were made.
    static std::vector<SFakeWakeupRegistration> Registrations();
    // The number of registrations of descriptor fd.
    static int RegistrationCount(int fd);
    // Forgets every registration, so a test starts with none.
    static void ClearRegistrations();

    // The server's descriptor notification: waits up to timeoutMs for a registered descriptor to
    // become readable, then calls the wake-up handler of each readable one in the descriptor form
    // (XBRIDGE_READY_READ, no read mask) on the calling thread. Answers the number of calls made.
    static int DispatchReadable(int timeoutMs);
    // A select-form wake-up: every registered wake-up handler gets result and readMask.
    static void WakeAll(int result, void* readMask);

    // How deep the calling thread holds the input lock (0: not held).
    static int InputLockDepth();
    // Whether any thread, the caller included, holds the input lock now (tried from a helper thread).
    static bool InputLockTaken();

    // Whether XBridgeBlockSignalsForThread ran on that thread, and the name of the first bridge call
    // the thread made ("" when none).
    static bool SignalsBlockedOn(pthread_t thread);
    static std::string FirstCallOf(pthread_t thread);

    // While held, a thread's XBridgeBlockSignalsForThread records its call and then waits until
    // the hold is released: a driver thread that was created but does not get going.
    static void HoldThreadStarts(bool hold);

    // What went to the server's log and the events posted, in order; ClearPosts forgets them all.
    // Every post takes the input lock.
    static std::vector<std::string> ErrorLog();
    static std::vector<SFakeKeyEvent> KeyEvents();
    static std::vector<SFakeMotionEvent> MotionEvents();
    static std::vector<SFakeButtonEvent> ButtonEvents();
    static void ClearPosts();
    // Called with the bridge call's name at every post, on the posting thread, while the server
    // would take the event (tests look at the locks held then); empty: none.
    static void SetPostObserver(std::function<void(const char* call)> observer);

    // The number XBridgeGetDisplayNumber answers (0 until set).
    static void SetDisplayNumber(int number);

    // The server's values; ResetServer puts them back: every device at the server's default
    // acceleration 2/1 with threshold 4, a screen of 96 dots per inch both ways, an unswapped
    // core pointer button map.
    static void ResetServer();
    static SFakeAcceleration Acceleration(void* device);
    static void SetAcceleration(void* device, SFakeAcceleration acceleration);
    static void SetDisplayDPI(int horizontal, int vertical);
    // Entries 1 and 3 of the core pointer's button map.
    static void SetCorePointerButtonMap(int first, int third);
};
