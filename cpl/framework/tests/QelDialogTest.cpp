// Described dialogs under Xvfb over descriptions in the store and a real settings model on the
// recording device double: their defaults, buttons, hyperlink and help pane, what their buttons do
// with the values, closing with the daemon's stand-in on a private bus, the help of a control, the
// shipped help file through the shipped machine data, and a screenshot of a sub-dialog.
#include "ChildProcess.h"
#include "ControlTreeFixture.h"
#include "DBusEnhClient.h"
#include "Localizer.h"
#include "MachineHives.h"
#include "EnhClientScope.h"
#include "MessageStubServer.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "QelDialog.h"
#include "QelHelp.h"
#include "Screenshot.h"
#include "ScriptedModel.h"
#include "StringMgrTestUtil.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/hyperlink.h>

#include <dbus-c++/dbus.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kA = 0x01000101;
constexpr uint32_t kB = 0x01000102;
constexpr const char kPanelKey[] = "Software\\Qelvaro\\RavlinCpl";
constexpr const char kHelpFile[] = "/opt/Qelvaro/Ravlin/Cpl/Test.txt";

const int kButtonIds[] = {CQelDialog::kDefaultsButtonId, CQelDialog::kHelpButtonId,  CQelDialog::kOkButtonId,
                          CQelDialog::kCancelButtonId,   CQelDialog::kApplyButtonId, CQelDialog::kCloseButtonId};

// A help file of one US section: topic n is "T<n>" for each number.
std::string HelpFile(std::initializer_list<int> topics)
{
    std::string text = "{\\rtf1\\ansi\\ansicpg1252\n##RTFHeader\n##HelpLanguageID=0x0409\n";
    for (int topic : topics)
        text += "T" + std::to_string(topic) + "##HelpTopicID=" + std::to_string(topic) + "\n";
    return text + "##EndOfLanguageSection\n";
}

class DialogTest : public ControlTreeTest
{
protected:
    void SetUp() override
    {
        ControlTreeTest::SetUp();
        if (IsSkipped())
            return;
        m_pOwner = new wxFrame(nullptr, wxID_ANY, "Owner", wxDefaultPosition, wxSize(200, 100));
        m_pOwner->Show();
    }
    void TearDown() override
    {
        DestroyTopLevelWindows();
        CLocalizer::s_langIdBestLanguageMatch = 0;
        ControlTreeTest::TearDown();
    }

    // The settings model of device 0 over an API object the test can read, with the settings the
    // device supports and its current values.
    void OpenSettings(const std::map<int, int>& values = {})
    {
        m_Devices[0] = values;
        m_pApi = new CScriptedApi;
        m_pApi->AddRef();
        m_pPrimary = CPanelDeviceDouble::Create();
        m_pPrimary->m_pDevices = &m_Devices;
        m_pSecondary = CPanelDeviceDouble::Create();
        m_pSecondary->m_pDevices = &m_Devices;
        m_pSettings.reset(new CSettingsProps(0, nullptr, 0, m_pApi, m_pPrimary, m_pSecondary));
        m_pPrimary->m_Valid = {static_cast<int>(kA), static_cast<int>(kB)};
    }
    // The dialog of the test root's subkey, as the factory makes it.
    CQelDialog* Make(const std::string& path, int templateId = CQelDialog::kSubDialogTemplate, wxWindow* owner = nullptr)
    {
        return new CQelDialog(m_pSettings.get(), SubW(path).c_str(), owner ? owner : m_pOwner, templateId);
    }
    static wxButton* ButtonOf(CQelDialog* dialog, int id) { return dynamic_cast<wxButton*>(dialog->FindWindow(id)); }
    // The ids of the shown buttons in the dialog's tab order.
    static std::vector<int> ShownButtons(CQelDialog* dialog)
    {
        std::vector<int> ids;
        for (wxWindow* child : dialog->GetChildren())
            if (dynamic_cast<wxButton*>(child) && child->IsShown())
                ids.push_back(child->GetId());
        return ids;
    }
    // A text written in code page 1252 at the help file's place in the root, named by the panel key.
    std::string HelpLines(const std::string& text)
    {
        WriteWholeFile(Prepare(kHelpFile), text);
        return TextLine(kPanelKey, "PathToContextHelp", kHelpFile);
    }

    wxFrame* m_pOwner = nullptr;
    CScriptedApi* m_pApi = nullptr;  // owned by the settings
};
}  // namespace

TEST_F(DialogTest, DescriptionWithoutValuesGivesAModalDialogOfTheDefaultSizeWithoutButtons)
{
    Describe(Control("EMPTY\\X", kPlain));
    OpenSettings();
    CQelDialog* dialog = Make("EMPTY");
    EXPECT_EQ(1u, dialog->m_dwDialogType);
    EXPECT_EQ(nullptr, dialog->m_pHelp);
    wxSize size;
    bool modal = false;
    std::vector<int> shown;
    wxTheApp->CallAfter([&] {
        size = dialog->GetClientSize();
        modal = dialog->IsModal();
        shown = ShownButtons(dialog);
        dialog->OnClose();
    });
    EXPECT_EQ(0, dialog->Display(1));
    EXPECT_EQ(wxSize(610, 311), size);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(shown.empty());
    // A modal dialog is the settings model's dialog and stays after closing.
    EXPECT_EQ(dialog, m_pSettings->m_pDialog);
    EXPECT_FALSE(dialog->IsBeingDeleted());
}

TEST_F(DialogTest, TitleIsTheCaptionTextElseTheCaption)
{
    struct SCase
    {
        const char* name;
        uint32_t captionId;
        const char* caption;  // none: no value
        const char* title;
    };
    const SCase cases[] = {
        {"ID", 1202, "Not this", "Warning"},
        {"TEXT", 0, "Scrolling options", "Scrolling options"},
        {"EMPTY", 0, "", ""},
        {"NONE", 0, nullptr, ""},
    };
    std::string lines;
    for (const SCase& c : cases)
    {
        lines += Control(c.name, CQelCtlMgr::kTypeDialog, {{"DialogType", 2}, {"CaptionID", c.captionId}});
        if (c.caption)
            lines += TextLine(Sub(c.name), "_Caption", c.caption);
    }
    Describe(lines);
    OpenSettings();
    for (const SCase& c : cases)
    {
        CQelDialog* dialog = Make(c.name);
        dialog->SetTitle("before");
        dialog->Display(0);
        EXPECT_EQ(c.title, dialog->GetTitle()) << c.name;
    }
}

TEST_F(DialogTest, ButtonsAreShownPlacedAndOrderedAsDescribed)
{
    struct SCase
    {
        uint32_t enabled;
        std::vector<int> shown;  // in tab order
        int defaultId;           // 0: not checked
    };
    const SCase cases[] = {
        {0x013, {5100, 5101, 5001}, 5100},
        {0x213, {5100, 5101, 5001}, 5101},
        {0x00C, {1002, 1073}, 0},
        {0x103F, {1002, 5009, 5100, 5101, 1073, 5001}, 5001},
        {0x413, {5100, 5101, 5001}, 5100},  // Apply as the default, but not shown
    };
    std::string lines;
    for (const SCase& c : cases)
    {
        const std::string name = "B" + std::to_string(c.enabled);
        lines += Control(name, CQelCtlMgr::kTypeDialog, {{"DialogType", 2}, {"EnabledButtons", c.enabled}}) +
                 Control(name + "\\W", kWindow, {{"Left", 20}, {"Top", 20}, {"Width", 50}, {"Height", 20}});
    }
    Describe(lines);
    OpenSettings();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.enabled);
        CQelDialog* dialog = Make("B" + std::to_string(c.enabled));
        dialog->Display(1);
        EXPECT_EQ(c.shown, ShownButtons(dialog));
        if (c.defaultId)
        {
            EXPECT_EQ(dialog->FindWindow(c.defaultId), dialog->GetDefaultItem());
        }
        // The buttons follow the control's window in the tab order.
        std::vector<wxWindow*> order(dialog->GetChildren().begin(), dialog->GetChildren().end());
        wxWindow* control = dynamic_cast<CWindowCtrlDouble*>(dialog->m_pRoot->m_Children.GetFirst())->m_pWindow;
        const auto controlAt = std::find(order.begin(), order.end(), control);
        const auto firstButton = std::find(order.begin(), order.end(), dialog->FindWindow(c.shown.front()));
        EXPECT_LT(controlAt, firstButton);

        // Defaults at the left end, the others from the right end of the row at (10, 340 - 67).
        int right = 600;
        for (auto id = c.shown.rbegin(); id != c.shown.rend(); ++id)
        {
            const wxRect place = dialog->FindWindow(*id)->GetRect();
            EXPECT_EQ(273, place.y) << *id;
            if (*id == CQelDialog::kDefaultsButtonId)
            {
                EXPECT_EQ(10, place.x);
                continue;
            }
            EXPECT_EQ(wxRect(right - 80, 273, 80, 33), place) << *id;
            right -= 86;
        }
        // Apply and Defaults are enabled by their bits; Apply waits for a change.
        EXPECT_FALSE(ButtonOf(dialog, CQelDialog::kApplyButtonId)->IsEnabled());
        EXPECT_EQ((c.enabled & 0x08) != 0, ButtonOf(dialog, CQelDialog::kDefaultsButtonId)->IsEnabled());
        EXPECT_EQ((c.enabled & 0x04) ? ButtonOf(dialog, CQelDialog::kApplyButtonId) : nullptr, dialog->m_pApplyButton);
    }
    CQelDialog* dialog = Make("B4159");
    dialog->Display(1);
    EXPECT_EQ("&Defaults", ButtonOf(dialog, CQelDialog::kDefaultsButtonId)->GetLabel());
    EXPECT_EQ("OK", ButtonOf(dialog, CQelDialog::kOkButtonId)->GetLabel());
    EXPECT_EQ("", ButtonOf(dialog, CQelDialog::kApplyButtonId)->GetLabel());
    for (int id : kButtonIds)
        EXPECT_NE(nullptr, ButtonOf(dialog, id)) << id;
    // Apply comes on with a change and goes off with Apply.
    EnableApplyButtons(dialog, 1);
    EXPECT_TRUE(ButtonOf(dialog, CQelDialog::kApplyButtonId)->IsEnabled());
    dialog->OnApply();
    EXPECT_FALSE(ButtonOf(dialog, CQelDialog::kApplyButtonId)->IsEnabled());
}

TEST_F(DialogTest, RightToLeftLanguagesMirrorTheDialogAndItsFixedWindows)
{
    Describe(Control("DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}}));
    OpenSettings();
    for (const uint16_t language : {kLangIdHebrew, kLangIdArabic, kLangIdEnglishUS})
    {
        SCOPED_TRACE(language);
        CLocalizer::s_langIdBestLanguageMatch = language;
        CQelDialog* dialog = Make("DLG");
        wxWindow* box = new wxPanel(dialog, 1431);
        wxWindow* other = new wxPanel(dialog, 1432);
        dialog->Display(1);
        const wxLayoutDirection expected = language == kLangIdEnglishUS ? wxLayout_LeftToRight : wxLayout_RightToLeft;
        EXPECT_EQ(expected, dialog->GetLayoutDirection());
        EXPECT_EQ(expected, box->GetLayoutDirection());
        EXPECT_EQ(wxLayout_LeftToRight, other->GetLayoutDirection());
        dialog->Destroy();
    }
}

TEST_F(DialogTest, HyperlinkShowsOnlyWithAnAddress)
{
    Describe(Control("LINK", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}, {"HotLinkLeft", 20}, {"HotLinkTop", 30}}) +
             TextLine(Sub("LINK"), "HotLinkURL", "https://qelvaro.invalid/ravlin") +
             Control("NOLINK", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}}));
    OpenSettings();
    CQelDialog* linked = Make("LINK");
    linked->Display(1);
    wxHyperlinkCtrl* link = dynamic_cast<wxHyperlinkCtrl*>(linked->FindWindow(CQelDialog::kHyperlinkId));
    ASSERT_NE(nullptr, link);
    EXPECT_TRUE(link->IsShown());
    EXPECT_EQ(wxRect(20, 30, 132, 26), link->GetRect());
    EXPECT_EQ("https://qelvaro.invalid/ravlin", link->GetURL());
    EXPECT_EQ("https://qelvaro.invalid/ravlin", link->GetLabel());

    CQelDialog* plain = Make("NOLINK");
    plain->Display(1);
    ASSERT_NE(nullptr, plain->FindWindow(CQelDialog::kHyperlinkId));
    EXPECT_FALSE(plain->FindWindow(CQelDialog::kHyperlinkId)->IsShown());
}

TEST_F(DialogTest, HelpPaneFillsTheDialogAboveCloseAndShowsNumbersWhenAsked)
{
    Describe(Control("HELP", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x0A}, {"EnabledButtons", 0x10}}) +
             Control("NOCLOSE", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x0A}, {"Height", 240}}) +
             Control("NOPANE", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x02}}) +
             HelpLines(HelpFile({0, 12})) + DwordLine(kPanelKey, "DisplayHelpID", 1));
    OpenSettings();
    CQelDialog* dialog = Make("HELP");
    ASSERT_NE(nullptr, dialog->m_pHelp);
    EXPECT_EQ(1u, dialog->m_pHelp->m_bDisplayHelpID);
    EXPECT_EQ("T12", dialog->m_pHelp->m_mapTopics[12]);
    dialog->Display(1);
    EXPECT_EQ(CQelDialog::kHelpPaneId, dialog->m_pHelp->GetId());
    EXPECT_EQ(dialog->m_pHelp, dialog->FindWindow(CQelDialog::kHelpPaneId));
    EXPECT_EQ(wxRect(5, 5, 600, 263), dialog->m_pHelp->GetRect());
    dialog->m_pHelp->AddHelpID(12);
    dialog->m_pHelp->ShowHelpIDs();
    EXPECT_EQ("T12(12)", dialog->m_pHelp->GetValue());

    // Without a Close button the pane ends above the button row.
    CQelDialog* noClose = Make("NOCLOSE");
    noClose->Display(1);
    EXPECT_EQ(wxRect(5, 5, 600, 240 - 67 - 10), noClose->m_pHelp->GetRect());
    EXPECT_EQ(nullptr, Make("NOPANE")->m_pHelp);
}

TEST_F(DialogTest, ButtonsMoveTheValuesThroughTheSettingsModel)
{
    // A sub-dialog (hidden by its buttons), a plain non-modal dialog (destroyed by them) and a
    // modal one (left open); each with a control at its top and one on a page.
    std::string lines;
    for (const auto& [name, type] : std::vector<std::pair<std::string, uint32_t>>{{"SUB", 2}, {"PLAIN", 0}, {"MODAL", 1}})
        lines += Control(name, CQelCtlMgr::kTypeDialog, {{"DialogType", type}, {"EnabledButtons", 0x1F}}) +
                 Control(name + "\\X", kPlain, {{"Ioctl", kA}}) + Control(name + "\\PAGE", kEntry) +
                 Control(name + "\\PAGE\\Y", kPlain, {{"Ioctl", kB}});
    Describe(lines);
    OpenSettings({{kA, 3}, {kB, 4}});
    m_pPrimary->m_Defaults = {{kA, 7}, {kB, 8}};
    struct SCase
    {
        const char* name;
        bool destroyed;
        bool hidden;
    };
    for (const SCase& c : {SCase{"SUB", false, true}, SCase{"PLAIN", true, false}, SCase{"MODAL", false, false}})
    {
        SCOPED_TRACE(c.name);
        auto run = [&](CQelDialog* dialog, std::function<void()> press) {
            if (dialog->m_dwDialogType & CQelDialog::kDialogTypeModal)
            {
                // A modal dialog's buttons run in its loop; Close ends it.
                wxTheApp->CallAfter([&] {
                    press();
                    dialog->OnClose();
                });
                dialog->Display(1);
            }
            else
            {
                dialog->Display(1);
                press();
            }
        };
        auto x = [](CQelDialog* dialog) { return Child(dialog->m_pRoot, L"X"); };
        auto destroyed = [](CQelDialog* dialog) { return wxPendingDelete.Member(dialog); };

        // Defaults: every control down the tree, Apply on.
        CQelDialog* dialog = Make(c.name);
        m_pPrimary->m_Writes.clear();
        run(dialog, [&] {
            dialog->OnDefaults();
            EXPECT_TRUE(ButtonOf(dialog, CQelDialog::kApplyButtonId)->IsEnabled());
        });
        // The page's control first: entries come before plain controls.
        EXPECT_EQ((std::vector<std::pair<int, int>>{{kB, 8}, {kA, 7}}), m_pPrimary->m_Writes);

        // OK: the values stored and committed, Apply off.
        m_pPrimary->m_Writes.clear();
        m_pApi->m_Calls.clear();
        x(dialog)->Value() = 5;
        run(dialog, [&] { dialog->OnOK(); });
        EXPECT_EQ((std::vector<std::pair<int, int>>{{kB, 8}, {kA, 5}}), m_pPrimary->m_Writes);
        EXPECT_EQ(std::vector<std::string>{"PersistState 0"}, m_pApi->m_Calls);
        EXPECT_EQ(c.destroyed, destroyed(dialog));
        if (c.destroyed)
        {
            PumpGuiEvents();
            dialog = Make(c.name);
            dialog->Display(1);
        }
        else if (!(dialog->m_dwDialogType & CQelDialog::kDialogTypeModal))
        {
            EXPECT_EQ(c.hidden, !dialog->IsShown());
        }
        if (!(dialog->m_dwDialogType & CQelDialog::kDialogTypeModal))
        {
            EXPECT_FALSE(ButtonOf(dialog, CQelDialog::kApplyButtonId)->IsEnabled());
        }

        // Cancel: the changes undone and the values read again.
        m_pApi->m_Calls.clear();
        m_pPrimary->m_Values[kA] = 9;
        m_pPrimary->m_Writes.clear();
        run(dialog, [&] { dialog->OnCancel(); });
        EXPECT_EQ(std::vector<std::string>{"RestoreState 0"}, m_pApi->m_Calls);
        EXPECT_EQ(9, x(dialog)->Value());
        EXPECT_TRUE(m_pPrimary->m_Writes.empty());
        EXPECT_EQ(c.destroyed, destroyed(dialog));
        PumpGuiEvents();
    }
}

TEST_F(DialogTest, ClosingASubDialogGivesItsOwnerBackWithFreshValues)
{
    Describe(Control("OUTER", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}}) + Control("OUTER\\X", kPlain, {{"Ioctl", kA}}) +
             Control("OUTER\\PAGE", kEntry) +
             Control("OUTER\\PAGE\\DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}, {"EnabledButtons", 0x10}}) +
             Control("HELP", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x10}, {"EnabledButtons", 0x12}}));
    OpenSettings({{kA, 3}});
    CQelDialog* outer = Make("OUTER");
    outer->Display(1);
    CQelCtrl* x = Child(outer->m_pRoot, L"X");
    CQelCtrl* page = Child(outer->m_pRoot, L"PAGE");
    ASSERT_NE(nullptr, x);
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->m_pSubDialog);
    CQelDialog* sub = page->m_pSubDialog;
    EXPECT_EQ(outer, sub->GetParent());

    // The help dialog, displayed, goes with the sub-dialog.
    CQelDialog::s_pRTFHelpDialog = Make("HELP", CQelDialog::kHelpDialogTemplate, outer);
    CQelDialog::s_pRTFHelpDialog->Display(1);
    page->ShowSubDialog(1);
    EXPECT_TRUE(sub->IsShown());
    EXPECT_FALSE(outer->IsEnabled());
    m_pPrimary->m_Values[kA] = 42;
    sub->OnClose();
    EXPECT_FALSE(sub->IsShown());
    EXPECT_FALSE(sub->IsBeingDeleted());
    EXPECT_FALSE(CQelDialog::s_pRTFHelpDialog->IsShown());
    EXPECT_TRUE(outer->IsEnabled());
    EXPECT_EQ(42, x->Value());

    // Cancel in the help dialog is its Close: hidden, its owner enabled.
    CQelDialog::s_pRTFHelpDialog->Show();
    outer->Disable();
    m_pApi->m_Calls.clear();
    CQelDialog::s_pRTFHelpDialog->OnCancel();
    EXPECT_FALSE(CQelDialog::s_pRTFHelpDialog->IsShown());
    EXPECT_TRUE(outer->IsEnabled());
    EXPECT_TRUE(m_pApi->m_Calls.empty());
    // Closing its window is its Close too.
    CQelDialog::s_pRTFHelpDialog->Show();
    CQelDialog::s_pRTFHelpDialog->Close();
    EXPECT_FALSE(CQelDialog::s_pRTFHelpDialog->IsShown());
    ASSERT_NE(nullptr, CQelDialog::s_pRTFHelpDialog);

    // The destroyed help dialog is forgotten.
    outer->Destroy();
    PumpGuiEvents();
    EXPECT_EQ(nullptr, CQelDialog::s_pRTFHelpDialog);
}

TEST_F(DialogTest, ClosingTellsTheDaemonOnlyWhenItIsKnownAndNeverForTheHelpDialog)
{
    Prepare(pszQELVARO_BUS_SOCKET);
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const std::string display = CWxXvfbEnvironment::DisplayName();
    Describe(Control("SUB", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}, {"EnabledButtons", 0x1F}}) +
             Control("HELP", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x10}, {"EnabledButtons", 0x10}}));
    for (const uint64_t token : {0x1CAFE0001ull, 0ull})
    {
        SCOPED_TRACE(token);
        SMessageStubScript script;
        script.display = std::stoi(display.substr(1));
        script.token = token;
        CMessageStubServer daemon;
        ASSERT_TRUE(daemon.Start(bus.Address(), eStubEnh, script, &error)) << error;
        {
            CEnhClientScope client(bus.Address());
            ASSERT_TRUE(client.Ready()) << client.Error();
            OpenSettings();
            CQelDialog* sub = Make("SUB");
            CQelDialog::s_pRTFHelpDialog = Make("HELP", CQelDialog::kHelpDialogTemplate);
            sub->Display(1);
            CQelDialog::s_pRTFHelpDialog->Display(1);
            sub->OnClose();
            CQelDialog::s_pRTFHelpDialog->OnClose();
            CQelDialog::s_pRTFHelpDialog->OnCancel();
            sub->OnDefaults();
            sub->Destroy();
            CQelDialog::s_pRTFHelpDialog->Destroy();
            PumpGuiEvents();
            m_pSettings.reset();
        }
        // Close of the sub-dialog and its Defaults; the model's device entries ask FindWindow.
        std::vector<SMessageStubCall> expected;
        if (token != 0)
            expected = {SendMessageCall(0x8029, 0, 0), SendMessageCall(0x8029, 0, 0)};
        std::vector<SMessageStubCall> sent = daemon.Calls();
        sent.erase(std::remove(sent.begin(), sent.end(), FindWindowCall()), sent.end());
        EXPECT_EQ(expected, sent);
        daemon.Stop();
    }
}

TEST_F(DialogTest, ControlHelpShowsTheNeighboursAndTheAncestors)
{
    // A tree with help topics; a list entry, a hidden control and a plain control without one.
    Describe(Control("DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x0A}, {"EnabledButtons", 0x10}, {"HelpID", 99}}) +
             Control("DLG\\PAGE", kEntry, {{"HelpID", 1}}) + Control("DLG\\PAGE\\A", kPlain, {{"HelpID", 10}}) +
             Control("DLG\\PAGE\\B", kPlain, {{"HelpID", 11}, {"Visibility", 0x04}}) +
             Control("DLG\\PAGE\\C", kPlain, {{"HelpID", 0x30000012}}) +
             Control("DLG\\PAGE\\D", kPlain) + Control("DLG\\PAGE\\SUB", kEntry, {{"HelpID", 13}}) +
             Control("HELP", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x18}, {"EnabledButtons", 0x10}}) +
             HelpLines(HelpFile({0, 1, 10, 11, 13, 18, 99})));
    OpenSettings();
    CQelDialog* dialog = Make("DLG");
    dialog->Display(1);
    CQelCtrl* page = dialog->m_pRoot->m_Children.GetFirst();
    auto child = [&](const wchar_t* name) { return Child(page, name); };
    EXPECT_EQ(1, ShowControlHelp(dialog, child(L"A")));
    // A, C (topic 0x12), then the page and the root; the hidden B, the entry SUB and D without
    // topic are not.
    EXPECT_EQ("T10T18T1T99", dialog->m_pHelp->GetValue());
    ShowControlHelp(dialog, child(L"SUB"));
    EXPECT_EQ("T13", dialog->m_pHelp->GetValue());
    EXPECT_EQ(1, ShowControlHelp(dialog, nullptr));
    EXPECT_EQ("T13", dialog->m_pHelp->GetValue());

    // The help dialog, once it exists, is where help shows while it is on the screen; until then
    // the dialog's own pane keeps showing it. A request without a pane of its own displays the help
    // dialog first, hidden, and then goes to its pane.
    CQelDialog::s_pRTFHelpDialog = Make("HELP", CQelDialog::kHelpDialogTemplate, dialog);
    ShowControlHelp(dialog, child(L"A"));
    EXPECT_FALSE(CQelDialog::s_pRTFHelpDialog->IsShown());
    EXPECT_EQ("T10T18T1T99", dialog->m_pHelp->GetValue());
    ShowControlHelp(nullptr, child(L"SUB"));
    EXPECT_TRUE(CQelDialog::s_pRTFHelpDialog->IsDisplayed());
    EXPECT_FALSE(CQelDialog::s_pRTFHelpDialog->IsShown());
    EXPECT_EQ("", CQelDialog::s_pRTFHelpDialog->m_pHelp->GetValue());
    ShowControlHelp(nullptr, child(L"SUB"));
    EXPECT_EQ("T13", CQelDialog::s_pRTFHelpDialog->m_pHelp->GetValue());
    EXPECT_EQ("T10T18T1T99", dialog->m_pHelp->GetValue());

    // The Help button shows the help dialog over a disabled owner, with the topic of the top
    // level's last control, a list entry.
    dialog->OnHelpBttn();
    EXPECT_TRUE(CQelDialog::s_pRTFHelpDialog->IsShown());
    EXPECT_FALSE(dialog->IsEnabled());
    EXPECT_EQ("T1", CQelDialog::s_pRTFHelpDialog->m_pHelp->GetValue());
}

TEST_F(DialogTest, ShippedHelpFileShowsThroughTheShippedMachineData)
{
    std::string error;
    ASSERT_TRUE(GenerateMachineHives(&error)) << error;
    const std::string machineHive = Prepare("/opt/Qelvaro/HKLM_User");
    CopyFileTo(QEL_STAGED_CPL_HELP_FILE, Prepare("/opt/Qelvaro/Ravlin/Cpl/RavlinCplHelp.txt"));
    WriteWholeFile(machineHive, ReadWholeFile(machineHive) +
                                    Control("DLG", CQelCtlMgr::kTypeDialog, {{"DialogType", 0x0A}, {"EnabledButtons", 0x10}}));
    ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr));
    OpenSettings();
    struct SCase
    {
        uint16_t language;
        const char* first;  // the start of topic 100
    };
    for (const SCase& c : {SCase{0x0409, "Pointing device\n"}, SCase{0x0407, "Zeigeger\xC3\xA4t\n"},
                           SCase{0x0411, "Pointing device\n"}})
    {
        SCOPED_TRACE(c.language);
        CLocalizer::s_langIdBestLanguageMatch = c.language;
        CQelDialog* dialog = Make("DLG");
        ASSERT_NE(nullptr, dialog->m_pHelp);
        // Topics 0, 100 to 103, 105 to 114 and 116 to 118.
        EXPECT_EQ(18u, dialog->m_pHelp->m_mapTopics.size());
        dialog->Display(1);
        dialog->m_pHelp->AddHelpID(100);
        dialog->m_pHelp->ShowHelpIDs();
        EXPECT_TRUE(dialog->m_pHelp->GetValue().StartsWith(wxString::FromUTF8(c.first))) << dialog->m_pHelp->GetValue();
        wxRichTextAttr style;
        dialog->m_pHelp->GetStyle(0, style);
        EXPECT_EQ(wxFONTWEIGHT_BOLD, style.GetFontWeight());
        dialog->Destroy();
    }
}

TEST_F(DialogTest, ScreenshotOfASubDialogShowsItsTitleAndButtons)
{
    std::string why;
    if (FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << "no xdotool or screenshots: " << why;
    Describe(Control("SHOT", CQelCtlMgr::kTypeDialog, {{"DialogType", 2}, {"EnabledButtons", 0x1B}}) +
             TextLine(Sub("SHOT"), "_Caption", "Scrolling options"));
    OpenSettings();
    CQelDialog* dialog = Make("SHOT");
    dialog->Display(1);
    dialog->Raise();
    GdkWindow* window = nullptr;
    ASSERT_TRUE(PumpGuiUntil([&] {
        window = gtk_widget_get_window(static_cast<GtkWidget*>(dialog->GetHandle()));
        return window && gdk_window_is_viewable(window);
    }));
    const std::string id = std::to_string(gdk_x11_window_get_xid(window));
    std::string output;
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "getwindowname", id}, &output)) << output;
    EXPECT_EQ("Scrolling options\n", output);
    ASSERT_EQ(0, RunProgram({FindProgram("xdotool"), "getwindowgeometry", id}, &output)) << output;
    EXPECT_NE(std::string::npos, output.find("Geometry: 610x311")) << output;

    CScreenshot shot;
    std::string error;
    const wxPoint origin = dialog->GetScreenPosition();
    SScreenColour face = {};
    auto drawn = [&](int left, int right) {
        return shot.CountOtherThan(face, {origin.x + left, origin.y + 273, origin.x + right, origin.y + 306});
    };
    // Taken again until the buttons at both ends are drawn.
    ASSERT_TRUE(PumpGuiBetweenChecks(
        [&] {
            if (!shot.Take(CWxXvfbEnvironment::DisplayName(), TempRootTest::Root() + "/sub-dialog.png", &error))
                return false;
            face = shot.At(origin.x + 300, origin.y + 100);
            return drawn(10, 110) > 100 && drawn(520, 600) > 100;
        },
        10000))
        << error;
    // Defaults at the left end; OK, Cancel and Close from the right end; nothing in between.
    EXPECT_GT(drawn(10, 110), 100);
    for (const int right : {600, 514, 428})
        EXPECT_GT(drawn(right - 80, right), 100) << right;
    EXPECT_EQ(0, drawn(130, 330));
    EXPECT_EQ(0, shot.CountOtherThan(face, {origin.x + 20, origin.y + 20, origin.x + 590, origin.y + 250}));
}
