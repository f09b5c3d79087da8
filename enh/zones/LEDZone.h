// An LED zone of a control bar or an illuminated pad: touches in it light its LEDs. For now a
// region zone with its LED masks and patterns as the device's settings load builds it; the
// lighting comes with the LED layer.
#pragma once

#include "RegionZone.h"

class CLEDZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;

    // The LED masks and patterns, then the region zone's configuration. Its result.
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t ledMask, uint32_t otherLedMask,
                  uint32_t inactivePattern, uint32_t activePattern, uint32_t actionType, CMultiLevelRegistryKey* keys)
    {
        m_ulLedMask = ledMask;
        m_ulOtherLedMask = otherLedMask;
        m_ulInactivePattern = inactivePattern;
        m_ulActivePattern = activePattern;
        return CRegionZone::Configure(loXRel, loXFlags, hiXRel, hiXFlags, loYRel, flags, loYFlags, hiYRel, hiYFlags, 0, 0,
                                      0, actionType, keys, kRectangle, 0);
    }
    uint32_t GetLedMask() const { return m_ulLedMask; }
    uint32_t GetInactivePattern() const { return m_ulInactivePattern; }
    uint32_t GetActivePattern() const { return m_ulActivePattern; }
    // The zone's number among the device's LED zones, in the order they were found.
    int32_t m_lIndex = 0;
    // Lit by a pattern-mode touch; the slider driving the bar's LED zones clears it.
    int32_t m_bLit = 0;

protected:
    uint32_t m_ulLedMask = 0;
    uint32_t m_ulOtherLedMask = 0;
    uint32_t m_ulInactivePattern = 0;
    uint32_t m_ulActivePattern = 0;
};
