// The plug-in zone and its custom-zone trackers as stroke scripts against the real plug-in library:
// custom zones and gesture bindings in hive files of the test's root, the library's shared block
// attached in this process, and every plug-in event caught by this process's own plug-in callback.
#include "CustomZoneTracker.h"
#include "DeviceQueries.h"
#include "PluginZone.h"

#include "EngineDouble.h"
#include "ExportsFixture.h"
#include "ManagedPointingDevice.h"
#include "PluginAction.h"
#include "RecordingZone.h"
#include "RegistryKey.h"
#include "ScriptedDevice.h"
#include "StrokeScript.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A whole-pad custom zone of the plug-in "Zoom": its activation and its hold and repeat times.
struct SCustomZone
{
    uint32_t activation;
    uint32_t hold = 500;
    uint32_t repeat = 0;
};

const std::string kDefaults = "SOFTWARE\\Qelvaro\\Ravlin\\Defaults";
constexpr int kHandle = 0;
constexpr uint32_t kTopLeft = 0x1000000;
constexpr uint32_t kTopRight = 0x2000000;

// The zone with its incidental-contact wait times within reach.
class CTestPluginZone : public CPluginZone
{
public:
    using CPluginZone::CPluginZone;
    CIncidentalContactFilter& Filter() { return m_IncidentalContactFilter; }
};

class PluginZoneTest : public ExportsFixture
{
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
        CWindowManager::s_pInstance = &m_WindowManager;
        m_pObject = CScriptedDevice::Create();
        m_pDevice.reset(new CManagedPointingDevice(m_pObject));
        Property(CManagedPointingDevice::kHandleProperty, kHandle);
        Property(CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kTouchPadType);
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, 1000);
        Property(CManagedPointingDevice::kUnitsPerInchYProperty, 1000);
        Property(CPluginZone::kCornerTapsProperty, 1);
        Device().m_bMultiFingerGestures = 1;
        m_pPluginAction = m_Engine.BindPluginAction();
    }
    void TearDown() override
    {
        CWindowManager::s_pInstance = nullptr;
        m_pDevice.reset();
        for (IQelPacket* packet : m_Packets)
            packet->Release();
        m_Engine.GetRavlinAPI().ReleaseLibrary();
        ExportsFixture::TearDown();
    }

    // The library with the custom zones (numbered from 0), the two- and three-finger gestures and
    // the button and corner zones bound to "Zoom", whose events this process records; then the
    // plug-in zone of the device with the flags.
    void Start(uint32_t userFlags, const std::vector<SCustomZone>& zones = {}, uint32_t configFlagsEx = 0)
    {
        const std::string custom = kDefaults + "\\CustomZones";
        std::string lines = CatalogueAction("Zoom", 1, 0xFFFFFFFF);
        for (size_t i = 0; i < zones.size(); ++i)
        {
            const std::string n = std::to_string(i);
            lines += HiveText(custom, "PlugInID" + n, "Zoom") + HiveNumber(custom, "ActionID" + n, 1) +
                     HiveNumber(custom, "ZoneType" + n, EPluginZoneType_WholePad) +
                     HiveNumber(custom, "ActivationType" + n, zones[i].activation) +
                     HiveNumber(custom, "HoldActionTimeInterval" + n, zones[i].hold) +
                     HiveNumber(custom, "RepeatActionTimeInterval" + n, zones[i].repeat);
        }
        for (const char* set : {"2FingerGestures", "3FingerGestures"})
            for (int gesture = 0; gesture < 8; ++gesture)
                lines += HiveText(kDefaults + "\\" + set, "PlugInID" + std::to_string(gesture), "Zoom") +
                         HiveNumber(kDefaults + "\\" + set, "ActionID" + std::to_string(gesture), 1);
        LoadHive(lines);
        Attach();
        UseTable(kHandle);
        ASSERT_EQ(1, GetNumPlugIns());
        for (uint32_t zone : {kTopLeft, kTopRight, 0x80000u, 0x40000u, 0x20000u, 0x40000000u})
            ASSERT_EQ(1, SetActivePlugIn(kHandle, zone, GetPlugInHandle("Zoom", 1)));
        ASSERT_EQ(1, RegisterPlugIn("Zoom", kOwnCallback, 0));
        ASSERT_EQ(1, m_Engine.GetRavlinAPI().Init());
        TakeCalls();

        m_pZone = static_cast<CTestPluginZone*>(Device().Add(new CTestPluginZone(&Device(), L"Plugin Zone", 2, 3)));
        ASSERT_TRUE(m_pZone->Initialize(21));
        SZoneFlags flags = CZone::GetDefaultFlags(21);
        flags.UserZoneFlags = userFlags;
        flags.ConfigFlagsEx = configFlagsEx;
        ASSERT_EQ(1, m_pZone->Configure(64, 3, 0, 2, nullptr, flags, 0));
        m_pZone->SetUserZoneFlags(userFlags, 1);
        Device().m_pPluginZone = m_pZone;
    }

    CManagedPointingDevice& Device() { return *m_pDevice; }
    void Property(int id, int value) { m_pObject->m_Values[id] = value; }

    // A packet of the row with the next sequence number (skip more to make it later).
    IQelPacket* Packet(const SStrokeRow& row, uint32_t skip = 0)
    {
        m_ulSequence += 1 + skip;
        m_Packets.push_back(CStrokeScript::MakePacket(row));
        m_Packets.back()->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, static_cast<int>(m_ulSequence));
        return m_Packets.back();
    }
    // Through the device's whole pipeline.
    void Feed(const SStrokeRow& row, uint32_t skip = 0) { Device().ProcessPacket(Packet(row, skip)); }
    // To the zone alone, with the last packet offered as the previous one.
    void Offer(const SStrokeRow& row)
    {
        IQelPacket* packet = Packet(row);
        IQelPacket* previous = m_pPrevious;
        m_pZone->ProcessPacket(packet, previous, 0);
        m_pPrevious = packet;
    }
    // A finger at (x, y) of the device's last position, for the trackers.
    void Finger(int x, int y, uint32_t time, int fingers = 1, int buttons = 0)
    {
        Device().m_lLastX = x;
        Device().m_lLastY = y;
        SStrokeRow row = Touch(0, x, y, fingers, time);
        row.buttons = buttons;
        Offer(row);
    }
    void Up(uint32_t time, int buttons = 0)
    {
        SStrokeRow row = Lift(0, time);
        row.buttons = buttons;
        Offer(row);
    }
    static SStrokeRow Word(uint32_t fingerState, uint32_t time, int buttons = 0)
    {
        SStrokeRow row;
        row.fingerState = fingerState;
        row.time = time;
        row.buttons = buttons;
        return row;
    }

    // The events recorded since the last look, as "on 0x..." and "off 0x...".
    static std::vector<std::string> Events()
    {
        std::vector<std::string> events;
        for (const SCallbackMessage& call : TakeCalls())
        {
            char text[40];
            const char* kind = call.message == PLUGIN_MSG_EVENT_ON ? "on" : call.message == PLUGIN_MSG_EVENT_OFF ? "off" : "?";
            std::snprintf(text, sizeof text, "%s 0x%llX", kind, static_cast<unsigned long long>(call.wParam));
            events.push_back(text);
        }
        return events;
    }
    static std::vector<std::string> OnOff(const char* zone) { return {std::string("on ") + zone, std::string("off ") + zone}; }

    CEngineDouble m_Engine;
    CDefaultWindowManager m_WindowManager;
    CPluginAction* m_pPluginAction = nullptr;
    CScriptedDevice* m_pObject = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    CTestPluginZone* m_pZone = nullptr;
    std::vector<IQelPacket*> m_Packets;
    IQelPacket* m_pPrevious = nullptr;
    uint32_t m_ulSequence = 0;
};
}  // namespace

// ---- Settings ----

TEST_F(PluginZoneTest, StoredSettingsAreClampedAndZeroThresholdsKeepTheirDefaults)
{
    Start(0x1);
    CMultiLevelRegistryKey keys;
    ASSERT_TRUE(keys.PushLevel(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\TouchPad", 1, 1, 0));
    const struct
    {
        uint32_t stored;
        uint32_t used;
    } cases[] = {{100, 200}, {2000, 900}, {650, 650}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(keys.SetDWORD(L"2FingerDblTapTime", c.stored, L"Plugin Zone"));
        ASSERT_TRUE(keys.SetDWORD(L"FingerUpFlickThreshold", 0, L"Plugin Zone"));
        ASSERT_TRUE(keys.SetDWORD(L"FingerOnPadFlickThreshold", 0, L"Plugin Zone"));
        ASSERT_EQ(1, m_pZone->Configure(64, 3, 0, 2, &keys, CZone::GetDefaultFlags(21), 0));
        EXPECT_EQ(c.used, m_pZone->GetDoubleTap().m_ul2FingerDblTapTime) << c.stored;
        EXPECT_EQ(300, m_pZone->GetFingerUpFlickThreshold());
        EXPECT_EQ(100, m_pZone->GetFingerOnPadFlickThreshold());
    }
    ASSERT_TRUE(keys.SetDWORD(L"FingerUpFlickThreshold", 250, L"Plugin Zone"));
    ASSERT_EQ(1, m_pZone->Configure(64, 3, 0, 2, &keys, CZone::GetDefaultFlags(21), 0));
    EXPECT_EQ(250, m_pZone->GetFingerUpFlickThreshold());
    EXPECT_EQ(1, m_pZone->SaveSettings(&keys));
    uint32_t saved = 0;
    EXPECT_TRUE(keys.GetDWORD(L"2FingerDblTapTime", &saved, nullptr, L"Plugin Zone"));
    EXPECT_EQ(650u, saved);
}

// ---- Flicks ----

TEST_F(PluginZoneTest, TwoFingersMovingTogetherOnThePadFlickOncePerTouch)
{
    Start(0x5, {}, CPluginZone::kConfigFlickOnPad);
    // Two fingers land together and move toward growing Y; the stroke's reference is taken once
    // they are both down, and 150 mils from there they flick.
    for (int step = 0; step <= 4; ++step)
    {
        Feed(Touch(0, 3000, 3000 + 50 * step, 2, 1000 + 10 * step));
        Feed(Touch(1, 4000, 3000 + 50 * step, 2, 1000 + 10 * step));
        if (step < 4)
        {
            EXPECT_TRUE(Events().empty()) << step;
        }
    }
    EXPECT_EQ(OnOff("0x101000"), Events());
    EXPECT_TRUE(m_pZone->IsFlickDone());
    for (int step = 5; step <= 9; ++step)
    {
        Feed(Touch(0, 3000, 3000 + 50 * step, 2, 1000 + 10 * step));
        Feed(Touch(1, 4000, 3000 + 50 * step, 2, 1000 + 10 * step));
    }
    EXPECT_TRUE(Events().empty());
}

TEST_F(PluginZoneTest, AShortFlickKeepsItsClass)
{
    Start(0x5, {}, CPluginZone::kConfigFlickOnPad);
    // 100 mils from the reference is not above the threshold: nothing, and the class stays.
    for (int step = 0; step <= 3; ++step)
    {
        Feed(Touch(0, 3000, 3000 + 50 * step, 2, 1000 + 10 * step));
        Feed(Touch(1, 4000, 3000 + 50 * step, 2, 1000 + 10 * step));
    }
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(CPluginZone::kTwoFingerClass, m_pZone->GetGestureClass());
    EXPECT_FALSE(m_pZone->IsFlickDone());
}

TEST_F(PluginZoneTest, ASecondFingerMoreThan40TicksLateChoosesNoClass)
{
    Start(0x5);
    const struct
    {
        uint32_t late;
        uint32_t gestureClass;
    } cases[] = {{39, CPluginZone::kTwoFingerClass}, {40, CPluginZone::kTwoFingerClass}, {41, 0}};
    for (const auto& c : cases)
    {
        IQelPacket* first = Packet(Touch(0, 3000, 3000, 1));
        Device().TouchDownPacket(0)->Copy(first);
        m_pZone->SetGestureClass(0);
        m_pZone->TrackFingerCount(Packet(Touch(0, 3000, 3000, 2), c.late - 1), first);
        EXPECT_EQ(c.gestureClass, m_pZone->GetGestureClass()) << c.late;
    }
}

TEST_F(PluginZoneTest, FlickDirectionsClassesAndTouchInjection)
{
    Start(0x831);
    // A three-finger flick toward falling X, with X's directions exchanged.
    m_pZone->SetGestureClass(CPluginZone::kThreeFingerClass);
    m_pZone->SendFlick(400, 0, 300, Packet(Touch(0, 0, 0, 3)), -1, 0);
    EXPECT_EQ(OnOff("0x203000"), Events());
    EXPECT_EQ(0u, m_pZone->GetGestureClass());
    EXPECT_TRUE(m_pZone->IsFlickDone());

    // A class whose switches are off is dropped.
    m_pZone->SetGestureClass(CPluginZone::kTwoFingerClass);
    m_pZone->SendFlick(400, 0, 300, Packet(Touch(0, 0, 0, 2)), 1, 0);
    EXPECT_EQ(0u, m_pZone->GetGestureClass());
    EXPECT_TRUE(Events().empty());

    // Touch injection owns two-finger flicks: nothing is sent, yet the flick is done.
    m_pZone->SetUserZoneFlags(0x7, 1);
    Device().m_lTouchInjectionGestureMask = 0x4;
    m_pZone->SetGestureClass(CPluginZone::kTwoFingerClass);
    m_pZone->SendFlick(0, 400, 300, Packet(Touch(0, 0, 0, 2)), 0, 1);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(m_pZone->IsFlickDone());
    EXPECT_EQ(0u, m_pZone->GetGestureClass());

    // On the lift the accumulated motion flicks: the larger axis wins.
    Device().m_lTouchInjectionGestureMask = 0;
    Device().m_AccumulatedX[0] = 400;
    Device().m_AccumulatedY[0] = -350;
    m_pZone->SetGestureClass(CPluginZone::kTwoFingerClass);
    m_pZone->FlickOnLift(Packet(Touch(0, 0, 0, 2)));
    EXPECT_EQ(OnOff("0x103000"), Events());
}

TEST(PluginZoneGestureNumberTest, DirectionMasksGoRoundTheEightDirections)
{
    const int expected[16] = {-1, 3, 7, -1, 5, 4, 6, -1, 1, 2, 0, -1, -1, -1, -1, -1};
    for (uint32_t mask = 0; mask < 16; ++mask)
        EXPECT_EQ(expected[mask], CPluginZone::GestureNumber(mask)) << mask;
}

// ---- Presses, corner taps and button mode ----

TEST_F(PluginZoneTest, ACornerTapNeedsASecondPressWithinTheDoubleClickTime)
{
    Start(0x9);
    Offer(Word(kTopLeft, 1000));
    Offer(Word(0, 1100));
    EXPECT_TRUE(Events().empty());
    Offer(Word(kTopLeft, 1300));
    Offer(Word(0, 1400));
    EXPECT_EQ(OnOff("0x1000000"), Events());
    // Late: the window passed, so the press is the first of a new pair.
    Offer(Word(kTopLeft, 3000));
    Offer(Word(0, 3100));
    Offer(Word(kTopLeft, 3700));
    Offer(Word(0, 3800));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(1, m_pObject->m_Values[CPluginZone::kMomentumStopItem]);
}

TEST_F(PluginZoneTest, ThreeFingerPressAndPalmCoverLastAsLongAsTheirStrokeState)
{
    const struct
    {
        uint32_t flags;
        int32_t state;
        const char* zone;
    } cases[] = {{0x41, 10, "0x80000"}, {0x81, 17, "0x40000"}};
    for (const auto& c : cases)
    {
        if (!m_pZone)
            Start(c.flags);
        m_pZone->SetUserZoneFlags(c.flags, 1);
        Device().SetStrokeState(c.state);
        Device().m_lPreviousStrokeState = 0;
        Offer(Touch(0, 3000, 3000, 3, 1000));
        Device().m_lPreviousStrokeState = c.state;
        Offer(Touch(0, 3000, 3000, 3, 1010));
        EXPECT_EQ(std::vector<std::string>{std::string("on ") + c.zone}, Events());
        Device().SetStrokeState(0);
        Offer(Touch(0, 3000, 3000, 3, 1020));
        EXPECT_EQ(std::vector<std::string>{std::string("off ") + c.zone}, Events());
        Device().m_lPreviousStrokeState = 0;
    }
}

TEST_F(PluginZoneTest, TheIncidentalContactWindowSendsTheLastOnWordOff)
{
    Start(0x41);
    m_pZone->Filter().m_PalmKWms[0] = 100;
    Device().SetStrokeState(10);
    Offer(Touch(0, 3000, 3000, 3, 1000));
    EXPECT_EQ(std::vector<std::string>{"on 0x80000"}, Events());
    CManagedPointingDevice::s_ulGuardTimeStamp = 1050;
    Device().m_lPreviousStrokeState = 10;
    Offer(Touch(0, 3000, 3000, 3, 1100));
    EXPECT_EQ(std::vector<std::string>{"off 0x80000"}, Events());
    EXPECT_EQ(0u, m_pZone->GetLastOnWord());
}

TEST_F(PluginZoneTest, ButtonModeKeepsCornersFromThePlugInsAndOutsideADualModeCornerToggles)
{
    Start(0x1);
    Device().m_bInButtonMode = (true) ? 1 : 0;
    Offer(Word(kTopLeft | kTopRight, 1000, 0x1000));
    Offer(Word(0, 1100));
    EXPECT_TRUE(Events().empty());

    Device().m_bInButtonMode = (false) ? 1 : 0;
    Device().m_lButtonModeDevice = 1;
    Offer(Word(kTopRight, 2000));
    EXPECT_EQ(CPluginZone::kToggleBit, Device().m_ulPlugInEventWord);
    Offer(Word(0, 2100));
    EXPECT_TRUE(Events().empty());

    // Without the corner switch only the dual-mode corner stays in the word.
    Device().m_lButtonModeDevice = 0;
    Property(CPluginZone::kCornerTapsProperty, 0);
    Offer(Word(kTopLeft | kTopRight, 3000));
    EXPECT_EQ(kTopRight, Device().m_ulPlugInEventWord);
    EXPECT_EQ(std::vector<std::string>{"on 0x2000000"}, Events());
}

TEST_F(PluginZoneTest, GamepadScrollBitsRunThePlugInAction)
{
    Start(0x1);
    m_Engine.SetGamepadScroll(1, 0);
    m_pPluginAction->m_Calls.clear();
    Offer(Word(0, 1000, 0x300));
    Offer(Word(0, 1100));
    EXPECT_EQ((std::vector<std::string>{"RunAction 0 256 7 1", "RunAction 0 512 8 1", "RunAction 0 256 7 0",
                                        "RunAction 0 512 8 0"}),
              m_pPluginAction->m_Calls);
}

// ---- The two-finger double tap ----

TEST(TwoFingerDoubleTapTest, ResultsOfTapSequences)
{
    constexpr uint32_t tap = CTwoFingerDoubleTap::kTwoFingerTapBit;
    constexpr uint32_t own = CTwoFingerDoubleTap::kDoubleTapBit;
    struct SStep
    {
        uint32_t time, on, off;
        int32_t stroke;
        uint32_t result;
    };
    const struct
    {
        const char* name;
        std::vector<SStep> steps;
    } cases[] = {
        {"double tap", {{100, 0, 0, 4, 0}, {200, tap, 0, 0, 2}, {300, 0, tap, 0, 2}, {400, tap, 0, 0, 4}}},
        {"late second tap", {{100, 0, 0, 4, 0}, {200, tap, 0, 0, 2}, {300, 0, tap, 0, 2}, {900, tap, 0, 0, 3}}},
        {"no second tap", {{100, 0, 0, 4, 0}, {200, tap, 0, 0, 2}, {300, 0, tap, 0, 2}, {500, 0, 0, 0, 2}, {800, 0, 0, 0, 3}}},
        {"first tap of one finger", {{100, 0, 0, 4, 0}, {200, own, 0, 0, 2}, {300, 0, own, 0, 2}, {400, tap, 0, 0, 1}}},
        {"not armed", {{200, tap, 0, 0, 0}}},
        {"armed too long ago", {{100, 0, 0, 4, 0}, {700, 0, 0, 0, 0}, {800, tap, 0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        CTwoFingerDoubleTap detector;
        for (const SStep& step : c.steps)
        {
            SStrokeRow row;
            row.time = step.time;
            IQelPacket* packet = CStrokeScript::MakePacket(row);
            EXPECT_EQ(step.result, detector.Update(packet, step.on, step.off, step.stroke)) << c.name << " at " << step.time;
            packet->Release();
        }
    }
}

TEST_F(PluginZoneTest, ATwoFingerDoubleTapIsSentAsItsOwnBit)
{
    Start(0x401);
    Device().SetStrokeState(4);
    Offer(Touch(0, 3000, 3000, 2, 1000));
    Device().SetStrokeState(0);
    Offer(Word(0x40000000, 1100));
    Offer(Word(0, 1200));
    EXPECT_TRUE(Events().empty());
    Offer(Word(0x40000000, 1300));
    EXPECT_EQ(std::vector<std::string>{"on 0x20000"}, Events());
    EXPECT_EQ(CTwoFingerDoubleTap::kDoubleTapBit, Device().m_ulPlugInEventWord);
}

// ---- Custom zones in button mode ----

class CustomZoneTrackerTest : public PluginZoneTest
{
protected:
    void StartButtonMode(const std::vector<SCustomZone>& zones)
    {
        Start(0x1, zones);
        Device().m_bInButtonMode = (true) ? 1 : 0;
    }
};

TEST_F(CustomZoneTrackerTest, ATapIsSentOnTheLiftOrAfterTheDoubleTapWindow)
{
    StartButtonMode({{CCustomZoneTracker::kTap}});
    Finger(3000, 3000, 1000);
    Finger(3000, 3000, 1050);
    EXPECT_TRUE(Events().empty());
    Up(1100);
    EXPECT_EQ(OnOff("0x10"), Events());
}

TEST_F(CustomZoneTrackerTest, WithADoubleTapZoneTheTapWaitsAndASlowDoubleTapSendsNothing)
{
    StartButtonMode({{CCustomZoneTracker::kTap}, {CCustomZoneTracker::kDoubleTap}});
    Finger(3000, 3000, 1000);
    Up(1100);
    Up(1599);
    EXPECT_TRUE(Events().empty());
    Up(1600);
    EXPECT_EQ(OnOff("0x10"), Events());

    // A quick double tap.
    Finger(3000, 3000, 2000);
    Up(2100);
    Finger(3000, 3000, 2200);
    Up(2300);
    EXPECT_EQ(OnOff("0x1010"), Events());

    // The second touch lasts beyond the window of the first.
    Finger(3000, 3000, 3000);
    Up(3100);
    Finger(3000, 3000, 3200);
    Finger(3000, 3000, 3650);
    Up(3700);
    Up(4500);
    EXPECT_TRUE(Events().empty());
}

TEST_F(CustomZoneTrackerTest, HoldOnceAndRepeatAtTheZonesRepeatTime)
{
    StartButtonMode({{CCustomZoneTracker::kHold, 300}});
    Finger(3000, 3000, 1000);
    Finger(3000, 3000, 1299);
    EXPECT_TRUE(Events().empty());
    Finger(3000, 3000, 1300);
    EXPECT_EQ(OnOff("0x10"), Events());
    Finger(3000, 3000, 1700);
    Up(1800);
    EXPECT_TRUE(Events().empty());
}

TEST_F(CustomZoneTrackerTest, RepeatAtTheZonesRepeatTimeOnceTheHoldTimeIsOver)
{
    StartButtonMode({{CCustomZoneTracker::kRepeat, 300, 100}});
    // The hold time of the tracker (500 ms: no 0x4 zone here) passes first.
    Finger(3000, 3000, 1000);
    Finger(3000, 3000, 1499);
    Finger(3000, 3000, 1500);
    EXPECT_TRUE(Events().empty());
    std::vector<std::string> expected;
    for (uint32_t time = 1550; time <= 1800; time += 50)
        Finger(3000, 3000, time);
    for (int repeat = 0; repeat < 3; ++repeat)
        for (const std::string& event : OnOff("0x10"))
            expected.push_back(event);
    EXPECT_EQ(expected, Events());
}

TEST_F(CustomZoneTrackerTest, SlidingOutOfAnOverlapSendsMoveAwayUnlessTheStrokeWasTaken)
{
    const struct
    {
        const char* name;
        int32_t strokeState;
        bool sliding;
        bool sent;
    } cases[] = {{"plain", 0, false, true}, {"zone gesture", 16, false, false}, {"slider sliding", 0, true, false}};
    StartButtonMode({{CCustomZoneTracker::kMoveAway}, {CCustomZoneTracker::kRepeat, 5000}});
    uint32_t time = 1000;
    for (const auto& c : cases)
    {
        Device().SetStrokeState(c.strokeState);
        m_pPluginAction->m_bSliding = c.sliding ? 1 : 0;
        Finger(1000, 1000, time);
        Finger(1500, 1000, time + 10);
        Finger(2000, 1000, time + 20);
        Finger(2600, 1000, time + 30);
        Up(time + 40);
        EXPECT_EQ(c.sent ? OnOff("0x10") : std::vector<std::string>{}, Events()) << c.name;
        time += 1000;
    }
}

TEST_F(CustomZoneTrackerTest, ButtonClickAndButtonHoldInsideCustomZones)
{
    StartButtonMode({{CCustomZoneTracker::kButtonClick}, {CCustomZoneTracker::kButtonHold, 300}});
    Up(1000, 1);
    Up(1200, 0);
    EXPECT_EQ(OnOff("0x10"), Events());
    // Pressed too long for a click: held for the hold time.
    Up(2000, 1);
    Up(2299, 1);
    EXPECT_TRUE(Events().empty());
    Up(2300, 1);
    EXPECT_EQ(OnOff("0x1010"), Events());
    Up(2600, 1);
    Up(2700, 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(CustomZoneTrackerTest, ADeviceWithoutATableHasNoCustomZones)
{
    StartButtonMode({{CCustomZoneTracker::kHold, 100}, {CCustomZoneTracker::kTap}});
    Property(CManagedPointingDevice::kHandleProperty, 5);
    Finger(3000, 3000, 1000);
    Finger(3000, 3000, 1500);
    Finger(3000, 3000, 2000);
    EXPECT_EQ(1u, m_pZone->GetTrackerA().GetState());
    EXPECT_FALSE(m_pZone->GetTrackerA().m_bPendingEvent);
    Up(2100);
    Up(2200);
    EXPECT_EQ(0u, m_pZone->GetTrackerA().GetState());
    EXPECT_TRUE(Events().empty());
}

TEST_F(CustomZoneTrackerTest, ATapOnATheaterPadTellsTheDevicesZones)
{
    StartButtonMode({{CCustomZoneTracker::kTap}});
    Device().m_bTreatAsTheaterPad = 1;
    auto* listener = static_cast<CRecordingZone*>(Device().Add(new CRecordingZone(&Device())));
    Finger(3000, 3000, 1000);
    Up(1100);
    ASSERT_EQ(1u, listener->m_Messages.size());
    EXPECT_EQ(CCustomZoneTracker::kTheaterTapMessage, listener->m_Messages[0].first);
    EXPECT_EQ(OnOff("0x10"), Events());
}

TEST(CustomZoneTrackerDistanceTest, TheTapDistanceIs2354MicrometresPerAxis)
{
    // Without a device 2159 units per inch in X and 2388 in Y.
    CCustomZoneTracker tracker;
    const struct
    {
        tagPOINT point;
        bool beyond;
    } cases[] = {{{200, 0}, false}, {{201, 0}, true}, {{0, 221}, false}, {{0, 222}, true}, {{-201, 0}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.beyond, tracker.IsBeyondTapDistance(c.point, tagPOINT{0, 0})) << c.point.x << "," << c.point.y;
    EXPECT_TRUE(tracker.IsButtonClick(tagPOINT{0, 0}, tagPOINT{0, 0}, 1250, 1000));
    EXPECT_FALSE(tracker.IsButtonClick(tagPOINT{0, 0}, tagPOINT{0, 0}, 1251, 1000));
}

TEST_F(CustomZoneTrackerTest, OnAControlBarWithPatternsEachBarHasItsTracker)
{
    StartButtonMode({{CCustomZoneTracker::kTap}});
    Property(CManagedPointingDevice::kTypeProperty, CManagedPointingDevice::kControlBarType);
    Device().m_lLEDPatternSupport = 1;
    // A tap on the first bar only.
    Device().m_lLastX = 700;
    Offer(Word(0x2000, 1000));
    Offer(Word(0, 1100));
    EXPECT_EQ(OnOff("0x10"), Events());
    EXPECT_EQ(700, m_pZone->GetTrackerA().m_TouchDownPoint.x);
    EXPECT_EQ(0, m_pZone->GetTrackerA().m_TouchDownPoint.y);
    EXPECT_EQ(0u, m_pZone->GetTrackerB().GetState());
    // Then one on the second bar.
    Device().m_lLastY = 300;
    Offer(Word(0x400, 2000));
    Offer(Word(0, 2100));
    EXPECT_EQ(OnOff("0x10"), Events());
    EXPECT_EQ(300, m_pZone->GetTrackerB().m_TouchDownPoint.y);
}

TEST_F(PluginZoneTest, CornerPicturesFollowTheCornersAction)
{
    Start(0x1);
    const struct
    {
        uint32_t bit;
        int property;
        int32_t action;
        uint32_t picture;
    } cases[] = {{kTopLeft, 0x10000131, 2, 119}, {kTopRight, 0x10000132, 4, 118}, {0x4000000, 0x10000134, 7, 0},
                 {0x8000000, 0x10000133, 2, 119}, {0x100, 0x10000131, 2, 0}};
    for (const auto& c : cases)
    {
        Property(c.property, c.action);
        EXPECT_EQ(c.picture, m_pZone->GetCornerBitmapID(c.bit)) << std::hex << c.bit;
    }
}
