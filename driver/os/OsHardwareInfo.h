// What the X side hands a device when it starts it: the port type, the descriptor of the device
// file that the X server opened, and the file's path; and the port information that a device
// hands its port.
//
// Least declaration of the hardware record: the fields the ports read so far; the X side fills it.
#pragma once

#include "DeviceInfo.h"

#include <cstddef>
#include <cstdint>

// What a device port knows of the channel it sits on: handed to the port when its device starts.
// The third word is carried for the port's own use; the port base never reads it. The name is
// NUL-terminated when shorter than its 32 bytes, and may fill them without a terminator.
struct _SosPortInfo
{
    static const size_t kNameSize = 32;

    EPortType PortType;
    uint32_t PortNumber;
    uint32_t PortWord;
    char PortName[kNameSize];
    int32_t Active;
};
static_assert(sizeof(_SosPortInfo) == 48, "the port information is five fields without padding");

struct CosHardwareInfo
{
    static const size_t kPathSize = 32;

    EPortType PortType;
    int Fd;
    char DevicePath[kPathSize];
};
