// The driver's kernel D-Bus server with a driver object behind it, hosted in a child process whose
// main thread serves the fake X server's wake-ups, as the X server's thread does. For clients
// (tests, benchmarks) that talk to the real server over the private bus.
//
//   CPrivateBus bus;  bus.Start();        // in the test's root, from the test's thread
//   CKernelServerHost host;                // before this process opens any bus connection
//   ASSERT_TRUE(host.Start(&error)) << error;
#pragma once

#include "ForkedServer.h"

#include <cstdint>
#include <string>
#include <vector>

// A driver object over the machine hive, as the module makes it at load.
class CKernelServerHost : public CForkedServer
{
public:
    // Forks the host for display number display and waits until it serves (or failed to).
    bool Start(std::string* error = nullptr, int display = 0);
};

// The real driver object with one touchpad in slot 0 behind the server, for display 0 (or the one
// given). The touchpad's filter copies each raw packet it is given; the test hands the host raw
// packets, and the device numbers them into its queue files in the test's root and posts its
// clients' feed semaphores as the driver does.
class CDriverFeedHost : public CForkedServer
{
public:
    // A device reporting fingers fingers, and a device of each type in moreDevices in the slots
    // after it; true once it serves.
    // display: the X display number whose bus name the driver serves.
    bool Start(std::string* error = nullptr, uint32_t fingers = 2, const std::vector<int32_t>& moreDevices = {},
               int display = 0);

    // count absolute packets of finger, with X running from x; true once the host has sent them
    // all through the device.
    bool SendPackets(uint32_t count, int32_t finger, int32_t x);
    // A stroke of one finger: down at (x, y), moving by dy each report (one every 12 ms) for count
    // reports, then lifted unless lift is false (a stroke from where the finger rests then goes on
    // with it); true once the host has sent it all through the device.
    bool SendStroke(int32_t x, int32_t y, int32_t dy, uint32_t count, bool lift = true);
    // The driver tells its clients the notification reason, as it does when its state changes;
    // true once it has.
    bool Notify(uint32_t reason);
    // The presses of wheel buttons (4 to 7) and of keys (a page-sized scroll step is Page Up or
    // Page Down) the driver has posted to the X server since the last ask, up to 255; 0 also
    // when the host does not answer.
    uint32_t ScrollPresses();
    // The device in the slot leaves as an unplugged one does, and the driver tells its clients that
    // the devices changed (notification 2); true once it is gone.
    bool RemoveDevice(int32_t slot);
};

