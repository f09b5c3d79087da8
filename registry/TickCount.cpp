#include "TickCount.h"

#include <sys/time.h>
#include <ctime>

uint32_t GetTickCount()
{
    static const time_t reference = [] {
        timeval now;
        gettimeofday(&now, nullptr);
        return now.tv_sec;
    }();
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint32_t>(now.tv_sec - reference) * 1000u + static_cast<uint32_t>(now.tv_usec / 1000);
}
