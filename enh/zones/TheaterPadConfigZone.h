// A theater pad's movie or music zone: a region over the whole pad without gestures of its own,
// whose activation switches the custom zones of its "CustomZoneId" on and off.
#pragma once

#include "RegionZone.h"

class CTheaterPadConfigZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;

    // The region's settings, then "CustomZoneId" (default 0) as the plug-in API's custom zone
    // identifier; 0 when the region's settings failed.
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    // ((CustomZoneId << 12) & 0xFF000) | 0x10; the custom zone 0 before the first load.
    uint32_t GetCustomZoneId() const { return m_ulCustomZoneId; }
    static uint32_t CustomZoneIdFor(uint32_t customZoneId) { return ((customZoneId << 12) & 0xFF000) | 0x10; }

private:
    uint32_t m_ulCustomZoneId = CustomZoneIdFor(0);
};
