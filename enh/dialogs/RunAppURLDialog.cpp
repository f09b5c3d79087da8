#include "RunAppURLDialog.h"

#include "Localizer.h"
#include "NewProfileDlg.h"
#include "OsUtil.h"
#include "PluginAction.h"
#include "PluginSoundFields.h"
#include "StringUtil.h"

#include <wx/filedlg.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int32_t kOkButton = 5100;
constexpr int32_t kCancelButton = 5101;
// Characters that would break the stored list apart (the list's separators, and line breaks, which
// no stored text holds).
constexpr const wchar_t* kForbiddenEntryCharacters = L"*;?\r\n";
// Why Add refused a program, and the caption of the daemon's boxes.
constexpr uint32_t kListCharactersRefusedText = 3107;
constexpr uint32_t kPathTooLongText = 3108;
constexpr uint32_t kBoxCaptionText = 186;
constexpr const wchar_t* kBlanks = L" \t\n\r";

std::wstring TextOfId(uint32_t textId)
{
    return LoadResourceString(textId).ToStdWstring();
}

void SetText(HWND dialog, int32_t control, uint32_t textId)
{
    ::SetDlgItemText(dialog, control, TextOfId(textId).c_str());
}

std::wstring FieldText(HWND dialog, int32_t control, size_t limit)
{
    std::vector<wchar_t> text(limit + 1, L'\0');
    ::GetDlgItemText(dialog, control, text.data(), static_cast<int32_t>(text.size()));
    return text.data();
}
}  // namespace

CRunAppURLDialog::CRunAppURLDialog(CPluginAction* owner, int32_t device, uint32_t zone, const wchar_t* actionName,
                                   uint32_t groupTextId, uint32_t captionTextId)
    : m_lZoneCode(static_cast<int32_t>(zone)),
      m_lDeviceIndex(device),
      m_ulGroupTextId(groupTextId),
      m_ulCaptionTextId(captionTextId),
      m_sActionName(actionName ? actionName : L""),
      m_pOwner(owner)
{
}

// ---- Texts of the parameter ----

std::wstring CRunAppURLDialog::CommandParameter(const std::wstring& typed, const std::wstring& actionName)
{
    const std::wstring text = TrimString(typed, kBlanks);
    if (actionName != L"BrowseURL" || text.empty() || text.rfind(L"www.", 0) == 0 ||
        text.find(L"://") != std::wstring::npos)
        return text;
    return L"http://" + text;
}

std::wstring CRunAppURLDialog::BaseName(const std::wstring& path)
{
    const size_t end = path.find_last_not_of(L'/');
    if (end == std::wstring::npos)
        return path.empty() ? path : L"/";
    const size_t slash = path.rfind(L'/', end);
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    return path.substr(start, end + 1 - start);
}

std::vector<CRunAppURLDialog::SApplication> CRunAppURLDialog::ParseApplicationList(const wchar_t* text)
{
    std::vector<SApplication> applications;
    std::wstring entries[kMaxApplications];
    const int count = SplitText(text, L"*", entries, kMaxApplications);
    for (int index = 0; index < count; ++index)
    {
        std::wstring parts[2];
        if (SplitText(entries[index].c_str(), L";", parts, 2) == 0)
            continue;
        SApplication application{parts[0], parts[1].empty() ? BaseName(parts[0]) : parts[1]};
        // Entries that do not fit the list's fields are left out rather than cut into other paths.
        if (application.path.size() > kMaxEntryChars || application.name.size() > kMaxEntryChars)
            continue;
        applications.push_back(std::move(application));
    }
    return applications;
}

std::wstring CRunAppURLDialog::FormatApplicationList(const std::vector<SApplication>& applications)
{
    std::wstring text;
    for (const SApplication& application : applications)
        text += application.path + L";" + application.name + L"*";
    return text;
}

// ---- The procedure ----

int CRunAppURLDialog::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t)
{
    switch (message)
    {
    case WM_INITDIALOG:
        OnInitDialog(window);
        return 0;
    case WM_COMMAND:
        switch (wParam & 0xFFFF)
        {
        case kBrowseButton:
            OnBrowseProgram(window);
            return 1;
        case kSoundBrowseButton:
            if (m_pOwner)
                m_pOwner->BrowseSoundFile(window);
            return 1;
        case kSoundTestButton:
            // The path is read; this platform plays no sounds.
            if (m_pOwner && m_pOwner->IsSoundConfigEnabled())
                CPluginAction::ReadSoundField(window);
            return 1;
        case kAddButton:
            OnAdd(window);
            return 1;
        case kRemoveButton:
            OnRemove(window);
            return 1;
        case kOkButton:
            OnOk(window);
            return 1;
        case kCancelButton:
            ::EndDialog(window, 0);
            return 1;
        default:
            return 0;
        }
    case WM_CLOSE:
        ::EndDialog(window, 0);
        return 1;
    default:
        return 0;
    }
}

void CRunAppURLDialog::OnInitDialog(HWND window)
{
    SetWindowTextFromId(window, m_ulCaptionTextId);
    SetText(window, kCaptionBox, m_ulCaptionTextId);
    SetText(window, kGroupText, m_ulGroupTextId);
    if (m_ulGroupTextId == kProgramGroupText)
    {
        SetText(window, kBrowseButton, kBrowseText);
    }
    else
    {
        HWND browse = ::GetDlgItem(window, kBrowseButton);
        ::ShowWindow(browse, SW_HIDE);
        ::EnableWindow(browse, 0);
    }
    if (m_pOwner)
        m_pOwner->InitSoundControls(window, m_lDeviceIndex, static_cast<uint32_t>(m_lZoneCode), kCaptionBox, 0);
    if (GetDialogId() == kSingleDialogId)
    {
        ::SetDlgItemText(window, kCommandField, GetInitialText());
        ::SendDlgItemMessage(window, kCommandField, EM_SETSEL, 0, -1);
        ::SendDlgItemMessage(window, kCommandField, EM_LIMITTEXT, kCommandLimit, 0);
    }
    else if (GetDialogId() == kListDialogId)
    {
        SetText(window, kAddButton, kAddText);
        SetText(window, kRemoveButton, kRemoveText);
        for (const SApplication& application : ParseApplicationList(GetInitialText()))
            if (AppendApplication(window, application) < 0)
                break;
        ::SendDlgItemMessage(window, kApplicationList, LB_SETCURSEL, 0, 0);
        UpdateListButtons();
    }
    MirrorIfRTL(window);
}

void CRunAppURLDialog::UpdateListButtons()
{
    const int64_t count = ::SendDlgItemMessage(m_hWnd, kApplicationList, LB_GETCOUNT, 0, 0);
    HWND remove = ::GetDlgItem(m_hWnd, kRemoveButton);
    HWND add = ::GetDlgItem(m_hWnd, kAddButton);
    ::EnableWindow(remove, count != 0 ? 1 : 0);
    ::EnableWindow(add, count < kMaxApplications ? 1 : 0);
    if ((remove && count == 0) || (add && count == kMaxApplications))
        ::SetFocus(::GetDlgItem(m_hWnd, kOkButton));
}

int CRunAppURLDialog::AppendApplication(HWND window, const SApplication& application)
{
    const int64_t index = ::SendDlgItemMessage(window, kApplicationList, LB_ADDSTRING, 0,
                                               reinterpret_cast<int64_t>(application.name.c_str()));
    if (index < 0 || !::GetDlgItem(window, kApplicationList))
        return -1;
    m_Applications.push_back(application);
    return static_cast<int>(index);
}

void CRunAppURLDialog::OnBrowseProgram(HWND window)
{
    const std::wstring title = TextOfId(m_ulCaptionTextId);
    const std::wstring filter = TextOfId(kAllFilesText) + L" (*)|*";
    std::vector<wchar_t> file(kBrowseFileChars, L'\0');
    SOpenFileName record = {};
    record.lStructSize = kOpenFileNameSize;
    record.hwndOwner = window;
    record.lpstrFilter = filter.c_str();
    record.lpstrFile = file.data();
    record.nMaxFile = kBrowseFileChars;
    record.lpstrTitle = title.c_str();
    record.Flags = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (!GetOpenFileName(&record))
        return;
    // One shell word: the command line runs exactly the chosen program, whatever its name holds.
    std::wstring word;
    if (!MakeShellWord(file.data(), word))
        return;
    ::SetDlgItemText(window, kCommandField, word.c_str());
}

void CRunAppURLDialog::OnAdd(HWND window)
{
    // The button is disabled at ten; a command sent past it adds nothing either.
    if (::SendDlgItemMessage(window, kApplicationList, LB_GETCOUNT, 0, 0) >= kMaxApplications)
        return;
    for (;;)
    {
        CNewProfileDlg chooser;
        const int result = chooser.DialogBoxParam(GetInstance(), CNewProfileDlg::kDialogId, window, 1);
        if (result != kOkButton || chooser.GetApplicationPath().empty())
            return;
        const std::wstring path = chooser.GetApplicationPath();
        std::wstring name = chooser.GetApplicationProfileName().substr(0, kMaxEntryChars);
        if (name.empty())
            name = path.substr(0, kMaxEntryChars);
        // The list keeps the program as one shell word, so that it runs as exactly the program it
        // names whatever its name holds. What would split the stored list elsewhere, or what the
        // list cannot hold, is refused with its reason, and the user is asked again.
        uint32_t refusal = 0;
        std::wstring word;
        if (ContainsAnyOf(path.c_str(), kForbiddenEntryCharacters) ||
            ContainsAnyOf(name.c_str(), kForbiddenEntryCharacters))
            refusal = kListCharactersRefusedText;
        else if (!MakeShellWord(path, word) || word.size() > kMaxEntryChars)
            refusal = kPathTooLongText;
        if (refusal)
        {
            QelMessageBox(window, TextOfId(refusal).c_str(), TextOfId(kBoxCaptionText).c_str(), wxOK | wxICON_EXCLAMATION);
            continue;
        }
        const int index = AppendApplication(window, SApplication{word, name});
        if (index >= 0)
            ::SendDlgItemMessage(window, kApplicationList, LB_SETCURSEL, static_cast<uint64_t>(index), 0);
        UpdateListButtons();
        return;
    }
}

void CRunAppURLDialog::OnRemove(HWND window)
{
    const int64_t selected = ::SendDlgItemMessage(window, kApplicationList, LB_GETCURSEL, 0, 0);
    if (selected < 0)
        return;
    const int64_t before = ::SendDlgItemMessage(window, kApplicationList, LB_GETCOUNT, 0, 0);
    const int64_t answer = ::SendDlgItemMessage(window, kApplicationList, LB_DELETESTRING, static_cast<uint64_t>(selected), 0);
    const int64_t after = ::SendDlgItemMessage(window, kApplicationList, LB_GETCOUNT, 0, 0);
    // A deletion that left the box as it was leaves the list so too.
    if (answer < 0 || after != before - 1)
        return;
    if (static_cast<size_t>(selected) < m_Applications.size())
        m_Applications.erase(m_Applications.begin() + static_cast<std::ptrdiff_t>(selected));
    const int64_t next = std::min(selected, after - 1);
    ::SendDlgItemMessage(window, kApplicationList, LB_SETCURSEL, static_cast<uint64_t>(next), 0);
    UpdateListButtons();
}

void CRunAppURLDialog::OnOk(HWND window)
{
    const uint32_t zone = static_cast<uint32_t>(m_lZoneCode);
    // A refused store leaves the dialog open and changes nothing: one that went through before it
    // in this OK is taken back.
    CPluginAction::CParameterStoreScope stores(m_pOwner, m_lDeviceIndex, zone);
    if (m_pOwner && m_pOwner->IsSoundConfigEnabled() && !m_pOwner->SaveSoundParameter(window, m_lDeviceIndex, zone))
    {
        ShowStoreRefused(window, kSoundWhatText);
        return;
    }
    std::wstring parameter;
    const bool list = GetDialogId() == kListDialogId;
    if (list)
        parameter = FormatApplicationList(m_Applications);
    else
        // The whole field: a longer command loaded into it must not come back cut.
        parameter = CommandParameter(FieldText(window, kCommandField, kCommandLimit), m_sActionName);
    if (m_pOwner && (list || GetDialogId() == kSingleDialogId) &&
        !m_pOwner->SetActionParameter(m_lDeviceIndex, zone, parameter.c_str(), m_sActionName.c_str(), 0))
    {
        ShowStoreRefused(window, list ? kApplicationListWhatText
                                      : m_sActionName == L"BrowseURL" ? kAddressWhatText : kProgramWhatText);
        return;
    }
    stores.Keep();
    ::EndDialog(window, 1);
}
