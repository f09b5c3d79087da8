#include "ManagedPointingDeviceList.h"

#include "QelDevice.h"

void CManagedPointingDeviceList::SetPropertyOnAll(int32_t property, int32_t value)
{
    Lock();
    Node* position = nullptr;
    for (CManagedPointingDevice* device = GetFirst(&position); device; device = GetNext(&position))
        if (device->GetDevice())
            device->GetDevice()->SetProperty(property, value);
    Unlock();
}
