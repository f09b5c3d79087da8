// One device's table of bindings over hive files in the test's root: device key names, the
// configuration levels, reading and writing the zone bindings, and the lookups by zone.
#include "ActivePlugIn.h"
#include "PlugInHiveFixture.h"
#include "RegistryKey.h"
#include "TouchPadPlugIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace
{
std::vector<std::pair<uint32_t, uint64_t>> g_Messages;

int64_t RecordMessage(void*, uint32_t message, uint64_t wParam, int64_t)
{
    g_Messages.push_back({message, wParam});
    return 0;
}
void* const kCallback = reinterpret_cast<void*>(&RecordMessage);

const char kDefaults[] = "SOFTWARE\\Qelvaro\\Ravlin\\Defaults";
const char kProduct[] = "SOFTWARE\\Qelvaro\\Ravlin";

class TouchPadPlugInsTest : public PlugInHiveTest
{
protected:
    void SetUp() override
    {
        CActivePlugIn::s_dwStartTimeout = 0;
        g_Messages.clear();
    }

    int InitTable(const wchar_t* name = L"QelTouchPadPS2_01")
    {
        return m_pTable->Init(1, 4, name);
    }

    CActivePlugIn& Zone(uint32_t zone) { return *m_pTable->GetZonePlugIn(zone); }

    std::unique_ptr<CTouchPadPlugIns> m_pTable{new CTouchPadPlugIns};
};
}  // namespace

TEST_F(TouchPadPlugInsTest, ConfigurationLevelsAreSearchedFromTheUsersDeviceDown)
{
    // One value at each level; level i is named by its position in the search order.
    struct
    {
        HKEY root;
        std::string path;
    } levels[] = {
        {HKEY_CURRENT_USER, std::string(kProduct) + "\\QelTouchPadPS2_01\\Area"},
        {HKEY_LOCAL_MACHINE, std::string(kProduct) + "\\QelTouchPad\\Area"},
        {HKEY_LOCAL_MACHINE, std::string(kProduct) + "\\TouchPad\\Area"},
        {HKEY_LOCAL_MACHINE, std::string(kDefaults) + "\\Area"},
        {HKEY_CURRENT_USER, std::string(kProduct) + "\\QelTouchPadPS2_01\\Sub"},
        {HKEY_LOCAL_MACHINE, std::string(kDefaults) + "\\QelTouchPad\\Sub"},
        {HKEY_LOCAL_MACHINE, std::string(kDefaults) + "\\TouchPad\\Sub"},
        {HKEY_LOCAL_MACHINE, std::string(kDefaults) + "\\Sub"},
    };
    ASSERT_EQ(1, InitTable());
    // The hive with the levels from..7 only: machine levels from the file, user levels set.
    auto loadLevels = [&](size_t from) {
        std::string lines;
        for (size_t j = from; j < 8; ++j)
            if (levels[j].root == HKEY_LOCAL_MACHINE)
                lines += HiveNumber(levels[j].path, "Probe", static_cast<uint32_t>(j + 1));
        LoadHive(lines);
        for (size_t j = from; j < 8; ++j)
        {
            if (levels[j].root == HKEY_CURRENT_USER)
            {
                ASSERT_EQ(1, CRegistryKey(levels[j].root, CharToTstring(levels[j].path.c_str()).c_str(), 1)
                                 .SetDWORD(L"Probe", static_cast<uint32_t>(j + 1)));
            }
        }
    };
    for (size_t i = 0; i < 8; ++i)
    {
        loadLevels(i);
        CMultiLevelRegistryKey key;
        m_pTable->LoadConfigurationArea(key, 1, L"Area", L"Sub");
        uint32_t value = 0;
        ASSERT_EQ(1, key.GetDWORD(L"Probe", &value)) << i;
        EXPECT_EQ(i + 1, value);
    }
    // Without the user flag only the six machine levels; without a sub path only the area's.
    loadLevels(0);
    CMultiLevelRegistryKey all, machine, areaOnly;
    m_pTable->LoadConfigurationArea(all, 1, L"Area", L"Sub");
    m_pTable->LoadConfigurationArea(machine, 0, L"Area", L"Sub");
    m_pTable->LoadConfigurationArea(areaOnly, 1, L"Area", nullptr);
    EXPECT_EQ(8, all.GetCount());
    EXPECT_EQ(6, machine.GetCount());
    EXPECT_EQ(4, areaOnly.GetCount());
    uint32_t value = 0;
    ASSERT_EQ(1, machine.GetDWORD(L"Probe", &value));
    EXPECT_EQ(2u, value);
    // A device whose short name is its class gets no short levels.
    std::unique_ptr<CTouchPadPlugIns> plain(new CTouchPadPlugIns);
    ASSERT_EQ(1, plain->Init(2, 4, L"TouchPad"));
    CRegistryKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Qelvaro\\Ravlin\\TouchPad\\Area", 1).SetDWORD(L"Probe", 3);
    CMultiLevelRegistryKey plainKey;
    plain->LoadConfigurationArea(plainKey, 0, L"Area", L"Sub");
    EXPECT_EQ(4, plainKey.GetCount());
}

TEST_F(TouchPadPlugInsTest, ZonesBindFromTheirValuesAndMissingOnesSwitchOff)
{
    const std::string defaults = kDefaults;
    LoadHive(PlugInLines("Zoom", {2, 3}) + HiveText(defaults, "PressToSelectPlugInID", "Zoom") +
             HiveNumber(defaults, "PressToSelectPlugInActionID", 2) + HiveText(defaults, "LeftButtonPlugInID", "") +
             HiveNumber(defaults, "LeftButtonPlugInActionID", 2) + HiveText(defaults, "RightButtonPlugInID", "Zoom") +
             HiveText(defaults, "Button4PlugInID", "Absent") + HiveNumber(defaults, "Button4PlugInActionID", 1));
    ASSERT_EQ(1, Zone(TP_ZoneID_StickTap).SetHwnd(kCallback));
    Zone(TP_ZoneID_LeftButton).m_eZone = TP_ZoneID_LeftButton;
    Zone(TP_ZoneID_RightButton).m_eZone = TP_ZoneID_RightButton;
    // A plug-in that is not in the registry fails the table.
    EXPECT_EQ(0, InitTable());
    CActivePlugIn& stick = Zone(TP_ZoneID_StickTap);
    EXPECT_EQ(TP_ZoneID_StickTap, stick.m_eZone);
    EXPECT_STREQ(L"Zoom", stick.PlugInName());
    EXPECT_EQ(2u, stick.m_dwActionID);
    EXPECT_EQ(1u, static_cast<uint32_t>(stick.m_eActivationType));
    EXPECT_EQ(500u, stick.m_dwHoldInterval);
    EXPECT_EQ(kCallback, stick.GetOwnCallback());
    for (uint32_t zone : {TP_ZoneID_LeftButton, TP_ZoneID_RightButton, TP_ZoneID_Button4})
        EXPECT_EQ(0u, Zone(zone).m_eZone) << zone;
    EXPECT_TRUE(g_Messages.empty());
    EXPECT_EQ(1, m_pTable->m_nDevice);
    EXPECT_EQ(4u, m_pTable->m_dwDeviceType);

    // Device -1 only marks the table unused.
    ASSERT_EQ(1, m_pTable->Init(-1, 0, nullptr));
    EXPECT_EQ(TP_ZoneID_StickTap, stick.m_eZone);
    EXPECT_STREQ(L"QelTouchPadPS2_01", m_pTable->m_szDeviceName);

    // A device name too long for the field is cut to 31 characters, and read from that key.
    const std::wstring longName = L"QelTouchPadVeryLongDeviceName_With_PS2_01";
    ASSERT_EQ(1, CRegistryKey(HKEY_CURRENT_USER, (L"SOFTWARE\\Qelvaro\\Ravlin\\" + longName.substr(0, 31)).c_str(), 1)
                     .SetString(L"Button4PlugInID", L"Zoom"));
    ASSERT_EQ(1, m_pTable->Init(1, 4, longName.c_str()));
    EXPECT_EQ(longName.substr(0, 31), m_pTable->m_szDeviceName);
    EXPECT_EQ(TP_ZoneID_Button4, Zone(TP_ZoneID_Button4).m_eZone);
}

TEST_F(TouchPadPlugInsTest, ReInitZonesReplacesTheAreaAndRereadsOnlyWhatTheFlagsSay)
{
    const std::string area = std::string(kDefaults) + "\\Area";
    LoadHive(PlugInLines("Zoom", {2}) + HiveText(area, "LeftButtonPlugInID", "Zoom") +
             HiveNumber(area, "LeftButtonPlugInActionID", 2));
    ASSERT_EQ(1, InitTable());
    EXPECT_EQ(0u, Zone(TP_ZoneID_LeftButton).m_eZone);
    ASSERT_EQ(1, Zone(TP_ZoneID_RightButton).Init(1, TP_ZoneID_RightButton, L"Zoom", 2, 0, nullptr,
                                                  EPluginZoneType_Rectangle, static_cast<EPluginActivationType>(1),
                                                  0, 500));
    ASSERT_EQ(1, Zone(TP_ZoneID_RightButton).SetHwnd(kCallback));

    EXPECT_EQ(1, m_pTable->ReInitZones(1, 0, L"Area", -1));
    EXPECT_STREQ(L"Area", m_pTable->m_szConfigName);
    EXPECT_EQ(TP_ZoneID_RightButton, Zone(TP_ZoneID_RightButton).m_eZone);
    EXPECT_EQ(0u, Zone(TP_ZoneID_LeftButton).m_eZone);
    EXPECT_TRUE(g_Messages.empty());

    const std::wstring tooLong(1024, L'a');
    EXPECT_EQ(1, m_pTable->ReInitZones(1, 0, tooLong.c_str(), -1));
    EXPECT_STREQ(L"", m_pTable->m_szConfigName);
    const std::wstring longest(1023, L'a');
    EXPECT_EQ(1, m_pTable->ReInitZones(1, 0, longest.c_str(), -1));
    EXPECT_EQ(longest, m_pTable->m_szConfigName);

    // Flag 8: the running binding is stopped, all are switched off and read from the new area.
    EXPECT_EQ(1, m_pTable->ReInitZones(1, 8, L"Area", -1));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint64_t>>{{PLUGIN_MSG_STOP, TP_ZoneID_RightButton}}), g_Messages);
    EXPECT_EQ(0u, Zone(TP_ZoneID_RightButton).m_eZone);
    EXPECT_EQ(TP_ZoneID_LeftButton, Zone(TP_ZoneID_LeftButton).m_eZone);
}

TEST_F(TouchPadPlugInsTest, WriteConfigPutsTheBindingsUnderTheUsersDeviceKey)
{
    LoadHive(PlugInLines("Zoom", {2, 3}));
    ASSERT_EQ(1, InitTable());
    for (auto zone : {std::make_pair(TP_ZoneID_Button4, 2u), std::make_pair(TP_ZoneID_Button5, 3u)})
        ASSERT_EQ(1, Zone(zone.first).Init(1, zone.first, L"Zoom", zone.second, 0, nullptr, EPluginZoneType_Rectangle,
                                           static_cast<EPluginActivationType>(1), 0, 500));
    ASSERT_EQ(1, m_pTable->WriteConfig());
    ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->StoreToDisk(CRegistryHive::eSaveHiveHKCU));
    std::string hive = ReadWholeFile(m_sUserHive);
    std::transform(hive.begin(), hive.end(), hive.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string key = "HKCU,SOFTWARE\\QELVARO\\RAVLIN\\QELTOUCHPADPS2_01,";
    EXPECT_NE(std::string::npos, hive.find(key + "BUTTON4PLUGINID,0X00000000,\"ZOOM\"")) << hive;
    EXPECT_NE(std::string::npos, hive.find(key + "BUTTON4PLUGINACTIONID,0X00010001,0X00000002")) << hive;
    EXPECT_NE(std::string::npos, hive.find(key + "BUTTON5PLUGINACTIONID,0X00010001,0X00000003")) << hive;
    EXPECT_NE(std::string::npos, hive.find(key + "LEFTBUTTONPLUGINID,0X00000000,\"\"")) << hive;
    EXPECT_EQ(std::string::npos, hive.find(key + "LEFTBUTTONPLUGINACTIONID")) << hive;
}

TEST_F(TouchPadPlugInsTest, LookupsByZone)
{
    LoadHive(PlugInLines("Zoom", {2}));
    ASSERT_EQ(1, InitTable());
    // The handle of a zone map is kept whether or not it is in use.
    EXPECT_EQ(1, m_pTable->RegisterActionHandle(TP_ZoneID_MiddleButton, 77));
    EXPECT_EQ(77u, m_pTable->GetActionHandle(TP_ZoneID_MiddleButton));
    EXPECT_EQ(1, m_pTable->RegisterActionHandle(0x3, 5));
    EXPECT_EQ(0u, m_pTable->GetActionHandle(0x3));
    // A custom-zone handle only while the custom zone is in use.
    EXPECT_EQ(1, m_pTable->RegisterActionHandle(0x10, 9));
    EXPECT_EQ(0u, m_pTable->GetActionHandle(0x10));
    EXPECT_EQ(&m_pTable->m_CustomZonePlugIns[0], m_pTable->GetZonePlugIn(0x10));
    EXPECT_EQ(&m_pTable->m_CustomZonePlugIns[3], m_pTable->GetZonePlugIn(0x3010));
    EXPECT_EQ(&m_pTable->m_GesturePlugIns[1][2], m_pTable->GetZonePlugIn(0x202000));
    EXPECT_EQ(nullptr, m_pTable->GetZonePlugIn(0x3));

    EXPECT_EQ(1, m_pTable->RegisterPlugIn("zoom", nullptr, 0));
    for (uint32_t zone : {TP_ZoneID_LeftButton, TP_ZoneID_RightButton})
        ASSERT_EQ(1, Zone(zone).Init(1, zone, L"Zoom", 2, 0, nullptr, EPluginZoneType_Rectangle,
                                     static_cast<EPluginActivationType>(1), 0, 500));
    EXPECT_EQ(0, m_pTable->RegisterPlugIn("zoom", nullptr, 0));
    EXPECT_EQ(1, m_pTable->RegisterPlugIn("ZOOM", kCallback, 1));
    EXPECT_EQ(&Zone(TP_ZoneID_LeftButton), m_pTable->GetMatching(L"zoom"));
    EXPECT_EQ(nullptr, m_pTable->GetMatching(L"Other"));
    g_Messages.clear();
    EXPECT_EQ(0, m_pTable->SendEvents(0, 1));
    EXPECT_EQ(1, m_pTable->SendEvents(0x3, 1));
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint64_t>>{{PLUGIN_MSG_EVENT_ON, TP_ZoneID_LeftButton},
                                                           {PLUGIN_MSG_EVENT_ON, TP_ZoneID_RightButton}}),
              g_Messages);
    g_Messages.clear();
    EXPECT_EQ(1, m_pTable->ExitAll());
    EXPECT_EQ(2u, g_Messages.size());
}
