#include "MillisecondClock.h"

#include <atomic>
#include <ctime>

namespace
{
std::atomic<uint32_t (*)()> g_TestClock{nullptr};

const timespec& ClockBase()
{
    // Set once, by whichever thread reads the clock first.
    static const timespec base = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now;
    }();
    return base;
}

// The reading shared by the current read on this thread.
struct SReadTime
{
    int depth = 0;
    bool taken = false;
    uint32_t value = 0;
};
thread_local SReadTime t_ReadTime;
}  // namespace

uint32_t GetMillisecondTimeStamp()
{
    if (uint32_t (*clock)() = g_TestClock.load())
        return clock();
    const timespec& base = ClockBase();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative; it is added after the division.
    const int64_t milliseconds =
        static_cast<int64_t>(now.tv_sec - base.tv_sec) * 1000 + (static_cast<int64_t>(now.tv_nsec) - base.tv_nsec) / 1000000;
    return static_cast<uint32_t>(milliseconds);
}

uint32_t GetReadTimeStamp()
{
    SReadTime& read = t_ReadTime;
    if (read.depth == 0)
        return GetMillisecondTimeStamp();
    if (!read.taken)
    {
        read.value = GetMillisecondTimeStamp();
        read.taken = true;
    }
    return read.value;
}

CReadTimeScope::CReadTimeScope() { ++t_ReadTime.depth; }

CReadTimeScope::~CReadTimeScope()
{
    if (--t_ReadTime.depth == 0)
        t_ReadTime.taken = false;
}

uint64_t GetMillisecondClockStart()
{
    const timespec& base = ClockBase();
    return static_cast<uint64_t>(base.tv_sec) * 1000 + static_cast<uint64_t>(base.tv_nsec) / 1000000;
}

void SetMillisecondClockForTesting(uint32_t (*clock)()) { g_TestClock.store(clock); }
