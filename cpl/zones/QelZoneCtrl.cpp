#include "QelZoneCtrl.h"

#include "QelDescription.h"
#include "QelPacket.h"
#include "QelZoneTracker.h"
#include "RegistryKey.h"
#include "SettingsProps.h"

#include <wx/event.h>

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
    : wxPanel(), CQelVisibleCtrl(key), CQelCtrl(key, manager), m_timer(this, kGuideTimerId)
{
    m_ellipse.Init();
    if (!s_bDrawingToolsColoured)
        ColourDrawingTools();
    m_bAutoAspectRatio = GetDescriptionDWORD(key, L"AutoAspectRatio", 0) != 0 ? 1 : 0;
}

CQelZoneCtrl::~CQelZoneCtrl()
{
    m_timer.Stop();
    if (m_bShown && m_pSettings)
        m_pSettings->RemovePacketHandler(this);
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

void CQelZoneCtrl::OnDevicePacket(IQelPacket* packet)
{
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
        Refresh();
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
        Refresh();
    }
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
