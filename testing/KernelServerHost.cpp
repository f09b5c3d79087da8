#include "KernelServerHost.h"

#include "FakeXBridge.h"
#include "KernelServer.h"
#include "RegistryHive.h"
#include "TPDriver.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The child: a driver object over the machine hive, the server, and its wake-ups until the parent
// closes the stop pipe.
[[noreturn]] void Host(int display, int readyFd, int stopFd)
{
    CFakeXBridge::SetDisplayNumber(display);
    CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr);
    char answer = 'F';
    {
        CTPDriver driver;
        CXDBusServer server;
        if (server.IsServing())
            answer = 'R';
        if (write(readyFd, &answer, 1) != 1 || answer != 'R')
            _exit(2);
        close(readyFd);
        for (;;)
        {
            CFakeXBridge::DispatchReadable(100);
            pollfd stop = {stopFd, POLLIN, 0};
            if (poll(&stop, 1, 0) != 0)
                break;
        }
    }
    _exit(0);
}
}  // namespace

CKernelServerHost::~CKernelServerHost() { Stop(); }

bool CKernelServerHost::Start(std::string* error, int display)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    if (m_pid > 0)
        return true;
    int ready[2];
    int stop[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return fail("pipe");
    if (pipe2(stop, O_CLOEXEC) != 0)
    {
        close(ready[0]);
        close(ready[1]);
        return fail("pipe");
    }
    m_pid = fork();
    if (m_pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        close(stop[1]);
        Host(display, ready[1], stop[0]);
    }
    close(ready[1]);
    close(stop[0]);
    m_iStopFd = stop[1];
    if (m_pid < 0)
    {
        close(ready[0]);
        return fail("fork");
    }
    pollfd wait = {ready[0], POLLIN, 0};
    char answer = 0;
    // The server waits up to about 10 s for the bus socket.
    const bool serving = poll(&wait, 1, 30000) == 1 && read(ready[0], &answer, 1) == 1 && answer == 'R';
    close(ready[0]);
    if (!serving)
        return fail("the kernel server host did not start serving");
    return true;
}

void CKernelServerHost::Stop()
{
    if (m_iStopFd >= 0)
    {
        close(m_iStopFd);
        m_iStopFd = -1;
    }
    if (m_pid > 0)
    {
        // It leaves its loop within a wake-up's wait; a host stuck elsewhere is killed.
        for (int i = 0; i < 100; ++i)
        {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return;
            }
            usleep(20000);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}
