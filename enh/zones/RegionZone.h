// A zone that works inside an area of the pad: a rectangle whose bounds are stored relative to
// chosen borders of the device (or in micrometres), or a circle. It turns the stored values into
// device units, hit-tests packets against the area and keeps the area with the zone's settings.
// Most zone kinds derive from it; a device keeps copies of its edge-pull zones as built.
#pragma once

#include "Zone.h"

class CRegionZone : public CZone
{
public:
    // Shapes: any other makes the zone hit nothing.
    static constexpr uint32_t kRectangle = 0;
    static constexpr uint32_t kCircle = 1;
    // Bound flags, tested in this order: open (a low bound 0, a high bound 0x7FFFFFFF), absolute
    // (the relative value is the bound); else the bound is the relative value plus a border: the
    // sensor's limits (0x4), the device items (0x8) or the device's borders, on the bound's own
    // side or, with 0x2, on the opposite side.
    static constexpr uint32_t kBoundOpen = 0x10;
    static constexpr uint32_t kBoundAbsolute = 0x1;
    static constexpr uint32_t kBoundOppositeSide = 0x2;
    static constexpr uint32_t kBoundSensorLimits = 0x4;
    static constexpr uint32_t kBoundDeviceItems = 0x8;
    static constexpr int32_t kOpenHighBound = 0x7FFFFFFF;
    // UnitType bit: the relative values are micrometres.
    static constexpr uint32_t kUnitMicrometres = 0x1;

    // The bounds, in the order the setters, queries and border table take them.
    enum EBound
    {
        eLoX = 0,
        eHiX = 1,
        eLoY = 2,
        eHiY = 3,
    };

    CRegionZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                uint32_t deviceModeMask = kModeNormal | kModeButton);
    ~CRegionZone() override {}

    // A circle takes its centre from loXRel and hiXRel and its radius from loYRel; any other shape
    // takes the eight rectangle values (as current and Configure-time values). Then the zone's
    // Configure. 1.
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                  uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter);
    // The rectangle in device units from the relative values, the flags and the device's borders;
    // nothing without an owner device.
    void ComputeRegion();

    bool HitTest(IQelPacket* packet) override;
    int Validate() override;
    // The four current relative values and the user's flags (both copies); the device-unit bounds
    // follow at the next computation. 1.
    int SetRegion(int32_t loXRel, int32_t hiXRel, int32_t loYRel, int32_t hiYRel, uint32_t userZoneFlags) override;
    // The region's values (a failed region read gives 0 before the zone's flag words are read),
    // then the zone's.
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    int SaveSettings(CMultiLevelRegistryKey* keys) override;
    // Inside the area the packet is handled; outside, the gesture ends.
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;
    // The eight current rectangle values, nothing computed. 1.
    virtual int SetRegionRaw(int32_t loXRel, int32_t hiXRel, int32_t loYRel, int32_t hiYRel, uint32_t loXFlags,
                             uint32_t hiXFlags, uint32_t loYFlags, uint32_t hiYFlags);

    // A bound in device units; the relative values (and their Configure-time values) are derived
    // back from all four bounds as device-unit offsets.
    void SetLoX(int32_t value) { SetBound(eLoX, value); }
    void SetHiX(int32_t value) { SetBound(eHiX, value); }
    void SetLoY(int32_t value) { SetBound(eLoY, value); }
    void SetHiY(int32_t value) { SetBound(eHiY, value); }
    void SetCenterX(int32_t value) { m_lCenterX = value; }
    void SetCenterY(int32_t value) { m_lCenterY = value; }
    void SetRadius(int32_t value) { m_lRadius = value; }

    // Without a default the bound in device units. With one (its low 16 bits for X, high 16 bits for
    // Y) and keys: the relative value becomes the default, then the stored value and flags, and the
    // recomputed bound is the answer; the zone keeps the stored value as its live bound.
    int32_t QueryLoX(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    int32_t QueryHiX(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    int32_t QueryLoY(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    int32_t QueryHiY(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    // Without a default the current value; with one (its low 16 bits) the stored value, else the
    // default, which stays the current value.
    int32_t QueryCenterX(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    int32_t QueryCenterY(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    int32_t QueryRadius(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);

    // The zone's fields and every region field of another region zone.
    void CopyFrom(const CRegionZone& other);

    // ---- Fields the zone kinds read ----

    int32_t GetLoX() const { return m_Bound[eLoX]; }
    int32_t GetHiX() const { return m_Bound[eHiX]; }
    int32_t GetLoY() const { return m_Bound[eLoY]; }
    int32_t GetHiY() const { return m_Bound[eHiY]; }
    int32_t GetRelative(EBound bound) const { return m_Relative[bound]; }
    int32_t GetConfiguredRelative(EBound bound) const { return m_ConfiguredRelative[bound]; }
    uint32_t GetBoundFlags(EBound bound) const { return m_BoundFlags[bound]; }
    uint32_t GetConfiguredBoundFlags(EBound bound) const { return m_ConfiguredBoundFlags[bound]; }
    int32_t GetConverted(EBound bound) const { return m_Converted[bound]; }
    int32_t GetCenterX() const { return m_lCenterX; }
    int32_t GetCenterY() const { return m_lCenterY; }
    int32_t GetRadius() const { return m_lRadius; }
    uint32_t GetShape() const { return m_ulShape; }
    uint32_t GetUnitType() const { return m_ulUnitType; }
    void SetUnitType(uint32_t unitType) { m_ulUnitType = unitType; }
    uint32_t GetButtonZoneActivationRetries() const { return m_ulButtonZoneActivationRetries; }

protected:
    // The stored names of the four relative values and of their flags.
    static const wchar_t* const kRelativeNames[4];
    static const wchar_t* const kFlagNames[4];

    void SetBound(EBound bound, int32_t value);
    // The device's border a bound is measured from, by its flags (0 when unreadable).
    int32_t BorderOf(EBound bound, uint32_t flags) const;
    // A relative value in device units: micrometres converted by the axis's resolution.
    int32_t Convert(EBound bound, int32_t value) const;
    int32_t QueryBound(EBound bound, const uint32_t* defaultValue, CMultiLevelRegistryKey* keys);
    int32_t QueryCircleValue(int32_t& field, const wchar_t* name, const uint32_t* defaultValue,
                             CMultiLevelRegistryKey* keys);

    // LoXRel, HiXRel, LoYRel, HiYRel and their Configure-time values; the same for their flags.
    int32_t m_Relative[4];
    int32_t m_ConfiguredRelative[4];
    uint32_t m_BoundFlags[4];
    uint32_t m_ConfiguredBoundFlags[4];
    // LoX, HiX, LoY, HiY in device units, inclusive.
    int32_t m_Bound[4];
    // The relative values after unit conversion, before a border is added.
    int32_t m_Converted[4];
    int32_t m_lCenterX;
    int32_t m_lCenterY;
    int32_t m_lRadius;
    int32_t m_lConfiguredCenterX;
    int32_t m_lConfiguredCenterY;
    int32_t m_lConfiguredRadius;
    uint32_t m_ulShape;
    uint32_t m_ulRelaxDistanceCheck;
    uint32_t m_ulUnitType;
    uint32_t m_ulButtonZoneActivationRetries;
    uint32_t m_ulRetriesLeft;
};
