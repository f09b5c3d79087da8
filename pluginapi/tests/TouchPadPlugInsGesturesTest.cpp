// The gesture and custom-zone halves of a device's table: their identifiers, the point tests of the
// custom zones, and their bindings read from and written to hive files in the test's root.
#include "ActivePlugIn.h"
#include "OwnCallbackRecorder.h"
#include "PlugInHiveFixture.h"
#include "RavlinAPIHelper.h"
#include "RegistryKey.h"
#include "TouchPadPlugIns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace
{
const EPluginActivationType kHold = static_cast<EPluginActivationType>(2);

// A custom zone switched on by hand, without the plug-in registry.
void SetCustomZone(CActivePlugIn& binding, unsigned number, EPluginZoneType type, EPluginActivationType activation,
                   tagRECT rect = {}, SDonut donut = {}, uint32_t repeat = 0, uint32_t hold = 500)
{
    binding.m_eZone = CRavlinAPIHelper::CustomZoneID(number);
    binding.m_eZoneType = type;
    binding.m_eActivationType = activation;
    binding.m_rcZone = rect;
    binding.m_Donut = donut;
    binding.m_dwRepeatInterval = repeat;
    binding.m_dwHoldInterval = hold;
}

class GestureTableTest : public PlugInHiveTest
{
protected:
    void SetUp() override
    {
        CActivePlugIn::s_dwStartTimeout = 0;
        g_Calls.clear();
    }

    int InitTable() { return m_pTable->Init(1, 4, L"QelTouchPadPS2_01"); }

    // The user's hive as written, upper case.
    std::string StoredUserHive()
    {
        EXPECT_EQ(1, CRegistryHive::s_pcRegistryHive->StoreToDisk(CRegistryHive::eSaveHiveHKCU));
        std::string hive = ReadWholeFile(m_sUserHive);
        std::transform(hive.begin(), hive.end(), hive.begin(), [](unsigned char c) { return std::toupper(c); });
        return hive;
    }

    std::unique_ptr<CTouchPadPlugIns> m_pTable{new CTouchPadPlugIns};
};

const std::string kDefaults = "SOFTWARE\\Qelvaro\\Ravlin\\Defaults";
}  // namespace

TEST(RavlinAPIHelperTest, GestureAndCustomZoneIdentifiers)
{
    EXPECT_EQ(0x101000u, CRavlinAPIHelper::GesturetoZone(1, 0));
    EXPECT_EQ(0x205000u, CRavlinAPIHelper::GesturetoZone(5, 1));
    EXPECT_EQ(0x407000u, CRavlinAPIHelper::GesturetoZone(7, 2));
    // Any set but 1 and 2 is the two-finger one.
    EXPECT_EQ(0x103000u, CRavlinAPIHelper::GesturetoZone(3, 7));
    EXPECT_EQ(5u, CRavlinAPIHelper::ZoneToGesture(0x205000));
    EXPECT_EQ(0u, CRavlinAPIHelper::ZoneToGesture(0x109000));
    EXPECT_EQ(0u, CRavlinAPIHelper::ZoneToGesture(0x3010));
    struct
    {
        uint32_t zone;
        int index;
        unsigned fingers;
    } cases[] = {{0x101000, 0, 2}, {0x205000, 1, 3}, {0x400000, 2, 4}, {0x40, -1, 1}, {0x300000, -1, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.index, CRavlinAPIHelper::FingerIndex(c.zone)) << std::hex << c.zone;
        EXPECT_EQ(c.fingers, CRavlinAPIHelper::ZoneFingers(c.zone)) << std::hex << c.zone;
    }
    EXPECT_EQ(0x10u, CRavlinAPIHelper::CustomZoneID(0));
    EXPECT_EQ(0x3010u, CRavlinAPIHelper::CustomZoneID(3));
    EXPECT_EQ(0xFF010u, CRavlinAPIHelper::CustomZoneID(255));
    EXPECT_EQ(0x10u, CRavlinAPIHelper::CustomZoneID(256));
}

TEST(PtInDonutTest, RadiiAndSectors)
{
    const SDonut whole = {100, 100, 10, 50, 0, 360};
    const SDonut acrossZero = {100, 100, 10, 50, 350, 10};
    const SDonut upperRight = {100, 100, 10, 50, 270, 360};
    const SDonut empty = {100, 100, 10, 50, 90, 90};
    struct
    {
        const SDonut* donut;
        tagPOINT point;
        int inside;
    } cases[] = {
        {&whole, {130, 100}, 1},   {&whole, {100, 100}, 0},      {&whole, {200, 100}, 0},
        {&whole, {110, 100}, 1},   {&whole, {150, 100}, 1},      {&whole, {109, 100}, 0},
        {&acrossZero, {130, 100}, 1}, {&acrossZero, {100, 70}, 0}, {&acrossZero, {100, 130}, 0},
        {&acrossZero, {130, 97}, 1},  {&upperRight, {130, 70}, 1}, {&upperRight, {130, 130}, 0},
        {&empty, {100, 130}, 0},
        // Far enough for the squares to leave 32 bits: still outside.
        {&whole, {100 + 65536, 100}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, CTouchPadPlugIns::PtInDonut(*c.donut, c.point))
            << c.point.x << "," << c.point.y << " in " << c.donut->startAngle << ".." << c.donut->endAngle;
}

TEST(CustomZonePropertyTest, ZonesUnderThePointAnswerByPropertyAndActivation)
{
    std::unique_ptr<CTouchPadPlugIns> table(new CTouchPadPlugIns);
    CActivePlugIn* zones = table->m_CustomZonePlugIns;
    const tagPOINT point = {10, 30};
    auto ask = [&](EPluginActivationType activation, ECustomZonePropertyToGetBy property) {
        return table->FindAndGetCustomZoneProperty(point, activation, property);
    };
    EXPECT_EQ(0u, ask(kTap, ECustomZoneProperty_ZoneID));

    // A zero-width rectangle holds the points of its line, which PtInRect does not.
    SetCustomZone(zones[4], 4, EPluginZoneType_Rectangle, kHold, {10, 20, 10, 40}, {}, 0, 900);
    EXPECT_EQ(0x4010u, ask(kHold, ECustomZoneProperty_ZoneID));
    EXPECT_EQ(900u, ask(kHold, ECustomZoneProperty_HoldInterval));
    EXPECT_EQ(0u, ask(kTap, ECustomZoneProperty_ZoneID));
    // A zero-height one likewise, ends included; off the line nothing.
    EXPECT_EQ(0x4010u, table->FindAndGetCustomZoneProperty({10, 40}, kHold, ECustomZoneProperty_ZoneID));
    SetCustomZone(zones[4], 4, EPluginZoneType_Rectangle, kHold, {0, 30, 10, 30});
    EXPECT_EQ(0x4010u, ask(kHold, ECustomZoneProperty_ZoneID));
    EXPECT_EQ(0u, table->FindAndGetCustomZoneProperty({11, 30}, kHold, ECustomZoneProperty_ZoneID));
    zones[4].m_eZone = 0;

    // Type 2 lies under no point, type 3 under every one.
    SetCustomZone(zones[1], 1, EPluginZoneType_NoArea, kTap);
    EXPECT_EQ(0u, ask(kTap, ECustomZoneProperty_ZoneID));
    SetCustomZone(zones[9], 9, EPluginZoneType_WholePad, kTap, {}, {}, 40);
    EXPECT_EQ(0x9010u, ask(kTap, ECustomZoneProperty_ZoneID));
    EXPECT_EQ(0x9010u, table->FindAndGetCustomZoneProperty({-500, 9000}, kTap, ECustomZoneProperty_ZoneID));

    // The first zone with a non-zero answer wins: zone 2's repeat interval is 0, zone 9 answers.
    SetCustomZone(zones[2], 2, EPluginZoneType_Rectangle, kTap, {0, 0, 50, 50}, {}, 0);
    EXPECT_EQ(0x2010u, ask(kTap, ECustomZoneProperty_ZoneID));
    EXPECT_EQ(40u, ask(kTap, ECustomZoneProperty_RepeatInterval));

    // Activation types combine over every zone under the point, whatever is asked for.
    std::unique_ptr<CTouchPadPlugIns> rings(new CTouchPadPlugIns);
    SetCustomZone(rings->m_CustomZonePlugIns[0], 0, EPluginZoneType_Ring, kTap, {}, {0, 0, 10, 50, 0, 360});
    SetCustomZone(rings->m_CustomZonePlugIns[7], 7, EPluginZoneType_Ring, kHold, {}, {10, 0, 5, 60, 0, 360});
    SetCustomZone(rings->m_CustomZonePlugIns[8], 8, EPluginZoneType_Ring, static_cast<EPluginActivationType>(4), {},
                  {500, 500, 5, 60, 0, 360});
    EXPECT_EQ(3u, rings->FindAndGetCustomZoneProperty({30, 0}, kTap, ECustomZoneProperty_CombinedActivationType));
    EXPECT_EQ(3u, rings->FindAndGetCustomZoneProperty({30, 0}, kHold, ECustomZoneProperty_ActivationType));
    EXPECT_EQ(0u, rings->FindAndGetCustomZoneProperty({30, 0}, kTap, ECustomZoneProperty_None));
    EXPECT_EQ(0u, rings->FindAndGetCustomZoneProperty({30, 0}, kTap, static_cast<ECustomZonePropertyToGetBy>(6)));
    EXPECT_EQ(0x7010u, rings->FindAndGetCustomZoneProperty({30, 0}, kHold, ECustomZoneProperty_ZoneID));
    // A zone of another type than 0 to 3 lies under no point.
    rings->m_CustomZonePlugIns[0].m_eZoneType = static_cast<EPluginZoneType>(4);
    EXPECT_EQ(2u, rings->FindAndGetCustomZoneProperty({30, 0}, kTap, ECustomZoneProperty_ActivationType));
}

TEST_F(GestureTableTest, GesturesAndCustomZonesBindFromTheirValues)
{
    const std::string two = kDefaults + "\\2FingerGestures";
    const std::string three = kDefaults + "\\3FingerGestures";
    const std::string custom = kDefaults + "\\CustomZones";
    auto zone = [&](int i, const char* plugIn) {
        return HiveText(custom, "PlugInID" + std::to_string(i), plugIn) +
               HiveNumber(custom, "ActionID" + std::to_string(i), 1);
    };
    LoadHive(PlugInLines("Zoom", {1, 2}) + HiveText(two, "PlugInID1", "Zoom") + HiveNumber(two, "ActionID1", 2) +
             HiveText(two, "PlugInID2", "") + HiveNumber(two, "ActionID2", 2) + HiveText(three, "PlugInID5", "Zoom") +
             // Type 3 with the defaults of activation and intervals; type 2 with its own.
             zone(0, "Zoom") + HiveNumber(custom, "ZoneType0", 3) + zone(1, "Zoom") +
             HiveNumber(custom, "ZoneType1", 2) + HiveNumber(custom, "ActivationType1", 2) +
             HiveNumber(custom, "RepeatActionTimeInterval1", 30) + HiveNumber(custom, "HoldActionTimeInterval1", 700) +
             // Rectangles and rings need their geometry: missing or empty leaves them off.
             zone(2, "Zoom") + zone(3, "Zoom") + HiveNumber(custom, "ZoneType3", 1) + zone(4, "Zoom") +
             HiveText(custom, "ZoneRECT4", "") + zone(5, "") + HiveNumber(custom, "ZoneType5", 3) +
             HiveText(custom, "PlugInID6", "Zoom") + HiveNumber(custom, "ZoneType6", 3));
    m_pTable->m_CustomZonePlugIns[2].m_eZone = 0x2010;
    ASSERT_EQ(1, InitTable());

    CActivePlugIn& gesture = m_pTable->m_GesturePlugIns[0][1];
    EXPECT_EQ(0x101000u, gesture.m_eZone);
    EXPECT_STREQ(L"Zoom", gesture.PlugInName());
    EXPECT_EQ(2u, gesture.m_dwActionID);
    EXPECT_EQ(1, gesture.m_nDevice);
    for (auto slot : {std::make_pair(0, 0), std::make_pair(0, 2), std::make_pair(1, 5), std::make_pair(2, 1)})
        EXPECT_EQ(0u, m_pTable->m_GesturePlugIns[slot.first][slot.second].m_eZone) << slot.first << "," << slot.second;
    EXPECT_EQ(&gesture, m_pTable->GetGesturePlugIn(1, 0));
    EXPECT_EQ(nullptr, m_pTable->GetGesturePlugIn(8, 0));
    EXPECT_EQ(nullptr, m_pTable->GetGesturePlugIn(1, 3));

    const CActivePlugIn* zones = m_pTable->m_CustomZonePlugIns;
    EXPECT_EQ(0x10u, zones[0].m_eZone);
    EXPECT_EQ(EPluginZoneType_WholePad, zones[0].m_eZoneType);
    EXPECT_EQ(kTap, zones[0].m_eActivationType);
    EXPECT_EQ(0u, zones[0].m_dwRepeatInterval);
    EXPECT_EQ(500u, zones[0].m_dwHoldInterval);
    EXPECT_EQ(0x1010u, zones[1].m_eZone);
    EXPECT_EQ(EPluginZoneType_NoArea, zones[1].m_eZoneType);
    EXPECT_EQ(kHold, zones[1].m_eActivationType);
    EXPECT_EQ(30u, zones[1].m_dwRepeatInterval);
    EXPECT_EQ(700u, zones[1].m_dwHoldInterval);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(0u, zones[i].m_eZone) << i;
    EXPECT_EQ(0x10u, m_pTable->FindAndGetCustomZoneProperty({130, 100}, kTap, ECustomZoneProperty_ZoneID));

    // The defaults come from the machine levels only.
    ASSERT_EQ(1, CRegistryKey(HKEY_CURRENT_USER, L"SOFTWARE\\Qelvaro\\Ravlin\\QelTouchPadPS2_01\\CustomZones", 1)
                     .SetString(L"PlugInID1", L"Other"));
    wchar_t* name = nullptr;
    uint32_t actionId = 0;
    ASSERT_EQ(1, m_pTable->GetZoneDefaultPlugIn(0x1010, &name, &actionId));
    EXPECT_STREQ(L"Zoom", name);
    EXPECT_EQ(1u, actionId);
    ASSERT_EQ(1, m_pTable->GetZoneDefaultPlugIn(0x101000, &name, &actionId));
    EXPECT_EQ(2u, actionId);
    EXPECT_EQ(0, m_pTable->GetZoneDefaultPlugIn(0x105000, &name, &actionId));
    EXPECT_EQ(0, m_pTable->GetZoneDefaultPlugIn(0x109000, &name, &actionId));
}

// A configured rectangle or ring reads its comma-separated geometry from the hive; one that does not
// parse fails the read, as does a zone type above 3.
TEST_F(GestureTableTest, ABadGeometryOrZoneTypeFailsTheCustomZones)
{
    const std::string custom = kDefaults + "\\CustomZones";
    struct
    {
        uint32_t type;
        const char* geometry;
        bool good;
    } cases[] = {{0, "10", false},   {0, "a", false},  {1, "100 100 10 50 0 360", false},
                 {4, "1", false},    {0, "10,20,300,400", true}};
    for (const auto& c : cases)
    {
        LoadHive(PlugInLines("Zoom", {1}) + HiveText(custom, "PlugInID0", "Zoom") + HiveNumber(custom, "ActionID0", 1) +
                 HiveNumber(custom, "ZoneType0", c.type) + HiveText(custom, "ZoneRECT0", c.geometry) +
                 HiveText(custom, "PlugInID9", "Zoom") + HiveNumber(custom, "ActionID9", 1) +
                 HiveNumber(custom, "ZoneType9", 3));
        EXPECT_EQ(c.good ? 1 : 0, m_pTable->Init(1, 4, L"QelTouchPadPS2_01")) << c.type << " " << c.geometry;
        EXPECT_EQ(c.good ? 0x0010u : 0u, m_pTable->m_CustomZonePlugIns[0].m_eZone) << c.geometry;
        EXPECT_EQ(0x9010u, m_pTable->m_CustomZonePlugIns[9].m_eZone) << c.geometry;
        TearDown();
    }
}

TEST_F(GestureTableTest, WritingPutsGesturesUnderTheSetAndBlanksOnlyCustomZonesSomeLevelBinds)
{
    const std::string custom = kDefaults + "\\CustomZones";
    LoadHive(PlugInLines("Zoom", {1, 2}) + HiveText(custom, "PlugInID3", "Zoom") + HiveNumber(custom, "ActionID3", 1) +
             HiveNumber(custom, "ZoneType3", 3));
    ASSERT_EQ(1, m_pTable->ReInitZones(1, 0, L"Area", -1));
    ASSERT_EQ(1, InitTable());
    // Zone 3 bound from the defaults is switched off; zone 5 newly bound.
    EXPECT_EQ(0x3010u, m_pTable->m_CustomZonePlugIns[3].m_eZone);
    m_pTable->m_CustomZonePlugIns[3].m_eZone = 0;
    ASSERT_EQ(1, m_pTable->m_CustomZonePlugIns[5].Init(1, 0x5010, L"Zoom", 2, 0, L"5,6,7,8", EPluginZoneType_Rectangle,
                                                       kHold, 10, 20));
    ASSERT_EQ(1, m_pTable->m_GesturePlugIns[1][6].Init(1, 0x206000, L"Zoom", 1, 0, nullptr, EPluginZoneType_Rectangle,
                                                       kTap, 0, 500));
    ASSERT_EQ(1, m_pTable->WriteConfig());
    const std::string hive = StoredUserHive();
    const std::string device = "HKCU,SOFTWARE\\QELVARO\\RAVLIN\\QELTOUCHPADPS2_01";
    const std::string gestures = device + "\\3FINGERGESTURES,";
    EXPECT_NE(std::string::npos, hive.find(gestures + "PLUGINID6,0X00000000,\"ZOOM\"")) << hive;
    EXPECT_NE(std::string::npos, hive.find(gestures + "ACTIONID6,0X00010001,0X00000001")) << hive;
    EXPECT_NE(std::string::npos, hive.find(gestures + "PLUGINID0,0X00000000,\"\"")) << hive;
    EXPECT_NE(std::string::npos, hive.find(device + "\\2FINGERGESTURES,PLUGINID7,0X00000000,\"\"")) << hive;
    // The area name is not part of the gesture key, but of the custom zones' one.
    EXPECT_EQ(std::string::npos, hive.find(device + "\\AREA\\3FINGERGESTURES")) << hive;
    const std::string zones = device + "\\AREA\\CUSTOMZONES,";
    EXPECT_NE(std::string::npos, hive.find(zones + "PLUGINID5,0X00000000,\"ZOOM\"")) << hive;
    EXPECT_NE(std::string::npos, hive.find(zones + "ACTIONID5,0X00010001,0X00000002")) << hive;
    EXPECT_NE(std::string::npos, hive.find(zones + "PLUGINID3,0X00000000,\"\"")) << hive;
    EXPECT_EQ(std::string::npos, hive.find(zones + "PLUGINID4,")) << hive;
    for (const char* never : {"ZONETYPE", "ACTIVATIONTYPE", "REPEATACTIONTIMEINTERVAL", "HOLDACTIONTIMEINTERVAL",
                              "ZONERECT"})
        EXPECT_EQ(std::string::npos, hive.find(never)) << never;
}

TEST_F(GestureTableTest, TableOperationsReachGesturesAndCustomZones)
{
    LoadHive(PlugInLines("Zoom", {1}));
    ASSERT_EQ(1, InitTable());
    CActivePlugIn& gesture = m_pTable->m_GesturePlugIns[2][3];
    CActivePlugIn& zone = m_pTable->m_CustomZonePlugIns[200];
    ASSERT_EQ(1, gesture.Init(1, 0x403000, L"Zoom", 1, 0, nullptr, EPluginZoneType_Rectangle, kTap, 0, 500));
    ASSERT_EQ(1, zone.Init(1, 0xC8010, L"Zoom", 1, 0, nullptr, EPluginZoneType_WholePad, kTap, 0, 500));
    EXPECT_EQ(&zone, m_pTable->GetMatching(L"ZOOM"));

    // Registration under another case reaches both; a null callback fails it.
    EXPECT_EQ(0, m_pTable->RegisterPlugIn("zoom", nullptr, 0));
    EXPECT_EQ(1, m_pTable->RegisterPlugIn("zOOm", kOwnCallback, 1));
    EXPECT_EQ(kOwnCallback, gesture.GetOwnCallback());
    EXPECT_EQ(kOwnCallback, zone.GetOwnCallback());
    EXPECT_EQ((Messages{{PLUGIN_MSG_START, 0x403000, 0x10001}, {PLUGIN_MSG_START, 0xC8010, 0x10001}}), TakeCalls());

    EXPECT_EQ(1, m_pTable->SendEvents(0x403000, 1));
    EXPECT_EQ(1, m_pTable->SendEvents(0xC8010, 0));
    EXPECT_EQ(1, m_pTable->SendEvents(0x103000, 1));
    EXPECT_EQ(1, m_pTable->SendEvents(0x409000, 1));
    EXPECT_EQ((Messages{{PLUGIN_MSG_EVENT_ON, 0x403000, 0x10001}, {PLUGIN_MSG_EVENT_OFF, 0xC8010, 0x10001}}),
              TakeCalls());

    EXPECT_EQ(1, m_pTable->StartAll());
    EXPECT_EQ(1, m_pTable->ExitAll());
    EXPECT_EQ((Messages{{PLUGIN_MSG_START, 0x403000, 0x10001},
                        {PLUGIN_MSG_START, 0xC8010, 0x10001},
                        {PLUGIN_MSG_EXIT, 0x403000, 0x10001},
                        {PLUGIN_MSG_EXIT, 0xC8010, 0x10001}}),
              TakeCalls());

    // Re-reading the four-finger set (0x10) and the custom zones (1) stops them and finds nothing.
    EXPECT_EQ(1, m_pTable->ReInitZones(1, 0x10, nullptr, -1));
    EXPECT_EQ((Messages{{PLUGIN_MSG_STOP, 0x403000, 0x10001}}), TakeCalls());
    EXPECT_EQ(0u, gesture.m_eZone);
    EXPECT_EQ(0xC8010u, zone.m_eZone);
    EXPECT_EQ(1, m_pTable->ReInitZones(1, 1, nullptr, -1));
    EXPECT_EQ(0u, zone.m_eZone);
}
