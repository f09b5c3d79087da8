#include "QelOriginationZone.h"

#include "ImageMgr.h"
#include "QelBitmap.h"
#include "QelCtrlSettings.h"
#include "QelDescription.h"
#include "QelPacket.h"
#include "SettingsProps.h"
#include "ZoneDrawing.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/event.h>

#include <algorithm>
#include <cstring>
#include <memory>

const wxColour CQelOriginationZone::kHandleColour(0x80, 0xFF, 0x80);
const wxColour CQelEdgeRegionZone::kRegionColour(255, 128, 128);
const wxColour CQelEdgeRegionZone::kRegionHandleColour(0x80, 0x80, 0x80);

namespace
{
// Sides inclusive: a finger on the zone's border is in the zone.
bool OnOrInside(const RECT& rect, const POINT& point)
{
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}
}  // namespace

// ---- CQelOriginationZone ----

CQelOriginationZone::CQelOriginationZone(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelZoneCtrl(key, manager), m_Tracker(CQelZoneTracker::rectNULL, CRectTracker::kStyleHandlesOutside)
{
    m_Tracker.m_dwStyle = CRectTracker::kStyleHandlesOutside;
    m_Tracker.m_nHandleMask = kSideHandles;
    m_Tracker.m_nFlags = static_cast<int32_t>(m_dwVisibility);
    m_dwType = kTypeOrigination;
    m_Paths = ReadImagePaths(key);
}

CQelOriginationZone::~CQelOriginationZone() = default;

void CQelOriginationZone::BindHandlers()
{
    BindSharedHandlers();
    Bind(wxEVT_LEFT_DOWN, &CQelOriginationZone::OnLButtonDown, this, GetId());
    Bind(wxEVT_SET_FOCUS, &CQelOriginationZone::OnSetFocus, this, GetId());
}

int CQelOriginationZone::CreateWindow(wxWindow* parent)
{
    if (!CQelZoneCtrl::CreateWindow(parent))
        return 0;
    BindHandlers();
    return 1;
}

int CQelOriginationZone::AttachSettings(CSettingsProps* settings)
{
    m_pSettings = settings;
    if (m_dwIoctl)
        m_bSupported = QelCtrlSettings::IsSupported(settings, m_dwIoctl) ? 1 : 0;
    return m_bSupported;
}

namespace
{
bool ReadRecord(int (*read)(CSettingsProps*, uint32_t, SCtrlValue*, uint64_t*), CSettingsProps* settings,
                uint32_t id, SZoneRectRecord& record)
{
    SCtrlValue value = {};
    if (!read(settings, id, &value, nullptr))
        return false;
    // The value record carries the zone's record in its bytes.
    std::memcpy(static_cast<void*>(&record), &value, sizeof record);
    return true;
}
}  // namespace

int CQelOriginationZone::LoadValue(CSettingsProps* settings)
{
    if (!m_dwIoctl)
        return 1;
    const bool read = ReadRecord(&QelCtrlSettings::GetValue, settings, m_dwIoctl, m_Record);
    ValueToWindow();
    return read ? 1 : 0;
}

int CQelOriginationZone::LoadDefault(CSettingsProps* settings)
{
    if (!m_dwIoctl)
        return 1;
    const bool read = ReadRecord(&QelCtrlSettings::GetDefaultValue, settings, m_dwIoctl, m_Record);
    ValueToWindow();
    m_bValueLoaded = 1;
    return read ? 1 : 0;
}

int CQelOriginationZone::StoreValue(CSettingsProps* settings)
{
    if (!m_dwIoctl || !m_bValueLoaded)
        return 0;
    SCtrlValue value = {};
    std::memcpy(&value, &m_Record, sizeof m_Record);
    return QelCtrlSettings::SetValue(settings, m_dwIoctl, &value, nullptr);
}

void CQelOriginationZone::ValueToWindow()
{
    POINT corner = {m_Record.left, m_Record.top};
    SZoneSize size = {m_Record.width, m_Record.height};
    if (!SensorToPixel(corner) || !SensorDistToPixel(size))
        return;
    const RECT rect = {corner.x, corner.y, corner.x + size.cx, corner.y + size.cy};
    if (SetTrackerRect(&m_Tracker, rect))
        Refresh();
}

void CQelOriginationZone::OnTrackerChanged()
{
    const RECT& rect = m_Tracker.m_rcTrack;
    POINT corner = {rect.left, rect.top};
    SZoneSize size = {rect.right - rect.left, rect.bottom - rect.top};
    if (!PixelToSensor(corner) || !PixelDistToSensor(size))
        return;
    // The record's fields are 16 bits wide: larger sensor values are cut.
    m_Record.top = static_cast<uint16_t>(corner.y);
    m_Record.left = static_cast<uint16_t>(corner.x);
    m_Record.width = static_cast<uint16_t>(size.cx);
    m_Record.height = static_cast<uint16_t>(size.cy);
    EnableApplyButtons(GetParent(), 1);
    m_bValueLoaded = 1;
    StoreValue(m_pSettings);
}

void CQelOriginationZone::SetPadRect(const RECT& padRect)
{
    const int32_t width = padRect.right - padRect.left;
    const int32_t height = padRect.bottom - padRect.top;
    const RECT inner = {padRect.left + width / 3, padRect.top + height / 3, padRect.right - width / 3,
                        padRect.bottom - height / 3};
    // The rectangle is shown again from the record under the new limits.
    m_Tracker.m_rcTrack = CQelZoneTracker::rectNULL;
    m_Tracker.SetOuterLimit(padRect);
    m_Tracker.SetInnerLimit(inner);
    ValueToWindow();
}

int CQelOriginationZone::ListHandles(SZoneHandle* entries, int max)
{
    static const int kOrder[] = {CRectTracker::kHandleLeft, CRectTracker::kHandleTop, CRectTracker::kHandleRight,
                                 CRectTracker::kHandleBottom};
    const int count = static_cast<int>(sizeof(kOrder) / sizeof(kOrder[0]));
    if (!entries || max < count)
        return -1;
    for (int i = 0; i < count; ++i)
        entries[i] = {kOrder[i], &m_Tracker};
    return count;
}

void CQelOriginationZone::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    FocusFirstHandle({CRectTracker::kHandleLeft, &m_Tracker}, {CRectTracker::kHandleBottom, &m_Tracker});
}

void CQelOriginationZone::GetGuideRect(RECT& rect)
{
    rect = m_Tracker.m_rcTrack;
}

CQelZoneTracker* CQelOriginationZone::FindTracker(const POINT& point)
{
    if (!m_Tracker.HasHandles())
        return nullptr;
    RECT hit;
    m_Tracker.GetHitRect(hit);
    return PtInRect(&hit, point) ? &m_Tracker : nullptr;
}

void CQelOriginationZone::OnLButtonDown(wxMouseEvent& event)
{
    event.Skip();
    const POINT point = {event.GetX(), event.GetY()};
    if (CQelZoneTracker* tracker = FindTracker(point))
        BeginHandleDrag(tracker, point);
}

int CQelOriginationZone::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message != kMsgShowHandles)
        return CQelZoneCtrl::OnMessage(message, wParam, lParam);
    SetHandleMask(&m_Tracker, wParam ? m_nShownHandles : 0);
    Refresh();
    return 1;
}

void CQelOriginationZone::OnLinkNotify(int code, void* value)
{
    if (code == kNotifyForceDisable && value)
        SetForcedDisable(*static_cast<const int32_t*>(value));
}

int CQelOriginationZone::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    if (GetHandle())
        Enable(usable != 0);
    m_bEnabled = usable ? 1 : 0;
    OnMessage(kMsgShowHandles, usable ? 1 : 0, 0);
    Refresh();
    return usable;
}

void CQelOriginationZone::FollowFinger(IQelPacket* packet, bool clamp)
{
    std::unique_lock<std::mutex> lock(m_FingerLock);
    m_bMarkLeftRight = 0;
    int32_t fingerState = 0;
    if (packet)
        packet->GetProperty(kPacketFingerState, &fingerState);
    if (!(fingerState & kFingerDown))
    {
        if (m_ptFinger.x == -1 && m_ptFinger.y == -1)
            return;
        m_ptFinger = {-1, -1};
        lock.unlock();
        QueueRepaint();
        return;
    }
    POINT finger = {0, 0};
    packet->GetProperty(kPacketFingerX, &finger.x);
    packet->GetProperty(kPacketFingerY, &finger.y);
    if (!SensorToPixel(finger))
        return;
    if (clamp)
    {
        RECT pad;
        GetPadRect(pad);
        finger.x = std::max(pad.left, std::min(finger.x, pad.right - 1));
        finger.y = std::max(pad.top, std::min(finger.y, pad.bottom - 1));
    }
    if (finger.x == m_ptFinger.x && finger.y == m_ptFinger.y)
        return;
    m_ptFinger = finger;
    lock.unlock();
    QueueRepaint();
}

void CQelOriginationZone::OnDevicePacket(IQelPacket* packet)
{
    FollowFinger(packet, true);
}

void CQelOriginationZone::DrawPathImage(wxDC& dc, const RECT& rect)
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

void CQelOriginationZone::DrawZones(wxDC& dc, const RECT& /*clientRect*/)
{
    CKeepPenAndBrush keep(dc);
    RECT pad;
    GetPadRect(pad);
    const RECT zone = m_Tracker.m_rcTrack;
    const bool noHandles = (m_dwVisibility & kVisibilityNoHandles) != 0;
    POINT finger;
    {
        std::lock_guard<std::mutex> lock(m_FingerLock);
        finger = m_ptFinger;
    }
    if (!m_bEnabled || !wxPanel::IsEnabled() || noHandles)
    {
        dc.SetBrush(m_brushZoneDisable);
        dc.SetPen(m_penZoneDisable);
        DrawPathImage(dc, pad);
        FillZoneRect(dc, zone);
        if (!noHandles)
            m_Tracker.DrawHandles(dc, kHandleColour);
        return;
    }
    const bool lit = OnOrInside(zone, finger) && !(m_dwConfigFlags & kConfigNoFrame);
    dc.SetBrush(lit ? m_brushFingerInZone : m_brushZone);
    dc.SetPen(lit ? m_penFingerInZone : m_penZone);
    DrawPathImage(dc, pad);
    FillZoneRect(dc, zone);
    m_Tracker.DrawHandles(dc, kHandleColour);
}

// ---- CQelEdgeRegionZone ----

CQelEdgeRegionZone::CQelEdgeRegionZone(CRegistryKey* key, CQelCtlMgr* manager) : CQelOriginationZone(key, manager)
{
    m_dwType = kTypeEdgeRegion;
    m_Tracker.m_dwStyle = CRectTracker::kStyleHandlesOutside;
    m_Tracker.m_nHandleMask = kSideHandles;
    m_Tracker.m_nFlags = static_cast<int32_t>(m_dwVisibility);
}

int CQelEdgeRegionZone::CreateWindow(wxWindow* parent)
{
    return CQelOriginationZone::CreateWindow(parent);
}

void CQelEdgeRegionZone::OnDevicePacket(IQelPacket* packet)
{
    // The region runs to the window's border: the finger is not held on the pad.
    FollowFinger(packet, false);
}

void CQelEdgeRegionZone::DrawZones(wxDC& dc, const RECT& clientRect)
{
    CKeepPenAndBrush keep(dc);
    const RECT zone = m_Tracker.m_rcTrack;
    POINT finger;
    {
        std::lock_guard<std::mutex> lock(m_FingerLock);
        finger = m_ptFinger;
    }
    const bool enabled = !(m_dwVisibility & kVisibilityZonesDisabled) && wxPanel::IsEnabled();
    if (!enabled)
    {
        dc.SetBrush(m_brushZoneDisable);
        dc.SetPen(m_penZoneDisable);
    }
    else if (!(finger.x == -1 && finger.y == -1) && !OnOrInside(zone, finger))
    {
        dc.SetBrush(wxBrush(kRegionColour, wxBRUSHSTYLE_SOLID));
        dc.SetPen(m_penFingerInZone);
    }
    else
    {
        dc.SetBrush(wxBrush(kRegionColour, wxBRUSHSTYLE_FDIAGONAL_HATCH));
        dc.SetPen(m_penZone);
    }
    RECT client = clientRect;
    if (GetHandle())
    {
        int width = 0;
        int height = 0;
        GetClientSize(&width, &height);
        client = {0, 0, width, height};
    }
    FillZoneRect(dc, client);
    if (m_Paths.empty())
    {
        dc.SetBrush(m_brushTPSurface);
        FillZoneRect(dc, zone);
    }
    m_Tracker.DrawHandles(dc, kRegionHandleColour);
}
