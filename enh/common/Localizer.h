// Languages, reading direction and texts of the windows: the user-interface languages the
// installation supports and the best of them for the user, mirroring of windows for a right-to-left
// language, the text lookup over the shared string manager, the message box, mnemonics, a walk over
// a window and its descendants and the callbacks that close top-level windows by title. GUI thread
// only, as the window calls of WinEmu.h.
#pragma once

#include "WinEmu.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Identifiers of the two right-to-left languages.
constexpr uint16_t kLangIdArabic = 1025;
constexpr uint16_t kLangIdHebrew = 1037;
constexpr uint16_t kLangIdEnglishUS = 1033;

// The walk's callback: (window, context); see EnumChildWindows.
typedef int (*WNDENUMPROC)(HWND window, intptr_t context);

class CLocalizer
{
public:
    static constexpr size_t kDefaultLanguageCount = 33;

    // The supported languages in preference order: empty until first needed, then filled once.
    static std::vector<uint16_t> s_lLanguages;
    // The built-in languages, US English first.
    static const uint16_t s_liaDefaultLanguageIDs[kDefaultLanguageCount];
    // 0 until computed, then kept.
    static uint16_t s_langIdBestLanguageMatch;

    // From the machine key "Software\Qelvaro\Ravlin\Languages" ("Lang0", "Lang1", ... up to the
    // first missing value and at most 33 of them), else the built-in ones.
    static void LoadLanguages();
    static void SetLanguages(const uint16_t* languages, size_t count);
    static void SetDefaultLanguages();
    static const std::vector<uint16_t>& GetLanguages();
    static const uint16_t* GetDefaultLanguageIDs();
    static uint16_t GetDefaultLanguageID();
    // The user's language when the list has it, else the list's first.
    static void FindBestLanguageMatch();
    static uint16_t GetBestLanguageMatch();
    static int IsRTLLanguage();
    static int IsRTLLanguageID(uint16_t languageId);
    // The string manager's language code, one character a byte.
    static wxString GetLanguageCode(uint16_t languageId = 0);
    // The language code followed by name.
    static wxString GetLanguageFileName(const wxString& name);

    // Layout direction; a null window is ignored.
    static void MirrorWindow(HWND window);
    static void UnmirrorWindow(HWND window);
    static int IsWindowMirrored(HWND window);
    // 1 when the window has a descendant with the identifier, which is then mirrored.
    static int MirrorDlgItem(HWND window, int32_t identifier);
    static void MirrorDlgItem(wxWindow* window, int32_t identifier);
    static int UnmirrorDlgItem(HWND window, int32_t identifier);
    static void UnmirrorDlgItem(wxWindow* window, int32_t identifier);
    // The window and every descendant right to left.
    static void MirrorAllChildWindows(HWND window);
    static int MirrorAllChildWindowsCallback(HWND window, intptr_t context);
    static int MirrorChildWindow(intptr_t context, HWND window);
    // Moves nothing: right-to-left layout already places the children.
    static void RelocateAllChildWindows(HWND window, int32_t dx, int32_t dy);
    static int RelocateAllChildWindowsCallback(HWND window, intptr_t context);
};

// Calls callback(window, context), then callback(descendant, context) for every descendant, depth
// first, each window before its children; the walk never stops early. The first call's result; 0
// without a window or a callback.
int EnumChildWindows(HWND window, WNDENUMPROC callback, intptr_t context);

// The text of the identifier's low 16 bits in the shared string manager; the language and the
// module are not used. With removeShortcut the first mnemonic marker is dropped.
wxString LoadResourceString(uint32_t textId, uint16_t languageId = 0, void* module = nullptr, int removeShortcut = 0);
wxString LoadResourceString(uint32_t textId, uint16_t primaryLanguage, uint16_t subLanguage, void* module,
                            int removeShortcut);

// Answers of QelMessageBox: wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO.
constexpr int kMessageBoxOk = 5100;
constexpr int kMessageBoxCancel = 5101;
constexpr int kMessageBoxYes = 5103;
constexpr int kMessageBoxNo = 5104;

// A message text as the box shows it: single line feeds are joined (removed), a pair of line feeds
// stays a paragraph break, so three become two.
wxString AdjustMessageBoxText(const wxString& text);
// wxMessageBox of the adjusted text; kMessageBoxYes, kMessageBoxNo or kMessageBoxCancel for
// those answers, kMessageBoxOk for any other. Outside the GUI thread no box shows: kMessageBoxCancel.
int QelMessageBox(HWND parent, const wchar_t* text, const wchar_t* caption, long style);

// A test's scripted answer in place of the box: while set, QelMessageBox (on the GUI thread) shows
// nothing and returns what the script returns for the adjusted text, the caption and the style.
typedef int (*QelMessageBoxScript)(HWND parent, const wxString& text, const wxString& caption, long style);
extern QelMessageBoxScript g_pfnQelMessageBoxScript;

// The character after the label's first single '&'; 0 when there is none.
wchar_t GetMnemonicChar(const wchar_t* label);

// What CloseWindowByTitleProc closes: the top-level windows of this owner with this title.
struct SCloseWindowByTitle
{
    HWND owner;
    wxString title;
};

// context: an SCloseWindowByTitle. Closes (forced) a top-level window whose parent is the owner
// and whose title is the title; always 1, so a walk goes on.
int CloseWindowByTitleProc(HWND window, intptr_t context);
// context: a std::vector<wxString> of titles. Closes (forced) a top-level window whose non-empty
// title is one of them and returns 0; otherwise 1.
int CloseWindowsByTitleListProc(HWND window, intptr_t context);
