// The engine's services without windows: plug-in events through the bound plug-in library, the
// driver's state, the control panel (a stub on the private bus, a stub program on PATH), the gamepad
// switch, suspending devices and the fixed answers. Hive files in the test's own root.
#include "EngineServices.h"
#include "RavlinEnh.h"

#include "DBusCplClient.h"
#include "ExportsFixture.h"
#include "FakeDriver.h"
#include "LaunchTarget.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "QelAPI.h"
#include "RecordingDevice.h"
#include "ScopedDisplay.h"
#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace
{
struct SShownBox
{
    std::wstring text;
    std::wstring caption;
    bool hasCaption;
    long style;
};
std::vector<SShownBox> g_Boxes;

int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, long style)
{
    g_Boxes.push_back({text ? text : L"", caption ? caption : L"", caption != nullptr, style});
    return 0;
}

// The services' boxes go to the recorder for the test.
class CBoxRecorder
{
public:
    CBoxRecorder() : m_pfnPrevious(g_pfnServiceMessageBox)
    {
        g_Boxes.clear();
        g_pfnServiceMessageBox = &RecordBox;
    }
    ~CBoxRecorder() { g_pfnServiceMessageBox = m_pfnPrevious; }

private:
    MessageBoxProc m_pfnPrevious;
};

bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

CManagedPointingDevice* DeviceWithHandle(int handle, int type = 2, const char* keyName = nullptr)
{
    CRecordingDevice* device = CRecordingDevice::Create();
    device->m_Values[CManagedPointingDevice::kHandleProperty] = handle;
    device->m_Values[CManagedPointingDevice::kTypeProperty] = type;
    if (keyName)
        device->m_Texts[CManagedPointingDevice::kKeyNameProperty] = keyName;
    return new CManagedPointingDevice(device);
}

const wchar_t kCplKey[] = L"Software\\Qelvaro\\RavlinCpl";
const wchar_t kEnhKey[] = L"Software\\Qelvaro\\RavlinEnh";
}  // namespace

// ---- Plug-in events ----

class PlugInEventTest : public ExportsFixture
{
};

TEST_F(PlugInEventTest, AnEventReachesTheProcedureOfTheBindingOnceTheTableIsBound)
{
    LoadHive(CatalogueAction("Zoom", 1, 0xFFFFFFFF));
    Attach();
    UseTable(0);
    ASSERT_EQ(1, GetNumPlugIns());
    // Registered after the binding exists: the binding takes this process's procedure.
    ASSERT_EQ(1, SetActivePlugIn(0, TP_ZoneID_LeftButton, GetPlugInHandle("Zoom", 1)));
    ASSERT_EQ(1, RegisterPlugIn("Zoom", kOwnCallback, 0));
    TakeCalls();

    CRavlinEnh engine;
    EXPECT_EQ(0, engine.SendPlugInEvent(0, TP_ZoneID_LeftButton, 1));
    EXPECT_TRUE(g_Calls.empty());
    ASSERT_EQ(1, engine.GetRavlinAPI().Init());
    EXPECT_EQ(1, engine.SendPlugInEvent(0, TP_ZoneID_LeftButton, 1));
    EXPECT_EQ(1, engine.SendPlugInEvent(0, TP_ZoneID_LeftButton, 0));
    EXPECT_EQ(0, engine.SendPlugInEvent(7, TP_ZoneID_LeftButton, 1));
    EXPECT_EQ(Messages({{PLUGIN_MSG_EVENT_ON, TP_ZoneID_LeftButton, 1}, {PLUGIN_MSG_EVENT_OFF, TP_ZoneID_LeftButton, 1}}),
              TakeCalls());
    engine.GetRavlinAPI().ReleaseLibrary();
}

// ---- Devices and the driver ----

class EngineServicesTest : public PlugInHiveTest
{
protected:
    CRavlinEnh m_Engine;
};

TEST_F(EngineServicesTest, SuspendingAllDevicesOrOneByItsHandle)
{
    EXPECT_EQ(1, m_Engine.SuspendDevices(-1));
    CManagedPointingDeviceList& devices = m_Engine.GetDeviceList();
    devices.Add(DeviceWithHandle(3));
    devices.Add(DeviceWithHandle(7));
    EXPECT_EQ(0, m_Engine.SuspendDevices(9));
    EXPECT_FALSE(devices.FindByHandle(7)->IsSuspended());
    EXPECT_EQ(1, m_Engine.SuspendDevices(7));
    EXPECT_TRUE(devices.FindByHandle(7)->IsSuspended());
    EXPECT_FALSE(devices.FindByHandle(3)->IsSuspended());
    EXPECT_EQ(1, m_Engine.SuspendDevices(-1));
    EXPECT_TRUE(devices.FindByHandle(3)->IsSuspended());
}

TEST_F(EngineServicesTest, TheDriverReloadsItsStateOnceTheUsersRegistryCanBeOpenedOrTheTriesRanOut)
{
    CFakeDriver driver;
    ASSERT_EQ(0, m_Engine.GetQelAPI()->Initialize());
    const auto reloads = [&] {
        size_t count = 0;
        for (const SFakeRequest& request : driver.Requests())
            count += request.code == 0x80002010u;
        return count;
    };

    // No registry yet: after the tries the request goes all the same.
    m_Engine.ReloadDriverState(3, 1);
    EXPECT_EQ(1u, reloads());

    // The request waits while the registry is missing and goes once it is there.
    std::atomic<bool> done(false);
    std::thread reload([&] {
        m_Engine.ReloadDriverState(100000, 1);
        done = true;
    });
    const auto meanwhile = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < meanwhile)
    {
        ASSERT_FALSE(done);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(1u, reloads());
    LoadHive("");
    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
    reload.join();
    EXPECT_EQ(2u, reloads());

    m_Engine.ReloadDriverState();
    EXPECT_EQ(3u, reloads());
}

// ---- The control panel ----

TEST_F(EngineServicesTest, TheRegisteredDialogIsClosedByTheControlPanelAndForgottenWhenItConfirms)
{
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    CScopedDisplay display;
    CScopedDisplay::Set(":0");
    SMessageStubScript script;
    // The panel confirms for the one dialog it knows.
    script.answer = [](uint32_t message, uint64_t wParam, int64_t) { return message == 16 && wParam == 0x1234 ? 1 : 0; };
    CMessageStubServer panel;
    ASSERT_TRUE(panel.Start(bus.Address(), eStubCpl, script, &error)) << error;
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(bus.Address().c_str(), true);
        connection.register_bus();
        ASSERT_TRUE(CDBusCplClient::Initialize(connection, error)) << error;

        EXPECT_EQ(0, m_Engine.CloseControlPanelDialog());
        EXPECT_TRUE(panel.Calls().empty());

        const HWND unknown = reinterpret_cast<HWND>(0x5678);
        m_Engine.SetControlPanelDialog(unknown, 2);
        EXPECT_EQ(0, m_Engine.CloseControlPanelDialog());
        EXPECT_EQ(unknown, m_Engine.GetControlPanelDialog());

        const HWND known = reinterpret_cast<HWND>(0x1234);
        m_Engine.SetControlPanelDialog(known, 2);
        EXPECT_EQ(1, m_Engine.CloseControlPanelDialog());
        EXPECT_EQ(nullptr, m_Engine.GetControlPanelDialog());
        EXPECT_EQ(0, m_Engine.CloseControlPanelDialog());
        EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(16, 0x5678, 0), SendMessageCall(16, 0x1234, 0)}),
                  panel.Calls());

        // Without the panel on the bus the dialog stays registered.
        panel.Stop();
        m_Engine.SetControlPanelDialog(known, 2);
        EXPECT_EQ(0, m_Engine.CloseControlPanelDialog());
        EXPECT_EQ(known, m_Engine.GetControlPanelDialog());
        CDBusCplClient::Unload();
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
}

TEST_F(EngineServicesTest, TheControlPanelStartsAtThePageAskedForOrABoxNamesIt)
{
    LoadHive("");
    CBoxRecorder boxes;
    const std::string folder = Root() + "/bin";
    std::filesystem::create_directories(folder);
    CScopedEnv path("PATH", (folder + ":/usr/bin:/bin").c_str());

    // Not installed: the box says which program did not start.
    EXPECT_EQ(1, LaunchControlPanelAt(-1, L"ZIllumination Options"));
    ASSERT_EQ(1u, g_Boxes.size());
    EXPECT_NE(std::wstring::npos, g_Boxes[0].text.find(L"\"RavlinCpl\"")) << g_Boxes[0].text;
    EXPECT_EQ(0x8204, g_Boxes[0].style);
    EXPECT_FALSE(g_Boxes[0].hasCaption);
    // Without the user's folder the target cannot be stored: the panel still starts.
    SLaunchTarget target;
    const std::string file = UserEnhancementHiveFile();
    ASSERT_FALSE(file.empty());
    EXPECT_FALSE(TakeLaunchTarget(file, target));
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    WriteWholeFile(file, "HKCU,SOFTWARE\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,1\n");
    EXPECT_EQ(1, LaunchControlPanelAt(-1, L"ZIllumination Options"));
    // The target is in the user's file, beside what the file held, and not in this process's copy
    // of the user's values, whose next store would bring it back.
    EXPECT_NE(std::string::npos, ReadWholeFile(file).find("SHOWTIPS")) << ReadWholeFile(file);
    uint32_t handle = 0;
    EXPECT_FALSE(CRegistryKey(HKEY_CURRENT_USER, kCplKey, 0).GetDWORD(L"LaunchDeviceHandle", &handle));
    ASSERT_TRUE(TakeLaunchTarget(file, target));
    EXPECT_EQ(0xFFFFFFFFu, target.handle);
    EXPECT_EQ(L"ZIllumination Options", target.item);
    // Taken once.
    EXPECT_FALSE(TakeLaunchTarget(file, target));

    // Installed: it runs as it is, with no shell reading its name.
    const std::string marker = Root() + "/started";
    const std::string program = folder + "/RavlinCpl";
    WriteWholeFile(program, "#!/bin/sh\necho \"$0 $#\" > '" + marker + "'\n");
    chmod(program.c_str(), 0755);
    EXPECT_EQ(0, LaunchControlPanelAt(4, L"Pointing Device"));
    ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(marker).find('\n') != std::string::npos; }));
    EXPECT_EQ(program + " 0\n", ReadWholeFile(marker));
    EXPECT_EQ(2u, g_Boxes.size());
    ASSERT_TRUE(TakeLaunchTarget(file, target));
    EXPECT_EQ(4u, target.handle);
    EXPECT_EQ(L"Pointing Device", target.item);

    // A program of that name that does not run is named too.
    WriteWholeFile(program, "");
    chmod(program.c_str(), 0644);
    EXPECT_EQ(1, LaunchControlPanel());
    EXPECT_EQ(3u, g_Boxes.size());
}

// ---- Settings ----

TEST_F(EngineServicesTest, GamepadScrollingIsLoadedFromTheUsersKeyAndStoredThere)
{
    LoadHive(HiveNumber("Software\\Qelvaro\\RavlinEnh\\Gamepad", "TouchPadABC12", 1));
    CRegistryKey key(HKEY_CURRENT_USER, kEnhKey, 1);
    uint32_t stored = 99;

    // Nothing stored: the current value stays and is stored.
    EXPECT_EQ(1, m_Engine.SetGamepadScroll(5, 1));
    EXPECT_EQ(0, m_Engine.GetGamepadScroll());
    ASSERT_TRUE(key.GetDWORD(L"GamepadScroll", &stored));
    EXPECT_EQ(0u, stored);
    ASSERT_TRUE(key.SetDWORD(L"GamepadScroll", 3));
    EXPECT_EQ(1, m_Engine.SetGamepadScroll(9, 1));
    EXPECT_EQ(3, m_Engine.GetGamepadScroll());
    EXPECT_EQ(1, m_Engine.SetGamepadScroll(7, 0));
    EXPECT_EQ(7, m_Engine.GetGamepadScroll());
    ASSERT_TRUE(key.GetDWORD(L"GamepadScroll", &stored));
    EXPECT_EQ(7u, stored);

    // A touchpad whose base name the machine marks as a gamepad.
    CManagedPointingDeviceList& devices = m_Engine.GetDeviceList();
    EXPECT_EQ(0, m_Engine.IsGamepadPresent());
    devices.Add(DeviceWithHandle(0, 5, "TouchPadABC12PS2"));
    devices.Add(DeviceWithHandle(1, 2, "TouchPadXYZPS2"));
    devices.Add(DeviceWithHandle(2, 2));
    EXPECT_EQ(0, m_Engine.IsGamepadPresent());
    devices.Add(DeviceWithHandle(3, 2, "TouchPadABC12PS2"));
    EXPECT_NE(0, m_Engine.IsGamepadPresent());
}

TEST_F(EngineServicesTest, ThisPlatformAnswersWithFixedValues)
{
    const STouchContact contacts[2] = {{0x10006, 10, 20, 0}, {0x20006, 30, 40, 1}};
    EXPECT_EQ(0, m_Engine.IsScrollFlagsOverride());
    EXPECT_EQ(0, m_Engine.InjectTouchInput(2, contacts));
    EXPECT_EQ(0, m_Engine.PostAppMessage(nullptr, 0x111, 1, 2));
    EXPECT_EQ(1, m_Engine.NotifyProfileEvent(2, 1, L"Work", L"the work profile"));
    m_Engine.OnTrayStubCommand();
    EXPECT_EQ(nullptr, m_Engine.GetEngineWindow());
}
