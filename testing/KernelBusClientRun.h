// Runs the kernel bus client program in a child process while this thread serves the X server's
// wake-ups (the kernel server answers from them), and returns what the child printed.
#pragma once

#include "FakeXBridge.h"

#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct SKernelBusClientOutput
{
    std::string text;
    int exitCode = -1;
};

// asNobody drops the child to the unprivileged account first; a client still running after two
// minutes is killed.
inline SKernelBusClientOutput RunKernelBusClient(const std::string& program, const std::string& address,
                                                 const std::string& destination,
                                                 const std::vector<std::string>& commands, bool asNobody)
{
    const uid_t kNobodyAccount = 65534;
    SKernelBusClientOutput output;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return output;
    std::vector<std::string> arguments = {program, address, destination};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(out[1], 1);
        dup2(out[1], 2);
        if (asNobody &&
            (setgroups(0, nullptr) != 0 || setgid(kNobodyAccount) != 0 || setuid(kNobodyAccount) != 0))
            _exit(120);
        execv(argv[0], argv.data());
        _exit(121);
    }
    close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool open = child > 0;
    while (open && std::chrono::steady_clock::now() < deadline)
    {
        CFakeXBridge::DispatchReadable(10);
        pollfd ready = {out[0], POLLIN, 0};
        while (open && poll(&ready, 1, 0) > 0)
        {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                open = false;
            else
                output.text.append(buffer, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    if (child > 0)
    {
        if (open)
            kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return output;
}
