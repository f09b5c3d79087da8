#include "ForkedServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
void CloseFd(int& fd)
{
    if (fd >= 0)
    {
        close(fd);
        fd = -1;
    }
}
}  // namespace

void ForkedServerLog(int logFd, const std::string& line)
{
    const std::string text = line + "\n";
    if (write(logFd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(3);
}

CForkedServer::~CForkedServer() { Stop(); }

bool CForkedServer::Fork(const std::function<void(const SForkedServerEnds&)>& serve, const std::string& what,
                         std::string* error, int readyMilliseconds, int graceMilliseconds)
{
    Stop();
    m_Lines.clear();
    m_sPartial.clear();
    m_bLogEnded = false;
    m_iGraceMilliseconds = graceMilliseconds;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    int pipes[4][2];
    for (int i = 0; i < 4; ++i)
        if (pipe2(pipes[i], O_CLOEXEC) != 0)
        {
            for (int j = 0; j < i; ++j)
            {
                close(pipes[j][0]);
                close(pipes[j][1]);
            }
            return fail("pipe");
        }
    int (&ready)[2] = pipes[0];
    int (&log)[2] = pipes[1];
    int (&command)[2] = pipes[2];
    int (&answer)[2] = pipes[3];
    m_pid = fork();
    if (m_pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        close(log[0]);
        close(command[1]);
        close(answer[0]);
        serve({ready[1], log[1], command[0], answer[1]});
        _exit(0);
    }
    close(ready[1]);
    close(log[1]);
    close(command[0]);
    close(answer[1]);
    m_iLogFd = log[0];
    m_iCommandFd = command[1];
    m_iAnswerFd = answer[0];
    if (m_pid < 0)
    {
        close(ready[0]);
        return fail("fork");
    }
    pollfd wait = {ready[0], POLLIN, 0};
    char byte = 0;
    const bool serving = poll(&wait, 1, readyMilliseconds) == 1 && read(ready[0], &byte, 1) == 1 && byte == 'R';
    close(ready[0]);
    if (!serving)
        return fail(what + " did not start");
    return true;
}

void CForkedServer::Stop()
{
    CloseFd(m_iCommandFd);
    if (m_pid > 0)
    {
        // The child leaves its loop once the command pipe is closed; one stuck elsewhere is killed.
        for (int waited = 0; waited < m_iGraceMilliseconds; waited += 20)
        {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            {
                m_pid = -1;
                break;
            }
            usleep(20000);
        }
    }
    Kill();
}

void CForkedServer::Kill()
{
    if (m_pid > 0)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    CloseEnds();
}

void CForkedServer::CloseEnds()
{
    CloseFd(m_iCommandFd);
    CloseFd(m_iLogFd);
    CloseFd(m_iAnswerFd);
}

std::vector<std::string> CForkedServer::Lines()
{
    pollfd ready = {m_iLogFd, POLLIN, 0};
    while (m_iLogFd >= 0 && poll(&ready, 1, 0) > 0)
    {
        char buffer[4096];
        const ssize_t n = read(m_iLogFd, buffer, sizeof buffer);
        if (n <= 0)
        {
            // The child has ended: no more lines will come.
            m_bLogEnded = n == 0;
            break;
        }
        m_sPartial.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = m_sPartial.find('\n')) != std::string::npos)
        {
            m_Lines.push_back(m_sPartial.substr(0, end));
            m_sPartial.erase(0, end + 1);
        }
    }
    return m_Lines;
}

bool CForkedServer::WaitForLines(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Lines().size() < count && m_iLogFd >= 0 && !m_bLogEnded && std::chrono::steady_clock::now() < deadline)
    {
        pollfd ready = {m_iLogFd, POLLIN, 0};
        poll(&ready, 1, 50);
    }
    return m_Lines.size() >= count;
}

bool CForkedServer::Command(const void* bytes, size_t size)
{
    return m_iCommandFd >= 0 && write(m_iCommandFd, bytes, size) == static_cast<ssize_t>(size);
}

char CForkedServer::Answer()
{
    if (m_iAnswerFd < 0)
        return 0;
    pollfd wait = {m_iAnswerFd, POLLIN, 0};
    char byte = 0;
    if (poll(&wait, 1, 30000) != 1 || read(m_iAnswerFd, &byte, 1) != 1)
        return 0;
    return byte;
}
