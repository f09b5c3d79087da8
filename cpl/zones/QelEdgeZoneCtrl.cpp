#include "QelEdgeZoneCtrl.h"

#include "ImageMgr.h"
#include "PointingDevice.h"
#include "QelBitmap.h"
#include "QelCtrlSettings.h"
#include "QelDescription.h"
#include "QelPacket.h"
#include "SettingsProps.h"
#include "ZoneDrawing.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/event.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <mutex>

const wxColour CQelEdgeZoneCtrl::kHandleColour(0x80, 0xFF, 0x80);

bool IsPlainFingerDown(IQelPacket* packet)
{
    if (!packet)
        return false;
    int32_t fingerState = 0;
    int32_t extendedState = 0;
    packet->GetProperty(CQelZoneCtrl::kPacketFingerState, &fingerState);
    packet->GetProperty(CQelZoneCtrl::kPacketExtendedState, &extendedState);
    return !(extendedState & CQelZoneCtrl::kExtendedFingerDown) && (fingerState & CQelZoneCtrl::kFingerDown);
}

// ---- CQelEdgeZoneCtrl ----

CQelEdgeZoneCtrl::CQelEdgeZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelZoneCtrl(key, manager), m_Tracker(CQelZoneTracker::rectNULL, 0)
{
    m_Tracker.m_dwStyle = CQelZoneTracker::kStyleHandlesInside;
    m_Tracker.m_nHandleMask = CQelZoneTracker::kAllHandles;
    m_Tracker.m_nFlags = static_cast<int32_t>(m_dwVisibility);
    m_dwType = kTypeEdge;
    m_Paths = ReadImagePaths(key);
}

CQelEdgeZoneCtrl::~CQelEdgeZoneCtrl() = default;

void CQelEdgeZoneCtrl::BindEdgeHandlers()
{
    BindSharedHandlers();
    Bind(wxEVT_LEFT_DOWN, &CQelEdgeZoneCtrl::OnLButtonDown, this, GetId());
    Bind(wxEVT_SET_FOCUS, &CQelEdgeZoneCtrl::OnSetFocus, this, GetId());
}

int CQelEdgeZoneCtrl::CreateWindow(wxWindow* parent)
{
    if (!CQelZoneCtrl::CreateWindow(parent))
        return 0;
    BindEdgeHandlers();
    return 1;
}

int32_t CQelEdgeZoneCtrl::ReadButtonAreaTop()
{
    if (!m_pSettings)
        return 0;
    CPointingDevice& device = m_pSettings->Primary();
    if ((static_cast<uint32_t>(device.Property(kItemButtonMode)) & kButtonAreaBits) != kButtonAreaBits)
        return 0;
    return device.Property(kItemLeftButtonZoneTop);
}

void CQelEdgeZoneCtrl::RecordToValue(SCtrlValue& value) const
{
    value = {};
    for (int i = 0; i < kRecordWords; ++i)
        value.w[i] = m_lValue[i];
}

void CQelEdgeZoneCtrl::ValueToRecord(const SCtrlValue& value)
{
    for (int i = 0; i < kRecordWords; ++i)
        m_lValue[i] = value.w[i];
}

int CQelEdgeZoneCtrl::AttachSettings(CSettingsProps* settings)
{
    m_pSettings = settings;
    if (m_dwIoctl)
    {
        m_bSupported = QelCtrlSettings::IsSupported(settings, m_dwIoctl) ? 1 : 0;
        SCtrlValue value = {};
        if (QelCtrlSettings::GetValue(settings, m_dwIoctl, &value, nullptr))
            ValueToRecord(value);
    }
    if (const int32_t top = ReadButtonAreaTop())
        m_lBottomLimitSensor = top;
    return m_bSupported;
}

int CQelEdgeZoneCtrl::LoadValue(CSettingsProps* settings)
{
    if (!m_dwIoctl)
        return 1;
    SCtrlValue value = {};
    const int result = QelCtrlSettings::GetValue(settings, m_dwIoctl, &value, nullptr);
    if (result)
        ValueToRecord(value);
    m_bValueLoaded = 1;
    ValueToWindow();
    return result;
}

int CQelEdgeZoneCtrl::LoadDefault(CSettingsProps* settings)
{
    int result = 1;
    if (!m_dwIoctl)
        Value() = 1;
    else
    {
        SCtrlValue value = {};
        result = QelCtrlSettings::GetDefaultValue(settings, m_dwIoctl, &value, nullptr);
        if (result)
            ValueToRecord(value);
    }
    ValueToWindow();
    return result;
}

int CQelEdgeZoneCtrl::StoreValue(CSettingsProps* settings)
{
    if (!m_dwIoctl || !m_bValueLoaded)
        return 0;
    SCtrlValue value;
    RecordToValue(value);
    return QelCtrlSettings::SetValue(settings, m_dwIoctl, &value, nullptr);
}

void CQelEdgeZoneCtrl::ValueToWindow()
{
    OnMessage(kMsgSetEdge, PackZoneValue(m_lValue[kTop]), CRectTracker::kHandleTop);
    OnMessage(kMsgSetEdge, PackZoneValue(m_lValue[kBottom]), CRectTracker::kHandleBottom);
    OnMessage(kMsgSetEdge, PackZoneValue(m_lValue[kLeft]), CRectTracker::kHandleLeft);
    OnMessage(kMsgSetEdge, PackZoneValue(m_lValue[kRight]), CRectTracker::kHandleRight);
}

int CQelEdgeZoneCtrl::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message)
    {
    case kMsgSetEdge:
        SetEdge(UnpackZoneValue(wParam), static_cast<int>(lParam), false);
        return 1;
    case kMsgShowHandles:
        SetHandleMask(&m_Tracker, wParam ? CQelZoneTracker::kAllHandles : 0);
        Refresh();
        return 1;
    default:
        return CQelZoneCtrl::OnMessage(message, wParam, lParam);
    }
}

bool CQelEdgeZoneCtrl::SetEdge(int32_t position, int handle, bool roundLimit)
{
    if (position == kEmptyStrip)
    {
        m_Tracker.SetRect(CQelZoneTracker::rectNULL);
        Refresh();
        return true;
    }
    if (handle < CRectTracker::kHandleTop || handle > CRectTracker::kHandleLeft)
        return false;
    SZoneSize distance = {position, position};
    if (!SensorDistToPixel(distance))
        return false;
    RECT limit = m_Tracker.m_rcOuterLimit;
    if (roundLimit || handle == CRectTracker::kHandleTop)
        limit.top += m_rcBezelMargin.top;
    if (roundLimit || handle == CRectTracker::kHandleLeft)
        limit.left += m_rcBezelMargin.left;
    if (roundLimit || handle == CRectTracker::kHandleRight)
        limit.right -= m_rcBezelMargin.right;
    if (roundLimit || handle == CRectTracker::kHandleBottom)
        limit.bottom -= m_rcBezelMargin.bottom;
    RECT rect = CQelZoneTracker::IsRectNull(m_Tracker.m_rcTrack) ? limit : m_Tracker.m_rcTrack;
    switch (handle)
    {
    case CRectTracker::kHandleTop:
        rect.top = limit.top + distance.cy;
        break;
    case CRectTracker::kHandleRight:
        rect.right = limit.right - distance.cx;
        break;
    case CRectTracker::kHandleBottom:
        rect.bottom = limit.bottom - distance.cy;
        break;
    default:
        rect.left = limit.left + distance.cx;
        break;
    }
    return SetTrackerRect(&m_Tracker, rect);
}

void CQelEdgeZoneCtrl::SetPadRect(const RECT& padRect)
{
    LayOutBottomLimit(padRect);
    const int32_t bottom = m_lBottomLimit ? m_lBottomLimit : padRect.bottom;
    const RECT outer = {padRect.left, padRect.top, padRect.right, bottom};
    const int32_t width = outer.right - outer.left;
    const int32_t height = outer.bottom - outer.top;
    RECT inner;
    inner.left = outer.left + (3 * width) / 8;
    inner.top = outer.top + (3 * height) / 8;
    inner.right = inner.left + width / 4;
    inner.bottom = inner.top + height / 4;
    // New limits for a rectangle that may not fit them: the strips are set again from the value.
    const RECT kept = m_Tracker.m_rcTrack;
    m_Tracker.m_rcTrack = CQelZoneTracker::rectNULL;
    m_Tracker.SetOuterLimit(outer);
    m_Tracker.SetInnerLimit(inner);
    m_Tracker.SetRect(kept);
}

void CQelEdgeZoneCtrl::LayOutBottomLimit(const RECT& padRect)
{
    // The button area's top as a row, converted afresh at every layout; a row outside the pad is
    // no limit.
    m_lBottomLimit = 0;
    if (m_lBottomLimitSensor)
    {
        POINT row = {0, m_lBottomLimitSensor};
        if (SensorToPixel(row) && row.y > padRect.top && row.y < padRect.bottom)
            m_lBottomLimit = row.y;
    }
}

RECT CQelEdgeZoneCtrl::CutPadRect(const RECT& padRect) const
{
    RECT cut = padRect;
    if (m_lBottomLimit)
        cut.bottom = m_lBottomLimit;
    return cut;
}

void CQelEdgeZoneCtrl::OnTrackerChanged()
{
    if (!m_pSettings)
        return;
    const RECT& rect = m_Tracker.m_rcTrack;
    if (CQelZoneTracker::IsRectNull(rect))
        return;
    const RECT& limit = m_Tracker.m_rcOuterLimit;
    SZoneSize leftTop = {rect.left - limit.left - m_rcBezelMargin.left, rect.top - limit.top - m_rcBezelMargin.top};
    SZoneSize rightBottom = {limit.right - rect.right - m_rcBezelMargin.right,
                             limit.bottom - rect.bottom - m_rcBezelMargin.bottom};
    int32_t flags = 0;
    if (rect.left == limit.left)
        flags |= kLeftDisabled;
    if (rect.right == limit.right)
        flags |= kRightDisabled;
    if (rect.bottom == limit.bottom)
        flags |= kBottomDisabled;
    if (rect.top == limit.top)
        flags |= kTopDisabled;
    if (!PixelDistToSensor(leftTop) || !PixelDistToSensor(rightBottom))
        return;
    m_lValue[kTop] = leftTop.cy;
    m_lValue[kBottom] = rightBottom.cy;
    m_lValue[kLeft] = leftTop.cx;
    m_lValue[kRight] = rightBottom.cx;
    m_lValue[kDisableFlags] = flags;
    StoreValue(m_pSettings);
    EnableApplyButtons(GetParent(), 1);
}

int CQelEdgeZoneCtrl::ListHandles(SZoneHandle* entries, int max)
{
    static const int kOrder[] = {CRectTracker::kHandleTop, CRectTracker::kHandleLeft, CRectTracker::kHandleRight,
                                 CRectTracker::kHandleBottom};
    const int count = static_cast<int>(sizeof(kOrder) / sizeof(kOrder[0]));
    if (!entries || max < count)
        return -1;
    for (int i = 0; i < count; ++i)
        entries[i] = {kOrder[i], &m_Tracker};
    return count;
}

void CQelEdgeZoneCtrl::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    FocusFirstHandle({CRectTracker::kHandleTop, &m_Tracker}, {CRectTracker::kHandleBottom, &m_Tracker});
}

void CQelEdgeZoneCtrl::OnLButtonDown(wxMouseEvent& event)
{
    event.Skip();
    const POINT point = {event.GetX(), event.GetY()};
    if (BeginHandleDrag(&m_Tracker, point))
        return;
    float nearest = FLT_MAX;
    int chosen = CRectTracker::kHandleNone;
    for (int handle = 0; handle < CQelZoneTracker::kHandleCount; ++handle)
    {
        if (!m_Tracker.IsHandleEnabled(handle))
            continue;
        POINT centre;
        m_Tracker.GetHandleCentre(centre, handle);
        const float dx = static_cast<float>(centre.x - point.x);
        const float dy = static_cast<float>(centre.y - point.y);
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < nearest)
        {
            nearest = distance;
            chosen = handle;
        }
    }
    if (chosen != CRectTracker::kHandleNone)
        SelectHandle({chosen, &m_Tracker});
}

CQelZoneTracker* CQelEdgeZoneCtrl::FindTracker(const POINT& point)
{
    if (!m_Tracker.HasHandles())
        return nullptr;
    RECT hit;
    m_Tracker.GetHitRect(hit);
    return PtInRect(&hit, point) ? &m_Tracker : nullptr;
}

void CQelEdgeZoneCtrl::GetGuideRect(RECT& rect)
{
    GetPadRect(rect);
    const RECT& track = m_Tracker.m_rcTrack;
    switch (m_selection.m_nHandle)
    {
    case CRectTracker::kHandleTopLeft:
        rect.left = track.left;
        rect.top = track.top;
        break;
    case CRectTracker::kHandleTopRight:
        rect.right = track.right;
        rect.top = track.top;
        break;
    case CRectTracker::kHandleBottomRight:
        rect.right = track.right;
        rect.bottom = track.bottom;
        break;
    case CRectTracker::kHandleBottomLeft:
        rect.left = track.left;
        rect.bottom = track.bottom;
        break;
    case CRectTracker::kHandleTop:
        rect.top = track.top;
        break;
    case CRectTracker::kHandleRight:
        rect.right = track.right;
        break;
    case CRectTracker::kHandleBottom:
        rect.bottom = track.bottom;
        break;
    case CRectTracker::kHandleLeft:
        rect.left = track.left;
        break;
    default:
        break;
    }
}

POINT CQelEdgeZoneCtrl::FingerSnapshot(int32_t* markLeftRight)
{
    // The packets write the finger on the device API's thread.
    std::lock_guard<std::mutex> lock(m_FingerLock);
    if (markLeftRight)
        *markLeftRight = m_bMarkLeftRight;
    return m_ptFinger;
}

void CQelEdgeZoneCtrl::DrawFingerHighlight(wxDC& dc, const RECT& rect, const RECT& area)
{
    int32_t markLeftRight = 0;
    const POINT finger = FingerSnapshot(&markLeftRight);
    int horizontal = CRectTracker::kHandleNone;
    int vertical = CRectTracker::kHandleNone;
    if (m_Tracker.IsHandleEnabled(CRectTracker::kHandleRight) && finger.x >= rect.right)
        horizontal = CRectTracker::kHandleRight;
    else if (m_Tracker.IsHandleEnabled(CRectTracker::kHandleLeft) && finger.x >= 0 && finger.x <= rect.left)
        horizontal = CRectTracker::kHandleLeft;
    if (m_Tracker.IsHandleEnabled(CRectTracker::kHandleBottom) && finger.y >= rect.bottom)
        vertical = CRectTracker::kHandleBottom;
    else if (m_Tracker.IsHandleEnabled(CRectTracker::kHandleTop) && finger.y >= 0 && finger.y <= rect.top)
        vertical = CRectTracker::kHandleTop;

    if (m_bRoundPad)
    {
        // The round pad marks the side's chord instead of a band.
        for (const int side : {horizontal, vertical})
            if (side != CRectTracker::kHandleNone)
                m_ellipse.GetEdgeChord(rect, side, 1);
        return;
    }
    CKeepPenAndBrush keep(dc);
    dc.SetPen(m_penFingerInZone);
    dc.SetBrush(m_brushFingerInZone);
    const RECT rightStrip = {rect.right - 1, area.top, area.right, area.bottom};
    if (horizontal == CRectTracker::kHandleRight)
        FillZoneRect(dc, rightStrip);
    else if (horizontal == CRectTracker::kHandleLeft)
        FillZoneRect(dc, {area.left, area.top, rect.left + 1, area.bottom});
    if (vertical == CRectTracker::kHandleBottom)
        FillZoneRect(dc, {area.left, rect.bottom - 1, area.right, area.bottom});
    else if (vertical == CRectTracker::kHandleTop)
        FillZoneRect(dc, {area.left, area.top, area.right, rect.top + 1});
    if (markLeftRight)
        FillZoneRect(dc, rightStrip);
}

void CQelEdgeZoneCtrl::DrawZones(wxDC& dc, const RECT& clientRect)
{
    RECT track = m_Tracker.m_rcTrack;
    if (CQelZoneTracker::IsRectNull(track))
        return;
    CKeepPenAndBrush keep(dc);
    const bool noHandles = !m_Tracker.HasHandles();
    if (m_bRoundPad)
    {
        dc.DrawEllipse(clientRect.left, clientRect.top, clientRect.right - clientRect.left,
                       clientRect.bottom - clientRect.top);
        dc.SetBrush(m_brushTPSurface);
        DrawRectInEllipse(dc, kHandleColour, m_ellipse, track, 8);
        DrawFingerHighlight(dc, m_Tracker.m_rcTrack, clientRect);
        const bool disabled = noHandles || (m_dwVisibility & kVisibilityNoHandles);
        dc.SetBrush(disabled ? m_brushZoneDisable : m_brushZone);
        dc.SetPen(disabled ? m_penZoneDisable : m_penZone);
        if (m_dwVisibility & kVisibilityNoHandles)
            return;
        DrawTrackerInEllipse(&m_Tracker, dc, kHandleColour, m_ellipse);
        return;
    }
    RECT pad;
    GetPadRect(pad);
    const RECT cut = CutPadRect(pad);
    const bool disabled =
        noHandles || (m_dwVisibility & kVisibilityNoHandles) || (m_dwVisibility & kVisibilityZonesDisabled);
    dc.SetBrush(disabled ? m_brushZoneDisable : m_brushZone);
    dc.SetPen(disabled ? m_penZoneDisable : m_penZone);
    FillZoneRect(dc, cut);
    // With a Path list the inner area keeps the zone colour too.
    if (m_Paths.empty())
    {
        dc.SetBrush(m_brushTPSurface);
        FillZoneRect(dc, track);
    }
    if (!(m_dwConfigFlags & kConfigNoFrame))
        DrawFingerHighlight(dc, track, cut);
    if (!(m_dwVisibility & kVisibilityNoHandles))
        m_Tracker.DrawHandles(dc, kHandleColour);
}

void CQelEdgeZoneCtrl::DrawPathImage(wxDC& dc, const RECT& rect)
{
    if (m_nImageIndex < 0 || static_cast<size_t>(m_nImageIndex) >= m_Paths.size())
        return;
    if (!CImageMgr::s_pInstance)
        CImageMgr::s_pInstance = new CImageMgr();
    if (!CImageMgr::s_pInstance->LoadImageByName(m_Paths[static_cast<size_t>(m_nImageIndex)].c_str(), m_bmpPath) ||
        !m_bmpPath.IsOk())
        return;
    wxMemoryDC source(m_bmpPath);
    dc.Blit(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, &source, 0, 0, wxCOPY, false);
}

void CQelEdgeZoneCtrl::OnDevicePacket(IQelPacket* packet)
{
    int32_t extendedState = 0;
    if (packet)
        packet->GetProperty(kPacketExtendedState, &extendedState);
    // The finger stays where it was drawn.
    if (extendedState & kExtendedFingerDown)
        return;
    CQelZoneCtrl::OnDevicePacket(packet);
}

int CQelEdgeZoneCtrl::UpdateEnableState()
{
    int usable = 0;
    if (m_dwVisibility & kVisibilityZonesDisabled)
        Enable(false);
    else
    {
        usable = EvaluateDependencies();
        Enable(usable != 0);
        OnMessage(kMsgShowHandles, usable ? 1 : 0, 0);
        if (m_dwIoctl)
        {
            SCtrlValue value = {};
            if (QelCtrlSettings::GetValue(m_pSettings, m_dwIoctl, &value, nullptr))
                ValueToRecord(value);
        }
        ValueToWindow();
    }
    Refresh();
    return usable;
}

void CQelEdgeZoneCtrl::SetFocus()
{
    wxPanel::SetFocus();
}

int CQelEdgeZoneCtrl::IsEnabled()
{
    return wxPanel::IsEnabled() ? 1 : 0;
}

int CQelEdgeZoneCtrl::IsZoneCtrl()
{
    return 1;
}

// ---- CQelRoundEdgeZoneCtrl ----

CQelRoundEdgeZoneCtrl::CQelRoundEdgeZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager) : CQelEdgeZoneCtrl(key, manager)
{
    m_dwType = kTypeRoundEdge;
    m_Tracker.m_dwStyle = CQelZoneTracker::kStyleHandlesInside;
    m_bRoundPad = 1;
    m_Tracker.m_nFlags = static_cast<int32_t>(m_dwVisibility);
}

int CQelRoundEdgeZoneCtrl::CreateWindow(wxWindow* parent)
{
    if (!CQelEdgeZoneCtrl::CreateWindow(parent))
        return 0;
    // The round pad's own timer handler replaces the base's.
    Unbind(wxEVT_TIMER, &CQelZoneCtrl::OnTimer, static_cast<CQelZoneCtrl*>(this), kGuideTimerId);
    Bind(wxEVT_TIMER, &CQelRoundEdgeZoneCtrl::OnTimerTick, this, kGuideTimerId);
    return 1;
}

int CQelRoundEdgeZoneCtrl::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message)
    {
    case kMsgSetEdge:
        SetEdgeFromValue(UnpackZoneValue(wParam), static_cast<int>(lParam));
        return 1;
    case kMsgShowHandles:
        ShowHandles(wParam ? 1 : 0);
        return 1;
    default:
        return CQelEdgeZoneCtrl::OnMessage(message, wParam, lParam);
    }
}

void CQelRoundEdgeZoneCtrl::OnTimerTick(wxTimerEvent& event)
{
    m_nGuidePhase = (m_nGuidePhase + 3) % 8;
    OnTimer(event);
}

void CQelRoundEdgeZoneCtrl::SetEdgeFromValue(int32_t position, int handle)
{
    SetEdge(position, handle, true);
}

void CQelRoundEdgeZoneCtrl::ShowHandles(int show)
{
    SetHandleMask(&m_Tracker, show ? CQelZoneTracker::kAllHandles : 0);
    Refresh();
}

// ---- CQelEdgeZoneVertCtrl ----

CQelEdgeZoneVertCtrl::CQelEdgeZoneVertCtrl(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelZoneCtrl(key, manager), m_Tracker(CQelZoneTracker::rectNULL, 0)
{
    m_dwType = kTypeEdgeVert;
}

CQelEdgeZoneVertCtrl::~CQelEdgeZoneVertCtrl() = default;

int CQelEdgeZoneVertCtrl::CreateWindow(wxWindow* parent)
{
    if (!CQelZoneCtrl::CreateWindow(parent))
        return 0;
    BindSharedHandlers();
    Bind(wxEVT_LEFT_DOWN, &CQelZoneCtrl::OnLButtonDown, this, GetId());
    return 1;
}

int CQelEdgeZoneVertCtrl::AttachSettings(CSettingsProps* settings)
{
    m_pSettings = settings;
    // Without a setting only the capability decides, as for every control without one.
    m_bSupported = !m_dwIoctl || QelCtrlSettings::IsSupported(settings, m_dwIoctl) ? 1 : 0;
    if (m_bSupported)
        m_bSupported = settings && settings->Primary().Property(CQelEdgeZoneCtrl::kPropVerticalStripOnly) ? 1 : 0;
    return m_bSupported;
}

int CQelEdgeZoneVertCtrl::LoadValue(CSettingsProps* settings)
{
    if (!m_dwIoctl)
        return 1;
    SCtrlValue value = {};
    const int result = QelCtrlSettings::GetValue(settings, m_dwIoctl, &value, nullptr);
    for (int i = 0; i < CQelEdgeZoneCtrl::kRecordWords; ++i)
        m_lValue[i] = value.w[i];
    m_bValueLoaded = 1;
    return result;
}

int CQelEdgeZoneVertCtrl::StoreValue(CSettingsProps*)
{
    return 0;
}

int CQelEdgeZoneVertCtrl::LoadDefault(CSettingsProps*)
{
    return 1;
}

int CQelEdgeZoneVertCtrl::UpdateEnableState()
{
    if (m_dwVisibility & kVisibilityZonesDisabled)
    {
        Enable(false);
        return 0;
    }
    const int usable = EvaluateDependencies();
    Enable(usable != 0);
    return usable;
}

void CQelEdgeZoneVertCtrl::OnDevicePacket(IQelPacket* packet)
{
    if (IsPlainFingerDown(packet))
        return;
    CQelZoneCtrl::OnDevicePacket(packet);
}

CQelZoneTracker* CQelEdgeZoneVertCtrl::FindTracker(const POINT&)
{
    return nullptr;
}

void CQelEdgeZoneVertCtrl::DrawZones(wxDC&, const RECT&)
{
}

void CQelEdgeZoneVertCtrl::SetPadRect(const RECT&)
{
}

void CQelEdgeZoneVertCtrl::GetGuideRect(RECT&)
{
}

int CQelEdgeZoneVertCtrl::ListHandles(SZoneHandle*, int)
{
    return 0;
}

void CQelEdgeZoneVertCtrl::SetFocus()
{
    wxPanel::SetFocus();
}

int CQelEdgeZoneVertCtrl::IsEnabled()
{
    return wxPanel::IsEnabled() ? 1 : 0;
}

int CQelEdgeZoneVertCtrl::IsZoneCtrl()
{
    return 1;
}
