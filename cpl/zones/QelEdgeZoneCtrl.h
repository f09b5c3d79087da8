// The edge pictures: four strips along the sides of the pad (the edge-motion borders, or the
// daemon's edge widths), whose inner sides the user moves with the mouse or the arrow keys. The
// tracker's rectangle is the inner area no strip covers; the strips are the bands between it and
// the pad. The record exchanged with the settings model is five 32-bit words: top, bottom, left and
// right widths in sensor units (measured inward from the bezel) and the disable flags.
#pragma once

#include "QelZoneCtrl.h"
#include "QelZoneTracker.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <string>
#include <vector>

struct SCtrlValue;

class CQelEdgeZoneCtrl : public CQelZoneCtrl
{
public:
    // Messages of OnMessage: one strip from a value (wParam sensor units, lParam handle 4-7), and
    // all handles shown (wParam non-zero) or hidden.
    static constexpr uint32_t kMsgSetEdge = 0x403;
    static constexpr uint32_t kMsgShowHandles = 0x404;
    // A strip value that empties the rectangle: no strips, no handles.
    static constexpr int32_t kEmptyStrip = INT32_MIN;
    // The driver's button mode (both bits set: the pad has a button area) and the sensor y of the
    // top of the left button zone.
    static constexpr uint32_t kItemButtonMode = 0x01000241;
    static constexpr uint32_t kButtonAreaBits = 0x88;
    static constexpr uint32_t kItemLeftButtonZoneTop = 0x01000239;
    // Devices that report it get the passive vertical pictures.
    static constexpr uint32_t kPropVerticalStripOnly = 0x10000148;
    // Words of the edge record.
    enum
    {
        kTop = 0,
        kBottom = 1,
        kLeft = 2,
        kRight = 3,
        kDisableFlags = 4,
        kRecordWords = 5
    };
    // Disable flags: the strip has no width.
    static constexpr int32_t kLeftDisabled = 0x1;
    static constexpr int32_t kRightDisabled = 0x2;
    static constexpr int32_t kBottomDisabled = 0x4;
    static constexpr int32_t kTopDisabled = 0x8;
    static constexpr uint32_t kTypeEdge = 16;
    static constexpr uint32_t kTypeRoundEdge = 25;
    // Colour of the handles and of the round pad's strip outlines.
    static const wxColour kHandleColour;

    CQelEdgeZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelEdgeZoneCtrl() override;

    // ---- Overrides of the picture base ----
    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    void OnDevicePacket(IQelPacket* packet) override;
    int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    CQelZoneTracker* FindTracker(const POINT& point) override;
    void DrawZones(wxDC& dc, const RECT& clientRect) override;
    void SetPadRect(const RECT& padRect) override;
    void GetGuideRect(RECT& rect) override;
    int ListHandles(SZoneHandle* entries, int max) override;
    void OnTrackerChanged() override;
    int AttachSettings(CSettingsProps* settings) override;
    int LoadValue(CSettingsProps* settings) override;
    int StoreValue(CSettingsProps* settings) override;

    // ---- Added operations, in slot order ----
    void ValueToWindow() override;
    int LoadDefault(CSettingsProps* settings) override;
    // The Path image of the current index into the rectangle; nothing when it does not load.
    virtual void DrawPathImage(wxDC& dc, const RECT& rect);
    void SetFocus() override;
    int IsEnabled() override;
    int IsZoneCtrl() override;

    // ---- Event handlers ----
    // A press on a handle drags it; elsewhere the nearest enabled handle is selected.
    void OnLButtonDown(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);

    // The strip of one side from a value in sensor units; false when refused or not applied.
    bool SetEdge(int32_t position, int handle, bool roundLimit);
    // The finger's strips filled in the finger colours (a rectangular pad), or the chord of the
    // side it is in kept in the ellipse (a round pad).
    void DrawFingerHighlight(wxDC& dc, const RECT& rect, const RECT& area);
    // The live finger (and the left-right mark) as the last packet left it.
    POINT FingerSnapshot(int32_t* markLeftRight);
    // The pad's button area from the selected device: the sensor y of its top, 0 without one.
    int32_t ReadButtonAreaTop();
    // The words of the record in the value record and back.
    void RecordToValue(SCtrlValue& value) const;
    void ValueToRecord(const SCtrlValue& value);

    CQelZoneTracker m_Tracker;
    // The bottom limit: the pixel row of the top of the button area once the pad is laid out, 0
    // without a button area. The sensor y it comes from is kept, so that every layout converts
    // from sensor units.
    int32_t m_lBottomLimit = 0;
    int32_t m_lBottomLimitSensor = 0;
    std::vector<std::wstring> m_Paths;
    int32_t m_nImageIndex = 0;
    wxBitmap m_bmpPath;

protected:
    // The pad rectangle, its bottom cut at the bottom limit when there is one.
    RECT CutPadRect(const RECT& padRect) const;
    // The bottom limit's pixel row for the pad rectangle.
    void LayOutBottomLimit(const RECT& padRect);
    // Connects the picture's handlers to its window.
    void BindEdgeHandlers();
};

// The same strips on a round (elliptic) pad; its guide lines move twice as fast.
class CQelRoundEdgeZoneCtrl : public CQelEdgeZoneCtrl
{
public:
    CQelRoundEdgeZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager);

    int CreateWindow(wxWindow* parent) override;
    int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

    // ---- Added operations, in slot order ----
    virtual void OnTimerTick(wxTimerEvent& event);
    virtual void SetEdgeFromValue(int32_t position, int handle);
    virtual void ShowHandles(int show);
};

// A passive picture for devices with the vertical strip capability: the pad and the live finger,
// no zones and no handles; its record is read but never shown.
class CQelEdgeZoneVertCtrl : public CQelZoneCtrl
{
public:
    static constexpr uint32_t kTypeEdgeVert = 20;

    CQelEdgeZoneVertCtrl(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelEdgeZoneVertCtrl() override;

    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    void OnDevicePacket(IQelPacket* packet) override;
    CQelZoneTracker* FindTracker(const POINT& point) override;
    void DrawZones(wxDC& dc, const RECT& clientRect) override;
    void SetPadRect(const RECT& padRect) override;
    void GetGuideRect(RECT& rect) override;
    int ListHandles(SZoneHandle* entries, int max) override;
    int AttachSettings(CSettingsProps* settings) override;
    int LoadValue(CSettingsProps* settings) override;
    int StoreValue(CSettingsProps* settings) override;

    // ---- Added operations, in slot order ----
    void SetFocus() override;
    int IsEnabled() override;
    int IsZoneCtrl() override;
    int LoadDefault(CSettingsProps* settings) override;

    CQelZoneTracker m_Tracker;
};

// Packets the vertical pictures pass over: a finger reported down without the extended touch bit.
bool IsPlainFingerDown(IQelPacket* packet);
