// The toolkit's start without a GL driver: "GDK_GL" is "disable" while the toolkit starts unless
// the user set it, and the programs started afterwards through the launcher get the user's
// environment.
#include "ToolkitGl.h"

#include "OsUtil.h"
#include "ScopedEnv.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
std::string Value()
{
    const char* value = std::getenv("GDK_GL");
    return value ? value : "(unset)";
}

// What a program that the launcher starts finds for the variable.
std::string SeenByAStartedProgram(const std::string& folder)
{
    const std::string file = folder + "/seen.txt";
    const std::wstring line = L"printf '%s' \"${GDK_GL-(unset)}\" > " + std::wstring(file.begin(), file.end()) + L".part && mv " +
                              std::wstring(file.begin(), file.end()) + L".part " + std::wstring(file.begin(), file.end());
    if (QelExec(line.c_str()) != 1)
        return "(not started)";
    if (!WaitUntilTrue([&] { return FileExists(file); }))
        return "(nothing written)";
    const std::string seen = ReadWholeFile(file);
    std::remove(file.c_str());
    return seen;
}
}  // namespace

TEST(ToolkitGlTest, TheToolkitStartsWithoutGlAndWhatStartsLaterGetsTheUsersEnvironment)
{
    struct SCase
    {
        const char* user;       // the user's value, null: unset
        const char* whileStarting;
        const char* afterwards;
    };
    const SCase cases[] = {
        {nullptr, "disable", "(unset)"},
        {"always", "always", "always"},
        {"", "", ""},
    };
    CScopedTempRoot root;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.user ? c.user : "(unset)");
        CScopedEnv user("GDK_GL", c.user);
        KeepToolkitOffGl();
        EXPECT_EQ(c.whileStarting, Value());
        RestoreToolkitEnvironment();
        EXPECT_EQ(c.afterwards, Value());
        EXPECT_EQ(c.afterwards, SeenByAStartedProgram(root.Root()));
        // A second restore changes nothing the user may have set meanwhile.
        setenv("GDK_GL", "software-draw", 1);
        RestoreToolkitEnvironment();
        EXPECT_EQ("software-draw", Value());
    }
}
