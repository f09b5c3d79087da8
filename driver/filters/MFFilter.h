// The multi-finger touchpad filter: one touchpad filter per finger, finger tracking, click decoding
// and the two- and three-finger gestures; the filter of packet groups.
//
// Shell: the filter base does all the work until this filter's own is built.
#pragma once

#include "PDFilter.h"

class CMFFilter : public CPDFilter
{
public:
    CMFFilter(CTPDriver* driver, CPointingDevice* device);
    ~CMFFilter() override;

    // The one filter that takes packets of every finger.
    int IsMultiFingerFilter() override;
};
