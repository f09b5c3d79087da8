// Control descriptions for the framework's tests: hive lines written into the machine file of the
// test's own root and read back through the registry store, the panel's US English texts loaded,
// and the toolkit running under Xvfb.
#pragma once

#include "MachineHives.h"
#include "PanelTextRoot.h"
#include "QelDescription.h"
#include "RegistryKey.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

// Below this key the tests describe their controls.
constexpr const char kTestRoot[] = "Software\\Qelvaro\\RavlinCpl\\Test";
constexpr const wchar_t kTestRootW[] = L"Software\\Qelvaro\\RavlinCpl\\Test";

// Hive lines of a DWORD and of a string (a string value cannot hold a comma in a hive file).
inline std::string DwordLine(const std::string& key, const std::string& name, uint32_t value)
{
    char data[16];
    std::snprintf(data, sizeof(data), "0x%08X", value);
    return "HKLM," + key + "," + name + ",0x00010001," + data + "\n";
}
inline std::string TextLine(const std::string& key, const std::string& name, const std::string& text)
{
    return "HKLM," + key + "," + name + ",0x00000000,\"" + text + "\"\n";
}
// Hive lines of a control's position, "Left", "Top", "Width" and "Height".
inline std::string Place(const std::string& key, uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    return DwordLine(key, "Left", left) + DwordLine(key, "Top", top) + DwordLine(key, "Width", width) +
           DwordLine(key, "Height", height);
}
// The test root's subkey path, narrow and wide.
inline std::string Sub(const std::string& name)
{
    return std::string(kTestRoot) + (name.empty() ? "" : "\\" + name);
}
inline std::wstring SubW(const std::string& name)
{
    return std::wstring(kTestRootW) + (name.empty() ? L"" : L"\\" + std::wstring(name.begin(), name.end()));
}

class DescriptionTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped())
            return;
        m_sMachineHive = Prepare("/opt/Qelvaro/HKLM_User");
        LoadPanelTextsAndHive(m_sMachineHive);
    }
    void TearDown() override
    {
        ForgetRegistryHives();
        WxXvfbTest::TearDown();
    }

    // The machine file holds these lines and is the panel's current hive.
    void Describe(const std::string& lines)
    {
        WriteWholeFile(m_sMachineHive, lines);
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr));
    }
    // A string value set through the store's key API, for texts a hive line cannot carry.
    static void SetText(const std::wstring& path, const wchar_t* name, const wchar_t* text)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, path.c_str()));
        ASSERT_TRUE(key.SetString(name, text));
    }
    // The description key of a subkey of the test root, opened read-only as the framework opens it.
    static std::unique_ptr<CRegistryKey> Key(const std::string& name = "")
    {
        std::unique_ptr<CRegistryKey> key(new CRegistryKey);
        key->Open(HKEY_LOCAL_MACHINE, SubW(name).c_str(), 0, 0, 0);
        return key;
    }

    std::string m_sMachineHive;
};
