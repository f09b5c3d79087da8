// One Xvfb for the whole test program, started by the first test that asks for it and named by
// DISPLAY from then on, with threads enabled in Xlib before any connection; and a fixture whose tests make windows on a connection of their own and ask a
// CRavlinEnhXlib of their own about them (its connections close with the test).
#pragma once

#include "RavlinEnhXlib.h"
#include "TempRoot.h"

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/Xlib.h>

#include <string>

class CXlibTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
    // ":N" of the server, started on the first call; empty when it could not be started, and then
    // *why says why.
    static const std::string& DisplayName(std::string* why = nullptr);
};

// Collects the errors that reach it; installed by the tests as the handler from outside.
struct SRecordedErrors
{
    static int s_count;
    static unsigned char s_lastCode;
    static int Record(Display*, XErrorEvent* error);
    static void Reset();
};

class XlibWindowTest : public TempRootTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A window below parent (the root when 0) at x, y, with WM_CLASS when a class is given and
    // WM_NAME when a title is given; mapped when asked.
    Window MakeWindow(Window parent, const char* className, const char* title, bool map = false, int x = 0, int y = 0,
                      unsigned width = 100, unsigned height = 100);
    // Sets a property of any type, format and item count.
    void SetProperty(Window window, const char* name, Atom type, int format, const void* data, int items);
    Window Root() const { return DefaultRootWindow(m_pDisplay); }
    // Destroys the window and waits until the server has done it.
    void Destroy(Window window);

    Display* m_pDisplay = nullptr;
    CRavlinEnhXlib m_xlib;
};
