// The rectangle pictures: one rectangle on the touchpad whose four sides the user moves with the
// mouse or the arrow keys. The origination picture shows the rectangle as the zone and lights it
// while the finger is inside; the edge-region picture shows everything outside the rectangle as
// the zone, in red, and lights that outside while the finger is there. The rectangle always lies on
// the pad and covers its central third.
#pragma once

#include "QelZoneCtrl.h"
#include "QelZoneTracker.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <string>
#include <vector>

// The value exchanged with the settings model: four 16-bit sensor fields in its first eight bytes.
struct SZoneRectRecord
{
    // Sensor y of the top side; sensor y grows upward, so this is the rectangle's larger y.
    uint16_t top = 0;
    uint16_t left = 0;
    uint16_t width = 0;
    // Downward from the top.
    uint16_t height = 0;
};
static_assert(sizeof(SZoneRectRecord) == 8, "the settings model carries the rectangle in eight bytes");

class CQelOriginationZone : public CQelZoneCtrl
{
public:
    static constexpr uint32_t kTypeOrigination = 34;
    // OnMessage: the handles shown (wParam non-zero) or hidden.
    static constexpr uint32_t kMsgShowHandles = 0x404;
    // The side handles: top, right, bottom, left.
    static constexpr int32_t kSideHandles = 0xF0;
    // OnLinkNotify: a warning slider's level forces the picture disabled.
    static constexpr int kNotifyForceDisable = 2;
    static const wxColour kHandleColour;

    CQelOriginationZone(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelOriginationZone() override;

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
    void OnLinkNotify(int code, void* value) override;
    // The Path image of the current index into the rectangle; nothing when it does not load.
    virtual void DrawPathImage(wxDC& dc, const RECT& rect);
    int LoadDefault(CSettingsProps* settings) override;
    void ValueToWindow() override;

    // ---- Event handlers ----
    // A press on a handle drags it; a press elsewhere selects nothing.
    void OnLButtonDown(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);

    CQelZoneTracker m_Tracker;
    SZoneRectRecord m_Record;
    // The mask the handles get when they are shown again.
    int32_t m_nShownHandles = kSideHandles;
    int32_t m_bEnabled = 1;
    std::vector<std::wstring> m_Paths;
    int32_t m_nImageIndex = 0;
    wxBitmap m_bmpPath;

protected:
    // The finger as a pad pixel: clamped into the pad (the origination picture) or not.
    void FollowFinger(IQelPacket* packet, bool clamp);
    // The picture's handlers on its window.
    void BindHandlers();
};

class CQelEdgeRegionZone : public CQelOriginationZone
{
public:
    static constexpr uint32_t kTypeEdgeRegion = 35;
    // The colour of the region outside the rectangle, and of its handles.
    static const wxColour kRegionColour;
    static const wxColour kRegionHandleColour;

    CQelEdgeRegionZone(CRegistryKey* key, CQelCtlMgr* manager);

    int CreateWindow(wxWindow* parent) override;
    void OnDevicePacket(IQelPacket* packet) override;
    void DrawZones(wxDC& dc, const RECT& clientRect) override;
};
