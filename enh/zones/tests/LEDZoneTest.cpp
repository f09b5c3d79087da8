// The LED zone against a managed device over a scripted device object, read from the device's LED
// item writes: triggers on plain pads, the range tests and levels of pattern pads, its settings,
// the countdown of the device's LED-zone tick, the theater pad's zone messages, and activation on
// RGB control bars.
#include "LEDZone.h"
#include "ZoneFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Managed = CManagedPointingDevice;
using Writes = std::vector<std::pair<int, int>>;

constexpr int kBarItem = Managed::kControlBarLEDItem;
constexpr int kCommand = Managed::kLEDCommandItem;
std::pair<int, int> W(int item, uint32_t word) { return {item, static_cast<int>(word)}; }
const std::pair<int, int> kCommitted = W(Managed::kLEDCommitItem, 0);

// What a theater pad writes for one LED state of mask 0x3: the level, then the selection.
Writes Shown(uint32_t level) { return {W(kCommand, 0x02000000 | level), W(kCommand, 0x0A000003), kCommitted}; }

class LEDZoneTest : public ZoneTest
{
protected:
    // An LED zone in the device's list over X loX..hiX and Y 0..4095, LEDs 0x3 (0x3F on bars),
    // inactive level 16 and active 240, the device's defaults.
    CLEDZone& Led(int32_t index, int32_t loX = 0, int32_t hiX = 4095, uint32_t actionFlags = 0x4, uint64_t mask = 0x3)
    {
        auto* zone = new CLEDZone(&Device(), index ? L"LED Zone 1" : L"LED Zone 0", 9, CZone::kModeButton);
        EXPECT_TRUE(zone->Configure(loX, 1, hiX, 1, 0, SZoneFlags(), 1, 4095, 1, static_cast<uint32_t>(mask >> 32),
                                    static_cast<uint32_t>(mask), 16, 240, 9, nullptr));
        zone->SetActionFlags(actionFlags);
        zone->m_lIndex = index;
        Device().Add(zone);
        return *zone;
    }
    Writes Taken()
    {
        Writes writes = m_pObject->m_Writes;
        m_pObject->m_Writes.clear();
        return writes;
    }
    IQelPacket* Row(int x, int y, uint32_t fingerState, int buttons, int fingers = 1)
    {
        SStrokeRow row = Touch(0, x, y, fingers);
        row.fingerState = fingerState;
        row.buttons = buttons;
        return Packet(row);
    }
    void Offer(CLEDZone& zone, IQelPacket* packet)
    {
        IQelPacket* previous = nullptr;
        zone.ProcessPacket(packet, previous, 0);
    }
    void TheaterPadInButtonMode()
    {
        Device().m_bTreatAsTheaterPad = 1;
        Device().m_bInButtonMode = 1;
    }
};
}  // namespace

TEST_F(LEDZoneTest, TriggersOfPlainPads)
{
    Property(Managed::kTypeProperty, Managed::kControlBarType);
    Device().m_bIlluminationEnabled = 1;
    const struct
    {
        uint32_t actionFlags;
        uint32_t fingerState;
        int buttons;
    } cases[] = {
        {0x4, 0x2000, 0}, {0x8, 0x400, 0}, {0x100, 0, 0x100}, {0x200, 0, 0x200},
        {0x400, 0, 0x400}, {0x2000, 0, 0x800}, {0x8000, 0, 0x1000},
    };
    for (const auto& c : cases)
    {
        CLEDZone& zone = Led(0, 0, 4095, c.actionFlags | 0x1, 0x3F);
        // Only the trigger's own bit lights the zone; it stays lit while the bit is set.
        Offer(zone, Row(10, 10, ~c.fingerState & 0x2400, ~c.buttons & 0x1F00));
        EXPECT_TRUE(Taken().empty()) << std::hex << c.actionFlags;
        Offer(zone, Row(10, 10, c.fingerState, c.buttons));
        Offer(zone, Row(10, 10, c.fingerState, c.buttons));
        EXPECT_EQ((Writes{W(kBarItem, 0x020000BF)}), Taken()) << std::hex << c.actionFlags;
        // A missing packet drops the bit.
        Offer(zone, nullptr);
        EXPECT_EQ((Writes{W(kBarItem, 0x0200003F)}), Taken()) << std::hex << c.actionFlags;
    }
    // ActionFlags selecting no trigger leave the LEDs alone whatever the packets say.
    for (uint32_t flags : {0x1u, 0xCu, 0x0u, 0x10u})
    {
        CLEDZone& zone = Led(0, 0, 4095, flags, 0x3F);
        Offer(zone, Row(10, 10, 0xFFFFFFFF, 0xFFFF));
        Offer(zone, nullptr);
        EXPECT_TRUE(Taken().empty()) << std::hex << flags;
    }
    // A lit zone's gesture end drops it to the inactive level.
    CLEDZone& lit = Led(0, 0, 4095, 0x4, 0x3F);
    Offer(lit, Row(10, 10, 0x2000, 0));
    Taken();
    lit.EndGesture(1);
    lit.EndGesture(1);
    EXPECT_EQ((Writes{W(kBarItem, 0x0200003F)}), Taken());
}

TEST_F(LEDZoneTest, PatternPadsTakeTheLowestIndexTouched)
{
    Managed& pad = Device();
    Property(Managed::kTypeProperty, Managed::kControlBarType);
    pad.m_lLEDPatternSupport = 2;
    pad.m_lLedPatternUpRelease = 75;
    pad.m_lLedPatternDownRelease = 77;
    // Zone 0 over X 0..2000 and zone 1 over 1000..3000; both work only with UserZoneFlags 0x2.
    CLEDZone& low = Led(0, 0, 2000);
    CLEDZone& high = Led(1, 1000, 3000);
    Offer(high, Row(2500, 10, 0x2000, 0));
    EXPECT_TRUE(Taken().empty());
    for (CLEDZone* zone : {&low, &high})
        zone->SetUserZoneFlags(0x2, 1);

    const auto feed = [&](IQelPacket* packet) {
        Offer(low, packet);
        Offer(high, packet);
    };
    // Zone 1 first: the level becomes its index, the release step is sent and the timer stops.
    pad.StartLEDTimer();
    feed(Row(2500, 10, 0x2000, 0));
    EXPECT_EQ(1, pad.m_lLEDLevelState);
    EXPECT_EQ(1, pad.m_lLEDTimerKind);
    EXPECT_EQ((Writes{W(kCommand, 0x0B00004C), kCommitted}), Taken());
    // Both hit: zone 0 lowers the level, zone 1 keeps it.
    feed(Row(1500, 10, 0x2000, 0));
    EXPECT_EQ(0, pad.m_lLEDLevelState);
    EXPECT_EQ((Writes{W(kCommand, 0x0B00004D), kCommitted}), Taken());
    // Zone 0 left: the level steps to the index above it.
    feed(Row(2500, 10, 0x2000, 0));
    EXPECT_EQ(1, pad.m_lLEDLevelState);
    EXPECT_EQ((Writes{W(kCommand, 0x0B00004C), kCommitted}), Taken());
    // The fingers lift: the release step up, the no-operation timer again, no level.
    feed(Row(2500, 10, 0, 0, 0));
    EXPECT_EQ(-1, pad.m_lLEDLevelState);
    EXPECT_EQ(2, pad.m_lLEDTimerKind);
    EXPECT_EQ((Writes{W(kCommand, 0x0B00004C), kCommitted}), Taken());
    EXPECT_EQ(0, low.m_bLit);
    EXPECT_EQ(0, high.m_bLit);

    // Without the heartbeat request the level moves silently.
    pad.m_lLEDRequestState[0] = 0;
    feed(Row(1500, 10, 0x2000, 0));
    EXPECT_EQ(0, pad.m_lLEDLevelState);
    EXPECT_TRUE(Taken().empty());

    // Other pattern pads select the zone's LEDs through the brightness; buttons never hit.
    pad.m_lLEDPatternSupport = 4;
    CLEDZone& plain = Led(2, 0, 4095);
    plain.SetUserZoneFlags(0x2, 1);
    Offer(plain, Row(100, 10, 0x2000, 0));
    Offer(plain, Row(100, 10, 0, 0));
    EXPECT_EQ((Writes{W(kCommand, 0x0A000003), kCommitted, W(kCommand, 0x0A000003), kCommitted}), Taken());
    CLEDZone& button = Led(3, 0, 4095, 0x100);
    button.SetUserZoneFlags(0x2, 1);
    Offer(button, Row(100, 10, 0x2000, 0x100));
    EXPECT_TRUE(Taken().empty());
}

TEST_F(LEDZoneTest, SettingsReplaceStatesByBrightnesses)
{
    const wchar_t* name = L"LED Zone 0";
    Store(name, L"LEDMaskLo", 0x30);
    Store(name, L"LEDMaskHi", 0x5);
    Store(name, L"IlluminationInactiveState", 16);
    Store(name, L"IlluminationInactiveBrightness", 40);
    Store(name, L"IlluminationActiveState", 200);
    Store(name, L"ActionFlags", 0x8);
    Store(name, L"IlluminationFadingBrightness", 8);
    Store(name, L"ListenEvent", 3);
    Store(name, L"ActiveDuration", 150);
    auto& zone = MakeZone<CLEDZone>(name, 9, CZone::kModeButton);
    ASSERT_EQ(1, zone.Configure(0, 1, 4095, 1, 0, SZoneFlags(), 1, 4095, 1, 0, 0, 1, 2, 9, &m_Keys));
    EXPECT_EQ(0x500000030ull, zone.GetLedMask());
    EXPECT_EQ(40u, zone.GetInactivePattern());
    EXPECT_EQ(200u, zone.GetActivePattern());
    EXPECT_EQ(8u, zone.GetFadingLevel());
    EXPECT_EQ(0x8u, zone.GetActionFlags());
    EXPECT_EQ(3, zone.GetListenEvent());
    EXPECT_EQ(150, zone.GetActiveDuration());
    // Nothing is saved.
    EXPECT_EQ(1, zone.SaveSettings(&m_Keys));
    EXPECT_TRUE(zone.m_Writes.empty());

    // Without stored values the levels stay as configured.
    auto& plain = MakeZone<CLEDZone>(L"LED Zone 9", 9, CZone::kModeButton);
    ASSERT_EQ(1, plain.Configure(0, 1, 4095, 1, 0, SZoneFlags(), 1, 4095, 1, 1, 2, 16, 240, 9, &m_Keys));
    EXPECT_EQ(16u, plain.GetInactivePattern());
    EXPECT_EQ(240u, plain.GetActivePattern());
    EXPECT_EQ(0ull, plain.GetLedMask());
}

TEST_F(LEDZoneTest, ActiveSpellsFadeOnTheDevicesTick)
{
    TheaterPadInButtonMode();
    CLEDZone& zone = Led(0);
    const uint64_t tick = reinterpret_cast<uint64_t>(&Device()) + Managed::kLEDZoneTimerOffset;
    SetTimer(m_Engine.GetEngineWindow(), tick, Managed::kLEDZoneTimerPeriod, &Managed::OnLEDZoneTimer);

    // No duration: lit for good.
    zone.ShowLED(CLEDZone::eActive);
    EXPECT_EQ(Shown(240), Taken());
    m_Engine.Timers().Advance(1000);
    EXPECT_TRUE(Taken().empty());

    // 150 ms: 50 left after the first tick, the fading level on the second.
    Store(L"LED Zone 0", L"LEDMaskLo", 0x3);
    Store(L"LED Zone 0", L"ActiveDuration", 150);
    Store(L"LED Zone 0", L"IlluminationFadingBrightness", 8);
    zone.LoadSettings(&m_Keys);
    zone.ShowLED(CLEDZone::eActive);
    Taken();
    m_Engine.Timers().Advance(100);
    EXPECT_EQ(50, zone.GetCountdown());
    EXPECT_TRUE(Taken().empty());
    m_Engine.Timers().Advance(100);
    EXPECT_EQ(0, zone.GetCountdown());
    EXPECT_EQ(Shown(8), Taken());
    m_Engine.Timers().Advance(300);
    EXPECT_TRUE(Taken().empty());

    // Out of button mode the countdown waits.
    zone.ShowLED(CLEDZone::eActive);
    Taken();
    Device().m_bInButtonMode = 0;
    m_Engine.Timers().Advance(300);
    EXPECT_EQ(150, zone.GetCountdown());
    EXPECT_TRUE(Taken().empty());
    KillTimer(m_Engine.GetEngineWindow(), tick);
}

TEST_F(LEDZoneTest, TheaterPadZoneMessages)
{
    const struct
    {
        const char* what;
        uint32_t message;
        int32_t value;
        bool inside;
        int32_t listenEvent;
        int32_t listenFlag;
        std::vector<int> levels;
    } cases[] = {
        {"off", 22, 0, true, 0, 0, {0}},
        {"enabled again", 0x8001, 1, true, 0, 0, {240, 16}},
        {"not the disabled message", 0x8001, 0, true, 0, 0, {}},
        {"button mode", 0x800D, 1, true, 0, 0, {240}},
        {"button mode left", 0x800D, 0, true, 0, 0, {}},
        {"tap 5 inside", 0x8024, 5, true, 0, 0, {240}},
        {"tap 5 outside", 0x8024, 5, false, 0, 0, {16}},
        {"tap 5 outside, listening", 0x8024, 5, false, 3, 1, {240}},
        {"tap 5 outside, not listening", 0x8024, 5, false, 3, 0, {0}},
        {"tap 5 outside, waiting for silence", 0x8024, 5, false, 4, 0, {240}},
        {"tap 31 inside", 0x8024, 31, true, 0, 0, {240}},
        {"tap 34 inside", 0x8024, 34, true, 0, 0, {240}},
        {"tap 50 inside", 0x8024, 50, true, 0, 0, {240}},
        {"tap 31 outside", 0x8024, 31, false, 0, 0, {}},
        {"tap 35 inside", 0x8024, 35, true, 0, 0, {}},
        {"other message", 0x8025, 5, true, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        TheaterPadInButtonMode();
        CLEDZone& zone = Led(0, 0, 1000);
        Store(L"LED Zone 0", L"LEDMaskLo", 0x3);
        Store(L"LED Zone 0", L"ListenEvent", static_cast<uint32_t>(c.listenEvent));
        zone.LoadSettings(&m_Keys);
        m_Engine.m_bListenFlag = c.listenFlag;
        Device().m_lLastX = c.inside ? 500 : 1500;
        Device().m_lLastY = 100;
        zone.OnMessage(c.message, c.value);
        Writes expected;
        for (int level : c.levels)
        {
            const Writes shown = Shown(static_cast<uint32_t>(level));
            expected.insert(expected.end(), shown.begin(), shown.end());
        }
        EXPECT_EQ(expected, Taken()) << c.what;
        Device().Clear();
    }

    // The disabled state: the LEDs go off once and stay off while it lasts.
    TheaterPadInButtonMode();
    CLEDZone& zone = Led(0);
    zone.OnMessage(0x8001, 1);
    Taken();
    Property(0x10000171, 1);
    zone.OnMessage(0x8001, 1);
    EXPECT_EQ(Shown(0), Taken());
    zone.OnMessage(0x8001, 1);
    EXPECT_TRUE(Taken().empty());

    // Only a theater pad in button mode listens.
    Device().m_bInButtonMode = 0;
    zone.OnMessage(22, 0);
    Device().m_bInButtonMode = 1;
    Device().m_bTreatAsTheaterPad = 0;
    zone.OnMessage(22, 0);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(LEDZoneTest, EnteringButtonModeLightsATheaterPadsZones)
{
    Managed& pad = Device();
    pad.m_bTreatAsTheaterPad = 1;
    pad.m_lButtonModeDevice = 1;
    CLEDZone& zone = Led(0);
    Store(L"LED Zone 0", L"LEDMaskLo", 0x3);
    Store(L"LED Zone 0", L"ActiveDuration", 150);
    zone.LoadSettings(&m_Keys);
    ASSERT_EQ(1, pad.SetButtonMode(true));
    Writes expected = {W(Managed::kButtonModeMarkItem, 1024)};
    for (const auto& word : Shown(240))
        expected.push_back(word);
    EXPECT_EQ(expected, Taken());
    // The device's own 100 ms tick fades the zone.
    m_Engine.Timers().Advance(200);
    EXPECT_EQ(Shown(0), Taken());
    ASSERT_EQ(1, pad.SetButtonMode(false));
}

TEST_F(LEDZoneTest, RGBBarsLightAndDarkenTheirZonesOnActivation)
{
    Property(Managed::kTypeProperty, Managed::kRgbControlBarType);
    Device().m_bIlluminationEnabled = 1;
    CLEDZone& zone = Led(0, 0, 4095, 0x4, 0xFFF);
    zone.SetUserZoneFlags(0x1, 0);
    Taken();
    zone.Activate(0);
    EXPECT_EQ((Writes{W(kCommand, 0x0700000F), kCommitted}), Taken());
    zone.Deactivate();
    EXPECT_FALSE(zone.IsActivated());
    EXPECT_EQ((Writes{W(kCommand, 0x00000000), W(kCommand, 0x01000000), W(kCommand, 0x02000000), W(kCommand, 0x0700000F),
                      kCommitted}),
              Taken());
    // A pattern bar leaves its LEDs to the patterns.
    Device().m_lLEDPatternSupport = 2;
    zone.Activate(1);
    zone.Deactivate();
    EXPECT_TRUE(Taken().empty());
}
