// The plug-in action's dispatcher against the engine double and the real plug-in library attached
// in the test's own root: plug-in messages through the daemon's window procedure, the running
// actions' trackers on a scripted device object, programs and URLs through the real shell (scripts
// in the root record their arguments in marker files), key sequences, keys and clicks on recording
// services, the window manager's commands on a recording adapter, and the configuration dialogs
// through a stand-in that records what each would show.
#include "ActionTracker.h"
#include "EngineDouble.h"
#include "EngineServices.h"
#include "EnhWndProc.h"
#include "ExportsFixture.h"
#include "LaunchMarkers.h"
#include "ManagedPointingDevice.h"
#include "PluginAction.h"
#include "RavlinAPIExports.h"
#include "RecordingActionServices.h"
#include "RegistryKey.h"
#include "ScopedEnv.h"
#include "ScriptedDevice.h"
#include "ScrollAction.h"
#include "StickScrollZone.h"
#include "TheaterPadConfigZone.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{
constexpr int kHandle = 1;
constexpr uint32_t kLeft = 0x1;
constexpr uint32_t kRight = 0x2;
const char kKeyName[] = "QelTouchPadPS2_01";
const std::string kMachineConfig = "SOFTWARE\\Qelvaro\\RavlinEnh\\PlugInConfig";
const std::string kMachineDefaults = kMachineConfig + "\\Defaults";

using Lines = std::vector<std::string>;
using Marks = std::map<std::string, std::string>;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The key sequences of the catalogue's plug-in "Keys", action by action.
const uint32_t kSequences[] = {0x20001141, 0x30001141, 0x80001E2A, 0xC0001E2A, 0x70, 0x20121141, 0};
// The registry text of the plug-in "Toggle"'s action 1.
const char kToggleText[] = "HKCU,Software\\QelTest\\Flags,Switch";

class CRecordingWindowManager : public CWindowManager
{
public:
    std::string GetBrowserCommand() override { return m_Browser; }
    std::string GetMailCommand() override { return m_Mail; }
    std::string GetMediaCommand() override { return m_Media; }
    uint32_t GetDoubleClickTime() override { return 500; }
    bool Minimize() override { return Record("Minimize"); }
    bool Maximize() override { return Record("Maximize"); }
    bool Restore() override { return Record("Restore"); }
    bool ShowDesktop() override { return Record("ShowDesktop"); }

    std::string m_Browser;
    std::string m_Mail;
    std::string m_Media;
    bool m_bAnswer = true;
    Lines m_Calls;

private:
    bool Record(const char* call)
    {
        m_Calls.push_back(call);
        return m_bAnswer;
    }
};

// A zone with an attribute table of its own, of a zone type the test gives.
class CAttributeZone : public CZone
{
public:
    CAttributeZone(CManagedPointingDevice* device, uint32_t actionType, uint32_t zoneType)
        : CZone(device, L"Touch Injection", actionType)
    {
        SetZoneType(zoneType);
    }
    int GetCustomZoneProperty(uint32_t index, int32_t* value) override
    {
        const auto found = m_Attributes.find(index);
        if (found == m_Attributes.end())
            return 0;
        *value = found->second;
        return 1;
    }
    std::map<uint32_t, int32_t> m_Attributes;
};

// A zone of a pair as the device's pair table takes it.
class CPairZone : public CZone
{
public:
    CPairZone(CManagedPointingDevice* device, const wchar_t* name, uint32_t actionFlags, uint32_t configFlagsEx)
        : CZone(device, name)
    {
        m_ulActionFlags = actionFlags;
        m_ulConfigFlagsEx = configFlagsEx;
    }
};

// What the stand-in dialog was asked to show.
struct SDialog
{
    int32_t id;
    uint32_t zone;
    std::string action;
    std::string text;
    uint32_t caption;
    uint32_t group;
    int load;
    HWND parent;
    bool operator==(const SDialog& other) const
    {
        return id == other.id && zone == other.zone && action == other.action && text == other.text &&
               caption == other.caption && group == other.group && load == other.load && parent == other.parent;
    }
};
std::vector<SDialog> g_Dialogs;
std::vector<bool> g_DialogFlags;
std::function<void()> g_DuringDialog;

int RecordDialog(CPluginAction& owner, const CPluginAction::SConfigDialogRequest& request)
{
    g_Dialogs.push_back({request.dialogId, request.zone, Narrow(request.actionName), Narrow(request.initialText),
                         request.captionTextId, request.groupTextId, request.loadResult, request.parent});
    g_DialogFlags.push_back(owner.m_bDialogGuard && CRavlinEnh::s_pInstance->m_bDialogBusy);
    if (g_DuringDialog)
        g_DuringDialog();
    return 1;
}

class ActionDispatchTest : public ExportsFixture
{
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        // Launched programs become children of the test, so they can be waited for.
        ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0));
        m_sBin = Root() + "/bin";
        m_sMarks = Root() + "/marks";
        ASSERT_EQ(0, mkdir(m_sBin.c_str(), 0755));
        ASSERT_EQ(0, mkdir(m_sMarks.c_str(), 0755));
        const char* path = std::getenv("PATH");
        m_pPath.reset(new CScopedEnv("PATH", (m_sBin + ":" + (path ? path : "/usr/bin:/bin")).c_str()));
        for (const char* name : {"alpha", "beta", "browser", "RavlinCpl"})
            MakeRecorder(name);

        m_pObject = CScriptedDevice::Create();
        m_pObject->m_Values[CManagedPointingDevice::kHandleProperty] = kHandle;
        m_pObject->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pObject->m_Texts[CManagedPointingDevice::kKeyNameProperty] = kKeyName;
        m_pDevice = new CManagedPointingDevice(m_pObject);
        m_Engine.GetDeviceList().Add(m_pDevice);
        m_pAction = m_Engine.PutAction(new CPluginAction);
        ASSERT_EQ(m_pAction, m_Engine.BindPluginAction());
        m_pAction->SetServices(&m_Services);

        m_pfnOpener = CPluginAction::s_pfnOpenConfigDialog;
        CPluginAction::s_pfnOpenConfigDialog = &RecordDialog;
        g_Dialogs.clear();
        g_DialogFlags.clear();
        g_DuringDialog = nullptr;
        CWindowManager::s_pInstance = &m_Windows;
        g_bEnhWndProcStarted = true;
    }
    void TearDown() override
    {
        g_bEnhWndProcStarted = false;
        CWindowManager::s_pInstance = nullptr;
        CPluginAction::s_pfnOpenConfigDialog = m_pfnOpener;
        CPluginAction::s_bMacroDialogOpen = 0;
        g_DuringDialog = nullptr;
        m_Engine.GetRavlinAPI().ReleaseLibrary();
        ReapAll();
        ExportsFixture::TearDown();
    }

    // The hives with the catalogue (and the machine lines), the library attached with the device's
    // table in use and the engine's table bound to it.
    void Start(const std::string& machineLines = "")
    {
        std::string lines = machineLines;
        for (size_t i = 0; i < sizeof kSequences / sizeof kSequences[0]; ++i)
        {
            const uint32_t action = static_cast<uint32_t>(i + 1);
            lines += CatalogueAction("Keys", action, 0xFFFFFFFF) +
                     HiveNumber(std::string(kPlugInsKey) + "\\Keys\\" + std::to_string(action), "KeySequence",
                                kSequences[i]);
        }
        lines += CatalogueAction("Toggle", 1, 0xFFFFFFFF) +
                 HiveText(std::string(kPlugInsKey) + "\\Toggle\\1", "RegistryValueToChange", kToggleText);
        // A catalogue an earlier test of the process built is not this root's.
        delete g_pPlugInList;
        g_pPlugInList = nullptr;
        LoadHive(lines);
        Attach();
        UseTable(kHandle);
        ASSERT_EQ(8, GetNumPlugIns());
        ASSERT_EQ(1, m_Engine.GetRavlinAPI().Init());
    }
    void Bind(uint32_t zone, const char* plugIn, uint32_t action)
    {
        const int ordinal = GetPlugInHandle(plugIn, action);
        ASSERT_GE(ordinal, 0);
        ASSERT_EQ(1, SetActivePlugIn(kHandle, zone, static_cast<uint32_t>(ordinal)));
    }

    // A plug-in message through the daemon's window procedure.
    int64_t Send(uint32_t message, uint32_t zone, int code, int device = kHandle)
    {
        return EnhWndProc(nullptr, message, zone, (static_cast<int64_t>(device) << 16) | code);
    }
    int Run(int code, bool start, uint32_t zone = kLeft) { return m_pAction->RunAction(kHandle, zone, code, start); }
    int RunBoth(int code, int* stop, uint32_t zone = kLeft)
    {
        const int answer = Run(code, true, zone);
        *stop = Run(code, false, zone);
        return answer;
    }
    size_t Running() { return static_cast<size_t>(m_pAction->GetRunningActions().GetCount()); }
    Lines DeviceCalls()
    {
        Lines calls;
        calls.swap(m_pObject->m_Calls);
        return calls;
    }

    void MakeRecorder(const std::string& name)
    {
        const std::string path = m_sBin + "/" + name;
        WriteWholeFile(path, "#!/bin/sh\n" + RecorderScriptBody(m_sMarks));
        ASSERT_EQ(0, chmod(path.c_str(), 0755));
    }
    void ReapAll() { ReapAllChildren(); }
    // The markers written so far, once every launched program has ended; they are removed.
    Marks TakeMarks()
    {
        ReapAll();
        return TakeMarkerFiles(m_sMarks);
    }

    CEngineDouble m_Engine;
    CPluginAction* m_pAction = nullptr;
    CRecordingActionServices m_Services;
    CRecordingWindowManager m_Windows;
    CScriptedDevice* m_pObject = nullptr;
    CManagedPointingDevice* m_pDevice = nullptr;
    CPluginAction::ConfigDialogOpener m_pfnOpener = nullptr;
    std::string m_sBin;
    std::string m_sMarks;
    std::unique_ptr<CScopedEnv> m_pPath;
};
}  // namespace

// ---- The messages and the trackers ----

TEST_F(ActionDispatchTest, PlugInMessagesReachTheirOperations)
{
    Start(HiveText(kMachineDefaults, "LeftButtonRunApp", "alpha machine"));
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kLeft, L"alpha user", L"RunApp", 0));
    m_pAction->m_ConfigCache = CPlugInConfigCache();

    // Start loads the parameter, event on runs it, event off stops it.
    EXPECT_EQ(1, Send(0x9000, kLeft, 5));
    EXPECT_EQ(1, Send(0x9003, kLeft, 5));
    EXPECT_EQ((Marks{{"alpha", "user\n"}}), TakeMarks());
    EXPECT_EQ(1u, Running());
    EXPECT_EQ(1, Send(0x9005, kLeft, 5));
    EXPECT_EQ(0u, Running());

    // Configure and configure-defaults open the program dialog with the user's and the machine's text.
    EXPECT_EQ(1, Send(0x9002, kLeft, 5));
    EXPECT_EQ(1, Send(0x9007, kLeft, 5));
    ASSERT_EQ(2u, g_Dialogs.size());
    EXPECT_EQ("alpha user", g_Dialogs[0].text);
    EXPECT_EQ("alpha machine", g_Dialogs[1].text);

    // The plug-in's stop ends a running start and puts the scrolling zones back.
    m_pDevice->SetScrollZonesToRegion(1);
    EXPECT_EQ(1, Send(0x9003, kLeft, 47));
    EXPECT_EQ(1u, Running());
    EXPECT_EQ(1, Send(0x9001, kLeft, 47));
    EXPECT_EQ(0u, Running());
    EXPECT_EQ(0, m_pDevice->m_bScrollZonesOnWholePad);
    EXPECT_EQ((Lines{"PrepareAction 1 1 5", "RunAction 1 1 5 1", "RunAction 1 1 5 0", "ConfigureAction 1 1 5 0",
                     "ConfigureAction 1 1 5 1", "RunAction 1 1 47 1", "EndAction 1 1 47"}),
              m_pAction->m_Calls);
}

TEST_F(ActionDispatchTest, StartsOfOneTripleShareATrackerAndOneDeviceHold)
{
    Start();
    EXPECT_EQ(0, Run(7, true));
    EXPECT_EQ(0, Run(7, true));
    ASSERT_EQ(1u, Running());
    const CPluginAction::CActionTracker* tracker = m_pAction->GetRunningActions().GetFirst();
    EXPECT_EQ(2, tracker->GetReferenceCount());
    EXPECT_EQ(2, tracker->GetHoldCount());
    EXPECT_EQ(Lines{"Acquire 0"}, DeviceCalls());
    // Another zone is another triple.
    Run(7, true, kRight);
    EXPECT_EQ(2u, Running());
    Run(7, false, kRight);
    DeviceCalls();

    Run(7, false);
    EXPECT_EQ(1u, Running());
    EXPECT_EQ(Lines{}, DeviceCalls());
    Run(7, false);
    EXPECT_EQ(0u, Running());
    EXPECT_EQ(Lines{"Unacquire"}, DeviceCalls());

    // A stop without a start, codes outside the table and unknown devices: 0, nothing held.
    EXPECT_EQ(0, Run(7, false));
    for (int code : {90, 91, 0xFFFF, -1})
    {
        EXPECT_EQ(0, Run(code, true)) << code;
        EXPECT_EQ(0, Run(code, false)) << code;
    }
    EXPECT_EQ(0, m_pAction->RunAction(9, kLeft, 1, true));
    EXPECT_EQ(0u, Running());
    EXPECT_EQ(Lines{}, DeviceCalls());
    EXPECT_EQ(Lines{}, m_Windows.m_Calls);
}

TEST_F(ActionDispatchTest, ARefusedAcquireRunsNothing)
{
    Start();
    m_pObject->m_bFailAcquire = true;
    EXPECT_EQ(0, Run(22, true));
    EXPECT_EQ(0, Run(1, true));
    EXPECT_EQ(0u, Running());
    EXPECT_EQ(Lines{}, m_Services.Take());
    EXPECT_EQ(Lines{}, m_Windows.m_Calls);
    // The next start acquires afresh.
    m_pObject->m_bFailAcquire = false;
    DeviceCalls();
    EXPECT_EQ(1, Run(22, true));
    EXPECT_EQ((Lines{"down 0xFFE4", "down 0xFFC1", "up 0xFFC1", "up 0xFFE4"}), m_Services.Take());
}

TEST_F(ActionDispatchTest, HoldModesFollowTheStyleAndTheTheaterPad)
{
    Start();
    struct SCase
    {
        int code;
        uint32_t style;
        int theater;
        const char* acquire;
    };
    const SCase cases[] = {
        {27, 9084, 0, "Acquire 1"}, {73, 9085, 0, "Acquire 1"}, {73, 2, 0, "Acquire 0"},
        {7, 9084, 0, "Acquire 0"},  {7, 2, 1, "Acquire 3"},     {27, 9085, 1, "Acquire 3"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        m_Engine.m_ulUIStyle = c.style;
        m_pDevice->m_bTreatAsTheaterPad = c.theater;
        Run(c.code, true);
        Run(c.code, false);
        EXPECT_EQ((Lines{c.acquire, "Unacquire"}), DeviceCalls());
        EXPECT_EQ(0u, Running());
    }
}

TEST_F(ActionDispatchTest, OneGoCodesGiveTheirHoldBackAtOnce)
{
    Start();
    EXPECT_EQ(1, Run(1, true));
    EXPECT_EQ((Lines{"Acquire 0", "Unacquire"}), DeviceCalls());
    EXPECT_EQ(1u, Running());
    EXPECT_EQ(1, Run(1, false));
    EXPECT_EQ(Lines{}, DeviceCalls());
    EXPECT_EQ(0u, Running());
    // A code that keeps its hold until the stop.
    EXPECT_EQ(1, Run(73, true));
    EXPECT_EQ(Lines{"Acquire 0"}, DeviceCalls());
    EXPECT_EQ(1, Run(73, false));
    EXPECT_EQ(Lines{"Unacquire"}, DeviceCalls());
}

// ---- Programs and URLs ----

TEST_F(ActionDispatchTest, RunAppGoesThroughTheShellOrAsksForAProgram)
{
    Start();
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kLeft, L"alpha 'one two' && beta after", L"RunApp", 0));
    EXPECT_EQ(1, Run(5, true));
    EXPECT_EQ((Marks{{"alpha", "one two\n"}, {"beta", "after\n"}}), TakeMarks());

    // Nothing to run: 0, and in button mode the configuration is asked for.
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kRight, L"  ", L"RunApp", 0));
    EXPECT_EQ(0, Run(5, true, kRight));
    EXPECT_TRUE(m_Engine.m_Posts.empty());
    m_pDevice->m_lButtonModeDevice = 1;
    ASSERT_EQ(1, m_pDevice->SetButtonMode(true));
    EXPECT_EQ(0, Run(5, true, kRight));
    EXPECT_EQ((std::vector<CEngineDouble::SPost>{{0x9002, kRight, (kHandle << 16) | 5}}), m_Engine.m_Posts);
    // The stop leaves button mode, except on a theater pad.
    m_pDevice->m_bTreatAsTheaterPad = 1;
    EXPECT_EQ(1, Run(5, false, kRight));
    EXPECT_TRUE(m_pDevice->IsInButtonMode());
    m_pDevice->m_bTreatAsTheaterPad = 0;
    Run(5, true, kRight);
    EXPECT_EQ(1, Run(5, false, kRight));
    EXPECT_FALSE(m_pDevice->IsInButtonMode());
    EXPECT_EQ(Marks(), TakeMarks());
}

TEST_F(ActionDispatchTest, AnInactiveTheaterZoneRunsTheMachinesCommand)
{
    // Custom zone 0 of the pad, bound to a plug-in so that its parameter has a handle.
    const std::string custom = "SOFTWARE\\Qelvaro\\Ravlin\\Defaults\\CustomZones";
    Start(HiveText(kMachineDefaults + "\\CustomZones", "CustomZone0RunApp", "alpha machine") +
          HiveText(custom, "PlugInID0", "Keys") + HiveNumber(custom, "ActionID0", 1) +
          HiveNumber(custom, "ZoneType0", EPluginZoneType_WholePad) + HiveNumber(custom, "ActivationType0", 1));
    constexpr uint32_t kCustomZone = 0x10;
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kCustomZone, L"alpha user", L"RunApp", 0));
    m_pDevice->m_bTreatAsTheaterPad = 1;
    auto* movie = new CTheaterPadConfigZone(m_pDevice, L"Theater Pad\\Movie Zone", 0);
    m_pDevice->Add(movie);
    movie->SetEnabled(0);
    EXPECT_EQ(1, Run(5, true, kCustomZone));
    EXPECT_EQ((Marks{{"alpha", "machine\n"}}), TakeMarks());
    movie->SetEnabled(1);
    Send(0x9000, kCustomZone, 5);
    EXPECT_EQ(1, Run(5, true, kCustomZone));
    EXPECT_EQ((Marks{{"alpha", "user\n"}}), TakeMarks());
}

TEST_F(ActionDispatchTest, BrowseURLGivesTheBrowserTheWholeAddress)
{
    Start();
    m_Windows.m_Browser = "browser";
    const std::wstring url = L"http://example.test/a?b=1&c=2;d=$(touch " + std::wstring(m_sMarks.begin(), m_sMarks.end()) +
                             L"/owned)*e 'f'";
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kLeft, url.c_str(), L"BrowseURL", 0));
    EXPECT_EQ(1, Run(16, true));
    EXPECT_EQ((Marks{{"browser", Narrow(url) + "\n"}}), TakeMarks());
    // A browser that cannot start gives 0.
    m_Windows.m_Browser = "qel-no-such-browser";
    EXPECT_EQ(0, Run(16, true));
    // Without a browser the address itself is no program.
    m_Windows.m_Browser.clear();
    EXPECT_EQ(0, Run(16, true));
    EXPECT_EQ(Marks(), TakeMarks());
}

TEST_F(ActionDispatchTest, TheControlPanelStartsFromItsProgramOrShowsItsBoxOnce)
{
    Start();
    EXPECT_EQ(1, Run(21, true));
    EXPECT_EQ((Marks{{"RavlinCpl", "\n"}}), TakeMarks());

    std::remove((m_sBin + "/RavlinCpl").c_str());
    static int s_lBoxes = 0;
    s_lBoxes = 0;
    const MessageBoxProc previous = g_pfnServiceMessageBox;
    g_pfnServiceMessageBox = [](HWND, const wchar_t*, const wchar_t*, long) { return ++s_lBoxes, 5100; };
    EXPECT_EQ(1, Run(21, true));
    g_pfnServiceMessageBox = previous;
    EXPECT_EQ(1, s_lBoxes);
}

// ---- Keys ----

TEST_F(ActionDispatchTest, KeySequencesPressOnStartAndReleaseOnStop)
{
    Start();
    struct SCase
    {
        uint32_t action;
        int startAnswer;
        Lines start;
        int stopAnswer;
        Lines stop;
    };
    const SCase cases[] = {
        {1, 1, {"key down 0xFFE4", "key down 0x41"}, 1, {"key up 0x41", "key up 0xFFE4"}},
        {2, 1, {"key down 0xFFE4", "key down 0x41", "key up 0x41", "key up 0xFFE4"}, 1, {}},
        {3, 1, {"scan down 0x1E2A"}, 1, {"scan up 0x1E2A"}},
        {4, 1, {"scan down 0x2A"}, 1, {"scan up 0x2A"}},
        {5, 1, {"key down 0xFFBE"}, 1, {"key up 0xFFBE"}},
        {6, 1, {"key down 0xFFEA", "key down 0xFFE4", "key down 0x41"}, 1, {"key up 0x41", "key up 0xFFE4", "key up 0xFFEA"}},
        {7, 0, {}, 0, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.action);
        Bind(kLeft, "Keys", c.action);
        EXPECT_EQ(c.startAnswer, Run(14, true));
        EXPECT_EQ(c.start, m_Services.Take());
        EXPECT_EQ(c.stopAnswer, Run(14, false));
        EXPECT_EQ(c.stop, m_Services.Take());
    }
    // An unbound zone has no sequence.
    EXPECT_EQ(0, Run(14, true, kRight));
    EXPECT_EQ(Lines{}, m_Services.Take());
}

// ---- Touch injection ----

TEST_F(ActionDispatchTest, TouchInjectionZonesTakeTheirGestures)
{
    Start();
    constexpr uint32_t kCustom3 = (3 << 12) | 0x10;
    struct SCase
    {
        uint32_t actionType;
        uint32_t zoneType;
        int32_t attribute0;
        int32_t attribute1;
        uint32_t trigger;
        uint32_t mask;
        int answer;
    };
    const SCase cases[] = {
        {2, 1, 3, -1, kCustom3, 0x1, 1},          {2, 2, -1, 3, kCustom3, 0x1, 1},
        {2, 1, 4, -1, kCustom3, 0x1, 0},          {2, 1, 3, -1, kCustom3, 0x2, 0},
        {3, 1, 3, -1, kCustom3, 0x1, 0},          {2, 4, 3, -1, kCustom3, 0x2, 1},
        {2, 6, 3, -1, kCustom3, 0x20000, 1},      {2, 7, 3, -1, kCustom3, 0x40000, 1},
        {2, 18, 3, -1, kCustom3, 0x10, 1},        {2, 19, 3, -1, kCustom3, 0x8, 1},
        {2, 39, 3, -1, kCustom3, 0x8000, 1},      {2, 40, 3, -1, kCustom3, 0x4000, 1},
        {2, 41, 3, -1, kCustom3, 0x2000, 1},      {2, 42, 3, -1, kCustom3, 0x10000, 1},
        {2, 21, -1, -1, 0x100000, 0x4, 1},        {2, 21, -1, -1, 0x200000, 0x20, 1},
        {2, 21, -1, -1, 0x400000, 0x80, 1},       {2, 21, -1, -1, 0x40000000, 0x200, 1},
        {2, 21, -1, -1, 0x80000000u, 0x400, 1},   {2, 21, -1, -1, 0x800000, 0x800, 1},
        {2, 21, -1, -1, kCustom3, 0xFFFFFFFF, 0}, {2, 21, -1, -1, 0x100000, 0x20, 0},
        {2, 9, 3, -1, kCustom3, 0xFFFFFFFF, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.zoneType) + " " + std::to_string(c.trigger));
        auto* zone = new CAttributeZone(m_pDevice, c.actionType, c.zoneType);
        if (c.attribute0 >= 0)
            zone->m_Attributes[0] = c.attribute0;
        if (c.attribute1 >= 0)
            zone->m_Attributes[1] = c.attribute1;
        m_pDevice->Add(zone);
        m_pDevice->m_lTouchInjectionGestureMask = static_cast<int32_t>(c.mask);
        EXPECT_EQ(c.answer, m_pAction->IsTouchInjectedGesture(c.trigger, m_pDevice));
        m_pDevice->Clear();
    }

    // A gesture touch injection owns skips the code's work.
    auto* zone = new CAttributeZone(m_pDevice, 2, 1);
    zone->m_Attributes[0] = 3;
    m_pDevice->Add(zone);
    m_pDevice->m_lTouchInjectionGestureMask = 0x1;
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kCustom3, L"alpha ran", L"RunApp", 0));
    m_pDevice->m_lButtonModeDevice = 1;
    ASSERT_EQ(1, m_pDevice->SetButtonMode(true));
    m_Windows.m_Mail = "alpha mail";
    const struct
    {
        int code;
        bool start;
        int answer;
    } skipped[] = {{0, true, 1}, {1, true, 1}, {5, true, 1}, {22, true, 1}, {13, false, 1}, {14, true, 0},
                   {14, false, 0}, {36, true, 0}, {38, true, 0}, {46, true, 0}, {56, true, 0}};
    for (const auto& s : skipped)
    {
        SCOPED_TRACE(s.code);
        if (!s.start)
            Run(s.code, true, kCustom3);
        EXPECT_EQ(s.answer, Run(s.code, s.start, kCustom3));
        Run(s.code, false, kCustom3);
    }
    EXPECT_EQ(Lines{}, m_Services.Take());
    EXPECT_EQ(Lines{}, m_Windows.m_Calls);
    EXPECT_TRUE(m_Engine.m_Posts.empty());
    EXPECT_EQ(Marks(), TakeMarks());
    // Codes without the test still act.
    EXPECT_EQ(1, Run(6, true, kCustom3));
    EXPECT_EQ(1, m_pDevice->m_bScrollZonesOnWholePad);
}

// ---- The other codes ----

TEST_F(ActionDispatchTest, WindowManagerCommandsAndLaunches)
{
    Start();
    m_Windows.m_Mail = "alpha mail";
    m_Windows.m_Browser = "beta web";
    m_Windows.m_Media = "alpha media";
    int stop = -1;
    EXPECT_EQ(1, RunBoth(1, &stop));
    EXPECT_EQ(1, RunBoth(2, &stop));
    EXPECT_EQ(1, RunBoth(3, &stop));
    m_Windows.m_bAnswer = false;
    EXPECT_EQ(0, RunBoth(3, &stop));
    EXPECT_EQ(1, stop);
    EXPECT_EQ(0, RunBoth(56, &stop));
    EXPECT_EQ(0, stop);
    EXPECT_EQ((Lines{"Minimize", "Restore", "Maximize", "Maximize", "ShowDesktop"}), m_Windows.m_Calls);

    EXPECT_EQ(0, RunBoth(36, &stop));
    EXPECT_EQ(0, stop);
    EXPECT_EQ((Marks{{"alpha", "mail\n"}}), TakeMarks());
    EXPECT_EQ(0, RunBoth(37, &stop));
    EXPECT_EQ((Marks{{"beta", "web\n"}}), TakeMarks());
    EXPECT_EQ(0, RunBoth(44, &stop));
    EXPECT_EQ((Marks{{"alpha", "media\n"}}), TakeMarks());
    m_Windows.m_Mail.clear();
    EXPECT_EQ(0, RunBoth(36, &stop));
    EXPECT_EQ(Marks(), TakeMarks());

    // The dual-mode command, then button mode at the stop.
    m_pDevice->m_lButtonModeDevice = 1;
    m_pDevice->m_DualModeRunApp = L"beta dual";
    EXPECT_EQ(1, RunBoth(39, &stop));
    EXPECT_EQ(1, stop);
    EXPECT_TRUE(m_pDevice->IsInButtonMode());
    EXPECT_EQ((Marks{{"beta", "dual\n"}}), TakeMarks());
}

TEST_F(ActionDispatchTest, MailBrowserAndMediaCommandsInPathsBeyondAsciiRun)
{
    Start();
    // The window manager's command lines are the system's bytes: UTF-8 names of the programs.
    const std::string player = "lecteur-\xC3\xA9";
    const std::string browser = "navigateur-\xE6\x97\xA5\xE6\x9C\xAC";
    MakeRecorder(player);
    MakeRecorder(browser);
    m_Windows.m_Mail = m_sBin + "/" + player + " courrier-\xC5\xA0";
    m_Windows.m_Browser = m_sBin + "/" + browser;
    m_Windows.m_Media = m_sBin + "/" + player + " piste-\xC4\xA2";
    int stop = -1;
    EXPECT_EQ(0, RunBoth(36, &stop));
    EXPECT_EQ((Marks{{player, "courrier-\xC5\xA0\n"}}), TakeMarks());
    EXPECT_EQ(0, RunBoth(44, &stop));
    EXPECT_EQ((Marks{{player, "piste-\xC4\xA2\n"}}), TakeMarks());
    EXPECT_EQ(0, RunBoth(37, &stop));
    EXPECT_EQ((Marks{{browser, "\n"}}), TakeMarks());
    // An address opens in that browser.
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kLeft, L"www.example.test/\u00E9", L"BrowseURL", 0));
    EXPECT_EQ(1, Run(16, true));
    Run(16, false);
    EXPECT_EQ((Marks{{browser, "www.example.test/\xC3\xA9\n"}}), TakeMarks());
}

TEST_F(ActionDispatchTest, CodesOnTheRecordingDevice)
{
    Start();
    int stop = -1;
    // Scroll regions.
    EXPECT_EQ(1, Run(6, true));
    EXPECT_EQ(1, m_pDevice->m_bScrollZonesOnWholePad);
    EXPECT_EQ(1, Run(6, false));
    EXPECT_EQ(1, m_pDevice->m_bScrollZonesOnWholePad);
    EXPECT_EQ(1, RunBoth(47, &stop));
    EXPECT_EQ(0, m_pDevice->m_bScrollZonesOnWholePad);

    // Double clicks at the stop, right ones with item 0x1000097.
    EXPECT_EQ(1, RunBoth(13, &stop));
    EXPECT_EQ(1, stop);
    m_pObject->m_Values[CPluginAction::kRightDoubleClickItem] = 1;
    RunBoth(13, &stop);
    EXPECT_EQ((Lines{"Click left", "Click left", "Click right", "Click right"}), m_Services.Take());

    // The toggle item.
    m_pObject->m_Values[CPluginAction::kToggleItem] = 0;
    EXPECT_EQ(1, RunBoth(35, &stop));
    EXPECT_EQ(1, m_pObject->m_Values[CPluginAction::kToggleItem]);
    RunBoth(35, &stop);
    EXPECT_EQ(0, m_pObject->m_Values[CPluginAction::kToggleItem]);

    // Button mode: 48 on and off, 40 off at the stop, 71 toggles at the stop.
    m_pDevice->m_lButtonModeDevice = 1;
    EXPECT_EQ(1, Run(48, true));
    EXPECT_TRUE(m_pDevice->IsInButtonMode());
    EXPECT_EQ(1, Run(48, false));
    EXPECT_FALSE(m_pDevice->IsInButtonMode());
    EXPECT_EQ(1, RunBoth(71, &stop));
    EXPECT_TRUE(m_pDevice->IsInButtonMode());
    EXPECT_EQ(1, RunBoth(40, &stop));
    EXPECT_EQ(1, stop);
    EXPECT_FALSE(m_pDevice->IsInButtonMode());

    // Stick modes; with gesture bit 0x10 the answer is 1, else the (missing) key sequence's.
    const struct
    {
        int code;
        int32_t mode;
    } modes[] = {{31, 2}, {31, 3}, {31, 2}, {32, 8}, {33, 6}, {34, 4}};
    for (const auto& m : modes)
    {
        EXPECT_EQ(0, Run(m.code, true)) << m.code;
        EXPECT_EQ(m.mode, m_pDevice->m_lStickScrollMode) << m.code;
        EXPECT_EQ(2, m_pDevice->m_lStickState);
        Run(m.code, false);
    }
    m_pDevice->m_lEnabledGestureMask = 0x10;
    EXPECT_EQ(1, RunBoth(32, &stop));
    EXPECT_EQ(1, stop);

    // Macros: nothing stored plays nothing, and that is every event.
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kLeft, L"LeftButtonKeyMacroBin", L"KeyMacro", 0));
    EXPECT_EQ(1, RunBoth(28, &stop));
    EXPECT_EQ(1, RunBoth(57, &stop, kRight));
    // Codes that do nothing.
    for (int code : {0, 4, 12, 29, 50, 63, 70, 75, 76, 89})
        EXPECT_EQ(0, Run(code, true)) << code;
    for (int code : {11, 60, 69, 72, 73})
        EXPECT_EQ(1, Run(code, true)) << code;
    EXPECT_EQ(0, Run(60, false));
    EXPECT_EQ(1, Run(69, false));
    EXPECT_EQ(Lines{}, m_Services.Take());
}

TEST_F(ActionDispatchTest, PlugInScrollingAndStickScrolling)
{
    Start();
    CScrollAction* scroll = m_Engine.PutAction(new CScrollAction);
    m_pAction->SetScrollAction(scroll);
    m_pDevice->Add(new CZone(m_pDevice, L"Plugin Zone", CPluginAction::kType));
    const struct
    {
        int code;
        uint32_t direction;
    } directions[] = {{7, CPluginAction::kScrollUp}, {8, CPluginAction::kScrollDown}, {9, CPluginAction::kScrollLeft},
                      {10, CPluginAction::kScrollRight}};
    for (const auto& d : directions)
    {
        EXPECT_EQ(1, Run(d.code, true)) << d.code;
        EXPECT_EQ(d.direction, m_pAction->GetScrollDirections() & 0xF);
        EXPECT_EQ(1, Run(d.code, false));
        EXPECT_EQ(0u, m_pAction->GetScrollDirections() & 0xF);
    }

    // Code 27 on the stick: its zone scrolls while the action runs; the plug-in's start and stop
    // take the zone's middle-button action and give it back.
    CScriptedDevice* stickObject = CScriptedDevice::Create();
    stickObject->m_Values[CManagedPointingDevice::kHandleProperty] = 2;
    stickObject->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kNubletType;
    auto* stick = new CManagedPointingDevice(stickObject);
    m_Engine.GetDeviceList().Add(stick);
    auto* stickZone = static_cast<CStickScrollZone*>(stick->Add(new CStickScrollZone(stick, L"Stick Scrolling Zone", 2)));
    EXPECT_EQ(1, m_pAction->PrepareAction(kHandle, 0, CPluginAction::kStickScrollingCode));
    EXPECT_EQ(0, stickZone->IsButtonActionEnabled());
    EXPECT_EQ(1, m_pAction->RunAction(2, 0, CPluginAction::kStickScrollingCode, true));
    EXPECT_EQ(1, stickZone->IsScrollMode());
    EXPECT_EQ(1, m_pAction->RunAction(2, 0, CPluginAction::kStickScrollingCode, false));
    EXPECT_EQ(0, stickZone->IsScrollMode());
    EXPECT_EQ(1, m_pAction->EndAction(kHandle, 0, CPluginAction::kStickScrollingCode));
    EXPECT_EQ(1, stickZone->IsButtonActionEnabled());
    // The stick scrolling's own acquire adds to the running action's hold.
    EXPECT_EQ((Lines{"Acquire 0", "Unacquire"}), stickObject->m_Calls);
}

TEST_F(ActionDispatchTest, TheZonePairSwitches)
{
    Start();
    for (uint32_t both : {0u, 0x80u})
    {
        SCOPED_TRACE(both);
        m_pDevice->Clear();
        auto* first = new CPairZone(m_pDevice, L"Plugin Zone", 0x40, 0x40 | both);
        auto* second = new CPairZone(m_pDevice, L"Extended Plugin Zone", 0x40, 0x40);
        m_pDevice->Add(first);
        m_pDevice->Add(second);
        first->SetEnabled(1);
        second->SetEnabled(0);
        m_pDevice->m_ZonePairs[5] = {first, second, first, 0};
        EXPECT_EQ(1, Run(CPluginAction::kSwitchZonePairCode, true));
        // The second update swaps the pair back.
        EXPECT_EQ(both ? 1 : 0, first->IsActive() ? 1 : 0);
        EXPECT_EQ(both ? 0 : 1, second->IsActive() ? 1 : 0);
        Run(CPluginAction::kSwitchZonePairCode, false);
        m_pDevice->m_ZonePairs[5] = {};
    }
}

TEST_F(ActionDispatchTest, RegistryTogglesFlipTheUsersDWORD)
{
    Start();
    auto stored = [] {
        CRegistryKey key;
        uint32_t value = 7;
        if (!key.Open(HKEY_CURRENT_USER, L"Software\\QelTest\\Flags", 0) || !key.GetDWORD(L"Switch", &value))
            return -1;
        return static_cast<int>(value);
    };
    EXPECT_EQ(1, CPluginAction::ToggleRegistryText(L"HKCU,Software\\QelTest\\Flags,Switch"));
    EXPECT_EQ(1, stored());
    EXPECT_EQ(1, CPluginAction::ToggleRegistryText(L"HKCU,Software\\QelTest\\Flags,Switch"));
    EXPECT_EQ(0, stored());
    // Texts without exactly "HKCU", a key and a value name change nothing.
    for (const wchar_t* text : {L"HKCU,Software\\QelTest\\Flags", L"HKLM,Software\\QelTest\\Flags,Switch", L"no parts",
                                L"HKCU,,Switch", L"HKCU,Software\\QelTest\\Flags,", L"HKCU,Software\\QelTest\\Flags,Switch,More",
                                static_cast<const wchar_t*>(nullptr)})
    {
        EXPECT_EQ(0, CPluginAction::ToggleRegistryText(text));
        EXPECT_EQ(0, stored());
    }
    CRegistryKey machine;
    EXPECT_FALSE(machine.Open(HKEY_LOCAL_MACHINE, L"Software\\QelTest\\Flags", 0));

    // Through code 49 the bound plug-in's catalogue text counts; the stop changes nothing.
    Bind(kLeft, "Toggle", 1);
    EXPECT_EQ(1, Run(49, true));
    EXPECT_EQ(1, stored());
    EXPECT_EQ(1, Run(49, false));
    EXPECT_EQ(1, stored());
    // No plug-in bound: 0.
    EXPECT_EQ(0, Run(49, true, kRight));
}

TEST_F(ActionDispatchTest, StartsLoadTheSoundAndSendTheLEDPattern)
{
    Start(HiveNumber("SOFTWARE\\Qelvaro\\RavlinEnh", "SoundConfigEnabled", 1) +
          HiveText(kMachineDefaults, "LeftButtonSound", "ding.wav") + HiveText(kMachineDefaults, "LeftButtonLEDPattern", "1a") +
          HiveText(kMachineDefaults, "RightButtonLEDPattern", "0") + HiveText(kMachineDefaults, "LeftButtonRunApp", "alpha x"));
    CMultiLevelRegistryKey settings(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Qelvaro\\RavlinEnh", 0, 0);
    m_pAction->LoadSettings(settings);
    ASSERT_EQ(1, m_pAction->IsSoundConfigEnabled());
    auto cached = [&](uint32_t zone, const wchar_t* name) {
        const CPlugInConfigCache::SEntry* entry =
            m_pAction->m_ConfigCache.GetEntry(m_pAction->m_ConfigCache.Find(kHandle, static_cast<int32_t>(zone), name));
        return entry ? Narrow(entry->valueText) : std::string("<none>");
    };
    auto ledWrites = [&] {
        Lines writes;
        for (const std::string& call : DeviceCalls())
            if (call.rfind("SetProperty 0x100029", 0) == 0)
                writes.push_back(call);
        return writes;
    };

    // Without the device's sound bit and pattern support nothing loads.
    Run(11, true);
    EXPECT_EQ("<none>", cached(kLeft, L"Sound"));
    EXPECT_EQ("<none>", cached(kLeft, L"RunApp"));
    m_pDevice->m_lPluginSoundConfig = 1;
    m_pDevice->m_lLEDPatternSupport = 1;
    Run(11, true);
    EXPECT_EQ("ding.wav", cached(kLeft, L"Sound"));
    EXPECT_EQ((Lines{"SetProperty 0x100029D " + std::to_string(0x0B00001A), "SetProperty 0x100029E 0"}), ledWrites());
    // A zero pattern sends nothing; the start of a named code loads its parameter too.
    Run(5, true, kRight);
    EXPECT_EQ(Lines{}, ledWrites());
    Run(5, true);
    EXPECT_EQ("alpha x", cached(kLeft, L"RunApp"));
    EXPECT_EQ(2u, ledWrites().size());
    // Support 2 loads the pattern but leaves it to the device.
    m_pDevice->m_lLEDPatternSupport = 2;
    Run(11, true);
    EXPECT_EQ(Lines{}, ledWrites());
    TakeMarks();
}

// ---- Configuration ----

TEST_F(ActionDispatchTest, EachCodeOpensItsDialogWithItsTexts)
{
    Start();
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kLeft, L"alpha", L"RunApp", 0));
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, 0x80000, L"/usr/bin/gedit;Editor*", L"RunApp", 0));
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kLeft, L"www.example.test", L"BrowseURL", 0));
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, kLeft, 5, false));
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, 0x80000, 5, false));
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, kLeft, 16, false));
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, 0x80000, 16, false));
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, kLeft, 28, false));
    m_Engine.m_ulUIStyle = 9085;
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, kLeft, 28, false));
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, kLeft, 57, false));
    // Other codes have the sound dialog only while sounds are configured.
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, kLeft, 7, false));
    const std::vector<SDialog> expected = {
        {112, kLeft, "RunApp", "alpha", 27, 38, 0, nullptr},
        {113, 0x80000, "RunApp", "/usr/bin/gedit;Editor*", 1230, 1227, 0, nullptr},
        {112, kLeft, "BrowseURL", "www.example.test", 28, 66, 0, nullptr},
        {113, 0x80000, "BrowseURL", "", 28, 66, -1, nullptr},
        {101, kLeft, "KeyMacro", "", 0, 0, -1, nullptr},
        {182, kLeft, "KeyMacro", "", 0, 0, -1, nullptr},
        {1023, kLeft, "MouseMacro", "", 0, 0, -1, nullptr},
    };
    EXPECT_EQ(expected, g_Dialogs);
    // Each dialog ran with the dialog guards set; they are clear again.
    EXPECT_EQ(std::vector<bool>(expected.size(), true), g_DialogFlags);
    EXPECT_EQ(0, m_pAction->m_bDialogGuard);
    EXPECT_EQ(0, m_Engine.m_bDialogBusy);

    g_Dialogs.clear();
    CRegistryKey(HKEY_CURRENT_USER, L"SOFTWARE\\Qelvaro\\RavlinEnh", 1).SetDWORD(L"SoundConfigEnabled", 1);
    CMultiLevelRegistryKey settings(HKEY_CURRENT_USER, L"SOFTWARE\\Qelvaro\\RavlinEnh", 0, 0);
    m_pAction->LoadSettings(settings);
    m_Engine.SetEngineWindow(reinterpret_cast<HWND>(0x5150));
    ASSERT_EQ(1, m_pAction->SetActionParameter(kHandle, kLeft, L"ding.wav", L"Sound", 1));
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, kLeft, 7, false));
    EXPECT_EQ((std::vector<SDialog>{{183, kLeft, "Sound", "ding.wav", 0, 0, 0, reinterpret_cast<HWND>(0x5150)}}),
              g_Dialogs);
    // An unknown device opens nothing.
    EXPECT_EQ(0, m_pAction->ConfigureAction(9, kLeft, 5, false));
    EXPECT_EQ(1u, g_Dialogs.size());
}

TEST_F(ActionDispatchTest, TheCaptionOfRunAppComesFromTheMachine)
{
    Start(HiveNumber(kMachineConfig, "RunAppConfigCaptionID", 1300));
    m_pAction->ConfigureAction(kHandle, kLeft, 5, false);
    m_pAction->ConfigureAction(kHandle, 0x80000, 5, true);
    ASSERT_EQ(2u, g_Dialogs.size());
    EXPECT_EQ(1300u, g_Dialogs[0].caption);
    EXPECT_EQ(1300u, g_Dialogs[1].caption);
    EXPECT_EQ(1227u, g_Dialogs[1].group);
}

TEST_F(ActionDispatchTest, OneConfigurationAndOneDialogAtATime)
{
    Start();
    // A configuration asked for while one runs answers 0 and opens nothing.
    int nested = -1;
    g_DuringDialog = [&] {
        g_DuringDialog = nullptr;
        nested = static_cast<int>(Send(0x9002, kLeft, 57)) * 10 + m_pAction->ConfigureAction(kHandle, kLeft, 57, false);
    };
    EXPECT_EQ(1, m_pAction->ConfigureAction(kHandle, kLeft, 28, false));
    EXPECT_EQ(10, nested);
    EXPECT_EQ(1u, g_Dialogs.size());
    EXPECT_EQ(Lines{}, m_Services.Take());

    // While a macro dialog is open elsewhere, the macro and program dialogs ring the bell instead.
    CPluginAction::s_bMacroDialogOpen = 1;
    for (int code : {57, 28, 5, 16})
        EXPECT_EQ(0, m_pAction->ConfigureAction(kHandle, kLeft, code, false)) << code;
    EXPECT_EQ((Lines{"Bell", "Bell", "Bell", "Bell"}), m_Services.Take());
    CPluginAction::s_bMacroDialogOpen = 0;
    m_pAction->m_bDialogGuard = 1;
    EXPECT_EQ(0, m_pAction->ConfigureAction(kHandle, kLeft, 57, false));
    EXPECT_EQ(Lines{"Bell"}, m_Services.Take());
    m_pAction->m_bDialogGuard = 0;
    EXPECT_EQ(1u, g_Dialogs.size());
}

TEST_F(ActionDispatchTest, TheGivenParentCountsOnlyWhenItIsTheDaemonsOwn)
{
    Start();
    const HWND own = reinterpret_cast<HWND>(0x7000);
    m_Engine.SetEngineWindow(own);
    // Any other value is no window of this process: the dialog has no parent.
    EXPECT_EQ(1, EnhWndProc(nullptr, 0x9008, 0, 0x12345678));
    Send(0x9002, kLeft, 5);
    EXPECT_EQ(1, EnhWndProc(nullptr, 0x9008, 0, 0x7000));
    Send(0x9002, kLeft, 57);
    // The value is used once.
    Send(0x9002, kLeft, 16);
    ASSERT_EQ(3u, g_Dialogs.size());
    EXPECT_EQ(nullptr, g_Dialogs[0].parent);
    EXPECT_EQ(own, g_Dialogs[1].parent);
    EXPECT_EQ(nullptr, g_Dialogs[2].parent);
    EXPECT_EQ(0, m_Engine.m_llPlugInValue);
}
