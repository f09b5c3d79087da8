// What the tests of the window calls, the localizer and the help share: the toolkit under Xvfb (one
// per test program), the language libraries in the test's temporary root, and a monospaced font
// whose character width makes text widths countable.
#pragma once

#include "WxXvfb.h"

#include <wx/font.h>

#include <string>

class wxWindow;

class WindowTest : public WxXvfbTest
{
protected:
    void SetUp() override;

    // Copies the built language library of the code into the daemon's resource directory of the
    // temporary root and loads it into the shared string manager.
    void LoadTexts(const std::string& code = "US");
};

// A monospaced font of the given size.
wxFont MonospacedFont(int points = 12);
// The width of one character in the window's font.
int CharacterWidth(wxWindow* window);
