// The Windows-style window calls on real toolkit windows under Xvfb: menus, windows and dialogs,
// control messages, list controls, text wrapping, and the refusal of calls from other threads.
#include "WinEmu.h"

#include "WindowTestSupport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <thread>

namespace
{
enum EControlId
{
    kTextId = 101,
    kLabelId = 102,
    kCheckId = 103,
    kComboId = 104,
    kListId = 105,
    kButtonId = 106,
    kChoiceId = 107,
    kMissingId = 999,
};

// A step of a table: what it does, the call, and what it must give.
struct SCallCase
{
    const char* what;
    std::function<int64_t()> call;
    int64_t expected;
};

void RunCases(const std::vector<SCallCase>& cases)
{
    for (const SCallCase& step : cases)
        EXPECT_EQ(step.expected, step.call()) << step.what;
}

std::wstring TextOf(HWND window, int32_t capacity = 64)
{
    wchar_t buffer[64] = L"untouched";
    GetWindowText(window, buffer, capacity);
    return buffer;
}
}  // namespace

class WinEmuTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        // Ten characters of title.
        m_pDialog = new wxDialog(nullptr, wxID_ANY, "Ten chars!", wxPoint(100, 80), wxSize(500, 400));
        m_pText = new wxTextCtrl(m_pDialog, kTextId, "value", wxPoint(10, 10), wxSize(150, -1));
        m_pLabel = new wxStaticText(m_pDialog, kLabelId, "label", wxPoint(10, 60));
        m_pCheck = new wxCheckBox(m_pDialog, kCheckId, "check", wxPoint(10, 90));
        m_pCombo = new wxComboBox(m_pDialog, kComboId, "", wxPoint(10, 120));
        m_pList = new wxListBox(m_pDialog, kListId, wxPoint(10, 170), wxSize(150, 80));
        m_pButton = new wxButton(m_pDialog, kButtonId, "button", wxPoint(230, 40));
        m_pChoice = new wxChoice(m_pDialog, kChoiceId, wxPoint(230, 120));
    }

    HWND Dialog() const { return HwndOf(m_pDialog); }
    HWND Item(int id) const { return GetDlgItem(Dialog(), id); }

    wxDialog* m_pDialog = nullptr;
    wxTextCtrl* m_pText = nullptr;
    wxStaticText* m_pLabel = nullptr;
    wxCheckBox* m_pCheck = nullptr;
    wxComboBox* m_pCombo = nullptr;
    wxListBox* m_pList = nullptr;
    wxButton* m_pButton = nullptr;
    wxChoice* m_pChoice = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Menus

TEST_F(WinEmuTest, AppendMenuTakesStringSubmenuAndSeparatorFlagsOnly)
{
    wxMenu menu;
    struct SAppendCase
    {
        uint32_t flags;
        int expected;
    };
    const SAppendCase cases[] = {
        {MF_POPUP, 1}, {MF_SEPARATOR, 1}, {MF_STRING, 1}, {MF_CHECKED, 0}, {MF_POPUP | MF_CHECKED, 0}, {MF_GRAYED, 0},
    };
    for (const SAppendCase& entry : cases)
    {
        const size_t before = menu.GetMenuItemCount();
        const uintptr_t item = entry.flags & MF_POPUP ? reinterpret_cast<uintptr_t>(new wxMenu) : 40;
        EXPECT_EQ(entry.expected, AppendMenu(&menu, entry.flags, item, L"Entry")) << "flags " << entry.flags;
        EXPECT_EQ(before + entry.expected, menu.GetMenuItemCount()) << "flags " << entry.flags;
        if (!entry.expected && (entry.flags & MF_POPUP))
            delete reinterpret_cast<wxMenu*>(item);
    }
    ASSERT_EQ(3u, menu.GetMenuItemCount());
    EXPECT_TRUE(menu.FindItemByPosition(0)->IsSubMenu());
    EXPECT_EQ("Entry", menu.FindItemByPosition(0)->GetItemLabel());
    EXPECT_TRUE(menu.FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(40, menu.FindItemByPosition(2)->GetId());
    EXPECT_EQ("Entry", menu.FindItemByPosition(2)->GetItemLabel());
    // A submenu entry without a submenu, and null texts.
    EXPECT_EQ(0, AppendMenu(&menu, MF_POPUP, 0, L"None"));
    EXPECT_EQ(1, AppendMenu(&menu, MF_STRING, 41, nullptr));
    EXPECT_EQ(1, AppendMenu(&menu, MF_STRING, 42, L""));
    EXPECT_EQ("", menu.FindItem(41)->GetItemLabel().Trim());
    EXPECT_EQ("", menu.FindItem(42)->GetItemLabel().Trim());
}

TEST_F(WinEmuTest, NullMenusGiveEachCallsFailureValue)
{
    EXPECT_EQ(0, AppendMenu(nullptr, MF_STRING, 1, L"x"));
    EXPECT_EQ(-1, CheckMenuItem(nullptr, 1, MF_CHECKED));
    EXPECT_EQ(0, DestroyMenu(nullptr));
    EXPECT_EQ(-1, EnableMenuItem(nullptr, 1, MF_GRAYED));
    EXPECT_EQ(1, DestroyMenu(new wxMenu));
}

TEST_F(WinEmuTest, EnableMenuItemGraysAndEnablesByIdentifierOrPosition)
{
    wxMenu menu;
    wxMenu* submenu = new wxMenu;
    AppendMenu(&menu, MF_STRING, 10, L"Ten");
    AppendMenu(&menu, MF_POPUP, reinterpret_cast<uintptr_t>(submenu), L"More");
    AppendMenu(submenu, MF_STRING, 20, L"Twenty");
    RunCases({
        {"gray 10", [&] { return EnableMenuItem(&menu, 10, MF_GRAYED); }, 1},
        {"10 grayed", [&] { return menu.IsEnabled(10) ? 0 : 1; }, 1},
        {"enable 10", [&] { return EnableMenuItem(&menu, 10, MF_ENABLED); }, 0},
        {"10 enabled", [&] { return menu.IsEnabled(10) ? 1 : 0; }, 1},
        {"gray 20 in the submenu", [&] { return EnableMenuItem(&menu, 20, MF_GRAYED); }, 1},
        {"20 grayed", [&] { return submenu->IsEnabled(20) ? 0 : 1; }, 1},
        {"missing", [&] { return EnableMenuItem(&menu, 30, MF_GRAYED); }, -1},
        // By position: the submenu entry is the menu's second item.
        {"gray position 1", [&] { return EnableMenuItem(&menu, 1, MF_BYPOSITION | MF_GRAYED); }, 1},
        {"position 1 grayed", [&] { return menu.FindItemByPosition(1)->IsEnabled() ? 0 : 1; }, 1},
        {"position 0 again", [&] { return EnableMenuItem(&menu, 0, MF_BYPOSITION | MF_GRAYED); }, 1},
        {"position 2 missing", [&] { return EnableMenuItem(&menu, 2, MF_BYPOSITION | MF_GRAYED); }, -1},
    });
}

TEST_F(WinEmuTest, CheckMenuItemMakesAPlainItemCheckableInPlace)
{
    wxMenu menu;
    wxMenu* submenu = new wxMenu;
    AppendMenu(&menu, MF_STRING, 10, L"&Ten");
    AppendMenu(&menu, MF_STRING, 11, L"Eleven");
    AppendMenu(&menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(&menu, MF_POPUP, reinterpret_cast<uintptr_t>(submenu), L"More");
    AppendMenu(&menu, MF_STRING, 12, L"Twelve");
    AppendMenu(submenu, MF_STRING, 20, L"Twenty");
    EnableMenuItem(&menu, 11, MF_GRAYED);

    RunCases({
        {"check plain 11", [&] { return CheckMenuItem(&menu, 11, MF_CHECKED); }, 0},
        {"check 11 again", [&] { return CheckMenuItem(&menu, 11, MF_CHECKED); }, MF_CHECKED},
        {"uncheck 11", [&] { return CheckMenuItem(&menu, 11, MF_UNCHECKED); }, MF_CHECKED},
        {"uncheck 11 again", [&] { return CheckMenuItem(&menu, 11, MF_UNCHECKED); }, 0},
        {"plain 20 in the submenu", [&] { return CheckMenuItem(&menu, 20, MF_CHECKED); }, 0},
        {"separator by position", [&] { return CheckMenuItem(&menu, 2, MF_BYPOSITION | MF_CHECKED); }, -1},
        {"submenu entry by position", [&] { return CheckMenuItem(&menu, 3, MF_BYPOSITION | MF_CHECKED); }, -1},
        {"missing", [&] { return CheckMenuItem(&menu, 30, MF_CHECKED); }, -1},
        {"position 4 is 12", [&] { return CheckMenuItem(&menu, 4, MF_BYPOSITION | MF_CHECKED); }, 0},
        {"position 5 missing", [&] { return CheckMenuItem(&menu, 5, MF_BYPOSITION | MF_CHECKED); }, -1},
    });

    // Converted in place: identifier, text, position and enabled state kept.
    ASSERT_EQ(5u, menu.GetMenuItemCount());
    const wxMenuItem* eleven = menu.FindItemByPosition(1);
    EXPECT_EQ(11, eleven->GetId());
    EXPECT_EQ("Eleven", eleven->GetItemLabel());
    EXPECT_TRUE(eleven->IsCheckable());
    EXPECT_FALSE(eleven->IsChecked());
    EXPECT_FALSE(eleven->IsEnabled());
    EXPECT_EQ("&Ten", menu.FindItemByPosition(0)->GetItemLabel());
    EXPECT_FALSE(menu.FindItemByPosition(0)->IsCheckable());
    EXPECT_TRUE(menu.FindItemByPosition(4)->IsChecked());
    EXPECT_TRUE(submenu->FindItem(20)->IsChecked());
    EXPECT_TRUE(menu.FindItemByPosition(3)->IsSubMenu());
}

// ---------------------------------------------------------------------------------------------
// Windows and dialogs

TEST_F(WinEmuTest, WindowCalls)
{
    const HWND dialog = Dialog();
    const HWND text = Item(kTextId);
    const HWND button = Item(kButtonId);
    wchar_t buffer[16] = L"untouched";
    POINT point{0, 0};
    RECT rect{0, 0, 0, 0};
    // The control's screen rectangle, then its place in the dialog's client area.
    const auto offsetInDialog = [&] {
        GetWindowRect(button, &rect);
        point = POINT{rect.left, rect.top};
        ScreenToClient(dialog, &point);
        return static_cast<int64_t>(point.x) * 1000 + point.y;
    };
    RunCases({
        {"dialog item", [&] { return text == HwndOf(m_pText) ? 1 : 0; }, 1},
        {"the window itself", [&] { return GetDlgItem(dialog, m_pDialog->GetId()) == dialog ? 1 : 0; }, 1},
        {"missing item", [&] { return GetDlgItem(dialog, kMissingId) == nullptr ? 1 : 0; }, 1},
        {"parent", [&] { return GetParent(text) == dialog ? 1 : 0; }, 1},
        {"control offset while hidden", offsetInDialog, 230 * 1000 + 40},
        // Where the dialog will show.
        {"on the screen while hidden", [&] { return rect.left * 1000 + rect.top; }, 330 * 1000 + 120},
        {"control width", [&] { return rect.right - rect.left; }, m_pButton->GetSize().x},
        {"control height", [&] { return rect.bottom - rect.top; }, m_pButton->GetSize().y},
        // ShowWindow: the visibility before the call.
        {"show hidden", [&] { return ShowWindow(dialog, SW_SHOW); }, 0},
        {"shown", [&] { return m_pDialog->IsShown() ? 1 : 0; }, 1},
        {"mapped", [&] { PumpGuiEvents(); return 1; }, 1},
        {"control offset while shown", offsetInDialog, 230 * 1000 + 40},
        // Where the server put the dialog (without a window manager: the screen's corner).
        {"on the screen while shown", [&] { return wxPoint(rect.left, rect.top) == m_pDialog->ClientToScreen(wxPoint(230, 40)); }, 1},
        {"hide with 1", [&] { return ShowWindow(dialog, 1); }, 1},
        {"hidden", [&] { return m_pDialog->IsShown() ? 1 : 0; }, 0},
        {"hide again with 0", [&] { return ShowWindow(dialog, SW_HIDE); }, 0},
        {"show the button again", [&] { return ShowWindow(button, SW_SHOW); }, 1},
        // EnableWindow: 1 when it was disabled.
        {"disable enabled", [&] { return EnableWindow(text, 0); }, 0},
        {"disabled", [&] { return m_pText->IsThisEnabled() ? 1 : 0; }, 0},
        {"enable disabled", [&] { return EnableWindow(text, 1); }, 1},
        {"enable enabled", [&] { return EnableWindow(text, 7); }, 0},
        // Texts by kind: title, value, label.
        {"title", [&] { return TextOf(dialog) == L"Ten chars!"; }, 1},
        {"value", [&] { return TextOf(text) == L"value"; }, 1},
        {"label", [&] { return TextOf(Item(kLabelId)) == L"label"; }, 1},
        {"ten of title in five", [&] { return GetWindowText(dialog, buffer, 5); }, 4},
        {"four copied", [&] { return std::wstring(buffer) == L"Ten "; }, 1},
        {"capacity 1", [&] { return GetWindowText(dialog, buffer, 1); }, 0},
        {"only the zero", [&] { return buffer[0] == L'\0' && buffer[1] == L'e'; }, 1},
        {"capacity 0 writes nothing", [&] { return GetWindowText(dialog, buffer + 1, 0) + (buffer[1] == L'e'); }, 1},
        {"capacity -3 writes nothing", [&] { return GetWindowText(dialog, buffer + 1, -3) + (buffer[1] == L'e'); }, 1},
        {"null buffer", [&] { return GetWindowText(dialog, nullptr, 8); }, 0},
        {"item text", [&] { return GetDlgItemText(dialog, kLabelId, buffer, 16); }, 5},
        {"missing item text", [&] { return GetDlgItemText(dialog, kMissingId, buffer, 16); }, 0},
        {"set title", [&] { return SetWindowText(dialog, L"New title"); }, 1},
        {"title set", [&] { return m_pDialog->GetTitle() == "New title"; }, 1},
        {"set value", [&] { return SetDlgItemText(dialog, kTextId, L"typed"); }, 1},
        {"value set", [&] { return m_pText->GetValue() == "typed"; }, 1},
        {"set label to null", [&] { return SetDlgItemText(dialog, kLabelId, nullptr); }, 1},
        {"label empty", [&] { return m_pLabel->GetLabel().empty(); }, 1},
        {"set missing item", [&] { return SetDlgItemText(dialog, kMissingId, L"x"); }, 0},
        // Window data: two slots.
        {"no data yet", [&] { return GetWindowLongPtr(dialog, DWLP_DIALOGDATA); }, 0},
        {"dialog data first", [&] { return SetWindowLongPtr(dialog, DWLP_DIALOGDATA, 0x1234); }, 0},
        {"dialog data second", [&] { return SetWindowLongPtr(dialog, DWLP_DIALOGDATA, 0x5678); }, 0x1234},
        {"index 5", [&] { return SetWindowLongPtr(dialog, 5, 99); }, 0},
        {"dialog data kept", [&] { return GetWindowLongPtr(dialog, DWLP_DIALOGDATA); }, 0x5678},
        {"user data untouched", [&] { return GetWindowLongPtr(dialog, GWLP_USERDATA); }, 0},
        {"user data", [&] { return SetWindowLongPtr(dialog, GWLP_USERDATA, -7); }, 0},
        {"user data read", [&] { return GetWindowLongPtr(dialog, GWLP_USERDATA); }, -7},
        {"dialog data still", [&] { return GetWindowLongPtr(dialog, DWLP_DIALOGDATA); }, 0x5678},
        {"read index 5", [&] { return GetWindowLongPtr(dialog, 5); }, 0},
        // Geometry: -1 keeps a top-level window's width.
        {"move", [&] { return MoveWindow(dialog, 20, 30, -1, 300, 1); }, 1},
        {"width kept", [&] { return m_pDialog->GetSize().x; }, 500},
        {"height set", [&] { return m_pDialog->GetSize().y; }, 300},
        {"x", [&] { return m_pDialog->GetPosition().x; }, 20},
        {"y", [&] { return m_pDialog->GetPosition().y; }, 30},
        {"move the button", [&] { return SetWindowPos(button, HWND_TOPMOST, 5, 6, 70, 30); }, 1},
        {"button place", [&] { return m_pButton->GetPosition() == wxPoint(5, 6) && m_pButton->GetSize() == wxSize(70, 30); }, 1},
        {"focus", [&] { return SetFocus(text) == text ? 1 : 0; }, 1},
        {"check box read", [&] { return IsDlgButtonChecked(dialog, kCheckId); }, 0},
        {"check box checked", [&] { m_pCheck->SetValue(true); return IsDlgButtonChecked(dialog, kCheckId); }, 1},
        {"not a check box", [&] { return IsDlgButtonChecked(dialog, kButtonId); }, 0},
        {"not modal: hidden with the result", [&] { ShowWindow(dialog, SW_SHOW); return EndDialog(dialog, 42); }, 1},
        {"result kept", [&] { return m_pDialog->GetReturnCode(); }, 42},
        {"dialog hidden", [&] { return m_pDialog->IsShown() ? 1 : 0; }, 0},
        {"not a dialog", [&] { return EndDialog(button, 1); }, 0},
    });
}

TEST_F(WinEmuTest, NullWindowsGiveEachCallsFailureValue)
{
    RECT rect{1, 2, 3, 4};
    POINT point{5, 6};
    wchar_t buffer[4] = L"abc";
    RunCases({
        {"EndDialog", [] { return EndDialog(nullptr, 1); }, 0},
        {"EnableWindow", [] { return EnableWindow(nullptr, 1); }, 1},
        {"GetDlgItem", [] { return GetDlgItem(nullptr, 1) == nullptr; }, 1},
        {"GetParent", [] { return GetParent(nullptr) == nullptr; }, 1},
        {"GetWindowRect", [&] { return GetWindowRect(nullptr, &rect); }, 0},
        {"rect untouched", [&] { return rect.left == 1 && rect.bottom == 4; }, 1},
        {"GetWindowRect without a rectangle", [&] { return GetWindowRect(Dialog(), nullptr); }, 0},
        {"IsDlgButtonChecked", [] { return IsDlgButtonChecked(nullptr, 1); }, 0},
        {"GetWindowText", [&] { return GetWindowText(nullptr, buffer, 4); }, 0},
        {"buffer untouched", [&] { return std::wstring(buffer) == L"abc"; }, 1},
        {"GetDlgItemText", [&] { return GetDlgItemText(nullptr, 1, buffer, 4); }, 0},
        {"MoveWindow", [] { return MoveWindow(nullptr, 1, 2, 3, 4, 1); }, 0},
        {"SetWindowPos", [] { return SetWindowPos(nullptr, HWND_TOPMOST, 1, 2, 3, 4); }, 0},
        {"ScreenToClient", [&] { return ScreenToClient(nullptr, &point); }, 0},
        {"point untouched", [&] { return point.x == 5 && point.y == 6; }, 1},
        {"SetFocus", [] { return SetFocus(nullptr) == nullptr; }, 1},
        {"SetWindowText", [] { return SetWindowText(nullptr, L"x"); }, 0},
        {"SetDlgItemText", [] { return SetDlgItemText(nullptr, 1, L"x"); }, 0},
        {"ShowWindow", [] { return ShowWindow(nullptr, SW_SHOW); }, 0},
        {"SetWindowLongPtr", [] { return SetWindowLongPtr(nullptr, GWLP_USERDATA, 3); }, 0},
        {"GetWindowLongPtr", [] { return GetWindowLongPtr(nullptr, GWLP_USERDATA); }, 0},
        {"SendCtrlMessage", [] { return SendCtrlMessage(nullptr, BM_GETCHECK, 0, 0); }, 0},
        {"SendDlgItemMessage", [] { return SendDlgItemMessage(nullptr, 1, BM_GETCHECK, 0, 0); }, 0},
    });
}

// ---------------------------------------------------------------------------------------------
// Control messages

TEST_F(WinEmuTest, ControlMessages)
{
    const HWND dialog = Dialog();
    const HWND text = Item(kTextId);
    const HWND check = Item(kCheckId);
    const HWND combo = Item(kComboId);
    const HWND list = Item(kListId);
    const HWND choice = Item(kChoiceId);
    const auto send = [](HWND control, uint32_t message, uint64_t wParam, int64_t lParam) {
        return [=] { return SendCtrlMessage(control, message, wParam, lParam); };
    };
    const int64_t data = reinterpret_cast<intptr_t>(&dialog);
    const int64_t first = reinterpret_cast<intptr_t>(L"first");
    const int64_t second = reinterpret_cast<intptr_t>(L"second");
    long from = -5;
    long to = -5;
    RunCases({
        // Combo box.
        {"add to empty combo", send(combo, CB_ADDSTRING, 0, first), 0},
        {"add second", send(combo, CB_ADDSTRING, 0, second), 1},
        {"add null", send(combo, CB_ADDSTRING, 0, 0), 2},
        {"texts", [&] { return m_pCombo->GetString(1) == "second" && m_pCombo->GetString(2).empty(); }, 1},
        {"no selection", send(combo, CB_GETCURSEL, 0, 0), -1},
        {"select 1", send(combo, CB_SETCURSEL, 1, 0), 0},
        {"selected", send(combo, CB_GETCURSEL, 0, 0), 1},
        {"select missing 9", send(combo, CB_SETCURSEL, 9, 0), 0},
        {"selection kept", send(combo, CB_GETCURSEL, 0, 0), 1},
        {"set data of 1", send(combo, CB_SETITEMDATA, 1, data), 0},
        {"data of 1", send(combo, CB_GETITEMDATA, 1, 0), data},
        {"data of 0", send(combo, CB_GETITEMDATA, 0, 0), 0},
        {"data of missing 7", send(combo, CB_GETITEMDATA, 7, 0), 0},
        {"set data of missing 7", send(combo, CB_SETITEMDATA, 7, data), 0},
        {"a choice is a combo box", send(choice, CB_ADDSTRING, 0, first), 0},
        {"choice select", send(choice, CB_SETCURSEL, 0, 0), 0},
        {"choice selected", send(choice, CB_GETCURSEL, 0, 0), 0},
        // Check box.
        {"unchecked", send(check, BM_GETCHECK, 0, 0), 0},
        {"check with 1", send(check, BM_SETCHECK, 1, 0), 0},
        {"checked", send(check, BM_GETCHECK, 0, 0), 1},
        {"uncheck with 0", send(check, BM_SETCHECK, 0, 0), 0},
        {"unchecked by 0", send(check, BM_GETCHECK, 0, 0), 0},
        {"check again", send(check, BM_SETCHECK, 1, 0), 0},
        {"uncheck with 2", send(check, BM_SETCHECK, 2, 0), 0},
        {"unchecked by 2", send(check, BM_GETCHECK, 0, 0), 0},
        // Text control: select all, then a limit that cuts the value.
        {"select all", send(text, EM_SETSEL, 0, -1), 0},
        {"selection", [&] { m_pText->GetSelection(&from, &to); return from * 100 + to; }, 5},
        {"limit 3", send(text, EM_LIMITTEXT, 3, 0), 0},
        {"value cut", [&] { return m_pText->GetValue() == "val"; }, 1},
        // List box.
        {"add a", send(list, LB_ADDSTRING, 0, first), 0},
        {"add b", send(list, LB_ADDSTRING, 0, second), 1},
        {"count 2", send(list, LB_GETCOUNT, 0, 0), 2},
        {"list no selection", send(list, LB_GETCURSEL, 0, 0), -1},
        {"list select 1", send(list, LB_SETCURSEL, 1, 0), 0},
        {"list selected", send(list, LB_GETCURSEL, 0, 0), 1},
        {"list select missing", send(list, LB_SETCURSEL, 4, 0), 0},
        {"list selection kept", send(list, LB_GETCURSEL, 0, 0), 1},
        {"delete missing", send(list, LB_DELETESTRING, 4, 0), 0},
        {"count still 2", send(list, LB_GETCOUNT, 0, 0), 2},
        {"delete 0", send(list, LB_DELETESTRING, 0, 0), 0},
        {"count 1", send(list, LB_GETCOUNT, 0, 0), 1},
        {"left item", [&] { return m_pList->GetString(0) == "second"; }, 1},
        // Another kind of control than the message's: nothing done.
        {"get check of a text", send(text, BM_GETCHECK, 0, 0), 0},
        {"set check of a combo", send(combo, BM_SETCHECK, 1, 0), 0},
        {"list add to a combo", send(combo, LB_ADDSTRING, 0, first), 0},
        {"combo still 3", [&] { return m_pCombo->GetCount(); }, 3},
        {"combo add to a list", send(list, CB_ADDSTRING, 0, first), 0},
        {"list count to a combo", send(combo, LB_GETCOUNT, 0, 0), 0},
        {"list still 1", [&] { return m_pList->GetCount(); }, 1},
        {"limit a check box", send(check, EM_LIMITTEXT, 1, 0), 0},
        {"check label whole", [&] { return m_pCheck->GetLabel() == "check"; }, 1},
        // Unknown messages, missing items.
        {"unknown", send(text, 0x9999, 1, 1), 0},
        {"through the dialog", [&] { return SendDlgItemMessage(dialog, kComboId, CB_GETCURSEL, 0, 0); }, 1},
        {"missing item", [&] { return SendDlgItemMessage(dialog, kMissingId, CB_GETCURSEL, 0, 0); }, 0},
    });
}

TEST_F(WinEmuTest, AMultiLineFieldKeepsToItsLimitOnceTheChangeIsDone)
{
    wxTextCtrl* field = new wxTextCtrl(m_pDialog, 108, "", wxPoint(230, 200), wxSize(200, 60), wxTE_MULTILINE);
    EXPECT_EQ(0, SendCtrlMessage(HwndOf(field), EM_LIMITTEXT, 5, 0));
    field->AppendText("0123456789");
    EXPECT_TRUE(PumpGuiUntil([&] { return field->GetValue() == "01234"; }, 5000)) << field->GetValue();
    // Without a limit the text grows again.
    EXPECT_EQ(0, SendCtrlMessage(HwndOf(field), EM_LIMITTEXT, 0, 0));
    field->AppendText("56789");
    PumpGuiEvents();
    EXPECT_EQ("0123456789", field->GetValue());
}

// ---------------------------------------------------------------------------------------------
// List controls

TEST_F(WinEmuTest, ListControlFilledFromRecords)
{
    wxGenericListCtrl* list = new wxGenericListCtrl(m_pDialog, wxID_ANY, wxPoint(10, 260), wxSize(300, 100), wxLC_REPORT);
    const SListColumn columns[] = {
        {0x62, 0, 120, L"Name", 0, 0, 0},
        {0x62, 0, 80, L"Size", 0, 0, 0},
    };
    EXPECT_EQ(0, ListView_InsertColumn(list, 0, &columns[0]));
    EXPECT_EQ(1, ListView_InsertColumn(list, 1, &columns[1]));
    EXPECT_EQ(-1, ListView_InsertColumn(list, 2, nullptr));
    ASSERT_EQ(2, list->GetColumnCount());
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
    ASSERT_TRUE(list->GetColumn(0, column));
    EXPECT_EQ("Name", column.GetText());
    EXPECT_EQ(120, column.GetWidth());

    const SListItem items[] = {
        {0x62, 0, 0, 0, 0, L"Hello", 0, 0, 0},
        {0x62, 1, 0, 0, 0, L"World", 0, 0, 0},
        {0x62, 0, 3, 0, 0, L"First", 0, 0, 0},
    };
    EXPECT_EQ(0, ListView_InsertItem(list, &items[0]));
    EXPECT_EQ(1, ListView_InsertItem(list, &items[1]));
    EXPECT_EQ(0, ListView_InsertItem(list, &items[2]));
    const SListItem negative{0x62, -1, 0, 0, 0, L"No", 0, 0, 0};
    EXPECT_EQ(-1, ListView_InsertItem(list, &negative));
    EXPECT_EQ(-1, ListView_InsertItem(list, nullptr));
    EXPECT_EQ(3, ListView_GetItemCount(list));

    struct STextCase
    {
        int32_t item;
        int32_t capacity;
        const wchar_t* expected;
    };
    const STextCase texts[] = {
        {0, 16, L"First"}, {1, 16, L"Hello"}, {2, 4, L"Wor"}, {2, 1, L""}, {2, 0, L"keep"}, {2, -1, L"keep"}, {7, 16, L"keep"},
    };
    for (const STextCase& entry : texts)
    {
        wchar_t buffer[16] = L"keep";
        ListView_GetItemText(list, entry.item, 0, buffer, entry.capacity);
        EXPECT_EQ(std::wstring(entry.expected), buffer) << "item " << entry.item << " capacity " << entry.capacity;
    }

    const uint32_t selected = wxLIST_STATE_SELECTED;
    const uint32_t focused = wxLIST_STATE_FOCUSED;
    ListView_SetItemState(list, 1, selected | focused, selected | focused);
    EXPECT_EQ(selected | focused, ListView_GetItemState(list, 1, selected | focused));
    EXPECT_EQ(selected, ListView_GetItemState(list, 1, selected));
    EXPECT_EQ(0u, ListView_GetItemState(list, 0, selected | focused));
    ListView_SetItemState(list, 1, 0, selected);
    EXPECT_EQ(focused, ListView_GetItemState(list, 1, selected | focused));
    EXPECT_EQ(0u, ListView_GetItemState(list, 9, selected));
    ListView_SetItemState(list, 9, selected, selected);

    EXPECT_EQ(1, ListView_DeleteAllItems(list));
    EXPECT_EQ(0, ListView_GetItemCount(list));

    // Columns need the report view; no list gives the failure values.
    wxGenericListCtrl* icons = new wxGenericListCtrl(m_pDialog, wxID_ANY, wxPoint(10, 370), wxSize(100, 20), wxLC_ICON);
    EXPECT_EQ(-1, ListView_InsertColumn(icons, 0, &columns[0]));
    EXPECT_EQ(-1, ListView_InsertColumn(nullptr, 0, &columns[0]));
    EXPECT_EQ(-1, ListView_InsertItem(nullptr, &items[0]));
    EXPECT_EQ(0, ListView_GetItemCount(nullptr));
    EXPECT_EQ(0, ListView_DeleteAllItems(nullptr));
    EXPECT_EQ(0u, ListView_GetItemState(nullptr, 0, selected));
    ListView_SetItemState(nullptr, 0, selected, selected);
    wchar_t buffer[4] = L"abc";
    ListView_GetItemText(nullptr, 0, 0, buffer, 4);
    EXPECT_EQ(std::wstring(L"abc"), buffer);
}

// ---------------------------------------------------------------------------------------------
// Text wrapping, measured in a monospaced font: widths are whole characters.

TEST_F(WinEmuTest, WrapTextToWidth)
{
    m_pLabel->SetFont(MonospacedFont());
    const int character = CharacterWidth(m_pLabel);
    ASSERT_GT(character, 0);
    int tenWide = 0;
    int high = 0;
    m_pLabel->GetTextExtent("MiMiMiMiMi", &tenWide, &high);
    ASSERT_EQ(10 * character, tenWide) << "the test font is not monospaced";

    struct SWrapCase
    {
        const wchar_t* text;
        double characters;  // width in characters
        const wchar_t* expected;
    };
    const SWrapCase cases[] = {
        {L"short text", 20, L"short text"},
        {L"short text", 10, L"short text"},
        {L"hello world", 8, L"hello\nworld"},
        {L"aaa bbb ccc", 7, L"aaa bbb\nccc"},
        // Two spaces after a sentence: no letter goes.
        {L"ab  cd ef", 5, L"ab \ncd ef"},
        {L"ab.  Cd", 4, L"ab. \nCd"},
        // A word wider than the line keeps one character fewer than fits.
        {L"abcdefghij", 4, L"abc\ndef\nghij"},
        {L"xx abcdefghij", 4, L"xx\nabc\ndef\nghij"},
        // The mnemonic leaves while measuring and returns before its letter.
        {L"&Save file", 4, L"&Save\nfile"},
        {L"one &two", 4, L"one\n&two"},
        {L"abc&defgh", 4, L"abc\n&def\ngh"},
        {L"abcd&efgh", 4, L"abc\nd&ef\ngh"},
        {L"a&bc", 2, L"a\n&bc"},
        // Only a doubled ampersand: both stay and are measured.
        {L"save && exit", 6, L"save\n&&\nexit"},
        {L"x&&y", 4, L"x&&y"},
        // Narrower than two characters: one character a line, and the wrapping ends.
        {L"abc", 1.5, L"a\nb\nc"},
        {L"ab cd", 0.5, L"a\nb\nc\nd"},
        {L"ab", 0, L"a\nb"},
    };
    for (const SWrapCase& entry : cases)
    {
        wxString text(entry.text);
        WrapTextToWidth(HwndOf(m_pLabel), text, static_cast<uint32_t>(entry.characters * character));
        EXPECT_EQ(wxString(entry.expected), text) << "\"" << entry.text << "\" in " << entry.characters;
    }

    wxString untouched(L"hello world");
    WrapTextToWidth(nullptr, untouched, 1);
    EXPECT_EQ("hello world", untouched);
}

// ---------------------------------------------------------------------------------------------
// Other threads

TEST_F(WinEmuTest, CallsFromAnotherThreadAreRefusedWithALine)
{
    m_pDialog->Show();
    wxMenu menu;
    AppendMenu(&menu, MF_STRING, 10, L"Ten");
    const HWND check = Item(kCheckId);
    std::vector<int64_t> results;
    testing::internal::CaptureStderr();
    std::thread other([&] {
        results = {
            ShowWindow(Dialog(), SW_HIDE),
            EnableWindow(Dialog(), 0),
            SetWindowText(Dialog(), L"other"),
            SendCtrlMessage(check, BM_SETCHECK, 1, 0),
            AppendMenu(&menu, MF_STRING, 11, L"Eleven"),
            CheckMenuItem(&menu, 10, MF_CHECKED),
            SetWindowLongPtr(Dialog(), GWLP_USERDATA, 5),
        };
    });
    other.join();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ((std::vector<int64_t>{0, 1, 0, 0, 0, -1, 0}), results);
    EXPECT_NE(std::string::npos, log.find("ShowWindow called outside the GUI thread")) << log;
    EXPECT_TRUE(m_pDialog->IsShown());
    EXPECT_TRUE(m_pDialog->IsThisEnabled());
    EXPECT_EQ("Ten chars!", m_pDialog->GetTitle());
    EXPECT_FALSE(m_pCheck->GetValue());
    EXPECT_EQ(1u, menu.GetMenuItemCount());
    EXPECT_EQ(0, GetWindowLongPtr(Dialog(), GWLP_USERDATA));
}
