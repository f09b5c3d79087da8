#include "SingleInstanceLock.h"

#include "Paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Only the owner reads and writes the file; a file of another user, or no regular file, is never
// taken (the lock then counts as held by an unknown instance).
const mode_t kLockFileMode = 0600;
const mode_t kSemaphoreMode = 0666;
// Tries at locking a file that another instance deletes as we lock it.
const int kLockAttempts = 10;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock file's display part: DISPLAY without one leading ':', up to the first '.'.
std::string DisplaySuffix()
{
    const char* display = std::getenv("DISPLAY");
    if (!display)
        return std::string();
    std::string suffix = display;
    if (!suffix.empty() && suffix[0] == ':')
        suffix.erase(0, 1);
    const size_t dot = suffix.find('.');
    if (dot != std::string::npos)
        suffix.erase(dot);
    return suffix;
}
}  // namespace

CSingleInstanceLock::CSingleInstanceLock(const char* prefix, ThreadFunction threadFunction, sem_t** semaphore,
                                         bool appendDisplay)
    : m_sPath(QelvaroPath(prefix)), m_iFd(-1), m_iPid(0), m_pSem(nullptr), m_bThreadStarted(false)
{
    if (semaphore)
        *semaphore = nullptr;
    if (appendDisplay)
        m_sPath += DisplaySuffix();

    ELockTry outcome = eLockRetry;
    for (int attempt = 0; attempt < kLockAttempts && outcome == eLockRetry; ++attempt)
        outcome = TryLock();

    const bool withSemaphore = threadFunction && semaphore;
    if (outcome == eLockTakenByOther)
    {
        if (withSemaphore && OpenSemaphore(semaphore))
            sem_post(*semaphore);
        return;
    }
    if (outcome != eLockHeld)
        return;
    m_iPid = static_cast<int32_t>(getpid());
    // A failed write leaves the holder unknown to another instance, which still finds the lock taken.
    const ssize_t written = pwrite(m_iFd, &m_iPid, sizeof m_iPid, 0);
    static_cast<void>(written);
    if (withSemaphore && OpenSemaphore(semaphore))
    {
        // Joinable and never joined; without it the program runs on unwoken.
        pthread_t thread;
        m_bThreadStarted = pthread_create(&thread, nullptr, threadFunction, *semaphore) == 0;
    }
}

CSingleInstanceLock::ELockTry CSingleInstanceLock::TryLock()
{
    const mode_t previous = umask(0);
    const int fd = open(m_sPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
    umask(previous);
    if (fd < 0)
        return eLockUnknown;  // a link, or no file can be made
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid())
    {
        close(fd);
        return eLockUnknown;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const bool taken = errno == EWOULDBLOCK;
        // A holder that has not written its id yet, or a short file, names no process.
        int32_t pid = 0;
        if (taken && pread(fd, &pid, sizeof pid, 0) == static_cast<ssize_t>(sizeof pid))
            m_iPid = pid;
        close(fd);
        return taken ? eLockTakenByOther : eLockUnknown;
    }
    // The holder before us deletes the file before it unlocks: the lock counts only while the path
    // still names the file we locked.
    struct stat named;
    if (lstat(m_sPath.c_str(), &named) != 0 || !SameFile(named, opened))
    {
        close(fd);
        return eLockRetry;
    }
    m_iFd = fd;
    return eLockHeld;
}

CSingleInstanceLock::~CSingleInstanceLock()
{
    if (m_iFd < 0)
        return;
    // The name goes, so that the next holder makes the semaphore anew; the mapping stays to the
    // process's end, as the thread started on it (the panel's raise-up thread) may still wait on it
    // or be on its way back to it: closing it under that thread makes its wait fault and abort.
    if (m_pSem)
    {
        // Closed only where no thread was started on it.
        if (!m_bThreadStarted)
            sem_close(m_pSem);
        sem_unlink(m_sSemName.c_str());
    }
    // Deleted while still locked, so that no other instance locks this file once it is let go.
    struct stat opened;
    struct stat named;
    if (fstat(m_iFd, &opened) == 0 && lstat(m_sPath.c_str(), &named) == 0 && SameFile(opened, named))
        unlink(m_sPath.c_str());
    flock(m_iFd, LOCK_UN);
    close(m_iFd);
    m_iFd = -1;
}

bool CSingleInstanceLock::OpenSemaphore(sem_t** semaphore)
{
    const size_t slash = m_sPath.rfind('/');
    m_sSemName = slash == std::string::npos ? m_sPath : m_sPath.substr(slash + 1);
    const mode_t previous = umask(0);
    sem_t* opened = sem_open(m_sSemName.c_str(), O_CREAT, kSemaphoreMode, 0);
    umask(previous);
    if (opened == SEM_FAILED)
        opened = nullptr;
    if (semaphore)
        *semaphore = opened;
    if (!opened)
        return false;
    m_pSem = opened;
    return true;
}
