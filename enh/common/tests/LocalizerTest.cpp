// The localizer and the message helpers: the language list from the machine hive file of a
// temporary root, the best match for the user's language, mirroring real windows, the walk over a
// window's descendants, texts of the built language libraries, message boxes answered through GTK,
// mnemonics and closing windows by title.
#include "Localizer.h"

#include "Languages.h"
#include "MessageBoxAnswer.h"
#include "Paths.h"
#include "RegistryHive.h"
#include "ScopedEnv.h"
#include "WindowTestSupport.h"

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

namespace
{
// The built-in languages in the installation's order of preference.
const std::vector<uint16_t> kBuiltInOrder = {
    1033, 1025, 1046, 2052, 1030, 3084, 1035, 1036, 1031, 1037, 1040, 1041, 1042, 2058, 1049, 1043, 1044,
    2070, 1053, 3082, 1028, 3076, 1054, 1055, 1045, 1029, 1032, 1038, 1051, 1057, 1050, 1048, 1060,
};

std::string LanguageLine(size_t index, uint32_t value)
{
    char line[128];
    std::snprintf(line, sizeof(line), "HKLM,Software\\Qelvaro\\Ravlin\\Languages,Lang%zu,0x00010001,0x%08X\n", index,
                  value);
    return line;
}
}  // namespace

class LocalizerTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ForgetLanguages();
    }
    void TearDown() override
    {
        ForgetLanguages();
        delete CRegistryHive::s_pcPrevRegistryHive;
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
        CRegistryHive::s_pcRegistryHive = nullptr;
        WindowTest::TearDown();
    }

    static void ForgetLanguages()
    {
        CLocalizer::s_lLanguages.clear();
        CLocalizer::s_langIdBestLanguageMatch = 0;
    }

    // The daemon's machine hive file with these lines, loaded as the current hive.
    void LoadMachineHive(const std::string& lines)
    {
        WriteWholeFile(Prepare(pszLINUX_FILE_REGISTRY_HKLM_ENHANCE), lines);
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryEnhance, nullptr));
    }
};

// ---------------------------------------------------------------------------------------------
// Language list and best match

TEST_F(LocalizerTest, WithoutTheLanguagesKeyTheBuiltInLanguagesCount)
{
    LoadMachineHive("HKLM,Software\\Qelvaro\\Ravlin\\Other,Lang0,0x00010001,0x00000407\n");
    CScopedEnv language("QELLANG", "US");
    EXPECT_EQ(kBuiltInOrder, CLocalizer::GetLanguages());
    EXPECT_EQ(1033, CLocalizer::GetDefaultLanguageID());
    EXPECT_EQ(1033, CLocalizer::GetBestLanguageMatch());
    EXPECT_EQ(0, CLocalizer::IsRTLLanguage());
    // The same languages as the language libraries.
    std::set<uint16_t> libraries;
    for (const SUiLanguage& entry : g_aUiLanguages)
        libraries.insert(entry.langId);
    EXPECT_EQ(libraries, std::set<uint16_t>(kBuiltInOrder.begin(), kBuiltInOrder.end()));
    EXPECT_TRUE(std::equal(kBuiltInOrder.begin(), kBuiltInOrder.end(), CLocalizer::GetDefaultLanguageIDs()));

    // No hive at all, or a key without "Lang0": the same.
    ForgetLanguages();
    LoadMachineHive("HKLM,Software\\Qelvaro\\Ravlin\\Languages,Lang1,0x00010001,0x00000407\n");
    EXPECT_EQ(kBuiltInOrder, CLocalizer::GetLanguages());
}

TEST_F(LocalizerTest, TheLanguagesKeyGivesTheListAndTheBestMatch)
{
    LoadMachineHive(LanguageLine(0, 1031) + LanguageLine(1, 1036) + LanguageLine(3, 1043));
    struct SMatchCase
    {
        const char* code;
        uint16_t expected;
    };
    // Dutch is not in the list: its first entry; French is.
    const SMatchCase cases[] = {{"NL", 1031}, {"FR", 1036}, {"GR", 1031}, {"XX", 1031}};
    for (const SMatchCase& entry : cases)
    {
        CScopedEnv language("QELLANG", entry.code);
        ForgetLanguages();
        EXPECT_EQ((std::vector<uint16_t>{1031, 1036}), CLocalizer::GetLanguages()) << entry.code;
        EXPECT_EQ(1031, CLocalizer::GetDefaultLanguageID());
        EXPECT_EQ(entry.expected, CLocalizer::GetBestLanguageMatch()) << entry.code;
    }
    // Kept once computed.
    CScopedEnv language("QELLANG", "FR");
    EXPECT_EQ(1031, CLocalizer::GetBestLanguageMatch());
    EXPECT_EQ("FRName", CLocalizer::GetLanguageFileName("Name"));
}

TEST_F(LocalizerTest, MoreLanguagesThanBuiltInOnesAreCutAndTheBuiltInTableStays)
{
    std::string lines;
    for (size_t index = 0; index < 40; ++index)
        lines += LanguageLine(index, 0xABCD0000u | (2000 + index));
    LoadMachineHive(lines);
    const std::vector<uint16_t>& languages = CLocalizer::GetLanguages();
    ASSERT_EQ(33u, languages.size());
    // Only the low 16 bits count.
    EXPECT_EQ(2000, languages.front());
    EXPECT_EQ(2032, languages.back());
    EXPECT_TRUE(std::equal(kBuiltInOrder.begin(), kBuiltInOrder.end(), CLocalizer::GetDefaultLanguageIDs()));
}

TEST_F(LocalizerTest, SetLanguagesAppends)
{
    const uint16_t two[] = {1041, 1042};
    CLocalizer::SetLanguages(two, 2);
    CLocalizer::SetDefaultLanguages();
    CLocalizer::SetLanguages(nullptr, 4);
    ASSERT_EQ(35u, CLocalizer::GetLanguages().size());
    EXPECT_EQ(1042, CLocalizer::GetLanguages()[1]);
    EXPECT_EQ(1033, CLocalizer::GetLanguages()[2]);
}

// ---------------------------------------------------------------------------------------------
// Right to left

TEST_F(LocalizerTest, ArabicAndHebrewMirrorWindows)
{
    LoadMachineHive("");
    struct SDirectionCase
    {
        const char* code;
        int rightToLeft;
    };
    const SDirectionCase cases[] = {{"AR", 1}, {"IL", 1}, {"FR", 0}, {"US", 0}};
    for (const SDirectionCase& entry : cases)
    {
        CScopedEnv language("QELLANG", entry.code);
        ForgetLanguages();
        EXPECT_EQ(entry.rightToLeft, CLocalizer::IsRTLLanguage()) << entry.code;
        EXPECT_EQ(entry.rightToLeft, CLocalizer::IsRTLLanguageID(CLocalizer::GetBestLanguageMatch())) << entry.code;
    }

    wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "Mirror");
    wxPanel* panel = new wxPanel(dialog, 201);
    wxButton* inner = new wxButton(panel, 202, "inner");
    wxStaticText* label = new wxStaticText(dialog, 203, "label");
    const std::vector<wxWindow*> all = {dialog, panel, inner, label};

    CLocalizer::MirrorAllChildWindows(HwndOf(dialog));
    for (wxWindow* window : all)
    {
        EXPECT_EQ(wxLayout_RightToLeft, window->GetLayoutDirection()) << window->GetId();
        EXPECT_EQ(1, CLocalizer::IsWindowMirrored(HwndOf(window)));
    }
    CLocalizer::UnmirrorWindow(HwndOf(dialog));
    EXPECT_EQ(0, CLocalizer::IsWindowMirrored(HwndOf(dialog)));
    EXPECT_EQ(1, CLocalizer::UnmirrorDlgItem(HwndOf(dialog), 202));
    EXPECT_EQ(wxLayout_LeftToRight, inner->GetLayoutDirection());
    EXPECT_EQ(0, CLocalizer::UnmirrorDlgItem(HwndOf(dialog), 299));
    CLocalizer::UnmirrorDlgItem(static_cast<wxWindow*>(dialog), 203);
    EXPECT_EQ(wxLayout_LeftToRight, label->GetLayoutDirection());
    EXPECT_EQ(1, CLocalizer::MirrorDlgItem(HwndOf(dialog), 203));
    EXPECT_EQ(wxLayout_RightToLeft, label->GetLayoutDirection());
    CLocalizer::MirrorWindow(HwndOf(dialog));
    EXPECT_EQ(1, CLocalizer::IsWindowMirrored(HwndOf(dialog)));
    EXPECT_EQ(1, CLocalizer::MirrorChildWindow(1, HwndOf(inner)));
    EXPECT_EQ(wxLayout_RightToLeft, inner->GetLayoutDirection());

    // No window, no context.
    EXPECT_EQ(0, CLocalizer::IsWindowMirrored(nullptr));
    EXPECT_EQ(0, CLocalizer::MirrorDlgItem(static_cast<HWND>(nullptr), 203));
    EXPECT_EQ(0, CLocalizer::MirrorChildWindow(0, HwndOf(inner)));
    EXPECT_EQ(0, CLocalizer::MirrorChildWindow(1, nullptr));
    CLocalizer::MirrorWindow(nullptr);
    CLocalizer::MirrorAllChildWindows(nullptr);

    // Relocating moves nothing.
    const wxPoint before = inner->GetPosition();
    CLocalizer::RelocateAllChildWindows(HwndOf(dialog), 30, 40);
    EXPECT_EQ(before, inner->GetPosition());
}

TEST_F(LocalizerTest, EnumChildWindowsVisitsDepthFirstAndAnswersTheFirstResult)
{
    wxDialog* dialog = new wxDialog(nullptr, 300, "Walk");
    wxPanel* panel = new wxPanel(dialog, 301);
    new wxButton(panel, 302, "a");
    wxPanel* nested = new wxPanel(panel, 303);
    new wxButton(nested, 304, "b");
    new wxButton(panel, 305, "c");
    new wxStaticText(dialog, 306, "d");

    struct SWalk
    {
        std::vector<int> visited;
        int answer;
    };
    const WNDENUMPROC record = [](HWND window, intptr_t context) {
        SWalk* walk = reinterpret_cast<SWalk*>(context);
        walk->visited.push_back(WindowOf(window)->GetId());
        // Only the first answer counts; a 0 later never stops the walk.
        return walk->visited.size() == 1 ? walk->answer : 0;
    };
    for (int answer : {1, 0, 7})
    {
        SWalk walk{{}, answer};
        EXPECT_EQ(answer, EnumChildWindows(HwndOf(dialog), record, reinterpret_cast<intptr_t>(&walk)));
        EXPECT_EQ((std::vector<int>{300, 301, 302, 303, 304, 305, 306}), walk.visited);
    }
    SWalk walk{{}, 1};
    EXPECT_EQ(1, EnumChildWindows(HwndOf(nested), record, reinterpret_cast<intptr_t>(&walk)));
    EXPECT_EQ((std::vector<int>{303, 304}), walk.visited);
    EXPECT_EQ(0, EnumChildWindows(nullptr, record, 0));
    EXPECT_EQ(0, EnumChildWindows(HwndOf(dialog), nullptr, 0));
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST_F(LocalizerTest, LoadResourceStringUsesTheLow16BitsAndCanDropTheShortcut)
{
    LoadTexts("US");
    struct STextCase
    {
        uint32_t id;
        int removeShortcut;
        const char* expected;
    };
    const STextCase cases[] = {
        {124, 0, "&Left Button"},
        {124, 1, "Left Button"},
        {0x10000 + 124, 0, "&Left Button"},
        {0xFFFF0000u + 1, 1, "Qelvaro Pointing Device"},
        {0, 0, ""},
        {60000, 1, ""},
    };
    for (const STextCase& entry : cases)
        EXPECT_EQ(wxString(entry.expected), LoadResourceString(entry.id, 1033, nullptr, entry.removeShortcut)) << entry.id;
    // The language given in two parts is not used either.
    EXPECT_EQ("Right Button", LoadResourceString(125, 9, 1, nullptr, 1));
    EXPECT_EQ("US", CLocalizer::GetLanguageCode(1031));
}

// ---------------------------------------------------------------------------------------------
// Message boxes, answered through GTK once they are shown

TEST_F(LocalizerTest, MessageBoxesAnswerTheButtonPressed)
{
    wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "Owner");
    owner->Show();
    struct SBoxCase
    {
        long style;
        GtkResponseType response;
        int expected;
    };
    const SBoxCase cases[] = {
        {wxOK, GTK_RESPONSE_OK, kMessageBoxOk},
        {wxYES_NO | wxCANCEL, GTK_RESPONSE_YES, kMessageBoxYes},
        {wxYES_NO | wxCANCEL, GTK_RESPONSE_NO, kMessageBoxNo},
        {wxYES_NO | wxCANCEL, GTK_RESPONSE_CANCEL, kMessageBoxCancel},
    };
    for (const SBoxCase& entry : cases)
    {
        CMessageBoxAnswer answer(entry.response);
        EXPECT_EQ(entry.expected, QelMessageBox(HwndOf(owner), L"one\ntwo\n\nthree\n\n\nfour", L"Caption", entry.style))
            << entry.response;
        EXPECT_TRUE(answer.m_Answered);
        // The text as shown: single line feeds joined, paragraphs kept.
        EXPECT_NE(std::string::npos, answer.m_Text.find("onetwo\n\nthree\n\nfour")) << answer.m_Text;
    }
}

// ---------------------------------------------------------------------------------------------
// Closing windows by title

TEST_F(LocalizerTest, ClosingWindowsByTitle)
{
    wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "Owner");
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "Other");
    wxDialog* mine = new wxDialog(owner, wxID_ANY, "Warning");
    wxDialog* notMine = new wxDialog(other, wxID_ANY, "Warning");
    wxDialog* untitled = new wxDialog(owner, wxID_ANY, "");
    wxButton* control = new wxButton(owner, wxID_ANY, "Warning");
    for (wxWindow* window : std::vector<wxWindow*>{owner, other, mine, notMine, untitled})
        window->Show();

    SCloseWindowByTitle wanted{HwndOf(owner), "Warning"};
    const intptr_t context = reinterpret_cast<intptr_t>(&wanted);
    // Another parent: stays open, and the walk goes on.
    EXPECT_EQ(1, CloseWindowByTitleProc(HwndOf(notMine), context));
    EXPECT_TRUE(notMine->IsShown());
    EXPECT_EQ(1, CloseWindowByTitleProc(HwndOf(control), context));
    EXPECT_TRUE(control->IsShown());
    EXPECT_EQ(1, CloseWindowByTitleProc(HwndOf(mine), 0));
    EXPECT_TRUE(mine->IsShown());
    wanted.title = "Warn";
    EXPECT_EQ(1, CloseWindowByTitleProc(HwndOf(mine), context));
    EXPECT_TRUE(mine->IsShown());
    wanted.title = "Warning";
    EXPECT_EQ(1, CloseWindowByTitleProc(HwndOf(mine), context));
    EXPECT_FALSE(mine->IsShown());

    // The list form: any owner, a title of the list, never an empty one.
    mine->Show();
    const std::vector<wxString> titles = {"Error", "Warning", ""};
    const intptr_t list = reinterpret_cast<intptr_t>(&titles);
    EXPECT_EQ(1, CloseWindowsByTitleListProc(HwndOf(untitled), list));
    EXPECT_TRUE(untitled->IsShown());
    EXPECT_EQ(1, CloseWindowsByTitleListProc(HwndOf(owner), list));
    EXPECT_EQ(1, CloseWindowsByTitleListProc(HwndOf(control), list));
    EXPECT_EQ(1, CloseWindowsByTitleListProc(HwndOf(mine), 0));
    EXPECT_EQ(0, CloseWindowsByTitleListProc(HwndOf(notMine), list));
    EXPECT_FALSE(notMine->IsShown());
    // Through the walk: the owner's "Warning" dialog closes, the rest stays.
    EnumChildWindows(HwndOf(owner), CloseWindowsByTitleListProc, list);
    EXPECT_FALSE(mine->IsShown());
    EXPECT_TRUE(untitled->IsShown());
    EXPECT_TRUE(owner->IsShown());
}
