// What the stroke state machine and the zones ask of a device and its packets.
#include "ManagedPointingDevice.h"

#include "ProcessedPacket.h"
#include "QelPacket.h"

int32_t CManagedPointingDevice::GetPacketValue(IQelPacket* packet, int id)
{
    int value = 0;
    if (packet && packet->GetProperty(id, &value) != 0)
        value = 0;
    return value;
}

bool CManagedPointingDevice::IsKnapdeck() const
{
    return (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kKnapdeckCapability) &&
           GetDeviceType() == kTouchPadType;
}

bool CManagedPointingDevice::HasImagingSensor() const
{
    return (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kImagingSensorCapability) != 0;
}

bool CManagedPointingDevice::HasItem2AE() const { return GetProperty(kItem2AE) != 0; }

bool CManagedPointingDevice::IsImagingButtonZoneDecoding() const
{
    return HasImagingSensor() && HasItem2AE() && (m_lKnapdeckButtonZoneGestureDecoding & 0x60);
}

bool CManagedPointingDevice::IsInButtonZone(IQelPacket* packet) const
{
    return (GetPacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kButtonAreaBits) && IsKnapdeck();
}

bool CManagedPointingDevice::IsTwoFingerButtonZoneTouch(IQelPacket* packet) const
{
    const auto oneOrThree = [](int32_t state) { return state == 1 || state == 3; };
    if (!oneOrThree(m_lStrokeState) && !(m_lStrokeState == 4 && oneOrThree(m_lPreviousStrokeState)))
        return false;
    if ((GetPacketBits(packet, QEL_PACKET_FINGERS) & kExtraFingerCountMask) == 2)
    {
        bool inZone;
        if (!HasImagingSensor())
            inZone = IsInButtonZone(GetPacketBits(packet, QEL_PACKET_FINGER_INDEX) == 1 ? packet : m_pLastPacket[1]);
        else
        {
            const int other = GetPacketBits(packet, QEL_PACKET_FINGER_INDEX) == 0 ? 1 : 0;
            inZone = IsInButtonZone(packet) || IsInButtonZone(m_pLastPacket[other]);
        }
        if (inZone)
            return true;
    }
    return m_lStrokeState == 3 && m_lPreviousStrokeState == 1 && IsInButtonZone(m_pLastPacket[0]);
}
