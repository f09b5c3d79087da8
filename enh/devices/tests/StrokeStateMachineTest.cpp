// The stroke state machine as stroke scripts: each row a packet through the device's packet entry,
// each case the states the rows produce, on plain, clickable and imaging pads; then pointer
// suppression, palm cover, the pinch-and-twist item and its timer, zone claims, the one-finger
// revert, the button area, the touch time and the inputs that must change nothing.
#include "DeviceQueries.h"
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "PinchZone.h"
#include "PluginZone.h"
#include "QelPacket.h"
#include "RecordingZone.h"
#include "RavlinEnhXlib.h"
#include "ScopedDisplay.h"
#include "ScriptedDevice.h"
#include "StrokeScript.h"
#include "TempRoot.h"
#include "TwistZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kType = CManagedPointingDevice::kTypeProperty;
constexpr int kCapabilities = CManagedPointingDevice::kCapabilitiesProperty;
constexpr uint32_t kClickable = 0x8;
constexpr uint32_t kImaging = 0x800;
constexpr uint32_t kHardPress = 0x40000;  // a hard-press bit that is no button bit
constexpr uint32_t kButtonArea = 0x01000000;

// A device whose two-finger decision answers what the test sets.
class CStrokeDevice : public CManagedPointingDevice
{
public:
    using CManagedPointingDevice::CManagedPointingDevice;
    int32_t DecideTwoFingerGesture(IQelPacket*, IQelPacket*, int32_t state) override
    {
        return m_lDecision ? m_lDecision : state;
    }
    int32_t m_lDecision = 0;
};

// A zone of a kind with the flag words the test gives it.
template <class TZone>
class CFlaggedZone : public TZone
{
public:
    CFlaggedZone(CManagedPointingDevice* device, const wchar_t* name, uint32_t configFlagsEx, uint32_t userFlags)
        : TZone(device, name)
    {
        this->m_ulConfigFlagsEx = configFlagsEx;
        this->m_ulUserZoneFlags = userFlags;
    }
};

int Get(IQelPacket* packet, int id)
{
    int value = -1;
    packet->GetProperty(id, &value);
    return value;
}

// Rows: fingers on the pad as finger (index) reports them, with what the case adds.
SStrokeRow Down(int fingers, int finger = 0, int x = 1000, int y = 1000)
{
    return Touch(finger, x, y, fingers);
}
SStrokeRow With(SStrokeRow row, const std::function<void(SStrokeRow&)>& change)
{
    change(row);
    return row;
}
SStrokeRow Button(int fingers)
{
    return With(Down(fingers), [](SStrokeRow& row) { row.buttons = 1; });
}
SStrokeRow Hard(int fingers)
{
    return With(Down(fingers), [](SStrokeRow& row) { row.fingerState |= 0x40000000; });
}
SStrokeRow Wide(int w, int fingers = 1)
{
    return With(Down(fingers), [w](SStrokeRow& row) { row.w = w; });
}
std::vector<SStrokeRow> Repeat(const SStrokeRow& row, int times)
{
    return std::vector<SStrokeRow>(static_cast<size_t>(times), row);
}
std::vector<SStrokeRow> Join(std::initializer_list<std::vector<SStrokeRow>> parts)
{
    std::vector<SStrokeRow> rows;
    for (const auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}
}  // namespace

class StrokeStateMachineTest : public TempRootTest
{
protected:
    StrokeStateMachineTest() { Make({{kType, CManagedPointingDevice::kTouchPadType}}); }

    // A fresh device whose object answers the properties (a plain touchpad unless they say other).
    void Make(const std::map<int, int>& properties)
    {
        m_pDevice.reset();
        m_pScripted = CScriptedDevice::Create();
        m_pScripted->m_Values = properties;
        m_pDevice.reset(new CStrokeDevice(m_pScripted));
        m_pDevice->ReadCapabilities();
        m_pDevice->m_lMaxFingerCount = 4;
        m_pDevice->m_lPalmOnPadMinTime = 20;
        m_pDevice->m_l3FingerPressMinTime = 40;
        m_pDevice->m_l3FingerPressMotionX = 200;
        m_pDevice->m_l3FingerPressMotionY = 200;
        m_pScript.reset(new CStrokeScript(*m_pDevice, *m_pScripted));
    }
    void MakePad(uint32_t capabilities, const std::map<int, int>& more = {})
    {
        std::map<int, int> properties = more;
        properties[kType] = CManagedPointingDevice::kTouchPadType;
        properties[kCapabilities] = static_cast<int>(capabilities);
        Make(properties);
    }

    // The state after each row.
    std::vector<int> States(const std::vector<SStrokeRow>& rows)
    {
        std::vector<int> states;
        for (const SStrokeRow& row : rows)
        {
            m_pScript->Run({row});
            states.push_back(m_pDevice->GetStrokeState());
        }
        return states;
    }
    int Run(const std::vector<SStrokeRow>& rows)
    {
        const std::vector<int> states = States(rows);
        return states.empty() ? m_pDevice->GetStrokeState() : states.back();
    }
    int Writes(int item, int value) const
    {
        return static_cast<int>(std::count(m_pScripted->m_Writes.begin(), m_pScripted->m_Writes.end(), std::make_pair(item, value)));
    }
    int Calls(const std::string& call) const
    {
        return static_cast<int>(std::count(m_pScripted->m_Calls.begin(), m_pScripted->m_Calls.end(), call));
    }

    CScopedDisplay m_Display;
    CEngineDouble m_Engine;
    CScriptedDevice* m_pScripted = nullptr;
    std::unique_ptr<CStrokeDevice> m_pDevice;
    std::unique_ptr<CStrokeScript> m_pScript;
};

TEST_F(StrokeStateMachineTest, StateFingerCounts)
{
    const int expected[] = {0, 1, -1, 2, 2, -1, 2, 2, 3, 3, 3, -1, 4, 4};
    for (int state = -2; state <= 24; ++state)
        EXPECT_EQ(CManagedPointingDevice::GetStateFingerCount(state), state >= 0 && state <= 13 ? expected[state] : -1)
            << state;
}

// Finger counts walk the states; each case: the pad, its settings, the rows and the states after each.
TEST_F(StrokeStateMachineTest, FingerCountsWalkTheStates)
{
    const struct
    {
        const char* name;
        uint32_t capabilities;
        std::function<void(CStrokeDevice&)> setup;
        std::vector<SStrokeRow> rows;
        std::vector<int> states;
    } cases[] = {
        {"one then two fingers", 0, nullptr, {Down(1), Down(2), Down(2), Down(2)}, {1, 3, 4, 4}},
        // The first packet in state 4 takes the touch-down packet again and decides nothing.
        {"the decision runs in state 4", 0, [](CStrokeDevice& d) { d.m_lDecision = 6; }, {Down(1), Down(2), Down(2), Down(2), Down(2)}, {1, 3, 4, 4, 6}},
        {"imaging: the decision runs at once", kImaging, [](CStrokeDevice& d) { d.m_lDecision = 7; }, {Down(2), Down(2), Down(2)}, {3, 4, 7}},
        {"imaging sensor: straight to 3", kImaging, nullptr, {Down(2), Down(2)}, {3, 4}},
        {"imaging sensor recapturing", kImaging, [](CStrokeDevice& d) { d.m_bRecaptureFingerDownPacket = 1; }, {Down(2), Down(2), Down(2)}, {1, 3, 4}},
        {"three then four fingers", 0, nullptr, {Down(1), Down(3), Down(3), Down(4), Down(4), Down(3)}, {1, 8, 9, 12, 13, 14}},
        {"two fingers then a third", 0, nullptr, {Down(1), Down(2), Down(2), Down(3)}, {1, 3, 4, 8}},
        {"imaging: two then three held", kImaging, nullptr, {Down(2), Down(2), Down(3)}, {3, 4, 9}},
        {"two together then three", 0, [](CStrokeDevice& d) { d.m_lDecision = 5; }, {Down(1), Down(2), Down(2), Down(2), Down(2), Down(3)}, {1, 3, 4, 4, 5, 8}},
        {"pinch falls back to one finger", 0, [](CStrokeDevice& d) { d.m_lDecision = 6; d.m_lRevertStateOnOneFingerThreshold = 3; },
         {Down(1), Down(2), Down(2), Down(2), Down(2), Down(1), Down(1), Down(1), Down(1)}, {1, 3, 4, 4, 6, 6, 6, 6, 1}},
        {"pinch then three fingers, fast switch", 0, [](CStrokeDevice& d) { d.m_lDecision = 6; },
         {Down(1), Down(2), Down(2), Down(2), Down(2), Down(3)}, {1, 3, 4, 4, 6, 0}},
        {"pinch then three fingers", 0, [](CStrokeDevice& d) { d.m_lDecision = 6; d.m_bFastFingerGestureSwitch = 0; },
         {Down(1), Down(2), Down(2), Down(2), Down(2), Down(3)}, {1, 3, 4, 4, 6, 15}},
        {"one finger long enough is the button area", 0, [](CStrokeDevice& d) { d.m_lKnapdeckSimultaneousTouchThreshold = 2; },
         {Down(1), Down(1), Down(1)}, {1, 1, 20}},
        {"the lift ends any stroke", 0, nullptr, {Down(1), Down(2), Down(2), Lift()}, {1, 3, 4, 0}},
        {"the lift ends an ignored stroke", 0, nullptr, {Down(1), Down(2), Down(2), Button(2), Down(2), Lift()}, {1, 3, 4, 15, 15, 0}},
        {"no lift while an edge pull holds", 0, [](CStrokeDevice& d) { d.m_bEdgePullFlag = 1; }, {Down(1), Down(2), Down(2), Button(2), Lift()}, {1, 3, 4, 15, 15}},
        {"fewer than two fingers in state 4", 0, nullptr, {Down(1), Down(2), Down(2), Down(1)}, {1, 3, 4, 1}},
        {"finger 1 does not lift the stroke", 0, nullptr, {Down(1), Down(2), Lift(1)}, {1, 3, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePad(c.capabilities);
        if (c.setup)
            c.setup(*m_pDevice);
        EXPECT_EQ(States(c.rows), c.states);
    }
}

TEST_F(StrokeStateMachineTest, ButtonsEndGesturesByPadKind)
{
    const struct
    {
        const char* name;
        uint32_t capabilities;
        int decision;
        int item241;
        SStrokeRow press;
        int state;
    } cases[] = {
        {"undecided, plain pad", 0, 0, 0, Button(2), 15},
        {"undecided, clickable pad", kClickable, 0, 0, Button(2), 20},
        {"undecided, hard press", 0, 0, 0, With(Down(2), [](SStrokeRow& r) { r.fingerState |= kHardPress; }), 15},
        {"pinch stays", 0, 6, 0, Button(2), 6},
        {"pinch stays on a clickable pad", kClickable, 6, 0, Hard(2), 6},
        {"twist, plain pad, button", 0, 7, 0, Button(2), 15},
        {"twist, clickable pad without 0x4, button", kClickable, 7, 0, Button(2), 7},
        {"twist, clickable pad without 0x4, hard press", kClickable, 7, 0, With(Down(2), [](SStrokeRow& r) { r.fingerState |= kHardPress; }), 15},
        {"twist, clickable pad with 0x4, button", kClickable, 7, 4, Button(2), 15},
        {"together, clickable pad", kClickable, 5, 0, Button(2), 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePad(c.capabilities);
        m_pDevice->m_lDecision = c.decision;
        m_pDevice->m_lItem241 = c.item241;
        const int before = Run({Down(1), Down(2), Down(2), Down(2), Down(2)});
        EXPECT_EQ(before, c.decision ? c.decision : 4);
        EXPECT_EQ(Run({c.press}), c.state);
    }
}

TEST_F(StrokeStateMachineTest, TwoFingersReportedAsOne)
{
    m_pDevice->m_bEnableScrollFor2FReportedAs1F = 1;
    // Back in the window from 15 it is 21 again.
    EXPECT_EQ(States({Wide(10), Wide(8), Wide(13), Wide(14), Wide(10)}), (std::vector<int>{21, 21, 21, 15, 21}));
    EXPECT_EQ(Run({Wide(10, 2)}), 15);
    EXPECT_EQ(States({Lift(), Wide(7), Wide(12)}), (std::vector<int>{0, 1, 21}));
    // Not on an imaging sensor, and not without the setting.
    MakePad(kImaging);
    m_pDevice->m_bEnableScrollFor2FReportedAs1F = 1;
    EXPECT_EQ(Run({Wide(10)}), 1);
    MakePad(0);
    EXPECT_EQ(Run({Wide(10)}), 1);
}

TEST_F(StrokeStateMachineTest, ThreeFingersHeldStillPress)
{
    // The touch-down packet is taken again on the first packet in state 9 (the fourth row).
    std::vector<int> states = States(Join({{Down(1)}, Repeat(Down(3), 42)}));
    EXPECT_EQ(states[2], 9);
    EXPECT_EQ(states[42], 9);
    EXPECT_EQ(Run({Down(3)}), 10);
    // Three to two fingers restarts on the same packet, whose last packets were just reset.
    EXPECT_EQ(Run({Down(2)}), 1);
    EXPECT_EQ(Get(m_pDevice->TouchDownPacket(0), QEL_PACKET_FINGERS), 2);

    MakePad(0);
    m_pDevice->m_bFastFingerGestureSwitch = 0;
    Run(Join({{Down(1)}, Repeat(Down(3), 43)}));
    EXPECT_EQ(Run({Down(2)}), 10);

    // Moving beyond the press motion first ends the press test.
    MakePad(0);
    EXPECT_EQ(Run(Join({{Down(1)}, Repeat(Down(3), 10), {Down(3, 0, 1201)}})), 11);
    MakePad(0);
    EXPECT_EQ(Run(Join({{Down(1)}, Repeat(Down(3), 10), {Down(3, 0, 1200, 800)}, Repeat(Down(3, 0, 1200, 800), 40)})), 10);
    // Fewer fingers during the test.
    MakePad(0);
    EXPECT_EQ(Run({Down(1), Down(3), Down(3), Down(3), Down(2)}), 11);
}

TEST_F(StrokeStateMachineTest, FastSwitchKeepsTheRemainingFingersHistoryWhileIdle)
{
    Run({Down(1), Down(2)});
    m_pDevice->SetStrokeState(0);
    // One of two fingers lifts while idle: no new stroke until the pad is clear.
    EXPECT_EQ(States({Down(1), Down(1), Lift(), Down(1)}), (std::vector<int>{0, 0, 0, 1}));

    // One of three: the last packets are reset, the next touch starts a stroke at once.
    MakePad(0);
    Run({Down(1), Down(3)});
    m_pDevice->SetStrokeState(0);
    EXPECT_EQ(Run({Down(2)}), 1);
}

TEST_F(StrokeStateMachineTest, PointerSuppressionHoldsTheDeviceOnceAndShowsTheCursor)
{
    Run({Down(1), Down(2), Down(2), Down(2)});
    EXPECT_EQ(Calls("Acquire 1"), 1);
    EXPECT_EQ(m_pDevice->m_bPointerSuppressed, 1);
    EXPECT_EQ(m_Engine.m_lApplicationFlagQueries, 1);
    Run({Lift()});
    EXPECT_EQ(Calls("Unacquire"), 1);
    EXPECT_EQ(m_pDevice->m_bPointerSuppressed, 0);
    EXPECT_EQ(m_Engine.m_lApplicationFlagQueries, 2);

    // Hard-press packets leave it alone; a button stops it.
    MakePad(0);
    const int queries = m_Engine.m_lApplicationFlagQueries;
    Run({Down(1), With(Down(2), [](SStrokeRow& r) { r.fingerState |= kHardPress; })});
    EXPECT_EQ(Calls("Acquire 1"), 0);
    Run({Down(2)});
    EXPECT_EQ(Calls("Acquire 1"), 1);
    Run({Button(2)});
    EXPECT_EQ(Calls("Unacquire"), 1);
    EXPECT_EQ(m_Engine.m_lApplicationFlagQueries, queries + 2);

    // The suppression finger count comes back to 2 on a packet without contact.
    MakePad(0);
    m_pDevice->m_lSuppressionFingerCount = 3;
    Run({Down(1), Down(2)});
    EXPECT_EQ(Calls("Acquire 1"), 0);
    Run({Lift(), Down(2), Down(2)});
    EXPECT_EQ(m_pDevice->m_lSuppressionFingerCount, 2);
    EXPECT_EQ(Calls("Acquire 1"), 1);
}

TEST_F(StrokeStateMachineTest, ClickablePadsSuppressOnlyForZonesThatWantMultiFingerGestures)
{
    const struct
    {
        const char* name;
        int zonesWant;
        int multiFingerReport;
        uint32_t featureItem;
        int acquires;
    } cases[] = {
        {"no zone wants them", 0, 1, 0, 0},
        {"a zone wants them", 1, 1, 0, 1},
        {"without multi-finger reports", 1, 0, 0, 0},
        {"gestures switched off", 1, 1, 0x2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePad(kClickable);
        m_pDevice->m_lZonesWantMultiFingerGestures = c.zonesWant;
        m_pDevice->m_bMultiFingerReport = c.multiFingerReport;
        m_pDevice->m_ulFilterStateItem = c.featureItem;
        Run({Down(1), Down(3), Down(3)});
        EXPECT_EQ(Calls("Acquire 1"), c.acquires);
    }
    // Two fingers reported as one suppress on a clickable pad whatever the zones want.
    MakePad(kClickable);
    m_pDevice->m_bMultiFingerReport = 1;
    m_pDevice->m_bEnableScrollFor2FReportedAs1F = 1;
    Run({Wide(10)});
    EXPECT_EQ(Calls("Acquire 1"), 1);
}

TEST_F(StrokeStateMachineTest, PalmCoverNeedsThePlugInZoneAndTime)
{
    const struct
    {
        const char* name;
        int cover;
        uint32_t userFlags;
        int state;
    } cases[] = {{"covered", 1, 0x80, 17}, {"no cover capability", 0, 0x80, 1}, {"zone does not take palms", 1, 0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakePad(0);
        m_pDevice->m_bCoverGesture = c.cover;
        m_pDevice->m_pPluginZone = static_cast<CPluginZone*>(
            m_pDevice->Add(new CFlaggedZone<CPluginZone>(m_pDevice.get(), L"Plugin Zone", 0, c.userFlags)));
        // The touch-down clears the stroke packet: timing starts with the second packet.
        std::vector<int> states = States(Repeat(Wide(15), 22));
        EXPECT_EQ(states[20], 1);
        EXPECT_EQ(states[21], c.state);
        EXPECT_EQ(Run({Lift()}), 0);
    }
    // 17 returns to 0 once the stroke packet is empty, with or without a lift of finger 0.
    MakePad(0);
    m_pDevice->m_bCoverGesture = 1;
    m_pDevice->m_pPluginZone =
        static_cast<CPluginZone*>(m_pDevice->Add(new CFlaggedZone<CPluginZone>(m_pDevice.get(), L"Plugin Zone", 0, 0x80)));
    EXPECT_EQ(Run(Repeat(Wide(15), 22)), 17);
    EXPECT_EQ(Run({Wide(15), Down(1)}), 17);
    EXPECT_EQ(Run({With(Lift(1), [](SStrokeRow& r) { r.fingers = 1; })}), 17);
    EXPECT_EQ(Run({With(Lift(), [](SStrokeRow& r) { r.fingers = 1; })}), 0);
}

TEST_F(StrokeStateMachineTest, GestureItemRunsWithTheTwistAndItsTimerEndsIt)
{
    m_pDevice->m_pTwistZone =
        static_cast<CTwistZone*>(m_pDevice->Add(new CFlaggedZone<CTwistZone>(m_pDevice.get(), L"Twist", 0x200, 0)));
    m_pDevice->m_lDecision = 7;
    Run({Down(1), Down(2), Down(2), Down(2), Down(2), Down(2)});
    EXPECT_EQ(Writes(CManagedPointingDevice::kGestureItem, 1), 1);
    EXPECT_EQ(m_pDevice->m_bGestureItemActive, 1);
    Run({Lift()});
    const uint64_t timer = reinterpret_cast<uint64_t>(m_pDevice.get()) + 11;
    HWND window = m_Engine.GetEngineWindow();
    ASSERT_TRUE(m_Engine.Timers().IsRunning(window, timer));
    EXPECT_EQ(m_Engine.Timers().Period(window, timer), 250u);
    // A button held on finger 0 keeps it waiting.
    m_pDevice->LastPacket(0)->SetProperty(QEL_PACKET_BUTTON_STATE, 1);
    m_Engine.Timers().Advance(500);
    EXPECT_EQ(Writes(CManagedPointingDevice::kGestureItem, 0), 0);
    EXPECT_TRUE(m_Engine.Timers().IsRunning(window, timer));
    m_pDevice->LastPacket(0)->SetProperty(QEL_PACKET_BUTTON_STATE, 0);
    m_Engine.Timers().Advance(250);
    EXPECT_EQ(Writes(CManagedPointingDevice::kGestureItem, 0), 1);
    EXPECT_EQ(m_pDevice->m_bGestureItemActive, 0);
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, timer));

    // Without the zone's flag the item is never set and no timer starts.
    MakePad(0);
    m_pDevice->m_pTwistZone = static_cast<CTwistZone*>(m_pDevice->Add(new CFlaggedZone<CTwistZone>(m_pDevice.get(), L"Twist", 0, 0)));
    m_pDevice->m_lDecision = 7;
    Run({Down(1), Down(2), Down(2), Down(2), Down(2), Down(2), Lift()});
    EXPECT_EQ(Writes(CManagedPointingDevice::kGestureItem, 1), 0);
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, reinterpret_cast<uint64_t>(m_pDevice.get()) + 11));
}

TEST_F(StrokeStateMachineTest, GestureItemEndsWhenTheNextStrokeStarts)
{
    m_pDevice->m_pPinchZone =
        static_cast<CPinchZone*>(m_pDevice->Add(new CFlaggedZone<CPinchZone>(m_pDevice.get(), L"Pinch", 0x200, 0)));
    m_pDevice->m_lDecision = 6;
    Run({Down(1), Down(2), Down(2), Down(2), Down(2), Down(2), Lift()});
    EXPECT_EQ(m_pDevice->m_bGestureItemActive, 1);
    Run({Down(1)});
    EXPECT_EQ(Writes(CManagedPointingDevice::kGestureItem, 0), 1);
    EXPECT_EQ(m_pDevice->m_bGestureItemActive, 0);
}

TEST_F(StrokeStateMachineTest, ZoneClaimsAndReleases)
{
    const std::pair<uint32_t, int> kinds[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {40, 5}, {38, 6}, {39, 6}, {41, 7}, {42, 8}, {5, 0}, {37, 0}};
    for (const auto& kind : kinds)
    {
        IQelPacket* packet = CStrokeScript::MakePacket(Down(1));
        packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, 77);
        m_pDevice->SetZoneGesture(packet, 1, kind.first);
        EXPECT_EQ(m_pDevice->GetStrokeState(), 16);
        EXPECT_EQ(m_pDevice->GetZoneGestureKind(), kind.second) << kind.first;
        EXPECT_EQ(Get(m_pDevice->m_pTwoFingerDecisionPacket, QEL_PACKET_SEQUENCE_NUMBER), 77);
        packet->Release();
    }
    // Any other state clears the kind; an edge pull ignores claims.
    m_pDevice->SetZoneGesture(nullptr, 1, 42);
    m_pDevice->SetStrokeState(16);
    EXPECT_EQ(m_pDevice->GetZoneGestureKind(), 8);
    m_pDevice->SetStrokeState(1);
    EXPECT_EQ(m_pDevice->GetZoneGestureKind(), 0);
    m_pDevice->SetStrokeState(18);
    m_pDevice->SetZoneGesture(nullptr, 1, 1);
    EXPECT_EQ(m_pDevice->GetStrokeState(), 18);

    const struct
    {
        const char* name;
        uint32_t capabilities;
        std::function<void(CStrokeDevice&)> setup;
        int state;
    } releases[] = {
        {"fast switch", 0, nullptr, 0},
        {"ignore the rest", 0, [](CStrokeDevice& d) { d.m_bFastFingerGestureSwitch = 0; }, 15},
        {"cancel after one finger leaves", 0, [](CStrokeDevice& d) { d.m_bFastFingerGestureSwitch = 0; d.m_bCancelScrollAfter1FLeaves = 1; }, 0},
        {"clickable, finger 0 in the button area", kClickable,
         [](CStrokeDevice& d) {
             d.LastPacket(0)->SetProperty(QEL_PACKET_FINGERS, 1);
             d.LastPacket(0)->SetProperty(QEL_PACKET_EXTENDED_STATE, static_cast<int>(kButtonArea));
         },
         20},
        {"clickable, outside the button area", kClickable, [](CStrokeDevice& d) { d.m_bFastFingerGestureSwitch = 0; }, 15},
    };
    for (const auto& c : releases)
    {
        SCOPED_TRACE(c.name);
        MakePad(c.capabilities);
        if (c.setup)
            c.setup(*m_pDevice);
        m_pDevice->SetZoneGesture(nullptr, 1, 1);
        m_pDevice->SetZoneGesture(nullptr, 0, 1);
        EXPECT_EQ(m_pDevice->GetStrokeState(), c.state);
        EXPECT_EQ(m_pDevice->GetZoneGestureKind(), 0);
    }
    // A release outside state 16 changes only the kind.
    m_pDevice->SetStrokeState(4);
    m_pDevice->SetZoneGesture(nullptr, 0, 1);
    EXPECT_EQ(m_pDevice->GetStrokeState(), 4);
}

TEST_F(StrokeStateMachineTest, OneFingerRevertCountsTicksFromTheFirstOneFingerPacket)
{
    m_pDevice->m_lRevertStateOnOneFingerThreshold = 10;
    auto packet = [](int fingers, int sequence) {
        IQelPacket* p = CStrokeScript::MakePacket(Down(fingers));
        p->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, sequence);
        return p;
    };
    const struct
    {
        int fingers;
        int sequence;
        int result;
    } steps[] = {{1, 100, 0}, {1, 109, 0}, {1, 110, 1}, {2, 111, 0}, {1, 120, 0}, {1, 125, 0}, {1, 130, 1}};
    for (const auto& step : steps)
    {
        IQelPacket* p = packet(step.fingers, step.sequence);
        EXPECT_EQ(m_pDevice->CheckOneFingerRevert(p), step.result) << step.sequence;
        p->Release();
    }
}

TEST_F(StrokeStateMachineTest, TwoFingersInTheButtonArea)
{
    auto inArea = [](SStrokeRow row) { return With(row, [](SStrokeRow& r) { r.extendedState = kButtonArea; }); };
    // Clickable pad with decoding bit 0x1: the second finger in the button area gives 20.
    MakePad(kClickable);
    m_pDevice->m_lKnapdeckButtonZoneGestureDecoding = 15;
    EXPECT_EQ(States({Down(1), inArea(Down(2, 1))}), (std::vector<int>{1, 20}));
    // Without bit 0x1 nothing happens on a pad without imaging decoding.
    MakePad(kClickable);
    EXPECT_EQ(States({Down(1), inArea(Down(2, 1))}), (std::vector<int>{1, 3}));
    // A plain pad has no button area.
    MakePad(0);
    m_pDevice->m_lKnapdeckButtonZoneGestureDecoding = 15;
    EXPECT_EQ(States({Down(1), inArea(Down(2, 1))}), (std::vector<int>{1, 3}));

    // Imaging decoding: the first zone marked for the button area that the packet hits takes it.
    MakePad(kClickable | kImaging, {{CManagedPointingDevice::kItem2AE, 1}});
    m_pDevice->m_lKnapdeckButtonZoneGestureDecoding = 0x60;
    auto* zone = static_cast<CRecordingZone*>(m_pDevice->Add(new CRecordingZone(m_pDevice.get())));
    zone->SetFlags(0, 0x8000);
    EXPECT_EQ(Run({inArea(Down(2))}), 22);
    EXPECT_EQ(m_pDevice->m_lButtonZoneGestureMask, 0x60);
    EXPECT_EQ(Get(m_pDevice->TouchDownPacket(0), QEL_PACKET_EXTENDED_STATE), static_cast<int>(kButtonArea));
    EXPECT_EQ(States({inArea(Down(2)), Down(1), Lift()}), (std::vector<int>{22, 1, 0}));
    EXPECT_EQ(m_pDevice->m_lButtonZoneGestureMask, 0);
    // Without such a zone the mask is still taken.
    MakePad(kClickable | kImaging, {{CManagedPointingDevice::kItem2AE, 1}});
    m_pDevice->m_lKnapdeckButtonZoneGestureDecoding = 0x60;
    EXPECT_EQ(Run({inArea(Down(2))}), 3);
    EXPECT_EQ(m_pDevice->m_lButtonZoneGestureMask, 0x60);
    // The button area of an imaging pad gives one finger back.
    m_pDevice->SetStrokeState(20);
    EXPECT_EQ(Run({inArea(Down(1))}), 1);
}

TEST_F(StrokeStateMachineTest, SecondaryContactLockAndPalmViolation)
{
    m_pDevice->m_bSecondaryContactStrokeLock = 1;
    EXPECT_EQ(Run({Down(1), With(Down(2, 1), [](SStrokeRow& r) { r.flags = 0x10; })}), 20);
    MakePad(0);
    m_pDevice->m_lPalmViolationToReleaseCursor = 1;
    Run({Down(1), Down(2)});
    EXPECT_EQ(Calls("Acquire 1"), 1);
    m_pDevice->m_bSuppressedGroupChangeMark = 1;
    EXPECT_EQ(Run({Down(2)}), 15);
    EXPECT_EQ(Calls("Unacquire"), 1);
}

TEST_F(StrokeStateMachineTest, StrainslateTouchTimeAndZoneOverrideItems)
{
    MakePad(0, {{CManagedPointingDevice::kStrainslateProperty, 1}});
    auto at = [](SStrokeRow row, uint32_t time) { return With(row, [time](SStrokeRow& r) { r.time = time; }); };
    Run({at(Down(1), 1000), at(Lift(), 61000)});
    EXPECT_EQ(m_pDevice->m_lAccumulatedTouchTime, 60000);
    EXPECT_EQ(Writes(CManagedPointingDevice::kTouchTimeResetItem, 0), 0);
    Run({at(Down(1), 70000), at(Lift(), 130001)});
    EXPECT_EQ(Writes(CManagedPointingDevice::kTouchTimeResetItem, 0), 1);
    EXPECT_EQ(m_pDevice->m_lAccumulatedTouchTime, 0);
    // Not on a pad without the capability.
    MakePad(0);
    Run({at(Down(1), 0), at(Lift(), 200000)});
    EXPECT_EQ(Writes(CManagedPointingDevice::kTouchTimeResetItem, 0), 0);

    // A zone's override of item 0x10002AF ends with finger 0's contact.
    m_pDevice->m_bSkipClickItemState = 1;
    Run({Down(1)});
    EXPECT_EQ(Writes(CManagedPointingDevice::kZoneOverrideItem, 0), 0);
    Run({Lift()});
    EXPECT_EQ(Writes(CManagedPointingDevice::kZoneOverrideItem, 0), 1);
    EXPECT_EQ(m_pDevice->m_bSkipClickItemState, 0);
}

TEST_F(StrokeStateMachineTest, ButtonReleaseIsMarked)
{
    Run({Down(1), Button(1)});
    EXPECT_EQ(m_pDevice->m_bButtonReleasedMark, 0);
    Run({Down(1)});
    EXPECT_EQ(m_pDevice->m_bButtonReleasedMark, 1);
}

TEST_F(StrokeStateMachineTest, BadInputChangesNothing)
{
    // A finger index other than 0 or 1.
    Run({Down(1), Down(2)});
    const int state = m_pDevice->GetStrokeState();
    const int previous = m_pDevice->GetPreviousStrokeState();
    for (int finger : {2, 3, -1})
    {
        IQelPacket* packet = CStrokeScript::MakePacket(Down(4, finger));
        m_pDevice->UpdateStrokeState(packet, m_pDevice->LastPacket(0));
        packet->Release();
        EXPECT_EQ(m_pDevice->GetStrokeState(), state);
        EXPECT_EQ(m_pDevice->GetPreviousStrokeState(), previous);
    }
    // A jump of the second finger leaves two-finger packets alone.
    m_pDevice->m_lTwoFingerClassification = 1;
    IQelPacket* jump = CStrokeScript::MakePacket(Down(4));
    m_pDevice->UpdateStrokeState(jump, m_pDevice->LastPacket(0));
    jump->Release();
    EXPECT_EQ(m_pDevice->GetStrokeState(), state);

    // Without a display the pointer read fails: cursor X is the no-position mark.
    CScopedDisplay::Set(nullptr);
    MakePad(0);
    m_pDevice->m_lCursorX = 5;
    Run({Down(1)});
    EXPECT_EQ(m_pDevice->m_lCursorX, 0x7FFFFFFF);

    // A device whose reads fail is a plain pad without capabilities.
    Make({});
    EXPECT_EQ(States({Down(1), Down(2), Down(2), Button(2)}), (std::vector<int>{1, 3, 4, 15}));
}

TEST_F(StrokeStateMachineTest, EveryPacketFeedsTheApplicationTrackingUnlessTheFirmwareDrivesTheLeds)
{
    for (int firmwareLeds : {0, 1})
    {
        MakePad(0, {{CManagedPointingDevice::kHandleProperty, 4}});
        auto* osd = new COSDManager;
        m_pDevice->m_pOSDManager = osd;
        osd->m_pDevice = m_pDevice.get();
        m_pDevice->m_bFWLEDControlPad = firmwareLeds;
        // Without a display the focus is no window, which has no class: a profile whose class
        // list is the one empty name matches it, and the focus-window test flag asks on every run.
        osd->AddAppProfile(L"");
        osd->AddAppProfile(L"LINUXAPPPROFILES\\NONE")->m_ClassNames = {L""};
        osd->m_ulTestWndFlags = 1;
        CScopedDisplay::Set(nullptr);
        delete CRavlinEnhXlib::s_pInstance;
        m_Engine.m_Posts.clear();
        Run({Down(1), Down(1), Lift()});
        const CEngineDouble::SPost post = {COSDManager::kSelectAppProfileMessage, 5, 1};
        EXPECT_EQ(m_Engine.m_Posts, std::vector<CEngineDouble::SPost>(firmwareLeds ? 0 : 3, post));
    }
}

TEST_F(StrokeStateMachineTest, OemStyleSuppressesFromTheFirstFinger)
{
    m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle;
    m_pDevice->m_lPegletModeFunction = 0x40;
    Run({Down(1)});
    EXPECT_EQ(Calls("Acquire 1"), 1);
    // Not without the peg-let function bit.
    MakePad(0);
    m_pDevice->m_lPegletModeFunction = 0x11;
    Run({Down(1)});
    EXPECT_EQ(Calls("Acquire 1"), 0);
    m_Engine.m_ulUIStyle = CRavlinEnh::kDefaultUIStyle;
}

TEST_F(StrokeStateMachineTest, TouchAndPalmTestsByDeviceKind)
{
    const struct
    {
        const char* name;
        int type;
        int groups;
        uint32_t fingerState;
        uint32_t extendedState;
        int fingers;
        bool touching;
    } cases[] = {
        {"finger down", 2, 0, 0x2000, 0, 1, true},
        {"finger on the pad", 2, 0, 0, 0x100, 1, true},
        {"touch bit alone on a pad", 2, 0, 0x400, 0, 1, false},
        {"touch bit on a control bar", 8, 0, 0x400, 0, 0, true},
        {"touch bit on an RGB control bar", 9, 0, 0x400, 0, 0, true},
        {"finger groups count fingers", 2, 1, 0, 0, 2, true},
        {"finger groups without fingers", 2, 1, 0x2000, 0, 0, false},
        {"nothing", 2, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make({{kType, c.type}});
        m_pDevice->m_bFingerPacketGroups = c.groups;
        SStrokeRow row = Lift();
        row.fingerState = c.fingerState;
        row.extendedState = c.extendedState;
        row.fingers = c.fingers;
        IQelPacket* packet = CStrokeScript::MakePacket(row);
        EXPECT_EQ(m_pDevice->IsTouching(packet), c.touching);
        packet->Release();
    }
    EXPECT_FALSE(m_pDevice->IsTouching(nullptr));

    const std::pair<SStrokeRow, bool> palms[] = {{Wide(15), true}, {Wide(14), false}, {With(Lift(), [](SStrokeRow& r) { r.w = 15; }), false}};
    for (const auto& palm : palms)
    {
        IQelPacket* packet = CStrokeScript::MakePacket(palm.first);
        EXPECT_EQ(CManagedPointingDevice::IsPalmContact(packet), palm.second);
        packet->Release();
    }
}
