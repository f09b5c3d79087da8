// The pictures of the touchpad's four corner zones, where a tap runs a corner action. Each zone is
// sized in sensor units from the bezel edge at its corner; the user drags its inner corner (the
// one nearest the pad's centre) and the new size goes to the settings model at once.
//
// CQelCornerZoneCtrl lets a corner grow to the whole pad; CQelTapCornerZoneCtrl to half of it, and
// it shows a corner without an active plug-in whose action is switched on as disabled;
// CQelRoundCornerZoneCtrl draws a round pad and clips the zones to it.
#pragma once

#include "QelZoneCtrl.h"
#include "QelZoneTracker.h"

#include <cstdint>

// One corner of the record exchanged with the settings model. The model writes only the width and
// the height (sensor units); a non-zero disabled word shows the corner without a zone.
struct SCornerZoneValue
{
    int32_t disabled;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(SCornerZoneValue) * 4 == sizeof(SCtrlValue), "the corners fill the settings model's record");

class CQelCornerZoneCtrl : public CQelZoneCtrl
{
public:
    // Picture messages: place a corner (wParam: SZoneSize* in sensor units, kRemoveZone in both to
    // remove it; lParam: tracker) and show or hide a corner's handle (wParam: flag; lParam: tracker).
    static constexpr uint32_t kMsgSetCornerZone = 0x403;
    static constexpr uint32_t kMsgShowCornerHandle = 0x404;
    static constexpr int32_t kRemoveZone = static_cast<int32_t>(0x80000000u);
    static constexpr int kTrackerCount = 4;
    // The trackers by corner.
    enum
    {
        kBottomRight = 0,
        kBottomLeft = 1,
        kTopLeft = 2,
        kTopRight = 3,
    };
    // The record's corners, in the settings model's order.
    enum
    {
        kRecordTopLeft = 0,
        kRecordTopRight = 1,
        kRecordBottomLeft = 2,
        kRecordBottomRight = 3,
    };
    // A zone never shrinks below this many pixels at its corner.
    static constexpr int32_t kMinimumZonePixels = 2;
    // Driver items of the bottom limit: both flag bits set make the row item a lowest sensor Y.
    static constexpr uint32_t kItemBottomLimitFlags = 0x01000241;
    static constexpr uint32_t kBottomLimitFlagBits = 0x88;
    static constexpr uint32_t kItemBottomLimitRow = 0x01000239;
    // The link code that makes the tap corner picture read its value again.
    static constexpr int kLinkReload = 5;

    CQelCornerZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelCornerZoneCtrl() override;

    // ---- Picture operations ----
    // The base window, then the corner pictures' handlers.
    int CreateWindow(wxWindow* parent) override;
    // Disabled outright with "Visibility" 0x01; else enabled by the dependencies, which also show
    // or hide every corner's handle.
    int UpdateEnableState() override;
    // Packets that only mark the rims leave the finger where it was.
    void OnDevicePacket(IQelPacket* packet) override;
    int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    CQelZoneTracker* FindTracker(const POINT& point) override;
    void DrawZones(wxDC& dc, const RECT& clientRect) override;
    void SetPadRect(const RECT& padRect) override;
    void GetGuideRect(RECT& rect) override;
    int ListHandles(SZoneHandle* entries, int max) override;
    // The selected corner's new size into the record, stored at once.
    void OnTrackerChanged() override;
    // Keeps the settings and reads the bottom limit of the device.
    int AttachSettings(CSettingsProps* settings) override;
    int LoadValue(CSettingsProps* settings) override;
    // Writes only after the value has been loaded.
    int StoreValue(CSettingsProps* settings) override;

    // ---- Control-base operations ----
    void SetFocus() override;
    int IsEnabled() override;
    int IsZoneCtrl() override;
    void OnLinkNotify(int code, void* value) override;
    int LoadDefault(CSettingsProps* settings) override;
    // Places the four corners from the record: top-left, top-right, bottom-left, bottom-right.
    void ValueToWindow() override;

    // ---- Corner operations ----
    // Places (or with kRemoveZone removes) a corner's zone; 1 when the tracker took it.
    virtual int SetCornerZone(const SZoneSize& size, int tracker);
    // 1 when the tracker exists.
    virtual int ShowCornerHandle(int show, int tracker);
    // The maximum zone size in pixels from the grown pad's width and height.
    virtual SZoneSize MaximumZoneSize(int32_t width, int32_t height) const;

    // ---- Event handlers ----
    void OnLButtonDown(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);

    // The record corner, plug-in zone and action setting of each tracker.
    static int RecordOf(int tracker);
    static uint32_t PlugInZoneOf(int tracker);
    static uint32_t ActionSettingOf(int tracker);

    // ---- Fields ----
    CQelZoneTracker m_trackers[kTrackerCount];
    int32_t m_nTrackers = kTrackerCount;
    SCornerZoneValue m_corners[kTrackerCount] = {};
    int32_t m_nDependState = 0;
    // Lowest sensor Y of the bottom corners (0: none); a pixel row once the pad rectangle is known.
    int32_t m_nBottomLimit = 0;
    bool m_bBottomLimitInPixels = false;

protected:
    // The corner's rectangle for a size in sensor units; false when it cannot be converted.
    bool CornerRect(const SZoneSize& size, int tracker, bool bottomLimit, RECT& rect);
    // Sets the rectangle, moving the focus on first when a focused picture loses a zone.
    int PlaceTracker(int tracker, const RECT& rect);
    // Whether the bottom limit shortens the pad of this picture.
    virtual bool UsesBottomLimit() const { return true; }
    // The nearest enabled corner handle is selected on a press away from every handle.
    void PressAt(wxMouseEvent& event);
    void ExchangeRecord(SCtrlValue& record, bool toRecord);
};

class CQelTapCornerZoneCtrl : public CQelCornerZoneCtrl
{
public:
    CQelTapCornerZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager);

    SZoneSize MaximumZoneSize(int32_t width, int32_t height) const override;
    // Reads the record, then which corners are shown disabled.
    int LoadValue(CSettingsProps* settings) override;
    // Code 5 reads the value again.
    void OnLinkNotify(int code, void* value) override;
};

class CQelRoundCornerZoneCtrl : public CQelTapCornerZoneCtrl
{
public:
    CQelRoundCornerZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager);

    // The corner picture's window with the round picture's press handler in place of its own.
    int CreateWindow(wxWindow* parent) override;
    void DrawZones(wxDC& dc, const RECT& clientRect) override;
    // Refuses a zone wholly outside the pad's ellipse; no bottom limit.
    int SetCornerZone(const SZoneSize& size, int tracker) override;

    void OnLButtonDown(wxMouseEvent& event);

protected:
    bool UsesBottomLimit() const override { return false; }
};
