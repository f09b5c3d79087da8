// The plug-in zone: spans the whole pad and turns what the fingers do into plug-in events: the pad's
// buttons and the driver's corner and area taps, multi-finger flicks, the three-finger press, the
// palm cover, the two-finger double tap, and (in button mode) taps, holds and presses inside the
// plug-ins' custom zones. It injects nothing: every result leaves as a zone identifier with an on
// or off flag through the engine's SendPlugInEvent. No timers: every time-out is noticed on the
// next packet.
#pragma once

#include "CustomZoneTracker.h"
#include "Zone.h"

#include <cstdint>

// Watches the driver's two-finger tap bit (0x40000000) and the zone's own double-tap bit (0x20000)
// across packets; Update's result tells the zone what to keep of the edges (0 to 4).
class CTwoFingerDoubleTap
{
public:
    static constexpr uint32_t kTwoFingerTapBit = 0x40000000;
    static constexpr uint32_t kDoubleTapBit = 0x20000;
    static constexpr uint32_t kTapBits = kTwoFingerTapBit | kDoubleTapBit;
    static constexpr uint32_t kDefaultTime = 500;
    static constexpr uint32_t kMinTime = 200;
    static constexpr uint32_t kMaxTime = 900;

    // 0 nothing to report, 1 a single tap (the bits go), 2 wait (the edges go), 3 a late second
    // tap after a two-finger tap, 4 a two-finger double tap.
    uint32_t Update(IQelPacket* packet, uint32_t onBits, uint32_t offBits, int32_t strokeState);

    uint32_t m_ulState = 0;
    uint32_t m_bFirstTapTwoFinger = 0;
    uint32_t m_bArmed = 0;
    uint32_t m_ulReleaseTime = 0;
    uint32_t m_ulArmedSince = 0;
    uint32_t m_ul2FingerDblTapTime = kDefaultTime;

private:
    void Arm(uint32_t now, int32_t strokeState);
};

class CPluginZone : public CZone
{
public:
    // Gesture classes: two-, three- and four-finger flicks, the three-finger press.
    static constexpr uint32_t kTwoFingerClass = 0x100000;
    static constexpr uint32_t kThreeFingerClass = 0x200000;
    static constexpr uint32_t kFourFingerClass = 0x400000;
    static constexpr uint32_t kThreeFingerPressClass = 0x80000;
    // The palm-cover event bit.
    static constexpr uint32_t kPalmCoverBit = 0x40000;
    // UserZoneFlags of the zone.
    static constexpr uint32_t kUserTwoFingerHorizontal = 0x2;
    static constexpr uint32_t kUserTwoFingerVertical = 0x4;
    static constexpr uint32_t kUserSecondPress = 0x8;
    static constexpr uint32_t kUserThreeFingerHorizontal = 0x10;
    static constexpr uint32_t kUserThreeFingerVertical = 0x20;
    static constexpr uint32_t kUserThreeFingerPress = 0x40;
    static constexpr uint32_t kUserPalmCover = 0x80;
    static constexpr uint32_t kUserFourFingerHorizontal = 0x100;
    static constexpr uint32_t kUserFourFingerVertical = 0x200;
    static constexpr uint32_t kUserTwoFingerDoubleTap = 0x400;
    static constexpr uint32_t kUserSwapThreeFingerX = 0x800;
    // ConfigFlagsEx: flicks while the fingers stay on the pad.
    static constexpr uint32_t kConfigFlickOnPad = 0x400;
    // Event word bits: the button-mode toggle, the corner taps, the gamepad scroll bits.
    static constexpr uint32_t kToggleBit = 0x8;
    static constexpr uint32_t kCornerBits = 0xF000000;
    static constexpr uint32_t kGamepadBits = 0xF00;
    // Device items: the momentum stop, the corner switch, the touchpad property that keeps hard
    // presses of finger 0.
    static constexpr int kMomentumStopItem = 0x10002A6;
    static constexpr int kCornerTapsProperty = 0x10000186;
    static constexpr int kFeatureItemFlickTwo = 0x80;
    // Flick thresholds in mils.
    static constexpr int32_t kDefaultFingerUpFlickThreshold = 300;
    static constexpr int32_t kDefaultFingerOnPadFlickThreshold = 100;

    CPluginZone(CZoneDevice* device = nullptr, const wchar_t* name = nullptr, uint32_t actionType = 0,
                uint32_t deviceModeMask = kModeNormal | kModeButton);

    int Configure(uint32_t actionFlags, uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                  CMultiLevelRegistryKey* keys, SZoneFlags flags, uint32_t secondParameter);
    int SaveSettings(CMultiLevelRegistryKey* keys) override;
    int IsActive() override { return m_bActive; }
    int WantsMultiFingerGestures() override { return IsActive() && (m_ulUserZoneFlags & 0x376) ? 1 : 0; }
    int HandlePacket(IQelPacket*& packet, IQelPacket*& previous, int morePending) override;

    // Runs the gamepad scroll bits of the word through the plug-in action (codes 7 to 10) and takes
    // them out of the word.
    void RunGamepadScroll(uint32_t& word, int on);
    // The picture of a corner's action: 119 and 118 for the built-in ones, the plug-in's own for a
    // plug-in corner, 0 otherwise.
    uint32_t GetCornerBitmapID(uint32_t zoneBit);

    // ---- The flick steps ----

    void TrackFingerCount(IQelPacket* current, IQelPacket* previous);
    void FlickOnFingerLeave(IQelPacket* packet);
    void CancelGestureClass(bool useCurrentState);
    void FlickOnPad(IQelPacket* current);
    void FlickOnLift(IQelPacket* packet);
    void SendFlick(uint32_t x, uint32_t y, int32_t threshold, IQelPacket* packet, int32_t sx, int32_t sy);
    void TrackControlBars(IQelPacket* current, IQelPacket* previous);
    bool IsPalmCoverEdge() const;
    bool IsThreeFingerPressEnabled() const;

    uint32_t GetGestureClass() const { return m_ulGestureClass; }
    void SetGestureClass(uint32_t gestureClass) { m_ulGestureClass = gestureClass; }
    bool IsFlickDone() const { return m_bFlickDone != 0; }
    uint32_t GetLastOnWord() const { return m_ulLastOnWord; }
    int32_t GetFingerUpFlickThreshold() const { return m_lFingerUpFlickThreshold; }
    int32_t GetFingerOnPadFlickThreshold() const { return m_lFingerOnPadFlickThreshold; }
    CTwoFingerDoubleTap& GetDoubleTap() { return m_DoubleTap; }
    CCustomZoneTracker& GetTrackerA() { return m_TrackerA; }
    CCustomZoneTracker& GetTrackerB() { return m_TrackerB; }

    // The flick direction mask's gesture number (0 to 7), -1 for none.
    static int GestureNumber(uint32_t directionMask);

private:
    bool IsControlBar() const;
    bool HasMultiFingerData() const;
    int DeviceHandle() const;
    uint32_t BuildEventWord(IQelPacket* packet) const;
    // Sends the bits of the word with the flag through the engine.
    void Send(uint32_t bits, int on);

    uint32_t m_ulGestureClass;
    uint32_t m_ulDebounceTime;
    int32_t m_bMultiFingerSeen;
    int32_t m_bFlickDone;
    int32_t m_lFingerUpFlickThreshold;
    int32_t m_lFingerOnPadFlickThreshold;
    uint32_t m_ulLastOnWord;
    CCustomZoneTracker m_TrackerA;
    CCustomZoneTracker m_TrackerB;
    CTwoFingerDoubleTap m_DoubleTap;
};
