#include "DriverHostProgram.h"

#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The driver waits for the bus socket and sets up its queues: room to spare.
const int kAnswerMilliseconds = 30000;
}  // namespace

bool CDriverHostProgram::Start(std::string* error, uint32_t fingers, const std::vector<int32_t>& moreDevices,
                               int display)
{
    if (m_iChannel >= 0)
        return true;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    {
        if (error)
            *error = "no socket pair for the driver host";
        return false;
    }
    SChildOptions options;
    options.arguments = {QELVARO_DRIVER_HOST_PROGRAM, std::to_string(fingers)};
    for (int32_t type : moreDevices)
        options.arguments.push_back(std::to_string(type));
    options.environment = {"QEL_DRIVER_HOST_DISPLAY=" + std::to_string(display)};
    options.passDescriptor = ends[1];
    const bool started = m_Process.Start(options, error);
    close(ends[1]);
    m_iChannel = ends[0];
    if (!started)
    {
        Stop();
        return false;
    }
    const std::string answer = ReadLine();
    if (answer != "ready")
    {
        if (error)
            *error = "the driver host program did not start: " + (answer.empty() ? "no answer" : answer);
        Stop();
        return false;
    }
    return true;
}

bool CDriverHostProgram::SendPackets(uint32_t count, int32_t finger, int32_t x)
{
    return Request("send " + std::to_string(count) + " " + std::to_string(finger) + " " + std::to_string(x));
}

bool CDriverHostProgram::SendStroke(int32_t x, int32_t y, int32_t dy, uint32_t count, bool lift)
{
    return Request("stroke " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(dy) + " " +
                   std::to_string(count) + (lift ? " 1" : " 0"));
}

bool CDriverHostProgram::Notify(uint32_t reason)
{
    return Request("notify " + std::to_string(reason));
}

uint32_t CDriverHostProgram::ScrollPresses()
{
    const std::string command = "presses\n";
    if (m_iChannel < 0 || write(m_iChannel, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        return 0;
    const std::string answer = ReadLine();
    unsigned presses = 0;
    return std::sscanf(answer.c_str(), "presses %u", &presses) == 1 ? presses : 0;
}

bool CDriverHostProgram::Request(const std::string& command)
{
    if (m_iChannel < 0)
        return false;
    const std::string line = command + "\n";
    if (write(m_iChannel, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return false;
    return ReadLine() == "sent";
}

void CDriverHostProgram::Stop()
{
    if (m_iChannel >= 0)
    {
        // The program stops its driver and leaves once its channel closes.
        close(m_iChannel);
        m_iChannel = -1;
        if (!m_Process.WaitForExit(kAnswerMilliseconds))
            m_Process.Stop();
    }
    m_sPending.clear();
}

std::string CDriverHostProgram::ReadLine()
{
    for (;;)
    {
        const size_t end = m_sPending.find('\n');
        if (end != std::string::npos)
        {
            const std::string line = m_sPending.substr(0, end);
            m_sPending.erase(0, end + 1);
            return line;
        }
        pollfd readable = {m_iChannel, POLLIN, 0};
        if (poll(&readable, 1, kAnswerMilliseconds) <= 0)
            return std::string();
        char bytes[256];
        const ssize_t got = read(m_iChannel, bytes, sizeof bytes);
        if (got <= 0)
            return std::string();
        m_sPending.append(bytes, static_cast<size_t>(got));
    }
}
