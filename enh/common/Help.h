// Short help on one control, shown in a tip window beside it when the user asks for help on the
// control. The caller's table pairs control identifiers with text identifiers.
#pragma once

#include "WinEmu.h"

#include <wx/string.h>

#include <cstdint>

// The help command of a request for help on a control.
constexpr uint32_t HELP_WM_HELP = 12;

class CHelp
{
public:
    virtual ~CHelp() = default;

    // helpPairs: {control identifier, text identifier} pairs ended by a control identifier 0. The
    // command and the help file are those of the request and change nothing.
    void ShowContextHelp(HWND control, const uint32_t* helpPairs, uint32_t command = HELP_WM_HELP,
                         const wchar_t* helpFile = nullptr);

    // Width of the tip's lines in pixels.
    static constexpr uint32_t kTipWidth = 400;

    // The control's help text wrapped to the tip's width: the text of the first pair with the
    // control's identifier (its low 16 bits); empty when there is none.
    static wxString ContextHelpText(HWND control, const uint32_t* helpPairs);
};
