// A device's application profiles on hive files in the test's root, with the scripted device and
// the engine double: loading (ids, key texts, items, bad texts), selecting, applying to the zones
// that follow the application (their chain level, the LED zones, the sliders), saving, deleting
// and the hold property through the device list.
#include "DeviceHiveTest.h"
#include "DeviceZoneNames.h"
#include "EngineDouble.h"
#include "LEDZone.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Device = CManagedPointingDevice;
const std::wstring kOSD = COSDManager::kOSDKey;
const std::wstring kFamily = kOSD + L"\\QelTouchPad";
const std::wstring kMachineProfiles = kFamily + L"\\LinuxAppProfiles";
const std::wstring kUserProfiles = kOSD + L"\\QelTouchPadPS2_01\\LinuxAppProfiles";
const std::wstring kZoneConfig = Device::kZoneConfigKey;
const std::wstring kPlugInConfig = L"Software\\Qelvaro\\RavlinEnh\\PlugInConfig";
constexpr uint32_t kAppDependent = COSDManager::kAppDependentZone;

class AppProfilesTest : public ManagedDeviceHiveTest
{
protected:
    void TearDown() override
    {
        m_pDevice.reset();
        ManagedDeviceHiveTest::TearDown();
    }
    // A device with a manager that has read the family's OSD key and the profiles.
    COSDManager& MakeDevice(const char* keyName = "QelTouchPadPS2_01", int type = 2)
    {
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{Device::kTypeProperty, type}, {Device::kHandleProperty, 3}};
        m_pScripted->m_Texts[Device::kKeyNameProperty] = keyName;
        m_pDevice.reset(new Device(m_pScripted));
        m_pDevice->ReadKeyName();
        m_pDevice->m_pOSDManager = new COSDManager;
        m_pDevice->m_pOSDManager->Init(m_pDevice.get(), 1);
        return *static_cast<COSDManager*>(m_pDevice->m_pOSDManager);
    }
    static void SetText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(root, path.c_str()));
        ASSERT_TRUE(key.SetString(name, text.c_str()));
    }
    static bool HasValue(HKEY root, const std::wstring& path, const wchar_t* name)
    {
        CRegistryEx key;
        uint32_t value = 0;
        wchar_t text[64];
        uint32_t size = sizeof text;
        return key.Open(root, path.c_str(), 0) && (key.GetDWORD(name, &value) || key.GetString(name, text, &size));
    }
    // The family's OSD key, supported, with the machine profiles' classes.
    void MachineProfiles(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> profiles)
    {
        SetValue(HKEY_LOCAL_MACHINE, kFamily, L"OSDSupported", 1);
        for (const auto& profile : profiles)
            SetText(HKEY_LOCAL_MACHINE, kMachineProfiles + L"\\" + profile.first, L"AppClassName", profile.second);
    }
    // An application-dependent zone of the device with its action type.
    CZone* AddZone(const wchar_t* name, uint32_t action, uint32_t systemFlags = kAppDependent)
    {
        CZone* zone = new CZone(m_pDevice.get(), name, action);
        zone->SetSystemZoneFlags(systemFlags);
        m_pDevice->Add(zone);
        return zone;
    }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<Device> m_pDevice;
};
}  // namespace

TEST_F(AppProfilesTest, LoadingGivesIdsInMachineThenUserOrderWithTheirKeyTexts)
{
    MachineProfiles({{L"Editor", L"QelEditor"}, {L"Viewer", L"QelViewer;QelPager"}});
    SetText(HKEY_CURRENT_USER, kUserProfiles + L"\\Mine", L"AppExe", L"qelmine");
    COSDManager& osd = MakeDevice();
    const struct
    {
        int32_t id;
        const wchar_t* keyText;
        uint32_t user;
        std::vector<std::wstring> classes;
    } expected[] = {{0, L"", 0, {L""}},
                    {1, L"LINUXAPPPROFILES\\EDITOR", 0, {L"QelEditor"}},
                    {2, L"LINUXAPPPROFILES\\VIEWER", 0, {L"QelViewer", L"QelPager"}},
                    {3, L"LINUXAPPPROFILES\\MINE", 1, {L""}}};
    ASSERT_EQ(4u, osd.m_AppProfiles.size());
    EXPECT_EQ(4u, osd.m_ulProfileCount);
    for (size_t i = 0; i < 4; ++i)
    {
        const CQelOSDApp& profile = *osd.m_AppProfiles[i];
        EXPECT_EQ(expected[i].id, profile.m_lId) << i;
        EXPECT_EQ(expected[i].keyText, profile.m_KeyText) << i;
        EXPECT_EQ(expected[i].user, profile.m_bUserProfile) << i;
        EXPECT_EQ(expected[i].classes, profile.m_ClassNames) << i;
    }
    EXPECT_EQ(std::vector<std::wstring>{L"qelmine"}, osd.m_AppProfiles[3]->m_ExeNames);
    EXPECT_EQ(L"LINUXAPPPROFILES\\EDITOR", osd.GetAppProfileKey(1));
    EXPECT_EQ(L"", osd.GetAppProfileKey(9));

    // Without the family's OSD key no profile is loaded, the user's neither.
    ForgetRegistryHives();
    ASSERT_TRUE(LoadEnhancementHive());
    SetText(HKEY_CURRENT_USER, kUserProfiles + L"\\Mine", L"AppExe", L"qelmine");
    EXPECT_TRUE(MakeDevice().m_AppProfiles.empty());
}

TEST_F(AppProfilesTest, LoadingReadsTheItemsAndCutsBadTexts)
{
    MachineProfiles({{L"Pad", L"QelPad"}});
    const std::wstring pad = kMachineProfiles + L"\\Pad";
    SetValue(HKEY_LOCAL_MACHINE, pad, L"AppMatchType", 3);
    SetText(HKEY_LOCAL_MACHINE, pad, L"AppFriendlyName", L"Pad program");
    SetText(HKEY_LOCAL_MACHINE, pad, L"AppPath", L"/usr/bin/qelpad");
    for (const auto& value : {std::make_pair(L"Left", 10), std::make_pair(L"Top", 20), std::make_pair(L"Width", 5),
                              std::make_pair(L"Height", 6), std::make_pair(L"TextResID", 7), std::make_pair(L"ResID", 8)})
        SetValue(HKEY_LOCAL_MACHINE, pad + L"\\Button2", value.first, static_cast<uint32_t>(value.second));
    SetText(HKEY_LOCAL_MACHINE, pad + L"\\Button2", L"Sound", L"click.wav");
    // Seventeen numbers: the first sixteen are kept.
    SetText(HKEY_LOCAL_MACHINE, pad + L"\\Slider1", L"Path", L"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 -16 17");
    SetValue(HKEY_LOCAL_MACHINE, pad + L"\\LED4", L"Present", 1);
    // Bad texts: a class list as long as a text may be keeps its 512 classes; an over-long
    // program list reads as empty.
    std::wstring many;
    for (int i = 0; i < 600; ++i)
        many += L"c;";
    SetText(HKEY_LOCAL_MACHINE, kMachineProfiles + L"\\Many", L"AppClassName", many.substr(0, 1023));
    SetText(HKEY_LOCAL_MACHINE, kMachineProfiles + L"\\Many", L"AppExe", std::wstring(1024, L'x'));

    COSDManager& osd = MakeDevice();
    ASSERT_EQ(3u, osd.m_AppProfiles.size());
    const CQelOSDApp& manyProfile = *osd.m_AppProfiles[1];
    EXPECT_EQ(512u, manyProfile.m_ClassNames.size());
    EXPECT_EQ(std::vector<std::wstring>{L""}, manyProfile.m_ExeNames);
    // A key that does not open still gives a profile, one without classes that never matches; a
    // key text over 2048 characters is emptied.
    const CQelOSDApp* missing =
        osd.LoadAppProfile(HKEY_LOCAL_MACHINE, kMachineProfiles + L"\\" + std::wstring(2100, L'L'));
    EXPECT_EQ(3, missing->m_lId);
    EXPECT_EQ(L"", missing->m_KeyText);
    EXPECT_TRUE(missing->m_ClassNames.empty());
    EXPECT_TRUE(missing->m_Items.empty());

    const CQelOSDApp& profile = *osd.m_AppProfiles[2];
    EXPECT_EQ(3u, profile.m_ulMatchType);
    EXPECT_EQ(L"Pad program", profile.m_FriendlyName);
    EXPECT_EQ(L"/usr/bin/qelpad", profile.m_Path);
    ASSERT_EQ(3u, profile.m_Items.size());
    const SOSDAppItem& button = *profile.m_Items[0];
    EXPECT_EQ(SOSDAppItem::kButton, button.m_lKind);
    EXPECT_EQ(2u, button.m_ulIndex);
    EXPECT_EQ((std::vector<int32_t>{10, 20, 15, 26}), std::vector<int32_t>(button.m_Rect, button.m_Rect + 4));
    EXPECT_EQ(7, button.m_lTextId);
    EXPECT_EQ(8, button.m_lImageId);
    EXPECT_EQ(L"click.wav", button.m_Sound);
    const SOSDAppItem& slider = *profile.m_Items[1];
    EXPECT_EQ(SOSDAppItem::kSlider, slider.m_lKind);
    EXPECT_EQ(9u, slider.m_ulIndex);
    EXPECT_EQ(L"Slider1", slider.m_Name);
    EXPECT_EQ(15, slider.m_lLastValueIndex);
    EXPECT_EQ(-16, slider.m_Values[15]);
    EXPECT_EQ(SOSDAppItem::kLED, profile.m_Items[2]->m_lKind);
    EXPECT_EQ(14u, profile.m_Items[2]->m_ulIndex);
}

TEST_F(AppProfilesTest, SplittingStopsAtTheFirstEmptyPiece)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* separators;
        size_t maximum;
        std::vector<std::wstring> pieces;
    } cases[] = {{L"a;b", L";", 9, {L"a", L"b"}},  {L"a;;b", L";", 9, {L"a"}},          {L";a", L";", 9, {}},
                 {L"a;b;c", L";", 2, {L"a", L"b"}}, {L"1  2 3", L" ", 9, {L"1", L"2", L"3"}}, {L"", L";", 9, {}}};
    for (const auto& c : cases)
    {
        std::vector<std::wstring> pieces{L"old"};
        EXPECT_EQ(c.pieces.size(), SplitToArray(c.text, c.separators, pieces, c.maximum)) << c.text;
        EXPECT_EQ(c.pieces, pieces) << c.text;
    }
}

TEST_F(AppProfilesTest, SelectingKeepsIdsInRangeAndReportsOnlyOutsideTheHold)
{
    MachineProfiles({{L"A", L"QelA"}, {L"B", L"QelB"}});
    COSDManager& osd = MakeDevice();
    ASSERT_EQ(3u, osd.m_ulProfileCount);
    const struct
    {
        int32_t id;
        int force;
        int32_t hold;
        int32_t applied;
        int32_t reported;
    } steps[] = {
        {5, 0, 0, 0, -1},  // out of range: the default profile, which is never reported
        {2, 0, 0, 2, 2},   {1, 0, 1, 1, 2},  // held: applied, not reported
        {-1, 0, 0, 0, 2},  // -1 is out of range as well
        {2, 0, 0, 2, 2},
    };
    for (const auto& step : steps)
    {
        m_pDevice->m_bAppProfileHold = step.hold;
        osd.SelectAppProfile(step.id, step.force);
        EXPECT_EQ(step.applied, osd.m_lAppliedProfile) << step.id;
        EXPECT_EQ(step.reported, osd.m_lReportedProfile) << step.id;
    }
    // The applied id again changes nothing without force: the zone keeps the action it was given.
    CZone* zone = AddZone(L"Vertical Scrolling", 2);
    SetValue(HKEY_LOCAL_MACHINE, kZoneConfig + L"\\Defaults\\LinuxAppProfiles\\B\\Vertical Scrolling", L"ActionType", 7);
    SetValue(HKEY_LOCAL_MACHINE, kZoneConfig + L"\\Defaults\\Vertical Scrolling", L"SystemZoneFlags", kAppDependent);
    osd.SelectAppProfile(2, 0);
    EXPECT_EQ(2u, zone->GetActionType());
    osd.SelectAppProfile(2, 1);
    EXPECT_EQ(7u, zone->GetActionType());
}

TEST_F(AppProfilesTest, TheProfilesLevelGivesTheZoneConfiguration)
{
    MachineProfiles({{L"Game", L"QelGame"}});
    COSDManager& osd = MakeDevice();
    const std::wstring base = kZoneConfig + L"\\Defaults\\";
    const std::wstring game = kZoneConfig + L"\\Defaults\\LinuxAppProfiles\\Game\\";
    const struct
    {
        const wchar_t* zone;
        uint32_t baseSystem;
        int32_t gameAction;  // -1: none stored
        uint32_t gameAppFlags;
        int32_t result;
        uint32_t appFlags;
    } cases[] = {
        {L"Follows", kAppDependent, 7, 0x10, 7, 0x10},
        {L"Unmarked", 0, 7, 0x10, -1, 0},          // not application-dependent
        {L"High", kAppDependent, 11, 0, 0, 0},      // above 10
        {L"Outside", kAppDependent, 1, 0, 0, 0},    // not among the types a profile may give
        {L"Default", kAppDependent, -1, 0x20, 0, 0x20},
    };
    for (const auto& c : cases)
    {
        SetValue(HKEY_LOCAL_MACHINE, base + c.zone, L"SystemZoneFlags", c.baseSystem);
        if (c.gameAction >= 0)
            SetValue(HKEY_LOCAL_MACHINE, game + c.zone, L"ActionType", static_cast<uint32_t>(c.gameAction));
        SetValue(HKEY_LOCAL_MACHINE, game + c.zone, L"AppZoneFlags", c.gameAppFlags);
    }
    osd.m_lAppliedProfile = 1;
    for (const auto& c : cases)
    {
        uint32_t flags = 0;
        EXPECT_EQ(c.result, osd.GetAppZoneConfig(m_pDevice.get(), c.zone, 1, &flags)) << c.zone;
        EXPECT_EQ(c.appFlags, flags) << c.zone;
    }
    // Without the profile's level the machine's own action stands; a zone path too long for a
    // key gives none.
    osd.m_lAppliedProfile = 0;
    uint32_t flags = 0;
    EXPECT_EQ(0, osd.GetAppZoneConfig(m_pDevice.get(), L"Follows", 1, &flags));
    EXPECT_EQ(-1, osd.GetAppZoneConfig(m_pDevice.get(), std::wstring(4093, L'z').c_str(), 1, &flags));

    // Applying: the marked zone takes the action and flags, the others keep theirs.
    CZone* follows = AddZone(L"Follows", 2);
    CZone* unmarked = AddZone(L"Unmarked", 2, 0);
    CZone* led = AddZone(L"Default", COSDManager::kLEDActionType);
    osd.SelectAppProfile(1, 0);
    EXPECT_EQ(7u, follows->GetActionType());
    EXPECT_EQ(0x10u, follows->QueryAppZoneFlags());
    EXPECT_EQ(2u, unmarked->GetActionType());
    EXPECT_EQ(COSDManager::kLEDActionType, led->GetActionType());
}

TEST_F(AppProfilesTest, APadWithLedsTakesTheProfilesLedZonesAndTheSlidersTheirActions)
{
    MachineProfiles({{L"Music", L"QelMusic"}});
    const std::wstring music = kMachineProfiles + L"\\Music";
    SetText(HKEY_LOCAL_MACHINE, music + L"\\Slider0", L"Path", L"1 2");
    SetValue(HKEY_LOCAL_MACHINE, kZoneConfig + L"\\QelTouchPad\\LinuxAppProfiles\\Music\\LED Zone 1", L"LEDMaskLo", 0x3);
    SetValue(HKEY_LOCAL_MACHINE, kZoneConfig + L"\\QelTouchPad\\LinuxAppProfiles\\Music\\Other", L"LEDMaskLo", 0x3);
    SetValue(HKEY_LOCAL_MACHINE, kZoneConfig + L"\\Defaults\\Slider0 Zone", L"SystemZoneFlags", kAppDependent);
    SetValue(HKEY_LOCAL_MACHINE, kZoneConfig + L"\\Defaults\\LinuxAppProfiles\\Music\\Slider0 Zone", L"ActionType", 3);
    const struct
    {
        int type;
        int32_t theater;
        uint32_t firmwareLeds;
        std::vector<std::wstring> zones;
    } cases[] = {
        {2, 0, 0, {L"Kept LED", L"Profile LED"}},               // a plain touchpad keeps its zones
        {8, 0, 0, {L"LED ZONE 1", L"Kept LED"}},                // a control bar
        {2, 0, 1, {L"LED ZONE 1", L"Kept LED"}},                // a pad whose LEDs the firmware drives
        {2, 1, 0, {L"Kept LED"}},                               // a theater pad: no new LED zones
    };
    for (const auto& c : cases)
    {
        COSDManager& osd = MakeDevice("QelTouchPadPS2_01", c.type);
        m_pDevice->m_bTreatAsTheaterPad = c.theater;
        m_pDevice->m_bFWLEDControlPad = c.firmwareLeds;
        AddZone(L"Kept LED", COSDManager::kLEDActionType, 0);
        AddZone(L"Profile LED", COSDManager::kLEDActionType);
        osd.SelectAppProfile(1, 0);
        EXPECT_EQ(c.zones, DeviceZoneNames(*m_pDevice)) << c.type << " " << c.theater << " " << c.firmwareLeds;
        if (c.zones.front() == L"LED ZONE 1")
        {
            auto* zone = dynamic_cast<CLEDZone*>(m_pDevice->GetFirst());
            ASSERT_NE(nullptr, zone);
            EXPECT_EQ(24u, zone->GetZoneType());
            EXPECT_EQ(0x3u, zone->GetLedMask());
        }
        const SOSDAppItem& slider = *osd.m_AppProfiles[1]->m_Items[0];
        ASSERT_EQ(L"Slider0", slider.m_Name);
        EXPECT_EQ(m_Engine.GetAction(3), slider.m_pAction);
        ASSERT_NE(nullptr, slider.m_pAction);
    }
}

TEST_F(AppProfilesTest, SavingWritesAUserProfileAndLoadsIt)
{
    MachineProfiles({});
    COSDManager& osd = MakeDevice();
    SOSDAppRecord record{{L"QelA", L"QelB"}, L"Work", L"/usr/bin/qelwork", {L"qelwork", L"qelwork2"}};
    ASSERT_EQ(1, osd.SaveAppProfile(&record));
    const std::wstring work = kUserProfiles + L"\\Work";
    CRegistryEx key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, work.c_str(), 0));
    wchar_t text[64];
    uint32_t size = sizeof text;
    ASSERT_TRUE(key.GetString(L"AppClassName", text, &size));
    EXPECT_STREQ(L"QelA;QelB", text);
    size = sizeof text;
    ASSERT_TRUE(key.GetString(L"AppExe", text, &size));
    EXPECT_STREQ(L"qelwork;qelwork2", text);
    ASSERT_EQ(2u, osd.m_AppProfiles.size());
    const CQelOSDApp& saved = *osd.m_AppProfiles[1];
    EXPECT_EQ(1, saved.m_lId);
    EXPECT_EQ(1u, saved.m_bUserProfile);
    EXPECT_EQ(L"LINUXAPPPROFILES\\WORK", saved.m_KeyText);
    EXPECT_EQ(record.classNames, saved.m_ClassNames);
    EXPECT_EQ(L"/usr/bin/qelwork", saved.m_Path);

    // Nothing is written for no record, no name, a nested name, a name whose nul would end the
    // path at the list's own key, or a text the loader would lose.
    SOSDAppRecord unnamed = record;
    unnamed.friendlyName.clear();
    SOSDAppRecord nested = record;
    nested.friendlyName = L"A\\B";
    SOSDAppRecord cut = record;
    cut.friendlyName = std::wstring(L"\0Cut", 4);
    SOSDAppRecord longPath = record;
    longPath.friendlyName = L"Long";
    longPath.path = std::wstring(1024, L'p');
    SOSDAppRecord cutPath = record;
    cutPath.friendlyName = L"CutPath";
    cutPath.path = std::wstring(L"/usr\0/bin", 9);
    for (const SOSDAppRecord* bad :
         std::vector<const SOSDAppRecord*>{nullptr, &unnamed, &nested, &cut, &longPath, &cutPath})
        EXPECT_EQ(0, osd.SaveAppProfile(bad));
    EXPECT_EQ(2u, osd.m_AppProfiles.size());
    EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kUserProfiles + L"\\Long", L"AppFriendlyName"));
    EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kUserProfiles, L"AppFriendlyName"));
    EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kUserProfiles + L"\\CutPath", L"AppFriendlyName"));
}

TEST_F(AppProfilesTest, DeletingRemovesOnlyTheUserProfilesOwnKeysAndLevels)
{
    // A key name with "$" and "^" parts: the OSD key uses the bare name, the chains the full one.
    const char* keyName = "$1$^Knapdeck^QelTouchPadPS2_01";
    const std::wstring chainName = L"$1$^Knapdeck^QelTouchPadPS2_01";
    MachineProfiles({{L"Machine", L"QelMachine"}});
    // "Other" is the subkey of a profile whose friendly name is "Shared"; "Shared" is another's.
    SetText(HKEY_CURRENT_USER, kUserProfiles + L"\\Other", L"AppFriendlyName", L"Shared");
    SetText(HKEY_CURRENT_USER, kUserProfiles + L"\\Shared", L"AppFriendlyName", L"Kept");
    for (const std::wstring& base : {kZoneConfig, kPlugInConfig})
        for (const wchar_t* profile : {L"Other", L"Shared"})
            SetValue(HKEY_CURRENT_USER, base + L"\\" + chainName + L"\\LinuxAppProfiles\\" + profile + L"\\Zone",
                     L"ActionType", 3);
    COSDManager& osd = MakeDevice(keyName);
    ASSERT_EQ(4u, osd.m_AppProfiles.size());
    ASSERT_EQ(L"Shared", osd.m_AppProfiles[2]->m_FriendlyName);

    // The default and the machine profiles are not the user's to delete; nor an unknown id.
    for (int32_t id : {0, 1, 9, -1})
        EXPECT_EQ(0, osd.DeleteAppProfile(id)) << id;
    EXPECT_EQ(4u, osd.m_AppProfiles.size());

    osd.m_lAppliedProfile = 3;
    ASSERT_EQ(1, osd.DeleteAppProfile(2));
    EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, kUserProfiles + L"\\Other", L"AppFriendlyName"));
    EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, kUserProfiles + L"\\Shared", L"AppFriendlyName"));
    for (const std::wstring& base : {kZoneConfig, kPlugInConfig})
    {
        const std::wstring levels = base + L"\\" + chainName + L"\\LinuxAppProfiles\\";
        EXPECT_FALSE(HasValue(HKEY_CURRENT_USER, levels + L"Other\\Zone", L"ActionType")) << base;
        EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, levels + L"Shared\\Zone", L"ActionType")) << base;
    }
    // The others keep their ids; the count and the applied profile stay.
    ASSERT_EQ(3u, osd.m_AppProfiles.size());
    EXPECT_EQ(3, osd.m_AppProfiles[2]->m_lId);
    EXPECT_EQ(4u, osd.m_ulProfileCount);
    EXPECT_EQ(3, osd.m_lAppliedProfile);
    EXPECT_EQ(0, osd.DeleteAppProfile(2));
}

TEST_F(AppProfilesTest, TheHoldPropertyForgetsTheAppliedProfileAndTheTrackedWindow)
{
    m_Engine.GetDeviceList().Clear();
    SetValue(HKEY_LOCAL_MACHINE, kFamily, L"OSDSupported", 1);
    SetText(HKEY_LOCAL_MACHINE, kMachineProfiles + L"\\A", L"AppClassName", L"QelA");
    COSDManager& osd = MakeDevice();
    Device* device = m_pDevice.release();
    m_Engine.GetDeviceList().Add(device);
    CManagedPointingDeviceList& list = m_Engine.GetDeviceList();

    // Select and hold through the properties; releasing the hold forgets.
    ASSERT_EQ(1, list.SetZoneProperty(3, 0x260000, 1));
    EXPECT_EQ(1, osd.m_lAppliedProfile);
    osd.m_bResolvePending = 0;
    osd.m_ullLastTrackedWindow = 0x1234;
    ASSERT_EQ(1, list.SetZoneProperty(3, 0x290000, 1));
    EXPECT_EQ(1, device->m_bAppProfileHold);
    EXPECT_EQ(1, osd.m_lAppliedProfile);
    ASSERT_EQ(1, list.SetZoneProperty(3, 0x290000, 0));
    EXPECT_EQ(0, device->m_bAppProfileHold);
    EXPECT_EQ(-1, osd.m_lAppliedProfile);
    EXPECT_EQ(1, osd.m_bResolvePending);
    EXPECT_EQ(0u, osd.m_ullLastTrackedWindow);

    // Without OSD support bit 0 the hold is not taken.
    osd.m_ulOSDSupported = 2;
    list.SetZoneProperty(3, 0x290000, 1);
    EXPECT_EQ(0, device->m_bAppProfileHold);
    m_Engine.GetDeviceList().Clear();
}
