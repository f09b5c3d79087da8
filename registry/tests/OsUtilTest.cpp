#include "OsUtil.h"
#include "RegistryHive.h"
#include "ScopedEnv.h"
#include "SystemText.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}
}  // namespace

// ---- Text functions ----

TEST(TextFunctionsTest, BoundedAppend)
{
    struct Case
    {
        const wchar_t* start;
        size_t size;
        const wchar_t* source;
        int result;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"abc", 16, L"def", 0, L"abcdef"},
        {L"abc", 7, L"def", 0, L"abcdef"},   // exactly fits with its terminator
        {L"abc", 6, L"def", 22, L"abc"},     // one short
        {L"", 1, L"", 0, L""},
        {L"abc", 16, nullptr, 22, L"abc"},
    };
    for (const Case& c : cases)
    {
        wchar_t buffer[16];
        std::wcscpy(buffer, c.start);
        errno = 0;
        EXPECT_EQ(c.result, wcscat_s(buffer, c.size, c.source)) << c.start << " + " << c.size;
        EXPECT_STREQ(c.expected, buffer);
        if (c.result)
        {
            EXPECT_EQ(EINVAL, errno);
        }
    }
    errno = 0;
    EXPECT_EQ(22, wcscat_s(nullptr, 10, L"x"));
    EXPECT_EQ(EINVAL, errno);

    // A destination without a terminator inside its size is refused, not read past.
    wchar_t unterminated[4] = {L'a', L'b', L'c', L'd'};
    EXPECT_EQ(22, wcscat_s(unterminated, 4, L""));
}

TEST(TextFunctionsTest, AddQuoteOnlyWhenItFits)
{
    wchar_t text[8] = L"abcd";
    AddQuoteToString(text, 7);  // needs 4 + 2 + 1 = 7
    EXPECT_STREQ(L"\"abcd\"", text);
    wchar_t tight[8] = L"abcde";
    AddQuoteToString(tight, 7);
    EXPECT_STREQ(L"abcde", tight);
    wchar_t empty[4] = L"";
    AddQuoteToString(empty, 3);
    EXPECT_STREQ(L"\"\"", empty);
    AddQuoteToString(nullptr, 10);  // must not crash
}

TEST(TextFunctionsTest, RemoveShortCut)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"&File", L"File"},
        {L"Save (&S)", L"Save "},
        {L"A&&B", L"A&&B"},
        {L"A&&B&C", L"A&&BC"},
        {L"&&&x", L"&&x"},
        {L"&a&b", L"a&b"},         // only the first marker goes
        {L"(&X", L"(X"},           // no closing parenthesis: the '&' alone
        {L"Tail&", L"Tail"},
        {L"plain", L"plain"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), RemoveShortCutFromString(c.text)) << c.text;
}

TEST(TextFunctionsTest, NumberLists)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* delimiters;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {L"1, 0x10,,010", L", ", {1, 16, 8}},
        {L",,7,,", L",", {7}},
        {L"abc,5", L",", {0, 5}},
        {L"0x1FFFFFFFF 4294967295", L" ", {0xFFFFFFFFu, 0xFFFFFFFFu}},
        {L"12", L"", {12}},
        {L"", L",", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> numbers = {99, 98};
        EXPECT_EQ(&numbers, GetVectorOfUIntFromString(c.text, c.delimiters, &numbers));
        EXPECT_EQ(c.expected, numbers) << c.text;
    }
    EXPECT_EQ(nullptr, GetVectorOfUIntFromString(L"1,2", L",", nullptr));
}

TEST(TextFunctionsTest, ConvertEncoding)
{
    std::wstring wide = L"stale";
    EXPECT_EQ(1, ConvertEncoding("WCHAR_T", "UTF-8", "h\xc3\xa9llo", 6, wide));
    EXPECT_EQ(L"h\u00e9llo", wide);

    std::string narrow;
    const wchar_t text[] = L"\u00e9t\u00e9";
    EXPECT_EQ(1, ConvertEncoding("UTF-8", "WCHAR_T", reinterpret_cast<const char*>(text), 3 * sizeof(wchar_t), narrow));
    EXPECT_EQ("\xc3\xa9t\xc3\xa9", narrow);

    wide = L"stale";
    EXPECT_EQ(0, ConvertEncoding("WCHAR_T", "UTF-8", "ok\xff", 3, wide));
    EXPECT_EQ(L"ok", wide);  // what was converted before the error stays
    EXPECT_EQ(1, ConvertEncoding("WCHAR_T", "UTF-8", "", 0, wide));
    EXPECT_EQ(L"", wide);
    EXPECT_EQ(0, ConvertEncoding("WCHAR_T", "NO-SUCH-ENCODING", "x", 1, wide));
    EXPECT_EQ(0, ConvertEncoding(nullptr, "UTF-8", "x", 1, wide));
    EXPECT_EQ(0, ConvertEncoding("WCHAR_T", "UTF-8", nullptr, 1, wide));
}

TEST(TextFunctionsTest, WidePrintTakesWideStrings)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(nullptr, file);
    const int written = _ftprintf(file, L"[%s] %%s %d|%5d|", L"wide", 42, 7);
    EXPECT_EQ(19, written);
    std::fflush(file);
    // Read back through the descriptor: the stream itself is wide-oriented now.
    char line[64] = {};
    ASSERT_EQ(19, pread(fileno(file), line, sizeof(line) - 1, 0));
    std::fclose(file);
    EXPECT_STREQ("[wide] %s 42|    7|", line);
    EXPECT_EQ(-1, _ftprintf(nullptr, L"x"));

    int number = 0;
    wchar_t word[16] = {};
    EXPECT_EQ(2, _stscanf(L"17 name", L"%d %s", &number, word));
    EXPECT_EQ(17, number);
    EXPECT_STREQ(L"name", word);
}

// ---- Environment expansion ----

TEST(ReplaceEnvVariablesTest, Expansion)
{
    CScopedEnv home("HOME", "/home/qel");
    CScopedEnv unset("QEL_TEST_UNSET", nullptr);
    CScopedEnv empty("QEL_TEST_EMPTY", "");
    CScopedEnv other("QEL_TEST_OTHER", "v2");
    struct Case
    {
        const wchar_t* input;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"%HOME%/bin/x arg", L"/home/qel/bin/x arg"},
        {L"%QEL_TEST_UNSET%/x", L"%QEL_TEST_UNSET%/x"},
        {L"a%HOME%b%QEL_TEST_OTHER%c", L"a/home/qelbv2c"},
        {L"%HOME%%QEL_TEST_OTHER%", L"/home/qelv2"},
        {L"[%QEL_TEST_EMPTY%]", L"[]"},
        {L"50%", L"50%"},
        {L"%", L"%"},
        {L"a%b", L"a%b"},
        {L"%HOME% 100%", L"/home/qel 100%"},
        {L"%%", L"%%"},
        {L"http://host/%HOME%", L"http://host/%HOME%"},
        {L"x https://h/%HOME%", L"x https://h/%HOME%"},
        {L"ftp://h/%HOME%", L"ftp://h/%HOME%"},
        {L"no delimiter", L"no delimiter"},
        {L"", L""},
    };
    for (const Case& c : cases)
    {
        wchar_t output[64];
        EXPECT_EQ(1, ReplaceEnvVariables(output, 64, c.input, L"%")) << c.input;
        EXPECT_STREQ(c.expected, output) << c.input;
    }

    wchar_t output[64];
    EXPECT_EQ(1, ReplaceEnvVariables(output, 64, L"%HOME%", L""));
    EXPECT_STREQ(L"%HOME%", output);
    EXPECT_EQ(1, ReplaceEnvVariables(output, 64, L"$HOME$/x", L"$"));
    EXPECT_STREQ(L"/home/qel/x", output);
}

TEST(ReplaceEnvVariablesTest, ResultThatDoesNotFitIsRefused)
{
    CScopedEnv home("HOME", "/home/qel");  // 9 characters
    wchar_t output[16];
    errno = 0;
    EXPECT_EQ(0, ReplaceEnvVariables(output, 10, L"%HOME%", L"%"));  // value and two more need 11
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(1, ReplaceEnvVariables(output, 11, L"%HOME%", L"%"));
    EXPECT_STREQ(L"/home/qel", output);

    errno = 0;
    EXPECT_EQ(0, ReplaceEnvVariables(output, 5, L"abcde%X", L"%"));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(0, ReplaceEnvVariables(output, 5, L"abcde", L"%"));  // copied unchanged: still must fit
    EXPECT_EQ(1, ReplaceEnvVariables(output, 6, L"abcde", L"%"));
    EXPECT_EQ(0, ReplaceEnvVariables(nullptr, 6, L"abc", L"%"));
    EXPECT_EQ(0, ReplaceEnvVariables(output, 6, nullptr, L"%"));
}

// ---- Registry references ----

namespace
{
class ParsedRegValTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       "HKLM,Software\\Qelvaro\\Test,Dir,0x00000000,\"/opt/app\"\n"
                       "HKLM,Software\\Qelvaro\\Test,Number,0x00010001,0x00000005\n");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr));
    }
    void TearDown() override
    {
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }
};
}  // namespace

TEST_F(ParsedRegValTest, References)
{
    struct Case
    {
        const wchar_t* input;
        int backslash;
        int result;
        const wchar_t* expected;  // output afterwards; "untouched" when the result is 0
    };
    const Case cases[] = {
        {L"plain text", 1, 1, L"plain text"},
        {L"<Software\\Qelvaro\\Test,Dir>rel\\path", 1, 1, L"/opt/app\\rel\\path"},
        {L"<software\\QELVARO\\test,dir>", 0, 1, L"/opt/app"},
        {L"pre <Software\\Qelvaro\\Test,Dir>x", 1, 1, L"pre /opt/app\\x"},
        {L"<Software\\Qelvaro\\Test,Missing>x", 1, 1, L"\\x"},
        {L"<Software\\Qelvaro\\Test,Dir", 1, 0, L"untouched"},
        {L"<Software\\Qelvaro\\Test>x", 1, 0, L"untouched"},
        {L"<Software\\Qelvaro\\Nothing,Dir>x", 1, 0, L"untouched"},
    };
    for (const Case& c : cases)
    {
        wchar_t output[kQelCommandBufferChars];
        std::wcscpy(output, L"untouched");
        EXPECT_EQ(c.result, GetParsedRegVal(output, c.input, L"<", L">", c.backslash)) << c.input;
        EXPECT_STREQ(c.expected, output) << c.input;
    }
}

TEST_F(ParsedRegValTest, OverLongTextsAreRefused)
{
    std::vector<wchar_t> output(kQelCommandBufferChars, L'\0');
    const std::wstring longest(kQelCommandBufferChars - 1, L'a');
    EXPECT_EQ(1, GetParsedRegVal(output.data(), longest.c_str(), L"<", L">", 1));
    EXPECT_EQ(longest, std::wstring(output.data()));

    const std::wstring tooLong(kQelCommandBufferChars, L'a');
    errno = 0;
    EXPECT_EQ(0, GetParsedRegVal(output.data(), tooLong.c_str(), L"<", L">", 1));
    EXPECT_EQ(EINVAL, errno);

    // "/opt/app\" is 9 characters: a suffix that leaves no room for the terminator is refused.
    const std::wstring fits = L"<Software\\Qelvaro\\Test,Dir>" + std::wstring(kQelCommandBufferChars - 10, L's');
    EXPECT_EQ(1, GetParsedRegVal(output.data(), fits.c_str(), L"<", L">", 1));
    const std::wstring overflow = fits + L"s";
    errno = 0;
    EXPECT_EQ(0, GetParsedRegVal(output.data(), overflow.c_str(), L"<", L">", 1));
    EXPECT_EQ(EINVAL, errno);
    const std::wstring longPrefix = std::wstring(kQelCommandBufferChars, L'p') + L"<Software\\Qelvaro\\Test,Dir>";
    EXPECT_EQ(0, GetParsedRegVal(output.data(), longPrefix.c_str(), L"<", L">", 1));

    errno = 0;
    EXPECT_EQ(0, GetParsedRegVal(nullptr, L"x", L"<", L">", 1));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(0, GetParsedRegVal(output.data(), nullptr, L"<", L">", 1));
}

// ---- Process names ----

namespace
{
class ProcessNameTest : public TempRootTest
{
protected:
    void WriteCommandLine(uint32_t pid, const std::string& content)
    {
        WriteWholeFile(Prepare("/proc/" + std::to_string(pid) + "/cmdline"), content);
    }
    void MakeFile(const std::string& path, mode_t mode)
    {
        WriteWholeFile(path, "#!/bin/sh\n");
        ASSERT_EQ(0, chmod(path.c_str(), mode));
    }
};
}  // namespace

TEST_F(ProcessNameTest, NameFromHandMadeCommandLines)
{
    struct Case
    {
        std::string content;
        int result;
        const wchar_t* name;
    };
    const Case cases[] = {
        {std::string("/usr/bin/prog\0--flag\0", 21), 1, L"prog"},
        {std::string("C:\\Apps\\tool.exe\0", 17), 1, L"tool.exe"},
        {std::string("/opt/a\\b\\c\0", 11), 1, L"c"},
        {"plain", 1, L"plain"},  // no terminating NUL at all
        {std::string("/usr/bin/\0x\0", 12), 0, L""},
        {"", 0, L""},
    };
    uint32_t pid = 4000;
    for (const Case& c : cases)
    {
        WriteCommandLine(++pid, c.content);
        wchar_t name[64] = L"stale";
        EXPECT_EQ(c.result, GetExeName(pid, name, 64)) << pid;
        EXPECT_STREQ(c.name, name) << pid;
    }

    wchar_t name[64] = L"stale";
    EXPECT_EQ(0, GetExeName(99999, name, 64));  // no such process
    EXPECT_STREQ(L"", name);

    WriteCommandLine(5000, std::string("/usr/bin/program\0", 17));
    wchar_t small[3];
    EXPECT_EQ(1, GetExeName(5000, small, 3));
    EXPECT_STREQ(L"pr", small);
    EXPECT_EQ(0, GetExeName(5000, small, 1));
    EXPECT_STREQ(L"", small);
    EXPECT_EQ(0, GetExeName(5000, nullptr, 10));

    // Only the first 4097 bytes of a command line are read.
    WriteCommandLine(5001, "/" + std::string(5000, 'a'));
    std::vector<wchar_t> wide(8192);
    EXPECT_EQ(1, GetExeName(5001, wide.data(), static_cast<uint32_t>(wide.size())));
    EXPECT_EQ(std::wstring(4096, L'a'), std::wstring(wide.data()));
}

TEST_F(ProcessNameTest, FullPathSearchesPathForBareNames)
{
    const std::string bin = Root() + "/bin";
    const std::string blocked = Root() + "/blocked";
    MakeFile(bin + "/tool", 0755);
    MakeFile(blocked + "/tool", 0644);  // not executable
    ASSERT_EQ(0, mkdir((Root() + "/dirs").c_str(), 0755));
    ASSERT_EQ(0, mkdir((Root() + "/dirs/tool").c_str(), 0755));  // a directory is no program
    CScopedEnv path("PATH", (blocked + "::" + Root() + "/dirs:" + bin + ":").c_str());

    struct Case
    {
        std::string argument;
        std::string expected;
    };
    const Case cases[] = {
        {"tool", bin + "/tool"},
        {"./tool", bin + "/tool"},
        {"/abs/tool", "/abs/tool"},
        {"sub/tool", "sub/tool"},
        {"missing", "missing"},
    };
    uint32_t pid = 6000;
    for (const Case& c : cases)
    {
        WriteCommandLine(++pid, c.argument + std::string("\0arg\0", 5));
        wchar_t full[256] = L"stale";
        EXPECT_EQ(1, GetFullPathExeName(pid, full, 256)) << c.argument;
        EXPECT_EQ(Wide(c.expected), std::wstring(full)) << c.argument;
    }

    wchar_t full[256] = L"stale";
    EXPECT_EQ(0, GetFullPathExeName(99999, full, 256));
    EXPECT_STREQ(L"", full);

    CScopedEnv noPath("PATH", nullptr);
    WriteCommandLine(7000, std::string("tool\0", 5));
    EXPECT_EQ(1, GetFullPathExeName(7000, full, 256));
    EXPECT_STREQ(L"tool", full);
}

TEST_F(ProcessNameTest, RealChildProcess)
{
    const std::string bin = Root() + "/bin";
    ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
    ASSERT_EQ(0, symlink("/bin/sleep", (bin + "/qelchild").c_str()));
    CScopedEnv path("PATH", bin.c_str());

    char name[] = "qelchild";
    char seconds[] = "60";
    char* argv[] = {name, seconds, nullptr};
    pid_t child = -1;
    ASSERT_EQ(0, posix_spawnp(&child, "qelchild", nullptr, nullptr, argv, environ));
    // The spawn returns while the kernel may still be setting up the new command line.
    const std::string cmdline = "/proc/" + std::to_string(child) + "/cmdline";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadWholeFile(cmdline).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    {
        // The real /proc, not the temporary root.
        CScopedEnv realRoot("QELVARO_ROOT", nullptr);
        wchar_t output[512];
        EXPECT_EQ(1, GetExeName(static_cast<uint32_t>(child), output, 512));
        EXPECT_STREQ(L"qelchild", output);
        EXPECT_EQ(1, GetFullPathExeName(static_cast<uint32_t>(child), output, 512));
        EXPECT_EQ(Wide(bin + "/qelchild"), std::wstring(output));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(ProcessNameTest, RealChildrenUnderNamesBeyondAscii)
{
    const std::string bin = Root() + "/bin";
    ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
    const struct
    {
        const char* what;
        std::string name;
        std::wstring wide;
    } cases[] = {
        {"UTF-8", "\xC3\xA9-app", L"\u00E9-app"},
        {"UTF-8, three bytes each", "\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        // A Latin-1 name is no UTF-8: its byte is kept, never made a negative character.
        {"a byte that is no character", "caf\xE9", L"caf\xDCE9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string program = bin + "/" + c.name;
        ASSERT_EQ(0, symlink("/bin/sleep", program.c_str()));
        std::vector<char> name(program.begin(), program.end());
        name.push_back('\0');
        char seconds[] = "60";
        char* argv[] = {name.data(), seconds, nullptr};
        pid_t child = -1;
        ASSERT_EQ(0, posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ));
        const std::string cmdline = "/proc/" + std::to_string(child) + "/cmdline";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ReadWholeFile(cmdline).rfind(program, 0) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            CScopedEnv realRoot("QELVARO_ROOT", nullptr);
            wchar_t output[512];
            EXPECT_EQ(1, GetExeName(static_cast<uint32_t>(child), output, 512));
            EXPECT_EQ(c.wide, std::wstring(output));
            EXPECT_EQ(1, GetFullPathExeName(static_cast<uint32_t>(child), output, 512));
            // The path names the program's own bytes again.
            std::string back;
            ASSERT_TRUE(WideToSystem(output, back));
            EXPECT_EQ(program, back);
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

// ---- Directories ----

namespace
{
class DirectoryTest : public TempRootTest
{
protected:
    void SetUp() override { m_oldMask = umask(0); }
    void TearDown() override { umask(m_oldMask); }

    bool IsDirectoryWithMode(const std::string& path, mode_t mode)
    {
        struct stat status;
        return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & 07777) == mode;
    }

    mode_t m_oldMask = 0;
};
}  // namespace

TEST_F(DirectoryTest, RelativeBackslashPathWithTrailingSlash)
{
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, chdir(Root().c_str()));
    const int result = CreateDirectoryPath(L"one\\two\\three\\");
    ASSERT_EQ(0, chdir(previous));
    EXPECT_EQ(1, result);
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/one", 0777));
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/one/two", 0777));
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/one/two/three", 0777));
}

TEST_F(DirectoryTest, ModesExistingStepsAndFailures)
{
    EXPECT_EQ(1, CreateDirectory(Wide(Root() + "/plain").c_str()));
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/plain", 0777));
    EXPECT_EQ(0, CreateDirectory(Wide(Root() + "/plain").c_str()));  // exists already
    EXPECT_EQ(1, CreateDirectory(Wide(Root() + "/private").c_str(), 0700));
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/private", 0700));
    EXPECT_EQ(0, CreateDirectory(nullptr));

    // Existing steps are kept as they are; the missing ones get the mode.
    EXPECT_EQ(1, CreateDirectoryPath(Wide(Root() + "//plain///a/b").c_str(), 0750));
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/plain", 0777));
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/plain/a", 0750));
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/plain/a/b", 0750));
    EXPECT_EQ(1, CreateDirectoryPath(Wide(Root() + "/plain/a/b").c_str()));

    // A file in the way stops the walk.
    WriteWholeFile(Root() + "/file", "x");
    EXPECT_EQ(0, CreateDirectoryPath(Wide(Root() + "/file/x/y").c_str()));
    EXPECT_FALSE(FileExists(Root() + "/file/x"));
    EXPECT_EQ(0, CreateDirectoryPath(nullptr));

    // A character whose low byte is 0 is itself, not a cut: the name's own bytes.
    const std::wstring whole = Wide(Root() + "/cut") + L"\u0100tail";
    EXPECT_EQ(1, CreateDirectory(whole.c_str()));
    EXPECT_TRUE(IsDirectoryWithMode(Root() + "/cut\xC4\x80tail", 0777));
    EXPECT_FALSE(FileExists(Root() + "/cut"));
    // A text without system bytes names no directory.
    EXPECT_EQ(0, CreateDirectory((Wide(Root() + "/odd") + L"\xD800").c_str()));
    EXPECT_EQ(0, CreateDirectoryPath((Wide(Root() + "/odd") + L"\xD800/below").c_str()));
    EXPECT_FALSE(FileExists(Root() + "/odd"));
}

// ---- Time ----

namespace
{
std::atomic<int> g_signalsSeen(0);
void CountSignal(int)
{
    g_signalsSeen.fetch_add(1);
}
}  // namespace

TEST(SleepTest, SignalsDoNotCutTheSleepShort)
{
    struct sigaction action = {};
    action.sa_handler = CountSignal;  // no SA_RESTART: the sleep sees EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));

    g_signalsSeen = 0;
    std::atomic<bool> done(false);
    const pthread_t sleeper = pthread_self();
    std::thread sender([&] {
        while (!done.load())
        {
            pthread_kill(sleeper, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    const auto asked = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    const int result = SleepForSecondsNanoseconds(0, 300000000L);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    done = true;
    sender.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(0, result);
    EXPECT_GT(g_signalsSeen.load(), 0);
    EXPECT_GE(elapsed, asked);
}

TEST(SleepTest, InvalidRequestFails)
{
    EXPECT_EQ(-1, SleepForSecondsNanoseconds(0, 1000000000L));
    EXPECT_EQ(-1, SleepForSecondsNanoseconds(-1, 0));
    EXPECT_EQ(0, SleepForSecondsNanoseconds(0, 0));
}

// ---- Fixed answers ----

TEST(FixedAnswersTest, PlatformQuestions)
{
    EXPECT_EQ(1, GetOS());
    struct Case
    {
        int os;
        const wchar_t* name;
    };
    const Case names[] = {
        {0, L"Linux"}, {1, L"Linux"}, {2, L"Windows 95"}, {3, L"Windows 98"}, {4, L"Windows ME"},
        {5, L"Windows NT4"}, {6, L"Windows 2000"}, {7, L"Windows XP"}, {8, L"Windows XP 64bit"},
        {9, L"Windows Vista"}, {10, L"Windows 7"}, {11, L"Win8"}, {12, L"Win8"}, {13, L"Window New"},
        {14, L"Unknown"}, {-1, L"Unknown"},
    };
    for (const Case& c : names)
        EXPECT_STREQ(c.name, GetOSName(c.os)) << c.os;

    EXPECT_EQ(0u, GetOSEditionType(6, 1, 0, 0));
    EXPECT_EQ(0, Is64BitOS());
    EXPECT_EQ(0, IsWow64Proc());
    EXPECT_EQ(0, HaveAdministratorPriviledge());
    EXPECT_EQ(0, SetProcessPriority(2));
    EXPECT_EQ(nullptr, HwndUnderPointer());
    EXPECT_EQ(0, IsImmersiveHWND(nullptr));
    int privilege = 0;
    EXPECT_EQ(0, GetCurrentUserPrivilege(&privilege));
    EXPECT_EQ(1, privilege);
    ForceWindowToForeground(nullptr);
    SetEnhScheduleTaskNameAndPath(L"task", L"/path");
    EXPECT_EQ(1, SetupContextForQelUUID());
    CleanupContextForQelUUID();
    wchar_t module[8] = L"keep";
    EXPECT_EQ(0, QelGetCurrentModule(module, 8));
    EXPECT_EQ(L"", GetApplicationDataPath());
    EXPECT_EQ(L"", GetQelComLocalManifestFilename());
    EXPECT_EQ(L"", GetQelUUID(nullptr, L"_", L"\\"));
    EXPECT_EQ(L"Ravlin.log", GetFilenameWithQelUUID(L"Ravlin.log"));
    EXPECT_EQ(L"SYSTEM\\Ravlin", GetStringWithQelUUID(L"SYSTEM\\Ravlin", L"", L"", L"", L""));
    EXPECT_EQ(0, DereferenceShellLink(L"x.lnk", nullptr, 0, nullptr, 0));
    QelInvalidParameterHandler handler(0);
}

TEST(FixedAnswersTest, IdentifierMappingStaysWithinSixteenBytes)
{
    struct SGuarded
    {
        GUID identifier;
        unsigned char guard[16];
    };
    SGuarded value;
    std::memset(&value, 0, sizeof(value));
    std::memset(value.guard, 0xAB, sizeof(value.guard));

    MapGUIDwithQelUUID(&value.identifier, L"__1f");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value.identifier);
    EXPECT_EQ(0x0F, bytes[15]);
    EXPECT_EQ(0x01, bytes[14]);
    EXPECT_EQ(0x00, bytes[13]);

    // A text longer than the identifier touches the 16 bytes and nothing after them.
    MapGUIDwithQelUUID(&value.identifier, std::wstring(40, L'1').c_str());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i == 15 ? 0x10 : (i == 14 ? 0x02 : 0x01), bytes[i]) << i;
    for (unsigned char guard : value.guard)
        EXPECT_EQ(0xAB, guard);
    MapGUIDwithQelUUID(nullptr, L"1");
    MapGUIDwithQelUUID(&value.identifier, nullptr);
}
