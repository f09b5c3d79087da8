#include "HeadlessXorg.h"
#include "TempRoot.h"

#include <X11/Xlib.h>

#include <csignal>
#include <memory>

namespace
{

struct SDisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, SDisplayCloser>;

DisplayPtr Open(const std::string& name)
{
    return DisplayPtr(XOpenDisplay(name.c_str()));
}

}  // namespace

class HeadlessXorgTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
    }
};

TEST_F(HeadlessXorgTest, AClientConnectsToA1024x768Screen)
{
    CHeadlessXorg xorg;
    std::string error;
    ASSERT_TRUE(xorg.Start(SXorgOptions(), &error)) << error;
    EXPECT_TRUE(xorg.IsRunning());
    EXPECT_EQ(":" + std::to_string(xorg.DisplayNumber()), xorg.DisplayName());

    DisplayPtr display = Open(xorg.DisplayName());
    ASSERT_TRUE(display);
    const int screen = DefaultScreen(display.get());
    EXPECT_EQ(1024, DisplayWidth(display.get(), screen));
    EXPECT_EQ(768, DisplayHeight(display.get(), screen));
    EXPECT_EQ(24, DefaultDepth(display.get(), screen));
    EXPECT_NE(std::string::npos, xorg.LogText().find("dummy")) << xorg.LogText();
}

TEST_F(HeadlessXorgTest, StopEndsTheServer)
{
    CHeadlessXorg xorg;
    std::string error;
    ASSERT_TRUE(xorg.Start(SXorgOptions(), &error)) << error;
    const pid_t pid = xorg.Pid();
    xorg.Stop();
    EXPECT_FALSE(xorg.IsRunning());
    // (The display number is free again at once and a parallel test may start its own server on it.)
    EXPECT_NE(0, kill(pid, 0));
}

TEST_F(HeadlessXorgTest, TwoServersRunSideBySideOnTheirOwnDisplays)
{
    CHeadlessXorg first;
    CHeadlessXorg second;
    std::string error;
    ASSERT_TRUE(first.Start(SXorgOptions(), &error)) << error;
    ASSERT_TRUE(second.Start(SXorgOptions(), &error)) << error;
    EXPECT_NE(first.DisplayName(), second.DisplayName());
    EXPECT_TRUE(Open(first.DisplayName()));
    EXPECT_TRUE(Open(second.DisplayName()));
}

TEST_F(HeadlessXorgTest, InputDeviceSectionsReachTheServer)
{
    // No module of that name in the folder: the server says so and runs on without the device.
    SXorgOptions options;
    options.moduleFolder = Prepare("/modules/x");
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", "/dev/null"));
    CHeadlessXorg xorg;
    std::string error;
    ASSERT_TRUE(xorg.Start(options, &error)) << error;
    EXPECT_TRUE(Open(xorg.DisplayName()));
    EXPECT_NE(std::string::npos, xorg.LogText().find("\"ravlin\"")) << xorg.LogText();
    EXPECT_NE(std::string::npos, xorg.LogText().find(options.moduleFolder)) << xorg.LogText();
}

TEST_F(HeadlessXorgTest, TheEnvironmentReachesTheServer)
{
    SXorgOptions options;
    options.environment = {"QELVARO_TEST_MARK=seen"};
    CHeadlessXorg xorg;
    std::string error;
    ASSERT_TRUE(xorg.Start(options, &error)) << error;
    const std::string environment = ReadWholeFile("/proc/" + std::to_string(xorg.Pid()) + "/environ");
    EXPECT_NE(std::string::npos, environment.find(std::string("QELVARO_ROOT=") + Root() + '\0'));
    EXPECT_NE(std::string::npos, environment.find(std::string("QELVARO_TEST_MARK=seen") + '\0'));
}

TEST(HeadlessXorgConfiguration, HoldsTheHeadlessSetUpAndTheCallersDevices)
{
    SXorgOptions options;
    options.moduleFolder = "/build/driver";
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", "/dev/pts/7"));
    std::string text;
    std::string error;
    ASSERT_TRUE(CHeadlessXorg::MakeConfiguration(options, &text, &error)) << error;
    for (const char* line : {
             "Option \"AutoAddDevices\" \"false\"", "Option \"AutoEnableDevices\" \"false\"",
             "Option \"AutoAddGPU\" \"false\"", "Option \"DontVTSwitch\" \"true\"",
             "ModulePath \"/build/driver,/usr/lib/xorg/modules\"", "Driver \"dummy\"", "VideoRam 16384",
             "DefaultDepth 24", "Modes \"1024x768\"", "Driver \"ravlin\"", "Option \"Device\" \"/dev/pts/7\"",
             "Option \"AccelerationProfile\" \"-1\"", "InputDevice \"Touchpad\" \"CorePointer\""})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;

    ASSERT_TRUE(CHeadlessXorg::MakeConfiguration(SXorgOptions(), &text, &error)) << error;
    EXPECT_NE(std::string::npos, text.find("ModulePath \"/usr/lib/xorg/modules\""));
    EXPECT_EQ(std::string::npos, text.find("InputDevice"));
}

TEST(HeadlessXorgConfiguration, RefusesValuesItCannotQuote)
{
    SXorgOptions options;
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", "/dev/\"pts"));
    std::string text;
    std::string error;
    EXPECT_FALSE(CHeadlessXorg::MakeConfiguration(options, &text, &error));
    EXPECT_FALSE(error.empty());
}

TEST(DisplayClaim, TwoClaimsNeverShareANumber)
{
    CDisplayClaim first;
    CDisplayClaim second;
    const int a = first.Claim();
    const int b = second.Claim();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, first.Number());
    first.Release();
    EXPECT_EQ(-1, first.Number());
}
