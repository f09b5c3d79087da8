// Buttons with real toolkit buttons on a real settings model: what linked controls switch, the
// command buttons' enable rules, the press by action type with its scripted confirmation, and the
// daemon's stand-in on a private bus hearing the button's note with the button's opaque id.
#include "DBusEnhClient.h"
#include "EnhClientScope.h"
#include "MessageStubServer.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "QelButton.h"
#include "StandardCtrlFixture.h"

#include <wx/tooltip.h>

#include <dbus-c++/dbus.h>

#include <algorithm>

namespace
{
constexpr int kSetting = 0x01000100;
constexpr int kCondition = 0x01000101;
// A command id the model knows as always there.
constexpr uint32_t kCommand = 0xFFFFFF10;

class ButtonTest : public StandardCtrlTest
{
protected:
    static std::string Button(const std::string& name, uint32_t ioctl,
                              std::initializer_list<std::pair<const char*, uint32_t>> more = {})
    {
        std::string lines = Placed(name) + DwordLine(Sub(name), "Ioctl", ioctl) + TextLine(Sub(name), "_Caption", "Configure");
        for (const auto& value : more)
            lines += DwordLine(Sub(name), value.first, value.second);
        return lines;
    }
    static void Press(CQelButton* button) { Send(button, wxEVT_BUTTON); }
};

TEST_F(ButtonTest, LinkedEnableStateShowsAHidingButtonOnlyAtFive)
{
    Describe(Button("HIDE", kSetting, {{"HideIfDisabled", 1}}) + Button("PLAIN", kSetting) +
             Button("CHECK", kSetting, {{"CheckIoDependents", 1}, {"HideIfDisabled", 1}}));
    OpenWith({{kSetting, 0}, {kCondition, 0}});
    CQelButton* hide = Make<CQelButton>("HIDE");
    CQelButton* plain = Make<CQelButton>("PLAIN");
    struct SCase
    {
        int32_t value;
        bool hidingShown, enabled;
    };
    for (const SCase& c : {SCase{1, false, true}, SCase{5, true, true}, SCase{0, false, false}, SCase{5, true, true}})
    {
        SCOPED_TRACE(c.value);
        int32_t value = c.value;
        hide->OnLinkNotify(2, &value);
        plain->OnLinkNotify(2, &value);
        EXPECT_EQ(c.hidingShown, hide->IsShown());
        EXPECT_EQ(c.enabled, hide->wxButton::IsEnabled());
        EXPECT_EQ(c.enabled, plain->wxButton::IsEnabled());
        // A button that does not hide keeps its shown state.
        EXPECT_FALSE(plain->IsShown());
    }
    // Its own dependencies overrule the notification.
    CQelButton* check = Make<CQelButton>("CHECK");
    check->m_DependencyGroups = {{{static_cast<uint32_t>(kCondition)}, CQelCtrl::kOperatorAnd}};
    int32_t five = 5;
    check->OnLinkNotify(2, &five);
    EXPECT_FALSE(check->IsShown());
    EXPECT_FALSE(check->wxButton::IsEnabled());
    m_pPrimary->m_Values[kCondition] = 1;
    check->OnLinkNotify(2, &five);
    EXPECT_TRUE(check->IsShown());
    EXPECT_TRUE(check->wxButton::IsEnabled());
    // Kind 3 takes the value; a notification without a value changes nothing.
    check->OnLinkNotify(3, &five);
    EXPECT_EQ(5, check->Value());
    check->OnLinkNotify(2, nullptr);
    check->OnLinkNotify(3, nullptr);
    EXPECT_EQ(5, check->Value());
    EXPECT_TRUE(check->wxButton::IsEnabled());
}

TEST_F(ButtonTest, ProgramPathMakesACommandButtonHide)
{
    Describe(Button("CMD", kCommand) + TextLine(Sub("CMD"), "Path", "  run  me ") + Button("EMPTY", kCommand) +
             TextLine(Sub("EMPTY"), "Path", "   ") + Button("SETTING", kSetting) + TextLine(Sub("SETTING"), "Path", "run"));
    OpenWith({{kSetting, 0}});
    CQelButton* command = Make<CQelButton>("CMD", false);
    EXPECT_EQ((std::vector<std::wstring>{L"run", L"me"}), command->m_Path);
    EXPECT_EQ(1, command->m_bHideIfDisabled);
    EXPECT_EQ(0, Make<CQelButton>("EMPTY", false)->m_bHideIfDisabled);
    EXPECT_EQ(0, Make<CQelButton>("SETTING", false)->m_bHideIfDisabled);
}

TEST_F(ButtonTest, CommandButtonsFollowTheirLinksDependenciesAndPath)
{
    Describe(Button("CMD", kCommand) + Button("PATH", kCommand) + TextLine(Sub("PATH"), "Path", "run") +
             Button("SET", kSetting, {{"HideIfDisabled", 1}}));
    OpenWith({{kSetting, 0}, {kCondition, 1}});
    CLinkRecorder link(3);
    const std::vector<SQelDependencyGroup> rule = {{{static_cast<uint32_t>(kCondition)}, CQelCtrl::kOperatorAnd}};

    // Without links: always hidden and disabled.
    CQelButton* lonely = Make<CQelButton>("CMD");
    lonely->wxButton::Show(true);
    lonely->UpdateEnableState();
    EXPECT_FALSE(lonely->IsShown());
    EXPECT_FALSE(lonely->wxButton::IsEnabled());

    struct SCase
    {
        const char* name;
        bool usable, enabledBefore, shownBefore;
        bool shown, enabled;
    };
    const SCase cases[] = {
        // With an empty path the enable state is kept on when usable, switched off when not.
        {"CMD", true, true, true, true, true},
        {"CMD", false, true, true, true, false},
        {"CMD", true, false, true, true, false},
        // With a path the button is shown when usable and enabled, hidden otherwise.
        {"PATH", true, true, false, true, true},
        {"PATH", false, true, true, false, true},
        {"PATH", true, false, true, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.usable << " " << c.enabledBefore);
        CQelButton* button = Make<CQelButton>(c.name);
        button->m_LinkedCtrls = {&link};
        button->m_DependencyGroups = rule;
        m_pPrimary->m_Values[kCondition] = c.usable ? 1 : 0;
        button->wxButton::Show(c.shownBefore);
        button->wxButton::Enable(c.enabledBefore);
        button->UpdateEnableState();
        EXPECT_EQ(c.shown, button->IsShown());
        EXPECT_EQ(c.enabled, button->wxButton::IsEnabled());
    }

    // A setting's button that hides when disabled, once shown, follows its dependencies.
    CQelButton* set = Make<CQelButton>("SET");
    set->m_DependencyGroups = rule;
    m_pPrimary->m_Values[kCondition] = 1;
    EXPECT_EQ(1, set->Show(1));
    EXPECT_TRUE(set->IsShown());
    m_pPrimary->m_Values[kCondition] = 0;
    set->UpdateEnableState();
    EXPECT_FALSE(set->IsShown());
    EXPECT_FALSE(set->wxButton::IsEnabled());
    // Visibility 0x01 only disables.
    m_pPrimary->m_Values[kCondition] = 1;
    set->m_dwVisibility = CQelCtrl::kVisibilityNoValue;
    set->wxButton::Show(true);
    set->UpdateEnableState();
    EXPECT_TRUE(set->IsShown());
    EXPECT_FALSE(set->wxButton::IsEnabled());
}

TEST_F(ButtonTest, ConfirmedStoreWritesOnlyOnYes)
{
    Describe(Button("ASK", kSetting, {{"ActionType", 7}, {"ChangeStateWarningTextID", 1521}, {"ChangeStateWarningCaptionID", 1202}}) +
             Button("NOCAPTION", kSetting, {{"ActionType", 7}, {"ChangeStateWarningTextID", 1202}}) +
             Button("SILENT", kSetting, {{"ActionType", 7}}));
    OpenWith({{kSetting, 0}});
    CQelButton* ask = Make<CQelButton>("ASK");
    CLinkRecorder combo(3);
    CLinkRecorder text(12);
    ask->m_LinkedCtrls = {&combo, &text};
    ask->Show(1);
    ask->Value() = 4;
    // A store never writes a button's value.
    EXPECT_EQ(0, ask->StoreValue(m_pSettings.get()));

    for (int answer : {kMessageBoxNo, kMessageBoxCancel, kMessageBoxYes})
    {
        SCOPED_TRACE(answer);
        s_iAnswer = answer;
        s_Shown.clear();
        Press(ask);
        ASSERT_EQ(1u, s_Shown.size());
        EXPECT_EQ(0u, s_Shown[0].text.find("The \"Primary Click\" button action")) << s_Shown[0].text;
        EXPECT_EQ("Warning", s_Shown[0].caption);
        EXPECT_EQ(0x40A, s_Shown[0].style);
        EXPECT_EQ(answer == kMessageBoxYes ? std::vector<int>{4} : std::vector<int>{}, WritesOf(kSetting));
        const Notes heard = answer == kMessageBoxYes ? Notes{{0, 0}} : Notes{};
        EXPECT_EQ(heard, combo.m_Notes);
    }
    EXPECT_TRUE(text.m_Notes.empty());
    EXPECT_EQ(3, s_Applies);

    s_Shown.clear();
    CQelButton* noCaption = Make<CQelButton>("NOCAPTION");
    noCaption->Show(1);
    Press(noCaption);
    ASSERT_EQ(1u, s_Shown.size());
    EXPECT_EQ("Warning", s_Shown[0].text);
    EXPECT_EQ("", s_Shown[0].caption);
    // Without a warning text it writes without asking.
    s_Shown.clear();
    CQelButton* silent = Make<CQelButton>("SILENT");
    silent->Show(1);
    silent->Value() = 9;
    Press(silent);
    EXPECT_TRUE(s_Shown.empty());
    EXPECT_EQ(9, WritesOf(kSetting).back());
}

TEST_F(ButtonTest, PressWithoutActionGoesToASingleLinkedControl)
{
    Describe(Button("B", kSetting) + Button("OTHER", kSetting, {{"ActionType", 8}}) +
             Button("TEXT", kSetting, {{"ActionType", 11}}) + TextLine(Sub("TEXT"), "ActionPath", "xy"));
    OpenWith({{kSetting, 0}});
    CQelButton* button = Make<CQelButton>("B");
    button->Show(1);
    CLinkRecorder first(8);
    CLinkRecorder second(3);
    button->m_LinkedCtrls = {&first};
    Press(button);
    EXPECT_EQ((Notes{{0, CLinkRecorder::kNoValue}}), first.m_Notes);
    button->m_LinkedCtrls = {&first, &second};
    Press(button);
    EXPECT_EQ(1u, first.m_Notes.size());
    EXPECT_TRUE(second.m_Notes.empty());
    // Types that do nothing more than enable Apply.
    CQelButton* other = Make<CQelButton>("OTHER");
    other->m_LinkedCtrls = {&second};
    other->Show(1);
    Press(other);
    EXPECT_TRUE(second.m_Notes.empty());
    // The control's own actions run with the button's parent: a linked text goes to the single
    // linked control (the recorder reads its first character as the number).
    CQelButton* text = Make<CQelButton>("TEXT");
    CLinkRecorder target(12);
    text->m_LinkedCtrls = {&target};
    text->Show(1);
    Press(text);
    EXPECT_EQ((Notes{{8, L'x'}}), target.m_Notes);
    EXPECT_EQ(4, s_Applies);
    EXPECT_TRUE(m_pPrimary->m_Writes.empty());
}

TEST_F(ButtonTest, ShownButtonTakesItsToolTip)
{
    Describe(Button("TIP", kSetting, {{"ToolTip", 1202}}) + Button("GONE", 0x01000FF0));
    OpenWith({{kSetting, 0}});
    const int id = CQelCtrl::s_iNextId;
    CQelButton* button = Make<CQelButton>("TIP");
    EXPECT_EQ(id, button->GetId());
    EXPECT_EQ("Configure", button->GetLabel());
    EXPECT_FALSE(button->IsShown());
    EXPECT_EQ(nullptr, button->GetToolTip());
    EXPECT_EQ(1, button->Show(1));
    ASSERT_NE(nullptr, button->GetToolTip());
    EXPECT_EQ("Warning", button->GetToolTip()->GetTip());
    // An unsupported button makes no window.
    CQelButton* gone = Make<CQelButton>("GONE");
    EXPECT_EQ(nullptr, gone->GetWindow());
    EXPECT_EQ(0, gone->Show(1));
    EXPECT_EQ(0, gone->IsEnabled());
}

TEST_F(ButtonTest, DaemonHearsTheButtonsOpaqueIdNeverItsAddress)
{
    // The buttons' note to the daemon, which the model sends with the sender as its wParam.
    constexpr int kButtonsNotify = 0x01000DB1;
    Prepare(pszQELVARO_BUS_SOCKET);
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const std::string display = CWxXvfbEnvironment::DisplayName();
    SMessageStubScript script;
    script.display = std::stoi(display.substr(1));
    CMessageStubServer daemon;
    ASSERT_TRUE(daemon.Start(bus.Address(), eStubEnh, script, &error)) << error;
    Describe(Button("NOTE", kSetting, {{"ActionType", 9}}) + Button("STORE", kButtonsNotify, {{"ActionType", 7}}));
    uint64_t noteId = 0;
    uint64_t storeId = 0;
    CLinkRecorder combo(3);
    {
        CEnhClientScope client(bus.Address());
        ASSERT_TRUE(client.Ready()) << client.Error();
        OpenWith({{kSetting, 0}, {kButtonsNotify, 0}});
        CQelButton* note = Make<CQelButton>("NOTE");
        CQelButton* store = Make<CQelButton>("STORE");
        note->m_LinkedCtrls = {&combo};
        noteId = note->m_ullSenderId;
        storeId = store->m_ullSenderId;
        Press(note);
        store->Value() = 1;
        Press(store);
        m_Controls.clear();
        m_pManager.reset();
        m_pSettings.reset();
    }
    EXPECT_NE(noteId, storeId);
    std::vector<SMessageStubCall> sent = daemon.Calls();
    sent.erase(std::remove(sent.begin(), sent.end(), FindWindowCall()), sent.end());
    EXPECT_EQ((std::vector<SMessageStubCall>{SendMessageCall(0x8007, noteId, 0x360000), SendMessageCall(0x8007, storeId, 0x360000)}),
              sent);
    daemon.Stop();
    EXPECT_EQ((Notes{{0, 0}}), combo.m_Notes);

    // Without a daemon client the linked combo boxes still hear of it.
    OpenWith({{kSetting, 0}});
    CQelButton* note = Make<CQelButton>("NOTE");
    note->m_LinkedCtrls = {&combo};
    Press(note);
    EXPECT_EQ((Notes{{0, 0}, {0, 0}}), combo.m_Notes);
}
}  // namespace
