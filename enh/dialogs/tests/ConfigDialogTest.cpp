// The dialog base on the daemon's application under Xvfb: every dialog of the table as a real
// window (size, title, controls, labels, a screenshot), the toolkit's events as the procedure's
// messages, the engine's open-dialog list, the button routines, and the daemon's messages and
// timers served while a dialog runs modally.
#include "ConfigDialog.h"
#include "DialogLayouts.h"
#include "ProfilesConfigDlg.h"
#include "RavlinEnh.h"

#include "EnhAppHarness.h"
#include "Localizer.h"
#include "RecordingWndProc.h"
#include "Screenshot.h"
#include "StringMgr.h"
#include "WinMsg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menuitem.h>
#include <wx/textctrl.h>
#include <wx/tipwin.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
struct SMessage
{
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    SListViewNotify notify;  // a copy of the record of WM_NOTIFY
};

// Records every message; the script runs inside the modal loop once the dialog shows, and the
// dialog ends with the result the script leaves (or on the first close message).
class CScriptedDialog : public CConfigDialog
{
public:
    explicit CScriptedDialog(std::function<void(CScriptedDialog&)> script) : m_Script(std::move(script)) {}

    int DialogProc(HWND, uint32_t message, uint64_t wParam, int64_t lParam) override
    {
        SMessage record = {message, wParam, lParam, {}};
        if (message == WM_NOTIFY && lParam)
            record.notify = *reinterpret_cast<const SListViewNotify*>(lParam);
        m_Messages.push_back(record);
        if (message == WM_INITDIALOG)
        {
            m_bOpenAtInit = IsOpen(this);
            CallAfter([this] {
                if (m_Script)
                    m_Script(*this);
                ::EndDialog(HwndOf(this), m_lResult);
            });
        }
        return 1;
    }

    static bool IsOpen(CConfigDialog* dialog)
    {
        const std::vector<CConfigDialog*>& open = CRavlinEnh::s_pInstance->m_OpenDialogs;
        return std::find(open.begin(), open.end(), dialog) != open.end();
    }

    std::vector<SMessage> MessagesOf(uint32_t message) const
    {
        std::vector<SMessage> found;
        for (const SMessage& record : m_Messages)
            if (record.message == message)
                found.push_back(record);
        return found;
    }

    std::function<void(CScriptedDialog&)> m_Script;
    std::vector<SMessage> m_Messages;
    bool m_bOpenAtInit = false;
    int m_lResult = 0;
};

void Process(wxWindow* target, wxEvent& event)
{
    ASSERT_NE(nullptr, target);
    event.SetEventObject(target);
    event.SetId(target->GetId());
    target->ProcessWindowEvent(event);
}

wxMouseEvent MouseEvent(wxEventType type, bool left, bool right, bool middle)
{
    wxMouseEvent event(type);
    event.SetLeftDown(left);
    event.SetRightDown(right);
    event.SetMiddleDown(middle);
    return event;
}

class ConfigDialogTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        if (IsSkipped())
            return;
        LoadBuiltUsTexts(QEL_UITEXT_STAGING_ENH_DIR);
    }

    CRavlinEnh m_Engine;
};

std::wstring Text(wxWindow* window)
{
    wchar_t buffer[512];
    GetWindowText(HwndOf(window), buffer, 512);
    return buffer;
}
}  // namespace

// ---- The table ----

TEST_F(ConfigDialogTest, EveryDialogOpensWithItsTablesSizeTitleAndControlsAndReturnsTheEndResult)
{
    size_t count = 0;
    const SDialogLayout* layouts = DialogLayouts(&count);
    std::vector<int32_t> ids;
    for (size_t index = 0; index < count; ++index)
    {
        ids.push_back(layouts[index].dialogId);
        if (layouts[index].sharedId)
            ids.push_back(layouts[index].sharedId);
    }
    ids.push_back(4711);  // no layout: the unknown dialog
    CScreenshot shot;
    const bool screenshots = CScreenshot::CanTake();
    for (const int32_t id : ids)
    {
        SCOPED_TRACE("dialog " + std::to_string(id));
        const SDialogLayout& layout = DialogLayoutOf(id);
        std::vector<int32_t> created;
        std::map<int32_t, std::wstring> labels;
        wxSize size;
        wxPoint place;
        long style = 0;
        std::wstring title;
        CScriptedDialog dialog([&](CScriptedDialog& shown) {
            size = shown.GetSize();
            place = shown.GetPosition();
            style = shown.GetWindowStyleFlag();
            title = Text(&shown);
            for (wxWindow* child : shown.GetChildren())
            {
                created.push_back(child->GetId());
                if (wxButton* button = dynamic_cast<wxButton*>(child))
                    labels[child->GetId()] = button->GetLabelText().ToStdWstring();
                if (wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(child))
                {
                    const long multiLine = CConfigDialog::kMultiLineStyle;
                    EXPECT_EQ(field->IsMultiLine(), (field->GetWindowStyleFlag() & multiLine) == multiLine);
                }
            }
            if (screenshots)
            {
                PumpGuiFor(300);
                std::string error;
                EXPECT_TRUE(shot.Take(CWxXvfbEnvironment::DisplayName(),
                                      Root() + "/dialog" + std::to_string(id) + ".png", &error))
                    << error;
                // The dialog's face where the table puts it: its own colour over the black root.
                const SScreenColour face = shot.At(place.x + 4, place.y + size.y - 4);
                const SScreenBox box = shot.BoxOf(face, SScreenBox{0, 0, shot.Width(), shot.Height()});
                EXPECT_EQ(layout.width, box.Width());
                EXPECT_EQ(layout.height, box.Height());
                // Every button shows a line of text.
                for (wxWindow* child : shown.GetChildren())
                {
                    if (!dynamic_cast<wxButton*>(child))
                        continue;
                    const wxRect rect = child->GetScreenRect();
                    const SScreenBox inside{rect.x + 4, rect.y + 4, rect.GetRight() - 4, rect.GetBottom() - 4};
                    EXPECT_GE(shot.CountRowBands(shot.MostCommonColour(inside), inside), 1) << child->GetId();
                }
            }
            shown.m_lResult = 1000 + id;
        });
        EXPECT_EQ(1000 + id, dialog.DialogBoxParam(nullptr, id, nullptr, 0));
        EXPECT_TRUE(dialog.m_bOpenAtInit);
        EXPECT_EQ(layout.width, size.x);
        EXPECT_EQ(layout.height, size.y);
        EXPECT_EQ(CConfigDialog::kDialogStyle, style & CConfigDialog::kDialogStyle);
        EXPECT_EQ(std::wstring(layout.title), title);
        // Centred on the 1024 x 768 screen.
        EXPECT_NEAR((1024 - layout.width) / 2, place.x, 1);
        EXPECT_NEAR((768 - layout.height) / 2, place.y, 1);
        std::vector<int32_t> expected;
        for (size_t index = 0; index < layout.controlCount; ++index)
            if (!layout.controls[index].onlyDialog || layout.controls[index].onlyDialog == id)
                expected.push_back(layout.controls[index].id);
        EXPECT_EQ(expected, created);
        for (size_t index = 0; index < layout.controlCount; ++index)
        {
            const SDialogControl& control = layout.controls[index];
            if (!labels.count(control.id))
                continue;
            if (control.id == wxID_OK)
                EXPECT_EQ(L"OK", labels[control.id]);
            else if (control.id == wxID_CANCEL)
                EXPECT_EQ(L"Cancel", labels[control.id]);
            else if (control.kind == EDialogControl::ButtonById)
                EXPECT_EQ(wxStripMenuCodes(CStringMgr::GetInstance()->LoadString(control.textId)), labels[control.id]);
            else
                EXPECT_EQ(wxStripMenuCodes(control.text), labels[control.id]);
        }
        // The first message is the initialisation, with the dialog object.
        ASSERT_FALSE(dialog.m_Messages.empty());
        EXPECT_EQ(WM_INITDIALOG, dialog.m_Messages[0].message);
        EXPECT_EQ(reinterpret_cast<int64_t>(&dialog), dialog.m_Messages[0].lParam);
        EXPECT_EQ(reinterpret_cast<intptr_t>(&dialog), GetWindowLongPtr(HwndOf(&dialog), DWLP_DIALOGDATA));
    }
}

TEST_F(ConfigDialogTest, OnlyTheKeystrokeDialogHasHelpAndTheProgramFieldHasTheFocus)
{
    std::map<int32_t, bool> hasHelp;
    for (const int32_t id : {101, 182})
    {
        CScriptedDialog dialog([&](CScriptedDialog& shown) { hasHelp[id] = GetDlgItem(HwndOf(&shown), 9) != nullptr; });
        dialog.DialogBoxParam(nullptr, id, nullptr, 0);
    }
    EXPECT_TRUE(hasHelp[101]);
    EXPECT_FALSE(hasHelp[182]);

    wxWindow* focused = nullptr;
    CScriptedDialog program([&](CScriptedDialog&) {
        PumpGuiUntil([] { return wxWindow::FindFocus() != nullptr; }, 5000);
        focused = wxWindow::FindFocus();
    });
    program.DialogBoxParam(nullptr, 112 | 0x70000, nullptr, 0);
    // Built from the low 16 bits; the procedure sees the identifier as given.
    EXPECT_EQ(112 | 0x70000, program.GetDialogId());
    ASSERT_NE(nullptr, focused);
    EXPECT_EQ(1004, focused->GetId());
}

TEST_F(ConfigDialogTest, ControlsSayAtCreationWhatTheirProceduresLookUpForThem)
{
    // (dialog, control or 0 for the title, the text its procedure puts there at initialisation)
    const struct
    {
        int32_t dialog, control;
        uint32_t textId;
    } cases[] = {
        {101, 0, 98},      {101, 3, 96},      {101, 4, 15},      {101, 5, 100},     {101, 9, 95},
        {101, 1001, 99},   {101, 1222, 1223}, {101, 1002, 195},  {101, 1021, 40},   {112, 0, 27},
        {112, 1020, 27},   {112, 1001, 38},   {112, 3, 40},      {112, 1002, 195},  {112, 1021, 40},
        {113, 0, 1230},    {113, 1001, 1227}, {113, 1002, 195},  {113, 1021, 40},   {183, 0, 195},
        {183, 1019, 196},  {183, 3, 40},      {1023, 0, 241},    {1023, 1042, 242}, {1023, 1043, 243},
        {1023, 1028, 244}, {1023, 1029, 245}, {1023, 1030, 246}, {1023, 1222, 1223}, {1023, 9, 95},
        {239, 0, 233},     {239, 1039, 233},  {239, 1040, 222},  {239, 1041, 234},  {239, 1037, 235},
        {239, 1035, 232},  {1242, 0, 1251},   {1242, 1243, 1247}, {1242, 1244, 1248}, {1242, 1245, 1249},
        {1242, 264, 3},    {1242, 1277, 12},  {1254, 0, 1240},   {1254, 1255, 1256},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("dialog " + std::to_string(c.dialog) + " control " + std::to_string(c.control));
        const SDialogLayout& layout = DialogLayoutOf(c.dialog);
        ASSERT_TRUE(IsKnownDialog(c.dialog));
        const wchar_t* created = nullptr;
        if (c.control == 0)
            created = layout.title;
        for (size_t index = 0; index < layout.controlCount && !created; ++index)
            if (layout.controls[index].id == c.control)
                created = layout.controls[index].text;
        ASSERT_NE(nullptr, created);
        const std::wstring looked = CStringMgr::GetInstance()->LoadString(c.textId);
        EXPECT_FALSE(looked.empty()) << c.textId;
        EXPECT_EQ(wxStripMenuCodes(created).ToStdWstring(), looked) << c.textId;
    }
}

// ---- Events as messages ----

TEST_F(ConfigDialogTest, TheCreateProfileDialogsEventsBecomeItsMessages)
{
    CScriptedDialog dialog([](CScriptedDialog& shown) {
        for (const int32_t id : {1035, 5100, 5101})
        {
            wxCommandEvent click(wxEVT_BUTTON);
            Process(shown.FindWindow(id), click);
        }
        wxMouseEvent press = MouseEvent(wxEVT_LEFT_DOWN, true, false, false);
        Process(shown.FindWindow(1038), press);
        struct SButtons
        {
            bool left, right, middle;
        } const states[] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
        for (const SButtons& state : states)
        {
            wxMouseEvent move = MouseEvent(wxEVT_MOTION, state.left, state.right, state.middle);
            Process(&shown, move);
        }
        wxMouseEvent release = MouseEvent(wxEVT_LEFT_UP, false, false, false);
        Process(&shown, release);
        wxMouseEvent other = MouseEvent(wxEVT_RIGHT_DOWN, false, true, false);
        Process(&shown, other);
        wxMouseCaptureLostEvent lost;
        Process(&shown, lost);
        shown.Close();
    });
    dialog.DialogBoxParam(nullptr, 239, nullptr, 1);
    EXPECT_EQ(1, dialog.GetInitParam());

    std::vector<std::pair<uint32_t, uint64_t>> seen;
    for (const SMessage& record : dialog.m_Messages)
    {
        seen.push_back({record.message, record.wParam});
        if (record.message != WM_INITDIALOG)
        {
            EXPECT_EQ(0, record.lParam);
        }
    }
    const std::vector<std::pair<uint32_t, uint64_t>> expected = {
        {WM_INITDIALOG, 0}, {WM_COMMAND, 1035}, {WM_COMMAND, 5100},   {WM_COMMAND, 5101},
        {WM_COMMAND, 1038}, {WM_MOUSEMOVE, 1},  {WM_MOUSEMOVE, 2},    {WM_MOUSEMOVE, 16},
        {WM_MOUSEMOVE, 19}, {WM_LBUTTONUP, 0},  {WM_QEL_CAPTURELOST, 0}, {WM_CLOSE, 0}};
    EXPECT_EQ(expected, seen);
}

TEST_F(ConfigDialogTest, OtherDialogsSendNoMouseMessagesAndOKAndCancelDoNotEndThemBehindTheProcedure)
{
    bool shownAfterOk = false;
    CScriptedDialog dialog([&](CScriptedDialog& shown) {
        wxMouseEvent move = MouseEvent(wxEVT_MOTION, true, false, false);
        Process(&shown, move);
        for (const int32_t id : {5100, 5101})
        {
            wxCommandEvent click(wxEVT_BUTTON);
            Process(shown.FindWindow(id), click);
        }
        PumpGuiEvents();
        shownAfterOk = shown.IsModal();
        shown.m_lResult = 7;
    });
    EXPECT_EQ(7, dialog.DialogBoxParam(nullptr, 1254, nullptr, 0));
    EXPECT_TRUE(shownAfterOk);
    EXPECT_TRUE(dialog.MessagesOf(WM_MOUSEMOVE).empty());
    ASSERT_EQ(2u, dialog.MessagesOf(WM_COMMAND).size());
}

TEST_F(ConfigDialogTest, TheMouseMacroHelpButtonSendsTheHelpCommandTheKeystrokeOneItsOwnId)
{
    for (const auto& c : {std::pair<int32_t, uint64_t>{1023, 5009}, {101, 9}})
    {
        SCOPED_TRACE(c.first);
        CScriptedDialog dialog([](CScriptedDialog& shown) {
            wxCommandEvent click(wxEVT_BUTTON);
            Process(shown.FindWindow(9), click);
        });
        dialog.DialogBoxParam(nullptr, c.first, nullptr, 0);
        const std::vector<SMessage> commands = dialog.MessagesOf(WM_COMMAND);
        ASSERT_EQ(1u, commands.size());
        EXPECT_EQ(c.second, commands[0].wParam);
        EXPECT_EQ(0, commands[0].lParam);
    }
}

TEST_F(ConfigDialogTest, TheProfilesListNotifiesSelectionDeselectionAndDoubleClick)
{
    CScriptedDialog dialog([](CScriptedDialog& shown) {
        wxGenericListCtrl* list = dynamic_cast<wxGenericListCtrl*>(shown.FindWindow(1246));
        ASSERT_NE(nullptr, list);
        const SListColumn column = {0x62, 0, 200, L"Profile", 0, 0, 0};
        ASSERT_EQ(0, ListView_InsertColumn(list, 0, &column));
        for (int32_t item = 0; item < 3; ++item)
        {
            const SListItem record = {0x1, item, 0, 0, 0, L"entry", 0, 0, 0};
            ASSERT_EQ(item, ListView_InsertItem(list, &record));
        }
        wxListEvent selected(wxEVT_LIST_ITEM_SELECTED);
        selected.m_itemIndex = 2;
        Process(list, selected);
        wxListEvent deselected(wxEVT_LIST_ITEM_DESELECTED);
        deselected.m_itemIndex = 2;
        Process(list, deselected);
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED);
        activated.m_itemIndex = 1;
        Process(list, activated);
    });
    dialog.DialogBoxParam(nullptr, 1242, nullptr, 0);
    const std::vector<SMessage> notes = dialog.MessagesOf(WM_NOTIFY);
    ASSERT_EQ(3u, notes.size());
    struct SExpected
    {
        int32_t code, item;
        uint32_t newState, oldState;
    } const expected[] = {{LVN_ITEMCHANGED, 2, LVIS_SELECTED, 0}, {LVN_ITEMCHANGED, 2, 0, LVIS_SELECTED}, {NM_DBLCLK, 0, 0, 0}};
    for (size_t index = 0; index < 3; ++index)
    {
        SCOPED_TRACE(index);
        const SListViewNotify& record = notes[index].notify;
        EXPECT_EQ(0u, notes[index].wParam);
        EXPECT_EQ(expected[index].code, record.hdr.code);
        EXPECT_EQ(nullptr, record.hdr.hwndFrom);
        EXPECT_EQ(0u, record.hdr.idFrom);
        EXPECT_EQ(expected[index].newState, record.uNewState);
        EXPECT_EQ(expected[index].oldState, record.uOldState);
        EXPECT_EQ(0u, record.uChanged);
        EXPECT_EQ(0, record.lParam);
        if (record.hdr.code == LVN_ITEMCHANGED)
        {
            EXPECT_EQ(expected[index].item, record.iItem);
        }
    }
}

// ---- The procedure entry and the open-dialog list ----

TEST_F(ConfigDialogTest, AWindowWithoutADialogObjectGetsZeroAndTheListForgetsDestroyedDialogs)
{
    wxDialog plain(nullptr, wxID_ANY, "plain");
    EXPECT_EQ(0, CConfigDialog::StaticDialogProc(HwndOf(&plain), WM_COMMAND, 5100, 0));
    EXPECT_EQ(0, CConfigDialog::StaticDialogProc(nullptr, WM_COMMAND, 5100, 0));

    {
        CScriptedDialog first(nullptr);
        CScriptedDialog second(nullptr);
        first.DialogBoxParam(nullptr, 1254, nullptr, 0);
        second.DialogBoxParam(nullptr, 1254, nullptr, 0);
        EXPECT_EQ((std::vector<CConfigDialog*>{&first, &second}), m_Engine.m_OpenDialogs);
        // A second run of one object is refused.
        EXPECT_EQ(-1, first.DialogBoxParam(nullptr, 1254, nullptr, 0));
    }
    EXPECT_TRUE(m_Engine.m_OpenDialogs.empty());
}

TEST_F(ConfigDialogTest, TheInitialTextTakesUpTo81919CharactersAndNothingElse)
{
    CScriptedDialog dialog(nullptr);
    EXPECT_STREQ(L"", dialog.GetInitialText());
    const std::wstring longest(CConfigDialog::kInitialTextChars - 1, L'a');
    EXPECT_EQ(1, dialog.SetInitialText(longest.c_str()));
    EXPECT_EQ(longest, dialog.GetInitialText());
    EXPECT_EQ(1, dialog.SetInitialText(L"notepad"));
    errno = 0;
    EXPECT_EQ(0, dialog.SetInitialText(nullptr));
    EXPECT_EQ(0, errno);
    const std::wstring tooLong(CConfigDialog::kInitialTextChars, L'b');
    EXPECT_EQ(0, dialog.SetInitialText(tooLong.c_str()));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_STREQ(L"notepad", dialog.GetInitialText());
}

// ---- Services of the procedures ----

TEST_F(ConfigDialogTest, ItemTextsHelpAndMirroringWorkOnPresentControlsAndAbsentOnesAnswerNothing)
{
    bool tipShown = false;
    bool everyChildMirrored = true;
    bool dialogMirrored = false;
    std::wstring title, label;
    CScriptedDialog dialog([&](CScriptedDialog& shown) {
        EXPECT_EQ(1, shown.SetItemText(1040, L"Path"));
        EXPECT_EQ(0, shown.SetItemText(4711, L"nowhere"));
        EXPECT_EQ(0, shown.SendItemMessage(GetDlgItem(HwndOf(&shown), 4711), BM_GETCHECK, 0, 0));
        SetWindowTextFromId(HwndOf(&shown), 1);
        SetWindowTextFromId(nullptr, 1);
        title = Text(&shown);
        label = Text(shown.FindWindow(1040));
        shown.ShowItemHelp(1035, 1);
        shown.ShowItemHelp(4711, 1);
        for (wxWindow* child : shown.FindWindow(1035)->GetChildren())
            tipShown |= dynamic_cast<wxTipWindow*>(child) != nullptr;
        for (wxWindow* child : shown.FindWindow(1035)->GetChildren())
            if (wxTipWindow* tip = dynamic_cast<wxTipWindow*>(child))
                tip->Close();

        const uint16_t previous = CLocalizer::s_langIdBestLanguageMatch;
        CLocalizer::s_langIdBestLanguageMatch = kLangIdEnglishUS;
        shown.MirrorIfRTL(HwndOf(&shown));
        EXPECT_FALSE(CLocalizer::IsWindowMirrored(HwndOf(&shown)));
        CLocalizer::s_langIdBestLanguageMatch = kLangIdArabic;
        shown.MirrorIfRTL(HwndOf(&shown));
        shown.MirrorIfRTL(nullptr);
        CLocalizer::s_langIdBestLanguageMatch = previous;
        dialogMirrored = CLocalizer::IsWindowMirrored(HwndOf(&shown));
        for (wxWindow* child : shown.GetChildren())
            everyChildMirrored &= CLocalizer::IsWindowMirrored(HwndOf(child)) != 0;
    });
    dialog.DialogBoxParam(nullptr, 239, nullptr, 0);
    EXPECT_EQ(CStringMgr::GetInstance()->LoadString(1), title);
    EXPECT_EQ(L"Path", label);
    EXPECT_TRUE(tipShown);
    EXPECT_TRUE(dialogMirrored);
    EXPECT_TRUE(everyChildMirrored);
}

TEST_F(ConfigDialogTest, ButtonRoutinesDoublePlaceAndWidthUnlessNegative)
{
    wxDialog parent(nullptr, wxID_ANY, "buttons", wxPoint(0, 0), wxSize(800, 800));
    wxWindow* placed = AddDialogButton(&parent, 10, "Placed", 231, 166, 50, true, false);
    ASSERT_NE(nullptr, placed);
    EXPECT_EQ(wxPoint(462, 332), placed->GetPosition());
    EXPECT_EQ(100, placed->GetSize().x);
    EXPECT_EQ(placed, parent.GetDefaultItem());

    // A negative place goes to the toolkit unchanged, where -1 is "its own choice".
    wxButton reference(&parent, 11, "Reference", wxPoint(-1, 40), wxSize(-1, -1));
    wxWindow* negative = AddDialogButton(&parent, 12, "Negative", -1, 20, 50, false, false);
    EXPECT_EQ(reference.GetPosition().x, negative->GetPosition().x);
    EXPECT_EQ(40, negative->GetPosition().y);

    wxWindow* byId = AddDialogButtonById(&parent, 13, 1, 52);
    EXPECT_EQ(wxPoint(358, 104), byId->GetPosition());
    EXPECT_EQ(100, byId->GetSize().x);
    EXPECT_EQ(CStringMgr::GetInstance()->LoadString(1), dynamic_cast<wxButton*>(byId)->GetLabel().ToStdWstring());

    wxWindow* sized = AddSizedButtonById(&parent, 14, 1, 10, 20, 30, 15, false, false);
    EXPECT_EQ(wxRect(20, 40, 60, 30), sized->GetRect());
    EXPECT_EQ(nullptr, AddDialogButton(nullptr, 15, "none", 1, 1, 1, false, false));
}

// ---- The daemon keeps running ----

TEST_F(ConfigDialogTest, PostedMessagesAndTimersOfTheDaemonRunWhileADialogIsOpen)
{
    static bool s_bTimerRan;
    s_bTimerRan = false;
    bool served = false;
    CScriptedDialog dialog([&](CScriptedDialog&) {
        PostMessage(GetAppEventHandler(), 0x8123, 5, 6);
        SetTimer(nullptr, 77, 10, [](HWND, uint32_t, uint64_t, uint32_t) { s_bTimerRan = true; });
        served = PumpGuiUntil(
            [] {
                if (!s_bTimerRan)
                    return false;
                for (const SWndProcCall& call : CRecordingWndProc::Calls())
                    if (call.message == 0x8123 && call.wParam == 5 && call.lParam == 6)
                        return true;
                return false;
            },
            30000);
        KillTimer(nullptr, 77);
    });
    dialog.DialogBoxParam(nullptr, 183, nullptr, 0);
    EXPECT_TRUE(served);
}

// ---- The profiles dialog ----

TEST_F(ConfigDialogTest, TheProfilesDialogEndsWithOkHoweverItIsClosed)
{
    for (const int32_t way : {1277, 5101, 0})
    {
        SCOPED_TRACE(way);
        CProfilesConfigDlg dialog;
        bool openWhileShown = false;
        wxTheApp->CallAfter([&] {
            wxDialog* shown = dynamic_cast<wxDialog*>(wxWindow::FindWindowByName("ConfigDialog1242"));
            ASSERT_NE(nullptr, shown);
            openWhileShown = CRavlinEnh::s_lProfilesDialogOpen != 0;
            if (way == 1277)
            {
                wxCommandEvent click(wxEVT_BUTTON);
                Process(shown->FindWindow(way), click);
            }
            else if (way == wxID_CANCEL)
            {
                // The dialog has no Cancel button; Escape or a caller may still send the command.
                CConfigDialog::StaticDialogProc(HwndOf(shown), WM_COMMAND, way, 0);
            }
            else
            {
                shown->Close();
            }
        });
        EXPECT_EQ(wxID_OK, dialog.DialogBoxParam(nullptr, CProfilesConfigDlg::kDialogId, nullptr, 0));
        EXPECT_TRUE(openWhileShown);
        EXPECT_EQ(0, CRavlinEnh::s_lProfilesDialogOpen);
    }
}
