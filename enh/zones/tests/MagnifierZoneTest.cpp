// The magnifier zone: its glass settings and zoom index, and the second-finger double tap as strokes
// of a resting finger and a tapping one, with the window manager's double-click time.
#include "MagnifierZone.h"
#include "ZoneFixture.h"

#include "WindowManager.h"

namespace
{
using SSteps = std::vector<std::pair<int32_t, SStrokeRow>>;

constexpr const wchar_t* kName = L"Magnifier";

// The resting finger 0, and the tapping finger 1 landing at (3000 + dx, 3000).
std::pair<int32_t, SStrokeRow> Rest(uint32_t time, int32_t stroke = 1) { return {stroke, Touch(0, 1000, 1000, 1, time)}; }
std::pair<int32_t, SStrokeRow> Tap(uint32_t time, int dx = 0, int32_t stroke = 4) { return {stroke, Touch(1, 3000 + dx, 3000, 2, time)}; }

class MagnifierZoneTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        CWindowManager::s_pInstance = &m_WindowManager;
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, 1000);
        Property(CManagedPointingDevice::kUnitsPerInchYProperty, 1000);
    }
    void TearDown() override
    {
        CWindowManager::s_pInstance = nullptr;
        ZoneTest::TearDown();
    }
    CObservedZone<CMagnifierZone>& Magnifier()
    {
        auto& zone = MakeZone<CMagnifierZone>(kName);
        zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
        return zone;
    }

    // 500 ms to double-click.
    CDefaultWindowManager m_WindowManager;
};
}  // namespace

TEST_F(MagnifierZoneTest, GlassSettingsAndTheZoomIndex)
{
    auto& zone = Magnifier();
    EXPECT_EQ(200u, zone.GetGlassWidth());
    EXPECT_EQ(100u, zone.GetGlassHeight());
    EXPECT_EQ(2u, zone.GetZoom());
    EXPECT_EQ(0u, zone.QueryZoomIndex());

    // The table both ways; a factor outside it reads as index 2.
    const std::pair<uint32_t, uint32_t> factors[] = {{2, 0}, {10, 8}, {12, 9}, {16, 11}, {11, 2}, {1, 2}, {0, 2}};
    for (auto [factor, index] : factors)
        EXPECT_EQ(index, CMagnifierZone::ZoomIndexOf(factor)) << factor;
    zone.SetZoomIndex(10);
    EXPECT_EQ(14u, zone.GetZoom());
    zone.SetZoomIndex(12);
    EXPECT_EQ(14u, zone.GetZoom());

    // With a default the stored value answers, the live one stays.
    Store(kName, L"Zoom", 11);
    Store(kName, L"GlassWidth", 320);
    const uint32_t fallback = 4;
    EXPECT_EQ(2u, zone.QueryZoomIndex(&fallback, &m_Keys));
    EXPECT_EQ(320u, zone.QueryGlassWidth(&fallback, &m_Keys));
    EXPECT_EQ(4u, zone.QueryGlassHeight(&fallback, &m_Keys));
    EXPECT_EQ(200u, zone.QueryGlassWidth());

    // Loading takes the stored values, the current ones where none is stored.
    zone.SetGlassHeight(150);
    ASSERT_EQ(1, zone.LoadSettings(&m_Keys));
    EXPECT_EQ(320u, zone.GetGlassWidth());
    EXPECT_EQ(150u, zone.GetGlassHeight());
    EXPECT_EQ(11u, zone.GetZoom());

    zone.SetGlassWidth(640);
    zone.SetZoomIndex(3);
    ASSERT_EQ(1, zone.SaveSettings(&m_Keys));
    EXPECT_EQ(640u, Stored(kName, L"GlassWidth"));
    EXPECT_EQ(150u, Stored(kName, L"GlassHeight"));
    EXPECT_EQ(5u, Stored(kName, L"Zoom"));
    // One failed write fails the save; all three are still tried.
    zone.m_FailingWrites = {L"GlassHeight"};
    zone.m_Writes.clear();
    EXPECT_EQ(0, zone.SaveSettings(&m_Keys));
    EXPECT_EQ(L"Zoom", zone.m_Writes.back());
    CMultiLevelRegistryKey empty;
    EXPECT_EQ(0, zone.SaveSettings(&empty));
}

TEST_F(MagnifierZoneTest, ASecondFingerDoubleTapStartsTheMagnifier)
{
    // A unit is 25.4 micrometres: 92 units are 2337, 93 are 2362; 119 are about 3 mm.
    const struct
    {
        const char* name;
        SSteps steps;
        uint32_t answer;
        int32_t stroke;
    } cases[] = {
        {"two quick taps near each other", {Rest(0), Tap(10), Rest(100), Tap(300, 92), Rest(400)}, 6, 19},
        {"in a two-finger state nothing changes", {Rest(0), Tap(10), Rest(100), Tap(300), Rest(400, 4)}, 6, 4},
        // Each of these resets the detector; the stroke state stays as the machine left it.
        {"the second tap 3 mm away", {Rest(0), Tap(10), Rest(100), Tap(300, 119)}, 0, 4},
        {"the second tap 93 units away", {Rest(0), Tap(10), Rest(100), Tap(300, 93)}, 0, 4},
        {"the first tap held 250 ms", {Rest(0), Tap(10), Tap(260)}, 0, 4},
        {"the second tap held 250 ms", {Rest(0), Tap(10), Rest(100), Tap(300), Tap(550)}, 0, 4},
        {"the resting finger lifts", {Rest(0), Tap(10), Rest(100), {0, Lift(0, 200)}}, 0, 0},
        {"a third finger", {Rest(0), Tap(10), {8, Touch(1, 3000, 3000, 3, 50)}}, 0, 8},
        // Too late: the next packet resets.
        {"the second tap after the double-click time", {Rest(0), Tap(10), Rest(100), Tap(600)}, 4, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& zone = Magnifier();
        for (const auto& step : c.steps)
            Feed(zone, step.first, step.second);
        EXPECT_EQ(c.answer, zone.GetDoubleTap().GetState());
        EXPECT_EQ(c.stroke, Device().GetStrokeState());
    }
}

TEST_F(MagnifierZoneTest, TheDoubleTapNeedsAWindowManagerAndTheZoneItsMode)
{
    // Without a window manager a lifted first tap is always too late.
    CWindowManager::s_pInstance = nullptr;
    auto& zone = Magnifier();
    for (const auto& step : SSteps{Rest(0), Tap(10), Rest(100), Tap(120)})
        Feed(zone, step.first, step.second);
    EXPECT_EQ(CSecondFingerDoubleTap::kTooLate, zone.GetDoubleTap().GetState());
    CWindowManager::s_pInstance = &m_WindowManager;

    // A zone for button mode only sees nothing outside it.
    auto& buttonOnly = MakeZone<CMagnifierZone>(kName, kActionType, CZone::kModeButton);
    buttonOnly.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    for (const auto& step : SSteps{Rest(0), Tap(10), Rest(100), Tap(300), Rest(400)})
        Feed(buttonOnly, step.first, step.second);
    EXPECT_EQ(CSecondFingerDoubleTap::kIdle, buttonOnly.GetDoubleTap().GetState());
    EXPECT_EQ(1, Device().GetStrokeState());

    // Without a device the resolution is taken as 2159 by 2388 units per inch: 108 units along X
    // are 1270.6 micrometres.
    CSecondFingerDoubleTap bare;
    const auto update = [this, &bare](const SStrokeRow& row, int32_t stroke) { return bare.Update(Packet(row), stroke); };
    EXPECT_EQ(1u, update(Touch(0, 1000, 1000, 1, 0), 1));
    EXPECT_EQ(2u, update(Touch(1, 3000, 3000, 2, 10), 4));
    EXPECT_EQ(3u, update(Touch(0, 1000, 1000, 1, 100), 1));
    EXPECT_EQ(5u, update(Touch(1, 3108, 3000, 2, 300), 4));
    EXPECT_EQ(6u, update(Touch(0, 1000, 1000, 1, 400), 1));
    EXPECT_EQ(0u, update(Touch(0, 1000, 1000, 1, 410), 1));
}
