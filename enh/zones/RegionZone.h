// A zone that works inside a rectangle of the pad: the base of the scrolling, slider and edge-pull
// zones. A device keeps value copies of its edge-pull zones as built, so a region zone copies.
#pragma once

#include "Zone.h"

class CRegionZone : public CZone
{
public:
    explicit CRegionZone(CManagedPointingDevice* device = nullptr, const wchar_t* name = nullptr)
        : CZone(device, name)
    {
    }
    // The region in device units (low X, low Y, high X, high Y).
    int32_t m_Region[4] = {0, 0, 0, 0};

    // Takes over another region zone's region.
    void CopyRegion(const CRegionZone& other)
    {
        for (int i = 0; i < 4; ++i)
            m_Region[i] = other.m_Region[i];
    }
};
