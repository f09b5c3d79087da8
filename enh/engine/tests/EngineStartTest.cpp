// The engine's start by message 0x47F against the driver core hosted in a second process with a
// touchpad and a pointing stick, over the private bus, on the machine data infreg writes from the
// shipped INF: the order of the start, the starts that fail, a driver that is not there yet, the
// settings with the plug-in bindings, and the exit.
#include "EngineStartFixture.h"

#include "DiagReport.h"
#include "HostedDriverClient.h"
#include "ProfileManager.h"
#include "QelWrap.h"
#include "RavlinEnhApp.h"
#include "ScopedEnv.h"
#include "StringMgr.h"

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <unistd.h>

namespace
{
constexpr int kStickType = 5;
constexpr uint32_t kPlugInStart = 0x9000;
constexpr uint32_t kPlugInEventOn = 0x9003;
constexpr uint32_t kPlugInExit = 0x9004;
const std::string kSetRequest = "request 0x8000A008";

// The process's driver client with every request recorded as "request <code>" and, for each item
// it names, "item <item>".
class CTraceKernel : public CKernelInterface
{
public:
    CTraceKernel() : m_pNext(s_pInstance) { s_pInstance = this; }
    ~CTraceKernel() override { s_pInstance = m_pNext; }

    void Login(const std::string& user) override { m_pNext->Login(user); }
    void Logout() override { m_pNext->Logout(); }
    void CreateConnection(const uint32_t& pid, uint32_t& handle, bool& status) override
    {
        m_pNext->CreateConnection(pid, handle, status);
    }
    void DeviceIoControl(const uint64_t& handle, const uint64_t& code, const std::vector<uint8_t>& in,
                         const uint32_t& outSize, std::vector<uint8_t>& out, uint32_t& status) override
    {
        CTrace::Add("request " + CTrace::Hex(static_cast<uint32_t>(code)));
        for (size_t i = 0; i + 4 <= in.size(); i += 4)
        {
            uint32_t word = 0;
            std::memcpy(&word, in.data() + i, 4);
            if (word == 0)
                break;
            CTrace::Add("item " + CTrace::Hex(word));
        }
        m_pNext->DeviceIoControl(handle, code, in, outSize, out, status);
    }
    void CloseConnection(const uint32_t& handle) override { m_pNext->CloseConnection(handle); }
    void SendKeyStroke(const uint32_t& key, const bool& down) override { m_pNext->SendKeyStroke(key, down); }
    void ScrollWithButtonEvents(const int32_t& button, const int32_t& count, const uint32_t& id,
                                const uint32_t& time) override
    {
        m_pNext->ScrollWithButtonEvents(button, count, id, time);
    }
    void WriteKernelRegistryKey(const std::string& file, const uint64_t& base, const std::string& key) override
    {
        m_pNext->WriteKernelRegistryKey(file, base, key);
    }
    bool TrySendKeyStroke(const uint32_t& key, const bool& down) override { return m_pNext->TrySendKeyStroke(key, down); }
    bool TryScrollWithButtonEvents(const int32_t& button, const int32_t& count, const uint32_t& id,
                                   const uint32_t& time) override
    {
        return m_pNext->TryScrollWithButtonEvents(button, count, id, time);
    }

private:
    CKernelInterface* m_pNext;
};

std::vector<SWndProcCall> CallsOf(uint32_t message)
{
    std::vector<SWndProcCall> calls;
    for (const SWndProcCall& call : CRecordingWndProc::Calls())
        if (call.message == message)
            calls.push_back(call);
    return calls;
}

// A property of the listed device with the type; -1 when there is none or it does not read.
int DeviceValue(CTestEngine& engine, bool stick, int property)
{
    CManagedPointingDevice* device =
        stick ? engine.GetDeviceList().FindStick(0) : engine.GetDeviceList().FindTouchPad(0);
    return device ? device->GetProperty(property, -1) : -1;
}
}  // namespace

class EngineDriverTest : public EngineStartTest
{
protected:
    void SetUp() override
    {
        EngineStartTest::SetUp();
        CRavlinEnhApp::s_bExit = false;
    }
    void TearDown() override
    {
        ForgetEngine();
        m_Driver.Stop();
        CRavlinEnhApp::s_bExit = false;
        EngineStartTest::TearDown();
    }

    // The hosted driver with a touchpad and a stick; before this process opens a connection.
    void StartDriver()
    {
        std::string error;
        ASSERT_TRUE(m_Driver.Start(error, 1, {kStickType})) << error;
    }

    // Binds the left button of the touchpad to action 1 of the plug-in "Ravlin" in the user's key
    // of the device, where the plug-in library reads the bindings.
    void BindLeftButtonToRavlin()
    {
        QelDevice device;
        ASSERT_TRUE(device);
        ASSERT_EQ(0, device->Select(0));
        char name[256] = {};
        int size = sizeof name;
        // As the plug-in library reads it: a name that does not read is empty. The table keeps 31
        // characters of it.
        if (device->GetStringProperty(CManagedPointingDevice::kKeyNameProperty, name, &size) != 0)
            name[0] = '\0';
        const std::string deviceName = std::string(name).substr(0, 31);
        const std::string key = "SOFTWARE\\Qelvaro\\Ravlin" + (deviceName.empty() ? "" : "\\" + deviceName);
        WriteWholeFile(m_sUserHive, ReadWholeFile(m_sUserHive) + "HKCU," + key + ",LeftButtonPlugInID,0x00000000,\"Ravlin\"\n");
        SetUserValue(key, "LeftButtonPlugInActionID", 1);
        m_sBindingKey = key;
    }

    CHostedDriverClient m_Driver;
    std::string m_sBindingKey;
};

TEST_F(EngineDriverTest, TheStartRunsItsStepsInOrderAndLeavesTheEngineStarted)
{
    StartDriver();
    BindLeftButtonToRavlin();
    // The driver keeps the touchpad off until the session ends and by its setting: the start lets
    // the setting go.
    {
        QelDevice device;
        ASSERT_EQ(0, device->Select(0));
        ASSERT_EQ(0, device->SetProperty(CManagedPointingDeviceList::kDisabledUntilSessionEndItem, 1));
        ASSERT_EQ(0, device->SetProperty(CManagedPointingDeviceList::kDisableBySettingItem, 1));
    }
    CTraceKernel trace;
    CTrace::Clear();

    ASSERT_EQ(1, Engine().StartEngine());
    EXPECT_TRUE(g_bEnhWndProcStarted);
    EXPECT_FALSE(g_bEnhWndProcExiting);
    EXPECT_FALSE(CRavlinEnhApp::s_bExit);

    // The plug-in library: the whole table bound and attached, the catalogue read, the daemon's
    // plug-in registered and its binding started.
    ASSERT_TRUE(Engine().GetRavlinAPI().IsValid());
    for (int entry = 0; entry < CRavlinAPI::kEntryPoints; ++entry)
        EXPECT_NE(nullptr, Engine().GetRavlinAPI().EntryPoint(entry)) << CRavlinAPI::s_EntryPointNames[entry];
    ASSERT_NE(nullptr, g_pSharedVariables);
    EXPECT_GT(Engine().GetRavlinAPI().GetNumPlugIns(), 0);
    EXPECT_EQ(0, g_pSharedVariables->m_TouchPads[0].m_nDevice);
    // Started at the start and again when the settings' restore reverts the bindings, on the
    // touchpad and the stick, which share the unnamed device's key.
    const size_t starts = CallsOf(kPlugInStart).size();
    ASSERT_FALSE(CallsOf(kPlugInStart).empty());
    EXPECT_EQ(static_cast<uint64_t>(TP_ZoneID_LeftButton), CallsOf(kPlugInStart)[0].wParam);

    // The devices, the actions and what the driver was told.
    EXPECT_EQ(2, Engine().GetDeviceList().GetCount());
    // The ready item went to both devices (the driver clears it again when it loads its state).
    const std::vector<std::string> entries = CTrace::Entries();
    EXPECT_EQ(2, std::count(entries.begin(), entries.end(),
                            "item " + CTrace::Hex(CManagedPointingDeviceList::kReadyItem)));
    EXPECT_EQ(0, DeviceValue(Engine(), false, CManagedPointingDeviceList::kDisableBySettingItem));
    ASSERT_NE(nullptr, Engine().GetTrayAction());
    EXPECT_EQ(Engine().GetScrollAction(), Engine().GetPluginAction()->GetScrollAction());
    EXPECT_EQ(1u, Engine().GetTrayAction()->GetMenuBuilds());

    // The order: sink, plug-in action, the plug-ins' start, the devices, the three actions, ready,
    // the driver's state, the button items.
    const size_t plugInAction = CTrace::Find("action 2");
    const size_t started = CTrace::Find("message " + CTrace::Hex(kPlugInStart));
    const size_t scroll = CTrace::Find("action 3");
    const size_t frame = CTrace::Find("action 1");
    const size_t tray = CTrace::Find("action 4");
    const size_t ready = CTrace::Find("item " + CTrace::Hex(CManagedPointingDeviceList::kReadyItem));
    const size_t load = CTrace::Find("broadcast 0x80002010");
    const size_t loadRequest = CTrace::Find("request 0x80002010");
    // The devices' settings load reads the item (as their disable property) before the ready item;
    // the sync is its first use after that.
    const size_t sync = CTrace::Find("item " + CTrace::Hex(CManagedPointingDeviceList::kDisableBySettingItem), ready);
    ASSERT_NE(std::string::npos, sync);
    EXPECT_LT(plugInAction, started);
    EXPECT_LT(started, scroll);
    EXPECT_LT(scroll, frame);
    EXPECT_LT(frame, tray);
    EXPECT_LT(tray, ready);
    EXPECT_LT(ready, load);
    EXPECT_LT(load, loadRequest);
    EXPECT_LT(loadRequest, sync);
    // No lookup of OEM modules in the default style.
    EXPECT_EQ(std::string::npos, CTrace::Find("action 5"));

    // The registration reaches the daemon's procedure: an event of the "Ravlin" binding runs it.
    EXPECT_EQ(1, Engine().SendPlugInEvent(0, TP_ZoneID_LeftButton, 1));
    ASSERT_EQ(1u, CallsOf(kPlugInEventOn).size());
    EXPECT_EQ(static_cast<uint64_t>(TP_ZoneID_LeftButton), CallsOf(kPlugInEventOn)[0].wParam);
    EXPECT_EQ(1, CallsOf(kPlugInEventOn)[0].lParam);

    // The engine is the driver's notification sink: loading its state, the driver notified that
    // its parameters changed.
    EXPECT_TRUE(WaitUntilTrue([&] { return CTrace::Find("notification 1") != std::string::npos; }));

    // A second start leaves the running engine alone.
    const size_t traced = CTrace::Entries().size();
    EXPECT_EQ(1, Engine().StartEngine());
    EXPECT_EQ(std::string::npos, CTrace::Find("action 2", traced));
    EXPECT_EQ(std::string::npos, CTrace::Find("request 0x80002010", traced));
    EXPECT_EQ(starts, CallsOf(kPlugInStart).size());
}

// ---- Starts that fail ----

struct SFailingStart
{
    const char* name;
    std::function<void(EngineDriverTest&, CTestEngine&)> arrange;
};

// The case's name stands for it in the test's listing.
void PrintTo(const SFailingStart& start, std::ostream* out) { *out << start.name; }

class EngineFailingStartTest : public EngineDriverTest, public ::testing::WithParamInterface<SFailingStart>
{
};

TEST_P(EngineFailingStartTest, AFailedStartEndsTheDaemon)
{
    StartDriver();
    GetParam().arrange(*this, Engine());
    EXPECT_EQ(0, Engine().Initialize());
    ForgetEngine();

    GetParam().arrange(*this, Engine());
    EXPECT_EQ(1, Engine().StartEngine());
    EXPECT_TRUE(g_bEnhWndProcExiting);
    EXPECT_TRUE(CRavlinEnhApp::s_bExit);
    EXPECT_FALSE(g_bEnhWndProcStarted);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, EngineFailingStartTest,
    ::testing::Values(
        SFailingStart{"EmptyCatalogue",
                      [](EngineDriverTest& t, CTestEngine&) { t.RemoveMachineKey("SOFTWARE\\Qelvaro\\RavlinPlugIns"); }},
        // Plug-ins without one usable action: an action key that is no number, one without names.
        SFailingStart{"MalformedCatalogue",
                      [](EngineDriverTest& t, CTestEngine&) {
                          t.RemoveMachineKey("SOFTWARE\\Qelvaro\\RavlinPlugIns");
                          const std::string key = "HKLM,SOFTWARE\\Qelvaro\\RavlinPlugIns\\Broken";
                          WriteWholeFile(t.MachineHive(), ReadWholeFile(t.MachineHive()) + key +
                                                              ",Start,0x00000000,\"run\"\n" + key +
                                                              "\\first,ShortName,0x00000000,\"A\"\n" + key +
                                                              "\\2,ShortName,0x00000000,\"B\"\n");
                          t.ReloadHive();
                      }},
        SFailingStart{"NoMachineKey", [](EngineDriverTest& t, CTestEngine&) { t.RemoveMachineKey("Software\\Qelvaro\\RavlinEnh"); }},
        // The plug-in block cannot be mapped: nothing can be registered.
        SFailingStart{"RefusedRegistration",
                      [](EngineDriverTest& t, CTestEngine&) {
                          std::filesystem::create_directories(
                              t.Prepare("/tmp/RavlinAPIMemMap." + std::to_string(geteuid())));
                      }},
        SFailingStart{"DevicesNotCounted",
                      [](EngineDriverTest&, CTestEngine& e) {
                          e.m_pAPI->m_Unreadable.insert(CManagedPointingDeviceList::kDeviceCountProperty);
                      }},
        SFailingStart{"NoPlugInAction", [](EngineDriverTest&, CTestEngine& e) { e.m_Missing.insert(2); }},
        SFailingStart{"NoScrollAction", [](EngineDriverTest&, CTestEngine& e) { e.m_Missing.insert(3); }},
        SFailingStart{"NoFrameAction", [](EngineDriverTest&, CTestEngine& e) { e.m_Missing.insert(1); }},
        SFailingStart{"NoTrayAction", [](EngineDriverTest&, CTestEngine& e) { e.m_Missing.insert(4); }},
        SFailingStart{"NoOemModule",
                      [](EngineDriverTest& t, CTestEngine& e) {
                          t.SetMachineValue("Software\\Qelvaro\\RavlinCpl", "UIStyle", 9084);
                          e.m_Missing.insert(5);
                      }}),
    [](const ::testing::TestParamInfo<SFailingStart>& info) { return std::string(info.param.name); });

TEST_F(EngineDriverTest, ADriverThatVanishesDuringTheStartLeavesAnEngineWithoutDevices)
{
    StartDriver();
    Engine().m_OnAction = [this](uint32_t type) {
        if (type == 2 && m_Driver.Host().IsStarted())
            m_Driver.Host().Kill();
    };
    EXPECT_EQ(1, Engine().StartEngine());
    EXPECT_TRUE(g_bEnhWndProcStarted);
    EXPECT_FALSE(g_bEnhWndProcExiting);
    EXPECT_EQ(0, Engine().GetDeviceList().GetCount());
}

// ---- Without a driver ----

TEST_F(EngineDriverTest, WithoutADriverTheWarningShowsOnceAndALaterStartWithTheDriverSucceeds)
{
    CStringMgr::GetInstance()->LoadResourceFile(std::string(QEL_UITEXT_STAGING_ENH_DIR) + "/libuitextUS.so");
    const std::wstring text = CStringMgr::GetInstance()->LoadString(CRavlinEnh::kDriverWarningText);
    const std::wstring caption = CStringMgr::GetInstance()->LoadString(CRavlinEnh::kDriverWarningCaption);
    ASSERT_FALSE(text.empty());

    // Count 0: no box.
    Engine().SetDriverWarningCount(0);
    EXPECT_EQ(1, Engine().StartEngine());
    EXPECT_TRUE(Boxes().empty());
    // Count 1: the first failed start shows it, the next does not.
    Engine().SetDriverWarningCount(1);
    EXPECT_EQ(1, Engine().StartEngine());
    EXPECT_EQ(1, Engine().StartEngine());
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(text, Boxes()[0].text);
    EXPECT_EQ(caption, Boxes()[0].caption);
    // OK, information icon, kept on top.
    EXPECT_EQ(0x8804, Boxes()[0].style);
    EXPECT_FALSE(g_bEnhWndProcStarted);
    EXPECT_FALSE(g_bEnhWndProcExiting);
    EXPECT_EQ(nullptr, Engine().GetTrayAction());

    StartDriver();
    EXPECT_EQ(1, Engine().StartEngine());
    EXPECT_TRUE(g_bEnhWndProcStarted);
    EXPECT_EQ(2, Engine().GetDeviceList().GetCount());
}

// ---- The command line's diagnostics option ----

TEST_F(EngineDriverTest, TheReportOptionWritesTheReportAndGoesOnOnlyWithTheDriver)
{
    // Reports go below the root: a typed path there, default names in HOME.
    const std::string home = Root() + "/home";
    std::filesystem::create_directories(home);
    CScopedEnv homeVariable("HOME", home.c_str());
    struct SBoxGuard
    {
        CDiagReport::MessageBoxProc previous = CDiagReport::s_pfnMessageBox;
        ~SBoxGuard() { CDiagReport::s_pfnMessageBox = previous; }
    } boxGuard;
    CDiagReport::s_pfnMessageBox = &RecordBox;
    const std::wstring root(Root().begin(), Root().end());
    struct SCase
    {
        std::wstring commandLine;
        const wchar_t* path;  // null: no report; empty: the default name
    } cases[] = {
        {L"", nullptr},
        {L"a b", nullptr},
        {L"/L", L""},
        {L"-l", L""},
        // The path as typed, whatever the case of the option.
        {L"/ls[" + root + L"/x.log]", L"/x.log"},
        {L"x -LrSsR[" + root + L"/My Report.log] y", L"/My Report.log"},
        // "/L" is looked for before "-L".
        {L"-L /l[" + root + L"/a]", L"/a"},
        // No ']', or another character before '[': the default name.
        {L"/L[" + root + L"/y.log", L""},
        {L"/Lx[" + root + L"/z]", L""},
    };
    for (bool withDriver : {false, true})
    {
        if (withDriver)
            StartDriver();
        for (const SCase& item : cases)
        {
            SCOPED_TRACE(std::string(withDriver ? "driver " : "no driver ") + std::string(item.commandLine.begin(), item.commandLine.end()));
            std::filesystem::remove_all(home);
            std::filesystem::create_directories(home);
            Boxes().clear();
            std::wstring commandLine = item.commandLine;
            const int go = Engine().ProcessCommandLine(commandLine);
            if (!item.path)
            {
                EXPECT_EQ(1, go);
                EXPECT_TRUE(std::filesystem::is_empty(home));
                continue;
            }
            EXPECT_EQ(withDriver ? 1 : 0, go);
            std::string written;
            if (*item.path)
            {
                const std::string path = Root() + std::string(item.path, item.path + std::wcslen(item.path));
                written = ReadWholeFile(path);
                std::filesystem::remove(path);
                // A box only for the default name.
                EXPECT_TRUE(Boxes().empty());
            }
            else
            {
                std::vector<std::filesystem::path> files;
                for (const auto& entry : std::filesystem::directory_iterator(home))
                    files.push_back(entry.path());
                ASSERT_EQ(1u, files.size());
                written = ReadWholeFile(files[0].string());
                ASSERT_EQ(1u, Boxes().size());
                EXPECT_EQ(L"Diagnostics", Boxes()[0].caption);
                EXPECT_EQ(0u, Boxes()[0].text.find(L"Diagnostic information saved in \""));
            }
            // The report was made with the device API object only when the driver answered.
            EXPECT_EQ(0u, written.find("System Info\n"));
            EXPECT_EQ(withDriver, written.find("\nDriver Info\n") != std::string::npos);
            EXPECT_EQ(!withDriver, written.find("\nError in loading QelAPI\n") != std::string::npos);
            EXPECT_EQ(withDriver, written.find("\nDevice 0\n") != std::string::npos);
        }
    }
}

// ---- Settings with the bindings, and the exit ----

TEST_F(EngineDriverTest, PersistingStoresTheBindingsAndRestoringRevertsThem)
{
    StartDriver();
    BindLeftButtonToRavlin();
    ASSERT_EQ(1, Engine().StartEngine());
    ASSERT_TRUE(g_bEnhWndProcStarted);

    // A binding made after the start reaches the user's file only through the engine's persist.
    const int zoom = GetPlugInHandleW(L"Ravlin", 2);
    ASSERT_GE(zoom, 0);
    ASSERT_EQ(1, Engine().GetRavlinAPI().SetActivePlugIn(0, TP_ZoneID_RightButton, static_cast<uint32_t>(zoom)));
    EXPECT_EQ(std::string::npos, Upper(ReadWholeFile(m_sUserHive)).find("RIGHTBUTTONPLUGINID"));
    Engine().m_ulShowTips = 1;
    CProfileManager::GetInstance()->SetSettingsChanged(0);
    EXPECT_EQ(1, Engine().PersistState());
    EXPECT_EQ(1, CProfileManager::GetInstance()->GetSettingsChanged());
    EXPECT_NE(std::string::npos, Upper(ReadWholeFile(m_sUserHive)).find("RIGHTBUTTONPLUGINID"));
    ReloadHive();
    EXPECT_EQ(2, Value(HKEY_CURRENT_USER, m_sBindingKey, "RightButtonPlugInActionID"));
    EXPECT_EQ(1, Value(HKEY_CURRENT_USER, kEnhKey, "ShowTips"));

    // The file loses the binding: a restore reads it again and the table follows.
    std::istringstream lines(ReadWholeFile(m_sUserHive));
    std::string kept;
    std::string line;
    while (std::getline(lines, line))
        if (Upper(line).find("RIGHTBUTTON") == std::string::npos)
            kept += line + "\n";
    WriteWholeFile(m_sUserHive, kept);
    ASSERT_NE(nullptr, g_pSharedVariables->m_TouchPads[0].GetZonePlugIn(TP_ZoneID_RightButton));
    EXPECT_TRUE(g_pSharedVariables->m_TouchPads[0].GetZonePlugIn(TP_ZoneID_RightButton)->IsActive());
    EXPECT_EQ(1, Engine().RestoreState(true));
    EXPECT_FALSE(g_pSharedVariables->m_TouchPads[0].GetZonePlugIn(TP_ZoneID_RightButton)->IsActive());
    EXPECT_TRUE(g_pSharedVariables->m_TouchPads[0].GetZonePlugIn(TP_ZoneID_LeftButton)->IsActive());
}

TEST_F(EngineDriverTest, TheExitEndsThePlugIns)
{
    StartDriver();
    BindLeftButtonToRavlin();
    ASSERT_EQ(1, Engine().StartEngine());
    ASSERT_TRUE(g_bEnhWndProcStarted);
    const size_t exits = CallsOf(kPlugInExit).size();

    m_pEngine.reset();
    // One exit for the binding of each table in use: the touchpad's and the stick's.
    ASSERT_EQ(exits + 2, CallsOf(kPlugInExit).size());
    EXPECT_EQ(static_cast<uint64_t>(TP_ZoneID_LeftButton), CallsOf(kPlugInExit).back().wParam);
}
