#include "XlibTestEnvironment.h"

#include "Xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<CXvfb> g_pXvfb;
std::string g_displayName;
std::string g_why;

::testing::Environment* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new CXlibTestEnvironment);
}  // namespace

void CXlibTestEnvironment::SetUp()
{
    // As the daemon's start does: several threads use Xlib, each on its own connection.
    XInitThreads();
}

void CXlibTestEnvironment::TearDown()
{
    // The daemon's instance keeps its connections to the end of the process; the server goes first.
    g_pXvfb.reset();
}

const std::string& CXlibTestEnvironment::DisplayName(std::string* why)
{
    // Started by the first test that makes windows; the others need no server.
    if (!g_pXvfb && CXvfb::CanRun(&g_why))
    {
        g_pXvfb.reset(new CXvfb);
        if (g_pXvfb->Start(SXvfbOptions(), &g_why))
        {
            g_displayName = g_pXvfb->DisplayName();
            setenv("DISPLAY", g_displayName.c_str(), 1);
        }
    }
    if (why)
        *why = g_why;
    return g_displayName;
}

int SRecordedErrors::s_count = 0;
unsigned char SRecordedErrors::s_lastCode = 0;

int SRecordedErrors::Record(Display*, XErrorEvent* error)
{
    ++s_count;
    s_lastCode = error->error_code;
    return 0;
}

void SRecordedErrors::Reset()
{
    s_count = 0;
    s_lastCode = 0;
}

void XlibWindowTest::SetUp()
{
    TempRootTest::SetUp();
    std::string why;
    const std::string& name = CXlibTestEnvironment::DisplayName(&why);
    if (name.empty())
        GTEST_SKIP() << why;
    m_pDisplay = XOpenDisplay(name.c_str());
    ASSERT_NE(nullptr, m_pDisplay) << name;
    SRecordedErrors::Reset();
}

void XlibWindowTest::TearDown()
{
    // Closing the connection destroys the test's windows.
    if (m_pDisplay)
        XCloseDisplay(m_pDisplay);
    TempRootTest::TearDown();
}

Window XlibWindowTest::MakeWindow(Window parent, const char* className, const char* title, bool map, int x, int y,
                                  unsigned width, unsigned height)
{
    const Window window = XCreateSimpleWindow(m_pDisplay, parent ? parent : Root(), x, y, width, height, 0, 0, 0);
    if (className)
    {
        std::string instance = std::string("instance-") + className;
        XClassHint hint = {&instance[0], const_cast<char*>(className)};
        XSetClassHint(m_pDisplay, window, &hint);
    }
    if (title)
        XStoreName(m_pDisplay, window, title);
    if (map)
        XMapWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
    return window;
}

void XlibWindowTest::SetProperty(Window window, const char* name, Atom type, int format, const void* data, int items)
{
    XChangeProperty(m_pDisplay, window, XInternAtom(m_pDisplay, name, False), type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), items);
    XSync(m_pDisplay, False);
}

void XlibWindowTest::Destroy(Window window)
{
    XDestroyWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
}
