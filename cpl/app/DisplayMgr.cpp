#include "DisplayMgr.h"

#include "RegistryKey.h"

#include <wx/window.h>

const wchar_t* const CDisplayMgr::s_csRegPath = L"Software\\Qelvaro\\RavlinCpl";

CDisplayMgr::CDisplayMgr()
{
    // The key holds no display value here; opening it only checks the panel's key is readable.
    CRegistryKey key;
    key.Open(HKEY_LOCAL_MACHINE, s_csRegPath, 0, 0, 0);
}

CDisplayMgr& CDisplayMgr::Instance()
{
    static CDisplayMgr manager;
    return manager;
}

int CDisplayMgr::MoveWindowScaled(wxWindow* window, int x, int y, int width, int height, int refresh)
{
    if (!window)
        return 0;
    window->SetSize(static_cast<int>(x * m_dXScale), static_cast<int>(y * m_dYScale), static_cast<int>(width * m_dXScale),
                    static_cast<int>(height * m_dYScale), wxSIZE_AUTO_WIDTH | wxSIZE_AUTO_HEIGHT);
    if (refresh)
        window->Refresh(true);
    return 1;
}

int CDisplayMgr::MoveWindowToRect(wxWindow* window, const RECT& rect, int refresh)
{
    return MoveWindowScaled(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, refresh);
}

void CDisplayMgr::ScaleRect(const RECT& in, RECT& out) const
{
    out.left = static_cast<int32_t>(in.left * m_dXScale);
    out.top = static_cast<int32_t>(in.top * m_dYScale);
    out.right = static_cast<int32_t>(in.right * m_dXScale);
    out.bottom = static_cast<int32_t>(in.bottom * m_dYScale);
}
