// The stick scrolling zone of a pointing stick: while the stick is in scroll mode its motion, scaled
// by "SliderScale", is cut into steps against thresholds that favour the axis already scrolling,
// and the direction of each step goes to the plug-in action that scrolls. Scroll mode belongs to
// the plug-in action's stick-scrolling code (27): the zone starts it on a press of the stick's
// scroll button and asks for its stop once the stick has rested for a while.
#pragma once

#include "WinMsg.h"
#include "Zone.h"

class CStickScrollZone : public CZone
{
public:
    static constexpr uint32_t kDefaultSliderScale = 40;
    // The plug-in action's stick-scrolling code, and the FingerState bit of the stick's scroll
    // button that starts it.
    static constexpr int kStickScrollingCode = 27;
    static constexpr uint32_t kScrollButtonBit = 0x400000;
    // The rest after the last packet that reached a step before scrolling is stopped.
    static constexpr uint32_t kScrollTimeoutMs = 200;
    // Step directions: none yet, X negative, X positive, Y positive, Y negative.
    enum : uint32_t
    {
        kNoDirection = 0,
        kXNegative = 1,
        kXPositive = 2,
        kYPositive = 4,
        kYNegative = 8,
    };
    // Thresholds in scaled units: the small and the large one of a nub stick (type 5) and of the
    // other sticks.
    static constexpr int32_t kNubSmallThreshold = 2560;
    static constexpr int32_t kNubLargeThreshold = 3840;
    static constexpr int32_t kSmallThreshold = 1024;
    static constexpr int32_t kLargeThreshold = 1536;

    CStickScrollZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                     uint32_t deviceModeMask = kModeNormal | kModeButton)
        : CZone(device, name, actionType, deviceModeMask)
    {
    }
    // A pending timeout names the zone: it goes with it.
    ~CStickScrollZone() override;

    // The multiplier given, then the zone's configuration; "SliderScale" of the chain replaces the
    // multiplier. 1, or 0 when the zone's configuration failed.
    int Configure(uint32_t sliderScale, uint32_t actionFlags, uint32_t disabledGesturesMask, uint32_t firstParameter,
                  uint32_t actionType, CMultiLevelRegistryKey* keys, SZoneFlags flags, uint32_t secondParameter);
    // "SliderScale" (the current value when none is stored), then the zone's own settings.
    int LoadSettings(CMultiLevelRegistryKey* keys) override;
    // The zone's settings, then "SliderScale" to the first level that takes writes; 0 when either
    // failed (the multiplier is not tried after a failure).
    int SaveSettings(CMultiLevelRegistryKey* keys) override;
    // Without a default the current multiplier; with one the stored value, else the default.
    uint32_t QuerySliderScale(const uint32_t* defaultValue = nullptr, CMultiLevelRegistryKey* keys = nullptr);
    uint32_t GetSliderScale() const { return m_ulSliderScale; }
    void SetSliderScale(uint32_t scale) { m_ulSliderScale = scale; }

    // Scroll mode on (with the action that receives the steps; direction and accumulators start
    // afresh) or off (the rest is kept). 0 without an action.
    int SetScrollMode(int on, CPluginActionView* action);
    // Whether the zone starts and stops stick scrolling itself.
    void SetButtonActionEnabled(int on) { m_bButtonActionEnabled = on; }
    // Keeps the zone active (UserZoneFlags 0x200) while the plug-in action scrolls by another trigger.
    void SetForcedEnable(int on);

    // Starts scrolling on the scroll button, cuts steps while scrolling, and gives the action its
    // packet when ActionFlags asks for it.
    int HandlePacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;
    // Adds the packet's motion and hands the plug-in action the direction of a step cut from it.
    void ScrollStep(IQelPacket* packet);
    // The timeout: stick scrolling stops and the tray icon shows the normal state again.
    void OnScrollTimer(HWND window);
    static void OnScrollTimerProc(HWND window, uint32_t message, uint64_t timerId, uint32_t time);

    int IsScrollMode() const { return m_bScrollMode; }
    int IsButtonActionEnabled() const { return m_bButtonActionEnabled; }
    uint32_t GetDirection() const { return m_ulDirection; }
    int32_t GetAccumulatedX() const { return m_lAccumulatorX; }
    int32_t GetAccumulatedY() const { return m_lAccumulatorY; }
    CPluginActionView* GetScrollingAction() const { return m_pScrollingAction; }

private:
    // Whether the scroll action would show its cursors for this zone now.
    bool IsCursorFlagSet();

    int32_t m_bScrollMode = 0;
    int32_t m_bButtonActionEnabled = 1;
    uint32_t m_ulDirection = kNoDirection;
    int32_t m_lAccumulatorX = 0;
    int32_t m_lAccumulatorY = 0;
    CPluginActionView* m_pScrollingAction = nullptr;
    uint32_t m_ulSliderScale = kDefaultSliderScale;
};
