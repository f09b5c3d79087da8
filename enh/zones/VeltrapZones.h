// The palm-rejection zones: the starting-zone group and its bands, whose palm contact suppresses
// the zones of their groups, and the stick-in-motion zone. For now each is a region zone as the
// zone factory builds it that answers as a palm-rejection zone; the group's children and the
// palm tests come with the palm-rejection layer.
#pragma once

#include "RegionZone.h"

class CVeltrapZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;
    int IsVeltrapZone() override { return 1; }
};

class CVeltrapStartingZoneGroup : public CVeltrapZone
{
public:
    using CVeltrapZone::CVeltrapZone;
};

class CVeltrapScrollZone : public CVeltrapZone
{
public:
    using CVeltrapZone::CVeltrapZone;
};

class CVeltrap2FScrollZone : public CVeltrapZone
{
public:
    using CVeltrapZone::CVeltrapZone;
};

class CStickInMotionZone : public CVeltrapZone
{
public:
    using CVeltrapZone::CVeltrapZone;
};
