// The scroll action (action type 3): the daemon's one action behind every scrolling, slider,
// circular-scrolling, pinch and twist zone, and the plug-in action's scrolling. It turns each gesture
// step of a zone into scrolling through its emitter, keeps track of which zone owns the running
// scroll (zones share the action), presses the zoom key for zoom zones, shows the scroll cursors,
// rings the optional tick and drives the touchpad's LED feedback. Its flags word is the
// "GlobalScrollingConfig".
//
// Runs under the GUI lock: on a device's feed thread during packet processing, or on the GUI thread.
#pragma once

#include "Action.h"
#include "ScrollEmitter.h"

class CMultiLevelRegistryKey;

class CScrollAction : public CAction
{
public:
    static constexpr uint32_t kType = 3;
    // "GlobalScrollingConfig" when none is stored, and the bits a configuration may hold.
    static constexpr uint32_t kDefaultGlobalScrollingConfig = 9;
    static constexpr uint32_t kGlobalScrollingConfigBits = 0xB09;
    // Configuration bits: scrolling on; the tick; the bell on each tick.
    static constexpr uint32_t kScrollingEnabled = 0x1;
    static constexpr uint32_t kTickEnabled = 0x100;
    static constexpr uint32_t kTickBell = 0x200;
    // Ticks closer than this ring once.
    static constexpr uint32_t kTickInterval = 50;
    // States: started, scrolling, idle, a continuation step that emitted.
    static constexpr int kStateStarted = 0;
    static constexpr int kStateScrolling = 1;
    static constexpr int kStateIdle = 4;
    static constexpr int kStateContinued = 7;
    // The action's answer to a step it did not take.
    static constexpr int kNotTaken = 4;

    CScrollAction();
    ~CScrollAction() override {}

    // ---- The action's operations ----

    void Stop(CZone* zone, IQelPacket* packet) override;
    int Execute(CZone* zone, int kind, int32_t amount, IQelPacket* packet, int vertical, int32_t extra,
                int morePending) override;
    uint64_t GetTargetWindow() override { return m_Emitter.GetTargetWindow(); }
    int IsCancelKeyDown() override;
    // After each step of a slider zone: swaps the cursor when Control is pressed or released.
    void OnScrollContinue(CZone* zone, int vertical, IQelPacket* packet) override;
    void OnScrollEnd() override { m_bZoomCursorShown = 0; }

    // ---- Settings ----

    uint32_t GetGlobalScrollingConfig() const { return m_ulFlags; }
    // 1, or 0 for a value with bits outside 0xB09 (nothing changes then).
    int SetGlobalScrollingConfig(uint32_t value);
    // The stored "GlobalScrollingConfig", 9 when none is.
    uint32_t QueryGlobalScrollingConfig(CMultiLevelRegistryKey& key);
    // Writes "GlobalScrollingConfig" through the key's fall-through write; 0 without an open level
    // or for a value with foreign bits.
    int SaveGlobalScrollingConfig(CMultiLevelRegistryKey& key);
    // The emitter's settings, then the configuration: 1 when a valid one was read; an invalid one
    // is replaced by 9 (0). 0 without reading anything when the key has no open level.
    int LoadSettings(CMultiLevelRegistryKey& key);

    // ---- Cursors ----

    // The start cursor of the zone when cursors are on for it (the plug-in action's stick scrolling).
    void UpdateScrollCursor(CZone* zone, int vertical, int zoom);
    void ShowStartCursor(CZone* zone, int vertical, int control);
    void ShowSlideCursor(CZone* zone, IQelPacket* packet, int vertical);

    // ---- State others read ----

    CScrollEmitter& GetEmitter() { return m_Emitter; }
    void SetOutput(CScrollOutput* output) { m_Emitter.SetOutput(output); }
    int GetState() const { return m_lState; }
    CZone* GetCurrentZone() const { return m_pCurrentZone; }
    CZone* GetPendingZone() const { return m_pPendingZone; }
    int IsZoomMode() const { return m_bZoomMode; }
    int IsZoomCursorShown() const { return m_bZoomCursorShown; }

    // Use-scroll-cursor on, the application flags without 0x4080, and the zone tracks the cursor.
    bool CursorsAllowed(CZone* zone) const;

private:
    // The cursor choice of a continuation step: the zoom cursor in control mode, else the slide
    // cursor.
    void ShowContinuationCursor(CZone* zone, IQelPacket* packet, int vertical, bool control);
    void SetCursorUnlessInjected(CZone* zone, uint32_t kind);
    void Tick();
    // On the first USB touchpad, else the first other touchpad: mode 3 with the amount, or off.
    void StartLedFeedback(int32_t amount);
    void StopLedFeedback();
    void SetLedFeedback(int32_t value, int32_t mode);
    // The movement step of kinds other than 0, 4, 5 and 6.
    int Move(CZone* zone, int32_t amount, IQelPacket* packet, int vertical, int morePending, int32_t divisor,
             int curve, int cap, bool control);
    // The drag step: 1 when the device posted the motion with the left button held.
    int Drag(CZone* zone, IQelPacket* packet);

    int m_lState;
    CScrollEmitter m_Emitter;
    CZone* m_pCurrentZone;
    CZone* m_pPendingZone;
    int32_t m_bZoomMode;
    int32_t m_bSlideCursorShown;
    int32_t m_bZoomCursorShown;
    // When the tick last rang (or would have), on the output's clock.
    uint32_t m_ulLastTick;
};
