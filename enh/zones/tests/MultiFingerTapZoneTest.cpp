// The multi-finger tap zone as two-finger strokes in the corners of a pad: its corners from the
// sensor limits and corner items, the diagonal tap and its 250 ms limit, the top pair tapped again
// and where the resting finger lies, the imaging sensor's corner 4, a third finger, the fingers'
// hold in their corners, and a device without its device object.
#include "MultiFingerTapZone.h"
#include "ZoneFixture.h"

#include <string>

namespace
{
using SEvent = CEngineDouble::SPlugInEvent;
using SSteps = std::vector<std::pair<int32_t, SStrokeRow>>;

constexpr int kHandle = 7;
// A point inside each corner; the pad runs from (1000, 1000) to (6000, 5000), corners 1000 by 800.
constexpr int kCorner[5][2] = {{0, 0}, {1050, 1100}, {5900, 1100}, {5900, 4900}, {1100, 4900}};

SStrokeRow In(int corner, int finger, int fingers, uint32_t time, int dx = 0, int dy = 0)
{
    return Touch(finger, kCorner[corner][0] + dx, kCorner[corner][1] + dy, fingers, time);
}

// Two fingers land in corners a and b (the second 10 ms after the first) and are accepted at 20 ms.
SSteps Land(int a, int b)
{
    return {{1, In(a, 0, 1, 0)}, {3, In(b, 1, 2, 10)}, {4, In(a, 0, 2, 20)}};
}
SSteps Join(SSteps steps, const SSteps& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

class MultiFingerTapZoneTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        Property(CManagedPointingDevice::kHandleProperty, kHandle);
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, 1000);
        Property(CManagedPointingDevice::kUnitsPerInchYProperty, 1000);
        const std::pair<int, int> limits[] = {{0x10000119, 1000}, {0x1000011A, 1000}, {0x1000011B, 6000}, {0x1000011C, 5000}};
        for (const auto& limit : limits)
            Property(limit.first, limit.second);
        for (const int (&sizes)[2] : CMultiFingerTapZone::kCornerSizeItems)
        {
            Property(sizes[0], 1000);
            Property(sizes[1], 800);
        }
    }
    // The zone as the device's settings load builds it.
    CMultiFingerTapZone& Build()
    {
        auto* zone = dynamic_cast<CMultiFingerTapZone*>(Device().CreateZone(m_Keys, 35, 2));
        EXPECT_NE(nullptr, zone);
        return *zone;
    }
    std::vector<SEvent> Play(CZone& zone, const SSteps& steps)
    {
        m_Engine.m_PlugInEvents.clear();
        for (const auto& step : steps)
            Feed(zone, step.first, step.second);
        return m_Engine.m_PlugInEvents;
    }
};
}  // namespace

TEST_F(MultiFingerTapZoneTest, CornersComeFromTheSensorLimitsAndTheCornerItemsOnce)
{
    CMultiFingerTapZone& zone = Build();
    EXPECT_EQ(35u, zone.GetZoneType());
    EXPECT_EQ(35u, zone.GetInitialisedType());
    EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    // Each corner's own width and height items.
    Property(0x1000012B, 300);
    Property(0x1000012C, 200);
    zone.Initialize(35);
    const int32_t expected[4][4] = {{1000, 1000, 2000, 1800}, {5000, 1000, 6000, 1800}, {5700, 4800, 6000, 5000}, {1000, 4200, 2000, 5000}};
    for (int i = 0; i < 4; ++i)
    {
        const CMultiFingerTapZone::SCorner& corner = zone.GetCorner(i);
        EXPECT_EQ((std::vector<int32_t>{corner.loX, corner.loY, corner.hiX, corner.hiY}),
                  (std::vector<int32_t>(expected[i], expected[i] + 4)))
            << "corner " << i + 1;
    }
    // Later changes of the items do not reach the zone.
    Property(0x1000012F, 3000);
    EXPECT_EQ(2000, zone.GetCorner(0).hiX);

    const struct
    {
        int x, y;
        bool imaging;
        bool in;
    } points[] = {
        {1000, 1000, false, true},  {1999, 1799, false, true},  {2000, 1000, false, false}, {1000, 1800, false, false},
        {999, 1000, false, false},  {5999, 4999, false, true},  {6000, 4999, false, false}, {1500, 4500, false, true},
        {1500, 4500, true, false},  {5500, 1500, true, true},   {3000, 3000, false, false},
    };
    for (const auto& p : points)
    {
        Property(CManagedPointingDevice::kCapabilitiesProperty, p.imaging ? 0x800 : 0);
        EXPECT_EQ(p.in, zone.IsInCorner(Packet(Touch(0, p.x, p.y)))) << p.x << "," << p.y << (p.imaging ? " imaging" : "");
    }
}

TEST_F(MultiFingerTapZoneTest, TapsSendTheirEventOnceAndOnlyAsOn)
{
    const std::vector<SEvent> none;
    const std::vector<SEvent> diagonal = {{kHandle, CMultiFingerTapZone::kDiagonalEvent, 1}};
    // Corners 1 and 2, one finger lifting and landing again, then lifting: accepted again at 110 ms.
    const SSteps again = Join(Land(1, 2), {{1, In(1, 0, 1, 60)}, {3, In(2, 1, 2, 100)}, {4, In(1, 0, 2, 110)}, {1, In(1, 0, 1, 150)}});
    const struct
    {
        const char* name;
        uint32_t capabilities;
        SSteps steps;
        std::vector<SEvent> events;
    } cases[] = {
        {"corners 1 and 3 lifted 249 ms after the acceptance", 0, Join(Land(1, 3), {{4, In(3, 1, 2, 100)}, {0, Lift(0, 269)}}), diagonal},
        {"lifted 250 ms after it", 0, Join(Land(1, 3), {{0, Lift(0, 270)}}), none},
        {"one finger first, then the other", 0, Join(Land(1, 3), {{1, In(1, 0, 1, 100)}, {0, Lift(0, 268)}}), diagonal},
        {"held 250 ms with both fingers down", 0, Join(Land(1, 3), {{4, In(1, 0, 2, 270)}, {0, Lift(0, 271)}}), none},
        {"corners 2 and 4", 0, Join(Land(2, 4), {{0, Lift(0, 100)}}), diagonal},
        {"corners 1 and 2 lifted at once", 0, Join(Land(1, 2), {{0, Lift(0, 100)}}), none},
        {"corners 1 and 2 again, the other finger resting in corner 1", 0,
         Join(again, {{1, In(1, 0, 1, 359)}, {1, In(1, 0, 1, 360)}, {1, In(1, 0, 1, 400)}, {0, Lift(0, 450)}}),
         {{kHandle, CMultiFingerTapZone::kRestingInCorner1Event, 1}}},
        {"corners 1 and 2 again, the other finger resting outside corner 1", 0,
         Join(again, {{1, In(1, 0, 1, 360, 1500, 1500)}, {0, Lift(0, 450)}}),
         {{kHandle, CMultiFingerTapZone::kRestingOutsideEvent, 1}}},
        {"corners 1 and 2 again, lifted before 250 ms", 0, Join(again, {{0, Lift(0, 200)}}), none},
        {"imaging: corners 1 and 3", 0x800, Join(Land(1, 3), {{0, Lift(0, 100)}}), diagonal},
        {"imaging: corners 2 and 4 refused", 0x800, Join(Land(2, 4), {{0, Lift(0, 100)}}), none},
        {"imaging: a first finger in corner 4 starts nothing", 0x800, Join(Land(4, 2), {{0, Lift(0, 100)}}), none},
        {"a third finger", 0, Join(Land(1, 3), {{8, In(1, 0, 3, 50)}, {0, Lift(0, 100)}}), none},
        {"the second finger 251 ms late", 0, {{1, In(1, 0, 1, 0)}, {1, In(1, 0, 1, 251)}, {3, In(3, 1, 2, 260)}, {4, In(1, 0, 2, 270)}, {0, Lift(0, 300)}}, none},
        {"the pair off the corners", 0, Join(Land(1, 0), {{0, Lift(0, 100)}}), none},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Property(CManagedPointingDevice::kCapabilitiesProperty, static_cast<int>(c.capabilities));
        Device().m_lStrokeState = 0;
        CMultiFingerTapZone& zone = Build();
        EXPECT_EQ(c.events, Play(zone, c.steps));
        EXPECT_EQ(CMultiFingerTapZone::kIdle, zone.GetTapState());
        EXPECT_EQ(CZone::kIdleGestureState, zone.GetGestureState());
    }
}

TEST_F(MultiFingerTapZoneTest, FingersMovingTogetherMustStayNearTheirTouchDownInACorner)
{
    // A unit is 25.4 micrometres: 92 units are 2337, 93 are 2362.
    const struct
    {
        const char* name;
        int unitsPerInchX;
        int dx, dy;
        bool fires;
    } cases[] = {
        {"92 units along X", 1000, 92, 0, true},
        {"93 units along X", 1000, 93, 0, false},
        {"93 units along Y", 1000, 0, 93, false},
        {"out of every corner", 1000, -51, 0, false},
        // No resolution along X: that axis gives no distance.
        {"500 units along an X without resolution", 0, 500, 0, true},
        {"and 93 along Y", 0, 500, 93, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Property(CManagedPointingDevice::kUnitsPerInchXProperty, c.unitsPerInchX);
        Device().m_lStrokeState = 0;
        CMultiFingerTapZone& zone = Build();
        const auto events = Play(zone, Join(Land(1, 3), {{5, In(1, 0, 2, 50, c.dx, c.dy)}, {0, Lift(0, 100)}}));
        EXPECT_EQ(c.fires ? 1u : 0u, events.size());
    }
}

TEST_F(MultiFingerTapZoneTest, WithoutItsDeviceObjectThePadHasNoCornersAndNoTaps)
{
    CManagedPointingDevice bare(nullptr);
    CMultiFingerTapZone zone(&bare, L"MultiFinger Tap", 2);
    zone.Initialize(35);
    zone.SetUserZoneFlags(CZone::kUserFlagEnabled, 1);
    EXPECT_EQ(0u, zone.GetIncidentalContactFilter().m_ulPalmSensitivityIndex);
    for (int i = 0; i < 4; ++i)
    {
        const CMultiFingerTapZone::SCorner& corner = zone.GetCorner(i);
        EXPECT_EQ(0, corner.loX | corner.loY | corner.hiX | corner.hiY);
    }
    for (const auto& step : Join(Land(1, 3), {{0, Lift(0, 100)}}))
    {
        bare.m_lPreviousStrokeState = bare.m_lStrokeState;
        bare.m_lStrokeState = step.first;
        IQelPacket* packet = Packet(step.second);
        IQelPacket* last = nullptr;
        zone.ProcessPacket(packet, last, 0);
        EXPECT_EQ(CMultiFingerTapZone::kIdle, zone.GetTapState());
        // A missing packet reads 0 too.
        IQelPacket* missing = nullptr;
        zone.ProcessPacket(missing, last, 0);
    }
    EXPECT_TRUE(m_Engine.m_PlugInEvents.empty());
}
