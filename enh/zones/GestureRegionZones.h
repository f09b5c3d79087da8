// Region zones whose gestures come with later layers: character recognition, the magnifier and
// touch injection. For now each is a region zone as the zone factory builds it.
#pragma once

#include "RegionZone.h"

class CCharsRecogZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;
};

class CMagnifierZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;
};

class CTouchInjectionZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;
};
