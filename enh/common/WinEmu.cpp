#include "WinEmu.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/toplevel.h>
#include <wx/validate.h>

#include <algorithm>
#include <cstdio>

int IsOnGuiThread(const char* call)
{
    if (wxIsMainThread())
        return 1;
    std::fprintf(stderr, "Qelvaro window emulation: %s called outside the GUI thread; nothing done\n", call);
    return 0;
}

// A null handle and a call from another thread both give the failure value.
#define QEL_GUI_CALL(handle, failure)                       \
    do                                                      \
    {                                                       \
        if (!(handle) || !IsOnGuiThread(__func__))          \
            return failure;                                 \
    } while (0)

namespace
{
wxString TextOrEmpty(const wchar_t* text)
{
    return text ? wxString(text) : wxString();
}

// Copies at most capacity - 1 characters and a zero; the number copied.
int CopyText(const wxString& text, wchar_t* buffer, int32_t capacity)
{
    const std::wstring wide = text.ToStdWstring();
    const size_t count = std::min(wide.size(), static_cast<size_t>(capacity - 1));
    std::copy(wide.begin(), wide.begin() + count, buffer);
    buffer[count] = L'\0';
    return static_cast<int>(count);
}

// The item the call means: by identifier in the menu and its submenus, or by position among the
// menu's own items.
wxMenuItem* FindMenuItem(wxMenu* menu, uint32_t item, uint32_t flags)
{
    if (flags & MF_BYPOSITION)
        return item < menu->GetMenuItemCount() ? menu->FindItemByPosition(item) : nullptr;
    const int id = MenuItemIdOf(item);
    return id == -1 ? nullptr : menu->FindItem(id);
}

// Position of the item among its menu's own items.
size_t PositionInMenu(wxMenu* menu, wxMenuItem* item)
{
    const wxMenuItemList& items = menu->GetMenuItems();
    size_t position = 0;
    for (auto node = items.GetFirst(); node && node->GetData() != item; node = node->GetNext())
        ++position;
    return position;
}

// A check item in the place of a normal one: same identifier, text, help and enabled state.
wxMenuItem* MakeCheckable(wxMenuItem* item)
{
    wxMenu* menu = item->GetMenu();
    const size_t position = PositionInMenu(menu, item);
    const bool enabled = item->IsEnabled();
    wxMenuItem* replacement =
        new wxMenuItem(menu, item->GetId(), item->GetItemLabel(), item->GetHelp(), wxITEM_CHECK);
    menu->Destroy(item);
    menu->Insert(position, replacement);
    replacement->Enable(enabled);
    return replacement;
}

// The toolkit takes an empty label for a stock item's: an empty text shows as a blank.
wxString MenuLabel(const wchar_t* text)
{
    return text && *text ? wxString(text) : wxString(L" ");
}

// Controls are told apart with the language's cast: the toolkit's cast macro casts the pointer
// down before it checks the class, which is undefined for a window of another class.
bool IsTextControl(wxWindow* window)
{
    return dynamic_cast<wxTextCtrl*>(window) != nullptr;
}

wxCheckBox* CheckBoxOf(wxWindow* window)
{
    return dynamic_cast<wxCheckBox*>(window);
}

// Combo boxes: the toolkit's combo box and its choice control (which the combo box is on GTK).
wxItemContainer* ComboBoxItems(wxWindow* window)
{
    if (wxComboBox* combo = dynamic_cast<wxComboBox*>(window))
        return combo;
    if (wxChoice* choice = dynamic_cast<wxChoice*>(window))
        return choice;
    return nullptr;
}

bool IsItemIndex(const wxItemContainer* items, int64_t index)
{
    return index >= 0 && index < static_cast<int64_t>(items->GetCount());
}

// The untyped data slot of an item; a container that keeps data objects has none.
bool HasItemDataSlot(const wxItemContainer* items)
{
    return !items->HasClientObjectData();
}

// Add string: the text in lParam (null: empty) appended; the new item's index.
int64_t AddItem(wxItemContainer* items, int64_t lParam)
{
    return items->Append(TextOrEmpty(reinterpret_cast<const wchar_t*>(lParam)));
}

// Set selection: an item, or -1 for none; a missing item changes nothing.
int64_t SelectItem(wxItemContainer* items, int64_t index)
{
    if (index == wxNOT_FOUND || IsItemIndex(items, index))
        items->SetSelection(static_cast<int>(index));
    return 0;
}

// GTK keeps no length limit for multi-line fields (asking for one asserts): a validator of the
// field, which sees the field's events first, cuts the text back to the limit after a change. The
// cut waits for the change to finish: GTK's insertion still holds its place in the text.
class CMultiLineLimit : public wxValidator
{
public:
    explicit CMultiLineLimit(unsigned long limit) : m_ulLimit(limit) { Bind(wxEVT_TEXT, &CMultiLineLimit::OnText, this); }
    CMultiLineLimit(const CMultiLineLimit& other) : wxValidator(), m_ulLimit(other.m_ulLimit)
    {
        Copy(other);
        Bind(wxEVT_TEXT, &CMultiLineLimit::OnText, this);
    }
    wxObject* Clone() const override { return new CMultiLineLimit(*this); }
    bool Validate(wxWindow*) override { return true; }
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

private:
    void OnText(wxCommandEvent& event)
    {
        wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(GetWindow());
        if (text && text->GetValue().length() > m_ulLimit)
        {
            // Queued on the field itself, so that it goes with the field.
            const unsigned long limit = m_ulLimit;
            text->CallAfter([text, limit] {
                if (text->GetValue().length() <= limit)
                    return;
                const long point = text->GetInsertionPoint();
                text->ChangeValue(text->GetValue().Left(limit));
                text->SetInsertionPoint(std::min<long>(point, static_cast<long>(limit)));
            });
        }
        event.Skip();
    }

    unsigned long m_ulLimit;
};

int64_t SendTextControlMessage(wxTextCtrl* text, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const int32_t first = static_cast<int32_t>(wParam);
    switch (message)
    {
    case EM_SETSEL:
    {
        // -1 as the end means the end of the text; -1 as the start removes the selection.
        const int32_t last = static_cast<int32_t>(lParam);
        if (first == -1)
            text->SelectNone();
        else
            text->SetSelection(first, last == -1 ? text->GetLastPosition() : last);
        return 0;
    }
    case EM_LIMITTEXT:
        if (text->IsMultiLine() && first > 0)
            text->SetValidator(CMultiLineLimit(static_cast<unsigned long>(first)));
        else if (text->IsMultiLine())
            text->SetValidator(wxDefaultValidator);
        else
            text->SetMaxLength(first > 0 ? static_cast<unsigned long>(first) : 0);
        return 0;
    }
    return 0;
}

int64_t SendCheckBoxMessage(wxCheckBox* box, uint32_t message, uint64_t wParam)
{
    switch (message)
    {
    case BM_GETCHECK:
        return box->GetValue() ? 1 : 0;
    case BM_SETCHECK:
        box->SetValue(wParam == 1);
        return 0;
    }
    return 0;
}

int64_t SendComboBoxMessage(wxItemContainer* items, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const int64_t index = static_cast<int32_t>(wParam);
    switch (message)
    {
    case CB_ADDSTRING:
        return AddItem(items, lParam);
    case CB_GETCURSEL:
        return items->GetSelection();
    case CB_SETCURSEL:
        return SelectItem(items, index);
    case CB_GETITEMDATA:
        if (IsItemIndex(items, index) && items->HasClientUntypedData())
            return reinterpret_cast<intptr_t>(items->GetClientData(static_cast<unsigned>(index)));
        return 0;
    case CB_SETITEMDATA:
        if (IsItemIndex(items, index) && HasItemDataSlot(items))
            items->SetClientData(static_cast<unsigned>(index), reinterpret_cast<void*>(lParam));
        return 0;
    }
    return 0;
}

int64_t SendListBoxMessage(wxListBox* list, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const int64_t index = static_cast<int32_t>(wParam);
    switch (message)
    {
    case LB_ADDSTRING:
        return AddItem(list, lParam);
    case LB_DELETESTRING:
        if (IsItemIndex(list, index))
            list->Delete(static_cast<unsigned>(index));
        return 0;
    case LB_SETCURSEL:
        return SelectItem(list, index);
    case LB_GETCURSEL:
        if (list->HasMultipleSelection())
        {
            wxArrayInt selected;
            return list->GetSelections(selected) > 0 ? selected[0] : wxNOT_FOUND;
        }
        return list->GetSelection();
    case LB_GETCOUNT:
        return list->GetCount();
    }
    return 0;
}

bool IsListItem(wxGenericListCtrl* list, int32_t item)
{
    return item >= 0 && item < list->GetItemCount();
}

// Screen position of the window's client origin. The toolkit converts only inside a shown top-level
// window; for a hidden one the positions of the window and its ancestors are added up, so that
// both conversions agree whether or not the window is shown.
wxPoint ClientOriginOnScreen(wxWindow* window)
{
    wxWindow* top = wxGetTopLevelParent(window);
    if (top && top->IsShown())
        return window->ClientToScreen(wxPoint(0, 0));
    const wxPoint own = window->GetPosition() + window->GetClientAreaOrigin();
    if (window->IsTopLevel() || !window->GetParent())
        return own;
    return ClientOriginOnScreen(window->GetParent()) + own;
}

// Width of the text in the window's font.
int TextWidth(wxWindow* window, const wxString& text)
{
    int width = 0;
    int height = 0;
    window->GetTextExtent(text, &width, &height);
    return width;
}
}  // namespace

// ---- Menus ----

int AppendMenu(wxMenu* menu, uint32_t flags, uintptr_t item, const wchar_t* text)
{
    QEL_GUI_CALL(menu, 0);
    switch (flags)
    {
    case MF_POPUP:
        if (!item)
            return 0;
        menu->Append(wxID_ANY, MenuLabel(text), reinterpret_cast<wxMenu*>(item), wxString());
        return 1;
    case MF_SEPARATOR:
        menu->AppendSeparator();
        return 1;
    case MF_STRING:
    {
        const int id = MenuItemIdOf(static_cast<uint32_t>(item));
        if (id == -1 || item > 0xFFFF)
            return 0;
        menu->Append(id, MenuLabel(text));
        return 1;
    }
    }
    return 0;
}

int MenuItemIdOf(uint32_t command)
{
    if (command < 0x7FFF)
        return static_cast<int>(command);
    if (command > 0xFFFF)
        return -1;
    const int id = static_cast<int16_t>(static_cast<uint16_t>(command));
    return id >= wxID_AUTO_LOWEST && id <= wxID_AUTO_HIGHEST ? id : -1;
}

uint32_t CommandIdOf(int menuItemId)
{
    return menuItemId >= 0 ? static_cast<uint32_t>(menuItemId) : static_cast<uint16_t>(menuItemId);
}

int CheckMenuItem(wxMenu* menu, uint32_t item, uint32_t flags)
{
    QEL_GUI_CALL(menu, -1);
    wxMenuItem* found = FindMenuItem(menu, item, flags);
    if (!found || found->IsSeparator() || found->IsSubMenu())
        return -1;
    if (!found->IsCheckable())
        found = MakeCheckable(found);
    const int before = found->IsChecked() ? MF_CHECKED : 0;
    found->Check((flags & MF_CHECKED) != 0);
    return before;
}

int DestroyMenu(wxMenu* menu)
{
    QEL_GUI_CALL(menu, 0);
    delete menu;
    return 1;
}

int EnableMenuItem(wxMenu* menu, uint32_t item, uint32_t flags)
{
    QEL_GUI_CALL(menu, -1);
    wxMenuItem* found = FindMenuItem(menu, item, flags);
    if (!found)
        return -1;
    const int before = found->IsEnabled() ? 1 : 0;
    found->Enable((flags & MF_GRAYED) == 0);
    return before;
}

// ---- Windows and dialogs ----

int EndDialog(HWND dialog, int32_t result)
{
    QEL_GUI_CALL(dialog, 0);
    wxDialog* window = dynamic_cast<wxDialog*>(WindowOf(dialog));
    if (!window)
        return 0;
    if (window->IsModal())
    {
        window->EndModal(result);
    }
    else
    {
        window->SetReturnCode(result);
        window->Hide();
    }
    return 1;
}

int EnableWindow(HWND window, int32_t enable)
{
    QEL_GUI_CALL(window, 1);
    wxWindow* target = WindowOf(window);
    const int wasDisabled = target->IsThisEnabled() ? 0 : 1;
    target->Enable(enable != 0);
    return wasDisabled;
}

HWND GetDlgItem(HWND window, int32_t identifier)
{
    QEL_GUI_CALL(window, nullptr);
    return HwndOf(WindowOf(window)->FindWindow(identifier));
}

HWND GetParent(HWND window)
{
    QEL_GUI_CALL(window, nullptr);
    return HwndOf(WindowOf(window)->GetParent());
}

int GetWindowRect(HWND window, RECT* rect)
{
    QEL_GUI_CALL(window, 0);
    if (!rect)
        return 0;
    wxWindow* target = WindowOf(window);
    wxPoint position = target->GetPosition();
    if (!target->IsTopLevel() && target->GetParent())
        position += ClientOriginOnScreen(target->GetParent());
    const wxSize size = target->GetSize();
    rect->left = position.x;
    rect->top = position.y;
    rect->right = position.x + size.x;
    rect->bottom = position.y + size.y;
    return 1;
}

int IsDlgButtonChecked(HWND dialog, int32_t identifier)
{
    QEL_GUI_CALL(dialog, 0);
    wxCheckBox* box = CheckBoxOf(WindowOf(GetDlgItem(dialog, identifier)));
    return box && box->GetValue() ? 1 : 0;
}

int GetWindowText(HWND window, wchar_t* buffer, int32_t capacity)
{
    QEL_GUI_CALL(window, 0);
    if (!buffer || capacity < 1)
        return 0;
    wxWindow* target = WindowOf(window);
    if (wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(target))
        return CopyText(top->GetTitle(), buffer, capacity);
    if (wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(target))
        return CopyText(text->GetValue(), buffer, capacity);
    return CopyText(target->GetLabel(), buffer, capacity);
}

int GetDlgItemText(HWND dialog, int32_t identifier, wchar_t* buffer, int32_t capacity)
{
    QEL_GUI_CALL(dialog, 0);
    return GetWindowText(GetDlgItem(dialog, identifier), buffer, capacity);
}

int MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, int32_t repaint)
{
    QEL_GUI_CALL(window, 0);
    wxWindow* target = WindowOf(window);
    target->SetSize(x, y, width, height, wxSIZE_AUTO);
    if (repaint)
        target->Refresh(true);
    return 1;
}

int SetWindowPos(HWND window, intptr_t insertAfter, int32_t x, int32_t y, int32_t width, int32_t height)
{
    QEL_GUI_CALL(window, 0);
    WindowOf(window)->SetSize(x, y, width, height, wxSIZE_AUTO);
    if (insertAfter == HWND_TOPMOST)
        WindowOf(window)->Raise();
    return 1;
}

int ScreenToClient(HWND window, POINT* point)
{
    QEL_GUI_CALL(window, 0);
    if (!point)
        return 0;
    const wxPoint client = wxPoint(point->x, point->y) - ClientOriginOnScreen(WindowOf(window));
    point->x = client.x;
    point->y = client.y;
    return 1;
}

HWND SetFocus(HWND window)
{
    QEL_GUI_CALL(window, nullptr);
    WindowOf(window)->SetFocus();
    return window;
}

int SetWindowText(HWND window, const wchar_t* text)
{
    QEL_GUI_CALL(window, 0);
    wxWindow* target = WindowOf(window);
    if (wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(target))
        top->SetTitle(TextOrEmpty(text));
    else if (wxTextCtrl* control = dynamic_cast<wxTextCtrl*>(target))
        control->SetValue(TextOrEmpty(text));
    else
        target->SetLabel(TextOrEmpty(text));
    return 1;
}

int SetDlgItemText(HWND dialog, int32_t identifier, const wchar_t* text)
{
    QEL_GUI_CALL(dialog, 0);
    return SetWindowText(GetDlgItem(dialog, identifier), text);
}

int ShowWindow(HWND window, int32_t command)
{
    QEL_GUI_CALL(window, 0);
    wxWindow* target = WindowOf(window);
    const int wasShown = target->IsShown() ? 1 : 0;
    target->Show(command == SW_SHOW);
    return wasShown;
}

intptr_t SetWindowLongPtr(HWND window, int32_t index, intptr_t value)
{
    QEL_GUI_CALL(window, 0);
    if (index != GWLP_USERDATA && index != DWLP_DIALOGDATA)
        return 0;
    wxWindow* target = WindowOf(window);
    const CLongPtrData* current = dynamic_cast<CLongPtrData*>(target->GetClientObject());
    CLongPtrData* next = current ? new CLongPtrData(*current) : new CLongPtrData;
    intptr_t& slot = index == GWLP_USERDATA ? next->m_UserData : next->m_DialogData;
    const intptr_t previous = slot;
    slot = value;
    // The window deletes the object it held.
    target->SetClientObject(next);
    return previous;
}

intptr_t GetWindowLongPtr(HWND window, int32_t index)
{
    QEL_GUI_CALL(window, 0);
    const CLongPtrData* data = dynamic_cast<CLongPtrData*>(WindowOf(window)->GetClientObject());
    if (!data)
        return 0;
    if (index == GWLP_USERDATA)
        return data->m_UserData;
    if (index == DWLP_DIALOGDATA)
        return data->m_DialogData;
    return 0;
}

// ---- List controls ----

int ListView_DeleteAllItems(wxGenericListCtrl* list)
{
    QEL_GUI_CALL(list, 0);
    return list->DeleteAllItems() ? 1 : 0;
}

int ListView_GetItemCount(wxGenericListCtrl* list)
{
    QEL_GUI_CALL(list, 0);
    return list->GetItemCount();
}

uint32_t ListView_GetItemState(wxGenericListCtrl* list, int32_t item, uint32_t mask)
{
    QEL_GUI_CALL(list, 0);
    if (!IsListItem(list, item))
        return 0;
    return static_cast<uint32_t>(list->GetItemState(item, mask)) & mask;
}

void ListView_GetItemText(wxGenericListCtrl* list, int32_t item, int32_t /*subItem*/, wchar_t* buffer, int32_t capacity)
{
    QEL_GUI_CALL(list, );
    if (!buffer || capacity < 1 || !IsListItem(list, item))
        return;
    CopyText(list->GetItemText(item, 0), buffer, capacity);
}

int ListView_InsertColumn(wxGenericListCtrl* list, int32_t column, const SListColumn* record)
{
    QEL_GUI_CALL(list, -1);
    if (!record || !list->InReportView() || column < 0)
        return -1;
    wxListItem info;
    info.SetMask(record->mask);
    info.SetAlign(static_cast<wxListColumnFormat>(record->format));
    info.SetWidth(record->width);
    info.SetText(TextOrEmpty(record->text));
    info.SetImage(record->image);
    return static_cast<int>(list->InsertColumn(column, info));
}

int ListView_InsertItem(wxGenericListCtrl* list, const SListItem* record)
{
    QEL_GUI_CALL(list, -1);
    if (!record || record->item < 0 || list->IsVirtual())
        return -1;
    wxListItem info;
    info.SetMask(record->mask);
    info.SetId(record->item);
    info.SetState(record->state);
    info.SetStateMask(record->stateMask);
    info.SetText(TextOrEmpty(record->text));
    info.SetImage(record->image);
    return static_cast<int>(list->InsertItem(info));
}

void ListView_SetItemState(wxGenericListCtrl* list, int32_t item, uint32_t state, uint32_t mask)
{
    QEL_GUI_CALL(list, );
    if (item != -1 && !IsListItem(list, item))
        return;
    list->SetItemState(item, state, mask);
}

// ---- Control messages ----

int64_t SendCtrlMessage(HWND control, uint32_t message, uint64_t wParam, int64_t lParam)
{
    QEL_GUI_CALL(control, 0);
    wxWindow* target = WindowOf(control);
    switch (message)
    {
    case EM_SETSEL:
    case EM_LIMITTEXT:
        return IsTextControl(target) ? SendTextControlMessage(dynamic_cast<wxTextCtrl*>(target), message, wParam, lParam) : 0;
    case BM_GETCHECK:
    case BM_SETCHECK:
        return CheckBoxOf(target) ? SendCheckBoxMessage(CheckBoxOf(target), message, wParam) : 0;
    case CB_ADDSTRING:
    case CB_GETCURSEL:
    case CB_SETCURSEL:
    case CB_GETITEMDATA:
    case CB_SETITEMDATA:
        return ComboBoxItems(target) ? SendComboBoxMessage(ComboBoxItems(target), message, wParam, lParam) : 0;
    case LB_ADDSTRING:
    case LB_DELETESTRING:
    case LB_SETCURSEL:
    case LB_GETCURSEL:
    case LB_GETCOUNT:
    {
        wxListBox* list = dynamic_cast<wxListBox*>(target);
        return list ? SendListBoxMessage(list, message, wParam, lParam) : 0;
    }
    }
    return 0;
}

int64_t SendDlgItemMessage(HWND dialog, int32_t identifier, uint32_t message, uint64_t wParam, int64_t lParam)
{
    QEL_GUI_CALL(dialog, 0);
    return SendCtrlMessage(GetDlgItem(dialog, identifier), message, wParam, lParam);
}

// ---- Text wrapping ----

void WrapTextToWidth(HWND window, wxString& text, uint32_t width)
{
    QEL_GUI_CALL(window, );
    // The mnemonic marker takes no room on screen: measure without it, put it back afterwards.
    size_t ampersand = text.find(L'&');
    if (ampersand != wxString::npos && ampersand + 1 < text.length() && text[ampersand + 1] == L'&')
        ampersand = text.find(L'&', ampersand + 2);
    if (ampersand != wxString::npos)
        text.erase(ampersand, 1);
    if (TextWidth(WindowOf(window), text) > static_cast<int64_t>(width))
        WrapTextFrom(window, text, 0, 0, width, ampersand);
    if (ampersand != wxString::npos)
        text.insert(ampersand, 1, L'&');
}

void WrapTextFrom(HWND window, wxString& text, size_t lineStart, size_t consumed, uint32_t width,
                  size_t& ampersandPosition)
{
    QEL_GUI_CALL(window, );
    wxWindow* measure = WindowOf(window);
    const int64_t limit = width;
    size_t start = lineStart;
    size_t fitting = consumed;
    // Each pass either consumes a word of the line, ends a line or ends the text: a line always
    // keeps at least one character, so the text is wrapped in a bounded number of passes.
    while (start + fitting <= text.length())
    {
        const size_t found = text.find(L' ', start + fitting);
        const bool lastWord = found == wxString::npos;
        // A second space in a row is a word of no letters: only that space is taken.
        const size_t space = lastWord ? 0 : found - (start + fitting);
        const wxString candidate = lastWord ? text.substr(start) : text.substr(start, fitting + space);
        if (TextWidth(measure, candidate) <= limit)
        {
            if (lastWord)
                return;
            fitting += space + 1;
            continue;
        }
        if (fitting > 0)
        {
            // The space before the word that does not fit ends the line.
            text[start + fitting - 1] = L'\n';
            start += fitting;
            fitting = 0;
            continue;
        }
        // The word alone is wider than the line: keep one character fewer than the longest
        // prefix that fits, and at least one.
        size_t keep = 1;
        for (size_t k = 1; k < candidate.length(); ++k)
        {
            if (TextWidth(measure, candidate.substr(0, k + 1)) > limit)
            {
                keep = std::max<size_t>(k - 1, 1);
                break;
            }
        }
        if (keep >= candidate.length())
        {
            // A single character wider than the line stands alone on its line.
            if (lastWord)
                return;
            fitting += space + 1;
            continue;
        }
        const size_t lineFeed = start + keep;
        text.insert(lineFeed, 1, L'\n');
        if (ampersandPosition != wxString::npos && lineFeed <= ampersandPosition)
            ++ampersandPosition;
        start = lineFeed + 1;
        fitting = 0;
    }
}

// ---- Platform stub ----

uint32_t GetVolumeMaximum(uint32_t /*line*/)
{
    return 0xFFFFFFFFu;
}
