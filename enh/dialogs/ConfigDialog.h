// The base of the daemon's modal configuration dialogs: a toolkit dialog whose controls come from
// one table keyed by dialog identifier (DialogLayouts.cpp) and whose behaviour is a dialog
// procedure in the Windows manner. The toolkit's events reach the procedure as window messages with
// the Windows numbers, always through StaticDialogProc, which finds the dialog object at the
// window's slot 2. GUI thread only; the modal run nests an event loop, so the daemon's posted
// messages and timers keep running while a dialog is open.
#pragma once

#include "WinEmu.h"

#include <wx/dialog.h>

#include <cstddef>
#include <cstdint>

class wxCommandEvent;
class wxListEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;

// A dialog procedure: (window, message, first parameter, second parameter).
typedef intptr_t (*DLGPROC)(HWND window, uint32_t message, uint64_t wParam, int64_t lParam);

// Messages the dialogs receive, numbered as Windows numbers them.
constexpr uint32_t WM_CLOSE = 0x10;
constexpr uint32_t WM_NOTIFY = 0x4E;
constexpr uint32_t WM_INITDIALOG = 0x110;
constexpr uint32_t WM_COMMAND = 0x111;
constexpr uint32_t WM_MOUSEMOVE = 0x200;
constexpr uint32_t WM_LBUTTONUP = 0x202;
// The daemon's own: the dialog lost the mouse capture.
constexpr uint32_t WM_QEL_CAPTURELOST = 0x8020;
// Button bits of the mouse messages.
constexpr uint64_t MK_LBUTTON = 0x1;
constexpr uint64_t MK_RBUTTON = 0x2;
constexpr uint64_t MK_MBUTTON = 0x10;
// List notification codes and the selected state.
constexpr int32_t LVN_ITEMCHANGED = -101;
constexpr int32_t NM_DBLCLK = -3;
constexpr uint32_t LVIS_SELECTED = 0x4;

// Header of a notification, as Windows lays it out on 64 bits.
struct SNotifyHeader
{
    HWND hwndFrom;
    uint64_t idFrom;
    int32_t code;
};

// The list notification that the second parameter of WM_NOTIFY points to, for the call's duration.
struct SListViewNotify
{
    SNotifyHeader hdr;
    int32_t iItem;
    int32_t iSubItem;
    uint32_t uNewState;
    uint32_t uOldState;
    uint32_t uChanged;
    POINT ptAction;
    int64_t lParam;
};

class CConfigDialog : public wxDialog
{
public:
    // Wide characters of the initial text, its terminator included.
    static constexpr size_t kInitialTextChars = 81920;
    // The builder's dialog style: caption, stay on top, close box, no task-bar entry.
    static constexpr long kDialogStyle = 0x20009002;
    // Multi-line text fields: multi-line with Enter processed.
    static constexpr long kMultiLineStyle = 0x420;

    // No window yet; the initial text empty.
    CConfigDialog();
    // Leaves the engine's open-dialog list.
    ~CConfigDialog() override;
    CConfigDialog(const CConfigDialog&) = delete;
    CConfigDialog& operator=(const CConfigDialog&) = delete;

    // The dialog procedure; 1 when the message was handled. The base handles nothing.
    virtual int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam);
    // Builds the dialog of the identifier under parent, sends the initialisation message through
    // procedure with parameter as its second parameter, centres the dialog and runs it modally:
    // the result given to EndDialog.
    virtual int CreateDialogById(void* instance, int32_t dialogId, HWND parent, DLGPROC procedure,
                                 intptr_t parameter);
    // The toolkit's events, forwarded as messages (see the .cpp's table).
    virtual void OnCloseWindow(wxCloseEvent& event);
    virtual void OnButtonClicked(wxCommandEvent& event);
    virtual void OnMouseEvent(wxMouseEvent& event);
    virtual void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    virtual void OnListItemSelection(wxListEvent& event);
    virtual void OnListItemActivated(wxListEvent& event);
    virtual void OnFinderMouseDown(wxMouseEvent& event);

    // Copies the text the dialog edits. Null changes nothing; a text of kInitialTextChars
    // characters or more changes nothing and sets errno to EINVAL. 1 when taken.
    int SetInitialText(const wchar_t* text);
    const wchar_t* GetInitialText() const { return m_szInitialText; }

    // Keeps the identifier, the parameter and the instance, then builds and runs the dialog of the
    // identifier's low 16 bits: the modal result. -1 when called off the GUI thread.
    int DialogBoxParam(void* instance, int32_t dialogId, HWND parent, intptr_t initParam);
    // The one procedure of every dialog: the initialisation message puts the dialog object (the
    // second parameter) at the window's slot 2 and in the open-dialog list; then the object's
    // DialogProc answers. 0 for a window without an object.
    static intptr_t StaticDialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam);

    int SetItemText(int32_t controlId, const wchar_t* text);
    int64_t SendItemMessage(HWND control, uint32_t message, uint64_t wParam, int64_t lParam);
    // The text of textId as context help over the control, at the pointer.
    void ShowItemHelp(int32_t controlId, uint32_t textId);
    // Texts of what an OK could not store, and the box that says so over the dialog.
    static constexpr uint32_t kStoreRefusedText = 3100;      // "%s could not be saved: ..."
    static constexpr uint32_t kProgramWhatText = 3101;
    static constexpr uint32_t kAddressWhatText = 3102;
    static constexpr uint32_t kApplicationListWhatText = 3103;
    static constexpr uint32_t kSoundWhatText = 3104;
    static constexpr uint32_t kKeystrokesWhatText = 3105;
    static constexpr uint32_t kMouseClickWhatText = 3106;
    // A box over the dialog naming what could not be stored (text whatTextId); the dialog stays
    // open, and what its OK stored before is taken back by the caller.
    void ShowStoreRefused(HWND window, uint32_t whatTextId);
    // Right to left, every descendant first and then the window, when the language reads so.
    void MirrorIfRTL(HWND window);

    HWND GetWindow() const { return m_hWnd; }
    int32_t GetDialogId() const { return m_lDialogId; }
    int32_t GetInitParam() const { return m_lInitParam; }
    void* GetInstance() const { return m_hInstance; }

protected:
    // The message through the procedure the dialog was built with, the dialog as its window.
    intptr_t SendDialogMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    void* m_hInstance;
    HWND m_hWnd;
    int32_t m_lInitParam;
    int32_t m_lDialogId;
    wchar_t m_szInitialText[kInitialTextChars];

private:
    // Creates the window and the controls of the identifier's layout.
    void BuildDialog(int32_t dialogId, HWND parent);
    void SendListNotify(int32_t code, int32_t item, uint32_t newState, uint32_t oldState);

    DLGPROC m_pfnDialogProc;
};

// The text of textId on the window, when there is a window.
void SetWindowTextFromId(HWND window, uint32_t textId);

// Buttons of the dialogs. The place and width are in dialog units: each of x, y and width is
// doubled unless negative (a negative one is passed on as it is); the height is the toolkit's. A
// default button becomes the dialog's default; with connectClick the parent's OnButtonClicked gets
// its clicks. An empty label on the toolkit's OK or Cancel id shows the stock label.
wxWindow* AddDialogButton(wxWindow* parent, int32_t id, const wxString& label, int32_t x, int32_t y, int32_t width,
                          bool isDefault, bool connectClick);
// A connected, not default button at x 179, width 50, labelled with the text of textId.
wxWindow* AddDialogButtonById(wxWindow* parent, int32_t id, uint32_t textId, int32_t y);
// As AddDialogButton, with a height that is doubled the same way.
wxWindow* AddSizedButton(wxWindow* parent, int32_t id, const wxString& label, int32_t x, int32_t y, int32_t width,
                         int32_t height, bool isDefault, bool connectClick);
wxWindow* AddSizedButtonById(wxWindow* parent, int32_t id, uint32_t textId, int32_t x, int32_t y, int32_t width,
                             int32_t height, bool isDefault, bool connectClick);
