// The touchpad picture of the settings dialogs: the base of the zone picture kinds. It draws the pad
// (surface, bezel outline, sunken frame, an ellipse for round pads), maps the device's sensor
// coordinates to window pixels, follows the live finger, and lets the user resize the kinds' zones
// with the mouse or the keyboard. The kinds hold the trackers, decide which zones exist and store
// their values through the settings model.
//
// The class spans three files: QelZoneCtrl.cpp (construction, window, live finger, keys, mouse),
// ZonePainting.cpp (painting and the round pad's clipped drawing) and QelZoneCtrlGeometry.cpp (pad
// geometry, conversions, aspect fit, keyboard selection rules, shared drawing tools).
#pragma once

#include "QelCtrl.h"
#include "QelVisibleCtrl.h"
#include "ZoneEllipse.h"

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/panel.h>
#include <wx/pen.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CPointingDevice;
class CQelZoneTracker;
class wxDC;
class wxFocusEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxTimerEvent;

// A handle of a tracker: what the keyboard selects and what ListHandles lists in Tab order.
struct SZoneHandle
{
    int32_t m_nHandle = -1;
    CQelZoneTracker* m_pTracker = nullptr;
};

// Distances (dx, dy) for the distance conversions.
struct SZoneSize
{
    int32_t cx = 0;
    int32_t cy = 0;
};

class CQelZoneCtrl : public wxPanel, public CQelVisibleCtrl, public CQelCtrl
{
public:
    // Picture messages of OnMessage.
    static constexpr uint32_t kMsgLoadPadGeometry = 0x401;
    static constexpr uint32_t kMsgSetDisplayBezel = 0x405;
    // "Visibility": handles can be neither hit nor selected.
    static constexpr uint32_t kVisibilityNoHandles = 0x80;
    // "Visibility": the kinds draw their zones disabled.
    static constexpr uint32_t kVisibilityZonesDisabled = 0x01;
    // "ConfigFlags": the sensor rectangle instead of the bezel rectangle for the aspect fit.
    static constexpr uint32_t kConfigSensorExtents = 0x10;
    // "ConfigFlags": no 3-D frame and no rim markers.
    static constexpr uint32_t kConfigNoFrame = 0x100;
    // The timer that moves the guide lines, and its period.
    static constexpr int kGuideTimerId = 1;
    static constexpr int kGuideTimerMilliseconds = 60;
    // ListHandles is asked for at most this many entries.
    static constexpr int kMaxHandles = 1000;
    // The pad rectangle lies this far inside the client rectangle.
    static constexpr int32_t kPadInset = 3;
    // Device properties of the pad geometry.
    static constexpr uint32_t kPropDeviceType = 0x10000102;
    static constexpr uint32_t kPropUnitsPerInchX = 0x10000113;
    static constexpr uint32_t kPropUnitsPerInchY = 0x10000114;
    static constexpr uint32_t kPropSensorXMin = 0x10000115;
    static constexpr uint32_t kPropSensorYMin = 0x10000116;
    static constexpr uint32_t kPropSensorXMax = 0x10000117;
    static constexpr uint32_t kPropSensorYMax = 0x10000118;
    static constexpr uint32_t kPropBezelXMin = 0x10000119;
    static constexpr uint32_t kPropBezelYMin = 0x1000011A;
    static constexpr uint32_t kPropBezelXMax = 0x1000011B;
    static constexpr uint32_t kPropBezelYMax = 0x1000011C;
    static constexpr int32_t kDeviceTypeTouchPad = 2;
    // Packet properties of the live finger.
    static constexpr uint32_t kPacketFingerX = 0x10000309;
    static constexpr uint32_t kPacketFingerY = 0x1000030A;
    static constexpr uint32_t kPacketFingerState = 0x10000312;
    static constexpr uint32_t kPacketExtendedState = 0x10000313;
    static constexpr uint32_t kFingerDown = 0x2000;
    static constexpr uint32_t kExtendedFingerDown = 0x100;

    // The window, visible-control and control parts from the description; the timer; the fields'
    // first values; the drawing tools coloured by the first picture; "AutoAspectRatio".
    CQelZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager);
    // Stops the timer and leaves the settings model's packet-handler list first.
    ~CQelZoneCtrl() override;

    // ---- Virtual operations, in slot order ----
    // The hidden picture window at the control's rectangle, its pad geometry and bezel flag.
    int CreateWindow(wxWindow* parent) override;
    // The control base's show, never mirrored; registered for packets while shown.
    int Show(int show) override;
    int UpdateEnableState() override;
    // The live finger; on the device API's thread under the model's and the GUI lock.
    void OnDevicePacket(IQelPacket* packet) override;
    // Resizes the picture to the pad's aspect ratio, centred in the rectangle it had.
    virtual void FitToPadAspect(CPointingDevice* device);
    wxWindow* GetWindow() override;
    // 0x401: LoadPadGeometry (wParam: the device record); 0x405: SetDisplayBezel (wParam: flag).
    int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    // The tracker whose hit rectangle holds the point, or none.
    virtual CQelZoneTracker* FindTracker(const POINT& point) = 0;
    virtual void DrawZones(wxDC& dc, const RECT& clientRect) = 0;
    // The trackers' limits from the pad rectangle.
    virtual void SetPadRect(const RECT& padRect) = 0;
    // The rectangle the guide lines of the selected handle run along.
    virtual void GetGuideRect(RECT& rect) = 0;
    // Up to max entries in Tab order; the count, or -1 when max is too small.
    virtual int ListHandles(SZoneHandle* entries, int max) = 0;
    // After a drag that changed a rectangle and after every arrow-key step.
    virtual void OnTrackerChanged();
    int AttachSettings(CSettingsProps* settings) override = 0;
    int LoadValue(CSettingsProps* settings) override = 0;
    int StoreValue(CSettingsProps* settings) override = 0;
    int ReadValue(CSettingsProps* settings) override;
    // Whether the selection's handle number is that of the first (last) listed enabled handle.
    virtual bool IsFirstHandleSelected();
    virtual bool IsLastHandleSelected();

    // ---- Geometry and selection support of the kinds ----
    // The client rectangle less kPadInset on every side.
    void GetPadRect(RECT& rect);
    // Conversions between sensor units and window pixels; false (argument unchanged) while the
    // pad's extents are unknown.
    bool SensorToPixel(POINT& point);
    bool SensorDistToPixel(SZoneSize& size);
    bool PixelToSensor(POINT& point);
    bool PixelDistToSensor(SZoneSize& size);
    // Reads the pad's extents and bezel margins from a touchpad; 0 (nothing changed) without one.
    int LoadPadGeometry(CPointingDevice* device);
    void SetDisplayBezel(int flag);
    // Selects a handle for the keyboard; refused while "Visibility" forbids handles.
    bool SelectHandle(const SZoneHandle& selection);
    // Starts a mouse drag when the point is on one of the tracker's handles.
    bool BeginHandleDrag(CQelZoneTracker* tracker, const POINT& point);
    // Chooses the selection when the picture gains the focus.
    void FocusFirstHandle(const SZoneHandle& first, const SZoneHandle& last);
    // The next (previous) enabled handle in ListHandles order, never wrapping; (-1, none) when
    // there is none.
    SZoneHandle FindNextHandle(const SZoneHandle& current, bool backward);
    void FocusNextSibling();
    // Sets the tracker's handle mask; a selected handle that goes passes the selection on as Tab.
    void SetHandleMask(CQelZoneTracker* tracker, int mask);
    // Sets the tracker's rectangle when its limits allow it.
    bool SetTrackerRect(CQelZoneTracker* tracker, const RECT& rect);

    // ---- Drawing ----
    // The whole picture on the context: OnPaint's work, also for captures into a memory context.
    void PaintPicture(wxDC& dc);
    void FillRect(wxDC& dc, const RECT& rect, const wxColour& colour);
    void DrawPixel(wxDC& dc, int32_t x, int32_t y, const wxColour& colour);
    void Draw3DFrame(wxDC& dc, const RECT& rect);
    void DrawRimMarkers(wxDC& dc, const RECT& rect, int leftRightOnly);
    void DrawBezel(wxDC& dc);
    void DrawGuideLines(wxDC& dc);
    void DrawLineInEllipse(wxDC& dc, const wxColour& colour, const CZoneEllipse& ellipse, int32_t x1, int32_t y1,
                           int32_t x2, int32_t y2);
    void DrawRectInEllipse(wxDC& dc, const wxColour& colour, const CZoneEllipse& ellipse, RECT& rect, int seed);
    void DrawTrackerInEllipse(CQelZoneTracker* tracker, wxDC& dc, const wxColour& colour,
                              const CZoneEllipse& ellipse);

    // ---- Event handlers ----
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetCursor(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnLButtonDown(wxMouseEvent& event);

    // ---- Shared drawing tools: coloured once, by the first picture constructed ----
    static void ColourDrawingTools();
    static bool s_bDrawingToolsColoured;
    static wxPen m_penZone;
    static wxBrush m_brushZone;
    static wxPen m_penZoneDisable;
    static wxBrush m_brushZoneDisable;
    static wxPen m_penFingerInZone;
    static wxBrush m_brushFingerInZone;
    static wxPen m_penHilight;
    static wxPen m_penLight;
    static wxPen m_penShadow;
    static wxPen m_penDkShadow;
    static wxPen m_penRim;
    static wxBrush m_brushTPSurface;

    // ---- Fields ----
    SZoneHandle m_selection;
    int32_t m_bGuideTimer = 0;
    wxTimer m_timer;
    int32_t m_nGuidePhase = 0;
    int32_t m_nPadWidth = 0;
    int32_t m_nPadHeight = 0;
    POINT m_ptPadOrigin = {-1, -1};
    RECT m_rcBezelMargin = {0, 0, 0, 0};
    int32_t m_bDisplayBezel = 0;
    int32_t m_bMarkLeftRight = 0;
    POINT m_ptFinger = {-1, -1};
    int32_t m_bValueLoaded = 0;
    // The edge and scroll kinds keep their value here.
    int32_t m_lValue[5] = {0, 0, 0, 0, 0};
    int32_t m_bRoundPad = 0;
    CZoneEllipse m_ellipse;
    CQelZoneTracker* m_pDragTracker = nullptr;
    RECT m_rcDragStart = {0, 0, 0, 0};
    int32_t m_bAutoAspectRatio = 0;

    // The live finger's fields (m_ptFinger, m_bMarkLeftRight) are written on the device API's
    // thread and read by painting on the GUI thread: both sides hold this lock.
    std::mutex m_FingerLock;
    // 1 while a repaint asked for by a packet waits on the GUI thread: packets queue at most one.
    std::atomic<int> m_bRepaintQueued{0};
    // The picture for the queued repaints; cleared when the picture goes, so a late one finds none.
    std::shared_ptr<std::atomic<CQelZoneCtrl*>> m_pRepaintTarget;

protected:
    // Hands a repaint to the GUI thread unless one waits already.
    void QueueRepaint();
    // Binds what every picture kind answers alike: the pointer's shape, keys, painting, losing the
    // focus and the guide-line timer. Each kind binds its own press and focus handlers.
    void BindSharedHandlers();

private:
    // Fills the area around the seed that the outline pixels and the ellipse bound, with the
    // context's brush.
    void FillInEllipse(wxDC& dc, const CZoneEllipse& ellipse, const std::vector<POINT>& outline, int32_t seedX,
                       int32_t seedY);
};

// The toolkit's cursor for a Windows cursor number; a cursor that is not ok for other numbers.
wxCursor LoadCursorById(uint32_t id);
