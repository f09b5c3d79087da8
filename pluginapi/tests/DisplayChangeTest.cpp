// A display change re-reads the button and corner bindings from the values suffixed with the display
// and sets the device's own button actions through a real device object, against the driver hosted
// in a second process behind the private bus; the actions are read back from the driver.
#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "KernelServerHost.h"
#include "MessageStubServer.h"
#include "PlugInHiveFixture.h"
#include "PrivateBus.h"
#include "QelAPI.h"
#include "QelWrap.h"
#include "ScopedDisplay.h"
#include "TouchPadPlugIns.h"

#include <dbus-c++/dbus.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
const char kDefaults[] = "SOFTWARE\\Qelvaro\\Ravlin\\Defaults";

const int kLeftButtonAction = 0x10000135;
const int kRightButtonAction = 0x10000136;
const int kMiddleButtonAction = 0x10000138;

class DisplayChangeTest : public PlugInHiveTest
{
protected:
    void SetUp() override
    {
        // The factory finds the driver of the display this process runs on.
        CScopedDisplay::Set(":0");
        CActivePlugIn::s_dwStartTimeout = 0;
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        // Forked before this process opens any bus connection.
        ASSERT_TRUE(m_Host.Start(&error, 1)) << error;
        SMessageStubScript script;
        script.display = 0;
        script.otherwise = 1;
        ASSERT_TRUE(m_Daemon.Start(m_Bus.Address(), eStubEnh, script, &error)) << error;
        m_pApi = QelComFactory::CreateQelAPI();
        ASSERT_NE(nullptr, dynamic_cast<CQelAPI*>(m_pApi.get()));
    }
    void TearDown() override
    {
        m_pTable.reset();
        m_pApi.reset();
        CQelAPI::ProcessDetach(nullptr);
        CDBusKernelClient::Unload();
        CDBusEnhClient::Unload();
        DBus::default_dispatcher = nullptr;
        m_Daemon.Stop();
        m_Host.Stop();
        PlugInHiveTest::TearDown();
        m_Display.Restore();
    }

    // Each read comes from a device object of its own: a device object keeps the values it read at
    // selection until the driver tells it that the settings changed.
    int ReadBack(int property)
    {
        QelDevice device;
        EXPECT_TRUE(device);
        EXPECT_EQ(S_OK, device->Select(0));
        int value = -1;
        EXPECT_EQ(S_OK, device->GetProperty(property, &value)) << std::hex << property;
        return value;
    }
    void Write(int property, int value)
    {
        QelDevice device;
        ASSERT_TRUE(device);
        ASSERT_EQ(S_OK, device->Select(0));
        ASSERT_EQ(S_OK, device->SetProperty(property, value)) << std::hex << property;
    }

    CActivePlugIn& Zone(uint32_t zone) { return *m_pTable->GetZonePlugIn(zone); }

    CPrivateBus m_Bus;
    CDriverFeedHost m_Host;
    CMessageStubServer m_Daemon;
    std::shared_ptr<IQelAPI> m_pApi;
    std::unique_ptr<CTouchPadPlugIns> m_pTable{new CTouchPadPlugIns};
    CScopedDisplay m_Display;
};
}  // namespace

TEST_F(DisplayChangeTest, SuffixedValuesBindZonesOrSetTheDevicesOwnButtonActions)
{
    const std::string defaults = kDefaults;
    LoadHive(PlugInLines("Zoom", {2, 3}) +
             // A built-in action without a name: the device acts on the button by itself.
             HiveNumber(defaults, "LeftButtonPlugInActionIDAtDisplay1", 0xFFFFFF05) +
             // A plug-in for this display: the device leaves the button to it.
             HiveText(defaults, "RightButtonPlugInIDAtDisplay1", "Zoom") +
             HiveNumber(defaults, "RightButtonPlugInActionIDAtDisplay1", 2) +
             // The plain binding, for displays without values of their own.
             HiveText(defaults, "RightButtonPlugInID", "Zoom") + HiveNumber(defaults, "RightButtonPlugInActionID", 3) +
             // No binding anywhere: the zone's action value is written.
             HiveNumber(defaults, "MiddleButtonAction", 4));
    ASSERT_EQ(1, m_pTable->Init(0, 2, L"QelTouchPadPS2_01"));
    Write(kLeftButtonAction, 1);
    Write(kRightButtonAction, 2);
    Write(kMiddleButtonAction, 3);

    ASSERT_EQ(1, m_pTable->ReInitZones(0, 8, L"", 1));
    EXPECT_EQ(5, ReadBack(kLeftButtonAction));
    EXPECT_EQ(0u, Zone(TP_ZoneID_LeftButton).m_eZone);
    EXPECT_EQ(0, ReadBack(kRightButtonAction));
    EXPECT_EQ(TP_ZoneID_RightButton, Zone(TP_ZoneID_RightButton).m_eZone);
    EXPECT_EQ(2u, Zone(TP_ZoneID_RightButton).m_dwActionID);
    EXPECT_EQ(4, ReadBack(kMiddleButtonAction));
    EXPECT_EQ(0u, Zone(TP_ZoneID_MiddleButton).m_eZone);

    // A display without suffixed values takes the plain ones; the left button keeps its last
    // action, since nothing names one for it.
    Write(kRightButtonAction, 2);
    Write(kMiddleButtonAction, 1);
    ASSERT_EQ(1, m_pTable->ReInitZones(0, 8, L"", 2));
    EXPECT_EQ(TP_ZoneID_RightButton, Zone(TP_ZoneID_RightButton).m_eZone);
    EXPECT_EQ(3u, Zone(TP_ZoneID_RightButton).m_dwActionID);
    EXPECT_EQ(0, ReadBack(kRightButtonAction));
    EXPECT_EQ(5, ReadBack(kLeftButtonAction));
    EXPECT_EQ(4, ReadBack(kMiddleButtonAction));
}
