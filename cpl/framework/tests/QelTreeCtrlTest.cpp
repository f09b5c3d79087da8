// The navigation tree under Xvfb on control trees built from descriptions in the store and a real
// settings model: which entries get items, the check-box images cut from the shipped pictures, clicks
// from xdotool on an item's check box, keys and double clicks, the page shown on a selection change
// (told to the daemon's stand-in on a private bus), and the buttons beside the selected item.
#include "ChildProcess.h"
#include "ControlTreeFixture.h"
#include "EnhClientScope.h"
#include "ImageMgr.h"
#include "Localizer.h"
#include "MessageStubServer.h"
#include "Paths.h"
#include "PlugInTableDouble.h"
#include "PrivateBus.h"
#include "QelCheckBox.h"
#include "QelDialog.h"
#include "QelTreeCtrl.h"
#include "RavlinCplApp.h"
#include "TreeButtons.h"

#include <wx/imaglist.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kCheckBoxType = 2;
constexpr uint32_t kShownWindow = 5;  // a type the framework counts as visible content
constexpr int kBoxA = 0x01000100;
constexpr int kBoxB = 0x01000101;
constexpr int kBoxC = 0x01000102;
constexpr const char kPanelKey[] = "Software\\Qelvaro\\RavlinCpl";

// The tree's owning dialog: records the pages it is given and, as the help dialog, each display.
class CRecordingDialog : public CQelDialog
{
public:
    explicit CRecordingDialog(wxWindow* owner) : CQelDialog(CQelDialog::kSubDialogTemplate, owner) {}
    void OnPageSelected(CQelCtrl* control) override { m_Pages.push_back(control); }
    int Display(int flag) override
    {
        m_Displays.push_back(flag);
        return 1;
    }
    std::vector<CQelCtrl*> m_Pages;
    std::vector<int> m_Displays;
};

class TreeCtrlTest : public ControlTreeTest
{
protected:
    void SetUp() override
    {
        ControlTreeTest::SetUp();
        if (IsSkipped())
            return;
        CQelCtlMgr::s_pControlTypesOverride = &s_TreeTypes;
        m_iUIStyle = GetCplApp().m_nUIStyle;
        m_iTreeOption = GetCplApp().m_nTreeOption;
        m_pSavedImages = CImageMgr::s_pInstance;
        CImageMgr::s_pInstance = nullptr;
        m_pOwner = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(100, 100));
        m_pDialog = new CRecordingDialog(m_pOwner);
        m_pDialog->SetSize(0, 0, 400, 300);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            CQelDialog::s_pRTFHelpDialog = nullptr;
            CQelCtrl::s_pPlugInAPIOverride = nullptr;
            CLocalizer::s_langIdBestLanguageMatch = 0;
            GetCplApp().m_nUIStyle = m_iUIStyle;
            GetCplApp().m_nTreeOption = m_iTreeOption;
            // Controls that are windows of the dialog go before it; the tree only names them.
            m_pManager.reset();
            DestroyTopLevelWindows();
            delete CImageMgr::s_pInstance;
            CImageMgr::s_pInstance = m_pSavedImages;
        }
        ControlTreeTest::TearDown();
    }

    // The shipped index and pictures of the panel in the test's root.
    void ShipPictures()
    {
        namespace fs = std::filesystem;
        const fs::path staged(QEL_STAGED_CPL_DIR);
        const fs::path index = Prepare("/opt/Qelvaro/Ravlin/Cpl/Bitmaps.rc");
        fs::copy_file(staged / "Bitmaps.rc", index, fs::copy_options::overwrite_existing);
        fs::copy(staged / "res", index.parent_path() / "res",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        CImageMgr::GetInstance()->LoadResourceFile(index.string(), index.parent_path().string());
    }
    // The control tree of the description with device values, its values loaded.
    void BuildWith(const std::string& lines, const std::map<int, int>& values = {})
    {
        Describe(lines);
        for (const auto& value : values)
            m_Devices[0][value.first] = value.second;
        std::vector<uint32_t> valid;
        for (const auto& value : values)
            valid.push_back(value.first);
        Build(valid);
        m_pManager->LoadValues(Root());
    }
    // A tree on the dialog in the UI style, its style read from the test root, filled and imaged as
    // the settings dialog does it.
    CQelTreeCtrl* MakeTree(int uiStyle)
    {
        GetCplApp().m_nUIStyle = uiStyle;
        CQelTreeCtrl* tree = new CQelTreeCtrl;
        tree->LoadStyle(Key().get());
        EXPECT_TRUE(tree->Create(m_pDialog, CQelTreeCtrl::kWindowId, wxPoint(0, 0), wxSize(300, 240),
                                 wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT));
        tree->AddItems(Root());
        tree->ExpandInitialItems();
        tree->BuildImageList();
        return tree;
    }
    // The entry of the root's subkey path ("A\\A1").
    CQelCtrlListEntry* Entry(const std::wstring& path)
    {
        CQelCtrl* control = Root();
        size_t start = 0;
        while (control && start <= path.size())
        {
            const size_t end = path.find(L'\\', start);
            control = Child(control, path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
        return dynamic_cast<CQelCtrlListEntry*>(control);
    }
    // The items below item as "text[children]" lines, depth first.
    static std::string Outline(CQelTreeCtrl* tree, const wxTreeItemId& item)
    {
        std::string text;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
        {
            text += tree->GetItemText(child).ToStdString();
            if (tree->ItemHasChildren(child))
                text += "[" + Outline(tree, child) + "]";
            text += " ";
        }
        return text;
    }
    // A point of the tree's client area on the item's check box.
    static wxPoint CheckBoxPoint(CQelTreeCtrl* tree, const wxTreeItemId& item)
    {
        wxRect line;
        EXPECT_TRUE(tree->GetBoundingRect(item, line));
        const int y = line.y + line.height / 2;
        for (int x = 0; x < line.x + line.width; ++x)
        {
            int flags = 0;
            if (tree->HitTest(wxPoint(x, y), flags) == item && (flags & wxTREE_HITTEST_ONITEMICON))
                return wxPoint(x + 3, y);
        }
        ADD_FAILURE() << "no check box on the item's line";
        return wxPoint(0, 0);
    }
    // A key as the toolkit delivers it to the tree: key down, then the character when not handled.
    static void PressKey(wxWindow* window, int code)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.SetEventObject(window);
        if (window->ProcessWindowEvent(down) && !down.GetSkipped())
            return;
        wxKeyEvent character(wxEVT_CHAR);
        character.m_keyCode = code;
        character.SetEventObject(window);
        window->ProcessWindowEvent(character);
    }
    static void Mouse(wxWindow* window, wxEventType type, const wxPoint& point)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetEventObject(window);
        window->ProcessWindowEvent(event);
    }
    // The writes the device received of one setting.
    std::vector<int> WritesOf(int id) const
    {
        std::vector<int> writes;
        for (const auto& write : m_pPrimary->m_Writes)
            if (write.first == id)
                writes.push_back(write.second);
        return writes;
    }

    static std::string Caption(const std::string& path, const std::string& text)
    {
        return TextLine(Sub(path), "_Caption", text);
    }

    // An entry offering settings and help with a check box (A), one whose box is switched off (B), a
    // plain entry with a page window (C), and an entry that is its sub-entry (C\C1).
    static std::string Pages()
    {
        return Control("A", 14, {{"WidgetsToDisplay", 0x3}, {"ActionType", 5}}) + TextLine(Sub("A"), "_Caption", "Alpha") +
               Control("A\\BOX", kCheckBoxType, {{"Ioctl", kBoxA}, {"ConfigFlags", 0x100}}) +
               Control("B", 14, {{"WidgetsToDisplay", 0x2}}) + TextLine(Sub("B"), "_Caption", "Beta") +
               Control("B\\BOX", kCheckBoxType, {{"Ioctl", kBoxB}, {"ConfigFlags", 0x100}, {"Visibility", 0x01}}) +
               Control("C", 14, {{"WidgetsToDisplay", 0x1}, {"ConfigFlags", 0x20}}) + TextLine(Sub("C"), "_Caption", "Gamma") +
               Control("C\\PAGE", kShownWindow) + Control("C\\C1", 14, {{"HelpID", 0x50000001}}) +
               TextLine(Sub("C\\C1"), "_Caption", "Delta") + Control("C\\C1\\PAGE", kShownWindow);
    }

    // The base table and check boxes, with visible controls that have windows.
    static const std::vector<CQelCtlMgr::SControlType> s_TreeTypes;
    wxFrame* m_pOwner = nullptr;
    CRecordingDialog* m_pDialog = nullptr;
    int m_iUIStyle = 2;
    int m_iTreeOption = 0;
    CImageMgr* m_pSavedImages = nullptr;
};

const std::vector<CQelCtlMgr::SControlType> TreeCtrlTest::s_TreeTypes = {
    {kPlain, &MakeForTest<CQelCtrl>},
    {kCombo, &MakeForTest<CQelCtrl>},
    {kShownWindow, &MakeForTest<CWindowCtrlDouble>},
    {kEntry, &MakeForTest<CQelCtrlListEntry>},
    {kCheckBoxType, &MakeForTest<CQelCheckBox>},
};

}  // namespace

TEST_F(TreeCtrlTest, OnlyEntriesWithVisibleContentGetItemsBelowTheHiddenRoot)
{
    BuildWith(Control("A", 14, {{"ConfigFlags", 0x20}}) + Caption("A", "Alpha") + Control("A\\V", kCombo) +
              Control("A\\A1", 14, {{"ConfigFlags", 0x04}}) + Caption("A\\A1", "Alpha one") + Control("A\\A1\\V", kCombo) +
              // Only hidden children, a sub-entry included: no items.
              Control("B", 14) + Caption("B", "Beta") + Control("B\\V", kCombo, {{"Visibility", 0x04}}) +
              Control("B\\B1", 14) + Caption("B\\B1", "Beta one") + Control("B\\B1\\V", kCombo, {{"Visibility", 0x04}}) +
              // Visible by its own flag, without children.
              Control("C", 14, {{"IgnoreVisibility", 1}}) + Caption("C", "Gamma") +
              // A plain control is no visible content, and an entry below a plain control gets no item.
              Control("D", 14) + Caption("D", "Delta") + Control("D\\P", kPlain) +
              Control("E", kPlain) + Control("E\\E1", 14) + Caption("E\\E1", "Epsilon") + Control("E\\E1\\V", kCombo));
    CQelTreeCtrl* tree = MakeTree(2);
    const wxTreeItemId root = tree->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ("TVI_ROOT", tree->GetItemText(root));
    EXPECT_EQ(nullptr, tree->GetItemControl(root));
    EXPECT_EQ("Alpha[Alpha one ] Gamma ", Outline(tree, root));

    // Each item holds its entry and the entry knows its item; 0x04 and 0x20 expand after filling.
    CQelCtrlListEntry* alpha = Entry(L"A");
    CQelCtrlListEntry* alphaOne = Entry(L"A\\A1");
    ASSERT_TRUE(alpha && alphaOne);
    const wxTreeItemId alphaItem = CQelTreeCtrl::ItemOf(alpha);
    ASSERT_TRUE(alphaItem.IsOk());
    EXPECT_EQ(alpha, tree->GetItemControl(alphaItem));
    EXPECT_EQ(alphaOne, tree->GetItemControl(CQelTreeCtrl::ItemOf(alphaOne)));
    EXPECT_FALSE(CQelTreeCtrl::ItemOf(Entry(L"B")).IsOk());
    EXPECT_FALSE(CQelTreeCtrl::ItemOf(Entry(L"B\\B1")).IsOk());
    EXPECT_EQ((std::vector<wxTreeItemId>{alphaItem, CQelTreeCtrl::ItemOf(alphaOne)}), tree->m_aExpandItems);
    EXPECT_TRUE(tree->IsExpanded(alphaItem));
    // Outside the tree styles: no check boxes and no image list.
    EXPECT_EQ(0, tree->m_bHasCheckboxes);
    EXPECT_EQ(nullptr, tree->GetImageList());

    EXPECT_EQ(1, tree->ExpandItem(alphaItem, 1));
    EXPECT_FALSE(tree->IsExpanded(alphaItem));
    EXPECT_EQ(1, tree->ExpandItem(alphaItem, 3));
    EXPECT_TRUE(tree->IsExpanded(alphaItem));
    EXPECT_EQ(0, tree->ExpandItem(alphaItem, 4));
    EXPECT_EQ(0, tree->ExpandItem(wxTreeItemId(), 2));
}

TEST_F(TreeCtrlTest, EmptyDescriptionGivesOnlyTheRoot)
{
    BuildWith("");
    CQelTreeCtrl* tree = MakeTree(8);
    EXPECT_EQ("", Outline(tree, tree->GetRootItem()));
    EXPECT_EQ(0, tree->ShowItemHelp());
    EXPECT_EQ(1, tree->IsItemEnabled(tree->GetRootItem()));
    EXPECT_EQ(0, tree->ToggleItemCheckBox(tree->GetRootItem()));
    EXPECT_NE(nullptr, tree->GetImageList());
}

TEST_F(TreeCtrlTest, CheckBoxImagesAreCutFromTheShippedPicturesInTheTreeStyles)
{
    ShipPictures();
    wxBitmap checked;
    ASSERT_EQ(1, CImageMgr::GetInstance()->LoadImage(1938, checked));
    const wxImage checkedPart = checked.GetSubBitmap(wxRect(3, 3, checked.GetWidth() - 3, checked.GetHeight() - 3)).ConvertToImage();
    // The image's colour at each pixel, as one text for comparing.
    const auto pixels = [](const wxImage& image) {
        std::string text;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                text += std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
                        std::to_string(image.HasAlpha() ? image.GetAlpha(x, y) : 255) + " ";
        return text;
    };

    struct SCase
    {
        int uiStyle;
        const char* checkboxWidget;  // none: the default list
        uint32_t hasCheckboxes;
        bool imageList;
        int imageOfChecked;          // the list image that equals picture 1938's part; -1 none
    };
    const SCase cases[] = {
        {8, nullptr, 1, true, 3},
        {9, "16 0 1935 1936 1937 1938 1939 1940 1971 1972 1973 1974 1975", 1, true, 3},  // 13 numbers: default
        {13, "16 0 1938 1935 1935 1935 1935 1935 1935 1935 1935 1935 1935 1935", 1, true, 0},
        {8, nullptr, 0, false, -1},
        {2, nullptr, 1, false, -1},
        {12, nullptr, 1, false, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.uiStyle);
        std::string lines = DwordLine(Sub(""), "TreeHasCheckboxes", c.hasCheckboxes) + Control("A", 14) + Caption("A", "Alpha") +
                            Control("A\\BOX", kCheckBoxType, {{"Ioctl", kBoxA}, {"ConfigFlags", 0x100}}) +
                            Control("B", 14, {{"IgnoreVisibility", 1}}) + Caption("B", "Beta");
        if (c.checkboxWidget)
            lines += TextLine(Sub(""), "CheckboxWidget", c.checkboxWidget);
        BuildWith(lines, {{kBoxA, 1}});
        CQelTreeCtrl* tree = MakeTree(c.uiStyle);
        wxImageList* list = tree->GetImageList();
        ASSERT_EQ(c.imageList, list != nullptr);
        if (list)
        {
            ASSERT_EQ(CQelTreeCtrl::kImageCount, list->GetImageCount());
            EXPECT_EQ(wxSize(16, 16), list->GetSize());
            EXPECT_EQ(pixels(checkedPart), pixels(list->GetBitmap(c.imageOfChecked).ConvertToImage()));
            // The last image is the empty one: nothing but transparent pixels.
            const wxImage empty = list->GetBitmap(CQelTreeCtrl::kNoCheckBoxImage).ConvertToImage();
            int opaque = 0;
            for (int y = 0; y < empty.GetHeight(); ++y)
                for (int x = 0; x < empty.GetWidth(); ++x)
                    opaque += empty.HasAlpha() && empty.GetAlpha(x, y) == 0 ? 0 : 1;
            EXPECT_EQ(0, opaque);
            // A checked, enabled box shows state 3; an item without a box the empty image.
            EXPECT_EQ(3, tree->GetItemImage(CQelTreeCtrl::ItemOf(Entry(L"A"))));
            EXPECT_EQ(CQelTreeCtrl::kNoCheckBoxImage, tree->GetItemImage(CQelTreeCtrl::ItemOf(Entry(L"B"))));
        }
        m_pDialog->DestroyChildren();
        m_pManager.reset();
        m_pSettings.reset();
    }
}

TEST_F(TreeCtrlTest, MissingPicturesGiveEmptyImagesAndTheDefaultSize)
{
    // No index at all, and a list naming pictures that do not exist.
    BuildWith(Control("A", 14) + Caption("A", "Alpha") +
              Control("A\\BOX", kCheckBoxType, {{"Ioctl", kBoxA}, {"ConfigFlags", 0x100}}));
    CQelTreeCtrl* tree = MakeTree(8);
    wxImageList* list = tree->GetImageList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(CQelTreeCtrl::kImageCount, list->GetImageCount());
    EXPECT_EQ(wxSize(16, 16), list->GetSize());
    const wxImage image = list->GetBitmap(2).ConvertToImage();
    EXPECT_TRUE(image.HasAlpha() && image.GetAlpha(8, 8) == 0);
    // The buttons without their pictures: empty, and painted without harm.
    QelTreeCtrlHelpButton help(tree);
    EXPECT_FALSE(help.m_bmpNormal.IsOk());
    help.Show();
    help.Refresh();
    PumpGuiEvents();
}

TEST_F(TreeCtrlTest, CheckStatesImagesAndEnablingFollowTheBoxAndTheTreeOption)
{
    ShipPictures();
    BuildWith(Control("A", 14) + Caption("A", "Alpha") +
              Control("A\\BOX", kCheckBoxType, {{"Ioctl", kBoxA}, {"ConfigFlags", 0x100}}) +
              Control("B", 14) + Caption("B", "Beta") +
              Control("B\\BOX", kCheckBoxType, {{"Ioctl", kBoxB}, {"ConfigFlags", 0x100}}) +
              Control("C", 14) + Caption("C", "Gamma") +
              Control("C\\BOX", kCheckBoxType, {{"Ioctl", kBoxC}, {"ConfigFlags", 0x100}, {"Visibility", 0x01}}) +
              Control("D", 14, {{"IgnoreVisibility", 1}}) + Caption("D", "Delta"),
              {{kBoxA, 0}, {kBoxB, 1}, {kBoxC, 0}});
    CQelTreeCtrl* tree = MakeTree(8);
    struct SCase
    {
        const wchar_t* entry;
        int state;
        int enabledWithoutOption;
        int enabledWithOption;
    };
    const SCase cases[] = {
        {L"A", CQelTreeCtrl::kCheckUnchecked, 0, 1},
        {L"B", CQelTreeCtrl::kCheckChecked, 1, 1},
        {L"C", CQelTreeCtrl::kCheckDisabledUnchecked, 0, 0},
        {L"D", CQelTreeCtrl::kCheckDisabledUnchecked, 1, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.entry, c.entry + 1));
        const wxTreeItemId item = CQelTreeCtrl::ItemOf(Entry(c.entry));
        ASSERT_TRUE(item.IsOk());
        EXPECT_EQ(c.state, tree->GetCheckState(item));
        GetCplApp().m_nTreeOption = 0;
        EXPECT_EQ(c.enabledWithoutOption, tree->IsItemEnabled(item));
        GetCplApp().m_nTreeOption = 1;
        EXPECT_EQ(c.enabledWithOption, tree->IsItemEnabled(item));
    }
    // The disabled box keeps its value; a checked disabled box is state 1.
    const wxTreeItemId gamma = CQelTreeCtrl::ItemOf(Entry(L"C"));
    EXPECT_EQ(0, tree->ToggleItemCheckBox(gamma));
    tree->GetItemCheckBox(gamma)->Value() = 1;
    EXPECT_EQ(CQelTreeCtrl::kCheckDisabledChecked, tree->GetCheckState(gamma));

    // A right-to-left language takes the second set of images.
    CLocalizer::s_langIdBestLanguageMatch = 1025;
    tree->RefreshItemImages();
    EXPECT_EQ(2 + 6, tree->GetItemImage(CQelTreeCtrl::ItemOf(Entry(L"A"))));
    EXPECT_EQ(1 + 6, tree->GetItemImage(gamma));
    EXPECT_EQ(CQelTreeCtrl::kNoCheckBoxImage, tree->GetItemImage(CQelTreeCtrl::ItemOf(Entry(L"D"))));
}

TEST_F(TreeCtrlTest, ClickOnACheckBoxChecksAnEnabledBoxAndSelectsTheItem)
{
    std::string why;
    if (FindProgram("xdotool").empty())
        GTEST_SKIP() << "no xdotool";
    ShipPictures();
    BuildWith(Pages(), {{kBoxA, 0}, {kBoxB, 0}});
    CQelTreeCtrl* tree = MakeTree(8);
    m_pDialog->Show();
    m_pDialog->Raise();
    ASSERT_TRUE(PumpGuiUntil([&] { return tree->IsShownOnScreen(); }));
    PumpGuiFor(200);

    const auto click = [&](const wxTreeItemId& item) {
        const wxPoint screen = tree->ClientToScreen(CheckBoxPoint(tree, item));
        std::string output;
        ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "mousemove", std::to_string(screen.x), std::to_string(screen.y),
                                 "click", "1"},
                                &output))
            << output;
    };
    // The enabled box: checked, stored, selected and shown as image 3.
    const wxTreeItemId alpha = CQelTreeCtrl::ItemOf(Entry(L"A"));
    const wxTreeItemId beta = CQelTreeCtrl::ItemOf(Entry(L"B"));
    click(alpha);
    ASSERT_TRUE(PumpGuiUntil([&] { return tree->GetSelection() == alpha; }));
    EXPECT_EQ(1, tree->GetItemCheckBox(alpha)->Value());
    EXPECT_EQ(1u, tree->GetItemCheckBox(alpha)->m_dwTreeState);
    EXPECT_EQ(std::vector<int>{1}, WritesOf(kBoxA));
    EXPECT_EQ(3, tree->GetItemImage(alpha));

    // The disabled box: only selected.
    click(beta);
    ASSERT_TRUE(PumpGuiUntil([&] { return tree->GetSelection() == beta; }));
    EXPECT_EQ(0, tree->GetItemCheckBox(beta)->Value());
    EXPECT_TRUE(WritesOf(kBoxB).empty());
    EXPECT_EQ(0, tree->GetItemImage(beta));

    // Space toggles the selected item's box back; on an item without a box it does nothing.
    tree->SelectItem(alpha);
    PressKey(tree, WXK_SPACE);
    EXPECT_EQ(0, tree->GetItemCheckBox(alpha)->Value());
    EXPECT_EQ((std::vector<int>{1, 0}), WritesOf(kBoxA));
    EXPECT_EQ(2, tree->GetItemImage(alpha));
    const wxTreeItemId gamma = CQelTreeCtrl::ItemOf(Entry(L"C"));
    tree->SelectItem(gamma);
    PressKey(tree, WXK_SPACE);
    EXPECT_EQ(gamma, tree->GetSelection());
    EXPECT_EQ(2u, m_pPrimary->m_Writes.size());
}

TEST_F(TreeCtrlTest, DoubleClickActivatesAnEnabledEntryThatOffersSettings)
{
    CPlugInTableDouble table;
    CQelCtrl::s_pPlugInAPIOverride = &table;
    BuildWith(Pages(), {{kBoxA, 1}, {kBoxB, 1}});
    CQelTreeCtrl* tree = MakeTree(9);
    m_pDialog->Show();
    PumpGuiEvents();
    const auto textPoint = [&](const wxTreeItemId& item) {
        wxRect text;
        EXPECT_TRUE(tree->GetBoundingRect(item, text, true));
        return wxPoint(text.x + text.width / 2, text.y + text.height / 2);
    };
    const wxTreeItemId alpha = CQelTreeCtrl::ItemOf(Entry(L"A"));
    const wxTreeItemId beta = CQelTreeCtrl::ItemOf(Entry(L"B"));
    const wxTreeItemId gamma = CQelTreeCtrl::ItemOf(Entry(L"C"));

    // A: ActionType 5 with its box checked: the plug-in's configuration on the tree's dialog.
    Mouse(tree, wxEVT_LEFT_DCLICK, textPoint(alpha));
    EXPECT_EQ(alpha, tree->GetSelection());
    ASSERT_EQ(1u, table.m_Calls.size());
    EXPECT_EQ(0u, table.m_Calls[0].find("ConfigurePlugIn"));
    EXPECT_NE(std::string::npos, table.m_Calls[0].find(std::to_string(reinterpret_cast<uintptr_t>(m_pDialog))));
    // B: its box is switched off, so it is not enabled; C offers no settings.
    Mouse(tree, wxEVT_LEFT_DCLICK, textPoint(beta));
    Mouse(tree, wxEVT_LEFT_DCLICK, textPoint(gamma));
    EXPECT_EQ(gamma, tree->GetSelection());
    EXPECT_EQ(1u, table.m_Calls.size());
    // Unchecked A is enabled only with the tree option.
    tree->GetItemCheckBox(alpha)->Value() = 0;
    Mouse(tree, wxEVT_LEFT_DCLICK, textPoint(alpha));
    EXPECT_EQ(1u, table.m_Calls.size());
    GetCplApp().m_nTreeOption = 1;
    Mouse(tree, wxEVT_LEFT_DCLICK, textPoint(alpha));
    EXPECT_EQ(2u, table.m_Calls.size());

    // F1 in the tree styles runs the help of an entry offering it, with the tree's dialog.
    auto* help = new CRecordingDialog(nullptr);
    CQelDialog::s_pRTFHelpDialog = help;
    tree->SelectItem(beta);
    PressKey(tree, WXK_F1);
    EXPECT_TRUE(help->m_Displays.empty());
    tree->SelectItem(gamma);
    PressKey(tree, WXK_F1);
    EXPECT_EQ((std::vector<int>{1, 0}), help->m_Displays);
    // ShowItemHelp runs any selected entry's help.
    tree->SelectItem(beta);
    EXPECT_EQ(1, tree->ShowItemHelp());
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), help->m_Displays);
}

TEST_F(TreeCtrlTest, OutsideTheTreeStylesTheToolkitHandlesClicksAndKeysButF1RunsTheHelp)
{
    CPlugInTableDouble table;
    CQelCtrl::s_pPlugInAPIOverride = &table;
    auto* help = new CRecordingDialog(nullptr);
    CQelDialog::s_pRTFHelpDialog = help;
    BuildWith(Pages(), {{kBoxA, 0}, {kBoxB, 0}});
    CQelTreeCtrl* tree = MakeTree(2);
    m_pDialog->Show();
    PumpGuiEvents();
    const wxTreeItemId alpha = CQelTreeCtrl::ItemOf(Entry(L"A"));
    const wxTreeItemId gamma = CQelTreeCtrl::ItemOf(Entry(L"C"));
    wxRect text;
    ASSERT_TRUE(tree->GetBoundingRect(gamma, text, true));
    const wxPoint onGamma(text.x + 2, text.y + text.height / 2);

    // The toolkit's click selects and its double click toggles the expansion; no action runs, not
    // even for an entry offering settings.
    ASSERT_TRUE(tree->IsExpanded(gamma));
    Mouse(tree, wxEVT_LEFT_DOWN, onGamma);
    Mouse(tree, wxEVT_LEFT_UP, onGamma);
    EXPECT_EQ(gamma, tree->GetSelection());
    Mouse(tree, wxEVT_LEFT_DCLICK, onGamma);
    EXPECT_FALSE(tree->IsExpanded(gamma));
    ASSERT_TRUE(tree->GetBoundingRect(alpha, text, true));
    const wxPoint onAlpha(text.x + 2, text.y + text.height / 2);
    Mouse(tree, wxEVT_LEFT_DOWN, onAlpha);
    Mouse(tree, wxEVT_LEFT_UP, onAlpha);
    Mouse(tree, wxEVT_LEFT_DCLICK, onAlpha);
    EXPECT_EQ(alpha, tree->GetSelection());
    EXPECT_TRUE(table.m_Calls.empty());
    // Space is the toolkit's; the box stays.
    PressKey(tree, WXK_SPACE);
    EXPECT_EQ(0, tree->GetItemCheckBox(alpha)->Value());
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());

    // F1: the help of an entry offering help (C), with the tree's dialog; none for B.
    tree->SelectItem(CQelTreeCtrl::ItemOf(Entry(L"B")));
    PressKey(tree, WXK_F1);
    EXPECT_TRUE(help->m_Displays.empty());
    tree->SelectItem(gamma);
    help->m_Displays.clear();
    PressKey(tree, WXK_F1);
    EXPECT_EQ((std::vector<int>{1, 0}), help->m_Displays);
    CQelDialog::s_pRTFHelpDialog = nullptr;
}

TEST_F(TreeCtrlTest, SelectionShowsThePageAndTellsTheDaemonWhenItRuns)
{
    Prepare(pszQELVARO_BUS_SOCKET);
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    // A daemon that serves the display, and one whose FindWindow answers 0.
    for (const uint64_t token : {0x1CAFE0001ull, 0ull})
    {
        SCOPED_TRACE(token);
        SMessageStubScript script;
        script.display = std::stoi(CWxXvfbEnvironment::DisplayName().substr(1));
        script.token = token;
        CMessageStubServer daemon;
        ASSERT_TRUE(daemon.Start(bus.Address(), eStubEnh, script, &error)) << error;
        {
            CEnhClientScope client(bus.Address());
            ASSERT_TRUE(client.Ready()) << client.Error();
            auto* help = new CRecordingDialog(nullptr);
            CQelDialog::s_pRTFHelpDialog = help;
            if (!m_pDialog)
                m_pDialog = new CRecordingDialog(m_pOwner);
            BuildWith(Pages(), {{kBoxA, 1}, {kBoxB, 1}});
            m_pManager->CreateControlWindows(Root(), m_pDialog, m_pSettings.get(), 0);
            CQelTreeCtrl* tree = MakeTree(8);
            EXPECT_EQ(token ? 1 : 0, tree->m_bDaemonRunning);
            auto* gammaPage = dynamic_cast<CWindowCtrlDouble*>(Child(Entry(L"C"), L"PAGE"));
            auto* deltaPage = dynamic_cast<CWindowCtrlDouble*>(Child(Entry(L"C\\C1"), L"PAGE"));
            ASSERT_TRUE(gammaPage && deltaPage);

            tree->SelectItem(CQelTreeCtrl::ItemOf(Entry(L"C")));
            EXPECT_TRUE(gammaPage->m_pWindow->IsShown());
            EXPECT_EQ(Entry(L"C"), tree->m_pActiveCtrl);
            // Delta's help kind 5: its help is shown when it is reached, and when the focus comes
            // to the tree from another window.
            tree->SelectItem(CQelTreeCtrl::ItemOf(Entry(L"C\\C1")));
            EXPECT_FALSE(gammaPage->m_pWindow->IsShown());
            EXPECT_TRUE(deltaPage->m_pWindow->IsShown());
            EXPECT_EQ(std::vector<int>{0}, help->m_Displays);
            EXPECT_EQ((std::vector<CQelCtrl*>{Entry(L"C"), Entry(L"C\\C1")}), m_pDialog->m_Pages);
            wxFocusEvent fromNowhere(wxEVT_SET_FOCUS);
            tree->ProcessWindowEvent(fromNowhere);
            wxFocusEvent fromDialog(wxEVT_SET_FOCUS);
            fromDialog.SetWindow(m_pDialog);
            tree->ProcessWindowEvent(fromDialog);
            EXPECT_EQ((std::vector<int>{0, 0}), help->m_Displays);

            // The same item again: only the daemon hears of it.
            wxTreeEvent same(wxEVT_TREE_SEL_CHANGED, tree, tree->GetSelection());
            same.SetOldItem(tree->GetSelection());
            tree->ProcessWindowEvent(same);
            EXPECT_TRUE(deltaPage->m_pWindow->IsShown());
            EXPECT_EQ(2u, m_pDialog->m_Pages.size());
            CQelDialog::s_pRTFHelpDialog = nullptr;
            m_pManager.reset();
            DestroyTopLevelWindows();
            m_pOwner = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(100, 100));
            m_pDialog = nullptr;
            m_pSettings.reset();
        }
        std::vector<SMessageStubCall> sent = daemon.Calls();
        sent.erase(std::remove(sent.begin(), sent.end(), FindWindowCall()), sent.end());
        EXPECT_EQ(std::vector<SMessageStubCall>(token ? 3 : 0, SendMessageCall(0x8029, 0, 0)), sent);
        daemon.Stop();
    }
}

TEST_F(TreeCtrlTest, ExpandAndSelectSelectsTheExpandedItem)
{
    for (const uint32_t expandAndSelect : {0u, 1u})
    {
        SCOPED_TRACE(expandAndSelect);
        BuildWith(Pages() + DwordLine(kPanelKey, "ExpandAndSelect", expandAndSelect), {{kBoxA, 1}, {kBoxB, 1}});
        CQelTreeCtrl* tree = MakeTree(8);
        const wxTreeItemId gamma = CQelTreeCtrl::ItemOf(Entry(L"C"));
        tree->SelectItem(CQelTreeCtrl::ItemOf(Entry(L"A")));
        tree->Collapse(gamma);
        tree->Expand(gamma);
        EXPECT_EQ(expandAndSelect == 1, tree->GetSelection() == gamma);
        m_pDialog->DestroyChildren();
        m_pManager.reset();
        m_pSettings.reset();
    }
}

TEST_F(TreeCtrlTest, DecoratorPlacesTheHelpButtonRightmostAndTheSettingsButtonBesideIt)
{
    std::string why;
    if (FindProgram("xdotool").empty())
        GTEST_SKIP() << "no xdotool";
    ShipPictures();
    CPlugInTableDouble table;
    CQelCtrl::s_pPlugInAPIOverride = &table;
    auto* help = new CRecordingDialog(nullptr);
    CQelDialog::s_pRTFHelpDialog = help;
    BuildWith(Pages(), {{kBoxA, 1}, {kBoxB, 1}});
    CQelTreeCtrl* tree = MakeTree(8);
    auto* helpButton = new QelTreeCtrlHelpButton(tree);
    auto* settingsButton = new QelTreeCtrlSettingsButton(tree);
    ASSERT_TRUE(helpButton->m_bmpNormal.IsOk() && helpButton->m_bmpHot.IsOk());
    ASSERT_TRUE(settingsButton->m_bmpNormal.IsOk() && settingsButton->m_bmpHot.IsOk());
    EXPECT_EQ(wxSize(16, 16), helpButton->GetMinSize());
    helpButton->SetSize(16, 16);
    settingsButton->SetSize(16, 16);
    QelTreeCtrlButtonDecorator decorator;
    decorator.AddButton(helpButton);
    decorator.AddButton(settingsButton);
    decorator.AddButton(nullptr);
    EXPECT_EQ(2u, decorator.m_aButtons.size());
    EXPECT_FALSE(helpButton->IsShown());
    decorator.Attach(tree);
    m_pDialog->Show();
    ASSERT_TRUE(PumpGuiUntil([&] { return tree->IsShownOnScreen(); }));

    const wxTreeItemId alpha = CQelTreeCtrl::ItemOf(Entry(L"A"));
    tree->SelectItem(alpha);
    wxRect line;
    ASSERT_TRUE(tree->GetBoundingRect(alpha, line));
    ASSERT_TRUE(helpButton->IsShown() && settingsButton->IsShown());
    EXPECT_EQ(wxPoint(line.width - 16, line.y + (line.height - 16) / 2), helpButton->GetPosition());
    EXPECT_EQ(wxPoint(line.width - 32, line.y + (line.height - 16) / 2), settingsButton->GetPosition());

    // The pointer over the settings button makes it hot and leaving makes it cold again; its click
    // opens the entry's settings.
    PumpGuiFor(200);
    const wxPoint over = settingsButton->ClientToScreen(wxPoint(8, 8));
    std::string output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "mousemove", std::to_string(over.x), std::to_string(over.y)}, &output))
        << output;
    ASSERT_TRUE(PumpGuiUntil([&] { return settingsButton->m_bHot; }));
    const wxPoint away = tree->ClientToScreen(wxPoint(5, 200));
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "mousemove", std::to_string(away.x), std::to_string(away.y)}, &output))
        << output;
    ASSERT_TRUE(PumpGuiUntil([&] { return !settingsButton->m_bHot; }, 5000));
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "mousemove", std::to_string(over.x), std::to_string(over.y), "click", "1"}, &output)) << output;
    ASSERT_TRUE(PumpGuiUntil([&] { return table.m_Calls.size() == 1; }));
    // The help button: the entry's help with the tree as the window, so no dialog's pane.
    helpButton->OnClick();
    EXPECT_EQ(std::vector<int>{1}, help->m_Displays);

    // Gamma offers no settings: the settings button hides; the help button stays.
    const wxTreeItemId gamma = CQelTreeCtrl::ItemOf(Entry(L"C"));
    tree->SelectItem(gamma);
    ASSERT_TRUE(tree->GetBoundingRect(gamma, line));
    EXPECT_FALSE(settingsButton->IsShown());
    EXPECT_TRUE(helpButton->IsShown());
    EXPECT_EQ(wxPoint(line.width - 16, line.y + (line.height - 16) / 2), helpButton->GetPosition());

    // B's box is off: its settings button shows but is not active, so it never turns hot.
    tree->SelectItem(CQelTreeCtrl::ItemOf(Entry(L"B")));
    EXPECT_TRUE(settingsButton->IsShown());
    EXPECT_FALSE(settingsButton->IsActive());
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    settingsButton->m_bHot = false;
    settingsButton->ProcessWindowEvent(enter);
    EXPECT_FALSE(settingsButton->m_bHot);
    CQelDialog::s_pRTFHelpDialog = nullptr;
}
