// Launching through a real /bin/sh: the programs are shell scripts in the temporary root that
// record their arguments in marker files. The test process is made a subreaper, so every
// launched program ends up as its child and can be waited for before the markers are checked:
// a program that must not run is then known not to have run.
#include "LaunchMarkers.h"
#include "OsUtil.h"
#include "ProgramNames.h"
#include "RegistryHive.h"
#include "ScopedEnv.h"
#include "SystemText.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
typedef std::map<std::string, std::string> Marks;

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

class LaunchTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0));
        m_bin = Root() + "/bin";
        m_marks = Root() + "/marks";
        ASSERT_EQ(0, mkdir(m_bin.c_str(), 0755));
        ASSERT_EQ(0, mkdir(m_marks.c_str(), 0755));
        const char* path = std::getenv("PATH");
        m_path.reset(new CScopedEnv("PATH", (m_bin + ":" + (path ? path : "/usr/bin:/bin")).c_str()));
        for (const char* name : {"alpha", "beta", "browser", "www.qeltest.example", "qelmail:x"})
            MakeRecorder(m_bin + "/" + name);
    }
    void TearDown() override
    {
        WriteWholeFile(Root() + "/release", "");
        ReapAll();
    }

    // A program that writes its arguments, one per line, to marks/<its own name>.
    void MakeRecorder(const std::string& path)
    {
        MakeScript(path, RecorderScriptBody(m_marks));
    }
    void MakeScript(const std::string& path, const std::string& body)
    {
        WriteWholeFile(path, "#!/bin/sh\n" + body);
        ASSERT_EQ(0, chmod(path.c_str(), 0755));
    }

    // Waits until every program the test started has ended; they are all children of this process.
    void ReapAll()
    {
        if (!ReapAllChildren())
            ADD_FAILURE() << "launched programs did not end";
    }

    // The markers written so far, after every launched program has ended; they are removed.
    Marks TakeMarks()
    {
        ReapAll();
        return TakeMarkerFiles(m_marks);
    }

    std::string m_bin;
    std::string m_marks;
    std::unique_ptr<CScopedEnv> m_path;
};
}  // namespace

TEST_F(LaunchTest, ExecStartsProgramsAndReportsFailures)
{
    WriteWholeFile(Root() + "/notexec", "#!/bin/sh\n");
    struct Case
    {
        std::wstring command;
        int result;
        Marks marks;
    };
    const Case cases[] = {
        {L"alpha one 'two three'", 1, {{"alpha", "one\ntwo three\n"}}},
        {L"  beta  >/dev/null", 1, {{"beta", "\n"}}},
        {L"alpha tail\\", 1, {{"alpha", "tail\n"}}},  // a trailing backslash ends the command
        {L"qel-no-such-program x", 0, {}},
        {Wide(Root() + "/notexec"), 0, {}},
        {L"alpha 'unterminated", 0, {}},
        {L"alpha ) ; beta", 0, {}},
        // Lists, pipes, assignments and substitutions run as the shell runs them.
        {L"alpha 1; beta 2", 1, {{"alpha", "1\n"}, {"beta", "2\n"}}},
        {L"alpha 1 && beta 2", 1, {{"alpha", "1\n"}, {"beta", "2\n"}}},
        {L"alpha p | beta q", 1, {{"alpha", "p\n"}, {"beta", "q\n"}}},
        {L"qel-no-such-program || beta b", 1, {{"beta", "b\n"}}},
        {L"qel-no-such-program; beta b", 1, {{"beta", "b\n"}}},
        {L"if true; then alpha i; fi", 1, {{"alpha", "i\n"}}},
        {L"QEL_X=v alpha \"$QEL_X\" z", 1, {{"alpha", "\nz\n"}}},
        {L"alpha $(echo sub) `echo tick` 2>/dev/null", 1, {{"alpha", "sub\ntick\n"}}},
        // Metacharacters in quotes are arguments.
        {L"alpha 'a; b' \"c && d\" e\\|f", 1, {{"alpha", "a; b\nc && d\ne|f\n"}}},
        // A line that would close the shell's own commands early runs nothing at all.
        {L"beta b\n) ; alpha a", 0, {}},
        {L"beta b\n}\n) &\nalpha a", 0, {}},
        {L"", 0, {}},
        {L" \t ", 0, {}},
        {L"alpha \xD800", 0, {}},  // a character that has no system bytes
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, QelExec(c.command.c_str(), 1, nullptr)) << c.command;
        EXPECT_EQ(c.marks, TakeMarks()) << c.command;
    }
    EXPECT_EQ(0, QelExec(nullptr));
}

TEST_F(LaunchTest, ExecRefusesOverLongCommandLines)
{
    const std::wstring longest = L"alpha " + std::wstring(kQelMaxExecChars - 6, L'a');
    ASSERT_EQ(kQelMaxExecChars, longest.size());
    EXPECT_EQ(0, QelExec((longest + L"a").c_str()));
    EXPECT_EQ(Marks(), TakeMarks());
    EXPECT_EQ(1, QelExec(longest.c_str()));
    EXPECT_EQ((Marks{{"alpha", std::string(kQelMaxExecChars - 6, 'a') + "\n"}}), TakeMarks());
}

TEST_F(LaunchTest, LinesReachTheShellAsUtf8WhateverTheLocale)
{
    const char* was = setlocale(LC_CTYPE, nullptr);
    const std::string previous = was ? was : "C";
    // The daemon runs in whatever locale its session gave it; the plain C locale writes no é.
    for (const char* locale : {"C", "C.UTF-8"})
    {
        SCOPED_TRACE(locale);
        ASSERT_NE(nullptr, setlocale(LC_CTYPE, locale));
        // U+0127's low byte is a quote and U+4E2D's a '-': each character must reach the program as
        // itself.
        EXPECT_EQ(1, QelExec(L"alpha 'caf\u00E9' \u0127x \u4E2D"));
        EXPECT_EQ(1, RunAppOrURL(L"http://example.test/\u00E9?q=\u4E2D&r='\u0127'", 1, nullptr, L"browser"));
        EXPECT_EQ(1, RunAppOrURL((L"\"" + Wide(m_bin) + L"/beta\" \u00E9").c_str(), 1, nullptr, nullptr));
        EXPECT_EQ((Marks{{"alpha", "caf\xC3\xA9\n\xC4\xA7x\n\xE4\xB8\xAD\n"},
                         {"browser", "http://example.test/\xC3\xA9?q=\xE4\xB8\xAD&r='\xC4\xA7'\n"},
                         {"beta", "\xC3\xA9\n"}}),
                  TakeMarks());
        // A character without system bytes runs nothing rather than something else.
        EXPECT_EQ(0, QelExec(L"alpha \xDFFFx"));
        EXPECT_EQ(0, RunAppOrURL(L"www.example.test/\xD800", 1, nullptr, L"browser"));
        EXPECT_EQ(Marks(), TakeMarks());
    }
    setlocale(LC_CTYPE, previous.c_str());
}

TEST_F(LaunchTest, AProgramNamedAsOneShellWordRunsAsExactlyThatProgram)
{
    // The launched shells run in a folder of their own, where an injected command would leave its
    // marker; the probes record the path they were started under.
    const std::string work = Root() + "/work";
    ASSERT_EQ(0, mkdir(work.c_str(), 0755));
    std::vector<char> before(4096, '\0');
    ASSERT_NE(nullptr, getcwd(before.data(), before.size()));
    ASSERT_EQ(0, chdir(work.c_str()));
    const std::string record = Root() + "/argv0";
    const std::string folder = Root() + "/names";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    for (const SProgramNameCase& c : ProgramNameCases())
    {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/" + c.name;
        MakeScript(path, ArgumentZeroRecorderBody(record));
        std::wstring word;
        ASSERT_TRUE(MakeShellWord(SystemToWide(path), word));
        // The shell reads the word back as the name itself.
        EXPECT_EQ(1, QelExec((L"alpha " + word).c_str()));
        EXPECT_EQ((Marks{{"alpha", path + "\n"}}), TakeMarks());
        // Stored as a program (with an argument) or as an entry of a launch list, as the dialogs
        // store it, it runs the program named and nothing else.
        for (const std::wstring& stored : {word, word + L" --arg", word + L";Name*"})
        {
            std::remove(record.c_str());
            const int ran = stored.find(L';') == std::wstring::npos ? RunAppOrURL(stored.c_str(), 1, nullptr, nullptr)
                                                                    : ParsingRunAppOrURL(stored.c_str(), 1, nullptr, nullptr);
            EXPECT_EQ(1, ran);
            ReapAll();
            EXPECT_EQ(path, ReadWholeFile(record));
        }
        EXPECT_FALSE(FileExists(work + "/" + kInjectedMarker));
        std::remove((work + "/" + kInjectedMarker).c_str());
    }
    std::wstring word = L"left";
    EXPECT_FALSE(MakeShellWord(std::wstring(L"a\0b", 3), word));
    EXPECT_EQ(L"", word);
    ASSERT_EQ(0, chdir(before.data()));
}

TEST_F(LaunchTest, EnvironmentValuesAreReadAsSystemText)
{
    CScopedEnv folder("QEL_TEST_FOLDER", (Root() + "/\xC3\xA9t\xC3\xA9").c_str());
    ASSERT_EQ(0, mkdir((Root() + "/\xC3\xA9t\xC3\xA9").c_str(), 0755));
    MakeRecorder(Root() + "/\xC3\xA9t\xC3\xA9/gamma");
    std::vector<wchar_t> expanded(kQelCommandBufferChars);
    ASSERT_EQ(1, ReplaceEnvVariables(expanded.data(), expanded.size(), L"%QEL_TEST_FOLDER%/gamma", L"%"));
    EXPECT_EQ(SystemToWide(Root()) + L"/\u00E9t\u00E9/gamma", std::wstring(expanded.data()));
    EXPECT_EQ(1, RunAppOrURL(L"%QEL_TEST_FOLDER%/gamma x", 1, nullptr, nullptr));
    EXPECT_EQ((Marks{{"gamma", "x\n"}}), TakeMarks());
}

TEST_F(LaunchTest, ExecDoesNotWaitForTheProgramToEnd)
{
    // The program can end only after the release file exists, which the test makes afterwards.
    MakeScript(m_bin + "/waiter", "i=0\n"
                                  "while [ ! -e '" + Root() + "/release' ] && [ $i -lt 600 ]; do\n"
                                  "  sleep 0.05; i=$((i+1))\n"
                                  "done\n"
                                  "echo done > '" + m_marks + "/waiter'\n");
    EXPECT_EQ(1, QelExec(L"waiter"));
    EXPECT_EQ(1, QelExec(L"waiter && alpha after"));
    EXPECT_FALSE(FileExists(m_marks + "/waiter"));
    EXPECT_FALSE(FileExists(m_marks + "/alpha"));
    WriteWholeFile(Root() + "/release", "");
    EXPECT_EQ((Marks{{"waiter", "done\n"}, {"alpha", "after\n"}}), TakeMarks());
}

TEST_F(LaunchTest, ExecWithoutAShellStartsNothing)
{
    // In a mount namespace of its own a child hides the shell's folder and launches there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/bin", "tmpfs", 0, nullptr) != 0)
            _exit(77);
        struct stat status;
        if (stat("/bin/sh", &status) == 0)
            _exit(78);
        _exit(QelExec(L"alpha 1") == 0 && QelExec(L"alpha 1; beta 2") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77 || WEXITSTATUS(status) == 78)
        GTEST_SKIP() << "no mount namespace to hide the shell in";
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(Marks(), TakeMarks());
}

TEST_F(LaunchTest, RunAppOrUrlTargets)
{
    const std::string home = Root() + "/home";
    ASSERT_EQ(0, mkdir(home.c_str(), 0755));
    ASSERT_EQ(0, mkdir((home + "/bin").c_str(), 0755));
    MakeRecorder(home + "/bin/x");
    ASSERT_EQ(0, mkdir((Root() + "/my dir").c_str(), 0755));
    MakeRecorder(Root() + "/my dir/prog");
    CScopedEnv homeVariable("HOME", home.c_str());
    CScopedEnv unset("QEL_TEST_UNSET", nullptr);

    const std::string injected = Root() + "/injected";
    const std::wstring hostile = L"www.Example.com/a?b&c=$(touch " + Wide(injected) + L");x`touch " +
                                 Wide(injected) + L"`'q'";
    struct Case
    {
        std::wstring command;
        const wchar_t* browser;
        int result;
        Marks marks;
    };
    const Case cases[] = {
        {L" \t ", L"browser", 0, {}},
        {hostile, L" browser --new ", 1, {{"browser", "--new\n" + std::string(hostile.begin(), hostile.end()) + "\n"}}},
        {L"WWW.upper.example", L"browser", 1, {{"browser", "WWW.upper.example\n"}}},
        {L"  http://h/p?q=1&r=2 ", L"browser", 1, {{"browser", "http://h/p?q=1&r=2\n"}}},
        {L"www.qeltest.example", nullptr, 1, {{"www.qeltest.example", "\n"}}},
        {L"www.qeltest.example", L" ", 1, {{"www.qeltest.example", "\n"}}},
        {L"qelmail:x", L"browser", 1, {{"qelmail:x", "\n"}}},
        {L"\"" + Wide(Root()) + L"/my dir/prog\" one \"two three\"", nullptr, 1, {{"prog", "one\ntwo three\n"}}},
        {L"%HOME%/bin/x arg", nullptr, 1, {{"x", "arg\n"}}},
        {L"alpha %QEL_TEST_UNSET%", nullptr, 1, {{"alpha", "%QEL_TEST_UNSET%\n"}}},
        {L"qel-no-such-program", L"browser", 0, {}},
        {L"www.qeltest.example", L"qel-no-such-browser", 0, {}},
        {L"alpha " + std::wstring(kQelMaxExecChars - 5, L'a'), nullptr, 0, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, RunAppOrURL(c.command.c_str(), 1, nullptr, c.browser)) << c.command;
        EXPECT_EQ(c.marks, TakeMarks()) << c.command;
    }
    EXPECT_FALSE(FileExists(injected));
    EXPECT_EQ(0, RunAppOrURL(nullptr, 1, nullptr, nullptr));
}

namespace
{
class LaunchListTest : public LaunchTest
{
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       "HKLM,Software\\Qelvaro\\Test,Prog,0x00000000,\"alpha\"\n");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr));
    }
    void TearDown() override
    {
        LaunchTest::TearDown();
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }
};
}  // namespace

TEST_F(LaunchListTest, GroupsAlternativesAndParts)
{
    struct Case
    {
        const wchar_t* launchList;
        int result;
        Marks marks;
    };
    const Case cases[] = {
        {L"alpha 1*beta 2", 1, {{"alpha", "1\n"}, {"beta", "2\n"}}},
        {L"**alpha 1***", 1, {{"alpha", "1\n"}}},
        {L"qel-no-such-program?beta b", 1, {{"beta", "b\n"}}},
        {L"alpha a?beta b", 1, {{"alpha", "a\n"}}},
        {L"alpha one;beta two", 1, {{"alpha", "one\n"}}},
        {L"<Software\\Qelvaro\\Nothing,Prog>?beta", 1, {}},
        {L"<Software\\Qelvaro\\Test,Prog>", 1, {{"alpha", "\n"}}},
        {L"?;;", 1, {}},
        {L"***", 0, {}},
        {L"", 0, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.result, ParsingRunAppOrURL(c.launchList, 1, nullptr, nullptr)) << c.launchList;
        EXPECT_EQ(c.marks, TakeMarks()) << c.launchList;
    }
    EXPECT_EQ(0, ParsingRunAppOrURL(nullptr, 1, nullptr, nullptr));
}
