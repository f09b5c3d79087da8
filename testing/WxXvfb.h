// The toolkit (wx on GTK) under Xvfb for tests of windows: one Xvfb and one toolkit set-up per
// test program (the toolkit starts once per process), made by a global environment before the
// first test and kept to the end. A test program registers it once,
//
//   static ::testing::Environment* const g_pWx = ::testing::AddGlobalTestEnvironment(new CWxXvfbEnvironment);
//
// and its tests derive from WxXvfbTest, which skips them when there is no toolkit and destroys the
// top-level windows a test leaves. A toolkit assertion fails the running test instead of opening
// a dialog. A program with an application object of its own gives the environment a maker of it.
#pragma once

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class wxApp;

class CWxXvfbEnvironment : public ::testing::Environment
{
public:
    // makeApp gives the application object the toolkit starts with (none: a plain wxApp);
    // programName is the program's name the toolkit is given; the screen is width by height.
    explicit CWxXvfbEnvironment(std::function<wxApp*()> makeApp = nullptr, const char* programName = "wx_tests",
                                int width = 1024, int height = 768);
    ~CWxXvfbEnvironment() override;

    // Xvfb, DISPLAY naming it, the application object and the toolkit.
    void SetUp() override;
    void TearDown() override;

    // True once the toolkit runs; otherwise *why says why.
    static bool IsReady(std::string* why = nullptr);
    // DISPLAY of the Xvfb server, ":N".
    static const std::string& DisplayName();

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
};

class WxXvfbTest : public TempRootTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// Runs the GUI loop on this (the GUI) thread until done(), checked on the GUI thread every few
// milliseconds, holds (true) or timeoutMs has passed (false). done() must be quick: while it runs
// the toolkit cannot draw.
bool PumpGuiUntil(const std::function<bool()>& done, int timeoutMs = 30000);
// The same for a check that takes long (a screenshot): the loop runs for a while between checks,
// so that the toolkit can draw.
bool PumpGuiBetweenChecks(const std::function<bool()>& done, int timeoutMs = 30000);
// Runs the GUI loop for about that long.
void PumpGuiFor(int milliseconds);
// Handles the events that are waiting, the idle work (deferred deletions) included.
void PumpGuiEvents();
// Destroys every top-level window and handles the deletions.
void DestroyTopLevelWindows();
