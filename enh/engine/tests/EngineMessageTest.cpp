// The engine's window procedure, its daemon-held items, its reactions to driver notifications and
// the profile load, on the machine data infreg writes from the shipped INF. The engine's devices
// are recording devices without a driver; the control panel is the recording stub on a private bus.
#include "EngineStartFixture.h"

#include "DBusCplClient.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "ProfileManager.h"
#include "RavlinEnhApp.h"
#include "RecordingDevice.h"
#include "ScopedDisplay.h"
#include "StringMgr.h"
#include "StringUtil.h"
#include "UserFiles.h"

#include <dbus-c++/dbus.h>

#include <filesystem>
#include <tuple>

namespace
{
constexpr int32_t kTouchPadHandle = 0x21;
constexpr int32_t kStickHandle = 0x22;
constexpr int32_t kBarHandle = 0x23;
constexpr int32_t kUnknownHandle = 0x99;
constexpr int kDisabledItem = 0x3000138;

// The item word of an item, with a value in its low 16 bits.
int64_t Item(uint32_t item, uint16_t value = 0) { return static_cast<int64_t>((uint64_t(item) << 16) | value); }

// A managed device over a recording device object, whose operations the engine calls are logged
// as "<handle> <operation> <arguments>".
class CLoggingDevice : public CManagedPointingDevice
{
public:
    CLoggingDevice(std::vector<std::string>& log, int32_t handle, int32_t type, int32_t connection = 0)
        : CManagedPointingDevice(CRecordingDevice::Create()), m_Log(log), m_lHandle(handle)
    {
        Recording()->m_Values[kHandleProperty] = handle;
        Recording()->m_Values[kTypeProperty] = type;
        Recording()->m_Values[kConnectionProperty] = connection;
    }
    CRecordingDevice* Recording() const { return static_cast<CRecordingDevice*>(GetDevice()); }

    void UpdateStickMode() override { Log("UpdateStickMode"); }
    void NotifyTouchPadToggled(int32_t a, int32_t b, int32_t c) override { Log("NotifyTouchPadToggled", {a, b, c}); }
    int OnLEDTimer(uint32_t code) override { return Log("OnLEDTimer", {static_cast<int32_t>(code)}), 0; }
    int ShowCompatibilityModeMessage() override { return Log("ShowCompatibilityModeMessage"), m_lCompatibilityAnswer; }
    void ApplyCustomizedScancodeMapping() override { Log("ApplyCustomizedScancodeMapping"); }
    void SetIlluminationPowerState(int32_t value) override { Log("SetIlluminationPowerState", {value}); }
    int32_t GetIlluminationControl(bool defaultValue) override
    {
        return defaultValue ? CManagedPointingDevice::GetIlluminationControl(true) : 7;
    }
    void SetIlluminationControl(int32_t value) override { Log("SetIlluminationControl", {value}); }
    int32_t QueryIlluminationState(bool defaultValue) override { return defaultValue ? 3 : 4; }
    int SetIlluminationActive(int32_t value) override { return Log("SetIlluminationActive", {value}), 5; }
    void OnLEDControl(int32_t value) override { Log("OnLEDControl", {value}); }
    void ApplyLEDPattern(int32_t value) override { Log("ApplyLEDPattern", {value}); }

    int m_lCompatibilityAnswer = 0;

private:
    void Log(const std::string& operation, std::initializer_list<int32_t> arguments = {})
    {
        std::string entry = std::to_string(m_lHandle) + " " + operation;
        for (int32_t argument : arguments)
            entry += " " + std::to_string(argument);
        m_Log.push_back(entry);
    }

    std::vector<std::string>& m_Log;
    int32_t m_lHandle;
};

using SPost = CEngineDouble::SPost;

// The engine with what it posts to itself, its requests for a notification run and its control
// panel starts kept for the test.
class CMessageEngine : public CTestEngine
{
public:
    // As a start leaves it: the actions at hand, notifications taken, the procedure started.
    void Start()
    {
        // No driver answers: the list's refreshes keep the devices the test puts there.
        m_pAPI->m_Unreadable.insert(CManagedPointingDeviceList::kDeviceCountProperty);
        TakeActions();
        m_bAcceptNotifications = true;
        g_bEnhWndProcStarted = true;
    }
    CLoggingDevice* AddDevice(int32_t handle, int32_t type, int32_t connection = 0)
    {
        CLoggingDevice* device = new CLoggingDevice(m_DeviceLog, handle, type, connection);
        GetDeviceList().Add(device);
        return device;
    }
    // The posted messages, each run through the procedure in order (and forgotten).
    void RunPosts()
    {
        const std::vector<SPost> posts = std::move(m_Posts);
        m_Posts.clear();
        for (const SPost& post : posts)
            EnhWndProc(nullptr, post.message, post.wParam, post.lParam);
    }
    uint64_t ControlPanelWindow() const { return m_ullControlPanelWindow; }
    uint32_t RestartPending() const { return m_ulRestartPending; }
    void SetNotificationFlags(uint32_t flags) { m_ulOnOffNotificationFlags = flags; }
    void SetUIStyle(uint32_t style) { m_ulUIStyle = style; }
    void SetFirstOnOffSeen(uint32_t seen) { m_ulFirstOnOffSeen = seen; }
    int32_t DialogDevice() const { return m_lControlPanelDialogDevice; }

    std::vector<SPost> m_Posts;
    int m_lRunRequests = 0;
    int m_lPanelStarts = 0;
    std::vector<std::string> m_DeviceLog;

protected:
    void PostEngineMessage(uint32_t message, uint64_t wParam, int64_t lParam) override
    {
        m_Posts.push_back({message, wParam, lParam});
    }
    void RequestNotificationRun() override { ++m_lRunRequests; }
    int StartControlPanel() override { return ++m_lPanelStarts, 0; }
};

// A profile whose copy succeeds or fails as told.
class CTestProfile : public CProfile
{
public:
    explicit CTestProfile(bool applies, const CManagedPointingDevice* watched = nullptr)
        : CProfile(CProfile::kUser, L"For the train", L"/nowhere/Travel"), m_bApplies(applies), m_pWatched(watched)
    {
    }
    int Apply() override
    {
        CTrace::Add(m_pWatched && m_pWatched->IsSuspended() ? "apply while suspended" : "apply");
        return m_bApplies ? 1 : 0;
    }

private:
    bool m_bApplies;
    const CManagedPointingDevice* m_pWatched;
};

// The control panel's recording stub on a private bus with this process's panel client: the stub
// confirms closing the dialog 0x1234 only.
class CPanelStub
{
public:
    bool Start(std::string* error)
    {
        if (!m_Bus.Start(error))
            return false;
        CScopedDisplay::Set(":0");
        SMessageStubScript script;
        script.answer = [](uint32_t message, uint64_t wParam, int64_t) { return message == 16 && wParam == 0x1234 ? 1 : 0; };
        if (!m_Panel.Start(m_Bus.Address(), eStubCpl, script, error))
            return false;
        DBus::default_dispatcher = &m_Dispatcher;
        m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
        m_pConnection->register_bus();
        std::string why;
        if (!CDBusCplClient::Initialize(*m_pConnection, why))
            return *error = why, false;
        return true;
    }
    ~CPanelStub()
    {
        CDBusCplClient::Unload();
        if (m_pConnection && m_pConnection->connected())
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
    }
    std::vector<SMessageStubCall> Calls() { return m_Panel.Calls(); }

private:
    CPrivateBus m_Bus;
    CScopedDisplay m_Display;
    CMessageStubServer m_Panel;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
};
}  // namespace

class EngineMessageTest : public EngineStartTest
{
protected:
    void SetUp() override
    {
        EngineStartTest::SetUp();
        // The engine's own procedure, not the recorder the fixture installs.
        g_pfnEnhWndProcReplacement = nullptr;
        CRavlinEnhApp::s_bExit = false;
        m_pEngine.reset(new CMessageEngine);
        ForgetProfileManager();
    }
    void TearDown() override
    {
        CRavlinEnhApp::s_bExit = false;
        EngineStartTest::TearDown();
    }

    CMessageEngine& E() { return static_cast<CMessageEngine&>(Engine()); }
    // The next use makes a manager of the hive as it is now.
    static void ForgetProfileManager()
    {
        delete CProfileManager::s_pInstance;
        CProfileManager::s_pInstance = nullptr;
    }
    // A started engine with a touchpad, a stick and a control bar.
    void StartWithDevices()
    {
        E().Start();
        m_pTouchPad = E().AddDevice(kTouchPadHandle, 2);
        m_pStick = E().AddDevice(kStickHandle, 5);
        m_pBar = E().AddDevice(kBarHandle, 8);
        E().GetDeviceList().ClearRequests();
    }
    static int64_t Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0)
    {
        return EnhWndProc(nullptr, message, wParam, lParam);
    }
    const std::vector<std::string>& ListRequests() { return E().GetDeviceList().Requests(); }
    std::vector<std::string>& PlugInCalls() { return E().GetPluginAction()->m_Calls; }

    CLoggingDevice* m_pTouchPad = nullptr;
    CLoggingDevice* m_pStick = nullptr;
    CLoggingDevice* m_pBar = nullptr;
};

// ---- The procedure's gates ----

TEST_F(EngineMessageTest, BeforeTheStartOnlyTheExitAndStartMessagesActAndAfterTheExitEveryMessageAnswersOne)
{
    E().TakeActions();
    // Not started: items and plug-in events answer 0 without action.
    EXPECT_EQ(0, Send(0x8006, kTouchPadHandle, Item(8)));
    EXPECT_EQ(0, Send(0x9003, 1, (2 << 16) | 57));
    EXPECT_EQ(0, Send(0x8009));
    EXPECT_TRUE(PlugInCalls().empty());
    // The start without a driver answers 1 and leaves the engine not started.
    EXPECT_EQ(1, Send(0x47F));
    EXPECT_FALSE(g_bEnhWndProcStarted);

    for (uint32_t exitMessage : {0x0002u, 0x047Cu})
    {
        g_bEnhWndProcExiting = false;
        CRavlinEnhApp::s_bExit = false;
        EXPECT_EQ(0, Send(exitMessage));
        EXPECT_TRUE(g_bEnhWndProcExiting);
        EXPECT_TRUE(CRavlinEnhApp::s_bExit);
    }
    // Exiting is final, also once started: 1 and nothing done.
    g_bEnhWndProcStarted = true;
    EXPECT_EQ(1, Send(0x8006, kTouchPadHandle, Item(8)));
    EXPECT_EQ(1, Send(0x9003, 1, (2 << 16) | 57));
    EXPECT_EQ(1, Send(0x12345));
    EXPECT_TRUE(PlugInCalls().empty());
}

// ---- The message table ----

struct SMessageCase
{
    const char* name;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    int64_t result;
    // What the plug-in action or the device list was asked, when anything.
    std::string call;
};

void PrintTo(const SMessageCase& c, std::ostream* out) { *out << c.name; }

class EngineMessageTableTest : public EngineMessageTest, public ::testing::WithParamInterface<SMessageCase>
{
};

TEST_P(EngineMessageTableTest, TheMessageAnswersAndActsAsTheTableSays)
{
    StartWithDevices();
    m_pTouchPad->m_bInButtonMode = 1;
    const SMessageCase& c = GetParam();
    EXPECT_EQ(c.result, Send(c.message, c.wParam, c.lParam));
    std::vector<std::string> calls = PlugInCalls();
    calls.insert(calls.end(), ListRequests().begin(), ListRequests().end());
    if (c.call.empty())
        EXPECT_TRUE(calls.empty()) << calls.front();
    else
        EXPECT_EQ(std::vector<std::string>{c.call}, calls);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, EngineMessageTableTest,
    ::testing::Values(
        SMessageCase{"ButtonModeOn", 0x800D, kTouchPadHandle, 0, 2, ""},
        SMessageCase{"ButtonModeOff", 0x800D, kStickHandle, 0, 1, ""},
        SMessageCase{"ButtonModeUnknownDevice", 0x800D, kUnknownHandle, 0, 0, ""},
        SMessageCase{"SetButtonModeUnknownDevice", 0x800C, kUnknownHandle, 1, 0, ""},
        SMessageCase{"BinaryItem38", 0x800F, 5, Item(38) | kTouchPadHandle, -1,
                     "GetZoneBinaryProperty 33 " + std::to_string(Item(38)) + " 5"},
        SMessageCase{"BinaryItem39", 0x800F, 5, Item(39) | kTouchPadHandle, 0, ""},
        SMessageCase{"BinaryDefaultItem38", 0x8010, 5, Item(38) | kTouchPadHandle, 0, ""},
        SMessageCase{"BinaryDefaultItem46", 0x8010, 5, Item(46) | kTouchPadHandle, -1,
                     "GetZoneBinaryPropertyDefault 33 " + std::to_string(Item(46)) + " 5"},
        SMessageCase{"PlugInStart", 0x9000, 0x40, (1 << 16) | 3, 1, "PrepareAction 1 64 3"},
        SMessageCase{"PlugInStop", 0x9001, 0x40, (1 << 16) | 3, 1, "EndAction 1 64 3"},
        SMessageCase{"PlugInConfigure", 0x9002, 0x40, (1 << 16) | 3, 1, "ConfigureAction 1 64 3 0"},
        SMessageCase{"PlugInEventOn", 0x9003, 0x100000040ull, (2 << 16) | 57, 1, "RunAction 2 64 57 1"},
        SMessageCase{"PlugInExit", 0x9004, 0x40, (2 << 16) | 57, 0, ""},
        SMessageCase{"PlugInEventOff", 0x9005, 0x40, (2 << 16) | 57, 1, "RunAction 2 64 57 0"},
        SMessageCase{"PlugInConfigureDefaults", 0x9007, 0x40, (1 << 16) | 3, 1, "ConfigureAction 1 64 3 1"},
        SMessageCase{"SwapButtons", 0x802C, 2, 0, 1, "SwapButtonParameters 2"},
        SMessageCase{"AppProfile", 0x800E, 0, 4, 1, "SelectAppProfile 4"},
        SMessageCase{"Nothing", 0x800B, 0, 0, 1, ""},
        SMessageCase{"PanelDialogsClosed", 0x8029, 0, 0, 1, ""},
        SMessageCase{"Unhandled8000", 0x8000, 0, 0, 0, ""},
        SMessageCase{"Unhandled8024", 0x8024, 0, 0, 0, ""},
        SMessageCase{"Unhandled9006", 0x9006, 0, 0, 0, ""},
        SMessageCase{"Unknown", 0x7777, 0, 0, 0, ""}),
    [](const ::testing::TestParamInfo<SMessageCase>& info) { return std::string(info.param.name); });

TEST_F(EngineMessageTest, DevicesAreSuspendedAndResumedAllOrByHandle)
{
    StartWithDevices();
    EXPECT_EQ(1, Send(0x047D));
    EXPECT_TRUE(m_pTouchPad->IsSuspended() && m_pStick->IsSuspended());
    EXPECT_EQ(1, Send(0x8002, kStickHandle));
    EXPECT_FALSE(m_pStick->IsSuspended());
    EXPECT_TRUE(m_pTouchPad->IsSuspended());
    EXPECT_EQ(0, Send(0x8002, kUnknownHandle));
    EXPECT_EQ(1, Send(0x047E));
    EXPECT_FALSE(m_pTouchPad->IsSuspended());
    EXPECT_EQ(1, Send(0x8001, kTouchPadHandle));
    EXPECT_TRUE(m_pTouchPad->IsSuspended());
    EXPECT_EQ(0, Send(0x8001, kUnknownHandle));
    // Button mode through the procedure, on a stick that may enter it.
    m_pStick->m_lButtonModeDevice = 1;
    m_pStick->m_bAcquired = 1;
    EXPECT_EQ(1, Send(0x800C, kStickHandle, 1));
    EXPECT_EQ(2, Send(0x800D, kStickHandle));
}

TEST_F(EngineMessageTest, ThePlugInValueIsStoredAndTheRegistrationAnswersWhatTheLibrarySays)
{
    StartWithDevices();
    EXPECT_EQ(1, Send(0x9008, 0, -123456789012LL));
    EXPECT_EQ(-123456789012LL, E().m_llPlugInValue);
    // The table is not bound: no registration, 0.
    EXPECT_EQ(0, Send(0x800A));
}

TEST_F(EngineMessageTest, TheLogIsWrittenOnRequest)
{
    StartWithDevices();
    const std::string log = Prepare("/tmp/Enhancement.KTL");
    EXPECT_EQ(1, Send(0x8023));
    EXPECT_TRUE(std::filesystem::exists(log));
}

// ---- Daemon-held items ----

struct SItemCase
{
    const char* name;
    uint32_t message;
    int32_t handle;
    int64_t lParam;
    int64_t result;
};

void PrintTo(const SItemCase& c, std::ostream* out) { *out << c.name; }

class EngineItemTableTest : public EngineMessageTest, public ::testing::WithParamInterface<SItemCase>
{
};

TEST_P(EngineItemTableTest, TheItemAnswersAsTheTableSays)
{
    StartWithDevices();
    const SItemCase& c = GetParam();
    EXPECT_EQ(c.result, Send(c.message, static_cast<uint32_t>(c.handle), c.lParam));
}

INSTANTIATE_TEST_SUITE_P(
    Items, EngineItemTableTest,
    ::testing::Values(
        // The shipped "DisableIntPDFeature" 17: bit 0 set, bit 1 clear.
        SItemCase{"Feature15Default", 0x8005, kTouchPadHandle, Item(15), 1},
        SItemCase{"Feature16Default", 0x8005, kTouchPadHandle, Item(16), 0},
        SItemCase{"Feature16Set", 0x8007, kTouchPadHandle, Item(16, 1), 0},
        SItemCase{"Item54Set", 0x8007, kTouchPadHandle, Item(54, 3), 1},
        SItemCase{"Item118Set", 0x8007, kTouchPadHandle, Item(118, 3), 1},
        // -1 has bits outside those a scrolling configuration may hold.
        SItemCase{"ScrollingConfigMinusOne", 0x8007, kTouchPadHandle, Item(6, 0xFFFF), 0},
        SItemCase{"ScrollingConfigAllowed", 0x8007, kTouchPadHandle, Item(6, 0x801), 1},
        SItemCase{"ScrollingConfigDefault", 0x8005, kTouchPadHandle, Item(6), 9},
        // The shipped "TrayIcon" 1: a static icon.
        SItemCase{"TrayIconDefault", 0x8005, kTouchPadHandle, Item(8), 1},
        SItemCase{"TrayIconRefused", 0x8007, kTouchPadHandle, Item(8, 0x40), 0},
        SItemCase{"Item124Default", 0x8005, kTouchPadHandle, Item(124), 1},
        SItemCase{"Item124", 0x8006, kTouchPadHandle, Item(124), 1},
        SItemCase{"PowerStateDefault", 0x8005, kTouchPadHandle, Item(17), 66},
        SItemCase{"IlluminationControlDefault", 0x8005, kTouchPadHandle, Item(21), 58},
        SItemCase{"IlluminationControl", 0x8006, kTouchPadHandle, Item(21), 7},
        SItemCase{"IlluminationStateDefault", 0x8005, kTouchPadHandle, Item(24), 3},
        SItemCase{"IlluminationState", 0x8006, kTouchPadHandle, Item(24), 4},
        SItemCase{"IlluminationActive", 0x8007, kTouchPadHandle, Item(24, 1), 5},
        // A handle no device has: -1 to a read, 0 to a set, as the zone items answer.
        SItemCase{"UnknownPowerState", 0x8006, kUnknownHandle, Item(17), -1},
        SItemCase{"UnknownPowerStateSet", 0x8007, kUnknownHandle, Item(17, 1), 0},
        SItemCase{"UnknownIlluminationControl", 0x8006, kUnknownHandle, Item(21), -1},
        SItemCase{"UnknownIlluminationControlSet", 0x8007, kUnknownHandle, Item(21, 1), 0},
        SItemCase{"UnknownIlluminationState", 0x8005, kUnknownHandle, Item(24), -1},
        SItemCase{"UnknownIlluminationActive", 0x8007, kUnknownHandle, Item(24, 1), 0},
        SItemCase{"UnknownLEDControl", 0x8007, kUnknownHandle, Item(95, 1), 0},
        SItemCase{"UnknownLEDPattern", 0x8007, kUnknownHandle, Item(96, 1), 0},
        SItemCase{"UnknownLEDControlRead", 0x8006, kUnknownHandle, Item(95), -1},
        SItemCase{"UnknownZoneItem", 0x8006, kUnknownHandle, Item(70), -1},
        SItemCase{"UnknownZoneItemSet", 0x8007, kUnknownHandle, Item(70, 1), 0}),
    [](const ::testing::TestParamInfo<SItemCase>& info) { return std::string(info.param.name); });

TEST_F(EngineMessageTest, ItemsChangeWhatTheyHoldAndOnlyThat)
{
    StartWithDevices();
    const uint32_t feature = E().GetDisableIntPD().GetFeature();
    EXPECT_EQ(0, Send(0x8007, kTouchPadHandle, Item(16, 1)));
    EXPECT_EQ(feature, E().GetDisableIntPD().GetFeature());
    EXPECT_EQ(0, Send(0x8006, kTouchPadHandle, Item(16)));

    // The scrolling configuration: a refused value changes nothing.
    EXPECT_EQ(0, Send(0x8007, kTouchPadHandle, Item(6, 0xFFFF)));
    EXPECT_EQ(9, Send(0x8006, kTouchPadHandle, Item(6)));
    EXPECT_EQ(1, Send(0x8007, kTouchPadHandle, Item(6, 0x801)));
    EXPECT_EQ(0x801, Send(0x8006, kTouchPadHandle, Item(6)));

    // Item 124: its flag only.
    EXPECT_EQ(1, Send(0x8007, kTouchPadHandle, Item(124, 0)));
    EXPECT_EQ(0, Send(0x8006, kTouchPadHandle, Item(124)));
    EXPECT_EQ(1, Send(0x8005, kTouchPadHandle, Item(124)));

    // The devices' operations with the value, signed.
    EXPECT_EQ(1, Send(0x8007, kTouchPadHandle, Item(17, 2)));
    EXPECT_EQ(1, Send(0x8007, kTouchPadHandle, Item(21, 0xFFFE)));
    EXPECT_EQ(1, Send(0x8007, kStickHandle, Item(95, 3)));
    EXPECT_EQ(1, Send(0x8007, kStickHandle, Item(96, 4)));
    EXPECT_EQ((std::vector<std::string>{"33 SetIlluminationPowerState 2", "33 SetIlluminationControl -2",
                                        "34 OnLEDControl 3", "34 ApplyLEDPattern 4"}),
              E().m_DeviceLog);

    // Other items reach the device list with the item word, the value apart.
    E().GetDeviceList().ClearRequests();
    Send(0x8005, kTouchPadHandle, Item(70));
    Send(0x8006, kTouchPadHandle, Item(95));
    Send(0x8007, kTouchPadHandle, Item(70, 0xFFFF));
    EXPECT_EQ((std::vector<std::string>{"GetZonePropertyDefault 33 " + std::to_string(Item(70)),
                                        "GetZoneProperty 33 " + std::to_string(Item(95)),
                                        "SetZoneProperty 33 " + std::to_string(Item(70)) + " -1"}),
              ListRequests());
    // Items 54 and 118 are accepted without effect.
    E().GetDeviceList().ClearRequests();
    Send(0x8007, kTouchPadHandle, Item(54, 1));
    EXPECT_TRUE(ListRequests().empty());
}

TEST_F(EngineMessageTest, TheTrayIconOfItem23IsStoredAtOnceThatOfItem8AtTheNextPersist)
{
    StartWithDevices();
    const std::string kUserTrayIcon = "TrayIcon";
    EXPECT_EQ(1, Send(0x8007, kTouchPadHandle, Item(23, 0x21)));
    EXPECT_EQ(0x21, Value(HKEY_CURRENT_USER, kEnhKey, kUserTrayIcon));
    EXPECT_EQ(0x21, Send(0x8006, kTouchPadHandle, Item(8)));

    EXPECT_EQ(1, Send(0x8007, kTouchPadHandle, Item(8, 0x10)));
    EXPECT_EQ(0x21, Value(HKEY_CURRENT_USER, kEnhKey, kUserTrayIcon));
    EXPECT_EQ(0x10, Send(0x8006, kTouchPadHandle, Item(23)));
    EXPECT_EQ(1, Send(0x8009));
    EXPECT_EQ(0x10, Value(HKEY_CURRENT_USER, kEnhKey, kUserTrayIcon));

    // A refused mode: 0 and nothing saved.
    EXPECT_EQ(0, Send(0x8007, kTouchPadHandle, Item(23, 0x40)));
    EXPECT_EQ(0x10, Value(HKEY_CURRENT_USER, kEnhKey, kUserTrayIcon));
    EXPECT_EQ(0x10, Send(0x8006, kTouchPadHandle, Item(23)));
}

TEST_F(EngineMessageTest, TheProfileItemsFollowTheManagerAndOpenTheDialogAfterTheAnswer)
{
    StartWithDevices();
    EXPECT_EQ(0, Send(0x8006, kTouchPadHandle, Item(119)));
    // The manager reads the switch from the machine hive.
    SetMachineValue(kEnhKey, "MultipleProfiles", 1);
    ForgetProfileManager();
    EXPECT_EQ(1, Send(0x8006, kTouchPadHandle, Item(119)));
    // The dialog is posted, to run once the answer has gone.
    EXPECT_EQ(1, Send(0x8007, kTouchPadHandle, Item(119, 1)));
    EXPECT_EQ((std::vector<SPost>{{0x8028, 0, 0}}), E().m_Posts);

    EXPECT_EQ(0, Send(0x8006, kTouchPadHandle, Item(94)));
    EXPECT_EQ(1, Send(0x8009));
    EXPECT_EQ(1, Send(0x8006, kTouchPadHandle, Item(94)));
    CTestProfile profile(true);
    EXPECT_EQ(1, E().LoadProfile(&profile, false));
    EXPECT_EQ(0, Send(0x8006, kTouchPadHandle, Item(94)));
    EXPECT_EQ(1, Send(0x8007, kTouchPadHandle, Item(94, 5)));
    EXPECT_EQ(1, Send(0x8006, kTouchPadHandle, Item(94)));
}

// ---- Driver notifications ----

TEST_F(EngineMessageTest, TheSinkQueuesReasonsForTheGuiThreadWhichRunsThemInArrivalOrder)
{
    // Before the start nothing is queued.
    EXPECT_EQ(0, E().OnQelAPINotification(1));
    EXPECT_EQ(0u, E().GetPendingNotificationCount());
    EXPECT_EQ(0, E().m_lRunRequests);

    StartWithDevices();
    // One run is asked for while reasons wait; the work waits for it.
    for (uint32_t reason : {256u, 32u, 2u})
        EXPECT_EQ(0, E().OnQelAPINotification(reason));
    EXPECT_EQ(1, E().m_lRunRequests);
    EXPECT_EQ(3u, E().GetPendingNotificationCount());
    EXPECT_TRUE(ListRequests().empty());
    m_pTouchPad->SuspendProcessing();

    E().RunPendingNotifications();
    EXPECT_EQ(0u, E().GetPendingNotificationCount());
    EXPECT_EQ((std::vector<std::string>{"Refresh 256", "Refresh 2"}), ListRequests());
    EXPECT_FALSE(m_pTouchPad->IsSuspended());
    EXPECT_EQ(2u, E().GetTrayAction()->GetMenuBuilds());
    // The next reason asks for a run again.
    E().OnQelAPINotification(1);
    EXPECT_EQ(2, E().m_lRunRequests);
}

struct SReasonCase
{
    const char* name;
    uint32_t reason;
    std::vector<std::string> listRequests;
    std::vector<std::string> deviceLog;
    uint32_t menuBuilds;
};

void PrintTo(const SReasonCase& c, std::ostream* out) { *out << c.name; }

class EngineReasonTableTest : public EngineMessageTest, public ::testing::WithParamInterface<SReasonCase>
{
};

TEST_P(EngineReasonTableTest, TheReasonRunsItsSteps)
{
    StartWithDevices();
    E().SetUIStyle(9084);
    m_pStick->m_lCompatibilityAnswer = 1;
    m_pBar->Recording()->m_Values[kDisabledItem] = 1;
    const SReasonCase& c = GetParam();
    E().RunNotification(c.reason);
    EXPECT_EQ(c.listRequests, ListRequests());
    EXPECT_EQ(c.deviceLog, E().m_DeviceLog);
    EXPECT_EQ(c.menuBuilds, E().GetTrayAction()->GetMenuBuilds());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, EngineReasonTableTest,
    ::testing::Values(
        SReasonCase{"Nothing3", 3, {}, {}, 0},
        SReasonCase{"Nothing64", 64, {}, {}, 0},
        SReasonCase{"Nothing128", 128, {}, {}, 0},
        // The OEM style rereads the stick mode of the stick and the touchpad.
        SReasonCase{"ParametersChanged",
                    1,
                    {"Refresh 1", "ReInitZonesAtDisplayChange 0", "BroadcastZoneMessage 32769 1 0"},
                    {"34 UpdateStickMode", "33 UpdateStickMode", "33 NotifyTouchPadToggled 2 1 0", "33 OnLEDTimer 0",
                     "34 OnLEDTimer 0", "35 OnLEDTimer 0"},
                    1},
        SReasonCase{"DeviceDetection", 2, {"Refresh 2"}, {}, 1},
        SReasonCase{"OtherMice", 256, {"Refresh 256"}, {}, 1},
        // Stops at the stick, the first that shows its message.
        SReasonCase{"PortStatus", 8, {}, {"33 ShowCompatibilityModeMessage", "34 ShowCompatibilityModeMessage"}, 0},
        SReasonCase{"OtherPortStatus", 16, {}, {"33 ShowCompatibilityModeMessage", "34 ShowCompatibilityModeMessage"}, 0},
        SReasonCase{"FiltersReset", 32, {}, {}, 0},
        // The disabled control bar keeps its mapping.
        SReasonCase{"ScancodeMapping", 2048, {}, {"33 ApplyCustomizedScancodeMapping", "34 ApplyCustomizedScancodeMapping"}, 0},
        SReasonCase{"FilterState", 4096, {}, {}, 0}),
    [](const ::testing::TestParamInfo<SReasonCase>& info) { return std::string(info.param.name); });

TEST_F(EngineMessageTest, ADeviceArrivalReloadsTheDriversStateThenTheHiveThePlugInsAndTheSettingsBeforeTheMenu)
{
    StartWithDevices();
    m_pTouchPad->Recording()->m_Values[CManagedPointingDeviceList::kDisabledUntilSessionEndItem] = 1;
    m_pTouchPad->Recording()->m_Values[CManagedPointingDeviceList::kDisableBySettingItem] = 1;
    SetUserValue(kEnhKey, "ShowTips", 1);
    CTrace::Clear();
    E().RunNotification(4);
    // The button items first, then the driver's state.
    ASSERT_FALSE(m_pTouchPad->Recording()->m_Writes.empty());
    EXPECT_EQ(CManagedPointingDeviceList::kDisableBySettingItem, m_pTouchPad->Recording()->m_Writes[0].first);
    EXPECT_NE(std::string::npos, CTrace::Find("broadcast 0x80002010"));
    EXPECT_EQ((std::vector<std::string>{"Refresh 4"}), ListRequests());
    // The settings were read again from the user's file.
    EXPECT_EQ(1u, E().m_ulShowTips);
    EXPECT_EQ(1u, E().GetTrayAction()->GetMenuBuilds());
}

TEST_F(EngineMessageTest, TheFilterStateIsCopiedIntoTheTouchPad)
{
    StartWithDevices();
    m_pTouchPad->Recording()->m_Values[0x1000335] = 6;
    E().RunNotification(4096);
    EXPECT_EQ(6u, m_pTouchPad->m_ulFilterStateItem);
    // Unreadable: 0.
    m_pTouchPad->Recording()->m_Values.erase(0x1000335);
    E().RunNotification(4096);
    EXPECT_EQ(0u, m_pTouchPad->m_ulFilterStateItem);
}

TEST_F(EngineMessageTest, ADeviceThreadEventClearsItem32DAndClosesTheDialogOfADisabledDevice)
{
    CPanelStub panel;
    std::string error;
    ASSERT_TRUE(panel.Start(&error)) << error;
    StartWithDevices();

    // The dialog's device is enabled: the dialog stays.
    EXPECT_EQ(1, Send(0x8018, 0x1234, kStickHandle));
    E().RunNotification(512);
    for (CLoggingDevice* device : {m_pTouchPad, m_pStick, m_pBar})
        EXPECT_EQ((std::vector<std::pair<int, int>>{{CManagedPointingDeviceList::kItem32D, 0}}), device->Recording()->m_Writes);
    EXPECT_TRUE(panel.Calls().empty());

    // Disabled, and the panel does not confirm for an unknown dialog: it stays registered.
    m_pStick->Recording()->m_Values[kDisabledItem] = 1;
    EXPECT_EQ(1, Send(0x8018, 0x5678, kStickHandle));
    E().RunNotification(512);
    EXPECT_EQ(reinterpret_cast<HWND>(0x5678), E().GetControlPanelDialog());

    // Confirmed: forgotten.
    EXPECT_EQ(1, Send(0x8018, 0x1234, kStickHandle));
    E().RunNotification(512);
    EXPECT_EQ(nullptr, E().GetControlPanelDialog());
    EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(16, 0x5678, 0), SendMessageCall(16, 0x1234, 0)}),
              panel.Calls());
}

// ---- On/off tracking ----

TEST_F(EngineMessageTest, TheOnOffStateEndsTheTemporaryIconOnChangeAndCallsTheTrayHook)
{
    StartWithDevices();
    E().SetNotificationFlags(0x3);
    CTrayAction* tray = E().GetTrayAction();
    const uint32_t ends = tray->GetTemporaryIconEnds();

    // All devices on, as the state starts: the tray hears nothing.
    E().RunNotification(1);
    EXPECT_EQ(ends, tray->GetTemporaryIconEnds());
    EXPECT_TRUE(tray->m_Notifications.empty());

    // The touchpad goes off: the icon ends, the hook hears of it; a repeat does nothing.
    m_pTouchPad->Recording()->m_Values[kDisabledItem] = 1;
    E().RunNotification(1);
    EXPECT_EQ(ends + 1, tray->GetTemporaryIconEnds());
    E().RunNotification(1);
    EXPECT_EQ(ends + 1, tray->GetTemporaryIconEnds());
    // And on again.
    m_pTouchPad->Recording()->m_Values[kDisabledItem] = 0;
    E().RunNotification(1);
    EXPECT_EQ(ends + 2, tray->GetTemporaryIconEnds());
    using SNote = std::tuple<uint32_t, uint32_t, std::wstring>;
    EXPECT_EQ((std::vector<SNote>{SNote{1, 10, L""}, SNote{2, 10, L""}}), tray->m_Notifications);
    // Every report passes the change to the touchpad.
    EXPECT_EQ(4, std::count(E().m_DeviceLog.begin(), E().m_DeviceLog.end(), "33 NotifyTouchPadToggled 2 1 0"));
}

TEST_F(EngineMessageTest, TheFirstReportAfterASessionChangeIsSkippedWhenTheSettingSaysSo)
{
    StartWithDevices();
    E().SetNotificationFlags(0x3);
    E().SetFirstOnOffSeen(0);
    m_pTouchPad->Recording()->m_Values[kDisabledItem] = 1;
    E().RunNotification(1);
    EXPECT_TRUE(E().GetTrayAction()->m_Notifications.empty());
    EXPECT_EQ(0, std::count(E().m_DeviceLog.begin(), E().m_DeviceLog.end(), "33 NotifyTouchPadToggled 2 1 0"));
    E().RunNotification(1);
    EXPECT_EQ(1u, E().GetTrayAction()->m_Notifications.size());
}

TEST_F(EngineMessageTest, TheControlBarAndStickCountOnlyWithTheirFlags)
{
    StartWithDevices();
    CTrayAction* tray = E().GetTrayAction();
    const uint32_t ends = tray->GetTemporaryIconEnds();
    m_pStick->Recording()->m_Values[kDisabledItem] = 1;
    // Without flags or the cursor setting nothing is tracked.
    E().RunNotification(1);
    EXPECT_EQ(ends, tray->GetTemporaryIconEnds());
    // The control bar's flags do not see the stick.
    E().SetNotificationFlags(0x30);
    E().RunNotification(1);
    EXPECT_EQ(ends, tray->GetTemporaryIconEnds());
    // The stick's do; no touchpad hook without the touchpad's flags.
    E().SetNotificationFlags(0x300);
    E().RunNotification(1);
    EXPECT_EQ(ends + 1, tray->GetTemporaryIconEnds());
    EXPECT_TRUE(tray->m_Notifications.empty());
}

// ---- Profiles and the control panel ----

TEST_F(EngineMessageTest, LoadingAProfileAppliesItReloadsAndClosesThePanelsDialogWithDevicesSuspended)
{
    CPanelStub panel;
    std::string error;
    ASSERT_TRUE(panel.Start(&error)) << error;
    StartWithDevices();
    EXPECT_EQ(0, E().LoadProfile(nullptr, true));
    EXPECT_TRUE(ListRequests().empty());

    // Zone values of an older hive are converted once the profile is in place.
    SetUserValue("Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\Pad", "ConfigFlags", 0xFFFF);
    EXPECT_EQ(1, Send(0x8018, 0x1234, kTouchPadHandle));
    CProfileManager::GetInstance()->SetSettingsChanged(1);
    CTestProfile profile(true, m_pTouchPad);
    CTrace::Clear();
    EXPECT_EQ(1, E().LoadProfile(&profile, true));

    EXPECT_EQ(0xF6FF, Value(HKEY_CURRENT_USER, "Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\Pad", "UserZoneFlags"));
    EXPECT_EQ(1, Value(HKEY_CURRENT_USER, "Software\\Qelvaro\\RavlinEnh\\ZoneConfig", "IsUsingZoneFlags"));
    EXPECT_NE(std::string::npos, CTrace::Find("restore state"));
    EXPECT_LT(CTrace::Find("apply while suspended"), CTrace::Find("restore state"));
    EXPECT_EQ((std::vector<std::string>{"ReInitZones"}), ListRequests());
    using SNote = std::tuple<uint32_t, uint32_t, std::wstring>;
    EXPECT_EQ((std::vector<SNote>{SNote{7, 10, L"For the train"}}), E().GetTrayAction()->m_Notifications);
    ASSERT_NE(nullptr, CProfileManager::GetInstance()->GetCurrentProfile());
    EXPECT_EQ(L"Travel", CProfileManager::GetInstance()->GetCurrentProfile()->GetName());
    EXPECT_EQ(0, CProfileManager::GetInstance()->GetSettingsChanged());
    EXPECT_EQ(nullptr, E().GetControlPanelDialog());
    EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(16, 0x1234, 0)}), panel.Calls());
    EXPECT_FALSE(m_pTouchPad->IsSuspended());
    EXPECT_TRUE(Boxes().empty());

    // The settings are read again after the load has returned.
    ASSERT_EQ((std::vector<SPost>{{0x8008, 0, 0}}), E().m_Posts);
    SetUserValue(kEnhKey, "ShowTips", 1);
    E().RunPosts();
    EXPECT_EQ(1u, E().m_ulShowTips);
}

TEST_F(EngineMessageTest, ASavedProfileLoadsItsCopiesOverTheUsersHiveFilesAndBecomesCurrent)
{
    SetMachineValue(kEnhKey, "MultipleProfiles", 1);
    ForgetProfileManager();
    StartWithDevices();
    SUserAccount account;
    ASSERT_TRUE(LookupEffectiveUser(account));
    std::string enhance;
    std::string kernel;
    ASSERT_TRUE(GenerateUserRegistryFilename(account.name.c_str(), eRegistryEnhance, enhance));
    ASSERT_TRUE(GenerateUserRegistryFilename(account.name.c_str(), eRegistryKernel, kernel));
    std::filesystem::create_directories(std::filesystem::path(enhance).parent_path());
    ASSERT_TRUE(WriteUserHiveFile(enhance, {{"SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS", 1}}));
    ASSERT_TRUE(WriteUserHiveFile(kernel, {{"SOFTWARE\\QELVARO\\RAVLIN\\TOUCHPAD\\TAPENABLE", 1}}));
    CProfileManager* profiles = CProfileManager::GetInstance();
    CProfile* profile = profiles->CreateProfile(L"Saved", CProfile::kUser, false);
    ASSERT_EQ(1, profile->Save());
    const std::string saved = ReadWholeFile(enhance);
    ASSERT_TRUE(WriteUserHiveFile(enhance, {{"SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS", 0}}));
    profiles->SetSettingsChanged(1);

    EXPECT_EQ(1, E().LoadProfile(profile, false));
    EXPECT_EQ(saved, ReadWholeFile(enhance));
    EXPECT_EQ(profile, profiles->GetCurrentProfile());
    EXPECT_EQ(NarrowLow8(profile->GetName()),
              ReadWholeFile(NarrowLow8(profiles->GetUserProfileDirectory()) + "/CurrentProfileName"));
    EXPECT_EQ(0, Send(0x8006, kTouchPadHandle, Item(94)));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EngineMessageTest, AProfileThatCannotBeAppliedShowsABoxNamingItAndStillClosesAndResumes)
{
    CStringMgr::GetInstance()->LoadResourceFile(std::string(QEL_UITEXT_STAGING_ENH_DIR) + "/libuitextUS.so");
    CPanelStub panel;
    std::string error;
    ASSERT_TRUE(panel.Start(&error)) << error;
    StartWithDevices();
    EXPECT_EQ(1, Send(0x8018, 0x1234, kTouchPadHandle));
    CProfileManager::GetInstance()->SetSettingsChanged(1);
    CTestProfile profile(false, m_pTouchPad);
    CTrace::Clear();
    EXPECT_EQ(0, E().LoadProfile(&profile, true));
    EXPECT_NE(std::string::npos, CTrace::Find("apply while suspended"));

    ASSERT_EQ(1u, Boxes().size());
    EXPECT_NE(std::wstring::npos, Boxes()[0].text.find(L"\"Travel\""));
    EXPECT_EQ(L"Profiles", Boxes()[0].caption);
    EXPECT_EQ(std::string::npos, CTrace::Find("restore state"));
    EXPECT_TRUE(E().m_Posts.empty());
    EXPECT_EQ(1, CProfileManager::GetInstance()->GetSettingsChanged());
    EXPECT_EQ(nullptr, E().GetControlPanelDialog());
    EXPECT_FALSE(m_pTouchPad->IsSuspended());
}

TEST_F(EngineMessageTest, TheControlPanelsWindowIsKeptOpaqueAndAProfileLoadRestartsThePanelAtItsClose)
{
    StartWithDevices();
    CTestProfile profile(true);
    // Unknown panel: no restart.
    EXPECT_EQ(1, E().LoadProfile(&profile, false));
    EXPECT_EQ(0u, E().RestartPending());
    EXPECT_EQ(1, Send(0x8017, 0));
    EXPECT_EQ(0, E().m_lPanelStarts);

    // Any value stands for the window; nothing is done with it.
    EXPECT_EQ(1, Send(0x8017, 0xDEADBEEF00000003ull));
    EXPECT_EQ(0xDEADBEEF00000003ull, E().ControlPanelWindow());
    EXPECT_EQ(1, E().LoadProfile(&profile, false));
    EXPECT_EQ(1u, E().RestartPending());
    // A window message again does not restart; the close (0) does, once.
    EXPECT_EQ(1, Send(0x8017, 0x77));
    EXPECT_EQ(0, E().m_lPanelStarts);
    EXPECT_EQ(1, Send(0x8017, 0));
    EXPECT_EQ(1, E().m_lPanelStarts);
    EXPECT_EQ(1, Send(0x8017, 0));
    EXPECT_EQ(1, E().m_lPanelStarts);

    // 0x8018 keeps the dialog and its device; 0 forgets both.
    EXPECT_EQ(1, Send(0x8018, 0xFFFFFFFF12345678ull, kStickHandle));
    EXPECT_EQ(reinterpret_cast<HWND>(0xFFFFFFFF12345678ull), E().GetControlPanelDialog());
    EXPECT_EQ(kStickHandle, E().DialogDevice());
    EXPECT_EQ(1, Send(0x8018, 0, kStickHandle));
    EXPECT_EQ(nullptr, E().GetControlPanelDialog());
    EXPECT_EQ(-1, E().DialogDevice());
}
