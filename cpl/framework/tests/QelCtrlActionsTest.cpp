// What controls do beyond their value: actions through a real shell, to linked controls and to the
// plug-in table, the sub-dialog and help dialog under Xvfb, the last-on warning with its message
// box, and the plug-in list by order number.
#include "DescriptionFixture.h"
#include "Localizer.h"
#include "MessageBoxAnswer.h"
#include "PlugInTableDouble.h"
#include "QelCtlMgr.h"
#include "QelCtrl.h"
#include "QelDialog.h"

#include <wx/frame.h>

namespace
{
// A control that records what its sources send it.
class CRecordingCtrl : public CQelCtrl
{
public:
    explicit CRecordingCtrl(CRegistryKey* key) : CQelCtrl(key, nullptr) {}
    void OnLinkNotify(int code, void* value) override
    {
        m_Notes.push_back(std::to_wstring(code) + L" " + (value ? static_cast<const wchar_t*>(value) : L"-"));
    }
    std::vector<std::wstring> m_Notes;
};

struct SShownBox
{
    std::string text;
    std::string caption;
    long style;
};
std::vector<SShownBox> g_Boxes;

int RecordBox(HWND, const wxString& text, const wxString& caption, long style)
{
    g_Boxes.push_back({text.ToStdString(), caption.ToStdString(), style});
    return kMessageBoxOk;
}

class QelCtrlActionsTest : public DescriptionTest
{
protected:
    void SetUp() override
    {
        DescriptionTest::SetUp();
        if (IsSkipped())
            return;
        g_Boxes.clear();
        g_pfnQelMessageBoxScript = RecordBox;
        CQelCtrl::s_pPlugInAPIOverride = &m_Table;
    }
    void TearDown() override
    {
        g_pfnQelMessageBoxScript = nullptr;
        CQelCtrl::s_pPlugInAPIOverride = nullptr;
        delete CQelDialog::s_pRTFHelpDialog;
        if (m_pFrame)
            m_pFrame->Destroy();
        DescriptionTest::TearDown();
    }
    std::unique_ptr<CQelCtrl> Control(const std::string& name)
    {
        return std::unique_ptr<CQelCtrl>(new CQelCtrl(Key(name).get(), nullptr));
    }
    wxFrame* Frame()
    {
        if (!m_pFrame)
        {
            m_pFrame = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(300, 200));
            m_pFrame->Show();
        }
        return m_pFrame;
    }

    CPlugInTableDouble m_Table;
    wxFrame* m_pFrame = nullptr;
};

TEST_F(QelCtrlActionsTest, CommandRunsThroughTheShell)
{
    const std::string marker = Root() + "/marker";
    const std::string other = Root() + "/other";
    Describe(TextLine(Sub("A"), "ActionPath", "echo described > " + marker) + DwordLine(Sub("A"), "ActionType", 1));
    auto control = Control("A");
    control->RunAction(CQelCtrl::kActionCommand, nullptr, "");
    ASSERT_TRUE(WaitUntilTrue([&] { return ReadWholeFile(marker) == "described\n"; }));
    control->RunAction(CQelCtrl::kActionCommand, nullptr, wxString("echo given > " + other));
    ASSERT_TRUE(WaitUntilTrue([&] { return ReadWholeFile(other) == "given\n"; }));
}

TEST_F(QelCtrlActionsTest, TextActionsWithoutTextDoNothing)
{
    Describe(DwordLine(Sub("A"), "ActionType", 11));
    auto control = Control("A");
    CRecordingCtrl linked(Key("A").get());
    control->m_LinkedCtrls.push_back(&linked);
    for (uint32_t type : {1u, 2u, 3u, 4u, 11u})
        control->RunAction(type, nullptr, "");
    EXPECT_TRUE(linked.m_Notes.empty());
    EXPECT_TRUE(m_Table.m_Calls.empty());
}

TEST_F(QelCtrlActionsTest, LinkedTextGoesOnlyToASingleLinkedControl)
{
    Describe(TextLine(Sub("A"), "ActionPath", "from the path"));
    auto control = Control("A");
    CRecordingCtrl first(Key("A").get());
    CRecordingCtrl second(Key("A").get());
    control->RunAction(CQelCtrl::kActionLinkedText, nullptr, "nobody");
    control->m_LinkedCtrls.push_back(&first);
    control->RunAction(CQelCtrl::kActionLinkedText, nullptr, "given");
    control->RunAction(CQelCtrl::kActionLinkedText, nullptr, "");
    EXPECT_EQ((std::vector<std::wstring>{L"8 given", L"8 from the path"}), first.m_Notes);
    control->m_LinkedCtrls.push_back(&second);
    control->RunAction(CQelCtrl::kActionLinkedText, nullptr, "two");
    EXPECT_EQ(2u, first.m_Notes.size());
    EXPECT_TRUE(second.m_Notes.empty());
}

TEST_F(QelCtrlActionsTest, PlugInConfigurationOnlyWithABoundTable)
{
    Describe(TextLine(Sub("A"), "TPZone", "TP_ZoneID_TopRight"));
    auto control = Control("A");
    control->m_Record.m_lDevice = 2;
    wxWindow* window = Frame();
    control->RunAction(CQelCtrl::kActionConfigurePlugIn, window, "");
    ASSERT_EQ(1u, m_Table.m_Calls.size());
    EXPECT_EQ("ConfigurePlugIn 2 33554432 " + std::to_string(reinterpret_cast<uintptr_t>(window)), m_Table.m_Calls[0]);
    m_Table.m_bBound = false;
    control->RunAction(CQelCtrl::kActionConfigurePlugIn, window, "");
    // Types without an action here do nothing either.
    for (uint32_t type : {6u, 7u, 8u, 9u, 10u, 13u, 0xFFFFFFFFu})
        control->RunAction(type, window, "text");
    EXPECT_EQ(1u, m_Table.m_Calls.size());
}

TEST_F(QelCtrlActionsTest, HelpActionDisplaysTheHelpDialogAndDisablesItsOwner)
{
    Describe(DwordLine(Sub("Help"), "DialogType", 0x10));
    auto control = Control("Help");
    control->RunAction(CQelCtrl::kActionHelp, nullptr, "");
    CQelDialog::s_pRTFHelpDialog = new CQelDialog(nullptr, SubW("Help").c_str(), Frame(), CQelDialog::kHelpDialogTemplate);
    control->RunAction(CQelCtrl::kActionHelp, nullptr, "");
    EXPECT_TRUE(CQelDialog::s_pRTFHelpDialog->IsDisplayed());
    EXPECT_TRUE(CQelDialog::s_pRTFHelpDialog->IsShown());
    EXPECT_FALSE(Frame()->IsEnabled());
    CQelDialog::s_pRTFHelpDialog->Hide();
    control->RunAction(CQelCtrl::kActionHelp, nullptr, "");
    EXPECT_TRUE(CQelDialog::s_pRTFHelpDialog->IsShown());
}

TEST_F(QelCtrlActionsTest, SubDialogShowsAndHidesWithItsOwner)
{
    Describe(DwordLine(Sub("Sub"), "DialogType", 2));
    auto control = Control("Sub");
    control->ShowSubDialog(1);
    CQelDialog* dialog = new CQelDialog(nullptr, SubW("Sub").c_str(), Frame(), CQelDialog::kSubDialogTemplate);
    control->m_pSubDialog = dialog;
    control->ShowSubDialog(1);
    EXPECT_TRUE(dialog->IsDisplayed());
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(Frame()->IsEnabled());
    control->ShowSubDialog(0);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(Frame()->IsEnabled());
    control->ShowSubDialog(1);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(Frame()->IsEnabled());
}

TEST_F(QelCtrlActionsTest, LastOnWarningWarnsOnceOrRingsTheBell)
{
    Describe("");
    auto control = Control("Nothing");
    // No dependent settings, or the control already on: nothing.
    EXPECT_EQ(0, control->WarnIfLastOn(0, 1202));
    control->m_PrmActionDepIds = {0x1000100, 0x1000101};
    control->Value() = 1;
    EXPECT_EQ(0, control->WarnIfLastOn(0, 1202));
    EXPECT_TRUE(g_Boxes.empty());

    control->Value() = 0;
    EXPECT_EQ(1, control->WarnIfLastOn(0, 126));
    ASSERT_EQ(1u, g_Boxes.size());
    EXPECT_EQ("&Buttons", g_Boxes[0].text);
    EXPECT_EQ("Warning", g_Boxes[0].caption);
    EXPECT_EQ(0x104, g_Boxes[0].style);
    EXPECT_EQ(1, control->Value());
    EXPECT_EQ(0, control->WarnIfLastOn(0, 126));
    EXPECT_EQ(1u, g_Boxes.size());

    // A text id without a text: the bell instead of a box.
    control->Value() = 0;
    EXPECT_EQ(1, control->WarnIfLastOn(0, 0xFFFF));
    EXPECT_EQ(1u, g_Boxes.size());
    EXPECT_EQ(1, control->Value());
}

TEST_F(QelCtrlActionsTest, PlugInsOrderedByUnsignedOrderNumber)
{
    Describe(TextLine(Sub("P"), "TPZone", "TP_ZoneID_BottomLeft"));
    m_Table.m_PlugIns = {
        {5, true, true, L"five"},
        {0x80000000, true, true, L"high"},
        {2, true, true, L"two"},
        {0x7FFFFFFF, true, true, L"max"},
        {2, true, true, L"two again"},
        {1, false, true, L"wrong zone"},
        {1, true, false, L"wrong device"},
        {1, true, true, nullptr},
    };
    auto control = Control("P");
    control->m_Record.m_lDevice = 3;
    control->BuildPlugInList();
    // The exchanges leave the two plug-ins of order 2 the other way round (a stable sort would not).
    EXPECT_EQ((std::vector<uint32_t>{4, 2, 0, 3, 1}), control->m_PlugIns);
    EXPECT_EQ((std::set<uint32_t>{0x4000000}), m_Table.m_Zones);
    EXPECT_EQ((std::set<int>{3}), m_Table.m_Devices);

    // A list of two or more stays as it is.
    m_Table.m_Calls.clear();
    control->BuildPlugInList();
    EXPECT_EQ(5u, control->m_PlugIns.size());
    EXPECT_TRUE(m_Table.m_Calls.empty());
}

TEST_F(QelCtrlActionsTest, UnboundTableCountsNoPlugIns)
{
    Describe("");
    m_Table.m_PlugIns = {{1, true, true, L"one"}};
    m_Table.m_bBound = false;
    auto control = Control("Nothing");
    control->BuildPlugInList();
    EXPECT_TRUE(control->m_PlugIns.empty());
    EXPECT_TRUE(m_Table.m_Calls.empty());
}
}  // namespace

namespace
{
// The real plug-in library of the program: the table binds on the first control and attaches the
// process to the shared block.
class QelCtrlPlugInLibraryTest : public DescriptionTest
{
protected:
    void SetUp() override
    {
        DescriptionTest::SetUp();
        if (IsSkipped())
            return;
        CQelCtrl::s_pPlugInAPIOverride = nullptr;
        // Another test of this process may have bound it in its own root.
        CQelCtrl::s_RavlinAPI.ReleaseLibrary();
    }
    void TearDown() override
    {
        CQelCtrl::s_RavlinAPI.ReleaseLibrary();
        DescriptionTest::TearDown();
    }
};

TEST_F(QelCtrlPlugInLibraryTest, FirstControlBindsTheTableAndAttaches)
{
    Describe(TextLine(Sub("P"), "TPZone", "TP_ZoneID_LeftButton"));
    EXPECT_FALSE(CQelCtrl::s_RavlinAPI.IsValid());
    CQelCtrl control(Key("P").get(), nullptr);
    EXPECT_TRUE(CQelCtrl::s_RavlinAPI.IsValid());
    for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
        EXPECT_NE(nullptr, CQelCtrl::s_RavlinAPI.EntryPoint(position)) << CRavlinAPI::s_EntryPointNames[position];
    // No plug-in is installed in this root.
    control.BuildPlugInList();
    EXPECT_TRUE(control.m_PlugIns.empty());
}
}  // namespace

namespace
{
class QelCtrlWarningBoxTest : public DescriptionTest
{
};

TEST_F(QelCtrlWarningBoxTest, WarningIsARealBoxWithItsCaptionAndIcon)
{
    Describe("");
    CQelCtrl control(Key("Nothing").get(), nullptr);
    control.m_PrmActionDepIds = {0x1000100};
    CMessageBoxAnswer answer(GTK_RESPONSE_OK);
    EXPECT_EQ(1, control.WarnIfLastOn(0, 126));
    EXPECT_TRUE(answer.m_Answered);
    EXPECT_EQ("Warning", answer.m_Title);
    EXPECT_NE(std::string::npos, answer.m_Text.find("&Buttons")) << answer.m_Text;
    EXPECT_EQ(GTK_MESSAGE_WARNING, answer.m_Type);
}
}  // namespace
