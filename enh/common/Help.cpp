#include "Help.h"

#include "Localizer.h"

#include <wx/tipwin.h>
#include <wx/window.h>

wxString CHelp::ContextHelpText(HWND control, const uint32_t* helpPairs)
{
    if (!control || !helpPairs || !IsOnGuiThread(__func__))
        return wxString();
    const uint32_t identifier = static_cast<uint32_t>(WindowOf(control)->GetId());
    uint32_t textId = 0;
    for (const uint32_t* pair = helpPairs; pair[0] != 0; pair += 2)
    {
        if (pair[0] == identifier)
        {
            textId = pair[1];
            break;
        }
    }
    wxString text = LoadResourceString(textId, 0, nullptr, 0);
    if (!text.empty())
        WrapTextToWidth(control, text, kTipWidth);
    return text;
}

void CHelp::ShowContextHelp(HWND control, const uint32_t* helpPairs, uint32_t /*command*/, const wchar_t* /*helpFile*/)
{
    const wxString text = ContextHelpText(control, helpPairs);
    if (text.empty())
        return;
    RECT screen;
    GetWindowRect(control, &screen);
    // The tip closes once the pointer leaves the control; it deletes itself.
    wxRect bounds(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
    new wxTipWindow(WindowOf(control), text, kTipWidth, nullptr, &bounds);
}
