// A device's feature settings on hive files with the scripted device object and the engine double:
// the reload's values and defaults, the stick speed by display width, the display rotation with its
// button swap, the save while rotated, the compatibility-mode notification, the corner sizes and
// the button-mode rules.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "OSDManager.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "SliderZone.h"
#include "TrayAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const std::wstring kZ = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
const char kKeyName[] = "QelTouchPadPS2_01";
constexpr int kType = CManagedPointingDevice::kTypeProperty;
constexpr int kConnection = CManagedPointingDevice::kConnectionProperty;
constexpr int kSubKind = CManagedPointingDevice::kSubKindProperty;

// A zone whose settings load and save answer as the test sets, counting the calls.
class CSettingsZone : public CZone
{
public:
    CSettingsZone(CManagedPointingDevice* device, const wchar_t* name, int loads, int wantsMultiFinger)
        : CZone(device, name), m_lLoadResult(loads), m_lWants(wantsMultiFinger)
    {
    }
    int LoadSettings(CMultiLevelRegistryKey*) override { return ++m_lLoads, m_lLoadResult; }
    int SaveSettings(CMultiLevelRegistryKey* keys) override
    {
        ++m_lSaves;
        return keys ? m_lLoadResult : 0;
    }
    int WantsMultiFingerGestures() override { return m_lWants; }

    int m_lLoadResult;
    int m_lWants;
    int m_lLoads = 0;
    int m_lSaves = 0;
};

class DeviceSettingsTest : public ManagedDeviceHiveTest
{
protected:
    void TearDown() override
    {
        m_pDevice.reset();
        CManagedPointingDevice::s_pfnDisplayWidth = m_pfnWidth;
        ManagedDeviceHiveTest::TearDown();
    }
    CManagedPointingDevice& MakeDevice(std::map<int, int> values)
    {
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = std::move(values);
        m_pScripted->m_Texts[CManagedPointingDevice::kKeyNameProperty] = kKeyName;
        m_pDevice.reset(new CManagedPointingDevice(m_pScripted));
        m_pDevice->ReadKeyName();
        return *m_pDevice;
    }
    static void SetZoneValue(const wchar_t* name, uint32_t value)
    {
        SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults", name, value);
    }
    static uint32_t UserZoneValue(const wchar_t* name, uint32_t fallback = 0xDEAD)
    {
        CRegistryKey key(HKEY_CURRENT_USER, (kZ + L"\\" + WidenName()).c_str(), 0);
        uint32_t value = fallback;
        key.GetDWORD(name, &value, &fallback);
        return value;
    }
    static std::wstring WidenName() { return std::wstring(kKeyName, kKeyName + sizeof kKeyName - 1); }
    int Written(int item)
    {
        int value = -1;
        for (const auto& write : m_pScripted->m_Writes)
            if (write.first == item)
                value = write.second;
        return value;
    }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    int (*m_pfnWidth)() = CManagedPointingDevice::s_pfnDisplayWidth;
};

int g_lWidth = 0;
int TestWidth() { return g_lWidth; }
}  // namespace

// ---- Reload ----

TEST_F(DeviceSettingsTest, AReloadTakesStoredValuesGivesFixedDefaultsAndKeepsTheCurrentOnes)
{
    CManagedPointingDevice& device = MakeDevice({{kType, 2}, {CManagedPointingDevice::kFeatureSwitchItem, 0x30}});
    // Values with a fixed default lose what the device held; the current-default ones keep it.
    device.m_lPluginSoundConfig = 7;
    device.m_lKnapdeckSimultaneousTouchThreshold = 7;
    device.m_lKnapdeckButtonZoneGestureDecoding = 7;
    device.m_bKnapdeckIgnoreCursorSuppression = 7;
    device.m_lMinWFor2FReportedAs1F = 7;
    device.m_lMaxWFor2FReportedAs1F = 7;
    device.m_lVistrelOverlapZoneImages = 7;
    device.m_lPinch2FInDifferentDir = 5;
    device.m_bZoomFeaturesEnabled = 5;
    device.m_lButtonModeDevice = 5;
    device.m_lConfiguredTouchInjectionGestureMask = 0x44;
    ASSERT_EQ(1, device.ReloadSettings(true));
    EXPECT_EQ(0x30u, device.GetFeatureItemCopy());
    EXPECT_EQ(0, device.m_lPluginSoundConfig);
    EXPECT_EQ(100000, device.m_lKnapdeckSimultaneousTouchThreshold);
    EXPECT_EQ(14, device.m_lKnapdeckButtonZoneGestureDecoding);
    EXPECT_EQ(1, device.m_bKnapdeckIgnoreCursorSuppression);
    EXPECT_EQ(100000, device.m_lRevertStateOnOneFingerThreshold);
    EXPECT_EQ(8, device.m_lMinWFor2FReportedAs1F);
    EXPECT_EQ(13, device.m_lMaxWFor2FReportedAs1F);
    EXPECT_EQ(1, device.m_lVistrelOverlapZoneImages);
    EXPECT_EQ(0, device.m_lVistrelEnabled);
    EXPECT_EQ(5, device.m_lPinch2FInDifferentDir);
    // The shipped data holds the zooming switch (on), which a reload takes like a stored value.
    EXPECT_EQ(1, device.m_bZoomFeaturesEnabled);
    EXPECT_EQ(5, device.m_lButtonModeDevice);
    // Touch injection is off: the gesture mask is the configured one.
    EXPECT_EQ(0x44, device.m_lTouchInjectionGestureMask);

    // Stored values win, the user's level before the machine's.
    SetZoneValue(L"PluginSoundConfig", 3);
    SetZoneValue(L"KnapdeckButtonZoneGestureDecoding", 0x60);
    SetZoneValue(L"Pinch2FInDifferentDir", 9);
    SetValue(HKEY_CURRENT_USER, kZ + L"\\" + WidenName(), L"Pinch2FInDifferentDir", 11);
    SetValue(HKEY_CURRENT_USER, L"Software\\Qelvaro\\Vistrel", L"Enabled", 1);
    SetMachineValue(L"GroupFilterConfig", 6);
    ASSERT_EQ(1, device.ReloadSettings(true));
    EXPECT_EQ(3, device.m_lPluginSoundConfig);
    EXPECT_EQ(0x60, device.m_lKnapdeckButtonZoneGestureDecoding);
    EXPECT_EQ(11, device.m_lPinch2FInDifferentDir);
    EXPECT_EQ(1, device.m_lVistrelEnabled);
    EXPECT_EQ(6, device.m_lGroupFilterConfig);
    // Without the user's level the machine's value.
    ASSERT_EQ(1, device.ReloadSettings(false));
    EXPECT_EQ(9, device.m_lPinch2FInDifferentDir);
}

TEST_F(DeviceSettingsTest, AnImagingSensorKeepsItsTwoFingerWidthSettings)
{
    CManagedPointingDevice& device = MakeDevice({{kType, 2}, {CManagedPointingDevice::kCapabilitiesProperty, 0x800}});
    device.m_lMinWFor2FReportedAs1F = 3;
    SetZoneValue(L"MinWFor2FReportedAs1F", 5);
    ASSERT_EQ(1, device.ReloadSettings(true));
    EXPECT_EQ(3, device.m_lMinWFor2FReportedAs1F);
}

TEST_F(DeviceSettingsTest, EveryZoneLoadsEvenAfterOneFailsAndTheMultiFingerWishIsTheirOr)
{
    CManagedPointingDevice& device = MakeDevice({{kType, 2}});
    auto* first = static_cast<CSettingsZone*>(device.Add(new CSettingsZone(&device, L"A", 1, 0)));
    auto* failing = static_cast<CSettingsZone*>(device.Add(new CSettingsZone(&device, L"B", 0, 1)));
    auto* last = static_cast<CSettingsZone*>(device.Add(new CSettingsZone(&device, L"C", 1, 0)));
    EXPECT_EQ(0, device.ReloadSettings(true));
    EXPECT_EQ(1, first->m_lLoads);
    EXPECT_EQ(1, failing->m_lLoads);
    EXPECT_EQ(1, last->m_lLoads);
    EXPECT_EQ(1, device.m_lZonesWantMultiFingerGestures);
    failing->m_lLoadResult = 1;
    failing->m_lWants = 0;
    EXPECT_EQ(1, device.ReloadSettings(true));
    EXPECT_EQ(0, device.m_lZonesWantMultiFingerGestures);
}

TEST_F(DeviceSettingsTest, AStickGetsItsSpeedFromTheDisplayWidth)
{
    CManagedPointingDevice::s_pfnDisplayWidth = &TestWidth;
    struct
    {
        int width, speed;
    } cases[] = {{1920, 4}, {1600, 4}, {1599, 3}, {1366, 3}, {1280, 3}, {1279, 2}, {1024, 2},
                 {1023, 1}, {800, 1}, {799, 0}, {0, 0}};
    for (int type : {4, 5})
        for (const auto& c : cases)
        {
            g_lWidth = c.width;
            MakeDevice({{kType, type}});
            ASSERT_EQ(1, m_pDevice->ReloadSettings(true));
            EXPECT_EQ(c.speed, Written(CManagedPointingDevice::kStickSpeedItem)) << c.width;
        }
    // A touchpad has no stick speed.
    g_lWidth = 1366;
    MakeDevice({{kType, 2}});
    ASSERT_EQ(1, m_pDevice->ReloadSettings(true));
    EXPECT_EQ(-1, Written(CManagedPointingDevice::kStickSpeedItem));
}

TEST_F(DeviceSettingsTest, AControlBarReadsItsIlluminationAndADualModePadItsModeAndApp)
{
    CManagedPointingDevice& bar = MakeDevice({{kType, 9}});
    SetZoneValue(L"IlluminationActiveState", 200);
    ASSERT_EQ(1, bar.ReloadSettings(true));
    EXPECT_EQ(0, bar.m_bIlluminationEnabled);
    EXPECT_EQ(16, bar.m_lIlluminationInactiveState);
    EXPECT_EQ(200, bar.m_lIlluminationActiveState);
    EXPECT_EQ(168, bar.m_lIlluminationScaleParam);

    CManagedPointingDevice& pad = MakeDevice({{kType, 2}, {kSubKind, 13}});
    pad.m_lDualMode = 3;
    SetZoneValue(L"DualModeZoneID", 0x44);
    CRegistryEx key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, (kZ + L"\\Defaults").c_str()));
    ASSERT_TRUE(key.SetString(L"DualModeRunApp", L"calc"));
    ASSERT_EQ(1, pad.ReloadSettings(true));
    EXPECT_EQ(0, pad.m_lDualMode);
    EXPECT_EQ(0x44, pad.m_lDualModeZoneID);
    EXPECT_EQ(L"calc", pad.m_DualModeRunApp);
}

// ---- Display rotation ----

TEST_F(DeviceSettingsTest, TheDriverGetsTheRotationTurnedUnlessTheFlagKeepsIt)
{
    struct
    {
        uint32_t flags;
        int32_t angle, written;
    } cases[] = {{0x1, 90, 270}, {0x1, 270, 90}, {0x1, 180, 180}, {0x1, 0, 0}, {0x5, 90, 90}, {0x2, 90, -1}};
    for (const auto& c : cases)
    {
        m_Engine.m_ulAutoRotation = c.flags;
        MakeDevice({{kType, 2}});
        m_pDevice->OnDisplayRotation(c.angle, false, false);
        EXPECT_EQ(c.written, Written(CManagedPointingDevice::kRotationItem)) << std::hex << c.flags << " " << c.angle;
    }
}

TEST_F(DeviceSettingsTest, ScrollingZonesTurnWithTheDisplay)
{
    m_Engine.m_ulAutoRotation = 0x2;
    CManagedPointingDevice& device = MakeDevice({{kType, 2}, {CManagedPointingDevice::kMultiFingerReportProperty, 0}});
    ASSERT_EQ(1, device.LoadSettings(-1));
    auto* vertical = dynamic_cast<CSliderZone*>(device.FindZone(L"Vertical Scrolling"));
    ASSERT_NE(nullptr, vertical);
    const uint32_t flags = vertical->QueryUserZoneFlags();
    device.OnDisplayRotation(90, false, false);
    // Turned the other way round: the zone is at 270 degrees.
    EXPECT_NE(flags, vertical->QueryUserZoneFlags());
    const uint32_t turned = vertical->QueryUserZoneFlags();
    m_Engine.m_ulAutoRotation = 0xA;
    device.OnDisplayRotation(270, false, false);
    EXPECT_EQ(turned, vertical->QueryUserZoneFlags());
    device.OnDisplayRotation(0, false, false);
    EXPECT_EQ(flags, vertical->QueryUserZoneFlags());
}

TEST_F(DeviceSettingsTest, ThePerAngleFlagSwapsTheButtonsOnceEachWayAndTheOpenDialogIsReopened)
{
    struct
    {
        uint32_t flags;
        std::vector<int> leftAfter;  // the left button's action item after 90, 0, 90 degrees
    } cases[] = {{0x20, {2, 1, 2}}, {0x30, {2, 2, 2}}};
    for (const auto& c : cases)
    {
        m_Engine.m_ulAutoRotation = c.flags;
        CManagedPointingDevice& device = MakeDevice({{kType, 2},
                                                     {CManagedPointingDevice::kLeftButtonActionItem, 1},
                                                     {CManagedPointingDevice::kRightButtonActionItem, 2}});
        m_Engine.m_bDialogOpen = true;
        m_Engine.m_lPanelStarts = 0;
        std::vector<int> left;
        for (int angle : {90, 0, 90})
        {
            device.OnDisplayRotation(angle, false, true);
            left.push_back(device.GetProperty(CManagedPointingDevice::kLeftButtonActionItem));
            EXPECT_EQ(3 - left.back(), device.GetProperty(CManagedPointingDevice::kRightButtonActionItem));
        }
        EXPECT_EQ(c.leftAfter, left) << std::hex << c.flags;
        // The dialog was open at the first change only.
        EXPECT_EQ(1, m_Engine.m_lPanelStarts);
    }
    // Without reassign, or without a reassigning bit, nothing is closed or swapped.
    m_Engine.m_lDialogCloses = 0;
    m_Engine.m_ulAutoRotation = 0x20;
    MakeDevice({{kType, 2}, {CManagedPointingDevice::kLeftButtonActionItem, 1}});
    m_pDevice->OnDisplayRotation(90, false, false);
    m_Engine.m_ulAutoRotation = 0x3;
    m_pDevice->OnDisplayRotation(90, false, true);
    EXPECT_EQ(1, m_pDevice->GetProperty(CManagedPointingDevice::kLeftButtonActionItem));
    EXPECT_EQ(0, m_Engine.m_lDialogCloses);
}

// ---- Save ----

TEST_F(DeviceSettingsTest, SavingWhileRotatedWritesTheUnrotatedZonesToTheUserLevelAndTurnsThemBack)
{
    m_Engine.m_ulAutoRotation = 0x2;
    m_Engine.m_lDisplayAngle = 90;
    CManagedPointingDevice& device = MakeDevice({{kType, 2}});
    ASSERT_EQ(1, device.LoadSettings(-1));
    auto* vertical = dynamic_cast<CSliderZone*>(device.FindZone(L"Vertical Scrolling"));
    ASSERT_NE(nullptr, vertical);
    const uint32_t unrotated = vertical->QueryUserZoneFlags();
    ASSERT_EQ(1, device.ReloadSettings(true));
    const uint32_t rotated = vertical->QueryUserZoneFlags();
    ASSERT_NE(unrotated, rotated);
    device.m_lPluginSoundConfig = 4;
    ASSERT_EQ(1, device.SaveSettings());
    // The zone stays turned; the user's level holds its unturned flags.
    EXPECT_EQ(rotated, vertical->QueryUserZoneFlags());
    EXPECT_EQ(4u, UserZoneValue(L"PluginSoundConfig"));
    CRegistryKey zoneKey(HKEY_CURRENT_USER, (kZ + L"\\" + WidenName() + L"\\Vertical Scrolling").c_str(), 0);
    uint32_t stored = 0;
    ASSERT_TRUE(zoneKey.GetDWORD(L"UserZoneFlags", &stored));
    EXPECT_EQ(unrotated, stored);
}

TEST_F(DeviceSettingsTest, AFailingZoneSaveFailsTheDeviceButTheOthersAreSaved)
{
    CManagedPointingDevice& device = MakeDevice({{kType, 2}});
    auto* failing = static_cast<CSettingsZone*>(device.Add(new CSettingsZone(&device, L"B", 0, 0)));
    auto* other = static_cast<CSettingsZone*>(device.Add(new CSettingsZone(&device, L"C", 1, 0)));
    EXPECT_EQ(0, device.SaveSettings());
    EXPECT_EQ(1, failing->m_lSaves);
    EXPECT_EQ(1, other->m_lSaves);
    EXPECT_EQ(0u, UserZoneValue(L"EnableTouchInjectionAction"));
}

// ---- Notification, corners, button mode ----

TEST_F(DeviceSettingsTest, TheCompatibilityModeMessageHonoursTheSuppressingValues)
{
    CTrayAction* tray = dynamic_cast<CTrayAction*>(m_Engine.GetAction(CTrayAction::kType));
    ASSERT_NE(nullptr, tray);
    const std::wstring ravlin = L"Software\\Qelvaro\\Ravlin";
    struct
    {
        int connection, state;
        uint32_t userSuppress, machineRemove, feature;
        int result;
        int kind;  // 0: none
    } cases[] = {
        {2, 1, 0, 0, 17, 1, 4}, {2, 1, 1, 0, 17, 1, 0}, {2, 1, 0, 1, 17, 1, 0}, {3, 1, 0, 0, 17, 0, 0},
        {2, 0, 0, 0, 17, 0, 0}, {2, 2, 0, 0, 17, 1, 1}, {2, 2, 0, 0, 0x32, 1, 3}, {2, 2, 1, 0, 17, 1, 0},
    };
    for (const auto& c : cases)
    {
        tray->m_Notifications.clear();
        SetValue(HKEY_CURRENT_USER, ravlin, L"SuppressCompatibilityModeMessage", c.userSuppress);
        SetValue(HKEY_CURRENT_USER, ravlin, L"SuppressInternalDisabledMessage", c.userSuppress);
        SetValue(HKEY_LOCAL_MACHINE, ravlin, L"RemoveCompatibilityModeMessage", c.machineRemove);
        m_Engine.GetDisableIntPD().SetFeature(c.feature);
        MakeDevice({{kType, 2}, {kConnection, c.connection}, {CManagedPointingDevice::kCompatibilityStateProperty, c.state}});
        EXPECT_EQ(c.result, m_pDevice->ShowCompatibilityModeMessage());
        if (c.kind == 0)
            EXPECT_TRUE(tray->m_Notifications.empty()) << c.state << " " << c.userSuppress << c.machineRemove;
        else
        {
            ASSERT_EQ(1u, tray->m_Notifications.size());
            EXPECT_EQ(static_cast<uint32_t>(c.kind), std::get<0>(tray->m_Notifications[0]));
            EXPECT_EQ(10u, std::get<1>(tray->m_Notifications[0]));
        }
    }
}

TEST_F(DeviceSettingsTest, CornerSizesGoToTheDriverAndTheUsersDefaults)
{
    CManagedPointingDevice& device = MakeDevice({{kType, 2}});
    device.SetCornerSizes(300, 200);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(i < 4 ? 300 : 200, Written(CManagedPointingDevice::kCornerItems[i])) << i;
    EXPECT_EQ(8u, m_pScripted->m_Writes.size());
    CRegistryKey defaults(HKEY_CURRENT_USER, L"Software\\Qelvaro\\Ravlin\\Defaults", 0);
    for (const wchar_t* corner : {L"TopLeft", L"TopRight", L"BottomLeft", L"BottomRight"})
    {
        uint32_t width = 0;
        uint32_t height = 0;
        EXPECT_TRUE(defaults.GetDWORD((std::wstring(corner) + L"CornerWidth").c_str(), &width));
        EXPECT_TRUE(defaults.GetDWORD((std::wstring(corner) + L"CornerHeight").c_str(), &height));
        EXPECT_EQ(300u, width);
        EXPECT_EQ(200u, height);
    }
}

TEST_F(DeviceSettingsTest, ButtonModeFollowsItsFiveRules)
{
    CRecordingQelAPI& api = m_Engine.Api();
    api.Slot(0).values[kType] = 2;
    struct
    {
        const char* name;
        int subKind, theater, dualMode, disabled, external, onRequest, holdWithOtherProfile, result;
    } cases[] = {
        {"theater pad", 0, 1, 0, 0, 0, 1, 0, 1},
        {"not dual mode", 0, 0, 3, 0, 1, 1, 0, 0},
        {"kept, no external", 13, 0, 2, 0, 0, 0, 0, 1},
        {"kept, external and bit 2", 13, 0, 2, 0, 1, 0, 0, 0},
        {"kept, external without bit 2", 13, 0, 1, 0, 1, 0, 0, 1},
        {"asked, mode 0", 13, 0, 0, 0, 1, 1, 0, 0},
        {"asked, disabled", 13, 0, 1, 1, 0, 1, 0, 0},
        {"asked, bit 1", 13, 0, 1, 0, 0, 1, 0, 1},
        {"asked, external", 13, 0, 2, 0, 1, 1, 0, 1},
        {"asked, neither", 13, 0, 2, 0, 0, 1, 0, 0},
        {"asked, other profile", 13, 0, 1, 0, 0, 1, 1, 0},
    };
    for (const auto& c : cases)
    {
        api.m_Properties[0x10000006] = c.external;
        CManagedPointingDevice& device = MakeDevice({{kType, 2}, {kSubKind, c.subKind}, {0x3000138, c.disabled}});
        device.m_bTreatAsTheaterPad = c.theater;
        device.m_lDualMode = c.dualMode;
        if (c.holdWithOtherProfile)
        {
            device.m_pOSDManager = new COSDManager;
            static_cast<COSDManager*>(device.m_pOSDManager)->m_lReportedProfile = 5;
            device.m_bAppProfileHold = 1;
        }
        EXPECT_EQ(c.result, device.CanEnterButtonMode(c.onRequest)) << c.name;
    }
}
