// The program-or-URL, sound and mouse macro dialogs as the plug-in action's configuration opens them,
// on the daemon's application under Xvfb: their texts and controls, the field, list, check boxes and
// combo driven with xdotool and toolkit clicks, the create-profile dialog and the file chooser
// answered, screenshots read by content, and the parameters and macros they store read back from
// the hive of the test's own root.
#include "ConfigSoundDialog.h"
#include "DialogLayouts.h"
#include "DialogTestSteps.h"
#include "EnhAppEngineTest.h"
#include "ManagedPointingDevice.h"
#include "MouseMacroDlg.h"
#include "NewProfileDlg.h"
#include "OsUtil.h"
#include "PluginAction.h"
#include "ProgramNames.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "RunAppURLDialog.h"
#include "Screenshot.h"
#include "ScriptedDevice.h"
#include "SystemText.h"

#include <wx/choice.h>
#include <wx/toplevel.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/tipwin.h>

#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// The application's environment is registered once for the program, by ConfigDialogTest.cpp.

namespace
{
constexpr int kHandle = 0;
constexpr uint32_t kLeftButton = 0x1;
constexpr uint32_t kThreeFingerPress = 0x80000;
constexpr int kRunApp = 5;
constexpr int kBrowseURL = 16;
constexpr int kMouseMacro = 57;
// An action code without a parameter of its own: its configuration is the sound dialog.
constexpr int kPlainAction = 7;
const std::wstring kUserKey = std::wstring(CPluginAction::kPlugInConfigKey) + L"\\QelTouchPadPS2_00";

// A plug-in action that notes the level each stored parameter asks for and then stores it.
class CLevelNotingAction : public CPluginAction
{
public:
    int SetActionParameter(int device, uint32_t zone, const wchar_t* text, const wchar_t* actionName,
                           int appProfile) override
    {
        m_Levels.push_back(std::wstring(actionName ? actionName : L"") + L"=" + std::to_wstring(appProfile));
        // A store that refuses this action's parameter, as one that cannot write it would.
        if (actionName && m_sRefused == actionName)
            return 0;
        return CPluginAction::SetActionParameter(device, zone, text, actionName, appProfile);
    }
    std::vector<std::wstring> m_Levels;
    std::wstring m_sRefused;
};

// The daemon's opener, and the modal result it gave last.
CPluginAction::ConfigDialogOpener g_pfnOpener = nullptr;
int g_lModalResult = -1;
int OpenAndNoteResult(CPluginAction& owner, const CPluginAction::SConfigDialogRequest& request)
{
    g_lModalResult = g_pfnOpener(owner, request);
    return g_lModalResult;
}

CGuiScript::Step Until(std::function<bool()> done)
{
    return done;
}

std::wstring FieldText(wxWindow* dialog, int32_t control)
{
    return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(control))->GetValue().ToStdWstring();
}

// The characters a single-line field takes; -1 when it is not one.
int FieldLimit(wxWindow* dialog, int32_t control)
{
    GtkWidget* widget = static_cast<GtkWidget*>(dialog->FindWindow(control)->GetHandle());
    return GTK_IS_ENTRY(widget) ? gtk_entry_get_max_length(GTK_ENTRY(widget)) : -1;
}

std::vector<std::wstring> ListItems(wxWindow* dialog)
{
    std::vector<std::wstring> items;
    if (wxListBox* list = dynamic_cast<wxListBox*>(dialog->FindWindow(CRunAppURLDialog::kApplicationList)))
        for (unsigned index = 0; index < list->GetCount(); ++index)
            items.push_back(list->GetString(index).ToStdWstring());
    return items;
}

int Selected(wxWindow* dialog)
{
    return dynamic_cast<wxListBox*>(dialog->FindWindow(CRunAppURLDialog::kApplicationList))->GetSelection();
}

bool Enabled(wxWindow* dialog, int32_t id)
{
    wxWindow* control = dialog->FindWindow(id);
    return control && control->IsEnabled();
}

bool Shown(wxWindow* dialog, int32_t id)
{
    wxWindow* control = dialog->FindWindow(id);
    return control && control->IsShown();
}

// What a screenshot shows of a dialog: its title as another program reads it and the lines of text
// inside a control's box. Empty title when no picture can be taken.
struct SShot
{
    std::string title;
    int rows = -1;
};

CGuiScript::Step TakeShot(std::function<wxWindow*()> dialogOf, int32_t control, const std::string& path, SShot* shot)
{
    auto drawn = std::make_shared<std::chrono::steady_clock::time_point>();
    return [dialogOf, control, path, shot, drawn] {
        // The loop draws for a while before the picture.
        if (*drawn == std::chrono::steady_clock::time_point())
            *drawn = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        if (std::chrono::steady_clock::now() < *drawn)
            return false;
        CScreenshot picture;
        if (!CScreenshot::CanTake())
            return true;
        if (!picture.Take(CWxXvfbEnvironment::DisplayName(), path))
            return false;
        wxWindow* dialog = dialogOf();
        GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(dialog->GetHandle()));
        Xdotool({"getwindowname", std::to_string(gdk_x11_window_get_xid(window))}, &shot->title);
        const wxRect place = dialog->FindWindow(control)->GetScreenRect();
        const SScreenBox inside = {place.x + 3, place.y + 3, place.GetRight() - 3, place.GetBottom() - 3};
        shot->rows = picture.CountRowBands(picture.MostCommonColour(inside), inside);
        return true;
    };
}

class ActionConfigDialogsTest : public EnhAppEngineTest
{
protected:
    void SetUp() override
    {
        EnhAppEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (FindProgram("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed";
        m_pObject = CScriptedDevice::Create();
        m_pObject->m_Values[CManagedPointingDevice::kHandleProperty] = kHandle;
        m_pObject->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kTouchPadType;
        m_pObject->m_Texts[CManagedPointingDevice::kKeyNameProperty] = "QelTouchPadPS2_00";
        m_pEngine->GetDeviceList().Add(new CManagedPointingDevice(m_pObject));
        g_pfnOpener = CPluginAction::s_pfnOpenConfigDialog;
        CPluginAction::s_pfnOpenConfigDialog = &OpenAndNoteResult;
        SetSounds(false);
    }
    void TearDown() override
    {
        if (g_pfnOpener)
            CPluginAction::s_pfnOpenConfigDialog = g_pfnOpener;
        g_pfnOpener = nullptr;
        EnhAppEngineTest::TearDown();
    }

    // SoundConfigEnabled as the action reads it with its settings.
    void SetSounds(bool on)
    {
        const std::wstring path = L"Software\\Qelvaro\\ActionConfigDialogsTest";
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, path.c_str()));
        ASSERT_TRUE(key.SetDWORD(L"SoundConfigEnabled", on ? 1 : 0));
        CMultiLevelRegistryKey chain(HKEY_CURRENT_USER, path.c_str(), 0, 0);
        m_Action.LoadSettings(chain);
        ASSERT_EQ(on ? 1 : 0, m_Action.IsSoundConfigEnabled());
    }

    // Opens the configuration of the code for the zone with the steps run inside the dialog's loop,
    // shown pointing at the dialog: the dialog's modal result.
    template <typename TDialog>
    int Configure(uint32_t zone, int code, TDialog*& shown, std::vector<CGuiScript::Step> steps)
    {
        shown = nullptr;
        g_lModalResult = -1;
        steps.insert(steps.begin(), [&shown] { return (shown = FindShownWindow<TDialog>()) != nullptr; });
        CGuiScript script(steps, std::chrono::seconds(60));
        EXPECT_EQ(1, m_Action.ConfigureAction(kHandle, zone, code, false));
        EXPECT_TRUE(script.Finished()) << "stuck at step " << script.Stuck();
        shown = nullptr;
        return g_lModalResult;
    }

    static void StoreUserString(const wchar_t* name, const std::wstring& text)
    {
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kUserKey.c_str()));
        ASSERT_TRUE(key.SetString(name, text.c_str()));
    }
    // The user's value, or "<none>".
    static std::wstring UserString(const wchar_t* name)
    {
        CRegistryEx key;
        std::vector<wchar_t> buffer(CPluginAction::kParameterChars, L'\0');
        uint32_t size = static_cast<uint32_t>(buffer.size() * sizeof(wchar_t));
        if (!key.Open(HKEY_CURRENT_USER, kUserKey.c_str(), 0) || !key.GetString(name, buffer.data(), &size))
            return L"<none>";
        return buffer.data();
    }
    static std::vector<uint8_t> UserBinary(const wchar_t* name)
    {
        CRegistryEx key;
        std::vector<uint8_t> bytes(CMacro::kDataSize);
        uint32_t size = static_cast<uint32_t>(bytes.size());
        if (!key.Open(HKEY_CURRENT_USER, kUserKey.c_str(), 0) || !key.GetBinary(name, bytes.data(), &size, nullptr, 0))
            return {};
        bytes.resize(size);
        return bytes;
    }

    CLevelNotingAction m_Action;
    CScriptedDevice* m_pObject = nullptr;
};
}  // namespace

// ---- The program and address dialogs ----

TEST_F(ActionConfigDialogsTest, ProgramAndAddressDialogsShowTheTextsOfTheirActionAndTrigger)
{
    StoreUserString(L"LeftButtonRunApp", L"/usr/bin/gedit --new-window");
    StoreUserString(L"3FingerPressRunApp", L"/usr/bin/gedit;Editor*/usr/bin/xterm*");
    const struct
    {
        int code;
        uint32_t zone;
        int32_t dialogId;
        uint32_t caption;
        uint32_t group;
        bool browse;
        std::wstring field;  // dialog 112
        std::vector<std::wstring> items;  // dialog 113
    } cases[] = {
        {kRunApp, kLeftButton, 112, 27, 38, true, L"/usr/bin/gedit --new-window", {}},
        {kBrowseURL, kLeftButton, 112, 28, 66, false, L"", {}},
        {kRunApp, kThreeFingerPress, 113, 1230, 1227, false, L"", {L"Editor", L"xterm"}},
        {kBrowseURL, kThreeFingerPress, 113, 28, 66, false, L"", {}},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.zone);
        const bool close = index++ % 2 == 1;
        CRunAppURLDialog* dialog = nullptr;
        std::wstring title, box, group, browse, field;
        bool browseShown = true, browseEnabled = true, hasField = false;
        long from = -1, to = -1;
        int limit = 0;
        int32_t dialogId = 0;
        wxSize size;
        std::vector<std::wstring> items;
        SShot shot;
        const int32_t shotControl = c.dialogId == 112 ? CRunAppURLDialog::kCommandField : CRunAppURLDialog::kApplicationList;
        const int result = Configure(
            c.zone, c.code, dialog,
            {TakeShot([&dialog] { return static_cast<wxWindow*>(dialog); }, shotControl, Root() + "/program" + std::to_string(index) + ".png", &shot),
             Act([&] {
                 dialogId = dialog->GetDialogId();
                 size = dialog->GetSize();
                 title = Label(dialog);
                 box = Label(dialog->FindWindow(CRunAppURLDialog::kCaptionBox));
                 group = Label(dialog->FindWindow(CRunAppURLDialog::kGroupText));
                 if (wxWindow* button = dialog->FindWindow(CRunAppURLDialog::kBrowseButton))
                     browse = Label(button);
                 browseShown = Shown(dialog, CRunAppURLDialog::kBrowseButton);
                 browseEnabled = Enabled(dialog, CRunAppURLDialog::kBrowseButton);
                 if (wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CRunAppURLDialog::kCommandField)))
                 {
                     hasField = true;
                     field = text->GetValue().ToStdWstring();
                     text->GetSelection(&from, &to);
                     limit = FieldLimit(dialog, CRunAppURLDialog::kCommandField);
                 }
                 items = ListItems(dialog);
                 if (close)
                     dialog->Close();
                 else
                     Click(dialog, 5101);
             })});
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.dialogId, dialogId);
        EXPECT_EQ(TextOf(c.caption), title);
        EXPECT_EQ(TextOf(c.caption), box);
        EXPECT_EQ(TextOf(c.group), group);
        EXPECT_EQ(c.browse, browseShown);
        EXPECT_EQ(c.browse, browseEnabled);
        if (c.browse)
        {
            EXPECT_EQ(wxStripMenuCodes(TextOf(40)), wxStripMenuCodes(browse));
        }
        EXPECT_EQ(c.dialogId == 112, hasField);
        if (hasField)
        {
            EXPECT_EQ(c.field, field);
            EXPECT_EQ(0, from);
            EXPECT_EQ(static_cast<long>(c.field.size()), to);
            // GTK's entries take at most 65,535 characters, below the 81,919 asked for.
            EXPECT_EQ(65535, limit);
        }
        EXPECT_EQ(c.items, items);
        // Without sounds the dialog ends under box 1020: narrower than the table's height.
        EXPECT_EQ(DialogLayoutOf(c.dialogId).width, size.x);
        EXPECT_LT(size.y, DialogLayoutOf(c.dialogId).height);
        if (!shot.title.empty())
        {
            EXPECT_EQ(wxString(TextOf(c.caption)).ToStdString() + "\n", shot.title);
            // A line of text in the field, one per application in the list.
            if (c.dialogId == 113)
            {
                EXPECT_EQ(static_cast<int>(c.items.size()), shot.rows);
            }
            else if (!c.field.empty())
            {
                EXPECT_GE(shot.rows, 1);
            }
        }
    }
    // Cancel and close store nothing.
    EXPECT_TRUE(m_Action.m_Levels.empty());
    EXPECT_EQ(L"/usr/bin/gedit --new-window", UserString(L"LeftButtonRunApp"));
    EXPECT_EQ(L"<none>", UserString(L"LeftButtonBrowseURL"));
}

TEST_F(ActionConfigDialogsTest, OkStoresTheTrimmedCommandAndGivesAnAddressItsScheme)
{
    const std::wstring longCommand = L"/usr/bin/run " + std::wstring(3000, L'a');
    const struct
    {
        int code;
        std::wstring entered;
        bool typed;  // with the keyboard, else set into the field
        std::wstring stored;
    } cases[] = {
        {kBrowseURL, L"example.com", true, L"http://example.com"},
        {kBrowseURL, L"www.x", false, L"www.x"},
        {kBrowseURL, L"a://b", false, L"a://b"},
        {kBrowseURL, L" \t example.com\r\n", false, L"http://example.com"},
        {kBrowseURL, L" \t\r\n ", false, L""},
        {kRunApp, L"  /opt/my tools/run --fast  ", true, L"/opt/my tools/run --fast"},
        {kRunApp, L"\t", false, L""},
        // A command longer than the texts once read back whole.
        {kRunApp, longCommand, false, longCommand},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.entered.begin(), c.entered.begin() + std::min<size_t>(c.entered.size(), 40)));
        m_Action.m_Levels.clear();
        CRunAppURLDialog* dialog = nullptr;
        std::wstring field;
        const std::string keys(c.entered.begin(), c.entered.end());
        std::vector<CGuiScript::Step> steps;
        if (c.typed)
        {
            steps = {Act([&] {
                         dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CRunAppURLDialog::kCommandField))->ChangeValue(L"");
                         PointerClick(dialog, CRunAppURLDialog::kCommandField);
                     }),
                     Until([&] { return wxWindow::FindFocus() == dialog->FindWindow(CRunAppURLDialog::kCommandField); }),
                     Act([&] { Xdotool({"type", "--delay", "5", keys}); }),
                     Until([&] { return FieldText(dialog, CRunAppURLDialog::kCommandField) == c.entered; })};
        }
        else
        {
            steps = {Act([&] { ::SetDlgItemText(HwndOf(dialog), CRunAppURLDialog::kCommandField, c.entered.c_str()); })};
        }
        steps.push_back(Act([&] { Click(dialog, 5100); }));
        EXPECT_EQ(1, Configure(kLeftButton, c.code, dialog, steps));
        EXPECT_EQ(c.stored, UserString(c.code == kRunApp ? L"LeftButtonRunApp" : L"LeftButtonBrowseURL"));
        // Without the application profile's level, and no sound without sounds.
        EXPECT_EQ(std::vector<std::wstring>{std::wstring(c.code == kRunApp ? L"RunApp" : L"BrowseURL") + L"=0"},
                  m_Action.m_Levels);
    }
}

TEST_F(ActionConfigDialogsTest, BrowseWritesTheChosenProgramAsOneShellWord)
{
    const std::string plain = Root() + "/runner";
    const std::string blank = Root() + "/my runner";
    const std::string quote = Root() + "/it's";
    for (const std::string& path : {plain, blank, quote})
        std::ofstream(path) << "#!/bin/sh\n";
    const std::wstring root(Root().begin(), Root().end());
    const struct
    {
        std::string chosen;  // empty: cancelled
        std::wstring field;
        std::wstring stored;
    } cases[] = {
        {plain, L"'" + root + L"/runner'", L"'" + root + L"/runner'"},
        {blank, L"'" + root + L"/my runner'", L"'" + root + L"/my runner'"},
        {quote, L"'" + root + L"/it'\\''s'", L"'" + root + L"/it'\\''s'"},
        {"", L"kept", L"kept"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        CRunAppURLDialog* dialog = nullptr;
        SChooserSeen seen;
        std::wstring field;
        Configure(kLeftButton, kRunApp, dialog,
                  {Act([&] {
                       ::SetDlgItemText(HwndOf(dialog), CRunAppURLDialog::kCommandField, L"kept");
                       Click(dialog, CRunAppURLDialog::kBrowseButton);
                       field = FieldText(dialog, CRunAppURLDialog::kCommandField);
                   }),
                   AnswerFileChooser(c.chosen, &seen), Until([&] { return !field.empty(); }),
                   Act([&] { Click(dialog, 5100); })});
        EXPECT_EQ(c.field, field);
        EXPECT_EQ(c.stored, UserString(L"LeftButtonRunApp"));
        EXPECT_EQ(wxString(TextOf(27)).ToStdString(), seen.title);
        ASSERT_EQ(1u, seen.filters.size());
        EXPECT_EQ(wxString(TextOf(30)).ToStdString() + " (*)", seen.filters[0]);
    }
}

// ---- The application list ----

TEST_F(ActionConfigDialogsTest, TheListShowsTheStoredApplicationsAndOkWritesThemBack)
{
    std::wstring twelve;
    for (int i = 1; i <= 12; ++i)
        twelve += L"/bin/p" + std::to_wstring(i) + L";n" + std::to_wstring(i) + L"*";
    const std::wstring tooLong = L"/" + std::wstring(4096, L'x');
    const struct
    {
        const char* label;
        std::wstring stored;
        std::vector<std::wstring> names;
        std::wstring rewritten;
    } cases[] = {
        {"two", L"p1;n1*p2;n2*", {L"n1", L"n2"}, L"p1;n1*p2;n2*"},
        {"no path", L";n0*p2;n2*", {L"n2"}, L"p2;n2*"},
        {"empty entry", L"p1;n1**p3;n3*", {L"n1"}, L"p1;n1*"},
        {"paths alone", L"/usr/bin/gedit*/usr/lib/tool/*", {L"gedit", L"tool"},
         L"/usr/bin/gedit;gedit*/usr/lib/tool/;tool*"},
        {"twelve", twelve, {L"n1", L"n2", L"n3", L"n4", L"n5", L"n6", L"n7", L"n8", L"n9", L"n10"}, L""},
        {"too long", tooLong + L";n0*p1;n1*", {L"n1"}, L"p1;n1*"},
        {"nothing", L"", {}, L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        StoreUserString(L"3FingerPressRunApp", c.stored);
        CRunAppURLDialog* dialog = nullptr;
        std::vector<std::wstring> names;
        int selected = -2;
        bool add = false, remove = false, okFocused = false;
        EXPECT_EQ(1, Configure(kThreeFingerPress, kRunApp, dialog,
                               {Act([&] {
                                   names = ListItems(dialog);
                                   selected = Selected(dialog);
                                   add = Enabled(dialog, CRunAppURLDialog::kAddButton);
                                   remove = Enabled(dialog, CRunAppURLDialog::kRemoveButton);
                                   okFocused = wxWindow::FindFocus() == dialog->FindWindow(5100);
                                   EXPECT_EQ(wxStripMenuCodes(TextOf(1228)),
                                             wxStripMenuCodes(Label(dialog->FindWindow(CRunAppURLDialog::kAddButton))));
                                   EXPECT_EQ(TextOf(1229), Label(dialog->FindWindow(CRunAppURLDialog::kRemoveButton)));
                                   Click(dialog, 5100);
                               })}));
        EXPECT_EQ(c.names, names);
        EXPECT_EQ(c.names.empty() ? -1 : 0, selected);
        EXPECT_EQ(c.names.size() < 10, add);
        EXPECT_EQ(!c.names.empty(), remove);
        EXPECT_EQ(c.names.empty() || c.names.size() == 10, okFocused);
        if (c.names.size() == 10)
        {
            EXPECT_EQ(0u, UserString(L"3FingerPressRunApp").rfind(L"/bin/p1;n1*/bin/p2;n2*", 0));
        }
        else
        {
            EXPECT_EQ(c.rewritten, UserString(L"3FingerPressRunApp"));
        }
    }
}

TEST_F(ActionConfigDialogsTest, AddAsksForAnApplicationUntilItsTextsFitAndRemoveKeepsTheSelectionsPlace)
{
    StoreUserString(L"3FingerPressRunApp", L"p1;n1*p2;n2*p3;n3*");
    CRunAppURLDialog* dialog = nullptr;
    // Answers the create-profile dialog with the texts (null: cancelled), noting its title.
    std::vector<std::wstring> chooserTitles;
    const auto answer = [&](const wchar_t* path, const wchar_t* name) -> CGuiScript::Step {
        return [&, path, name] {
            CNewProfileDlg* chooser = FindShownWindow<CNewProfileDlg>();
            if (!chooser)
                return false;
            chooserTitles.push_back(Label(chooser));
            EXPECT_EQ(HwndOf(dialog), HwndOf(chooser->GetParent()));
            if (!path)
            {
                Click(chooser, 5101);
                return true;
            }
            ::SetDlgItemText(HwndOf(chooser), CNewProfileDlg::kPathField, path);
            ::SetDlgItemText(HwndOf(chooser), CNewProfileDlg::kNameField, name);
            Click(chooser, 5100);
            return true;
        };
    };
    const auto select = [&](int index) {
        ::SendDlgItemMessage(HwndOf(dialog), CRunAppURLDialog::kApplicationList, LB_SETCURSEL, index, 0);
    };
    // Each refusal says why in a box over the list's dialog, which the user answers.
    std::vector<std::string> refusals;
    const auto refusal = [&]() -> CGuiScript::Step {
        return [&] {
            std::string text;
            if (!FindMessageBox("Qelvaro Pointing Device", &text, GTK_RESPONSE_OK))
                return false;
            refusals.push_back(text);
            return true;
        };
    };
    std::vector<std::vector<std::wstring>> lists;
    std::vector<int> selections;
    const auto note = Act([&] {
        lists.push_back(ListItems(dialog));
        selections.push_back(Selected(dialog));
    });
    EXPECT_EQ(1, Configure(kThreeFingerPress, kRunApp, dialog,
                           {// The last item removed: the selection goes to the new last one.
                            Act([&] { select(2); }), Act([&] { PointerClick(dialog, CRunAppURLDialog::kRemoveButton); }),
                            Until([&] { return ListItems(dialog).size() == 2; }), note,
                            // The first: the selection stays at its place.
                            Act([&] {
                                select(0);
                                Click(dialog, CRunAppURLDialog::kRemoveButton);
                            }),
                            note,
                            // A semicolon in the path asks again; an empty name takes the path.
                            Act([&] { PointerClick(dialog, CRunAppURLDialog::kAddButton); }),
                            answer(L"/opt/a;b", L""), refusal(), answer(L"/opt/tool", L""), note,
                            // A question mark in the name asks again; cancelled, nothing is added.
                            Act([&] { Click(dialog, CRunAppURLDialog::kAddButton); }), answer(L"/opt/x", L"bad?name"),
                            refusal(), answer(nullptr, nullptr), note,
                            // An asterisk in the path; then a path with a name.
                            Act([&] { Click(dialog, CRunAppURLDialog::kAddButton); }), answer(L"/opt/*", L"star"),
                            refusal(), answer(L"/bin/ed", L"Editor"), note,
                            // OK with an empty path adds nothing.
                            Act([&] { Click(dialog, CRunAppURLDialog::kAddButton); }), answer(L"", L"named"), note,
                            Act([&] { Click(dialog, 5100); })}));
    using List = std::vector<std::wstring>;
    const std::vector<List> expected = {{L"n1", L"n2"},
                                        {L"n2"},
                                        {L"n2", L"/opt/tool"},
                                        {L"n2", L"/opt/tool"},
                                        {L"n2", L"/opt/tool", L"Editor"},
                                        {L"n2", L"/opt/tool", L"Editor"}};
    EXPECT_EQ(expected, lists);
    EXPECT_EQ((std::vector<int>{1, 0, 1, 1, 2, 2}), selections);
    // Each Add ran the create-profile dialog for a program list, once more after each refusal.
    EXPECT_EQ(std::vector<std::wstring>(7, TextOf(1231)), chooserTitles);
    EXPECT_EQ(std::vector<std::string>(3, wxString(TextOf(3107)).ToStdString()), refusals);
    // Each program is stored as one shell word.
    EXPECT_EQ(L"p2;n2*'/opt/tool';/opt/tool*'/bin/ed';Editor*", UserString(L"3FingerPressRunApp"));
}

TEST_F(ActionConfigDialogsTest, AddStopsAtTenApplicationsAndRemoveAtNone)
{
    std::wstring nine;
    for (int i = 1; i <= 9; ++i)
        nine += L"p" + std::to_wstring(i) + L";n" + std::to_wstring(i) + L"*";
    StoreUserString(L"3FingerPressRunApp", nine);
    CRunAppURLDialog* dialog = nullptr;
    bool addAtTen = true, okFocusedAtTen = false, removeAtNone = true, okFocusedAtNone = false;
    size_t afterRefusedAdd = 0;
    EXPECT_EQ(0, Configure(kThreeFingerPress, kRunApp, dialog,
                           {Act([&] { Click(dialog, CRunAppURLDialog::kAddButton); }),
                            [&] {
                                CNewProfileDlg* chooser = FindShownWindow<CNewProfileDlg>();
                                if (!chooser)
                                    return false;
                                ::SetDlgItemText(HwndOf(chooser), CNewProfileDlg::kPathField, L"/bin/tenth");
                                Click(chooser, 5100);
                                return true;
                            },
                            Act([&] {
                                addAtTen = Enabled(dialog, CRunAppURLDialog::kAddButton);
                                okFocusedAtTen = wxWindow::FindFocus() == dialog->FindWindow(5100);
                                // The command sent past the disabled button adds nothing and asks nothing.
                                Click(dialog, CRunAppURLDialog::kAddButton);
                                afterRefusedAdd = ListItems(dialog).size();
                                for (int i = 0; i < 10; ++i)
                                    Click(dialog, CRunAppURLDialog::kRemoveButton);
                                removeAtNone = Enabled(dialog, CRunAppURLDialog::kRemoveButton);
                                okFocusedAtNone = wxWindow::FindFocus() == dialog->FindWindow(5100);
                                // Nothing selected: Remove does nothing.
                                Click(dialog, CRunAppURLDialog::kRemoveButton);
                                Click(dialog, 5101);
                            })}));
    EXPECT_FALSE(addAtTen);
    EXPECT_TRUE(okFocusedAtTen);
    EXPECT_EQ(10u, afterRefusedAdd);
    EXPECT_FALSE(removeAtNone);
    EXPECT_TRUE(okFocusedAtNone);
    EXPECT_EQ(nine, UserString(L"3FingerPressRunApp"));
}

// ---- The sound group and the sound dialog ----

TEST_F(ActionConfigDialogsTest, WithoutSoundsTheProgramDialogsEndUnderTheirBoxAndWithThemOkStoresTheSound)
{
    for (const bool sounds : {false, true})
    {
        SetSounds(sounds);
        for (const uint32_t zone : {kLeftButton, kThreeFingerPress})
        {
            SCOPED_TRACE(std::to_string(sounds) + " " + std::to_string(zone));
            m_Action.m_Levels.clear();
            StoreUserString(zone == kLeftButton ? L"LeftButtonSound" : L"3FingerPressSound", L"/snd/old.wav");
            // The start of the action loads its sound, which the group shows.
            m_Action.LoadActionParameter(kHandle, zone, L"Sound", 0);
            CRunAppURLDialog* dialog = nullptr;
            wxRect box, ok, cancel, frame;
            bool anyShown = false, allShown = true;
            std::wstring sound;
            Configure(zone, kRunApp, dialog,
                      {Act([&] {
                          box = dialog->FindWindow(CRunAppURLDialog::kCaptionBox)->GetScreenRect();
                          ok = dialog->FindWindow(5100)->GetScreenRect();
                          cancel = dialog->FindWindow(5101)->GetScreenRect();
                          frame = dialog->GetScreenRect();
                          for (const int32_t id : {1002, 1018, 1021, 1022})
                          {
                              anyShown |= Shown(dialog, id);
                              allShown &= Shown(dialog, id);
                          }
                          sound = FieldText(dialog, CPluginAction::kSoundTextControl);
                          ::SetDlgItemText(HwndOf(dialog), CPluginAction::kSoundTextControl, L"/snd/new.wav");
                          // Test reads the path and plays nothing.
                          Click(dialog, CRunAppURLDialog::kSoundTestButton);
                          Click(dialog, 5100);
                      })});
            const std::wstring stored = UserString(zone == kLeftButton ? L"LeftButtonSound" : L"3FingerPressSound");
            if (!sounds)
            {
                EXPECT_FALSE(anyShown);
                const int boxBottom = box.GetBottom() + 1;
                EXPECT_EQ(box.GetRight(), cancel.GetRight());
                EXPECT_EQ(boxBottom + 10, cancel.y);
                EXPECT_EQ(cancel.x - 10, ok.GetRight() + 1);
                EXPECT_EQ(cancel.y, ok.y);
                EXPECT_EQ(boxBottom + cancel.height + 20 - frame.y, frame.height);
                EXPECT_EQ(L"/snd/old.wav", stored);
                EXPECT_EQ(std::vector<std::wstring>{L"RunApp=0"}, m_Action.m_Levels);
            }
            else
            {
                EXPECT_TRUE(allShown);
                EXPECT_EQ(L"/snd/old.wav", sound);
                EXPECT_EQ(L"/snd/new.wav", stored);
                // The sound with the application profile's level, the program without.
                EXPECT_EQ((std::vector<std::wstring>{L"Sound=1", L"RunApp=0"}), m_Action.m_Levels);
            }
        }
    }
}

TEST_F(ActionConfigDialogsTest, TheSoundDialogShowsTheZonesSoundAndOkStoresIt)
{
    SetSounds(true);
    StoreUserString(L"LeftButtonSound", L"/usr/share/sounds/click.wav");
    for (const bool ok : {false, true})
    {
        SCOPED_TRACE(ok);
        m_Action.m_Levels.clear();
        CConfigSoundDialog* dialog = nullptr;
        std::wstring title, label, browse, field;
        long from = -1, to = -1;
        int limit = 0;
        SChooserSeen seen;
        SShot shot;
        const int result = Configure(
            kLeftButton, kPlainAction, dialog,
            {TakeShot([&dialog] { return static_cast<wxWindow*>(dialog); }, CConfigSoundDialog::kSoundField,
                      Root() + "/sound.png", &shot),
             Act([&] {
                 title = Label(dialog);
                 label = Label(dialog->FindWindow(CConfigSoundDialog::kLabel));
                 browse = Label(dialog->FindWindow(CConfigSoundDialog::kBrowseButton));
                 wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CConfigSoundDialog::kSoundField));
                 field = text->GetValue().ToStdWstring();
                 text->GetSelection(&from, &to);
                 limit = FieldLimit(dialog, CConfigSoundDialog::kSoundField);
                 Click(dialog, CConfigSoundDialog::kBrowseButton);
             }),
             AnswerFileChooser("", &seen),
             Act([&] {
                 ::SetDlgItemText(HwndOf(dialog), CConfigSoundDialog::kSoundField, L"/tmp/other.wav");
                 Click(dialog, CConfigSoundDialog::kTestButton);
                 Click(dialog, ok ? 5100 : 5101);
             })});
        EXPECT_EQ(ok ? 1 : 0, result);
        EXPECT_EQ(TextOf(195), title);
        EXPECT_EQ(TextOf(196), label);
        EXPECT_EQ(wxStripMenuCodes(TextOf(40)), wxStripMenuCodes(browse));
        EXPECT_EQ(L"/usr/share/sounds/click.wav", field);
        EXPECT_EQ(0, from);
        EXPECT_EQ(static_cast<long>(field.size()), to);
        EXPECT_EQ(1023, limit);
        // Browse is the sound browser.
        EXPECT_EQ(wxString(TextOf(196)).ToStdString() + "  ", seen.title);
        EXPECT_EQ(ok ? L"/tmp/other.wav" : L"/usr/share/sounds/click.wav", UserString(L"LeftButtonSound"));
        EXPECT_EQ(ok ? std::vector<std::wstring>{L"Sound=1"} : std::vector<std::wstring>{}, m_Action.m_Levels);
        if (!shot.title.empty())
        {
            EXPECT_EQ(wxString(TextOf(195)).ToStdString() + "\n", shot.title);
            EXPECT_GE(shot.rows, 1);
        }
    }
}

// ---- The mouse macro dialog ----

TEST_F(ActionConfigDialogsTest, TheMouseMacroDialogStoresTheClickWithItsModifiersAndShowsItAgain)
{
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    const uint32_t menu = xlib->KeysymToKeycode(0xFF67);
    const uint32_t control = xlib->KeysymToKeycode(0xFFE4);
    const uint32_t shift = xlib->KeysymToKeycode(0xFFE2);
    ASSERT_NE(0u, control);
    ASSERT_NE(0u, shift);
    const auto extra = [](uint32_t keycode, uint32_t flags) { return keycode == 0 ? 0 : (keycode << 16) | flags; };
    // An event as stored: key (type 1) or mouse (type 0), keysym or mouse flags, key extra, down
    // byte, shift byte.
    struct SEvent
    {
        uint32_t type, code, extra;
        uint8_t down, shift;
        bool operator==(const SEvent& o) const
        {
            return type == o.type && code == o.code && extra == o.extra && down == o.down && shift == o.shift;
        }
    };
    const SEvent altDown = {1, 0xFF67, extra(menu, 0), 1, 0}, altUp = {1, 0xFF67, extra(menu, 0), 0, 0};
    const SEvent controlDown = {1, 0xFFE4, extra(control, 0x1000000), 1, 0};
    const SEvent controlUp = {1, 0xFFE4, extra(control, 0x1000000), 0, 0};
    const SEvent shiftDown = {1, 0xFFE2, extra(shift, 0), 1, 1}, shiftUp = {1, 0xFFE2, extra(shift, 0), 0, 1};
    const struct
    {
        const char* label;
        std::vector<int32_t> checks;
        int item;
        const wchar_t* description;
        std::vector<SEvent> events;
    } cases[] = {
        {"left alone", {}, 0, L"", {{0, 0x0002, 0, 0, 0}, {0, 0x0004, 0, 1, 0}}},
        {"control and right", {1028}, 2, L"Context click",
         {controlDown, {0, 0x0008, 0, 0, 0}, {0, 0x0010, 0, 1, 0}, controlUp}},
        {"all and middle", {1030, 1029, 1028}, 1, L"",
         {altDown, controlDown, shiftDown, {0, 0x0020, 0, 0, 0}, {0, 0x0040, 0, 1, 0}, altUp, controlUp, shiftUp}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        m_Action.m_Levels.clear();
        CMouseMacroDlg* dialog = nullptr;
        std::vector<std::wstring> items;
        std::vector<intptr_t> itemData;
        std::vector<std::wstring> texts;
        // The dialog as the last macro left it: the items checked, the combo's item, the description.
        std::vector<bool> checkedAtOpen;
        int itemAtOpen = -1;
        std::wstring descriptionAtOpen;
        const auto look = [&] {
            checkedAtOpen.clear();
            for (const int32_t id : {1028, 1029, 1030})
                checkedAtOpen.push_back(::IsDlgButtonChecked(HwndOf(dialog), id) != 0);
            itemAtOpen = dynamic_cast<wxChoice*>(dialog->FindWindow(CMouseMacroDlg::kButtonCombo))->GetSelection();
            descriptionAtOpen = FieldText(dialog, CMouseMacroDlg::kDescriptionField);
        };
        std::vector<CGuiScript::Step> steps = {Act([&] {
            look();
            for (const int32_t id : {1042, 1043, 1028, 1029, 1030, 1222, 9})
                texts.push_back(wxStripMenuCodes(Label(dialog->FindWindow(id))).ToStdWstring());
            texts.push_back(Label(dialog));
            wxChoice* combo = dynamic_cast<wxChoice*>(dialog->FindWindow(CMouseMacroDlg::kButtonCombo));
            for (unsigned i = 0; i < combo->GetCount(); ++i)
            {
                items.push_back(combo->GetString(i).ToStdWstring());
                itemData.push_back(reinterpret_cast<intptr_t>(combo->GetClientData(i)));
            }
            // Every box as the case wants it, whatever the last case left.
            for (const int32_t id : {1028, 1029, 1030})
                ::SendDlgItemMessage(HwndOf(dialog), id, BM_SETCHECK, 0, 0);
            combo->SetSelection(0);
            ::SetDlgItemText(HwndOf(dialog), CMouseMacroDlg::kDescriptionField, c.description);
        })};
        for (const int32_t id : c.checks)
        {
            steps.push_back(Act([&, id] { PointerClick(dialog, id); }));
            steps.push_back(Until([&, id] { return ::IsDlgButtonChecked(HwndOf(dialog), id) != 0; }));
        }
        // The wheel over the combo moves its choice one item a notch.
        for (int notch = 0; notch < c.item; ++notch)
        {
            steps.push_back(Act([&, notch] {
                const wxRect place = dialog->FindWindow(CMouseMacroDlg::kButtonCombo)->GetScreenRect();
                Xdotool({"mousemove", std::to_string(place.x + place.width / 2), std::to_string(place.y + place.height / 2),
                         "click", "5"});
                (void)notch;
            }));
            steps.push_back(Until([&, notch] {
                return dynamic_cast<wxChoice*>(dialog->FindWindow(CMouseMacroDlg::kButtonCombo))->GetSelection() ==
                       notch + 1;
            }));
        }
        steps.push_back(Act([&] { Click(dialog, 5100); }));
        EXPECT_EQ(1, Configure(kLeftButton, kMouseMacro, dialog, steps));

        EXPECT_EQ((std::vector<std::wstring>{TextOf(1031), TextOf(1033), TextOf(1032)}), items);
        EXPECT_EQ((std::vector<intptr_t>{1031, 1033, 1032}), itemData);
        std::vector<std::wstring> expectedTexts;
        for (const uint32_t id : {242u, 243u, 244u, 245u, 246u, 1223u, 95u})
            expectedTexts.push_back(wxStripMenuCodes(TextOf(id)).ToStdWstring());
        expectedTexts.push_back(TextOf(241));
        EXPECT_EQ(expectedTexts, texts);

        const std::vector<uint8_t> stored = UserBinary(L"LeftButtonMouseMacroBin");
        ASSERT_EQ(284u + 36u * c.events.size(), stored.size());
        uint32_t kind = 0;
        std::memcpy(&kind, stored.data() + 268, sizeof kind);
        EXPECT_EQ(1u, kind);
        std::vector<SEvent> events;
        for (size_t i = 0; i < c.events.size(); ++i)
        {
            const uint8_t* event = stored.data() + 284 + 36 * i;
            SEvent seen = {};
            std::memcpy(&seen.type, event, 4);
            if (seen.type == 1)
            {
                uint16_t key = 0;
                std::memcpy(&key, event + 4, 2);
                seen.code = key;
                std::memcpy(&seen.extra, event + 16, 4);
            }
            else
            {
                std::memcpy(&seen.code, event + 16, 4);
            }
            seen.down = event[32];
            seen.shift = event[33];
            events.push_back(seen);
        }
        EXPECT_TRUE(events == c.events);
        EXPECT_EQ(L"LeftButtonMouseMacroBin", UserString(L"LeftButtonMouseMacroV001"));
        EXPECT_EQ(std::vector<std::wstring>{L"MouseMacro=1"}, m_Action.m_Levels);

        // Opened again, the dialog shows what was stored, on the screen too.
        SShot shot;
        Configure(kLeftButton, kMouseMacro, dialog,
                  {TakeShot([&dialog] { return static_cast<wxWindow*>(dialog); }, CMouseMacroDlg::kDescriptionField,
                            Root() + "/mouse-macro.png", &shot),
                   Act([&] {
                       look();
                       Click(dialog, 5101);
                   })});
        if (!shot.title.empty())
        {
            EXPECT_EQ(wxString(TextOf(241)).ToStdString() + "\n", shot.title);
            EXPECT_EQ(std::wstring(c.description).empty() ? 0 : 1, shot.rows);
        }
        std::vector<bool> checked(3, false);
        for (const int32_t id : c.checks)
            checked[id - 1028] = true;
        EXPECT_EQ(checked, checkedAtOpen);
        EXPECT_EQ(c.item, itemAtOpen);
        EXPECT_EQ(c.description, descriptionAtOpen);
    }
}

TEST_F(ActionConfigDialogsTest, TheMouseMacroDialogsHelpButtonShowsItsHelp)
{
    CMouseMacroDlg* dialog = nullptr;
    bool tipShown = false;
    EXPECT_EQ(0, Configure(kLeftButton, kMouseMacro, dialog,
                           {Act([&] { PointerClick(dialog, CMouseMacroDlg::kHelpButton); }),
                            Until([&] {
                                for (wxWindow* child : dialog->FindWindow(CMouseMacroDlg::kHelpButton)->GetChildren())
                                    if (wxTipWindow* tip = dynamic_cast<wxTipWindow*>(child))
                                    {
                                        tipShown = true;
                                        tip->Close();
                                    }
                                return tipShown;
                            }),
                            Act([&] { dialog->Close(); })}));
    EXPECT_TRUE(tipShown);
    EXPECT_TRUE(UserBinary(L"LeftButtonMouseMacroBin").empty());
}

// ---- Program names that a shell would read as more than a name ----

namespace
{
constexpr const char* kBoxCaption = "Qelvaro Pointing Device";

// Copies of a program with a window of its own, named as the cases say, in one folder whose record
// file each copy fills with the path it was started under; the shells of the fired actions run in
// a folder of their own, where an injected command would leave its marker.
class ProgramNameRoadsTest : public ActionConfigDialogsTest
{
protected:
    void SetUp() override
    {
        ActionConfigDialogsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_sFolder = Root() + "/programs";
        m_sWork = Root() + "/work";
        ASSERT_EQ(0, mkdir(m_sFolder.c_str(), 0755));
        ASSERT_EQ(0, mkdir(m_sWork.c_str(), 0755));
        m_sRecord = m_sFolder + "/argv0.record";
        WriteWholeFile(m_sRecord, "");
        m_sProgram = ReadWholeFile(QEL_PID_WINDOW_PROGRAM);
        ASSERT_FALSE(m_sProgram.empty());
        std::vector<char> cwd(4096, '\0');
        ASSERT_NE(nullptr, getcwd(cwd.data(), cwd.size()));
        m_sWasCwd = cwd.data();
        ASSERT_EQ(0, chdir(m_sWork.c_str()));
    }
    void TearDown() override
    {
        for (auto& window : m_Windows)
            window->Stop();
        if (!m_sWasCwd.empty())
        {
            EXPECT_EQ(0, chdir(m_sWasCwd.c_str()));
        }
        ActionConfigDialogsTest::TearDown();
    }

    std::string MakeProbe(const std::string& name)
    {
        const std::string path = m_sFolder + "/" + name;
        WriteWholeFile(path, m_sProgram);
        EXPECT_EQ(0, chmod(path.c_str(), 0755));
        return path;
    }

    // Starts the probe with its window at the place; the daemon reads its real /proc entry.
    pid_t StartProbeWindow(const std::string& path, const wxRect& place)
    {
        m_Windows.push_back(std::make_unique<CChildProcess>());
        SChildOptions options;
        options.arguments = {path, std::to_string(place.x), std::to_string(place.y), std::to_string(place.width),
                             std::to_string(place.height)};
        options.outputFile = Root() + "/window" + std::to_string(m_Windows.size()) + ".out";
        std::string error;
        if (!m_Windows.back()->Start(options, &error))
        {
            ADD_FAILURE() << error;
            return -1;
        }
        if (!RunGuiLoopUntil([&] { return ReadWholeFile(options.outputFile).find("mapped") != std::string::npos; },
                             20000))
        {
            ADD_FAILURE() << "the probe's window did not show";
            return -1;
        }
        const pid_t pid = m_Windows.back()->Pid();
        std::filesystem::create_directories(Root() + "/proc");
        std::filesystem::create_directory_symlink("/proc/" + std::to_string(pid), Root() + "/proc/" + std::to_string(pid));
        return pid;
    }

    // Fires the zone's program action as its dispatch does once the plug-in table has named the
    // zone's cache entry (the table itself is the dispatch tests' part): the entry's text, which
    // must be what the store holds, goes through the launcher. The path the probe was started under,
    // or empty when none started (waited for only when one is expected).
    std::string Fire(uint32_t zone, bool expectRun)
    {
        WriteWholeFile(m_sRecord, "");
        const CPlugInConfigCache::SEntry* entry =
            m_Action.m_ConfigCache.GetEntry(m_Action.m_ConfigCache.Find(kHandle, static_cast<int32_t>(zone), L"RunApp"));
        const std::wstring text = entry ? entry->valueText : L"";
        EXPECT_EQ(text, UserString(zone == kLeftButton ? L"LeftButtonRunApp" : L"3FingerPressRunApp"));
        const bool blank = text.find_first_not_of(L" \t\r\n") == std::wstring::npos;
        EXPECT_EQ(!expectRun, blank);
        if (!blank)
        {
            EXPECT_EQ(1, ParsingRunAppOrURL(text.c_str(), 0, nullptr, nullptr));
        }
        if (expectRun)
            RunGuiLoopUntil([&] { return !ReadWholeFile(m_sRecord).empty(); }, 20000);
        return ReadWholeFile(m_sRecord);
    }

    bool Injected() const { return FileExists(m_sWork + "/" + kInjectedMarker); }

    // Whether the shell reads the text as exactly one word that is the path.
    static bool ShellReadsBackAs(const std::wstring& text, const std::string& path)
    {
        std::string line;
        if (!WideToSystem(L"printf '%s|' " + text, line))
            return false;
        std::string output;
        return RunProgram({"/bin/sh", "-c", line}, &output) == 0 && output == path + "|";
    }

    // Empties the zone's program parameter, stored and cached, between cases.
    void ClearProgram(uint32_t zone) { ASSERT_EQ(1, m_Action.SetActionParameter(kHandle, zone, L"", L"RunApp", 0)); }

    std::string m_sFolder;
    std::string m_sWork;
    std::string m_sRecord;
    std::string m_sProgram;
    std::string m_sWasCwd;
    std::vector<std::unique_ptr<CChildProcess>> m_Windows;
};

// Whether Add refused the name: it holds a line break, which no stored list keeps.
bool AddRefuses(const std::string& name) { return name.find('\n') != std::string::npos; }

// Waits for the box that says why Add refused, keeps its text and answers it.
CGuiScript::Step AnswerRefusal(std::string* text)
{
    return [text] { return FindMessageBox(kBoxCaption, text, GTK_RESPONSE_OK); };
}
}  // namespace

TEST_F(ProgramNameRoadsTest, AProgramAddedToTheListByItsPathRunsAsExactlyThatProgram)
{
    for (const SProgramNameCase& c : ProgramNameCases())
    {
        SCOPED_TRACE(c.what);
        ClearProgram(kThreeFingerPress);
        const std::string path = MakeProbe(c.name);
        const std::wstring wide = SystemToWide(path);
        CRunAppURLDialog* dialog = nullptr;
        std::string why;
        std::vector<std::wstring> names;
        std::vector<CGuiScript::Step> steps = {
            Act([&] { Click(dialog, CRunAppURLDialog::kAddButton); }),
            [&] {
                CNewProfileDlg* chooser = FindShownWindow<CNewProfileDlg>();
                if (!chooser)
                    return false;
                ::SetDlgItemText(HwndOf(chooser), CNewProfileDlg::kPathField, wide.c_str());
                ::SetDlgItemText(HwndOf(chooser), CNewProfileDlg::kNameField, L"Probe");
                Click(chooser, 5100);
                return true;
            }};
        if (AddRefuses(c.name))
        {
            steps.push_back(AnswerRefusal(&why));
            steps.push_back([&] {
                CNewProfileDlg* chooser = FindShownWindow<CNewProfileDlg>();
                if (chooser)
                    Click(chooser, 5101);
                return chooser != nullptr;
            });
        }
        steps.push_back(Act([&] {
            names = ListItems(dialog);
            Click(dialog, 5100);
        }));
        EXPECT_EQ(1, Configure(kThreeFingerPress, kRunApp, dialog, steps));
        if (AddRefuses(c.name))
        {
            EXPECT_EQ(wxString(TextOf(3107)).ToStdString(), why);
            EXPECT_TRUE(names.empty());
            EXPECT_EQ(L"", UserString(L"3FingerPressRunApp"));
            EXPECT_EQ("", Fire(kThreeFingerPress, false));
        }
        else
        {
            EXPECT_EQ(std::vector<std::wstring>{L"Probe"}, names);
            EXPECT_EQ(path, Fire(kThreeFingerPress, true));
        }
        EXPECT_FALSE(Injected());
    }
}

TEST_F(ProgramNameRoadsTest, AProgramBrowsedForTheListRunsAsExactlyThatProgram)
{
    for (const SProgramNameCase& c : ProgramNameCases())
    {
        SCOPED_TRACE(c.what);
        ClearProgram(kThreeFingerPress);
        const std::string path = MakeProbe(c.name);
        CRunAppURLDialog* dialog = nullptr;
        CNewProfileDlg* chooser = nullptr;
        std::wstring fieldPath;
        std::string why;
        std::vector<CGuiScript::Step> steps = {
            Act([&] { Click(dialog, CRunAppURLDialog::kAddButton); }),
            [&] {
                chooser = FindShownWindow<CNewProfileDlg>();
                if (chooser)
                    Click(chooser, CNewProfileDlg::kBrowseButton);
                return chooser != nullptr;
            },
            AnswerFileChooser(path, nullptr),
            [&] {
                fieldPath = FieldText(chooser, CNewProfileDlg::kPathField);
                if (fieldPath.empty())
                    return false;
                Click(chooser, 5100);
                return true;
            }};
        if (AddRefuses(c.name))
        {
            steps.push_back(AnswerRefusal(&why));
            steps.push_back([&] {
                CNewProfileDlg* again = FindShownWindow<CNewProfileDlg>();
                if (again)
                    Click(again, 5101);
                return again != nullptr;
            });
        }
        steps.push_back(Act([&] { Click(dialog, 5100); }));
        EXPECT_EQ(1, Configure(kThreeFingerPress, kRunApp, dialog, steps));
        EXPECT_EQ(SystemToWide(path), fieldPath);
        if (AddRefuses(c.name))
        {
            EXPECT_EQ(wxString(TextOf(3107)).ToStdString(), why);
            EXPECT_EQ("", Fire(kThreeFingerPress, false));
        }
        else
        {
            EXPECT_EQ(path, Fire(kThreeFingerPress, true));
        }
        EXPECT_FALSE(Injected());
    }
}

TEST_F(ProgramNameRoadsTest, AProgramDroppedOnTheListRunsAsExactlyThatProgram)
{
    std::string why;
    if (FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << (why.empty() ? "xdotool is not installed" : why);
    // Clear of the dialogs, which stand in the middle of the screen.
    const wxRect place(40, 40, 160, 160);
    const wxPoint target = place.GetPosition() + wxPoint(80, 80);
    for (const SProgramNameCase& c : ProgramNameCases())
    {
        SCOPED_TRACE(c.what);
        ClearProgram(kThreeFingerPress);
        const std::string path = MakeProbe(c.name);
        // Each probe's window on top of the last one's.
        const pid_t pid = StartProbeWindow(path, place);
        ASSERT_GT(pid, 0);
        CRunAppURLDialog* dialog = nullptr;
        CNewProfileDlg* chooser = nullptr;
        std::wstring fieldPath;
        std::string refusal;
        std::vector<CGuiScript::Step> steps = {
            Act([&] { Click(dialog, CRunAppURLDialog::kAddButton); }),
            [&] { return (chooser = FindShownWindow<CNewProfileDlg>()) != nullptr && chooser->IsShownOnScreen(); },
            // The finder dragged onto the probe's window and dropped; a drag that the loaded
            // server cut short (or whose drop found nothing yet) is done again, a few times.
            [&, attempt = 0, phase = 0, since = std::chrono::steady_clock::now()]() mutable {
                const auto elapsed = std::chrono::steady_clock::now() - since;
                const auto next = [&](int to) {
                    phase = to;
                    since = std::chrono::steady_clock::now();
                };
                if (phase == 0)
                {
                    const wxRect picture = chooser->FindWindow(CNewProfileDlg::kFinderPicture)->GetScreenRect();
                    const wxPoint press = picture.GetPosition() + picture.GetSize() / 2;
                    Xdotool({"mousemove", std::to_string(press.x), std::to_string(press.y), "mousedown", "1"});
                    next(1);
                }
                else if (phase == 1 && chooser->IsDragging())
                {
                    Xdotool({"mousemove", std::to_string(target.x), std::to_string(target.y)});
                    next(2);
                }
                else if (phase == 2 &&
                         chooser->GetDragWindow()->GetWindow()->GetScreenRect().GetPosition() + wxPoint(16, 16) == target)
                {
                    Xdotool({"mouseup", "1"});
                    next(3);
                }
                else if (phase == 3 && !chooser->IsDragging() &&
                         !(fieldPath = FieldText(chooser, CNewProfileDlg::kPathField)).empty())
                {
                    Click(chooser, 5100);
                    return true;
                }
                else if (elapsed > std::chrono::seconds(5))
                {
                    Xdotool({"mouseup", "1"});
                    if (++attempt >= 5)
                    {
                        ADD_FAILURE() << "no drop filled the path";
                        Click(chooser, 5101);
                        return true;
                    }
                    next(0);
                }
                return false;
            }};
        if (AddRefuses(c.name))
        {
            steps.push_back(AnswerRefusal(&refusal));
            steps.push_back([&] {
                CNewProfileDlg* again = FindShownWindow<CNewProfileDlg>();
                if (again)
                    Click(again, 5101);
                return again != nullptr;
            });
        }
        steps.push_back(Act([&] { Click(dialog, 5100); }));
        EXPECT_EQ(1, Configure(kThreeFingerPress, kRunApp, dialog, steps));
        // The finder named the program by the real /proc entry of its process.
        EXPECT_EQ(SystemToWide(path), fieldPath);
        if (AddRefuses(c.name))
        {
            EXPECT_EQ(wxString(TextOf(3107)).ToStdString(), refusal);
            EXPECT_EQ("", Fire(kThreeFingerPress, false));
        }
        else
        {
            EXPECT_EQ(path, Fire(kThreeFingerPress, true));
        }
        EXPECT_FALSE(Injected());
    }
}

TEST_F(ProgramNameRoadsTest, AProgramOrSoundBrowsedForTheFieldIsOneShellWordAndRunsAsExactlyThatProgram)
{
    SetSounds(true);
    for (const SProgramNameCase& c : ProgramNameCases())
    {
        SCOPED_TRACE(c.what);
        ClearProgram(kLeftButton);
        const std::wstring soundBefore = UserString(L"LeftButtonSound");
        const std::string path = MakeProbe(c.name);
        CRunAppURLDialog* dialog = nullptr;
        std::wstring field, sound;
        std::string why;
        std::vector<CGuiScript::Step> steps = {
            Act([&] { Click(dialog, CRunAppURLDialog::kBrowseButton); }),
            AnswerFileChooser(path, nullptr),
            [&] { return !(field = FieldText(dialog, CRunAppURLDialog::kCommandField)).empty(); },
            Act([&] { Click(dialog, CRunAppURLDialog::kSoundBrowseButton); }),
            AnswerFileChooser(path, nullptr),
            [&] { return !(sound = FieldText(dialog, CPluginAction::kSoundTextControl)).empty(); },
            Act([&] { Click(dialog, 5100); })};
        const bool refused = c.name.find('\n') != std::string::npos;
        if (refused)
        {
            // No stored text keeps a line break: the OK says so and the dialog stays open.
            steps.push_back([&] { return FindMessageBox(kBoxCaption, &why, GTK_RESPONSE_OK); });
            steps.push_back(Act([&] { Click(dialog, 5101); }));
        }
        const int result = Configure(kLeftButton, kRunApp, dialog, steps);
        EXPECT_TRUE(ShellReadsBackAs(field, path)) << field;
        EXPECT_TRUE(ShellReadsBackAs(sound, path)) << sound;
        if (refused)
        {
            EXPECT_EQ(0, result);
            EXPECT_EQ(wxString::Format(LoadResourceString(3100), LoadResourceString(3104)).ToStdString(), why);
            EXPECT_EQ(L"", UserString(L"LeftButtonRunApp"));
            EXPECT_EQ(soundBefore, UserString(L"LeftButtonSound"));
            EXPECT_EQ("", Fire(kLeftButton, false));
        }
        else
        {
            EXPECT_EQ(1, result);
            EXPECT_EQ(field, UserString(L"LeftButtonRunApp"));
            EXPECT_EQ(sound, UserString(L"LeftButtonSound"));
            EXPECT_EQ(path, Fire(kLeftButton, true));
        }
        EXPECT_FALSE(Injected());
    }
}

// ---- Stores that are refused ----

TEST_F(ActionConfigDialogsTest, AnOkWhoseStoreIsRefusedSaysWhatStaysOpenAndChangesNothing)
{
    SetSounds(true);
    const std::string caption = "Qelvaro Pointing Device";
    const struct
    {
        const char* what;
        uint32_t zone;
        int code;
        const wchar_t* refused;  // the action whose store refuses, or null: the hive's own rule
        std::function<void(wxWindow*)> edit;
        uint32_t whatText;
    } cases[] = {
        // No stored text keeps a line break; the sound was stored first and is taken back.
        {"a program with a line break", kLeftButton, kRunApp, nullptr,
         [](wxWindow* dialog) { ::SetDlgItemText(HwndOf(dialog), CRunAppURLDialog::kCommandField, L"run\nthis"); },
         3101},
        {"an address with a line break", kLeftButton, kBrowseURL, nullptr,
         [](wxWindow* dialog) { ::SetDlgItemText(HwndOf(dialog), CRunAppURLDialog::kCommandField, L"a\nb.example"); },
         3102},
        {"a list of applications", kThreeFingerPress, kRunApp, L"RunApp", [](wxWindow*) {}, 3103},
        {"a sound with a line break", kLeftButton, kPlainAction, nullptr,
         [](wxWindow* dialog) { ::SetDlgItemText(HwndOf(dialog), CConfigSoundDialog::kSoundField, L"/snd/a\nb.wav"); },
         3104},
        {"a keystroke sequence", kLeftButton, 28, L"KeyMacro", [](wxWindow*) {}, 3105},
        {"a mouse click", kLeftButton, kMouseMacro, L"MouseMacro", [](wxWindow*) {}, 3106},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreUserString(L"LeftButtonSound", L"/snd/old.wav");
        StoreUserString(L"3FingerPressSound", L"/snd/old.wav");
        StoreUserString(L"LeftButtonRunApp", L"old program");
        StoreUserString(L"LeftButtonBrowseURL", L"www.old.example");
        StoreUserString(L"3FingerPressRunApp", L"/bin/p1;n1*");
        for (const wchar_t* name : {L"Sound", L"RunApp", L"BrowseURL"})
            m_Action.LoadActionParameter(kHandle, c.zone, name, 0);
        const auto cached = [&](const wchar_t* name) {
            const CPlugInConfigCache::SEntry* entry =
                m_Action.m_ConfigCache.GetEntry(m_Action.m_ConfigCache.Find(kHandle, static_cast<int32_t>(c.zone), name));
            return entry ? entry->valueText : L"<none>";
        };
        const std::wstring soundBefore = cached(L"Sound");
        m_Action.m_sRefused = c.refused ? c.refused : L"";
        wxWindow* shown = nullptr;
        std::string text;
        bool openAfterBox = false;
        int result = -1;
        const std::vector<CGuiScript::Step> steps = {
            [&] {
                for (wxWindow* window : wxTopLevelWindows)
                    if (dynamic_cast<CConfigDialog*>(window) && window->IsShown())
                        shown = window;
                return shown != nullptr;
            },
            Act([&] {
                c.edit(shown);
                // A sound that the store takes: it must not stay when the rest is refused.
                if (shown->FindWindow(CPluginAction::kSoundTextControl) && c.code != kPlainAction)
                    ::SetDlgItemText(HwndOf(shown), CPluginAction::kSoundTextControl, L"/snd/new.wav");
                Click(shown, 5100);
            }),
            [&] { return FindMessageBox(caption, &text, GTK_RESPONSE_OK); },
            [&] { return !ShownMessageBox(caption); },
            Act([&] {
                openAfterBox = shown->IsShown();
                Click(shown, 5101);
            })};
        g_lModalResult = -1;
        CGuiScript script(steps, std::chrono::seconds(60));
        EXPECT_EQ(1, m_Action.ConfigureAction(kHandle, c.zone, c.code, false));
        EXPECT_TRUE(script.Finished()) << "stuck at step " << script.Stuck();
        result = g_lModalResult;
        m_Action.m_sRefused.clear();
        EXPECT_EQ(wxString::Format(LoadResourceString(3100), LoadResourceString(c.whatText)).ToStdString(), text);
        EXPECT_TRUE(openAfterBox);
        EXPECT_EQ(0, result);
        // Nothing changed: neither the stored values nor what the running zones use.
        EXPECT_EQ(L"/snd/old.wav", UserString(c.zone == kLeftButton ? L"LeftButtonSound" : L"3FingerPressSound"));
        EXPECT_EQ(soundBefore, cached(L"Sound"));
        EXPECT_EQ(L"old program", UserString(L"LeftButtonRunApp"));
        EXPECT_EQ(L"www.old.example", UserString(L"LeftButtonBrowseURL"));
        EXPECT_EQ(L"/bin/p1;n1*", UserString(L"3FingerPressRunApp"));
        EXPECT_EQ(c.zone == kLeftButton ? L"old program" : L"/bin/p1;n1*", cached(L"RunApp"));
        EXPECT_TRUE(UserBinary(L"LeftButtonKeyMacroBin").empty());
        EXPECT_TRUE(UserBinary(L"LeftButtonMouseMacroBin").empty());
        EXPECT_EQ(L"<none>", UserString(L"LeftButtonKeyMacroV001"));
    }
}
