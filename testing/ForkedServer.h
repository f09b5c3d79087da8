// A server that a fixture forks from the test process: the hosted driver behind the kernel D-Bus
// server, the scripted stand-ins of the kernel, daemon and control-panel interfaces. The child runs
// the fixture's serve function and says it serves by writing 'R' to its ready pipe; it writes
// one line per call it receives to its log pipe, takes commands (or the release of a held call)
// from its command pipe, leaves when that pipe closes, and dies with the thread that forked it.
// Start every forked server before the test process opens a bus connection of its own.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The child's ends of its pipes.
struct SForkedServerEnds
{
    int ready;    // one byte: 'R' once the child serves, anything else when it cannot
    int log;      // lines to the parent
    int command;  // bytes from the parent; end of file when the parent stops the child
    int answer;   // bytes to the parent
};

class CForkedServer
{
public:
    CForkedServer() = default;
    virtual ~CForkedServer();
    CForkedServer(const CForkedServer&) = delete;
    CForkedServer& operator=(const CForkedServer&) = delete;

    // Closes the command pipe; a child that does not leave within the grace given to Fork is
    // killed.
    void Stop();
    // Kills the child at once, as a crash would end it.
    void Kill();
    pid_t Pid() const { return m_pid; }
    bool IsStarted() const { return m_pid > 0; }

    // The lines the child logged so far, in order.
    std::vector<std::string> Lines();
    // Waits (bounded) until count lines have arrived or the child has ended.
    bool WaitForLines(size_t count);
    // Writes bytes to the child's command pipe; false when it is closed.
    bool Command(const void* bytes, size_t size);
    // Waits (bounded) for one answer byte from the child; 0 when none came.
    char Answer();

protected:
    // Forks serve with the child's ends and waits up to readyMilliseconds for its ready byte;
    // graceMilliseconds is how long Stop waits for the child to leave. On failure, error gets
    // "<what> did not start" and the child is ended.
    bool Fork(const std::function<void(const SForkedServerEnds&)>& serve, const std::string& what,
              std::string* error, int readyMilliseconds = 20000, int graceMilliseconds = 0);

private:
    void CloseEnds();

    pid_t m_pid = -1;
    int m_iLogFd = -1;
    int m_iCommandFd = -1;
    int m_iAnswerFd = -1;
    int m_iGraceMilliseconds = 0;
    bool m_bLogEnded = false;
    std::string m_sPartial;
    std::vector<std::string> m_Lines;
};

// In the child: writes one line to the log pipe (the child leaves when the parent is gone).
void ForkedServerLog(int logFd, const std::string& line);
