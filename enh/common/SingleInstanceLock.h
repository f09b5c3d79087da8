// One instance of a program per X display: an advisory lock on a file whose name ends in the
// display number, holding the holder's process id (4 bytes, machine order). A control panel pairs
// it with a named semaphore through which a second instance wakes the first before it exits.
#pragma once

#include <cstdint>
#include <semaphore.h>
#include <string>

class CSingleInstanceLock
{
public:
    typedef void* (*ThreadFunction)(void* semaphore);

    // prefix is a fixed path ("/tmp/RavlinEnhLock."); with appendDisplay the display part of DISPLAY
    // (without one leading ':', cut before the first '.') is appended. When threadFunction and
    // semaphore are both given, the holder starts threadFunction on the semaphore named after the
    // file and a second instance posts that semaphore once. Never fails: read m_iFd and m_iPid.
    CSingleInstanceLock(const char* prefix, ThreadFunction threadFunction, sem_t** semaphore, bool appendDisplay);
    // The holder deletes the file (and the semaphore's name), then lets the lock go. A semaphore
    // that the holder's thread waits on stays open for that thread.
    ~CSingleInstanceLock();
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    // Opens (creating it, mode 0666, count 0) the semaphore named after the file's name and stores it
    // through semaphore (none on failure); true on success.
    bool OpenSemaphore(sem_t** semaphore);

    bool IsHeld() const { return m_iFd >= 0; }

    std::string m_sPath;
    // The locked file; -1 when this process does not hold the lock.
    int m_iFd;
    // Own process id when held; else the holder's from the file, 0 when unknown.
    int32_t m_iPid;
    sem_t* m_pSem;
    std::string m_sSemName;
    // Whether the holder's thread was started on m_pSem.
    bool m_bThreadStarted;

private:
    enum ELockTry
    {
        eLockHeld,
        eLockTakenByOther,  // another instance holds it; m_iPid names it when it could be read
        eLockUnknown,       // no lock file of ours can be had (a link, another user's file, no access)
        eLockRetry,         // the file was deleted or replaced as we locked it
    };
    ELockTry TryLock();
};
