// The control base over descriptions in the store: the common values and their defaults, zone
// names, help identifiers, the tree entry's visibility and forced disabling, and the dependency
// rules.
#include "DescriptionFixture.h"
#include "QelCtlMgr.h"
#include "QelCtrlListEntry.h"
#include "QelDialog.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

#include <wx/settings.h>

namespace
{
class QelCtrlTest : public DescriptionTest
{
protected:
    std::unique_ptr<CQelCtrl> Control(const std::string& name, CQelCtlMgr* manager = nullptr)
    {
        return std::unique_ptr<CQelCtrl>(new CQelCtrl(Key(name).get(), manager));
    }
};

TEST_F(QelCtrlTest, CommonValuesAreReadWithThe600Rule)
{
    const std::string key = Sub("C");
    std::string lines;
    const std::pair<const char*, uint32_t> numbers[] = {
        {"Visibility", 0x44},          {"HideIfDisabled", 7},           {"DisableDeviceBehavior", 2},
        {"IgnoreVisibility", 3},       {"UpdatedWithParent", 0},        {"HelpID", 0x3000002A},
        {"RevertOnlyIfVisible", 9},    {"WarningLevel", 1},             {"WarningStringId", 1202},
        {"ToolTip", 126},              {"ChangeStateWarningCaptionID", 11}, {"ChangeStateWarningTextID", 12},
        {"ChangeStateModifiedFlagBit", 4}, {"ChangeStateModifiedFlagBitTracker", 8}, {"Ioctl", 0x1000100},
        {"ActionType", 5},             {"ConfigFlags", 0x80},           {"WindowStyleAdd", 1},
        {"WindowStyleRemove", 2},      {"WindowStyleExAdd", 3},         {"WindowStyleExRemove", 4},
        {"TextColor", 0x00112233},     {"BackgroundColor", 0x00445566}, {"CheckForcedDisable", 5},
        {"EnableHoverHelp", 6},        {"Ioctl600", 0x1000200},
    };
    for (const auto& number : numbers)
        lines += DwordLine(key, number.first, number.second);
    lines += TextLine(key, "Resource", "res") + TextLine(key, "ActionPath", "path") + TextLine(key, "TPZone", "TP_ZoneID_TopLeft");
    Describe(lines);
    SetText(SubW("C"), L"VideoFiles", L"a.avi,b.avi");
    auto control = Control("C");
    EXPECT_EQ(0x44u, control->m_dwVisibility);
    EXPECT_EQ(1, control->m_bHideIfDisabled);
    EXPECT_EQ(2u, control->m_dwDisableDeviceBehavior);
    EXPECT_EQ(1, control->m_bIgnoreVisibility);
    EXPECT_EQ(0u, control->m_dwUpdatedWithParent);
    EXPECT_EQ(1, control->m_bHelp);
    EXPECT_EQ(1, control->m_bRevertOnlyIfVisible);
    EXPECT_EQ(1u, control->m_dwWarningLevel);
    EXPECT_EQ(1202u, control->m_dwWarningStringId);
    EXPECT_EQ(126u, control->m_dwToolTip);
    EXPECT_EQ(11u, control->m_dwChangeStateWarningCaptionID);
    EXPECT_EQ(12u, control->m_dwChangeStateWarningTextID);
    EXPECT_EQ(4u, control->m_dwChangeStateModifiedFlagBit);
    EXPECT_EQ(8u, control->m_dwChangeStateModifiedFlagBitTracker);
    EXPECT_EQ(0x1000200u, control->m_dwIoctl);
    EXPECT_EQ(L"res", control->m_Record.m_strText);
    EXPECT_EQ(5u, control->m_dwActionType);
    EXPECT_EQ(L"path", control->m_strActionPath);
    EXPECT_EQ(0x80u, control->m_dwConfigFlags);
    EXPECT_EQ((std::vector<std::wstring>{L"a.avi", L"b.avi"}), control->m_VideoFiles);
    EXPECT_EQ(1u, control->m_dwWindowStyleAdd);
    EXPECT_EQ(4u, control->m_dwWindowStyleExRemove);
    EXPECT_EQ(0x00112233u, control->m_dwTextColor);
    EXPECT_EQ(0x00445566u, control->m_dwBackgroundColor);
    EXPECT_EQ(1, control->m_bCheckForcedDisable);
    EXPECT_EQ(1, control->m_bEnableHoverHelp);
    EXPECT_EQ(0x1000000, control->m_lZoneId);
    EXPECT_EQ(1, control->m_bSupported);
    EXPECT_EQ(0, control->Value());
    EXPECT_EQ(-1, control->m_Record.m_lDevice);
    EXPECT_EQ(SubW("C"), control->m_Record.m_strKeyPath);
    EXPECT_EQ(L"C", control->m_Record.m_strKeyName);
}

TEST_F(QelCtrlTest, MissingKeyReadsAllDefaultsAndIsInvalid)
{
    Describe("");
    auto control = Control("Nothing");
    EXPECT_EQ(0u, control->m_dwVisibility);
    EXPECT_EQ(1u, control->m_dwUpdatedWithParent);
    EXPECT_EQ(0, control->m_bHelp);
    EXPECT_EQ(0u, control->m_dwHelpKind);
    EXPECT_EQ(0u, control->m_dwIoctl);
    EXPECT_EQ(-1, control->m_lZoneId);
    EXPECT_TRUE(control->m_VideoFiles.empty());
    EXPECT_TRUE(control->m_Record.m_strText.empty());
    EXPECT_EQ(L"Invalid", control->m_Record.m_strKeyPath);
    EXPECT_EQ(L"Invalid", control->m_Record.m_strKeyName);
    EXPECT_EQ(1, control->m_bSupported);
    EXPECT_EQ(0, control->m_bForcedDisable);
    EXPECT_EQ(static_cast<uint32_t>(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT).GetRGB()), control->m_dwTextColor);
    EXPECT_EQ(static_cast<uint32_t>(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW).GetRGB()), control->m_dwBackgroundColor);
    // Without a setting the value is 1 after every load, and nothing is stored.
    EXPECT_EQ(1, control->LoadValue(nullptr));
    EXPECT_EQ(1, control->Value());
    control->Value() = 0;
    EXPECT_EQ(1, control->LoadDefault(nullptr));
    EXPECT_EQ(1, control->Value());
    EXPECT_EQ(0, control->StoreValue(nullptr));
}

TEST_F(QelCtrlTest, ZoneNamesOneTable)
{
    struct SCase
    {
        const char* name;
        uint32_t customId;
        int32_t withManager;
        int32_t without;
    };
    const SCase cases[] = {
        {"TP_ZoneID_LeftButton", 0, 0x1, 0x1},
        {"TP_ZoneID_RightButton", 0, 0x2, 0x2},
        {"TP_ZoneID_MiddleButton", 0, 0x4, 0x4},
        {"TP_ZoneID_BothButton", 0, 0x4, 0x4},
        {"TP_ZoneID_StickTap", 0, 0x20, 0x20},
        {"TP_ZoneID_Button4", 0, 0x40, 0x40},
        {"TP_ZoneID_Button5", 0, 0x80, 0x80},
        {"TP_ZoneID_ExButton1", 0, 0x100, 0x100},
        {"TP_ZoneID_ExButton4", 0, 0x800, 0x800},
        {"TP_ZoneID_ExButton8", 0, 0x8000, 0x8000},
        {"TP_ZoneID_2FingerDoubleTap", 0, 0x20000, 0x20000},
        {"TP_ZoneID_PalmOnPad", 0, 0x40000, 0x40000},
        {"TP_ZoneID_3FingerPress", 0, 0x80000, 0x80000},
        {"TP_ZoneID_TopLeft", 0, 0x1000000, 0x1000000},
        {"TP_ZoneID_TopRight", 0, 0x2000000, 0x2000000},
        {"TP_ZoneID_BottomLeft", 0, 0x4000000, 0x4000000},
        {"TP_ZoneID_BottomRight", 0, 0x8000000, 0x8000000},
        {"TP_ZoneID_UpButton", 0, 0x10000000, 0x10000000},
        {"TP_ZoneID_DownButton", 0, 0x20000000, 0x20000000},
        {"TP_ZoneID_2FingerTap", 0, 0x40000000, 0x40000000},
        {"TP_ZoneID_CustomZones", 3, 0x3010, 0x3010},
        {"TP_ZoneID_CustomZones", 259, 0x3010, 0x3010},
        {"TP_ZoneID_CustomZones", 0, 0x10, 0x10},
        {"egLeftUp", 0, 0x100000, -1},
        {"egUp", 0, 0x101000, -1},
        {"egRightUp", 0, 0x102000, -1},
        {"egRight", 0, 0x103000, -1},
        {"egRightDown", 0, 0x104000, -1},
        {"egDown", 0, 0x105000, -1},
        {"egLeftDown", 0, 0x106000, -1},
        {"egLeft", 0, 0x107000, -1},
        {"egUp1", 0, 0x201000, -1},
        {"egDown1", 0, 0x205000, -1},
        {"", 0, -1, -1},
        {"tp_zoneid_leftbutton", 0, -1, -1},
        {"TP_ZoneID_ExButton9", 0, -1, -1},
    };
    for (const SCase& c : cases)
    {
        Describe(TextLine(Sub("Z"), "TPZone", c.name) + DwordLine(Sub("Z"), "CustomID", c.customId));
        CQelCtlMgr manager(kTestRootW);
        EXPECT_EQ(c.withManager, Control("Z", &manager)->m_lZoneId) << c.name << " " << c.customId;
        EXPECT_EQ(c.without, Control("Z")->m_lZoneId) << c.name << " " << c.customId;
    }
}

TEST_F(QelCtrlTest, HelpIdentifierGivesKindAndTopic)
{
    struct SCase
    {
        uint32_t helpId;
        int help;
        uint32_t kind;
        uint32_t topic;
    };
    const SCase cases[] = {
        {0x3000002A, 1, 3, 0x2A},
        {0x2A, 1, 5, 0x2A},
        {0x0FFFFFFF, 1, 5, 0x0FFFFFFF},
        {0x10000000, 1, 1, 0},
        {0xF0000001, 1, 15, 1},
        {0, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        Describe(DwordLine(Sub("H"), "HelpID", c.helpId) + DwordLine(Sub("H"), "Other", 1));
        auto control = Control("H");
        EXPECT_EQ(c.help, control->m_bHelp) << std::hex << c.helpId;
        EXPECT_EQ(c.kind, control->m_dwHelpKind) << std::hex << c.helpId;
        EXPECT_EQ(c.topic, control->m_dwHelpTopic) << std::hex << c.helpId;
    }
}

TEST_F(QelCtrlTest, EmptyGroupsAndUnknownOperators)
{
    Describe("");
    auto control = Control("Nothing");
    EXPECT_EQ(1, control->EvaluateGroup({}, CQelCtrl::kOperatorAnd));
    EXPECT_EQ(0, control->EvaluateGroup({}, CQelCtrl::kOperatorOr));
    EXPECT_EQ(1, control->EvaluateGroup({}, CQelCtrl::kOperatorNot));
    for (uint32_t op : {0u, 1u, 5u, 0xFFFFFFFFu})
        EXPECT_EQ(1, control->EvaluateGroup({}, op)) << op;
}

TEST_F(QelCtrlTest, ListEntryAncestorsGroupsAndForcedDisableDecide)
{
    Describe(DwordLine(Sub("E"), "CheckForcedDisable", 1) + DwordLine(Sub("E\\M"), "Type", 14) +
             DwordLine(Sub("E\\M\\C"), "Ioctl", 0));
    CQelCtrlListEntry* entry = new CQelCtrlListEntry(Key("E").get(), nullptr);
    std::unique_ptr<CQelCtrlListEntry> owner(entry);
    CQelCtrl* middle = new CQelCtrl(Key("E\\M").get(), nullptr);
    CQelCtrl* control = new CQelCtrl(Key("E\\M\\C").get(), nullptr);
    entry->m_Children.Add(middle);
    middle->m_pParent = entry;
    middle->m_Children.Add(control);
    control->m_pParent = middle;
    control->m_DependencyGroups.push_back({{}, CQelCtrl::kOperatorAnd});
    EXPECT_EQ(1, control->EvaluateDependencies());

    // A group of an ancestor that is not a list entry does not count; one of a list entry does.
    middle->m_DependencyGroups.push_back({{}, CQelCtrl::kOperatorOr});
    EXPECT_EQ(1, control->EvaluateDependencies());
    entry->m_DependencyGroups.push_back({{}, CQelCtrl::kOperatorOr});
    EXPECT_EQ(0, control->EvaluateDependencies());
    entry->m_DependencyGroups.clear();

    // The source of a linked entry sends 0: the whole subtree is forced disabled; non-zero clears it.
    int32_t value = 0;
    entry->OnLinkNotify(3, &value);
    EXPECT_EQ(1, entry->m_bForcedDisable);
    EXPECT_EQ(1, middle->m_bForcedDisable);
    EXPECT_EQ(0, control->EvaluateDependencies());
    value = 7;
    entry->OnLinkNotify(2, &value);
    EXPECT_EQ(0, control->m_bForcedDisable);
    EXPECT_EQ(1, control->EvaluateDependencies());
    entry->OnLinkNotify(3, nullptr);
    EXPECT_EQ(0, control->m_bForcedDisable);

    // Without "CheckForcedDisable" the entry does not listen.
    entry->m_bCheckForcedDisable = 0;
    value = 0;
    entry->OnLinkNotify(3, &value);
    EXPECT_EQ(0, control->m_bForcedDisable);
}

TEST_F(QelCtrlTest, ListEntryShowsOnlyWithoutHiddenBits)
{
    Describe(DwordLine(Sub("E"), "Other", 1));
    CQelCtrlListEntry entry(Key("E").get(), nullptr);
    EXPECT_EQ(14u, entry.m_dwType);
    EXPECT_EQ(0xFFFFFFFFu, entry.GetTreeOrder());
    EXPECT_EQ(nullptr, entry.GetWindow());
    const std::pair<uint32_t, int> cases[] = {{0, 1}, {0x04, 0}, {0x08, 0}, {0x10, 0}, {0x01, 1}, {0x20, 1}};
    for (const auto& c : cases)
    {
        entry.m_dwVisibility = c.first;
        EXPECT_EQ(c.second, entry.Show(1)) << c.first;
        EXPECT_EQ(c.second, entry.m_bShown) << c.first;
        EXPECT_EQ(0, entry.Show(0)) << c.first;
    }
}

TEST_F(QelCtrlTest, ReInitReadsAgainWithoutTheManager)
{
    Describe(DwordLine(Sub("E"), "TreeOrder", 4) + DwordLine(Sub("E"), "WidgetsToDisplay", 3) +
             DwordLine(Sub("E"), "CaptionID", 126) + DwordLine(Sub("E"), "Visibility", 1) +
             DwordLine(Sub("F"), "TreeOrder", 9) + DwordLine(Sub("F"), "WidgetsToDisplay", 1) +
             TextLine(Sub("F"), "_Caption", "Other") + DwordLine(Sub("F"), "Visibility", 2));
    CQelCtlMgr manager(kTestRootW);
    CQelCtrlListEntry entry(Key("E").get(), &manager);
    EXPECT_EQ(&manager, entry.m_pManager);
    EXPECT_EQ(4u, entry.GetTreeOrder());
    EXPECT_EQ(3u, entry.m_dwWidgetsToDisplay);
    entry.m_DependencyGroups.push_back({{1}, CQelCtrl::kOperatorAnd});
    entry.m_pParent = &entry;

    EXPECT_EQ(1, entry.ReInit(Key("F").get()));
    EXPECT_EQ(nullptr, entry.m_pManager);
    EXPECT_EQ(nullptr, entry.m_pParent);
    EXPECT_EQ(9u, entry.GetTreeOrder());
    EXPECT_EQ(3u, entry.m_dwWidgetsToDisplay);
    EXPECT_EQ(2u, entry.m_dwVisibility);
    EXPECT_EQ(0u, entry.m_dwCaptionID);
    EXPECT_EQ("Other", entry.GetCaption());
    EXPECT_EQ(1u, entry.m_DependencyGroups.size());
    EXPECT_EQ(SubW("F"), entry.m_Record.m_strKeyPath);
}

TEST_F(QelCtrlTest, ValueChildrenAndVisibleContentByType)
{
    Describe("");
    auto parent = Control("Nothing");
    EXPECT_EQ(0, parent->HasValueChildren());
    for (uint32_t type : {0u, 6u, 9u, 12u, 14u, 19u, 28u})
    {
        CQelCtrl* child = parent->m_Children.Add(new CQelCtrl(Key("Nothing").get(), nullptr));
        child->m_dwType = type;
    }
    EXPECT_EQ(0, parent->HasValueChildren());
    parent->m_Children.Add(new CQelCtrl(Key("Nothing").get(), nullptr))->m_dwType = 2;
    EXPECT_EQ(1, parent->HasValueChildren());

    struct SCase
    {
        uint32_t type;
        uint32_t visibility;
        int ignore;
        int expected;
    };
    const SCase cases[] = {
        {2, 0, 0, 1}, {2, 0x04, 1, 0}, {48, 0x08, 0, 1}, {11, 0x04, 0, 0}, {14, 0x04, 0, 1},
        {14, 0x08, 1, 0}, {1, 0, 0, 0}, {1, 0, 1, 1}, {12, 0x04, 1, 1}, {17, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        parent->m_dwType = c.type;
        parent->m_dwVisibility = c.visibility;
        parent->m_bIgnoreVisibility = c.ignore;
        EXPECT_EQ(c.expected, parent->IsVisibleContent()) << c.type << " " << c.visibility << " " << c.ignore;
    }
}

// A control with a toolkit window, as the standard controls have, that logs its enable updates.
class CWindowCtrl : public CQelCtrl
{
public:
    CWindowCtrl(CRegistryKey* key, wxWindow* window, std::vector<std::string>* log = nullptr, const char* name = "")
        : CQelCtrl(key, nullptr), m_pWindow(window), m_pLog(log), m_sName(name)
    {
    }
    wxWindow* GetWindow() override { return m_pWindow; }
    int UpdateEnableState() override
    {
        if (m_pLog)
            m_pLog->push_back(m_sName);
        return CQelCtrl::UpdateEnableState();
    }
    int LoadValue(CSettingsProps* settings) override
    {
        ++m_lLoads;
        return CQelCtrl::LoadValue(settings);
    }

    wxWindow* m_pWindow;
    std::vector<std::string>* m_pLog;
    std::string m_sName;
    int m_lLoads = 0;
};

class QelCtrlWindowTest : public QelCtrlTest
{
protected:
    void SetUp() override
    {
        QelCtrlTest::SetUp();
        if (IsSkipped())
            return;
        Describe("");
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Controls", wxDefaultPosition, wxSize(300, 200));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->Destroy();
        QelCtrlTest::TearDown();
    }
    wxWindow* NewWindow() { return new wxButton(m_pFrame, wxID_ANY, "b"); }

    wxFrame* m_pFrame = nullptr;
};

TEST_F(QelCtrlWindowTest, ShowFollowsVisibilitySupportAndDependencies)
{
    CWindowCtrl parent(Key("Nothing").get(), NewWindow());
    CWindowCtrl* child = new CWindowCtrl(Key("Nothing").get(), NewWindow());
    parent.m_Children.Add(child);
    child->m_pParent = &parent;

    EXPECT_EQ(1, parent.Show(1));
    EXPECT_TRUE(parent.GetWindow()->IsShown());
    EXPECT_TRUE(child->GetWindow()->IsShown());
    EXPECT_EQ(1, parent.m_lLoads);
    EXPECT_EQ(1, parent.Value());
    EXPECT_TRUE(parent.GetWindow()->IsEnabled());

    // An empty OR group fails: shown, but disabled; Visibility 0x01 always disables.
    parent.m_DependencyGroups.push_back({{}, CQelCtrl::kOperatorOr});
    EXPECT_EQ(1, parent.Show(1));
    EXPECT_FALSE(parent.GetWindow()->IsEnabled());
    EXPECT_EQ(0, parent.IsEnabled());
    parent.m_DependencyGroups.clear();
    parent.m_dwVisibility = CQelCtrl::kVisibilityNoValue;
    EXPECT_EQ(1, parent.UpdateEnableState());
    EXPECT_FALSE(parent.GetWindow()->IsEnabled());
    parent.m_dwVisibility = 0;
    parent.m_bForcedDisable = 1;
    EXPECT_EQ(0, parent.UpdateEnableState());
    parent.m_bForcedDisable = 0;

    for (uint32_t hidden : {CQelCtrl::kVisibilityHidden, CQelCtrl::kVisibilityHiddenSubtree})
    {
        parent.m_dwVisibility = hidden;
        EXPECT_EQ(0, parent.Show(1)) << hidden;
        EXPECT_FALSE(parent.GetWindow()->IsShown()) << hidden;
        EXPECT_FALSE(child->GetWindow()->IsShown()) << hidden;
    }
    // Unsupported: left as it is, children untouched.
    parent.m_dwVisibility = 0;
    parent.m_bSupported = 0;
    EXPECT_EQ(0, parent.Show(1));
    EXPECT_FALSE(parent.GetWindow()->IsShown());
    EXPECT_EQ(1, parent.m_bShown);
}

TEST_F(QelCtrlWindowTest, DependentsRefreshComboAndListBoxesFirst)
{
    std::vector<std::string> log;
    CQelCtrl source(Key("Nothing").get(), nullptr);
    const std::pair<const char*, uint32_t> dependents[] = {{"check", 2}, {"combo", 3}, {"slider", 11}, {"list", 8}, {"combo2", 3}};
    std::vector<std::unique_ptr<CWindowCtrl>> controls;
    for (const auto& dependent : dependents)
    {
        controls.emplace_back(new CWindowCtrl(Key("Nothing").get(), nullptr, &log, dependent.first));
        controls.back()->m_dwType = dependent.second;
        source.m_DependentCtrls.push_back(controls.back().get());
    }
    source.RefreshDependents();
    EXPECT_EQ((std::vector<std::string>{"combo", "list", "combo2", "check", "slider"}), log);
}

TEST_F(QelCtrlWindowTest, TooltipAndApplyButtons)
{
    wxWindow* window = NewWindow();
    SetToolTipFromId(window, 126);
    ASSERT_NE(nullptr, window->GetToolTip());
    EXPECT_EQ("&Buttons", window->GetToolTip()->GetTip());
    SetToolTipFromId(nullptr, 126);

    static std::vector<int> s_SettingsApply;
    s_SettingsApply.clear();
    CQelCtrl::s_pfnEnableSettingsApply = [](int flag) { s_SettingsApply.push_back(flag); };
    CQelDialog* dialog = new CQelDialog(nullptr, kTestRootW, m_pFrame, CQelDialog::kSubDialogTemplate);
    dialog->m_pApplyButton = new wxButton(dialog, CQelDialog::kApplyButtonId, "");
    EnableApplyButtons(dialog, 1);
    EXPECT_TRUE(dialog->m_pApplyButton->IsEnabled());
    EnableApplyButtons(dialog, 0);
    EXPECT_FALSE(dialog->m_pApplyButton->IsEnabled());
    EnableApplyButtons(m_pFrame, 1);
    EXPECT_FALSE(dialog->m_pApplyButton->IsEnabled());
    EXPECT_EQ((std::vector<int>{1, 0, 1}), s_SettingsApply);
    CQelCtrl::s_pfnEnableSettingsApply = nullptr;
}

TEST_F(QelCtrlTest, WindowIdentifiersStartAt6000)
{
    EXPECT_EQ(6000, CQelCtrl::s_iNextId);
}
}  // namespace
