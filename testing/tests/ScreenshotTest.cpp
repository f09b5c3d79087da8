// Screenshots of an Xvfb screen read back by content: plain X windows of known colours and places.
#include "Screenshot.h"
#include "TempRoot.h"
#include "Xvfb.h"

#include <X11/Xlib.h>

namespace
{
// A mapped window filled with one colour (0xRRGGBB at depth 24).
Window ColouredWindow(Display* display, Window parent, int x, int y, int width, int height, unsigned long colour)
{
    const Window window = XCreateSimpleWindow(display, parent, x, y, width, height, 0, 0, colour);
    XMapWindow(display, window);
    return window;
}
}  // namespace

class ScreenshotTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CXvfb::CanRun(&why) || !CScreenshot::CanTake(&why))
            GTEST_SKIP() << why;
        ASSERT_TRUE(m_xvfb.Start(SXvfbOptions(), &why)) << why;
        m_pDisplay = XOpenDisplay(m_xvfb.DisplayName().c_str());
        ASSERT_NE(nullptr, m_pDisplay);
    }
    void TearDown() override
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }

    CXvfb m_xvfb;
    Display* m_pDisplay = nullptr;
};

TEST_F(ScreenshotTest, FindsColouredAreasAndCountsBandsOfRows)
{
    // A green panel holding two dark bars, like two lines of text.
    const Window panel = ColouredWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 100, 50, 300, 120, 0x00C000);
    ColouredWindow(m_pDisplay, panel, 10, 20, 200, 8, 0x202020);
    ColouredWindow(m_pDisplay, panel, 10, 50, 150, 8, 0x202020);
    XSync(m_pDisplay, False);

    CScreenshot shot;
    std::string error;
    ASSERT_TRUE(shot.Take(m_xvfb.DisplayName(), Root() + "/screen.png", &error)) << error;
    EXPECT_TRUE(FileExists(Root() + "/screen.png"));
    EXPECT_EQ(1024, shot.Width());
    EXPECT_EQ(768, shot.Height());

    const SScreenColour green{0x00, 0xC0, 0x00};
    const SScreenBox screen{0, 0, shot.Width(), shot.Height()};
    const SScreenBox found = shot.BoxOf(green, screen);
    EXPECT_EQ(100, found.left);
    EXPECT_EQ(50, found.top);
    EXPECT_EQ(300, found.Width());
    EXPECT_EQ(120, found.Height());

    EXPECT_EQ(2, shot.CountRowBands(green, found));
    EXPECT_EQ(200 * 8 + 150 * 8, shot.CountOtherThan(green, found));
    // Nothing of a colour that is not shown; regions beyond the screen are cut.
    EXPECT_TRUE(shot.BoxOf(SScreenColour{0x12, 0x34, 0x56}, screen).IsEmpty());
    EXPECT_EQ(0, shot.CountOtherThan(green, SScreenBox{2000, 2000, 2100, 2100}));
    const SScreenColour mostly = shot.MostCommonColour(found);
    EXPECT_EQ(0xC0, mostly.green);
    EXPECT_EQ(0x00, mostly.red);

    // A window that appears afterwards is what changed.
    ColouredWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 600, 400, 40, 30, 0x0000FF);
    XSync(m_pDisplay, False);
    CScreenshot later;
    ASSERT_TRUE(later.Take(m_xvfb.DisplayName(), Root() + "/later.png", &error)) << error;
    const SScreenBox changed = later.ChangedSince(shot);
    EXPECT_EQ(600, changed.left);
    EXPECT_EQ(400, changed.top);
    EXPECT_EQ(40, changed.Width());
    EXPECT_EQ(30, changed.Height());
    EXPECT_TRUE(later.ChangedSince(later).IsEmpty());
}
