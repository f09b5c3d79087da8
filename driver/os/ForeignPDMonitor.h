// Counts the external USB mice plugged in beside the devices the driver owns: found by a scan of
// the input class in sysfs at start, then followed through the kernel's hot-plug events on a
// netlink socket that the server's main loop watches. Every change is a driver notification.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class CosForeignPDMonitor
{
public:
    CosForeignPDMonitor();
    // The monitor that initialised releases everything together: handlers, socket, names, count.
    ~CosForeignPDMonitor();
    CosForeignPDMonitor(const CosForeignPDMonitor&) = delete;
    CosForeignPDMonitor& operator=(const CosForeignPDMonitor&) = delete;

    // Opens and binds the event socket, watches it through the server's main loop and scans sysfs.
    // Answers 1 when the socket is watched, else 0.
    int Initialize();

    static void FindMiceInSysFS();
    // 1 when the input-class entry name is a mouse on a USB HID interface.
    static int IsMouseDevice(const char* name);
    // 1 when the set changed.
    static int AddDevice(const char* name);
    static int RemoveDevice(const char* name);
    static uint32_t GetDeviceCount();

    // Wake-up handler of the socket (either form of XBridgeWakeupHandlerProc) and its block handler.
    static void MonitorDeviceEvents(void* data, int result, void* readMask);
    static void BlockHandler(void* data, void* timeout, void* readMask);

    // Tests: the next Initialize takes fd (one end of a datagram socket pair, say) in place of
    // opening the netlink socket.
    static void SetEventSocketForTesting(int fd);

    // The driver notification sent when the set of external mice changes.
    static const uint32_t kNotifyForeignDeviceChange = 0x100;
    static const char* const pszInputDirName;
    static const size_t kEventBufferSize = 4096;

    static int s_iSock;
    static std::set<std::string>* s_sInputDevices;
    static uint32_t s_uiDeviceCount;

private:
    static void HandleEvent();
    static void Release();

    static CosForeignPDMonitor* s_pOwner;
    static bool s_bWatching;
    static int s_iTestSocket;
};
