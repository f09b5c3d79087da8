// What the X side hands a device when it starts it: the port type, the descriptor of the device
// file that the X server opened, and the file's path.
//
// Least declaration: the fields the ports read so far; the X side fills the record.
#pragma once

#include "DeviceInfo.h"

#include <cstddef>

struct CosHardwareInfo
{
    static const size_t kPathSize = 32;

    EPortType PortType;
    int Fd;
    char DevicePath[kPathSize];
};
