#include "TempRoot.h"
#include "Xvfb.h"

#include <X11/Xlib.h>

#include <csignal>

class XvfbTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CXvfb::CanRun(&why))
            GTEST_SKIP() << why;
    }

    // The default screen's width, height and depth as a client sees them; zeros without a connection.
    static void Measure(const std::string& name, int* width, int* height, int* depth)
    {
        *width = *height = *depth = 0;
        if (Display* display = XOpenDisplay(name.c_str()))
        {
            const int screen = DefaultScreen(display);
            *width = DisplayWidth(display, screen);
            *height = DisplayHeight(display, screen);
            *depth = DefaultDepth(display, screen);
            XCloseDisplay(display);
        }
    }
};

TEST_F(XvfbTest, AClientSeesTheScreenSizeAskedFor)
{
    const SXvfbOptions sizes[] = {{1024, 768, 24, 30000}, {1366, 768, 24, 30000}};
    for (const SXvfbOptions& options : sizes)
    {
        CXvfb xvfb;
        std::string error;
        ASSERT_TRUE(xvfb.Start(options, &error)) << error;
        EXPECT_EQ(":" + std::to_string(xvfb.DisplayNumber()), xvfb.DisplayName());
        int width, height, depth;
        Measure(xvfb.DisplayName(), &width, &height, &depth);
        EXPECT_EQ(options.width, width);
        EXPECT_EQ(options.height, height);
        EXPECT_EQ(options.depth, depth);
    }
}

TEST_F(XvfbTest, TwoServersTakeTwoDisplaysAndStopEndsOne)
{
    CXvfb first;
    CXvfb second;
    std::string error;
    ASSERT_TRUE(first.Start(SXvfbOptions(), &error)) << error;
    ASSERT_TRUE(second.Start(SXvfbOptions(), &error)) << error;
    EXPECT_NE(first.DisplayNumber(), second.DisplayNumber());

    const pid_t pid = first.Pid();
    const std::string name = first.DisplayName();
    first.Stop();
    EXPECT_FALSE(first.IsRunning());
    EXPECT_NE(0, kill(pid, 0));
    EXPECT_TRUE(second.IsRunning());
    int width, height, depth;
    Measure(second.DisplayName(), &width, &height, &depth);
    EXPECT_EQ(1024, width);
}

TEST_F(XvfbTest, ANonsenseSizeIsRefused)
{
    CXvfb xvfb;
    std::string error;
    EXPECT_FALSE(xvfb.Start({0, 768, 24, 30000}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(xvfb.IsRunning());
}
