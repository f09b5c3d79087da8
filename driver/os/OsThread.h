// Deferred work by number: the base through which a driver object asks for a work item. Only
// immediate work runs on this system, on the caller's own thread.
#pragma once

#include <cstdint>

// Flags of a work request; callers pass the bits they ask for (for example 2 or 6). Any flag makes
// the request one that is not served here.
enum EThreadFlags : uint32_t
{
    eThreadFlagsNone = 0,
};

class CosThread
{
public:
    CosThread() : m_ulWorkCode(0) {}
    virtual ~CosThread() {}

    virtual void OnThreadStart() {}
    // Runs the work item named by the work code; the deriving class defines the codes.
    virtual void ThreadFunction() {}

    // With no delay and no flags: stores the work code, runs ThreadFunction at once and answers 1.
    // Any delayed or flagged request runs nothing and answers 0.
    int ScheduleThread(uint32_t delay, EThreadFlags flags, uint32_t workCode);

    uint32_t GetWorkCode() const { return m_ulWorkCode; }

protected:
    uint32_t m_ulWorkCode;
};
