// The slider zones as the running daemon builds them: the engine's enumeration loads the device in
// the driver's slot over the machine hives of the shipped INF and the user's settings, the zone
// factory builds and configures each slider, and strokes go through the device's packet entry to
// the engine's own scroll action and plug-in action. What comes out: wheel clicks for a strip, a
// ring and a free circle, a shape changed through the zone-held flags, the detector's step and
// resolution, the custom-zone identifiers the plug-in action fires, and stored values that are
// out of range or of the wrong type.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "OSDManager.h"
#include "RecordingScrollOutput.h"
#include "RegistryKey.h"
#include "ScrollAction.h"
#include "SliderZone.h"
#include "StrokeScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int kType = CManagedPointingDevice::kTypeProperty;
const std::wstring kUserZones = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\QelTouchPadPS2_01";
const std::wstring kBarZones = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\QelControlBarUSB";
// UserZoneFlags: on, coasting and circular scrolling as the shipped data has them (a strip), and
// with the ring or the free shape.
constexpr uint32_t kStrip = 0x15;
constexpr uint32_t kRing = kStrip | CSliderZone::kUserRing;
constexpr uint32_t kFree = kStrip | CSliderZone::kUserFree;
// The sensor: its edges and limits. The vertical zone lies 268 units inside the right limit.
constexpr int kRightLimit = 5800;
constexpr int kStripX = kRightLimit - 134;

// The wheel buttons the scroll action sent, with their click counts added up.
std::map<int, int> WheelClicks(const std::vector<std::string>& lines)
{
    std::map<int, int> clicks;
    for (const std::string& line : lines)
    {
        std::istringstream words(line);
        std::string call;
        int button = 0, count = 0;
        if (words >> call >> button >> count && call == "ScrollWithButtonEvents")
            clicks[button] += count;
    }
    return clicks;
}

// Packets of one finger: a touch at the first point, moves through the others, then the lift. The
// motion of each packet is its step from the one before.
std::vector<SStrokeRow> Stroke(const std::vector<std::pair<int, int>>& points)
{
    std::vector<SStrokeRow> rows;
    uint32_t time = 100000;
    for (size_t i = 0; i < points.size(); ++i)
    {
        SStrokeRow row = Touch(0, points[i].first, points[i].second, 1, time += 12);
        if (i > 0)
        {
            row.dx = row.mx = points[i].first - points[i - 1].first;
            row.dy = row.my = points[i].second - points[i - 1].second;
        }
        rows.push_back(row);
    }
    rows.push_back(Lift(0, time + 12));
    return rows;
}

// Straight up (positive steps) or down the strip.
std::vector<SStrokeRow> AlongStrip(int step)
{
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 40; ++i)
        points.emplace_back(kStripX, (step > 0 ? 1800 : 4200) + step * i);
    return Stroke(points);
}

// Turns around a centre from the top, clockwise (Y up) or not, by the degrees given in steps.
std::vector<SStrokeRow> Circle(int cx, int cy, int radius, bool clockwise, int degrees = 540, int step = 6)
{
    std::vector<std::pair<int, int>> points;
    const double pi = std::acos(-1.0);
    for (int a = 0; a <= degrees; a += step)
    {
        const double angle = pi / 2 + (clockwise ? -1 : 1) * a * pi / 180;
        points.emplace_back(cx + static_cast<int>(std::lround(radius * std::cos(angle))),
                            cy + static_cast<int>(std::lround(radius * std::sin(angle))));
    }
    return Stroke(points);
}

class FactorySliderTest : public ManagedDeviceHiveTest
{
protected:
    void SetUp() override
    {
        ManagedDeviceHiveTest::SetUp();
        if (HasFatalFailure())
            return;
        // The engine's scroll action, loaded from the daemon's machine key as the engine loads it.
        m_pScroll = dynamic_cast<CScrollAction*>(m_Engine.GetAction(CScrollAction::kType));
        ASSERT_NE(nullptr, m_pScroll);
        m_pScroll->SetOutput(&m_Output);
        CMultiLevelRegistryKey enh(HKEY_LOCAL_MACHINE, CRavlinEnh::kEnhKey, 0, 0);
        ASSERT_EQ(1, m_pScroll->LoadSettings(enh));
        m_Engine.BindPluginAction();
    }
    void TearDown() override
    {
        List().Clear();
        if (m_pScroll)
            m_pScroll->SetOutput(nullptr);
        ManagedDeviceHiveTest::TearDown();
    }

    CManagedPointingDeviceList& List() { return m_Engine.GetDeviceList(); }
    // The driver's slot 0 holds a device of the type with the resolutions; the engine's
    // enumeration finds and loads it.
    CManagedPointingDevice* Load(int type = 2, int unitsX = 2159, int unitsY = 2388)
    {
        SDeviceSlot& slot = m_Engine.Api().Slot(0);
        slot.values = {{kType, type},
                       {CManagedPointingDevice::kHandleProperty, 0},
                       {CManagedPointingDevice::kConnectionProperty, type == 2 ? 0 : 3},
                       {CManagedPointingDevice::kUnitsPerInchXProperty, unitsX},
                       {CManagedPointingDevice::kUnitsPerInchYProperty, unitsY},
                       {CManagedPointingDevice::kMaxFingerCountProperty, 2},
                       {CManagedPointingDevice::kPacketsPerGroupProperty, 1},
                       {0x10000115, 1472}, {0x10000116, 1408}, {0x10000117, 5600}, {0x10000118, 4820},
                       {0x10000119, 1024}, {0x1000011A, 1024}, {0x1000011B, kRightLimit}, {0x1000011C, 5000}};
        slot.texts[CManagedPointingDevice::kKeyNameProperty] = type == 2 ? "QelTouchPadPS2_01" : "QelControlBarUSB";
        EXPECT_TRUE(List().Create(&m_Engine.Api()));
        return List().FindByHandle(0);
    }
    CSliderZone* Slider(CManagedPointingDevice* device, const wchar_t* name = L"Vertical Scrolling")
    {
        return device ? dynamic_cast<CSliderZone*>(device->FindZone(name)) : nullptr;
    }
    // A value of the user's own key for the touchpad's zone.
    static void User(const wchar_t* zone, const wchar_t* name, uint32_t value)
    {
        SetValue(HKEY_CURRENT_USER, kUserZones + L"\\" + zone, name, value);
    }
    static void UserText(const wchar_t* zone, const wchar_t* name, const wchar_t* text)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, (kUserZones + L"\\" + zone).c_str()));
        ASSERT_TRUE(key.SetString(name, text));
    }
    // The rows through the device's packet entry; the wheel clicks they gave.
    std::map<int, int> Play(CManagedPointingDevice* device, const std::vector<SStrokeRow>& rows)
    {
        auto* scripted = dynamic_cast<CScriptedDevice*>(device->GetDevice());
        EXPECT_NE(nullptr, scripted);
        if (!scripted)
            return {};
        m_Output.Take();
        CStrokeScript(*device, *scripted).Run(rows);
        return WheelClicks(m_Output.Take());
    }

    CEngineDouble m_Engine;
    CRecordingScrollOutput m_Output;
    CScrollAction* m_pScroll = nullptr;
};

using Clicks = std::map<int, int>;
// The centre of the ring the user sets; the ring's inner radius reaches from it to the zone's left
// bound.
constexpr int kCentreX = 3500;
constexpr int kCentreY = 3000;
}  // namespace

TEST_F(FactorySliderTest, EachShapeScrollsAsTheUsersSettingsSayFromTheStart)
{
    const int innerRadius = kRightLimit - 268 - kCentreX;
    const std::vector<SStrokeRow> ring = Circle(kCentreX, kCentreY, innerRadius + 150, true);
    const std::vector<SStrokeRow> ringBack = Circle(kCentreX, kCentreY, innerRadius + 150, false);
    const std::vector<SStrokeRow> small = Circle(kStripX, 3000, 100, true, 720, 12);
    const struct
    {
        const char* name;
        uint32_t flags;
        const std::vector<SStrokeRow>& stroke;
        int button;  // 0: none
        int clicks;  // at least
    } cases[] = {
        // A strip scrolls a stroke along it: up is wheel button 4, down 5.
        {"strip up", kStrip, AlongStrip(60), 4, 6},
        {"strip down", kStrip, AlongStrip(-60), 5, 6},
        // A ring around the user's centre, touched above the centre (off the strip): clockwise is
        // button 5, the other way 4, all the way round.
        {"ring clockwise", kRing, ring, 5, 80},
        {"ring counter-clockwise", kRing, ringBack, 4, 80},
        // The same circle on a strip is refused: it starts off the strip.
        {"strip refuses the ring's circle", kStrip, ring, 0, 0},
        // A small circle within the strip: the free shape scrolls it, the strip does not.
        {"free", kFree, small, 5, 3},
        {"strip refuses the free circle", kStrip, small, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        User(L"Vertical Scrolling", L"UserZoneFlags", c.flags);
        User(L"Vertical Scrolling", L"VortanCenterX", kCentreX);
        User(L"Vertical Scrolling", L"VortanCenterY", kCentreY);
        CManagedPointingDevice* device = Load();
        CSliderZone* zone = Slider(device);
        ASSERT_NE(nullptr, zone);
        ASSERT_EQ(kRightLimit - 268, zone->GetLoX());
        const Clicks clicks = Play(device, c.stroke);
        if (!c.button)
            EXPECT_EQ(Clicks{}, clicks);
        else
        {
            ASSERT_EQ(1u, clicks.size());
            EXPECT_EQ(c.button, clicks.begin()->first);
            EXPECT_GE(clicks.begin()->second, c.clicks);
        }
        List().Clear();
    }
}

TEST_F(FactorySliderTest, AZoneHeldWriteOfTheFlagsChangesTheShapeWithoutARestart)
{
    User(L"Vertical Scrolling", L"VortanCenterX", kCentreX);
    User(L"Vertical Scrolling", L"VortanCenterY", kCentreY);
    CManagedPointingDevice* device = Load();
    ASSERT_NE(nullptr, Slider(device));
    const std::vector<SStrokeRow> ring = Circle(kCentreX, kCentreY, kRightLimit - 268 - kCentreX + 150, true);
    EXPECT_EQ(Clicks{}, Play(device, ring));
    // The control panel's write of the vertical zone's flags, as message 0x8007 hands it on.
    ASSERT_EQ(1, List().SetZoneProperty(0, 0x0, static_cast<int32_t>(kRing)));
    EXPECT_EQ(kRing, List().GetZoneProperty(0, 0x0));
    const Clicks clicks = Play(device, ring);
    ASSERT_EQ(1u, clicks.count(5));
    EXPECT_GE(clicks.at(5), 80);
    EXPECT_EQ(0u, clicks.count(4));
    // And back: the strip scrolls its strokes again, and refuses the ring's.
    ASSERT_EQ(1, List().SetZoneProperty(0, 0x0, static_cast<int32_t>(kStrip)));
    EXPECT_EQ(Clicks{}, Play(device, ring));
    EXPECT_EQ(Clicks({{4, 6}}), Play(device, AlongStrip(60)));
}

TEST_F(FactorySliderTest, TheDetectorTakesItsStepFromTheResolutionAndItsScalingFromTheSettings)
{
    const struct
    {
        int type;
        int unitsX;
        int stored;  // "ScrollingScaledToStandardDPI"; -1: none stored
        const wchar_t* zone;
        int step;
        int standard;
    } cases[] = {
        {2, 300, -1, L"Vertical Scrolling", 22, 1},
        {2, 1000, 0, L"Vertical Scrolling", 6, 0},
        {2, 2000, 1, L"Horizontal Scrolling", 3, 1},
        {2, 6000, -1, L"Vertical Scrolling", 2, 1},
        // A control bar never scales to the standard resolution, whatever is stored.
        {8, 1000, 1, L"Slider0 Zone", 6, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.unitsX) + " units per inch on type " + std::to_string(c.type));
        const std::wstring& zones = c.type == 2 ? kUserZones : kBarZones;
        if (c.type == 8)
            SetValue(HKEY_CURRENT_USER, zones + L"\\Slider0 Zone", L"ActionType", 3);
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, (zones + L"\\" + c.zone).c_str()));
        key.DeleteValue(L"ScrollingScaledToStandardDPI");
        if (c.stored >= 0)
        {
            ASSERT_TRUE(key.SetDWORD(L"ScrollingScaledToStandardDPI", static_cast<uint32_t>(c.stored)));
        }
        CSliderZone* zone = Slider(Load(c.type, c.unitsX), c.zone);
        ASSERT_NE(nullptr, zone);
        EXPECT_EQ(c.step, zone->GetMinimumStep());
        EXPECT_EQ(c.standard, zone->IsStandardResolution());
        List().Clear();
    }
}

TEST_F(FactorySliderTest, TheCustomZonesOfASliderReachThePlugIns)
{
    // The vertical zone drives the plug-in action: each step up fires the positive custom zone,
    // each step down the negative one.
    User(L"Vertical Scrolling", L"ActionType", 2);
    User(L"Vertical Scrolling", L"PositiveCustomZoneID", 5);
    User(L"Vertical Scrolling", L"NegativeCustomZoneID", 6);
    User(L"Vertical Scrolling", L"SlideThreshold", 1);
    CManagedPointingDevice* device = Load();
    CSliderZone* zone = Slider(device);
    ASSERT_NE(nullptr, zone);
    EXPECT_EQ(2u, zone->GetActionType());
    const auto fired = [this](uint32_t word) {
        int count = 0;
        for (const CEngineDouble::SPlugInEvent& event : m_Engine.m_PlugInEvents)
            count += event.device == 0 && event.zone == word && event.on == 1;
        return count;
    };
    Play(device, AlongStrip(60));
    EXPECT_GT(fired(0x5010), 0);
    EXPECT_EQ(0, fired(0x6010));
    m_Engine.m_PlugInEvents.clear();
    Play(device, AlongStrip(-60));
    EXPECT_GT(fired(0x6010), 0);
    EXPECT_EQ(0, fired(0x5010));
}

TEST_F(FactorySliderTest, StoredValuesOutOfRangeOrOfTheWrongTypeLeaveTheDefaultsAndAreReportedOnce)
{
    User(L"Vertical Scrolling", L"PositiveCustomZoneID", 300);
    User(L"Vertical Scrolling", L"NegativeCustomZoneID", 0xFFFFFFFE);
    UserText(L"Vertical Scrolling", L"CancelActionCustomZoneID", L"7");
    User(L"Vertical Scrolling", L"VortanCenterX", 99999);
    UserText(L"Vertical Scrolling", L"VortanCenterY", L"3000");
    UserText(L"Vertical Scrolling", L"UserZoneFlags", L"29");
    // A value in range is taken, also next to the bad ones.
    User(L"Vertical Scrolling", L"TimeOutNeedExtActionCustomZoneID", 255);
    testing::internal::CaptureStderr();
    CManagedPointingDevice* device = Load();
    const std::string report = testing::internal::GetCapturedStderr();
    CSliderZone* zone = Slider(device);
    ASSERT_NE(nullptr, zone);

    int32_t value = 0;
    EXPECT_EQ(0, zone->GetCustomZoneProperty(1, &value));
    EXPECT_EQ(-1, value);
    EXPECT_EQ(0, zone->GetCustomZoneProperty(0, &value));
    zone->GetCustomZoneProperty(12, &value);
    EXPECT_EQ(-1, value);
    EXPECT_EQ(1, zone->GetCustomZoneProperty(14, &value));
    EXPECT_EQ(255, value);
    EXPECT_EQ(3456, zone->GetDetectorCentreX());
    EXPECT_EQ(2944, zone->GetDetectorCentreY());
    // The flags of the machine's defaults: a strip.
    EXPECT_EQ(kStrip, zone->QueryUserZoneFlags());
    EXPECT_EQ(static_cast<uint32_t>(CVortanDispatcher::kStrip), zone->GetDetectorShape());

    for (const char* name : {"PositiveCustomZoneID", "NegativeCustomZoneID", "CancelActionCustomZoneID",
                             "VortanCenterX", "VortanCenterY", "UserZoneFlags"})
    {
        size_t lines = 0;
        for (size_t at = report.find(std::string("\"") + name + "\""); at != std::string::npos;
             at = report.find(std::string("\"") + name + "\"", at + 1))
            ++lines;
        EXPECT_EQ(1u, lines) << name << " in:\n" << report;
    }
    EXPECT_EQ(std::string::npos, report.find("TimeOutNeedExtActionCustomZoneID"));
    // The zone works with its defaults.
    EXPECT_EQ(Clicks({{4, 6}}), Play(device, AlongStrip(60)));
}

TEST_F(FactorySliderTest, ASpeedSavedBehindAnApplicationProfileLandsInTheDevicesOwnSettings)
{
    // The touchpad family has on-screen display support and one application profile.
    const std::wstring family = std::wstring(COSDManager::kOSDKey) + L"\\QelTouchPad";
    SetValue(HKEY_LOCAL_MACHINE, family, L"OSDSupported", 1);
    CRegistryEx game;
    ASSERT_TRUE(game.Create(HKEY_LOCAL_MACHINE, (family + L"\\LinuxAppProfiles\\Game").c_str()));
    ASSERT_TRUE(game.SetString(L"AppClassName", L"QelGame"));
    const struct
    {
        const char* name;
        int32_t applied;
    } cases[] = {{"only the device's levels", 0}, {"the profile's levels in front", 1}};
    const wchar_t* const saved[] = {L"SliderScale", L"SliderFriction", L"ActionType"};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CManagedPointingDevice* device = Load();
        CSliderZone* zone = Slider(device);
        ASSERT_NE(nullptr, zone);
        ASSERT_NE(nullptr, device->m_pOSDManager);
        static_cast<COSDManager*>(device->m_pOSDManager)->m_lAppliedProfile = c.applied;
        const std::wstring profile = kUserZones + L"\\" + device->m_pOSDManager->GetAppProfileKey(1) + L"\\Vertical Scrolling";
        zone->SetSliderScale(200);
        zone->SetSliderFriction(15);
        ASSERT_EQ(1, device->SaveSettings());
        CRegistryEx own, front;
        ASSERT_TRUE(own.Open(HKEY_CURRENT_USER, (kUserZones + L"\\Vertical Scrolling").c_str()));
        const uint32_t expected[] = {200, 15, 3};
        for (int i = 0; i < 3; ++i)
        {
            uint32_t value = 0;
            EXPECT_TRUE(own.GetDWORD(saved[i], &value)) << saved[i];
            EXPECT_EQ(expected[i], value) << saved[i];
            uint32_t inProfile = 0;
            EXPECT_FALSE(front.Open(HKEY_CURRENT_USER, profile.c_str()) && front.GetDWORD(saved[i], &inProfile))
                << saved[i];
            own.DeleteValue(saved[i]);
        }
        List().Clear();
    }
}
