// The pinch zone: two fingers moving apart or together zoom, through the engine's zoom key. For
// now a region zone with its pinch scale; the recognition comes with the pinch layer. The engine
// tells it from other zones by its class.
#pragma once

#include "RegionZone.h"

class CPinchZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;

    uint32_t GetPinchScale() const { return m_ulPinchScale; }
    void SetPinchScale(uint32_t scale) { m_ulPinchScale = scale; }

protected:
    uint32_t m_ulPinchScale = 512;
};
