// The menu objects built with the address sanitizer: a menu destroyed while it holds a submenu, and
// rebuilt over it, leaves the submenu's menu alive and usable, and no menu frees another's.
#include "PopupMenu.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>

static ::testing::Environment* const g_pToolkit =
    ::testing::AddGlobalTestEnvironment(new CWxXvfbEnvironment(nullptr, "enh_tray_menu_asan_tests"));

namespace
{
class PopupMenuAsanTest : public WxXvfbTest
{
};
}  // namespace

TEST_F(PopupMenuAsanTest, DestroyingAMenuWithASubmenuLeavesTheSubmenuUsable)
{
    CPopupMenu submenu;
    submenu.Create(0x200);
    submenu.AppendItem(L"Inner", L"inner command", 0);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        auto parent = std::make_unique<CPopupMenu>();
        parent->Create(1);
        parent->AppendItem(L"Outer", nullptr, 0);
        wxMenuEx* shown = parent->GetMenu();
        // Appended directly: the window emulation's call with a text of our own.
        shown->AppendSubMenu(submenu.GetMenu(), wxString(L"Extensions"));
        ASSERT_EQ(1u, shown->GetDetachedSubMenuCount());
        if (round == 1)
            parent->Create(1);  // rebuilt over it
        parent.reset();
        // Every use of the submenu after its parent went reads live memory.
        EXPECT_EQ(nullptr, submenu.GetMenu()->GetParent());
        EXPECT_EQ(0x201u + round, submenu.AppendItem(L"More", nullptr, 0));
        EXPECT_EQ(2u + round, submenu.GetMenu()->GetMenuItemCount());
        EXPECT_STREQ(L"inner command", submenu.FindItemCommand(0x200));
    }
}
