// The driver's kernel D-Bus server with a driver object behind it, hosted in a child process whose
// main thread serves the fake X server's wake-ups, as the X server's thread does. For clients
// (tests, benchmarks) that talk to the real server over the private bus.
//
//   CPrivateBus bus;  bus.Start();        // in the test's root, from the test's thread
//   CKernelServerHost host;                // before this process opens any bus connection
//   ASSERT_TRUE(host.Start(&error)) << error;
#pragma once

#include <string>
#include <sys/types.h>

class CKernelServerHost
{
public:
    CKernelServerHost() = default;
    ~CKernelServerHost();
    CKernelServerHost(const CKernelServerHost&) = delete;
    CKernelServerHost& operator=(const CKernelServerHost&) = delete;

    // Forks the host for display number display and waits until it serves (or failed to). The
    // child ends with the thread that started it, or at Stop.
    bool Start(std::string* error = nullptr, int display = 0);
    void Stop();
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_iStopFd = -1;
};
