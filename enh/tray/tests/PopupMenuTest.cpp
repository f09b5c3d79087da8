// The popup-menu objects with real toolkit menus under Xvfb: automatic identifiers, command texts,
// empty texts, checks by identifier and position, the extension items of a registry key with the
// stand-in libraries loaded for real, and the profile items.
#include "PopupMenu.h"
#include "Profile.h"
#include "TrayTestSupport.h"
#include "WinEmu.h"

#include <wx/menu.h>

static ::testing::Environment* const g_pToolkit =
    ::testing::AddGlobalTestEnvironment(new CWxXvfbEnvironment(nullptr, "enh_tray_tests"));

namespace
{
const wchar_t kPopupConfig[] = L"Software\\Qelvaro\\RavlinEnh\\PopupConfig";

// A menu whose command texts cannot be copied while failCopies is set.
class CCopyFailingMenu : public CPopupMenu
{
public:
    bool failCopies = false;

protected:
    wchar_t* CopyCommandText(const wchar_t* text) override { return failCopies ? nullptr : CPopupMenu::CopyCommandText(text); }
};

std::wstring Label(wxMenu* menu, size_t position)
{
    return menu->FindItemByPosition(position)->GetItemLabelText().ToStdWstring();
}

class PopupMenuTest : public TrayTest
{
};
}  // namespace

TEST_F(PopupMenuTest, AutomaticIdentifiersCountUpAndAFailedCopyGivesItsIdentifierBack)
{
    CCopyFailingMenu menu;
    ASSERT_EQ(1, menu.Create(0xDF26));
    EXPECT_EQ(0xDF26u, menu.AppendItem(L"First", L"run first", 0));
    EXPECT_EQ(0xDF27u, menu.AppendItem(L"Second", nullptr, 0));
    // A given identifier leaves the count alone.
    EXPECT_EQ(0xDF00u, menu.AppendItem(L"Given", L"run given", 0xDF00));
    menu.failCopies = true;
    EXPECT_EQ(0u, menu.AppendItem(L"Lost", L"run lost", 0));
    EXPECT_EQ(0u, menu.AppendItem(L"Lost given", L"run", 0xDF01));
    menu.failCopies = false;
    EXPECT_EQ(0xDF28u, menu.AppendItem(L"Third", L"run third", 0));

    wxMenu* shown = menu.GetMenu();
    ASSERT_EQ(4u, shown->GetMenuItemCount());
    EXPECT_EQ(L"Third", Label(shown, 3));
    EXPECT_EQ(0xDF28u, CommandIdOf(shown->FindItemByPosition(3)->GetId()));
    EXPECT_STREQ(L"run first", menu.FindItemCommand(0xDF26));
    EXPECT_STREQ(L"run given", menu.FindItemCommand(0xDF00));
    EXPECT_EQ(nullptr, menu.FindItemCommand(0xDF27));
    EXPECT_EQ(nullptr, menu.FindItemCommand(0xDF01));

    // A new build starts empty from its own first identifier.
    ASSERT_EQ(1, menu.Create(0));
    EXPECT_EQ(0u, menu.GetMenu()->GetMenuItemCount());
    EXPECT_EQ(0, menu.GetItemRecordCount());
    EXPECT_EQ(nullptr, menu.FindItemCommand(0xDF26));
    EXPECT_EQ(0u, menu.AppendItem(L"Zero", nullptr, 0));
}

TEST_F(PopupMenuTest, AnEmptyTextAppendsNothingAndChecksReachItemsByIdentifierAndPosition)
{
    SetText(8, L"");
    CPopupMenu menu;
    CPopupMenu submenu;
    menu.Create(0x100);
    submenu.Create(0x200);
    EXPECT_EQ(0u, menu.AppendItemById(nullptr, 8, L"never", 0));
    EXPECT_EQ(0, menu.AppendSubMenu(nullptr, 8, &submenu));
    EXPECT_EQ(0u, menu.GetMenu()->GetMenuItemCount());
    EXPECT_EQ(0x100u, menu.GetNextCommandId());

    EXPECT_EQ(0x100u, menu.AppendItemById(nullptr, 1, L"cmd", 0));
    EXPECT_EQ(CStringMgr::GetInstance()->LoadString(1), Label(menu.GetMenu(), 0));
    menu.AppendSeparator();
    EXPECT_EQ(0x200u, submenu.AppendItem(L"Inner", nullptr, 0));
    EXPECT_EQ(1, menu.AppendSubMenu(nullptr, 1, &submenu));
    ASSERT_EQ(3u, menu.GetMenu()->GetMenuItemCount());
    EXPECT_TRUE(menu.GetMenu()->FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(submenu.GetMenu(), menu.GetMenu()->FindItemByPosition(2)->GetSubMenu());

    menu.CheckItem(0x100, 1);
    EXPECT_TRUE(menu.GetMenu()->FindItem(0x100)->IsChecked());
    menu.CheckItemAt(0, 0);
    EXPECT_FALSE(menu.GetMenu()->FindItem(0x100)->IsChecked());
    menu.EnableItem(0x100, 0);
    EXPECT_FALSE(menu.GetMenu()->FindItem(0x100)->IsEnabled());
    menu.EnableItemAt(0, 1);
    EXPECT_TRUE(menu.GetMenu()->FindItem(0x100)->IsEnabled());
    // Items of the submenu are found from the parent by identifier.
    menu.CheckItem(0x200, 1);
    EXPECT_TRUE(submenu.GetMenu()->FindItem(0x200)->IsChecked());
}

TEST_F(PopupMenuTest, RebuildingTheParentLeavesTheSubmenuOwnedByItsOwnMenu)
{
    CPopupMenu parent;
    CPopupMenu submenu;
    parent.Create(1);
    submenu.Create(0x200);
    submenu.AppendItem(L"Inner", L"inner", 0);
    ASSERT_EQ(1, parent.AppendSubMenu(nullptr, 1, &submenu));
    EXPECT_EQ(1u, parent.GetMenu()->GetDetachedSubMenuCount());
    parent.Create(1);
    // The submenu survived and can be filled and attached again.
    EXPECT_EQ(0x201u, submenu.AppendItem(L"More", nullptr, 0));
    EXPECT_EQ(2u, submenu.GetMenu()->GetMenuItemCount());
    EXPECT_EQ(nullptr, submenu.GetMenu()->GetParent());
    EXPECT_EQ(1, parent.AppendSubMenu(nullptr, 1, &submenu));
}

TEST_F(PopupMenuTest, ExtensionItemsComeFromTheStringValuesWithTheirLibrariesLoadedCalledAndClosed)
{
    // Each value kind, named so that the store's order (by name) is the table's; the store gives
    // the names back in capitals.
    SetString(HKEY_CURRENT_USER, kPopupConfig, L"A Accepting", Library("accepting"));
    SetDword(HKEY_CURRENT_USER, kPopupConfig, L"B Count", 5);
    SetString(HKEY_CURRENT_USER, kPopupConfig, L"C Empty", L"");
    SetString(HKEY_CURRENT_USER, kPopupConfig, L"D Missing", L"/nowhere/libmissing.so");
    SetString(HKEY_CURRENT_USER, kPopupConfig, L"E Plain", Library("plain"));
    // Longer than the walk's buffer: skipped, the walk goes on.
    SetString(HKEY_CURRENT_USER, kPopupConfig, L"F Long", std::wstring(2000, L'x'));
    SetString(HKEY_CURRENT_USER, kPopupConfig, L"G Refusing", Library("refusing"));
    const std::wstring label(600, L'L');
    SetText(1, label);

    CRegistryEx key(HKEY_CURRENT_USER, kPopupConfig, 0);
    ASSERT_TRUE(key.IsOpen());
    CPopupMenu menu;
    menu.Create(0xDF26);
    EXPECT_EQ(0xDF29u, menu.AppendExtensionItems(key, 1));

    struct SItem
    {
        uint32_t id;
        std::wstring text;
        std::wstring command;
    };
    const std::wstring cut = label.substr(0, 511);
    const std::vector<SItem> expected = {
        {0xDF26, cut, Library("accepting")},
        {0xDF27, L"D MISSING", L"/nowhere/libmissing.so"},
        {0xDF28, cut, Library("plain")},
        {0xDF29, cut, Library("refusing")},
    };
    wxMenu* shown = menu.GetMenu();
    ASSERT_EQ(expected.size(), shown->GetMenuItemCount());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].id, CommandIdOf(shown->FindItemByPosition(i)->GetId()));
        EXPECT_EQ(expected[i].text, Label(shown, i));
        ASSERT_NE(nullptr, menu.FindItemCommand(expected[i].id));
        EXPECT_EQ(expected[i].command, menu.FindItemCommand(expected[i].id));
    }
    // DllMain (0, 0, 0) where there is one, and each library closed once.
    EXPECT_EQ((std::vector<std::string>{"DllMain 0 0 0", "closed", "closed", "DllMain 0 0 0", "closed"}), TakeLibraryLog());
    for (const char* variant : {"accepting", "plain", "refusing"})
        EXPECT_FALSE(IsLoaded(Library(variant))) << variant;

    // Without a text the loaded library's item is named after its value.
    SetText(1, L"");
    CRegistryEx only(HKEY_LOCAL_MACHINE, kPopupConfig, 1);
    ASSERT_TRUE(only.SetString(L"Named", Library("accepting").c_str()));
    menu.Create(0xDF26);
    EXPECT_EQ(0xDF26u, menu.AppendExtensionItems(only, 1));
    EXPECT_EQ(L"NAMED", Label(menu.GetMenu(), 0));

    // A key without string values appends nothing.
    CRegistryEx none(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\NoExtensions", 1);
    ASSERT_TRUE(none.SetDWORD(L"Only", 1));
    menu.Create(0xDF26);
    EXPECT_EQ(0u, menu.AppendExtensionItems(none, 1));
    EXPECT_EQ(0u, menu.GetMenu()->GetMenuItemCount());
}

TEST_F(PopupMenuTest, ProfileItemsShowTheDescriptionCutAfterEightyCharactersAndRunByName)
{
    const std::wstring eighty(80, L'e');
    const std::wstring eightyOne = std::wstring(77, L'a') + L"bcde";
    CProfile whole(CProfile::kUser, eighty, L"/profiles/Whole.qel");
    CProfile cut(CProfile::kUser, eightyOne, L"/profiles/Cut.qel");
    CProfile empty(CProfile::kFixed, L"", L"/profiles/Empty.qel");
    CPopupMenu menu;
    menu.Create(0xDF28);
    EXPECT_EQ(0xDF2Au, menu.AppendProfileItems({&whole, &cut, &empty}));
    EXPECT_EQ(eighty, Label(menu.GetMenu(), 0));
    EXPECT_EQ(std::wstring(77, L'a') + L"...", Label(menu.GetMenu(), 1));
    ASSERT_FALSE(whole.GetName().empty());
    EXPECT_EQ(whole.GetName(), menu.FindItemCommand(0xDF28));
    EXPECT_EQ(cut.GetName(), menu.FindItemCommand(0xDF29));
    EXPECT_EQ(0u, menu.AppendProfileItems({}));
}
