// Setting profiles: whatever the user's profile directory holds (profile files, their hive copies,
// the current-profile file) and whatever profiles the machine hive lists, the daemon's profile list
// reads them without harm, and each listed profile loads as the daemon loads one: its hive copies
// applied and read back by the store with the engine's settings. A profile saved with a
// description reads back with that description.
// The input holds the files of the user's profile directory and of the installation's, the
// user's hive files, a description to save, then machine hive lines added to the shipped ones.
// The installation's directory is always one of the root: its profiles' files are deleted when
// incomplete, and a fuzz run touches no file outside its root.
#include "FuzzInput.h"
#include "FuzzTexts.h"
#include "FuzzToolkit.h"

#include "EngineDouble.h"
#include "EngineServices.h"
#include "MachineHives.h"
#include "Paths.h"
#include "PlugInCatalogue.h"
#include "ProfileManager.h"
#include "RegistryHive.h"
#include "SharedBlock.h"
#include "StringUtil.h"
#include "TempRoot.h"
#include "UserFiles.h"

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t kMaxFiles = 4;
constexpr size_t kMaxLoads = 3;

CScopedTempRoot* g_pRoot = nullptr;
std::string g_ShippedMachineHive;
std::string g_MachineHive;
std::string g_UserDirectory;
std::string g_ProfileDirectory;
std::string g_InstallDirectory;
std::string g_EnhanceHive;
std::string g_KernelHive;

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file name of the input's choice: letters, digits, dots, dashes and underscores, never empty,
// "." or "..".
std::string Name(CFuzzInput& in, size_t number)
{
    std::string name;
    for (char c : in.Text(40))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_')
            name.push_back(c);
    if (name.empty() || name == "." || name == "..")
        name = "User" + std::to_string(number);
    return name;
}

// A description as the profile dialog takes one: any characters of the input.
std::wstring Description(CFuzzInput& in)
{
    std::wstring text;
    const uint32_t length = in.Below(64);
    for (uint32_t i = 0; i < length; ++i)
        text += static_cast<wchar_t>(in.Word16());
    return text;
}

// The machine lines of the input, without those of a profile key whose name holds "/": such a name
// leads out of the profile folders (to files the manager deletes when a profile is incomplete),
// and a fuzz run keeps to its root.
std::string MachineLines(const std::string& text)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        std::string upper = line;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("PROFILES") == std::string::npos || line.find('/') == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

int AnswerBox(HWND, const wchar_t*, const wchar_t*, long) { return 1; }

// The plug-in library's block and catalogue of this process go, as at a process's end.
void ForgetPlugInLibrary()
{
    while (g_pSharedVariables)
        DllMain(nullptr, 0, nullptr);
    delete g_pPlugInList;
    g_pPlugInList = nullptr;
}

void Fail(const std::wstring& saved, const std::wstring& read)
{
    std::fprintf(stderr, "profile round trip: saved %zu characters, read %zu\n", saved.size(), read.size());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::cerr.rdbuf(nullptr);
    // The daemon runs in the session's locale; the fuzzer's is fixed, with the usual encoding.
    std::setlocale(LC_ALL, "C.UTF-8");
    g_pRoot = new CScopedTempRoot;
    std::string error;
    if (!GenerateMachineHives(&error))
    {
        std::fprintf(stderr, "profile fuzzer: %s\n", error.c_str());
        return 1;
    }
    g_MachineHive = QelvaroPath("/opt/Qelvaro/HKLM_User");
    g_ShippedMachineHive = Read(g_MachineHive);
    SUserAccount account;
    if (!LookupEffectiveUser(account) || !GenerateUserRegistryDirectoryPath(account.name.c_str(), g_UserDirectory) ||
        !GenerateUserRegistryFilename(account.name.c_str(), eRegistryEnhance, g_EnhanceHive) ||
        !GenerateUserRegistryFilename(account.name.c_str(), eRegistryKernel, g_KernelHive))
        return 1;
    g_ProfileDirectory = g_UserDirectory + "/Profiles";
    g_InstallDirectory = QelvaroPath("/opt/Qelvaro/Ravlin/Profiles");
    // The plug-in library's block lives in the root's /tmp.
    g_pRoot->Prepare("/tmp/x");
    g_pfnServiceMessageBox = &AnswerBox;
    if (!LoadDaemonTextTable())
        return 1;
    return StartToolkitWithoutDisplay() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    CFuzzInput in(data, size);
    std::error_code failure;
    fs::remove_all(g_UserDirectory, failure);
    fs::create_directories(g_ProfileDirectory, failure);
    fs::remove_all(g_InstallDirectory, failure);
    fs::create_directories(g_InstallDirectory, failure);

    const bool profilesOn = in.Flag();
    const uint32_t files = in.Below(kMaxFiles);
    for (uint32_t i = 0; i < files; ++i)
    {
        const std::string& directory = in.Flag() ? g_InstallDirectory : g_ProfileDirectory;
        std::string base = directory + "/" + Name(in, i);
        // Most files are profile files; the others still hold ".qel" somewhere, as the scan asks.
        if (in.Flag())
            base += ".qel";
        Write(base, in.Text(4096));
        const std::string stem = base.substr(0, base.rfind('.') == std::string::npos ? base.size() : base.rfind('.'));
        if (in.Flag())
            Write(stem + ".enhance", in.Text(4096));
        if (in.Flag())
            Write(stem + ".kernel", in.Text(1024));
    }
    if (in.Flag())
        Write(g_ProfileDirectory + "/" + CProfileManager::kCurrentProfileFile, in.Text(64));
    Write(g_EnhanceHive, in.Text(4096));
    Write(g_KernelHive, in.Text(1024));
    const std::wstring description = Description(in);
    Write(g_MachineHive, g_ShippedMachineHive +
                             (profilesOn ? "HKLM,Software\\Qelvaro\\RavlinEnh,MultipleProfiles,0x00010001,1\n" : "") +
                             MachineLines(in.RestText()) + "\nHKLM,Software\\Qelvaro\\Ravlin\\Install,ProgDir,0,\"" +
                             g_InstallDirectory + "\"\n");
    CRegistryHive::LoadEnhancementRegistry();

    {
        CEngineDouble engine;
        delete CProfileManager::s_pInstance;
        CProfileManager::s_pInstance = nullptr;
        CProfileManager* profiles = CProfileManager::GetInstance();
        profiles->Reload();
        const std::vector<CProfile*> listed = profiles->GetProfileList();
        for (size_t i = 0; i < listed.size() && i < kMaxLoads; ++i)
            if (engine.LoadProfile(listed[i], true))
                engine.RestoreState(true);  // the daemon's settings read again, as the load asks
        profiles->RemoveIncompleteProfiles();

        // Saved over the user's hive files as the daemon has them now, then read back.
        CProfile saved(CProfile::kUser, description, WidenUnsigned(g_ProfileDirectory) + L"/UserSaved");
        const bool plain = description.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos;
        if (saved.Save() && plain)
        {
            profiles->Reload();
            const CProfile* read = nullptr;
            for (const CProfile* profile : profiles->GetProfileList())
                if (profile->GetName() == L"UserSaved")
                    read = profile;
            if (!read || read->GetDescription() != description)
                Fail(description, read ? read->GetDescription() : L"");
        }
        delete CProfileManager::s_pInstance;
        CProfileManager::s_pInstance = nullptr;
    }
    ForgetPlugInLibrary();
    delete CRegistryHive::s_pcPrevRegistryHive;
    delete CRegistryHive::s_pcRegistryHive;
    CRegistryHive::s_pcPrevRegistryHive = nullptr;
    CRegistryHive::s_pcRegistryHive = nullptr;
    return 0;
}
