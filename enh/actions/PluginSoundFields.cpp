// The sound group of the action configuration dialogs (the path field 1018, Browse 1021, Test 1022
// and the group box 1002), the open-file dialog they browse with, and the text helpers the dialogs
// share.
#include "PluginSoundFields.h"

#include "Localizer.h"
#include "OsUtil.h"
#include "PluginAction.h"

#include <wx/filedlg.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <vector>

// The record is read by its Windows offsets.
static_assert(sizeof(SOpenFileName) == kOpenFileNameSize, "open-file record size");
static_assert(offsetof(SOpenFileName, hwndOwner) == 8 && offsetof(SOpenFileName, lpstrFilter) == 24 &&
                  offsetof(SOpenFileName, lpstrFile) == 48 && offsetof(SOpenFileName, nMaxFile) == 56 &&
                  offsetof(SOpenFileName, lpstrTitle) == 88 && offsetof(SOpenFileName, Flags) == 96,
              "open-file record fields");

namespace
{
constexpr int32_t kSoundField = CPluginAction::kSoundTextControl;
constexpr int32_t kBrowseButton = 1021;
constexpr int32_t kTestButton = 1022;
constexpr int32_t kSoundGroupBox = 1002;
constexpr int32_t kOkButton = 5100;
constexpr int32_t kCancelButton = 5101;
// Texts: Browse, the group box, the file dialog's title, its sound and all-files filters.
constexpr uint32_t kBrowseText = 40;
constexpr uint32_t kSoundGroupText = 195;
constexpr uint32_t kBrowseTitleText = 196;
constexpr uint32_t kSoundFilesText = 215;
constexpr uint32_t kAllFilesText = 30;
// The path field takes this many characters; a chosen path this many with its terminator.
constexpr uint64_t kSoundPathLimit = 1023;
constexpr uint32_t kFileBufferChars = 4096;
// Spacing of the buttons moved under the anchor.
constexpr int32_t kGap = 10;
constexpr int32_t kBottomMargin = 20;

struct SPlace
{
    HWND window = nullptr;
    RECT rect = {};
};

SPlace PlaceOf(HWND dialog, int32_t control)
{
    SPlace place;
    place.window = control ? GetDlgItem(dialog, control) : nullptr;
    if (place.window && !GetWindowRect(place.window, &place.rect))
        place.window = nullptr;
    return place;
}

// Moves a control of the dialog so that its outer top left corner lands on the screen point.
void MoveToScreen(HWND dialog, const SPlace& place, int32_t left, int32_t top)
{
    if (!place.window)
        return;
    POINT corner = {left, top};
    ScreenToClient(dialog, &corner);
    MoveWindow(place.window, corner.x, corner.y, place.rect.right - place.rect.left, place.rect.bottom - place.rect.top, 1);
}
}  // namespace

void CPluginAction::InitSoundControls(HWND dialog, int device, uint32_t zone, int32_t anchorControl,
                                      int32_t extraControl)
{
    if (!dialog)
        return;
    if (m_bSoundConfigEnabled)
    {
        const CPlugInConfigCache::SEntry* entry =
            m_ConfigCache.GetEntry(m_ConfigCache.Find(device, static_cast<int32_t>(zone), L"Sound"));
        SetDlgItemText(dialog, kSoundField, entry ? entry->valueText.c_str() : L"");
        SendDlgItemMessage(dialog, kSoundField, EM_SETSEL, 0, -1);
        SendDlgItemMessage(dialog, kSoundField, EM_LIMITTEXT, kSoundPathLimit, 0);
        SetDlgItemText(dialog, kBrowseButton, LoadResourceString(kBrowseText).wc_str());
        SetDlgItemText(dialog, kSoundGroupBox, LoadResourceString(kSoundGroupText).wc_str());
        return;
    }
    for (const int32_t control : {kBrowseButton, kTestButton, kSoundField, kSoundGroupBox})
        ShowWindow(GetDlgItem(dialog, control), SW_HIDE);
    const SPlace anchor = PlaceOf(dialog, anchorControl);
    if (!anchor.window)
        return;
    // Cancel under the anchor's right edge, OK left of it, the extra control under its left edge.
    const SPlace cancel = PlaceOf(dialog, kCancelButton);
    const SPlace ok = PlaceOf(dialog, kOkButton);
    const SPlace extra = PlaceOf(dialog, extraControl);
    const int32_t top = anchor.rect.bottom + kGap;
    const int32_t cancelWidth = cancel.window ? cancel.rect.right - cancel.rect.left : 0;
    const int32_t cancelHeight = cancel.window ? cancel.rect.bottom - cancel.rect.top : 0;
    const int32_t cancelLeft = anchor.rect.right - cancelWidth;
    MoveToScreen(dialog, cancel, cancelLeft, top);
    MoveToScreen(dialog, ok, cancelLeft - kGap - (ok.rect.right - ok.rect.left), top);
    MoveToScreen(dialog, extra, anchor.rect.left, top);
    RECT frame = {};
    if (GetWindowRect(dialog, &frame))
        MoveWindow(dialog, frame.left, frame.top, frame.right - frame.left,
                   anchor.rect.bottom + cancelHeight + kBottomMargin - frame.top, 1);
}

int CPluginAction::BrowseSoundFile(HWND dialog)
{
    if (!m_bSoundConfigEnabled)
        return 0;
    const std::wstring title = LoadResourceString(kBrowseTitleText).ToStdWstring() + L" " + L" ";
    const std::wstring filter = LoadResourceString(kSoundFilesText).ToStdWstring() + L"(*.wav)|*.wav|" +
                                LoadResourceString(kAllFilesText).ToStdWstring() + L" (*.*)|*.*";
    std::vector<wchar_t> file(kFileBufferChars, L'\0');
    SOpenFileName record = {};
    record.lStructSize = kOpenFileNameSize;
    record.hwndOwner = dialog;
    record.lpstrFilter = filter.c_str();
    record.lpstrFile = file.data();
    record.nMaxFile = kFileBufferChars;
    record.lpstrTitle = title.c_str();
    record.Flags = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (!GetOpenFileName(&record))
        return 0;
    // One shell word, so that a command line built from it keeps the path whole and runs nothing
    // of what the name holds.
    std::wstring word;
    if (!MakeShellWord(file.data(), word))
        return 0;
    SetDlgItemText(dialog, kSoundField, word.c_str());
    return 1;
}

std::wstring CPluginAction::ReadSoundField(HWND dialog)
{
    std::vector<wchar_t> text(kFileBufferChars, L'\0');
    GetDlgItemText(dialog, kSoundField, text.data(), static_cast<int32_t>(text.size()));
    return text.data();
}

int GetOpenFileName(SOpenFileName* record)
{
    if (!record || record->lStructSize != kOpenFileNameSize || !record->lpstrFile || record->nMaxFile < 1 ||
        !IsOnGuiThread(__func__))
        return 0;
    // One path comes back, and a dialog cannot both open and save.
    long style = static_cast<long>(record->Flags) & ~static_cast<long>(wxFD_MULTIPLE);
    if (style & wxFD_SAVE)
        style &= ~static_cast<long>(wxFD_OPEN);
    wxFileDialog dialog(WindowOf(record->hwndOwner), record->lpstrTitle ? record->lpstrTitle : L"", wxEmptyString,
                        wxEmptyString, record->lpstrFilter ? record->lpstrFilter : L"", style);
    if (dialog.ShowModal() != wxID_OK)
        return 0;
    const std::wstring path = dialog.GetPath().ToStdWstring();
    const size_t length = std::min<size_t>(path.size(), record->nMaxFile - 1);
    std::wmemcpy(record->lpstrFile, path.c_str(), length);
    record->lpstrFile[length] = L'\0';
    return 1;
}

int SplitText(const wchar_t* text, const wchar_t* separators, std::wstring* strings, int capacity)
{
    if (!text || !strings || capacity <= 0)
        return 0;
    wxStringTokenizer tokenizer(text, separators ? wxString(separators) : wxString(wxDEFAULT_DELIMITERS));
    int stored = 0;
    while (stored < capacity && tokenizer.HasMoreTokens())
    {
        const wxString token = tokenizer.GetNextToken();
        if (token.empty())
            break;
        strings[stored++] = token.ToStdWstring();
    }
    return stored;
}

int ContainsAnyOf(const wchar_t* text, const wchar_t* characters)
{
    if (!text || !characters || !*characters)
        return 0;
    return std::wcspbrk(text, characters) ? 1 : 0;
}
