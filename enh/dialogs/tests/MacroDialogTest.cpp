// The keystroke dialog on the daemon's application under Xvfb: keys typed with xdotool into its
// macro field (so the toolkit hands it real keysyms), its buttons, its message box and the file
// dialog answered through GTK, a screenshot read by content, the macro and its parameter stored in
// the hive of the test's own root; and the sound group and text helpers of the configuration
// dialogs.
#include "DialogTestSteps.h"
#include "EnhAppEngineTest.h"
#include "GuiScript.h"
#include "Localizer.h"
#include "MacroDialog.h"
#include "ManagedPointingDevice.h"
#include "PluginAction.h"
#include "PluginSoundFields.h"
#include "RegistryKey.h"
#include "Screenshot.h"
#include "ScriptedDevice.h"

#include "ChildProcess.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The application's environment is registered once for the program, by ConfigDialogTest.cpp.

namespace
{
constexpr int kHandle = 0;
constexpr uint32_t kZone = 0x1;  // LeftButton
const std::wstring kUserKey = std::wstring(CPluginAction::kPlugInConfigKey) + L"\\QelTouchPadPS2_00";

int g_lBells = 0;
void CountBell() { ++g_lBells; }

class MacroDialogTest : public EnhAppEngineTest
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
        g_lBells = 0;
        m_pfnBell = CMacroDialog::s_pfnBell;
        CMacroDialog::s_pfnBell = &CountBell;
    }
    void TearDown() override
    {
        if (m_pfnBell)
            CMacroDialog::s_pfnBell = m_pfnBell;
        EnhAppEngineTest::TearDown();
    }

    // SoundConfigEnabled as the action reads it with its settings.
    void SetSounds(bool on)
    {
        const std::wstring path = L"Software\\Qelvaro\\MacroDialogTest";
        CRegistryEx key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, path.c_str()));
        ASSERT_TRUE(key.SetDWORD(L"SoundConfigEnabled", on ? 1 : 0));
        CMultiLevelRegistryKey chain(HKEY_CURRENT_USER, path.c_str(), 0, 0);
        m_Action.LoadSettings(chain);
        ASSERT_EQ(on ? 1 : 0, m_Action.IsSoundConfigEnabled());
    }

    // Runs the dialog with the steps inside its modal loop: the dialog's result.
    int Run(CCustomMacroDialog& dialog, std::vector<CGuiScript::Step> steps, int32_t dialogId = 101)
    {
        steps.insert(steps.begin(), [&dialog] { return dialog.IsShown(); });
        CGuiScript script(steps, std::chrono::seconds(60));
        const int result = dialog.DialogBoxParam(nullptr, dialogId, nullptr, 0);
        EXPECT_TRUE(script.Finished()) << "stuck at step " << script.Stuck();
        return result;
    }

    // Moves the pointer into the field and clicks it, so that the dialog has the keyboard.
    static CGuiScript::Step ClickInto(CCustomMacroDialog& dialog, int32_t control)
    {
        return Act([&dialog, control] {
            const wxRect place = dialog.FindWindow(control)->GetScreenRect();
            Xdotool({"mousemove", std::to_string(place.x + 10), std::to_string(place.y + place.height / 2), "click", "1"});
        });
    }
    static CGuiScript::Step Keys(std::vector<std::string> arguments)
    {
        return Act([arguments] { Xdotool(arguments); });
    }
    static CGuiScript::Step Until(std::function<bool()> done) { return done; }

    static std::wstring FieldText(CCustomMacroDialog& dialog, int32_t control)
    {
        return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(control))->GetValue().ToStdWstring();
    }
    // The user's value, or "<none>".
    static std::wstring UserString(const std::wstring& path, const wchar_t* name)
    {
        CRegistryEx key;
        wchar_t buffer[512] = {};
        uint32_t size = sizeof buffer;
        if (!key.Open(HKEY_CURRENT_USER, path.c_str(), 0) || !key.GetString(name, buffer, &size))
            return L"<none>";
        return buffer;
    }
    static std::vector<uint8_t> UserBinary(const std::wstring& path, const wchar_t* name)
    {
        CRegistryEx key;
        std::vector<uint8_t> bytes(CMacro::kDataSize);
        uint32_t size = static_cast<uint32_t>(bytes.size());
        if (!key.Open(HKEY_CURRENT_USER, path.c_str(), 0) || !key.GetBinary(name, bytes.data(), &size, nullptr, 0))
            return {};
        bytes.resize(size);
        return bytes;
    }
    // A stored macro of Control_L and c with a description, its name the zone's cached parameter.
    void StoreCopyMacro(HKEY root, const wchar_t* description, uint32_t descriptionId)
    {
        CMacro macro;
        macro.Attach(kHandle, kZone, nullptr, L"KeyMacro", 0);
        macro.Clear();
        macro.AddEvent(0xFFE3, 0, 1, 0, 0, CMacro::kKeyEvent);
        macro.AddEvent(0x63, 0, 1, 0, 0, CMacro::kKeyEvent);
        macro.AddEvent(0x63, 0, 0, 0, 0, CMacro::kKeyEvent);
        macro.AddEvent(0xFFE3, 0, 0, 0, 0, CMacro::kKeyEvent);
        macro.SetDescription(description);
        macro.SetDescriptionId(descriptionId);
        const std::wstring path = root == HKEY_CURRENT_USER
                                      ? kUserKey
                                      : std::wstring(CPluginAction::kPlugInConfigKey) + L"\\Defaults";
        CRegistryEx key;
        ASSERT_TRUE(key.Create(root, path.c_str()));
        ASSERT_TRUE(key.SetBinary(L"LeftButtonKeyMacroBin", macro.GetData(), static_cast<uint32_t>(macro.GetDataSize())));
    }

    CPluginAction m_Action;
    CScriptedDevice* m_pObject = nullptr;
    void (*m_pfnBell)() = nullptr;
};

// The primary and secondary texts of the shown box of the title; empty when none shows.
std::string BoxTexts(const std::string& title)
{
    GtkWidget* box = ShownMessageBox(title);
    if (!box)
        return std::string();
    gchar* primary = nullptr;
    gchar* secondary = nullptr;
    g_object_get(box, "text", &primary, "secondary-text", &secondary, nullptr);
    const std::string texts = std::string(primary ? primary : "") + "|" + (secondary ? secondary : "");
    g_free(primary);
    g_free(secondary);
    return texts;
}
}  // namespace

// ---- Recording with real keys ----

TEST_F(MacroDialogTest, TypedKeysAreRecordedShownAndSavedWithTheActionsParameter)
{
    CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
    wxWindow* field = nullptr;
    std::string title;
    int textRows = 0;
    std::chrono::steady_clock::time_point drawn;
    int bellsBeforeSuper = 0;
    const auto enabled = [&dialog](int32_t id) { return dialog.FindWindow(id)->IsEnabled(); };
    const int result = Run(
        dialog,
        {Act([&] {
             field = dialog.FindWindow(CMacroDialog::kMacroField);
             // The captions the procedure looked up, and the buttons as recording is off.
             EXPECT_EQ(TextOf(98), Label(&dialog));
             const std::pair<int32_t, uint32_t> captions[] = {{3, 96}, {9, 95}, {4, 15}, {5, 100}, {1001, 99}, {1222, 1223}};
             for (const auto& caption : captions)
                 EXPECT_EQ(wxStripMenuCodes(TextOf(caption.second)), wxStripMenuCodes(Label(dialog.FindWindow(caption.first))))
                     << caption.first;
             EXPECT_FALSE(enabled(5));
             EXPECT_TRUE(enabled(4));
             EXPECT_TRUE(enabled(5100));
         }),
         ClickInto(dialog, CMacroDialog::kMacroField),
         Until([&] { return wxWindow::FindFocus() == field; }),
         Act([&] { dialog.FindWindow(CMacroDialog::kStartButton)->SetFocus(); }),
         Until([&] { return wxWindow::FindFocus() == dialog.FindWindow(CMacroDialog::kStartButton); }),
         // Enter presses Start; its release reaches the macro field once recording runs.
         Keys({"keydown", "Return"}),
         Until([&] { return dialog.IsRecording() != 0; }),
         Act([&] {
             EXPECT_EQ(wxStripMenuCodes(TextOf(97)), wxStripMenuCodes(Label(dialog.FindWindow(3))));
             EXPECT_TRUE(enabled(5));
             EXPECT_FALSE(enabled(4));
             EXPECT_FALSE(enabled(5100));
         }),
         Until([&] { return wxWindow::FindFocus() == field; }),
         Keys({"keyup", "Return"}),
         Keys({"key", "Return"}),
         Until([&] { return dialog.GetCount() >= 2; }),
         Keys({"keydown", "Control_L", "key", "c", "keyup", "Control_L"}),
         Until([&] { return dialog.GetCount() >= 6; }),
         // Held long enough for the server's auto-repeat, and pressed again while down.
         Keys({"keydown", "a", "keydown", "a", "sleep", "0.8", "keyup", "a"}),
         Until([&] { return dialog.GetCount() >= 8; }),
         // Refused with the bell, as the release of the Enter that pressed Start was.
         Act([&] { bellsBeforeSuper = g_lBells; }),
         Keys({"key", "Super_L", "key", "Super_R"}),
         Until([&] { return g_lBells >= bellsBeforeSuper + 4; }),
         Keys({"key", "Tab"}),
         Until([&] { return dialog.GetCount() >= 10; }),
         Act([&] {
             EXPECT_EQ(field, wxWindow::FindFocus());
             EXPECT_EQ(L"Return{Control_L_DN}c{Control_L_UP}aTab", FieldText(dialog, CMacroDialog::kMacroField));
             EXPECT_EQ(0, dialog.GetModifierBalance());
         }),
         // The loop draws for a while before the picture; the steps must not run a loop of their own.
         Act([&] { drawn = std::chrono::steady_clock::now() + std::chrono::milliseconds(300); }),
         Until([&] { return std::chrono::steady_clock::now() > drawn; }),
         [&] {
             // On the screen: the title as another program reads it, and a line of text in the field.
             CScreenshot shot;
             if (!CScreenshot::CanTake())
                 return true;
             if (!shot.Take(CWxXvfbEnvironment::DisplayName(), Root() + "/keystrokes.png"))
                 return false;
             GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(dialog.GetHandle()));
             Xdotool({"getwindowname", std::to_string(gdk_x11_window_get_xid(window))}, &title);
             const wxRect place = field->GetScreenRect();
             const SScreenBox inside = {place.x + 3, place.y + 3, place.GetRight() - 3, place.GetBottom() - 3};
             textRows = shot.CountRowBands(shot.MostCommonColour(inside), inside);
             return true;
         },
         // Clear while recording takes back the last keystroke.
         Act([&] { Click(&dialog, CMacroDialog::kClearButton); }),
         Act([&] {
             EXPECT_EQ(8u, dialog.GetCount());
             EXPECT_EQ(L"Return{Control_L_DN}c{Control_L_UP}a", FieldText(dialog, CMacroDialog::kMacroField));
             Click(&dialog, CMacroDialog::kStopButton);
             EXPECT_EQ(0, dialog.IsRecording());
             EXPECT_EQ(wxStripMenuCodes(TextOf(96)), wxStripMenuCodes(Label(dialog.FindWindow(3))));
             EXPECT_TRUE(enabled(5100));
             field->SetFocus();
         }),
         Until([&] { return wxWindow::FindFocus() == field; }),
         // Not recording, Tab moves the focus on and records nothing.
         Keys({"key", "Tab"}),
         Until([&] { return wxWindow::FindFocus() != field; }),
         Act([&] {
             EXPECT_EQ(8u, dialog.GetCount());
             Click(&dialog, CMacroDialog::kOkButton);
         })});
    EXPECT_EQ(1, result);
    EXPECT_EQ(1, bellsBeforeSuper);
    if (!title.empty())
    {
        EXPECT_EQ(wxString(TextOf(98)).ToStdString() + "\n", title);
        EXPECT_GE(textRows, 1);
    }
    // Return, Control_L, c, a: pressed and released each, in that order.
    const uint32_t keys[] = {0xFF0D, 0xFF0D, 0xFFE3, 0x63, 0x63, 0xFFE3, 0x61, 0x61};
    const uint8_t downs[] = {1, 0, 1, 1, 0, 0, 1, 0};
    ASSERT_EQ(8u, dialog.GetCount());
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(keys[i], dialog.GetKeyCode(i)) << i;
        EXPECT_EQ(downs[i], dialog.IsKeyDown(i)) << i;
    }
    const std::vector<uint8_t> stored = UserBinary(kUserKey, L"LeftButtonKeyMacroBin");
    ASSERT_EQ(284u + 8u * 36u, stored.size());
    EXPECT_EQ(std::vector<uint8_t>(dialog.GetData(), dialog.GetData() + stored.size()), stored);
    EXPECT_EQ(2u, dialog.GetKind());
    EXPECT_EQ(L"LeftButtonKeyMacroBin", UserString(kUserKey, L"LeftButtonKeyMacroV001"));
}

TEST_F(MacroDialogTest, StopWithAModifierHeldAsksWhetherToKeepTheRecording)
{
    const std::string caption = wxString(TextOf(93)).ToStdString();
    for (const int answer : {GTK_RESPONSE_NO, GTK_RESPONSE_YES})
    {
        SCOPED_TRACE(answer);
        CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
        std::string asked;
        CBoxAnswerWatch watch;
        uint32_t afterBox = 99;
        Run(dialog,
            {ClickInto(dialog, CMacroDialog::kMacroField), Act([&] { Click(&dialog, CMacroDialog::kStartButton); }),
             Until([&] { return wxWindow::FindFocus() == dialog.FindWindow(CMacroDialog::kMacroField); }),
             Keys({"keydown", "Control_L"}), Until([&] { return dialog.GetCount() == 1; }),
             // The box runs its own loop inside this step; the next ones answer it.
             Act([&] {
                 Click(&dialog, CMacroDialog::kStopButton);
                 afterBox = dialog.GetCount();
             }),
             [&] {
                 asked = BoxTexts(caption);
                 return !asked.empty() && watch.Watch(ShownMessageBox(caption));
             },
             Act([&] { FindMessageBox(caption, nullptr, answer); }), Until([&] { return afterBox != 99; }),
             Keys({"keyup", "Control_L"}), Act([&] { Click(&dialog, CMacroDialog::kCancelButton); })});
        EXPECT_EQ(answer, watch.Answer());
        EXPECT_NE(std::string::npos, asked.find(AdjustMessageBoxText(TextOf(160)).ToStdString().substr(0, 20))) << asked;
        EXPECT_EQ(answer == GTK_RESPONSE_NO ? 0u : 1u, afterBox);
    }
}

TEST_F(MacroDialogTest, EachKeyKeepsWhetherShiftWasHeldAndCapsLockWasOn)
{
    CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
    std::vector<uint8_t> data;
    Run(dialog, {ClickInto(dialog, CMacroDialog::kMacroField), Act([&] { Click(&dialog, CMacroDialog::kStartButton); }),
                 Until([&] { return wxWindow::FindFocus() == dialog.FindWindow(CMacroDialog::kMacroField); }),
                 Keys({"keydown", "Shift_L"}), Until([&] { return dialog.GetCount() == 1; }),
                 Keys({"key", "a"}), Until([&] { return dialog.GetCount() == 3; }),
                 Keys({"keyup", "Shift_L"}), Until([&] { return dialog.GetCount() == 4; }),
                 Keys({"key", "Caps_Lock"}), Until([&] { return dialog.GetCount() == 6; }),
                 // A digit: Caps Lock leaves its keysym as it is.
                 Keys({"key", "1"}), Until([&] { return dialog.GetCount() == 8; }),
                 // Caps Lock off again for the tests after this one.
                 Keys({"key", "Caps_Lock"}), Until([&] { return dialog.GetCount() == 10; }), Act([&] {
                     data.assign(dialog.GetData(), dialog.GetData() + dialog.GetDataSize());
                     Click(&dialog, CMacroDialog::kCancelButton);
                 })});
    ASSERT_EQ(284u + 10u * 36u, data.size());
    // (index, keysym, shift byte, caps byte): Shift held for A's press only, a release never shifted.
    const struct
    {
        uint32_t index;
        uint16_t key;
        uint8_t shift, caps;
    } events[] = {{0, 0xFFE1, 1, 0}, {1, 0x41, 1, 0}, {2, 0x41, 0, 0}, {3, 0xFFE1, 0, 0}, {6, 0x31, 0, 1}, {7, 0x31, 0, 1}};
    for (const auto& e : events)
    {
        SCOPED_TRACE(e.index);
        const uint8_t* event = data.data() + 284 + 36 * e.index;
        uint16_t key = 0;
        std::memcpy(&key, event + 4, sizeof key);
        EXPECT_EQ(e.key, key);
        EXPECT_EQ(e.shift, event[33]);
        EXPECT_EQ(e.caps, event[34]);
    }
    EXPECT_EQ(2u, dialog.GetKind());
}

TEST_F(MacroDialogTest, ClearEmptiesAndCancelOrClosingEndWithZeroAndStoreNothing)
{
    for (const bool close : {false, true})
    {
        SCOPED_TRACE(close ? "closed" : "cancelled");
        CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
        const int result = Run(
            dialog, {ClickInto(dialog, CMacroDialog::kMacroField), Act([&] { Click(&dialog, CMacroDialog::kStartButton); }),
                     Until([&] { return wxWindow::FindFocus() == dialog.FindWindow(CMacroDialog::kMacroField); }),
                     Keys({"key", "x"}), Until([&] { return dialog.GetCount() == 2; }), Act([&] {
                         Click(&dialog, CMacroDialog::kStopButton);
                         SetDlgItemText(HwndOf(&dialog), CMacroDialog::kDescriptionField, L"typed");
                         // Not recording, Clear empties the macro and both fields.
                         Click(&dialog, CMacroDialog::kClearButton);
                         EXPECT_EQ(0u, dialog.GetCount());
                         EXPECT_EQ(L"", FieldText(dialog, CMacroDialog::kMacroField));
                         EXPECT_EQ(L"", FieldText(dialog, CMacroDialog::kDescriptionField));
                         Click(&dialog, CMacroDialog::kStartButton);
                     }),
                     Keys({"key", "y"}), Until([&] { return dialog.GetCount() == 2; }), Act([&] {
                         if (close)
                             dialog.Close();
                         else
                             Click(&dialog, CMacroDialog::kCancelButton);
                     })});
        EXPECT_EQ(0, result);
        EXPECT_TRUE(UserBinary(kUserKey, L"LeftButtonKeyMacroBin").empty());
        EXPECT_EQ(L"<none>", UserString(kUserKey, L"LeftButtonKeyMacroV001"));
    }
}

TEST_F(MacroDialogTest, TheKeyMacroActionsConfigurationOpensTheKeystrokeDialog)
{
    CCustomMacroDialog* shown = nullptr;
    std::wstring title;
    CGuiScript script({[&] {
                           for (wxWindow* window : wxTopLevelWindows)
                               if (auto* dialog = dynamic_cast<CCustomMacroDialog*>(window); dialog && dialog->IsShown())
                                   shown = dialog;
                           return shown != nullptr;
                       },
                       Act([&] {
                           title = Label(shown);
                           Click(shown, CMacroDialog::kCancelButton);
                       })},
                      std::chrono::seconds(60));
    EXPECT_EQ(1, m_Action.ConfigureAction(kHandle, kZone, 28, false));
    EXPECT_TRUE(script.Finished()) << "stuck at step " << script.Stuck();
    EXPECT_EQ(TextOf(98), title);
    EXPECT_TRUE(UserBinary(kUserKey, L"LeftButtonKeyMacroBin").empty());
}

TEST_F(MacroDialogTest, TheEventAfterTheLastOfAFullMacroRingsTheBell)
{
    CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
    Run(dialog, {ClickInto(dialog, CMacroDialog::kMacroField), Act([&] {
                     Click(&dialog, CMacroDialog::kStartButton);
                     for (uint32_t i = 0; i < 254; ++i)
                         dialog.AddEvent(0x62, 0, i % 2 == 0, 0, 0, CMacro::kKeyEvent);
                 }),
                 Until([&] { return wxWindow::FindFocus() == dialog.FindWindow(CMacroDialog::kMacroField); }),
                 Keys({"key", "d"}), Until([&] { return dialog.GetCount() == 256; }), Keys({"key", "e"}),
                 Until([&] { return g_lBells == 2; }), Act([&] { Click(&dialog, CMacroDialog::kCancelButton); })});
    EXPECT_EQ(2, g_lBells);
}

// ---- The dialog of a key macro action ----

TEST_F(MacroDialogTest, TheActionsDialogShowsTheStoredMacroOfTheCacheEntrysLevel)
{
    StoreCopyMacro(HKEY_CURRENT_USER, L"Copy", 0);
    StoreCopyMacro(HKEY_LOCAL_MACHINE, L"", 1031);
    const struct
    {
        const char* label;
        bool cached;
        int32_t defaults;
        int32_t dialogId;
        std::wstring macro;
        std::wstring description;
    } cases[] = {
        {"the user's", true, 0, 101, L"{Control_L_DN}c{Control_L_UP}", L"Copy"},
        {"the machine's", true, 1, 182, L"{Control_L_DN}c{Control_L_UP}", TextOf(1031)},
        {"no parameter", false, 0, 101, L"", L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        m_Action.m_ConfigCache = CPlugInConfigCache();
        if (c.cached)
            m_Action.m_ConfigCache.Set(kHandle, kZone, L"LeftButtonKeyMacroBin", L"KeyMacro", c.defaults);
        CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
        std::wstring shown, description, label;
        bool hasHelp = false;
        uint32_t count = 99;
        Run(dialog,
            {Act([&] {
                shown = FieldText(dialog, CMacroDialog::kMacroField);
                description = FieldText(dialog, CMacroDialog::kDescriptionField);
                label = Label(dialog.FindWindow(CCustomMacroDialog::kDescriptionLabel));
                hasHelp = dialog.FindWindow(CMacroDialog::kHelpButton) != nullptr;
                count = dialog.GetCount();
                Click(&dialog, CMacroDialog::kCancelButton);
            })},
            c.dialogId);
        EXPECT_EQ(c.macro, shown);
        EXPECT_EQ(c.description, description);
        EXPECT_EQ(TextOf(1223), label);
        EXPECT_EQ(c.dialogId == 101, hasHelp);
        EXPECT_EQ(c.cached ? 4u : 0u, count);
        // Cancel discards what was shown.
        EXPECT_EQ(0u, dialog.GetCount());
    }
    EXPECT_EQ(182, CCustomMacroDialog::DialogIdFor(CRavlinEnh::kOemUIStyle));
    EXPECT_EQ(182, CCustomMacroDialog::DialogIdFor(CRavlinEnh::kOtherOemUIStyle));
    EXPECT_EQ(101, CCustomMacroDialog::DialogIdFor(CRavlinEnh::kDefaultUIStyle));
}

TEST_F(MacroDialogTest, OkKeepsTheDescriptionsTextIdOnlyWhileTheFieldStillShowsItsText)
{
    StoreCopyMacro(HKEY_CURRENT_USER, L"", 1031);
    const struct
    {
        const wchar_t* typed;  // null: the field as loaded
        uint32_t id;
        std::wstring stored;
    } cases[] = {{nullptr, 1031, L""}, {L"Mine", 0, L"Mine"}};
    for (const auto& c : cases)
    {
        m_Action.m_ConfigCache.Set(kHandle, kZone, L"LeftButtonKeyMacroBin", L"KeyMacro", 0);
        CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
        EXPECT_EQ(1, Run(dialog, {Act([&] {
                                if (c.typed)
                                    SetDlgItemText(HwndOf(&dialog), CMacroDialog::kDescriptionField, c.typed);
                                Click(&dialog, CMacroDialog::kOkButton);
                            })}));
        CMacro stored;
        stored.Attach(kHandle, kZone, L"LeftButtonKeyMacroBin", L"KeyMacro", 0);
        EXPECT_EQ(4u, stored.GetCount());
        EXPECT_EQ(c.id, stored.GetDescriptionId());
        std::wstring description;
        stored.SetDescriptionId(0);
        stored.GetDescription(description);
        EXPECT_EQ(c.stored, description);
    }
}

// ---- The sound group ----

TEST_F(MacroDialogTest, WithSoundsTheGroupShowsTheZonesSoundAndOkStoresIt)
{
    SetSounds(true);
    m_Action.m_ConfigCache.Set(kHandle, kZone, L"/usr/share/sounds/click.wav", L"Sound", 0);
    CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
    long from = -1, to = -1;
    std::wstring path, browse, group;
    std::wstring read;
    size_t limited = 0;
    Run(dialog, {Act([&] {
            wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPluginAction::kSoundTextControl));
            path = field->GetValue().ToStdWstring();
            field->GetSelection(&from, &to);
            browse = Label(dialog.FindWindow(CCustomMacroDialog::kBrowseButton));
            group = Label(dialog.FindWindow(1002));
            for (const int32_t id : {1002, 1018, 1021, 1022})
                EXPECT_TRUE(dialog.FindWindow(id)->IsShown()) << id;
            // The field keeps to its 1,023 characters however the text comes.
            field->AppendText(wxString(2000, 'x'));
        }),
        Until([&] {
            limited = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPluginAction::kSoundTextControl))->GetValue().length();
            return limited <= 1023;
        }),
        Act([&] {
            wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPluginAction::kSoundTextControl));
            field->ChangeValue(L"/tmp/other.wav");
            read = CPluginAction::ReadSoundField(HwndOf(&dialog));
            Click(&dialog, CCustomMacroDialog::kTestButton);
            Click(&dialog, CMacroDialog::kOkButton);
        })});
    EXPECT_EQ(L"/usr/share/sounds/click.wav", path);
    EXPECT_EQ(0, from);
    EXPECT_EQ(static_cast<long>(path.size()), to);
    EXPECT_EQ(wxStripMenuCodes(TextOf(40)), wxStripMenuCodes(browse));
    EXPECT_EQ(TextOf(195), group);
    EXPECT_EQ(1023u, limited);
    EXPECT_EQ(L"/tmp/other.wav", read);
    EXPECT_EQ(L"/tmp/other.wav", UserString(kUserKey, L"LeftButtonSound"));
}

TEST_F(MacroDialogTest, WithoutSoundsTheButtonsMoveUnderTheRecordBoxAndTheDialogShrinks)
{
    SetSounds(false);
    for (const int32_t dialogId : {101, 182})
    {
        SCOPED_TRACE(dialogId);
        CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
        wxRect box, ok, cancel, help, frame;
        bool anyShown = true;
        Run(dialog,
            {Act([&] {
                box = dialog.FindWindow(CMacroDialog::kRecordBox)->GetScreenRect();
                ok = dialog.FindWindow(5100)->GetScreenRect();
                cancel = dialog.FindWindow(5101)->GetScreenRect();
                if (wxWindow* button = dialog.FindWindow(CMacroDialog::kHelpButton))
                    help = button->GetScreenRect();
                frame = dialog.GetScreenRect();
                anyShown = false;
                for (const int32_t id : {1002, 1018, 1021, 1022})
                    anyShown |= dialog.FindWindow(id)->IsShown();
                Click(&dialog, CMacroDialog::kCancelButton);
            })},
            dialogId);
        EXPECT_FALSE(anyShown);
        const int boxBottom = box.GetBottom() + 1;
        EXPECT_EQ(box.GetRight(), cancel.GetRight());
        EXPECT_EQ(boxBottom + 10, cancel.y);
        EXPECT_EQ(cancel.x - 10, ok.GetRight() + 1);
        EXPECT_EQ(cancel.y, ok.y);
        if (dialogId == 101)
        {
            EXPECT_EQ(box.x, help.x);
            EXPECT_EQ(cancel.y, help.y);
        }
        EXPECT_EQ(boxBottom + cancel.height + 20 - frame.y, frame.height);
        EXPECT_EQ(600, frame.width);
    }
}

TEST_F(MacroDialogTest, BrowseWritesTheChosenSoundAsOneShellWordAndCancelChangesNothing)
{
    SetSounds(true);
    const std::string plain = Root() + "/click.wav";
    const std::string blank = Root() + "/my click.wav";
    const std::string quote = Root() + "/it's $(here).wav";
    for (const std::string& path : {plain, blank, quote})
        std::ofstream(path) << "RIFF";
    const std::wstring root(Root().begin(), Root().end());
    const struct
    {
        std::string chosen;  // empty: cancelled
        std::wstring field;
    } cases[] = {
        {plain, L"'" + root + L"/click.wav'"},
        {blank, L"'" + root + L"/my click.wav'"},
        {quote, L"'" + root + L"/it'\\''s $(here).wav'"},
        {"", L"kept"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        CCustomMacroDialog dialog(&m_Action, kHandle, kZone);
        SChooserSeen seen;
        std::wstring field;
        Run(dialog, {Act([&] {
                         SetDlgItemText(HwndOf(&dialog), CPluginAction::kSoundTextControl, L"kept");
                         Click(&dialog, CCustomMacroDialog::kBrowseButton);
                         field = FieldText(dialog, CPluginAction::kSoundTextControl);
                     }),
                     AnswerFileChooser(c.chosen, &seen), Until([&] { return !field.empty(); }),
                     Act([&] { Click(&dialog, CMacroDialog::kCancelButton); })});
        EXPECT_EQ(c.field, field);
        EXPECT_EQ(wxString(TextOf(196)).ToStdString() + "  ", seen.title);
        // The chooser names its filters by their labels.
        ASSERT_EQ(2u, seen.filters.size());
        EXPECT_EQ(0u, seen.filters[0].rfind(wxString(TextOf(215)).Trim().ToStdString(), 0)) << seen.filters[0];
        EXPECT_EQ(0u, seen.filters[1].rfind(wxString(TextOf(30)).ToStdString(), 0)) << seen.filters[1];
    }
    // Without sounds there is nothing to browse.
    SetSounds(false);
    EXPECT_EQ(0, m_Action.BrowseSoundFile(nullptr));
}

// ---- The open-file record and the text helpers ----

TEST_F(MacroDialogTest, GetOpenFileNameCutsThePathToTheBufferAndRefusesBadRecords)
{
    const std::string path = Root() + "/long-named.wav";
    std::ofstream(path) << "RIFF";
    wchar_t buffer[6];
    const auto record = [&buffer](uint32_t size, uint32_t chars) {
        SOpenFileName open = {};
        open.lStructSize = size;
        open.lpstrFile = buffer;
        open.nMaxFile = chars;
        open.lpstrFilter = L"All|*";
        open.Flags = wxFD_OPEN;
        return open;
    };
    std::wmemcpy(buffer, L"#####", 6);
    SOpenFileName wrongSize = record(88, 6);
    SOpenFileName noRoom = record(kOpenFileNameSize, 0);
    SOpenFileName noBuffer = record(kOpenFileNameSize, 6);
    noBuffer.lpstrFile = nullptr;
    EXPECT_EQ(0, GetOpenFileName(&wrongSize));
    EXPECT_EQ(0, GetOpenFileName(&noRoom));
    EXPECT_EQ(0, GetOpenFileName(&noBuffer));
    EXPECT_EQ(0, GetOpenFileName(nullptr));
    EXPECT_EQ(nullptr, ShownFileChooser());
    EXPECT_EQ(L"#####", std::wstring(buffer));

    for (const bool accept : {false, true})
    {
        SOpenFileName open = record(kOpenFileNameSize, 6);
        int answer = -1;
        CGuiScript script({AnswerFileChooser(accept ? path : "", nullptr)});
        answer = GetOpenFileName(&open);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(accept ? 1 : 0, answer);
        EXPECT_EQ(accept ? std::wstring(path.begin(), path.begin() + 5) : L"#####", std::wstring(buffer));
    }
}

TEST(SoundFieldHelpersTest, SplitTextStopsAtTheFirstEmptyPieceAndTheCapacity)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* separators;
        int capacity;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"HKCU,Software\\Key,Value", L",", 8, {L"HKCU", L"Software\\Key", L"Value"}},
        {L"a,b,c,d", L",", 2, {L"a", L"b"}},
        {L"a,,c", L",", 8, {L"a"}},
        {L",a", L",", 8, {}},
        {L"a;b,c", L",;", 8, {L"a", L"b", L"c"}},
        {L"a,b,", L",", 8, {L"a", L"b"}},
        {L"  one  two ", nullptr, 8, {L"one", L"two"}},
        {L"", L",", 8, {}},
        {L"a,b", L",", 0, {}},
        {nullptr, L",", 8, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : L"(null)");
        std::wstring pieces[8];
        const int stored = SplitText(c.text, c.separators, pieces, c.capacity);
        EXPECT_EQ(std::vector<std::wstring>(pieces, pieces + stored), c.pieces);
    }
    EXPECT_EQ(0, SplitText(L"a", L",", nullptr, 4));
}

TEST(SoundFieldHelpersTest, ContainsAnyOfLooksForEachCharacter)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* characters;
        int answer;
    } cases[] = {
        {L"/home/me/my click.wav", L" ", 1}, {L"/home/me/click.wav", L" ", 0}, {L"a;b", L",;", 1},
        {L"abc", L"", 0},                     {L"", L"a", 0},                   {nullptr, L"a", 0},
        {L"abc", nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, ContainsAnyOf(c.text, c.characters)) << (c.text ? c.text : L"(null)");
}
