// The settings dialog under Xvfb with the panel's application object: the description key chosen
// by the device's kind, the error box without one, the fixed layouts of the templates, the buttons
// and labels, the first selection and the launch item, the messages to the daemon's stand-in and
// its close request through the panel's own server; then the shipped descriptions (infreg's hive
// from the shipped INF) over the driver core hosted for the test's display: a screenshot, a check
// box that changes the driver's item at once, Cancel that takes it back and OK that keeps it.
#include "CplAppHarness.h"
#include "SettingsDlg.h"

#include "DBusCplServer.h"
#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "DriverHostProgram.h"
#include "EnhClientScope.h"
#include "Localizer.h"
#include "MachineHives.h"
#include "MessageStubServer.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "QelAPI.h"
#include "QelCheckBox.h"
#include "QelComboBox.h"
#include "QelProps.h"
#include "QelSlider.h"
#include "QelTreeItemIterator.h"
#include "RegistryKey.h"
#include "Screenshot.h"
#include "SettingsProps.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string kPanel = "Software\\Qelvaro\\RavlinCpl";
const std::string kControls = kPanel + "\\Controls";

std::string Dword(const std::string& key, const std::string& name, uint32_t value)
{
    return "HKLM," + key + "," + name + ",0x00010001," + std::to_string(value) + "\n";
}
std::string Text(const std::string& key, const std::string& name, const std::string& text)
{
    return "HKLM," + key + "," + name + ",0x00000000,\"" + text + "\"\n";
}
// A tree entry below the controls key, with its caption and ConfigFlags.
std::string Entry(const std::string& path, const std::string& caption, uint32_t order, uint32_t flags = 0)
{
    const std::string key = kControls + "\\" + path;
    return Dword(key, "Type", 14) + Text(key, "_Caption", caption) + Dword(key, "TreeOrder", order) +
           Dword(key, "ConfigFlags", flags);
}
// A control without a setting of the type below an entry, placed.
std::string Control(const std::string& path, uint32_t type, const std::string& caption)
{
    const std::string key = kControls + "\\" + path;
    return Dword(key, "Type", type) + Text(key, "_Caption", caption) + Dword(key, "Left", 220) + Dword(key, "Top", 40) +
           Dword(key, "Width", 200) + Dword(key, "Height", 22);
}

// Pages "First" (a check box and the sub-page "Sub"), "Second" (a static text only, in the tree
// for its IgnoreVisibility) and "Third" (a check box and the sub-page "Inner"), with their
// ConfigFlags.
std::string ThreePages(uint32_t firstFlags = 0, uint32_t secondFlags = 0, uint32_t thirdFlags = 0)
{
    return Dword(kControls, "Type", 14) + Entry("First", "First page", 1, firstFlags) + Control("First\\Box", 2, "A box") +
           Entry("First\\Sub", "Sub page", 1) + Control("First\\Sub\\Box", 2, "Sub box") +
           Entry("Second", "Second page", 2, secondFlags) + Dword(kControls + "\\Second", "IgnoreVisibility", 1) +
           Control("Second\\Note", 12, "Only a note") + Entry("Third", "Third page", 3, thirdFlags) +
           Control("Third\\Box", 2, "Third box") + Entry("Third\\Inner", "Inner page", 1) +
           Control("Third\\Inner\\Box", 2, "Inner box");
}

wxWindow* Child(wxWindow* dialog, int id)
{
    for (wxWindow* child : dialog->GetChildren())
        if (child->GetId() == id)
            return child;
    return nullptr;
}
wxRect Rect(wxWindow* window)
{
    return window ? window->GetRect() : wxRect(-1, -1, -1, -1);
}
bool Shown(wxWindow* dialog, int id)
{
    wxWindow* window = Child(dialog, id);
    return window && window->IsShown();
}
wxString ItemText(CSettingsDlg* dialog, const wxTreeItemId& item)
{
    return item.IsOk() ? dialog->GetTree()->GetItemText(item) : wxString("(none)");
}
// The tree's items in its order, their texts joined by "|".
wxString TreeTexts(CSettingsDlg* dialog)
{
    wxString texts;
    for (CQelTreeItemIterator it(dialog->GetTree()); !it.AtEnd(); it.Next())
        texts += (texts.empty() ? "" : "|") + dialog->GetTree()->GetItemText(it.GetItem());
    return texts;
}
void Click(wxWindow* dialog, int id)
{
    wxWindow* button = Child(dialog, id);
    ASSERT_NE(nullptr, button) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// What the boxes asked while a test ran, each answered by the script.
std::vector<std::pair<wxString, wxString>> g_Boxes;
int g_iBoxAnswer = kMessageBoxOk;
int RecordBox(HWND, const wxString& text, const wxString& caption, long)
{
    g_Boxes.emplace_back(text, caption);
    return g_iBoxAnswer;
}
}  // namespace

class SettingsDlgTest : public CplAppTest
{
protected:
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
        m_pApp->m_nUIStyle = 2;
        m_sMachineHive = Prepare("/opt/Qelvaro/HKLM_User");
        g_Boxes.clear();
        g_iBoxAnswer = kMessageBoxOk;
        g_pfnQelMessageBoxScript = &RecordBox;
    }
    void TearDown() override
    {
        g_pfnQelMessageBoxScript = nullptr;
        if (m_pApp)
            m_pApp->m_nUIStyle = 2;
        CplAppTest::TearDown();
    }

    // The machine hive holds exactly these lines.
    void Describe(const std::string& lines)
    {
        WriteWholeFile(m_sMachineHive, lines);
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr));
    }
    // Opens a dialog for the device (none: -1) and runs it modally; inside runs once it has shown
    // for delayMs. Unless running on, the dialog is ended after inside (as wxID_ABORT) when inside
    // did not end it; a bound ends it anyway. The dialog's result.
    int Run(int templateId, const std::function<void(CSettingsDlg*)>& inside, CQelProps* model = nullptr,
            int32_t handle = -1, bool runOn = false, int delayMs = 1)
    {
        std::unique_ptr<CSettingsDlg> dialog(new CSettingsDlg(nullptr, handle, model, templateId, 0));
        CSettingsDlg* shown = dialog.get();
        bool ran = false;
        // Timers, not nested loops: a loop run inside the modal one would take its end.
        wxTimer step;
        step.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ran = true;
            inside(shown);
            if (!runOn && shown->IsModal())
                shown->EndModal(wxID_ABORT);
        });
        wxTimer bound;
        bound.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (shown->IsModal())
                shown->EndModal(wxID_ABORT);
        });
        step.StartOnce(delayMs);
        bound.StartOnce(60000);
        const int result = dialog->Display(1);
        step.Stop();
        bound.Stop();
        EXPECT_TRUE(ran);
        dialog.reset();
        PumpGuiEvents();
        return result;
    }

    std::string m_sMachineHive;
};

TEST_F(SettingsDlgTest, TheDeviceKindChoosesTheDescriptionKeyAndAVariantKeyThatExists)
{
    struct SKind
    {
        int32_t kind, subKind, secondary, osd;
        const wchar_t* key;
    };
    const SKind kinds[] = {
        {2, 0, 0, 0, L"Software\\Qelvaro\\RavlinCpl\\Controls"},
        {1, 0, 0, 0, L"Software\\Qelvaro\\RavlinCpl\\Controls"},
        {2, 0, 1, 0, L"Software\\Qelvaro\\RavlinCpl\\ButtonControls"},
        {4, 0, 0, 0, L"Software\\qelvaro\\RavlinCpl\\NubletControls"},
        {5, 0, 1, 0, L"Software\\qelvaro\\RavlinCpl\\ButtonNubletControls"},
        {5, 15, 0, 0, L"Software\\qelvaro\\RavlinCpl\\MMBControls"},
        {2, 15, 1, 0, L"Software\\qelvaro\\RavlinCpl\\MMBControls"},
        {8, 0, 0, 0, L"Software\\Qelvaro\\RavlinCpl\\ControlBarControls"},
        {9, 15, 1, 1, L"Software\\Qelvaro\\QelOSDCpl\\Controls"},
    };
    for (const SKind& k : kinds)
        EXPECT_EQ(k.key, CSettingsDlg::BaseKeyFor(k.kind, k.subKind, k.secondary, k.osd))
            << k.kind << " " << k.subKind << " " << k.secondary << " " << k.osd;

    Describe(Dword(kControls, "Type", 14) + Dword(kControls + "3", "Type", 14) +
             Dword(kPanel + "\\NubletControls", "Type", 14));
    struct SVariant
    {
        const wchar_t* base;
        int32_t variant;
        const wchar_t* opened;
    };
    const SVariant variants[] = {
        {L"Software\\Qelvaro\\RavlinCpl\\Controls", 3, L"Software\\Qelvaro\\RavlinCpl\\Controls3"},
        {L"Software\\Qelvaro\\RavlinCpl\\Controls", 0, L"Software\\Qelvaro\\RavlinCpl\\Controls"},
        {L"Software\\Qelvaro\\RavlinCpl\\Controls", 4, L"Software\\Qelvaro\\RavlinCpl\\Controls"},
        {L"Software\\qelvaro\\RavlinCpl\\NubletControls", 3, L"Software\\qelvaro\\RavlinCpl\\NubletControls"},
        {L"Software\\Qelvaro\\RavlinCpl\\ButtonControls", 3, L""},
    };
    for (const SVariant& v : variants)
    {
        CRegistryKey key;
        EXPECT_EQ(v.opened, CSettingsDlg::OpenDescriptionKey(key, v.base, v.variant)) << v.variant;
    }
}

TEST_F(SettingsDlgTest, WithoutADescriptionTheErrorBoxShowsAndTheDialogStillOpens)
{
    Describe(Dword(kPanel + "\\Other", "Type", 14));
    wxString title;
    wxString tree;
    EXPECT_EQ(wxID_ABORT, Run(236, [&](CSettingsDlg* dialog) {
                  title = dialog->GetTitle();
                  tree = TreeTexts(dialog);
              }));
    ASSERT_EQ(1u, g_Boxes.size());
    EXPECT_EQ("Registry entries for the Device could not be found.", g_Boxes[0].first);
    EXPECT_EQ("Error", g_Boxes[0].second);
    EXPECT_TRUE(title.StartsWith(LoadResourceString(CSettingsProps::kPropertiesForText))) << title;
    EXPECT_EQ("", tree);
}

TEST_F(SettingsDlgTest, EachTemplateHasItsFixedLayoutButtonsAndLabels)
{
    struct SCase
    {
        int templateId;
        int uiStyle;
        uint32_t restoreAll;
        wxRect tree;
        wxRect helpPane;  // width -1: no pane
        bool defaultsShown, restoreAllShown, restorePageShown;
        const char* restoreAllLabel;
    };
    const SCase cases[] = {
        {236, 2, 0, {24, 26, 173, 342}, {209, 202, 375, 166}, true, false, false, "Restore All &Defaults"},
        {236, 2, 1, {20, 25, 185, 330}, {209, 237, 375, 118}, false, true, true, "Restore All &Defaults"},
        {397, 8, 0, {24, 24, 270, 338}, {-1, -1, -1, -1}, true, false, false, "&Defaults"},
        {2025, 9, 1, {24, 44, 270, 338}, {-1, -1, -1, -1}, false, true, false, "&Defaults"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.templateId);
        // The picture's place, which the tree styles read; its files are not installed here.
        const std::string picture = kControls + "\\Picture";
        Describe(ThreePages() + Dword(kPanel, "RestoreAllDefaults", c.restoreAll) + Dword(picture, "Type", 38) +
                 Dword(picture, "Left", 305) + Dword(picture, "Top", 250) + Dword(picture, "Width", 285) +
                 Dword(picture, "Height", 120));
        m_pApp->m_nUIStyle = c.uiStyle;
        Run(c.templateId, [&](CSettingsDlg* dialog) {
            const int border = std::max(0, wxSystemSettings::GetMetric(wxSYS_BORDER_X, dialog));
            const int borderY = std::max(0, wxSystemSettings::GetMetric(wxSYS_BORDER_Y, dialog));
            const int caption = std::max(0, wxSystemSettings::GetMetric(wxSYS_CAPTION_Y, dialog));
            EXPECT_EQ(wxRect(0, 0, 612 + 2 * border, (c.templateId == 2025 ? 491 : 431) + caption + 2 * borderY),
                      dialog->GetRect());
            EXPECT_EQ(wxRect(10, 6, 588, 376), Rect(Child(dialog, CSettingsDlg::kPageBoxId)));
            EXPECT_EQ("Select an item", Child(dialog, CSettingsDlg::kPageBoxId)->GetLabel());
            EXPECT_EQ(c.tree, Rect(dialog->GetTree()));
            EXPECT_EQ(c.helpPane, Rect(Child(dialog, CQelDialog::kHelpPaneId)));
            EXPECT_EQ(c.defaultsShown, Shown(dialog, CSettingsDlg::kDefaultsId));
            EXPECT_EQ(c.restoreAllShown, Shown(dialog, CSettingsDlg::kRestoreAllDefaultsId));
            EXPECT_EQ(c.restorePageShown, Shown(dialog, CSettingsDlg::kRestorePageDefaultsId));
            EXPECT_EQ("&Defaults", Child(dialog, CSettingsDlg::kDefaultsId)->GetLabel());
            EXPECT_EQ(c.restoreAllLabel, Child(dialog, CSettingsDlg::kRestoreAllDefaultsId)->GetLabel());
            if (c.templateId == 236)
            {
                EXPECT_EQ("Restore Pa&ge Defaults", Child(dialog, CSettingsDlg::kRestorePageDefaultsId)->GetLabel());
            }
            EXPECT_EQ(c.templateId == 236, Child(dialog, CSettingsDlg::kHotLinkId) != nullptr);
            // The descriptions name no address: no link stands in the row.
            EXPECT_FALSE(Shown(dialog, CSettingsDlg::kHotLinkId));

            // The bottom row: OK, Cancel and Apply at its right end, 6 apart, Apply disabled.
            wxWindow* ok = Child(dialog, CSettingsDlg::kOkId);
            wxWindow* cancel = Child(dialog, CSettingsDlg::kCancelId);
            wxWindow* apply = Child(dialog, CSettingsDlg::kApplyId);
            EXPECT_EQ(598, apply->GetRect().GetRight() + 1);
            EXPECT_EQ(apply->GetPosition().x, cancel->GetRect().GetRight() + 1 + 6);
            EXPECT_EQ(cancel->GetPosition().x, ok->GetRect().GetRight() + 1 + 6);
            EXPECT_GE(ok->GetPosition().y, 392);
            EXPECT_LE(ok->GetRect().GetBottom(), 392 + 33);
            EXPECT_FALSE(apply->IsEnabled());
            EXPECT_EQ(apply, CSettingsDlg::s_pCWndApply);

            // Only style 8 shows the logo's window, white without its file; no picture without its file.
            StaticQelLogoWindow* logo = nullptr;
            for (wxWindow* child : dialog->GetChildren())
            {
                EXPECT_EQ(nullptr, dynamic_cast<wxStaticBitmap*>(child));
                if (StaticQelLogoWindow* found = dynamic_cast<StaticQelLogoWindow*>(child))
                    logo = found;
            }
            EXPECT_EQ(c.uiStyle == 8, logo != nullptr);
            if (logo)
            {
                EXPECT_EQ(wxRect(305, 250, 285, 120), logo->GetRect());
                EXPECT_EQ(nullptr, logo->m_pLogo);
            }

            // Pages with and without value controls.
            if (c.templateId == 236 && c.restoreAll)
            {
                dialog->GetTree()->SelectItem(dialog->GetTree()->GetNextSibling(dialog->GetSelectedItem()));
                EXPECT_EQ(wxRect(209, 202, 375, 152), Rect(Child(dialog, CQelDialog::kHelpPaneId)));
                EXPECT_FALSE(Shown(dialog, CSettingsDlg::kRestorePageDefaultsId));
            }
        });
        EXPECT_EQ(nullptr, CSettingsDlg::s_pCWndApply);
    }
}

TEST_F(SettingsDlgTest, TheFirstSelectionFollowsConfigFlagsAndTheLaunchItemByKeyName)
{
    struct SCase
    {
        const char* what;
        uint32_t firstFlags;
        uint32_t secondFlags;
        uint32_t thirdFlags;
        const char* launch;
        const char* selected;
    };
    const SCase cases[] = {
        {"first entry", 0, 0, 0, "", "First page"},
        {"0x40 passes over", 0x40, 0, 0, "", "Second page"},
        {"0x40 and 0x20 enter its first child", 0x60, 0, 0, "", "Sub page"},
        {"nothing selectable: the first item", 0x40, 0x40, 0x40, "", "First page"},
        {"launch by key name", 0, 0, 0, "Third", "Third page"},
        {"a nested key name, in any case", 0, 0, 0, "inner", "Inner page"},
        {"no match: the initial item", 0x40, 0, 0, "Nothing", "Second page"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // "Third" has 0x04: it is expanded after filling.
        Describe(ThreePages(c.firstFlags, c.secondFlags, c.thirdFlags | 0x04));
        CQelProps model(nullptr);
        model.m_sLaunchItem = wxString(c.launch).ToStdWstring();
        wxString selected;
        wxString shownBox;
        bool innerExpanded = false;
        Run(397, [&](CSettingsDlg* dialog) {
            selected = ItemText(dialog, dialog->GetTree()->GetSelection());
            CQelTreeItemIterator it(dialog->GetTree());
            for (; !it.AtEnd(); it.Next())
                if (dialog->GetTree()->GetItemText(it.GetItem()) == "Third page")
                    innerExpanded = dialog->GetTree()->IsExpanded(it.GetItem());
            // The selected page's controls are shown, the others' are not.
            for (wxWindow* child : dialog->GetChildren())
                if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(child); box && box->IsShown())
                    shownBox += box->GetLabel() + ";";
        }, &model);
        EXPECT_EQ(c.selected, selected.ToStdString());
        EXPECT_TRUE(innerExpanded);
        const std::map<std::string, std::string> boxes = {{"First page", "A box;"},   {"Second page", ""},
                                                          {"Sub page", "Sub box;"},   {"Third page", "Third box;"},
                                                          {"Inner page", "Inner box;"}};
        EXPECT_EQ(boxes.at(c.selected), shownBox.ToStdString());
    }
}

TEST_F(SettingsDlgTest, InStyle8TheLaunchEntryWithSettingsShowsItsSubDialog)
{
    const std::string options = kControls + "\\Third\\Options";
    const std::string lines = ThreePages() + Dword(kControls + "\\Third", "WidgetsToDisplay", 2) +
                              Dword(options, "Type", 17) + Dword(options, "DialogType", 2) +
                              Text(options, "_Caption", "Third options") + Dword(options, "EnabledButtons", 3) +
                              Dword(options + "\\Box", "Type", 2) + Text(options + "\\Box", "_Caption", "Option");
    for (const int style : {8, 9})
    {
        SCOPED_TRACE(style);
        Describe(lines);
        m_pApp->m_nUIStyle = style;
        CQelProps model(nullptr);
        model.m_sLaunchItem = L"Third";
        bool subDialogShown = false;
        Run(397, [&](CSettingsDlg* dialog) {
            EXPECT_EQ("Third page", ItemText(dialog, dialog->GetTree()->GetSelection()).ToStdString());
            CQelCtrl* third = dialog->GetTree()->GetItemControl(dialog->GetTree()->GetSelection());
            ASSERT_NE(nullptr, third);
            ASSERT_NE(nullptr, third->m_pSubDialog);
            subDialogShown = third->m_pSubDialog->IsShown();
            third->m_pSubDialog->Hide();
        }, &model);
        EXPECT_EQ(style == 8, subDialogShown);
    }
}

TEST_F(SettingsDlgTest, RestoreAllAsksInTheTreeStylesAndCancelThereChangesNothing)
{
    Describe(ThreePages() + Dword(kPanel, "RestoreAllDefaults", 1));
    struct SCase
    {
        int uiStyle;
        int answer;
        size_t boxes;
        bool applyEnabled;
    };
    const SCase cases[] = {{9, kMessageBoxCancel, 1, false}, {9, kMessageBoxOk, 1, true}, {2, kMessageBoxCancel, 0, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.uiStyle * 10000 + c.answer);
        m_pApp->m_nUIStyle = c.uiStyle;
        g_Boxes.clear();
        g_iBoxAnswer = c.answer;
        bool applyEnabled = false;
        Run(c.uiStyle == 9 ? 2025 : 236, [&](CSettingsDlg* dialog) {
            Click(dialog, CSettingsDlg::kRestoreAllDefaultsId);
            applyEnabled = Child(dialog, CSettingsDlg::kApplyId)->IsEnabled();
        });
        ASSERT_EQ(c.boxes, g_Boxes.size());
        if (c.boxes)
        {
            EXPECT_EQ(AdjustMessageBoxText(LoadResourceString(CSettingsDlg::kRestoreAllQuestionText)), g_Boxes[0].first);
            EXPECT_EQ("Restore All Defaults", g_Boxes[0].second);
        }
        EXPECT_EQ(c.applyEnabled, applyEnabled);
    }
}

// The dialog with the daemon's stand-in on a private bus and the panel's own server there.
class SettingsDlgDaemonTest : public SettingsDlgTest
{
protected:
    void SetUp() override
    {
        SettingsDlgTest::SetUp();
        if (IsSkipped())
            return;
        Prepare(pszQELVARO_BUS_SOCKET);
        for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
            chmod((Root() + folder).c_str(), 0755);
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        Describe(ThreePages());
    }
    void TearDown() override
    {
        CDBusCplServer::SetAnnouncedDialog(nullptr, 0);
        SettingsDlgTest::TearDown();
        m_Daemon.Stop();
        m_Bus.Stop();
    }
    void StartDaemon(uint64_t token)
    {
        SMessageStubScript script;
        script.display = std::stoi(CWxXvfbEnvironment::DisplayName().substr(1));
        script.token = token;
        std::string error;
        ASSERT_TRUE(m_Daemon.Start(m_Bus.Address(), eStubEnh, script, &error)) << error;
    }
    // The daemon's calls of the dialog's own messages.
    std::vector<SMessageStubCall> DialogCalls()
    {
        std::vector<SMessageStubCall> calls;
        for (const SMessageStubCall& call : m_Daemon.Calls())
            if (call.msg == CSettingsDlg::kEnhSettingsDialog || call.msg == CQelDialog::kEnhDialogClosed)
                calls.push_back(call);
        return calls;
    }

    CPrivateBus m_Bus;
    CMessageStubServer m_Daemon;
};

TEST_F(SettingsDlgDaemonTest, TheDaemonHearsOfOpeningClosingAndEachButtonOnlyWhileItAnswers)
{
    struct SCase
    {
        const char* what;
        uint64_t token;
        int button;  // 0: none, the dialog is ended from outside
        int result;
        bool closedMessage;
    };
    const SCase cases[] = {
        {"OK", 0x1CAFE0001ull, CSettingsDlg::kOkId, wxID_OK, true},
        {"Cancel", 0x1CAFE0001ull, CSettingsDlg::kCancelId, wxID_CANCEL, true},
        {"Defaults", 0x1CAFE0001ull, CSettingsDlg::kDefaultsId, wxID_ABORT, true},
        {"Restore All", 0x1CAFE0001ull, CSettingsDlg::kRestoreAllDefaultsId, wxID_ABORT, true},
        {"Apply", 0x1CAFE0001ull, CSettingsDlg::kApplyId, wxID_ABORT, false},
        {"no daemon window", 0, CSettingsDlg::kOkId, wxID_OK, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartDaemon(c.token);
        uint64_t handle = 0;
        {
            CEnhClientScope client(m_Bus.Address());
            ASSERT_TRUE(client.Ready()) << client.Error();
            EXPECT_EQ(c.result, Run(236, [&](CSettingsDlg* dialog) {
                          handle = dialog->GetDialogHandle();
                          Click(dialog, c.button);
                      }));
        }
        std::vector<SMessageStubCall> expected;
        if (c.token)
        {
            EXPECT_NE(0u, handle);
            expected.push_back(SendMessageCall(0x8018, handle, -1));
            // The tree's first selection tells the daemon as well.
            expected.push_back(SendMessageCall(0x8029, 0, 0));
            if (c.closedMessage)
                expected.push_back(SendMessageCall(0x8029, 0, 0));
            expected.push_back(SendMessageCall(0x8018, 0, 0));
        }
        EXPECT_EQ(expected, DialogCalls());
        m_Daemon.Stop();
    }
}

TEST_F(SettingsDlgDaemonTest, TheDaemonsCloseRequestEndsTheOpenDialogAsCancel)
{
    StartDaemon(0x1CAFE0001ull);
    ASSERT_TRUE(m_pApp->ServeBus(m_Bus.Address()));
    CEnhClientScope client(m_Bus.Address());
    ASSERT_TRUE(client.Ready()) << client.Error();

    SDBusSendResult reply;
    std::thread daemon;
    uint64_t handle = 0;
    const int result = Run(236, [&](CSettingsDlg* dialog) {
        handle = dialog->GetDialogHandle();
        EXPECT_EQ(dialog, CDBusCplServer::GetAnnouncedDialog());
        daemon = std::thread([&, handle] {
            reply = RunDBusSend(m_Bus.Address(), {"--dest=" + CRavlinCplApp::BusName(), "--reply-timeout=20000",
                                                  pszCPL_OBJECT_PATH, "com.qelvaro.Cpl.API.SendMessage", "uint32:16",
                                                  "uint64:" + std::to_string(handle), "int64:0"});
        });
    }, nullptr, -1, true);
    daemon.join();
    EXPECT_EQ(wxID_CANCEL, result);
    EXPECT_NE(std::string::npos, reply.output.find("int32 1")) << reply.output;
    EXPECT_EQ(nullptr, CDBusCplServer::GetAnnouncedDialog());
    EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(0x8018, handle, -1), SendMessageCall(0x8029, 0, 0),
                                             SendMessageCall(0x8029, 0, 0), SendMessageCall(0x8018, 0, 0)}),
              DialogCalls());
}

// The shipped descriptions over the driver core hosted for the test's display (a touchpad).
class SettingsDlgOnDriverTest : public SettingsDlgTest
{
protected:
    void SetUp() override
    {
        SettingsDlgTest::SetUp();
        if (IsSkipped())
            return;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        // The pictures as the installation places them.
        CopyInto(QEL_STAGED_LOGO, "/opt/Qelvaro/Ravlin/QelLogo.bmp");
        CopyInto(QEL_STAGED_STATIC_IMAGE, "/opt/Qelvaro/Ravlin/Cpl/StaticImg.png");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr));
        Prepare(pszQELVARO_BUS_SOCKET);
        ASSERT_TRUE(m_Driver.Start(2, &error)) << error;
        m_pModel.reset(new CQelProps);
        ASSERT_EQ(0, m_pModel->Initialize());
        ASSERT_GE(m_pModel->m_ulDeviceCount, 1u);
        // The style the shipped machine data names.
        m_pApp->m_nUIStyle = 2;
    }
    void TearDown() override
    {
        m_pModel.reset();
        SettingsDlgTest::TearDown();
        m_Driver.Stop();
    }
    void CopyInto(const char* from, const char* fixedPath)
    {
        std::ifstream in(from, std::ios::binary);
        ASSERT_TRUE(in.good()) << from;
        std::ofstream out(Prepare(fixedPath), std::ios::binary);
        out << in.rdbuf();
    }
    // The driver's item of the touchpad, read by a device entry of its own.
    int32_t DriverItem(uint32_t item)
    {
        CPointingDevice device;
        EXPECT_EQ(0, device.Select(0, nullptr));
        return device.Property(item);
    }

    CHostedDriverOnBus m_Driver;
    std::unique_ptr<CQelProps> m_pModel;
};

TEST_F(SettingsDlgOnDriverTest, TheShippedPagesShowTheDevicesValuesAndACheckBoxChangesTheDriverAtOnce)
{
    constexpr uint32_t kRightHanded = 0x01000372;
    constexpr uint32_t kLeftButtonAction = 0x01000220;
    const int32_t rightHanded = DriverItem(kRightHanded);
    ASSERT_EQ(1, DriverItem(kLeftButtonAction)) << "a left click";
    const int32_t handle = m_pModel->GetDevice(0)->m_lHandle;
    // Opened on the buttons' page, as the daemon's "Settings" action asks for it.
    m_pModel->m_sLaunchItem = L"Buttons";
    const auto tick = [](CQelCheckBox* box) {
        box->SetValue(!box->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(click);
    };

    // Look, tick, then Cancel: the driver's value comes back and the box shows it again.
    int32_t whileTicked = -1;
    bool boxAfterCancel = false;
    EXPECT_EQ(wxID_CANCEL, Run(236, [&](CSettingsDlg* dialog) {
        EXPECT_EQ(L"Software\\Qelvaro\\RavlinCpl\\Controls", dialog->GetDescriptionKey());
        EXPECT_TRUE(dialog->GetTitle().StartsWith(LoadResourceString(CSettingsProps::kPropertiesForText)))
            << dialog->GetTitle();
        // The hosted touchpad has the pointer speed, buttons, origination zone and scrolling
        // switches of the shipped pages (no edge or strip picture: it reports no such capability).
        EXPECT_EQ("Pointer speed|Buttons|Scrolling|Origination zone", TreeTexts(dialog).ToStdString());
        EXPECT_EQ("Buttons", ItemText(dialog, dialog->GetTree()->GetSelection()).ToStdString());
        CQelCheckBox* box = dynamic_cast<CQelCheckBox*>(dialog->FindControl(kRightHanded));
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(box->IsShown());
        EXPECT_EQ(rightHanded != 0, box->GetValue());
        CQelComboBox* left = dynamic_cast<CQelComboBox*>(dialog->FindControl(0x01000386));
        ASSERT_NE(nullptr, left);
        EXPECT_TRUE(left->IsShown());
        EXPECT_EQ("Left Click", left->GetStringSelection());

        // On the screen (no window manager: the dialog's client area at the origin): a line per
        // tree item and the page's three rows right of the tree, above the help pane.
        // Shots are taken until the dialog is drawn (a loaded machine draws it late).
        CScreenshot shot;
        std::string error;
        // The item texts' column, right of the tree's dotted connector lines.
        const SScreenBox tree{55, 26, 24 + 173, 26 + 342};
        const SScreenBox page{209, 20, 349, 118};
        int treeRows = 0;
        int pageRows = 0;
        PumpGuiUntil([&] {
            if (!shot.Take(CWxXvfbEnvironment::DisplayName(), Root() + "/settings-dialog.png", &error))
                return false;
            treeRows = shot.CountRowBands(shot.MostCommonColour(tree), tree);
            pageRows = shot.CountRowBands(shot.MostCommonColour(page), page);
            return treeRows == 4 && pageRows == 3;
        }, 10000);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(4, treeRows);
        EXPECT_EQ(3, pageRows);

        tick(box);
        whileTicked = DriverItem(kRightHanded);
        EXPECT_TRUE(Child(dialog, CSettingsDlg::kApplyId)->IsEnabled());
        Click(dialog, CSettingsDlg::kCancelId);
        boxAfterCancel = box->GetValue();
    }, m_pModel.get(), handle, false, 500));
    EXPECT_EQ(rightHanded == 0 ? 1 : 0, whileTicked);
    EXPECT_EQ(rightHanded, DriverItem(kRightHanded));
    EXPECT_EQ(rightHanded != 0, boxAfterCancel);

    // Tick, Apply (which then stands disabled), OK: the value stays.
    bool applyAfterApply = true;
    EXPECT_EQ(wxID_OK, Run(236, [&](CSettingsDlg* dialog) {
        CQelCheckBox* box = dynamic_cast<CQelCheckBox*>(dialog->FindControl(kRightHanded));
        ASSERT_NE(nullptr, box);
        tick(box);
        Click(dialog, CSettingsDlg::kApplyId);
        applyAfterApply = Child(dialog, CSettingsDlg::kApplyId)->IsEnabled();
        Click(dialog, CSettingsDlg::kOkId);
    }, m_pModel.get(), handle));
    EXPECT_FALSE(applyAfterApply);
    EXPECT_EQ(rightHanded == 0 ? 1 : 0, DriverItem(kRightHanded));
}
