// The zone kind behind every linear scrolling, slider, circular-scrolling and edge-pull zone. For
// now the zone factory's part of it: a region zone with its slider scale; the sliding itself, its
// settings and its circular-scroll detector come with the slider layer.
#pragma once

#include "RegionZone.h"

class CSliderZone : public CRegionZone
{
public:
    static constexpr uint32_t kDefaultSliderScale = 128;

    using CRegionZone::CRegionZone;

    uint32_t GetSliderScale() const { return m_ulSliderScale; }
    void SetSliderScale(uint32_t scale) { m_ulSliderScale = scale; }
    // A mouse's "VortanMouse": its circular scrolling, for the circular-scroll detector.
    uint32_t GetVortanMouse() const { return m_ulVortanMouse; }
    void SetVortanMouse(uint32_t value) { m_ulVortanMouse = value; }

protected:
    uint32_t m_ulSliderScale = kDefaultSliderScale;
    uint32_t m_ulVortanMouse = 0;
};
