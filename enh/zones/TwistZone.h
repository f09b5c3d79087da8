// The twist zone: two fingers turning about each other rotate. For now a region zone with its
// twist scale; the recognition comes with the twist layer.
#pragma once

#include "RegionZone.h"

class CTwistZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;

    uint32_t GetTwistScale() const { return m_ulTwistScale; }
    void SetTwistScale(uint32_t scale) { m_ulTwistScale = scale; }

protected:
    uint32_t m_ulTwistScale = 256;
};
