#include "TheaterPadConfigZone.h"

int CTheaterPadConfigZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::LoadSettings(keys))
        return 0;
    const uint32_t none = 0;
    uint32_t value = 0;
    const int result = ReadSetting(keys, L"CustomZoneId", &value, &none);
    m_ulCustomZoneId = CustomZoneIdFor(value);
    return result;
}
