// Weak stand-ins for the picture window's painting, focus and mouse handlers, so that the picture
// kinds link and run their own logic before the window half is in this tree. The real definitions
// replace them as soon as they exist.
#include "QelZoneCtrl.h"
#include "QelZoneTracker.h"

#include <wx/dcclient.h>

#define QEL_STAND_IN __attribute__((weak))

QEL_STAND_IN void CQelZoneCtrl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    int width = 0;
    int height = 0;
    GetClientSize(&width, &height);
    DrawZones(dc, {0, 0, width, height});
}

QEL_STAND_IN void CQelZoneCtrl::OnTimer(wxTimerEvent&)
{
    m_nGuidePhase = (m_nGuidePhase + 3) % 8;
}

QEL_STAND_IN void CQelZoneCtrl::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
}

QEL_STAND_IN void CQelZoneCtrl::OnSetCursor(wxMouseEvent& event)
{
    event.Skip();
}

QEL_STAND_IN void CQelZoneCtrl::OnLButtonDown(wxMouseEvent& event)
{
    event.Skip();
}

QEL_STAND_IN bool CQelZoneCtrl::BeginHandleDrag(CQelZoneTracker*, const POINT&)
{
    return false;
}

QEL_STAND_IN void CQelZoneCtrl::FocusFirstHandle(const SZoneHandle& first, const SZoneHandle&)
{
    SelectHandle(first);
}

QEL_STAND_IN void CQelZoneCtrl::DrawRectInEllipse(wxDC&, const wxColour&, const CZoneEllipse&, RECT&, int)
{
}

QEL_STAND_IN void CQelZoneCtrl::DrawTrackerInEllipse(CQelZoneTracker*, wxDC&, const wxColour&, const CZoneEllipse&)
{
}
