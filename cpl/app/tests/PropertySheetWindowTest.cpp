// The property sheet as a real window under Xvfb: its controls, the hooks its buttons and page
// changes call on the pages in notebook order, how it ends, and the panel's main window in a
// left-to-right and a right-to-left language.
#include "CplAppHarness.h"
#include "PropertySheet.h"

#include "Localizer.h"

#include <wx/button.h>
#include <wx/cshelp.h>
#include <wx/notebook.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <string>
#include <vector>


namespace
{
// A page that writes each hook it hears of into a log shared by the pages of one sheet.
class CRecordingPage : public CPropertyPage
{
public:
    CRecordingPage(wxWindow* parent, const std::string& name, std::vector<std::string>& log)
        : CPropertyPage(parent), m_sName(name), m_Log(log)
    {
    }
    void OnCancel() override
    {
        Note("Cancel");
        CPropertyPage::OnCancel();
    }
    void OnOK() override { Note("OK"); }
    void OnReset() override { Note("Reset"); }
    int OnSetActive() override
    {
        Note("SetActive");
        return 1;
    }
    int OnKillActive() override
    {
        Note("KillActive");
        return 1;
    }
    void UpdateControls(int reason) override { Note("Update" + std::to_string(reason)); }

private:
    void Note(const std::string& hook) { m_Log.push_back(m_sName + "." + hook); }

    std::string m_sName;
    std::vector<std::string>& m_Log;
};

// Clicks a button of the sheet as the user does: its click event, handled by the sheet.
void Click(wxWindow* sheet, int id)
{
    wxWindow* button = sheet->FindWindow(id);
    ASSERT_NE(nullptr, button) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

bool IsAlive(wxWindow* window)
{
    for (wxWindow* top : wxTopLevelWindows)
        if (top == window && !wxPendingDelete.Member(top))
            return true;
    return false;
}
}  // namespace

class PropertySheetTest : public CplAppTest
{
protected:
    // A sheet with the pages a and b, a selected; the log starts empty.
    CPropertySheet* MakeSheet(wxWindow* parent = nullptr)
    {
        CPropertySheet* sheet = new CPropertySheet(parent, wxID_ANY, CPropertySheet::kContextHelpButton);
        sheet->AddPage(new CRecordingPage(sheet->GetNotebook(), "a", m_Log), "A", true);
        sheet->AddPage(new CRecordingPage(sheet->GetNotebook(), "b", m_Log), "B", false);
        sheet->FitAndCentre(wxBOTH);
        sheet->Show();
        PumpGuiEvents();
        m_Log.clear();
        return sheet;
    }

    std::vector<std::string> m_Log;
};

TEST_F(PropertySheetTest, HasItsNotebookAndButtonsWithApplyDisabledAndHelpOnlyWhenAsked)
{
    for (const long options : {CPropertySheet::kContextHelpButton, 0L})
    {
        SCOPED_TRACE(options);
        CPropertySheet* sheet = new CPropertySheet(nullptr, wxID_ANY, options);
        EXPECT_EQ("Properties", sheet->GetTitle());
        EXPECT_NE(nullptr, dynamic_cast<wxNotebook*>(sheet->FindWindow(6000)));
        for (int id : {5100, 5101, 5102})
            EXPECT_NE(nullptr, dynamic_cast<wxButton*>(sheet->FindWindow(id))) << id;
        EXPECT_FALSE(sheet->FindWindow(5102)->IsEnabled());
        EXPECT_EQ(options != 0, sheet->FindWindow(wxID_CONTEXT_HELP) != nullptr);
        EXPECT_EQ(0u, sheet->GetPageCount());
        EXPECT_EQ(nullptr, sheet->GetPage(0));
        sheet->Destroy();
        PumpGuiEvents();
    }
}

TEST_F(PropertySheetTest, OkAndCancelTellEveryPageInOrderAndEndTheSheet)
{
    struct SCase
    {
        int button;
        std::vector<std::string> hooks;
    };
    const SCase cases[] = {
        {5100, {"a.OK", "b.OK"}},
        {5101, {"a.Cancel", "a.Reset", "b.Cancel", "b.Reset"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.button);
        // Without a parent and without a modal loop the sheet is destroyed.
        CPropertySheet* sheet = MakeSheet();
        Click(sheet, c.button);
        EXPECT_EQ(c.hooks, m_Log);
        PumpGuiEvents();
        EXPECT_FALSE(IsAlive(sheet));

        // With a parent it is hidden and stays.
        wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "owner");
        sheet = MakeSheet(parent);
        Click(sheet, c.button);
        PumpGuiEvents();
        EXPECT_TRUE(IsAlive(sheet));
        EXPECT_FALSE(sheet->IsShown());

        // Shown modally, its loop ends with the button's id.
        sheet->CallAfter([sheet, c] { Click(sheet, c.button); });
        EXPECT_EQ(c.button, sheet->ShowModal());
        parent->Destroy();
        PumpGuiEvents();
    }
}

TEST_F(PropertySheetTest, ApplyTellsEveryPageOkAndDisablesItself)
{
    CPropertySheet* sheet = MakeSheet();
    sheet->GetApplyButton()->Enable();
    Click(sheet, 5102);
    EXPECT_EQ((std::vector<std::string>{"a.OK", "b.OK"}), m_Log);
    EXPECT_FALSE(sheet->GetApplyButton()->IsEnabled());
    PumpGuiEvents();
    EXPECT_TRUE(IsAlive(sheet));
}

TEST_F(PropertySheetTest, PageChangeDeactivatesTheOldPageBeforeActivatingTheNew)
{
    CPropertySheet* sheet = MakeSheet();
    sheet->GetNotebook()->SetSelection(1);
    PumpGuiEvents();
    EXPECT_EQ((std::vector<std::string>{"a.KillActive", "b.SetActive"}), m_Log);

    // A first selection has no previous page.
    m_Log.clear();
    wxBookCtrlEvent first(wxEVT_NOTEBOOK_PAGE_CHANGED, 6000, 0, wxNOT_FOUND);
    first.SetEventObject(sheet->GetNotebook());
    sheet->GetNotebook()->GetEventHandler()->ProcessEvent(first);
    EXPECT_EQ((std::vector<std::string>{"a.SetActive"}), m_Log);
}

TEST_F(PropertySheetTest, RefreshAndChildLabels)
{
    CPropertySheet* sheet = MakeSheet();
    EXPECT_EQ(1, CPropertyPage::RefreshPage(sheet->GetPage(1)));
    EXPECT_EQ((std::vector<std::string>{"b.Update0"}), m_Log);

    wxStaticText* label = new wxStaticText(sheet->GetPage(0), 1234, "old");
    EXPECT_EQ(label, SetChildLabel(sheet, 1234, "new"));
    EXPECT_EQ("new", label->GetLabel());
    EXPECT_EQ(nullptr, SetChildLabel(sheet, 4321, "none"));
    EXPECT_EQ(nullptr, SetChildLabel(nullptr, 1234, "none"));
}

TEST_F(PropertySheetTest, MainWindowIsMousePropertiesAndMirrorsForRightToLeftLanguages)
{
    struct SCase
    {
        uint16_t language;
        bool helpButton;
        wxLayoutDirection direction;
    };
    const SCase cases[] = {
        {kLangIdEnglishUS, true, wxLayout_LeftToRight},
        {kLangIdHebrew, false, wxLayout_RightToLeft},
        {kLangIdArabic, false, wxLayout_RightToLeft},
    };
    const uint16_t previous = CLocalizer::s_langIdBestLanguageMatch;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.language);
        CLocalizer::s_langIdBestLanguageMatch = c.language;
        CPropertySheet* sheet = m_pApp->OpenMainWindow();
        EXPECT_EQ("Mouse Properties", sheet->GetTitle());
        EXPECT_EQ(sheet, m_pApp->GetTopWindow());
        EXPECT_TRUE(sheet->IsShown());
        EXPECT_EQ(c.helpButton, sheet->FindWindow(wxID_CONTEXT_HELP) != nullptr);
        EXPECT_EQ(c.direction, sheet->GetLayoutDirection());
        EXPECT_EQ(c.direction, sheet->FindWindow(5100)->GetLayoutDirection());
        EXPECT_EQ(c.direction, sheet->FindWindow(1310)->GetLayoutDirection()) << "the device page's list";
        EXPECT_EQ(sheet->GetSize(), sheet->GetMinSize());
        sheet->Destroy();
        PumpGuiEvents();
    }
    CLocalizer::s_langIdBestLanguageMatch = previous;
}
