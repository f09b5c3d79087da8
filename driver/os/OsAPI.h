// The driver API lock: one recursive mutex that serialises everything touching the devices
// (input bytes, kernel methods, timer ticks, key strokes, hot-plug notifications). The driver
// object derives from this class. Lock order: the server's input lock, then this lock, then the
// timer-list lock.
#pragma once

#include <cstdint>
#include <pthread.h>

class CosPointingDevice;

class CosAPI
{
public:
    CosAPI();
    virtual ~CosAPI();
    CosAPI(const CosAPI&) = delete;
    CosAPI& operator=(const CosAPI&) = delete;

    virtual int InitializeAPI(CosPointingDevice* /*device*/) { return 1; }
    virtual uint32_t IdleDevices() { return 0; }
    virtual uint32_t OnApiCreate(uint32_t /*connection*/) { return 0; }
    virtual void OnApiClose(uint32_t /*connection*/) {}
    virtual uint32_t OnApiRequest(uint32_t /*connection*/, uint32_t /*requestCode*/, const void* /*input*/,
                                  uint32_t /*inputSize*/, void* /*output*/, uint32_t /*outputSize*/)
    {
        return 0;
    }

    // 1 when the mutex call succeeded, else 0.
    int LockAPI();
    int UnlockAPI();
    pthread_mutex_t* GetAPILock() { return &m_mAPILock; }

private:
    pthread_mutex_t m_mAPILock;
};
