// The stick scrolling zone of a pointing stick. For now a zone with its scroll multiplier as the
// device's settings load builds it; the scrolling comes with the stick scrolling layer.
#pragma once

#include "Zone.h"

class CStickScrollZone : public CZone
{
public:
    static constexpr uint32_t kDefaultSliderScale = 40;

    using CZone::CZone;

    // The multiplier given, then the zone's configuration; "SliderScale" of the chain replaces the
    // multiplier. 1, or 0 when the zone's configuration failed.
    int Configure(uint32_t sliderScale, uint32_t actionFlags, uint32_t disabledGesturesMask, uint32_t firstParameter,
                  uint32_t actionType, CMultiLevelRegistryKey* keys, SZoneFlags flags, uint32_t secondParameter)
    {
        m_ulSliderScale = sliderScale;
        if (!CZone::Configure(actionFlags, disabledGesturesMask, firstParameter, actionType, keys, flags, secondParameter))
            return 0;
        const uint32_t current = m_ulSliderScale;
        ReadSetting(keys, L"SliderScale", &m_ulSliderScale, &current);
        return 1;
    }
    uint32_t GetSliderScale() const { return m_ulSliderScale; }

protected:
    uint32_t m_ulSliderScale = kDefaultSliderScale;
};
