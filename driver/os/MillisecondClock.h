// The driver's millisecond clock: packet time stamps, key-hook times and transaction-log stamps
// all come from it.
#pragma once

#include <cstdint>

// 32-bit milliseconds of the monotonic clock since the clock's first use in the process.
uint32_t GetMillisecondTimeStamp();

// The monotonic instant of that first use, in milliseconds: a time stamp t happened at
// (GetMillisecondClockStart() + t) / 1000.0 seconds of the monotonic clock.
uint64_t GetMillisecondClockStart();

// The bytes of one read from a device arrive together. While a CReadTimeScope lives on a thread,
// GetReadTimeStamp there gives one reading of the clock for all of them (and for the transaction
// logs' stamps), taken when first needed; elsewhere it is GetMillisecondTimeStamp. Only stamps use
// it: a wait for time to pass reads the clock itself.
uint32_t GetReadTimeStamp();

class CReadTimeScope
{
public:
    CReadTimeScope();
    ~CReadTimeScope();
    CReadTimeScope(const CReadTimeScope&) = delete;
    CReadTimeScope& operator=(const CReadTimeScope&) = delete;
};

// Tests: every reading comes from clock instead; null goes back to the monotonic clock.
void SetMillisecondClockForTesting(uint32_t (*clock)());
