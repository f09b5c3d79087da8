#include "QelIcon.h"

#include "ImageMgr.h"
#include "Localizer.h"
#include "QelDescription.h"
#include "QelStatic.h"
#include "WinEmu.h"

CQelIcon::CQelIcon(CRegistryKey* key, CQelCtlMgr* manager) : CQelCtrl(key, manager), CQelVisibleCtrl(key)
{
    m_dwIconButtonAction = GetDescriptionDWORD(key, L"IconButtonAction", 0);
    // The icon has no style value of its own: the action value doubles as it.
    m_dwWindowStyle = GetDescriptionDWORD(key, L"IconButtonAction", kDefaultStyle);
    m_Paths = ReadImagePaths(key);
}

CQelIcon::~CQelIcon() = default;

int CQelIcon::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported || !parent)
        return 0;
    const int id = s_iNextId++;
    const RECT rect = CQelVisibleCtrl::GetRect();
    if (Create(parent, id, wxNullBitmap, wxPoint(rect.left, rect.top),
               wxSize(rect.right - rect.left, rect.bottom - rect.top), static_cast<long>(m_dwWindowStyle)))
    {
        m_bCreated = true;
        SetImage(0);
    }
    else
        QelMessageBox(HwndOf(this), L"Cannot create control", L"Error", wxOK);
    CQelCtrl::Show(0);
    if (!m_bCreated)
        return 0;
    Bind(wxEVT_LEFT_UP, &CQelIcon::OnLButtonClk, this);
    Bind(wxEVT_LEFT_DCLICK, &CQelIcon::OnLButtonDblClk, this);
    return 1;
}

int CQelIcon::UpdateEnableState()
{
    return UpdateShowingCtrlEnableState(this);
}

void CQelIcon::OnLinkNotify(int /*code*/, void* value)
{
    SetImage(value ? *static_cast<int32_t*>(value) : 0);
}

wxWindow* CQelIcon::GetWindow()
{
    return m_bCreated ? this : nullptr;
}

void CQelIcon::SetImage(int32_t n)
{
    const int32_t count = static_cast<int32_t>(m_Paths.size());
    if (n < 0 || n >= count)
        return;
    m_lClickCounter = (n + 1) % count;
    if (n == m_lCurrentEntry)
        return;
    CImageMgr::GetInstance()->LoadImageByName(m_Paths[static_cast<size_t>(n)].c_str(), m_Bitmap);
    if (m_bCreated)
        SetBitmap(m_Bitmap);
    m_lCurrentEntry = n;
}

void CQelIcon::OnClick()
{
    if (m_dwActionType == 2 || m_dwActionType == kActionHelp)
    {
        RunAction(m_dwActionType, wxWindow::GetParent(), wxEmptyString);
        return;
    }
    const int32_t count = static_cast<int32_t>(m_Paths.size());
    if (count == 0)
        return;
    const int32_t k = m_lClickCounter;
    m_lClickCounter = k + 1;
    SetImage(k % count);
}

void CQelIcon::OnLButtonClk(wxMouseEvent& event)
{
    event.Skip();
    if (m_dwIconButtonAction == 1)
        OnClick();
}

void CQelIcon::OnLButtonDblClk(wxMouseEvent& event)
{
    event.Skip();
    if (m_dwIconButtonAction == 2)
        OnClick();
}
