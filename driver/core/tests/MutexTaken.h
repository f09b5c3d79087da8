// Shared by the driver's test fixtures that check which locks are held.
#pragma once

#include <pthread.h>
#include <thread>

// Whether some thread holds mutex, tried from a helper thread (a recursive mutex would let the
// holder itself in again).
inline bool MutexTaken(pthread_mutex_t* mutex)
{
    bool taken = false;
    std::thread helper([&] {
        if (pthread_mutex_trylock(mutex) == 0)
            pthread_mutex_unlock(mutex);
        else
            taken = true;
    });
    helper.join();
    return taken;
}
