// The scroll action and its emitter against the engine double, managed devices over recording
// device objects, and a recorder of every key, wheel button, zoom key, cursor, bell and zone event.
#include "ZoneFixture.h"

#include "RecordingScrollOutput.h"
#include "ScrollAction.h"

#include <cmath>

namespace
{
// A zone whose slider-zone answers the test sets.
class CScrollTestZone : public CZone
{
public:
    using CZone::CZone;
    int GetTwoFingerMode(IQelPacket*) override { return m_lTwoFingerMode; }
    int GetVortanState() override { return m_lVortanState; }
    int ShowsLinearCursorInVortan() override { return m_lLinearCursor; }
    int32_t GetDivisorInUse() override { return m_lDivisor; }
    int GetCustomZoneProperty(uint32_t kind, int32_t* value) override
    {
        if (kind != 13 || m_lAttribute13 < 0)
            return 0;
        *value = m_lAttribute13;
        return 1;
    }

    int m_lTwoFingerMode = 0;
    int m_lVortanState = 0;
    int m_lLinearCursor = 0;
    int32_t m_lDivisor = 1;
    int32_t m_lAttribute13 = -1;
};

constexpr int kStart = 0;
constexpr int kStep = 1;
constexpr int kEnd = 4;
constexpr int kCircleFirst = 5;
}  // namespace

class ScrollActionTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pScroll = m_Engine.PutAction(new CScrollAction);
        m_pScroll->SetOutput(&m_Output);
        ASSERT_TRUE(m_Enh.PushLevel(HKEY_CURRENT_USER, CRavlinEnh::kEnhKey, 1, 1, 0));
        ASSERT_EQ(1, m_pScroll->LoadSettings(m_Enh));
        // The engine's first device: a touchpad on the PS/2 port with handle 0.
        m_pListedObject = CRecordingDevice::Create();
        m_pListedObject->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pListedObject->m_Values[CManagedPointingDevice::kHandleProperty] = 0;
        m_pListed = new CManagedPointingDevice(m_pListedObject);
        m_Engine.GetDeviceList().Add(m_pListed);
    }
    void TearDown() override
    {
        m_Zones.clear();
        ZoneTest::TearDown();
    }

    CScrollTestZone& Zone(const wchar_t* name = L"Scroll Zone", uint32_t type = 1)
    {
        CScrollTestZone& zone = MakeZone<CScrollTestZone>(name, CScrollAction::kType);
        zone.SetZoneType(type);
        return zone;
    }
    CScrollEmitter& Emitter() { return m_pScroll->GetEmitter(); }
    // A vertical or horizontal step of value with the ballistics off; the emitter's result.
    int Vertical(CZone* zone, int32_t value, IQelPacket* packet = nullptr, int divisor = 1, int more = 0, int cap = 0)
    {
        return Emitter().ScrollVertical(zone, kStep, value, 0, more, divisor, 4, cap, packet, 0, 1);
    }
    int Horizontal(CZone* zone, int32_t value, int more = 0)
    {
        return Emitter().ScrollHorizontal(zone, kStep, value, 0, more, 1, 4, 0, nullptr, 1);
    }
    // A running scroll of the zone: started and one movement.
    void StartScroll(CZone& zone, int32_t amount = 1)
    {
        ASSERT_EQ(kStart, m_pScroll->Execute(&zone, kStart, 0, nullptr, 1, 0, 0));
        ASSERT_EQ(1, m_pScroll->Execute(&zone, kStep, amount, nullptr, 1, 0, 0));
    }
    void Store(const wchar_t* name, uint32_t value) { ASSERT_TRUE(m_Enh.SetDWORD(name, value)); }

    CRecordingScrollOutput m_Output;
    CScrollAction* m_pScroll = nullptr;
    CMultiLevelRegistryKey m_Enh;
    CRecordingDevice* m_pListedObject = nullptr;
    CManagedPointingDevice* m_pListed = nullptr;
};

using Lines = std::vector<std::string>;

// ---- Configuration and settings ----

TEST_F(ScrollActionTest, ScrollingSwitchedOffTakesNoStepAndEmitsNothing)
{
    CScrollTestZone& zone = Zone();
    ASSERT_EQ(1, m_pScroll->SetGlobalScrollingConfig(8));
    for (int kind : {kStart, kStep, kEnd, kCircleFirst, 6})
        EXPECT_EQ(4, m_pScroll->Execute(&zone, kind, 500, nullptr, 1, 0, 0)) << kind;
    EXPECT_EQ(Lines(), m_Output.Take());

    EXPECT_EQ(0, m_pScroll->SetGlobalScrollingConfig(0xB0A));
    EXPECT_EQ(8u, m_pScroll->GetGlobalScrollingConfig());
    EXPECT_EQ(1, m_pScroll->SetGlobalScrollingConfig(0xB09));
    EXPECT_EQ(0xB09u, m_pScroll->GetGlobalScrollingConfig());
    EXPECT_EQ(0xB09u, m_pScroll->GetFlags());
}

TEST_F(ScrollActionTest, LoadSettingsReadsTheEmitterSettingsWithTheirDefaults)
{
    // Defaults, as SetUp loaded them from an empty key.
    EXPECT_EQ(1u, Emitter().GetOneLine());
    EXPECT_EQ(4, Emitter().GetGain());
    EXPECT_EQ(256, Emitter().GetPageAmount());
    EXPECT_EQ(1u, Emitter().GetUseScrollCursor());
    EXPECT_EQ(0u, Emitter().GetVerticalWheelPriority());
    EXPECT_EQ(120, Emitter().GetBarAmount());
    EXPECT_DOUBLE_EQ(3.0, Emitter().GetBallisticsPower());
    EXPECT_EQ(64, Emitter().GetMaxEvents());
    EXPECT_EQ(9u, m_pScroll->GetGlobalScrollingConfig());

    Store(L"ForceWheelMouseScrollOneLine", 0);
    Store(L"VortanWheelGain", 7);
    Store(L"VortanPageGain", 512);
    Store(L"UseScrollCursor", 0);
    Store(L"VerticalWheelPriority", 1);
    Store(L"ScrollBallisticsPower", 0x28000);
    Store(L"GlobalScrollingConfig", 0x309);
    EXPECT_EQ(1, m_pScroll->LoadSettings(m_Enh));
    EXPECT_EQ(0u, Emitter().GetOneLine());
    EXPECT_EQ(7, Emitter().GetGain());
    EXPECT_EQ(512, Emitter().GetPageAmount());
    EXPECT_EQ(0u, Emitter().GetUseScrollCursor());
    EXPECT_EQ(1u, Emitter().GetVerticalWheelPriority());
    EXPECT_DOUBLE_EQ(2.5, Emitter().GetBallisticsPower());
    EXPECT_EQ(0x309u, m_pScroll->GetGlobalScrollingConfig());
}

TEST_F(ScrollActionTest, LoadSettingsBoundsItsInputAndRefusesAForeignConfiguration)
{
    // A bar amount of 0 keeps the current one; more clicks than the driver takes are cut to its limit.
    Store(L"LinuxBarScrollByAmount", 0);
    Store(L"LinuxMaxScrollEvents", 500);
    Store(L"GlobalScrollingConfig", 0x1001);
    EXPECT_EQ(0, m_pScroll->LoadSettings(m_Enh));
    EXPECT_EQ(120, Emitter().GetBarAmount());
    EXPECT_EQ(CScrollEmitter::kMaxEventsLimit, Emitter().GetMaxEvents());
    EXPECT_EQ(9u, m_pScroll->GetGlobalScrollingConfig());

    CMultiLevelRegistryKey none;
    Store(L"VortanWheelGain", 9);
    EXPECT_EQ(0, m_pScroll->LoadSettings(none));
    EXPECT_EQ(4, Emitter().GetGain());
    EXPECT_EQ(0, m_pScroll->SaveGlobalScrollingConfig(none));
    EXPECT_EQ(9u, m_pScroll->QueryGlobalScrollingConfig(none));
}

TEST_F(ScrollActionTest, SaveWritesTheConfigurationAndQueryReadsItBack)
{
    ASSERT_EQ(1, m_pScroll->SetGlobalScrollingConfig(0x109));
    EXPECT_EQ(1, m_pScroll->SaveGlobalScrollingConfig(m_Enh));
    uint32_t stored = 0;
    EXPECT_TRUE(m_Enh.GetDWORD(L"GlobalScrollingConfig", &stored));
    EXPECT_EQ(0x109u, stored);
    EXPECT_EQ(0x109u, m_pScroll->QueryGlobalScrollingConfig(m_Enh));
}

// ---- The emitter's output ----

TEST_F(ScrollActionTest, WheelClicksAndPageKeysByAccumulator)
{
    struct SCase
    {
        bool vertical;
        int32_t value;
        std::string output;
        int32_t left;
    } cases[] = {
        {true, 100, "ScrollWithButtonEvents 4 1 0 0", 96},
        {true, 300, "SendKey 0xFF55 1", 44},
        {true, -250, "ScrollWithButtonEvents 5 2 0 0", -10},
        {true, -300, "SendKey 0xFF56 1", -44},
        {true, 12000, "SendKey 0xFF55 1", 12000 - 256},
        {false, 300, "ScrollWithButtonEvents 7 2 0 0", 60},
        {false, -10, "ScrollWithButtonEvents 6 1 0 0", -6},
        {false, 12000, "ScrollWithButtonEvents 7 64 0 0", 12000 - 7680},
    };
    CScrollTestZone& zone = Zone();
    for (const SCase& c : cases)
    {
        Emitter().SetTarget(1);
        m_Output.Take();
        EXPECT_EQ(1, c.vertical ? Vertical(&zone, c.value) : Horizontal(&zone, c.value)) << c.value;
        const Lines lines = m_Output.Take();
        ASSERT_FALSE(lines.empty()) << c.value;
        EXPECT_EQ(c.output, lines.front()) << c.value;
        EXPECT_EQ(c.left, Emitter().GetAccumulator()) << c.value;
    }
}

TEST_F(ScrollActionTest, WheelClicksCarryThePacketsSequenceAndTime)
{
    CScrollTestZone& zone = Zone();
    SStrokeRow row = Touch(0, 100, 100, 1, 4321);
    IQelPacket* packet = Packet(row);
    packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, 77);
    EXPECT_EQ(1, Vertical(&zone, 8, packet));
    EXPECT_EQ(Lines{"ScrollWithButtonEvents 4 1 77 4321"}, m_Output.Take());
}

TEST_F(ScrollActionTest, AZeroStepClearsTheHorizontalAccumulatorOnly)
{
    CScrollTestZone& zone = Zone();
    EXPECT_EQ(2, Vertical(&zone, 3));
    EXPECT_EQ(2, Vertical(&zone, 0));
    EXPECT_EQ(3, Emitter().GetAccumulator());
    Emitter().SetTarget(1);
    EXPECT_EQ(2, Horizontal(&zone, 3));
    EXPECT_EQ(3, Emitter().GetAccumulator());
    EXPECT_EQ(2, Horizontal(&zone, 0));
    EXPECT_EQ(0, Emitter().GetAccumulator());
    EXPECT_EQ(Lines(), m_Output.Take());
}

TEST_F(ScrollActionTest, DriverWheelSpendsTheWholeAccumulatorOnTheFirstDevice)
{
    Store(L"VortanWheelGain", 2);
    m_pScroll->LoadSettings(m_Enh);
    CScrollTestZone& zone = Zone();
    // With Control held the wheel amount is gain x accumulator / 2.
    m_Output.m_KeysDown = {0xFFE3};
    EXPECT_EQ(2, Vertical(&zone, 119));
    EXPECT_EQ(119, Emitter().GetAccumulator());
    EXPECT_TRUE(m_pListedObject->m_Motions.empty());
    Emitter().SetTarget(1);
    EXPECT_EQ(1, Vertical(&zone, 250));
    EXPECT_EQ(Lines{"ForceMotionWithWheelEx 0 0 0 -2 0"}, m_pListedObject->m_Motions);
    EXPECT_EQ(0, Emitter().GetAccumulator());
    EXPECT_EQ(250, Emitter().GetLastEmitted());
    EXPECT_EQ(Lines(), m_Output.Take());
}

TEST_F(ScrollActionTest, WhatSendsVerticalScrollingAsDriverWheelNotches)
{
    struct SCase
    {
        const char* name;
        std::set<uint32_t> keys;
        bool zoomKey;
        uint32_t applicationFlags;
        uint32_t priority;
        bool wheel;
    } cases[] = {
        {"plain", {}, false, 0, 0, false},
        {"Shift_L", {0xFFE1}, false, 0, 0, true},
        {"Control_R", {0xFFE4}, false, 0, 0, true},
        {"zoom key", {}, true, 0, 0, true},
        {"terminal", {}, false, 0x40, 0, true},
        {"priority", {}, false, 0, 1, true},
        {"arrow keys (horizontal only)", {}, false, 0x20000, 0, false},
    };
    CScrollTestZone& zone = Zone();
    for (const SCase& c : cases)
    {
        Store(L"VerticalWheelPriority", c.priority);
        m_pScroll->LoadSettings(m_Enh);
        m_Output.m_KeysDown = c.keys;
        m_Output.m_bZoomKeyDown = c.zoomKey;
        m_Engine.m_ApplicationFlags[5] = c.applicationFlags;
        Emitter().SetTarget(5);
        m_pListedObject->m_Motions.clear();
        m_Output.Take();
        EXPECT_EQ(1, Vertical(&zone, 100)) << c.name;
        EXPECT_EQ(c.wheel ? 1u : 0u, m_pListedObject->m_Motions.size()) << c.name;
        EXPECT_EQ(c.wheel ? 0u : 1u, m_Output.Take().size()) << c.name;
    }
    // Horizontally only a terminal takes notches (flags 1: a horizontal wheel); modifiers do not matter.
    m_Output.m_KeysDown = {0xFFE1};
    m_Engine.m_ApplicationFlags[5] = 0;
    Emitter().SetTarget(5);
    m_pListedObject->m_Motions.clear();
    EXPECT_EQ(1, Horizontal(&zone, 100));
    EXPECT_EQ(Lines{"ScrollWithButtonEvents 7 1 0 0"}, m_Output.Take());
    m_Engine.m_ApplicationFlags[6] = 0x40;
    Emitter().SetTarget(6);
    EXPECT_EQ(1, Horizontal(&zone, 100));
    ASSERT_EQ(1u, m_pListedObject->m_Motions.size());
    EXPECT_EQ("ForceMotionWithWheelEx 0 0 0 -2 1", m_pListedObject->m_Motions[0]);
}

TEST_F(ScrollActionTest, ArrowKeysForApplicationsThatAskForThem)
{
    m_Engine.m_ApplicationFlags[9] = 0x20000;
    CScrollTestZone& zone = Zone();
    struct SCase
    {
        int32_t value;
        int result;
        Lines output;
        int32_t left;
    } cases[] = {
        {15, 2, {}, 15},
        {16, 1, {"SendKeysym 0xFF53 1", "SendKeysym 0xFF53 0"}, 0},
        {-40, 1, {"SendKeysym 0xFF51 1", "SendKeysym 0xFF51 0"}, -24},
        {300, 1, {"SendKeysym 0xFF53 1", "SendKeysym 0xFF53 0"}, 44},
    };
    for (const SCase& c : cases)
    {
        Emitter().SetTarget(9);
        EXPECT_EQ(c.result, Horizontal(&zone, c.value)) << c.value;
        EXPECT_EQ(c.output, m_Output.Take()) << c.value;
        EXPECT_EQ(c.left, Emitter().GetAccumulator()) << c.value;
    }
}

TEST_F(ScrollActionTest, BallisticsByCurve)
{
    struct SCase
    {
        int32_t value;
        int curve;
        int32_t result;
    } cases[] = {
        {10, 0, 12}, {-10, 0, -12}, {0, 0, 0}, {10, 4, 10}, {-7, 4, -7},
        // Curve 1 weighs the power term by 2 / 2^3, 2 halves the value, 3 halves it and weighs by 2^3 / 2.
        {10, 1, 10}, {10, 2, 5}, {10, 3, 6}, {100, 1, 588}, {-100, 3, -1027},
        // Beyond +-1000 the value counts as 1000.
        {5000, 0, 1954125}, {99, 7, 1994},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.result, Emitter().ApplyBallistics(c.value, c.curve)) << c.value << " curve " << c.curve;
}

TEST_F(ScrollActionTest, TheDivisorStepDividesOrCollectsSmallSteps)
{
    CScrollTestZone& zone = Zone();
    // 9 / 4 is 2; 11 / 4 is 3 (its remainder 3 rounds up).
    EXPECT_EQ(2, Vertical(&zone, 9, nullptr, 4));
    EXPECT_EQ(2, Emitter().GetAccumulator());
    EXPECT_EQ(2, Vertical(&zone, -11, nullptr, 4));
    EXPECT_EQ(-3, Emitter().GetAccumulator());
    // Steps below the divisor add up; once they make 4, one unit goes on; only an emission clears them.
    Emitter().SetTarget(1);
    EXPECT_EQ(2, Vertical(&zone, 2, nullptr, 4));
    EXPECT_EQ(2, Vertical(&zone, 1, nullptr, 4));
    EXPECT_EQ(0, Emitter().GetAccumulator());
    EXPECT_EQ(3, Emitter().GetRemainder());
    EXPECT_EQ(2, Vertical(&zone, 3, nullptr, 4));
    EXPECT_EQ(1, Emitter().GetAccumulator());
    EXPECT_EQ(6, Emitter().GetRemainder());
    EXPECT_EQ(1, Vertical(&zone, 16, nullptr, 4));
    EXPECT_EQ(0, Emitter().GetRemainder());
    EXPECT_EQ(Lines{"ScrollWithButtonEvents 4 1 0 0"}, m_Output.Take());
}

TEST_F(ScrollActionTest, WithMorePendingAfterAnEmissionStepsOnlyAccumulate)
{
    CScrollTestZone& zone = Zone();
    ASSERT_EQ(1, Vertical(&zone, 100));
    ASSERT_EQ(4, Emitter().GetLastEmitted());
    m_Output.Take();
    // Capped at twice the last emission.
    EXPECT_EQ(2, Vertical(&zone, 50, nullptr, 1, 1, 1));
    EXPECT_EQ(8, Emitter().GetAccumulator());
    // Without the cap the amount stays whole.
    EXPECT_EQ(2, Vertical(&zone, 50, nullptr, 1, 1, 0));
    EXPECT_EQ(58, Emitter().GetAccumulator());
    EXPECT_EQ(Lines(), m_Output.Take());
    EXPECT_EQ(1, Vertical(&zone, 2));
    EXPECT_EQ(Lines{"ScrollWithButtonEvents 4 1 0 0"}, m_Output.Take());
}

TEST_F(ScrollActionTest, WithoutAZoneNothingIsEmitted)
{
    EXPECT_EQ(0, Vertical(nullptr, 500));
    EXPECT_EQ(0, Horizontal(nullptr, 500));
    EXPECT_EQ(0, Emitter().GetAccumulator());
    EXPECT_EQ(Lines(), m_Output.Take());
}

TEST_F(ScrollActionTest, TouchInjectionTakesTheStepsOfItsGestures)
{
    CScrollTestZone& zone = Zone(L"Scroll Zone", 1);
    // The injected-scroll gesture: the zone hook hears the wheel amount (gain 4 x 10 x 6).
    Device().m_lEnabledGestureMask = 0x1;
    EXPECT_EQ(1, Vertical(&zone, 10));
    EXPECT_EQ((Lines{"NotifyZone Scroll Zone 1000 2 240", "ScrollWithButtonEvents 4 1 0 0"}), m_Output.Take());
    // The zone's kind in the touch-injection mask: nothing is emitted and the amount is spent.
    Device().m_lTouchInjectionGestureMask = 0x1;
    Emitter().SetTarget(1);
    EXPECT_EQ(1, Horizontal(&zone, 10));
    EXPECT_EQ(Lines{"NotifyZone Scroll Zone 1000 1 240"}, m_Output.Take());
    EXPECT_EQ(0, Emitter().GetAccumulator());
    // A plug-in's scroll (not injected) reports by direction.
    Device().m_lEnabledGestureMask = 0x10;
    EXPECT_EQ(1, Emitter().ScrollVertical(&zone, kStep, -10, 0, 0, 1, 4, 0, nullptr, 0, 0));
    EXPECT_EQ(Lines{"NotifyZone - 1 0 -240"}, m_Output.Take());
}

// ---- The action: ownership, zoom, cancel, tick, LED ----

TEST_F(ScrollActionTest, ASecondZoneOfTheDeviceWaitsAndTakesOver)
{
    CScrollTestZone& first = Zone(L"First");
    CScrollTestZone& second = Zone(L"Second");
    EXPECT_EQ(kStart, m_pScroll->Execute(&first, kStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(kStart, m_pScroll->Execute(&second, kStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(&first, m_pScroll->GetCurrentZone());
    EXPECT_EQ(&second, m_pScroll->GetPendingZone());
    EXPECT_EQ(4, m_pScroll->Execute(&first, kEnd, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(&second, m_pScroll->GetCurrentZone());
    EXPECT_EQ(nullptr, m_pScroll->GetPendingZone());
    m_Output.Take();
    EXPECT_EQ(1, m_pScroll->Execute(&second, kStep, 5, nullptr, 1, 0, 0));
    EXPECT_EQ((Lines{"SetCursor 0", "ScrollWithButtonEvents 4 1 0 0"}), m_Output.Take());
    // The first zone no longer owns anything.
    EXPECT_EQ(4, m_pScroll->Execute(&first, kStep, 100, nullptr, 1, 0, 0));
}

TEST_F(ScrollActionTest, AZoneOfAnotherDeviceStopsTheScroll)
{
    CScrollTestZone& first = Zone(L"First");
    CManagedPointingDevice other(nullptr);
    CScrollTestZone* stranger = new CScrollTestZone(&other, L"Stranger", CScrollAction::kType);
    std::unique_ptr<CZone> keep(stranger);
    EXPECT_EQ(kStart, m_pScroll->Execute(&first, kStart, 0, nullptr, 1, 0, 0));
    m_Output.Take();
    EXPECT_EQ(4, m_pScroll->Execute(stranger, kStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ((Lines{"RestoreCursor", "NotifyZone Stranger 0 0 0"}), m_Output.Take());
    EXPECT_EQ(CScrollAction::kStateIdle, m_pScroll->GetState());
    EXPECT_EQ(nullptr, m_pScroll->GetCurrentZone());
    keep.reset();
}

TEST_F(ScrollActionTest, APinchPressesTheZoomKeyUntilItStops)
{
    CScrollTestZone& pinch = Zone(L"Pinch", 18);
    pinch.SetUserZoneFlags(CZone::kUserFlagZoomFeature | CZone::kUserFlagEnabled, 0);
    EXPECT_EQ(kStart, m_pScroll->Execute(&pinch, kStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(Lines{"SendZoomKey 1"}, m_Output.Take());
    EXPECT_EQ(1, m_pScroll->IsZoomMode());
    // The zoom key is held: the pinch's steps go out as wheel notches, at the amount as given.
    EXPECT_EQ(1, m_pScroll->Execute(&pinch, kStep, 40, nullptr, 1, 0, 0));
    EXPECT_EQ(Lines{"SetCursor 6"}, m_Output.Take());
    EXPECT_EQ(Lines{"ForceMotionWithWheelEx 0 0 0 -8 0"}, m_pListedObject->m_Motions);
    EXPECT_EQ(4, m_pScroll->Execute(&pinch, kEnd, 0, nullptr, 1, 0, 0));
    EXPECT_EQ((Lines{"SendZoomKey 0", "RestoreCursor", "NotifyZone Pinch 0 0 0"}), m_Output.Take());
    EXPECT_EQ(0, m_pScroll->IsZoomMode());

    // With pinch zooming injected as touch the key stays up.
    Device().m_lTouchInjectionGestureMask = 0x10;
    EXPECT_EQ(kStart, m_pScroll->Execute(&pinch, kStart, 0, nullptr, 1, 0, 0));
    m_pScroll->Stop(&pinch, nullptr);
    for (const std::string& line : m_Output.Take())
        EXPECT_EQ(std::string::npos, line.find("SendZoomKey")) << line;
}

TEST_F(ScrollActionTest, EscapeStopsAScrollAtItsNextStepButNotAZoom)
{
    CScrollTestZone& zone = Zone();
    StartScroll(zone);
    m_Output.Take();
    m_Output.m_KeysDown = {0xFF1B};
    EXPECT_EQ(4, m_pScroll->Execute(&zone, kStep, 100, nullptr, 1, 0, 0));
    EXPECT_EQ((Lines{"RestoreCursor", "NotifyZone Scroll Zone 0 0 0"}), m_Output.Take());
    EXPECT_EQ(CScrollAction::kStateIdle, m_pScroll->GetState());

    // A zone that ignores the cancel keys, and a zoom zone, go on.
    m_Output.m_KeysDown.clear();
    zone.SetConfigFlagsEx(0x200000);
    StartScroll(zone);
    m_Output.m_KeysDown = {0xFF1B};
    EXPECT_EQ(1, m_pScroll->Execute(&zone, kStep, 100, nullptr, 1, 0, 0));
    m_pScroll->Stop(&zone, nullptr);
    m_Output.m_KeysDown.clear();
    CScrollTestZone& zoom = Zone(L"Zoom", 1);
    zoom.SetUserZoneFlags(CZone::kUserFlagZoomFeature | CZone::kUserFlagEnabled, 0);
    StartScroll(zoom);
    m_Output.m_KeysDown = {0xFF0D};
    EXPECT_EQ(1, m_pScroll->Execute(&zoom, kStep, 100, nullptr, 1, 0, 0));
}

TEST_F(ScrollActionTest, TheTickRingsOnlyWhenAskedAndNotTooOften)
{
    struct SCase
    {
        uint32_t config;
        std::vector<uint32_t> times;
        size_t bells;
    } cases[] = {
        {0x301, {1000, 1030, 1051, 1102}, 3},
        {0x101, {1000, 2000}, 0},
        {0x201, {1000, 2000}, 0},
    };
    CScrollTestZone& zone = Zone();
    for (const SCase& c : cases)
    {
        ASSERT_EQ(1, m_pScroll->SetGlobalScrollingConfig(c.config));
        StartScroll(zone);
        size_t bells = 0;
        for (uint32_t time : c.times)
        {
            m_Output.m_ulNow += time;
            m_Output.Take();
            EXPECT_EQ(1, m_pScroll->Execute(&zone, kStep, 100, nullptr, 1, 0, 0));
            const Lines lines = m_Output.Take();
            bells += std::count(lines.begin(), lines.end(), "Bell");
            m_Output.m_ulNow -= time;
        }
        // The first tick of each case is far from the last one of the case before.
        m_Output.m_ulNow += 100000;
        EXPECT_EQ(c.bells, bells) << std::hex << c.config;
        m_pScroll->Stop(&zone, nullptr);
    }
}

TEST_F(ScrollActionTest, TheTouchpadLedShowsTheAmountWhileScrolling)
{
    CScrollTestZone& zone = Zone();
    StartScroll(zone, 100);
    EXPECT_EQ(3, m_pListed->m_lLEDAnimationMode);
    EXPECT_EQ(100, m_pListed->m_lLEDDisplayValue);
    EXPECT_EQ(4, m_pScroll->Execute(&zone, kEnd, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(6, m_pListed->m_lLEDAnimationMode);
    EXPECT_EQ(0, m_pListed->m_lLEDDisplayValue);
}

TEST_F(ScrollActionTest, OneFingerWithThePalmDetectorFiringDoesNotScroll)
{
    CScrollTestZone& zone = Zone();
    Property(0x100013C, 1);
    SStrokeRow row = Touch(0, 100, 100, 1);
    row.w = 5;
    ASSERT_EQ(kStart, m_pScroll->Execute(&zone, kStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(4, m_pScroll->Execute(&zone, kStep, 100, Packet(row), 1, 0, 0));
    // A contact as wide as two fingers read as one scrolls.
    row.w = 10;
    EXPECT_EQ(1, m_pScroll->Execute(&zone, kStep, 100, Packet(row), 1, 0, 0));
}

TEST_F(ScrollActionTest, DragModeMovesThePointerWithTheLeftButtonHeld)
{
    CScrollTestZone& zone = Zone();
    zone.SetConfigFlagsEx(0x4);
    zone.SetAppZoneFlags(0x2000000);
    SStrokeRow row = Touch(0, 100, 100, 2);
    row.dx = 3;
    row.dy = -2;
    IQelPacket* packet = Packet(row);
    packet->SetProperty(QEL_PACKET_DEVICE, 0);
    ASSERT_EQ(kStart, m_pScroll->Execute(&zone, kStart, 0, packet, 1, 0, 0));
    EXPECT_EQ(1, m_pScroll->Execute(&zone, kStep, 5, packet, 1, 0, 0));
    EXPECT_EQ(Lines{"ForceMotion 3 -2 1"}, m_pListedObject->m_Motions);
    // A motion the driver refuses, or no device of the handle, stops the scroll.
    m_pListedObject->m_MotionResult = QEL_E_FAIL;
    EXPECT_EQ(4, m_pScroll->Execute(&zone, kStep, 5, packet, 1, 0, 0));
    EXPECT_EQ(CScrollAction::kStateIdle, m_pScroll->GetState());
    m_pListedObject->m_MotionResult = 0;
    packet->SetProperty(QEL_PACKET_DEVICE, 7);
    ASSERT_EQ(kStart, m_pScroll->Execute(&zone, kStart, 0, packet, 1, 0, 0));
    EXPECT_EQ(4, m_pScroll->Execute(&zone, kStep, 5, packet, 1, 0, 0));
}

// ---- Cursors ----

TEST_F(ScrollActionTest, StartCursorByZoneAndDevice)
{
    struct SCase
    {
        const char* name;
        int vertical;
        int control;
        uint32_t appZoneFlags;
        uint32_t userZoneFlags;
        int deviceType;
        uint32_t style;
        uint32_t kind;
    } cases[] = {
        {"vertical", 1, 0, 0, 1, 2, 2, 0},
        {"horizontal", 0, 0, 0, 1, 2, 2, 1},
        {"free scrolling", 1, 0, 0x2000000, 1, 2, 2, 9},
        {"zoom zone", 1, 0, 0, 0x401, 2, 2, 6},
        {"control", 1, 1, 0, 1, 2, 2, 6},
        {"stick, OEM style", 1, 0, 0, 1, 4, 9084, 10},
        {"Nublet, OEM style", 0, 0, 0, 1, 5, 9085, 11},
        {"stick, plain style", 0, 0, 0, 1, 4, 2, 1},
    };
    CScrollTestZone& zone = Zone();
    for (const SCase& c : cases)
    {
        zone.SetAppZoneFlags(c.appZoneFlags);
        zone.SetUserZoneFlags(c.userZoneFlags, 0);
        Property(CManagedPointingDevice::kTypeProperty, c.deviceType);
        m_Engine.m_ulUIStyle = c.style;
        m_pScroll->ShowStartCursor(&zone, c.vertical, c.control);
        EXPECT_EQ(Lines{"SetCursor " + std::to_string(c.kind)}, m_Output.Take()) << c.name;
    }
}

TEST_F(ScrollActionTest, NoScrollCursorForSomeWindowsOrInjectedZones)
{
    CScrollTestZone& zone = Zone(L"Scroll Zone", 1);
    zone.m_lTwoFingerMode = 4;
    m_Engine.m_ApplicationFlags[m_Output.m_ullFocus] = 0x80;
    StartScroll(zone, 100);
    EXPECT_EQ(Lines{"ScrollWithButtonEvents 4 1 0 0"}, m_Output.Take());
    m_pScroll->Stop(&zone, nullptr);
    m_Engine.m_ApplicationFlags[m_Output.m_ullFocus] = 0;
    Device().m_lTouchInjectionGestureMask = 0x2;
    CScrollTestZone& injected = Zone(L"Injected", 3);
    m_Output.Take();
    m_pScroll->ShowStartCursor(&injected, 1, 0);
    m_pScroll->ShowSlideCursor(&injected, nullptr, 1);
    EXPECT_EQ(Lines(), m_Output.Take());
}

TEST_F(ScrollActionTest, SlideCursorByCircularState)
{
    struct SCase
    {
        int vortan;
        int vertical;
        uint32_t kind;
    } cases[] = {{1, 1, 2}, {1, 0, 4}, {2, 1, 3}, {2, 0, 5}, {0, 1, 12}};
    CScrollTestZone& zone = Zone();
    for (const SCase& c : cases)
    {
        zone.m_lVortanState = c.vortan;
        EXPECT_EQ(c.kind == 12 ? kCircleFirst : 7,
                  m_pScroll->Execute(&zone, kCircleFirst, c.kind == 12 ? 1 : 100, nullptr, c.vertical, 0, 0));
        const Lines lines = m_Output.Take();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("SetCursor " + std::to_string(c.kind), lines.front()) << c.vortan << " " << c.vertical;
    }
    // A linear cursor while the finger is in the zone, unless a circular cursor was chosen.
    m_pScroll->Stop(&zone, nullptr);
    zone.m_lLinearCursor = 1;
    m_Output.Take();
    m_pScroll->ShowSlideCursor(&zone, nullptr, 1);
    m_pScroll->ShowSlideCursor(&zone, nullptr, 0);
    zone.m_lLinearCursor = 0;
    m_pScroll->ShowSlideCursor(&zone, nullptr, 1);
    zone.m_lLinearCursor = 1;
    m_pScroll->ShowSlideCursor(&zone, nullptr, 0);
    EXPECT_EQ((Lines{"SetCursor 0", "SetCursor 1", "SetCursor 12", "SetCursor 12"}), m_Output.Take());
}

TEST_F(ScrollActionTest, ControlSwapsTheCursorToZoomAndBack)
{
    CScrollTestZone& zone = Zone();
    StartScroll(zone);
    m_Output.Take();
    SStrokeRow row = Touch(0, 100, 100);
    row.extendedState = 0x400000;
    IQelPacket* held = Packet(row);
    held->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, 5);
    m_pScroll->OnScrollContinue(&zone, 1, held);
    EXPECT_EQ((Lines{"RestoreCursor", "SetCursor 6"}), m_Output.Take());
    EXPECT_EQ(1, m_pScroll->IsZoomCursorShown());
    m_pScroll->OnScrollContinue(&zone, 1, held);
    EXPECT_EQ(Lines(), m_Output.Take());
    // Without a packet the X keymap tells: Control is up again.
    m_pScroll->OnScrollContinue(&zone, 1, nullptr);
    EXPECT_EQ((Lines{"RestoreCursor", "SetCursor 0"}), m_Output.Take());
    EXPECT_EQ(0, m_pScroll->IsZoomCursorShown());
    // A horizontal zone keeps its cursor.
    m_Output.m_KeysDown = {0xFFE3};
    m_pScroll->OnScrollContinue(&zone, 0, nullptr);
    EXPECT_EQ(Lines(), m_Output.Take());
    m_pScroll->OnScrollContinue(&zone, 1, nullptr);
    EXPECT_EQ((Lines{"RestoreCursor", "SetCursor 6"}), m_Output.Take());
    m_pScroll->OnScrollEnd();
    EXPECT_EQ(0, m_pScroll->IsZoomCursorShown());
}

TEST_F(ScrollActionTest, ScrollingZonesTakeTheSlidersDivisor)
{
    CScrollTestZone& zone = Zone(L"Vertical Scrolling");
    zone.m_lDivisor = 4;
    zone.m_lTwoFingerMode = 4;
    ASSERT_EQ(kStart, m_pScroll->Execute(&zone, kStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(1, m_pScroll->Execute(&zone, kStep, 3, nullptr, 1, 0, 0));
    EXPECT_EQ(3, Emitter().GetRemainder());
    CScrollTestZone& other = Zone(L"Slider");
    other.m_lDivisor = 4;
    other.m_lTwoFingerMode = 4;
    m_pScroll->Stop(&zone, nullptr);
    ASSERT_EQ(kStart, m_pScroll->Execute(&other, kStart, 0, nullptr, 1, 0, 0));
    EXPECT_EQ(1, m_pScroll->Execute(&other, kStep, 3, nullptr, 1, 0, 0));
    EXPECT_EQ(3, Emitter().GetAccumulator());
}
