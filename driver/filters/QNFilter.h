// The filter of the maker's own pointing sticks (device type 5).
//
// Shell: the filter base does all the work until this filter's own is built.
#pragma once

#include "PDFilter.h"

class CQNFilter : public CPDFilter
{
public:
    CQNFilter(CTPDriver* driver, CPointingDevice* device);
    ~CQNFilter() override;
};
