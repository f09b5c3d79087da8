// Application profiles against real windows: windows of a second program (qelpidwindow, started
// under known names so that its real command line names it) on the application's Xvfb, focus
// moved with xdotool, profiles in the hive files of the test's root; what tracking posts, and the
// post run through the engine's own message procedure to the device it is for.
#include "ChildProcess.h"
#include "EnhAppEngineTest.h"
#include "EnhWndProc.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "RavlinEnhXlib.h"
#include "RecordingWndProc.h"
#include "RegistryEx.h"
#include "ScopedEnv.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The application's environment is registered once for the program, by TrackingTimerWindowTest.cpp.

namespace
{
using Device = CManagedPointingDevice;
const std::wstring kFamily = std::wstring(COSDManager::kOSDKey) + L"\\QelTouchPad";
const std::wstring kMachineProfiles = kFamily + L"\\LinuxAppProfiles";
using SPost = CEngineDouble::SPost;

// A window of the second program, started under the program name given, with a class (empty: none).
class COtherWindow
{
public:
    bool Start(const std::string& folder, const std::string& program, const std::string& className, int x)
    {
        const std::string path = folder + "/" + program;
        std::error_code error;
        std::filesystem::create_symlink(QEL_PID_WINDOW_PROGRAM, path, error);
        SChildOptions options;
        options.arguments = {path, std::to_string(x), "0", "20", "20"};
        if (className.empty())
            options.arguments.push_back("--no-class");
        else
            options.arguments.insert(options.arguments.end(), {"--class", className});
        options.outputFile = path + ".out";
        std::string why;
        if (!m_Child.Start(options, &why))
            return ADD_FAILURE() << why, false;
        // Mapped: the program prints its window.
        if (!RunGuiLoopUntil([&] { return ReadWholeFile(options.outputFile).find("mapped 0x") != std::string::npos; },
                             20000))
            return false;
        const std::string output = ReadWholeFile(options.outputFile);
        m_ullWindow = std::stoull(output.substr(output.find("0x") + 2), nullptr, 16);
        return true;
    }
    uint64_t Window() const { return m_ullWindow; }

private:
    CChildProcess m_Child;
    uint64_t m_ullWindow = 0;
};

class AppProfileWindowTest : public EnhAppEngineTest
{
protected:
    void SetUp() override
    {
        EnhAppEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (FindProgram("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed";
        m_Folder = Root() + "/programs";
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        g_bEnhWndProcStarted = false;
        CRecordingWndProc::Reset();
        EnhAppEngineTest::TearDown();
    }
    void ReleaseDevices() override
    {
        if (m_pEngine)
            m_pEngine->GetDeviceList().Clear();
        m_Devices.clear();
        m_Windows.clear();
    }
    static void SetValue(HKEY root, const std::wstring& path, const wchar_t* name, uint32_t value)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(root, path.c_str()));
        ASSERT_TRUE(key.SetDWORD(name, value));
    }
    static void Profile(const wchar_t* name, const wchar_t* classes, const wchar_t* programs = nullptr,
                        uint32_t matchType = 0)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, (kMachineProfiles + L"\\" + name).c_str()));
        if (classes)
        {
            ASSERT_TRUE(key.SetString(L"AppClassName", classes));
        }
        if (programs)
        {
            ASSERT_TRUE(key.SetString(L"AppExe", programs));
        }
        ASSERT_TRUE(key.SetDWORD(L"AppMatchType", matchType));
    }
    // A touchpad of the handle with a manager that has read the profiles.
    COSDManager& MakeDevice(int32_t handle)
    {
        CScriptedDevice* scripted = CScriptedDevice::Create();
        scripted->m_Values = {{Device::kTypeProperty, 2}, {Device::kHandleProperty, handle}};
        scripted->m_Texts[Device::kKeyNameProperty] = "QelTouchPadPS2_01";
        m_Devices.emplace_back(new Device(scripted));
        Device& device = *m_Devices.back();
        device.ReadKeyName();
        device.m_pOSDManager = new COSDManager;
        device.m_pOSDManager->Init(&device, 1);
        return *static_cast<COSDManager*>(device.m_pOSDManager);
    }
    uint64_t Open(const std::string& program, const std::string& className)
    {
        m_Windows.emplace_back(new COtherWindow);
        if (!m_Windows.back()->Start(m_Folder, program, className, 30 * static_cast<int>(m_Windows.size())))
            return 0;
        return m_Windows.back()->Window();
    }
    // Focus on the window, seen by the daemon's X layer.
    bool Focus(uint64_t window)
    {
        std::string output;
        if (RunProgram({FindProgram("xdotool"), "windowfocus", std::to_string(window)}, &output) != 0)
            return ADD_FAILURE() << output, false;
        return RunGuiLoopUntil([&] { return CRavlinEnhXlib::GetInstance()->GetFocusWindow() == window; }, 20000);
    }
    std::vector<SPost> TakePosts()
    {
        std::vector<SPost> posts;
        posts.swap(m_pEngine->m_Posts);
        return posts;
    }

    std::string m_Folder;
    std::vector<std::unique_ptr<COtherWindow>> m_Windows;
    std::vector<std::unique_ptr<Device>> m_Devices;
};
}  // namespace

TEST_F(AppProfileWindowTest, AWindowMatchesByClassThenByProgram)
{
    SetValue(HKEY_LOCAL_MACHINE, kFamily, L"OSDSupported", 1);
    Profile(L"P1", L"QelEditor;QelViewer");
    Profile(L"P2", L"QelViewer");
    Profile(L"P3", L"QelFirst;;QelEditor");
    Profile(L"P4", L"QelStrict", L"QelOther;QELSTRICT", 1);
    Profile(L"P5", nullptr, L"qelnothing");
    Profile(L"P6", L"QelNobody", L"qelbyname");
    Profile(L"P7", L"QelStrict");
    Profile(L"P8", L"QelPaired", L"qelpaired", 1);
    COSDManager& osd = MakeDevice(1);
    ASSERT_EQ(9u, osd.m_AppProfiles.size());
    const struct
    {
        const char* program;
        const char* className;
        int32_t profile;
    } cases[] = {
        {"qeleditor", "QelEditor", 1},    // either class of the list
        {"qelviewer", "QelViewer", 2},    // of two type-0 profiles the later wins
        {"qelfirst", "QelFirst", 3},      // "a;;b" holds a only
        {"qelclassless", "", 5},          // a profile without classes takes a window without class
        {"QelStrict", "QelStrict", 4},    // class and program, without regard to case; the search stops
        {"qelloose", "QelStrict", 7},     // the program differs: the type-0 profile of the class
        {"qelbyname", "QelUnknown", 6},   // no class matches: by program
        {"qelbyname", "QelEditor", 1},    // a class match leaves the program alone
        {"qelpaired", "QelUnknown", 0},   // type 1 never matches by program alone
        {"qelnone", "qeleditor", 0},      // case counts for classes
        {"qelshaped", "QelShapedFrameWindowClass", -1},
    };
    std::vector<uint64_t> windows;
    for (const auto& c : cases)
    {
        windows.push_back(Open(c.program, c.className));
        ASSERT_NE(0u, windows.back()) << c.program;
    }
    // The program names come from the processes' real command lines.
    CScopedEnv realProc("QELVARO_ROOT", nullptr);
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(cases[i].profile, osd.FindAppProfileForWindow(windows[i]))
            << cases[i].program << " " << cases[i].className;
    // A program match names its program and the profile's first class.
    EXPECT_EQ(L"qelbyname", osd.m_AppProfiles[6]->m_MatchedExe);
    EXPECT_EQ(L"QelNobody", osd.m_AppProfiles[6]->m_MatchedClass);
}

TEST_F(AppProfileWindowTest, ProgramsNamedBeyondAsciiMatchTheirProfiles)
{
    SetValue(HKEY_LOCAL_MACHINE, kFamily, L"OSDSupported", 1);
    Profile(L"P1", L"QelNobody", L"\u00E9-app");
    Profile(L"P2", L"QelNobody", L"\u65E5\u672C;other");
    Profile(L"P3", L"QelNobody", L"caf\u00E9");
    COSDManager& osd = MakeDevice(1);
    ASSERT_EQ(4u, osd.m_AppProfiles.size());
    const struct
    {
        const char* what;
        std::string program;  // the file name's bytes
        int32_t profile;
    } cases[] = {
        {"e acute", "\xC3\xA9-app", 1},
        {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", 2},
        // Latin-1 bytes are another name than the UTF-8 one of the same letters.
        {"a Latin-1 name", "caf\xE9", 0},
    };
    std::vector<uint64_t> windows;
    for (const auto& c : cases)
    {
        windows.push_back(Open(c.program, "QelUnknown"));
        ASSERT_NE(0u, windows.back()) << c.what;
    }
    // The program names come from the processes' real command lines.
    CScopedEnv realProc("QELVARO_ROOT", nullptr);
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(cases[i].profile, osd.FindAppProfileForWindow(windows[i])) << cases[i].what;
    EXPECT_EQ(L"\u00E9-app", osd.m_AppProfiles[1]->m_MatchedExe);
}

TEST_F(AppProfileWindowTest, TrackingPostsANewlyFocusedApplicationsProfileForItsOwnDevice)
{
    SetValue(HKEY_LOCAL_MACHINE, kFamily, L"OSDSupported", 1);
    Profile(L"A", L"QelAlpha");
    Profile(L"B", L"QelBeta");
    COSDManager& pad = MakeDevice(4);
    COSDManager& other = MakeDevice(6);
    const uint64_t alpha = Open("qelalpha", "QelAlpha"), beta = Open("qelbeta", "QelBeta");
    const uint64_t shaped = Open("qelshaped", "QelShapedFrameWindowClass");
    ASSERT_TRUE(alpha && beta && shaped);
    const uint32_t kSelect = COSDManager::kSelectAppProfileMessage;
    auto track = [](COSDManager& osd) { COSDManager::OnAppTrackingTimer(0, 0, &osd, 0); };

    ASSERT_TRUE(Focus(alpha));
    track(pad);
    track(other);
    // Each device tracks the focus change on its own, for its own handle.
    EXPECT_EQ((std::vector<SPost>{{kSelect, 5, 1}, {kSelect, 7, 1}}), TakePosts());
    // The same top-level window again: nothing.
    track(pad);
    EXPECT_TRUE(TakePosts().empty());

    ASSERT_TRUE(Focus(shaped));
    track(pad);
    ASSERT_TRUE(Focus(beta));
    pad.m_lAppliedProfile = 2;
    track(pad);
    // The daemon's overlays and the applied profile post nothing.
    EXPECT_TRUE(TakePosts().empty());

    // The hold stops tracking; releasing it forgets the window, so the next run posts again.
    pad.m_lAppliedProfile = 1;
    pad.m_ulOSDSupported = 1;
    ASSERT_EQ(1, pad.SetAppProfileHold(1));
    ASSERT_TRUE(Focus(alpha));
    ASSERT_TRUE(Focus(beta));
    track(pad);
    EXPECT_TRUE(TakePosts().empty());
    ASSERT_EQ(1, pad.SetAppProfileHold(0));
    track(pad);
    EXPECT_EQ((std::vector<SPost>{{kSelect, 5, 2}}), TakePosts());

    // With the focus-window test flag every run that finds another profile than the applied posts.
    pad.m_ulTestWndFlags = 1;
    track(pad);
    track(pad);
    EXPECT_EQ((std::vector<SPost>(2, SPost{kSelect, 5, 2})), TakePosts());
    pad.m_lAppliedProfile = 2;
    track(pad);
    EXPECT_TRUE(TakePosts().empty());
}

TEST_F(AppProfileWindowTest, ThePostSelectsTheProfileOnItsDeviceThroughTheMessageProcedure)
{
    SetValue(HKEY_LOCAL_MACHINE, kFamily, L"OSDSupported", 1);
    Profile(L"A", L"QelAlpha");
    COSDManager& pad = MakeDevice(4);
    COSDManager& other = MakeDevice(6);
    // The engine's own procedure serves the posts; the list owns the devices now.
    for (std::unique_ptr<Device>& device : m_Devices)
        m_pEngine->GetDeviceList().Add(device.release());
    g_pfnEnhWndProcReplacement = nullptr;
    g_bEnhWndProcStarted = true;

    const uint64_t alpha = Open("qelalpha", "QelAlpha");
    ASSERT_NE(0u, alpha);
    ASSERT_TRUE(Focus(alpha));
    COSDManager::OnAppTrackingTimer(0, 0, &pad, 0);
    ASSERT_TRUE(RunGuiLoopUntil([&] { return pad.m_lAppliedProfile == 1; }, 20000));
    EXPECT_EQ(1, pad.GetActiveAppProfile());
    EXPECT_EQ(-1, other.m_lAppliedProfile);

    // The reported profile lasts while a window of its class does.
    m_Windows.clear();
    ASSERT_TRUE(RunGuiLoopUntil([&] { return FindWindowByClass(L"QelAlpha", nullptr) == 0; }, 20000));
    pad.m_bResolvePending = 1;
    EXPECT_EQ(-1, pad.GetActiveAppProfile());
}

TEST_F(AppProfileWindowTest, ARefreshForOtherMiceAppliesTheFocusedApplicationsProfileAgainAtOnce)
{
    SetValue(HKEY_LOCAL_MACHINE, kFamily, L"OSDSupported", 1);
    Profile(L"A", L"QelAlpha");
    COSDManager& pad = MakeDevice(0);
    // The driver's slot for the pad, as the device list's refresh asks the API about it.
    SDeviceSlot& slot = m_pEngine->Api().Slot(0);
    slot.values[Device::kTypeProperty] = 2;
    for (std::unique_ptr<Device>& device : m_Devices)
        m_pEngine->GetDeviceList().Add(device.release());
    g_pfnEnhWndProcReplacement = nullptr;
    g_bEnhWndProcStarted = true;

    const uint64_t alpha = Open("qelalpha", "QelAlpha");
    ASSERT_NE(0u, alpha);
    ASSERT_TRUE(Focus(alpha));
    COSDManager::OnAppTrackingTimer(0, 0, &pad, 0);
    ASSERT_TRUE(RunGuiLoopUntil([&] { return pad.m_lAppliedProfile == 1; }, 20000));
    TakePosts();

    // Another mouse came or went: no profile is applied, and the next tracking run, with the focus
    // where it was, applies the focused application's profile again.
    ASSERT_TRUE(m_pEngine->GetDeviceList().Refresh(0x100, &m_pEngine->Api()));
    EXPECT_EQ(-1, pad.m_lAppliedProfile);
    COSDManager::OnAppTrackingTimer(0, 0, &pad, 0);
    EXPECT_EQ((std::vector<SPost>{{COSDManager::kSelectAppProfileMessage, 1, 1}}), TakePosts());
    EXPECT_TRUE(RunGuiLoopUntil([&] { return pad.m_lAppliedProfile == 1; }, 20000));
}
