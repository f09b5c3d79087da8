// The pinch zone: two fingers moving apart or together zoom. The two-finger decision hands the
// stroke over as a pinch; the zone turns each change of the finger distance into zoom steps of its
// action (the scroll action zooms by holding Right Control). On a force-sensing pad pressing harder
// with the fingers held still zooms too.
#pragma once

#include "RegionZone.h"

class IQelPacket;

class CPinchZone : public CRegionZone
{
public:
    // Pinch directions: closing, opening, not yet known, back from three or more fingers to two.
    static constexpr int32_t kClosing = 0;
    static constexpr int32_t kOpening = 1;
    static constexpr int32_t kUnknownDirection = 2;
    static constexpr int32_t kBackToTwo = 3;

    CPinchZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
               uint32_t deviceModeMask = kModeNormal | kModeButton);
    ~CPinchZone() override;

    // The scale and its gain, the region zone's configuration, then the custom-zone values. 1.
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                  uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter);

    void SetCustomZoneProperty(uint32_t kind, int32_t value) override;
    int GetCustomZoneProperty(uint32_t kind, int32_t* value) override;
    void LoadCustomZoneConfig(CMultiLevelRegistryKey* keys) override;
    // The region's settings, then the pinch's; 0 (flags kept) when the stored ActionFlags lack 0x4.
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    int SaveSettings(CMultiLevelRegistryKey* keys) override;
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;
    int WantsMultiFingerGestures() override { return IsActive(); }
    // Ends a running pinch: the end step to the action and, with release, the device let go.
    virtual void EndPinch(int release, IQelPacket* packet);

    // Thousandths of an inch between the packets (raw positions when the device asks for them).
    int32_t GetDistanceMils(IQelPacket* a, IQelPacket* b) const;
    // The last distance from the stored packets of fingers 0 and 1.
    void ResetDistance();
    // Only with DisableDesktopPinch: whether the focus is on the desktop or the panel.
    bool IsDesktopFocused();

    // Without a default the current scale; with one the stored "PinchScale", else the default.
    uint32_t QueryPinchScale(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    uint32_t GetPinchScale() const { return static_cast<uint32_t>(m_lPinchScale); }
    // Sets the scale and recomputes the gain.
    void SetPinchScale(uint32_t scale);
    int32_t GetGain() const { return m_lGain; }
    int32_t GetZoomRemainder() const { return m_lZoomRemainder; }
    int32_t GetLastDistance() const { return m_lLastDistance; }
    int32_t GetPinchDirection() const { return m_lPinchDirection; }
    // Mils across the line through the touch-down points within which both fingers must stay.
    uint32_t GetPinchStripWidth() const { return m_ulPinchStripWidth; }
    void SetPinchStripWidth(uint32_t mils) { m_ulPinchStripWidth = mils; }
    uint32_t GetRelaxDistanceCheck() const { return m_ulRelaxDistanceCheck; }
    void SetRelaxDistanceCheck(uint32_t relax) { m_ulRelaxDistanceCheck = relax; }
    // The button-area retries still left before two fingers there become a scroll.
    uint32_t GetRetriesLeft() const { return m_ulRetriesLeft; }
    void SetRetriesLeft(uint32_t retries) { m_ulRetriesLeft = retries; }
    int32_t GetStrainslateForceThreshold() const { return m_lStrainslateForceThreshold; }
    bool IsStrainslatePad() const { return m_bStrainslatePad != 0; }
    uint32_t GetDisableDesktopPinch() const { return m_ulDisableDesktopPinch; }

    static int32_t GainOf(int32_t scale) { return (scale * (scale + 256) + 65536) / 8192; }

protected:
    void Start(IQelPacket* packet, int morePending);

    int32_t m_lPinchScale = 512;
    int32_t m_lGain = 56;
    int32_t m_lZoomRemainder = 0;
    int32_t m_lLastDistance = 0;
    int32_t m_lPinchDirection = kUnknownDirection;
    int32_t m_lPositiveCustomZoneID = -1;
    int32_t m_lNegativeCustomZoneID = -1;
    uint32_t m_ulDisableDesktopPinch = 0;
    int32_t m_lAttribute4 = 0;
    int32_t m_lAttribute9 = 0;
    int32_t m_lAttribute2 = 0;
    int32_t m_lSlideThreshold = 32;
    uint32_t m_ulPinchStripWidth = 200;
    int32_t m_lStrainslateDeltaThreshold = 50;
    int32_t m_lStrainslateForceThreshold = 100;
    int32_t m_lForceDirection = kUnknownDirection;
    int32_t m_bForceMode = 0;
    int32_t m_lForceReferenceDistance = 0;
    int32_t m_bStrainslatePad = 0;
};
