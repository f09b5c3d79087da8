#include "QelGroupBox.h"

#include "Localizer.h"
#include "QelStatic.h"
#include "WinEmu.h"

CQelGroupBox::CQelGroupBox(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelCtrl(key, manager), CQelLabeledCtrl(key), CQelVisibleCtrl(key)
{
}

CQelGroupBox::~CQelGroupBox() = default;

int CQelGroupBox::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported || !parent)
        return 0;
    const int id = s_iNextId++;
    const wxString caption = m_dwCaptionID == kUntitledCaption ? wxString() : GetCaption(this);
    const RECT rect = CQelVisibleCtrl::GetRect();
    if (!Create(parent, id, caption, wxPoint(rect.left, rect.top),
                wxSize(rect.right - rect.left, rect.bottom - rect.top), 0))
    {
        QelMessageBox(HwndOf(this), L"Cannot create control", L"Error", wxOK);
        return 0;
    }
    m_bCreated = true;
    RefreshFont();
    CQelCtrl::Show(0);
    return 1;
}

int CQelGroupBox::UpdateEnableState()
{
    return UpdateShowingCtrlEnableState(this);
}

wxWindow* CQelGroupBox::GetWindow()
{
    return m_bCreated ? this : nullptr;
}
