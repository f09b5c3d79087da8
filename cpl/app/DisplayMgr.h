// Where the panel places windows at fixed dialog coordinates: positions and sizes of a 96-DPI grid
// times the display's scale factors. Here the factors are 1.0 and the screen height is never
// measured (0, which readers take for a small screen), so placement is one to one.
#pragma once

#include "WinHelpers.h"

#include <cstdint>

class wxWindow;

class CDisplayMgr
{
public:
    // The process's manager, made on first use (safely from any thread).
    static CDisplayMgr& Instance();
    virtual ~CDisplayMgr() = default;
    CDisplayMgr(const CDisplayMgr&) = delete;
    CDisplayMgr& operator=(const CDisplayMgr&) = delete;

    // Places the window at (x, y) with the size (width, height), each times its scale factor and
    // truncated; -1 keeps the position, or gives the best size, in that direction. With refresh the
    // whole window is repainted. 0 without a window, else 1.
    int MoveWindowScaled(wxWindow* window, int x, int y, int width, int height, int refresh);
    // The same for a rectangle of left, top, right and bottom.
    int MoveWindowToRect(wxWindow* window, const RECT& rect, int refresh);
    // in holds x, y, width and height (in left, top, right, bottom); out gets them scaled and truncated.
    void ScaleRect(const RECT& in, RECT& out) const;

    // The panel's machine key, "Software\Qelvaro\RavlinCpl".
    static const wchar_t* const s_csRegPath;

    double m_dXScale = 1.0;
    double m_dYScale = 1.0;
    int m_iDPI = 96;
    int m_iScreenHeight = 0;
    // Non-zero would let pictures choose a scaled variant.
    int m_iScaling = 0;

private:
    CDisplayMgr();
};
