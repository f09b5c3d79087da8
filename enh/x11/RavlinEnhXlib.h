// The daemon's own access to the X server, apart from the toolkit: one connection per calling
// thread, window queries that survive windows vanishing under them, the pointer, keys and
// modifiers, client messages, and which window manager runs on the display. Windows are X window
// identifiers as 64-bit values; 3 means "no window" in every argument and result.
//
// Used on the GUI thread and on device feed threads that hold the GUI lock; the application calls
// XInitThreads before any connection is opened.
//
// Xlib's own header stays out of this one: its macros (None, Bool, Status, True) break code that
// uses those words, the test framework's included.
#pragma once

#include "WinHelpers.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>

// Xlib's connection and atom, as Xlib declares them.
typedef struct _XDisplay Display;
typedef unsigned long Atom;

enum EWindowManagerType
{
    ewmtUnknown = 0,   // none recognised (yet)
    ewmtMetacity = 1,  // a process named "metacity"
    ewmtKwin = 2,      // a process named "kwin"
    ewmtIcewm = 3,     // a process named "icewm", or $WINDOWMANAGER naming a GNOME session
    ewmtTwm = 4,       // a process named "twm"
};

class CRavlinEnhXlib
{
public:
    // The value that stands for "no window".
    static constexpr uint64_t kNoWindow = 3;

    // One thread's connection and the "_NET_WM_PID" atom of that connection (None when the server
    // did not know the atom when the connection was opened).
    struct SDisplayEntry
    {
        Display* pDisplay;
        Atom pidAtom;
    };

    // Installs the error filter for a scope unless a caller further out already has; the scope
    // that installed it puts the kept handler back on every way out. The handler is the process's:
    // a scope of another thread waits until this one has ended, so that no thread's query runs
    // after another took the filter away.
    class CErrorFilterScope
    {
    public:
        CErrorFilterScope();
        ~CErrorFilterScope();
        CErrorFilterScope(const CErrorFilterScope&) = delete;
        CErrorFilterScope& operator=(const CErrorFilterScope&) = delete;

    private:
        std::unique_lock<std::recursive_mutex> m_Hold;
        bool m_bInstalled;
    };

    CRavlinEnhXlib();
    // Closes every connection of the map.
    ~CRavlinEnhXlib();
    CRavlinEnhXlib(const CRavlinEnhXlib&) = delete;
    CRavlinEnhXlib& operator=(const CRavlinEnhXlib&) = delete;

    // The daemon's instance, made by its first caller and kept until the process ends.
    static CRavlinEnhXlib* s_pInstance;
    static CRavlinEnhXlib* GetInstance();

    // The calling thread's connection, opened on first use; null when it cannot be opened, and the
    // thread's next call tries again.
    Display* GetDisplay();
    Atom GetPidAtom();

    // Window queries; a window that vanishes while it is examined gives the no-window value, false
    // or "" as for any failed request.
    bool GetClassHint(uint64_t window, std::string& instanceName, std::string& className);
    uint64_t FindClassedDescendant(uint64_t window);
    uint64_t GetTopLevelWindow(uint64_t window);
    std::string GetWindowClass(uint64_t window);
    std::string GetWindowTitle(uint64_t window);
    int32_t GetWindowPid(uint64_t window);
    uint64_t GetParentWindow(uint64_t window);
    uint64_t FindWindow(const std::string& className, const std::string& title);
    uint64_t GetFocusWindow();
    void SetFocusWindow(uint64_t window);
    uint64_t GetWindowUnderPointer();
    bool SendClientMessage(int32_t value1, int32_t value2, int32_t value3);
    // Unmaps a window (of any client); true when the request went out.
    bool HideWindow(uint64_t window);
    // The default screen's size in pixels; false (0 and 0) without a connection.
    bool GetScreenSize(int32_t* width, int32_t* height);

    // Pointer and keyboard.
    bool GetCursorPos(POINT* point);
    bool WarpPointer(int32_t x, int32_t y);
    uint8_t KeysymToKeycode(uint64_t keysym);
    std::string KeysymToString(uint64_t keysym);
    bool IsModifierDown(uint64_t keysym);
    bool IsKeyDown(uint64_t keysym);
    // While one lives on a thread, that thread's key questions (IsModifierDown, IsKeyDown and with
    // them GetKeyState) are answered from one look at the keyboard: the keymap, the modifier
    // mapping and the pointer's modifier bits, each read from the server by the first question
    // that needs it. A packet's zones ask a dozen such questions, each else a round trip.
    class CKeySnapshotScope
    {
    public:
        CKeySnapshotScope();
        ~CKeySnapshotScope();
        CKeySnapshotScope(const CKeySnapshotScope&) = delete;
        CKeySnapshotScope& operator=(const CKeySnapshotScope&) = delete;
    };
    // The key's state as a Windows key-state word (XlibKeyState.cpp): -32768 (bit 0x8000 and every
    // bit above) while the key is down, ORed with 1 while its modifier bit is set. Asked for the
    // right Control or Shift key, either key of the pair counts.
    static int32_t GetKeyState(uint64_t keysym);

    // With detect false only the stored kind; once a kind is found it never changes.
    EWindowManagerType DetectWindowManager(bool detect);

    // ---- Input injection (InputInjection.cpp) ----

    // The keysym level rows of the modifier table: a keysym at level 0 to 5 of its key's list.
    static constexpr int kModifierLevels = 6;
    // The modifier keysyms (first, second; 0 for none) that a keysym at each level needs held.
    static const uint64_t s_ksModifierMap[kModifierLevels][2];
    // The keysym of a Windows virtual-key code; 0xFFFFFF when it has none. Digits and letters are
    // their own keysyms.
    static constexpr uint32_t kNoKeysym = 0xFFFFFF;
    static uint32_t VirtualKeyToKeysym(uint16_t virtualKey);

    // Presses (down non-zero) or releases the key that produces the keysym, with the modifiers its
    // level needs, modifiers first in both directions. 1 when every stroke reached the driver. 0
    // when no key of the keyboard produces the keysym, or only at a level above 5 (nothing is
    // sent), or a stroke failed: a press then releases the modifiers it had pressed; a release
    // still releases the rest.
    int SendKeysym(uint64_t keysym, int down);
    // One press or release of an X keycode through the driver, as it is: 1 when the driver took
    // it, 0 without a kernel client or when the call failed.
    int SendKeyStroke(uint32_t keycode, bool down);
    // count press-and-release pairs of the button through the driver's first pointing device; the
    // sequence id and time only feed its timing log. True when the driver took the request.
    bool ScrollWithButtonEvents(int32_t button, int32_t count, uint32_t sequenceId, uint32_t time);
    // XTest on the calling thread's connection, at once, flushed: true when the request went out.
    bool FakeButton(uint32_t button, bool press);
    // To (x, y) in pixels of the default screen.
    bool FakeMotion(int32_t x, int32_t y);

    // The X error handler of the filter: ignores BadWindow and BadMatch, hands every other error to
    // the handler it replaced. Made for Xlib's XErrorEvent only (a template so that this header can
    // name the handler without Xlib's).
    template <typename TErrorEvent>
    static int FilterXError(Display* display, TErrorEvent* error);
    // Puts the replaced handler back and empties the slot.
    static void RestoreErrorHandler();

private:
    // The calling thread's entry, or null without a connection.
    SDisplayEntry* GetEntry();
    bool IsProcessOfThisDisplay(const std::string& processDirectory) const;

    // Each thread's entry; threads that call with and without the GUI lock (the toolkit's own
    // paint events) find and add theirs under m_DisplaysLock. An entry stays where it is.
    std::map<pthread_t, SDisplayEntry> m_mapDisplays;
    std::mutex m_DisplaysLock;
    EWindowManagerType m_eWindowManager;
};
