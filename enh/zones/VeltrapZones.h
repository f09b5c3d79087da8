// The palm-rejection zones. None of them runs an action: each judges on every packet whether the
// current touch is unintended (a palm, a resting thumb, a touch while the pointing stick moves) and
// adds its group bits (its VeltrapFlags) to the device's suppressed zone-group mask while it is, or
// removes them; the device then suppresses every other zone that shares a bit with the mask.
#pragma once

#include "QelList.h"
#include "RegionZone.h"

#include <cstdint>

class CSliderZone;

class CBaseVeltrapZone : public CRegionZone
{
public:
    // The zone's states: idle, and the suppressing state every kind shares.
    static constexpr uint32_t kIdle = 0;
    static constexpr uint32_t kSuppressing = 3;

    using CRegionZone::CRegionZone;

    // A palm-rejection zone is never suppressed by the mask it writes.
    int IsVeltrapZone() override { return 1; }
    // Judges the packet, writes the verdict to the device's mask (the groups added when fired,
    // removed when not), then the region zone's packet handling.
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;

    uint32_t GetState() const { return m_ulState; }
    bool IsFired() const { return m_bFired != 0; }

protected:
    // The kind's verdict on the packet (state and fired); the base keeps the verdict it has.
    virtual void Judge(IQelPacket* packet) { (void)packet; }
    // A zone that cannot judge (inactive, say) is idle and suppresses nothing; can, as given.
    bool CanJudge(bool can);
    // Mils along X (or Y) in the device's units, truncated; 0 without a resolution.
    int32_t MilsToUnits(uint32_t mils, bool alongX) const;
    int32_t StrokeState() const;

    uint32_t m_ulState = kIdle;
    int32_t m_bFired = 0;
};

// One area of the pad on which a multi-finger stroke may begin; a child of the starting-zone group.
class CVeltrapStartingZone : public CBaseVeltrapZone
{
public:
    // Items of the device: stick-linked starting zones, the stick's handle; a stick's disable items.
    static constexpr int kStickLinkItem = 0x1000362;
    static constexpr int kStickHandleItem = 0x1000365;
    static constexpr uint32_t kUserFlagStickLinked = 0x2;

    CVeltrapStartingZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                         uint32_t deviceModeMask = kModeNormal | kModeButton);

    // With stick-linked zones on and the zone linked to the stick: also active while that stick is
    // disabled (the pad then takes the stick's place); active when the stick is not found.
    int IsActive() override;
};

// The starting zones of multi-finger strokes: a multi-finger touch-down whose first finger is on
// none of them is judged a palm and suppresses group 1 until the stroke ends. After an accepted
// multi-finger stroke, a new one within Timeout milliseconds is accepted without the test.
class CVeltrapStartingZoneGroup : public CBaseVeltrapZone, public CQelList<CZone>
{
public:
    // Group states beyond idle and suppressing: first finger accepted, stroke accepted, grace time.
    static constexpr uint32_t kFirstFingerAccepted = 1;
    static constexpr uint32_t kStrokeAccepted = 2;
    static constexpr uint32_t kGraceTime = 4;
    // The factory type of the children, and the most children a group builds.
    static constexpr uint32_t kChildType = 27;
    static constexpr uint32_t kMaxChildren = 256;

    CVeltrapStartingZoneGroup(CZoneDevice* device = nullptr, const wchar_t* name = nullptr,
                              uint32_t actionType = 0, uint32_t deviceModeMask = kModeNormal | kModeButton);
    ~CVeltrapStartingZoneGroup() override;

    // The region zone's configuration, then "Count" children named "<group>\<i>", each initialised
    // as type 27 with open bounds. 0 as soon as the group or a child fails.
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                  uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter);
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    int SaveSettings(CMultiLevelRegistryKey* keys) override;

    // Without a default the current Timeout; with one, Timeout becomes the stored value (the default
    // when none is stored) and is returned.
    uint32_t QueryTimeout(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    void SetTimeout(uint32_t milliseconds) { m_ulTimeout = milliseconds; }
    uint32_t GetTimeout() const { return m_ulTimeout; }
    uint32_t GetFingerIndex() const { return m_ulFingerIndex; }

private:
    // The state step of one packet (fired and state updated).
    void Judge(IQelPacket* packet) override;
    // Whether an active child accepts the packet, the children asked in list order.
    bool ChildHits(IQelPacket* packet);

    uint32_t m_ulFingerIndex = 0;
    uint32_t m_ulTimeout = 0;
    uint32_t m_ulEndTime = 0;
};

// The band beside a scrolling zone (its partner, "Vertical Scrolling" for group 4, else "Horizontal
// Scrolling"): a one-finger touch that starts outside the band suppresses the band's group until it
// has travelled the cushion distance inside the partner; one that starts inside never does.
class CVeltrapScrollZone : public CBaseVeltrapZone
{
public:
    static constexpr uint32_t kVerticalGroup = 4;
    static constexpr uint32_t kDefaultCushionMils = 394;
    // UserZoneFlags bit that turns the cushion's direction round.
    static constexpr uint32_t kUserFlagNegateCushion = 0x4;

    CVeltrapScrollZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                       uint32_t deviceModeMask = kModeNormal | kModeButton);

    // Looks the partner up again and takes its bounds across the band's axis. 1.
    int Validate() override;
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    int SaveSettings(CMultiLevelRegistryKey* keys) override;

    // How far the band's inner edge lies from the pad's border (Y maximum minus the high Y bound for
    // group 4, else the low X bound minus the X minimum); with a default, the stored bound value
    // takes the bound's place.
    int32_t QueryEdgeDistance(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    void SetEdgeDistance(int32_t distance);

    uint32_t GetCushionDistanceMil() const { return m_ulCushionDistanceMil; }
    void SetCushionDistanceMil(uint32_t mils) { m_ulCushionDistanceMil = mils; }
    CSliderZone* GetPartner() const { return m_pPartner; }

private:
    bool IsVertical() const { return m_ulVeltrapFlags == kVerticalGroup; }
    void Judge(IQelPacket* packet) override;

    uint32_t m_ulCushionDistanceMil = kDefaultCushionMils;
    CSliderZone* m_pPartner = nullptr;
};

// Two-finger strokes whose fingers land farther apart than FingerDistanceMil along the band's axis
// (X for group 16, else Y) are suppressed until they leave the two-finger states.
class CVeltrap2FScrollZone : public CBaseVeltrapZone
{
public:
    static constexpr uint32_t kHorizontalGroup = 16;
    static constexpr uint32_t kDefaultFingerDistanceMils = 2756;
    // States between the touch-down and the verdict: measuring, accepted.
    static constexpr uint32_t kMeasuring = 1;
    static constexpr uint32_t kAccepted = 2;

    CVeltrap2FScrollZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                         uint32_t deviceModeMask = kModeNormal | kModeButton);

    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    int SaveSettings(CMultiLevelRegistryKey* keys) override;

    uint32_t QueryFingerDistanceMil(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    void SetFingerDistanceMil(uint32_t mils) { m_ulFingerDistanceMil = mils; }

private:
    void Judge(IQelPacket* packet) override;

    uint32_t m_ulFingerDistanceMil = kDefaultFingerDistanceMils;
};

// Suppresses its group exactly while the packets show the pointing stick moving.
class CStickInMotionZone : public CBaseVeltrapZone
{
public:
    // ExtendedState bit of a moving stick.
    static constexpr uint32_t kStickMoving = 0x80000;

    CStickInMotionZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                       uint32_t deviceModeMask = kModeNormal | kModeButton);

private:
    void Judge(IQelPacket* packet) override;
};
