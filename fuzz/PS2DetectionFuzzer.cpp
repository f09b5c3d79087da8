// PS/2 detection: whatever a device answers to the driver's commands (the input is every byte it
// sends, in order), detection ends without harm with a device or without one, and a device made
// takes what follows as its stream. The device's settle times pass at once.
#include "FuzzDriverHost.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
CFuzzDriverHost* g_pHost = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pHost = new CFuzzDriverHost;
    PassPausesAtOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    // The device's side of the line holds the answers, then hangs up: every read past them ends at
    // once instead of waiting for its time-out.
    int line[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
        return 0;
    fcntl(line[0], F_SETFL, O_NONBLOCK);
    if (size && write(line[1], data, size) != static_cast<ssize_t>(size))
    {
        close(line[0]);
        close(line[1]);
        return 0;
    }
    shutdown(line[1], SHUT_WR);
    // The device takes whatever the driver sends, so that the driver's writes never find the line
    // full (each byte written holds a buffer of its own until it is read).
    std::thread device([end = line[1]] {
        uint8_t sent[4096];
        while (read(end, sent, sizeof(sent)) > 0)
        {
        }
    });

    void* master = g_pHost->MakeMaster("/dev/psaux", line[0]);
    if (master)
    {
        // What the detection left unread reaches the new device as its stream.
        uint8_t byte;
        while (read(line[0], &byte, 1) == 1)
            g_pHost->Feed(master, &byte, 1);
        g_pHost->DeleteMaster(master);
    }
    CFuzzDriverHost::ForgetPosts();
    close(line[0]);
    device.join();
    close(line[1]);
    return 0;
}
