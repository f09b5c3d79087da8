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
    // Mils across the line through the touch-down points within which both fingers must stay.
    uint32_t GetPinchStripWidth() const { return m_ulPinchStripWidth; }
    void SetPinchStripWidth(uint32_t mils) { m_ulPinchStripWidth = mils; }
    uint32_t GetRelaxDistanceCheck() const { return m_ulRelaxDistanceCheck; }
    void SetRelaxDistanceCheck(uint32_t relax) { m_ulRelaxDistanceCheck = relax; }
    // The button-area retries still left before two fingers there become a scroll.
    uint32_t GetRetriesLeft() const { return m_ulRetriesLeft; }
    void SetRetriesLeft(uint32_t retries) { m_ulRetriesLeft = retries; }

protected:
    uint32_t m_ulPinchScale = 512;
    uint32_t m_ulPinchStripWidth = 200;
};
