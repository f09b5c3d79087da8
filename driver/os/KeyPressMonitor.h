// Watches the machine's keyboards through their input event devices, independently of the X
// server's own keyboard handling, so that the driver's keyboard hooks learn of typing at once.
// One thread waits on every keyboard and reads their key events; it takes neither the server's
// input lock nor the driver API lock. Each key event crosses to the server's thread through a pipe
// that the server's main loop watches, and is dispatched there to the key-stroke handler. The driver
// starts and stops the monitor from the server's device control with the input lock held, so a
// monitor thread that waited for either lock could deadlock with the join in Unload.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <pthread.h>
#include <semaphore.h>
#include <string>

class CKeyPressMonitor
{
public:
    // The one monitor of the process; all its state is static.
    static CKeyPressMonitor* GetInstance();

    // What takes each key event on the server's thread: a Linux input key code, and pressed 1 for
    // a press, 2 for a repeat, 0 for a release. The driver above registers it before Initialize;
    // without one the events are read and dropped.
    typedef void (*PFN_KEY_STROKE)(int keyCode, int pressed);
    static void SetKeyStrokeHandler(PFN_KEY_STROKE handler);

    // Creates the key-down list, starts the monitor thread, has the server watch the key-event pipe
    // and adds the keyboards found. 1 when the thread started, else 0 (nothing is watched then).
    // Runs on the server's thread, once per Unload.
    int Initialize();
    // Adds the event device of every input device whose name holds "keyboard" in any letter case.
    void FindKeyboards();
    // Opens the event device path and has the thread watch it. -1 when it does not open or no
    // monitor thread is running by the start's time limit; else the result of signalling the
    // thread (0). A path already watched keeps its first descriptor.
    int AddDevice(const char* path);
    // Closes and forgets the path's descriptor; an unknown path changes nothing.
    void RemoveDevice(const char* path);
    // Closes every descriptor, frees the map and the key-down list, cancels and joins the thread,
    // and stops the server watching the pipe. Runs on the server's thread.
    void Unload();

    static void* MonitorThread(void* argument);
    // Only interrupts the thread's wait, which then rebuilds its set of descriptors.
    static void SigUSR2Handler(int signal);

    // Wake-up handler of the key-event pipe (either form of XBridgeWakeupHandlerProc): dispatches
    // the waiting key events on the server's thread. The block handler does nothing.
    static void KeyEventWakeupHandler(void* data, int result, void* readMask);
    static void KeyEventBlockHandler(void* data, void* timeout, void* readMask);

    static const char* const pszInputClassDir;
    static const char* const pszInputDeviceDir;
    // Longest device link read, and most of a name file read.
    static constexpr size_t kMaxLinkSize = 4095;
    static constexpr size_t kMaxNameSize = 1024;
    // How long AddDevice waits, counted from Initialize, for the thread to be ready for signals.
    static constexpr int kThreadStartWaitMilliseconds = 3000;
    // Key events dispatched per wake-up of the server; the rest wait for the next one.
    static constexpr size_t kKeyEventsPerWakeup = 64;

    // Device path to open descriptor; created by the first AddDevice. Guarded by s_mDeviceMapLock.
    static std::map<std::string, int>* s_pMapKeyboardDevices;
    static pthread_mutex_t s_mDeviceMapLock;
    // Key codes now held down, each once. Guarded by s_mDeviceMapLock.
    static std::list<uint16_t>* s_pKeydownlist;
    static pthread_t s_tMonitorThread;
    // 1 before the first start and after Unload, 0 while a monitor thread runs.
    static std::atomic<int> s_bFinished;

private:
    static bool WaitForThreadStart();
    // Reads what a ready descriptor has; false when it is gone (end of file or a read error).
    static bool ReadKeyEvent(int fd);
    static void ForgetPartialRecord(int fd);
    static void ClosePipe();

    // Counts the changes AddDevice and RemoveDevice make to the map; guarded by the map lock.
    static uint64_t s_uiMapChanges;
    static bool s_bThreadStarted;
    static sem_t s_semThreadStarted;
    static timespec s_tsStartDeadline;
    // The key-event pipe: read end watched by the server, write end used by the thread.
    static int s_aiKeyEventPipe[2];
    static bool s_bPipeWatched;
    static std::atomic<PFN_KEY_STROKE> s_pfnKeyStroke;
};
