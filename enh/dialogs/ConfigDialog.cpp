// Toolkit events and the messages they become (all through the dialog's procedure, the dialog as
// window):
//   close-window (the dialog)                       16, 0, 0
//   button clicked (every button of the layouts)     273, the button's id, 0
//   Help button 9 clicked (dialog 1023)              273, 5009, 0
//   mouse motion / left up (dialog 239)              512 / 514, button bits, 0
//   mouse capture lost (dialog 239)                  0x8020, 0, 0
//   list item (de)selected (list 1246 of 1242)       78, 0, notify record code -101
//   list item activated (same list)                  78, 0, notify record code -3
//   left down on picture 1038 (dialog 239)           273, 1038, 0
#include "ConfigDialog.h"

#include "DialogLayouts.h"
#include "EngineServices.h"
#include "Help.h"
#include "ImageMgr.h"
#include "Localizer.h"
#include "StringMgr.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/generic/statbmpg.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cwchar>
#include <string>

// Peers of the dialogs read these records by the Windows layout.
static_assert(offsetof(SNotifyHeader, idFrom) == 8 && offsetof(SNotifyHeader, code) == 16, "notify header layout");
static_assert(sizeof(SNotifyHeader) == 24, "notify header size");
static_assert(offsetof(SListViewNotify, iItem) == 24 && offsetof(SListViewNotify, iSubItem) == 28,
              "list notify item fields");
static_assert(offsetof(SListViewNotify, uNewState) == 32 && offsetof(SListViewNotify, uOldState) == 36 &&
                  offsetof(SListViewNotify, uChanged) == 40,
              "list notify state fields");
static_assert(offsetof(SListViewNotify, ptAction) == 44 && offsetof(SListViewNotify, lParam) == 56,
              "list notify point and value");
static_assert(sizeof(SListViewNotify) == 64, "list notify size");
static_assert(CConfigDialog::kDialogStyle == (wxCAPTION | wxSTAY_ON_TOP | wxCLOSE_BOX | wxFRAME_NO_TASKBAR),
              "dialog style");
static_assert(CConfigDialog::kMultiLineStyle == (wxTE_MULTILINE | wxTE_PROCESS_ENTER), "multi-line field style");
static_assert(wxID_OK == 5100 && wxID_CANCEL == 5101, "the toolkit's OK and Cancel ids");

namespace
{
int32_t Doubled(int32_t value)
{
    return value < 0 ? value : 2 * value;
}

// The image of the picture, or a blank one of the finder's size when the image list lacks it, so
// that the picture can still be pressed.
wxBitmap PictureOf(uint32_t imageId)
{
    wxBitmap bitmap;
    if (CImageMgr::GetInstance()->LoadImage(imageId, bitmap) && bitmap.IsOk())
        return bitmap;
    bitmap.Create(32, 32);
    return bitmap;
}
}  // namespace

// ---- Buttons ----

wxWindow* AddSizedButton(wxWindow* parent, int32_t id, const wxString& label, int32_t x, int32_t y, int32_t width,
                         int32_t height, bool isDefault, bool connectClick)
{
    if (!parent || !IsOnGuiThread(__func__))
        return nullptr;
    wxButton* button = new wxButton(parent, id, label, wxPoint(Doubled(x), Doubled(y)),
                                    wxSize(Doubled(width), Doubled(height)), 0);
    if (isDefault)
        button->SetDefault();
    if (connectClick)
    {
        if (CConfigDialog* dialog = dynamic_cast<CConfigDialog*>(parent))
            button->Bind(wxEVT_BUTTON, &CConfigDialog::OnButtonClicked, dialog);
    }
    return button;
}

wxWindow* AddDialogButton(wxWindow* parent, int32_t id, const wxString& label, int32_t x, int32_t y, int32_t width,
                          bool isDefault, bool connectClick)
{
    return AddSizedButton(parent, id, label, x, y, width, -1, isDefault, connectClick);
}

wxWindow* AddSizedButtonById(wxWindow* parent, int32_t id, uint32_t textId, int32_t x, int32_t y, int32_t width,
                             int32_t height, bool isDefault, bool connectClick)
{
    const wxString label(CStringMgr::GetInstance()->LoadString(textId));
    return AddSizedButton(parent, id, label, x, y, width, height, isDefault, connectClick);
}

wxWindow* AddDialogButtonById(wxWindow* parent, int32_t id, uint32_t textId, int32_t y)
{
    return AddSizedButtonById(parent, id, textId, 179, y, 50, -1, false, true);
}

void SetWindowTextFromId(HWND window, uint32_t textId)
{
    if (window)
        SetWindowText(window, LoadResourceString(textId).wc_str());
}

// ---- The dialog ----

CConfigDialog::CConfigDialog()
    : m_hInstance(nullptr),
      m_hWnd(nullptr),
      m_lInitParam(0),
      m_lDialogId(0),
      m_pfnDialogProc(nullptr)
{
    m_szInitialText[0] = L'\0';
}

CConfigDialog::~CConfigDialog()
{
    if (CEngineServices* engine = CEngineServices::Current())
    {
        std::vector<CConfigDialog*>& open = engine->m_OpenDialogs;
        const auto found = std::find(open.begin(), open.end(), this);
        if (found != open.end())
            open.erase(found);
    }
}

int CConfigDialog::DialogProc(HWND, uint32_t, uint64_t, int64_t)
{
    return 0;
}

int CConfigDialog::SetInitialText(const wchar_t* text)
{
    if (!text)
        return 0;
    const size_t length = std::wcslen(text);
    if (length >= kInitialTextChars)
    {
        errno = EINVAL;
        return 0;
    }
    std::wmemcpy(m_szInitialText, text, length + 1);
    return 1;
}

int CConfigDialog::DialogBoxParam(void* instance, int32_t dialogId, HWND parent, intptr_t initParam)
{
    // One modal run per object: a second would build its controls over the first's.
    if (!IsOnGuiThread(__func__) || GetHandle())
        return -1;
    m_lDialogId = dialogId;
    m_lInitParam = static_cast<int32_t>(initParam);
    m_hInstance = instance;
    return CreateDialogById(instance, static_cast<int32_t>(dialogId & 0xFFFF), parent, &StaticDialogProc,
                            reinterpret_cast<intptr_t>(this));
}

int CConfigDialog::CreateDialogById(void*, int32_t dialogId, HWND parent, DLGPROC procedure, intptr_t parameter)
{
    m_pfnDialogProc = procedure ? procedure : &StaticDialogProc;
    BuildDialog(dialogId, parent);
    Bind(wxEVT_CLOSE_WINDOW, &CConfigDialog::OnCloseWindow, this);
    m_pfnDialogProc(HwndOf(this), WM_INITDIALOG, 0, parameter);
    Centre(wxBOTH);
    if (dialogId == kSelectProgramDialogId)
    {
        if (wxWindow* field = FindWindow(kProgramFieldId))
            field->SetFocus();
    }
    return ShowModal();
}

void CConfigDialog::BuildDialog(int32_t dialogId, HWND parent)
{
    const SDialogLayout& layout = DialogLayoutOf(dialogId);
    Create(WindowOf(parent), wxID_ANY, layout.title, wxPoint(0, 0), wxSize(layout.width, layout.height),
           kDialogStyle, "ConfigDialog" + std::to_string(dialogId));
    for (size_t index = 0; index < layout.controlCount; ++index)
    {
        const SDialogControl& control = layout.controls[index];
        if (control.onlyDialog != 0 && control.onlyDialog != dialogId)
            continue;
        const wxString text(control.text);
        const wxPoint place(control.x, control.y);
        const wxSize size(control.width, control.height);
        switch (control.kind)
        {
        case EDialogControl::Button:
        case EDialogControl::DefaultButton:
            AddDialogButton(this, control.id, text, control.x, control.y, control.width,
                            control.kind == EDialogControl::DefaultButton, true);
            break;
        case EDialogControl::ButtonById:
            AddDialogButtonById(this, control.id, control.textId, control.y);
            break;
        case EDialogControl::CommandButton:
        {
            const uint64_t command = control.textId & 0xFFFF;
            if (wxWindow* button = AddDialogButton(this, control.id, text, control.x, control.y, control.width,
                                                   false, false))
                button->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) {
                    SendDialogMessage(WM_COMMAND, command, 0);
                });
            break;
        }
        case EDialogControl::StaticBox:
            new wxStaticBox(this, control.id, text, place, size);
            break;
        case EDialogControl::StaticText:
            new wxStaticText(this, control.id, text, place, size);
            break;
        case EDialogControl::FixedStaticText:
            new wxStaticText(this, control.id, text, place, size, wxST_NO_AUTORESIZE);
            break;
        case EDialogControl::TextField:
            new wxTextCtrl(this, control.id, text, place, size);
            break;
        case EDialogControl::MultiLineField:
            new wxTextCtrl(this, control.id, text, place, size, kMultiLineStyle);
            break;
        case EDialogControl::KeepSelectionField:
            new wxTextCtrl(this, control.id, text, place, size, wxTE_NOHIDESEL);
            break;
        case EDialogControl::ListBox:
            new wxListBox(this, control.id, place, size);
            break;
        case EDialogControl::ReportList:
        {
            wxGenericListCtrl* list =
                new wxGenericListCtrl(this, control.id, place, size, wxLC_REPORT | wxLC_SINGLE_SEL);
            list->Bind(wxEVT_LIST_ITEM_SELECTED, &CConfigDialog::OnListItemSelection, this);
            list->Bind(wxEVT_LIST_ITEM_DESELECTED, &CConfigDialog::OnListItemSelection, this);
            list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CConfigDialog::OnListItemActivated, this);
            break;
        }
        case EDialogControl::ComboBox:
            new wxChoice(this, control.id, place, size);
            break;
        case EDialogControl::CheckBox:
            new wxCheckBox(this, control.id, text, place, size);
            break;
        case EDialogControl::Picture:
        {
            // A generic picture has a window of its own, so that it sees the button press.
            wxGenericStaticBitmap* picture =
                new wxGenericStaticBitmap(this, control.id, PictureOf(control.textId), place);
            picture->Bind(wxEVT_LEFT_DOWN, &CConfigDialog::OnFinderMouseDown, this);
            break;
        }
        }
    }
    if (dialogId == kCreateProfileDialogId)
    {
        Bind(wxEVT_MOTION, &CConfigDialog::OnMouseEvent, this);
        Bind(wxEVT_LEFT_UP, &CConfigDialog::OnMouseEvent, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, &CConfigDialog::OnMouseCaptureLost, this);
    }
}

intptr_t CConfigDialog::StaticDialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == WM_INITDIALOG)
    {
        SetWindowLongPtr(window, DWLP_DIALOGDATA, static_cast<intptr_t>(lParam));
        CConfigDialog* opened = reinterpret_cast<CConfigDialog*>(lParam);
        if (window && opened && CEngineServices::Current())
            CEngineServices::Current()->m_OpenDialogs.push_back(opened);
    }
    CConfigDialog* dialog = reinterpret_cast<CConfigDialog*>(GetWindowLongPtr(window, DWLP_DIALOGDATA));
    if (!dialog)
        return 0;
    dialog->m_hWnd = window;
    return dialog->DialogProc(window, message, wParam, lParam);
}

intptr_t CConfigDialog::SendDialogMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    DLGPROC procedure = m_pfnDialogProc ? m_pfnDialogProc : &StaticDialogProc;
    return procedure(HwndOf(this), message, wParam, lParam);
}

// ---- Events ----

void CConfigDialog::OnCloseWindow(wxCloseEvent&)
{
    // The procedure decides: the toolkit's own close would end the dialog behind its back.
    SendDialogMessage(WM_CLOSE, 0, 0);
}

void CConfigDialog::OnButtonClicked(wxCommandEvent& event)
{
    // Not passed on: the toolkit would end the dialog itself for OK and Cancel.
    SendDialogMessage(WM_COMMAND, static_cast<uint32_t>(event.GetId()) & 0xFFFF, 0);
}

void CConfigDialog::OnMouseEvent(wxMouseEvent& event)
{
    const uint64_t buttons = (event.LeftIsDown() ? MK_LBUTTON : 0) | (event.RightIsDown() ? MK_RBUTTON : 0) |
                             (event.MiddleIsDown() ? MK_MBUTTON : 0);
    if (event.GetEventType() == wxEVT_MOTION)
        SendDialogMessage(WM_MOUSEMOVE, buttons, 0);
    else if (event.GetEventType() == wxEVT_LEFT_UP)
        SendDialogMessage(WM_LBUTTONUP, buttons, 0);
    event.Skip();
}

void CConfigDialog::OnMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    SendDialogMessage(WM_QEL_CAPTURELOST, 0, 0);
}

void CConfigDialog::SendListNotify(int32_t code, int32_t item, uint32_t newState, uint32_t oldState)
{
    SListViewNotify record = {};
    record.hdr.code = code;
    record.iItem = item;
    record.uNewState = newState;
    record.uOldState = oldState;
    SendDialogMessage(WM_NOTIFY, 0, reinterpret_cast<int64_t>(&record));
}

void CConfigDialog::OnListItemSelection(wxListEvent& event)
{
    const bool selected = event.GetEventType() == wxEVT_LIST_ITEM_SELECTED;
    SendListNotify(LVN_ITEMCHANGED, static_cast<int32_t>(event.GetIndex()), selected ? LVIS_SELECTED : 0,
                   selected ? 0 : LVIS_SELECTED);
}

void CConfigDialog::OnListItemActivated(wxListEvent&)
{
    SendListNotify(NM_DBLCLK, 0, 0, 0);
}

void CConfigDialog::OnFinderMouseDown(wxMouseEvent&)
{
    SendDialogMessage(WM_COMMAND, kFinderPictureId, 0);
}

// ---- Services of the procedures ----

int CConfigDialog::SetItemText(int32_t controlId, const wchar_t* text)
{
    return SetWindowText(GetDlgItem(m_hWnd, controlId), text);
}

int64_t CConfigDialog::SendItemMessage(HWND control, uint32_t message, uint64_t wParam, int64_t lParam)
{
    return SendCtrlMessage(control, message, wParam, lParam);
}

void CConfigDialog::ShowStoreRefused(HWND window, uint32_t whatTextId)
{
    constexpr uint32_t kCaptionText = 186;
    const wxString text = wxString::Format(LoadResourceString(kStoreRefusedText), LoadResourceString(whatTextId));
    QelMessageBox(window ? window : m_hWnd, text.wc_str(), LoadResourceString(kCaptionText).wc_str(),
                  wxOK | wxICON_EXCLAMATION);
}

void CConfigDialog::ShowItemHelp(int32_t controlId, uint32_t textId)
{
    HWND control = GetDlgItem(m_hWnd, controlId);
    if (!control)
        return;
    const uint32_t pairs[] = {static_cast<uint32_t>(controlId), textId, 0, 0};
    // The tip opens where the pointer is.
    CHelp().ShowContextHelp(control, pairs);
}

void CConfigDialog::MirrorIfRTL(HWND window)
{
    if (!window || !CLocalizer::IsRTLLanguage())
        return;
    CLocalizer::MirrorAllChildWindows(window);
    CLocalizer::MirrorWindow(window);
}
