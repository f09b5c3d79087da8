#include "QelBitmap.h"

#include "DisplayMgr.h"
#include "ImageMgr.h"
#include "Localizer.h"
#include "QelDescription.h"
#include "QelStatic.h"
#include "WinEmu.h"

#include <wx/image.h>

#include <cwchar>
#include <memory>

std::vector<std::wstring> ReadImagePaths(CRegistryKey* key)
{
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[kDescriptionTextBytes / sizeof(wchar_t)]());
    std::vector<std::wstring> paths;
    SplitString(GetDescriptionString(key, L"Path", buffer.get(), kDescriptionTextBytes, L""), L' ', paths);
    return paths;
}

namespace
{
void SetRectToBitmap(CQelVisibleCtrl* control, const wxBitmap& bitmap)
{
    RECT rect = control->GetRect();
    rect.right = rect.left + (bitmap.IsOk() ? bitmap.GetWidth() : 0);
    rect.bottom = rect.top + (bitmap.IsOk() ? bitmap.GetHeight() : 0);
    control->SetRect(rect);
}
}  // namespace

CQelBitmap::CQelBitmap(CRegistryKey* key, CQelCtlMgr* manager) : CQelCtrl(key, manager), CQelVisibleCtrl(key)
{
    m_dwBitmapButtonAction = GetDescriptionDWORD(key, L"BitmapButtonAction", 0);
    m_dwStyle = GetDescriptionDWORD(key, L"Style", 0);
    m_dwImageType = GetDescriptionDWORD(key, L"ImageType", 0);
    m_dwScaleType = 0;
    if (CDisplayMgr::Instance().m_iScaling)
        m_dwScaleType = GetDescriptionDWORD(key, L"ScaleType", m_dwImageType == 1 ? 1 : 0);
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[kDescriptionTextBytes / sizeof(wchar_t)]());
    m_Record.m_strText = GetDescriptionString(key, L"ImageResource", buffer.get(), kDescriptionTextBytes, L"");
    m_Paths = ReadImagePaths(key);
}

CQelBitmap::~CQelBitmap() = default;

int CQelBitmap::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported || !parent)
        return 0;
    const int id = s_iNextId++;
    const long style = (m_dwStyle == 1 || m_dwScaleType == 1) ? kTransparentStyle : kSunkenStyle;
    m_lCurrentEntry = -1;
    const RECT rect = CQelVisibleCtrl::GetRect();
    if (Create(parent, id, wxNullBitmap, wxPoint(rect.left, rect.top), wxDefaultSize, style))
    {
        m_bCreated = true;
        SetImage(0);
    }
    else
        QelMessageBox(HwndOf(this), L"Cannot create control", L"Error", wxOK);
    CQelCtrl::Show(0);
    if (!m_bCreated)
        return 0;
    Bind(wxEVT_LEFT_UP, &CQelBitmap::OnLButtonClk, this);
    Bind(wxEVT_LEFT_DCLICK, &CQelBitmap::OnLButtonDblClk, this);
    return 1;
}

int CQelBitmap::Show(int flag)
{
    CQelCtrl::Show(flag);
    return m_bShown && GetWindow() ? 1 : 0;
}

int CQelBitmap::UpdateEnableState()
{
    return UpdateShowingCtrlEnableState(this);
}

void CQelBitmap::ValueToWindow()
{
}

void CQelBitmap::OnLinkNotify(int /*code*/, void* value)
{
    SetImage(value ? *static_cast<int32_t*>(value) : 0);
}

wxWindow* CQelBitmap::GetWindow()
{
    return m_bCreated ? this : nullptr;
}

void CQelBitmap::SetImage(int32_t n)
{
    const int32_t count = static_cast<int32_t>(m_Paths.size());
    if (count == 0)
        return;
    const int32_t entry = n < 0 ? 0 : n % count;
    if (entry == m_lCurrentEntry)
        return;
    m_lCurrentEntry = entry;
    LoadImage(entry);
    ApplyScale();
}

void CQelBitmap::LoadImage(int32_t entry)
{
    CImageMgr* images = CImageMgr::GetInstance();
    const std::wstring& word = m_Paths.at(static_cast<size_t>(entry));
    if (m_dwImageType == 0 && m_dwScaleType == 2)
    {
        const int dpi = CDisplayMgr::Instance().m_iDPI;
        const wchar_t* suffix = dpi <= 119 ? L"96" : dpi < 172 ? L"120" : L"200";
        if (!images->LoadImageByName((word + suffix).c_str(), m_Bitmap))
            images->LoadImageByName(word.c_str(), m_Bitmap);
    }
    else if (m_dwImageType == 0 || m_dwImageType == 1)
        images->LoadImageByName(word.c_str(), m_Bitmap);
    SetRectToBitmap(this, m_Bitmap);
}

void CQelBitmap::ApplyScale()
{
    if ((m_dwScaleType == 1 || IsTransparent()) && m_Bitmap.IsOk())
    {
        const CDisplayMgr& display = CDisplayMgr::Instance();
        const int width = static_cast<int>(m_Bitmap.GetWidth() * display.m_dXScale);
        const int height = static_cast<int>(m_Bitmap.GetHeight() * display.m_dYScale);
        if (width > 0 && height > 0)
        {
            m_Bitmap = wxBitmap(m_Bitmap.ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_HIGH));
            SetRectToBitmap(this, m_Bitmap);
        }
    }
    if (m_bCreated)
        SetBitmap(m_Bitmap);
}

void CQelBitmap::OnClick()
{
    if (m_dwActionType == 2 || m_dwActionType == 4 || m_dwActionType == kActionHelp)
        RunAction(m_dwActionType, wxWindow::GetParent(), wxEmptyString);
    else
        CycleImage();
}

void CQelBitmap::CycleImage()
{
    const int32_t count = static_cast<int32_t>(m_Paths.size());
    if (count == 0)
        return;
    if (m_dwImageType == 0)
    {
        ++m_lClickCounter;
        SetImage(m_lClickCounter % count);
    }
    else if (m_dwImageType == 1)
    {
        const auto number = [this, count]() {
            const std::wstring& word = m_Paths[static_cast<size_t>(m_lClickCounter % count)];
            return static_cast<int32_t>(std::wcstoul(word.c_str(), nullptr, 0));
        };
        SetImage(static_cast<int32_t>(number() | kCycleFlag));
        ++m_lClickCounter;
        SetImage(number());
    }
    if (m_bCreated)
        Refresh();
}

void CQelBitmap::OnLButtonClk(wxMouseEvent& event)
{
    event.Skip();
    if (m_dwBitmapButtonAction == 1)
        OnClick();
}

void CQelBitmap::OnLButtonDblClk(wxMouseEvent& event)
{
    event.Skip();
    if (m_dwBitmapButtonAction == 2)
        OnClick();
}
