// The palm detector of the filters.
//
// Stand-in: only the process-wide switch that the driver object sets on each state load. The
// palm detector's own work fills in the rest of this class.
#pragma once

#include <cstdint>

class CPalmDetect
{
public:
    // "EnableSysKeyComboFilter", 0 or 1.
    static int32_t s_bEnableSysKeyComboFilter;
};
