// Runs the kernel bus client program in a child process while this thread serves the X server's
// wake-ups (the kernel server answers from them), and returns what the child printed.
#pragma once

#include "FakeXBridge.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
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

// Serves the X server's wake-ups on this thread until done() holds; false when it still does not
// after timeoutMs.
inline bool ServeWakeupsUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Without wake-ups to serve (the server runs in a real X server) the loop only waits.
        if (CFakeXBridge::Registrations().empty())
            poll(nullptr, 0, 10);
        else
            CFakeXBridge::DispatchReadable(10);
    }
    return true;
}

// One client in a child process: started, read line by line while wake-ups are served, waited for
// or killed. A client still running when the object goes is killed.
class CKernelBusClientProcess
{
public:
    CKernelBusClientProcess() = default;
    CKernelBusClientProcess(const CKernelBusClientProcess&) = delete;
    CKernelBusClientProcess& operator=(const CKernelBusClientProcess&) = delete;
    ~CKernelBusClientProcess()
    {
        Kill();
        Reap();
        if (m_iOut >= 0)
            close(m_iOut);
    }

    // asNobody drops the child to the unprivileged account first.
    bool Start(const std::string& program, const std::string& address, const std::string& destination,
               const std::vector<std::string>& commands, bool asNobody)
    {
        const uid_t kNobodyAccount = 65534;
        return asNobody ? StartAs(kNobodyAccount, kNobodyAccount, program, address, destination, commands)
                        : StartAs(0, 0, program, address, destination, commands);
    }
    // The child runs as the account uid (group gid); 0 keeps it root.
    bool StartAs(uid_t uid, gid_t gid, const std::string& program, const std::string& address,
                 const std::string& destination, const std::vector<std::string>& commands)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> arguments = {program, address, destination};
        arguments.insert(arguments.end(), commands.begin(), commands.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        m_Child = fork();
        if (m_Child == 0)
        {
            dup2(out[1], 1);
            dup2(out[1], 2);
            if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
                _exit(120);
            execv(argv[0], argv.data());
            _exit(121);
        }
        close(out[1]);
        m_iOut = out[0];
        m_bOpen = m_Child > 0;
        return m_bOpen;
    }

    // Serves wake-ups until a whole line beginning with prefix has arrived; false when the output
    // ended or the time ran out first.
    bool WaitForLine(const std::string& prefix, int timeoutMs = 60000)
    {
        return ServeWakeupsUntil(
                   [&] {
                       Read();
                       return HasLine(prefix) || !m_bOpen;
                   },
                   timeoutMs) &&
               HasLine(prefix);
    }

    // Serves wake-ups until the child's output ends (killed after timeoutMs), then waits for it.
    SKernelBusClientOutput Finish(int timeoutMs = 120000)
    {
        ServeWakeupsUntil(
            [&] {
                Read();
                return !m_bOpen;
            },
            timeoutMs);
        if (m_bOpen)
            Kill();
        Reap();
        SKernelBusClientOutput output;
        output.text = m_sText;
        output.exitCode = m_iExitCode;
        return output;
    }

    void Kill(int signal = SIGKILL)
    {
        if (m_Child > 0 && !m_bReaped)
            kill(m_Child, signal);
    }
    // Waits for the child to end (after a Kill, say); the output is not read any further.
    void Reap()
    {
        if (m_Child <= 0 || m_bReaped)
            return;
        int status = 0;
        waitpid(m_Child, &status, 0);
        m_bReaped = true;
        m_iExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Pid() const { return m_Child; }
    const std::string& Text() const { return m_sText; }

private:
    void Read()
    {
        pollfd ready = {m_iOut, POLLIN, 0};
        while (m_bOpen && poll(&ready, 1, 0) > 0)
        {
            char buffer[4096];
            const ssize_t n = read(m_iOut, buffer, sizeof buffer);
            if (n <= 0)
                m_bOpen = false;
            else
                m_sText.append(buffer, static_cast<size_t>(n));
        }
    }
    bool HasLine(const std::string& prefix) const
    {
        size_t start = 0;
        for (size_t end; (end = m_sText.find('\n', start)) != std::string::npos; start = end + 1)
            if (m_sText.compare(start, prefix.size(), prefix) == 0)
                return true;
        return false;
    }

    pid_t m_Child = -1;
    int m_iOut = -1;
    bool m_bOpen = false;
    bool m_bReaped = false;
    int m_iExitCode = -1;
    std::string m_sText;
};

// Runs the client to its end; a client still running after two minutes is killed.
inline SKernelBusClientOutput RunKernelBusClient(const std::string& program, const std::string& address,
                                                 const std::string& destination,
                                                 const std::vector<std::string>& commands, bool asNobody)
{
    CKernelBusClientProcess client;
    if (!client.Start(program, address, destination, commands, asNobody))
        return SKernelBusClientOutput();
    return client.Finish();
}
