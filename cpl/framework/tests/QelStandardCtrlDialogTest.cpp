// The standard controls in a described dialog made by the factory's own table: a dialog holding
// one of each is displayed with their values, a focused control shows its help topic in the
// dialog's pane, and a screenshot shows their labels and checked states.
#include "ChildProcess.h"
#include "ControlTreeFixture.h"
#include "Paths.h"
#include "QelButton.h"
#include "QelCheckBox.h"
#include "QelDialog.h"
#include "QelHelp.h"
#include "QelRadioButton.h"
#include "QelSlider.h"
#include "Screenshot.h"
#include "ScriptedModel.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace
{
constexpr int kOn = 0x01000101;
constexpr int kOff = 0x01000102;
constexpr int kLevel = 0x01000103;
constexpr const char kPanelKey[] = "Software\\Qelvaro\\RavlinCpl";
constexpr const char kHelpFile[] = "/opt/Qelvaro/Ravlin/Cpl/Test.txt";

// A help file of one US section holding these topic lines.
std::string HelpText(const std::string& topics)
{
    return "{\\rtf1\\ansi\\ansicpg1252\n##RTFHeader\n##HelpLanguageID=0x0409\n" + topics + "##EndOfLanguageSection\n";
}

class StandardDialogTest : public ControlTreeTest
{
protected:
    void SetUp() override
    {
        ControlTreeTest::SetUp();
        if (IsSkipped())
            return;
        // The program's own table: the standard controls as the panel makes them.
        CQelCtlMgr::s_pControlTypesOverride = nullptr;
        m_iFirstId = CQelCtrl::s_iNextId;
        m_pOwner = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(200, 100));
        m_pOwner->Show();
    }
    void TearDown() override
    {
        DestroyTopLevelWindows();
        if (m_iFirstId)
            CQelCtrl::s_iNextId = m_iFirstId;
        ControlTreeTest::TearDown();
    }
    void OpenSettings(const std::map<int, int>& values)
    {
        m_Devices[0] = values;
        m_Devices[0][0x10000102] = 2;
        CScriptedApi* api = new CScriptedApi;
        api->AddRef();
        m_pPrimary = CPanelDeviceDouble::Create();
        m_pPrimary->m_pDevices = &m_Devices;
        m_pSecondary = CPanelDeviceDouble::Create();
        m_pSecondary->m_pDevices = &m_Devices;
        m_pSettings.reset(new CSettingsProps(0, nullptr, 0, api, m_pPrimary, m_pSecondary));
        for (const auto& value : values)
            m_pPrimary->m_Valid.insert(value.first);
    }
    // A control of the dialog DLG at the given place.
    static std::string Placed(const std::string& name, uint32_t type, int top, const std::string& caption,
                              std::initializer_list<std::pair<const char*, uint32_t>> values)
    {
        const std::string path = "DLG\\" + name;
        return Control(path, type, values) + DwordLine(Sub(path), "Left", 20) + DwordLine(Sub(path), "Top", top) +
               DwordLine(Sub(path), "Width", 240) + DwordLine(Sub(path), "Height", 26) +
               (caption.empty() ? "" : TextLine(Sub(path), "_Caption", caption));
    }
    // One of each: a ticked and an unticked box, two radio buttons of a choice, a slider, a button.
    std::string OneOfEach()
    {
        return Control("DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x0A}, {"EnabledButtons", 0x10}}) +
               TextLine(Sub("DLG"), "_Caption", "Pointer options") +
               Placed("A_ON", 2, 10, "Enable tapping", {{"Ioctl", kOn}, {"HelpID", 42}}) +
               Placed("B_OFF", 2, 40, "Enable scrolling", {{"Ioctl", kOff}}) +
               Placed("C_FIRST", 10, 70, "Slow", {{"Ioctl", kOff}, {"Group", 1}}) +
               Placed("D_SECOND", 10, 100, "Fast", {{"Ioctl", kOn}}) +
               Placed("E_SLIDER", 11, 130, "", {{"Ioctl", kLevel}, {"Max range", 10}, {"Frequency", 1}}) +
               Placed("F_BUTTON", 1, 165, "Configure", {{"Ioctl", 0xFFFFFF20}}) +
               TextLine(kPanelKey, "PathToContextHelp", kHelpFile);
    }
    template <class T>
    T* Find(CQelDialog* dialog, const wchar_t* name)
    {
        return dynamic_cast<T*>(Child(dialog->m_pRoot, name));
    }

    wxFrame* m_pOwner = nullptr;
    int m_iFirstId = 0;
};

TEST_F(StandardDialogTest, DialogShowsEachControlWithItsValue)
{
    WriteWholeFile(Prepare(kHelpFile), HelpText("Tapping help##HelpTopicID=42\n"));
    Describe(OneOfEach());
    OpenSettings({{kOn, 1}, {kOff, 0}, {kLevel, 6}});
    CQelDialog* dialog = new CQelDialog(m_pSettings.get(), SubW("DLG").c_str(), m_pOwner, CQelDialog::kSubDialogTemplate);
    dialog->Display(1);
    auto* on = Find<CQelCheckBox>(dialog, L"A_ON");
    auto* off = Find<CQelCheckBox>(dialog, L"B_OFF");
    auto* first = Find<CQelRadioButton>(dialog, L"C_FIRST");
    auto* second = Find<CQelRadioButton>(dialog, L"D_SECOND");
    auto* slider = Find<CQelSlider>(dialog, L"E_SLIDER");
    auto* button = Find<CQelButton>(dialog, L"F_BUTTON");
    ASSERT_TRUE(on && off && first && second && slider && button);
    for (CQelCtrl* control : std::initializer_list<CQelCtrl*>{on, off, first, second, slider})
    {
        ASSERT_NE(nullptr, control->GetWindow());
        EXPECT_EQ(dialog, control->GetWindow()->GetParent());
        EXPECT_TRUE(control->GetWindow()->IsShown());
    }
    EXPECT_TRUE(on->wxCheckBox::GetValue());
    EXPECT_FALSE(off->wxCheckBox::GetValue());
    EXPECT_TRUE(second->wxRadioButton::GetValue());
    EXPECT_EQ(6, slider->wxSlider::GetValue());
    EXPECT_EQ("Enable tapping", on->GetLabel());
    // A command button without links stays hidden.
    EXPECT_FALSE(button->IsShown());

    // Focus arriving from another window shows the box's help topic; focus from nowhere does not.
    ASSERT_NE(nullptr, dialog->m_pHelp);
    wxFocusEvent fromNowhere(wxEVT_SET_FOCUS, on->GetId());
    on->ProcessWindowEvent(fromNowhere);
    EXPECT_EQ("", dialog->m_pHelp->GetValue());
    wxFocusEvent fromOther(wxEVT_SET_FOCUS, on->GetId());
    fromOther.SetWindow(off);
    on->ProcessWindowEvent(fromOther);
    EXPECT_NE(wxNOT_FOUND, dialog->m_pHelp->GetValue().Find("Tapping help")) << dialog->m_pHelp->GetValue();
    dialog->Destroy();
}

// The description also holds the help window (the shipped pages' "Help"), which nothing has shown
// yet: a control's help still shows in the dialog's own pane, and goes to the help window's pane
// while that window is on the screen.
TEST_F(StandardDialogTest, HelpShowsInTheDialogsPaneWhileTheHelpWindowIsNotShown)
{
    WriteWholeFile(Prepare(kHelpFile), HelpText("Tapping help##HelpTopicID=42\n"));
    Describe(OneOfEach() + Control("DLG\\HELP", CQelCtlMgr::kTypeDialog, {{"DialogType", 24}, {"EnabledButtons", 16}}) +
             TextLine(Sub("DLG\\HELP"), "_Caption", "Help"));
    OpenSettings({{kOn, 1}, {kOff, 0}, {kLevel, 6}});
    CQelDialog* dialog = new CQelDialog(m_pSettings.get(), SubW("DLG").c_str(), m_pOwner, CQelDialog::kSubDialogTemplate);
    dialog->Display(1);
    CQelDialog* help = CQelDialog::s_pRTFHelpDialog;
    ASSERT_NE(nullptr, help) << "the description's help window";
    ASSERT_NE(nullptr, dialog->m_pHelp);
    auto* on = Find<CQelCheckBox>(dialog, L"A_ON");
    auto* off = Find<CQelCheckBox>(dialog, L"B_OFF");
    ASSERT_TRUE(on && off);
    const auto focus = [&] {
        wxFocusEvent event(wxEVT_SET_FOCUS, on->GetId());
        event.SetWindow(off);
        on->ProcessWindowEvent(event);
    };
    focus();
    EXPECT_NE(wxNOT_FOUND, dialog->m_pHelp->GetValue().Find("Tapping help")) << dialog->m_pHelp->GetValue();
    EXPECT_FALSE(help->IsShown());

    // With the help window shown, its pane takes the help.
    dialog->m_pHelp->Clear();
    help->Display(1);
    help->Show();
    ASSERT_NE(nullptr, help->m_pHelp);
    focus();
    EXPECT_NE(wxNOT_FOUND, help->m_pHelp->GetValue().Find("Tapping help")) << help->m_pHelp->GetValue();
    EXPECT_EQ("", dialog->m_pHelp->GetValue());
    dialog->Destroy();
}

TEST_F(StandardDialogTest, ScreenshotShowsTheLabelsAndCheckedStates)
{
    std::string why;
    if (FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << "no xdotool or screenshots: " << why;
    WriteWholeFile(Prepare(kHelpFile), HelpText(""));
    Describe(OneOfEach());
    OpenSettings({{kOn, 1}, {kOff, 0}, {kLevel, 6}});
    CQelDialog* dialog = new CQelDialog(m_pSettings.get(), SubW("DLG").c_str(), m_pOwner, CQelDialog::kSubDialogTemplate);
    dialog->Display(1);
    // The help pane would cover the controls in the picture.
    dialog->m_pHelp->Hide();
    dialog->Raise();
    GdkWindow* window = nullptr;
    ASSERT_TRUE(PumpGuiUntil([&] {
        window = gtk_widget_get_window(static_cast<GtkWidget*>(dialog->GetHandle()));
        return window && gdk_window_is_viewable(window);
    }));
    PumpGuiFor(300);
    std::string output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "getwindowname", std::to_string(gdk_x11_window_get_xid(window))}, &output))
        << output;
    EXPECT_EQ("Pointer options\n", output);

    auto* on = Find<CQelCheckBox>(dialog, L"A_ON");
    auto* off = Find<CQelCheckBox>(dialog, L"B_OFF");
    auto* first = Find<CQelRadioButton>(dialog, L"C_FIRST");
    auto* second = Find<CQelRadioButton>(dialog, L"D_SECOND");
    ASSERT_TRUE(on && off && first && second);
    CScreenshot shot;
    std::string error;
    // Drawn pixels of a part of a control: its indicator at the left, its label to the right.
    const auto drawn = [&](wxWindow* control, int left, int right) {
        const wxPoint origin = control->GetScreenPosition();
        const wxSize size = control->GetSize();
        const SScreenColour face = shot.At(dialog->GetScreenPosition().x + 5, origin.y + size.y / 2);
        return shot.CountOtherThan(face, {origin.x + left, origin.y, origin.x + right, origin.y + size.y});
    };
    // An indicator's pixels that are not white: an empty box or circle is white inside.
    const SScreenColour white = {255, 255, 255};
    const auto marked = [&](wxWindow* control) {
        const wxPoint origin = control->GetScreenPosition();
        return shot.CountOtherThan(white, {origin.x, origin.y, origin.x + 22, origin.y + control->GetSize().y});
    };
    int onMark = 0;
    int offMark = 0;
    int firstMark = 0;
    int secondMark = 0;
    // The toolkit may take a moment to draw the states.
    ASSERT_TRUE(PumpGuiUntil([&] {
        if (!shot.Take(CWxXvfbEnvironment::DisplayName(), TempRootTest::Root() + "/standard-controls.png", &error))
            return false;
        onMark = marked(on);
        offMark = marked(off);
        firstMark = marked(first);
        secondMark = marked(second);
        return onMark > offMark && secondMark > firstMark;
    }, 10000)) << error << " ticked " << onMark << " unticked " << offMark << " selected " << secondMark << " other "
               << firstMark;
    for (wxWindow* control : std::initializer_list<wxWindow*>{on, off, first, second})
        EXPECT_GT(drawn(control, 30, 120), 30) << control->GetLabel();
    dialog->Destroy();
}
}  // namespace
