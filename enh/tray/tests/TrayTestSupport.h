// What the tray's tests share: each test in its own root with the machine hives of the shipped INF
// and the daemon's hive, the daemon's texts and pictures as built, the toolkit under Xvfb; texts
// put in place for one test; the stand-in libraries and the lines they write.
#pragma once

#include "DaemonTexts.h"
#include "ImageMgr.h"
#include "MachineHives.h"
#include "RegistryEx.h"
#include "StringMgr.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <cstdlib>
#include <dlfcn.h>

class TrayTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped())
            return;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        ASSERT_TRUE(LoadEnhancementHive());
        LoadDaemonTexts();
        const std::string pictures = QEL_ENH_RESOURCE_STAGING_DIR;
        CImageMgr::GetInstance()->LoadResourceFile(pictures + "/" + CImageMgr::kIndexFileName, pictures);
        m_LogPath = Root() + "/library.log";
        setenv("QEL_TRAY_LIBRARY_LOG", m_LogPath.c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [id, text] : m_SavedTexts)
        {
            if (text.empty())
                CStringMgr::GetInstance()->erase(id);
            else
                (*CStringMgr::GetInstance())[id] = text;
        }
        unsetenv("QEL_TRAY_LIBRARY_LOG");
        ForgetRegistryHives();
        WxXvfbTest::TearDown();
    }

    // The text of the identifier for this test only (empty: none).
    void SetText(uint32_t id, const std::wstring& text)
    {
        CStringMgr* texts = CStringMgr::GetInstance();
        if (!m_SavedTexts.count(id))
            m_SavedTexts[id] = texts->LoadString(id);
        if (text.empty())
            texts->erase(id);
        else
            (*texts)[id] = text;
    }
    static void SetDword(HKEY root, const wchar_t* path, const wchar_t* name, uint32_t value)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(root, path));
        ASSERT_TRUE(key.SetDWORD(name, value));
    }
    static void SetString(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(root, path));
        ASSERT_TRUE(key.SetString(name, text.c_str()));
    }
    // The stand-in library of the variant: accepting, refusing or plain.
    static std::wstring Library(const char* variant)
    {
        const std::string path = std::string(QEL_TRAY_LIBRARIES) + "/libtray_" + variant + ".so";
        return std::wstring(path.begin(), path.end());
    }
    static bool IsLoaded(const std::wstring& path)
    {
        void* handle = dlopen(std::string(path.begin(), path.end()).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }
    // The lines the stand-in libraries wrote, and forgetting them.
    std::vector<std::string> TakeLibraryLog()
    {
        std::vector<std::string> lines;
        std::ifstream in(m_LogPath);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::remove(m_LogPath.c_str());
        return lines;
    }

    std::string m_LogPath;
    std::map<uint32_t, std::wstring> m_SavedTexts;
};
