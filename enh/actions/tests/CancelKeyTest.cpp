// The cancel-key test against a real X server: keys held with xdotool under Xvfb, read through the
// daemon's X layer.
#include "Action.h"
#include "ChildProcess.h"
#include "XvfbSession.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
void Xdotool(const std::string& command, const std::string& key)
{
    std::string output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), command, key}, &output)) << output;
}
}  // namespace

TEST(CancelKeyTest, ReturnHeldCancelsAndShiftDoesNot)
{
    std::string why;
    if (!CXvfb::CanRun(&why))
        GTEST_SKIP() << why;
    CXvfbSession session;
    ASSERT_TRUE(session.Start(&why)) << why;

    CAction action;
    const struct
    {
        const char* key;
        int answer;
    } cases[] = {
        {nullptr, 0},
        {"Return", 1},
        {"Shift_L", 0},
        {"Escape", 1},
        {"Right", 1},
        {"Control_L", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key ? c.key : "no key");
        if (c.key)
            Xdotool("keydown", c.key);
        const int answer = action.IsCancelKeyDown();
        if (c.key)
            Xdotool("keyup", c.key);
        EXPECT_EQ(answer, c.answer);
    }
}
