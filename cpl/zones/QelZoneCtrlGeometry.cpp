// The picture's geometry: the pad rectangle, the conversions between sensor units and window
// pixels, the pad's extents and bezel read from the device, the aspect fit, the rules of the
// keyboard selection and the drawing tools every picture shares.
#include "QelZoneCtrl.h"

#include "PointingDevice.h"
#include "QelZoneTracker.h"

#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

bool CQelZoneCtrl::s_bDrawingToolsColoured = false;
wxPen CQelZoneCtrl::m_penZone;
wxBrush CQelZoneCtrl::m_brushZone;
wxPen CQelZoneCtrl::m_penZoneDisable;
wxBrush CQelZoneCtrl::m_brushZoneDisable;
wxPen CQelZoneCtrl::m_penFingerInZone;
wxBrush CQelZoneCtrl::m_brushFingerInZone;
wxPen CQelZoneCtrl::m_penHilight;
wxPen CQelZoneCtrl::m_penLight;
wxPen CQelZoneCtrl::m_penShadow;
wxPen CQelZoneCtrl::m_penDkShadow;
wxPen CQelZoneCtrl::m_penRim;
wxBrush CQelZoneCtrl::m_brushTPSurface;

namespace
{
// Symmetric rounding: half away from zero, in single precision as the pictures always did.
int32_t RoundHalfAway(float value)
{
    return static_cast<int32_t>(value > 0 ? value + 0.5f : value - 0.5f);
}

// The four sides of a rectangle read from consecutive properties (X min, Y min, X max, Y max).
struct SPadRectangle
{
    int32_t xMin;
    int32_t yMin;
    int32_t xMax;
    int32_t yMax;
};

SPadRectangle ReadPadRectangle(const CPointingDevice& device, uint32_t first)
{
    return {device.Property(first), device.Property(first + 1), device.Property(first + 2), device.Property(first + 3)};
}

// A usable device record: a touchpad with a handle and a device object.
bool IsUsableTouchPad(CPointingDevice* device)
{
    return device && device->m_lHandle != -1 && device->Get() &&
           device->Property(CQelZoneCtrl::kPropDeviceType) == CQelZoneCtrl::kDeviceTypeTouchPad;
}
}  // namespace

void CQelZoneCtrl::ColourDrawingTools()
{
    const wxColour zone(128, 255, 128);
    const wxColour disabled(192, 192, 192);
    m_penZone = wxPen(zone, 1, wxPENSTYLE_SOLID);
    m_brushZone = wxBrush(zone, wxBRUSHSTYLE_BDIAGONAL_HATCH);
    m_penZoneDisable = wxPen(disabled, 1, wxPENSTYLE_SOLID);
    m_brushZoneDisable = wxBrush(disabled, wxBRUSHSTYLE_BDIAGONAL_HATCH);
    m_penFingerInZone = wxPen(zone, 1, wxPENSTYLE_SOLID);
    m_brushFingerInZone = wxBrush(zone, wxBRUSHSTYLE_SOLID);
    m_penHilight = wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT), 1, wxPENSTYLE_SOLID);
    m_penLight = wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT), 1, wxPENSTYLE_SOLID);
    m_penShadow = wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), 1, wxPENSTYLE_SOLID);
    m_penDkShadow = wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW), 1, wxPENSTYLE_SOLID);
    m_penRim = wxPen(wxColour(0, 0, 0), 1, wxPENSTYLE_DOT);
    m_brushTPSurface = wxBrush(wxColour(128, 128, 128), wxBRUSHSTYLE_SOLID);
    s_bDrawingToolsColoured = true;
}

void CQelZoneCtrl::GetPadRect(RECT& rect)
{
    int width = 0;
    int height = 0;
    if (GetHandle())
        GetClientSize(&width, &height);
    else
    {
        // Before the window exists its client area is the described rectangle.
        const RECT described = CQelVisibleCtrl::GetRect();
        width = described.right - described.left;
        height = described.bottom - described.top;
    }
    rect = {kPadInset, kPadInset, width - kPadInset, height - kPadInset};
}

bool CQelZoneCtrl::SensorToPixel(POINT& point)
{
    if (m_nPadWidth == 0 || m_nPadHeight == 0)
        return false;
    RECT pad;
    GetPadRect(pad);
    const float x = static_cast<float>(point.x - m_ptPadOrigin.x) * static_cast<float>(pad.right - pad.left) /
                    static_cast<float>(m_nPadWidth);
    const float y = static_cast<float>(point.y - m_ptPadOrigin.y) * static_cast<float>(pad.bottom - pad.top) /
                    static_cast<float>(m_nPadHeight);
    point.x = RoundHalfAway(x) + pad.left;
    point.y = pad.bottom - RoundHalfAway(y);
    return true;
}

bool CQelZoneCtrl::SensorDistToPixel(SZoneSize& size)
{
    if (m_nPadWidth == 0 || m_nPadHeight == 0)
        return false;
    RECT pad;
    GetPadRect(pad);
    size.cx = RoundHalfAway(static_cast<float>(size.cx) * static_cast<float>(pad.right - pad.left) /
                            static_cast<float>(m_nPadWidth));
    size.cy = RoundHalfAway(static_cast<float>(size.cy) * static_cast<float>(pad.bottom - pad.top) /
                            static_cast<float>(m_nPadHeight));
    return true;
}

bool CQelZoneCtrl::PixelToSensor(POINT& point)
{
    if (m_nPadWidth == 0 || m_nPadHeight == 0)
        return false;
    RECT pad;
    GetPadRect(pad);
    // A pad rectangle without width or height has no pixel to convert from.
    if (pad.right == pad.left || pad.bottom == pad.top)
        return false;
    const float x = static_cast<float>(point.x - pad.left) * static_cast<float>(m_nPadWidth) /
                    static_cast<float>(pad.right - pad.left);
    const float y = static_cast<float>(point.y - pad.top) * static_cast<float>(m_nPadHeight) /
                    static_cast<float>(pad.bottom - pad.top);
    point.x = RoundHalfAway(x) + m_ptPadOrigin.x;
    point.y = (m_nPadHeight + m_ptPadOrigin.y) - RoundHalfAway(y);
    return true;
}

bool CQelZoneCtrl::PixelDistToSensor(SZoneSize& size)
{
    if (m_nPadWidth == 0 || m_nPadHeight == 0)
        return false;
    RECT pad;
    GetPadRect(pad);
    if (pad.right == pad.left || pad.bottom == pad.top)
        return false;
    size.cx = RoundHalfAway(static_cast<float>(size.cx) * static_cast<float>(m_nPadWidth) /
                            static_cast<float>(pad.right - pad.left));
    size.cy = RoundHalfAway(static_cast<float>(size.cy) * static_cast<float>(m_nPadHeight) /
                            static_cast<float>(pad.bottom - pad.top));
    return true;
}

int CQelZoneCtrl::LoadPadGeometry(CPointingDevice* device)
{
    if (!IsUsableTouchPad(device))
        return 0;
    const SPadRectangle sensor = ReadPadRectangle(*device, kPropSensorXMin);
    const SPadRectangle bezel = ReadPadRectangle(*device, kPropBezelXMin);
    SPadRectangle extents = sensor;
    if (m_bAutoAspectRatio && !(m_dwConfigFlags & kConfigSensorExtents))
        extents = bezel;
    m_ptPadOrigin = {extents.xMin, extents.yMin};
    m_nPadWidth = extents.xMax - extents.xMin;
    m_nPadHeight = extents.yMax - extents.yMin;
    if (m_bAutoAspectRatio)
        FitToPadAspect(device);
    else
    {
        SZoneSize leftTop = {bezel.xMin - sensor.xMin, sensor.yMax - bezel.yMax};
        SZoneSize rightBottom = {sensor.xMax - bezel.xMax, bezel.yMin - sensor.yMin};
        if (!SensorDistToPixel(leftTop) || !SensorDistToPixel(rightBottom))
            return 0;
        m_rcBezelMargin = {leftTop.cx, leftTop.cy, rightBottom.cx, rightBottom.cy};
    }
    RECT pad;
    GetPadRect(pad);
    SetPadRect(pad);
    return 1;
}

void CQelZoneCtrl::FitToPadAspect(CPointingDevice* device)
{
    if (!device || !device->Get() || !GetHandle())
        return;
    const SPadRectangle extents =
        ReadPadRectangle(*device, (m_dwConfigFlags & kConfigSensorExtents) ? kPropSensorXMin : kPropBezelXMin);
    const double xResolution = device->Property(kPropUnitsPerInchX);
    const double yResolution = device->Property(kPropUnitsPerInchY);
    const double ratio = (static_cast<double>(extents.xMax - extents.xMin) / xResolution) /
                         (static_cast<double>(extents.yMax - extents.yMin) / yResolution);
    // A resolution or an extent that reads 0 (or a reversed one) gives no ratio to fit to.
    if (!std::isfinite(ratio) || ratio <= 0)
        return;
    const wxPoint position = GetPosition();
    const wxSize size = GetSize();
    const int boxWidth = size.GetWidth() - 1;
    const int boxHeight = size.GetHeight() - 1;
    // A box of a pixel or less has no shape to keep.
    if (boxWidth <= 1 || boxHeight <= 1)
        return;
    // The computed side, kept within int before it is compared and divided by.
    const auto side = [](double value) { return value >= INT_MAX ? INT_MAX : static_cast<int>(value); };
    int newWidth;
    int newHeight;
    if (boxHeight < boxWidth)
    {
        newWidth = boxWidth;
        newHeight = side((1 / ratio) * boxWidth + 0.5);
        if (newHeight > boxHeight)
        {
            newWidth = static_cast<int>(static_cast<int64_t>(boxWidth) * boxHeight / newHeight);
            newHeight = boxHeight;
        }
    }
    else
    {
        newHeight = boxHeight;
        newWidth = side(boxHeight * ratio + 0.5);
        if (newWidth > boxWidth)
        {
            newHeight = static_cast<int>(static_cast<int64_t>(boxWidth) * boxHeight / newWidth);
            newWidth = boxWidth;
        }
    }
    SetSize(position.x + boxWidth / 2 - newWidth / 2, position.y + boxHeight / 2 - newHeight / 2, newWidth, newHeight);
    Refresh();
}

bool CQelZoneCtrl::SetTrackerRect(CQelZoneTracker* tracker, const RECT& rect)
{
    if (!tracker || !tracker->SetRect(rect))
        return false;
    Refresh();
    return true;
}

bool CQelZoneCtrl::SelectHandle(const SZoneHandle& selection)
{
    if (m_dwVisibility & kVisibilityNoHandles)
        return false;
    m_selection = selection;
    if (!m_timer.IsRunning())
    {
        m_timer.Start(kGuideTimerMilliseconds, wxTIMER_CONTINUOUS);
        m_bGuideTimer = 1;
    }
    if (GetHandle() && FindFocus() != this)
        wxPanel::SetFocus();
    Refresh();
    return true;
}

SZoneHandle CQelZoneCtrl::FindNextHandle(const SZoneHandle& current, bool backward)
{
    std::vector<SZoneHandle> entries(kMaxHandles);
    const int count = ListHandles(entries.data(), kMaxHandles);
    if (count <= 1)
        return SZoneHandle();
    int index = 0;
    while (index < count && entries[index].m_nHandle != current.m_nHandle)
        ++index;
    if (index == count)
        return SZoneHandle();
    const int step = backward ? -1 : 1;
    for (int steps = 1; steps < count; ++steps)
    {
        index += step;
        if (index < 0 || index >= count)
            break;
        if (entries[index].m_pTracker && entries[index].m_pTracker->IsHandleEnabled(entries[index].m_nHandle))
            return entries[index];
    }
    return SZoneHandle();
}

bool CQelZoneCtrl::IsFirstHandleSelected()
{
    std::vector<SZoneHandle> entries(kMaxHandles);
    const int count = ListHandles(entries.data(), kMaxHandles);
    for (int i = 0; i < count; ++i)
        if (entries[i].m_pTracker && entries[i].m_pTracker->IsHandleEnabled(entries[i].m_nHandle))
            return entries[i].m_nHandle == m_selection.m_nHandle;
    return false;
}

bool CQelZoneCtrl::IsLastHandleSelected()
{
    std::vector<SZoneHandle> entries(kMaxHandles);
    const int count = ListHandles(entries.data(), kMaxHandles);
    for (int i = count - 1; i >= 0; --i)
        if (entries[i].m_pTracker && entries[i].m_pTracker->IsHandleEnabled(entries[i].m_nHandle))
            return entries[i].m_nHandle == m_selection.m_nHandle;
    return false;
}

void CQelZoneCtrl::SetHandleMask(CQelZoneTracker* tracker, int mask)
{
    if (!tracker)
        return;
    tracker->m_nHandleMask = mask;
    if (GetHandle() && FindFocus() == this && tracker == m_selection.m_pTracker &&
        !tracker->IsHandleEnabled(m_selection.m_nHandle))
    {
        // As if Tab were pressed: the selection moves on, Shift held or not.
        wxKeyEvent tab(wxEVT_KEY_DOWN);
        tab.m_keyCode = WXK_TAB;
        tab.m_shiftDown = wxGetKeyState(WXK_SHIFT);
        tab.SetEventObject(this);
        OnKeyDown(tab);
    }
}
