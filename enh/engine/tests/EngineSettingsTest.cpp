// The engine's start values, the driver upgrade, the zone value conversion and the engine's
// settings, on the shipped machine data without a driver: the start's steps that need none run as
// they would, and the device list stays empty.
#include "EngineStartFixture.h"

#include "ProfileManager.h"
#include "RecordingDevice.h"

#include <filesystem>
#include <functional>

namespace
{
const char* const kEnh = "Software\\Qelvaro\\RavlinEnh";
const char* const kEnhLinux = "Software\\Qelvaro\\RavlinEnh\\Linux";
const char* const kCpl = "Software\\Qelvaro\\RavlinCpl";
const char* const kZoneConfig = "Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
constexpr uint32_t kDriverVersion = 0x11000501;
}  // namespace

class EngineSettingsTest : public EngineStartTest
{
protected:
    // The shipped machine data again, with the user's hive empty.
    void FreshHives()
    {
        ForgetEngine();
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        WriteWholeFile(m_sUserHive, "");
        ReloadHive();
    }
};

// ---- Start values ----

TEST_F(EngineSettingsTest, StartValuesComeFromTheMachineKeyOrKeepTheirDefaults)
{
    struct SCase
    {
        const char* what;
        std::function<void(EngineSettingsTest&)> arrange;
        std::function<void(CTestEngine&)> check;
    };
    const SCase cases[] = {
        {"shipped values", [](EngineSettingsTest&) {},
         [](CTestEngine& e) {
             EXPECT_EQ(1u, e.m_ulFirstOnOffSeen);
             EXPECT_EQ(0u, e.m_ulIgnoreFirstOnOff);
             EXPECT_EQ(0u, e.CursorIconOnOff());
             EXPECT_EQ(1u, e.m_ulSwapEdgePullsForRTL);
             EXPECT_EQ(0u, e.m_ulAutoRotation);
             EXPECT_EQ(0u, e.m_ulScrollMethod);
             EXPECT_EQ(1000u, e.m_ulScrollMethodSpeed);
             EXPECT_EQ(2u, e.m_ulUIStyle);
             EXPECT_EQ(nullptr, e.OrvaneZoom());
         }},
        {"ignore the first on/off", [](EngineSettingsTest& t) { t.SetMachineValue(kEnh, "IgnoreFirstTPOnOffOSDAfterSessionChange", 1); },
         [](CTestEngine& e) {
             EXPECT_EQ(1u, e.m_ulIgnoreFirstOnOff);
             EXPECT_EQ(0u, e.m_ulFirstOnOffSeen);
         }},
        {"no ignore value", [](EngineSettingsTest& t) { t.RemoveMachineValue("IgnoreFirstTPOnOffOSDAfterSessionChange"); },
         [](CTestEngine& e) { EXPECT_EQ(1u, e.m_ulFirstOnOffSeen); }},
        {"cursor icon set", [](EngineSettingsTest& t) { t.SetMachineValue(kEnh, "ChangeCursorIconDuringTPONOFF", 1); },
         [](CTestEngine& e) { EXPECT_EQ(1u, e.CursorIconOnOff()); }},
        {"no cursor icon value keeps the member",
         [](EngineSettingsTest& t) {
             t.RemoveMachineValue("ChangeCursorIconDuringTPONOFF");
             t.Engine().SetCursorIconOnOff(7);
         },
         [](CTestEngine& e) { EXPECT_EQ(7u, e.CursorIconOnOff()); }},
        {"no swap value", [](EngineSettingsTest& t) { t.RemoveMachineValue("SwapLeftRightEdgePullZoneIfLanguageIsRTL"); },
         [](CTestEngine& e) { EXPECT_EQ(1u, e.m_ulSwapEdgePullsForRTL); }},
        {"swap off", [](EngineSettingsTest& t) { t.SetMachineValue(kEnh, "SwapLeftRightEdgePullZoneIfLanguageIsRTL", 0); },
         [](CTestEngine& e) { EXPECT_EQ(0u, e.m_ulSwapEdgePullsForRTL); }},
        {"rotation from the machine", [](EngineSettingsTest& t) { t.SetMachineValue(kEnh, "AutoRotationFlag", 3); },
         [](CTestEngine& e) { EXPECT_EQ(3u, e.m_ulAutoRotation); }},
        {"rotation of the user first",
         [](EngineSettingsTest& t) {
             t.SetMachineValue(kEnh, "AutoRotationFlag", 3);
             t.SetUserValue(kEnh, "AutoRotationFlag", 5);
         },
         [](CTestEngine& e) { EXPECT_EQ(5u, e.m_ulAutoRotation); }},
        {"no rotation value", [](EngineSettingsTest& t) { t.RemoveMachineValue("AutoRotationFlag"); },
         [](CTestEngine& e) { EXPECT_EQ(0u, e.m_ulAutoRotation); }},
        {"scroll method and speed",
         [](EngineSettingsTest& t) {
             t.SetMachineValue(kEnh, "ScrollMethod", 2);
             t.SetMachineValue(kEnh, "QelvaroScrollMethodSpeedFactor", 1500);
         },
         [](CTestEngine& e) {
             EXPECT_EQ(2u, e.m_ulScrollMethod);
             EXPECT_EQ(1500u, e.m_ulScrollMethodSpeed);
         }},
        {"no speed value", [](EngineSettingsTest& t) { t.RemoveMachineValue("QelvaroScrollMethodSpeedFactor"); },
         [](CTestEngine& e) { EXPECT_EQ(1000u, e.m_ulScrollMethodSpeed); }},
        {"style 9084", [](EngineSettingsTest& t) { t.SetMachineValue(kCpl, "UIStyle", 9084); },
         [](CTestEngine& e) {
             EXPECT_EQ(9084u, e.m_ulUIStyle);
             ASSERT_NE(nullptr, e.OrvaneZoom());
             EXPECT_EQ(e.OrvaneZoom(), e.GetPluginAction()->GetOrvaneZoom());
         }},
        {"style 9085", [](EngineSettingsTest& t) { t.SetMachineValue(kCpl, "UIStyle", 9085); },
         [](CTestEngine& e) { EXPECT_NE(nullptr, e.GetPluginAction()->GetOrvaneZoom()); }},
        {"style 2", [](EngineSettingsTest& t) { t.SetMachineValue(kCpl, "UIStyle", 2); },
         [](CTestEngine& e) {
             EXPECT_EQ(2u, e.m_ulUIStyle);
             EXPECT_EQ(nullptr, e.GetPluginAction()->GetOrvaneZoom());
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        FreshHives();
        c.arrange(*this);
        ASSERT_EQ(1, Engine().Initialize());
        c.check(Engine());
    }
}

// ---- Driver upgrade ----

TEST_F(EngineSettingsTest, ANewDriverClearsTheUsersSettingsOnlyWhenTheMachineAsksAndTheVersionCouldBeRead)
{
    struct SCase
    {
        const char* what;
        int64_t stored;  // -1: no "DriverVersion"
        uint32_t deleteOnUpgrade;
        bool unreadable;
        bool deleted;
        int64_t versionAfter;
    };
    const SCase cases[] = {
        {"new version", 0x10000000, 1, false, true, kDriverVersion},
        {"first start", -1, 1, false, true, kDriverVersion},
        {"same version", kDriverVersion, 1, false, false, kDriverVersion},
        {"not asked", 0x10000000, 0, false, false, 0x10000000},
        {"version unreadable", 0x10000000, 1, true, false, 0x10000000},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        FreshHives();
        SetMachineValue(kEnh, "DeleteUserSettingsOnUpgrade", c.deleteOnUpgrade);
        SetUserValue("Software\\Qelvaro\\RavlinCpl", "Marker", 1);
        SetUserValue(kEnh, "Marker", 2);
        if (c.stored >= 0)
            SetUserValue(kEnh, "DriverVersion", static_cast<uint32_t>(c.stored));
        if (c.unreadable)
            Engine().m_pAPI->m_Unreadable.insert(CRavlinEnh::kDriverVersionProperty);
        ASSERT_EQ(1, Engine().Initialize());
        EXPECT_EQ(c.deleted ? -1 : 1, Value(HKEY_CURRENT_USER, "Software\\Qelvaro\\RavlinCpl", "Marker"));
        EXPECT_EQ(c.deleted ? -1 : 2, Value(HKEY_CURRENT_USER, kEnh, "Marker"));
        EXPECT_EQ(c.versionAfter, Value(HKEY_CURRENT_USER, kEnh, "DriverVersion"));
    }
}

// ---- Zone values ----

TEST_F(EngineSettingsTest, StoredZoneValuesBecomeUserZoneFlagsOnceInTheStoredFile)
{
    const std::string a = std::string(kZoneConfig) + "\\Pad";
    const std::string nested = a + "\\Corner\\Deep";
    const std::string b = std::string(kZoneConfig) + "\\Stick";
    const std::string c = std::string(kZoneConfig) + "\\Bar";
    SetUserValue(kZoneConfig, "ConfigFlags", 0xFFFF);
    SetUserValue(a, "ConfigFlags", 0xFFFF);
    SetUserValue(nested, "ConfigFlags", 0x12345);
    // A value before "ConfigFlags" in the key: the walk stands on "ConfigFlags" when it is taken.
    SetUserValue(b, "Alpha", 1);
    SetUserValue(b, "ConfigFlags", 0x0F0F);
    SetUserValue(c, "Other", 3);

    ASSERT_EQ(1, Engine().Initialize());
    ForgetEngine();
    // What the file holds, as the next process reads it.
    ReloadHive();
    EXPECT_EQ(0xF6FF, Value(HKEY_CURRENT_USER, a, "UserZoneFlags"));
    EXPECT_EQ(-1, Value(HKEY_CURRENT_USER, a, "ConfigFlags"));
    EXPECT_EQ(0x2245, Value(HKEY_CURRENT_USER, nested, "UserZoneFlags"));
    EXPECT_EQ(-1, Value(HKEY_CURRENT_USER, nested, "ConfigFlags"));
    EXPECT_EQ(0x060F, Value(HKEY_CURRENT_USER, b, "UserZoneFlags"));
    EXPECT_EQ(-1, Value(HKEY_CURRENT_USER, b, "ConfigFlags"));
    EXPECT_EQ(1, Value(HKEY_CURRENT_USER, b, "Alpha"));
    EXPECT_EQ(-1, Value(HKEY_CURRENT_USER, c, "UserZoneFlags"));
    EXPECT_EQ(3, Value(HKEY_CURRENT_USER, c, "Other"));
    // The key itself is not below itself.
    EXPECT_EQ(0xFFFF, Value(HKEY_CURRENT_USER, kZoneConfig, "ConfigFlags"));
    EXPECT_EQ(1, Value(HKEY_CURRENT_USER, kZoneConfig, "IsUsingZoneFlags"));

    // Converted once: a later start leaves stored zone values alone.
    SetUserValue(c, "ConfigFlags", 0xFFFF);
    ASSERT_EQ(1, Engine().Initialize());
    EXPECT_EQ(0xFFFF, Value(HKEY_CURRENT_USER, c, "ConfigFlags"));
    EXPECT_EQ(-1, Value(HKEY_CURRENT_USER, c, "UserZoneFlags"));
}

// ---- Load, persist, restore ----

TEST_F(EngineSettingsTest, SettingsAreReadFromTheUserThenLinuxThenTheMachineLevel)
{
    struct SCase
    {
        const char* what;
        int64_t user;
        int64_t linuxLevel;
        uint32_t machine;
        bool withUserLevel;
        uint32_t expected;
    };
    const SCase cases[] = {
        {"machine only", -1, -1, 4, true, 4},
        {"Linux before the machine", -1, 5, 4, true, 5},
        {"user before both", 6, 5, 4, true, 6},
        {"user level not asked", 6, 5, 4, false, 5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        FreshHives();
        SetMachineValue(kEnh, "ShowTips", c.machine);
        if (c.linuxLevel >= 0)
            SetMachineValue(kEnhLinux, "ShowTips", static_cast<uint32_t>(c.linuxLevel));
        if (c.user >= 0)
            SetUserValue(kEnh, "ShowTips", static_cast<uint32_t>(c.user));
        SetUserValue(kEnh, "TrayIcon", 0x21);
        Engine().TakeActions();
        EXPECT_EQ(1, Engine().LoadSettings(c.withUserLevel));
        EXPECT_EQ(c.expected, Engine().m_ulShowTips);
        // The tray's mode through the same levels: the user's, else the shipped static icon.
        EXPECT_EQ(c.withUserLevel ? 0x21u : 0x01u, Engine().GetTrayAction()->GetTrayIcon());
    }

    // Missing everywhere: the defaults.
    FreshHives();
    RemoveMachineValue("ShowTips");
    RemoveMachineValue("ShowStrainslateErrorsDlg");
    Engine().m_ulShowTips = 9;
    Engine().m_ulShowStrainslateErrors = 9;
    Engine().TakeActions();
    EXPECT_EQ(1, Engine().LoadSettings(true));
    EXPECT_EQ(0u, Engine().m_ulShowTips);
    EXPECT_EQ(1u, Engine().m_ulShowStrainslateErrors);

    // Without its actions the values are read, but the load as a whole fails.
    FreshHives();
    SetMachineValue(kEnh, "ShowTips", 3);
    EXPECT_EQ(0, Engine().LoadSettings(true));
    EXPECT_EQ(3u, Engine().m_ulShowTips);

    // No machine key: nothing is read.
    FreshHives();
    RemoveMachineKey(kEnh);
    SetUserValue(kEnh, "ShowTips", 8);
    Engine().TakeActions();
    EXPECT_EQ(0, Engine().LoadSettings(true));
    EXPECT_EQ(0u, Engine().m_ulShowTips);
}

TEST_F(EngineSettingsTest, PersistingWritesTheUsersKeyAndFileAndMarksTheProfileOnlyWhenAllSucceeded)
{
    CProfileManager::GetInstance()->SetSettingsChanged(0);
    Engine().TakeActions();
    Engine().m_ulShowTips = 1;
    Engine().m_ulShowStrainslateErrors = 0;
    ASSERT_EQ(1, Engine().GetTrayAction()->SetTrayIcon(0x20));
    ASSERT_EQ(1, Engine().GetScrollAction()->SetGlobalScrollingConfig(0x809));
    EXPECT_EQ(1, Engine().PersistState());
    EXPECT_EQ(1, CProfileManager::GetInstance()->GetSettingsChanged());

    ReloadHive();
    EXPECT_EQ(1, Value(HKEY_CURRENT_USER, kEnh, "ShowTips"));
    EXPECT_EQ(0, Value(HKEY_CURRENT_USER, kEnh, "ShowStrainslateErrorsDlg"));
    EXPECT_EQ(0x20, Value(HKEY_CURRENT_USER, kEnh, "TrayIcon"));
    EXPECT_EQ(0x809, Value(HKEY_CURRENT_USER, kEnh, "GlobalScrollingConfig"));
    EXPECT_EQ(17, Value(HKEY_CURRENT_USER, kEnh, "DisableIntPDFeature"));

    // The user's file cannot be written: 0, and the profile is not marked.
    CProfileManager::GetInstance()->SetSettingsChanged(0);
    std::filesystem::remove(m_sUserHive);
    std::filesystem::create_directory(m_sUserHive);
    EXPECT_EQ(0, Engine().PersistState());
    EXPECT_EQ(0, CProfileManager::GetInstance()->GetSettingsChanged());
    // Without its actions the values written are not all of them.
    std::filesystem::remove(m_sUserHive);
    ForgetEngine();
    EXPECT_EQ(0, Engine().PersistState());
    EXPECT_EQ(0, CProfileManager::GetInstance()->GetSettingsChanged());
}

TEST_F(EngineSettingsTest, RestoringReadsTheUsersFileAgainAndAFileThatDoesNotReloadChangesNothing)
{
    Engine().TakeActions();
    ASSERT_EQ(1, Engine().LoadSettings(true));
    EXPECT_EQ(0u, Engine().m_ulShowTips);

    // A value changed in the file, not in memory, is seen.
    WriteWholeFile(m_sUserHive, ReadWholeFile(m_sUserHive) + "HKCU," + kEnh + ",ShowTips,0x00010001,1\n");
    EXPECT_EQ(1, Engine().RestoreState(true));
    EXPECT_EQ(1u, Engine().m_ulShowTips);

    // A file that does not read: 0, and the engine's settings stay.
    std::filesystem::remove(m_sUserHive);
    std::filesystem::create_directory(m_sUserHive);
    Engine().m_ulShowTips = 7;
    EXPECT_EQ(0, Engine().RestoreState(true));
    EXPECT_EQ(7u, Engine().m_ulShowTips);
}

TEST_F(EngineSettingsTest, TheDriverLoadsItsStateAfterTheUsersHiveIsThereOrItsDefaultsWithoutWaiting)
{
    Engine().TakeActions();
    CTrace::Clear();
    EXPECT_EQ(1, Engine().RestoreDriverState(false));
    EXPECT_EQ(std::vector<std::string>{"broadcast 0x8000201C"}, CTrace::Entries());

    CTrace::Clear();
    EXPECT_EQ(1, Engine().RestoreDriverState(true, 3, 1));
    EXPECT_EQ(std::vector<std::string>{"broadcast 0x80002010"}, CTrace::Entries());

    // No user hive at all: the tries run out, the driver is asked all the same, nothing reloads.
    delete CRegistryHive::s_pcRegistryHive;
    CRegistryHive::s_pcRegistryHive = nullptr;
    CTrace::Clear();
    EXPECT_EQ(0, Engine().RestoreDriverState(true, 3, 1));
    EXPECT_EQ(std::vector<std::string>{"broadcast 0x80002010"}, CTrace::Entries());
}

// ---- Exit ----

TEST_F(EngineSettingsTest, AtExitTheSticksStillListedLoseOptionBit0x40)
{
    struct SDevice
    {
        int type;
        int connection;
        int bits;
        int expected;
    };
    const SDevice devices[] = {{5, 0, 0x41, 0x01}, {5, 3, 0xC0, 0x80}, {4, 0, 0x40, 0x40}, {2, 0, 0x40, 0x40}};
    std::vector<CRecordingDevice*> objects;
    int handle = 1;
    for (const SDevice& d : devices)
    {
        CRecordingDevice* object = CRecordingDevice::Create();
        object->AddRef();
        object->m_Values[CManagedPointingDevice::kHandleProperty] = handle++;
        object->m_Values[CManagedPointingDevice::kTypeProperty] = d.type;
        object->m_Values[CManagedPointingDevice::kConnectionProperty] = d.connection;
        object->m_Values[CRavlinEnh::kOptionBitsProperty] = d.bits;
        Engine().GetDeviceList().Add(new CManagedPointingDevice(object));
        objects.push_back(object);
    }
    ForgetEngine();
    // The first stick of each connection kind (type 5 before type 4); touchpads are left alone.
    for (size_t i = 0; i < objects.size(); ++i)
    {
        EXPECT_EQ(devices[i].expected, objects[i]->m_Values[CRavlinEnh::kOptionBitsProperty]) << i;
        objects[i]->Release();
    }
}
