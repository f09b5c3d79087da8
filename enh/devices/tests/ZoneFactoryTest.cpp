// The zone factory on hive files: every row of its table (class, name, device-mode mask,
// initialise type, region, scale, action flags and gesture mask), the types it does not build, the
// action types it sets itself, the device's pinch, twist and edge-pull references, and failures.
#include "CharsRecogZone.h"
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "MagnifierZone.h"
#include "ManagedPointingDevice.h"
#include "MultiFingerTapZone.h"
#include "PinchZone.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "SliderZone.h"
#include "TheaterPadConfigZone.h"
#include "TouchInjection.h"
#include "TwistZone.h"
#include "VeltrapZones.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace
{
struct SBound
{
    int32_t value;
    uint32_t flags;
};
constexpr SBound O = {0, 16};  // open
constexpr SBound B = {0, 0};   // on the device's border
constexpr SBound A0 = {0, 1};
constexpr SBound A4095 = {4095, 1};

struct SRow
{
    uint32_t type;
    bool controlBar;
    const wchar_t* name;
    const std::type_info* zoneClass;
    uint32_t mode, initType;
    SBound loX, hiX, loY, hiY;
    uint32_t scale;  // 0: the class has none
    uint32_t actionFlags, mask;
};

const std::type_info* const kSlider = &typeid(CSliderZone);

const SRow kRows[] = {
    {1, false, L"Vertical Scrolling", kSlider, 1, 1, {-268, 6}, O, O, O, 128, 12, 0x4020},
    {2, false, L"Horizontal Scrolling", kSlider, 1, 2, O, O, O, {268, 6}, 128, 4, 0x8020},
    {3, false, L"2FVertical Scrolling", kSlider, 1, 3, O, O, O, O, 128, 12, 7},
    {4, false, L"2FHorizontal Scrolling", kSlider, 1, 4, O, O, O, O, 128, 4, 7},
    {5, false, L"3FVertical Scrolling", kSlider, 1, 5, O, O, O, O, 128, 12, 0x103},
    {6, false, L"3FHorizontal Scrolling", kSlider, 1, 6, O, O, O, O, 128, 4, 0x103},
    {7, false, L"4FVertical Scrolling", kSlider, 1, 7, O, O, O, O, 128, 12, 0x13},
    {8, false, L"4FHorizontal Scrolling", kSlider, 1, 8, O, O, O, O, 128, 4, 0x13},
    {9, false, L"Volume Zone", kSlider, 2, 9, {-268, 6}, B, B, {-268, 0}, 512, 12, 0},
    {10, false, L"BackForward", kSlider, 1, 10, B, B, {-268, 6}, B, 256, 4, 0},
    {11, false, L"Left Slider Zone", kSlider, 1, 11, O, {268, 6}, O, O, 256, 0x400C, 10},
    {12, true, L"Slider0 Zone", kSlider, 2, 14, A0, A4095, A0, A4095, 512, 0x84, 0},
    {12, false, L"Slider0 Zone", kSlider, 2, 12, {2650, 1}, {4650, 1}, {2000, 1}, {3800, 1}, 512, 12, 0},
    {13, true, L"Slider1 Zone", kSlider, 2, 15, A0, A4095, A0, A4095, 512, 0x8C, 0},
    {13, false, L"Slider1 Zone", kSlider, 2, 13, {1024, 1}, {5888, 1}, {1024, 1}, {1700, 1}, 512, 4, 0},
    {18, false, L"Pinch", &typeid(CPinchZone), 1, 18, B, B, B, B, 512, 4, 0x203},
    {19, false, L"Free Twist", &typeid(CTwistZone), 1, 19, B, B, B, B, 256, 4, 0xB},
    {20, false, L"Character Recognition", &typeid(CCharsRecogZone), 1, 20, B, B, B, B, 0, 64, 0},
    {25, false, L"Extended Zone", kSlider, 1, 25, O, O, O, O, 128, 0, 0},
    {26, false, L"Magnifier", &typeid(CMagnifierZone), 1, 26, B, B, B, B, 0, 0, 0},
    {27, false, L"Veltrap Group\\Starting Zone Group", &typeid(CVeltrapStartingZoneGroup), 1, 27, O, O, O, O, 0, 0, 0},
    {28, false, L"Veltrap Group\\HScroll Zone", &typeid(CVeltrapScrollZone), 1, 28, {0, 4}, O, O, O, 0, 0, 0},
    {29, false, L"Veltrap Group\\VScroll Zone", &typeid(CVeltrapScrollZone), 1, 29, O, O, O, {0, 4}, 0, 0, 0},
    {30, false, L"Veltrap Group\\2FHScroll Zone", &typeid(CVeltrap2FScrollZone), 1, 30, O, O, O, O, 0, 0, 0},
    {31, false, L"Veltrap Group\\2FVScroll Zone", &typeid(CVeltrap2FScrollZone), 1, 31, O, O, O, O, 0, 0, 0},
    {32, false, L"Veltrap Group\\StickInMotion Zone", &typeid(CStickInMotionZone), 1, 32, O, O, O, O, 0, 0, 0},
    {33, false, L"Theater Pad\\Movie Zone", &typeid(CTheaterPadConfigZone), 1, 33, O, O, O, O, 0, 0, 0},
    {34, false, L"Theater Pad\\Music Zone", &typeid(CTheaterPadConfigZone), 1, 34, O, O, O, O, 0, 0, 0},
    {35, false, L"MultiFinger Tap", &typeid(CMultiFingerTapZone), 1, 35, B, B, B, B, 0, 64, 3},
    {36, true, L"Extended Slider0 Zone", kSlider, 2, 36, A0, A4095, A0, A4095, 512, 0x84, 0},
    {37, false, L"Touch Injection", &typeid(CTouchInjectionZone), 1, 37, B, B, B, B, 0, 0, 0},
    {38, false, L"Right Edge Pull", kSlider, 1, 38, {-5000, 2}, O, {5000, 4}, {-5000, 4}, 128, 4, 0x800},
    {39, false, L"Right Edge Pull Extended Zone", kSlider, 1, 39, O, O, O, O, 128, 12, 0},
    {40, false, L"Left Edge Pull", kSlider, 1, 40, O, {5000, 2}, {5000, 4}, {-5000, 4}, 128, 0x4004, 0x800},
    {41, false, L"Top Edge Pull", kSlider, 1, 41, {5000, 4}, {-5000, 4}, {-5000, 2}, O, 128, 0x400C, 0x800},
    {42, false, L"Bottom Edge Pull", kSlider, 1, 42, {5000, 4}, {-5000, 4}, O, {5000, 2}, 128, 12, 0x800},
};

uint32_t ScaleOf(CZone* zone)
{
    if (auto* slider = dynamic_cast<CSliderZone*>(zone))
        return slider->GetSliderScale();
    if (auto* pinch = dynamic_cast<CPinchZone*>(zone))
        return pinch->GetPinchScale();
    if (auto* twist = dynamic_cast<CTwistZone*>(zone))
        return twist->GetTwistScale();
    return 0;
}

class ZoneFactoryTest : public ManagedDeviceHiveTest
{
protected:
    // A touchpad with an imaging sensor, or a control bar, with its chain built.
    void MakeDevice(int type = 2, int capabilities = 0x800)
    {
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = {{CManagedPointingDevice::kTypeProperty, type},
                                 {CManagedPointingDevice::kCapabilitiesProperty, capabilities}};
        m_pScripted->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_01";
        m_pDevice.reset(new CManagedPointingDevice(m_pScripted));
        m_pDevice->ReadKeyName();
        m_Chain.reset(new CMultiLevelRegistryKey);
        ASSERT_EQ(1, m_pDevice->BuildZoneConfigKeys(*m_Chain, 1, nullptr, 0, 0));
    }
    CZone* Create(uint32_t type, uint32_t action) { return m_pDevice->CreateZone(*m_Chain, type, action); }

    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    std::unique_ptr<CMultiLevelRegistryKey> m_Chain;
};
}  // namespace

TEST_F(ZoneFactoryTest, EveryRowBuildsItsClassWithItsConfiguration)
{
    for (const SRow& row : kRows)
    {
        SCOPED_TRACE(std::to_string(row.type) + (row.controlBar ? " on a control bar" : ""));
        MakeDevice(row.controlBar ? 8 : 2);
        CZone* zone = Create(row.type, 3);
        ASSERT_NE(nullptr, zone);
        EXPECT_EQ(*row.zoneClass, typeid(*zone));
        EXPECT_EQ(row.name, zone->GetName());
        EXPECT_EQ(zone, m_pDevice->FindZone(row.name));
        EXPECT_EQ(1, m_pDevice->GetCount());
        EXPECT_EQ(row.mode, zone->GetDeviceModeMask());
        EXPECT_EQ(row.initType, zone->GetInitialisedType());
        // The zone reports the type asked for, also where it was initialised as another.
        EXPECT_EQ(row.type, zone->GetZoneType());
        EXPECT_EQ(row.actionFlags, zone->GetActionFlags());
        EXPECT_EQ(row.mask, zone->GetDisabledGesturesMask());
        // A slider caps its scale at 256 off a control bar.
        const bool cappedSlider = row.zoneClass == kSlider && !row.controlBar && row.scale > 256;
        EXPECT_EQ(cappedSlider ? 256u : row.scale, ScaleOf(zone));
        const uint32_t action = (row.type >= 28 && row.type <= 34) || row.type == 37 ? 0 : row.type == 35 ? 2 : 3;
        EXPECT_EQ(action, zone->GetActionType());
        EXPECT_NE(nullptr, zone->GetAction());
        auto* region = dynamic_cast<CRegionZone*>(zone);
        ASSERT_EQ(row.type != 35, region != nullptr);
        if (!region)
            continue;
        EXPECT_EQ(CRegionZone::kRectangle, region->GetShape());
        const SBound bounds[] = {row.loX, row.hiX, row.loY, row.hiY};
        for (int b = 0; b < 4; ++b)
        {
            const auto bound = static_cast<CRegionZone::EBound>(b);
            EXPECT_EQ(bounds[b].value, region->GetConfiguredRelative(bound)) << b;
            EXPECT_EQ(bounds[b].flags, region->GetConfiguredBoundFlags(bound)) << b;
        }
    }
}

TEST_F(ZoneFactoryTest, TypesWithoutARowBuildNothing)
{
    for (uint32_t type : {0u, 14u, 15u, 16u, 17u, 21u, 22u, 23u, 24u, 36u, 43u, 44u, 100u})
    {
        MakeDevice();
        EXPECT_EQ(nullptr, Create(type, 3)) << type;
        EXPECT_EQ(0, m_pDevice->GetCount()) << type;
    }
}

TEST_F(ZoneFactoryTest, TwistIsNamedByTheSensorAndPinchAndTwistAreKept)
{
    MakeDevice(2, 0);
    CZone* twist = Create(19, 2);
    ASSERT_NE(nullptr, twist);
    EXPECT_EQ(L"Twist", twist->GetName());
    EXPECT_EQ(twist, static_cast<CZone*>(m_pDevice->m_pTwistZone));
    CZone* pinch = Create(18, 3);
    EXPECT_EQ(pinch, static_cast<CZone*>(m_pDevice->m_pPinchZone));
}

TEST_F(ZoneFactoryTest, EdgePullZonesAreCopiedIntoTheSnapshots)
{
    MakeDevice();
    struct
    {
        uint32_t type;
        CRegionZone* snapshot;
        int32_t loX;
    } cases[] = {
        {38, &m_pDevice->m_RightEdgePullSnapshot, -5000},
        {40, &m_pDevice->m_LeftEdgePullSnapshot, 0},
        {41, &m_pDevice->m_TopEdgePullSnapshot, 5000},
    };
    for (const auto& c : cases)
    {
        CZone* zone = Create(c.type, 2);
        ASSERT_NE(nullptr, zone) << c.type;
        EXPECT_EQ(zone->GetName(), c.snapshot->GetName());
        EXPECT_EQ(c.loX, c.snapshot->GetConfiguredRelative(CRegionZone::eLoX));
        EXPECT_EQ(zone->GetActionFlags(), c.snapshot->GetActionFlags());
    }
    // The other edge pulls have no snapshot.
    ASSERT_NE(nullptr, Create(42, 2));
    EXPECT_EQ(L"Top Edge Pull", m_pDevice->m_TopEdgePullSnapshot.GetName());
}

TEST_F(ZoneFactoryTest, TheStartingGroupTakesItsStoredShapeAndStoredValuesWin)
{
    const std::wstring z = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
    SetValue(HKEY_LOCAL_MACHINE, z + L"\\Defaults\\Veltrap Group\\Starting Zone Group", L"Shape", 1);
    SetValue(HKEY_CURRENT_USER, z + L"\\QelTouchPadPS2_01\\Pinch", L"DisabledGesturesMask", 0x1);
    MakeDevice();
    auto* group = dynamic_cast<CRegionZone*>(Create(27, 0));
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(CRegionZone::kCircle, group->GetShape());
    CZone* pinch = Create(18, 3);
    ASSERT_NE(nullptr, pinch);
    EXPECT_EQ(0x1u, pinch->GetDisabledGesturesMask());
}

TEST_F(ZoneFactoryTest, AZoneThatFailsAfterItWasAddedStaysListed)
{
    MakeDevice();
    m_pDevice->m_pPinchZone = reinterpret_cast<CPinchZone*>(0x1);
    // Every zone needs the plug-in action to initialise.
    m_Engine.m_MissingActions = {2};
    EXPECT_EQ(nullptr, Create(18, 3));
    EXPECT_EQ(nullptr, m_pDevice->m_pPinchZone);
    EXPECT_EQ(nullptr, Create(38, 2));
    EXPECT_EQ(2, m_pDevice->GetCount());
    EXPECT_NE(nullptr, m_pDevice->FindZone(L"Pinch"));
    EXPECT_NE(nullptr, m_pDevice->FindZone(L"Right Edge Pull"));
    // A zone that did not initialise is no snapshot.
    EXPECT_EQ(L"", m_pDevice->m_RightEdgePullSnapshot.GetName());
}
