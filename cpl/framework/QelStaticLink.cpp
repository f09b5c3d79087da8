#include "QelStaticLink.h"

#include "Localizer.h"
#include "QelDescription.h"
#include "QelStatic.h"
#include "WinEmu.h"

#include <wx/colour.h>
#include <wx/utils.h>

CQelStaticLink::CQelStaticLink(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelCtrl(key, manager), CQelLabeledCtrl(key), CQelVisibleCtrl(key)
{
    m_dwAlignment = GetDescriptionDWORD(key, L"Alignment", 1);
    m_dwStyle = GetDescriptionDWORD(key, L"Style", 0);
    m_dwInitialPageIndex = GetDescriptionDWORD(key, L"InitialPageIndex", 0);
    m_dwActionType = GetDescriptionDWORD(key, L"ActionType", 0);
    m_dwUnderlineLinkStyle = GetDescriptionDWORD(key, L"UnderlineLinkStyle", 0);
    m_dwUnvisitedLinkColor = GetDescriptionDWORD(key, L"UnvisitedLinkColor", 0xFF0000);
    m_dwVisitedLinkColor = GetDescriptionDWORD(key, L"VisitedLinkColor", 0x800080);
}

CQelStaticLink::~CQelStaticLink() = default;

long CQelStaticLink::AlignmentStyle(uint32_t alignment)
{
    switch (alignment)
    {
    case 0:
    case 1:
        return wxHL_ALIGN_LEFT;
    case 2:
        return wxHL_ALIGN_CENTRE;
    case 3:
        return wxHL_ALIGN_RIGHT;
    default:
        return 0;
    }
}

int CQelStaticLink::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported || !parent)
        return 0;
    const int id = s_iNextId++;
    const wxString label = GetCaption(this);
    if (m_strActionPath.empty())
        m_strActionPath = label.ToStdWstring();
    const RECT rect = CQelVisibleCtrl::GetRect();
    const long border = (m_dwStyle & 1) ? wxBORDER_SUNKEN : 0;
    if (!Create(parent, id, label, wxString(m_strActionPath), wxPoint(rect.left, rect.top),
                wxSize(rect.right - rect.left, rect.bottom - rect.top), AlignmentStyle(m_dwAlignment) | border))
    {
        QelMessageBox(HwndOf(this), L"Cannot Create Control", L"Error", wxOK);
        return 0;
    }
    m_bCreated = true;
    RefreshFont();
    CQelCtrl::Show(0);
    SetNormalColour(wxColour(static_cast<unsigned long>(m_dwUnvisitedLinkColor)));
    SetVisitedColour(wxColour(static_cast<unsigned long>(m_dwVisitedLinkColor)));
    Bind(wxEVT_HYPERLINK, &CQelStaticLink::OnClicked, this);
    return 1;
}

int CQelStaticLink::UpdateEnableState()
{
    return UpdateShowingCtrlEnableState(this);
}

wxWindow* CQelStaticLink::GetWindow()
{
    return m_bCreated ? this : nullptr;
}

void CQelStaticLink::OnClicked(wxHyperlinkEvent& event)
{
    wxBusyCursor busy;
    if (m_dwActionType == 0)
        event.Skip();
    else if (m_dwActionType == 1 || m_dwActionType == 2)
        RunAction(m_dwActionType, wxWindow::GetParent(), wxEmptyString);
}
