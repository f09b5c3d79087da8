#include "QelScrollZoneCtrl.h"

#include "PointingDevice.h"
#include "QelCtrlSettings.h"
#include "RegistryKey.h"
#include "SettingsProps.h"
#include "ZoneDrawing.h"

#include <wx/dc.h>

namespace
{
void UseZoneColours(wxDC& dc, bool enabled)
{
    dc.SetBrush(enabled ? CQelZoneCtrl::m_brushZone : CQelZoneCtrl::m_brushZoneDisable);
    dc.SetPen(enabled ? CQelZoneCtrl::m_penZone : CQelZoneCtrl::m_penZoneDisable);
}
}  // namespace

// ---- CQelScrollZoneCtrl ----

CQelScrollZoneCtrl::CQelScrollZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager) : CQelEdgeZoneCtrl(key, manager)
{
    m_dwType = kTypeScroll;
    m_nImageIndex = 0;
    m_Tracker.m_nHandleMask = kStripHandles;
    m_lBottomLimit = 0;
    m_lValue[kWidth] = 0;
    m_lValue[kHeight] = 0;
}

int CQelScrollZoneCtrl::CreateWindow(wxWindow* parent)
{
    return CQelEdgeZoneCtrl::CreateWindow(parent);
}

uint32_t CQelScrollZoneCtrl::ReadPegletModeFunction()
{
    CRegistryKey key(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh", 1);
    uint32_t value = 0;
    const uint32_t none = 0;
    key.GetDWORD(L"PegletModeFunction", &value, &none);
    return value;
}

bool CQelScrollZoneCtrl::IsScrollOn(uint32_t id)
{
    SCtrlValue value = {};
    QelCtrlSettings::GetValue(m_pSettings, id, &value, nullptr);
    return value.w[0] != 0;
}

int CQelScrollZoneCtrl::AttachSettings(CSettingsProps* settings)
{
    m_pSettings = settings;
    if (m_dwIoctl)
        m_bSupported = QelCtrlSettings::IsSupported(settings, m_dwIoctl) ? 1 : 0;
    if (const int32_t top = ReadButtonAreaTop())
        m_lBottomLimitSensor = top;
    return m_bSupported;
}

void CQelScrollZoneCtrl::SetPadRect(const RECT& padRect)
{
    const uint32_t peglet = ReadPegletModeFunction();
    LayOutBottomLimit(padRect);
    const int32_t bottom = m_lBottomLimit ? m_lBottomLimit : padRect.bottom;
    // Left and top lie just outside the pad, so they never move.
    const RECT outer = {padRect.left - 1, padRect.top - 1, padRect.right, bottom};
    int32_t innerWidth = (padRect.right - padRect.left) / 3;
    int32_t innerHeight = (padRect.bottom - padRect.top) / (m_lBottomLimit ? 4 : 3);
    if (peglet & kPegletWholePad)
        innerWidth = innerHeight = 0;
    const RECT inner = {outer.left, outer.top, outer.left + innerWidth, outer.top + innerHeight};
    const RECT kept = m_Tracker.m_rcTrack;
    m_Tracker.m_rcTrack = CQelZoneTracker::rectNULL;
    m_Tracker.SetOuterLimit(outer);
    m_Tracker.SetInnerLimit(inner);
    m_Tracker.SetRect(kept);
}

int32_t CQelScrollZoneCtrl::ButtonAreaHeight()
{
    if (!m_lBottomLimit)
        return 0;
    POINT row = {0, m_lBottomLimit};
    if (!PixelToSensor(row))
        return 0;
    return row.y - m_ptPadOrigin.y;
}

bool CQelScrollZoneCtrl::ApplyStrips(int32_t width, int32_t height, bool storeFlags)
{
    if (width == kEmptyStrip || height == kEmptyStrip)
    {
        m_Tracker.SetRect(CQelZoneTracker::rectNULL);
        Refresh();
        return true;
    }
    // The stored height counts from the sensor's bottom edge; on the picture the strip starts at
    // the top of the button area, so the area's height comes off here as reading back adds it.
    SZoneSize size = {width, height - ButtonAreaHeight()};
    if (!SensorDistToPixel(size))
        return false;
    const RECT& limit = m_Tracker.m_rcOuterLimit;
    RECT rect = limit;
    rect.right = limit.right - (size.cx + m_rcBezelMargin.right);
    rect.bottom = limit.bottom - (size.cy + m_rcBezelMargin.bottom);
    if (!m_Tracker.SetRect(rect))
        return false;
    if (storeFlags)
        StoreStripFlags();
    Refresh();
    return true;
}

void CQelScrollZoneCtrl::StoreStripFlags()
{
    const RECT& rect = m_Tracker.m_rcTrack;
    const RECT& limit = m_Tracker.m_rcOuterLimit;
    SCtrlValue value = {};
    value.w[0] = limit.right - rect.right <= 1 ? 1 : 0;
    QelCtrlSettings::SetValue(m_pSettings, kVerticalStripEmpty, &value, nullptr);
    value = {};
    value.w[0] = limit.bottom - rect.bottom <= 1 ? 1 : 0;
    QelCtrlSettings::SetValue(m_pSettings, kHorizontalStripEmpty, &value, nullptr);
}

void CQelScrollZoneCtrl::SetStripHandle(int show, int handle)
{
    int32_t bit = 0;
    if (handle == CRectTracker::kHandleRight)
        bit = kRightHandleBit;
    else if (handle == CRectTracker::kHandleBottom)
        bit = kBottomHandleBit;
    else
        return;
    int32_t mask = m_Tracker.m_nHandleMask;
    mask = show ? (mask | bit) : (mask & ~bit);
    const int32_t both = kRightHandleBit | kBottomHandleBit;
    mask = (mask & both) == both ? (mask | kCornerHandleBit) : (mask & ~kCornerHandleBit);
    SetHandleMask(&m_Tracker, mask);
    Refresh();
}

int CQelScrollZoneCtrl::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message)
    {
    case kMsgSetEdge:
        ApplyStrips(UnpackZoneValue(wParam), static_cast<int32_t>(lParam), true);
        return 1;
    case kMsgShowHandles:
        SetStripHandle(wParam ? 1 : 0, static_cast<int>(lParam));
        return 1;
    default:
        return CQelZoneCtrl::OnMessage(message, wParam, lParam);
    }
}

int CQelScrollZoneCtrl::LoadValue(CSettingsProps* settings)
{
    int result = 1;
    if (m_dwIoctl)
    {
        SCtrlValue value = {};
        result = QelCtrlSettings::GetValue(settings, m_dwIoctl, &value, nullptr);
        if (result)
        {
            m_lValue[kWidth] = value.w[0];
            m_lValue[kHeight] = value.w[1];
        }
        m_bValueLoaded = 1;
    }
    if (settings && settings->Primary().Property(kPropVerticalStripOnly))
        OnMessage(kMsgShowHandles, 0, CRectTracker::kHandleRight);
    ValueToWindow();
    return result;
}

void CQelScrollZoneCtrl::ValueToWindow()
{
    OnMessage(kMsgSetEdge, PackZoneValue(m_lValue[kWidth]), m_lValue[kHeight]);
}

int CQelScrollZoneCtrl::LoadDefault(CSettingsProps* settings)
{
    int result = 1;
    if (!m_dwIoctl)
        Value() = 1;
    else
    {
        SCtrlValue value = {};
        result = QelCtrlSettings::GetDefaultValue(settings, m_dwIoctl, &value, nullptr);
        if (result)
        {
            m_lValue[kWidth] = value.w[0];
            m_lValue[kHeight] = value.w[1];
        }
    }
    ValueToWindow();
    return result;
}

int CQelScrollZoneCtrl::StoreValue(CSettingsProps* settings)
{
    if (!m_dwIoctl || !m_bValueLoaded)
        return 0;
    SCtrlValue value = {};
    value.w[0] = m_lValue[kWidth];
    value.w[1] = m_lValue[kHeight];
    return QelCtrlSettings::SetValue(settings, m_dwIoctl, &value, nullptr);
}

void CQelScrollZoneCtrl::OnTrackerChanged()
{
    if (!m_pSettings)
        return;
    const RECT& rect = m_Tracker.m_rcTrack;
    if (CQelZoneTracker::IsRectNull(rect))
        return;
    const RECT& limit = m_Tracker.m_rcOuterLimit;
    SZoneSize size = {limit.right - rect.right - m_rcBezelMargin.right,
                      limit.bottom - rect.bottom - m_rcBezelMargin.bottom};
    if (!PixelDistToSensor(size))
        return;
    StoreStripFlags();
    size.cy += ButtonAreaHeight();
    m_lValue[kWidth] = size.cx;
    m_lValue[kHeight] = size.cy;
    EnableApplyButtons(GetParent(), 1);
    StoreValue(m_pSettings);
}

int CQelScrollZoneCtrl::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    Enable(usable != 0);
    if (!usable)
        SetHandleMask(&m_Tracker, 0);
    else
    {
        const bool vertical = IsScrollOn(kVerticalScrollOn);
        const bool horizontal = IsScrollOn(kHorizontalScrollOn);
        int32_t mask = 0;
        if (vertical && horizontal)
            mask = kStripHandles;
        else if (vertical)
            mask = kRightHandleBit;
        else if (horizontal)
            mask = kBottomHandleBit;
        SetHandleMask(&m_Tracker, mask);
        if (m_dwIoctl)
        {
            SCtrlValue value = {};
            if (QelCtrlSettings::GetValue(m_pSettings, m_dwIoctl, &value, nullptr))
            {
                m_lValue[kWidth] = value.w[0];
                m_lValue[kHeight] = value.w[1];
            }
        }
        ValueToWindow();
    }
    Refresh();
    return usable;
}

void CQelScrollZoneCtrl::OnLinkNotify(int /*code*/, void* /*value*/)
{
    if (m_Paths.empty())
        return;
    const bool horizontal = IsScrollOn(kHorizontalScrollOn);
    const bool vertical = IsScrollOn(kVerticalScrollOn);
    m_nImageIndex = (horizontal ? 1 : 0) + (vertical ? 2 : 0);
    Refresh();
}

void CQelScrollZoneCtrl::DrawZones(wxDC& dc, const RECT& /*clientRect*/)
{
    RECT pad;
    GetPadRect(pad);
    DrawPathImage(dc, pad);
    const RECT track = m_Tracker.m_rcTrack;
    if (CQelZoneTracker::IsRectNull(track))
        return;
    CKeepPenAndBrush keep(dc);
    RECT area = pad;
    if (m_dwConfigFlags & kConfigNoFrame)
    {
        area.left -= 1;
        area.top -= 1;
    }
    if (m_lBottomLimit)
        area.bottom = m_lBottomLimit;
    const RECT rightStrip = {track.right - 1, area.top, area.right, area.bottom};
    const RECT bottomStrip = {area.left, track.bottom - 1, area.right, area.bottom};
    const bool right = m_Tracker.IsHandleEnabled(CRectTracker::kHandleRight);
    const bool bottom = m_Tracker.IsHandleEnabled(CRectTracker::kHandleBottom);
    if ((!right && !bottom) || (m_dwVisibility & (kVisibilityZonesDisabled | kVisibilityNoHandles)))
    {
        UseZoneColours(dc, false);
        FillZoneRect(dc, bottomStrip);
        FillZoneRect(dc, rightStrip);
    }
    else if (right != bottom)
    {
        UseZoneColours(dc, false);
        FillZoneRect(dc, right ? bottomStrip : rightStrip);
        UseZoneColours(dc, true);
        FillZoneRect(dc, right ? rightStrip : bottomStrip);
    }
    else
    {
        UseZoneColours(dc, true);
        FillZoneRect(dc, rightStrip);
        FillZoneRect(dc, bottomStrip);
    }
    // No highlight while the finger is in the button area.
    if (!(m_dwConfigFlags & kConfigNoFrame) && (!m_lBottomLimit || FingerSnapshot(nullptr).y < m_lBottomLimit))
        DrawFingerHighlight(dc, track, area);
    if (!(m_dwVisibility & kVisibilityNoHandles))
        m_Tracker.DrawHandles(dc, kHandleColour);
}

// ---- CQelRoundScrollZoneCtrl ----

CQelRoundScrollZoneCtrl::CQelRoundScrollZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelScrollZoneCtrl(key, manager)
{
    m_dwType = kTypeRoundScroll;
    m_Tracker.m_nHandleMask = kStripHandles;
    m_bRoundPad = 1;
}

int CQelRoundScrollZoneCtrl::CreateWindow(wxWindow* parent)
{
    // The same handlers as the plain scroll picture; connecting them twice would run a press twice.
    return CQelScrollZoneCtrl::CreateWindow(parent);
}

int CQelRoundScrollZoneCtrl::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message)
    {
    case kMsgSetEdge:
        SetStripsFromValue(UnpackZoneValue(wParam), static_cast<int32_t>(lParam));
        return 1;
    case kMsgShowHandles:
        ShowStripHandle(wParam ? 1 : 0, static_cast<int>(lParam));
        return 1;
    default:
        return CQelScrollZoneCtrl::OnMessage(message, wParam, lParam);
    }
}

void CQelRoundScrollZoneCtrl::SetStripsFromValue(int32_t width, int32_t height)
{
    ApplyStrips(width, height, false);
}

void CQelRoundScrollZoneCtrl::ShowStripHandle(int show, int handle)
{
    SetStripHandle(show, handle);
}

void CQelRoundScrollZoneCtrl::DrawZones(wxDC& dc, const RECT& clientRect)
{
    const bool right = m_Tracker.IsHandleEnabled(CRectTracker::kHandleRight);
    const bool bottom = m_Tracker.IsHandleEnabled(CRectTracker::kHandleBottom);
    if (right && bottom)
    {
        CQelEdgeZoneCtrl::DrawZones(dc, clientRect);
        return;
    }
    const RECT track = m_Tracker.m_rcTrack;
    if (CQelZoneTracker::IsRectNull(track))
        return;
    CKeepPenAndBrush keep(dc);
    RECT rightStrip = {track.right - 1, clientRect.top, clientRect.right, clientRect.bottom};
    RECT bottomStrip = {clientRect.left, track.bottom - 1, clientRect.right, clientRect.bottom};
    const bool noHandles = (m_dwVisibility & kVisibilityNoHandles) != 0;
    if ((!right && !bottom) || noHandles)
    {
        UseZoneColours(dc, false);
        DrawRectInEllipse(dc, kHandleColour, m_ellipse, rightStrip, 8);
        DrawRectInEllipse(dc, kHandleColour, m_ellipse, bottomStrip, 8);
    }
    else
    {
        UseZoneColours(dc, true);
        DrawRectInEllipse(dc, kHandleColour, m_ellipse, right ? rightStrip : bottomStrip, 8);
        UseZoneColours(dc, false);
        DrawRectInEllipse(dc, kHandleColour, m_ellipse, right ? bottomStrip : rightStrip, 8);
    }
    DrawFingerHighlight(dc, track, clientRect);
    if (!noHandles)
        m_Tracker.DrawHandles(dc, kHandleColour);
}

// ---- CQelScrollZoneVertCtrl ----

CQelScrollZoneVertCtrl::CQelScrollZoneVertCtrl(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelEdgeZoneCtrl(key, manager)
{
    m_dwType = kTypeScrollVert;
    m_bVerticalOn = 1;
}

int CQelScrollZoneVertCtrl::CreateWindow(wxWindow* parent)
{
    return CQelEdgeZoneCtrl::CreateWindow(parent);
}

int CQelScrollZoneVertCtrl::AttachSettings(CSettingsProps* settings)
{
    m_pSettings = settings;
    // Without a setting only the capability decides, as for every control without one.
    m_bSupported = !m_dwIoctl || QelCtrlSettings::IsSupported(settings, m_dwIoctl) ? 1 : 0;
    if (m_bSupported)
        m_bSupported = settings && settings->Primary().Property(kPropVerticalStripOnly) ? 1 : 0;
    return m_bSupported;
}

int CQelScrollZoneVertCtrl::LoadValue(CSettingsProps*)
{
    return 1;
}

int CQelScrollZoneVertCtrl::StoreValue(CSettingsProps*)
{
    return 0;
}

void CQelScrollZoneVertCtrl::ValueToWindow()
{
}

int CQelScrollZoneVertCtrl::LoadDefault(CSettingsProps*)
{
    return 1;
}

int CQelScrollZoneVertCtrl::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == kMsgShowHandles)
    {
        m_bVerticalOn = wParam ? 1 : 0;
        Refresh();
        return 1;
    }
    return CQelEdgeZoneCtrl::OnMessage(message, wParam, lParam);
}

int CQelScrollZoneVertCtrl::UpdateEnableState()
{
    if (m_dwVisibility & kVisibilityZonesDisabled)
    {
        Enable(false);
        return 0;
    }
    const int usable = EvaluateDependencies();
    Enable(usable != 0);
    SCtrlValue value = {};
    QelCtrlSettings::GetValue(m_pSettings, CQelScrollZoneCtrl::kVerticalScrollOn, &value, nullptr);
    m_bVerticalOn = value.w[0] != 0 ? 1 : 0;
    return usable;
}

void CQelScrollZoneVertCtrl::OnDevicePacket(IQelPacket* packet)
{
    if (IsPlainFingerDown(packet))
        return;
    CQelZoneCtrl::OnDevicePacket(packet);
}

void CQelScrollZoneVertCtrl::DrawZones(wxDC& dc, const RECT& /*clientRect*/)
{
    RECT pad;
    GetPadRect(pad);
    // The tracker stays empty, so the strip right of it is the whole pad.
    const RECT track = m_Tracker.m_rcTrack;
    CKeepPenAndBrush keep(dc);
    if (m_bVerticalOn || !(m_dwVisibility & kVisibilityZonesDisabled))
    {
        UseZoneColours(dc, m_bVerticalOn != 0);
        FillZoneRect(dc, {track.right - 1, pad.top, pad.right, pad.bottom});
        if (m_bVerticalOn)
            DrawFingerHighlight(dc, track, pad);
        return;
    }
    UseZoneColours(dc, true);
    FillZoneRect(dc, {pad.left, track.bottom - 1, pad.right, pad.bottom});
    DrawFingerHighlight(dc, track, pad);
}
