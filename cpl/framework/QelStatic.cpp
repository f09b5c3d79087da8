#include "QelStatic.h"

#include "Localizer.h"
#include "QelDescription.h"
#include "QelProps.h"
#include "SettingsProps.h"
#include "WinEmu.h"

#include <wx/colour.h>

int UpdateShowingCtrlEnableState(CQelCtrl* control)
{
    const int usable = control->EvaluateDependencies();
    if (wxWindow* window = control->GetWindow())
        window->Enable(!(control->m_dwVisibility & CQelCtrl::kVisibilityNoValue) && usable);
    return usable;
}

CQelStatic::CQelStatic(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelCtrl(key, manager), CQelLabeledCtrl(key), CQelVisibleCtrl(key)
{
    m_dwAlignment = GetDescriptionDWORD(key, L"Alignment", 1);
    m_dwStyle = GetDescriptionDWORD(key, L"Style", 0);
}

CQelStatic::~CQelStatic() = default;

wxString CQelStatic::CaptionText()
{
    if (m_dwCaptionID == kProductVersionCaption)
        return CQelProps::GetProductVersionText();
    if (m_dwCaptionID == kDeviceNameCaption && m_pSettings)
        return FormatDeviceName(m_pSettings->Primary(), 0);
    return GetCaption(this);
}

int CQelStatic::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported || !parent)
        return 0;
    const int id = s_iNextId++;
    const wxString caption = CaptionText();
    RECT rect = CQelVisibleCtrl::GetRect();
    const int width = parent->GetTextExtent(caption).GetWidth();
    const int rectWidth = rect.right - rect.left;
    long alignment = 0;
    if (m_dwAlignment == kAlignCentre)
        alignment = wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL;
    else if (m_dwAlignment == kAlignRight)
        alignment = wxALIGN_RIGHT;
    else if (width < rectWidth)
        rect.right = rect.left + width;
    if (m_dwAlignment == kAlignRight && width < rectWidth)
        rect.left = rect.right - width;
    CQelVisibleCtrl::SetRect(rect);
    const long border = (m_dwStyle & kStyleSunken) ? wxBORDER_SUNKEN : 0;
    if (!Create(parent, id, caption, wxPoint(rect.left, rect.top),
                wxSize(rect.right - rect.left, rect.bottom - rect.top), alignment | wxST_NO_AUTORESIZE | border))
    {
        QelMessageBox(HwndOf(this), L"Cannot Create Control", L"Error", wxOK);
        return 0;
    }
    m_bCreated = true;
    RefreshFont();
    SetForegroundColour(wxColour(static_cast<unsigned long>(m_dwTextColor)));
    CQelCtrl::Show(0);
    WrapLabel(this, caption, 0);
    return 1;
}

int CQelStatic::UpdateEnableState()
{
    return UpdateShowingCtrlEnableState(this);
}

wxWindow* CQelStatic::GetWindow()
{
    return m_bCreated ? this : nullptr;
}

void CQelStatic::OnLinkNotify(int code, void* value)
{
    if (code == 2 && value)
        SetForcedDisable(*static_cast<int32_t*>(value));
    else if (code == 3 && value && m_bCreated)
        SetLabel(wxString::Format(L"%d", *static_cast<int32_t*>(value)));
}

int CQelStatic::IsEmptyFrame()
{
    wxString caption = GetCaption(this);
    caption.Trim(true);
    return (caption.empty() && (m_dwStyle & kStyleSunken)) ? 1 : 0;
}
