// The bounce-back action on a real zone of a managed device over a recording device object, on a
// 1920 x 1080 screen with edge distances of 9 (border 1, scroll bars 16) and the pointer where the
// test puts it.
#include "ActionTestSupport.h"

#include "BounceBackAction.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
using SWrite = std::pair<int, int>;
constexpr int kBounce = CBounceBackAction::kMomentumBounceProperty;

class BounceBackActionTest : public ActionZoneTest
{
protected:
    void SetUp() override
    {
        ActionZoneTest::SetUp();
        m_Services.SetScreen(1920, 1080, 1, 16);
        m_pZone = &MakeZone(L"Bounce", CBounceBackAction::kType);
        // Touch edges and every packet reach the action; bit 0x2: the zone bounces.
        m_pZone->SetActionFlags(CZone::kActionOnExtendedDown | CZone::kActionOnExtendedUp | CZone::kActionOnPacket);
        m_pZone->SetUserZoneFlags(CZone::kUserFlagEnabled | CBounceBackAction::kUserFlagBounce, 0);
        m_pAction = EngineAction<CBounceBackAction>();
        ASSERT_NE(m_pAction, nullptr);
        ASSERT_EQ(m_pZone->GetAction(), m_pAction);
        m_pTouch = State(kFingerPresent, kTouch);
    }

    // The touch lands: the zone arms the action.
    void Arm()
    {
        IQelPacket* none = nullptr;
        m_pZone->HandlePacket(m_pTouch, none, 0);
        m_pObject->m_Writes.clear();
        m_Services.m_lPointerQueries = 0;
    }
    // One held-touch packet with the pointer at (x, y): the zone's answer.
    int At(int32_t x, int32_t y)
    {
        m_Services.SetPointer(x, y);
        return m_pZone->HandlePacket(m_pTouch, m_pTouch, 0);
    }
    std::vector<SWrite> TakeWrites()
    {
        std::vector<SWrite> writes;
        writes.swap(m_pObject->m_Writes);
        return writes;
    }

    CObservedZone<CZone>* m_pZone = nullptr;
    CBounceBackAction* m_pAction = nullptr;
    IQelPacket* m_pTouch = nullptr;
};
}  // namespace

TEST_F(BounceBackActionTest, TheEdgesThePointerIsNearAreWrittenWhenTheyChange)
{
    Arm();
    const struct
    {
        int32_t x, y;
        std::vector<SWrite> writes;
    } steps[] = {
        {0, 500, {{kBounce, 0x4}}},
        {0, 0, {{kBounce, 0xC}}},
        {0, 0, {}},                      // the same edges again
        {960, 540, {}},                  // off the border
        {8, 0, {}},                      // within 9 of the left edge: still 0xC
        {9, 0, {{kBounce, 0x8}}},        // 9 away is no longer near it
        {5000, 500, {{kBounce, 0x2}}},   // beyond the right edge counts as on it
        {1919, 1079, {{kBounce, 0x12}}},
        {1910, 1079, {{kBounce, 0x10}}},
        {1911, 1079, {{kBounce, 0x12}}},
        {960, 1079, {{kBounce, 0x10}}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.x) + "," + std::to_string(step.y));
        EXPECT_EQ(At(step.x, step.y), CAction::kNotActed);
        EXPECT_EQ(TakeWrites(), step.writes);
    }
    // One pointer query per packet.
    EXPECT_EQ(m_Services.m_lPointerQueries, static_cast<int>(std::size(steps)));
}

TEST_F(BounceBackActionTest, AZoneThatDoesNotBounceStopsThePointerOnEveryBorderPacket)
{
    Arm();
    At(0, 500);
    EXPECT_EQ(m_pAction->GetLastMask(), 0x4u);
    TakeWrites();
    m_pZone->SetUserZoneFlags(CZone::kUserFlagEnabled, 0);
    At(0, 500);
    At(0, 500);
    At(1919, 0);
    At(960, 540);
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{{kBounce, 1}, {kBounce, 1}, {kBounce, 1}}));
    EXPECT_EQ(m_pAction->GetLastMask(), 0x4u);
}

TEST_F(BounceBackActionTest, ArmingTakesTheScreenOnceAndDisarmingStopsTheWrites)
{
    // Not armed yet: nothing is asked or written.
    EXPECT_EQ(At(0, 0), CAction::kNotActed);
    EXPECT_EQ(m_Services.m_lPointerQueries, 0);
    IQelPacket* none = nullptr;
    EXPECT_EQ(m_pAction->OnExtendedDown(m_pZone, none), CAction::kActed);
    EXPECT_EQ(m_pAction->IsArmed(), 1);
    At(0, 0);
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{{kBounce, 0xC}}));

    // Armed again the action keeps its screen, distances and last mask.
    m_Services.SetScreen(800, 600, 0, 0);
    EXPECT_EQ(m_pAction->OnExtendedDown(m_pZone, none), CAction::kActed);
    EXPECT_EQ(m_pAction->GetLastMask(), 0xCu);
    EXPECT_EQ(m_pAction->EdgeMask(1919, 1079), 0x12u);
    At(0, 0);
    EXPECT_TRUE(TakeWrites().empty());

    // No pointer position: nothing.
    m_Services.m_bPointerKnown = false;
    EXPECT_EQ(m_pAction->OnPacket(m_pZone, m_pTouch), CAction::kNotActed);
    EXPECT_TRUE(TakeWrites().empty());

    // The touch's end disarms, and so does a contact.
    IQelPacket* lifted = State(0, 0);
    m_pZone->HandlePacket(lifted, m_pTouch, 0);
    EXPECT_EQ(m_pAction->IsArmed(), 0);
    m_pAction->OnExtendedDown(m_pZone, none);
    EXPECT_EQ(m_pAction->OnContactDown(m_pZone, none), CAction::kNotActed);
    EXPECT_EQ(m_pAction->IsArmed(), 0);
    m_Services.SetPointer(0, 0);
    EXPECT_EQ(m_pAction->OnPacket(m_pZone, m_pTouch), CAction::kNotActed);
    EXPECT_TRUE(TakeWrites().empty());
}

TEST_F(BounceBackActionTest, NoZoneOrNoDeviceWritesNothing)
{
    Arm();
    m_Services.SetPointer(0, 0);
    EXPECT_EQ(m_pAction->OnPacket(nullptr, m_pTouch), CAction::kNotActed);
    CObservedZone<CZone> orphan(nullptr, L"Orphan", CBounceBackAction::kType);
    orphan.SetUserZoneFlags(CZone::kUserFlagEnabled | CBounceBackAction::kUserFlagBounce, 0);
    EXPECT_EQ(m_pAction->OnPacket(&orphan, m_pTouch), CAction::kNotActed);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(m_pAction->GetLastMask(), 0u);
}
