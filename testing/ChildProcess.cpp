#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry)
    {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || o.substr(0, o.find('=')) == name;
        if (!replaced)
            result.push_back(text);
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

std::vector<char*> PointerArray(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(pid_t parent, char* const* argv, char* const* envp, int outputFd,
                            int passFd, uid_t account = kSameAccount, int inputFd = -1, int errorFd = -1)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);
    // A test may have blocked or ignored signals; the server must see SIGTERM as usual.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < 32; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            signal(s, SIG_DFL);

    const int nullFd = open("/dev/null", O_RDWR);
    dup2(inputFd >= 0 ? inputFd : nullFd, 0);
    dup2(outputFd >= 0 ? outputFd : nullFd, 1);
    dup2(errorFd >= 0 ? errorFd : outputFd >= 0 ? outputFd : nullFd, 2);
    if (passFd >= 0)
    {
        if (passFd == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(passFd, 3);
    }
    const unsigned firstToClose = passFd >= 0 ? 4 : 3;
    if (syscall(SYS_close_range, firstToClose, ~0U, 0) != 0)
        for (int fd = static_cast<int>(firstToClose); fd < 1024; ++fd)
            close(fd);
    if (account != kSameAccount &&
        (setgroups(0, nullptr) != 0 || setgid(account) != 0 || setuid(account) != 0))
        _exit(120);
    execve(argv[0], argv, envp);
    _exit(127);
}

}  // namespace

std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

CChildProcess::~CChildProcess()
{
    Stop();
}

bool CChildProcess::Start(const SChildOptions& options, std::string* error)
{
    if (m_pid > 0 && IsRunning())
    {
        if (error)
            *error = "a child is already running";
        return false;
    }
    m_pid = -1;
    m_exited = false;
    m_status = 0;
    if (options.arguments.empty())
    {
        if (error)
            *error = "no program";
        return false;
    }
    std::vector<std::string> arguments = options.arguments;
    arguments[0] = FindProgram(arguments[0]);
    if (arguments[0].empty())
    {
        if (error)
            *error = "program not found: " + options.arguments[0];
        return false;
    }
    std::vector<std::string> environment = MergedEnvironment(options.environment);
    std::vector<char*> argv = PointerArray(arguments);
    std::vector<char*> envp = PointerArray(environment);

    // The child's standard streams: each named file opened here, -1 where none is named.
    int fds[3] = {-1, -1, -1};
    const std::string* const names[3] = {&options.inputFile, &options.outputFile, &options.errorFile};
    for (int i = 0; i < 3; ++i)
    {
        if (names[i]->empty())
            continue;
        const int flags = i == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
        fds[i] = open(names[i]->c_str(), flags | O_CLOEXEC, 0644);
        if (fds[i] < 0)
        {
            if (error)
                *error = "cannot open " + *names[i] + ": " + std::strerror(errno);
            for (int fd : fds)
                if (fd >= 0)
                    close(fd);
            return false;
        }
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        ExecChild(parent, argv.data(), envp.data(), fds[1], options.passDescriptor, kSameAccount, fds[0], fds[2]);
    const int forkErrno = errno;
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
    if (pid < 0)
    {
        if (error)
            *error = std::string("fork: ") + std::strerror(forkErrno);
        return false;
    }
    m_pid = pid;
    return true;
}

bool CChildProcess::IsRunning()
{
    if (m_pid <= 0 || m_exited)
        return false;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid || (r < 0 && errno == ECHILD))
    {
        m_exited = true;
        m_status = status;
        return false;
    }
    return true;
}

bool CChildProcess::WaitForExit(int timeoutMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (IsRunning())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool CChildProcess::Stop(int graceMilliseconds)
{
    if (!IsRunning())
        return true;
    kill(m_pid, SIGTERM);
    if (WaitForExit(graceMilliseconds))
        return true;
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    m_exited = true;
    m_status = status;
    return false;
}

int RunProgram(const std::vector<std::string>& arguments, std::string* output, uid_t account)
{
    if (output)
        output->clear();
    int fds[2];
    if (arguments.empty() || pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    std::vector<std::string> copy = arguments;
    copy[0] = FindProgram(copy[0]);
    if (copy[0].empty())
    {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    std::vector<std::string> environment = MergedEnvironment({});
    std::vector<char*> argv = PointerArray(copy);
    std::vector<char*> envp = PointerArray(environment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        ExecChild(parent, argv.data(), envp.data(), fds[1], -1, account);
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0 && output)
            output->append(buffer, static_cast<size_t>(n));
        else if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CScratchFolder::CScratchFolder(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch folder: " + std::string(std::strerror(errno)));
    m_path = pattern;
}

CScratchFolder::~CScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}
