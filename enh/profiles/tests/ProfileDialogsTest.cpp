// The save and profiles dialogs as real windows on the daemon's application under Xvfb, over real
// profile files and hive files in the test's root; their message boxes are answered by title.
#include "ProfileFixture.h"
#include "ProfileSaveDlg.h"
#include "ProfilesConfigDlg.h"
#include "NewProfileDlg.h"

#include "EngineServices.h"
#include "EnhAppHarness.h"
#include "GuiScript.h"
#include "Localizer.h"
#include "RavlinEnh.h"
#include "RavlinEnhXlib.h"
#include "ChildProcess.h"
#include "CursorManager.h"
#include "Screenshot.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include <cstdio>
#include <optional>
#include <unistd.h>

static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
// Box captions of the daemon's texts 186 and 166.
const char* const kBoxTitle = "Qelvaro Pointing Device";
const char* const kDriverBoxTitle = "Qelvaro Pointing Device Driver";

// A profile whose load fails, as a transient failure of the hive files would.
class CUnloadableProfile : public CProfile
{
public:
    using CProfile::CProfile;
    int Apply() override { return 0; }
};

// A profile that loads without touching the user's hive files.
class CLoadableProfile : public CProfile
{
public:
    using CProfile::CProfile;
    int Apply() override
    {
        ++m_lApplied;
        return 1;
    }
    int m_lApplied = 0;
};

struct SBox
{
    std::wstring text;
    std::wstring caption;
};
std::vector<SBox> g_Boxes;
int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, long)
{
    g_Boxes.push_back({text ? text : L"", caption ? caption : L""});
    return kMessageBoxOk;
}

// Runs xdotool with the arguments on the test's display; its output.
std::string Xdotool(std::vector<std::string> arguments, bool* ran = nullptr)
{
    arguments.insert(arguments.begin(), FindProgram("xdotool"));
    std::string output;
    const int status = RunProgram(arguments, &output);
    EXPECT_EQ(0, status) << output;
    if (ran)
        *ran = status == 0;
    return output;
}

// Moves the real pointer to the point and clicks there, count times.
void ClickAt(const wxPoint& point, int count = 1)
{
    Xdotool({"mousemove", std::to_string(point.x), std::to_string(point.y), "click", "--repeat", std::to_string(count),
             "--delay", "80", "1"});
}

wxPoint CentreOf(const wxRect& rect) { return rect.GetPosition() + rect.GetSize() / 2; }

// What the X server and the screen show of a dialog: its title and size as another program reads
// them, the size of the area of its background colour, and a picture kept under the test's root.
struct SOnScreen
{
    std::string title;
    std::string geometry;  // "WIDTHxHEIGHT"
    wxSize painted;
    CScreenshot shot;
};

bool TakeOnScreen(wxWindow* dialog, const std::string& pngPath, SOnScreen* seen)
{
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(dialog->GetHandle()));
    if (!window || !seen->shot.Take(CEnhAppEnvironment::DisplayName(), pngPath))
        return false;
    const std::string id = std::to_string(gdk_x11_window_get_xid(window));
    seen->title = Xdotool({"getwindowname", id});
    while (!seen->title.empty() && seen->title.back() == '\n')
        seen->title.pop_back();
    const std::string geometry = Xdotool({"getwindowgeometry", id});
    const size_t at = geometry.find("Geometry: ");
    seen->geometry = at == std::string::npos ? geometry : geometry.substr(at + 10, geometry.find('\n', at) - at - 10);
    // The dialog's face, at its lower left corner, over the black root.
    const wxRect place = dialog->GetScreenRect();
    const SScreenColour face = seen->shot.At(place.x + 4, place.GetBottom() - 4);
    const SScreenBox painted = seen->shot.BoxOf(face, {0, 0, seen->shot.Width(), seen->shot.Height()});
    seen->painted = wxSize(painted.Width(), painted.Height());
    return true;
}

// Lines of text the control shows on the screen.
int TextLinesOf(const CScreenshot& shot, const wxRect& place)
{
    const SScreenBox region = {place.x + 2, place.y + 2, place.GetRight() - 1, place.GetBottom() - 1};
    return shot.CountRowBands(shot.MostCommonColour(region), region);
}

void Click(wxWindow* dialog, int32_t id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(nullptr, button) << id;
    ASSERT_TRUE(button->IsEnabled()) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

wxGenericListCtrl* ListOf(wxWindow* dialog)
{
    return dynamic_cast<wxGenericListCtrl*>(dialog->FindWindow(CProfilesConfigDlg::kListId));
}

// The user picks the item, as the list reports a click.
void SelectItem(wxWindow* dialog, long item)
{
    wxGenericListCtrl* list = ListOf(dialog);
    ASSERT_NE(nullptr, list);
    list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    event.m_itemIndex = item;
    event.SetEventObject(list);
    list->ProcessWindowEvent(event);
}

void DoubleClickItem(wxWindow* dialog, long item)
{
    SelectItem(dialog, item);
    wxGenericListCtrl* list = ListOf(dialog);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    event.m_itemIndex = item;
    event.SetEventObject(list);
    list->ProcessWindowEvent(event);
}

std::vector<std::wstring> Items(wxWindow* dialog)
{
    std::vector<std::wstring> texts;
    wxGenericListCtrl* list = ListOf(dialog);
    for (long item = 0; list && item < list->GetItemCount(); ++item)
        texts.push_back(list->GetItemText(item).ToStdWstring());
    return texts;
}

// Which of Load, Save and Delete are enabled, as "LSD" with "-" for a disabled one.
std::string Buttons(wxWindow* dialog)
{
    std::string state;
    const char letters[] = {'L', 'S', 'D'};
    const int32_t ids[] = {CProfilesConfigDlg::kLoadButtonId, CProfilesConfigDlg::kSaveButtonId,
                           CProfilesConfigDlg::kDeleteButtonId};
    for (int index = 0; index < 3; ++index)
        state += dialog->FindWindow(ids[index])->IsEnabled() ? letters[index] : '-';
    return state;
}

wxTextCtrl* DescriptionField(wxWindow* dialog)
{
    return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CProfileSaveDlg::kDescriptionField));
}
}  // namespace

class ProfileDialogsTest : public ProfileTest
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CEnhAppEnvironment::App(&why))
            GTEST_SKIP() << why;
        ProfileTest::SetUp();
        LoadBuiltUsTexts(QEL_UITEXT_STAGING_ENH_DIR);
        SetValue(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh", L"MultipleProfiles", 1);
        WriteUserHives(7);
        delete CProfileManager::s_pInstance;
        CProfileManager::s_pInstance = new CProfileManager;
        g_Boxes.clear();
        m_pfnBox = g_pfnServiceMessageBox;
        g_pfnServiceMessageBox = &RecordBox;
    }
    void TearDown() override
    {
        if (m_pfnBox)
            g_pfnServiceMessageBox = m_pfnBox;
        delete CProfileManager::s_pInstance;
        CProfileManager::s_pInstance = nullptr;
        CRavlinEnh::s_lProfilesDialogOpen = 0;
        ProfileTest::TearDown();
    }

    CProfileManager& Manager() { return *CProfileManager::GetInstance(); }

    // A listed profile with complete files in the user's profile directory.
    template <typename T = CProfile>
    T* AddListed(int32_t type, const std::wstring& description, const std::string& name)
    {
        WriteProfileFiles(m_sProfileDirectory, name, ProfileText(Narrow(description)));
        auto profile = std::make_unique<T>(type, description, Wide(m_sProfileDirectory + name));
        T* kept = profile.get();
        EXPECT_EQ(kept, Manager().AddProfile(std::move(profile)));
        return kept;
    }

    // Runs the profiles dialog while the steps act on it; whether every step was done.
    bool RunProfilesDialog(std::vector<CGuiScript::Step> steps, int* result = nullptr)
    {
        CGuiScript script(std::move(steps));
        CProfilesConfigDlg dialog;
        m_pDialog = &dialog;
        const int ended = dialog.DialogBoxParam(nullptr, CProfilesConfigDlg::kDialogId, nullptr, 0);
        m_pDialog = nullptr;
        if (result)
            *result = ended;
        EXPECT_EQ(-1, script.Stuck());
        return script.Finished();
    }

    // Runs the save dialog over the buffer; its result.
    int RunSaveDialog(wchar_t* buffer, const std::wstring& savedOver, std::vector<CGuiScript::Step> steps)
    {
        CGuiScript script(std::move(steps));
        CProfileSaveDlg dialog(buffer, savedOver);
        const int ended = dialog.DialogBoxParam(nullptr, CProfileSaveDlg::kDialogId, nullptr, 0);
        EXPECT_EQ(-1, script.Stuck());
        EXPECT_TRUE(script.Finished());
        return ended;
    }

    static CGuiScript::Step Act(std::function<void()> action)
    {
        return [action] {
            action();
            return true;
        };
    }
    // Waits for the box of the title, keeps its text and answers it.
    static CGuiScript::Step Answer(const std::string& title, int response, std::string* text = nullptr)
    {
        return [=] { return FindMessageBox(title, text, response); };
    }
    // Waits for the save dialog, then acts on it.
    static CGuiScript::Step OnSaveDialog(std::function<void(CProfileSaveDlg&)> action)
    {
        return [action] {
            CProfileSaveDlg* dialog = FindShownWindow<CProfileSaveDlg>();
            if (!dialog)
                return false;
            action(*dialog);
            return true;
        };
    }

    CRavlinEnh m_Engine;
    CProfilesConfigDlg* m_pDialog = nullptr;
    MessageBoxProc m_pfnBox = nullptr;
};

// ---- The save dialog ----

TEST_F(ProfileDialogsTest, TheSaveDialogOffersASuggestionAndReturnsTheTrimmedDescription)
{
    AddListed(CProfile::kUser, L"Travel", "User1");
    struct SCase
    {
        const wchar_t* initial;
        const wchar_t* savedOver;
        const wchar_t* shownFirst;  // the field's text at opening
        const wchar_t* typed;       // null: left as shown
        int result;
        const wchar_t* buffer;
    } const cases[] = {
        {L"", L"", L"My Settings", nullptr, wxID_OK, L"My Settings"},
        {L"Office", L"", L"Office", L"\t  Office at home  ", wxID_OK, L"Office at home"},
        // Saving over a profile under its own description.
        {L"Travel", L"User1", L"Travel", L" Travel", wxID_OK, L"Travel"},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(std::wstring(entry.initial) + L"/" + (entry.typed ? entry.typed : L"-"));
        wchar_t buffer[CProfileSaveDlg::kDescriptionChars] = {};
        std::wcscpy(buffer, entry.initial);
        std::wstring shown, selected, title, explanation;
        const int result = RunSaveDialog(buffer, entry.savedOver, {OnSaveDialog([&](CProfileSaveDlg& dialog) {
                                             wxTextCtrl* field = DescriptionField(&dialog);
                                             shown = field->GetValue().ToStdWstring();
                                             selected = field->GetStringSelection().ToStdWstring();
                                             title = dialog.GetTitle().ToStdWstring();
                                             explanation = dialog.FindWindow(1255)->GetLabel().ToStdWstring();
                                             if (entry.typed)
                                                 field->SetValue(entry.typed);
                                             Click(&dialog, wxID_OK);
                                         })});
        EXPECT_EQ(entry.result, result);
        EXPECT_EQ(entry.shownFirst, shown);
        EXPECT_EQ(shown, selected);
        EXPECT_EQ(L"Profiles", title);
        EXPECT_EQ(L"The current pointing device settings will be saved to this profile", explanation);
        EXPECT_EQ(std::wstring(entry.buffer), buffer);
    }
}

TEST_F(ProfileDialogsTest, TheSaveDialogRefusesBlanksAndATakenDescriptionAndStaysOpen)
{
    AddListed(CProfile::kUser, L"Travel", "User1");
    struct SCase
    {
        const wchar_t* typed;
        const wchar_t* savedOver;
        const char* box;
    } const cases[] = {
        {L"   \t ", L"", "Please type a description."},
        {L"Travel", L"", "Another profile already has this description."},
        {L"Travel", L"User2", "Another profile already has this description."},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.box);
        wchar_t buffer[CProfileSaveDlg::kDescriptionChars] = L"kept until the end";
        std::string boxText;
        bool stillOpen = false;
        CProfileSaveDlg* shown = nullptr;
        const int result = RunSaveDialog(buffer, entry.savedOver,
                                         {OnSaveDialog([&](CProfileSaveDlg& dialog) {
                                              shown = &dialog;
                                              DescriptionField(&dialog)->SetValue(entry.typed);
                                              Click(&dialog, wxID_OK);
                                          }),
                                          Answer(kBoxTitle, GTK_RESPONSE_OK, &boxText), Act([&] {
                                              stillOpen = shown->IsShown();
                                              Click(shown, wxID_CANCEL);
                                          })});
        EXPECT_EQ(entry.box, boxText);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(wxID_CANCEL, result);
        EXPECT_STREQ(L"", buffer);
    }
}

// ---- The profiles dialog ----

TEST_F(ProfileDialogsTest, TheProfilesDialogListsTheProfilesAndSelectsTheNewEntryWithoutACurrentOne)
{
    AddListed(CProfile::kUser, L"Travel", "User1");
    AddListed(CProfile::kFixed, L"Factory", "OEM1");
    std::vector<std::wstring> items;
    std::string buttons;
    std::wstring header, title;
    int width = 0;
    wxSize size;
    int32_t selected = -2;
    int result = 0;
    ASSERT_TRUE(RunProfilesDialog({Act([&] {
                                      items = Items(m_pDialog);
                                      buttons = Buttons(m_pDialog);
                                      wxListItem column;
                                      column.SetMask(wxLIST_MASK_TEXT);
                                      ListOf(m_pDialog)->GetColumn(0, column);
                                      header = column.GetText().ToStdWstring();
                                      width = ListOf(m_pDialog)->GetColumnWidth(0);
                                      title = m_pDialog->GetTitle().ToStdWstring();
                                      size = m_pDialog->GetSize();
                                      selected = m_pDialog->GetSelected();
                                      EXPECT_EQ(1, CRavlinEnh::s_lProfilesDialogOpen);
                                      Click(m_pDialog, CProfilesConfigDlg::kCloseButtonId);
                                  })},
                                  &result));
    EXPECT_EQ((std::vector<std::wstring>{L"Factory", L"Travel", L"<New Profile>"}), items);
    EXPECT_EQ("-S-", buttons);
    EXPECT_EQ(2, selected);
    EXPECT_EQ(L"Profile", header);
    EXPECT_EQ(static_cast<int>(678 * 0.93), width);
    EXPECT_EQ(L"Profiles", title);
    EXPECT_EQ(wxSize(678, 326), size);
    EXPECT_EQ(wxID_OK, result);
    EXPECT_EQ(0, CRavlinEnh::s_lProfilesDialogOpen);
}

TEST_F(ProfileDialogsTest, TheButtonsFollowTheKindOfTheSelectedProfile)
{
    CProfile* travel = AddListed(CProfile::kUser, L"Travel", "User1");
    AddListed(CProfile::kFixed, L"Factory", "OEM1");
    Manager().SetCurrentProfile(travel);
    std::vector<std::string> seen;
    int32_t openedOn = -1;
    ASSERT_TRUE(RunProfilesDialog({Act([&] {
        openedOn = m_pDialog->GetSelected();
        seen.push_back(Buttons(m_pDialog));
        SelectItem(m_pDialog, 0);
        seen.push_back(Buttons(m_pDialog));
        SelectItem(m_pDialog, 2);
        seen.push_back(Buttons(m_pDialog));
        m_pDialog->Close();
    })}));
    EXPECT_EQ(1, openedOn);
    EXPECT_EQ((std::vector<std::string>{"LSD", "L--", "-S-"}), seen);
}

TEST_F(ProfileDialogsTest, NoNewProfileIsOfferedWhenProfilesMayNotBeKept)
{
    if (Manager().GetMayKeepProfiles())
        GTEST_SKIP() << "this account may keep profiles";
    std::string buttons;
    ASSERT_TRUE(RunProfilesDialog({Act([&] {
        buttons = Buttons(m_pDialog);
        m_pDialog->Close();
    })}));
    EXPECT_EQ("---", buttons);
}

TEST_F(ProfileDialogsTest, LoadClosesTheDialogAndADoubleClickLoadsAndKeepsItOpen)
{
    CLoadableProfile* travel = AddListed<CLoadableProfile>(CProfile::kUser, L"Travel", "User1");
    bool openAfterDoubleClick = false;
    int result = 0;
    ASSERT_TRUE(RunProfilesDialog({Act([&] {
                                      DoubleClickItem(m_pDialog, 0);
                                      openAfterDoubleClick = m_pDialog->IsShown() && m_pDialog->IsModal();
                                      SelectItem(m_pDialog, 0);
                                      Click(m_pDialog, CProfilesConfigDlg::kLoadButtonId);
                                  })},
                                  &result));
    EXPECT_TRUE(openAfterDoubleClick);
    EXPECT_EQ(2, travel->m_lApplied);
    EXPECT_EQ(travel, Manager().GetCurrentProfile());
    EXPECT_EQ(wxID_OK, result);
    EXPECT_EQ(0, CRavlinEnh::s_lProfilesDialogOpen);
}

TEST_F(ProfileDialogsTest, AFailedLoadIsReportedAndKeepsTheProfileAndItsFiles)
{
    AddListed<CUnloadableProfile>(CProfile::kUser, L"Travel", "User1");
    std::vector<std::wstring> items;
    ASSERT_TRUE(RunProfilesDialog({Act([&] {
        DoubleClickItem(m_pDialog, 0);
        items = Items(m_pDialog);
        m_pDialog->Close();
    })}));
    ASSERT_EQ(1u, g_Boxes.size());
    EXPECT_EQ(CRavlinEnh::ProfileFailureText(L"User1"), g_Boxes[0].text);
    EXPECT_EQ((std::vector<std::wstring>{L"Travel", L"<New Profile>"}), items);
    EXPECT_EQ(1u, Manager().GetProfileList().size());
    EXPECT_TRUE(std::filesystem::exists(m_sProfileDirectory + "User1.qel"));
}

TEST_F(ProfileDialogsTest, SavingOnTheNewEntryCreatesACurrentUserProfile)
{
    if (!Manager().GetMayKeepProfiles())
        GTEST_SKIP() << "this account may not keep profiles";
    Manager().SetSettingsChanged(1);
    std::wstring offered = L"unset";
    std::vector<std::wstring> items;
    ASSERT_TRUE(RunProfilesDialog({Act([&] { DoubleClickItem(m_pDialog, 0); }), OnSaveDialog([&](CProfileSaveDlg& dialog) {
                                       offered = DescriptionField(&dialog)->GetValue().ToStdWstring();
                                       DescriptionField(&dialog)->SetValue(L"Office");
                                       Click(&dialog, wxID_OK);
                                   }),
                                   Act([&] {
                                       items = Items(m_pDialog);
                                       m_pDialog->Close();
                                   })}));
    // The double click on the new entry starts from an empty buffer: the suggestion shows.
    EXPECT_EQ(L"My Settings", offered);
    EXPECT_EQ((std::vector<std::wstring>{L"Office", L"<New Profile>"}), items);
    CProfile* current = Manager().GetCurrentProfile();
    ASSERT_NE(nullptr, current);
    EXPECT_EQ(CProfile::kUser, current->GetType());
    EXPECT_EQ(L"Office", current->GetDescription());
    EXPECT_EQ(1, current->Exists());
    EXPECT_EQ(0, Manager().GetSettingsChanged());
}

TEST_F(ProfileDialogsTest, SavingOverAProfileKeepsTheNewDescriptionAndAFailedSaveKeepsTheOldOne)
{
    CProfile* travel = AddListed(CProfile::kUser, L"Travel", "User1");
    std::vector<std::wstring> afterSave, afterFailure;
    std::string failureText;
    ASSERT_TRUE(RunProfilesDialog({Act([&] {
                                       SelectItem(m_pDialog, 0);
                                       Click(m_pDialog, CProfilesConfigDlg::kSaveButtonId);
                                   }),
                                   OnSaveDialog([&](CProfileSaveDlg& dialog) {
                                       EXPECT_EQ(L"Travel", DescriptionField(&dialog)->GetValue());
                                       DescriptionField(&dialog)->SetValue(L"Trips");
                                       Click(&dialog, wxID_OK);
                                   }),
                                   Act([&] {
                                       afterSave = Items(m_pDialog);
                                       // The user's kernel hive goes missing: the next save fails.
                                       std::remove(m_sKernelHive.c_str());
                                       SelectItem(m_pDialog, 0);
                                       Click(m_pDialog, CProfilesConfigDlg::kSaveButtonId);
                                   }),
                                   OnSaveDialog([&](CProfileSaveDlg& dialog) {
                                       DescriptionField(&dialog)->SetValue(L"Holidays");
                                       Click(&dialog, wxID_OK);
                                   }),
                                   Answer(kDriverBoxTitle, GTK_RESPONSE_OK, &failureText), Act([&] {
                                       afterFailure = Items(m_pDialog);
                                       m_pDialog->Close();
                                   })}));
    EXPECT_EQ((std::vector<std::wstring>{L"Trips", L"<New Profile>"}), afterSave);
    EXPECT_EQ("The profile could not be saved.", failureText);
    EXPECT_EQ((std::vector<std::wstring>{L"Trips", L"<New Profile>"}), afterFailure);
    ASSERT_EQ((std::vector<CProfile*>{travel}), Manager().GetProfileList());
    EXPECT_EQ(ProfileText("Trips"), ReadWholeFile(m_sProfileDirectory + "User1.qel"));
    EXPECT_EQ(1, travel->Exists());
}

TEST_F(ProfileDialogsTest, DeleteAsksFirstAndAStaleListDeletesNothing)
{
    AddListed(CProfile::kUser, L"Travel", "User1");
    AddListed(CProfile::kUser, L"Office", "User2");
    std::string question;
    std::vector<std::wstring> afterCancel, afterStale, afterDelete;
    int32_t selectedAfterDelete = -1;
    ASSERT_TRUE(RunProfilesDialog({Act([&] {
                                       SelectItem(m_pDialog, 1);
                                       Click(m_pDialog, CProfilesConfigDlg::kDeleteButtonId);
                                   }),
                                   Answer(kBoxTitle, GTK_RESPONSE_CANCEL, &question), Act([&] {
                                       afterCancel = Items(m_pDialog);
                                       // A profile appears behind the dialog's back.
                                       AddListed(CProfile::kUser, L"Garden", "User3");
                                       Click(m_pDialog, CProfilesConfigDlg::kDeleteButtonId);
                                   }),
                                   Answer(kBoxTitle, GTK_RESPONSE_OK), Act([&] {
                                       afterStale = Items(m_pDialog);
                                       Manager().DeleteProfile(Manager().GetProfileList()[0]);  // Garden
                                       SelectItem(m_pDialog, 1);
                                       Click(m_pDialog, CProfilesConfigDlg::kDeleteButtonId);
                                   }),
                                   Answer(kBoxTitle, GTK_RESPONSE_OK), Act([&] {
                                       afterDelete = Items(m_pDialog);
                                       selectedAfterDelete = m_pDialog->GetSelected();
                                       m_pDialog->Close();
                                   })}));
    EXPECT_EQ("Delete the selected profile?", question);
    EXPECT_EQ((std::vector<std::wstring>{L"Office", L"Travel", L"<New Profile>"}), afterCancel);
    EXPECT_EQ(afterCancel, afterStale);
    EXPECT_EQ((std::vector<std::wstring>{L"Office", L"<New Profile>"}), afterDelete);
    EXPECT_EQ(1, selectedAfterDelete);
    EXPECT_FALSE(std::filesystem::exists(m_sProfileDirectory + "User1.qel"));
    EXPECT_TRUE(std::filesystem::exists(m_sProfileDirectory + "User2.qel"));
}

// ---- On the screen, driven by the real pointer ----

TEST_F(ProfileDialogsTest, TheProfilesDialogShowsItsListAndAnswersClicksAndADoubleClick)
{
    std::string why;
    if (FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << (why.empty() ? "xdotool is not installed" : why);
    CLoadableProfile* travel = AddListed<CLoadableProfile>(CProfile::kUser, L"Travel", "User1");
    AddListed(CProfile::kFixed, L"Factory", "OEM1");
    SOnScreen seen;
    int lines = 0;
    std::string afterClick;
    bool openAfterDoubleClick = false;
    const auto itemCentre = [this](long item) {
        wxRect row;
        ListOf(m_pDialog)->GetItemRect(item, row);
        return ListOf(m_pDialog)->ClientToScreen(CentreOf(row));
    };
    int result = 0;
    ASSERT_TRUE(RunProfilesDialog(
        {Act([&] {
             // Taken again, the loop drawing in between, until the three items show.
             PumpGuiBetweenChecks(
                 [&] {
                     if (!TakeOnScreen(m_pDialog, Root() + "/profiles.png", &seen))
                         return false;
                     wxRect first, last;
                     ListOf(m_pDialog)->GetItemRect(0, first);
                     ListOf(m_pDialog)->GetItemRect(2, last);
                     const wxPoint top = ListOf(m_pDialog)->ClientToScreen(first.GetTopLeft());
                     lines = TextLinesOf(seen.shot, wxRect(top.x, top.y, first.width, last.GetBottom() - first.y + 1));
                     return lines == 3;
                 },
                 20000);
         }),
         Act([&] { ClickAt(itemCentre(1)); }), [&] { return m_pDialog->GetSelected() == 1; },
         Act([&] {
             afterClick = Buttons(m_pDialog);
             ClickAt(itemCentre(1), 2);
         }),
         [&] { return travel->m_lApplied == 1; },
         Act([&] {
             openAfterDoubleClick = m_pDialog->IsShown();
             ClickAt(CentreOf(m_pDialog->FindWindow(CProfilesConfigDlg::kCloseButtonId)->GetScreenRect()));
         })},
        &result));
    EXPECT_EQ("Profiles", seen.title);
    EXPECT_EQ("678x326", seen.geometry);
    EXPECT_EQ(wxSize(678, 326), seen.painted);
    EXPECT_EQ(3, lines);
    EXPECT_EQ("LSD", afterClick);
    EXPECT_TRUE(openAfterDoubleClick);
    EXPECT_EQ(travel, Manager().GetCurrentProfile());
    EXPECT_EQ(wxID_OK, result);
    EXPECT_EQ(0, CRavlinEnh::s_lProfilesDialogOpen);
}

TEST_F(ProfileDialogsTest, TheSaveDialogShowsItsTextsAndEndsByAClickOnOk)
{
    std::string why;
    if (FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << (why.empty() ? "xdotool is not installed" : why);
    wchar_t buffer[CProfileSaveDlg::kDescriptionChars] = {};
    SOnScreen seen;
    int explanationLines = 0, fieldLines = 0;
    const int result = RunSaveDialog(buffer, L"",
                                     {OnSaveDialog([&](CProfileSaveDlg&) {}),
                                      Act([&] {
                                          CProfileSaveDlg* dialog = FindShownWindow<CProfileSaveDlg>();
                                          PumpGuiBetweenChecks(
                                              [&] {
                                                  if (!TakeOnScreen(dialog, Root() + "/save.png", &seen))
                                                      return false;
                                                  explanationLines = TextLinesOf(
                                                      seen.shot,
                                                      dialog->FindWindow(CProfileSaveDlg::kExplanationText)->GetScreenRect());
                                                  fieldLines = TextLinesOf(seen.shot, DescriptionField(dialog)->GetScreenRect());
                                                  return explanationLines >= 1 && fieldLines == 1;
                                              },
                                              20000);
                                      }),
                                      Act([] {
                                          ClickAt(CentreOf(FindShownWindow<CProfileSaveDlg>()->FindWindow(wxID_OK)->GetScreenRect()));
                                      })});
    EXPECT_EQ("Profiles", seen.title);
    EXPECT_EQ("648x118", seen.geometry);
    EXPECT_EQ(wxSize(648, 118), seen.painted);
    EXPECT_GE(explanationLines, 1);
    EXPECT_EQ(1, fieldLines);
    EXPECT_EQ(wxID_OK, result);
    EXPECT_STREQ(L"My Settings", buffer);
}

// ---- Closing a dialog while its box waits ----

TEST_F(ProfileDialogsTest, ClosingADialogClosesTheBoxItHasOpen)
{
    CProfile* travel = AddListed(CProfile::kUser, L"Travel", "User1");
    // Closes the dialog while the box of the title waits for its answer; the answer the box got from
    // the close (0: none, and the test then answers it so that nothing is left waiting). The box's
    // loop ends only after this step has returned, so the answer is what shows the box closed.
    const auto closeOver = [](const std::string& title, std::function<wxDialog*()> dialog, int* answer) {
        return [=] {
            CBoxAnswerWatch watch;
            if (!watch.Watch(ShownMessageBox(title)))
                return false;
            dialog()->Close();
            *answer = watch.Answer();
            EXPECT_EQ(nullptr, ShownMessageBox(title)) << "the box stays on the screen";
            watch.AnswerIfWaiting(GTK_RESPONSE_CANCEL);
            return true;
        };
    };
    {
        SCOPED_TRACE("save dialog, blanks refused");
        wchar_t buffer[CProfileSaveDlg::kDescriptionChars] = L"kept until the end";
        int answer = 0;
        const int result = RunSaveDialog(buffer, L"",
                                         {OnSaveDialog([&](CProfileSaveDlg& dialog) {
                                              DescriptionField(&dialog)->SetValue(L"  ");
                                              Click(&dialog, wxID_OK);
                                          }),
                                          closeOver(kBoxTitle, [] { return FindShownWindow<CProfileSaveDlg>(); },
                                                    &answer)});
        EXPECT_EQ(GTK_RESPONSE_DELETE_EVENT, answer);
        EXPECT_EQ(wxID_CANCEL, result);
        EXPECT_STREQ(L"", buffer);
    }
    {
        SCOPED_TRACE("profiles dialog, asking before a deletion");
        int answer = 0, result = 0;
        RunProfilesDialog({Act([&] {
                               SelectItem(m_pDialog, 0);
                               Click(m_pDialog, CProfilesConfigDlg::kDeleteButtonId);
                           }),
                           closeOver(kBoxTitle, [this] { return m_pDialog; }, &answer)},
                          &result);
        EXPECT_EQ(GTK_RESPONSE_DELETE_EVENT, answer);
        EXPECT_EQ(wxID_OK, result);
        EXPECT_EQ((std::vector<CProfile*>{travel}), Manager().GetProfileList());
        EXPECT_TRUE(std::filesystem::exists(m_sProfileDirectory + "User1.qel"));
        EXPECT_EQ(0, CRavlinEnh::s_lProfilesDialogOpen);
    }
    {
        SCOPED_TRACE("profiles dialog, a failed save reported");
        std::remove(m_sKernelHive.c_str());
        int answer = 0, result = 0;
        RunProfilesDialog({Act([&] {
                               SelectItem(m_pDialog, 0);
                               Click(m_pDialog, CProfilesConfigDlg::kSaveButtonId);
                           }),
                           OnSaveDialog([&](CProfileSaveDlg& dialog) { Click(&dialog, wxID_OK); }),
                           closeOver(kDriverBoxTitle, [this] { return m_pDialog; }, &answer)},
                          &result);
        EXPECT_EQ(GTK_RESPONSE_DELETE_EVENT, answer);
        EXPECT_EQ(wxID_OK, result);
        EXPECT_EQ(L"Travel", travel->GetDescription());
        EXPECT_EQ(0, CRavlinEnh::s_lProfilesDialogOpen);
    }
}

// ---- The create-profile dialog ----

namespace
{
void PressFinder(wxWindow* dialog)
{
    wxWindow* picture = dialog->FindWindow(CNewProfileDlg::kFinderPicture);
    ASSERT_NE(nullptr, picture);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetLeftDown(true);
    press.SetEventObject(picture);
    picture->ProcessWindowEvent(press);
}

void MouseOnDialog(wxWindow* dialog, wxEventType type, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetLeftDown(leftDown);
    event.SetEventObject(dialog);
    dialog->ProcessWindowEvent(event);
}
}  // namespace

class NewProfileDlgTest : public ProfileDialogsTest
{
protected:
    void TearDown() override
    {
        CNewProfileDlg::s_lCreateDialogOpen = 0;
        ProfileDialogsTest::TearDown();
    }

    int RunNewProfileDialog(CNewProfileDlg& dialog, intptr_t parameter, std::vector<CGuiScript::Step> steps)
    {
        CGuiScript script(std::move(steps));
        const int ended = dialog.DialogBoxParam(nullptr, CNewProfileDlg::kDialogId, nullptr, parameter);
        EXPECT_EQ(-1, script.Stuck());
        EXPECT_TRUE(script.Finished());
        return ended;
    }
};

TEST_F(NewProfileDlgTest, TheDialogNamesItsPurposeByItsParameterAndEndsByItsButtons)
{
    struct SCase
    {
        intptr_t parameter;
        const wchar_t* title;
        const wchar_t* nameLabel;
        int32_t ending;  // button, or 0 for a close
        int result;
    } const cases[] = {
        {1, L"Add a Program", L"Name in the List:", wxID_OK, wxID_OK},
        {0, L"Create Profile", L"Application profile Name:", wxID_CANCEL, wxID_CANCEL},
        {1, L"Add a Program", L"Name in the List:", 0, 0},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.ending);
        CNewProfileDlg dialog;
        std::wstring title, box, label;
        const int result = RunNewProfileDialog(dialog, entry.parameter, {Act([&] {
                                                   title = dialog.GetTitle().ToStdWstring();
                                                   box = dialog.FindWindow(1039)->GetLabel().ToStdWstring();
                                                   label = dialog.FindWindow(1041)->GetLabel().ToStdWstring();
                                                   EXPECT_EQ(1, CNewProfileDlg::s_lCreateDialogOpen);
                                                   dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1034))->SetValue(L"/usr/bin/editor");
                                                   dynamic_cast<wxTextCtrl*>(dialog.FindWindow(1036))->SetValue(L"Editor");
                                                   if (entry.ending)
                                                       Click(&dialog, entry.ending);
                                                   else
                                                       dialog.Close();
                                               })});
        EXPECT_EQ(entry.result, result);
        EXPECT_EQ(entry.title, title);
        EXPECT_EQ(entry.title, box);
        EXPECT_EQ(entry.nameLabel, label);
        EXPECT_EQ(0, CNewProfileDlg::s_lCreateDialogOpen);
        EXPECT_EQ(entry.ending == wxID_OK ? L"/usr/bin/editor" : L"", dialog.GetApplicationPath());
        EXPECT_EQ(entry.ending == wxID_OK ? L"Editor" : L"", dialog.GetApplicationProfileName());
    }
}

TEST_F(NewProfileDlgTest, TheBaseNameFollowsThePosixRule)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/usr/bin/xterm", L"xterm"}, {L"/opt/tools/", L"tools"}, {L"editor", L"editor"}, {L"/", L"/"}, {L"", L"."},
    };
    for (const auto& entry : cases)
        EXPECT_STREQ(entry.second, GetExecutableBaseName(entry.first)) << entry.first;
    // The path is cut to 4096 characters before its last component is taken.
    EXPECT_EQ(std::wstring(4095, L'a'), GetExecutableBaseName(L"/" + std::wstring(5000, L'a')));
}

TEST_F(NewProfileDlgTest, AFinderDragShowsTheCrossHairOnThePointerAndEndsWithoutAResultWhenCutShort)
{
    ASSERT_TRUE(CRavlinEnhXlib::GetInstance()->WarpPointer(300, 200));
    struct SCase
    {
        const char* how;
        std::function<void(wxWindow*)> end;
    } const cases[] = {
        {"capture lost",
         [](wxWindow* dialog) {
             wxMouseCaptureLostEvent lost(dialog->GetId());
             lost.SetEventObject(dialog);
             dialog->ProcessWindowEvent(lost);
         }},
        {"move without the left button", [](wxWindow* dialog) { MouseOnDialog(dialog, wxEVT_MOTION, false); }},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.how);
        CNewProfileDlg dialog;
        bool dragging = false, pictureHidden = false, ended = false, pictureBack = false, windowShown = false;
        wxRect dragRect;
        long style = 0;
        RunNewProfileDialog(dialog, 1, {Act([&] {
                                            PressFinder(&dialog);
                                            MouseOnDialog(&dialog, wxEVT_MOTION, true);
                                            dragging = dialog.IsDragging();
                                            wxWindow* frame = dialog.GetDragWindow()->GetWindow();
                                            windowShown = frame->IsShown();
                                            dragRect = frame->GetScreenRect();
                                            style = frame->GetWindowStyleFlag();
                                            pictureHidden = !dialog.FindWindow(CNewProfileDlg::kFinderPicture)->IsShown();
                                            entry.end(&dialog);
                                            ended = !dialog.IsDragging() && !frame->IsShown();
                                            pictureBack = dialog.FindWindow(CNewProfileDlg::kFinderPicture)->IsShown();
                                            dialog.Close();
                                        })});
        EXPECT_TRUE(dragging);
        EXPECT_TRUE(windowShown);
        EXPECT_TRUE(pictureHidden);
        EXPECT_EQ(wxRect(300 - 16, 200 - 16, 32, 32), dragRect);
        EXPECT_EQ(CNewProfileDlg::kDragWindowStyle, style & CNewProfileDlg::kDragWindowStyle);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(pictureBack);
        EXPECT_EQ(L"", dialog.GetApplicationPath());
    }
}

// ---- The finder dragged by the real pointer ----

namespace
{
// A window of another program, started from its full path, standing at the place until the end.
class COtherProgramWindow
{
public:
    bool Start(const wxRect& place, bool namePid, const std::string& outputFile)
    {
        SChildOptions options;
        options.arguments = {QEL_PID_WINDOW_PROGRAM, std::to_string(place.x), std::to_string(place.y),
                             std::to_string(place.width), std::to_string(place.height)};
        if (!namePid)
            options.arguments.push_back("--no-pid");
        options.outputFile = outputFile;
        std::string error;
        if (!m_Child.Start(options, &error))
        {
            ADD_FAILURE() << error;
            return false;
        }
        return RunGuiLoopUntil([&] { return ReadWholeFile(outputFile).find("mapped") != std::string::npos; }, 20000);
    }
    pid_t Pid() const { return m_Child.Pid(); }

private:
    CChildProcess m_Child;
};

const SScreenColour kFinderDark = {64, 64, 64};
}  // namespace

TEST_F(NewProfileDlgTest, AFinderDropNamesTheProgramOfTheWindowUnderThePointerAndNothingElse)
{
    std::string why;
    if (FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << (why.empty() ? "xdotool is not installed" : why);
    const wxRect pidPlace(40, 40, 160, 160), noPidPlace(40, 300, 160, 160);
    COtherProgramWindow withPid, withoutPid;
    ASSERT_TRUE(withPid.Start(pidPlace, true, Root() + "/with-pid.out"));
    ASSERT_TRUE(withoutPid.Start(noPidPlace, false, Root() + "/without-pid.out"));
    // The daemon reads a program's command line from the process folder below its root: the other
    // program's, and its own, so that only the own-window rule keeps a drop on its window empty.
    for (const pid_t pid : {withPid.Pid(), getpid()})
    {
        const std::string folder = Root() + "/proc/" + std::to_string(pid);
        std::filesystem::create_directories(folder);
        WriteWholeFile(folder + "/cmdline", ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline"));
    }
    ASSERT_EQ(0u, ReadWholeFile(Root() + "/proc/" + std::to_string(withPid.Pid()) + "/cmdline").find(QEL_PID_WINDOW_PROGRAM));

    const wxPoint overPid = pidPlace.GetPosition() + wxPoint(80, 80);
    const wxPoint root(900, 100);
    const std::function<void(wxWindow*)> release;
    const auto captureLost = [](wxWindow* dialog) {
        wxMouseCaptureLostEvent lost(dialog->GetId());
        lost.SetEventObject(dialog);
        dialog->ProcessWindowEvent(lost);
    };
    const auto moveWithoutButton = [](wxWindow* dialog) { MouseOnDialog(dialog, wxEVT_MOTION, false); };
    struct SCase
    {
        const char* where;
        std::optional<wxPoint> target;  // none: a place on the dialog itself
        std::function<void(wxWindow*)> cutShort;  // what ends the drag before the release, if anything
        bool fills;
    } const cases[] = {
        {"another program's window", overPid, release, true},
        {"a window without a pid", noPidPlace.GetPosition() + wxPoint(80, 80), release, false},
        {"the root window", root, release, false},
        {"the daemon's own window", std::nullopt, release, false},
        {"another program's window after the capture was lost", overPid, captureLost, false},
        {"another program's window after a move without the left button", overPid, moveWithoutButton, false},
    };
    bool shotTaken = false;
    SScreenBox crossHair;
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.where);
        CNewProfileDlg dialog;
        wxPoint target;
        wxRect dragRect;
        std::wstring path = L"unset", name = L"unset";
        RunNewProfileDialog(
            dialog, 1,
            {Act([&] {
                 const wxRect picture = dialog.FindWindow(CNewProfileDlg::kFinderPicture)->GetScreenRect();
                 const wxRect own = dialog.GetScreenRect();
                 target = entry.target ? *entry.target : wxPoint(own.x + 20, own.GetBottom() - 10);
                 const wxPoint press = picture.GetPosition() + picture.GetSize() / 2;
                 Xdotool({"mousemove", std::to_string(press.x), std::to_string(press.y), "mousedown", "1"});
             }),
             [&] { return dialog.IsDragging(); },
             Act([&] { Xdotool({"mousemove", std::to_string(target.x), std::to_string(target.y)}); }),
             // The cross-hair follows the pointer.
             [&] {
                 dragRect = dialog.GetDragWindow()->GetWindow()->GetScreenRect();
                 return dragRect.GetPosition() + wxPoint(16, 16) == target;
             },
             // Once, the screen shows it: the target picture's dark cross centred on the pointer.
             [&] {
                 if (shotTaken)
                     return true;
                 CScreenshot shot;
                 std::string error;
                 if (!shot.Take(CEnhAppEnvironment::DisplayName(), Root() + "/finder-drag.png", &error))
                     return false;
                 crossHair = shot.BoxOf(kFinderDark, {target.x - 40, target.y - 40, target.x + 40, target.y + 40});
                 shotTaken = !crossHair.IsEmpty() && std::abs((crossHair.left + crossHair.right) / 2 - target.x) <= 2 &&
                             std::abs((crossHair.top + crossHair.bottom) / 2 - target.y) <= 2;
                 return shotTaken;
             },
             Act([&] {
                 if (entry.cutShort)
                     entry.cutShort(&dialog);
                 Xdotool({"mouseup", "1"});
             }),
             [&] { return !dialog.IsDragging() && !dialog.GetDragWindow()->GetWindow()->IsShown(); },
             // The release reaches the dialog (or nothing) before the fields are read.
             Act([&] { Xdotool({"mousemove", std::to_string(root.x + 10), std::to_string(root.y)}); }),
             [&] { return dialog.FindWindow(CNewProfileDlg::kFinderPicture)->IsShown(); },
             Act([&] {
                 path = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CNewProfileDlg::kPathField))->GetValue().ToStdWstring();
                 name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CNewProfileDlg::kNameField))->GetValue().ToStdWstring();
                 dialog.Close();
             })});
        EXPECT_EQ(wxSize(32, 32), dragRect.GetSize());
        EXPECT_EQ(entry.fills ? Wide(QEL_PID_WINDOW_PROGRAM) : L"", path);
        EXPECT_EQ(entry.fills ? L"qelpidwindow" : L"", name);
    }
    EXPECT_TRUE(shotTaken);
    EXPECT_GE(crossHair.Width(), 24);
    EXPECT_LE(crossHair.Width(), 32);
    EXPECT_GE(crossHair.Height(), 24);
    EXPECT_LE(crossHair.Height(), 32);
}


TEST_F(ProfileDialogsTest, TheDescriptionKeepsWithinItsLimitAndTheDialogStaysUsable)
{
    if (FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    // Keys typed into the field with the real keyboard; done once the field shows the text.
    const auto type = [](const std::vector<std::string>& keys, std::function<bool(const std::wstring&)> shows) {
        auto sent = std::make_shared<bool>(false);
        return [=] {
            CProfileSaveDlg* dialog = FindShownWindow<CProfileSaveDlg>();
            if (!dialog)
                return false;
            wxTextCtrl* field = DescriptionField(dialog);
            if (!*sent)
            {
                const wxRect place = field->GetScreenRect();
                std::vector<std::string> arguments = {"mousemove", std::to_string(place.x + 20),
                                                      std::to_string(place.y + place.height / 2), "click", "1"};
                arguments.insert(arguments.end(), keys.begin(), keys.end());
                Xdotool(arguments, sent.get());
            }
            return shows(field->GetValue().ToStdWstring());
        };
    };
    const std::wstring full(1023, L'a');
    struct SCase
    {
        const char* what;
        std::function<void(wchar_t*)> fill;  // the caller's buffer
        std::vector<CGuiScript::Step> steps;
        const std::wstring returned;
    } const cases[] = {
        // Keys beyond the limit are refused: only the BackSpace after them shows.
        {"a full buffer, typed past the limit", [&](wchar_t* buffer) { std::wcscpy(buffer, full.c_str()); },
         {type({"key", "End", "type", "xyz"}, [](const std::wstring&) { return true; }),
          type({"key", "End", "BackSpace"}, [](const std::wstring& text) { return text.size() == 1022; })},
         std::wstring(1022, L'a')},
        // A caller's buffer without its terminator is read no further than the field takes.
        {"a buffer without a terminator",
         [](wchar_t* buffer) { std::wmemset(buffer, L'b', CProfileSaveDlg::kDescriptionChars); },
         {type({}, [](const std::wstring& text) { return text.size() == 1023; })}, std::wstring(1023, L'b')},
        // A text three times too long, then the user's own.
        {"a text far too long",
         [](wchar_t* buffer) { buffer[0] = L'\0'; },
         {OnSaveDialog([](CProfileSaveDlg& dialog) {
              DescriptionField(&dialog)->SetValue(std::wstring(3000, L'c'));
              EXPECT_LE(DescriptionField(&dialog)->GetValue().length(), 1023u);
          }),
          type({"key", "ctrl+a", "type", "Office"}, [](const std::wstring& text) { return text == L"Office"; })},
         L"Office"},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        wchar_t buffer[CProfileSaveDlg::kDescriptionChars + 1];
        buffer[CProfileSaveDlg::kDescriptionChars] = L'#';  // a guard past the caller's buffer
        entry.fill(buffer);
        std::vector<CGuiScript::Step> steps = entry.steps;
        steps.push_back(OnSaveDialog([](CProfileSaveDlg& dialog) { Click(&dialog, wxID_OK); }));
        EXPECT_EQ(wxID_OK, RunSaveDialog(buffer, L"", steps));
        EXPECT_EQ(entry.returned, std::wstring(buffer, wcsnlen(buffer, CProfileSaveDlg::kDescriptionChars)));
        EXPECT_EQ(L'#', buffer[CProfileSaveDlg::kDescriptionChars]);
    }
}
