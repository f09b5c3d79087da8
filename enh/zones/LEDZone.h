// An LED zone ties one group of the pad's LEDs to what happens on the pad: a finger or button bit
// lights them at the active level; on a pad with LED patterns a finger inside the zone's range
// lights them or steps the device's pattern level; on a theater pad in button mode zone messages
// follow the device's disabled state, the engine's listen flag and the plug-in taps, and an active
// spell fades out after its duration. The device's SetLEDState drives the hardware.
#pragma once

#include "RegionZone.h"

class CLEDZone : public CRegionZone
{
public:
    // ShowLED kinds.
    enum EShow
    {
        eActive = 0,
        eOff = 1,
        eInactive = 2,
        eFading = 3,
    };
    // Zone messages of a theater pad: the LEDs off, the disabled state, button mode, a plug-in tap.
    static constexpr uint32_t kLEDsOffMessage = 22;
    static constexpr uint32_t kDisabledStateMessage = 0x8001;
    static constexpr uint32_t kButtonModeMessage = 0x800D;
    static constexpr uint32_t kPlugInTapMessage = 0x8024;

    using CRegionZone::CRegionZone;

    // The LED mask (high and low words) and the inactive and active levels, then the region zone's
    // configuration, whose result it returns.
    int Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel, SZoneFlags flags,
                  uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t ledMaskHi, uint32_t ledMaskLo,
                  uint32_t inactiveLevel, uint32_t activeLevel, uint32_t actionType, CMultiLevelRegistryKey* keys);

    void OnMessage(uint32_t message, int32_t value) override;
    // The LED values, "ActionFlags", "ListenEvent" and "ActiveDuration", then the region's.
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    // Nothing of the zone is stored. 1.
    int SaveSettings(CMultiLevelRegistryKey* keys) override;
    void Activate(int force) override;
    void Deactivate() override;
    // Runs on every packet offered: no hit test, no activity check.
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;
    void EndGesture(int flag) override;

    void ShowLED(int kind);
    // The device's 100 ms LED-zone tick in button mode: the countdown of an active spell.
    void OnTimerTick(int32_t elapsed);
    void ShowListenState();
    void ShowState(int kind);

    uint64_t GetLedMask() const { return m_ullLEDMask; }
    uint32_t GetInactivePattern() const { return m_ulInactiveLevel; }
    uint32_t GetActivePattern() const { return m_ulActiveLevel; }
    uint32_t GetFadingLevel() const { return m_ulFadingLevel; }
    int32_t GetCountdown() const { return m_lCountdown; }
    int32_t GetListenEvent() const { return m_lListenEvent; }
    int32_t GetActiveDuration() const { return m_lActiveDuration; }

    // The zone's number among the device's LED zones, in the order they were found.
    int32_t m_lIndex = -1;
    // Lit by a pattern-mode touch; the slider driving the bar's LED zones clears it.
    int32_t m_bLit = 0;

protected:
    // The packet bit that lights the zone, by its ActionFlags; 0 for none.
    uint32_t TriggerBit(bool* fingerBit, int* axis) const;
    bool HoldsListenState() const;
    bool IsListenBound() const { return m_lListenEvent == 3 || m_lListenEvent == 4; }
    // The device's last position lies within the zone's relative bounds.
    bool LastPositionInside() const;

    uint64_t m_ullLEDMask = 0;
    uint32_t m_ulInactiveLevel = 0;
    uint32_t m_ulActiveLevel = 0;
    uint32_t m_ulFadingLevel = 0;
    int32_t m_lCountdown = 0;
    int32_t m_lActiveDuration = 0;
    int32_t m_lListenEvent = 0;
    int32_t m_bDisabledState = 1;
};
