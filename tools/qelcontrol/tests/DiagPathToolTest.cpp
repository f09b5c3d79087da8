// "qelcontrol diag PATH" through the built tool against the driver hosted in a program of its own:
// the word on the command line is the path's own bytes, and exactly that file is written.
#include "DriverHostProgram.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "QelControlTool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
class DiagPathToolTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        ASSERT_TRUE(m_Driver.Start(&error, 1)) << error;
        SMessageStubScript script;
        script.display = 0;
        script.otherwise = 1;
        ASSERT_TRUE(m_Daemon.Start(m_Bus.Address(), eStubEnh, script, &error)) << error;
    }
    void TearDown() override
    {
        m_Daemon.Stop();
        m_Driver.Stop();
        m_Bus.Stop();
        TempRootTest::TearDown();
    }

    CPrivateBus m_Bus;
    CDriverHostProgram m_Driver;
    CMessageStubServer m_Daemon;
};
}  // namespace

TEST_F(DiagPathToolTest, TheReportGoesToExactlyTheFileTheWordNames)
{
    const std::string folder = Root() + "/\xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const struct
    {
        const char* what;
        std::string name;
        std::string notThere;  // the name as the bytes taken for Latin-1 letters would give it
    } cases[] = {
        {"e acute", "\xC3\xA9.log", "\xC3\x83\xC2\xA9.log"},
        {"U+0122 and U+0160", "\xC4\xA2\xC5\xA0 report.log", "\xC3\x84\xC2\xA2\xC3\x85\xC2\xA0 report.log"},
        // A Latin-1 name is no UTF-8, and still the file of exactly those bytes.
        {"a byte that is no character", "caf\xE9.log", "caf\xC3\xA9.log"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string target = folder + "/" + c.name;
        CQelControlTool tool(Root());
        const SToolRun run = tool.Run({"diag", target}, "", {"DISPLAY=:0"});
        EXPECT_NE(-1, run.status) << run;
        const std::string report = ReadWholeFile(target);
        EXPECT_EQ(0u, report.find("System Info\n")) << run;
        EXPECT_NE(std::string::npos, report.find("Registry Info"));
        struct stat status;
        ASSERT_EQ(0, lstat(target.c_str(), &status));
        EXPECT_EQ(0600u, status.st_mode & 0777);
        EXPECT_FALSE(FileExists(folder + "/" + c.notThere));
    }
}
