// The twist zone: two fingers turning about each other rotate. For now a region zone with its
// twist scale and the angles the two-finger decision measures and starts; the recognition comes
// with the twist layer.
#pragma once

#include "RegionZone.h"

class IQelPacket;

class CTwistZone : public CRegionZone
{
public:
    using CRegionZone::CRegionZone;

    uint32_t GetTwistScale() const { return m_ulTwistScale; }
    void SetTwistScale(uint32_t scale) { m_ulTwistScale = scale; }
    uint32_t GetRelaxDistanceCheck() const { return m_ulRelaxDistanceCheck; }
    void SetRelaxDistanceCheck(uint32_t relax) { m_ulRelaxDistanceCheck = relax; }

    // Degrees of the line through the two packets' raw positions: 0 to 180 with an imaging sensor
    // (the full direction), else 0 to 90.
    int32_t GetFingerAngle(IQelPacket* a, IQelPacket* b) const;
    // a - b; with an imaging sensor wrapped at 180, as the line has no head.
    int32_t GetAngleDelta(int32_t a, int32_t b) const;
    // The angle at which the rotation was first measured (0: none yet) and the one of the last step.
    int32_t GetReferenceAngle() const { return m_lReferenceAngle; }
    void SetReferenceAngle(int32_t angle) { m_lReferenceAngle = angle; }
    int32_t GetLastAngle() const { return m_lLastAngle; }
    void SetLastAngle(int32_t angle) { m_lLastAngle = angle; }

protected:
    uint32_t m_ulTwistScale = 256;
    int32_t m_lLastAngle = 0;
    int32_t m_lReferenceAngle = 0;
};
