// A program that a test harness starts and owns: started with fork and exec, ended with SIGTERM and,
// when that is not enough, SIGKILL. The child dies with the thread that started it (PR_SET_PDEATHSIG),
// so a crashed or timed-out test leaves no server behind: start harnesses from the test's own thread.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct SChildOptions
{
    // arguments[0] is looked up in PATH.
    std::vector<std::string> arguments;
    // "NAME=value" entries laid over the inherited environment.
    std::vector<std::string> environment;
    // Standard output and error go to this file (created or truncated); empty: /dev/null.
    std::string outputFile;
    // Standard error goes to this file instead (created or truncated); empty: as standard output.
    std::string errorFile;
    // Standard input comes from this file; empty: /dev/null.
    std::string inputFile;
    // A descriptor the child gets as its descriptor 3; -1: none. Every other descriptor above 2 is
    // closed in the child.
    int passDescriptor = -1;
};

class CChildProcess
{
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Start(const SChildOptions& options, std::string* error = nullptr);
    // True while the child has not exited; reaps it once it has.
    bool IsRunning();
    // SIGTERM, up to graceMilliseconds for the child to exit, then SIGKILL. True when the child
    // exited (or had exited) without SIGKILL. Does nothing when no child runs.
    bool Stop(int graceMilliseconds = 10000);
    // Waits up to timeoutMilliseconds for the child to exit by itself; true when it has.
    bool WaitForExit(int timeoutMilliseconds);

    pid_t Pid() const { return m_pid; }
    // The wait status of the exited child (valid once IsRunning is false).
    int ExitStatus() const { return m_status; }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = 0;
};

// The full path of a program found in PATH (or the name itself when it holds a '/' and is
// executable); empty when there is none.
std::string FindProgram(const std::string& name);

// The unprivileged account "nobody" (its group too), for a child that must not run as the test does.
constexpr uid_t kNobodyAccount = 65534;
// An account argument that keeps the test's own.
constexpr uid_t kSameAccount = static_cast<uid_t>(-1);

// Runs a program to its end and returns its exit code (-1 when it could not run or died by a
// signal), with its standard output and error collected in *output. With an account the child
// drops to it (user and group, no supplementary groups) before exec, which needs root; a child that
// cannot drop exits with 120.
int RunProgram(const std::vector<std::string>& arguments, std::string* output, uid_t account = kSameAccount);

// A folder of its own below TMPDIR (or /tmp) for a harness's files, removed with the object.
class CScratchFolder
{
public:
    explicit CScratchFolder(const std::string& prefix);
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
