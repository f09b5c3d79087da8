// Key-state words of the layer's instance under Xvfb, with keys held and locked by xdotool.
#include "ChildProcess.h"
#include "XlibTestEnvironment.h"

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>

namespace
{
constexpr uint64_t kControlL = 0xFFE3;
constexpr uint64_t kControlR = 0xFFE4;
constexpr uint64_t kShiftL = 0xFFE1;
constexpr uint64_t kShiftR = 0xFFE2;
constexpr uint64_t kCapsLock = 0xFFE5;
constexpr int32_t kDown = 0x8000;

class XlibKeyStateTest : public XlibWindowTest
{
protected:
    void TearDown() override
    {
        // The instance's connections close before the test's.
        delete CRavlinEnhXlib::s_pInstance;
        XlibWindowTest::TearDown();
    }
    static void Xdotool(const std::string& command, const std::string& key)
    {
        std::string output;
        ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), command, key}, &output)) << output;
    }
};
}  // namespace

TEST_F(XlibKeyStateTest, EitherKeyOfAPairCountsForTheRightHandOne)
{
    EXPECT_EQ(nullptr, CRavlinEnhXlib::s_pInstance);
    EXPECT_EQ(0, CRavlinEnhXlib::GetKeyState(kControlR));
    // The instance is made on first use and kept.
    CRavlinEnhXlib* instance = CRavlinEnhXlib::s_pInstance;
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(instance, CRavlinEnhXlib::GetInstance());

    Xdotool("keydown", "Control_L");
    const int32_t right = CRavlinEnhXlib::GetKeyState(kControlR);
    const int32_t left = CRavlinEnhXlib::GetKeyState(kControlL);
    Xdotool("keyup", "Control_L");
    EXPECT_EQ(kDown, right & kDown);
    EXPECT_EQ(1, right & 1);
    // Down is every bit from 0x8000 up, as a Windows key state is.
    EXPECT_EQ(-32768 | 1, left);

    // xdotool holds Control_L with Control_R, as the modifier of its level: the right-hand key
    // alone is pressed through XTest.
    const KeyCode controlR = XKeysymToKeycode(m_pDisplay, XK_Control_R);
    ASSERT_NE(0, controlR);
    XTestFakeKeyEvent(m_pDisplay, controlR, True, CurrentTime);
    XSync(m_pDisplay, False);
    const int32_t leftOnly = CRavlinEnhXlib::GetKeyState(kControlL);
    const int32_t rightOnly = CRavlinEnhXlib::GetKeyState(kControlR);
    XTestFakeKeyEvent(m_pDisplay, controlR, False, CurrentTime);
    XSync(m_pDisplay, False);
    EXPECT_EQ(0, leftOnly & kDown);
    EXPECT_EQ(1, leftOnly & 1);  // the Control modifier is set by either key
    EXPECT_EQ(-32768 | 1, rightOnly);

    Xdotool("keydown", "Shift_L");
    const int32_t shift = CRavlinEnhXlib::GetKeyState(kShiftR);
    Xdotool("keyup", "Shift_L");
    EXPECT_EQ(kDown, shift & kDown);
    EXPECT_EQ(0, CRavlinEnhXlib::GetKeyState(kShiftR));
    EXPECT_EQ(0, CRavlinEnhXlib::GetKeyState(kShiftL));
}

TEST_F(XlibKeyStateTest, ALockedKeyThatIsUpGivesTheLockBitOnly)
{
    Xdotool("key", "Caps_Lock");
    const int32_t locked = CRavlinEnhXlib::GetKeyState(kCapsLock);
    Xdotool("key", "Caps_Lock");
    EXPECT_EQ(1, locked);
    EXPECT_EQ(0, CRavlinEnhXlib::GetKeyState(kCapsLock));
}
