// The scroll pictures: the pad with its vertical scroll strip along the right side and its
// horizontal scroll strip along the bottom. The tracker's left and top lie just outside the pad and
// never move; its right side, bottom side and bottom-right corner resize the strips. Which strips
// can be dragged follows the device's vertical and horizontal scrolling switches; a direction that
// is off is drawn in the disabled colours. The record is two 32-bit words in sensor units: the
// vertical strip's width and the horizontal strip's height, measured inward from the bezel; the
// height counts from the sensor's bottom edge, button area included, both ways.
#pragma once

#include "QelEdgeZoneCtrl.h"

class CQelScrollZoneCtrl : public CQelEdgeZoneCtrl
{
public:
    // Settings the picture reads and writes besides its own.
    static constexpr uint32_t kVerticalScrollOn = 0x01000BBB;
    static constexpr uint32_t kHorizontalScrollOn = 0x01000BBC;
    static constexpr uint32_t kVerticalStripEmpty = 0x01000DD6;
    static constexpr uint32_t kHorizontalStripEmpty = 0x01000DD7;
    // The strip handles as mask bits: the corner, the right side, the bottom side.
    static constexpr int32_t kCornerHandleBit = 0x04;
    static constexpr int32_t kRightHandleBit = 0x20;
    static constexpr int32_t kBottomHandleBit = 0x40;
    static constexpr int32_t kStripHandles = kCornerHandleBit | kRightHandleBit | kBottomHandleBit;
    // HKCU "Software\Qelvaro\RavlinEnh" "PegletModeFunction": this bit lets the strips cover the
    // whole pad.
    static constexpr uint32_t kPegletWholePad = 0x40;
    // Words of the strip record.
    enum
    {
        kWidth = 0,
        kHeight = 1
    };
    static constexpr uint32_t kTypeScroll = 21;
    static constexpr uint32_t kTypeRoundScroll = 26;

    CQelScrollZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager);

    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void DrawZones(wxDC& dc, const RECT& clientRect) override;
    void SetPadRect(const RECT& padRect) override;
    void OnTrackerChanged() override;
    int AttachSettings(CSettingsProps* settings) override;
    int LoadValue(CSettingsProps* settings) override;
    int StoreValue(CSettingsProps* settings) override;
    void ValueToWindow() override;
    int LoadDefault(CSettingsProps* settings) override;
    // Whatever the notification: the strip image of the scrolling switches.
    void OnLinkNotify(int code, void* value) override;

    // The strips from a value (width, height); storeFlags also writes the empty-strip settings.
    // False when not applied.
    bool ApplyStrips(int32_t width, int32_t height, bool storeFlags);
    // Shows or hides the strip handle 5 (right) or 6 (bottom); the corner follows both.
    void SetStripHandle(int show, int handle);
    // The empty-strip settings from the tracker's rectangle.
    void StoreStripFlags();
    // The scrolling switches of the device as the settings model reads them.
    bool IsScrollOn(uint32_t id);
    // The button area's height in sensor units, 0 without one.
    int32_t ButtonAreaHeight();
    static uint32_t ReadPegletModeFunction();
};

// The scroll strips on a round pad, without images.
class CQelRoundScrollZoneCtrl : public CQelScrollZoneCtrl
{
public:
    CQelRoundScrollZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager);

    int CreateWindow(wxWindow* parent) override;
    int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void DrawZones(wxDC& dc, const RECT& clientRect) override;

    // ---- Added operations, in slot order ----
    virtual void SetStripsFromValue(int32_t width, int32_t height);
    virtual void ShowStripHandle(int show, int handle);
};

// A passive indicator of the vertical scroll strip for devices with the vertical strip capability:
// no value, no handles; the strip right of its empty tracker (the whole pad) shows whether vertical
// scrolling is on.
class CQelScrollZoneVertCtrl : public CQelEdgeZoneCtrl
{
public:
    static constexpr uint32_t kTypeScrollVert = 22;

    CQelScrollZoneVertCtrl(CRegistryKey* key, CQelCtlMgr* manager);

    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    void OnDevicePacket(IQelPacket* packet) override;
    int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void DrawZones(wxDC& dc, const RECT& clientRect) override;
    int AttachSettings(CSettingsProps* settings) override;
    int LoadValue(CSettingsProps* settings) override;
    int StoreValue(CSettingsProps* settings) override;
    void ValueToWindow() override;
    int LoadDefault(CSettingsProps* settings) override;

    int32_t m_bVerticalOn = 1;
};
