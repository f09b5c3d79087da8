// A device's settings load on hive files with the scripted device object and the engine double:
// the zones of a touchpad, a stick and a control bar in their order, the settings read on the way,
// the OEM stick keys, LED zones from the family's keys, and the steps that end the load.
#include "DeviceHiveTest.h"
#include "DeviceZoneNames.h"
#include "EngineDouble.h"
#include "LEDZone.h"
#include "PinchZone.h"
#include "PluginZone.h"
#include "SliderZone.h"
#include "ManagedPointingDevice.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "StickScrollZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const std::wstring kZ = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
constexpr int kType = CManagedPointingDevice::kTypeProperty;
constexpr int kMultiFingerReport = CManagedPointingDevice::kMultiFingerReportProperty;

class DeviceLoadSettingsTest : public ManagedDeviceHiveTest
{
protected:
    CManagedPointingDevice& MakeDevice(std::map<int, int> values, const char* keyName = "QelTouchPadPS2_01")
    {
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = std::move(values);
        m_pScripted->m_Texts[CManagedPointingDevice::kKeyNameProperty] = keyName;
        m_pDevice.reset(new CManagedPointingDevice(m_pScripted));
        return *m_pDevice;
    }
    std::vector<std::wstring> ZoneNames() { return DeviceZoneNames(*m_pDevice); }
    static void SetZoneValue(const wchar_t* level, const wchar_t* name, uint32_t value)
    {
        SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\" + level, name, value);
    }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
};
}  // namespace

TEST_F(DeviceLoadSettingsTest, AMultiFingerTouchpadBuildsItsZonesInOrder)
{
    SetMachineValue(L"MinStrokeQDistance", 500);
    CManagedPointingDevice& device =
        MakeDevice({{kType, 2}, {kMultiFingerReport, 1}, {CManagedPointingDevice::kUnitsPerInchXProperty, 1000},
                    {CManagedPointingDevice::kUnitsPerInchYProperty, 2000}});
    ASSERT_EQ(1, device.LoadSettings(-1));
    EXPECT_EQ(ZoneNames(), (std::vector<std::wstring>{L"Vertical Scrolling", L"Horizontal Scrolling", L"EdgeFinder",
                                                      L"BounceBack", L"Pinch", L"Twist", L"2FVertical Scrolling",
                                                      L"2FHorizontal Scrolling", L"Plugin Zone", L"Tray Icon Zone"}));
    // The gesture item is cleared before anything else; the driver learns last that the zones stand.
    ASSERT_FALSE(m_pScripted->m_Calls.empty());
    EXPECT_EQ("SetProperty 0x1000377 0", m_pScripted->m_Calls.front());
    EXPECT_EQ("SetProperty 0x10002E6 1", m_pScripted->m_Calls.back());

    struct
    {
        const wchar_t* name;
        uint32_t type, actionType, actionFlags, mask, mode;
    } fixed[] = {
        {L"EdgeFinder", 16, 1, 0x1803, 0x40, 3},
        {L"BounceBack", 17, 11, 0x1811, 1, 3},
        {L"Plugin Zone", 21, 2, 64, 3, 3},
        {L"Tray Icon Zone", 22, 4, 0x10, 0, 3},
    };
    for (const auto& c : fixed)
    {
        CZone* zone = device.FindZone(c.name);
        ASSERT_NE(nullptr, zone) << c.name;
        EXPECT_EQ(c.type, zone->GetZoneType()) << c.name;
        EXPECT_EQ(c.type, zone->GetInitialisedType()) << c.name;
        EXPECT_EQ(c.actionType, zone->GetActionType()) << c.name;
        EXPECT_EQ(c.actionFlags, zone->GetActionFlags()) << c.name;
        EXPECT_EQ(c.mask, zone->GetDisabledGesturesMask()) << c.name;
        EXPECT_EQ(c.mode, zone->GetDeviceModeMask()) << c.name;
    }
    EXPECT_EQ(device.FindZone(L"Plugin Zone"), static_cast<CZone*>(device.m_pPluginZone));
    EXPECT_EQ(device.FindZone(L"Pinch"), static_cast<CZone*>(device.m_pPinchZone));
    // Settings on the way: mils per axis in device units, a distance in inches, the defaults.
    EXPECT_DOUBLE_EQ(0.5, device.m_MinStrokeQDistance);
    EXPECT_EQ(10, device.m_lFingerMotionEpsilonX);
    EXPECT_EQ(20, device.m_lFingerMotionEpsilonY);
    EXPECT_EQ(200, device.m_l3FingerPressMotionX);
    EXPECT_EQ(40, device.m_l3FingerPressMinTime);
    EXPECT_EQ(20, device.m_lPalmOnPadMinTime);
    EXPECT_EQ(25, device.m_lFingersMovedTogetherAngle);
    // Packets are asked for, with the second finger's feed.
    EXPECT_EQ(static_cast<_IQelDeviceEvents*>(&device), m_pScripted->m_pSink);
}

TEST_F(DeviceLoadSettingsTest, SecondFingerFilteringDefaultsFromTheSensorVersion)
{
    struct
    {
        int version, filter;
    } cases[] = {{0x08000000, 0}, {0x07040000, 0}, {0x07050000, 0}, {0x07030000, 1}, {0x06090000, 1}, {0, 1}};
    for (const auto& c : cases)
    {
        CManagedPointingDevice& device = MakeDevice({{kType, 2}, {kMultiFingerReport, 1}, {CManagedPointingDevice::kVersionProperty, c.version}});
        ASSERT_EQ(1, device.LoadSettings(-1));
        EXPECT_EQ(c.filter, device.m_bNeedToFilterSecondaryFingerPos) << std::hex << c.version;
    }
    // A stored value wins.
    SetZoneValue(L"Defaults", L"NeedToFilterSecondaryFingerPos", 1);
    CManagedPointingDevice& device = MakeDevice({{kType, 2}, {kMultiFingerReport, 1}, {CManagedPointingDevice::kVersionProperty, 0x08000000}});
    ASSERT_EQ(1, device.LoadSettings(-1));
    EXPECT_EQ(1, device.m_bNeedToFilterSecondaryFingerPos);
}

TEST_F(DeviceLoadSettingsTest, StoredSwitchesAddTheirZones)
{
    SetZoneValue(L"Defaults", L"VeltrapGroupPresent", 1);
    SetZoneValue(L"TouchPad", L"3FingerSliderPresent", 1);
    SetZoneValue(L"TouchPad\\3FHorizontal Scrolling", L"ActionType", 2);
    SetZoneValue(L"Linux", L"ExtendedPluginZonePresent", 1);
    SetZoneValue(L"Defaults\\Character Recognition", L"ActionType", 6);
    CManagedPointingDevice& device = MakeDevice({{kType, 2}, {CManagedPointingDevice::kMultiFingerGesturesProperty, 1}});
    ASSERT_EQ(1, device.LoadSettings(-1));
    EXPECT_EQ(ZoneNames(),
              (std::vector<std::wstring>{L"Veltrap Group\\Starting Zone Group", L"Veltrap Group\\VScroll Zone",
                                         L"Veltrap Group\\2FHScroll Zone", L"Veltrap Group\\2FVScroll Zone",
                                         L"Veltrap Group\\StickInMotion Zone", L"Vertical Scrolling",
                                         L"Horizontal Scrolling", L"EdgeFinder", L"BounceBack", L"2FVertical Scrolling",
                                         L"2FHorizontal Scrolling", L"3FVertical Scrolling", L"3FHorizontal Scrolling",
                                         L"Character Recognition", L"Plugin Zone", L"Extended Plugin Zone",
                                         L"Tray Icon Zone"}));
    const std::vector<std::pair<const wchar_t*, unsigned>> actionTypes = {
        {L"3FVertical Scrolling", 3u}, {L"3FHorizontal Scrolling", 2u}, {L"Character Recognition", 6u}};
    for (const auto& [name, type] : actionTypes)
    {
        const CZone* zone = device.FindZone(name);
        ASSERT_NE(nullptr, zone) << name;
        EXPECT_EQ(type, zone->GetActionType());
    }
    EXPECT_EQ(device.FindZone(L"Extended Plugin Zone"), static_cast<CZone*>(device.m_pExtendedPluginZone));
}

TEST_F(DeviceLoadSettingsTest, AStickScrollsThroughItsOwnZone)
{
    CManagedPointingDevice& device = MakeDevice({{kType, 4}}, "QelStickPS2");
    ASSERT_EQ(1, device.LoadSettings(-1));
    EXPECT_EQ(ZoneNames(), (std::vector<std::wstring>{L"Plugin Zone", L"Tray Icon Zone", L"Stick Scrolling Zone"}));
    auto* stick = dynamic_cast<CStickScrollZone*>(device.FindZone(L"Stick Scrolling Zone"));
    ASSERT_NE(nullptr, stick);
    EXPECT_EQ(40u, stick->GetSliderScale());
    EXPECT_EQ(23u, stick->GetZoneType());
    EXPECT_EQ(16u, stick->GetActionFlags());
    EXPECT_EQ(2u, stick->GetActionType());
}

TEST_F(DeviceLoadSettingsTest, OemStylesKeepTheSticksModeByConnection)
{
    m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle;
    struct
    {
        int connection;
        const wchar_t* key;
        uint32_t storedFunction;
        int bit40, bit20;
    } cases[] = {
        {3, L"Software\\Qelvaro\\RavlinEnh\\NavellaUSB", 0, 0, 0},
        {2, L"Software\\Qelvaro\\RavlinEnh\\NavellaPS2", 0, 0, 0},
        {3, L"Software\\Qelvaro\\RavlinEnh\\NavellaUSB", 0x60, 1, 0},
        {2, L"Software\\Qelvaro\\RavlinEnh\\NavellaPS2", 0x21, 0, 1},
    };
    for (const auto& c : cases)
    {
        ForgetRegistryHives();
        ASSERT_TRUE(LoadEnhancementHive());
        if (c.storedFunction)
            SetValue(HKEY_CURRENT_USER, c.key, L"PegletModeFunction", c.storedFunction);
        CManagedPointingDevice& device = MakeDevice({{kType, 4}, {CManagedPointingDevice::kConnectionProperty, c.connection}}, "QelStickPS2");
        ASSERT_EQ(1, device.LoadSettings(-1));
        EXPECT_EQ(0x1214, device.m_lPegletMode);
        EXPECT_EQ(c.storedFunction ? static_cast<int>(c.storedFunction) : 0x11, device.m_lPegletModeFunction);
        EXPECT_EQ(c.bit40, device.m_bStickModeFunction40);
        EXPECT_EQ(c.bit20, device.m_bStickModeFunction20);
        // The defaults are written back; a stored function is left as it is.
        CRegistryEx key(HKEY_CURRENT_USER, c.key, 0);
        uint32_t mode = 0, function = 0;
        EXPECT_TRUE(key.GetDWORD(L"PegletMode", &mode));
        EXPECT_EQ(0x1214u, mode);
        EXPECT_TRUE(key.GetDWORD(L"PegletModeFunction", &function));
        EXPECT_EQ(c.storedFunction ? c.storedFunction : 0x11u, function);
    }
}

TEST_F(DeviceLoadSettingsTest, ControlBarsBuildTheirSlidersAndLEDZones)
{
    // The family's key: every subkey whose name holds "LED Zone" is an LED zone, in key order. The
    // store keeps key names in capitals.
    SetZoneValue(L"QelBarControlBar\\A LED Zone", L"UserZoneFlags", 1);
    SetZoneValue(L"QelBarControlBar\\Other", L"UserZoneFlags", 1);
    SetZoneValue(L"QelBarControlBar\\Top LED Zone 2", L"UserZoneFlags", 1);
    SetZoneValue(L"QelBarControlBar\\LEDZone", L"UserZoneFlags", 1);
    SetZoneValue(L"Defaults\\Slider0 Zone", L"ActionType", 2);
    SetZoneValue(L"Defaults", L"IlluminationActiveState", 200);
    CManagedPointingDevice& device = MakeDevice({{kType, 8}}, "QelBarControlBarPS2");
    ASSERT_EQ(1, device.LoadSettings(-1));
    EXPECT_EQ(ZoneNames(), (std::vector<std::wstring>{L"Plugin Zone", L"Tray Icon Zone", L"Slider0 Zone", L"A LED ZONE",
                                                      L"TOP LED ZONE 2"}));
    EXPECT_EQ(14u, device.FindZone(L"Slider0 Zone")->GetInitialisedType());
    EXPECT_EQ(12u, device.FindZone(L"Slider0 Zone")->GetZoneType());
    EXPECT_EQ(device.FindZone(L"Slider0 Zone"), static_cast<CZone*>(device.m_pSliderZones[0]));
    EXPECT_EQ(75, device.m_lLedPatternUpRelease);
    EXPECT_EQ(10000, device.m_lLEDNoOperationTimeout);
    int index = 0;
    for (const wchar_t* name : {L"A LED ZONE", L"TOP LED ZONE 2"})
    {
        auto* led = dynamic_cast<CLEDZone*>(device.FindZone(name));
        ASSERT_NE(nullptr, led) << name;
        EXPECT_EQ(index++, led->m_lIndex);
        EXPECT_EQ(24u, led->GetZoneType());
        EXPECT_EQ(9u, led->GetActionType());
        EXPECT_EQ(2u, led->GetDeviceModeMask());
        EXPECT_EQ(200u, led->GetActivePattern());
        EXPECT_EQ(16u, led->GetInactivePattern());
        EXPECT_EQ(4095, led->GetConfiguredRelative(CRegionZone::eHiY));
        EXPECT_EQ(1u, led->GetConfiguredBoundFlags(CRegionZone::eLoX));
    }
}

TEST_F(DeviceLoadSettingsTest, FailuresEndTheLoadWithZero)
{
    // A device the driver does not select: nothing is built or written.
    CManagedPointingDevice& unselected = MakeDevice({{kType, 2}});
    EXPECT_EQ(0, unselected.LoadSettings(5));
    EXPECT_EQ(0, unselected.GetCount());
    EXPECT_TRUE(m_pScripted->m_Calls.empty());

    // A zone that fails stops the load; what was built stays listed.
    m_Engine.m_MissingActions = {11};
    CManagedPointingDevice& device = MakeDevice({{kType, 2}});
    EXPECT_EQ(0, device.LoadSettings(-1));
    EXPECT_EQ(ZoneNames(), (std::vector<std::wstring>{L"Vertical Scrolling", L"Horizontal Scrolling", L"EdgeFinder",
                                                      L"BounceBack"}));
    EXPECT_NE("SetProperty 0x10002E6 1", m_pScripted->m_Calls.back());

    // Notifications that cannot start fail the load at its end.
    m_Engine.m_MissingActions.clear();
    CManagedPointingDevice& refused = MakeDevice({{kType, 2}});
    m_pScripted->m_bFailRegister = true;
    EXPECT_EQ(0, refused.LoadSettings(-1));
    EXPECT_EQ(6, refused.GetCount());
}
