// Profiles in the test's own root: the machine hives of the shipped INF loaded, the effective
// user's account from the password database, that user's two hive files written by the store.
#pragma once

#include "DeviceHiveTest.h"
#include "MachineHives.h"
#include "Paths.h"
#include "ProfileManager.h"
#include "RegistryEx.h"
#include "StringUtil.h"
#include "TempRoot.h"
#include "UserFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

class ProfileTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        ASSERT_TRUE(LookupEffectiveUser(m_Account));
        m_sUserDirectory = QelvaroPath("/var/lib/Qelvaro") + "/" + m_Account.name + "." + std::to_string(m_Account.uid);
        m_sProfileDirectory = m_sUserDirectory + "/Profiles/";
        ASSERT_TRUE(GenerateUserRegistryFilename(m_Account.name.c_str(), eRegistryEnhance, m_sEnhanceHive));
        ASSERT_TRUE(GenerateUserRegistryFilename(m_Account.name.c_str(), eRegistryKernel, m_sKernelHive));
        std::filesystem::create_directories(m_sUserDirectory);
    }

    // Both hive files of the user as the daemon and the driver store them, told apart by value.
    void WriteUserHives(uint32_t value)
    {
        ASSERT_TRUE(WriteUserHiveFile(m_sEnhanceHive, {{"SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS", value}}));
        ASSERT_TRUE(WriteUserHiveFile(m_sKernelHive, {{"SOFTWARE\\QELVARO\\RAVLIN\\TOUCHPAD\\TAPENABLE", value}}));
    }

    // A string of the machine hive, kept in memory as infreg's lines are.
    static void SetMachineString(const std::wstring& path, const wchar_t* name, const std::wstring& text)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, path.c_str()));
        ASSERT_TRUE(key.SetString(name, text.c_str()));
    }

    // The profile's files in a directory: the profile file with the given text and both copies.
    static void WriteProfileFiles(const std::string& directory, const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(directory);
        WriteWholeFile(directory + "/" + name + ".qel", text);
        WriteWholeFile(directory + "/" + name + ".enhance", "enhance of " + name);
        WriteWholeFile(directory + "/" + name + ".kernel", "kernel of " + name);
    }
    static std::string ProfileText(const std::string& description)
    {
        return "LinuxVersion=1.0\nOverwrite=1\nDescription=" + description + "\n";
    }

    // The names in a directory, sorted.
    static std::vector<std::string> Entries(const std::string& directory)
    {
        std::vector<std::string> names;
        std::error_code failure;
        for (const auto& entry : std::filesystem::directory_iterator(directory, failure))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static mode_t Mode(const std::string& path)
    {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
    }

    static std::wstring Wide(const std::string& text) { return WidenUnsigned(text); }
    static std::string Narrow(const std::wstring& text) { return NarrowLow8(text); }

    SUserAccount m_Account;
    std::string m_sUserDirectory;
    std::string m_sProfileDirectory;
    std::string m_sEnhanceHive;
    std::string m_sKernelHive;
};
