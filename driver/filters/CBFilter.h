// The control-bar filter (device types 8 and 9).
//
// Shell: the filter base does all the work until this filter's own is built.
#pragma once

#include "PDFilter.h"

class CCBFilter : public CPDFilter
{
public:
    CCBFilter(CTPDriver* driver, CPointingDevice* device);
    ~CCBFilter() override;
};
