// The scroll emitter: the accumulator behind the scroll action. Zones hand it signed scroll amounts
// (positive scrolls up or right); it applies the ballistics, keeps what is not emitted yet and turns
// the rest into output for the focused window: X wheel buttons 4 to 7 that the driver posts, wheel
// notches through the device object, Page_Up/Page_Down keys, or Left/Right arrow keys.
//
// Everything it sends or asks of the outside world goes through a CScrollOutput: by default the
// daemon's own layers (the X layer, the engine's key services, the device objects, the cursor
// manager); the tests put a recorder in its place.
#pragma once

#include <cstdint>

class CZoneDevice;
class CMultiLevelRegistryKey;
class CZone;
class IQelPacket;

class CScrollOutput
{
public:
    virtual ~CScrollOutput() {}

    // The X input-focus window (3 for none) and the behaviour flags of a window's application.
    virtual uint64_t GetFocusWindow();
    virtual uint32_t GetApplicationFlags(uint64_t window);
    // Key state words (bit 0x8000 down; asked for the right Control or Shift key, either of the
    // pair counts) and the plain key test of the X keymap.
    virtual int32_t GetKeyState(uint32_t keysym);
    virtual int IsKeyDown(uint32_t keysym);
    // Keys through the driver: the keysym with the modifiers its level needs; and through the
    // engine's injection door (dropped while the engine suppresses injected input).
    virtual int SendKeysym(uint32_t keysym, int down);
    virtual uint32_t SendKey(uint32_t keysym, int down);
    // Presses (1) or releases (0) the zoom key for the zone, and the zoom key's last state.
    virtual uint32_t SendZoomKey(CZone* zone, uint32_t down, IQelPacket* packet);
    virtual int IsZoomKeyDown();
    // count presses and releases of X button through the driver's first pointing device.
    virtual int ScrollWithButtonEvents(int32_t button, int32_t count, uint32_t sequence, uint32_t time);
    // The overlay cursor of a kind for the zone, and its removal.
    virtual void SetCursor(CZone* zone, uint32_t applicationFlags, uint32_t kind);
    virtual void RestoreCursor(CZone* zone);
    // The audible tick; on the GUI thread, whichever thread asks.
    virtual void Bell();
    // Milliseconds since the whole second of the first call.
    virtual uint32_t NowMilliseconds();
    // The device's zone event hook.
    virtual void NotifyZone(CZoneDevice* device, const wchar_t* zoneName, uint32_t code, int64_t value1,
                            int64_t value2);

    // The daemon's layers.
    static CScrollOutput s_Default;
};

class CScrollEmitter
{
public:
    // Reset values; the settings' defaults are in LoadSettings.
    static constexpr int32_t kResetGain = 120;
    static constexpr int32_t kResetBarAmount = 120;
    static constexpr double kResetBallisticsPower = 3.0;
    static constexpr int32_t kResetMaxEvents = 64;
    static constexpr int32_t kResetPageAmount = 256;
    // The driver refuses more clicks than this in one call.
    static constexpr int32_t kMaxEventsLimit = 100;
    // Below this the accumulator makes no wheel click, below kArrowStep no arrow key.
    static constexpr int32_t kClickStep = 4;
    static constexpr int32_t kArrowStep = 16;
    // Wheel amount of one notch.
    static constexpr int32_t kNotchAmount = 120;
    // Application flags: both axes as driver wheel notches (terminals); horizontal as arrow keys.
    static constexpr uint32_t kAppDriverWheel = 0x40;
    static constexpr uint32_t kAppArrowKeys = 0x20000;
    // Keysyms.
    static constexpr uint32_t kPageUp = 0xFF55;
    static constexpr uint32_t kPageDown = 0xFF56;
    static constexpr uint32_t kLeft = 0xFF51;
    static constexpr uint32_t kRight = 0xFF53;
    static constexpr uint32_t kShiftR = 0xFFE2;
    static constexpr uint32_t kControlR = 0xFFE4;
    // Packet properties of the wheel-button call.
    static constexpr int kPacketSequence = 0x10000302;
    static constexpr int kPacketTime = 0x10000303;

    CScrollEmitter() { Reset(); }

    void Reset();
    void SetOutput(CScrollOutput* output) { m_pOutput = output ? output : &CScrollOutput::s_Default; }
    CScrollOutput& Output() const { return *m_pOutput; }

    // Reads, in this order, "ForceWheelMouseScrollOneLine", "VortanWheelGain", "VortanPageGain",
    // "UseScrollCursor", "VerticalWheelPriority", "LinuxBarScrollByAmount", "ScrollBallisticsPower"
    // and "LinuxMaxScrollEvents", each with its default.
    void LoadSettings(CMultiLevelRegistryKey& key);

    // One step of each axis: 0 without a zone, 1 when output was emitted (or handed to touch
    // injection), 2 when nothing was emitted yet. kind and buttons are not used.
    int ScrollVertical(CZone* zone, int kind, int32_t value, uint32_t buttons, int morePending, int32_t divisor,
                       int curve, int cap, IQelPacket* packet, int zoom, int injected);
    int ScrollHorizontal(CZone* zone, int kind, int32_t value, uint32_t buttons, int morePending, int32_t divisor,
                         int curve, int cap, IQelPacket* packet, int injected);

    // A new target window: accumulator and last emission cleared, the window's application flags.
    void SetTarget(uint64_t window);
    // Curve 4 passes the value; 2 and 3 halve it first; 1 and 3 weight the power term down or up.
    int32_t ApplyBallistics(int32_t value, int curve) const;
    // The wheel amount of the accumulator with the modifiers as given, within +-32767.
    int32_t GetWheelAmount(bool controlDown, bool shiftDown) const;

    uint64_t GetTargetWindow() const { return m_ullTargetWindow; }
    uint32_t GetApplicationFlags() const { return m_ulApplicationFlags; }
    int32_t GetAccumulator() const { return m_lAccumulator; }
    int32_t GetLastEmitted() const { return m_lLastEmitted; }
    int32_t GetRemainder() const { return m_lRemainder; }
    int32_t GetGain() const { return m_lGain; }
    int32_t GetBarAmount() const { return m_lBarAmount; }
    int32_t GetPageAmount() const { return m_lPageAmount; }
    int32_t GetMaxEvents() const { return m_lMaxEvents; }
    double GetBallisticsPower() const { return m_dBallisticsPower; }
    uint32_t GetUseScrollCursor() const { return m_ulUseScrollCursor; }
    uint32_t GetVerticalWheelPriority() const { return m_ulVerticalWheelPriority; }
    uint32_t GetOneLine() const { return m_ulOneLine; }

private:
    // What follows the accumulation of a step: 2 while more amount of the packet follows an
    // emission, 0 without a zone, the touch-injection hand-off's answer, or -1 to emit.
    int HoldOrHandOff(CZone* zone, int morePending, int cap, int zoom, int axis, int injected);
    // The touch-injection hand-off of a step: 2 when the zone's gesture took nothing, 1 when it
    // took the step, 0 to emit.
    int HandOffToTouchInjection(CZone* zone, int zoom, int axis, int injected);
    int NotifyInjectedScroll(CZone* zone, int zoom, int axis, int injected);
    int32_t EmitWheelClicks(bool vertical, IQelPacket* packet);
    int32_t EmitDriverWheel(bool vertical);
    int32_t EmitArrowKeys();
    // The accumulator after a step of step units towards zero.
    void ConsumeTowardsZero(int32_t step);
    // The divisor step of a vertical value: false when it only added to the remainder.
    bool DivideStep(int32_t& value);

    CScrollOutput* m_pOutput = &CScrollOutput::s_Default;
    uint64_t m_ullTargetWindow;
    int32_t m_lGain;
    int32_t m_lBarAmount;
    double m_dBallisticsPower;
    int32_t m_lMaxEvents;
    uint32_t m_ulApplicationFlags;
    int32_t m_lAccumulator;
    int32_t m_lLastEmitted;
    int32_t m_lPageAmount;
    uint32_t m_ulUseScrollCursor;
    uint32_t m_ulVerticalWheelPriority;
    uint32_t m_ulOneLine;
    int32_t m_lDivisor;
    int32_t m_lRemainder;
};
