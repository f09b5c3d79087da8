// The zone-held properties of a touchpad loaded with every zone kind from hive files: each row of
// the identifier table read, defaulted and written; the answers without zones, without a device
// and for identifiers outside the table; the value rules of single rows; and the pointing stick's
// mode with its effect on the companion touchpad.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "MagnifierZone.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "OSDManager.h"
#include "PinchZone.h"
#include "RecordingZone.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "SliderZone.h"
#include "StickScrollZone.h"
#include "VeltrapZones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const std::wstring kZ = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
constexpr int kHandle = CManagedPointingDevice::kHandleProperty;
constexpr int kType = CManagedPointingDevice::kTypeProperty;
constexpr int kConnection = CManagedPointingDevice::kConnectionProperty;
constexpr int32_t kAny = 0x7FFFFFFF;
const wchar_t kGroup[] = L"Veltrap Group\\Starting Zone Group";

// A pinch zone that counts its ended pinches.
class CCountingPinchZone : public CPinchZone
{
public:
    using CPinchZone::CPinchZone;
    void EndPinch(int release, IQelPacket* packet) override
    {
        ++m_lEnded;
        CPinchZone::EndPinch(release, packet);
    }
    int m_lEnded = 0;
};

class ZonePropertiesTest : public ManagedDeviceHiveTest
{
protected:
    void TearDown() override
    {
        List().Clear();
        CManagedPointingDevice::s_lLastPegletModeFunction = -1;
        ManagedDeviceHiveTest::TearDown();
    }

    CManagedPointingDeviceList& List() { return m_Engine.GetDeviceList(); }
    CManagedPointingDevice* Add(int handle, int type, int connection = 1)
    {
        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values = {{kHandle, handle}, {kType, type}, {kConnection, connection}};
        object->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_00";
        auto* device = new CManagedPointingDevice(object);
        device->ReadKeyName();
        List().Add(device);
        return device;
    }
    static CScriptedDevice* Scripted(CManagedPointingDevice* device) { return static_cast<CScriptedDevice*>(device->GetDevice()); }

    // A multi-finger touchpad with an imaging sensor and every switch of the settings load on,
    // then the zones this system's load does not build: sliders, theater-pad zones, edge pulls and
    // the stick's scrolling zone.
    CManagedPointingDevice* LoadFullTouchPad()
    {
        for (const wchar_t* name : {L"VeltrapGroupPresent", L"MagnifierPresent", L"3FingerSliderPresent",
                                    L"4FingerSliderPresent", L"LeftSliderPresent"})
            SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults", name, 1);
        SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults\\" + kGroup, L"Count", 2);
        SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults\\" + kGroup + L"\\1", L"Association", 0x730000);
        // The first starting zone has a rectangle of absolute bounds.
        const std::wstring child = kZ + L"\\Defaults\\" + kGroup + L"\\0";
        for (const auto& bound : {std::make_pair(L"LoXRel", 10), std::make_pair(L"HiXRel", 3000),
                                  std::make_pair(L"LoYRel", 20), std::make_pair(L"HiYRel", 2000)})
            SetValue(HKEY_LOCAL_MACHINE, child, bound.first, static_cast<uint32_t>(bound.second));
        for (const wchar_t* flags : {L"LoXFlags", L"HiXFlags", L"LoYFlags", L"HiYFlags"})
            SetValue(HKEY_LOCAL_MACHINE, child, flags, CRegionZone::kBoundAbsolute);
        SetMachineValue(L"BackForwardFeature", 1);
        CManagedPointingDevice* device = Add(0, 2);
        Scripted(device)->m_Values.insert({{CManagedPointingDevice::kMultiFingerReportProperty, 1},
                                           {CManagedPointingDevice::kMultiFingerGesturesProperty, 1},
                                           {CManagedPointingDevice::kCapabilitiesProperty, 0x800},
                                           {CManagedPointingDevice::kUnitsPerInchXProperty, 1000},
                                           {CManagedPointingDevice::kUnitsPerInchYProperty, 2000}});
        EXPECT_EQ(1, device->LoadSettings(-1));
        CMultiLevelRegistryKey chain;
        EXPECT_TRUE(device->BuildZoneConfigKeys(chain, 1, nullptr, 0, 0));
        for (uint32_t type : {12u, 13u, 33u, 34u, 38u, 40u, 41u, 42u})
            EXPECT_NE(nullptr, device->CreateZone(chain, type, 3)) << type;
        auto* stick = static_cast<CStickScrollZone*>(device->Add(new CStickScrollZone(device, L"Stick Scrolling Zone", 2)));
        EXPECT_TRUE(stick->Initialize(23));
        EXPECT_TRUE(stick->Configure(CStickScrollZone::kDefaultSliderScale, 16, 0, 0, 2, &chain, CZone::GetDefaultFlags(23), 0));
        return device;
    }
    void SetOemStyle() { m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle; }
    static uint32_t StoredDWORD(HKEY root, const wchar_t* path, const wchar_t* name)
    {
        CRegistryKey key(root, path, 0);
        uint32_t value = 0xDEAD;
        const uint32_t none = 0xDEAD;
        key.GetDWORD(name, &value, &none);
        return value;
    }

    CEngineDouble m_Engine;
};

struct SRowCase
{
    uint32_t id;
    int32_t current;      // after the load (kAny: not compared)
    int32_t defaultValue; // kAny: not compared
    int32_t set;
    int32_t readBack;
};
}  // namespace

TEST_F(ZonePropertiesTest, EveryRowOfTheTableReadsDefaultsAndWritesOnAFullyLoadedTouchPad)
{
    CManagedPointingDevice* pad = LoadFullTouchPad();
    const SRowCase rows[] = {
        {0x000000, 0x15, 0x15, 0x11, 0x11},       {0x010000, 268, 268, 300, 300},
        {0x020000, 128, 128, 200, 200},           {0x030000, 0x15, 0x15, 0x11, 0x11},
        {0x040000, 268, 268, 300, 300},           {0x050000, 128, 128, 200, 200},
        {0x070000, 0, 0, 1, 1},                   {0x0A0000, 0, 0, 1, 1},
        {0x0B0000, 0, 0, 1, 1},                   {0x0C0000, 0, 0, 1, 1},
        {0x120000, 0, 0, 1, 1},                   {0x130000, 0, 0, 1, 1},
        {0x140000, 40, 40, 60, 60},               {0x1E0000, 1, 1, 0, 0},
        {0x1F0000, 0x401, 0x401, 1, 1},           {0x200000, 0x11, 0x11, 1, 1},
        {0x210000, 1, 1, 0x11, 0x11},             {0x220000, 256, 512, 200, 200},
        {0x230000, 256, 512, 100, 100},           {0x250000, 0x11, 0x11, 1, 1},
        {0x2A0000, 4096, 0, 0, 0},                {0x2B0000, kAny, 512, 100, 100},
        {0x2C0000, 4096, 0, 4096, 4096},          {0x2D0000, kAny, 512, 90, 90},
        {0x3F0000, 268, 268, 300, 300},           {0x400000, 256, 256, 100, 100},
        {0x410000, 0, 0, 1, 1},                   {0x420000, 0, 0, 5, 5},
        {0x430000, 0, 0, 1, 1},                   {0x440000, 0, 0, 1, 1},
        {0x450000, 0, 0, 1, 1},                   {0x460000, 0, 0, 1, 1},
        {0x470000, 0, 0, 1, 1},                   {0x480000, 128, 128, 100, 100},
        {0x490000, 128, 128, 100, 100},           {0x4A0000, 0, 0, 1, 1},
        {0x4B0000, 0, 0, 1, 1},                   {0x4C0000, 0, 0, 1, 1},
        {0x4D0000, 0, 0, 1, 1},                   {0x580000, 512, 512, 256, 256},
        {0x590000, 0, 0, 1, 1},                   {0x5A0000, 0, 0, 1, 1},
        {0x5B0000, 1, 1, 0, 1},                   {0x5C0000, 0, 0, 1, 1},
        {0x610000, 1, 1, 0, 0},                   {0x620000, 200, 200, 300, 300},
        {0x630000, 100, 100, 150, 150},           {0x640000, 0, 0, 5, 5},
        {0x650000, 1, 1, 0, 0},                   {0x660000, 1, 1, 0, 0},
        {0x670000, 0, 0, 4, 4},                   {0x680000, 0, 0, 1, 1},
        {0x690000, 10, 10, 100, 100},             {0x6A0000, 3000, 3000, 900, 900},
        {0x6B0000, 20, 20, 50, 50},               {0x6C0000, 2000, 2000, 700, 700},
        {0x6D0000, 0, 0, 1, 1},                   {0x6E0000, 0, 0, 1, 1},
        {0x6F0000, 2756, 2756, 1000, 1000},       {0x700000, 2756, 2756, 900, 900},
        {0x710000, 0, 0, 1, 1},                   {0x720000, kAny, kAny, 50, 50},
        {0x750000, 1, 1, 0, 0},                   {0x780000, 0, 0, 1, 0},
        {0x790000, 0, 0, 1, 1},                   {0x7A0000, 0, 0, 1, 1},
        {0x7B0000, 0, 0, 1, 0},                   {0x7D0000, 10, 10, 5, 5},
        {0x7E0000, 10, 10, 6, 6},                 {0x7F0000, 0, 0, 300, 300},
        {0x20010000, 0, 0, 10, 10},               {0x20020000, 0, 0, 11, 11},
        {0x20030000, 0, 0, 12, 12},               {0x20040000, 0, 0, 1, 1},
        {0x20050000, 1, 1, 0, 0},                 {0x20060000, 1, 1, 0, 0},
        {0x20080000, 3, 3, 2, 2},                 {0x20090000, 3, 3, 2, 2},
        {0x200B0000, 0, 0, 1, 1},                 {0x200C0000, 0, 0, 1, 1},
        {0x200D0000, 0, 0, 1, 1},                 {0x200E0000, kAny, kAny, 400, 400},
        {0x200F0000, kAny, kAny, 300, 300},       {0x20100000, kAny, kAny, 200, 200},
        {0x20200000, kAny, kAny, 100, 100},       {0x20300000, 0, 0, 1, 1},
    };
    // First every row as loaded, then each row written and read back.
    for (const SRowCase& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "0x" << row.id);
        if (row.current != kAny)
        {
            EXPECT_EQ(row.current, List().GetZoneProperty(0, row.id));
        }
        if (row.defaultValue != kAny)
        {
            EXPECT_EQ(row.defaultValue, List().GetZonePropertyDefault(0, row.id));
        }
    }
    // The device rows that have no set; their defaults are their current values.
    const std::vector<uint32_t> deviceRows = {0x5B0000, 0x780000, 0x7B0000, 0x20300000};
    for (const SRowCase& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "0x" << row.id);
        const bool deviceRow = std::find(deviceRows.begin(), deviceRows.end(), row.id) != deviceRows.end();
        EXPECT_EQ(deviceRow && row.id != 0x20300000 ? 0 : 1, List().SetZoneProperty(0, row.id, row.set));
        EXPECT_EQ(row.readBack, List().GetZoneProperty(0, row.id));
        // A written value is the zone's, not the store's: the default stays the seed.
        if (row.defaultValue != kAny && !deviceRow)
        {
            EXPECT_EQ(row.defaultValue, List().GetZonePropertyDefault(0, row.id));
        }
    }
    // Reading a region's default leaves the live region as it was set.
    EXPECT_EQ(10, List().GetZonePropertyDefault(0, 0x690000));
    EXPECT_EQ(100, List().GetZoneProperty(0, 0x690000));
    EXPECT_EQ(10, List().GetZoneProperty(0, 0x20010000));
    // Side effects of single rows: the pinch gain follows its scale; the configuration word also
    // switches flags bit 0x4 of both scrolling zones.
    EXPECT_EQ(CPinchZone::GainOf(256), pad->m_pPinchZone->GetGain());
    EXPECT_EQ(0x4u, pad->FindZone(L"Horizontal Scrolling")->QueryUserZoneFlags() & 0x4);
    EXPECT_EQ(5u, pad->FindZone(L"Horizontal Scrolling")->QueryConfigFlagsEx());
    EXPECT_EQ(5, static_cast<CSliderZone*>(pad->FindZone(L"Horizontal Scrolling"))->GetSliderFriction());
    // Rows that are only written: the palm sensitivity, the illumination selector, set-only
    // device operations.
    for (uint32_t id = 0x4E0000; id <= 0x570000; id += 0x10000)
    {
        EXPECT_EQ(-1, List().GetZoneProperty(0, id)) << std::hex << id;
        EXPECT_EQ(-1, List().GetZonePropertyDefault(0, id)) << std::hex << id;
        EXPECT_EQ(1, List().SetZoneProperty(0, id, 3)) << std::hex << id;
    }
    EXPECT_EQ(3u, pad->FindZone(L"Pinch")->GetIncidentalContactFilter().m_ulPalmSensitivityIndex);
    // An index outside the table changes nothing and is still taken.
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x4E0000, 8));
    EXPECT_EQ(3u, pad->FindZone(L"Vertical Scrolling")->GetIncidentalContactFilter().m_ulPalmSensitivityIndex);
}

TEST_F(ZonePropertiesTest, MissingZonesUnknownIdentifiersAndUnknownDevicesAnswerAsTheTableSays)
{
    CManagedPointingDevice* pad = Add(0, 2);
    ASSERT_EQ(0, pad->GetCount());
    // Without its zones a read answers -1, except for the rows that answer 0.
    const uint32_t zeroRows[] = {0,        0x30000,  0x200000, 0x210000, 0x220000, 0x230000, 0x250000,
                                 0x3F0000, 0x400000, 0x420000, 0x480000, 0x490000, 0x4C0000, 0x4D0000,
                                 0x580000, 0x590000, 0x5A0000, 0x670000, 0x7D0000, 0x7E0000, 0x20040000,
                                 0x20080000, 0x20090000, 0x200C0000};
    for (uint32_t id : zeroRows)
    {
        EXPECT_EQ(0, List().GetZoneProperty(0, id)) << std::hex << id;
        EXPECT_EQ(0, List().GetZonePropertyDefault(0, id)) << std::hex << id;
        EXPECT_EQ(0, List().SetZoneProperty(0, id, 1)) << std::hex << id;
    }
    for (uint32_t id : {0x6F0000u, 0x10000u, 0x450000u, 0x610000u, 0x690000u, 0x7F0000u, 0x200E0000u, 0x800000u})
    {
        EXPECT_EQ(-1, List().GetZoneProperty(0, id)) << std::hex << id;
        EXPECT_EQ(-1, List().GetZonePropertyDefault(0, id)) << std::hex << id;
    }
    for (uint32_t id : {0x6F0000u, 0x410000u, 0x730000u, 0x4E0000u, 0x200E0000u})
        EXPECT_EQ(0, List().SetZoneProperty(0, id, 1)) << std::hex << id;
    // Identifiers outside the table, or with a low word.
    for (uint32_t id : {0x60000u, 0x80000u, 0x5E0000u, 0x7C0000u, 0x20000000u, 0x21000000u, 0x10001u})
    {
        EXPECT_EQ(-1, List().GetZoneProperty(0, id)) << std::hex << id;
        EXPECT_EQ(-1, List().GetZonePropertyDefault(0, id)) << std::hex << id;
        EXPECT_EQ(0, List().SetZoneProperty(0, id, 1)) << std::hex << id;
    }
    // Custom-zone identifiers are taken by a set without effect.
    for (uint32_t id : {0x800000u, 0x9A0000u, 0xFF0000u})
        EXPECT_EQ(1, List().SetZoneProperty(0, id, 0x1234)) << std::hex << id;
    // No device with the handle.
    EXPECT_EQ(-1, List().GetZoneProperty(7, 0));
    EXPECT_EQ(-1, List().GetZonePropertyDefault(7, 0x1A0000));
    EXPECT_EQ(0, List().SetZoneProperty(7, 0x190000, 1));
}

TEST_F(ZonePropertiesTest, ACustomZoneSetChangesNothingOnTheLoadedPad)
{
    CManagedPointingDevice* pad = LoadFullTouchPad();
    const uint32_t before = pad->FindZone(L"Plugin Zone")->QueryUserZoneFlags();
    EXPECT_EQ(static_cast<int32_t>(before), List().GetZoneProperty(0, 0x810000));
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x810000, 0));
    EXPECT_EQ(before, pad->FindZone(L"Plugin Zone")->QueryUserZoneFlags());
}

TEST_F(ZonePropertiesTest, SwitchRowsChangeOnlyTheEnableBit)
{
    CManagedPointingDevice* pad = LoadFullTouchPad();
    struct
    {
        uint32_t id;
        const wchar_t* zone;
    } rows[] = {
        {0x680000, kGroup},
        {0x6D0000, L"Veltrap Group\\2FHScroll Zone"},
        {0x6E0000, L"Veltrap Group\\2FVScroll Zone"},
        {0x710000, L"Veltrap Group\\VScroll Zone"},
        {0x790000, L"Theater Pad\\Movie Zone"},
        {0x7A0000, L"Theater Pad\\Music Zone"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "0x" << row.id);
        CZone* zone = pad->FindZone(row.zone);
        ASSERT_NE(nullptr, zone);
        zone->SetUserZoneFlags(0x100, 1);
        // 2 and -1 switch the zone on without setting any other bit; 0 switches it off.
        for (int32_t v : {2, -1, 0})
        {
            EXPECT_EQ(1, List().SetZoneProperty(0, row.id, v));
            EXPECT_EQ(0x100u | (v ? 0x1u : 0u), zone->QueryUserZoneFlags()) << v;
            EXPECT_EQ(v ? 1 : 0, List().GetZoneProperty(0, row.id)) << v;
        }
    }
}

TEST_F(ZonePropertiesTest, TheAssociatedChildIsSwitchedOnByZero)
{
    CManagedPointingDevice* pad = LoadFullTouchPad();
    auto* group = dynamic_cast<CVeltrapStartingZoneGroup*>(pad->FindZone(kGroup));
    ASSERT_NE(nullptr, group);
    CZone* child = group->GetTailNode() ? group->GetTailNode()->m_pElement : nullptr;
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(child->IsAssociatedWith(0x730000));
    child->SetUserZoneFlags(0x40, 1);
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x730000, 0));
    EXPECT_EQ(0x41u, child->QueryUserZoneFlags());
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x730000, 1));
    EXPECT_EQ(0x40u, child->QueryUserZoneFlags());
    // No child carries 0x740000.
    EXPECT_EQ(0, List().SetZoneProperty(0, 0x740000, 0));
    EXPECT_EQ(-1, List().GetZoneProperty(0, 0x730000));
}

TEST_F(ZonePropertiesTest, TheReverseRowsNeedBothZonesAndDefaultToEitherBit)
{
    CManagedPointingDevice* pad = LoadFullTouchPad();
    auto* vertical = static_cast<CSliderZone*>(pad->FindZone(L"Vertical Scrolling"));
    auto* horizontal = static_cast<CSliderZone*>(pad->FindZone(L"Horizontal Scrolling"));
    vertical->SetReverseBit();
    EXPECT_EQ(0, List().GetZoneProperty(0, 0x200B0000));
    horizontal->SetReverseBit();
    EXPECT_EQ(1, List().GetZoneProperty(0, 0x200B0000));
    // Either zone's stored default with the bit makes the default 1.
    SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults\\Horizontal Scrolling", L"UserZoneFlags", 0x41);
    EXPECT_EQ(1, List().GetZonePropertyDefault(0, 0x200B0000));
    EXPECT_EQ(0, List().GetZonePropertyDefault(0, 0x410000));
    SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults\\2FVertical Scrolling", L"UserZoneFlags", 0x40);
    EXPECT_EQ(1, List().GetZonePropertyDefault(0, 0x410000));
    // Without one of the two zones a set is refused.
    CQelList<CZone>::Node* node = pad->GetHeadNode();
    while (node && node->m_pElement != horizontal)
        node = node->m_pNext;
    ASSERT_NE(nullptr, node);
    pad->DeleteListNode(&node);
    EXPECT_EQ(0, List().SetZoneProperty(0, 0x200B0000, 0));
    EXPECT_EQ(0x40u, vertical->GetReverseBit());
}

TEST_F(ZonePropertiesTest, ReadsUnrotateTheZonesWithoutWritingTheDriversRotation)
{
    CManagedPointingDevice* pad = LoadFullTouchPad();
    // Rotate the driver and the scrolling zones; the display stands at 180 degrees.
    m_Engine.m_ulAutoRotation = 0x3;
    m_Engine.m_lDisplayAngle = 180;
    pad->OnDisplayRotation(180, false, false);
    CZone* vertical = pad->FindZone(L"Vertical Scrolling");
    ASSERT_EQ(0x40u, vertical->QueryUserZoneFlags() & 0x40);
    Scripted(pad)->m_Calls.clear();
    // As configured: no reverse bit; afterwards the zone is turned again.
    EXPECT_EQ(0x15, List().GetZoneProperty(0, 0));
    EXPECT_EQ(0x15, List().GetZonePropertyDefault(0, 0));
    EXPECT_EQ(0x40u, vertical->QueryUserZoneFlags() & 0x40);
    for (const std::string& call : Scripted(pad)->m_Calls)
        EXPECT_EQ(std::string::npos, call.find("0x10000112")) << call;
}

TEST_F(ZonePropertiesTest, ASetEndsTheGesturesOfTheZonesItChangesAndRecomputesTheMultiFingerWish)
{
    CManagedPointingDevice* pad = Add(0, 2);
    CMultiLevelRegistryKey chain;
    ASSERT_TRUE(pad->BuildZoneConfigKeys(chain, 1, nullptr, 0, 0));
    auto* pinch = static_cast<CCountingPinchZone*>(pad->Add(new CCountingPinchZone(pad, L"Pinch", 3)));
    auto* finder = static_cast<CRecordingZone*>(pad->Add(new CRecordingZone(pad, L"EdgeFinder", 0)));
    CZone* twoFinger = pad->CreateZone(chain, 3, 3);
    ASSERT_NE(nullptr, twoFinger);
    twoFinger->SetUserZoneFlags(0, 1);
    pad->m_bMultiFingerGestures = 1;
    pad->m_lZonesWantMultiFingerGestures = 0;

    EXPECT_EQ(1, List().SetZoneProperty(0, 0x580000, 300));
    EXPECT_EQ(1, pinch->m_lEnded);
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x70000, 1));
    EXPECT_EQ(1u, finder->m_EndGestures.size());
    // The two-finger zone switched on wants the multi-finger gestures, switched off not.
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x4C0000, 1));
    EXPECT_EQ(1, pad->m_lZonesWantMultiFingerGestures);
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x4C0000, 0));
    EXPECT_EQ(0, pad->m_lZonesWantMultiFingerGestures);
}

TEST_F(ZonePropertiesTest, EdgePullWidthsNeedTheResolution)
{
    CManagedPointingDevice* pad = LoadFullTouchPad();
    auto* top = static_cast<CSliderZone*>(pad->FindZone(L"Top Edge Pull"));
    // 400 Y units at 2000 units per inch are 5080 micrometres.
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x200E0000, 400));
    EXPECT_EQ(5080, std::abs(top->QueryEdgeWidth()));
    Scripted(pad)->m_Values.erase(CManagedPointingDevice::kUnitsPerInchYProperty);
    EXPECT_EQ(0, List().SetZoneProperty(0, 0x200E0000, 100));
    EXPECT_EQ(5080, std::abs(top->QueryEdgeWidth()));
}

TEST_F(ZonePropertiesTest, DeviceRowsAnswerFromTheDeviceAndItsDefaultsChain)
{
    CManagedPointingDevice* pad = Add(0, 2);
    SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults", L"IlluminationScaleParam", 99);
    struct
    {
        uint32_t id;
        int32_t current, defaultValue, set;
    } rows[] = {
        {0x160000, 0, 0, 1},          {0x190000, 0, 0, 3},   {0x1A0000, 0, 0, 1},
        {0x1D0000, 168, 99, 120},     {0x240000, 1, 1, 0},   {0xD0000, 0x1214, 0x1214, kAny},
        {0xE0000, 0, 0x11, kAny},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "0x" << row.id);
        EXPECT_EQ(row.current, List().GetZoneProperty(0, row.id));
        EXPECT_EQ(row.defaultValue, List().GetZonePropertyDefault(0, row.id));
        if (row.set == kAny)
            continue;
        EXPECT_EQ(1, List().SetZoneProperty(0, row.id, row.set));
        EXPECT_EQ(row.set, List().GetZoneProperty(0, row.id));
    }
    // The illumination state selector chooses the state 0x1C0000 reads and writes.
    EXPECT_EQ(-1, List().GetZoneProperty(0, 0x1B0000));
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x1B0000, 1));
    EXPECT_EQ(240, List().GetZoneProperty(0, 0x1C0000));
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x1C0000, 77));
    EXPECT_EQ(77, pad->m_lIlluminationActiveState);
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x1B0000, 0));
    EXPECT_EQ(16, List().GetZoneProperty(0, 0x1C0000));
    Scripted(pad)->m_Values[kType] = CManagedPointingDevice::kRgbControlBarType;
    EXPECT_EQ(0, List().SetZoneProperty(0, 0x1C0000, 5));
    // The feature item: read into the device's copy, its default from the driver, written through.
    Scripted(pad)->m_Values[CManagedPointingDevice::kFeatureSwitchItem] = 0x24;
    Scripted(pad)->m_Defaults[CManagedPointingDevice::kFeatureSwitchItem] = 0x4;
    EXPECT_EQ(0x24, List().GetZoneProperty(0, 0x5D0000));
    EXPECT_EQ(0x24u, pad->m_ulFilterStateItem);
    EXPECT_EQ(0x4, List().GetZonePropertyDefault(0, 0x5D0000));
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x5D0000, 0x8));
    EXPECT_EQ(0x8, pad->GetProperty(CManagedPointingDevice::kFeatureSwitchItem));
    // The touch-injection masks: low and high halves, and the configured copy back when switched off.
    pad->m_bEnableTouchInjectionAction = 1;
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x20070000, 0x12));
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x200A0000, 0x34));
    EXPECT_EQ(0x340012, pad->m_lTouchInjectionGestureMask);
    EXPECT_EQ(0x340012, pad->m_lConfiguredTouchInjectionGestureMask);
    pad->m_lTouchInjectionGestureMask = 0x1;
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x20300000, 0));
    EXPECT_EQ(0x340012, pad->m_lTouchInjectionGestureMask);
    // A button macro without the plug-in action is not saved.
    EXPECT_EQ(0, List().SetZoneProperty(0, 0x2E0000, 1));
    // Application profiles need the on-screen display.
    for (uint32_t id : {0x260000u, 0x280000u, 0x290000u})
        EXPECT_EQ(0, List().SetZoneProperty(0, id, 1)) << std::hex << id;
}

TEST_F(ZonePropertiesTest, TheApplicationProfileHoldNeedsTheSupportedDisplay)
{
    CManagedPointingDevice* pad = Add(0, 2);
    pad->m_pOSDManager = new COSDManager;
    COSDManager& osd = *static_cast<COSDManager*>(pad->m_pOSDManager);
    osd.m_pDevice = pad;
    osd.m_ulOSDSupported = 0;
    EXPECT_EQ(0, List().SetZoneProperty(0, 0x290000, 1));
    osd.m_ulOSDSupported = 1;
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x290000, 1));
    EXPECT_EQ(1, pad->m_bAppProfileHold);
    osd.m_lAppliedProfile = 3;
    osd.m_bResolvePending = 0;
    osd.m_ullLastTrackedWindow = 7;
    EXPECT_EQ(1, List().SetZoneProperty(0, 0x290000, 0));
    EXPECT_EQ(0, pad->m_bAppProfileHold);
    EXPECT_EQ(-1, osd.m_lAppliedProfile);
    EXPECT_EQ(1, osd.m_bResolvePending);
    // The next tracking run takes the focused window as new.
    EXPECT_EQ(0u, osd.m_ullLastTrackedWindow);
}

// ---- The stick mode ----

TEST_F(ZonePropertiesTest, StickModeSetsMergeIntoTheModeAndFilterTheFunction)
{
    CManagedPointingDevice* stick = Add(1, 5);
    const std::wstring ps2 = L"Software\\Qelvaro\\RavlinEnh\\NavellaPS2";
    // Outside the OEM styles nothing is stored.
    EXPECT_EQ(1, List().SetZoneProperty(1, 0xD0000, 0x23));
    EXPECT_EQ(0x1214, stick->m_lPegletMode);
    SetOemStyle();
    // 3 is no low mode; 0x20 is a valid second nibble: only bits 0xF0 change.
    EXPECT_EQ(1, List().SetZoneProperty(1, 0xD0000, 0x0023));
    EXPECT_EQ(0x1224, stick->m_lPegletMode);
    EXPECT_EQ(0x1224u, StoredDWORD(HKEY_CURRENT_USER, ps2.c_str(), L"PegletMode"));
    EXPECT_EQ(1, List().SetZoneProperty(1, 0xD0000, 0x4802));
    EXPECT_EQ(0x4822, stick->m_lPegletMode);
    // The function: 0x42 is taken whole; 0x35 has neither a valid high nor low part.
    EXPECT_EQ(1, List().SetZoneProperty(1, 0xE0000, 0x42));
    EXPECT_EQ(0x42, stick->m_lPegletModeFunction);
    EXPECT_EQ(0x42u, StoredDWORD(HKEY_CURRENT_USER, ps2.c_str(), L"PegletModeFunction"));
    EXPECT_EQ(1, List().SetZoneProperty(1, 0xE0000, 0x35));
    EXPECT_EQ(0x42, stick->m_lPegletModeFunction);
    EXPECT_EQ(0, List().GetZoneProperty(1, 0xE0000));
    EXPECT_EQ(0x11, List().GetZonePropertyDefault(1, 0xE0000));
}

TEST_F(ZonePropertiesTest, UpdateStickModeReadsTheKeyOfTheConnection)
{
    CManagedPointingDevice* ps2 = Add(1, 5, 1);
    CManagedPointingDevice* usb = Add(2, 5, 3);
    SetValue(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\NavellaPS2", L"PegletMode", 0x1112);
    SetValue(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\NavellaUSB", L"PegletMode", 0x2214);
    SetValue(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\NavellaUSB", L"PegletModeFunction", 0x21);
    ASSERT_NE(nullptr, m_Engine.BindPluginAction());
    ps2->UpdateStickMode();
    usb->UpdateStickMode();
    EXPECT_EQ(0x1112, ps2->m_lPegletMode);
    EXPECT_EQ(0, ps2->m_lPegletModeFunction);
    EXPECT_EQ(0x2214, usb->m_lPegletMode);
    EXPECT_EQ(0x21, usb->m_lPegletModeFunction);
    // The stick's configuration bit follows the mode: set for bit 0x2.
    EXPECT_EQ(0x80, ps2->GetProperty(CManagedPointingDevice::kConfigBitsProperty) & 0x80);
}

TEST_F(ZonePropertiesTest, TheStickFunctionDrivesTheCompanionTouchPadOnceEachTime)
{
    CManagedPointingDevice* pad = LoadFullTouchPad();
    CManagedPointingDevice* stick = Add(1, 5);
    SetValue(HKEY_LOCAL_MACHINE, kZ + L"\\Defaults", L"CornerActionWidthNormal", 510);
    const auto width = [&](const wchar_t* zone) { return static_cast<CSliderZone*>(pad->FindZone(zone))->QueryEdgeWidth(); };
    const auto corner = [&](int i) { return pad->GetProperty(CManagedPointingDevice::kCornerItems[i]); };

    pad->FindZone(L"2FVertical Scrolling")->SetUserZoneFlags(0x100, 1);
    Scripted(pad)->m_Values[CManagedPointingDevice::kSlowMotionKeyItem] = 0;
    stick->ApplyPegletModeFunction(0x40);
    EXPECT_EQ(4500, width(L"Vertical Scrolling"));
    EXPECT_EQ(3482, width(L"Horizontal Scrolling"));
    EXPECT_EQ(0x101u, pad->FindZone(L"2FVertical Scrolling")->QueryUserZoneFlags());
    EXPECT_EQ(1, pad->GetProperty(CManagedPointingDevice::kTouchPadConfigItem));
    EXPECT_EQ(1, pad->GetProperty(CManagedPointingDevice::kConfigBitsProperty));
    EXPECT_EQ(2008, corner(0));
    EXPECT_EQ(1431, corner(4));
    // The same function again acts no more.
    Scripted(pad)->m_Values[CManagedPointingDevice::kTouchPadConfigItem] = 7;
    stick->ApplyPegletModeFunction(0x40);
    EXPECT_EQ(7, pad->GetProperty(CManagedPointingDevice::kTouchPadConfigItem));

    // Slow motion leaves the whole-pad mode: normal widths and corners, the slow-motion key on.
    stick->ApplyPegletModeFunction(0x20);
    EXPECT_EQ(200, width(L"Vertical Scrolling"));
    EXPECT_EQ(268, width(L"Horizontal Scrolling"));
    EXPECT_EQ(510, corner(0));
    EXPECT_EQ(700, corner(4));
    EXPECT_EQ(6, pad->GetProperty(CManagedPointingDevice::kTouchPadConfigItem));
    EXPECT_EQ(CManagedPointingDevice::kSlowMotionKeyValue, pad->GetProperty(CManagedPointingDevice::kSlowMotionKeyItem));
    EXPECT_EQ(1, stick->m_bStickModeFunction20);

    // Back to normal from the whole pad: the configuration item becomes 3.
    stick->ApplyPegletModeFunction(0x40);
    stick->ApplyPegletModeFunction(0x10);
    EXPECT_EQ(0, stick->m_bStickModeFunction40);
    EXPECT_EQ(0, stick->m_bStickModeFunction20);
    EXPECT_EQ(3, pad->GetProperty(CManagedPointingDevice::kConfigBitsProperty));
    EXPECT_EQ(200, width(L"Vertical Scrolling"));
    EXPECT_EQ(0, pad->GetProperty(CManagedPointingDevice::kSlowMotionKeyItem));
}

TEST_F(ZonePropertiesTest, SetStickModeStoresTheModeAndRemembersTheMagnifierSize)
{
    CManagedPointingDevice* stick = Add(1, 5, 3);
    const wchar_t usb[] = L"Software\\Qelvaro\\RavlinEnh\\NavellaUSB";
    ASSERT_NE(nullptr, m_Engine.BindPluginAction());
    SetOemStyle();
    stick->SetStickModeValue(0x1216, 0);
    EXPECT_EQ(0x1216u, StoredDWORD(HKEY_CURRENT_USER, usb, L"PegletMode"));
    EXPECT_EQ(0x80, stick->GetProperty(CManagedPointingDevice::kConfigBitsProperty) & 0x80);
    // A magnifier size in the hive is remembered once the mode is set.
    SetValue(HKEY_CURRENT_USER, usb, L"MagCustomWidth", 640);
    stick->SetStickModeValue(0x1216, 0);
    EXPECT_EQ(640, stick->m_lMagCustomWidth);
    EXPECT_EQ(-1, stick->m_lMagCustomHeight);
    // Outside the OEM styles nothing happens.
    m_Engine.m_ulUIStyle = 0;
    stick->SetStickModeValue(0x1214, 0);
    EXPECT_EQ(0x1216, stick->m_lPegletMode);
}

TEST_F(ZonePropertiesTest, TheRequestLogKeepsOnlyTheLatestRequestsOverALongRun)
{
    CManagedPointingDevice* pad = Add(0, 2);
    ASSERT_NE(nullptr, pad);
    const auto messages = [this](int count) {
        for (int i = 0; i < count; ++i)
        {
            List().GetZoneProperty(0, 0x20000);
            List().SetZoneProperty(0, 0x20000, 100 + i % 50);
            List().BroadcastZoneMessage(0x800D, 0, 0);
        }
    };
    const size_t limit = CManagedPointingDeviceList::kRequestLogLength;
    messages(1000);
    const size_t capacity = List().Requests().capacity();
    EXPECT_EQ(limit, List().Requests().size());
    // A long run costs no more memory than a short one.
    messages(100000);
    EXPECT_EQ(limit, List().Requests().size());
    EXPECT_EQ(capacity, List().Requests().capacity());
    EXPECT_EQ("BroadcastZoneMessage 32781 0 0", List().Requests().back());
    EXPECT_EQ("SetZoneProperty 0 131072 149", List().Requests()[limit - 2]);
}
