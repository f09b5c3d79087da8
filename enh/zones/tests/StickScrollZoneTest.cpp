// The stick scrolling zone on a pointing stick: the step thresholds of the two stick kinds, the
// accumulators that steps consume, the scroll cursor's drift rule, the start on the scroll button,
// the timeout on the manual clock with the tray icon refreshed, a refused step, the plug-in
// action's own trigger and the zone's settings. The plug-in action here switches scroll mode
// through the device as the real one does and answers the steps as the test sets.
#include "ObservedZone.h"
#include "PluginAction.h"
#include "ScrollAction.h"
#include "StickScrollZone.h"
#include "TrayAction.h"
#include "ZoneFixture.h"

namespace
{
using Device = CManagedPointingDevice;

class CStickPluginAction : public CPluginAction
{
public:
    int RunAction(int device, uint32_t zone, int action, bool start) override
    {
        CPluginAction::RunAction(device, zone, action, start);
        if (action == CStickScrollZone::kStickScrollingCode && m_pDevice)
            m_pDevice->SetStickScrollMode(start ? 1 : 0, this);
        return 1;
    }
    int SetStickScrollType(uint32_t direction, CZoneDevice* device) override
    {
        (void)device;
        m_Calls.push_back("SetStickScrollType " + std::to_string(direction));
        return m_lStepAnswer;
    }
    int OnPacket(CZone* zone, IQelPacket*& packet) override
    {
        (void)zone, (void)packet;
        ++m_lPackets;
        return 0;
    }
    // The calls of the stick: runs of code 27 and the steps' directions.
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        return calls;
    }

    CManagedPointingDevice* m_pDevice = nullptr;
    int m_lStepAnswer = 1;
    int m_lPackets = 0;
};

using Lines = std::vector<std::string>;
constexpr int kHandle = 7;

class StickScrollZoneTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        m_pPlugin = m_Engine.PutAction(new CStickPluginAction);
        m_pPlugin->m_pDevice = m_pDevice.get();
        m_pTray = dynamic_cast<CTrayAction*>(m_Engine.GetAction(CTrayAction::kType));
        ASSERT_NE(nullptr, m_pTray);
        Property(Device::kHandleProperty, kHandle);
        Property(Device::kTypeProperty, Device::kNubletType);
    }

    // The zone as the stick's settings load makes it, in the device's list.
    CStickScrollZone& Stick(uint32_t appZoneFlags = 0)
    {
        auto* zone = new CObservedZone<CStickScrollZone>(m_pDevice.get(), L"Stick Scrolling Zone", CPluginAction::kType);
        Device().Add(zone);
        EXPECT_EQ(1, zone->Initialize(23));
        SZoneFlags flags;
        flags.UserZoneFlags = CZone::kUserFlagEnabled;
        flags.AppZoneFlags = appZoneFlags;
        EXPECT_EQ(1, zone->Configure(CStickScrollZone::kDefaultSliderScale, CZone::kActionOnPacket, 0, 0,
                                     CPluginAction::kType, nullptr, flags, 0));
        return *zone;
    }
    // A stick packet with its motion, scroll button and time stamp.
    IQelPacket* Motion(int dx, int dy, uint32_t fingerState = 0, int stamp = 1)
    {
        SStrokeRow row;
        row.dx = dx, row.dy = dy, row.fingerState = fingerState;
        IQelPacket* packet = Packet(row);
        packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, stamp);
        return packet;
    }
    void Handle(CZone& zone, IQelPacket* packet, int previousStamp = 1)
    {
        IQelPacket* previous = Motion(0, 0, 0, previousStamp);
        zone.ProcessPacket(packet, previous, 0);
    }
    bool TimerRunning(CStickScrollZone& zone)
    {
        return m_Engine.Timers().IsRunning(m_Engine.GetEngineWindow(), reinterpret_cast<uint64_t>(&zone));
    }

    CStickPluginAction* m_pPlugin = nullptr;
    CTrayAction* m_pTray = nullptr;
};
}  // namespace

TEST_F(StickScrollZoneTest, StepsNeedMoreThanTheirThresholdAndEachConsumesOne)
{
    struct SStep
    {
        int dx, dy;
        int sent;  // the direction handed on, -1 for none
        int32_t accX, accY;
    };
    const struct
    {
        int type;
        std::vector<SStep> steps;
    } cases[] = {
        // A nub stick: 2560 for the first step and along the scrolling axis, 3840 to switch axes.
        {Device::kNubletType,
         {
             {0, 64, -1, 0, 2560},          // exactly at the threshold: no step, nothing sent
             {0, 1, 4, 0, 40},              // beyond it: Y positive, one threshold consumed
             {95, 0, -1, 3800, 40},         // a switch needs the large threshold
             {1, 0, -1, 3840, 40},          // exactly at it: nothing, not the last direction again
             {1, 0, 2, 40, 40},             // X positive
             {0, -70, -1, 40, -2760},       // back to Y needs 3840 now
             {66, 0, -1, 2680, -2760},      // X beyond its 2560, but Y dominates within its own
             {0, -300, 8, 2680, -10920},    // a large push: one step, the rest kept
         }},
        // Other sticks: 1024 and 1536.
        {Device::kStickType,
         {
             {-25, 0, -1, -1000, 0},
             {-1, 0, 1, -16, 0},
             {0, 38, -1, -16, 1520},
             {0, 1, 4, -16, 24},
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Property(Device::kTypeProperty, c.type);
        CStickScrollZone& zone = Stick();
        ASSERT_EQ(1, zone.SetScrollMode(1, m_pPlugin));
        for (const SStep& step : c.steps)
        {
            SCOPED_TRACE(std::to_string(step.dx) + "," + std::to_string(step.dy));
            zone.ScrollStep(Motion(step.dx, step.dy));
            EXPECT_EQ(step.sent < 0 ? Lines() : Lines{"SetStickScrollType " + std::to_string(step.sent)}, m_pPlugin->Take());
            EXPECT_EQ(step.accX, zone.GetAccumulatedX());
            EXPECT_EQ(step.accY, zone.GetAccumulatedY());
        }
        EXPECT_EQ(1, zone.IsScrollMode());
    }
}

TEST_F(StickScrollZoneTest, TheScrollCursorDropsTheOtherAxisDriftOnAClearStep)
{
    auto* scroll = dynamic_cast<CScrollAction*>(m_Engine.GetAction(CScrollAction::kType));
    ASSERT_NE(nullptr, scroll);
    scroll->GetEmitter().LoadSettings(m_Keys);
    ASSERT_EQ(1u, scroll->GetEmitter().GetUseScrollCursor());
    Property(Device::kTypeProperty, Device::kStickType);
    const struct
    {
        uint32_t appZoneFlags;
        int32_t accX;
    } cases[] = {
        // Without cursor tracking the X drift stays; with it, half the packet's own X motion,
        // truncated toward zero (-41 / 2 is -20).
        {CZone::kAppFlagNoCursorTracking, -41 - 41},
        {0, -20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.appZoneFlags);
        CStickScrollZone& zone = Stick(c.appZoneFlags);
        zone.SetSliderScale(41);
        zone.SetScrollMode(1, m_pPlugin);
        zone.ScrollStep(Motion(-1, 0));
        EXPECT_TRUE(m_pPlugin->Take().empty());
        // |dY| 30 is more than twice |dX| 1: a clear vertical step.
        zone.ScrollStep(Motion(-1, 30));
        EXPECT_EQ(Lines{"SetStickScrollType 4"}, m_pPlugin->Take());
        EXPECT_EQ(1230 - 1024, zone.GetAccumulatedY());
        EXPECT_EQ(c.accX, zone.GetAccumulatedX());
    }
}

TEST_F(StickScrollZoneTest, TheScrollButtonStartsScrollingAndARestStopsIt)
{
    CStickScrollZone& zone = Stick();
    const std::string start = "RunAction " + std::to_string(kHandle) + " 0 27 1";
    const std::string stop = "RunAction " + std::to_string(kHandle) + " 0 27 0";

    // A previous packet without a time stamp neither starts nor steps; the action still gets the packet.
    Handle(zone, Motion(0, 100, CStickScrollZone::kScrollButtonBit), 0);
    EXPECT_TRUE(m_pPlugin->Take().empty());
    EXPECT_EQ(0, zone.IsScrollMode());
    EXPECT_EQ(1, m_pPlugin->m_lPackets);

    // The button starts action 27, and the same packet is already cut.
    Handle(zone, Motion(0, 65, CStickScrollZone::kScrollButtonBit));
    EXPECT_EQ((Lines{start, "SetStickScrollType 4"}), m_pPlugin->Take());
    EXPECT_EQ(1, zone.IsScrollMode());
    EXPECT_TRUE(TimerRunning(zone));

    // Every packet that reaches a step puts the stop off, whether it cuts a step or not.
    const uint32_t refreshes = m_pTray->GetIconRefreshes();
    m_Engine.Timers().Advance(150);
    Handle(zone, Motion(0, 1));
    EXPECT_TRUE(m_pPlugin->Take().empty());
    m_Engine.Timers().Advance(199);
    EXPECT_TRUE(m_pPlugin->Take().empty());
    m_Engine.Timers().Advance(1);
    EXPECT_EQ(Lines{stop}, m_pPlugin->Take());
    EXPECT_EQ(refreshes + 1, m_pTray->GetIconRefreshes());
    EXPECT_FALSE(TimerRunning(zone));
    EXPECT_EQ(0, zone.IsScrollMode());
    EXPECT_EQ(3, m_pPlugin->m_lPackets);

    // A refused step stops scrolling at once.
    Handle(zone, Motion(0, 0, CStickScrollZone::kScrollButtonBit));
    m_pPlugin->Take();
    m_pPlugin->m_lStepAnswer = 0;
    Handle(zone, Motion(0, -70));
    EXPECT_EQ((Lines{"SetStickScrollType 8", stop}), m_pPlugin->Take());
    EXPECT_EQ(0, zone.IsScrollMode());
}

TEST_F(StickScrollZoneTest, WhileThePlugInActionScrollsTheZoneOnlyCutsSteps)
{
    CStickScrollZone& zone = Stick();
    zone.SetEnabled(0);
    ASSERT_FALSE(zone.IsActive());
    // The plug-in action takes code 27 for another trigger: the zone is kept active and neither
    // starts, stops nor times out.
    zone.SetButtonActionEnabled(0);
    zone.SetForcedEnable(1);
    EXPECT_TRUE(zone.IsActive());
    Handle(zone, Motion(0, 0, CStickScrollZone::kScrollButtonBit));
    EXPECT_TRUE(m_pPlugin->Take().empty());
    ASSERT_EQ(1, Device().SetStickScrollMode(1, m_pPlugin));
    m_pPlugin->m_lStepAnswer = 0;
    Handle(zone, Motion(-65, 0));
    EXPECT_EQ(Lines{"SetStickScrollType 1"}, m_pPlugin->Take());
    EXPECT_EQ(1, zone.IsScrollMode());
    EXPECT_FALSE(TimerRunning(zone));

    zone.SetForcedEnable(0);
    EXPECT_FALSE(zone.IsActive());
    EXPECT_EQ(0u, zone.QueryUserZoneFlags() & CZone::kUserFlagForced);
    // Switching off keeps the action and what was accumulated; without an action nothing changes.
    EXPECT_EQ(0, zone.SetScrollMode(1, nullptr));
    EXPECT_EQ(1, zone.SetScrollMode(0, m_pPlugin));
    EXPECT_EQ(m_pPlugin, zone.GetScrollingAction());
    EXPECT_EQ(CStickScrollZone::kXNegative, zone.GetDirection());
    EXPECT_EQ(-40, zone.GetAccumulatedX());
}

TEST_F(StickScrollZoneTest, SliderScaleSettings)
{
    Store(L"Stick Scrolling Zone", L"SliderScale", 55);
    CStickScrollZone& zone = Stick();
    EXPECT_EQ(40u, zone.GetSliderScale());
    ASSERT_EQ(1, zone.Configure(40, CZone::kActionOnPacket, 0, 0, CPluginAction::kType, &m_Keys, SZoneFlags(), 0));
    EXPECT_EQ(55u, zone.GetSliderScale());
    const uint32_t fallback = 9;
    EXPECT_EQ(55u, zone.QuerySliderScale(&fallback, &m_Keys));
    EXPECT_EQ(9u, zone.QuerySliderScale(&fallback, nullptr));

    zone.SetSliderScale(70);
    ASSERT_EQ(1, zone.SaveSettings(&m_Keys));
    EXPECT_EQ(70u, Stored(L"Stick Scrolling Zone", L"SliderScale"));
    zone.SetSliderScale(1);
    ASSERT_EQ(1, zone.LoadSettings(&m_Keys));
    EXPECT_EQ(70u, zone.GetSliderScale());

    // A failed save of the zone's flags leaves the multiplier unwritten.
    static_cast<CObservedZone<CStickScrollZone>&>(zone).m_FailingWrites.insert(L"UserZoneFlags");
    zone.SetSliderScale(71);
    EXPECT_EQ(0, zone.SaveSettings(&m_Keys));
    EXPECT_EQ(70u, Stored(L"Stick Scrolling Zone", L"SliderScale"));
    // A device without the zone has no scroll mode to set.
    Device().Clear();
    EXPECT_EQ(0, Device().SetStickScrollMode(1, m_pPlugin));
}
