// The action list's factory over every type, the engine's lookup, the tray that cannot start, the
// type test and the cancel-key test's order.
#include "ActionTestSupport.h"

#include "BounceBackAction.h"
#include "Flip3DAction.h"
#include "FrameAction.h"
#include "OrvaneModules.h"
#include "PluginAction.h"
#include "ScrollAction.h"
#include "TrayAction.h"
#include "VolumeControlAction.h"

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

namespace
{
void* Key(uintptr_t value) { return reinterpret_cast<void*>(value); }

// A tray that counts its deletions.
class CCountedTray : public CTrayAction
{
public:
    explicit CCountedTray(int* deletions) : m_pDeletions(deletions) {}
    ~CCountedTray() override { ++*m_pDeletions; }

private:
    int* m_pDeletions;
};

// The list with the tray's start as the test says, on the recording services.
class CTestActionList : public CEnhActionList
{
public:
    int m_lTrayStarts = 0;
    int m_lTrayAnswer = 1;
    int m_lTrayDeletions = 0;

protected:
    CTrayAction* NewTrayAction() override { return new CCountedTray(&m_lTrayDeletions); }
    int InitializeTray(CTrayAction*) override { return ++m_lTrayStarts, m_lTrayAnswer; }
};
}  // namespace

TEST(ActionListTest, EachTypeMakesItsClassAtTheHeadOrNothing)
{
    CRecordingActionServices services;
    services.SetScreen(1920, 1080, 1, 16);
    CTestActionList list;
    list.SetServices(&services);
    const struct
    {
        uint32_t type;
        const std::type_info* made;  // null: nothing is made
        uint32_t flags;
    } cases[] = {
        {0, &typeid(CAction), 0},
        {1, &typeid(CFrameAction), 0},
        {2, &typeid(CPluginAction), 0},
        {3, &typeid(CScrollAction), CScrollAction::kDefaultGlobalScrollingConfig},
        // The tray keeps its mode in the flags word.
        {4, &typeid(CCountedTray), CTrayAction::kDefaultTrayIcon},
        {5, &typeid(COrvaneZoom), 0},
        {6, &typeid(COrvaneScrolling), 0},
        {7, &typeid(CVolumeControlAction), 0x401},
        {8, nullptr, 0},
        {9, &typeid(CAction), 0},
        {10, &typeid(CFlip3DAction), 1},
        {11, &typeid(CBounceBackAction), 0},
        {12, nullptr, 0},
        {13, nullptr, 0},
        {0xFFFFFFFF, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        const int32_t before = list.GetCount();
        CAction* action = list.CreateAction(c.type);
        if (!c.made)
        {
            EXPECT_EQ(action, nullptr);
            EXPECT_EQ(list.CreateAction(c.type), nullptr);
            EXPECT_EQ(list.GetCount(), before);
            continue;
        }
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(typeid(*action), *c.made);
        EXPECT_EQ(list.GetCount(), before + 1);
        EXPECT_EQ(list.GetHeadNode()->m_pElement, action);
        EXPECT_EQ(action->GetType(), c.type);
        EXPECT_EQ(action->GetFlags(), c.flags);
        EXPECT_EQ(&action->Services(), &services);
        EXPECT_EQ(list.Find(Key(c.type)), action);
    }
    // The zoom module is centred on the screen.
    COrvaneZoom* zoom = dynamic_cast<COrvaneZoom*>(list.Find(Key(5)));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->m_lCenterX, 960);
    EXPECT_EQ(zoom->m_lCenterY, 540);
}

TEST(ActionListTest, ATrayThatCannotStartIsDeletedAndTriedAgainLater)
{
    CTestActionList list;
    ASSERT_NE(list.CreateAction(9), nullptr);
    list.m_lTrayAnswer = 0;
    EXPECT_EQ(list.CreateAction(CTrayAction::kType), nullptr);
    EXPECT_EQ(list.m_lTrayStarts, 1);
    EXPECT_EQ(list.m_lTrayDeletions, 1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Find(Key(CTrayAction::kType)), nullptr);

    list.m_lTrayAnswer = 1;
    CAction* tray = list.CreateAction(CTrayAction::kType);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(list.m_lTrayStarts, 2);
    EXPECT_EQ(list.m_lTrayDeletions, 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHeadNode()->m_pElement, tray);
    // The list owns its actions.
    list.Clear();
    EXPECT_EQ(list.m_lTrayDeletions, 2);
}

TEST(ActionListTest, TheTypeTestTakesTheWholeKeyAsAnUnsignedNumber)
{
    CAction action(3);
    EXPECT_EQ(action.Matches(Key(3)), 1);
    EXPECT_EQ(action.Matches(Key(4)), 0);
    // A key whose low 32 bits name the type is another key.
    EXPECT_EQ(action.Matches(Key((uintptr_t{1} << 32) | 3)), 0);
    CAction highest(0xFFFFFFFF);
    EXPECT_EQ(highest.Matches(Key(0xFFFFFFFF)), 1);
    EXPECT_EQ(highest.Matches(Key(~uintptr_t{0})), 0);
}

TEST(ActionListTest, CancelKeysAreAskedInOrderUntilOneIsDown)
{
    const struct
    {
        std::set<uint32_t> down;
        int answer;
        size_t asked;
    } cases[] = {
        {{}, 0, 7},
        {{0xFF1B}, 1, 1},
        {{0xFF52, 0xFF53}, 1, 4},
        {{0xFF53}, 1, 7},
        {{0xFFE1, 0xFFE3}, 0, 7},
    };
    const std::vector<uint32_t> order = {0xFF1B, 0xFF67, 0xFF0D, 0xFF52, 0xFF54, 0xFF51, 0xFF53};
    for (const auto& c : cases)
    {
        CRecordingActionServices services;
        services.m_KeysDown = c.down;
        CAction action;
        action.SetServices(&services);
        EXPECT_EQ(action.IsCancelKeyDown(), c.answer);
        EXPECT_EQ(services.m_KeysAsked, std::vector<uint32_t>(order.begin(), order.begin() + c.asked));
    }
}

using ActionLookupTest = ActionZoneTest;

TEST_F(ActionLookupTest, TheEngineMakesAnActionOnceAndFindsItAfterwards)
{
    const int32_t before = m_Engine.GetActionList().GetCount();
    CAction* scroll = m_Engine.GetAction(CScrollAction::kType);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(m_Engine.GetAction(CScrollAction::kType), scroll);
    EXPECT_EQ(m_Engine.GetActionList().GetCount(), before + 1);
    for (uint32_t type : {8u, 12u})
    {
        EXPECT_EQ(m_Engine.GetAction(type), nullptr);
        EXPECT_EQ(m_Engine.GetAction(type), nullptr);
    }
    EXPECT_EQ(m_Engine.GetActionList().GetCount(), before + 1);
}
