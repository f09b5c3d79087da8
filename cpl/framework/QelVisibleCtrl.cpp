#include "QelVisibleCtrl.h"

#include "DisplayMgr.h"
#include "QelDescription.h"
#include "WinEmu.h"

#include <wx/dcclient.h>
#include <wx/window.h>

#include <cwchar>
#include <vector>

namespace
{
constexpr uint32_t kPositionTextBytes = 256;
}

CQelVisibleCtrl::CQelVisibleCtrl(CRegistryKey* key)
{
    m_iTabStopIndex = static_cast<int32_t>(GetDescriptionDWORD(key, L"Tab stop index", 0xFFFFFFFF));
    m_bTransparent = GetDescriptionDWORD(key, L"Transparent", 0) ? 1 : 0;
    CDisplayMgr::Instance().ScaleRect(ReadPosition(key), m_rcRect);
}

CQelVisibleCtrl::~CQelVisibleCtrl() = default;

RECT CQelVisibleCtrl::ParsePositionLTWH(const std::wstring& text)
{
    std::vector<std::wstring> parts;
    SplitString(text, L',', parts);
    RECT rect = {0, 0, 0, 0};
    if (parts.size() != 4)
        return rect;
    int32_t numbers[4];
    for (size_t index = 0; index < 4; ++index)
        numbers[index] = static_cast<int32_t>(static_cast<uint32_t>(std::wcstoull(parts[index].c_str(), nullptr, 0)));
    rect.left = numbers[0];
    rect.top = numbers[1];
    // Wraps like the 32-bit sums they are, never trapping on overflow.
    rect.right = static_cast<int32_t>(static_cast<uint32_t>(numbers[0]) + static_cast<uint32_t>(numbers[2]));
    rect.bottom = static_cast<int32_t>(static_cast<uint32_t>(numbers[1]) + static_cast<uint32_t>(numbers[3]));
    return rect;
}

RECT CQelVisibleCtrl::ReadPosition(CRegistryKey* key)
{
    wchar_t text[kPositionTextBytes / sizeof(wchar_t)] = {};
    RECT rect = ParsePositionLTWH(GetDescriptionString(key, L"PositionLTWH", text, sizeof(text), nullptr));
    if (static_cast<int64_t>(rect.right) - rect.left > 0 && static_cast<int64_t>(rect.bottom) - rect.top > 0)
        return rect;
    const uint32_t left = GetDescriptionDWORD(key, L"Left", 0);
    const uint32_t top = GetDescriptionDWORD(key, L"Top", 0);
    rect.left = static_cast<int32_t>(left);
    rect.top = static_cast<int32_t>(top);
    rect.right = static_cast<int32_t>(left + GetDescriptionDWORD(key, L"Width", 0));
    rect.bottom = static_cast<int32_t>(top + GetDescriptionDWORD(key, L"Height", 0));
    return rect;
}

void WrapLabel(CQelVisibleCtrl* control, const wxString& text, int margin)
{
    wxWindow* window = dynamic_cast<wxWindow*>(control);
    if (!window)
        return;
    RECT rect = control->GetRect();
    wxString wrapped = text;
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left - margin;
    WrapTextToWidth(HwndOf(window), wrapped, width > 0 ? static_cast<uint32_t>(width) : 0);
    if (wrapped == text)
        return;

    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    wxCoord wholeWidth = 0;
    wxCoord wholeHeight = 0;
    dc.GetMultiLineTextExtent(wrapped, &wholeWidth, &wholeHeight);
    const int lastBreak = wrapped.Find(L'\n', true);
    const wxString lastLine = lastBreak == wxNOT_FOUND ? wrapped : wrapped.Mid(lastBreak + 1);
    wxCoord lineWidth = 0;
    wxCoord lineHeight = 0;
    wxCoord descent = 0;
    dc.GetTextExtent(lastLine, &lineWidth, &lineHeight, &descent);
    const int32_t needed = wholeHeight + descent;
    const int32_t height = rect.bottom - rect.top;
    // The wrapped label first: the window's best width is then that of its longest line, not that
    // of the whole text on one line, which would reach far beyond the rectangle.
    window->SetLabel(wrapped);
    if (needed > height)
    {
        // Grows about the centre, the odd pixel going below.
        rect.top -= (needed - height) / 2;
        rect.bottom = rect.top + needed;
        window->SetSize(-1, rect.top, -1, needed, wxSIZE_AUTO_WIDTH | wxSIZE_AUTO_HEIGHT);
        control->SetRect(rect);
    }
}
