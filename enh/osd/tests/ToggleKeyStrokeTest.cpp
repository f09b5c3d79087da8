// The key stroke of a touchpad switched on or off, sent over a private bus to the recording kernel
// server: which toggles send it, and the device's toggle path that reads the settings first.
#include "DBusKernelClient.h"
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "KernelTestServer.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "PrivateBus.h"
#include "ScopedEnv.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <dbus-c++/dbus.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Device = CManagedPointingDevice;
constexpr int kDisplay = 61;

class ToggleKeyStrokeTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        // The kernel server forks before this process opens its own connection.
        SKernelScript script;
        script.display = kDisplay;
        ASSERT_TRUE(m_Kernel.Start(m_Bus.Address(), script, &error)) << error;
        DBus::default_dispatcher = &m_Dispatcher;
        m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
        m_pConnection->register_bus();
        ASSERT_TRUE(CDBusKernelClient::Initialize(*m_pConnection, error)) << error;

        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{Device::kTypeProperty, 2}};
        m_pScripted->m_Texts[Device::kKeyNameProperty] = "QelTouchPadPS2_01";
        m_pDevice.reset(new Device(m_pScripted));
        m_pDevice->ReadKeyName();
    }
    void TearDown() override
    {
        m_pDevice.reset();
        CDBusKernelClient::Unload();
        if (m_pConnection)
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_Kernel.Stop();
        m_Bus.Stop();
        ManagedDeviceHiveTest::TearDown();
    }
    // The key strokes the server has received so far.
    std::vector<std::string> Strokes()
    {
        std::vector<std::string> strokes;
        for (const std::string& call : m_Kernel.Calls())
            if (call.rfind("SendKeyStroke", 0) == 0)
                strokes.push_back(call);
        return strokes;
    }

    CScopedEnv m_Display{"DISPLAY", (":" + std::to_string(kDisplay)).c_str()};
    CPrivateBus m_Bus;
    CKernelTestServer m_Kernel;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<Device> m_pDevice;
};
}  // namespace

TEST_F(ToggleKeyStrokeTest, OnlyAnEnabledSwitchOnWithAKeySendsTheWholeCode)
{
    const struct
    {
        const char* name;
        int32_t kind;
        bool device;
        uint32_t enabled;
        uint32_t keyCode;
        bool sent;
    } cases[] = {
        {"switched on", 1, true, 1, 0x142, true},
        {"other kind", 3, true, 1, 0x142, false},
        {"no device", 1, false, 1, 0x142, false},
        {"not enabled", 1, true, 0, 0x142, false},
        {"no key in the low byte", 1, true, 1, 0x100, false},
    };
    COSDManager osd;
    size_t before = 0;
    for (const auto& c : cases)
    {
        osd.m_bTPOnOffEnabled = c.enabled;
        osd.m_ulToggleKeyCode = c.keyCode;
        osd.OnTouchPadToggled(c.device ? m_pDevice.get() : nullptr, c.kind, 0);
        const std::vector<std::string> strokes = Strokes();
        const std::vector<std::string> sent(strokes.begin() + static_cast<long>(before), strokes.end());
        const std::vector<std::string> expected =
            c.sent ? std::vector<std::string>{"SendKeyStroke 322 1", "SendKeyStroke 322 0"} : std::vector<std::string>{};
        EXPECT_EQ(expected, sent) << c.name;
        before = strokes.size();
    }
}

TEST_F(ToggleKeyStrokeTest, TheDevicesToggleSendsWhatTheSettingsSayNow)
{
    const std::wstring family = std::wstring(COSDManager::kOSDKey) + L"\\QelTouchPad";
    SetValue(HKEY_LOCAL_MACHINE, family, L"OSDSupported", 1);
    SetMachineValue(L"TouchPadStateToggledXKeyCode", 0x42);
    ASSERT_EQ(1, m_pDevice->LoadSettings(-1));
    ASSERT_NE(nullptr, m_pDevice->m_pOSDManager);
    // Not enabled when the manager was made: the toggle reads the settings again first.
    SetValue(HKEY_LOCAL_MACHINE, family, L"OSDTPOnOffNotificationEnabled", 1);
    m_pDevice->NotifyTouchPadToggled(2, 1, 1);
    EXPECT_EQ((std::vector<std::string>{"SendKeyStroke 66 1", "SendKeyStroke 66 0"}), Strokes());
}
