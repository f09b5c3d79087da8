// The daemon's command line: any text, as the start-up joins the program's arguments, is read
// without harm, and a diagnostics option writes its report where the text says, or under the
// default name, with no driver answering. The input is the command line, UTF-8 where it is valid
// and a byte a character where it is not, as the arguments reach the daemon.
// The report's place is the user's choice and the daemon writes it as root would: in a fuzz run
// only places inside the run's root are written, others fail as an unwritable place does.
#include "FuzzTexts.h"
#include "FuzzToolkit.h"

#include "DiagReport.h"
#include "EngineDouble.h"
#include "StringUtil.h"
#include "TempRoot.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

CScopedTempRoot* g_pRoot = nullptr;
std::string g_Home;
std::string g_WorkingFolder;
std::string g_FuzzerFolder;
std::string g_TemporaryFolder;
CEngineDouble* g_pEngine = nullptr;

std::wstring CommandLine(const uint8_t* data, size_t size)
{
    std::wstring text;
    std::mbstate_t state{};
    size_t at = 0;
    while (at < size)
    {
        wchar_t c = 0;
        const size_t used = std::mbrtowc(&c, reinterpret_cast<const char*>(data + at), size - at, &state);
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2))
        {
            state = std::mbstate_t{};
            text += static_cast<wchar_t>(data[at++]);
            continue;
        }
        text += c;
        at += used ? used : 1;
    }
    return text;
}

// The outcome box of a report under the default name, answered as the user would.
int AnswerBox(HWND, const wchar_t*, const wchar_t*, long) { return 1; }

bool InsideRoot(const std::wstring& destination)
{
    const std::string narrow = NarrowLow8(destination).c_str();
    if (narrow.empty())
        return false;
    std::error_code failure;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(narrow, failure), failure);
    if (failure)
        return false;
    const std::string inside = fs::weakly_canonical(g_pRoot->Root()).string() + "/";
    return resolved.string().compare(0, inside.size(), inside) == 0;
}
}  // namespace

// The store's file copy, through which the report reaches its place (linked with --wrap).
extern "C" int __real__Z8CopyFilePKwS0_iji(const wchar_t* source, const wchar_t* destination, int sync, mode_t mode,
                                          int append);
extern "C" int __wrap__Z8CopyFilePKwS0_iji(const wchar_t* source, const wchar_t* destination, int sync, mode_t mode,
                                          int append)
{
    if (!destination || !InsideRoot(destination))
        return 0;
    return __real__Z8CopyFilePKwS0_iji(source, destination, sync, mode, append);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::cerr.rdbuf(nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    g_pRoot = new CScopedTempRoot;
    // The report's default folder is the home folder; a relative path starts in the working one.
    g_Home = g_pRoot->Prepare("/home/user/x");
    g_Home.erase(g_Home.rfind('/'));
    g_WorkingFolder = g_pRoot->Prepare("/work/x");
    g_WorkingFolder.erase(g_WorkingFolder.rfind('/'));
    setenv("HOME", g_Home.c_str(), 1);
    // The report is written to a temporary file of the root's /tmp first.
    g_TemporaryFolder = g_pRoot->Prepare("/tmp/x");
    g_TemporaryFolder.erase(g_TemporaryFolder.rfind('/'));
    g_FuzzerFolder = fs::current_path().string();
    CDiagReport::s_pfnMessageBox = &AnswerBox;
    if (!LoadDaemonTextTable() || !StartToolkitWithoutDisplay())
        return 1;
    g_pEngine = new CEngineDouble;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::wstring commandLine = CommandLine(data, size);
    // The daemon's working folder while it reads the line; the fuzzer's own between inputs.
    if (chdir(g_WorkingFolder.c_str()) != 0)
        return 0;
    g_pEngine->ProcessCommandLine(commandLine);
    // No report stays for the next input: the root is emptied and its folders made again.
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(g_pRoot->Root(), failure))
        fs::remove_all(entry.path(), failure);
    for (const std::string& folder : {g_Home, g_WorkingFolder, g_TemporaryFolder})
        fs::create_directories(folder, failure);
    return chdir(g_FuzzerFolder.c_str()) == 0 ? 0 : -1;
}
