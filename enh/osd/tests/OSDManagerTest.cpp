// A device's on-screen-display manager on hive files in the test's root, with the scripted device
// object and the engine double: the support question, the reset values, the OSD and window values
// with their defaults and bad texts, the tracking timer on the manual clock, the edge-pull swap
// and how the managed device and its list drive the manager.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "Localizer.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "ScopedDisplay.h"
#include "ScriptedDevice.h"
#include "SliderZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using Device = CManagedPointingDevice;
const std::wstring kOSD = COSDManager::kOSDKey;
constexpr uint32_t kMirrored = COSDManager::kEdgePullMirrored;

class OSDManagerTest : public ManagedDeviceHiveTest
{
protected:
    void TearDown() override
    {
        m_pDevice.reset();
        CLocalizer::s_langIdBestLanguageMatch = m_usLanguage;
        ManagedDeviceHiveTest::TearDown();
    }
    Device& MakeDevice(const char* keyName = "QelTouchPadPS2_01", int type = 2)
    {
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{Device::kTypeProperty, type}};
        m_pScripted->m_Texts[Device::kKeyNameProperty] = keyName;
        m_pDevice.reset(new Device(m_pScripted));
        m_pDevice->ReadKeyName();
        return *m_pDevice;
    }
    static void SetText(const std::wstring& path, const wchar_t* name, const wchar_t* text)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, path.c_str()));
        ASSERT_TRUE(key.SetString(name, text));
    }
    // A machine key exists once it holds a value.
    static void CreateKey(const std::wstring& path) { SetValue(HKEY_LOCAL_MACHINE, path, L"Present", 1); }
    bool TimerRuns(const COSDManager& osd)
    {
        return m_Engine.Timers().IsRunning(m_Engine.GetEngineWindow(), osd.TrackingTimerId());
    }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<Device> m_pDevice;
    uint16_t m_usLanguage = CLocalizer::s_langIdBestLanguageMatch;
};

// A slider zone of the edge-pull pair with its region, unit type, thresholds and user flags.
CSliderZone* EdgePull(Device& device, const wchar_t* name, int32_t base, uint32_t userFlags)
{
    auto* zone = new CSliderZone(&device, name);
    zone->SetConfigFlagsEx(CSliderZone::kConfigEdgePull);
    zone->SetRegionRaw(base, base + 1, base + 2, base + 3, 0x1, 0x2, 0x4, 0x8 + static_cast<uint32_t>(base));
    zone->SetUnitType(static_cast<uint32_t>(base));
    zone->SetEdgePullValues({base + 10, base + 11, base + 12, base + 13});
    zone->SetUserZoneFlags(userFlags, 1);
    device.Add(zone);
    return zone;
}

// What a swap exchanges, as one comparable text.
std::string Sides(CSliderZone* zone)
{
    std::string text;
    for (int bound = 0; bound < 4; ++bound)
        text += std::to_string(zone->GetRelative(static_cast<CRegionZone::EBound>(bound))) + "/" +
                std::to_string(zone->GetBoundFlags(static_cast<CRegionZone::EBound>(bound))) + " ";
    const CSliderZone::SEdgePullValues values = zone->GetEdgePullValues();
    return text + "unit " + std::to_string(zone->GetUnitType()) + " " + std::to_string(values.activationMils) + " " +
           std::to_string(values.exitActivationMils) + " " + std::to_string(values.cancellationMils) + " " +
           std::to_string(values.startAngle);
}
}  // namespace

TEST_F(OSDManagerTest, SupportIsANonZeroValueOfTheFamilysKey)
{
    SetValue(HKEY_LOCAL_MACHINE, kOSD + L"\\On", L"OSDSupported", 2);
    SetValue(HKEY_LOCAL_MACHINE, kOSD + L"\\Off", L"OSDSupported", 0);
    CreateKey(kOSD + L"\\Empty");
    const struct
    {
        const wchar_t* family;
        int supported;
    } cases[] = {{L"On", 1}, {L"Off", 0}, {L"Empty", 0}, {L"Missing", 0}, {L"", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.supported, COSDManager::IsOSDSupported(c.family)) << (c.family ? c.family : L"(null)");

    // An empty or absent family asks the base key itself.
    SetValue(HKEY_LOCAL_MACHINE, kOSD, L"OSDSupported", 1);
    EXPECT_EQ(1, COSDManager::IsOSDSupported(L""));
    EXPECT_EQ(1, COSDManager::IsOSDSupported(nullptr));
}

TEST_F(OSDManagerTest, ResetStoresTheStartingValues)
{
    COSDManager osd;
    osd.m_pDevice = &MakeDevice();
    osd.m_ulOSDSupported = osd.m_ulTestWndFlags = 9;
    osd.m_lAppliedProfile = osd.m_lReportedProfile = 4;
    osd.m_bResolvePending = 0;
    osd.m_ReportedClass = L"Class";
    osd.m_WindowRect[2] = 5;
    osd.AddAppProfile(L"LINUXAPPPROFILES\\A");
    osd.m_ulWidth = osd.m_ulHeight = osd.m_ulBackgroundColor = osd.m_ulImageId = osd.m_ulFontHeightRatio = 1;
    osd.m_fXPositionRatio = osd.m_fYPositionRatio = 3.0f;
    osd.m_bTransparency = 1;
    osd.m_bDisableTouchInjectionForDesktop = 0;
    osd.m_ulTPOnOffIntervalMs = osd.m_ulModeSwitchIntervalMs = 1;
    osd.m_bTPOnOffEnabled = osd.m_bModeSwitchEnabled = 1;
    osd.m_ulToggleKeyCode = 0x42;
    osd.m_bEdgePullMirrored = 1;

    osd.Reset();
    EXPECT_EQ(nullptr, osd.m_pDevice);
    EXPECT_EQ(0u, osd.m_ulOSDSupported);
    EXPECT_EQ(0u, osd.m_ulTestWndFlags);
    EXPECT_EQ(-1, osd.m_lAppliedProfile);
    EXPECT_EQ(-1, osd.m_lReportedProfile);
    EXPECT_EQ(1, osd.m_bResolvePending);
    EXPECT_TRUE(osd.m_ReportedClass.empty());
    EXPECT_EQ(0, osd.m_WindowRect[2]);
    EXPECT_TRUE(osd.m_AppProfiles.empty());
    EXPECT_EQ(600u, osd.m_ulWidth);
    EXPECT_EQ(50u, osd.m_ulHeight);
    EXPECT_EQ(0x202020u, osd.m_ulBackgroundColor);
    EXPECT_FLOAT_EQ(0.5f, osd.m_fXPositionRatio);
    EXPECT_FLOAT_EQ(1.0f, osd.m_fYPositionRatio);
    EXPECT_EQ(40u, osd.m_ulFontHeightRatio);
    EXPECT_EQ(100, osd.m_bTransparency);
    EXPECT_EQ(10154u, osd.m_ulImageId);
    EXPECT_EQ(1u, osd.m_bDisableTouchInjectionForDesktop);
    EXPECT_EQ(4000u, osd.m_ulTPOnOffIntervalMs);
    EXPECT_EQ(4000u, osd.m_ulModeSwitchIntervalMs);
    EXPECT_EQ(0u, osd.m_bTPOnOffEnabled);
    EXPECT_EQ(0u, osd.m_bModeSwitchEnabled);
    EXPECT_EQ(0u, osd.m_ulToggleKeyCode);
    EXPECT_EQ(0, osd.m_bEdgePullMirrored);
}

TEST_F(OSDManagerTest, InitReadsTheFamilysValuesWithTheirDefaults)
{
    // "QelTouchPadPS2_01" belongs to the family "QelTouchPad".
    const std::wstring family = kOSD + L"\\QelTouchPad";
    const struct
    {
        const wchar_t* name;
        uint32_t value;
    } values[] = {{L"OSDSupported", 3},
                  {L"OSDTestWndFlags", 5},
                  {L"OSDTPOnOffNotificationSupported", 1},
                  {L"OSDTPOnOffNotificationEnabled", 1},
                  {L"OSDTPOnOffNotificationTimeInterval", 0},
                  {L"OSDTPOnOffAudioNotificationEnabled", 1},
                  {L"OSDModeSwitchNotificationSupported", 1},
                  {L"OSDModeSwitchNotificationEnabled", 1},
                  {L"OSDModeSwitchNotificationTimeInterval", 2500}};
    for (const auto& value : values)
        SetValue(HKEY_LOCAL_MACHINE, family, value.name, value.value);

    // A family key without those values gives every default; without a toggle key code it is 0.
    SetValue(HKEY_LOCAL_MACHINE, kOSD + L"\\Bare", L"DisableTouchInjectionForDesktop", 0);
    COSDManager bare;
    bare.m_ulToggleKeyCode = 7;
    ASSERT_EQ(1, bare.Init(&MakeDevice("BarePS2_1"), 1));
    EXPECT_EQ(0u, bare.m_ulOSDSupported);
    EXPECT_EQ(0u, bare.m_bTPOnOffEnabled);
    EXPECT_EQ(4000u, bare.m_ulTPOnOffIntervalMs);
    EXPECT_EQ(4000u, bare.m_ulModeSwitchIntervalMs);
    EXPECT_EQ(0u, bare.m_bDisableTouchInjectionForDesktop);
    EXPECT_EQ(0u, bare.m_ulToggleKeyCode);

    SetMachineValue(L"TouchPadStateToggledXKeyCode", 0x142);
    COSDManager osd;
    Device& device = MakeDevice();
    ASSERT_EQ(1, osd.Init(&device, 1));
    EXPECT_EQ(&device, osd.m_pDevice);
    EXPECT_EQ(3u, osd.m_ulOSDSupported);
    EXPECT_EQ(5u, osd.m_ulTestWndFlags);
    EXPECT_EQ(1u, osd.m_bTPOnOffSupported);
    EXPECT_EQ(1u, osd.m_bTPOnOffEnabled);
    EXPECT_EQ(4000u, osd.m_ulTPOnOffIntervalMs);  // stored as 0
    EXPECT_EQ(1u, osd.m_bTPOnOffAudioEnabled);
    EXPECT_EQ(1u, osd.m_bModeSwitchSupported);
    EXPECT_EQ(1u, osd.m_bModeSwitchEnabled);
    EXPECT_EQ(2500u, osd.m_ulModeSwitchIntervalMs);
    EXPECT_EQ(1u, osd.m_bDisableTouchInjectionForDesktop);  // missing
    EXPECT_EQ(0x142u, osd.m_ulToggleKeyCode);
    EXPECT_FALSE(TimerRuns(osd));
}

TEST_F(OSDManagerTest, WindowValuesFillTheirFieldsAndMissingTextsLeaveThem)
{
    const std::wstring window = kOSD + L"\\QelTouchPad\\Window";
    const struct
    {
        const wchar_t* name;
        uint32_t value;
    } values[] = {{L"BackgroundColor", 0x112233}, {L"VertRes", 70},      {L"HorzRes", 800},
                  {L"Left", 10},                  {L"Top", 20},          {L"Width", 300},
                  {L"Height", 40},                {L"Transparency", 0x1FE}, {L"ResID", 7},
                  {L"FontHeightRatio", 30}};
    for (const auto& value : values)
        SetValue(HKEY_LOCAL_MACHINE, window, value.name, value.value);
    SetText(window, L"Resource", L"osd.png");
    SetText(window, L"XPositionRatio", L"0.25");
    SetText(window, L"YPositionRatio", L"0.75");

    COSDManager osd;
    Device& device = MakeDevice();
    // Without the read-window flag the window fields stay.
    osd.Init(&device, 0);
    EXPECT_EQ(600u, osd.m_ulWidth);
    EXPECT_EQ(0x202020u, osd.m_ulBackgroundColor);

    osd.Init(&device, 1);
    EXPECT_EQ(0x112233u, osd.m_ulBackgroundColor);
    EXPECT_EQ(70u, osd.m_ulHeight);
    EXPECT_EQ(800u, osd.m_ulWidth);
    EXPECT_EQ((std::vector<int32_t>{10, 20, 310, 60}),
              std::vector<int32_t>(osd.m_WindowRect, osd.m_WindowRect + 4));
    EXPECT_EQ(0xFE, osd.m_bTransparency);
    EXPECT_EQ(7u, osd.m_ulImageId);
    EXPECT_EQ(30u, osd.m_ulFontHeightRatio);
    EXPECT_EQ(L"osd.png", osd.m_ImageResource);
    EXPECT_FLOAT_EQ(0.25f, osd.m_fXPositionRatio);
    EXPECT_FLOAT_EQ(0.75f, osd.m_fYPositionRatio);

    // Ratio texts: an empty one, one that holds no number and an X text over 14 characters leave
    // the ratio as it was; a number followed by other text gives the number.
    const struct
    {
        const wchar_t* name;
        const wchar_t* text;
        float expected;
    } ratios[] = {{L"XPositionRatio", L"", 0.25f},
                  {L"XPositionRatio", L"left", 0.25f},
                  {L"XPositionRatio", L"0.123456789012345", 0.25f},
                  {L"XPositionRatio", L"0.5 left", 0.5f},
                  {L"YPositionRatio", L"-", 0.75f},
                  {L"YPositionRatio", L"0.12345678901234567", 0.12345678901234567f},
                  {L"YPositionRatio", L"1e0", 1.0f}};
    for (const auto& ratio : ratios)
    {
        SetText(window, ratio.name, ratio.text);
        osd.Init(&device, 1);
        const float read = ratio.name[0] == L'X' ? osd.m_fXPositionRatio : osd.m_fYPositionRatio;
        EXPECT_FLOAT_EQ(ratio.expected, read) << ratio.text;
    }

    // A window key without the values: the DWORDs read their defaults, colour and picture stay.
    SetValue(HKEY_LOCAL_MACHINE, kOSD + L"\\OtherPad\\Window", L"Top", 20);
    SetValue(HKEY_LOCAL_MACHINE, kOSD + L"\\OtherPad\\Window", L"Height", 40);
    osd.Init(&MakeDevice("OtherPadPS2_01"), 1);
    EXPECT_EQ(0x112233u, osd.m_ulBackgroundColor);
    EXPECT_EQ(L"osd.png", osd.m_ImageResource);
    EXPECT_EQ((std::vector<int32_t>{0, 20, 0, 60}), std::vector<int32_t>(osd.m_WindowRect, osd.m_WindowRect + 4));
    EXPECT_EQ(100, osd.m_bTransparency);
    EXPECT_EQ(0u, osd.m_ulWidth);
}

TEST_F(OSDManagerTest, WithoutTheFamilysKeyOnlyTheNotificationsStartAfresh)
{
    COSDManager osd;
    osd.m_ulOSDSupported = 3;
    osd.m_ulWidth = 9;
    osd.m_bTPOnOffEnabled = osd.m_bModeSwitchSupported = 1;
    osd.m_ulTPOnOffIntervalMs = osd.m_ulModeSwitchIntervalMs = 1;
    osd.m_ulProfileCount = 3;
    osd.AddAppProfile(L"LINUXAPPPROFILES\\OLD");
    ASSERT_EQ(1, osd.Init(&MakeDevice(), 1));
    EXPECT_EQ(3u, osd.m_ulOSDSupported);
    EXPECT_EQ(9u, osd.m_ulWidth);
    EXPECT_EQ(0u, osd.m_bTPOnOffEnabled);
    EXPECT_EQ(0u, osd.m_bModeSwitchSupported);
    EXPECT_EQ(4000u, osd.m_ulTPOnOffIntervalMs);
    EXPECT_EQ(4000u, osd.m_ulModeSwitchIntervalMs);
    // The old profiles go; no profile is loaded and the count goes on.
    EXPECT_TRUE(osd.m_AppProfiles.empty());
    EXPECT_EQ(4u, osd.m_ulProfileCount);

    // With the key the profiles are loaded afresh: ids start at 0 again, with the default profile.
    CreateKey(kOSD + L"\\QelTouchPad");
    osd.Init(osd.m_pDevice, 1);
    EXPECT_EQ(1u, osd.m_ulProfileCount);
    ASSERT_EQ(1u, osd.m_AppProfiles.size());
    EXPECT_EQ(0, osd.m_AppProfiles[0]->m_lId);
}

TEST_F(OSDManagerTest, AFirmwareLedPadIsTrackedOnASecondTimerUntilShutdown)
{
    m_Engine.SetEngineWindow(reinterpret_cast<HWND>(0x51));
    COSDManager osd;
    Device& device = MakeDevice();
    device.m_bFWLEDControlPad = 1;
    osd.Init(&device, 1);
    ASSERT_TRUE(TimerRuns(osd));
    EXPECT_EQ(1000u, m_Engine.Timers().Period(m_Engine.GetEngineWindow(), osd.TrackingTimerId()));
    // The timer's callback reaches the manager; a second Init keeps one timer. Without a display
    // the focus is no window, which no profile holds: with the focus-window test flag every run
    // posts the default profile 0 for the device (handle 7) while none is applied.
    osd.Init(&device, 1);
    m_pScripted->m_Values[Device::kHandleProperty] = 7;
    osd.m_ulTestWndFlags = 1;
    CScopedDisplay display;
    CScopedDisplay::Set(nullptr);
    delete CRavlinEnhXlib::s_pInstance;
    m_Engine.Timers().Advance(1000);
    const CEngineDouble::SPost post = {COSDManager::kSelectAppProfileMessage, 8, 0};
    EXPECT_EQ(std::vector<CEngineDouble::SPost>{post}, m_Engine.m_Posts);
    osd.Shutdown();
    EXPECT_FALSE(TimerRuns(osd));
    m_Engine.Timers().Advance(2000);
    EXPECT_EQ(1u, m_Engine.m_Posts.size());
}

TEST_F(OSDManagerTest, EdgePullSwap)
{
    Device& device = MakeDevice();
    COSDManager osd;
    osd.m_pDevice = &device;
    osd.m_bEdgePullMirrored = -1;
    CSliderZone* left = EdgePull(device, COSDManager::kLeftEdgePull, 100, 0x1 | kMirrored);
    // Without the right zone nothing is stored.
    EXPECT_EQ(0, osd.SwapEdgePullZones(1));
    EXPECT_EQ(-1, osd.m_bEdgePullMirrored);

    CSliderZone* right = EdgePull(device, COSDManager::kRightEdgePull, 200, 0x1);
    const std::string leftSide = Sides(left), rightSide = Sides(right);
    // Only one of them mirrored: the pair is not, and a request for that changes nothing.
    EXPECT_EQ(0, osd.SwapEdgePullZones(0));
    EXPECT_EQ(0, osd.m_bEdgePullMirrored);
    EXPECT_EQ(leftSide, Sides(left));

    ASSERT_EQ(1, osd.SwapEdgePullZones(1));
    EXPECT_EQ(1, osd.m_bEdgePullMirrored);
    EXPECT_EQ(rightSide, Sides(left));
    EXPECT_EQ(leftSide, Sides(right));
    for (CSliderZone* zone : {left, right})
    {
        EXPECT_EQ(0x1 | kMirrored, zone->QueryUserZoneFlags());
        EXPECT_EQ(0x1 | kMirrored, zone->GetSavedUserZoneFlags());
    }
    // Both saved in the user's level of the device.
    const std::wstring user = std::wstring(Device::kZoneConfigKey) + L"\\QelTouchPadPS2_01\\";
    CRegistryEx saved;
    ASSERT_TRUE(saved.Open(HKEY_CURRENT_USER, (user + COSDManager::kLeftEdgePull).c_str(), 0));
    uint32_t value = 0;
    ASSERT_TRUE(saved.GetDWORD(L"LoXRel", &value));
    EXPECT_EQ(200u, value);
    ASSERT_TRUE(saved.GetDWORD(L"UserZoneFlags", &value));
    EXPECT_EQ(0x1 | kMirrored, value);
    ASSERT_TRUE(saved.Open(HKEY_CURRENT_USER, (user + COSDManager::kRightEdgePull).c_str(), 0));
    ASSERT_TRUE(saved.GetDWORD(L"SliderStartAngle", &value));
    EXPECT_EQ(113u, value);

    // Asked again, the mirrored pair stays as it is; asked back, both return and lose the mark.
    EXPECT_EQ(0, osd.SwapEdgePullZones(1));
    EXPECT_EQ(leftSide, Sides(right));
    ASSERT_EQ(1, osd.SwapEdgePullZones(0));
    EXPECT_EQ(leftSide, Sides(left));
    EXPECT_EQ(rightSide, Sides(right));
    EXPECT_EQ(0x1u, left->QueryUserZoneFlags());
    EXPECT_EQ(0x1u, right->GetSavedUserZoneFlags());
}

TEST_F(OSDManagerTest, TheDeviceMakesAManagerForItsFamilyOrFirmwareLeds)
{
    SetValue(HKEY_LOCAL_MACHINE, kOSD + L"\\QelTouchPad", L"OSDSupported", 1);
    const struct
    {
        const char* keyName;
        uint32_t firmwareLeds;
        bool manager;
        uint32_t supported;
    } cases[] = {{"QelTouchPadPS2_01", 0, true, 1}, {"OtherPadPS2_01", 0, false, 0}, {"OtherPadPS2_01", 1, true, 0}};
    for (const auto& c : cases)
    {
        SetMachineValue(L"FWLEDControlPad", c.firmwareLeds);
        Device& device = MakeDevice(c.keyName);
        ASSERT_EQ(1, device.LoadSettings(-1)) << c.keyName;
        COSDManager* osd = static_cast<COSDManager*>(device.m_pOSDManager);
        ASSERT_EQ(c.manager, osd != nullptr) << c.keyName;
        if (!osd)
            continue;
        EXPECT_EQ(&device, osd->m_pDevice);
        EXPECT_EQ(c.supported, osd->m_ulOSDSupported);
        EXPECT_EQ(-1, osd->m_lAppliedProfile);
        // The family's key gives the default profile; without it there is none.
        EXPECT_EQ(c.supported, osd->m_AppProfiles.size());
        EXPECT_EQ(c.firmwareLeds != 0, TimerRuns(*osd));
        // The device's end shuts the manager down.
        const uint64_t timer = osd->TrackingTimerId();
        m_pDevice.reset();
        EXPECT_FALSE(m_Engine.Timers().IsRunning(m_Engine.GetEngineWindow(), timer));
    }
}

TEST_F(OSDManagerTest, AToggleReadsTheSettingsAgainAndKeepsTheProfileIds)
{
    CreateKey(kOSD + L"\\QelTouchPad");
    Device& device = MakeDevice();
    auto* osd = new COSDManager;
    device.m_pOSDManager = osd;
    osd->Init(&device, 1);
    osd->AddAppProfile(L"LINUXAPPPROFILES\\A");
    osd->m_lAppliedProfile = 3;
    osd->m_lReportedProfile = 4;
    SetValue(HKEY_LOCAL_MACHINE, kOSD + L"\\QelTouchPad", L"OSDTPOnOffNotificationEnabled", 1);
    device.NotifyTouchPadToggled(2, 0, 0);
    EXPECT_EQ(1u, osd->m_bTPOnOffEnabled);
    // Loaded afresh: the default profile alone, with id 0.
    ASSERT_EQ(1u, osd->m_AppProfiles.size());
    EXPECT_EQ(L"", osd->m_AppProfiles[0]->m_KeyText);
    EXPECT_EQ(1u, osd->m_ulProfileCount);
    EXPECT_EQ(3, osd->m_lAppliedProfile);
    EXPECT_EQ(4, osd->m_lReportedProfile);
}

TEST_F(OSDManagerTest, TheRightToLeftPassMirrorsForArabicAndHebrewWhenTheEngineAsks)
{
    const struct
    {
        uint16_t language;
        uint32_t setting;
        int mirrored;
    } cases[] = {{kLangIdArabic, 1, 1}, {kLangIdHebrew, 1, 1}, {kLangIdEnglishUS, 1, 0}, {kLangIdArabic, 0, 0}};
    for (const auto& c : cases)
    {
        CLocalizer::s_langIdBestLanguageMatch = c.language;
        m_Engine.m_ulSwapEdgePullsForRTL = c.setting;
        CScriptedDevice* scripted = CScriptedDevice::Create();
        scripted->m_Values = {{Device::kTypeProperty, 2}};
        scripted->m_Texts[Device::kKeyNameProperty] = "QelTouchPadPS2_01";
        auto* device = new Device(scripted);
        device->ReadKeyName();
        CSliderZone* left = EdgePull(*device, COSDManager::kLeftEdgePull, 100, kMirrored);
        EdgePull(*device, COSDManager::kRightEdgePull, 200, 0);
        device->m_pOSDManager = new COSDManager;
        device->m_pOSDManager->m_pDevice = device;
        m_Engine.GetDeviceList().Add(device);
        m_Engine.GetDeviceList().SwapEdgePullZonesForRTL();
        EXPECT_EQ(c.mirrored, static_cast<COSDManager*>(device->m_pOSDManager)->m_bEdgePullMirrored)
            << c.language << " " << c.setting;
        EXPECT_EQ(c.mirrored ? 200 : 100, left->GetRelative(CRegionZone::eLoX)) << c.language << " " << c.setting;
        m_Engine.GetDeviceList().Clear();
    }
}
