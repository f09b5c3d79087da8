// The overlay cursor's frame: an undecorated toolkit frame of a picture's size, cut to the
// picture's pixels that differ from the mask colour, that draws the picture and never keeps the
// keyboard focus. Its X window's class hint is "QelShapedFrameWindowClass".
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/frame.h>

#include <cstdint>

class CWxShapedFrame : public wxFrame
{
public:
    // Instance and class name of the frame's WM_CLASS hint.
    static const char* const kWindowClassName;

    CWxShapedFrame(wxWindow* parent, const wxBitmap& picture, const wxColour& maskColour, long style);
    ~CWxShapedFrame() override;

    // The X window that had the input focus when the frame was made; 3 when none.
    uint64_t GetFocusWindow() const { return m_ulFocusWindow; }

    // Sets the window's shape from the picture.
    void OnWindowCreate(wxWindowCreateEvent& event);
    // Gives the focus back to the window that had it, then draws the picture.
    void OnPaint(wxPaintEvent& event);

private:
    wxBitmap m_Picture;
    wxColour m_MaskColour;
    uint64_t m_ulFocusWindow;
};
