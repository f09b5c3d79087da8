// Region zones whose gestures come with later layers: the magnifier. For now a region zone as the
// zone factory builds it.
#pragma once

#include "RegionZone.h"

class CMagnifierZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;
};
