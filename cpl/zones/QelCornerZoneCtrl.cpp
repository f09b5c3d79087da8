#include "QelCornerZoneCtrl.h"

#include "PointingDevice.h"
#include "QelCtrlSettings.h"
#include "QelPacket.h"

#include <wx/dc.h>
#include <wx/event.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Where each tracker sits: its anchor sides of the pad rectangle and the way it grows (-1: toward
// smaller coordinates), the bezel margins its size is measured from, the record corner, the
// plug-in zone and the action setting of the tap corner.
struct SCornerTracker
{
    bool anchorRight;
    bool anchorBottom;
    int record;
    uint32_t zone;
    uint32_t action;
};

const SCornerTracker kCorners[CQelCornerZoneCtrl::kTrackerCount] = {
    {true, true, CQelCornerZoneCtrl::kRecordBottomRight, 0x8000000, 0x10003A5},
    {false, true, CQelCornerZoneCtrl::kRecordBottomLeft, 0x4000000, 0x10003A4},
    {false, false, CQelCornerZoneCtrl::kRecordTopLeft, 0x1000000, 0x10003A2},
    {true, false, CQelCornerZoneCtrl::kRecordTopRight, 0x2000000, 0x10003A3},
};

// Tab order: top-left, top-right, bottom-left, bottom-right.
const int kTabOrder[CQelCornerZoneCtrl::kTrackerCount] = {CQelCornerZoneCtrl::kTopLeft, CQelCornerZoneCtrl::kTopRight,
                                                          CQelCornerZoneCtrl::kBottomLeft,
                                                          CQelCornerZoneCtrl::kBottomRight};

int32_t RoundHalfAway(double value)
{
    return static_cast<int32_t>(value > 0 ? value + 0.5 : value - 0.5);
}

RECT Grown(const RECT& rect, int32_t by)
{
    return {rect.left - by, rect.top - by, rect.right + by, rect.bottom + by};
}

// A zone of w by h pixels anchored at the corner of R.
RECT AnchoredRect(const RECT& r, int tracker, int32_t w, int32_t h)
{
    const SCornerTracker& corner = kCorners[tracker];
    const int32_t left = corner.anchorRight ? r.right - w : r.left;
    const int32_t top = corner.anchorBottom ? r.bottom - h : r.top;
    return {left, top, left + w, top + h};
}

// The bezel margins of the tracker's two pad sides, as a size.
SZoneSize CornerMargins(const RECT& margins, int tracker)
{
    const SCornerTracker& corner = kCorners[tracker];
    return {corner.anchorRight ? margins.right : margins.left, corner.anchorBottom ? margins.bottom : margins.top};
}

// Whether the plug-in table reaches the plug-in library's GetActivePlugIn.
bool IsGetActivePlugInBound(IRavlinAPI& api)
{
    if (&api != &CQelCtrl::s_RavlinAPI)
        return api.IsValid();
    for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
        if (std::string(CRavlinAPI::s_EntryPointNames[position]) == "GetActivePlugIn")
            return CQelCtrl::s_RavlinAPI.EntryPoint(position) != nullptr;
    return false;
}

bool IsValidTracker(int64_t tracker)
{
    return tracker >= 0 && tracker < CQelCornerZoneCtrl::kTrackerCount;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CQelCornerZoneCtrl

CQelCornerZoneCtrl::CQelCornerZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelZoneCtrl(key, manager),
      m_trackers{{CQelZoneTracker::rectNULL, CRectTracker::kStyleHandlesOutside},
                 {CQelZoneTracker::rectNULL, CRectTracker::kStyleHandlesOutside},
                 {CQelZoneTracker::rectNULL, CRectTracker::kStyleHandlesOutside},
                 {CQelZoneTracker::rectNULL, CRectTracker::kStyleHandlesOutside}}
{
    m_dwType = 40;
    for (int i = 0; i < kTrackerCount; ++i)
    {
        m_trackers[i].m_nFlags = static_cast<int32_t>(m_dwVisibility);
        m_trackers[i].m_nHandleMask = 1 << i;
    }
}

CQelCornerZoneCtrl::~CQelCornerZoneCtrl() = default;

int CQelCornerZoneCtrl::RecordOf(int tracker)
{
    return kCorners[tracker].record;
}

uint32_t CQelCornerZoneCtrl::PlugInZoneOf(int tracker)
{
    return kCorners[tracker].zone;
}

uint32_t CQelCornerZoneCtrl::ActionSettingOf(int tracker)
{
    return kCorners[tracker].action;
}

int CQelCornerZoneCtrl::CreateWindow(wxWindow* parent)
{
    if (!CQelZoneCtrl::CreateWindow(parent))
        return 0;
    BindSharedHandlers();
    Bind(wxEVT_LEFT_DOWN, &CQelCornerZoneCtrl::OnLButtonDown, this, GetId());
    Bind(wxEVT_SET_FOCUS, &CQelCornerZoneCtrl::OnSetFocus, this, GetId());
    return 1;
}

int CQelCornerZoneCtrl::UpdateEnableState()
{
    if (m_dwVisibility & kVisibilityZonesDisabled)
    {
        Enable(false);
        return 0;
    }
    const int usable = EvaluateDependencies();
    m_nDependState = usable;
    Enable(usable != 0);
    for (int tracker : kTabOrder)
        ShowCornerHandle(usable, tracker);
    return usable;
}

void CQelCornerZoneCtrl::OnDevicePacket(IQelPacket* packet)
{
    int32_t extendedState = 0;
    if (packet)
        packet->GetProperty(kPacketExtendedState, &extendedState);
    if (extendedState & kExtendedFingerDown)
        return;
    CQelZoneCtrl::OnDevicePacket(packet);
}

int CQelCornerZoneCtrl::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message)
    {
    case kMsgSetCornerZone:
    {
        const SZoneSize* size = reinterpret_cast<const SZoneSize*>(wParam);
        if (!size || !IsValidTracker(lParam))
            return 0;
        return SetCornerZone(*size, static_cast<int>(lParam));
    }
    case kMsgShowCornerHandle:
        if (!IsValidTracker(lParam))
            return 0;
        return ShowCornerHandle(wParam != 0 ? 1 : 0, static_cast<int>(lParam));
    default:
        return CQelZoneCtrl::OnMessage(message, wParam, lParam);
    }
}

CQelZoneTracker* CQelCornerZoneCtrl::FindTracker(const POINT& point)
{
    for (CQelZoneTracker& tracker : m_trackers)
    {
        if (!tracker.HasHandles())
            continue;
        RECT hit;
        tracker.GetHitRect(hit);
        if (PtInRect(&hit, point))
            return &tracker;
    }
    return nullptr;
}

void CQelCornerZoneCtrl::DrawZones(wxDC& dc, const RECT& /*clientRect*/)
{
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    const wxColour zoneColour(128, 255, 128);
    for (CQelZoneTracker& tracker : m_trackers)
    {
        const RECT& r = tracker.m_rcTrack;
        // A hidden zone is drawn nowhere.
        if (CQelZoneTracker::IsRectNull(r))
            continue;
        if (!tracker.HasHandles() || (m_dwVisibility & kVisibilityZonesDisabled))
        {
            dc.SetPen(m_penZoneDisable);
            dc.SetBrush(m_brushZoneDisable);
        }
        else if (PtInRect(&r, m_ptFinger))
        {
            dc.SetPen(m_penFingerInZone);
            dc.SetBrush(m_brushFingerInZone);
        }
        else
        {
            dc.SetPen(m_penZone);
            dc.SetBrush(m_brushZone);
        }
        dc.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
        tracker.DrawHandles(dc, zoneColour);
    }
    dc.SetPen(pen);
    dc.SetBrush(brush);
}

SZoneSize CQelCornerZoneCtrl::MaximumZoneSize(int32_t width, int32_t height) const
{
    const int32_t handle = m_trackers[0].m_nHandleLen;
    return {RoundHalfAway(static_cast<double>(width) - handle), RoundHalfAway(static_cast<double>(height) - handle)};
}

void CQelCornerZoneCtrl::SetPadRect(const RECT& padRect)
{
    RECT r = padRect;
    if (m_nBottomLimit != 0 && UsesBottomLimit())
    {
        // The limit arrives in sensor units and is kept as a pixel row from the first layout on.
        if (!m_bBottomLimitInPixels)
        {
            POINT row = {0, m_nBottomLimit};
            if (!SensorToPixel(row))
                return;
            m_nBottomLimit = row.y - 1;
            m_bBottomLimitInPixels = true;
        }
        r.bottom = m_nBottomLimit;
    }
    r = Grown(r, 1);
    const SZoneSize maximum = MaximumZoneSize(r.right - r.left, r.bottom - r.top);
    for (int i = 0; i < kTrackerCount; ++i)
    {
        m_trackers[i].SetOuterLimit(AnchoredRect(r, i, maximum.cx, maximum.cy));
        m_trackers[i].SetInnerLimit(AnchoredRect(r, i, kMinimumZonePixels, kMinimumZonePixels));
    }
}

void CQelCornerZoneCtrl::GetGuideRect(RECT& rect)
{
    CQelZoneTracker* selected = m_selection.m_pTracker;
    const int tracker = selected ? static_cast<int>(selected - m_trackers) : -1;
    if (!IsValidTracker(tracker))
    {
        rect = CQelZoneTracker::rectNULL;
        return;
    }
    rect = selected->m_rcTrack;
    // The two sides on the pad's edges move inward, so the lines run along the zone's inner edges.
    const SCornerTracker& corner = kCorners[tracker];
    if (corner.anchorRight)
        rect.right -= 1;
    else
        rect.left += 1;
    if (corner.anchorBottom)
        rect.bottom -= 1;
    else
        rect.top += 1;
}

int CQelCornerZoneCtrl::ListHandles(SZoneHandle* entries, int max)
{
    if (max < kTrackerCount)
        return -1;
    for (int i = 0; i < kTrackerCount; ++i)
        entries[i] = {kTabOrder[i], &m_trackers[kTabOrder[i]]};
    return kTrackerCount;
}

void CQelCornerZoneCtrl::OnTrackerChanged()
{
    CQelZoneTracker* selected = m_selection.m_pTracker;
    const int tracker = selected ? static_cast<int>(selected - m_trackers) : -1;
    if (!IsValidTracker(tracker) || !selected->IsHandleEnabled(m_selection.m_nHandle))
        return;
    const RECT& r = selected->m_rcTrack;
    const SZoneSize margins = CornerMargins(m_rcBezelMargin, tracker);
    SZoneSize size = {r.right - r.left - margins.cx, r.bottom - r.top - margins.cy};
    if (!PixelDistToSensor(size))
        return;
    SCornerZoneValue& value = m_corners[RecordOf(tracker)];
    value.width = size.cx;
    value.height = size.cy;
    EnableApplyButtons(GetParent(), 1);
    StoreValue(m_pSettings);
}

int CQelCornerZoneCtrl::AttachSettings(CSettingsProps* settings)
{
    const int supported = CQelCtrl::AttachSettings(settings);
    if (settings)
    {
        const CPointingDevice& device = settings->Primary();
        const uint32_t flags = static_cast<uint32_t>(device.Property(kItemBottomLimitFlags));
        if ((flags & kBottomLimitFlagBits) == kBottomLimitFlagBits)
        {
            m_nBottomLimit = device.Property(kItemBottomLimitRow);
            m_bBottomLimitInPixels = false;
        }
    }
    return supported;
}

void CQelCornerZoneCtrl::ExchangeRecord(SCtrlValue& record, bool toRecord)
{
    if (toRecord)
        std::memcpy(&record, m_corners, sizeof(record));
    else
        std::memcpy(m_corners, &record, sizeof(record));
}

int CQelCornerZoneCtrl::LoadValue(CSettingsProps* settings)
{
    if (!m_dwIoctl)
        return 1;
    SCtrlValue record;
    ExchangeRecord(record, true);
    const int result = QelCtrlSettings::GetValue(settings, m_dwIoctl, &record, GetValueContext(settings));
    ExchangeRecord(record, false);
    m_bValueLoaded = 1;
    ValueToWindow();
    return result;
}

int CQelCornerZoneCtrl::StoreValue(CSettingsProps* settings)
{
    // Before a load the record holds nothing the device gave, so nothing is written.
    if (!m_dwIoctl || !m_bValueLoaded)
        return 0;
    SCtrlValue record;
    ExchangeRecord(record, true);
    return QelCtrlSettings::SetValue(settings, m_dwIoctl, &record, nullptr);
}

void CQelCornerZoneCtrl::SetFocus()
{
    wxPanel::SetFocus();
}

int CQelCornerZoneCtrl::IsEnabled()
{
    return wxPanel::IsEnabled() ? 1 : 0;
}

int CQelCornerZoneCtrl::IsZoneCtrl()
{
    return 1;
}

void CQelCornerZoneCtrl::OnLinkNotify(int /*code*/, void* /*value*/)
{
}

int CQelCornerZoneCtrl::LoadDefault(CSettingsProps* settings)
{
    int result = 1;
    if (!m_dwIoctl)
        Value() = 1;
    else
    {
        SCtrlValue record;
        ExchangeRecord(record, true);
        result = QelCtrlSettings::GetDefaultValue(settings, m_dwIoctl, &record, GetValueContext(settings));
        ExchangeRecord(record, false);
    }
    ValueToWindow();
    return result;
}

void CQelCornerZoneCtrl::ValueToWindow()
{
    static const int kTrackerOfRecord[kTrackerCount] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int record = 0; record < kTrackerCount; ++record)
    {
        const SCornerZoneValue& value = m_corners[record];
        SZoneSize size = {value.width, value.height};
        if (value.disabled)
            size = {kRemoveZone, kRemoveZone};
        OnMessage(kMsgSetCornerZone, reinterpret_cast<uint64_t>(&size), kTrackerOfRecord[record]);
    }
}

bool CQelCornerZoneCtrl::CornerRect(const SZoneSize& size, int tracker, bool bottomLimit, RECT& rect)
{
    if (size.cx == kRemoveZone && size.cy == kRemoveZone)
    {
        rect = CQelZoneTracker::rectNULL;
        return true;
    }
    SZoneSize pixels = size;
    if (!SensorDistToPixel(pixels))
        return false;
    const SZoneSize margins = CornerMargins(m_rcBezelMargin, tracker);
    const int32_t w = pixels.cx + margins.cx;
    const int32_t h = pixels.cy + margins.cy;
    RECT pad;
    GetPadRect(pad);
    const RECT p = Grown(pad, 1);
    rect = AnchoredRect(p, tracker, w, h);
    if (bottomLimit && m_nBottomLimit != 0 && kCorners[tracker].anchorBottom)
    {
        // The lower edge lies one pixel below the limit row, as the shortened pad's does.
        rect.top = m_nBottomLimit + p.top - 1 - h;
        rect.bottom = rect.top + h;
    }
    return true;
}

int CQelCornerZoneCtrl::PlaceTracker(int tracker, const RECT& rect)
{
    // A focused picture that loses a zone passes the focus on before the handle goes.
    if (CQelZoneTracker::IsRectNull(rect) && GetHandle() && FindFocus() == this)
        FocusNextSibling();
    if (!SetTrackerRect(&m_trackers[tracker], rect))
        return 0;
    Refresh();
    return 1;
}

int CQelCornerZoneCtrl::SetCornerZone(const SZoneSize& size, int tracker)
{
    if (!IsValidTracker(tracker))
        return 0;
    RECT rect;
    if (!CornerRect(size, tracker, true, rect))
        return 0;
    return PlaceTracker(tracker, rect);
}

int CQelCornerZoneCtrl::ShowCornerHandle(int show, int tracker)
{
    if (!IsValidTracker(tracker))
        return 0;
    SetHandleMask(&m_trackers[tracker], show ? 1 << tracker : 0);
    Refresh();
    return 1;
}

void CQelCornerZoneCtrl::PressAt(wxMouseEvent& event)
{
    // The dialog's focus handling still sees the press.
    event.Skip();
    const POINT point = {event.GetX(), event.GetY()};
    CQelZoneTracker* hit = FindTracker(point);
    if (hit && BeginHandleDrag(hit, point))
        return;
    int best = -1;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < kTrackerCount; ++i)
    {
        if (!m_trackers[i].IsHandleEnabled(i))
            continue;
        POINT centre;
        m_trackers[i].GetHandleCentre(centre, i);
        const float dx = static_cast<float>(point.x - centre.x);
        const float dy = static_cast<float>(point.y - centre.y);
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Only a strictly nearer handle wins, so the lowest tracker number takes a tie.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    if (best >= 0)
        SelectHandle({best, &m_trackers[best]});
}

void CQelCornerZoneCtrl::OnLButtonDown(wxMouseEvent& event)
{
    PressAt(event);
}

void CQelCornerZoneCtrl::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    UpdateEnableState();
    FocusFirstHandle({kTopLeft, &m_trackers[kTopLeft]}, {kBottomRight, &m_trackers[kBottomRight]});
}

// ---------------------------------------------------------------------------------------------
// CQelTapCornerZoneCtrl

CQelTapCornerZoneCtrl::CQelTapCornerZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelCornerZoneCtrl(key, manager)
{
    m_dwType = 23;
}

SZoneSize CQelTapCornerZoneCtrl::MaximumZoneSize(int32_t width, int32_t height) const
{
    const int32_t handle = m_trackers[0].m_nHandleLen;
    return {RoundHalfAway(width * 0.5 - handle), RoundHalfAway(height * 0.5 - handle)};
}

int CQelTapCornerZoneCtrl::LoadValue(CSettingsProps* settings)
{
    if (!m_dwIoctl)
        return 1;
    SCtrlValue record;
    ExchangeRecord(record, true);
    const int result = QelCtrlSettings::GetValue(settings, m_dwIoctl, &record, GetValueContext(settings));
    ExchangeRecord(record, false);
    // Plug-in bindings belong to the device whose buttons the dialog shows: the buddy when there
    // is one.
    int32_t device = -1;
    if (settings)
        device = settings->m_lSecondaryHandle != -1 ? settings->m_lSecondaryHandle : settings->Primary().m_lHandle;
    IRavlinAPI& api = PlugInAPI();
    const bool bound = IsGetActivePlugInBound(api);
    static const int kTrackerOfRecord[kTrackerCount] = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    for (int corner = 0; corner < kTrackerCount; ++corner)
    {
        const int tracker = kTrackerOfRecord[corner];
        SCtrlValue action = {};
        QelCtrlSettings::GetValue(settings, ActionSettingOf(tracker), &action, nullptr);
        const bool noPlugIn = bound && api.GetActivePlugIn(device, static_cast<TP_ZoneID>(PlugInZoneOf(tracker))) == -1;
        m_corners[corner].disabled = noPlugIn && action.w[0] == 1 ? 1 : 0;
    }
    m_bValueLoaded = 1;
    ValueToWindow();
    return result;
}

void CQelTapCornerZoneCtrl::OnLinkNotify(int code, void* /*value*/)
{
    if (code == kLinkReload)
        LoadValue(m_pSettings);
}

// ---------------------------------------------------------------------------------------------
// CQelRoundCornerZoneCtrl

CQelRoundCornerZoneCtrl::CQelRoundCornerZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelTapCornerZoneCtrl(key, manager)
{
    m_dwType = 27;
    for (int i = 0; i < kTrackerCount; ++i)
    {
        m_trackers[i].m_dwStyle = CRectTracker::kStyleHandlesOutside;
        m_trackers[i].m_nFlags = static_cast<int32_t>(m_dwVisibility);
        m_trackers[i].m_nHandleMask = 1 << i;
    }
    m_bRoundPad = 1;
}

int CQelRoundCornerZoneCtrl::CreateWindow(wxWindow* parent)
{
    if (!CQelCornerZoneCtrl::CreateWindow(parent))
        return 0;
    // Every press reaches the round picture's handler alone.
    Unbind(wxEVT_LEFT_DOWN, &CQelCornerZoneCtrl::OnLButtonDown, static_cast<CQelCornerZoneCtrl*>(this), GetId());
    Bind(wxEVT_LEFT_DOWN, &CQelRoundCornerZoneCtrl::OnLButtonDown, this, GetId());
    return 1;
}

void CQelRoundCornerZoneCtrl::DrawZones(wxDC& dc, const RECT& /*clientRect*/)
{
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    const wxColour zoneColour(128, 255, 128);
    for (int i = 0; i < kTrackerCount; ++i)
    {
        CQelZoneTracker& tracker = m_trackers[i];
        if (CQelZoneTracker::IsRectNull(tracker.m_rcTrack))
            continue;
        if (!tracker.HasHandles())
        {
            dc.SetPen(m_penZoneDisable);
            dc.SetBrush(m_brushZoneDisable);
        }
        else if (PtInRect(&tracker.m_rcTrack, m_ptFinger))
        {
            dc.SetPen(m_penFingerInZone);
            dc.SetBrush(m_brushFingerInZone);
        }
        else
        {
            dc.SetPen(m_penZone);
            dc.SetBrush(m_brushZone);
        }
        RECT copy = tracker.m_rcTrack;
        DrawRectInEllipse(dc, zoneColour, m_ellipse, copy, i);
        tracker.DrawHandles(dc, zoneColour);
    }
    dc.SetPen(pen);
    dc.SetBrush(brush);
}

int CQelRoundCornerZoneCtrl::SetCornerZone(const SZoneSize& size, int tracker)
{
    if (!IsValidTracker(tracker))
        return 0;
    RECT rect;
    if (!CornerRect(size, tracker, false, rect))
        return 0;
    if (!CQelZoneTracker::IsRectNull(rect))
    {
        // Before the first paint the ellipse is empty and refuses nothing.
        const POINT corners[] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                                 {rect.left, rect.bottom}};
        bool outside = true;
        for (const POINT& corner : corners)
            outside = outside && m_ellipse.Test(corner.x, corner.y) > 0;
        if (outside)
            return 0;
    }
    return PlaceTracker(tracker, rect);
}

void CQelRoundCornerZoneCtrl::OnLButtonDown(wxMouseEvent& event)
{
    PressAt(event);
}
