// What every described control with a window of its own carries: its rectangle in the dialog (read
// from the description and scaled by the display manager), its place in the tab order and its
// transparency; and the wrapping of a control's label into that rectangle.
#pragma once

#include "WinHelpers.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

class CRegistryKey;

class CQelVisibleCtrl
{
public:
    // Reads "Tab stop index" (default -1), "Transparent" and the position, then scales it.
    explicit CQelVisibleCtrl(CRegistryKey* key);
    virtual ~CQelVisibleCtrl();

    // "left,top,width,height" (empty parts dropped; each number in C notation, its low 32 bits) as
    // left, top, right, bottom; any other count of numbers gives a rectangle of zeros.
    static RECT ParsePositionLTWH(const std::wstring& text);
    // The unscaled rectangle: "PositionLTWH" when it has a positive width and height, else
    // "Left", "Top", "Width" and "Height".
    static RECT ReadPosition(CRegistryKey* key);

    // Neither moves the window.
    RECT GetRect() const { return m_rcRect; }
    void SetRect(const RECT& rect) { m_rcRect = rect; }
    int32_t GetTabStopIndex() const { return m_iTabStopIndex; }
    int IsTransparent() const { return m_bTransparent; }

    RECT m_rcRect = {0, 0, 0, 0};
    int32_t m_iTabStopIndex = -1;
    int m_bTransparent = 0;
};

// Wraps the text to the rectangle's width less the margin and makes it the control's label; a text
// that needs more height than the rectangle has grows the rectangle and the window about its
// centre. A text that needs no wrapping leaves label and rectangle alone. The control must also be
// a toolkit window; anything else is left alone.
void WrapLabel(CQelVisibleCtrl* control, const wxString& text, int margin);
