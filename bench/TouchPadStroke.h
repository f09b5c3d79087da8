// A touchpad with its own touchpad filter and a packet queue in private memory, and the raw
// packets of a one-finger stroke across it, for the pipeline's benchmark and allocation test.
#pragma once

#include "PointingDevice.h"
#include "TPFilter.h"

#include <cstring>

// A touchpad filter whose motion guards are on: jump tests, the touch-down window, the
// inter-packet distance and the anti-jitter rule near the edges.
class CGuardedTPFilter : public CTPFilter
{
public:
    CGuardedTPFilter(CFilterDriver* driver, CFilterDevice* device) : CTPFilter(driver, device)
    {
        m_ulSuppressPossibleJumps = 0x1 | 0x8 | 0x20 | 0x80 | 0x100;
        m_ulPossibleJumpSpeed = 10;
        m_ulPossibleJumpDistance = 450;
        m_ulMaxNonJumpDistance = 300;
        m_ulMaxInterpacketDistance = 400;
        m_ulFingerDownPacketSuppressLimit = 3;
        m_ulInitialMotionDistanceThreshold = 500;
        m_ulJitterSuppressPixels = 2;
        m_ulJitterEdgeBound = 200;
    }
};

class CStrokeTouchPad : public CPointingDevice
{
public:
    explicit CStrokeTouchPad(bool guarded = false)
    {
        m_eDeviceType = edtTouchPad;
        m_ulDisableState = 0;
        const uint32_t bounds[4] = {6000, 1000, 5000, 800};
        std::memcpy(m_ulRangeCopy, bounds, sizeof bounds);
        m_ulXResolution = 85000;
        m_ulYResolution = 94000;
        m_PacketQueue.Initialize(640, 0, 0, 0);
        m_pFilter = guarded ? new CGuardedTPFilter(nullptr, this) : new CTPFilter(nullptr, this);
    }
    CTPFilter& Filter() { return *static_cast<CTPFilter*>(m_pFilter); }
};

// Packet i of a 110-packet cycle, 12 ms apart: for the first 100 steps a finger that `place` puts
// (X, Y and Z of the step), then ten lifts.
template <class TPlace>
SRawPacket CyclePacket(uint32_t i, TPlace place)
{
    const uint32_t step = i % 110;
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketAbsolute;
    raw.Absolute.TimeStamp = 1000 + 12 * i;
    if (step >= 100)
        return raw;
    place(step, raw.Absolute);
    raw.Absolute.W = 4;
    return raw;
}

// Packet i of a stroke of 100 packets, 12 ms apart: down, across and up again, then a lift. Along
// the edge, it runs just above the bottom of the pad with a wobble of one count.
inline SRawPacket StrokePacket(uint32_t i, bool alongEdge = false)
{
    return CyclePacket(i, [alongEdge](uint32_t step, auto& absolute) {
        absolute.X = static_cast<int32_t>(1500 + 35 * step);
        absolute.Y = static_cast<int32_t>(alongEdge ? 1400 + step % 2 : 2000 + 10 * step);
        absolute.Z = static_cast<uint8_t>(50 + step % 7);
    });
}
