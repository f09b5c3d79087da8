// The twist zone: two fingers turning about each other rotate. The two-finger decision hands the
// stroke over as a twist (and measures its first angle); the zone turns each change of the angle of
// the line through the fingers into signed steps of its action.
#pragma once

#include "RegionZone.h"

class IQelPacket;

class CTwistZone : public CRegionZone
{
public:
    // Twist directions: angle decreasing, increasing, not yet known, back from three or more
    // fingers to two.
    static constexpr int32_t kDecreasing = 0;
    static constexpr int32_t kIncreasing = 1;
    static constexpr int32_t kUnknownDirection = 2;
    static constexpr int32_t kBackToTwo = 3;

    CTwistZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
               uint32_t deviceModeMask = kModeNormal | kModeButton);
    ~CTwistZone() override;

    // The scale and its gain, the region zone's configuration, then the custom-zone values. 1.
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                  uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter);

    void SetCustomZoneProperty(uint32_t kind, int32_t value) override;
    int GetCustomZoneProperty(uint32_t kind, int32_t* value) override;
    void LoadCustomZoneConfig(CMultiLevelRegistryKey* keys) override;
    // The region's settings, then the twist's; 0 (flags kept) when the stored ActionFlags lack 0x4.
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    int SaveSettings(CMultiLevelRegistryKey* keys) override;
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;
    void EndGesture(int release) override;
    int WantsMultiFingerGestures() override { return IsActive(); }

    // The last angle from the stored packets of fingers 0 and 1.
    void ResetAngle();
    // Re-arms the plug-in action's step (only for zones that ask for it).
    void RearmCustomZoneStep(int keepDisarmed);
    // Without an imaging sensor angles near the axes are not trusted.
    bool IsValidAngle(int32_t angle) const;
    int32_t GetGain() const { return m_lGain; }
    int32_t GetTwistRemainder() const { return m_lTwistRemainder; }
    int32_t GetTwistDirection() const { return m_lTwistDirection; }
    int32_t GetTwistRotation() const { return m_lTwistRotation; }

    uint32_t GetTwistScale() const { return m_ulTwistScale; }
    void SetTwistScale(uint32_t scale)
    {
        m_ulTwistScale = scale;
        m_lGain = static_cast<int32_t>(scale);
    }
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
    void Start(IQelPacket* packet, int morePending);
    int Execute(int kind, int32_t amount, IQelPacket* packet, int morePending);

    uint32_t m_ulTwistScale = 256;
    int32_t m_lGain = 256;
    int32_t m_lTwistRemainder = 0;
    int32_t m_lLastAngle = 0;
    int32_t m_lReferenceAngle = 0;
    int32_t m_lTwistDirection = kUnknownDirection;
    int32_t m_lTwistRotation = 90;
    int32_t m_lPositiveCustomZoneID = -1;
    int32_t m_lNegativeCustomZoneID = -1;
    int32_t m_lAttribute4 = 0;
    int32_t m_lAttribute2 = 0;
    int32_t m_lAttribute3 = 30;
};
