#include "WxXvfb.h"

#include "ToolkitAssertions.h"
#include "Xvfb.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{
std::string g_sWhy = "the toolkit environment is not registered";
std::string g_sDisplay;
bool g_bReady = false;

}  // namespace

struct CWxXvfbEnvironment::SState
{
    std::function<wxApp*()> makeApp;
    std::string programName;
    // The toolkit may keep the arguments it started with.
    char* argv[2] = {nullptr, nullptr};
    SXvfbOptions screen;
    CXvfb xvfb;
    bool started = false;
};

CWxXvfbEnvironment::CWxXvfbEnvironment(std::function<wxApp*()> makeApp, const char* programName, int width, int height)
    : m_pState(new SState)
{
    m_pState->screen.width = width;
    m_pState->screen.height = height;
    m_pState->makeApp = std::move(makeApp);
    m_pState->programName = programName ? programName : "wx_tests";
}

CWxXvfbEnvironment::~CWxXvfbEnvironment() = default;

void CWxXvfbEnvironment::SetUp()
{
    g_sWhy.clear();
    if (!CXvfb::CanRun(&g_sWhy) || !m_pState->xvfb.StartAsDisplay(m_pState->screen, &g_sWhy))
        return;
    g_sDisplay = m_pState->xvfb.DisplayName();
    wxApp::SetInstance(m_pState->makeApp ? m_pState->makeApp() : new wxApp);
    m_pState->argv[0] = m_pState->programName.data();
    int argc = 1;
    if (!wxEntryStart(argc, m_pState->argv))
    {
        g_sWhy = "the toolkit did not start on " + g_sDisplay;
        return;
    }
    m_pState->started = true;
    wxSetAssertHandler(FailOnToolkitAssertion);
    // Errors go to the test's output, never into a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    g_bReady = true;
}

void CWxXvfbEnvironment::TearDown()
{
    if (m_pState->started)
    {
        DestroyTopLevelWindows();
        wxEntryCleanup();
    }
    m_pState->started = false;
    g_bReady = false;
    m_pState->xvfb.Stop();
}

bool CWxXvfbEnvironment::IsReady(std::string* why)
{
    if (!g_bReady && why)
        *why = g_sWhy;
    return g_bReady;
}

const std::string& CWxXvfbEnvironment::DisplayName()
{
    return g_sDisplay;
}

void WxXvfbTest::SetUp()
{
    std::string why;
    if (!CWxXvfbEnvironment::IsReady(&why))
        GTEST_SKIP() << why;
}

void WxXvfbTest::TearDown()
{
    if (CWxXvfbEnvironment::IsReady())
        DestroyTopLevelWindows();
}

bool PumpGuiUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    bool reached = false;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done())
        {
            reached = true;
            wxTheApp->ExitMainLoop();
        }
    });
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
    check.Start(2);
    watchdog.StartOnce(timeoutMs);
    wxTheApp->MainLoop();
    check.Stop();
    watchdog.Stop();
    return reached;
}

bool PumpGuiBetweenChecks(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        PumpGuiFor(50);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
    }
}

void PumpGuiFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    PumpGuiUntil([end] { return std::chrono::steady_clock::now() >= end; }, milliseconds + 1000);
}

void PumpGuiEvents()
{
    // Events that were waiting, and the work they queue.
    PumpGuiFor(10);
    wxTheApp->ProcessIdle();
}

void DestroyTopLevelWindows()
{
    const std::vector<wxWindow*> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : windows)
        window->Destroy();
    PumpGuiEvents();
}
