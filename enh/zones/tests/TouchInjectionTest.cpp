// Touch injection: the contacts' steps, the glove's report of lifted fingers, the records the
// engine and the platform are handed, the touch action's settings, the zone's run in its stroke
// state with its timeout on the manual clock, and that nothing of it is built or runs on this
// system.
#include "TouchInjection.h"

#include "DeviceHiveTest.h"
#include "RavlinEnh.h"
#include "ScopedEnv.h"
#include "ZoneFixture.h"

#include <algorithm>
#include <vector>

static bool operator==(const STouchContact& a, const STouchContact& b)
{
    return a.flags == b.flags && a.x == b.x && a.y == b.y && a.id == b.id;
}

namespace
{
// The platform's direct injection as a test plays it: each call recorded, inject answering from a
// list, the last error from another.
struct SPlatformScript
{
    std::vector<std::string> calls;
    std::vector<int> injectAnswers;
    uint32_t lastError = 0;
};
SPlatformScript g_Platform;

int PlatformInitialize(uint32_t contacts, uint32_t feedback)
{
    g_Platform.calls.push_back("initialize " + std::to_string(contacts) + " " + std::to_string(feedback));
    return 1;
}
int PlatformInject(uint32_t count, const STouchPointerRecord* records)
{
    g_Platform.calls.push_back("inject " + std::to_string(count) + " id " + std::to_string(records[0].pointerId));
    if (g_Platform.injectAnswers.empty())
        return 1;
    const int answer = g_Platform.injectAnswers.front();
    g_Platform.injectAnswers.erase(g_Platform.injectAnswers.begin());
    return answer;
}
uint32_t PlatformLastError()
{
    g_Platform.calls.push_back("last error");
    return g_Platform.lastError;
}

class TouchInjectionTest : public ZoneTest
{
protected:
    std::vector<std::vector<STouchContact>>& Injections() { return m_Engine.m_TouchInjections; }
};
}  // namespace

TEST(TouchContactTest, EachStateStepsByWhetherTheFingerTouches)
{
    struct
    {
        int32_t state;
        int touching;
        int32_t next;
    } const steps[] = {{0, 1, 2}, {0, 0, 0}, {4, 1, 2}, {4, 0, 0}, {2, 1, 3}, {2, 0, 0},
                       {3, 1, 3}, {3, 0, 4}, {1, 1, 0}, {5, 1, 0}, {-1, 0, 0}};
    for (const auto& step : steps)
    {
        CFingerData contact;
        contact.m_lState = step.state;
        CGlove::UpdateContactState(contact, step.touching);
        EXPECT_EQ(step.next, contact.m_lState) << step.state << " touching " << step.touching;
    }
}

TEST(TouchContactTest, APositionMovesOnlyWhileTheContactIsNotGoingUp)
{
    CGlove glove;
    EXPECT_EQ(nullptr, glove.GetContact(2));
    EXPECT_EQ(nullptr, glove.GetContact(-1));
    EXPECT_EQ(1, glove.GetContact(1)->m_lId);
    CFingerData& contact = *glove.GetContact(0);
    contact.SetPosition(10, 0, 32000);
    contact.SetPosition(20, 30, 32000);
    // The first position had a zero coordinate: it does not become the previous one.
    EXPECT_EQ(0, contact.m_lPreviousX);
    contact.SetPosition(40, 50, 32000);
    EXPECT_EQ(20, contact.m_lPreviousX);
    EXPECT_EQ(30, contact.m_lPreviousY);
    contact.m_lState = CFingerData::kUp;
    contact.SetPosition(60, 70, 32000);
    EXPECT_EQ(40, contact.m_lX);
}

TEST_F(TouchInjectionTest, TheEngineIsHandedTheContactsBySlot)
{
    CTouchAction action;
    CGlove& glove = action.GetGlove();
    // A lone second finger sits in slot 0 with its own identifier.
    glove.UpdateContact(1, 1, 1, 300, 400, CTouchAction::kContactPressure);
    // The engine's injection does nothing on this system.
    EXPECT_EQ(0, action.InjectContacts());
    ASSERT_EQ(1u, Injections().size());
    EXPECT_EQ((std::vector<STouchContact>{{0x10006, 300, 400, 1}}), Injections()[0]);

    // Both down, both updated, the second lifted: up once, then dropped.
    glove.Reset();
    Injections().clear();
    glove.UpdateContact(0, 2, 1, 100, 100, CTouchAction::kContactPressure);
    glove.UpdateContact(1, 2, 1, 200, 200, CTouchAction::kContactPressure);
    action.InjectContacts();
    glove.UpdateContact(0, 2, 1, 110, 100, CTouchAction::kContactPressure);
    glove.UpdateContact(1, 2, 1, 210, 200, CTouchAction::kContactPressure);
    action.InjectContacts();
    glove.UpdateContact(0, 1, 1, 120, 100, CTouchAction::kContactPressure);
    action.InjectContacts();
    glove.UpdateContact(0, 1, 1, 130, 100, CTouchAction::kContactPressure);
    action.InjectContacts();
    EXPECT_EQ((std::vector<std::vector<STouchContact>>{
                  {{0x10006, 100, 100, 0}, {0x10006, 200, 200, 1}},
                  {{0x20006, 110, 100, 0}, {0x20006, 210, 200, 1}},
                  {{0x20006, 120, 100, 0}, {0x40000, 210, 200, 1}},
                  {{0x20006, 130, 100, 0}},
              }),
              Injections());

    // A contact lifted before its first update is dropped without an up.
    glove.Reset();
    Injections().clear();
    glove.UpdateContact(0, 1, 1, 100, 100, CTouchAction::kContactPressure);
    action.InjectContacts();
    glove.UpdateContact(0, 0, 0, 100, 100, CTouchAction::kContactPressure);
    EXPECT_EQ(CFingerData::kNone, glove.GetContact(0)->m_lState);
    action.InjectContacts();
    EXPECT_EQ((std::vector<std::vector<STouchContact>>{{{0x10006, 100, 100, 0}}, {}}), Injections());
}

TEST_F(TouchInjectionTest, ThePlatformIsUsedOnlyThroughEntriesItHasAndRetriedByItsError)
{
    ASSERT_TRUE(m_Keys.SetDWORD(L"InjectionUseHelperApp", 0));
    CTouchAction action;
    ASSERT_EQ(1, action.LoadSettings(&m_Keys));
    action.GetGlove().UpdateContact(0, 1, 1, 5, 6, CTouchAction::kContactPressure);
    // Without the platform's entries nothing is called, and the engine is not asked either.
    EXPECT_EQ(0, action.InjectContacts());
    EXPECT_TRUE(Injections().empty());

    STouchPointerRecord records[CGlove::kContacts];
    ASSERT_EQ(1, action.BuildPlatformRecords(records));
    EXPECT_EQ(2u, records[0].pointerType);
    EXPECT_EQ(0u, records[0].pointerId);
    EXPECT_EQ(0x10006u, records[0].pointerFlags);
    EXPECT_EQ(7u, records[0].touchMask);
    EXPECT_EQ(4, records[0].contactLeft);
    EXPECT_EQ(7, records[0].contactBottom);
    EXPECT_EQ(90u, records[0].orientation);
    EXPECT_EQ(3000u, records[0].pressure);

    CTouchAction::SPlatformEntries entries;
    entries.initialize = &PlatformInitialize;
    entries.inject = &PlatformInject;
    entries.lastError = &PlatformLastError;
    action.BindPlatform(entries);
    struct
    {
        uint32_t error;
        std::vector<int> answers;
        int result;
        std::vector<std::string> calls;
    } const cases[] = {
        {0, {1}, 1, {"initialize 2 0", "inject 1 id 0"}},
        {87, {0, 1}, 1, {"inject 1 id 0", "last error", "initialize 2 0", "inject 1 id 0"}},
        {1460, {0, 0}, 0, {"inject 1 id 0", "last error", "initialize 2 0", "inject 1 id 0"}},
        {21, {0, 1}, 1, {"inject 1 id 0", "last error", "inject 1 id 0"}},
        {5, {0, 1}, 0, {"inject 1 id 0", "last error"}},
    };
    CTouchAction::s_bInjectionInitialized = false;
    for (const auto& c : cases)
    {
        g_Platform = SPlatformScript{{}, c.answers, c.error};
        EXPECT_EQ(c.result, action.InjectContacts()) << c.error;
        EXPECT_EQ(c.calls, g_Platform.calls) << c.error;
    }
}

TEST_F(TouchInjectionTest, TheActionReadsItsSettingsAndApplicationEntries)
{
    CTouchAction action;
    CMultiLevelRegistryKey none;
    EXPECT_EQ(0, action.LoadSettings(&none));
    EXPECT_EQ(0, action.LoadSettings(nullptr));

    ASSERT_TRUE(m_Keys.SetDWORD(L"UseRawPosition", 1));
    ASSERT_TRUE(m_Keys.SetDWORD(L"2FPinchTouchInjectScaleY", 150));
    ASSERT_TRUE(m_Keys.SetDWORD(L"ScrollInjectionInhibitHightInEdge", 40));
    ASSERT_TRUE(m_Keys.SetDWORD(L"TwoFingerScrollUseFixedSeparation", 1));
    for (const wchar_t* app : {L"Viewer", L"Atlas"})
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, (std::wstring(CTouchAction::kAppDataKey) + L"\\" + app).c_str()));
        ASSERT_TRUE(key.SetString(L"ExeName", (std::wstring(app) + L".exe").c_str()));
        ASSERT_TRUE(key.SetString(L"ClassName", (std::wstring(app) + L"Class").c_str()));
    }
    ASSERT_EQ(1, action.LoadSettings(&m_Keys));
    const CTouchAction::SSettings& s = action.GetSettings();
    EXPECT_EQ(1u, s.UseRawPosition);
    EXPECT_EQ(150, s.PinchScaleY);
    EXPECT_EQ(40, s.ScrollInhibitHeight);
    EXPECT_EQ(1u, s.TwoFingerScrollUseFixedSeparation);
    // Missing values keep their starting values: the switches on, the rest 0.
    EXPECT_EQ(1u, s.InjectionUseHelperApp);
    EXPECT_EQ(1u, s.PinchUseFixedSlopeLinearMapping);
    EXPECT_EQ(1u, s.RotateUseFixedRadiusCircleMapping);
    EXPECT_EQ(1u, s.UseFixedCenterPosition);
    EXPECT_EQ(0, s.PinchScaleX);
    ASSERT_EQ(2u, action.GetAppEntries().size());
    std::vector<std::wstring> names;
    for (const auto& entry : action.GetAppEntries())
        names.push_back(entry.exeName + L"/" + entry.className);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L"Atlas.exe/AtlasClass", L"Viewer.exe/ViewerClass"}), names);
}

TEST_F(TouchInjectionTest, ATwoFingerScrollRunMapsBothContactsToTheScreenAndLiftsThemAtItsEnd)
{
    // No display: the run starts from the screen's origin on the screen size given.
    CScopedEnv noDisplay("DISPLAY", nullptr);
    ASSERT_TRUE(m_Keys.SetDWORD(L"2FScrollTouchInjectScaleX", 100));
    ASSERT_TRUE(m_Keys.SetDWORD(L"2FScrollTouchInjectScaleY", 100));
    ASSERT_TRUE(m_Keys.SetDWORD(L"TwoFingerScrollUseFixedSeparation", 1));
    ASSERT_TRUE(m_Keys.SetDWORD(L"FixedSeparation", 100));
    CTouchAction action;
    ASSERT_EQ(1, action.LoadSettings(&m_Keys));
    action.SetScreenSize(1000, 800);
    auto& zone = MakeZone(L"2FVertical Scrolling");
    Device().m_lStrokeState = 16;
    Device().m_lZoneGestureKind = 3;
    // The pad's area without its properties: 1024..5888 by 1024..4864, centred at (3456, 2944); the
    // pad's Y axis points up the screen.
    for (int dx : {1216, 2432, 4864})
        EXPECT_EQ(1, action.Execute(&zone, CAction::kExecuteTouchContact, 0, Packet(Touch(0, 3456 + dx, 2944 - 960, 2)),
                                    1, 0, 0));
    EXPECT_EQ(CTouchAction::kRunning, action.GetInjectionState());
    // The last step went past the right edge: both contacts stop at it and keep what was cut off.
    EXPECT_EQ(1, action.GetRemainder(0, 0));
    EXPECT_EQ(101, action.GetRemainder(1, 0));
    action.Execute(&zone, CAction::kExecuteEnd, 0, Packet(Lift()), 1, 0, 0);
    EXPECT_EQ(CTouchAction::kIdle, action.GetInjectionState());
    EXPECT_EQ((std::vector<std::vector<STouchContact>>{
                  {{0x10006, 250, 200, 0}, {0x10006, 350, 200, 1}},
                  {{0x20006, 500, 200, 0}, {0x20006, 600, 200, 1}},
                  {{0x20006, 999, 200, 0}, {0x20006, 999, 200, 1}},
                  {{0x40000, 999, 200, 0}, {0x40000, 999, 200, 1}},
              }),
              Injections());

    // Clamping reports the edges it hit.
    struct
    {
        int32_t x, y;
        uint32_t edges;
        int32_t clampedX, clampedY;
    } const clamps[] = {{-5, 10, 0x1, 0, 10}, {1200, 900, 0x2 | 0x8, 999, 799}, {10, -1, 0x4, 10, 0}, {5, 5, 0, 5, 5}};
    for (const auto& c : clamps)
    {
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(c.edges, action.ClampToScreen(0, &x, &y)) << c.x << "," << c.y;
        EXPECT_EQ(c.clampedX, x);
        EXPECT_EQ(c.clampedY, y);
    }
}

TEST_F(TouchInjectionTest, TheTimeoutDefaultsTo15SecondsAndCanBeStored)
{
    auto& zone = MakeZone<CTouchInjectionZone>(L"Touch Injection");
    ASSERT_EQ(1, zone.Configure(0, 0, 0, 0, 0, SZoneFlags(), 0, 0, 0, 0x4, 0x7, 0, kActionType, &m_Keys,
                                CRegionZone::kRectangle, 0));
    EXPECT_EQ(15000u, zone.GetTimeout());
    // The action flags and gesture mask given are not taken.
    EXPECT_EQ(0u, zone.GetActionFlags());
    EXPECT_EQ(0u, zone.GetDisabledGesturesMask());
    Store(L"Touch Injection", L"TouchInjectionTimeout", 2500);
    ASSERT_EQ(1, zone.LoadSettings(&m_Keys));
    EXPECT_EQ(2500u, zone.GetTimeout());
}

TEST_F(TouchInjectionTest, ARunInItsStrokeStateHoldsTheDeviceUntilTheTimeoutAfterTheLift)
{
    auto& zone = MakeZone<CTouchInjectionZone>(L"Touch Injection");
    ASSERT_EQ(1, zone.Configure(0, 0, 0, 0, 0, SZoneFlags(), 0, 0, 0, 0, 0, 0, kActionType, nullptr,
                                CRegionZone::kRectangle, 0));
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    const HWND window = m_Engine.GetEngineWindow();
    const auto timerId = reinterpret_cast<uint64_t>(&zone);
    const auto feed = [&](IQelPacket* packet, IQelPacket* previous) { zone.ProcessPacket(packet, previous, 0); };

    // Outside its stroke state the zone does nothing.
    Device().m_lStrokeState = 16;
    feed(At(2000, 2000), nullptr);
    EXPECT_FALSE(zone.IsStarted());
    EXPECT_TRUE(m_pObject->m_Calls.empty());

    Device().m_lStrokeState = CTouchInjectionZone::kInjectionStrokeState;
    IQelPacket* down = At(2000, 2000);
    feed(down, nullptr);
    EXPECT_TRUE(zone.IsStarted());
    EXPECT_EQ(0u, zone.GetGestureState());
    EXPECT_EQ(1, Device().m_lAcquireCount);
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, timerId));
    IQelPacket* moved = At(2100, 2000);
    feed(moved, down);
    EXPECT_TRUE(m_pAction->m_Events.empty());
    // The lift starts the timeout; a new touch stops it and sends contacts to the action.
    IQelPacket* lifted = Packet(Lift());
    feed(lifted, moved);
    EXPECT_TRUE(m_Engine.Timers().IsRunning(window, timerId));
    EXPECT_EQ(15000u, m_Engine.Timers().Period(window, timerId));
    IQelPacket* again = At(2200, 2000);
    feed(again, lifted);
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, timerId));
    EXPECT_EQ(CTouchInjectionZone::kInjecting, zone.GetGestureState());
    EXPECT_EQ((std::vector<std::string>{"Execute 9 0"}), m_pAction->Names());

    feed(Packet(Lift()), again);
    EXPECT_EQ((std::vector<std::string>{"Execute 9 0", "Execute 9 0"}), m_pAction->Names());
    m_Engine.Timers().Advance(14999);
    EXPECT_TRUE(zone.IsStarted());
    m_Engine.Timers().Advance(1);
    EXPECT_FALSE(zone.IsStarted());
    EXPECT_EQ(0, Device().GetStrokeState());
    EXPECT_EQ(0, Device().m_lAcquireCount);
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    EXPECT_EQ((std::vector<std::string>{"Execute 9 0", "Execute 9 0", "Execute 4 0"}), m_pAction->Names());
}

TEST_F(TouchInjectionTest, TheRunEndsWhenTheStrokeReturnsToIdle)
{
    auto& zone = MakeZone<CTouchInjectionZone>(L"Touch Injection");
    ASSERT_EQ(1, zone.Configure(0, 0, 0, 0, 0, SZoneFlags(), 0, 0, 0, 0, 0, 0, kActionType, nullptr,
                                CRegionZone::kRectangle, 0));
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    Device().m_lStrokeState = CTouchInjectionZone::kInjectionStrokeState;
    IQelPacket* none = nullptr;
    zone.ProcessPacket(none, none, 0);
    ASSERT_TRUE(zone.IsStarted());
    Device().m_lStrokeState = 0;
    zone.ProcessPacket(none, none, 0);
    EXPECT_FALSE(zone.IsStarted());
    EXPECT_EQ(0, Device().m_lAcquireCount);
}

class TouchInjectionPlatformTest : public ManagedDeviceHiveTest
{
protected:
    CEngineDouble m_Engine;
};

TEST_F(TouchInjectionPlatformTest, NothingOfItIsBuiltOrRunsOnThisSystem)
{
    // No action of the touch action's type is made.
    EXPECT_EQ(nullptr, m_Engine.GetAction(CTouchAction::kActionType));
    EXPECT_EQ(0, m_Engine.InjectTouchInput(0, nullptr));
    m_Engine.m_TouchInjections.clear();

    // A multi-finger touchpad builds no touch-injection zone, and its two-finger strokes never reach
    // the zone's stroke state.
    CScriptedDevice* scripted = CScriptedDevice::Create();
    scripted->m_Values = {{CManagedPointingDevice::kTypeProperty, 2},
                          {CManagedPointingDevice::kMultiFingerReportProperty, 1},
                          {CManagedPointingDevice::kMaxFingerCountProperty, 2}};
    scripted->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_01";
    CManagedPointingDevice device(scripted);
    ASSERT_EQ(1, device.LoadSettings(-1));
    EXPECT_EQ(nullptr, device.FindZone(L"Touch Injection"));

    auto* zone = static_cast<CTouchInjectionZone*>(device.Add(new CTouchInjectionZone(&device, L"Touch Injection", 2)));
    ASSERT_EQ(1, zone->Configure(0, 0, 0, 0, 0, SZoneFlags(), 0, 0, 0, 0, 0, 0, 2, nullptr, CRegionZone::kRectangle, 0));
    zone->SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    CStrokeScript script(device, *scripted);
    std::vector<SStrokeRow> rows;
    uint32_t time = 100;
    for (int step = 0; step < 8; ++step)
    {
        rows.push_back(Touch(0, 2000 + 40 * step, 2000, 2, time += 12));
        rows.push_back(Touch(1, 3500 + 40 * step, 2000, 2, time += 1));
    }
    rows.push_back(Lift(0, time += 12));
    for (const SStrokeRow& row : rows)
    {
        script.Run({row});
        EXPECT_NE(CTouchInjectionZone::kInjectionStrokeState, device.GetStrokeState());
        EXPECT_FALSE(zone->IsStarted());
    }
    EXPECT_TRUE(m_Engine.m_TouchInjections.empty());
}
