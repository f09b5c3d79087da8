// The character recognition zone and a recognition library that is missing, refuses or lacks an
// entry point: the zone's start fails and nothing of the library stays loaded. A process finds the
// library through the search path it started with, so each case runs this test again in a child
// process whose LD_LIBRARY_PATH holds only that case's stand-in.
#include "CharsRecogZone.h"
#include "QelECRLog.h"

#include "ChildProcess.h"
#include "ScopedEnv.h"
#include "ZoneFixture.h"

#include <dlfcn.h>
#include <sys/wait.h>


namespace
{
struct SRefusal
{
    const char* name;
    // The stand-in's folder below the fixtures, and what its variables make it answer.
    const char* folder;
    std::vector<std::string> environment;
    int initialized;
    int configured;
    std::vector<std::string> log;
};

const std::vector<SRefusal>& Refusals()
{
    static const std::vector<SRefusal> refusals = {
        {"missing file", "none", {}, 0, 0, {}},
        {"DllMain answering 0", "full", {"QELECR_DLLMAIN=0"}, 0, 0, {"load", "DllMain 0 1 0 -> 0", "unload"}},
        {"no QelCR_GetParam", "no-getparam", {}, 0, 0,
         {"load", "DllMain 0 1 0 -> 1", "QelCR_Init -> 0x51", "QelCR_CleanUp 0x51", "DllMain 0 0 0 -> 1", "unload"}},
        {"QelCR_Init answering 0", "full", {"QELECR_INIT=0"}, 0, 0,
         {"load", "DllMain 0 1 0 -> 1", "QelCR_Init -> 0x0", "DllMain 0 0 0 -> 1", "unload"}},
        {"no QelCR_SetParam", "no-setparam", {}, 0, 0,
         {"load", "DllMain 0 1 0 -> 1", "QelCR_Init -> 0x51", "QelCR_CleanUp 0x51", "DllMain 0 0 0 -> 1", "unload"}},
        {"QelCR_SetParam refusing", "full", {"QELECR_SETPARAM=0"}, 1, 0,
         {"load", "DllMain 0 1 0 -> 1", "QelCR_Init -> 0x51", "QelCR_SetParam 0x51 01000000000000000000000010000000 -> 0",
          "QelCR_CleanUp 0x51", "DllMain 0 0 0 -> 1", "unload"}},
    };
    return refusals;
}

class CharsRecogLibraryTest : public ZoneTest
{
protected:
    // One case, in the child that runs it.
    void RunCase(const SRefusal& refusal)
    {
        const std::string logPath = Root() + "/qelecr.log";
        CScopedEnv log("QELECR_LOG", logPath.c_str());
        auto& zone = MakeZone<CCharsRecogZone>(L"Character Recognition", 2);
        EXPECT_EQ(refusal.initialized, zone.Initialize(20));
        EXPECT_EQ(refusal.configured,
                  zone.Configure(0, CRegionZone::kBoundAbsolute, 0, CRegionZone::kBoundAbsolute, 0,
                                 CZone::GetDefaultFlags(20), CRegionZone::kBoundAbsolute, 0, CRegionZone::kBoundAbsolute,
                                 64, 0, 0, 2, &m_Keys, CRegionZone::kRectangle, 0));
        if (!refusal.initialized)
        {
            EXPECT_FALSE(zone.IsLibraryLoaded());
            EXPECT_EQ(0u, zone.GetEngineHandle());
            EXPECT_EQ(nullptr, zone.GetInitEntry());
            EXPECT_EQ(nullptr, zone.GetSetParamEntry());
            EXPECT_EQ(nullptr, zone.GetRecogEntry());
            EXPECT_EQ(nullptr, dlopen("QelECR.dll", RTLD_NOW | RTLD_NOLOAD));
        }
        m_Zones.clear();
        EXPECT_EQ(nullptr, dlopen("QelECR.dll", RTLD_NOW | RTLD_NOLOAD));
        EXPECT_EQ(refusal.log, ReadQelECRLog(logPath));
    }
};
}  // namespace

TEST_F(CharsRecogLibraryTest, ALibraryThatIsMissingRefusesOrLacksAnEntryPointLeavesNothingLoaded)
{
    if (const char* row = std::getenv("QELECR_TEST_CASE"))
    {
        RunCase(Refusals().at(static_cast<size_t>(std::atoi(row))));
        return;
    }
    for (size_t i = 0; i < Refusals().size(); ++i)
    {
        const SRefusal& refusal = Refusals()[i];
        SCOPED_TRACE(refusal.name);
        SChildOptions options;
        options.arguments = {QEL_ZONES_LIBRARY_TESTS,
                             "--gtest_filter=CharsRecogLibraryTest.ALibraryThatIsMissingRefusesOrLacksAnEntryPointLeavesNothingLoaded"};
        options.environment = refusal.environment;
        options.environment.push_back("QELECR_TEST_CASE=" + std::to_string(i));
        options.environment.push_back(std::string("LD_LIBRARY_PATH=") + QEL_ECR_FIXTURES + "/" + refusal.folder);
        options.outputFile = Root() + "/case" + std::to_string(i) + ".txt";
        CChildProcess child;
        std::string error;
        ASSERT_TRUE(child.Start(options, &error)) << error;
        ASSERT_TRUE(child.WaitForExit(120000));
        const int status = child.ExitStatus();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(options.outputFile);
    }
}
