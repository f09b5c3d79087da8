#include "QelZoneCtrl.h"

#include "QelDescription.h"
#include "QelPacket.h"
#include "QelZoneTracker.h"
#include "RegistryKey.h"
#include "GuiLocker.h"
#include "SettingsProps.h"

#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
const wchar_t kPanelKey[] = L"Software\\Qelvaro\\RavlinCpl";

// HKLM "Software\Qelvaro\RavlinCpl" "DisplayBezel"; a missing key or value reads 0.
uint32_t ReadDisplayBezel()
{
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kPanelKey, 0, 0, 0))
        return 0;
    uint32_t value = 0;
    const uint32_t none = 0;
    key.GetDWORD(L"DisplayBezel", &value, &none);
    return value;
}
}  // namespace

CQelZoneCtrl::CQelZoneCtrl(CRegistryKey* key, CQelCtlMgr* manager)
    : wxPanel(),
      CQelVisibleCtrl(key),
      CQelCtrl(key, manager),
      m_timer(this, kGuideTimerId),
      m_pRepaintTarget(std::make_shared<std::atomic<CQelZoneCtrl*>>(this))
{
    m_ellipse.Init();
    if (!s_bDrawingToolsColoured)
        ColourDrawingTools();
    m_bAutoAspectRatio = GetDescriptionDWORD(key, L"AutoAspectRatio", 0) != 0 ? 1 : 0;
}

CQelZoneCtrl::~CQelZoneCtrl()
{
    m_timer.Stop();
    // Off the packet list first: once it returns no feed thread is inside OnDevicePacket.
    if (m_bShown && m_pSettings)
        m_pSettings->RemovePacketHandler(this);
    m_pRepaintTarget->store(nullptr);
}

int CQelZoneCtrl::CreateWindow(wxWindow* parent)
{
    if (!parent)
        return 0;
    const int id = s_iNextId++;
    const RECT rect = CQelVisibleCtrl::GetRect();
    if (!Create(parent, id, wxPoint(rect.left, rect.top), wxSize(rect.right - rect.left, rect.bottom - rect.top),
                wxBORDER_NONE | wxTAB_TRAVERSAL, wxPanelNameStr))
        return 0;
    Show(0);
    OnMessage(kMsgLoadPadGeometry, reinterpret_cast<uint64_t>(m_pSettings ? &m_pSettings->Primary() : nullptr), 0);
    OnMessage(kMsgSetDisplayBezel, ReadDisplayBezel() != 0 ? 1 : 0, 0);
    return 1;
}

void CQelZoneCtrl::BindSharedHandlers()
{
    const int id = GetId();
    Bind(wxEVT_MOTION, &CQelZoneCtrl::OnSetCursor, this, id);
    Bind(wxEVT_KEY_DOWN, &CQelZoneCtrl::OnKeyDown, this, id);
    Bind(wxEVT_PAINT, &CQelZoneCtrl::OnPaint, this, id);
    Bind(wxEVT_KILL_FOCUS, &CQelZoneCtrl::OnKillFocus, this, id);
    Bind(wxEVT_TIMER, &CQelZoneCtrl::OnTimer, this, kGuideTimerId);
}

int CQelZoneCtrl::Show(int show)
{
    // The pad is never mirrored: its left is the pad's left in every language.
    if (GetHandle())
        SetLayoutDirection(wxLayout_LeftToRight);
    const int wasShown = m_bShown;
    const int shown = CQelCtrl::Show(show);
    if (m_pSettings)
    {
        if (m_bShown && !wasShown)
            m_pSettings->AddPacketHandler(this);
        else if (!m_bShown && wasShown)
            m_pSettings->RemovePacketHandler(this);
    }
    return shown;
}

int CQelZoneCtrl::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    if (GetHandle())
        Enable(usable != 0);
    return usable;
}

// Runs on the device API's thread: it touches no window, it only moves the finger and hands a
// repaint to the GUI thread.
void CQelZoneCtrl::OnDevicePacket(IQelPacket* packet)
{
    std::unique_lock<std::mutex> lock(m_FingerLock);
    m_bMarkLeftRight = 0;
    int32_t fingerState = 0;
    int32_t extendedState = 0;
    if (packet)
    {
        packet->GetProperty(kPacketFingerState, &fingerState);
        packet->GetProperty(kPacketExtendedState, &extendedState);
    }
    const bool down = packet && ((fingerState & kFingerDown) || (extendedState & kExtendedFingerDown));
    if (!down)
    {
        if (m_ptFinger.x < 0 && m_ptFinger.y < 0)
            return;
        m_ptFinger = {-1, -1};
        lock.unlock();
        QueueRepaint();
        return;
    }
    POINT finger = {0, 0};
    packet->GetProperty(kPacketFingerX, &finger.x);
    packet->GetProperty(kPacketFingerY, &finger.y);
    if (extendedState & kExtendedFingerDown)
        m_bMarkLeftRight = 1;
    if (!SensorToPixel(finger))
        return;
    RECT pad;
    GetPadRect(pad);
    finger.x = std::max(pad.left, std::min(finger.x, pad.right - 1));
    finger.y = std::max(pad.top, std::min(finger.y, pad.bottom - 1));
    if (finger.x != m_ptFinger.x || finger.y != m_ptFinger.y)
    {
        m_ptFinger = finger;
        lock.unlock();
        QueueRepaint();
    }
}

void CQelZoneCtrl::QueueRepaint()
{
    if (m_bRepaintQueued.exchange(1) != 0)
        return;
    std::shared_ptr<std::atomic<CQelZoneCtrl*>> target = m_pRepaintTarget;
    wxGuiLocker::CallAfter([target] {
        CQelZoneCtrl* picture = target->load();
        if (!picture)
            return;
        picture->m_bRepaintQueued = 0;
        picture->Refresh();
    });
}

wxWindow* CQelZoneCtrl::GetWindow()
{
    return GetHandle() ? this : nullptr;
}

int CQelZoneCtrl::OnMessage(uint32_t message, uint64_t wParam, int64_t /*lParam*/)
{
    switch (message)
    {
    case kMsgLoadPadGeometry:
        LoadPadGeometry(reinterpret_cast<CPointingDevice*>(wParam));
        return 1;
    case kMsgSetDisplayBezel:
        SetDisplayBezel(static_cast<int>(wParam));
        return 1;
    default:
        return 0;
    }
}

void CQelZoneCtrl::OnTrackerChanged()
{
}

int CQelZoneCtrl::ReadValue(CSettingsProps* /*settings*/)
{
    return 0;
}

void CQelZoneCtrl::SetDisplayBezel(int flag)
{
    m_bDisplayBezel = flag;
}

void CQelZoneCtrl::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_TAB)
    {
        const SZoneHandle next = FindNextHandle(m_selection, event.ShiftDown());
        if (next.m_nHandle >= 0)
        {
            // Consumed even when the selection is refused.
            SelectHandle(next);
            return;
        }
        // Past the last (first) handle the dialog moves the focus on.
        event.Skip();
        Refresh();
        return;
    }
    if (key != WXK_LEFT && key != WXK_UP && key != WXK_RIGHT && key != WXK_DOWN)
    {
        event.Skip();
        return;
    }
    CQelZoneTracker* tracker = m_selection.m_pTracker;
    if (tracker && tracker->IsHandleEnabled(m_selection.m_nHandle))
    {
        tracker->NudgeHandle(m_selection.m_nHandle, key, 1);
        OnTrackerChanged();
    }
    Refresh();
}

void CQelZoneCtrl::OnTimer(wxTimerEvent& /*event*/)
{
    m_nGuidePhase = (m_nGuidePhase + 3) % 8;
    if (!GetHandle() || !IsShownOnScreen())
        return;
    wxClientDC dc(this);
    DrawGuideLines(dc);
    if (m_selection.m_pTracker)
        m_selection.m_pTracker->DrawHandles(dc, wxColour(128, 255, 128));
    // The markers stay away where the description leaves out frame and markers.
    if (!(m_dwConfigFlags & kConfigNoFrame))
    {
        int width = 0;
        int height = 0;
        GetClientSize(&width, &height);
        int32_t leftRightOnly = 0;
        {
            std::lock_guard<std::mutex> lock(m_FingerLock);
            leftRightOnly = m_bMarkLeftRight;
        }
        DrawRimMarkers(dc, RECT{0, 0, width, height}, leftRightOnly);
    }
}

void CQelZoneCtrl::OnKillFocus(wxFocusEvent& event)
{
    if (m_timer.IsRunning())
    {
        m_timer.Stop();
        m_bGuideTimer = 0;
        Refresh();
    }
    event.Skip();
}

void CQelZoneCtrl::FocusFirstHandle(const SZoneHandle& first, const SZoneHandle& last)
{
    const bool shift = wxGetKeyState(WXK_SHIFT);
    const bool keyHeld = wxGetKeyState(WXK_TAB) || wxGetKeyState(WXK_LEFT) || wxGetKeyState(WXK_UP) ||
                         wxGetKeyState(WXK_RIGHT) || wxGetKeyState(WXK_DOWN);
    SZoneHandle choice = m_selection;
    if (keyHeld || !choice.m_pTracker || !choice.m_pTracker->IsHandleEnabled(choice.m_nHandle))
    {
        choice = shift ? last : first;
        if (!choice.m_pTracker || !choice.m_pTracker->IsHandleEnabled(choice.m_nHandle))
            choice = FindNextHandle(choice, shift);
    }
    if (choice.m_nHandle >= 0 && SelectHandle(choice))
        return;
    // Nothing to select: the focus moves on to the following window, Shift or not.
    FocusNextSibling();
}

void CQelZoneCtrl::FocusNextSibling()
{
    if (!GetParent())
        return;
    if (wxWindow* next = GetNextSibling())
        next->SetFocus();
}

void CQelZoneCtrl::OnSetCursor(wxMouseEvent& event)
{
    const POINT point = {event.GetX(), event.GetY()};
    if (CQelZoneTracker* tracker = FindTracker(point))
        tracker->SetHandleCursor(this, 1, point);
    else
        SetCursor(wxCursor(wxCURSOR_ARROW));
    event.Skip();
}

bool CQelZoneCtrl::BeginHandleDrag(CQelZoneTracker* tracker, const POINT& point)
{
    if (!tracker)
        return false;
    const int handle = tracker->HitTestHandle(point);
    if (handle < 0 || handle >= CQelZoneTracker::kHandleCount)
        return false;
    SelectHandle({handle, tracker});
    // A press that comes while a drag lasts (a release the window never saw) binds nothing twice.
    if (!m_pDragTracker)
    {
        // Bound after the kinds' handlers, so served before them: motion goes to the drag alone.
        Bind(wxEVT_MOTION, &CQelZoneCtrl::OnMouseMove, this);
        Bind(wxEVT_LEFT_UP, &CQelZoneCtrl::OnLButtonUp, this);
    }
    else
        m_pDragTracker->m_nCurHandle = CQelZoneTracker::kHandleNone;
    tracker->BeginDrag(handle, this, point);
    tracker->m_nCurHandle = handle;
    m_pDragTracker = tracker;
    m_rcDragStart = tracker->m_rcTrack;
    Refresh();
    return true;
}

void CQelZoneCtrl::OnMouseMove(wxMouseEvent& event)
{
    if (m_pDragTracker)
        m_pDragTracker->DragTo(POINT{event.GetX(), event.GetY()});
}

void CQelZoneCtrl::OnLButtonUp(wxMouseEvent& event)
{
    SetCursor(wxCursor(wxCURSOR_ARROW));
    if (CQelZoneTracker* tracker = m_pDragTracker)
    {
        tracker->EndDrag();
        tracker->m_nCurHandle = CQelZoneTracker::kHandleNone;
        const RECT& now = tracker->m_rcTrack;
        if (now.left != m_rcDragStart.left || now.top != m_rcDragStart.top || now.right != m_rcDragStart.right ||
            now.bottom != m_rcDragStart.bottom)
            OnTrackerChanged();
    }
    m_rcDragStart = {0, 0, 0, 0};
    m_pDragTracker = nullptr;
    Unbind(wxEVT_MOTION, &CQelZoneCtrl::OnMouseMove, this);
    Unbind(wxEVT_LEFT_UP, &CQelZoneCtrl::OnLButtonUp, this);
    Refresh();
    event.Skip();
}

void CQelZoneCtrl::OnLButtonDown(wxMouseEvent& event)
{
    event.Skip();
}
