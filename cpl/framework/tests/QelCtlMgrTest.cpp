// The control manager over descriptions in the store: the factory's table, the order and visibility
// of a level's controls, the dependency texts and the links they make, sub-dialogs and the geometry
// override, the value passes on a real settings model, and the windows' creation, showing and tab
// order under Xvfb.
#include "ControlTreeFixture.h"
#include "QelDialog.h"
#include "RavlinCplApp.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace
{
std::string Text(const RECT& rect)
{
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) + " " +
           std::to_string(rect.bottom);
}

std::string ClassName(const CQelCtrl& control)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(control).name(), nullptr, nullptr, &status);
    const std::string result = status == 0 && name ? name : typeid(control).name();
    std::free(name);
    return result;
}

// Settings the device double supports.
constexpr uint32_t kA = 0x01000101;
constexpr uint32_t kB = 0x01000102;
constexpr uint32_t kC = 0x01000103;
constexpr uint32_t kD = 0x01000104;
constexpr uint32_t kE = 0x01000105;
constexpr uint32_t kF = 0x01000106;
constexpr uint32_t kG = 0x01000107;
// One the device lacks.
constexpr uint32_t kMissing = 0x01000108;

using CtlMgrTest = ControlTreeTest;

// Each type makes the class listed here once the table has a maker for it; until then it makes
// nothing, as does any type that is not listed.
TEST_F(CtlMgrTest, FactoryMakesEachTypesClassOrNothing)
{
    CQelCtlMgr::s_pControlTypesOverride = nullptr;
    const std::map<uint32_t, std::string> classes = {
        {1, "CQelButton"},           {2, "CQelCheckBox"},           {3, "CQelComboBox"},
        {6, "CQelGroupBox"},         {8, "CQelListBox"},            {10, "CQelRadioButton"},
        {11, "CQelSlider"},          {12, "CQelStatic"},            {14, "CQelCtrlListEntry"},
        {15, "CQelWarningSlider"},   {16, "CQelEdgeZoneCtrl"},      {19, "CQelBitmap"},
        {20, "CQelEdgeZoneVertCtrl"}, {21, "CQelScrollZoneCtrl"},   {22, "CQelScrollZoneVertCtrl"},
        {23, "CQelTapCornerZoneCtrl"}, {25, "CQelRoundEdgeZoneCtrl"}, {26, "CQelRoundScrollZoneCtrl"},
        {27, "CQelRoundCornerZoneCtrl"}, {28, "CQelIcon"},          {30, "CQelStaticLink"},
        {34, "CQelOriginationZone"}, {35, "CQelEdgeRegionZone"},    {40, "CQelCornerZoneCtrl"},
    };
    std::string lines;
    const uint32_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                              23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 48, 0xFFFFFFFF};
    for (uint32_t type : types)
        lines += Control("T" + std::to_string(type), type);
    Describe(lines);
    // The vertical zone pictures exist only for devices with the vertical strip capability.
    m_Devices[0][0x10000148] = 1;
    Build();
    // The table lists exactly the types that make a class.
    std::map<uint32_t, bool> listed;
    for (const CQelCtlMgr::SControlType& row : CQelCtlMgr::ControlTypes())
        listed[row.dwType] = true;
    EXPECT_EQ(classes.size(), listed.size());
    size_t made = 0;
    for (uint32_t type : types)
    {
        const auto expected = classes.find(type);
        EXPECT_EQ(expected != classes.end(), listed.count(type) != 0) << type;
        std::unique_ptr<CQelCtrl> control(m_pManager->CreateControl(Root(), (L"T" + std::to_wstring(type)).c_str()));
        if (!CQelCtlMgr::MakerOf(type))
        {
            EXPECT_EQ(nullptr, control) << type;
            continue;
        }
        ++made;
        ASSERT_NE(nullptr, control) << type;
        ASSERT_NE(expected, classes.end()) << type;
        EXPECT_EQ(expected->second, ClassName(*control)) << type;
        EXPECT_EQ(type, control->m_dwType);
        EXPECT_EQ(Root(), control->m_pParent);
        EXPECT_EQ(m_pManager.get(), control->m_pManager);
    }
    // The list entries, texts, frames, pictures, icons, links, combo and list boxes, buttons, check
    // boxes, radio buttons and sliders at least.
    EXPECT_GE(made, 13u);
    // The built tree holds the made controls, in the store's order of their keys.
    EXPECT_EQ(static_cast<int32_t>(made), Root()->m_Children.GetCount());
}

TEST_F(CtlMgrTest, LevelOrdersEntriesThenWindowControlsThenOthers)
{
    Describe(
        // Entries: by "TreeOrder" unsigned, then by name, a name before its continuation (which
        // the store enumerates first).
        Control("ITEM2", kEntry, {{"TreeOrder", 2}}) + Control("ITEM", kEntry, {{"TreeOrder", 2}}) +
        Control("ALAST", kEntry) + Control("ZFIRST", kEntry, {{"TreeOrder", 0}}) +
        Control("BIG", kEntry, {{"TreeOrder", 0x80000000}}) +
        // Window controls: by "Tab stop index" unsigned; none given is -1.
        Control("W5", kWindow, {{"Tab stop index", 5}}) + Control("WNONE", kWindow) +
        Control("W1", kWindow, {{"Tab stop index", 1}}) + Control("W600", kWindow, {{"Tab stop index", 9}, {"Tab stop index600", 0}}) +
        // Others: the store's order.
        Control("PB", kPlain) + Control("PA", kPlain));
    Build();
    EXPECT_EQ((std::vector<std::wstring>{L"ZFIRST", L"ITEM", L"ITEM2", L"BIG", L"ALAST", L"W600", L"W1", L"W5", L"WNONE",
                                         L"PA", L"PB"}),
              Names(Root()));
}

TEST_F(CtlMgrTest, VisibilityBitsChooseAndMarkTheControlsBuilt)
{
    Describe(
        // Left out unless told to be built; what lies below is not visited.
        Control("SKIP", kEntry, {{"Visibility", 0x08}}) + Control("SKIP\\BELOW", kPlain, {{"Ioctl", kA}}) +
        Control("KEEP", kEntry, {{"Visibility", 0x08}, {"IgnoreVisibility", 1}}) +
        // A hidden subtree, through an entry and through a combo box to their children.
        Control("HID", kEntry, {{"Visibility", 0x10}}) + Control("HID\\SUB", kEntry) +
        Control("HID\\SUB\\LEAF", kPlain) + Control("HID\\COMBO", kCombo) + Control("HID\\COMBO\\ITEM", kPlain) +
        // Children of a valueless parent take 1 (entries 2), whatever they say.
        Control("NOVAL", kEntry, {{"Visibility", 0x02}}) + Control("NOVAL\\P", kPlain, {{"Visibility", 0x44}}) +
        Control("NOVAL\\E", kEntry, {{"Visibility", 0x08}, {"IgnoreVisibility", 1}}) +
        // Neither an unknown type nor an unsupported control is built, nor anything below them.
        Control("UNKNOWN", 99) + Control("UNKNOWN\\BELOW", kPlain, {{"Ioctl", kB}}) +
        Control("UNSUPPORTED", kEntry, {{"Ioctl", kMissing}}) + Control("UNSUPPORTED\\BELOW", kPlain, {{"Ioctl", kC}}) +
        // A plain control's subkeys are not visited either.
        Control("PLAIN", kPlain) + Control("PLAIN\\BELOW", kPlain, {{"Ioctl", kD}}));
    Build({kA, kB, kC, kD});
    EXPECT_EQ((std::vector<std::wstring>{L"HID", L"KEEP", L"NOVAL", L"PLAIN"}), Names(Root()));
    for (uint32_t id : {kA, kB, kC, kD})
        EXPECT_EQ(nullptr, m_pManager->FindControl(id)) << std::hex << id;

    CQelCtrl* hidden = Child(Root(), L"HID");
    CQelCtrl* sub = Child(hidden, L"SUB");
    CQelCtrl* combo = Child(hidden, L"COMBO");
    ASSERT_TRUE(sub && combo);
    for (CQelCtrl* control : {hidden, sub, Child(sub, L"LEAF"), combo, Child(combo, L"ITEM")})
    {
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(0x10u, control->m_dwVisibility) << control->m_Record.m_strKeyName;
    }
    CQelCtrl* valueless = Child(Root(), L"NOVAL");
    EXPECT_EQ(1u, Child(valueless, L"P")->m_dwVisibility);
    EXPECT_EQ(2u, Child(valueless, L"E")->m_dwVisibility);
    EXPECT_EQ(0x08u, Child(Root(), L"KEEP")->m_dwVisibility);
}

TEST_F(CtlMgrTest, VideoFilesGatherUpwardUnlessHidden)
{
    std::string lines = Control("PAGE", kEntry) + Control("PAGE\\A", kPlain) + Control("PAGE\\HIDDEN", kPlain, {{"Visibility", 0x04}}) +
                        Control("PAGE\\OWN", kPlain, {{"Visibility", 0x40}}) + Control("PAGE\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}});
    lines += TextLine(Sub("PAGE"), "VideoFiles", "page.avi") + TextLine(Sub("PAGE\\A"), "VideoFiles", "a.avi") +
             TextLine(Sub("PAGE\\HIDDEN"), "VideoFiles", "hidden.avi") + TextLine(Sub("PAGE\\OWN"), "VideoFiles", "own.avi") +
             TextLine(Sub("PAGE\\DLG"), "VideoFiles", "dialog.avi");
    Describe(lines);
    Build();
    // The entry's own, its children's in their order, then the sub-dialog's.
    const std::vector<std::wstring> page = {L"page.avi", L"a.avi", L"dialog.avi"};
    EXPECT_EQ(page, Child(Root(), L"PAGE")->m_VideoFiles);
    EXPECT_EQ(page, Root()->m_VideoFiles);
}

TEST_F(CtlMgrTest, DependencyTextsGiveLinksAndGroups)
{
    struct SGroup
    {
        uint32_t op;
        std::vector<uint32_t> ids;
    };
    struct SCase
    {
        const wchar_t* text;
        int mode;
        std::vector<uint32_t> plain;
        std::vector<SGroup> groups;
        std::vector<uint32_t> prm;
    };
    const uint32_t AND = CQelCtrl::kOperatorAnd, OR = CQelCtrl::kOperatorOr, NOT = CQelCtrl::kOperatorNot;
    const SCase cases[] = {
        {L"101 AND 102 0x67 OR 104", 0, {101}, {{AND, {102, 103}}, {OR, {104}}}, {}},
        // Operators are upper case only; a word that is no number reads as 0.
        {L"and 5", 0, {0, 5}, {}, {}},
        {L"  7   NOT  010 x9  ", 0, {7}, {{NOT, {8, 0}}}, {}},
        {L"AND", 0, {}, {{AND, {}}}, {}},
        {L"AND OR 4", 0, {}, {{AND, {}}, {OR, {4}}}, {}},
        {L"", 0, {}, {}, {}},
        {L"   ", 0, {}, {}, {}},
        {L"0xFFFFFFFF 12abc", 0, {0xFFFFFFFF, 12}, {}, {}},
        // PrmActionDep: what precedes the first operator is ignored; every operator alike.
        {L"1 2 OR 3 AND 4 NOT 5", 1, {}, {}, {3, 4, 5}},
        {L"1 2", 1, {}, {}, {}},
    };
    Describe("");
    Open(0);
    for (const SCase& c : cases)
    {
        CQelCtlMgr manager(kTestRootW);
        CQelCtrl control(nullptr, &manager);
        manager.ParseDependencies(c.text, &control, c.mode);
        std::vector<uint32_t> plain;
        for (const auto& entry : manager.m_PlainDependencies)
            plain.push_back(entry.second);
        EXPECT_EQ(c.plain, plain) << c.text;
        ASSERT_EQ(c.groups.size(), control.m_DependencyGroups.size()) << c.text;
        std::vector<uint32_t> grouped;
        for (size_t i = 0; i < c.groups.size(); ++i)
        {
            EXPECT_EQ(c.groups[i].op, control.m_DependencyGroups[i].m_dwOperator) << c.text;
            EXPECT_EQ(c.groups[i].ids, control.m_DependencyGroups[i].m_Ids) << c.text;
            grouped.insert(grouped.end(), c.groups[i].ids.begin(), c.groups[i].ids.end());
        }
        std::vector<uint32_t> groupEntries;
        for (const auto& entry : manager.m_GroupDependencies)
            groupEntries.push_back(entry.second);
        EXPECT_EQ(grouped, groupEntries) << c.text;
        EXPECT_EQ(c.prm, control.m_PrmActionDepIds) << c.text;
        std::vector<uint32_t> prmEntries;
        for (const auto& entry : manager.m_PrmActionDependencies)
            prmEntries.push_back(entry.second);
        EXPECT_EQ(c.prm, prmEntries) << c.text;
    }
}

TEST_F(CtlMgrTest, LinksGoToTheFirstControlOfAnIdentifierWithinItsManager)
{
    std::string lines = Control("A1", kPlain, {{"Ioctl", kA}}) + Control("A2", kPlain, {{"Ioctl", kA}}) +
                        Control("B", kPlain, {{"Ioctl", kB}}) + Control("NONE", kPlain) + Control("NONE2", kPlain) +
                        Control("USER", kPlain);
    lines += TextLine(Sub("USER"), "Dependencies", std::to_string(kA) + " and OR " + std::to_string(kB) + " 77 NOT " + std::to_string(kA));
    lines += TextLine(Sub("USER"), "PrmActionDep", "9 OR " + std::to_string(kB) + " 78");
    // A second description whose control names the first one's identifiers.
    lines += Control("OTHER", kPlain) + Control("OTHER\\FAR", kPlain);
    lines += TextLine(Sub("OTHER\\FAR"), "Dependencies", std::to_string(kA) + " AND " + std::to_string(kB));
    Describe(lines);
    Build({kA, kB});
    CQelCtrl* a1 = Child(Root(), L"A1");
    CQelCtrl* a2 = Child(Root(), L"A2");
    CQelCtrl* b = Child(Root(), L"B");
    // The store enumerates NONE2 before NONE.
    CQelCtrl* none = Child(Root(), L"NONE2");
    CQelCtrl* user = Child(Root(), L"USER");
    ASSERT_TRUE(a1 && a2 && b && none && user);
    EXPECT_EQ(a1, m_pManager->FindControl(kA));
    EXPECT_EQ(none, m_pManager->FindControl(0));
    // Plain links: kA and "and" (identifier 0, the first control without a setting).
    EXPECT_EQ(std::vector<CQelCtrl*>{user}, a1->m_LinkedCtrls);
    EXPECT_EQ(std::vector<CQelCtrl*>{user}, none->m_LinkedCtrls);
    EXPECT_TRUE(a2->m_LinkedCtrls.empty());
    // Groups: kB and kA; 77 has no control and is dropped, but the group still holds it.
    EXPECT_EQ(std::vector<CQelCtrl*>{user}, b->m_DependentCtrls);
    EXPECT_EQ(std::vector<CQelCtrl*>{user}, a1->m_DependentCtrls);
    ASSERT_EQ(2u, user->m_DependencyGroups.size());
    EXPECT_EQ((std::vector<uint32_t>{kB, 77}), user->m_DependencyGroups[0].m_Ids);
    // PrmActionDep: kB only.
    EXPECT_EQ(std::vector<CQelCtrl*>{user}, b->m_PrmActionDepCtrls);
    EXPECT_TRUE(a1->m_PrmActionDepCtrls.empty());
    EXPECT_EQ((std::vector<uint32_t>{kB, 78}), user->m_PrmActionDepIds);

    // The other description's manager resolves only its own controls.
    CQelCtlMgr other(SubW("OTHER").c_str());
    other.m_pSettings = m_pSettings.get();
    ASSERT_EQ(1, other.BuildControls());
    CQelCtrl* far = Child(other.m_pRoot, L"FAR");
    ASSERT_NE(nullptr, far);
    EXPECT_EQ(nullptr, other.FindControl(kA));
    EXPECT_EQ(std::vector<CQelCtrl*>{user}, a1->m_DependentCtrls);
    EXPECT_TRUE(far->m_LinkedCtrls.empty());
}

class CtlMgrDialogTest : public CtlMgrTest
{
protected:
    void TearDown() override
    {
        CtlMgrTest::TearDown();
        // The top-level windows, the help dialog among them, are gone.
        EXPECT_EQ(nullptr, CQelDialog::s_pRTFHelpDialog);
    }
};

TEST_F(CtlMgrDialogTest, DialogDescriptionsMakeSubDialogsAndOneHelpDialog)
{
    Describe(Control("PAGE", kEntry) + Control("PAGE\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x03}}) +
             Control("HIDDEN", kEntry) + Control("HIDDEN\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}, {"Visibility", 0x04}}) +
             Control("SKIPPED", kEntry) + Control("SKIPPED\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}, {"Visibility", 0x08}}) +
             Control("PLAIN", kEntry) + Control("PLAIN\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 1}}) +
             Control("HELP1", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x10}}) +
             Control("HELP2", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x10}}) +
             Control("HELPHIDDEN", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x10}, {"Visibility", 0x08}}));
    Build();
    // No control for a dialog description.
    EXPECT_EQ((std::vector<std::wstring>{L"HIDDEN", L"PAGE", L"PLAIN", L"SKIPPED"}), Names(Root()));
    CQelCtrl* page = Child(Root(), L"PAGE");
    ASSERT_EQ(1u, m_pManager->m_SubDialogs.size());
    CQelDialog* dialog = m_pManager->m_SubDialogs[0];
    EXPECT_EQ(dialog, page->m_pSubDialog);
    EXPECT_EQ(CQelDialog::kSubDialogTemplate, dialog->m_iTemplateId);
    EXPECT_EQ(m_pSettings.get(), dialog->m_pSettings);
    EXPECT_EQ(SubW("PAGE\\DLG"), dialog->m_pRoot->m_Record.m_strKeyPath);
    // A manager that is no dialog gives no owner.
    EXPECT_EQ(nullptr, dialog->GetParent());
    for (const wchar_t* name : {L"HIDDEN", L"SKIPPED", L"PLAIN"})
        EXPECT_EQ(nullptr, Child(Root(), name)->m_pSubDialog) << name;

    // The first help description makes the help dialog; the second is ignored.
    ASSERT_NE(nullptr, CQelDialog::s_pRTFHelpDialog);
    EXPECT_EQ(CQelDialog::kHelpDialogTemplate, CQelDialog::s_pRTFHelpDialog->m_iTemplateId);
    EXPECT_EQ(SubW("HELP1"), CQelDialog::s_pRTFHelpDialog->m_pRoot->m_Record.m_strKeyPath);
    EXPECT_EQ(1u, m_pManager->m_SubDialogs.size());
}

TEST_F(CtlMgrDialogTest, DialogManagerOwnsItsSubDialogs)
{
    Describe(Control("OUTER\\PAGE", kEntry) + Control("OUTER\\PAGE\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}}));
    Open(0);
    CQelDialog* outer = new CQelDialog(m_pSettings.get(), SubW("OUTER").c_str(), nullptr, CQelDialog::kSubDialogTemplate);
    // The dialog may have built its controls with its description already.
    if (outer->m_SubDialogs.empty())
        outer->BuildControls();
    ASSERT_EQ(1u, outer->m_SubDialogs.size());
    EXPECT_EQ(outer, outer->m_SubDialogs[0]->GetParent());
    outer->Destroy();
    PumpGuiEvents();
}

TEST_F(CtlMgrTest, GeometryOverrideOnlyInItsInterfaceStyles)
{
    Describe(Control("GEOMETRY", CQelCtlMgr::kTypeGeometry, {{"Left", 7}, {"Top", 8}, {"Width", 300}, {"Height", 200}, {"Width600", 250}}));
    CRavlinCplApp& application = GetCplApp();
    const int saved = application.m_nUIStyle;
    for (const auto& [style, applies] : std::vector<std::pair<int, bool>>{{2, false}, {8, true}, {9, true}, {13, true}, {12, false}})
    {
        application.m_nUIStyle = style;
        Build();
        EXPECT_EQ(0, Root()->m_Children.GetCount());
        EXPECT_EQ(applies ? 7 : 0, m_pManager->m_lLeft) << style;
        EXPECT_EQ(applies ? 8 : 0, m_pManager->m_lTop) << style;
        EXPECT_EQ(applies ? 250 : 0, m_pManager->m_lWidth) << style;
        EXPECT_EQ(applies ? 200 : 0, m_pManager->m_lHeight) << style;
    }
    application.m_nUIStyle = saved;
}

TEST_F(CtlMgrTest, MissingDescriptionBuildsNothing)
{
    Describe(Control("ELSEWHERE", kPlain));
    Open(0);
    CQelCtlMgr missing(L"Software\\Qelvaro\\RavlinCpl\\Nothing");
    missing.m_pSettings = m_pSettings.get();
    EXPECT_EQ(1, missing.BuildControls());
    EXPECT_EQ(0, missing.m_pRoot->m_Children.GetCount());
    EXPECT_EQ(nullptr, missing.CreateControl(missing.m_pRoot, L"ANY"));
    EXPECT_EQ(nullptr, missing.CreateControl(nullptr, L"ANY"));
    EXPECT_EQ(nullptr, m_pManager->CreateControl(Root(), L"NOTHERE"));
}

// Values of the passes' tree: the device's values and defaults by setting.
class CtlMgrPassTest : public CtlMgrTest
{
protected:
    void SetUp() override
    {
        CtlMgrTest::SetUp();
        if (IsSkipped())
            return;
        Describe(Control("A", kPlain, {{"Ioctl", kA}}) +
                 // Valueless and hidden subtrees are left out of every pass.
                 Control("NOVAL", kEntry, {{"Ioctl", kB}, {"Visibility", 0x01}}) + Control("NOVAL\\C", kPlain, {{"Ioctl", kC}}) +
                 Control("HID", kEntry, {{"Ioctl", kD}, {"Visibility", 0x04}}) + Control("HID\\D", kPlain, {{"Ioctl", kD}}) +
                 Control("E", kPlain, {{"Ioctl", kE}, {"UpdatedWithParent", 0}}) +
                 Control("R", kEntry, {{"Ioctl", kF}, {"RevertOnlyIfVisible", 1}}) + Control("R\\G", kPlain, {{"Ioctl", kG}}));
        m_Devices = {{0, {{kA, 1}, {kB, 2}, {kC, 3}, {kD, 4}, {kE, 5}, {kF, 6}, {kG, 7}}}};
        Build({kA, kB, kC, kD, kE, kF, kG});
        for (uint32_t id : {kA, kB, kC, kD, kE, kF, kG})
            m_pPrimary->m_Defaults[id] = static_cast<int>(id & 0xFF) * 10;
    }
    std::set<uint32_t> Written()
    {
        std::set<uint32_t> ids;
        for (const auto& write : m_pPrimary->m_Writes)
            ids.insert(static_cast<uint32_t>(write.first));
        m_pPrimary->m_Writes.clear();
        return ids;
    }
    CQelCtrl* Path(std::initializer_list<const wchar_t*> names)
    {
        CQelCtrl* control = Root();
        for (const wchar_t* name : names)
            control = control ? Child(control, name) : nullptr;
        return control;
    }
};

TEST_F(CtlMgrPassTest, StoreAndLoadSkipValuelessAndHiddenSubtrees)
{
    m_pManager->LoadValues(Root());
    EXPECT_EQ(1, Path({L"A"})->Value());
    EXPECT_EQ(7, Path({L"R", L"G"})->Value());
    EXPECT_EQ(1, Path({L"R", L"G"})->m_bLoaded);
    EXPECT_EQ(0, Path({L"NOVAL", L"C"})->m_bLoaded);
    EXPECT_EQ(0, Path({L"NOVAL", L"C"})->Value());
    EXPECT_EQ(0, Path({L"HID", L"D"})->Value());

    // Depth first in the tree's order: the entries, then the plain controls.
    m_pPrimary->m_Writes.clear();
    m_pManager->StoreValues(Root());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kF, 6}, {kG, 7}, {kA, 1}, {kE, 5}}), m_pPrimary->m_Writes);
    EXPECT_EQ(1, Path({L"R", L"G"})->m_bStored);
    EXPECT_EQ(0, Path({L"NOVAL", L"C"})->m_bStored);
    EXPECT_EQ(0, Path({L"HID"})->m_bStored);

    // The top level alone, hidden or not.
    m_pPrimary->m_Values[kA] = 11;
    m_pPrimary->m_Values[kD] = 44;
    m_pPrimary->m_Values[kG] = 77;
    m_pManager->ReloadTopLevel(Root());
    EXPECT_EQ(11, Path({L"A"})->Value());
    EXPECT_EQ(44, Path({L"HID"})->Value());
    EXPECT_EQ(7, Path({L"R", L"G"})->Value());
}

TEST_F(CtlMgrPassTest, DefaultsFollowUpdatedWithParentAndRevertOnlyIfVisible)
{
    struct SCase
    {
        int recursive;
        int shown;
        std::set<uint32_t> written;
    };
    const SCase cases[] = {
        // Not recursive: E is skipped, R (hidden) keeps its value, G is not reached.
        {0, 0, {kA}},
        {0, 1, {kA, kF}},
        // Recursive: E too, and R's children although R keeps its value.
        {1, 0, {kA, kE, kG}},
        {1, 1, {kA, kE, kF, kG}},
    };
    for (const SCase& c : cases)
    {
        Path({L"R"})->m_bShown = c.shown;
        Path({L"R"})->Value() = -1;
        m_pPrimary->m_Writes.clear();
        m_pManager->RestoreDefaults(Root(), c.recursive);
        EXPECT_EQ(c.written, Written()) << c.recursive << c.shown;
        EXPECT_EQ(c.shown ? 60 : -1, Path({L"R"})->Value()) << c.recursive << c.shown;
    }
    EXPECT_EQ(10, Path({L"A"})->Value());
    EXPECT_EQ(0, Path({L"NOVAL", L"C"})->Value());
}

TEST_F(CtlMgrTest, DefaultsReachSubDialogs)
{
    Describe(Control("PAGE", kEntry) + Control("PAGE\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}}) +
             Control("PAGE\\DLG\\X", kPlain, {{"Ioctl", kA}}) + Control("OTHER", kEntry) +
             Control("OTHER\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}}) +
             Control("OTHER\\DLG\\Y", kPlain, {{"Ioctl", kB}}));
    Build({kA, kB});
    m_pPrimary->m_Defaults = {{kA, 5}, {kB, 6}};
    ASSERT_EQ(2u, m_pManager->m_SubDialogs.size());
    for (CQelDialog* dialog : m_pManager->m_SubDialogs)
        if (!dialog->m_pRoot->m_Children.GetCount())
            dialog->BuildControls();
    CQelDialog* page = Child(Root(), L"PAGE")->m_pSubDialog;
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(0, page->IsDisplayed());

    // A sub-dialog is displayed (hidden) and restores its own controls.
    m_pPrimary->m_Writes.clear();
    m_pManager->RestoreDefaults(Root(), 1);
    EXPECT_EQ(1, page->IsDisplayed());
    EXPECT_FALSE(page->IsShown());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kB, 6}, {kA, 5}}), m_pPrimary->m_Writes);

    // Every sub-dialog's tree on its own.
    m_pPrimary->m_Writes.clear();
    m_pPrimary->m_Defaults = {{kA, 8}, {kB, 9}};
    m_pManager->RestoreAllSubDialogDefaults();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kB, 9}, {kA, 8}}), m_pPrimary->m_Writes);
}

class CtlMgrWindowTest : public CtlMgrTest
{
protected:
    void SetUp() override
    {
        CtlMgrTest::SetUp();
        if (IsSkipped())
            return;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Controls");
    }
    CWindowCtrlDouble* Window(const wchar_t* name) { return dynamic_cast<CWindowCtrlDouble*>(Child(Root(), name)); }
    std::vector<wxWindow*> TabOrder() const
    {
        std::vector<wxWindow*> order;
        for (wxWindow* window : m_pFrame->GetChildren())
            order.push_back(window);
        return order;
    }

    wxFrame* m_pFrame = nullptr;  // destroyed with the top-level windows, after the controls
};

TEST_F(CtlMgrWindowTest, WindowsAreCreatedShiftedReadAndShown)
{
    Describe(Control("W1", kWindow, {{"Tab stop index", 2}, {"Left", 10}, {"Width", 20}, {"Top", 3}, {"Height", 4}, {"Ioctl", kA}}) +
             Control("W2", kWindow, {{"Tab stop index", 1}, {"Visibility", 0x20}}) +
             Control("W3", kWindow, {{"Tab stop index", 3}, {"Visibility", 0x24}}) +
             Control("PAGE", kEntry) + Control("PAGE\\W4", kWindow, {{"Left", 1}, {"Width", 1}}) +
             DwordLine("Software\\Qelvaro\\RavlinCpl", "CheckControlSettings", 5));
    m_Devices = {{0, {{kA, 9}}}};
    Build({kA});
    m_pManager->CreateControlWindows(Root(), m_pFrame, m_pSettings.get(), 5);
    EXPECT_EQ(5u, CQelCtlMgr::s_dwCheckingControlSettingsFlag);

    CWindowCtrlDouble* w1 = Window(L"W1");
    CWindowCtrlDouble* w2 = Window(L"W2");
    CWindowCtrlDouble* w3 = Window(L"W3");
    auto* w4 = dynamic_cast<CWindowCtrlDouble*>(Child(Child(Root(), L"PAGE"), L"W4"));
    ASSERT_TRUE(w1 && w2 && w3 && w4);
    for (CWindowCtrlDouble* control : {w1, w2, w3, w4})
    {
        ASSERT_NE(nullptr, control->m_pWindow);
        EXPECT_EQ(m_pFrame, control->m_pWindow->GetParent());
    }
    // Left and right move by the offset, top and bottom stay.
    EXPECT_EQ("15 3 35 7", Text(w1->GetRect()));
    EXPECT_EQ("6 0 7 0", Text(w4->GetRect()));
    EXPECT_EQ(9, w1->Value());
    // Exactly 0x20 shows the control at once; nothing else is shown yet.
    EXPECT_TRUE(w2->m_pWindow->IsShown());
    for (CWindowCtrlDouble* control : {w1, w3, w4})
        EXPECT_FALSE(control->m_pWindow->IsShown()) << control->m_Record.m_strKeyName;

    // The first show pass: the top level's shown controls bring their children.
    m_pManager->ShowTopLevel(Root());
    EXPECT_TRUE(w1->m_pWindow->IsShown());
    EXPECT_EQ(1, w1->m_bShown);
    EXPECT_FALSE(w3->m_pWindow->IsShown());
    EXPECT_FALSE(w4->m_pWindow->IsShown());

    // The setting is read again at every call.
    Describe("");
    m_pManager->CreateControlWindows(Child(Root(), L"PAGE")->m_Children.GetFirst(), m_pFrame, m_pSettings.get(), 0);
    EXPECT_EQ(0u, CQelCtlMgr::s_dwCheckingControlSettingsFlag);
    EXPECT_EQ("6 0 7 0", Text(w4->GetRect()));
}

TEST_F(CtlMgrWindowTest, RestoredDefaultsRefreshTheControlsThatDependOnThem)
{
    Describe(Control("SRC", kPlain, {{"Ioctl", kA}}) + Control("DEP", kWindow) +
             TextLine(Sub("DEP"), "Dependencies", "AND " + std::to_string(kA)));
    m_Devices = {{0, {{kA, 1}}}};
    Build({kA});
    m_pPrimary->m_Defaults[kA] = 0;
    m_pManager->CreateControlWindows(Root(), m_pFrame, m_pSettings.get(), 0);
    CWindowCtrlDouble* dependent = Window(L"DEP");
    ASSERT_EQ(std::vector<CQelCtrl*>{dependent}, Child(Root(), L"SRC")->m_DependentCtrls);
    dependent->UpdateEnableState();
    ASSERT_TRUE(dependent->m_pWindow->IsEnabled());
    m_pManager->RestoreDefaults(Root(), 0);
    EXPECT_FALSE(dependent->m_pWindow->IsEnabled());
}

TEST_F(CtlMgrWindowTest, TabOrderFollowsTheLevelsOrder)
{
    Describe(Control("W1", kWindow, {{"Tab stop index", 2}}) + Control("W2", kWindow, {{"Tab stop index", 1}}) +
             Control("W3", kWindow, {{"Tab stop index", 3}, {"Visibility", 0x04}}) +
             Control("W5", kWindow, {{"Tab stop index", 5}, {"Visibility", 0x10}}) + Control("W6", kWindow, {{"Tab stop index", 6}}) +
             Control("PAGE", kEntry) + Control("PAGE\\W4", kWindow) + Control("P", kPlain));
    Build();
    m_pManager->CreateControlWindows(Root(), m_pFrame, m_pSettings.get(), 0);
    wxWindow* w1 = Window(L"W1")->m_pWindow;
    wxWindow* w2 = Window(L"W2")->m_pWindow;
    wxWindow* w3 = Window(L"W3")->m_pWindow;
    wxWindow* w5 = Window(L"W5")->m_pWindow;
    wxWindow* w6 = Window(L"W6")->m_pWindow;
    wxWindow* w4 = Child(Root(), L"PAGE")->m_Children.GetFirst()->GetWindow();
    // Created depth first in the level's order: W4 (below the entry), then W2, W1, W3, W5, W6.
    ASSERT_EQ((std::vector<wxWindow*>{w4, w2, w1, w3, w5, w6}), TabOrder());

    // After the dialog itself: first of its windows; hidden controls and descendants stay put.
    EXPECT_EQ(w6, m_pManager->FinishControls(m_pFrame));
    EXPECT_EQ((std::vector<wxWindow*>{w2, w1, w6, w4, w3, w5}), TabOrder());

    // After a window of the same level.
    wxWindow* tree = new wxPanel(m_pFrame, wxID_ANY);
    EXPECT_EQ(w6, m_pManager->SetTabOrder(Root()->m_Children, tree));
    EXPECT_EQ((std::vector<wxWindow*>{w4, w3, w5, tree, w2, w1, w6}), TabOrder());

    // An entry's children are placed by a call of their own; an empty list places nothing.
    EXPECT_EQ(w4, m_pManager->SetTabOrder(Child(Root(), L"PAGE")->m_Children, w6));
    EXPECT_EQ((std::vector<wxWindow*>{w3, w5, tree, w2, w1, w6, w4}), TabOrder());
    CQelList<CQelCtrl> none;
    EXPECT_EQ(tree, m_pManager->SetTabOrder(none, tree));
}
}  // namespace
