// A theater pad's movie or music zone, which carries the pad's custom zones. For now a region zone
// as the zone factory builds it; its custom zones come with the theater-pad layer.
#pragma once

#include "RegionZone.h"

class CTheaterPadConfigZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;
};
