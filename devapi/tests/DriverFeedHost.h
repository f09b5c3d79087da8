// The real driver object with one touchpad in slot 0 behind the kernel D-Bus server, hosted in a
// child process whose main thread serves the server's wake-ups. The touchpad's filter copies each
// raw packet it is given; the test hands the host raw packets through a pipe, and the device
// numbers them into its queue files in the test's root and posts its clients' feed semaphores as
// the driver does. Start it before this process opens any bus connection.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class CDriverFeedHost
{
public:
    CDriverFeedHost() = default;
    ~CDriverFeedHost();
    CDriverFeedHost(const CDriverFeedHost&) = delete;
    CDriverFeedHost& operator=(const CDriverFeedHost&) = delete;

    // Forks the host for display 0 with a device reporting fingers fingers, and a device of each
    // type in moreDevices in the slots after it; true once it serves.
    bool Start(std::string* error = nullptr, uint32_t fingers = 2, const std::vector<int32_t>& moreDevices = {});
    void Stop();
    // The driver dies at once, as a crash would end it.
    void Kill();

    // count absolute packets of finger, with X running from x; true once the host has sent them
    // all through the device.
    bool SendPackets(uint32_t count, int32_t finger, int32_t x);

private:
    pid_t m_pid = -1;
    int m_iCommandFd = -1;
    int m_iAnswerFd = -1;
};
