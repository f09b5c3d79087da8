// A touchpad with its own touchpad filter and a packet queue in private memory, and the raw
// packets of a one-finger stroke across it, for the pipeline's benchmark and allocation test.
#pragma once

#include "PointingDevice.h"
#include "TPFilter.h"

#include <cstring>

class CStrokeTouchPad : public CPointingDevice
{
public:
    CStrokeTouchPad()
    {
        m_eDeviceType = edtTouchPad;
        m_ulDisableState = 0;
        const uint32_t bounds[4] = {6000, 1000, 5000, 800};
        std::memcpy(m_ulRangeCopy, bounds, sizeof bounds);
        m_ulXResolution = 85000;
        m_ulYResolution = 94000;
        m_PacketQueue.Initialize(640, 0, 0, 0);
        m_pFilter = new CTPFilter(nullptr, this);
    }
    CTPFilter& Filter() { return *static_cast<CTPFilter*>(m_pFilter); }
};

// Packet i of a stroke of 100 packets, 12 ms apart: down, across and up again, then a lift.
inline SRawPacket StrokePacket(uint32_t i)
{
    const uint32_t step = i % 110;
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketAbsolute;
    raw.Absolute.TimeStamp = 1000 + 12 * i;
    if (step >= 100)
        return raw;
    raw.Absolute.X = static_cast<int32_t>(1500 + 35 * step);
    raw.Absolute.Y = static_cast<int32_t>(2000 + 10 * step);
    raw.Absolute.Z = static_cast<uint8_t>(50 + step % 7);
    raw.Absolute.W = 4;
    return raw;
}
