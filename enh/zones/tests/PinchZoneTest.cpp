// The pinch zone as two-finger strokes: its gain, the steps and remainders of a changing finger
// distance, the gates that end or skip a pinch, its start with the device held, press-to-zoom on a
// force pad, the desktop test under Xvfb, what missing devices and packets do, and its settings.
#include "PinchZone.h"
#include "RavlinEnhXlib.h"
#include "XvfbSession.h"
#include "ZoneFixture.h"

// After the test framework, which has a type named None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
constexpr int kPinchState = 6;

class PinchZoneTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
        // A thousand units per inch: a unit is a mil.
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, 1000);
        Property(CManagedPointingDevice::kUnitsPerInchYProperty, 1000);
        Device().m_bFastFingerGestureSwitch = 0;
        Device().SetStrokeState(kPinchState);
    }
    CObservedZone<CPinchZone>& Pinch()
    {
        auto& zone = MakeZone<CPinchZone>(L"Pinch");
        zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
        return zone;
    }
    // Both fingers' stored packets: finger 0 at the origin, finger 1 the distance away.
    void StoreFingers(int distance, int fingers = 2)
    {
        Device().StoreLastPacket(At2(0, 0, fingers));
        Device().StoreLastPacket(At2(distance, 1, fingers));
    }
    IQelPacket* At2(int x, int finger, int fingers = 2) { return Packet(Touch(finger, x, 0, fingers)); }
    // Finger 0's packet at the origin, with its stored packet as the last one.
    void Feed(CPinchZone& zone, int fingers = 2, int more = 1)
    {
        IQelPacket* packet = At2(0, 0, fingers);
        IQelPacket* last = Device().LastPacket(0);
        zone.ProcessPacket(packet, last, more);
    }
    std::vector<std::string> Take()
    {
        auto names = m_pAction->Names();
        m_pAction->m_Events.clear();
        return names;
    }
    using Lines = std::vector<std::string>;
    using ZoneTest::Store;
};

TEST_F(PinchZoneTest, GainFollowsTheScale)
{
    auto& zone = Pinch();
    for (auto [scale, gain] : {std::pair{512, 56}, {256, 24}, {0, 8}, {1024, 168}})
    {
        zone.SetPinchScale(scale);
        EXPECT_EQ(gain, zone.GetGain()) << scale;
    }
}

TEST_F(PinchZoneTest, DistanceChangesGiveStepsAndKeepTheRemainder)
{
    auto& zone = Pinch();
    StoreFingers(100);
    Feed(zone);
    EXPECT_EQ((Lines{"Execute 0 0"}), Take());
    EXPECT_EQ(1, Device().m_lAcquireCount);
    EXPECT_EQ(100, zone.GetLastDistance());

    // 4 mils at gain 56: 224, no step; 5 more: 504, one step and 248 kept.
    StoreFingers(104);
    Feed(zone);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(224, zone.GetZoomRemainder());
    StoreFingers(109);
    Feed(zone);
    EXPECT_EQ((Lines{"Execute 1 1"}), Take());
    EXPECT_EQ(248, zone.GetZoomRemainder());
    EXPECT_EQ(CPinchZone::kOpening, zone.GetPinchDirection());

    // Closing: no step, the distance re-anchors on finger 1's stored packet, the remainder stays.
    StoreFingers(90);
    Feed(zone);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(90, zone.GetLastDistance());
    EXPECT_EQ(CPinchZone::kClosing, zone.GetPinchDirection());
    EXPECT_EQ(248, zone.GetZoomRemainder());
    // Closing further steps negatively.
    StoreFingers(80);
    Feed(zone);
    EXPECT_EQ((Lines{"Execute 1 -1"}), Take());
    EXPECT_EQ(248 - 560 + 256, zone.GetZoomRemainder());

    // Leaving the pinch state ends it and lets the device go.
    Device().SetStrokeState(0);
    Feed(zone);
    EXPECT_EQ((Lines{"Execute 4 0"}), Take());
    EXPECT_EQ(0, Device().m_lAcquireCount);
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    EXPECT_EQ(0, zone.GetZoomRemainder());
}

TEST_F(PinchZoneTest, FirstStepAtFiveMilsPerPacket)
{
    auto& zone = Pinch();
    StoreFingers(100);
    Feed(zone);
    Take();
    StoreFingers(105);
    Feed(zone);
    EXPECT_EQ((Lines{"Execute 1 1"}), Take());
    EXPECT_EQ(24, zone.GetZoomRemainder());
}

TEST_F(PinchZoneTest, GatesEndOrSkipThePinch)
{
    struct SCase
    {
        const char* what;
        uint32_t configFlagsEx;
        uint32_t extendedState;
        uint32_t guard;
        bool ends;
        uint32_t suppressedGroups = 0;
    } cases[] = {
        {"palm bit guards with 0x1", 0x1, 0x200000, 0, true},
        {"palm bit ignored without 0x1", 0, 0x200000, 0, false},
        {"guard time still running", 0, 0, 1000, true},
        {"the device suppresses the zone's group", 0, 0, 0, true, 0x4},
    };
    for (const SCase& c : cases)
    {
        auto& zone = Pinch();
        zone.SetConfigFlagsEx(c.configFlagsEx);
        zone.SetVeltrapFlags(0x4);
        Device().m_ulSuppressedZoneGroupMask = 0;
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
        StoreFingers(100);
        Feed(zone);
        Take();
        CManagedPointingDevice::s_ulGuardTimeStamp = c.guard;
        Device().m_ulSuppressedZoneGroupMask = c.suppressedGroups;
        SStrokeRow row = Touch(0, 0, 0, 2, 10);
        row.extendedState = c.extendedState;
        IQelPacket* packet = Packet(row);
        IQelPacket* last = Device().LastPacket(0);
        StoreFingers(110);
        zone.ProcessPacket(packet, last, 1);
        const Lines events = Take();
        EXPECT_EQ(c.ends, !events.empty() && events.front() == "Execute 4 0") << c.what;
        zone.EndPinch(1, nullptr);
        Take();
        EXPECT_EQ(0, Device().m_lAcquireCount) << c.what;
    }
}

TEST_F(PinchZoneTest, ThirdFingerStopsStepsUnlessGroupsAreOn)
{
    for (bool groups : {false, true})
    {
        auto& zone = Pinch();
        Device().m_bFingerPacketGroups = groups;
        zone.SetConfigFlagsEx(groups ? 0x2000 : 0);
        StoreFingers(100, 3);
        Feed(zone, 3);
        Take();
        zone.SetGestureState(1);
        StoreFingers(120, 3);
        Feed(zone, 3);
        EXPECT_EQ(groups, !Take().empty()) << groups;
        // Back to two: the distance re-anchors before steps go on.
        StoreFingers(130, 2);
        IQelPacket* packet = At2(0, 0, 2);
        Device().StoreLastPacket(At2(0, 0, 3));
        IQelPacket* last = Device().LastPacket(0);
        zone.ProcessPacket(packet, last, 1);
        EXPECT_EQ(CPinchZone::kBackToTwo, zone.GetPinchDirection());
        StoreFingers(130, 2);
        Feed(zone);
        EXPECT_EQ(CPinchZone::kUnknownDirection, zone.GetPinchDirection());
        EXPECT_EQ(130, zone.GetLastDistance());
        EXPECT_TRUE(Take().empty());
        zone.EndPinch(1, nullptr);
        Take();
    }
}

TEST_F(PinchZoneTest, FastFingerSwitchEndsThePinchAndTheStroke)
{
    auto& zone = Pinch();
    StoreFingers(100);
    Feed(zone);
    Take();
    Device().m_bFastFingerGestureSwitch = 1;
    Device().StoreLastPacket(At2(0, 0, 3));
    Feed(zone, 2);
    EXPECT_EQ((Lines{"Execute 4 0"}), Take());
    EXPECT_EQ(0, Device().GetStrokeState());
    EXPECT_EQ(0, Device().m_lAcquireCount);
}

TEST_F(PinchZoneTest, StartRefusedOrCaughtUp)
{
    auto& refused = Pinch();
    m_pAction->m_lExecuteAnswer = 4;
    StoreFingers(100);
    Feed(refused);
    EXPECT_EQ((Lines{"Execute 0 0"}), Take());
    EXPECT_EQ(CZone::kIdleGestureState, refused.GetGestureState());
    EXPECT_EQ(0, Device().m_lAcquireCount);
    refused.SetUserZoneFlags(0, 1);

    // 100 mils wider than at touch-down at gain 56: 21 on the scale, one catch-up step of 7.
    m_pAction->m_lExecuteAnswer = 1;
    auto& zone = Pinch();
    zone.SetActionType(kActionType);
    zone.SetCustomZoneProperty(4, 0);
    Device().m_pTouchDownPacket[0]->Copy(At2(0, 0));
    Device().m_pTouchDownPacket[1]->Copy(At2(100, 1));
    StoreFingers(200);
    // The catch-up flag comes from the settings.
    Store(L"Pinch", L"SpeedAdjustFlag", 4);
    zone.LoadSettings(&m_Keys);
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    Feed(zone);
    EXPECT_EQ((Lines{"Execute 0 0", "Execute 1 7"}), Take());
    zone.EndPinch(1, nullptr);
    EXPECT_EQ(0, Device().m_lAcquireCount);
}

TEST_F(PinchZoneTest, PressToZoomOnAForcePad)
{
    Property(CManagedPointingDevice::kStrainslateProperty, 1);
    auto& zone = Pinch();
    ASSERT_TRUE(zone.IsStrainslatePad());
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled | 0x100, 1);
    StoreFingers(100);
    Feed(zone);
    Take();
    Device().m_lStrainslateGroupSum = 350;
    for (int distance : {100, 120, 140})
    {
        StoreFingers(distance);
        SStrokeRow row = Touch(0, 0, 0, 2);
        row.force = 200;
        IQelPacket* packet = Packet(row);
        IQelPacket* last = Device().LastPacket(0);
        zone.ProcessPacket(packet, last, 1);
        EXPECT_EQ((Lines{"Execute 1 3"}), Take()) << distance;
    }
}

TEST_F(PinchZoneTest, PressToZoomEndsWhenTheFingersMoveAndTakesTheirDirection)
{
    Property(CManagedPointingDevice::kStrainslateProperty, 1);
    auto& zone = Pinch();
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled | 0x100, 1);
    StoreFingers(100);
    Feed(zone);
    Take();
    // Each packet: group force, finger 1's distance, the packet's own force; the steps.
    const auto press = [&](int32_t groupForce, int distance, int force) {
        Device().m_lStrainslateGroupSum = groupForce;
        StoreFingers(distance);
        SStrokeRow row = Touch(0, 0, 0, 2);
        row.force = force;
        IQelPacket* packet = Packet(row);
        IQelPacket* last = Device().LastPacket(0);
        zone.ProcessPacket(packet, last, 1);
        return Take();
    };
    EXPECT_EQ((Lines{"Execute 1 3"}), press(350, 100, 200));
    // A light touch with the fingers closing by more than 50 mils: distance steps again, closing.
    EXPECT_EQ((Lines{"Execute 1 -13"}), press(50, 40, 200));
    EXPECT_EQ(CPinchZone::kClosing, zone.GetPinchDirection());
    // Pressed again with the fingers still: force steps in the closing direction.
    EXPECT_EQ((Lines{"Execute 1 -3"}), press(350, 40, 200));
    // A packet whose own force lies under the noise floor steps not at all.
    Device().m_lStrainslateNoiseFloor = 300;
    EXPECT_TRUE(press(350, 40, 200).empty());
}

TEST_F(PinchZoneTest, TheEndCarriesThePacketOnlyWhenTheDriverEndedTheGesture)
{
    SStrokeRow ended = Touch(0, 0, 0, 2);
    ended.extendedState = 0x400000;
    for (uint32_t configFlagsEx : {0u, 1u})
    {
        auto& zone = Pinch();
        zone.SetConfigFlagsEx(configFlagsEx);
        StoreFingers(100);
        Feed(zone);
        IQelPacket* packet = Packet(ended);
        zone.EndPinch(1, packet);
        ASSERT_EQ((Lines{"Execute 0 0", "Execute 4 0"}), m_pAction->Names());
        EXPECT_EQ(configFlagsEx == 1, m_pAction->m_Events.back().packet == packet) << configFlagsEx;
        EXPECT_NE(nullptr, m_pAction->m_Events.back().packet);
        Take();
        EXPECT_EQ(0, Device().m_lAcquireCount);
    }
}

TEST_F(PinchZoneTest, SettingsLoadAndSave)
{
    auto& zone = Pinch();
    zone.SetActionFlags(4);
    Store(L"Pinch", L"ActionFlags", 0x10);
    Store(L"Pinch", L"StrainslateForceThreshold", 0);
    Store(L"Pinch", L"PinchScale", 256);
    Store(L"Pinch", L"PinchStripWidth", 300);
    EXPECT_EQ(0, zone.LoadSettings(&m_Keys));
    EXPECT_EQ(4u, zone.GetActionFlags());
    EXPECT_EQ(100, zone.GetStrainslateForceThreshold());
    EXPECT_EQ(24, zone.GetGain());
    EXPECT_EQ(300u, zone.GetPinchStripWidth());
    Store(L"Pinch", L"ActionFlags", 0x14);
    EXPECT_EQ(1, zone.LoadSettings(&m_Keys));
    EXPECT_EQ(0x14u, zone.GetActionFlags());

    zone.SetPinchScale(640);
    EXPECT_EQ(1, zone.SaveSettings(&m_Keys));
    EXPECT_EQ(640u, Stored(L"Pinch", L"PinchScale"));
    EXPECT_EQ(640u, zone.QueryPinchScale());
    const uint32_t fallback = 1;
    EXPECT_EQ(640u, zone.QueryPinchScale(&fallback, &m_Keys));

    int32_t value = 0;
    EXPECT_EQ(0, zone.GetCustomZoneProperty(0, &value));
    EXPECT_EQ(1, zone.GetCustomZoneProperty(3, &value));
    EXPECT_EQ(32, value);
    zone.SetCustomZoneProperty(9, 1);
    EXPECT_EQ(1, zone.GetCustomZoneProperty(9, &value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(0, zone.GetCustomZoneProperty(6, &value));
    // Without the setting the desktop is never asked about.
    EXPECT_FALSE(zone.IsDesktopFocused());
}

TEST_F(PinchZoneTest, MissingDeviceOrPacketsGiveNoStep)
{
    // A zone without a device measures with resolutions of 1 and never steps.
    CObservedZone<CPinchZone> orphan(nullptr, L"Pinch", kActionType);
    orphan.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    EXPECT_EQ(5000, orphan.GetDistanceMils(At(0, 0), At(3, 4)));
    EXPECT_EQ(0, orphan.GetDistanceMils(nullptr, nullptr));
    StoreFingers(100);
    IQelPacket* packet = At2(0, 0);
    IQelPacket* last = Device().LastPacket(0);
    orphan.ProcessPacket(packet, last, 1);
    EXPECT_TRUE(Take().empty());

    auto& zone = Pinch();
    Feed(zone);
    EXPECT_EQ((Lines{"Execute 0 0"}), Take());
    // No packet.
    IQelPacket* none = nullptr;
    zone.ProcessPacket(none, last, 1);
    EXPECT_TRUE(Take().empty());
    // No stored packet of finger 1, then none of finger 0: the fingers moved, yet nothing steps.
    CQelPacket empty;
    Device().LastPacket(1)->Copy(&empty);
    Feed(zone);
    EXPECT_TRUE(Take().empty());
    StoreFingers(200);
    Device().LastPacket(0)->Copy(&empty);
    Feed(zone);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(0, zone.GetZoomRemainder());

    // Unknown resolutions divide by 1: a unit is an inch.
    Property(CManagedPointingDevice::kUnitsPerInchXProperty, 0);
    Property(CManagedPointingDevice::kUnitsPerInchYProperty, 0);
    EXPECT_EQ(5000, zone.GetDistanceMils(At(0, 0), At(3, 4)));
}

TEST_F(PinchZoneTest, AnActionOfPlugInsIsArmedAtTheStart)
{
    auto& zone = Pinch();
    m_Engine.PutAction(new CRecordingAction(2));
    zone.SetActionType(2);
    StoreFingers(100);
    Feed(zone);
    int32_t armed = 0;
    EXPECT_EQ(1, zone.GetCustomZoneProperty(4, &armed));
    EXPECT_EQ(1, armed);
    zone.EndPinch(1, nullptr);
    EXPECT_EQ(1, zone.GetCustomZoneProperty(4, &armed));
    EXPECT_EQ(0, armed);
}

TEST_F(PinchZoneTest, TheDesktopStopsThePinchOnlyWithTheSetting)
{
    // Without the setting the desktop is never asked about: not even the X layer is made.
    delete CRavlinEnhXlib::s_pInstance;
    auto& zone = Pinch();
    StoreFingers(100);
    Feed(zone);
    EXPECT_EQ((Lines{"Execute 0 0"}), Take());
    EXPECT_EQ(nullptr, CRavlinEnhXlib::s_pInstance);
    zone.EndPinch(1, nullptr);
    Take();

    std::string why;
    if (!CXvfb::CanRun(&why))
        GTEST_SKIP() << why;
    CXvfbSession session;
    ASSERT_TRUE(session.Start(&why)) << why;
    Display* display = XOpenDisplay(session.DisplayName().c_str());
    ASSERT_NE(nullptr, display);
    struct SClose
    {
        Display* display;
        ~SClose() { XCloseDisplay(display); }
    } close{display};
    Store(L"Pinch", L"DisableDesktopPinch", 1);
    zone.LoadSettings(&m_Keys);
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    ASSERT_EQ(1u, zone.GetDisableDesktopPinch());

    // Focus on a new top-level window of the class and title, or on none.
    const auto focus = [display](const char* className, const char* title) {
        Window window = PointerRoot;
        if (className)
        {
            window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
            std::string instance = "qel", klass = className;
            XClassHint hint = {&instance[0], &klass[0]};
            XSetClassHint(display, window, &hint);
            XStoreName(display, window, title);
            XMapWindow(display, window);
            XSync(display, False);
        }
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    };
    struct
    {
        const char* className;
        const char* title;
        bool desktop;
    } const cases[] = {
        // First, while no window is a Start button: no focus is no desktop.
        {nullptr, nullptr, false},
        {"Plain", "Editor", false},
        {"tooltips_class32", "", true},
        {"Shell_TrayWnd", "", true},
        {"Button", "Stop", false},
        {"Button", "Start", true},
        {"DirectUIHWND", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className ? c.className : "no focus");
        focus(c.className, c.title);
        EXPECT_EQ(c.desktop, zone.IsDesktopFocused());
        // A pinch starts only away from the desktop.
        Feed(zone);
        EXPECT_EQ(c.desktop ? Lines{} : Lines{"Execute 0 0"}, Take());
        zone.EndPinch(1, nullptr);
        Take();
    }
}

TEST_F(PinchZoneTest, TheScaleIsSavedToTheDeviceLevelBehindAProfile)
{
    PushProfileLevel();
    auto& zone = Pinch();
    zone.SetPinchScale(384);
    EXPECT_EQ(1, zone.SaveSettings(&m_Keys));
    m_Keys.PopLevel(0, 1);
    EXPECT_EQ(384u, Stored(L"Pinch", L"PinchScale"));
    EXPECT_EQ(0xDEADBEEFu, StoredInProfile(L"Pinch", L"PinchScale"));
    // The flag words go to the front level.
    EXPECT_NE(0xDEADBEEFu, StoredInProfile(L"Pinch", L"UserZoneFlags"));
}
}  // namespace
