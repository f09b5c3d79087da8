// The single-instance lock between real processes on one lock file, with the control panel's
// semaphore.
#include "SingleInstanceLock.h"

#include "ChildProcess.h"
#include "ScopedDisplay.h"
#include "TempRoot.h"

#include "Paths.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
const char* const kEnhPrefix = "/tmp/RavlinEnhLock.";

// Another process holding the lock: it takes it, reports, and lets it go (orderly) when told.
class CHolderProcess
{
public:
    // True once the child holds the lock (or failed: then false).
    bool Start(const std::string& prefix)
    {
        int ready[2];
        int go[2];
        if (pipe(ready) != 0 || pipe(go) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0)
        {
            close(ready[0]);
            close(go[1]);
            char result = 'N';
            {
                CSingleInstanceLock lock(prefix.c_str(), nullptr, nullptr, true);
                result = lock.IsHeld() && lock.m_iPid == getpid() ? 'H' : 'N';
                if (write(ready[1], &result, 1) != 1)
                    _exit(2);
                char byte;
                if (read(go[0], &byte, 1) < 0)
                    _exit(3);
            }
            _exit(result == 'H' ? 0 : 1);
        }
        close(ready[1]);
        close(go[0]);
        m_iGo = go[1];
        char result = 0;
        const bool read1 = read(ready[0], &result, 1) == 1;
        close(ready[0]);
        return m_pid > 0 && read1 && result == 'H';
    }

    // Lets the child release the lock and end; its exit status.
    int Finish()
    {
        if (m_pid <= 0)
            return -1;
        close(m_iGo);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    ~CHolderProcess() { Finish(); }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_iGo = -1;
};

// The control panel's raise-up thread in small: counts its wake-ups, ends when asked.
std::mutex g_Lock;
std::condition_variable g_Changed;
int g_Wakes = 0;
bool g_bEnd = false;
bool g_bEnded = false;
void* CountWakes(void* semaphore)
{
    while (sem_wait(static_cast<sem_t*>(semaphore)) == 0 || errno == EINTR)
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (g_bEnd)
            break;
        ++g_Wakes;
        g_Changed.notify_all();
    }
    // The holder never joins its thread (the panel's runs as long as the program): this one, which
    // ends, lets go of itself.
    pthread_detach(pthread_self());
    std::lock_guard<std::mutex> lock(g_Lock);
    g_bEnded = true;
    g_Changed.notify_all();
    return nullptr;
}

void ResetWakes()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Wakes = 0;
    g_bEnd = false;
    g_bEnded = false;
}

// Ends a CountWakes thread waiting on the semaphore.
bool EndWakes(sem_t* semaphore)
{
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        g_bEnd = true;
    }
    sem_post(semaphore);
    std::unique_lock<std::mutex> lock(g_Lock);
    return g_Changed.wait_for(lock, std::chrono::seconds(30), [] { return g_bEnded; });
}

// The control panel's raise-up thread as it runs there: it never ends, and after a wake-up it comes
// back to wait on the semaphore, here only once the holder has gone.
std::atomic<int> g_Returns(0);
std::atomic<bool> g_bHolderGone(false);
void* WaitAgainAfterTheHoldersEnd(void* semaphore)
{
    sem_t* waited = static_cast<sem_t*>(semaphore);
    while (sem_wait(waited) != 0)
        continue;
    ++g_Returns;
    while (!g_bHolderGone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (sem_wait(waited) != 0)
        continue;
    ++g_Returns;
    // and waits on, never joined, as the panel's does
    for (;;)
        sem_wait(waited);
    return nullptr;
}

bool Within30Seconds(const std::function<bool()>& reached)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reached() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return reached();
}

bool WaitFor(const std::function<bool()>& reached)
{
    std::unique_lock<std::mutex> lock(g_Lock);
    return g_Changed.wait_for(lock, std::chrono::seconds(30), reached);
}

mode_t FileMode(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}
}  // namespace

class SingleInstanceLockTest : public TempRootTest
{
protected:
    void SetUp() override { Prepare("/tmp/x"); }

    CScopedDisplay m_Display;
};

TEST_F(SingleInstanceLockTest, TheFileNameEndsInTheDisplayAndHoldsThePidAsFourBytesOnlyForTheOwner)
{
    struct SCase
    {
        const char* display;
        const char* suffix;
    };
    const SCase cases[] = {{":0.0", "0"}, {":1", "1"}, {"host:0.0", "host:0"}, {nullptr, ""}};
    // Each display holds its own lock, all at once.
    std::vector<std::unique_ptr<CSingleInstanceLock>> locks;
    for (const SCase& c : cases)
    {
        CScopedDisplay::Set(c.display);
        const mode_t umaskBefore = umask(0027);
        locks.emplace_back(new CSingleInstanceLock(kEnhPrefix, nullptr, nullptr, true));
        EXPECT_EQ(0027u, umask(umaskBefore)) << "the umask is put back";
        const CSingleInstanceLock& lock = *locks.back();
        const std::string path = QelvaroPath(kEnhPrefix) + c.suffix;
        EXPECT_EQ(path, lock.m_sPath);
        EXPECT_TRUE(lock.IsHeld()) << path;
        EXPECT_EQ(getpid(), lock.m_iPid);
        int32_t pid = getpid();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pid), sizeof pid), ReadWholeFile(path));
        EXPECT_EQ(0600u, FileMode(path));
    }
    CScopedDisplay::Set(":5");
    EXPECT_EQ(QelvaroPath("/tmp/Other"), CSingleInstanceLock("/tmp/Other", nullptr, nullptr, false).m_sPath);

    // An orderly end deletes each file.
    locks.clear();
    for (const SCase& c : cases)
        EXPECT_FALSE(FileExists(QelvaroPath(kEnhPrefix) + c.suffix)) << c.suffix;
}

TEST_F(SingleInstanceLockTest, ASecondProcessFindsTheFirstOnesPidAndTakesTheLockAfterItsOrderlyEnd)
{
    CScopedDisplay::Set(":3");
    CHolderProcess first;
    ASSERT_TRUE(first.Start(kEnhPrefix));
    {
        CSingleInstanceLock second(kEnhPrefix, nullptr, nullptr, true);
        EXPECT_EQ(-1, second.m_iFd);
        EXPECT_EQ(first.Pid(), second.m_iPid);
    }
    EXPECT_TRUE(FileExists(QelvaroPath(kEnhPrefix) + "3")) << "a second instance leaves the file alone";
    EXPECT_EQ(0, first.Finish());
    EXPECT_FALSE(FileExists(QelvaroPath(kEnhPrefix) + "3"));

    CSingleInstanceLock third(kEnhPrefix, nullptr, nullptr, true);
    EXPECT_TRUE(third.IsHeld());
    EXPECT_EQ(getpid(), third.m_iPid);
}

TEST_F(SingleInstanceLockTest, ALockFileThatIsNoneOfOursCountsAsHeldByAnUnknownInstance)
{
    CScopedDisplay::Set(":4");
    const std::string path = QelvaroPath(kEnhPrefix) + "4";
    const std::string elsewhere = Prepare("/tmp/elsewhere");
    struct SCase
    {
        const char* what;
        std::function<void()> make;
        bool needsRoot;
    };
    int holder = -1;
    const SCase cases[] = {
        {"a link", [&] { WriteWholeFile(elsewhere, "keep"); symlink(elsewhere.c_str(), path.c_str()); }, false},
        {"a folder", [&] { mkdir(path.c_str(), 0700); }, false},
        {"another user's file",
         [&] {
             WriteWholeFile(path, "1234");
             chown(path.c_str(), kNobodyAccount, kNobodyAccount);
         },
         true},
        // A holder that has not written its id yet names no process.
        {"a short file held by another",
         [&] {
             WriteWholeFile(path, "ab");
             chmod(path.c_str(), 0600);
             holder = open(path.c_str(), O_RDWR);
             flock(holder, LOCK_EX);
         },
         false},
    };
    for (const SCase& c : cases)
    {
        if (c.needsRoot && geteuid() != 0)
            continue;
        c.make();
        {
            CSingleInstanceLock lock(kEnhPrefix, nullptr, nullptr, true);
            EXPECT_EQ(-1, lock.m_iFd) << c.what;
            EXPECT_EQ(0, lock.m_iPid) << c.what;
        }
        EXPECT_EQ(std::string("keep"), ReadWholeFile(elsewhere)) << c.what;
        if (holder >= 0)
            close(holder);
        holder = -1;
        rmdir(path.c_str());
        unlink(path.c_str());
    }
}

TEST_F(SingleInstanceLockTest, EachSecondControlPanelPostsOnceAndTheHoldersThreadWakesOncePerPost)
{
    ResetWakes();
    CScopedDisplay::Set(":2");
    // A name of this test's own: semaphores are shared by the whole machine.
    const std::string prefix = "/tmp/QelLockTest" + std::to_string(getpid()) + ".";
    const std::string semaphoreName = "QelLockTest" + std::to_string(getpid()) + ".2";
    sem_t* semaphore = nullptr;
    {
        CSingleInstanceLock holder(prefix.c_str(), CountWakes, &semaphore, true);
        ASSERT_TRUE(holder.IsHeld());
        ASSERT_NE(nullptr, semaphore);
        EXPECT_EQ(semaphoreName, holder.m_sSemName);

        for (int second = 1; second <= 2; ++second)
        {
            const pid_t child = fork();
            if (child == 0)
            {
                sem_t* posted = reinterpret_cast<sem_t*>(1);
                CSingleInstanceLock lock(prefix.c_str(), CountWakes, &posted, true);
                _exit(lock.m_iFd == -1 && lock.m_iPid == getppid() && posted != nullptr ? 0 : 1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_TRUE(WaitFor([&] { return g_Wakes >= second; }));
            int value = -1;
            sem_getvalue(semaphore, &value);
            EXPECT_EQ(0, value);
            std::lock_guard<std::mutex> lock(g_Lock);
            EXPECT_EQ(second, g_Wakes);
        }
        ASSERT_TRUE(EndWakes(semaphore));
    }
    sem_close(semaphore);  // left open to the thread, which has ended
    EXPECT_FALSE(FileExists(QelvaroPath(prefix) + "2"));
    EXPECT_EQ(SEM_FAILED, sem_open(semaphoreName.c_str(), 0)) << "the holder's end removes the semaphore";
}

TEST_F(SingleInstanceLockTest, TheHoldersThreadKeepsWaitingOnItsSemaphoreAfterTheHolderEnds)
{
    // The panel's raise-up thread waits for the whole program, also while the panel's lock goes at
    // its end: the name goes, but the semaphore the thread waits on still works.
    ResetWakes();
    CScopedDisplay::Set(":3");
    const std::string prefix = "/tmp/QelLockTest" + std::to_string(getpid()) + ".";
    const std::string semaphoreName = "QelLockTest" + std::to_string(getpid()) + ".3";
    sem_t* semaphore = nullptr;
    {
        CSingleInstanceLock holder(prefix.c_str(), CountWakes, &semaphore, true);
        ASSERT_TRUE(holder.IsHeld());
        ASSERT_NE(nullptr, semaphore);
    }
    EXPECT_EQ(SEM_FAILED, sem_open(semaphoreName.c_str(), 0));
    EXPECT_EQ(0, sem_post(semaphore));
    EXPECT_TRUE(WaitFor([] { return g_Wakes == 1; }));
    ASSERT_TRUE(EndWakes(semaphore));
    sem_close(semaphore);
}

TEST_F(SingleInstanceLockTest, TheHoldersEndLeavesItsThreadTheSemaphoreToWaitOnAgain)
{
    CScopedDisplay::Set(":3");
    const std::string prefix = "/tmp/QelLockTest" + std::to_string(getpid()) + ".";
    const std::string semaphoreName = "QelLockTest" + std::to_string(getpid()) + ".3";
    sem_t* semaphore = nullptr;
    {
        CSingleInstanceLock holder(prefix.c_str(), WaitAgainAfterTheHoldersEnd, &semaphore, true);
        ASSERT_TRUE(holder.IsHeld());
        ASSERT_NE(nullptr, semaphore);
        // A second start wakes the thread, which is still on its way back to the wait as the
        // holder goes (the panel ending just after it was raised).
        const pid_t child = fork();
        if (child == 0)
        {
            sem_t* posted = nullptr;
            CSingleInstanceLock lock(prefix.c_str(), WaitAgainAfterTheHoldersEnd, &posted, true);
            _exit(!lock.IsHeld() && posted != nullptr ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(Within30Seconds([] { return g_Returns == 1; }));
    }
    EXPECT_EQ(SEM_FAILED, sem_open(semaphoreName.c_str(), 0)) << "its name goes with the holder";
    // The thread waits again without a fault, and a post still reaches it.
    g_bHolderGone = true;
    EXPECT_EQ(0, sem_post(semaphore));
    EXPECT_TRUE(Within30Seconds([] { return g_Returns == 2; }));
}
