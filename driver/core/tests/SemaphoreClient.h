// A client process for feed tests: it creates the named semaphore "qelv" + number (as another user
// when asked and allowed), then counts or waits on it when the test tells it to, the way the
// device API's notify and feed threads do.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Numbers unique to this test process, so parallel tests never share a semaphore.
inline uint32_t UniqueSemaphoreNumber(uint32_t k) { return static_cast<uint32_t>(getpid()) * 100u + k; }

inline std::string SemaphoreName(uint32_t number) { return "qelv" + std::to_string(number); }

inline std::string SemaphoreFile(uint32_t number) { return "/dev/shm/sem." + SemaphoreName(number); }

// Whether this process has the semaphore's file mapped, that is, holds it open.
inline bool IsSemaphoreMapped(uint32_t number)
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    std::string wanted = SemaphoreFile(number);
    char line[1024];
    bool found = false;
    while (!found && std::fgets(line, sizeof(line), maps))
    {
        std::string text(line);
        size_t end = text.find_last_not_of("\n");
        text = text.substr(0, end + 1);
        found = text.size() >= wanted.size() && text.compare(text.size() - wanted.size(), wanted.size(), wanted) == 0;
    }
    std::fclose(maps);
    return found;
}

class CSemaphoreClient
{
public:
    static const uid_t kSameUser = static_cast<uid_t>(-1);

    // Forks the client; it creates the semaphore with mode 0600 as user (when not kSameUser).
    explicit CSemaphoreClient(uint32_t number, uid_t user = kSameUser) : m_Number(number)
    {
        sem_unlink(SemaphoreName(number).c_str());
        if (pipe(m_Commands) != 0 || pipe(m_Answers) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
            Serve(user);
        close(m_Commands[0]);
        close(m_Answers[1]);
        m_bReady = Ask('r') == 1;
    }

    ~CSemaphoreClient()
    {
        if (m_Pid > 0)
        {
            Ask('q');
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
        close(m_Commands[1]);
        close(m_Answers[0]);
        sem_unlink(SemaphoreName(m_Number).c_str());
    }

    bool Ready() const { return m_bReady; }
    uint32_t Number() const { return m_Number; }
    // The semaphore's count as the client sees it.
    int Count() { return Ask('c'); }
    // 1 when the client's wait on the semaphore ended with a post within ten seconds.
    int WaitForPost() { return Ask('w'); }

private:
    int Ask(char command)
    {
        if (write(m_Commands[1], &command, 1) != 1)
            return -1;
        int answer = -1;
        ssize_t got = read(m_Answers[0], &answer, sizeof(answer));
        return got == static_cast<ssize_t>(sizeof(answer)) ? answer : -1;
    }

    [[noreturn]] void Serve(uid_t user)
    {
        close(m_Commands[1]);
        close(m_Answers[0]);
        if (user != kSameUser && (setgid(user) != 0 || setuid(user) != 0))
            _exit(2);
        sem_t* semaphore = sem_open(SemaphoreName(m_Number).c_str(), O_CREAT | O_EXCL, 0600, 0);
        char command;
        while (read(m_Commands[0], &command, 1) == 1)
        {
            int answer = 0;
            if (command == 'r')
                answer = semaphore != SEM_FAILED ? 1 : 0;
            else if (command == 'c')
                sem_getvalue(semaphore, &answer);
            else if (command == 'w')
            {
                timespec until;
                clock_gettime(CLOCK_REALTIME, &until);
                until.tv_sec += 10;
                int result;
                while ((result = sem_timedwait(semaphore, &until)) != 0 && errno == EINTR)
                {
                }
                answer = result == 0 ? 1 : 0;
            }
            if (write(m_Answers[1], &answer, sizeof(answer)) != static_cast<ssize_t>(sizeof(answer)) || command == 'q')
                break;
        }
        if (semaphore != SEM_FAILED)
            sem_unlink(SemaphoreName(m_Number).c_str());
        _exit(0);
    }

    uint32_t m_Number;
    pid_t m_Pid = -1;
    int m_Commands[2] = {-1, -1};
    int m_Answers[2] = {-1, -1};
    bool m_bReady = false;
};

// The user a client runs as to own a semaphore that is neither the driver's nor root's; only root
// may start such a client.
inline uid_t OtherUser() { return 65534; }
inline bool CanActAsOtherUser() { return geteuid() == 0; }
