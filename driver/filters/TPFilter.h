// The single-finger touchpad filter: fingers, pointer motion, taps, scrolling areas and the rest of
// a touchpad's features.
//
// Shell: the filter base does all the work until this filter's own is built.
#pragma once

#include "PDFilter.h"

class CTPFilter : public CPDFilter
{
public:
    CTPFilter(CTPDriver* driver, CPointingDevice* device);
    ~CTPFilter() override;
};
