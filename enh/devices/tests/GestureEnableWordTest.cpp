// The gesture enable word of a device over zones named as the factory names them: read from and
// spread over the zones' switches and the device's items in the styles that keep the switches in
// the feature item and in the others, current and default, and every zone stopped before its flags
// change; then the stop of all zone gestures.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "RecordingZone.h"
#include "ScriptedDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kFeatureItem = CManagedPointingDevice::kFeatureSwitchItem;
constexpr int kGestureItem = CManagedPointingDevice::kGestureSwitchItem;

// A zone that remembers its flags each time it is stopped.
class CStopRecordingZone : public CRecordingZone
{
public:
    using CRecordingZone::CRecordingZone;
    void EndGesture(int flag) override
    {
        m_FlagsAtStop.push_back(QueryUserZoneFlags());
        CRecordingZone::EndGesture(flag);
    }
    std::vector<uint32_t> m_FlagsAtStop;
};

const wchar_t* const kZoneNames[] = {L"Vertical Scrolling",
                                     L"Horizontal Scrolling",
                                     L"2FVertical Scrolling",
                                     L"2FHorizontal Scrolling",
                                     L"Pinch",
                                     L"Plugin Zone",
                                     L"Top Edge Pull",
                                     L"Bottom Edge Pull",
                                     L"Right Edge Pull",
                                     L"Left Edge Pull",
                                     L"Right Wing",
                                     L"Left Wing"};

class GestureEnableWordTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{CManagedPointingDevice::kTypeProperty, 2}};
        m_pScripted->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_00";
        m_pDevice.reset(new CManagedPointingDevice(m_pScripted));
        m_pDevice->ReadKeyName();
        for (const wchar_t* name : kZoneNames)
            AddZone(name);
    }
    void TearDown() override
    {
        m_pDevice.reset();
        ManagedDeviceHiveTest::TearDown();
    }

    CStopRecordingZone* AddZone(const wchar_t* name)
    {
        CStopRecordingZone* zone = new CStopRecordingZone(m_pDevice.get(), name, 0);
        m_pDevice->Add(zone);
        m_Zones[name] = zone;
        return zone;
    }
    void SetStyle(uint32_t style) { SetValue(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinCpl", L"UIStyle", style); }
    uint32_t Flags(const wchar_t* name) { return m_Zones.at(name)->QueryUserZoneFlags(); }
    uint32_t Word() { return static_cast<uint32_t>(m_pDevice->GetGestureEnableWord(0)); }
    int32_t Item(int id) { return m_pDevice->GetProperty(id, -1); }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    std::map<std::wstring, CStopRecordingZone*> m_Zones;
};
}  // namespace

TEST_F(GestureEnableWordTest, InTheItemStylesTheSwitchesLiveInTheFeatureItemWithInvertedSense)
{
    for (uint32_t style : {8u, 9u, 11u})
    {
        SetStyle(style);
        // The copy of the feature item the device keeps is what the word changes.
        m_pDevice->m_ulFilterStateItem = 0x40;
        EXPECT_EQ(1, m_pDevice->SetGestureEnableWord(0));
        EXPECT_EQ(0x40 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x100, Item(kFeatureItem)) << style;
        EXPECT_EQ(0u, Word() & (0x1 | 0x2 | 0x8 | 0x20 | 0x80 | 0x1000)) << style;

        EXPECT_EQ(1, m_pDevice->SetGestureEnableWord(0x1 | 0x2 | 0x8 | 0x20 | 0x80 | 0x1000));
        EXPECT_EQ(0x40, Item(kFeatureItem)) << style;
        EXPECT_EQ(0x1u | 0x2 | 0x8 | 0x20 | 0x80 | 0x1000, Word()) << style;
        // The scrolling zones were not touched.
        EXPECT_EQ(0u, Flags(L"Vertical Scrolling"));
    }
}

TEST_F(GestureEnableWordTest, InOtherStylesTheWordTravelsThroughTheZonesAndTheGestureItem)
{
    SetStyle(2);
    struct SWordCase
    {
        const char* name;
        uint32_t written;
        uint32_t readBack;
        const wchar_t* zone;
        uint32_t flags;
    } cases[] = {
        {"scrolling", 0x1, 0x1, L"Horizontal Scrolling", 0x1},
        {"two-finger scrolling", 0x2, 0x2, L"2FVertical Scrolling", 0x1},
        {"pinch", 0x10, 0x10, L"Pinch", 0x1},
        {"plug-in taps", 0x4, 0x4, L"Plugin Zone", 0x6},
        {"plug-in flicks", 0x40, 0x40, L"Plugin Zone", 0x40},
        {"plug-in panning", 0x80, 0x80, L"Plugin Zone", 0x300},
        {"plug-in scrolling both ways", 0x20, 0x20, L"Plugin Zone", 0x30},
        {"plug-in scrolling both ways wins", 0x20 | 0x800000, 0x20, L"Plugin Zone", 0x30},
        {"plug-in vertical scrolling", 0x800000, 0x800000, L"Plugin Zone", 0x10},
        {"plug-in horizontal scrolling", 0x1000000, 0x1000000, L"Plugin Zone", 0x20},
        {"top edge pull", 0x2000, 0x2000, L"Top Edge Pull", 0x1},
        {"left edge pull", 0x4000, 0x4000, L"Left Edge Pull", 0x1},
        {"right edge pull", 0x8000, 0x8000, L"Right Edge Pull", 0x1},
        {"bottom edge pull", 0x10000, 0x10000, L"Bottom Edge Pull", 0x1},
        {"left wing", 0x100000, 0x100000, L"Left Wing", 0x1},
        {"right wing", 0x200000, 0x200000, L"Right Wing", 0x1},
        {"gesture item", 0x200 | 0x400 | 0x800, 0x200 | 0x400 | 0x800, nullptr, 0},
        // Written to the gesture item's bit 0x1, never read back.
        {"gesture item bit 1", 0x1000, 0, nullptr, 0},
        // Without "Twist" or "Free Twist" nothing holds it.
        {"twist", 0x8, 0, nullptr, 0},
    };
    for (const SWordCase& entry : cases)
    {
        EXPECT_EQ(1, m_pDevice->SetGestureEnableWord(entry.written)) << entry.name;
        EXPECT_EQ(entry.readBack, Word()) << entry.name;
        if (entry.zone)
        {
            EXPECT_EQ(entry.flags, Flags(entry.zone)) << entry.name;
        }
        // Zones keep their saved copy with the flags.
        for (const auto& zone : m_Zones)
            EXPECT_EQ(zone.second->QueryUserZoneFlags(), zone.second->GetSavedUserZoneFlags()) << entry.name;
    }
    EXPECT_EQ(-1, Item(kFeatureItem));
    m_pDevice->SetGestureEnableWord(0x1000);
    EXPECT_EQ(0x1, Item(kGestureItem));
}

TEST_F(GestureEnableWordTest, TheTwistBitSwitchesFreeTwistOnPadsThatReportItElseTwist)
{
    SetStyle(0);
    CStopRecordingZone* twist = AddZone(L"Twist");
    m_pDevice->SetGestureEnableWord(0x8);
    EXPECT_EQ(0x1u, twist->QueryUserZoneFlags());
    EXPECT_EQ(0x8u, Word() & 0x8);

    CStopRecordingZone* free = AddZone(L"Free Twist");
    m_pScripted->m_Values[CManagedPointingDevice::kCapabilitiesProperty] = 0x800;
    EXPECT_EQ(0u, Word() & 0x8);
    m_pDevice->SetGestureEnableWord(0x8);
    EXPECT_EQ(0x1u, free->QueryUserZoneFlags());
    m_pDevice->SetGestureEnableWord(0);
    EXPECT_EQ(0x0u, free->QueryUserZoneFlags());
    EXPECT_EQ(0x1u, twist->QueryUserZoneFlags());
}

TEST_F(GestureEnableWordTest, EveryZoneStopsBeforeItsFlagsAreWritten)
{
    SetStyle(0);
    m_pDevice->SetGestureEnableWord(0xFFFFFFFF);
    for (const auto& zone : m_Zones)
    {
        // Stopped at least once, the first time with the flags it had before.
        ASSERT_FALSE(zone.second->m_FlagsAtStop.empty()) << std::string(zone.first.begin(), zone.first.end());
        EXPECT_EQ(0u, zone.second->m_FlagsAtStop.front()) << std::string(zone.first.begin(), zone.first.end());
        EXPECT_NE(0u, zone.second->QueryUserZoneFlags());
    }
}

TEST_F(GestureEnableWordTest, TheDefaultWordComesFromTheDriversDefaultsAndTheMachinesZoneKeys)
{
    SetStyle(9);
    const std::wstring zoneConfig = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
    SetValue(HKEY_LOCAL_MACHINE, zoneConfig + L"\\Defaults\\Pinch", L"UserZoneFlags", 1);
    // The user's level does not count for the default.
    SetValue(HKEY_CURRENT_USER, zoneConfig + L"\\QelTouchPadPS2_00\\Top Edge Pull", L"UserZoneFlags", 1);
    m_pScripted->m_Defaults[kFeatureItem] = 0x20 | 0x4 | 0x8 | 0x100 | 0x10 | 0x2;
    m_pScripted->m_Defaults[kGestureItem] = 0x4;
    m_pScripted->m_Values[kFeatureItem] = 0;
    m_pScripted->m_Values[kGestureItem] = 0x8;
    m_Zones.at(L"Top Edge Pull")->SetUserZoneFlags(1, 1);

    EXPECT_EQ(0x10 | 0x400, m_pDevice->GetGestureEnableWord(1));
    EXPECT_EQ(0x1u | 0x2 | 0x8 | 0x20 | 0x80 | 0x1000 | 0x2000 | 0x800, Word());
}

TEST_F(GestureEnableWordTest, AllZoneGesturesEnd)
{
    for (uint32_t type : {1u, 2u, 11u})
        m_Zones.at(kZoneNames[type == 11 ? 2 : type - 1])->SetZoneType(type);
    m_pDevice->EndAllZoneGestures();
    // Zones that are no slider zones end their gesture whatever their type.
    for (const auto& zone : m_Zones)
        EXPECT_EQ(std::vector<int>{1}, zone.second->m_EndGestures) << std::string(zone.first.begin(), zone.first.end());
}
