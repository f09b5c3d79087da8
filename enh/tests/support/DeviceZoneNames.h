// The names of a managed device's zones in list order, as tests compare the zone list.
#pragma once

#include "ManagedPointingDevice.h"

#include <string>
#include <vector>

inline std::vector<std::wstring> DeviceZoneNames(const CManagedPointingDevice& device)
{
    std::vector<std::wstring> names;
    CQelList<CZone>::Node* position = nullptr;
    for (CZone* zone = device.GetFirst(&position); zone; zone = device.GetNext(&position))
        names.push_back(zone->GetName());
    return names;
}
