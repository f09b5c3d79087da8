// The engine's start and settings in the test's own root: the machine hives that infreg writes
// from the shipped INF (changed line by line where a test needs it), the user's hive, the plug-in
// block of the root, an engine whose lookups and device API can be made to fail, the recording
// window procedure and the boxes of the services.
#pragma once

#include "EngineServices.h"
#include "EnhWndProc.h"
#include "RavlinEnh.h"

#include "FrameAction.h"
#include "MachineHives.h"
#include "OrvaneModules.h"
#include "PlugInCatalogue.h"
#include "PluginAction.h"
#include "QelAPI.h"
#include "RecordingWndProc.h"
#include "RegistryHive.h"
#include "RegistryKey.h"
#include "ScrollAction.h"
#include "SharedBlock.h"
#include "TempRoot.h"
#include "DaemonTexts.h"
#include "TrayAction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// What happened, in order, as the recorders saw it.
class CTrace
{
public:
    static void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Entries.push_back(entry);
    }
    static std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        return s_Entries;
    }
    static void Clear()
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        s_Entries.clear();
    }
    // Position of the first entry, from start on; npos when there is none.
    static size_t Find(const std::string& entry, size_t start = 0)
    {
        const std::vector<std::string> entries = Entries();
        for (size_t i = start; i < entries.size(); ++i)
            if (entries[i] == entry)
                return i;
        return std::string::npos;
    }
    static std::string Hex(uint32_t value)
    {
        std::ostringstream text;
        text << "0x" << std::uppercase << std::hex << value;
        return text.str();
    }

private:
    static inline std::mutex s_Lock;
    static inline std::vector<std::string> s_Entries;
};

// The engine's device API object, with reads that a test makes fail.
class CScriptedQelAPI : public CLinuxQelAPI
{
public:
    HRESULT GetProperty(int id, int* value) override
    {
        if (m_Unreadable.count(id))
            return QEL_E_FAIL;
        return CLinuxQelAPI::GetProperty(id, value);
    }
    HRESULT RestoreState(int unused) override
    {
        CTrace::Add("restore state");
        return CLinuxQelAPI::RestoreState(unused);
    }
    HRESULT HardwareBroadcast(int what) override
    {
        CTrace::Add("broadcast " + CTrace::Hex(static_cast<uint32_t>(what)));
        return CLinuxQelAPI::HardwareBroadcast(what);
    }

    std::set<int> m_Unreadable;
};

class CTestEngine : public CRavlinEnh
{
public:
    CTestEngine()
    {
        LoadDaemonTexts();
        m_pQelAPI->Release();
        m_pAPI = new CScriptedQelAPI;
        m_pAPI->AddRef();
        m_pQelAPI = m_pAPI;
    }

    CAction* GetAction(uint32_t type) override
    {
        CTrace::Add("action " + std::to_string(type));
        if (m_OnAction)
            m_OnAction(type);
        return m_Missing.count(type) ? nullptr : CRavlinEnh::GetAction(type);
    }
    int64_t OnQelAPINotification(uint32_t reason) override
    {
        CTrace::Add("notification " + std::to_string(reason));
        return CRavlinEnh::OnQelAPINotification(reason);
    }
    // The actions the start keeps, for the settings without a start.
    void TakeActions()
    {
        m_pPluginAction = dynamic_cast<CPluginAction*>(CRavlinEnh::GetAction(2));
        m_pFrameAction = dynamic_cast<CFrameAction*>(CRavlinEnh::GetAction(1));
        m_pScrollAction = dynamic_cast<CScrollAction*>(CRavlinEnh::GetAction(3));
        m_pTrayAction = dynamic_cast<CTrayAction*>(CRavlinEnh::GetAction(4));
    }
    uint32_t CursorIconOnOff() const { return m_ulCursorIconOnOff; }
    void SetCursorIconOnOff(uint32_t value) { m_ulCursorIconOnOff = value; }
    COrvaneZoom* OrvaneZoom() const { return m_pOrvaneZoom; }

    CScriptedQelAPI* m_pAPI;
    std::set<uint32_t> m_Missing;
    // Runs at each lookup, before it.
    std::function<void(uint32_t)> m_OnAction;
};

// Its helpers are public: the tables of cases arrange through them.
class EngineStartTest : public TempRootTest
{
public:
    using TempRootTest::Prepare;

    static constexpr const char* kEnhKey = "Software\\Qelvaro\\RavlinEnh";

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        m_sUserHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-u.1");
        WriteWholeFile(m_sUserHive, "");
        // The plug-in block of this root.
        Prepare("/tmp/x");
        ReloadHive();
        g_bEnhWndProcExiting = false;
        g_bEnhWndProcStarted = false;
        CRecordingWndProc::Reset();
        CRecordingWndProc::SetAnswer([](uint32_t message, uint64_t, int64_t) {
            CTrace::Add("message " + CTrace::Hex(message));
            return int64_t(1);
        });
        CTrace::Clear();
        m_pfnPreviousBox = g_pfnServiceMessageBox;
        g_pfnServiceMessageBox = &RecordBox;
        Boxes().clear();
    }

    void TearDown() override
    {
        ForgetEngine();
        ForgetRegistryHives();
        g_bEnhWndProcExiting = false;
        g_bEnhWndProcStarted = false;
        CRecordingWndProc::Reset();
        g_pfnServiceMessageBox = m_pfnPreviousBox;
    }

    // The engine goes, and with it the plug-in library's block and catalogue of this process, as
    // at a process's end.
    void ForgetEngine()
    {
        m_pEngine.reset();
        while (g_pSharedVariables)
            DllMain(nullptr, 0, nullptr);
        delete g_pPlugInList;
        g_pPlugInList = nullptr;
        g_bEnhWndProcExiting = false;
        g_bEnhWndProcStarted = false;
    }

    CTestEngine& Engine()
    {
        if (!m_pEngine)
            m_pEngine.reset(new CTestEngine);
        return *m_pEngine;
    }

    std::string MachineHive() const { return Prepare("/opt/Qelvaro/HKLM_User"); }

    // The current hive again from the files, as a new process reads it.
    void ReloadHive() { CRegistryHive::InitHive(nullptr, eRegistryEnhance, m_sUserHive.c_str()); }

    // Drops the machine lines whose key starts with prefix (any case), then reloads.
    void RemoveMachineKey(const std::string& prefix)
    {
        std::istringstream lines(ReadWholeFile(MachineHive()));
        std::string kept;
        std::string line;
        const std::string wanted = "HKLM," + Upper(prefix);
        while (std::getline(lines, line))
            if (Upper(line).compare(0, wanted.size(), wanted) != 0)
                kept += line + "\n";
        WriteWholeFile(MachineHive(), kept);
        ReloadHive();
    }

    // Drops the machine lines of one value name (any key), then reloads.
    void RemoveMachineValue(const std::string& name)
    {
        std::istringstream lines(ReadWholeFile(MachineHive()));
        std::string kept;
        std::string line;
        while (std::getline(lines, line))
        {
            std::vector<std::string> fields;
            std::istringstream split(line);
            std::string field;
            while (std::getline(split, field, ','))
                fields.push_back(field);
            if (fields.size() < 3 || Upper(fields[2]) != Upper(name))
                kept += line + "\n";
        }
        WriteWholeFile(MachineHive(), kept);
        ReloadHive();
    }

    // A DWORD line added to a hive file (a later line wins), then the hive reloaded.
    void AddLine(const std::string& file, const std::string& root, const std::string& key, const std::string& name,
                 uint32_t value)
    {
        WriteWholeFile(file, ReadWholeFile(file) + root + "," + key + "," + name + ",0x00010001," +
                                 std::to_string(value) + "\n");
        ReloadHive();
    }
    void SetMachineValue(const std::string& key, const std::string& name, uint32_t value)
    {
        AddLine(MachineHive(), "HKLM", key, name, value);
    }
    void SetUserValue(const std::string& key, const std::string& name, uint32_t value)
    {
        AddLine(m_sUserHive, "HKCU", key, name, value);
    }

    // A value of the current hive; -1 when it is missing.
    static int64_t Value(HKEY root, const std::string& key, const std::string& name)
    {
        CRegistryKey open;
        uint32_t value = 0;
        const std::wstring wideKey(key.begin(), key.end());
        const std::wstring wideName(name.begin(), name.end());
        if (!open.Open(root, wideKey.c_str(), 0) || !open.GetDWORD(wideName.c_str(), &value))
            return -1;
        return value;
    }
    static std::string Upper(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        return text;
    }

    struct SBox
    {
        std::wstring text;
        std::wstring caption;
        long style;
    };
    static std::vector<SBox>& Boxes()
    {
        static std::vector<SBox> s_Boxes;
        return s_Boxes;
    }
    static int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, long style)
    {
        Boxes().push_back({text ? text : L"", caption ? caption : L"", style});
        return 0;
    }

    std::string m_sUserHive;
    std::unique_ptr<CTestEngine> m_pEngine;
    MessageBoxProc m_pfnPreviousBox = nullptr;
};
