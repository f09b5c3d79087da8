// The filter of another maker's pointing sticks (device type 4).
//
// Shell: the filter base does all the work until this filter's own is built.
#pragma once

#include "PDFilter.h"

class CPSFilter : public CPDFilter
{
public:
    CPSFilter(CTPDriver* driver, CPointingDevice* device);
    ~CPSFilter() override;
};
