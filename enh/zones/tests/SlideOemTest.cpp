// The slider zone's OEM-style slide engine: strokes played through the device's packet pipeline into
// an OEM-mode slider zone, with the plug-in action's motion hook recorded and a recording action
// bound for the scroll type that must never be executed; the scaling, the axes, the region's end,
// the waiting packet, the start's acquisition, and the OEM coast on the engine double's timers.
#include "CoastingSlider.h"
#include "RecordingPluginAction.h"
#include "SliderZone.h"
#include "ZoneFixture.h"

#include <string>
#include <vector>

namespace
{
constexpr uint32_t kVertical = CSliderZone::kActionVertical;
constexpr uint32_t kReverse = CSliderZone::kUserReverse;
constexpr uint32_t kExchange = CSliderZone::kUserExchange;
constexpr uint32_t kCoasting = 0x4;
constexpr uint32_t kBothAxes = 0x2000000;

using SMove = CRecordingPluginAction::SZoneMove;

// An OEM-mode slider zone bound to the scroll type whose packets all go to the OEM engine, past the
// zone's own gates.
class COemSlider : public CCoastingSlider
{
public:
    using CCoastingSlider::CCoastingSlider;

    int ProcessPacket(IQelPacket*& packet, IQelPacket*& last, int morePending) override
    {
        SlideOem(packet, last, morePending);
        return 0;
    }
    void UsePluginAction(CPluginAction* action) { m_pPluginAction = action; }
    void SetCoast(float speed)
    {
        m_fSlideSpeed = speed;
        m_bCoasting = 1;
    }
};

SStrokeRow Row(int x, int y, int dx = 0, int dy = 0, int my = 0)
{
    SStrokeRow row = Touch(0, x, y);
    row.dx = dx;
    row.dy = dy;
    row.my = my;
    return row;
}

class SlideOemTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        if (HasFatalFailure())
            return;
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, 2159);
        Property(CManagedPointingDevice::kUnitsPerInchYProperty, 2388);
        m_pScroll = m_Engine.PutAction(new CRecordingAction(CSliderZone::kScrollActionType));
        m_pPlugin = m_Engine.PutAction(new CRecordingPluginAction);
        CManagedPointingDevice::s_pCoastingZone = nullptr;
        CManagedPointingDevice::s_pfnStopCoasting = nullptr;
        CManagedPointingDevice::s_ulGuardTimeStamp = 0;
    }
    void TearDown() override
    {
        ZoneTest::TearDown();
        CManagedPointingDevice::s_pCoastingZone = nullptr;
        CManagedPointingDevice::s_pfnStopCoasting = nullptr;
    }

    // An OEM zone over the pad's middle (1000 to 5000 on both axes), listed on the device.
    COemSlider& Slider(uint32_t actionFlags = kVertical, uint32_t userFlags = 0, uint32_t appFlags = 0)
    {
        SZoneFlags flags;
        flags.UserZoneFlags = userFlags;
        flags.AppZoneFlags = appFlags;
        COemSlider* zone = CCoastingSlider::Make<COemSlider>(m_pDevice.get(), CSliderZone::kScrollActionType, flags,
                                                             10, actionFlags);
        zone->UsePluginAction(m_pPlugin);
        zone->SetOemMode(1);
        Device().Add(zone);
        return *zone;
    }
    void Play(const std::vector<SStrokeRow>& rows) { CStrokeScript(Device(), *m_pObject).Run(rows); }
    // A touch in the zone that arms and a move along the axis that starts the slide; the moves so
    // far are forgotten.
    void StartSlide(COemSlider& zone)
    {
        Play({Row(3000, 3000), zone.IsVertical() ? Row(3000, 3200) : Row(3200, 3000)});
        ASSERT_EQ(1u, zone.GetGestureState());
        m_pPlugin->m_ZoneMoves.clear();
    }

    CRecordingAction* m_pScroll = nullptr;
    CRecordingPluginAction* m_pPlugin = nullptr;
};
}  // namespace

TEST_F(SlideOemTest, TheMotionGoesScaledToTheHookAlongTheOutputAxis)
{
    const struct
    {
        const char* name;
        uint32_t actionFlags, userFlags, appFlags;
        int dx, dy;
        int32_t mx, my;
    } cases[] = {
        {"vertical, 10", kVertical, 0, 0, 7, 10, 0, 20},
        {"vertical, -3 truncates toward zero", kVertical, 0, 0, 7, -3, 0, -6},
        {"vertical, 1", kVertical, 0, 0, 7, 1, 0, 2},
        {"horizontal", 0, 0, 0, 10, 7, 20, 0},
        {"vertical, reversed", kVertical, kReverse, 0, 7, 10, 0, -20},
        {"horizontal, reversed", 0, kReverse, 0, -3, 7, 6, 0},
        {"vertical, exchanged: out along X", kVertical, kExchange, 0, 1, 10, 2, 0},
        {"horizontal, exchanged: out along Y", 0, kExchange, 0, 10, 1, 0, 2},
        {"both axes", kVertical, 0, kBothAxes, -3, 10, -6, 20},
        {"both axes, reversed: the zone's axis only", kVertical, kReverse, kBothAxes, -3, 10, -6, -20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        COemSlider& zone = Slider(c.actionFlags, c.userFlags, c.appFlags);
        StartSlide(zone);
        Play({Row(3300, 3300, c.dx, c.dy)});
        EXPECT_EQ(std::vector<SMove>({{&zone, c.mx, c.my, 1, 0, 1}}), m_pPlugin->m_ZoneMoves);
        Play({Lift()});
        Device().Clear();
        m_pPlugin->m_ZoneMoves.clear();
    }
    // Neither the start, the steps nor the end ran the bound action.
    EXPECT_TRUE(m_pScroll->Executes().empty());
}

TEST_F(SlideOemTest, TheStartAcquiresTheDeviceAndArms)
{
    COemSlider& zone = Slider();
    Play({Row(3000, 3000)});
    EXPECT_EQ(0u, zone.GetGestureState());
    EXPECT_EQ(1, zone.IsSlideStarted());
    EXPECT_NE(std::find(m_pObject->m_Calls.begin(), m_pObject->m_Calls.end(), "Acquire 1"), m_pObject->m_Calls.end());
    // A small move keeps it armed; a move along the axis starts the slide and claims the stroke.
    Play({Row(3000, 3010)});
    EXPECT_EQ(0u, zone.GetGestureState());
    Play({Row(3000, 3200, 0, 190)});
    EXPECT_EQ(1u, zone.GetGestureState());
    EXPECT_EQ(1, zone.IsGestureClaimed());
    EXPECT_EQ(std::vector<SMove>({{&zone, 0, 380, 1, 0, 1}}), m_pPlugin->m_ZoneMoves);
    // The lift ends it through OemStop.
    Play({Lift()});
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    EXPECT_EQ(std::vector<int>({1}), zone.m_EndGestures);
    EXPECT_TRUE(m_pScroll->Executes().empty());
}

TEST_F(SlideOemTest, AFailedAcquisitionStopsAtOnce)
{
    m_pObject->m_bFailAcquire = true;
    COemSlider& zone = Slider();
    Play({Row(3000, 3000), Row(3000, 3200, 0, 200)});
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    EXPECT_EQ(std::vector<int>({0}), zone.m_EndGestures);
    EXPECT_TRUE(m_pPlugin->m_ZoneMoves.empty());
}

TEST_F(SlideOemTest, LeavingTheZoneEndsTheSlideEvenWhileSliding)
{
    COemSlider& zone = Slider();
    StartSlide(zone);
    const int32_t beyond = zone.GetHiY() + 1;
    Play({Row(3300, beyond, 0, 10)});
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    EXPECT_EQ(std::vector<int>({1}), zone.m_EndGestures);
    EXPECT_TRUE(m_pPlugin->m_ZoneMoves.empty());
}

TEST_F(SlideOemTest, ButtonsEndTheSlideUnlessTheyMayActWhileSliding)
{
    COemSlider& zone = Slider();
    StartSlide(zone);
    SStrokeRow click = Row(3300, 3300, 0, 10);
    click.buttons = 0x1;
    Play({click});
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    EXPECT_TRUE(m_pPlugin->m_ZoneMoves.empty());
}

TEST_F(SlideOemTest, RimdriftAddsTheBordersDriftOnceTheSlideReachesIt)
{
    // A drift of 400 / 40 = 10 units a packet at the top border (above 4000), pushing upwards.
    Property(0x10000111, 400);
    Property(0x10000120, 4000);
    const struct
    {
        const char* name;
        int arriving;
        // The hook's Y for the arriving packet, one resting at the border and one leaving it.
        int32_t arrived, resting, left;
    } cases[] = {
        {"slow arrival: the drift outruns it at once", 5, 30, 20, -10},
        {"fast arrival: the drift waits a packet", 20, 40, 20, -10},
        {"arriving away from the border: no drift", -5, -10, 0, -10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        COemSlider& zone = Slider(kVertical, 0x2);
        Play({Row(3000, 3800), Row(3000, 3900)});
        ASSERT_EQ(1u, zone.GetGestureState());
        m_pPlugin->m_ZoneMoves.clear();
        Play({Row(3000, 4100, 0, c.arriving), Row(3000, 4100), Row(3000, 3900, 0, -5)});
        EXPECT_EQ(std::vector<SMove>({{&zone, 0, c.arrived, 1, 0, 1}, {&zone, 0, c.resting, 1, 0, 1},
                                      {&zone, 0, c.left, 1, 0, 1}}),
                  m_pPlugin->m_ZoneMoves);
        Play({Lift()});
        Device().Clear();
        m_pPlugin->m_ZoneMoves.clear();
    }
}

TEST_F(SlideOemTest, AWaitingPacketTakesTheMotion)
{
    COemSlider& zone = Slider();
    StartSlide(zone);
    // Both packets wait: the first sees the second still waiting.
    for (const SStrokeRow& row : {Row(3300, 3300, 0, 10), Row(3300, 3400, 0, 3)})
    {
        IQelPacket* packet = CStrokeScript::MakePacket(row);
        m_pObject->QueuePacket(packet);
        packet->Release();
    }
    // The device hands over one packet per call.
    Device().OnQelDevicePacket(0);
    EXPECT_TRUE(m_pPlugin->m_ZoneMoves.empty());
    Device().OnQelDevicePacket(0);
    EXPECT_EQ(std::vector<SMove>({{&zone, 0, 6, 1, 0, 1}}), m_pPlugin->m_ZoneMoves);
}

TEST_F(SlideOemTest, TheCoastMovesTheHookUntilItStops)
{
    const struct
    {
        const char* name;
        uint32_t actionFlags, userFlags;
        float speed;
        int answer;
        int32_t dx, dy;
        bool coasting;
    } cases[] = {
        {"speed 4 gives 0 and stops", kVertical, 0, 4.0f, 1, 0, 0, false},
        {"speed 10 gives 2", kVertical, 0, 10.0f, 1, 0, 2, true},
        {"speed -14 gives -2 (toward zero)", kVertical, 0, -14.0f, 1, 0, -2, true},
        {"horizontal, reversed", 0, kReverse, 10.0f, 1, -2, 0, true},
        {"the hook's 0 stops", kVertical, 0, 10.0f, 0, 0, 2, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        COemSlider& zone = Slider(c.actionFlags, c.userFlags);
        m_pPlugin->m_lZoneMoveAnswer = c.answer;
        zone.SetCoast(c.speed);
        zone.OemCoastMove();
        EXPECT_EQ(std::vector<SMove>({{&zone, c.dx, c.dy, 0, 1, 1}}), m_pPlugin->m_ZoneMoves);
        EXPECT_EQ(c.coasting, zone.IsCoasting() != 0);
        zone.StopCoasting(0);
        Device().Clear();
        m_pPlugin->m_ZoneMoves.clear();
    }
}

TEST_F(SlideOemTest, AFastLiftCoastsOnTheTimerAndACancelKeyEndsIt)
{
    COemSlider& zone = Slider(kVertical, kCoasting);
    StartSlide(zone);
    // The slide speed follows the packets' motion along the axis.
    for (int i = 0; i < 6; ++i)
        Play({Row(3300, 3300 + 10 * i, 0, 10, 600)});
    Play({Lift()});
    ASSERT_EQ(1, zone.IsCoasting());
    m_pPlugin->m_ZoneMoves.clear();
    m_Engine.Timers().Advance(12);
    ASSERT_EQ(1u, m_pPlugin->m_ZoneMoves.size());
    EXPECT_EQ(0, m_pPlugin->m_ZoneMoves[0].dx);
    EXPECT_GT(m_pPlugin->m_ZoneMoves[0].dy, 0);
    EXPECT_EQ(0, m_pPlugin->m_ZoneMoves[0].first);

    zone.m_EndGestures.clear();
    m_pPlugin->m_bCancelKeyDown = true;
    m_Engine.Timers().Advance(12);
    EXPECT_EQ(0, zone.IsCoasting());
    ASSERT_FALSE(zone.m_EndGestures.empty());
    EXPECT_EQ(1, zone.m_EndGestures.front());
    EXPECT_EQ(1u, m_pPlugin->m_ZoneMoves.size());
    EXPECT_TRUE(m_pScroll->Executes().empty());
}

TEST_F(SlideOemTest, WhileCoastingOnlyAFingerOnThePadStopsTheCoast)
{
    // With finger packet groups the slide's touch test takes any counted finger; the coast asks for
    // a finger on the pad.
    Device().m_bFingerPacketGroups = 1;
    COemSlider& zone = Slider(kVertical, kCoasting);
    zone.SetCoast(150.0f);
    SStrokeRow counted = Lift();
    counted.fingers = 1;
    Play({counted});
    EXPECT_EQ(1, zone.IsCoasting());
    Play({Row(3300, 3300)});
    EXPECT_EQ(0, zone.IsCoasting());
}

TEST_F(SlideOemTest, OemStopEndsTheGestureAndAnswersTheNotification)
{
    COemSlider& zone = Slider();
    StartSlide(zone);
    EXPECT_EQ(static_cast<int>(Device().NotifyZone(L"Vertical Scrolling", 0, 3, 0, nullptr)), zone.OemStop(1));
    EXPECT_EQ(std::vector<int>({1}), zone.m_EndGestures);
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    EXPECT_EQ(0, zone.IsGestureClaimed());
}

TEST_F(SlideOemTest, TheZoneHandsItsPacketsToTheOemEngineOnlyInOemModeForTheScrollType)
{
    // Through the zone's own gates: an OEM scrolling zone moves the hook, and nothing else does.
    const struct
    {
        uint32_t actionType;
        int oem;
        bool hooked;
    } cases[] = {{CSliderZone::kScrollActionType, 1, true}, {CSliderZone::kScrollActionType, 0, false}, {kActionType, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.actionType << " OEM " << c.oem);
        SZoneFlags flags;
        flags.UserZoneFlags = CZone::kUserFlagEnabled;
        auto* zone = new CObservedZone<CSliderZone>(m_pDevice.get(), L"Vertical Scrolling", c.actionType);
        ASSERT_TRUE(zone->Configure(1000, 1, 5000, 1, 1000, flags, 1, 5000, 1, kVertical, 0, 0, c.actionType, nullptr,
                                    CRegionZone::kRectangle, 0, 128));
        zone->SetZoneType(1);
        zone->Validate();
        ASSERT_EQ(1, zone->Initialize(1));
        zone->SetOemMode(c.oem);
        Device().Add(zone);
        Play({Row(3000, 3000), Row(3000, 3200, 0, 10), Row(3000, 3300, 0, 10), Lift()});
        EXPECT_EQ(c.hooked, !m_pPlugin->m_ZoneMoves.empty());
        if (c.hooked)
        {
            EXPECT_TRUE(m_pScroll->Executes().empty());
        }
        Device().Clear();
        m_pPlugin->m_ZoneMoves.clear();
    }
}
