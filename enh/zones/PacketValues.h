// Short names for reading a packet's property where the packet may be missing (it reads 0), shared
// by the device's packet code and the zones.
#pragma once

#include "ZoneDevice.h"

inline int32_t PacketValue(IQelPacket* packet, int id)
{
    return CZoneDevice::GetPacketValue(packet, id);
}

inline uint32_t PacketBits(IQelPacket* packet, int id)
{
    return CZoneDevice::GetPacketBits(packet, id);
}
